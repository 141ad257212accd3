// The hole's dimension relation, which copies the values of the dimensions
// the user edits into the hole data object, and the retired extrude and
// revolve entries.
#include <cmath>

#include <tarnbrook/hole_records.h>

#include "frame/InputsOnly.h"
#include "frame/Platform.h"
#include "hole/HoleFeature.h"

namespace {

// Copies the dimensions that drive a hole into its hole data object. Input 0 is the hole data and
// the rest are optional dimensions: one that is absent leaves its values alone. Once an input is
// flagged as modified, all present dimensions are considered again, not just the changed one. The
// steps run in a fixed order and stop at the first failure, after the earlier setters have already
// been called. The two entries at the end do no work and return a failure.
const char* const kDimToHoleData = "JMDimToHoleDataUpdateFunc";
// The hole data at index 0 plus the eleven dimensions of DimInput, whose values are the input
// indices 1 to 11. A new dimension has to change both.
constexpr int kDimInputCount = 12;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kMillimetresPerMetre = 1000.0;
constexpr double kInchesPerMetre = 39.370078740157474;
constexpr int kUnitMetric = 1, kUnitInch = 0;
constexpr int kTaperTapered = 2;
constexpr int kTaperByRatio = 0, kTaperByAngle = 1, kTaperByDimensions = 3;
constexpr int kDepthPlain = 3, kDepthDirected = 5, kDepthKindUnset = 4;
enum DimInput : int {
    kDimCounterboreDepth = 1, kDimCountersinkAngle, kDimTaperAngle, kDimTaperValue, kDimTaperA, kDimTaperB,
    kDimBottomAngle, kDimThreadLength, kDimHoleDiameter, kDimSlotDiameter, kDimHoleDepth,
};
constexpr HRESULT kStepFailed = E_FAIL;  // not S_FALSE: a failed step is no success

// The value of a numeric input, queried under its own IID.
HRESULT DimValue(tb::frame::InputsOnly& in, int index, double* value) {
    IUnknown* typed = nullptr;
    if (FAILED(in.Query(index, &typed))) return kStepFailed;
    ComPtr<IJValue> v;
    if (FAILED(typed->QueryInterface(IJValue::iid, v.AsOut())) || !v) return kStepFailed;
    // NaN and infinity are refused here, before a setter can receive them.
    if (FAILED(v->GetValue(value)) || !std::isfinite(*value)) return kStepFailed;
    return S_OK;
}

// Copies the taper inputs of the method; S_FALSE for a method that has none.
HRESULT CopyTaper(tb::frame::InputsOnly& in, IJHoleData* data, int method) {
    // Keeps dimension B and derives A from it, so that A = B x value still holds: with B = 16 a
    // value of 0.0625 gives A = 1.
    auto setValueAndA = [&](double v) -> HRESULT {
        double b = 0.0;
        if (FAILED(data->SetTaperValue(v)) || FAILED(data->GetTaperDimensionB(&b)) ||
            FAILED(data->SetTaperDimensionA(b * v)))
            return kStepFailed;
        return S_OK;
    };
    double v = 0.0;
    switch (method) {
    case kTaperByAngle:
        if (in.Input(kDimTaperAngle)) {
            if (FAILED(DimValue(in, kDimTaperAngle, &v)) || FAILED(setValueAndA(v * kDegreesPerRadian)))
                return kStepFailed;
        }
        // The angle method goes on to the taper value input; when both inputs are present, that
        // one is written last and stands.
        [[fallthrough]];
    case kTaperByRatio:
        if (in.Input(kDimTaperValue) && (FAILED(DimValue(in, kDimTaperValue, &v)) || FAILED(setValueAndA(v))))
            return kStepFailed;
        return S_OK;
    case kTaperByDimensions:
        // Both dimensions are needed: with one alone nothing is copied and the step still
        // succeeds. The value follows as A / B, so 1 and 16 give 0.0625, and a zero B gives 0
        // instead of a division by zero.
        if (in.Input(kDimTaperA) && in.Input(kDimTaperB)) {
            double a = 0.0, b = 0.0;
            if (FAILED(DimValue(in, kDimTaperA, &a)) || FAILED(DimValue(in, kDimTaperB, &b)) ||
                FAILED(data->SetTaperDimensionB(b)) || FAILED(data->SetTaperDimensionA(a)) ||
                FAILED(data->SetTaperValue(b == 0.0 ? 0.0 : a / b)))
                return kStepFailed;
        }
        return S_OK;
    default:
        // S_FALSE passes the caller's FAILED test, so the remaining dimensions are still copied.
        return S_FALSE;
    }
}

}  // namespace

