// Record operations of the geometry library for wraps and curve merges
// (sg_record_ops.h).
#include <stgutil/sg_record_ops.h>

#include <geomcore/gc_chains.h>
#include <geomcore/gc_objects.h>
#include <gmkernel/gm.h>
#include <stgutil/stgutil.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The span across its line below which a record is straight.
constexpr double kStraightTolerance = 1e-9;
// Knot vectors of two surfaces agree across a side when, scaled to [0, 1],
// no knot differs by more than this.
constexpr double kSameKnot = 1e-9;
// Weights of two surfaces agree along a side to this relative difference.
constexpr double kSameWeight = 1e-9;

bool finite3(const tagGPosition& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Takes 0 as nothing to delete and leaves 0 behind, so callers can clean up after a step that
// failed early.
void deleteCurve(int& curve) {
    if (curve) GM_ENTITY_delete(1, &curve);
    curve = 0;
}

// The point of a kernel curve at t.
int pointAt(int curve, double t, double out[3]) {
    GM_vector_t p[1]{};
    if (int err = GM_CURVE_eval(curve, t, 0, p)) return err;
    for (int c = 0; c < 3; ++c) out[c] = p[0].coord[c];
    return GM_ERR_OK;
}

// ---- surface grids --------------------------------------------------------------------

// A B-spline surface as plain arrays, pole (i, j) at 4 * (i * nV + j).
struct Grid {
    int uDeg = 0, vDeg = 0, nU = 0, nV = 0, rational = 0;
    // Each pole is x, y, z and weight, with the coordinates not multiplied by the weight; the
    // weight slot is there even when rational is 0.
    std::vector<double> poles, uKnots, vKnots;
};

Grid gridOf(const GcBSurfaceRecord& s) {
    Grid g;
    g.uDeg = s.uDegree, g.vDeg = s.vDegree, g.nU = s.nU, g.nV = s.nV, g.rational = s.rational;
    g.poles.assign(s.poles, s.poles + 4 * static_cast<size_t>(s.nU) * static_cast<size_t>(s.nV));
    g.uKnots.assign(s.uKnots, s.uKnots + s.nU + s.uDegree + 1);
    g.vKnots.assign(s.vKnots, s.vKnots + s.nV + s.vDegree + 1);
    return g;
}

// j runs fastest, so a row of constant i is one block of nV poles; with nV = 3, pole (2, 1) starts
// at 4 * 7 = 28.
const double* pole(const Grid& g, int i, int j) { return &g.poles[4 * (static_cast<size_t>(i) * g.nV + j)]; }

// Swaps the roles of u and v, so that sameRow and joined need to work along u only.
Grid transposed(const Grid& g) {
    Grid t = g;
    std::swap(t.uDeg, t.vDeg), std::swap(t.nU, t.nV), std::swap(t.uKnots, t.vKnots);
    for (int i = 0; i < g.nU; ++i)
        for (int j = 0; j < g.nV; ++j) std::memcpy(&t.poles[4 * (static_cast<size_t>(j) * t.nV + i)], pole(g, i, j), 4 * sizeof(double));
    return t;
}

// Reflects the knots about the middle of their range, so they still ascend and keep their first
// and last values: 0, 0, 1, 3, 3 becomes 0, 0, 2, 3, 3.
std::vector<double> mirrored(const std::vector<double>& k) {
    std::vector<double> m(k.size());
    const double sum = k.front() + k.back();
    for (size_t i = 0; i < k.size(); ++i) m[i] = sum - k[k.size() - 1 - i];
    return m;
}

Grid reversedU(const Grid& g) {
    Grid r = g;
    r.uKnots = mirrored(g.uKnots);
    for (int i = 0; i < g.nU; ++i)
        for (int j = 0; j < g.nV; ++j) std::memcpy(&r.poles[4 * (static_cast<size_t>(i) * g.nV + j)], pole(g, g.nU - 1 - i, j), 4 * sizeof(double));
    return r;
}

Grid reversedV(const Grid& g) { return transposed(reversedU(transposed(g))); }

// Compares knots by their relative place, so 0, 0, 1, 2, 2 matches 0, 0, 5, 10, 10. A vector with
// no length matches nothing, which also keeps the divisions below from dividing by zero.
bool sameScaledKnots(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    const double la = a.back() - a.front(), lb = b.back() - b.front();
    if (!(la > 0) || !(lb > 0)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs((a[i] - a.front()) / la - (b[i] - b.front()) / lb) > kSameKnot) return false;
    return true;
}

// Whether row `ia` of a (along v) and row `ib` of b are the same boundary.
bool sameRow(const Grid& a, int ia, const Grid& b, int ib, double tolerance) {
    if (a.vDeg != b.vDeg || a.nV != b.nV || a.uDeg != b.uDeg || !sameScaledKnots(a.vKnots, b.vKnots)) return false;
    for (int j = 0; j < a.nV; ++j) {
        const double *p = pole(a, ia, j), *q = pole(b, ib, j);
        if (std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) > tolerance) return false;
        // Weights are compared as they are, not up to a common factor: two rows of the same shape
        // whose weights differ by a factor of 2 do not match.
        if (std::fabs(p[3] - q[3]) > kSameWeight * std::fabs(p[3])) return false;
    }
    return true;
}

