// Raw OCCT wrap of segments onto a cylinder's side (see wrap_testkit.h).
#include "gmkernel/wrap_testkit.h"

#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepLib.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>

// Splits the side of a cylinder about the z axis by n straight segments wrapped onto it, and
// reports how many faces come out. The s values are lengths around the cylinder and the t values
// are heights, so dividing s by the radius gives the surface's own angle and height parameters.
// Segments are drawn in that flat parameter space, given 3D curves and passed to the splitter as
// tools. OCCT exceptions come back as GM_ERR_general.
extern "C" int GM_TEST_raw_wrap_lines(double radius, double height, int n, const double* s0, const double* t0,
                                      const double* s1, const double* t1, int* faces) {
    if (n < 0 || !(radius > 0) || !(height > 0) || (n > 0 && (!s0 || !t0 || !s1 || !t1))) return GM_ERR_bad_argument;
    try {
        Handle(Geom_CylindricalSurface) cyl = new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), radius);
        // The side runs from -pi to pi around and from 0 to height. For a radius of 10 that is s
        // from about -31.4 to 31.4, with the seam on the negative x side.
        const TopoDS_Face side = BRepBuilderAPI_MakeFace(cyl, -M_PI, M_PI, 0, height, 1e-7).Face();
        TopTools_ListOfShape arguments, tools;
        arguments.Append(BRepBuilderAPI_Copy(side).Shape());
        for (int i = 0; i < n; ++i) {
            // With radius 10, s = 5 becomes the angle 0.5. A segment whose two ends coincide has
            // no direction, so it is not done and ends the run.
            GCE2d_MakeSegment segment(gp_Pnt2d(s0[i] / radius, t0[i]), gp_Pnt2d(s1[i] / radius, t1[i]));
            if (!segment.IsDone()) return GM_ERR_general;
            TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(segment.Value(), cyl).Edge();
            // The edge so far has only its curve on the surface. The splitter intersects in space,
            // so a 3D curve has to be built first.
            if (!BRepLib::BuildCurves3d(edge, 1e-8)) return GM_ERR_general;
            tools.Append(edge);
        }
        BRepAlgoAPI_Splitter split;
        split.SetArguments(arguments);
        split.SetTools(tools);
        split.Build();
        if (!split.IsDone()) return GM_ERR_general;
        int count = 0;
        for (TopExp_Explorer x(split.Shape(), TopAbs_FACE); x.More(); x.Next()) ++count;
        if (faces) *faces = count;
        return GM_ERR_OK;
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
}
