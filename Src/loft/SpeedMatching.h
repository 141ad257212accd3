// Speed matching along section chains: section edges get B-curve geometry
// and, for a loft through two sections, consecutive tangent edges of each
// chain are reparametrised so their speeds agree at the joints.
#pragma once

#include <gmkernel/gm.h>

#include "loft/LoftRecords.h"

namespace loft {

int MatchSectionChainSpeeds(int n, QX_PROFILE_CVS* sections);
// Gives the edge an exact B-curve copy of its curve (over [0, 1]).
int ReplaceEdgeCurveByBCurve(int edge);
// The first edge of the section other than skip at the vertex; 1 when found.
int FindAdjacentProfileEdge(const QX_PROFILE_CVS& section, int vertex, int skip, int* edge, bool* atStart);
// Inserts a knot for a Moebius reparametrisation that scales the speed at
// one end by the ratio, and gives the parameters p -> q it maps.
int InsertKnotForMobius(GM_BCURVE_sf_t* record, double ratio, double* p, double* q, bool atStart);
// Scales the speed of a straight B-curve at one end by the ratio by moving
// the knot of its end span.
int RescaleEndSpan(GM_BCURVE_sf_t* record, double ratio, bool atStart);

}  // namespace loft
