// Session settings, partitions and rollback marks.
#include "gmkernel/gm_session.h"

#include "kcore.h"
#include "ops_common.h"
#include "test_failures.h"
#include "topology_pack.h"
#include "marked_shapes.h"
#include "session_checks.h"

#include <Standard_Version.hxx>

using namespace gmk;

namespace {

// Returns null for a dead tag, for an entity of another class and for a partition entity without a
// record. Callers that get null ask find(tag) again to tell the cases apart: a live tag gives
// GM_ERR_wrong_class, a dead one GM_ERR_bad_tag. The pointer leads into the session's map, so it
// must not be used after GM_PARTITION_delete has erased that record.
Partition* partitionRecord(int tag) {
    const Entity* e = find(tag);
    if (!e || e->cls != GM_CLASS_partition) return nullptr;
    auto it = session().partitions.find(tag);
    return it == session().partitions.end() ? nullptr : &it->second;
}

}  // namespace

namespace gmk {
// The flags are a function-local static, built on the first call and shared by the whole process.
// They sit outside the partition records, so GM_PMARK_goto does not bring back earlier values.
GeometryChecks& geometryChecks() {
    static GeometryChecks checks;
    return checks;
}
}  // namespace gmk

extern "C" {

int GM_SESSION_ask_curr_partition(GM_tag_t* partition) {
    if (!partition) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    *partition = currentPartition()->tag;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_SESSION_ask_general_topology(GM_logical_t* general_topology) {
    if (!general_topology) return GM_ERR_bad_argument;
    *general_topology = session().generalTopology ? 1 : 0;
    return GM_ERR_OK;
}

int GM_SESSION_set_general_topology(GM_logical_t general_topology) {
    // Any nonzero value counts as true and is read back as 1: setting 5 and then asking gives 1.
    session().generalTopology = general_topology != 0;
    return GM_ERR_OK;
}

int GM_SESSION_ask_check_continuity(GM_logical_t* check) {
    if (!check) return GM_ERR_bad_argument;
    *check = geometryChecks().continuity ? 1 : 0;
    return GM_ERR_OK;
}

int GM_SESSION_set_check_continuity(GM_logical_t check) {
    geometryChecks().continuity = check != 0;
    return GM_ERR_OK;
}

int GM_SESSION_ask_check_self_int(GM_logical_t* check) {
    if (!check) return GM_ERR_bad_argument;
    *check = geometryChecks().selfInt ? 1 : 0;
    return GM_ERR_OK;
}

int GM_SESSION_set_check_self_int(GM_logical_t check) {
    geometryChecks().selfInt = check != 0;
    return GM_ERR_OK;
}

int GM_SESSION_ask_kernel_version(int* major, int* minor, int* revision) {
    // Each output is optional, so a caller may pass null for the parts it does not want.
    if (major) *major = OCC_VERSION_MAJOR;
    if (minor) *minor = OCC_VERSION_MINOR;
    if (revision) *revision = OCC_VERSION_MAINTENANCE;
    return GM_ERR_OK;
}

int GM_SESSION_ask_software_option(int option, int* value) {
    if (!value) return GM_ERR_bad_argument;
    auto& o = session().softwareOptions;
    // Looked up with find rather than operator[], so asking about an option that was never set
    // answers 0 without adding an entry for it.
    auto it = o.find(option);
    *value = it == o.end() ? 0 : it->second;
    return GM_ERR_OK;
}

int GM_SESSION_set_software_option(int option, int value) {
    session().softwareOptions[option] = value;
    return GM_ERR_OK;
}

int GM_SESSION_ask_precision(double* precision) {
    if (!precision) return GM_ERR_bad_argument;
    *precision = GM_SESSION_PRECISION;
    return GM_ERR_OK;
}

// A dead tag or an entity of another class is an answer here, not an error: the result is 0 with
// GM_ERR_OK.
int GM_PARTITION_is(GM_tag_t entity, GM_logical_t* is_partition) {
    if (!is_partition) return GM_ERR_bad_argument;
    *is_partition = partitionRecord(entity) ? 1 : 0;
    return GM_ERR_OK;
}

int GM_PARTITION_set_current(GM_tag_t partition) {
    if (!partitionRecord(partition)) return find(partition) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    session().current = partition;
    return GM_ERR_OK;
}

int GM_PARTITION_create_empty(GM_tag_t* partition) {
    if (!partition) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    *partition = createPartition();
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_PARTITION_delete(GM_tag_t partition) {
    if (!partitionRecord(partition)) return find(partition) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    Session& s = session();
    // The partition's marks go before its record, since their saved states could no longer be
    // restored. The mark's entity is erased first because it->first is unreadable once the mark is
    // gone; erase then returns the next iterator, so the loop advances by itself only when it
    // keeps a mark.
    for (auto it = s.marks.begin(); it != s.marks.end();) {
        if (it->second.partition == partition) {
            s.global.erase(it->first);
            it = s.marks.erase(it);
        } else {
            ++it;
        }
    }
    s.partitions.erase(partition);
    s.global.erase(partition);
    // Zero stands for no current partition, so the session does not keep the tag of a deleted one.
    if (s.current == partition) s.current = 0;
    return GM_ERR_OK;
}

// With a null bodies pointer only the count is returned and no array is handed out.
int GM_PARTITION_ask_bodies(GM_tag_t partition, int* n_bodies, GM_tag_t** bodies) {
    if (!n_bodies) return GM_ERR_bad_argument;
    Partition* p = partitionRecord(partition);
    if (!p) return find(partition) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    *n_bodies = (int)p->bodies.size();
    return bodies ? handOut(p->bodies, bodies) : GM_ERR_OK;
}

int GM_BODY_change_partition(GM_tag_t body, GM_tag_t partition) {
    const Entity* b = find(body);
    if (!b) return GM_ERR_bad_tag;
    if (b->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    if (!partitionRecord(partition)) return find(partition) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    GM_GUARD_BEGIN
    moveBody(body, partition);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_PARTITION_make_pmark(GM_tag_t partition, GM_tag_t* pmark) {
    if (!pmark) return GM_ERR_bad_argument;
    *pmark = 0;
    Partition* p = partitionRecord(partition);
    if (!p) return find(partition) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    // Tested before anything is created, so a failure registered for this call leaves the
    // partition and its marks as they were, with *pmark at 0.
    if (int due = 0; failureDue("GM_PARTITION_make_pmark", &due)) return due;
    GM_GUARD_BEGIN
    packRetiredTopologies();
    emptyMarkedShapes();
    // The mark's entity is created under partition 0, not in the marked partition, so overwriting
    // that partition's record in GM_PMARK_goto does not remove the mark itself. The owner field
    // links it back.
    Entity* e = create(GM_CLASS_pmark, 0);
    e->owner = partition;
    const int tag = e->tag;
    PMark& m = session().marks[tag];
    m.tag = tag;
    m.partition = partition;
    // Set before the record is copied below, so the saved state already names this mark and counts
    // as unchanged.
    p->currentMark = tag;
    p->changed = false;
    gmk::ops::forgetPassedTools();
    m.state = *p;  // shared records: pointer copies only
    *pmark = tag;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_PARTITION_ask_pmark(GM_tag_t partition, GM_tag_t* pmark, GM_logical_t* is_at_pmark) {
    Partition* p = partitionRecord(partition);
    if (!p) return find(partition) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    // A currentMark that is no longer among the session's marks counts as none: the caller gets
    // tag 0 and is_at_pmark 0, even if nothing has changed.
    const bool live = p->currentMark && session().marks.count(p->currentMark);
    if (pmark) *pmark = live ? p->currentMark : 0;
    if (is_at_pmark) *is_at_pmark = (live && !p->changed) ? 1 : 0;
    return GM_ERR_OK;
}

// Overwrites the partition's record with the mark's saved copy. The mark stays, and so do later
// ones: after marks A and B, going to A and then to B restores B's state.
int GM_PMARK_goto(GM_tag_t pmark) {
    Session& s = session();
    auto it = s.marks.find(pmark);
    if (it == s.marks.end()) return find(pmark) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    Partition* p = partitionRecord(it->second.partition);
    if (!p) return GM_ERR_bad_tag;
    GM_GUARD_BEGIN
    *p = it->second.state;
    // These steps work on the restored record, so they must follow the copy.
    // GM_PARTITION_make_pmark packs retired topologies and empties marked shapes, and the saved
    // state may hold such records.
    unpackTopologies(*p);
    refillShapes(*p);
    resyncMovedTags(it->second.partition);
    p->currentMark = pmark;
    p->changed = false;
    // Tags handed out after the mark stay unused: the counter never goes back.
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_PMARK_ask_partition(GM_tag_t pmark, GM_tag_t* partition) {
    if (!partition) return GM_ERR_bad_argument;
    auto it = session().marks.find(pmark);
    if (it == session().marks.end()) return find(pmark) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    *partition = it->second.partition;
    return GM_ERR_OK;
}

int GM_BODY_is_unchanged_since(GM_tag_t body, GM_tag_t pmark, GM_logical_t* unchanged) {
    if (!unchanged) return GM_ERR_bad_argument;
    *unchanged = 0;
    const Entity* now = find(body);
    if (!now) return GM_ERR_bad_tag;
    if (now->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    auto it = session().marks.find(pmark);
    if (it == session().marks.end()) return find(pmark) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    const EntityPtr* then = it->second.state.entities.find(body);
    // A body missing from the mark's state, such as one created after it, is no error: the answer
    // stays 0.
    if (!then || !*then) return GM_ERR_OK;
    const Entity& was = **then;
    // Every new shape comes with a topology of its own (setBodyShape), so
    // the same topology record says the same shape; the shape is compared
    // as well (object, place and orientation).
    *unchanged = (was.cls == GM_CLASS_body && was.partition == now->partition && was.topo && was.topo == now->topo &&
                  was.shape.IsEqual(now->shape) && was.bodyType == now->bodyType)
                     ? 1
                     : 0;
    return GM_ERR_OK;
}

int GM_PMARK_delete(GM_tag_t pmark) {
    Session& s = session();
    auto it = s.marks.find(pmark);
    if (it == s.marks.end()) return find(pmark) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    // The partition keeps its present contents and loses only the way back to this mark. No older
    // mark takes its place as the current one. This must precede the erase below, which
    // invalidates the iterator.
    if (Partition* p = partitionRecord(it->second.partition))
        if (p->currentMark == pmark) p->currentMark = 0;
    s.marks.erase(it);
    s.global.erase(pmark);
    return GM_ERR_OK;
}

}  // extern "C"
