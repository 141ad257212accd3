// Tube end treatments driven as a host drives them: a straight hollow tube
// (D 20, t 2, 60 long) gets a U, V, dome or neck end at its start or finish.
// The treated body's volume is the tube's, less the wall over the treated
// length, plus the revolve of the end section (the dome: the closed form of
// a hemispherical shell); U and neck ends show a cylinder of diameter a.
// Failures leave the part as it was; the treatment's faces keep their names
// when the tube regenerates.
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
#include <vector>

#include "sweep/Tube.h"
#include "sweep/TubeEndProfile.h"
#include "sweep/TubeEndTreatment.h"
#include "result_faults.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// The tube and the treatment on it are both added with this number and version.
constexpr int kTreatmentTube = 47;
constexpr int kTreatmentVersion = 17;
// Outer radius 10 and bore radius 8 give a wall section of pi (100 - 64) = 36 pi and a plain
// volume of 2160 pi, about 6785.8. The tests write 100, 64 and 36 out as numbers, so a change of D
// or t has to be carried into them.
constexpr double kD = 20, kT = 2, kTreatmentLength = 60;

// The radii of the body's cylindrical faces.
std::vector<double> CylinderRadii(int body) {
    std::vector<double> radii;
    int n = 0;
    int* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    for (int i = 0; i < n; ++i) {
        int surf = 0, cls = 0;
        GM_CYL_sf_t cyl{};
        // The conditions run left to right and stop at the first that fails: a face without a
        // surface, or with one of another class, is skipped, and GM_CYL_ask is reached for
        // cylinders alone.
        if (GM_FACE_ask_surf(faces[i], &surf) == GM_ERR_OK && surf && GM_ENTITY_ask_class(surf, &cls) == GM_ERR_OK &&
            cls == GM_CLASS_cyl && GM_CYL_ask(surf, &cyl) == GM_ERR_OK)
            radii.push_back(cyl.radius);
    }
    GM_MEMORY_free(faces);
    return radii;
}

// The names of the body's faces, sorted.
const char* EntryName(int shape, int end) {
    // One row per shape, in the order U, V, dome, neck; column 0 is the start of the tube and
    // column 1 its finish.
    static const char* const names[4][2] = {
        {"JMTubeStartUEndTreatmentFunction", "JMTubeEndUEndTreatmentFunction"},
        {"JMTubeStartVEndTreatmentFunction", "JMTubeEndVEndTreatmentFunction"},
        {"JMTubeStartDomeEndTreatmentFunction", "JMTubeEndDomeEndTreatmentFunction"},
        {"JMTubeStartNeckEndTreatmentFunction", "JMTubeEndNeckEndTreatmentFunction"}};
    // The row is the distance from kTreatU, so the four shape codes must stay consecutive and in
    // the order of the rows, and end must be 0 or 1.
    return names[shape - sweep::kTreatU][end];
}

// Builds the tube and its treatment as two separate features of one document. MakeTube recomputes
// at once; Treatment only prepares the feature, so a test can record the tube's body, names or
// posting count before it runs the treatment.
class TreatmentScene : public ::testing::Test {
protected:
    // A new document per test keeps the partition free of other bodies, which the comparisons with
    // a list of one body rely on.
    void SetUp() override { doc_ = HostDocument::Create(); }

    // A straight tube along x, recomputed.
    ComPtr<HostFeature> MakeTube(const ComPtr<HostTubeData>& data) {
        auto f = doc_->AddFeature("Tube", kTreatmentTube, kTreatmentVersion);
        // Slot 0 is the feature itself and slot 2 the tube data; the other slots stay unset.
        auto args = std::make_unique<ArgTable>(6);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        args->Set(2, static_cast<IJTubeData*>(data.Get()), IJTubeData::iid);
        f->SetRecompute("JMTubeFunction", std::move(args));
        // An ASSERT cannot stand in a function that returns a value, so a failed tube is reported
        // here and the test carries on.
        EXPECT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        return f;
    }

    // The entry comes from shape and end, not from what the data holds, so a test can call an
    // entry that does not match the data. The tube must already have its body, since slot 1 hands
    // over the feature to be treated. Fewer inputs than 6 serve the wrong-count test.
    ComPtr<HostFeature> Treatment(int shape, int end, const ComPtr<HostFeature>& tube,
                                  const ComPtr<HostTubeData>& data, int inputs = 6) {
        auto f = doc_->AddFeature("EndTreatment", kTreatmentTube, kTreatmentVersion);
        auto args = std::make_unique<ArgTable>(inputs);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        args->Set(1, static_cast<IJBodyFeature*>(tube.Get()), IJBodyFeature::iid);
        if (inputs > 2) args->Set(2, static_cast<IJTubeData*>(data.Get()), IJTubeData::iid);
        f->SetRecompute(EntryName(shape, end), std::move(args));
        return f;
    }

