// Pattern attributes on a block 100 x 60 x 10 with three pockets 6 x 6 x 4
// at x = 10, 30 and 50, the last two standing for occurrences 1 and 2 of a
// host pattern whose parent is the first: what the writers record, what the
// readers give back (also after a round trip through a part file), creator
// ids, cleaning a copy, damaged attributes and the matrix updates.
#include "pattern/PatternAttributes.h"

#include "pattern/OccurrenceTransforms.h"
#include "pattern/PatternMatrixCode.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformPattern.h"
#include "base_block.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// SetUp gives its pattern this kind. With type 0 it is one of the kinds whose parent is recorded
// along with an occurrence, which the checks on the first pocket's floor depend on.
constexpr int kAttrPatternKind = 60;

// Sixteen numbers in row order with the translation in the last row, at indexes 12 to 14, so a
// point is multiplied as a row vector from the left. Putting x, y and z in the last column instead
// would describe a different matrix.
std::vector<double> RowTranslation(double x, double y, double z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Gives each test a fresh document with the cut block and a pattern over it, but nothing recorded
// yet. Tests call Record, or build attributes by hand, and then look at the body through the
// static helpers, which take a body or entity tag so that they also work on copies and received
// parts.
class PatternAttributeTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 10.0);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        // The corner of pocket k is at x = 10 + 20 k. With a side of 6 its floor is centred at 13,
        // 33 or 53, the positions FloorOf searches for.
        for (int k = 0; k < 3; ++k) {
            pockets_.push_back(Pocket(10 + 20 * k, 10));
            ASSERT_EQ(doc_->Recompute(pockets_.back().Get()).status, S_OK);
        }
        // Each pocket removes 6 x 6 x 4 = 144 from 60000, which leaves 59568. A pocket that missed
        // the block or overlapped another would stop the test here, before an attribute check
        // could fail for the wrong reason.
        ASSERT_NEAR(BodyVolume(Body()), 60000.0 - 3 * 144.0, 1e-6);
        layout_ = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        // Three columns, one row and a spacing of 20 match the pocket positions. The recorded
        // header and spacings are later compared with these numbers.
        layout_->SetRectangular(3, 1, 20.0, 0.0);
        pattern_ = MakePattern(kAttrPatternKind, 0);
    }

    // Ties the three pockets to a pattern of the given kind and type. The matrix list is indexed
    // by occurrence number, with the parent's identity at 0, so pockets 1 and 2 must be added
    // under the numbers 1 and 2 for their translations of 20 and 40 to fit.
    ComPtr<HostPatternFeature> MakePattern(int kind, int type) {
        auto p = doc_->AddPatternFeature(kind, type);
        p->AddParent(static_cast<IJFeature*>(pockets_[0].Get()));
        p->AddOccurrenceFeature(static_cast<IJFeature*>(pockets_[1].Get()), 1);
        p->AddOccurrenceFeature(static_cast<IJFeature*>(pockets_[2].Get()), 2);
        p->SetMatrices({RowTranslation(0, 0, 0), RowTranslation(20, 0, 0), RowTranslation(40, 0, 0)});
        p->SetParameterObject(static_cast<IJPatternParameters*>(layout_.Get()), 0);
        return p;
    }

    // Cuts 4 deep from the top at 10, hence the floor at height 6. The profile and owner are
    // stored in the fixture because only the feature is returned, and the references to them would
    // otherwise end with this call.
    ComPtr<HostFeature> Pocket(double x, double y) {
        SquareFeature s = AddSquareFeature(doc_.Get(), "JMCutoutFunction", x, y, 6.0, 10.0, 4.0);
        profiles_.push_back(s.profile);
        owners_.push_back(s.owner);
        return s.feature;
    }

    // Records one pocket as an occurrence; the pattern is not passed, so it has to be found from
    // the feature. A body of 0 stands for the part's current body, asked for at the time of the
    // call because a recompute can change it.
    HRESULT Record(int occurrence, int body = 0) {
        const int b = body ? body : Body();
        return QXCreatePatternAttributesForFeature(static_cast<IJFeature*>(pockets_[occurrence].Get()), 1, &b);
    }
    int Body() const { return doc_->Part()->Body(); }
    int PatternId() const { return pattern_->NamingId(); }
    // The floor of pocket k (centre (13 + 20 k, 13), height 6) on the body.
    static int FloorOf(int body, int k) {
        // Tags differ between a body and its copy, so the floor is found by its place instead. The
        // result is 0 when no face fits, which callers check where a missing floor would mislead
        // them.
        std::vector<int> faces;
        pf::BodyAskFaces(body, faces);
        for (int f : faces) {
            // The box holds the lowest x, y, z and then the highest. Both z values at 6 mean a
            // flat face at that height, which rules out the pocket walls, since they reach from 6
            // to 10.
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - 6.0) < 1e-6 && std::fabs(b.coord[5] - 6.0) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - (13.0 + 20.0 * k)) < 1e-6)
                return f;
        }
        return 0;
    }
    static std::vector<int> DataAttributes(int body) {
        // Layout data hangs on the body itself, while occurrence attributes hang on groups of
        // entities. An empty result here therefore says nothing about whether occurrences are
        // recorded.
        std::vector<int> attribs;
        pf::EntityAskAttribs(body, pf::PatternDataAttdef(), attribs);
        return attribs;
    }
    static bool PartOfPattern(int entity) {
        // Starts as false, so a failing call reports the failure and still returns a defined
        // value.
        bool part = false;
        EXPECT_EQ(QXIsEntityPartOfPattern(entity, &part), S_OK);
        return part;
    }
    // Maps the point (x, 0, 0). An x of 1 checks the first diagonal element as well as the
    // translation, while an x of 0 shows the translation alone.
    static tagGPosition Moved(const GTransform& t, double x) { return McTransformPosition(t, tagGPosition{x, 0, 0}); }

    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostFeature>> pockets_;
    std::vector<ComPtr<HostProfile>> profiles_;
    std::vector<ComPtr<HostBodyOwner>> owners_;
    ComPtr<HostPattern> layout_;
    ComPtr<HostPatternFeature> pattern_;
};

