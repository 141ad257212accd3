// Groups of topology: members of one partition, asked back while they live,
// attributes of the group's own, refused classes and mixed partitions, and
// a rollback that takes a new group away again.
#include <gmkernel/gm_group.h>

#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace gmtest;

namespace {

// Tests in this fixture each work in a fresh, empty partition that SetUp makes current, so the
// blocks and groups they make land there and go when TearDown deletes it. Members asks a group for
// its tags and frees the kernel's array.
class Groups : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, but TearDown still runs, with
    // partition_ at 0 if creation itself failed.
    void SetUp() override {
        ASSERT_EQ(GM_PARTITION_create_empty(&partition_), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
    }
    void TearDown() override { GM_PARTITION_delete(partition_); }

    std::vector<GM_tag_t> Members(GM_tag_t group) {
        int n = 0;
        GM_tag_t* m = nullptr;
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // do not compile in a function that returns one.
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
    // Vector equality compares position by position, so the group must give its members back in
    // the order they were passed in.
    EXPECT_EQ(Members(group), std::vector<GM_tag_t>(faces.begin(), faces.begin() + 3));
    GM_tag_t partition = 0;
    // The create call was given no partition; the group takes that of its members.
    ASSERT_EQ(GM_ENTITY_ask_partition(group, &partition), GM_ERR_OK);
    EXPECT_EQ(partition, partition_);

    // an attribute of the group's own
    int field = GM_ATTDEF_field_int;
    GM_ATTDEF_sf_t sf{};
    sf.name = "GROUP_TEST";
    sf.copy_rule = GM_ATTDEF_copy_always;
    sf.n_fields = 1;
    // The record only points at field, so that variable has to stay alive until GM_ATTDEF_create
    // has run.
    sf.field_types = &field;
    GM_tag_t attdef = 0, attrib = 0;
    ASSERT_EQ(GM_ATTDEF_create(&sf, &attdef), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_create_empty(group, attdef, &attrib), GM_ERR_OK);
    // Neither the group nor its attribute may change the body: the block still lists its six
    // faces.
    EXPECT_EQ(list(GM_BODY_ask_faces, block).size(), 6u);

    // members that die drop out; the group goes with its own deletion
    ASSERT_EQ(GM_ENTITY_delete(1, &block), GM_ERR_OK);
    // Members also expects GM_ERR_OK, so this shows that the group outlives its last member and
    // answers with an empty list, although a group cannot be created empty.
    EXPECT_TRUE(Members(group).empty());
    ASSERT_EQ(GM_ENTITY_delete(1, &group), GM_ERR_OK);
    // cls returns the class of a live tag and the negated error code otherwise, so a result not
    // above 0 means the tag no longer answers. The attribute below was not deleted itself; it goes
    // with its group.
    EXPECT_LE(cls(group), 0);
    EXPECT_LE(cls(attrib), 0);
}

TEST_F(Groups, RefuseWhatTheyCannotHold) {
    // group starts at -1, so the 0 expected after the first refusal must have been written by the
    // call.
    GM_tag_t block = 0, group = -1;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const std::vector<GM_tag_t> faces = list(GM_BODY_ask_faces, block);
    EXPECT_EQ(GM_GROUP_create_from_entities(0, faces.data(), &group), GM_ERR_bad_argument);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(GM_GROUP_create_from_entities(1, faces.data(), nullptr), GM_ERR_bad_argument);
    // The block is alive but is a body, which gives wrong_class; the tag below names nothing
    // alive, which gives bad_tag.
    EXPECT_EQ(GM_GROUP_create_from_entities(1, &block, &group), GM_ERR_wrong_class);
    const GM_tag_t dead = 999999;
    EXPECT_EQ(GM_GROUP_create_from_entities(1, &dead, &group), GM_ERR_bad_tag);
    // faces of two partitions
    GM_tag_t other = 0, elsewhere = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&other), GM_ERR_OK);
    // GM_TEST_make_block takes no partition and builds in the current one, so the switch has to
    // come before the second block is made.
    ASSERT_EQ(GM_PARTITION_set_current(other), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &elsewhere), GM_ERR_OK);
    const GM_tag_t mixed[2] = {faces[0], list(GM_BODY_ask_faces, elsewhere)[0]};
    EXPECT_EQ(GM_GROUP_create_from_entities(2, mixed, &group), GM_ERR_wrong_class);
    // Switch back before deleting, so that the partition being deleted is not the current one.
    ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
    GM_PARTITION_delete(other);
    int n = 0;
    EXPECT_EQ(GM_GROUP_ask_entities(block, &n, nullptr), GM_ERR_wrong_class);
}

