/*
 * Keeps the tags in a vector and the iteration as an index into it. Add, Remove and Contains rest
 * on Find's linear search, so checked adds slow down as the list grows.
 */
#include <entlist/taglist.h>

#include <algorithm>

TAG_LIST::TAG_LIST(int count, const int* tags) {
    if (count > 0 && tags) tags_.assign(tags, tags + count);
}

int TAG_LIST::Add(int tag) {
    if (tag == 0) return -1;
    int i = Find(tag);
    return i >= 0 ? i : AddNoCheck(tag);
}

int TAG_LIST::AddNoCheck(int tag) {
    tags_.push_back(tag);
    return Count() - 1;
}

void TAG_LIST::AddList(const TAG_LIST& other, bool check) {
    if (&other == this) {
        if (check) return;  // every tag is already here
        // Appending to tags_ while looping over it could move the storage under the loop, so the
        // tags are read from a copy.
        TAG_LIST copy(other);
        AddList(copy, false);
        return;
    }
    for (int t : other.tags_) {
        if (t == 0) continue;
        if (check)
            Add(t);
        else
            AddNoCheck(t);
    }
}

int TAG_LIST::Remove(int tag) {
    int i = Find(tag);
    if (i >= 0) tags_[static_cast<std::size_t>(i)] = 0;
    return i;
}

int TAG_LIST::Find(int tag) const {
    if (tag == 0) return -1;
    auto it = std::find(tags_.begin(), tags_.end(), tag);
    return it == tags_.end() ? -1 : static_cast<int>(it - tags_.begin());
}

int TAG_LIST::ValidCount() const {
    return static_cast<int>(tags_.size() - static_cast<std::size_t>(std::count(tags_.begin(), tags_.end(), 0)));
}

int TAG_LIST::Next() {
    while (cursor_ < tags_.size()) {
        // An index, unlike an iterator, stays valid when an append moves the storage during the
        // iteration.
        int t = tags_[cursor_++];
        if (t != 0) return t;
    }
    return 0;
}

int TAG_LIST::operator[](int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= tags_.size()) return 0;
    return tags_[static_cast<std::size_t>(index)];
}

void TAG_LIST::Purge() {
    // [5, 0, 7] becomes [5, 7]: the 7 moves from index 2 to 1, so the old cursor no longer fits.
    tags_.erase(std::remove(tags_.begin(), tags_.end(), 0), tags_.end());
    cursor_ = 0;
}

void TAG_LIST::Destroy() {
    // Swapping with an empty temporary gives up the capacity, which clear() would keep.
    std::vector<int>().swap(tags_);
    cursor_ = 0;
}
