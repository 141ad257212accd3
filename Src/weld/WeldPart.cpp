// The weld part: the body of an assembly member copied into a weldment's
// part, placed where the member occurs in the assembly.
//
// Inputs: 0 the feature; 1 the member (its occurrence or link, its own
// transform, its bodies); 2 the member's source (availability, the object
// that sets the assembly context); 3 optional, the object whose body is
// copied in place of the member's; 4, 5 and 6 absent; 7 not read.
//
// The body is copied into the weld part's partition with the member's
// further bodies, every face given the feature's naming id, named as a
// copied body, moved by the member transform followed by the occurrence (or
// link) placement and posted as the feature's solid. A posted result that no
// step changed carries feature error 137, which the host reads as the weld
// part's own state.
#include <com/variant.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/curve_interfaces.h>
#include <tarnbrook/records.h>
#include <tarnbrook/weld_interfaces.h>

#include <cmath>
#include <vector>

#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "frame/Vectors.h"
#include "weld/WeldMembers.h"

namespace weld {

namespace {

constexpr const char* kWeldPartFunction = "JMWeldPartAssocFunction";
constexpr const char* kWeldPartSource = "weldasfn";
constexpr int kWeldPartInputs = 8;
constexpr int kWeldPartInMember = 1;
constexpr int kWeldPartInSource = 2;
constexpr int kWeldPartInBody = 3;
constexpr int kWeldPartAbsentInputs[] = {4, 5, 6};

// Feature errors and statuses of the weld part.
constexpr int kWeldPartState = 137;             // every posted result no step changed
constexpr int kWeldPartSourceUnread = 135;      // member or source not queryable; source not loaded
constexpr int kWeldPartSourceMissing = 136;     // source unavailable
constexpr int kWeldPartNoOccurrence = 270;      // the member has no occurrence interface
constexpr HRESULT kWeldPartUnavailable = 0x007B0075;
constexpr int kSourceNotLoaded = 1;             // the source's state when it is known but not loaded
constexpr int kFeatureErrorStatusFlags = 1;

// The host's values for the occurrence's body and the feature type that
// needs no body feature.
constexpr int kOccurrenceBodyWhat = 0x20001;
constexpr int kOccurrenceBodyOptions = 1;
constexpr int kFeatureTypeWithoutBodyFeature = 40;
constexpr int kWeldPartDebugFlag = 22;
constexpr double kWeldPartMoveTolerance = 1e-5;
// Below this determinant the placement flattens the member.
constexpr double kWeldPartSingularPlacement = 1e-12;
// The body flag of a weld part's body.
constexpr int kWeldPartBodyFlag = 0x10000;

class WeldPartFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kWeldPartFunction;
            o.inputCount = kWeldPartInputs;
            // input 1 is read here and never posted
            o.readInput1 = false;
            o.input0QueryError = kWeldErrorFeature;
            o.countMismatchError = kWeldPartState;
            o.resultKind = kWeldResultKind;
            o.recordNamingId = true;
            o.nameResult = true;
            o.postFlags = kWeldPostFlags;
            return o;
        }();
        return options;
    }
    WeldPartFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                    void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {
        featureError_ = kWeldPartState;
    }
    ~WeldPartFeature() override {
        if (sourceValue_) CoTaskMemFree(sourceValue_);
    }

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    HRESULT NameResult() override { return asFound_ ? S_OK : RecomputeFrame::NameResult(); }
    void Cleanup(HRESULT status) override;
    HRESULT FinalStatus(HRESULT hr) override {
        if (unavailable_) return kWeldPartUnavailable;
        return RecomputeFrame::FinalStatus(hr);
    }

