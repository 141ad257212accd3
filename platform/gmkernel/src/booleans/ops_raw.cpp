// Raw OCCT counterparts of the heavy operations (benchmarks only).

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepTools_History.hxx>
#include <Bnd_Box.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <gp_Trsf.hxx>
#include <gp_Ax1.hxx>
#include <numbers>
#include <gp_Ax2.hxx>

#include <atomic>

#include "gmkernel/gm_geom.h"
#include "gmkernel/ops_testkit.h"
#include "gmkernel/patch_testkit.h"
#include "numbers.h"
#include "ops_common.h"
#include "valid_patch.h"
#include "test_hooks.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// OCCT's boolean of the target's shape with the tools' shapes, as OCCT does it
// alone: nothing is entered in the body table; the result's face count only.
int rawBoolean(BRepAlgoAPI_BooleanOperation& op, GM_tag_t target, int n_tools, const GM_tag_t* tools,
               int* n_faces) {
    // The tools are gathered into one list and cut or joined in a single operation, unlike
    // raw_subtract_in_turn, which runs one cut for each tool. The caller picks the operation by
    // the object it passes in, so raw_subtract and raw_unite share this path.
    TopoDS_Shape t;
    if (int err = bodyShape(target, t)) return err;
    TopTools_ListOfShape args, toolList;
    args.Append(t);
    for (int i = 0; i < n_tools; ++i) {
        TopoDS_Shape s;
        if (int err = bodyShape(tools[i], s)) return err;
        toolList.Append(s);
    }
    op.SetArguments(args);
    op.SetTools(toolList);
    // The arguments are the shapes of live bodies, so the operation must work without altering
    // them. Without this flag it could raise tolerances inside the bodies in the table.
    op.SetNonDestructive(Standard_True);
    op.Build();
    if (op.HasErrors() || !op.IsDone()) return GM_ERR_bool_failed;
    // The map takes a shape once whatever its orientation, so a face shared by two solids of the
    // result counts as one. A plain explorer would count it twice.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(op.Shape(), TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
}

}  // namespace

// Hands an unbuilt cut to rawBoolean, which fills in the arguments and builds it. With no shapes
// given to the constructor, nothing runs before the arguments are set.
int gmk::hooks::raw_subtract(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_faces) {
    GM_GUARD_BEGIN
    BRepAlgoAPI_Cut cut;
    return rawBoolean(cut, target, n_tools, tools, n_faces);
    GM_GUARD_END
}

