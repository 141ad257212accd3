// The spine of a cross-section set and the orientation of its sections:
// the cubic through the sections' plane points, the spine's tangent where it
// meets a section, the check that it leaves the first section, and the
// common orientation of the sections along it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "loft/BCurveOps.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftEdgeOps.h"
#include "loft/LoftKernelCall.h"

namespace {

constexpr double kLinearPrecision = 1e-8;  // the kernel's linear precision
// Below this length a section's normal counts as missing, and AlignDirections takes the spine
// tangent in its place.
constexpr double kNullNormal = 1e-11;
constexpr double kStartStep = 0.0001;      // how far along its first edge a section's direction is read

tagGVector sub(const tagGPosition& a, const tagGPosition& b) { return McMakeVector(a.x - b.x, a.y - b.y, a.z - b.z); }
tagGVector scaled(const tagGVector& v, double s) { return McMakeVector(v.x * s, v.y * s, v.z * s); }
tagGVector sum(const tagGVector& a, const tagGVector& b) { return McMakeVector(a.x + b.x, a.y + b.y, a.z + b.z); }
// A null pointer and a vector shorter than the precision count alike, so a caller can leave out a
// single tangent by passing a zero vector.
bool isZero(const tagGVector* v) { return !v || McVectorLength(*v) < kLinearPrecision; }

}  // namespace

namespace loft {

// Walks the body's edges from vertex to vertex, copies each as a B-curve running with the walk,
// and joins the copies. A startVertex of 0 begins at the first vertex of the first edge. Returns 0
// on failure; otherwise the new curve belongs to the caller.
int JoinPathEdgesIntoCurve(int body, int startVertex) {
    std::vector<int> edges;
    if (pf::BodyAskEdges(body, edges) || edges.empty()) return 0;
    int current = startVertex;
    if (!current) {
        int ends[2] = {0, 0};
        if (pf::EdgeAskVertices(edges[0], ends)) return 0;
        current = ends[0];
    }
    std::vector<int> copies, used;
    auto release = [&copies] {
        for (int c : copies) pf::DeleteIfAlive(c);
    };
    for (size_t i = 0; i < edges.size(); ++i) {
        int edge = 0, ends[2] = {0, 0};
        if (current) {
            std::vector<int> around;
            if (pf::VertexAskOrientedEdges(current, around)) return release(), 0;
            for (int e : around) {
                // Without this skip the walk would turn back along the edge it has just come by.
                if (std::find(used.begin(), used.end(), e) != used.end()) continue;
                int v[2] = {0, 0};
                if (pf::EdgeAskVertices(e, v)) return release(), 0;
                if (v[0] == current || v[1] == current) {
                    edge = e;
                    break;
                }
            }
            if (!edge) return release(), 0;
        } else {
            edge = edges[i];
        }
        if (pf::EdgeAskVertices(edge, ends)) return release(), 0;
        bool backward = false;
        // With edges A-B and C-B started at A, the first copy runs forward and current becomes B;
        // the second has B as its second end, so it is copied backward and current becomes C.
        if (current && ends[0] == current) {
            current = ends[1];
        } else if (current && ends[1] == current) {
            backward = true;
            current = ends[0];
        }
        int copy = 0;
        unsigned char exact = 0;
        if (JMMakeEdgeBCurve(edge, backward, &copy, &exact, false) || !copy) return release(), 0;
        copies.push_back(copy);
        used.push_back(edge);
    }
    int curve = 0;
    // A single copy is copied again rather than returned, since release deletes everything in
    // copies.
    const int err = copies.size() > 1 ? pf::BCurveCombine(copies, &curve) : pf::Copy(copies[0], &curve);
    release();
    return err ? 0 : curve;
}

}  // namespace loft

int JMLoftCrossSections::SetSpineFromPath(int path) {
    bool open = false;
    int first = 0, second = 0;
    if (pf::WireIsOpen(path, &open, &first, &second)) {
        spine = 0;
        return 0;
    }
    if (spine) pf::DeleteIfAlive(spine);
    spine = loft::JoinPathEdgesIntoCurve(path, open ? first : 0);
    // The flag makes the section queries intersect the spine with the section planes, as a given
    // path need not pass through the plane points.
    spineGiven = 1;
    return spine ? 1 : 0;
}

