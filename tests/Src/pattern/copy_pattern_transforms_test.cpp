// Transforms of every occurrence for the host's automation layer, the
// transform handed out as 16 doubles, and the inputs a mirror pattern's
// parents map to.
#include <host/host.h>
#include <host/host_copy_objects.h>
#include <host/host_pattern.h>
#include <mathcore/mathcore.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "frame/PlatformPatternQueries.h"
#include "pattern/CopyPatternQueries.h"
#include "pattern/OccurrenceTransforms.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// A VARIANT array of n empty elements, destroyed with the fixture.
struct CvTransformArray {
    VARIANT out;
    // The variant owns the array from here on, so the VariantClear in the destructor destroys the
    // array and the elements written to it.
    explicit CvTransformArray(ULONG n) {
        VariantInit(&out);
        out.vt = VT_ARRAY | VT_VARIANT;
        out.parray = SafeArrayCreateVector(VT_VARIANT, 0, n);
    }
    ~CvTransformArray() { VariantClear(&out); }
    // SafeArrayGetElement hands out a copy, including a nested array, so the caller has to clear
    // the result when it holds one.
    VARIANT Element(LONG i) const {
        VARIANT v;
        VariantInit(&v);
        SafeArrayGetElement(out.parray, &i, &v);
        return v;
    }
    // The transform of element i (false for anything but 16 doubles).
    bool Transform(LONG i, GTransform* t) const {
        VARIANT v = Element(i);
        bool ok = false;
        if (v.vt == (VT_ARRAY | VT_R8)) {
            double m[16];
            ok = true;
            // Once a read fails, the && chain skips the later reads and the conversion below, so a
            // partly filled m is never used.
            for (LONG k = 0; k < 16; ++k) ok = ok && SafeArrayGetElement(v.parray, &k, &m[k]) == S_OK;
            ok = ok && TransformFromPatternMatrix(m, t) == 0;
        }
        VariantClear(&v);
        return ok;
    }
};

GTransform CvTfShift(double x, double y) {
    GTransform t = McMakeIdentityTransform();
    t.translation = {x, y, 0.0};
    return t;
}

// Only the distance moved, which lets the grid test compare cells without assuming which direction
// rows and columns run.
double CvTfLength(const GTransform& t) {
    return std::hypot(t.translation.x, t.translation.y, t.translation.z);
}

struct CvTransformsTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostPatternFeature> feature = ComMake<HostPatternFeature>(60, 1);
    IUnknown* Feature() const { return static_cast<IJFeature*>(feature.Get()); }
};

