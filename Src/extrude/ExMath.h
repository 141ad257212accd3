// Small vector helpers on the math library's value types, as the extrusion
// code uses them (pure functions, no kernel call).
#pragma once

#include <cmath>

#include "extrude/ExCompat.h"

namespace tbx {

inline tagGUnitVector Negated(const tagGUnitVector& u) { return {-u.x, -u.y, -u.z}; }
inline double Dot(const tagGUnitVector& a, const tagGUnitVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The test is exact, so a very short vector still counts as a direction and only three zero
// components count as none.
inline bool IsNullVector(const tagGUnitVector& u) { return u.x == 0.0 && u.y == 0.0 && u.z == 0.0; }
// Each component is compared on its own within 1e-11. Opposite directions are therefore different,
// and no angle is computed.
inline bool UnitVectorEquals(const tagGUnitVector& a, const tagGUnitVector& b) {
    return std::fabs(a.x - b.x) < 1e-11 && std::fabs(a.y - b.y) < 1e-11 && std::fabs(a.z - b.z) < 1e-11;
}
// The result is in radians from 0 to pi and does not depend on the vectors' lengths. A null vector
// gives 0, the same answer as for parallel vectors.
inline double AngleBetween(const tagGUnitVector& a, const tagGUnitVector& b) {
    double la = std::sqrt(Dot(a, a)), lb = std::sqrt(Dot(b, b));
    if (la == 0.0 || lb == 0.0) return 0.0;
    double c = Dot(a, b) / (la * lb);
    // Rounding can push the cosine of two parallel vectors slightly past 1, where acos would give
    // NaN.
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    return std::acos(c);
}
inline tagGVector Scaled(const tagGUnitVector& u, double s) { return {u.x * s, u.y * s, u.z * s}; }
inline void TranslateInPlace(tagGPosition& p, const tagGVector& v) {
    p.x += v.x;
    p.y += v.y;
    p.z += v.z;
}
// Rotation of a point or direction about a line (Rodrigues).
inline void RotateVectorInPlace(double v[3], const tagGUnitVector& axis, double angle) {
    // The axis is normalised here, so it may have any length except zero. Turning (1,0,0) about z
    // by pi/2 gives c = 0, s = 1, d = 0 and a cross product of (0,1,0), so the result is (0,1,0).
    double l = std::sqrt(Dot(axis, axis));
    double k[3] = {axis.x / l, axis.y / l, axis.z / l};
    double c = std::cos(angle), s = std::sin(angle);
    double d = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    double cr[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    for (int i = 0; i < 3; ++i) v[i] = v[i] * c + cr[i] * s + k[i] * d * (1.0 - c);
}
inline void RotateUnitVectorInPlace(tagGUnitVector& u, const tagGUnitVector& axis, double angle) {
    double v[3] = {u.x, u.y, u.z};
    RotateVectorInPlace(v, axis, angle);
    u = {v[0], v[1], v[2]};
}
inline void RotatePositionInPlace(tagGPosition& p, const tagGPosition& root, const tagGUnitVector& axis,
                                  double angle) {
    double v[3] = {p.x - root.x, p.y - root.y, p.z - root.z};
    RotateVectorInPlace(v, axis, angle);
    p = {root.x + v[0], root.y + v[1], root.z + v[2]};
}
// Opposite directions count as parallel too, because only the size of the cross product matters.
// The axis must have unit length for 1e-11 to be a sine, and a vector shorter than 1e-8 passes as
// parallel to everything.
inline bool VectorIsParallel(const tagGVector& v, const tagGUnitVector& axis) {
    double cr[3] = {v.y * axis.z - v.z * axis.y, v.z * axis.x - v.x * axis.z, v.x * axis.y - v.y * axis.x};
    double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l < 1e-8) return true;
    return std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]) / l < 1e-11;
}

}  // namespace tbx