TEST_F(PatternAttributeTest, RecordsOccurrencesAndTheLayoutOnTheBody) {
    ASSERT_EQ(Record(1), S_OK);
    // The tags are taken once and used to the end of the test, which adds attributes and groups
    // but does not recompute the part.
    const int floors[3] = {FloorOf(Body(), 0), FloorOf(Body(), 1), FloorOf(Body(), 2)};
    ASSERT_TRUE(floors[0] && floors[1] && floors[2]);

    // one data attribute: the header, the spacings, one code per occurrence
    // and the translations 20 and 40 as the only free values
    std::vector<int> data = DataAttributes(Body());
    ASSERT_EQ(data.size(), 1u);
    std::vector<int> header, codes;
    std::vector<double> spacings, values;
    ASSERT_EQ(pf::AttribAskInts(data[0], kPatternFieldHeader, header), GM_ERR_OK);
    // The header starts with the format version 1 and the pattern's id, then kind 60 and type 0.
    // The 3 and 1 near the end are the layout's counts, followed by 3 for the number of matrices.
    EXPECT_EQ(header, (std::vector<int>{1, PatternId(), kAttrPatternKind, 0, 1, 0, 3, 1, 3}));
    ASSERT_EQ(pf::AttribAskDoubles(data[0], kPatternFieldSpacings, spacings), GM_ERR_OK);
    EXPECT_EQ(spacings, (std::vector<double>{20.0, 0.0}));
    ASSERT_EQ(pf::AttribAskInts(data[0], kPatternFieldCodes, codes), GM_ERR_OK);
    EXPECT_EQ(codes.size(), 3u);
    ASSERT_EQ(pf::AttribAskDoubles(data[0], kPatternFieldFreeValues, values), GM_ERR_OK);
    EXPECT_EQ(values, (std::vector<double>{20.0, 40.0}));

    // the parent and occurrence 1 are recorded, occurrence 2 not yet
    EXPECT_TRUE(PartOfPattern(floors[0]));
    EXPECT_TRUE(PartOfPattern(floors[1]));
    EXPECT_FALSE(PartOfPattern(floors[2]));

    // occurrence 2 with other matrices on the host: the data stays as written
    pattern_->SetMatrices({RowTranslation(0, 0, 0), RowTranslation(25, 0, 0), RowTranslation(50, 0, 0)});
    // The host now says 25 and 50, so a writer that stored the layout again would show up as those
    // values. The first record of a pattern fixes its layout, and later ones only add occurrences.
    ASSERT_EQ(Record(2), S_OK);
    ASSERT_EQ(DataAttributes(Body()), data);
    ASSERT_EQ(pf::AttribAskDoubles(data[0], kPatternFieldFreeValues, values), GM_ERR_OK);
    EXPECT_EQ(values, (std::vector<double>{20.0, 40.0}));
    EXPECT_TRUE(PartOfPattern(floors[2]));
    // occurrence 1 again: merged into its group, no new group
    std::vector<int> groups, again;
    ASSERT_EQ(pf::PartAskGroups(Body(), groups), GM_ERR_OK);
    // One group each for the parent, occurrence 1 and occurrence 2. Recording occurrence 1 again
    // must return the same tags, which rules out both an extra group and a replaced one.
    EXPECT_EQ(groups.size(), 3u);
    ASSERT_EQ(Record(1), S_OK);
    ASSERT_EQ(pf::PartAskGroups(Body(), again), GM_ERR_OK);
    EXPECT_EQ(again, groups);

    // readers: the occurrence of a floor, its entities, the whole pattern's
    std::vector<PatternOccurrenceRecord> records;
    ASSERT_EQ(QXGetPatternOccurrenceFromEntity(floors[1], &records), S_OK);
    ASSERT_EQ(records.size(), 1u);
    // With no creator ids added, the key is just the pattern's id. Key and index together name an
    // occurrence for the readers that follow.
    EXPECT_EQ(records[0].key, std::vector<int>{PatternId()});
    EXPECT_EQ(records[0].index, 1);
    TAG_LIST one, all;
    ASSERT_EQ(QXGetPatternOccurrenceEntitiesFromEntity(floors[1], &records[0], &one), S_OK);
    EXPECT_TRUE(one.Contains(floors[1]));
    EXPECT_FALSE(one.Contains(floors[0]) || one.Contains(floors[2]));
    ASSERT_EQ(QXGetPatternEntitiesFromEntity(floors[1], &records[0], &all), S_OK);
    for (int f : floors) EXPECT_TRUE(all.Contains(f));
    // The whole pattern takes in the groups of all three pockets, so it must hold more entities
    // than occurrence 1 alone, including those of occurrence 1.
    EXPECT_GT(all.ValidCount(), one.ValidCount());
    EXPECT_TRUE(all.Contains(one[0]));

    // the stored layout, its matrices decoded equal to the host's
    std::vector<PatternDataRecord> layouts;
    ASSERT_EQ(QXGetPatternDataFromEntity(floors[1], &layouts), S_OK);
    ASSERT_EQ(layouts.size(), 1u);
    const PatternDataRecord& d = layouts[0];
    EXPECT_EQ(d.key, std::vector<int>{PatternId()});
    // The seven values are the header from its third number on. The version is dropped and the id
    // is given as the key.
    EXPECT_EQ(std::vector<int>(d.values, d.values + 7), (std::vector<int>{kAttrPatternKind, 0, 1, 0, 3, 1, 3}));
    EXPECT_TRUE(d.hasSpacings);
    EXPECT_EQ(d.spacings[0], 20.0);
    ASSERT_EQ(d.transforms.size(), 3u);
    EXPECT_TRUE(McTransformIsIdentity(d.transforms[0]));
    // The point at x = 1 goes to 1 + 20 = 21, and through the next matrix to 1 + 40 = 41. A lost 1
    // on the diagonal would give 20 and 40.
    EXPECT_NEAR(Moved(d.transforms[1], 1).x, 21.0, 1e-12);
    EXPECT_NEAR(Moved(d.transforms[2], 1).x, 41.0, 1e-12);

    // an entity of no occurrence
    std::vector<int> faces;
    pf::BodyAskFaces(Body(), faces);
    // A highest x of practically 0 puts the whole face in the block's side plane x = 0, away from
    // the pockets. The block has such a face, so the search result can be used directly.
    const int side = *std::find_if(faces.begin(), faces.end(), [&](int f) { return BodyBox(f).coord[3] < 1e-9; });
    EXPECT_FALSE(PartOfPattern(side));
    records.clear();
    // Belonging to no occurrence is a normal answer: the call succeeds and the list stays empty.
    EXPECT_EQ(QXGetPatternOccurrenceFromEntity(side, &records), S_OK);
    EXPECT_TRUE(records.empty());
}

