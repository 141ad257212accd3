// The swept surface driven as a host drives it: a segment along a quarter
// arc, a circle along a line (open, and capped through the multi-section
// sweep), two circles skinned into a frustum's side and the same frustum on
// the kernel multi-sweep route; which route ran, shown by the timing log;
// every input error; and the point-on-plane test.
#include <gtest/gtest.h>
#include <coreutil/diagnostics.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loft/LoftVertexMaps.h"
#include "frame/TokenAttributes.h"
#include "surface/SweptSurface.h"
#include "body_checks.h"
#include "partition_facts.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kInputs = 16;
constexpr double kQuarterArcArea = 250 * kPi;           // 10 high along a quarter arc R 50
constexpr double kTubeArea = 400 * kPi;                 // r 5 along 40
constexpr double kCappedVolume = 1000 * kPi;            // r 5 along 40, capped
constexpr double kClosedPathArea = 1000 * kPi;          // 10 high round a circle R 50
const double kFrustumArea = 13 * kPi * std::sqrt(1609.0);  // r 5 to r 8 over 40

struct SweptCase {
    unsigned version = 14;
    double sweepType = 127;
    double caps = 0;          // 170: end caps
    bool capsAbsent = false;
    double startExtent = 44, endExtent = 44;
    bool extentAbsent = false;
    int startPoints = -1;     // points of the loft-sweep data (-1: one per section; 0: no data)
    bool featureAbsent = false;
};

class SweptSurface : public ::testing::Test {
public:
    void SetUp() override { doc_ = HostDocument::Create(); }
    void TearDown() override {
        unsetenv("TARNBROOK_OPTION_VORNAK_SWEEP");
        FuResetDebugFlag(5);
    }

    static ArgTable::Ref Ref(const ComPtr<HostProfile>& p) {
        return {static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0};
    }
    ComPtr<HostProfile> Keep(ComPtr<HostProfile> p) {
        profiles_.push_back(p);
        return p;
    }
    // The segment (50, 0, 0) to (50, 0, 10) in the plane y = 0.
    ArgTable::Ref Segment() {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{50, 0, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
        p->Line({50, 0, 0}, {50, 0, 10});
        return Ref(Keep(p));
    }
    // The quarter arc R 50 about the z axis from (50, 0, 0) to (0, 50, 0);
    // full: the whole circle.
    ArgTable::Ref Arc(bool full = false) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        if (full) {
            p->Arc({50, 0, 0}, {-50, 0, 0}, {0, 0, 0}).Arc({-50, 0, 0}, {50, 0, 0}, {0, 0, 0});
        } else {
            p->Arc({50, 0, 0}, {0, 50, 0}, {0, 0, 0});
        }
        return Ref(Keep(p));
    }
    // A circle of radius r about (x, 0, 0) facing along x.
    ArgTable::Ref Circle(double x, double r) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{x, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        p->Arc({x, r, 0}, {x, -r, 0}, {x, 0, 0}).Arc({x, -r, 0}, {x, r, 0}, {x, 0, 0});
        return Ref(Keep(p));
    }
    // The line (0, 0, 0) to (40, 0, 0).
    ArgTable::Ref Line() {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Line({0, 0, 0}, {40, 0, 0});
        return Ref(Keep(p));
    }

