// Raw OCCT counterparts of a drafted boss and of a prism cut (see
// treatment_testkit.h).

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRep_Tool.hxx>
#include <BRepOffsetAPI_DraftAngle.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Pln.hxx>

#include <cmath>

#include "gmkernel/gm_taper.h"
#include "gmkernel/treatment_testkit.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// Builds a drafted square boss and fuses it to a block or a body, or cuts a box from a body, and
// reports the face count of the result. Both boss entry points differ only in their base shape and
// share fuseBoss, which has draftedBoss make the tool first. Faces are counted through an indexed
// map, so one shared by two solids counts once. The count is written only after the boolean has
// succeeded.
int countFaces(const TopoDS_Shape& s) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(s, TopAbs_FACE, faces);
    return faces.Extent();
}

}  // namespace

namespace {

// A square boss of side a at (x, y) standing at height h, of height hb,
// its four sides drafted by angle about the plane z = h along +z.
int draftedBoss(double h, double x, double y, double a, double hb, double angle, TopoDS_Shape& out) {
    const TopoDS_Shape boss = BRepPrimAPI_MakeBox(gp_Pnt(x, y, h), a, a, hb).Shape();
    BRepOffsetAPI_DraftAngle draft(boss);
    // The neutral plane lies at the foot of the boss, so the base square keeps its size while the
    // upper edges move. With hb 5 and an angle of 0.1 radians each side shifts by 5 * tan(0.1),
    // about 0.5, at the top.
    const gp_Pln neutral(gp_Pnt(0, 0, h), gp::DZ());
    for (TopExp_Explorer e(boss, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face& f = TopoDS::Face(e.Current());
        TopTools_IndexedMapOfShape v;
        TopExp::MapShapes(f, TopAbs_VERTEX, v);
        // A box side has corners at two heights, while the top and bottom have all theirs at one.
        // Finding one pair of vertices that differ in z is therefore enough to pick the four faces
        // to draft.
        bool vertical = false;
        for (int i = 1; i <= v.Extent() && !vertical; ++i)
            for (int j = i + 1; j <= v.Extent() && !vertical; ++j) {
                const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v(i))), q = BRep_Tool::Pnt(TopoDS::Vertex(v(j)));
                vertical = std::fabs(p.Z() - q.Z()) > 1e-9;
            }
        if (!vertical) continue;
        draft.Add(f, gp::DZ(), angle, neutral, Standard_True);
        // AddDone is asked after each face, so a face that cannot take the draft stops the work
        // before Build.
        if (!draft.AddDone()) return GM_ERR_taper_failed;
    }
    draft.Build();
    if (!draft.IsDone()) return GM_ERR_taper_failed;
    out = draft.Shape();
    return GM_ERR_OK;
}

// The boss starts exactly at height h, so it shares a plane with the base only where the base has
// a face at that height.
int fuseBoss(const TopoDS_Shape& base, double h, double x, double y, double a, double hb, double angle,
             int* n_faces) {
    TopoDS_Shape boss;
    if (int err = draftedBoss(h, x, y, a, hb, angle, boss)) return err;
    BRepAlgoAPI_Fuse fuse(base, boss);
    if (!fuse.IsDone()) return GM_ERR_bool_failed;
    *n_faces = countFaces(fuse.Shape());
    return GM_ERR_OK;
}

}  // namespace

extern "C" int GM_TEST_raw_drafted_boss(double lx, double ly, double h, double x, double y, double a, double hb,
                                        double angle, int* n_faces) {
    GM_GUARD_BEGIN
    if (!n_faces) return GM_ERR_bad_argument;
    // The block runs from the origin up to z = h, which puts its top face in the plane the boss
    // stands on.
    return fuseBoss(BRepPrimAPI_MakeBox(lx, ly, h).Shape(), h, x, y, a, hb, angle, n_faces);
    GM_GUARD_END
}

extern "C" int GM_TEST_raw_drafted_boss_on(GM_tag_t body, double h, double x, double y, double a, double hb,
                                           double angle, int* n_faces) {
    GM_GUARD_BEGIN
    if (!n_faces) return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    return fuseBoss(shape, h, x, y, a, hb, angle, n_faces);
    GM_GUARD_END
}

// The tool spans x to x + w, y to y + d and z0 to z1. Writing the height test as !(z1 > z0) also
// turns away NaN, which z1 <= z0 would let through.
extern "C" int GM_TEST_raw_prism_cut(GM_tag_t body, double x, double y, double w, double d, double z0, double z1,
                                     int* n_faces) {
    GM_GUARD_BEGIN
    if (!n_faces || !(z1 > z0)) return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    const TopoDS_Shape tool = BRepPrimAPI_MakeBox(gp_Pnt(x, y, z0), w, d, z1 - z0).Shape();
    BRepAlgoAPI_Cut cut(shape, tool);
    if (!cut.IsDone()) return GM_ERR_bool_failed;
    *n_faces = countFaces(cut.Shape());
    return GM_ERR_OK;
    GM_GUARD_END
}
