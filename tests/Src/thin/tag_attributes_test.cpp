// Tag attributes on a block: tagging face by face, values carried to a copy,
// detaching, and the answers for untagged entities.
#include "thin/TagAttributes.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Exercises the tagging calls on a small block that the fixture builds anew for each test, keeping
// its face, edge and vertex tags as the expected values. The tests tag through faces and read back
// entity by entity; an entity tagged without an explicit value should read its own tag number. The
// helper copies a kernel array into a vector and frees it, so callers own no kernel memory.
std::vector<int> TagsFrom(int (*ask)(GM_tag_t, int*, GM_tag_t**), int owner) {
    int n = 0;
    GM_tag_t* a = nullptr;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(ask(owner, &n, &a), GM_ERR_OK);
    std::vector<int> out(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

struct TaggedBlock : ::testing::Test {
    GM_tag_t block = 0;
    std::vector<int> faces, edges, vertices;
    void SetUp() override {
        ASSERT_EQ(GM_TEST_make_block(0.01, 0.02, 0.03, &block), GM_ERR_OK);
        faces = TagsFrom(GM_BODY_ask_faces, block);
        edges = TagsFrom(GM_BODY_ask_edges, block);
        vertices = TagsFrom(GM_BODY_ask_vertices, block);
        // The tests index faces directly, up to faces[2]; a fatal failure here keeps their bodies
        // from running.
        ASSERT_EQ(faces.size(), 6u);
    }
};

}  // namespace

TEST_F(TaggedBlock, EachEntityReadsItsOwnTagAndAFaceItsValue) {
    const int sentinel = -77;
    int value = sentinel;
    EXPECT_EQ(JMAskTagValue(faces[0], &value), kTagValueMissing);
    EXPECT_EQ(value, sentinel);  // untouched

    // 4242 belongs to the face alone: the loops below expect its edges and vertices to read their
    // own tags.
    ASSERT_EQ(JMTagFaceEdgesAndVerticesWithValue(faces[0], 4242), GM_ERR_OK);
    for (size_t i = 1; i < faces.size(); ++i) ASSERT_EQ(JMTagFaceEdgesAndVertices(faces[i]), GM_ERR_OK);

    ASSERT_EQ(JMAskTagValue(faces[0], &value), GM_ERR_OK);
    EXPECT_EQ(value, 4242);
    for (size_t i = 1; i < faces.size(); ++i) {
        ASSERT_EQ(JMAskTagValue(faces[i], &value), GM_ERR_OK);
        EXPECT_EQ(value, faces[i]);
    }
    // Shared edges and vertices were tagged once, by the first face that
    // reached them, each with its own tag.
    for (int e : edges) {
        ASSERT_EQ(JMAskTagValue(e, &value), GM_ERR_OK);
        EXPECT_EQ(value, e);
    }
    for (int v : vertices) {
        ASSERT_EQ(JMAskTagValue(v, &value), GM_ERR_OK);
        EXPECT_EQ(value, v);
    }
}

TEST_F(TaggedBlock, ACopyAnswersWithItsCounterpartsTags) {
    for (int f : faces) ASSERT_EQ(JMTagFaceEdgesAndVertices(f), GM_ERR_OK);
    GM_tag_t copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(block, &copy), GM_ERR_OK);
    std::vector<int> seen;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices})
        for (int entity : TagsFrom(ask, copy)) {
            int value = 0;
            ASSERT_EQ(JMAskTagValue(entity, &value), GM_ERR_OK);
            seen.push_back(value);
        }
    std::vector<int> originals = faces;
    originals.insert(originals.end(), edges.begin(), edges.end());
    originals.insert(originals.end(), vertices.begin(), vertices.end());
    // Sorted because the copy may list its entities in another order. Duplicates stay in, so a
    // block's 6 + 12 + 8 = 26 values must match one for one.
    std::sort(seen.begin(), seen.end());
    std::sort(originals.begin(), originals.end());
    EXPECT_EQ(seen, originals);  // every source entity stood for exactly once
}

TEST_F(TaggedBlock, DetachingLeavesNothingAndIsHarmlessTwice) {
    ASSERT_EQ(JMDetachTagTranstively(faces[2]), GM_ERR_OK);  // nothing to detach
    for (int f : faces) ASSERT_EQ(JMTagFaceEdgesAndVertices(f), GM_ERR_OK);
    // Each edge lies on two faces and each vertex on three, so later calls meet entities already
    // cleared and must still succeed.
    for (int f : faces) ASSERT_EQ(JMDetachTagTranstively(f), GM_ERR_OK);
    int value = 0;
    for (int e : faces) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);
    for (int e : edges) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);
    for (int e : vertices) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);

    // Everything was cleared above, so the edge tag read below can only come from this call.
    ASSERT_EQ(JMTagFaceEdgesAndVertices(faces[0]), GM_ERR_OK);
    ASSERT_EQ(JMDetachTag(faces[0]), GM_ERR_OK);
    EXPECT_EQ(JMAskTagValue(faces[0], &value), kTagValueMissing);
    // A single entity's detach leaves its edges tagged.
    const int edge = TagsFrom(GM_FACE_ask_edges, faces[0]).at(0);
    ASSERT_EQ(JMAskTagValue(edge, &value), GM_ERR_OK);
    EXPECT_EQ(value, edge);
    // faces[0] is untagged here too, so the null check must win over the missing-tag answer.
    EXPECT_EQ(JMAskTagValue(faces[0], nullptr), GM_ERR_bad_argument);
}
