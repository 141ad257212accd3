// Test kit: what the rebuild from the change carried over whole.
#include "gmkernel/testkit.h"
#include "topology.h"

using namespace gmk;

extern "C" int GM_TEST_topology_carried_wires(int* wires) {
    if (!wires) return GM_ERR_bad_argument;
    *wires = topologyRebuildCounts().carriedWires;
    return GM_ERR_OK;
}
