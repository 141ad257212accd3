// Raw OCCT counterparts of the offset and stitched surfaces, of the split
// face and of the pattern surface's copies, for benchmarks.
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepFeat_SplitShape.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <cmath>

#include "gmkernel/surface_testkit.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"

using namespace gmk;

namespace {

// Does surface work on faces named by tags and measures the outcome: offsetting a sewn sheet,
// sewing faces into a solid, splitting a body's face by planes, and copying faces by translation.
// The first two share one sewing helper, which gives a shell or a lone face, and those two and the
// split count distinct faces through this function. The copies are counted as they are visited
// instead. Each entry point checks its arguments before any geometry is built and passes on the
// error code of a failed tag lookup.
int rawSurfaceFaceCount(const TopoDS_Shape& s) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(s, TopAbs_FACE, faces);
    return faces.Extent();
}

// The faces' shapes sewn: the first shell, or a lone face as it is;
// GM_ERR_general when the sew gives neither.
int rawSurfaceSew(int n, const GM_tag_t* faces, double tolerance, TopoDS_Shape* shell) {
    // Faces are joined where their borders lie within the tolerance, so it decides which gaps
    // close.
    BRepBuilderAPI_Sewing sew(tolerance);
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        if (f.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
        sew.Add(f);
    }
    sew.Perform();
    // The loop returns on its first pass: when the faces fall into several separate shells, only
    // the first is handed back.
    for (TopExp_Explorer e(sew.SewedShape(), TopAbs_SHELL); e.More(); e.Next()) {
        *shell = e.Current();
        return GM_ERR_OK;
    }
    // A single face has no neighbour to form a shell with and may come back as a plain face, which
    // is accepted here.
    if (sew.SewedShape().ShapeType() != TopAbs_FACE) return GM_ERR_general;
    *shell = sew.SewedShape();
    return GM_ERR_OK;
}

}  // namespace

// Sews the faces into one sheet and offsets it by distance. The validity check runs only on
// request, and either output may be null.
extern "C" int GM_TEST_raw_offset_faces(int n, const GM_tag_t* faces, double distance, GM_logical_t check,
                                        int* n_faces, double* area) {
    GM_GUARD_BEGIN
    if (!num::length(distance) || n <= 0 || !faces) return GM_ERR_bad_argument;
    TopoDS_Shape sheet;
    if (int err = rawSurfaceSew(n, faces, 1e-5, &sheet)) return err;
    BRepOffsetAPI_MakeOffsetShape mk;
    // Offset faces are extended until they intersect, so an edge between two faces stays sharp
    // instead of being rounded by an arc.
    mk.PerformByJoin(sheet, distance, 1e-5, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection);
    if (!mk.IsDone()) return GM_ERR_general;
    if (check && !BRepCheck_Analyzer(mk.Shape()).IsValid()) return GM_ERR_general;
    if (n_faces) *n_faces = rawSurfaceFaceCount(mk.Shape());
    if (area) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(mk.Shape(), props);
        *area = props.Mass();
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

// Sews the faces with the caller's tolerance and makes a solid of the shell. Either output may be
// null.
extern "C" int GM_TEST_raw_sew_faces(int n, const GM_tag_t* faces, double tolerance, GM_logical_t check,
                                     int* n_faces, double* volume) {
    GM_GUARD_BEGIN
    if (!num::length(tolerance) || tolerance <= 0 || n <= 0 || !faces) return GM_ERR_bad_argument;
    TopoDS_Shape shell;
    if (int err = rawSurfaceSew(n, faces, tolerance, &shell)) return err;
    // The sewing helper also lets a lone face through, and a solid can only be made from a shell.
    if (shell.ShapeType() != TopAbs_SHELL) return GM_ERR_general;
    BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(shell));
    if (!solid.IsDone()) return GM_ERR_general;
    if (check && !BRepCheck_Analyzer(solid.Shape()).IsValid()) return GM_ERR_general;
    if (n_faces) *n_faces = rawSurfaceFaceCount(solid.Shape());
    if (volume) {
        GProp_GProps props;
        BRepGProp::VolumeProperties(solid.Shape(), props);
        *volume = props.Mass();
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

// Splits one face of the body along its sections with the planes x = xs[i]. The count returned
// covers the whole resulting body: a block whose top is crossed by two planes goes from 6 faces to
// 8.
extern "C" int GM_TEST_raw_split_face_by_planes(GM_tag_t body, GM_tag_t face, int n, const double* xs, int* n_faces) {
    if (!n_faces || n < 0 || (n > 0 && !xs)) return GM_ERR_bad_argument;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(xs[i])) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape, f;
    if (int err = ops::bodyShape(body, shape)) return err;
    if (int err = shapeOf(face, f)) return err;
    if (f.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
    // The split finds the face within the shape it is given here, so the face has to belong to
    // this body.
    BRepFeat_SplitShape split(shape);
    for (int i = 0; i < n; ++i) {
        // A plane that misses the face gives no edges and so adds nothing to the split.
        BRepAlgoAPI_Section section(f, gp_Pln(gp_Pnt(xs[i], 0, 0), gp::DX()));
        if (!section.IsDone()) return GM_ERR_bool_failed;
        for (TopExp_Explorer e(section.Shape(), TopAbs_EDGE); e.More(); e.Next())
            split.Add(TopoDS::Edge(e.Current()), TopoDS::Face(f));
    }
    // The edges of all planes are gathered first and the split is made once, so every section is
    // taken on the uncut face.
    split.Build();
    if (!split.IsDone()) return GM_ERR_bool_failed;
    *n_faces = rawSurfaceFaceCount(split.Shape());
    return GM_ERR_OK;
    GM_GUARD_END
}

// Copies all the faces once for each offset and returns the number and total area of the copies,
// without the sources. Two faces and three offsets give 6. No copies give 0 and 0. Both outputs
// are written only after the last copy, so a failure leaves them as they were.
extern "C" int GM_TEST_raw_translated_face_copies(int n, const GM_tag_t* faces, int n_copies,
                                                  const GM_vector_t* offsets, int* n_faces, double* area) {
    if (!n_faces || !area || n <= 0 || !faces || n_copies < 0 || (n_copies > 0 && !offsets))
        return GM_ERR_bad_argument;
    for (int k = 0; k < n_copies; ++k)
        for (double c : offsets[k].coord)
            if (!std::isfinite(c)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    BRep_Builder builder;
    // Gathered in one compound, the sources are moved by a single transform for each offset.
    TopoDS_Compound sources;
    builder.MakeCompound(sources);
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape face;
        if (int err = shapeOf(faces[i], face)) return err;
        builder.Add(sources, face);
    }
    int count = 0;
    double total = 0;
    for (int k = 0; k < n_copies; ++k) {
        gp_Trsf move;
        move.SetTranslation(gp_Vec(offsets[k].coord[0], offsets[k].coord[1], offsets[k].coord[2]));
        // The last argument asks for the geometry to be copied too; otherwise a translation could
        // be done by giving the same geometry a new location.
        BRepBuilderAPI_Transform copy(sources, move, Standard_True);
        if (!copy.IsDone()) return GM_ERR_general;
        for (TopExp_Explorer e(copy.Shape(), TopAbs_FACE); e.More(); e.Next()) {
            GProp_GProps props;
            BRepGProp::SurfaceProperties(e.Current(), props);
            total += props.Mass();
            ++count;
        }
    }
    *n_faces = count;
    *area = total;
    return GM_ERR_OK;
    GM_GUARD_END
}
