// Own surface skinning.
#include "loft/LoftSkinning.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"
#include "loft/CurveSimplify.h"
#include "loft/ProfileTraversal.h"
#include "loft/SkinOut.h"
#include "loft/SpeedMatching.h"

using namespace tb::frame;

namespace loft {
namespace {

constexpr int kDebugSurfaceFlag = 3;
constexpr char kDebugSurfaceFile[] = "surf.kxt";

tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }

int pointPosition(int point, tagGPosition* p) { return pf::PointAsk(point, p); }

// Start and end points of a fin in its own direction.
int finEnds(int fin, tagGPosition* start, tagGPosition* end) {
    GM_tag_t edge = 0;
    bool positive = true;
    if (int err = pf::FinAskEdge(fin, &edge)) return err;
    if (int err = pf::FinIsPositive(fin, &positive)) return err;
    GM_vector_t s, st, e, et;
    if (int err = pf::EdgeFindEndTangents(edge, &s, &st, &e, &et)) return err;
    *start = positionOf(positive ? s : e);
    *end = positionOf(positive ? e : s);
    return GM_ERR_OK;
}

// Start and end of a fin in traversal order.
int finTraversalEnds(const QX_PROFILE_CVS& p, int fin, tagGPosition* start, tagGPosition* end) {
    if (int err = finEnds(fin, start, end)) return err;
    // finEnds already follows the fin's direction, so a negative profile sense needs one more
    // swap.
    if (p.sense < 0) std::swap(*start, *end);
    return GM_ERR_OK;
}

// Number of edges at the vertex.
int edgeCount(int vertex) {
    return pf::VertexEdgeCount(vertex);
}

// The section curve of the entity at position k (fin, edge or point).
int sectionCurveAt(const QX_PROFILE_CVS& p, int k, int* curve, tagGPosition* chain) {
    // chain carries the end of the previous curve in and the end of this one out, so the positions
    // of a section must be asked for in order.
    const int e = ProfileEntityAt(p, k);
    switch (EntityClass(e)) {
    case GM_CLASS_fin:
        return FinSectionBCurve(e, p.sense < 0, curve, true, chain);
    case GM_CLASS_edge:
        return EdgeSectionBCurve(e, p.sense < 0, curve, true, chain);
    case GM_CLASS_point:
        // A point reads chain without moving it, so in a section that is one point each column
        // gets a curve at the same place.
        return MakePointBCurve(*chain, curve);
    default:
        return kOwnFailure;
    }
}

// A section that is one point (a loft to or from a point) takes the curve
// count of the others.
bool isPointSection(const QX_PROFILE_CVS& p) {
    return p.count > 0 && EntityClass(ProfileEntityAt(p, 0)) == GM_CLASS_point;
}

int allocInts(int n, int** out) {
    void* p = nullptr;
    *out = nullptr;
    // At least one int is requested, so an empty count still yields a valid array.
    if (int err = pf::MemoryAlloc(sizeof(int) * (size_t)(n > 0 ? n : 1), &p)) return err;
    *out = static_cast<int*>(p);
    return GM_ERR_OK;
}

int newNode(int n, SkinFaceNode** out) {
    void* p = nullptr;
    *out = nullptr;
    if (int err = pf::MemoryAlloc(sizeof(SkinFaceNode), &p)) return err;
    SkinFaceNode* node = static_cast<SkinFaceNode*>(p);
    *node = SkinFaceNode{};
    // The node was reset to its defaults before the arrays are allocated, so FreeSkinFaceNode can
    // take it half built when one of them fails.
    node->count = n;
    int err = allocInts(n, &node->profileSets);
    if (!err) err = allocInts(n, &node->profileIndices);
    if (!err) err = allocInts(n, &node->curveIndices);
    if (err) {
        FreeSkinFaceNode(node);
        return err;
    }
    *out = node;
    return GM_ERR_OK;
}

// Writes the surface to the diagnostics directory on a minimum body; the
// body is deleted afterwards.
void writeDebugSurface(int surface) {
    std::FILE* f = pf::CreateDiagnosticFile(kDebugSurfaceFile);
    if (!f) return;
    std::fclose(f);
    int point = 0, body = 0;
    if (pf::PointCreate(tagGPosition{0, 0, 0}, &point) != GM_ERR_OK) return;
    if (pf::PointMakeMinimumBody(point, &body) != GM_ERR_OK) {
        pf::Delete(point);
        return;
    }
    int copy = 0;
    // A copy goes onto the body, because deleting the body below takes its geometry along while
    // the caller still needs the surface.
    if (pf::Copy(surface, &copy) == GM_ERR_OK && pf::PartAddGeom(body, copy) == GM_ERR_OK)
        pf::TransmitBody(body, pf::DiagnosticsDirectory() + "/" + kDebugSurfaceFile);
    pf::Delete(body);
}

// Deletes the curves of a column.
void deleteCurves(std::vector<int>& curves) {
    // Entries are zeroed as they are deleted, so the same column can be passed again, as happens
    // when a failure follows a finished column.
    for (int& c : curves)
        if (c) {
            pf::Delete(c);
            c = 0;
        }
}

// The section curves of every section, each made once: the spacing of the
// sections and then their columns take them from here. A section's curves
// are made in order along it, each chained to the end of the one before.
class SectionCurveCache {
public:
    // Only the first n starts are copied; a closed loft passes one more for its repeated section.
    // The sections themselves are borrowed and must outlive the cache.
    SectionCurveCache(int n, const QX_PROFILE_CVS* sections, const std::vector<tagGPosition>& starts)
        : sections_(sections), chain_(starts.begin(), starts.begin() + n), curves_((size_t)n) {}
    // Two copies would each delete the same curves.
    SectionCurveCache(const SectionCurveCache&) = delete;
    SectionCurveCache& operator=(const SectionCurveCache&) = delete;
    ~SectionCurveCache() {
        for (std::vector<int>& section : curves_) deleteCurves(section);
    }

