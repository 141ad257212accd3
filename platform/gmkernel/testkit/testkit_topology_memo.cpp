// Test kit: the loops by wire that rebuilds from the change pass on.
#include "gmkernel/testkit.h"
#include "topology.h"

using namespace gmk;

extern "C" int GM_TEST_topology_loops_passed_on(int* passed, int* taken) {
    if (passed) *passed = topologyRebuildCounts().loopsPassedOn;
    if (taken) *taken = topologyRebuildCounts().loopsTakenOver;
    return GM_ERR_OK;
}

extern "C" int GM_TEST_topology_wires_taken_over(int* taken) {
    if (taken) *taken = topologyRebuildCounts().wiresTakenOver;
    return GM_ERR_OK;
}

extern "C" int GM_TEST_topology_faces_from_change(int* lined) {
    if (lined) *lined = topologyRebuildCounts().facesFromChange;
    return GM_ERR_OK;
}
