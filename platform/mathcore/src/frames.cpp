// Frames from pairs of axes, angles of a rotation and the symmetric
// eigenproblem.
#include "mathcore/mathcore.h"

#include <algorithm>
#include <cmath>

namespace {

struct Axis3 {
    double x, y, z;
};

Axis3 CrossOf(const Axis3& a, const Axis3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double DotOf(const Axis3& a, const Axis3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// An orthonormal frame (columns e1, e2, e3) from a first axis and a second
// one made square to it; false for a null, non-finite or parallel pair.
bool FrameOf(const tagGUnitVector& first, const tagGUnitVector& second, Axis3 frame[3]) {
    Axis3 a{first.x, first.y, first.z}, b{second.x, second.y, second.z};
    for (double v : {a.x, a.y, a.z, b.x, b.y, b.z})
        if (!std::isfinite(v)) return false;
    const double la = std::sqrt(DotOf(a, a));
    const double lb = std::sqrt(DotOf(b, b));
    if (!(la > 1e-12) || !(lb > 1e-12)) return false;
    a = {a.x / la, a.y / la, a.z / la};
    b = {b.x / lb, b.y / lb, b.z / lb};
    const double along = DotOf(a, b);
    Axis3 square{b.x - along * a.x, b.y - along * a.y, b.z - along * a.z};
    const double ls = std::sqrt(DotOf(square, square));
    if (!(ls > McGetAngularTolerance())) return false;
    square = {square.x / ls, square.y / ls, square.z / ls};
    frame[0] = a;
    frame[1] = square;
    frame[2] = CrossOf(a, square);
    return true;
}

constexpr int kEigenSweeps = 64;

}  // namespace

void McMakeRotationFromAxes(const tagGPosition& origin1, const tagGUnitVector& axis1a, const tagGUnitVector& axis1b,
                            const tagGPosition& origin2, const tagGUnitVector& axis2a, const tagGUnitVector& axis2b,
                            GTransform* out, int* status) {
    if (status) *status = -1;
    if (!out) return;
    *out = McMakeIdentityTransform();
    Axis3 from[3], to[3];
    if (!FrameOf(axis1a, axis1b, from) || !FrameOf(axis2a, axis2b, to)) return;
    for (double v : {origin1.x, origin1.y, origin1.z, origin2.x, origin2.y, origin2.z})
        if (!std::isfinite(v)) return;
    // R = To * From^T: each column of From goes to the same column of To.
    GMatrix3x3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double ti = i == 0 ? to[k].x : (i == 1 ? to[k].y : to[k].z);
                const double fj = j == 0 ? from[k].x : (j == 1 ? from[k].y : from[k].z);
                sum += ti * fj;
            }
            r.m[3 * i + j] = sum;
        }
    // p -> R (p - origin1) + origin2.
    const double tx = origin2.x - (r.m[0] * origin1.x + r.m[1] * origin1.y + r.m[2] * origin1.z);
    const double ty = origin2.y - (r.m[3] * origin1.x + r.m[4] * origin1.y + r.m[5] * origin1.z);
    const double tz = origin2.z - (r.m[6] * origin1.x + r.m[7] * origin1.y + r.m[8] * origin1.z);
    *out = McMakeTransform(r, McMakeVector(tx, ty, tz), 1.0, 0, 0, 0);
    if (status) *status = 0;
}

void McMatrixToEulerAngles(const GTransform& t, double* a, double* b, double* c, void*) {
    const double* m = t.matrix.m;
    // R = Rz(c) Ry(b) Rx(a): R[2][0] = -sin b, R[2][1] = cos b sin a,
    // R[2][2] = cos b cos a, R[1][0] = cos b sin c, R[0][0] = cos b cos c.
    const double sb = std::clamp(-m[6], -1.0, 1.0);
    const double bb = std::asin(sb);
    double aa = 0.0, cc = 0.0;
    if (std::fabs(std::fabs(sb) - 1.0) > 1e-12) {
        aa = std::atan2(m[7], m[8]);
        cc = std::atan2(m[3], m[0]);
    } else {
        // Gimbal lock: only c - a (or c + a) is fixed; a = 0. With a = 0,
        // R[0][1] = sin b cos c sin a - sin c cos a = -sin c and
        // R[1][1] = cos c.
        cc = std::atan2(-m[1], m[4]);
    }
    if (a) *a = aa;
    if (b) *b = bb;
    if (c) *c = cc;
}

void S2SymmetricEigen(int order, int dimension, const double* matrix, int, double* values, double* vectors,
                      int* status) {
    if (status) *status = -1;
    constexpr int n = 3;
    if (order != n || dimension != n || !matrix || !values || !vectors) return;
    double a[n][n], v[n][n];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The symmetric part (the matrix is meant to be symmetric).
            a[i][j] = 0.5 * (matrix[n * i + j] + matrix[n * j + i]);
            if (!std::isfinite(a[i][j])) return;
            v[i][j] = i == j ? 1.0 : 0.0;
        }
    // Cyclic Jacobi rotations until the off-diagonal part vanishes.
    for (int sweep = 0; sweep < kEigenSweeps; ++sweep) {
        double off = 0.0, scale = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) (i == j ? scale : off) += a[i][j] * a[i][j];
        if (off <= 1e-30 * scale || off == 0.0) break;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) {
                if (a[p][q] == 0.0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double cs = 1.0 / std::sqrt(t * t + 1.0), sn = t * cs;
                for (int k = 0; k < n; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = cs * akp - sn * akq;
                    a[k][q] = sn * akp + cs * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = cs * apk - sn * aqk;
                    a[q][k] = sn * apk + cs * aqk;
                }
                for (int k = 0; k < n; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = cs * vkp - sn * vkq;
                    v[k][q] = sn * vkp + cs * vkq;
                }
            }
    }
    int idx[n] = {0, 1, 2};
    std::sort(idx, idx + n, [&](int x, int y) { return a[x][x] < a[y][y]; });
    for (int k = 0; k < n; ++k) {
        const int src = idx[k];
        values[k] = a[src][src];
        // The largest component positive.
        int big = 0;
        for (int i = 1; i < n; ++i)
            if (std::fabs(v[i][src]) > std::fabs(v[big][src])) big = i;
        const double sign = v[big][src] < 0 ? -1.0 : 1.0;
        for (int i = 0; i < n; ++i) vectors[n * i + k] = sign * v[i][src];
    }
    if (status) *status = 0;
}
