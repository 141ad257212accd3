// The recompute of a coordinate system and its rebuild from the stored
// definition: the placement from values, a reference coordinate system or
// picked geometry, then the labelled body at that placement.
#include <tarnbrook/curve_interfaces.h>

#include <cmath>

#include "curve/CoordinateSystems.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformCsys.h"
#include "frame/RecomputeFrame.h"

namespace curve {

namespace {

using tb::frame::RecomputeFrame;
using tb::frame::RecomputeOptions;

// Recomputes a coordinate system feature: reads its creation type and six placement values, turns
// them into a transform and creates the body there. CheckInputs gathers everything into members,
// and Work relies on them, so it must come second. An input error does not end the recompute; it
// is kept in featureError_, which makes Work rebuild at the stored placement instead of a new one.
// The free functions at the end read single values, bodies and proxy states for the class and are
// visible outside it.
constexpr const char* kCsysRecompute = "JMCoordinateSystemAssocFunction";
constexpr int kCsysInputCount = 19;
constexpr int kCsysErrorInput = 2390;   // a required input missing or unreadable
constexpr int kCsysErrorPicked = 2391;  // a picked object rejected, or no orientation from it
// Used when the definition cannot give its orientation mode.
constexpr int kDefaultOrientationMode = 2;

// Input positions.
enum CsysInput : int {
    kInAngleA = 2, kInAngleB = 3, kInAngleC = 4,
    kInOriginD = 5, kInOriginE = 6, kInOriginF = 7,
    kInCreationType = 8, kInKeyPoint = 9,
    // Positions 10 to 15 must stay contiguous and in this order of ends, because
    // ReadPlacementInputs checks them with one loop from kInFirstAxis to kInSecondSense.
    kInFirstAxis = 10, kInFirstObject = 11, kInFirstSense = 12,
    kInSecondAxis = 13, kInSecondObject = 14, kInSecondSense = 15,
    kInReference = 16,
};

// Creation types.
constexpr double kTypeValues = 0.0;
// Types are doubles because they are read through the same value inputs as the angles, and they
// are compared exactly: 1.5 matches none of them and follows the plain values path.
constexpr double kTypePickedValuesOrigin = 1.0;
constexpr double kTypeRelative = 2.0;
constexpr double kTypePickedKeyPoint = 3.0;
constexpr double kTypeValuesKeyPoint = 4.0;

// The position may already be overwritten when the finite test fails, so use it only on success.
HRESULT PositionOfPoint(IUnknown* object, tagGPosition* position) {
    ComPtr<IJPoint> point;
    HRESULT hr = object->QueryInterface(IJPoint::iid, point.AsOut());
    if (FAILED(hr) || !point) return FAILED(hr) ? hr : E_POINTER;
    if (FAILED(hr = point->GetPosition(position))) return hr;
    if (!std::isfinite(position->x) || !std::isfinite(position->y) || !std::isfinite(position->z)) return E_FAIL;
    return S_OK;
}

// The frame of a reference coordinate system's body (the global frame without one).
struct ReferenceFrame {
    // Zero vectors mark the absence of a reference; PlacementTransform replaces them only when
    // there is a reference body.
    tagGUnitVector x{0, 0, 0}, y{0, 0, 0}, z{0, 0, 0};
    tagGPosition origin{0, 0, 0};
};

// Holds the state of a single recompute. The entry point builds a fresh one for each call, so the
// members start from their defaults and nothing carries over.
class CoordinateSystemFrame final : public RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override {
        // The feature as the coordinate system's definition and placement.
        if (FAILED(feature_->QueryInterface(IJCoordinateSystemDefinition::iid, definition_.AsOut())) || !definition_)
            return E_FAIL;
        if (FAILED(feature_->QueryInterface(IJCoordinateSystem::iid, placement_.AsOut()))) return E_FAIL;
        // A query that succeeds with null is posted as an error of input 0, while a failed query
        // above returns without posting.
        if (!placement_) {
            featureError_ = kFeatureErrorInput0;
            return E_FAIL;
        }
        int mode = kDefaultOrientationMode;
        if (SUCCEEDED(definition_->GetOrientationMode(&mode, 0))) orientationMode_ = mode;

        // Input problems are posted, and the body is rebuilt at its stored
        // placement; only a failed key-point or reference read stops here.
        if (ReadPlacementInputs() == Reading::Stop) return E_FAIL;
        // Reached after an input error too: the error stays in featureError_ and success here lets
        // the rebuild go on.
        return pf::ResetCsysFeature(feature_.Get());
    }

    HRESULT Work() override {
        int transform = 0;
        HRESULT hr = PlacementTransform(&transform);
        if (FAILED(hr)) return hr;
        int body = 0;
        const int status = JMCreateCoordinateSystem(domain_.Get(), featureId_, transform, &body);
        // The transform is only needed to create the body, so it is deleted before the status is
        // tested and both outcomes release it.
        pf::DeleteIfAlive(transform);
        if (status != GM_ERR_OK) {
            kernelStatus_ = status;
            return E_FAIL;
        }
        // The new placement is kept once its body stands.
        if (haveNewPlacement_ && FAILED(placement_->SetTransform(&newPlacement_))) return E_FAIL;
        // Set last, so a placement that could not be stored yields no result body.
        resultBody_ = body;
        return S_OK;
    }

private:
    // How reading the placement inputs ended: an input error is posted and
    // the body rebuilt where it was; a failed key point or reference stops.
    enum class Reading { Done, InputError, Stop };

