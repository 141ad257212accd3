// The frame shared by the direct face edits (move, rotate, offset): one
// worker per edit with a mode flag (recompute or auto-dimension), the
// selection split into faces and whole bodies, the target body's partition,
// and one result record per changed body.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

#include <vector>

#include "frame/RecomputeFrame.h"

namespace faceedit {

// The mode flag of the face-edit workers.
enum EditMode : int { kRecomputeMode = 0, kAutoDimensionMode = 1 };

// The feature check value every direct face edit carries.
inline constexpr int kFeatureCheckValue = 186;
// Dependent-blend options of move and rotate.
inline constexpr int kKeepBlendsOut = 5;
inline constexpr int kChangeBlends = 6;

// Feature errors shared by the face edits.
enum : int {
    kErrorMoveFaces = 4201,         // the faces input missing (move, offset)
    kErrorCheckValueMissing = 4202,
    kErrorBlendOptionMissing = 4203,
    kErrorDistanceMissing = 4209,
    kErrorNoFaces = 4211,
    kErrorCheckValue = 4212,
    kErrorBadCode = 4213,
    kErrorTransform = 4223,
    kErrorBodiesWithFaces = 4226,
    kErrorNamingFlags = 63,
};

// The body naming flags that may not meet in one edit.
inline constexpr int kNamingFlagA = 0x10000;
inline constexpr int kNamingFlagB = 0x20000;

class FaceEditFrame : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    // The options of an edit's worker in one mode: its input count, input 1
    // required, inputs read after the context, no result kind and no naming
    // id recorded.
    static tb::frame::RecomputeOptions EditOptions(const char* worker, int inputCount, EditMode mode,
                                                   const char* debugName);
    // A recompute (not an auto-dimension).
    bool Recompute() const { return !options_.autoDimension; }
    // Sets the feature error and answers the status.
    HRESULT Refuse(int featureError, HRESULT hr) {
        featureError_ = featureError;
        return hr;
    }
    // The entities of a selection input: 4211 when it cannot be resolved or
    // gives none.
    HRESULT ResolveSelection(JIDREF* ref);
    // Whether the owning bodies of the entities carry both naming flags (63).
    HRESULT CheckNamingFlags();
    // A code input (absent or not a code: the given feature error).
    HRESULT ReadCode(int index, int missingError, int* code);
    // A value input.
    HRESULT ReadValue(int index, int missingError, double* value);
    // A point input.
    HRESULT ReadPoint(int index, int missingError, tagGPosition* point);

    int PartitionEntity() const override { return target_ ? target_ : targetEntity_; }
    HRESULT PrepareWork() override;
    // Bodies through QXTransformBodies, faces through QXTransformFaces.
    HRESULT ChangeByTransform(const GTransform& transform, int operation, bool blends);
    HRESULT NameResult() override;
    void Cleanup(HRESULT status) override;
    int RecordCount() const override;
    void FillRecords(FeatureResultBody* records, int count) override;

    IUnknown* Object(int index) const {
        JIDREF* ref = Input(index);
        return ref ? ref->object : nullptr;
    }

    std::vector<int> entities_;  // the selection
    std::vector<int> bodies_;    // the selected bodies (class body)
    int target_ = 0;             // the owning body of the first entity
    int transform_ = 0;          // the kernel transform made for the change
    TAG_LIST changed_;           // the bodies changed
};

}  // namespace faceedit
