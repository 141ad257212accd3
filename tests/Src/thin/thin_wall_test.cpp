// The thin wall on a 40 x 30 x 20 block: wall volumes against the closed
// forms for every side, face sets and routes, the input refusals with the
// part left as it was, names of the walls, and the thickness dimension.
#include "thin/ThinWall.h"

#include <coreutil/diagnostics.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "result_faults.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// Hollows a 40 x 30 x 20 block in a host document and compares the body with volumes and face
// counts worked out by hand. The fixture builds the block, fills an argument table with side,
// thickness, open faces and face sets, and recomputes a feature that carries the table; some
// checks call the body-level entry directly instead. Faces are looked up by position on the live
// body, so a test must pick them before the recompute that changes the body. The fixture holds the
// selections, values and features that the tables refer to.
constexpr double kBlockVolume = 40 * 30 * 20;
constexpr int kTypeShellFeature = 8;

// The middle of the face's bounding box (three minima, then three maxima), not its centroid. The
// two agree for the plain rectangles of the block, and a rim with a hole in it still reports the
// middle of its outline.
GM_vector_t ThinFaceCentre(int face) {
    GM_box_t b{};
    GM_TOPOL_find_box(face, &b);
    return GM_vector_t{{(b.coord[0] + b.coord[3]) / 2, (b.coord[1] + b.coord[4]) / 2, (b.coord[2] + b.coord[5]) / 2}};
}

// One row of the volume table. An absent side leaves input 2 unset, and an absent bottom means
// that no face set is passed at all.
struct ThinWallCase {
    const char* what;
    std::optional<double> side;   // input 2 (absent: symmetric)
    double thickness;
    bool openTop;
    std::optional<double> bottom; // the bottom face's own thickness
    int version;                  // of a shell feature: 0 older hollow, 1 newer
    double volume;
    size_t faces;
};

// GoogleTest finds this by its name and argument types, and prints a failing row by its label
// instead of as raw bytes.
void PrintTo(const ThinWallCase& c, std::ostream* os) { *os << c.what; }

