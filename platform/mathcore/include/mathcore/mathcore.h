// Value types of the math library and the operations on them.
//
// Conventions:
//  - Lengths are in database units (metres).
//  - A GTransform maps a point p to  scale * (matrix * p) + translation,  with
//    the matrix stored row by row and acting on column vectors; directions and
//    free vectors are mapped by the linear part only.
//  - tagG4x4 is the same map in row-vector form: element 4r + c is row r,
//    column c; the upper 3x3 block is the transpose of scale * matrix and the
//    translation sits in elements 12, 13 and 14 (element 15 is 1). The kernel's
//    16-double matrix is the transpose of this form.
//  - Tolerances are fixed (see McGetDistanceTolerance and friends).
#pragma once

#include <cstdint>

struct tagGPosition {
    double x, y, z;
};
struct tagGVector {
    double x, y, z;
};
struct tagGUnitVector {
    double x, y, z;
};
static_assert(sizeof(tagGPosition) == 24 && sizeof(tagGVector) == 24 && sizeof(tagGUnitVector) == 24);

// Nine doubles, row by row.
struct GMatrix3x3 {
    double m[9];
};
static_assert(sizeof(GMatrix3x3) == 72);

struct tagG4x4 {
    double m[16];
};
static_assert(sizeof(tagG4x4) == 128);

// Indices of GTransform::flags.
enum : int {
    kGTransformReflects = 0,  // the matrix reverses orientation (negative determinant)
    kGTransformGeneral = 1,   // the matrix is not orthonormal (shear or unequal scaling)
    kGTransformReserved = 2,  // always 0
};

struct GTransform {
    GMatrix3x3 matrix;
    tagGVector translation;
    double scale;
    std::uint8_t flags[3];
};
static_assert(sizeof(GTransform) == 112);

// The planar counterpart: p -> scale * (matrix * p) + translation.
struct GTransform2D {
    double matrix[4];  // row by row
    double translation[2];
    double scale;
    std::uint8_t flags[3];
};
static_assert(sizeof(GTransform2D) == 64);

// An axis-aligned box; empty when low.x > high.x.
struct tagGBox {
    tagGPosition low;
    tagGPosition high;
};
static_assert(sizeof(tagGBox) == 48);

// The value of positions not computed yet.
inline constexpr double kMcUnsetCoordinate = 1e30;

// ---- Tolerances (fixed) ----
// Distance tolerance: 1e-8. Positions and vectors closer than this are equal.
double McGetDistanceTolerance();
// Angular tolerance: 1e-11 radians. Directions closer than this are equal or
// parallel.
double McGetAngularTolerance();
// Fit tolerance of curve and surface approximation: 1e-6.
double McGetFitTolerance();

// ---- Makers ----
tagGVector McMakeVector(double x, double y, double z);
// Normalised; a vector too short to normalise (length <= 1e-30) gives the
// null direction (0, 0, 0).
tagGUnitVector McMakeUnitVector(double x, double y, double z);
tagGPosition McMakePosition(double x, double y, double z);
tagGPosition McMakeUnsetPosition();
// The matrix with the given rows. With identityIfNull non-zero, three null
// rows give the unit matrix.
GMatrix3x3 McMakeMatrix3x3(const tagGVector& row0, const tagGVector& row1, const tagGVector& row2,
                           int identityIfNull);
// A transform from its parts. A scale of 0 stands for "no scaling" and is
// taken as 1 (so a zero-initialised argument gives a proper transform). The
// flags are derived from the matrix; the flag arguments are accepted for the
// callers' sake and not used.
GTransform McMakeTransform(const GMatrix3x3& matrix, const tagGVector& translation, double scale,
                           int flag0, int flag1, int flag2);
GTransform McMakeIdentityTransform();
GTransform McMakeTranslation(const tagGVector& v);
// Rotation by `angle` (right-handed) about the axis through the origin.
GTransform McMakeRotation(double angle, const tagGUnitVector& axis);
// Rotation by `angle` (right-handed about `direction`) about the line through
// `point`.
GTransform McMakeRotationAboutLine(double angle, const tagGUnitVector& direction, const tagGPosition& point);
// Reflection in the plane through `point` with normal `normal`.
GTransform McMakeMirror(const tagGPosition& point, const tagGUnitVector& normal);

// ---- Comparisons ----
bool McPositionEquals(const tagGPosition& a, const tagGPosition& b);  // distance <= distance tolerance
bool McVectorEquals(const tagGVector& a, const tagGVector& b);        // |a - b| <= distance tolerance
bool McUnitVectorEquals(const tagGUnitVector& a, const tagGUnitVector& b);  // |a - b| <= angular tolerance
bool McPositionIsUnset(const tagGPosition& p);
// Null direction: length below the angular tolerance.
bool McUnitVectorIsNull(const tagGUnitVector& u);
// Parallel in either sense: the sine of the angle between them is at most the
// angular tolerance. A vector no longer than the distance tolerance has no
// direction and counts as parallel to every vector.
bool McVectorIsParallel(const tagGVector& a, const tagGVector& b);
// Parallel in either sense; a null direction is parallel to nothing.
bool McUnitVectorIsParallel(const tagGUnitVector& a, const tagGUnitVector& b);
// Same map: matrix entries (times scale) within 1e-10 and translations
// within the distance tolerance.
bool McTransformEquals(const GTransform& a, const GTransform& b);
bool McTransformIsIdentity(const GTransform& t);

