// TAG_LIST: the growable list of kernel entity tags that entity sets travel
// in. Tag 0 names no entity.
//
// Entries keep their index for the life of the list: Remove does not shift
// the entries after it but turns the removed one into 0, so Count (all
// entries) and ValidCount (non-zero entries) can differ until Purge drops the
// zero entries. Iteration (Reset, then Next until it gives 0) skips zero
// entries and sees entries appended while it runs.
#pragma once

#include <vector>

class TAG_LIST {
public:
    TAG_LIST() = default;
    // A list holding `count` tags in order, without the duplicate check.
    TAG_LIST(int count, const int* tags);
    TAG_LIST(const TAG_LIST&) = default;
    TAG_LIST(TAG_LIST&&) noexcept = default;
    TAG_LIST& operator=(const TAG_LIST&) = default;
    TAG_LIST& operator=(TAG_LIST&&) noexcept = default;
    ~TAG_LIST() = default;

    // Appends `tag` unless it is already in the list; returns its index either
    // way. Tag 0 is not added (-1).
    int Add(int tag);
    // Appends `tag` (0 included) even when present; returns its index.
    int AddNoCheck(int tag);
    // Adds every tag of another list (zero entries skipped), with or without
    // the duplicate check.
    void AddList(const TAG_LIST& other, bool check = true);
    // Replaces the first entry holding `tag` by 0; returns its index, or -1
    // when the tag is not in the list (or is 0).
    int Remove(int tag);
    // Index of the first entry holding `tag`, or -1 (always -1 for tag 0).
    int Find(int tag) const;
    bool Contains(int tag) const { return Find(tag) >= 0; }

    // All entries, zero entries included.
    int Count() const { return static_cast<int>(tags_.size()); }
    // Entries holding a tag other than 0.
    int ValidCount() const;
    bool IsEmpty() const { return ValidCount() == 0; }

    // Starts an iteration at the first entry.
    void Reset() { cursor_ = 0; }
    // The next non-zero tag, or 0 when the iteration is over.
    int Next();

    // The tag at `index`, or 0 outside 0 .. Count()-1.
    int operator[](int index) const;
    int Index(int index) const { return (*this)[index]; }
    // The entries in order (Count() of them; null for an empty list).
    const int* Data() const { return tags_.empty() ? nullptr : tags_.data(); }

    // Drops the zero entries, keeping the order of the others, and restarts
    // the iteration. Indices of later entries change.
    void Purge();
    // Removes every entry, frees the storage and restarts the iteration.
    void Destroy();
    void Clear() { Destroy(); }

private:
    std::vector<int> tags_;
    std::size_t cursor_ = 0;
};