struct ThinWallFixture : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block;
    // Selection and Value return raw pointers; the references kept here let those pointers outlive
    // the local smart pointers they came from.
    std::vector<ComPtr<IUnknown>> keep;

    // The journal test also calls this by hand after replacing the document, so it must depend on
    // nothing but doc.
    void SetUp() override {
        block = AddBaseBlock(doc.Get(), 40, 30, 20);
        ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), kBlockVolume, 1e-6);
    }
    int Body() const { return doc->Part()->Body(); }
    // Picks the face whose box centre is nearest, with no limit on the distance: it answers 0 only
    // for a body without faces, and otherwise some face even if none lies at the point. On a tie
    // the first face listed wins.
    int FaceNear(double x, double y, double z) const {
        int best = 0;
        double bestD = 1e300;
        for (int f : AskTags(GM_BODY_ask_faces, Body())) {
            const GM_vector_t c = ThinFaceCentre(f);
            const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
            if (d < bestD) bestD = d, best = f;
        }
        return best;
    }
    int Top() const { return FaceNear(20, 15, 20); }
    int Bottom() const { return FaceNear(20, 15, 0); }
    // The cast goes through IJTopoProxy because that is the interface whose id Args stores beside
    // the pointer. An empty list is allowed and gives the selection that finds nothing.
    IUnknown* Selection(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Value(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
    // The inputs of a wall: side, thickness, open faces, face sets.
    std::unique_ptr<ArgTable> Args(std::optional<double> side, std::optional<double> thickness,
                                   const std::vector<int>& open,
                                   const std::vector<std::pair<double, std::vector<int>>>& sets, int count = 12) {
        // An absent side or thickness and an empty open list leave their slots unset, which
        // differs from passing a zero or an empty selection. Inputs 7 and 8 are parallel lists:
        // entry i of the first is the thickness of the faces in entry i of the second. The count
        // check keeps a table too short for slot 8 from being written past its end.
        auto a = std::make_unique<ArgTable>(count);
        // Input 1: the feature before, owner of the body to hollow.
        a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        if (side) a->Value(2, *side);
        if (thickness) a->Value(3, *thickness);
        if (!open.empty()) a->Set(4, Selection(open), IJTopoProxy::iid);
        std::vector<ArgTable::Ref> values, faces;
        for (const auto& [t, f] : sets) {
            values.push_back({Value(t), IJValue::iid, 0});
            faces.push_back({Selection(f), IJTopoProxy::iid, 0});
        }
        if (count > 8) a->List(7, values).List(8, faces);
        return a;
    }
    RecomputeResult Run(std::unique_ptr<ArgTable> args, int version = 1, const char* function = "JMThinwallAssocFunctionNew",
                        int type = kTypeShellFeature) {
        // A new feature is added for each run, and its own pointer has to go into input 0 before
        // the table is moved into SetRecompute, since args is empty afterwards.
        auto f = doc->AddFeature("thinwall", type, version);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(function, std::move(args));
        features.push_back(f);
        return doc->Recompute(f.Get());
    }
    // Holds the features of earlier runs for the life of the test; the journal test clears the
    // list before it drops their document.
    std::vector<ComPtr<HostFeature>> features;
};

struct ThinWallVolumes : ThinWallFixture, ::testing::WithParamInterface<ThinWallCase> {};

// Worked volumes: inside 2 with the top open leaves a cavity of 36 x 26 x 18, so 24000 - 16848 =
// 7152. Outside 2 gives 44 x 34 x 22 - 24000 = 8912. Symmetric 2 puts 1 on either side, 28224 -
// 20216 = 8008. The side is cut to a whole number, not rounded: 4.9 must give 7152, where 5 would
// give 8912. An open top gives 5 outer faces, 5 inner ones and a rim, 11 in all; a closed hollow
// gives 6 + 6.
const ThinWallCase kWallCases[] = {
    {"inside 2, top open", 4.0, 2, true, std::nullopt, 1, kBlockVolume - 36 * 26 * 18, 11},
    {"side 4.9 reads as inside", 4.9, 2, true, std::nullopt, 1, kBlockVolume - 36 * 26 * 18, 11},
    {"inside 2, older hollow", 4.0, 2, true, std::nullopt, 0, kBlockVolume - 36 * 26 * 18, 11},
    {"outside 2", 5.0, 2, true, std::nullopt, 1, 44 * 34 * 22 - kBlockVolume, 11},
    {"inside 2, bottom set 4", 4.0, 2, true, 4.0, 1, kBlockVolume - 36 * 26 * 16, 11},
    {"inside 2, bottom set 3", 4.0, 2, true, 3.0, 1, kBlockVolume - 36 * 26 * 17, 11},
    {"symmetric 2", 3.0, 2, true, std::nullopt, 1, 42 * 32 * 21 - 38 * 28 * 19, 11},
    {"no side input: symmetric", std::nullopt, 2, true, std::nullopt, 1, 42 * 32 * 21 - 38 * 28 * 19, 11},
    {"inside 2, nothing open", 4.0, 2, false, std::nullopt, 1, kBlockVolume - 36 * 26 * 16, 12},
};

}  // namespace

TEST_P(ThinWallVolumes, MatchTheClosedForm) {
    const ThinWallCase& c = GetParam();
    std::vector<std::pair<double, std::vector<int>>> sets;
    // Bottom() has to be asked here, while the body is still the plain block with one face at that
    // end.
    if (c.bottom) sets.push_back({*c.bottom, {Bottom()}});
    const std::vector<int> before = AskTags(GM_BODY_ask_faces, Body());
    const RecomputeResult r =
        Run(Args(c.side, c.thickness, c.openTop ? std::vector<int>{Top()} : std::vector<int>{}, sets), c.version);
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.resultEntity, Body());
    EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6 * c.volume);
    const std::vector<int> after = AskTags(GM_BODY_ask_faces, Body());
    EXPECT_EQ(after.size(), c.faces);
    // The faces that stay keep their tags; every face carries a name.
    size_t kept = 0;
    for (int f : before) kept += std::count(after.begin(), after.end(), f);
    // The open face loses its tag, so five of the six old tags remain; with nothing open all six
    // do.
    EXPECT_EQ(kept, c.openTop ? 5u : 6u);
    for (int f : after) EXPECT_TRUE(NmIsNamed(f)) << f;
}

