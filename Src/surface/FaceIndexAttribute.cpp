/*
 * Keeps one integer on a kernel entity in the attribute of the OffsetSurfaceIndex definition. Set,
 * get and delete look that definition up before they touch the entity, and give GM_ERR_general
 * when it is 0.
 */
#include "surface/FaceIndexAttribute.h"

#include <gmkernel/gm.h>

#include "frame/Platform.h"

namespace surface {

namespace {
constexpr int kNoIndex = -1;
}

int JMSetFaceIndexAttribute(int entity, int index) {
    const int def = pf::GetAttdef(pf::Attdef::OffsetSurfaceIndex);
    if (def == 0) return GM_ERR_general;
    int attrib = 0;
    int err = pf::EntityAskFirstAttrib(entity, def, &attrib);
    if (err != GM_ERR_OK) return err;
    // An existing attribute is overwritten at position 0, so setting twice leaves one attribute.
    if (attrib == 0) return pf::AttribCreateInt(entity, def, index);
    return pf::AttribSetInts(attrib, 0, {index});
}

int JMGetFaceIndexAttribute(int entity, int* index) {
    if (!index) return GM_ERR_bad_argument;
    *index = kNoIndex;
    const int def = pf::GetAttdef(pf::Attdef::OffsetSurfaceIndex);
    if (def == 0) return GM_ERR_general;
    int attrib = 0;
    int err = pf::EntityAskFirstAttrib(entity, def, &attrib);
    // No attribute is no error: GM_ERR_OK comes back with the index left at -1.
    if (err != GM_ERR_OK || attrib == 0) return err;
    int value = 0;
    err = pf::AttribAskFirstInt(attrib, &value);
    if (err == GM_ERR_OK) *index = value;
    return err;
}

int JMDeleteFaceIndexAttributes(int entity) {
    const int def = pf::GetAttdef(pf::Attdef::OffsetSurfaceIndex);
    if (def == 0) return GM_ERR_general;
    int deleted = 0;
    return pf::EntityDeleteAttribs(entity, def, &deleted);
}

}  // namespace surface
