// Raw OCCT interpolation for the benchmarks of the curves through points.
#include "gmkernel/spline_testkit.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <cmath>

// Passes one smooth curve through n points, closed when periodic, with parameters spaced by the
// chord lengths between them, then builds an edge and a wire and measures the edge. The length is
// optional, but the building is done either way.
extern "C" int GM_TEST_raw_interpolate(int n, const GM_vector_t* points, GM_logical_t periodic, double* length) {
    if (!points || n < 2) return GM_ERR_bad_argument;
    try {
        Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
        Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, periodic ? n + 1 : n);
        double s = 0;
        for (int i = 0; i < n; ++i) {
            const gp_Pnt p(points[i].coord[0], points[i].coord[1], points[i].coord[2]);
            // The OCCT arrays count from 1, so Value(i) is the point stored in the previous round.
            if (i > 0) s += pts->Value(i).Distance(p);
            pts->SetValue(i + 1, p);
            params->SetValue(i + 1, s);
        }
        // The closing chord needs a parameter of its own: a unit square's corners get 0, 1, 2, 3
        // and then 4. Repeating the first point at the end would make that step zero, which the
        // interpolation refuses.
        if (periodic) params->SetValue(n + 1, s + pts->Value(n).Distance(pts->Value(1)));
        GeomAPI_Interpolate interp(pts, params, periodic != 0, 1e-8);
        interp.Perform();
        if (!interp.IsDone()) return GM_ERR_general;
        BRepBuilderAPI_MakeEdge edge(interp.Curve());
        if (!edge.IsDone()) return GM_ERR_general;
        BRepBuilderAPI_MakeWire wire(edge.Edge());
        if (!wire.IsDone()) return GM_ERR_general;
        if (length) *length = GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(edge.Edge()));
        return GM_ERR_OK;
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
}
