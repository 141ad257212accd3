// Pattern occurrences after a face change: an occurrence keeps a transform
// only when all of its faces moved by that one transform.
#include <gtest/gtest.h>

#include "faceedit/PatternTransforms.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <map>
#include <vector>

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