// ---- Conversions ----
tagGVector McUnitVectorToVector(const tagGUnitVector& u);
// The GTransform of a tagG4x4 (the fourth column is ignored). The uniform
// scale is the cube root of the absolute determinant of the linear part
// (1 when that is 0). Returns 0.
int McTransformFromMatrix(GTransform* out, const tagG4x4& m);
tagG4x4 McMatrixFromTransform(const GTransform& t);

// ---- Operations ----
tagGPosition McTransformPosition(const GTransform& t, const tagGPosition& p);
void McTransformPositionInPlace(const GTransform& t, tagGPosition* p);
tagGVector McTransformVector(const GTransform& t, const tagGVector& v);
// The direction mapped by the linear part and normalised again.
tagGUnitVector McTransformUnitVector(const GTransform& t, const tagGUnitVector& u);
void McTransformUnitVectorInPlace(const GTransform& t, tagGUnitVector* u);
// `first` applied first, then `second`.
GTransform McComposeTransforms(const GTransform& first, const GTransform& second);
// The inverse map; a singular transform gives the identity and false in *ok.
GTransform McInvertTransform(const GTransform& t, bool* ok = nullptr);

double McDotProduct(const tagGVector& a, const tagGVector& b);
tagGVector McCrossProduct(const tagGVector& a, const tagGVector& b);
double McVectorLength(const tagGVector& v);
// The angle between two vectors, in [0, pi]; 0 when either is null.
double McAngleBetween(const tagGVector& a, const tagGVector& b);
double McDistance(const tagGPosition& a, const tagGPosition& b);
// a + t (b - a).
tagGPosition McInterpolatePositions(const tagGPosition& a, const tagGPosition& b, double t);
// The vector from `from` to `to` (to - from).
tagGVector McPositionDifference(const tagGPosition& from, const tagGPosition& to);
tagGPosition McPositionPlusVector(const tagGPosition& p, const tagGVector& v);
tagGUnitVector McNegateUnitVector(const tagGUnitVector& u);

// ---- Boxes ----
tagGBox McMakeEmptyBox();
bool McBoxIsEmpty(const tagGBox& b);
// The smallest box holding both; an empty box adds nothing.
tagGBox McBoxExtend(const tagGBox& a, const tagGBox& b);
// The common part of two boxes (boxes that only touch share a flat box);
// empty when they do not meet.
tagGBox McIntersectBoxes(const tagGBox& a, const tagGBox& b);

// ---- Frames and symmetric matrices ----

// The rigid motion carrying origin1 to origin2, axis1a onto the direction of
// axis2a and axis1b onto the part of axis2b square to axis2a. *status is 0 on
// success and negative for a null or non-finite axis or a parallel pair (the
// transform is then the identity).
void McMakeRotationFromAxes(const tagGPosition& origin1, const tagGUnitVector& axis1a, const tagGUnitVector& axis1b,
                            const tagGPosition& origin2, const tagGUnitVector& axis2a, const tagGUnitVector& axis2b,
                            GTransform* out, int* status);
// The angles of R = Rz(c) * Ry(b) * Rx(a) of the transform's rotation (a
// point is turned about X by a, then about Y by b, then about Z by c), b in
// [-pi/2, pi/2]; at gimbal lock a = 0. scratch is not used (may be null).
void McMatrixToEulerAngles(const GTransform& t, double* a, double* b, double* c, void* scratch);
// The eigenvalues (ascending) and unit eigenvectors of a symmetric n x n
// matrix given row by row (n = 3 only; order and dimension must both be 3).
// Vector k is column k of `vectors` (row by row), its largest component
// positive. mode is not read. *status 0 on success, negative for a bad size
// or a non-finite matrix (outputs then untouched).
void S2SymmetricEigen(int order, int dimension, const double* matrix, int mode, double* values, double* vectors,
                      int* status);

// ---- Appending transforms, 2-D transforms, relative tolerance ----

// Relative tolerance: 1e-8. Ratios (a scale, a determinant against the cube
// of a length) closer than this to zero count as zero.
double McGetRelativeTolerance();
// Appends `next` to *t: *t becomes *t applied first, then `next`
// (McComposeTransforms(*t, next)).
void McPostMultiplyTransform(GTransform* t, const GTransform& next);
// The rotation angle of a 2-D linear part, in (-pi, pi], counter-clockwise
// positive: the angle that carries the x axis to the first column's
// direction (the scale does not enter). 0 for a null first column.
double McSignedAngle(const GTransform2D& t);
// Same 2-D map: linear entries (times scale; scale 0 means 1) within 1e-10
// and translations within the distance tolerance; the flags are not compared.
bool McTransform2DEquals(const GTransform2D& a, const GTransform2D& b);
