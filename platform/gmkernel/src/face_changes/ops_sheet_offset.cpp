// Face offsets on sheets: every face of the sheet moved by one distance
// (OCCT's offset shape of an open shell, lump by lump), faces keeping their
// tags.

#include <BRep_Builder.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffset_Mode.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>
#include <vector>

#include "ops_common.h"
#include "topology.h"

namespace gmk::ops {

// Offsets a whole sheet by a single distance and stores the outcome as the body's new shape. The
// requests are first reduced to one distance covering every face; then each shell is offset on its
// own, and one history pairing old faces with their images is gathered across the shells. The body
// is written only by the last call, so an earlier error return leaves it as it was.
int offsetSheetFaces(int body, const TopoDS_Shape& work, const std::vector<TopoDS_Shape>& faces,
                     const std::vector<double>& distances, double tolerance) {
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(work, TopAbs_FACE, all);
    TopTools_IndexedMapOfShape moved;
    double distance = 0.0;
    for (size_t i = 0; i < faces.size(); ++i) {
        // Needs one distance per face. A face skipped here still counts in the total below, so
        // mixing moved and unmoved faces is refused.
        if (std::fabs(distances[i]) <= tolerance) continue;
        // For a face listed twice the first distance beyond tolerance stands; a later one is not
        // even compared.
        if (moved.Contains(faces[i])) continue;
        if (moved.Extent() > 0 && std::fabs(distances[i] - distance) > tolerance)
            return statusOf(OpKind::Replace, Failure::Build);  // one distance for the whole sheet
        distance = distances[i];
        moved.Add(faces[i]);
    }
    if (moved.Extent() == 0) return GM_ERR_OK;
    // With six faces in the sheet and five moved, the counts differ and the call fails.
    if (moved.Extent() != all.Extent()) return statusOf(OpKind::Replace, Failure::Build);
    // a sheet of several lumps is offset lump by lump
    std::vector<TopoDS_Shape> lumps;
    for (TopExp_Explorer e(work, TopAbs_SHELL); e.More(); e.Next()) lumps.push_back(e.Current());
    // With no shell or just one, the shape goes through whole, so the loop below runs at least
    // once.
    if (lumps.size() <= 1) lumps.assign(1, work);
    Handle(BRepTools_History) history = new BRepTools_History;
    TopoDS_Compound pieces;
    BRep_Builder bb;
    bb.MakeCompound(pieces);
    TopoDS_Shape result;
    for (const TopoDS_Shape& lump : lumps) {
        BRepOffsetAPI_MakeOffsetShape maker;
        maker.PerformByJoin(lump, distance, tolerance, BRepOffset_Skin, Standard_False, Standard_False,
                            GeomAbs_Intersection);
        if (!maker.IsDone()) return statusOf(OpKind::Replace, Failure::Build);
        result = maker.Shape();
        if (result.IsNull() || !isValidShape(result)) return statusOf(OpKind::Replace, Failure::Invalid);
        TopTools_IndexedMapOfShape made;
        TopExp::MapShapes(result, TopAbs_FACE, made);
        TopTools_IndexedMapOfShape own;
        TopExp::MapShapes(lump, TopAbs_FACE, own);
        for (int k = 1; k <= own.Extent(); ++k) {
            const TopoDS_Shape& f = own(k);
            TopoDS_Shape image;
            // The first image actually present in the result wins; Generated is consulted only
            // when Modified gave none.
            for (TopTools_ListOfShape::Iterator it(maker.Modified(f)); it.More() && image.IsNull(); it.Next())
                if (made.Contains(it.Value())) image = it.Value();
            for (TopTools_ListOfShape::Iterator it(maker.Generated(f)); it.More() && image.IsNull(); it.Next())
                if (made.Contains(it.Value())) image = it.Value();
            // Without an image the history could not carry the face over to the new shape.
            if (image.IsNull()) return statusOf(OpKind::Replace, Failure::Build);
            if (!image.IsSame(f)) history->AddModified(f, image);
        }
        bb.Add(pieces, result);
    }
    // A lone lump stays as the maker returned it, without a compound around it.
    if (lumps.size() > 1) result = pieces;
    return setBodyShape(body, result, history);
}

}  // namespace gmk::ops