// A null tangents array or a zero entry gets a derived tangent. Given tangents are used as
// derivatives over the parameter range 0 to 1, so their length shapes the curve too. On failure
// the result is false and no curve is handed out.
bool JMCreateSplineThroughPoints(int n, const tagGPosition* points, const tagGVector* tangents, int* curve) {
    if (!curve) return false;
    *curve = 0;
    if (n < 2 || !points) return false;
    // repeated points give no chord: they are dropped with their tangents
    std::vector<tagGPosition> P;
    std::vector<const tagGVector*> T;
    for (int i = 0; i < n; ++i) {
        // The test is against the last point kept, so a closing point equal to the first survives
        // when others lie between.
        if (!P.empty() && McDistance(P.back(), points[i]) <= kLinearPrecision) continue;
        P.push_back(points[i]);
        T.push_back(tangents ? &tangents[i] : nullptr);
    }
    const int m = (int)P.size();
    if (m < 2) return false;
    if (m == 2 && isZero(T[0]) && isZero(T[1])) {
        const tagGVector d = sub(P[1], P[0]);
        const double l = McVectorLength(d);
        return pf::LineCreate(P[0], McMakeUnitVector(d.x / l, d.y / l, d.z / l), curve) == GM_ERR_OK;
    }
    // chord-length parameters on [0, 1]
    std::vector<double> t((size_t)m, 0.0);
    // Points at 0, 1 and 4 on a line give running sums 0, 1, 4 and, after the division by the
    // total, parameters 0, 0.25, 1.
    for (int i = 1; i < m; ++i) t[(size_t)i] = t[(size_t)i - 1] + McDistance(P[(size_t)i - 1], P[(size_t)i]);
    const double total = t.back();
    for (double& x : t) x /= total;
    // derived (Bessel) tangents
    std::vector<tagGVector> derived((size_t)m, McMakeVector(0, 0, 0));
    for (int i = 1; i + 1 < m; ++i) {
        const double d1 = t[(size_t)i] - t[(size_t)i - 1], d2 = t[(size_t)i + 1] - t[(size_t)i];
        // The shorter span weighs more: with parameters 0, 0.25, 1 a is 0.25, so the chord slope
        // before the point counts 0.75 and the one after it 0.25.
        const double a = d1 / (d1 + d2);
        derived[(size_t)i] = sum(scaled(sub(P[(size_t)i], P[(size_t)i - 1]), (1 - a) / d1),
                                 scaled(sub(P[(size_t)i + 1], P[(size_t)i]), a / d2));
    }
    if (m >= 3) {
        // Twice the end chord's slope less the neighbour's tangent makes the two tangents average
        // to that slope, as on a parabola.
        derived[0] = sum(scaled(sub(P[1], P[0]), 2 / (t[1] - t[0])), scaled(derived[1], -1));
        const size_t l = (size_t)m - 1;
        derived[l] = sum(scaled(sub(P[l], P[l - 1]), 2 / (t[l] - t[l - 1])), scaled(derived[l - 1], -1));
    } else {
        derived[0] = derived[1] = scaled(sub(P[1], P[0]), 1.0 / 3.0);
    }
    std::vector<tagGVector> M((size_t)m);
    for (int i = 0; i < m; ++i) M[(size_t)i] = isZero(T[(size_t)i]) ? derived[(size_t)i] : *T[(size_t)i];
    // the cubic Bezier spans joined at the points
    std::vector<double> vertex;
    auto push = [&](const tagGPosition& p) { vertex.insert(vertex.end(), {p.x, p.y, p.z}); };
    for (int i = 0; i + 1 < m; ++i) {
        // The inner control points lie a third of the span's parameter length along the tangents.
        // Both spans at a point use the same M, which makes their join smooth.
        const double h = (t[(size_t)i + 1] - t[(size_t)i]) / 3.0;
        push(P[(size_t)i]);
        push(McPositionPlusVector(P[(size_t)i], scaled(M[(size_t)i], h)));
        push(McPositionPlusVector(P[(size_t)i + 1], scaled(M[(size_t)i + 1], -h)));
    }
    push(P.back());
    // Three points give 3*3-2 = 7 control points and multiplicities 4, 3, 4, whose sum 11 is
    // vertices plus degree plus one. The two counts have to change together.
    std::vector<int> mult((size_t)m, 3);
    mult.front() = mult.back() = 4;
    GM_BCURVE_sf_t sf{};
    sf.degree = 3;
    sf.n_vertices = 3 * m - 2;
    sf.vertex_dim = 3;
    sf.is_rational = 0;
    sf.vertex = vertex.data();
    sf.form = GM_BCURVE_form_arbitrary_c;
    sf.n_knots = m;
    sf.knot_mult = mult.data();
    sf.knot = t.data();
    sf.knot_type = GM_KNOT_unset_c;
    sf.is_periodic = 0;
    sf.is_closed = McDistance(points[0], points[n - 1]) <= kLinearPrecision ? 1 : 0;
    sf.self_intersecting = GM_SELF_INT_false_c;
    if (pf::BCurveCreate(sf, curve) != GM_ERR_OK) {
        *curve = 0;
        return false;
    }
    return true;
}

