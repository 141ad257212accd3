// The attributes of a partition by definition (attrib_index.h).
#include "attrib_index.h"

#include "compare_switch.h"
#include "kcore.h"
#include "ops.h"
#include "topology.h"

#include "gmkernel/gm_entity.h"
#include "gmkernel/testkit.h"
#include "test_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace gmk {

namespace {

// Finds a part's attributes of one definition, or the owners of attributes with a given key,
// without walking the whole part. Each partition has an index from definition, and from definition
// and key, to attribute tags, which newAttrib and rekeyAttrib update through indexAttrib and
// unindexAttrib. A query takes tags from it, checks each against the live entities in candidate,
// and has placeOwners put the rest in list order. partAttribs and partKeyedOwners walk the part
// when the index cannot answer, and in mode 2 do both and compare.
AttribIndex* indexOfPartition(int partition) {
    if (partition <= 0) return nullptr;
    auto& parts = session().partitions;
    auto it = parts.find(partition);
    return it == parts.end() ? nullptr : &it->second.attribIndex;
}

void addTag(PMap<AttribTagSet>& sets, int key, int tag) {
    if (AttribTagSet* s = sets.slot(key)) {
        s->set(tag, 1);
        return;
    }
    AttribTagSet s;
    s.set(tag, 1);
    sets.set(key, std::move(s));
}

// Looks without slot first, so the map is opened for change only when the tag is there. A set left
// empty is erased with its key, so a key that is present has at least one tag.
void removeTag(PMap<AttribTagSet>& sets, int key, int tag) {
    const AttribTagSet* have = sets.find(key);
    if (!have || !have->contains(tag)) return;
    AttribTagSet* s = sets.slot(key);
    s->erase(tag);
    if (s->empty()) sets.erase(key);
}

void addKeyed(AttribIndex& index, int attdef, int key, int tag) {
    if (PMap<AttribTagSet>* keys = index.byKey.slot(attdef)) {
        addTag(*keys, key, tag);
        return;
    }
    PMap<AttribTagSet> keys;
    addTag(keys, key, tag);
    index.byKey.set(attdef, std::move(keys));
}

// Both levels are checked before either is changed, and an emptied inner map takes its definition
// out of byKey, as removeTag does with an emptied set.
void removeKeyed(AttribIndex& index, int attdef, int key, int tag) {
    const PMap<AttribTagSet>* have = index.byKey.find(attdef);
    if (!have) return;
    const AttribTagSet* set = have->find(key);
    if (!set || !set->contains(tag)) return;
    PMap<AttribTagSet>* keys = index.byKey.slot(attdef);
    removeTag(*keys, key, tag);
    if (keys->empty()) index.byKey.erase(attdef);
}

// Where an entity's list stands in the whole walk of a part.
enum WalkRank { kRankBody, kRankRegion, kRankShell, kRankFace, kRankLoop, kRankFin, kRankEdge, kRankVertex, kRankGroup };

// Gives -1 for classes without a list of their own, geometry among them; callers must test for
// that before using the rank.
int rankOfClass(int cls) {
    switch (cls) {
        case GM_CLASS_body: return kRankBody;
        case GM_CLASS_region: return kRankRegion;
        case GM_CLASS_shell: return kRankShell;
        case GM_CLASS_face: return kRankFace;
        case GM_CLASS_loop: return kRankLoop;
        case GM_CLASS_fin: return kRankFin;
        case GM_CLASS_edge: return kRankEdge;
        case GM_CLASS_vertex: return kRankVertex;
        case GM_CLASS_group: return kRankGroup;
        default: return -1;
    }
}

// Null for the body rank, which callers handle themselves since the part is its only member.
// Groups come from the part's entity, the other lists from its topology. The result points into t
// or part and lasts no longer than they do.
const std::vector<int>* listOfRank(const BodyTopology& t, const Entity& part, int rank) {
    switch (rank) {
        case kRankRegion: return &t.regions;
        case kRankShell: return &t.shells;
        case kRankFace: return &t.faces;
        case kRankLoop: return &t.loops;
        case kRankFin: return &t.fins;
        case kRankEdge: return &t.edges;
        case kRankVertex: return &t.vertices;
        case kRankGroup: return &part.groups.list();
        default: return nullptr;
    }
}

bool isGeometryClass(int cls) { return GM_CLASS_is_curve(cls) || GM_CLASS_is_surface(cls) || cls == GM_CLASS_point; }

// One attribute found on an entity of the part, with the place the whole
// walk meets it.
struct Found {
    int rank = 0;
    int place = 0;       // the owner's place in its list
    int attribPlace = 0; // the attribute's place on the owner
    int attrib = 0;
    int owner = 0;
};

// Gives each found attribute its owner's place in the part's lists; drops
// those whose owner the walk never meets. Each list with something to find
// is read once, up to the last owner it holds.
void placeOwners(const Entity& part, const BodyTopology& t, std::vector<Found>& found) {
    // The wanted pointers below point into found, so found stays untouched until the swap at the
    // end.
    std::vector<Found> kept;
    kept.reserve(found.size());
    for (int rank = kRankBody; rank <= kRankGroup; ++rank) {
        // topology the part has no node for is in none of its lists
        std::vector<Found*> wanted;
        for (Found& f : found)
            if (f.rank == rank && (rank == kRankBody || rank == kRankGroup || t.node(f.owner))) wanted.push_back(&f);
        if (wanted.empty()) continue;
        // The index covers a whole partition, so attributes of other bodies turn up here; only
        // those on the part itself are kept, with place 0.
        if (rank == kRankBody) {
            for (Found* f : wanted)
                if (f->owner == part.tag) kept.push_back(*f);
            continue;
        }
        const std::vector<int>* list = listOfRank(t, part, rank);
        std::vector<int> owners;
        for (const Found* f : wanted) owners.push_back(f->owner);
        std::sort(owners.begin(), owners.end());
        owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
        std::vector<int> placeOf(owners.size(), -1);
        // Counts the distinct owners not yet met, so the scan can stop early. With owners {12, 57}
        // and the list {40, 12, 57, 90}, 40 is in range but not found, 12 gets place 1, 57 gets
        // place 2, and 90 is never read.
        std::size_t left = owners.size();
        for (std::size_t i = 0; i < list->size() && left > 0; ++i) {
            const int tag = (*list)[i];
            if (tag < owners.front() || tag > owners.back()) continue;
            auto it = std::lower_bound(owners.begin(), owners.end(), tag);
            if (it == owners.end() || *it != tag) continue;
            int& p = placeOf[(std::size_t)(it - owners.begin())];
            // The first occurrence gives the place; a repeated tag must not lower left again, or
            // the scan would stop before every owner was met.
            if (p < 0) {
                p = (int)i;
                --left;
            }
        }
        for (Found* f : wanted) {
            const int p = placeOf[(std::size_t)(std::lower_bound(owners.begin(), owners.end(), f->owner) - owners.begin())];
            if (p < 0) continue;
            f->place = p;
            kept.push_back(*f);
        }
    }
    // Two owners of one rank never share a place, so all attributes of one owner end up side by
    // side. indexedKeyedOwners relies on this to drop repeated owners.
    std::sort(kept.begin(), kept.end(), [](const Found& a, const Found& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.place != b.place) return a.place < b.place;
        return a.attribPlace < b.attribPlace;
    });
    found.swap(kept);
}