// The records read back from a body written to a part file and received.
TEST_F(PatternAttributeTest, SurviveARoundTripThroughAPartFile) {
    ASSERT_EQ(Record(1), S_OK);
    ASSERT_EQ(Record(2), S_OK);
    const int body = Body();
    const std::string path = ::testing::TempDir() + "pattern_attributes_round_trip.kxt_txt";
    ASSERT_EQ(GM_PART_transmit(1, &body, path.c_str(), nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* parts = nullptr;
    ASSERT_EQ(GM_PART_receive(path.c_str(), &n, &parts), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    const int back = parts[0];
    // The receive call hands over an array that has to be released, but the part named in it lives
    // on and is deleted separately at the end of the test.
    GM_MEMORY_free(parts);

    for (int k = 0; k < 3; ++k) {
        // Receiving creates new tags, so each floor is looked up on both bodies by position and
        // the records are compared by content.
        const int before = FloorOf(body, k), after = FloorOf(back, k);
        ASSERT_TRUE(before && after);
        std::vector<PatternOccurrenceRecord> a, b;
        ASSERT_EQ(QXGetPatternOccurrenceFromEntity(before, &a), S_OK);
        ASSERT_EQ(QXGetPatternOccurrenceFromEntity(after, &b), S_OK);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_TRUE(a == b);
        TAG_LIST x, y;
        ASSERT_EQ(QXGetPatternOccurrenceEntitiesFromEntity(before, &a[0], &x), S_OK);
        ASSERT_EQ(QXGetPatternOccurrenceEntitiesFromEntity(after, &b[0], &y), S_OK);
        // The entities themselves cannot be compared across the two bodies. Equal counts, and the
        // floor being among them, show that the group came back whole.
        EXPECT_EQ(x.ValidCount(), y.ValidCount());
        EXPECT_TRUE(y.Contains(after));
    }
    std::vector<PatternDataRecord> d;
    ASSERT_EQ(QXGetPatternDataFromEntity(FloorOf(back, 2), &d), S_OK);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].transforms.size(), 3u);
    EXPECT_NEAR(Moved(d[0].transforms[2], 0).x, 40.0, 1e-12);
    GM_ENTITY_delete(1, &back);
}

TEST_F(PatternAttributeTest, CreatorIdsMakeTheKeyAndCleaningSparesTheOriginal) {
    ASSERT_EQ(Record(1), S_OK);
    const int floor = FloorOf(Body(), 1);
    ASSERT_EQ(QXAddCreatorIdToPatternAttributes(Body(), 7), S_OK);
    // The same id is added twice on purpose. Ids are appended without removing duplicates, so the
    // key becomes the pattern id, 7, 7.
    ASSERT_EQ(QXAddCreatorIdToPatternAttributes(Body(), 7), S_OK);
    std::vector<PatternOccurrenceRecord> records;
    ASSERT_EQ(QXGetPatternOccurrenceFromEntity(floor, &records), S_OK);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].key, (std::vector<int>{PatternId(), 7, 7}));
    std::vector<PatternDataRecord> data;
    ASSERT_EQ(QXGetPatternDataFromEntity(floor, &data), S_OK);
    ASSERT_EQ(data.size(), 1u);
    // The id must go to the data attribute and the occurrence attributes alike, because the reader
    // finds an entity's layout by matching the two keys.
    EXPECT_EQ(data[0].key, records[0].key);
    EXPECT_EQ(data[0].transforms.size(), 3u);

    // a creator id on the occurrence attribute alone: the keys differ, no data
    std::vector<int> groups, attribs, creators;
    ASSERT_EQ(pf::EntityAskGroups(floor, groups), GM_ERR_OK);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(pf::EntityAskAttribs(groups[0], pf::PatternOccurrenceAttdef(), attribs), GM_ERR_OK);
    // The occurrence's key now ends in 7, 7, 9 while the data still ends in 7, 7. The reader
    // succeeds and returns one record, but with an empty key and no transforms, so callers must
    // look at the key before using the rest.
    ASSERT_EQ(pf::AttribSetInts(attribs[0], kPatternFieldCreators, {7, 7, 9}), GM_ERR_OK);
    data.clear();
    ASSERT_EQ(QXGetPatternDataFromEntity(floor, &data), S_OK);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_TRUE(data[0].key.empty());
    EXPECT_TRUE(data[0].transforms.empty());

    // a copy carries the attributes; cleaning it leaves the original's
    GM_tag_t copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(Body(), &copy), GM_ERR_OK);
    // The copy's faces have their own tags. Looking the floor up again keeps the checks on the
    // copy apart from those on the original, whose floor is still in use below.
    const int copyFloor = FloorOf(copy, 1);
    EXPECT_TRUE(PartOfPattern(copyFloor));
    EXPECT_EQ(DataAttributes(copy).size(), 1u);
    ASSERT_EQ(QXCleanPatternAttributesFromBody(copy), S_OK);
    EXPECT_FALSE(PartOfPattern(copyFloor));
    EXPECT_TRUE(DataAttributes(copy).empty());
    EXPECT_TRUE(PartOfPattern(floor));
    EXPECT_EQ(DataAttributes(Body()).size(), 1u);
    GM_ENTITY_delete(1, &copy);
}

