// Weld label records: the member parts a weld bead joins, one record per
// member on a group of the bead's labelled edges, and the body flag that
// marks a bead as carrying them.
#include <featutil/fu_weld.h>

#include "attdef_of.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>

#include <algorithm>
#include <vector>

namespace {

// Fields of the current record (definition C): field 0 the ints (member
// index, the identifier's four, the entry's int, the member's sixteen),
// field 1 the member value, fields 2 .. 17 the member texts.
constexpr int kWeldLabelIntCount = 1 + 4 + 1 + FU_WELD_MEMBER_INTS;
// Must agree with the length of recordFields and with the field numbers FuWriteWeldLabelRecord
// writes to.
constexpr int kWeldLabelFields = 2 + FU_WELD_MEMBER_TEXTS;

// The position of a type in the vector is its field number; an empty vector asks for a definition
// without fields, whose mere presence is the information.
int weldAttdef(const char* name, const std::vector<int>& fields, int* attdef) {
    return fu::AttdefOf(name, fields.data(), static_cast<int>(fields.size()), attdef);
}

// The order is fixed by the writer, which puts ints in field 0, the value in field 1 and text t in
// field 2 + t.
std::vector<int> recordFields() {
    std::vector<int> f{GM_ATTDEF_field_int, GM_ATTDEF_field_real};
    f.insert(f.end(), FU_WELD_MEMBER_TEXTS, GM_ATTDEF_field_string);
    return f;
}

int bodyFlagAttdef(int* attdef) { return weldAttdef("TB_WELD_LABELLED_BODY", {}, attdef); }
// A body's flag bits (one int).
int bodyFlagsAttdef(int* attdef) { return weldAttdef("TB_BODY_FLAGS", {GM_ATTDEF_field_int}, attdef); }

// Negative, so that it stays apart from the 0 and 1 that the asking functions return.
constexpr int kWeldLabelFailed = -1;

}  // namespace

