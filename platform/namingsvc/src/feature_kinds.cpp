// Face kinds and edge segment ids: what a feature built without a naming
// domain leaves on its faces and edges in place of names.
#include <namingsvc/namingsvc.h>

#include <gmkernel/gm.h>

#include <mutex>

namespace {

// Setter and reader find the attribute definition by this text, so both must use the same
// constant; changing it would hide values already stored under the old one.
constexpr const char* kFaceKindAttdef = "TB_FACE_KIND";
constexpr const char* kEdgeSegmentAttdef = "TB_EDGE_SEGMENT_ID";

// Finds the definition by name or creates it on first use, even when the caller only wants to
// read. Returns 0 on failure.
int intAttdef(const char* name) {
    static std::mutex lock;
    // Lookup and creation happen under one lock, so two threads cannot both miss the definition
    // and both create it.
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(name, &tag) != GM_ERR_OK) return 0;
    if (tag) return tag;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{};
    sf.name = name;
    sf.copy_rule = GM_ATTDEF_copy_always;
    sf.n_fields = 1;
    sf.field_types = fields;
    if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    return tag;
}

HRESULT setValue(int entity, int cls, const char* attdefName, int value) {
    int c = 0;
    if (GM_ENTITY_ask_class(entity, &c) != GM_ERR_OK || c != cls) return E_FAIL;
    const int attdef = intAttdef(attdefName);
    if (!attdef) return E_FAIL;
    int deleted = 0;
    // Removing the old attribute first keeps one per entity, so askValue, which reads just the
    // first, sees the latest value.
    if (GM_ENTITY_delete_attribs(entity, attdef, &deleted) != GM_ERR_OK) return E_FAIL;
    GM_tag_t attrib = 0;
    if (GM_ATTRIB_create_empty(entity, attdef, &attrib) != GM_ERR_OK) return E_FAIL;
    if (GM_ATTRIB_set_ints(attrib, 0, 1, &value) != GM_ERR_OK) return E_FAIL;
    return S_OK;
}

// S_FALSE with value 0 means nothing was stored, whereas a stored 0 gives S_OK; callers need the
// result code to tell them apart.
HRESULT askValue(int entity, const char* attdefName, int* value) {
    if (!value) return E_POINTER;
    *value = 0;
    const int attdef = intAttdef(attdefName);
    if (!attdef) return E_FAIL;
    GM_tag_t attrib = 0;
    if (GM_ENTITY_ask_first_attrib(entity, attdef, &attrib) != GM_ERR_OK) return E_FAIL;
    if (!attrib) return S_FALSE;
    int n = 0;
    int* v = nullptr;
    if (GM_ATTRIB_ask_ints(attrib, 0, &n, &v) != GM_ERR_OK) return E_FAIL;
    if (n > 0 && v) *value = v[0];
    // The kernel allocated this array, so it is returned through the kernel's own free, after the
    // value has been copied out.
    if (v) GM_MEMORY_free(v);
    return n > 0 ? S_OK : S_FALSE;
}

}  // namespace

extern "C" HRESULT NmSetFaceKind(int face, int kind) { return setValue(face, GM_CLASS_face, kFaceKindAttdef, kind); }
extern "C" HRESULT NmAskFaceKind(int face, int* kind) { return askValue(face, kFaceKindAttdef, kind); }
extern "C" HRESULT NmSetEdgeSegmentId(int edge, int id) {
    return setValue(edge, GM_CLASS_edge, kEdgeSegmentAttdef, id);
}
extern "C" HRESULT NmAskEdgeSegmentId(int edge, int* id) { return askValue(edge, kEdgeSegmentAttdef, id); }
