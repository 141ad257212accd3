// Small 3D vector arithmetic of the part-service sources, with conversions
// from and to the kernel's and the host's point and vector records, and the
// corners, centre and diagonal of a kernel box.
#pragma once

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <cmath>
#include <vector>

namespace fs {

struct V {
    double x = 0, y = 0, z = 0;
};
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(V a) { return std::sqrt(dot(a, a)); }
inline V unit(V a) {
    const double l = norm(a);
    return l > 0 ? a * (1.0 / l) : a;
}
// A unit vector perpendicular to a.
inline V perpendicular(V a) {
    V t = std::fabs(a.x) < 0.9 ? V{1, 0, 0} : V{0, 1, 0};
    return unit(cross(a, t));
}

inline V fromD(const double* d) { return {d[0], d[1], d[2]}; }
inline V fromGM(const GM_vector_t& g) { return {g.coord[0], g.coord[1], g.coord[2]}; }
inline GM_vector_t toGM(V v) { return GM_vector_t{{v.x, v.y, v.z}}; }
inline V fromP(const tagGPosition& p) { return {p.x, p.y, p.z}; }
inline V fromU(const tagGUnitVector& u) { return {u.x, u.y, u.z}; }
inline tagGPosition toP(V v) { return {v.x, v.y, v.z}; }
inline tagGUnitVector toU(V v) { return {v.x, v.y, v.z}; }

inline std::vector<V> corners(const GM_box_t& b) {
    std::vector<V> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(V{b.coord[(i & 1) ? 3 : 0], b.coord[(i & 2) ? 4 : 1], b.coord[(i & 4) ? 5 : 2]});
    return out;
}
inline V centre(const GM_box_t& b) {
    return V{(b.coord[0] + b.coord[3]) / 2, (b.coord[1] + b.coord[4]) / 2, (b.coord[2] + b.coord[5]) / 2};
}
inline double diagonal(const GM_box_t& b) {
    return norm(V{b.coord[3] - b.coord[0], b.coord[4] - b.coord[1], b.coord[5] - b.coord[2]});
}

}  // namespace fs
