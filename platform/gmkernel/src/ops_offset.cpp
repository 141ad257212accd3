// Offsets of bodies (BRepOffsetAPI_MakeOffsetShape); faces keep their tags
// through the offset's images.

#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>

#include "ops_common.h"
#include "numbers.h"

using namespace gmk;
using namespace gmk::ops;

// Offsets the body's faces with sharp, intersected joins, checks the result and only then stores
// it as the body's shape. Old faces and tags are paired with their images before setBodyShape
// runs, and the same pairs give the tracking afterwards. The report starts as failed and turns to
// done only on the two successful exits. An error from handOutTo therefore comes back after the
// body has been set.
extern "C" int GM_BODY_offset_2(GM_tag_t body, double distance, double tolerance, const void* options,
                                GM_track_r_t* tracking, GM_TOPOL_local_r_t* report) {
    GM_GUARD_BEGIN
    (void)options;
    if (report) report->status = GM_replace_failed;
    if (!num::length(distance) || !num::tolerance(tolerance)) return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (!hasFace(shape)) return GM_ERR_bad_body_type;
    // A distance such as 1e-13 counts as no offset: success, with the shape unchanged and tracking
    // not written.
    if (std::abs(distance) <= 1e-12) {
        if (report) report->status = GM_replace_done;
        return GM_ERR_OK;
    }
    // Confusion is 1e-7, so 1e-8 is replaced by the coarser 1e-5 while 2e-7 is used as given.
    const double tol = tolerance > Precision::Confusion() ? tolerance : 1e-5;
    BRepOffsetAPI_MakeOffsetShape offset;
    offset.PerformByJoin(shape, distance, tol, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection);
    if (!offset.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
    TopoDS_Shape result = offset.Shape();
    // a single shell or solid stands for itself
    std::vector<TopoDS_Shape> parts;
    for (TopExp_Explorer e(result, hasSolid(shape) ? TopAbs_SOLID : TopAbs_SHELL); e.More(); e.Next())
        parts.push_back(e.Current());
    // With no part or several, the result keeps the form OCCT returned.
    if (parts.size() == 1) result = parts.front();
    if (!isValidShape(result)) return statusOf(OpKind::Sweep, Failure::Invalid);

    TopTools_IndexedMapOfShape resultFaces, oldFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::vector<int> oldTags;
    subTags(body, shape, TopAbs_FACE, oldFaces, oldTags);
    Handle(BRepTools_History) history = new BRepTools_History;
    std::vector<std::pair<int, TopoDS_Shape>> moved;
    for (int k = 1; k <= oldFaces.Extent(); ++k) {
        const TopoDS_Shape& f = oldFaces(k);
        TopoDS_Shape image;
        // Modified is searched before Generated, and the first image that is really a face of the
        // result wins.
        for (TopTools_ListOfShape::Iterator it(offset.Modified(f)); it.More() && image.IsNull(); it.Next())
            if (resultFaces.Contains(it.Value())) image = it.Value();
        for (TopTools_ListOfShape::Iterator it(offset.Generated(f)); it.More() && image.IsNull(); it.Next())
            if (resultFaces.Contains(it.Value())) image = it.Value();
        // A face without an image gets neither history nor tracking.
        if (image.IsNull()) continue;
        if (!image.IsSame(f)) history->AddModified(f, image);
        // The map counts from 1, the tag vector from 0.
        moved.emplace_back(oldTags[k - 1], image);
    }
    if (int err = setBodyShape(body, result, history)) return err;
    TrackBuilder tb;
    for (const auto& [tag, image] : moved) tb.add(GM_track_modified, GM_CLASS_face, {tag}, {tagOf(body, image)});
    if (int err = tb.handOutTo(tracking)) return err;
    if (report) report->status = GM_replace_done;
    return GM_ERR_OK;
    GM_GUARD_END
}
