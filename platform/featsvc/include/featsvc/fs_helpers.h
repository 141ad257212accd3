// Part services: the extrusion helpers that are not heavy kernel operations
// (profile frames, through-all lengths, covering sheets, line curves, axis
// and extent checks), point and vector conversions, attribute presence
// tests, and the boolean option, result and tracking records.
//
// Records of the extrusion code are passed as untyped pointers with these
// layouts (the library's own record types match them):
//   profile frame:  tagGPosition start, tagGUnitVector tangent, int[4];
//   plane record:   tagGPosition origin, tagGUnitVector normal,
//                   tagGUnitVector x direction, ... (HostPlaneRecord);
//   box:            six doubles, low corner then high corner.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_types.h>
#include <mathcore/mathcore.h>

#include <set>
#include <vector>

// The profile frame record as the part services fill it.
struct FsProfileFrame {
    tagGPosition start;       // start point of the profile
    tagGUnitVector tangent;   // unit tangent at the start
    int ints[4];              // element count, closed flag (1 closed), first key, 0
};
static_assert(sizeof(FsProfileFrame) == 64);

extern "C" {

// ---- profiles -----------------------------------------------------------------------

// The frame of a profile geometry record (HostProfileGeometry, the profile
// object's operation 5). xDirection (optional, tagGUnitVector*) receives the
// profile plane's x direction. E_INVALIDARG for a record without elements.
HRESULT FsAskProfilePlaneEx(const void* geometry, void* frame, void* xDirection, int flags);
// The same for a profile object (IJProfileObject).
HRESULT FsAskProfilePlane(IUnknown* profile, void* frame, void* xDirection, int flags);
// Whether a wire body is open: its free end vertices (edges meeting at no
// other edge) in *vertexA and *vertexB (0 when closed). A body that is not
// a wire counts as closed. Kernel error.
int QX_WIRE_is_open(int body, int* isOpen, int* vertexA, int* vertexB);
// Fits the geometry of a profile: a sheet gets the simplest forms of its
// geometry; a closed planar wire becomes, in place, the planar sheet region
// its loops bound (a loop inside another is a hole, a loop inside a hole an
// island of its own; the body, its edges and vertices keep their tags).
// Kernel error (GM_ERR_bad_argument for an open or non-planar wire).
int QX_SHEET_fit_geometry(int body);

// ---- extents ---------------------------------------------------------------------------

// A length that carries a tool swept from the profile through the whole
// target: twice the diagonal of the box of both. box (optional) receives
// that box. Kernel error.
int FsAskThroughAllDistance(int profile, int target, double* length, GM_box_t* box);
// Checks the profile against the target along direction: *sideFacesFlag is
// 1 when the profile reaches beyond the target's extent across the
// direction (a line along the direction through some point of the profile
// meets none of the target's faces: the target's geometry decides, not its
// box), so that the side faces to be treated must be filtered; 0
// otherwise. Kernel error (GM_ERR_bad_argument for a null or non-finite
// direction).
int FsComputeExtentToTarget(int target, int* profile, int profileSide, void* frame, const tagGUnitVector* normal,
                            const tagGUnitVector* direction, IUnknown* domain, int featureId, int* sideFacesFlag);
// Checks a profile against a revolve axis: the axis must not cross the
// profile (all of it on one side of the axis in the profile plane) and
// must lie in the profile's plane. *v is the unit normal of the plane
// spanned by the axis and the profile (axis × (centre − axis point)): the
// angle is reversed when it points against the sweep direction. Kernel
// error (GM_ERR_bad_argument when the axis crosses the profile or is not in
// its plane).
int FsCheckProfileAgainstAxis(const tagGPosition* axisPoint, const tagGUnitVector* axisDirection, int profile,
                              tagGUnitVector* v);
// A planar sheet body in the plane (plane record) covering the box: a
// rectangle about the projection of the box centre, each side factor
// times the box diagonal. Kernel error.
int FsMakeSheetCoveringBox(const void* plane, const void* box, double factor, int* sheet);
// The direction from the from plane towards the to face (the plane's
// normal, turned to point at the face) and the extra length beyond L that
// the tool needs to pass the whole face: the distance from the plane to the
// face's farthest point. gate is reserved. Kernel error.
int FsMakeFromToTool(int gate, int toFace, const void* fromPlane, const tagGUnitVector* normal,
                     tagGUnitVector* direction, double* length);
// The direction along which two limit faces are compared: normal, turned
// to point from the from face towards the to face. Kernel error.
int FsAttachExtentFaceData(int fromFace, int toFace, const tagGUnitVector* normal, tagGUnitVector* direction);
// A kernel line through the point along the unit direction, parameterised
// by distance from the point, and the interval that bounds every use of it:
// [-GM_SIZE_DIAGONAL, GM_SIZE_DIAGONAL], long enough to cross any body of the
// model box on both sides of the point. Kernel error (GM_ERR_bad_argument for
// a null argument or a direction that is not a unit vector's; *curve is 0
// on failure).
int FsMakeLineCurve(const tagGPosition* point, const tagGUnitVector* direction, int* curve, double interval[2]);

// ---- points and vectors ------------------------------------------------------------------

// A point of a planar face and its normal (oriented with the face). Kernel error.
int FsAskFacePointAndNormal(int face, tagGPosition* point, tagGUnitVector* normal);
int FsAskVertexPosition(int vertex, tagGPosition* position);
// The position of a vertex or point entity. Kernel error.
int FsAskPointOfEntity(int entity, tagGPosition* position);
GM_vector_t FsBuildGMPosition(const tagGPosition* position);
GM_vector_t FsBuildGMUnitVector(const tagGUnitVector* vector);
// Non-zero when the unit vectors point the same way (within the angular
// tolerance of the math library).
int FsAreVectorsParallel(const tagGUnitVector* a, const tagGUnitVector* b);
// The unit axis direction of an analytic surface at a point: a plane's
// normal, the axis of a cylinder, cone or torus, and for a sphere the radial
// direction from its centre through the point. GM_ERR_bad_argument for a
// null or non-finite argument or a point at the sphere's centre;
// GM_ERR_wrong_class for a surface that is not analytic. Kernel error.
int FsAskAnalyticAxis(int surface, const tagGPosition* point, tagGUnitVector* axis);

// ---- attribute presence ------------------------------------------------------------------

// The first entity of the array that carries an attribute of the
// definition, or 0. Kernel error.
int FsEntitiesCarryAttribute(int count, const int* entities, int attdef, int* entity);
// *found is 1 when any (all) of the entities carries an attribute of the
// definition. An empty array: any 0, all 1. Kernel error.
int FsAnyEntityHasAttribute(const int* entities, int count, int attdef, int* found);
int FsAllEntitiesHaveAttribute(const int* entities, int count, int attdef, int* all);

// ---- plane cut of a boolean feature ---------------------------------------------------------

// Before a boolean feature cuts the part with a reference plane: the tool
// object must be a reference plane (IJRefPlane). first and second
// (optional) receive 0. E_POINTER for a null object, E_NOINTERFACE for an
// object that is not a plane.
HRESULT FsBooleanPrepare(IUnknown* toolObject, int* first, int* second);
// After the cut: the piece kept must be a body of the feature's domain.
// E_POINTER without a domain, E_FAIL when the piece is no body.
HRESULT FsBooleanFinish(int piece, IUnknown* domain, int featureId);

// ---- boolean records -----------------------------------------------------------------------

// The extrusion boolean's option record (version 10) with the given function
// token and the values the tool builders start from.
void FsInitBooleanOptions(GM_boolean_o10_t* options, int function);
void FsInitBooleanResults(GM_boolean_r_t* results);
int FsFreeBooleanResults(GM_boolean_r_t* results);
void FsInitTrackRecord(GM_track_r_t* tracking);
int FsFreeTrackRecord(GM_track_r_t* tracking);

}  // extern "C"

