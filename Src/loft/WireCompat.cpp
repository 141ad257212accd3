// Wire and curve compatibility.
#include "loft/WireCompat.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"
#include "loft/ProfileTraversal.h"

using namespace tb::frame;

namespace loft {
namespace {

// Brings neighbouring loft sections to the same number of edges by splitting edges where another
// section has a vertex. Vertices are compared through normalized arc length: each section becomes
// a run of parameters from 0 to 1, and an interior vertex of one section becomes an edge and a
// fraction on the other. The splitting code turns these fractions into points, imprints them on
// the kernel edges and inserts the new pieces into the section's curve array. A section may hold
// edges or fins, and its sense decides whether the stored order is also the traversal order, so
// most steps handle both.
constexpr double kOnVertexTolerance = 1e-4;

// The fraction is an arc length share of the edge, counted from the end where the section's
// traversal enters it.
struct SplitRequest {
    int edge;
    double fraction;
};

// The first entity alone decides the kind, so a section must not mix fins and edges. An empty
// section counts as an edge section.
bool isFinSection(const QX_PROFILE_CVS& s) { return s.count > 0 && EntityClass(s.curves[0]) == GM_CLASS_fin; }

// The fin of the section standing for the edge, 0 when none.
int sectionFinOf(const QX_PROFILE_CVS& s, int edge) {
    for (int i = 0; i < s.count; ++i) {
        GM_tag_t e = 0;
        if (pf::FinAskEdge(s.curves[i], &e) == GM_ERR_OK && e == edge) return s.curves[i];
    }
    return 0;
}

// Locates vertex parameter b of one section on another with parameters a:
// the edge position (traversal) and the fraction along it.
void locate(const std::vector<double>& a, double b, int* edgePosition, double* fraction) {
    const int c = (int)a.size() - 1;
    int l = c;
    // Finds the first inner boundary strictly above b; without one the last edge is taken. With a
    // = {0, 0.4, 1} and b = 0.7, no inner boundary exceeds b, so the position is 1 and the
    // fraction is 0.3 / 0.6 = 0.5. With b = 0.4 the comparison also fails, giving position 1 and
    // fraction 0, the start of the following edge.
    for (int i = 1; i <= c - 1; ++i)
        if (a[(size_t)i] > b) {
            l = i;
            break;
        }
    *edgePosition = l - 1;
    *fraction = (b - a[(size_t)l - 1]) / (a[(size_t)l] - a[(size_t)l - 1]);
}

// Projects the interior vertices of `from` onto `to` and splits `to` where
// they do not fall on an existing vertex.
int carryVertices(const QX_PROFILE_CVS& from, QX_PROFILE_CVS& to) {
    std::vector<double> a, b;
    if (int err = ProfileVertexParameters(to, a)) return err;
    if (int err = ProfileVertexParameters(from, b)) return err;
    std::vector<int> edges;
    std::vector<double> fractions;
    // The first and last parameters are the section's ends, 0 and 1, so they are left out.
    for (int k = 1; k + 1 < (int)b.size(); ++k) {
        int pos = 0;
        double f = 0;
        locate(a, b[(size_t)k], &pos, &f);
        // The nested absolute values give the distance from f to the nearer of 0 and 1: f = 0.3
        // gives 0.3, f = 0.99995 gives 0.00005 and is dropped. The tolerance is thus a share of
        // the edge's length, not a model distance.
        if (std::fabs(std::fabs(f - 0.5) - 0.5) > kOnVertexTolerance) {
            edges.push_back(ProfileEdgeAt(to, pos));
            fractions.push_back(f);
        }
    }
    if (edges.empty()) return GM_ERR_OK;
    return SplitProfileEdges(to, (int)edges.size(), edges.data(), fractions.data());
}

// Splits `to` at the `wanted` vertices of `from` nearest to the middles of
// the edges of `to` they fall on.
int carryNearestToMiddles(const QX_PROFILE_CVS& from, QX_PROFILE_CVS& to, int wanted) {
    std::vector<double> a, b;
    if (int err = ProfileVertexParameters(to, a)) return err;
    if (int err = ProfileVertexParameters(from, b)) return err;
    std::vector<SplitRequest> candidates;
    for (int k = 1; k + 1 < (int)b.size(); ++k) {
        int pos = 0;
        double f = 0;
        locate(a, b[(size_t)k], &pos, &f);
        candidates.push_back({ProfileEdgeAt(to, pos), f});
    }
    std::vector<bool> taken(candidates.size(), false);
    std::vector<int> edges;
    std::vector<double> fractions;
    // Each round takes the untaken candidate whose fraction is closest to 0.5; on a tie the
    // earlier one wins. Fractions 0.1, 0.45 and 0.8 with two wanted give 0.45, then 0.8. A zero or
    // negative count chooses nothing, and the function then returns without splitting.
    for (int n = 0; n < wanted; ++n) {
        int best = -1;
        for (size_t k = 0; k < candidates.size(); ++k)
            if (!taken[k] && (best < 0 || std::fabs(candidates[k].fraction - 0.5) <
                                              std::fabs(candidates[(size_t)best].fraction - 0.5)))
                best = (int)k;
        if (best < 0) break;
        taken[(size_t)best] = true;
        edges.push_back(candidates[(size_t)best].edge);
        fractions.push_back(candidates[(size_t)best].fraction);
    }
    if (edges.empty()) return GM_ERR_OK;
    return SplitProfileEdges(to, (int)edges.size(), edges.data(), fractions.data());
}

// Only the edge counts are compared, not where the vertices lie. A single section never differs.
bool countsDiffer(int n, const QX_PROFILE_CVS* s) {
    for (int i = 1; i < n; ++i)
        if (s[i].count != s[0].count) return true;
    return false;
}

}  // namespace

// Sums the edge lengths in traversal order and divides by the total, giving count + 1 values.
// Edges of length 2, 3 and 5 give 0, 0.2, 0.5 and 1. An empty section, or one without positive
// length, returns kLengthFailure.
int ProfileVertexParameters(const QX_PROFILE_CVS& section, std::vector<double>& values) {
    values.assign(1, 0.0);
    double total = 0;
    for (int k = 0; k < section.count; ++k) {
        const int edge = ProfileEdgeAt(section, k);
        GM_tag_t curve = 0;
        GM_interval_t interval{};
        double len = 0;
        if (!edge || pf::EdgeAskGeometry(edge, true, &curve, nullptr, nullptr, &interval, nullptr) != GM_ERR_OK ||
            pf::CurveLength(curve, interval, &len) != GM_ERR_OK)
            return kLengthFailure;
        total += len;
        values.push_back(total);
    }
    if (!(total > 0)) return kLengthFailure;
    for (double& v : values) v /= total;
    // Set exactly, so that rounding in the division cannot leave the last value beside 1.
    values.back() = 1.0;
    return GM_ERR_OK;
}

// Finds the vertex at which the section's traversal enters the edge. A fin section derives it from
// the fin's direction and matches positions; an edge section walks the stored chain from vertex to
// vertex. The optional fin output stays 0 for edge sections.
int EdgeEntryVertexInProfile(int edge, const QX_PROFILE_CVS& section, int* vertex, int* fin) {
    *vertex = 0;
    if (fin) *fin = 0;
    GM_tag_t v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    if (isFinSection(section)) {
        const int f = sectionFinOf(section, edge);
        if (!f) return kOwnFailure;
        if (fin) *fin = f;
        bool positive = true;
        if (int err = pf::FinIsPositive(f, &positive)) return err;
        // The fin's start in traversal order.
        const bool atEdgeStart = positive == (section.sense >= 0);
        GM_vector_t s, st, e, et;
        if (int err = pf::EdgeFindEndTangents(edge, &s, &st, &e, &et)) return err;
        const GM_vector_t& at = atEdgeStart ? s : e;
        const tagGPosition p = McMakePosition(at.coord[0], at.coord[1], at.coord[2]);
        for (int k = 0; k < 2; ++k) {
            if (!v[k]) continue;
            double precision = 1e-8;
            pf::VertexAskPrecision(v[k], &precision);
            tagGPosition q;
            if (pf::VertexPosition(v[k], &q) == GM_ERR_OK &&
                VectorLength(VectorDifference(p, q)) <= std::max(precision, 1e-8)) {
                *vertex = v[k];
                return GM_ERR_OK;
            }
        }
        return kOwnFailure;
    }
    // Edge sections: walk the stored edges from the free end of the first.
    GM_tag_t first[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(section.curves[0], first)) return err;
    int at = first[0];
    // A vertex with a single edge is a free end, and the walk must start there. If neither vertex
    // qualifies, as on a closed chain, it starts at the first edge's start vertex.
    if (pf::VertexEdgeCount(first[0]) != 1 && pf::VertexEdgeCount(first[1]) == 1) at = first[1];
    for (int i = 0; i < section.count; ++i) {
        GM_tag_t w[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(section.curves[i], w)) return err;
        if (section.curves[i] == edge) {
            if (at != w[0] && at != w[1]) return kOwnFailure;
            // Taken backwards, the traversal enters the edge at the other end.
            *vertex = section.sense < 0 ? (at == w[0] ? w[1] : w[0]) : at;
            if (w[0] == w[1]) *vertex = w[0];
            return GM_ERR_OK;
        }
        // Crosses the edge to its other vertex, which should be the one shared with the next
        // stored edge.
        at = at == w[0] ? w[1] : w[0];
    }
    return kOwnFailure;
}

// Adds the piece made by a split beside the edge it came from. It must run after the imprint,
// because it asks for the split edge's present vertices, and entryVertex must be the vertex where
// the traversal enters that edge.
int InsertSplitEdgeIntoProfile(QX_PROFILE_CVS& section, int splitEdge, int newEdge, int newVertex, int entryVertex) {
    (void)newVertex;
    const bool fins = isFinSection(section);
    int splitEntity = splitEdge, piece = newEdge;
    if (fins) {
        splitEntity = sectionFinOf(section, splitEdge);
        if (!splitEntity) return kOwnFailure;
        // A fin section must go on holding fins of one loop, so the new edge is represented by its
        // fin in the loop of the split fin.
        piece = EdgeFinInLoop(newEdge, FinLoop(splitEntity));
        if (!piece) return kOwnFailure;
    }
    // Traversal order of the section.
    std::vector<int> order;
    for (int k = 0; k < section.count; ++k) order.push_back(ProfileEntityAt(section, k));
    const auto it = std::find(order.begin(), order.end(), splitEntity);
    if (it == order.end()) return kOwnFailure;
    GM_tag_t v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(splitEdge, v)) return err;
    // The split edge keeps the piece from its start vertex.
    bool splitFirst = entryVertex == v[0];
    if (v[0] == v[1]) {
        bool positive = true;
        if (fins) pf::FinIsPositive(splitEntity, &positive);
        splitFirst = positive == (section.sense >= 0);
    }
    const size_t at = (size_t)(it - order.begin());
    // If the traversal enters at the split edge's start, the new piece follows it, otherwise it
    // precedes it.
    order.insert(order.begin() + (std::ptrdiff_t)(splitFirst ? at + 1 : at), piece);
    if ((int)order.size() != section.count + 1) return kOwnFailure;
    // Back to stored order. For stored {A, B} with negative sense the traversal is {B, A}; a piece
    // P after A gives {B, A, P}, stored as {P, A, B}.
    if (section.sense < 0) std::reverse(order.begin(), order.end());
    void* p = nullptr;
    if (int err = pf::MemoryAlloc(sizeof(int) * order.size(), &p)) return err;
    std::memcpy(p, order.data(), sizeof(int) * order.size());
    // The old array is released only once the new one is filled, so a failed allocation leaves the
    // section unchanged. Both use the kernel's allocator, which the section's array must come
    // from.
    pf::MemoryFree(section.curves);
    section.curves = static_cast<int*>(p);
    section.count = (int)order.size();
    return GM_ERR_OK;
}

