// The attributes of a partition by definition, so that the questions "which
// attributes of this definition does the part carry" and "which entities carry
// an attribute of these definitions keyed by this int" cost what they find,
// not the size of the part. Private to platform/gmkernel/src.
//
// The index lives in the partition (Partition::attribs): a rollback mark keeps
// a copy of it with the entity table (both persistent maps, shared nodes), so
// going back to a mark brings back the index of exactly that table.
//
// What it promises: every live attribute record of a partition is listed under
// its definition, and under (definition, key) when its field 0 holds ints
// starting with key >= 0. It may list more (an attribute given an owner in
// another partition is listed in both); each answer checks every candidate
// against the records (alive, definition, key, owner listing it, owner in the
// part) and orders them as the whole walk does, so an extra entry costs a look
// and never changes an answer.
#pragma once

#include "pmap.h"

#include <memory>
#include <vector>

namespace gmk {

struct AttribData;

using AttribTagSet = PMap<char>;

struct AttribIndex {
    PMap<AttribTagSet> byDef;            // definition -> its attributes
    PMap<PMap<AttribTagSet>> byKey;      // definition -> key (field 0's first int) -> attributes
};

// The key an attribute's data is listed under, or -1 for none.
int attribKeyOf(const AttribData& data);

// Index upkeep; partition 0 or one that does not exist is passed over.
void indexAttrib(int partition, int attrib, const AttribData& data);
void unindexAttrib(int partition, int attrib, const AttribData& data);
// After an attribute's data changed from `before` to `after` (its key may move).
void rekeyAttrib(int partition, int attrib, const AttribData& before, const AttribData& after);

// Makes an attribute record with the data on the owner (appended to its
// list of attributes) in the given partition, indexed; returns its tag.
int newAttrib(int owner, std::shared_ptr<const AttribData> data, int partition);

// How the part's attribute questions are answered: 0 by walking the whole
// part, 1 from the index (the default), 2 from the index with each answer
// compared with the whole walk (a difference is counted and reported on
// stderr). From TARNBROOK_ATTRIB_INDEX, read once.
int& attribIndexMode();
struct AttribIndexCounts {
    int indexed = 0;     // answers given from the index
    int mismatches = 0;  // compared answers that differed from the whole walk
};
AttribIndexCounts& attribIndexCounts();

// The attributes of one definition (not 0) on a part, in the order of the
// whole walk (body, regions, shells, faces, loops, fins, edges, vertices,
// each followed by its attached geometry, then the part's groups; on each
// entity in the order they were attached).
std::vector<int> partAttribs(int part, int attdef);
std::vector<int> partAttribsWalked(int part, int attdef);

// The entities of one class of a part (body, region, shell, face, loop, fin,
// edge or vertex) carrying an attribute of one of the definitions whose field
// 0 holds ints starting with key, each once, in the part's order of that class.
std::vector<int> partKeyedOwners(int part, const std::vector<int>& attdefs, int key, int cls);
std::vector<int> partKeyedOwnersWalked(int part, const std::vector<int>& attdefs, int key, int cls);

}  // namespace gmk