// Takes the tools away one after the other, the result of each cut being the target of the next.
// The order of the tools is therefore the order of the work, and a failure at any step gives up
// the whole run without writing n_faces.
int gmk::hooks::raw_subtract_in_turn(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_faces) {
    GM_GUARD_BEGIN
    // OCCT's default (destructive) cut, as a plain OCCT user runs it: on
    // copies, so that the tolerances it raises are never the live bodies'.
    TopoDS_Shape part;
    if (int err = bodyShape(target, part)) return err;
    // One copy of the target is enough, since from the first cut on part holds a result that was
    // built from this copy.
    part = BRepBuilderAPI_Copy(part).Shape();
    for (int i = 0; i < n_tools; ++i) {
        TopoDS_Shape tool;
        if (int err = bodyShape(tools[i], tool)) return err;
        // The constructor with two shapes builds at once, so there is no call of Build here. The
        // tool is copied in each round because this cut may alter its arguments.
        BRepAlgoAPI_Cut cut(part, BRepBuilderAPI_Copy(tool).Shape());
        if (cut.HasErrors() || !cut.IsDone()) return GM_ERR_bool_failed;
        part = cut.Shape();
    }
    TopTools_IndexedMapOfShape faces;
    // With no tools the loop is skipped and this counts the faces of the copied target as it
    // stands.
    TopExp::MapShapes(part, TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}

// The same path as raw_subtract with a fuse in place of the cut: all tools join the target in one
// operation, and the live bodies keep their shapes.
int gmk::hooks::raw_unite(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_faces) {
    GM_GUARD_BEGIN
    BRepAlgoAPI_Fuse fuse;
    return rawBoolean(fuse, target, n_tools, tools, n_faces);
    GM_GUARD_END
}

// Builds a rib as a prism over the triangle a, b, c and fuses it with the body's shape. For a =
// (0,0,0), b = (10,0,0), c = (0,0,5) and sweep = (0,2,0) the rib is a wedge 2 thick with five
// faces: two triangles and three sides.
int gmk::hooks::raw_rib(GM_tag_t target, GM_vector_t a, GM_vector_t b, GM_vector_t c, GM_vector_t sweep,
                               int* n_faces) {
    GM_GUARD_BEGIN
    TopoDS_Shape t;
    if (int err = bodyShape(target, t)) return err;
    auto pnt = [](const GM_vector_t& v) { return gp_Pnt(v.coord[0], v.coord[1], v.coord[2]); };
    // The last argument closes the polygon, so three points give three edges and the wire can
    // bound a face.
    BRepBuilderAPI_MakePolygon triangle(pnt(a), pnt(b), pnt(c), Standard_True);
    if (!triangle.IsDone()) return GM_ERR_bad_argument;
    // The flag asks for a plane only, which three corners not in line always have.
    BRepBuilderAPI_MakeFace face(triangle.Wire(), Standard_True);
    if (!face.IsDone()) return GM_ERR_bad_argument;
    // The vector gives both the direction and the length of the sweep, so it must not be scaled to
    // unit length beforehand.
    BRepPrimAPI_MakePrism prism(face.Face(), gp_Vec(sweep.coord[0], sweep.coord[1], sweep.coord[2]));
    if (!prism.IsDone()) return GM_ERR_sweep_failed;
    TopTools_ListOfShape args, tools;
    args.Append(t);
    tools.Append(prism.Shape());
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(args);
    fuse.SetTools(tools);
    // The first argument is the live body's own shape, which has to stay as it is; the prism is
    // local to this call.
    fuse.SetNonDestructive(Standard_True);
    fuse.Build();
    if (fuse.HasErrors() || !fuse.IsDone()) return GM_ERR_bool_failed;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(fuse.Shape(), TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}

// Joins a round boss, with ribs around it if asked for, to the body's shape, then drills the hole
// from the top. Everything stands along z, and only x and y of centre are used, the heights coming
// from top, bottom and rib_top. The outputs are written at the very end, so a failed step leaves
// them untouched.
int gmk::hooks::raw_boss(GM_tag_t target, GM_vector_t centre, double top, double bottom, double radius, int n_ribs,
                         double rib_top, double rib_thickness, double rib_reach, double hole_radius,
                         double hole_depth, int* n_faces, GM_logical_t* valid) {
    GM_GUARD_BEGIN
    TopoDS_Shape t;
    if (int err = bodyShape(target, t)) return err;
    const double x = centre.coord[0], y = centre.coord[1];
    // The tests are written as negations so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(top > bottom) || !(radius > 0)) return GM_ERR_bad_argument;
    BRepPrimAPI_MakeCylinder boss(gp_Ax2(gp_Pnt(x, y, bottom), gp_Dir(0, 0, 1)), radius, top - bottom);
    TopTools_ListOfShape pieces;
    // A count above zero keeps the division by n_ribs below valid, and rib_top above bottom gives
    // the slabs a positive height. If either fails, the boss is made without ribs and no error is
    // given.
    if (n_ribs > 0 && rib_top > bottom) {
        for (int k = 0; k < n_ribs; ++k) {
            // The slab begins on the boss axis and runs rib_reach along +x, with its thickness
            // shared evenly about the axis. With y = 10 and a thickness of 2 it lies between y = 9
            // and y = 11. Starting on the axis makes it overlap the cylinder.
            BRepPrimAPI_MakeBox slab(gp_Pnt(x, y - rib_thickness / 2, bottom), rib_reach, rib_thickness,
                                     rib_top - bottom);
            gp_Trsf turn;
            // The ribs are spread evenly over a full turn. With n_ribs = 4, k = 1 gives a quarter
            // turn and k = 3 three quarters, and k = 0 stays along +x. The axis is vertical, so
            // the z of its point has no effect.
            turn.SetRotation(gp_Ax1(gp_Pnt(x, y, 0), gp_Dir(0, 0, 1)), k * 2 * std::numbers::pi / n_ribs);
            // The last argument asks for copied geometry, so each rib has its turned position in
            // its own surfaces and curves instead of in a location.
            pieces.Append(BRepBuilderAPI_Transform(slab.Shape(), turn, Standard_True).Shape());
        }
    }
    TopoDS_Shape tool = boss.Shape();
    // Boss and ribs become one tool first, so that the body's shape meets them in a single fuse.
    // All shapes in this step were made in this call.
    if (!pieces.IsEmpty()) {
        TopTools_ListOfShape args;
        args.Append(tool);
        BRepAlgoAPI_Fuse ribbed;
        ribbed.SetArguments(args);
        ribbed.SetTools(pieces);
        ribbed.Build();
        if (ribbed.HasErrors() || !ribbed.IsDone()) return GM_ERR_bool_failed;
        tool = ribbed.Shape();
    }
    TopTools_ListOfShape args, tools;
    args.Append(t);
    tools.Append(tool);
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(args);
    fuse.SetTools(tools);
    fuse.SetNonDestructive(Standard_True);
    fuse.Build();
    if (fuse.HasErrors() || !fuse.IsDone()) return GM_ERR_bool_failed;
    TopoDS_Shape result = fuse.Shape();
    // The hole is optional: a radius or a depth of zero or less leaves it out.
    if (hole_radius > 0 && hole_depth > 0) {
        // The drill starts hole_depth below the top and ends level with it. With top = 20 and
        // hole_depth = 15 it spans z = 5 to z = 20. It is cut after the fuse, so it also removes
        // rib and body material within its radius over that height.
        BRepPrimAPI_MakeCylinder hole(gp_Ax2(gp_Pnt(x, y, top - hole_depth), gp_Dir(0, 0, 1)), hole_radius,
                                      hole_depth);
        TopTools_ListOfShape a2, t2;
        a2.Append(result);
        t2.Append(hole.Shape());
        BRepAlgoAPI_Cut cut;
        cut.SetArguments(a2);
        cut.SetTools(t2);
        cut.Build();
        if (cut.HasErrors() || !cut.IsDone()) return GM_ERR_bool_failed;
        result = cut.Shape();
    }
    // An invalid result is no error here: the call still returns GM_ERR_OK, and the caller reads
    // the verdict from valid. A null pointer skips the check altogether, which also saves its
    // time.
    if (valid) *valid = BRepCheck_Analyzer(result).IsValid() ? 1 : 0;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}

// Cuts a rectangular opening through the body's shape, then lays ribs along x and spars along y
// across it. The bars are fused in one operation, so their crossings are resolved together with
// their ends. The opening is given as x0, y0, x1, y1, the lower corner first.
int gmk::hooks::raw_vent(GM_tag_t target, const double opening[4], double cut_bottom, double cut_top,
                         double bar_bottom, double bar_top, int n_ribs, int n_spars, double thickness,
                         double extension, int* n_faces, GM_logical_t* valid) {
    GM_GUARD_BEGIN
    if (!opening) return GM_ERR_bad_argument;
    const double x0 = opening[0], y0 = opening[1], x1 = opening[2], y1 = opening[3];
    // As in raw_boss, the negated form turns NaN away along with values out of range. Counts of
    // zero are allowed and give an opening without bars of that kind.
    if (!(x1 > x0) || !(y1 > y0) || !(cut_top > cut_bottom) || !(bar_top > bar_bottom) || !(thickness > 0) ||
        !(extension >= 0) || n_ribs < 0 || n_spars < 0)
        return GM_ERR_bad_argument;
    TopoDS_Shape t;
    if (int err = bodyShape(target, t)) return err;
    BRepPrimAPI_MakeBox hole(gp_Pnt(x0, y0, cut_bottom), x1 - x0, y1 - y0, cut_top - cut_bottom);
    TopTools_ListOfShape args, tools;
    args.Append(t);
    tools.Append(hole.Shape());
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(args);
    cut.SetTools(tools);
    // Only this cut receives the live body's shape as an argument; the fuse below starts from the
    // cut's result.
    cut.SetNonDestructive(Standard_True);
    cut.Build();
    if (cut.HasErrors() || !cut.IsDone()) return GM_ERR_bool_failed;
    TopoDS_Shape result = cut.Shape();
    TopTools_ListOfShape bars;
    for (int k = 0; k < n_ribs; ++k) {
        // The n_ribs bars split the opening into n_ribs + 1 equal steps, so no centre line falls
        // on an edge of it. For y0 = 0, y1 = 30 and two ribs the centres lie at 10 and 20.
        const double y = y0 + (y1 - y0) * (k + 1) / (n_ribs + 1);
        // The rib runs past the opening by extension at both ends. For x0 = 0, x1 = 40 and an
        // extension of 2 it goes from -2 to 42, which is the length 40 + 2 * 2 = 44. With an
        // extension of 0 it ends level with the sides of the opening.
        bars.Append(BRepPrimAPI_MakeBox(gp_Pnt(x0 - extension, y - thickness / 2, bar_bottom),
                                        x1 - x0 + 2 * extension, thickness, bar_top - bar_bottom)
                        .Shape());
    }
    for (int k = 0; k < n_spars; ++k) {
        // The spars follow the same rule with x and y exchanged, and share the height range of the
        // ribs.
        const double x = x0 + (x1 - x0) * (k + 1) / (n_spars + 1);
        bars.Append(BRepPrimAPI_MakeBox(gp_Pnt(x - thickness / 2, y0 - extension, bar_bottom), thickness,
                                        y1 - y0 + 2 * extension, bar_top - bar_bottom)
                        .Shape());
    }
    if (!bars.IsEmpty()) {
        TopTools_ListOfShape a2;
        a2.Append(result);
        BRepAlgoAPI_Fuse fuse;
        fuse.SetArguments(a2);
        fuse.SetTools(bars);
        fuse.Build();
        if (fuse.HasErrors() || !fuse.IsDone()) return GM_ERR_bool_failed;
        result = fuse.Shape();
    }
    if (valid) *valid = BRepCheck_Analyzer(result).IsValid() ? 1 : 0;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}

namespace gmk::ops {

// Unlike the raw_ functions, this one enters its result in the body table. The args list is
// expected to hold the shape of body, since the history handed over at the end tells what became
// of the shapes in it.
int cutRawAndCommit(int body, const TopTools_ListOfShape& args, const TopTools_ListOfShape& tools) {
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(args);
    cut.SetTools(tools);
    // The body keeps its old shape until setBodyShape, so a cut that fails must not have altered
    // it.
    cut.SetNonDestructive(Standard_True);
    cut.Build();
    // The shape is tested for null as well, because the iterator below and the commit need a real
    // shape.
    if (cut.HasErrors() || !cut.IsDone() || cut.Shape().IsNull()) return GM_ERR_bool_failed;
    TopoDS_Shape result = cut.Shape();
    // one solid comes back as a compound of one solid
    TopoDS_Iterator it(result);
    // Only a compound with exactly one member is unwrapped. With two pieces the second More is
    // true and the compound stays, and an empty compound never enters the block.
    if (result.ShapeType() == TopAbs_COMPOUND && it.More()) {
        const TopoDS_Shape first = it.Value();
        it.Next();
        if (!it.More()) result = first;
    }
    return setBodyShape(body, result, cut.History());
}

}  // namespace gmk::ops

// Sinks n square pockets into the body in one cut and commits the result. The pockets fill a grid
// row by row, columns to a row, and the last row may be shorter.
int gmk::hooks::cut_pocket_grid(GM_tag_t body, int n, int columns, double pitch, double offset, double size,
                                       double top, double depth) {
    if (n < 0 || columns < 1 || size <= 0 || depth <= 0) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape t;
    if (int err = bodyShape(body, t)) return err;
    // The tag has been checked by now, so a bad body is reported even for n = 0. A cut without
    // tools is not attempted, and the body stays as it is.
    if (n == 0) return GM_ERR_OK;
    TopTools_ListOfShape args, tools;
    args.Append(t);
    for (int k = 0; k < n; ++k) {
        // k % columns is the place in the row and k / columns the row. With columns = 3, pitch =
        // 10 and offset = 5, k = 4 gives column 1 and row 1, so the corner is at (15, 15). With
        // top = 20 and depth = 4 the box starts at z = 16 and ends level with the top.
        const gp_Pnt corner(offset + (k % columns) * pitch, offset + (k / columns) * pitch, top - depth);
        tools.Append(BRepPrimAPI_MakeBox(corner, size, size, depth).Shape());
    }
    return cutRawAndCommit(body, args, tools);
    GM_GUARD_END
}

// Cuts the same grid of pockets into a block of its own, one cut for each pocket. It takes no body
// tag and enters nothing in the body table.
int gmk::hooks::raw_pocket_sequence(double side, double height, int n, int columns, double pitch,
                                           double offset, double size, double depth, int* n_faces) {
    if (n < 0 || columns < 1 || side <= 0 || height <= 0 || size <= 0 || depth <= 0) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape part = BRepPrimAPI_MakeBox(side, side, height).Shape();
    for (int k = 0; k < n; ++k) {
        // The block stands on z = 0, so its height takes the part that top has in cut_pocket_grid.
        const gp_Pnt corner(offset + (k % columns) * pitch, offset + (k / columns) * pitch, height - depth);
        // Each cut works on the result of the one before, so its target gains faces as the loop
        // goes on. This is the contrast to cut_pocket_grid, where one operation sees all pockets
        // at once.
        BRepAlgoAPI_Cut cut(part, BRepPrimAPI_MakeBox(corner, size, size, depth).Shape());
        if (cut.HasErrors() || !cut.IsDone() || cut.Shape().IsNull()) return GM_ERR_bool_failed;
        part = cut.Shape();
    }
    // Each blind pocket that lies inside the top face and touches no other adds four walls and a
    // floor. Two of them in a block give 6 + 2 * 5 = 16 faces.
    if (n_faces) {
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(part, TopAbs_FACE, faces);
        *n_faces = faces.Extent();
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

// The loop number that asks for the face itself turned over.
constexpr int kFaceTurnedOver = -1;

// A copy of a shape's structure down to its faces, the given face in it
// the other way round (sub-shapes as they lie in their parents; the face is
// told where it lies in the whole shape, above being where its parent lies,
// so a face of a moved lump is found too).
TopoDS_Shape withFaceTurnedOver(const TopoDS_Shape& s, const TopoDS_Shape& face,
                                const TopLoc_Location& above = TopLoc_Location()) {
    // IsSame compares the underlying face and its location but not its orientation, so the face is
    // found whichever way round it was passed in. The moved shape serves the comparison only; what
    // is returned keeps its location relative to its parent.
    if (s.ShapeType() == TopAbs_FACE) return s.Moved(above).IsSame(face) ? s.Reversed() : s;
    // The shape types are numbered from compound down to vertex, so a greater value means a wire,
    // an edge or a vertex. These are shared with the original and not copied.
    if (s.ShapeType() > TopAbs_FACE) return s;
    TopoDS_Shape copy = s.EmptyCopied();
    BRep_Builder b;
    // The locations build up on the way down, because the face to be found carries its place in
    // the whole body.
    const TopLoc_Location here = above * s.Location();
    for (TopoDS_Iterator it(s, Standard_False, Standard_False); it.More(); it.Next())
        b.Add(copy, withFaceTurnedOver(it.Value(), face, here));
    // The copy is a fresh shape, so the closed mark is carried over from the original by hand.
    copy.Closed(s.Closed());
    return copy;
}

// Runs the quick check on the body as it is, or on a variant with one face or one loop turned
// round. A face of 0 means the body as it is; otherwise loop picks a loop by its position, or the
// face itself with kFaceTurnedOver. The variant is never committed, so the body stays unchanged.
int gmk::hooks::quick_check_body(GM_tag_t body, GM_tag_t face, int loop, int* answer) {
    if (!answer || loop < kFaceTurnedOver) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (face) {
        TopoDS_Shape f;
        if (int err = shapeOf(face, f)) return err;
        if (f.ShapeType() != TopAbs_FACE || bodyOf(face) != body) return GM_ERR_wrong_class;
        // the face again with that loop turned round (the builder takes the
        // loops as the face uses them), or the face itself turned over
        TopoDS_Shape turned = f.EmptyCopied();
        BRep_Builder bb;
        int k = 0;
        // After the loop k is the number of loops in the face. For an outer loop and one hole it
        // ends at 2, so loop = 1 turns the second one round and loop = 2 is refused below. With
        // kFaceTurnedOver no position matches.
        for (TopoDS_Iterator w(f); w.More(); w.Next(), ++k) bb.Add(turned, k == loop ? w.Value().Reversed() : w.Value());
        if (loop >= k) return GM_ERR_bad_argument;
        if (loop == kFaceTurnedOver) {
            shape = withFaceTurnedOver(shape, f);
        } else {
            Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
            // Replace only notes the exchange; Apply builds the new shape, with the shells and
            // solids above the face made again around it.
            reshape->Replace(f, turned);
            shape = reshape->Apply(shape);
        }
    }
    *answer = quickCheck(shape);
    return GM_ERR_OK;
    GM_GUARD_END
}

namespace {

// The body's shape with the n faces moved by (dx, dy, dz), and with them
// every loop of another face whose edges all bound those faces.
int movedFacesShape(GM_tag_t body, int n, const GM_tag_t* faces, double dx, double dy, double dz,
                    TopoDS_Shape& result, Handle(BRepTools_ReShape)& reshape) {
    // First the moved faces and all their edges are collected, then every face of the body is
    // visited once and its replacement noted, and one Apply at the end carries them all out. The
    // caller gets the reshape object back as well, because move_faces needs its history.
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    TopTools_MapOfShape moved;
    TopTools_IndexedMapOfShape movedEdges;
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        if (f.ShapeType() != TopAbs_FACE || bodyOf(faces[i]) != body) return GM_ERR_wrong_class;
        // The map ignores orientation and takes a face once, so a face listed twice is moved only
        // once.
        moved.Add(f);
        TopExp::MapShapes(f, TopAbs_EDGE, movedEdges);
    }
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(dx, dy, dz));
    const TopLoc_Location by(shift);
    reshape = new BRepTools_ReShape;
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(shape, TopAbs_FACE, all);
    for (int i = 1; i <= all.Extent(); ++i) {
        const TopoDS_Shape& f = all(i);
        if (moved.Contains(f)) {
            // The face is moved as a whole by its location, with its loops and edges, and its
            // geometry is not recomputed.
            reshape->Replace(f, f.Moved(by));
            continue;
        }
        // the face again with the loops the moved faces bound moved along
        // (the builder takes the loops as the face uses them)
        TopoDS_Shape again = f.EmptyCopied();
        BRep_Builder bb;
        bool changed = false;
        for (TopoDS_Iterator w(f); w.More(); w.Next()) {
            // A loop moves only if all its edges belong to moved faces. Take a boss on a plate
            // with its side and top faces listed: the loop around its foot in the plate's face
            // consists of side edges and goes along, while the plate's outer loop stays.
            bool bound = w.Value().ShapeType() == TopAbs_WIRE;
            for (TopoDS_Iterator e(w.Value()); e.More() && bound; e.Next()) bound = movedEdges.Contains(e.Value());
            bb.Add(again, bound ? w.Value().Moved(by) : w.Value());
            changed |= bound;
        }
        // Faces with no moved loop are not noted, so they pass into the result as the same
        // objects.
        if (changed) reshape->Replace(f, again);
    }
    result = reshape->Apply(shape);
    return GM_ERR_OK;
}

}  // namespace

// Runs the quick check and OCCT's full check on the same moved shape, so that the two answers can
// be compared. The shape is dropped afterwards, and both outputs are written only if it could be
// built.
int gmk::hooks::check_moved_faces(GM_tag_t body, int n, const GM_tag_t* faces, double dx, double dy,
                                         double dz, int* quick, int* full) {
    if (!quick || !full || n <= 0 || !faces || !num::displacement(GM_vector_t{{dx, dy, dz}}))
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape result;
    Handle(BRepTools_ReShape) reshape;
    if (int err = movedFacesShape(body, n, faces, dx, dy, dz, result, reshape)) return err;
    *quick = quickCheck(result);
    *full = BRepCheck_Analyzer(result).IsValid() ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Makes the same shape as check_moved_faces but commits it to the body.
int gmk::hooks::move_faces(GM_tag_t body, int n, const GM_tag_t* faces, double dx, double dy, double dz) {
    if (n <= 0 || !faces || !num::displacement(GM_vector_t{{dx, dy, dz}})) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape result;
    Handle(BRepTools_ReShape) reshape;
    if (int err = movedFacesShape(body, n, faces, dx, dy, dz, result, reshape)) return err;
    // The history of the reshape goes along, as it links the old faces to their replacements.
    return setBodyShape(body, result, reshape->History());
    GM_GUARD_END
}

// Rebuilds the body as a new solid in which the listed faces are altered in the way how asks for.
// The patch check, which is told the removed and added faces, and OCCT's full check then judge the
// same solid. The body itself is not changed.
int gmk::hooks::patch_check_faces(GM_tag_t body, int n, const GM_tag_t* faces, int how, int* patch,
                                         int* whole) {
    // The range test relies on patch_remade being the first and patch_loop_lost the last value of
    // the enumeration.
    if (!patch || !whole || n <= 0 || !faces || how < GM_TEST_patch_remade || how > GM_TEST_patch_loop_lost)
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    // The start must be a single valid solid, so that a fault reported later stems from the change
    // made here.
    if (shape.ShapeType() != TopAbs_SOLID || !isValidShape(shape)) return GM_ERR_bad_argument;
    TopTools_MapOfShape listed;
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        if (f.ShapeType() != TopAbs_FACE || bodyOf(faces[i]) != body) return GM_ERR_wrong_class;
        listed.Add(f);
    }
    // a face made again on the given surface with its loops (the builder
    // takes the loops as the face uses them), the last one left out if asked
    auto remade = [](const TopoDS_Face& f, const Handle(Geom_Surface)& surface, bool lastLoopLost) {
        TopoDS_Face again;
        BRep_Builder bb;
        // Without a surface the empty copy keeps the old one together with location, tolerance and
        // orientation. A face made on a new surface starts with none of these, so tolerance and
        // orientation are passed on by hand.
        if (surface.IsNull()) {
            again = TopoDS::Face(f.EmptyCopied());
        } else {
            bb.MakeFace(again, surface, BRep_Tool::Tolerance(f));
            again.Orientation(f.Orientation());
        }
        std::vector<TopoDS_Shape> wires;
        for (TopoDS_Iterator w(f); w.More(); w.Next()) wires.push_back(w.Value());
        // A face with a single loop is left with none.
        if (lastLoopLost && !wires.empty()) wires.pop_back();
        for (const auto& w : wires) bb.Add(again, w);
        return again;
    };
    std::vector<TopoDS_Face> removed, added;
    BRep_Builder b;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    // All faces go into one shell, those around inner voids included, each with the orientation it
    // has in the solid.
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face& f = TopoDS::Face(x.Current());
        if (!listed.Contains(f)) {
            b.Add(shell, f);
            continue;
        }
        removed.push_back(f);
        std::vector<TopoDS_Face> in;
        switch (how) {
        case GM_TEST_patch_remade:
            in.push_back(remade(f, nullptr, false));
            break;
        case GM_TEST_patch_turned:
            in.push_back(TopoDS::Face(f.Reversed()));
            break;
        case GM_TEST_patch_dropped:
            break;
        case GM_TEST_patch_twice:
            in.push_back(remade(f, nullptr, false));
            // The second entry is the same face object again, not another copy.
            in.push_back(in.back());
            break;
        case GM_TEST_patch_lifted: {
            TopLoc_Location loc;
            // The surface comes back without the face's location, which is handed out in loc and
            // has to be applied separately.
            Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(f, loc));
            if (plane.IsNull()) return GM_ERR_wrong_class;
            // The axis direction has unit length, so the plane rises by exactly 1 along its normal
            // before the location is applied. A plane at z = 0 with a location 5 up ends at z = 6,
            // while the loops stay at z = 5.
            Handle(Geom_Plane) lifted = Handle(Geom_Plane)::DownCast(plane->Translated(gp_Vec(plane->Axis().Direction())));
            lifted->Transform(loc.Transformation());
            in.push_back(remade(f, lifted, false));
            break;
        }
        // The range test at the top lets only patch_loop_lost come this far.
        default:
            in.push_back(remade(f, nullptr, true));
            break;
        }
        for (const auto& g : in) {
            b.Add(shell, g);
            added.push_back(g);
        }
    }
    // The shell is marked closed whatever was done to it, even with a face dropped, so the mark
    // itself says nothing about the change.
    shell.Closed(Standard_True);
    TopoDS_Solid solid;
    b.MakeSolid(solid);
    b.Add(solid, shell);
    *patch = patchCheckOnly(shape, solid, removed, added);
    *whole = BRepCheck_Analyzer(solid).IsValid() ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::patch_check_counts(int compare, int* previous, int* passed, int* failed, int* not_applicable,
                                          int* disagreed) {
    // compare is held to -1, 0 and 1 here; the output pointers are passed on as they come.
    if (compare < -1 || compare > 1) return GM_ERR_bad_argument;
    patchCheckCounts(compare, previous, passed, failed, not_applicable, disagreed);
    return GM_ERR_OK;
}

namespace {

// The values are the modes that arm_result_fault takes, and its range test uses the first and the
// last of them. A new mode has to go at the end, with that test and the switch in
// apply_result_fault extended to match.
enum ResultFault { kNoFault = 0, kFaultTurnedFace = 1, kFaultBeyondModel = 2, kFaultOutOfReach = 3, kFaultInsideOut = 4 };
constexpr double kBeyondModelShift = 3.0 * GM_SIZE_BOX;  // the whole body leaves the model box
constexpr double kOutOfReachWidths = 2.0;                // shift in the body's own widths along x

std::atomic<int>& armedResultFault() {
    // Being local to the function, the variable is set up on first use, whichever caller comes
    // first.
    static std::atomic<int> mode{kNoFault};
    return mode;
}

// The body moved by (dx, 0, 0): its shape's history keeps every tag.
int shiftBody(int body, const TopoDS_Shape& shape, double dx) {
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(dx, 0.0, 0.0));
    // The last argument asks for no copy of the geometry, so the move is held in the location of
    // the shape.
    BRepBuilderAPI_Transform mover(shape, shift, false);
    if (!mover.IsDone()) return GM_ERR_general;
    TopTools_ListOfShape args;
    args.Append(shape);
    // Built from the shape and the transform, the history maps each face, edge and vertex to its
    // moved counterpart.
    Handle(BRepTools_History) history = new BRepTools_History(args, mover);
    return setBodyShape(body, mover.Shape(), history);
}

}  // namespace

