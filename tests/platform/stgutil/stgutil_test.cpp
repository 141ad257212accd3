// Curve records of kernel edges.

#include <stgutil/stgutil.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <cmath>

// Turns the single edge of a wire body into a B-curve record and asks the record for its
// mid-point, once for a line and once for a circle of radius 3. Both bodies live in one partition,
// deleted at the end, while the edge array and the record are released in each pass. An edge tag
// of 0 must fail and leave the handle empty.
TEST(StgUtil, CurveRecordOfAnEdgeGivesItsMidPoint) {
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(partition), GM_ERR_OK);
    for (bool circle : {false, true}) {
        SCOPED_TRACE(circle ? "circle" : "line");
        GM_tag_t body = 0;
        if (circle) {
            ASSERT_EQ(GM_TEST_make_circle_wire(3.0, &body), GM_ERR_OK);
        } else {
            const GM_vector_t pts[2] = {{{1, 2, 3}}, {{5, 2, 3}}};
            ASSERT_EQ(GM_TEST_make_polyline(2, pts, &body), GM_ERR_OK);
        }
        int n = 0;
        GM_tag_t* edges = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(body, &n, &edges), GM_ERR_OK);
        ASSERT_EQ(n, 1);
        GcGeometryHandle record{};
        ASSERT_EQ(SgCurveRecordFromEdge(edges[0], 0.001, &record), GM_ERR_OK);
        GM_MEMORY_free(edges);
        EXPECT_EQ(record.type, GcRecordBCurve);
        tagGPosition mid{};
        ASSERT_EQ(GcOp213(record, &mid), GC_STATUS_OK);
        if (circle) {
            // Only the distance from the centre is checked, within the 0.001 given to the
            // conversion.
            EXPECT_NEAR(std::hypot(mid.x, mid.y), 3.0, 1e-3);
        } else {
            // Halfway between x = 1 and x = 5.
            EXPECT_NEAR(mid.x, 3.0, 1e-9);
            EXPECT_NEAR(mid.y, 2.0, 1e-9);
        }
        EXPECT_EQ(SgFreeGeometryRecord(&record), 0);
        EXPECT_EQ(record.record, nullptr);
    }
    GcGeometryHandle none{};
    EXPECT_NE(SgCurveRecordFromEdge(0, 0.001, &none), GM_ERR_OK);
    EXPECT_EQ(none.record, nullptr);
    GM_PARTITION_delete(partition);
}
