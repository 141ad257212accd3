// Feature utilities of drafts (fu_draft.h).

#include <featutil/fu_draft.h>

#include <gmkernel/gm_entity.h>
#include <gmkernel/gm_topol.h>

#include <cmath>
#include <vector>

#include "heavy_call.h"

extern "C" {

int FuFaceTaper(int n, const int* faces, const int* references, GM_vector_t direction, double angle,
                double tolerance, const GM_FACE_taper_o_t* options, GM_track_r_t* tracking,
                GM_TOPOL_local_r_t* results) {
    fu::KernelCall call("FuFaceTaper");
    // The lists are noted when both are there to be read. The kernel gets the arguments unchanged
    // in either case and judges them itself.
    if (n > 0 && faces && references) call.note("faces", n, faces).note("references", n, references);
    return call.done(GM_FACE_taper(n, faces, references, direction, angle, tolerance, options, tracking, results));
}

// A face is intersected directly. A bare surface is first made into a temporary sheet body over
// its parameter box, and that sheet's first face stands in for it. Any other class is refused.
int FuFaceIntersectFace(int face, int other, const FuIntersectOptions* options, int* n_curves, int** curves,
                        GM_interval_t** bounds) {
    (void)options;
    if (!n_curves || !curves || !bounds) return GM_ERR_bad_argument;
    *n_curves = 0;
    *curves = nullptr;
    *bounds = nullptr;
    int cls = 0;
    int err = GM_ENTITY_ask_class(other, &cls);
    if (err) return err;
    GM_FACE_intersect_face_o_t o{1};
    if (cls == GM_CLASS_face) return GM_FACE_intersect_face(face, other, &o, n_curves, curves, bounds);
    if (!GM_CLASS_is_surface(cls)) return GM_ERR_wrong_class;
    GM_uvbox_t box{};
    if ((err = GM_SURF_ask_uvbox(other, &box))) return err;
    GM_tag_t sheet = 0;
    if ((err = GM_SURF_make_sheet_body(other, box, &sheet))) return err;
    int n = 0;
    GM_tag_t* sheetFaces = nullptr;
    err = GM_BODY_ask_faces(sheet, &n, &sheetFaces);
    if (!err && n > 0) err = GM_FACE_intersect_face(face, sheetFaces[0], &o, n_curves, curves, bounds);
    // a curve of the sheet's own edges would go with the sheet: free copies
    for (int i = 0; !err && i < *n_curves; ++i) {
        // The sheet is deleted below, so each curve is swapped for a copy that does not depend on
        // it. The tag in the array is replaced after the copy exists.
        GM_tag_t copy = 0;
        err = GM_ENTITY_copy((*curves)[i], &copy);
        if (!err) {
            GM_ENTITY_delete(1, &(*curves)[i]);  // refused for an edge's curve
            (*curves)[i] = copy;
        }
    }
    GM_MEMORY_free(sheetFaces);
    // Must come after the copy loop, as curves belonging to the sheet's edges disappear with it.
    GM_ENTITY_delete(1, &sheet);
    return err;
}

// A curve is accepted when all its samples lie on the face; one sample off the face gives 0 with
// GM_ERR_OK. What the curve does between two samples is not tested.
int FuFindDraftPivotCurves(int face, int curve, GM_interval_t bounds, int* accepted) {
    if (!accepted) return GM_ERR_bad_argument;
    *accepted = 0;
    if (!std::isfinite(bounds.value[0]) || !std::isfinite(bounds.value[1])) return GM_ERR_bad_argument;
    const int samples = 17;
    std::vector<GM_vector_t> points(samples);
    for (int k = 0; k < samples; ++k) {
        // Dividing by samples - 1 puts both ends among the samples. Bounds 0 to 8 give steps of
        // 0.5, from t = 0 at k = 0 to t = 8 at k = 16.
        const double t = bounds.value[0] + (bounds.value[1] - bounds.value[0]) * k / (samples - 1);
        if (int err = GM_CURVE_eval(curve, t, 0, &points[k])) return err;
    }
    GM_FACE_contains_vectors_o_t o{};
    o.o_t_version = 2;
    o.n_vectors = samples;
    o.vectors = points.data();
    o.have_tolerance = 1;
    o.tolerance = 1e-5;
    std::vector<int> topols(samples, 0);
    if (int err = GM_FACE_contains_vectors(face, &o, topols.data())) return err;
    int on = 0;
    // A zero topol means the point is off the face, so the sum counts the samples that are on it.
    for (int t : topols) on += t != 0;
    *accepted = on == samples ? 1 : 0;
    return GM_ERR_OK;
}

}  // extern "C"