INSTANTIATE_TEST_SUITE_P(ThinWall, ThinWallVolumes, ::testing::ValuesIn(kWallCases));

TEST_F(ThinWallFixture, RefusalsPostTheirCodeAndLeaveThePart) {
    struct Refusal {
        const char* what;
        std::optional<double> side;
        std::optional<double> thickness;
        bool openEdgesOnly;
        std::vector<std::pair<double, bool>> sets;  // thickness, set empty
        int error;
    };
    // Every row changes one thing about a wall that would otherwise succeed, so the code names
    // that one fault. The limit itself is refused: a thickness of exactly 1e-8 gives 24. A face
    // set has its own code for a bad thickness, 412. In the last row two walls of 16 need 32
    // across a width of 30, so they cross, although 40 - 32 still leaves 8 the other way.
    const Refusal refusals[] = {
        {"side 2", 2.0, 2.0, false, {}, 402},
        {"side 6", 6.0, 2.0, false, {}, 402},
        {"thickness exactly 1e-8", 4.0, 1e-8, false, {}, 24},
        {"NaN thickness", 4.0, kNaN, false, {}, 24},
        {"negative thickness", 4.0, -2.0, false, {}, 24},
        {"infinite thickness", 4.0, kInf, false, {}, 24},
        {"open faces that are edges", 4.0, 2.0, true, {}, 404},
        {"set thinner than 1e-8", 4.0, 2.0, false, {{0.9e-8, false}}, 412},
        {"set infinitely thick", 4.0, 2.0, false, {{kInf, false}}, 412},
        {"set of NaN thickness", 4.0, 2.0, false, {{kNaN, false}}, 412},
        // The host answers a selection that finds nothing with a failure:
        // the set's faces cannot be read.
        {"set that finds nothing", 4.0, 2.0, false, {{3.0, true}}, 409},
        {"walls that meet inside", 4.0, 16.0, false, {}, 418},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        // Taken afresh for each row. The rows share one block, which works because a refusal must
        // leave the part as it was.
        const PartState before = PartState::Of(Body());
        std::vector<int> open{Top()};
        // An edge of the top face is a valid selection of the wrong kind, so the refusal comes
        // from the kind of entity and not from an empty list.
        if (c.openEdgesOnly) open = {AskTags(GM_FACE_ask_edges, Top()).front()};
        std::vector<std::pair<double, std::vector<int>>> sets;
        for (const auto& [t, empty] : c.sets) sets.push_back({t, empty ? std::vector<int>{} : std::vector<int>{Bottom()}});
        const RecomputeResult r = Run(Args(c.side, c.thickness, open, sets));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        // Walls that meet may be reported as 418 or 419, and either is accepted; the other rows
        // must match exactly.
        if (c.error == 418) EXPECT_TRUE(r.featureError == 418 || r.featureError == 419) << r.featureError;
        else EXPECT_EQ(r.featureError, c.error);
        ExpectSamePart(before, PartState::Of(Body()));
    }
    // A wrong count posts once and fails.
    const RecomputeResult r = Run(Args(4.0, 2.0, {Top()}, {}, 11));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
}

TEST_F(ThinWallFixture, TheOlderFormNamesWallsFromTheirFaces) {
    // The same outside wall as in the volume table, 32912 - 24000 = 8912, reached through the
    // older function name with a feature of version 0.
    const RecomputeResult r = Run(Args(5.0, 2.0, {Top()}, {}), 0, "JMThinAssocFunction");
    ASSERT_EQ(r.status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 44 * 34 * 22 - kBlockVolume, 1e-3);
    for (int f : AskTags(GM_BODY_ask_faces, Body())) EXPECT_TRUE(NmIsNamed(f)) << f;
}

