/*
 * Marks a face with its edges and vertices by integer attributes, so that entities derived from
 * them can be led back to their source. Tagging gives the face a chosen value and each untagged
 * edge and vertex its own tag; detaching removes these attributes again, and JMAskTagValue reads
 * one back. All of it goes through the one attribute definition that TagDefinition looks up, and
 * stops at the first error, leaving earlier changes in place.
 */
#include "thin/TagAttributes.h"

#include <gmkernel/gm.h>

#include <vector>

#include "frame/Platform.h"

namespace {

int TagDefinition(int* def) {
    *def = pf::GetAttdef(pf::Attdef::Tag);
    return *def ? GM_ERR_OK : GM_ERR_general;
}

// Gives each entity that carries no tag attribute one holding its own tag.
int TagUntagged(int def, const std::vector<int>& entities) {
    for (int entity : entities) {
        std::vector<int> attribs;
        int err = pf::EntityAskAttribs(entity, def, attribs);
        if (err != GM_ERR_OK) return err;
        // An existing tag is kept, so an edge shared by two tagged faces is marked only once.
        if (!attribs.empty()) continue;
        err = pf::AttribCreateInt(entity, def, entity);
        if (err != GM_ERR_OK) return err;
    }
    return GM_ERR_OK;
}

int DetachAll(int def, const std::vector<int>& entities) {
    for (int entity : entities) {
        int deleted = 0;
        int err = pf::EntityDeleteAttribs(entity, def, &deleted);
        if (err != GM_ERR_OK) return err;
    }
    return GM_ERR_OK;
}

}  // namespace

// The value goes on the face alone, and without a check for a tag already there.
int JMTagFaceEdgesAndVerticesWithValue(int face, int value) {
    int def = 0;
    int err = TagDefinition(&def);
    if (err == GM_ERR_OK) err = pf::AttribCreateInt(face, def, value);
    std::vector<int> edges, vertices;
    if (err == GM_ERR_OK) err = pf::FaceAskEdges(face, edges);
    if (err == GM_ERR_OK) err = TagUntagged(def, edges);
    if (err == GM_ERR_OK) err = pf::FaceAskVertices(face, vertices);
    if (err == GM_ERR_OK) err = TagUntagged(def, vertices);
    return err;
}

extern "C" int JMTagFaceEdgesAndVertices(int face) {
    if (!pf::EntryCheck("JMTagFaceEdgesAndVertices").Entities({face})) return GM_ERR_bad_argument;
    return JMTagFaceEdgesAndVerticesWithValue(face, face);
}

int JMDetachTag(int entity) {
    int def = 0;
    int err = TagDefinition(&def);
    return err == GM_ERR_OK ? DetachAll(def, {entity}) : err;
}

extern "C" int JMDetachTagTranstively(int face) {
    if (!pf::EntryCheck("JMDetachTagTranstively").Entities({face})) return GM_ERR_bad_argument;
    int def = 0;
    int err = TagDefinition(&def);
    if (err == GM_ERR_OK) err = DetachAll(def, {face});
    std::vector<int> edges, vertices;
    if (err == GM_ERR_OK) err = pf::FaceAskEdges(face, edges);
    if (err == GM_ERR_OK) err = DetachAll(def, edges);
    if (err == GM_ERR_OK) err = pf::FaceAskVertices(face, vertices);
    if (err == GM_ERR_OK) err = DetachAll(def, vertices);
    return err;
}

// *value is written only on success, so callers should preset it. A missing attribute gives
// kTagValueMissing, which differs from a kernel error.
int JMAskTagValue(int entity, int* value) {
    if (!value) return GM_ERR_bad_argument;
    int def = 0;
    int err = TagDefinition(&def);
    int attrib = 0;
    if (err == GM_ERR_OK) err = pf::EntityAskFirstAttrib(entity, def, &attrib);
    if (err != GM_ERR_OK) return err;
    if (attrib == 0) return kTagValueMissing;
    std::vector<int> ints;
    err = pf::AttribAskInts(attrib, 0, ints);
    if (err != GM_ERR_OK) return err;
    // An attribute that does not hold exactly one integer counts as missing.
    if (ints.size() != 1) return kTagValueMissing;
    *value = ints[0];
    return GM_ERR_OK;
}