extern "C" HRESULT JMDimToHoleDataUpdateFunc(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                             void*) {
    tb::frame::InputsOnly in(kDimToHoleData, kDimInputCount, count, inputs, output);
    if (FAILED(in.CheckCount(E_INVALIDARG))) return E_INVALIDARG;
    if (!in.Input(0) || !output) return kStepFailed;
    bool modified = false;
    for (int i = 0; i < kDimInputCount; ++i) modified = modified || in.HasFlags(i, AssocArgModified);
    // With no input flagged, the hole data is neither queried nor written.
    if (!modified) return S_OK;
    if (FAILED(in.RecordInput0())) return kStepFailed;
    IUnknown* typed = nullptr;
    if (FAILED(in.Query(0, &typed))) return kStepFailed;
    ComPtr<IJHoleData> data;
    if (FAILED(typed->QueryInterface(IJHoleData::iid, data.AsOut())) || !data) return kStepFailed;

    double v = 0.0;
    // One dimension feeds two fields: the counterbore depth and the second depth receive the same
    // value.
    if (in.Input(kDimCounterboreDepth) &&
        (FAILED(DimValue(in, kDimCounterboreDepth, &v)) || FAILED(data->SetCounterboreDepth(v)) ||
         FAILED(data->SetSecondDepth(v))))
        return kStepFailed;
    if (in.Input(kDimCountersinkAngle) &&
        (FAILED(DimValue(in, kDimCountersinkAngle, &v)) || FAILED(data->SetCountersinkAngle(v * kDegreesPerRadian))))
        return kStepFailed;
    // Method and treatment come from the hole data, not from an input; they decide which taper
    // inputs count.
    int method = 0, treatment = 0;
    if (FAILED(data->GetTaperMethod(&method)) || FAILED(data->GetHoleTreatment(&treatment))) return kStepFailed;
    // Every taper method copies the inputs after the taper (a method with no
    // taper inputs of its own copies none of those).
    if (treatment == kTaperTapered && FAILED(CopyTaper(in, data.Get(), method))) return kStepFailed;
    if (in.Input(kDimBottomAngle) &&
        (FAILED(DimValue(in, kDimBottomAngle, &v)) || FAILED(data->SetBottomAngle(v * kDegreesPerRadian))))
        return kStepFailed;
    if (in.Input(kDimThreadLength)) {
        if (FAILED(DimValue(in, kDimThreadLength, &v))) return kStepFailed;
        HoleThreadData thread;
        if (FAILED(data->GetThreadData(&thread))) return E_FAIL;
        // A full-length thread keeps its stored length, although a dimension that cannot be read
        // has already failed the update.
        if (!thread.fullLength) {
            int unitSystem = 0;
            if (FAILED(data->GetUnitSystem(&unitSystem))) return E_FAIL;
            // The thread length is stored in the hole's own units, unlike the other lengths here:
            // 0.0254 becomes 25.4 for metric and 1 for inch. Any other unit system leaves the
            // value unscaled.
            if (unitSystem == kUnitMetric) v *= kMillimetresPerMetre;
            else if (unitSystem == kUnitInch) v *= kInchesPerMetre;
            thread.length = v;
            if (FAILED(data->SetThreadData(&thread))) return E_FAIL;
        }
    }
    if (in.Input(kDimHoleDiameter) &&
        (FAILED(DimValue(in, kDimHoleDiameter, &v)) || FAILED(data->SetHoleDiameter(v))))
        return kStepFailed;
    // The counterbore and countersink diameters share this dimension and are set together.
    if (in.Input(kDimSlotDiameter) &&
        (FAILED(DimValue(in, kDimSlotDiameter, &v)) || FAILED(data->SetCounterboreDiameter(v)) ||
         FAILED(data->SetCountersinkDiameter(v))))
        return kStepFailed;
    if (JIDREF* depth = in.Input(kDimHoleDepth)) {
        // The depth kind decides how the input is read. This starting value matches neither
        // branch, and a kind that matches neither leaves the hole depth as it is.
        int kind = kDepthKindUnset;
        if (FAILED(data->GetDepthDimensionKind(&kind))) return kStepFailed;
        if (kind == kDepthPlain) {
            if (FAILED(DimValue(in, kDimHoleDepth, &v)) || FAILED(data->SetHoleDepth(v))) return kStepFailed;
        } else if (kind == kDepthDirected) {
            ComPtr<IJDirectedDistance> directed;
            // GetDistance needs somewhere to put the direction; only the distance goes into the
            // hole data.
            tagGUnitVector direction{};
            if (FAILED(depth->object->QueryInterface(IJDirectedDistance::iid, directed.AsOut())) || !directed ||
                FAILED(directed->GetDistance(&v, &direction)) || !std::isfinite(v) || FAILED(data->SetHoleDepth(v)))
                return kStepFailed;
        }
    }
    return S_OK;
}

// Extrusions and revolutions have their own recompute functions now: these
// entries of older parts fail.
extern "C" HRESULT JMExtrudeFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    return JM_E_RECOMPUTE_FAILED;
}
extern "C" HRESULT JMRevolveFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    return JM_E_RECOMPUTE_FAILED;
}
