// Occurrence transforms of patterns and mirrors.
#include "pattern/OccurrenceTransforms.h"

#include <coreutil/errors.h>
#include <gmkernel/gm.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frame/Platform.h"
#include "frame/Vectors.h"

namespace {

const char* const kSource = "Jmgeomfn";
constexpr double kTwoPi = 6.283185307179586476925286766559;
// The rows of a rigid motion's linear part, once divided by the scale, are
// orthonormal within this.
constexpr double kRigidTolerance = 1e-9;

// The plane record of a plane interface, freed on scope exit.
struct PlaneGeometry {
    HostPlaneRecord* record = nullptr;
    ~PlaneGeometry() { std::free(record); }
    // Has to succeed before the accessors below are used, as they read the record without a check.
    // Call it once per object, because the destructor frees only the record held last.
    HRESULT Read(IJPlane* plane) {
        if (!plane) return E_FAIL;
        const HRESULT hr = plane->GetPlane(&record);
        if (FAILED(hr) || !record) return E_FAIL;
        return S_OK;
    }
    tagGPosition Origin() const { return {record->origin[0], record->origin[1], record->origin[2]}; }
    tagGVector Normal() const { return {record->normal[0], record->normal[1], record->normal[2]}; }
    tagGVector XDirection() const { return {record->xDirection[0], record->xDirection[1], record->xDirection[2]}; }
    bool Sense() const { return record->flag0 != 0; }
};

struct CircleGeometry {
    HostCircleRecord* record = nullptr;
    ~CircleGeometry() { std::free(record); }
    // The circle object's geometry; its flag must be 1 when checkFlag.
    HRESULT Read(IUnknown* object, bool checkFlag) {
        ComPtr<IJCircle> circle = ComQuery<IJCircle>(object);
        if (!circle) return E_FAIL;
        // Placing a circular occurrence asks for this check, while CircularPatternSpacing goes
        // without it.
        if (checkFlag) {
            int flag = 0;
            if (FAILED(circle->GetCircleFlag(&flag)) || flag != 1) return E_FAIL;
        }
        if (FAILED(circle->GetGeometry(&record)) || !record) return E_FAIL;
        // Only full circles and arcs get through, so a caller may treat a record that is not a
        // full circle as an arc.
        if (record->type != HostCircleFull && record->type != HostCircleArc) return E_FAIL;
        return S_OK;
    }
};

tagGUnitVector Unit(const tagGVector& v) { return McMakeUnitVector(v.x, v.y, v.z); }
tagGVector Scaled(const tagGVector& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
tagGVector Sum(const tagGVector& a, const tagGVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The plane's in-plane y direction: N x X, or X x N with the sense flag set.
tagGVector YDirection(const tagGVector& normal, const tagGVector& x, bool sense) {
    // With normal (0, 0, 1) and x (1, 0, 0) the result is (0, 1, 0), or (0, -1, 0) with the sense
    // flag set. The result has unit length even when the inputs do not.
    return McUnitVectorToVector(Unit(sense ? McCrossProduct(x, normal) : McCrossProduct(normal, x)));
}

// The kernel array of n ints, zeroed (n may be 0: a valid empty array).
int AllocInts(int n, int** out) {
    void* block = nullptr;
    // At least one int is allocated, so an empty result still has a block of its own. The output
    // pointer is written only on success.
    const size_t bytes = sizeof(int) * static_cast<size_t>(n > 0 ? n : 1);
    const int err = pf::MemoryAlloc(bytes, &block);
    if (err) return err;
    std::memset(block, 0, bytes);
    *out = static_cast<int*>(block);
    return 0;
}

// The shared walk of the kernel-transform builders. Lift gives an active
// record's GTransform (or reports it as the parent or suppressed).
template <class Record, class Lift>
int BuildKernelTransforms(const OccurrenceList* list, int* count, int** transforms, int** indices, Lift lift,
                          const char* function) {
    // The count and transforms outputs are required; indices may be null, and then no numbers are
    // collected. On success the caller owns the arrays and the kernel transforms in them, which
    // OwnedTransforms can release.
    if (!count || !transforms) return kOccurrenceOwnFailure;
    *count = 0;
    *transforms = nullptr;
    if (indices) *indices = nullptr;
    // A missing list, missing records or a count of zero or less gives an empty result, not an
    // error.
    const int n = list && list->records && list->count > 0 ? list->count : 0;
    int* made = nullptr;
    int* numbers = nullptr;
    int err = AllocInts(n, &made);
    if (!err && indices) err = AllocInts(n, &numbers);
    if (err) {
        pf::MemoryFree(made);
        return GMerr(err, "GM_MEMORY_alloc", kSource, __LINE__, function);
    }
    const Record* records = n ? static_cast<const Record*>(list->records) : nullptr;
    int done = 0;
    for (int i = 0; i < n && !err; ++i) {
        const Record& r = records[i];
        if (r.suppressed) continue;
        GTransform t{};
        bool parent = false;
        if (!lift(r, &t, &parent)) {
            // A record that cannot be lifted is reported with this module's own code, whereas
            // errors from the allocation or the kernel conversion are returned as they came.
            err = kOccurrenceOwnFailure;
            break;
        }
        if (parent) continue;
        err = KernelTransformFromGTransform(&t, &made[done]);
        if (err) {
            GMerr(err, "KernelTransformFromGTransform", kSource, __LINE__, function);
            break;
        }
        // The arrays are packed, so the record's own index is kept beside its transform. For
        // records 1 (parent), 2, 3 (suppressed) and 4 the result has two transforms with the
        // numbers 2 and 4.
        if (numbers) numbers[done] = r.index;
        ++done;
    }
    // The outputs still hold the 0 and null set at the start, so a failed call leaves the caller
    // nothing to free.
    if (err) {
        // Never a partial array: the transforms made so far go too.
        for (int i = 0; i < done; ++i) pf::Delete(made[i]);
        pf::MemoryFree(made);
        pf::MemoryFree(numbers);
        return err;
    }
    *count = done;
    *transforms = made;
    if (indices) *indices = numbers;
    return 0;
}

}  // namespace

GTransform2D* MakeIdentityTransform2D(GTransform2D* out) {
    if (!out) return out;
    *out = GTransform2D{};
    // Elements 0 and 3 are the diagonal of the 2 by 2 matrix; the reset above has already cleared
    // the other elements, the translation and the flags.
    out->matrix[0] = out->matrix[3] = 1.0;
    out->scale = 1.0;
    return out;
}

extern "C" HRESULT JMCreateMirrorOccuranceTransform(IJPlane* plane, GTransform* out) {
    if (!out) return E_FAIL;
    PlaneGeometry g;
    if (FAILED(g.Read(plane))) return HRerrEx(E_FAIL, "The mirror plane cannot be read.", kSource, __LINE__,
                                              "JMCreateMirrorOccuranceTransform");
    const tagGUnitVector n = Unit(g.Normal());
    // A normal without a direction, or with a component that is not finite, defines no mirror. The
    // output is left untouched in that case.
    if (McUnitVectorIsNull(n) || !std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return E_FAIL;
    *out = McMakeMirror(g.Origin(), n);
    return S_OK;
}

extern "C" HRESULT JMCreateRectangularOrCircularOccuranceTransform(IJPlane* plane, IUnknown* circle, double angle,
                                                                   const GTransform* preTransform, double d1,
                                                                   double d2, GTransform* out) {
    const char* const function = "JMCreateRectangularOrCircularOccuranceTransform";
    if (!out) return E_FAIL;
    // A step that is not a number moves nothing anywhere.
    if (!std::isfinite(d1) || (!circle && (!std::isfinite(angle) || !std::isfinite(d2))))
        return HRerrEx(E_INVALIDARG, "The step of the occurrence is not finite.", kSource, __LINE__, function);
    // A circle switches the meaning of the arguments: d1 is the rotation angle about the circle's
    // axis, and plane, angle, preTransform and d2 are not used. That is why the check above tests
    // angle and d2 only without a circle.
    if (circle) {
        CircleGeometry c;
        if (FAILED(c.Read(circle, true)))
            return HRerrEx(E_FAIL, "The circle cannot be read.", kSource, __LINE__, function);
        const tagGVector p{c.record->centre[0], c.record->centre[1], c.record->centre[2]};
        const tagGUnitVector u = McMakeUnitVector(c.record->axis[0], c.record->axis[1], c.record->axis[2]);
        if (McUnitVectorIsNull(u)) return E_FAIL;
        // McMakeRotation takes an angle and a direction but no point, so the translations by -p
        // and p around it bring in the circle's centre.
        GTransform t = McMakeTranslation(Scaled(p, -1.0));
        McPostMultiplyTransform(&t, McMakeRotation(d1, u));
        McPostMultiplyTransform(&t, McMakeTranslation(p));
        *out = t;
        return S_OK;
    }
    PlaneGeometry g;
    if (FAILED(g.Read(plane))) return HRerrEx(E_FAIL, "The plane cannot be read.", kSource, __LINE__, function);
    tagGVector n = g.Normal();
    tagGVector x = g.XDirection();
    // Only directions pass through the pre-transform. The plane's origin plays no part, since the
    // result of this branch is a translation.
    if (preTransform) {
        n = McTransformVector(*preTransform, n);
        x = McTransformVector(*preTransform, x);
    }
    const tagGUnitVector axis = Unit(n);
    if (McUnitVectorIsNull(axis)) return E_FAIL;
    const tagGVector y = YDirection(n, x, g.Sense());
    // The angle turns the two step directions, not the occurrence itself. With normal (0, 0, 1), x
    // direction (1, 0, 0), the sense flag unset, angle 0, d1 = 10 and d2 = 5, the translation is
    // (10, 5, 0).
    const GTransform r = McMakeRotation(angle, axis);
    const tagGVector x1 = McTransformVector(r, McUnitVectorToVector(Unit(x)));
    const tagGVector y1 = McTransformVector(r, y);
    *out = McMakeTranslation(Sum(Scaled(x1, d1), Scaled(y1, d2)));
    return S_OK;
}

extern "C" HRESULT JMCreateCircularOccuranceTransform(IJPlane* plane, IUnknown* circle, double angle, double ignored,
                                                      GTransform* out) {
    // The angle goes in as d1, which is a rotation only when a circle is given, so the circle must
    // not be null here.
    return JMCreateRectangularOrCircularOccuranceTransform(plane, circle, 0.0, nullptr, angle, ignored, out);
}

extern "C" HRESULT JMCreateRectangularOccuranceTransform(IJPlane* plane, double rotation,
                                                         const GTransform* preTransform, double dx, double dy,
                                                         GTransform* out) {
    // The null circle selects the stepping branch, where dx and dy are distances along the turned
    // plane directions.
    return JMCreateRectangularOrCircularOccuranceTransform(plane, nullptr, rotation, preTransform, dx, dy, out);
}

HRESULT PlanarOccurrenceToTransform(IUnknown* patternObject, const PlanarOccurrence* occurrence, GTransform* out) {
    const char* const function = "PlanarOccurrenceToTransform";
    if (!patternObject || !occurrence || !out) return E_POINTER;
    GTransform t{}, r{};
    // Both parts start as the identity and only one is replaced below, so the composed result is
    // either a rotation or a translation.
    JMMakeIdentityTransform(&t);
    JMMakeIdentityTransform(&r);
    ComPtr<IJPlane> plane = ComQuery<IJPlane>(patternObject);
    if (!plane) return HRerrEx(E_NOINTERFACE, "The pattern has no plane.", kSource, __LINE__, function);
    PlaneGeometry g;
    if (FAILED(g.Read(plane.Get()))) return HRerrEx(E_FAIL, "The plane cannot be read.", kSource, __LINE__, function);
    const tagGVector n = g.Normal();
    // Both in-plane directions have unit length, so the 2D translation and the pattern centre
    // count as plain distances along them.
    const tagGVector x = McUnitVectorToVector(Unit(g.XDirection()));
    const tagGVector y = YDirection(n, x, g.Sense());
    const GTransform2D& o = occurrence->transform;
    for (double v : o.matrix)
        if (!std::isfinite(v))
            return HRerrEx(E_INVALIDARG, "The occurrence's transform is not finite.", kSource, __LINE__, function);
    for (double v : o.translation)
        if (!std::isfinite(v))
            return HRerrEx(E_INVALIDARG, "The occurrence's transform is not finite.", kSource, __LINE__, function);
    // With the flag set, only the signed angle of the 2D transform is used and its translation
    // plays no part; the pattern supplies the centre. Without it, only the translation is used.
    if (o.flags[kOccurrenceRotationFlag]) {
        ComPtr<IJPatternParameters> parameters = ComQuery<IJPatternParameters>(patternObject);
        if (!parameters) return HRerrEx(E_NOINTERFACE, "The pattern has no centre.", kSource, __LINE__, function);
        double cx = 0.0, cy = 0.0;
        HRESULT hr = parameters->GetCentre(&cx, &cy);
        if (FAILED(hr)) return HRerrEx(hr, "The pattern centre cannot be read.", kSource, __LINE__, function);
        // The centre is given in plane coordinates: with the origin at (1, 0, 0) and the plane's
        // directions along x and y, a centre of 3, 4 lies at (4, 4, 0).
        const tagGPosition centre = McPositionPlusVector(g.Origin(), Sum(Scaled(x, cx), Scaled(y, cy)));
        const tagGUnitVector axis = Unit(n);
        if (McUnitVectorIsNull(axis)) return E_FAIL;
        r = McMakeRotationAboutLine(McSignedAngle(o), axis, centre);
    } else {
        t = McMakeTranslation(Sum(Scaled(x, o.translation[0]), Scaled(y, o.translation[1])));
    }
    *out = McComposeTransforms(t, r);
    return S_OK;
}

// The parent is recognised by its transform alone: an occurrence that equals the identity is not
// moved from the original.
bool PlanarOccurrenceIsParent(const PlanarOccurrence& occurrence) {
    GTransform2D identity{};
    MakeIdentityTransform2D(&identity);
    return McTransform2DEquals(occurrence.transform, identity);
}

int JMGetKernelTransformsForPlanarOccurrences(const OccurrenceList* list, IUnknown* patternObject, int* count,
                                              int** transforms, int** indices) {
    GTransform2D identity{};
    MakeIdentityTransform2D(&identity);
    auto lift = [&](const PlanarOccurrence& r, GTransform* t, bool* parent) {
        *parent = McTransform2DEquals(r.transform, identity);
        // A parent is not lifted, and its transform stays unset; the shared walk skips the record
        // before reading it.
        return *parent || SUCCEEDED(PlanarOccurrenceToTransform(patternObject, &r, t));
    };
    return BuildKernelTransforms<PlanarOccurrence>(list, count, transforms, indices, lift,
                                                   "JMGetKernelTransformsForPlanarOccurrences");
}

int JMGetKernelTransformsForSpatialOccurrences(const OccurrenceList* list, IUnknown*, int* count, int** transforms,
                                               int** indices) {
    GTransform identity{};
    JMMakeIdentityTransform(&identity);
    // Spatial records already carry a 3D transform, so the pattern object is not needed and the
    // lift cannot fail.
    auto lift = [&](const SpatialOccurrence& r, GTransform* t, bool* parent) {
        *parent = McTransformEquals(r.transform, identity);
        *t = r.transform;
        return true;
    };
    return BuildKernelTransforms<SpatialOccurrence>(list, count, transforms, indices, lift,
                                                    "JMGetKernelTransformsForSpatialOccurrences");
}

// On success the caller owns the new kernel transform and has to delete it.
int KernelTransformFromGTransform(const GTransform* t, int* kernelTransform) {
    if (!t || !kernelTransform) return GM_ERR_bad_argument;
    double m[16];
    JMMatrixFromTransform(t, m);
    return pf::TransformCreate(m, kernelTransform);
}

int PatternMatrixFromKernelTransform(int kernelTransform, double m[16]) {
    double k[16];
    // The result is 1 for success and 0 for failure, the reverse of the error codes used by the
    // builders above. On failure m is not written.
    if (pf::TransformAsk(kernelTransform, k) != GM_ERR_OK) return 0;
    // Rows and columns change places: kernel elements 3, 7 and 11 become elements 12, 13 and 14,
    // where TransformFromPatternMatrix looks for the translation.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[4 * i + j] = k[4 * j + i];
    return 1;
}

int TransformFromPatternMatrix(const double m[16], GTransform* out) {
    // Setting the identity first means that the output holds a usable transform even when the
    // matrix is refused.
    JMMakeIdentityTransform(out);
    // These comparisons are exact: the last column has to be 0, 0, 0, 1, so a matrix that carries
    // its scale in element 15 is refused.
    if (m[15] != 1.0 || m[3] != 0.0 || m[7] != 0.0 || m[11] != 0.0) return kPatternMatrixNotRigid;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i])) return kPatternMatrixNotRigid;
    const double tol = McGetRelativeTolerance();
    const double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                       m[2] * (m[4] * m[9] - m[5] * m[8]);
    // The length of the first row serves as the scale for all three; the row check below then
    // refuses rows of other lengths.
    const double s = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    // The negated comparisons also refuse a determinant or scale that is not a number. Taking the
    // absolute value lets mirrors through, whose determinant is negative.
    if (!(std::fabs(det) >= tol * tol * tol) || !(s >= tol)) return kPatternMatrixNotRigid;
    // The linear part in the column-vector form of the math library.
    GMatrix3x3 a{};
    // The 3 by 3 part is transposed and divided by the scale: a first row of 0, 2, 0 has scale 2
    // and becomes the first column 0, 1, 0.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.m[3 * i + j] = m[4 * j + i] / s;
    // A scaled rigid motion only: orthonormal rows once divided by the scale.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Each row must have length 1 and be perpendicular to the others. The diagonal 2, 3, 2
            // fails: its scale is 2, the second row becomes 1.5 long, and its product with itself
            // is 2.25.
            const double dot = a.m[3 * i] * a.m[3 * j] + a.m[3 * i + 1] * a.m[3 * j + 1] + a.m[3 * i + 2] * a.m[3 * j + 2];
            if (!(std::fabs(dot - (i == j ? 1.0 : 0.0)) <= kRigidTolerance)) return kPatternMatrixNotRigid;
        }
    *out = McMakeTransform(a, tagGVector{m[12], m[13], m[14]}, s, 0, 0, 0);
    return 0;
}

