// Tube features driven as a host drives them: hollow and solid tubes along
// a line-arc-line centreline (volume = section area x centreline length),
// problem bits of the tube definition, a bore that splits the tube, the body
// reposted when nothing changed, and the part left as it was on failure.
#include <gtest/gtest.h>

#include "body_checks.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "result_faults.h"
#include "sweep/Tube.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kTube = 47;
constexpr int kVersion = 17;

// Line 50 along x, a quarter arc of R 30 turning to +y, a line 40: 90 + 15 pi.
void LineArcLine(HostTubeData& t, double first = 50) {
    t.Line({0, 0, 0}, {first, 0, 0})
        .Arc({first, 0, 0}, {first + 30, 30, 0}, {first, 30, 0}, tagGUnitVector{0, 0, 1})
        .Line({first + 30, 30, 0}, {first + 30, 70, 0});
}

class TubeScene : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }

    ComPtr<HostFeature> Tube(const ComPtr<HostTubeData>& data, int inputs = 6, int version = kVersion) {
        auto f = doc_->AddFeature("Tube", kTube, version);
        auto args = std::make_unique<ArgTable>(inputs);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        if (inputs > 2) args->Set(2, static_cast<IJTubeData*>(data.Get()), IJTubeData::iid);
        f->SetRecompute("JMTubeFunction", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc_;
};

struct TubeCase {
    const char* name;
    bool solid;
    int version;
    double volume;
    int faces;
};
void PrintTo(const TubeCase& c, std::ostream* os) { *os << c.name; }

class TubeTable : public TubeScene, public ::testing::WithParamInterface<TubeCase> {};

TEST_P(TubeTable, VolumeFacesAndPosting) {
    const TubeCase& c = GetParam();
    auto data = doc_->AddTubeData(20, 2, c.solid);
    LineArcLine(*data);
    auto f = Tube(data, 6, c.version);
    HostOutput output;
    output.AddRef();
    RecomputeResult r = doc_->Recompute(f.Get(), &output);
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    const int body = f->ResultBody();
    ASSERT_NE(body, 0);
    EXPECT_TRUE(KernelBodyValid(body));
    EXPECT_NEAR(BodyVolume(body), c.volume, c.volume * 1e-6);
    EXPECT_EQ(BodyFaceCount(body), c.faces);
    // the tube is the only body left in the part: profiles and path are gone
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
    // posted as the feature's solid with its naming id, flags 3, output
    // recorded under the body-feature interface
    const FsPosting p = FsGetPostings().back();
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].entity, body);
    EXPECT_EQ(p.records[0].kind, kResultKindSolid);
    EXPECT_EQ(p.flags, 3);
    ASSERT_EQ(output.Records().size(), 1u);
    EXPECT_EQ(output.Records()[0].iid, IJBodyFeature::iid);
    // every face is named
    int n = 0;
    int* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(NmIsNamed(faces[i]));
    }
    GM_MEMORY_free(faces);
}

INSTANTIATE_TEST_SUITE_P(
    Tubes, TubeTable,
    ::testing::Values(
        TubeCase{"hollow D20 t2", false, kVersion, 36 * kPi * (90 + 15 * kPi), 8},
        TubeCase{"hollow, common-point start", false, 19, 36 * kPi * (90 + 15 * kPi), 8},
        TubeCase{"solid D20", true, kVersion, 100 * kPi * (90 + 15 * kPi), 5}),
    [](const ::testing::TestParamInfo<TubeCase>& i) {
        std::string s = i.param.name;
        std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return s;
    });

struct ProblemCase {
    const char* name;
    int bits;
    int featureError;
};
void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class TubeProblems : public TubeScene, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(TubeProblems, WithoutBodiesFailWithTheirError) {
    const ProblemCase& c = GetParam();
    auto data = doc_->AddTubeData(20, 2, false);
    LineArcLine(*data);
    data->SetProblems(c.bits, false);
    auto f = Tube(data);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(f->ResultBody(), 0);
    EXPECT_TRUE(PartitionBodies(doc_->Partition()).empty());
}