    ComPtr<HostTubeData> StraightTube(bool solid = false) {
        auto data = doc_->AddTubeData(kD, kT, solid);
        data->Line({0, 0, 0}, {kTreatmentLength, 0, 0});
        return data;
    }

    ComPtr<HostDocument> doc_;
};

// The values a to d go in the same order to SetEndTreatment and to the profile request: a is a
// diameter, b a length, c an angle written as degrees times kDeg, d a radius. The dome rows leave
// them at 0.
struct ShapeCase {
    const char* name;
    int shape;
    int end;
    double a, b, c, d;
    int mode;
};
// GoogleTest finds this by argument lookup and prints the case name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class TreatmentShapes : public TreatmentScene, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TreatmentShapes, ReplaceTheEndBySectionsRevolve) {
    const ShapeCase& c = GetParam();
    auto data = StraightTube();
    data->SetEndTreatment(c.end, c.shape, c.a, c.b, c.c, c.d);
    // The mode does not enter the expected volume below: the spun wall rows must give the same
    // volume as the rows with mode 0.
    data->SetModeFlag(c.mode);
    auto tube = MakeTube(data);
    const int body = tube->ResultBody();
    const double plain = BodyVolume(body);
    // The expected volume starts from this measured one, so a wrong tube ends the test here.
    ASSERT_NEAR(plain, kPi * (100 - 64) * kTreatmentLength, 1e-3);

    auto f = Treatment(c.shape, c.end, tube, data);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    ASSERT_NE(r.resultEntity, 0);
    const int treated = r.resultEntity;
    EXPECT_TRUE(KernelBodyValid(treated));
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{treated});
    const FsPosting p = FsGetPostings().back();
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].kind, 0);  // the tube's own body, modified

    // expected: the section's revolve in place of the wall over its extent
    sweep::TubeEndRequest rq;
    // The request is filled from the case, not read back from the tube data. Its last three values
    // describe StraightTube: one segment, a line, 60 long.
    rq.shape = c.shape;
    rq.a = c.a;
    rq.b = c.b;
    rq.c = c.c;
    rq.d = c.d;
    rq.D = kD;
    rq.t = kT;
    rq.segmentCount = 1;
    rq.endIsLine = true;
    rq.straightLength = kTreatmentLength;
    sweep::TubeEndProfile profile;
    ASSERT_EQ(sweep::LayOutTubeEndProfile(rq, &profile), 0);
    double area = 0, moment = 0;
    sweep::MeasureProfile(profile, &area, &moment);
    // By Pappus' theorem a section revolved once has the volume 2 pi times its moment about the
    // axis. The first part takes away the plain wall, 36 pi per unit of length, over the extent
    // the section replaces. The section comes from the same layout function the sweep code offers,
    // so the dome below is checked against a formula of its own instead.
    double expected = plain - kPi * (100 - 64) * profile.extent + 2 * kPi * moment;
    if (c.shape == sweep::kTreatDome)  // the closed form of the hemispherical shell
        expected = plain - kPi * (kD * kD - (kD - 2 * kT) * (kD - 2 * kT)) / 4 * kD / 2 +
                   2.0 / 3 * kPi * (std::pow(kD / 2, 3) - std::pow(kD / 2 - kT, 3));
    // For the dome the wall over the last 10 is 360 pi and the shell 2/3 pi (1000 - 512) = 325.3
    // pi, so 2160 pi becomes about 2125.3 pi, or 6676.9.
    EXPECT_NEAR(BodyVolume(treated), expected, 1e-4 * expected);

    // U: the bore is a; neck: the outside is a
    if (c.shape == sweep::kTreatU || c.shape == sweep::kTreatNeck) {
        // For the neck, a = 14 asks for a radius of 7, which the plain tube with its 10 and 8 does
        // not have.
        const auto radii = CylinderRadii(treated);
        EXPECT_TRUE(std::any_of(radii.begin(), radii.end(), [&](double r) { return std::fabs(r - c.a / 2) < 1e-6; }))
            << "no cylinder of diameter " << c.a;
    }
    // every face of the treated tube is named
    for (const auto& name : SortedFaceNames(treated)) EXPECT_FALSE(name.empty());
}

