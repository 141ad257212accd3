// The facade's part for patterns of faces: the face pattern of the feature
// utilities and the naming data of the faces it copies.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_clash.h>
#include <gmkernel/gm_ops.h>

#include <map>
#include <vector>

struct SAFEARRAY;
struct VARIANT;

namespace pf {

// FuBodyPattern's outcome: the overall status and, per transform, the
// entry status and the faces made from the seeds (in seed order).
struct FacePatternEntry {
    int status = 0;
    std::vector<int> copies;
};
struct FacePatternResult {
    int overall = 0;
    std::vector<FacePatternEntry> entries;
};
// FuBodyPattern (the result record freed here): a kernel error, and the
// outcome in result.
int BodyPattern(const std::vector<int>& seeds, const std::vector<int>& transforms, const int options[6],
                FacePatternResult& result);

// NmNamePatternInstance into the caller's arrays of `capacity` entries;
// *n above capacity asks for room (call again).
HRESULT NamePatternInstance(int face, IUnknown* domain, int capacity, int* b, int* a, int* n);

// Groups of a body's topology (the kernel's groups).
int GroupAddEntities(int group, const std::vector<int>& entities);  // GM_GROUP_add_entities
int GroupAskClass(int group, int* memberClass);                 // GM_GROUP_ask_class
int GroupAskOwner(int group, int* body);                        // GM_GROUP_ask_owner
int PartAskGroups(int part, std::vector<int>& groups);          // GM_PART_ask_groups
int EntityAskGroups(int entity, std::vector<int>& groups);      // GM_ENTITY_ask_groups

// The pattern attribute definitions (FuAskPatternOccurrenceAttdef,
// FuAskPatternDataAttdef): 0 when the kernel has none.
int PatternOccurrenceAttdef();
int PatternDataAttdef();

// The objects of a SAFEARRAY of IUnknown (FsSafeArrayToArray, element
// type 13; the typed array freed with FsFreeTypedArray).
HRESULT SafeArrayObjects(SAFEARRAY* array, std::vector<ComPtr<IUnknown>>& objects);
// One occurrence matrix of the host's array (FsGetPatternInfo).
HRESULT PatternMatrixValues(const VARIANT* element, double values[16]);
// The pattern's layout object and kind value (FsGetPatternParameters).
HRESULT PatternParameterObject(IUnknown* patternFeature, ComPtr<IUnknown>& parameters, int* kind);
// Deletes the attributes of one definition on the body, its topology and
// its groups (GM_PART_delete_attribs).
int PartDeleteAttribs(int part, int attdef);


// ---- the optimized union of a body pattern's copies ------------------------------
// FuTopolClash: where the tool's faces, edges and vertices meet the
// target's (GM_CLASH_* kinds); one GM_CLASH_inside with the bodies when one
// lies inside the other, none when they are apart.
int BodyClashEntities(int target, int tool, double tolerance, std::vector<GM_CLASH_entity_t>& clashes);
// GM_FACE_is_coincident: GM_FACE_coincident_same / _opposite, else 0.
int FaceIsCoincident(int a, int b, double tolerance, int* result);
// FuFaceBoolean2 of faces of one target body with faces of one tool body
// under a version-14 record: the tool is consumed when it succeeds. A report
// status 21653 makes the first report entry's error the result; faceProducts
// receives, for every face the boolean replaced, the faces it became.
int FaceBoolean2Tracked(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                        const GM_boolean_o14_t& options, std::multimap<int, int>& faceProducts);

// ---- the copies of a body pattern ---------------------------------------------------
// FuBodyTransform: moves a copy; *failed is set when the kernel refused the
// move (the body unchanged), a kernel error answered for unusable arguments.
int PatternBodyTransform(int body, int transform, double tolerance, bool* failed);
// FuCheckPatternTools / FuCheckPatternBody: 0 for valid bodies, negative
// otherwise.
int CheckPatternTools(const std::vector<int>& tools, int transform);
int CheckPatternBody(int body);


// ---- the face pattern journalled ---------------------------------------------------------
// BodyPattern with, under debug flag 5, its inputs (FuJournalPatternInputs:
// the feature's naming id, seeds, transforms, options) and its outcome
// (FuJournalPatternResult) journalled under the feature's name.
int JournalledBodyPattern(int featureId, const char* name, const std::vector<int>& seeds,
                          const std::vector<int>& transforms, const int options[6], FacePatternResult& result);

}  // namespace pf