void JMLoftCrossSections::DeleteSpine() {
    if (spine) pf::DeleteIfAlive(spine);
    spine = 0;
    spineGiven = 0;
}

// The spine is built on first use and kept, so plane points changed afterwards have no effect on
// it until it is deleted.
int JMLoftCrossSections::GetSpineThroughPlanePoints() {
    if (spine || count < 2) return spine;
    std::vector<tagGPosition> points;
    for (long i = 0; i < count; ++i) points.push_back(sections[i].planePoint);
    int curve = 0;
    if (JMCreateSplineThroughPoints((int)count, points.data(), nullptr, &curve)) spine = curve;
    return spine;
}

int JMLoftCrossSections::GetSpineLengthBetweenSections(int index, int other, double* length) {
    if (!length || count < 1 || index < 0 || other < 0 || index >= count || other >= count) return 0;
    const int curve = GetSpineThroughPlanePoints();
    if (!curve) return 0;
    double t[2] = {0, 0};
    const int ids[2] = {index, other};
    for (int k = 0; k < 2; ++k) {
        JMLoftCrossSection& s = sections[ids[k]];
        tagGPosition p = s.planePoint;
        // A spine built here passes through the plane point already; on a given path the point is
        // first replaced by the place where the path meets the section plane.
        if (spineGiven) {
            const double n[3] = {s.planeNormal.x, s.planeNormal.y, s.planeNormal.z};
            const double o[3] = {p.x, p.y, p.z};
            if (loft::JMNearestCurvePlaneIntersection(curve, n, o, &p, nullptr)) return 0;
        }
        if (pf::CurveParameterOf(curve, p, &t[k])) return 0;
    }
    if (t[0] > t[1]) std::swap(t[0], t[1]);
    return pf::CurveFindLength(curve, t[0], t[1], length) == GM_ERR_OK ? 1 : 0;
}

// Returns 1 without writing the outputs when there is no spine and fewer than two sections, so a
// caller has to set the tangent beforehand.
int JMLoftCrossSections::GetSpineTangentAtSection(int index, tagGVector* tangent, double* parameter) {
    const int curve = GetSpineThroughPlanePoints();
    if (!curve) return count < 2 ? 1 : 0;
    if (!tangent || index < 0 || index >= count) return 0;
    JMLoftCrossSection& s = sections[index];
    tagGPosition p = s.planePoint;
    if (spineGiven) {
        if (McVectorLength(McUnitVectorToVector(s.planeNormal)) == 0) s.ComputePlaneNormal(&s.planeNormal, nullptr);
        const double n[3] = {s.planeNormal.x, s.planeNormal.y, s.planeNormal.z};
        const double o[3] = {p.x, p.y, p.z};
        if (loft::JMNearestCurvePlaneIntersection(curve, n, o, &p, nullptr)) return 0;
    }
    double t = 0;
    tagGPosition at{};
    if (pf::CurveParameterOf(curve, p, &t) || pf::CurveEvalWithTangent(curve, t, &at, tangent)) return 0;
    if (parameter) *parameter = t;
    return 1;
}

