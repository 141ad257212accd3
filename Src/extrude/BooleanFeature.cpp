// The boolean feature: the part's body combined with tool bodies of other
// part members (subtract, unite or intersect), or cut by a reference plane
// keeping one side; and the kernel boolean it issues.
#include <coreutil/errors.h>
#include <coreutil/stopwatch.h>
#include <coreutil/usertext.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_heavy.h>
#include <featutil/fu_journal.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extrude/ExtrudeEntries.h"
#include "extrude/RevolvedBooleanEntries.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

namespace {

const char* const kSource = "Boolfn";
const char* const kFunction = "JMBooleanFunction";
constexpr int kInputCount = 8;

constexpr double kSubtract = 130.0;
constexpr double kUnite = 131.0;
constexpr int kFeNoResultBody = 2450;
constexpr int kDebugJournal = 5;

// The version-10 option record of the boolean feature's kernel boolean.
// The record used to unite the pieces of one side of a plane cut differs in
// its function, its side token and in keeping the pieces in one body.
GM_boolean_o10_t BooleanOptions(int function, int sideToken, bool separatePieces) {
    return pf::BodyBooleanOptions(function, sideToken, true, true, separatePieces);
}

int BooleanFunctionOf(double operation) {
    if (operation == kSubtract) return GM_boolean_subtract;
    if (operation == kUnite) return GM_boolean_unite;
    return GM_boolean_intersect;
}

int SideTokenOf(double operation, double side) {
    if (operation != kSubtract) return GM_boolean_keep_both;
    if (side == 1.0) return GM_boolean_keep_front;
    if (side == 2.0) return GM_boolean_keep_back;
    return GM_boolean_keep_both;
}

// A tool element's body: its own body as a body owner, or the first entity
// of its selection. noBody is set for a reference plane as the first
// element, which has none (the plane cut takes its plane instead).
HRESULT ToolBodyOf(IUnknown* object, bool first, int* body, bool* noBody) {
    *body = 0;
    *noBody = false;
    TAG_LIST list;
    HRESULT hr = E_NOINTERFACE;
    {
        ComPtr<IJBodyOwner> owner;
        hr = object->QueryInterface(IJBodyOwner::iid, owner.AsOut());
        if (SUCCEEDED(hr) && owner) hr = owner->GetBodies(HostBodiesOwn, &list);
        else if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
    }
    if (hr == E_NOINTERFACE) {
        ComPtr<IJTopoProxy> proxy;
        hr = object->QueryInterface(IJTopoProxy::iid, proxy.AsOut());
        if (SUCCEEDED(hr) && proxy) hr = proxy->GetEntities(&list, nullptr, 0);
        else if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
        if (hr == E_NOINTERFACE && first && ComQuery<IJRefPlane>(object)) {
            *noBody = true;
            return S_OK;
        }
    }
    if (FAILED(hr)) return hr;
    if (list.Count() < 1 || !list[0]) return E_FAIL;
    *body = list[0];
    return S_OK;
}

}  // namespace

HRESULT JMApiBoolean(IUnknown* domain, int target, int toolCount, int* tools, double operation, double side,
                     int* featureError, int featureId) {
    if (!tools || !target) {
        if (*featureError == 0) *featureError = FsFeatureErrorFromKernelError(1);
        return E_FAIL;
    }
    if (!pf::GetAttdef(pf::Attdef::Mark)) {
        if (*featureError == 0) *featureError = FsFeatureErrorFromKernelError(9999);
        return E_FAIL;
    }
    GM_boolean_o10_t options = BooleanOptions(BooleanFunctionOf(operation), SideTokenOf(operation, side), true);

    bool journal = pf::DebugFlag(kDebugJournal);
    std::string name;
    if (journal) {
        name = pf::FeatureDebugName(domain, featureId) + "JMApiBoolean";
        FuJournalBooleanInputsN(&target, toolCount, tools, &options, name.c_str());
    }

    // The result stays in the box of the target united with the tools'.
    tb::frame::DeclareReach(target);
    for (int i = 0; i < toolCount; ++i) tb::frame::DeclareReach(tools[i]);
    std::vector<int> bodies;
    int err = pf::BodyBoolean(target, toolCount, tools, options, bodies);
    const int bodyCount = int(bodies.size());
    if (journal) FuJournalBooleanResult(err, name.c_str());

    if (err == GM_ERR_bool_accepted) err = 0;
    if (err) {
        GMerr(err, "FuBodyBoolean", kSource, __LINE__, "JMApiBoolean");
        *featureError = FsFeatureErrorFromKernelError(err);
        return E_FAIL;
    }
    if (bodyCount == 1) return S_OK;
    if (bodyCount == 0) {
        *featureError = kFeNoResultBody;
        return E_FAIL;
    }
    *featureError = FsFeatureErrorFromKernelError(0);
    if (*featureError == 0) *featureError = FsFeatureErrorFromKernelError(1);
    return E_FAIL;
}

