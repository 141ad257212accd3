// Raw OCCT join of B-spline pieces for the benchmarks of the derived curve.
#include "gmkernel/derived_curve_testkit.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GC_MakeSegment.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>

#include <vector>

#include "geom_util.h"

// Joins curve pieces end to end into one B-spline with OCCT, either from straight segments through
// a list of points or from the curves of existing edges. Pieces are added in the caller's order
// and each must meet what is already joined. The first entry point reports the length and the
// second the pole count; OCCT exceptions raised during either join come back as a general error.
extern "C" int GM_TEST_raw_join_segments(int n, const GM_vector_t* points, double* length) {
    if (!points || n < 2) return GM_ERR_bad_argument;
    try {
        GeomConvert_CompCurveToBSplineCurve join;
        // n points give n - 1 segments, so 4 points make 3 pieces.
        for (int i = 0; i + 1 < n; ++i) {
            const gp_Pnt a(points[i].coord[0], points[i].coord[1], points[i].coord[2]);
            const gp_Pnt b(points[i + 1].coord[0], points[i + 1].coord[1], points[i + 1].coord[2]);
            GC_MakeSegment segment(a, b);
            // A segment between two coincident points cannot be made, so a point repeated in
            // succession ends the call here.
            if (!segment.IsDone()) return GM_ERR_general;
            Handle(Geom_BSplineCurve) piece = GeomConvert::CurveToBSplineCurve(segment.Value());
            // Add returns false when the piece does not meet the joined curve within 1e-6.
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

extern "C" int GM_TEST_raw_merge_edges(int n_edges, const int* edges, int* n_poles) {
    if (!edges || n_edges < 1) return GM_ERR_bad_argument;
    // The edges' shapes first: the join below is OCCT's work alone.
    std::vector<TopoDS_Edge> shapes;
    shapes.reserve(static_cast<size_t>(n_edges));
    for (int i = 0; i < n_edges; ++i) {
        TopoDS_Shape s;
        // The null test must come before ShapeType, which raises an exception on a null shape.
        if (gmk::geo::shapeForEntity(edges[i], s) != GM_ERR_OK || s.IsNull() || s.ShapeType() != TopAbs_EDGE)
            return GM_ERR_bad_argument;
        shapes.push_back(TopoDS::Edge(s));
    }
    try {
        GeomConvert_CompCurveToBSplineCurve join;
        for (const TopoDS_Edge& e : shapes) {
            double first = 0, last = 0;
            Handle(Geom_Curve) curve = BRep_Tool::Curve(e, first, last);
            if (curve.IsNull()) return GM_ERR_general;
            // The curve under an edge may reach past it, and a line has no ends at all, so it is
            // trimmed to the edge's range before conversion.
            Handle(Geom_BSplineCurve) piece =
                GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(curve, first, last));
            // BRep_Tool::Curve ignores the edge's orientation. A reversed edge runs from last to
            // first, so its piece is turned to follow the edge.
            if (e.Orientation() == TopAbs_REVERSED) piece->Reverse();
            if (!join.Add(piece, 1e-6)) return GM_ERR_general;
        }
        Handle(Geom_BSplineCurve) joined = join.BSplineCurve();
        BRepBuilderAPI_MakeEdge edge(joined);
        if (!edge.IsDone()) return GM_ERR_general;
        BRepBuilderAPI_MakeWire wire(edge.Edge());
        if (!wire.IsDone()) return GM_ERR_general;
        if (n_poles) *n_poles = joined->NbPoles();
        return GM_ERR_OK;
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
}
