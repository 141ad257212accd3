// The feature volume of a set of faces: copies of the faces closed by caps
// on the surfaces of the neighbouring faces their free boundary lies on.

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <map>
#include <vector>

#include "gmkernel/gm_face_pattern.h"
#include "face_volume_attribs.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// Sewing gap of the volume: the copied faces and the caps share their
// edges, so this only has to absorb OCCT's own edge tolerances.
constexpr double kVolumeSewingGap = 1e-6;
// Below this (cubic metres) the faces bound no volume worth copying.
constexpr double kSmallestFeatureVolume = 1e-15;
// Tolerance of the classification that tells a boss from a pocket.
constexpr double kVolumeSideTolerance = 1e-7;

// A cap face on the surface of `neighbour` bounded by the closed wire from
// outside; null when OCCT cannot make one.
TopoDS_Face capOnSurfaceOf(const TopoDS_Face& neighbour, const TopoDS_Wire& wire) {
    Handle(Geom_Surface) surface = BRep_Tool::Surface(neighbour);
    if (surface.IsNull()) return TopoDS_Face();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TopoDS_Wire w = attempt == 0 ? wire : TopoDS::Wire(wire.Reversed());
        BRepBuilderAPI_MakeFace make(surface, w, Standard_True);
        if (!make.IsDone()) continue;
        const TopoDS_Face face = make.Face();
        if (ShapeAnalysis::IsOuterBound(face)) return face;
    }
    return TopoDS_Face();
}

}  // namespace

