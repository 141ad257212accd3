// The free geometry of a partition (curves, surfaces, points and transforms
// that belong to no edge, face, vertex or part), in the order it became
// free. Private to platform/gmkernel/src.
//
// Every rollback mark keeps a copy of its partition, and a part built
// feature by feature keeps a mark per feature while each feature leaves its
// profile's curves behind: as a plain list each mark would hold a copy as
// long as the part's history. Here the list is two persistent maps (place to
// tag, tag to place), so a copy shares everything and a change copies only
// the paths it touches.
#pragma once

#include <cstddef>

#include "pmap.h"

namespace gmk {

class FreeGeoms {
public:
    // Appends a tag; a tag already listed keeps its place.
    void add(int tag) {
        if (tag <= 0 || placeOf_.contains(tag)) return;
        order_.set(next_, tag);
        placeOf_.set(tag, next_);
        ++next_;
    }
    // Takes a tag out; nothing when it is not listed.
    void remove(int tag) {
        const int* place = tag > 0 ? placeOf_.find(tag) : nullptr;
        if (!place) return;
        order_.erase(*place);
        placeOf_.erase(tag);
    }
    bool contains(int tag) const { return tag > 0 && placeOf_.contains(tag); }
    std::size_t size() const { return order_.size(); }
    // Calls f(tag) for every listed tag in order.
    template <class F>
    void forEach(F&& f) const {
        order_.forEach([&](int, int tag) { f(tag); });
    }

private:
    PMap<int> order_;    // place -> tag
    PMap<int> placeOf_;  // tag -> place
    int next_ = 0;       // the next place
};

}  // namespace gmk