// A 3 x 2 grid needs six elements even with cell (1, 1) suppressed: that cell keeps its place in
// the array as VT_NULL instead of shortening the result.
TEST_F(CvTransformsTest, GridAnswersEveryCellWithASuppressedOneNull) {
    auto grid = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    grid->SetRectangular(3, 2, 20, 20);
    grid->Suppress(1, 1);
    feature->SetParameterObject(static_cast<IJPatternParameters*>(grid.Get()), 0);
    CvTransformArray array(6);
    ASSERT_EQ(JMGetPatternTransforms(Feature(), 0, &array.out), S_OK);
    std::vector<double> lengths;
    int nulls = 0;
    for (LONG i = 0; i < 6; ++i) {
        GTransform t{};
        if (array.Transform(i, &t)) {
            lengths.push_back(CvTfLength(t));
            // Rebuilds the transform from its matrix with no translation; identity then means that
            // the occurrence is shifted but not turned.
            EXPECT_TRUE(McTransformIsIdentity(McMakeTransform(t.matrix, tagGVector{0, 0, 0}, 1.0, 0, 0, 0))) << i;
        } else {
            VARIANT v = array.Element(i);
            EXPECT_EQ(v.vt, VT_NULL) << i;
            ++nulls;
        }
    }
    EXPECT_EQ(nulls, 1);
    // Sorting removes the element order from the comparison. The suppressed cell would have added
    // sqrt(20^2 + 20^2), about 28.28, which must not appear among the lengths.
    std::sort(lengths.begin(), lengths.end());
    // cells (0, 0), (0, 1), (1, 0), (2, 0), (2, 1): 0, 20, 20, 40, sqrt(40^2 + 20^2)
    const std::vector<double> expected = {0.0, 20.0, 20.0, 40.0, std::sqrt(2000.0)};
    ASSERT_EQ(lengths.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(lengths[i], expected[i], 1e-9);

    // Too small an array takes what fits and fails; a wrong output is refused untouched.
    CvTransformArray small(5);
    // Six cells do not fit into five elements: the call reports failure, yet element 0 already
    // holds a readable transform, so a caller must not take E_FAIL to mean an untouched array.
    EXPECT_EQ(JMGetPatternTransforms(Feature(), 0, &small.out), E_FAIL);
    GTransform first{};
    EXPECT_TRUE(small.Transform(0, &first));
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    EXPECT_EQ(JMGetPatternTransforms(Feature(), 0, &text), E_FAIL);
    EXPECT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(JMGetPatternTransforms(Feature(), 0, nullptr), E_FAIL);
}

TEST_F(CvTransformsTest, ParentFirstPutsTheIdentityOccurrenceAtElementZero) {
    auto spatial = doc->AddPatternTransforms();
    // The identity occurrence stands in the middle on purpose, so moving it to the front gives a
    // different order from leaving the list alone.
    SpatialOccurrence a{0, 0, CvTfShift(10, 0)}, parent{0, 1, McMakeIdentityTransform()}, c{0, 2, CvTfShift(30, 0)};
    spatial->SetOccurrences({a, parent, c});
    // The second argument of SetParameterObject selects the order. With 0 the x shifts come back
    // as stored, 10, 0, 30; with 1 the identity goes first and the others keep their relative
    // order, 0, 10, 30.
    for (int value : {0, 1}) {
        feature->SetParameterObject(static_cast<IJPatternTransforms*>(spatial.Get()), value);
        CvTransformArray array(3);
        ASSERT_EQ(JMGetPatternTransforms(Feature(), 0, &array.out), S_OK);
        GTransform t[3];
        for (LONG i = 0; i < 3; ++i) ASSERT_TRUE(array.Transform(i, &t[i]));
        const double expected[2][3] = {{10, 0, 30}, {0, 10, 30}};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[i].translation.x, expected[value][i], 1e-12) << value << i;
    }
    // No occurrence at all is a failure.
    spatial->SetOccurrences({});
    // The feature still refers to the same spatial object from the loop, so emptying that object
    // is enough to leave it without occurrences.
    CvTransformArray none(3);
    EXPECT_EQ(JMGetPatternTransforms(Feature(), 0, &none.out), E_FAIL);
}

TEST(CvTransformVariant, SixteenDoublesGiveTheTransformBack) {
    GMatrix3x3 turn{};
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    // A turn of 30 degrees about z, with the entries not set here left at zero. The matrix is not
    // symmetric, so swapping rows and columns in just one of the two conversions would make the
    // final comparison fail.
    turn.m[0] = c, turn.m[1] = -s, turn.m[3] = s, turn.m[4] = c, turn.m[8] = 1.0;
    const GTransform t = McMakeTransform(turn, tagGVector{1.5, -2.0, 7.0}, 1.0, 0, 0, 0);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(pf::TransformToVariant(&t, &v), S_OK);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_R8);
    double m[16];
    for (LONG k = 0; k < 16; ++k) ASSERT_EQ(SafeArrayGetElement(v.parray, &k, &m[k]), S_OK);
    // The 16 values were copied into m, so the array can go before they are checked and converted
    // back.
    VariantClear(&v);
    EXPECT_DOUBLE_EQ(m[15], 1.0);
    // The translation starts at element 12, so x = 1.5 is found there and not at element 3.
    EXPECT_DOUBLE_EQ(m[12], 1.5);
    GTransform back{};
    ASSERT_EQ(TransformFromPatternMatrix(m, &back), 0);
    EXPECT_TRUE(McTransformEquals(back, t));

    GTransform bad = t;
    // One NaN coordinate is enough for the transform to be refused with E_INVALIDARG; a null
    // transform gives E_POINTER instead.
    bad.translation.x = kNaN;
    VariantInit(&v);
    EXPECT_EQ(pf::TransformToVariant(&bad, &v), E_INVALIDARG);
    EXPECT_EQ(pf::TransformToVariant(nullptr, &v), E_POINTER);
}