// Returns 1 when the spine was found to run into the first section; 0 covers both a good direction
// and sets that cannot be checked, such as those starting with a point section.
int JMLoftCrossSections::ValidatePathFlowOutOfFirstCrossSection() {
    if (count < 1) return 0;
    const int curve = GetSpineThroughPlanePoints();
    if ((!curve && count <= 1) || sections[0].pointSection) return 0;
    if (!curve) return 0;
    tagGVector tangent{};
    double t0 = 0, t1 = 0;
    sections[0].ComputePlaneNormal(&sections[0].planeNormal, nullptr);
    if (!GetSpineTangentAtSection(0, &tangent, &t0)) return 0;
    bool reverse = false;
    if (count == 1) {
        GM_interval_t interval{};
        if (pf::CurveAskInterval(curve, &interval)) return 0;
        // With the interval 0 to 1 and the section at 0.9, the middle 0.5 lies below, so the
        // longer part of the path is behind the section and the path is turned round.
        reverse = (interval.value[0] + interval.value[1]) / 2 < t0;
    } else {
        if (sections[1].pointSection) return 0;
        sections[1].ComputePlaneNormal(&sections[1].planeNormal, nullptr);
        if (!GetSpineTangentAtSection(1, &tangent, &t1)) return 0;
        reverse = t0 > t1;
    }
    if (!reverse) return 0;
    int reversed = 0;
    if (pf::CurveMakeReversed(spine, &reversed) == GM_ERR_OK && reversed) {
        pf::DeleteIfAlive(spine);
        spine = reversed;
    }
    return 1;
}

int JMLoftCrossSections::AlignDirections(bool useStartVertices) {
    if (count < 1) return 1;
    // Reversing the spine flips the tangents read below, so this has to come before the normals
    // are computed against them.
    ValidatePathFlowOutOfFirstCrossSection();
    if (count == 1) return 1;
    bool ok = true;
    for (long i = 0; i < count && ok; ++i) {
        tagGVector T{};
        if (!GetSpineTangentAtSection((int)i, &T, nullptr)) {
            ok = false;
            break;
        }
        JMLoftCrossSection& s = sections[i];
        if (s.pointSection) continue;
        tagGUnitVector n = s.planeNormal;
        if (s.ComputePlaneNormal(&n, &T)) s.planeNormal = n;  // a failure keeps the previous normal
    }
    if (!useStartVertices) {
        // Here a missing tangent ends the call; with start vertices the pairwise comparison still
        // runs and the failure shows in the final result.
        if (!ok) return 0;
        for (long i = 0; i < count; ++i) {
            tagGVector T{};
            if (!GetSpineTangentAtSection((int)i, &T, nullptr)) return 0;
            JMLoftCrossSection& s = sections[i];
            tagGVector n = McUnitVectorToVector(s.planeNormal);
            if (McVectorLength(n) < kNullNormal) n = T;
            if (McDotProduct(n, T) < 0) s.Reverse();
        }
        return 1;
    }
    // Each section is compared with its predecessor after that one may have been reversed, so the
    // first section's direction is handed on along the set.
    for (long i = 0; i + 1 < count; ++i) {
        JMLoftCrossSection& a = sections[i];
        JMLoftCrossSection& b = sections[i + 1];
        if (a.pointSection || a.singlePeriodicEdge || b.pointSection || b.singlePeriodicEdge) continue;
        const int oa = a.GetWorkingOrigin(), ob = b.GetWorkingOrigin();
        tagGPosition A{}, B{}, A1{}, B1{};
        if (pf::VertexPosition(oa, &A) || pf::VertexPosition(ob, &B)) continue;
        int ea = 0, eb = 0;
        if (!a.GetNextVertex(oa, &ea, nullptr) || !b.GetNextVertex(ob, &eb, nullptr)) continue;
        if (loft::QXGetPositionAtADistanceOnTheEdge(oa, ea, kStartStep, &A1) ||
            loft::QXGetPositionAtADistanceOnTheEdge(ob, eb, kStartStep, &B1))
            continue;
        // The crossing test needs four points in one plane, so B1 is projected onto the plane
        // through A, B and A1. If those three are on one line there is no plane and the pair is
        // left alone.
        const tagGVector n = McCrossProduct(sub(A, A1), sub(B, A1));
        const double l = McVectorLength(n);
        if (!(l > 0)) continue;
        tagGPosition B1p{};
        if (pf::ProjectPointOntoPlane(B1, A1, McMakeUnitVector(n.x / l, n.y / l, n.z / l), &B1p)) continue;
        // the lines joining the starts and the points just after them cross:
        // the next section runs the other way
        if (pf::SegmentsCross(A, B, A1, B1p)) b.Reverse();
    }
    return ok ? 1 : 0;
}
