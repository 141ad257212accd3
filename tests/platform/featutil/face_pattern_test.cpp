// The feature volume of a set of faces and the face pattern built on it,
// on a 20 x 20 x 10 block with a pocket 4 x 4 x 4 (or a boss 4 x 4 x 4)
// at (2, 2) on its top: volumes, senses, entry statuses and the body left
// as it was when nothing is made.
#include <featutil/featutil.h>
#include <featutil/fu_pattern.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_face_pattern.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "partition_fixture.h"

namespace {

constexpr double kPatternBlockVolume = 4000.0;
constexpr double kPatternCellVolume = 64.0;

GM_tag_t MovedBlock(double x, double y, double z, double dx, double dy, double dz) {
    GM_tag_t body = 0, t = 0;
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &body), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &t);
    return body;
}

double MassOf(GM_tag_t body) {
    double m = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &m), GM_ERR_OK);
    return m;
}

std::vector<GM_tag_t> FacesOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* faces = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    std::vector<GM_tag_t> out(faces, faces + n);
    GM_MEMORY_free(faces);
    return out;
}

class FacePatternTest : public PartitionTest {
protected:
    // The block with a cell of 4 x 4 x 4 at (x, 2) cut from (or added on)
    // its top; the seeds are the cell's faces.
    void Build(bool boss, double x = 2.0) {
        block_ = MovedBlock(0, 0, 0, 20, 20, 10);
        GM_tag_t cell = MovedBlock(x, 2, boss ? 10 : 6, 4, 4, 4);
        int n = 0;
        GM_tag_t* bodies = nullptr;
        const int err = boss ? GM_BODY_unite_bodies(block_, 1, &cell, &n, &bodies)
                             : GM_BODY_subtract_bodies(block_, 1, &cell, &n, &bodies);
        ASSERT_TRUE(err == GM_ERR_OK || err == GM_ERR_bool_accepted) << err;
        GM_MEMORY_free(bodies);
        seeds_.clear();
        for (GM_tag_t f : FacesOf(block_)) {
            GM_box_t b{};
            ASSERT_EQ(GM_TOPOL_find_box(f, &b), GM_ERR_OK);
            const bool inCell = b.coord[0] >= x - 1e-9 && b.coord[3] <= x + 4 + 1e-9 && b.coord[1] >= 2 - 1e-9 &&
                                b.coord[4] <= 6 + 1e-9 && b.coord[2] >= (boss ? 10 : 6) - 1e-9;
            if (inCell) seeds_.push_back(f);
        }
        ASSERT_EQ(seeds_.size(), boss ? 5u : (x <= 0 ? 4u : 5u));
    }
    GM_tag_t Translation(double x, double y) {
        GM_tag_t t = 0;
        EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, 0}}, &t), GM_ERR_OK);
        return t;
    }
    GM_tag_t block_ = 0;
    std::vector<GM_tag_t> seeds_;
    const int options_[FuPatternOptionCount] = {FuPatternOptionVersion, FuPatternTokenA1, FuPatternTokenB1,
                                                FuPatternTokenCapFirst, FuPatternTokenDCapFirst, FuPatternTokenE1};
};

