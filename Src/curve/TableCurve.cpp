// The curve by table: a curve through the points of the feature's point
// store (a polyline, a spline or a fit, closed on request), made a wire whose
// edges and end vertices are named, moved from the table's coordinate
// system into the part when one is given.
//
// Inputs: 0 the feature, 1 an optional object posted with the result, 2 the
// point store, 3 an optional coordinate system, 4 the curve kind, 5 the fit
// value, 6 the closure code, 7 the end-condition code, 8 to 12 not read.
#include <gmkernel/gm.h>
#include <stgutil/sg_table.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/curve_interfaces.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "curve/CoordinateSystems.h"
#include "curve/KeypointCurve.h"
#include "curve/TableCurve.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformSplines.h"
#include "frame/RecomputeFrame.h"

namespace curve {

namespace {

// Builds a wire body from a table's points and hands it over as the feature's result. CheckInputs
// reads the settings into fields and takes hold of the point store; Work relies on both, so it
// must run later. Work fetches the points as one flat array of x, y, z triples, repeats the first
// point where closing needs it, and has MakeCurve turn them into a kernel curve. It then makes,
// names and moves the wire, in that order. A failure can leave as a feature error through Fail or
// as a kernel status through Local.
constexpr const char* kTableFunction = "JMCurveByTableFeatureAssocFunc";
constexpr const char* kTableSource = "CrvByTbl";
constexpr const char* kTableBindFunction = "CurveByTableBndFunc";
constexpr int kTableInputs = 13;
constexpr int kInPoints = 2;
constexpr int kInCoordinateSystem = 3;
constexpr int kInKind = 4;
constexpr int kInFit = 5;
constexpr int kInClosure = 6;
constexpr int kInEndCondition = 7;
enum TableError {
    kTblErrorPoints = 294,
    kTblErrorValueInterface = 296,
    kTblErrorValue = 297,
    kTblErrorInputAbsent = 299,
    kTblErrorMonikerTable = 158,
};
// Local codes handed to the kernel-error mapping.
constexpr int kTblTooFewPoints = 988;
constexpr int kTblNoCurve = 999;
// Input values arrive as doubles, so the codes are doubles too; whole numbers this small are held
// exactly, which makes comparing them with == sound.
constexpr double kTblClosed = 47;
constexpr double kTblEndClosed = kCurveEndClosed;
enum class TableKind { Polyline = 0, Spline = 1, Fit = 2 };
constexpr double kTblMoveTolerance = 1e-8;

// A curve record of the geometry library, released at scope end.
struct TableRecord {
    SgCurveData* record = nullptr;
    ~TableRecord() { GcFreeRecord(record); }
};
// Owns the list whose address is handed out to be filled in. It must not be copied, since both
// copies would free the same list.
struct TablePointList {
    SgPointList* list = nullptr;
    ~TablePointList() { GcFreeCurveByTable(list); }
};

class TableCurveFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kTableFunction;
            o.inputCount = kTableInputs;
            o.resultKind = kResultKindConstruction;
            o.debugName = "CurveByTable";
            return o;
        }();
        return options;
    }
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;

private:
    // Keeps the code in kernelStatus_ and returns a plain E_FAIL. Real kernel errors and the local
    // codes 988 and 999 share this one route.
    HRESULT Local(int code) {
        kernelStatus_ = code;
        return E_FAIL;
    }
    HRESULT ReadValue(int input, double* value);
    int MakeCurve(const std::vector<double>& points, int* curve);
    HRESULT Move(int wire);

    ComPtr<IJTablePoints> store_;
    double kind_ = 0, fit_ = 0, closure_ = 0, endCondition_ = 0;
};

// A missing object or one that is no value gives 296; a value that cannot be read, or is infinite
// or not a number, gives 297. The target may already be overwritten when this fails, so use it
// only after S_OK.
HRESULT TableCurveFeature::ReadValue(int input, double* value) {
    ComPtr<IJValue> v;
    JIDREF* ref = Input(input);
    if (!ref || FAILED(pf::QueryAs(ref->object, &v)) || !v) return Fail(kTblErrorValueInterface);
    if (FAILED(v->GetValue(value)) || !std::isfinite(*value)) return Fail(kTblErrorValue);
    return S_OK;
}

