// A boolean's outcome hands a tool's attributes on to the result: an edge
// of the tool that lives on unchanged in the result keeps its attributes.
#include <gmkernel/gm_entity.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// A tool's edge that lives on unchanged in the result keeps its attributes
// (the pocket's four floor edges); the tool's edges the boolean split or
// removed, and the target's own edges, carry none. The same through the
// local route and through the whole body's boolean.
TEST(BooleanOutcomeToolEdges, UnchangedToolEdgesKeepTheirAttributes) {
    GM_ATTDEF_sf_t def{};
    def.name = "incremental test edge mark";
    GM_tag_t attdef = 0;
    ASSERT_EQ(GM_ATTDEF_create(&def, &attdef), GM_ERR_OK);
    int localBefore = 1;
    GM_TEST_local_boolean(-1, &localBefore, nullptr, nullptr);
    for (int local : {1, 0}) {
        GM_TEST_local_boolean(local, nullptr, nullptr, nullptr);
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const GM_tag_t tool = box(3, 3, 5, 4, 4, 10);
        EXPECT_EQ(nFaults(block), 0);
        EXPECT_EQ(nFaults(tool), 0);
        int n = 0;
        GM_tag_t* t = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(tool, &n, &t), GM_ERR_OK);
        for (GM_tag_t e : handed(n, t)) {
            GM_tag_t attrib = 0;
            ASSERT_EQ(GM_ATTRIB_create_empty(e, attdef, &attrib), GM_ERR_OK);
        }
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, nullptr), GM_ERR_OK) << local;
        EXPECT_NEAR(amount(block), 1000 - 80, 1e-6) << local;
        ASSERT_EQ(GM_BODY_ask_edges(block, &n, &t), GM_ERR_OK);
        int marked = 0;
        for (GM_tag_t e : handed(n, t)) {
            int na = 0;
            GM_tag_t* attribs = nullptr;
            ASSERT_EQ(GM_ENTITY_ask_attribs(e, attdef, &na, &attribs), GM_ERR_OK);
            if (attribs) GM_MEMORY_free(attribs);
            if (na == 0) continue;
            ++marked;
            const GM_vector_t c = centre(e);
            EXPECT_NEAR(c.coord[2], 5, 1e-9) << local;  // a floor edge
        }
        EXPECT_EQ(marked, 4) << local;
        GM_ENTITY_delete(1, &block);
    }
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
}

}  // namespace