// The attribute as a candidate: alive, of the definition, listed by its owner.
// Sets whole when its owner is geometry (the walk meets that through the
// topology it is attached to: that answer is left to the whole walk).
bool candidate(int attrib, int attdef, Found* out, bool* whole) {
    // The index is only a starting point: the attribute's class, definition and owner are read
    // again from the live entities. out is written only when the result is true.
    const Entity* ae = find(attrib);
    if (!ae || ae->cls != GM_CLASS_attrib || !ae->attrib || ae->attrib->attdef != attdef) return false;
    const Entity* oe = find(ae->owner);
    if (!oe) return false;
    auto at = std::find(oe->attribs.begin(), oe->attribs.end(), attrib);
    if (at == oe->attribs.end()) return false;
    if (isGeometryClass(oe->cls)) {
        *whole = true;
        return false;
    }
    const int rank = rankOfClass(oe->cls);
    if (rank < 0) return false;
    out->rank = rank;
    out->attribPlace = (int)(at - oe->attribs.begin());
    out->attrib = attrib;
    out->owner = ae->owner;
    return true;
}

// False means the index cannot answer and the caller must walk the part; true with an empty out is
// a real answer, that there are none.
bool indexedAttribs(int part, int attdef, std::vector<int>& out) {
    out.clear();
    const Entity* pe = find(part);
    const BodyTopology* t = topologyOf(part);
    const AttribIndex* index = pe ? indexOfPartition(pe->partition) : nullptr;
    if (!pe || !t || !index) return false;
    const AttribTagSet* set = index->byDef.find(attdef);
    if (!set) return true;
    std::vector<Found> found;
    bool whole = false;
    set->forEach([&](int a, char) {
        Found f;
        if (candidate(a, attdef, &f, &whole)) found.push_back(f);
    });
    // One geometry owner anywhere in the partition's set is enough to give up, even if it belongs
    // to another part, because candidate does not find out which part uses the geometry.
    if (whole) return false;
    placeOwners(*pe, *t, found);
    for (const Found& f : found) out.push_back(f.attrib);
    return true;
}