TEST_F(PatternAttributeTest, SomeKindsAndTypesRecordNoParents) {
    struct Case {
        int kind, type;
        bool parentRecorded;
    };
    // Either value can rule out the parent: kinds 62 and 180 do so with type 0, and types 120 and
    // 121 do so with kind 60, which otherwise records it.
    const Case cases[] = {{60, 0, true}, {59, 0, true}, {62, 0, false}, {180, 0, false}, {60, 120, false},
                          {60, 121, false}};
    const int parentFloor = FloorOf(Body(), 0), floor = FloorOf(Body(), 1);
    for (const Case& c : cases) {
        // Without this, the parent recorded by an earlier case would still be on the body and the
        // cases expecting no parent would fail.
        ASSERT_EQ(QXCleanPatternAttributesFromBody(Body()), S_OK);
        // The pockets now belong to this pattern as well as to the fixture's, which is of kind 60.
        // The cases without a parent hold only if the recording goes by the new one.
        auto p = MakePattern(c.kind, c.type);
        const int body = Body();
        EXPECT_EQ(QXCreatePatternAttributesForFeature(static_cast<IJFeature*>(pockets_[1].Get()), 1, &body), S_OK)
            << c.kind << " " << c.type;
        EXPECT_TRUE(PartOfPattern(floor)) << c.kind << " " << c.type;
        EXPECT_EQ(PartOfPattern(parentFloor), c.parentRecorded) << c.kind << " " << c.type;
    }
    // a kind the layer does not know writes no data attribute
    ASSERT_EQ(QXCleanPatternAttributesFromBody(Body()), S_OK);
    auto unknown = MakePattern(77, 0);
    EXPECT_EQ(Record(1), E_FAIL);
    EXPECT_TRUE(DataAttributes(Body()).empty());
    // a feature of no pattern, and no feature
    ASSERT_EQ(QXCleanPatternAttributesFromBody(Body()), S_OK);
    const int body = Body();
    auto loose = doc_->AddFeature("Loose", 1, 13);
    // A feature outside a pattern is no error and writes nothing, so a caller may pass features
    // without sorting them first. A null feature is refused.
    EXPECT_EQ(QXCreatePatternAttributesForFeature(static_cast<IJFeature*>(loose.Get()), 1, &body), S_OK);
    EXPECT_EQ(QXCreatePatternAttributesForFeature(nullptr, 1, &body), E_INVALIDARG);
    EXPECT_TRUE(DataAttributes(Body()).empty());
    EXPECT_FALSE(PartOfPattern(floor));
}