// a followed by b along u, b's first row dropped for a's last (a C0 joint
// of multiplicity degree); b's knots shifted to start where a's end.
Grid joined(const Grid& a, const Grid& b) {
    Grid g = a;
    const int p = a.uDeg;
    g.nU = a.nU + b.nU - 1;
    g.rational = (a.rational || b.rational) ? 1 : 0;
    g.uKnots.assign(a.uKnots.begin(), a.uKnots.end() - 1);  // the joint knot p times
    const double shift = a.uKnots.back() - b.uKnots.front();
    // Skips the first p + 1 knots of b, which repeat the joint, so b must be clamped there. With p
    // = 1, 0, 0, 1, 1 followed by 0, 0, 2, 2 gives 0, 0, 1, 3, 3: five knots for three rows.
    for (size_t i = static_cast<size_t>(p) + 1; i < b.uKnots.size(); ++i) g.uKnots.push_back(b.uKnots[i] + shift);
    g.poles.insert(g.poles.end(), b.poles.begin() + 4 * b.nV, b.poles.end());
    return g;
}

void shiftU(Grid& g, double by) {
    for (double& k : g.uKnots) k += by;
}

// The merge of acc with s along a whole side of acc, or false.
bool mergeWith(const Grid& acc, const Grid& s, double tolerance, Grid* out) {
    // a is acc as it stands, then transposed, so testing its first and last rows covers all four
    // sides.
    for (int flipA = 0; flipA < 2; ++flipA) {
        const Grid a = flipA ? transposed(acc) : acc;
        // The three bits of k give the eight ways to lay b: 4 transposes, 1 reverses u, 2 reverses
        // v. With k = 5, s is transposed and then its new u is reversed.
        for (int k = 0; k < 8; ++k) {
            Grid b = (k & 4) ? transposed(s) : s;
            if (k & 1) b = reversedU(b);
            if (k & 2) b = reversedV(b);
            if (a.uDeg != b.uDeg) continue;
            if (b.vKnots.front() != a.vKnots.front() || b.vKnots.back() != a.vKnots.back()) {
                // Take a's v parameters across the joint.
                if (!sameScaledKnots(a.vKnots, b.vKnots)) continue;
                // joined keeps the v knots of its first argument, which is b in the second case
                // below, so b has to carry a's values before either join.
                b.vKnots = a.vKnots;
            }
            // Tried before the opposite end, so when b in this position meets a at both ends, it
            // is put after a.
            if (sameRow(a, a.nU - 1, b, 0, tolerance)) {
                Grid g = joined(a, b);
                *out = flipA ? transposed(g) : g;
                return true;
            }
            if (sameRow(a, 0, b, b.nU - 1, tolerance)) {
                Grid g = joined(b, a);
                // joined starts at b's range here, so the result is moved until a's part has its
                // old parameters: b on 0 to 2 with a on 0 to 1 gives 0 to 3, then -2 to 1.
                shiftU(g, a.uKnots.front() - b.uKnots.back());
                *out = flipA ? transposed(g) : g;
                return true;
            }
        }
    }
    return false;
}

