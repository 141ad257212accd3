/*
 * Registers two compute functions for tests: one extrudes a profile, alone or into a target body,
 * and the other changes the part and then fails on purpose. Both check the input count, gather the
 * feature's context, open a partition edit, do their work, tidy and close the edit, and post one
 * result record. The order matters: the post passes on the end mark that closing the edit fills
 * in. A refusal before the edit opens posts too, but has no edit to close.
 */
#include "test_features.h"

#include <featsvc/featsvc.h>
#include <featsvc/fs_extrude.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cstdlib>
#include <mutex>

namespace {

// The partition of an entity (or the partition itself).
int partitionOf(int entity) {
    GM_logical_t is = 0;
    if (GM_PARTITION_is(entity, &is) == GM_ERR_OK && is) return entity;
    GM_tag_t p = 0;
    GM_ENTITY_ask_partition(entity, &p);
    return p;
}

// Holds the feature and domain references that Gather takes. The destructor releases whichever
// were obtained, so an early return after a partial Gather needs no clean-up of its own.
struct Context {
    IUnknown* feature = nullptr;
    IUnknown* domain = nullptr;
    int featureId = 0;
    int version = 0;
    int partEntity = 0;
    ~Context() {
        if (domain) domain->Release();
        if (feature) feature->Release();
    }
    // Reads inputs[0] without a count, so the caller checks the count first. Fields filled before
    // a failing step keep their values, which lets the caller still post with the feature;
    // featureId stays 0 if the failure comes earlier than its query.
    HRESULT Gather(AssocArg* inputs, IJAssocOutput* output) {
        JIDREF& r0 = inputs[0].ref;
        if (!r0.object) return E_FAIL;
        if (FAILED(r0.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&feature)))) return E_FAIL;
        if (!output || FAILED(output->RecordOutput(r0.object, &r0.iid))) return E_FAIL;
        if (FAILED(FsGetFeatureDomain(feature, &domain, 1))) return E_FAIL;
        ComPtr<IJPartBody> part = ComQuery<IJPartBody>(domain);
        if (!part || FAILED(part->GetBody(&partEntity)) || FAILED(part->CheckReady())) return E_FAIL;
        if (FAILED(NmGetFeatureId(feature, &featureId))) return E_FAIL;
        if (FAILED(FsGetFeatureVersion(feature, &version, 0))) return E_FAIL;
        if (FAILED(FsEnterFeatureContext(feature))) return E_FAIL;
        return S_OK;
    }
};

void Post(HRESULT* hr, IUnknown* input1, IUnknown* feature, int entity, int kind, int featureId, int* endMark,
          int featureError) {
    FeatureResultBody record;
    record.resultEntity = entity;
    record.resultKind = kind;
    record.SetNamingId(featureId);
    FsPostFeatureResult(hr, input1, feature, 1, &record, endMark, featureError, 0);
}

// Inputs are the feature, an optional target, the profile and the distance. Without a target body
// the extrusion itself becomes the result; with one it is combined into that body.
HRESULT TestExtrudeFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**, void*) {
    HRESULT hr = S_OK;
    int endMark = 0, featureError = 0, result = 0;
    if (count != kTestExtrudeInputs) {
        Post(&hr, nullptr, nullptr, 0, 0, 0, &endMark, 0);
        return JM_E_RECOMPUTE_FAILED;
    }
    Context ctx;
    IUnknown* target = inputs[1].ref.object;
    if (FAILED(ctx.Gather(inputs, output))) {
        hr = E_FAIL;
        // Error 14 goes out only when the feature slot is empty; other Gather failures post 0.
        Post(&hr, target, ctx.feature, 0, 0x10000, ctx.featureId, &endMark, inputs[0].ref.object ? 0 : 14);
        return JM_E_RECOMPUTE_FAILED;
    }
    int targetBody = 0;
    if (target) {
        ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(target);
        TAG_LIST bodies;
        if (owner && SUCCEEDED(owner->GetBodies(HostBodiesTarget, &bodies)) && bodies.ValidCount() > 0)
            targetBody = bodies[0];
    }
    // New geometry has to land beside the body it will join, so the target's partition wins over
    // the part's.
    int partition = partitionOf(targetBody ? targetBody : ctx.partEntity);
    GM_tag_t previous = 0;
    GM_SESSION_ask_curr_partition(&previous);
    GM_PARTITION_set_current(partition);
    int startMark = 0;
    if (FAILED(FsBeginPartitionEdit(partition, 1, &startMark))) {
        hr = E_FAIL;
        GM_PARTITION_set_current(previous);
        Post(&hr, target, ctx.feature, 0, 0x10000, ctx.featureId, &endMark, 11);
        return JM_E_RECOMPUTE_FAILED;
    }
    int kernel = GM_ERR_OK;
    // A single-pass loop: break leaves for the shared clean-up below, so the opened edit is closed
    // on failure as well.
    do {
        double distance = 0.0;
        ComPtr<IJValue> value = ComQuery<IJValue>(inputs[3].ref.object);
        // The lower bound also refuses zero and negative distances: -5 gives error 18 before any
        // wire is made.
        if (!value || FAILED(value->GetValue(&distance)) || distance < 1e-8) {
            featureError = 18;
            hr = E_FAIL;
            break;
        }
        int wire = 0;
        if (FAILED(NmCreateNamedProfileWire(ctx.domain, inputs[2].ref.object, ctx.feature, &wire, 1, 0, 0, 0))) {
            featureError = 13;
            hr = E_FAIL;
            break;
        }
        // Stays +z when the profile offers no plane or no record.
        tagGUnitVector normal{0, 0, 1};
        if (ComPtr<IJPlane> plane = ComQuery<IJPlane>(inputs[2].ref.object)) {
            HostPlaneRecord* rec = nullptr;
            if (SUCCEEDED(plane->GetPlane(&rec)) && rec) normal = tagGUnitVector{rec->normal[0], rec->normal[1], rec->normal[2]};
            std::free(rec);
        }
        int capA = 0, capB = 0, nSides = 0;
        int* sides = nullptr;
        int* sources = nullptr;
        kernel = FsExtrudeProfile(wire, &normal, distance, ctx.domain, ctx.featureId, targetBody, &capA, &capB,
                                  &nSides, &sides, &sources, nullptr, 0, 0);
        if (kernel == GM_ERR_OK &&
            FAILED(NmNameEntities(ctx.domain, nSides, sides, sources, capA, capB, ctx.featureId, wire)))
            featureError = 12;
        // Naming reads both arrays, so they are freed after it, yet before the break so that a
        // failed extrusion releases them too.
        if (sides) GM_MEMORY_free(sides);
        if (sources) GM_MEMORY_free(sources);
        if (kernel != GM_ERR_OK || featureError) break;
        // From here on the wire's tag stands for the extruded body, as the boolean's tool or as
        // the result.
        int tool = wire;
        if (targetBody) {
            GUserText label("TestExtrude");
            kernel = FsBooleanBodies(&tool, &targetBody, 15903, &label);
            if (kernel != GM_ERR_OK) break;
            result = targetBody;
        } else {
            result = tool;
        }
        if (FAILED(NmNameResultBody(ctx.domain, result, ctx.featureId, 1, 1))) featureError = 12;
        if (!FsDebugCheckBody(result, "TestExtrude")) featureError = 51;
    } while (false);
    // The kernel status is translated only when no step has set its own error. The next line then
    // turns either kind into a failed hr.
    if (kernel != GM_ERR_OK && featureError == 0) featureError = FsFeatureErrorFromKernelError(kernel);
    if (featureError && SUCCEEDED(hr)) hr = E_FAIL;
    FsTidyPartition(partition);
    FsEndPartitionEdit(partition, &endMark, 1, 0, startMark);
    if (previous && previous != partition) GM_PARTITION_set_current(previous);
    // A failure posts entity 0 even if a result was built, as when the body check sets error 51.
    Post(&hr, target, ctx.feature, FAILED(hr) ? 0 : result, 0x10000, ctx.featureId, &endMark, featureError);
    return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
}

