// The groove weld feature: a bead filling the groove between the prepared
// faces of two members.
//
// Inputs: 0 the feature; 1 not read; 2 and 3 the first and the second
// member's groove faces; 4 and 5 the counterpart chains CP and CQ; 6 and 7
// the P and Q chains; 8 start vertex candidates; 9 the kind codes (a list of
// values); 10 and 11 the start and end setback; 12 the member parts; 13 to
// 16 not read.
#include <tarnbrook/codes.h>

#include <vector>

#include "frame/InputGuards.h"
#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "weld/GrooveBead.h"
#include "weld/GrooveBeadStages.h"
#include "weld/WeldMembers.h"

namespace weld {

namespace {

constexpr const char* kGrooveFunction = "JMGrooveWeldMPartAssocFunction";
constexpr const char* kGrooveSource = "GrooveFN";
// Covers indices 0 to 16, including the inputs that are not read.
constexpr int kGrooveInputs = 17;
constexpr int kGrooveInFirst = 2;
constexpr int kGrooveInSecond = 3;
constexpr int kGrooveInCP = 4;
constexpr int kGrooveInCQ = 5;
constexpr int kGrooveInP = 6;
constexpr int kGrooveInQ = 7;
constexpr int kGrooveInStart = 8;
constexpr int kGrooveInKinds = 9;
constexpr int kGrooveInStartSetback = 10;
constexpr int kGrooveInEndSetback = 11;
constexpr int kGrooveInMembers = 12;
constexpr int kGrooveKindElements = 4;

// Related welds on the groove faces: a feature of this type holding the
// first (second) face input. (The same codes mean faces apart in the bead
// entry; the host reads both.)
constexpr int kGrooveRelatedWeldType = 270;
constexpr int kGrooveRelatedOnFirst = 4851;
constexpr int kGrooveRelatedOnSecond = 4852;

// Classes of the entities each input resolves to (not filtered on).
constexpr int kGrooveFaceClass = 5004;
constexpr int kGrooveEdgeClass = 5002;
constexpr int kGrooveVertexClass = 5001;


// Holds the state of one recompute. CheckInputs fills the entity lists, kind codes and setbacks,
// PrepareWork may set a warning code, and Work hands all of it to the bead maker and stores the
// finished body. Work relies on the members that CheckInputs has filled.
class GrooveWeldFeature final : public WeldRecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built once on the first call; being static, it outlives each feature that is given the
        // reference.
        static const tb::frame::RecomputeOptions options = WeldFrameOptions(kGrooveFunction, kGrooveInputs, "groove");
        return options;
    }
    GrooveWeldFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                      void* pass)
        : WeldRecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;

private:
    HRESULT ReadKinds();
    HRESULT ReadSetback(int index, double* value);
    void WarnRelatedWelds(int index, int featureError);

    TAG_LIST first_, second_, cp_, cq_, p_, q_, starts_;
    // These defaults stand when the kinds input is absent or shorter than four elements.
    int kinds_[kGrooveKindElements] = {kGrooveCodeDefault, kGrooveCodeDefault, kGrooveCodeDefault,
                                       kGrooveCodeDefault};
    double startSetback_ = 0.0, endSetback_ = 0.0;
};

// An absent or empty list is no error. Within the first four elements, one that has no object or
// no readable value fails the whole read. With two elements, kinds_[0] and kinds_[1] are set and
// the other two keep their default.
HRESULT GrooveWeldFeature::ReadKinds() {
    int n = 0;
    JIDREF* elements = List(kGrooveInKinds, &n);
    if (!elements || n <= 0) return S_OK;
    // the elements present are read; the others keep 202
    for (int i = 0; i < n && i < kGrooveKindElements; ++i) {
        ComPtr<IJValue> value;
        if (!elements[i].object || FAILED(pf::QueryAs(elements[i].object, &value)) || !value) return E_FAIL;
        double v = 0.0;
        if (FAILED(value->GetValue(&v))) return E_FAIL;
        // The position goes in with the value, since the conversion takes both.
        kinds_[i] = GrooveKindCode(i, v);
    }
    return S_OK;
}

HRESULT GrooveWeldFeature::ReadSetback(int index, double* value) {
    JIDREF* ref = Input(index);
    // An input that is not connected succeeds without touching *value, so the setback stays at 0.
    if (!ref || !ref->object) return S_OK;
    ComPtr<IJValue> v;
    HRESULT hr = pf::QueryAs(ref->object, &v);
    if (FAILED(hr)) return hr;
    if (!v) return E_FAIL;
    return v->GetValue(value);
}

