// Boxes of a plane face's wires remembered between calls (see wire_boxes.h).
#include "wire_boxes.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <BndLib_AddSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>

#include <cmath>
#include <cstring>

#include "face_memo.h"
#include "gmkernel/patch_testkit.h"
#include "kcore.h"
#include "valid_patch.h"
#include "test_hooks.h"

namespace gmk {
namespace {

constexpr int kReadWhole = 0;
constexpr int kReadCompared = 2;
constexpr int kKinds = 3;

// A wire's box of one kind; usable false when it cannot be remembered.
struct WireBoxEntry {
    bool usable = false;
    Bnd_Box box;
};

FaceMemo<WireBoxEntry>& wireBoxMemo(WireBox kind) {
    thread_local FaceMemo<WireBoxEntry> memos[kKinds];
    return memos[static_cast<int>(kind)];
}

WireBoxEntry makeWireBox(const TopoDS_Shape& wire, WireBox kind) {
    WireBoxEntry made;
    switch (kind) {
    case WireBox::added:
        BRepBndLib::Add(wire, made.box, Standard_False);
        made.usable = true;
        break;
    case WireBox::curves: {
        BRepAdaptor_Curve curve;
        for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
            curve.Initialize(edge);
            BndLib_Add3dCurve::Add(curve, BRep_Tool::Tolerance(edge), made.box);
        }
        made.usable = true;
        break;
    }
    case WireBox::optimal: {
        // As BRepBndLib::AddOptimal adds a plane face's edges: each
        // geometric edge's optimal box, without its tolerance. An edge
        // measured on a curve on a surface (no 3D curve) could read another
        // curve once it gains one: such a wire is not remembered.
        BRepAdaptor_Curve curve;
        for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
            if (!BRep_Tool::IsGeometric(edge)) continue;
            TopLoc_Location loc;
            double first = 0, last = 0;
            if (BRep_Tool::Curve(edge, loc, first, last).IsNull()) return made;
            Bnd_Box edgeBox;
            curve.Initialize(edge);
            BndLib_Add3dCurve::AddOptimal(curve, 0., edgeBox);
            made.box.Add(edgeBox);
        }
        made.usable = true;
        break;
    }
    }
    return made;
}

// A wire's parameter range with the face it was read in.
struct WireBoundsEntry {
    Handle(Geom_Surface) surface;
    TopLoc_Location location;
    TopAbs_Orientation orientation = TopAbs_FORWARD;
    Bnd_Box2d box;
};

// (one memo for faces turned forward, one for faces turned back: a wire
// read both ways is remembered both ways)
FaceMemo<WireBoundsEntry>& wireBoundsMemo(bool reversed) {
    thread_local FaceMemo<WireBoundsEntry> memos[2];
    return memos[reversed ? 1 : 0];
}

Bnd_Box2d readWireBounds(const TopoDS_Face& face, const TopoDS_Wire& wire) {
    Bnd_Box2d b;
    BRepTools::AddUVBounds(face, wire, b);
    return b;
}

// The box OCCT's whole measures give a face.
Bnd_Box wholeEnclosingBox(const TopoDS_Face& face) {
    Bnd_Box b;
    const BRepAdaptor_Surface surface(face);
    BndLib_AddSurface::Add(surface, BRep_Tool::Tolerance(face), b);
    return b;
}

Bnd_Box wholeExactBox(const TopoDS_Face& face) {
    Bnd_Box b;
    BRepBndLib::AddOptimal(face, b, false, false);
    return b;
}

// The union of a plane face's wires' parts of one kind, with the counts of
// wires reaching each of its bounds, remembered with the face turned
// forward (both boxes are the same for the face turned either way).
template <class Box>
struct WiresUnion {
    Box box;
    BoxReach reach;
};

FaceMemo<WiresUnion<Bnd_Box2d>>& rangeUnions() {
    thread_local FaceMemo<WiresUnion<Bnd_Box2d>> memo;
    return memo;
}

FaceMemo<WiresUnion<Bnd_Box>>& optimalUnions() {
    thread_local FaceMemo<WiresUnion<Bnd_Box>> memo;
    return memo;
}

