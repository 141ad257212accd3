/*
 * Tests the geometric and bookkeeping helpers that features are built from. Most tests draw a
 * profile in a fresh document, pass its wire with a kernel test body to a helper, and compare the
 * answer with values that follow from the known sizes. The extent tests share one convention: flag
 * 0 means the profile lies within the target along the given direction, 1 that some of it misses.
 * Feature notes are kept outside the document, so the test that reads them clears them first.
 */
#include <entlist/taglist.h>
#include <featsvc/fs_helpers.h>

#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <gtest/gtest.h>

#include "tag_lists.h"

#include <cmath>
#include <vector>

using namespace tbhost;

namespace {

class Helpers : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    // A rectangle profile in the xy plane with corners (x0, y0) and (x1, y1).
    ComPtr<HostProfile> rectangle(double x0, double y0, double x1, double y1) {
        ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        // Runs counter-clockwise from (x0, y0), with each line starting where the one before it
        // ended and the last one returning to the start, so the wire is closed.
        p->Line({x0, y0, 0}, {x1, y0, 0}).Line({x1, y0, 0}, {x1, y1, 0}).Line({x1, y1, 0}, {x0, y1, 0}).Line({x0, y1, 0}, {x0, y0, 0});
        return p;
    }
    ComPtr<HostDocument> doc_;
};

TEST_F(Helpers, ProfileFrameIsStartPointAndStartTangent) {
    ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    // The frame comes from the start of the first curve. The arc starts at (1, 0) about the
    // origin, so its tangent there is at right angles to the radius: (0, 1, 0).
    p->Arc({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}).Line({-1, 0, 0}, {1, 0, 0});
    FsProfileFrame frame{};
    tagGUnitVector x{};
    ASSERT_EQ(FsAskProfilePlane(static_cast<IJProfileObject*>(p.Get()), &frame, &x, 0), S_OK);
    EXPECT_DOUBLE_EQ(frame.start.x, 1.0);
    EXPECT_NEAR(frame.tangent.y, 1.0, 1e-12);  // counter-clockwise about +z
    EXPECT_EQ(frame.ints[0], 2);
    EXPECT_EQ(frame.ints[1], 1);
    EXPECT_DOUBLE_EQ(x.x, 1.0);
    ComPtr<HostProfile> empty = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    // Without a curve there is no start point or tangent to report, so the call has to fail.
    EXPECT_TRUE(FAILED(FsAskProfilePlane(static_cast<IJProfileObject*>(empty.Get()), &frame, nullptr, 0)));
}

// Openness and end vertices come from one call. A closed wire has no ends and gives vertex 0,
// while an open one gives two real vertices in an order the test does not rely on.
TEST_F(Helpers, WireOpennessAndEndVertices) {
    ComPtr<HostProfile> closed = rectangle(0, 0, 1, 1);
    int open = -1, a = -1, b = -1;
    ASSERT_EQ(QX_WIRE_is_open(closed->Wire(), &open, &a, &b), GM_ERR_OK);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(QX_SHEET_fit_geometry(closed->Wire()), GM_ERR_OK);

    GM_vector_t pts[3] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}};
    GM_tag_t poly = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &poly), GM_ERR_OK);
    ASSERT_EQ(QX_WIRE_is_open(poly, &open, &a, &b), GM_ERR_OK);
    EXPECT_EQ(open, 1);
    tagGPosition pa{}, pb{};
    ASSERT_EQ(FsAskVertexPosition(a, &pa), GM_ERR_OK);
    ASSERT_EQ(FsAskVertexPosition(b, &pb), GM_ERR_OK);
    // The sum of the absolute differences is 1 + 1 = 2 whichever end comes first. With the middle
    // point (1, 0) as one of the ends it would be 1.
    EXPECT_NEAR(std::fabs(pa.x - pb.x) + std::fabs(pa.y - pb.y), 2.0, 1e-9);  // (0,0) and (1,1)
    // An open wire encloses no area, so no surface can be fitted into it.
    EXPECT_NE(QX_SHEET_fit_geometry(poly), GM_ERR_OK);
}

