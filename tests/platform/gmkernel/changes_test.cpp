// A change record answers the faces and edges of a body that are new or
// changed since it was made, attributes included, and nothing else.
#include <gmkernel/gm_changes.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <algorithm>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

std::vector<GM_tag_t> changedOf(int record, GM_tag_t body, int cls) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_CHANGES_ask_changed(record, body, cls, &n, &a), GM_ERR_OK);
    return handed(n, a);
}

GM_tag_t changesAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("TB_TEST_CHANGES", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"TB_TEST_CHANGES", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

TEST(ChangeRecords, NewAndChangedTopologySinceTheRecord) {
    int localWas = 0;
    GM_TEST_local_boolean(1, &localWas, nullptr, nullptr);
    GM_tag_t body = 0, other = 0, partition = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &other), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    const GM_tag_t def = changesAttdef();
    const std::vector<GM_tag_t> fs = faces(body);
    GM_tag_t onFace3 = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(fs[3], def, &onFace3), GM_ERR_OK);

    int record = 0;
    ASSERT_EQ(GM_CHANGES_begin(&record), GM_ERR_OK);
    EXPECT_TRUE(changedOf(record, body, GM_CLASS_face).empty());
    EXPECT_TRUE(changedOf(record, body, GM_CLASS_edge).empty());

    // an attribute added to one face, one on another face changed in place,
    // one on the other body: the two faces, in the body's order
    GM_tag_t a = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(fs[5], def, &a), GM_ERR_OK);
    const int v = 4;
    ASSERT_EQ(GM_ATTRIB_set_ints(onFace3, 0, 1, &v), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_create_empty(faces(other)[0], def, &a), GM_ERR_OK);
    EXPECT_EQ(changedOf(record, body, GM_CLASS_face), (std::vector<GM_tag_t>{fs[3], fs[5]}));
    EXPECT_TRUE(changedOf(record, body, GM_CLASS_edge).empty());

    // a pocket in the top: its five faces, the replaced top face and the two
    // faces above; not the faces it left alone
    GM_tag_t mark = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    GM_tag_t tool = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 5, &tool), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{2, 2, 15}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(tool, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result), GM_ERR_OK);
    GM_boolean_r_f(&result);
    const std::vector<GM_tag_t> now = faces(body), changed = changedOf(record, body, GM_CLASS_face);
    ASSERT_EQ(now.size(), 11u);
    size_t fresh = 0;
    for (GM_tag_t f : now)
        if (!contains(fs, f)) {
            ++fresh;
            EXPECT_TRUE(contains(changed, f));
        }
    EXPECT_EQ(fresh, 5u);
    EXPECT_LT(changed.size(), now.size());  // untouched faces are not listed
    EXPECT_TRUE(std::is_sorted(changed.begin(), changed.end(), [&](GM_tag_t x, GM_tag_t y) {
        return std::find(now.begin(), now.end(), x) < std::find(now.begin(), now.end(), y);
    }));

    // back at the mark: the faces differ from the record's only by the two
    // attributes
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_EQ(changedOf(record, body, GM_CLASS_face), (std::vector<GM_tag_t>{fs[3], fs[5]}));
    // a record made now sees nothing changed
    int later = 0;
    ASSERT_EQ(GM_CHANGES_begin(&later), GM_ERR_OK);
    EXPECT_TRUE(changedOf(later, body, GM_CLASS_face).empty());

    int n = 0;
    EXPECT_EQ(GM_CHANGES_ask_changed(record, body, GM_CLASS_body, &n, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_CHANGES_ask_changed(record, fs[0], GM_CLASS_face, &n, nullptr), GM_ERR_wrong_class);
    EXPECT_EQ(GM_CHANGES_end(record), GM_ERR_OK);
    EXPECT_EQ(GM_CHANGES_end(record), GM_ERR_bad_argument);
    EXPECT_EQ(GM_CHANGES_ask_changed(record, body, GM_CLASS_face, &n, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_CHANGES_end(later), GM_ERR_OK);
    EXPECT_EQ(GM_CHANGES_begin(nullptr), GM_ERR_bad_argument);
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
    GM_ENTITY_delete(1, &other);
    GM_TEST_local_boolean(localWas, nullptr, nullptr, nullptr);
}

}  // namespace