private:
    HRESULT Report(HRESULT hr, const char* what, int line) {
        pf::ReportError(hr, what, kWeldPartSource, line, kWeldPartFunction);
        return hr;
    }
    HRESULT Placement();
    HRESULT CopyFromOccurrence(int* body);
    HRESULT PrepareAndPlace(int body);

    ComPtr<IJWeldPartMember> member_;
    ComPtr<IJWeldPartSource> source_;
    ComPtr<IJMemberOccurrence> occurrence_;
    IUnknown* bodyObject_ = nullptr;   // input 3's object
    void* sourceValue_ = nullptr;      // the source's task-allocated value
    bool unavailable_ = false;
    bool placed_ = false;              // a placement was read
    bool asFound_ = false;             // the part's first body posted as it stands
    GTransform memberTransform_{};
    double matrix_[16] = {};
    int transform_ = 0;
    pf::AssemblyData assembly_;
};

HRESULT WeldPartFeature::CheckInputs() {
    for (int index : {0, kWeldPartInMember, kWeldPartInSource})
        if (!Input(index) || !output_) return Report(E_INVALIDARG, "an input that must be given is absent", __LINE__);
    for (int index : kWeldPartAbsentInputs)
        if (Input(index)) return Report(E_INVALIDARG, "an input that must be absent is given", __LINE__);
    if (FAILED(pf::QueryAs(Input(kWeldPartInMember)->object, &member_)) || !member_ ||
        FAILED(pf::QueryAs(Input(kWeldPartInSource)->object, &source_)) || !source_)
        return Fail(kWeldPartSourceUnread);
    if (FAILED(pf::GetFeatureId(feature_.Get(), &featureId_)))
        return Report(E_FAIL, "the feature's naming id cannot be read", __LINE__);

    // A source that cannot be reached is told to the feature's error
    // status; nothing is posted.
    const JIDREF* in0 = FeatureRef();
    const JIDREF* in2 = Input(kWeldPartInSource);
    if (!(in0->flags & AssocArgForceCompute) && (in2->flags & AssocArgModified) &&
        !(in2->flags & AssocArgForceCompute) && source_->IsUnavailable() != 0) {
        int code = kWeldPartSourceMissing;
        if (source_->GetSourceState(0, &sourceValue_) == kSourceNotLoaded) code = kWeldPartSourceUnread;
        pf::TellFeatureErrorStatus(feature_.Get(), code, kFeatureErrorStatusFlags);
        post_ = false;
        unavailable_ = true;
        return E_FAIL;
    }
    if (JIDREF* in3 = Input(kWeldPartInBody)) bodyObject_ = in3->object;
    return S_OK;
}

// Where the member is placed: the occurrence in the assembly, or the link.
// The member's own transform comes first, then the placement.
HRESULT WeldPartFeature::Placement() {
    JMMakeIdentityTransform(&memberTransform_);
    GTransform placement{};
    JMMakeIdentityTransform(&placement);
    if (FAILED(member_->GetMemberTransform(&memberTransform_)))
        return Report(E_FAIL, "the member's transform cannot be read", __LINE__);
    if (occurrence_) {
        ComPtr<IUnknown> context;
        HRESULT hr = source_->GetContextObject(0, IID_IUnknown, reinterpret_cast<void**>(context.AsOut()));
        if (FAILED(hr) || !context) return Report(FAILED(hr) ? hr : E_POINTER, "no assembly context", __LINE__);
        pf::NotifyAssemblyContext(context.Get());
        if (FAILED(hr = assembly_.MemberRoadmap(Input(kWeldPartInMember)->object)))
            return Report(hr, "the member's roadmap", __LINE__);
        if (FAILED(hr = assembly_.SetContext(context.Get()))) return Report(hr, "the assembly context", __LINE__);
        tagG4x4 occurrence{};
        if (FAILED(hr = assembly_.OccurrenceMatrix(&occurrence)))
            return Report(hr, "the occurrence matrix", __LINE__);
        if (McTransformFromMatrix(&placement, occurrence) != 0)
            return Report(E_FAIL, "the occurrence matrix is not a placement", __LINE__);
        placed_ = true;
    } else {
        ComPtr<IJOleLink> link;
        if (SUCCEEDED(member_->GetMemberInterface(IJOleLink::iid, reinterpret_cast<void**>(link.AsOut()))) &&
            link) {
            if (FAILED(link->GetLinkTransform(&placement)))
                return Report(E_FAIL, "the link's transform cannot be read", __LINE__);
            placed_ = true;
            // the link places the member: its body is posted
            post_ = true;
            featureError_ = kWeldPartState;
        }
    }
    if (placed_) {
        const GTransform composed = McComposeTransforms(memberTransform_, placement);
        // A placement moves the member as a whole: finite, and not flattening
        // it onto a plane or a line.
        const double* m = composed.matrix.m;
        const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                           m[2] * (m[3] * m[7] - m[4] * m[6]);
        JMMatrixFromTransform(&composed, matrix_);
        bool finite = std::isfinite(det) && std::isfinite(composed.scale);
        for (double v : matrix_) finite = finite && std::isfinite(v);
        if (!finite || std::fabs(det * composed.scale) < kWeldPartSingularPlacement)
            return Report(E_FAIL, "the member's placement is not a placement", __LINE__);
    }
    return S_OK;
}