TEST_F(Helpers, ThroughAllLengthAndCoveringSheet) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    ComPtr<HostProfile> p = rectangle(0, 0, 1, 1);
    double length = 0;
    GM_box_t box{};
    ASSERT_EQ(FsAskThroughAllDistance(p->Wire(), block, &length, &box), GM_ERR_OK);
    // The block's diagonal is sqrt(14), about 3.742, so the length must be at least about 7.483.
    // Twice the diagonal lets a tool pass right through from wherever it starts near the body.
    EXPECT_GE(length, 2 * std::sqrt(1 + 4 + 9) - 1e-6);
    EXPECT_NEAR(box.coord[5], 3, 1e-6);

    HostPlaneRecord plane = MakePlaneRecord({0, 0, 1.5}, {0, 0, 1}, {1, 0, 0});
    int sheet = 0;
    ASSERT_EQ(FsMakeSheetCoveringBox(&plane, box.coord, 2.0, &sheet), GM_ERR_OK);
    int type = 0;
    GM_BODY_ask_type(sheet, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    // The coordinates hold the minimum corner in 0 to 2 and the maximum in 3 to 5. The sheet has
    // to reach past the block in x and y, while both its z values stay on the plane at 1.5.
    GM_box_t sb{};
    ASSERT_EQ(GM_TOPOL_find_box(sheet, &sb), GM_ERR_OK);
    EXPECT_LE(sb.coord[0], box.coord[0]);
    EXPECT_LE(sb.coord[1], box.coord[1]);
    EXPECT_GE(sb.coord[3], box.coord[3]);
    EXPECT_GE(sb.coord[4], box.coord[4]);
    EXPECT_NEAR(sb.coord[2], 1.5, 1e-6);
    EXPECT_NEAR(sb.coord[5], 1.5, 1e-6);
}

TEST_F(Helpers, ProfileAgainstAxisAndTarget) {
    ComPtr<HostProfile> p = rectangle(1, 0, 2, 1);
    tagGPosition origin{0, 0, 0};
    tagGUnitVector yAxis{0, 1, 0};
    tagGUnitVector v{};
    ASSERT_EQ(FsCheckProfileAgainstAxis(&origin, &yAxis, p->Wire(), &v), GM_ERR_OK);
    // The vector returned is normal to the profile's plane; either sense is accepted here.
    EXPECT_NEAR(std::fabs(v.z), 1.0, 1e-12);
    // This axis runs along x = 1.5, through the middle of a rectangle that spans x from 1 to 2.
    // Turning the profile about it would make the result cross itself.
    tagGPosition through{1.5, 0, 0};
    EXPECT_NE(FsCheckProfileAgainstAxis(&through, &yAxis, p->Wire(), &v), GM_ERR_OK);
    tagGPosition above{0, 0, 1};
    EXPECT_NE(FsCheckProfileAgainstAxis(&above, &yAxis, p->Wire(), &v), GM_ERR_OK);  // not in the plane

    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &block), GM_ERR_OK);
    tagGUnitVector z{0, 0, 1};
    int wire = p->Wire(), flag = -1;
    ASSERT_EQ(FsComputeExtentToTarget(block, &wire, 1, nullptr, &z, &z, nullptr, 0, &flag), GM_ERR_OK);
    EXPECT_EQ(flag, 0);
    // Spans x from -1 to 5 over a block that spans 0 to 4, so it sticks out on both sides.
    ComPtr<HostProfile> wide = rectangle(-1, 0, 5, 1);
    wire = wide->Wire();
    ASSERT_EQ(FsComputeExtentToTarget(block, &wire, 1, nullptr, &z, &z, nullptr, 0, &flag), GM_ERR_OK);
    EXPECT_EQ(flag, 1);
}