    ComPtr<HostFeature> Surface(const std::vector<ArgTable::Ref>& paths, const std::vector<ArgTable::Ref>& sections,
                                const SweptCase& c = {}, int count = kInputs) {
        auto f = doc_->AddFeature("JMSweptSurfaceAssocFunc", surface::kSweptSurfaceType, static_cast<int>(c.version));
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Absent(1);
        args->List(2, paths).List(3, sections);
        const int points = c.startPoints < 0 ? static_cast<int>(sections.size()) : c.startPoints;
        if (points > 0 && !sections.empty()) {
            // the start of each section's first element (round again for
            // more points than sections)
            std::vector<IUnknown*> none(static_cast<size_t>(points), nullptr), starts;
            for (int i = 0; i < points; ++i) {
                IUnknown* v = nullptr;
                auto* profile = static_cast<IJProfile*>(sections[static_cast<size_t>(i) % sections.size()].object);
                EXPECT_EQ(JMCreateProfileVertexProxyFromSidAndRef(profile, 1, 29, &v), S_OK);
                starts.push_back(v);
            }
            IUnknown* map = nullptr;
            EXPECT_EQ(JMCreateVertexMap(static_cast<IJFeature*>(f.Get()), points, none.data(), starts.data(), &map),
                      S_OK);
            for (IUnknown* v : starts)
                if (v) v->Release();
            args->List(4, {{map, IJLoftSweepData::iid, 0}});
            if (map) map->Release();
        } else {
            args->List(4, {});
        }
        args->Value(5, 200).Value(6, 197).Value(7, c.sweepType).Absent(8);
        if (c.extentAbsent) {
            args->Absent(9);
        } else {
            args->Value(9, c.startExtent);
        }
        args->Value(10, c.endExtent);
        if (c.capsAbsent) {
            args->Absent(11);
        } else {
            args->Value(11, c.caps);
        }
        for (int i = 12; i < count; ++i) args->Absent(i);
        if (c.featureAbsent) args->Absent(0);
        f->SetRecompute("JMSweptSurfaceAssocFunc", std::move(args));
        return f;
    }

    static double Area(int body) {
        double area = 0;
        for (int face : AskTags(GM_BODY_ask_faces, body)) area += TopolAmount(face);
        return area;
    }
    static int FaceCount(int body) { return static_cast<int>(AskTags(GM_BODY_ask_faces, body).size()); }

    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostProfile>> profiles_;
};

// The bodies of the part's partition.
std::vector<int> PartBodies(const ComPtr<HostDocument>& doc) {
    GM_tag_t partition = 0;
    if (GM_ENTITY_ask_partition(doc->Part()->Body(), &partition) != GM_ERR_OK) return {};
    return AskTags(GM_PARTITION_ask_bodies, partition);
}

std::string TimingLog() {
    std::ifstream in(JDiagnosticsDirectory() + "/" + surface::kSweptSurfaceTimingLog);
    std::string all, line;
    while (std::getline(in, line)) all += line + "\n";
    return all;
}

void ClearTimingLog() { std::remove((JDiagnosticsDirectory() + "/" + surface::kSweptSurfaceTimingLog).c_str()); }

}  // namespace

// Each own-route sweep against its closed form: one posting, a valid sheet
// with the feature's naming id, kind 0x20000. The form is chosen by the
// sweep type and the named option, shown by the timing log's lines.
TEST_F(SweptSurface, OwnRouteSweepsMatchTheirClosedForms) {
    const struct Row {
        const char* name;
        int shape;         // 0 segment along the quarter arc, 1 circle along the line, 2 two circles, 3 closed path
        double sweepType;
        const char* option;  // "VORNAK_SWEEP", null when unset
        double area;
        int faces;
        const char* apiLine;
        bool ownSkin;
    } rows[] = {
        {"kernel sweep", 0, 127, nullptr, kQuarterArcArea, 1, "Vornak Sweep Api", false},
        {"own skin", 0, 127, "0", kQuarterArcArea, 1, "Quarrix Sweep Api", true},
        {"parallel keeps the kernel form", 0, 126, "0", kQuarterArcArea, 1, "Quarrix Sweep Api", false},
        {"open tube", 1, 127, nullptr, kTubeArea, 1, "Vornak Sweep Api", false},
        {"two sections skinned", 2, 127, nullptr, kFrustumArea, 1, "Vornak Sweep Api", false},
        {"closed path repeats the section", 3, 127, "0", kClosedPathArea, 1, "Quarrix Sweep Api", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc_ = HostDocument::Create();
        if (row.option) setenv("TARNBROOK_OPTION_VORNAK_SWEEP", row.option, 1);
        SweptCase c;
        c.sweepType = row.sweepType;
        ComPtr<HostFeature> f;
        switch (row.shape) {
        case 0: f = Surface({Arc()}, {Segment()}, c); break;
        case 1: f = Surface({Line()}, {Circle(0, 5)}, c); break;
        case 2: f = Surface({Line()}, {Circle(0, 5), Circle(40, 8)}, c); break;
        default: f = Surface({Arc(true)}, {Segment()}, c); break;
        }
        ClearTimingLog();
        FuSetDebugFlag(5, 1);
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        FuResetDebugFlag(5);
        unsetenv("TARNBROOK_OPTION_VORNAK_SWEEP");
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_NEAR(Area(r.resultEntity), row.area, 1e-3);
        EXPECT_EQ(FaceCount(r.resultEntity), row.faces);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        const std::vector<FsPosting> postings = FsGetPostings();
        ASSERT_EQ(postings.size(), 1u);
        ASSERT_EQ(postings[0].records.size(), 1u);
        EXPECT_EQ(postings[0].records[0].kind, kResultKindConstruction);
        const std::string log = TimingLog();
        EXPECT_NE(log.find(" --- FEATURE "), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(row.apiLine) + " Took "), std::string::npos) << log;
        EXPECT_EQ(log.find("Quarrix Sweep (Actual) Took ") != std::string::npos, row.ownSkin) << log;
        EXPECT_NE(log.find(" ---  FEATURE "), std::string::npos) << log;
    }
}