// Returns 1 once the kernel has given its matrix and 0 otherwise. The output is the identity
// unless that matrix is accepted as a scaled rigid motion.
int TransformFromKernelTransform(int kernelTransform, GTransform* out) {
    double m[16];
    JMMakeIdentityTransform(out);
    const int ok = PatternMatrixFromKernelTransform(kernelTransform, m);
    if (ok) TransformFromPatternMatrix(m, out);
    return ok;
}

HRESULT CircularPatternSpacing(IUnknown* circle, int n, double* spacing) {
    if (!spacing || n < 1) return E_FAIL;
    CircleGeometry c;
    if (FAILED(c.Read(circle, false))) return E_FAIL;
    // On a full circle the position after the last step is the first one again, so n occurrences
    // make n steps: 4 give a quarter turn. On an arc both ends are occupied, so there are n - 1
    // steps: 5 over half a turn give an eighth of a turn.
    if (c.record->type == HostCircleFull) {
        *spacing = std::fabs(kTwoPi / n);
    } else {
        // One occurrence on an arc does not step.
        *spacing = n == 1 ? 0.0 : std::fabs((c.record->endAngle - c.record->startAngle) / (n - 1));
    }
    return S_OK;
}

OwnedOccurrences::~OwnedOccurrences() {
    // The records are released with free, so they have to come from the C heap, not from the
    // kernel's allocator.
    std::free(list.records);
}

OwnedTransforms::~OwnedTransforms() {
    // The kernel transforms are deleted before the array that lists them is freed; a null array
    // skips the loop whatever the count says.
    for (int i = 0; transforms && i < count; ++i) pf::Delete(transforms[i]);
    pf::MemoryFree(transforms);
    pf::MemoryFree(indices);
}
