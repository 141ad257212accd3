// Start vertices of sweeps and the orientation of their paths.
#include "sweep/SweepStart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "loft/LoftQueries.h"
#include "loft/SweepPathPoints.h"

using namespace tb::frame;

namespace sweep {
namespace {

// Besides being returned for empty input, this code gets special treatment when
// GetOrImprintVertexOnBody returns it: both start vertex searches go on to test the vertex instead
// of passing the code up.
constexpr int kFailure = 3;
// Start value of the minimum searches. They compare with a strict less-than, so the first of
// several equally near candidates is kept.
constexpr double kFar = std::numeric_limits<double>::max();
// An edge whose tangent cannot be evaluated loses every comparison.
constexpr double kNoMeasure = 2.2250738585072014e-308;
constexpr const char* kSource = "Jmbsweep";

tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }
double distance(const tagGPosition& a, const tagGPosition& b) { return VectorLength(VectorDifference(a, b)); }

// The kernel plane of a profile plane: reference direction normal x y, or
// normal x x when that is shorter than 0.5.
int planeOf(const SweepProfilePlane& plane, int* tag) {
    const tagGVector n = McMakeVector(plane.normal.x, plane.normal.y, plane.normal.z);
    tagGVector ref = CrossProduct(n, McMakeVector(0, 1, 0));
    // For a unit normal the cross product's length is the sine of the angle to y, so 0.5 means
    // within 30 degrees of that axis. Normal (0,1,0) gives length 0 with y, and the second product
    // gives (0,0,-1), a usable reference direction.
    if (VectorLength(ref) < 0.5) ref = CrossProduct(n, McMakeVector(1, 0, 0));
    return pf::PlaneCreate(plane.origin, plane.normal, UnitVectorFromVector(ref), tag);
}

int edgeCurve(int edge, int* curve, GM_interval_t* interval) {
    return pf::EdgeAskGeometry(edge, true, curve, nullptr, nullptr, interval, nullptr);
}

// Hits of other types are dropped, so they never become candidates for a start point.
bool isCrossing(int type) { return type == GM_INTERSECT_simple || type == GM_INTERSECT_tangent; }
bool isFaceCrossing(int type) { return type == GM_INTERSECT_face_simple || type == GM_INTERSECT_face_tangent; }

}  // namespace

// Tries three sources in turn: the contact of profile and path, a path vertex already on the
// plane, then a vertex imprinted where the path crosses the plane. *imprinted is only ever set to
// true here, so the caller must clear it first; *vertex is written only on success.
int JMGetSweepStartVertexWithPlane(int* path, int n, int profile, const int* edges, const SweepProfilePlane& plane,
                                   bool a, bool b, bool c, bool* imprinted, int* vertex) {
    tagGPosition contact{};
    bool contactSet = false;
    if (b) {
        double d = 0;
        if (JMDoesLoftGuideWireIntersectGivenCrossSectionWire(profile, *path, 0, &contact, &d, false) == 1) {
            contactSet = true;
            int v = 0;
            // A failed imprint is not returned as an error. The search goes on with the plane, and
            // the contact is kept as the point to use if no crossing is chosen.
            if (GetOrImprintVertexOnBody(*path, contact, &v, true, nullptr, nullptr) == GM_ERR_OK && v) {
                *vertex = v;
                *imprinted = true;
                return GM_ERR_OK;
            }
        }
    }
    pf::TempEntity kernelPlane;
    if (int err = planeOf(plane, kernelPlane.Out())) return err;

    // path vertices on the plane, the one nearest to its origin first
    std::vector<int> onPlane;
    int candidate = 0;
    double best = kFar;
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[i], v)) return err;
        for (int x : v) {
            // A zero entry means the edge has no vertex at that end, as on a ring edge.
            if (!x || !loft::IsVertexOnPlane(x, plane)) continue;
            // Consecutive path edges share a vertex, which would be met twice. Keeping each once
            // makes the size of onPlane a count of distinct vertices, which the test of c below
            // relies on.
            if (std::find(onPlane.begin(), onPlane.end(), x) != onPlane.end()) continue;
            onPlane.push_back(x);
            tagGPosition p;
            if (int err = pf::VertexPosition(x, &p)) return err;
            const double d = distance(p, plane.origin);
            if (d < best) {
                best = d;
                candidate = x;
            }
        }
    }
    // With several vertices on the plane the choice is ambiguous, so c hands it to the crossing
    // search. Without c the vertex nearest to the plane's origin stands.
    if (c && onPlane.size() > 1) candidate = 0;
    if (candidate) {
        *vertex = candidate;
        // An existing vertex is used as it is, so *imprinted stays untouched.
        return GM_ERR_OK;
    }

    std::vector<tagGPosition> crossings;
    for (int i = 0; i < n; ++i) {
        int curve = 0;
        GM_interval_t interval{};
        if (int err = edgeCurve(edges[i], &curve, &interval)) return err;
        std::vector<GM_intersection_t> hits;
        if (int err = pf::SurfIntersectCurve(kernelPlane.Tag(), curve, interval, GM_intersect_o_t{1, 0}, hits))
            return err;
        for (const GM_intersection_t& h : hits)
            if (isCrossing(h.type)) crossings.push_back(positionOf(h.vector));
    }
    tagGPosition point = contact;
    bool pointSet = contactSet;
    // Resetting the minimum lets the first measurable crossing replace the contact, however near
    // the contact was. The contact survives only when no crossing can be measured.
    best = kFar;
    for (const tagGPosition& x : crossings) {
        double d = 0;
        if (a) {
            d = distance(x, plane.origin);
        } else {
            bool found = false;
            if (int err = pf::TopolRangeVector(profile, x, &found, &d)) {
                pf::ReportKernelError(err, "GM_TOPOL_range_vector", kSource, __LINE__, "JMGetSweepStartVertexWithPlane");
                return err;
            }
            // A crossing without a distance to the profile is passed over; it does not end the
            // search.
            if (!found) continue;
        }
        // For example, crossings at distances 4 and 1.5 leave the second one in point.
        if (d < best) {
            best = d;
            point = x;
            pointSet = true;
        }
    }
    // nothing crossed the plane and no contact point: nothing to imprint at
    if (!pointSet) return kNothingFound;
    int v = 0;
    const int err = GetOrImprintVertexOnBody(*path, point, &v, !a, nullptr, nullptr);
    // Negative results and codes other than 3 are returned as they are. A 3 falls through, so the
    // vertex decides: success if there is one, kNothingFound if not.
    if (err < 0 || (err && err != kFailure)) return err;
    if (!v) return kNothingFound;
    *vertex = v;
    *imprinted = true;
    return GM_ERR_OK;
}