HRESULT WeldPartFeature::PrepareWork() {
    // Without an occurrence the feature posts nothing unless a link places
    // the member or the debug route hands over the part's body.
    if (FAILED(member_->GetMemberInterface(IJMemberOccurrence::iid, reinterpret_cast<void**>(occurrence_.AsOut()))) ||
        !occurrence_) {
        occurrence_.Reset();
        featureError_ = kWeldPartNoOccurrence;
        post_ = false;
    }
    HRESULT hr = Placement();
    if (FAILED(hr)) return hr;
    if (!post_ && !pf::DebugFlag(kWeldPartDebugFlag) && !placed_)
        return Report(E_FAIL, "the member is placed neither by an occurrence nor by a link", __LINE__);

    ComPtr<IJResultBody> result;
    if (SUCCEEDED(pf::QueryAs(feature_.Get(), &result)) && result && result->BodyFeaturePrepared() == 0) {
        int type = 0;
        if (SUCCEEDED(pf::AskFeatureType(feature_.Get(), &type)) && type != kFeatureTypeWithoutBodyFeature)
            pf::PrepareBodyFeature(feature_.Get());
    }
    return S_OK;
}

HRESULT WeldPartFeature::CopyFromOccurrence(int* body) {
    *body = 0;
    int source = 0;
    HRESULT hr = assembly_.PartDataBody(&source);
    if (FAILED(hr) || !source) {
        hr = occurrence_->GetMemberBody(kOccurrenceBodyWhat, kOccurrenceBodyOptions, &source);
        if (FAILED(hr) || !source) return Report(E_FAIL, "the member's body cannot be had", __LINE__);
    }
    int memberPartition = 0;
    if (pf::AskPartition(source, &memberPartition) != 0) return Report(E_FAIL, "the member's body", __LINE__);
    int copy = 0;
    if (pf::Copy(source, &copy) != 0 || !copy) return Report(E_FAIL, "the member's body cannot be copied", __LINE__);

    // The member's further bodies arrive as copies made for the weld part.
    std::vector<int> further;
    int one = 0;
    if (pf::GetMemberPartBody(Input(kWeldPartInMember)->object, &one) == S_OK && one) further.push_back(one);
    std::vector<int> more;
    if (SUCCEEDED(pf::GetMemberPartBodies(Input(kWeldPartInMember)->object, more)))
        further.insert(further.end(), more.begin(), more.end());
    for (std::size_t i = 0; i < further.size(); ++i) {
        const int b = further[i];
        if (pf::BodyChangePartition(b, partition_) != 0) {
            for (std::size_t j = i; j < further.size(); ++j) pf::DeleteIfAlive(further[j]);
            pf::DeleteIfAlive(copy);
            return Report(E_FAIL, "a further body cannot be moved in", __LINE__);
        }
        if (i == 0 && one)
            pf::RestoreBodyAttributes(b, memberPartition);
        else
            pf::RestoreBodyAttributes2(b, memberPartition);
    }
    if (pf::BodyChangePartition(copy, partition_) != 0) {
        pf::DeleteIfAlive(copy);
        return Report(E_FAIL, "the copy cannot be moved in", __LINE__);
    }
    *body = copy;
    return S_OK;
}

