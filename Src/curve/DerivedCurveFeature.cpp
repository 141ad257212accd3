// The derived curve feature: the picked edges and their vertices given
// tokens, the wire built in its mode and named after them, its sense kept
// relative to the picked edges (version 1 and later).
//
// Inputs: 0 the feature, 1 an optional object posted with the result, 2 not
// read, 3 the picked edges (topology proxies), 4 the mode (1 join, 2 merge),
// 5 to 9 not read.
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <vector>

#include "curve/DerivedCurve.h"
#include "frame/Platform.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformIntersections.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformUtilities.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"

namespace curve {

namespace {

constexpr const char* kDrvFunction = "QXDerivedCurveAssocFunction";
constexpr const char* kDrvSource = "DerivedCurvecomp";
constexpr int kDrvInputs = 10;
constexpr int kDrvInEdges = 3;
constexpr int kDrvInMode = 4;
// The tolerance the wires are made and vertices matched with.
constexpr double kDrvTolerance = 1e-6;

// Feature errors.
constexpr int kDrvErrorNoEdges = 3100;
constexpr int kDrvErrorNoMode = 3101;
constexpr int kDrvErrorBadMode = 3102;
constexpr int kDrvErrorNotConnected = 52;
constexpr int kDrvErrorDegenerate = 3105;
constexpr int kDrvErrorCrossing = 3106;
constexpr int kDrvErrorOverlap = 3107;
constexpr int kDrvErrorSequenceCount = 3108;

// The wire makers' kernel errors.
constexpr int kWireErrNotConnected = GM_ERR_not_connected;  // 547
constexpr int kWireErrOverlap = GM_ERR_wire_overlap;        // 940
constexpr int kWireErrCrossing = GM_ERR_wire_crossing;      // 993
constexpr int kWireErrDegenerate = GM_ERR_wire_degenerate;  // 1031
constexpr int kWireErrCurvesOverlap = 942;
// The edge wire maker's version that checks its edges.
constexpr int kDrvWireMakerChecked = 2;

int EdgeWireError(int err) {
    switch (err) {
        case kWireErrNotConnected: return kDrvErrorNotConnected;
        case kWireErrOverlap: return kDrvErrorOverlap;
        case kWireErrCrossing: return kDrvErrorCrossing;
        case kWireErrDegenerate: return kDrvErrorDegenerate;
        default: return 0;
    }
}

int CurveWireError(int err) {
    switch (err) {
        case kWireErrNotConnected: return kDrvErrorNotConnected;
        case kWireErrCurvesOverlap:
        case kWireErrDegenerate: return kDrvErrorDegenerate;
        default: return 0;
    }
}

// The kernel layer's edge wire maker joins the edges it is given as they
// are; picked edges that cross or overlap one another make no curve. Two
// picked edges closer than the tolerance anywhere but at ends they share
// cross, or overlap when the middle of either lies on the other (an edge
// listed twice overlaps itself). Edges no longer than the tolerance are not
// compared: the checked wire maker refuses them first. Answers the feature
// error, 0 when the edges lie apart (or cannot be asked, which the wire maker
// then answers).
int PickedEdgesFault(const std::vector<int>& edges, double tolerance) {
    struct Item {
        int edge = 0;
        tagGPosition low{}, high{}, ends[2]{};
        int nEnds = 0;
        double mid[3]{};
    };
    std::vector<Item> items;
    items.reserve(edges.size());
    for (int e : edges) {
        Item it;
        it.edge = e;
        int v[2] = {0, 0};
        if (pf::TopolFindBox(e, &it.low, &it.high) != 0 || pf::EdgeAskVertices(e, v) != 0 ||
            pf::EdgeMidPoint(e, it.mid) != 0)
            return 0;
        for (int end : v)
            if (end && pf::VertexPosition(end, &it.ends[it.nEnds]) == 0) ++it.nEnds;
        // An edge no longer than the tolerance is left to the wire maker,
        // which refuses it as collapsed (its middle lies on its neighbours,
        // so it would read as overlapping them here).
        int curve = 0;
        GM_interval_t t{};
        double length = 0;
        if (pf::EdgeAskCurve(e, &curve) == 0 && curve && pf::EdgeFindInterval(e, &t) == 0 &&
            pf::CurveFindLength(curve, t.value[0], t.value[1], &length) == 0 && length <= tolerance)
            continue;
        items.push_back(it);
    }
    const auto apart = [tolerance](const Item& a, const Item& b) {
        return a.low.x > b.high.x + tolerance || b.low.x > a.high.x + tolerance || a.low.y > b.high.y + tolerance ||
               b.low.y > a.high.y + tolerance || a.low.z > b.high.z + tolerance || b.low.z > a.high.z + tolerance;
    };
    const auto near = [tolerance](const tagGPosition& p, const tagGPosition& q) {
        return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z) <= tolerance;
    };
    const auto midOn = [tolerance](const Item& a, const Item& b) {
        // A middle well beyond b's box (by the tolerance and a hundredth of
        // the box's diagonal, against a box measured a little short) lies
        // farther than the tolerance from b: no need to measure.
        const double margin =
            tolerance + 0.01 * std::hypot(b.high.x - b.low.x, b.high.y - b.low.y, b.high.z - b.low.z);
        if (a.mid[0] < b.low.x - margin || a.mid[0] > b.high.x + margin || a.mid[1] < b.low.y - margin ||
            a.mid[1] > b.high.y + margin || a.mid[2] < b.low.z - margin || a.mid[2] > b.high.z + margin)
            return false;
        bool found = false;
        double d = 0;
        tagGPosition nearest{};
        return pf::TopolRangeVector(b.edge, tagGPosition{a.mid[0], a.mid[1], a.mid[2]}, &found, &d, &nearest) == 0 &&
               found && d <= tolerance;
    };
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            if (a.edge == b.edge) return kDrvErrorOverlap;
            if (apart(a, b)) continue;
            if (midOn(a, b) || midOn(b, a)) return kDrvErrorOverlap;
            bool sharedEnd = false;
            for (int p = 0; p < a.nEnds; ++p)
                for (int q = 0; q < b.nEnds; ++q) sharedEnd = sharedEnd || near(a.ends[p], b.ends[q]);
            if (sharedEnd) continue;
            double d = 0;
            if (pf::TopolRange(a.edge, b.edge, &d) == 0 && d <= tolerance) return kDrvErrorCrossing;
        }
    return 0;
}

