// Sheets of the weld beads: a planar sheet through a polygon, and the
// offset of every face of a sheet by one distance (the body offset, which
// carries tags and attributes of faces and edges through its history).

#include "gmkernel/gm_weld_sheets.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gmkernel/gm_topol.h"
#include "geom_util.h"
#include "kcore.h"
#include "numbers.h"
#include "test_failures.h"

namespace {

// A length in model units. It bounds a point's distance from the plane and the gap between
// neighbouring points, and scaled by the polygon's extent it bounds the Newell vector too.
constexpr double kPlanarPrecision = 1e-8;

gp_Pnt pointOf(const GM_vector_t& v) { return gp_Pnt(v.coord[0], v.coord[1], v.coord[2]); }

}  // namespace

using namespace gmk;

extern "C" {

int GM_BODY_create_sheet_planar(int n_points, const GM_vector_t* points, GM_axis1_t basis, const void* options,
                                GM_tag_t* body) {
    GM_GUARD_BEGIN
    (void)options;
    // A failure due for this name returns its code before any argument is looked at.
    if (int due = 0; failureDue("GM_BODY_create_sheet_planar", &due)) return due;
    if (!body || !points || n_points < 3 || !num::axis(basis)) return GM_ERR_bad_argument;
    for (int i = 0; i < n_points; ++i)
        if (!num::position(points[i])) return GM_ERR_bad_argument;
    gp_Dir normal;
    if (!geo::toDir(basis.axis, normal)) return GM_ERR_bad_argument;
    const gp_Pln plane(pointOf(basis.location), normal);
    // every point on the plane, no two consecutive ones together
    for (int i = 0; i < n_points; ++i) {
        if (plane.Distance(pointOf(points[i])) > kPlanarPrecision) return GM_ERR_bad_argument;
        // The index wraps, so the last point is measured against the first. A list that repeats
        // its first point at the end is refused: with 5 points, i = 4 meets point 0 at distance 0.
        if (pointOf(points[i]).Distance(pointOf(points[(i + 1) % n_points])) <= kPlanarPrecision)
            return GM_ERR_bad_argument;
    }
    // the polygon's own normal (Newell) must not vanish: collinear points
    gp_Vec newell(0, 0, 0);
    // The sum's length is twice the signed area enclosed. The unit square in XY, counter-clockwise
    // from the origin, gives z terms 0, 0, 2, 0, so 2 for an area of 1. Lobes of equal area wound
    // opposite ways cancel like collinear points.
    for (int i = 0; i < n_points; ++i) {
        const gp_Pnt a = pointOf(points[i]), b = pointOf(points[(i + 1) % n_points]);
        newell += gp_Vec((a.Y() - b.Y()) * (a.Z() + b.Z()), (a.Z() - b.Z()) * (a.X() + b.X()),
                         (a.X() - b.X()) * (a.Y() + b.Y()));
    }
    double extent = 0;
    for (int i = 0; i < n_points; ++i) extent = std::max(extent, pointOf(points[i]).Distance(pointOf(points[0])));
    // Twice the area grows as length squared, so the limit grows with the extent. A triangle 100
    // long and 1e-9 high gives 1e-7 against a limit of 1e-6 and is refused. Below extent 1 the
    // limit stays at 1e-8.
    if (newell.Magnitude() <= kPlanarPrecision * std::max(extent, 1.0)) return GM_ERR_bad_argument;
    BRepBuilderAPI_MakePolygon polygon;
    for (int i = 0; i < n_points; ++i) polygon.Add(pointOf(points[i]));
    polygon.Close();
    if (!polygon.IsDone()) return GM_ERR_bad_argument;
    // The last argument lets OCCT turn the wire so that the face is the bounded region. The points
    // may run either way round, and the plane's normal comes from the basis.
    BRepBuilderAPI_MakeFace mf(plane, polygon.Wire(), Standard_True);
    if (!mf.IsDone()) return GM_ERR_bad_argument;
    TopoDS_Face face = mf.Face();
    TopoDS_Shell shell;
    BRep_Builder bb;
    bb.MakeShell(shell);
    bb.Add(shell, face);
    return geo::created(newBody(shell), body);
    GM_GUARD_END
}

// Accepts only a request that amounts to offsetting a whole sheet body: each of its faces named
// once, in any order, with one distance repeated.
int GM_FACE_offset_2(int n_faces, const GM_tag_t* faces, const double* distances, double tolerance,
                     const void* options, GM_track_r_t* tracking, GM_TOPOL_local_r_t* report) {
    // Set before the first return, so a refused call leaves a failed status in the report.
    if (report) report->status = GM_replace_failed;
    if (int due = 0; failureDue("GM_FACE_offset_2", &due)) return due;
    if (n_faces <= 0 || !faces || !distances) return GM_ERR_bad_argument;
    // The distances are compared exactly, without a tolerance. Comparing with the first also makes
    // the first's own finite check cover the value passed on.
    for (int i = 0; i < n_faces; ++i)
        if (!std::isfinite(distances[i]) || distances[i] != distances[0]) return GM_ERR_bad_argument;
    GM_tag_t body = 0;
    // Only the first face is asked for its body. That the others belong to it follows from the
    // comparison of the sorted lists below.
    if (int err = GM_FACE_ask_body(faces[0], &body)) return err;
    int type = 0;
    if (int err = GM_BODY_ask_type(body, &type)) return err;
    if (type != GM_BODY_type_sheet) return GM_ERR_bad_argument;
    int n = 0;
    GM_tag_t* all = nullptr;
    if (int err = GM_BODY_ask_faces(body, &n, &all)) return err;
    // Copied so that the array can be freed before the checks that return early.
    std::vector<GM_tag_t> own(all, all + n);
    GM_MEMORY_free(all);
    std::vector<GM_tag_t> given(faces, faces + n_faces);
    std::sort(own.begin(), own.end());
    std::sort(given.begin(), given.end());
    if (std::adjacent_find(given.begin(), given.end()) != given.end() || own != given) return GM_ERR_bad_argument;
    return GM_BODY_offset_2(body, distances[0], tolerance, options, tracking, report);
}

}  // extern "C"
