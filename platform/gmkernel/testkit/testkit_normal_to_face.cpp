// Raw OCCT counterpart of a protrusion made normal to a face, for
// benchmarks: the work is done on a copy of the body's shape and nothing in
// the entity table changes.
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepFeat_SplitShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>

#include <cmath>

#include "gmkernel/normal_to_face_testkit.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"

using namespace gmk;

namespace {

// Raises a square boss on a level face of a copied body shape and measures the result. The entry
// point finds the face that holds the square's centre, imprints the square's outline on it, and
// then looks the square's region up again in the split shape, because splitting replaces the face
// it was given. That region is thickened into a solid and fused with the split shape, and the face
// count and volume are read from the fusion. Both lookups answer with a null face when nothing
// matches, which the entry point turns into GM_ERR_general.
constexpr double kRawTolerance = 1e-5;

// The face whose centre of area is at p (within the tolerance).
TopoDS_Face rawFaceAt(const TopoDS_Shape& shape, const gp_Pnt& p) {
    // The first face in exploration order whose centre of area lies within 1e3 * 1e-5 = 0.01 of p
    // is taken.
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(x.Current(), props);
        if (props.CentreOfMass().Distance(p) < 1e3 * kRawTolerance) return TopoDS::Face(x.Current());
    }
    return TopoDS_Face();
}

// The face of the shape that holds the point p in its plane and box.
TopoDS_Face rawFaceHolding(const TopoDS_Shape& shape, const gp_Pnt& p) {
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face f = TopoDS::Face(x.Current());
        GProp_GProps props;
        BRepGProp::SurfaceProperties(f, props);
        TopTools_IndexedMapOfShape vertices;
        TopExp::MapShapes(f, TopAbs_VERTEX, vertices);
        bool level = vertices.Extent() > 0;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        // Every vertex must lie within 1e-5 of p's z, and the loop stops at the first that does
        // not. The box is that of the vertices only, so holes and slanted outlines are not seen.
        for (int i = 1; i <= vertices.Extent() && level; ++i) {
            const gp_Pnt q = BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)));
            level = std::fabs(q.Z() - p.Z()) < kRawTolerance;
            lo[0] = std::fmin(lo[0], q.X()), lo[1] = std::fmin(lo[1], q.Y());
            hi[0] = std::fmax(hi[0], q.X()), hi[1] = std::fmax(hi[1], q.Y());
        }
        // The comparisons are strict, so a point on the border of the box does not count as held.
        // A face bounded by one closed edge with a single vertex has a box of no size and never
        // matches.
        if (level && p.X() > lo[0] && p.X() < hi[0] && p.Y() > lo[1] && p.Y() < hi[1]) return f;
    }
    return TopoDS_Face();
}

}  // namespace

extern "C" int GM_TEST_raw_square_boss(GM_tag_t body, double x0, double y0, double z, double side, double thickness,
                                       int* n_faces, double* volume) {
    GM_GUARD_BEGIN
    if (!num::length(side) || !num::length(thickness) || !std::isfinite(x0) || !std::isfinite(y0) ||
        !std::isfinite(z) || !n_faces || !volume)
        return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = ops::bodyShape(body, shape)) return err;
    // The copy has geometry of its own, so the steps below cannot write into the shape that the
    // body holds.
    const TopoDS_Shape copy = BRepBuilderAPI_Copy(shape).Shape();
    const gp_Pnt centre(x0 + side / 2, y0 + side / 2, z);
    // The face has to be taken from the copy, since the split is set up on the copy and accepts
    // only faces of it.
    const TopoDS_Face top = rawFaceHolding(copy, centre);
    if (top.IsNull()) return GM_ERR_general;
    const gp_Pnt corners[4] = {gp_Pnt(x0, y0, z), gp_Pnt(x0 + side, y0, z), gp_Pnt(x0 + side, y0 + side, z),
                               gp_Pnt(x0, y0 + side, z)};
    BRepFeat_SplitShape split(copy);
    BRepBuilderAPI_MakePolygon square(corners[0], corners[1], corners[2], corners[3], Standard_True);
    const TopoDS_Wire wire = square.Wire();
    // The polygon's edges carry 3D curves only. The split works in the parameter plane of the
    // face, so each edge first gets its curve there.
    for (TopExp_Explorer x(wire, TopAbs_EDGE); x.More(); x.Next())
        BRepLib::BuildPCurveForEdgeOnPlane(TopoDS::Edge(x.Current()), top);
    split.Add(wire, top);
    split.Build();
    if (!split.IsDone()) return GM_ERR_general;
    const TopoDS_Face region = rawFaceAt(split.Shape(), centre);
    if (region.IsNull()) return GM_ERR_general;
    BRepOffset_MakeOffset mk;
    // The last argument asks for thickening: the result is the solid between the region and its
    // offset, not just the offset face.
    mk.Initialize(BRepBuilderAPI_Copy(region).Shape(), thickness, kRawTolerance, BRepOffset_Skin, Standard_False,
                  Standard_False, GeomAbs_Intersection, Standard_True);
    mk.MakeOffsetShape();
    if (!mk.IsDone()) return GM_ERR_general;
    BRepAlgoAPI_Fuse fuse(split.Shape(), mk.Shape());
    if (!fuse.IsDone()) return GM_ERR_general;
    // The map holds a face once however often it is used. A 4 by 4 square raised by 2 adds 32 to
    // the volume.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(fuse.Shape(), TopAbs_FACE, faces);
    *n_faces = faces.Extent();
    GProp_GProps props;
    BRepGProp::VolumeProperties(fuse.Shape(), props);
    *volume = props.Mass();
    return GM_ERR_OK;
    GM_GUARD_END
}
