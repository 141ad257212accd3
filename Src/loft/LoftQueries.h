// Questions about candidate loft sections and guides (is this edge set one
// chain, a closed or open wire, one periodic curve; does a guide touch a
// section) and the vertices of a body at a point. Each query keeps its own
// answer convention: HRESULT style (0 yes, 1 no, negative an error) or plain
// boolean (1 yes, 0 no).
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

#include "loft/LoftBodyQueries.h"

// A counted array of proxies (sections or guides picked by the user).
struct JMProxyArray {
    IUnknown** items;
    int count;
};

extern "C" {
// 0 when the entities make a valid section (one vertex, or edges forming
// one wire, closed when asked), 1 otherwise.
HRESULT JMIsEdgeSetValidCrossSection(int mustBeClosed, TAG_LIST* entities, unsigned char matchPrecision);
// 1 when the edges make one wire (closed when asked), 0 otherwise; the
// join tolerance is 1e-5 unless given.
int QXIsEdgeSetManifold(TAG_LIST* edges, int mustBeClosed, double* tolerance);
// 1 when the guide touches the section (distance below 1e-5), else 0; the
// point is where (unset when it does not touch, unless keepPoint).
int JMDoesLoftGuideWireIntersectGivenCrossSectionWire(int guide, int section, int sectionIsPoint,
                                                      tagGPosition* point, double* distance, bool keepPoint);

// The proxy forms, for the host's command code. 0 when the proxy's entities
// make a valid section (one vertex, or a simple chain that is one wire,
// closed when asked); 1 otherwise or when the proxy cannot be read.
HRESULT JMIsEdgeProxyValidCrossSection(int mustBeClosed, IUnknown* proxy);
// 1 (S_FALSE) when the edges' curves do not lie in one plane, 0 when they
// do; E_FAIL for no edges or a curve that cannot be read or fitted.
HRESULT JMIsEdgeListNonPlanar(TAG_LIST* edges);
// 0 when the proxy's edges make an open wire; 1 otherwise or unreadable.
HRESULT JMIsEdgeProxyAnOpenWire(IUnknown* proxy);
// 0 when the edges of all the proxies make one closed valid section, 1 not,
// E_FAIL. wholeBody (when given) tells whether the edges are all the edges
// of the body owning the last one.
HRESULT JMIsProxyArrayClosed(JMProxyArray proxies, IUnknown* feature, bool* wholeBody, unsigned char matchPrecision,
                             bool contextEntered);
// *isOpen 1 when the sections are open curves, 0 closed; E_FAIL when they
// disagree or one cannot be read; otherwise the last query status.
HRESULT JMIsAnyCrossSectionCurveOpen(JMProxyArray sections, int* isOpen);
// 0 when the proxy's section is smooth enough for tangency (one edge, or
// tangent at every joint), 1 not, E_FAIL.
HRESULT JMIsTangencySupportedForCrossSection(IUnknown* proxy);
// 1 when the guide input touches the section input, 0 when not or on
// failure. The work runs in the given partition; the partition that was
// current before is current again on return.
int JMDoesLoftGuideCurveIntersectGivenCrossSection(IUnknown* guide, IUnknown* section, int partition);
}

// 0 when no vertex joins more than two of the edges, 1 otherwise.
HRESULT JMEdgeSetIsSimpleChain(TAG_LIST* edges);
// 0 when every joint of the edge chain is tangent, 1 when not, E_FAIL.
HRESULT JMIsEdgeListTangentContinuous(TAG_LIST* edges);
// The vertices of the other wires that touch the reference wire (the first
// of a closed set, else the last); the last kernel error.
int JMCollectTouchingGuideVertices(int n, const int* wires, bool closed, TAG_LIST* vertices);
// The body's vertex at the point: found, or imprinted on an edge (projected
// to the nearest edge point when asked). 0 with a vertex; 999 for a null
// body; 3 when no vertex could be found or made.
int GetOrImprintVertexOnBody(int body, tagGPosition point, int* vertex, bool project, bool* found, double* tolerance);

// The feature error of a section wire that does not fit its profile.
inline constexpr int kSectionOffProfileError = 51;
// For feature types 42, 43 and 109 (any type when forced): the section wire
// must have a vertex at the start of its profile (the profile object's curve
// chain, or without one the chain of the profile edges), within the
// tolerance (1e-8 when null); the wire's vertices are marked from there. A
// single ring edge as the profile, or a wire without vertices, passes. 0, or
// E_FAIL with feature error 51.
HRESULT JMCheckSectionWireAgainstProfile(int featureType, IUnknown* profile, TAG_LIST* profileEdges, int sectionWire,
                                         const double* tolerance, int* featureError, bool force);
