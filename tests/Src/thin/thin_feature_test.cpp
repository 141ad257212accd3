// The staged thin feature on two parts: a 60 x 40 x 10 base with a 20 x 20 x
// 20 boss (32,000), hollowed behind the boss's sides and open top; and a
// 40 x 30 x 20 block whose sides and open top are walls closed by a 3 mm
// bottom cap. The recompute as a host drives it (volumes, faces, validity,
// input codes with the part unchanged), the stages called directly, the
// attribute vocabulary and the cap sheets.
#include "thin/ThinFeature.h"

#include <coreutil/diagnostics.h>
#include <coreutil/stopwatch.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_solid_faces.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_testkit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "partition_snapshot.h"
#include "tag_lists.h"
#include "test_numbers.h"
#include "frame/Platform.h"

using namespace tbhost;

namespace {

constexpr double kBossPart = 60 * 40 * 10 + 20 * 20 * 20;          // 32,000
constexpr double kBossHollowed = kBossPart - 16 * 16 * 20;         // 26,880
constexpr double kBox = 40 * 30 * 20;                              // 24,000
constexpr double kBoxHollowed = kBox - 36 * 26 * 17;               // 8,088

GM_vector_t Centre(int topol) {
    GM_box_t b{};
    GM_TOPOL_find_box(topol, &b);
    return GM_vector_t{{(b.coord[0] + b.coord[3]) / 2, (b.coord[1] + b.coord[4]) / 2, (b.coord[2] + b.coord[5]) / 2}};
}

struct ThinPart : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> base, boss;
    IJValue* bossHeight = nullptr;
    std::vector<ComPtr<IUnknown>> keep;
    std::vector<ComPtr<HostFeature>> features;

    int Body() const { return doc->Part()->Body(); }
    int FaceNear(double x, double y, double z) const {
        int best = 0;
        double bestD = 1e300;
        for (int f : AskTags(GM_BODY_ask_faces, Body())) {
            const GM_vector_t c = Centre(f);
            const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
            if (d < bestD) bestD = d, best = f;
        }
        return best;
    }
    void MakeBossPart() {
        base = AddBaseBlock(doc.Get(), 60, 40, 10);
        ASSERT_EQ(doc->Recompute(base.Get()).status, S_OK);
        auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Line({20, 10, 10}, {40, 10, 10});
        p->Line({40, 10, 10}, {40, 30, 10});
        p->Line({40, 30, 10}, {20, 30, 10});
        p->Line({20, 30, 10}, {20, 10, 10});
        boss = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(boss.Get()), IJFeature::iid);
        auto target = doc->AddPartTarget();
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(target.Get())));
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 20);
        bossHeight = args->ValueAt(6);
        boss->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(doc->Recompute(boss.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), kBossPart, 1e-6);
    }
    void MakeBox() {
        base = AddBaseBlock(doc.Get(), 40, 30, 20);
        ASSERT_EQ(doc->Recompute(base.Get()).status, S_OK);
    }
    // The boss's four sides and its top.
    std::vector<int> BossSides() const {
        return {FaceNear(20, 20, 20), FaceNear(40, 20, 20), FaceNear(30, 10, 20), FaceNear(30, 30, 20)};
    }
    int BossTop() const { return FaceNear(30, 20, 30); }
    int BaseTop() const { return FaceNear(30, 20, 10); }
    std::vector<int> BoxSides() const {
        return {FaceNear(0, 15, 10), FaceNear(40, 15, 10), FaceNear(20, 0, 10), FaceNear(20, 30, 10)};
    }
    int BoxTop() const { return FaceNear(20, 15, 20); }
    // The box's x = 40 side put on a B-surface of the same plane.
    void MakeBsurfSide() {
        const int side = FaceNear(40, 15, 10);
        int plane = 0, bsurf = 0;
        ASSERT_EQ(GM_FACE_ask_surf(side, &plane), GM_ERR_OK);
        GM_uvbox_t box{};
        ASSERT_EQ(GM_FACE_find_uvbox(side, &box), GM_ERR_OK);
        GM_logical_t exact = 0;
        ASSERT_EQ(GM_SURF_make_bsurf(plane, box, 1e-6, &bsurf, &exact), GM_ERR_OK);
        // the plane detached, the B-surface attached in its place
        ASSERT_EQ(GM_TOPOL_detach_geom(1, &side), GM_ERR_OK);
        GM_ENTITY_delete(1, &plane);
        ASSERT_EQ(GM_FACE_attach_surfs(1, &side, &bsurf), GM_ERR_OK);
        int surf = 0, cls = 0;
        ASSERT_EQ(GM_FACE_ask_surf(side, &surf), GM_ERR_OK);
        ASSERT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
        ASSERT_EQ(cls, GM_CLASS_bsurf);
        ASSERT_NEAR(BodyVolume(Body()), kBox, 1e-6);
    }
    // A plate 2 thick of its own in the part's partition, under the box (z =
    // -5 ... -3), 40 x 30 or size x size about the box's axis; answers its
    // top face.
    int PlateBelow(int* plate, double size = 0) {
        GM_tag_t shift = 0;
        *plate = 0;
        const double dx = size > 0 ? size : 40, dy = size > 0 ? size : 30;
        const double faceZ = size < 0 ? -5 : -3;
        const GM_vector_t at{{(40 - dx) / 2, (30 - dy) / 2, -5}};
        if (GM_TEST_make_block(dx, dy, 2, plate) || GM_TRANSF_create_translation(at, &shift) ||
            GM_BODY_transform(*plate, shift, 1e-6, nullptr, nullptr))
            return 0;
        // named as a feature of the part names its body
        auto owner = doc->AddFeature("plate", 1, 1);
        features.push_back(owner);
        int id = 0;
        if (NmGetFeatureId(static_cast<IJFeature*>(owner.Get()), &id) != S_OK ||
            NmNameResultBody(doc->Domain(), *plate, id, 1, 1) < 0)
            return 0;
        for (int f : AskTags(GM_BODY_ask_faces, *plate))
            if (std::fabs(Centre(f).coord[2] - faceZ) < 1e-9) return f;
        return 0;
    }
    int BoxBottom() const { return FaceNear(20, 15, 0); }

    IUnknown* Selection(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    // A selection whose stored path finds nothing.
    IUnknown* Lost() {
        auto s = doc->AddSelection({});
        s->SetPath({0x4e, 0x6f, 0x6e, 0x65});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Value(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
    struct Inputs {
        std::vector<std::optional<double>> thicknesses;             // null: element without object
        std::vector<std::optional<std::vector<int>>> groups;        // null: element without object
        std::optional<std::vector<int>> open;
        std::vector<double> capThicknesses;
        std::vector<std::optional<std::vector<int>>> caps;
        bool noThicknessList = false;
        bool noGroupList = false;
        int count = 11;
        std::function<void(ArgTable&, ThinPart&)> patch;
    };
    std::unique_ptr<ArgTable> Args(const Inputs& in) {
        auto a = std::make_unique<ArgTable>(in.count);
        HostFeature* owner = boss ? boss.Get() : base.Get();
        a->Set(1, static_cast<IJBodyOwner*>(owner), IJBodyOwner::iid);
        std::vector<ArgTable::Ref> values, groups, capValues, capGroups;
        for (const auto& t : in.thicknesses) values.push_back({t ? Value(*t) : nullptr, IJValue::iid, 0});
        for (const auto& g : in.groups) groups.push_back({g ? Selection(*g) : nullptr, IJTopoProxy::iid, 0});
        for (double c : in.capThicknesses) capValues.push_back({Value(c), IJValue::iid, 0});
        for (const auto& g : in.caps) capGroups.push_back({g ? Selection(*g) : nullptr, IJTopoProxy::iid, 0});
        if (in.count < 11) return a;
        if (!in.noThicknessList) a->List(3, values);
        if (!in.noGroupList) a->List(4, groups);
        if (in.open) a->Set(5, Selection(*in.open), IJTopoProxy::iid);
        a->List(6, capValues).List(7, capGroups);
        if (in.patch) in.patch(*a, *this);
        return a;
    }
    ComPtr<HostFeature> last;
    RecomputeResult Run(const Inputs& in, int version = 1) {
        last = doc->AddFeature("thinfeature", 0, version);
        auto args = Args(in);
        args->Set(0, last->GetUnknown(), IJFeature::iid);
        if (in.patch) in.patch(*args, *this);
        last->SetRecompute("JMThinFeatureAssocFunc", std::move(args));
        features.push_back(last);
        return doc->Recompute(last.Get());
    }
    Inputs BossInputs() const {
        Inputs in;
        std::vector<int> faces = BossSides();
        faces.push_back(BossTop());
        in.thicknesses = {2.0};
        in.groups = {faces};
        in.open = std::vector<int>{BossTop()};
        return in;
    }
    Inputs BoxInputs() const {
        Inputs in;
        std::vector<int> faces = BoxSides();
        faces.push_back(BoxTop());
        in.thicknesses = {2.0};
        in.groups = {faces};
        in.open = std::vector<int>{BoxTop()};
        in.capThicknesses = {3.0};
        in.caps = {std::vector<int>{BoxBottom()}};
        return in;
    }
};

// No thin attribute, hollow flag or temporary mark is left on the body.
void ExpectNoThinAttributes(int body) {
    for (pf::ThinAttdef d : {pf::ThinAttdef::Offset, pf::ThinAttdef::Code, pf::ThinAttdef::ThickFace,
                             pf::ThinAttdef::Neighbour, pf::ThinAttdef::Cap}) {
        std::vector<int> attribs;
        pf::PartAskAllAttribs(body, pf::GetThinAttdef(d), attribs);
        EXPECT_TRUE(attribs.empty()) << "thin attribute left";
    }
    for (pf::Attdef d : {pf::Attdef::Mark, pf::Attdef::Keep, pf::Attdef::TempFace, pf::Attdef::TempBody}) {
        std::vector<int> attribs;
        pf::PartAskAllAttribs(body, pf::GetAttdef(d), attribs);
        EXPECT_TRUE(attribs.empty()) << "temporary mark left";
    }
}

// The body has the volume and face count given and passes the kernel's check.
void ExpectThinPartBody(int body, double volume, std::size_t faces) {
    EXPECT_NEAR(BodyVolume(body), volume, 1e-6);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, body).size(), faces);
    EXPECT_TRUE(KernelBodyValid(body));
}

}  // namespace

// ---- the recompute -------------------------------------------------------------------

TEST_F(ThinPart, BossIsHollowedBehindItsSidesByTheDirectRoute) {
    MakeBossPart();
    const RecomputeResult r = Run(BossInputs(), 0);
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.resultEntity, Body());
    ExpectThinPartBody(Body(), kBossHollowed, 16u);
    ExpectNoThinAttributes(Body());
    // a stored version 0 that passed at the first attempt is written as 1
    int version = -1;
    last->GetVersion(&version);
    EXPECT_EQ(version, 1);
}

