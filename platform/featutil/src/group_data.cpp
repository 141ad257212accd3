// Host data on entities and groups: one attribute of ints per entity, the
// partition, the byte count and the bytes packed four to an int.
#include <featutil/fu_group.h>

#include <gmkernel/gm.h>

#include <cstring>
#include <mutex>

namespace {

// Stores one block of caller bytes and a partition number on a kernel entity, and reads them back.
// Both entry points get their attribute definition from dataAttdef, which finds it by name or
// creates it on first need. The writer replaces any earlier attribute with an int array laid out
// as partition, byte count, packed bytes. The reader relies on that same order, so the two must
// change together.
constexpr const char* kAttdefName = "TB_HOST_DATA";
// The limit is inclusive: 1 << 20 is 1,048,576 bytes, and one byte more is refused.
constexpr int kMaxBytes = 1 << 20;

int dataAttdef() {
    static std::mutex lock;
    // Held across both find and create, so two threads here cannot both miss the name and create
    // it twice.
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(kAttdefName, &tag) != GM_ERR_OK) return 0;
    if (tag == 0) {
        int field = GM_ATTDEF_field_int;
        GM_ATTDEF_sf_t sf{};
        sf.name = kAttdefName;
        sf.copy_rule = GM_ATTDEF_copy_always;
        sf.n_fields = 1;
        sf.field_types = &field;
        if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    }
    return tag;
}

}  // namespace

extern "C" int FuAttachGroupAttribute(int entity, const void* data, int size, int partition) {
    if (size < 0 || size > kMaxBytes || (size > 0 && !data)) return GM_ERR_bad_argument;
    const int attdef = dataAttdef();
    if (!attdef) return GM_ERR_general;
    int deleted = 0;
    if (int err = GM_ENTITY_delete_attribs(entity, attdef, &deleted)) return err;
    // Two header ints, then the bytes rounded up to whole ints: 5 bytes give (5 + 3) / 4 = 2, so 4
    // ints in all. The zero fill gives the 3 unused bytes a fixed value.
    std::vector<int> ints(2 + (static_cast<std::size_t>(size) + 3) / 4, 0);
    ints[0] = partition;
    ints[1] = size;
    if (size > 0) std::memcpy(ints.data() + 2, data, static_cast<std::size_t>(size));
    GM_tag_t attrib = 0;
    if (int err = GM_ATTRIB_create_empty(entity, attdef, &attrib)) return err;
    return GM_ATTRIB_set_ints(attrib, 0, static_cast<int>(ints.size()), ints.data());
}

int FuAskGroupAttribute(int entity, std::vector<std::uint8_t>* data, int* partition) {
    if (!data || !partition) return GM_ERR_bad_argument;
    data->clear();
    *partition = 0;
    const int attdef = dataAttdef();
    if (!attdef) return GM_ERR_general;
    GM_tag_t attrib = 0;
    if (int err = GM_ENTITY_ask_first_attrib(entity, attdef, &attrib)) return err;
    // An entity without the attribute is no error: the caller gets OK, no bytes and partition 0.
    if (!attrib) return GM_ERR_OK;
    int n = 0;
    int* ints = nullptr;
    if (int err = GM_ATTRIB_ask_ints(attrib, 0, &n, &ints)) return err;
    int err = GM_ERR_OK;
    // The stored count must fit the ints that came back: with n = 4 at most (4 - 2) * 4 = 8 bytes.
    // Testing n >= 2 first keeps the unsigned subtraction from wrapping and the header reads in
    // bounds.
    if (n >= 2 && ints[1] >= 0 && static_cast<std::size_t>(ints[1]) <= (static_cast<std::size_t>(n) - 2) * 4) {
        *partition = ints[0];
        data->resize(static_cast<std::size_t>(ints[1]));
        if (!data->empty()) std::memcpy(data->data(), ints + 2, data->size());
    } else {
        err = GM_ERR_general;
    }
    GM_MEMORY_free(ints);
    return err;
}
