// The blend options record: letters to kernel tokens, and the default that
// other features take.

#include "blend/Rounds.h"

#include <gmkernel/gm_ops.h>

// Fills a blend options record from three letters and hands out a default set. Fixed settings are
// written first, then the letters choose the handling of smooth edges, cliffs and cliff ends.
// Letters outside B/C, D/E and F/G leave the same values as B, D, G.
void InitRoundOptions(RoundOptions* o, int first, int second, int third) {
    if (!o) return;
    o->propagate = GM_blend_propagate_no_c;
    o->vary = GM_blend_vary_linear_c;
    o->render_rib = GM_blend_render_rib_no_c;
    o->draw_fix = 1;
    o->ov_smooth = GM_blend_ov_smooth_any_c;
    o->ov_cliff = GM_blend_ov_cliff_no_c;
    o->ov_cliff_end = GM_blend_ov_cliff_end_no_c;
    o->ov_notch = GM_blend_ov_notch_yes_c;
    const bool valid = (first == 'B' || first == 'C') && (second == 'D' || second == 'E') &&
                       (third == 'F' || third == 'G');
    if (!valid) return;
    if (first == 'B') {
        o->ov_smooth = GM_blend_ov_smooth_any_c;
        o->ov_cliff = second == 'E' ? GM_blend_ov_cliff_any_c : GM_blend_ov_cliff_no_c;
    } else {
        o->ov_smooth = second == 'E' ? GM_blend_ov_smooth_no_c : GM_blend_ov_smooth_diff_c;
        o->ov_cliff = second == 'E' ? GM_blend_ov_cliff_any_c : GM_blend_ov_cliff_no_c;
    }
    o->ov_cliff_end = third == 'F' ? GM_blend_ov_cliff_end_yes_c : GM_blend_ov_cliff_end_no_c;
}

extern "C" RoundOptions* JMGetDefaultRoundOptions(RoundOptions* options) {
    // The E sets ov_cliff to any, unlike the fallback for invalid letters. A null record comes
    // back as null.
    InitRoundOptions(options, 'B', 'E', 'G');
    return options;
}
