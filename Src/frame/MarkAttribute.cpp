/*
 * Attaches an int to kernel entities as an attribute and reads, collects or deletes such marks.
 * Each of these steps needs the attribute definition from the feature utilities and stops without
 * it; reading goes through one helper that accepts only attributes holding a single int. Apart
 * from the marks, the neighbours of a face are gathered by walking its edges and their fins.
 */
#include "frame/MarkAttribute.h"

#include "frame/PlatformKernel.h"

#include <featutil/featutil.h>
#include <gmkernel/gm.h>

#include <vector>

namespace {

using pf::KernelArray;

int MarkAttdef() {
    int def = 0;
    // 0 means no definition; the callers turn it into GM_ERR_general, except the delete function,
    // which then has nothing to do.
    return FuAskIntMarkAttdef(&def) ? def : 0;
}

// The single int of a mark attribute; 3 when malformed.
int MarkValue(int attrib, int* value) {
    int n = 0;
    KernelArray v;
    int err = GM_ATTRIB_ask_ints(attrib, 0, &n, v.As<int>());
    if (err != GM_ERR_OK) return err;
    if (n != 1) return 3;
    *value = v.Get<int>()[0];
    return GM_ERR_OK;
}

}  // namespace

extern "C" int JMSetMarkAttribute(int entity, int value) {
    int def = MarkAttdef();
    if (!def) return GM_ERR_general;
    GM_tag_t attrib = 0;
    int err = GM_ATTRIB_create_empty(entity, def, &attrib);
    if (err != GM_ERR_OK) return err;
    return GM_ATTRIB_set_ints(attrib, 0, 1, &value);
}

extern "C" int JMGetMarkAttribute(int entity, int* value) {
    int def = MarkAttdef();
    if (!def) return GM_ERR_general;
    GM_tag_t attrib = 0;
    int err = GM_ENTITY_ask_first_attrib(entity, def, &attrib);
    if (err != GM_ERR_OK) return err;
    if (!attrib) return 3;
    int v = 0;
    err = MarkValue(attrib, &v);
    if (err != GM_ERR_OK) return err;
    *value = v;
    return GM_ERR_OK;
}

extern "C" int JMCollectMarkAttributes(int entity, TAG_LIST* values) {
    int def = MarkAttdef();
    if (!def) return GM_ERR_general;
    int n = 0;
    KernelArray a;
    int err = GM_ENTITY_ask_attribs(entity, def, &n, a.As<GM_tag_t>());
    if (err != GM_ERR_OK) return err;
    for (int i = 0; i < n; ++i) {
        int v = 0;
        // One malformed mark ends the collection with 3; values added before it stay in the list.
        if (MarkValue(a.Get<GM_tag_t>()[i], &v) != GM_ERR_OK) return 3;
        // The list's own duplicate check keeps each value once (0 included).
        if (values->Find(v) < 0) values->AddNoCheck(v);
    }
    return GM_ERR_OK;
}

extern "C" int JMDeleteAllMarkAttributes(int part) {
    int def = MarkAttdef();
    if (!def) return 0;
    int n = 0;
    KernelArray a;
    // A part without marks skips the delete call.
    if (GM_PART_ask_all_attribs(part, def, &n, a.As<GM_tag_t>()) == GM_ERR_OK && n > 0)
        GM_ENTITY_delete(n, a.Get<GM_tag_t>());
    return 0;
}

extern "C" int JMMarkBodyFaces(int body) {
    int n = 0;
    KernelArray faces;
    int status = GM_BODY_ask_faces(body, &n, faces.As<GM_tag_t>());
    if (status != GM_ERR_OK) return status;
    for (int i = 0; i < n; ++i) {
        // A face with tag 57 gets the value 57, so a mark read later leads back to the tag at
        // marking time.
        int face = faces.Get<GM_tag_t>()[i];
        status = JMSetMarkAttribute(face, face);
    }
    return status;
}

int CollectAdjacentFaces(int face, TAG_LIST* out) {
    out->Destroy();
    int n = 0;
    KernelArray edges;
    int status = GM_FACE_ask_edges(face, &n, edges.As<GM_tag_t>());
    if (status != GM_ERR_OK) return status;
    for (int i = 0; i < n; ++i) {
        int m = 0;
        KernelArray fins;
        status = GM_EDGE_ask_fins(edges.Get<GM_tag_t>()[i], &m, fins.As<GM_tag_t>());
        if (status != GM_ERR_OK) continue;
        for (int k = 0; k < m; ++k) {
            GM_tag_t other = 0;
            status = GM_FIN_ask_face(fins.Get<GM_tag_t>()[k], &other);
            // Skips the face itself and fins without a face: an edge between faces 8 and 9 adds
            // only 9 when face is 8.
            if (status == GM_ERR_OK && other && other != face) out->AddNoCheck(other);
        }
    }
    return status;
}