// Without debug flag 5 nothing is written.
TEST_F(SweptSurface, TimingLogOnlyUnderItsFlag) {
    auto f = Surface({Arc()}, {Segment()});
    ClearTimingLog();
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_TRUE(TimingLog().empty());
}

// Closed sections with end caps go to the capped multi-section sweep (a
// solid posted by it as a construction body); version 23 with two sections
// goes to the kernel multi-sweep, which gives the same frustum.
TEST_F(SweptSurface, DelegatedRoutesPostTheirOwnResults) {
    {
        SweptCase c;
        c.caps = 170;
        auto f = Surface({Line()}, {Circle(0, 5)}, c);
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(r.resultEntity), kCappedVolume, 1e-3);
        EXPECT_EQ(FaceCount(r.resultEntity), 3);
        const std::vector<FsPosting> postings = FsGetPostings();
        ASSERT_EQ(postings.size(), 1u);
        EXPECT_EQ(postings[0].records[0].kind, kResultKindConstruction);
    }
    {
        SweptCase c;
        c.version = 23;
        auto f = Surface({Line()}, {Circle(0, 5), Circle(40, 8)}, c);
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        // the kernel multi-sweep of a swept surface stays open at its
        // sections: the frustum's side alone, no discs
        EXPECT_NEAR(Area(r.resultEntity), kFrustumArea, 1e-3);
        EXPECT_EQ(FaceCount(r.resultEntity), 1);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(r.resultEntity, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        EXPECT_EQ(FsGetPostings().size(), 1u);
    }
}

