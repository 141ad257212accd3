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

#include <cstring>

#include "face_memo.h"
#include "gmkernel/patch_testkit.h"
#include "kcore.h"
#include "valid_patch.h"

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

// A many-wire plane face's enclosing box from its wires' ranges.
bool enclosingFromWires(const TopoDS_Face& face, Bnd_Box& box) {
    // (BRepTools::UVBounds reads the face turned forward)
    TopoDS_Face forward = face;
    forward.Orientation(TopAbs_FORWARD);
    Bnd_Box2d range;
    int n = 0;
    for (TopoDS_Iterator w(forward); w.More(); w.Next(), ++n)
        range.Add(rememberedWireBounds(forward, TopoDS::Wire(w.Value())));
    settleWireBounds(false, n);
    // (a face with no curve in its parameters takes its surface's bounds)
    if (range.IsVoid()) return false;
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
    Bnd_Box b;
    bool anyEdge = false;
    int n = 0;
    bool usable = true;
    for (TopoDS_Iterator w(face); w.More() && usable; w.Next(), ++n) {
        usable = rememberedWireBox(w.Value(), WireBox::optimal, b);
        if (!anyEdge) {
            TopExp_Explorer e(w.Value(), TopAbs_EDGE);
            anyEdge = e.More();
        }
    }
    settleWireBoxes(WireBox::optimal, n);
    // (a face without edges is measured over its surface)
    if (!usable || !anyEdge) return false;
    box = b;
    return true;
}

// The whole measure beside the remembered answer in the comparing mode.
template <class FromWires, class Whole>
bool compared(const TopoDS_Face& face, Bnd_Box& box, FromWires fromWires, Whole whole, const char* what) {
    const int mode = ops::localReadsMode();
    if (mode == kReadWhole || planeFaceWireCount(face) < kManyWires) return false;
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

extern "C" int GM_TEST_plane_face_boxes(GM_tag_t body, int gain, int* n_faces, int* n_gained, int* n_differ) {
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
