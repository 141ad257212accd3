// The common frame of a recompute function: the count check, inputs,
// output, context, partition, change bracket, naming, check, closing,
// posting and returned status that every recompute function shares, with
// the points where a feature plugs in its own steps (see RecomputeFrame).
#pragma once

#include <com/com.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <string>
#include <vector>

#include "frame/PlatformParts.h"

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

// What a feature's result must do to the part's solid, as the result check
// holds it to (see RecomputeFrame, step 9).
enum class ResultEffect {
    Unstated,          // not checked
    RemovesMaterial,   // the solid's volume must fall
    AddsMaterial,      // the solid's volume must grow
    ChangesFacesOnly,  // faces moved or replaced: the volume may go either way, the solid keeps its pieces
    MakesSheetOrCurve, // a construction body: every body posted is a sheet or a wire
};

// What a feature declares of its recompute function.
struct RecomputeOptions {
    const char* function = "";     // the exported name, for the count-check message
    int inputCount = 0;            // checked only by frames built on the input array

    // Count mismatch. A function with a body of its own posts its records as
    // constructed and returns countMismatchStatus; some features do not
    // post, or return another status.
    bool postOnCountMismatch = true;
    HRESULT countMismatchStatus = JM_E_RECOMPUTE_FAILED;
    // The feature error of the record posted on a count mismatch (0: the
    // family's invalidInputError).
    int countMismatchError = 0;
    // The count report is the function's name and "!" alone.
    bool countMessageNameOnly = false;

    // Input 1 is queried and posted; a feature that never reads it leaves
    // it alone (nothing queried, a null interface posted). A feature whose
    // input 1 is a list must turn this off: the input's record then holds a
    // count and an element array, not a reference.
    bool readInput1 = true;
    // Input 1 must be present (feature error 15 otherwise).
    bool requireInput1 = false;
    // A required input 1 is checked before input 0 (15 before 14).
    bool input1First = false;
    // The feature errors posted when input 0 or 1 is there but does not
    // answer the IID of its reference (0: 14 and 15).
    int input0QueryError = 0;
    int input1QueryError = 0;
    // The IID recorded with the output (null: input 0's own IID).
    const IID* outputIid = nullptr;
    // Ask the feature's type for version gates.
    bool needFeatureType = false;
    // The feature's own inputs are read once the context is complete (its
    // checks depend on the version or type); otherwise before the output.
    bool inputsAfterContext = false;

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

    // Auto-dimension: the function computes the geometry of a dimension of
    // the feature from the same inputs. Input 0 is then the dimension, no
    // feature: the frame runs the count check (posting nothing on a
    // mismatch), input 0 (14 when absent), the feature's input checks and
    // the output record, then AutoDimension() [hook], and stops there: no
    // part context, no bracket, no posting. Input 1 is not required.
    bool autoDimension = false;

    // The feature error posted when a result body fails the result check
    // (step 9): the feature's own code for an invalid result, or the generic
    // one.
    int invalidResultError = kFeatureErrorOwnValidation;

    // The family's code for input it cannot work with: posted in place of a
    // failure that set no feature error (see RecomputeFrame, step 12).
    int invalidInputError = kFeatureErrorGeneric;
    // What the result must do, and the family's code for a result that did
    // not do it (0: 206 for removed material, 215 for added material,
    // invalidResultError for the other effects).
    ResultEffect effect = ResultEffect::Unstated;
    int noEffectError = 0;
};

// The checks every body a recompute posts passes first, in this order.
enum class ResultCheck {
    Passed = 0,
    Valid,     // the kernel's validity check of a solid or a sheet
    ModelBox,  // a finite box inside the model box
    Volume,    // a solid encloses a volume: more than the session precision
               // times half its area (a mean thickness above the precision)
    Reach,     // inside the box the feature can reach, where it declares one
};
// The name of a check, as the failure report gives it.
const char* ResultCheckName(ResultCheck check);

// The reach of the recompute running on this thread (no effect when none
// runs): the box of the body as it stands now, grown by margin on every
// side, is united into the box the result may take. A feature declares its
// reach in its own steps, before the work changes or consumes the bodies:
// the part's body and the tool of a protrusion, the part's body alone for a
// local change. A body without a box leaves the reach unknown (not checked).
void DeclareReach(int body, double margin = 0.0);
// The margin of the reach of a local change (a round, chamfer or blend keeps
// to the box of the bodies it changes): the new surfaces are fitted within
// about a micrometre.
inline constexpr double kLocalReachMargin = 1e-6;
void DeclareReachBox(const GM_box_t& box);
// A route that knows more closely where its result can lie than the bodies
// it combines reach (an open protrusion closed off round the part makes a
// tool far larger than the region it keeps) bounds the result with a box of
// its own; the boxes a recompute bounds with are united. A result outside
// them fails the reach check with featureError, the route's own code for a
// result it cannot make (0: the options' invalidResultError).
void DeclareReachBound(const GM_box_t& box, int featureError = 0);