// Reads the inputs in order: the two required face lists, the optional chains and start vertices,
// the kinds, the setbacks and finally the member parts. The first failure sets a feature error and
// ends the check.
HRESULT GrooveWeldFeature::CheckInputs() {
    if (!Input(kGrooveInFirst) || !Input(kGrooveInSecond)) {
        pf::ReportError(E_INVALIDARG, "a groove face input is missing", kGrooveSource, __LINE__, kGrooveFunction);
        featureError_ = kFeatureErrorGeneric;
        return E_INVALIDARG;
    }
    // The face inputs must resolve to at least one entity each; a successful read with an empty
    // list is still a failure.
    if (FAILED(JMGetGrooveWeldProxyEntities(Input(kGrooveInFirst), kGrooveFaceClass, &first_)) || first_.IsEmpty())
        return Fail(kFeatureErrorGeneric);
    if (FAILED(JMGetGrooveWeldProxyEntities(Input(kGrooveInSecond), kGrooveFaceClass, &second_)) ||
        second_.IsEmpty())
        return Fail(kFeatureErrorGeneric);
    // Each row ties an input index to its entity class and the member list it fills. An
    // unconnected input leaves its list empty, and so does one that resolves to nothing; only a
    // failed read stops the check.
    const struct {
        int index;
        int cls;
        TAG_LIST* list;
    } optional[] = {{kGrooveInCP, kGrooveEdgeClass, &cp_},
                    {kGrooveInCQ, kGrooveEdgeClass, &cq_},
                    {kGrooveInP, kGrooveEdgeClass, &p_},
                    {kGrooveInQ, kGrooveEdgeClass, &q_},
                    {kGrooveInStart, kGrooveVertexClass, &starts_}};
    for (const auto& o : optional) {
        JIDREF* ref = Input(o.index);
        if (ref && ref->object && FAILED(JMGetGrooveWeldProxyEntities(ref, o.cls, o.list)))
            return Fail(kFeatureErrorGeneric);
    }
    if (FAILED(ReadKinds())) return Fail(kFeatureErrorGeneric);
    HRESULT hr = ReadSetback(kGrooveInStartSetback, &startSetback_);
    // The second setback is read only after the first has succeeded, so hr holds the code of the
    // one that failed, and that code is returned.
    if (SUCCEEDED(hr)) hr = ReadSetback(kGrooveInEndSetback, &endSetback_);
    if (FAILED(hr)) {
        featureError_ = kFeatureErrorGeneric;
        return hr;
    }
    return ReadMemberParts(kGrooveInMembers, true, WeldMemberReadRules{});
}

// A feature of the weld type holding the input's object sets the warning.
void GrooveWeldFeature::WarnRelatedWelds(int index, int featureError) {
    JIDREF* ref = Input(index);
    if (!ref || !ref->object) return;
    ComPtr<IEnumUnknown> related;
    const HRESULT hr = pf::EnumRelatedObjects(ref->object, domain_.Get(), related.ReleaseAndGetAddressOf());
    if (FAILED(hr) || !related) {
        // Failing to list the related objects is reported but does not stop the recompute, as this
        // search only produces a warning.
        pf::ReportError(FAILED(hr) ? hr : E_FAIL, "the objects related to a groove face input", kGrooveSource,
                        __LINE__, kGrooveFunction);
        return;
    }
    // Fetches one object at a time until the enumerator has no more. Each fetched object comes
    // with a reference that is released before the next round, whether or not its type matched.
    for (;;) {
        IUnknown* object = nullptr;
        ULONG fetched = 0;
        if (related->Next(1, &object, &fetched) != S_OK || !fetched || !object) break;
        int type = 0;
        if (SUCCEEDED(pf::AskFeatureType(object, &type)) && type == kGrooveRelatedWeldType) featureError_ = featureError;
        object->Release();
    }
}

// The second call can overwrite the code set by the first, so when both face inputs have a related
// weld, 4852 remains. The result is S_OK either way, and the bead is still built.
HRESULT GrooveWeldFeature::PrepareWork() {
    WarnRelatedWelds(kGrooveInFirst, kGrooveRelatedOnFirst);
    WarnRelatedWelds(kGrooveInSecond, kGrooveRelatedOnSecond);
    return S_OK;
}

// Builds the bead, writes the member part labels on it and then hands it over as the result. The
// bead maker receives the address of featureError_, which may already hold a warning from
// PrepareWork.
HRESULT GrooveWeldFeature::Work() {
    int bead = 0;
    const HRESULT hr = JMMakeGrooveWeldBead(&first_, &second_, &cp_, &cq_, &p_, &q_, &starts_, kinds_[0], kinds_[1],
                                            kinds_[2], kinds_[3], startSetback_, endSetback_, feature_.Get(),
                                            domain_.Get(), featureId_, &bead, &featureError_, version_);
    if (FAILED(hr)) {
        // A more specific code that is already set is kept; the generic one only fills a gap.
        if (featureError_ == 0) featureError_ = kFeatureErrorGeneric;
        return E_FAIL;
    }
    pf::DebugCheckBody(bead, "groove");
    const HRESULT labels = JMWriteWeldMemberPartLabels(bead, members_, featureId_);
    if (FAILED(labels)) {
        if (featureError_ == 0) featureError_ = kFeatureErrorGeneric;
        return labels;
    }
    // Set only after the labels are written, so a labelling failure does not pass the bead on as
    // the result.
    resultBody_ = bead;
    return S_OK;
}

}  // namespace

}  // namespace weld

// The C linkage exports the plain name, the same text as kGrooveFunction. The feature object lives
// for one call, so lists, kinds and setbacks do not carry over between recomputes.
extern "C" HRESULT JMGrooveWeldMPartAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                  IJAssocOutput* output, IUnknown** copy, void* pass) {
    weld::GrooveWeldFeature feature(count, inputs, context, output, copy, pass);
    return feature.Run();
}
