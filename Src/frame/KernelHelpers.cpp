/*
 * Switches the kernel session to the partition of an entity, changes session settings and the
 * kernel-call label for one scope, and resets edge precision. The scope objects save the old value
 * on entry and write it back in their destructors. The two precision resets follow one rule, the
 * given edges first and then the neighbours at loose vertices; one gathers the neighbours for a
 * single bulk call, the other resets them one by one.
 */
#include "frame/KernelHelpers.h"

#include "frame/PlatformGeometry.h"
#include "frame/PlatformKernel.h"
#include "frame/InputGuards.h"

#include <coreutil/errors.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <tarnbrook/pipe_penetration.h>

#include <unordered_set>

namespace tb::frame {

namespace {

bool g_kernelTouched = false;
// Vertices looser than this have the edges around them reset too.
constexpr double kLooseVertexPrecision = 1e-8;

}  // namespace

void TouchKernelOnce() {
    if (g_kernelTouched) return;
    // Set before the touch starts, so a call made while it runs returns at once.
    g_kernelTouched = true;
    GM_tag_t current = 0;
    GM_SESSION_ask_curr_partition(&current);
    CreateAndDestroyPipePenetration();
    GM_tag_t now = 0;
    GM_SESSION_ask_curr_partition(&now);
    // The touch may leave another partition current; the earlier one is put back only if there was
    // one.
    if (current && now != current) GM_PARTITION_set_current(current);
}

int SwitchToEntityPartition(int entity, int* previous) {
    // Has to come before the current partition is read, as the touch works with partitions itself.
    TouchKernelOnce();
    GM_tag_t current = 0;
    GM_SESSION_ask_curr_partition(&current);
    GM_tag_t target = 0;
    GM_logical_t isPartition = 0;
    if (GM_PARTITION_is(entity, &isPartition) == GM_ERR_OK && isPartition) {
        target = entity;
    } else if (GM_ENTITY_ask_partition(entity, &target) != GM_ERR_OK) {
        target = 0;
    }
    if (target == current) return target;
    if (previous) *previous = current;
    GM_PARTITION_set_current(target);
    return target;
}

int IsEntityOfClass(int entity, int classToken) {
    int cls = 0;
    if (GM_ENTITY_ask_class(entity, &cls) != GM_ERR_OK) return 0;
    return cls == classToken ? 1 : 0;
}

GeneralTopologyScope::GeneralTopologyScope(bool set) {
    // Read even when set is false, because the destructor writes saved_ back in either case.
    GM_logical_t v = 0;
    GM_SESSION_ask_general_topology(&v);
    saved_ = v;
    if (set) GM_SESSION_set_general_topology(1);
}
GeneralTopologyScope::~GeneralTopologyScope() { GM_SESSION_set_general_topology(saved_); }

SoftwareOptionGuard::SoftwareOptionGuard(bool set) {
    int v = 0;
    GM_SESSION_ask_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, &v);
    saved_ = v;
    // A non-zero value other than 1 is left as it is.
    if (set && v == 0) GM_SESSION_set_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, 1);
}
SoftwareOptionGuard::~SoftwareOptionGuard() {
    GM_SESSION_set_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, saved_);
}

void KernelCallScope::EnterKernelCallScope(const char* name) {
    const char* now = FuAskKernelCallScope();
    saved_ = now ? now : "";
    FuSetKernelCallScope(name);
    active_ = true;
}
void KernelCallScope::LeaveKernelCallScope() {
    // Leaving by hand and then again in the destructor restores the label once.
    if (!active_) return;
    active_ = false;
    FuSetKernelCallScope(saved_.c_str());
    saved_.Empty();
}

bool ResetEdgesPrecision(const std::vector<int>& edges) {
    if (pf::EdgeResetPrecisions(edges) != 0) return false;
    // Starts with the listed edges, so none is reset twice: for edges 5 and 6 meeting 7 at a loose
    // vertex, only 7 is gathered, and only on the first visit.
    std::unordered_set<int> done(edges.begin(), edges.end());
    std::vector<int> around;
    for (int edge : edges) {
        int vertices[2] = {0, 0};
        if (pf::EdgeAskVertices(edge, vertices) != 0) return false;
        for (int slot = 0; slot < 2; ++slot) {
            const int v = vertices[slot];
            if (v == 0 || (slot == 1 && v == vertices[0])) continue;  // ring edge, or closed at one vertex
            double precision = 0;
            if (pf::VertexAskPrecision(v, &precision) != 0) return false;
            // A vertex at exactly 1e-8 counts as tight; one at 1e-5 brings in its other edges.
            if (precision <= kLooseVertexPrecision) continue;
            std::vector<int> others;
            if (pf::VertexAskEdges(v, others) != 0) return false;
            for (int e : others)
                if (done.insert(e).second) around.push_back(e);
        }
    }
    return around.empty() || pf::EdgeResetPrecisions(around) == 0;
}

}  // namespace tb::frame

extern "C" int JMMakeEntityPartitionCurrent(int entity, int* previous) {
    return tb::frame::SwitchToEntityPartition(entity, previous);
}

extern "C" int JMIsRingEdge(int edge) {
    GM_EDGE_type_t type{};
    if (GM_EDGE_ask_type(edge, &type) != GM_ERR_OK) return 0;
    return (type.vertex_type == GM_EDGE_ring || type.vertex_type == GM_EDGE_ring_degenerate) ? 1 : 0;
}

namespace {
bool ResetOne(int edge) {
    int result = 0;
    // The kernel call can succeed without a reset, so the result code has to agree too.
    return GM_EDGE_reset_precision(edge, &result) == GM_ERR_OK && result == GM_RESULT_precision_reset;
}
}  // namespace

extern "C" int JMResetEdgePrecision(int edge) {
    if (!pf::EntryCheck("JMResetEdgePrecision").Entities({edge})) return 0;
    GM_tag_t vertices[2] = {0, 0};
    if (GM_EDGE_ask_vertices(edge, vertices) != GM_ERR_OK) return 0;
    if (!ResetOne(edge)) return 0;
    for (int slot = 0; slot < 2; ++slot) {
        GM_tag_t v = vertices[slot];
        if (slot == 0 && v == 0) continue;                   // ring edge
        if (slot == 1 && (v == 0 || v == vertices[0])) continue;  // closed at one vertex
        double precision = 0;
        if (GM_VERTEX_ask_precision(v, &precision) != GM_ERR_OK) return 0;
        if (precision <= tb::frame::kLooseVertexPrecision) continue;
        int n = 0;
        // Declared inside the loop, so both arrays are given back after each vertex and on the
        // early returns.
        pf::KernelArray edges, senses;
        if (GM_VERTEX_ask_oriented_edges(v, &n, edges.As<GM_tag_t>(),
                                         senses.As<GM_logical_t>()) != GM_ERR_OK)
            return 0;
        const GM_tag_t* list = edges.Get<const GM_tag_t>();
        for (int i = 0; i < n; ++i)
            if (list[i] != edge && !ResetOne(list[i])) return 0;
    }
    return 1;
}
