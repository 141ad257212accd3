// Part services: topology operations and queries of the loft, sweep and
// extrusion code (wires grown edge by edge, open profiles closed off round
// the target, kept faces of a profile sheet, edge points, touching entities,
// attribute lists), and the host queries behind them (vertex-map data,
// objects an intersection curve was made from, feature arguments).
#pragma once

#include <com/com.h>

struct tagGPosition;
struct tagGUnitVector;

// One argument of the relation that computes a feature, as
// FsGetFeatureArgument hands it out; FsFreeFeatureArgument releases it.
struct FsFeatureArgument {
    IUnknown* relation;   // what computes the feature (a reference is held)
    int position;         // the argument's position among the relation's inputs
    IUnknown* object;     // the argument's input object (a reference is held; null when absent)
    IID iid;              // the interface the input is referenced under
};

extern "C" {

// ---- wires --------------------------------------------------------------------------------

// Adds a copy of an edge (of another body) to a wire body, or to an empty
// or minimum body that becomes one; the wire keeps its tag and its edges
// theirs. The copy runs the way the edge runs and carries none of its
// attributes (callers copy what they need). Its ends join the wire's
// vertices that they meet (within 1e-6 or the vertex's tolerance):
//   joinAnyOrder 1 - both ends join wherever they meet the wire, so edges
//                    may come in any order and the last one closes a loop;
//   closing 1      - the same for an edge that is meant to close the wire;
//   both 0         - only the first end that meets the wire joins (the
//                    start first): the copy continues the wire and never
//                    closes it.
// A minimum body's lone vertex goes when the first edge comes. newEdge
// (may be null) receives the copy. Answers 1 when the edge was added, 0 when
// not (no wire-like body, not an edge, an edge of the wire itself).
int FsAddEdgeToWireBody(int wire, int edge, int joinAnyOrder, int closing, int* newEdge);

// Cleans a sheet body: removes its redundant topology (edges and vertices
// that no longer separate anything, GM_TOPOL_delete_redundant). *changed
// (may be null) is 1 when the sheet lost faces, edges or vertices, else 0.
// Answers the kernel error; a body that is not a sheet is refused
// (GM_ERR_bad_argument) and left alone.
int FsProcessSheetBody(int sheet, int* changed);

// Sews sheet bodies along their open edges within the tolerance into one
// body per connected piece (a shell, or a face that joined nothing); a piece
// whose shell closes is a solid. The first body keeps its tag and the piece
// of its first face; faces keep their tags and attributes (labels
// included); the sheets are consumed. sewFlag and mode are accepted and not
// interpreted; reserved is 0. *bodies (GM_MEMORY_free) lists the pieces, the
// first sheet's body first. Answers the kernel error (nothing changed on a
// refused input: a solid, a duplicate, a body of another partition).
int FsSewSheets(int count, const int* sheets, int sewFlag, int mode, double tolerance, int* nBodies, int** bodies,
                int reserved);

// The piece of a curve over [t0, t1] joins the body as a new edge: on a
// body without edges (a minimum body) beside its lone vertex, on a wire at
// the free ends it meets (within 1e-5). With fill 1 the closed planar loop
// the edge completes becomes the body's one face; a closed piece (a whole
// circle) on a body without edges is such a loop by itself. The curve is
// consumed.
// Answers the new edge, or 0 when it could not be added (flags: 0).
int FsImprintCurveOnBody(int body, int curve, double t0, double t1, int fill, int flags);

// ---- open profiles ------------------------------------------------------------------------

// The length R by which a circle about centre, in the plane through centre
// with the given normal, must reach beyond its centre so that it passes
// round the target and the profile: every point of both lies nearer to
// centre than R (with a margin). target may be 0 (the profile alone).
// Kernel error.
int FsExtendAndCloseByArc(int target, int profile, const tagGPosition* centre, const tagGUnitVector* normal,
                          double* length);

// Rebuilds a closed-off profile on the other side: the material lies away
// from the region the profile was closed into (seen from the profile's
// start P1, on the side facing away from its other end P2). *profile is the
// closed profile (a sheet with one outline, a closed wire, or an open wire
// from P1 to P2, which is first closed by the chord from P2 to P1;
// GM_ERR_bad_argument for a sheet with holes). The new profile is a
// planar sheet of one face, normal along the given normal: a square in the
// plane through P1 that covers the target and the old region with a margin,
// with the old region taken out. The edges round the hole are copies of the
// old region's boundary edges with their attributes (so the profile's own
// edges keep MARK and their names). The old profile body is deleted and
// *profile becomes the new one. domain and featureId are accepted for the
// callers' sake. Kernel error (the profile is unchanged on failure).
int FsExtendAndCloseByLine(int target, int* profile, const tagGPosition* P1, const tagGPosition* P2,
                           const tagGUnitVector* normal, IUnknown* domain, int featureId);

// Keeps a face of a profile sheet as part of the profile region: the face
// carries an empty KEEP attribute afterwards (once). featureId and domain
// are accepted for the callers' sake. Kernel error (GM_ERR_wrong_class for
// an entity that is not a face).
int FsReplaceFaceBySheet(int face, int featureId, IUnknown* domain);

// ---- queries -----------------------------------------------------------------------------------

// *touches is 1 when the entity (a vertex, edge, face or body) touches the
// vertex: it is the vertex, or it passes through the vertex's position
// within 1e-6 (or the vertex's tolerance when larger); 0 otherwise. Kernel
// error.
int FsAreFacesTangent(int entity, int vertex, int* touches);

// The two end positions of an edge in its own direction (start, end); a
// ring edge gives the point where its curve interval starts, twice.
// Kernel error (GM_ERR_wrong_class for an entity that is not an edge).
int FsAskEdgePoint(int edge, tagGPosition* first, tagGPosition* second);

// The entities of the array that carry an attribute of the definition, in
// array order: *found receives how many carry one and the first `capacity`
// of them go to carrying (which may be null with capacity 0 when only the
// count is wanted). 948 when more carry one than capacity allows (the
// array then holds the first `capacity`); kernel error otherwise.
int FsEntitiesCarryAttributeEx(int count, const int* entities, int attdef, int capacity, int* found,
                               int* carrying);

// ---- host queries ------------------------------------------------------------------------------

// A value object holding 0.0, made in the document of the owner, to stand
// for a section without a proxy in a vertex map (*data: IJValue, a
// reference for the caller).
HRESULT FsCreateVertexMapData(IUnknown* owner, IUnknown** data);

// The objects a curve selection was made from: for a topology proxy (or an
// object that holds one), the feature that owns its entities. S_OK with
// *count >= 1 and *parents a new array (free it with FsFreeTypedArray(...,
// 13)); S_FALSE with none when the selection names no such feature;
// E_NOINTERFACE for an object that is no selection.
HRESULT FsQueryCrossSection(IUnknown* curve, int* count, IUnknown*** parents);

struct JIDREF;
// The value of a loft record's value input: the reference's object queried
// under the reference's own IID, then read as a value (IJValue). E_POINTER
// for a null reference, object or output; the query's or read's failure
// otherwise; a value that is not finite gives E_INVALIDARG (*value unchanged
// on every failure).
HRESULT FsAskLoftRecordValue(JIDREF* ref, double* value);

// The argument of the feature's relation with the given id (see
// FsFeatureArgument). E_INVALIDARG when the feature has no such argument;
// E_NOINTERFACE when the object answers no feature arguments. On failure the
// record is cleared.
HRESULT FsGetFeatureArgument(IUnknown* feature, int argumentId, FsFeatureArgument* argument);
// Releases what FsGetFeatureArgument gave and clears the record.
HRESULT FsFreeFeatureArgument(FsFeatureArgument* argument);
// Replaces the list input at the argument's position with the elements
// (typed references; the relation holds their objects). E_INVALIDARG for an
// argument that names no position; E_NOINTERFACE when the relation answers no
// feature arguments.
HRESULT FsSetFeatureListArgument(const FsFeatureArgument* argument, int count, const JIDREF* elements);

}  // extern "C"
