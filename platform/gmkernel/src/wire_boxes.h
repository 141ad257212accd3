// Boxes of a plane face's wires, remembered per wire between calls: a face
// a cut changed keeps most of the loops of the face it replaced, so a box
// or parameter range of the new face that is the union of its wires' parts
// costs a look-up per kept loop and the work for its new loops only. One
// facility for every reader of such boxes (the face boxes of
// GM_TOPOL_find_box and GM_TOPOL_find_enclosing_box, the local route's
// loop boxes and outer wire, the ray check's loop boxes). Private to
// platform/gmkernel/src.
//
// Why a wire's remembered part stays true while the wire lives (the memos
// keep the wires they remember alive): shapes are not changed in place here
// but for curves their edges gain on other surfaces and tolerances some
// operations raise. A box from the edges' 3D curves alone (the exact box)
// reads neither. On a plane, the curve an edge gains is the projection of
// its 3D curve, which OCCT otherwise makes on each look-up, so the wire's
// parameter range is the same before and after; it is remembered with the
// face's surface, place and sense it was read in and read again in any
// other. The boxes that take the edges' tolerances (`WireBox::added`,
// `WireBox::curves`) hold them as they were when first read, as their
// readers always did.
//
// A plane face's union of its wires' parameter ranges and of their exact
// boxes is remembered with the face (turned forward), with how many wires
// reach each of its bounds. A face the last local boolean made of a face of
// many loops (the face with the loops the General Fuse took swapped for its
// piece's own, every far loop kept) takes its union from that face's: the
// loops that came added and those that went counted out, a look-up per
// changed loop instead of one per loop, as long as no loop that went alone
// reached a bound of the union (else every loop is read). Neither part
// reads a tolerance (the face's own is read at every ask), and both are
// facts about the wires' curves and the face's surface, so the union is
// the one every loop read afresh gives, bit for bit.
#pragma once

#include <Bnd_Box.hxx>
#include <Bnd_Box2d.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

namespace gmk {

// A plane face of this many wires or more takes its boxes from its wires'.
constexpr int kManyWires = 8;

// What a wire's box is made of.
enum class WireBox {
    added,    // BRepBndLib::Add of the wire (no triangulation): each edge, grown by its tolerance
    curves,   // each edge's curve (BndLib_Add3dCurve::Add), grown by the edge's tolerance
    optimal,  // each edge's 3D curve, exactly (BndLib_Add3dCurve::AddOptimal, no tolerance)
};

// The number of wires of a face on a Geom_Plane whose children are all
// wires; 0 for any other face.
int planeFaceWireCount(const TopoDS_Face& face);

// A wire's box of the given kind, remembered. False (box untouched) for a
// wire whose box of that kind cannot be remembered (for `optimal`, an edge
// without a 3D curve).
bool rememberedWireBox(const TopoDS_Shape& wire, WireBox kind, Bnd_Box& box);
// Ends a reading of `wires` wires of one kind (see FaceMemo::settle).
void settleWireBoxes(WireBox kind, int wires);

// A wire's parameter range in a face, as BRepTools::AddUVBounds(face, wire)
// adds it to a void box, remembered with the face's surface, place and sense.
Bnd_Box2d rememberedWireBounds(const TopoDS_Face& face, const TopoDS_Wire& wire);
// Ends a reading of `wires` wires in faces turned back (reversed) or not.
void settleWireBounds(bool reversed, int wires);

// A plane face's box of kManyWires wires or more made from its wires'
// remembered parts, bit for bit what OCCT gives for the whole face; false
// (box untouched) for any other face, which is measured whole.
// - enclosing: BndLib_AddSurface::Add on BRepAdaptor_Surface(face) with the
//   face's tolerance (the face's parameter range is BRepTools::UVBounds's,
//   the union of its wires' ranges);
// - exact: BRepBndLib::AddOptimal(face, box, false, false) (the union of
//   the edges' optimal boxes).
// With TARNBROOK_LOCAL_PATCH_READS at 0 both are false (every face measured
// whole); at 2 each answer is compared with the whole measure.
bool planeFaceEnclosingBox(const TopoDS_Face& face, Bnd_Box& box);
bool planeFaceExactBox(const TopoDS_Face& face, Bnd_Box& box);

// Whether two boxes are the same bit for bit (bounds, gap, voidness).
bool sameBoxBits(const Bnd_Box& a, const Bnd_Box& b);

// The bounds of a union of boxes (least corner, greatest corner, each
// without the gap, and the gap; a box in a face's parameters has 0 for its
// third coordinate) and how many of the boxes reach each: a union that
// loses boxes none of which alone reaches a bound keeps every bound, so the
// union of the boxes left is the one before, exactly (a union takes the
// least and greatest bounds and the largest gap, whatever the order).
struct BoxReach {
    double at[7] = {0, 0, 0, 0, 0, 0, 0};
    int count[7] = {0, 0, 0, 0, 0, 0, 0};
    bool any = false;
    bool usable = true;  // false once an open or non-finite box was met
};

// Counts a box into the union's bounds.
void reachAdd(BoxReach& r, const Bnd_Box& box);
void reachAdd(BoxReach& r, const Bnd_Box2d& box);
// Takes a box out of the union's bounds; false when the union may lose a
// bound with it (the box alone reached it). A box reaching a bound or
// beyond it (a part whose tolerance grew since it was counted) counts as
// reaching it: the counts may fall short, never run over.
bool reachRemove(BoxReach& r, const Bnd_Box& box);
bool reachRemove(BoxReach& r, const Bnd_Box2d& box);

// How a face the last local boolean made of a replaced face of many loops
// differs from that face (see Session::LocalChange::derived): the face it
// came from, placed and turned as it was, the loops of that face it lacks
// and its loops that face lacks. False for any other face (one of another
// TShape, or the same placed elsewhere).
struct LoopsChange {
    TopoDS_Face from;
    const std::vector<TopoDS_Shape>* gone = nullptr;
    const std::vector<TopoDS_Shape>* came = nullptr;
};
bool loopsChangeOf(const TopoDS_Face& face, LoopsChange& change);

// The plane faces' boxes (enclosing, exact, and the local route's own)
// counted from the face they came from, with the loops that went and came
// counted out and in, since the start (for tests).
struct PlaneFaceBoxesCounted {
    int enclosing = 0, exact = 0, route = 0;
};
PlaneFaceBoxesCounted& planeFaceBoxesCounted();

}  // namespace gmk