// The union of a face's wires' parts counted from the face it came from
// (see loopsChangeOf): that face's remembered union with the wires that
// came added and those that went counted out, when none of those alone
// reached a bound of it (the union of the wires left then has every bound
// it had). The two faces lie on the same surface, placed alike, so a wire's
// part is the same read in either. partOf(face, wire, box) adds a wire's
// part to box, false when it has none to remember. `read` counts the wires
// read.
template <class Box, class PartOf>
bool countedUnion(const TopoDS_Face& forward, FaceMemo<WiresUnion<Box>>& unions, PartOf partOf,
                  WiresUnion<Box>& out, int& read) {
    if (ops::localReadsMode() == kReadWhole) return false;
    LoopsChange change;
    if (!loopsChangeOf(forward, change)) return false;
    TopoDS_Face from = change.from;
    from.Orientation(TopAbs_FORWARD);
    // (the wires of both are read through faces placed alike, on one surface)
    TopLoc_Location at, fromAt;
    if (!forward.Location().IsEqual(from.Location()) ||
        BRep_Tool::Surface(forward, at) != BRep_Tool::Surface(from, fromAt) || !at.IsEqual(fromAt))
        return false;
    // (a face whose union was not read is read whole)
    const WiresUnion<Box>* was = unions.find(from);
    if (!was) return false;
    WiresUnion<Box> u = *was;
    for (const TopoDS_Shape& w : *change.came) {
        Box b;
        ++read;
        if (w.ShapeType() != TopAbs_WIRE || !partOf(forward, w, b)) return false;
        u.box.Add(b);
        reachAdd(u.reach, b);
    }
    for (const TopoDS_Shape& w : *change.gone) {
        Box b;
        ++read;
        if (w.ShapeType() != TopAbs_WIRE || !partOf(from, w, b) || !reachRemove(u.reach, b)) return false;
    }
    if (!u.reach.usable || u.box.IsVoid()) return false;
    out = std::move(u);
    return true;
}

// A face's union of its wires' parts: counted from the face it came from,
// or read over every wire; remembered with the face either way. False when
// a child of the face is no wire or a wire has no part to remember (a face
// whose union is remembered has wires alone, and so has a face counted from
// it: its children are that face's, less the loops that went, and the loops
// that came). `counted` tells which way it was found.
template <class Box, class PartOf>
bool wiresUnion(const TopoDS_Face& forward, FaceMemo<WiresUnion<Box>>& unions, PartOf partOf, Box& box,
                int& read, bool& counted) {
    WiresUnion<Box> u;
    counted = countedUnion(forward, unions, partOf, u, read);
    if (!counted) {
        for (TopoDS_Iterator w(forward); w.More(); w.Next()) {
            Box b;
            ++read;
            if (w.Value().ShapeType() != TopAbs_WIRE || !partOf(forward, w.Value(), b)) return false;
            u.box.Add(b);
            reachAdd(u.reach, b);
        }
    }
    unions.of(forward, [&u](const TopoDS_Shape&) { return u; });
    unions.settle(1);
    box = u.box;
    return true;
}

bool addWireRange(const TopoDS_Face& face, const TopoDS_Shape& wire, Bnd_Box2d& box) {
    box.Add(rememberedWireBounds(face, TopoDS::Wire(wire)));
    return true;
}

bool addWireOptimal(const TopoDS_Face&, const TopoDS_Shape& wire, Bnd_Box& box) {
    return rememberedWireBox(wire, WireBox::optimal, box);
}

// A many-wire plane face's enclosing box from its wires' ranges.
bool enclosingFromWires(const TopoDS_Face& face, Bnd_Box& box) {
    // (BRepTools::UVBounds reads the face turned forward)
    TopoDS_Face forward = face;
    forward.Orientation(TopAbs_FORWARD);
    Bnd_Box2d range;
    int n = 0;
    bool counted = false;
    const bool wiresOnly = wiresUnion(forward, rangeUnions(), addWireRange, range, n, counted);
    settleWireBounds(false, n);
    if (counted) ++planeFaceBoxesCounted().enclosing;
    // (a face with no curve in its parameters takes its surface's bounds)
    if (!wiresOnly || range.IsVoid()) return false;
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    range.Get(u0, v0, u1, v1);
    TopLoc_Location loc;
    const Handle(Geom_Surface)& plane = BRep_Tool::Surface(face, loc);
    // As BRepAdaptor_Surface(face) loads it: the surface over that range.
    BRepAdaptor_Surface surface(face, Standard_False);
    surface.ChangeSurface().Load(plane, u0, u1, v0, v1);
    Bnd_Box b;
    BndLib_AddSurface::Add(surface, BRep_Tool::Tolerance(face), b);
    box = b;
    return true;
}