    // Posts kCsysErrorInput itself on failure, which is why callers return Reading::InputError
    // directly instead of going through InputError().
    HRESULT Value(int index, double* value) {
        return GetCsysInputValue(Input(index), &featureError_, kCsysErrorInput, value);
    }
    IUnknown* ObjectOf(int index) {
        JIDREF* ref = Input(index);
        return ref ? ref->object : nullptr;
    }

    // Steps 3 to 8: the creation type, the six placement values and the
    // reference body.
    Reading ReadPlacementInputs() {
        // A missing creation type input means plain values; one that is present but unreadable is
        // an input error.
        type_ = kTypeValues;
        if (Input(kInCreationType) && FAILED(Value(kInCreationType, &type_))) return Reading::InputError;
        const bool picked = type_ == kTypePickedValuesOrigin || type_ == kTypePickedKeyPoint;
        // Only these two types demand a key point. The others take one if it is there, in place of
        // the origin values.
        if (type_ == kTypePickedKeyPoint || type_ == kTypeValuesKeyPoint) {
            if (!ObjectOf(kInKeyPoint)) return InputError(kCsysErrorInput);
        }
        IUnknown* keyPoint = ObjectOf(kInKeyPoint);
        if (picked) {
            for (int i = kInFirstAxis; i <= kInSecondSense; ++i)
                if (!ObjectOf(i)) return InputError(kCsysErrorInput);
            if (IsAxisProxyRejected(ObjectOf(kInFirstObject)) || IsAxisProxyRejected(ObjectOf(kInSecondObject)))
                return InputError(kCsysErrorPicked);
            // The origin from the picks goes into locals first, because it is kept only with a key
            // point. Without one, as type 1 allows, the origin comes from inputs 5 to 7.
            double d = 0, e = 0, f = 0;
            if (FAILED(JMGetCSysInputValuesFromProxies(keyPoint, ObjectOf(kInFirstAxis), ObjectOf(kInFirstObject),
                                                       ObjectOf(kInFirstSense), ObjectOf(kInSecondAxis),
                                                       ObjectOf(kInSecondObject), ObjectOf(kInSecondSense), &d, &e,
                                                       &f, &a_, &b_, &c_)))
                return InputError(kCsysErrorPicked);
            // These angles did not pass through GetCsysInputValue, so its finite test is repeated
            // for them.
            if (!std::isfinite(a_) || !std::isfinite(b_) || !std::isfinite(c_)) return InputError(kCsysErrorPicked);
            if (keyPoint) {
                d_ = d, e_ = e, f_ = f;
            } else if (FAILED(Value(kInOriginD, &d_)) || FAILED(Value(kInOriginE, &e_)) ||
                       FAILED(Value(kInOriginF, &f_))) {
                return Reading::InputError;
            }
            // Picked types return before the reference is read, so referenceBody_ stays 0 for
            // them.
            return Reading::Done;
        }
        if (type_ == kTypeRelative) {
            if (!ObjectOf(kInReference)) return InputError(kCsysErrorInput);
            // The flag tells the transform builder that the origin came from a key point rather
            // than from values entered for a relative system. For type 2 with typed origin values
            // it stays 0.
            if (keyPoint) originIsAbsolute_ = 1;
        }
        // The first unreadable value ends the reading. Members already set do no harm, since a
        // posted error makes PlacementTransform ignore them.
        if (FAILED(Value(kInAngleA, &a_)) || FAILED(Value(kInAngleB, &b_)) || FAILED(Value(kInAngleC, &c_)))
            return Reading::InputError;
        if (!keyPoint) {
            if (FAILED(Value(kInOriginD, &d_)) || FAILED(Value(kInOriginE, &e_)) || FAILED(Value(kInOriginF, &f_)))
                return Reading::InputError;
        } else {
            tagGPosition p{};
            const HRESULT hr = PositionOfPoint(keyPoint, &p);
            if (FAILED(hr)) {
                TB_REPORT(hr, "the key point gives no position", kCsysRecompute);
                return Reading::Stop;
            }
            d_ = p.x, e_ = p.y, f_ = p.z;
        }
        // A reference is honoured for every type that gets this far, not just the relative one:
        // type 0 with input 16 filled also gets its body.
        if (IUnknown* reference = ObjectOf(kInReference)) {
            const HRESULT hr = FirstOwnedCsysBody(reference, &referenceBody_);
            if (FAILED(hr)) {
                TB_REPORT(hr, "the reference coordinate system gives no body", kCsysRecompute);
                return Reading::Stop;
            }
        }
        return Reading::Done;
    }

    Reading InputError(int code) {
        featureError_ = code;
        return Reading::InputError;
    }

