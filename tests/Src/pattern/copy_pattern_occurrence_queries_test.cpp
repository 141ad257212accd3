// The automation layer's queries on feature-copy patterns that read the
// pattern's occurrence table: the transform of every occurrence (checked
// against where the copies were placed), the occurrence a member part
// belongs to and the member parts of an occurrence.
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_copy_objects.h>
#include <host/host_pattern.h>
#include <featsvc/fs_pattern.h>
#include <mathcore/mathcore.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base_block.h"
#include "frame/Platform.h"
#include "pattern/CopyPatternQueries.h"
#include "pattern/OccurrenceDrivers.h"
#include "pattern/OccurrenceTransforms.h"
#include "pattern/PropertyObjects.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// A VARIANT array of n empty elements, cleared with the object.
struct CpqArray {
    VARIANT out;
    explicit CpqArray(ULONG n) {
        VariantInit(&out);
        out.vt = VT_ARRAY | VT_VARIANT;
        out.parray = SafeArrayCreateVector(VT_VARIANT, 0, n);
    }
    ~CpqArray() { VariantClear(&out); }
    CpqArray(const CpqArray&) = delete;
    CpqArray& operator=(const CpqArray&) = delete;
    VARTYPE Type(LONG i) const {
        VARIANT v;
        VariantInit(&v);
        SafeArrayGetElement(out.parray, &i, &v);
        const VARTYPE type = v.vt;
        VariantClear(&v);
        return type;
    }
    // Element i as a transform (false for anything but 16 doubles).
    bool Transform(LONG i, GTransform* t) const {
        VARIANT v;
        VariantInit(&v);
        SafeArrayGetElement(out.parray, &i, &v);
        bool ok = v.vt == (VT_ARRAY | VT_R8);
        double m[16] = {};
        for (LONG k = 0; ok && k < 16; ++k) ok = SafeArrayGetElement(v.parray, &k, &m[k]) == S_OK;
        VariantClear(&v);
        return ok && TransformFromPatternMatrix(m, t) == 0;
    }
    bool Untouched(LONG n) const {
        for (LONG i = 0; i < n; ++i)
            if (Type(i) != VT_EMPTY) return false;
        return true;
    }
};

tagGPosition CpqApply(const GTransform& t, tagGPosition p) { return McTransformPosition(t, p); }

void CpqExpectAt(const tagGPosition& p, double x, double y, double z, const std::string& what) {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
    EXPECT_NEAR(p.z, z, 1e-9) << what;
}

// An enumerator of the parents.
ComPtr<IEnumUnknown> CpqParents(const std::vector<IUnknown*>& parents) {
    ComPtr<HostEnum> e = ComMake<HostEnum>(parents);
    return ComPtr<IEnumUnknown>(static_cast<IEnumUnknown*>(e.Get()));
}

// The parts an occurrence query handed out, released and freed.
struct CpqParts {
    IUnknown** parts = nullptr;
    unsigned count = 0;
    ~CpqParts() { JMFreeAllMParts(parts, static_cast<int>(count)); }
    IUnknown* Only() const { return count == 1 ? ComIdentity(parts[0]) : nullptr; }
};

// ---- a smart pattern of a pocket through the host -------------------------------------------------

constexpr double kCpqPocketSide = 6.0;
constexpr double kCpqPocketCorner = 10.0;
constexpr double kCpqBlockTop = 10.0;
constexpr double kCpqPocketDepth = 4.0;

