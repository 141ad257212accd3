// Segment records and whether two segments cross, as the loft's section
// orientation asks it.
#include <geomcore/gc_curves.h>

#include <gtest/gtest.h>

namespace {

TEST(GeometryCoreSegments, Crossings) {
    // The two segments run from a to b and from c to d. Shared end points and collinear overlap
    // count as crossing. In the "short of each other" row the extended lines meet at (1.5, 1.5,
    // 0), beyond both segments, and the skew pair would cross at (1, 0) seen along z but lies 1
    // apart.
    struct Row {
        const char* name;
        tagGPosition a, b, c, d;
        int cross;
    } rows[] = {
        {"crossing", McMakePosition(0, 0, 0), McMakePosition(2, 2, 0), McMakePosition(0, 2, 0), McMakePosition(2, 0, 0), 1},
        {"apart", McMakePosition(0, 0, 0), McMakePosition(1, 0, 0), McMakePosition(0, 1, 0), McMakePosition(1, 1, 0), 0},
        {"touching ends", McMakePosition(0, 0, 0), McMakePosition(1, 0, 0), McMakePosition(1, 0, 0), McMakePosition(1, 1, 0), 1},
        {"short of each other", McMakePosition(0, 0, 0), McMakePosition(1, 1, 0), McMakePosition(3, 0, 0), McMakePosition(2, 1, 0), 0},
        {"collinear overlap", McMakePosition(0, 0, 0), McMakePosition(2, 0, 0), McMakePosition(1, 0, 0), McMakePosition(3, 0, 0), 1},
        {"skew", McMakePosition(0, 0, 0), McMakePosition(2, 0, 0), McMakePosition(1, -1, 1), McMakePosition(1, 1, 1), 0},
    };
    for (const Row& r : rows) {
        GcSegmentRecord s1{}, s2{};
        EXPECT_EQ(GcLineFromPoints(r.a, r.b, &s1), GC_STATUS_OK) << r.name;
        EXPECT_EQ(GcLineFromPoints(r.c, r.d, &s2), GC_STATUS_OK) << r.name;
        int cross = -1;
        // Not crossing is an ordinary answer, so the status stays OK and only the output differs.
        ASSERT_EQ(GcIntersectLines(s1, s2, &cross), GC_STATUS_OK) << r.name;
        EXPECT_EQ(cross, r.cross) << r.name;
    }
    GcSegmentRecord s{};
    // Coincident end points leave the segment without a direction.
    EXPECT_EQ(GcLineFromPoints(McMakePosition(1, 1, 1), McMakePosition(1, 1, 1), &s), GC_STATUS_DEGENERATE);
}

}  // namespace
