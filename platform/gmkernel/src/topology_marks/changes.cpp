// Change records of the session (gm_changes.h).
#include "gmkernel/gm_changes.h"

#include "kcore.h"
#include "ops.h"
#include "topology.h"

#include <algorithm>
#include <map>

using namespace gmk;

namespace {

// The entity tables as a change record found them, by partition.
struct ChangeRecord {
    // Keyed by partition tag; a partition made after the record began has no entry here.
    std::map<int, EntityTable> tables;
};

// A record stays in this map until GM_CHANGES_end erases it, so one record can be asked about many
// bodies and classes.
std::map<int, ChangeRecord>& changeRecords() {
    static std::map<int, ChangeRecord> records;
    return records;
}

// Counting starts at 1, so the 0 that GM_CHANGES_begin hands out on failure names no record.
int& nextChangeRecord() {
    static int next = 1;
    return next;
}

// The pointer leads into t and lasts no longer than it. Null means a class that has no list in a
// body, which the caller turns into a bad argument.
const std::vector<int>* listOfClass(const BodyTopology& t, int cls) {
    switch (cls) {
        case GM_CLASS_region: return &t.regions;
        case GM_CLASS_shell: return &t.shells;
        case GM_CLASS_face: return &t.faces;
        case GM_CLASS_loop: return &t.loops;
        case GM_CLASS_fin: return &t.fins;
        case GM_CLASS_edge: return &t.edges;
        case GM_CLASS_vertex: return &t.vertices;
        default: return nullptr;
    }
}

}  // namespace

extern "C" {

int GM_CHANGES_begin(int* record) {
    if (!record) return GM_ERR_bad_argument;
    *record = 0;
    GM_GUARD_BEGIN
    ChangeRecord r;
    for (const auto& [tag, part] : session().partitions) r.tables.emplace(tag, part.entities);  // shared nodes
    const int id = nextChangeRecord()++;
    changeRecords().emplace(id, std::move(r));
    *record = id;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Compares the recorded tables with the session as it stands now, gathers the tags touched, and
// keeps those found in the body's own list of the class. The record is left as it was and can be
// asked again.
int GM_CHANGES_ask_changed(int record, GM_tag_t body, int entity_class, int* n_entities, GM_tag_t** entities) {
    if (!n_entities) return GM_ERR_bad_argument;
    *n_entities = 0;
    if (entities) *entities = nullptr;
    auto it = changeRecords().find(record);
    if (it == changeRecords().end()) return GM_ERR_bad_argument;
    if (int st = checkClass(body, GM_CLASS_body)) return st;
    const BodyTopology* t = topologyOf(body);
    const std::vector<int>* list = t ? listOfClass(*t, entity_class) : nullptr;
    if (!list) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    // Every record that differs between then and now, in every partition
    // (an attribute may live in another partition than its owner): an
    // entity of the class, or the owner of an attribute then or now.
    std::vector<int> touched;
    // One side is null when the entity exists only then or only now. An attribute's owner is noted
    // whatever its class, as the body's list sorts out the rest below.
    auto note = [&](const EntityPtr* rec) {
        if (!rec || !*rec) return;
        const Entity& e = **rec;
        if (e.cls == entity_class) touched.push_back(e.tag);
        else if (e.cls == GM_CLASS_attrib) touched.push_back(e.owner);
    };
    // Stands in for a partition missing on one side, so that its whole content counts as
    // differing.
    const EntityTable empty;
    auto compare = [&](const EntityTable& then, const EntityTable& now) {
        // Both sides are noted: an attribute moved from face 12 to face 15 touches both faces.
        now.diff(then, [&](int, const EntityPtr* mine, const EntityPtr* theirs) {
            note(mine);
            note(theirs);
        });
    };
    const auto& then = it->second.tables;
    for (const auto& [tag, part] : session().partitions) {
        auto old = then.find(tag);
        compare(old == then.end() ? empty : old->second, part.entities);
    }
    for (const auto& [tag, table] : then)
        if (!session().partitions.count(tag)) compare(table, empty);
    // The binary search below needs the tags in ascending order.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    // those of the body, in its order
    std::vector<int> out;
    if (!touched.empty()) {
        // The range spares most searches: with 12, 15 and 40 touched, tag 50 falls out on a
        // comparison.
        const int lo = touched.front(), hi = touched.back();
        for (int tag : *list)
            if (tag >= lo && tag <= hi && std::binary_search(touched.begin(), touched.end(), tag)) out.push_back(tag);
    }
    return handOutVec(out, n_entities, entities);
    GM_GUARD_END
}

int GM_CHANGES_end(int record) {
    return changeRecords().erase(record) ? GM_ERR_OK : GM_ERR_bad_argument;
}

}  // extern "C"