TEST_P(TubeProblems, WithBodiesBuildTheTube) {
    const ProblemCase& c = GetParam();
    auto data = doc_->AddTubeData(20, 2, false);
    LineArcLine(*data);
    data->SetProblems(c.bits, true);
    auto f = Tube(data);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(f->ResultBody()), 36 * kPi * (90 + 15 * kPi), 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Bits, TubeProblems,
                         ::testing::Values(ProblemCase{"b1", 1, 2601}, ProblemCase{"b4", 4, 2620},
                                           ProblemCase{"b8", 8, 2602}, ProblemCase{"b16", 16, 2603},
                                           ProblemCase{"b64", 64, 2604}, ProblemCase{"b256", 256, 2605},
                                           ProblemCase{"b512", 512, 2606}, ProblemCase{"b2048", 2048, 2621},
                                           ProblemCase{"b4096", 4096, 2622}, ProblemCase{"two_bits", 3, 51},
                                           ProblemCase{"unknown_bit", 2, 51}),
                         [](const ::testing::TestParamInfo<ProblemCase>& i) { return std::string(i.param.name); });

// A hollow tube of diameter 20 whose wall reaches the radius (10, 12) or is
// no wall (0, -1) has no bore: the tube data reports it (2601) and nothing is
// built; a wall of 9 leaves a bore of radius 1: (100 - 1) pi (90 + 15 pi).
TEST_F(TubeScene, WallReachingTheRadiusIsRefused) {
    for (double wall : {10.0, 12.0, 0.0, -1.0}) {
        SCOPED_TRACE(wall);
        SetUp();
        auto data = doc_->AddTubeData(20, wall, false);
        LineArcLine(*data);
        auto f = Tube(data);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 2601);
        EXPECT_EQ(f->ResultBody(), 0);
        EXPECT_TRUE(PartitionBodies(doc_->Partition()).empty());
    }
    SetUp();
    auto data = doc_->AddTubeData(20, 9, false);
    LineArcLine(*data);
    auto f = Tube(data);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(f->ResultBody()), 99 * kPi * (90 + 15 * kPi), 1e-2);
}

TEST_F(TubeScene, UnchangedTubeRepostsItsBodyWithoutABracket) {
    auto data = doc_->AddTubeData(20, 2, false);
    LineArcLine(*data);
    auto f = Tube(data);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const int body = f->ResultBody();
    data->SetRebuild(false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.resultEntity, body);
    EXPECT_EQ(f->KeptCount(), 1);
    EXPECT_EQ(FsGetPostings().back().endMarkOut, 0);  // no bracket was opened
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
}

TEST_F(TubeScene, WrongInputCountPostsNoBody) {
    auto data = doc_->AddTubeData(20, 2, false);
    LineArcLine(*data);
    auto f = Tube(data, 5);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_TRUE(PartitionBodies(doc_->Partition()).empty());
}

// A tube whose sweep would cross itself fails with 2607 on the plain
// (version 17) and the tracked (19, 20) sweep, and nothing is left.
TEST_F(TubeScene, SelfIntersectingSweepFailsWith2607AndLeavesThePartAsItWas) {
    struct Case {
        const char* name;
        double D, t;
        void (*centreline)(HostTubeData&);
    };
    const Case cases[] = {
        // an outer radius of 10 along a bend of radius 5 folds over
        {"D 20 along a bend of R 5", 20, 2,
         [](HostTubeData& d) {
             d.Line({0, 0, 0}, {50, 0, 0}).Arc({50, 0, 0}, {55, 5, 0}, {50, 5, 0}, tagGUnitVector{0, 0, 1});
         }},
        // the last leg runs through the first at (20, 0): about 2400 of tube
        // would overlap itself there
        {"D 6 along a path crossing itself", 6, 1,
         [](HostTubeData& d) {
             d.Line({0, 0, 0}, {50, 0, 0})
                 .Line({50, 0, 0}, {50, 30, 0})
                 .Line({50, 30, 0}, {20, 30, 0})
                 .Line({20, 30, 0}, {20, -20, 0});
         }},
    };
    for (const Case& c : cases)
        for (int version : {17, 19, 20}) {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
            auto data = doc_->AddTubeData(c.D, c.t, false);
            c.centreline(*data);
            auto f = Tube(data, 6, version);
            RecomputeResult r = doc_->Recompute(f.Get());
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 2607);
            EXPECT_TRUE(PartitionBodies(doc_->Partition()).empty());
        }
}

