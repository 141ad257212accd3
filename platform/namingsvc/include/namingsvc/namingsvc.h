// Naming services: persistent names of kernel entities and the paths that
// find them again after a regeneration.
//
// Names live on the entities as kernel attributes, so they travel with the
// kernel's identity through change (a split face keeps the names on both
// pieces, a surviving face keeps its names through a boolean).
//
// A generated name is (feature id, role, key, subkey): the feature that
// made the entity, what the entity is for the feature (result body, top or
// bottom cap, side face of a profile element, profile edge, modified face,
// copied body, named entity) and the profile element or index that made it.
// A regeneration of the same feature with changed values names the
// corresponding entities alike, so a path taken before resolves to them.
// A bound name is (feature id, bind-function name, key bytes): a name that
// a feature's own rule resolves; the naming services compare it whole.
//
// Name ids. Every name has a 32-bit name id; an entity's first name id is
// the id of its first name. Callers select entities by it (the side faces of
// profile element 3, the faces a feature named from its shaft circle), so the
// ids follow one contract:
//  - element ids: a name made from a profile element (a profile edge named by
//    NmCreateNamedProfileWire or NmNameProfileEdge, a side face named by
//    NmNameSideFace or NmNameEntities, the side faces the profile sweeps name)
//    has the element's id exactly as the caller gave it (the host's element
//    key, or the id handed to NmNameProfileEdge). Hosts key their elements
//    with ids from 1 to NmLastElementId; 0 means "no element".
//  - caps: a top or bottom cap name has id NmCapNameId (0), the id the
//    callers read as "the profile itself, no element".
//  - every other name (result bodies, modified faces, copied bodies, entities
//    named by their neighbours, bound names) has an id from
//    NmFirstNonElementId to INT32_MAX, derived from the whole name, so it
//    never equals an element id or a cap id.
//  - an entity without a name has no ids: NmAskNameIds answers a count of 0
//    and puts NmNoNameId (-1) in ids[0] when there is room for it.
// The same name gets the same id in every regeneration. Ids only select:
// persistent identity and resolution use the whole name.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

#include <cstdint>

struct ReObjectKey;

class TAG_LIST;
struct NmCheckResult;

// Roles of generated names.
enum NmRole : int {
    NmRoleResultBody = 1,
    NmRoleTopCap = 2,
    NmRoleBottomCap = 3,
    NmRoleSideFace = 4,
    NmRoleProfileEdge = 5,
    NmRoleModifiedFace = 6,
    NmRoleCopiedBody = 7,
    NmRoleEntity = 8,
    NmRoleBound = 9,  // the kind of a bound name
};

// The name-id ranges (see above).
enum : int {
    NmNoNameId = -1,
    NmCapNameId = 0,
    NmLastElementId = 0x3fffffff,
    NmFirstNonElementId = 0x40000000,
};

// A persistent path (opaque).
struct NmPath;

