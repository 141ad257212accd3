// Helpers of the multi-section sweep: a named wire body built edge by edge
// from part edges, and the open ends of a wire.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

extern "C" {
// Builds *wire from the edges, which must come in chain order (each edge
// joins the wire at whichever open end it touches); every new edge takes
// its source edge's names. On success the list holds the source edges in
// the order of the wire's edges. E_FAIL on any failure (nothing is left
// behind).
HRESULT ImprintCurvesAndName(TAG_LIST* edges, IUnknown* domain, int featureId, int* wire);
}

namespace sweep {

// Appends a copy of the edge's geometry to the wire (an empty minimum body
// at first, the first edge turned to meet secondEdge); the new edge in
// *newEdge. A kernel error, or 3 when the edge meets neither open end.
int AddCurveToWire(int secondEdge, int* wire, int edge, int* newEdge);
// The two open ends of a wire (start: where its chain begins); both 0 for
// a closed wire. A kernel error, or 3 for one open end or more than two.
int FindOpenWireEnds(int* start, int wire, int* end);

}  // namespace sweep
