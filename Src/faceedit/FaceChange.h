// The face-change engine: every direct edit of faces (move, rotate, offset,
// and the resizes built on it) hands the faces of one body and their changes
// to the kernel's face change in one call, then renames the changed faces.
// QXTransformFaces splits a face list by body; QXTransformBodies moves whole
// bodies.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

#include <cstddef>
#include <cstdint>
#include <map>

namespace faceedit {

// The operation of the caller. Only 136 is told apart inside the engine:
// it takes the uniform-offset route and offset records.
enum FaceChangeOperation : int {
    kMoveFaces = 128,
    kRotateFaces = 129,
    kResizeHoles = 130,
    kResizeBlends = 133,
    kOffsetFaces = 136,
};

// The kinds of change handed to the kernel.
enum : std::int32_t {
    kChangeOffset = 22061,
    kChangeTransform = 22063,
    kChangeBlend = 22065,
};

// A new constant radius for a blend.
struct BlendChangeParameters {
    std::int32_t kind;  // 2: constant radius
    std::int32_t reserved;
    double radius;
};
static_assert(sizeof(BlendChangeParameters) == 16);
static_assert(offsetof(BlendChangeParameters, radius) == 8);
inline constexpr std::int32_t kConstantRadiusBlend = 2;

// One change: its kind, the distance (offset) or the kernel transform tag
// (transform) at offset 8, and for a blend its new parameters (or null: the
// blend is re-fitted to its changed neighbours) at offset 48.
struct FaceChangeRecord {
    std::int32_t kind;
    std::int32_t reserved0;
    union {
        double distance;
        std::int32_t transform;
    } value;
    std::int32_t reserved[8];
    const BlendChangeParameters* blend;
};
static_assert(sizeof(void*) != 8 || sizeof(FaceChangeRecord) == 56);
static_assert(offsetof(FaceChangeRecord, value) == 8);
static_assert(sizeof(void*) != 8 || offsetof(FaceChangeRecord, blend) == 48);

// Per-face inputs: a face's kernel transform, or its offset or radius.
// Iterated in ascending face order.
using FaceTransformMap = std::map<int, int>;
using FaceValueMap = std::map<int, double>;

// The arguments of QX_FACE_change after the body, domain, feature, naming
// id and faces.
struct FaceChangeArgs {
    int transform = 0;                 // kernel transform (transform records)
    int operation = kMoveFaces;        // FaceChangeOperation
    bool dependentBlends = false;      // also change the blends of the faces
    FaceTransformMap* transforms = nullptr;
    bool facesAreBlends = false;       // blend records instead of offset/transform
    double value = 0.0;                // the offset distance or new radius
    bool updateSheetMetal = false;
    bool rename = true;                // rename every changed face afterwards
    FaceValueMap* values = nullptr;
    bool sheetMetal = false;           // treat the body as a possible sheet-metal body
};

// Changes the faces of one body (see the file's head). Returns 0, a kernel
// error or status, 9999 when no memory could be had, or 3 for a bad
// argument (an entity that is no face) or a failed naming step. Sets
// *featureError to 137 when no face could be renamed.
int QX_FACE_change(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces,
                   const FaceChangeArgs& args, int* featureError);

// The hole and thread attributes of moved faces follow them: a face's
// attributes of a later layout get their axis carried by the transform
// (layout 1 keeps none), and the faces they name are stored again by kernel
// identifier. Entries with no transform, of faces that are gone, or with the
// identity are skipped. 0 or the first failing code.
int QXUpdateHoleDataTransformsOnFace(int face, GTransform transform);
int QXUpdateHoleDataTransformsOnBody(int body, int transform);
int QXUpdateHoleDataTransforms(const FaceTransformMap* transforms);

}  // namespace faceedit

extern "C" {
// Takes every face that carries hole or thread data out of the list, the
// others keeping their order. Always 0.
int JMRemoveHoleAttributeFaces(TAG_LIST* faces);
// The engine once per owning body of the faces (in the order each body first
// appears; with several bodies the list is emptied as it is grouped). Each
// changed body is appended to changedBodies. 0, E_FAIL when the engine
// failed for a body (the feature error mapped), or a naming HRESULT.
HRESULT QXTransformFaces(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces, int transform,
                         int operation, int* featureError, int unused9, bool dependentBlends,
                         faceedit::FaceTransformMap* transforms, bool facesAreBlends, double value,
                         bool updateSheetMetal, int unused15, bool rename, TAG_LIST* restampBodies,
                         TAG_LIST* changedBodies, bool sheetMetal);
// Moves a whole body by a kernel transform; every tag stays. Kernel failures
// come back as the feature error with the result 0; a naming failure sets 12
// and returns its HRESULT. The body is appended to changedBodies on success.
HRESULT QXTransformBodies(int body, IUnknown* domain, IUnknown* feature, int featureId, int transform, int unused6,
                          int* featureError, int unused8, TAG_LIST* changedBodies, const double* tolerance);
}