// The pocket's faces close into its 4 x 4 x 4 void, removed; the boss's
// into the boss, added. Each seed's image is a face of the volume.
TEST_F(FacePatternTest, FeatureVolumeOfPocketAndBoss) {
    for (bool boss : {false, true}) {
        SCOPED_TRACE(boss ? "boss" : "pocket");
        Build(boss);
        const double before = MassOf(block_);
        GM_tag_t volume = 0;
        int sense = 0;
        std::vector<GM_tag_t> images(seeds_.size(), 0);
        ASSERT_EQ(GM_FACE_make_feature_volume(int(seeds_.size()), seeds_.data(), &volume, &sense, images.data()),
                  GM_ERR_OK);
        EXPECT_NEAR(MassOf(volume), kPatternCellVolume, 1e-9);
        EXPECT_EQ(sense, boss ? GM_FACE_volume_added : GM_FACE_volume_removed);
        const std::vector<GM_tag_t> faces = FacesOf(volume);
        EXPECT_EQ(faces.size(), 6u);
        for (GM_tag_t img : images) EXPECT_NE(std::find(faces.begin(), faces.end(), img), faces.end());
        GM_logical_t valid = 0;
        EXPECT_EQ(GM_TEST_check_body(volume, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
        EXPECT_NEAR(MassOf(block_), before, 1e-9);  // the body as it was
    }
}

// A slot open to the side face: its free boundary crosses two faces, so no
// single cap closes it.
TEST_F(FacePatternTest, OpenSlotHasNoCappedVolume) {
    Build(false, -1.0);
    GM_tag_t volume = 0;
    int sense = 0;
    std::vector<GM_tag_t> images(seeds_.size(), 0);
    EXPECT_EQ(GM_FACE_make_feature_volume(int(seeds_.size()), seeds_.data(), &volume, &sense, images.data()),
              GM_ERR_no_feature_volume);
    EXPECT_EQ(volume, 0);
}

// Three copies of the pocket: the one off the block misses (21322) and
// leaves no trace, the others are made with one face per seed.
TEST_F(FacePatternTest, PatternMakesTheCopiesThatLand) {
    Build(false);
    const GM_tag_t transforms[3] = {Translation(6, 0), Translation(40, 0), Translation(6, 8)};
    FuPatternResult r{};
    ASSERT_EQ(FuBodyPattern(int(seeds_.size()), seeds_.data(), 3, transforms, options_, &r), GM_ERR_OK);
    EXPECT_EQ(r.overall, FuPatternSomeMade);
    ASSERT_EQ(r.n_entries, 3);
    EXPECT_EQ(r.entries[0].status, FuPatternEntryMade);
    EXPECT_EQ(r.entries[1].status, FuPatternEntryMissed);
    EXPECT_EQ(r.entries[2].status, FuPatternEntryMade);
    EXPECT_EQ(r.entries[0].n_copies, int(seeds_.size()));
    EXPECT_EQ(r.entries[1].n_copies, 0);
    EXPECT_NEAR(MassOf(block_), kPatternBlockVolume - 3 * kPatternCellVolume, 1e-9);
    const std::vector<GM_tag_t> after = FacesOf(block_);
    EXPECT_EQ(after.size(), 6u + 3 * 5u);
    for (GM_tag_t s : seeds_) EXPECT_NE(std::find(after.begin(), after.end(), s), after.end());  // tags kept
    FuFreePatternResult(&r);
}

// Refusals before any work, and a lone overlapping copy: the body unchanged.
TEST_F(FacePatternTest, RefusalsLeaveTheBodyAsItWas) {
    Build(false);
    const std::vector<GM_tag_t> before = FacesOf(block_);
    const GM_tag_t shift = Translation(6, 0), overlap = Translation(2, 0);
    GM_tag_t other = MovedBlock(50, 0, 0, 1, 1, 1);
    const int badOptions[FuPatternOptionCount] = {3, FuPatternTokenA1, FuPatternTokenB1, FuPatternTokenCapFirst,
                                                  FuPatternTokenDCapFirst, FuPatternTokenE1};
    const GM_tag_t mixedSeeds[2] = {seeds_[0], FacesOf(other)[0]};
    struct Refusal {
        const char* name;
        int nSeeds;
        const GM_tag_t* seeds;
        GM_tag_t transform;
        const int* options;
        int overall;
    } const refusals[] = {
        {"seeds of two bodies", 2, mixedSeeds, shift, options_, FuPatternBadSeeds},
        {"a face as transform", int(seeds_.size()), seeds_.data(), seeds_[0], options_, FuPatternBadTransform},
        {"options of version 3", int(seeds_.size()), seeds_.data(), shift, badOptions, FuPatternBadOptions},
        {"copy overlapping the seed", int(seeds_.size()), seeds_.data(), overlap, options_, FuPatternNoneMade},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        FuPatternResult r{};
        ASSERT_EQ(FuBodyPattern(c.nSeeds, c.seeds, 1, &c.transform, c.options, &r), GM_ERR_OK);
        EXPECT_EQ(r.overall, c.overall);
        EXPECT_EQ(FacesOf(block_), before);
        EXPECT_NEAR(MassOf(block_), kPatternBlockVolume - kPatternCellVolume, 1e-9);
        FuFreePatternResult(&r);
    }
}

}  // namespace
