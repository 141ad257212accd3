// Fast and body patterns at their edges: a seed face with more names than
// the first room of its instance names (the copy's key holds them all),
// the first features' occurrence numbering past a failed entry, and parts
// that give no single target body.
#include "pattern/FastPattern.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_pattern.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "base_block.h"
#include "body_checks.h"

using namespace tbhost;

namespace {

constexpr double kBlockVolume = 60000.0;  // 100 x 60 x 10
constexpr double kPocketVolume = 144.0;   // 6 x 6 x 4
constexpr int kFeatureErrorNoTarget = 15;
constexpr int kFeatureErrorOverlap = 842;

std::uint32_t ReadLittleEndian(const std::vector<unsigned char>& bytes, size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// A pocket 6 x 6 x 4 at (10, 10) in a block 100 x 60 x 10.
class PatternEdgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 10.0);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        parent_ = doc_->AddFeature("JMCutoutFunction", 1, 13);
        profile_ = doc_->AddProfile(MakePlaneRecord({0, 0, 10.0}, {0, 0, 1}, {1, 0, 0}));
        profile_->Line({10, 10, 10}, {16, 10, 10}).Line({16, 10, 10}, {16, 16, 10});
        profile_->Line({16, 16, 10}, {10, 16, 10}).Line({10, 16, 10}, {10, 10, 10});
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, parent_->GetUnknown(), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        owners_.push_back(owner);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(profile_.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, 4.0);
        parent_->SetRecompute("JMCutoutFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(parent_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), kBlockVolume - kPocketVolume, 1e-6);
    }

    ComPtr<HostPattern> Rectangular(int n1, int n2, double s1, double s2) {
        auto pattern = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        pattern->SetRectangular(n1, n2, s1, s2);
        patterns_.push_back(pattern);
        return pattern;
    }
    // Input 1 the part's target, or the owner given.
    ComPtr<HostFeature> FastPattern(const ComPtr<HostPattern>& pattern, int version,
                                    ComPtr<HostBodyOwner> owner = nullptr) {
        auto f = doc_->AddFeature("FastPattern", 63, version);
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (!owner) owner = doc_->AddPartTarget();
        owners_.push_back(owner);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJPatternParameters*>(pattern.Get()), IJPatternParameters::iid);
        args->List(4, {{static_cast<IJFeature*>(parent_.Get()), IJFeature::iid, 0}});
        f->SetRecompute("JMFastPatternFunction", std::move(args));
        return f;
    }
    ComPtr<HostFeature> BodyPattern(const ComPtr<HostPattern>& pattern, ComPtr<HostBodyOwner> owner) {
        auto f = doc_->AddFeature("BodyPattern", 62, 1);
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        owners_.push_back(owner);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJPatternParameters*>(pattern.Get()), IJPatternParameters::iid);
        f->SetRecompute("JMBodyPatternFunction", std::move(args));
        return f;
    }

    int Body() const { return doc_->Part()->Body(); }
    // The flat square face at height z centred at (cx, cy).
    int FloorAt(double cx, double cy, double z) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - z) < 1e-6 && std::fabs(b.coord[5] - z) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - cx) < 1e-6 &&
                std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) < 1e-6)
                return f;
        }
        return 0;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> parent_;
    ComPtr<HostProfile> profile_;
    std::vector<ComPtr<HostBodyOwner>> owners_;
    std::vector<ComPtr<HostPattern>> patterns_;
};

