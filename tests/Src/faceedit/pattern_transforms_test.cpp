// Pattern occurrences after a face change: an occurrence keeps a transform
// only when all of its faces moved by that one transform. First on
// occurrences held in memory, then on a part whose pattern feature recorded
// its occurrences on the body.
#include <gtest/gtest.h>

#include "faceedit/PatternTransforms.h"
#include "frame/Platform.h"
#include "pattern/PatternAttributes.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"

using faceedit::PatternOccurrence;
using faceedit::PatternOccurrenceUpdates;

namespace {

std::vector<int> OccurrenceTestList(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// Occurrences held in memory as a pattern's stored records would be: each
// occurrence names some faces and, as stored groups do, edges too.
class OccurrenceTable final : public faceedit::PatternOccurrenceSource {
public:
    std::map<PatternOccurrence, std::vector<int>> groups;
    std::vector<PatternOccurrenceUpdates> written;

    HRESULT IsPartOfPattern(int entity, bool* result) override {
        std::vector<PatternOccurrence> o;
        OccurrencesOf(entity, &o);
        *result = !o.empty();
        return S_OK;
    }
    HRESULT OccurrencesOf(int entity, std::vector<PatternOccurrence>* out) override {
        out->clear();
        for (const auto& [occurrence, entities] : groups)
            for (int e : entities)
                if (e == entity) out->push_back(occurrence);
        return S_OK;
    }
    HRESULT EntitiesOf(int, const PatternOccurrence& occurrence, std::vector<int>* out) override {
        *out = groups.at(occurrence);
        return S_OK;
    }
    int UpdateOccurrences(int, const PatternOccurrenceUpdates& updates) override {
        written.push_back(updates);
        return 0;
    }
    HRESULT TransformAll(int, int) override { return S_OK; }
};

int OccurrenceMoveBy(double x) {
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x, 0, 0}}, &t), GM_ERR_OK);
    return t;
}

}  // namespace

TEST(PatternOccurrenceUpdate, RigidOnlyWhenEveryFaceMovedByOneTransform) {
    GM_tag_t block = 0, other = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &other), GM_ERR_OK);
    const std::vector<int> faces = OccurrenceTestList(GM_BODY_ask_faces, block);
    const std::vector<int> edges = OccurrenceTestList(GM_BODY_ask_edges, block);
    const int otherFace = OccurrenceTestList(GM_BODY_ask_faces, other).front();
    ASSERT_EQ(faces.size(), 6u);
    const int t = OccurrenceMoveBy(5), u = OccurrenceMoveBy(7);
    GM_tag_t identity = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, 0}}, &identity), GM_ERR_OK);

    const PatternOccurrence first{{40, 7}, 1}, second{{40, 7}, 2};
    struct Case {
        const char* what;
        faceedit::FaceTransformMap moved;
        int result;
        bool changed;
        std::map<PatternOccurrence, int> stored;  // empty: nothing rewritten
    };
    const std::vector<Case> cases = {
        {"all faces of one occurrence by one transform", {{faces[0], t}, {faces[1], t}}, 0, false, {{first, t}}},
        {"some of its faces", {{faces[0], t}}, 0, true, {{first, 0}}},
        {"two transforms", {{faces[0], t}, {faces[1], u}}, 0, true, {{first, 0}}},
        {"both occurrences, one wholly", {{faces[0], t}, {faces[1], t}, {faces[2], u}}, 0, true,
         {{first, t}, {second, 0}}},
        {"the identity", {{faces[0], identity}, {faces[1], identity}}, 0, false, {}},
        {"no transform", {{faces[0], 0}, {faces[1], 0}}, 0, false, {}},
        {"a face of no occurrence", {{faces[5], t}}, 0, false, {}},
        {"faces of two bodies", {{faces[0], t}, {faces[1], t}, {otherFace, t}}, faceedit::kPatternFacesOfSeveralBodies,
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OccurrenceTable table;
        // the first occurrence made two faces and an edge (in the last case
        // a face of the other body too), the second two faces
        table.groups[first] = {faces[0], faces[1], edges[0]};
        table.groups[second] = {faces[2], faces[3]};
        if (c.result == faceedit::kPatternFacesOfSeveralBodies) table.groups[first] = {faces[0], faces[1], otherFace};
        bool changed = false;
        EXPECT_EQ(faceedit::QXUpdatePatternTransforms(&c.moved, &changed, &table), c.result);
        EXPECT_EQ(changed, c.changed);
        if (c.stored.empty()) {
            EXPECT_TRUE(table.written.empty());
        } else {
            ASSERT_EQ(table.written.size(), 1u);
            EXPECT_EQ(table.written.front(), (PatternOccurrenceUpdates(c.stored.begin(), c.stored.end())));
        }
    }
}

