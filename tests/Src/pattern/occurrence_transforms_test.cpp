// Occurrence transforms: the makers of single steps, planar occurrences
// lifted into 3-D, the kernel-transform builders and the conversions
// between kernel transforms and stored pattern matrices.
#include "pattern/OccurrenceTransforms.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"

using namespace tbhost;

namespace {

// An absolute tolerance is needed because cos(M_PI / 2) is not exactly 0 in doubles, so turned
// points land a tiny distance off the round numbers expected here.
constexpr double kTol = 1e-9;

// Maps one point through the transform and compares each coordinate on its own, so a failure names
// the axis that is off.
void ExpectAt(const GTransform& t, tagGPosition from, tagGPosition to) {
    const tagGPosition p = McTransformPosition(t, from);
    EXPECT_NEAR(p.x, to.x, kTol);
    EXPECT_NEAR(p.y, to.y, kTol);
    EXPECT_NEAR(p.z, to.z, kTol);
}

// The plane z = 0 with x as its first direction. With sense false the second in-plane direction
// works out as +y; setting flag0 turns it to -y, as the "senseFlag" case below shows.
HostPlaneRecord PlaneZ0(bool sense = false) {
    HostPlaneRecord r = MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    r.flag0 = sense ? 1 : 0;
    return r;
}

// Builds a planar record that starts from the identity. The angle is used only when rotation is
// true: the 2x2 part (cos, -sin, sin, cos) and the rotation flag are set together, so passing an
// angle alone leaves a plain translation.
PlanarOccurrence Planar(int index, double dx, double dy, double angle = 0.0, bool rotation = false) {
    PlanarOccurrence o{};
    o.index = index;
    MakeIdentityTransform2D(&o.transform);
    o.transform.translation[0] = dx;
    o.transform.translation[1] = dy;
    if (rotation) {
        o.transform.matrix[0] = std::cos(angle);
        o.transform.matrix[1] = -std::sin(angle);
        o.transform.matrix[2] = std::sin(angle);
        o.transform.matrix[3] = std::cos(angle);
        o.transform.flags[kOccurrenceRotationFlag] = 1;
    }
    return o;
}

struct Transforms : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    // Bodies and kernel transforms are created in the current partition, so it is switched to this
    // test's own document before the test body runs. gtest builds a new fixture, and so a new
    // document, for each test.
    void SetUp() override { GM_PARTITION_set_current(doc->Partition()); }
};

