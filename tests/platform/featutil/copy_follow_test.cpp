// Labels on many entities and the attributes a group of copies takes over
// from its group, on a 20 x 10 x 5 block.
#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <featutil/fu_copy_follow.h>
#include <featutil/fu_group.h>
#include <featutil/fu_pattern.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The kernel's array is copied into a vector and freed here, so callers hold plain tags in the
// order the kernel listed them.
std::vector<int> FollowFacesOf(int body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    std::vector<int> out(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

// A null array asks for the count alone, so there is nothing to free. Starting at -1 keeps a
// failed call from passing as a count of 0.
int FollowAttribCount(int entity, int attdef) {
    int n = -1;
    EXPECT_EQ(GM_ENTITY_ask_attribs(entity, attdef, &n, nullptr), GM_ERR_OK);
    return n;
}

TEST(CopyFollow, LabelsEveryEntityOnce) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(20, 10, 5, &block), GM_ERR_OK);
    int label = 0;
    ASSERT_TRUE(FuGetLabelAttdef(&label));
    const std::vector<int> faces = FollowFacesOf(block);
    ASSERT_EQ(FuSetLabels(label, 42, 3, faces.data()), GM_ERR_OK);
    // Labelling the same three faces again must leave the count below at 3, not 6.
    ASSERT_EQ(FuSetLabels(label, 42, 3, faces.data()), GM_ERR_OK);
    TAG_LIST found;
    ASSERT_EQ(FuAskLabelledEntities(label, block, 42, &found), GM_ERR_OK);
    EXPECT_EQ(found.Count(), 3);
    // A block has six faces, so index 3 exists; it is the first one past the labelled three.
    EXPECT_EQ(FollowAttribCount(faces[3], label), 0);
    // A null array is refused for a count of 2 but accepted for a count of 0.
    EXPECT_EQ(FuSetLabels(label, 42, 2, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(FuSetLabels(label, 42, 0, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &block);
}

// The group of the copies takes the host data, not the pattern occurrence.
TEST(CopyFollow, GroupMembershipTakesThePlainAttributes) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(20, 10, 5, &block), GM_ERR_OK);
    const std::vector<int> faces = FollowFacesOf(block);
    GM_tag_t old = 0, made = 0;
    // The groups share no face: 0 and 1 go to old, 2 and 3 to made.
    ASSERT_EQ(GM_GROUP_create_from_entities(2, faces.data(), &old), GM_ERR_OK);
    ASSERT_EQ(GM_GROUP_create_from_entities(2, faces.data() + 2, &made), GM_ERR_OK);
    const char data[] = "wire 3";
    // The size includes the terminating zero, so 7 bytes are attached and the comparison below
    // expects 7 back.
    ASSERT_EQ(FuAttachGroupAttribute(old, data, int(sizeof data), 0), GM_ERR_OK);
    GM_tag_t occurrence = 0;
    // This gives old a second attribute, which must stay on it and not reach made.
    ASSERT_EQ(GM_ATTRIB_create_empty(old, FuAskPatternOccurrenceAttdef(), &occurrence), GM_ERR_OK);

    EXPECT_EQ(FuSetGroupMembership(old, made, 1), GM_ERR_bad_argument);
    EXPECT_EQ(FuSetGroupMembership(old, faces[0], 0), GM_ERR_wrong_class);
    ASSERT_EQ(FuSetGroupMembership(old, made, 0), GM_ERR_OK);
    std::vector<std::uint8_t> copied;
    int partition = -1;
    ASSERT_EQ(FuAskGroupAttribute(made, &copied, &partition), GM_ERR_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + sizeof data), copied);
    EXPECT_EQ(FollowAttribCount(made, FuAskPatternOccurrenceAttdef()), 0);
    EXPECT_EQ(FollowAttribCount(old, FuAskPatternOccurrenceAttdef()), 1);
    GM_ENTITY_delete(1, &block);
}

}  // namespace