TEST_F(Groups, RollbackTakesANewGroupAway) {
    GM_tag_t block = 0, mark = 0, group = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // The mark is set after the block is built and before the group is made, so going back to it
    // undoes the group alone.
    ASSERT_EQ(GM_PARTITION_make_pmark(partition_, &mark), GM_ERR_OK);
    const std::vector<GM_tag_t> faces = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(GM_GROUP_create_from_entities(static_cast<int>(faces.size()), faces.data(), &group), GM_ERR_OK);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_LE(cls(group), 0);
    // Compares tags, not just the count: the faces must keep their identity and order through the
    // rollback.
    EXPECT_EQ(list(GM_BODY_ask_faces, block), faces);
}

}  // namespace

namespace {

// Groups that belong to a body: their class token, merges, the body's and
// an entity's groups, copies with the body, pieces of split members, and
// the round trip through a part file.
class BodyGroups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GM_PARTITION_create_empty(&partition_), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block_), GM_ERR_OK);
        // The tests pick members by position in these two lists, which are read once from the
        // untouched block and not refreshed when a test changes the body.
        faces_ = list(GM_BODY_ask_faces, block_);
        edges_ = list(GM_BODY_ask_edges, block_);
        int field = GM_ATTDEF_field_int;
        GM_ATTDEF_sf_t sf{};
        sf.name = "BODY_GROUP_TEST";
        sf.copy_rule = GM_ATTDEF_copy_on_copy;
        sf.n_fields = 1;
        sf.field_types = &field;
        // SetUp runs once per test with the same name, so a definition left from an earlier test
        // is reused. A lookup that finds nothing still returns GM_ERR_OK, with a tag of 0.
        ASSERT_EQ(GM_ATTDEF_find(sf.name, &attdef_), GM_ERR_OK);
        if (!attdef_) {
            ASSERT_EQ(GM_ATTDEF_create(&sf, &attdef_), GM_ERR_OK);
        }
    }
    void TearDown() override { GM_PARTITION_delete(partition_); }

    // Calls list without a status, so the return code is not checked here, unlike in the Groups
    // fixture.
    static std::vector<GM_tag_t> Members(GM_tag_t group) { return list(GM_GROUP_ask_entities, group); }
    static int ClassOf(GM_tag_t group) {
        int c = -1;
        EXPECT_EQ(GM_GROUP_ask_class(group, &c), GM_ERR_OK);
        return c;
    }
    GM_tag_t Attribute(GM_tag_t group, int value) {
        GM_tag_t a = 0;
        EXPECT_EQ(GM_ATTRIB_create_empty(group, attdef_, &a), GM_ERR_OK);
        EXPECT_EQ(GM_ATTRIB_set_ints(a, 0, 1, &value), GM_ERR_OK);
        return a;
    }

    GM_tag_t partition_ = 0, block_ = 0, attdef_ = 0;
    std::vector<GM_tag_t> faces_, edges_;
};

