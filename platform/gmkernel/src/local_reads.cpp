// What the local boolean and the check of its patch read of a large plane
// face: each wire's parameter bounds and plane box and whether it is a
// simple loop, remembered per wire between calls, so that a face holding a
// loop for every pocket is not read whole at every cut. Shapes are never
// changed in place here but for curves their edges gain on other surfaces,
// and on a plane the curve an edge gains is the one it had already (the
// projection of its 3D curve, which OCCT otherwise makes on each look-up), so
// a wire's figures hold as long as it lives (the memos keep the wires they
// remember alive). The switch TARNBROOK_LOCAL_PATCH_READS says what is read:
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

#include <cstdio>
#include <cstdlib>

#include "face_memo.h"
#include "gmkernel/patch_testkit.h"
#include "kcore.h"
#include "valid_patch.h"

namespace gmk::ops {
namespace {

constexpr int kReadsWhole = 0;
constexpr int kReadsRemembered = 1;
constexpr int kReadsCompared = 2;

int& readsSetting() {
    static int mode = [] {
        const char* text = std::getenv("TARNBROOK_LOCAL_PATCH_READS");
        if (!text || !*text) return kReadsRemembered;
        const int m = std::atoi(text);
        return m == kReadsWhole || m == kReadsCompared ? m : kReadsRemembered;
    }();
    return mode;
}

struct ReadsCounts {
    int compared = 0, differed = 0;
};
ReadsCounts& readsCounts() {
    static ReadsCounts c;
    return c;
}

// A wire's bounds in the parameters of a face, as BRepTools::UVBounds gives
// them, with the face they were read in (its surface, place and sense).
struct WireBounds {
    Handle(Geom_Surface) surface;
    TopLoc_Location location;
    TopAbs_Orientation orientation = TopAbs_FORWARD;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};

WireBounds boundsIn(const TopoDS_Face& face, const TopoDS_Wire& wire) {
    WireBounds b;
    TopLoc_Location loc;
    b.surface = BRep_Tool::Surface(face, loc);
    b.location = face.Location();
    b.orientation = face.Orientation();
    BRepTools::UVBounds(face, wire, b.u0, b.u1, b.v0, b.v1);
    return b;
}

// The outer wire of a plane face as BRepTools::OuterWire finds it (the last
// wire whose bounds hold those of the one found before it, starting from the
// first), each wire's bounds remembered.
TopoDS_Wire rememberedOuterWire(const TopoDS_Face& face) {
    thread_local FaceMemo<WireBounds> memo;
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
    int n = 0;
    auto bounds = [&](const TopoDS_Wire& w) {
        ++n;
        const WireBounds& b = memo.of(w, [&](const TopoDS_Shape& s) { return boundsIn(face, TopoDS::Wire(s)); });
        // (a wire read in another face, or in this one placed or turned
        // otherwise, is read again)
        if (b.surface == surface && b.location.IsEqual(face.Location()) && b.orientation == face.Orientation())
            return b;
        return boundsIn(face, w);
    };
    TopoDS_Wire outer;
    TopExp_Explorer x(face, TopAbs_WIRE);
    if (!x.More()) return outer;
    outer = TopoDS::Wire(x.Current());
    x.Next();
    if (!x.More()) return outer;
    WireBounds best = bounds(outer);
    for (; x.More(); x.Next()) {
        const TopoDS_Wire& w = TopoDS::Wire(x.Current());
        const WireBounds b = bounds(w);
        if (b.u0 <= best.u0 && b.u1 >= best.u1 && b.v0 <= best.v0 && b.v1 >= best.v1) {
            outer = w;
            best = b;
        }
    }
    memo.settle(n);
    return outer;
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

extern "C" int GM_TEST_local_patch_reads(int mode, int* previous, int* compared, int* differed) {
    using namespace gmk::ops;
    if (previous) *previous = readsSetting();
    if (mode == kReadsWhole || mode == kReadsRemembered || mode == kReadsCompared) readsSetting() = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    if (compared) *compared = readsCounts().compared;
    if (differed) *differed = readsCounts().differed;
    return GM_ERR_OK;
}
