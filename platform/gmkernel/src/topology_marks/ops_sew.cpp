// Sewing of sheet bodies along their open edges (BRepBuilderAPI_Sewing).
// The first body becomes the result and keeps its tag and the tags of its
// faces, edges and vertices; faces, edges and vertices of the other bodies
// take their attributes along.

#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include "ops_common.h"
#include "numbers.h"
#include "test_failures.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// Sheets sewn along their open edges: the sewn shape, the history of the
// faces the sewing rebuilt, and per input body each face's tag and image.
struct SewnSheets {
    TopoDS_Shape sewn;
    Handle(BRepTools_History) history = new BRepTools_History;
    std::vector<std::vector<std::pair<int, TopoDS_Shape>>> images;
};

// Reads the sheets (solids and bodies without faces are refused) and sews
// them within the gap.
int sewSheets(int n_bodies, const GM_tag_t* bodies, double gap, SewnSheets& out) {
    std::vector<TopoDS_Shape> shapes;
    for (int i = 0; i < n_bodies; ++i) {
        TopoDS_Shape s;
        if (int err = bodyShape(bodies[i], s)) return err;
        if (hasSolid(s) || !hasFace(s)) return GM_ERR_bad_body_type;
        shapes.push_back(s);
    }
    BRepBuilderAPI_Sewing sewing(gap);
    for (const auto& s : shapes) sewing.Add(s);
    sewing.Perform();
    out.sewn = sewing.SewedShape();
    if (out.sewn.IsNull()) return statusOf(OpKind::Sew, Failure::Build);
    out.images.assign(static_cast<size_t>(n_bodies), {});
    // Faces, edges and vertices: an edge's or vertex's attributes travel
    // with it like a face's (the seam edges of two sheets merge into one,
    // which keeps the first body's tag and takes the attributes of both).
    for (int i = 0; i < n_bodies; ++i) {
        for (TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
            for (TopExp_Explorer f(shapes[static_cast<size_t>(i)], kind); f.More(); f.Next()) {
                const TopoDS_Shape img = sewing.IsModifiedSubShape(f.Current())
                                             ? sewing.ModifiedSubShape(f.Current())
                                             : f.Current();
                if (img.IsNull()) continue;
                if (!img.IsSame(f.Current())) out.history->AddModified(f.Current(), img);
                out.images[static_cast<size_t>(i)].emplace_back(tagOf(bodies[i], f.Current()), img);
            }
        }
    }
    return GM_ERR_OK;
}

}  // namespace