TEST_F(BodyGroups, KeepTheirClassTokenAndMergeMembers) {
    GM_tag_t faces = 0, mixed = 0;
    ASSERT_EQ(GM_GROUP_create_from_entities(2, faces_.data(), &faces), GM_ERR_OK);
    EXPECT_EQ(ClassOf(faces), GM_CLASS_face);
    const GM_tag_t both[2] = {faces_[2], edges_[0]};
    ASSERT_EQ(GM_GROUP_create_from_entities(2, both, &mixed), GM_ERR_OK);
    EXPECT_EQ(ClassOf(mixed), GM_GROUP_class_mixed);
    GM_tag_t owner = 0;
    ASSERT_EQ(GM_GROUP_ask_owner(faces, &owner), GM_ERR_OK);
    EXPECT_EQ(owner, block_);
    // The body lists its groups in the order they were created.
    EXPECT_EQ(list(GM_PART_ask_groups, block_), (std::vector<GM_tag_t>{faces, mixed}));
    EXPECT_EQ(list(GM_ENTITY_ask_groups, faces_[0]), std::vector<GM_tag_t>{faces});
    EXPECT_EQ(list(GM_ENTITY_ask_groups, faces_[2]), std::vector<GM_tag_t>{mixed});
    EXPECT_TRUE(list(GM_ENTITY_ask_groups, faces_[5]).empty());

    // a merge skips members already held; an edge makes the faces' group mixed
    const GM_tag_t more[3] = {faces_[1], faces_[3], edges_[1]};
    // Passing 2 uses only the first two entries of more: {0, 1} merged with {1, 3} gives faces 0,
    // 1 and 3, with the new one at the end. The edge in the third entry is added separately below.
    ASSERT_EQ(GM_GROUP_add_entities(faces, 2, more), GM_ERR_OK);
    EXPECT_EQ(Members(faces), (std::vector<GM_tag_t>{faces_[0], faces_[1], faces_[3]}));
    EXPECT_EQ(ClassOf(faces), GM_CLASS_face);
    ASSERT_EQ(GM_GROUP_add_entities(faces, 1, more + 2), GM_ERR_OK);
    EXPECT_EQ(ClassOf(faces), GM_GROUP_class_mixed);

    // members of another body, and things that are no group, are refused
    GM_tag_t other = 0;
    // This block is in the same partition as the first, so the refusal comes from the different
    // body, not from a different partition.
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &other), GM_ERR_OK);
    const GM_tag_t foreign = list(GM_BODY_ask_faces, other)[0];
    EXPECT_EQ(GM_GROUP_add_entities(faces, 1, &foreign), GM_ERR_wrong_class);
    EXPECT_EQ(GM_GROUP_add_entities(block_, 1, faces_.data()), GM_ERR_wrong_class);
    int c = 0;
    EXPECT_EQ(GM_GROUP_ask_class(faces_[0], &c), GM_ERR_wrong_class);
    // Three faces and one edge; the refused calls added nothing.
    EXPECT_EQ(Members(faces).size(), 4u);
}

