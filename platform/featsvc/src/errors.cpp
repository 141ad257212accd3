// Kernel error → feature error.
//
// A host shows a feature error as the feature's own: it never receives a raw
// kernel status. Every status the kernel layer answers has its row in the
// table below; the rows the features give a meaning of their own carry that
// feature error, every other kernel failure is the generic failure (3).
// Codes that are not kernel statuses are the library's own codes travelling
// as kernel-level codes (3, 99, 948, 999, 9999) or a feature error a step has
// already chosen (19, 206, 215, ...): they are posted as they stand. A
// negative code is a failure of the caller's own and becomes 3.
#include <featsvc/featsvc.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_taper.h>
#include <gmkernel/gm_wire_imprint.h>

namespace {

constexpr int kGeneric = 3;
// Two operands of an intersection that do not meet: the intersection
// features post the kernel's status as their own.
constexpr int kOperandsDoNotMeet = 35;
// A taper the kernel cannot build (faces that would cross their neighbours,
// a reference it cannot turn a face about): the draft feature also tells the
// feature's error status.
constexpr int kTaperFailed = 45;

// Blends of edges that the kernel cannot fix (GM_BODY_fix_blends faults):
// the round, chamfer and blend features post these.
constexpr int kBlendNotBuilt = 580;        // the blend could not be built
constexpr int kBlendRadiusTooLarge = 581;  // the radius does not fit the faces
constexpr int kBlendPartialChain = 582;    // a smooth chain would be blended only in part
constexpr int kBlendSetback = 583;         // a setback the corner cannot honour
constexpr int kBlendRadiusJump = 584;      // radii of one chain disagree at a vertex
constexpr int kBlendInvalidResult = 585;   // no valid solid, or beyond the body it started from
constexpr int kBlendNoTwoFaces = 586;      // nothing to blend: no edge between two faces
// Face-face blends the kernel cannot make (GM_FACE_make_blend statuses).
constexpr int kFaceBlendBadInput = 590;    // faces of no body, a radius not finite and positive
constexpr int kFaceBlendFailed = 591;      // the blend could not be built between the faces
constexpr int kFaceBlendNoRoute = 592;     // no ball of the radius touches both sets
constexpr int kFaceBlendCrossSection = 593;  // a cross-section other than circular
constexpr int kFaceBlendWallLeft = 594;    // attached walls: the left wall cannot carry the blend
constexpr int kFaceBlendWallRight = 595;   // attached walls: the right wall cannot carry the blend
constexpr int kFaceBlendWallBoth = 596;    // attached walls: neither wall can carry the blend
// Edges the edge wire maker refuses (its version 2).
constexpr int kWireDegenerate = 3105;      // an edge collapses, or a closed wire touches itself; curves overlap or cross
constexpr int kWireCrossing = 3106;        // two edges cross
constexpr int kWireOverlap = 3107;         // two edges run along each other

struct KernelRow {
    int kernel;
    int feature;
};

// Every status of the kernel layer (gm_types.h, gm_ops.h) with its feature error.
constexpr KernelRow kKernelStatuses[] = {
    {GM_ERR_OK, 0},
    {GM_ERR_general, kGeneric},
    {GM_ERR_bad_argument, kGeneric},
    {GM_ERR_wrong_class, kGeneric},
    {GM_ERR_bad_tag, kGeneric},
    {GM_ERR_imprint_missed, kGeneric},
    {GM_ERR_not_on_curve, kGeneric},
    {GM_ERR_not_connected, kGeneric},
    {GM_ERR_curve_not_on_surf, kGeneric},
    {GM_ERR_bad_body_type, kGeneric},
    {GM_ERR_curve_in_use, kGeneric},
    // The curve wire maker's pieces that overlap or cross (the imprint's
    // overlap is handled by its callers before it reaches the mapping).
    {GM_ERR_imprint_overlap, kWireDegenerate},
    {GM_ERR_no_intersection, kOperandsDoNotMeet},
    {GM_ERR_wire_overlap, kWireOverlap},
    {GM_ERR_wire_crossing, kWireCrossing},
    {GM_ERR_wire_degenerate, kWireDegenerate},
    {GM_ERR_at_vertex, kGeneric},
    {GM_ERR_sweep_failed, kGeneric},
    {GM_ERR_sew_failed, kGeneric},
    {GM_ERR_replace_failed, kGeneric},
    {GM_ERR_check_failed, kGeneric},
    {GM_ERR_faces_do_not_meet, kGeneric},
    {GM_ERR_bool_failed, kGeneric},
    {GM_ERR_bool_bad_result, kGeneric},
    // A boolean whose tool missed is success wherever the features look at
    // it; one that still reaches the mapping is a failure of its caller.
    {GM_ERR_bool_accepted, kGeneric},
    {GM_ERR_no_solution, kGeneric},
    {GM_boolean_result_failed, kGeneric},
    {GM_ERR_taper_failed, kTaperFailed},
    {GM_ERR_taper_invalid, kTaperFailed},
    {GM_ERR_taper_reference, kTaperFailed},
    {GM_blend_fault_unknown_c, kBlendNotBuilt},
    {GM_blend_fault_too_large_c, kBlendRadiusTooLarge},
    {GM_blend_fault_partial_chain_c, kBlendPartialChain},
    {GM_blend_fault_setback_c, kBlendSetback},
    {GM_blend_fault_radius_jump_c, kBlendRadiusJump},
    {GM_blend_fault_invalid_c, kBlendInvalidResult},
    {GM_blend_fault_no_edge_c, kBlendNoTwoFaces},
    {GM_blend_status_bad_input_c, kFaceBlendBadInput},
    {GM_blend_status_failed_c, kFaceBlendFailed},
    {GM_blend_status_no_route_c, kFaceBlendNoRoute},
    {GM_blend_status_xsection_c, kFaceBlendCrossSection},
    {GM_blend_status_wall_left_c, kFaceBlendWallLeft},
    {GM_blend_status_wall_right_c, kFaceBlendWallRight},
    {GM_blend_status_wall_both_c, kFaceBlendWallBoth},
};

}  // namespace

extern "C" int FsFeatureErrorFromKernelError(int kernelError) {
    if (kernelError < 0) return kGeneric;
    for (const KernelRow& row : kKernelStatuses)
        if (row.kernel == kernelError) return row.feature;
    return kernelError;
}
