// A body gets back the attributes of its counterpart: a copy regains what
// its original carried that copying dropped, and a body rebuilt in another
// partition regains the attributes of the one there; nothing changes
// without a counterpart.
#include <gtest/gtest.h>

#include <featutil/fu_group.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <string>
#include <vector>

#include "partition_fixture.h"

namespace {

std::vector<GM_tag_t> take(int n, GM_tag_t* a) {
    std::vector<GM_tag_t> v(a, a + (a ? n : 0));
    GM_MEMORY_free(a);
    return v;
}

std::vector<GM_tag_t> faces(GM_tag_t body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &a), GM_ERR_OK);
    return take(n, a);
}

std::vector<GM_tag_t> edges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &a), GM_ERR_OK);
    return take(n, a);
}

// An attribute definition of one int field with the given copy rule.
GM_tag_t Attdef(const std::string& name, int copyRule) {
    GM_tag_t def = 0;
    EXPECT_EQ(GM_ATTDEF_find(name.c_str(), &def), GM_ERR_OK);
    if (def) return def;
    const int field = GM_ATTDEF_field_int;
    GM_ATTDEF_sf_t sf{};
    sf.name = name.c_str();
    sf.copy_rule = copyRule;
    sf.n_fields = 1;
    sf.field_types = &field;
    EXPECT_EQ(GM_ATTDEF_create(&sf, &def), GM_ERR_OK);
    return def;
}

void Put(GM_tag_t owner, GM_tag_t def, int value) {
    GM_tag_t a = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(owner, def, &a), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 1, &value), GM_ERR_OK);
}

// The values of the owner's attributes of the definition.
std::vector<int> Values(GM_tag_t owner, GM_tag_t def) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_ENTITY_ask_attribs(owner, def, &n, &a), GM_ERR_OK);
    std::vector<int> out;
    for (GM_tag_t attrib : take(n, a)) {
        int k = 0;
        int* v = nullptr;
        EXPECT_EQ(GM_ATTRIB_ask_ints(attrib, 0, &k, &v), GM_ERR_OK);
        if (k == 1) out.push_back(v[0]);
        GM_MEMORY_free(v);
    }
    return out;
}

class RestoreBodyAttributes : public PartitionTest {
protected:
    // A 4 x 3 x 2 block whose body, third face and fifth edge carry a
    // "never copied" value, and whose third face also one that copies.
    GM_tag_t Block() {
        GM_tag_t b = 0;
        EXPECT_EQ(GM_TEST_make_block(4, 3, 2, &b), GM_ERR_OK);
        return b;
    }
    void Mark(GM_tag_t b) {
        Put(b, never_, 1);
        Put(faces(b)[2], never_, 3);
        Put(faces(b)[2], always_, 33);
        Put(edges(b)[4], never_, 5);
    }
    // (copies, and blocks made alike, list their faces and edges in one order)
    GM_tag_t never_ = Attdef("TB_TEST_RESTORE_NEVER", GM_ATTDEF_copy_never);
    GM_tag_t always_ = Attdef("TB_TEST_RESTORE_ALWAYS", GM_ATTDEF_copy_always);
};

TEST_F(RestoreBodyAttributes, ACopyRegainsWhatCopyingDropped) {
    const GM_tag_t original = Block();
    Mark(original);
    GM_tag_t copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(original, &copy), GM_ERR_OK);
    EXPECT_TRUE(Values(copy, never_).empty());
    EXPECT_TRUE(Values(faces(copy)[2], never_).empty());
    EXPECT_EQ(Values(faces(copy)[2], always_), std::vector<int>{33});

    int restored = 0;
    ASSERT_EQ(FuRestoreBodyAttributes(copy, partition_, &restored), GM_ERR_OK);
    EXPECT_EQ(restored, 3);
    EXPECT_EQ(Values(copy, never_), std::vector<int>{1});
    EXPECT_EQ(Values(faces(copy)[2], never_), std::vector<int>{3});
    EXPECT_EQ(Values(faces(copy)[2], always_), std::vector<int>{33}) << "what the copy carries is not doubled";
    EXPECT_EQ(Values(edges(copy)[4], never_), std::vector<int>{5});
    for (std::size_t i = 0; i < faces(copy).size(); ++i) {
        if (i != 2) {
            EXPECT_TRUE(Values(faces(copy)[i], never_).empty()) << "face " << i;
        }
    }
    // the original keeps its own, once
    EXPECT_EQ(Values(faces(original)[2], never_), std::vector<int>{3});

    ASSERT_EQ(FuRestoreBodyAttributes(copy, partition_, &restored), GM_ERR_OK);
    EXPECT_EQ(restored, 0) << "a second restore finds nothing missing";
}

TEST_F(RestoreBodyAttributes, FromTheCounterpartInAnotherPartition) {
    // the host's data: a block with its attributes in a partition of its own
    GM_tag_t other = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&other), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(other), GM_ERR_OK);
    const GM_tag_t there = Block();
    Mark(there);
    ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);

    const GM_tag_t here = Block();
    int restored = 0;
    ASSERT_EQ(FuRestoreBodyAttributes(here, other, &restored), GM_ERR_OK);
    EXPECT_EQ(restored, 4);
    EXPECT_EQ(Values(here, never_), std::vector<int>{1});
    EXPECT_EQ(Values(faces(here)[2], never_), std::vector<int>{3});
    EXPECT_EQ(Values(faces(here)[2], always_), std::vector<int>{33});
    EXPECT_EQ(Values(edges(here)[4], never_), std::vector<int>{5});

    // a body with no counterpart there keeps what it has
    GM_tag_t shifted = 0, by = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 3, 2, &shifted), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0.5, 0, 0}}, &by), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(shifted, by, 1e-8, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_delete(other), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_create_empty(&other), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(other), GM_ERR_OK);
    Mark(Block());
    ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
    ASSERT_EQ(FuRestoreBodyAttributes(shifted, other, &restored), GM_ERR_OK);
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(Values(shifted, never_).empty());
    GM_PARTITION_delete(other);
}

TEST_F(RestoreBodyAttributes, AWirePathAndBadArguments) {
    const GM_vector_t points[3] = {{{0, 0, 0}}, {{5, 0, 0}}, {{5, 4, 0}}};
    GM_tag_t path = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, points, &path), GM_ERR_OK);
    Put(edges(path)[1], never_, 7);
    GM_tag_t copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(path, &copy), GM_ERR_OK);
    int restored = 0;
    ASSERT_EQ(FuRestoreBodyAttributes(copy, partition_, &restored), GM_ERR_OK);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(Values(edges(copy)[1], never_), std::vector<int>{7});
    EXPECT_TRUE(Values(edges(copy)[0], never_).empty());

    EXPECT_EQ(FuRestoreBodyAttributes(edges(copy)[0], partition_), GM_ERR_wrong_class);
    EXPECT_EQ(FuRestoreBodyAttributes(copy, copy), GM_ERR_bad_argument);
    EXPECT_NE(FuRestoreBodyAttributes(0, partition_), GM_ERR_OK);
}

}  // namespace
