/*
 * Turns the selection and inputs of a direct face edit into a change of bodies or faces and
 * reports the bodies it touched. ResolveSelection fills entities_ and bodies_, PrepareWork takes
 * target_ from the first entity, and ChangeByTransform hands the work to the engine, so they must
 * run in that order. The engine gathers the bodies in changed_, which NameResult and the record
 * methods read afterwards. Cleanup drops the kernel transform.
 */
#include "faceedit/FaceEditFrame.h"

#include "faceedit/FaceChange.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>

namespace faceedit {

tb::frame::RecomputeOptions FaceEditFrame::EditOptions(const char* worker, int inputCount, EditMode mode,
                                                       const char* debugName) {
    tb::frame::RecomputeOptions o;
    o.function = worker;
    o.inputCount = inputCount;
    o.requireInput1 = true;
    o.inputsAfterContext = true;
    // The mode decides this field alone; Recompute() reads it back to tell the two modes apart.
    o.autoDimension = mode == kAutoDimensionMode;
    o.resultKind = 0;
    o.recordNamingId = false;
    o.debugName = debugName;
    o.effect = tb::frame::ResultEffect::ChangesFacesOnly;
    return o;
}

HRESULT FaceEditFrame::ResolveSelection(JIDREF* ref) {
    entities_.clear();
    bodies_.clear();
    if (!ref || FAILED(pf::AskSelectionEntities(ref->object, entities_)) || entities_.empty()) {
        featureError_ = kErrorNoFaces;
        return E_INVALIDARG;
    }
    for (int e : entities_)
        if (pf::IsOfClass(e, GM_CLASS_body)) bodies_.push_back(e);
    return S_OK;
}

HRESULT FaceEditFrame::CheckNamingFlags() {
    bool a = false, b = false;
    // The flags are gathered across the whole selection, so one body with 0x10000 and another with
    // 0x20000 are refused just like one body with both. A body whose flags cannot be asked does
    // not count.
    for (int e : entities_) {
        const int body = pf::IsOfClass(e, GM_CLASS_body) ? e : pf::GetOwningBody(e);
        int flags = 0;
        if (FAILED(pf::AskBodyNamingFlags(domain_.Get(), body, &flags))) continue;
        a = a || (flags & kNamingFlagA) != 0;
        b = b || (flags & kNamingFlagB) != 0;
    }
    if (a && b) {
        featureError_ = kErrorNamingFlags;
        return E_INVALIDARG;
    }
    return S_OK;
}

// Only an absent input sets missingError here; a failed read passes its HRESULT on and leaves
// featureError_ alone.
HRESULT FaceEditFrame::ReadCode(int index, int missingError, int* code) {
    JIDREF* ref = Input(index);
    if (!ref) {
        featureError_ = missingError;
        return E_FAIL;
    }
    HRESULT hr = pf::ReadCodeInput(ref, code);
    if (hr == pf::kNotACode) return S_OK;  // *code is kNoCode: the set check refuses it
    return hr;
}

HRESULT FaceEditFrame::ReadValue(int index, int missingError, double* value) {
    JIDREF* ref = Input(index);
    if (!ref) {
        featureError_ = missingError;
        return E_FAIL;
    }
    HRESULT hr = pf::ReadValueInput(ref, value);
    if (SUCCEEDED(hr) && !std::isfinite(*value)) {
        // no value to use: the input's own error
        featureError_ = missingError;
        return TB_REPORT(E_INVALIDARG, "a value is not finite", options_.function);
    }
    return hr;
}

HRESULT FaceEditFrame::ReadPoint(int index, int missingError, tagGPosition* point) {
    JIDREF* ref = Input(index);
    if (!ref) {
        featureError_ = missingError;
        return E_FAIL;
    }
    HRESULT hr = pf::ReadPoint(ref->object, point);
    if (SUCCEEDED(hr) && !(std::isfinite(point->x) && std::isfinite(point->y) && std::isfinite(point->z)))
        return TB_REPORT(E_INVALIDARG, "a point is not finite", options_.function);
    return hr;
}

HRESULT FaceEditFrame::PrepareWork() {
    if (entities_.empty()) return E_FAIL;
    const int first = entities_.front();
    target_ = pf::IsOfClass(first, GM_CLASS_body) ? first : pf::GetOwningBody(first);
    if (!target_) {
        featureError_ = kErrorNoFaces;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT FaceEditFrame::ChangeByTransform(const GTransform& transform, int operation, bool blends) {
    // The tag is kept in a member so that Cleanup can delete it whichever way the edit ends.
    if (int err = pf::TransformCreate(transform, &transform_)) {
        TB_KERNEL_REPORT(err, "the transform could not be made", options_.function);
        featureError_ = kErrorTransform;
        return E_FAIL;
    }
    // One selected body sends the edit this way, and only bodies_ is read; faces selected beside
    // it are not changed.
    if (!bodies_.empty()) {
        for (int body : bodies_) {
            // A kernel failure comes back with a successful HRESULT, so the error is tested apart
            // from it. Starting from zero keeps an earlier featureError_ from being taken for a
            // failure of this body.
            int error = 0;
            HRESULT hr = QXTransformBodies(body, domain_.Get(), feature_.Get(), featureId_, transform_, kMoveFaces,
                                           &error, version_, &changed_, nullptr);
            if (error) featureError_ = error;
            if (FAILED(hr)) return hr;
            // a body that could not be moved fails the edit (the part goes back)
            if (error) return E_FAIL;
        }
    } else {
        // The engine gets a copy because it empties the list when the faces belong to several
        // bodies; entities_ stays whole.
        TAG_LIST faces, selected;
        for (int e : entities_) faces.Add(e);
        HRESULT hr = QXTransformFaces(target_, domain_.Get(), feature_.Get(), featureId_, &faces, transform_,
                                      operation, &featureError_, version_, blends, nullptr, false, 0.0, true, 1, true,
                                      &selected, &changed_, true);
        if (FAILED(hr)) return E_FAIL;
    }
    resultBody_ = target_;
    return S_OK;
}

HRESULT FaceEditFrame::NameResult() {
    for (int body : pf::TagsOf(changed_)) {
        if (!body) continue;
        if (FAILED(pf::NameResultBody(domain_.Get(), body, featureId_))) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
    }
    return S_OK;
}

void FaceEditFrame::Cleanup(HRESULT /*status*/) {
    pf::DeleteIfAlive(transform_);
    transform_ = 0;
}

int FaceEditFrame::RecordCount() const {
    // At least one, so that FillRecords has room for target_ when no body was changed.
    return std::max(1, changed_.ValidCount());
}

void FaceEditFrame::FillRecords(FeatureResultBody* records, int count) {
    const std::vector<int> bodies = pf::TagsOf(changed_);
    int i = 0;
    // Zero tags are skipped without leaving a gap: tags 41, 0, 57 with a count of 2 put 41 and 57
    // in records 0 and 1.
    for (int b : bodies)
        if (b && i < count) records[i++].resultEntity = b;
    if (i == 0 && count > 0) records[0].resultEntity = target_;
    // kind 0: the body keeps its kind; no naming id on the records
}

}  // namespace faceedit
