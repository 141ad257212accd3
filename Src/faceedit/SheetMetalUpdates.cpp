/*
 * Keeps the transforms stored in sheet-metal face data in step with faces that have been moved.
 * The per-face function does the work: it reads the stored second transform and the move, and
 * writes back the second transform carried by the move. The other two functions feed it, one with
 * the faces of a body under a single move, the other with a map giving each face its own. Both
 * stop at the first error, and faces updated before it keep their new data.
 */
#include "faceedit/SheetMetalUpdates.h"

#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <featutil/fu_sheet_metal.h>

#include <vector>

namespace faceedit {
namespace {

const char* const kSheetOnFace = "QXTransformSheetmetalAttributesOnFace";
const char* const kSheetOnBody = "QXTransformSheetmetalAttributes";
const char* const kSheetOfMap = "QXUpdateSheetmetalTransforms";
// The face data's definition could not be had.
constexpr int kNoSheetMetalDefinition = 3;

}  // namespace

int QXTransformSheetmetalAttributesOnFace(int face, int transform) {
    const int attdef = pf::SheetMetalFaceAttdef();
    int attrib = 0;
    // A missing definition or attribute counts as nothing to do, not as an error, so callers can
    // pass ordinary faces.
    if (!attdef || pf::EntityAskFirstAttrib(face, attdef, &attrib) != 0 || !attrib) return 0;
    int type = 0;
    if (int err = pf::AskSheetMetalFaceData(attrib, &type, nullptr, nullptr)) {
        TB_KERNEL_REPORT(err, "the face data's type could not be read", kSheetOnFace);
        return err;
    }
    // The type is read by itself first, so the transforms are never asked of data of these two
    // types.
    if (type == FuSheetDataPlain || type == FuSheetDataFixed) return 0;
    GTransform first{}, second{};
    if (int err = pf::AskSheetMetalFaceData(attrib, nullptr, &first, &second)) {
        TB_KERNEL_REPORT(err, "the face data's transforms could not be read", kSheetOnFace);
        return err;
    }
    GTransform move{};
    if (int err = pf::TransformAsk(transform, &move)) {
        TB_KERNEL_REPORT(err, "the move could not be read", kSheetOnFace);
        return err;
    }
    // undo the move, apply the stored transform, move again
    const GTransform carried = McComposeTransforms(McComposeTransforms(McInvertTransform(move), second), move);
    // Only the second transform is stored; the first is read but not changed. If the stored
    // transform is a turn about an axis through (0,0,0) and the move shifts by (1,0,0), the result
    // is the same turn about the parallel axis through (1,0,0).
    if (int err = pf::SetSheetMetalSecondTransform(attrib, carried)) {
        TB_KERNEL_REPORT(err, "the face data could not be stored", kSheetOnFace);
        return err;
    }
    return 0;
}

int QXTransformSheetmetalAttributes(int body, int transform) {
    int isSheetMetal = 0;
    if (!pf::AskSheetMetalBodyData(body, &isSheetMetal) || !isSheetMetal) return 0;
    std::vector<int> faces;
    pf::AskTopolOfClass(body, GM_CLASS_face, faces);
    for (int face : faces)
        if (int err = QXTransformSheetmetalAttributesOnFace(face, transform)) {
            TB_KERNEL_REPORT(err, "a face's data could not follow the body", kSheetOnBody);
            return err;
        }
    return 0;
}

int QXUpdateSheetmetalTransforms(const FaceTransformMap* transforms) {
    // Tested before the map, so a missing definition gives 3 even when the map is null.
    if (!pf::SheetMetalFaceAttdef()) {
        TB_REPORT(E_FAIL, "no sheet-metal face data definition", kSheetOfMap);
        return kNoSheetMetalDefinition;
    }
    if (!transforms) return 0;
    for (const auto& [face, transform] : *transforms) {
        // Entries can outlive their faces, so a tag that is no longer an entity is skipped before
        // its attributes are asked.
        if (!transform || !pf::IsEntity(face)) continue;
        if (int err = QXTransformSheetmetalAttributesOnFace(face, transform)) {
            TB_KERNEL_REPORT(err, "a face's data could not follow the face", kSheetOfMap);
            return err;
        }
    }
    return 0;
}

}  // namespace faceedit