// The order of the checks decides which error is reported. Presence is tested for all inputs
// before any value is read, and the store's interface comes last: a wrong object at input 2
// together with an infinite fit value reports 297, not 294.
HRESULT TableCurveFeature::CheckInputs() {
    JIDREF* points = Input(kInPoints);
    if (!points || !points->object) return Fail(kTblErrorPoints);
    JIDREF* kind = Input(kInKind);
    if (!kind || !kind->object) return Fail(kTblErrorValueInterface);
    for (int in : {kInFit, kInClosure, kInEndCondition}) {
        JIDREF* r = Input(in);
        if (!r || !r->object) return Fail(kTblErrorInputAbsent);
    }
    const std::pair<int, double*> values[] = {
        {kInKind, &kind_}, {kInClosure, &closure_}, {kInEndCondition, &endCondition_}, {kInFit, &fit_}};
    for (const auto& [in, out] : values)
        if (HRESULT hr = ReadValue(in, out); FAILED(hr)) return hr;
    if (FAILED(pf::QueryAs(points->object, &store_)) || !store_) return Fail(kTblErrorPoints);
    return S_OK;
}

// Only tests that the feature has a moniker table; the reference is released on return and Work
// gets nothing from it.
HRESULT TableCurveFeature::PrepareWork() {
    ComPtr<IUnknown> table;
    if (FAILED(pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), table.ReleaseAndGetAddressOf())) || !table)
        return Fail(kTblErrorMonikerTable);
    return S_OK;
}