// The first string of a row becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ends, TreatmentShapes,
    ::testing::Values(ShapeCase{"U_start", sweep::kTreatU, 0, 20, 8, 30 * kDeg, 2, 0},
                      ShapeCase{"U_finish", sweep::kTreatU, 1, 20, 8, 30 * kDeg, 2, 0},
                      ShapeCase{"V_start", sweep::kTreatV, 0, 22, 0, 45 * kDeg, 1, 0},
                      ShapeCase{"V_finish", sweep::kTreatV, 1, 24, 0, 60 * kDeg, 0, 0},
                      ShapeCase{"dome_start", sweep::kTreatDome, 0, 0, 0, 0, 0, 0},
                      ShapeCase{"dome_finish", sweep::kTreatDome, 1, 0, 0, 0, 0, 0},
                      ShapeCase{"neck_start", sweep::kTreatNeck, 0, 14, 10, 45 * kDeg, 1, 0},
                      ShapeCase{"neck_finish", sweep::kTreatNeck, 1, 14, 10, 45 * kDeg, 1, 0},
                      ShapeCase{"U_start_spun_wall", sweep::kTreatU, 0, 20, 8, 30 * kDeg, 2, 1},
                      ShapeCase{"neck_finish_spun_wall", sweep::kTreatNeck, 1, 14, 10, 45 * kDeg, 1, 1}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

TEST_F(TreatmentScene, SolidTubeDomeHasNoInnerArc) {
    auto data = StraightTube(true);
    data->SetEndTreatment(1, sweep::kTreatDome);
    auto tube = MakeTube(data);
    auto f = Treatment(sweep::kTreatDome, 1, tube, data);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // the cylinder less R, plus a solid hemisphere
    const double expected = kPi * 100 * (kTreatmentLength - 10) + 2.0 / 3 * kPi * 1000;
    // This is 5000 pi + 666.7 pi, about 17802.4.
    EXPECT_NEAR(BodyVolume(r.resultEntity), expected, 1e-4 * expected);
    // The flat start, the cylinder and the hemisphere; an inner surface or a disc left under the
    // dome would add to the count.
    EXPECT_EQ(BodyFaceCount(r.resultEntity), 3);
}

// Here a to d mean the same as in ShapeCase. With solid the tube has no bore, and with finishArc
// its centreline ends in an arc, so that the finish has no straight piece to treat.
struct FailureCase {
    const char* name;
    int shape;
    int end;
    double a, b, c, d;
    bool solid;
    bool finishArc;
    int featureError;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TreatmentFailures : public TreatmentScene, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TreatmentFailures, PostTheirErrorAndLeaveThePartAsItWas) {
    const FailureCase& c = GetParam();
    auto data = doc_->AddTubeData(kD, kT, c.solid);
    data->Line({0, 0, 0}, {kTreatmentLength, 0, 0});
    // A quarter arc of R 30 that leaves the line along x and ends at (90, 30, 0).
    if (c.finishArc) data->Arc({kTreatmentLength, 0, 0}, {kTreatmentLength + 30, 30, 0}, {kTreatmentLength, 30, 0}, tagGUnitVector{0, 0, 1});
    data->SetEndTreatment(c.end, c.shape, c.a, c.b, c.c, c.d);
    auto tube = MakeTube(data);
    const int body = tube->ResultBody();
    const double volume = BodyVolume(body);
    // Volume and names are taken after the tube is built and before the treatment runs, as the
    // state the failure must give back.
    const auto names = SortedFaceNames(body);
    auto f = Treatment(c.shape, c.end, tube, data);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
    // The tolerance is far tighter than for a treated volume, because the body must be untouched
    // and not merely close.
    EXPECT_NEAR(BodyVolume(body), volume, 1e-9 * volume);
    EXPECT_EQ(SortedFaceNames(body), names);
    // Lists borrowed from the tube data have to go back on the failure path too.
    EXPECT_EQ(data->OutstandingLists(), 0u);
}

// The limits follow from D 20 and t 2: the bore is 20 - 2 x 2 = 16, so 15.9 is too small for a V,
// and a neck of 20.1 exceeds the outside. A U length of 58 would fit into 60 by itself; the rest
// of the section takes it past the tube.
INSTANTIATE_TEST_SUITE_P(
    Checks, TreatmentFailures,
    ::testing::Values(
        FailureCase{"V_bore_too_small_2502", sweep::kTreatV, 0, 15.9, 0, 45 * kDeg, 1, false, false, 2502},
        // equal to the bore passes the bore check; there is nothing to widen
        FailureCase{"V_equal_to_the_bore_2507", sweep::kTreatV, 0, 16, 0, 45 * kDeg, 1, false, false, 2507},
        FailureCase{"U_no_length_2503", sweep::kTreatU, 0, 20, 0, 45 * kDeg, 1, false, false, 2503},
        FailureCase{"angle_over_90_2504", sweep::kTreatU, 0, 20, 5, 90.0001 * kDeg, 1, false, false, 2504},
        FailureCase{"negative_radius_2505", sweep::kTreatNeck, 0, 14, 5, 45 * kDeg, -1, false, false, 2505},
        FailureCase{"longer_than_the_tube_2506", sweep::kTreatU, 0, 20, 58, 30 * kDeg, 2, false, false, 2506},
        FailureCase{"neck_too_large_2508", sweep::kTreatNeck, 0, 20.1, 5, 45 * kDeg, 1, false, false, 2508},
        FailureCase{"U_on_solid_tube_2509", sweep::kTreatU, 0, 20, 5, 45 * kDeg, 1, true, false, 2509},
        FailureCase{"finish_on_an_arc_2501", sweep::kTreatNeck, 1, 14, 5, 45 * kDeg, 1, false, true, 2501}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST_F(TreatmentScene, EndWithoutTreatmentOfThatShapeFailsWith51) {
    auto data = StraightTube();
    data->SetEndTreatment(0, sweep::kTreatNeck, 14, 10, 45 * kDeg, 1);
    auto tube = MakeTube(data);
    const int body = tube->ResultBody();
    // The start carries a neck and the finish nothing; both count as no U. The second pass reuses
    // the tube, which the first failure must have left usable.
    for (int end : {0, 1}) {
        auto f = Treatment(sweep::kTreatU, end, tube, data);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 51);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
    }
}

TEST_F(TreatmentScene, RightAngleIsAccepted) {
    auto data = StraightTube();
    // The limit itself is allowed, while 90.0001 degrees fails with 2504 in the table above.
    data->SetEndTreatment(0, sweep::kTreatU, 24, 8, 90 * kDeg, 0.5);
    auto tube = MakeTube(data);
    auto f = Treatment(sweep::kTreatU, 0, tube, data);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
}

TEST_F(TreatmentScene, WrongCountReportsWithoutPostingInEveryEntry) {
    auto data = StraightTube();
    data->SetEndTreatment(0, sweep::kTreatDome);
    auto tube = MakeTube(data);
    const int body = tube->ResultBody();
    for (int shape = sweep::kTreatU; shape <= sweep::kTreatNeck; ++shape)
        for (int end : {0, 1}) {
            SCOPED_TRACE(EntryName(shape, end));
            const std::size_t before = FsGetPostings().size();
            // The data holds only a dome at the start, yet the other entries must also answer
            // E_INVALIDARG and not 51: the count is checked before the treatment is looked up.
            auto f = Treatment(shape, end, tube, data, 5);
            RecomputeResult r = doc_->Recompute(f.Get());
            EXPECT_EQ(r.status, E_INVALIDARG);
            EXPECT_EQ(FsGetPostings().size(), before);
            EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
        }
}

TEST_F(TreatmentScene, TreatedFacesKeepTheirNamesWhenTheTubeRegenerates) {
    auto data = StraightTube();
    data->SetEndTreatment(1, sweep::kTreatNeck, 14, 10, 45 * kDeg, 1);
    auto tube = MakeTube(data);
    auto f = Treatment(sweep::kTreatNeck, 1, tube, data);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const double before = BodyVolume(f->ResultBody());
    const auto names = SortedFaceNames(f->ResultBody());
    // the tube grows by 10: the treated end moves with it
    data->Clear();
    // Tube and treatment share this data object, so both see the new length.
    data->Line({0, 0, 0}, {kTreatmentLength + 10, 0, 0});
    // The tube goes first, because the treatment works on the body the tube has just rebuilt.
    ASSERT_EQ(doc_->Regenerate(tube.Get()).status, S_OK);
    RecomputeResult r = doc_->Recompute(f.Get());  // on the regenerated tube
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // Only plain wall is added, 36 pi x 10 or about 1131; the neck keeps its size.
    EXPECT_NEAR(BodyVolume(r.resultEntity), before + kPi * 36 * 10, 1e-4 * before);
    EXPECT_EQ(SortedFaceNames(r.resultEntity), names);
}

}  // namespace

namespace {

// A result that fails the check before posting: the U end of the straight
// tube, with a fault put into the tube's body it would post (the revolved end
// is united through the revolve builder, which declares the reach).
class TubeTreatmentResultFaults : public TreatmentScene, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(TubeTreatmentResultFaults, FailWithTheTubeAsItWas) {
    auto data = StraightTube();
    // The same values succeed as U_start above, so the refusal comes from the fault and not from
    // the shape.
    data->SetEndTreatment(0, sweep::kTreatU, 20, 8, 30 * kDeg, 2);
    auto tube = MakeTube(data);
    const int body = tube->ResultBody();
    auto f = Treatment(sweep::kTreatU, 0, tube, data);
    // The recompute is passed as a callable and runs when the helper calls it, after the tube has
    // been built.
    ExpectResultRefused(GetParam(), kFeatureErrorBodyCheck, [&] { return body; },
                        [&] { return doc_->Recompute(f.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, TubeTreatmentResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

}  // namespace
