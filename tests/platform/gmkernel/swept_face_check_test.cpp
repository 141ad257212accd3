// The face a linear sweep starts from, read as valid from its body when the
// body passed as it is: on a table of profiles (a square filled in its wire
// and swept, the same moved first as the plane-to-plane tool's profile is,
// a turned square moved and swept the other way, a wire swept without a face,
// a face swept along its own plane) every mode gives the same code, volume,
// faces and edges (tags relative to the profile body) and validity; the face
// is read from its body only where the body is a face that passed, and the
// comparing mode finds no face that fails its own check.
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <string>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

struct Profile {
    const char* name;
    std::vector<GM_vector_t> outline;  // closed
    bool fill;                         // filled in its wire first
    GM_vector_t move;                  // moved by this after filling
    GM_vector_t path;
    int code;
    double volume;
    bool fromBody;  // read from its body in modes 1 and 2
};

const Profile kProfiles[] = {
    {"filled square", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}, {{0, 0, 0}}}, true, {{0, 0, 0}},
     {{0, 0, 4}}, GM_ERR_OK, 400, true},
    {"filled square moved back", {{{0, 0, 12}}, {{10, 0, 12}}, {{10, 10, 12}}, {{0, 10, 12}}, {{0, 0, 12}}}, true,
     {{0, 0, 20}}, {{0, 0, -40}}, GM_ERR_OK, 4000, true},
    {"turned square moved", {{{5, 0, 0}}, {{10, 5, 0}}, {{5, 10, 0}}, {{0, 5, 0}}, {{5, 0, 0}}}, true,
     {{1, 2, 3}}, {{0, 0, -2}}, GM_ERR_OK, 100, true},
    {"square wire", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}, {{0, 0, 0}}}, false, {{0, 0, 0}},
     {{0, 0, 3}}, GM_ERR_OK, 300, false},
    {"filled square along its plane", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}, {{0, 0, 0}}}, true,
     {{0, 0, 0}}, {{5, 0, 0}}, GM_ERR_bad_argument, NAN, false},
};

struct SweepFacts {
    int code = 0;
    double volume = 0;
    std::vector<GM_tag_t> faces, edges;
    bool valid = false;
    bool operator==(const SweepFacts& o) const {
        const bool sameVolume = std::isnan(volume) ? std::isnan(o.volume) : volume == o.volume;
        return code == o.code && sameVolume && faces == o.faces && edges == o.edges && valid == o.valid;
    }
};

SweepFacts sweep(const Profile& p, long* taken) {
    SweepFacts f;
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)p.outline.size(), p.outline.data(), &body), GM_ERR_OK) << p.name;
    if (p.fill) {
        EXPECT_EQ(GM_BODY_fill_planar_wire(body), GM_ERR_OK) << p.name;
        EXPECT_EQ(nFaults(body), 0) << p.name;  // the sheet checked as it is
    }
    if (p.move.coord[0] != 0 || p.move.coord[1] != 0 || p.move.coord[2] != 0) {
        GM_tag_t move = 0;
        EXPECT_EQ(GM_TEST_make_translation(p.move, &move), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(body, move, 1e-8, nullptr, nullptr), GM_ERR_OK) << p.name;
        GM_ENTITY_delete(1, &move);
    }
    long before = 0;
    GM_TEST_swept_face_check(-1, nullptr, &before, nullptr);
    f.code = GM_BODY_sweep(body, p.path, nullptr);
    GM_TEST_swept_face_check(-1, nullptr, taken, nullptr);
    *taken -= before;
    f.volume = f.code == GM_ERR_OK ? amount(body) : NAN;
    f.faces = tagsLess(body, GM_BODY_ask_faces, body);
    f.edges = tagsLess(body, GM_BODY_ask_edges, body);
    f.valid = f.code == GM_ERR_OK && nFaults(body) == 0;
    GM_ENTITY_delete(1, &body);
    return f;
}

TEST(SweptFaceCheck, ReadingTheFaceFromItsBodyGivesTheSameSweeps) {
    int before = 1;
    long differed0 = 0;
    ASSERT_EQ(GM_TEST_swept_face_check(-1, &before, nullptr, &differed0), GM_ERR_OK);
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(p.name);
        SweepFacts facts[3];
        for (int mode : {0, 1, 2}) {
            GM_TEST_swept_face_check(mode, nullptr, nullptr, nullptr);
            long taken = 0;
            facts[mode] = sweep(p, &taken);
            EXPECT_EQ(taken, mode != 0 && p.fromBody ? 1 : 0) << "mode " << mode;
        }
        EXPECT_EQ(facts[0].code, p.code);
        if (p.code == GM_ERR_OK) {
            EXPECT_NEAR(facts[0].volume, p.volume, 1e-9 * p.volume);
            EXPECT_EQ(facts[0].faces.size(), 6u);
            EXPECT_TRUE(facts[0].valid);
        }
        EXPECT_TRUE(facts[1] == facts[0]);
        EXPECT_TRUE(facts[2] == facts[0]);
    }
    long differed = 0;
    GM_TEST_swept_face_check(before, nullptr, nullptr, &differed);
    EXPECT_EQ(differed, differed0);
}

TEST(SweptFaceCheck, RefusesAnUnknownMode) {
    int before = 0;
    ASSERT_EQ(GM_TEST_swept_face_check(-1, &before, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_swept_face_check(3, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    int now = -1;
    EXPECT_EQ(GM_TEST_swept_face_check(-1, &now, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(now, before);
}

}  // namespace