// The caller owns the result. Null means that allocation failed or that the grid did not pass the
// validity test, in which case the record is freed here.
GcBSurfaceRecord* recordOf(const Grid& g) {
    GcBSurfaceRecord* r = GcAllocBSurfaceRecord(g.uDeg, g.vDeg, g.nU, g.nV);
    if (!r) return nullptr;
    r->rational = g.rational;
    std::memcpy(r->poles, g.poles.data(), g.poles.size() * sizeof(double));
    std::memcpy(r->uKnots, g.uKnots.data(), g.uKnots.size() * sizeof(double));
    std::memcpy(r->vKnots, g.vKnots.data(), g.vKnots.size() * sizeof(double));
    if (!GcIsValidSplineSurface(*r)) {
        GcFreeSurfaceData(r);
        return nullptr;
    }
    return r;
}

}  // namespace

extern "C" {

// ---- curve records ----------------------------------------------------------------------

int GcConvertToSplineCurve(const GcGeometryHandle* curve, double tolerance, tagGUnitVector* normal, int* status) {
    // Fits a plane to the curve and hands back its normal; no spline is made. A degenerate fit is
    // reported as GC_STATUS_NO_PLANE, while a fit of a class other than 1 becomes
    // GC_STATUS_DEGENERATE, so callers can tell the two apart.
    int st = GC_STATUS_BAD_ARGUMENT;
    if (curve && normal && std::isfinite(tolerance) && tolerance > 0) {
        tagGPosition origin{};
        int fitClass = 0, fitStatus = 0;
        st = GcFitPlane(1, curve, kStraightTolerance, tolerance, &origin, normal, &fitClass, &fitStatus);
        if (st == GC_STATUS_DEGENERATE) st = GC_STATUS_NO_PLANE;
        else if (st == GC_STATUS_OK && fitClass != 1) st = GC_STATUS_DEGENERATE;
    }
    if (status) *status = st;
    return st;
}

// The tangent is scaled to unit length, so where the derivative vanishes a call that asks for it
// fails and writes nothing; a call for the point alone still succeeds there.
int GcCurveEvaluateAt(const GcGeometryHandle* curve, double t, tagGPosition* point, tagGUnitVector* tangent) {
    if (!curve || !std::isfinite(t)) return GC_STATUS_BAD_ARGUMENT;
    tagGPosition p{};
    tagGVector d{};
    if (int st = GcCurveEvaluate(*curve, t, &p, &d)) return st;
    const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (tangent) {
        if (!(len > 0) || !std::isfinite(len)) return GC_STATUS_DEGENERATE;
        *tangent = tagGUnitVector{d.x / len, d.y / len, d.z / len};
    }
    if (point) *point = p;
    return GC_STATUS_OK;
}

int GcDistancePointToCurve(const GcGeometryHandle* curve, const tagGPosition* point, double* distance, int* status) {
    int st = GC_STATUS_BAD_ARGUMENT;
    if (curve && point && distance && finite3(*point)) {
        double t = 0;
        tagGPosition q{};
        st = GcCurveParamOfPointOn(*curve, *point, &t);
        if (st == GC_STATUS_OK) st = GcCurvePointAt(*curve, t, &q);
        if (st == GC_STATUS_OK) *distance = std::hypot(point->x - q.x, point->y - q.y, point->z - q.z);
    }
    if (status) *status = st;
    return st;
}

int SgProjectCurveRecord(int curve, const GM_interval_t* interval, double tolerance, GcGeometryHandle* record) {
    if (!interval || !record || !std::isfinite(tolerance) || !(tolerance > 0)) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    const double t0 = interval->value[0], t1 = interval->value[1];
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t0 < t1)) return GM_ERR_bad_argument;
    int bcurve = 0;
    GM_logical_t exact = 0;
    if (int err = GM_CURVE_make_bcurve(curve, *interval, nullptr, tolerance, &bcurve, &exact)) return err;
    // Reading over the B-curve's own interval avoids relying on the kernel to keep the caller's
    // parameters.
    GM_interval_t own{};
    int err = GM_CURVE_ask_interval(bcurve, &own);
    if (err == GM_ERR_OK) err = SgCurveRecordFromCurveInterval(bcurve, own.value, tolerance, record);
    deleteCurve(bcurve);
    return err;
}

