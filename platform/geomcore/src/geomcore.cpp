#include <geomcore/geomcore.h>

#include <cmath>
#include <utility>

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
                double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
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
    if (extent <= tol || std::sqrt(std::fmax(a[order[1]][order[1]], 0.0) / count) <= tol)
        return Report(GC_STATUS_DEGENERATE, status);
    int k = order[0];
    tagGUnitVector n = McMakeUnitVector(v[0][k], v[1][k], v[2][k]);
    double comps[3] = {n.x, n.y, n.z};
    int big = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(comps[i]) > std::fabs(comps[big]) + 1e-12) big = i;
    if (comps[big] < 0) n = McNegateUnitVector(n);
    *origin = McMakePosition(cx, cy, cz);
    *normal = n;
    return Report(GC_STATUS_OK, status);
}