TEST(CvMirrorMap, RelationGivesFirstInputPlaneAndThePresentParents) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto pattern = ComMake<HostCopyPatternNode>("Mirror");
    auto body = ComMake<HostCopyPatternNode>("Body");
    auto p1 = ComMake<HostCopyPatternNode>("P1");
    auto p2 = ComMake<HostCopyPatternNode>("P2");
    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
    auto unknownOf = [](const ComPtr<HostCopyPatternNode>& n) -> IUnknown* { return static_cast<IJFeature*>(n.Get()); };
    struct Row {
        const char* what;
        bool withPlane;
        bool withList;
        HRESULT expected;
    };
    // The failing rows differ in kind: one has a null at argument 2 with the parent list present,
    // the other has a plane but ends after three arguments.
    const Row rows[] = {{"full", true, true, S_OK}, {"no plane", false, true, E_FAIL}, {"three arguments", true, false, E_FAIL}};
    for (const Row& row : rows) {
        auto relation = ComMake<HostArgumentRelation>();
        relation->AddArgument(unknownOf(pattern), IJFeature::iid);
        relation->AddArgument(unknownOf(body), IJBodyOwner::iid);
        relation->AddArgument(row.withPlane ? plane->GetUnknown() : nullptr, IJPlane::iid);
        // The list has a null between its two parents. It must be skipped and not counted, so
        // three entries give a count of 2 with p1 and p2 next to each other.
        if (row.withList)
            relation->AddList({{unknownOf(p1), IJFeature::iid, 0}, {nullptr, IJFeature::iid, 0},
                               {unknownOf(p2), IJFeature::iid, 0}});
        pattern->relations.assign(1, ComPtr<IUnknown>(static_cast<IJRelationArguments*>(relation.Get())));
        IUnknown* first = nullptr;
        IJPlane* mirror = nullptr;
        // Starting at -1 shows that the call really wrote the 2 and the 0 expected below.
        int count = -1, value = -1;
        IUnknown** parents = nullptr;
        EXPECT_EQ(JMMirrorPatternMapParentsToInputs(unknownOf(pattern), &first, &mirror, &count, &parents, &value),
                  row.expected)
            << row.what;
        // Both failing rows have a body at argument 1, but it must not be handed out when a later
        // argument is missing. With no outputs there is nothing to release.
        if (row.expected != S_OK) {
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(parents, nullptr);
            continue;
        }
        EXPECT_EQ(ComIdentity(first), ComIdentity(unknownOf(body)));
        EXPECT_EQ(ComIdentity(mirror), plane->GetUnknown());
        ASSERT_EQ(count, 2);
        // The parents are compared without ComIdentity on the left, so the array has to hold
        // identity pointers, unlike first and mirror, which are normalised before comparing.
        EXPECT_EQ(parents[0], ComIdentity(unknownOf(p1)));
        EXPECT_EQ(parents[1], ComIdentity(unknownOf(p2)));
        EXPECT_EQ(value, 0);
        // The caller owns one reference for each parent as well as the array itself, which is
        // released with std::free and not delete. The references must go first, as they are
        // reached through the array.
        for (int i = 0; i < count; ++i) parents[i]->Release();
        std::free(parents);
        first->Release();
        mirror->Release();
    }
    // The relation names the pattern as argument 0 while the pattern holds the relation. Dropping
    // it here breaks that loop before the local pointers go.
    pattern->relations.clear();
}

}  // namespace