TEST_F(BodyGroups, TravelWithCopiesAndFollowSplitMembers) {
    GM_tag_t group = 0;
    ASSERT_EQ(GM_GROUP_create_from_entities(static_cast<int>(faces_.size()), faces_.data(), &group), GM_ERR_OK);
    const GM_tag_t attrib = Attribute(group, 7);

    // a copy of the body has a copy of the group, its members the copy's faces
    GM_tag_t copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(block_, &copy), GM_ERR_OK);
    const std::vector<GM_tag_t> copyGroups = list(GM_PART_ask_groups, copy);
    ASSERT_EQ(copyGroups.size(), 1u);
    EXPECT_NE(copyGroups[0], group);
    std::vector<GM_tag_t> copied = Members(copyGroups[0]);
    std::vector<GM_tag_t> copyFaces = list(GM_BODY_ask_faces, copy);
    // The copied group need not list its faces in the body's order, so both lists are sorted and
    // compared as sets.
    std::sort(copied.begin(), copied.end());
    std::sort(copyFaces.begin(), copyFaces.end());
    EXPECT_EQ(copied, copyFaces);
    int n = 0;
    // A null array asks for the count only. The one attribute found on the copy is that of the
    // copied group, as nothing else was given one.
    ASSERT_EQ(GM_PART_ask_all_attribs(copy, attdef_, &n, nullptr), GM_ERR_OK);
    EXPECT_EQ(n, 1);

    // a slot across the top face splits it: both pieces stay in the group,
    // the slot's new faces are not in it
    GM_tag_t tool = 0, shift = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 20, 2, &tool), GM_ERR_OK);
    // With the blocks' corners at the origin, the moved tool covers x 4 to 6, y -5 to 15 and z 9
    // to 11. It overshoots the 10 long body at both ends and at the top, so the slot runs right
    // through and cuts the top face in two.
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{4, -5, 9}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(tool, shift, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_BODY_subtract_bodies(block_, 1, &tool, &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    // Six faces, one more for the second piece of the top, and three for the slot's two walls and
    // floor make 10. The group gains only the second piece, 6 + 1 = 7; the end faces are notched
    // but stay whole.
    EXPECT_EQ(list(GM_BODY_ask_faces, block_).size(), 10u);
    EXPECT_EQ(Members(group).size(), 7u);
    int value = 0, *values = nullptr;
    ASSERT_EQ(GM_ATTRIB_ask_ints(attrib, 0, &n, &values), GM_ERR_OK);
    value = values[0];
    GM_MEMORY_free(values);
    EXPECT_EQ(value, 7);

    // a body that dies leaves its group to the partition
    ASSERT_EQ(GM_ENTITY_delete(1, &copy), GM_ERR_OK);
    // Starts at -1 so that the 0 expected below, meaning no owning body, is known to come from the
    // call.
    GM_tag_t owner = -1;
    ASSERT_EQ(GM_GROUP_ask_owner(copyGroups[0], &owner), GM_ERR_OK);
    EXPECT_EQ(owner, 0);
    EXPECT_TRUE(Members(copyGroups[0]).empty());
}

// The groups of a body written to a part file, and damaged group items.
TEST_F(BodyGroups, RoundTripThroughAPartFileAndRefuseDamagedItems) {
    // Two faces that are not neighbours in the list and an edge, so that a shifted index or a
    // mixed-up member kind would show after reading back.
    const GM_tag_t members[3] = {faces_[0], faces_[4], edges_[2]};
    GM_tag_t group = 0;
    ASSERT_EQ(GM_GROUP_create_from_entities(3, members, &group), GM_ERR_OK);
    Attribute(group, 42);
    const std::string path = ::testing::TempDir() + "body_groups_round_trip.kxt_txt";
    ASSERT_EQ(GM_PART_transmit(1, &block_, path.c_str(), nullptr), GM_ERR_OK);

    int n = 0;
    GM_tag_t* parts = nullptr;
    ASSERT_EQ(GM_PART_receive(path.c_str(), &n, &parts), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    const GM_tag_t back = parts[0];
    GM_MEMORY_free(parts);
    const std::vector<GM_tag_t> groups = list(GM_PART_ask_groups, back);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(ClassOf(groups[0]), GM_GROUP_class_mixed);
    const std::vector<GM_tag_t> got = Members(groups[0]);
    const std::vector<GM_tag_t> backFaces = list(GM_BODY_ask_faces, back);
    const std::vector<GM_tag_t> backEdges = list(GM_BODY_ask_edges, back);
    // Tags differ between the two bodies, so members are matched by position: faces 0 and 4 and
    // edge 2 of the body read back.
    EXPECT_EQ(got, (std::vector<GM_tag_t>{backFaces[0], backFaces[4], backEdges[2]}));
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ENTITY_ask_first_attrib(groups[0], attdef_, &attrib), GM_ERR_OK);
    int* values = nullptr;
    ASSERT_EQ(GM_ATTRIB_ask_ints(attrib, 0, &n, &values), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(values[0], 42);
    GM_MEMORY_free(values);

    // Binary mode keeps the bytes as written, so the line end in the searched item matches on
    // every platform.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // As the rows below show, this holds the class token 1000, the member count 3, then a kind and
    // an index for each member: 3 0 and 3 4 are the faces, 6 2 is the edge.
    const std::string item = "G 1000 3 3 0 3 4 6 2\n";
    ASSERT_NE(text.find(item), std::string::npos);
    // each row replaces the first `from` in the file by `to`
    struct Damage {
        const char* what;
        const char* from;
        const char* to;
    };
    // Each row spoils one value and leaves the rest of the line as it was. In the last, the file
    // holds a single group, so position 5 names none.
    const Damage damages[] = {
        {"member index past the faces", "G 1000 3 3 0 3 4", "G 1000 3 3 0 3 99"},
        {"negative member index", "G 1000 3 3 0", "G 1000 3 3 -1"},
        {"member kind that is no face, edge or vertex", "G 1000 3 3 0", "G 1000 3 1 0"},
        {"unknown class token", "G 1000 3", "G 77 3"},
        {"more members than the item holds", "G 1000 3 3", "G 1000 9 3"},
        {"member count past the file", "G 1000 3 3", "G 1000 999999999 3"},
        {"attribute of a group not written", "A 8 0", "A 8 5"},
    };
    // Counted after the good file was read, so it includes the body received above; a refused file
    // must leave this number unchanged.
    const size_t bodiesBefore = list(GM_PARTITION_ask_bodies, partition_).size();
    for (const Damage& d : damages) {
        // Start from the intact text each time, so that damages do not add up.
        std::string bad = text;
        const size_t at = bad.find(d.from);
        ASSERT_NE(at, std::string::npos) << d.what;
        bad.replace(at, std::strlen(d.from), d.to);
        const std::string badPath = ::testing::TempDir() + "body_groups_damaged.kxt_txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before GM_PART_receive opens it.
        std::ofstream(badPath, std::ios::binary | std::ios::trunc) << bad;
        // Clears the pointer freed earlier, so the null check below tells that a refused read
        // handed out no array.
        parts = nullptr;
        EXPECT_EQ(GM_PART_receive(badPath.c_str(), &n, &parts), GM_ERR_bad_argument) << d.what;
        EXPECT_EQ(parts, nullptr) << d.what;
        EXPECT_EQ(list(GM_PARTITION_ask_bodies, partition_).size(), bodiesBefore) << d.what;
    }
}

}  // namespace
