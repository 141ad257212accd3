// Raw OCCT join of B-spline pieces for the benchmarks of the derived curve.
#include "gmkernel/derived_curve_testkit.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GC_MakeSegment.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Standard_Failure.hxx>

// Turns n points into n - 1 straight B-spline pieces, joins them in order into one curve and
// measures the edge built on it. Fewer than two points are a bad argument; a failed step or an
// OCCT exception gives the general error.
extern "C" int GM_TEST_raw_join_segments(int n, const GM_vector_t* points, double* length) {
    if (!points || n < 2) return GM_ERR_bad_argument;
    try {
        GeomConvert_CompCurveToBSplineCurve join;
        for (int i = 0; i + 1 < n; ++i) {
            const gp_Pnt a(points[i].coord[0], points[i].coord[1], points[i].coord[2]);
            const gp_Pnt b(points[i + 1].coord[0], points[i + 1].coord[1], points[i + 1].coord[2]);
            GC_MakeSegment segment(a, b);
            // Two equal neighbouring points give no segment, so a repeated point ends the call
            // here.
            if (!segment.IsDone()) return GM_ERR_general;
            Handle(Geom_BSplineCurve) piece = GeomConvert::CurveToBSplineCurve(segment.Value());
            // Each piece must meet the curve so far within 1e-6; it does, as it starts at the
            // point where the last one ended.
            if (!join.Add(piece, 1e-6)) return GM_ERR_general;
        }
        BRepBuilderAPI_MakeEdge edge(join.BSplineCurve());
        if (!edge.IsDone()) return GM_ERR_general;
        if (length) *length = GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(edge.Edge()));
        return GM_ERR_OK;
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
}