// Works in two passes: the first turns every fraction into a point while the edges are still
// whole, the second imprints the points. Several fractions may therefore name the same edge and
// all refer to its full length. An error in the second pass leaves the earlier splits in place.
int SplitProfileEdges(QX_PROFILE_CVS& section, int m, const int* edges, const double* fractions) {
    if (m <= 0 || !edges || !fractions) return kOwnFailure;
    const bool fins = isFinSection(section);
    // Read before any split, so it keeps its value while section.count grows.
    const bool single = section.count == 1;
    std::vector<GM_vector_t> points((size_t)m);
    for (int r = 0; r < m; ++r) {
        GM_tag_t curve = 0;
        GM_interval_t interval{};
        GM_logical_t sense = 1;
        if (int err = pf::EdgeAskGeometry(edges[r], true, &curve, nullptr, nullptr, &interval, &sense)) return err;
        double len = 0;
        if (pf::CurveLength(curve, interval, &len) != GM_ERR_OK) return kLengthFailure;
        // Written so that a NaN is refused along with 1 and above; 0 is accepted.
        if (!(fractions[r] < 1.0) || fractions[r] < 0) return kOwnFailure;
        const double d = fractions[r] * len;
        GM_tag_t v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[r], v)) return err;
        bool forward = false;
        if (v[0] == v[1]) {  // a ring edge, or closed at one vertex
            // With both ends at one vertex, the entry vertex cannot tell the direction, so it
            // comes from the curve sense, flipped for a negative fin and again for a negative
            // section sense.
            forward = sense != 0;
            if (fins) {
                bool positive = true;
                pf::FinIsPositive(sectionFinOf(section, edges[r]), &positive);
                if (!positive) forward = !forward;
            }
            if (section.sense < 0) forward = !forward;
        } else {
            int entry = 0;
            if (int err = EdgeEntryVertexInProfile(edges[r], section, &entry, nullptr)) return err;
            // Distance is measured from the entry end, so the curve is followed forwards when
            // entry side and curve sense agree. On an edge of length 8, a fraction of 0.25 lies 2
            // from that end.
            if (entry == v[0])
                forward = sense != 0;
            else if (entry == v[1])
                forward = sense == 0;
            else
                return kOwnFailure;
        }
        double t = 0;
        if (pf::CurveParameterAtDistance(curve, interval, d, forward, &t) != GM_ERR_OK) return kLengthFailure;
        if (int err = pf::CurveEvalDerivatives(curve, t, 0, &points[(size_t)r])) return err;
    }
    std::vector<int> splitEdges, newEdges;
    for (int r = 0; r < m; ++r) {
        int entry = 0;
        GM_tag_t v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[r], v)) return err;
        if (!v[0]) {
            // A ring edge first gets a vertex where its vertex parameter 0
            // lies (the start of its curve's interval), so that every split
            // point after it makes a new edge.
            if (int err = pf::EdgeImprintAtCurveStart(edges[r])) return err;
            if (int err = pf::EdgeAskVertices(edges[r], v)) return err;
        }
        if (single && !fins)
            entry = v[0];
        else if (v[0] && v[0] != v[1])
            if (int err = EdgeEntryVertexInProfile(edges[r], section, &entry, nullptr)) return err;
        int point = 0;
        if (int err = pf::PointCreate(pf::PositionOf(points[(size_t)r]), &point)) return err;
        GM_tag_t newVertex = 0, newEdge = 0, splitEdge = edges[r];
        int err = pf::EdgeImprintPoint(edges[r], point, &newVertex, &newEdge);
        // The point meets an existing vertex, so no edge is made and the section keeps its count.
        if (err == GM_ERR_at_vertex) continue;
        // An earlier split has shortened this edge, so the point may now lie on one of the pieces
        // made in this call. Without such a split the error is a real failure.
        if (err == GM_ERR_not_on_curve) {
            if (std::find(splitEdges.begin(), splitEdges.end(), edges[r]) == splitEdges.end()) return kOwnFailure;
            for (int piece : newEdges) {
                err = pf::EdgeImprintPoint(piece, point, &newVertex, &newEdge);
                if (err == GM_ERR_OK) {
                    splitEdge = piece;
                    break;
                }
            }
            if (err) return err;
            // The entry found above belongs to edges[r], not to the piece that was split.
            if (int e2 = EdgeEntryVertexInProfile(splitEdge, section, &entry, nullptr)) return e2;
        } else if (err) {
            return err;
        }
        splitEdges.push_back(edges[r]);
        if (newEdge) {
            if (int e3 = InsertSplitEdgeIntoProfile(section, splitEdge, newEdge, newVertex, entry)) return e3;
            newEdges.push_back(newEdge);
        }
    }
    return GM_ERR_OK;
}

}  // namespace loft

