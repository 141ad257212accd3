#include "frame/RecomputeFrame.h"

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

#include <memory>
#include <new>

namespace tb::frame {

HRESULT CheckInputCount(int count, int expected, const char* function, const char* file, int line) {
    if (count == expected) return S_OK;
    std::string message = std::string("Wrong number of inputs to ") + function + "!";
    return HRerrEx(E_INVALIDARG, message.c_str(), file, line, function);
}

JIDREF* SingleInput(AssocArg* inputs, int count, int index) {
    if (!inputs || index < 0 || index >= count) return nullptr;
    JIDREF* ref = &inputs[index].ref;
    return ref->object ? ref : nullptr;
}

JIDREF* ListInput(AssocArg* inputs, int count, int index, int* elements) {
    if (elements) *elements = 0;
    if (!inputs || index < 0 || index >= count) return nullptr;
    const auto& list = inputs[index].list;
    if (list.count <= 0 || !list.elements) return nullptr;
    if (elements) *elements = list.count;
    return list.elements;
}

RecomputeFrame::RecomputeFrame(const RecomputeOptions& options, int count, AssocArg* inputs,
                               IUnknown* computeContext, IJAssocOutput* output, IUnknown** propertyCopy,
                               void* passThrough)
    : options_(options), count_(count), inputs_(inputs), computeContext_(computeContext), output_(output),
      propertyCopy_(propertyCopy), passThrough_(passThrough) {}

RecomputeFrame::~RecomputeFrame() = default;

HRESULT RecomputeFrame::CountMismatch() {
    if (!options_.postOnCountMismatch) return options_.countMismatchStatus;
    HRESULT hr = E_INVALIDARG;
    Post(&hr, true);
    return options_.countMismatchStatus;
}

// Steps 2 to 6: inputs, output, context, partition and bracket.
HRESULT RecomputeFrame::Begin() {
    JIDREF* in0 = Input(0);
    if (!in0) {
        featureError_ = kFeatureErrorInput0;
        return E_FAIL;
    }
    if (FAILED(in0->object->QueryInterface(in0->iid, featureTyped_.AsOut())) || !featureTyped_ ||
        FAILED(in0->object->QueryInterface(IID_IUnknown, feature_.AsOut())) || !feature_) {
        if (options_.postMissingOnQueryFailure) featureError_ = kFeatureErrorInput0;
        return E_FAIL;
    }
    if (JIDREF* in1 = Input(1)) {
        if (FAILED(in1->object->QueryInterface(in1->iid, input1Typed_.AsOut())) || !input1Typed_) {
            if (options_.postMissingOnQueryFailure) featureError_ = kFeatureErrorInput1;
            return E_FAIL;
        }
    } else if (options_.requireInput1) {
        featureError_ = kFeatureErrorInput1;
        return E_FAIL;
    }
    HRESULT hr = CheckInputs();
    if (FAILED(hr)) return hr;

    if (output_ && FAILED(output_->RecordOutput(in0->object, options_.outputIid ? options_.outputIid : &in0->iid)))
        return E_FAIL;

    if (FAILED(FsGetFeatureDomain(feature_, domain_.ReleaseAndGetAddressOf(), 1)) || !domain_) return E_FAIL;
    ComPtr<IJPartBody> part = ComQuery<IJPartBody>(domain_);
    if (!part || FAILED(part->GetBody(&targetEntity_)) || FAILED(part->CheckReady())) return E_FAIL;
    if (FAILED(NmGetFeatureId(feature_, &featureId_))) return E_FAIL;
    if (FAILED(FsGetFeatureVersion(feature_, &version_, 0))) return E_FAIL;
    if (options_.needFeatureType && FAILED(FsGetFeatureType(feature_, &featureType_))) return E_FAIL;
    if (FAILED(FsEnterFeatureContext(feature_))) return E_FAIL;

    partition_ = SwitchToEntityPartition(targetEntity_, &previousPartition_);
    if (FAILED(FsBeginPartitionEdit(partition_, 1, &startMark_))) {
        featureError_ = kFeatureErrorBracket;
        return E_FAIL;
    }
    bracketOpen_ = true;
    return S_OK;
}

HRESULT RecomputeFrame::NameResult() {
    if (!options_.nameResult || !resultBody_) return S_OK;
    if (options_.validateNames) {
        TAG_LIST bodies;
        bodies.Add(resultBody_);
        NmCheckResult check;
        HRESULT hr = NmValidateBodyNames(&bodies, 0, domain_, &check);
        bool valid = SUCCEEDED(hr);
        for (int i = 0; valid && i < check.count; ++i) {
            NmCheckResultItem item = check.items[i];  // the items are walked by copy
            valid = item.valid != 0;
        }
        NmFreeCheckResult(&check);
        if (!valid) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
    }
    if (FAILED(NmNameResultBody(domain_, resultBody_, featureId_, 1, 1))) {
        featureError_ = kFeatureErrorNaming;
        return E_FAIL;
    }
    return S_OK;
}

void RecomputeFrame::CheckResult() {
    if (options_.debugName && resultBody_) FsDebugCheckBody(resultBody_, options_.debugName);
}

void RecomputeFrame::FillRecords(FeatureResultBody* records, int count) {
    if (count < 1) return;
    records[0].resultEntity = resultBody_;
    records[0].resultKind = options_.resultKind;
    if (options_.recordNamingId) records[0].SetNamingId(featureId_);
}

HRESULT RecomputeFrame::FinalStatus(HRESULT hr) {
    return (FAILED(hr) && options_.failureIsRecomputeFailed) ? JM_E_RECOMPUTE_FAILED : hr;
}

// Step 10: the bracket is closed and the previous partition made current
// again on every path once they were taken.
void RecomputeFrame::Close(HRESULT* hr) {
    if (bracketOpen_) {
        FsTidyPartition(partition_);
        FsEndPartitionEdit(partition_, &endMark_, 1, 0, startMark_);
        bracketOpen_ = false;
    }
    if (previousPartition_) {
        GM_PARTITION_set_current(previousPartition_);
        previousPartition_ = 0;
    }
    if (kernelStatus_ != 0 && featureError_ == 0) {
        featureError_ = FsFeatureErrorFromKernelError(kernelStatus_);
        if (SUCCEEDED(*hr)) *hr = E_FAIL;
    }
}

// Step 11: one posting on every path.
void RecomputeFrame::Post(HRESULT* hr, bool asConstructed) {
    const int n = RecordCount();
    std::unique_ptr<FeatureResultBody[]> records;
    if (n > 0) {
        records.reset(new FeatureResultBody[static_cast<std::size_t>(n)]);
        if (!asConstructed) FillRecords(records.get(), n);
    }
    FsPostFeatureResult(hr, input1Typed_.Get(), featureTyped_.Get(), n, n > 0 ? records.get() : nullptr, &endMark_,
                        asConstructed ? 0 : featureError_, options_.postFlags);
}

HRESULT RecomputeFrame::Run() {
    if (count_ != options_.inputCount) {
        CheckInputCount(count_, options_.inputCount, options_.function, __FILE__, __LINE__);
        return CountMismatch();
    }
    HRESULT hr = Begin();
    if (SUCCEEDED(hr)) {
        hr = Work();
        if (SUCCEEDED(hr) && featureError_ == 0 && kernelStatus_ == 0) {
            hr = NameResult();
            if (SUCCEEDED(hr)) CheckResult();
        }
    }
    Close(&hr);
    Post(&hr, false);
    return FinalStatus(hr);
}

}  // namespace tb::frame

extern "C" int IsStandardCFunctionConvertedToNewSyntax() { return 1; }

extern "C" HRESULT GetInterfaceFromLPJIDREF(JIDREF* reference, const IID* iid, void** out) {
    static const char* const kFn = "GetInterfaceFromLPJIDREF";
    if (out) *out = nullptr;
    if (!reference || !reference->object) return TB_REPORT(E_POINTER, "no object", kFn);
    if (!iid || !out) return TB_REPORT(E_POINTER, nullptr, kFn);
    HRESULT hr = reference->object->QueryInterface(*iid, out);
    if (FAILED(hr)) return TB_REPORT(hr, nullptr, kFn);
    if (!*out) return TB_REPORT(E_POINTER, "query gave no interface", kFn);
    return hr;
}
