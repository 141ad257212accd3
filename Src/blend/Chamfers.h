// Chamfers: the chamfer worker that turns setbacks into kernel chamfer
// definitions on smooth chains of edges and completes them through the round
// completion, and the chamfer's distance and angle dimensions.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm_ops.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

// Chamfer types (input 2 of the chamfer feature).
enum ChamferType : int {
    kChamferEqualSetbacks = 41,
    kChamferSetbackAngle = 42,
    kChamferTwoSetbacks = 43,
};

// Warning of the chamfer feature: not every edge was chamfered (an edge set,
// or some edges of a set, no longer found); the edges found are chamfered.
enum : int { kChamferWarningNotEveryEdge = 613 };

// The options of a chamfer definition: version 1, a zero word, then the
// blend properties in the layout of RoundOptions.
using ChamferOptions = GM_EDGE_set_blend_chamfer_o_t;
static_assert(sizeof(ChamferOptions) == 56);

// Sets chamfers on the edges body by body and completes them. The edge list
// is consumed (chain members leave it as they are chamfered). 0 or E_FAIL
// (*featureError set when none was).
HRESULT ApplyChamferToEdges(IUnknown* domain, int type, int body, TAG_LIST* referenceFaces, TAG_LIST* edges,
                            double firstSetback, double secondValue, int featureId, int* featureError,
                            unsigned int version);

// The two kernel ranges from the setback points Q1, Q2 on the two faces and
// the directions D1, D2 of the lines through them: the ranges are the
// distances from the points to where the lines meet (their nearest points'
// middle when they do not). 0 or 9999.
int ChamferRangesFromSetbackPoints(unsigned int version, bool convex, const tagGPosition& q1,
                                   const tagGPosition& q2, const tagGUnitVector& d1, const tagGUnitVector& d2,
                                   double* otherRange, double* firstRange);

// Fills the chamfer options for an edge and two ranges; 1 when the edge can
// be chamfered with them, else 0.
int InitChamferOptions(int edge, double a, double b, ChamferOptions* options);

// The edges of the smooth chain of an edge (appended to out). Kernel code.
int FindSmoothChainEdges(int edge, double distance, TAG_LIST* out);

// Dimension kinds of the chamfer dimension.
enum ChamferDimensionKind : int {
    kChamferDimensionSetback = 6,
    kChamferDimensionOtherSetback = 7,
    kChamferDimensionAngle = 8,
};

HRESULT GetChamferDimensionGeometry(int kind, int face, int edge, double distance, double angle, HostArcRecord* arc,
                                    HostLineRecord* line, HostPlaneRecord* plane);

extern "C" {
HRESULT JMChamferFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                          IUnknown** propertyCopy, void* spare);
HRESULT JMCreateDistanceOrAngleAutoDimensionForChamfer(int count, AssocArg* inputs, IUnknown* context,
                                                       IJAssocOutput* output, IUnknown** propertyCopy, void* spare);
}
