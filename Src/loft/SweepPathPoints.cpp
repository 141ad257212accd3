// Sweep path points and planes.
#include "loft/SweepPathPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"
#include "loft/LoftQueries.h"

using namespace tb::frame;

namespace loft {
namespace {

// Starting value for the nearest searches. They compare with a strict less-than, so the first
// finite distance replaces it, and JMGetPathVertexNearestProfile reads a best still equal to it as
// nothing found.
constexpr double kFar = std::numeric_limits<double>::max();

// Projects the offset from the plane's origin onto the normal, so the result is a true distance
// only when the normal has unit length. The absolute value treats both sides alike: with origin
// (0,0,0) and normal (0,0,1), the point (3,4,-2) gives 2.
double planeDistance(const tagGPosition& p, const SweepProfilePlane& plane) {
    const tagGVector d = VectorDifference(p, plane.origin);
    return std::fabs(d.x * plane.normal.x + d.y * plane.normal.y + d.z * plane.normal.z);
}

// Serves both as the distance below which two points count as one and as the starting tolerance
// for looking up an existing path vertex.
constexpr double kCoincident = 1e-5;
constexpr const char* kSource = "Jmbsweep";
// Points taken along each edge for the least-squares plane.
constexpr int kFitSamples = 8;

// A kernel plane at the plane's origin with its normal as axis; the
// reference direction only has to be perpendicular to the normal.
int makeKernelPlane(const SweepProfilePlane& plane, int* tag) {
    const tagGVector nv = McMakeVector(plane.normal.x, plane.normal.y, plane.normal.z);
    // The cross product below vanishes if the helper vector is parallel to the normal, so the x
    // axis is used only while the normal's x part stays under 0.9. A normal of (1,0,0) takes
    // (0,1,0) instead and gives the reference direction (0,0,1).
    const tagGVector any = std::fabs(nv.x) < 0.9 ? McMakeVector(1, 0, 0) : McMakeVector(0, 1, 0);
    const tagGUnitVector ref = UnitVectorFromVector(CrossProduct(nv, any));
    // The normal goes in as the axis without being normalised here, so the caller must supply a
    // unit vector.
    return pf::PlaneCreate(plane.origin, tagGUnitVector{nv.x, nv.y, nv.z}, ref, tag);
}

tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }

double distance(const tagGPosition& a, const tagGPosition& b) { return VectorLength(VectorDifference(a, b)); }

// Points along the edge's curve, ends included.
int sampleEdge(int edge, std::vector<tagGPosition>& points) {
    int curve = 0;
    GM_interval_t interval{};
    if (int err = pf::EdgeAskGeometry(edge, true, &curve, nullptr, nullptr, &interval, nullptr)) return err;
    if (!curve) return kOwnFailure;
    // The points of several edges gather in one vector, so the start of this edge has to be
    // remembered for the closed-edge test below.
    const size_t first = points.size();
    // Eight steps give nine points: over the interval [0, 2] the parameters run 0, 0.25 and so on
    // up to 2, both ends included.
    for (int k = 0; k <= kFitSamples; ++k) {
        const double t = interval.value[0] + (interval.value[1] - interval.value[0]) * k / kFitSamples;
        tagGPosition p;
        if (int err = pf::CurveEval(curve, t, &p)) return err;
        points.push_back(p);
    }
    // a closed edge ends where it starts: that point once
    if (VectorLength(VectorDifference(points.back(), points[first])) < kCoincident) points.pop_back();
    return GM_ERR_OK;
}

int vertexPositions(const std::vector<int>& vertices, std::vector<tagGPosition>& out) {
    out.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        if (int err = pf::VertexPosition(vertices[i], &out[i])) return err;
    return GM_ERR_OK;
}

}  // namespace

