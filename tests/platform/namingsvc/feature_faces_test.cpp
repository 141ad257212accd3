// A feature's faces and entities found through the part's index of name
// attributes equal those found by reading every face's names, and the names
// every face ends with do not depend on the route: a block pocketed step by
// step (each step naming its new faces as a feature of its own), some faces
// given bound names, a feature whose names are removed and given again, and
// a step undone by going back to a mark.
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_face_roles.h>
#include <namingsvc/nm_testkit.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include "tag_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> taken(TAG_LIST& list) { return std::vector<int>(list.Data(), list.Data() + list.Count()); }

std::vector<int> facesOfFeature(int body, int featureId) {
    TAG_LIST list;
    EXPECT_EQ(NmAskFacesOfFeature(body, featureId, &list), S_OK);
    return taken(list);
}

std::vector<int> entitiesOfFeature(int body, int featureId) {
    TAG_LIST list;
    EXPECT_EQ(NmAskEntitiesOfFeature(body, featureId, &list), S_OK);
    return taken(list);
}

// Every face's name ids in face order (one row per face).
std::vector<std::vector<int>> faceNames(int body) {
    std::vector<std::vector<int>> out;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        int count = 0;
        EXPECT_EQ(NmAskNameIds(f, nullptr, 0, 0, nullptr, &count), 0);
        std::vector<int> ids((size_t)count);
        int* overflow = nullptr;
        EXPECT_EQ(NmAskNameIds(f, ids.data(), count, 0, &overflow, &count), 0);
        out.push_back(ids);
        out.back().push_back(NmIsNamed(f));
    }
    return out;
}

int mode(int m) {
    int was = 0;
    EXPECT_EQ(GM_TEST_attrib_index(m, &was, nullptr, nullptr), GM_ERR_OK);
    return was;
}

// The feature's faces and entities from the index equal the whole walk's,
// for every feature id used and a few never used.
void expectFeaturesAsWalked(int body, int lastFeature, const std::string& when) {
    const int was = mode(-1);
    size_t found = 0;
    for (int id = -1; id <= lastFeature + 2; ++id) {
        mode(0);
        const std::vector<int> faces = facesOfFeature(body, id), entities = entitiesOfFeature(body, id);
        mode(1);
        EXPECT_EQ(facesOfFeature(body, id), faces) << when << ", feature " << id;
        EXPECT_EQ(entitiesOfFeature(body, id), entities) << when << ", feature " << id;
        found += faces.size();
    }
    EXPECT_GT(found, 0u) << when;
    mode(was);
}

void pocket(int body, double x, double y) {
    GM_tag_t tool = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 5, &tool), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, 15}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(tool, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_subtract;
    o.check_result = 1;
    o.side = GM_boolean_keep_both;
    o.token_b = 21801;
    o.tolerance = 1e-5;
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result), GM_ERR_OK);
    GM_boolean_r_f(&result);
}

// The pocketed block: feature 1 names the block, features 2 to 7 each cut a
// pocket and name its new faces; a bound name of feature 3 on two faces.
int pocketedBlock() {
    int body = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 40, 20, &body), GM_ERR_OK);
    EXPECT_EQ(NmNameResultBody(nullptr, body, 1, 1, 1), S_OK);
    for (int k = 0; k < 6; ++k) {
        pocket(body, 3.0 + 7 * (k % 3), 3.0 + 7 * (k / 3));
        EXPECT_EQ(NmNameResultBody(nullptr, body, k + 2, 1, 1), S_OK);
        if (k == 1) {
            const std::vector<int> fs = AskTags(GM_BODY_ask_faces, body);
            const unsigned char key[] = {1, 2, 3};
            EXPECT_EQ(NmCreateBoundName(nullptr, fs[2], "JMTestBindFunc", GUID_NULL, 3, 3, key, 1, body), S_OK);
            EXPECT_EQ(NmCreateBoundName(nullptr, fs[fs.size() - 1], "JMTestBindFunc", GUID_NULL, 3, 3, key, 1, body),
                      S_OK);
        }
    }
    return body;
}