bool exactFromWires(const TopoDS_Face& face, Bnd_Box& box) {
    TopoDS_Face forward = face;
    forward.Orientation(TopAbs_FORWARD);
    Bnd_Box b;
    int n = 0;
    bool counted = false;
    const bool usable = wiresUnion(forward, optimalUnions(), addWireOptimal, b, n, counted);
    settleWireBoxes(WireBox::optimal, n);
    if (counted) ++planeFaceBoxesCounted().exact;
    // (a face without edges is measured over its surface)
    bool anyEdge = false;
    for (TopoDS_Iterator w(forward); usable && !anyEdge && w.More(); w.Next())
        anyEdge = TopExp_Explorer(w.Value(), TopAbs_EDGE).More();
    if (!usable || !anyEdge) return false;
    box = b;
    return true;
}

// The whole measure beside the remembered answer in the comparing mode.
template <class FromWires, class Whole>
bool compared(const TopoDS_Face& face, Bnd_Box& box, FromWires fromWires, Whole whole, const char* what) {
    const int mode = ops::localReadsMode();
    // (a face with a child other than a wire is refused by fromWires: the
    // face's own count of children spares a walk of its wires here)
    if (mode == kReadWhole || face.TShape()->NbChildren() < kManyWires) return false;
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
    if (surface.IsNull() || surface->DynamicType() != STANDARD_TYPE(Geom_Plane)) return false;
    Bnd_Box b;
    if (!fromWires(face, b)) return false;
    if (mode == kReadCompared) ops::noteLocalReadsCompared(sameBoxBits(b, whole(face)), what);
    box = b;
    return true;
}

}  // namespace

int planeFaceWireCount(const TopoDS_Face& face) {
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
    if (surface.IsNull() || surface->DynamicType() != STANDARD_TYPE(Geom_Plane)) return 0;
    int n = 0;
    for (TopoDS_Iterator w(face); w.More(); w.Next(), ++n)
        if (w.Value().ShapeType() != TopAbs_WIRE) return 0;
    return n;
}

bool rememberedWireBox(const TopoDS_Shape& wire, WireBox kind, Bnd_Box& box) {
    const WireBoxEntry& e = wireBoxMemo(kind).of(wire, [kind](const TopoDS_Shape& w) { return makeWireBox(w, kind); });
    if (!e.usable) return false;
    box.Add(e.box);
    return true;
}

void settleWireBoxes(WireBox kind, int wires) { wireBoxMemo(kind).settle(wires); }

Bnd_Box2d rememberedWireBounds(const TopoDS_Face& face, const TopoDS_Wire& wire) {
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    const WireBoundsEntry& e = wireBoundsMemo(reversed).of(wire, [&](const TopoDS_Shape&) {
        WireBoundsEntry made;
        made.surface = surface;
        made.location = face.Location();
        made.orientation = face.Orientation();
        made.box = readWireBounds(face, wire);
        return made;
    });
    // (a wire read in another face, or in this one placed or turned
    // otherwise, is read again)
    if (e.surface == surface && e.location.IsEqual(face.Location()) && e.orientation == face.Orientation())
        return e.box;
    return readWireBounds(face, wire);
}

void settleWireBounds(bool reversed, int wires) { wireBoundsMemo(reversed).settle(wires); }

bool planeFaceEnclosingBox(const TopoDS_Face& face, Bnd_Box& box) {
    return compared(face, box, enclosingFromWires, wholeEnclosingBox, "face's enclosing box");
}

bool planeFaceExactBox(const TopoDS_Face& face, Bnd_Box& box) {
    return compared(face, box, exactFromWires, wholeExactBox, "face's exact box");
}

