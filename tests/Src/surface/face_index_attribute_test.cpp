// The face-index attribute: set, read, replaced, deleted, and carried to the
// faces of a copied body.
#include "surface/FaceIndexAttribute.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace surface;

// One six-faced block serves the whole test, so order matters: the copy is made after two faces
// have their indices and before one index is deleted.
TEST(FaceIndexAttribute, SetReadReplaceDeleteAndCopy) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(0.01, 0.02, 0.03, &block), GM_ERR_OK);
    int n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(block, &n, &faces), GM_ERR_OK);
    ASSERT_EQ(n, 6);
    // The two tags are taken out by value because the array is freed next and its pointer is
    // reused for the copy's faces.
    const int first = faces[0], second = faces[1];
    GM_MEMORY_free(faces);

    // Starting at 0 means the -1 expected below must have been written by the call.
    int index = 0;
    ASSERT_EQ(JMGetFaceIndexAttribute(first, &index), GM_ERR_OK);
    EXPECT_EQ(index, -1);  // none yet

    ASSERT_EQ(JMSetFaceIndexAttribute(first, 3), GM_ERR_OK);
    ASSERT_EQ(JMSetFaceIndexAttribute(first, 7), GM_ERR_OK);  // replaces, no second attribute
    // Index 0 is a real index, distinct from the -1 of a face without one.
    ASSERT_EQ(JMSetFaceIndexAttribute(second, 0), GM_ERR_OK);
    ASSERT_EQ(JMGetFaceIndexAttribute(first, &index), GM_ERR_OK);
    EXPECT_EQ(index, 7);
    ASSERT_EQ(JMGetFaceIndexAttribute(second, &index), GM_ERR_OK);
    EXPECT_EQ(index, 0);

    // The copy's faces carry the indices of the faces they copy.
    GM_tag_t copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(block, &copy), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_ask_faces(copy, &n, &faces), GM_ERR_OK);
    std::vector<int> indices;
    for (int i = 0; i < n; ++i) {
        int v = 0;
        ASSERT_EQ(JMGetFaceIndexAttribute(faces[i], &v), GM_ERR_OK);
        // The four unset faces read -1 and are skipped, leaving 7 and 0.
        if (v >= 0) indices.push_back(v);
    }
    GM_MEMORY_free(faces);
    // Sorting keeps the check independent of the order in which the copy's faces are listed.
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int>{0, 7}));

    ASSERT_EQ(JMDeleteFaceIndexAttributes(first), GM_ERR_OK);
    ASSERT_EQ(JMGetFaceIndexAttribute(first, &index), GM_ERR_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(JMGetFaceIndexAttribute(first, nullptr), GM_ERR_bad_argument);
}
