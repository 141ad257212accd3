// The kernel loft's option record as the lofted features and the lofted
// surface both fill it, by feature version.
#include "loft/LoftOptionRules.h"

#include <gmkernel/gm_ops.h>

namespace loft {

double LoftOptionTolerance(unsigned version, double largestGap) {
    if (version < 5) return 1e-5;
    if (version < 10) return 1e-6;
    return largestGap > 1e-4 ? 1e-6 : largestGap;
}

int LoftGuideMethod(unsigned version, int guideCount) {
    return version <= 3 && guideCount > 0 ? GM_LOFT_guide_method_old : GM_LOFT_guide_method;
}

}  // namespace loft
