// The wrap sketch feature: the targets and the sketch gathered, the target
// faces given tokens, the sketch wrapped by the engine and every wire edge
// named after its sketch element and the target face it lies on.
//
// Inputs: 0 the feature, 1 the part's body owner (required), 2 the target
// faces (topology proxies), 3 the sketch (the profile, or proxies of its
// edges), 4 to 8 not read.
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <vector>

#include "curve/WrapSketch.h"
#include "frame/Platform.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"

namespace curve {

namespace {

constexpr const char* kWrapFunction = "JMWrapSketchAssocFunc";
constexpr const char* kWrapFeatureSource = "WrapSketch";
constexpr const char* kWrapBindFunction = "WrapSketchTokenCompareFunc";
constexpr int kWrapInputs = 9;
constexpr int kWrapInTargets = 2;
constexpr int kWrapInSketch = 3;
// The kind of the bodies a sketch owns (IJBodyOwner): its own wire.
constexpr int kWrapSketchBodies = 1;

// Feature errors of the recompute.
constexpr int kWrapErrorNoTarget = 2650;
constexpr int kWrapErrorNoSketch = 3401;
// Posted on every successful wrap.
constexpr int kWrapDone = kFeatureErrorNamedFaceCountChanged;

// One target element: its faces and the feature and part that own them.
struct TargetRecord {
    int body = 0;
    std::vector<int> entities;
    ComPtr<IUnknown> feature;
    ComPtr<IUnknown> domain;
};

class WrapSketchFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kWrapFunction;
            o.inputCount = kWrapInputs;
            o.requireInput1 = true;
            o.resultKind = kResultKindConstruction;
            o.debugName = "WrapSketchFinal";
            return o;
        }();
        return options;
    }
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    int PartitionEntity() const override { return targetBody_; }
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;

private:
    HRESULT Fail(HRESULT hr, const char* message, int line) {
        pf::ReportError(hr, message, kWrapFeatureSource, line, kWrapFunction);
        return hr;
    }
    HRESULT ReadTargets();
    HRESULT ReadSketch();
    HRESULT NameWire();

    std::vector<TargetRecord> targets_;
    std::vector<int> faces_;
    int targetBody_ = 0;
    std::vector<int> sketchEdges_;
    ComPtr<IUnknown> sketch_;
    HostPlaneRecord plane_{};
    ComPtr<IUnknown> table_;
    int toolCount_ = 0;
    ToolCurveInfo* tools_ = nullptr;
    WrappedEdgeMap wrapped_;
};