// An occurrence the host gives no matrix for is stored with code 0 and
// no free values; matrices that are no array of arrays write nothing.
TEST_F(PatternAttributeTest, MatricesTheHostDoesNotGive) {
    pattern_->SetMatrices({RowTranslation(0, 0, 0), {}, RowTranslation(40, 0, 0)});
    ASSERT_EQ(Record(1), S_OK);
    std::vector<int> data = DataAttributes(Body()), codes;
    std::vector<double> values;
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(pf::AttribAskInts(data[0], kPatternFieldCodes, codes), GM_ERR_OK);
    ASSERT_EQ(codes.size(), 3u);
    // The missing matrix keeps its place in the codes, so code k still belongs to occurrence k. It
    // takes no free value, which leaves 40 as the first value to be read for occurrence 2.
    EXPECT_EQ(codes[1], 0);
    ASSERT_EQ(pf::AttribAskDoubles(data[0], kPatternFieldFreeValues, values), GM_ERR_OK);
    EXPECT_EQ(values, std::vector<double>{40.0});
    // the update leaves an occurrence without a matrix as it is
    int shift = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, 5}}, &shift), GM_ERR_OK);
    // Moving the body changes the other matrices, but an absent one must not turn into a real
    // placement just because a shift was applied to it.
    ASSERT_EQ(QXTransformPatternAttributes(Body(), shift), S_OK);
    ASSERT_EQ(pf::AttribAskInts(data[0], kPatternFieldCodes, codes), GM_ERR_OK);
    EXPECT_EQ(codes[1], 0);
    GM_ENTITY_delete(1, &shift);

    // Removes the data written above. Otherwise the check for an empty list below would see the
    // old attribute.
    ASSERT_EQ(QXCleanPatternAttributesFromBody(Body()), S_OK);
    pattern_->SetMatricesNotAnArray(true);
    EXPECT_EQ(Record(1), E_FAIL);
    EXPECT_TRUE(DataAttributes(Body()).empty());
}

