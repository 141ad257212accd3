// Whole-body figures carried from one version of a body to the next: the
// union of its faces' boxes, the cheap enclosing one and the exact one, and
// the sums of its faces' closed-form volume and area figures.
// Private to platform/gmkernel/src.
//
// Each figure is kept with the body's topology, for the body shape it was
// measured on (the topology holds that shape's handle, so a figure can only
// answer for that very shape; a mark that brings an older topology back
// brings its figures with it). After a rebuild of the topology, the new
// version's boxes follow from the old ones and the faces the rebuild
// removed and made: for each extreme of a box (and its widening), when the
// removed faces did not reach the old extreme, or the new ones reach it
// too, the new box is the old one joined with the new faces'; otherwise it
// is measured whole. The same remembered face boxes enter either way, and a
// union of boxes does not depend on their order: the carried box is bit for
// bit the whole one.
//
// The volume and area are exact sums (exact_sum.h) of the faces' figures:
// the old version's sums, less the removed faces' figures and plus the new
// faces', read the very bits the new version's faces summed afresh give.
// They are carried only while every face of the body has closed-form
// figures; the number of faces the change accounts for is checked against
// the new version's.
//
// Only bodies that are one solid of one shell of faces carry figures. The
// face boxes are the face memos' (enclosing_box.h, face_memo.h), which take
// a face's shape as never changed in place. (The loosest precision of a
// body's edges and vertices is not carried: the hollow limits and updates
// the tolerances of its result, which shares edges and vertices with the
// body it started from, so tolerances of an earlier version change in place
// and a remembered precision could go stale. It is measured whole at every
// ask.)
#pragma once

#include "exact_sum.h"
#include "topology.h"

#include <Bnd_Box.hxx>
#include <TopoDS_Shape.hxx>

#include <unordered_map>
#include <vector>

namespace gmk {

// The union of the boxes of a shape's faces, false (box untouched) when the
// shape is not made of faces alone or has no face.
using FacesUnion = bool (*)(const TopoDS_Shape& shape, Bnd_Box& box);

enum class BodyBox { enclosing, exact };

// The box of a body (topol, its shape s) from its carried figures, through
// facesUnion when it must be measured (whole, or the new faces only).
// False when topol is not a body whose figures are carried, or when its
// faces do not hold everything: the caller measures as it would without.
bool carriedBodyBox(int topol, const TopoDS_Shape& s, BodyBox which, FacesUnion facesUnion, Bnd_Box& box);

// Adds sign times the closed-form volume and area figures of every face of
// a shape (a solid, or a compound of faces) into the two sums and counts
// the faces; false when a face has no closed-form figures.
using FacesAmounts = bool (*)(const TopoDS_Shape& shape, double sign, ExactSum& volume, ExactSum& area, int& faces);

// The volume and area of a body (topol, its shape s) as the sums of its
// faces' closed-form figures, from its carried figures, through
// facesAmounts when they must be worked out (whole, or the changed faces
// only). False when topol is not a body whose figures are carried, or when
// a face of it has no closed-form figures: the caller works the estimate
// out as it would without. compare: the sums are also taken over every face
// and compared, as in mode 2 (the face figures' own compared mode walks
// every face).
bool carriedBodyAmounts(int topol, const TopoDS_Shape& s, FacesAmounts facesAmounts, bool compare, double& volume,
                        double& area);

// Called by a rebuild of a body's topology as it publishes the new one, of
// shape (before the body takes it): what the rebuild removed (dead tags,
// and the old records of changed ones) and made (work), from which the new
// version's figures follow.
void carryBodyFigures(int body, const BodyTopology& old, const BodyTopology& topo, const TopoDS_Shape& shape,
                      const std::vector<int>& dead, const std::unordered_map<int, TNode>& work);

// How a body's boxes are found: 0 measured whole every time, 1 carried
// (the default), 2 carried and each carried answer compared with the whole
// measure (a difference is counted and reported on stderr). The loosest
// precision is read over the walk of the body's shape where it has one
// (modes 1 and 2; mode 2 compares it with the pass over the body's lists)
// and over its lists in mode 0. The volume and area sums follow the same
// switch (mode 2 compares them with the sums over every face, bit for bit). From TARNBROOK_BODY_FIGURES, read once.
int& bodyFiguresMode();
struct BodyFiguresCounts {
    int carried = 0;     // answers that followed from the version before
    int remembered = 0;  // answers asked again of the same version
    int whole = 0;       // answers measured whole on a body that carries figures
    int mismatches = 0;  // compared answers that differed from the whole measure
    int amountsCarried = 0;  // volume and area sums that followed from the version before
    int amountsWhole = 0;    // volume and area sums of every face of a body that carries figures
};
BodyFiguresCounts& bodyFiguresCounts();

}  // namespace gmk