TEST_F(ThinWallFixture, ApiHandsOutEachWallWithItsFace) {
    TAG_LIST none, open;
    open.Add(Top());
    const std::vector<int> before = AskTags(GM_BODY_ask_faces, Body());
    int error = -1, n = 0;
    int *sources = nullptr, *walls = nullptr;
    // The two arrays come back in step, sources[i] being the old face and walls[i] the new face
    // made from it. The caller owns both and frees them with the kernel's own routine.
    ASSERT_EQ(JMApiThinWall(Body(), kThinWallInside, 2.0, 0, nullptr, nullptr, &none, 1, &open, nullptr, -1, 0,
                            &error, &n, &sources, &walls),
              S_OK);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(n, 5);
    // A source must be one of the old faces and a wall must not be, so the two arrays cannot have
    // been swapped.
    for (int i = 0; i < n; ++i) {
        EXPECT_NE(std::find(before.begin(), before.end(), sources[i]), before.end());
        EXPECT_EQ(std::find(before.begin(), before.end(), walls[i]), before.end());
        // Each inside wall lies 2 from its face, on the face's inner side.
        const GM_vector_t a = ThinFaceCentre(sources[i]), b = ThinFaceCentre(walls[i]);
        // The bottom moves straight up by 2. A side face runs z 0 to 20 with its middle at 10, its
        // wall z 2 to 20 with its middle at 11, so that distance is the root of 4 + 1, about 2.24.
        // The tolerance of 1.01 lets both through.
        EXPECT_NEAR(std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]), 2.0,
                    1.01) << i;  // the centres of side walls move 1 in z as well
    }
    GM_MEMORY_free(sources);
    GM_MEMORY_free(walls);
    EXPECT_NEAR(BodyVolume(Body()), kBlockVolume - 36 * 26 * 18, 1e-6);
}

// The hollow a wall takes follows the feature's type and version, as the
// kernel-call journal shows: the older hollow, or the newer one with the
// offset token of its version; no feature at all takes the older one.
TEST_F(ThinWallFixture, RouteFollowsTypeAndVersionInTheJournal) {
    // For the shell feature type the newer hollow starts at version 1, for types 51, 52 and 58 at
    // version 3. Type 3 takes the older one even at version 9.
    const struct {
        int type, version;
        const char* call;
        int token;  // of the newer hollow
    } rows[] = {
        {kTypeShellFeature, 0, "FuFaceHollow2", 0},     {kTypeShellFeature, 1, "FuFaceHollow3", 22150},
        {kTypeShellFeature, 2, "FuFaceHollow3", 22151}, {51, 2, "FuFaceHollow2", 0},
        {51, 3, "FuFaceHollow3", 22150},                {52, 2, "FuFaceHollow2", 0},
        {52, 3, "FuFaceHollow3", 22150},                {58, 2, "FuFaceHollow2", 0},
        {58, 3, "FuFaceHollow3", 22150},                {3, 9, "FuFaceHollow2", 0},
        {0, -1, "FuFaceHollow2", 0},  // no feature: the kernel-level entry
    };
    const std::string journal = JDiagnosticsDirectory() + "/kernel_calls.txt";
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " v" + std::to_string(row.version));
        // Features, selections and the block go before the document they belong to is replaced;
        // SetUp then builds a fresh block, so each row hollows an unhollowed body.
        features.clear();
        keep.clear();
        block.Reset();
        doc = HostDocument::Create();
        SetUp();
        // The old journal is removed and the flag set only after the block is built, so the file
        // holds the calls of this row's wall alone.
        std::remove(journal.c_str());
        setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
        if (row.version >= 0) {
            const RecomputeResult r = Run(Args(4.0, 2.0, {Top()}, {}), row.version, "JMThinwallAssocFunctionNew", row.type);
            EXPECT_EQ(r.status, S_OK);
        } else {
            TAG_LIST none, open;
            open.Add(Top());
            int error = -1, n = 0;
            int *sources = nullptr, *walls = nullptr;
            EXPECT_EQ(JMApiThinWall(Body(), kThinWallInside, 2.0, 0, nullptr, nullptr, &none, 1, &open, nullptr, -1, 0,
                                    &error, &n, &sources, &walls),
                      S_OK);
            GM_MEMORY_free(sources);
            GM_MEMORY_free(walls);
        }
        // Switched off before the checks, because the assertion on the number of hollows below can
        // leave the test early and would otherwise leave the flag set.
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        EXPECT_NEAR(BodyVolume(Body()), kBlockVolume - 36 * 26 * 18, 1e-6);
        // A journal that was never written opens as a failed stream, the loop reads nothing, and
        // the count below fails.
        std::ifstream in(journal);
        std::vector<std::string> hollows;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("FuFaceHollow", 0) == 0) hollows.push_back(line);
        ASSERT_EQ(hollows.size(), 1u);
        EXPECT_EQ(hollows[0].rfind(row.call, 0), 0u) << hollows[0];
        const std::string token = "offset_token=" + std::to_string(row.token);
        // For a row with token 0 the text searched for is "offset_token=0", and it must be absent;
        // for the others the exact token must be present.
        EXPECT_EQ(hollows[0].find(token) != std::string::npos, row.token != 0) << hollows[0];
    }
}

