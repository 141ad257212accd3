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

// The work runs through the in-place face change: a zero status makes the edited target body the
// result, while any other status goes to FailResize and no result body is set here.
class ResizeRounds final : public faceedit::RadiusResizeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built once, on the first call, and shared by every later run, so nothing that varies
        // between runs may go into it.
        static const tb::frame::RecomputeOptions o =
            faceedit::RadiusResizeFrame::Options("JMResizeRoundAssocCFunction", kResizeRoundInputs, kRoundPostFlags);
        return o;
    }
    ResizeRounds(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                 void* passThrough)
        : RadiusResizeFrame(Options(), kRoundErrorInputs, count, inputs, context, output, propertyCopy,
                            passThrough) {}

private:
    HRESULT Work() override {
        const int status = ResizeRoundFaces();
        if (status) return FailResize(status);
        resultBody_ = target_;
        return S_OK;
    }
    int ResizeRoundFaces() {
        // Counted before the change because the engine edits target_ itself; afterwards the old
        // number of faces could no longer be had.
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
        // The holder may be absent; the engine then gets a null object rather than the call being
        // refused here.
        JIDREF* holder = Input1Ref();
        const int status = faceedit::ChangeResizedFaces(target_, domain_.Get(), holder ? holder->object : nullptr,
                                                        featureId_, &faces, args, &featureError_);
        if (status) return status;
        // Checked only after the engine reports success. With 20 faces before, 21 pass, but 22
        // give 22 - 20 = 2, so the feature error becomes 4610 and the status 9999. A body that
        // loses faces gives a negative difference and passes.
        if (pf::BodyFaceCount(target_) - before >= kRoundFacesGainedLimit) {
            featureError_ = kRoundErrorSplit;
            return kRoundStatusSplit;
        }
        return 0;
    }
};

}  // namespace

extern "C" HRESULT JMResizeRoundAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                               IUnknown** propertyCopy, void* passThrough) {
    ResizeRounds f(count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