// Makes the change chosen by input 1 inside an open edit, then fails, so a test can see what
// becomes of a part already altered.
HRESULT TestFailAfterChangeFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                    void*) {
    HRESULT hr = S_OK;
    int endMark = 0;
    if (count != 2) {
        Post(&hr, nullptr, nullptr, 0, 0, 0, &endMark, 0);
        return JM_E_RECOMPUTE_FAILED;
    }
    Context ctx;
    if (FAILED(ctx.Gather(inputs, output))) {
        hr = E_FAIL;
        Post(&hr, nullptr, ctx.feature, 0, 0, ctx.featureId, &endMark, 0);
        return JM_E_RECOMPUTE_FAILED;
    }
    double what = 0;
    if (ComPtr<IJValue> v = ComQuery<IJValue>(inputs[1].ref.object)) v->GetValue(&what);
    int body = ctx.partEntity;
    int partition = partitionOf(body);
    int startMark = 0;
    if (FAILED(FsBeginPartitionEdit(partition, 1, &startMark))) {
        hr = E_FAIL;
        Post(&hr, nullptr, ctx.feature, 0, 0, ctx.featureId, &endMark, 11);
        return JM_E_RECOMPUTE_FAILED;
    }
    // The value is truncated, so 2.9 selects case 2. A missing value reads as 0 and, like other
    // unlisted numbers, changes nothing before the failure.
    switch (static_cast<int>(what)) {
        case 1: GM_ENTITY_delete(1, &body); break;
        case 2: {
            GM_tag_t t = 0;
            GM_TRANSF_create_translation(GM_vector_t{{1, 2, 3}}, &t);
            GM_BODY_transform(body, t, 1e-6, nullptr, nullptr);
            break;
        }
        case 3: {
            int label = 0;
            FuGetLabelAttdef(&label);
            TAG_LIST faces;
            FuAskTopolOfClass(body, GM_CLASS_face, &faces);
            for (int i = 0; i < faces.Count(); ++i) FuSetLabel(label, 99, faces[i]);
            break;
        }
    }
    // No kernel call returned this status; it is set by hand to send the failure through the usual
    // translation.
    int kernel = GM_ERR_bad_tag;  // the step that fails
    int featureError = FsFeatureErrorFromKernelError(kernel);
    hr = E_FAIL;
    FsTidyPartition(partition);
    FsEndPartitionEdit(partition, &endMark, 1, 0, startMark);
    Post(&hr, nullptr, ctx.feature, body, 0, ctx.featureId, &endMark, featureError);
    return JM_E_RECOMPUTE_FAILED;
}

}  // namespace

// May be called repeatedly; the once flag lets the registration run a single time per process.
void RegisterTestFeatures() {
    static std::once_flag once;
    std::call_once(once, [] {
        ReRegisterComputeFunction("TestExtrudeFunction", TestExtrudeFunction);
        ReRegisterComputeFunction("TestFailAfterChangeFunction", TestFailAfterChangeFunction);
    });
}
