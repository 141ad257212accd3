// Raw OCCT counterparts of the construction-surface builders.
#include "gmkernel/surface_builders_testkit.h"

#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

namespace {

// Builds two simple surfaces from a list of points: an open polyline swept along a vector, and a
// surface filled into a closed polygon. Both get their wire from one helper, and a wire that
// cannot be made is answered with GM_ERR_bad_argument, while a failed surface gives
// GM_ERR_general.
gp_Pnt rawSurfacePoint(const GM_vector_t& v) { return gp_Pnt(v.coord[0], v.coord[1], v.coord[2]); }

// Gives false, with wire left untouched, for fewer than two points, a null array or a polygon that
// OCCT could not build.
bool rawSurfacePolygon(int n, const GM_vector_t* points, bool closed, TopoDS_Wire& wire) {
    if (n < 2 || !points) return false;
    BRepBuilderAPI_MakePolygon polygon;
    for (int i = 0; i < n; ++i) polygon.Add(rawSurfacePoint(points[i]));
    // Closing adds the edge back to the first point, so callers do not repeat that point.
    if (closed) polygon.Close();
    if (!polygon.IsDone()) return false;
    wire = polygon.Wire();
    return true;
}

}  // namespace

// Each segment sweeps out one face, so 4 points give 3. An invalid result is reported through
// valid only; the call still returns GM_ERR_OK.
extern "C" int GM_TEST_raw_sheet_prism(int n, const GM_vector_t* points, GM_vector_t sweep, int* n_faces,
                                       int* valid) {
    TopoDS_Wire wire;
    if (!rawSurfacePolygon(n, points, false, wire)) return GM_ERR_bad_argument;
    BRepPrimAPI_MakePrism prism(wire, gp_Vec(sweep.coord[0], sweep.coord[1], sweep.coord[2]));
    if (!prism.IsDone()) return GM_ERR_general;
    int faces = 0;
    for (TopExp_Explorer f(prism.Shape(), TopAbs_FACE); f.More(); f.Next()) ++faces;
    if (n_faces) *n_faces = faces;
    if (valid) *valid = BRepCheck_Analyzer(prism.Shape()).IsValid() ? 1 : 0;
    return GM_ERR_OK;
}

// The boundary needs at least three points, which need not lie in one plane.
extern "C" int GM_TEST_raw_fill_polygon(int n, const GM_vector_t* points, double* area) {
    TopoDS_Wire wire;
    if (n < 3 || !rawSurfacePolygon(n, points, true, wire)) return GM_ERR_bad_argument;
    BRepOffsetAPI_MakeFilling filling;
    // C0 asks the surface only to pass through the edges, with no condition on its tangents there.
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next())
        filling.Add(TopoDS::Edge(e.Current()), GeomAbs_C0);
    filling.Build();
    if (!filling.IsDone()) return GM_ERR_general;
    GProp_GProps props;
    BRepGProp::SurfaceProperties(filling.Shape(), props);
    if (area) *area = props.Mass();
    return GM_ERR_OK;
}
