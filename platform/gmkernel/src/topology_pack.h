// Versions of a body's topology that only rollback marks hold, kept packed
// (topology_pack.cpp). Private to platform/gmkernel/src.
#pragma once

#include <memory>

#include "topology.h"

namespace gmk {

// setBodyShape() retires the version it replaces, making a mark packs the
// retired versions no partition holds live, and going to a mark unpacks the
// bodies of the partition. From TARNBROOK_TOPOLOGY_PACK, read once: 0 never
// packs, 1 packs (the default), 2 packs and checks that each packed version
// gives back its lists (a difference is counted, reported on stderr, and the
// version kept unpacked).
void retireTopology(const std::shared_ptr<const BodyTopology>& old);
void packRetiredTopologies();
void unpackTopologies(const Partition& p);
int& topologyPackMode();
struct TopologyPackCounts {
    int packed = 0;      // versions packed
    int unpacked = 0;    // versions unpacked again
    int mismatches = 0;  // checked packs that did not give back the lists
};
TopologyPackCounts& topologyPackCounts();

}  // namespace gmk
