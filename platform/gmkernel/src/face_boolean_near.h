// The tracked face boolean's cells made near the tool: the tool solid split
// by the target's faces near it, each cell's side of the target read from
// the target's faces it shares, and the kept cells put together with the
// target's faces directly. Private to platform/gmkernel/src.
//
// The result lists the target's faces where they stood (a changed face
// replaced in its place by its kept pieces) and the tool's faces after
// them, as the local boolean's results do; the whole route's General Fuse
// lists them as OCCT's solid builder meets them. The two are the same as
// sets (see face_boolean_near.cpp for why).
#pragma once

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace gmk::ops {

// TARNBROOK_NEAR_FACE_BOOLEAN (or GM_TEST_near_face_boolean): 0 the cells
// of the whole target and tool, 1 (the default) the tool's cells near the
// tool, 2 both, the whole answer kept and the near one compared with it as
// a set (a difference counted and said on stderr).
constexpr int kNearFaceBooleanWhole = 0;
constexpr int kNearFaceBooleanNear = 1;
constexpr int kNearFaceBooleanCompared = 2;
int& nearFaceBooleanMode();

struct NearFaceBooleanCounts {
    int taken = 0;     // face booleans whose cells were made near the tool
    int declined = 0;  // asked to go near, went the whole way
    int compared = 0;  // near answers compared with the whole one (mode 2)
    int differed = 0;  // of those, answers that differed
};
NearFaceBooleanCounts& nearFaceBooleanCounts();

// Which cells the face boolean keeps: its function, and (when selecting)
// the matched-region record's faces as shapes of the target or the tool: a
// cell is chosen when its boundary holds a piece of one (or, excluding,
// when it holds none).
struct CellChoice {
    int function = 0;
    bool selecting = false;
    bool exclude = false;
    std::vector<TopoDS_Shape> regionFaces;
};

// The kept cells put together: the result (null when no cell is kept), the
// history from the target's and the tool's sub-shapes to it, and whether a
// chosen cell of the tool changed the target.
struct CellsAnswer {
    TopoDS_Shape result;
    Handle(BRepTools_History) history;
    bool toolDidSomething = false;
};

// The cells near the tool (unite and subtract of one solid of one shell
// with another): true with the answer the whole route gives as a set; false
// (the decline counted) when that cannot be shown, and the caller runs the
// whole route.
bool nearFaceBoolean(const TopoDS_Shape& target, const TopoDS_Shape& tool, const CellChoice& choice,
                     CellsAnswer& out);

// Mode 2: whether the near answer is the whole one as a set: the same
// faces (the target's kept ones the very same, the others by surface type,
// area and box), edge and vertex counts, volume, the images of each of the
// target's and the tool's faces, edges and vertices, and the tool's effect.
// Counts the comparison; a difference is said on stderr.
bool noteNearFaceBooleanCompared(const TopoDS_Shape& target, const TopoDS_Shape& tool, const CellsAnswer& near,
                                 const CellsAnswer& whole);

}  // namespace gmk::ops