// The block 100 x 60 x 10 with a pocket 6 x 6 x 4 at (10, 10), patterned
// by a smart pattern on a rectangular layout.
class CpqGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), 100, 60, kCpqBlockTop);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);

        pocket_ = doc_->AddFeature("JMCutoutFunction", 1, 13);
        target_ = doc_->AddPartTarget();
        pocketProfile_ = doc_->AddProfile(MakePlaneRecord({0, 0, kCpqBlockTop}, {0, 0, 1}, {1, 0, 0}));
        const double a = kCpqPocketCorner, b = kCpqPocketCorner + kCpqPocketSide, z = kCpqBlockTop;
        pocketProfile_->Line({a, a, z}, {b, a, z}).Line({b, a, z}, {b, b, z});
        pocketProfile_->Line({b, b, z}, {a, b, z}).Line({a, b, z}, {a, a, z});
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(pocket_.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(pocketProfile_.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, kCpqPocketDepth);
        args->Unhold(ComIdentity(pocket_->GetUnknown()));
        pocket_->SetRecompute("JMCutoutFunction", std::move(args));
        pocket_->SetArgumentId(1, 1);
        ASSERT_EQ(doc_->Recompute(pocket_.Get()).status, S_OK);
        ASSERT_EQ(ReSetContainerObject(pocket_->GetUnknown(), 0, static_cast<IJFeature*>(part_.Get())), S_OK);
        part_->AddObject(pocket_->GetUnknown(), 0);
        doc_->Register(Pattern(), CLSID_OccurrenceGroup);
        pattern_->anchor = ComPtr<IUnknown>(block_->GetUnknown());
        grid_ = doc_->AddPattern(MakePlaneRecord({0, 0, kCpqBlockTop}, {0, 0, 1}, {1, 0, 0}));
    }
    void TearDown() override {
        pattern_->relations.clear();
        doc_->Unregister(Pattern());
        ReSetContainerObject(pocket_->GetUnknown(), 0, nullptr);
    }

    IUnknown* Pattern() const { return static_cast<IJFeature*>(pattern_.Get()); }
    IUnknown* Grid() const { return static_cast<IJPatternParameters*>(grid_.Get()); }
    int Body() const { return doc_->Part()->Body(); }

    // The host runs the pattern from the pocket's result; afterwards the
    // pattern keeps the relation that computed it.
    CopyPatternPass Smart(int count1, int count2, double spacing1, double spacing2) {
        pattern_->relations.clear();
        if (!pattern_->occurrences.empty()) {
            EXPECT_EQ(GM_PMARK_goto(pocket_->EndMark()), GM_ERR_OK);
            doc_->Part()->SetBody(pocket_->ResultBody());
        }
        grid_->SetRectangular(count1, count2, spacing1, spacing2);
        inputs_ = std::make_unique<ArgTable>(7);
        inputs_->Set(0, Pattern(), IJFeature::iid, AssocArgModified);
        inputs_->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        inputs_->Set(2, Grid(), IJPatternParameters::iid);
        inputs_->List(4, {{pocket_->GetUnknown(), IJFeature::iid, 0}});
        inputs_->Set(5, pocket_->GetUnknown(), IJFeature::iid);
        output_->Clear();
        CopyPatternPass pass =
            RecomputeCopyPattern(doc_.Get(), pattern_.Get(), "JMSmartPatternFunction", *inputs_, output_.Get());
        auto relation = ComMake<HostArgumentRelation>();
        relation->AddArgument(Pattern(), IJFeature::iid);
        relation->AddArgument(static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        relation->AddArgument(Grid(), IJPatternParameters::iid);
        relation->AddArgument(nullptr, GUID_NULL);
        relation->AddList({JIDREF{pocket_->GetUnknown(), IJFeature::iid, 0}});
        relation->AddArgument(pocket_->GetUnknown(), IJFeature::iid);
        relation->AddArgument(nullptr, GUID_NULL);
        pattern_->relations.assign(1, ComPtr<IUnknown>(static_cast<IJRelationArguments*>(relation.Get())));
        return pass;
    }

    // The copied pocket in a cell (the group's only member).
    HostFeature* CopyAt(int row, int column) const {
        for (const auto& o : pattern_->occurrences) {
            if (o.row != row || o.column != column) continue;
            ComPtr<IJFeature> feature = ComQuery<IJFeature>(o.object.Get());
            if (auto* copy = dynamic_cast<HostFeature*>(feature.Get())) return copy;
            auto* group = dynamic_cast<HostCopyPatternNode*>(feature.Get());
            if (!group || group->occurrences.size() != 1) return nullptr;
            ComPtr<IJFeature> member = ComQuery<IJFeature>(group->occurrences[0].object.Get());
            return dynamic_cast<HostFeature*>(member.Get());
        }
        return nullptr;
    }
    // The first corner of a feature's pocket profile.
    static bool ProfileCorner(IUnknown* feature, tagGPosition* corner) {
        std::vector<ComPtr<IUnknown>> profiles;
        pf::CollectRelatedObjects(feature, IJProfile::iid, 4, profiles);
        ComPtr<IJProfile> profile = profiles.empty() ? ComPtr<IJProfile>() : ComQuery<IJProfile>(profiles[0].Get());
        HostCurveRecord first{};
        int n = 0;
        if (!profile || FAILED(profile->GetCurves(1, &first, &n)) || n != 1) return false;
        *corner = tagGPosition{first.start[0], first.start[1], first.start[2]};
        return true;
    }
    // Whether the body has a pocket floor (6 x 6, flat) centred at (x, y, z).
    bool FloorAt(const tagGPosition& centre) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - centre.z) < 1e-6 && std::fabs(b.coord[5] - centre.z) < 1e-6 &&
                std::fabs(b.coord[3] - b.coord[0] - kCpqPocketSide) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - centre.x) < 1e-6 &&
                std::fabs((b.coord[1] + b.coord[4]) / 2 - centre.y) < 1e-6)
                return true;
        }
        return false;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_, pocket_;
    ComPtr<HostProfile> pocketProfile_;
    ComPtr<HostBodyOwner> target_;
    ComPtr<HostCopyPatternNode> part_ = ComMake<HostCopyPatternNode>("Part");
    ComPtr<HostCopyPatternNode> pattern_ = ComMake<HostCopyPatternNode>("Pattern", 5);
    ComPtr<HostPattern> grid_;
    std::unique_ptr<ArgTable> inputs_;
    ComPtr<HostOutput> output_ = ComMake<HostOutput>();
};