extern "C" {

// ---- features and bodies ------------------------------------------------------------

// The feature's naming id (IJFeature operation 5).
HRESULT NmGetFeatureId(IUnknown* feature, int* id);
// Makes the naming of the domain's document ready (mode 1); idempotent.
// E_POINTER for a null domain.
HRESULT NmInitDocumentNaming(IUnknown* domain, int mode);
// The body that owns a face, edge or vertex (the body itself for a body);
// 0 when the entity is none of these.
int NmGetOwningBody(int entity);

// ---- naming ---------------------------------------------------------------------------

// Names the body as the feature's result and, with faces set, every face of
// it that has no name yet as an entity of the feature: keyed by the kind of
// its surface and the names its neighbours had before this call, faces with
// equal keys told apart by where they lie, so neither the key nor the
// subkey depends on the order of the faces, and both survive a regeneration. Edges and vertices
// are found through the faces around them. Negative on failure.
HRESULT NmNameResultBody(IUnknown* domain, int body, int featureId, int faces, int edges);
// Names every face, edge and vertex of the body that carries a MARK
// attribute ("TB_MARK", FuMarkEntity) and has no name yet as an entity of
// the feature: keyed by its class, the kind of a face's surface and the name
// ids of the faces around it (for a face its neighbours, for an edge or
// vertex the faces that meet it), entities with equal keys told apart by
// where they lie, so the names depend neither on tags nor on the kernel's
// order. The marks stay. E_INVALIDARG for a non-body; negative on failure.
HRESULT NmNameBodyEntities(IUnknown* domain, int body, int featureId);
// The profile as a wire body whose edges are named as the profile's
// elements (role profile edge, key and name id = element key; a key outside
// 0..NmLastElementId gives E_INVALIDARG). The profile answers
// IJProfile (its elements) and, for the wire, its elements are built as
// kernel lines and arcs. Negative on failure. flags: with
// NmProfileWireDisjoint, elements that do not meet make several pieces of
// the one wire (a sketch of separate figures); without it they fail.
enum { NmProfileWireDisjoint = 2 };
HRESULT NmCreateNamedProfileWire(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire,
                                 int flags, int reserved1, int reserved2, int reserved3);
HRESULT NmNameTopCap(IUnknown* domain, int face, int featureId, int namingBody);
HRESULT NmNameBottomCap(IUnknown* domain, int face, int featureId, int namingBody);
// Names a face as the side face swept from a profile edge: the key (and the
// face's name id) is the profile edge's element key (from its profile-edge
// name), or the edge's first name id when it is no named profile edge; an
// edge without names gives E_FAIL.
HRESULT NmNameSideFace(IUnknown* domain, int profileEdge, int face, int featureId, int namingBody);
// Names an edge as the profile edge with the given key, which becomes its
// name id: an element id, or an id read from another entity to carry it on.
// A negative key gives E_INVALIDARG.
HRESULT NmNameProfileEdge(IUnknown* domain, int edge, int key, int featureId);
// Marks an entity as modified by the feature (keyed by the first name id of
// the source entity).
HRESULT NmNameModifiedFace(IUnknown* domain, int entity, int source, int featureId, int flags, int body);
// Names the lateral faces (by the profile edges they came from) and the caps
// of a swept tool. Caps may be 0. A face whose edge has no name is left
// unnamed (its caller names it otherwise).
HRESULT NmNameEntities(IUnknown* domain, int count, const int* faces, const int* edges, int startCap,
                       int endCap, int featureId, int namingBody);
// Names a copied body for the feature: the body as a copied body, and each
// face, edge and vertex keyed by the name ids it carried when copied.
HRESULT NmNameCopiedBody(int body, int flag, IUnknown* domain, int* featureId, int otherBody, int reserved);
// Brackets the naming of a copied body: Prepare marks the body as being
// named; Finish ends that and keeps each name of an entity once (stamping
// can make two names equal).
HRESULT NmPrepareBodyNames(int body);
// Qualifies every name of a body copy (the body, its faces, edges and
// vertices) by a text and an index, so that the names of copy k of one
// feature differ from those of every other copy and stay the same when the
// copy is made again.
HRESULT NmQualifyBodyNames(int body, int index, const char* qualifier);
HRESULT NmFinishBodyNames(int body);
// Gives every name of the entity (a body: of every entity of it) the
// feature id; mode is reserved (0, 1 or 2).
HRESULT NmStampNamesWithFeature(int entity, int featureId, int mode);
// Names the entity as an entity of the feature (keyed by its own first name
// id when it has one).
HRESULT NmSetEntityFeatureId(int entity, int featureId);
// Removes the names NmSetEntityFeatureId gave the entity (of any feature).
HRESULT NmClearEntityFeatureId(int entity);
// Links a derived entity to its parent entity. Negative on failure.
int NmAddPtdAttribute(int entity, int parent, int reserved);
// The parent linked by NmAddPtdAttribute (0 when none).
int NmAskPtdParent(int entity);
// A bound name: key bytes under a bind-function name. Negative on failure.
HRESULT NmCreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server,
                          int featureId, int keyLength, const unsigned char* key, int flags, int body);
// Removes every name of the entity (flags reserved, 1).
HRESULT NmRemoveNames(int entity, int flags);
// Removes the names of every entity of the class in the body.
HRESULT NmRemoveNamesOfClass(int body, int cls, int flags);

// ---- advanced blends ----------------------------------------------------------------------
// Names a new blend face keyed by the first names of the faces around it
// (E_FAIL when none of them is named).
HRESULT NmNameBlendFace(IUnknown* domain, int face, int featureId, int body);
// Names target (an edge) from the entity it lies on: keyed by the entity's
// class and first name id and, when that is an element or cap id (the same
// in every feature), the feature id of that name (E_FAIL when the entity has
// no name).
HRESULT NmNameFromEntity(IUnknown* domain, int entity, int target, int featureId, int body);
// The first name id of a body (E_FAIL when it has none).
HRESULT NmAskBodyNameId(int body, int* id, int reserved);

// ---- enquiries -------------------------------------------------------------------------