extern "C" int GM_FACE_make_feature_volume(int n_faces, const GM_tag_t* faces, GM_tag_t* volume, int* sense,
                                           GM_tag_t* seed_images) {
    GM_GUARD_BEGIN
    if (volume) *volume = 0;
    if (sense) *sense = 0;
    if (!volume || !sense || !seed_images) return GM_ERR_bad_argument;
    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    TopoDS_Shape bodyShp;
    if (int err = bodyShape(body, bodyShp)) return err;
    if (!hasSolid(bodyShp)) return GM_ERR_bad_argument;

    // The seed faces as they lie in the body.
    TopTools_IndexedMapOfShape seeds;
    std::vector<TopoDS_Shape> seedOfIndex;
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        seedOfIndex.push_back(f);
        seeds.Add(f);
    }
    TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
    TopExp::MapShapesAndAncestors(bodyShp, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
    TopTools_IndexedMapOfShape bodyFaces;
    TopExp::MapShapes(bodyShp, TopAbs_FACE, bodyFaces);

    // Copies of the seeds (geometry too): the volume shares nothing with
    // the body.
    TopoDS_Compound seedSet;
    BRep_Builder builder;
    builder.MakeCompound(seedSet);
    for (int i = 1; i <= seeds.Extent(); ++i) builder.Add(seedSet, seeds(i));
    BRepBuilderAPI_Copy copier(seedSet, Standard_True);
    if (!copier.IsDone()) return GM_ERR_no_feature_volume;
    auto copyOf = [&copier](const TopoDS_Shape& s) {
        const TopTools_ListOfShape& m = copier.Modified(s);
        return m.IsEmpty() ? TopoDS_Shape() : m.First();
    };

    // The free boundary: edges of exactly one seed face, grouped by the
    // face outside the set across them, whose surface carries the cap.
    std::map<int, Handle(TopTools_HSequenceOfShape)> boundaryByNeighbour;
    TopTools_IndexedMapOfShape seen;
    for (int i = 1; i <= seeds.Extent(); ++i) {
        for (TopExp_Explorer e(seeds(i), TopAbs_EDGE); e.More(); e.Next()) {
            if (seen.Contains(e.Current())) continue;
            seen.Add(e.Current());
            if (BRep_Tool::Degenerated(TopoDS::Edge(e.Current()))) continue;
            if (!facesOfEdge.Contains(e.Current())) return GM_ERR_no_feature_volume;
            TopTools_IndexedMapOfShape seedFaces, others;
            for (const TopoDS_Shape& f : facesOfEdge.FindFromKey(e.Current()))
                (seeds.Contains(f) ? seedFaces : others).Add(f);
            if (others.Extent() == 0) continue;  // inside the set, or a seam of one seed
            if (others.Extent() != 1 || seedFaces.Extent() != 1) return GM_ERR_no_feature_volume;
            const TopoDS_Shape copied = copyOf(e.Current());
            if (copied.IsNull()) return GM_ERR_no_feature_volume;
            Handle(TopTools_HSequenceOfShape)& seq = boundaryByNeighbour[bodyFaces.FindIndex(others(1))];
            if (seq.IsNull()) seq = new TopTools_HSequenceOfShape;
            seq->Append(copied);
        }
    }
    if (boundaryByNeighbour.empty()) return GM_ERR_no_feature_volume;

    // Each closed loop capped on its neighbour's surface.
    BRepBuilderAPI_Sewing sewing(kVolumeSewingGap);
    for (int i = 1; i <= seeds.Extent(); ++i) {
        const TopoDS_Shape copied = copyOf(seeds(i));
        if (copied.IsNull()) return GM_ERR_no_feature_volume;
        sewing.Add(copied);
    }
    for (auto& [neighbour, edges] : boundaryByNeighbour) {
        Handle(TopTools_HSequenceOfShape) wires;
        ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, kVolumeSewingGap, Standard_True, wires);
        if (wires.IsNull() || wires->IsEmpty()) return GM_ERR_no_feature_volume;
        for (int w = 1; w <= wires->Length(); ++w) {
            const TopoDS_Wire wire = TopoDS::Wire(wires->Value(w));
            if (!BRep_Tool::IsClosed(wire)) return GM_ERR_no_feature_volume;
            const TopoDS_Face cap = capOnSurfaceOf(TopoDS::Face(bodyFaces(neighbour)), wire);
            if (cap.IsNull()) return GM_ERR_no_feature_volume;
            sewing.Add(cap);
        }
    }
    sewing.Perform();
    const TopoDS_Shape sewn = sewing.SewedShape();
    if (sewn.IsNull()) return GM_ERR_no_feature_volume;
    std::vector<TopoDS_Shape> shells;
    for (TopExp_Explorer s(sewn, TopAbs_SHELL); s.More(); s.Next()) shells.push_back(s.Current());
    if (shells.size() != 1 || !BRep_Tool::IsClosed(shells.front())) return GM_ERR_no_feature_volume;
    BRepBuilderAPI_MakeSolid makeSolid(TopoDS::Shell(shells.front()));
    if (!makeSolid.IsDone()) return GM_ERR_no_feature_volume;
    TopoDS_Solid solid = makeSolid.Solid();
    if (!BRepLib::OrientClosedSolid(solid) || !isValidShape(solid)) return GM_ERR_no_feature_volume;
    GProp_GProps props;
    BRepGProp::VolumeProperties(solid, props);
    if (!(props.Mass() > kSmallestFeatureVolume)) return GM_ERR_no_feature_volume;

    // The volume's face made from each seed, in the caller's order.
    TopTools_IndexedMapOfShape solidFaces;
    TopExp::MapShapes(solid, TopAbs_FACE, solidFaces);
    std::vector<TopoDS_Shape> images;
    for (const TopoDS_Shape& seed : seedOfIndex) {
        const TopoDS_Shape copied = copyOf(seed);
        const TopoDS_Shape img = sewing.IsModified(copied) ? sewing.Modified(copied) : copied;
        if (img.IsNull() || !solidFaces.Contains(img)) return GM_ERR_no_feature_volume;
        images.push_back(img);
    }

    // Material of the body inside the volume: the faces added it.
    BRepClass3d_SolidClassifier side(bodyShp, insidePoint(solid), kVolumeSideTolerance);
    const int materialSense = side.State() == TopAbs_IN ? GM_FACE_volume_added : GM_FACE_volume_removed;

    const int made = newBody(solid, partitionOf(body));
    if (!made) return GM_ERR_general;
    for (size_t i = 0; i < images.size(); ++i) seed_images[i] = tagOf(made, images[i]);
    carrySeedAttribs(n_faces, faces, seed_images);
    *volume = made;
    *sense = materialSense;
    return GM_ERR_OK;
    GM_GUARD_END
}
