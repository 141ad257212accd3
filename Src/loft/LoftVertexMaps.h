// Vertex maps of lofts (a chain of one vertex per section kept by the
// relationship engine), proxies of profile vertices and the points of
// point or vertex inputs.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

struct IJProfile;

extern "C" {
// The position of a point or vertex input (exactly one point) and, when
// asked, its tolerance: the largest precision of its vertices, never below
// 1e-8. E_POINTER for an input without a topology proxy, E_FAIL otherwise.
HRESULT JMGetPointFromProxy(IUnknown* input, tagGPosition* point, double* tolerance);
// A proxy of the vertex of the profile's wire at one end of the element
// with the key (end 29: its start, any other value: its end).
HRESULT JMCreateProfileVertexProxyFromSidAndRef(IUnknown* profile, int elementKey, int endSelector,
                                                IUnknown** proxy);
// A vertex map over n sections, kept up to date by the relation
// "JMVertexMapComputeFunc"; a null section proxy stands for a section
// without one. Every vertex proxy is required.
HRESULT JMCreateVertexMap(IUnknown* owner, int n, IUnknown** sectionProxies, IUnknown** vertexProxies,
                          IUnknown** map);
}

// Point bodies for the resolved points of vertex maps: for each of the n
// maps (or sections) and each of its counts[i] entries whose flags[i][k]
// is set, a minimum body at positions[i][k] whose vertex has the precision
// precisions[i][k]; the body goes to bodies and the vertex alone replaces
// lists[i][k]. 0, or E_FAIL on a kernel failure (the bodies made so far
// stay listed).
HRESULT JMCreateVertexMapPointBodies(int n, const int* counts, tagGPosition** positions, int** flags, TAG_LIST** lists,
                                     TAG_LIST* bodies, double** precisions);
// 1 when the object answers IJProfile.
int JMIsProfileProxy(IUnknown* proxy);
// One end of the profile element with the key (end 29: its start); E_FAIL
// when no element has the key.
HRESULT JMGetProfileElementEndPoint(IJProfile* profile, int elementKey, int endSelector, tagGPosition* point);
