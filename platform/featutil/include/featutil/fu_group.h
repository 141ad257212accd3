// Host data on kernel entities and groups: the bytes a host hands over for
// an entity (a wire segment's data on the group of its faces), recorded with
// the partition the caller names. The data lives in a kernel attribute, so a
// rollback takes it back with the entity. Also the attributes a body gets
// back from its counterpart in another partition.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {

// Attaches size bytes of data to the entity (a group or a topological
// entity), replacing data attached before. A kernel error (GM_ERR_bad_argument
// for null data with a size, a negative size or more than 1 MiB).
int FuAttachGroupAttribute(int entity, const void* data, int size, int partition);

// Copies onto the body the attributes its counterpart in the partition
// holds: the other body there that coincides with it vertex by vertex, edge
// by edge and face by face (a copy of it, or a body the host rebuilt from
// the same data). Each entity of the body receives the attributes of its
// counterpart entity whose definitions it does not carry yet. Without a
// counterpart nothing changes and the answer is GM_ERR_OK; *restored (when
// given) counts the attributes copied. The body is not consumed.
int FuRestoreBodyAttributes(int body, int partition, int* restored = nullptr);
// The same for a body of a member's further bodies, moved in after a change
// of partition: the attributes of its counterpart in the partition it came
// from.
int FuRestoreBodyAttributes2(int body, int partition, int* restored = nullptr);

}  // extern "C"

// The data attached to the entity and its partition; GM_ERR_OK with empty
// data when there is none.
int FuAskGroupAttribute(int entity, std::vector<std::uint8_t>* data, int* partition);
