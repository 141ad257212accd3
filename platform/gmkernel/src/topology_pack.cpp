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
#include "topology_pack.h"

#include "compare_switch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>

namespace gmk {

struct PackedRun {
    std::vector<int> tags;
};

struct BodyTopology::Packed {
    struct List {
        std::vector<std::shared_ptr<const PackedRun>> runs;
        std::size_t size = 0;
    };
    List lists[8];
};

namespace {

// A run ends at a tag whose hash has these bits clear (about one tag in
// 128: on a part of some 50,000 list entries that balances the pointers to
// the runs each version keeps against the runs a change stores anew), and
// after kMaxRun tags at most.
constexpr std::uint32_t kRunEndBits = 127u;
constexpr std::size_t kMaxRun = 512;
constexpr std::size_t kRetiredSweep = 4096;

std::uint32_t mixTag(int tag) {
    std::uint32_t x = static_cast<std::uint32_t>(tag);
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

std::uint64_t hashRun(const int* tags, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull ^ n;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= mixTag(tags[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The runs stored so far, by the hash of their tags (a run lives as long as
// a packed version holds it).
struct RunStore {
    std::unordered_map<std::uint64_t, std::weak_ptr<const PackedRun>> runs;
    std::size_t sweepAt = 1024;
    std::vector<std::weak_ptr<const BodyTopology>> retired;  // replaced since the last mark
};

RunStore& store() {
    static RunStore s;
    return s;
}

std::shared_ptr<const PackedRun> storedRun(const int* tags, std::size_t n) {
    RunStore& s = store();
    const std::uint64_t h = hashRun(tags, n);
    auto it = s.runs.find(h);
    if (it != s.runs.end()) {
        if (auto run = it->second.lock())
            if (run->tags.size() == n && std::equal(tags, tags + n, run->tags.begin())) return run;
    }
    auto run = std::make_shared<PackedRun>();
    run->tags.assign(tags, tags + n);
    std::shared_ptr<const PackedRun> out = std::move(run);
    s.runs[h] = out;
    if (s.runs.size() > s.sweepAt) {
        for (auto i = s.runs.begin(); i != s.runs.end();)
            i = i->second.expired() ? s.runs.erase(i) : std::next(i);
        s.sweepAt = 2 * s.runs.size() + 1024;
    }
    return out;
}

BodyTopology::Packed::List packList(const std::vector<int>& v) {
    BodyTopology::Packed::List out;
    out.size = v.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        if ((mixTag(v[i]) & kRunEndBits) == 0 || i + 1 - start == kMaxRun || i + 1 == v.size()) {
            out.runs.push_back(storedRun(v.data() + start, i + 1 - start));
            start = i + 1;
        }
    return out;
}

std::vector<int> unpackList(const BodyTopology::Packed::List& l) {
    std::vector<int> v;
    v.reserve(l.size);
    for (const auto& run : l.runs) v.insert(v.end(), run->tags.begin(), run->tags.end());
    return v;
}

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
    for (std::size_t k = 0; k < lists.size(); ++k) p->lists[k] = packList(*lists[k]);
    if (topologyPackMode() == 2) {
        for (std::size_t k = 0; k < lists.size(); ++k)
            if (unpackList(p->lists[k]) != *lists[k]) {
                ++topologyPackCounts().mismatches;
                std::fprintf(stderr, "gmk: the packed topology of body %d does not give back its lists\n", body);
                return;  // kept as it is
            }
    }
    for (std::vector<int>* l : lists) std::vector<int>().swap(*l);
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