// 3 x 2 at 20: every cell's transform moves the parent pocket's corner onto
// the placed copy's corner and its floor centre onto a floor of the body.
// Then (1, 1) suppressed: VT_NULL there, the other cells unchanged.
TEST_F(CpqGridTest, GridTransformsMatchThePlacedCopies) {
    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * 144.0, 1e-6);  // 59136
    tagGPosition parentCorner{};
    ASSERT_TRUE(ProfileCorner(pocket_->GetUnknown(), &parentCorner));
    CpqExpectAt(parentCorner, 10, 10, 10, "parent");
    const tagGPosition parentFloor{13, 13, kCpqBlockTop - kCpqPocketDepth};

    for (bool suppressed : {false, true}) {
        if (suppressed) {
            grid_->Suppress(1, 1);
            ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
            EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 5 * 144.0, 1e-6);  // 59280
        }
        CpqArray array(6);
        ASSERT_EQ(JMGetRectangularPatternTransforms(Pattern(), 6, &array.out), S_OK);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 2; ++k) {
                const LONG c = k + r * 2;
                const std::string what = "cell (" + std::to_string(r) + ", " + std::to_string(k) + ")";
                if (suppressed && r == 1 && k == 1) {
                    EXPECT_EQ(array.Type(c), VT_NULL) << what;
                    EXPECT_FALSE(FloorAt({33, 33, 6})) << what;
                    continue;
                }
                GTransform t{};
                ASSERT_TRUE(array.Transform(c, &t)) << what;
                CpqExpectAt(CpqApply(t, parentCorner), 10 + 20 * r, 10 + 20 * k, 10, what);
                EXPECT_TRUE(FloorAt(CpqApply(t, parentFloor))) << what;
                if (c == 0) continue;
                HostFeature* copy = CopyAt(r, k);
                ASSERT_NE(copy, nullptr) << what;
                tagGPosition corner{};
                ASSERT_TRUE(ProfileCorner(copy->GetUnknown(), &corner)) << what;
                CpqExpectAt(corner, 10 + 20 * r, 10 + 20 * k, 10, what + " copy");
            }
    }

    // The count checked before anything is put; an array too small, or no
    // array of VARIANTs, is refused untouched.
    CpqArray five(5);
    EXPECT_EQ(JMGetRectangularPatternTransforms(Pattern(), 5, &five.out), E_FAIL);
    EXPECT_TRUE(five.Untouched(5));
    EXPECT_EQ(JMGetRectangularPatternTransforms(Pattern(), 6, &five.out), E_FAIL);
    EXPECT_TRUE(five.Untouched(5));
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    EXPECT_EQ(JMGetRectangularPatternTransforms(Pattern(), 6, &text), E_FAIL);
    // A pattern whose relation has no rectangular layout.
    grid_->SetLayoutKind(2);
    CpqArray six(6);
    EXPECT_EQ(JMGetRectangularPatternTransforms(Pattern(), 6, &six.out), E_FAIL);
    EXPECT_TRUE(six.Untouched(6));
}