TEST_F(ThinPart, BossStagesGiveTheSameWall) {
    MakeBossPart();
    using Stage = int (*)(int, int, const double*, const int*, const TAG_LIST&, const TAG_LIST&, int, const double*,
                          const int*, const TAG_LIST&, IUnknown*, unsigned, JMBooleanFeatureStopWatch*);
    const Stage hollow = JMThinFeatureHollowStage;
    const Stage section = JMThinFeatureSectionStage;
    for (const char* which : {"sheet", "hollow", "section"}) {
        SCOPED_TRACE(which);
        int mark = 0, partition = 0;
        GM_ENTITY_ask_partition(Body(), &partition);
        GM_PARTITION_make_pmark(partition, &mark);
        std::vector<int> faces = BossSides();
        faces.push_back(BossTop());
        TAG_LIST thick, open, caps;
        for (int f : faces) thick.Add(f);
        open.Add(BossTop());
        const double t[] = {2.0};
        const int n[] = {5};
        JMBooleanFeatureStopWatch watch;
        int err = 0;
        if (std::string(which) == "sheet")
            err = JMThinFeatureSheetStage(Body(), 1, t, n, thick, open, 0, nullptr, nullptr, caps, nullptr,
                                          static_cast<unsigned>(-1), &watch, 1);
        else
            err = (std::string(which) == "hollow" ? hollow : section)(Body(), 1, t, n, thick, open, 0, nullptr,
                                                                       nullptr, caps, nullptr,
                                                                       static_cast<unsigned>(-1), &watch);
        EXPECT_EQ(err, 0);
        ExpectThinPartBody(Body(), kBossHollowed, 16u);
        ExpectNoThinAttributes(Body());
        EXPECT_EQ(PartitionBodies(partition).size(), 1u) << "no sheet or thin body left";
        GM_PMARK_goto(mark);
        GM_PMARK_delete(mark);
        ASSERT_NEAR(BodyVolume(Body()), kBossPart, 1e-6);
    }
}

struct InputCase {
    const char* what;
    int featureError;
    std::function<void(ThinPart::Inputs&, const ThinPart&)> change;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.what; }

struct ThinInputs : ThinPart, ::testing::WithParamInterface<InputCase> {};

const InputCase kInputCases[] = {
    {"no thickness list", 2560, [](ThinPart::Inputs& in, const ThinPart&) { in.noThicknessList = true; }},
    {"thickness without object", 2560, [](ThinPart::Inputs& in, const ThinPart&) { in.thicknesses = {std::nullopt}; }},
    {"thickness 0", 2561, [](ThinPart::Inputs& in, const ThinPart&) { in.thicknesses = {0.0}; }},
    {"thickness 1e-9", 2561, [](ThinPart::Inputs& in, const ThinPart&) { in.thicknesses = {1e-9}; }},
    {"thickness -2", 2561, [](ThinPart::Inputs& in, const ThinPart&) { in.thicknesses = {-2.0}; }},
    {"thickness NaN", 2560, [](ThinPart::Inputs& in, const ThinPart&) { in.thicknesses = {std::nan("")}; }},
    {"no group list", 2562, [](ThinPart::Inputs& in, const ThinPart&) { in.noGroupList = true; }},
    {"group without object", 2562, [](ThinPart::Inputs& in, const ThinPart&) { in.groups = {std::nullopt}; }},
    {"a later group adds only faces taken", 2563,
     [](ThinPart::Inputs& in, const ThinPart& p) {
         in.thicknesses.push_back(3.0);
         in.groups.push_back(std::vector<int>{p.BossSides()[0]});
     }},
    {"counts of 3 and 4 differ", 2570, [](ThinPart::Inputs& in, const ThinPart&) { in.thicknesses.push_back(3.0); }},
    {"counts of 6 and 7 differ", 2571, [](ThinPart::Inputs& in, const ThinPart&) { in.capThicknesses = {1.0}; }},
    {"thickness infinite", 2560, [](ThinPart::Inputs& in, const ThinPart&) { in.thicknesses = {HUGE_VAL}; }},
    {"open faces no proxy", 2564,
     [](ThinPart::Inputs& in, const ThinPart&) {
         in.patch = [](ArgTable& a, ThinPart& p) { a.Set(5, p.Value(1.0), IJTopoProxy::iid); };
     }},
    {"open faces found nowhere", 2565,
     [](ThinPart::Inputs& in, const ThinPart&) {
         in.patch = [](ArgTable& a, ThinPart& p) { a.Set(5, p.Lost(), IJTopoProxy::iid); };
     }},
    {"cap thickness NaN", 2566,
     [](ThinPart::Inputs& in, const ThinPart& p) {
         in.capThicknesses = {std::nan("")};
         in.caps = {std::vector<int>{p.BaseTop()}};
     }},
    {"cap group no proxy", 2568,
     [](ThinPart::Inputs& in, const ThinPart&) {
         in.patch = [](ArgTable& a, ThinPart& p) {
             a.List(6, {{p.Value(1.0), IJValue::iid, 0}}).List(7, {{p.Value(1.0), IJTopoProxy::iid, 0}});
         };
     }},
    {"cap group found nowhere", 2569,
     [](ThinPart::Inputs& in, const ThinPart&) {
         in.patch = [](ArgTable& a, ThinPart& p) {
             a.List(6, {{p.Value(1.0), IJValue::iid, 0}}).List(7, {{p.Lost(), IJTopoProxy::iid, 0}});
         };
     }},
    {"no feature", 14,
     [](ThinPart::Inputs& in, const ThinPart&) { in.patch = [](ArgTable& a, ThinPart&) { a.Absent(0); }; }},
    {"no body owner", 15,
     [](ThinPart::Inputs& in, const ThinPart&) { in.patch = [](ArgTable& a, ThinPart&) { a.Absent(1); }; }},
};

TEST_P(ThinInputs, RefuseWithTheirCodeAndLeaveThePart) {
    MakeBossPart();
    const std::vector<int> facesBefore = AskTags(GM_BODY_ask_faces, Body());
    Inputs in = BossInputs();
    GetParam().change(in, *this);
    const RecomputeResult r = Run(in);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, GetParam().featureError);
    EXPECT_NEAR(BodyVolume(Body()), kBossPart, 1e-6);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), facesBefore);
    ExpectNoThinAttributes(Body());
}

INSTANTIATE_TEST_SUITE_P(Codes, ThinInputs, ::testing::ValuesIn(kInputCases));

TEST_F(ThinPart, WrongCountPostsOneRecordWithTheGenericMapping) {
    MakeBossPart();
    Inputs in = BossInputs();
    in.count = 10;
    const RecomputeResult r = Run(in);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(r.featureError, FsFeatureErrorFromKernelError(3));
    EXPECT_NEAR(BodyVolume(Body()), kBossPart, 1e-6);
}

TEST_F(ThinPart, FaceInTwoGroupsTakesTheFirstThickness) {
    MakeBossPart();
    Inputs in = BossInputs();
    // the side at x = 20 again in a second group of 5: it keeps 2
    in.thicknesses.push_back(5.0);
    in.groups.push_back(std::vector<int>{BossSides()[0], BossSides()[1]});
    in.groups[0] = std::vector<int>{BossSides()[0], BossSides()[2], BossSides()[3], BossTop()};
    const RecomputeResult r = Run(in);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // x = 20 wall 2, x = 40 wall 5: the cavity is 13 x 16 x 20
    EXPECT_NEAR(BodyVolume(Body()), kBossPart - 13 * 16 * 20, 1e-6);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

TEST_F(ThinPart, OpenBoxIsClosedByItsBottomCap) {
    // the sheet route: cap sheets, side edges, tracing and sewing
    MakeBox();
    const RecomputeResult r = Run(BoxInputs());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ExpectThinPartBody(Body(), kBoxHollowed, 11u);
    ExpectNoThinAttributes(Body());
}

// The open box goes the sheet route, as the kernel-call journal shows: the
// cap sheet thickened, then the traced walls checked and the cap imprinted
// under the tracing and sewing scopes.
TEST_F(ThinPart, OpenBoxSheetRouteInTheJournal) {
    MakeBox();
    const std::string calls = JDiagnosticsDirectory() + "/kernel_calls.txt";
    std::remove(calls.c_str());
    setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
    const RecomputeResult r = Run(BoxInputs());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kBoxHollowed, 1e-6);
    std::ifstream in(calls);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto first = [&](const std::string& what) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(what) != std::string::npos) return (long)i;
        return -1L;
    };
    const long thicken = first("FuBodyThicken3");
    const long traced = first("[thin face tracing]"), sewn = first("FuBodyImprintBody [thin body sewing]");
    EXPECT_GE(thicken, 0);
    EXPECT_GE(traced, 0);
    EXPECT_GE(sewn, 0);
    EXPECT_LT(thicken, traced);
    EXPECT_LT(traced, sewn);
}

// The open box with its x = 40 side on a B-surface of the same plane: the
// wall is free-form, but the cap lies within the walls (rays from the
// wall's boundary run away from it), so the surface is left as it is and
// the figures stay those of the plane box.
TEST_F(ThinPart, OpenBoxWithABsurfSideKeepsItsFigures) {
    MakeBox();
    ASSERT_NO_FATAL_FAILURE(MakeBsurfSide());
    const RecomputeResult r = Run(BoxInputs());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ExpectThinPartBody(Body(), kBoxHollowed, 11u);
    ExpectNoThinAttributes(Body());
}

// A cylinder r 10, 20 high (a circle on z = 0 extruded up): its side 2
// thick, the top open, the bottom a 3 mm cap. By hand the hollowed part is
// 2,000 pi - 8^2 pi 17 = 912 pi = 2,865.133. From version 1 the sheet stage
// alone runs and its traced sheet fails the kernel's check: refused with
// the tracing and sewing reason 2555 (never the generic 3), the partition
// as it was; version 0 goes on to the older stages, which build it.
TEST_F(ThinPart, PlainCylinderRefusedWithTheTracingReasonOrBuiltByTheOlderStages) {
    base = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto circle = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    circle->Arc({10, 0, 0}, {-10, 0, 0}, {0, 0, 0}).Arc({-10, 0, 0}, {10, 0, 0}, {0, 0, 0});
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(base.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(circle.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 20);
    base->SetRecompute("JMProtrusionFunction", std::move(args));
    ASSERT_EQ(doc->Recompute(base.Get()).status, S_OK);
    const double cylinder = 2000 * kPi;
    ASSERT_NEAR(BodyVolume(Body()), cylinder, 1e-6);
    std::vector<int> walls;
    int top = 0, bottom = 0;
    for (int f : AskTags(GM_BODY_ask_faces, Body())) {
        const GM_vector_t c = Centre(f);
        if (std::fabs(c.coord[2] - 20) < 1e-9 && std::hypot(c.coord[0], c.coord[1]) < 1e-9) top = f;
        else if (std::fabs(c.coord[2]) < 1e-9 && std::hypot(c.coord[0], c.coord[1]) < 1e-9) bottom = f;
        else walls.push_back(f);
    }
    ASSERT_NE(top, 0);
    ASSERT_NE(bottom, 0);
    ASSERT_FALSE(walls.empty());
    Inputs in;
    walls.push_back(top);
    in.thicknesses = {2.0};
    in.groups = {walls};
    in.open = std::vector<int>{top};
    in.capThicknesses = {3.0};
    in.caps = {std::vector<int>{bottom}};
    int partition = 0;
    GM_ENTITY_ask_partition(Body(), &partition);
    const PartitionSnapshot before = PartitionSnapshot::Of(partition);
    RecomputeResult r = Run(in, 1);
    if (r.status != S_OK) {
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 2555);
        ExpectPartitionAsBefore(before);
        EXPECT_NEAR(BodyVolume(Body()), cylinder, 1e-6);
        ExpectNoThinAttributes(Body());
        r = Run(in, 0);
    }
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 912 * kPi, 1e-6);
    EXPECT_TRUE(KernelBodyValid(Body()));
    ExpectNoThinAttributes(Body());
}

