// Body features: bodies brought into the part as a feature of their own
// (copies of the bodies a feature's proxies stand for, named as the
// feature's and united into one result body), the naming of the bodies the
// part already holds for a body feature, and the part-copy feature's
// recompute function, which has nothing to compute (the host copies the
// part itself).
#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/pattern_interfaces.h>
#include <tarnbrook/records.h>

#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

namespace {

const char* const kSource = "BODYFEAT";
const char* const kMakeFunction = "JMMakeBodyFeatureAssocFunc";
constexpr int kMakeInputCount = 6;
constexpr int kProxyListInput = 2;
constexpr int kFeatureErrorNotSolid = 59;

const tb::frame::RecomputeOptions& MakeBodyFeatureOptions() {
    static const tb::frame::RecomputeOptions options = [] {
        tb::frame::RecomputeOptions o;
        o.function = kMakeFunction;
        o.inputCount = kMakeInputCount;
        o.postOnCountMismatch = false;
        o.countMismatchStatus = E_INVALIDARG;
        o.input0QueryError = kFeatureErrorInput0;
        o.input1QueryError = kFeatureErrorInput1;
        o.outputIid = &IJBodyFeature::iid;
        o.resultKind = kResultKindSolid;
        o.recordNamingId = true;
        o.debugName = "bodyfeat";
        return o;
    }();
    return options;
}

// Input 0 the body feature, input 1 an optional body owner, list input 2 the
// proxies of the bodies to bring in.
class MakeBodyFeature : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override {
        int n = 0;
        JIDREF* proxies = List(kProxyListInput, &n);
        if (!proxies || n < 1) {
            featureError_ = kFeatureErrorInput1;
            return E_FAIL;
        }
        for (int i = 0; i < n; ++i) {
            std::vector<int> bodies;
            if (!proxies[i].object || FAILED(pf::AskSelectionEntities(proxies[i].object, bodies))) {
                featureError_ = kFeatureErrorInput1;
                return E_FAIL;
            }
            for (int body : bodies) {
                int type = 0;
                if (!pf::IsOfClass(body, GM_CLASS_body) || pf::BodyAskType(body, &type) != 0 ||
                    type != GM_BODY_type_solid) {
                    featureError_ = kFeatureErrorNotSolid;
                    return HRerrEx(E_FAIL, "A body of a body feature is not a solid.", kSource, __LINE__,
                                   kMakeFunction);
                }
                bodies_.push_back(body);
            }
        }
        if (bodies_.empty()) {
            featureError_ = kFeatureErrorInput1;
            return E_FAIL;
        }
        return S_OK;
    }

    HRESULT Work() override {
        for (int body : bodies_) {
            int copy = 0;
            const int err = pf::Copy(body, &copy);
            if (err) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            copies_.push_back(copy);
            if (FAILED(pf::NameBodyCopy(domain_.Get(), copy, featureId_, 0)) ||
                FAILED(pf::RemoveNamesOfClass(copy, GM_CLASS_edge, 1)))
                return E_FAIL;
        }
        // The result stays in the box of the bodies brought in.
        for (int copy : copies_) tb::frame::DeclareReach(copy);
        if (copies_.size() > 1) {
            const GM_boolean_o10_t unite =
                pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false, false, false);
            const int err = pf::BodyBoolean2(copies_[0], int(copies_.size()) - 1, copies_.data() + 1, unite);
            if (err) {
                kernelStatus_ = err;
                return E_FAIL;
            }
        }
        resultBody_ = copies_[0];
        copies_.clear();
        return S_OK;
    }

    void Cleanup(HRESULT status) override {
        for (int copy : copies_) pf::DeleteIfAlive(copy);
        copies_.clear();
        if (FAILED(status) && resultBody_) pf::DeleteIfAlive(std::exchange(resultBody_, 0));
    }

private:
    std::vector<int> bodies_;
    std::vector<int> copies_;
};

const char* const kNameFunction = "JMBodyFeatureAssocFunc";
constexpr int kNameInputCount = 6;
// The warning every naming pass posts; features of the result-body type
// post their own.
constexpr int kFeatureErrorBodiesNamed = 137;
constexpr int kFeatureTypeResultBodyFeature = 138;
constexpr int kFeatureErrorResultBodiesNamed = 138;
constexpr int kFeatureErrorNamingFailed = 250;
constexpr int kNamingPostFlags = 3;
// A body feature of this type posts the result-body code when its result
// carries the result-body flag, and needs no preparing when its owner flag
// is 0.
constexpr int kFeatureTypeBodyFeature = 40;
constexpr int kResultBodyFlag = 256;

const tb::frame::RecomputeOptions& NameBodyFeatureOptions() {
    static const tb::frame::RecomputeOptions options = [] {
        tb::frame::RecomputeOptions o;
        o.function = kNameFunction;
        o.inputCount = kNameInputCount;
        o.postOnCountMismatch = false;
        o.countMismatchStatus = E_INVALIDARG;
        // The code stands preset from the start: inputs that do not answer post it too.
        o.input0QueryError = kFeatureErrorBodiesNamed;
        o.input1QueryError = kFeatureErrorBodiesNamed;
        o.outputIid = &IJBodyFeature::iid;
        o.needFeatureType = true;
        o.nameResult = false;
        o.postFlags = kNamingPostFlags;
        return o;
    }();
    return options;
}

