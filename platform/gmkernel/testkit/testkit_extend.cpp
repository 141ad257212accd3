// Raw OCCT counterparts of the extend and replace surfaces, for benchmarks.
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomLib.hxx>
#include <Geom_BoundedSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "gmkernel/extend_testkit.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"
#include "gmkernel/testkit.h"
#include "test_failures.h"

using namespace gmk;

// Measures OCCT's way of raising a face of a body and of extending a face's surface. Raising
// sweeps the face along its normal, fuses the prism to the body and merges the faces that continue
// each other; extending lengthens the surface on one side and makes a new face from it. Results
// are only measured, and a last entry point passes a count on to the failure seam of the extend
// split.
extern "C" int GM_TEST_raw_raise_face(GM_tag_t body, GM_tag_t face, double distance, int* n_faces, double* volume) {
    GM_GUARD_BEGIN
    if (!num::length(distance) || !(distance > 0)) return GM_ERR_bad_argument;
    TopoDS_Shape shape, f;
    if (int err = ops::bodyShape(body, shape)) return err;
    if (int err = shapeOf(face, f)) return err;
    if (f.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
    const TopoDS_Face tf = TopoDS::Face(f);
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(tf, u0, u1, v0, v1);
    BRepGProp_Face props(tf);
    gp_Pnt p;
    gp_Vec n;
    // The normal is taken at the middle of the parameter range and follows the face's orientation,
    // so on a solid it points outwards.
    props.Normal(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, n);
    // Normalized raises an exception on a vector this short, as at a degenerate point of the
    // surface.
    if (n.Magnitude() <= gp::Resolution()) return GM_ERR_general;
    BRepPrimAPI_MakePrism prism(tf, n.Normalized() * distance);
    if (!prism.IsDone()) return GM_ERR_general;
    BRepAlgoAPI_Fuse fuse(shape, prism.Shape());
    if (!fuse.IsDone()) return GM_ERR_general;
    // The fuse leaves seams where the prism meets the body. Raising the whole top of a box gives
    // 10 faces, as each of the 4 sides is in two parts; merging them brings it back to 6.
    ShapeUpgrade_UnifySameDomain unify(fuse.Shape(), Standard_True, Standard_True, Standard_False);
    unify.Build();
    const TopoDS_Shape result = unify.Shape();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    if (volume) {
        GProp_GProps g;
        BRepGProp::VolumeProperties(result, g);
        *volume = g.Mass();
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_TEST_raw_extend_face(GM_tag_t face, double distance, int cont, double* area) {
    GM_GUARD_BEGIN
    if (!num::length(distance) || !(distance > 0) || cont < 0 || cont > 2) return GM_ERR_bad_argument;
    TopoDS_Shape f;
    if (int err = shapeOf(face, f)) return err;
    if (f.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
    const TopoDS_Face tf = TopoDS::Face(f);
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(tf, u0, u1, v0, v1);
    // The extension needs a bounded surface, and the surface of a plane or cylinder is not, so it
    // is trimmed to the face's parameter range first.
    Handle(Geom_BoundedSurface) s = new Geom_RectangularTrimmedSurface(BRep_Tool::Surface(tf), u0, u1, v0, v1);
    // The two flags choose the U direction and the side before its start, so the surface grows at
    // one end only.
    GeomLib::ExtendSurfByLength(s, distance, cont, Standard_True, Standard_False);
    // The new face covers the whole parameter rectangle. Holes and trimmed corners of the original
    // face are therefore filled in the area.
    BRepBuilderAPI_MakeFace mk(s, Precision::Confusion());
    if (!mk.IsDone() || !BRepCheck_Analyzer(mk.Shape()).IsValid()) return GM_ERR_general;
    if (area) {
        GProp_GProps g;
        BRepGProp::SurfaceProperties(mk.Shape(), g);
        *area = g.Mass();
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_TEST_extend_split_successor_next(int n) {
    return GM_TEST_fail_next(gmk::kExtendSplitSuccessorSeam, n, 1);
}