// Compares the first integer of the first field as it stands, so unlike attribKeyOf it can also
// match a negative key.
bool keyMatches(const AttribData& data, int key) {
    return !data.fields.empty() && !data.fields[0].ints.empty() && data.fields[0].ints[0] == key;
}

bool indexedKeyedOwners(int part, const std::vector<int>& attdefs, int key, int cls, std::vector<int>& out) {
    out.clear();
    const Entity* pe = find(part);
    const BodyTopology* t = topologyOf(part);
    const AttribIndex* index = pe ? indexOfPartition(pe->partition) : nullptr;
    const int rank = rankOfClass(cls);
    // Negative keys are never put in byKey, so an empty result for one would prove nothing; such a
    // query is left to the walk.
    if (!pe || !t || !index || key < 0 || rank < 0 || rank == kRankGroup) return false;
    std::vector<Found> found;
    bool whole = false;
    for (int attdef : attdefs) {
        const PMap<AttribTagSet>* keys = index->byKey.find(attdef);
        const AttribTagSet* set = keys ? keys->find(key) : nullptr;
        if (!set) continue;
        // whole is not looked at afterwards: cls is a topology class here, so an attribute on
        // geometry could not be part of the answer anyway.
        set->forEach([&](int a, char) {
            Found f;
            if (candidate(a, attdef, &f, &whole) && f.rank == rank && keyMatches(*find(a)->attrib, key))
                found.push_back(f);
        });
    }
    placeOwners(*pe, *t, found);
    // An owner with several matching attributes is listed once. Sorted owners 12, 12, 57 give 12,
    // 57; comparing with the last one is enough because equal owners are adjacent.
    for (const Found& f : found)
        if (out.empty() || out.back() != f.owner) out.push_back(f.owner);
    return true;
}

// Only counts and prints the difference; the caller still returns the index's answer.
template <class T>
void reportMismatch(const char* what, int part, const std::vector<T>& fast, const std::vector<T>& slow) {
    ++attribIndexCounts().mismatches;
    std::fprintf(stderr, "gmk: %s of part %d from the index differ from the whole walk (%zu against %zu)\n", what,
                 part, fast.size(), slow.size());
}

}  // namespace