namespace {

const tb::frame::RecomputeOptions& BooleanFeatureOptions() {
    static const tb::frame::RecomputeOptions options = [] {
        tb::frame::RecomputeOptions o;
        o.function = kFunction;
        o.inputCount = kInputCount;
        o.requireInput1 = true;
        o.input0QueryError = kFeatureErrorInput0;
        o.input1QueryError = kFeatureErrorInput1;
        o.resultKind = 0;
        o.recordNamingId = false;
        o.debugName = "bool2";
        return o;
    }();
    return options;
}

// The boolean feature on the recompute frame: input 1 is the target (a body
// owner), list input 2 the tools, inputs 4 and 5 the operation and the side.
class BooleanFeature : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override {
        watch_.SetFeature(featureTyped_.Get());
        return S_OK;
    }
    // The part domain comes from the target; a target the part services do
    // not know as a feature member gives it through the feature.
    HRESULT GetDomain(IUnknown** domain) override {
        if (SUCCEEDED(pf::GetFeatureDomain(Input1Ref()->object, domain)) && *domain) return S_OK;
        return pf::GetFeatureDomain(feature_.Get(), domain);
    }
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;

private:
    HRESULT CutByPlane(IJRefPlane* refPlane, JIDREF* toolRef);
    HRESULT CombineWithTools();

    // Software option 4204 comes back to its value on entry when the call ends.
    tb::frame::SoftwareOptionGuard optionGuard_{false};
    JMBooleanFeatureStopWatch watch_;
    bool deleteRedundant_ = false;
    int target_ = 0;
    std::vector<int> tools_;  // one per element that carries an object
    int toolElements_ = 0;
    JIDREF* toolRefs_ = nullptr;
    double operation_ = 0.0, side_ = 0.0;
    std::vector<int> copies_;  // tool copies not yet consumed by the boolean
    pf::PartitionMark rollbackMark_;
};

HRESULT BooleanFeature::PrepareWork() {
    if (version_ == 0 && IsMergePlanarFacesOptionOff(feature_.Get()))
        GM_SESSION_set_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, 1);
    {
        int value = 0;
        ComPtr<IJDocumentManager> manager;
        if (SUCCEEDED(ReGetOwningDocument(domain_.Get(), &manager)) && manager) {
            ComPtr<IJDocument> document = ComQuery<IJDocument>(manager.Get());
            if (!document || FAILED(FsGetBooleanTargetData(document.Get(), &value, 0))) value = 0;
        }
        deleteRedundant_ = value != 2 && static_cast<unsigned>(version_) >= 1u;
    }
    std::vector<int> bodies;
    const HRESULT asked = pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies);
    if (asked == pf::kForeignInput) {
        featureError_ = kFeatureErrorInput1;
        return E_FAIL;
    }
    if (FAILED(asked) || bodies.size() != 1 || !bodies[0]) return E_FAIL;
    target_ = bodies[0];

    // The tools: one body per element that carries an object. Elements
    // without an object are left out of the tool array.
    toolRefs_ = List(2, &toolElements_);
    if (toolElements_ < 1 || !toolRefs_) {
        featureError_ = kFeatureErrorInput1;
        return E_FAIL;
    }
    watch_.StartToolTiming();
    for (int i = 0; i < toolElements_; ++i) {
        if (!toolRefs_[i].object) continue;
        int body = 0;
        bool noBody = false;
        if (FAILED(ToolBodyOf(toolRefs_[i].object, i == 0, &body, &noBody))) return E_FAIL;
        if (noBody) continue;
        // A tool of another document or partition is never combined with the part.
        if (!pf::InOwnPart({body})) {
            HRerrEx(pf::kForeignInput, "A tool body belongs to another part.", kSource, __LINE__, kFunction);
            featureError_ = kFeatureErrorInput1;
            return E_FAIL;
        }
        pf::DebugCheckBody(body, "target");
        tools_.push_back(body);
    }
    return S_OK;
}

