// The hole's part services: the side point a profile keeps and the limit a
// from-to hole's shaft runs to.
#include <featsvc/fs_hole.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_numbers.h"

using namespace tbhost;

namespace {

// The tolerance is absolute and applies to each coordinate by itself. A NaN coordinate makes its
// comparison false, so such a point equals nothing, itself included.
bool SamePosition(const tagGPosition& a, const tagGPosition& b) {
    return std::fabs(a.x - b.x) < 1e-12 && std::fabs(a.y - b.y) < 1e-12 && std::fabs(a.z - b.z) < 1e-12;
}

// The steps share one profile and build on each other, so their order matters: line, arc, set
// point, move, clear. The expected point differs from the one before it at each step, so a call
// that returned S_OK but left the old value in the output would be noticed.
TEST(HoleServices, ProfileSidePointIsTheSetPointElseTheFirstArcsCentre) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, 2}, {0, 0, 1}, {1, 0, 0}));
    tagGPosition at{0, 0, 0};
    EXPECT_EQ(FsAskProfileSide(static_cast<IJProfile*>(p.Get()), &at), E_FAIL);  // nothing drawn

    p->Line({0, 0, 2}, {1, 0, 2});
    ASSERT_EQ(FsAskProfileSide(static_cast<IJProfile*>(p.Get()), &at), S_OK);
    EXPECT_TRUE(SamePosition(at, {0, 0, 2}));  // no arc: the first element's start

    // Start and end coincide, which makes this a full circle of radius 1 about (3, 1, 2). It is
    // drawn second, yet its centre wins over the start of the line drawn before it.
    p->Arc({4, 1, 2}, {4, 1, 2}, {3, 1, 2});
    ASSERT_EQ(FsAskProfileSide(static_cast<IJProfile*>(p.Get()), &at), S_OK);
    EXPECT_TRUE(SamePosition(at, {3, 1, 2}));

    p->SetSidePoint({7, 8, 2});
    p->Translate({0, 0, 1});  // the set point moves with the sketch
    ASSERT_EQ(FsAskProfileSide(static_cast<IJProfile*>(p.Get()), &at), S_OK);
    EXPECT_TRUE(SamePosition(at, {7, 8, 3}));

    // A set point at NaN makes the call fail instead of falling back to the arc. Only clearing it
    // brings the arc's centre back, by then at z 3 because the move carried the arc along too.
    p->SetSidePoint({kNaN, 0, 0});
    EXPECT_EQ(FsAskProfileSide(static_cast<IJProfile*>(p.Get()), &at), E_FAIL);
    p->ClearSidePoint();
    ASSERT_EQ(FsAskProfileSide(static_cast<IJProfile*>(p.Get()), &at), S_OK);
    EXPECT_TRUE(SamePosition(at, {3, 1, 3}));

    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    EXPECT_EQ(FsAskProfileSide(static_cast<IJRefPlane*>(plane.Get()), &at), E_NOINTERFACE);
    EXPECT_EQ(FsAskProfileSide(nullptr, &at), E_POINTER);
    EXPECT_EQ(FsAskProfileSide(static_cast<IJProfile*>(p.Get()), nullptr), E_POINTER);
}

// A plane limit square to z through the height.
struct HoleServicePlane {
    // A kind 1 limit is passed as the bare address of this record, so the service relies on the
    // layout: origin first, then normal.
    tagGPosition origin;
    tagGUnitVector normal;
};

