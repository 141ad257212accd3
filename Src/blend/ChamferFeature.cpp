// The chamfer feature: reads its type, setbacks or angle, edge sets and
// reference face, lets the chamfer worker chamfer the edges inside the
// part's change bracket, names the bodies it changed and posts one result
// record per body.

#include "blend/Chamfers.h"

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

#include <coreutil/stopwatch.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using tb::frame::QueryOwn;

constexpr double kHalfPi = 1.57079632679489661923;

// Type 41 becomes 43 from these versions on (versions 0, 2, 4 and 5 keep it).
bool EqualSetbacksAsTwo(int version) { return version == 1 || version == 3 || version >= 6; }

class ChamferRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = [] {
            tb::frame::RecomputeOptions r;
            r.function = "JMChamferFunction";
            r.inputCount = 10;
            r.postOnCountMismatch = true;
            r.requireInput1 = true;
            r.input0QueryError = 14;
            r.input1QueryError = 15;
            r.inputsAfterContext = true;  // the edge sets are tested against the domain
            r.nameResult = false;         // every chamfered body is named here
            return r;
        }();
        return o;
    }

protected:
    HRESULT GetDomain(IUnknown** domain) override { return pf::GetFeatureDomain(input1Typed_.Get(), domain); }
    int PartitionEntity() const override { return bodies_.empty() ? targetEntity_ : bodies_.front(); }
    HRESULT CheckInputs() override;
    HRESULT Work() override;
    int RecordCount() const override { return static_cast<int>(bodies_.size()); }
    void FillRecords(FeatureResultBody* records, int count) override {
        for (int i = 0; i < count && i < static_cast<int>(bodies_.size()); ++i) {
            records[i].resultEntity = bodies_[static_cast<size_t>(i)];
            records[i].resultKind = 0;
        }
    }

private:
    HRESULT fail(int featureError) {
        if (featureError_ == 0) featureError_ = featureError;
        return E_FAIL;
    }
    // A value input: queryError when it does not answer, the read's own
    // failure (no feature error) when it cannot be read.
    HRESULT readValue(int index, int queryError, double* value, bool* present) {
        JIDREF* ref = Input(index);
        *present = ref && ref->object;
        if (!*present) return S_OK;
        ComPtr<IUnknown> own;
        if (FAILED(QueryOwn(ref, &own))) return fail(queryError);
        return pf::ReadValue(own.Get(), value);
    }

    int type_ = 0;
    double first_ = 0.0, second_ = -1.0;
    TAG_LIST edges_, referenceFaces_;
    std::vector<int> bodies_;
    bool lostEdges_ = false;  // an edge set, or some edges of one, no longer found
};

