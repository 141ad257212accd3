// Raw OCCT interpolation for the benchmarks of the curves through points.
#include "gmkernel/spline_testkit.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepAlgo_NormalProjection.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_Plane.hxx>
#include <gp_Pln.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

// Interpolates curves through points with OCCT and, in two of the three functions, works on with
// the result: one cuts the curve at planes of constant x, another projects it on a cylinder and
// splits the cylinder's side with it. The parameter of each point is the length of the chords up
// to it, so uneven spacing of the points is reflected in the curve. Each function builds its own
// curve and shares no state with the others. OCCT exceptions are caught and answered with
// GM_ERR_general.
extern "C" int GM_TEST_raw_interpolate(int n, const GM_vector_t* points, GM_logical_t periodic, double* length) {
    if (!points || n < 2) return GM_ERR_bad_argument;
    try {
        Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
        // A periodic curve needs one parameter more than it has points: the extra one is where the
        // curve comes back to point 1, which is not repeated in the array.
        Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, periodic ? n + 1 : n);
        double s = 0;
        for (int i = 0; i < n; ++i) {
            const gp_Pnt p(points[i].coord[0], points[i].coord[1], points[i].coord[2]);
            // The OCCT arrays count from 1, so Value(i) is the point before p.
            if (i > 0) s += pts->Value(i).Distance(p);
            pts->SetValue(i + 1, p);
            params->SetValue(i + 1, s);
        }
        // The closing chord ends the period: the corners of a unit square get 0, 1, 2 and 3, and
        // the period ends at 4.
        if (periodic) params->SetValue(n + 1, s + pts->Value(n).Distance(pts->Value(1)));
        // Parameters must increase strictly. Two equal points in a row would give equal ones,
        // which makes the constructor throw and the call return GM_ERR_general.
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

// Cuts the open interpolated curve where it meets the planes x = xs[k], makes an edge of each span
// and joins the edges into one wire. With no planes the whole curve is one piece.
extern "C" int GM_TEST_raw_split_by_planes(int n, const GM_vector_t* points, int n_planes, const double* xs,
                                          int* n_pieces) {
    if (!points || n < 2 || n_planes < 0 || (n_planes > 0 && !xs)) return GM_ERR_bad_argument;
    try {
        Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
        Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, n);
        double s = 0;
        for (int i = 0; i < n; ++i) {
            const gp_Pnt p(points[i].coord[0], points[i].coord[1], points[i].coord[2]);
            if (i > 0) s += pts->Value(i).Distance(p);
            pts->SetValue(i + 1, p);
            params->SetValue(i + 1, s);
        }
        GeomAPI_Interpolate interp(pts, params, Standard_False, 1e-8);
        interp.Perform();
        if (!interp.IsDone()) return GM_ERR_general;
        Handle(Geom_Curve) curve = Handle(Geom_Curve)(interp.Curve());
        // The ends of the curve are cuts too, so that the first and last spans are made.
        std::vector<double> cuts{curve->FirstParameter(), curve->LastParameter()};
        for (int k = 0; k < n_planes; ++k) {
            Handle(Geom_Plane) plane = new Geom_Plane(gp_Pln(gp_Pnt(xs[k], 0, 0), gp_Dir(1, 0, 0)));
            GeomAPI_IntCS cs(curve, plane);
            if (!cs.IsDone()) return GM_ERR_general;
            for (int i = 1; i <= cs.NbPoints(); ++i) {
                double u = 0, v = 0, w = 0;
                // The first two values are the place on the plane; the third is the parameter on
                // the curve, the only one used.
                cs.Parameters(i, u, v, w);
                cuts.push_back(w);
            }
        }
        // The cuts come plane by plane, and one plane may meet the curve several times. Sorted,
        // the spans follow one another, so each edge added meets the wire built so far.
        std::sort(cuts.begin(), cuts.end());
        BRepBuilderAPI_MakeWire wire;
        int pieces = 0;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            // A plane through an end of the curve, or one given twice, makes a span of no length,
            // which cannot be an edge. On a straight line from x = 0 to 10, planes at 3, 7 and 7
            // give cuts 0, 3, 7, 7, 10 and so three pieces.
            if (cuts[i + 1] - cuts[i] < 1e-12) continue;
            BRepBuilderAPI_MakeEdge edge(curve, cuts[i], cuts[i + 1]);
            if (!edge.IsDone()) return GM_ERR_general;
            wire.Add(edge.Edge());
            ++pieces;
        }
        if (!wire.IsDone()) return GM_ERR_general;
        if (n_pieces) *n_pieces = pieces;
        return GM_ERR_OK;
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
}

// Projects the open interpolated curve on the side of a cylinder that stands on z = 0 around the z
// axis, then splits that side along the projection. The length returned is that of the projected
// curve, not of the spline.
extern "C" int GM_TEST_raw_contour_on_cylinder(int n, const GM_vector_t* points, double radius, double height,
                                              double* length) {
    if (!points || n < 2 || !(radius > 0) || !(height > 0)) return GM_ERR_bad_argument;
    try {
        Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
        Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, n);
        double s = 0;
        for (int i = 0; i < n; ++i) {
            const gp_Pnt p(points[i].coord[0], points[i].coord[1], points[i].coord[2]);
            if (i > 0) s += pts->Value(i).Distance(p);
            pts->SetValue(i + 1, p);
            params->SetValue(i + 1, s);
        }
        GeomAPI_Interpolate interp(pts, params, Standard_False, 1e-8);
        interp.Perform();
        if (!interp.IsDone()) return GM_ERR_general;
        const TopoDS_Edge spline = BRepBuilderAPI_MakeEdge(interp.Curve()).Edge();
        const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(radius, height).Shape();
        // The two plane ends are passed over; only the face on a cylindrical surface is kept.
        TopoDS_Face side;
        for (TopExp_Explorer f(cylinder, TopAbs_FACE); f.More(); f.Next())
            if (BRepAdaptor_Surface(TopoDS::Face(f.Current())).GetType() == GeomAbs_Cylinder)
                side = TopoDS::Face(f.Current());
        if (side.IsNull()) return GM_ERR_general;
        const TopoDS_Shape sheet = BRepBuilderAPI_Copy(side).Shape();
        // The projection runs along the normals of the sheet, which on a cylinder means radially.
        BRepAlgo_NormalProjection projection(sheet);
        projection.Add(spline);
        projection.Build();
        if (!projection.IsDone()) return GM_ERR_general;
        TopTools_ListOfShape arguments, tools;
        arguments.Append(sheet);
        tools.Append(projection.Projection());
        // The split has to succeed for the call to succeed, though its pieces are not counted.
        BRepAlgoAPI_Splitter splitter;
        splitter.SetArguments(arguments);
        splitter.SetTools(tools);
        splitter.Build();
        if (!splitter.IsDone()) return GM_ERR_general;
        if (length) {
            // The linear properties add up the lengths of the projection's edges, so a projection
            // in several parts gives their sum.
            GProp_GProps props;
            BRepGProp::LinearProperties(projection.Projection(), props);
            *length = props.Mass();
        }
        return GM_ERR_OK;
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
}
