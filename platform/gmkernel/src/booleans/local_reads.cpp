// What the local boolean and the check of its patch read of a large plane
// face: each wire's parameter bounds and plane box and whether it is a
// simple loop, remembered per wire between calls, so that a face holding a
// loop for every pocket is not read whole at every cut. Shapes are never
// changed in place here but for curves their edges gain on other surfaces,
// and on a plane the curve an edge gains is the one it had already (the
// projection of its 3D curve, which OCCT otherwise makes on each look-up), so
// a wire's figures hold as long as it lives (the memos keep the wires they
// remember alive). An old loop's last pass in the check of its patch, and a
// box widened by its edges' tolerances, hold while the figures of its edges
// that can change in place read the same (see edge_figures.h), which are
// read again at each use. The switch TARNBROOK_LOCAL_PATCH_READS says what is read:
// 1 (the default) the remembered figures, 0 every wire read again as before,
// 2 both, every answer compared (the differences are counted for tests).

#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "compare_switch.h"
#include "face_memo.h"
#include "gmkernel/patch_testkit.h"
#include "kcore.h"
#include "valid_patch.h"
#include "wire_boxes.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

constexpr int kReadsWhole = kLocalReadsWhole;
constexpr int kReadsRemembered = kLocalReadsRemembered;
constexpr int kReadsCompared = kLocalReadsCompared;

int& readsSetting() {
    static int mode = compareSwitch("TARNBROOK_LOCAL_PATCH_READS");
    return mode;
}

struct ReadsCounts {
    int compared = 0, differed = 0;
};
ReadsCounts& readsCounts() {
    static ReadsCounts c;
    return c;
}

// The outer wire of a plane face as BRepTools::OuterWire finds it (the last
// wire whose bounds hold those of the one found before it, starting from the
// first), each wire's bounds remembered (see wire_boxes.h). A face with a
// wire of no parameter range is read whole.
TopoDS_Wire rememberedOuterWire(const TopoDS_Face& face) {
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    int n = 0;
    bool ranged = true;
    auto bounds = [&](const TopoDS_Wire& w, double b[4]) {
        ++n;
        const Bnd_Box2d box = rememberedWireBounds(face, w);
        if (box.IsVoid()) {
            ranged = false;
            return;
        }
        box.Get(b[0], b[2], b[1], b[3]);
    };
    TopoDS_Wire outer;
    TopExp_Explorer x(face, TopAbs_WIRE);
    if (!x.More()) return outer;
    outer = TopoDS::Wire(x.Current());
    x.Next();
    if (!x.More()) return outer;
    double best[4] = {0, 0, 0, 0};  // u0, u1, v0, v1
    bounds(outer, best);
    for (; x.More() && ranged; x.Next()) {
        const TopoDS_Wire& w = TopoDS::Wire(x.Current());
        double b[4] = {0, 0, 0, 0};
        bounds(w, b);
        if (ranged && b[0] <= best[0] && b[1] >= best[1] && b[2] <= best[2] && b[3] >= best[3]) {
            outer = w;
            std::copy(b, b + 4, best);
        }
    }
    settleWireBounds(reversed, n);
    return ranged ? outer : BRepTools::OuterWire(face);
}

}  // namespace

int localReadsMode() { return readsSetting(); }

void noteLocalReadsCompared(bool same, const char* what) {
    ++readsCounts().compared;
    if (same) return;
    ++readsCounts().differed;
    // (only in the comparing mode, which test runs set: each difference said)
    std::fprintf(stderr, "local patch reads: the remembered %s differs from the one read again\n", what);
}

TopoDS_Wire outerWireOf(const TopoDS_Face& face) {
    const int mode = readsSetting();
    TopLoc_Location loc;
    const bool plane = !Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc)).IsNull();
    if (mode == kReadsWhole || !plane) return BRepTools::OuterWire(face);
    const TopoDS_Wire outer = rememberedOuterWire(face);
    if (mode == kReadsCompared) noteLocalReadsCompared(outer.IsEqual(BRepTools::OuterWire(face)), "outer wire");
    return outer;
}

}  // namespace gmk::ops

int gmk::hooks::local_patch_reads(int mode, int* previous, int* compared, int* differed) {
    using namespace gmk::ops;
    if (previous) *previous = readsSetting();
    if (mode == kReadsWhole || mode == kReadsRemembered || mode == kReadsCompared) readsSetting() = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    if (compared) *compared = readsCounts().compared;
    if (differed) *differed = readsCounts().differed;
    return GM_ERR_OK;
}
