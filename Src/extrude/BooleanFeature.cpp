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
#include "frame/RecomputeFrame.h"

namespace {

const char* const kSource = "Boolfn";
const char* const kFunction = "JMBooleanFunction";
constexpr int kInputCount = 8;

constexpr double kSubtract = 130.0;
constexpr double kUnite = 131.0;
constexpr int kFeNoResultBody = 2450;
constexpr int kEdgeClass = 5002;
constexpr int kDebugJournal = 5;

// The version-10 option record of the boolean feature's kernel boolean.
// The record used to unite the pieces of one side of a plane cut differs in
// its function, its side token and in keeping the pieces in one body.
void FillBooleanOptions(GM_boolean_o10_t* o, int function, int sideToken, bool separatePieces) {
    *o = GM_boolean_o10_t{};
    o->o_t_version = 10;
    o->function = function;
    o->reserved_int[0] = 0;
    o->reserved_int[1] = 0;
    o->check_result = 1;
    o->flag_b = 0;
    o->flag_c = 0;
    o->side = sideToken;
    o->selective = 1;
    o->separate_pieces = separatePieces ? 1 : 0;
    o->token_b = 21801;
    o->tolerance = 1e-5;
    o->tolerance_b = 0.0;
    o->flag_d = o->flag_e = o->flag_f = 0;
    const int tokens[6] = {22780, 22780, 22832, 22832, 22922, 23160};
    for (int i = 0; i < 6; ++i) o->tokens[i] = tokens[i];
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

void DeleteEntity(int entity) { GM_ENTITY_delete(1, &entity); }

bool Alive(int entity) {
    GM_logical_t is = 0;
    return entity && GM_ENTITY_is(entity, &is) == GM_ERR_OK && is;
}

int FaceCount(int body) {
    int n = 0;
    int* faces = nullptr;
    int err = GM_BODY_ask_faces(body, &n, &faces);
    if (faces) GM_MEMORY_free(faces);
    return err == GM_ERR_OK ? n : -1;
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
    int attdef = 0;
    FuGetMarkAttdef(&attdef);
    if (!attdef) {
        if (*featureError == 0) *featureError = FsFeatureErrorFromKernelError(9999);
        return E_FAIL;
    }
    GM_boolean_o10_t options;
    FillBooleanOptions(&options, BooleanFunctionOf(operation), SideTokenOf(operation, side), true);

    bool journal = FuAskDebugFlag(kDebugJournal) != 0;
    std::string name;
    if (journal) {
        GUserText text;
        FsGetFeatureDebugName(domain, featureId, &text, 1);
        name = std::string(text.c_str()) + "JMApiBoolean";
        FuJournalBooleanInputsN(&target, toolCount, tools, &options, name.c_str());
    }

    int bodyCount = 0;
    int* bodies = nullptr;
    int err = FuBodyBoolean(target, toolCount, tools, &options, &bodyCount, &bodies);
    if (bodies) GM_MEMORY_free(bodies);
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

extern "C" HRESULT JMBooleanFunction(int count, AssocArg* args, IUnknown* /*context*/, IUnknown* output,
                                     IUnknown** /*propertyCopy*/, void* /*spare*/) {
    // Software option 4204 comes back to its value on entry when the call ends.
    tb::frame::SoftwareOptionGuard optionGuard(false);

    HRESULT status = S_OK;
    int featureError = 0;
    int endMark = 0;
    int resultBody = 0;
    ComPtr<IUnknown> featureTyped, targetTyped;

    auto post = [&]() {
        FeatureResultBody record;
        record.resultEntity = resultBody;
        FsPostFeatureResult(&status, targetTyped.Get(), featureTyped.Get(), 1, &record, &endMark, featureError, 0);
        return FAILED(status) ? JM_E_RECOMPUTE_FAILED : status;
    };

    // A wrong input count is reported and the empty results are posted.
    if (count != kInputCount || !args) {
        HRerrEx(E_INVALIDARG, "Wrong number of inputs to JMBooleanFunction!", kSource, __LINE__, kFunction);
        status = E_INVALIDARG;
        post();
        return JM_E_RECOMPUTE_FAILED;
    }
    auto single = [&](int i) -> JIDREF* { return args[i].ref.object ? &args[i].ref : nullptr; };

    ComPtr<IUnknown> feature, domain;
    JMBooleanFeatureStopWatch watch;
    int version = 0, featureId = 0, partEntity = 0, target = 0;
    bool deleteRedundant = false;
    std::vector<int> tools;  // one per element that carries an object
    int toolElements = 0;
    JIDREF* toolRefs = nullptr;
    int partition = 0, previous = 0, startMark = 0;
    bool bracketOpen = false, switched = false;
    int facesBefore = 0;
    double operation = 0.0, side = 0.0;
    std::vector<int> copies;  // tool copies not yet consumed by the boolean
    int rollbackMark = 0;

    auto fail = [&](int code) {
        if (code) featureError = code;
        status = E_FAIL;
    };

    do {
        // The feature.
        JIDREF* featureRef = single(0);
        if (!featureRef || FAILED(GetInterfaceFromLPJIDREF(featureRef, &featureRef->iid, featureTyped.AsOut()))) {
            fail(14);
            break;
        }
        watch.SetFeature(featureTyped.Get());
        {
            // The output argument is the host's output interface itself.
            auto* out = static_cast<IJAssocOutput*>(output);
            if (!out || FAILED(out->RecordOutput(featureRef->object, &featureRef->iid))) { fail(0); break; }
        }
        if (FAILED(featureRef->object->QueryInterface(IID_IUnknown, feature.AsOut())) || !feature) { fail(0); break; }
        {
            ComPtr<IJFeatureVersion> fv = ComQuery<IJFeatureVersion>(feature.Get());
            if (fv) fv->GetVersion(&version);
        }
        if (version == 0 && IsMergePlanarFacesOptionOff(feature.Get()))
            GM_SESSION_set_software_option(4204, 1);

        // The target and the part.
        JIDREF* targetRef = single(1);
        if (!targetRef || FAILED(GetInterfaceFromLPJIDREF(targetRef, &targetRef->iid, targetTyped.AsOut()))) {
            fail(15);
            break;
        }
        // The part domain comes from the target; a target the part services
        // do not know as a feature member gives it through the feature.
        if ((FAILED(FsGetFeatureDomain(targetRef->object, &domain, 1)) || !domain) &&
            (FAILED(FsGetFeatureDomain(feature.Get(), &domain, 1)) || !domain)) {
            fail(0);
            break;
        }
        {
            int value = 0;
            ComPtr<IJDocumentManager> manager;
            if (SUCCEEDED(ReGetOwningDocument(domain.Get(), &manager)) && manager) {
                ComPtr<IJDocument> document = ComQuery<IJDocument>(manager.Get());
                if (!document || FAILED(FsGetBooleanTargetData(document.Get(), &value, 0))) value = 0;
            }
            deleteRedundant = value != 2 && static_cast<unsigned>(version) >= 1u;
        }
        {
            ComPtr<IJPartBody> part = ComQuery<IJPartBody>(domain.Get());
            if (!part || FAILED(part->CheckReady()) || FAILED(part->GetBody(&partEntity)) || !partEntity) {
                fail(0);
                break;
            }
        }
        if (FAILED(NmGetFeatureId(feature.Get(), &featureId))) { fail(0); break; }
        {
            ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(targetTyped.Get());
            TAG_LIST bodies;
            if (!owner || FAILED(owner->GetBodies(HostBodiesTarget, &bodies)) || bodies.Count() != 1 || !bodies[0]) {
                fail(0);
                break;
            }
            target = bodies[0];
        }

        // The tools: one body per element that carries an object. Elements
        // without an object are left out of the tool array.
        toolElements = args[2].list.count;
        toolRefs = toolElements > 0 ? args[2].list.elements : nullptr;
        if (toolElements < 1 || !toolRefs) { fail(15); break; }
        watch.StartToolTiming();
        bool toolsOk = true;
        for (int i = 0; i < toolElements; ++i) {
            if (!toolRefs[i].object) continue;
            int body = 0;
            bool noBody = false;
            if (FAILED(ToolBodyOf(toolRefs[i].object, i == 0, &body, &noBody))) {
                toolsOk = false;
                break;
            }
            if (noBody) continue;
            FsDebugCheckBody(body, "target");
            tools.push_back(body);
        }
        if (!toolsOk) { fail(0); break; }

        if (FAILED(FsEnterFeatureContext(feature.Get()))) { fail(0); break; }

        // The change bracket on the part's partition.
        partition = tb::frame::SwitchToEntityPartition(partEntity, &previous);
        switched = true;
        if (!partition || FAILED(FsBeginPartitionEdit(partition, 1, &startMark))) { fail(11); break; }
        bracketOpen = true;

        // Operation and side.
        bool valuesOk = true;
        for (int i : {4, 5}) {
            JIDREF* ref = single(i);
            if (!ref) continue;
            ComPtr<IJValue> value;
            if (FAILED(GetInterfaceFromLPJIDREF(ref, &IJValue::iid, value.AsOut()))) {
                status = E_NOINTERFACE;
                valuesOk = false;
                break;
            }
            if (FAILED(value->GetValue(i == 4 ? &operation : &side))) {
                status = E_FAIL;
                valuesOk = false;
                break;
            }
        }
        if (!valuesOk) break;

        FsDebugCheckBody(target, "bool2");
        facesBefore = FaceCount(target);

        if (!toolRefs[0].object) {
            HRerrEx(E_FAIL, "Missing Tool Body.", kSource, __LINE__, kFunction);
            fail(0);
            break;
        }

        ComPtr<IJRefPlane> refPlane = ComQuery<IJRefPlane>(toolRefs[0].object);
        if (refPlane) {
            // Cut by the reference plane, keeping one side.
            watch.StopToolTiming();
            watch.StartBooleanTiming();
            if (operation != kSubtract) {
                HRerrEx(E_FAIL, "Incorrect Boolean type - a Reference Plane must use subtract.", kSource, __LINE__,
                        kFunction);
                fail(0);
                break;
            }
            HostPlaneRecord planeRecord{};
            HRESULT hr = refPlane->GetPlane(&planeRecord, nullptr);
            if (FAILED(hr)) {
                HRerrEx(hr, nullptr, kSource, __LINE__, kFunction);
                status = hr;
                break;
            }
            tagGPosition origin{planeRecord.origin[0], planeRecord.origin[1], planeRecord.origin[2]};
            tagGUnitVector normal{planeRecord.normal[0], planeRecord.normal[1], planeRecord.normal[2]};
            tagGUnitVector reversed = McNegateUnitVector(normal);
            GM_PLANE_sf_t sf{};
            sf.basis_set.location = FsBuildGMPosition(&origin);
            sf.basis_set.axis = FsBuildGMUnitVector(&normal);
            sf.basis_set.ref_direction = FsBuildGMUnitVector(&reversed);
            int plane = 0;
            int err = GM_PLANE_create(&sf, &plane);
            if (err) {
                HRerrEx(E_FAIL, "GM_PLANE_create failed", kSource, __LINE__, kFunction);
                fail(0);
                break;
            }
            GM_section_o_t sectionOptions{};
            sectionOptions.o_t_version = 4;
            sectionOptions.token_a = 18202;
            sectionOptions.reserved = 0;
            sectionOptions.flag_a = sectionOptions.flag_b = sectionOptions.flag_c = 1;
            sectionOptions.token_b = 21811;
            sectionOptions.tolerance = 1e-5;
            sectionOptions.tolerance_b = 0.0;
            sectionOptions.flag_d = sectionOptions.flag_e = 0;
            GM_section_r_t section{};
            err = GM_BODY_section_with_surf(target, plane, &sectionOptions, &section);
            if (Alive(plane)) DeleteEntity(plane);
            if (err) {
                HRerrEx(E_FAIL, "GM_BODY_section_with_surf() failed!", kSource, __LINE__, kFunction);
                fail(0);
                break;
            }
            std::vector<int> firstList(section.front, section.front + section.n_front);
            std::vector<int> secondList(section.back, section.back + section.n_back);
            GM_section_r_f(&section);

            int a = 0, b = 0;
            if (FAILED(FsBooleanPrepare(toolRefs[0].object, &a, &b))) { fail(0); break; }

            GM_boolean_o10_t unite;
            FillBooleanOptions(&unite, GM_boolean_unite, GM_boolean_keep_both, false);
            bool uniteOk = true;
            for (std::vector<int>* pieces : {&firstList, &secondList}) {
                if (pieces->size() < 2) continue;
                int n = 0;
                int* out = nullptr;
                err = FuBodyBoolean((*pieces)[0], int(pieces->size()) - 1, pieces->data() + 1, &unite, &n, &out);
                if (out) GM_MEMORY_free(out);
                if (err && err != GM_ERR_bool_accepted) {
                    uniteOk = false;
                    break;
                }
                pieces->resize(1);
            }
            if (!uniteOk) {
                HRerrEx(E_FAIL, "Boolean failed!", kSource, __LINE__, kFunction);
                fail(0);
                break;
            }

            int kept = 0;
            if (side == 2.0 && !secondList.empty()) {
                kept = secondList[0];
                for (int piece : firstList) DeleteEntity(piece);
            } else if (side == 1.0 && !firstList.empty()) {
                kept = firstList[0];
                for (int piece : secondList) DeleteEntity(piece);
            } else {
                HRerrEx(E_FAIL, "Subtracting would consume entire part!", kSource, __LINE__, kFunction);
                fail(kFeNoResultBody);
                break;
            }
            if (FAILED(FsBooleanFinish(kept, domain.Get(), featureId))) { fail(0); break; }
            featureError = 137;
            watch.StopBooleanTiming();
            resultBody = kept;
        } else {
            // Boolean of the part's body with named copies of the tools.
            for (int& tool : tools) {
                int copy = 0;
                if (GM_ENTITY_copy(tool, &copy) != GM_ERR_OK) {
                    status = E_FAIL;
                    break;
                }
                copies.push_back(copy);
                tool = copy;
                HRESULT hr = NmRemoveNamesOfClass(copy, kEdgeClass, 1);
                if (hr != 0) { status = FAILED(hr) ? hr : E_FAIL; break; }
                if (FAILED(hr = NmPrepareBodyNames(copy)) || FAILED(hr = NmStampNamesWithFeature(copy, featureId, 1)) ||
                    FAILED(hr = NmNameCopiedBody(copy, 0, domain.Get(), &featureId, target, 0)) ||
                    FAILED(hr = NmFinishBodyNames(copy))) {
                    status = hr;
                    break;
                }
                if (operation == kSubtract && FuPrepareToolBody(copy) != 0) {
                    status = E_FAIL;
                    break;
                }
            }
            if (FAILED(status)) break;
            watch.StopToolTiming();
            watch.StartBooleanTiming();

            if (operation == kUnite && !tools.empty()) {
                int type = 0;
                if (GM_BODY_ask_type(tools[0], &type) != GM_ERR_OK) { fail(0); break; }
                if (type == GM_BODY_type_sheet && GM_PARTITION_make_pmark(partition, &rollbackMark) != GM_ERR_OK) {
                    rollbackMark = 0;
                    fail(0);
                    break;
                }
            }
            HRESULT hr = JMApiBoolean(domain.Get(), target, int(tools.size()), tools.empty() ? nullptr : tools.data(),
                                      operation, side, &featureError, featureId);
            if (FAILED(hr) && operation == kUnite && rollbackMark) {
                // A sheet the kernel would not unite is tried once more
                // facing the other way.
                if (FuGotoPmark(rollbackMark, 0) != 0) { fail(0); break; }
                GM_BODY_reverse_orientation(tools[0]);
                featureError = 0;
                hr = JMApiBoolean(domain.Get(), target, int(tools.size()), tools.data(), operation, side,
                                  &featureError, featureId);
            }
            if (FAILED(hr)) {
                status = hr;
                break;
            }
            copies.clear();  // consumed by the boolean
            watch.StopBooleanTiming();
            resultBody = target;
        }

        // Naming and checks of the result.
        watch.LogTimes();
        if (deleteRedundant) GM_TOPOL_delete_redundant(resultBody);
        HRESULT hr = NmNameResultBody(domain.Get(), resultBody, featureId, 1, 1);
        if (FAILED(hr)) {
            featureError = 12;
            status = hr;
            break;
        }
        FsDebugCheckBody(resultBody, "bool2");
        if (featureError == 0) {
            TAG_LIST faces;
            if (FAILED(NmAskFacesOfFeature(resultBody, featureId, &faces))) {
                fail(51);
                break;
            }
            if (faces.Count() == 0 && FaceCount(resultBody) != facesBefore) featureError = 137;
        }
    } while (false);

    // Copies of the tools a failed boolean left behind are deleted.
    for (int copy : copies)
        if (Alive(copy)) DeleteEntity(copy);
    if (rollbackMark) GM_PMARK_delete(rollbackMark);

    if (bracketOpen) {
        FsTidyPartition(partition);
        HRESULT hr = FsEndPartitionEdit(partition, &endMark, 1, 0, startMark);
        if (FAILED(hr) && !FAILED(status)) status = hr;
    }
    if (switched && previous) GM_PARTITION_set_current(previous);
    if (FAILED(status) && resultBody && !Alive(resultBody)) resultBody = 0;
    return post();
}