TEST(FeatureFaces, FromTheIndexAsFromEveryFace) {
    int localWas = 0, routeWas = 0, readsBefore = 0, mismatchesBefore = 0;
    GM_TEST_local_boolean(1, &localWas, nullptr, nullptr);
    const int was = mode(-1);
    // unnamed faces read from the changes and compared with every face's
    ASSERT_EQ(NmTestUnnamedFacesRoute(2, &routeWas, &readsBefore, &mismatchesBefore), S_OK);

    // The same steps with the whole walk and with the index: the same names
    // on every face, in the same order.
    mode(0);
    const int walked = pocketedBlock();
    mode(1);
    const int indexed = pocketedBlock();
    const std::vector<std::vector<int>> names = faceNames(walked);
    EXPECT_EQ(faceNames(indexed), names);
    EXPECT_EQ(names.size(), 6u + 6 * 5);
    for (const auto& row : names) EXPECT_EQ(row.back(), 1);  // every face named
    EXPECT_EQ(facesOfFeature(indexed, 4).size(), 5u);        // a pocket's walls and floor
    expectFeaturesAsWalked(indexed, 7, "pocketed block");

    // A feature's names removed from its faces and given again as another's.
    for (int f : facesOfFeature(indexed, 5)) EXPECT_EQ(NmRemoveNames(f, 1), S_OK);
    EXPECT_TRUE(facesOfFeature(indexed, 5).empty());
    EXPECT_EQ(NmNameResultBody(nullptr, indexed, 9, 1, 1), S_OK);
    EXPECT_EQ(facesOfFeature(indexed, 9).size(), 5u);
    expectFeaturesAsWalked(indexed, 9, "renamed");

    // A mark, one more pocket named as feature 10, back at the mark.
    GM_tag_t partition = 0, pmark = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    const std::vector<std::vector<int>> atMark = faceNames(indexed);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &pmark), GM_ERR_OK);
    pocket(indexed, 30, 30);
    ASSERT_EQ(NmNameResultBody(nullptr, indexed, 10, 1, 1), S_OK);
    EXPECT_EQ(facesOfFeature(indexed, 10).size(), 5u);
    expectFeaturesAsWalked(indexed, 10, "one more pocket");
    ASSERT_EQ(GM_PMARK_goto(pmark), GM_ERR_OK);
    EXPECT_TRUE(facesOfFeature(indexed, 10).empty());
    EXPECT_EQ(faceNames(indexed), atMark);
    expectFeaturesAsWalked(indexed, 10, "back at the mark");
    GM_PMARK_delete(pmark);

    // A pocket, a mark, its faces named as feature 11, back at the mark:
    // they are unnamed again and the next naming (feature 12) finds them.
    pocket(indexed, 30, 30);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &pmark), GM_ERR_OK);
    ASSERT_EQ(NmNameResultBody(nullptr, indexed, 11, 1, 1), S_OK);
    EXPECT_EQ(facesOfFeature(indexed, 11).size(), 5u);
    ASSERT_EQ(GM_PMARK_goto(pmark), GM_ERR_OK);
    EXPECT_TRUE(facesOfFeature(indexed, 11).empty());
    ASSERT_EQ(NmNameResultBody(nullptr, indexed, 12, 1, 1), S_OK);
    EXPECT_EQ(facesOfFeature(indexed, 12).size(), 5u);
    for (const auto& row : faceNames(indexed)) EXPECT_EQ(row.back(), 1);
    // names taken off an old face by hand are found missing
    const int firstFace = AskTags(GM_BODY_ask_faces, indexed)[0];
    ASSERT_EQ(NmRemoveNames(firstFace, 1), S_OK);
    ASSERT_EQ(NmNameResultBody(nullptr, indexed, 13, 1, 1), S_OK);
    EXPECT_EQ(facesOfFeature(indexed, 13), std::vector<int>{firstFace});
    expectFeaturesAsWalked(indexed, 13, "renamed by hand");
    // a face's only name spoilt in place (its attribute changes, the face's
    // own record does not) is found unnamed too
    GM_tag_t nameDef = 0, nameAttrib = 0;
    ASSERT_EQ(GM_ATTDEF_find("TB_NAME", &nameDef), GM_ERR_OK);
    const int lastFace = AskTags(GM_BODY_ask_faces, indexed).back();
    ASSERT_EQ(NmRemoveNames(lastFace, 1), S_OK);
    ASSERT_EQ(NmNameResultBody(nullptr, indexed, 14, 1, 1), S_OK);
    ASSERT_EQ(GM_ENTITY_ask_first_attrib(lastFace, nameDef, &nameAttrib), GM_ERR_OK);
    const int spoilt[] = {14, 0, 0};
    ASSERT_EQ(GM_ATTRIB_set_ints(nameAttrib, 0, 3, spoilt), GM_ERR_OK);
    EXPECT_EQ(NmIsNamed(lastFace), 0);
    ASSERT_EQ(NmNameResultBody(nullptr, indexed, 15, 1, 1), S_OK);
    EXPECT_EQ(facesOfFeature(indexed, 15), std::vector<int>{lastFace});
    GM_PMARK_delete(pmark);

    int reads = 0, mismatches = 0;
    ASSERT_EQ(NmTestUnnamedFacesRoute(routeWas, nullptr, &reads, &mismatches), S_OK);
    EXPECT_GE(reads - readsBefore, 10);  // every naming of the same body after the first
    EXPECT_EQ(mismatches, mismatchesBefore);

    GM_ENTITY_delete(1, &walked);
    GM_ENTITY_delete(1, &indexed);
    mode(was);
    GM_TEST_local_boolean(localWas, nullptr, nullptr, nullptr);
}

// A body's names: one for every feature that made it, so whether it holds a
// feature's name already is asked of the index of names keyed by feature.
// Named again by a feature it holds a name of, renamed after a mark put on
// it, taken back to a mark, with a name re-keyed in place: the body's names,
// in order, are the same whether every name is read (0), the index answers
// (1) or both are compared (2, no difference).
std::vector<int> bodyFeatureIds(int body) {
    int count = 0;
    EXPECT_EQ(NmAskFeatureIds(body, nullptr, 0, 0, nullptr, &count), 0);
    std::vector<int> ids((size_t)count);
    int* overflow = nullptr;
    EXPECT_EQ(NmAskFeatureIds(body, ids.data(), count, 0, &overflow, &count), 0);
    if (overflow) NmFreeIdArray(overflow);
    return ids;
}

