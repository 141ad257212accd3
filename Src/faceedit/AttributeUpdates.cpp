// The data a part stores on faces, kept in step with faces that moved: the
// hole and thread attributes carry the hole's axis, and the faces they name
// are stored by kernel identifier.
#include "faceedit/FaceChange.h"

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "hole/HoleAttribute.h"

#include <cfloat>
#include <vector>

namespace faceedit {
namespace {

// Moves the origin and axis stored in each hole attribute of a face by a given transform and
// writes the attribute back. The body and map entry points read a kernel transform, skip an
// identity, and pass the faces one by one to QXUpdateHoleDataTransformsOnFace. They stop at the
// first error, so faces handled before it keep their new data. JMRemoveHoleAttributeFaces stands
// apart and only filters a list.
const char* const kOnFace = "QXUpdateHoleDataTransformsOnFace";
const char* const kOnBody = "QXUpdateHoleDataTransformsOnBody";
const char* const kOfMap = "QXUpdateHoleDataTransforms";

// The four face lists of one hole attribute as the kernel hands them out,
// with the hole data, released together.
struct HoleAttributeLists {
    // count[k] is the length of faces[k]; the two are filled and read as a pair.
    int count[4] = {0, 0, 0, 0};
    pf::KernelArray faces[4];
    // An owned reference: the destructor releases it however a loop pass ends, including by
    // continue.
    IUnknown* holeData = nullptr;
    ~HoleAttributeLists() {
        if (holeData) holeData->Release();
    }
};

}  // namespace

// The transform is applied to the stored values as they stand, so a second call with the same
// transform moves them twice.
int QXUpdateHoleDataTransformsOnFace(int face, GTransform transform) {
    if (!QXDoesFaceHaveHoleAttribute(face)) return 0;
    TAG_LIST attributes;
    if (int err = QXGetFaceThreadAttributes(face, &attributes)) {
        TB_KERNEL_REPORT(err, "the face's hole attributes could not be listed", kOnFace);
        return err;
    }
    int result = 0;
    for (int attribute : pf::TagsOf(attributes)) {
        HoleAttributeLists lists;
        int endFlag = 0, version = -1;
        // DBL_MAX marks a coordinate the query did not fill in.
        tagGPosition origin{DBL_MAX, DBL_MAX, DBL_MAX};
        tagGVector axis{DBL_MAX, DBL_MAX, DBL_MAX};
        if (QXGetHoleInfoForGivenAttribute(face, attribute, &lists.count[0], lists.faces[0].As<int>(), &lists.count[1],
                                           lists.faces[1].As<int>(), &lists.count[2], lists.faces[2].As<int>(),
                                           &lists.count[3], lists.faces[3].As<int>(), &endFlag, &lists.holeData,
                                           &version, &origin, &axis, nullptr) != 0)
            continue;
        // the faces are stored by their kernel identifiers
        for (int k = 0; k < 4; ++k) {
            int* ids = lists.faces[k].Get<int>();
            for (int i = 0; ids && i < lists.count[k]; ++i) {
                // Tags are replaced in place. A null or dead tag becomes 0 instead of being
                // dropped, so the counts still hold: tags {57, 0} become {identifier of 57, 0}.
                int id = 0;
                if (!ids[i] || pf::AskIdentifier(ids[i], &id) != 0) id = 0;
                ids[i] = id;
            }
        }
        // Only later layouts carry the hole's axis.
        if (version <= 1) continue;
        // Origin and axis are tested separately, and an unset one is written back unchanged.
        if (!McPositionIsUnset(origin)) origin = McTransformPosition(transform, origin);
        tagGUnitVector u{axis.x, axis.y, axis.z};
        if (axis.x != DBL_MAX) u = McTransformUnitVector(transform, u);
        result = QXRefurbishHoleAttributeOnFace(face, attribute, origin.x, origin.y, origin.z, u.x, u.y, u.z,
                                                lists.count[0], lists.faces[0].Get<int>(), lists.count[1],
                                                lists.faces[1].Get<int>(), lists.count[2], lists.faces[2].Get<int>(),
                                                lists.count[3], lists.faces[3].Get<int>(), version, 1);
    }
    return result;
}

int QXUpdateHoleDataTransformsOnBody(int body, int transform) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) {
        TB_KERNEL_REPORT(err, "the body's faces could not be asked", kOnBody);
        return err;
    }
    GTransform t{};
    if (int err = pf::TransformAsk(transform, &t)) {
        TB_KERNEL_REPORT(err, "the transform could not be read", kOnBody);
        return err;
    }
    // Tested once before the loop, since all faces share this transform.
    if (McTransformIsIdentity(t)) return 0;
    for (int face : faces)
        if (int err = QXUpdateHoleDataTransformsOnFace(face, t)) {
            TB_KERNEL_REPORT(err, "a face's hole data could not follow the body", kOnBody);
            return err;
        }
    return 0;
}

int QXUpdateHoleDataTransforms(const FaceTransformMap* transforms) {
    if (!transforms) return 0;
    for (const auto& [face, transform] : *transforms) {
        // A face may have been consumed by the change that filled the map, and a zero transform
        // means there is nothing to apply.
        if (!transform || !pf::IsEntity(face)) continue;
        GTransform t{};
        if (int err = pf::TransformAsk(transform, &t)) {
            TB_KERNEL_REPORT(err, "the transform could not be read", kOfMap);
            return err;
        }
        // Here each face has its own transform, so an identity skips that face alone.
        if (McTransformIsIdentity(t)) continue;
        if (int err = QXUpdateHoleDataTransformsOnFace(face, t)) {
            TB_KERNEL_REPORT(err, "a face's hole data could not follow the face", kOfMap);
            return err;
        }
    }
    return 0;
}

}  // namespace faceedit

extern "C" int JMRemoveHoleAttributeFaces(TAG_LIST* faces) {
    if (!faces) return 0;
    // Survivors keep their order, and the caller's list is replaced only after the loop: {a, b, c}
    // with a hole attribute on b becomes {a, c}.
    TAG_LIST kept;
    for (int face : pf::TagsOf(*faces))
        if (!QXDoesFaceHaveHoleAttribute(face)) kept.Add(face);
    *faces = kept;
    return 0;
}
