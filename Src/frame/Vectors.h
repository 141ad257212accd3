// Helpers on the math library's points, vectors, directions and transforms,
// and the conversions between a GTransform and the kernel's 16-double
// transform matrix (the transpose of the math library's tagG4x4: the kernel
// form holds the translation in elements 3, 7 and 11).
//
// Directions (tagGUnitVector) are turned into vectors before any dot or
// cross product.
#pragma once

#include "frame/RawVector.h"

#include <mathcore/mathcore.h>

namespace tb::frame {

inline tagGVector* VectorSum(tagGVector* r, const tagGVector& a, const tagGVector& b) {
    *r = McMakeVector(a.x + b.x, a.y + b.y, a.z + b.z);
    return r;
}
inline tagGVector VectorSum(const tagGVector& a, const tagGVector& b) {
    tagGVector r;
    return *VectorSum(&r, a, b);
}
// The same sum under the name some features use.
inline tagGVector* VectorSum3(tagGVector* r, const tagGVector& a, const tagGVector& b) { return VectorSum(r, a, b); }
inline tagGVector VectorSum3(const tagGVector& a, const tagGVector& b) { return VectorSum(a, b); }
inline tagGVector* VectorDifference(tagGVector* r, const tagGVector& a, const tagGVector& b) {
    *r = McMakeVector(a.x - b.x, a.y - b.y, a.z - b.z);
    return r;
}
inline tagGVector VectorDifference(const tagGVector& a, const tagGVector& b) {
    tagGVector r;
    return *VectorDifference(&r, a, b);
}
// The vector from b to a.
inline tagGVector* VectorDifference(tagGVector* r, const tagGPosition& a, const tagGPosition& b) {
    *r = McMakeVector(a.x - b.x, a.y - b.y, a.z - b.z);
    return r;
}
inline tagGVector VectorDifference(const tagGPosition& a, const tagGPosition& b) {
    tagGVector r;
    return *VectorDifference(&r, a, b);
}
inline tagGVector* ScalarTimesVector(tagGVector* r, double s, const tagGVector& v) {
    *r = McMakeVector(s * v.x, s * v.y, s * v.z);
    return r;
}
inline tagGVector ScalarTimesVector(double s, const tagGVector& v) {
    tagGVector r;
    return *ScalarTimesVector(&r, s, v);
}
inline tagGVector* MakeScaledVector(tagGVector* r, const tagGVector& v, double s) { return ScalarTimesVector(r, s, v); }
inline tagGVector MakeScaledVector(const tagGVector& v, double s) { return ScalarTimesVector(s, v); }
inline tagGVector* JMNegateVector(tagGVector* r, const tagGVector& v) {
    *r = McMakeVector(-v.x, -v.y, -v.z);
    return r;
}
inline tagGVector JMNegateVector(const tagGVector& v) {
    tagGVector r;
    return *JMNegateVector(&r, v);
}
inline tagGUnitVector* UnitVectorFromVector(tagGUnitVector* r, const tagGVector& v) {
    *r = McMakeUnitVector(v.x, v.y, v.z);
    return r;
}
inline tagGUnitVector* UnitVectorFromVector(tagGUnitVector* r, const tagGUnitVector& v) {
    *r = McMakeUnitVector(v.x, v.y, v.z);
    return r;
}
inline tagGUnitVector UnitVectorFromVector(const tagGVector& v) { return McMakeUnitVector(v.x, v.y, v.z); }
// Each component negated; the length is not touched.
inline tagGUnitVector* NegateUnitVector(tagGUnitVector* r, const tagGUnitVector& u) {
    r->x = -u.x; r->y = -u.y; r->z = -u.z;
    return r;
}
inline tagGUnitVector NegateUnitVector(const tagGUnitVector& u) {
    tagGUnitVector r;
    return *NegateUnitVector(&r, u);
}
inline tagGPosition* MakeUnsetPosition(tagGPosition* r) {
    *r = McMakePosition(kMcUnsetCoordinate, kMcUnsetCoordinate, kMcUnsetCoordinate);
    return r;
}
inline tagGVector* ClearVector(tagGVector* v) {
    v->x = v->y = v->z = 0.0;
    return v;
}
inline tagGPosition* ClearVector(tagGPosition* v) {
    v->x = v->y = v->z = 0.0;
    return v;
}
inline double DotProduct(const tagGVector& a, const tagGVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline tagGVector CrossProduct(const tagGVector& a, const tagGVector& b) {
    return McMakeVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double VectorLength(const tagGVector& v) { return std::sqrt(DotProduct(v, v)); }
inline tagGVector NegateVector(const tagGVector& v) { return McMakeVector(-v.x, -v.y, -v.z); }

inline bool IsSamePosition(const tagGPosition& a, const tagGPosition& b) { return McPositionEquals(a, b); }
inline bool IsDifferentPosition(const tagGPosition& a, const tagGPosition& b) { return !McPositionEquals(a, b); }
inline bool IsSameVector(const tagGVector& a, const tagGVector& b) { return McVectorEquals(a, b); }
inline bool IsDifferentVector(const tagGVector& a, const tagGVector& b) { return !McVectorEquals(a, b); }
inline bool IsSameDirection(const tagGUnitVector& a, const tagGUnitVector& b) { return McUnitVectorEquals(a, b); }
inline bool IsDifferentDirection(const tagGUnitVector& a, const tagGUnitVector& b) {
    return !McUnitVectorEquals(a, b);
}

// ---- transforms ----
GMatrix3x3* MakeIdentityMatrix3x3(GMatrix3x3* r);
GMatrix3x3* BuildIdentityMatrix3x3(GMatrix3x3* r);
// The identity through the math library's transform maker.
GTransform* MakeIdentityTransform(GTransform* r);

}  // namespace tb::frame

extern "C" {
// The identity written field by field: unit matrix, zero translation, scale
// 1.0, flags 0.
GTransform* JMMakeIdentityTransform(GTransform* r);
// t from a kernel matrix m (transposed into the tagG4x4 form).
int JMTransformFromMatrix(const double* m, GTransform* t);
// The kernel matrix of t, as the kernel's transform constructor takes it.
void JMMatrixFromTransform(const GTransform* t, double* m);
}