HRESULT ChamferRecompute::CheckInputs() {
    // Type.
    double value = 0;
    bool present = false;
    HRESULT hr = readValue(2, 601, &value, &present);
    if (FAILED(hr)) return hr;
    if (!present) return fail(601);
    if (!pf::CodeOfValue(value, &type_)) return fail(602);
    if (type_ != kChamferEqualSetbacks && type_ != kChamferSetbackAngle && type_ != kChamferTwoSetbacks)
        return fail(602);

    // Setbacks or angle.
    if (FAILED(hr = readValue(5, 607, &first_, &present))) return hr;
    if (present && !(first_ >= 1e-8 && std::isfinite(first_))) return fail(608);
    if (FAILED(hr = readValue(6, 609, &second_, &present))) return hr;
    // A second setback or an angle is what types 42 and 43 are made of.
    if (!present && (type_ == kChamferSetbackAngle || type_ == kChamferTwoSetbacks)) return fail(609);
    if (!present) second_ = -1.0;
    if (present && type_ == kChamferSetbackAngle) {
        // tan of the angle must be finite and positive: the angle lies in (0, pi/2).
        if (!(second_ >= 1e-11 && second_ < kHalfPi)) return fail(611);
    } else if (present && !(second_ >= 1e-8 && std::isfinite(second_))) {
        return fail(610);
    }

    // Edge sets.
    int n = 0;
    JIDREF* sets = List(4, &n);
    int failed = 0, edgeCount = 0;
    for (int i = 0; i < n; ++i) {
        ComPtr<IUnknown> proxy;
        if (FAILED(QueryOwn(&sets[i], &proxy))) return fail(605);
        if (!pf::TestProxyForFeature(domain_.Get(), proxy.Get())) continue;
        std::vector<int> entities;
        const HRESULT read = pf::AskSelectionEntities(proxy.Get(), entities);
        if (read == pf::kForeignInput) return fail(606);  // an edge of another part is never chamfered
        if (FAILED(read) || entities.empty()) {
            ++failed;
            continue;
        }
        if (pf::IsPartlyFound(read)) lostEdges_ = true;
        for (int e : entities) {
            int cls = 0;
            if (pf::AskClass(e, &cls) == GM_ERR_OK && cls == GM_CLASS_edge) ++edgeCount;
            edges_.Add(e);
            const int b = pf::GetOwningBody(e);
            if (b && std::find(bodies_.begin(), bodies_.end(), b) == bodies_.end()) bodies_.push_back(b);
        }
    }
    if (n == 0 || failed >= n || edgeCount == 0) return fail(606);
    if (failed > 0) lostEdges_ = true;

    // Reference face.
    if (JIDREF* ref = Input(3); ref && ref->object) {
        ComPtr<IUnknown> proxy;
        if (FAILED(QueryOwn(ref, &proxy))) {
            fail(603);
            return E_FAIL;
        }
        if (!pf::TestProxyForFeature(domain_.Get(), proxy.Get())) return E_FAIL;
        std::vector<int> faces;
        if (pf::AskSelectionEntities(proxy.Get(), faces) == pf::kForeignInput) return fail(604);
        // Only faces that still exist measure a setback.
        for (int f : faces) {
            int cls = 0;
            if (pf::AskClass(f, &cls) == GM_ERR_OK && cls == GM_CLASS_face) referenceFaces_.Add(f);
        }
        if (referenceFaces_.IsEmpty()) return fail(604);
    }

    // The version decides whether equal setbacks run as two setbacks.
    if (type_ == kChamferEqualSetbacks && EqualSetbacksAsTwo(version_)) {
        type_ = kChamferTwoSetbacks;
        second_ = first_;
    }
    if (bodies_.empty()) return E_FAIL;
    return S_OK;
}

HRESULT ChamferRecompute::Work() {
    pf::LocalStopWatch watch(feature_);
    watch.Start();
    // A chamfer takes material off or fills a corner: the result stays in the
    // box of the bodies it chamfers.
    for (int body : bodies_) tb::frame::DeclareReach(body, tb::frame::kLocalReachMargin);
    HRESULT hr = ApplyChamferToEdges(domain_.Get(), type_, bodies_.front(), &referenceFaces_, &edges_, first_,
                                     second_, featureId_, &featureError_, static_cast<unsigned>(version_));
    if (FAILED(hr)) {
        featureError_ = 612;  // whatever the worker's cause
        return E_FAIL;
    }
    watch.Stop();
    watch.LogTimes();
    for (int body : bodies_) {
        if (FAILED(pf::NameResultBody(domain_.Get(), body, featureId_))) return fail(12);
        pf::DebugCheckBody(body, "ChamfedBody");
    }
    if (lostEdges_ && featureError_ == 0) featureError_ = kChamferWarningNotEveryEdge;
    resultBody_ = bodies_.front();
    return S_OK;
}

}  // namespace

extern "C" HRESULT JMChamferFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                     IUnknown** propertyCopy, void* spare) {
    ChamferRecompute frame(ChamferRecompute::Options(), count, inputs, context, output, propertyCopy, spare);
    return frame.Run();
}
