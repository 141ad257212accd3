// Resize rounds: blend faces take a new constant radius in place through the
// face-change engine; the blends that depend on them follow.
#include <tarnbrook/simplify.h>

#include <entlist/taglist.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <vector>

#include "faceedit/FaceChange.h"
#include "faceedit/ResizeFaces.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

namespace {

constexpr int kResizeRoundInputs = 9;
constexpr int kRoundErrorInputs = 51;
constexpr int kRoundErrorSplit = 4610;  // a blend came apart into more faces
constexpr int kRoundStatusSplit = 9999;
constexpr int kRoundPostFlags = 0x100;
// The body may gain one face (a blend made again whole); two or more mean a
// blend was split.
constexpr int kRoundFacesGainedLimit = 2;

tb::frame::RecomputeOptions RoundResizeOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMResizeRoundAssocCFunction";
    o.inputCount = kResizeRoundInputs;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    o.postFlags = kRoundPostFlags;
    return o;
}

class ResizeRounds final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = RoundResizeOptions();
        return o;
    }
    using RecomputeFrame::RecomputeFrame;

private:
    HRESULT CheckInputs() override {
        featureError_ = kFeatureErrorNamedFaceCountChanged;
        int n = 0;
        JIDREF* picked = List(2, &n);
        if (HRESULT hr = faceedit::PickedResizeFaces(picked, n, faces_); FAILED(hr)) return hr;
        if (!Input(3) || FAILED(pf::ReadValueInput(Input(3), &radius_))) {
            featureError_ = kRoundErrorInputs;
            return E_FAIL;
        }
        if (!std::isfinite(radius_) || !(radius_ > 0)) return E_INVALIDARG;
        return S_OK;
    }
    HRESULT PrepareWork() override {
        target_ = pf::GetOwningBody(faces_.front());
        for (int f : faces_)
            if (!pf::IsOfClass(f, GM_CLASS_face) || pf::GetOwningBody(f) != target_) return E_INVALIDARG;
        return target_ ? S_OK : E_INVALIDARG;
    }
    int PartitionEntity() const override { return target_; }
    HRESULT Work() override {
        const int status = ResizeRoundFaces();
        if (status) {
            if (featureError_ == 0 || featureError_ == kFeatureErrorNamedFaceCountChanged)
                featureError_ = pf::FeatureErrorFromKernelError(status);
            return E_FAIL;
        }
        resultBody_ = target_;
        return S_OK;
    }
    int ResizeRoundFaces() {
        const int before = pf::BodyFaceCount(target_);
        TAG_LIST faces;
        for (int f : faces_) faces.Add(f);
        faceedit::FaceChangeArgs args;
        args.operation = faceedit::kResizeBlends;
        args.dependentBlends = true;
        args.facesAreBlends = true;
        args.value = radius_;
        args.rename = true;
        args.sheetMetal = true;
        JIDREF* holder = Input1Ref();
        const int status = faceedit::ChangeResizedFaces(target_, domain_.Get(), holder ? holder->object : nullptr,
                                                        featureId_, &faces, args, &featureError_);
        if (status) return status;
        if (pf::BodyFaceCount(target_) - before >= kRoundFacesGainedLimit) {
            featureError_ = kRoundErrorSplit;
            return kRoundStatusSplit;
        }
        return 0;
    }

    std::vector<int> faces_;
    double radius_ = 0;
    int target_ = 0;
};

}  // namespace

extern "C" HRESULT JMResizeRoundAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                               IUnknown** propertyCopy, void* passThrough) {
    ResizeRounds f(ResizeRounds::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
