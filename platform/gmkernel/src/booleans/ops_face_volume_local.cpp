// The feature volume of a set of faces by local defeaturing: the faces are
// removed from the body's material near them and the volume is the
// difference.

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>

#include <algorithm>
#include <memory>
#include <vector>

#include "gmkernel/gm_face_pattern.h"
#include "face_volume_attribs.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// The box of the faces grows by this share of its largest side on every
// side, so that the grown neighbours close within the piece.
constexpr double kLocalBoxGrowth = 0.5;
// The least growth (metres), for faces that are thin in every direction.
constexpr double kLocalBoxLeastGrowth = 1e-4;
// Below this (cubic metres) a difference holds no volume.
constexpr double kSmallestDefeaturedVolume = 1e-15;

double volumeOf(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props);
    return props.Mass();
}

// The faces of `in` that `s` became through the operation (itself when it
// is unchanged and still there).
std::vector<TopoDS_Shape> facesMadeFrom(BRepAlgoAPI_BooleanOperation& op, const TopoDS_Shape& s,
                                        const TopTools_IndexedMapOfShape& in) {
    std::vector<TopoDS_Shape> out;
    for (const TopoDS_Shape& m : op.Modified(s))
        if (in.Contains(m)) out.push_back(m);
    if (out.empty() && !op.IsDeleted(s) && in.Contains(s)) out.push_back(s);
    return out;
}

// The shape's one solid; null when it holds none or several.
TopoDS_Shape onlySolidOf(const TopoDS_Shape& s) {
    TopExp_Explorer e(s, TopAbs_SOLID);
    if (!e.More()) return TopoDS_Shape();
    const TopoDS_Shape first = e.Current();
    e.Next();
    return e.More() ? TopoDS_Shape() : first;
}

bool solidDifference(const TopoDS_Shape& object, const TopoDS_Shape& tool, TopoDS_Shape& result,
                     std::unique_ptr<BRepAlgoAPI_Cut>& op) {
    op = std::make_unique<BRepAlgoAPI_Cut>();
    TopTools_ListOfShape a, t;
    a.Append(object);
    t.Append(tool);
    op->SetArguments(a);
    op->SetTools(t);
    op->SetNonDestructive(Standard_True);
    op->SetRunParallel(Standard_False);
    op->Build();
    if (!op->IsDone() || op->HasErrors()) return false;
    result = op->Shape();
    return true;
}

}  // namespace

extern "C" int GM_FACE_make_defeatured_volume(int n_faces, const GM_tag_t* faces, GM_tag_t* volume, int* sense,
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

    std::vector<TopoDS_Shape> seeds;
    Bnd_Box box;
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        seeds.push_back(f);
        BRepBndLib::Add(f, box);
    }
    if (box.IsVoid()) return GM_ERR_no_feature_volume;
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    box.Get(x0, y0, z0, x1, y1, z1);
    const double grow =
        std::max(kLocalBoxLeastGrowth, kLocalBoxGrowth * std::max({x1 - x0, y1 - y0, z1 - z0}));
    const TopoDS_Shape localBox =
        BRepPrimAPI_MakeBox(gp_Pnt(x0 - grow, y0 - grow, z0 - grow), gp_Pnt(x1 + grow, y1 + grow, z1 + grow))
            .Shape();

    // The body's material near the faces, and the faces as they lie in it.
    BRepAlgoAPI_Common common;
    {
        TopTools_ListOfShape a, t;
        a.Append(bodyShp);
        t.Append(localBox);
        common.SetArguments(a);
        common.SetTools(t);
        common.SetNonDestructive(Standard_True);
        common.SetRunParallel(Standard_False);
        common.Build();
    }
    if (!common.IsDone() || common.HasErrors()) return GM_ERR_no_feature_volume;
    const TopoDS_Shape local = onlySolidOf(common.Shape());
    if (local.IsNull()) return GM_ERR_no_feature_volume;
    TopTools_IndexedMapOfShape localFaces;
    TopExp::MapShapes(local, TopAbs_FACE, localFaces);
    std::vector<TopoDS_Shape> localSeeds;
    for (const TopoDS_Shape& s : seeds) {
        const std::vector<TopoDS_Shape> in = facesMadeFrom(common, s, localFaces);
        if (in.size() != 1) return GM_ERR_no_feature_volume;  // cut by the box: it did not hold the face
        localSeeds.push_back(in.front());
    }

    // The piece without the faces: their neighbours grown over the gap.
    BRepAlgoAPI_Defeaturing defeat;
    defeat.SetShape(local);
    for (const TopoDS_Shape& s : localSeeds) defeat.AddFaceToRemove(s);
    defeat.SetRunParallel(Standard_False);
    defeat.SetToFillHistory(Standard_False);
    defeat.Build();
    if (!defeat.IsDone() || defeat.HasErrors()) return GM_ERR_no_feature_volume;
    const TopoDS_Shape defeatured = defeat.Shape();
    if (!isValidShape(defeatured)) return GM_ERR_no_feature_volume;

    // Material the faces removed lies in the defeatured piece only; material
    // they added in the piece only.
    TopoDS_Shape removed, added;
    std::unique_ptr<BRepAlgoAPI_Cut> removedOp, addedOp;
    if (!solidDifference(defeatured, local, removed, removedOp)) return GM_ERR_no_feature_volume;
    if (!solidDifference(local, defeatured, added, addedOp)) return GM_ERR_no_feature_volume;
    const bool hasRemoved = hasSolid(removed) && volumeOf(removed) > kSmallestDefeaturedVolume;
    const bool hasAdded = hasSolid(added) && volumeOf(added) > kSmallestDefeaturedVolume;
    if (hasRemoved == hasAdded) return GM_ERR_no_feature_volume;  // neither, or both at once
    const TopoDS_Shape solid = onlySolidOf(hasRemoved ? removed : added);
    if (solid.IsNull() || !isValidShape(solid)) return GM_ERR_no_feature_volume;
    BRepAlgoAPI_Cut& op = hasRemoved ? *removedOp : *addedOp;

    TopTools_IndexedMapOfShape solidFaces;
    TopExp::MapShapes(solid, TopAbs_FACE, solidFaces);
    std::vector<TopoDS_Shape> images;
    for (const TopoDS_Shape& s : localSeeds) {
        const std::vector<TopoDS_Shape> in = facesMadeFrom(op, s, solidFaces);
        if (in.size() != 1) return GM_ERR_no_feature_volume;
        images.push_back(in.front());
    }
    const int made = newBody(solid, partitionOf(body));
    if (!made) return GM_ERR_general;
    for (size_t i = 0; i < images.size(); ++i) seed_images[i] = tagOf(made, images[i]);
    carrySeedAttribs(n_faces, faces, seed_images);
    *volume = made;
    *sense = hasRemoved ? GM_FACE_volume_removed : GM_FACE_volume_added;
    return GM_ERR_OK;
    GM_GUARD_END
}
