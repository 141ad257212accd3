// The ordered edges of a skip path as pieces of curve, with distances along
// the path measured from the start of its first edge.
#pragma once

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <vector>

#include "weld/SkipPath.h"

namespace weld {

struct PathPiece {
    int edge = 0;
    int curve = 0;
    GM_interval_t interval{};
    bool along = true;  // the path runs with the curve's parameter
    double length = 0.0;
    tagGPosition from{0, 0, 0}, to{0, 0, 0};  // in path direction
};

struct PathModel {
    std::vector<PathPiece> pieces;
    bool closed = false;
    double Length() const;
    // The ordered edge, curve parameter, point and unit tangent (in path
    // direction) at a distance; a closed path wraps round.
    HRESULT Locate(double distance, int* index, double* parameter, tagGPosition* point,
                   tagGUnitVector* tangent) const;
    // The distance of a point on one of the ordered edges.
    HRESULT DistanceOf(int edge, const tagGPosition& point, double* distance) const;
};

// Whether the face's box reaches the plane through p with normal n (within
// margin), or holds the point; true when the box is not known.
bool FaceBoxCrossesPlane(int face, const tagGPosition& p, const tagGUnitVector& n, double margin);
bool FaceBoxHolds(int face, const tagGPosition& p, double margin);
// A face's box, found once for many questions.
struct FaceBox {
    bool known = false;
    tagGPosition lo{}, hi{};
    bool Holds(const tagGPosition& p, double margin) const;
};
FaceBox FindFaceBox(int face);
HRESULT BuildPathModel(const SkipPathRecord& record, PathModel& model);
// The record's region faces again from one of them still alive.
HRESULT RefreshRegionFaces(SkipPathRecord* record);
// Imprints the bead's cross-sections at the distances on its faces; the
// new edges are added to cutEdges.
HRESULT ImprintSectionsAt(SkipPathRecord* record, const PathModel& model, const std::vector<double>& distances,
                          std::vector<int>& cutEdges);
// Cuts at the distances, then removes the piece at the seed distance and
// every second piece beyond it.
HRESULT CutAndRemove(SkipPathRecord* record, const PathModel& model, const std::vector<double>& cuts,
                     double seedDistance);

}  // namespace weld
