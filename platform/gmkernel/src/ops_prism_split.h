// The split of a straight prism by sheets on planes across it, built
// directly. A prism the linear sweep made of one plane face is remembered
// with its start face and its vector; a subtraction of two plane sheets
// parallel to that face, each crossing the whole prism strictly between its
// ends, keeps the piece between them. That piece is the start face moved to
// each sheet's plane and the side faces cut back to the two planes: built
// here from the prism's own surfaces and curves, with the history OCCT's
// splitter would give for it (side faces and lateral edges modified into
// their cut images, each sheet's face into the cap on its plane), instead
// of intersecting the sheets with the prism.
//
// The switch TARNBROOK_PRISM_SPLIT: 0 always takes OCCT's splitter, 1 (the
// default) the direct build where it applies, 2 the direct build compared
// with the splitter's piece (faces, edges, vertices, volume, area, the
// images of the prism's faces and edges and of the sheets' faces, and the
// whole validity check of the direct piece, which the kernel otherwise
// takes as valid by construction when the prism was); a difference is
// counted and reported on stderr ("differ"). Private to
// platform/gmkernel/src.
#pragma once

#include <vector>

#include <BRepTools_History.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Vec.hxx>

namespace gmk::ops {

// Remembers that `solid` is the prism of the plane face `start` (a face of
// `solid`) along v. The shape is held: the note answers only for it.
void notePrism(const TopoDS_Shape& solid, const TopoDS_Face& start, const gp_Vec& v);

// The piece of the remembered prism `target` that a subtraction of the
// sheets keeps (side: GM_boolean_keep_front or GM_boolean_keep_back), and
// its history, when the direct build applies; false otherwise (the caller
// splits with OCCT). Never changes `target` or the sheets.
// fuzzy: the boolean's tolerance (the cuts keep ten times it clear of the
// prism's ends, of each other and of the sheets' edges).
bool splitPrismAcross(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& sheets, int side, double fuzzy,
                      TopoDS_Shape& result, Handle(BRepTools_History)& history);

// In the compare mode: reports where the direct piece differs from the
// splitter's (result and history of the split of target by the sheets; a
// null result when the splitter failed or kept nothing).
void comparePrismSplit(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& sheets,
                       const TopoDS_Shape& direct, const Handle(BRepTools_History)& directHistory,
                       const TopoDS_Shape& split, const Handle(BRepTools_History)& splitHistory);

// TARNBROOK_PRISM_SPLIT as read once (0, 1 or 2; GM_TEST_prism_split sets it).
int& prismSplitMode();

// How many direct builds were taken, and how many differed in the compare
// mode, since the process started.
struct PrismSplitCounts {
    long taken = 0;
    long mismatches = 0;
};
PrismSplitCounts& prismSplitCounts();

}  // namespace gmk::ops
