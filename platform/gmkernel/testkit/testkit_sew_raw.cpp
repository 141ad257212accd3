// Sheets sewn into a closed solid directly in OCCT (benchmarks only): the
// planar polygons made faces, sewn, each loop left open closed by the plane
// face of the loop, sewn again and made a solid.
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>
#include <TopoDS_Solid.hxx>

#include "gmkernel/ops_testkit.h"
#include "numbers.h"

#include <cmath>

// Turns planar polygons into a closed solid and reports its face count and volume. The polygons
// become faces and are sewn once; the closed loops still free are capped with plane faces, and a
// second sewing joins the caps to the sheet. Both outputs are optional and are zeroed first, so a
// failure leaves them at 0.
extern "C" int GM_TEST_raw_sew_polygons_solid(int n_polygons, const int* counts, const GM_vector_t* points, double gap,
                                              int* n_faces, double* volume) {
    if (n_faces) *n_faces = 0;
    if (volume) *volume = 0;
    if (n_polygons < 1 || !counts || !points || !(gap > 0) || !std::isfinite(gap)) return GM_ERR_bad_argument;
    try {
        BRepBuilderAPI_Sewing first(gap);
        int at = 0;
        for (int i = 0; i < n_polygons; ++i) {
            if (counts[i] < 3) return GM_ERR_bad_argument;
            BRepBuilderAPI_MakePolygon poly;
            // The points of all polygons lie in one array and the index runs on from polygon to
            // polygon: with counts 4 and 3 the second polygon reads points 4 to 6.
            for (int k = 0; k < counts[i]; ++k, ++at) {
                if (!gmk::num::position(points[at])) return GM_ERR_bad_argument;
                poly.Add(gp_Pnt(points[at].coord[0], points[at].coord[1], points[at].coord[2]));
            }
            poly.Close();
            BRepBuilderAPI_MakeFace mf(poly.Wire(), Standard_True);
            if (!mf.IsDone()) return GM_ERR_general;
            first.Add(mf.Face());
        }
        first.Perform();
        // Edges that belong to one face only are chained into wires here. Five sides of a box
        // leave one closed loop, whose cap makes the sixth face.
        ShapeAnalysis_FreeBounds bounds(first.SewedShape(), gap, Standard_False, Standard_False);
        BRepBuilderAPI_Sewing second(gap);
        second.Add(first.SewedShape());
        for (TopExp_Explorer w(bounds.GetClosedWires(), TopAbs_WIRE); w.More(); w.Next()) {
            // Only a plane is accepted, so a loop that is not flat ends the call with
            // GM_ERR_general.
            BRepBuilderAPI_MakeFace mf(TopoDS::Wire(w.Current()), Standard_True);
            if (!mf.IsDone()) return GM_ERR_general;
            second.Add(mf.Face());
        }
        second.Perform();
        // The first shell found becomes the solid; further shells are not looked at.
        TopExp_Explorer shell(second.SewedShape(), TopAbs_SHELL);
        if (!shell.More()) return GM_ERR_general;
        BRepBuilderAPI_MakeSolid ms(TopoDS::Shell(shell.Current()));
        if (!ms.IsDone()) return GM_ERR_general;
        TopoDS_Solid solid = ms.Solid();
        // The sewn shell may face either way. Turning it so that the material is inside keeps the
        // volume from coming out negative.
        BRepLib::OrientClosedSolid(solid);
        GProp_GProps props;
        BRepGProp::VolumeProperties(solid, props);
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(solid, TopAbs_FACE, faces);
        if (n_faces) *n_faces = faces.Extent();
        if (volume) *volume = props.Mass();
        return GM_ERR_OK;
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
}