TEST_F(Transforms, MirrorReflectsInThePlane) {
    auto plane = doc->AddRefPlane(MakePlaneRecord({12, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    GTransform t{};
    ASSERT_EQ(JMCreateMirrorOccuranceTransform(static_cast<IJPlane*>(plane.Get()), &t), S_OK);
    // The mirror plane is x = 12, so x = 0 goes to 2 * 12 - 0 = 24, while y and z lie along the
    // plane and stay.
    ExpectAt(t, {0, 3, 4}, {24, 3, 4});
    EXPECT_EQ(t.flags[kGTransformReflects], 1);
    EXPECT_EQ(JMCreateMirrorOccuranceTransform(nullptr, &t), E_FAIL);
}

struct RectangularCase {
    const char* name;
    bool sense;
    double angle;
    bool preTurn;  // a 90 degree turn about x applied to the plane first
    tagGPosition expected;  // where the origin goes for d1 = 2, d2 = 3
};

class RectangularStep : public Transforms, public ::testing::WithParamInterface<RectangularCase> {};

TEST_P(RectangularStep, TranslatesAlongThePlaneDirections) {
    const RectangularCase& c = GetParam();
    auto plane = doc->AddRefPlane(PlaneZ0(c.sense));
    const GTransform pre = McMakeRotation(M_PI / 2, tagGUnitVector{1, 0, 0});
    GTransform t{};
    ASSERT_EQ(JMCreateRectangularOccuranceTransform(static_cast<IJPlane*>(plane.Get()), c.angle,
                                                    c.preTurn ? &pre : nullptr, 2.0, 3.0, &t),
              S_OK);
    ExpectAt(t, {0, 0, 0}, c.expected);
    // A second point must shift by the same amount as the origin. A step that also turned could
    // still put the origin in the right place but would fail here.
    ExpectAt(t, {5, 5, 5}, {5 + c.expected.x, 5 + c.expected.y, 5 + c.expected.z});
}

// The expected point is 2 * first direction + 3 * second direction. For "turned90" the directions
// become +y and -x, giving 2 * (0, 1, 0) + 3 * (-1, 0, 0) = (-3, 2, 0). For "preTransformed" the
// turn about x carries y to z, giving (2, 0, 3).
INSTANTIATE_TEST_SUITE_P(
    Planes, RectangularStep,
    ::testing::Values(RectangularCase{"plain", false, 0.0, false, {2, 3, 0}},
                      RectangularCase{"senseFlag", true, 0.0, false, {2, -3, 0}},
                      RectangularCase{"turned90", false, M_PI / 2, false, {-3, 2, 0}},
                      RectangularCase{"preTransformed", false, 0.0, true, {2, 0, 3}}),
    [](const ::testing::TestParamInfo<RectangularCase>& i) { return std::string(i.param.name); });

TEST_F(Transforms, CircularStepTurnsAboutTheArcAxisAndIgnoresTheSecondDistance) {
    HostCircleRecord arc = MakeCircleRecord({5, 5, 0}, {0, 0, 1}, 2.0);
    arc.type = HostCircleArc;
    arc.startAngle = 0.0;
    arc.endAngle = M_PI / 2;
    auto circle = doc->AddCircle(arc);
    IUnknown* c = static_cast<IJCircle*>(circle.Get());
    GTransform a{}, b{};
    ASSERT_EQ(JMCreateCircularOccuranceTransform(nullptr, c, M_PI / 2, 0.0, &a), S_OK);
    ASSERT_EQ(JMCreateCircularOccuranceTransform(nullptr, c, M_PI / 2, 40.0, &b), S_OK);
    // Relative to the centre (5, 5) the point is at (1, 0); a quarter turn takes it to (0, 1),
    // which is (5, 6). Its z of 1 stays because the axis runs along z.
    ExpectAt(a, {6, 5, 1}, {5, 6, 1});
    EXPECT_TRUE(McTransformEquals(a, b));

    // Not a circle, or no circle geometry: E_FAIL and out untouched.
    GTransform untouched = McMakeTranslation({1, 2, 3}), out = untouched;
    // This changes the shared circle object, so it has to come after the two successful steps made
    // from it.
    circle->SetFlag(0);
    EXPECT_EQ(JMCreateCircularOccuranceTransform(nullptr, c, 1.0, 0.0, &out), E_FAIL);
    // A copy of the arc that worked above with nothing but the type changed, so the type alone
    // accounts for the failure.
    HostCircleRecord line = arc;
    line.type = 14;
    auto notCircle = doc->AddCircle(line);
    EXPECT_EQ(JMCreateCircularOccuranceTransform(nullptr, static_cast<IJCircle*>(notCircle.Get()), 1.0, 0.0, &out),
              E_FAIL);
    // One comparison after both failing calls is enough, since a write by either would show up
    // here.
    EXPECT_TRUE(McTransformEquals(out, untouched));
}

TEST_F(Transforms, PlanarOccurrenceLiftsToARotationAboutTheCentreOrATranslation) {
    auto pattern = doc->AddPattern(PlaneZ0());
    pattern->SetCircular(4, M_PI / 2, 5.0, 5.0);
    IUnknown* object = static_cast<IJPatternParameters*>(pattern.Get());
    // The record carries a zero translation, so the centre (5, 5) of the turn can come only from
    // the pattern object set up above.
    const PlanarOccurrence turned = Planar(1, 0, 0, M_PI / 2, true);
    GTransform t{};
    ASSERT_EQ(PlanarOccurrenceToTransform(object, &turned, &t), S_OK);
    ExpectAt(t, {6, 5, 2}, {5, 6, 2});
    // The same record without the rotation flag: a translation by (dx, dy)
    // only (its 2x2 part is not used).
    PlanarOccurrence moved = turned;
    moved.transform.flags[kOccurrenceRotationFlag] = 0;
    moved.transform.translation[0] = 2;
    moved.transform.translation[1] = 3;
    ASSERT_EQ(PlanarOccurrenceToTransform(object, &moved, &t), S_OK);
    // 6 + 2 = 8 and 5 + 3 = 8. The matrix still holds the quarter turn, so using it despite the
    // cleared flag would give a different point.
    ExpectAt(t, {6, 5, 2}, {8, 8, 2});
}

TEST_F(Transforms, BuildersSkipTheParentAndSuppressedRecords) {
    auto pattern = doc->AddPattern(PlaneZ0());
    IUnknown* object = static_cast<IJPatternParameters*>(pattern.Get());
    // Index 0 is the parent and the third record gets suppressed below, so two of the four remain:
    // indices 1 and OccurrenceIndexOf(0, 1), in list order. Entry i of the transforms array
    // belongs to entry i of the indices array.
    std::vector<PlanarOccurrence> records = {Planar(0, 0, 0), Planar(1, 20, 0), Planar(2, 40, 0),
                                             Planar(OccurrenceIndexOf(0, 1), 0, 20)};
    records[2].suppressed = 1;
    OccurrenceList list{records.data(), int(records.size())};
    int count = -1;
    int* transforms = nullptr;
    int* indices = nullptr;
    ASSERT_EQ(JMGetKernelTransformsForPlanarOccurrences(&list, object, &count, &transforms, &indices), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], OccurrenceIndexOf(0, 1));
    GTransform t{};
    ASSERT_EQ(TransformFromKernelTransform(transforms[1], &t), 1);
    ExpectAt(t, {0, 0, 0}, {0, 20, 0});
    // The caller owns the results. The kernel transforms are deleted first, because their tags are
    // read from the array that is freed next.
    for (int i = 0; i < count; ++i) pf::Delete(transforms[i]);
    pf::MemoryFree(transforms);
    pf::MemoryFree(indices);

    // Only the parent active: count 0 and a valid empty array.
    OccurrenceList parentOnly{records.data(), 1};
    // The indices output is optional and may be null. The transforms array must be freed even when
    // the count is 0.
    ASSERT_EQ(JMGetKernelTransformsForPlanarOccurrences(&parentOnly, object, &count, &transforms, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(transforms, nullptr);
    pf::MemoryFree(transforms);

    // Spatial records: the identity is the parent.
    std::vector<SpatialOccurrence> spatial(2);
    JMMakeIdentityTransform(&spatial[0].transform);
    // An index that differs from the record's position shows that the output takes it from the
    // record and does not count it up.
    spatial[1].index = 7;
    spatial[1].transform = McMakeTranslation({0, 0, 5});
    OccurrenceList slist{spatial.data(), 2};
    // Spatial records already hold a 3-D transform, so no pattern object is needed and null is
    // accepted.
    ASSERT_EQ(JMGetKernelTransformsForSpatialOccurrences(&slist, nullptr, &count, &transforms, &indices), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(indices[0], 7);
    pf::Delete(transforms[0]);
    pf::MemoryFree(transforms);
    pf::MemoryFree(indices);
}

TEST_F(Transforms, AFailedBuildLeavesNoArrayAndNoTransform) {
    // The second record cannot be lifted: the object has no plane.
    auto plain = doc->AddPatternTransforms();
    std::vector<PlanarOccurrence> records = {Planar(1, 20, 0), Planar(2, 40, 0)};
    OccurrenceList list{records.data(), 2};
    int count = -1;
    int* transforms = nullptr;
    int* indices = nullptr;
    EXPECT_EQ(JMGetKernelTransformsForPlanarOccurrences(&list, static_cast<IJPatternTransforms*>(plain.Get()), &count,
                                                        &transforms, &indices),
              kOccurrenceOwnFailure);
    EXPECT_EQ(transforms, nullptr);
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(count, 0);

    // A shear is no rigid motion: the kernel refuses it after a first
    // transform was made, which goes again.
    std::vector<SpatialOccurrence> spatial(2);
    spatial[0].transform = McMakeTranslation({0, 0, 5});
    JMMakeIdentityTransform(&spatial[1].transform);
    spatial[1].transform.matrix.m[1] = 0.5;
    OccurrenceList slist{spatial.data(), 2};
    // The refusal comes from the kernel, so just a non-zero result is checked, not a particular
    // code.
    EXPECT_NE(JMGetKernelTransformsForSpatialOccurrences(&slist, nullptr, &count, &transforms, &indices), 0);
    EXPECT_EQ(transforms, nullptr);
    EXPECT_EQ(indices, nullptr);
    // Unlike the indices output, the count output is required: null gives the builder's own
    // failure code.
    EXPECT_EQ(JMGetKernelTransformsForSpatialOccurrences(&slist, nullptr, nullptr, &transforms, nullptr),
              kOccurrenceOwnFailure);
}

TEST_F(Transforms, KernelTransformsAndPatternMatricesRoundTrip) {
    // A 90 degree turn about z moves (1, 0, 0) to (0, 1, 0) in the math
    // library, in the kernel on a block and after a pattern-matrix round trip.
    const GTransform turn = McMakeRotation(M_PI / 2, tagGUnitVector{0, 0, 1});
    ExpectAt(turn, {1, 0, 0}, {0, 1, 0});
    int kt = 0;
    ASSERT_EQ(KernelTransformFromGTransform(&turn, &kt), 0);
    double m[16];
    ASSERT_EQ(PatternMatrixFromKernelTransform(kt, m), 1);
    EXPECT_NEAR(m[1], 1.0, kTol);  // row-vector form: (1, 0, 0) * M = (0, 1, 0)
    // Compared exactly, because TransformFromPatternMatrix refuses a last element that is off by
    // as little as 1e-10.
    EXPECT_EQ(m[15], 1.0);
    GTransform back{};
    ASSERT_EQ(TransformFromPatternMatrix(m, &back), 0);
    EXPECT_TRUE(McTransformEquals(back, turn));
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), 0);  // a corner at the origin
    // Moves the block off the axis to x in [1.5, 2.5], y in [0, 1]. The turn sends (x, y) to (-y,
    // x), which gives the box below; a turn the other way would put it at negative y.
    ASSERT_EQ(pf::BodyTranslate(block, {1.5, 0, 0}), 0);
    ASSERT_EQ(pf::BodyTransform(block, kt, 1e-8), 0);
    const GM_box_t box = BodyBox(block);  // x in [-1, 0], y in [1.5, 2.5]
    EXPECT_NEAR(box.coord[0], -1.0, kTol);
    EXPECT_NEAR(box.coord[1], 1.5, kTol);
    EXPECT_NEAR(box.coord[3], 0.0, kTol);
    EXPECT_NEAR(box.coord[4], 2.5, kTol);
    // kt is reused for the mirror below, so the first transform is deleted before its tag is
    // overwritten.
    pf::Delete(kt);

    // A mirror through the kernel keeps a valid solid facing outward.
    auto plane = doc->AddRefPlane(MakePlaneRecord({12, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    GTransform mirror{};
    ASSERT_EQ(JMCreateMirrorOccuranceTransform(static_cast<IJPlane*>(plane.Get()), &mirror), S_OK);
    ASSERT_EQ(KernelTransformFromGTransform(&mirror, &kt), 0);
    GTransform mirrorBack{};
    ASSERT_EQ(TransformFromKernelTransform(kt, &mirrorBack), 1);
    EXPECT_TRUE(McTransformEquals(mirrorBack, mirror));
    EXPECT_EQ(mirrorBack.flags[kGTransformReflects], 1);
    ASSERT_EQ(pf::BodyTransform(block, kt, 1e-8), 0);
    // A reflection has determinant -1, so the size of the unit block is kept but its orientation
    // would flip unless the faces are turned along with it.
    EXPECT_NEAR(BodyVolume(block), 1.0, 1e-9);
    int faults = -1;
    EXPECT_EQ(pf::CheckBody(block, &faults), 0);
    EXPECT_EQ(faults, 0);
    pf::Delete(kt);
}

TEST(PatternMatrix, RejectsWhatIsNoScaledRigidMotion) {
    // Starts as a translation, so the identity check after the first refusal proves that a failed
    // conversion resets the output.
    GTransform t = McMakeTranslation({1, 2, 3});
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    m[15] = 1.0000000001;
    EXPECT_EQ(TransformFromPatternMatrix(m, &t), kPatternMatrixNotRigid);
    EXPECT_TRUE(McTransformIsIdentity(t));
    // Each broken element is put back before the next one is changed, so every refusal has a
    // single cause.
    m[15] = 1.0;
    // In row-vector form the last column has to be (0, 0, 0, 1); m[3] is its first entry.
    m[3] = 0.5;
    EXPECT_EQ(TransformFromPatternMatrix(m, &t), kPatternMatrixNotRigid);
    m[3] = 0.0;
    // The rows (1, 0, 0) and (0.5, 1, 0) are no longer perpendicular: their dot product is 0.5.
    m[4] = 0.5;  // a shear
    EXPECT_EQ(TransformFromPatternMatrix(m, &t), kPatternMatrixNotRigid);
    m[4] = 0.0;
    const double zero[16] = {};
    EXPECT_EQ(TransformFromPatternMatrix(zero, &t), kPatternMatrixNotRigid);
    // Twice the size and mirrored in x: scale 2, the reflection flag.
    m[0] = -2;
    m[5] = m[10] = 2;
    ASSERT_EQ(TransformFromPatternMatrix(m, &t), 0);
    EXPECT_DOUBLE_EQ(t.scale, 2.0);
    EXPECT_EQ(t.flags[kGTransformReflects], 1);
    // The rows give (-2, 2, 2) for (1, 1, 1), and adding the translation (4, 5, 6) from the last
    // row gives (2, 7, 8).
    ExpectAt(t, {1, 1, 1}, {2, 7, 8});
}

struct SpacingCase {
    const char* name;
    int type;
    double sweep;
    int n;
    HRESULT status;
    double spacing;
};

class CircularSpacing : public Transforms, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(CircularSpacing, StepsAlongTheCircleOrArc) {
    const SpacingCase& c = GetParam();
    HostCircleRecord r = MakeCircleRecord({0, 0, 0}, {0, 0, 1}, 3.0);
    r.type = c.type;
    // A start angle other than 0 makes sure the spacing comes from the difference of the two
    // angles and not from the end angle alone.
    r.startAngle = 0.25;
    r.endAngle = 0.25 + c.sweep;
    auto circle = doc->AddCircle(r);
    double spacing = -1.0;
    EXPECT_EQ(CircularPatternSpacing(static_cast<IJCircle*>(circle.Get()), c.n, &spacing), c.status);
    // The spacing is compared only on success; for the failing cases the status is all that
    // counts.
    if (c.status == S_OK) {
        EXPECT_NEAR(spacing, c.spacing, 1e-12);
    }
}

// A full circle has as many gaps as instances: 2 * pi / 4 = pi / 2. An arc has instances at both
// ends, so 4 instances leave 3 gaps: (pi / 2) / 3 = pi / 6. One instance on an arc has no gap and
// gives 0 instead of a division by zero, while a count of 0 fails.
INSTANTIATE_TEST_SUITE_P(
    Counts, CircularSpacing,
    ::testing::Values(SpacingCase{"circleOf4", HostCircleFull, 0.0, 4, S_OK, M_PI / 2},
                      SpacingCase{"arc90Of4", HostCircleArc, M_PI / 2, 4, S_OK, M_PI / 6},
                      SpacingCase{"arcOf1", HostCircleArc, M_PI / 2, 1, S_OK, 0.0},
                      SpacingCase{"none", HostCircleFull, 0.0, 0, E_FAIL, 0.0},
                      SpacingCase{"notACircle", 14, 0.0, 4, E_FAIL, 0.0}),
    [](const ::testing::TestParamInfo<SpacingCase>& i) { return std::string(i.param.name); });

}  // namespace
