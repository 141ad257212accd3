// Helpers on raw three-double vectors as the kernel hands them out
// (GM_vector_t coordinates, tangents, derivatives). Pure, in place, no
// math-library call; each writes its result argument and returns it.
#pragma once

#include <cmath>

namespace tb::frame {

inline double* NegateVector(double* r, const double* v) {
    r[0] = -v[0]; r[1] = -v[1]; r[2] = -v[2];
    return r;
}
inline double* SubtractVectors(double* r, const double* a, const double* b) {
    r[0] = a[0] - b[0]; r[1] = a[1] - b[1]; r[2] = a[2] - b[2];
    return r;
}
inline double* ScaleVector(double* r, const double* v, double s) {
    r[0] = s * v[0]; r[1] = s * v[1]; r[2] = s * v[2];
    return r;
}
inline double DotProduct(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double* CrossProduct(double* r, const double* a, const double* b) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    r[0] = x; r[1] = y; r[2] = z;
    return r;
}
inline double VectorLength(const double* v) { return std::sqrt(DotProduct(v, v)); }
// v / |v| when |v| > 1e-8, else v unchanged (never a NaN for a zero vector).
inline double* UnitizeVector(double* r, const double* v) {
    const double len = VectorLength(v);
    if (len > 1e-8) {
        const double k = 1.0 / len;
        r[0] = v[0] * k; r[1] = v[1] * k; r[2] = v[2] * k;
    } else {
        r[0] = v[0]; r[1] = v[1]; r[2] = v[2];
    }
    return r;
}
inline double* UnitizeVector(double* v) { return UnitizeVector(v, v); }
inline double* ClearVector(double* v) {
    v[0] = v[1] = v[2] = 0.0;
    return v;
}

// Boxes: low corner (x, y, z) then high corner. Both give 3 when the result
// is empty or flat in some direction, else 0.
inline int BoxIntersection(const double* a, const double* b, double* out) {
    double r[6];
    int status = 0;
    for (int i = 0; i < 3; ++i) {
        r[i] = a[i] > b[i] ? a[i] : b[i];
        r[i + 3] = a[i + 3] < b[i + 3] ? a[i + 3] : b[i + 3];
        if (r[i] >= r[i + 3]) status = 3;
    }
    for (int i = 0; i < 6; ++i) out[i] = r[i];
    return status;
}
inline int BoxUnion(const double* a, const double* b, double* out) {
    double r[6];
    int status = 0;
    for (int i = 0; i < 3; ++i) {
        r[i] = a[i] < b[i] ? a[i] : b[i];
        r[i + 3] = a[i + 3] > b[i + 3] ? a[i + 3] : b[i + 3];
        if (r[i] >= r[i + 3]) status = 3;
    }
    for (int i = 0; i < 6; ++i) out[i] = r[i];
    return status;
}

}  // namespace tb::frame