// Every refusal: the feature error posted with one empty record, the
// recompute failed, nothing left behind.
TEST_F(SweptSurface, InputErrorsPostTheirCodes) {
    const struct Row {
        const char* name;
        std::function<ComPtr<HostFeature>(SweptSurface&)> make;
        int error;
    } rows[] = {
        {"no feature", [](SweptSurface& t) { SweptCase c; c.featureAbsent = true; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 14},
        {"sweep type unknown", [](SweptSurface& t) { SweptCase c; c.sweepType = 5; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 161},
        {"195 before version 23", [](SweptSurface& t) { SweptCase c; c.sweepType = 195; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 161},
        {"195 on the own route", [](SweptSurface& t) { SweptCase c; c.version = 23; c.sweepType = 195; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 110},
        {"four paths", [](SweptSurface& t) { return t.Surface({t.Arc(), t.Arc(), t.Arc(), t.Arc()}, {t.Segment()}); }, 156},
        {"no paths", [](SweptSurface& t) { return t.Surface({}, {t.Segment()}); }, 158},
        {"no sections", [](SweptSurface& t) { return t.Surface({t.Arc()}, {}); }, 158},
        {"open and closed sections", [](SweptSurface& t) { return t.Surface({t.Line()}, {t.Segment(), t.Circle(40, 5)}); }, 290},
        {"open and closed paths", [](SweptSurface& t) { return t.Surface({t.Arc(), t.Arc(true)}, {t.Segment()}); }, 290},
        {"no loft-sweep data", [](SweptSurface& t) { SweptCase c; c.startPoints = 0; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 159},
        {"more start points than sections", [](SweptSurface& t) { SweptCase c; c.startPoints = 2; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 159},
        {"start extent absent", [](SweptSurface& t) { SweptCase c; c.extentAbsent = true; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 161},
        {"start extent 45", [](SweptSurface& t) { SweptCase c; c.startExtent = 45; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 162},
        {"end extent 45", [](SweptSurface& t) { SweptCase c; c.endExtent = 45; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 162},
        {"end caps not a code", [](SweptSurface& t) { SweptCase c; c.caps = std::nan(""); return t.Surface({t.Arc()}, {t.Segment()}, c); }, 21},
        {"path profile without elements", [](SweptSurface& t) {
             auto empty = t.doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
             return t.Surface({Ref(t.Keep(empty))}, {t.Segment()});
         }, 13},
        {"end caps absent from version 14", [](SweptSurface& t) { SweptCase c; c.capsAbsent = true; return t.Surface({t.Arc()}, {t.Segment()}, c); }, 21},
        // 32 sections in place, the 33rd on the heap: all are read
        {"33 sections", [](SweptSurface& t) {
             std::vector<ArgTable::Ref> s;
             for (int i = 0; i < 32; ++i) s.push_back(t.Segment());
             s.push_back(t.Circle(40, 5));
             return t.Surface({t.Arc()}, s);
         }, 290},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc_ = HostDocument::Create();
        auto f = row.make(*this);
        const int bodiesBefore = static_cast<int>(PartBodies(doc_).size());
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.error);
        const std::vector<FsPosting> postings = FsGetPostings();
        ASSERT_EQ(postings.size(), 1u);
        ASSERT_EQ(postings[0].records.size(), 1u);
        EXPECT_EQ(postings[0].records[0].entity, 0);
        EXPECT_EQ(static_cast<int>(PartBodies(doc_).size()), bodiesBefore);
    }
}

// Input 11 absent on a version-13 feature: end caps on, so the closed
// circle is capped; an open section still takes the own route.
TEST_F(SweptSurface, EndCapsDefaultOnBeforeVersion14) {
    SweptCase c;
    c.version = 13;
    c.capsAbsent = true;
    auto f = Surface({Line()}, {Circle(0, 5)}, c);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(r.resultEntity), kCappedVolume, 1e-3);
    doc_ = HostDocument::Create();
    f = Surface({Arc()}, {Segment()}, c);
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Area(r.resultEntity), kQuarterArcArea, 1e-3);
}

// 15 or 17 inputs: the message, one empty record, the recompute failed.
TEST_F(SweptSurface, WrongCountPostsOneEmptyRecord) {
    for (int count : {15, 17}) {
        SCOPED_TRACE(count);
        auto f = Surface({Arc()}, {Segment()}, {}, count);
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
        const std::vector<FsPosting> postings = FsGetPostings();
        ASSERT_EQ(postings.size(), 1u);
        ASSERT_EQ(postings[0].records.size(), 1u);
        EXPECT_EQ(postings[0].records[0].entity, 0);
    }
}

// A point lies on the plane at its origin or within 1e-8 of it.
TEST(SweptSurfacePlane, PointOnPlane) {
    HostPlaneRecord plane{};
    plane.origin[0] = 1;
    plane.normal[2] = 1;
    const struct {
        tagGPosition p;
        int on;
    } rows[] = {{{1, 0, 0}, 1}, {{5, -3, 0}, 1}, {{5, -3, 5e-9}, 1}, {{1, 0, 1e-6}, 0}, {{0, 0, -2}, 0}};
    for (const auto& row : rows) EXPECT_EQ(JMIsPointOnCSPlane(row.p, &plane), row.on);
    EXPECT_EQ(JMIsPointOnCSPlane({1, 0, 0}, nullptr), 0);
}

// The tube's face keeps its stored path through regeneration and through
// the path growing from 40 to 50 (500 pi).
TEST_F(SweptSurface, StoredPathFollowsThePathEdit) {
    auto path = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    path->Line({0, 0, 0}, {40, 0, 0});
    const int lineKey = path->LastKey();
    auto f = Surface({Ref(Keep(path))}, {Circle(0, 5)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, r.resultEntity);
    ASSERT_EQ(faces.size(), 1u);
    const std::vector<std::uint8_t> stored = EntityPathBytes(faces[0], r.resultEntity, doc_->Domain());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(ResolveStoredPath(stored, r.resultEntity), faces);
    const std::vector<int> nameId = EntityNameInts(faces[0]);
    ASSERT_FALSE(nameId.empty());
    // the face each step finds carries the name id it was stored with
    auto expectSameFace = [&](const char* step) {
        SCOPED_TRACE(step);
        const std::vector<int> found = ResolveStoredPath(stored, r.resultEntity);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found, AskTags(GM_BODY_ask_faces, r.resultEntity));
        EXPECT_EQ(EntityNameInts(found[0]), nameId);
    };
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    expectSameFace("regenerated");
    ASSERT_TRUE(path->Reshape(lineKey, {0, 0, 0}, {50, 0, 0}));
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Area(r.resultEntity), 500 * kPi, 1e-3);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    expectSameFace("path 40 -> 50");
}

// A circle r 5 along a quarter arc of radius 3 folds onto itself: the
// sweep's refusal is posted through the mapping and the part is exactly as
// it was.
TEST_F(SweptSurface, SelfFoldingSweepFailsCleanly) {
    auto arc = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    arc->Arc({0, -3, 0}, {3, 0, 0}, {0, 0, 0});
    auto section = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, -3, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    section->Arc({0, 2, 0}, {0, -8, 0}, {0, -3, 0}).Arc({0, -8, 0}, {0, 2, 0}, {0, -3, 0});
    auto f = Surface({Ref(Keep(arc))}, {Ref(Keep(section))});
    // the part holds a block
    GM_PARTITION_set_current(doc_->Partition());
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    doc_->Part()->SetBody(block);
    const std::vector<int> before = PartBodies(doc_);
    const PartitionFacts facts = PartitionFacts::Of(doc_->Partition());
    FsClearPostings();
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, FsFeatureErrorFromKernelError(GM_sweep_status_self_intersect));
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(FsGetPostings().size(), 1u);
    EXPECT_EQ(PartBodies(doc_), before);
    ExpectSamePartition(facts, PartitionFacts::Of(doc_->Partition()));
}

// Picked edges of a 100 x 100 x 40 block: its top front edge as the path of
// a segment 10 high (a 100 x 10 strip), and its top loop as the section
// (the plane from its first three vertices) swept 60 up a line (the box's
// sides, 4 x 100 x 60). The block keeps its volume and no token is left on
// its edges.
TEST_F(SweptSurface, PickedEdgesAsPathAndSection) {
    const struct {
        const char* name;
        bool loopSection;
        double area;
        int faces;
    } rows[] = {{"front edge as path", false, 1000, 1}, {"top loop as section", true, 24000, 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        doc_ = HostDocument::Create();
        auto base = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        base->Rectangle(100, 100);
        auto block = doc_->AddFeature("Block", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
        args->List(2, {Ref(base)});
        args->Value(3, 13).Value(4, 2).Value(6, 40);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        const int part = doc_->Part()->Body();
        std::vector<int> top, front;
        for (int e : AskTags(GM_BODY_ask_edges, part)) {
            GM_tag_t v[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
            bool onTop = true, onFront = true;
            for (GM_tag_t vertex : v) {
                GM_tag_t point = 0;
                GM_POINT_sf_t sf{};
                GM_VERTEX_ask_point(vertex, &point);
                GM_POINT_ask(point, &sf);
                onTop = onTop && std::fabs(sf.position.coord[2] - 40) < 1e-9;
                onFront = onFront && std::fabs(sf.position.coord[1]) < 1e-9;
            }
            if (onTop) top.push_back(e);
            if (onTop && onFront) front.push_back(e);
        }
        ASSERT_EQ(top.size(), 4u);
        ASSERT_EQ(front.size(), 1u);
        auto picked = doc_->AddSelection(row.loopSection ? top : front);
        picked->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        const ArgTable::Ref pickedRef{static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid, 0};
        ComPtr<HostFeature> f;
        if (row.loopSection) {
            auto up = doc_->AddProfile(MakePlaneRecord(tagGPosition{50, 50, 40}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
            up->Line({50, 50, 40}, {50, 50, 100});
            SweptCase c;
            c.startPoints = 0;
            f = Surface({Ref(Keep(up))}, {pickedRef}, c);
            // the loft-sweep data: one empty start point
            IUnknown* map = nullptr;
            IUnknown* none = nullptr;
            IUnknown* start = nullptr;
            ASSERT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(up.Get()), 1, 29, &start), S_OK);
            ASSERT_EQ(JMCreateVertexMap(static_cast<IJFeature*>(f.Get()), 1, &none, &start, &map), S_OK);
            start->Release();
            auto a = std::make_unique<ArgTable>(kInputs);
            a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
            a->Absent(1).List(2, {Ref(up)}).List(3, {pickedRef}).List(4, {{map, IJLoftSweepData::iid, 0}});
            map->Release();
            a->Value(5, 200).Value(6, 197).Value(7, 127).Absent(8).Value(9, 44).Value(10, 44).Value(11, 0);
            for (int i = 12; i < kInputs; ++i) a->Absent(i);
            f->SetRecompute("JMSweptSurfaceAssocFunc", std::move(a));
        } else {
            auto segment = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 40}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
            segment->Line({0, 0, 40}, {0, 0, 50});
            f = Surface({pickedRef}, {Ref(Keep(segment))});
        }
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(Area(r.resultEntity), row.area, 1e-3);
        EXPECT_EQ(FaceCount(r.resultEntity), row.faces);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        EXPECT_NEAR(BodyVolume(part), 400000, 1e-6);
        int tokens = 0;
        for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges})
            for (int e : AskTags(ask, part)) {
                int token = 0, tagged = 0;
                if (JMAttributeHasTokenAttribute(e, &token, &tagged) == 0) ++tokens;
            }
        EXPECT_EQ(tokens, 0);
    }
}

// The plane of a picked first section: from its first three vertices
// (normal u1 x u2, second direction its reverse, flag 0); none for
// collinear vertices or, from version 11, for edges off one plane. A picked
// path starting on the plane runs with sense 1, one ending there with 0.
TEST_F(SweptSurface, PickedSectionPlaneAndPathSense) {
    GM_PARTITION_set_current(doc_->Partition());
    auto wire = [](std::vector<GM_vector_t> points) {
        GM_tag_t body = 0;
        EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(points.size()), points.data(), &body), GM_ERR_OK);
        return static_cast<int>(body);
    };
    const struct {
        const char* name;
        std::vector<GM_vector_t> section;
        unsigned version;
        bool plane;
    } rows[] = {
        {"three corners", {{{0, 0, 0}}, {{0, 10, 0}}, {{0, 10, 10}}}, 11, true},
        {"collinear", {{{0, 0, 0}}, {{0, 5, 0}}, {{0, 10, 0}}}, 11, false},
        {"off one plane", {{{0, 0, 0}}, {{0, 10, 0}}, {{0, 10, 10}}, {{5, 0, 10}}}, 11, false},
        {"off one plane, older", {{{0, 0, 0}}, {{0, 10, 0}}, {{0, 10, 10}}, {{5, 0, 10}}}, 10, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoftCSRecord section;
        section.kind = kLoftCSEntities;
        section.wireBody = wire(row.section);
        int error = 0;
        ASSERT_EQ(JMGetCSPlane(&section, 0, nullptr, nullptr, nullptr, nullptr, 0, row.version,
                               surface::kSweptSurfaceType, &error),
                  S_OK);
        EXPECT_EQ(section.planeValid, row.plane ? 1 : 0);
        if (!row.plane || !section.planeValid) continue;
        const HostPlaneRecord& p = section.sectionPlane;
        EXPECT_NEAR(std::fabs(p.normal[0]), 1.0, 1e-12);  // the plane x = 0
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p.xDirection[k], -p.normal[k]);
        EXPECT_EQ(p.flag0, 0);
    }
    // paths along x from the section's plane x = 0, drawn either way
    for (const bool fromPlane : {true, false}) {
        SCOPED_TRACE(fromPlane ? "starts on the plane" : "ends on the plane");
        LoftCSRecord section, path;
        section.kind = kLoftCSEntities;
        section.wireBody = wire({{{0, 0, 0}}, {{0, 10, 0}}, {{0, 10, 10}}});
        const int source = fromPlane ? wire({{{0, 0, 0}}, {{20, 0, 0}}, {{40, 0, 5}}})
                                     : wire({{{40, 0, 5}}, {{20, 0, 0}}, {{0, 0, 0}}});
        path.kind = kLoftCSEntities;
        for (int e : AskTags(GM_BODY_ask_edges, source)) path.entities.Add(e);
        int error = 0;
        ASSERT_EQ(JMGetCSPlane(&section, 1, &path, nullptr, nullptr, nullptr, 0, 11, surface::kSweptSurfaceType,
                               &error),
                  S_OK);
        EXPECT_EQ(path.sense, fromPlane ? 1 : 0);
        ASSERT_EQ(path.edgeCount, 2);
        // chain order: the second edge starts where the first ends
        GM_tag_t a[2] = {0, 0}, b[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(path.edges[0], a), GM_ERR_OK);
        ASSERT_EQ(GM_EDGE_ask_vertices(path.edges[1], b), GM_ERR_OK);
        EXPECT_TRUE(a[0] == b[0] || a[0] == b[1] || a[1] == b[0] || a[1] == b[1]);
        const GM_tag_t sourceTag = source;
        GM_ENTITY_delete(1, &sourceTag);
    }
}

// The tube's two end circles, by the kernel sweep and by the own skin: the
// stored path of each finds that circle alone, through regeneration and
// through the path growing from 40 to 50.
TEST_F(SweptSurface, EndEdgePathsFindTheirOwnCircle) {
    for (const char* option : {"1", "0"}) {
        SCOPED_TRACE(std::string("VORNAK_SWEEP ") + option);
        setenv("TARNBROOK_OPTION_VORNAK_SWEEP", option, 1);
        doc_ = HostDocument::Create();
        auto path = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        path->Line({0, 0, 0}, {40, 0, 0});
        const int lineKey = path->LastKey();
        auto f = Surface({Ref(Keep(path))}, {Circle(0, 5)});
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        // the circle at each end of the tube, by the x of its centre
        auto endAt = [](int body, double x) {
            std::vector<int> found;
            for (int e : AskTags(GM_BODY_ask_edges, body)) {
                GM_vector_t c{};
                const double length = TopolAmount(e, &c);
                if (std::fabs(length - 10 * kPi) < 1e-6 && std::fabs(c.coord[0] - x) < 1e-6) found.push_back(e);
            }
            return found;
        };
        std::vector<std::vector<std::uint8_t>> stored;
        std::vector<std::vector<int>> ids;
        for (double x : {0.0, 40.0}) {
            const std::vector<int> end = endAt(r.resultEntity, x);
            ASSERT_EQ(end.size(), 1u) << x;
            stored.push_back(EntityPathBytes(end[0], r.resultEntity, doc_->Domain()));
            ids.push_back(EntityNameInts(end[0]));
            ASSERT_FALSE(stored.back().empty());
            EXPECT_EQ(ResolveStoredPath(stored.back(), r.resultEntity), end) << x;
        }
        EXPECT_NE(stored[0], stored[1]);
        r = doc_->Regenerate(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(ResolveStoredPath(stored[0], r.resultEntity), endAt(r.resultEntity, 0));
        EXPECT_EQ(ResolveStoredPath(stored[1], r.resultEntity), endAt(r.resultEntity, 40));
        ASSERT_TRUE(path->Reshape(lineKey, {0, 0, 0}, {50, 0, 0}));
        r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(Area(r.resultEntity), 500 * kPi, 1e-3);
        const std::vector<int> start = endAt(r.resultEntity, 0), end = endAt(r.resultEntity, 50);
        ASSERT_EQ(start.size(), 1u);
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(ResolveStoredPath(stored[0], r.resultEntity), start);
        EXPECT_EQ(ResolveStoredPath(stored[1], r.resultEntity), end);
        EXPECT_EQ(EntityNameInts(start[0]), ids[0]);
        EXPECT_EQ(EntityNameInts(end[0]), ids[1]);
    }
}

// Which route ran, as the kernel-call journal (debug flag 17) shows it: one
// kernel sweep for one section along one path on the kernel form (and for
// the capped route, which posts a solid), none when the sections are
// skinned, the kernel multi-sweep with both sections in one call from
// version 23.
TEST_F(SweptSurface, KernelCallJournalShowsTheRoute) {
    const std::string calls = JDiagnosticsDirectory() + "/kernel_calls.txt";
    const struct Row {
        const char* name;
        int shape;  // 0 segment along the quarter arc, 1 circle along the line, 2 two circles
        const char* option;
        double caps;
        unsigned version;
        int sweeps, multiSweeps;
        bool solid;
    } rows[] = {
        {"kernel sweep", 0, nullptr, 0, 14, 1, 0, false},
        {"own skin", 0, "0", 0, 14, 0, 0, false},
        {"two sections skinned", 2, nullptr, 0, 14, 0, 0, false},
        {"capped route", 1, nullptr, 170, 14, 1, 0, true},
        {"kernel multi-sweep", 2, nullptr, 0, 23, 0, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc_ = HostDocument::Create();
        SweptCase c;
        c.caps = row.caps;
        c.version = row.version;
        ComPtr<HostFeature> f;
        switch (row.shape) {
        case 0: f = Surface({Arc()}, {Segment()}, c); break;
        case 1: f = Surface({Line()}, {Circle(0, 5)}, c); break;
        default: f = Surface({Line()}, {Circle(0, 5), Circle(40, 8)}, c); break;
        }
        if (row.option) setenv("TARNBROOK_OPTION_VORNAK_SWEEP", row.option, 1);
        std::remove(calls.c_str());
        setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
        const RecomputeResult r = doc_->Recompute(f.Get());
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        unsetenv("TARNBROOK_OPTION_VORNAK_SWEEP");
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        int sweeps = 0, multiSweeps = 0;
        std::ifstream in(calls);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("FuBodyMakeSwept ", 0) == 0) ++sweeps;
            if (line.rfind("FuBodyMakeSwept2 ", 0) == 0) {
                ++multiSweeps;
                // both sections go to the kernel in one call
                const size_t from = line.find(" profiles=["), to = line.find(']', from);
                ASSERT_NE(from, std::string::npos) << line;
                const std::string tags = line.substr(from + 11, to - from - 11);
                EXPECT_EQ(std::count(tags.begin(), tags.end(), ' '), 1) << line;
            }
        }
        EXPECT_EQ(sweeps, row.sweeps);
        EXPECT_EQ(multiSweeps, row.multiSweeps);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(r.resultEntity, &type), GM_ERR_OK);
        EXPECT_EQ(type, row.solid ? GM_BODY_type_solid : GM_BODY_type_sheet);
    }
}

// Two paths (rails along x at y = 5 and -5): from version 23 the kernel
// multi-sweep takes them as the guides of one call (a circle r 5 between
// them swept into an open tube, 400 pi, no end caps asked); at version 22
// the same feature goes on to the own route's checks, and its closed
// section with two paths goes to the multi-section sweep (no kernel
// multi-sweep call), which skins it open too; an open segment between the
// rails is skinned on the own route (40 x 10).
TEST_F(SweptSurface, TwoPathsByVersion) {
    const struct Row {
        const char* name;
        unsigned version;
        bool circle;
        int multiSweeps;
        double area;
        int type;
    } rows[] = {
        {"version 23, kernel multi-sweep", 23, true, 1, 400 * kPi, GM_BODY_type_sheet},
        {"version 22, multi-section sweep", 22, true, 0, 400 * kPi, GM_BODY_type_sheet},
        {"version 22, open section skinned", 22, false, 0, 400, GM_BODY_type_sheet},
    };
    const std::string calls = JDiagnosticsDirectory() + "/kernel_calls.txt";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc_ = HostDocument::Create();
        auto rail = [&](double y) {
            auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, y, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
            p->Line({0, y, 0}, {40, y, 0});
            return Ref(Keep(p));
        };
        ArgTable::Ref section = Circle(0, 5);
        if (!row.circle) {
            auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
            p->Line({0, -5, 0}, {0, 5, 0});
            section = Ref(Keep(p));
        }
        SweptCase c;
        c.version = row.version;
        auto f = Surface({rail(5), rail(-5)}, {section}, c);
        std::remove(calls.c_str());
        setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(FsGetPostings().size(), 1u);
        EXPECT_NEAR(Area(r.resultEntity), row.area, 1e-3);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(r.resultEntity, &type), GM_ERR_OK);
        EXPECT_EQ(type, row.type);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        int multiSweeps = 0;
        std::ifstream in(calls);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("FuBodyMakeSwept2 ", 0) == 0) {
                ++multiSweeps;
                EXPECT_NE(line.find(" guides=2 "), std::string::npos) << line;
            }
        EXPECT_EQ(multiSweeps, row.multiSweeps);
    }
}