// A nonzero body takes precedence and the edge is then ignored. The plane is written only after a
// successful fit, so the caller's value survives a failure.
int CreateLeastSquarePlane(int body, int edge, SweepProfilePlane* plane) {
    std::vector<int> edges;
    if (body) {
        // A failed edge query is treated like a body without edges; the fit is then called with no
        // points and its status decides the result.
        if (pf::AskTopolOfClass(body, GM_CLASS_edge, edges) != GM_ERR_OK) edges.clear();
    } else if (edge) {
        edges.push_back(edge);
    }
    // An open edge contributes both its ends, so a corner shared by two edges enters the fit
    // twice. A closed outline of four open edges gives 36 points, not 32.
    std::vector<tagGPosition> points;
    for (int e : edges)
        if (sampleEdge(e, points) != GM_ERR_OK) {
            pf::ReportError(E_FAIL, "an edge gave no curve for the plane fit", kSource, __LINE__,
                            "CreateLeastSquarePlane");
            return kOwnFailure;
        }
    tagGPosition origin{};
    tagGUnitVector normal{};
    const int status = pf::FitPlane(static_cast<int>(points.size()), points.data(), &origin, &normal);
    if (status) {
        pf::ReportError(E_FAIL, "no least-squares plane through the edges", kSource, __LINE__,
                        "CreateLeastSquarePlane");
        return kOwnFailure;
    }
    plane->origin = origin;
    plane->normal = normal;
    return GM_ERR_OK;
}

// Intersects the path's edges with the plane, keeps the crossing nearest to the profile and turns
// it into a path vertex. With a null plane the incoming value of *kernelPlane is used, so the
// caller must set it beforehand, to 0 when there is none. *vertex and *imprinted are written only
// on a find and need their defaults set by the caller.
int GetStartVertexByFindingIntersections(int path, int profile, const SweepProfilePlane* plane, int* vertex,
                                         bool* imprinted, int* kernelPlane) {
    static const char* const kFunction = "GetStartVertexByFindingIntersections";
    if (plane) {
        if (int err = makeKernelPlane(*plane, kernelPlane)) {
            pf::ReportKernelError(err, "GM_PLANE_create", kSource, __LINE__, kFunction);
            return err;
        }
    }
    std::vector<tagGPosition> crossings;
    if (*kernelPlane) {
        std::vector<int> edges;
        if (int err = pf::BodyAskEdges(path, edges)) {
            pf::ReportKernelError(err, "GM_BODY_ask_edges", kSource, __LINE__, kFunction);
            return err;
        }
        for (int e : edges) {
            int curve = 0;
            GM_interval_t interval{};
            if (int err = pf::EdgeAskGeometry(e, true, &curve, nullptr, nullptr, &interval, nullptr)) {
                pf::ReportKernelError(err, "GM_EDGE_ask_geometry", kSource, __LINE__, kFunction);
                return err;
            }
            std::vector<GM_intersection_t> hits;
            if (int err = pf::SurfIntersectCurve(*kernelPlane, curve, interval, GM_intersect_o_t{1, 0}, hits)) {
                pf::ReportKernelError(err, "GM_SURF_intersect_curve", kSource, __LINE__, kFunction);
                return err;
            }
            // Only isolated crossings and touching points become candidates; hits of another type
            // are passed over.
            for (const GM_intersection_t& h : hits)
                if (h.type == GM_INTERSECT_simple || h.type == GM_INTERSECT_tangent)
                    crossings.push_back(positionOf(h.vector));
        }
    }
    bool set = false;
    tagGPosition point{};
    double best = kFar;
    for (const tagGPosition& c : crossings) {
        bool found = false;
        double d = 0;
        // Crossings are ranked by their distance to the profile itself, not to the plane's origin,
        // so a path that cuts the plane several times yields the cut beside the section. On a tie
        // the earlier crossing stays.
        if (int err = pf::TopolRangeVector(profile, c, &found, &d)) {
            pf::ReportKernelError(err, "GM_TOPOL_range_vector", kSource, __LINE__, kFunction);
            return err;
        }
        if (found && d < best) {
            best = d;
            point = c;
            set = true;
        }
    }
    // No crossing is a success with *vertex untouched, so the caller has to test the vertex and
    // not just the status.
    if (!set) return GM_ERR_OK;
    double tolerance = kCoincident;
    int found = 0;
    // An existing path vertex at the crossing is looked for first, so the path is imprinted only
    // when there is none. On this route *imprinted is left as the caller set it.
    if (int err = JMGetVertexOnBody(path, &point, &found, &tolerance)) {
        pf::ReportKernelError(err, "JMGetVertexOnBody", kSource, __LINE__, kFunction);
        return err;
    }
    if (found) {
        *vertex = found;
        return GM_ERR_OK;
    }
    if (int err = GetOrImprintVertexOnBody(path, point, &found, true, nullptr, nullptr)) {
        pf::ReportKernelError(err, "GetOrImprintVertexOnBody", kSource, __LINE__, kFunction);
        return err;
    }
    if (found) {
        *vertex = found;
        *imprinted = true;
    }
    return GM_ERR_OK;
}