TEST(FeatureFaces, ABodysNamesFromTheIndexAsFromEveryName) {
    int localWas = 0, routeWas = 0, mismatchesBefore = 0;
    GM_TEST_local_boolean(1, &localWas, nullptr, nullptr);
    ASSERT_EQ(NmTestUnnamedFacesRoute(-1, &routeWas, nullptr, &mismatchesBefore), S_OK);
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    std::vector<std::vector<int>> results;
    for (int route : {0, 1, 2}) {
        SCOPED_TRACE(route);
        ASSERT_EQ(NmTestUnnamedFacesRoute(route, nullptr, nullptr, nullptr), S_OK);
        std::vector<int> steps;  // the body's feature ids after each step, in a row
        const auto note = [&](int body) {
            const std::vector<int> ids = bodyFeatureIds(body);
            steps.insert(steps.end(), ids.begin(), ids.end());
            steps.push_back(-1);
        };
        int body = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 40, 20, &body), GM_ERR_OK);
        for (int k = 0; k < 5; ++k) {
            pocket(body, 3.0 + 7 * k, 3.0);
            ASSERT_EQ(NmNameResultBody(nullptr, body, k + 1, 1, 1), S_OK);
        }
        note(body);
        // named again by features it holds names of: nothing added
        ASSERT_EQ(NmNameResultBody(nullptr, body, 3, 1, 1), S_OK);
        ASSERT_EQ(NmNameResultBody(nullptr, body, 5, 1, 1), S_OK);
        note(body);
        EXPECT_EQ(bodyFeatureIds(body), (std::vector<int>{1, 2, 3, 4, 5}));
        // a mark, a feature's name, back at the mark: named by it again
        GM_tag_t pmark = 0;
        ASSERT_EQ(GM_PARTITION_make_pmark(partition, &pmark), GM_ERR_OK);
        ASSERT_EQ(NmNameResultBody(nullptr, body, 6, 1, 1), S_OK);
        ASSERT_EQ(GM_PMARK_goto(pmark), GM_ERR_OK);
        GM_PMARK_delete(pmark);
        ASSERT_EQ(NmNameResultBody(nullptr, body, 6, 1, 1), S_OK);
        note(body);
        EXPECT_EQ(bodyFeatureIds(body), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        // feature 2's name re-keyed in place to feature 7: named by 2 again
        GM_tag_t nameDef = 0;
        ASSERT_EQ(GM_ATTDEF_find("TB_NAME", &nameDef), GM_ERR_OK);
        int n = 0;
        GM_tag_t* names = nullptr;
        ASSERT_EQ(GM_ENTITY_ask_attribs(body, nameDef, &n, &names), GM_ERR_OK);
        ASSERT_EQ(n, 6);
        int ints[4] = {0, 0, 0, 0};
        int* got = nullptr;
        int nInts = 0;
        ASSERT_EQ(GM_ATTRIB_ask_ints(names[1], 0, &nInts, &got), GM_ERR_OK);
        ASSERT_EQ(nInts, 4);
        for (int i = 0; i < 4; ++i) ints[i] = got[i];
        GM_MEMORY_free(got);
        ints[0] = 7;
        ASSERT_EQ(GM_ATTRIB_set_ints(names[1], 0, 4, ints), GM_ERR_OK);
        GM_MEMORY_free(names);
        ASSERT_EQ(NmNameResultBody(nullptr, body, 2, 1, 1), S_OK);
        ASSERT_EQ(NmNameResultBody(nullptr, body, 7, 1, 1), S_OK);
        note(body);
        EXPECT_EQ(bodyFeatureIds(body), (std::vector<int>{1, 7, 3, 4, 5, 6, 2}));
        // a renaming mark on the body (the definition made by marking a
        // face): feature 4's name gives way to the one it receives now
        ASSERT_EQ(NmMarkForRenaming(AskTags(GM_BODY_ask_faces, body)[0]), S_OK);
        GM_tag_t markDef = 0, mark = 0;
        ASSERT_EQ(GM_ATTDEF_find("TB_RENAME", &markDef), GM_ERR_OK);
        ASSERT_EQ(GM_ATTRIB_create_empty(body, markDef, &mark), GM_ERR_OK);
        ASSERT_EQ(NmNameResultBody(nullptr, body, 4, 1, 1), S_OK);
        note(body);
        EXPECT_EQ(bodyFeatureIds(body), (std::vector<int>{1, 7, 3, 5, 6, 2, 4}));
        results.push_back(steps);
        GM_ENTITY_delete(1, &body);
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
    int mismatches = 0;
    ASSERT_EQ(NmTestUnnamedFacesRoute(routeWas, nullptr, nullptr, &mismatches), S_OK);
    EXPECT_EQ(mismatches, mismatchesBefore);
    GM_TEST_local_boolean(localWas, nullptr, nullptr, nullptr);
}

}  // namespace
