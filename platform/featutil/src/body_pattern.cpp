// The heavy calls of the body pattern.
#include "featutil/fu_body_pattern.h"

#include <gmkernel/gm.h>

#include "heavy_call.h"

namespace {

// Whether the kernel refused the arguments themselves rather than the move.
bool ArgumentError(int err) {
    // FuBodyTransform hands these codes back as errors. Any other refusal by the kernel becomes
    // its failed flag, so adding a code here turns a reported failure into a hard error.
    return err == GM_ERR_bad_tag || err == GM_ERR_bad_argument || err == GM_ERR_wrong_class;
}

// 0 when the body checks without a fault, -1 otherwise.
int CheckedValid(int body) {
    int n = 0;
    GM_check_fault_t* faults = nullptr;
    const int err = GM_BODY_check(body, &n, &faults);
    GM_MEMORY_free(faults);
    // A check that could not run counts as a bad body, just like one that found faults. The fault
    // list itself is freed unread, since the count is enough for the verdict.
    return err == GM_ERR_OK && n == 0 ? 0 : -1;
}

}  // namespace

int FuTopolClash(int target, int tool, double tolerance, int* nClashes, GM_CLASH_entity_t** clashes) {
    fu::KernelCall call("_topol_clash");
    call.note("target", target).note("tool", tool);
    // Each output is cleared before the null test, so a caller that passes just one of them still
    // finds it reset on the error return.
    if (nClashes) *nClashes = 0;
    if (clashes) *clashes = nullptr;
    if (!nClashes || !clashes) return call.done(GM_ERR_bad_argument);
    const int err = GM_BODY_clash_entities(target, tool, tolerance, nClashes, clashes);
    if (err == GM_ERR_OK) call.note("clashes", *nClashes);
    return call.done(err);
}

int FuBodyTransform(int body, int transform, double tolerance, int* failed) {
    fu::KernelCall call("_body_transform");
    call.note("body", body).note("transform", transform);
    if (failed) *failed = 0;
    const int err = GM_BODY_transform(body, transform, tolerance, nullptr, nullptr);
    if (err == GM_ERR_OK || ArgumentError(err)) return call.done(err);
    // A move the kernel refuses for the body's sake comes back as GM_ERR_OK with *failed set to 1,
    // so a caller must read both. The kernel's own code survives only in the call's notes.
    if (failed) *failed = 1;
    call.note("failed", err);
    return call.done(GM_ERR_OK);
}

// The transform is noted but not applied, so the tools are checked where they stand. The first bad
// tool ends the loop with -1, and an empty set passes.
int FuCheckPatternTools(int nTools, const int* tools, int transform) {
    fu::KernelCall call("FuCheckPatternTools");
    call.note("tools", nTools, tools).note("transform", transform);
    if (nTools < 0 || (nTools > 0 && !tools)) return call.done(-1);
    for (int i = 0; i < nTools; ++i)
        if (CheckedValid(tools[i]) != 0) return call.done(-1);
    return call.done(0);
}

int FuCheckPatternBody(int body) {
    fu::KernelCall call("FuCheckPatternBody");
    call.note("body", body);
    return call.done(CheckedValid(body));
}