HRESULT BooleanFeature::Work() {
    // Operation and side.
    for (int i : {4, 5}) {
        JIDREF* ref = Input(i);
        if (!ref) continue;
        ComPtr<IJValue> value;
        if (FAILED(GetInterfaceFromLPJIDREF(ref, &IJValue::iid, value.AsOut()))) return E_NOINTERFACE;
        if (FAILED(value->GetValue(i == 4 ? &operation_ : &side_))) return E_FAIL;
    }

    pf::DebugCheckBody(target_, "bool2");
    NoteFaceCountBefore(target_);
    // A cut by a plane keeps a piece of the target.
    tb::frame::DeclareReach(target_);

    if (!toolRefs_[0].object) {
        HRerrEx(E_FAIL, "Missing Tool Body.", kSource, __LINE__, kFunction);
        return Fail(kFeatureErrorFirstListEmpty);
    }
    HRESULT hr = S_OK;
    if (ComPtr<IJRefPlane> refPlane = ComQuery<IJRefPlane>(toolRefs_[0].object)) hr = CutByPlane(refPlane.Get(), &toolRefs_[0]);
    else hr = CombineWithTools();
    if (FAILED(hr)) return hr;

    watch_.LogTimes();
    if (deleteRedundant_) pf::TopolDeleteRedundant(resultBody_);
    return S_OK;
}

// Cut by the reference plane, keeping one side.
HRESULT BooleanFeature::CutByPlane(IJRefPlane* refPlane, JIDREF* toolRef) {
    watch_.StopToolTiming();
    watch_.StartBooleanTiming();
    if (operation_ != kSubtract) {
        HRerrEx(E_FAIL, "Incorrect Boolean type - a Reference Plane must use subtract.", kSource, __LINE__,
                kFunction);
        return Fail(kFeatureErrorGeneric);  // an operation a plane cannot carry out
    }
    HostPlaneRecord planeRecord{};
    HRESULT hr = refPlane->GetPlane(&planeRecord, nullptr);
    if (FAILED(hr)) {
        HRerrEx(hr, nullptr, kSource, __LINE__, kFunction);
        featureError_ = kFeatureErrorGeneric;
        return hr;
    }
    tagGPosition origin{planeRecord.origin[0], planeRecord.origin[1], planeRecord.origin[2]};
    tagGUnitVector normal{planeRecord.normal[0], planeRecord.normal[1], planeRecord.normal[2]};
    tagGUnitVector reversed = McNegateUnitVector(normal);
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = FsBuildGMPosition(&origin);
    sf.basis_set.axis = FsBuildGMUnitVector(&normal);
    sf.basis_set.ref_direction = FsBuildGMUnitVector(&reversed);
    pf::TempEntity plane;
    if (GM_PLANE_create(&sf, plane.Out()) != GM_ERR_OK) {
        HRerrEx(E_FAIL, "GM_PLANE_create failed", kSource, __LINE__, kFunction);
        return Fail(kFeatureErrorGeneric);
    }
    GM_section_o_t sectionOptions{};
    sectionOptions.o_t_version = 4;
    sectionOptions.token_a = GM_section_token_a;
    sectionOptions.reserved = 0;
    sectionOptions.flag_a = sectionOptions.flag_b = sectionOptions.flag_c = 1;
    sectionOptions.token_b = GM_section_token_b;
    sectionOptions.tolerance = 1e-5;
    sectionOptions.tolerance_b = 0.0;
    sectionOptions.flag_d = sectionOptions.flag_e = 0;
    GM_section_r_t section{};
    int err = GM_BODY_section_with_surf(target_, plane.Tag(), &sectionOptions, &section);
    plane.Reset();
    if (err) {
        HRerrEx(E_FAIL, "GM_BODY_section_with_surf() failed!", kSource, __LINE__, kFunction);
        return E_FAIL;
    }
    std::vector<int> firstList(section.front, section.front + section.n_front);
    std::vector<int> secondList(section.back, section.back + section.n_back);
    GM_section_r_f(&section);

    int a = 0, b = 0;
    if (FAILED(FsBooleanPrepare(toolRef->object, &a, &b))) return E_FAIL;

    const GM_boolean_o10_t unite = BooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false);
    for (std::vector<int>* pieces : {&firstList, &secondList}) {
        if (pieces->size() < 2) continue;
        std::vector<int> out;
        err = pf::BodyBoolean((*pieces)[0], int(pieces->size()) - 1, pieces->data() + 1, unite, out);
        if (err && err != GM_ERR_bool_accepted) {
            HRerrEx(E_FAIL, "Boolean failed!", kSource, __LINE__, kFunction);
            return E_FAIL;
        }
        pieces->erase(pieces->begin() + 1, pieces->end());
    }

    int kept = 0;
    if (side_ == 2.0 && !secondList.empty()) {
        kept = secondList[0];
        for (int piece : firstList) pf::Delete(piece);
    } else if (side_ == 1.0 && !firstList.empty()) {
        kept = firstList[0];
        for (int piece : secondList) pf::Delete(piece);
    } else {
        HRerrEx(E_FAIL, "Subtracting would consume entire part!", kSource, __LINE__, kFunction);
        featureError_ = kFeNoResultBody;
        return E_FAIL;
    }
    if (FAILED(FsBooleanFinish(kept, domain_.Get(), featureId_))) return E_FAIL;
    featureError_ = kFeatureErrorNamedFaceCountChanged;
    watch_.StopBooleanTiming();
    resultBody_ = kept;
    return S_OK;
}