HRESULT WeldPartFeature::PrepareAndPlace(int body) {
    if (pf::HasWeldPartData(body)) return Report(E_FAIL, "the body already carries weld-part data", __LINE__);
    if (const int attdef = pf::WeldPartAttdef()) {
        std::vector<int> attribs;
        if (pf::PartAskAllAttribs(body, attdef, attribs) == 0 && !attribs.empty() &&
            pf::DeleteEntities(attribs) != 0)
            return Report(E_FAIL, "weld-part attributes cannot be deleted", __LINE__);
    }
    if (pf::SetBodyFlags(body, kWeldPartBodyFlag) < 0) return Report(E_FAIL, "the body flag", __LINE__);
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces) != 0) return Report(E_FAIL, "the body's faces", __LINE__);
    for (int f : faces)
        if (FAILED(pf::ClearEntityFeatureId(f)) || FAILED(pf::SetEntityFeatureId(f, featureId_)))
            return Report(E_FAIL, "a face's naming id", __LINE__);
    if (version_ > 1 && FAILED(pf::FinishBodyNames(body))) return Report(E_FAIL, "the body's names", __LINE__);
    int id = featureId_;
    const HRESULT named =
        version_ == 0 ? pf::NameCopiedBody(body, domain_.Get(), featureId_) : pf::NameCopiedBody(body, domain_.Get(), &id, 0);
    if (FAILED(named)) return Report(E_FAIL, "the copied body cannot be named", __LINE__);
    if (pf::TransformCreate(matrix_, &transform_) != 0 || pf::BodyTransform(body, transform_, kWeldPartMoveTolerance) != 0)
        return Report(E_FAIL, "the body cannot be placed", __LINE__);
    return S_OK;
}

HRESULT WeldPartFeature::Work() {
    int body = 0;
    if (!post_ && pf::DebugFlag(kWeldPartDebugFlag)) {
        std::vector<int> bodies;
        HRESULT hr = pf::GetPartBodies(feature_.Get(), bodies);
        if (FAILED(hr)) return hr;
        if (bodies.empty()) return Report(E_FAIL, "the part has no body", __LINE__);
        resultBody_ = bodies.front();
        post_ = true;
        asFound_ = true;
        return S_OK;
    }
    if (!placed_) return Report(E_FAIL, "the member is not placed", __LINE__);
    HRESULT hr = S_OK;
    if (bodyObject_) {
        hr = pf::CopyMemberPartBody(Input(kWeldPartInMember)->object, bodyObject_, partition_, &body);
        if (FAILED(hr) || !body) return Report(E_FAIL, "the member's body cannot be copied", __LINE__);
    } else if (occurrence_) {
        if (FAILED(hr = CopyFromOccurrence(&body))) return hr;
    } else {
        return Report(E_FAIL, "no body to copy", __LINE__);
    }
    if (FAILED(hr = PrepareAndPlace(body))) return hr;
    resultBody_ = body;
    return S_OK;
}

void WeldPartFeature::Cleanup(HRESULT) {
    if (transform_) pf::DeleteIfAlive(transform_);
    transform_ = 0;
}

}  // namespace

}  // namespace weld

extern "C" HRESULT JMWeldPartAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                           IUnknown** copy, void* pass) {
    weld::WeldPartFeature feature(count, inputs, context, output, copy, pass);
    return feature.Run();
}
