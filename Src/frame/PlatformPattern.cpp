/*
 * Runs the kernel pattern of seed faces over a list of transforms and wraps the calls around it:
 * naming of instances, groups, reading of the host's pattern arrays, clashes, face booleans and
 * checks of the copies. Both pattern entry points go through RunBodyPattern, which copies the
 * utility's result record into vectors and then frees it. The other functions that receive an
 * array follow the same course, so callers own plain vectors and free nothing. Kernel and service
 * statuses are handed back to the caller, and FaceBoolean2Tracked also turns a failed report into
 * an error.
 */
#include "frame/PlatformPattern.h"

#include <featsvc/featsvc.h>
#include <featsvc/fs_pattern.h>
#include <gmkernel/gm_group.h>
#include <featutil/fu_heavy.h>
#include <featutil/fu_body_pattern.h>
#include <featutil/featutil.h>
#include <featutil/fu_journal.h>
#include <featutil/fu_pattern.h>
#include <gmkernel/gm.h>
#include <namingsvc/nm_pattern.h>

namespace {

// Element type of the host's arrays of objects.
constexpr int kUnknownArrayElements = VT_UNKNOWN;
// The debug flag the face pattern's inputs and outcome are journalled under.
constexpr int kPatternJournalFlag = 5;

}  // namespace