// Input 0 the body feature (also its bodies' owner), input 1 an optional
// body owner for the posting. The bodies stay as they are; their faces (and
// a reference body's edges) that carry no name yet get the feature's names
// numbered on from the highest index the feature used.
class NameBodyFeature : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override {
        featureError_ = kFeatureErrorBodiesNamed;
        if (Input1Ref() && !ComQuery<IJBodyOwner>(input1Typed_.Get()))
            return HRerrEx(E_NOINTERFACE, "Input 1 is no body owner.", kSource, __LINE__, kNameFunction);
        if (!ComQuery<IJBodyFeature>(feature_.Get()) || !ComQuery<IJBodyOwner>(feature_.Get()))
            return HRerrEx(E_NOINTERFACE, "Input 0 is no body feature.", kSource, __LINE__, kNameFunction);
        construction_ = static_cast<bool>(ComQuery<IJBodyReference>(feature_.Get()));
        return S_OK;
    }

    HRESULT PrepareWork() override {
        if (featureType_ == kFeatureTypeResultBodyFeature) featureError_ = kFeatureErrorResultBodiesNamed;
        if (featureType_ == kFeatureTypeBodyFeature) {
            int flagged = 0;
            ComPtr<IJResultBody> result = ComQuery<IJResultBody>(feature_.Get());
            if (result && SUCCEEDED(result->TestFlag(kResultBodyFlag, &flagged)) && flagged == 1)
                featureError_ = kFeatureErrorResultBodiesNamed;
        }
        int ownerFlag = 1;
        ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(feature_.Get());
        const bool unprepared = owner && SUCCEEDED(owner->GetOwnerFlag(&ownerFlag)) && ownerFlag == 0 &&
                                featureType_ == kFeatureTypeBodyFeature;
        if (!unprepared) {
            const HRESULT prepared = pf::PrepareBodyFeature(feature_.Get());
            if (FAILED(prepared))
                HRerrEx(prepared, "The body feature was not prepared.", kSource, __LINE__, kNameFunction);
        }
        return S_OK;
    }

    HRESULT Work() override {
        std::vector<int> named;
        if (FAILED(pf::AskBodiesOfFeature(domain_.Get(), featureId_, named)))
            return HRerrEx(E_FAIL, "The bodies named for the feature are unknown.", kSource, __LINE__,
                           kNameFunction);
        namedBefore_ = !named.empty();
        // Bodies named before tell whether the feature's bodies are construction bodies.
        if (namedBefore_) {
            int flags = 0;
            if (SUCCEEDED(pf::AskBodyFlags(domain_.Get(), named.front(), &flags)))
                construction_ = (flags & pf::kBodyFlagConstruction) != 0;
        }
        const HRESULT hr = NameEntities();
        if (FAILED(hr)) featureError_ = kFeatureErrorNamingFailed;
        return hr;
    }

    int RecordCount() const override { return int(bodies_.size()); }

    void FillRecords(FeatureResultBody* records, int count) override {
        for (int i = 0; i < count && i < int(bodies_.size()); ++i) {
            records[i].resultEntity = bodies_[size_t(i)];
            records[i].resultKind = construction_ ? kResultKindConstruction : kResultKindSolid;
            if (!namedBefore_) records[i].SetNamingId(featureId_);
        }
    }

private:
    HRESULT NameEntities() {
        if (FAILED(pf::GetPartBodies(feature_.Get(), bodies_)))
            return HRerrEx(E_FAIL, "The bodies of the feature are unknown.", kSource, __LINE__, kNameFunction);
        std::vector<int> unnamed;
        for (int body : bodies_) {
            if (FAILED(pf::CollectUnnamedEntities(body, GM_CLASS_face, unnamed)) ||
                (construction_ && FAILED(pf::CollectUnnamedEntities(body, GM_CLASS_edge, unnamed))))
                return HRerrEx(E_FAIL, "The unnamed entities were not collected.", kSource, __LINE__,
                               kNameFunction);
        }
        if (unnamed.empty()) return S_OK;
        int highest = -1;
        for (int body : bodies_)
            if (FAILED(pf::AskMaxNameIndex(body, featureId_, &highest)))
                return HRerrEx(E_FAIL, "The feature's highest name index is unknown.", kSource, __LINE__,
                               kNameFunction);
        for (size_t j = 0; j < unnamed.size(); ++j)
            if (FAILED(pf::NameEntityWithIndex(domain_.Get(), unnamed[j], highest + 1 + int(j), featureId_)))
                return HRerrEx(E_FAIL, "An entity was not named.", kSource, __LINE__, kNameFunction);
        for (int body : bodies_)
            if (FAILED(pf::NameResultBody(domain_.Get(), body, featureId_)))
                return HRerrEx(E_FAIL, "A body was not named.", kSource, __LINE__, kNameFunction);
        return S_OK;
    }

    bool construction_ = false;
    bool namedBefore_ = false;
    std::vector<int> bodies_;
};

}  // namespace

extern "C" HRESULT JMBodyFeatureAssocFunc(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                          IUnknown** propertyCopy, void* spare) {
    NameBodyFeature feature(NameBodyFeatureOptions(), count, args, context, output, propertyCopy, spare);
    return feature.Run();
}

extern "C" HRESULT JMMakeBodyFeatureAssocFunc(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* spare) {
    MakeBodyFeature feature(MakeBodyFeatureOptions(), count, args, context, output, propertyCopy, spare);
    return feature.Run();
}

extern "C" HRESULT JMPartCopyAssocCFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    return S_OK;
}
