// Simplification: faces deleted from a body and the wound healed, the face
// sets of delete regions and the small holes of delete holes (also called
// by the thin-wall and normal-to-face features), and the recompute entries
// of the delete features.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>

#include <cstdint>
#include <map>

class TAG_LIST;

// Entities of a body mapped to their copies (old tag to new tag).
using EntityCopyMap = std::map<std::int32_t, std::int32_t>;

// One region of faces to delete: count faces in a kernel array
// (GM_MEMORY_alloc). A region query hands out an array of these grown with
// malloc/realloc; JMDeallocateMemoryForFaceSets frees both levels.
struct FaceSet {
    int count;
    int* faces;
};

extern "C" {

// ---- deletion and healing --------------------------------------------------------------

// Deletes the faces of the body and heals the wound under partition marks:
// on return *mark holds the mark made after the last successful step (the
// one passed in, when nonzero, is deleted). checked: the healed faces are
// checked and, when anything fails, the body goes back and an unchecked
// pass decides. Returns 0 or a status with the feature error written:
// 999/2952 (a face to delete on a sheet borders the sheet's edge), 3/2655
// (the heal's local check failed), 3/2652 (the deletion split the body),
// else the kernel's status and its mapped feature error.
int JMDeleteFacesAndHealWounds(int body, TAG_LIST* faces, int* mark, int* featureError, bool checked);
// One pass of the above (checked or not).
int JMDeleteFacesAndHealPass(int body, TAG_LIST* faces, int* mark, int* featureError, bool checked);
// Deletes the simple hole walls of the list (cylinders and cones with two
// edges, each in an inner loop of a neighbour), the walls between the same
// two faces in one call, holes filled; the deleted faces are removed from
// the list. All or nothing: 3 when a group cannot be deleted (the body and
// the list as they were). *mark receives the mark made first (a mark passed
// in is deleted). The fourth argument is not read.
int JMDeleteHolesBoundByTheSameFaces(int body, TAG_LIST* faces, int* mark, int* unused);

// Names a face the healing made (its old names removed) with the bound name
// every created face of the feature shares.
HRESULT JMNameSimplifyCreatedFace(int face, IUnknown* domain, int featureId, int body);

// ---- faces to delete -------------------------------------------------------------------

// The regions of the seed face's body cut apart by the boundary edges,
// every second one from the seed's region outwards, one FaceSet each, in
// the order found. *sets must be null on entry; E_INVALIDARG when sets is
// null, E_OUTOFMEMORY when an array cannot be had (nothing handed out).
HRESULT JMGetDeleteRegionsFaces(TAG_LIST* boundaryEdges, int seedFace, int* regionCount, FaceSet** sets);
// Frees the face sets of a region query and nulls the pointer.
void JMDeallocateMemoryForFaceSets(int count, FaceSet** sets);
// The faces of hole walls (cylinders and cones in a hole's loop) of the body
// whose diameter d is within the threshold t (t - d > -1e-8), not carrying
// the hole feature's attribute, appended to the list with the flat faces
// that close them (a blind hole's floor). Returns 0, a kernel status, or 3
// (a cap search met an edge of more than two faces).
int JMGetAllNonFeatureHolesWithinThresholdDia(double threshold, int body, IUnknown* context, TAG_LIST* faces);
// The faces carrying the hole feature's attribute whose hole diameter is
// positive and within the threshold, with the flat faces that close them,
// appended to the list. Returns 0 or the
// failing status (negative).
int JMGetAllFeatureHolesWithinThresholdDia(double threshold, int body, IUnknown* context, TAG_LIST* faces);

// ---- holes to resize -------------------------------------------------------------------

// The faces of the hole a face belongs to, by group: 1 walls, 2 counterbore
// walls, 3 countersink cones, 4 bottom cones, as the hole's attribute lists
// them (the groups cleared first). A face of no attributed hole: in mode 10
// its own wall (group 1) when it is a cylinder or cone, else nothing.
// E_FAIL when the face has no body or an attribute cannot be read.
HRESULT JMGetHoleFacesInGroups(IUnknown* context, int face, int mode, TAG_LIST* group1, TAG_LIST* group2,
                               TAG_LIST* group3, TAG_LIST* group4);
// The face carrying the hole attribute of the face's hole (the face itself
// when it carries one): 0 found, 1 none, E_FAIL when an attribute cannot be
// read.
int JMGetTheFaceWithHoleAttr(int face, int body, IUnknown* context, int* attributeFace);
// One face per hole of the listed faces (flat faces dropped): the first
// wall of each attributed hole, and every face of no such hole.
int JMGetOneFacePerHole(IUnknown* context, TAG_LIST* faces, int mode, TAG_LIST* out);
// Appends the faces of the entity (a body, or a face itself) that lie on a
// cylinder or a cone.
void JMGetCylindricalAndConicalFaces(int entity, TAG_LIST* list);
// Resizes the holes of the listed faces to the diameter (mode 9: every face
// of each hole; 10: counterbore and countersink taken from the attribute;
// else the face alone) and rewrites their attributes from the new hole
// data. 0, a kernel status, 948 when nothing changed, 9999 with feature
// error 4610 (a face no longer closes round its hole) or 4611 (a face is
// gone), 3 when the new hole data cannot be read.
int JMResizeHolesByOffset(int body, IUnknown* domain, IUnknown* object, int featureId, TAG_LIST* faces,
                          double diameter, int mode, IJHoleData* holeData, int* featureError, int passThrough);

// ---- bends ----------------------------------------------------------------------------

// The bends of the listed faces that lie on the inner side of the sheet:
// each face takes the radius where it is the smaller of the bend's two
// faces, the radius plus the thickness (the first bend's radii apart)
// where it is the larger, and its partners across the sheet the other; the
// bend data's radii follow, and with a domain the neutral factors. Returns
// 0, a kernel status, or 948 when a bend's radius or partner can't be had.
int JMResizeBendRadius(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces, double radius,
                       int* featureError, int passThrough);
// The radius of a face on a cylinder: 0, 948 for another surface, else the
// kernel's status.
int JMGetBendFaceRadius(int face, double* radius);
// The bend angle of a bend face (pi minus the angle it turns through): the
// stored one, or measured on the face and stored. E_FAIL when the face has
// no bend data or the angle can't be had or stored.
HRESULT JMUpdateBendAngle(int face, double* angle);
// 1 when both edges are straight and on one line, else 0.
int JMAreEdgesOnOneLine(int a, int b);
// The neutral factor k of a bend from the material's bend table v:
// (v / (pi - angle) - radius) / thickness, 0.33 when no table or no factor
// (a bend of angle pi, a sheet of no thickness). The last status.
HRESULT JMGetBendNeutralFactor(IUnknown* document, double thickness, double radius, double angle, double* factor);
// Where the document's bends read the material's bend table (variable 6 is
// 58), each listed bend and its partner take the factor of their bend.
// 0 without a document or when the table is not used; E_FAIL on any
// failing step; otherwise the last factor's status.
HRESULT JMUpdateBendNeutralFactors(int body, TAG_LIST* faces, double thickness, IUnknown* document);

// ---- the simplified base body ----------------------------------------------------------

// Maps each face of the base body, and each edge of that face, to the
// entity of the copy with the same kernel identifier (added to *map). The
// bodies must have as many faces (E_FAIL otherwise, and when an identifier
// or the edges cannot be asked); a face without a partner stays unmapped.
HRESULT JMMapCopiedBodyTopology(int base, int copy, EntityCopyMap* map);

// ---- test cases and sorting ------------------------------------------------------------

// The kinds of delete-feature test case.
enum SimplifyTestCaseKind { kSimplifyCaseDeleteFaces = 0, kSimplifyCaseDeleteRegions = 1, kSimplifyCaseDeleteHoles = 2 };

// Under the test-case debug flag (5) only: writes the test-case input of a
// delete feature, "SMPDF", "SMPDR" or "SMPDH" with a free serial number,
// into the private diagnostics directory, and the body beside it (.KXT).
// Faces: entities are the faces to delete; regions: entities are the
// boundary edges and seeds the seed faces; holes: the hole type (0 feature
// holes, 1 other holes, else all) and the threshold diameter. Returns 1
// when both files were written, else 0; callers ignore it.
int JMWriteSimplifyATPInput(int kind, int body, TAG_LIST* entities, TAG_LIST* seeds, int holeType, double threshold);

// An edge and a parameter along a curve, as sorted by CompareEdgeParameters.
struct EdgeParameter {
    int edge;
    double parameter;
};
static_assert(sizeof(EdgeParameter) == 16, "EdgeParameter: an int, padding, a double");
// The qsort comparison of EdgeParameter records: ascending parameter (-1,
// 0 when equal, 1).
int CompareEdgeParameters(const void* a, const void* b);

// The simplified body of a part: the index-th simplified-body object's
// listed body that carries the names of the part's base feature; failing
// that, the object's own body, named as a copy of the base body (0: the
// part's first body) and qualified, unless the base body carries the names
// of more than one feature. *simplifiedBody is 0 on any other answer than
// S_OK (S_FALSE: the part has no such object).
HRESULT JMGetSimplifiedBody(int index, int baseBody, IUnknown* part, int* simplifiedBody);

// ---- recompute entries -----------------------------------------------------------------

// The simplified base (4 inputs: feature, base body holder, optional parent
// object): a copy of the holder's first body, named as its copy and stamped
// with the feature; the base body's custom properties and styles are copied
// to it (JM_S_OCCURRENCES_CHANGED when a property-copy record was handed
// back).
HRESULT JMSimplifiedBaseFeatureAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* passThrough);

