// Identifiers within a body stay unique when a union takes in another
// body's topology: a copy answers its original's identifiers until it joins
// the original, and then its entities take identifiers of their own, while
// the original's keep theirs.

#include <gmkernel/gm.h>
#include <gmkernel/gm_ident.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <set>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

std::vector<int> IdentifiersOf(const std::vector<GM_tag_t>& entities) {
    std::vector<int> ids;
    for (GM_tag_t e : entities) {
        int id = 0;
        EXPECT_EQ(GM_ENTITY_ask_identifier(e, &id), GM_ERR_OK);
        ids.push_back(id);
    }
    return ids;
}

std::vector<GM_tag_t> FacesOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    std::vector<GM_tag_t> out(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

TEST(UnitedIdentifiers, CopyJoiningItsOriginalTakesIdentifiersOfItsOwn) {
    GM_tag_t block = 0, copy = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    ASSERT_EQ(GM_ENTITY_copy(block, &copy), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{20, 0, 0}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(copy, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    const std::vector<GM_tag_t> originals = FacesOf(block), copies = FacesOf(copy);
    const std::vector<int> before = IdentifiersOf(originals);
    ASSERT_EQ(IdentifiersOf(copies), before);  // the copy answers its original's

    GM_boolean_o10_t o = options10(GM_boolean_unite);
    GM_track_r_t track{};
    GM_boolean_r_t res{};
    // Apart, the two become lumps of one body: accepted.
    const int err = GM_BODY_boolean(block, 1, &copy, &o, &track, &res);
    ASSERT_TRUE(err == GM_ERR_OK || err == GM_ERR_bool_accepted) << err;
    GM_track_r_f(&track);
    GM_boolean_r_f(&res);

    const std::vector<GM_tag_t> united = FacesOf(block);
    ASSERT_EQ(united.size(), 12u);
    const std::vector<int> ids = IdentifiersOf(united);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), united.size());
    EXPECT_EQ(IdentifiersOf(originals), before);
    for (int id : before) {
        GM_tag_t found = 0;
        ASSERT_EQ(GM_PART_find_entity_by_ident(block, GM_CLASS_face, id, &found), GM_ERR_OK);
        EXPECT_EQ(std::set<GM_tag_t>(originals.begin(), originals.end()).count(found), 1u);
    }
    GM_ENTITY_delete(1, &block);
}

}  // namespace
