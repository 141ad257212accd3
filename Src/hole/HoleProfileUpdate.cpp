// The relation that keeps a hole's 2-D circle in its profile in step with
// the hole data: the diameters the sketch shows for the hole.
#include <cmath>

#include <tarnbrook/hole_records.h>

#include "frame/InputsOnly.h"
#include "frame/Platform.h"
#include "hole/HoleFeature.h"

namespace {

const char* const kHoleDataToHole2d = "JMHoleDataToHole2dUpdateFunc";
constexpr int kHole2dInputCount = 2;
// Order of the relation's inputs: the circle that is written comes first, the hole data it follows
// second.
constexpr int kInputCircle = 0, kInputData = 1;
constexpr int kUnitLength = 1;
constexpr int kUnitMetricSystem = 1, kUnitInchSystem = 0;
constexpr int kUnitCodeMillimetre = 61, kUnitCodeInch = 64;
constexpr int kThreadSideUndetermined = 2;
// Written to a slot the hole has no diameter for, so that a value left from an earlier hole type
// is overwritten.
constexpr double kNoDiameter = -1.0;
// The circle record's doubles the hole writes: the drawn diameter, the
// hole's own diameter (threaded holes) and the outer diameter.
constexpr int kDrawnDiameter = 2, kHoleDiameterSlot = 3, kOuterDiameter = 4;

}  // namespace

extern "C" HRESULT JMHoleDataToHole2dUpdateFunc(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output,
                                                IUnknown**, void*) {
    tb::frame::InputsOnly in(kHoleDataToHole2d, kHole2dInputCount, count, inputs, output);
    if (FAILED(in.CheckCount(E_INVALIDARG))) return E_INVALIDARG;
    const double tolerance = McGetDistanceTolerance();
    JIDREF* circleRef = in.Input(kInputCircle);
    JIDREF* dataRef = in.Input(kInputData);
    if (!circleRef || circleRef->iid != IJProfileCircle::iid || !dataRef || dataRef->iid != IJHoleData::iid || !output)
        return JM_E_RECOMPUTE_FAILED;
    // With neither input modified the circle is left alone and no output is recorded.
    if (!in.HasFlags(kInputCircle, AssocArgModified) && !in.HasFlags(kInputData, AssocArgModified)) return S_OK;
    IUnknown* circleTyped = nullptr;
    IUnknown* dataTyped = nullptr;
    if (FAILED(in.Query(kInputCircle, &circleTyped)) || FAILED(in.Query(kInputData, &dataTyped)))
        return JM_E_RECOMPUTE_FAILED;
    ComPtr<IJProfileCircle> circle;
    ComPtr<IJHoleData> data;
    if (FAILED(circleTyped->QueryInterface(IJProfileCircle::iid, circle.AsOut())) || !circle ||
        FAILED(dataTyped->QueryInterface(IJHoleData::iid, data.AsOut())) || !data)
        return JM_E_RECOMPUTE_FAILED;

    // The outer diameter stays at -1 for a hole with neither countersink nor counterbore.
    double diameter = 0.0, outer = kNoDiameter;
    int type = 0, treatment = 0;
    data->GetHoleDiameter(&diameter);
    data->GetHoleType(&type);
    if (type == tb::hole::kHoleCountersink) data->GetCountersinkDiameter(&outer);
    else if (type == tb::hole::kHoleCounterbore || type == tb::hole::kHoleCounterdrill)
        data->GetCounterboreDiameter(&outer);
    data->GetHoleTreatment(&treatment);

    HRESULT status = S_OK;
    double drawn = diameter, own = kNoDiameter;
    if (treatment == tb::hole::kTreatmentThreaded) {
        // The sketch draws a tapped hole at its thread diameter, kept in the
        // thread table's units.
        HoleThreadData thread;
        data->GetThreadData(&thread);
        if (thread.thread.valueSelector == kThreadSideUndetermined) {
            // The thread data read above predates the resolving, so it is read again on success. A
            // failure does not stop the update: the circle is still written from the first reading
            // and the status is returned at the end.
            status = data->ResolveThreadData(0, 0.0);
            if (SUCCEEDED(status)) data->GetThreadData(&thread);
        }
        int unitSystem = -1;
        data->GetUnitSystem(&unitSystem);
        double converted = 0.0;
        if (unitSystem == kUnitMetricSystem || unitSystem == kUnitInchSystem) {
            // The unit code must match the table the thread comes from: a value of 10 is taken as
            // 10 mm in the metric system and as 10 inches in the other.
            int unit = unitSystem == kUnitMetricSystem ? kUnitCodeMillimetre : kUnitCodeInch;
            pf::ConvertUnitToDbu(kUnitLength, thread.thread.value1, &converted, &unit);
        }
        drawn = converted;
        // The hole's own diameter moves to its separate slot, since the thread diameter now takes
        // the drawn one.
        own = diameter;
    }
    double record[5] = {0, 0, 0, 0, 0};
    circle->GetCircleRecord(record);
    // The first two doubles are carried over as read. An unthreaded simple hole of diameter 6
    // gives 6, -1, -1 in the other three.
    double updated[5] = {record[0], record[1], drawn, own, outer};
    bool changed = false;
    // Written as a negated comparison so that NaN on either side counts as a change.
    for (int i : {kDrawnDiameter, kHoleDiameterSlot, kOuterDiameter})
        if (!(std::fabs(updated[i] - record[i]) <= tolerance)) changed = true;
    if (changed) {
        // Recorded only on a real change, so a circle already in step is not reported as an
        // output.
        pf::RecordOutput(output, circleRef->object, circleRef->iid);
        circle->SetCircleRecord(updated);
    }
    return status;
}
