// Raw OCCT counterparts of the intersection curve and points and of the
// projected curve, for benchmarks.
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepProj_Projection.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Geom_Plane.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <gp_Pln.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gmkernel/curve_testkit.h"
#include "kcore.h"
#include "numbers.h"

using namespace gmk;

namespace {

// The section's edges and their length, added to the running figures.
bool rawSectionAdd(const TopoDS_Shape& shape, const gp_Pln& plane, int* edges, double* length) {
    // The last argument holds back the build in the constructor, so that the approximation setting
    // takes effect before Build runs.
    BRepAlgoAPI_Section section(shape, plane, Standard_False);
    section.Approximation(Standard_False);
    section.Build();
    if (!section.IsDone()) return false;
    for (TopExp_Explorer e(section.Shape(), TopAbs_EDGE); e.More(); e.Next()) {
        GProp_GProps props;
        BRepGProp::LinearProperties(e.Current(), props);
        *length += props.Mass();
        ++*edges;
    }
    return true;
}

}  // namespace

// Cuts a body with a plane and sums the count and length of the section edges. With per_face set
// each face is cut on its own, so a section running along an edge shared by two faces can be
// counted from both.
extern "C" int GM_TEST_raw_section_plane(GM_tag_t body, GM_vector_t point, GM_vector_t normal, GM_logical_t per_face,
                                         int* n_edges, double* length) {
    GM_GUARD_BEGIN
    if (!num::position(point) || !num::direction(normal)) return GM_ERR_bad_argument;
    const gp_Vec n(normal.coord[0], normal.coord[1], normal.coord[2]);
    TopoDS_Shape shape;
    if (int err = shapeOf(body, shape)) return err;
    const gp_Pln plane(gp_Pnt(point.coord[0], point.coord[1], point.coord[2]), gp_Dir(n));
    // The figures gather in locals, so a section that fails halfway leaves the caller's outputs
    // untouched.
    int edges = 0;
    double total = 0;
    if (per_face) {
        for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
            if (!rawSectionAdd(f.Current(), plane, &edges, &total)) return GM_ERR_general;
    } else if (!rawSectionAdd(shape, plane, &edges, &total)) {
        return GM_ERR_general;
    }
    if (n_edges) *n_edges = edges;
    if (length) *length = total;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Splits the first edge of the shape where it crosses the planes x = xs[i], rebuilds the pieces as
// one wire and reports their count and total length.
extern "C" int GM_TEST_raw_curve_plane_points(GM_tag_t body, int n, const double* xs, int* n_edges, double* length) {
    if (!n_edges || !length || n < 0 || (n > 0 && !xs)) return GM_ERR_bad_argument;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(xs[i])) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = shapeOf(body, shape)) return err;
    TopExp_Explorer first(shape, TopAbs_EDGE);
    if (!first.More()) return GM_ERR_wrong_class;
    const TopoDS_Edge& edge = TopoDS::Edge(first.Current());
    double a = 0, b = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, a, b);
    // An edge may carry no 3D curve, and the intersections below need one.
    if (curve.IsNull()) return GM_ERR_wrong_class;
    // The edge's own ends are the first cut points, so with no crossing the whole edge comes back
    // as one piece.
    std::vector<double> at{a, b};
    for (int i = 0; i < n; ++i) {
        // The plane passes through (xs[i], 0, 0) with its normal along X, which makes it the plane
        // x = xs[i].
        GeomAPI_IntCS meet(curve, new Geom_Plane(gp_Pln(gp_Pnt(xs[i], 0, 0), gp::DX())));
        if (!meet.IsDone()) return GM_ERR_general;
        for (int k = 1; k <= meet.NbPoints(); ++k) {
            double u = 0, v = 0, w = 0;
            // u and v belong to the plane and w to the curve. Point indices start at 1.
            meet.Parameters(k, u, v, w);
            // The curve can run on beyond the edge, so only crossings strictly inside its range
            // count. The ends are left out because they are already in the list.
            if (w > a && w < b) at.push_back(w);
        }
    }
    // Crossings arrive in the order of xs, not along the edge. A range of 0 to 10 with crossings
    // at 7 and 3 becomes 0, 3, 7, 10, which gives three pieces.
    std::sort(at.begin(), at.end());
    BRepBuilderAPI_MakeWire wire;
    double total = 0;
    for (size_t k = 0; k + 1 < at.size(); ++k) {
        BRepBuilderAPI_MakeEdge piece(curve, at[k], at[k + 1]);
        if (!piece.IsDone()) return GM_ERR_general;
        GProp_GProps props;
        BRepGProp::LinearProperties(piece.Edge(), props);
        total += props.Mass();
        // Each piece starts where the one before it ended, so the wire can connect them in this
        // order.
        wire.Add(piece.Edge());
    }
    if (!wire.IsDone()) return GM_ERR_general;
    int edges = 0;
    for (TopExp_Explorer e(wire.Wire(), TopAbs_EDGE); e.More(); e.Next()) ++edges;
    *n_edges = edges;
    *length = total;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Projects a wire onto a face along a fixed direction and sums the edges of the result.
extern "C" int GM_TEST_raw_project_wire(GM_tag_t wire, GM_tag_t face, GM_vector_t direction, int* n_edges,
                                        double* length) {
    if (!n_edges || !length) return GM_ERR_bad_argument;
    for (double c : direction.coord)
        if (!std::isfinite(c)) return GM_ERR_bad_argument;
    // gp_Dir raises an exception on a vector of zero length, so a direction with no usable length
    // is refused first. Otherwise length does not matter: (0, 0, 5) projects as (0, 0, 1) does.
    if (std::hypot(direction.coord[0], direction.coord[1], direction.coord[2]) < 1e-12) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape w, f;
    if (int err = shapeOf(wire, w)) return err;
    if (int err = shapeOf(face, f)) return err;
    BRepProj_Projection projection(w, f, gp_Dir(direction.coord[0], direction.coord[1], direction.coord[2]));
    if (!projection.IsDone()) return GM_ERR_general;
    int edges = 0;
    double total = 0;
    // The projection may fall into several separate wires, so the edges are taken from the whole
    // result.
    for (TopExp_Explorer e(projection.Shape(), TopAbs_EDGE); e.More(); e.Next()) {
        GProp_GProps props;
        BRepGProp::LinearProperties(e.Current(), props);
        total += props.Mass();
        ++edges;
    }
    *n_edges = edges;
    *length = total;
    return GM_ERR_OK;
    GM_GUARD_END
}
