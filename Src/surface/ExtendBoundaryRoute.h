// The boundary route of older extend-surface features: one face of a sheet
// grown across some of its laminar edges by giving those edges new curves
// on the face's own surface (a plane, cylinder, cone, sphere or torus) and
// replacing the face's edges in place, the face, its edges and vertices
// keeping their tags.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

#include <string>
#include <vector>

namespace surface {

// Kernel-style codes of the route.
inline constexpr int kBoundaryFailed = 999;        // geometry failure or a case not handled
inline constexpr int kBoundaryNoSide = 9999;       // unknown type, or an edge with no side
inline constexpr int kBoundaryNotSmooth = 13827;   // the extended surface is not G1
// Feature error of an extended surface that is not G1 continuous.
inline constexpr int kExtendErrorNotSmooth = 2936;
// The replacement record's third trailing token: version 0, later versions.
inline constexpr int kReplaceTokenVersion0 = 22730;
inline constexpr int kReplaceTokenVersion1 = 22731;

// One face of the extended edges.
struct ExtendFaceRecord {
    static constexpr double kUnset = 1.7976931348623157e308;
    int face = 0;
    double faceBox[4] = {kUnset, kUnset, kUnset, kUnset};  // u low, v low, u high, v high
    int surface = 0;
    double surfaceBox[4] = {kUnset, kUnset, kUnset, kUnset};
    int cls = 500;
    int bsurf = 0;  // non-analytic faces: the surface as a B-surface over the face box
    double bsurfBox[4] = {kUnset, kUnset, kUnset, kUnset};
    double extendedBox[4] = {kUnset, kUnset, kUnset, kUnset};
    bool orientation = true;
    std::vector<int> fins;
    std::vector<int> edges;
    double distances[4] = {0, 0, 0, 0};
};

// One edge of an extended face: side 0-3 the sides of the parameter box
// (u low, v low, u high, v high), 4 and 5 interior u and v iso lines, -1
// neither.
struct ExtendEdgeRecord {
    int edge = 0;
    int fin = 0;
    int side = -1;
    unsigned char singleFin = 0;
    double iso = 0.0;
    int faceIndex = 0;
};

// Edges with their new curves and tolerances, in step.
struct ExtendEdgeCurves {
    std::vector<int> edges;
    std::vector<int> curves;
    std::vector<double> tolerances;
    std::vector<int> made;  // the curves made here (the others are edges' own)
};

int GatherInfoNeededForExtendingEdges(const TAG_LIST& edges, std::vector<int>* faces, std::vector<int>* neighbours,
                                      std::vector<ExtendFaceRecord>* analytic,
                                      std::vector<ExtendFaceRecord>* other);
int QXGetExtendFaceData(ExtendFaceRecord* record);
int QXGetExtendEdgeData(const ExtendFaceRecord& record, ExtendEdgeRecord* edge);
bool IsValidEdgeForExtendSurfaceForV12(int edge, const std::vector<ExtendFaceRecord>& records);
bool EdgeValidInFaceRecords(const std::vector<ExtendFaceRecord>& records, int edge);
int QXIsEdgePlanarAndClosed(int edge, double normal[3], bool* planar, bool* closed);
int QXGetNewEdgeCurveForAnalytics(const ExtendFaceRecord& record, int edge, double distance, int* curve);
int QXComputeNewEdgeDataForAnalytics(const std::vector<ExtendFaceRecord>& records, const TAG_LIST& edges,
                                     const std::vector<int>& faces, const std::vector<int>& neighbours,
                                     double distance, ExtendEdgeCurves* out);
int QXExtendReplaceSurfs(const std::vector<ExtendFaceRecord>& records, const ExtendEdgeCurves& curves, int version);

// Faces on other surfaces: each record's B-surface grown by the distances
// of its sides (QX_SURF_extend) and the new iso curves of the edges on the
// grown sides and of their neighbours; the records take the grown
// B-surfaces (the old ones deleted).
int QXComputeNewEdgeDataForBSurfs(std::vector<ExtendFaceRecord>& records, const TAG_LIST& edges,
                                  const std::vector<int>& faces, const std::vector<int>& neighbours,
                                  double distance, int extensionType, const std::string& debugName, bool check,
                                  bool* checksPassed, ExtendEdgeCurves* out);
// A new B-surface of the B-surface grown across the sides of its box whose
// distances (u low, v low, u high, v high) pass 1e-8: type 113 natural, 31
// linear (else 9999); 999 when a record or the growth fails; 13827 when the
// result has a crease. With check on, *checksPassed tells whether both
// surfaces pass the geometry check.
int QX_SURF_extend(int bsurf, int extensionType, const double distances[4], int* extended,
                   const std::string& debugName, bool check, bool* checksPassed);
// For an input edge on an interior iso line (side 4 or 5): whether the
// face's B-surface must grow to take the distance, and towards which end
// of the cross curve; with a curve asked, the iso line the distance along
// the cross curve beyond the edge (999 when the surface does not reach it).
int IsExtensionNeeded(const ExtendFaceRecord& record, int edge, double distance, int side, int* curve,
                      bool* needed, bool* atMaximum);
// The iso line of the record's B-surface through the edge (side 4 the
// u-iso, 5 the v-iso; other sides 999).
int GetIsoParamCurve(const ExtendFaceRecord& record, int edge, int side, int* curve);
// A B-curve copy of the curve over its interval.
int QX_CURVE_make_bcurve(int curve, int* bcurve);
// Whether the B-surface has no crease (a kernel error is returned).
int QXIsBsurfG1Continuous(int bsurf, bool* continuous);
// With check on: whether the geometry passes the kernel's check (and, for a
// B-surface, has no crease).
int QX_GEOM_check(int geometry, bool check, bool* passed);

}  // namespace surface

// Counts the edges of the list (with a proxy, its entities appended first)
// that the boundary route can extend: none when the body is not a sheet; an
// edge that does not bound exactly one face, or whose face or neighbours
// cannot take a new boundary, is invalid. 0, or 999 when the proxy gives
// nothing or the faces cannot be read.
extern "C" int ValidateExtendSurfaceInputEdgesForV12(IUnknown* edgeProxy, TAG_LIST* edges, int* validCount,
                                                     int* invalidCount);
// Grows the face of the edges across them by distance (type 113 natural,
// 31 linear) in place; the edges and faces are named as modified by the
// feature when a domain and a feature id (not -1) are given. 0 or E_FAIL;
// *featureError 2936 when an extended surface is not G1 continuous.
// checkGeometry runs the geometry checks, their result in *checksPassed.
extern "C" HRESULT QXModifyBoundaries(IUnknown* domain, int* body, int featureId, int version, int* featureError,
                                      TAG_LIST* edges, double distance, int extensionType, bool checkGeometry,
                                      bool* checksPassed);