HRESULT WrapSketchFeature::ReadTargets() {
    int n = 0;
    JIDREF* list = List(kWrapInTargets, &n);
    if (!list || n <= 0) {
        featureError_ = kWrapErrorNoTarget;
        return E_FAIL;
    }
    for (int i = 0; i < n; ++i) {
        if (!list[i].object) continue;
        ComPtr<IJTopoProxy> proxy;
        if (FAILED(pf::QueryAs(list[i].object, &proxy)) || !proxy)
            return Fail(E_POINTER, "a target is no topology proxy", __LINE__);
        TargetRecord t;
        std::vector<int> entities;
        // A target that finds nothing (lost, or lying in another part) is no
        // target either.
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities)) || entities.empty()) {
            featureError_ = kWrapErrorNoTarget;
            return Fail(E_INVALIDARG, "a target holds no entity", __LINE__);
        }
        for (int e : entities) {
            int cls = 0;
            if (e && pf::AskClass(e, &cls) == GM_ERR_OK && cls == GM_CLASS_face) t.entities.push_back(e);
        }
        if (t.entities.empty()) continue;
        t.body = pf::GetOwningBody(t.entities.front());
        if (HRESULT hr = pf::ProxyOwningFeature(proxy.Get(), t.feature.ReleaseAndGetAddressOf());
            FAILED(hr) || !t.feature)
            return Fail(FAILED(hr) ? hr : E_FAIL, "the feature owning a target cannot be had", __LINE__);
        if (HRESULT hr = pf::GetFeatureDomain(t.feature.Get(), t.domain.ReleaseAndGetAddressOf());
            FAILED(hr) || !t.domain)
            return Fail(FAILED(hr) ? hr : E_FAIL, "the part of a target cannot be had", __LINE__);
        // The wire lies on one body's faces: targets on another body are refused.
        if (targetBody_ && t.body != targetBody_) {
            pf::ReportError(E_INVALIDARG, "the targets lie on more than one body", kWrapFeatureSource, __LINE__,
                            kWrapFunction);
            featureError_ = kWrapErrorNoTarget;
            return E_FAIL;
        }
        targetBody_ = t.body;
        faces_.insert(faces_.end(), t.entities.begin(), t.entities.end());
        targets_.push_back(std::move(t));
    }
    if (faces_.empty() || !targetBody_) {
        featureError_ = kWrapErrorNoTarget;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT WrapSketchFeature::ReadSketch() {
    int n = 0;
    JIDREF* list = List(kWrapInSketch, &n);
    if (!list || n <= 0 || !list[0].object) {
        featureError_ = kWrapErrorNoSketch;
        return E_FAIL;
    }
    ComPtr<IJProfile> profile;
    if (SUCCEEDED(pf::QueryAs(list[0].object, &profile)) && profile) {
        // The sketch itself: every edge of its wire.
        sketch_ = ComPtr<IUnknown>(list[0].object);
        std::vector<int> bodies;
        if (FAILED(pf::AskOwnerBodies(list[0].object, kWrapSketchBodies, bodies)) || bodies.empty())
            return Fail(E_FAIL, "the sketch has no wire", __LINE__);
        if (pf::BodyAskEdges(bodies.front(), sketchEdges_) != GM_ERR_OK)
            return Fail(E_FAIL, "the sketch's edges cannot be had", __LINE__);
    } else {
        // Proxies of sketch edges: the sketch is the first one's object.
        for (int i = 0; i < n; ++i) {
            ComPtr<IJTopoProxy> proxy;
            if (!list[i].object || FAILED(pf::QueryAs(list[i].object, &proxy)) || !proxy)
                return Fail(E_INVALIDARG, "a sketch element is no topology proxy", __LINE__);
            if (!sketch_) {
                ComPtr<IJTopoProxyResolver> resolver;
                ComPtr<IUnknown> object;
                ComPtr<IJProfile> owner;
                if (FAILED(pf::QueryAs(list[i].object, &resolver)) || !resolver ||
                    FAILED(resolver->GetCurrentObject(0, object.ReleaseAndGetAddressOf())) || !object ||
                    FAILED(pf::QueryAs(object.Get(), &owner)) || !owner)
                    return Fail(E_POINTER, "the sketch of the edges cannot be had", __LINE__);
                sketch_ = object;
            }
            std::vector<int> entities;
            if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities)) || entities.empty())
                return Fail(E_INVALIDARG, "a sketch element holds no entity", __LINE__);
            for (int e : entities) {
                int cls = 0;
                if (e && pf::AskClass(e, &cls) == GM_ERR_OK && cls == GM_CLASS_edge) sketchEdges_.push_back(e);
            }
        }
    }
    if (sketchEdges_.empty()) return Fail(E_FAIL, "the sketch has no edge", __LINE__);
    if (!sketch_) return Fail(E_FAIL, "no sketch", __LINE__);
    // The sketch's plane: its plane object read as a plane.
    ComPtr<IJProfile> sketch;
    ComPtr<IUnknown> planeObject;
    ComPtr<IJRefPlane> refPlane;
    if (FAILED(pf::QueryAs(sketch_.Get(), &sketch)) || !sketch ||
        FAILED(sketch->GetPlaneObject(planeObject.ReleaseAndGetAddressOf())) || !planeObject ||
        FAILED(pf::QueryAs(planeObject.Get(), &refPlane)) || !refPlane ||
        FAILED(pf::ReadProfilePlane(planeObject.Get(), &plane_)))
        return Fail(E_FAIL, "the sketch's plane cannot be read", __LINE__);
    return S_OK;
}

// The sketch is read inside the change bracket (in Work): asking a sketch
// for its wire may make the wire in the part's partition, and a refused wrap
// takes that back with everything else.
HRESULT WrapSketchFeature::CheckInputs() { return ReadTargets(); }

HRESULT WrapSketchFeature::PrepareWork() {
    HRESULT hr = QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), table_.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return Fail(hr, "the feature's moniker table cannot be had", __LINE__);
    if (!table_) return Fail(E_POINTER, "the feature has no moniker table", __LINE__);
    return S_OK;
}

