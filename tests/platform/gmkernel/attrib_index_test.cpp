// The part's attributes of one definition, and the entities carrying an
// attribute keyed by an int, answered from the partition's index equal the
// whole walk of the part: on a pocketed block after every pocket, a pocket
// breaking into another's rim, a cylinder boss, after going back to a mark
// taken before a boolean, after attributes are deleted and re-keyed, and
// after the body moves to another partition and back.
#include <gmkernel/gm_group.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <string>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

GM_tag_t indexAttdef(const char* name, int copyRule, std::vector<int> fields) {
    GM_tag_t d = 0;
    GM_ATTDEF_find(name, &d);
    if (d) return d;
    GM_ATTDEF_sf_t sf{name, copyRule, 0, nullptr, (int)fields.size(), fields.data()};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

// Name-like (two int fields, kept by pieces), temporary (one int, stays with
// the original) and unkeyed (a string first).
struct Defs {
    GM_tag_t named = indexAttdef("TB_TEST_INDEX_NAMED", GM_ATTDEF_copy_always, {GM_ATTDEF_field_int, GM_ATTDEF_field_int});
    GM_tag_t temporary = indexAttdef("TB_TEST_INDEX_TEMPORARY", GM_ATTDEF_copy_never, {GM_ATTDEF_field_int});
    GM_tag_t unkeyed = indexAttdef("TB_TEST_INDEX_UNKEYED", GM_ATTDEF_copy_always, {GM_ATTDEF_field_string});
    std::vector<GM_tag_t> all() const { return {named, temporary, unkeyed}; }
};

GM_tag_t attach(GM_tag_t owner, GM_tag_t def, int key) {
    GM_tag_t a = 0;
    EXPECT_EQ(GM_ATTRIB_create_empty(owner, def, &a), GM_ERR_OK);
    const int v[] = {key, owner};
    if (GM_ATTRIB_set_ints(a, 0, 2, v) != GM_ERR_OK) {  // a string first
        EXPECT_EQ(GM_ATTRIB_set_string(a, 0, "x"), GM_ERR_OK);
    }
    return a;
}

std::vector<GM_tag_t> ofBody(int (*ask)(GM_tag_t, int*, GM_tag_t**), GM_tag_t body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(ask(body, &n, &a), GM_ERR_OK);
    return handed(n, a);
}

// Attributes on a spread of the body's entities (round shifts which): the
// body, faces, loops, fins, edges, vertices, a group of faces and, for the
// unkeyed definition only, a face's surface.
void scatter(GM_tag_t body, const Defs& d, int round) {
    attach(body, round % 2 ? d.named : d.temporary, round % 4);
    const std::vector<GM_tag_t> fs = faces(body);
    for (size_t i = 0; i < fs.size(); ++i) {
        if ((i + round) % 3 == 0) attach(fs[i], d.named, (int)(i % 4));
        if ((i + round) % 5 == 0) attach(fs[i], d.temporary, (int)(i % 3));
    }
    const std::vector<GM_tag_t> es = ofBody(GM_BODY_ask_edges, body);
    for (size_t i = 0; i < es.size(); ++i)
        if ((i + round) % 4 == 0) attach(es[i], i % 8 ? d.named : d.temporary, (int)(i % 4) - 1);  // some keys -1
    const std::vector<GM_tag_t> vs = ofBody(GM_BODY_ask_vertices, body);
    for (size_t i = 0; i < vs.size(); ++i)
        if ((i + round) % 6 == 0) attach(vs[i], d.temporary, 2);
    const std::vector<GM_tag_t> ls = ofBody(GM_BODY_ask_loops, body), ns = ofBody(GM_BODY_ask_fins, body);
    attach(ls[(size_t)round % ls.size()], d.named, 1);
    attach(ns[(size_t)round % ns.size()], d.named, 2);
    GM_tag_t group = 0;
    const GM_tag_t members[] = {fs[0], fs[fs.size() - 1]};
    ASSERT_EQ(GM_GROUP_create_from_entities(2, members, &group), GM_ERR_OK);
    attach(group, d.named, 3);
    GM_tag_t surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(fs[(size_t)round % fs.size()], &surf), GM_ERR_OK);
    attach(surf, d.unkeyed, 0);
    attach(fs[1], d.unkeyed, 0);
}