// Collects the points where path and profile meet and imprints a vertex only if there is exactly
// one. As in the search with a plane, *imprinted is set but never cleared.
int JMGetSweepStartVertexWithoutPlane(int* path, int profile, int* vertex, unsigned version, int featureType,
                                      bool* imprinted) {
    std::vector<int> edges, faces;
    if (int err = pf::BodyAskEdges(*path, edges)) return err;
    if (edges.empty()) return kFailure;
    // The presence of faces picks the method: with faces each path edge is intersected with each
    // face, without them only the contact test remains.
    if (int err = pf::AskTopolOfClass(profile, GM_CLASS_face, faces)) return err;
    std::vector<tagGPosition> points;
    if (!faces.empty()) {
        for (int e : edges) {
            int curve = 0;
            GM_interval_t interval{};
            if (int err = edgeCurve(e, &curve, &interval)) return err;
            if (!curve) return kEdgeWithoutCurve;
            for (int f : faces) {
                std::vector<GM_intersection_t> hits;
                if (int err = pf::FaceIntersectCurve(f, curve, interval, hits)) return err;
                for (const GM_intersection_t& h : hits)
                    if (isFaceCrossing(h.type)) points.push_back(positionOf(h.vector));
            }
        }
    } else if ((featureType == 43 && version > 10) || featureType == 109) {
        tagGPosition touch{};
        double d = 0;
        if (JMDoesLoftGuideWireIntersectGivenCrossSectionWire(profile, *path, 0, &touch, &d, false) == 1)
            points.push_back(touch);
    } else {
        return kNothingFound;
    }
    // No rule here ranks several points, so two or more count as nothing found, just like none.
    // Hits are not merged: one location reported for two faces counts as two points.
    if (points.size() != 1) return kNothingFound;
    int v = 0;
    const int err = GetOrImprintVertexOnBody(*path, points[0], &v, true, nullptr, nullptr);
    if (err < 0 || (err && err != kFailure)) return err;
    if (!v) return kNothingFound;
    *vertex = v;
    *imprinted = true;
    return GM_ERR_OK;
}

// Measures from each vertex to the whole body. If no vertex yields a distance the result is still
// 0 and *vertex keeps its old value, so the caller should preset it.
int FindPathVertexNearestBody(int path, int body, int* vertex) {
    std::vector<int> vertices;
    if (int err = pf::BodyAskVertices(path, vertices)) return err;
    if (vertices.empty()) return kFailure;
    double best = kFar;
    for (int v : vertices) {
        bool found = false;
        double d = 0;
        if (int err = pf::TopolRange(v, body, &found, &d, nullptr, nullptr)) return err;
        if (found && d < best) {
            best = d;
            *vertex = v;
        }
    }
    return GM_ERR_OK;
}