// Delete regions (6 inputs: feature, body holder, boundary edges, seed face).
HRESULT JMDeleteRegionsAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                      IUnknown** propertyCopy, void* passThrough);
// Delete holes (6 inputs: feature, body holder, hole type, threshold
// diameter, -, optional bodies or faces).
HRESULT JMDeleteHolesAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                    IUnknown** propertyCopy, void* passThrough);
// Delete faces (5 inputs: feature, body holder, faces, -, optional kind).
HRESULT JMDeleteFacesAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                    IUnknown** propertyCopy, void* passThrough);
// Resize holes (9 inputs: feature, body holder, picked hole faces, new
// radius, mode, new hole data).
HRESULT JMResizeHolesAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                    IUnknown** propertyCopy, void* passThrough);
// Resize rounds (9 inputs: feature, body holder, blend faces, new radius):
// the blends take the new constant radius in place.
HRESULT JMResizeRoundAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                    IUnknown** propertyCopy, void* passThrough);
// Resize bend radius (9 inputs: feature, body holder, bend faces, new
// radius): the inner face of each sheet-metal bend takes the radius, the
// face across the sheet it plus the thickness; bend data follow.
HRESULT JMResizeBendRadiusAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough);
// Delete blends (5 inputs: feature, body holder, blend faces).
HRESULT JMDeleteBlendsAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                     IUnknown** propertyCopy, void* passThrough);
}
