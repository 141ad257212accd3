// Resize holes: the picked hole faces move to a new radius through the
// face-change engine, directly on the body. Holes are measured from their
// geometry: a cylinder from its radius, a cone from its reference radius.
#include <tarnbrook/simplify.h>

#include <entlist/taglist.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceedit/FaceChange.h"
#include "faceedit/ResizeFaces.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "frame/RecomputeFrame.h"
#include "hole/HoleAttribute.h"

namespace {

constexpr int kResizeHolesInputs = 9;
constexpr int kResizeErrorInputs = 51;
constexpr int kResizeErrorNotClosed = 4610;  // a resized face no longer closes round its hole
constexpr int kResizeErrorFaceGone = 4611;   // a picked face no longer exists
constexpr int kResizeStatusNothing = 948;     // no face would change
constexpr int kResizeStatusFailed = 9999;
constexpr int kResizeStatusNotAHole = 999;
constexpr int kResizePostFlags = 0x100;

tb::frame::RecomputeOptions ResizeOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMResizeHolesAssocCFunction";
    o.inputCount = kResizeHolesInputs;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    o.postFlags = kResizePostFlags;
    return o;
}

// The radius of a hole face's surface: a cylinder's, a cone's reference
// radius; 999 for another surface.
int HoleFaceRadius(int face, double* radius) {
    int surface = 0, cls = 0;
    if (int err = pf::FaceAskSurface(face, &surface)) return err;
    if (int err = pf::AskClass(surface, &cls)) return err;
    if (cls == GM_CLASS_cyl) {
        GM_CYL_sf_t cyl{};
        if (int err = pf::CylAskRecord(surface, &cyl)) return err;
        *radius = cyl.radius;
        return 0;
    }
    if (cls == GM_CLASS_cone) {
        GM_CONE_sf_t cone{};
        if (int err = pf::ConeAskRecord(surface, &cone)) return err;
        *radius = cone.radius;
        return 0;
    }
    return kResizeStatusNotAHole;
}

// Whether the face still runs round its axis (a winding loop).
bool ClosesRound(int face) {
    std::vector<int> loops;
    if (pf::FaceAskLoops(face, loops) != 0) return false;
    for (int loop : loops) {
        int type = 0;
        if (pf::LoopAskType(loop, &type) == 0 && type == GM_LOOP_type_winding) return true;
    }
    return false;
}

class ResizeHoles final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = ResizeOptions();
        return o;
    }
    using RecomputeFrame::RecomputeFrame;

private:
    HRESULT Refuse(int featureError, HRESULT hr) {
        featureError_ = featureError;
        return hr;
    }
    HRESULT CheckInputs() override {
        featureError_ = kFeatureErrorNamedFaceCountChanged;
        int n = 0;
        JIDREF* picked = List(2, &n);
        if (HRESULT hr = faceedit::PickedResizeFaces(picked, n, faces_); FAILED(hr)) return hr;
        double mode = 0;
        if (!Input(3) || !Input(4) || !Input(5) || !Input(5)->object || FAILED(pf::ReadValueInput(Input(3), &radius_)) ||
            FAILED(pf::ReadValueInput(Input(4), &mode)))
            return Refuse(kResizeErrorInputs, E_FAIL);
        if (!std::isfinite(radius_) || !(radius_ > 0) || !std::isfinite(mode)) return E_INVALIDARG;
        // every mode resizes the picked face itself here: a hole without
        // the hole attribute is one face
        return S_OK;
    }
    HRESULT PrepareWork() override {
        target_ = pf::GetOwningBody(faces_.front());
        return target_ ? S_OK : Refuse(kResizeErrorFaceGone, E_FAIL);
    }
    int PartitionEntity() const override { return target_; }
    HRESULT Work() override {
        const int status = ResizeByOffset();
        if (status) {
            if (featureError_ == 0 || featureError_ == kFeatureErrorNamedFaceCountChanged)
                if (status != kResizeStatusNothing && status != kResizeStatusFailed)
                    featureError_ = pf::FeatureErrorFromKernelError(status);
            return E_FAIL;
        }
        resultBody_ = target_;
        return S_OK;
    }
    int ResizeByOffset() {
        const double tolerance = pf::SessionPrecision();
        faceedit::FaceValueMap offsets;
        TAG_LIST changed;
        for (int k : faces_) {
            if (!pf::IsEntity(k)) {
                featureError_ = kResizeErrorFaceGone;
                return kResizeStatusFailed;
            }
            // a hole of the hole feature keeps its data in its attribute;
            // resizing its faces alone would leave the data behind
            if (QXDoesFaceHaveHoleAttribute(k)) return kResizeStatusNotAHole;
            double radius = 0;
            if (int err = HoleFaceRadius(k, &radius)) return err;
            offsets[k] = radius - radius_;
            changed.Add(k);
        }
        const bool anyOffset = std::any_of(offsets.begin(), offsets.end(),
                                           [&](const auto& o) { return std::fabs(o.second) > tolerance; });
        if (!anyOffset) return kResizeStatusNothing;
        faceedit::FaceChangeArgs args;
        // the offset route: every face has its own distance in the map, and
        // the engine's common record is then an offset of 0 (the resize
        // operation would make it a transform without one)
        args.operation = faceedit::kOffsetFaces;
        args.dependentBlends = true;
        args.rename = true;
        args.values = &offsets;
        args.sheetMetal = true;
        JIDREF* holder = Input1Ref();
        const int status = faceedit::ChangeResizedFaces(target_, domain_.Get(), holder ? holder->object : nullptr,
                                                        featureId_, &changed, args, &featureError_);
        if (status) return status;
        for (const auto& [face, offset] : offsets)
            if (pf::IsEntity(face) && !ClosesRound(face)) {
                featureError_ = kResizeErrorNotClosed;
                return kResizeStatusFailed;
            }
        return 0;
    }

    std::vector<int> faces_;
    double radius_ = 0;
    int target_ = 0;
};

}  // namespace

extern "C" HRESULT JMResizeHolesAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                               IUnknown** propertyCopy, void* passThrough) {
    ResizeHoles f(ResizeHoles::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