TEST_F(ThinPart, OpenBoxWithoutTheSheetRouteFailsAndLeavesThePart) {
    MakeBox();
    const std::vector<int> facesBefore = AskTags(GM_BODY_ask_faces, Body());
    const RecomputeResult r = Run(BoxInputs());
    if (r.status == S_OK) {
        // the sheet route has landed: the figures of the disabled test hold
        EXPECT_NEAR(BodyVolume(Body()), kBoxHollowed, 1e-6);
        return;
    }
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), kBox, 1e-6);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), facesBefore);
    ExpectNoThinAttributes(Body());
}

// ---- attributes and first error ----------------------------------------------------

TEST(ThinFirstError, FirstReasonWinsUntilReset) {
    JMResetThinFeatureFirstError();
    EXPECT_EQ(JMGetThinFeatureFirstError(), 0);
    JMSetThinFeatureFirstError(static_cast<int>(kThinErrCapSheets));
    JMSetThinFeatureFirstError(static_cast<int>(kThinErrTraceOrSew));
    EXPECT_EQ(static_cast<unsigned>(JMGetThinFeatureFirstError()), kThinErrCapSheets);
    JMResetThinFeatureFirstError();
    JMSetThinFeatureFirstError(static_cast<int>(kThinErrTraceOrSew));
    EXPECT_EQ(static_cast<unsigned>(JMGetThinFeatureFirstError()), kThinErrTraceOrSew);
    JMResetThinFeatureFirstError();
}

TEST(ThinFirstError, MapsTheTenReasonsAndLeavesOthers) {
    const std::pair<unsigned, int> rows[] = {
        {0x807B006F, 2551}, {0x807B006D, 2552}, {0x807B006E, 2553}, {0x807B0071, 2554}, {0x807B002F, 2555},
        {0x807B0026, 2556}, {0x807B0072, 2557}, {0x807B0070, 2558}, {0x807B0073, 2559}, {0x807B0074, 2572}};
    for (const auto& [code, error] : rows) {
        int fe = 0;
        EXPECT_TRUE(ThinFeatureErrorFromFirstError(&fe, code));
        EXPECT_EQ(fe, error);
    }
    int fe = 77;
    EXPECT_FALSE(ThinFeatureErrorFromFirstError(&fe, static_cast<unsigned>(E_FAIL)));
    EXPECT_EQ(fe, 77);
}

TEST_F(ThinPart, AttributesReadBackAndRefuseTwoValues) {
    MakeBox();
    const int top = BoxTop();
    EXPECT_EQ(JMSetThinOffset(top, -2.5), 0);
    double o = 0;
    EXPECT_EQ(JMGetThinOffset(top, &o), 0);
    EXPECT_EQ(o, -2.5);
    int code = 0;
    EXPECT_EQ(JMGetThinCode(top, &code), kThinStatusMalformed) << "no code yet";
    EXPECT_EQ(JMSetThinCode(top, 11), 0);
    EXPECT_EQ(JMSetThinCode(top, 12), 0);
    EXPECT_EQ(JMGetThinCode(top, &code), 0);
    EXPECT_EQ(code, 11) << "the first code is read";
    TAG_LIST codes;
    EXPECT_EQ(JMCollectThinCodes(top, &codes), 0);
    EXPECT_EQ(codes.ValidCount(), 2);
    // an offset attribute holding two doubles is malformed
    int attrib = 0;
    const int bottom = BoxBottom();
    pf::AttribCreateEmpty(bottom, pf::GetThinAttdef(pf::ThinAttdef::Offset), &attrib);
    pf::AttribSetDoubles(attrib, 0, {1.0, 2.0});
    EXPECT_EQ(JMGetThinOffset(bottom, &o), kThinStatusMalformed);
    EXPECT_EQ(JMSetThinFaceFlag(top), 0);
    EXPECT_EQ(JMHasThinFaceFlag(top), 1);
    EXPECT_EQ(JMHasThinFaceFlag(bottom), 0);
    EXPECT_EQ(JMDeleteThinAttributes(Body()), 0);
    ExpectNoThinAttributes(Body());
}

TEST_F(ThinPart, ReplacedFaceTakesTheFirstCoincidentThickFace) {
    MakeBox();
    // a sheet copy of the top without attributes stands for a face the
    // kernel made new; the top is listed as thick, the bottom as neighbour
    const int top = BoxTop(), bottom = BoxBottom();
    for (int f : {top, bottom}) JMSetThinCode(f, f);
    JMSetThinOffset(top, -2.0);
    JMSetThinFaceFlag(top);
    JMSetThinNeighbourFlag(bottom);
    int sheet = 0;
    {
        std::vector<int> faces{top};
        ASSERT_EQ(GM_FACE_make_sheet_body(1, faces.data(), &sheet), 0);
    }
    const int copy = AskTags(GM_BODY_ask_faces, sheet).front();
    JMDeleteThinFaceAttributes(copy);
    TAG_LIST thick, neighbours;
    thick.Add(top);
    neighbours.Add(bottom);
    ASSERT_EQ(JMReattachThinAttributes(sheet, thick, neighbours), 0);
    int code = 0;
    ASSERT_EQ(JMGetThinCode(copy, &code), 0);
    EXPECT_EQ(code, top);
    EXPECT_EQ(JMHasThinFaceFlag(copy), 1);
    double o = 0;
    EXPECT_EQ(JMGetThinOffset(copy, &o), 0);
    EXPECT_EQ(o, -2.0);
    EXPECT_TRUE(JMAreFacesCoincident(copy, top));
    EXPECT_FALSE(JMAreFacesCoincident(copy, bottom));
    GM_ENTITY_delete(1, &sheet);
    JMDeleteThinAttributes(Body());
}

TEST_F(ThinPart, InnerLoopOfASheetFaceIsClosedAndItsWallDeleted) {
    MakeBossPart();
    // the base top (a hole where the boss stands) with the boss's sides as
    // a sheet: the sides are no thick faces, so they go and the loop closes
    std::vector<int> faces = BossSides();
    faces.push_back(BaseTop());
    JMSetThinFaceFlag(BaseTop());
    int sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(static_cast<int>(faces.size()), faces.data(), &sheet), 0);
    ASSERT_EQ(JMDeleteThinSheetInnerLoops(sheet, 1, nullptr), 0);
    const std::vector<int> left = AskTags(GM_BODY_ask_faces, sheet);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NEAR(TopolAmount(left.front()), 60 * 40, 1e-6);
    GM_ENTITY_delete(1, &sheet);
    JMDeleteThinAttributes(Body());
}

// ---- cap sheets ---------------------------------------------------------------------------

TEST_F(ThinPart, CapAcrossTheBossFootprintIsGrown) {
    MakeBossPart();
    const int cap = BaseTop();
    ASSERT_NEAR(TopolAmount(cap), 60 * 40 - 20 * 20, 1e-6);
    TAG_LIST thick, caps, sheets;
    for (int f : BossSides()) {
        thick.Add(f);
        JMSetThinFaceFlag(f);
    }
    JMSetThinCode(cap, cap);
    JMSetThinOffset(cap, 0.0);
    JMSetThinCapFlag(cap);
    caps.Add(cap);
    ASSERT_EQ(JMCreateCapSheets(caps, thick, &sheets), 0);
    ASSERT_EQ(sheets.ValidCount(), 1);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, sheets[0]);
    ASSERT_EQ(faces.size(), 1u);
    // the footprint filled (2,400) and the sheet grown 0.001 round its rim
    EXPECT_NEAR(TopolAmount(faces.front()), 60.002 * 40.002, 1e-3);
    EXPECT_NEAR(Centre(faces.front()).coord[2], 10, 1e-9) << "cap thickness 0 leaves it in place";
    int partition = 0;
    GM_ENTITY_ask_partition(Body(), &partition);
    EXPECT_EQ(PartitionBodies(partition).size(), 2u) << "the part and the cap sheet alone";
    int sheet = sheets[0];
    GM_ENTITY_delete(1, &sheet);
    JMDeleteThinAttributes(Body());
}

TEST_F(ThinPart, CapTouchingNoThickFaceIsOnlyCopiedAndMoved) {
    MakeBox();
    const int cap = BoxBottom();
    TAG_LIST thick, caps, sheets;
    thick.Add(BoxTop());
    JMSetThinFaceFlag(BoxTop());
    JMSetThinCode(cap, cap);
    JMSetThinOffset(cap, -3.0);
    JMSetThinCapFlag(cap);
    caps.Add(cap);
    ASSERT_EQ(JMCreateCapSheets(caps, thick, &sheets), 0);
    ASSERT_EQ(sheets.ValidCount(), 1);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, sheets[0]);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(TopolAmount(faces.front()), 40 * 30, 1e-6);
    // the bottom faces down: its offset -3 moves it up into the block
    EXPECT_NEAR(Centre(faces.front()).coord[2], 3, 1e-6);
    int sheet = sheets[0];
    GM_ENTITY_delete(1, &sheet);
    JMDeleteThinAttributes(Body());
}

// ---- test case -------------------------------------------------------------------------------

TEST(ThinTestCase, CatalogueLineNamesTheCase) {
    char line[256] = {};
    MakeThinFeatureCatalogueLine(line, sizeof line, "thf001");
    EXPECT_EQ(std::string(line).rfind("0,GMK-Based,THINFEAT,thf001.in,", 0), 0u);
}

// ---- stage order ------------------------------------------------------------------------

