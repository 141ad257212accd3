// Small vector helpers on the math library's value types, as the blend and
// chamfer code uses them (pure functions, no kernel call).
#pragma once

#include <mathcore/mathcore.h>

#include <cmath>

namespace blendmath {

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double len(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 unit(V3 a) {
    const double l = len(a);
    return l > 0 ? a * (1.0 / l) : a;
}
inline V3 of(const tagGPosition& p) { return {p.x, p.y, p.z}; }
inline V3 of(const tagGUnitVector& p) { return {p.x, p.y, p.z}; }
inline V3 of(const tagGVector& g) { return {g.x, g.y, g.z}; }
inline tagGPosition pos(V3 v) { return {v.x, v.y, v.z}; }
inline tagGUnitVector uvec(V3 v) { return {v.x, v.y, v.z}; }
inline void put(double out[3], V3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace blendmath
