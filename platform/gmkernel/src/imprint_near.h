// The imprint of a small solid on a large one, run on the large solid's
// faces near the small one. Private to platform/gmkernel/src.
//
// The imprint sections the part with the tool and splits the part by the
// section (OCCT's General Fuse, each time through the whole part). Here both
// take only the part's faces whose boxes meet the tool's enlarged box, and
// the split pieces go back where the whole split puts them among the part's
// other faces, which stay as they are (see imprint_near.cpp for why the
// answer is the whole split's, shape for shape and in the same order).
#pragma once

#include <BRepTools_History.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace gmk::ops {

// TARNBROOK_NEAR_IMPRINT (or GM_TEST_near_imprint): 0 the whole part is
// sectioned and split, 1 (the default) the faces near the tool, 2 both, the
// whole answer kept and the near one compared with it (a difference counted
// and said on stderr).
constexpr int kNearImprintWhole = 0;
constexpr int kNearImprintNear = 1;
constexpr int kNearImprintCompared = 2;
int& nearImprintMode();

struct NearImprintCounts {
    int taken = 0;     // imprints that went near the tool
    int declined = 0;  // imprints asked to go near that went the whole way
    int compared = 0;  // near answers compared with the whole one (mode 2)
    int differed = 0;  // of those, answers that differed
};
NearImprintCounts& nearImprintCounts();

// The argument that stands for the part in the section and the split: the
// faces near the tool, led by the sub-shapes they share with the faces
// before them that are left out (see imprint_near.cpp).
struct NearImprintArgument {
    TopoDS_Compound argument;
    std::vector<TopoDS_Face> faces;  // the near faces, as the part holds them
};

// The argument for imprinting `tool` on `part`; false (the caller goes the
// whole way, the decline counted) when the near route does not apply: the
// part is not one solid of one shell (placed as it lies, not turned), the
// tool not a solid, no face is near, the near faces are more than a quarter
// of the part's, or the two solids' edges and vertices are so loose that
// the tool's enlarged box may not hold their reach.
bool nearImprintArgument(const TopoDS_Shape& part, const TopoDS_Shape& tool, NearImprintArgument& out);

// The part with its near faces replaced by their pieces from the split of
// the argument (splitResult, history), as the whole split gives it: a new
// solid and shell holding the part's faces in order, each split face's
// pieces in its place. The history is the split's, with the part's solid
// taken to its new solid. False (nothing to take) when the split's history
// names a piece its result does not hold.
bool putBackNearPieces(const TopoDS_Shape& part, const NearImprintArgument& near, const TopoDS_Shape& splitResult,
                       const Handle(BRepTools_History)& splitHistory, TopoDS_Shape& result,
                       Handle(BRepTools_History)& history);

// Mode 2: whether two imprints' answers are the same: the sections (each
// edge and vertex in order), and for each operand (before, the near and the
// whole result and history) the results' faces, edges and vertices in order
// (the same shape, or the same geometry for made ones, with the same
// sub-shapes) and the images the histories give every sub-shape of before
// and every section edge and vertex. Counts the comparison; a difference is
// said on stderr.
struct ImprintAnswer {
    TopoDS_Shape section;
    TopoDS_Shape result;
    Handle(BRepTools_History) history;
};
bool noteNearImprintCompared(const TopoDS_Shape& before, const ImprintAnswer& near, const ImprintAnswer& whole,
                             const char* what, NearImprintCounts* counts = nullptr);

// A curve imprinted on a sheet goes the same way: the sheet is split by the
// curve's edge through its faces near the edge only, the pieces put back
// where the whole split puts them. TARNBROOK_NEAR_CURVE_IMPRINT (or
// GM_TEST_near_curve_imprint) takes the same three modes, with counts of
// its own (the comparing mode counts into them too).
int& nearCurveImprintMode();
NearImprintCounts& nearCurveImprintCounts();

// The argument for splitting `part` by `edge` near the edge; false (the
// caller goes the whole way, the decline counted) when the part is not one
// shell of faces (unplaced), the edge's box may fall short of its curve, no
// face is near, the near faces are more than a quarter of the shell's, or
// the edges and vertices are so loose that the edge's enlarged box may not
// hold their reach.
bool nearEdgeImprintArgument(const TopoDS_Shape& part, const TopoDS_Edge& edge, NearImprintArgument& out);

// The shell with its near faces replaced by their pieces from the split of
// the argument, as the whole split of the shell gives it: a new shell
// holding the part's faces in order (the part's orientation composed in),
// each split face's pieces in its place; the part itself when no face was
// split. The history is the split's. False when the split's history names a
// piece its result does not hold.
bool putBackNearShellPieces(const TopoDS_Shape& part, const NearImprintArgument& near, const TopoDS_Shape& splitResult,
                            const Handle(BRepTools_History)& splitHistory, TopoDS_Shape& result,
                            Handle(BRepTools_History)& history);

}  // namespace gmk::ops