TEST_F(Helpers, ExtentToTargetFollowsTheTargetsGeometryNotItsBox) {
    // An L-shaped target: a 4 x 4 x 4 block without its corner x, y in [2, 4].
    GM_tag_t block = 0, corner = 0, transf = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &block), GM_ERR_OK);
    // The cutter is taller than the block on purpose. Moved by (2, 2, -1) it spans z from -1 to 5
    // against the block's 0 to 4, so it cuts right through and has no top or bottom face lying on
    // one of the block's.
    ASSERT_EQ(GM_TEST_make_block(2, 2, 6, &corner), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{2, 2, -1}}, &transf), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(corner, transf, 1e-8, nullptr, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_BODY_subtract_bodies(block, 1, &corner, &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);

    tagGUnitVector z{0, 0, 1};
    // A profile lying on the outline still counts as within. The two rows at the missing corner
    // are what a test against the bounding box alone would get wrong, as both profiles lie inside
    // x, y in [0, 4].
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        int flag;
    } cases[] = {
        {"over the solid arm", 0.5, 0.5, 1.5, 3.5, 0},
        {"on the arm's outline", 0, 0, 2, 4, 0},
        {"over the missing corner, inside the box", 2.5, 2.5, 3.5, 3.5, 1},
        {"reaching into the missing corner", 1, 1, 3, 3, 1},
        {"beyond the box", -1, 0, 5, 1, 1},
    };
    for (const Case& c : cases) {
        ComPtr<HostProfile> p = rectangle(c.x0, c.y0, c.x1, c.y1);
        int wire = p->Wire(), flag = -1;
        ASSERT_EQ(FsComputeExtentToTarget(block, &wire, 1, nullptr, &z, &z, nullptr, 0, &flag), GM_ERR_OK) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
    ComPtr<HostProfile> p = rectangle(0.5, 0.5, 1.5, 1.5);
    int wire = p->Wire(), flag = -1;
    const double nan = std::nan("");
    // A direction without length or with a coordinate that is not finite cannot define a line, so
    // it is refused as an argument error instead of giving a flag.
    tagGUnitVector bad[] = {{0, 0, 0}, {nan, 0, 1}, {0, INFINITY, 0}};
    for (const tagGUnitVector& d : bad)
        EXPECT_EQ(FsComputeExtentToTarget(block, &wire, 1, nullptr, &d, &d, nullptr, 0, &flag), GM_ERR_bad_argument);
}

// Lines through a profile are measured against the faces of the target
// asked about only: after a profile over one block, the same profile is
// beyond a second block standing apart, also once the first block is gone,
// and a profile over the second block is within it.
TEST_F(Helpers, ExtentToTargetMeetsOnlyTheFacesOfItsTarget) {
    GM_tag_t first = 0, second = 0, transf = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &first), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &second), GM_ERR_OK);
    // Moves the second block to x from 10 to 14, leaving a gap of 6 between the two.
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{10, 0, 0}}, &transf), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(second, transf, 1e-8, nullptr, nullptr), GM_ERR_OK);
    ComPtr<HostProfile> overFirst = rectangle(0.5, 0.5, 1.5, 1.5), overSecond = rectangle(10.5, 0.5, 11.5, 1.5);
    tagGUnitVector z{0, 0, 1};
    // Uses EXPECT because ASSERT needs a function returning void. If the call fails without
    // writing, the flag stays -1 and matches neither expected answer.
    auto flagOf = [&](GM_tag_t target, HostProfile* p) {
        int wire = p->Wire(), flag = -1;
        EXPECT_EQ(FsComputeExtentToTarget(target, &wire, 1, nullptr, &z, &z, nullptr, 0, &flag), GM_ERR_OK);
        return flag;
    };
    EXPECT_EQ(flagOf(first, overFirst.Get()), 0);
    EXPECT_EQ(flagOf(second, overFirst.Get()), 1);
    EXPECT_EQ(flagOf(second, overSecond.Get()), 0);
    // Asked again after the second block, so that nothing remembered from that target can change
    // the answer for the first.
    EXPECT_EQ(flagOf(first, overFirst.Get()), 0);
    ASSERT_EQ(GM_ENTITY_delete(1, &first), GM_ERR_OK);
    EXPECT_EQ(flagOf(second, overFirst.Get()), 1);
    EXPECT_EQ(flagOf(second, overSecond.Get()), 0);
}

// A target that is no body is refused with what is wrong with it, before
// the profile is read; a body the profile reaches beyond is no error.
TEST_F(Helpers, ExtentToTargetRefusesATargetThatIsNoBody) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &block), GM_ERR_OK);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, block);
    ASSERT_FALSE(faces.empty());
    // A live entity of the wrong kind, which must be told apart from a tag that names nothing:
    // GM_ERR_wrong_class against GM_ERR_bad_tag.
    const GM_tag_t face = faces[0];
    ComPtr<HostProfile> p = rectangle(0.5, 0.5, 1.5, 1.5);
    const int goodWire = p->Wire(), noWire = 987654321;
    tagGUnitVector z{0, 0, 1};
    const struct {
        const char* name;
        GM_tag_t target;
        int wire;
        int err;
    } cases[] = {
        {"no entity", 987654320, goodWire, GM_ERR_bad_tag},
        {"no entity, nor a profile", 987654320, noWire, GM_ERR_bad_tag},
        {"a face", face, goodWire, GM_ERR_wrong_class},
        {"a body, but no profile", block, noWire, GM_ERR_bad_tag},
        {"a body", block, goodWire, GM_ERR_OK},
    };
    for (const auto& c : cases) {
        int wire = c.wire, flag = -1;
        EXPECT_EQ(FsComputeExtentToTarget(c.target, &wire, 1, nullptr, &z, &z, nullptr, 0, &flag), c.err) << c.name;
    }
}