    // The curve at position k of section j (still owned here).
    int at(int j, int k, int* curve) {
        std::vector<int>& made = curves_[(size_t)j];
        // Asking for position 2 first makes 0, 1 and 2, since each curve is oriented by the end of
        // the one before it.
        while ((int)made.size() <= k) {
            int next = 0;
            if (int err = sectionCurveAt(sections_[j], (int)made.size(), &next, &chain_[(size_t)j])) return err;
            made.push_back(next);
        }
        *curve = made[(size_t)k];
        // A curve that was taken reads as 0 here and fails, so the spacing has to be measured
        // before the columns take their curves.
        return *curve ? GM_ERR_OK : kOwnFailure;
    }

    // The curve handed to the caller, who deletes it.
    int take(int j, int k, int* curve) {
        if (int err = at(j, k, curve)) return err;
        // The zeroed slot keeps the destructor from deleting a curve the caller now owns.
        curves_[(size_t)j][(size_t)k] = 0;
        return GM_ERR_OK;
    }

private:
    const QX_PROFILE_CVS* sections_;
    std::vector<tagGPosition> chain_;
    std::vector<std::vector<int>> curves_;
};

// The mean distance of two sections' curves, pair by pair over the curves
// of the first.
int meanCachedSectionDistance(SectionCurveCache& cache, int a, int b, int count, double* distance) {
    *distance = 0;
    if (count < 1) return kOwnFailure;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        double d = 0;
        if (int err = cache.at(a, i, &x)) return err;
        if (int err = cache.at(b, i, &y)) return err;
        if (int err = MeanCurveDistance(x, y, &d)) return err;
        sum += d;
    }
    *distance = sum / count;
    return GM_ERR_OK;
}

}  // namespace

