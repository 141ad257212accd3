// The feature utilities' attribute definitions: found by name, made on first
// use with their fields (and the owner classes they are limited to), copied
// to copies and split pieces of the owner.
#pragma once

#include <gmkernel/gm.h>

#include <mutex>

namespace fu {

// 1 with *attdef, 0 when the definition can be neither found nor made.
inline int AttdefOf(const char* name, const int* fields, int nFields, int* attdef, const int* ownerClasses = nullptr,
                    int nOwnerClasses = 0) {
    if (attdef) *attdef = 0;
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(name, &tag) != GM_ERR_OK) return 0;
    if (tag == 0) {
        GM_ATTDEF_sf_t sf{};
        sf.name = name;
        sf.copy_rule = GM_ATTDEF_copy_always;
        sf.n_owner_classes = nOwnerClasses;
        sf.owner_classes = nOwnerClasses > 0 ? ownerClasses : nullptr;
        sf.n_fields = nFields;
        sf.field_types = nFields > 0 ? fields : nullptr;
        if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    }
    if (attdef) *attdef = tag;
    return tag != 0 ? 1 : 0;
}

}  // namespace fu