    // Steps 11 and 12: the stored placement after an input error, else the
    // new one.
    HRESULT PlacementTransform(int* transform) {
        *transform = 0;
        // The posted error alone decides which placement is used, so code that sets featureError_
        // earlier also chooses the stored one.
        if (featureError_ != 0) {
            GTransform stored{};
            if (FAILED(placement_->GetTransform(&stored))) return E_FAIL;
            const int err = pf::TransformCreate(stored, transform);
            if (err != GM_ERR_OK) {
                // Kernel codes are kept apart from the HRESULT; a failure to read the stored
                // placement leaves kernelStatus_ as it was.
                kernelStatus_ = err;
                return E_FAIL;
            }
            return S_OK;
        }
        ReferenceFrame frame;
        if (referenceBody_ != 0 &&
            FAILED(JMGetCoordinateSystemDataFromVornakBody(referenceBody_, &frame.x, &frame.y, &frame.z,
                                                           &frame.origin)))
            return E_FAIL;
        const int err = BuildCoordinateSystemTransform(a_, b_, c_, d_, e_, f_, type_, orientationMode_, frame.x,
                                                       frame.y, frame.z, frame.origin, originIsAbsolute_, transform,
                                                       &newPlacement_);
        if (err != GM_ERR_OK) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        // Tells Work to store newPlacement_ once the body exists. It stays false on the stored
        // path, where there is nothing new to write.
        haveNewPlacement_ = true;
        return S_OK;
    }

    ComPtr<IJCoordinateSystemDefinition> definition_;
    ComPtr<IJCoordinateSystem> placement_;
    int orientationMode_ = kDefaultOrientationMode;
    double type_ = kTypeValues;
    // a_, b_ and c_ hold the orientation, d_, e_ and f_ the origin, whichever inputs they came
    // from.
    double a_ = 0, b_ = 0, c_ = 0, d_ = 0, e_ = 0, f_ = 0;
    int originIsAbsolute_ = 0;
    int referenceBody_ = 0;
    GTransform newPlacement_{};
    bool haveNewPlacement_ = false;
};

RecomputeOptions CoordinateSystemOptions() {
    RecomputeOptions o;
    o.function = kCsysRecompute;
    o.inputCount = kCsysInputCount;
    o.postOnCountMismatch = true;
    o.readInput1 = false;
    o.input0QueryError = kFeatureErrorInput0;
    o.resultKind = kResultKindCoordinateSystem;
    o.recordNamingId = true;
    return o;
}

}  // namespace

// An owner without bodies gives S_OK with body 0, which the recompute treats as having no
// reference frame. Callers that need a body must test for 0 themselves.
HRESULT FirstOwnedCsysBody(IUnknown* object, int* body) {
    *body = 0;
    ComPtr<IJBodyOwner> owner;
    HRESULT hr = object->QueryInterface(IJBodyOwner::iid, owner.AsOut());
    if (FAILED(hr) || !owner) return FAILED(hr) ? hr : E_FAIL;
    TAG_LIST bodies;
    if (FAILED(hr = owner->GetBodies(kCsysOwnBodies, &bodies))) return hr;
    const std::vector<int> tags = pf::TagsOf(bodies);
    if (!tags.empty()) *body = tags[0];
    return S_OK;
}

// On failure the value is left as it was and the feature error is overwritten; on success an
// earlier error is not cleared.
HRESULT GetCsysInputValue(JIDREF* input, int* featureError, int error, double* value) {
    if (!featureError || !value) return E_INVALIDARG;
    double v = 0.0;
    // A value that is no finite number never reaches the kernel.
    if (!input || !input->object || FAILED(pf::ReadValueInput(input, &v)) || !std::isfinite(v)) {
        *featureError = error;
        return E_FAIL;
    }
    *value = v;
    return S_OK;
}

// Null and objects that are not topology proxies are not rejected here, so presence has to be
// checked separately.
bool IsAxisProxyRejected(IUnknown* object) {
    if (!object) return false;
    ComPtr<IJTopoProxy> proxy;
    if (FAILED(object->QueryInterface(IJTopoProxy::iid, proxy.AsOut())) || !proxy) return false;
    // Operation 13 answers 0 for a usable reference. A proxy that has no
    // such check (E_NOTIMPL) is taken as usable.
    const HRESULT check = proxy->Reserved13();
    // Compared with S_OK rather than tested with FAILED, so S_FALSE, a success code, also rejects
    // the proxy.
    return check != S_OK && check != E_NOTIMPL;
}

}  // namespace curve

extern "C" HRESULT JMCoordinateSystemAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                   IJAssocOutput* output, IUnknown** propertyCopy,
                                                   void* passThrough) {
    // Built on the first call and shared by later ones, as the options do not depend on the
    // arguments; being static, they also outlive every frame that uses them.
    static const tb::frame::RecomputeOptions options = curve::CoordinateSystemOptions();
    curve::CoordinateSystemFrame frame(options, count, inputs, context, output, propertyCopy, passThrough);
    return frame.Run();
}