namespace {

constexpr double kPocketSide = 6.0;
constexpr double kPocketDepth = 4.0;

std::vector<double> PocketRowTranslation(double x) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1}; }

// A block 100 x 60 x 10 with three pockets 6 x 6 x 4 at x = 10, 30 and 50
// (y = 10), the last two occurrences 1 and 2 of a rectangular pattern of the
// first (spacing 20), every occurrence recorded on the body.
class PatternedPocketBlock : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace tbhost;
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 10.0);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        for (int k = 0; k < 3; ++k) {
            pockets_.push_back(Pocket(10 + 20 * k));
            ASSERT_EQ(doc_->Recompute(pockets_.back().Get()).status, S_OK);
        }
        ASSERT_NEAR(BodyVolume(Body()), kBlockVolume - 3 * kPocketVolume, 1e-6);
        layout_ = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        layout_->SetRectangular(3, 1, 20.0, 0.0);
        pattern_ = doc_->AddPatternFeature(kPatternKindRectangular, 0);
        pattern_->AddParent(static_cast<IJFeature*>(pockets_[0].Get()));
        pattern_->AddOccurrenceFeature(static_cast<IJFeature*>(pockets_[1].Get()), 1);
        pattern_->AddOccurrenceFeature(static_cast<IJFeature*>(pockets_[2].Get()), 2);
        pattern_->SetMatrices({PocketRowTranslation(0), PocketRowTranslation(20), PocketRowTranslation(40)});
        pattern_->SetParameterObject(static_cast<IJPatternParameters*>(layout_.Get()), 0);
        const int body = Body();
        for (int k = 1; k < 3; ++k)
            ASSERT_EQ(QXCreatePatternAttributesForFeature(static_cast<IJFeature*>(pockets_[k].Get()), 1, &body), S_OK);
    }

    ComPtr<tbhost::HostFeature> Pocket(double x) {
        using namespace tbhost;
        const double y = 10.0, z = 10.0, w = kPocketSide;
        auto f = doc_->AddFeature("JMCutoutFunction", 1, 13);
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + w, z});
        p->Line({x + w, y + w, z}, {x, y + w, z}).Line({x, y + w, z}, {x, y, z});
        profiles_.push_back(p);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        owners_.push_back(owner);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, kPocketDepth);
        f->SetRecompute("JMCutoutFunction", std::move(args));
        return f;
    }

    int Body() const { return doc_->Part()->Body(); }

    // The floor of pocket k as it was made (centre (13 + 20 k, 13, 6)).
    int PocketFloor(int k) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - 6.0) < 1e-6 && std::fabs(b.coord[5] - 6.0) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - (13.0 + 20.0 * k)) < 1e-6)
                return f;
        }
        return 0;
    }

    // The faces the occurrence of the floor made, as its group names them.
    static std::vector<int> OccurrenceFaces(int floor) {
        std::vector<PatternOccurrenceRecord> records;
        EXPECT_EQ(QXGetPatternOccurrenceFromEntity(floor, &records), S_OK);
        if (records.size() != 1) return {};
        TAG_LIST entities;
        EXPECT_EQ(QXGetPatternOccurrenceEntitiesFromEntity(floor, &records[0], &entities), S_OK);
        std::vector<int> faces;
        for (int e : pf::TagsOf(entities))
            if (pf::IsOfClass(e, GM_CLASS_face)) faces.push_back(e);
        return faces;
    }

    // Where each stored occurrence matrix puts the point (1, 2, 0).
    static std::vector<tagGPosition> StoredImages(int floor) {
        std::vector<PatternDataRecord> data;
        EXPECT_EQ(QXGetPatternDataFromEntity(floor, &data), S_OK);
        std::vector<tagGPosition> out;
        if (data.size() == 1)
            for (const GTransform& t : data[0].transforms) out.push_back(McTransformPosition(t, tagGPosition{1, 2, 0}));
        return out;
    }

    static constexpr double kBlockVolume = 100.0 * 60.0 * 10.0;
    static constexpr double kPocketVolume = kPocketSide * kPocketSide * kPocketDepth;

    ComPtr<tbhost::HostDocument> doc_;
    std::vector<ComPtr<tbhost::HostFeature>> pockets_;
    std::vector<ComPtr<tbhost::HostProfile>> profiles_;
    std::vector<ComPtr<tbhost::HostBodyOwner>> owners_;
    ComPtr<tbhost::HostPattern> layout_;
    ComPtr<tbhost::HostPatternFeature> pattern_;
};