// ---- cut and merge ------------------------------------------------------------------------

void GcMergeOp471(const SgCurveData* record, double start, double end, SgCurveData* piece, int* status) {
    // Cuts the stretch from start to end out of the record by way of two temporary kernel curves.
    // piece is cleared first without freeing anything it pointed to, so the caller must release
    // old contents beforehand.
    int st = GC_STATUS_BAD_ARGUMENT;
    if (piece) std::memset(piece, 0, sizeof(*piece));
    if (record && piece && std::isfinite(start) && std::isfinite(end) && start < end) {
        int curve = 0, cut = 0;
        GM_interval_t whole{};
        st = SgMakeKernelCurve(record, record->type, &curve, &whole);
        if (st == GM_ERR_OK) {
            // Room for rounding at the ends of the range: a parameter length of 9 allows 1e-11
            // beyond either end, and anything further out is refused.
            const double slack = 1e-12 * (1.0 + std::fabs(whole.value[1] - whole.value[0]));
            if (start < whole.value[0] - slack || end > whole.value[1] + slack) st = GC_STATUS_BAD_ARGUMENT;
        }
        GM_logical_t exact = 0;
        if (st == GM_ERR_OK) st = GM_CURVE_make_bcurve(curve, GM_interval_t{{start, end}}, nullptr, 1e-9, &cut, &exact);
        if (st == GM_ERR_OK) st = SgCurveRecordFromBCurve(cut, piece);
        deleteCurve(cut);
        deleteCurve(curve);
    }
    if (status) *status = st;
}

// Joins the pieces end to end in the order given; other orders and corner treatments are refused.
// Each piece becomes a kernel curve, the curves are combined, and the merged record is read from
// the result.
void GcMergeOp411(int n, const SgCurveData* pieces, int order, double gap, int corners, SgCurveData* merged,
                  int* status) {
    int st = GC_STATUS_BAD_ARGUMENT;
    if (merged) std::memset(merged, 0, sizeof(*merged));
    if (n >= 1 && pieces && merged && order == GC_MERGE_in_order && corners == GC_MERGE_keep_corners &&
        std::isfinite(gap) && gap > 0) {
        std::vector<int> curves;
        st = GC_STATUS_OK;
        double lastEnd[3] = {0, 0, 0};
        for (int i = 0; i < n && st == GC_STATUS_OK; ++i) {
            // A shallow copy whose pole pointer is later aimed at a local array, so the caller's
            // pieces stay unchanged.
            SgCurveData p = pieces[i];
            if (!p.poles || p.n_poles < 2) {
                st = GC_STATUS_BAD_ARGUMENT;
                break;
            }
            std::vector<double> poles(p.poles, p.poles + 3 * static_cast<size_t>(p.n_poles));
            if (i > 0) {
                const double d = std::hypot(poles[0] - lastEnd[0], poles[1] - lastEnd[1], poles[2] - lastEnd[2]);
                // Written as a negation so that a distance that is not a number also counts as too
                // far.
                if (!(d <= gap)) {
                    st = GC_STATUS_DEGENERATE;
                    break;
                }
                // A clamped piece starts at its first pole: move it onto the end.
                for (int c = 0; c < 3; ++c) poles[static_cast<size_t>(c)] = lastEnd[c];
            }
            p.poles = poles.data();
            int curve = 0;
            GM_interval_t interval{};
            st = SgMakeKernelCurve(&p, p.type, &curve, &interval);
            if (st != GM_ERR_OK) break;
            curves.push_back(curve);
            // The end is evaluated on the curve just built, so the next piece is moved onto what
            // the kernel really holds, and only starts are moved.
            st = pointAt(curve, interval.value[1], lastEnd);
        }
        int combined = 0;
        if (st == GC_STATUS_OK) st = GM_BCURVE_combine(n, curves.data(), &combined);
        if (st == GC_STATUS_OK) st = SgCurveRecordFromBCurve(combined, merged);
        deleteCurve(combined);
        if (!curves.empty()) GM_ENTITY_delete(static_cast<int>(curves.size()), curves.data());
    }
    if (status) *status = st;
}