// Finds where the traversal of the profile begins, which seeds the chain for its section curves. A
// wrong end here would make the first curve run backwards and the second fail to connect. The
// vertex, when asked for, is set for edges and points but stays 0 for fins.
int ProfileStartPosition(const QX_PROFILE_CVS& p, tagGPosition* position, int* vertex) {
    if (vertex) *vertex = 0;
    const int first = ProfileEntityAt(p, 0);
    switch (EntityClass(first)) {
    case GM_CLASS_fin: {
        tagGPosition a, b;
        if (int err = finTraversalEnds(p, first, &a, &b)) return err;
        if (p.count == 1) {
            *position = a;
            return GM_ERR_OK;
        }
        // With several entities the start is the end of the first fin that the second does not
        // continue from: for a fin from A to B, a second one starting at B gives A, otherwise B is
        // taken.
        const int second = ProfileEntityAt(p, 1);
        tagGPosition next;
        if (EntityClass(second) == GM_CLASS_point) {
            if (int err = pointPosition(second, &next)) return err;
        } else {
            tagGPosition unused;
            if (int err = finTraversalEnds(p, second, &next, &unused)) return err;
        }
        *position = IsSamePosition(b, next) ? a : b;
        return GM_ERR_OK;
    }
    case GM_CLASS_edge: {
        GM_tag_t v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(first, v)) return err;
        if (!v[0] || !v[1]) return kOwnFailure;
        // A single edge follows the profile sense. In a chain the vertex with just one edge is the
        // free end and becomes the start; if neither or both qualify, the edge's first vertex
        // stays.
        int chosen = v[0];
        if (p.count == 1)
            chosen = p.sense < 0 ? v[1] : v[0];
        else if (edgeCount(v[0]) != 1 && edgeCount(v[1]) == 1)
            chosen = v[1];
        if (vertex) *vertex = chosen;
        return pf::VertexPosition(chosen, position);
    }
    case GM_CLASS_point: {
        if (int err = pointPosition(first, position)) return err;
        if (vertex) {
            // A point has no vertex of its own, so the one at the same position is looked up on
            // the edge of the next entity; without a match the call fails.
            const int edge = ProfileEdgeAt(p, 1);
            GM_tag_t v[2] = {0, 0};
            if (!edge || pf::EdgeAskVertices(edge, v) != GM_ERR_OK) return kOwnFailure;
            for (int k = 0; k < 2; ++k) {
                tagGPosition q;
                if (v[k] && pf::VertexPosition(v[k], &q) == GM_ERR_OK && IsSamePosition(q, *position)) *vertex = v[k];
            }
            if (!*vertex) return kOwnFailure;
        }
        return GM_ERR_OK;
    }
    default:
        return kOwnFailure;
    }
}

namespace {
// Makes the curve of one edge and hands it to the caller. With chainCheck, a curve that does not
// start at chain but ends there is replaced by its reverse, and one that touches chain with
// neither end fails. chain moves to the end of the new curve even without the check.
int chainedCurve(int edge, bool reversed, int* curve, bool chainCheck, tagGPosition* chain) {
    *curve = 0;
    unsigned char exact = 0;
    int b = 0;
    // Normalised: the loft knots and the matching take every section curve
    // over [0, 1], as an exact copy of a line is not.
    if (int err = JMMakeEdgeBCurve(edge, reversed, &b, &exact, true)) return err;
    if (chainCheck && IsDifferentPosition(*chain, BCurveStartPoint(b))) {
        if (IsDifferentPosition(*chain, BCurveEndPoint(b))) {
            pf::Delete(b);
            return kOwnFailure;
        }
        int r = 0;
        if (int err = ReverseBCurve(b, &r)) {
            pf::Delete(b);
            return err;
        }
        pf::Delete(b);
        b = r;
    }
    *chain = BCurveEndPoint(b);
    *curve = b;
    return GM_ERR_OK;
}
}  // namespace

int EdgeSectionBCurve(int edge, bool profileReversed, int* curve, bool chainCheck, tagGPosition* chain) {
    return chainedCurve(edge, profileReversed, curve, chainCheck, chain);
}

int FinSectionBCurve(int fin, bool profileReversed, int* curve, bool chainCheck, tagGPosition* chain) {
    GM_tag_t edge = 0;
    bool positive = true;
    if (int err = pf::FinAskEdge(fin, &edge)) return err;
    if (int err = pf::FinIsPositive(fin, &positive)) return err;
    // A negative fin and a reversed profile cancel out: with both, true != true gives false and
    // the edge is taken in its own direction.
    return chainedCurve(edge, profileReversed != !positive, curve, chainCheck, chain);
}

// Compares the curves at seven equal fractions of their own intervals, not at closest points. On
// intervals [0, 1] and [0, 2] the fourth sample pairs parameter 0.5 with 1. Curves running in
// opposite directions therefore measure as far apart even when they coincide.
int MeanCurveDistance(int a, int b, double* distance) {
    GM_interval_t ia{}, ib{};
    if (int err = pf::CurveAskInterval(a, &ia)) return err;
    if (int err = pf::CurveAskInterval(b, &ib)) return err;
    double sum = 0;
    for (int i = 0; i <= 6; ++i) {
        GM_vector_t pa, pb;
        if (int err = pf::CurveEvalDerivatives(a, ia.value[0] + (ia.value[1] - ia.value[0]) * i / 6.0, 0, &pa)) return err;
        if (int err = pf::CurveEvalDerivatives(b, ib.value[0] + (ib.value[1] - ib.value[0]) * i / 6.0, 0, &pb)) return err;
        sum += VectorLength(VectorDifference(positionOf(pa), positionOf(pb)));
    }
    *distance = sum / 7.0;
    return GM_ERR_OK;
}