TEST(ThinWallDimension, PointSitsBehindTheFaceBySide) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto block = AddBaseBlock(doc.Get(), 40, 30, 20);
    ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const int body = doc->Part()->Body();
    int top = 0;
    // Of the block's faces only the top has its box centre at z 20; the sides lie at 10 and the
    // bottom at 0.
    for (int f : AskTags(GM_BODY_ask_faces, body))
        if (std::fabs(ThinFaceCentre(f).coord[2] - 20) < 1e-9) top = f;
    ASSERT_NE(top, 0);
    // The line runs 2 upwards from its origin, so the origin shows where the wall lies: symmetric
    // covers 19 to 21, outside 20 to 22 and inside 18 to 20. Sides 1 and 2 are accepted here,
    // although the wall function refuses side 2.
    struct SideCase {
        double side;
        double z;
    } sides[] = {{3, 19}, {2, 20}, {5, 20}, {1, 18}, {4, 18}};
    for (const SideCase& s : sides) {
        SCOPED_TRACE(s.side);
        HostLineRecord line{};
        HostPlaneRecord plane{};
        ASSERT_EQ(ComputeThinWallThicknessDimension(top, nullptr, 2.0, s.side, &line, &plane), S_OK);
        EXPECT_NEAR(line.origin[0], 20, 1e-9);
        EXPECT_NEAR(line.origin[1], 15, 1e-9);
        EXPECT_NEAR(line.origin[2], s.z, 1e-9);
        EXPECT_NEAR(line.direction[2], 1.0, 1e-12);
        EXPECT_EQ(line.start, 0.0);
        EXPECT_EQ(line.end, 2.0);
    }
    HostLineRecord line{};
    HostPlaneRecord plane{};
    // Side 0 and face tag 0 are each refused on their own, with the other inputs good.
    EXPECT_EQ(ComputeThinWallThicknessDimension(top, nullptr, 2.0, 0.0, &line, &plane), E_INVALIDARG);
    EXPECT_EQ(ComputeThinWallThicknessDimension(0, nullptr, 2.0, 3.0, &line, &plane), E_INVALIDARG);

    // Through the recompute function, onto a dimension object.
    auto dimension = doc->AddLineDimension();
    auto f = doc->AddFeature("thinwall dimension", kTypeShellFeature, 1);
    // Input 0 is the dimension that receives the line, input 1 the picked face, input 2 the
    // thickness and input 3 the side. Side 3 puts the origin at 19, as in the table above.
    auto a = std::make_unique<ArgTable>(4);
    auto picked = doc->AddSelection({top});
    a->Set(0, static_cast<IJLine*>(dimension.Get()), IJLine::iid);
    a->Set(1, static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid);
    a->Value(2, 2.0).Value(3, 3.0);
    a->AddFlags(0, AssocArgForceCompute);
    f->SetRecompute("JMCreateThicknessAutoDimensionForThinWall", std::move(a));
    EXPECT_EQ(doc->Recompute(f.Get()).status, S_OK);
    ASSERT_TRUE(dimension->HasLine());
    EXPECT_NEAR(dimension->Line().origin[2], 19, 1e-9);
    EXPECT_TRUE(dimension->HasPlane());
}