TEST_F(ThinPart, OpenBoxAtVersionZeroPassesTheSheetStageAndIsWrittenAsVersionOne) {
    // a stored version 0 tries the sheet stage first; it closes the box at
    // the cap 3 above its bottom, so the older stages are not needed and the
    // feature is written as version 1
    MakeBox();
    const RecomputeResult r = Run(BoxInputs(), 0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ExpectThinPartBody(Body(), kBoxHollowed, 11u);
    ExpectNoThinAttributes(Body());
    int version = -1;
    last->GetVersion(&version);
    EXPECT_EQ(version, 1);
}

TEST_F(ThinPart, OpenBoxOlderStagesCalledDirectly) {
    MakeBox();
    using Stage = int (*)(int, int, const double*, const int*, const TAG_LIST&, const TAG_LIST&, int, const double*,
                          const int*, const TAG_LIST&, IUnknown*, unsigned, JMBooleanFeatureStopWatch*);
    const std::pair<const char*, Stage> stages[] = {{"hollow", JMThinFeatureHollowStage},
                                                    {"section", JMThinFeatureSectionStage}};
    for (const auto& [which, stage] : stages) {
        SCOPED_TRACE(which);
        int mark = 0, partition = 0;
        GM_ENTITY_ask_partition(Body(), &partition);
        GM_PARTITION_make_pmark(partition, &mark);
        TAG_LIST thick, open, caps;
        for (int f : BoxSides()) thick.Add(f);
        thick.Add(BoxTop());
        open.Add(BoxTop());
        caps.Add(BoxBottom());
        const double t[] = {2.0}, c[] = {3.0};
        const int n[] = {5}, nc[] = {1};
        EXPECT_EQ(stage(Body(), 1, t, n, thick, open, 1, c, nc, caps, nullptr, static_cast<unsigned>(-1), nullptr), 0);
        ExpectThinPartBody(Body(), kBoxHollowed, 11u);
        ExpectNoThinAttributes(Body());
        EXPECT_EQ(PartitionBodies(partition).size(), 1u);
        GM_PMARK_goto(mark);
        GM_PMARK_delete(mark);
    }
}

// ---- test case ---------------------------------------------------------------------------------

TEST_F(ThinPart, TestCaseFileUnderFlagFive) {
    MakeBossPart();
    FuSetDebugFlag(5, 1);
    const RecomputeResult r = Run(BossInputs());
    FuSetDebugFlag(5, 0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // the newest case in the private directory
    std::string name;
    for (int i = 999; i >= 1 && name.empty(); --i) {
        char candidate[16];
        std::snprintf(candidate, sizeof candidate, "thf%03d", i);
        std::ifstream probe(JDiagnosticsDirectory() + "/" + candidate + ".in");
        if (probe && probe.peek() != std::ifstream::traits_type::eof()) name = candidate;
    }
    ASSERT_FALSE(name.empty());
    std::ifstream in(JDiagnosticsDirectory() + "/" + name + ".in");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "BaseBody  BODIES/" + name + ".KXT");
    EXPECT_EQ(lines[1], "NumThicks  1 ");
    EXPECT_EQ(lines[2], "UniqThicks  2.0000000000000000 ");
    EXPECT_EQ(lines[3], "NumFacesPerThick  5 ");
    EXPECT_EQ(lines[5], "NumOpenFaces  1");
    EXPECT_EQ(lines[7], "NumOtherCapBodies  0");
    EXPECT_EQ(lines[8], "NumCapFaces  0");
    EXPECT_EQ(lines[9], "FeatureVersion 1 ");
    std::ifstream body(JDiagnosticsDirectory() + "/" + name + ".KXT");
    EXPECT_TRUE(body.good()) << "the base body is written beside it";
}

// ---- persistent names ------------------------------------------------------------------------

namespace {

std::vector<std::uint8_t> StoredPathOf(HostDocument* doc, int entity, int body) {
    NmPath* path = nullptr;
    std::vector<std::uint8_t> bytes;
    if (FAILED(NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 1)) || !path) return bytes;
    int length = 0;
    unsigned char* data = nullptr;
    if (SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data) bytes.assign(data, data + length);
    NmFreePathBytes(data);
    NmFreePath(path);
    return bytes;
}

}  // namespace

// The cavity's floor: the face at z = 10 spanning 16 in x.
int CavityFloor(int body) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        if (std::fabs(b.coord[2] - 10) < 1e-9 && std::fabs(b.coord[5] - 10) < 1e-9 &&
            std::fabs(b.coord[3] - b.coord[0] - 16) < 1e-9)
            return f;
    }
    return 0;
}

TEST_F(ThinPart, CavityFacesKeepTheirNamesWhenTheBossGrows) {
    MakeBossPart();
    // the walls each a group of their own by stored path, as a host keeps them
    std::vector<int> walls = BossSides();
    walls.push_back(BossTop());
    auto a = std::make_unique<ArgTable>(11);
    a->Set(1, static_cast<IJBodyOwner*>(boss.Get()), IJBodyOwner::iid);
    std::vector<ArgTable::Ref> values, groups;
    for (int w : walls) {
        auto sel = doc->AddSelection({});
        sel->SetPath(StoredPathOf(doc.Get(), w, Body()));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        groups.push_back({static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0});
        values.push_back({Value(2.0), IJValue::iid, 0});
    }
    auto open = doc->AddSelection({});
    open->SetPath(StoredPathOf(doc.Get(), BossTop(), Body()));
    keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(open.Get())));
    a->List(3, values).List(4, groups).Set(5, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
    a->List(6, {}).List(7, {});
    last = doc->AddFeature("thinfeature", 0, 1);
    a->Set(0, last->GetUnknown(), IJFeature::iid);
    last->SetRecompute("JMThinFeatureAssocFunc", std::move(a));
    ASSERT_EQ(doc->Recompute(last.Get()).status, S_OK);
    ASSERT_NEAR(BodyVolume(Body()), kBossHollowed, 1e-6);

    const int floor = CavityFloor(Body());
    const int inner = FaceNear(22, 20, 20);
    ASSERT_NEAR(TopolAmount(floor), 16 * 16, 1e-6);
    ASSERT_NEAR(TopolAmount(inner), 16 * 20, 1e-6);
    std::vector<int> floorIds, innerIds;
    pf::AskEntityNameInts(floor, floorIds);
    pf::AskEntityNameInts(inner, innerIds);
    ASSERT_FALSE(floorIds.empty());
    ASSERT_FALSE(innerIds.empty());
    const std::vector<unsigned char> floorPath = StoredPathOf(doc.Get(), floor, Body());
    const std::vector<unsigned char> innerPath = StoredPathOf(doc.Get(), inner, Body());

    bossHeight->SetValue(25.0);
    ASSERT_EQ(doc->Regenerate(boss.Get()).status, S_OK);
    const RecomputeResult r = doc->Recompute(last.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 24000 + 10000 - 16 * 16 * 25, 1e-6);
    const std::vector<int> newFloor = ResolveStoredPath(floorPath, Body());
    const std::vector<int> newInner = ResolveStoredPath(innerPath, Body());
    ASSERT_EQ(newFloor.size(), 1u);
    ASSERT_EQ(newInner.size(), 1u);
    EXPECT_EQ(newFloor[0], CavityFloor(Body()));
    EXPECT_EQ(newInner[0], FaceNear(22, 20, 22.5));
    EXPECT_NEAR(TopolAmount(newInner[0]), 16 * 25, 1e-6);
    std::vector<int> ids;
    pf::AskEntityNameInts(newFloor[0], ids);
    EXPECT_EQ(ids, floorIds);
    pf::AskEntityNameInts(newInner[0], ids);
    EXPECT_EQ(ids, innerIds);
}

// ---- retries and first reasons ----------------------------------------------------------------

TEST_F(ThinPart, FailedFirstAttemptIsRetriedFromThePartAsItWas) {
    struct Row {
        int version;
        int writtenVersion;
    };
    for (const Row& row : {Row{1, 1}, Row{0, 0}}) {
        SCOPED_TRACE(row.version);
        doc = HostDocument::Create();
        boss = nullptr;
        MakeBossPart();
        // the first attempt's subtract is refused: version 1 tries the sheet
        // stage once more, version 0 goes on to the hollow stage
        GM_TEST_fail_next("GM_BODY_boolean", 1, 5059);
        const RecomputeResult r = Run(BossInputs(), row.version);
        GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        ExpectThinPartBody(Body(), kBossHollowed, 16u);
        ExpectNoThinAttributes(Body());
        int version = -1;
        last->GetVersion(&version);
        EXPECT_EQ(version, row.writtenVersion);
    }
}

TEST_F(ThinPart, RefusedCapThickeningIsTheFirstReason) {
    MakeBox();
    TAG_LIST thick, open, caps;
    for (int f : BoxSides()) thick.Add(f);
    thick.Add(BoxTop());
    open.Add(BoxTop());
    caps.Add(BoxBottom());
    const double t[] = {2.0}, c[] = {3.0};
    const int n[] = {5}, nc[] = {1};
    GM_TEST_fail_next("GM_BODY_thicken_3", 1, 1010);
    const int err = JMThinFeatureSheetStage(Body(), 1, t, n, thick, open, 1, c, nc, caps, nullptr,
                                            static_cast<unsigned>(-1), nullptr, 1);
    GM_TEST_fail_next("GM_BODY_thicken_3", 0, 0);
    EXPECT_NE(err, 0);
    EXPECT_EQ(static_cast<unsigned>(JMGetThinFeatureFirstError()), kThinErrCapThicken);
    int featureError = 0;
    ASSERT_TRUE(ThinFeatureErrorFromFirstError(&featureError, static_cast<unsigned>(JMGetThinFeatureFirstError())));
    EXPECT_EQ(featureError, 2572);
    ExpectNoThinAttributes(Body());
    JMResetThinFeatureFirstError();
}

TEST_F(ThinPart, CapElementWithoutObjectIsAnEmptyGroup) {
    MakeBossPart();
    Inputs in = BossInputs();
    in.capThicknesses = {1.0};
    in.caps = {std::nullopt};
    const RecomputeResult r = Run(in);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kBossHollowed, 1e-6);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()).size(), 16u);
}

// ---- tangent neighbours -------------------------------------------------------------------------

TEST(ThinNeighbours, TangentNeighbourIsNotCopiedAndMakesTheBoundarySmooth) {
    // a block with a half round on its end: the round face is thick; its
    // neighbours are the block's two sides (tangent to it), the top and
    // the bottom
    GM_tag_t block = 0, cyl = 0, shift = 0;
    ASSERT_EQ(GM_TEST_make_block(20, 20, 20, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{-10, -20, 0}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(block, shift, 1e-6, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(10, 20, &cyl), GM_ERR_OK);
    GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false, true, false);
    std::vector<int> results;
    ASSERT_EQ(pf::BodyBoolean(block, 1, &cyl, o, results), GM_ERR_OK);
    int round = 0;
    std::vector<int> faces = AskTags(GM_BODY_ask_faces, block);
    for (int f : faces) {
        int surface = 0, cls = 0;
        GM_FACE_ask_surf(f, &surface);
        GM_ENTITY_ask_class(surface, &cls);
        if (cls == GM_CLASS_cyl) round = f;
    }
    ASSERT_NE(round, 0);
    TAG_LIST thick, neighbours;
    thick.Add(round);
    ASSERT_EQ(JMCollectNeighbourFaces(thick, &neighbours), 0);
    ASSERT_EQ(neighbours.ValidCount(), 4);
    JMSetThinCode(round, round);
    JMSetThinOffset(round, -2.0);
    JMSetThinFaceFlag(round);
    for (int f : pf::TagsOf(neighbours)) {
        JMSetThinCode(f, f);
        JMSetThinNeighbourFlag(f);
    }
    EXPECT_TRUE(JMHasSmoothThinBoundary(block));
    ASSERT_EQ(JMDropSmoothNeighbourFaces(&neighbours), 0);
    EXPECT_EQ(neighbours.ValidCount(), 2) << "the two tangent sides dropped, top and bottom kept";
    for (int f : pf::TagsOf(neighbours)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        EXPECT_NEAR(b.coord[5] - b.coord[2], 0, 1e-9) << "a flat face stays";
    }
    EXPECT_EQ(JMDeleteThinAttributes(block), 0);
    ExpectNoThinAttributes(block);
    GM_ENTITY_delete(1, &block);
}

TEST(ThinCapSheets, CapsOnTwoBodiesGiveTwoSheets) {
    GM_tag_t a = 0, b = 0, shift = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &a), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &b), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{30, 0, 0}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(b, shift, 1e-6, nullptr, nullptr), GM_ERR_OK);
    TAG_LIST caps, thick, sheets;
    for (GM_tag_t body : {a, b}) {
        const int face = AskTags(GM_BODY_ask_faces, body).front();
        JMSetThinCode(face, face);
        JMSetThinOffset(face, 0.0);
        JMSetThinCapFlag(face);
        caps.Add(face);
    }
    ASSERT_EQ(JMCreateCapSheets(caps, thick, &sheets), 0);
    ASSERT_EQ(sheets.ValidCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(TopolAmount(AskTags(GM_BODY_ask_faces, sheets[i]).front()), 100, 1e-9);
        int s = sheets[i];
        GM_ENTITY_delete(1, &s);
    }
    for (GM_tag_t body : {a, b}) {
        JMDeleteThinAttributes(body);
        GM_ENTITY_delete(1, &body);
    }
}