struct TrackingRecord {
    GM_TOPOL_track_r_t r{0, nullptr};
    ~TrackingRecord() { GM_TOPOL_track_r_f(&r); }
};

}  // namespace

}  // namespace curve

extern "C" HRESULT QXCreateDerivedCurve(IUnknown* domain, int namingId, TAG_LIST* pickedEdges,
                                        TAG_LIST* pickedVertices, double tolerance, int mode, int* wire,
                                        int* featureError) {
    if (!pf::EntryCheck("QXCreateDerivedCurve").List(pickedEdges).List(pickedVertices)) return pf::kForeignInput;
    using namespace curve;
    static const char* const kFn = "QXCreateDerivedCurve";
    if (!pickedEdges || !pickedVertices || !wire) return E_POINTER;
    *wire = 0;
    std::vector<int> edges, vertices;
    for (int i = 0; i < pickedEdges->Count(); ++i)
        if ((*pickedEdges)[i]) edges.push_back((*pickedEdges)[i]);
    for (int i = 0; i < pickedVertices->Count(); ++i) vertices.push_back((*pickedVertices)[i]);
    auto setError = [featureError](int code) {
        if (featureError && code) *featureError = code;
    };
    if (const int fault = PickedEdgesFault(edges, tolerance)) {
        pf::ReportError(E_FAIL, "the picked edges cross or overlap one another", kDrvSource, __LINE__, kFn);
        setError(fault);
        return E_FAIL;
    }
    TrackingRecord tracking;
    int joined = 0;
    // The checked maker: edges that collapse, overlap or cross make no wire.
    const GM_EDGE_make_wire_body_o_t options{kDrvWireMakerChecked, 1, 1, 0, tolerance};
    if (int err = pf::EdgeMakeWireBody(edges, options, &joined, &tracking.r); err != 0 || !joined) {
        pf::ReportError(E_FAIL, "the picked edges cannot be joined into a wire", kDrvSource, __LINE__, kFn);
        setError(EdgeWireError(err));
        return E_FAIL;
    }
    auto dropJoined = [&joined] { pf::DeleteIfAlive(joined); };
    // A picked entity found without its token fails the names.
    auto named = [&setError](HRESULT hr) {
        if (hr == kDerivedCurveNoToken) setError(kFeatureErrorNaming);
        return hr;
    };
    if (CleanNewBodyOfAttributes(joined) != 0) {
        dropJoined();
        return E_FAIL;
    }
    if (HRESULT hr = named(
            ProcessTrackingInformationForDerivedCurve(&tracking.r, domain, namingId, mode == kDerivedCurveMerge));
        FAILED(hr)) {
        dropJoined();
        return hr;
    }
    if (HRESULT hr = named(ProcessVertexInformation(joined, tolerance, vertices, domain, namingId)); FAILED(hr)) {
        dropJoined();
        return hr;
    }
    if (mode == kDerivedCurveJoin) {
        *wire = joined;
        return S_OK;
    }
    if (mode != kDerivedCurveMerge) {
        dropJoined();
        return E_INVALIDARG;
    }
    if (pf::TopolDeleteRedundant(joined) != 0) {
        dropJoined();
        return E_FAIL;
    }
    EdgeSequenceList sequences;
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    // The curves the merge made (B-curves of merged runs, converted single
    // edges) are free geometry the new wire's edges copy; they go on every
    // exit. A kept edge's own curve belongs to the joined wire and goes with
    // it.
    struct FreeCurves {
        std::vector<int>* curves;
        ~FreeCurves() {
            for (int c : *curves) {
                std::vector<int> owners;
                if (c && pf::IsEntity(c) && pf::CurveAskEdges(c, owners) == 0 && owners.empty()) pf::DeleteIfAlive(c);
            }
        }
    } freeCurves{&curves};
    if (HRESULT hr = MergeByModification(joined, tolerance, sequences, curves, intervals); FAILED(hr)) {
        dropJoined();
        return hr;
    }
    WriteMergedCurveInformation(curves);
    int merged = 0;
    std::vector<int> newEdges, edgeIndex;
    const int err = pf::CurvesMakeWireBodyIndexed(curves, intervals, tolerance, &merged, newEdges, edgeIndex);
    if (err != 0 || !merged) {
        pf::ReportError(E_FAIL, "the merged curves cannot be made a wire", kDrvSource, __LINE__, kFn);
        setError(CurveWireError(err));
        pf::DeleteIfAlive(merged);
        dropJoined();
        return E_FAIL;
    }
    if (pf::DebugFlag(kDerivedCurveDumpFlag)) {
        // The merged wire's own sequences, for the dump only.
        EdgeSequenceList check;
        const char* message = newEdges.size() == sequences.size()
                                  ? "\njust verifying the end result\n"
                                  : "\nMultiple edges created for what should've been a single curve- curve "
                                    "information follows - feature will fail\n";
        if (HRESULT got = BuildEdgeSequencesForDerivedCurve(merged, tolerance, check, false, message); FAILED(got)) {
            pf::DeleteIfAlive(merged);
            dropJoined();
            return got;
        }
    }
    if (newEdges.size() != sequences.size()) {
        pf::ReportError(E_FAIL, "several edges made for what should be one curve", kDrvSource, __LINE__, kFn);
        setError(kDrvErrorSequenceCount);
        pf::DeleteIfAlive(merged);
        dropJoined();
        return E_FAIL;
    }
    HRESULT hr = CleanNewBodyOfAttributes(merged) != 0 ? E_FAIL : S_OK;
    if (SUCCEEDED(hr))
        hr = named(ProcessEdgeInformationForDerivedCurve(sequences, newEdges, edgeIndex, domain, namingId));
    if (SUCCEEDED(hr)) hr = named(ProcessVertexInformation(merged, tolerance, vertices, domain, namingId));
    if (FAILED(hr)) {
        pf::DeleteIfAlive(merged);
        dropJoined();
        return hr;
    }
    *wire = merged;
    dropJoined();
    return S_OK;
}

