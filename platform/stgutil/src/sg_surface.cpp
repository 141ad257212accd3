// B-surfaces as geometry records and back (sg_surface.h).
#include <stgutil/sg_surface.h>

#include <gmkernel/gm.h>

#include <cmath>
#include <vector>

namespace {

// Turns a kernel surface into a B-surface record and a record back into a kernel surface. On the
// way in, recordOf reads the kernel form, expands its knots and divides the weight out of the
// vertices; SgMakeKernelSurface undoes both steps on the way out. A surface that is not already a
// B-surface on the wanted box goes through a temporary one first. In both directions the record
// must pass GcIsValidSplineSurface.
constexpr double kSameBox = 1e-12;

// Meant for a form filled by GM_BSURF_ask; the form built in SgMakeKernelSurface points into local
// vectors and must not be passed here.
void freeRecord(GM_BSURF_sf_t& sf) {
    GM_MEMORY_free(sf.vertex);
    GM_MEMORY_free(sf.u_knot_mult);
    GM_MEMORY_free(sf.v_knot_mult);
    GM_MEMORY_free(sf.u_knot);
    GM_MEMORY_free(sf.v_knot);
    sf = GM_BSURF_sf_t{};
}

// The full knot vector of distinct knots and multiplicities; false when it
// does not hold `count` values.
bool fullKnots(int n, const double* knots, const int* mult, int count, double* out) {
    // The bound is tested before each write, since out has room for count values only. Knots 0, 1
    // with multiplicities 3, 3 and count 6 give 0, 0, 0, 1, 1, 1; a count of 5 or 7 gives false.
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (int m = 0; m < mult[i]; ++m) {
            if (k == count) return false;
            out[k++] = knots[i];
        }
    return k == count;
}

// Distinct knots and their multiplicities of a full knot vector.
void distinctKnots(const double* full, int count, std::vector<double>& knots, std::vector<int>& mult) {
    // Only exactly equal neighbours count as one knot, so fullKnots would restore the same values.
    // The output vectors must come in empty.
    for (int i = 0; i < count; ++i) {
        if (!knots.empty() && full[i] == knots.back()) ++mult.back();
        else knots.push_back(full[i]), mult.push_back(1);
    }
}

int recordOf(int bsurf, GcGeometryHandle* record) {
    GM_BSURF_sf_t sf{};
    if (int err = GM_BSURF_ask(bsurf, &sf)) return err;
    int err = GM_ERR_bad_argument;
    GcBSurfaceRecord* r = nullptr;
    // A periodic form leaves r null and ends as GM_ERR_bad_argument, which SgSurfaceRecordFromFace
    // takes as the sign to try two halves.
    if (!sf.is_u_periodic && !sf.is_v_periodic && (sf.vertex_dim == 3 || sf.vertex_dim == 4))
        r = GcAllocBSurfaceRecord(sf.u_degree, sf.v_degree, sf.n_u_vertices, sf.n_v_vertices);
    if (r && fullKnots(sf.n_u_knots, sf.u_knot, sf.u_knot_mult, r->nU + r->uDegree + 1, r->uKnots) &&
        fullKnots(sf.n_v_knots, sf.v_knot, sf.v_knot_mult, r->nV + r->vDegree + 1, r->vKnots)) {
        const bool rational = sf.vertex_dim == 4;
        r->rational = rational ? 1 : 0;
        const size_t n = static_cast<size_t>(r->nU) * static_cast<size_t>(r->nV);
        for (size_t i = 0; i < n; ++i) {
            const double* v = sf.vertex + i * static_cast<size_t>(sf.vertex_dim);
            const double w = rational ? v[3] : 1.0;
            double* q = r->poles + 4 * i;
            // Kernel vertices carry coordinates multiplied by the weight: 2, 4, 6, 2 is stored as
            // 1, 2, 3 with weight 2.
            q[0] = v[0] / w, q[1] = v[1] / w, q[2] = v[2] / w, q[3] = w;
        }
        if (GcIsValidSplineSurface(*r)) {
            *record = GcGeometryHandle{r, GcRecordBSurface, 0};
            // The handle owns the record now; clearing r keeps the free below from releasing it.
            r = nullptr;
            err = GM_ERR_OK;
        }
    }
    GcFreeSurfaceData(r);
    freeRecord(sf);
    return err;
}

}  // namespace

extern "C" {

int SgSurfaceRecordFromKernel(int surface, const double box[4], double tolerance, GcGeometryHandle* record) {
    if (!record || !box) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(box[i])) return GM_ERR_bad_argument;
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(surface, &cls)) return err;
    if (cls == GM_CLASS_bsurf) {
        GM_uvbox_t own{};
        if (int err = GM_SURF_ask_uvbox(surface, &own)) return err;
        bool same = true;
        for (int i = 0; i < 4; ++i) same = same && std::fabs(own.param[i] - box[i]) <= kSameBox * (1.0 + std::fabs(box[i]));
        // Already a B-surface on this box, so it is read as it stands and tolerance plays no part.
        // A bound of 1 may be off by 2e-12 and still count as the same.
        if (same) return recordOf(surface, record);
    }
    GM_uvbox_t uv{};
    for (int i = 0; i < 4; ++i) uv.param[i] = box[i];
    int bsurf = 0;
    GM_logical_t exact = 0;
    if (int err = GM_SURF_make_bsurf(surface, uv, tolerance, &bsurf, &exact)) return err;
    const int err = recordOf(bsurf, record);
    GM_ENTITY_delete(1, &bsurf);
    return err;
}

int SgMakeKernelSurface(const GcGeometryHandle* record, int* surface) {
    if (!record || !surface || record->type != GcRecordBSurface || !record->record) return GM_ERR_bad_argument;
    const auto& r = *static_cast<const GcBSurfaceRecord*>(record->record);
    if (!GcIsValidSplineSurface(r)) return GM_ERR_bad_argument;
    std::vector<double> uk, vk;
    std::vector<int> um, vm;
    distinctKnots(r.uKnots, r.nU + r.uDegree + 1, uk, um);
    distinctKnots(r.vKnots, r.nV + r.vDegree + 1, vk, vm);
    const int dim = r.rational ? 4 : 3;
    const size_t n = static_cast<size_t>(r.nU) * static_cast<size_t>(r.nV);
    std::vector<double> vertex(n * dim);
    for (size_t i = 0; i < n; ++i) {
        const double* q = r.poles + 4 * i;
        const double w = r.rational ? q[3] : 1.0;
        for (int x = 0; x < 3; ++x) vertex[i * dim + x] = q[x] * w;
        if (r.rational) vertex[i * dim + 3] = w;
    }
    GM_BSURF_sf_t sf{};
    sf.u_degree = r.uDegree;
    sf.v_degree = r.vDegree;
    sf.n_u_vertices = r.nU;
    sf.n_v_vertices = r.nV;
    sf.vertex_dim = dim;
    sf.is_rational = r.rational ? 1 : 0;
    sf.vertex = vertex.data();
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = static_cast<int>(uk.size());
    sf.n_v_knots = static_cast<int>(vk.size());
    sf.u_knot_mult = um.data();
    sf.v_knot_mult = vm.data();
    sf.u_knot = uk.data();
    sf.v_knot = vk.data();
    sf.u_knot_type = GM_KNOT_unset_c;
    sf.v_knot_type = GM_KNOT_unset_c;
    return GM_BSURF_create(&sf, surface);
}

}  // extern "C"