TEST_F(Helpers, FaceDataLinesAndAttributes) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    int n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(block, &n, &faces), GM_ERR_OK);
    // Copied because the array belongs to the kernel's allocator and is freed at once, while the
    // tags are used down to the end of the test.
    std::vector<int> f(faces, faces + n);
    GM_MEMORY_free(faces);
    int top = 0, bottom = 0;
    for (int face : f) {
        tagGPosition p{};
        tagGUnitVector nrm{};
        ASSERT_EQ(FsAskFacePointAndNormal(face, &p, &nrm), GM_ERR_OK);
        // The normals of this block have a z of 1, 0 or -1, so 0.5 separates the top and bottom
        // from the sides with room for rounding.
        if (nrm.z > 0.5) top = face;
        if (nrm.z < -0.5) bottom = face;
    }
    ASSERT_TRUE(top && bottom);
    HostPlaneRecord from = MakePlaneRecord({0, 0, -1}, {0, 0, -1}, {1, 0, 0});
    tagGUnitVector dir{};
    double extra = 0;
    ASSERT_EQ(FsMakeFromToTool(0, top, &from, nullptr, &dir, &extra), GM_ERR_OK);
    EXPECT_NEAR(dir.z, 1.0, 1e-12);   // turned towards the face
    EXPECT_NEAR(extra, 4.0, 1e-6);    // from z = -1 to the face at z = 3
    // Points down in spite of its name. The direction expected back is the one from the bottom
    // face to the top face, +z.
    tagGUnitVector up{0, 0, -1};
    ASSERT_EQ(FsAttachExtentFaceData(bottom, top, &up, &dir), GM_ERR_OK);
    EXPECT_NEAR(dir.z, 1.0, 1e-12);

    tagGPosition p{1, 2, 3};
    tagGUnitVector d{0, 1, 0};
    int line = 0;
    double span[2] = {0, 0};
    ASSERT_EQ(FsMakeLineCurve(&p, &d, &line, span), GM_ERR_OK);
    ASSERT_NE(line, 0);
    EXPECT_LT(span[0], -1000.0);  // crosses the model box both ways
    EXPECT_GT(span[1], 1000.0);
    const tagGUnitVector zero{0, 0, 0};
    int none = -1;
    // A zero vector gives the line no direction. The output is reset from -1 to 0, so a caller is
    // not left with a tag that looks usable.
    EXPECT_EQ(FsMakeLineCurve(&p, &zero, &none, span), GM_ERR_bad_argument);
    EXPECT_EQ(none, 0);
    GM_vector_t at{};
    ASSERT_EQ(GM_CURVE_eval(line, 2.0, 0, &at), GM_ERR_OK);
    EXPECT_NEAR(at.coord[1], 4.0, 1e-12);  // parameterised by distance

    int mark = 0;
    ASSERT_TRUE(FuGetMarkAttdef(&mark));
    int carrier = -1, any = -1, all = -1;
    // Answers with the tag of an entity that carries the attribute, or 0 when there is none, not
    // with a yes or no. It also takes the count before the array, the other way round from the two
    // helpers below.
    ASSERT_EQ(FsEntitiesCarryAttribute(n, f.data(), mark, &carrier), GM_ERR_OK);
    EXPECT_EQ(carrier, 0);
    GM_tag_t a = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(f[2], mark, &a), GM_ERR_OK);
    FsEntitiesCarryAttribute(n, f.data(), mark, &carrier);
    EXPECT_EQ(carrier, f[2]);
    FsAnyEntityHasAttribute(f.data(), n, mark, &any);
    FsAllEntitiesHaveAttribute(f.data(), n, mark, &all);
    EXPECT_EQ(any, 1);
    EXPECT_EQ(all, 0);
    // A list holding just the marked face turns the answer to 1, which shows that the 0 above came
    // from the unmarked faces.
    FsAllEntitiesHaveAttribute(&f[2], 1, mark, &all);
    EXPECT_EQ(all, 1);

    tagGUnitVector u1{0, 0, 1}, u2{0, 0, -1};
    EXPECT_EQ(FsAreVectorsParallel(&u1, &u1), 1);
    // Opposite directions do not count as parallel here: the vectors must also point the same way.
    EXPECT_EQ(FsAreVectorsParallel(&u1, &u2), 0);

    GM_boolean_o10_t o{};
    FsInitBooleanOptions(&o, 15902);
    EXPECT_EQ(o.o_t_version, 10);
    EXPECT_EQ(o.function, 15902);
    EXPECT_EQ(o.tokens[5], 23160);
    GM_boolean_r_t r;
    FsInitBooleanResults(&r);
    // A record that was initialised but not filled can be freed, so callers can use one clean-up
    // path whether or not the operation ran.
    EXPECT_EQ(FsFreeBooleanResults(&r), GM_ERR_OK);
    GM_track_r_t t;
    FsInitTrackRecord(&t);
    EXPECT_EQ(FsFreeTrackRecord(&t), GM_ERR_OK);
}

}  // namespace