// Stored fields that do not fit are refused by the readers and the updates.
TEST_F(PatternAttributeTest, DamagedAttributesAreRefused) {
    const int floor = FloorOf(Body(), 1);
    int group = 0, occurrence = 0;
    // The group and its attribute are built by hand because the writer would not produce fields
    // like these.
    ASSERT_EQ(pf::GroupCreate({floor}, &group), GM_ERR_OK);
    ASSERT_EQ(pf::AttribCreateEmpty(group, pf::PatternOccurrenceAttdef(), &occurrence), GM_ERR_OK);
    struct OccurrenceCase {
        std::vector<int> header;
        HRESULT expected;
    };
    // A full header is the version, the pattern id and the index. Version 2 and headers cut short
    // are refused, but an empty one is accepted, unlike the empty header of a data attribute
    // further down.
    const OccurrenceCase occurrenceCases[] = {
        {{2, 5, 1}, E_UNEXPECTED}, {{1, 5}, E_UNEXPECTED}, {{1}, E_UNEXPECTED}, {{}, S_OK}, {{1, 5, 1}, S_OK}};
    for (const OccurrenceCase& c : occurrenceCases) {
        ASSERT_EQ(pf::AttribSetInts(occurrence, kPatternFieldHeader, c.header), GM_ERR_OK);
        PatternOccurrenceRecord r;
        EXPECT_EQ(QXGetPatternOccurrenceFromAttribute(occurrence, &r), c.expected) << c.header.size();
        std::vector<PatternOccurrenceRecord> all;
        EXPECT_EQ(QXGetPatternOccurrenceFromEntity(floor, &all), c.expected) << c.header.size();
    }

    const std::uint32_t oneFree = kPatternElementFree;           // element 0 free, the rest 0
    // A code has 32 bits for sixteen matrix elements, so two bits each. The pair 10 repeated
    // sixteen times gives this number.
    const std::uint32_t allFree = 0xAAAAAAAAu;                   // sixteen free elements
    const std::vector<int> good = {1, 5, 60, 0, 1, 0, 1, 1, 1};
    struct DataCase {
        const char* what;
        std::vector<int> header;
        std::uint32_t code;
        std::vector<double> values;
        HRESULT expected;
    };
    // A free element takes the next stored value. Having no values at all and running out after
    // three of sixteen give different errors. The header cases use a code without free elements,
    // so the header alone causes the refusal.
    const DataCase dataCases[] = {
        {"free element without values", good, oneFree, {}, E_INVALIDARG},
        {"values run out", good, allFree, {1, 2, 3}, E_FAIL},
        {"format version 5", {5, 5, 60, 0, 1, 0, 1, 1, 1}, 1, {}, E_UNEXPECTED},
        {"header of four ints", {1, 5, 60, 0}, 1, {}, E_UNEXPECTED},
        {"no header", {}, 1, {}, E_UNEXPECTED},
        {"all sixteen free", good, allFree, std::vector<double>(16, 0.5), S_OK},
    };
    for (const DataCase& c : dataCases) {
        // The update below works on the whole body, so an attribute left from the case before
        // would affect its result.
        ASSERT_EQ(QXCleanPatternAttributesFromBody(Body()), S_OK);
        int data = 0;
        ASSERT_EQ(pf::AttribCreateEmpty(Body(), pf::PatternDataAttdef(), &data), GM_ERR_OK);
        // Attribute integers are signed. The code with sixteen free elements becomes negative but
        // keeps its bits, and the comparison below is made on the signed value too.
        const int code = static_cast<int>(c.code);
        ASSERT_EQ(pf::AttribSetInts(data, kPatternFieldHeader, c.header), GM_ERR_OK);
        ASSERT_EQ(pf::AttribSetInts(data, kPatternFieldCodes, {code}), GM_ERR_OK);
        ASSERT_EQ(pf::AttribSetDoubles(data, kPatternFieldFreeValues, c.values), GM_ERR_OK);
        PatternDataRecord r;
        EXPECT_EQ(QXGetPatternDataFromAttribute(data, &r), c.expected) << c.what;
        // the updates refuse what they cannot read and leave it as it was
        int shift = 0;
        ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, 5}}, &shift), GM_ERR_OK);
        const HRESULT moved = QXTransformPatternAttributes(Body(), shift);
        // Only success or failure is compared, since the update may report a different error from
        // the reader's.
        EXPECT_EQ(FAILED(moved), FAILED(c.expected)) << c.what;
        std::vector<int> codes;
        ASSERT_EQ(pf::AttribAskInts(data, kPatternFieldCodes, codes), GM_ERR_OK);
        // A successful update may rewrite the codes, so they are compared with the original only
        // where the update was refused.
        if (FAILED(c.expected)) {
            EXPECT_EQ(codes, std::vector<int>{code}) << c.what;
        }
        GM_ENTITY_delete(1, &shift);
    }
}

