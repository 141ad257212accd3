// Moving a body to another partition: tags, attributes and geometry go
// with it, and the rollback marks of both partitions stay exact.
#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace gmtest;

namespace {

GM_tag_t partitionOf(GM_tag_t entity) {
    GM_tag_t p = 0;
    EXPECT_EQ(GM_ENTITY_ask_partition(entity, &p), GM_ERR_OK);
    return p;
}

std::vector<GM_tag_t> bodiesOf(GM_tag_t partition) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_PARTITION_ask_bodies(partition, &n, &a), GM_ERR_OK);
    return take(n, a);
}

// Looks the definition up by name before creating it, because the first test asks for it twice:
// once to attach the attribute and once to find it again. Both calls must give the same
// definition.
GM_tag_t intAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("tb_test_move_partition", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"tb_test_move_partition", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

double volume(GM_tag_t body) {
    // Asks for the amount alone, with centre of gravity and moments of inertia switched off, so
    // the outputs for them can be null. A 1 x 2 x 3 block gives 6.
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double amount = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.99, &o, &amount, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    return amount;
}

}  // namespace

TEST(GmChangePartition, MovesEverythingAndKeepsBothMarksExact) {
    GM_tag_t a = 0, b = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&a), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_create_empty(&b), GM_ERR_OK);
    // New bodies land in the current partition, so this has to come before the block is made.
    ASSERT_EQ(GM_PARTITION_set_current(a), GM_ERR_OK);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    const std::vector<GM_tag_t> faces = list(GM_BODY_ask_faces, block);
    const std::vector<GM_tag_t> edges = list(GM_BODY_ask_edges, block);
    ASSERT_EQ(faces.size(), 6u);
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(faces[2], intAttdef(), &attrib), GM_ERR_OK);
    GM_tag_t surface = 0;
    ASSERT_EQ(GM_FACE_ask_surf(faces[2], &surface), GM_ERR_OK);

    GM_tag_t markA = 0, markB = 0;
    // Both marks are made before the move: markA holds a partition with the block in it, markB an
    // empty one. Marks made later would roll back to a different state.
    ASSERT_EQ(GM_PARTITION_make_pmark(a, &markA), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(b, &markB), GM_ERR_OK);

    ASSERT_EQ(GM_BODY_change_partition(block, b), GM_ERR_OK);
    EXPECT_EQ(partitionOf(block), b);
    EXPECT_EQ(partitionOf(faces[2]), b);
    EXPECT_EQ(partitionOf(edges[0]), b);
    EXPECT_EQ(partitionOf(attrib), b);
    EXPECT_EQ(partitionOf(surface), b);
    // Vector equality checks the tags and their order, so the move may neither renumber nor
    // reorder the faces.
    EXPECT_EQ(list(GM_BODY_ask_faces, block), faces);
    EXPECT_TRUE(bodiesOf(a).empty());
    EXPECT_EQ(bodiesOf(b), std::vector<GM_tag_t>{block});
    EXPECT_NEAR(volume(block), 6.0, 1e-9);
    GM_tag_t first = 0;
    EXPECT_EQ(GM_ENTITY_ask_first_attrib(faces[2], intAttdef(), &first), GM_ERR_OK);
    EXPECT_EQ(first, attrib);

    // the target partition goes back to before the move: no body there
    ASSERT_EQ(GM_PMARK_goto(markB), GM_ERR_OK);
    // At this point neither partition lists the block: it had left a, and b is now back before its
    // arrival. Rolling back a next brings it in again under its old tags.
    EXPECT_TRUE(bodiesOf(b).empty());
    // the source partition goes back: the body is there again, whole
    ASSERT_EQ(GM_PMARK_goto(markA), GM_ERR_OK);
    EXPECT_EQ(bodiesOf(a), std::vector<GM_tag_t>{block});
    EXPECT_EQ(partitionOf(block), a);
    EXPECT_EQ(partitionOf(attrib), a);
    EXPECT_EQ(list(GM_BODY_ask_faces, block), faces);
    EXPECT_NEAR(volume(block), 6.0, 1e-9);

    // moved there and back again within one partition's history
    ASSERT_EQ(GM_BODY_change_partition(block, b), GM_ERR_OK);
    // No rollback comes between these two moves, so a must end with the block and b empty through
    // moving alone.
    ASSERT_EQ(GM_BODY_change_partition(block, a), GM_ERR_OK);
    EXPECT_EQ(partitionOf(faces[0]), a);
    EXPECT_EQ(bodiesOf(a), std::vector<GM_tag_t>{block});
    EXPECT_TRUE(bodiesOf(b).empty());
}

TEST(GmChangePartition, RefusesWhatIsNoBodyOrNoPartition) {
    GM_tag_t a = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&a), GM_ERR_OK);
    // Makes a the block's home, which the last case below relies on when it moves the block to
    // where it already is.
    ASSERT_EQ(GM_PARTITION_set_current(a), GM_ERR_OK);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // A face is a live tag of the wrong class. Used as the body and then as the partition it gives
    // wrong_class, while 0 is no entity at all and gives bad_tag.
    const GM_tag_t face = list(GM_BODY_ask_faces, block).front();
    EXPECT_EQ(GM_BODY_change_partition(face, a), GM_ERR_wrong_class);
    EXPECT_EQ(GM_BODY_change_partition(block, face), GM_ERR_wrong_class);
    EXPECT_EQ(GM_BODY_change_partition(block, 0), GM_ERR_bad_tag);
    EXPECT_EQ(GM_BODY_change_partition(0, a), GM_ERR_bad_tag);
    EXPECT_EQ(GM_BODY_change_partition(block, a), GM_ERR_OK);  // already there
    EXPECT_EQ(partitionOf(block), a);
}
