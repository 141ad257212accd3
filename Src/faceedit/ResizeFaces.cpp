/*
 * Gathers the faces of picked selections and checks what a new radius needs before the kernel
 * changes them. CheckInputs collects the faces and the radius, then PrepareWork takes the body
 * from the first of those faces, so it relies on CheckInputs having succeeded. Both report through
 * featureError_ beside the HRESULT. The face-count warning, set at the start, stands for no real
 * error so far, and FailResize may replace it.
 */
#include "faceedit/ResizeFaces.h"

#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>

#include "frame/Platform.h"

namespace faceedit {

// Appends without clearing, so entries already in faces count both as duplicates and in the empty
// check; a null picked or an n of 0 skips the loop.
HRESULT PickedResizeFaces(const JIDREF* picked, int n, std::vector<int>& faces) {
    for (int i = 0; picked && i < n; ++i) {
        if (!picked[i].object) return E_POINTER;
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(picked[i].object, entities))) return E_INVALIDARG;
        for (int e : entities)
            if (std::find(faces.begin(), faces.end(), e) == faces.end()) faces.push_back(e);
    }
    return faces.empty() ? E_INVALIDARG : S_OK;
}

int ChangeResizedFaces(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces,
                       const FaceChangeArgs& args, int* featureError) {
    int error = 0;
    const int status = QX_FACE_change(body, domain, feature, featureId, faces, args, &error);
    if (error && error != kFeatureErrorNamedFaceCountChanged) *featureError = error;
    return status;
}

tb::frame::RecomputeOptions RadiusResizeFrame::Options(const char* function, int inputCount, int postFlags) {
    tb::frame::RecomputeOptions o;
    o.function = function;
    o.inputCount = inputCount;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    o.postFlags = postFlags;
    return o;
}

HRESULT RadiusResizeFrame::CheckInputs() {
    featureError_ = kFeatureErrorNamedFaceCountChanged;
    int n = 0;
    JIDREF* picked = List(2, &n);
    if (HRESULT hr = PickedResizeFaces(picked, n, faces_); FAILED(hr)) return hr;
    if (!Input(3) || FAILED(pf::ReadValueInput(Input(3), &radius_))) {
        featureError_ = radiusInputError_;
        return E_FAIL;
    }
    // a radius that is no length is no radius to give: the input's error,
    // not the warning the success keeps
    if (!std::isfinite(radius_) || !(radius_ > 0)) {
        featureError_ = radiusInputError_;
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT RadiusResizeFrame::PrepareWork() {
    // faces_ holds at least one face here, because PickedResizeFaces fails on an empty result.
    target_ = pf::GetOwningBody(faces_.front());
    bool usable = target_ != 0;
    for (int f : faces_)
        if (!pf::IsOfClass(f, GM_CLASS_face) || pf::GetOwningBody(f) != target_) usable = false;
    if (!usable) {
        // faces of one body only, each a face
        featureError_ = pf::FeatureErrorFromKernelError(GM_ERR_bad_argument);
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT RadiusResizeFrame::FailResize(int status) {
    // 0 and the warning both mean that no specific error is set; another value already names the
    // cause and is kept.
    if (featureError_ == 0 || featureError_ == kFeatureErrorNamedFaceCountChanged)
        featureError_ = pf::FeatureErrorFromKernelError(status);
    return E_FAIL;
}

}  // namespace faceedit