extern "C" {

// Definitions A and B have fewer fields than C. Records are written with C only, but
// FuAskWeldLabel accepts all three.
int FuAskWeldLabelAttdefA(int* attdef) {
    return weldAttdef("TB_WELD_LABEL_A", {GM_ATTDEF_field_int, GM_ATTDEF_field_real}, attdef);
}
int FuAskWeldLabelAttdefB(int* attdef) {
    return weldAttdef("TB_WELD_LABEL_B", {GM_ATTDEF_field_int, GM_ATTDEF_field_real, GM_ATTDEF_field_string}, attdef);
}
int FuAskWeldLabelAttdefC(int* attdef) { return weldAttdef("TB_WELD_LABEL_C", recordFields(), attdef); }

// Can be called repeatedly: a body that already has the flag attribute is left as it is and 0 is
// returned, so no second flag is added.
int FuPrepareWeldLabels(int body) {
    int cls = 0;
    if (body == 0 || GM_ENTITY_ask_class(body, &cls) != GM_ERR_OK || cls != GM_CLASS_body) return kWeldLabelFailed;
    int attdef = 0;
    if (!bodyFlagAttdef(&attdef)) return kWeldLabelFailed;
    int n = 0;
    GM_tag_t* a = nullptr;
    if (GM_ENTITY_ask_attribs(body, attdef, &n, &a) != GM_ERR_OK) return kWeldLabelFailed;
    // Only the count matters here, but the array belongs to the caller and is freed before any
    // return that follows.
    if (a) GM_MEMORY_free(a);
    if (n > 0) return 0;
    GM_tag_t attrib = 0;
    return GM_ATTRIB_create_empty(body, attdef, &attrib) == GM_ERR_OK ? 0 : kWeldLabelFailed;
}

// A failed query also reads as 0, so a caller who needs to tell a bad body from an unlabelled one
// uses FuApplyWeldLabels.
int FuIsWeldLabelledBody(int body) {
    int attdef = 0;
    if (!bodyFlagAttdef(&attdef)) return 0;
    int n = 0;
    GM_tag_t* a = nullptr;
    if (GM_ENTITY_ask_attribs(body, attdef, &n, &a) != GM_ERR_OK) return 0;
    if (a) GM_MEMORY_free(a);
    return n > 0 ? 1 : 0;
}

// The arrays must hold FU_WELD_MEMBER_INTS ints and FU_WELD_MEMBER_TEXTS pointers; a null pointer
// among the texts is written as an empty text. No earlier record on the group is looked for or
// replaced.
int FuWriteWeldLabelRecord(int group, int index, const int identifier[4], int entryInt, const int memberInts[],
                           double value, const char* const texts[]) {
    if (!identifier || !memberInts || !texts) return kWeldLabelFailed;
    int attdef = 0;
    if (!FuAskWeldLabelAttdefC(&attdef)) return kWeldLabelFailed;
    std::vector<int> ints;
    ints.reserve(kWeldLabelIntCount);
    // The order is the layout of field 0: index at 0, identifier at 1 to 4, entryInt at 5 and
    // memberInts from 6 on.
    ints.push_back(index);
    ints.insert(ints.end(), identifier, identifier + 4);
    ints.push_back(entryInt);
    ints.insert(ints.end(), memberInts, memberInts + FU_WELD_MEMBER_INTS);
    GM_tag_t attrib = 0;
    if (GM_ATTRIB_create_empty(group, attdef, &attrib) != GM_ERR_OK) return kWeldLabelFailed;
    bool ok = GM_ATTRIB_set_ints(attrib, 0, kWeldLabelIntCount, ints.data()) == GM_ERR_OK &&
              GM_ATTRIB_set_doubles(attrib, 1, 1, &value) == GM_ERR_OK;
    for (int t = 0; ok && t < FU_WELD_MEMBER_TEXTS; ++t)
        ok = GM_ATTRIB_set_string(attrib, 2 + t, texts[t] ? texts[t] : "") == GM_ERR_OK;
    if (!ok) {
        // A partly filled record is removed, because FuAskWeldLabel goes by the presence of an
        // attribute and would count it as a label.
        GM_ENTITY_delete(1, &attrib);
        return kWeldLabelFailed;
    }
    // Stops the build when the number of texts changes, since the stored layout would change with
    // it.
    static_assert(kWeldLabelFields == 18);
    return 0;
}

int FuAskWeldAttdef(int* attdef) {
    return weldAttdef("TB_STITCH_WELD", {GM_ATTDEF_field_int, GM_ATTDEF_field_string, GM_ATTDEF_field_string},
                      attdef);
}

// Labels sit on groups, so the entity's groups are searched and not the entity itself. Returns 1
// when a group carries one of the four attributes, 0 when none does, and -1 for a dead entity or a
// failed group query.
int FuAskWeldLabel(int entity, int /*flags*/) {
    GM_logical_t alive = 0;
    if (entity == 0 || GM_ENTITY_is(entity, &alive) != GM_ERR_OK || !alive) return kWeldLabelFailed;
    // A definition that can't be had stays 0 and is passed over in the loop, leaving the others to
    // be tested.
    int defs[4] = {0, 0, 0, 0};
    FuAskWeldLabelAttdefA(&defs[0]);
    FuAskWeldLabelAttdefB(&defs[1]);
    FuAskWeldLabelAttdefC(&defs[2]);
    FuAskWeldAttdef(&defs[3]);
    int n = 0;
    GM_tag_t* groups = nullptr;
    if (GM_ENTITY_ask_groups(entity, &n, &groups) != GM_ERR_OK) return kWeldLabelFailed;
    int labelled = 0;
    for (int i = 0; i < n && !labelled; ++i)
        for (int d : defs) {
            if (!d) continue;
            int k = 0;
            GM_tag_t* a = nullptr;
            if (GM_ENTITY_ask_attribs(groups[i], d, &k, &a) == GM_ERR_OK && k > 0) labelled = 1;
            if (a) GM_MEMORY_free(a);
            if (labelled) break;
        }
    if (groups) GM_MEMORY_free(groups);
    return labelled;
}

// Checks the body and reports its flag; no label is written here.
int FuApplyWeldLabels(int body) {
    int cls = 0;
    if (body == 0 || GM_ENTITY_ask_class(body, &cls) != GM_ERR_OK || cls != GM_CLASS_body) return kWeldLabelFailed;
    return FuIsWeldLabelledBody(body);
}

// Finds the edges common to both face lists, each once and in the order of the first list. Edges
// 1, 2, 3 against 3, 2, 9 give 2, 3. The outputs are cleared first, so an error leaves a zero
// count and a null array.
int FuPairFaceLists(int n1, const int* faces1, int n2, const int* faces2, int* n_edges, int** edges) {
    if (!n_edges || !edges) return GM_ERR_bad_argument;
    *n_edges = 0;
    *edges = nullptr;
    const auto edgesOf = [](int face, std::vector<int>& out) {
        int n = 0;
        GM_tag_t* a = nullptr;
        const int err = GM_FACE_ask_edges(face, &n, &a);
        if (err == GM_ERR_OK && a) out.assign(a, a + n);
        if (a) GM_MEMORY_free(a);
        return err;
    };
    std::vector<int> second;
    for (int j = 0; j < n2; ++j) {
        std::vector<int> e;
        if (int err = edgesOf(faces2[j], e)) return err;
        second.insert(second.end(), e.begin(), e.end());
    }
    std::vector<int> paired;
    for (int i = 0; i < n1; ++i) {
        std::vector<int> e;
        if (int err = edgesOf(faces1[i], e)) return err;
        for (int edge : e)
            if (std::find(second.begin(), second.end(), edge) != second.end() &&
                std::find(paired.begin(), paired.end(), edge) == paired.end())
                paired.push_back(edge);
    }
    // Having no common edge is a success with a null array.
    if (paired.empty()) return GM_ERR_OK;
    void* block = nullptr;
    // The block passes to the caller, so it comes from the kernel's allocator and is released with
    // GM_MEMORY_free.
    if (int err = GM_MEMORY_alloc(paired.size() * sizeof(int), &block)) return err;
    std::copy(paired.begin(), paired.end(), static_cast<int*>(block));
    *edges = static_cast<int*>(block);
    *n_edges = static_cast<int>(paired.size());
    return GM_ERR_OK;
}

int FuAskWeldPartAttdef(int* attdef) { return weldAttdef("TB_WELD_PART_DATA", {GM_ATTDEF_field_int}, attdef); }

// A body without the attribute and a failed read both give 0, the same as a body with no bits set.
int FuAskBodyFlags(int body) {
    int cls = 0;
    if (body == 0 || GM_ENTITY_ask_class(body, &cls) != GM_ERR_OK || cls != GM_CLASS_body) return 0;
    int attdef = 0;
    if (!bodyFlagsAttdef(&attdef)) return 0;
    GM_tag_t a = 0;
    if (GM_ENTITY_ask_first_attrib(body, attdef, &a) != GM_ERR_OK || !a) return 0;
    int n = 0;
    int* v = nullptr;
    int flags = 0;
    if (GM_ATTRIB_ask_ints(a, 0, &n, &v) == GM_ERR_OK && v && n >= 1) flags = v[0];
    if (v) GM_MEMORY_free(v);
    return flags;
}

int FuSetBodyFlags(int body, int flags, int on) {
    int cls = 0;
    if (body == 0 || GM_ENTITY_ask_class(body, &cls) != GM_ERR_OK || cls != GM_CLASS_body) return kWeldLabelFailed;
    int attdef = 0;
    if (!bodyFlagsAttdef(&attdef)) return kWeldLabelFailed;
    // Bits outside the mask are kept: from 5, setting 2 gives 7 and clearing 4 gives 1.
    const int now = on ? (FuAskBodyFlags(body) | flags) : (FuAskBodyFlags(body) & ~flags);
    GM_tag_t a = 0;
    if (GM_ENTITY_ask_first_attrib(body, attdef, &a) != GM_ERR_OK) return kWeldLabelFailed;
    // The attribute is made on the first write, even if that write only clears bits and stores 0.
    if (!a && GM_ATTRIB_create_empty(body, attdef, &a) != GM_ERR_OK) return kWeldLabelFailed;
    return GM_ATTRIB_set_ints(a, 0, 1, &now) == GM_ERR_OK ? 0 : kWeldLabelFailed;
}

int FuHasWeldPartData(int body) { return (FuAskBodyFlags(body) & FU_WELD_PART_BODY_FLAG) != 0 ? 1 : 0; }

}  // extern "C"