// Index and occurrence queries round trip for every cell; the parent's
// pocket stands at the identity record (0), a copy in its own cell.
TEST_F(CpqGridTest, IndexAndOccurrenceRoundTrip) {
    grid_->Suppress(2, 0);
    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    const ComPtr<IEnumUnknown> parents = CpqParents({pocket_->GetUnknown()});
    for (int c = 0; c < 6; ++c) {
        CpqParts parts;
        const HRESULT hr = JMGetRectAndCircularPatternOccurrence(Pattern(), parents.Get(), Grid(), c, &parts.parts,
                                                                 &parts.count);
        if (c == 4) {  // (2, 0) suppressed: no occurrence there
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(parts.parts, nullptr);
            continue;
        }
        ASSERT_EQ(hr, S_OK) << c;
        HostFeature* expected = c == 0 ? pocket_.Get() : CopyAt(c / 2, c % 2);
        ASSERT_NE(expected, nullptr) << c;
        EXPECT_EQ(parts.Only(), expected->GetUnknown()) << c;
        int index = -1;
        EXPECT_EQ(JMGetRectAndCircularPatternOccurrenceIndex(Pattern(), parts.parts[0], parents.Get(), Grid(), &index),
                  S_OK);
        EXPECT_EQ(index, c);
        // the mirror and user-defined form walks the same table
        index = -1;
        EXPECT_EQ(JMGetMirrorAndUSDPatternOccurrenceIndex(Pattern(), parts.parts[0], parents.Get(), &index), S_OK);
        EXPECT_EQ(index, c);
    }
    // A part of no occurrence leaves the index alone; out of range and
    // missing arguments are refused.
    int index = 42;
    EXPECT_EQ(JMGetRectAndCircularPatternOccurrenceIndex(Pattern(), block_->GetUnknown(), parents.Get(), Grid(), &index),
              S_FALSE);
    EXPECT_EQ(index, 42);
    CpqParts none;
    EXPECT_EQ(JMGetRectAndCircularPatternOccurrence(Pattern(), parents.Get(), Grid(), 6, &none.parts, &none.count),
              E_INVALIDARG);
    EXPECT_EQ(JMGetRectAndCircularPatternOccurrence(Pattern(), parents.Get(), Grid(), -1, &none.parts, &none.count),
              E_INVALIDARG);
    EXPECT_EQ(JMGetRectAndCircularPatternOccurrenceIndex(Pattern(), block_->GetUnknown(), nullptr, Grid(), &index),
              E_INVALIDARG);
    EXPECT_EQ(JMGetMirrorAndUSDPatternOccurrenceIndex(Pattern(), nullptr, nullptr, &index), E_INVALIDARG);
    EXPECT_EQ(none.parts, nullptr);

    // A parent-first table: occurrence 0 is the parent whatever the list says.
    pattern_->tableKind = kOccurrenceTableParentFirst;
    CpqParts first;
    ASSERT_EQ(JMGetRectAndCircularPatternOccurrence(Pattern(), parents.Get(), Grid(), 0, &first.parts, &first.count),
              S_OK);
    EXPECT_EQ(first.Only(), pocket_->GetUnknown());
}

// ---- patterns without geometry: circular, mirror and user-defined -------------------------------

