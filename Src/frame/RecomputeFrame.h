// The common frame of a recompute function. A feature supplies its own
// steps (its inputs beyond the feature object, its work, and where it
// departs from the usual naming, check and records); the frame runs, in this
// order: count check, inputs, output, context, partition, change bracket,
// the feature's work, naming, check, closing of the bracket and restoring of
// the partition, posting of the results (once, on every path), and the
// returned status.
#pragma once

#include <com/com.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <string>
#include <vector>

namespace tb::frame {

// Reports "Wrong number of inputs to <function>!" with E_INVALIDARG when
// count differs from expected; S_OK when it agrees. An entry that only
// forwards its inputs returns the result at once.
HRESULT CheckInputCount(int count, int expected, const char* function, const char* file, int line);

// The input as a reference, or null when absent (null object).
JIDREF* SingleInput(AssocArg* inputs, int count, int index);

// Queries a reference under its own IID; a null object or a query that gives
// no interface answers E_POINTER. Reports nothing: callers map the failure to
// their own feature error.
inline HRESULT QueryOwn(JIDREF* ref, IUnknown** out) {
    *out = nullptr;
    if (!ref || !ref->object) return E_POINTER;
    void* p = nullptr;
    HRESULT hr = ref->object->QueryInterface(ref->iid, &p);
    if (FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *out = static_cast<IUnknown*>(p);
    return S_OK;
}

// The interfaces a recompute has queried, released in reverse order when it
// ends.
struct HeldInterfaces {
    std::vector<IUnknown*> items;
    HeldInterfaces() = default;
    HeldInterfaces(const HeldInterfaces&) = delete;
    HeldInterfaces& operator=(const HeldInterfaces&) = delete;
    IUnknown* Keep(IUnknown* p) {
        if (p) items.push_back(p);
        return p;
    }
    ~HeldInterfaces() {
        for (auto it = items.rbegin(); it != items.rend(); ++it) (*it)->Release();
    }
};
// The elements of a list input, or null when the list is empty.
JIDREF* ListInput(AssocArg* inputs, int count, int index, int* elements);

// What a feature declares of its recompute function.
struct RecomputeOptions {
    const char* function = "";     // the exported name, for the count-check message
    int inputCount = 0;

    // Count mismatch. A function with a body of its own posts its records as
    // constructed with feature error 0 and returns countMismatchStatus; some
    // features do not post, or return another status.
    bool postOnCountMismatch = true;
    HRESULT countMismatchStatus = JM_E_RECOMPUTE_FAILED;

    // Input 1 must be present (feature error 15 otherwise).
    bool requireInput1 = false;
    // A failing query of input 0 or 1 posts 14 or 15 as well.
    bool postMissingOnQueryFailure = false;
    // The IID recorded with the output (null: input 0's own IID).
    const IID* outputIid = nullptr;
    // Ask the feature's type for version gates.
    bool needFeatureType = false;

    // The usual single result record: kind and whether it carries the
    // feature's naming id.
    int resultKind = kResultKindSolid;
    bool recordNamingId = true;
    // Name the result body (NmNameResultBody); feature error 12 on failure.
    bool nameResult = true;
    // Check the names of the result body first (NmValidateBodyNames): an
    // item that fails the check gives feature error 12 and the body is not
    // named.
    bool validateNames = false;
    // FsDebugCheckBody name of the result (null: no check).
    const char* debugName = nullptr;
    int postFlags = 0;

    // A negative status is returned as JM_E_RECOMPUTE_FAILED.
    bool failureIsRecomputeFailed = true;
};

class RecomputeFrame {
public:
    RecomputeFrame(const RecomputeOptions& options, int count, AssocArg* inputs, IUnknown* computeContext,
                   IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);
    virtual ~RecomputeFrame();
    RecomputeFrame(const RecomputeFrame&) = delete;
    RecomputeFrame& operator=(const RecomputeFrame&) = delete;

    // Runs the whole recompute; the result is what the function returns.
    HRESULT Run();

protected:
    // The feature's checks of its further inputs, after the feature object,
    // input 1 and the output (set featureError and return a failure to stop).
    virtual HRESULT CheckInputs() { return S_OK; }
    // The feature's own work inside the change bracket. Set resultBody, and
    // kernelStatus or featureError on failure.
    virtual HRESULT Work() = 0;
    // Names the result body; by default NmNameResultBody (12 on failure).
    virtual HRESULT NameResult();
    // Checks (and under diagnostics saves) the result body.
    virtual void CheckResult();
    // How many result records are posted (1 by default) and their contents
    // (by default: the result body, the kind and the naming id).
    virtual int RecordCount() const { return 1; }
    virtual void FillRecords(FeatureResultBody* records, int count);
    // The status the function returns, from the status after posting.
    virtual HRESULT FinalStatus(HRESULT hr);

    // Inputs.
    JIDREF* Input(int index) const { return SingleInput(inputs_, count_, index); }
    JIDREF* List(int index, int* elements) const { return ListInput(inputs_, count_, index, elements); }

    const RecomputeOptions& options_;
    const int count_;
    AssocArg* const inputs_;
    IUnknown* const computeContext_;
    IJAssocOutput* const output_;
    IUnknown** const propertyCopy_;
    void* const passThrough_;

    // Context gathered by the frame.
    ComPtr<IUnknown> feature_;       // input 0 as IUnknown
    ComPtr<IUnknown> featureTyped_;  // input 0 under its reference's IID
    ComPtr<IUnknown> input1Typed_;   // input 1 under its IID (null when absent)
    ComPtr<IUnknown> domain_;
    int targetEntity_ = 0;
    int featureId_ = 0;
    int version_ = 0;
    int featureType_ = 0;
    int partition_ = 0;
    int previousPartition_ = 0;
    int startMark_ = 0;
    int endMark_ = 0;
    bool bracketOpen_ = false;

    // Results of the work.
    int resultBody_ = 0;
    int featureError_ = 0;
    int kernelStatus_ = 0;

private:
    HRESULT Begin();
    HRESULT CountMismatch();
    void Close(HRESULT* hr);
    void Post(HRESULT* hr, bool asConstructed);
};

}  // namespace tb::frame

extern "C" {
// 1: every recompute function of the library uses the current calling form.
int IsStandardCFunctionConvertedToNewSyntax();
// Asks the referenced object for iid (not the IID stored in the reference).
HRESULT GetInterfaceFromLPJIDREF(JIDREF* reference, const IID* iid, void** out);
}