// Seventeen significant digits are enough to read a double back exactly. Knots are written as
// value:multiplicity; missing arrays are skipped, though their counts are still printed.
int GcWriteCurve(std::FILE* file, const SgCurveData* r) {
    if (!file || !r) return GC_STATUS_BAD_ARGUMENT;
    std::fprintf(file, "type %d degree %d poles %d rational %d\n", r->type, r->degree, r->n_poles, r->rational);
    std::fprintf(file, "interval %.17g %.17g\n", r->interval[0], r->interval[1]);
    std::fprintf(file, "knots %d", r->n_knots);
    for (int i = 0; r->knots && r->mults && i < r->n_knots; ++i) std::fprintf(file, " %.17g:%d", r->knots[i], r->mults[i]);
    std::fprintf(file, "\n");
    for (int i = 0; r->poles && i < r->n_poles; ++i) {
        const double* p = r->poles + 3 * i;
        const double w = (r->rational && r->weights) ? r->weights[i] : 1.0;
        std::fprintf(file, "%d %.17g %.17g %.17g %.17g\n", i, p[0], p[1], p[2], w);
    }
    return GC_STATUS_OK;
}

// ---- surfaces -------------------------------------------------------------------------------

int SgSurfaceRecordFromFace(int face, int reserved, int bspline, double tolerance, GcGeometryHandle* record) {
    if (!record || reserved != 0 || bspline != 1) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    int surf = 0;
    if (int err = GM_FACE_ask_surf(face, &surf)) return err;
    if (!surf) return GM_ERR_bad_argument;
    GM_uvbox_t box{};
    if (int err = GM_FACE_find_uvbox(face, &box)) return err;
    const int err = SgSurfaceRecordFromKernel(surf, box.param, tolerance, record);
    // Success leaves here too. Only GM_ERR_bad_argument, which the record reader gives for a
    // periodic form, goes on to the halves; if those fail with the same code or do not merge, this
    // first error is returned.
    if (err != GM_ERR_bad_argument) return err;
    // A face all round a periodic surface has a periodic B-spline form: make
    // the two halves of its box across the periodic direction (each clamped)
    // and join them in the middle.
    for (int lo = 0; lo < 2; ++lo) {
        // param holds the low u and v, then the high u and v, so hi is the other bound of the same
        // direction. A box of 0, 0, 6, 1 split in u gives 0, 0, 3, 1 and 3, 0, 6, 1.
        const int hi = lo + 2;
        double halves[2][4];
        for (int k = 0; k < 2; ++k) std::memcpy(halves[k], box.param, sizeof halves[k]);
        halves[0][hi] = halves[1][lo] = 0.5 * (box.param[lo] + box.param[hi]);
        GcGeometryHandle parts[2] = {{nullptr, 0, 0}, {nullptr, 0, 0}};
        int result = GM_ERR_OK;
        for (int k = 0; k < 2 && result == GM_ERR_OK; ++k)
            result = SgSurfaceRecordFromKernel(surf, halves[k], tolerance, &parts[k]);
        GcBSurfaceRecord* merged = nullptr;
        if (result == GM_ERR_OK) {
            const GcBSurfaceRecord* in[2] = {static_cast<const GcBSurfaceRecord*>(parts[0].record),
                                             static_cast<const GcBSurfaceRecord*>(parts[1].record)};
            S3MergeSurfaces(2, in, tolerance, &merged, nullptr);
        }
        // merged holds its own arrays, so both parts can go whether or not the join worked.
        for (GcGeometryHandle& part : parts) GcFreeSurface(&part);
        if (merged) {
            *record = GcGeometryHandle{merged, GcRecordBSurface, 0};
            return GM_ERR_OK;
        }
        if (result != GM_ERR_OK && result != GM_ERR_bad_argument) return result;
    }
    return err;
}