// The entity's name ids (first name first): up to capacity into ids; with
// firstOnly only the first. When there are more than capacity, *overflow
// (when given) gets a new array of all of them (NmFreeIdArray) and ids holds
// the first capacity. *count gets the number of ids; an unnamed entity gives
// 0 and ids[0] = NmNoNameId (capacity at least 1). Returns 0, or a negative
// value on failure (no entity).
int NmAskNameIds(int entity, int* ids, int capacity, int firstOnly, int** overflow, int* count);
void NmFreeIdArray(int* ids);
// As NmAskNameIds, with the feature id of each name (first name first).
int NmAskFeatureIds(int entity, int* ids, int capacity, int firstOnly, int** overflow, int* count);
// The role of the entity's first name (0 when unnamed). Returns 0 or negative.
int NmAskNameKind(int entity, int* kind);
// Whether the entity carries a name (any name; usable: a generated or bound
// name with a positive feature id).
int NmIsNamed(int entity);
int NmHasUsableName(int entity);
// Appends the faces (or all entities) of the body that carry a name of the
// feature. Negative on failure.
HRESULT NmAskFacesOfFeature(int body, int featureId, TAG_LIST* faces);
HRESULT NmAskEntitiesOfFeature(int body, int featureId, TAG_LIST* entities);
// One item per face of the bodies: valid when the face carries a usable
// name; the item's names are the face's names. Options are reserved.
HRESULT NmValidateBodyNames(TAG_LIST* bodies, int options, IUnknown* domain, NmCheckResult* result);
// Frees what NmValidateBodyNames put into a result.
void NmFreeCheckResult(NmCheckResult* result);

// ---- paths --------------------------------------------------------------------------------

// The persistent path of an entity: its own names, or, for an edge or
// vertex without names of its own, the names of the faces around it.
// aux is reserved (may be null). E_FAIL when the entity has no names to
// build a path from.
HRESULT NmCreateEntityPath(int entity, int owningBody, IUnknown* domain, NmPath** path, void** aux, int flags);
// A compound path: the union of several paths.
HRESULT NmCreateCompoundPath(NmPath** path);
HRESULT NmAddToCompoundPath(NmPath* compound, const NmPath* path);
// The byte form of a path (a new array; NmFreePathBytes).
HRESULT NmGetPathBytes(const NmPath* path, int* length, unsigned char** bytes);
void NmFreePathBytes(unsigned char* bytes);
// A path from its byte form. The bytes come from stored files and are
// checked strictly: a wrong header, a count or length out of range, an
// unknown class, role or name kind, or bytes left over give E_INVALIDARG
// (E_POINTER for null bytes with a non-zero length) and no path.
HRESULT NmLoadPath(int length, const unsigned char* bytes, IUnknown* domain, NmPath** path, int reserved1,
                   int reserved2);
void NmFreePath(NmPath* path);
// Every name of the path is made the given feature's (used when a feature's
// names move to another domain and naming id).
HRESULT NmRetargetPath(NmPath* path, int featureId);
// In one pass, every name of the path owned by feature from[i] is made
// feature to[i]'s (the first match counts; a moved name is not moved again);
// *changed (optional) counts the names moved. While a fix-up transform is
// set (NmSetFixupTransform), each member of the path none of whose names
// moved (an entity another feature made; never a body) is placed by that
// transform, after any placement it had, and counts in *changed as well: it
// then resolves to the entity at the place the transform takes the named
// entity to. A fix-up transform with a non-finite entry or a scale not above
// 0 is E_INVALIDARG with the path unchanged.
HRESULT NmRetargetPathFeatures(NmPath* path, int count, const int* from, const int* to, int* changed);

// The fix-up settings of an occurrence's proxy fix-up: process-wide, set
// only around one fix-up and cleared on every exit. A null transform clears
// it; NmGetFixupTransform answers S_FALSE (and leaves *transform) when none
// is set.
HRESULT NmSetFixupTransform(const GTransform* transform);
HRESULT NmGetFixupTransform(GTransform* transform);
HRESULT NmSetMirrorFixup(int on);
int NmGetMirrorFixup();
// Appends to the list the entities of the given bodies that the path names:
// S_OK when every member of the path (each entity a compound path was made
// of) names something, S_PARTLY_FOUND when some members do and others name
// nothing any more, S_FALSE when none does. The reserved arguments are 0.
// A placed member names the entity of the bodies, of the named entity's
// class, with the same length, area or volume (times the transform's scale
// to the power of its dimension) about the transformed centre; nothing when
// there is none or more than one.
HRESULT NmResolvePath(const NmPath* path, TAG_LIST* bodies, IUnknown* domain, TAG_LIST* entities, int r1,
                      int r2, int r3, int r4, int r5, int resolutionFlag);
