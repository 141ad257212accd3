// Attribute definitions and attributes.
#include "kcore.h"
#include "topology.h"

namespace gmk {

// Gives one entity copies of another's attributes, as each definition's copy rule allows; an
// attribute whose definition is not found is copied always.
void copyAttribs(int from, int to, bool isSplit) {
    const Entity* src = find(from);
    if (!src || src->attribs.empty()) return;
    // Copied because newAttrib appends to the list of to, which may be from.
    std::vector<int> attribs = src->attribs;
    const int partition = partitionOf(to);
    for (int a : attribs) {
        const Entity* ae = find(a);
        if (!ae || !ae->attrib) continue;
        const Entity* de = find(ae->attrib->attdef);
        const int rule = (de && de->attdef) ? de->attdef->copyRule : ATTDEF_copy_always;
        if (rule == ATTDEF_copy_never || (isSplit && rule == ATTDEF_copy_on_copy)) continue;
        newAttrib(to, ae->attrib, partition);
    }
}

}  // namespace gmk