// Sets the fault for the next call of apply_result_fault and hands back the mode it replaces. Mode
// 0 disarms.
int gmk::hooks::arm_result_fault(int mode, int* previous) {
    if (mode < kNoFault || mode > kFaultInsideOut) return GM_ERR_bad_argument;
    const int before = armedResultFault().exchange(mode);
    if (previous) *previous = before;
    return GM_ERR_OK;
}

int gmk::hooks::apply_result_fault(GM_tag_t body, int* applied) {
    if (!applied) return GM_ERR_bad_argument;
    *applied = 0;
    // Reading and disarming are one atomic step, so an armed fault is used by one call only. It is
    // used up even if that call then fails.
    const int mode = armedResultFault().exchange(kNoFault);
    if (mode == kNoFault) return GM_ERR_OK;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    int err = GM_ERR_OK;
    switch (mode) {
        case kFaultTurnedFace: {
            // The first face met is taken; a body without faces, such as a wire, is refused.
            TopExp_Explorer face(shape, TopAbs_FACE);
            if (!face.More()) return GM_ERR_wrong_class;
            err = setBodyShape(body, withFaceTurnedOver(shape, face.Current()), Handle(BRepTools_History)());
            break;
        }
        case kFaultBeyondModel:
            err = shiftBody(body, shape, kBeyondModelShift);
            break;
        case kFaultOutOfReach: {
            Bnd_Box box;
            BRepBndLib::Add(shape, box);
            if (box.IsVoid()) return GM_ERR_wrong_class;
            double x0, y0, z0, x1, y1, z1;
            box.Get(x0, y0, z0, x1, y1, z1);
            // A body between x = 10 and x = 30 is 20 wide and moves by 40 to lie between 50 and
            // 70, clear of its old place.
            err = shiftBody(body, shape, kOutOfReachWidths * (x1 - x0));
            break;
        }
        case kFaultInsideOut:
            // Only the orientation of the whole shape is turned; its geometry and sub-shapes stay
            // the same.
            err = setBodyShape(body, shape.Reversed(), Handle(BRepTools_History)());
            break;
        default:
            return GM_ERR_bad_argument;
    }
    // applied tells a fault really put in from a call with nothing armed, which also returns
    // GM_ERR_OK.
    if (err == GM_ERR_OK) *applied = 1;
    return err;
    GM_GUARD_END
}