// Down the z axis from (5, 5, 10) over a block 10 x 10 x 10: the to limit
// of the pair is the one met farther along the axis.
TEST(HoleServices, TheShaftRunsToTheLimitFartherAlongTheAxis) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    int bottom = 0, n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(block, &n, &faces), GM_ERR_OK);
    // The sixth box coordinate is the upper end in z. The side faces reach z 10, so only the face
    // lying wholly at z 0 passes; testing the lower end would let the sides through as well.
    for (int i = 0; i < n; ++i) {
        GM_box_t b{};
        GM_TOPOL_find_box(faces[i], &b);
        if (b.coord[5] < 1e-9) bottom = faces[i];
    }
    GM_MEMORY_free(faces);
    ASSERT_NE(bottom, 0);

    const tagGPosition centre{5, 5, 10};
    const tagGUnitVector down{0, 0, -1};
    // Measured from the centre at z 10 along the downward axis, top lies at 0, low at 7 and above
    // at -5, while the block's bottom lies at 10. The normals point both with and against the
    // axis.
    HoleServicePlane top{{0, 0, 10}, {0, 0, 1}}, low{{0, 0, 3}, {0, 0, 1}}, above{{0, 0, 15}, {0, 0, -1}};
    HoleServicePlane side{{0, 0, 0}, {1, 0, 0}};  // along the axis: never met
    // Kinds 2 and 4 take the address of a tag instead of a plane record, so these variables must
    // outlive the rows that point to them.
    int bottomTag = bottom, blockTag = block;
    const struct {
        const char* name;
        FsHoleLimitPair pair;
        // True where from and to must change places, each kind moving together with its pointer.
        bool swapped;
    } rows[] = {
        {"planes in order", {1, &top, 1, &low}, false},
        {"planes from the far end", {1, &low, 1, &top}, true},
        {"far face given first", {2, &bottomTag, 1, &top}, true},
        {"the block's body given first", {4, &blockTag, 1, &low}, true},  // its bottom lies farther than z 3
        {"a plane behind the centre first", {1, &above, 1, &low}, false},
        {"a limit the axis never meets first", {1, &side, 1, &low}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The call rewrites the pair in place, so it gets a copy and the row keeps the order it
        // started from. The checks below compare addresses, not the planes or tags behind them.
        FsHoleLimitPair pair = row.pair;
        int code = 44;
        ASSERT_EQ(FsHoleFromTo(&centre, &pair, &down, &code), S_OK);
        EXPECT_EQ(pair.toLimit, row.swapped ? row.pair.fromLimit : row.pair.toLimit);
        EXPECT_EQ(pair.fromLimit, row.swapped ? row.pair.toLimit : row.pair.fromLimit);
        EXPECT_EQ(pair.toKind, row.swapped ? row.pair.fromKind : row.pair.toKind);
    }

    // What the services refuse, the pair untouched.
    const tagGUnitVector slanted{0, 0.5, -0.5}, nanAxis{kNaN, 0, -1};
    const tagGPosition nanCentre{kNaN, 5, 10};
    HoleServicePlane nanPlane{{0, 0, kNaN}, {0, 0, 1}};
    // Each row spoils one argument of a call that would otherwise be accepted. The pair low, top
    // would be swapped on success, since 7 lies beyond 0, so an unchanged from limit shows that
    // the refusal came before any exchange. The slanted axis has a length of about 0.71.
    const struct {
        const char* name;
        const tagGPosition* centre;
        FsHoleLimitPair pair;
        const tagGUnitVector* axis;
        int code;
    } refused[] = {
        {"no centre", nullptr, {1, &low, 1, &top}, &down, 44},
        {"a centre at NaN", &nanCentre, {1, &low, 1, &top}, &down, 44},
        {"an axis that is no unit vector", &centre, {1, &low, 1, &top}, &slanted, 44},
        {"an axis at NaN", &centre, {1, &low, 1, &top}, &nanAxis, 44},
        {"no axis", &centre, {1, &low, 1, &top}, nullptr, 44},
        {"an offset side code", &centre, {1, &low, 1, &top}, &down, 1},
        {"an unknown kind", &centre, {3, &low, 1, &top}, &down, 44},
        {"no to record", &centre, {1, &low, 1, nullptr}, &down, 44},
        {"a plane at NaN", &centre, {1, &nanPlane, 1, &top}, &down, 44},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        FsHoleLimitPair pair = row.pair;
        int code = row.code;
        EXPECT_EQ(FsHoleFromTo(row.centre, &pair, row.axis, &code), E_INVALIDARG);
        EXPECT_EQ(pair.fromLimit, row.pair.fromLimit);
    }
    // A null pair or null code cannot be a row of the table, because the loop passes the addresses
    // of its own locals for both.
    int code = 44;
    EXPECT_EQ(FsHoleFromTo(&centre, nullptr, &down, &code), E_INVALIDARG);
    FsHoleLimitPair pair = rows[0].pair;
    EXPECT_EQ(FsHoleFromTo(&centre, &pair, &down, nullptr), E_INVALIDARG);
    GM_ENTITY_delete(1, &block);
}

}  // namespace
