// A body's copy placed by a transform in one operation must be what a copy
// followed by a transform of the copy gives: the same faces in the same
// order at the same places, the same attributes, the same validity and the
// same refusals, with nothing left behind when refused.

#include <gmkernel/gm_copy_moved.h>
#include <gmkernel/gm_estimate.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <functional>
#include <string>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// Shared by the two-step and the one-step way. With different tolerances their results and
// refusals could not be compared.
constexpr double kCopyTolerance = 1e-8;

GM_tag_t copyMarkDef() {
    GM_tag_t d = 0;
    // Looked up first because marksOn comes here for face after face, and attributes are found by
    // this same definition.
    GM_ATTDEF_find("test/copy-moved-mark", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"test/copy-moved-mark", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

int bodyCount() {
    // Counts in the current partition, so a before and after pair shows whether a call left a body
    // behind.
    GM_tag_t partition = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_EQ(GM_PARTITION_ask_bodies(partition, &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    return n;
}

// How many entities a body's asking function lists.
int copiedCount(int (*ask)(GM_tag_t, int*, GM_tag_t**), GM_tag_t body) {
    int n = 0;
    GM_tag_t* tags = nullptr;
    EXPECT_EQ(ask(body, &n, &tags), GM_ERR_OK);
    GM_MEMORY_free(tags);
    return n;
}

int marksOn(GM_tag_t entity) {
    int n = 0;
    GM_tag_t* attribs = nullptr;
    EXPECT_EQ(GM_ENTITY_ask_attribs(entity, copyMarkDef(), &n, &attribs), GM_ERR_OK);
    GM_MEMORY_free(attribs);
    return n;
}

// The source bodies: a block with a mark on its first face, a holed block
// (a cylinder face with its seam), a cylinder.
GM_tag_t markedBlock() {
    const GM_tag_t b = box(0, 0, 0, 10, 8, 6);
    GM_tag_t a = 0;
    // With the mark on the first face alone, a copy that reordered the faces would show it at the
    // wrong index.
    EXPECT_EQ(GM_ATTRIB_create_empty(faces(b)[0], copyMarkDef(), &a), GM_ERR_OK);
    return b;
}

GM_tag_t holedBlock() {
    const GM_tag_t b = box(0, 0, 0, 20, 20, 10);
    GM_tag_t c = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(3, 30, &c), GM_ERR_OK);
    // The cylinder then runs from z = -10 to 20 and passes both ends of the 10 high block by 10.
    // That makes a clean through hole with no coincident end faces, leaving 4000 - 90 pi, about
    // 3717.
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{10, 10, -10}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(c, move, kCopyTolerance, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_track_r_t track{};
    GM_boolean_r_t res{};
    EXPECT_EQ(GM_BODY_boolean(b, 1, &c, &o, &track, &res), GM_ERR_OK);
    GM_track_r_f(&track);
    GM_boolean_r_f(&res);
    return b;
}

GM_tag_t plainCylinder() {
    GM_tag_t c = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(2, 5, &c), GM_ERR_OK);
    return c;
}

struct Motion {
    const char* name;
    std::function<GM_tag_t()> make;
};

GM_tag_t motionFromMatrix(double sx, double tx) {
    // The shift sits in the last column and y and z take the size of sx without its sign. So (-1,
    // 40) maps x to 40 - x, a mirror that puts a block at 0 to 10 onto 30 to 40, and (2, 0) scales
    // evenly by 2, which makes volumes 8 times as large.
    GM_TRANSF_sf_t m{};
    m.matrix[0][0] = sx;
    m.matrix[1][1] = m.matrix[2][2] = std::abs(sx);
    m.matrix[3][3] = 1;
    m.matrix[0][3] = tx;
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create(&m, &t), GM_ERR_OK);
    return t;
}

}  // namespace

// The two-step result is the reference for each pair of body and motion, refusals included: the
// error codes must agree before anything else is compared.
TEST(CopyTransformed, EqualsACopyThenATransformOnATableOfBodiesAndMotions) {
    const std::pair<const char*, std::function<GM_tag_t()>> bodies[] = {
        {"marked block", markedBlock}, {"holed block", holedBlock}, {"cylinder", plainCylinder}};
    const Motion motions[] = {
        {"translation",
         [] {
             GM_tag_t t = 0;
             EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{25, -4, 3}}, &t), GM_ERR_OK);
             return t;
         }},
        {"rotation",
         [] {
             GM_tag_t t = 0;
             EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{3, 1, 0}}, GM_vector_t{{1, 2, 0.5}}, 0.9, &t), GM_ERR_OK);
             return t;
         }},
        {"mirror", [] { return motionFromMatrix(-1, 40); }},
        {"scale", [] { return motionFromMatrix(2, 0); }},
        {"out of the model box",
         [] {
             GM_tag_t t = 0;
             EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{900, 0, 0}}, &t), GM_ERR_OK);
             return t;
         }},
    };
    for (const auto& [bodyName, makeBody] : bodies) {
        for (const Motion& m : motions) {
            SCOPED_TRACE(std::string(bodyName) + ", " + m.name);
            const GM_tag_t body = makeBody();
            const GM_tag_t motion = m.make();
            // The source has to start without faults, otherwise faults found in the copies later
            // would say nothing about the copying.
            ASSERT_EQ(nFaults(body), 0);
            // two steps
            GM_tag_t two = 0;
            // Transforms a copy and leaves the source as it was, because the one-step call needs
            // the same source afterwards.
            ASSERT_EQ(GM_ENTITY_copy(body, &two), GM_ERR_OK);
            const int twoErr = GM_BODY_transform(two, motion, kCopyTolerance, nullptr, nullptr);
            // one step
            const int before = bodyCount();
            // Starts at -1, so finding 0 after a refusal proves that the call wrote it.
            GM_tag_t one = -1;
            const int oneErr = GM_BODY_copy_transformed(body, motion, kCopyTolerance, &one);
            EXPECT_EQ(oneErr, twoErr);
            if (oneErr != GM_ERR_OK) {
                EXPECT_EQ(one, 0);
                EXPECT_EQ(bodyCount(), before);  // nothing left behind
                // A refused transform leaves the two-step copy in existence, so it is deleted here
                // along with the source.
                GM_ENTITY_delete(1, &two);
                GM_ENTITY_delete(1, const_cast<GM_tag_t*>(&body));
                continue;
            }
            // The count was taken after the two-step copy was made, so the one-step call accounts
            // for exactly one more body.
            EXPECT_EQ(bodyCount(), before + 1);
            const std::vector<GM_tag_t> f1 = faces(one), f2 = faces(two), f0 = faces(body);
            ASSERT_EQ(f1.size(), f2.size());
            // Faces are paired by index, which makes their order part of the check. Areas are
            // compared relative to their size, centres by an absolute 1e-9 because a coordinate
            // can be zero.
            for (size_t i = 0; i < f1.size(); ++i) {
                EXPECT_NEAR(amount(f1[i]), amount(f2[i]), 1e-12 * amount(f2[i])) << "face " << i;
                const GM_vector_t c1 = centre(f1[i]), c2 = centre(f2[i]);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(c1.coord[k], c2.coord[k], 1e-9) << "face " << i;
                EXPECT_EQ(marksOn(f1[i]), marksOn(f2[i])) << "face " << i;
                // Equal counts on both copies could also mean that both lost the mark, so the
                // source is compared as well. On the marked block that is 1 for face 0 and 0 for
                // the others.
                EXPECT_EQ(marksOn(f1[i]), marksOn(f0[i])) << "face " << i;
            }
            EXPECT_EQ(copiedCount(GM_BODY_ask_edges, one), copiedCount(GM_BODY_ask_edges, two));
            EXPECT_EQ(copiedCount(GM_BODY_ask_vertices, one), copiedCount(GM_BODY_ask_vertices, two));
            double v1 = 0, a1 = 0, v2 = 0, a2 = 0;
            ASSERT_EQ(GM_BODY_estimate_volume_and_area(one, &v1, &a1), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_estimate_volume_and_area(two, &v2, &a2), GM_ERR_OK);
            EXPECT_NEAR(v1, v2, 1e-12 * std::abs(v2));
            EXPECT_NEAR(a1, a2, 1e-12 * a2);
            // A mirror turns orientation over, and two bodies both inside out would still agree
            // with each other. The sign check catches that.
            EXPECT_GT(v1, 0.0);
            EXPECT_EQ(nFaults(one), 0);
            EXPECT_EQ(nFaults(two), 0);
            GM_ENTITY_delete(1, &one);
            GM_ENTITY_delete(1, &two);
            GM_ENTITY_delete(1, const_cast<GM_tag_t*>(&body));
        }
    }
    // refusals before anything is made
    GM_tag_t copy = -1;
    const GM_tag_t block = markedBlock();
    GM_tag_t shift = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{1, 0, 0}}, &shift), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_copy_transformed(block, shift, std::nan(""), &copy), GM_ERR_bad_argument);
    EXPECT_EQ(copy, 0);
    EXPECT_EQ(GM_BODY_copy_transformed(faces(block)[0], shift, kCopyTolerance, &copy), GM_ERR_wrong_class);
    // a body given for the transform: refused as the transform refuses it
    const int notATransform = GM_BODY_transform(block, block, kCopyTolerance, nullptr, nullptr);
    EXPECT_NE(notATransform, GM_ERR_OK);
    // The expected code is taken from the transform itself rather than written down, and the check
    // before this one makes sure it is a refusal.
    EXPECT_EQ(GM_BODY_copy_transformed(block, block, kCopyTolerance, &copy), notATransform);
    EXPECT_EQ(GM_BODY_copy_transformed(block, shift, kCopyTolerance, nullptr), GM_ERR_bad_argument);
}