// A tube once round a ring of two half circles (R 30 about the origin):
// the section's area times 2 pi R, 36 pi x 60 pi = 21318.3 hollow and
// 100 pi x 60 pi = 59217.6 solid, on the plain and the tracked sweep, one
// valid body whose faces all have their own names.
TEST_F(TubeScene, RingOfTwoArcsIsBuilt) {
    for (bool solid : {false, true})
        for (int version : {17, 19, 20}) {
            SCOPED_TRACE(std::string(solid ? "solid" : "hollow") + ", version " + std::to_string(version));
            SetUp();
            auto data = doc_->AddTubeData(20, 2, solid);
            data->Arc({30, 0, 0}, {-30, 0, 0}, {0, 0, 0}, tagGUnitVector{0, 0, 1})
                .Arc({-30, 0, 0}, {30, 0, 0}, {0, 0, 0}, tagGUnitVector{0, 0, 1});
            auto f = Tube(data, 6, version);
            RecomputeResult r = doc_->Recompute(f.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            const int body = f->ResultBody();
            EXPECT_TRUE(KernelBodyValid(body));
            EXPECT_NEAR(BodyVolume(body), (solid ? 100 : 36) * kPi * 60 * kPi, 1e-2);
            EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
            ExpectEachPathFindsItsOwnFace(StoredFacePaths(body), body);
        }
}

// Where a face of the line-arc-line tube lies: the centreline segment (1
// the first line, 2 the arc, 3 the last line) next to a point inside it,
// and that point's distance from the centreline (10 outer, 8 inner; the
// caps' points lie between).
std::pair<int, long> Place(int face, double first) {
    double p[3];
    EXPECT_EQ(pf::FaceMidPoint(face, p), GM_ERR_OK);
    const double x = p[0], y = p[1], z = p[2];
    if (x < first) return {1, std::lround(std::hypot(y, z))};
    if (y > 31) return {3, std::lround(std::hypot(x - (first + 30), z))};
    return {2, std::lround(std::hypot(std::hypot(x - first, y - 30) - 30, z))};
}

std::vector<int> TubeFaces(int body) {
    int n = 0;
    int* faces = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    std::vector<int> out(faces, faces + n);
    GM_MEMORY_free(faces);
    return out;
}

// Face by face, on the plain and the tracked sweep: a reference stored to
// each face of the tube finds that face alone, before and after the first
// line grows from 50 to 60 (the three outer and three inner side faces are
// each swept from one profile edge, and each has a name of its own), and
// finds the face at the same place.
TEST_F(TubeScene, RegeneratedTubeKeepsItsFaceNames) {
    for (int version : {17, 20}) {
        SCOPED_TRACE(version);
        doc_ = HostDocument::Create();
        auto data = doc_->AddTubeData(20, 2, false);
        LineArcLine(*data);
        auto f = Tube(data, 6, version);
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        const auto before = SortedFaceNames(f->ResultBody());
        const std::vector<int> faces = TubeFaces(f->ResultBody());
        ASSERT_EQ(faces.size(), 8u);
        std::vector<std::pair<int, long>> places;
        for (int face : faces) places.push_back(Place(face, 50));
        const auto paths = StoredFacePaths(f->ResultBody());
        EXPECT_EQ(ExpectEachPathFindsItsOwnFace(paths, f->ResultBody()), faces);
        // the first segment from 50 to 60: the rest of the centreline moves on
        data->Clear();
        LineArcLine(*data, 60);
        RecomputeResult r = doc_->Regenerate(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_NEAR(BodyVolume(f->ResultBody()), 36 * kPi * (100 + 15 * kPi), 1e-2);
        EXPECT_EQ(SortedFaceNames(f->ResultBody()), before);
        const std::vector<int> found = ExpectEachPathFindsItsOwnFace(paths, f->ResultBody());
        for (size_t i = 0; i < found.size(); ++i) {
            if (found[i]) {
                EXPECT_EQ(Place(found[i], 60), places[i]) << "face " << i;
            }
        }
    }
}

TEST(MakeTubeBody, BoreSplittingTheTubeIsUnexpected) {
    auto doc = HostDocument::Create();
    auto f = doc->AddFeature("Tube", kTube, kVersion);
    // a straight tube of radius 10 with a bore profile: a band 30 wide and 4
    // high across the whole section, which cuts the tube in two halves
    auto data = doc->AddTubeData(20, 2, true);
    data->Line({0, 0, 0}, {40, 0, 0});
    int outer = 0, inner = 0, path = 0, problems = 0;
    HostSweepPlane hp{};
    ASSERT_EQ(data->GetTubeBodies(nullptr, 0, &outer, &inner, &hp, &path, nullptr, &problems), S_OK);
    int band = 0;
    {
        const GM_vector_t c[5] = {{{0, -15, -2}}, {{0, 15, -2}}, {{0, 15, 2}}, {{0, -15, 2}}, {{0, -15, -2}}};
        ASSERT_EQ(GM_TEST_make_polyline(5, c, &band), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_fill_planar_wire(band), GM_ERR_OK);
        int n = 0;
        int* edges = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(band, &n, &edges), GM_ERR_OK);
        for (int i = 0; i < n; ++i) EXPECT_EQ(NmNameProfileEdge(doc->Domain(), edges[i], 10 + i, 0), S_OK);
        GM_MEMORY_free(edges);
    }
    inner = band;
    const SweepProfilePlane plane{McMakePosition(0, 0, 0), McMakeUnitVector(1, 0, 0)};
    int body = -1, error = -1;
    const int before = static_cast<int>(PartitionBodies(doc->Partition()).size());
    EXPECT_EQ(sweep::MakeTubeBody(doc->Domain(), 1, &outer, &inner, &plane, path, static_cast<IJFeature*>(f.Get()),
                                  &body, &error),
              E_UNEXPECTED);
    EXPECT_EQ(body, 0);
    EXPECT_EQ(error, 0);
    // nothing but the caller's profiles and path is left
    EXPECT_EQ(static_cast<int>(PartitionBodies(doc->Partition()).size()), before);
}

}  // namespace

namespace {

// A result that fails the check before posting: the tube along the line,
// arc and line (a new body, no reach of a part), with a fault put into it.
class TubeResultFaults : public TubeScene, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(TubeResultFaults, FailWithNoTubeLeftInThePart) {
    auto data = doc_->AddTubeData(20, 2, false);
    LineArcLine(*data);
    auto f = Tube(data);
    JLogCapture log;
    RecomputeResult r;
    {
        ArmedResultFault fault(GetParam().mode);
        r = doc_->Recompute(f.Get());
    }
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorOwnValidation);
    EXPECT_TRUE(r.rolledBack);
    EXPECT_TRUE(PartitionBodies(doc_->Partition()).empty());
    EXPECT_TRUE(ReportsFailedCheck(log, GetParam().check));
}

INSTANTIATE_TEST_SUITE_P(Faults, TubeResultFaults,
                         ::testing::Values(kResultFaultInvalid, kResultFaultBeyondModel, kResultFaultInsideOut),
                         ResultFaultName);

}  // namespace
