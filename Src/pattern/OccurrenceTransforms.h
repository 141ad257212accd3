// Occurrence transforms: the host's descriptions of pattern occurrences
// (planar records in a profile plane, spatial records, a mirror plane,
// single rectangular or circular steps) turned into GTransforms and kernel
// transforms, and kernel transforms to and from the stored 4 x 4 pattern
// matrices.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/pattern_records.h>

// The status of the kernel-transform builders for a failure of their own.
inline constexpr int kOccurrenceOwnFailure = 3;
// TransformFromPatternMatrix: the matrix is no scaled rigid motion.
inline constexpr int kPatternMatrixNotRigid = 2;

extern "C" {
// The reflection in the plane (plane must already be the IJPlane interface).
HRESULT JMCreateMirrorOccuranceTransform(IJPlane* plane, GTransform* out);
// With a circle object: the rotation by d1 about the circle's axis through
// its centre (angle, preTransform and d2 are not used). Without one: the
// translation by d1 X' + d2 Y', X and Y the plane's directions (moved by the
// pre-transform when given) turned by angle about its normal.
HRESULT JMCreateRectangularOrCircularOccuranceTransform(IJPlane* plane, IUnknown* circle, double angle,
                                                        const GTransform* preTransform, double d1, double d2,
                                                        GTransform* out);
HRESULT JMCreateCircularOccuranceTransform(IJPlane* plane, IUnknown* circle, double angle, double ignored,
                                           GTransform* out);
HRESULT JMCreateRectangularOccuranceTransform(IJPlane* plane, double rotation, const GTransform* preTransform,
                                              double dx, double dy, GTransform* out);
}

// 2x2 identity, no translation, scale 1, flags 0.
GTransform2D* MakeIdentityTransform2D(GTransform2D* out);
// A planar occurrence lifted into 3-D: a rotation about the pattern centre
// line (rotation flag set) or a translation along the profile plane's X and
// Y. out is unchanged on failure.
HRESULT PlanarOccurrenceToTransform(IUnknown* patternObject, const PlanarOccurrence* occurrence, GTransform* out);

// Whether a planar record is the parent's own place (its 2-D transform the
// planar identity).
bool PlanarOccurrenceIsParent(const PlanarOccurrence& occurrence);

// One kernel transform per active occurrence (neither suppressed nor the
// parent's identity), in list order, in an array from kernel memory (freed
// with GM_MEMORY_free; the caller deletes the transforms); with indices,
// the occurrence numbers beside them. 0, kOccurrenceOwnFailure or a kernel
// error; a failure leaves no array and no transform.
int JMGetKernelTransformsForPlanarOccurrences(const OccurrenceList* list, IUnknown* patternObject, int* count,
                                              int** transforms, int** indices);
int JMGetKernelTransformsForSpatialOccurrences(const OccurrenceList* list, IUnknown* patternObject, int* count,
                                               int** transforms, int** indices);

// The record array of an occurrence list, freed with the list.
struct OwnedOccurrences {
    OccurrenceList list{nullptr, 0};
    OwnedOccurrences() = default;
    OwnedOccurrences(const OwnedOccurrences&) = delete;
    OwnedOccurrences& operator=(const OwnedOccurrences&) = delete;
    ~OwnedOccurrences();
};

// The kernel transforms of the two calls above and their arrays, deleted
// and freed on every path.
struct OwnedTransforms {
    int count = 0;
    int* transforms = nullptr;
    int* indices = nullptr;
    OwnedTransforms() = default;
    OwnedTransforms(const OwnedTransforms&) = delete;
    OwnedTransforms& operator=(const OwnedTransforms&) = delete;
    ~OwnedTransforms();
};

// A kernel transform of t (kernel error).
int KernelTransformFromGTransform(const GTransform* t, int* kernelTransform);
// The kernel transform's matrix in the stored row-vector form: 1, or 0 when
// the kernel cannot read the transform.
int PatternMatrixFromKernelTransform(int kernelTransform, double m[16]);
// The GTransform of a stored matrix: 0, or kPatternMatrixNotRigid (out is
// then the identity).
int TransformFromPatternMatrix(const double m[16], GTransform* out);
// PatternMatrixFromKernelTransform then TransformFromPatternMatrix: 1, or
// 0 when the kernel cannot read the transform.
int TransformFromKernelTransform(int kernelTransform, GTransform* out);

// The angle between occurrences of a circular pattern of n on the circle
// or arc: 2 pi / n on a circle, the arc's sweep / (n - 1) on an arc (0 for
// one occurrence). E_FAIL for n < 1 or a failed read.
HRESULT CircularPatternSpacing(IUnknown* circle, int n, double* spacing);
