// Kernel multi-sweep route.
#include "loft/MultiSweep.h"
#include "loft/LoftedFeature.h"

#include <gmkernel/gm_sweep.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

namespace loft {
namespace {

struct Token {
    int code;
    int token;
};
constexpr Token kAlignmentTokens[] = {
    {kAlignmentCode126, GM_sweep_align_parallel}, {kAlignmentCode127, GM_sweep_align_normal},
    {kAlignmentCode195, GM_sweep_align_single_edges}, {kAlignmentCode196, GM_sweep_align_discrete}};
constexpr Token kFirstOptionTokens[] = {{200, GM_SWEEP2_scale_token}, {201, GM_SWEEP2_scale_token_alternative}};
constexpr Token kSecondOptionTokens[] = {
    {197, GM_sweep_twist_token}, {198, GM_sweep_twist_token_general}, {199, GM_sweep_twist_token_unisurf}};

// Linear search; a code that no row holds yields the fallback instead of an error, so an unlisted
// code becomes the caller's default.
int tokenOf(const Token* table, size_t n, int code, int fallback) {
    for (size_t i = 0; i < n; ++i)
        if (table[i].code == code) return table[i].token;
    return fallback;
}

// The option value as an integer (truncated); S_FALSE when the input is
// absent or no numeric value.
HRESULT optionCode(JIDREF* ref, int* code, const char* fn) {
    // S_FALSE passes FAILED() as a success, so callers must compare with S_OK before they use the
    // code.
    if (!ref || !ref->object) return S_FALSE;
    const HRESULT hr = pf::ReadCode(ref->object, code);
    // E_NOINTERFACE is itself a failure code; tested after FAILED it would be reported and stop
    // the fill instead of leaving the default.
    if (hr == E_NOINTERFACE || hr == pf::kNotACode) return S_FALSE;
    if (FAILED(hr)) return TB_REPORT(hr, "the option value could not be read", fn);
    return S_OK;
}

}  // namespace

// Writes the defaults first and then lets each given input override one of them, so an absent
// option or line keeps its default. A failure returns midway with the record partly filled;
// JMVornakMultiSweep then stops before the common function.
HRESULT FillMultiSweepOptions(int alignmentCode, JIDREF* firstOption, JIDREF* secondOption, JIDREF* directionLine,
                              GM_BODY_sweep_o6_t* o) {
    static const char kFn[] = "JMVornakMultiSweep";
    if (!o) return E_POINTER;
    *o = GM_BODY_sweep_o6_t{};
    o->o_t_version = 6;
    // A code outside the table, 0 for example, gets the token of code 127.
    o->alignment = tokenOf(kAlignmentTokens, std::size(kAlignmentTokens), alignmentCode, GM_sweep_align_normal);
    o->path_kind = GM_sweep_path_token;
    o->twist = GM_sweep_twist_token;
    for (GM_sweep_law_t* law : {&o->twist_law, &o->scale_law}) {
        law->kind = GM_sweep_law_none;
        law->member_c = 1;
        law->knot_type = GM_sweep_law_knots_uniform;
    }
    o->output_kind = GM_sweep_end_scale_none;
    o->tolerance = 1e-5;
    o->simplify = 1;
    o->repair = 1;
    o->scale = GM_SWEEP2_scale_token;
    o->update = GM_SWEEP2_update_token;
    o->profile_law = GM_SWEEP2_profile_law_token;
    int code = 0;
    HRESULT hr = optionCode(firstOption, &code, kFn);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) o->scale = tokenOf(kFirstOptionTokens, std::size(kFirstOptionTokens), code, GM_SWEEP2_scale_token);
    hr = optionCode(secondOption, &code, kFn);
    if (FAILED(hr)) return hr;
    // code is shared with the first option, so only S_OK proves that it holds this option's value.
    // With 198 the general twist token replaces the preset one.
    if (hr == S_OK) o->twist = tokenOf(kSecondOptionTokens, std::size(kSecondOptionTokens), code, GM_sweep_twist_token);
    if (directionLine && directionLine->object) {
        tagGPosition point{};
        tagGUnitVector dir{};
        bool noLine = false;
        hr = pf::ReadLine(directionLine->object, &point, &dir, &noLine);
        // noLine is tested ahead of FAILED so that this outcome is passed on as it is, without a
        // report; the direction fields stay cleared.
        if (noLine) return hr;
        if (FAILED(hr)) return TB_REPORT(hr, "the direction line could not be read", kFn);
        // Only the line's direction is used. A zero vector leaves have_direction at the 0 from the
        // clearing above.
        if (dir.x != 0 || dir.y != 0 || dir.z != 0) {
            o->have_direction = 1;
            o->direction = GM_vector_t{{dir.x, dir.y, dir.z}};
        }
    }
    return S_OK;
}

// Reports a failure and also returns it. A missing input is an error here, unlike in optionCode,
// where it means that the default applies.
HRESULT QXGetDoubleValueFromLPJIDREF(JIDREF* input, double* value) {
    static const char kFn[] = "QXGetDoubleValueFromLPJIDREF";
    if (!input || !input->object) return TB_REPORT(E_POINTER, "the input is no value", kFn);
    const HRESULT hr = pf::ReadValue(input->object, value);
    if (FAILED(hr)) TB_REPORT(hr, "the value could not be read", kFn);
    return hr;
}

}  // namespace loft

// Many arguments of the call below only hold positions. nullptr and a literal 0 both convert to
// pointers, so an argument shifted by one place may still compile; match each count with its array
// when changing the call.
extern "C" HRESULT JMVornakMultiSweep(JIDREF* input1, JIDREF* input2, int pathCount, JIDREF* paths, int sectionCount,
                                      JIDREF* sections, int furtherCount, JIDREF* further, int alignmentCode,
                                      JIDREF* firstOption, JIDREF* secondOption, JIDREF* directionLine,
                                      int booleanOperation, JIDREF* passThrough, IUnknown* output) {
    GM_BODY_sweep_o6_t options{};
    const HRESULT hr = loft::FillMultiSweepOptions(alignmentCode, firstOption, secondOption, directionLine, &options);
    if (FAILED(hr)) return hr;
    // The paths are the guides of the common function; the pass-through
    // reference takes the face-attachment argument's place.
    return JMLoftedProtrusionOrCutoutFunction(input1, input2, sectionCount, sections, furtherCount, further, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                              nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, pathCount, paths,
                                              nullptr, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr,
                                              booleanOperation, output, passThrough, &options);
}