std::vector<GM_tag_t> partAttribs(GM_tag_t part, GM_tag_t def) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_PART_ask_all_attribs(part, def, &n, &a), GM_ERR_OK);
    return handed(n, a);
}

std::vector<GM_tag_t> keyedOwners(GM_tag_t part, const std::vector<GM_tag_t>& defs, int key, int cls) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_PART_ask_keyed_owners(part, (int)defs.size(), defs.data(), key, cls, &n, &a), GM_ERR_OK);
    return handed(n, a);
}

int indexedSoFar() {
    int n = 0;
    EXPECT_EQ(GM_TEST_attrib_index(-1, nullptr, &n, nullptr), GM_ERR_OK);
    return n;
}

// Every answer of the index is the whole walk's; answers how many
// attributes and owners were found (so that a test can see it found some).
size_t expectIndexIsWhole(GM_tag_t part, const Defs& d, const std::string& when) {
    const int modeWas = [] {
        int m = 0;
        GM_TEST_attrib_index(-1, &m, nullptr, nullptr);
        return m;
    }();
    const int indexedBefore = indexedSoFar();
    size_t found = 0;
    for (GM_tag_t def : d.all()) {
        GM_TEST_attrib_index(0, nullptr, nullptr, nullptr);
        const std::vector<GM_tag_t> whole = partAttribs(part, def);
        GM_TEST_attrib_index(1, nullptr, nullptr, nullptr);
        EXPECT_EQ(partAttribs(part, def), whole) << when << ", definition " << def;
        found += whole.size();
    }
    const std::vector<std::vector<GM_tag_t>> defSets = {{d.named}, {d.temporary, d.named}, {d.unkeyed}};
    for (const auto& defs : defSets)
        for (int key : {-1, 0, 1, 2, 3, 9})
            for (int cls : {GM_CLASS_body, GM_CLASS_region, GM_CLASS_shell, GM_CLASS_face, GM_CLASS_loop, GM_CLASS_fin,
                            GM_CLASS_edge, GM_CLASS_vertex}) {
                GM_TEST_attrib_index(0, nullptr, nullptr, nullptr);
                const std::vector<GM_tag_t> whole = keyedOwners(part, defs, key, cls);
                GM_TEST_attrib_index(1, nullptr, nullptr, nullptr);
                EXPECT_EQ(keyedOwners(part, defs, key, cls), whole)
                    << when << ", key " << key << ", class " << cls << ", " << defs.size() << " definitions";
                found += whole.size();
            }
    EXPECT_GT(indexedSoFar(), indexedBefore) << when;  // the index answered
    GM_TEST_attrib_index(modeWas, nullptr, nullptr, nullptr);
    return found;
}

