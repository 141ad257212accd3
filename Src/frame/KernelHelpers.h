// Kernel entity helpers and scope objects that change a kernel session
// setting (or the feature utilities' kernel-call label) for one scope only.
#pragma once

#include <coreutil/usertext.h>

#include <vector>

namespace tb::frame {

// Makes the partition of `entity` (or `entity` itself when it is a
// partition) current and returns it. When it was not current, the partition
// that was is written to *previous; otherwise *previous is left alone.
// Callers start *previous at 0 and make it current again when non-zero.
int SwitchToEntityPartition(int entity, int* previous);

// JMResetEdgePrecision for a list of edges, each body copied once: the
// edges first, then the other edges at the vertices whose precision
// exceeds 1e-8. True on success.
bool ResetEdgesPrecision(const std::vector<int>& edges);

// 1 when the kernel class of the entity is `classToken`, 0 otherwise and on
// a kernel error.
int IsEntityOfClass(int entity, int classToken);

// Done once, before the library's first kernel work of the process: an
// empty partition with a rollback mark is made and deleted again (the touch
// of the pipe-penetration cache). The current partition is kept.
void TouchKernelOnce();

// Saves the session's general-topology setting and, with set, turns it on;
// the saved value is written back at the end of the scope.
class GeneralTopologyScope {
public:
    explicit GeneralTopologyScope(bool set);
    ~GeneralTopologyScope();
    GeneralTopologyScope(const GeneralTopologyScope&) = delete;
    GeneralTopologyScope& operator=(const GeneralTopologyScope&) = delete;

private:
    int saved_ = 0;
};

// Saves kernel software option 4204 and, with set, turns it on when it is
// off; the saved value is written back at the end of the scope.
class SoftwareOptionGuard {
public:
    explicit SoftwareOptionGuard(bool set);
    ~SoftwareOptionGuard();
    SoftwareOptionGuard(const SoftwareOptionGuard&) = delete;
    SoftwareOptionGuard& operator=(const SoftwareOptionGuard&) = delete;

private:
    int saved_ = 0;
};

// Labels the feature utilities' kernel-call records with `name` for one
// scope; the previous label comes back at the end.
class KernelCallScope {
public:
    explicit KernelCallScope(const char* name) { EnterKernelCallScope(name); }
    ~KernelCallScope() { LeaveKernelCallScope(); }
    KernelCallScope(const KernelCallScope&) = delete;
    KernelCallScope& operator=(const KernelCallScope&) = delete;

    void EnterKernelCallScope(const char* name);
    void LeaveKernelCallScope();

private:
    GUserText saved_;
    bool active_ = false;
};

}  // namespace tb::frame

extern "C" {
// The same as tb::frame::SwitchToEntityPartition (the name some features use).
int JMMakeEntityPartitionCurrent(int entity, int* previous);
// 1 for a ring edge (kernel edge type GM_EDGE_ring or GM_EDGE_ring_degenerate), else 0 (also on error).
int JMIsRingEdge(int edge);
// Resets the precision of the edge and, at vertices whose precision exceeds
// 1e-8, of the other edges there; 1 on success, 0 on the first failure.
int JMResetEdgePrecision(int edge);
}
