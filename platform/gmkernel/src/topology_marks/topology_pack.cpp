// Versions of a body's topology that only rollback marks hold, kept packed.
//
// A part regenerated feature by feature keeps a mark per feature, and each
// mark holds the body's topology as it was then: its lists of regions,
// shells, faces, loops, fins, edges and vertices, each as long as the body.
// The versions differ by what each feature changed, so kept whole they cost
// the part's size times the number of features. A version that is no longer
// live (its body took a new shape) is packed when the next mark is made:
// each list is cut into runs of tags at places chosen by the tags themselves
// (a tag ends a run when its hash says so), so an insertion or removal
// changes only the runs around it, and a run equal to one stored already
// (by another version of any body) is shared, not stored again. A version a
// mark brings back is unpacked before its lists are read: going to a mark
// unpacks the bodies of the partition, and topologyOf() unpacks on demand.
// A version is packed against the one of its body packed last, whose runs
// it mostly goes on as: those are compared, not cut and looked up again, so
// packing costs little beyond the runs the changes between them touched.
#include "topology_pack.h"

#include "compare_switch.h"
#include "shared_runs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <unordered_map>

namespace gmk {

namespace {

struct TagTraits {
    // About one tag in 128 ends a run: on a part of some 50,000 list entries
    // that balances the pointers to the runs each version keeps against the
    // runs a change stores anew.
    static constexpr std::uint32_t runEnd = 127u;
    static std::uint32_t mix(int tag) {
        std::uint32_t x = static_cast<std::uint32_t>(tag);
        x ^= x >> 16;
        x *= 0x7feb352du;
        x ^= x >> 15;
        x *= 0x846ca68bu;
        x ^= x >> 16;
        return x;
    }
    static bool same(int a, int b) { return a == b; }
    static constexpr bool sameAsBytes = true;
};

using TagRuns = SharedRuns<int, TagTraits>;

}  // namespace

struct BodyTopology::Packed {
    TagRuns::List lists[8];
};

namespace {

constexpr std::size_t kRetiredSweep = 4096;

// The runs stored so far, shared by every packed version, and the versions
// replaced since the last mark.
struct RunStore {
    TagRuns runs;
    std::vector<std::weak_ptr<const BodyTopology>> retired;
    // the lists of the version of each body packed last (not held: a version
    // unpacked or let go leaves none)
    std::unordered_map<int, std::weak_ptr<const BodyTopology::Packed>> lastPacked;
};

RunStore& store() {
    static RunStore s;
    return s;
}

TagRuns::List packList(const std::vector<int>& v, const TagRuns::List* like) {
    return like ? store().runs.pack(v, *like) : store().runs.pack(v);
}

std::vector<int> unpackList(const TagRuns::List& l) { return TagRuns::unpack(l); }

// A version's lists. The versions are made as writable objects
// (rebuildTopology) and only handed out as const; packing changes how the
// lists are stored, never what they hold.
std::array<std::vector<int>*, 8> listsOf(const BodyTopology& t) {
    auto& w = const_cast<BodyTopology&>(t);
    return {&w.regions, &w.shells, &w.faces, &w.loops, &w.fins, &w.edges, &w.vertices, &w.wireEdges};
}

// Whether the body's record in some partition's live table holds this
// version.
bool isLive(const BodyTopology& t) {
    for (const auto& [tag, p] : session().partitions) {
        (void)tag;
        if (const EntityPtr* r = p.entities.find(t.body))
            if (*r && (*r)->topo.get() == &t) return true;
    }
    return false;
}

}  // namespace


void BodyTopology::pack() const {
    if (packedLists || topologyPackMode() == 0) return;
    auto p = std::make_shared<Packed>();
    const auto lists = listsOf(*this);
    std::weak_ptr<const Packed>& last = store().lastPacked[body];
    const std::shared_ptr<const Packed> like = last.lock();
    for (std::size_t k = 0; k < lists.size(); ++k) p->lists[k] = packList(*lists[k], like ? &like->lists[k] : nullptr);
    if (topologyPackMode() == 2) {
        // the runs found from the last packed version are those a packing
        // of the whole lists cuts
        for (std::size_t k = 0; like && k < lists.size(); ++k) {
            const TagRuns::List whole = packList(*lists[k], nullptr);
            bool same = whole.runs.size() == p->lists[k].runs.size();
            for (std::size_t r = 0; same && r < whole.runs.size(); ++r)
                same = whole.runs[r]->values.size() == p->lists[k].runs[r]->values.size();
            if (!same) {
                ++topologyPackCounts().mismatches;
                std::fprintf(stderr, "gmk: the runs of body %d packed from its last packed version differ from "
                             "a whole packing\n", body);
            }
        }
        for (std::size_t k = 0; k < lists.size(); ++k)
            if (unpackList(p->lists[k]) != *lists[k]) {
                ++topologyPackCounts().mismatches;
                std::fprintf(stderr, "gmk: the packed topology of body %d does not give back its lists\n", body);
                return;  // kept as it is
            }
    }
    for (std::vector<int>* l : lists) std::vector<int>().swap(*l);
    last = p;
    packedLists = std::move(p);
    ++topologyPackCounts().packed;
}

void BodyTopology::unpack() const {
    if (!packedLists) return;
    const auto lists = listsOf(*this);
    for (std::size_t k = 0; k < lists.size(); ++k) *lists[k] = unpackList(packedLists->lists[k]);
    packedLists.reset();
    ++topologyPackCounts().unpacked;
}

void retireTopology(const std::shared_ptr<const BodyTopology>& old) {
    if (!old || topologyPackMode() == 0) return;
    auto& retired = store().retired;
    // (with no mark made for long, versions nothing holds any more go)
    if (retired.size() >= kRetiredSweep)
        retired.erase(std::remove_if(retired.begin(), retired.end(), [](const auto& w) { return w.expired(); }),
                      retired.end());
    retired.push_back(old);
}

void packRetiredTopologies() {
    RunStore& s = store();
    std::vector<std::weak_ptr<const BodyTopology>> retired;
    retired.swap(s.retired);
    if (s.lastPacked.size() > kRetiredSweep)
        for (auto it = s.lastPacked.begin(); it != s.lastPacked.end();)
            it = it->second.expired() ? s.lastPacked.erase(it) : std::next(it);
    // (packing only saves memory: short of it, the versions stay whole)
    try {
        for (const auto& w : retired)
            if (auto t = w.lock())
                if (!isLive(*t)) t->pack();
    } catch (const std::bad_alloc&) {
    }
}

void unpackTopologies(const Partition& p) {
    // (short of memory, a version stays packed until topologyOf() asks for it)
    try {
        for (int b : p.bodies)
            if (const EntityPtr* r = p.entities.find(b))
                if (*r && (*r)->topo) (*r)->topo->unpack();
    } catch (const std::bad_alloc&) {
    }
}

int& topologyPackMode() {
    static int mode = compareSwitch("TARNBROOK_TOPOLOGY_PACK");
    return mode;
}

TopologyPackCounts& topologyPackCounts() {
    static TopologyPackCounts counts;
    return counts;
}

}  // namespace gmk