// The body moved by a local boolean with a block or cylinder tool.
void cut(GM_tag_t body, int function, bool round, GM_vector_t size, GM_vector_t at) {
    GM_tag_t tool = 0, move = 0;
    if (round)
        ASSERT_EQ(GM_TEST_make_cylinder(size.coord[0], size.coord[2], &tool), GM_ERR_OK);
    else
        ASSERT_EQ(GM_TEST_make_block(size.coord[0], size.coord[1], size.coord[2], &tool), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(at, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(tool, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t o = options10(function);
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result), GM_ERR_OK);
    GM_boolean_r_f(&result);
}

class AttribIndex : public ::testing::Test {
protected:
    void SetUp() override {
        GM_TEST_local_boolean(1, &localBefore_, nullptr, nullptr);
        GM_TEST_attrib_index(-1, &modeBefore_, nullptr, nullptr);
    }
    void TearDown() override {
        GM_TEST_attrib_index(modeBefore_, nullptr, nullptr, nullptr);
        GM_TEST_local_boolean(localBefore_, nullptr, nullptr, nullptr);
    }
    Defs d;

private:
    int localBefore_ = 1, modeBefore_ = 1;
};

// A 60 x 60 x 20 block, attributes added before each of nine pockets, one
// pocket breaking into the first pocket's rim and a cylinder boss: after
// each step the index answers what the whole walk does (the pieces of split
// faces carry the name-like attributes, the temporary ones stay behind).
TEST_F(AttribIndex, PocketedBlockAnswersTheWholeWalk) {
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    scatter(body, d, 0);
    EXPECT_GT(expectIndexIsWhole(body, d, "block"), 20u);
    for (int i = 0; i < 9; ++i) {
        cut(body, GM_boolean_subtract, false, {{4, 4, 5}}, {{4.0 + 10 * (i % 3), 4.0 + 10 * (i / 3), 15}});
        scatter(body, d, i + 1);
        expectIndexIsWhole(body, d, "pocket " + std::to_string(i));
    }
    cut(body, GM_boolean_subtract, false, {{4, 2, 3}}, {{6, 5, 17}});
    expectIndexIsWhole(body, d, "pocket breaking into the first");
    cut(body, GM_boolean_unite, true, {{3, 0, 4}}, {{50, 50, 20}});
    scatter(body, d, 11);
    EXPECT_GT(expectIndexIsWhole(body, d, "cylinder boss"), 200u);
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    GM_ENTITY_delete(1, &body);
}

// A mark, then a pocket, attributes added, deleted and re-keyed: back at the
// mark every answer is exactly what it was when the mark was made.
TEST_F(AttribIndex, BackAtAMarkTheIndexAnswersAsBefore) {
    GM_tag_t body = 0, partition = 0, mark = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    cut(body, GM_boolean_subtract, false, {{4, 4, 5}}, {{2, 2, 15}});
    scatter(body, d, 1);
    std::vector<std::vector<GM_tag_t>> atMark;
    for (GM_tag_t def : d.all()) atMark.push_back(partAttribs(body, def));
    const std::vector<GM_tag_t> keyedAtMark = keyedOwners(body, {d.named}, 1, GM_CLASS_face);
    ASSERT_FALSE(keyedAtMark.empty());
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);

    cut(body, GM_boolean_subtract, false, {{4, 4, 5}}, {{10, 2, 15}});
    scatter(body, d, 2);
    const std::vector<GM_tag_t> named = partAttribs(body, d.named);
    ASSERT_GT(named.size(), 4u);
    GM_ENTITY_delete(1, &named[0]);
    const int rekeyed[] = {9, 0};
    ASSERT_EQ(GM_ATTRIB_set_ints(named[1], 0, 2, rekeyed), GM_ERR_OK);
    int deleted = 0;
    ASSERT_EQ(GM_PART_delete_attribs(body, d.temporary, &deleted), GM_ERR_OK);
    EXPECT_GT(deleted, 0);
    EXPECT_TRUE(partAttribs(body, d.temporary).empty());
    expectIndexIsWhole(body, d, "after the changes");

    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    for (size_t i = 0; i < d.all().size(); ++i) EXPECT_EQ(partAttribs(body, d.all()[i]), atMark[i]) << i;
    EXPECT_EQ(keyedOwners(body, {d.named}, 1, GM_CLASS_face), keyedAtMark);
    expectIndexIsWhole(body, d, "back at the mark");
    // the same changes again from the mark
    cut(body, GM_boolean_subtract, false, {{4, 4, 5}}, {{10, 2, 15}});
    scatter(body, d, 2);
    expectIndexIsWhole(body, d, "again after the mark");
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
}