namespace {

TEST_F(Helpers, HostNotesAndFaceFrames) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 1, &block), GM_ERR_OK);
    ComPtr<HostProfile> onTop = doc_->AddProfile(MakePlaneRecord({0, 0, 1}, {0, 0, 1}, {1, 0, 0}));
    // A triangle in the plane z = 1, inside the top face of the 2 x 2 x 1 block.
    onTop->Line({0.5, 0.5, 1}, {1, 0.5, 1}).Line({1, 0.5, 1}, {1, 1, 1}).Line({1, 1, 1}, {0.5, 0.5, 1});
    HostProfileGeometry* g = nullptr;
    ASSERT_EQ(static_cast<IJProfileObject*>(onTop.Get())->GetGeometry(&g), S_OK);
    tagGUnitVector up{0, 0, 1}, down{0, 0, -1};
    EXPECT_EQ(FsAskFaceFrame(block, g, &up), 1);
    // Same profile and same face; reversing the direction is enough to turn the answer to 0.
    EXPECT_EQ(FsAskFaceFrame(block, g, &down), 0);
    // The geometry record is handed over to the caller, who frees it with std::free and not with
    // the kernel's GM_MEMORY_free.
    std::free(g);
    EXPECT_EQ(FsCanAcceptStatus(6, nullptr), 1);
    EXPECT_EQ(FsCanAcceptStatus(0, nullptr), 0);

    FsClearFeatureNotes();
    ComPtr<HostFeature> f = doc_->AddFeature("Cut", 4, 1);
    // A set, so the ids are stored in ascending order: 7 and 3 are noted as 3 and 7.
    std::set<int> ids{7, 3};
    EXPECT_EQ(FsUpdateFeatureFaceData(f->GetUnknown(), &ids, 0), S_OK);
    FsNoteFeatureFallback(f->GetUnknown());
    std::vector<FsFeatureNote> notes = FsGetFeatureNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].kind, FsFeatureNote::FaceData);
    EXPECT_EQ(notes[0].ids, (std::vector<int>{3, 7}));
    EXPECT_EQ(notes[1].kind, FsFeatureNote::Fallback);
    EXPECT_EQ(notes[1].feature, f->GetUnknown());
    EXPECT_EQ(QX_BODY_post_process(block), GM_ERR_OK);
}

}  // namespace

namespace {

// On a block the expected count is 1 + 4 + 4 = 9; the opposite face shares no edge with the chosen
// one and stays out.
TEST(FsBlendHelpers, BlendEntitiesAroundAFace) {
    int b = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 3, 2, &b), GM_ERR_OK);
    int n = 0;
    int* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(b, &n, &faces), GM_ERR_OK);
    const int face = faces[0];
    GM_MEMORY_free(faces);
    TAG_LIST around;
    ASSERT_EQ(FsCollectBlendEntities(face, &around), S_OK);
    // The face, its four edges and its four neighbours, each once.
    EXPECT_EQ(around.ValidCount(), 9);
    EXPECT_EQ(around[0], face);
    // The helper works from a face, so a body's tag is refused even though it is a valid entity.
    EXPECT_EQ(FsCollectBlendEntities(b, &around), E_INVALIDARG);
}

}  // namespace
