// A face's share of the volume and the boundary area of the solid it
// bounds, in closed form, for the faces holes, pockets and bosses are mostly
// made of: plane faces bounded by straight and circular edges, faces of
// circular cylinders bounded by edges that are straight in the cylinder's
// parameters (its circles, seams and axis-parallel lines), and the sphere
// faces a round leaves at a corner: bounded by meridians, parallels and
// degenerated edges at the poles, without a seam.
#pragma once

#include "exact_sum.h"

#include <TopoDS_Shape.hxx>

namespace gmk {

struct AnalyticFigures {
    bool known = false;  // false: the face is of another kind
    double volume = 0.0; // the cone from the origin to the face, along its outward normal
    double area = 0.0;
};

// How a plane face's loops get their parts of its figures.
enum class WireFigures {
    Remembered,  // each loop's part remembered (keyed on the loop and the plane)
    Fresh,       // every loop worked out again
};

// The figures of a face as the solid uses it (its orientation there tells
// the outward side). Over a closed shell the volumes sum to the solid's.
// A plane face's figures are sums of its loops' parts in the order the face
// holds them, so a face that keeps most of the loops of the face it
// replaced (a cut into a face with many holes) costs its new loops only;
// both ways give the same figures to the last bit.
AnalyticFigures analyticFaceFigures(const TopoDS_Shape& face, WireFigures wires = WireFigures::Remembered);

// Adds sign times the closed-form figures of every face of a shape into the
// two sums (exact: the same bits in any order of faces) and counts the
// faces, each face's figures remembered as faceFiguresMode says; false when
// a face has none (the sums are then of no use).
bool closedFormFaceAmounts(const TopoDS_Shape& s, double sign, ExactSum& volume, ExactSum& area, int& faces);

// Ends an ask of a solid's figures (the loops looked up since the last
// call are counted towards how many loops are kept; see FaceMemo::settle).
void settleWireFigures();

// How the volume and area estimate has its faces' figures: 0 worked out
// at every ask, 1 remembered per face and per plane face's loop (the
// default), 2 as 1 and each remembered face's figures compared with the
// ones worked out afresh (a difference is counted and reported on stderr).
// From TARNBROOK_FACE_FIGURES, read once.
int& faceFiguresMode();
struct FaceFiguresCounts {
    int compared = 0;    // remembered face figures compared with fresh ones
    int mismatches = 0;  // of them, those that differed
    int loopsWorked = 0; // plane faces' loops whose parts were not found remembered
};
FaceFiguresCounts& faceFiguresCounts();
// The plane faces of many loops whose loops' parts were read from a list of
// them beside the face (reread: the face's own, read before; carried: made
// from the list of the face it came from), and the loops carried so.
struct FacePartsCounts {
    int reread = 0, carried = 0, loopsTaken = 0;
    int fromRecord = 0;  // faces whose loops were read from the local boolean's record of them
};
FacePartsCounts& facePartsCounts();
// Compares a face's remembered figures with fresh ones (mode 2).
void compareFaceFigures(const TopoDS_Shape& face, const AnalyticFigures& remembered);

}  // namespace gmk
