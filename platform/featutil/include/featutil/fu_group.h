// Host data on kernel entities and groups: the bytes a host hands over for
// an entity (a wire segment's data on the group of its faces), recorded with
// the partition the caller names. The data lives in a kernel attribute, so a
// rollback takes it back with the entity.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {

// Attaches size bytes of data to the entity (a group or a topological
// entity), replacing data attached before. A kernel error (GM_ERR_bad_argument
// for null data with a size, a negative size or more than 1 MiB).
int FuAttachGroupAttribute(int entity, const void* data, int size, int partition);

}  // extern "C"

// The data attached to the entity and its partition; GM_ERR_OK with empty
// data when there is none.
int FuAskGroupAttribute(int entity, std::vector<std::uint8_t>* data, int* partition);