void ExpectStoredImages(const std::vector<tagGPosition>& got, const std::vector<tagGPosition>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << "occurrence " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << "occurrence " << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-9) << "occurrence " << i;
    }
}

}  // namespace

// Every face of occurrence 2 moved 20 along y by the face change: the pocket
// stands at y = 30 with the volume as it was (60000 - 3 * 144), and the
// occurrence's stored matrix moved with it (x + 40 -> also y + 20), the
// other two unchanged. Then only the floor of occurrence 1 moved 2 down: the
// pocket is 6 deep (72 more removed) and, no rigid copy any more, the
// occurrence keeps its stored matrix. Last the whole body moved 5 up: every
// stored matrix moves with it.
TEST_F(PatternedPocketBlock, StoredOccurrenceFollowsItsMovedFaces) {
    const int floor2 = PocketFloor(2), floor1 = PocketFloor(1);
    ASSERT_TRUE(floor1 && floor2);
    ExpectStoredImages(StoredImages(floor2), {{1, 2, 0}, {21, 2, 0}, {41, 2, 0}});
    const std::vector<int> faces2 = OccurrenceFaces(floor2);
    ASSERT_EQ(faces2.size(), 5u);  // four walls and the floor
    const int faceCount = BodyFaceCount(Body());
    ASSERT_EQ(faceCount, 6 + 3 * 5);

    GM_tag_t along = 0, down = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 20, 0}}, &along), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, -2}}, &down), GM_ERR_OK);

    faceedit::FaceChangeArgs args;
    args.transform = along;
    args.rename = false;
    TAG_LIST moving;
    for (int f : faces2) moving.Add(f);
    int featureError = 0;
    ASSERT_EQ(faceedit::QX_FACE_change(Body(), nullptr, nullptr, 0, &moving, args, &featureError), 0);
    EXPECT_EQ(featureError, 0);
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_NEAR(BodyVolume(Body()), kBlockVolume - 3 * kPocketVolume, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), faceCount);
    const GM_box_t floorBox = BodyBox(floor2);
    EXPECT_NEAR((floorBox.coord[1] + floorBox.coord[4]) / 2, 33.0, 1e-9);
    ExpectStoredImages(StoredImages(floor2), {{1, 2, 0}, {21, 2, 0}, {41, 22, 0}});

    args.transform = down;
    TAG_LIST floorOnly;
    floorOnly.Add(floor1);
    ASSERT_EQ(faceedit::QX_FACE_change(Body(), nullptr, nullptr, 0, &floorOnly, args, &featureError), 0);
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_NEAR(BodyVolume(Body()), kBlockVolume - 3 * kPocketVolume - kPocketSide * kPocketSide * 2, 1e-6);
    EXPECT_NEAR(BodyBox(floor1).coord[2], 4.0, 1e-9);
    ExpectStoredImages(StoredImages(floor1), {{1, 2, 0}, {21, 2, 0}, {41, 22, 0}});
    GM_ENTITY_delete(1, &along);
    GM_ENTITY_delete(1, &down);

    // the whole body moved 5 up by a move feature carries every stored
    // occurrence matrix along
    using namespace tbhost;
    auto whole = doc_->AddSelection({Body()});
    auto origin = doc_->AddPoint(tagGPosition{0, 0, 0}), up = doc_->AddPoint(tagGPosition{0, 0, 1});
    auto move = doc_->AddFeature("move", 1, 1);
    auto moveArgs = std::make_unique<ArgTable>(20);
    moveArgs->Set(0, move->GetUnknown(), IJFeature::iid);
    moveArgs->Set(1, pockets_.back()->GetUnknown(), IJFeature::iid);
    moveArgs->Set(2, static_cast<IJTopoProxy*>(whole.Get()), IJTopoProxy::iid);
    moveArgs->Set(3, static_cast<IJPoint*>(origin.Get()), IJPoint::iid);
    moveArgs->Set(10, static_cast<IJPoint*>(origin.Get()), IJPoint::iid);
    moveArgs->Set(11, static_cast<IJPoint*>(up.Get()), IJPoint::iid);
    moveArgs->Value(6, 5.0).Value(7, 186).Value(8, 1).Value(9, 5).Value(12, 7);
    move->SetRecompute("QXMoveFaceAssocFunction", std::move(moveArgs));
    const RecomputeResult moved = doc_->Recompute(move.Get());
    ASSERT_EQ(moved.status, S_OK) << moved.featureError;
    EXPECT_EQ(moved.featureError, 0);
    EXPECT_NEAR(BodyBox(floor1).coord[2], 9.0, 1e-9);
    ExpectStoredImages(StoredImages(floor1), {{1, 2, 5}, {21, 2, 5}, {41, 22, 5}});
}