// The skeleton every recompute function of the library runs on. A feature
// derives from it, declares its RecomputeOptions and plugs in only its own
// steps; Run() does the rest in this order:
//
//   1. count check (frames built on the input array; the report names the
//      file and line of the caller of Run)
//   2. input 0 (the feature: 14 when absent) and input 1 (15 when required
//      and absent), each queried under its reference's IID
//   3. CheckInputs()       the feature's own inputs     [hook; here unless
//                                                         inputsAfterContext]
//   4. output: the output argument is queried for IJAssocOutput and records
//      input 0; a null or foreign output is a reported failure
//   5. context: GetDomain() [hook], the part's readiness check and then its
//      body (every feature), the naming id, the version, the type (when
//      needFeatureType); with inputsAfterContext, steps 3 and 4 come here
//   6. PrepareWork()       what must be known before the bracket [hook];
//      a feature whose body is unchanged sets keepResult_ here: steps 7
//      to 9 are skipped and resultBody_ is posted as it stands
//   7. FsEnterFeatureContext; the partition of PartitionEntity() [hook;
//      default the part body] made current; the change bracket opened (11)
//   8. Work()              the feature's own steps        [hook; required]
//   9. when the work succeeded (a feature error set with a success status is
//      a warning, e.g. 137, and does not stop it): the result check of
//      every body the records post (see ResultCheck; a failure posts
//      options.invalidResultError and reports the check; a body with the
//      shape the bracket found it in is not checked again); the effect
//      check (a feature that removes or adds material and left the part's
//      solid with a volume that did not fall or grow posts its no-effect
//      code; one that changes faces only and left no solid, or a solid of
//      another number of pieces, and one that makes a sheet or a curve and
//      posted a solid or no body, post the no-effect code when the family
//      has one, else options.invalidResultError); NameResult() [hook],
//      CheckNamedFaces() [hook], CheckResult()
//      [hook]
//  10. Cleanup(status)     temporary entities, marks     [hook; every path,
//                                                         bracket still open]
//  11. the bracket closed, the previous partition current again; a kernel
//      status without a feature error is mapped (FsFeatureErrorFromKernelError)
//  12. RecordCount()/FillRecords() [hooks] posted once on every path; a
//      failure without a feature error is reported as an assertion
//      (kFailureWithoutReason: the test programs fail on it) and posted with
//      options.invalidInputError, never with 0. The frame's own steps post
//      their known codes: 14 and 15 for inputs 0 and 1 that do not answer,
//      invalidInputError for a count mismatch, a context or an output that
//      cannot be read.
//  13. FinalStatus()       [hook]: a failure returns JM_E_RECOMPUTE_FAILED
//
// In auto-dimension mode (RecomputeOptions::autoDimension) steps 1 to 4 run,
// then AutoDimension() and FinalStatus(); nothing else.
//
// A failure at any step still closes the bracket, posts and returns; the
// part services roll the part back to where the bracket began.
class RecomputeFrame {
public:
    // A recompute function's own frame on its input array.
    RecomputeFrame(const RecomputeOptions& options, int count, AssocArg* inputs, IUnknown* computeContext,
                   IUnknown* output, IUnknown** propertyCopy, void* passThrough);
    RecomputeFrame(const RecomputeOptions& options, int count, AssocArg* inputs, IUnknown* computeContext,
                   IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);
    // The frame of a common worker whose forwarding entries checked the count
    // and picked inputs 0 and 1 (a reference or null each).
    RecomputeFrame(const RecomputeOptions& options, JIDREF* feature, JIDREF* input1, IUnknown* output);
    virtual ~RecomputeFrame();
    RecomputeFrame(const RecomputeFrame&) = delete;
    RecomputeFrame& operator=(const RecomputeFrame&) = delete;

    // Runs the whole recompute; the result is what the function returns.
    // The caller's file and line name the function in the count report.
    HRESULT Run(const char* callerFile = __builtin_FILE(), int callerLine = __builtin_LINE());

protected:
    // The feature's checks of its further inputs (set featureError_ and
    // return a failure to stop).
    virtual HRESULT CheckInputs() { return S_OK; }
    // The part's domain; by default FsGetFeatureDomain of the feature.
    virtual HRESULT GetDomain(IUnknown** domain);
    // After the context, before the bracket: bodies to work on, session
    // settings. Fail to stop (nothing is changed yet).
    virtual HRESULT PrepareWork() { return S_OK; }
    // The entity whose partition the bracket is opened on (the part body).
    virtual int PartitionEntity() const { return targetEntity_; }
    // The feature's own work inside the change bracket. Set resultBody_, and
    // kernelStatus_ or featureError_ on failure.
    virtual HRESULT Work() = 0;
    // Names the result body; by default NmNameResultBody (12 on failure).
    virtual HRESULT NameResult();
    // After naming: by default, when NoteFaceCountBefore was called and no
    // feature error is set, 51 when the faces named for the feature cannot
    // be asked and the warning 137 when none is named yet the face count
    // changed.
    virtual HRESULT CheckNamedFaces();
    // Checks (and under diagnostics saves) the result body.
    virtual HRESULT CheckResult();
    // The dimension's geometry (auto-dimension mode; see RecomputeOptions).
    virtual HRESULT AutoDimension() { return S_OK; }
    // Every path, before the bracket closes, with the status so far.
    virtual void Cleanup(HRESULT /*status*/) {}
    // How many result records are posted (1 by default) and their contents
    // (by default: the result body, the kind and the naming id).
    virtual int RecordCount() const { return 1; }
    virtual void FillRecords(FeatureResultBody* records, int count);
    // The status the function returns, from the status after posting.
    virtual HRESULT FinalStatus(HRESULT hr);