int MeanSectionDistance(const QX_PROFILE_CVS& a, const QX_PROFILE_CVS& b, double* distance) {
    *distance = 0;
    if (a.count < 1) return kOwnFailure;
    // Each section keeps its own chain position, as its curves connect only among themselves.
    tagGPosition ca, cb;
    if (int err = ProfileStartPosition(a, &ca, nullptr)) return err;
    if (int err = ProfileStartPosition(b, &cb, nullptr)) return err;
    double sum = 0;
    for (int i = 0; i < a.count; ++i) {
        int x = 0, y = 0;
        int err = sectionCurveAt(a, i, &x, &ca);
        if (!err) err = sectionCurveAt(b, i, &y, &cb);
        double d = 0;
        if (!err) err = MeanCurveDistance(x, y, &d);
        // Both curves go before the error is looked at, so a failure in either step leaks neither.
        for (int* c : {&x, &y})
            if (*c) pf::Delete(*c);
        if (err) return err;
        sum += d;
    }
    *distance = sum / a.count;
    return GM_ERR_OK;
}

// Gives the place in the stored curves array; for an entity listed twice, the first place.
int FindProfileCurveIndex(const QX_PROFILE_CVS& profile, int entity, int* index) {
    for (int i = 0; i < profile.count; ++i)
        if (profile.curves[i] == entity) {
            *index = i;
            return GM_ERR_OK;
        }
    return kOwnFailure;
}

// The values presume a curve over [0, 1]. On a cubic the second control point then acts on no more
// than [0, 0.1], which keeps the later shift of the points next to the ends local.
void AddLoftKnots(int curve) { pf::BCurveAddKnots(curve, {0.05, 0.1, 0.9, 0.95}); }

// Fills the two control points between each pair of data points so that the column is a chain of
// cubic Bezier pieces with shared tangents. Every third entry of P and W is data and stays as it
// is: h = 7 means data at 0, 3 and 6, and 1, 2, 4 and 5 are computed. u holds one parameter per
// data point, strictly increasing.
int InterpolateColumnControlPoints(int h, tagGPosition* P, double* W, const double* u, int step, bool closed) {
    if (step != 3 || h < 4 || (h - 1) % 3 != 0) return kOwnFailure;
    const int N = (h - 1) / 3 + 1;
    // A closed column repeats its first point at the end, so N = 4 is the least, with three
    // distinct points.
    if (closed && N <= 3) return kOwnFailure;
    auto Q = [&](int i) { return McMakeVector(P[3 * i].x, P[3 * i].y, P[3 * i].z); };
    std::vector<double> d((size_t)N - 1);
    for (int i = 0; i + 1 < N; ++i) {
        d[(size_t)i] = u[i + 1] - u[i];
        // Written as a negation so that a NaN step fails too.
        if (!(d[(size_t)i] > 0)) return kOwnFailure;
    }
    auto interior = [&](int i, int prev, double dPrev) {
        const double di = d[(size_t)i];
        // The slope over the shorter step weighs more: dPrev = 1 and di = 3 give alpha 0.25, so
        // the previous slope counts 0.75 and the next 0.25.
        const double alpha = dPrev / (dPrev + di);
        return VectorSum(ScalarTimesVector((1 - alpha) / dPrev, VectorDifference(Q(i), Q(prev))),
                         ScalarTimesVector(alpha / di, VectorDifference(Q(i + 1), Q(i))));
    };
    std::vector<tagGVector> T((size_t)N);
    if (closed) {
        // The last point repeats the first, so the neighbour before point 0 is N - 2, and both
        // ends share one tangent to close smoothly.
        T[0] = interior(0, N - 2, d[(size_t)N - 2]);
        for (int i = 1; i < N - 1; ++i) T[(size_t)i] = interior(i, i - 1, d[(size_t)i - 1]);
        T[(size_t)N - 1] = T[0];
    } else {
        for (int i = 1; i < N - 1; ++i) T[(size_t)i] = interior(i, i - 1, d[(size_t)i - 1]);
        // The end tangent is twice the end slope less the neighbouring tangent, as on a parabola:
        // slope 1 and neighbour 1.5 give 0.5. The interior tangents have to be ready first.
        T[0] = VectorDifference(ScalarTimesVector(2 / d[0], VectorDifference(Q(1), Q(0))), T[1]);
        T[(size_t)N - 1] = VectorDifference(
            ScalarTimesVector(2 / d[(size_t)N - 2], VectorDifference(Q(N - 1), Q(N - 2))), T[(size_t)N - 2]);
    }
    for (int i = 0; i + 1 < N; ++i) {
        // A cubic Bezier piece leaves its end points along the tangents by a third of the step.
        const double s = d[(size_t)i] / 3;
        const tagGVector a = VectorSum(Q(i), ScalarTimesVector(s, T[(size_t)i]));
        const tagGVector b = VectorDifference(Q(i + 1), ScalarTimesVector(s, T[(size_t)i + 1]));
        P[3 * i + 1] = McMakePosition(a.x, a.y, a.z);
        // Weights are not interpolated; each new point takes the weight of the data point next to
        // it.
        W[3 * i + 1] = W[3 * i];
        P[3 * i + 2] = McMakePosition(b.x, b.y, b.z);
        W[3 * i + 2] = W[3 * i + 3];
    }
    return GM_ERR_OK;
}

