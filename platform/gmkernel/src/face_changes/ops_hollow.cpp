// Hollowing solids into walls (BRepOffset_MakeOffset's thick solid). The
// faces that stay keep their tags; the wall faces are new, each handed out
// with the face it lies over.

#include <BRepGProp.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "gmkernel/gm_hollow.h"
#include "gmkernel/gm_solid_faces.h"
#include "numbers.h"
#include "ops_common.h"
#include "test_failures.h"
#include "tolerance_apart.h"
#include "topology.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

constexpr double kDefaultTolerance = 1e-5;
// Below this (relative to the solid's volume) a volume is taken as none.
constexpr double kVolumeSlack = 1e-9;

double volumeOf(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props);
    return props.Mass();
}

struct HollowOutcome {
    int status = GM_replace_done;               // local status
    std::vector<std::pair<int, int>> pairs;     // source face, wall face
};

// The hollow itself: the body is changed only when it succeeds.
int hollow(int n, const GM_tag_t* faces, const double* offsets, double tolerance, HollowOutcome& out) {
    if (n <= 0 || !faces || !offsets || !num::tolerance(tolerance)) return GM_ERR_bad_argument;
    const double tol = tolerance > Precision::Confusion() ? tolerance : kDefaultTolerance;
    int sign = 0;
    for (int i = 0; i < n; ++i) {
        const double o = offsets[i];
        if (!num::length(o) || !(std::fabs(o) > tol)) return GM_ERR_bad_argument;
        const int s = o < 0 ? -1 : 1;
        if (sign && s != sign) return GM_ERR_bad_argument;  // walls on both sides at once
        sign = s;
    }
    int body = 0;
    if (int err = facesOfOneBody(n, faces, &body)) return err;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (solidCount(shape) != 1) return GM_ERR_bad_body_type;
    const TopoDS_Shape solid = loneSolid(shape);

    TopTools_IndexedMapOfShape bodyFaces;
    std::vector<int> faceTags;
    subTags(body, shape, TopAbs_FACE, bodyFaces, faceTags);
    std::map<int, double> offsetOf;  // a face listed twice takes its first offset
    for (int i = 0; i < n; ++i) offsetOf.emplace(faces[i], offsets[i]);

    ToleranceGuard guard(shape);
    BRepOffset_MakeOffset maker;
    maker.Initialize(solid, offsets[0], tol, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection,
                     Standard_True);
    int openings = 0;
    for (int k = 1; k <= bodyFaces.Extent(); ++k) {
        const TopoDS_Face& f = TopoDS::Face(bodyFaces(k));
        auto it = offsetOf.find(faceTags[k - 1]);
        if (it == offsetOf.end()) {
            maker.AddFace(f);
            ++openings;
        } else if (it->second != offsets[0]) {
            maker.SetOffsetOnFace(f, it->second);
        }
    }
    if (openings == bodyFaces.Extent()) return GM_ERR_bad_argument;  // nothing left to make walls of
    maker.MakeThickSolid();
    if (!maker.IsDone()) {
        out.status = GM_hollow_failed;
        return GM_ERR_OK;
    }
    TopoDS_Shape result = maker.Shape();
    if (solidCount(result) != 1) {
        out.status = GM_hollow_failed;
        return GM_ERR_OK;
    }
    const TopoDS_Shape made = loneSolid(result);
    // The thick solid leaves its new vertices and edges with tolerances of
    // the order of the wall (so loose that the walls' edges touch): bring
    // them to the tolerance asked and let only what needs more grow again,
    // on a copy should the body's own topology need another tolerance.
    Handle(BRepTools_History) copied;
    result = guard.fix(made, tol, copied);
    // The walls must hold material and lie within the solid (inside walls)
    // or around it (outside walls); anything else is a wall that crossed
    // itself or the opposite wall.
    const double before = volumeOf(solid);
    const double after = volumeOf(result);
    const double slack = kVolumeSlack * std::max(1.0, std::fabs(before));
    if (!(after > slack) || (sign < 0 && !(after < before - slack))) {
        out.status = GM_hollow_too_thick;
        return GM_ERR_OK;
    }
    if (!isValidShape(result) || selfInterferes(result)) {
        out.status = GM_hollow_invalid;
        return GM_ERR_OK;
    }

    // Every listed face has its wall.
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(made, TopAbs_FACE, resultFaces);
    Handle(BRepTools_History) history = new BRepTools_History;
    std::vector<std::pair<int, TopoDS_Shape>> walls;
    for (int k = 1; k <= bodyFaces.Extent(); ++k) {
        const TopoDS_Shape& f = bodyFaces(k);
        if (!offsetOf.count(faceTags[k - 1])) {
            if (!resultFaces.Contains(f)) history->Remove(f);
            continue;
        }
        TopoDS_Shape wall;
        for (TopTools_ListOfShape::Iterator it(maker.Generated(f)); it.More() && wall.IsNull(); it.Next())
            if (resultFaces.Contains(it.Value()) && !it.Value().IsSame(f)) wall = it.Value();
        if (wall.IsNull()) {
            out.status = GM_hollow_failed;
            return GM_ERR_OK;
        }
        walls.emplace_back(faceTags[k - 1], wall);
        if (!resultFaces.Contains(f)) {
            const TopTools_ListOfShape& m = maker.Modified(f);
            TopoDS_Shape image;
            for (TopTools_ListOfShape::Iterator it(m); it.More() && image.IsNull(); it.Next())
                if (resultFaces.Contains(it.Value()) && !it.Value().IsSame(wall)) image = it.Value();
            if (image.IsNull()) history->Remove(f);
            else history->AddModified(f, image);
        }
    }
    if (!copied.IsNull()) history->Merge(copied);
    if (int err = setBodyShape(body, result, history)) return err;
    for (const auto& [source, built] : walls) {
        const bool inCopy = !copied.IsNull() && !copied->Modified(built).IsEmpty();
        const TopoDS_Shape wall = inCopy ? copied->Modified(built).First() : built;
        const int tag = tagOf(body, wall);
        if (tag) out.pairs.emplace_back(source, tag);
    }
    out.status = GM_replace_done;
    return GM_ERR_OK;
}

}  // namespace