// The pocket's floor gets bound names of the pocket's feature up to 31 in
// all: more than the instance names' first room, so they grow and ask
// again. The copy's key read back holds every pair (name id, feature id),
// little-endian, in the seed's order.
TEST_F(PatternEdgeTest, LongCopyKeyHoldsEveryNameOfTheSeed) {
    const int floor = FloorAt(13, 13, 6);
    ASSERT_NE(floor, 0);
    int parentId = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(parent_.Get()), &parentId), S_OK);
    constexpr int kNames = 31;
    int n = 0;
    ASSERT_EQ(NmNamePatternInstance(floor, nullptr, 0, nullptr, nullptr, &n, 0), S_OK);
    ASSERT_GE(n, 1);
    for (int extra = 0; n < kNames; ++extra) {
        const unsigned char key[4] = {0x5a, static_cast<unsigned char>(extra), 0, 1};
        ASSERT_EQ(NmCreateBoundName(nullptr, floor, "ExtraSeedName", GUID{}, parentId, 4, key, 0, Body()), S_OK);
        ASSERT_EQ(NmNamePatternInstance(floor, nullptr, 0, nullptr, nullptr, &n, 0), S_OK);
    }
    ASSERT_EQ(n, kNames);
    // Room for 10: the first 10 pairs and the whole count.
    PatternInstanceNames small;
    ASSERT_LT(small.capacity, kNames);
    std::vector<int> a(size_t(small.capacity)), b(size_t(small.capacity));
    ASSERT_EQ(NmNamePatternInstance(floor, nullptr, small.capacity, b.data(), a.data(), &n, 0), S_OK);
    EXPECT_EQ(n, kNames);
    // The seed's pairs as the pattern reads them (grown to fit).
    PatternInstanceNames seed;
    ASSERT_EQ(seed.Fill(floor, nullptr), S_OK);
    ASSERT_EQ(seed.n, kNames);
    ASSERT_GE(seed.capacity, kNames);
    for (int i = 0; i < small.capacity; ++i) EXPECT_EQ(seed.a[i], a[size_t(i)]) << "pair " << i;

    auto f = FastPattern(Rectangular(2, 1, 20, 0), 1);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kBlockVolume - 2 * kPocketVolume, 1e-6);
    const int copy = FloorAt(33, 13, 6);
    ASSERT_NE(copy, 0);
    const std::vector<unsigned char> key = BoundNameKey(copy, kFastPatternBindFunction);
    ASSERT_EQ(key.size(), 9u + 8u * kNames);
    EXPECT_EQ(key[0], 1);
    EXPECT_EQ(ReadLittleEndian(key, 1), 1u);  // occurrence (1, 0)
    EXPECT_EQ(ReadLittleEndian(key, 5), std::uint32_t(kNames));
    for (int i = 0; i < kNames; ++i) {
        const size_t at = 9 + 8 * size_t(i);
        EXPECT_EQ(ReadLittleEndian(key, at), std::uint32_t(seed.a[i])) << "pair " << i;
        EXPECT_EQ(ReadLittleEndian(key, at + 4), std::uint32_t(seed.b[i])) << "pair " << i;
    }
}

// A first feature (version 0) numbers its made entries from the first
// record on, and a failed entry does not use a record up; later versions
// take each entry's own record. Cell (0, 1), 4 along y, overlaps the pocket
// and fails; cell (1, 0), 20 along x, is made.
TEST_F(PatternEdgeTest, FirstFeaturesSkipNoRecordForAFailedEntry) {
    const struct {
        int version;
        std::uint32_t index;
    } cases[] = {{0, 0u}, {1, 1u}};
    for (const auto& c : cases) {
        SetUp();
        SCOPED_TRACE("version " + std::to_string(c.version));
        auto pattern = Rectangular(2, 2, 20, 4);
        pattern->Suppress(1, 1);
        auto f = FastPattern(pattern, c.version);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, kFeatureErrorOverlap);
        EXPECT_NEAR(BodyVolume(Body()), kBlockVolume - 2 * kPocketVolume, 1e-6);
        const int copy = FloorAt(33, 13, 6);
        ASSERT_NE(copy, 0);
        const std::vector<unsigned char> key = BoundNameKey(copy, kFastPatternBindFunction);
        ASSERT_GE(key.size(), 9u);
        EXPECT_EQ(ReadLittleEndian(key, 1), c.index);
    }
}

// No body or two bodies behind input 1: no usable target, feature error 15,
// a failure, and the part as it was.
TEST_F(PatternEdgeTest, NoSingleTargetBodyIsRefusedByBothPatterns) {
    int other = 0;
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &other), 0);
    const std::vector<std::vector<int>> targets = {{}, {Body(), other}};
    std::vector<int> facesBefore;
    pf::BodyAskFaces(Body(), facesBefore);
    const double volumeBefore = BodyVolume(Body());
    for (const std::vector<int>& bodies : targets) {
        for (bool fast : {true, false}) {
            auto owner = doc_->AddBodyOwner();
            owner->SetBodies(HostBodiesTarget, bodies);
            auto pattern = Rectangular(2, 1, 20, 0);
            auto f = fast ? FastPattern(pattern, 1, owner) : BodyPattern(pattern, owner);
            RecomputeResult r = doc_->Recompute(f.Get());
            SCOPED_TRACE(std::string(fast ? "fast" : "body") + " pattern, bodies " + std::to_string(bodies.size()));
            EXPECT_NE(r.status, S_OK);
            EXPECT_EQ(r.featureError, kFeatureErrorNoTarget);
            std::vector<int> faces;
            pf::BodyAskFaces(Body(), faces);
            EXPECT_EQ(faces, facesBefore);
            EXPECT_NEAR(BodyVolume(Body()), volumeBefore, 1e-6);
        }
    }
    GM_ENTITY_delete(1, &other);
}

}  // namespace