extern "C" int GM_BODY_sew_bodies(int n_bodies, const GM_tag_t* bodies, double gap, GM_tag_t* sewn, int* n_unsewn,
                                  GM_tag_t** unsewn) {
    GM_GUARD_BEGIN
    if (sewn) *sewn = 0;
    if (n_unsewn) *n_unsewn = 0;
    if (unsewn) *unsewn = nullptr;
    if (int due = 0; failureDue("GM_BODY_sew_bodies", &due)) return due;
    if (n_bodies <= 0 || !bodies || !(gap > 0) || !num::tolerance(gap)) return GM_ERR_bad_argument;
    if (samePartition(bodies[0], n_bodies - 1, bodies + 1)) return GM_ERR_bad_argument;
    SewnSheets sheets;
    if (int err = sewSheets(n_bodies, bodies, gap, sheets)) return err;
    TopoDS_Shape result = sheets.sewn;
    const Handle(BRepTools_History)& history = sheets.history;
    const auto& images = sheets.images;

    // A closed shell becomes a solid.
    std::vector<TopoDS_Shape> shells;
    for (TopExp_Explorer s(result, TopAbs_SHELL); s.More(); s.Next()) shells.push_back(s.Current());
    if (shells.size() == 1 && BRep_Tool::IsClosed(shells.front())) {
        BRepBuilderAPI_MakeSolid mk(TopoDS::Shell(shells.front()));
        if (mk.IsDone()) {
            TopoDS_Solid solid = mk.Solid();
            BRepLib::OrientClosedSolid(solid);
            result = solid;
        }
    } else if (shells.size() == 1) {
        result = shells.front();
    }
    if (!isValidShape(result)) return statusOf(OpKind::Sew, Failure::Invalid);

    if (int err = setBodyShape(bodies[0], result, history)) return err;
    for (int i = 1; i < n_bodies; ++i) {
        for (const auto& [tag, img] : images[i]) {
            const int to = tagOf(bodies[0], img);
            if (tag && to) transferAttributes(tag, to, true);
        }
        erase(bodies[i]);
    }
    if (sewn) *sewn = bodies[0];
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_BODY_sew_connected(int n_bodies, const GM_tag_t* bodies, double gap, int* n_out,
                                  GM_tag_t** bodies_out) {
    GM_GUARD_BEGIN
    if (n_out) *n_out = 0;
    if (bodies_out) *bodies_out = nullptr;
    if (n_bodies <= 0 || !bodies || !n_out || !bodies_out || !(gap > 0) || !num::tolerance(gap))
        return GM_ERR_bad_argument;
    for (int i = 0; i < n_bodies; ++i)
        for (int j = 0; j < i; ++j)
            if (bodies[i] == bodies[j]) return GM_ERR_bad_argument;
    if (samePartition(bodies[0], n_bodies - 1, bodies + 1)) return GM_ERR_bad_argument;
    SewnSheets sheets;
    if (int err = sewSheets(n_bodies, bodies, gap, sheets)) return err;
    const TopoDS_Shape& sewnShape = sheets.sewn;
    const Handle(BRepTools_History)& history = sheets.history;
    const auto& images = sheets.images;
    // The pieces, closed shells made solid; the piece of the first body's
    // first face leads.
    std::vector<TopoDS_Shape> pieces;
    connectedPieces(sewnShape, pieces);
    if (pieces.empty()) return statusOf(OpKind::Sew, Failure::Build);
    for (auto& piece : pieces) {
        TopoDS_Shape shell;
        int shells = 0;
        for (TopExp_Explorer s(piece, TopAbs_SHELL); s.More(); s.Next()) {
            shell = s.Current();
            ++shells;
        }
        if (shells == 1 && BRep_Tool::IsClosed(shell)) {
            BRepBuilderAPI_MakeSolid mk(TopoDS::Shell(shell));
            if (mk.IsDone()) {
                TopoDS_Solid solid = mk.Solid();
                BRepLib::OrientClosedSolid(solid);
                piece = solid;
            }
        } else if (shells == 1) {
            piece = shell;
        }
        if (!isValidShape(piece)) return statusOf(OpKind::Sew, Failure::Invalid);
    }
    if (!images[0].empty()) {
        const TopoDS_Shape& lead = images[0].front().second;
        for (size_t k = 0; k < pieces.size(); ++k) {
            bool holds = false;
            for (TopExp_Explorer f(pieces[k], TopAbs_FACE); f.More() && !holds; f.Next()) holds = f.Current().IsSame(lead);
            if (holds) {
                std::swap(pieces[0], pieces[k]);
                break;
            }
        }
    }
    // Everything into the first body, the attributes of the others' faces
    // carried over, then one body per piece.
    if (int err = setBodyShape(bodies[0], pieces.size() == 1 ? pieces.front() : compoundOf(pieces), history))
        return err;
    for (int i = 1; i < n_bodies; ++i) {
        for (const auto& [tag, img] : images[i]) {
            const int to = tagOf(bodies[0], img);
            if (tag && to) transferAttributes(tag, to, true);
        }
        erase(bodies[i]);
    }
    std::vector<int> out;
    if (int err = separatePieces(bodies[0], out)) return err;
    return handOutVec(out, n_out, bodies_out);
    GM_GUARD_END
}
