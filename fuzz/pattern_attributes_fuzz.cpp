// Pattern attributes with arbitrary fields on a small body: an occurrence
// attribute on a group of its faces and a data attribute on the body, read
// back by every reader and moved by the updates. Each must refuse what does
// not fit (never reading past a field) and hand out only the body's own
// entities.
#include "pattern/PatternAttributes.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>
#include <gmkernel/testkit.h>
#include <featutil/fu_pattern.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Writes drawn values into two pattern attributes, one on a group of one or two faces and one on
// the body, then runs the readers, the updates and the cleaner over them. PatternFuzzReader deals
// the bytes out in order, and SmallInts and Reals draw whole fields from it. The readers come
// before the updates, so they meet the fields as drawn. The block is shared by all runs, while the
// group, the attributes and the translation are made in each.
struct PatternFuzzReader {
    const std::uint8_t* p;
    std::size_t n;
    template <class T>
    T take() {
        T v{};
        const std::size_t k = std::min(sizeof(T), n);
        // Returns before memcpy, which must not be given a null pointer even for zero bytes, as p
        // may be on empty input.
        if (k == 0) return v;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    int count(int limit) { return static_cast<int>(take<std::uint16_t>() % limit); }
};

std::vector<int> SmallInts(PatternFuzzReader& in, int limit) {
    std::vector<int> v(static_cast<std::size_t>(in.count(limit)));
    // The first byte picks the kind: bytes 5 and 6 give 6 % 4 = 2, while a first byte of 128 or
    // more takes a full int. Once the input is used up, the values are zero.
    for (int& x : v) x = in.take<std::uint8_t>() < 128 ? in.take<std::uint8_t>() % 4 : in.take<int>();
    return v;
}

std::vector<double> Reals(PatternFuzzReader& in, int limit) {
    std::vector<double> v(static_cast<std::size_t>(in.count(limit)));
    for (double& x : v) x = in.take<double>();
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GM_tag_t body = [] {
        GM_tag_t b = 0;
        GM_TEST_make_block(0.01, 0.01, 0.01, &b);
        return b;
    }();
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    // Both of the first two faces are used as group members below.
    if (n < 2) std::abort();
    const std::vector<int> bodyFaces(faces, faces + n);
    GM_MEMORY_free(faces);

    PatternFuzzReader in{data, size};
    const int occurrenceAttdef = FuAskPatternOccurrenceAttdef(), dataAttdef = FuAskPatternDataAttdef();
    if (!occurrenceAttdef || !dataAttdef) std::abort();
    GM_tag_t group = 0, occurrence = 0, layout = 0;
    const int members[2] = {bodyFaces[0], bodyFaces[1]};
    // The count is 1 or 2, so the first face is always in the group; it is the face the readers
    // are asked about.
    if (GM_GROUP_create_from_entities(1 + in.take<std::uint8_t>() % 2, members, &group) != GM_ERR_OK) std::abort();
    GM_ATTRIB_create_empty(group, occurrenceAttdef, &occurrence);
    const std::vector<int> header = SmallInts(in, 6), creators = SmallInts(in, 4);
    GM_ATTRIB_set_ints(occurrence, 0, static_cast<int>(header.size()), header.data());
    GM_ATTRIB_set_ints(occurrence, 1, static_cast<int>(creators.size()), creators.data());
    GM_ATTRIB_create_empty(body, dataAttdef, &layout);
    // Each length is drawn on its own, so the fields can disagree, such as seven codes with no
    // values at all. A limit of 8 allows at most seven entries.
    const std::vector<int> dataHeader = SmallInts(in, 12), dataCreators = SmallInts(in, 4), codes = SmallInts(in, 8);
    const std::vector<double> spacings = Reals(in, 4), values = Reals(in, 40);
    GM_ATTRIB_set_ints(layout, 0, static_cast<int>(dataHeader.size()), dataHeader.data());
    GM_ATTRIB_set_ints(layout, 1, static_cast<int>(dataCreators.size()), dataCreators.data());
    GM_ATTRIB_set_doubles(layout, 2, static_cast<int>(spacings.size()), spacings.data());
    GM_ATTRIB_set_ints(layout, 3, static_cast<int>(codes.size()), codes.data());
    GM_ATTRIB_set_doubles(layout, 4, static_cast<int>(values.size()), values.data());

    bool part = false;
    QXIsEntityPartOfPattern(bodyFaces[0], &part);
    std::vector<PatternOccurrenceRecord> records;
    QXGetPatternOccurrenceFromEntity(bodyFaces[0], &records);
    for (const PatternOccurrenceRecord& r : records) {
        TAG_LIST one, all;
        QXGetPatternOccurrenceEntitiesFromEntity(bodyFaces[0], &r, &one);
        QXGetPatternEntitiesFromEntity(bodyFaces[0], &r, &all);
        for (int i = 0; i < all.Count(); ++i)
            if (all[i] && std::find(bodyFaces.begin(), bodyFaces.end(), all[i]) == bodyFaces.end()) std::abort();
    }
    std::vector<PatternDataRecord> layouts;
    QXGetPatternDataFromEntity(bodyFaces[0], &layouts);
    PatternDataRecord direct;
    QXGetPatternDataFromAttribute(layout, &direct);
    // There may be no more transforms than codes were written: with 3 codes, a fourth transform
    // aborts.
    if (direct.transforms.size() > codes.size()) std::abort();

    // Stays zero if no translation is made, and the delete at the end is then skipped.
    GM_tag_t shift = 0;
    GM_TEST_make_translation(GM_vector_t{{in.take<double>(), 0.0, 0.0}}, &shift);
    QXTransformPatternAttributes(body, shift);
    // Built from the fields just written instead of fresh input: a header of 5, 9 and creators 3,
    // 4 give the key 9, 3, 4. A header shorter than two puts 0 in front.
    std::vector<int> key{dataHeader.size() > 1 ? dataHeader[1] : 0};
    key.insert(key.end(), dataCreators.begin(), dataCreators.end());
    // The single map key is 0 to 3, the same range as the small values from SmallInts, so it can
    // meet a number stored in the attributes.
    const std::map<int, int> moves{{in.take<std::uint8_t>() % 4, shift}};
    QXUpdateOccurrences(body, &key, &moves);
    QXAddCreatorIdToPatternAttributes(body, in.take<int>());

    // The group is deleted only after this call, so the cleaner still finds it on the body's
    // faces.
    QXCleanPatternAttributesFromBody(body);
    GM_ENTITY_delete(1, &group);
    if (shift) GM_ENTITY_delete(1, &shift);
    return 0;
}