// A vertex whose position cannot be read counts as not on the plane; the error is not passed on.
bool IsVertexOnPlane(int vertex, const SweepProfilePlane& plane) {
    tagGPosition p;
    if (pf::VertexPosition(vertex, &p) != GM_ERR_OK) return false;
    return planeDistance(p, plane) < McGetDistanceTolerance();
}

// Measures the end vertices of the given edges against the plane. A vertex shared by two edges is
// measured twice without effect, since only a strictly smaller distance replaces the best.
int FindPathVertexNearestPlane(const SweepProfilePlane& plane, int n, const int* edges, int* vertex) {
    int status = GM_ERR_OK;
    double best = kFar;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        status = pf::EdgeAskVertices(edges[i], v);
        if (status) return status;
        for (int x : v) {
            // A zero tag means the edge has no vertex at that end, as on a closed ring.
            if (!x) continue;
            tagGPosition p;
            status = pf::VertexPosition(x, &p);
            if (status) return status;
            const double d = planeDistance(p, plane);
            if (d < best) {
                best = d;
                *vertex = x;
                found = true;
            }
        }
    }
    // Finding no vertex is an error only from two edges upwards. A single edge without vertices
    // returns success and leaves *vertex untouched, so callers must preset it.
    if (!found && n >= 2) return kOwnFailure;
    return status;
}

// Unlike GetStartVertexByFindingIntersections this keeps hits of every type and copies just their
// positions. Without hits it succeeds with a null array and a count of 0.
int IntersectPlaneWithCurve(int curve, const GM_interval_t& interval, int kernelPlane, int* count,
                            GM_vector_t** points) {
    *count = 0;
    *points = nullptr;
    GM_intersect_o_t o{1, 0};
    std::vector<GM_intersection_t> hits;
    if (int err = pf::SurfIntersectCurve(kernelPlane, curve, interval, o, hits)) return err;
    int err = GM_ERR_OK;
    const int n = static_cast<int>(hits.size());
    if (n > 0) {
        void* p = nullptr;
        // The hits vector ends with this call, so the points are copied into kernel memory that
        // the caller then owns. The count is set after the allocation has succeeded, so a failure
        // leaves 0 and null.
        err = pf::MemoryAlloc(sizeof(GM_vector_t) * (size_t)n, &p);
        if (!err) {
            *points = static_cast<GM_vector_t*>(p);
            for (int i = 0; i < n; ++i) (*points)[i] = hits[(size_t)i].vector;
            *count = n;
        }
    }
    return err;
}

}  // namespace loft

using namespace loft;