// A plate of 512 posts has far more faces than any fixed-size list would
// hold: 200 x 200 x 10 with posts r 3, 10 high (1030 faces), hollowed 1
// from below gives 47164 + 50 pi per post and 4 more faces per post. The
// posts are united in one kernel boolean, the wall made through the entry
// that takes a body.
TEST(ThinWallManyFaces, PlateOf512PostsHollowsWhole) {
    constexpr int kPosts = 512, kColumns = 23;
    constexpr double kSide = 200, kHeight = 10, kRadius = 3;
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto plate = AddBaseBlock(doc.Get(), kSide, kSide, kHeight);
    ASSERT_EQ(doc->Recompute(plate.Get()).status, S_OK);
    const int body = doc->Part()->Body();
    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    // Has to come before the posts are made, so that they are created with the plate's partition
    // current.
    ASSERT_EQ(GM_PARTITION_set_current(partition), GM_ERR_OK);
    std::vector<GM_tag_t> posts;
    // 200 / 24 is about 8.33, so posts of diameter 6 stay about 2.33 apart. 22 full rows hold 506
    // and the last 6 go into a 23rd, whose centres lie at about 191.7, still inside the plate.
    const double pitch = kSide / (kColumns + 1);
    for (int k = 0; k < kPosts; ++k) {
        const double x = pitch * (1 + k % kColumns), y = pitch * (1 + k / kColumns);
        const GM_CYL_sf_t cylinder{GM_axis2_t{{{x, y, 0}}, {{0, 0, 1}}, {{0, 0, 0}}}, kRadius};
        GM_tag_t post = 0;
        // The interval is measured along the axis from z 0, so a post covers z 10 to 20 and stands
        // on the plate's top face.
        ASSERT_EQ(GM_BODY_create_solid_cyl(&cylinder, GM_interval_t{{kHeight, 2 * kHeight}}, &post), GM_ERR_OK);
        posts.push_back(post);
    }
    GM_boolean_r_t united{};
    ASSERT_EQ(GM_BODY_boolean(body, kPosts, posts.data(), nullptr, nullptr, &united), GM_ERR_OK);
    // Releases what the result record holds; the united body goes on under the plate's own tag.
    GM_boolean_r_f(&united);
    ASSERT_EQ(AskTags(GM_BODY_ask_faces, body).size(), 6u + 2 * kPosts);  // 1030

    int bottom = 0;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        // Entry 5 is the top of the face's box. The bottom is the one face that lies wholly at z
        // 0, since the sides reach up to 10.
        if (b.coord[5] < 1e-9) bottom = f;
    }
    ASSERT_NE(bottom, 0);
    TAG_LIST none, open;
    open.Add(bottom);
    int error = -1, n = 0;
    int *sources = nullptr, *walls = nullptr;
    ASSERT_EQ(JMApiThinWall(body, kThinWallInside, 1.0, 0, nullptr, nullptr, &none, 1, &open, nullptr, -1, 0, &error,
                            &n, &sources, &walls),
              S_OK);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(n, 5 + 2 * kPosts);  // a wall for every face but the open one
    GM_MEMORY_free(sources);
    GM_MEMORY_free(walls);
    // Plate: 200 x 200 x 10 - 198 x 198 x 9 = 47164. Post: 90 pi outside, less a bore of radius 2
    // from z 9 to 19, 40 pi, leaves 50 pi.
    EXPECT_NEAR(BodyVolume(body), 47164 + 50 * kPi * kPosts, 1e-3);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, body).size(), 11u + 4 * kPosts);  // 2059
    EXPECT_TRUE(KernelBodyValid(body));
}
