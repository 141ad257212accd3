// Copy labels: a mark holding the tag of the entity a face, edge or vertex
// stands for. The mark's definition is copied always, so copies of the
// entity, the pieces it splits into, the entities sewing merges it into and
// the loft edges made from it report the same tag.
#include <featutil/featutil.h>

#include <gmkernel/gm.h>

#include "attdef_of.h"

#include <vector>

namespace {

int copyLabelAttdef(int* attdef) {
    static const int fields[] = {GM_ATTDEF_field_int};
    return fu::AttdefOf("TB_COPY_LABEL", fields, 1, attdef);
}

bool alive(int entity) {
    GM_logical_t is = 0;
    return entity != 0 && GM_ENTITY_is(entity, &is) == GM_ERR_OK && is;
}

int classOf(int entity) {
    int cls = 0;
    return GM_ENTITY_ask_class(entity, &cls) == GM_ERR_OK ? cls : 0;
}

bool topology(int entity) {
    const int cls = classOf(entity);
    return cls == GM_CLASS_face || cls == GM_CLASS_edge || cls == GM_CLASS_vertex;
}

// The first mark's value on the entity; 0 without one.
int firstMark(int entity, int attdef, int* value) {
    *value = 0;
    GM_tag_t a = 0;
    int err = GM_ENTITY_ask_first_attrib(entity, attdef, &a);
    if (err != GM_ERR_OK || a == 0) return err;
    int n = 0;
    int* v = nullptr;
    err = GM_ATTRIB_ask_ints(a, 0, &n, &v);
    if (err == GM_ERR_OK && v && n > 0) *value = v[0];
    if (v) GM_MEMORY_free(v);
    return err;
}

}  // namespace

extern "C" {

int FuCopyLabel(int entity, int source) {
    if (!alive(entity) || !alive(source) || !topology(entity) || !topology(source)) return GM_ERR_bad_argument;
    int attdef = 0;
    if (!copyLabelAttdef(&attdef)) return GM_ERR_general;
    int value = 0;
    if (int err = firstMark(source, attdef, &value)) return err;
    if (value == 0) value = source;
    int n = 0;
    if (int err = GM_ENTITY_delete_attribs(entity, attdef, &n)) return err;
    GM_tag_t a = 0;
    if (int err = GM_ATTRIB_create_empty(entity, attdef, &a)) return err;
    const int err = GM_ATTRIB_set_ints(a, 0, 1, &value);
    if (err != GM_ERR_OK) GM_ENTITY_delete(1, &a);
    return err;
}

int FuAskFaceLabel(int entity, int* value) {
    if (!value) return GM_ERR_bad_argument;
    *value = 0;
    if (!alive(entity) || !topology(entity)) return GM_ERR_bad_argument;
    int attdef = 0;
    if (!copyLabelAttdef(&attdef)) return GM_ERR_general;
    return firstMark(entity, attdef, value);
}

int FuReleaseLabelData(int body) {
    if (!alive(body) || classOf(body) != GM_CLASS_body) return GM_ERR_bad_argument;
    int attdef = 0;
    if (!copyLabelAttdef(&attdef)) return GM_ERR_general;
    int n = 0;
    GM_tag_t* a = nullptr;
    int err = GM_PART_ask_all_attribs(body, attdef, &n, &a);
    if (err == GM_ERR_OK && n > 0) err = GM_ENTITY_delete(n, a);
    if (a) GM_MEMORY_free(a);
    return err;
}

}  // extern "C"
