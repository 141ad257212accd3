// Groups of topology: members of one partition, asked back while they live,
// attributes of the group's own, refused classes and mixed partitions, and
// a rollback that takes a new group away again.
#include <gmkernel/gm_group.h>

#include "gm_fixture.h"

#include <gtest/gtest.h>

using namespace gmtest;

namespace {

class Groups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GM_PARTITION_create_empty(&partition_), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
    }
    void TearDown() override { GM_PARTITION_delete(partition_); }

    std::vector<GM_tag_t> Members(GM_tag_t group) {
        int n = 0;
        GM_tag_t* m = nullptr;
        EXPECT_EQ(GM_GROUP_ask_entities(group, &n, &m), GM_ERR_OK);
        std::vector<GM_tag_t> out(m, m + n);
        GM_MEMORY_free(m);
        return out;
    }

    GM_tag_t partition_ = 0;
};

TEST_F(Groups, HoldTheirLiveMembersAndAttributes) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    const std::vector<GM_tag_t> faces = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(faces.size(), 6u);
    GM_tag_t group = 0;
    ASSERT_EQ(GM_GROUP_create_from_entities(3, faces.data(), &group), GM_ERR_OK);
    EXPECT_EQ(cls(group), GM_CLASS_group);
    EXPECT_EQ(Members(group), std::vector<GM_tag_t>(faces.begin(), faces.begin() + 3));
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(group, &partition), GM_ERR_OK);
    EXPECT_EQ(partition, partition_);

    // an attribute of the group's own
    int field = GM_ATTDEF_field_int;
    GM_ATTDEF_sf_t sf{};
    sf.name = "GROUP_TEST";
    sf.copy_rule = GM_ATTDEF_copy_always;
    sf.n_fields = 1;
    sf.field_types = &field;
    GM_tag_t attdef = 0, attrib = 0;
    ASSERT_EQ(GM_ATTDEF_create(&sf, &attdef), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_create_empty(group, attdef, &attrib), GM_ERR_OK);
    EXPECT_EQ(list(GM_BODY_ask_faces, block).size(), 6u);

    // members that die drop out; the group goes with its own deletion
    ASSERT_EQ(GM_ENTITY_delete(1, &block), GM_ERR_OK);
    EXPECT_TRUE(Members(group).empty());
    ASSERT_EQ(GM_ENTITY_delete(1, &group), GM_ERR_OK);
    EXPECT_LE(cls(group), 0);
    EXPECT_LE(cls(attrib), 0);
}

TEST_F(Groups, RefuseWhatTheyCannotHold) {
    GM_tag_t block = 0, group = -1;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const std::vector<GM_tag_t> faces = list(GM_BODY_ask_faces, block);
    EXPECT_EQ(GM_GROUP_create_from_entities(0, faces.data(), &group), GM_ERR_bad_argument);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(GM_GROUP_create_from_entities(1, faces.data(), nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_GROUP_create_from_entities(1, &block, &group), GM_ERR_wrong_class);
    const GM_tag_t dead = 999999;
    EXPECT_EQ(GM_GROUP_create_from_entities(1, &dead, &group), GM_ERR_bad_tag);
    // faces of two partitions
    GM_tag_t other = 0, elsewhere = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&other), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(other), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &elsewhere), GM_ERR_OK);
    const GM_tag_t mixed[2] = {faces[0], list(GM_BODY_ask_faces, elsewhere)[0]};
    EXPECT_EQ(GM_GROUP_create_from_entities(2, mixed, &group), GM_ERR_wrong_class);
    ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
    GM_PARTITION_delete(other);
    int n = 0;
    EXPECT_EQ(GM_GROUP_ask_entities(block, &n, nullptr), GM_ERR_wrong_class);
}

TEST_F(Groups, RollbackTakesANewGroupAway) {
    GM_tag_t block = 0, mark = 0, group = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition_, &mark), GM_ERR_OK);
    const std::vector<GM_tag_t> faces = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(GM_GROUP_create_from_entities(static_cast<int>(faces.size()), faces.data(), &group), GM_ERR_OK);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_LE(cls(group), 0);
    EXPECT_EQ(list(GM_BODY_ask_faces, block), faces);
}

}  // namespace
