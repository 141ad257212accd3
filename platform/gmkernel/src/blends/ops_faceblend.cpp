// Face-face blends: a rolling-ball blend between a left and a right face set
// of one body, made by BRepFilletAPI_MakeFillet on the edges the sets share.
// Faces that survive keep their tags through the builder's history. Also
// the parameter box of a fin on its face.

#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <Bnd_Box2d.hxx>
#include <BndLib_Add2dCurve.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <set>

#include "blend_store.h"
#include "faceblend.h"
#include "gmkernel/gm_topol.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"

using namespace gmk;

namespace {

// Bounds only the caller's radius, and a radius of exactly 1e6 still passes. With tangent-hold
// edges the radius must be 0, and the solver finds its own.
constexpr double kMaxRadius = 1e6;

// The faces of a set, all of one body: 0 or the status that refuses them.
int facesOf(int n, const GM_tag_t* faces, int* body, std::set<int>& out) {
    if (n < 1 || !faces) return GM_blend_status_bad_input_c;
    for (int i = 0; i < n; ++i) {
        if (checkClass(faces[i], GM_CLASS_face)) return GM_blend_status_bad_input_c;
        const int b = bodyOf(faces[i]);
        // *body is input as well as output: 0 until the first face sets it, then the body that
        // later faces must match. The caller passes one variable for both sets, so a right face
        // from another body than the left ones is refused here too.
        if (!b || (*body && b != *body)) return GM_blend_status_bad_input_c;
        *body = b;
        // A face listed twice counts once.
        out.insert(faces[i]);
    }
    return 0;
}

}  // namespace

