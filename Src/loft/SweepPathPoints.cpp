// Sweep path points and planes.
#include "loft/SweepPathPoints.h"

#include <cmath>
#include <limits>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"

using namespace tb::frame;

namespace loft {
namespace {

constexpr double kFar = std::numeric_limits<double>::max();

double planeDistance(const tagGPosition& p, const SweepProfilePlane& plane) {
    const tagGVector d = VectorDifference(p, plane.origin);
    return std::fabs(d.x * plane.normal.x + d.y * plane.normal.y + d.z * plane.normal.z);
}

}  // namespace

bool IsVertexOnPlane(int vertex, const SweepProfilePlane& plane) {
    tagGPosition p;
    if (pf::VertexPosition(vertex, &p) != GM_ERR_OK) return false;
    return planeDistance(p, plane) < McGetDistanceTolerance();
}

int FindPathVertexNearestPlane(const SweepProfilePlane& plane, int n, const int* edges, int* vertex) {
    int status = GM_ERR_OK;
    double best = kFar;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        status = pf::EdgeAskVertices(edges[i], v);
        if (status) return status;
        for (int x : v) {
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
    if (!found && n >= 2) return kOwnFailure;
    return status;
}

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
    // The plane's reference direction only has to be perpendicular to its normal.
    const tagGVector nv = McMakeVector(plane.normal.x, plane.normal.y, plane.normal.z);
    const tagGVector any = std::fabs(nv.x) < 0.9 ? McMakeVector(1, 0, 0) : McMakeVector(0, 1, 0);
    const tagGUnitVector ref = UnitVectorFromVector(CrossProduct(nv, any));
    pf::TempEntity kernelPlane;
    if (int err = pf::PlaneCreate(plane.origin, tagGUnitVector{nv.x, nv.y, nv.z}, ref, kernelPlane.Out())) return err;
    double best = kFar;
    int held = 0;
    auto consider = [&](int v, double d) {
        if (!held || d < best) {
            held = v;
            best = d;
        }
    };
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[i], v)) return err;
        tagGPosition p[2];
        for (int k = 0; k < 2; ++k)
            if (v[k])
                if (int err = pf::VertexPosition(v[k], &p[k])) return err;
        bool anyOn = false;
        for (int k = 0; k < 2; ++k)
            if (v[k] && IsVertexOnPlane(v[k], plane)) {
                consider(v[k], VectorLength(VectorDifference(p[k], plane.origin)));
                anyOn = true;
            }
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
                    held = d1 <= d0 ? v[1] : v[0];
                    best = d;
                }
            }
        }
    }
    if (best == kFar) return FindPathVertexNearestPlane(plane, n, edges, vertex);
    *vertex = held;
    return GM_ERR_OK;
}
