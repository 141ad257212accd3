// Attribute definitions, labels, entity flags, sheet-metal data and rollback.
#include <featutil/featutil.h>
#include <featutil/fu_hole.h>
#include <featutil/fu_loft.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "attdef_of.h"

namespace {

// The definition of that name, created on first use: nFields fields of the
// type, copied to copies and split pieces of the owner.
int attdefOf(const char* name, int fieldType, int* attdef, int nFields = 1) {
    // One type per field, so the lip definition with nFields 3 is declared as {int, int, int}. The
    // list counts only when the definition is made: if the name already exists, the existing
    // definition is returned and its fields are not compared with these.
    const std::vector<int> types(static_cast<std::size_t>(nFields), fieldType);
    return fu::AttdefOf(name, types.data(), nFields, attdef);
}

// The ints of field 0 of an attribute.
std::vector<int> intsOf(int attrib) {
    // The kernel's array is copied and freed here. A failed query and an empty field both come
    // back as an empty vector, so callers test for that before reading v[0].
    int n = 0;
    int* v = nullptr;
    std::vector<int> out;
    if (GM_ATTRIB_ask_ints(attrib, 0, &n, &v) == GM_ERR_OK && v) out.assign(v, v + n);
    if (v) GM_MEMORY_free(v);
    return out;
}

// The entity's attributes of one definition. A kernel error is not passed on: it looks the same as
// an entity that has none.
std::vector<int> attribsOf(int entity, int attdef) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_ENTITY_ask_attribs(entity, attdef, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// Like attribsOf but over the whole body, and the kernel error goes to *err, which must not be
// null. An empty result means "none" only when *err is GM_ERR_OK.
std::vector<int> partAttribs(int body, int attdef, int* err) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    *err = GM_PART_ask_all_attribs(body, attdef, &n, &a);
    if (*err == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

}  // namespace

extern "C" {

// These getters answer 1 or 0, not a kernel error. The string is the definition's identity and is
// looked up on each call, so changing one would leave attributes stored under the old name
// unfound.
int FuGetMarkAttdef(int* attdef) { return attdefOf("TB_MARK", GM_ATTDEF_field_int, attdef); }
int FuGetKeepAttdef(int* attdef) { return attdefOf("TB_KEEP", GM_ATTDEF_field_int, attdef); }
int FuGetTempFaceAttdef(int* attdef) { return attdefOf("TB_TEMP_FACE", GM_ATTDEF_field_int, attdef); }
int FuGetLeftAttdef(int* attdef) { return attdefOf("TB_LEFT", GM_ATTDEF_field_int, attdef); }
int FuGetRightAttdef(int* attdef) { return attdefOf("TB_RIGHT", GM_ATTDEF_field_int, attdef); }
int FuGetStartAttdef(int* attdef) { return attdefOf("TB_START", GM_ATTDEF_field_int, attdef); }
int FuGetEndAttdef(int* attdef) { return attdefOf("TB_END", GM_ATTDEF_field_int, attdef); }
int FuGetImprintAttdef(int* attdef) { return attdefOf("TB_IMPRINT", GM_ATTDEF_field_int, attdef); }
int FuGetTempBodyAttdef(int* attdef) { return attdefOf("TB_TEMP_BODY", GM_ATTDEF_field_int, attdef); }
int FuGetLabelAttdef(int* attdef) { return attdefOf("TB_LABEL", GM_ATTDEF_field_int, attdef); }
int FuAskIntMarkAttdef(int* attdef) { return attdefOf("TB_INT_MARK", GM_ATTDEF_field_int, attdef); }
int FuAskTagAttdef(int* attdef) { return attdefOf("TB_TAG", GM_ATTDEF_field_int, attdef); }
int FuAskLipAttdef(int* attdef) { return attdefOf("TB_LIP", GM_ATTDEF_field_int, attdef, 3); }
int FuAskOffsetSurfaceAttdef(int* attdef) { return attdefOf("TB_OFFSET_SURFACE_INDEX", GM_ATTDEF_field_int, attdef); }
int FuAskDraftEdgeMarkAttdef(int* attdef) { return attdefOf("TB_DRAFT_EDGE_MARK", GM_ATTDEF_field_int, attdef); }
int FuAskLoftVertexAttdef(int* attdef) { return attdefOf("TB_LOFT_VERTEX", GM_ATTDEF_field_int, attdef); }
int FuGetCurveInfoAttdef(int* attdef) { return attdefOf("TB_CURVE_INFO", GM_ATTDEF_field_int, attdef); }
// *info is 0 on every failure. An attribute that is read without error but holds no int answers
// GM_ERR_bad_argument, so a stored 0 can be told from a missing value.
int FuAskCurveInfo(int attrib, int* info) {
    if (!info) return GM_ERR_bad_argument;
    *info = 0;
    int n = 0;
    int* v = nullptr;
    const int err = GM_ATTRIB_ask_ints(attrib, 0, &n, &v);
    if (err == GM_ERR_OK && (!v || n < 1)) {
        if (v) GM_MEMORY_free(v);
        return GM_ERR_bad_argument;
    }
    if (err == GM_ERR_OK) *info = v[0];
    if (v) GM_MEMORY_free(v);
    return err;
}

// Adds a label beside those already there instead of replacing them, one attribute per label. An
// entity labelled 5 and then 7 carries two attributes; labelling it 5 again changes nothing.
int FuSetLabel(int labelAttdef, int label, int entity) {
    if (labelAttdef == 0 || entity == 0) return GM_ERR_bad_argument;
    for (int a : attribsOf(entity, labelAttdef)) {
        std::vector<int> v = intsOf(a);
        if (!v.empty() && v[0] == label) return GM_ERR_OK;
    }
    GM_tag_t attrib = 0;
    int err = GM_ATTRIB_create_empty(entity, labelAttdef, &attrib);
    if (err != GM_ERR_OK) return err;
    return GM_ATTRIB_set_ints(attrib, 0, 1, &label);
}

// Works from the attributes back to their owners. Owners are appended, so what the list held
// before stays in it, and an attribute whose owner cannot be read is passed over.
int FuAskLabelledEntities(int labelAttdef, int body, int label, TAG_LIST* entities) {
    if (!entities || labelAttdef == 0) return GM_ERR_bad_argument;
    int err = GM_ERR_OK;
    std::vector<int> attribs = partAttribs(body, labelAttdef, &err);
    if (err != GM_ERR_OK) return err;
    for (int a : attribs) {
        std::vector<int> v = intsOf(a);
        if (v.empty() || v[0] != label) continue;
        GM_tag_t owner = 0;
        if (GM_ATTRIB_ask_owner(a, &owner) == GM_ERR_OK && owner != 0) entities->Add(owner);
    }
    return GM_ERR_OK;
}

// Removes labels: every attribute of the definition on the body whose first int is among the given
// labels is deleted, while the entities that carried them stay. With count 0 nothing matches and
// the body is unchanged.
int FuAskLabelledEntity(int labelAttdef, int body, int count, const int* labels) {
    if (labelAttdef == 0 || (count > 0 && !labels)) return GM_ERR_bad_argument;
    int err = GM_ERR_OK;
    std::vector<int> attribs = partAttribs(body, labelAttdef, &err);
    if (err != GM_ERR_OK) return err;
    // The matches are gathered first and deleted in one kernel call, so no attribute is read after
    // a deletion has started.
    std::vector<int> doomed;
    for (int a : attribs) {
        std::vector<int> v = intsOf(a);
        if (!v.empty() && std::find(labels, labels + count, v[0]) != labels + count) doomed.push_back(a);
    }
    if (doomed.empty()) return GM_ERR_OK;
    return GM_ENTITY_delete(static_cast<int>(doomed.size()), doomed.data());
}

// Gives 0 both for an entity without the attribute and for one whose field is empty, which agrees
// with FuSetEntityIntFlag storing 0 as no attribute.
int FuAskEntityIntFlag(int entity, int* value) {
    if (!value) return GM_ERR_bad_argument;
    *value = 0;
    int attdef = 0;
    if (!FuAskIntMarkAttdef(&attdef)) return GM_ERR_general;
    GM_tag_t a = 0;
    int err = GM_ENTITY_ask_first_attrib(entity, attdef, &a);
    if (err != GM_ERR_OK) return err;
    if (a) {
        std::vector<int> v = intsOf(a);
        if (!v.empty()) *value = v[0];
    }
    return GM_ERR_OK;
}

int FuSetEntityIntFlag(int entity, int value) {
    int attdef = 0;
    if (!FuAskIntMarkAttdef(&attdef)) return GM_ERR_general;
    int n = 0;
    // The old attributes go first, so the entity ends with one at most and FuAskEntityIntFlag,
    // which reads only the first, sees the latest value. Setting 3 and then 1 leaves a single
    // attribute holding 1; setting 0 stops after the deletion.
    int err = GM_ENTITY_delete_attribs(entity, attdef, &n);
    if (err != GM_ERR_OK || value == 0) return err;
    GM_tag_t a = 0;
    err = GM_ATTRIB_create_empty(entity, attdef, &a);
    if (err != GM_ERR_OK) return err;
    return GM_ATTRIB_set_ints(a, 0, 1, &value);
}

int FuApplyEntityFlag(int entity) { return FuSetEntityIntFlag(entity, 1); }

int FuGotoPmark(int pmark, int) { return GM_PMARK_goto(pmark); }

int FuSetSheetMetalBodyData(int body, const FuSheetMetalBodyData* data) {
    int attdef = 0;
    if (!attdefOf("TB_SHEET_METAL", GM_ATTDEF_field_real, &attdef)) return GM_ERR_general;
    int n = 0;
    int err = GM_ENTITY_delete_attribs(body, attdef, &n);
    // Null data, or data not flagged as a sheet-metal part, clears the body's record and stores
    // nothing new.
    if (err != GM_ERR_OK || !data || !data->isSheetMetalPart) return err;
    GM_tag_t a = 0;
    err = GM_ATTRIB_create_empty(body, attdef, &a);
    if (err != GM_ERR_OK) return err;
    // All three values share field 0, and FuAskSheetMetalBodyData reads them back by position.
    // Thickness 1.5, radius 2.0 and factor 0.4 are stored as {1.5, 2.0, 0.4}, so both functions
    // must change together.
    double v[3] = {data->thickness, data->bendRadius, data->kFactor};
    return GM_ATTRIB_set_doubles(a, 0, 3, v);
}

// Answers 1 with the data and 0 otherwise, not a kernel error. The record is zeroed before the
// lookup, so it holds no old values when 0 is returned.
int FuAskSheetMetalBodyData(int body, FuSheetMetalBodyData* data) {
    if (!data) return 0;
    *data = FuSheetMetalBodyData{0, 0.0, 0.0, 0.0};
    int attdef = 0;
    GM_tag_t a = 0;
    if (!attdefOf("TB_SHEET_METAL", GM_ATTDEF_field_real, &attdef)) return 0;
    if (GM_ENTITY_ask_first_attrib(body, attdef, &a) != GM_ERR_OK || a == 0) return 0;
    int n = 0;
    double* v = nullptr;
    // Fewer than three values count as no data, since v[0] to v[2] are read below.
    if (GM_ATTRIB_ask_doubles(a, 0, &n, &v) != GM_ERR_OK || !v || n < 3) {
        if (v) GM_MEMORY_free(v);
        return 0;
    }
    *data = FuSheetMetalBodyData{1, v[0], v[1], v[2]};
    GM_MEMORY_free(v);
    return 1;
}

// 0.0 means that the body has no sheet-metal data.
double FuAskSheetThickness(int body) {
    FuSheetMetalBodyData d{};
    return FuAskSheetMetalBodyData(body, &d) ? d.thickness : 0.0;
}

int FuMarkEntity(int entity) {
    int attdef = 0;
    if (!FuGetMarkAttdef(&attdef)) return GM_ERR_general;
    int n = 0;
    GM_tag_t* attribs = nullptr;
    if (int err = GM_ENTITY_ask_attribs(entity, attdef, &n, &attribs)) return err;
    GM_MEMORY_free(attribs);
    // An existing mark is kept, so a second call does not overwrite the stored tag.
    if (n > 0) return GM_ERR_OK;
    GM_tag_t attrib = 0;
    if (int err = GM_ATTRIB_create_empty(entity, attdef, &attrib)) return err;
    // The mark holds the entity's own tag at the time of marking. As copies carry the attribute, a
    // copy 340 of entity 120 still holds 120.
    const int value = entity;
    return GM_ATTRIB_set_ints(attrib, 0, 1, &value);
}

}  // extern "C"

// ---- holes and threads ---------------------------------------------------------------

namespace {

// The order is the field numbering: the ints at index 1 are the field FuAskThreadTreatment reads.
constexpr int kHoleFields[] = {GM_ATTDEF_field_int, GM_ATTDEF_field_int, GM_ATTDEF_field_real,
                               GM_ATTDEF_field_string, GM_ATTDEF_field_vector};
constexpr int kLegacyThreadFields[] = {GM_ATTDEF_field_real, GM_ATTDEF_field_string, GM_ATTDEF_field_int};
constexpr int kFaceClass[] = {GM_CLASS_face};
constexpr int kTreatmentHeaderIndex = 2;
constexpr int kThreadedTreatment = 1;

// The status can be ignored because AttdefOf clears the tag first, so 0 stands for failure. The
// definitions made here are limited to faces.
int faceAttdefOf(const char* name, const int* fields, int nFields) {
    int tag = 0;
    fu::AttdefOf(name, fields, nFields, &tag, kFaceClass, 1);
    return tag;
}

int holeAttdefOf(const char* name) { return faceAttdefOf(name, kHoleFields, 5); }

}  // namespace

extern "C" {

// The four hole definitions share one field layout and differ only by name.
int FuAskHoleAttdef(void) { return holeAttdefOf("TB_HOLE_FACE"); }
int FuAskHoleAttdefAlt(void) { return holeAttdefOf("TB_HOLE_FACE_ALT"); }
int FuAskHoleAttdefOld1(void) { return holeAttdefOf("TB_HOLE_FACE_OLD1"); }
int FuAskHoleAttdefOld2(void) { return holeAttdefOf("TB_HOLE_FACE_OLD2"); }

// The marks have no fields: which definition is present on the face is all they tell.
int FuAskHoleMarkAttdefA(void) { return faceAttdefOf("TB_HOLE_MARK_WALL", nullptr, 0); }
int FuAskHoleMarkAttdefB(void) { return faceAttdefOf("TB_HOLE_MARK_COUNTERBORE", nullptr, 0); }
int FuAskHoleMarkAttdefC(void) { return faceAttdefOf("TB_HOLE_MARK_COUNTERSINK", nullptr, 0); }
int FuAskHoleMarkAttdefD(void) { return faceAttdefOf("TB_HOLE_MARK_BOTTOM_CONE", nullptr, 0); }

int FuGetThreadAttdef(int* attdef, int) {
    if (!attdef) return GM_ERR_bad_argument;
    *attdef = faceAttdefOf("TB_THREAD_LEGACY", kLegacyThreadFields, 3);
    return *attdef != 0 ? GM_ERR_OK : GM_ERR_general;
}

int FuAskThreadTreatment(int count, const int* attributes, char* has, int) {
    if (!has || (count > 0 && !attributes)) return GM_ERR_bad_argument;
    *has = 0;
    int legacy = 0;
    // On failure legacy stays 0, and the attdef != 0 test below keeps it from matching.
    FuGetThreadAttdef(&legacy, 0);
    const int holeDefs[] = {FuAskHoleAttdef(), FuAskHoleAttdefAlt(), FuAskHoleAttdefOld1(), FuAskHoleAttdefOld2()};
    for (int i = 0; i < count; ++i) {
        GM_tag_t attdef = 0;
        if (int err = GM_ATTRIB_ask_attdef(attributes[i], &attdef)) return err;
        if (attdef != 0 && attdef == legacy) {
            *has = 1;
            return GM_ERR_OK;
        }
        // holeDefs holds 0 for a definition that could not be made, so a zero attdef might be
        // found in it and is ruled out separately.
        if (std::find(std::begin(holeDefs), std::end(holeDefs), attdef) == std::end(holeDefs) || attdef == 0) continue;
        int n = 0;
        int* ints = nullptr;
        if (int err = GM_ATTRIB_ask_ints(attributes[i], 1, &n, &ints)) return err;
        // The length is tested first, so a header of two ints or fewer counts as not threaded.
        // Ints {4, 0, 1} are threaded, {4, 1, 0} are not.
        bool threaded = n > kTreatmentHeaderIndex && ints[kTreatmentHeaderIndex] == kThreadedTreatment;
        GM_MEMORY_free(ints);
        if (threaded) {
            *has = 1;
            return GM_ERR_OK;
        }
    }
    return GM_ERR_OK;
}

}  // extern "C"