// Re-keying moves an attribute between keys; a body moved to another
// partition is answered there, and a deleted body's attributes leave no
// trace in its neighbour's answers.
TEST_F(AttribIndex, RekeyedMovedAndDeletedAttributes) {
    GM_tag_t body = 0, other = 0, home = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &other), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&home), GM_ERR_OK);
    scatter(body, d, 0);
    scatter(other, d, 1);
    const std::vector<GM_tag_t> fs = faces(body);
    const GM_tag_t a = attach(fs[2], d.named, 7);
    EXPECT_EQ(keyedOwners(body, {d.named}, 7, GM_CLASS_face), std::vector<GM_tag_t>{fs[2]});
    const int seven[] = {8, 1};
    ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 2, seven), GM_ERR_OK);
    EXPECT_TRUE(keyedOwners(body, {d.named}, 7, GM_CLASS_face).empty());
    EXPECT_EQ(keyedOwners(body, {d.named}, 8, GM_CLASS_face), std::vector<GM_tag_t>{fs[2]});
    ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 0, nullptr), GM_ERR_OK);  // no key at all
    EXPECT_TRUE(keyedOwners(body, {d.named}, 8, GM_CLASS_face).empty());
    expectIndexIsWhole(body, d, "re-keyed");

    GM_tag_t away = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&away), GM_ERR_OK);
    const std::vector<GM_tag_t> before = partAttribs(body, d.named);
    ASSERT_EQ(GM_BODY_change_partition(body, away), GM_ERR_OK);
    EXPECT_EQ(partAttribs(body, d.named), before);
    expectIndexIsWhole(body, d, "in another partition");
    expectIndexIsWhole(other, d, "the body left behind");
    ASSERT_EQ(GM_BODY_change_partition(body, home), GM_ERR_OK);
    expectIndexIsWhole(body, d, "back home");

    ASSERT_EQ(GM_ENTITY_delete(1, &other), GM_ERR_OK);
    expectIndexIsWhole(body, d, "beside a deleted body");
    GM_ENTITY_delete(1, &body);
    GM_PARTITION_delete(away);
}

// Bad arguments.
TEST_F(AttribIndex, KeyedOwnersRefuseBadArguments) {
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &body), GM_ERR_OK);
    const GM_tag_t defs[] = {d.named};
    const GM_tag_t face = faces(body)[0];
    int n = -1;
    EXPECT_EQ(GM_PART_ask_keyed_owners(body, 1, defs, 0, GM_CLASS_face, nullptr, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_PART_ask_keyed_owners(body, 1, nullptr, 0, GM_CLASS_face, &n, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_PART_ask_keyed_owners(face, 1, defs, 0, GM_CLASS_face, &n, nullptr), GM_ERR_wrong_class);
    EXPECT_EQ(GM_PART_ask_keyed_owners(body, 1, defs, 0, GM_CLASS_group, &n, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_PART_ask_keyed_owners(body, 1, &face, 0, GM_CLASS_face, &n, nullptr), GM_ERR_wrong_class);
    EXPECT_EQ(GM_PART_ask_keyed_owners(body, 0, nullptr, 0, GM_CLASS_face, &n, nullptr), GM_ERR_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(GM_TEST_attrib_index(3, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    GM_ENTITY_delete(1, &body);
}

// An attribute whose record stays in another partition than its owner (a
// body from another partition combined into the owner's region) is still
// found through the index after the owner's body moves to a third partition.
TEST_F(AttribIndex, AttributeKeptInAnotherPartitionFollowsItsOwnersMove) {
    GM_tag_t body = 0, other = 0, p2 = 0, p3 = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &other), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{100, 0, 0}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(other, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_create_empty(&p2), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_change_partition(other, p2), GM_ERR_OK);
    const std::vector<GM_tag_t> ofs = faces(other);
    const GM_tag_t a = attach(ofs[0], d.named, 5);
    ASSERT_NE(a, 0);
    std::vector<GM_tag_t> regions = ofBody(GM_BODY_ask_regions, body);
    ASSERT_FALSE(regions.empty());
    ASSERT_EQ(GM_REGION_combine_bodies(regions.back(), 1, &other), GM_ERR_OK);
    expectIndexIsWhole(body, d, "combined from another partition");
    ASSERT_EQ(GM_PARTITION_create_empty(&p3), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_change_partition(body, p3), GM_ERR_OK);
    expectIndexIsWhole(body, d, "combined, then moved to a third partition");
    GM_TEST_attrib_index(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(partAttribs(body, d.named), std::vector<GM_tag_t>{a});
    EXPECT_EQ(keyedOwners(body, {d.named}, 5, GM_CLASS_face).size(), 1u);  // the face as the combine left it
    GM_ENTITY_delete(1, &body);
}

}  // namespace