int GcOp257(const GcGeometryHandle* record, GcBSurfaceRecord** surface) {
    if (!surface) return GC_STATUS_BAD_ARGUMENT;
    *surface = nullptr;
    if (!record || record->type != GcRecordBSurface || !record->record) return GC_STATUS_BAD_ARGUMENT;
    return GcCopySplineSurface(static_cast<const GcBSurfaceRecord*>(record->record), surface);
}

int GcSurfaceOperation(const GcBSurfaceRecord* surface, int operation, GcGeometryHandle* record) {
    if (!record) return GC_STATUS_BAD_ARGUMENT;
    *record = GcGeometryHandle{nullptr, 0, 0};
    if (!surface || operation != GC_SURFACE_make_record) return GC_STATUS_BAD_ARGUMENT;
    GcBSurfaceRecord* copy = nullptr;
    if (int st = GcCopySplineSurface(surface, &copy)) return st;
    *record = GcGeometryHandle{copy, GcRecordBSurface, 0};
    return GC_STATUS_OK;
}

// Grows one surface from the first input by joining the others to it along whole sides. The inputs
// are copied into grids and stay unchanged, and status, when given, gets the same value as the
// return.
int S3MergeSurfaces(int n, const GcBSurfaceRecord* const* surfaces, double tolerance, GcBSurfaceRecord** merged,
                    int* status) {
    auto answer = [status](int st) {
        if (status) *status = st;
        return st;
    };
    if (!merged) return answer(GC_STATUS_NOT_MERGED);
    *merged = nullptr;
    if (n < 1 || !surfaces || !std::isfinite(tolerance) || !(tolerance > 0)) return answer(GC_STATUS_NOT_MERGED);
    for (int i = 0; i < n; ++i)
        if (!surfaces[i] || !GcIsValidSplineSurface(*surfaces[i])) return answer(GC_STATUS_NOT_MERGED);
    Grid acc = gridOf(*surfaces[0]);
    std::vector<Grid> left;
    for (int i = 1; i < n; ++i) left.push_back(gridOf(*surfaces[i]));
    // Each join restarts the search, so a strip may come in mixed order: for patches lying 1-2-3
    // but given as 1, 3, 2, patch 3 fails at first, 2 joins, and then 3 fits.
    while (!left.empty()) {
        bool grown = false;
        for (size_t i = 0; i < left.size() && !grown; ++i) {
            Grid g;
            if (mergeWith(acc, left[i], tolerance, &g)) {
                acc = std::move(g);
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
                grown = true;
            }
        }
        // All or nothing: one leftover means no result. Four equal patches in a square end here,
        // since after the first join the long side of acc spans two patches.
        if (!grown) return answer(GC_STATUS_NOT_MERGED);
    }
    *merged = recordOf(acc);
    return answer(*merged ? static_cast<int>(GC_STATUS_OK) : static_cast<int>(GC_STATUS_NOT_MERGED));
}

}  // extern "C"
