// Speed matching along section chains.
#include "loft/SpeedMatching.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <vector>

#include "frame/Platform.h"

#include "frame/Vectors.h"
#include "loft/BCurveOps.h"
#include "loft/LoftSkinning.h"
#include "loft/ProfileTraversal.h"

using namespace tb::frame;

namespace loft {
namespace {

// Bounds the sine of the angle between two unit tangents, so about 1e-6 radians.
constexpr double kTangencyTolerance = 1e-6;
constexpr double kSpeedTolerance = 1e-6;
constexpr double kTangentTolerance = 1e-8;

// Owns the arrays of a kernel B-curve record, so each early return releases them. Pass it by
// reference: a copy would free them a second time.
struct Record {
    GM_BCURVE_sf_t sf{};
    ~Record() { FreeBCurveRecord(&sf); }
};

// A failed query counts as in use, so that a curve is not deleted on doubt.
bool unused(int curve) {
    std::vector<int> edges;
    return pf::CurveAskEdges(curve, edges) == GM_ERR_OK && edges.empty();
}

// Puts the curve on the edge in place of its old one (deleted when no edge
// uses it); the old curve stays when the new one cannot be attached.
int attachInPlace(int edge, int curve) {
    GM_tag_t old = 0;
    if (int err = pf::EdgeAskCurve(edge, &old)) return err;
    if (int err = pf::TopolDetachGeom(edge)) return err;
    int err = pf::EdgeAttachCurve(edge, curve);
    if (err) {
        pf::EdgeAttachCurve(edge, old);
        return err;
    }
    if (old && unused(old)) pf::Delete(old);
    return GM_ERR_OK;
}

// Inserts a knot into a record through a temporary curve.
int insertKnot(GM_BCURVE_sf_t& r, double knot) {
    int c = 0;
    if (int err = pf::BCurveCreate(r, &c)) return err;
    int err = pf::BCurveAddKnot(c, knot);
    // The record is replaced only after the kernel took the knot; a refused knot leaves it as it
    // was. Afterwards knot and n_knots are new, so values read earlier no longer apply.
    if (!err) {
        FreeBCurveRecord(&r);
        err = pf::BCurveAsk(c, &r);
    }
    pf::Delete(c);
    return err;
}

// Opposite directions count as tangent too: (1,0,0) and (-2,0,0) have a zero cross product.
bool tangent(const tagGVector& a, const tagGVector& b) {
    const tagGUnitVector ua = UnitVectorFromVector(a), ub = UnitVectorFromVector(b);
    return VectorLength(CrossProduct(McMakeVector(ua.x, ua.y, ua.z), McMakeVector(ub.x, ub.y, ub.z))) <
           kTangencyTolerance;
}

int edgeEnd(int edge, bool start, int* vertex) {
    GM_tag_t v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    *vertex = start ? v[0] : v[1];
    return *vertex ? GM_ERR_OK : kOwnFailure;
}

// Whether the edge's curve starts where the edge does.
bool runsWithCurve(int edge) {
    GM_logical_t sense = 1;
    pf::EdgeAskGeometry(edge, false, nullptr, nullptr, nullptr, nullptr, &sense);
    return sense != 0;
}

// The curve record of the edge's B-curve, with whether the vertex is at the
// start of the curve.
int curveRecordAt(int edge, bool atEdgeStart, Record& r, int* curve, bool* atCurveStart) {
    // The curve must be a B-curve, which the callers check first. At the start of an edge that
    // runs against its curve, the comparison below yields the curve's end.
    if (int err = pf::EdgeAskCurve(edge, curve)) return err;
    if (int err = pf::BCurveAsk(*curve, &r.sf)) return err;
    *atCurveStart = atEdgeStart == runsWithCurve(edge);
    return GM_ERR_OK;
}

int replaceFromRecord(int edge, GM_BCURVE_sf_t& r) {
    int made = 0;
    if (int err = pf::BCurveCreate(r, &made)) return err;
    int err = attachInPlace(edge, made);
    if (err) pf::Delete(made);
    return err;
}

// State of one walk. stop is 0 until the first step and then holds the first edge; a null
// otherSection means that the walk goes on without comparing the neighbour section.
struct Walk {
    int edge = 0, other = 0, stop = 0;
    bool atStart = true, otherAtStart = true;
    const QX_PROFILE_CVS* section = nullptr;
    const QX_PROFILE_CVS* otherSection = nullptr;
};

int tangentAt(int edge, int vertex, tagGVector* t) {
    tagGPosition p;
    if (int err = pf::VertexPosition(vertex, &p)) return err;
    return EdgeTangentAtPosition(edge, p, t, kTangentTolerance);
}

// One pass along the chain; forward adjusts joints of curved edges by
// Moebius reparametrisation, backward joints with a straight edge by
// rescaling its end span.
int walkChain(Walk w, bool forward) {
    if (!w.section || w.section->count == 1) return GM_ERR_OK;
    // Each round looks at the joint between the edge and its predecessor N, which meet at V, and
    // then leaves by the edge's other vertex. Both passes take this same route; forward only
    // selects which joints are adjusted.
    for (;;) {
        if (w.edge == w.stop) return GM_ERR_OK;
        int V = 0, W = 0;
        if (int err = edgeEnd(w.edge, w.atStart, &V)) return err;
        if (w.otherSection && edgeEnd(w.other, w.otherAtStart, &W) != GM_ERR_OK) w.otherSection = nullptr;
        int N = 0;
        bool nAtStart = false;
        if (FindAdjacentProfileEdge(*w.section, V, w.edge, &N, &nAtStart)) {
            tagGVector tE, tN;
            bool veto = false;
            // A joint is left alone when the matching joint of the other section has a corner or
            // touches an edge that IsOtherCurveEdge picks out. If the match itself fails, the
            // comparison ends for the rest of the walk and only this section's tangents decide.
            if (w.otherSection) {
                int G = 0;
                bool gAtStart = false;
                tagGVector tF, tG;
                if (!FindAdjacentProfileEdge(*w.otherSection, W, w.other, &G, &gAtStart) ||
                    tangentAt(w.other, W, &tF) != GM_ERR_OK || tangentAt(G, W, &tG) != GM_ERR_OK)
                    w.otherSection = nullptr;
                else if (!tangent(tF, tG) || IsOtherCurveEdge(w.other) || IsOtherCurveEdge(G))
                    veto = true;
            }
            if (int err = tangentAt(w.edge, V, &tE)) return err;
            if (int err = tangentAt(N, V, &tN)) return err;
            const double ratio = VectorLength(tN) / VectorLength(tE);
            GM_tag_t eCurve = 0;
            pf::EdgeAskCurve(w.edge, &eCurve);
            const bool eStraight = IsEdgeCurveStraight(w.edge) != 0, nStraight = IsEdgeCurveStraight(N) != 0;
            const bool common = tangent(tE, tN) && std::fabs(ratio - 1.0) > kSpeedTolerance && !veto &&
                                !IsOtherCurveEdge(N);
            // Only the current edge changes, taking its predecessor's speed. A Moebius map also
            // alters the speed at the far end, so the next joint is measured only after this curve
            // is replaced.
            if (forward && common && !eStraight && !nStraight && IsBCurveEntity(eCurve)) {
                Record r;
                int c = 0;
                bool atCurveStart = true;
                if (int err = curveRecordAt(w.edge, w.atStart, r, &c, &atCurveStart)) return err;
                double p = 0, q = 0;
                if (int err = InsertKnotForMobius(&r.sf, ratio, &p, &q, atCurveStart)) return err;
                if (int err = MobiusReparametrizeParameter(&r.sf, p, q)) return err;
                if (int err = replaceFromRecord(w.edge, r.sf)) return err;
            } else if (!forward && common && (eStraight || nStraight)) {
                GM_tag_t nCurve = 0;
                pf::EdgeAskCurve(N, &nCurve);
                int target = 0;
                // With speeds 6 at N and 2 at the edge, ratio is 3: a straight edge is sped up by
                // 3, otherwise a straight N is slowed to 1/3. A curved partner stays as it is,
                // which keeps the joints set by the forward pass.
                double x = ratio;
                bool atTargetStart = w.atStart;
                if (eStraight && IsBCurveEntity(eCurve)) {
                    target = w.edge;
                } else if (nStraight && IsBCurveEntity(nCurve)) {
                    target = N;
                    x = 1.0 / ratio;
                    atTargetStart = nAtStart;
                }
                if (target) {
                    Record r;
                    int c = 0;
                    bool atCurveStart = true;
                    if (int err = curveRecordAt(target, atTargetStart, r, &c, &atCurveStart)) return err;
                    if (int err = RescaleEndSpan(&r.sf, x, atCurveStart)) return err;
                    if (int err = replaceFromRecord(target, r.sf)) return err;
                }
            }
        }
        // On to the next edge at the edge's other vertex.
        int V2 = 0, W2 = 0;
        if (int err = edgeEnd(w.edge, !w.atStart, &V2)) return err;
        int next = 0, nextOther = 0;
        bool nextAtStart = false, nextOtherAtStart = false;
        // The walk expects a closed chain: at an open end there is no next edge and it fails.
        if (!FindAdjacentProfileEdge(*w.section, V2, w.edge, &next, &nextAtStart)) return kOwnFailure;
        if (w.otherSection && (edgeEnd(w.other, !w.otherAtStart, &W2) != GM_ERR_OK ||
                               !FindAdjacentProfileEdge(*w.otherSection, W2, w.other, &nextOther, &nextOtherAtStart)))
            w.otherSection = nullptr;
        // Set only after the first step; set earlier, the test at the top would end the walk at
        // once.
        if (!w.stop) w.stop = w.edge;
        w.edge = next;
        w.atStart = nextAtStart;
        w.other = nextOther;
        w.otherAtStart = nextOtherAtStart;
    }
}

}  // namespace

int FindAdjacentProfileEdge(const QX_PROFILE_CVS& section, int vertex, int skip, int* edge, bool* atStart) {
    for (int k = 0; k < section.count; ++k) {
        const int e = ProfileEdgeAt(section, k);
        if (!e || e == skip) continue;
        GM_tag_t v[2] = {0, 0};
        if (pf::EdgeAskVertices(e, v) != GM_ERR_OK) continue;
        if (v[0] == vertex || v[1] == vertex) {
            *edge = e;
            *atStart = v[0] == vertex;
            return 1;
        }
    }
    return 0;
}

// Chooses p in the end span and its image q so that the map multiplies the speed at that end by x,
// with q no farther in than the middle of the old span. The formulas take the range as 0 to 1. At
// the start with knot[1] = 0.5 and x = 0.25, p = 0.125 would give q = 0.364, so q becomes 0.25 and
// p 0.077.
int InsertKnotForMobius(GM_BCURVE_sf_t* r, double x, double* p, double* q, bool atStart) {
    const int n = r->n_knots;
    if (n < 2 || !(x > 0)) return kOwnFailure;
    if (atStart) {
        const double k1 = r->knot[1];
        *p = k1 / 4;
        *q = (*p / x) / (*p / x + 1 - *p);
        if (k1 / 2 <= *q) {
            *q = k1 / 2;
            *p = x * *q / (1 - *q + x * *q);
        }
    } else {
        const double kl = r->knot[n - 1], ks = r->knot[n - 2];
        *p = (3 * kl + ks) / 4;
        *q = *p / (*p + (1 - *p) / x);
        if ((ks + kl) / 2 >= *q) {
            *q = (ks + kl) / 2;
            *p = *q / (x + *q - x * *q);
        }
    }
    return insertKnot(*r, *p);
}

// Cuts off an end piece with a new knot and moves that knot, which multiplies the piece's speed by
// x. At the start, x = 2 inserts at 0.125 and moves to 0.0625; x = 0.25 makes c 0.5, so it inserts
// at 0.0625 and moves to 0.25. The quarter limit keeps the two end pieces apart. The range must be
// 0 to 1 with no other knot in that quarter, and the edge straight, or its shape would change.
int RescaleEndSpan(GM_BCURVE_sf_t* r, double x, bool atStart) {
    if (!(x > 0)) return kOwnFailure;
    const double c = 0.125 / x;
    if (atStart) {
        const bool wide = c > 0.25;
        if (int err = insertKnot(*r, wide ? 0.25 * x : 0.125)) return err;
        r->knot[1] = wide ? 0.25 : c;
    } else {
        const bool wide = 1 - c < 0.75;
        if (int err = insertKnot(*r, wide ? 1 - 0.25 * x : 0.875)) return err;
        // n_knots already counts the inserted knot, so this index is the new one.
        r->knot[r->n_knots - 2] = wide ? 0.75 : 1 - c;
    }
    return GM_ERR_OK;
}

int ReplaceEdgeCurveByBCurve(int edge) {
    int b = 0;
    unsigned char exact = 0;
    if (int err = JMMakeEdgeBCurve(edge, false, &b, &exact, true)) return err;
    // Without an exact copy the edge keeps its own curve and this is no error; walkChain therefore
    // checks IsBCurveEntity.
    if (!exact) {
        pf::Delete(b);
        return GM_ERR_OK;
    }
    // The copy runs along the edge; the kernel keeps curves in the direction of
    // the edge's own geometry.
    if (!runsWithCurve(edge)) {
        int r = 0;
        if (int err = ReverseBCurve(b, &r)) {
            pf::Delete(b);
            return err;
        }
        pf::Delete(b);
        b = r;
    }
    int err = attachInPlace(edge, b);
    if (err) pf::Delete(b);
    return err;
}

// Turns the edges of each section into B-curves where an exact copy exists; the speed walks run
// only for two sections. The records keep their edge tags, since only the curves under them
// change.
int MatchSectionChainSpeeds(int n, QX_PROFILE_CVS* sections) {
    if (!sections || n < 1) return kOwnFailure;
    for (int i = 0; i < n; ++i) {
        const QX_PROFILE_CVS& P = sections[i];
        const QX_PROFILE_CVS* Q = n < 2 ? nullptr : &sections[i == 0 ? 1 : i - 1];
        tagGPosition cp, cq;
        if (int err = ProfileStartPosition(P, &cp, nullptr)) return err;
        if (Q && ProfileStartPosition(*Q, &cq, nullptr) != GM_ERR_OK) Q = nullptr;
        Walk start;
        bool chosen = false;
        for (int j = 0; j < P.count; ++j) {
            const int E = ProfileEdgeAt(P, j);
            GM_tag_t v[2] = {0, 0};
            tagGPosition a, b;
            bool dE = true;
            if (E && pf::EdgeAskVertices(E, v) == GM_ERR_OK && v[0] && v[1] && pf::VertexPosition(v[0], &a) == 0 &&
                pf::VertexPosition(v[1], &b) == 0) {
                // cp runs along the chain; the end of the edge that lies on it tells the
                // direction. An edge that does not continue the chain ends the pairing with Q for
                // the rest of this section.
                if (IsSamePosition(a, cp)) {
                    cp = b;
                } else if (IsSamePosition(b, cp)) {
                    dE = false;
                    cp = a;
                } else {
                    Q = nullptr;
                }
            } else {
                Q = nullptr;
            }
            int F = 0;
            bool dF = true;
            if (Q) {
                F = ProfileEdgeAt(*Q, j);
                GM_tag_t w[2] = {0, 0};
                if (F && pf::EdgeAskVertices(F, w) == GM_ERR_OK && w[0] && w[1] && pf::VertexPosition(w[0], &a) == 0 &&
                    pf::VertexPosition(w[1], &b) == 0 && (IsSamePosition(a, cq) || IsSamePosition(b, cq))) {
                    dF = IsSamePosition(a, cq);
                    cq = dF ? b : a;
                } else {
                    Q = nullptr;
                }
            }
            // Takes the first edge, then moves to the first straight one. For arc, line, arc, line
            // the walk starts at index 1, so the curved edges after it are matched in order from a
            // joint that the forward pass leaves alone.
            if (!chosen || (!IsEdgeCurveStraight(start.edge) && E != start.edge && IsEdgeCurveStraight(E))) {
                start.edge = E;
                start.other = F;
                start.atStart = dE;
                start.otherAtStart = dF;
                chosen = E != 0;
            }
            if (E)
                if (int err = ReplaceEdgeCurveByBCurve(E)) return err;
        }
        if (n == 2 && chosen) {
            start.section = &P;
            start.otherSection = start.other ? Q : nullptr;
            // The straight-edge pass comes second because the Moebius maps change the speeds that
            // curved edges show to their straight neighbours. start is passed by value, so both
            // passes begin at the same edge.
            if (int err = walkChain(start, true)) return err;
            if (int err = walkChain(start, false)) return err;
        }
    }
    return GM_ERR_OK;
}

}  // namespace loft
