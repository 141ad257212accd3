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
#pragma once

#include <Bnd_Box.hxx>
#include <Bnd_Box2d.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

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

}  // namespace gmk