TEST_F(PatternAttributeTest, TwoGroupsOfOneOccurrenceAreRefused) {
    ASSERT_EQ(Record(1), S_OK);
    const int floor = FloorOf(Body(), 1);
    int group = 0, attribute = 0;
    ASSERT_EQ(pf::GroupCreate({floor}, &group), GM_ERR_OK);
    ASSERT_EQ(pf::AttribCreateEmpty(group, pf::PatternOccurrenceAttdef(), &attribute), GM_ERR_OK);
    // The same version, pattern id and index as the group that Record made, so the floor now lies
    // in two groups claiming to be occurrence 1.
    ASSERT_EQ(pf::AttribSetInts(attribute, kPatternFieldHeader, {1, PatternId(), 1}), GM_ERR_OK);
    const PatternOccurrenceRecord occurrence{{PatternId()}, 1};
    TAG_LIST out;
    // An occurrence is expected to have a single group. With two matches the reader fails instead
    // of picking one or merging them.
    EXPECT_EQ(QXGetPatternOccurrenceEntitiesFromEntity(floor, &occurrence, &out), E_FAIL);
    // the whole pattern's entities still come from every group
    EXPECT_EQ(QXGetPatternEntitiesFromEntity(floor, &occurrence, &out), S_OK);
    EXPECT_TRUE(out.Contains(floor));
}

TEST_F(PatternAttributeTest, UpdatesMoveTheStoredMatrices) {
    ASSERT_EQ(Record(1), S_OK);
    const int floor = FloorOf(Body(), 1);
    // Reads the stored matrices back and gives the point each one sends the origin to. If the
    // floor does not yield exactly one layout the list stays empty, which the size check in
    // expectOrigins reports.
    auto origins = [&]() {
        std::vector<PatternDataRecord> d;
        EXPECT_EQ(QXGetPatternDataFromEntity(floor, &d), S_OK);
        std::vector<tagGPosition> out;
        if (d.size() == 1)
            for (const GTransform& t : d[0].transforms) out.push_back(McTransformPosition(t, tagGPosition{0, 0, 0}));
        return out;
    };
    auto expectOrigins = [&](const std::vector<tagGPosition>& want, const char* step) {
        const std::vector<tagGPosition> got = origins();
        // Must come before the loop, which indexes both lists. On a mismatch it leaves only this
        // lambda, so the test goes on to its next step.
        ASSERT_EQ(got.size(), want.size()) << step;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << step << " " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << step << " " << i;
            EXPECT_NEAR(got[i].z, want[i].z, 1e-12) << step << " " << i;
        }
    };
    // Collects the transforms made along the way. They belong to the test and are deleted together
    // at its end.
    std::vector<int> made;
    auto translation = [&](double x, double y, double z) {
        int t = 0;
        EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
        made.push_back(t);
        return t;
    };
    const std::vector<int> key{PatternId()};

    ASSERT_EQ(QXTransformPatternAttributes(Body(), translation(0, 0, 5)), S_OK);
    expectOrigins({{0, 0, 5}, {20, 0, 5}, {40, 0, 5}}, "whole part");
    // Maps an occurrence number to its transform. Occurrence 2 moves from 40 to 41; the 0 for
    // occurrence 1 means no move, and occurrence 0, which is not listed, stays put as well.
    const std::map<int, int> one{{2, translation(1, 0, 0)}, {1, 0}};
    ASSERT_EQ(QXUpdateOccurrences(Body(), &key, &one), S_OK);
    expectOrigins({{0, 0, 5}, {20, 0, 5}, {41, 0, 5}}, "occurrence 2");
    PatternOccurrenceUpdates all;
    all[PatternOccurrenceRecord{key, 1}] = 0;
    all[PatternOccurrenceRecord{key, 2}] = translation(0, 1, 0);
    // Names a pattern that is not on this body. The entry is passed over without an error, and a
    // wrong match would show as a jump of 9 on each axis.
    all[PatternOccurrenceRecord{{PatternId() + 1000}, 1}] = translation(9, 9, 9);
    ASSERT_EQ(QXUpdateAllPatternOccurrences(Body(), &all), S_OK);
    expectOrigins({{0, 0, 5}, {20, 0, 5}, {41, 1, 5}}, "update map");
    // Here 0 is an error, whereas in the two maps above it only skips an occurrence. The origins
    // are checked again because a refused call must leave the matrices as they were.
    EXPECT_EQ(QXTransformPatternAttributes(Body(), 0), E_FAIL);
    expectOrigins({{0, 0, 5}, {20, 0, 5}, {41, 1, 5}}, "no transform");
    for (int t : made) GM_ENTITY_delete(1, &t);
}