namespace {

// A box's bounds without its gap, then its gap; false for an open box or
// one of a non-finite bound.
bool boxBounds(const Bnd_Box& box, double v[7]) {
    if (box.IsOpen()) return false;
    Bnd_Box raw = box;
    raw.SetGap(0);
    raw.Get(v[0], v[1], v[2], v[3], v[4], v[5]);
    v[6] = box.GetGap();
    for (int k = 0; k < 7; ++k)
        if (!std::isfinite(v[k])) return false;
    return true;
}

bool boxBounds(const Bnd_Box2d& box, double v[7]) {
    if (box.IsWhole() || box.IsOpenXmin() || box.IsOpenXmax() || box.IsOpenYmin() || box.IsOpenYmax()) return false;
    Bnd_Box2d raw = box;
    raw.SetGap(0);
    raw.Get(v[0], v[1], v[3], v[4]);
    v[2] = 0;
    v[5] = 0;
    v[6] = box.GetGap();
    for (int k = 0; k < 7; ++k)
        if (!std::isfinite(v[k])) return false;
    return true;
}

template <class Box>
void reachAddBox(BoxReach& r, const Box& box) {
    if (box.IsVoid() || !r.usable) return;
    double v[7];
    if (!boxBounds(box, v)) {
        r.usable = false;
        return;
    }
    for (int k = 0; k < 7; ++k) {
        const bool least = k < 3;
        if (!r.any || (least ? v[k] < r.at[k] : v[k] > r.at[k])) {
            r.at[k] = v[k];
            r.count[k] = 1;
        } else if (v[k] == r.at[k]) {
            ++r.count[k];
        }
    }
    r.any = true;
}

template <class Box>
bool reachRemoveBox(BoxReach& r, const Box& box) {
    if (box.IsVoid()) return true;
    double v[7];
    if (!r.usable || !boxBounds(box, v)) return false;
    for (int k = 0; k < 7; ++k)
        if ((k < 3 ? v[k] <= r.at[k] : v[k] >= r.at[k]) && --r.count[k] <= 0) return false;
    return true;
}

}  // namespace

void reachAdd(BoxReach& r, const Bnd_Box& box) { reachAddBox(r, box); }
void reachAdd(BoxReach& r, const Bnd_Box2d& box) { reachAddBox(r, box); }
bool reachRemove(BoxReach& r, const Bnd_Box& box) { return reachRemoveBox(r, box); }
bool reachRemove(BoxReach& r, const Bnd_Box2d& box) { return reachRemoveBox(r, box); }

bool loopsChangeOf(const TopoDS_Face& face, LoopsChange& change) {
    for (const Session::LocalChange::DerivedFace& d : session().localChange.derived) {
        if (!d.face.IsSame(face) || !d.face.Location().IsEqual(face.Location())) continue;
        change.from = TopoDS::Face(d.from);
        change.gone = &d.gone;
        change.came = &d.came;
        return true;
    }
    return false;
}

PlaneFaceBoxesCounted& planeFaceBoxesCounted() {
    static PlaneFaceBoxesCounted counts;
    return counts;
}

bool sameBoxBits(const Bnd_Box& a, const Bnd_Box& b) {
    if (a.IsVoid() || b.IsVoid()) return a.IsVoid() == b.IsVoid();
    double p[7], q[7];
    a.Get(p[0], p[1], p[2], p[3], p[4], p[5]);
    b.Get(q[0], q[1], q[2], q[3], q[4], q[5]);
    p[6] = a.GetGap();
    q[6] = b.GetGap();
    return std::memcmp(p, q, sizeof p) == 0;
}

}  // namespace gmk

int gmk::hooks::plane_face_boxes(GM_tag_t body, int gain, int* n_faces, int* n_gained, int* n_differ) {
    using namespace gmk;
    if (!n_faces || !n_gained || !n_differ) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    *n_faces = 0;
    *n_gained = 0;
    *n_differ = 0;
    for (TopExp_Explorer x(e->shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face& face = TopoDS::Face(x.Current());
        if (planeFaceWireCount(face) < kManyWires) continue;
        Bnd_Box enclosing, exact;
        if (!enclosingFromWires(face, enclosing) || !exactFromWires(face, exact)) continue;
        if (gain) {
            // Each edge without a curve stored in the plane gains the one a
            // look-up makes, in place, as an operation storing it would; the
            // boxes read before are compared with the whole measure after.
            BRep_Builder builder;
            for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
                const TopoDS_Edge& edge = TopoDS::Edge(ex.Current());
                double first = 0, last = 0;
                Standard_Boolean stored = Standard_False;
                const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(edge, face, first, last, &stored);
                if (stored || c.IsNull()) continue;
                builder.UpdateEdge(edge, c, face, BRep_Tool::Tolerance(edge));
                ++*n_gained;
            }
        }
        ++*n_faces;
        if (!sameBoxBits(enclosing, wholeEnclosingBox(face)) || !sameBoxBits(exact, wholeExactBox(face)))
            ++*n_differ;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::plane_face_boxes_counted(int* enclosing, int* exact, int* route) {
    if (!enclosing || !exact || !route) return GM_ERR_bad_argument;
    *enclosing = gmk::planeFaceBoxesCounted().enclosing;
    *exact = gmk::planeFaceBoxesCounted().exact;
    *route = gmk::planeFaceBoxesCounted().route;
    return GM_ERR_OK;
}