TEST_F(ThinPart, CapOnAnotherBodyIsCleanedWhenTheStageFails) {
    MakeBox();
    // a plate of its own in the part's partition as the cap
    int partition = 0;
    GM_ENTITY_ask_partition(Body(), &partition);
    GM_tag_t plate = 0, shift = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 2, &plate), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{0, 0, -5}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(plate, shift, 1e-6, nullptr, nullptr), GM_ERR_OK);
    int platePartition = 0;
    GM_ENTITY_ask_partition(plate, &platePartition);
    ASSERT_EQ(platePartition, partition);
    TAG_LIST thick, open, caps;
    for (int f : BoxSides()) thick.Add(f);
    thick.Add(BoxTop());
    open.Add(BoxTop());
    int plateTop = 0;
    for (int f : AskTags(GM_BODY_ask_faces, plate))
        if (std::fabs(Centre(f).coord[2] + 3) < 1e-9) plateTop = f;
    ASSERT_NE(plateTop, 0);
    caps.Add(plateTop);
    const double t[] = {2.0}, c[] = {1.0};
    const int n[] = {5}, nc[] = {1};
    const int err = JMThinFeatureSheetStage(Body(), 1, t, n, thick, open, 1, c, nc, caps, nullptr,
                                            static_cast<unsigned>(-1), nullptr, 1);
    if (err == 0) {
        SUCCEED() << "the sheet route has landed";
    } else {
        EXPECT_NEAR(BodyVolume(Body()), kBox, 1e-6);
    }
    ExpectNoThinAttributes(Body());
    ExpectNoThinAttributes(plate);
    EXPECT_EQ(PartitionBodies(partition).size(), 2u) << "no sheet left beside the part and the plate";
    GM_ENTITY_delete(1, &plate);
}

// ---- the copied sheet's offset attempts ---------------------------------------------------------

namespace {

// How many bodies the diagnostics directory holds saved under the name
// ("<counter>_<name>.<extension>").
int SavedUnder(const std::string& name) {
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(JDiagnosticsDirectory(), ec)) {
        const std::string file = entry.path().filename().string();
        const size_t at = file.find('_');
        if (at != std::string::npos && file.compare(at + 1, name.size() + 1, name + ".") == 0) ++n;
    }
    return n;
}

}  // namespace

TEST_F(ThinPart, FirstAttemptFallsBackToThickFacesThenToAnUnoffsetSheet) {
    MakeBox();
    TAG_LIST thick, open, caps;
    for (int f : BoxSides()) thick.Add(f);
    thick.Add(BoxTop());
    open.Add(BoxTop());
    caps.Add(BoxBottom());
    const double t[] = {2.0}, c[] = {3.0};
    const int n[] = {5}, nc[] = {1};
    const int before2 = SavedUnder("CopySheet_2"), before3 = SavedUnder("CopySheet_3");
    // the direct route refused: the stage copies the faces into a sheet; a
    // sheet whose faces move by several distances is refused by the face
    // offset, so the later two attempts follow
    GM_TEST_fail_next("GM_FACE_make_solid_bodies", 1, 1);
    GM_TEST_fail_next("GM_FACE_hollow", 1, 1);
    FuSetDebugFlag(3, 1);
    const int err = JMThinFeatureSheetStage(Body(), 1, t, n, thick, open, 1, c, nc, caps, nullptr,
                                            static_cast<unsigned>(-1), nullptr, 1);
    FuSetDebugFlag(3, 0);
    GM_TEST_fail_next("GM_FACE_make_solid_bodies", 0, 0);
    GM_TEST_fail_next("GM_FACE_hollow", 0, 0);
    EXPECT_GT(SavedUnder("CopySheet_2"), before2) << "the sheet of thick faces only";
    EXPECT_GT(SavedUnder("CopySheet_3"), before3) << "the unoffset sheet";
    EXPECT_GT(SavedUnder("CapSheet"), 0) << "the bottom's cap sheet was made";
    if (err != 0) {
        EXPECT_NEAR(BodyVolume(Body()), kBox, 1e-6);
    }
    ExpectNoThinAttributes(Body());
    int partition = 0;
    GM_ENTITY_ask_partition(Body(), &partition);
    EXPECT_EQ(PartitionBodies(partition).size(), 1u) << "no sheet left";
}

TEST_F(ThinPart, WallsThatMeetFailAndLeaveThePart) {
    // the boss is 20 wide: walls of 10 meet, walls of 15 cross
    for (double t : {10.0, 15.0}) {
        SCOPED_TRACE(t);
        doc = HostDocument::Create();
        boss = nullptr;
        MakeBossPart();
        const std::vector<int> facesBefore = AskTags(GM_BODY_ask_faces, Body());
        Inputs in = BossInputs();
        in.thicknesses = {t};
        const RecomputeResult r = Run(in, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), kBossPart, 1e-6);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), facesBefore);
        ExpectNoThinAttributes(Body());
    }
}

TEST_F(ThinPart, HollowStageTriesTheHollowOnceMore) {
    // the solid of the thick faces refused, the stage hollows a copy of the
    // part; its first hollow refused, it hollows once more
    MakeBox();
    TAG_LIST thick, open, caps;
    for (int f : BoxSides()) thick.Add(f);
    thick.Add(BoxTop());
    open.Add(BoxTop());
    caps.Add(BoxBottom());
    const double t[] = {2.0}, c[] = {3.0};
    const int n[] = {5}, nc[] = {1};
    GM_TEST_fail_next("GM_FACE_make_solid_bodies", 1, 1);
    GM_TEST_fail_next("GM_FACE_hollow", 1, 1);
    const int err = JMThinFeatureHollowStage(Body(), 1, t, n, thick, open, 1, c, nc, caps, nullptr,
                                             static_cast<unsigned>(-1), nullptr);
    GM_TEST_fail_next("GM_FACE_make_solid_bodies", 0, 0);
    GM_TEST_fail_next("GM_FACE_hollow", 0, 0);
    EXPECT_EQ(err, 0);
    ExpectThinPartBody(Body(), kBoxHollowed, 11u);
    ExpectNoThinAttributes(Body());
    int partition = 0;
    GM_ENTITY_ask_partition(Body(), &partition);
    EXPECT_EQ(PartitionBodies(partition).size(), 1u) << "no copy left";
}

// ---- walls carried down to a cap under the part -------------------------------------------

// The open box's walls closed by the top of a plate under the box (another
// body, z = -3): the cap lies beyond the walls' lower edges, so the rays from
// the boundary vertices reach it and the B-surface wall's surface must grow
// 3 mm downwards (its side edges recomputed on the grown surface). The thin
// body runs from the plate up to the open top and takes the whole cavity,
// bottom included: 24,000 - 36 x 26 x 20 = 5,280, a tube of 10 faces. With
// the surface extension refused the recompute fails with its reason, so the
// extension is what the figures rest on.
TEST_F(ThinPart, BsurfWallGrowsToACapBeyondItsEdge) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        doc = HostDocument::Create();
        boss = nullptr;
        MakeBox();
        ASSERT_NO_FATAL_FAILURE(MakeBsurfSide());
        int plate = 0;
        const int top = PlateBelow(&plate);
        ASSERT_NE(top, 0);
        Inputs in = BoxInputs();
        in.capThicknesses = {0.0};
        in.caps = {std::vector<int>{top}};
        const std::vector<int> facesBefore = AskTags(GM_BODY_ask_faces, Body());
        if (refused) GM_TEST_fail_every("GM_SURF_extend", GM_ERR_surf_not_extended);
        const RecomputeResult r = Run(in);
        GM_TEST_fail_next("GM_SURF_extend", 0, 0);
        if (refused) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 2553);
            ExpectThinPartBody(Body(), kBox, 6u);
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), facesBefore);
        } else {
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            ExpectThinPartBody(Body(), kBox - 36 * 26 * 20, 10u);
        }
        ExpectNoThinAttributes(Body());
        ExpectNoThinAttributes(plate);
        int partition = 0;
        GM_ENTITY_ask_partition(Body(), &partition);
        EXPECT_EQ(PartitionBodies(partition).size(), 2u) << "no sheet or wire left beside the part and the plate";
        GM_ENTITY_delete(1, &plate);
    }
}

// ---- first reasons through the recompute --------------------------------------------------

namespace {

// A kernel function made to fail: at its n-th next call, or (n = 0) at every
// call until the row ends, so that the retry meets the fault again.
struct ForcedFailure {
    const char* function;
    int n;
    int code;
};

struct FirstReasonCase {
    const char* name;
    int version;
    double capThickness;
    bool bsurfSideAndPlate;  // the x = 40 side a B-surface, the cap a plate under the box
    double plateSize;        // 0: as big as the box
    std::vector<ForcedFailure> failures;
    int featureError;
};

}  // namespace

