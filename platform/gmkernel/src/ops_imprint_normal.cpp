// Imprints of curves along face normals: a curve that lies on a face is
// imprinted as it is; one off it is projected onto the face along its
// normals (BRepAlgo_NormalProjection) and the projection imprinted. Each
// imprint goes through GM_FACE_imprint_curve, so faces keep their tags.

#include <BRepAlgo_NormalProjection.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>
#include <cmath>

#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_geom.h"
#include "ops.h"
#include "ops_common.h"

namespace gmk::ops {
namespace {

// Imprints one curve piece on one face; the new edges are appended.
int imprintOnFace(int face, int curve, const GM_interval_t& interval, std::vector<int>& made) {
    // The imprint works on a copy, so the caller's curve entity is never handed to it. The copy is
    // deleted here only when the imprint fails.
    GM_tag_t copy = 0;
    if (int err = GM_ENTITY_copy(curve, &copy)) return err;
    int n = 0;
    GM_tag_t* edges = nullptr;
    int err = GM_FACE_imprint_curve(face, copy, interval, &n, &edges);
    if (err == GM_ERR_OK) {
        made.insert(made.end(), edges, edges + n);
        GM_MEMORY_free(edges);
        return GM_ERR_OK;
    }
    GM_ENTITY_delete(1, &copy);
    // Only a curve off the surface goes on to the projection; every other error ends the attempt
    // and reaches the caller unchanged.
    if (err != GM_ERR_curve_not_on_surf) return err;
    // Off the face: project along its normals.
    Handle(Geom_Curve) c;
    TopoDS_Shape fs;
    // The copy is already deleted, so the geometry is read from the original curve.
    if (int e2 = curveOf(curve, c)) return e2;
    if (int e2 = shapeOf(face, fs)) return e2;
    TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(c, interval.value[0], interval.value[1]);
    BRepAlgo_NormalProjection proj(fs);
    proj.Add(edge);
    // The 3D curves asked for here are what the loop below reads from each projected edge;
    // SetLimit keeps the projection within the face's boundaries. Both must be set before Build.
    proj.Compute3d(Standard_True);
    proj.SetLimit(Standard_True);
    proj.Build();
    if (!proj.IsDone()) return GM_ERR_imprint_missed;
    bool any = false;
    // One curve can project to several edges, and each is imprinted by itself over its own
    // parameter range f to l.
    for (TopExp_Explorer x(proj.Projection(), TopAbs_EDGE); x.More(); x.Next()) {
        Standard_Real f, l;
        Handle(Geom_Curve) pc = BRep_Tool::Curve(TopoDS::Edge(x.Current()), f, l);
        if (pc.IsNull()) continue;
        const int projected = newCurve(pc);
        GM_tag_t* pieces = nullptr;
        int np = 0;
        GM_interval_t iv{{f, l}};
        const int e3 = GM_FACE_imprint_curve(face, projected, iv, &np, &pieces);
        // A piece that fails is dropped with its curve and the rest go on: if one of three pieces
        // fails, the edges of the other two are kept and the result is still GM_ERR_OK.
        if (e3 != GM_ERR_OK) {
            GM_ENTITY_delete(1, &projected);
            continue;
        }
        made.insert(made.end(), pieces, pieces + np);
        GM_MEMORY_free(pieces);
        any = true;
    }
    if (!any) return GM_ERR_imprint_missed;
    return GM_ERR_OK;
}

// Runs every curve over the whole face list and collects the edges of curves[i] in made[i]. The
// list is taken by value because it grows during the work.
int imprintCurves(std::vector<int> faces, int n_curves, const GM_tag_t* curves, const GM_interval_t* intervals,
                  double tolerance, std::vector<std::vector<int>>& made) {
    if (n_curves < 0 || (n_curves > 0 && !curves)) return GM_ERR_bad_argument;
    // The finiteness test is needed for NaN, which would pass both comparisons. The bounds 0 and
    // 1.0 themselves are accepted.
    if (!std::isfinite(tolerance) || tolerance < 0 || tolerance > 1.0) return GM_ERR_bad_argument;
    // Sized up front, so a curve that hits no face still has its own, empty, entry.
    made.assign(static_cast<size_t>(n_curves), {});
    for (int i = 0; i < n_curves; ++i) {
        GM_interval_t iv{};
        if (intervals) iv = intervals[i];
        else if (int err = GM_CURVE_ask_interval(curves[i], &iv)) return err;
        // An unbounded range is refused, whether it was passed in or is the curve's own.
        if (!std::isfinite(iv.value[0]) || !std::isfinite(iv.value[1])) return GM_ERR_bad_argument;
        // Faces split as curves are imprinted: the pieces of a face are
        // faces of the list too.
        for (size_t k = 0; k < faces.size(); ++k) {
            if (!gmk::find(faces[k])) continue;
            const int body = bodyOf(faces[k]);
            std::vector<int> before;
            // The face list is copied, not referenced, because the imprint can change the topology
            // it is later compared with.
            if (const BodyTopology* t = topologyOf(body)) before = t->faces;
            std::vector<int> here;
            const int err = imprintOnFace(faces[k], curves[i], iv, here);
            // A miss on one face is normal when a curve is tried on all of them, so these two
            // errors leave the entry as it is; others stop the whole call.
            if (err && err != GM_ERR_imprint_missed && err != GM_ERR_curve_not_on_surf) return err;
            made[(size_t)i].insert(made[(size_t)i].end(), here.begin(), here.end());
            // With faces {10}, a split that gives the body 10 and 14 makes the list {10, 14}. The
            // loop rereads faces.size(), so 14 is visited by this same curve and by later ones.
            // Body faces that existed before the imprint and were not listed stay out.
            if (const BodyTopology* t = topologyOf(body))
                for (int f : t->faces)
                    if (std::find(before.begin(), before.end(), f) == before.end() &&
                        std::find(faces.begin(), faces.end(), f) == faces.end())
                        faces.push_back(f);
        }
    }
    return GM_ERR_OK;
}

// Builds one record per curve, in curve order, each with its own entity array. Without results the
// imprints stand and nothing is allocated.
int handOutRecords(const std::vector<std::vector<int>>& made, GM_imprint_normal_r_t** results) {
    if (!results) return GM_ERR_OK;
    std::vector<GM_imprint_normal_r_t> recs;
    for (const auto& m : made) {
        GM_imprint_normal_r_t r{(int)m.size(), nullptr};
        if (int err = handOut(m, &r.entities)) return err;
        recs.push_back(r);
    }
    return handOut(recs, results);
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

// The caller passes the number of records, which equals the n_curves of the imprint call. The
// entity arrays go first, since their pointers live in the records; the edges themselves stay.
int GM_imprint_normal_r_f(int n, GM_imprint_normal_r_t* records) {
    if (!records) return GM_ERR_OK;
    for (int i = 0; i < n; ++i) GM_MEMORY_free(records[i].entities);
    GM_MEMORY_free(records);
    return GM_ERR_OK;
}

int GM_FACE_imprint_cus_normal(int n_faces, const GM_tag_t* faces, int n_curves, const GM_tag_t* curves,
                               const GM_interval_t* intervals, double tolerance, const GM_imprint_normal_o_t*,
                               GM_imprint_normal_r_t** results) {
    GM_GUARD_BEGIN
    if (results) *results = nullptr;
    int body = 0;
    // This check must precede the vector built from faces and n_faces below.
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    std::vector<std::vector<int>> made;
    if (int err = imprintCurves(std::vector<int>(faces, faces + n_faces), n_curves, curves, intervals, tolerance, made))
        return err;
    return handOutRecords(made, results);
    GM_GUARD_END
}

int GM_BODY_imprint_cus_normal(GM_tag_t body, int n_curves, const GM_tag_t* curves, const GM_interval_t* intervals,
                               double tolerance, const GM_imprint_normal_o_t*, GM_imprint_normal_r_t** results) {
    GM_GUARD_BEGIN
    if (results) *results = nullptr;
    if (int err = checkClass(body, GM_CLASS_body)) return err;
    const BodyTopology* t = topologyOf(body);
    if (!t) return GM_ERR_bad_tag;
    std::vector<std::vector<int>> made;
    // The face list is copied into the call, so t is not needed once imprinting starts to change
    // the body.
    if (int err = imprintCurves(t->faces, n_curves, curves, intervals, tolerance, made)) return err;
    return handOutRecords(made, results);
    GM_GUARD_END
}

int GM_BODY_imprint_curves_normal(GM_tag_t body, int n_curves, const GM_tag_t* curves, double tolerance,
                                  int* n_new_edges, GM_tag_t** new_edges) {
    GM_GUARD_BEGIN
    if (n_new_edges) *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    if (int err = checkClass(body, GM_CLASS_body)) return err;
    const BodyTopology* t = topologyOf(body);
    if (!t) return GM_ERR_bad_tag;
    std::vector<std::vector<int>> made;
    // Null intervals make each curve use its own full range.
    if (int err = imprintCurves(t->faces, n_curves, curves, nullptr, tolerance, made)) return err;
    std::vector<int> all;
    // Joined in curve order, without marking which curve made which edge: {5, 6}, {} and {7}
    // become {5, 6, 7}.
    for (const auto& m : made) all.insert(all.end(), m.begin(), m.end());
    return handOutVec(all, n_new_edges, new_edges);
    GM_GUARD_END
}

}  // extern "C"