// Builds one surface with the curves as rows along v. The curves must already be matched, because
// the u degree and knots are taken from the first alone. Two curves give a ruled surface, more
// give a cubic in v that passes through each curve at its value in v. On failure the surface is 0.
int SkinBSurfaceThroughCurves(int m, const int* curves, const double* v, bool closed, int* surface) {
    *surface = 0;
    if (m < 2) return kOwnFailure;
    std::vector<GM_BCURVE_sf_t> rec((size_t)m);
    // Frees the curve records on every return. They have to last until the surface is created,
    // since the u knot arrays in s point into the first record.
    struct Release {
        std::vector<GM_BCURVE_sf_t>& r;
        ~Release() {
            for (auto& x : r) FreeBCurveRecord(&x);
        }
    } release{rec};
    for (int j = 0; j < m; ++j)
        if (int err = pf::BCurveAsk(curves[j], &rec[(size_t)j])) return err;
    const GM_BCURVE_sf_t& c0 = rec[0];
    const int nu = c0.n_vertices;
    for (const auto& r : rec)
        if (r.n_vertices != nu || r.vertex_dim != c0.vertex_dim) return kOwnFailure;
    const bool rational = c0.is_rational != 0;
    const int dim = rational ? 4 : 3;
    GM_BSURF_sf_t s{};
    s.u_degree = c0.degree;
    s.n_u_vertices = nu;
    s.vertex_dim = dim;
    s.is_rational = c0.is_rational;
    s.n_u_knots = c0.n_knots;
    s.u_knot_mult = c0.knot_mult;
    s.u_knot = c0.knot;
    s.is_u_periodic = c0.is_periodic;
    s.is_u_closed = c0.is_closed;
    std::vector<double> vertices;
    std::vector<int> vmult;
    std::vector<double> vknot;
    // The ruled case copies the vertices as they are, weights included, and reads neither v nor
    // closed: the knots are 0 and 1.
    if (m == 2) {
        s.v_degree = 1;
        s.n_v_vertices = 2;
        vertices.resize((size_t)nu * 2 * (size_t)dim);
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < 2; ++j)
                for (int c = 0; c < dim; ++c)
                    vertices[((size_t)i * 2 + (size_t)j) * (size_t)dim + (size_t)c] =
                        rec[(size_t)j].vertex[(size_t)i * (size_t)dim + (size_t)c];
        vknot = {0.0, 1.0};
        vmult = {2, 2};
        // One open curve is enough to make the surface open in u.
        s.is_u_periodic = rec[0].is_periodic && rec[1].is_periodic;
        s.is_u_closed = rec[0].is_closed && rec[1].is_closed;
    } else {
        // Each curve takes one row and each gap two: three curves give 7 rows, with the curves in
        // rows 0, 3 and 6.
        const int h = 3 * m - 2;
        s.v_degree = 3;
        s.n_v_vertices = h;
        std::vector<tagGPosition> grid((size_t)h * (size_t)nu, McMakePosition(0, 0, 0));
        std::vector<double> weight((size_t)h * (size_t)nu, 1.0);
        auto at = [&](int row, int col) { return (size_t)row * (size_t)nu + (size_t)col; };
        // Weights are divided out first, so that the tangents are computed from real positions.
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < nu; ++i)
                DehomogenizeVertex(rec[(size_t)j].vertex + (size_t)i * (size_t)dim, rational, &grid[at(3 * j, i)],
                                   &weight[at(3 * j, i)]);
        std::vector<tagGPosition> colP((size_t)h);
        std::vector<double> colW((size_t)h);
        for (int i = 0; i < nu; ++i) {
            for (int r = 0; r < h; ++r) {
                colP[(size_t)r] = grid[at(r, i)];
                colW[(size_t)r] = weight[at(r, i)];
            }
            if (int err = InterpolateColumnControlPoints(h, colP.data(), colW.data(), v, 3, closed)) return err;
            for (int j = 0; j < m; ++j) {
                const size_t d = at(3 * j, i);
                // The curve rows have to come back unchanged, otherwise the surface would miss its
                // sections.
                if (IsDifferentPosition(colP[(size_t)(3 * j)], grid[d]) ||
                    std::fabs(colW[(size_t)(3 * j)] - weight[d]) > 1e-8)
                    return kOwnFailure;
            }
            for (int j = 0; j + 1 < m; ++j)
                for (int r : {3 * j + 1, 3 * j + 2}) {
                    grid[at(r, i)] = colP[(size_t)r];
                    weight[at(r, i)] = colW[(size_t)r];
                }
        }
        // Corner twists removed next to every data row.
        if (nu >= 2) {
            // Completes a parallelogram: the step from row d to row r at the edge column is
            // repeated at the column beside it. In one coordinate, a = 5, b = 2 and c = 1 give 6,
            // the same step of 1. Curve rows and edge columns keep their points.
            auto shift = [&](int d, int r, int col, int edgeCol) {
                const tagGPosition a = grid[at(d, col)], b = grid[at(r, edgeCol)], c = grid[at(d, edgeCol)];
                grid[at(r, col)] = McMakePosition(a.x + b.x - c.x, a.y + b.y - c.y, a.z + b.z - c.z);
            };
            for (int j = 0; j < m; ++j) {
                const int d = 3 * j;
                // The first and last curves have a neighbouring row on one side only.
                std::vector<int> rows;
                if (j > 0) rows.push_back(d - 1);
                if (j + 1 < m) rows.push_back(d + 1);
                for (int r : rows) {
                    shift(d, r, 1, 0);
                    shift(d, r, nu - 2, nu - 1);
                }
            }
        }
        vertices.resize((size_t)nu * (size_t)h * (size_t)dim);
        for (int i = 0; i < nu; ++i)
            for (int r = 0; r < h; ++r) {
                const tagGPosition p = grid[at(r, i)];
                const double w = weight[at(r, i)];
                // Vertices are stored with v running fastest, the same order as in the ruled case.
                double* out = vertices.data() + ((size_t)i * (size_t)h + (size_t)r) * (size_t)dim;
                if (rational) {
                    out[0] = p.x * w;
                    out[1] = p.y * w;
                    out[2] = p.z * w;
                    out[3] = w;
                } else {
                    // Without a weight slot in the vertex a weight other than 1 would be lost, so
                    // it fails instead.
                    if (std::fabs(w - 1.0) > 1e-8) return kOwnFailure;
                    out[0] = p.x;
                    out[1] = p.y;
                    out[2] = p.z;
                }
            }
        // The end knots count 4 and inner ones 3, so the multiplicities sum to rows plus degree
        // plus one: for three curves 4 + 3 + 4 = 11 = 7 + 3 + 1. Inner knots of 3 leave the
        // smoothness across a section to the control points.
        for (int j = 0; j < m; ++j) {
            vknot.push_back(v[j]);
            vmult.push_back(j == 0 || j == m - 1 ? 4 : 3);
        }
        s.is_v_periodic = s.is_v_closed = closed ? 1 : 0;
    }
    s.vertex = vertices.data();
    s.n_v_knots = (int)vknot.size();
    s.v_knot_mult = vmult.data();
    s.v_knot = vknot.data();
    s.form = GM_BSURF_form_unset_c;
    s.u_knot_type = s.v_knot_type = GM_KNOT_unset_c;
    s.self_intersecting = GM_SELF_INT_false_c;
    s.convexity = GM_CONVEXITY_unset_c;
    if (pf::BSurfCreate(s, surface) != GM_ERR_OK) {
        *surface = 0;
        return kOwnFailure;
    }
    return GM_ERR_OK;
}

}  // namespace loft

