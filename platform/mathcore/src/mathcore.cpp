/*
 * Builds, combines and applies 3-D transforms, together with the vector, position and box helpers
 * they rest on. A transform maps p to scale * matrix * p + translation, with the matrix held row
 * by row. The constructors, composition and inversion all go through one builder that derives the
 * flags from the matrix, so flags and matrix agree in what they return. Unusable directions
 * collapse to a zero vector, which rotation and mirror turn into the identity. The functions keep
 * no state, and comparisons use the fixed tolerances defined first.
 */
#include <mathcore/mathcore.h>

#include <algorithm>
#include <cmath>

namespace {

// The distance tolerance is absolute and applies to lengths. The angular one applies to sines and
// to differences of unit vectors, so it is independent of how long the compared vectors are.
constexpr double kDistanceTolerance = 1e-8;
constexpr double kAngularTolerance = 1e-11;
constexpr double kFitTolerance = 1e-6;
constexpr double kMatrixTolerance = 1e-10;

double Det(const GMatrix3x3& a) {
    const double* m = a.m;
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Row-major product a * b; applied to a point, b acts first and a second, which fixes the argument
// order in composition.
GMatrix3x3 Multiply(const GMatrix3x3& a, const GMatrix3x3& b) {
    GMatrix3x3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += a.m[3 * i + k] * b.m[3 * k + j];
            r.m[3 * i + j] = s;
        }
    return r;
}

GMatrix3x3 Identity3() { return GMatrix3x3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

// Only the linear part, with (x, y, z) as a column vector; callers add scale and translation as
// they need them.
tagGVector Apply(const GMatrix3x3& a, double x, double y, double z) {
    const double* m = a.m;
    return {m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z, m[6] * x + m[7] * y + m[8] * z};
}

// Looks at the matrix alone, so a uniform scale kept in the scale field does not make a transform
// general. The two flags are independent: a pure mirror has determinant -1 yet M * M^T is still
// the unit matrix, giving reflects 1 and general 0. Code that changes the matrix must call this
// again.
void SetFlags(GTransform& t) {
    t.flags[kGTransformReflects] = Det(t.matrix) < 0 ? 1 : 0;
    // Orthonormal: M * M^T is the unit matrix.
    GMatrix3x3 mt{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mt.m[3 * i + j] = t.matrix.m[3 * j + i];
    GMatrix3x3 p = Multiply(t.matrix, mt);
    GMatrix3x3 id = Identity3();
    bool general = false;
    for (int i = 0; i < 9; ++i)
        if (std::fabs(p.m[i] - id.m[i]) > kMatrixTolerance) general = true;
    t.flags[kGTransformGeneral] = general ? 1 : 0;
    t.flags[kGTransformReserved] = 0;
}

GTransform FromParts(const GMatrix3x3& m, const tagGVector& translation, double scale) {
    GTransform t{};
    t.matrix = m;
    t.translation = translation;
    // A scale of 0 stands for "none given" and becomes 1, so a transform built here never
    // collapses space to a point.
    t.scale = scale == 0.0 ? 1.0 : scale;
    SetFlags(t);
    return t;
}

double Length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

double McGetDistanceTolerance() { return kDistanceTolerance; }
double McGetAngularTolerance() { return kAngularTolerance; }
double McGetFitTolerance() { return kFitTolerance; }

tagGVector McMakeVector(double x, double y, double z) { return {x, y, z}; }

tagGUnitVector McMakeUnitVector(double x, double y, double z) {
    double len = Length(x, y, z);
    // The negated comparison also catches a NaN length, which a plain "len <= 1e-30" would let
    // through. The zero triple is the failure value that McUnitVectorIsNull detects.
    if (!(len > 1e-30) || !std::isfinite(len)) return {0, 0, 0};
    return {x / len, y / len, z / len};
}

tagGPosition McMakePosition(double x, double y, double z) { return {x, y, z}; }

tagGPosition McMakeUnsetPosition() { return {kMcUnsetCoordinate, kMcUnsetCoordinate, kMcUnsetCoordinate}; }

// The three vectors become the rows of the matrix. With identityIfNull set, the identity replaces
// them only when all nine entries are exactly zero; a single zero row is kept as it is.
GMatrix3x3 McMakeMatrix3x3(const tagGVector& r0, const tagGVector& r1, const tagGVector& r2, int identityIfNull) {
    auto isNull = [](const tagGVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; };
    if (identityIfNull && isNull(r0) && isNull(r1) && isNull(r2)) return Identity3();
    return GMatrix3x3{{r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z}};
}

// The three trailing integers are ignored; the flags come from the matrix.
GTransform McMakeTransform(const GMatrix3x3& matrix, const tagGVector& translation, double scale, int, int, int) {
    return FromParts(matrix, translation, scale);
}

GTransform McMakeIdentityTransform() { return FromParts(Identity3(), {0, 0, 0}, 1.0); }

GTransform McMakeTranslation(const tagGVector& v) { return FromParts(Identity3(), v, 1.0); }

// Angle in radians, counter-clockwise when looking against the axis. The axis is normalised first,
// because the formula yields a rotation only for unit length. A quarter turn about z has c = 0, s
// = 1, t = 1 and takes (1, 0, 0) to (0, 1, 0).
GTransform McMakeRotation(double angle, const tagGUnitVector& axis) {
    tagGUnitVector a = McMakeUnitVector(axis.x, axis.y, axis.z);
    if (McUnitVectorIsNull(a)) return McMakeIdentityTransform();
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    double x = a.x, y = a.y, z = a.z;
    GMatrix3x3 m{{t * x * x + c, t * x * y - s * z, t * x * z + s * y,
                  t * x * y + s * z, t * y * y + c, t * y * z - s * x,
                  t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    return FromParts(m, {0, 0, 0}, 1.0);
}

GTransform McMakeRotationAboutLine(double angle, const tagGUnitVector& direction, const tagGPosition& point) {
    GTransform r = McMakeRotation(angle, direction);
    // p -> R (p - c) + c  =  R p + (c - R c)
    tagGVector rc = Apply(r.matrix, point.x, point.y, point.z);
    // Setting the translation afterwards leaves the flags valid, since they depend on the matrix
    // only. For a half turn about the z direction through (1, 0, 0), R c is (-1, 0, 0), so the
    // translation is (2, 0, 0) and the point itself stays put.
    r.translation = {point.x - rc.x, point.y - rc.y, point.z - rc.z};
    return r;
}

GTransform McMakeMirror(const tagGPosition& point, const tagGUnitVector& normal) {
    tagGUnitVector n = McMakeUnitVector(normal.x, normal.y, normal.z);
    if (McUnitVectorIsNull(n)) return McMakeIdentityTransform();
    // p -> p - 2 ((p - c) . n) n  =  (I - 2 n n^T) p + 2 (c . n) n
    GMatrix3x3 m{{1 - 2 * n.x * n.x, -2 * n.x * n.y, -2 * n.x * n.z,
                  -2 * n.y * n.x, 1 - 2 * n.y * n.y, -2 * n.y * n.z,
                  -2 * n.z * n.x, -2 * n.z * n.y, 1 - 2 * n.z * n.z}};
    // Twice the signed distance of the plane from the origin along n. For the plane x = 3, d is 6
    // and x = 1 goes to -1 + 6 = 5.
    double d = 2 * (point.x * n.x + point.y * n.y + point.z * n.z);
    return FromParts(m, {d * n.x, d * n.y, d * n.z}, 1.0);
}

bool McPositionEquals(const tagGPosition& a, const tagGPosition& b) { return McDistance(a, b) <= kDistanceTolerance; }

bool McVectorEquals(const tagGVector& a, const tagGVector& b) {
    return Length(a.x - b.x, a.y - b.y, a.z - b.z) <= kDistanceTolerance;
}

bool McUnitVectorEquals(const tagGUnitVector& a, const tagGUnitVector& b) {
    return Length(a.x - b.x, a.y - b.y, a.z - b.z) <= kAngularTolerance;
}

bool McPositionIsUnset(const tagGPosition& p) {
    // The tolerance is relative to the marker value, so a coordinate that picked up rounding still
    // counts as unset. All three coordinates must match.
    auto unset = [](double v) { return std::fabs(v - kMcUnsetCoordinate) <= kMcUnsetCoordinate * 1e-12; };
    return unset(p.x) && unset(p.y) && unset(p.z);
}

bool McUnitVectorIsNull(const tagGUnitVector& u) { return Length(u.x, u.y, u.z) < kAngularTolerance; }

// The cross product's length is |a| |b| sin(angle), so this bounds the sine, and opposite vectors
// count as parallel too. A vector of negligible length is parallel to everything, whereas
// McUnitVectorIsParallel answers false for a null direction.
bool McVectorIsParallel(const tagGVector& a, const tagGVector& b) {
    double la = McVectorLength(a), lb = McVectorLength(b);
    if (la <= kDistanceTolerance || lb <= kDistanceTolerance) return true;
    return McVectorLength(McCrossProduct(a, b)) <= kAngularTolerance * la * lb;
}

bool McUnitVectorIsParallel(const tagGUnitVector& a, const tagGUnitVector& b) {
    if (McUnitVectorIsNull(a) || McUnitVectorIsNull(b)) return false;
    tagGVector va = McUnitVectorToVector(a), vb = McUnitVectorToVector(b);
    return McVectorLength(McCrossProduct(va, vb)) <= kAngularTolerance * McVectorLength(va) * McVectorLength(vb);
}

// Compares the products of scale and matrix, so it does not matter how a size is split between
// them: scale 2 with the unit matrix equals scale 1 with twice the unit matrix.
bool McTransformEquals(const GTransform& a, const GTransform& b) {
    for (int i = 0; i < 9; ++i)
        if (std::fabs(a.scale * a.matrix.m[i] - b.scale * b.matrix.m[i]) > kMatrixTolerance) return false;
    return McVectorEquals(a.translation, b.translation);
}

bool McTransformIsIdentity(const GTransform& t) { return McTransformEquals(t, McMakeIdentityTransform()); }

tagGVector McUnitVectorToVector(const tagGUnitVector& u) { return {u.x, u.y, u.z}; }

int McTransformFromMatrix(GTransform* out, const tagG4x4& a) {
    if (!out) return 0;
    GMatrix3x3 lin{};
    // The 4x4 holds its linear part column by column and the translation in entries 12 to 14, so
    // the indices are swapped on the way in; McMatrixFromTransform swaps them back.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) lin.m[3 * i + j] = a.m[4 * j + i];
    double det = Det(lin);
    // The cube root of |det| is the uniform scale that leaves a matrix of determinant 1 or -1. The
    // sign stays in the matrix: diag(-2, 2, 2) has determinant -8 and gives scale 2 with diag(-1,
    // 1, 1), flagged as reflecting. A singular matrix keeps its entries with scale 1, avoiding a
    // division by zero.
    double scale = det != 0.0 ? std::cbrt(std::fabs(det)) : 1.0;
    for (double& v : lin.m) v /= scale;
    *out = FromParts(lin, {a.m[12], a.m[13], a.m[14]}, scale);
    return 0;
}

tagG4x4 McMatrixFromTransform(const GTransform& t) {
    tagG4x4 a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.m[4 * j + i] = t.scale * t.matrix.m[3 * i + j];
    a.m[12] = t.translation.x;
    a.m[13] = t.translation.y;
    a.m[14] = t.translation.z;
    a.m[15] = 1.0;
    return a;
}

tagGPosition McTransformPosition(const GTransform& t, const tagGPosition& p) {
    tagGVector v = Apply(t.matrix, p.x, p.y, p.z);
    return {t.scale * v.x + t.translation.x, t.scale * v.y + t.translation.y, t.scale * v.z + t.translation.z};
}

void McTransformPositionInPlace(const GTransform& t, tagGPosition* p) {
    if (p) *p = McTransformPosition(t, *p);
}

// No translation is added, because a vector is a difference of positions and the translation
// cancels out.
tagGVector McTransformVector(const GTransform& t, const tagGVector& v) {
    tagGVector r = Apply(t.matrix, v.x, v.y, v.z);
    return {t.scale * r.x, t.scale * r.y, t.scale * r.z};
}

tagGUnitVector McTransformUnitVector(const GTransform& t, const tagGUnitVector& u) {
    tagGVector r = Apply(t.matrix, u.x, u.y, u.z);
    return McMakeUnitVector(r.x, r.y, r.z);
}

void McTransformUnitVectorInPlace(const GTransform& t, tagGUnitVector* u) {
    if (u) *u = McTransformUnitVector(t, *u);
}

GTransform McComposeTransforms(const GTransform& first, const GTransform& second) {
    // second(first(p)) = s2 M2 (s1 M1 p + t1) + t2
    GMatrix3x3 m = Multiply(second.matrix, first.matrix);
    // The first translation must pass through the second transform. Moving by (1, 0, 0) and then
    // scaling by 2 gives a translation of (2, 0, 0), not (1, 0, 0).
    tagGVector t = McTransformVector(second, first.translation);
    t = {t.x + second.translation.x, t.y + second.translation.y, t.z + second.translation.z};
    return FromParts(m, t, first.scale * second.scale);
}

// Inverts the matrix by cofactors over the determinant, so it need not be orthonormal. On failure
// the result is the identity, which looks like a valid answer; only *ok tells the two apart, and
// ok may be null.
GTransform McInvertTransform(const GTransform& t, bool* ok) {
    double det = Det(t.matrix);
    if (det == 0.0 || t.scale == 0.0 || !std::isfinite(det)) {
        if (ok) *ok = false;
        return McMakeIdentityTransform();
    }
    const double* m = t.matrix.m;
    GMatrix3x3 inv{{(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                    (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                    (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                    (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                    (m[0] * m[4] - m[1] * m[3]) / det}};
    // p = M^-1 (q - t) / s
    double s = 1.0 / t.scale;
    // Undoes the translation in the inverted frame. With scale 2, unit matrix and translation (4,
    // 0, 0), the inverse has scale 0.5 and translation (-2, 0, 0), so 6 goes back to 1.
    tagGVector v = Apply(inv, t.translation.x, t.translation.y, t.translation.z);
    if (ok) *ok = true;
    return FromParts(inv, {-s * v.x, -s * v.y, -s * v.z}, s);
}

double McDotProduct(const tagGVector& a, const tagGVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

tagGVector McCrossProduct(const tagGVector& a, const tagGVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double McVectorLength(const tagGVector& v) { return Length(v.x, v.y, v.z); }

// Unsigned angle from 0 to pi. The arctangent of sine and cosine parts stays accurate near 0 and
// pi, where an arccosine loses digits, and needs no normalised input.
double McAngleBetween(const tagGVector& a, const tagGVector& b) {
    if (McVectorLength(a) == 0 || McVectorLength(b) == 0) return 0;
    return std::atan2(McVectorLength(McCrossProduct(a, b)), McDotProduct(a, b));
}

double McDistance(const tagGPosition& a, const tagGPosition& b) { return Length(a.x - b.x, a.y - b.y, a.z - b.z); }

// t is not clamped: 0 gives a, and values outside 0 to 1 extrapolate along the line.
tagGPosition McInterpolatePositions(const tagGPosition& a, const tagGPosition& b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

tagGVector McPositionDifference(const tagGPosition& from, const tagGPosition& to) {
    return {to.x - from.x, to.y - from.y, to.z - from.z};
}

tagGPosition McPositionPlusVector(const tagGPosition& p, const tagGVector& v) {
    return {p.x + v.x, p.y + v.y, p.z + v.z};
}

tagGUnitVector McNegateUnitVector(const tagGUnitVector& u) { return {-u.x, -u.y, -u.z}; }

// Empty means low above high on some axis; this inverted box is the form used for it here.
tagGBox McMakeEmptyBox() { return {{1, 1, 1}, {-1, -1, -1}}; }

bool McBoxIsEmpty(const tagGBox& b) { return b.low.x > b.high.x || b.low.y > b.high.y || b.low.z > b.high.z; }

tagGBox McBoxExtend(const tagGBox& a, const tagGBox& b) {
    // Empty boxes must be handled before the minima and maxima, as their corners are no real
    // points: merging the empty box with 5..6 would otherwise give 1..6.
    if (McBoxIsEmpty(a)) return b;
    if (McBoxIsEmpty(b)) return a;
    return {{std::min(a.low.x, b.low.x), std::min(a.low.y, b.low.y), std::min(a.low.z, b.low.z)},
            {std::max(a.high.x, b.high.x), std::max(a.high.y, b.high.y), std::max(a.high.z, b.high.z)}};
}

tagGBox McIntersectBoxes(const tagGBox& a, const tagGBox& b) {
    if (McBoxIsEmpty(a) || McBoxIsEmpty(b)) return McMakeEmptyBox();
    const tagGBox common{{std::max(a.low.x, b.low.x), std::max(a.low.y, b.low.y), std::max(a.low.z, b.low.z)},
                         {std::min(a.high.x, b.high.x), std::min(a.high.y, b.high.y), std::min(a.high.z, b.high.z)}};
    // Disjoint boxes yield the standard empty box rather than arbitrary inverted corners. Boxes
    // that merely touch, such as 0..1 and 1..2, share the flat box 1..1, which is not empty
    // because the test is strict.
    return McBoxIsEmpty(common) ? McMakeEmptyBox() : common;
}