using namespace loft;

namespace {

HRESULT compatFailure(int code) {
    GMerr(code, "the section wires could not be made compatible", "JMCompat", __LINE__,
          "JMMakeWiresCompatibleBothWays");
    return E_FAIL;
}

}  // namespace

// The forward pass gathers vertices towards the last section, and the backward pass returns them.
// Sections of 2, 3 and 2 edges whose interior vertices all differ become 2, 4 and 5 going forward,
// then 5, 5 and 5. Sections with equal counts are left untouched, even if their vertices lie at
// different parameters.
extern "C" HRESULT JMMakeWiresCompatibleBothWays(int n, QX_PROFILE_CVS* S, int closed) {
    if (n < 1 || !S) return TB_REPORT(E_INVALIDARG, "no sections", "JMMakeWiresCompatibleBothWays");
    if (!countsDiffer(n, S)) return S_OK;
    for (int i = 1; i < n; ++i)
        if (int err = carryVertices(S[i - 1], S[i])) return compatFailure(err);
    // In a closed loft the first section takes over the last one's entities. It gets its own copy
    // of the array, because a later split frees and replaces the array of the section it changes.
    if (closed && S[0].count != S[n - 1].count) {
        void* p = nullptr;
        if (pf::MemoryAlloc(sizeof(int) * (size_t)S[n - 1].count, &p) != GM_ERR_OK) return E_OUTOFMEMORY;
        std::memcpy(p, S[n - 1].curves, sizeof(int) * (size_t)S[n - 1].count);
        pf::MemoryFree(S[0].curves);
        S[0].curves = static_cast<int*>(p);
        S[0].count = S[n - 1].count;
    }
    if (countsDiffer(n, S))
        for (int i = n - 1; i >= 1; --i)
            if (int err = carryVertices(S[i], S[i - 1])) return compatFailure(err);
    // A vertex that falls within the split tolerance of another is not
    // carried; sections that still differ cannot be skinned column by column.
    if (countsDiffer(n, S)) return compatFailure(kOwnFailure);
    return S_OK;
}

// Evens out the counts only, in one sweep, with c as the largest count so far. Counts 2, 4 and 3
// need two splits in the first section, taken from the second, then one in the third, again from
// the second.
extern "C" HRESULT JMMakeWiresCompatible(int n, QX_PROFILE_CVS* S) {
    if (n < 1 || !S) return TB_REPORT(E_INVALIDARG, "no sections", "JMMakeWiresCompatible");
    int c = S[0].count;
    for (int i = 1; i < n; ++i) {
        const int ci = S[i].count;
        int err = GM_ERR_OK;
        if (ci > c) {
            // A larger count means that all earlier sections must catch up, each by its own
            // difference.
            for (int j = 0; j < i && !err; ++j) err = carryNearestToMiddles(S[i], S[j], ci - S[j].count);
            c = ci;
        } else if (ci < c) {
            err = carryNearestToMiddles(S[i - 1], S[i], c - ci);
        }
        if (err) {
            GMerr(err, "the section wires could not be made compatible", "JMCompat", __LINE__,
                  "JMMakeWiresCompatible");
            return E_FAIL;
        }
    }
    return S_OK;
}