    // What this recompute's result must do, when it is known only from the
    // inputs (a protrusion or a cutout on one entry): in place of the
    // options' effect and no-effect code, before the work.
    void DeclareEffect(ResultEffect effect, int noEffectError = 0) {
        effect_ = effect;
        noEffectError_ = noEffectError;
    }

    // For CheckNamedFaces: the face count of the body the work changes.
    void NoteFaceCountBefore(int body);
    // The result check of one body (see ResultCheck).
    ResultCheck CheckResultBody(int body) const;

    // Inputs (frames on the input array).
    JIDREF* Input(int index) const { return SingleInput(inputs_, count_, index); }
    JIDREF* List(int index, int* elements) const { return ListInput(inputs_, count_, index, elements); }
    JIDREF* FeatureRef() const { return featureRef_; }
    JIDREF* Input1Ref() const { return input1Ref_; }

    // A step failing with its own feature error.
    HRESULT Fail(int error) {
        featureError_ = error;
        return E_FAIL;
    }
    // A step's status, with the generic feature error when it failed without
    // one of its own.
    HRESULT Coded(HRESULT hr) {
        if (FAILED(hr) && !featureError_) featureError_ = kFeatureErrorGeneric;
        return hr;
    }

    const RecomputeOptions& options_;
    const int count_;
    AssocArg* const inputs_;
    IUnknown* const computeContext_;
    IUnknown* const output_;
    IUnknown** const propertyCopy_;
    void* const passThrough_;

    // Context gathered by the frame.
    ComPtr<IUnknown> feature_;       // input 0 as IUnknown
    ComPtr<IUnknown> featureTyped_;  // input 0 under its reference's IID
    ComPtr<IUnknown> input1Typed_;   // input 1 under its IID (null when absent)
    ComPtr<IUnknown> domain_;
    int targetEntity_ = 0;           // the part body (its partition entity)
    int featureId_ = 0;
    int version_ = 0;
    int featureType_ = 0;
    int partition_ = 0;              // the partition the bracket is on
    pf::ChangeBracket bracket_;

    // Set by PrepareWork: the feature keeps the body it owns (resultBody_),
    // posted without a bracket or any work.
    bool keepResult_ = false;

    // Results of the work.
    int resultBody_ = 0;
    int featureError_ = 0;
    int kernelStatus_ = 0;
    // Cleared by a feature whose recompute ends without a posting (step 12
    // is skipped; the status is returned as usual).
    bool post_ = true;

private:
    friend void DeclareReach(int body, double margin);
    friend void DeclareReachBox(const GM_box_t& box);
    friend void DeclareReachBound(const GM_box_t& box, int featureError);
    HRESULT Begin();
    HRESULT CheckPostedBodies();
    void NoteVolumeBefore();
    HRESULT CheckEffect();
    HRESULT CheckFacesOnly(const FeatureResultBody* records, int n);
    HRESULT CheckSheetOrCurve();
    static bool SolidPieces(int body, int* pieces);
    void GiveFailureAReason(HRESULT hr);
    HRESULT RecordOutput();
    HRESULT CountMismatch();
    void Close(HRESULT* hr);
    void Post(HRESULT* hr, bool asConstructed);

    const bool counted_;
    JIDREF* const featureRef_;
    JIDREF* const input1Ref_;
    int faceCountBefore_ = -1;
    // What the result must do, and the solid and its volume before the work.
    ResultEffect effect_ = options_.effect;
    int noEffectError_ = options_.noEffectError;
    int effectBody_ = 0;
    double volumeBefore_ = 0.0;
    int piecesBefore_ = 0;
    // The box the result may take, as the feature declared it.
    GM_box_t reach_{};
    bool haveReach_ = false;
    bool reachUnknown_ = false;
    // The bound a route declared, and the feature error of a result beyond it.
    GM_box_t bound_{};
    bool haveBound_ = false;
    bool boundUnknown_ = false;
    int boundError_ = 0;
    // Set by the result check: the body it refused lies beyond the bound.
    mutable bool beyondBound_ = false;
};

}  // namespace tb::frame

extern "C" {
// 1: every recompute function of the library uses the current calling form.
int IsStandardCFunctionConvertedToNewSyntax();
// Asks the referenced object for iid (not the IID stored in the reference).
HRESULT GetInterfaceFromLPJIDREF(JIDREF* reference, const IID* iid, void** out);
}