extern "C" int GM_FACE_hollow_r_f(GM_FACE_hollow_r_t* report) {
    if (!report) return GM_ERR_bad_argument;
    if (report->faces) GM_MEMORY_free(report->faces);
    std::memset(report, 0, sizeof(*report));
    return GM_ERR_OK;
}

extern "C" int GM_FACE_hollow_2(int n_faces, const GM_tag_t* faces, const double* offsets, double tolerance,
                                const void* options, int* n_pairs, GM_tag_t** sources, GM_tag_t** products) {
    GM_GUARD_BEGIN
    (void)options;
    if (!n_pairs || !sources || !products) return GM_ERR_bad_argument;
    *n_pairs = 0;
    *sources = *products = nullptr;
    HollowOutcome out;
    if (int err = hollow(n_faces, faces, offsets, tolerance, out)) return err;
    if (out.status != GM_replace_done) return statusOf(OpKind::Sweep, Failure::Build);
    const auto n = static_cast<std::ptrdiff_t>(out.pairs.size());
    if (int err = allocArray(n, sources)) return err;
    if (int err = allocArray(n, products)) {
        GM_MEMORY_free(*sources);
        *sources = nullptr;
        return err;
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        (*sources)[i] = out.pairs[static_cast<size_t>(i)].first;
        (*products)[i] = out.pairs[static_cast<size_t>(i)].second;
    }
    *n_pairs = static_cast<int>(n);
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_FACE_hollow_3(int n_faces, const GM_tag_t* faces, const double* offsets, double tolerance,
                                const GM_FACE_hollow_o_t* options, GM_track_r_t* tracking,
                                GM_FACE_hollow_r_t* report) {
    GM_GUARD_BEGIN
    (void)options;
    if (!report) return GM_ERR_bad_argument;
    std::memset(report, 0, sizeof(*report));
    report->status = GM_hollow_failed;
    HollowOutcome out;
    if (int err = hollow(n_faces, faces, offsets, tolerance, out)) return err;
    report->status = out.status;
    if (out.status != GM_replace_done) return GM_ERR_OK;
    TrackBuilder tb;
    for (const auto& [source, wall] : out.pairs) tb.add(GM_track_created, GM_CLASS_face, {source}, {wall});
    return tb.handOutTo(tracking);
    GM_GUARD_END
}

extern "C" int GM_FACE_hollow(int n_faces, const GM_tag_t* faces, const double* offsets, double tolerance,
                              const void* options, GM_tag_t* made) {
    GM_GUARD_BEGIN
    (void)options;
    if (!made || n_faces <= 0) return GM_ERR_bad_argument;
    for (int i = 0; i < n_faces; ++i) made[i] = 0;
    if (int due = 0; failureDue("GM_FACE_hollow", &due)) return due;
    HollowOutcome out;
    if (int err = hollow(n_faces, faces, offsets, tolerance, out)) return err;
    if (out.status != GM_replace_done) return statusOf(OpKind::Sweep, Failure::Build);
    for (int i = 0; i < n_faces; ++i)
        for (const auto& [source, wall] : out.pairs)
            if (source == faces[i]) made[i] = wall;
    return GM_ERR_OK;
    GM_GUARD_END
}