// A negative first integer counts as no key, which leaves -1 free to mean that there is none to
// index.
int attribKeyOf(const AttribData& data) {
    if (data.fields.empty() || data.fields[0].ints.empty()) return -1;
    const int key = data.fields[0].ints[0];
    return key >= 0 ? key : -1;
}

void indexAttrib(int partition, int attrib, const AttribData& data) {
    AttribIndex* index = indexOfPartition(partition);
    if (!index || data.attdef <= 0) return;
    addTag(index->byDef, data.attdef, attrib);
    if (const int key = attribKeyOf(data); key >= 0) addKeyed(*index, data.attdef, key, attrib);
}

// data must hold the definition and key the attribute was indexed with, since they choose the sets
// to remove it from. With data already changed, the old entry would stay behind.
void unindexAttrib(int partition, int attrib, const AttribData& data) {
    AttribIndex* index = indexOfPartition(partition);
    if (!index || data.attdef <= 0) return;
    removeTag(index->byDef, data.attdef, attrib);
    if (const int key = attribKeyOf(data); key >= 0) removeKeyed(*index, data.attdef, key, attrib);
}

// Removes by the old data before adding by the new. A key going from 7 to 9 moves the tag between
// two sets; going from 7 to -4 takes it out of byKey but leaves it in byDef. Changes to other
// fields return early, as the index does not hold them.
void rekeyAttrib(int partition, int attrib, const AttribData& before, const AttribData& after) {
    const int was = attribKeyOf(before), now = attribKeyOf(after);
    if (was == now && before.attdef == after.attdef) return;
    unindexAttrib(partition, attrib, before);
    indexAttrib(partition, attrib, after);
}

// The data is shared, not duplicated: copyAttribs passes the source's pointer, so both attributes
// then refer to one AttribData. The new attribute is entered in the index and in its owner's list,
// and candidate accepts it only if both agree.
int newAttrib(int owner, std::shared_ptr<const AttribData> data, int partition) {
    Entity* n = create(GM_CLASS_attrib, partition);
    n->owner = owner;
    n->attrib = std::move(data);
    const int tag = n->tag;
    if (n->attrib) indexAttrib(n->partition, tag, *n->attrib);
    mut(owner)->attribs.push_back(tag);
    return tag;
}

// The environment is read on the first call only. The reference lets the test hook change the mode
// later.
int& attribIndexMode() {
    static int mode = compareSwitch("TARNBROOK_ATTRIB_INDEX");
    return mode;
}

AttribIndexCounts& attribIndexCounts() {
    static AttribIndexCounts counts;
    return counts;
}

// The plain way: each topology entity's attributes, then those of its geometry, then the groups'
// attributes. Geometry used by several nodes has its attributes listed once for each of them.
std::vector<int> partAttribsWalked(int part, int attdef) {
    std::vector<int> out;
    const BodyTopology* t = topologyOf(part);
    if (!t) return out;
    for (int tag : allTopology(*t)) {
        for (int a : attribsOf(tag, attdef)) out.push_back(a);
        if (const TNode* n = t->node(tag))
            if (n->geom)
                for (int a : attribsOf(n->geom, attdef)) out.push_back(a);
    }
    for (int g : find(part)->groups)
        for (int a : attribsOf(g, attdef)) out.push_back(a);
    return out;
}

std::vector<int> partAttribs(int part, int attdef) {
    std::vector<int> fast;
    // Definition 0 goes straight to the walk because indexAttrib enters only positive definitions.
    // The index is tried last, so fast is filled only when the mode allows it.
    if (attdef == 0 || attribIndexMode() == 0 || !indexedAttribs(part, attdef, fast)) return partAttribsWalked(part, attdef);
    ++attribIndexCounts().indexed;
    if (attribIndexMode() == 2) {
        std::vector<int> slow = partAttribsWalked(part, attdef);
        if (slow != fast) reportMismatch("attributes", part, fast, slow);
    }
    return fast;
}

