/*
 * Projects points onto planes, fits a plane to points and finds which way a planar chain of curves
 * turns. Each public function tests its arguments first and writes its result only when it will
 * return GC_STATUS_OK, leaving through Report so that the return value and the optional status
 * argument agree. GcFitPlane gathers the points' spread about their centroid into a matrix, from
 * which Jacobi yields the direction of least spread. GcCurveChainPlaneNormal samples the chain
 * into a polygon, takes the plane from GcFitPlane and picks the side of the normal from the
 * polygon's signed area.
 */
#include <geomcore/geomcore.h>

#include <tarnbrook/host_interfaces.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

int Report(int s, int* status) {
    if (status) *status = s;
    return s;
}

// Eigen-decomposition of a symmetric 3x3 matrix by Jacobi rotations. On
// return a holds the eigenvalues on its diagonal and the columns of v the
// eigenvectors.
void Jacobi(double a[3][3], double v[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1 : 0;
    for (int sweep = 0; sweep < 50; ++sweep) {
        double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (off < 1e-300) return;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0) continue;
                double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                // Of the two rotations that clear a[p][q] this is the smaller, at most 45 degrees.
                // With a[p][p] = a[q][q] = 2 and a[p][q] = 1, theta is 0, t is 1 and the diagonal
                // becomes 1 and 3.
                double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                // The rows are turned after the columns, on the values just written: the two
                // passes together keep a symmetric and its eigenvalues unchanged, which one alone
                // would not.
                for (int k = 0; k < 3; ++k) {
                    double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
}

}  // namespace

// Drops the point along the plane's normal, here called direction: d is its signed distance from
// the plane through origin. The normal is remade at unit length first, since otherwise d would be
// scaled.
int GcProjectPoint(int mode, const tagGPosition& point, const tagGPosition& origin,
                   const tagGUnitVector& direction, tagGPosition* out, int* status) {
    if (!out || mode != GC_PROJECT_ONTO_PLANE) return Report(GC_STATUS_BAD_ARGUMENT, status);
    tagGUnitVector n = McMakeUnitVector(direction.x, direction.y, direction.z);
    if (McUnitVectorIsNull(n)) return Report(GC_STATUS_DEGENERATE, status);
    tagGVector nv = McUnitVectorToVector(n);
    double d = McDotProduct(McPositionDifference(origin, point), nv);
    *out = McMakePosition(point.x - d * n.x, point.y - d * n.y, point.z - d * n.z);
    return Report(GC_STATUS_OK, status);
}

int GcProjectPointsAlong(int n, const tagGPosition* points, const tagGPosition& origin,
                         const tagGUnitVector& normal, const tagGUnitVector& direction, tagGPosition* out,
                         int* status) {
    if (n < 0 || (n > 0 && (!points || !out))) return Report(GC_STATUS_BAD_ARGUMENT, status);
    tagGUnitVector nu = McMakeUnitVector(normal.x, normal.y, normal.z);
    tagGUnitVector du = McMakeUnitVector(direction.x, direction.y, direction.z);
    if (McUnitVectorIsNull(nu) || McUnitVectorIsNull(du)) return Report(GC_STATUS_DEGENERATE, status);
    const tagGVector nv = McUnitVectorToVector(nu);
    const double along = McDotProduct(McUnitVectorToVector(du), nv);
    // along is the cosine between direction and normal; near 0 the direction runs within the plane
    // and cannot reach it. The negated comparison also turns away a NaN.
    if (!(std::fabs(along) > 1e-12)) return Report(GC_STATUS_DEGENERATE, status);
    for (int i = 0; i < n; ++i) {
        const double h = McDotProduct(McPositionDifference(points[i], origin), nv);
        // The slanted path is longer than the height: a point 4 off the plane with along = 0.8
        // moves 5 along the direction. points[i] is read in full before out[i] is written, so out
        // may be the same array as points.
        const double t = h / along;
        out[i] = McMakePosition(points[i].x + t * du.x, points[i].y + t * du.y, points[i].z + t * du.z);
    }
    return Report(GC_STATUS_OK, status);
}

int GcFitPlane(int count, const tagGPosition* points, tagGPosition* origin, tagGUnitVector* normal, int* status) {
    if (count < 3 || !points || !origin || !normal) return Report(GC_STATUS_BAD_ARGUMENT, status);
    double cx = 0, cy = 0, cz = 0;
    for (int i = 0; i < count; ++i) {
        cx += points[i].x;
        cy += points[i].y;
        cz += points[i].z;
    }
    cx /= count;
    cy /= count;
    cz /= count;
    double a[3][3] = {};
    double extent = 0;
    for (int i = 0; i < count; ++i) {
        double d[3] = {points[i].x - cx, points[i].y - cy, points[i].z - cz};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) a[r][c] += d[r] * d[c];
        extent = std::fmax(extent, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    double v[3][3];
    Jacobi(a, v);
    int order[3] = {0, 1, 2};  // eigenvalues ascending
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (a[order[j]][order[j]] < a[order[i]][order[i]]) std::swap(order[i], order[j]);
    // Collinear (or coincident) points: the two smallest spreads vanish, so
    // the plane is not determined.
    double tol = McGetDistanceTolerance();
    // The middle eigenvalue over count is a mean square, so its root is a length that can be held
    // against the distance tolerance; fmax keeps a rounding error below zero from giving NaN.
    if (extent <= tol || std::sqrt(std::fmax(a[order[1]][order[1]], 0.0) / count) <= tol)
        return Report(GC_STATUS_DEGENERATE, status);
    int k = order[0];
    tagGUnitVector n = McMakeUnitVector(v[0][k], v[1][k], v[2][k]);
    double comps[3] = {n.x, n.y, n.z};
    // An eigenvector's sign is arbitrary, so the largest component is made positive: (0, -0.8,
    // 0.6) becomes (0, 0.8, -0.6). The 1e-12 margin lets the earlier axis win near ties, so that
    // rounding does not flip the result.
    int big = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(comps[i]) > std::fabs(comps[big]) + 1e-12) big = i;
    if (comps[big] < 0) n = McNegateUnitVector(n);
    *origin = McMakePosition(cx, cy, cz);
    *normal = n;
    return Report(GC_STATUS_OK, status);
}

int GcCurveChainPlaneNormal(const void* geometry, tagGUnitVector* normal, int* status) {
    if (!geometry || !normal) return Report(GC_STATUS_BAD_ARGUMENT, status);
    const auto* g = static_cast<const HostProfileGeometry*>(geometry);
    if (g->count <= 0) return Report(GC_STATUS_BAD_ARGUMENT, status);
    auto pos = [](const double* d) { return McMakePosition(d[0], d[1], d[2]); };
    // Arcs turn counter-clockwise about the record's normal: that sense is
    // all the record's plane gives; the plane itself comes from the points.
    double axis[3] = {g->plane.normal[0], g->plane.normal[1], g->plane.normal[2]};
    const double axisLength = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const bool haveAxis = std::isfinite(axisLength) && axisLength > 1e-12;
    if (haveAxis)
        for (double& a : axis) a /= axisLength;
    // The chain as a polygon: each element's start, and for an arc points
    // along it.
    std::vector<tagGPosition> loop;
    for (int i = 0; i < g->count; ++i) {
        const HostCurveRecord& c = g->elements[i];
        // The element's end is not added: in a closed chain the next element's start is the same
        // point.
        loop.push_back(pos(c.start));
        if (c.type != HostCurveArc || !haveAxis) continue;
        const double* n = axis;
        const double r0[3] = {c.start[0] - c.center[0], c.start[1] - c.center[1], c.start[2] - c.center[2]};
        const double r1[3] = {c.end[0] - c.center[0], c.end[1] - c.center[1], c.end[2] - c.center[2]};
        // y is r0 turned a quarter about the axis, so x0 and y0 are the end's cosine and sine
        // scaled by the squared radius. atan2 gives at most half a turn either way; a result of
        // -90 degrees becomes 270, which keeps the arc counter-clockwise.
        const double y[3] = {n[1] * r0[2] - n[2] * r0[1], n[2] * r0[0] - n[0] * r0[2], n[0] * r0[1] - n[1] * r0[0]};
        const double x0 = r1[0] * r0[0] + r1[1] * r0[1] + r1[2] * r0[2];
        const double y0 = r1[0] * y[0] + r1[1] * y[1] + r1[2] * y[2];
        double sweep = std::atan2(y0, x0);
        if (sweep <= 1e-12) sweep += 2.0 * M_PI;  // equal ends: a full circle
        for (int k = 1; k < 4; ++k) {
            const double a = sweep * k / 4.0, ca = std::cos(a), sa = std::sin(a);
            loop.push_back(McMakePosition(c.center[0] + ca * r0[0] + sa * y[0], c.center[1] + ca * r0[1] + sa * y[1],
                                          c.center[2] + ca * r0[2] + sa * y[2]));
        }
    }
    for (const tagGPosition& p : loop)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return Report(GC_STATUS_DEGENERATE, status);
    // The plane through the chain's points.
    tagGPosition origin{};
    tagGUnitVector fitted{};
    if (loop.size() < 3 ||
        GcFitPlane(static_cast<int>(loop.size()), loop.data(), &origin, &fitted, nullptr) != GC_STATUS_OK)
        return Report(GC_STATUS_DEGENERATE, status);
    // Newell's sum: twice the area vector of the closed polygon; its sense
    // along the fitted normal is the way the chain turns.
    double a[3] = {0, 0, 0};
    for (size_t i = 0; i < loop.size(); ++i) {
        const tagGPosition& p = loop[i];
        const tagGPosition& q = loop[(i + 1) % loop.size()];
        a[0] += (p.y - q.y) * (p.z + q.z);
        a[1] += (p.z - q.z) * (p.x + q.x);
        a[2] += (p.x - q.x) * (p.y + q.y);
    }
    const double along = a[0] * fitted.x + a[1] * fitted.y + a[2] * fitted.z;
    const double tol = McGetDistanceTolerance();
    // Lobes that turn opposite ways can cancel and leave no sense to report. The sum is an area,
    // hence the squared tolerance. A unit square run counter-clockwise in xy gives a = (0, 0, 2),
    // so a fitted normal of -z is turned round.
    if (std::fabs(along) <= tol * tol) return Report(GC_STATUS_DEGENERATE, status);
    const double s = along < 0 ? -1.0 : 1.0;
    *normal = McMakeUnitVector(s * fitted.x, s * fitted.y, s * fitted.z);
    return Report(GC_STATUS_OK, status);
}