// Boolean of the part's body with named copies of the tools.
HRESULT BooleanFeature::CombineWithTools() {
    for (int& tool : tools_) {
        int copy = 0;
        if (pf::Copy(tool, &copy) != GM_ERR_OK) return E_FAIL;
        copies_.push_back(copy);
        tool = copy;
        HRESULT hr = NmRemoveNamesOfClass(copy, GM_CLASS_edge, 1);
        if (hr != 0) return FAILED(hr) ? hr : E_FAIL;
        if (FAILED(hr = NmPrepareBodyNames(copy)) || FAILED(hr = NmStampNamesWithFeature(copy, featureId_, 1)) ||
            FAILED(hr = NmNameCopiedBody(copy, 0, domain_.Get(), &featureId_, target_, 0)) ||
            FAILED(hr = NmFinishBodyNames(copy)))
            return hr;
        if (operation_ == kSubtract && FuPrepareToolBody(copy) != 0) return E_FAIL;
    }
    watch_.StopToolTiming();
    watch_.StartBooleanTiming();

    if (operation_ == kUnite && !tools_.empty()) {
        int type = 0;
        if (pf::BodyAskType(tools_[0], &type) != GM_ERR_OK) return E_FAIL;
        if (type == GM_BODY_type_sheet && rollbackMark_.Make(bracket_.Partition()) != GM_ERR_OK) return E_FAIL;
    }
    HRESULT hr = JMApiBoolean(domain_.Get(), target_, int(tools_.size()), tools_.empty() ? nullptr : tools_.data(),
                              operation_, side_, &featureError_, featureId_);
    if (FAILED(hr) && operation_ == kUnite && rollbackMark_) {
        // A sheet the kernel would not unite is tried once more facing the
        // other way.
        if (rollbackMark_.Goto() != 0) return E_FAIL;
        GM_BODY_reverse_orientation(tools_[0]);
        featureError_ = 0;
        hr = JMApiBoolean(domain_.Get(), target_, int(tools_.size()), tools_.data(), operation_, side_,
                          &featureError_, featureId_);
    }
    if (FAILED(hr)) return hr;
    copies_.clear();  // consumed by the boolean
    watch_.StopBooleanTiming();
    resultBody_ = target_;
    return S_OK;
}

void BooleanFeature::Cleanup(HRESULT status) {
    // Copies of the tools a failed boolean left behind are deleted.
    for (int copy : copies_) pf::DeleteIfAlive(copy);
    copies_.clear();
    rollbackMark_.Delete();
    if (FAILED(status) && resultBody_ && !pf::IsEntity(resultBody_)) resultBody_ = 0;
}

}  // namespace

extern "C" HRESULT JMBooleanFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                     IUnknown** propertyCopy, void* spare) {
    BooleanFeature feature(BooleanFeatureOptions(), count, args, context, output, propertyCopy, spare);
    return feature.Run();
}