// Each stage's first reason, made by failing its step in the kernel, is the
// posted feature error after the retries: a version-1 feature's second
// attempt resets the reason and meets the same fault; a version-0 feature's
// older stages record none (their subtracts are refused here), so the sheet
// stage's reason stands. Every failure leaves the part as it was.
TEST_F(ThinPart, FirstReasonIsPostedAfterTheRetries) {
    const int generic = FsFeatureErrorFromKernelError(3);
    const ForcedFailure noDirectRoute[] = {{"GM_FACE_make_solid_bodies", 0, 1}, {"GM_FACE_hollow", 0, 1}};
    const FirstReasonCase cases[] = {
        {"copy refused as disconnected", 1, 3, false, 0,
         {noDirectRoute[0], noDirectRoute[1], {"GM_FACE_make_sheet_body", 0, GM_ERR_not_connected}}, 2551},
        {"cap sheet copy", 1, 3, false, 0, {{"GM_FACE_make_sheet_body_lumps", 0, GM_ERR_general}}, 2552},
        // version 0: the older stages' subtracts refused, the sheet stage's reason stands
        {"cap sheet copy, version 0", 0, 3, false, 0,
         {{"GM_FACE_make_sheet_body_lumps", 0, GM_ERR_general}, {"GM_BODY_boolean", 0, 5059}}, 2552},
        {"surface extension", 1, 0, true, 0, {{"GM_SURF_extend", 0, GM_ERR_surf_not_extended}}, 2553},
        {"sew", 1, 3, false, 0, {{"GM_BODY_sew_bodies", 0, GM_ERR_general}}, 2555},
        // the plate's top faces the walls' ends: its cap sheet is turned round
        {"cap sheet orientation", 1, 0, true, 0, {{"GM_BODY_reverse_orientation", 0, GM_ERR_general}}, 2554},
        // no offset succeeds: the unoffset sheet's thin body cannot be offset
        {"thin body offset", 1, 0, false, 0,
         {noDirectRoute[0], noDirectRoute[1], {"GM_FACE_change", 0, GM_ERR_general}}, 2556},
        {"cap offset", 1, 3, false, 0, {{"GM_FACE_change", 0, GM_ERR_general}}, 2557},
        // a 10 x 10 plate under the middle: the corner edges miss it
        {"side edge misses the cap", 1, 0, true, 10, {}, 2559},
        {"cap thickening", 1, 3, false, 0, {{"GM_BODY_thicken_3", 0, 1010}}, 2572},
        // a traced sheet the kernel finds faults in: the tracing reason
        {"traced sheet check", 1, 3, false, 0, {{"GM_BODY_check", 0, GM_check_bad_face}}, 2555},
        // a subtract that removes nothing (the tool did not meet the part) is no success
        {"subtract removes nothing", 1, 3, false, 0, {{"GM_BODY_boolean", 0, GM_ERR_bool_accepted}}, generic},
    };
    for (const FirstReasonCase& row : cases) {
        SCOPED_TRACE(row.name);
        doc = HostDocument::Create();
        boss = nullptr;
        MakeBox();
        Inputs in = BoxInputs();
        in.capThicknesses = {row.capThickness};
        int plate = 0;
        if (row.bsurfSideAndPlate) {
            ASSERT_NO_FATAL_FAILURE(MakeBsurfSide());
            const int top = PlateBelow(&plate, row.plateSize);
            ASSERT_NE(top, 0);
            in.caps = {std::vector<int>{top}};
        }
        const std::vector<int> facesBefore = AskTags(GM_BODY_ask_faces, Body());
        for (const ForcedFailure& f : row.failures)
            if (f.n) GM_TEST_fail_next(f.function, f.n, f.code);
            else GM_TEST_fail_every(f.function, f.code);
        const RecomputeResult r = Run(in, row.version);
        for (const ForcedFailure& f : row.failures) GM_TEST_fail_next(f.function, 0, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        ExpectThinPartBody(Body(), kBox, 6u);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), facesBefore);
        ExpectNoThinAttributes(Body());
        if (plate) {
            ExpectNoThinAttributes(plate);
            GM_ENTITY_delete(1, &plate);
        }
        int partition = 0;
        GM_ENTITY_ask_partition(Body(), &partition);
        EXPECT_EQ(PartitionBodies(partition).size(), 1u) << "no sheet or wire left";
    }
}

// The box's top and bottom as caps of its four walls: two cap faces of one
// body that do not touch make one cap sheet of two lumps, each grown
// across its walls and moved 3 in along its own normal; the thin body is
// closed at both ends: 24,000 - 36 x 26 x 14 = 10,896, a closed cavity (6
// outer and 6 inner faces).
TEST_F(ThinPart, CapsOfOneBodyThatDoNotTouchMakeOneSheet) {
    MakeBox();
    {
        TAG_LIST caps, thick, sheets;
        for (int f : {BoxTop(), BoxBottom()}) {
            JMSetThinCode(f, f);
            JMSetThinOffset(f, -3.0);
            JMSetThinCapFlag(f);
            caps.Add(f);
        }
        for (int f : BoxSides()) thick.Add(f);
        ASSERT_EQ(JMCreateCapSheets(caps, thick, &sheets), 0);
        ASSERT_EQ(sheets.ValidCount(), 1);
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, sheets[0]);
        ASSERT_EQ(faces.size(), 2u);
        std::vector<double> heights;
        for (int f : faces) heights.push_back(Centre(f).coord[2]);
        std::sort(heights.begin(), heights.end());
        EXPECT_NEAR(heights[0], 3, 1e-6);
        EXPECT_NEAR(heights[1], 17, 1e-6);
        int s = sheets[0];
        GM_ENTITY_delete(1, &s);
        ASSERT_EQ(JMDeleteThinAttributes(Body()), 0);
    }
    Inputs in;
    in.thicknesses = {2.0};
    in.groups = {BoxSides()};
    in.capThicknesses = {3.0};
    in.caps = {std::vector<int>{BoxTop(), BoxBottom()}};
    const RecomputeResult r = Run(in);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ExpectThinPartBody(Body(), kBox - 36 * 26 * 14, 12u);
    ExpectNoThinAttributes(Body());
    int partition = 0;
    GM_ENTITY_ask_partition(Body(), &partition);
    EXPECT_EQ(PartitionBodies(partition).size(), 1u) << "no sheet left";
}

// The older stages close the thin body at caps beyond the part: the box's
// four sides 2 thick, its top and bottom neighbours, a 2 mm plate under the
// box (its top at z = -3) and, in the second row, one over it (its bottom at
// z = 23). One cap of one face gives the neighbour that looks at it (the thin
// body's floor) the cap's surface, with no cut; two caps have both
// neighbours pushed past them and each cap sheet cut off. The hollow stage
// gives the open tube 24,000 - 36 x 26 x 20 = 5,280 both ways; the
// journal's subtracts show the route.
TEST_F(ThinPart, OneCapReplacesTheFloorSeveralCapsCutIt) {
    struct Row {
        std::vector<double> plates;  // the heights of the plates' lower faces
        int booleans;                // the cap sheets' cuts and the subtract
    };
    for (const Row& row : {Row{{-5}, 1}, Row{{-5, 23}, 3}}) {
        SCOPED_TRACE(row.plates.size());
        doc = HostDocument::Create();
        boss = nullptr;
        MakeBox();
        TAG_LIST thick, open, caps;
        for (int f : BoxSides()) thick.Add(f);
        std::vector<int> plates;
        for (double z : row.plates) {
            GM_tag_t plate = 0, shift = 0;
            ASSERT_EQ(GM_TEST_make_block(40, 30, 2, &plate), GM_ERR_OK);
            ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{0, 0, z}}, &shift), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_transform(plate, shift, 1e-6, nullptr, nullptr), GM_ERR_OK);
            plates.push_back(plate);
            // the face that looks at the box
            const double facing = z < 0 ? z + 2 : z;
            for (int f : AskTags(GM_BODY_ask_faces, plate))
                if (std::fabs(Centre(f).coord[2] - facing) < 1e-9) caps.Add(f);
        }
        ASSERT_EQ(caps.Count(), static_cast<int>(row.plates.size()));
        const std::vector<double> c(row.plates.size(), 0.0);
        const std::vector<int> nc(row.plates.size(), 1);
        const double t[] = {2.0};
        const int n[] = {5};
        const std::string calls = JDiagnosticsDirectory() + "/kernel_calls.txt";
        std::remove(calls.c_str());
        setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
        const int err = JMThinFeatureHollowStage(Body(), 1, t, n, thick, open, static_cast<int>(c.size()), c.data(),
                                                 nc.data(), caps, nullptr, static_cast<unsigned>(-1), nullptr);
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        EXPECT_EQ(err, 0);
        ExpectThinPartBody(Body(), kBox - 36 * 26 * 20, 10u);
        ExpectNoThinAttributes(Body());
        std::ifstream in(calls);
        int booleans = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("FuBodyBoolean ", 0) == 0) ++booleans;
        EXPECT_EQ(booleans, row.booleans);
        for (int p : plates) {
            ExpectNoThinAttributes(p);
            GM_ENTITY_delete(1, &p);
        }
    }
}

// The section stage on a base with two bosses, the 20 x 20 x 20 one hollowed
// behind its sides (2 thick, top open), a 10 x 10 x 10 one beside it: the
// base top meets the walls at concave edges and cuts the offset copy there,
// leaving both bosses above it; the piece whose offset faces share most
// edges (the hollowed boss's walls, 4 edges; the other boss none) is the
// thin body: 33,000 - 16 x 16 x 20 = 27,880, the small boss kept.
TEST_F(ThinPart, SectionKeepsThePieceWhoseWallsShareMostEdges) {
    base = AddBaseBlock(doc.Get(), 60, 40, 10);
    ASSERT_EQ(doc->Recompute(base.Get()).status, S_OK);
    auto addBoss = [&](double x0, double y0, double x1, double y1, double h) {
        auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Line({x0, y0, 10}, {x1, y0, 10});
        p->Line({x1, y0, 10}, {x1, y1, 10});
        p->Line({x1, y1, 10}, {x0, y1, 10});
        p->Line({x0, y1, 10}, {x0, y0, 10});
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc->AddPartTarget();
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(target.Get())));
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, h);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        features.push_back(f);
        return doc->Recompute(f.Get()).status;
    };
    ASSERT_EQ(addBoss(5, 10, 25, 30, 20), S_OK);
    ASSERT_EQ(addBoss(40, 15, 50, 25, 10), S_OK);
    ASSERT_NEAR(BodyVolume(Body()), 33000, 1e-6);
    TAG_LIST thick, open, caps;
    for (int f : {FaceNear(5, 20, 20), FaceNear(25, 20, 20), FaceNear(15, 10, 20), FaceNear(15, 30, 20)}) thick.Add(f);
    const int top = FaceNear(15, 20, 30);
    thick.Add(top);
    open.Add(top);
    const double t[] = {2.0};
    const int n[] = {5};
    EXPECT_EQ(JMThinFeatureSectionStage(Body(), 1, t, n, thick, open, 0, nullptr, nullptr, caps, nullptr,
                                        static_cast<unsigned>(-1), nullptr),
              0);
    ExpectThinPartBody(Body(), 33000 - 16 * 16 * 20, 21u);
    ExpectNoThinAttributes(Body());
    int partition = 0;
    GM_ENTITY_ask_partition(Body(), &partition);
    EXPECT_EQ(PartitionBodies(partition).size(), 1u) << "the other piece went with the cut";
}

// The boss part's base top as the one thick face: its inner loop (the boss's
// footprint) has the boss's sides across it, which leave the copied sheet;
// when they cannot be deleted, the reason is the inner loops' and the part
// stays as it was.
TEST_F(ThinPart, InnerLoopThatCannotBeClearedIsTheFirstReason) {
    MakeBossPart();
    Inputs in;
    in.thicknesses = {2.0};
    in.groups = {std::vector<int>{BaseTop()}};
    const std::vector<int> facesBefore = AskTags(GM_BODY_ask_faces, Body());
    for (const char* f : {"GM_FACE_make_solid_bodies", "GM_FACE_hollow"}) GM_TEST_fail_every(f, 1);
    GM_TEST_fail_every("GM_FACE_delete_from_sheet_body", GM_ERR_general);
    const RecomputeResult r = Run(in);
    for (const char* f : {"GM_FACE_make_solid_bodies", "GM_FACE_hollow", "GM_FACE_delete_from_sheet_body"})
        GM_TEST_fail_next(f, 0, 0);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 2558);
    ExpectThinPartBody(Body(), kBossPart, 11u);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), facesBefore);
    ExpectNoThinAttributes(Body());
}