extern "C" int JMGetPathVertexNearestProfile(int n, const int* edges, const SweepProfilePlane& plane, int* vertex) {
    pf::TempEntity kernelPlane;
    if (int err = makeKernelPlane(plane, kernelPlane.Out())) return err;
    double best = kFar;
    int held = 0;
    // The first vertex offered is taken whatever its distance; later ones must be strictly nearer,
    // so on a tie the earlier edge wins.
    auto consider = [&](int v, double d) {
        if (!held || d < best) {
            held = v;
            best = d;
        }
    };
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[i], v)) return err;
        // A position is filled only for an end that has a vertex; the code below reads it only
        // under the same condition.
        tagGPosition p[2];
        for (int k = 0; k < 2; ++k)
            if (v[k])
                if (int err = pf::VertexPosition(v[k], &p[k])) return err;
        bool anyOn = false;
        for (int k = 0; k < 2; ++k)
            if (v[k] && IsVertexOnPlane(v[k], plane)) {
                // The vertex is already on the plane, so it is ranked by its distance to the
                // plane's origin. Crossings use the same measure and share the same best value, so
                // a nearer crossing on a later edge can replace it.
                consider(v[k], VectorLength(VectorDifference(p[k], plane.origin)));
                anyOn = true;
            }
        // An edge with an end on the plane has already offered that vertex and is not intersected.
        // An edge lacking a vertex is skipped because there would be no two ends to choose
        // between.
        if (v[0] && v[1] && !anyOn) {
            int curve = 0;
            GM_interval_t interval{};
            if (int err = pf::EdgeAskGeometry(edges[i], true, &curve, nullptr, nullptr, &interval, nullptr)) return err;
            int count = 0;
            pf::KernelArray hitPoints;
            GM_vector_t*& pts = *hitPoints.As<GM_vector_t>();
            if (int err = IntersectPlaneWithCurve(curve, interval, kernelPlane.Tag(), &count, &pts)) return err;
            for (int j = 0; j < count; ++j) {
                const tagGPosition x = McMakePosition(pts[j].coord[0], pts[j].coord[1], pts[j].coord[2]);
                const double d = VectorLength(VectorDifference(x, plane.origin));
                if (!held || d < best) {
                    const double d0 = VectorLength(VectorDifference(p[0], x)), d1 = VectorLength(VectorDifference(p[1], x));
                    // The crossing sets the rank, but the answer must be an existing vertex, so
                    // the nearer end stands in for it. With ends 2 and 5 away from the crossing
                    // the first is held; at equal distances it is the second.
                    held = d1 <= d0 ? v[1] : v[0];
                    best = d;
                }
            }
        }
    }
    // The best value never moved, so no edge met the plane and plain distance to the plane
    // decides.
    if (best == kFar) return FindPathVertexNearestPlane(plane, n, edges, vertex);
    *vertex = held;
    return GM_ERR_OK;
}