HRESULT WrapSketchFeature::NameWire() {
    TAG_LIST targets;
    for (int f : faces_) targets.Add(f);
    for (int c = 0; c < toolCount_; ++c)
        for (int k = 0; k < tools_[c].count; ++k) {
            const ToolCurveItem& item = tools_[c].items[k];
            const auto it = wrapped_.find(item.toolId);
            if (it == wrapped_.end() || it->second.empty()) continue;
            TAG_LIST edges, ordered;
            for (int e : it->second) edges.Add(e);
            if (edges.Count() == 1) {
                ordered.Add(edges[0]);
            } else if (int err = IMArrangeEdgesFromParam(&edges, item.wrapped, &ordered, &item.wrappedInterval)) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            // The counter runs while consecutive edges lie on faces of one
            // token; a face without a token is its own value, and every item
            // starts afresh. The edges of one count make one run, named as
            // the pieces of one edge (JMNameTokenPieces): a reference to the
            // edge a single face took finds every piece once an earlier
            // feature splits that face.
            bool first = true, previousHasToken = false;
            int previousToken = 0, counter = 0;
            std::vector<int> run;
            std::vector<std::vector<unsigned char>> keys;
            const auto nameRun = [&]() {
                const HRESULT hr =
                    JMNameTokenPieces(domain_.Get(), featureId_, run, keys, kWrapBindFunction, true, nullptr);
                run.clear();
                keys.clear();
                return SUCCEEDED(hr);
            };
            for (int i = 0; i < ordered.Count(); ++i) {
                const int edge = ordered[i];
                int face = faces_.front();
                if (faces_.size() > 1 && FAILED(JMFindMatchFace(edge, &targets, &face)))
                    return Fail(E_FAIL, "a wire edge lies on no target face", __LINE__);
                int token = 0;
                const bool hasToken = JMAttributeHasTokenAttribute(face, &token, nullptr) == 0;
                TokenList tokens, ids;
                if (hasToken) tokens.AddTail(token);
                ids.AddTail(item.toolId);
                if (!first && hasToken == previousHasToken && (!hasToken || token == previousToken)) {
                    ids.AddTail(++counter);
                } else {
                    counter = 0;
                    if (!run.empty() && !nameRun()) return Fail(E_FAIL, "a wire edge cannot be named", __LINE__);
                }
                first = false;
                previousHasToken = hasToken;
                previousToken = token;
                run.push_back(edge);
                keys.push_back(tb::frame::BuildTokenKey(&tokens, &ids));
            }
            if (!run.empty() && !nameRun()) return Fail(E_FAIL, "a wire edge cannot be named", __LINE__);
        }
    return S_OK;
}

HRESULT WrapSketchFeature::Work() {
    if (HRESULT hr = ReadSketch(); FAILED(hr)) return hr;
    for (TargetRecord& t : targets_) {
        TAG_LIST list;
        for (int e : t.entities) list.Add(e);
        if (HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table_.Get(), t.feature.Get(), t.domain.Get(), &list);
            FAILED(hr))
            return Fail(hr, "the targets cannot be given tokens", __LINE__);
    }
    TAG_LIST edges;
    for (int e : sketchEdges_) edges.Add(e);
    int engineError = 0;
    int result = JMBuildToolCurveInfo(&edges, &plane_, &toolCount_, &tools_, &engineError);
    int wire = 0;
    if (result == 0) {
        TAG_LIST targets;
        for (int f : faces_) targets.Add(f);
        result = JMWrapWireToTargets(feature_.Get(), &targets, &plane_, toolCount_, tools_, &wire, &wrapped_,
                                     &engineError);
    }
    if (result != 0) {
        featureError_ = engineError;
        // A kernel error the frame maps when no code was set.
        if (!engineError && result > 0 && result != kWrapResultGeometry && result != kWrapResultMemory)
            kernelStatus_ = result;
        return E_FAIL;
    }
    resultBody_ = wire;
    if (HRESULT hr = NameWire(); FAILED(hr)) return hr;
    featureError_ = kWrapDone;
    return S_OK;
}

void WrapSketchFeature::Cleanup(HRESULT /*status*/) {
    for (TargetRecord& t : targets_)
        if (!t.entities.empty() && t.body) JMDeleteTemporaryAttributeTokens(t.body);
    FreeToolCurveInfo(toolCount_, tools_);
    tools_ = nullptr;
    toolCount_ = 0;
}

}  // namespace
}  // namespace curve

extern "C" HRESULT JMWrapSketchAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** copy, void* pass) {
    curve::WrapSketchFeature feature(curve::WrapSketchFeature::Options(), count, inputs, context, output, copy, pass);
    return feature.Run();
}
