// Test kit: what the rebuild from the change carried over whole.
#include "gmkernel/testkit.h"
#include "topology.h"

using namespace gmk;

extern "C" int GM_TEST_topology_carried_wires(int* wires) {
    if (!wires) return GM_ERR_bad_argument;
    *wires = topologyRebuildCounts().carriedWires;
    return GM_ERR_OK;
}

extern "C" int GM_TEST_topology_wires_by_place(int* found, int* runs) {
    if (!found) return GM_ERR_bad_argument;
    *found = topologyRebuildCounts().wiresByPlace;
    if (runs) *runs = topologyRebuildCounts().finRuns;
    return GM_ERR_OK;
}
