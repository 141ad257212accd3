// The intersection curve builder: the curve in which two operands meet (two
// face sets, a face set and a reference plane, two reference planes) as a
// wire body of the current partition, its edges and vertices named, and the
// sense of each chain kept from one recompute to the next. The intersection
// curve feature and the fillet weld call it.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <cstdint>
#include <vector>

#include "curve/IntersectOperands.h"

namespace curve {

// The feature's orientation store, kept by the host between recomputes: two
// entries per segment of the last successful run, {id, flags} each.
using IntersectionOrientationStore = PersistentPairList;

// Flags of a store entry.
inline constexpr std::uint32_t kOrientSourcePlane = 1u << 31;
inline constexpr std::uint32_t kOrientSourceFace = 1u << 29;
inline constexpr std::uint32_t kOrientNegative = 1u;

// Results of the builder besides the kernel's own statuses.
inline constexpr int kIntCurveNoMemory = 901;
inline constexpr int kIntCurveNamingFailed = 9999;
// The warning set when a curve had to be left out.
inline constexpr int kIntCurveCurveLeftOut = 293;

// The bind function of the names the builder gives.
inline constexpr const char* kIntCurveBindFunction = "IntCurveTokenBndFunc";

// Names each segment's edge and its vertices. 0, or E_FAIL at the first
// naming failure.
int JMNameIntersectionCurve(const IntersectionSegmentArray& segments, const IntersectOperandPair& pair,
                            IUnknown* part, int featureId, int version);
// Orients each chain of the body by its stored entry (or, without one, so
// that (N1 x N2) . T is not negative) and rewrites the store. 0, or 9999.
int JMOrientIntersectionCurve(IntersectionOrientationStore* store, int body, const IntersectOperandPair& pair,
                              const IntersectionSegmentArray& segments);
// Empties the store and appends two entries per segment.
int JMRecordIntersectionOrientation(IntersectionOrientationStore* store, const IntersectOperandPair& pair,
                                    const IntersectionSegmentArray& segments);
// Index of the first entry pair whose ids are id1 and id2 in either order
// (entries without the plane or face flag do not take part), or -1.
int JMFindStoredOrientation(const IntersectionOrientationStore* store, int id1, int id2);
// Imprints a copy of the curve over [start, end] into the body's region: a
// minimum body is made when *body is 0, and the region asked when *region
// is 0. The kernel's status; the new edges.
int JMImprintIntersectionCurve(int* body, int* region, int curve, double start, double end,
                               std::vector<int>& newEdges);
// Two tag attributes on the edge: source face 1's tag, then source face 2's.
void JMTagSegmentEdge(int face1, int face2, int edge);

}  // namespace curve

extern "C" {
// The builder (see IntersectionCurve.cpp): pair, the feature's naming id,
// part and feature, the wire body out (0 on entry), the warning out (293),
// the faces not to intersect, one wire at once, token naming, the
// version, keep orientation and the orientation store.
int QX_INTCURVE_create(curve::IntersectOperandPair* pair, int featureId, IUnknown* part, IUnknown* feature,
                       int* body, int* warning, TAG_LIST* excludedFaces, int oneWireAtOnce, int tokenNaming,
                       int version, int keepOrientation, curve::IntersectionOrientationStore* store);
}

extern "C" {
// The intersection curve feature's recompute (5 inputs).
HRESULT JMIntersectionCurveAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                     IUnknown** copy, void* pass);
}