// A pattern node whose occurrences are plain nodes filed in their cells.
struct CpqTableTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostCopyPatternNode> pattern = ComMake<HostCopyPatternNode>("Pattern", 5);
    std::vector<ComPtr<IUnknown>> keep;
    IUnknown* Pattern() const { return static_cast<IJFeature*>(pattern.Get()); }

    void Record(int kind, int rows, int columns) {
        const int record[5] = {kind, rows, columns, 0, 0};
        pattern->SetPatternRecord(record);
    }
    // The relation computing the pattern: the given objects (null: absent),
    // then an empty parent list (a smart pattern's at 4, a mirror copy's at 3).
    void ComputedBy(const std::vector<IUnknown*>& arguments) {
        auto relation = ComMake<HostArgumentRelation>();
        for (IUnknown* a : arguments) relation->AddArgument(a, a ? IID_IUnknown : GUID_NULL);
        relation->AddList({});
        pattern->relations.assign(1, ComPtr<IUnknown>(static_cast<IJRelationArguments*>(relation.Get())));
    }
    void Occupy(int row, int column, IUnknown* occurrence) {
        keep.emplace_back(occurrence);
        ASSERT_EQ(pattern->AddOccurrence(occurrence, row, column, nullptr), S_OK);
    }
    IUnknown* NewNode() {
        auto node = ComMake<HostCopyPatternNode>("Occurrence");
        keep.emplace_back(static_cast<IJFeature*>(node.Get()));
        return keep.back().Get();
    }
};

// Four about the z axis through (50, 30, 0): on a 90 degree arc the steps
// are 30 degrees, on the full circle 90. An arc with one occurrence gives
// just the identity.
TEST_F(CpqTableTest, CircularStepsFollowTheArcOrCircle) {
    auto layout = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    struct Row {
        const char* what;
        double sweep;   // 0: full circle
        int count;
        double stepDegrees;
    };
    const Row rows[] = {{"90 degree arc", kPi / 2, 4, 30.0}, {"full circle", 0.0, 4, 90.0}, {"arc of one", kPi / 2, 1, 0.0}};
    for (const Row& row : rows) {
        HostCircleRecord record = MakeCircleRecord({50, 30, 0}, {0, 0, 1}, 20);
        if (row.sweep > 0) {
            record.type = HostCircleArc;
            record.startAngle = 0.0;
            record.endAngle = row.sweep;
        }
        auto circle = doc->AddCircle(record);
        layout->SetCircular(row.count, row.stepDegrees * kDeg, 0, 0);
        pattern->occurrences.clear();
        pattern->members.clear();
        Record(4, row.count, 1);
        for (int r = 1; r < row.count; ++r) Occupy(r, 0, NewNode());
        ComputedBy({nullptr, nullptr, static_cast<IJPatternParameters*>(layout.Get()),
                    static_cast<IJCircle*>(circle.Get())});
        CpqArray array(static_cast<ULONG>(row.count));
        ASSERT_EQ(JMGetCircularPatternTransforms(Pattern(), row.count, &array.out), S_OK) << row.what;
        for (int r = 0; r < row.count; ++r) {
            GTransform t{};
            ASSERT_TRUE(array.Transform(r, &t)) << row.what << " " << r;
            const double a = r * row.stepDegrees * kDeg;
            CpqExpectAt(CpqApply(t, {70, 30, 5}), 50 + 20 * std::cos(a), 30 + 20 * std::sin(a), 5,
                        std::string(row.what) + " " + std::to_string(r));
        }
        CpqArray wrong(8);
        EXPECT_EQ(JMGetCircularPatternTransforms(Pattern(), row.count + 1, &wrong.out), E_FAIL) << row.what;
        EXPECT_TRUE(wrong.Untouched(8)) << row.what;
    }
    // No circle in the relation: refused.
    ComputedBy({nullptr, nullptr, static_cast<IJPatternParameters*>(layout.Get()), nullptr});
    CpqArray array(1);
    EXPECT_EQ(JMGetCircularPatternTransforms(Pattern(), 1, &array.out), E_FAIL);
}