// The box's top and bottom as caps of its four walls at several cap
// thicknesses: at 0 the caps stay where they are and the cavity opens both
// ends (5,280, a tube of 10 faces); at 9 the cavity is 2 high (24,000 - 36 x
// 26 x 2 = 22,128, 12 faces); at 10 the caps meet and at 12 they have passed
// one another: both fail and leave the part as it was, rather than hollowing
// the region between the crossed caps.
TEST_F(ThinPart, CapsOfOneBodyThatMeetOrCrossFail) {
    struct Row {
        double cap;
        bool ok;
        double volume;
        std::size_t faces;
        int featureError;
    };
    for (const Row& row : {Row{0, true, 5280, 10, 0}, Row{9, true, 22128, 12, 0}, Row{10, false, kBox, 6, 2559},
                           Row{12, false, kBox, 6, 2555}}) {
        SCOPED_TRACE(row.cap);
        doc = HostDocument::Create();
        boss = nullptr;
        MakeBox();
        const std::vector<int> facesBefore = AskTags(GM_BODY_ask_faces, Body());
        Inputs in;
        in.thicknesses = {2.0};
        in.groups = {BoxSides()};
        in.capThicknesses = {row.cap};
        in.caps = {std::vector<int>{BoxTop(), BoxBottom()}};
        const RecomputeResult r = Run(in);
        if (row.ok) {
            ASSERT_EQ(r.status, S_OK) << r.featureError;
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, row.featureError);
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), facesBefore);
        }
        ExpectThinPartBody(Body(), row.volume, row.faces);
        ExpectNoThinAttributes(Body());
        int partition = 0;
        GM_ENTITY_ask_partition(Body(), &partition);
        EXPECT_EQ(PartitionBodies(partition).size(), 1u);
    }
}

// ---- the direct route called directly ----------------------------------------------------

namespace {

// The part's faces marked as the sheet stage marks them: the thick faces
// with their offsets (an open face 0), every face coded by its own tag, the
// thick faces' neighbours flagged.
void MarkForTheDirectRoute(const std::vector<int>& thick, int open, double t, TAG_LIST* thickList,
                           TAG_LIST* neighbours) {
    for (int f : thick) {
        thickList->Add(f);
        JMSetThinOffset(f, f == open ? 0.0 : -t);
        JMSetThinCode(f, f);
        JMSetThinFaceFlag(f);
    }
    JMCollectNeighbourFaces(*thickList, neighbours);
    for (int f : pf::TagsOf(*neighbours)) {
        JMSetThinCode(f, f);
        JMSetThinNeighbourFlag(f);
    }
}

// The face of the body whose box lies in the plane z = height, with its area.
int FaceAtHeight(int body, double z) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        if (std::fabs(b.coord[2] - z) < 1e-9 && std::fabs(b.coord[5] - z) < 1e-9) return f;
    }
    return 0;
}

}  // namespace

// The boss's sides and open top close up with the base top's footprint: the
// solid of the thick faces (8,000) passes at the first attempt, no hollow is
// made, and only the sides move in by 2: 16 x 16 x 20 = 5,120, 6 faces. The
// base top meets the walls at concave edges, so it is the cap candidate; the
// neighbour left on the solid (the footprint closing it) is that candidate
// and the solid is complete. The open top stays at z = 30.
// The box's sides and top, all 2 thick, meet the bottom at convex edges: no
// candidate. The bottom is still left on the solid of the thick faces (the
// face closing it), so it becomes a cap and the route hands back the sheet
// of the thick faces, each moved in by 2: 2 (36 + 26) 18 + 36 x 26 = 3,168,
// the top at z = 18.
TEST_F(ThinPart, DirectRouteOffsetsAClosedRegionAndTurnsNeighboursIntoCaps) {
    struct Row {
        bool boss;
        std::size_t candidates;
        bool done;
        double amount;  // volume of a solid, area of a sheet
        std::size_t faces;
        double topZ, topArea;
    };
    for (const Row& row : {Row{true, 1, true, 16 * 16 * 20, 6, 30, 16 * 16},
                           Row{false, 0, false, 2 * (36 + 26) * 18 + 36 * 26, 5, 18, 36 * 26}}) {
        SCOPED_TRACE(row.boss ? "boss" : "open box");
        doc = HostDocument::Create();
        boss = nullptr;
        if (row.boss) MakeBossPart();
        else MakeBox();
        std::vector<int> thick = row.boss ? BossSides() : BoxSides();
        const int neighbour = row.boss ? BaseTop() : BoxBottom();
        thick.push_back(row.boss ? BossTop() : BoxTop());
        TAG_LIST thickList, neighbours, candidates, noCaps;
        MarkForTheDirectRoute(thick, row.boss ? BossTop() : 0, 2.0, &thickList, &neighbours);
        ASSERT_TRUE(neighbours.Contains(neighbour));

        ASSERT_EQ(JMCollectNeighbourCapCandidates(Body(), &candidates), 0);
        EXPECT_EQ(static_cast<std::size_t>(candidates.ValidCount()), row.candidates);
        if (row.candidates) {
            EXPECT_TRUE(candidates.Contains(neighbour));
        }

        bool done = false;
        int result = 0;
        GM_TEST_fail_every("GM_FACE_hollow", 1);  // the solid of the faces must do without it
        const int err = JMMakeThinSolidDirect(Body(), thickList, neighbours, noCaps, &candidates, &done, &result);
        GM_TEST_fail_next("GM_FACE_hollow", 0, 0);
        ASSERT_EQ(err, 0);
        ASSERT_NE(result, 0);
        EXPECT_EQ(done, row.done);
        EXPECT_TRUE(KernelBodyValid(result));
        EXPECT_NEAR(row.done ? BodyVolume(result) : TopolAmount(result), row.amount, 1e-6);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, result).size(), row.faces);
        const int top = FaceAtHeight(result, row.topZ);
        ASSERT_NE(top, 0);
        EXPECT_NEAR(TopolAmount(top), row.topArea, 1e-6);
        // the neighbour is a cap of the part now, and a candidate
        EXPECT_TRUE(candidates.Contains(neighbour));
        EXPECT_EQ(JMHasThinCapFlag(neighbour), 1);
        for (int f : AskTags(GM_BODY_ask_faces, result)) EXPECT_EQ(JMHasThinNeighbourFlag(f), 0);
        // the part body itself is untouched
        EXPECT_NEAR(BodyVolume(Body()), row.boss ? kBossPart : kBox, 1e-6);
        GM_ENTITY_delete(1, &result);
        EXPECT_EQ(JMDeleteThinAttributes(Body()), 0);
    }
}

// ---- the frame's codes through the recompute -------------------------------------------------

// A refused change bracket posts 11, a result body that cannot be named 12,
// a version that cannot be written back (a version-0 feature that passed at
// the first stage) 50, and a body owner listing two bodies the generic
// mapping of 3; the partition is as it was, tag by tag with every attribute
// and name.
TEST_F(ThinPart, BracketNamingVersionWriteAndTwoBodiesFailWithTheirCodes) {
    struct Row {
        const char* what;
        int version;
        int featureError;
    };
    for (const Row& row : {Row{"change bracket refused", 1, 11}, Row{"result naming refused", 1, 12},
                           Row{"version write refused", 0, 50}, Row{"two bodies", 1, FsFeatureErrorFromKernelError(3)}}) {
        SCOPED_TRACE(row.what);
        doc = HostDocument::Create();
        boss = nullptr;
        MakeBossPart();
        int other = 0;
        Inputs in = BossInputs();
        ComPtr<HostBodyOwner> owner;
        if (row.featureError == 11) GM_TEST_fail_next("GM_PARTITION_make_pmark", 1, GM_ERR_general);
        if (row.featureError == 12) NmTestFailNextResultNaming(1);
        if (row.featureError != 11 && row.featureError != 12 && row.featureError != 50) {
            ASSERT_EQ(GM_TEST_make_block(0.01, 0.01, 0.01, &other), GM_ERR_OK);
            owner = doc->AddBodyOwner();
            owner->SetBodies(4, {Body(), other});
            HostBodyOwner* o = owner.Get();
            in.patch = [o](ArgTable& a, ThinPart&) { a.Set(1, static_cast<IJBodyOwner*>(o), IJBodyOwner::iid); };
        }
        int partition = 0;
        GM_ENTITY_ask_partition(Body(), &partition);
        const PartitionSnapshot before = PartitionSnapshot::Of(partition);
        last = doc->AddFeature("thinfeature", 0, row.version);
        if (row.featureError == 50) last->RefuseVersionWrites(E_FAIL);
        auto args = Args(in);
        args->Set(0, last->GetUnknown(), IJFeature::iid);
        if (in.patch) in.patch(*args, *this);
        last->SetRecompute("JMThinFeatureAssocFunc", std::move(args));
        features.push_back(last);
        const RecomputeResult r = doc->Recompute(last.Get());
        GM_TEST_fail_next("GM_PARTITION_make_pmark", 0, 0);
        NmTestFailNextResultNaming(0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_NEAR(BodyVolume(Body()), kBossPart, 1e-6);
        ExpectPartitionAsBefore(before);
        int version = -1;
        last->GetVersion(&version);
        EXPECT_EQ(version, row.version);
        if (other) GM_ENTITY_delete(1, &other);
    }
}

// ---- stage order ------------------------------------------------------------------------------

namespace {

// The paths of the bodies saved under the name ("<counter>_<name>.<extension>").
std::vector<std::string> SavedFiles(const std::string& name) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(JDiagnosticsDirectory(), ec)) {
        const std::string file = entry.path().filename().string();
        const size_t at = file.find('_');
        if (at != std::string::npos && file.compare(at + 1, name.size() + 1, name + ".") == 0)
            out.push_back(entry.path().string());
    }
    return out;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The open box with its solids, hollows and sews all refused. Version 1
// tries the sheet stage twice: the first attempt with its three offset
// attempts, the second without them (one sheet copy), and no older stage:
// it fails with the sew's reason and leaves the partition as it was.
// Version 0 runs the sheet stage once, then the hollow stage (refused) and
// the section stage, which closes the box as the sheet route does (8,088,
// 11 faces); the feature stays at version 0. Each stage starts from the part
// exactly as it was: the body each saves at its start, attributes and
// identifiers included, is the part saved before the recompute, byte for
// byte.
TEST_F(ThinPart, StagesRunInOrderEachFromThePartAsItWas) {
    struct Row {
        int version;
        std::size_t stageStarts;
    };
    for (const Row& row : {Row{1, 2}, Row{0, 3}}) {
        SCOPED_TRACE(row.version);
        doc = HostDocument::Create();
        MakeBox();
        std::error_code ec;
        for (const char* name : {"ThinFeatBase", "ThinPartAsItWas", "CopySheet", "CopySheet_2", "CopySheet_3"})
            for (const std::string& f : SavedFiles(name)) std::filesystem::remove(f, ec);
        int partition = 0;
        GM_ENTITY_ask_partition(Body(), &partition);
        FuSetDebugFlag(3, 1);
        FsDebugCheckBody(Body(), "ThinPartAsItWas");
        const PartitionSnapshot before = PartitionSnapshot::Of(partition);
        for (const char* f : {"GM_FACE_make_solid_bodies", "GM_FACE_hollow", "GM_BODY_sew_bodies"})
            GM_TEST_fail_every(f, 1);
        const RecomputeResult r = Run(BoxInputs(), row.version);
        for (const char* f : {"GM_FACE_make_solid_bodies", "GM_FACE_hollow", "GM_BODY_sew_bodies"})
            GM_TEST_fail_next(f, 0, 0);
        FuSetDebugFlag(3, 0);
        if (row.version == 1) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 2555) << "the sew's reason";
            ExpectPartitionAsBefore(before);
        } else {
            // the section stage needs none of the refused calls
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            ExpectThinPartBody(Body(), kBoxHollowed, 11u);
            ExpectNoThinAttributes(Body());
        }

        const std::vector<std::string> asItWas = SavedFiles("ThinPartAsItWas");
        ASSERT_EQ(asItWas.size(), 1u);
        const std::string part = FileText(asItWas.front());
        ASSERT_FALSE(part.empty());
        const std::vector<std::string> starts = SavedFiles("ThinFeatBase");
        EXPECT_EQ(starts.size(), row.stageStarts);
        for (const std::string& start : starts) EXPECT_EQ(FileText(start), part) << start;
        // the three offset attempts belong to the first attempt alone
        EXPECT_EQ(SavedFiles("CopySheet_2").size(), 1u);
        EXPECT_EQ(SavedFiles("CopySheet_3").size(), 1u);
        EXPECT_EQ(SavedFiles("CopySheet").size(), row.version == 1 ? 2u : 1u);
        int version = -1;
        last->GetVersion(&version);
        EXPECT_EQ(version, row.version);
    }
}

