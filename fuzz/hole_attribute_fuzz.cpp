// Hole attributes with arbitrary fields on a face of a small body: the
// reader, the face lists and the refurbisher must refuse what does not fit
// (never reading past a field) and hand out only faces of the body.
#include "hole/HoleAttribute.h"

#include <entlist/taglist.h>
#include <featutil/fu_hole.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/hole_data.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns the input into one hole attribute on the first face of a block, then passes that face
// through the info reader, the face lists, the refurbisher and the junk cleaner. Reader deals the
// bytes out in order, so the size of each draw decides what the later bytes mean. The block is
// built once and shared by all runs, while the attribute is created anew in each. Faces reported
// by the info reader are checked against the list taken from the block at the start; the later
// calls are only run.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    template <class T>
    T take() {
        // Starting from zero defines the result on short input: with 3 bytes left, a double takes
        // those three and its other bytes stay zero.
        T v{};
        std::size_t k = std::min(sizeof(T), n);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GM_tag_t body = [] {
        tbhost::RegisterHoleDataClass();
        GM_tag_t b = 0;
        GM_TEST_make_block(0.01, 0.01, 0.01, &b);
        return b;
    }();
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    if (n == 0) std::abort();
    std::vector<int> bodyFaces(faces, faces + n);
    GM_MEMORY_free(faces);
    int face = bodyFaces[0];

    Reader in{data, size};
    int legacy = 0;
    FuGetThreadAttdef(&legacy, 0);
    const int defs[] = {FuAskHoleAttdef(), FuAskHoleAttdefAlt(), FuAskHoleAttdefOld1(), FuAskHoleAttdefOld2(), legacy};
    // A first byte of 7 gives 7 % 5 = 2, the Old1 definition.
    int attdef = defs[in.take<std::uint8_t>() % 5];
    int attribute = 0;
    // A refusal to create the attribute is an accepted outcome and ends the run.
    if (GM_ATTRIB_create_empty(face, attdef, &attribute) != GM_ERR_OK) return 0;
    // Yields 0 to limit - 1: a draw of 307 with limit 300 gives 7.
    auto count = [&](int limit) { return static_cast<int>(in.take<std::uint16_t>() % limit); };
    // The legacy definition is filled by a different layout, doubles in field 0 and integers in
    // field 2, so it needs its own branch.
    if (attdef == legacy) {
        std::vector<double> d(static_cast<std::size_t>(count(8)));
        for (double& x : d) x = in.take<double>();
        std::vector<int> i(static_cast<std::size_t>(count(8)));
        for (int& x : i) x = in.take<int>();
        GM_ATTRIB_set_doubles(attribute, 0, static_cast<int>(d.size()), d.data());
        GM_ATTRIB_set_ints(attribute, 2, static_cast<int>(i.size()), i.data());
    } else {
        std::vector<int> version(static_cast<std::size_t>(count(3)));
        for (int& x : version) x = in.take<std::uint8_t>() % 8;
        std::vector<int> ints(static_cast<std::size_t>(count(300)));
        for (int& x : ints) {
            int choice = in.take<std::uint8_t>() % 4;
            // Choice 0 plants a real face tag, which random integers would hardly ever hit; choice
            // 1 gives -7 to 7, and 2 or 3 a wide range of either sign.
            x = choice == 0 ? bodyFaces[static_cast<std::size_t>(in.take<std::uint8_t>()) % bodyFaces.size()]
                            : in.take<int>() % (choice == 1 ? 8 : 1 << 30);
        }
        std::vector<double> doubles(static_cast<std::size_t>(count(24)));
        for (double& x : doubles) x = in.take<double>();
        std::vector<GM_vector_t> axes(static_cast<std::size_t>(count(4)));
        // Braced initialisation evaluates left to right, so the three draws land in the vector in
        // input order.
        for (GM_vector_t& v : axes) v = GM_vector_t{{in.take<double>(), in.take<double>(), in.take<double>()}};
        GM_ATTRIB_set_ints(attribute, 0, static_cast<int>(version.size()), version.data());
        GM_ATTRIB_set_ints(attribute, 1, static_cast<int>(ints.size()), ints.data());
        GM_ATTRIB_set_doubles(attribute, 2, static_cast<int>(doubles.size()), doubles.data());
        GM_ATTRIB_set_vectors(attribute, 4, static_cast<int>(axes.size()), axes.data());
    }

    HoleAttributeInfo infos[2];
    HoleDataValues values;
    infos[0].values = &values;
    // Zero at the start means that a call which reports nothing leaves the loop below empty.
    int read = 0;
    QXGetHoleInfoEx(face, &read, infos);
    for (int k = 0; k < read; ++k) {
        const HoleAttributeInfo& info = infos[k];
        const int counts[4] = {info.count1, info.count2, info.count3, info.count4};
        const int* lists[4] = {info.faces1, info.faces2, info.faces3, info.faces4};
        for (int l = 0; l < 4; ++l)
            for (int i = 0; i < counts[l]; ++i)
                if (lists[l][i] != 0 && std::find(bodyFaces.begin(), bodyFaces.end(), lists[l][i]) == bodyFaces.end())
                    std::abort();
    }
    TAG_LIST l1, l2, l3, l4;
    QXGetHoleFacesFromAttribute(face, attribute, &l1, &l2, &l3, &l4);
    const int ids[4] = {bodyFaces[0], 0, 0, 0};
    QXRefurbishHoleAttributeOnFace(face, attribute, 0, 0, 0, 0, 0, 1, count(3), ids, count(3), nullptr, 0, nullptr,
                                   0, nullptr, in.take<std::uint8_t>() % 6, 1);
    // Runs last, so it works on whatever the refurbisher left on the face.
    QXCleanOffJunkHoleAttributes(face);
    return 0;
}