extern "C" int GM_FACE_make_blend(int n_left, const GM_tag_t* left, int n_right, const GM_tag_t* right,
                                  GM_logical_t left_wall, GM_logical_t right_wall,
                                  const GM_FACE_make_blend_o_t* options, int* n_blends, GM_tag_t** blends,
                                  int* status) {
    GM_GUARD_BEGIN
    if (n_blends) *n_blends = 0;
    if (blends) *blends = nullptr;
    // The outputs are emptied before this check, so early returns hand back no blends. From here
    // *status reads bad input until a later line replaces it.
    if (!status || !options) return GM_ERR_bad_argument;
    *status = GM_blend_status_bad_input_c;
    int body = 0;
    std::set<int> L, R;
    // The comma expression stores the reason in *status and returns GM_ERR_OK: the return code
    // covers the call itself, *status covers whether a blend could be made.
    if (int st = facesOf(n_left, left, &body, L)) return *status = st, GM_ERR_OK;
    if (int st = facesOf(n_right, right, &body, R)) return *status = st, GM_ERR_OK;
    if (options->cross_section != GM_blend_xsection_circular_c) return *status = GM_blend_status_xsection_c, GM_ERR_OK;
    if (options->n_cliff_edges > 0) {
        if (!options->cliff_edges) return *status = GM_blend_status_bad_input_c, GM_ERR_OK;
        for (int k = 0; k < options->n_cliff_edges; ++k)
            if (checkClass(options->cliff_edges[k], GM_CLASS_edge) || bodyOf(options->cliff_edges[k]) != body)
                return *status = GM_blend_status_bad_input_c, GM_ERR_OK;
        // Neither route trims a blend at cliff edges: no blend rather than
        // one that runs over them.
        return *status = GM_blend_status_no_route_c, GM_ERR_OK;
    }
    const double r = options->radius;
    const bool held = options->n_tangent_edges > 0 || options->n_tangent_edges_2 > 0;
    if (held) {
        // Tangent-hold edges with radius 0: the ball's radius follows from them.
        if (r != 0.0) return *status = GM_blend_status_no_route_c, GM_ERR_OK;
        // Both lists are merged because ballHeld works out from the geometry which wall carries
        // the hold edges. If nothing is collected, it answers with a failed status.
        std::vector<int> holds;
        for (int k = 0; k < options->n_tangent_edges; ++k)
            if (options->tangent_edges) holds.push_back(options->tangent_edges[k]);
        for (int k = 0; k < options->n_tangent_edges_2; ++k)
            if (options->tangent_edges_2) holds.push_back(options->tangent_edges_2[k]);
        for (int e : holds)
            if (checkClass(e, GM_CLASS_edge) || bodyOf(e) != body) return *status = GM_blend_status_bad_input_c, GM_ERR_OK;
        std::vector<int> made;
        *status = faceblend::ballHeld(body, {L.begin(), L.end()}, {R.begin(), R.end()}, holds, left_wall != 0,
                                      right_wall != 0, made);
        return handOutVec(made, n_blends, blends);
    }
    // A radius below the modelling precision makes only a sliver.
    if (!std::isfinite(r) || !(r >= Precision::Confusion()) || r > kMaxRadius)
        return *status = GM_blend_status_bad_input_c, GM_ERR_OK;

    // The edges between the sets.
    const BodyTopology* topo = topologyOf(body);
    if (!topo) return GM_ERR_bad_tag;
    std::vector<int> common;
    for (int e : topo->edges) {
        const TNode* n = topo->node(e);
        // Only an edge with exactly two fins has one face on each side to compare with the sets.
        if (!n || n->fins.size() != 2) continue;
        const int a = topo->node(n->fins[0])->face, b = topo->node(n->fins[1])->face;
        // Fin order does not tell left from right, so both pairings are tried. With L = {7} and R
        // = {12}, an edge whose fins lie on faces 12 and 7 matches through the second pairing.
        if ((L.count(a) && R.count(b)) || (L.count(b) && R.count(a))) common.push_back(e);
    }
    if (common.empty()) {
        // No edge between the sets: the ball rolls along its own spine.
        std::vector<int> made;
        *status = faceblend::ballBetween(body, {L.begin(), L.end()}, {R.begin(), R.end()}, left_wall != 0,
                                         right_wall != 0, r, made);
        // made is empty unless a tool was applied, so a failed status comes with an empty list.
        return handOutVec(made, n_blends, blends);
    }

    TopoDS_Shape shape;
    if (int err = ops::bodyShape(body, shape)) return err;
    BRepFilletAPI_MakeFillet mk(shape);
    // Adding one edge makes OCCT take its whole smooth chain into the contour. If common is {4, 5,
    // 6} and 4 runs smoothly into 5, adding 4 records both, 5 is skipped and 6 opens contour 2.
    // Without the skip, adding 5 again would open no contour and be taken for a failure.
    std::set<int> added;
    for (int e : common) {
        if (added.count(e)) continue;
        TopoDS_Shape es;
        if (int err = shapeOf(e, es)) return err;
        const int before = mk.NbContours();
        mk.Add(r, TopoDS::Edge(es));
        // Contours count from 1, so the new total is also the index of the contour just opened. An
        // unchanged total means the builder refused the edge.
        const int ic = mk.NbContours();
        if (ic == before) return *status = GM_blend_status_failed_c, GM_ERR_OK;
        for (int i = 1; i <= mk.NbEdges(ic); ++i) {
            const int t = tagOf(body, mk.Edge(ic, i));
            // The chain would carry the blend beyond the faces between the sets.
            if (std::find(common.begin(), common.end(), t) == common.end())
                return *status = GM_blend_status_failed_c, GM_ERR_OK;
            added.insert(t);
        }
    }
    // The body still has its old shape here, so a builder exception becomes a failed status with
    // nothing to undo.
    try {
        mk.Build();
    } catch (const Standard_Failure&) {
        return *status = GM_blend_status_failed_c, GM_ERR_OK;
    }
    if (!mk.IsDone()) return *status = GM_blend_status_failed_c, GM_ERR_OK;
    TopoDS_Shape result = mk.Shape();
    // The builder may wrap its solid in a compound. A single solid is unwrapped; with several, the
    // compound is kept.
    if (TopExp_Explorer(result, TopAbs_SOLID).More() && ops::hasSolid(shape)) {
        std::vector<TopoDS_Shape> solids;
        for (TopExp_Explorer x(result, TopAbs_SOLID); x.More(); x.Next()) solids.push_back(x.Current());
        if (solids.size() == 1) result = solids.front();
    }
    // Last test before the body changes. Convexity is taken from the common edges while their tags
    // still describe the old shape.
    if (!ops::isValidShape(result) || !blendKeepsToBody(shape, result, allConvex(common)))
        return *status = GM_blend_status_failed_c, GM_ERR_OK;

    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::vector<TopoDS_Shape> made;
    std::set<int> taken;
    // FindIndex gives 0 for a face absent from the result, and taken stops a face reported by
    // several sources from being listed twice.
    auto collect = [&](const TopoDS_Shape& from) {
        for (TopTools_ListOfShape::Iterator it(mk.Generated(from)); it.More(); it.Next()) {
            const int idx = resultFaces.FindIndex(it.Value());
            if (idx && taken.insert(idx).second) made.push_back(resultFaces(idx));
        }
    };
    // Edges yield the rolled strips and vertices the corner patches between them, so strips come
    // first in the output.
    for (int e : common) {
        TopoDS_Shape es;
        if (shapeOf(e, es) == GM_ERR_OK) collect(es);
    }
    for (int v : topo->vertices) {
        TopoDS_Shape vs;
        if (shapeOf(v, vs) == GM_ERR_OK) collect(vs);
    }
    Handle(BRepTools_History) history = new BRepTools_History;
    for (int f : topo->faces) {
        TopoDS_Shape fs;
        // A face found unchanged in the result needs no history entry.
        if (shapeOf(f, fs) || resultFaces.Contains(fs)) continue;
        const TopTools_ListOfShape& mod = mk.Modified(fs);
        if (mod.IsEmpty()) {
            if (mk.IsDeleted(fs)) history->Remove(fs);
            continue;
        }
        // A wall may be split into several pieces; each one present in the result is recorded as
        // its descendant.
        for (TopTools_ListOfShape::Iterator it(mod); it.More(); it.Next())
            if (resultFaces.Contains(it.Value())) history->AddModified(fs, it.Value());
    }
    // The old topology is read only before this call. The blend faces are held as shapes until now
    // because their tags can be looked up only once the body has the result.
    if (int err = setBodyShape(body, result, history)) return err;
    std::vector<int> tags;
    for (const TopoDS_Shape& f : made)
        if (int t = tagOf(body, f)) tags.push_back(t);
    if (int err = handOutVec(tags, n_blends, blends)) return err;
    *status = GM_blend_status_done_c;
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_FIN_find_uvbox(GM_tag_t fin, GM_uvbox_t* box) {
    GM_GUARD_BEGIN
    if (!box) return GM_ERR_bad_argument;
    if (int st = checkClass(fin, GM_CLASS_fin)) return st;
    const BodyTopology* t = nullptr;
    const TNode* n = nodeOf(fin, &t);
    if (!n || !t || !n->face || !n->edge) return GM_ERR_bad_tag;
    TopoDS_Shape fs;
    if (int err = shapeOf(n->face, fs)) return err;
    const TopoDS_Face face = TopoDS::Face(fs);
    // The fin's own edge is used for its orientation: on a seam, where one edge has two curves on
    // the same face, that orientation selects which curve is returned.
    TopoDS_Edge edge = TopoDS::Edge(n->shape);
    Standard_Real f = 0, l = 0;
    Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, face, f, l);
    if (pc.IsNull()) return GM_ERR_general;
    Bnd_Box2d b;
    // The range f to l bounds curves that are infinite by nature, such as lines, and the zero
    // tolerance adds no margin to the box.
    BndLib_Add2dCurve::AddOptimal(pc, f, l, 0.0, b);
    if (b.IsVoid()) return GM_ERR_general;
    double u0, v0, u1, v1;
    b.Get(u0, v0, u1, v1);
    *box = GM_uvbox_t{{u0, v0, u1, v1}};
    return GM_ERR_OK;
    GM_GUARD_END
}