namespace curve {
namespace {

// One picked element: its edges and their vertices, and the feature and part
// that own them (the token pair of the moniker table).
struct PickedElement {
    std::vector<int> entities;
    int body = 0;
    ComPtr<IUnknown> feature;
    ComPtr<IUnknown> part;
};

class DerivedCurveFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kDrvFunction;
            o.inputCount = kDrvInputs;
            o.resultKind = kResultKindConstruction;
            o.validateNames = true;
            o.debugName = "extendbody";
            return o;
        }();
        return options;
    }
    DerivedCurveFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                        void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    HRESULT CheckResult() override;
    void Cleanup(HRESULT status) override;

private:
    int mode_ = 0;
    std::vector<PickedElement> picked_;
    std::vector<int> edges_, vertices_;
    ComPtr<IUnknown> table_;
    PersistentPairList* directions_ = nullptr;
};

HRESULT DerivedCurveFeature::CheckInputs() {
    int n = 0;
    JIDREF* list = List(kDrvInEdges, &n);
    if (!list || n <= 0) {
        featureError_ = kDrvErrorNoEdges;
        return E_FAIL;
    }
    JIDREF* modeRef = Input(kDrvInMode);
    if (!modeRef || !modeRef->object) {
        featureError_ = kDrvErrorNoMode;
        return E_FAIL;
    }
    ComPtr<IJValue> value;
    double mode = 0;
    if (FAILED(pf::QueryAs(modeRef->object, &value)) || !value) return Fail(kDrvErrorNoMode);
    if (HRESULT hr = value->GetValue(&mode); FAILED(hr)) {
        pf::ReportError(hr, "the mode cannot be read", kDrvSource, __LINE__, kDrvFunction);
        featureError_ = kDrvErrorNoMode;
        return hr;
    }
    if (!std::isfinite(mode) || (std::trunc(mode) != kDerivedCurveJoin && std::trunc(mode) != kDerivedCurveMerge)) {
        featureError_ = kDrvErrorBadMode;
        return E_FAIL;
    }
    mode_ = static_cast<int>(std::trunc(mode));
    // An element that gives no edges of a part's feature: the picked edges
    // give nothing to derive from.
    const auto noEdges = [this](HRESULT hr) {
        featureError_ = kDrvErrorNoEdges;
        return hr;
    };
    for (int i = 0; i < n; ++i) {
        if (!list[i].object) continue;
        ComPtr<IJTopoProxy> proxy;
        if (FAILED(pf::QueryAs(list[i].object, &proxy)) || !proxy) return noEdges(E_POINTER);
        PickedElement element;
        std::vector<int> edges;
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), edges)) || edges.empty()) return noEdges(E_INVALIDARG);
        for (int e : edges) {
            int cls = 0;
            if (!e || pf::AskClass(e, &cls) != 0 || cls != GM_CLASS_edge) return noEdges(E_INVALIDARG);
        }
        element.body = pf::GetOwningBody(edges.front());
        element.entities = edges;
        for (int e : edges) {
            int v[2] = {0, 0};
            if (pf::EdgeAskVertices(e, v) != 0) return noEdges(E_INVALIDARG);
            element.entities.push_back(v[0]);
            element.entities.push_back(v[1]);
            vertices_.push_back(v[0]);
            vertices_.push_back(v[1]);
        }
        edges_.insert(edges_.end(), edges.begin(), edges.end());
        if (HRESULT hr = pf::ProxyOwningFeature(proxy.Get(), element.feature.ReleaseAndGetAddressOf());
            FAILED(hr) || !element.feature)
            return noEdges(FAILED(hr) ? hr : E_FAIL);
        if (HRESULT hr = pf::GetFeatureDomain(element.feature.Get(), element.part.ReleaseAndGetAddressOf());
            FAILED(hr) || !element.part)
            return noEdges(FAILED(hr) ? hr : E_FAIL);
        picked_.push_back(std::move(element));
    }
    if (edges_.empty()) {
        featureError_ = kDrvErrorNoEdges;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT DerivedCurveFeature::PrepareWork() {
    ComPtr<IJResultBody> result;
    HRESULT hr = pf::QueryAs(feature_.Get(), &result);
    if (FAILED(hr) || !result) {
        pf::ReportError(FAILED(hr) ? hr : E_POINTER, "the feature hands out no result interface", kDrvSource,
                        __LINE__, kDrvFunction);
        featureError_ = kFeatureErrorInput0;
        return FAILED(hr) ? hr : E_POINTER;
    }
    if (HRESULT got = result->GetPersistentPairs(&directions_); FAILED(got)) {
        pf::ReportError(got, "the feature's direction records cannot be had", kDrvSource, __LINE__, kDrvFunction);
        featureError_ = kFeatureErrorInput0;
        return got;
    }
    // Without the feature's moniker table the result cannot be named.
    hr = QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), table_.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return Fail(kFeatureErrorNaming);
    if (!table_) {
        pf::ReportError(E_POINTER, "the feature has no moniker table", kDrvSource, __LINE__, kDrvFunction);
        featureError_ = kFeatureErrorNaming;
        return E_POINTER;
    }
    return S_OK;
}