// Prefers a vertex where the sweep would start, and falls back on the start of the edge's curve
// interval. Paths of several edges, or whose edge already has a vertex, are left alone.
int EnsureVertexOnRingPath(int path, int n, const int* edges, int profile, const SweepProfilePlane* plane) {
    if (n != 1) return GM_ERR_OK;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edges[0], v)) return err;
    if (v[0] || v[1]) return GM_ERR_OK;
    int p = path, found = 0;
    bool imprinted = false;
    // The vertex number is not handed back; what matters is that the edge now has one. Version and
    // type 0 rule out the contact test, so without a plane a profile without faces goes straight
    // to the fallback.
    const int r = plane ? JMGetSweepStartVertexWithPlane(&p, n, profile, edges, *plane, true, true, true, &imprinted,
                                                          &found)
                        : JMGetSweepStartVertexWithoutPlane(&p, profile, &found, 0, 0, &imprinted);
    // An error from the search is not passed on, because the fallback below needs neither plane
    // nor profile.
    if (r == GM_ERR_OK && found) return GM_ERR_OK;
    int curve = 0;
    GM_interval_t interval{};
    if (int err = edgeCurve(edges[0], &curve, &interval)) return err;
    tagGPosition at;
    if (int err = pf::CurveEval(curve, interval.value[0], &at)) return err;
    pf::TempEntity point;
    if (int err = pf::PointCreate(at, point.Out())) return err;
    int newVertex = 0, newEdge = 0;
    const int err = pf::EdgeImprintPoint(edges[0], point.Tag(), &newVertex, &newEdge);
    // The first vertex on a ring leaves it a single edge, so a new edge means the imprint did
    // something else and counts as a failure.
    if (!err && newEdge) return kFailure;
    return err;
}

bool IsPathTangentContinuous(int body) {
    std::vector<int> edges;
    if (pf::BodyAskEdges(body, edges) || edges.empty()) return false;
    TAG_LIST list(static_cast<int>(edges.size()), edges.data());
    // Only S_OK counts as yes. A failed query or an empty body also gives false, so callers cannot
    // tell an error from a path with corners.
    return JMIsEdgeListTangentContinuous(&list) == S_OK;
}

// Errors and edges without a curve answer false. OrientPathFromVertex then goes on to compare
// tangents instead of stopping.
bool DoesEdgeCrossProfileFaces(int edge, int profile) {
    std::vector<int> faces;
    if (pf::AskTopolOfClass(profile, GM_CLASS_face, faces) || faces.empty()) return false;
    int curve = 0;
    GM_interval_t interval{};
    if (edgeCurve(edge, &curve, &interval) || !curve) return false;
    for (int f : faces) {
        std::vector<GM_intersection_t> hits;
        if (pf::FaceIntersectCurve(f, curve, interval, hits)) return false;
        for (const GM_intersection_t& h : hits)
            if (isFaceCrossing(h.type)) return true;
    }
    return false;
}

int GetProfileFirstEdgeStart(int profile, tagGPosition* position) {
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(profile, edges)) return err;
    if (edges.empty()) return kFailure;
    // Takes the first edge in the order the kernel lists them, which serves as some point on the
    // profile at which to evaluate its face normal.
    GM_vector_t ends[2];
    if (int err = pf::EdgeAskGeometry(edges[0], false, nullptr, nullptr, ends, nullptr, nullptr)) return err;
    *position = positionOf(ends[0]);
    return GM_ERR_OK;
}

namespace {
bool unitTangent(int edge, const tagGPosition& at, tagGVector* t) {
    double p[3] = {at.x, at.y, at.z}, d[3] = {0, 0, 0};
    if (JMEdgeTangent(edge, p, d)) return false;
    const tagGVector v = McMakeVector(d[0], d[1], d[2]);
    // A zero vector has no direction, so it is refused before normalising.
    if (VectorLength(v) <= 0) return false;
    const tagGUnitVector u = UnitVectorFromVector(v);
    *t = McMakeVector(u.x, u.y, u.z);
    return true;
}
}  // namespace

// The product is signed, unlike the plane measure. The normal is evaluated at profilePoint, not at
// the path's start, and each face overwrites the value, so the last one decides;
// OrientPathFromVertex passes exactly one face.
double EdgeTangentDotFaceNormal(const std::vector<int>& faces, const tagGPosition& profilePoint, int edge,
                                const tagGPosition& start) {
    tagGVector t;
    if (!unitTangent(edge, start, &t)) return kNoMeasure;
    double value = kNoMeasure;
    for (int f : faces) {
        double p[3] = {profilePoint.x, profilePoint.y, profilePoint.z}, n[3] = {0, 0, 0};
        if (JMFaceNormal(f, p, n)) return kNoMeasure;
        value = t.x * n[0] + t.y * n[1] + t.z * n[2];
    }
    return value;
}

