// Fixtures for tests and benchmarks of the kernel layer.
#include "gmkernel/testkit.h"
#include "numbers.h"

#include "face_mass.h"
#include "kcore.h"
#include "topology.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>

#include <cmath>

using namespace gmk;

namespace {

// Relative error asked of OCCT's adaptive integration in the raw figures.
constexpr double kRawMassRelativeError = 1e-9;

// The common end of the makers: registers the shape as a body and turns a zero tag into
// GM_ERR_general. A null `body` is caught here, after the shape has been built.
int made(const TopoDS_Shape& s, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    *body = newBody(s);
    return *body ? GM_ERR_OK : GM_ERR_general;
}

}  // namespace

extern "C" {

// One corner lies at the origin and the block reaches to (dx, dy, dz).
int GM_TEST_make_block(double dx, double dy, double dz, GM_tag_t* body) {
    if (!num::size(dx) || !num::size(dy) || !num::size(dz)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    return made(BRepPrimAPI_MakeBox(dx, dy, dz).Shape(), body);
    GM_GUARD_END
}

// The base is centred on the origin in the XY plane and the axis runs up Z to `height`.
int GM_TEST_make_cylinder(double radius, double height, GM_tag_t* body) {
    if (!num::size(radius) || !num::size(height)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    return made(BRepPrimAPI_MakeCylinder(radius, height).Shape(), body);
    GM_GUARD_END
}

// Centred on the origin around the Z axis. Radii 10 and 2 reach x = 12 and z = 2.
int GM_TEST_make_torus(double major_radius, double minor_radius, GM_tag_t* body) {
    if (!num::size(major_radius) || !num::size(minor_radius)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    return made(BRepPrimAPI_MakeTorus(major_radius, minor_radius).Shape(), body);
    GM_GUARD_END
}

// Centred on the origin. The surface is a single face closed by a seam, with degenerate edges at
// the poles, which makes it a useful case for code that walks edges.
int GM_TEST_make_sphere(double radius, GM_tag_t* body) {
    if (!num::size(radius)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    return made(BRepPrimAPI_MakeSphere(radius).Shape(), body);
    GM_GUARD_END
}

// `radius` runs to the corners, not to the flats. With 4 sides and radius 1 the corners are (1,0),
// (0,1), (-1,0) and (0,-1), so the volume is twice the height. The solid has n_sides + 2 faces.
int GM_TEST_make_prism(int n_sides, double radius, double height, GM_tag_t* body) {
    if (n_sides < 3 || !num::size(radius) || !num::size(height)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    BRepBuilderAPI_MakePolygon poly;
    for (int i = 0; i < n_sides; ++i) {
        // The angle stops one step short of a full turn, so the first corner is not repeated;
        // Close adds the last side.
        const double a = 2 * M_PI * i / n_sides;
        poly.Add(gp_Pnt(radius * std::cos(a), radius * std::sin(a), 0));
    }
    poly.Close();
    TopoDS_Face base = BRepBuilderAPI_MakeFace(poly.Wire(), true);
    return made(BRepPrimAPI_MakePrism(base, gp_Vec(0, 0, height)).Shape(), body);
    GM_GUARD_END
}

// A rectangle from the origin to (dx, dy) at z = 0, with a round hole at its centre when
// `hole_radius` is above 0.
int GM_TEST_make_sheet(double dx, double dy, double hole_radius, GM_tag_t* body) {
    if (!num::size(dx) || !num::size(dy) || !num::length(hole_radius)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    BRepBuilderAPI_MakePolygon poly(gp_Pnt(0, 0, 0), gp_Pnt(dx, 0, 0), gp_Pnt(dx, dy, 0), gp_Pnt(0, dy, 0), true);
    // The plane is given rather than found from the wire, which fixes the face's normal at +Z.
    BRepBuilderAPI_MakeFace mf(new Geom_Plane(gp::XOY()), poly.Wire());
    if (hole_radius > 0) {
        gp_Circ c(gp_Ax2(gp_Pnt(dx / 2, dy / 2, 0), gp::DZ()), hole_radius);
        TopoDS_Edge e = BRepBuilderAPI_MakeEdge(c);
        TopoDS_Wire w = BRepBuilderAPI_MakeWire(e);
        w.Reverse();  // a hole runs clockwise
        mf.Add(w);
    }
    return made(mf.Face(), body);
    GM_GUARD_END
}

// The wire stays open unless the caller ends on the first point: Close is not called, so 3
// separate points give 2 edges.
int GM_TEST_make_polyline(int n_points, const GM_vector_t* points, GM_tag_t* body) {
    if (n_points < 2 || !points) return GM_ERR_bad_argument;
    for (int i = 0; i < n_points; ++i)
        if (!num::position(points[i])) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    BRepBuilderAPI_MakePolygon poly;
    for (int i = 0; i < n_points; ++i) poly.Add(toPnt(points[i]));
    return made(poly.Wire(), body);
    GM_GUARD_END
}

// The wire is one closed edge, so it has a single vertex at which the edge both starts and ends.
int GM_TEST_make_circle_wire(double radius, GM_tag_t* body) {
    if (!num::size(radius)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    gp_Circ c(gp::XOY(), radius);
    return made(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(c)).Wire(), body);
    GM_GUARD_END
}

int GM_TEST_make_point_body(GM_vector_t position, GM_tag_t* body) {
    if (!num::position(position)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    return made(BRepBuilderAPI_MakeVertex(toPnt(position)).Vertex(), body);
    GM_GUARD_END
}

// Makes a transform, not a body: the tag goes to `transf`, and a zero tag comes back as
// GM_ERR_general.
int GM_TEST_make_translation(GM_vector_t by, GM_tag_t* transf) {
    if (!transf || !num::displacement(by)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    gp_Trsf t;
    t.SetTranslation(toVec(by));
    *transf = newTransf(t);
    return *transf ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}

// The figure is a volume, an area or a length, depending on the body's type and, for a general
// body, on what it holds. A general body of a solid and a loose face reports the solid's volume
// alone; one with neither solids nor faces reports length.
int GM_TEST_ask_mass(GM_tag_t body, double* mass) {
    if (!mass) return GM_ERR_bad_argument;
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    GM_GUARD_BEGIN
    GProp_GProps props;
    // A general body is measured by the highest dimension it holds: solids
    // that meet along an edge make a general body of their volume.
    const bool solids = TopExp_Explorer(e->shape, TopAbs_SOLID).More();
    const bool faces = TopExp_Explorer(e->shape, TopAbs_FACE).More();
    if (e->bodyType == GM_BODY_type_solid || (e->bodyType == GM_BODY_type_general && solids)) {
        // Solid by solid: pieces that share a face would otherwise cancel
        // each other's contribution through the shared face.
        for (TopExp_Explorer x(e->shape, TopAbs_SOLID); x.More(); x.Next()) {
            GProp_GProps piece;
            // Mass is the only figure read from the sum, so only the amount is asked for. `piece`
            // is fresh for each solid: two unit cubes sharing a face add up as 1 + 1.
            addShapeVolumeProps(x.Current(), piece, FaceMoments::AmountOnly);
            props.Add(piece);
        }
    } else if (e->bodyType == GM_BODY_type_sheet || (e->bodyType == GM_BODY_type_general && faces))
        addShapeSurfaceProps(e->shape, props, FaceMoments::AmountOnly);
    else
        addShapeLinearProps(e->shape, props);
    *mass = props.Mass();
    return GM_ERR_OK;
    GM_GUARD_END
}

// The verdict goes to `valid`; an invalid body still returns GM_ERR_OK, so callers must look at
// both.
int GM_TEST_check_body(GM_tag_t body, GM_logical_t* valid) {
    if (!valid) return GM_ERR_bad_argument;
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    GM_GUARD_BEGIN
    *valid = BRepCheck_Analyzer(e->shape).IsValid() ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

// The map keeps one entry per face whatever its orientation, so a face shared by two solids counts
// once: two boxes joined through a common face give 11, not 12.
int GM_TEST_raw_count_faces(GM_tag_t body, int* n_faces) {
    const Entity* e = find(body);
    if (!e || !n_faces) return GM_ERR_bad_tag;
    TopTools_IndexedMapOfShape m;
    TopExp::MapShapes(e->shape, TopAbs_FACE, m);
    *n_faces = m.Extent();
    return GM_ERR_OK;
}

// Measures with OCCT's own integration, while GM_TEST_ask_mass goes through the layer's addShape
// functions, so the two can be set against each other. Volume and area come from solids only, but
// the box covers the whole shape, loose faces and wires included.
int GM_TEST_raw_solid_figures(GM_tag_t body, double* volume, double* area, GM_box_t* box) {
    if (!volume || !area || !box) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e || e->cls != GM_CLASS_body) return GM_ERR_bad_tag;
    *volume = *area = 0.0;
    for (TopExp_Explorer x(e->shape, TopAbs_SOLID); x.More(); x.Next()) {
        GProp_GProps v, a;
        BRepGProp::VolumeProperties(x.Current(), v, kRawMassRelativeError);
        // Taken solid by solid, so a face shared by two solids adds its area twice.
        BRepGProp::SurfaceProperties(x.Current(), a, kRawMassRelativeError);
        *volume += v.Mass();
        *area += a.Mass();
    }
    Bnd_Box b;
    // The two flags leave out triangulations and shape tolerances, so the box fits the geometry
    // itself.
    BRepBndLib::AddOptimal(e->shape, b, false, false);
    // An empty shape leaves the box void, and Get throws on a void box. Volume and area have
    // already been written by then.
    if (b.IsVoid()) return GM_ERR_general;
    b.Get(box->coord[0], box->coord[1], box->coord[2], box->coord[3], box->coord[4], box->coord[5]);
    return GM_ERR_OK;
    GM_GUARD_END
}

// Counts visits, not distinct edges: a seam is met once in each direction, so a cylinder's side
// face gives 4 (two circles and the seam twice). A body without faces gives 0.
int GM_TEST_raw_first_face_edges(GM_tag_t body, int* n_edges) {
    const Entity* e = find(body);
    if (!e || !n_edges) return GM_ERR_bad_tag;
    int n = 0;
    TopExp_Explorer f(e->shape, TopAbs_FACE);
    if (f.More())
        for (TopExp_Explorer x(f.Current(), TopAbs_EDGE); x.More(); x.Next()) ++n;
    *n_edges = n;
    return GM_ERR_OK;
}

int GM_TEST_raw_copy_shape(GM_tag_t body) {
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    // Geometry is copied and triangulation is not. The copy is dropped on return and gets no tag
    // here, so repeated calls exercise the copying alone.
    GM_GUARD_BEGIN
    BRepBuilderAPI_Copy copier(e->shape, true, false);
    return copier.Shape().IsNull() ? GM_ERR_general : GM_ERR_OK;
    GM_GUARD_END
}

// A figure for the whole session, not for one body; compare it before and after an operation to
// see what that added.
int GM_TEST_tag_bookkeeping(int* entries) {
    if (!entries) return GM_ERR_bad_argument;
    const Session& s = session();
    *entries = static_cast<int>(s.tagRuns.size() + s.movedTags.size());
    return GM_ERR_OK;
}

}  // extern "C"

// The answer of derivedWhole goes to `same`. The return code only tells whether the body could be
// asked, so a difference still returns GM_ERR_OK.
extern "C" int GM_TEST_topology_is_derived(GM_tag_t body, GM_logical_t* same) {
    if (!same) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    *same = derivedWhole(body) ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Mode -1 only reads; 0 to 2 also set the mode. Each output may be null.
extern "C" int GM_TEST_topology_rebuild(int mode, int* previous, int* incremental, int* whole, int* mismatches) {
    if (mode < -1 || mode > 2) return GM_ERR_bad_argument;
    // Read before the mode is changed, so a caller can pass the value back later to restore it.
    if (previous) *previous = topologyRebuildMode();
    if (mode >= 0) topologyRebuildMode() = mode;
    // The counts are not reset here, so a test takes the difference between two calls.
    const TopologyRebuildCounts& c = topologyRebuildCounts();
    if (incremental) *incremental = c.incremental;
    if (whole) *whole = c.whole;
    if (mismatches) *mismatches = c.mismatches;
    return GM_ERR_OK;
}

// `missing` counts uses of edges in plane faces, while `representations` counts over distinct
// edges. A block whose 12 edges store no plane curves gives 24 missing, since each edge lies in
// two faces.
extern "C" int GM_TEST_plane_curves(GM_tag_t body, int* missing, int* representations) {
    if (!missing || !representations) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    *missing = 0;
    *representations = 0;
    TopTools_IndexedMapOfShape faces, edges;
    TopExp::MapShapes(e->shape, TopAbs_FACE, faces);
    TopExp::MapShapes(e->shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= faces.Extent(); ++i) {
        const TopoDS_Face& face = TopoDS::Face(faces(i));
        TopLoc_Location loc;
        // OCCT can work out a curve on a plane from the 3D curve, so on plane faces a missing one
        // goes unnoticed unless asked about.
        if (!BRep_Tool::Surface(face, loc)->IsKind(STANDARD_TYPE(Geom_Plane))) continue;
        for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
            double first = 0, last = 0;
            Standard_Boolean stored = Standard_False;
            // The returned curve is ignored because it may have been made by projection during
            // this call; `stored` tells whether the edge holds it.
            BRep_Tool::CurveOnSurface(TopoDS::Edge(x.Current()), face, first, last, &stored);
            if (!stored) ++*missing;
        }
    }
    // Indexed maps start at 1. The list holds an edge's 3D curve along with its other
    // representations, so the total grows whenever an operation stores another curve on an edge.
    for (int i = 1; i <= edges.Extent(); ++i)
        if (Handle(BRep_TEdge) te = Handle(BRep_TEdge)::DownCast(edges(i).TShape()))
            *representations += te->Curves().Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