// ---- naming and re-attachment ----------------------------------------------------------------

// A thin-body face with two codes is named after both base faces, one
// without a code keeps no name (a name it was copied with goes); a face
// the kernel made new that lies on no thick face takes the coincident
// neighbour's attributes; a definition that cannot be had answers 3.
TEST_F(ThinPart, NamesFollowEveryCodeAndReattachmentFallsBackToNeighbours) {
    MakeBox();
    const int top = BoxTop(), side = BoxSides()[0], bottom = BoxBottom();
    int sheet = 0;
    {
        std::vector<int> faces{top, side};
        ASSERT_EQ(GM_FACE_make_sheet_body(2, faces.data(), &sheet), 0);
    }
    int copyTop = 0, copySide = 0;
    for (int f : AskTags(GM_BODY_ask_faces, sheet))
        (JMAreFacesCoincident(f, top) ? copyTop : copySide) = f;
    ASSERT_NE(copyTop, 0);
    ASSERT_NE(copySide, 0);
    JMDeleteThinFaceAttributes(copyTop);
    JMDeleteThinFaceAttributes(copySide);
    ASSERT_EQ(JMSetThinCode(copyTop, top), 0);
    ASSERT_EQ(JMSetThinCode(copyTop, side), 0);
    auto feature = doc->AddFeature("thinfeature", 0, 1);
    features.push_back(feature);
    int id = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(feature.Get()), &id), S_OK);
    ASSERT_EQ(JMNameThinFeatureTopology(doc->Domain(), id, Body(), sheet), 0);
    std::vector<int> names;
    pf::AskEntityNameInts(copyTop, names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    pf::AskEntityNameInts(copySide, names);
    EXPECT_TRUE(names.empty());
    for (int e : AskTags(GM_BODY_ask_edges, sheet)) EXPECT_FALSE(pf::IsNamed(e));

    // the top listed as thick, the bottom as neighbour: a copy of the bottom
    // without attributes takes the bottom's code and flag
    int bottomSheet = 0;
    {
        std::vector<int> faces{bottom};
        ASSERT_EQ(GM_FACE_make_sheet_body(1, faces.data(), &bottomSheet), 0);
    }
    const int copyBottom = AskTags(GM_BODY_ask_faces, bottomSheet).front();
    JMDeleteThinFaceAttributes(copyBottom);
    for (int f : {top, bottom}) JMSetThinCode(f, f);
    JMSetThinOffset(top, -2.0);
    JMSetThinFaceFlag(top);
    JMSetThinNeighbourFlag(bottom);
    TAG_LIST thick, neighbours;
    thick.Add(top);
    neighbours.Add(bottom);
    ASSERT_EQ(JMReattachThinAttributes(bottomSheet, thick, neighbours), 0);
    int code = 0;
    ASSERT_EQ(JMGetThinCode(copyBottom, &code), 0);
    EXPECT_EQ(code, bottom);
    EXPECT_EQ(JMHasThinNeighbourFlag(copyBottom), 1);
    EXPECT_EQ(JMHasThinFaceFlag(copyBottom), 0);

    // every reader and writer of an attribute answers 3 without its definition
    GM_TEST_fail_every("GM_ATTDEF_find", GM_ERR_general);
    double offset = 0;
    const int set = JMSetThinOffset(side, -1.0), get = JMGetThinOffset(top, &offset), flag = JMSetThinCapFlag(side),
              codeRead = JMGetThinCode(top, &code), deleted = JMDeleteThinAttributes(Body());
    GM_TEST_fail_next("GM_ATTDEF_find", 0, 0);
    EXPECT_EQ(set, kThinStatusMalformed);
    EXPECT_EQ(get, kThinStatusMalformed);
    EXPECT_EQ(flag, kThinStatusMalformed);
    EXPECT_EQ(codeRead, kThinStatusMalformed);
    EXPECT_EQ(deleted, kThinStatusMalformed);
    EXPECT_EQ(JMHasThinCapFlag(side), 0);

    for (int b : {sheet, bottomSheet}) GM_ENTITY_delete(1, &b);
    EXPECT_EQ(JMDeleteThinAttributes(Body()), 0);
    ExpectNoThinAttributes(Body());
}

// ---- persistent names on the open box ----------------------------------------------------------

// The open box by stored paths as a host keeps them: walls, open top and
// bottom cap. Paths to the cavity floor (z = 3) and an inner wall find the
// same faces under the same name ids once the block goes 25 high (30,000 -
// 36 x 26 x 22 = 9,408). A second feature made to fail then leaves the
// partition as it was, every name and attribute included.
TEST_F(ThinPart, OpenBoxCavityKeepsItsNamesAndAFailureLeavesThePartition) {
    MakeBox();
    auto pathTo = [&](int face) {
        auto sel = doc->AddSelection({});
        sel->SetPath(StoredPathOf(doc.Get(), face, Body()));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        return static_cast<IUnknown*>(static_cast<IJTopoProxy*>(sel.Get()));
    };
    auto makeFeature = [&]() {
        std::vector<int> walls = BoxSides();
        walls.push_back(BoxTop());
        auto a = std::make_unique<ArgTable>(11);
        a->Set(1, static_cast<IJBodyOwner*>(base.Get()), IJBodyOwner::iid);
        std::vector<ArgTable::Ref> values, groups;
        for (int w : walls) {
            groups.push_back({pathTo(w), IJTopoProxy::iid, 0});
            values.push_back({Value(2.0), IJValue::iid, 0});
        }
        a->List(3, values).List(4, groups).Set(5, pathTo(BoxTop()), IJTopoProxy::iid);
        a->List(6, {{Value(3.0), IJValue::iid, 0}}).List(7, {{pathTo(BoxBottom()), IJTopoProxy::iid, 0}});
        auto f = doc->AddFeature("thinfeature", 0, 1);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute("JMThinFeatureAssocFunc", std::move(a));
        features.push_back(f);
        return f;
    };
    last = makeFeature();
    ASSERT_EQ(doc->Recompute(last.Get()).status, S_OK);
    ExpectThinPartBody(Body(), kBoxHollowed, 11u);
    const int floor = FaceAtHeight(Body(), 3);
    const int inner = FaceNear(2, 15, 11.5);
    ASSERT_NEAR(TopolAmount(floor), 36 * 26, 1e-6);
    ASSERT_NEAR(TopolAmount(inner), 26 * 17, 1e-6);
    std::vector<int> floorIds, innerIds;
    pf::AskEntityNameInts(floor, floorIds);
    pf::AskEntityNameInts(inner, innerIds);
    ASSERT_FALSE(floorIds.empty());
    ASSERT_FALSE(innerIds.empty());
    const std::vector<unsigned char> floorPath = StoredPathOf(doc.Get(), floor, Body());
    const std::vector<unsigned char> innerPath = StoredPathOf(doc.Get(), inner, Body());

    base->Inputs()->ValueAt(6)->SetValue(25.0);
    ASSERT_EQ(doc->Regenerate(base.Get()).status, S_OK);
    const RecomputeResult r = doc->Recompute(last.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ExpectThinPartBody(Body(), 40 * 30 * 25 - 36 * 26 * 22, 11u);
    ExpectNoThinAttributes(Body());
    const std::vector<int> newFloor = ResolveStoredPath(floorPath, Body());
    const std::vector<int> newInner = ResolveStoredPath(innerPath, Body());
    ASSERT_EQ(newFloor.size(), 1u);
    ASSERT_EQ(newInner.size(), 1u);
    EXPECT_EQ(newFloor[0], FaceAtHeight(Body(), 3));
    EXPECT_EQ(newInner[0], FaceNear(2, 15, 14));
    EXPECT_NEAR(TopolAmount(newInner[0]), 26 * 22, 1e-6);
    std::vector<int> ids;
    pf::AskEntityNameInts(newFloor[0], ids);
    EXPECT_EQ(ids, floorIds);
    pf::AskEntityNameInts(newInner[0], ids);
    EXPECT_EQ(ids, innerIds);

    // a second feature on the hollowed box whose sew is refused
    int partition = 0;
    GM_ENTITY_ask_partition(Body(), &partition);
    const PartitionSnapshot before = PartitionSnapshot::Of(partition);
    auto failing = makeFeature();
    GM_TEST_fail_every("GM_BODY_sew_bodies", 1);
    GM_TEST_fail_every("GM_FACE_make_solid_bodies", 1);
    const RecomputeResult failed = doc->Recompute(failing.Get());
    GM_TEST_fail_next("GM_BODY_sew_bodies", 0, 0);
    GM_TEST_fail_next("GM_FACE_make_solid_bodies", 0, 0);
    EXPECT_EQ(failed.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(failed.featureError, 0);
    ExpectPartitionAsBefore(before);
    // no mark made by the recompute or its stages is left in the partition
    const int now = PartitionSnapshot::Of(partition).probe;
    for (int t = before.probe + 1; t < now; ++t) {
        GM_logical_t is = 0;
        int cls = 0;
        if (GM_ENTITY_is(t, &is) == GM_ERR_OK && is && GM_ENTITY_ask_class(t, &cls) == GM_ERR_OK) {
            EXPECT_NE(cls, GM_CLASS_pmark) << "mark " << t << " left";
        }
    }
}