// Two elements, the first the identity, the second the reflection in
// y = 30 (VT_NULL once the copy is gone); any other count is refused.
TEST_F(CpqTableTest, MirrorAnswersTheIdentityAndTheReflection) {
    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
    auto copyFeature = doc->AddFeature("JMCutoutFunction", 1, 13);
    IUnknown* copy = copyFeature->GetUnknown();
    Record(0, 2, 1);
    Occupy(1, 0, copy);
    ComputedBy({nullptr, nullptr, static_cast<IJPlane*>(plane.Get())});
    CpqArray array(2);
    ASSERT_EQ(JMGetMirrorPatternTransforms(Pattern(), 2, &array.out), S_OK);
    GTransform identity{}, mirror{};
    ASSERT_TRUE(array.Transform(0, &identity));
    ASSERT_TRUE(array.Transform(1, &mirror));
    EXPECT_TRUE(McTransformIsIdentity(identity));
    CpqExpectAt(CpqApply(mirror, {13, 13, 8}), 13, 47, 8, "reflected");

    CpqArray three(3);
    EXPECT_EQ(JMGetMirrorPatternTransforms(Pattern(), 3, &three.out), E_FAIL);
    EXPECT_TRUE(three.Untouched(3));

    // index and occurrence: the copy is 1, a parent's part 0
    auto parent = doc->AddFeature("JMCutoutFunction", 1, 13);
    const ComPtr<IEnumUnknown> parents = CpqParents({parent->GetUnknown()});
    int index = -1;
    EXPECT_EQ(JMGetMirrorAndUSDPatternOccurrenceIndex(Pattern(), copy, parents.Get(), &index), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(JMGetMirrorAndUSDPatternOccurrenceIndex(Pattern(), parent->GetUnknown(), parents.Get(), &index), S_OK);
    EXPECT_EQ(index, 0);
    CpqParts parts;
    ASSERT_EQ(JMGetMirrorAndUSDPatternOccurrence(Pattern(), parents.Get(), 0, &parts.parts, &parts.count), S_OK);
    EXPECT_EQ(parts.Only(), parent->GetUnknown());

    ASSERT_EQ(pattern->RemoveOccurrence(copy, 0), S_OK);
    CpqArray after(2);
    ASSERT_EQ(JMGetMirrorPatternTransforms(Pattern(), 2, &after.out), S_OK);
    EXPECT_TRUE(after.Transform(0, &identity));
    EXPECT_EQ(after.Type(1), VT_NULL);
    CpqParts gone;
    EXPECT_EQ(JMGetMirrorAndUSDPatternOccurrence(Pattern(), parents.Get(), 1, &gone.parts, &gone.count), E_FAIL);
}

// Three occurrences placed by their profiles: occurrence 0 suppressed, so
// occurrence 1 is the reference. Occurrence 2's profile lies 5 higher
// (a parallel plane) and is placed by a reference point. A profile's
// offset is its point less the foot of the world origin on its plane's
// normal line: for planes z = c that foot is the origin itself.
TEST_F(CpqTableTest, UserDefinedTakesTheFirstExistingOccurrenceAsReference) {
    struct Placed {
        double x, y, z;
        bool byPoint;
    };
    const Placed placed[] = {{0, 0, 10, false}, {20, 10, 10, false}, {45, 30, 15, true}};
    std::vector<ComPtr<HostFeature>> features;
    for (const Placed& p : placed) {
        auto profile = doc->AddProfile(MakePlaneRecord({0, 0, p.z}, {0, 0, 1}, {1, 0, 0}));
        profile->Line({p.x + 3, p.y, p.z}, {p.x + 9, p.y, p.z}).Line({p.x + 9, p.y, p.z}, {p.x + 9, p.y + 6, p.z});
        if (p.byPoint) profile->SetReferencePoint({p.x + 3, p.y, p.z});
        auto feature = doc->AddFeature("JMCutoutFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(3);
        args->List(2, {{static_cast<IJProfileObject*>(profile.Get()), IJProfileObject::iid, 0}});
        feature->SetRecompute("JMCutoutFunction", std::move(args));
        features.push_back(feature);
    }
    Record(2, 3, 1);
    Occupy(1, 0, features[1]->GetUnknown());
    Occupy(2, 0, features[2]->GetUnknown());
    CpqArray array(3);
    ASSERT_EQ(JMGetUserDefinedPatternTransforms(Pattern(), 3, &array.out), S_OK);
    EXPECT_EQ(array.Type(0), VT_NULL);
    GTransform reference{}, moved{};
    ASSERT_TRUE(array.Transform(1, &reference));
    ASSERT_TRUE(array.Transform(2, &moved));
    EXPECT_TRUE(McTransformIsIdentity(reference));
    // (23, 10, 10) -> (48, 30, 15)
    CpqExpectAt(CpqApply(moved, {0, 0, 0}), 25, 20, 5, "occurrence 2");

    tagGVector offset{};
    ComPtr<HostProfile> tilted = doc->AddProfile(MakePlaneRecord({4, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    tilted->Line({4, 2, 3}, {4, 8, 3});
    ASSERT_EQ(GetUserDefinedOccurrenceOffset(static_cast<IJProfile*>(tilted.Get()), &offset), S_OK);
    EXPECT_NEAR(offset.x, 4.0, 1e-12);  // the plane x = 4: the foot of the origin is the origin
    EXPECT_NEAR(offset.y, 2.0, 1e-12);
    EXPECT_NEAR(offset.z, 3.0, 1e-12);
    ComPtr<HostProfile> empty = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    EXPECT_EQ(GetUserDefinedOccurrenceOffset(static_cast<IJProfile*>(empty.Get()), &offset), E_FAIL);
    EXPECT_EQ(GetUserDefinedOccurrenceOffset(nullptr, &offset), E_INVALIDARG);

    // index and member parts without parents: the walk starts at 0
    int index = -1;
    EXPECT_EQ(JMGetMirrorAndUSDPatternOccurrenceIndex(Pattern(), features[2]->GetUnknown(), nullptr, &index), S_OK);
    EXPECT_EQ(index, 2);
    CpqParts parts;
    ASSERT_EQ(JMGetMirrorAndUSDPatternOccurrence(Pattern(), nullptr, 1, &parts.parts, &parts.count), S_OK);
    EXPECT_EQ(parts.Only(), features[1]->GetUnknown());

    // The occurrence count must be the table's; an occurrence without a
    // profile fails the transforms, one without member parts the index walk.
    CpqArray two(3);
    EXPECT_EQ(JMGetUserDefinedPatternTransforms(Pattern(), 2, &two.out), E_FAIL);
    EXPECT_TRUE(two.Untouched(3));
    Occupy(0, 0, NewNode());
    CpqArray bare(3);
    EXPECT_EQ(JMGetUserDefinedPatternTransforms(Pattern(), 3, &bare.out), E_FAIL);
    index = -1;
    EXPECT_EQ(JMGetMirrorAndUSDPatternOccurrenceIndex(Pattern(), features[2]->GetUnknown(), nullptr, &index), E_FAIL);
    EXPECT_EQ(index, -1);
}

}  // namespace

namespace {

// An old occurrence of two or more copies hears "DELETE" before it goes to
// the collector; the holder of a single copy hears nothing.
TEST_F(CpqTableTest, GroupsHearTheDeleteEventBeforeTheyGo) {
    for (int n : {1, 2, 3}) {
        auto group = ComMake<HostCopyPatternNode>("Group");
        IUnknown* held = static_cast<IJFeature*>(group.Get());
        std::vector<ComPtr<HostFeature>> copies;
        for (int i = 0; i < n; ++i) {
            copies.push_back(doc->AddFeature("JMCutoutFunction", 1, 13));
            ASSERT_EQ(group->AddObject(copies.back()->GetUnknown(), 0), S_OK);
        }
        const std::size_t heard = n >= 2 ? 1u : 0u;
        ASSERT_EQ(FireDeleteOnGroup(held), S_OK) << n;
        EXPECT_EQ(group->events.size(), heard) << n;
        auto collector = ComMake<HostOutput>();
        ASSERT_EQ(DisposeOldOccurrence(held, static_cast<IJObjectCollector*>(collector.Get())), S_OK) << n;
        EXPECT_EQ(group->events, std::vector<std::string>(2 * heard, "DELETE")) << n;
        // every copy collected, and a group of two or more as well
        EXPECT_GE(collector->Collected().size(), static_cast<std::size_t>(n)) << n;
        if (n >= 2) {
            EXPECT_EQ(ComIdentity(collector->Collected().back().Get()), ComIdentity(held)) << n;
        }
    }
    EXPECT_EQ(FireDeleteOnGroup(NewNode()), E_FAIL);  // no member parts
    EXPECT_EQ(FireDeleteOnGroup(nullptr), E_FAIL);
}

}  // namespace

namespace {

// The property lists of two features: a proxy of the first feature with a
// store and a plane related, one of another feature (its store not taken),
// and a feature without proxies.
TEST_F(CpqTableTest, PropertyObjectsFollowTheProxiesEachFeatureOwns) {
    auto first = ComMake<HostCopyPatternNode>("First");
    auto second = ComMake<HostCopyPatternNode>("Second");
    IUnknown* features[2] = {static_cast<IJFeature*>(first.Get()), static_cast<IJFeature*>(second.Get())};
    auto store = doc->AddPropertyItem(false);
    auto foreignStore = doc->AddPropertyItem(true);
    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    auto own = ComMake<HostPropertyProxy>(features[0]);
    own->related = {ComPtr<IUnknown>(static_cast<IJPropertyStore*>(store.Get())),
                    ComPtr<IUnknown>(static_cast<IJPlane*>(plane.Get()))};
    auto foreign = ComMake<HostPropertyProxy>(features[1]);
    foreign->related = {ComPtr<IUnknown>(static_cast<IJPropertyStore*>(foreignStore.Get()))};
    first->propertyProxies = {ComPtr<IUnknown>(static_cast<IJTopoProxy*>(own.Get())),
                              ComPtr<IUnknown>(static_cast<IJTopoProxy*>(foreign.Get()))};

    const ULONG storeHeld = store->RefCount();
    PropertyObjectList extra{0, 0, nullptr};
    PropertyObjectList* lists = nullptr;
    ASSERT_EQ(JMGetFeaturesPropertyObjects(2, features, &lists, &extra), S_OK);
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(lists[0].count, 1);
    EXPECT_EQ(ComIdentity(lists[0].objects[0]), ComIdentity(static_cast<IJPropertyStore*>(store.Get())));
    EXPECT_EQ(lists[1].count, 0);
    ASSERT_EQ(extra.count, 1);
    EXPECT_EQ(ComIdentity(extra.objects[0]), ComIdentity(static_cast<IJTopoProxy*>(own.Get())));
    EXPECT_EQ(store->RefCount(), storeHeld + 1);

    // An output already set is refused; so are no features.
    EXPECT_EQ(JMGetFeaturesPropertyObjects(2, features, &lists, nullptr), E_INVALIDARG);
    PropertyObjectList* none = nullptr;
    EXPECT_EQ(JMGetFeaturesPropertyObjects(0, features, &none, nullptr), E_INVALIDARG);
    JMReleaseAndDeleteOfGetFeaturesPropertyObjects(2, &lists);
    EXPECT_EQ(lists, nullptr);
    EXPECT_EQ(store->RefCount(), storeHeld);
    JMReleaseAndDeleteOfGetFeaturesPropertyObjects(2, &lists);  // nothing for a null block

    // A feature that keeps no proxies fails the call: nothing handed out,
    // the extra list as it was.
    auto plain = ComMake<HostCopyPatternNode>("Plain");
    plain->refused = {IJPropertyProxies::iid};
    IUnknown* mixed[2] = {features[0], static_cast<IJFeature*>(plain.Get())};
    EXPECT_EQ(JMGetFeaturesPropertyObjects(2, mixed, &none, &extra), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(extra.count, 1);
    EXPECT_EQ(store->RefCount(), storeHeld);
    extra.objects[0]->Release();
    std::free(extra.objects);
}

}  // namespace