// ---- reports to the host besides the results ------------------------------------------------

// What a recompute told the part services besides its posting.
struct FsFeatureNote {
    enum Kind { FaceData = 1, Fallback = 2 } kind;
    IUnknown* feature;       // identity, no reference held
    std::vector<int> ids;    // FaceData: the persistent ids handed over
};
std::vector<FsFeatureNote> FsGetFeatureNotes();
void FsClearFeatureNotes();

extern "C" {

// 1 when a "did not meet the target" status can be accepted without naming
// the profiles: the part had faces before the feature. 0 otherwise.
int FsCanAcceptStatus(int facesBefore, const void* geometry);
// 1 when a planar face of the body holds the profile (geometry record: its
// start point lies in the face's plane) and faces the given normal.
int FsAskFaceFrame(int body, const void* geometry, const tagGUnitVector* normal);
// Hands the persistent ids of objects that made a feature fail (or have no
// effect) to the host. Recorded as a note.
HRESULT FsUpdateFeatureFaceData(IUnknown* feature, const std::set<int>* ids, int flags);
// Notes that a feature fell back to another way of building its result.
void FsNoteFeatureFallback(IUnknown* feature);
// Final preparation of a tool body before its boolean: its geometry is
// replaced by the simplest forms (tags stay). Kernel error.
int QX_BODY_post_process(int body);

}  // extern "C"

// ---- blends --------------------------------------------------------------------

// The frame of a rounded edge between its two faces, for dimensions: the
// wall edge (the edge itself), the corner point P (the edge's middle), the
// unit tangent T along the edge, its two fins and their faces, the outward
// unit normals N1, N2 of the faces at P and the unit directions B1, B2 in
// each face away from the edge (Ni x T for a positive fin, Ni x -T else).
struct FsEdgeDimensionData {
    int wallEdge;
    tagGPosition corner;
    tagGUnitVector tangent;
    int fins[2];
    int faces[2];
    tagGUnitVector normals[2];
    tagGUnitVector inFace[2];
};

extern "C" {
// E_FAIL for an edge without two faces or when a kernel enquiry fails.
HRESULT FsAskEdgeDimensionData(int edge, FsEdgeDimensionData* data);
// The first edge of the list with two faces (E_FAIL when none).
HRESULT FsPickDimensionEdge(int count, const int* edges, int* edge);
}  // extern "C"
class TAG_LIST;
extern "C" {
// The entities around a face that the new edges of a blend on it may lie
// on: the face, its edges and its neighbouring faces, each once, appended.
HRESULT FsCollectBlendEntities(int face, TAG_LIST* entities);
// Non-zero when the proxy takes part in the domain's feature: it is
// registered with the domain's document.
int FsTestProxyForFeature(IUnknown* domain, IUnknown* proxy);
}  // extern "C"

class TAG_LIST;
// FsUpdateFeatureFaceData with the entities at fault (kernel tags) instead
// of persistent ids.
HRESULT FsUpdateFeatureFaceData(IUnknown* feature, int flags, TAG_LIST* entities);