namespace pf {

namespace {

// FuBodyPattern, journalled under debug flag 5 when a feature name is given.
int RunBodyPattern(int featureId, const char* name, bool journal, const std::vector<int>& seeds,
                   const std::vector<int>& transforms, const int options[6], FacePatternResult& result) {
    // Reset first, since entries are appended below and a record used for an earlier run would
    // otherwise keep its old ones.
    result = FacePatternResult{};
    // Written before the run, so the inputs are in the journal even if the pattern call does not
    // come back.
    if (journal)
        FuJournalPatternInputs(featureId, int(seeds.size()), seeds.data(), int(transforms.size()), transforms.data(),
                               options, name);
    // Zeroed so that a call that fails without filling the record leaves n_entries at 0 and the
    // copying loop does nothing.
    FuPatternResult raw{};
    const int err = FuBodyPattern(int(seeds.size()), seeds.data(), int(transforms.size()), transforms.data(),
                                  options, &raw);
    if (journal) FuJournalPatternResult(err, &raw, name);
    result.overall = raw.overall;
    // Every raw entry gives one result entry, even when its copies array is null. Index k
    // therefore stays the same in both lists: with three entries of which the second has no
    // copies, result.entries has three elements and the second has an empty list.
    for (int k = 0; k < raw.n_entries; ++k) {
        FacePatternEntry e;
        e.status = raw.entries[k].status;
        if (raw.entries[k].copies) e.copies.assign(raw.entries[k].copies, raw.entries[k].copies + raw.entries[k].n_copies);
        result.entries.push_back(std::move(e));
    }
    // Must follow the loop and the journalling, because both read arrays held by the record. It
    // runs whether or not the pattern call returned an error.
    FuFreePatternResult(&raw);
    return err;
}

}  // namespace

int BodyPattern(const std::vector<int>& seeds, const std::vector<int>& transforms, const int options[6],
                FacePatternResult& result) {
    // The null name is never used, as journal is false here.
    return RunBodyPattern(0, nullptr, false, seeds, transforms, options, result);
}

int JournalledBodyPattern(int featureId, const char* name, const std::vector<int>& seeds,
                          const std::vector<int>& transforms, const int options[6], FacePatternResult& result) {
    // The flag is asked on each call, so a change of it takes effect at the next pattern.
    return RunBodyPattern(featureId, name, FuAskDebugFlag(kPatternJournalFlag) != 0, seeds, transforms, options,
                          result);
}

HRESULT NamePatternInstance(int face, IUnknown* domain, int capacity, int* b, int* a, int* n) {
    return NmNamePatternInstance(face, domain, capacity, b, a, n, 0);
}

int PatternOccurrenceAttdef() { return FuAskPatternOccurrenceAttdef(); }
int PatternDataAttdef() { return FuAskPatternDataAttdef(); }

HRESULT SafeArrayObjects(SAFEARRAY* array, std::vector<ComPtr<IUnknown>>& objects) {
    objects.clear();
    int n = 0;
    void* items = nullptr;
    // On failure the caller gets an empty list, as objects was cleared beforehand.
    const HRESULT hr = FsSafeArrayToArray(array, kUnknownArrayElements, &n, &items);
    if (FAILED(hr)) return hr;
    auto* unknowns = static_cast<IUnknown**>(items);
    // Element i of the array becomes objects[i]. The pointers have to be taken over before the
    // typed array that holds them is freed.
    for (int i = 0; i < n; ++i) objects.emplace_back(unknowns[i]);
    FsFreeTypedArray(items, n, kUnknownArrayElements);
    return hr;
}

HRESULT PatternMatrixValues(const VARIANT* element, double values[16]) { return FsGetPatternInfo(element, values); }

HRESULT PatternParameterObject(IUnknown* patternFeature, ComPtr<IUnknown>& parameters, int* kind) {
    IUnknown* object = nullptr;
    const HRESULT hr = FsGetPatternParameters(patternFeature, &object, kind);
    // Attach takes over the reference the service handed out without adding one. It also runs
    // after a failure: object starts as null, so a call that set nothing leaves parameters empty.
    parameters.Attach(object);
    return hr;
}

int PartDeleteAttribs(int part, int attdef) { return GM_PART_delete_attribs(part, attdef, nullptr); }

int GroupAddEntities(int group, const std::vector<int>& entities) {
    return GM_GROUP_add_entities(group, static_cast<int>(entities.size()), entities.data());
}
int GroupAskClass(int group, int* memberClass) { return GM_GROUP_ask_class(group, memberClass); }
int GroupAskOwner(int group, int* body) { return GM_GROUP_ask_owner(group, body); }
int PartAskGroups(int part, std::vector<int>& groups) {
    int n = 0;
    GM_tag_t* a = nullptr;
    const int err = GM_PART_ask_groups(part, &n, &a);
    // A null array counts as no groups whatever n says, which keeps the pointer arithmetic off a
    // null pointer.
    groups.assign(a, a + (a ? n : 0));
    GM_MEMORY_free(a);
    return err;
}
int EntityAskGroups(int entity, std::vector<int>& groups) {
    int n = 0;
    GM_tag_t* a = nullptr;
    const int err = GM_ENTITY_ask_groups(entity, &n, &a);
    groups.assign(a, a + (a ? n : 0));
    GM_MEMORY_free(a);
    return err;
}

int BodyClashEntities(int target, int tool, double tolerance, std::vector<GM_CLASH_entity_t>& clashes) {
    clashes.clear();
    int n = 0;
    GM_CLASH_entity_t* found = nullptr;
    const int err = FuTopolClash(target, tool, tolerance, &n, &found);
    // Clashes are copied only from a successful call, so an error comes with an empty list.
    if (err == GM_ERR_OK && n > 0 && found) clashes.assign(found, found + n);
    GM_MEMORY_free(found);
    return err;
}

int FaceIsCoincident(int a, int b, double tolerance, int* result) {
    return GM_FACE_is_coincident(a, b, tolerance, result);
}

int FaceBoolean2Tracked(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                        const GM_boolean_o14_t& options, std::multimap<int, int>& faceProducts) {
    faceProducts.clear();
    GM_track_r_t tracking{};
    GM_boolean_r_t report{};
    int err = FuFaceBoolean2(int(targetFaces.size()), targetFaces.data(), int(toolFaces.size()), toolFaces.data(),
                             &options, &tracking, &report);
    // The call can return GM_ERR_OK while its report says the boolean failed. The first report
    // entry's code then becomes the result, e.g. a code of 900 in reports[0] is returned as 900;
    // without entries the failed status itself is returned.
    if (err == GM_ERR_OK && report.status == GM_boolean_result_failed)
        err = report.n_reports > 0 && report.reports ? report.reports[0].code : GM_boolean_result_failed;
    // GM_ERR_bool_accepted also leaves tracking worth reading, and it is still returned as it is,
    // so a nonzero result does not always mean an empty faceProducts.
    if (err == GM_ERR_OK || err == GM_ERR_bool_accepted) {
        for (int e = 0; e < tracking.n_entries; ++e) {
            const GM_track_entry_t& entry = tracking.entries[e];
            if (entry.cls != GM_CLASS_face) continue;
            // Each original is paired with each product of its entry: originals {10, 11} and
            // products {20, 21} give 10-20, 10-21, 11-20 and 11-21.
            for (int o = 0; o < entry.n_originals; ++o)
                for (int p = 0; p < entry.n_products; ++p)
                    faceProducts.emplace(entry.originals[o], entry.products[p]);
        }
    }
    // Both records are released on every path, and only after the tags have been copied out.
    GM_track_r_f(&tracking);
    GM_boolean_r_f(&report);
    return err;
}

int PatternBodyTransform(int body, int transform, double tolerance, bool* failed) {
    int refused = 0;
    const int err = FuBodyTransform(body, transform, tolerance, &refused);
    // The refusal is reported apart from the error code, so a caller that passes null for failed
    // learns only the code.
    if (failed) *failed = refused != 0;
    return err;
}

int CheckPatternTools(const std::vector<int>& tools, int transform) {
    return FuCheckPatternTools(int(tools.size()), tools.data(), transform);
}

int CheckPatternBody(int body) { return FuCheckPatternBody(body); }

}  // namespace pf