double EdgeTangentDotPlaneNormal(const tagGPosition& start, int edge, const tagGUnitVector& normal) {
    tagGVector t;
    if (!unitTangent(edge, start, &t)) return kNoMeasure;
    // The absolute value makes the measure independent of the edge's own direction. With normal
    // (0,0,1), tangents (0.6,0,0.8) and (-0.6,0,-0.8) both give 0.8; an edge lying in the plane
    // gives 0.
    return std::fabs(t.x * normal.x + t.y * normal.y + t.z * normal.z);
}

int OrientPathFromVertex(int path, int start, int profile, const SweepProfilePlane* plane) {
    std::vector<int> atStart;
    std::vector<bool> senses;
    if (int err = pf::VertexAskOrientedEdges(start, atStart, senses)) return err;
    if (atStart.empty() || atStart.size() > 2) return kFailure;
    // This choice stands for a single edge and also for two edges on a path that is not tangent
    // continuous.
    int chosen = atStart[0];
    if (atStart.size() == 2 && IsPathTangentContinuous(path)) {
        tagGPosition s;
        if (int err = pf::VertexPosition(start, &s)) return err;
        if (plane) {
            // The edge leaving the plane more steeply wins; on a tie the second one is taken.
            chosen = EdgeTangentDotPlaneNormal(s, atStart[0], plane->normal) >
                             EdgeTangentDotPlaneNormal(s, atStart[1], plane->normal)
                         ? atStart[0]
                         : atStart[1];
        } else {
            // The first edge that crosses a profile face wins, and tangents are compared only when
            // neither does.
            chosen = 0;
            for (int e : atStart)
                if (DoesEdgeCrossProfileFaces(e, profile)) {
                    chosen = e;
                    break;
                }
            if (!chosen) {
                std::vector<int> faces;
                if (int err = pf::AskTopolOfClass(profile, GM_CLASS_face, faces)) return err;
                // The comparison needs one definite normal, so a profile with no face or several
                // ends here.
                if (faces.size() != 1) return kFailure;
                tagGPosition p;
                if (GetProfileFirstEdgeStart(profile, &p)) return kFailure;
                chosen = EdgeTangentDotFaceNormal(faces, p, atStart[0], s) >
                                 EdgeTangentDotFaceNormal(faces, p, atStart[1], s)
                             ? atStart[0]
                             : atStart[1];
            }
        }
    }
    // the chosen edge must run away from the start vertex
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(chosen, v)) return err;
    if (v[0] != start)
        if (int err = pf::EdgeReverse(chosen)) return err;
    // Must come after the reversal, since the remaining edges take their direction from the chosen
    // one.
    return pf::EdgePropagateOrientation(chosen);
}

HRESULT JMStartPathAtProfile(const SweepProfilePlane& plane, int path, int* copy, int* onPlane, int, int) {
    *onPlane = 1;
    int open = 0, end1 = 0, end2 = 0;
    if (JMOpenWire(path, &open, &end1, &end2)) return E_FAIL;
    // A closed path has no end to choose, so it is copied unturned, with *onPlane still 1.
    if (!open) return pf::Copy(path, copy) ? E_FAIL : S_OK;
    if (!end1 || !end2) return E_FAIL;
    const bool on1 = loft::IsVertexOnPlane(end1, plane), on2 = loft::IsVertexOnPlane(end2, plane);
    int start = end1;
    // With both ends on the plane the one nearer to its origin is taken, and end1 on a tie.
    if (on1 && on2) {
        tagGPosition p1, p2;
        if (pf::VertexPosition(end1, &p1) || pf::VertexPosition(end2, &p2)) return E_FAIL;
        if (distance(p2, plane.origin) < distance(p1, plane.origin)) start = end2;
    } else if (on2) {
        start = end2;
    } else if (!on1) {
        *onPlane = 0;
        std::vector<int> edges;
        if (pf::BodyAskEdges(path, edges)) return E_FAIL;
        if (JMGetPathVertexNearestProfile(static_cast<int>(edges.size()), edges.data(), plane, &start)) return E_FAIL;
    }
    std::vector<int> atStart;
    std::vector<bool> senses;
    // A start must be a true end of the wire. An inner vertex returned by the nearest search has
    // two edges and fails here.
    if (pf::VertexAskOrientedEdges(start, atStart, senses) || atStart.size() != 1) return E_FAIL;
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(atStart[0], v)) return E_FAIL;
    // The turning is done on the path itself, before copying, so the caller's path is reoriented
    // along with the copy. If the edge already leaves the start vertex, nothing is reversed or
    // propagated.
    if (v[0] != start && (pf::EdgeReverse(atStart[0]) || pf::EdgePropagateOrientation(atStart[0]))) return E_FAIL;
    return pf::Copy(path, copy) ? E_FAIL : S_OK;
}

}  // namespace sweep
