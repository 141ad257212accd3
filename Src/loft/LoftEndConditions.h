// The end conditions of a lofted body: what each condition code asks of the
// kernel loft at the first or last section (derivative vectors along the
// section normal scaled by the gap to the neighbour, tangency to the faces
// along the section, the section plane's normal), filled into one end group
// of the loft option record.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm_ops.h>

#include "loft/LoftGuides.h"

#include <vector>

class JMLoftCrossSections;

namespace loft {

// The arrays an end group points into; they live as long as the option
// record is in use.
struct LoftEndArrays {
    std::vector<GM_vector_t> vectors;
    std::vector<double> magnitudes;
    std::vector<int> faces;
    std::vector<int> edges;
    std::vector<int> vertices;
};

// From this version on a derivative is stored as a unit direction, with the
// gap times the magnitude in the magnitude array; before it, as one vector.
inline constexpr unsigned kUnitEndDerivativesFrom = 18;

// Whether the magnitude is large enough for the condition to apply (above
// the distance tolerance).
bool EndConditionApplies(double magnitude);

// Adds to out the vertices of the first section's body (fromStart) or the
// last one's at which another section's body touches it (within 1e-6),
// each once: those vertices are left free by the end conditions. The
// kernel error of the first range that fails, else 0.
int JMCollectTouchingSectionVertices(int n, const int* bodies, bool fromStart, TAG_LIST* out);

// Fills the start (atStart) or end group for the condition code on the set's
// first or last section and its neighbour. endVertices: the vertices whose
// tangency is left free (guide vertices on the end section). clampMap (may
// be null or empty): magnitudes at single vertices of the section that
// replace magnitude there (for 144 its last entry does). Codes 0, 44 and 113
// leave the group as it is. On failure returns E_FAIL with the feature
// error in *featureError (163 at the start, 164 at the end, or the mapped
// kernel error of the gap's range, whose status goes to *kernelStatus).
HRESULT ApplyLoftEndCondition(int code, double magnitude, const LoftClampMap* clampMap, bool atStart,
                              JMLoftCrossSections& set, unsigned version, TAG_LIST* endVertices,
                              GM_BODY_loft_end_t* group, LoftEndArrays* arrays, int* featureError,
                              int* kernelStatus);

}  // namespace loft