// Returns 0 with the curve set, or a nonzero status for Local. The points must already contain the
// repeated first point if one is needed, because nothing is appended here.
int TableCurveFeature::MakeCurve(const std::vector<double>& points, int* curve) {
    const int n = static_cast<int>(points.size() / 3);
    // Both codes must say closed for a periodic curve. With closure alone the curve is closed by
    // the repeated first point and keeps its ordinary ends.
    const bool closedSpline = closure_ == kTblClosed && endCondition_ == kTblEndClosed;
    if (kind_ == static_cast<double>(TableKind::Fit)) {
        TableRecord record;
        int status = 0;
        GcCurveThroughPoints(n, points.data(), fit_,
                             closedSpline ? GC_THROUGH_POINTS_periodic : GC_THROUGH_POINTS_fit, &record.record,
                             &status);
        // This interval is needed for the call only; Work later asks the finished curve for its
        // own, so all three kinds go on the same way.
        GM_interval_t interval{};
        if (!record.record || SgMakeKernelCurve(record.record, SG_CURVE_clamped_bspline, curve, &interval))
            return kTblNoCurve;
        return 0;
    }
    if (kind_ == static_cast<double>(TableKind::Polyline)) {
        // Declared before the record, so the record built from the list is freed first and the
        // list after it.
        TablePointList list;
        int status = 0;
        GcOp69(n, &list.list, &status);
        if (!list.list) return kTblNoCurve;
        for (std::size_t i = 0; i < points.size(); ++i) list.list->points[i] = points[i];
        TableRecord record;
        GcOp356(list.list, &record.record, &status);
        GM_interval_t interval{};
        if (!record.record || SgMakeKernelCurve(record.record, SG_CURVE_clamped_bspline, curve, &interval))
            return kTblNoCurve;
        return 0;
    }
    // Any kind other than fit or polyline ends up here, so an unknown code is treated as a spline.
    std::vector<tagGPosition> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = tagGPosition{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    const int condition = closedSpline ? GM_BCURVE_end_periodic : GM_BCURVE_end_free;
    return pf::BCurveCreateSplinewise(p, condition, condition, tagGVector{0, 0, 0}, tagGVector{0, 0, 0}, curve);
}

// Without a coordinate system this succeeds and leaves the wire where it is. An object of the
// wrong type is an error, not a reason to skip the move.
HRESULT TableCurveFeature::Move(int wire) {
    JIDREF* ref = Input(kInCoordinateSystem);
    if (!ref || !ref->object) return S_OK;
    static const char* const kFn = kTableFunction;
    ComPtr<IJCoordinateSystem> system;
    if (FAILED(pf::QueryAs(ref->object, &system)) || !system) {
        pf::ReportError(E_FAIL, "input 3 is no coordinate system", kTableSource, __LINE__, kFn);
        return E_FAIL;
    }
    int transform = 0;
    if (HRESULT hr = JMGetCoordinateSystemTransform(ref->object, &transform); FAILED(hr) || !transform) {
        pf::ReportError(FAILED(hr) ? hr : E_FAIL, "no transform of the coordinate system", kTableSource, __LINE__,
                        kFn);
        return E_FAIL;
    }
    const int err = pf::BodyTransform(wire, transform, kTblMoveTolerance);
    // The transform belongs to this method and is deleted before the error is looked at, so it
    // goes away whether or not the move worked.
    pf::DeleteIfAlive(transform);
    if (err) return Local(err);
    return S_OK;
}

HRESULT TableCurveFeature::Work() {
    // The count first: an empty store is never asked for a point.
    int n = 0;
    if (FAILED(store_->GetCount(&n)) || n < 2) return Local(kTblTooFewPoints);
    double first[3] = {0, 0, 0}, last[3] = {0, 0, 0};
    if (FAILED(store_->GetPoint(0, first)) || FAILED(store_->GetPoint(n - 1, last))) return E_FAIL;
    // The ends are compared exactly, without a tolerance: any difference in one coordinate counts
    // as open.
    const bool ends = first[0] != last[0] || first[1] != last[1] || first[2] != last[2];
    // A spline with the closed end condition gets no extra point, since its periodic ends close
    // it. A closed polyline or fit with open ends does get one, and so does a closed spline with
    // another end condition.
    const bool addClosing = ends && closure_ == kTblClosed &&
                            !(kind_ == static_cast<double>(TableKind::Spline) && endCondition_ == kTblEndClosed);
    std::vector<double> points;
    try {
        // GetPoints is given no length, so the buffer must be sized from the count beforehand. For
        // 4 points that need closing it holds 15 doubles; the store fills 0 to 11, and 12 to 14
        // then take the first point.
        points.resize(3 * static_cast<std::size_t>(n + (addClosing ? 1 : 0)));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(store_->GetPoints(points.data()))) return E_FAIL;
    if (addClosing)
        for (int c = 0; c < 3; ++c) points[3 * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] = points[static_cast<std::size_t>(c)];

    int curve = 0;
    if (int err = MakeCurve(points, &curve)) return Local(err);
    GM_interval_t interval{};
    int wire = 0;
    int err = pf::CurveAskInterval(curve, &interval);
    if (!err) err = pf::CurveMakeWireBody(curve, interval, &wire);
    if (err) {
        // No wire took the curve over, so it is deleted here rather than left in the part.
        pf::DeleteIfAlive(curve);
        return Local(err);
    }
    pf::DebugCheckBody(wire, "crvbytbl");
    // Counted from the array, not from n, so that a repeated first point is included: 15 doubles
    // give 5 points, and the last one starts at index 12 and equals the first.
    const std::size_t m = points.size() / 3;
    const tagGPosition p0{points[0], points[1], points[2]};
    const tagGPosition pn{points[3 * (m - 1)], points[3 * (m - 1) + 1], points[3 * (m - 1) + 2]};
    const PointCurveKeys keys = version_ >= 1 ? PointCurveKeys{kTableBindFunction, {2, 1}, false}
                                              : PointCurveKeys{kTableBindFunction, {1, 1}, true};
    const int named = NamePointCurveWire(domain_.Get(), wire, featureId_, p0, pn, keys);
    // Tested before the general case, because this code is a feature error and must not be passed
    // on as a kernel status. Of the rest, negative results become 999 and positive ones pass
    // unchanged.
    if (named == kFeatureErrorNaming) return Fail(kFeatureErrorNaming);
    if (named != 0) return Local(named < 0 ? kTblNoCurve : named);
    // Moving comes after naming because p0 and pn are in the table's coordinates. With a shift of
    // 10 along x, a start point at 0 would no longer match its vertex at 10.
    if (HRESULT hr = Move(wire); FAILED(hr)) return hr;
    // Set only once every step has succeeded, so a wire that was not named or moved is never
    // handed over as the result.
    resultBody_ = wire;
    return S_OK;
}

}  // namespace
}  // namespace curve

extern "C" HRESULT JMCurveByTableFeatureAssocFunc(int count, AssocArg* inputs, IUnknown* context,
                                                  IJAssocOutput* output, IUnknown** copy, void* pass) {
    // A new frame for each call, so the store and values of one recompute cannot reach the next.
    curve::TableCurveFeature frame(curve::TableCurveFeature::Options(), count, inputs, context, output, copy, pass);
    return frame.Run();
}