// Tries a sequence of ways to find the vertex, each running only while *vertex is still 0: shared
// vertices, wire contact, plane crossing, then nearest to the plane. If none succeeds the result
// is still 0 for success, with *vertex 0.
int JMGetSweepPathSectionCommonPoint(int path, int profile, const SweepProfilePlane* plane, int wireFlag,
                                                int* vertex, bool* imprinted, bool* ranged) {
    static const char* const kFunction = "JMGetSweepPathSectionCommonPoint";
    auto fail = [&](int err, const char* call) {
        pf::ReportKernelError(err, call, kSource, __LINE__, kFunction);
        return err;
    };
    *vertex = 0;
    *imprinted = false;
    if (ranged) *ranged = false;
    std::vector<int> profileVertices, pathVertices;
    if (int err = pf::AskTopolOfClass(profile, GM_CLASS_vertex, profileVertices)) return fail(err, "FuAskTopolOfClass");
    if (int err = pf::AskTopolOfClass(path, GM_CLASS_vertex, pathVertices)) return fail(err, "FuAskTopolOfClass");
    std::vector<tagGPosition> profilePoints, pathPoints;
    if (int err = vertexPositions(profileVertices, profilePoints)) return fail(err, "GM_VERTEX_ask_point");
    if (int err = vertexPositions(pathVertices, pathPoints)) return fail(err, "GM_VERTEX_ask_point");

    if (!profileVertices.empty()) {
        // path vertices on a profile vertex
        std::vector<int> coincident;
        for (size_t i = 0; i < pathVertices.size(); ++i) {
            double nearest = kFar;
            for (const tagGPosition& q : profilePoints) nearest = std::min(nearest, distance(pathPoints[i], q));
            if (nearest < kCoincident) coincident.push_back(pathVertices[i]);
        }
        if (coincident.size() == 1) {
            *vertex = coincident[0];
        } else if (coincident.size() > 1) {
            // Several path vertices touch profile vertices, so the one with the smallest kernel
            // distance to the whole profile is taken; the first wins a tie.
            double best = kFar;
            for (int v : coincident) {
                bool found = false;
                double d = 0;
                if (int err = pf::TopolRange(v, profile, &found, &d, nullptr, nullptr)) return fail(err, "GM_TOPOL_range_array");
                if (found && d < best) {
                    best = d;
                    *vertex = v;
                }
            }
        } else {
            // the profile vertex nearest to the path, when it lies on it
            double best = kFar;
            int nearestVertex = 0;
            for (int v : profileVertices) {
                bool found = false;
                double d = 0;
                if (int err = pf::TopolRange(v, path, &found, &d, nullptr, nullptr)) return fail(err, "GM_TOPOL_range_array");
                if (found && d < best) {
                    best = d;
                    nearestVertex = v;
                }
            }
            // The profile vertex must practically lie on the path: 4e-6 away is accepted, 2e-5 is
            // not and leaves the search to the next steps.
            if (nearestVertex && best < kCoincident) {
                tagGPosition at;
                if (int err = pf::VertexPosition(nearestVertex, &at)) return fail(err, "GM_VERTEX_ask_point");
                int v = 0;
                if (int err = GetOrImprintVertexOnBody(path, at, &v, true, nullptr, nullptr)) return fail(err, "GetOrImprintVertexOnBody");
                if (v) {
                    *vertex = v;
                    *imprinted = true;
                }
            }
        }
    }

    if (wireFlag && !*vertex) {
        tagGPosition touch{};
        double d = 0;
        // Only a result of exactly 1 counts as a contact; otherwise the plane steps below take
        // over.
        if (JMDoesLoftGuideWireIntersectGivenCrossSectionWire(profile, path, 0, &touch, &d, false) == 1) {
            int v = 0;
            bool found = false;
            if (int err = GetOrImprintVertexOnBody(path, touch, &v, true, &found, nullptr))
                return fail(err, "GetOrImprintVertexOnBody");
            if (v) {
                *vertex = v;
                *imprinted = !found;
            }
        }
    }

    pf::TempEntity kernelPlane;
    // Declared outside the block because used may point to it until the last fallback has run.
    SweepProfilePlane fitted{};
    const SweepProfilePlane* used = plane;
    if (!*vertex) {
        if (!used) {
            // If the fit fails, used stays null and both plane steps are skipped, which ends in
            // success without a vertex.
            if (CreateLeastSquarePlane(profile, 0, &fitted) == GM_ERR_OK) used = &fitted;
        }
        if (used) {
            int v = 0;
            bool made = false;
            // The callee has already reported its error, so it is returned without going through
            // fail, which would report it again.
            if (int err = GetStartVertexByFindingIntersections(path, profile, used, &v, &made, kernelPlane.Out()))
                return err;
            // a wire section must meet the path where none of its vertices is
            if (v && !(wireFlag && !made)) {
                *vertex = v;
                *imprinted = made;
            }
        }
    }

    if (!*vertex && used) {
        double best = kFar;
        // pathPoints runs parallel to pathVertices, both read at the start, so one index serves
        // the two.
        for (size_t i = 0; i < pathVertices.size(); ++i) {
            const double d = planeDistance(pathPoints[i], *used);
            if (d < best) {
                best = d;
                *vertex = pathVertices[i];
            }
        }
        // Tells the caller that the vertex is merely the nearest one and may lie off the plane.
        if (*vertex && ranged) *ranged = true;
    }
    return GM_ERR_OK;
}