std::vector<int> partKeyedOwnersWalked(int part, const std::vector<int>& attdefs, int key, int cls) {
    std::vector<int> out;
    const Entity* pe = find(part);
    const BodyTopology* t = topologyOf(part);
    const int rank = rankOfClass(cls);
    if (!pe || !t || rank < 0 || rank == kRankGroup) return out;
    std::vector<int> self{part};
    // The body rank has no list, so the part stands in as a list of one; the test also keeps the
    // null that listOfRank gives for it from being dereferenced.
    const std::vector<int>& list = rank == kRankBody ? self : *listOfRank(*t, *pe, rank);
    for (int e : list) {
        const Entity* ee = find(e);
        if (!ee) continue;
        for (int a : ee->attribs) {
            const Entity* ae = find(a);
            if (!ae || !ae->attrib || !keyMatches(*ae->attrib, key) ||
                std::find(attdefs.begin(), attdefs.end(), ae->attrib->attdef) == attdefs.end())
                continue;
            out.push_back(e);
            // One match is enough, so an entity appears once however many of its attributes carry
            // the key.
            break;
        }
    }
    return out;
}

std::vector<int> partKeyedOwners(int part, const std::vector<int>& attdefs, int key, int cls) {
    std::vector<int> fast;
    if (attribIndexMode() == 0 || !indexedKeyedOwners(part, attdefs, key, cls, fast))
        return partKeyedOwnersWalked(part, attdefs, key, cls);
    // Counts the answers the index gave; queries that fell back to the walk have already returned.
    ++attribIndexCounts().indexed;
    if (attribIndexMode() == 2) {
        std::vector<int> slow = partKeyedOwnersWalked(part, attdefs, key, cls);
        if (slow != fast) reportMismatch("keyed owners", part, fast, slow);
    }
    return fast;
}

}  // namespace gmk

using namespace gmk;

extern "C" {

// The outputs are cleared before the other checks, so a refused call leaves a count of 0 and a
// null array. owners may be null, and an empty list of definitions is allowed and matches nothing.
int GM_PART_ask_keyed_owners(GM_tag_t part, int n_attdefs, const GM_tag_t* attdefs, int key, int entity_class,
                             int* n_owners, GM_tag_t** owners) {
    if (!n_owners) return GM_ERR_bad_argument;
    *n_owners = 0;
    if (owners) *owners = nullptr;
    if (n_attdefs < 0 || (n_attdefs > 0 && !attdefs)) return GM_ERR_bad_argument;
    if (int st = checkClass(part, GM_CLASS_body)) return st;
    const int rank = rankOfClass(entity_class);
    // The walk would answer these classes with an empty list; refusing them lets the caller tell a
    // wrong class from a part without matches.
    if (rank < 0 || rank == kRankGroup) return GM_ERR_bad_argument;
    std::vector<int> defs;
    for (int i = 0; i < n_attdefs; ++i) {
        const Entity* d = find(attdefs[i]);
        if (!d) return GM_ERR_bad_tag;
        if (d->cls != GM_CLASS_attdef || !d->attdef) return GM_ERR_wrong_class;
        defs.push_back(attdefs[i]);
    }
    GM_GUARD_BEGIN
    return handOutVec(partKeyedOwners(part, defs, key, entity_class), n_owners, owners);
    GM_GUARD_END
}

// Mode -1 only reads. previous is taken before the mode changes, and the counts are running totals
// that this call does not reset.
extern "C++" int gmk::hooks::attrib_index(int mode, int* previous, int* indexed,
                                          int* mismatches) {
    if (mode < -1 || mode > 2) return GM_ERR_bad_argument;
    if (previous) *previous = attribIndexMode();
    if (mode >= 0) attribIndexMode() = mode;
    if (indexed) *indexed = attribIndexCounts().indexed;
    if (mismatches) *mismatches = attribIndexCounts().mismatches;
    return GM_ERR_OK;
}

}  // extern "C"