HRESULT DerivedCurveFeature::Work() {
    for (PickedElement& p : picked_) {
        if (p.entities.empty()) continue;
        TAG_LIST list(static_cast<int>(p.entities.size()), p.entities.data());
        if (HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table_.Get(), p.feature.Get(), p.part.Get(), &list);
            FAILED(hr))
            return hr;
    }
    TAG_LIST edges(static_cast<int>(edges_.size()), edges_.data());
    TAG_LIST vertices;
    for (int v : vertices_) vertices.AddNoCheck(v);
    int wire = 0;
    HRESULT hr = QXCreateDerivedCurve(domain_.Get(), featureId_, &edges, &vertices, kDrvTolerance, mode_, &wire,
                                      &featureError_);
    // A step of the wire makers or the merge that failed without a code of
    // its own is a kernel failure.
    if (FAILED(hr)) return Fail(featureError_ ? featureError_ : kFeatureErrorGeneric);
    resultBody_ = wire;
    return S_OK;
}

HRESULT DerivedCurveFeature::CheckResult() {
    // After the names: the wire's sense kept relative to the picked edges.
    if (version_ != 0 && directions_)
        if (HRESULT hr = MatchDerivedCurveDirections(edges_, directions_, resultBody_); FAILED(hr)) return hr;
    return RecomputeFrame::CheckResult();
}

void DerivedCurveFeature::Cleanup(HRESULT /*status*/) {
    // The picked vertices got tokens beside the edges: theirs go too, or
    // every regeneration would leave one more on the part.
    for (PickedElement& p : picked_)
        if (!p.entities.empty() && p.body) {
            JMDeleteTemporaryAttributeTokens(p.body);
            JMDeleteVertexTokenAttributes(p.body);
        }
}

}  // namespace
}  // namespace curve

extern "C" HRESULT QXDerivedCurveAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                               IUnknown** copy, void* pass) {
    curve::DerivedCurveFeature feature(count, inputs, context, output, copy, pass);
    return feature.Run();
}
