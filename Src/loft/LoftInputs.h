// The input and wire-level workers of the lofted features: the kind of each
// section or guide input, tangent continuity of a guide wire, the face a
// closed end wire is given (its "rubber" face), whether an end section of
// edges is better lofted as a wire of its own, and the faces the edges of an
// end section mark for tangency.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

// The kinds of the inputs in order: a profile (48; *profiles gets its
// IJProfile, a reference the caller releases) or an edge set given through a
// topology proxy (49; with requireValid it must make a valid section). A
// null object fails with E_POINTER, anything else with E_FAIL; the first
// failure ends the loop (the profiles found so far are released).
HRESULT GetCrossSectionTypes(JIDREF* inputs, int count, int requireValid, IUnknown** profiles, int* kinds);

struct IntersectionCurveData;

// Resolves every edge-set input (kind 49; other kinds are skipped): the
// entities of the proxy into edgeLists[i], the body owning the first one,
// the proxy's feature and that feature's domain (references the caller
// releases), and, with curveData, the operands of a section given by an
// intersection curve. The first failure is reported and returned.
HRESULT GetEntitiesFromInputProxies(IUnknown* domain, int count, const int* kinds, JIDREF* inputs, int target,
                                    TAG_LIST* edgeLists, int* owningBodies, IUnknown** features, IUnknown** domains,
                                    IntersectionCurveData* curveData);

// Whether the wire's edges are tangent continuous within the angular
// tolerance (radians): one edge always is; otherwise the tangent-continuous
// chain from the first edge must hold every edge of the wire. A kernel
// failure answers false. The named option "FRAMES_TESTING" makes a broken
// chain pass.
bool IsWireTangentContinuous(int wire, double angularTolerance);

// Gives a closed wire body one face bounded by it (the body becomes a
// sheet); a minimum body or an open wire is left as it is. The kernel error.
int AttachRubberFace(int* body);

// Makes a wire of the edges and decides whether the section is better lofted
// as that wire: yes for a point, an open wire, or a closed wire whose edges
// belong to several bodies or of which some edge borders at most one face.
// *wire keeps the wire when wanted, else 0 (it is deleted). 3 when the wire
// cannot be made, else the kernel error.
int DoWeWantToCreateWire(TAG_LIST* edges, bool* want, int* wire);

// Writes into every edge an integer tag attribute holding the face the loft
// must be tangent to along it: the edge's one face; for a single periodic
// edge between two faces, when the first is planar the second (the first
// before version 20), else the first when the second is planar. When an
// edge has no such face the marking stops and every mark of the set is
// deleted again; *marked is set when every edge was marked. The new
// attributes go to attributes. Always 0.
HRESULT MarkEdgeFacesForTangency(TAG_LIST* edges, bool* marked, TAG_LIST* attributes, int version);

// Deletes the integer tag attributes of every edge of the body.
void RemoveEdgeTagAttributes(int body);

struct GM_BODY_make_lofted_body_r_s;

// Names the body made by the kernel's multi-section sweep from its tracking:
// every product of a tracking entry gets a bound name built from the name
// ids and tokens of the entry's source edges (a source face gives its edges)
// and of the (edge, code) pairs of the loft vertex attributes at its source
// vertices; with no such id or token, from the edges at those vertices.
// Product edges are named only for the swept surface (type 43). The naming
// id and domain come from the feature. Negative on failure.
HRESULT JMNameVornakSweepBody(int featureType, IUnknown* feature, const GM_BODY_make_lofted_body_r_s* tracking,
                              int body);
