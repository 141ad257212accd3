// Test kit: versions of topology kept packed while only marks hold them.
#include "gmkernel/testkit.h"
#include "topology_pack.h"

using namespace gmk;

// Reads and switches the packing mode of stored topology, reports its counters, and tells whether
// a body's topology at a given mark is packed. A mode of -1 only reads, while 0 to 2 are stored
// through the reference that topologyPackMode returns. The old mode is read before the new one is
// written, so a caller can restore it.
extern "C" int GM_TEST_topology_pack(int mode, int* previous, int* packed, int* unpacked, int* mismatches) {
    if (mode < -1 || mode > 2) return GM_ERR_bad_argument;
    if (previous) *previous = topologyPackMode();
    if (mode >= 0) topologyPackMode() = mode;
    const TopologyPackCounts& c = topologyPackCounts();
    if (packed) *packed = c.packed;
    if (unpacked) *unpacked = c.unpacked;
    if (mismatches) *mismatches = c.mismatches;
    return GM_ERR_OK;
}

extern "C" int GM_TEST_topology_is_packed(GM_tag_t body, GM_tag_t pmark, GM_logical_t* packed) {
    if (!packed) return GM_ERR_bad_argument;
    *packed = 0;
    auto it = session().marks.find(pmark);
    if (it == session().marks.end()) return GM_ERR_bad_tag;
    // The body is looked up in the state stored with the mark, not in the session's present one,
    // so the answer is about that version. A body without topology counts as not packed.
    const EntityPtr* then = it->second.state.entities.find(body);
    if (!then || !*then || (*then)->cls != GM_CLASS_body) return GM_ERR_bad_tag;
    *packed = (*then)->topo && (*then)->topo->packed() ? 1 : 0;
    return GM_ERR_OK;
}
