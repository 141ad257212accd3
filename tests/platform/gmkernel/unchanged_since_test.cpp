// Whether a body stands as it stood at a mark: unchanged only while it has
// the very shape it had then (an attribute added leaves it so; a boolean, a
// transform or a fault put into it does not), again so after the mark is
// gone back to, and never for a body the mark did not hold. Wherever it
// answers "unchanged", the body's validity, volume and faces are those it
// had at the mark.
#include <gmkernel/gm_attrib.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <functional>
#include <string>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

bool unchangedSince(GM_tag_t body, GM_tag_t mark) {
    GM_logical_t unchanged = 0;
    EXPECT_EQ(GM_BODY_is_unchanged_since(body, mark, &unchanged), GM_ERR_OK);
    return unchanged != 0;
}

GM_tag_t unchangedSinceAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("tb_test_unchanged_since", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"tb_test_unchanged_since", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

GM_tag_t unchangedSinceMark() {
    GM_tag_t partition = 0, mark = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    return mark;
}

// What a check of the body's shape reads: its validity, volume and faces.
struct ShapeFacts {
    int faults = -1;
    double volume = 0;
    std::vector<GM_tag_t> faces;
    static ShapeFacts Of(GM_tag_t body) { return ShapeFacts{nFaults(body), amount(body), opsfx::faces(body)}; }
};

void expectSameFacts(const ShapeFacts& now, const ShapeFacts& then, const std::string& what) {
    EXPECT_EQ(now.faults, then.faults) << what;
    EXPECT_EQ(now.volume, then.volume) << what;
    EXPECT_EQ(now.faces, then.faces) << what;
}

struct UnchangedSincePart {
    const char* name;
    std::function<GM_tag_t()> make;
    double volume;  // by hand
    double top;     // the height of its top face
};

GM_tag_t unchangedSinceBlock(double dx, double dy, double dz) {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &b), GM_ERR_OK);
    return b;
}

TEST(UnchangedSince, FollowsTheShapeOnATableOfParts) {
    const UnchangedSincePart parts[] = {
        {"block", [] { return unchangedSinceBlock(40, 30, 20); }, 24000, 20},
        {"pocketed block",
         [] {
             const GM_tag_t b = unchangedSinceBlock(40, 40, 20);
             EXPECT_EQ(GM_TEST_cut_pocket_grid(b, 16, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
             return b;
         },
         32000 - 16 * 80, 20},
        {"cylinder",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_cylinder(5, 10, &b), GM_ERR_OK);
             return b;
         },
         M_PI * 250, 10},
    };
    for (const UnchangedSincePart& p : parts) {
        SCOPED_TRACE(p.name);
        const GM_tag_t body = p.make();
        const ShapeFacts atMark = ShapeFacts::Of(body);
        ASSERT_EQ(atMark.faults, 0);
        EXPECT_NEAR(atMark.volume, p.volume, 1e-6 * p.volume);
        const GM_tag_t mark = unchangedSinceMark();
        EXPECT_TRUE(unchangedSince(body, mark));

        // An attribute on a face and one on the body: the shape is the same.
        GM_tag_t onFace = 0, onBody = 0;
        ASSERT_EQ(GM_ATTRIB_create_empty(atMark.faces.front(), unchangedSinceAttdef(), &onFace), GM_ERR_OK);
        ASSERT_EQ(GM_ATTRIB_create_empty(body, unchangedSinceAttdef(), &onBody), GM_ERR_OK);
        EXPECT_TRUE(unchangedSince(body, mark));
        expectSameFacts(ShapeFacts::Of(body), atMark, "with attributes");

        // A pocket 2 x 2 x 1 cut into its top, clear of the other pockets:
        // changed, 4 less volume.
        ASSERT_EQ(GM_TEST_cut_pocket_grid(body, 1, 1, 10, 0.5, 2, p.top, 1), GM_ERR_OK);
        EXPECT_FALSE(unchangedSince(body, mark));
        EXPECT_NEAR(amount(body), atMark.volume - 4, 1e-9 * atMark.volume);
        const GM_tag_t afterCut = unchangedSinceMark();
        EXPECT_TRUE(unchangedSince(body, afterCut));

        // Back at the first mark: unchanged since it, with every fact it had
        // then; changed since the mark taken after the cut.
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        EXPECT_TRUE(unchangedSince(body, mark));
        EXPECT_FALSE(unchangedSince(body, afterCut));
        expectSameFacts(ShapeFacts::Of(body), atMark, "after the rollback");

        // Moved by nothing: a new shape equal in form is still a change.
        GM_tag_t identity = 0;
        ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, 0}}, &identity), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(body, identity, 1e-6, nullptr, nullptr), GM_ERR_OK);
        EXPECT_FALSE(unchangedSince(body, mark));
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);

        // A face turned over by the test switch: changed, and the check
        // finds the fault.
        ASSERT_EQ(GM_TEST_arm_result_fault(1, nullptr), GM_ERR_OK);
        int applied = 0;
        ASSERT_EQ(GM_TEST_apply_result_fault(body, &applied), GM_ERR_OK);
        EXPECT_EQ(applied, 1);
        EXPECT_FALSE(unchangedSince(body, mark));
        EXPECT_GT(nFaults(body), 0);
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        EXPECT_TRUE(unchangedSince(body, mark));
        EXPECT_EQ(nFaults(body), 0);
        EXPECT_EQ(GM_PMARK_delete(afterCut), GM_ERR_OK);
        EXPECT_EQ(GM_PMARK_delete(mark), GM_ERR_OK);
    }
}

TEST(UnchangedSince, BodiesTheMarkDidNotHoldAndBadArguments) {
    const GM_tag_t mark = unchangedSinceMark();
    // made after the mark
    const GM_tag_t later = unchangedSinceBlock(1, 1, 1);
    EXPECT_FALSE(unchangedSince(later, mark));
    // held by the mark in another partition than the one it is in now
    GM_tag_t elsewhere = 0;
    const GM_tag_t moved = unchangedSinceBlock(2, 2, 2);
    const GM_tag_t beforeMove = unchangedSinceMark();
    ASSERT_EQ(GM_PARTITION_create_empty(&elsewhere), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_change_partition(moved, elsewhere), GM_ERR_OK);
    EXPECT_FALSE(unchangedSince(moved, beforeMove));

    GM_logical_t unchanged = 1;
    EXPECT_EQ(GM_BODY_is_unchanged_since(later, mark, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_is_unchanged_since(0, mark, &unchanged), GM_ERR_bad_tag);
    EXPECT_EQ(unchanged, 0);
    const GM_tag_t face = faces(later).front();
    EXPECT_EQ(GM_BODY_is_unchanged_since(face, mark, &unchanged), GM_ERR_wrong_class);
    EXPECT_EQ(GM_BODY_is_unchanged_since(later, later, &unchanged), GM_ERR_wrong_class);
    EXPECT_EQ(GM_BODY_is_unchanged_since(later, 0, &unchanged), GM_ERR_bad_tag);
    EXPECT_EQ(GM_PMARK_delete(beforeMove), GM_ERR_OK);
    EXPECT_EQ(GM_PMARK_delete(mark), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_is_unchanged_since(later, mark, &unchanged), GM_ERR_bad_tag);
}

}  // namespace