using namespace loft;

// Lofts column by column: the curves at position k of all sections are matched and skinned into
// one sheet body, and each face of the sheet gets a node recording which curves it came from.
// Spacing between sections sets the v parameters, shared by all columns so that neighbours line
// up. A closed loft repeats the first section as an extra last one. On success out holds the sheet
// list and the faces, or the body itself for a closed loft of one column.
extern "C" int JMCreateLoftBody(int n, QX_PROFILE_CVS* S, int closed, QX_SKIN_OUT* out, int prePass) {
    if (!out || !S || n < 1) return kOwnFailure;
    // Every column takes one curve of every section: a section with more
    // curves than the first would leave its extra curves unlofted.
    for (int j = 1; j < n; ++j)
        if (!isPointSection(S[j]) && !isPointSection(S[0]) && S[j].count != S[0].count) {
            JMFreeSkinOut(out);
            return kOwnFailure;
        }
    // This has to come before the count and the curves are taken, as it works on the sections they
    // are read from.
    if (prePass) MatchSectionChainSpeeds(n, S);
    const int c = S[0].count;
    const int m = closed ? n + 1 : n;
    std::vector<tagGPosition> startPos((size_t)m);
    for (int j = 0; j < n; ++j)
        if (int err = ProfileStartPosition(S[j], &startPos[(size_t)j], nullptr)) return err;
    if (closed) startPos[(size_t)m - 1] = startPos[0];
    SectionCurveCache cache(n, S, startPos);
    std::vector<double> v((size_t)m, 0.0);
    for (int i = 1; i < m; ++i) {
        double d = 0;
        // The closing span of a closed loft is measured from the last section back to the first.
        const int a = i < n ? i : 0;
        if (int err = meanCachedSectionDistance(cache, a, i - 1, S[a].count, &d)) {
            JMFreeSkinOut(out);
            return err;
        }
        // Two sections that coincide span no surface.
        if (!(d > GM_SESSION_PRECISION)) {
            JMFreeSkinOut(out);
            return kOwnFailure;
        }
        v[(size_t)i] = n == 2 && i == 1 ? 1.0 : v[(size_t)i - 1] + d;
    }
    // Scales v to end at 1: distances 2 and 6 give 0, 2, 8 and then 0, 0.25, 1. The divisor is the
    // last element itself, which is divided last, so the others see it unscaled.
    for (double& x : v) x /= v[(size_t)m - 1];

    int list = 0;
    if (int ifail = pf::TagListCreate(&list)) return ifail;
    for (int& f : out->unused1) f = 0;
    for (int& f : out->unused8) f = 0;
    out->sheetCount = c;
    out->sheetList = list;
    out->faces = nullptr;
    out->body = 0;

    std::vector<int> sheets;
    SkinFaceNode* head = nullptr;
    SkinFaceNode** tail = &head;
    // Holds the node that is not linked yet. It goes back to null once it is in the list, so the
    // failure path frees each node once.
    SkinFaceNode* pending = nullptr;
    std::vector<int> slots((size_t)m, 0), matched((size_t)m, 0);
    std::vector<double> firstStart((size_t)m, 1.0), carriedEnd((size_t)m, 1.0);
    // Common exit for failures from here on. The finished nodes are handed to out first, so that
    // JMFreeSkinOut can reach them; the unlinked node, the curves and the sheets are released
    // here.
    auto fail = [&](int err) {
        deleteCurves(slots);
        deleteCurves(matched);
        FreeSkinFaceNode(pending);
        out->faces = head;
        for (int& s : sheets) pf::Delete(s);
        JMFreeSkinOut(out);
        return err;
    };
    // Only the last entry is used, by the repeated section of a closed loft. It needs a position
    // of its own because the cache has already run along the first section.
    std::vector<tagGPosition> chain = startPos;
    for (int k = 0; k < c; ++k) {
        if (int err = newNode(n, &pending)) return fail(err);
        for (int j = 0; j < n; ++j) {
            pending->profileSets[j] = 1;
            pending->profileIndices[j] = j;
        }
        int entries = 0;
        for (int j = 0; j < n; ++j) {
            const int e = ProfileEntityAt(S[j], k);
            const int cls = EntityClass(e);
            if (cls != GM_CLASS_fin && cls != GM_CLASS_edge && cls != GM_CLASS_point) return fail(kOwnFailure);
            int index = 0;
            if (FindProfileCurveIndex(S[j], e, &index)) return fail(kOwnFailure);
            pending->curveIndices[entries++] = index;
            // From here the column owns the curve and deletes it at the end of the round or in
            // fail.
            if (int err = cache.take(j, k, &slots[(size_t)j])) return fail(err);
        }
        pending->count = entries;
        if (closed) {
            // The first section's curve is made a second time instead of shared, since each slot
            // gets knots added and is deleted separately. A first section that begins with a point
            // leaves err at failure, so it cannot close.
            const int firstCls = EntityClass(ProfileEntityAt(S[0], 0));
            const int e = ProfileEntityAt(S[0], k);
            int err = kOwnFailure;
            if (firstCls == GM_CLASS_fin)
                err = FinSectionBCurve(e, S[0].sense < 0, &slots[(size_t)m - 1], true, &chain[(size_t)m - 1]);
            else if (firstCls == GM_CLASS_edge)
                err = EdgeSectionBCurve(e, S[0].sense < 0, &slots[(size_t)m - 1], true, &chain[(size_t)m - 1]);
            if (err) return fail(err);
        }
        if (m > 2)
            for (int s : slots) AddLoftKnots(s);
        GM_BCURVE_make_matched_o_t mo{1};
        // Matching gives the column the common vertex count and knots that the skinning relies on.
        if (int err = pf::BCurveMakeMatched(slots, mo, matched)) return fail(err);
        if (m > 2) {
            for (int j = 0; j < m; ++j) {
                double sw = 1.0, ew = 1.0;
                int err = GM_ERR_OK;
                // Keeps weights equal where neighbouring columns meet. With three columns, the
                // first ends at 1 and its start weight is kept; the second starts at 1 and its end
                // weight is carried on; the third starts with that and ends with the first one's
                // start weight. Columns must therefore run in order.
                if (k == 0) {
                    err = SetBCurveEndWeights(&matched[(size_t)j], false, &sw, true, &ew);
                    firstStart[(size_t)j] = sw;
                    carriedEnd[(size_t)j] = ew;
                } else if (k < c - 1) {
                    sw = carriedEnd[(size_t)j];
                    err = SetBCurveEndWeights(&matched[(size_t)j], true, &sw, false, &ew);
                    carriedEnd[(size_t)j] = ew;
                } else {
                    sw = carriedEnd[(size_t)j];
                    ew = firstStart[(size_t)j];
                    err = SetBCurveEndWeights(&matched[(size_t)j], true, &sw, true, &ew);
                }
                if (err) return fail(err);
            }
        }
        int surface = 0;
        if (int err = SkinBSurfaceThroughCurves(m, matched.data(), v.data(), closed != 0, &surface))
            return fail(err);
        GM_uvbox_t box{};
        int sheet = 0;
        int err = pf::SurfAskUvbox(surface, &box);
        if (!err) err = pf::SurfMakeSheetBody(surface, box, &sheet);
        if (pf::DebugFlag(kDebugSurfaceFlag)) writeDebugSurface(surface);
        pf::Delete(surface);  // the sheet has its own
        if (err) return fail(err);
        sheets.push_back(sheet);
        pending->sheet = sheet;
        if (int ifail = pf::TagListPut(list, 0, sheet)) return fail(ifail);
        GM_tag_t face = 0;
        if (int e2 = pf::BodyAskFirstFace(sheet, &face)) return fail(e2);
        pending->face = face;
        // A sheet may have several faces. The first face's node is the model, and each further
        // face gets a node with the same sheet and curve indices.
        SkinFaceNode* model = pending;
        *tail = pending;
        tail = &pending->next;
        pending = nullptr;
        for (;;) {
            GM_tag_t next = 0;
            if (int e3 = pf::FaceAskNextInBody(face, &next)) return fail(e3);
            if (!next) break;
            if (int e4 = newNode(model->count, &pending)) return fail(e4);
            pending->sheet = sheet;
            pending->kind = model->kind;
            pending->reserved = model->reserved;
            for (int j = 0; j < model->count; ++j) {
                pending->profileSets[j] = model->profileSets[j];
                pending->profileIndices[j] = model->profileIndices[j];
                pending->curveIndices[j] = model->curveIndices[j];
            }
            pending->face = next;
            *tail = pending;
            tail = &pending->next;
            pending = nullptr;
            face = next;
        }
        // Clears the slots to 0 as well, ready for the next column.
        deleteCurves(slots);
        deleteCurves(matched);
    }
    out->faces = head;
    // A single closed column is already the whole result, so its sheet moves to body and the list
    // that held it is dropped.
    if (closed && c == 1) {
        int body = 0;
        if (int ifail = pf::TagListGet(list, 1, &body)) return fail(ifail);
        pf::TagListDelete(list);
        out->sheetCount = 0;
        out->sheetList = 0;
        out->body = body;
    }
    // Left until all surfaces exist, so that simplifying an edge's curve cannot affect the loft;
    // entities without an edge are passed over.
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < S[j].count; ++k)
            if (int edge = ProfileEdgeAt(S[j], k)) SimplifyEdgeCurve(edge);
    return GM_ERR_OK;
}