TEST_F(PatternAttributeTest, PatternParametersComeFromTheLayout) {
    // Start values that no layout here produces, so an output left unwritten shows up in the
    // comparison.
    int c1 = -1, c2 = -1;
    double s1 = -1, s2 = -1;
    // The body has no recorded attributes in this test, so the new numbers can only come from the
    // layout object as it stands at the call.
    layout_->SetRectangular(3, 2, 20.0, 25.0);
    ASSERT_EQ(JMGetPatternParameters(static_cast<IJFeature*>(pattern_.Get()), &c1, &c2, &s1, &s2), S_OK);
    EXPECT_EQ(c1, 3);
    EXPECT_EQ(c2, 2);
    EXPECT_EQ(s1, 20.0);
    EXPECT_EQ(s2, 25.0);
    layout_->SetCircular(4, kPi / 2, 0.0, 0.0);
    // The second count may be null when the caller has no use for it. For a circular layout the
    // first spacing is the angle, here a quarter turn.
    ASSERT_EQ(JMGetPatternParameters(static_cast<IJFeature*>(pattern_.Get()), &c1, nullptr, &s1, &s2), S_OK);
    EXPECT_EQ(c1, 4);
    EXPECT_EQ(s1, kPi / 2);
    EXPECT_EQ(s2, 0.0);
    layout_->SetLayoutKind(3);
    EXPECT_EQ(JMGetPatternParameters(static_cast<IJFeature*>(pattern_.Get()), &c1, &c2, &s1, &s2), E_FAIL);

    auto transforms = doc_->AddPatternTransforms();
    transforms->SetOccurrences(std::vector<SpatialOccurrence>(2));
    int want1 = 0, want2 = 0;
    // The expected counts are asked from the object itself, so the test checks that they are
    // passed on without fixing how two occurrences are split into counts.
    ASSERT_EQ(transforms->GetCounts(&want1, &want2), S_OK);
    pattern_->SetParameterObject(static_cast<IJPatternTransforms*>(transforms.Get()), 0);
    ASSERT_EQ(JMGetPatternParameters(static_cast<IJFeature*>(pattern_.Get()), &c1, &c2, &s1, &s2), S_OK);
    EXPECT_EQ(c1, want1);
    EXPECT_EQ(c2, want2);
    // Free placements have no regular spacing, so both come back as 0 and replace what the
    // circular layout left in these variables.
    EXPECT_EQ(s1, 0.0);
    EXPECT_EQ(s2, 0.0);
    // Without a parameter object there is nothing to read, and the call fails. A plain pocket,
    // which is not a pattern, fails the same way.
    pattern_->SetParameterObject(nullptr, 0);
    EXPECT_EQ(JMGetPatternParameters(static_cast<IJFeature*>(pattern_.Get()), &c1, &c2, &s1, &s2), E_FAIL);
    EXPECT_EQ(JMGetPatternParameters(static_cast<IJFeature*>(pockets_[0].Get()), &c1, &c2, &s1, &s2), E_FAIL);
}

}  // namespace