// A moniker's bytes as key bytes (a new array of length bytes, delete[]).
HRESULT NmCopyMonikerToKey(int length, const unsigned char* bytes, unsigned char** key);
// S_OK when a name of the path belongs to the feature with the naming id,
// S_FALSE when none does.
HRESULT NmPathNamesFeature(const NmPath* path, int featureId);
// The names of a feature that is gone leave the target's moniker tables: the
// object filed under the key path (count keys, resolved from the target
// down through each container's feature context) gives a naming id, and
// every moniker-table entry of the target and of the features it holds that
// names that id is removed; *removed (optional) counts them. S_FALSE when a
// key files nothing, the object has no naming id or no entry named it.
HRESULT NmCleanupFeatureNames(IUnknown* target, int count, const ReObjectKey* const* path, int* removed);

}  // extern "C"

// ---- names moved from one entity to another, name integers, naming mode ----------------

// The identity of an entity captured before an operation replaces it (opaque).
struct NmCapturedName;

extern "C" {

// The naming mode bit of NmAskBodyNamingFlags.
enum { NmBodyNamingModeFlag = 0x20000 };
// The naming flags of a body in the domain's document: NmBodyNamingModeFlag
// unless the document variable "NamingModeOff" is non-zero.
HRESULT NmAskBodyNamingFlags(IUnknown* domain, int body, int* flags);

// Captures the identity of an entity (its own names, else the names of the
// faces around it, as NmCreateEntityPath takes them) before it is replaced.
// E_FAIL when there is nothing to capture; *captured is then null.
HRESULT NmCaptureEntityName(IUnknown* domain, int reserved, int entity, int featureId, NmCapturedName** captured,
                            int body);
// The name id the captured identity gives (0 with S_FALSE when none).
HRESULT NmGetCapturedName(const NmCapturedName* captured, int* nameId);
// Names an entity made from the captured one with the feature id: the same
// capture gives the same name in every regeneration; entities named from one
// capture in turn (a replaced edge split into several faces) get distinct
// names by that order.
HRESULT NmApplyCapturedName(int entity, int featureId, NmCapturedName* captured);
void NmFreeCapturedName(NmCapturedName* captured);

// The name ids of an entity as a new array (NmFreeNameInts); *count 0 and a
// null array when it has none.
HRESULT NmAskEntityNameInts(int entity, int* count, int** ints);
void NmFreeNameInts(int* ints);

// Names a face from its one neighbour that already carries a name of the
// feature: keyed by that neighbour's first name id. E_FAIL when no
// neighbour carries one.
HRESULT NmNameRoundFaceFromSingleSource(IUnknown* domain, int face, int featureId, int body);

// The key bytes of the entity's index-th bound name under the bind function,
// as a new array (NmFreeBoundNameKey); S_FALSE with none when it has no such
// name, E_INVALIDARG for a negative index or an entity that is not there.
HRESULT NmAskBoundNameKey(int entity, const char* bindFunction, int index, int* length, unsigned char** bytes);
void NmFreeBoundNameKey(unsigned char* bytes);

// A resolution batch: between the two calls (nested calls count) paths are
// resolved against names and body members read from the kernel once per
// entity; any name written in between drops what was read. For callers that
// resolve many paths in a row without changing the bodies.
void NmBeginResolveBatch(void);
void NmEndResolveBatch(void);

// Bound names on one entity under one bind function and feature id, one per
// key in order, each exactly as NmCreateBoundName would make it (a name the
// entity already carries is not made again), with the entity's names read
// once rather than once per name. Stops at the first failure, the names
// before it made; S_OK for none.
HRESULT NmCreateBoundNames(IUnknown* domain, int entity, const char* bindFunction, const GUID& server,
                           int featureId, int count, const int* keyLengths, const unsigned char* const* keys,
                           int flags, int body);

// Faces and edges of a feature built without a naming domain carry kinds
// instead of names: a face kind (1 top cap, 2 bottom cap, 3 side face) and an
// edge segment id. Set replaces what the entity carried; S_OK, or E_FAIL when
// the entity is no face (edge) or the attribute cannot be made. Ask answers
// S_OK with the value, S_FALSE (value 0) when the entity carries none.
HRESULT NmSetFaceKind(int face, int kind);
HRESULT NmAskFaceKind(int face, int* kind);
HRESULT NmSetEdgeSegmentId(int edge, int id);
HRESULT NmAskEdgeSegmentId(int edge, int* id);

}  // extern "C"
