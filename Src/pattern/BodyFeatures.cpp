// Body features: bodies brought into the part as a feature of their own
// (copies of the bodies a feature's proxies stand for, named as the
// feature's and united into one result body), and the part-copy feature's
// recompute function, which has nothing to compute (the host copies the
// part itself).
#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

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

}  // namespace

extern "C" HRESULT JMMakeBodyFeatureAssocFunc(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* spare) {
    MakeBodyFeature feature(MakeBodyFeatureOptions(), count, args, context, output, propertyCopy, spare);
    return feature.Run();
}

extern "C" HRESULT JMPartCopyAssocCFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    return S_OK;
}
