// Entities, attributes, partitions and rollback marks of the kernel layer.
#include "gm_fixture.h"

#include <gmkernel/ops_testkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace gmtest;

namespace {

// Looks the definition up by name before creating it, since names are unique and a second create
// would fail when tests share a session. The copy rule counts just on creation: a definition found
// by name is returned with the rule it already has. With no owner classes listed, the tests can
// put it on bodies, faces and edges alike.
GM_tag_t entityIntAttdef(const char* name, int copyRule = GM_ATTDEF_copy_always) {
    GM_tag_t d = 0;
    GM_ATTDEF_find(name, &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{name, copyRule, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

// Stores the value as an array of length one in field 0, the form valueOf reads back.
GM_tag_t tagWith(GM_tag_t owner, GM_tag_t attdef, int value) {
    GM_tag_t a = 0;
    EXPECT_EQ(GM_ATTRIB_create_empty(owner, attdef, &a), GM_ERR_OK);
    EXPECT_EQ(GM_ATTRIB_set_ints(a, 0, 1, &value), GM_ERR_OK);
    return a;
}

// The int of the entity's first attribute of the definition; -1 without one.
int valueOf(GM_tag_t owner, GM_tag_t attdef) {
    // A dead owner, a failed read or a field that does not hold exactly one int also end in -1, so
    // tests must not store -1 as a real value.
    GM_tag_t a = 0;
    if (GM_ENTITY_ask_first_attrib(owner, attdef, &a) != GM_ERR_OK || !a) return -1;
    int n = 0;
    int* v = nullptr;
    if (GM_ATTRIB_ask_ints(a, 0, &n, &v) != GM_ERR_OK) return -1;
    auto vals = take(n, v);
    return vals.size() == 1 ? vals[0] : -1;
}

// Making the partition current is what sends the bodies created afterwards into it, so tests that
// compare whole lists or go back to marks start from an empty one. It stays current when the
// function returns.
GM_tag_t freshPartition() {
    GM_tag_t p = 0;
    EXPECT_EQ(GM_PARTITION_create_empty(&p), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_set_current(p), GM_ERR_OK);
    return p;
}

}  // namespace

// Follows ownership from partition to body to face, then deletes the body and checks that every
// tag taken from it beforehand is dead.
TEST(GmEntity, ClassesPartitionsAndDeadTags) {
    GM_tag_t part = freshPartition();
    GM_tag_t current = 0;
    GM_SESSION_ask_curr_partition(&current);
    EXPECT_EQ(current, part);
    GM_logical_t is = 0;
    GM_PARTITION_is(part, &is);
    EXPECT_EQ(is, 1);
    EXPECT_EQ(cls(part), GM_CLASS_partition);

    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    GM_PARTITION_is(block, &is);
    EXPECT_EQ(is, 0);
    GM_tag_t owner = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(block, &owner), GM_ERR_OK);
    EXPECT_EQ(owner, part);
    auto faces = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(GM_ENTITY_ask_partition(faces[0], &owner), GM_ERR_OK);
    EXPECT_EQ(owner, part);
    EXPECT_EQ(cls(block), GM_CLASS_body);

    // a deleted body takes its topology and geometry with it
    GM_tag_t surf = 0;
    // The surface tag has to be fetched while the face is alive; after the delete there is no way
    // to ask for it.
    GM_FACE_ask_surf(faces[0], &surf);
    ASSERT_EQ(GM_ENTITY_delete(1, &block), GM_ERR_OK);
    // Two ways to meet a dead tag: the class enquiry fails with an error, while GM_ENTITY_is
    // answers 0 and so suits a plain test for life.
    for (GM_tag_t dead : {block, faces[0], surf}) {
        int c = 0;
        EXPECT_EQ(GM_ENTITY_ask_class(dead, &c), GM_ERR_bad_tag);
        GM_ENTITY_is(dead, &is);
        EXPECT_EQ(is, 0);
    }
    int n = 0;
    EXPECT_EQ(GM_BODY_ask_faces(block, &n, nullptr), GM_ERR_bad_tag);
    EXPECT_EQ(GM_FACE_ask_body(faces[1], &owner), GM_ERR_bad_tag);
    // topology cannot be deleted on its own
    GM_tag_t other = 0;
    GM_TEST_make_block(1, 1, 1, &other);
    auto f2 = list(GM_BODY_ask_faces, other);
    // A live face is refused for its class and the deleted body for its tag, so the two errors
    // tell a wrong kind of entity from one that is gone.
    EXPECT_EQ(GM_ENTITY_delete(1, &f2[0]), GM_ERR_wrong_class);
    EXPECT_EQ(GM_ENTITY_delete(1, &block), GM_ERR_bad_tag);
}

// The settings belong to the session, not to a partition, so each is put back to 0 before the test
// ends; other tests in the same process would otherwise run with it switched on.
TEST(GmEntity, SessionSettings) {
    // Starts at a value that is no valid answer, so reading 0 proves the call wrote it. The -1
    // given to v and minor below serves the same end.
    GM_logical_t g = 7;
    GM_SESSION_ask_general_topology(&g);
    EXPECT_EQ(g, 0);
    GM_SESSION_set_general_topology(1);
    GM_SESSION_ask_general_topology(&g);
    EXPECT_EQ(g, 1);
    GM_SESSION_set_general_topology(0);
    int v = -1;
    GM_SESSION_ask_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, &v);
    EXPECT_EQ(v, 0);
    GM_SESSION_set_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, 1);
    GM_SESSION_ask_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, &v);
    EXPECT_EQ(v, 1);
    GM_SESSION_set_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, 0);
    int major = 0, minor = -1, rev = -1;
    ASSERT_EQ(GM_SESSION_ask_kernel_version(&major, &minor, &rev), GM_ERR_OK);
    EXPECT_GT(major, 0);
    EXPECT_GE(minor, 0);
}

TEST(GmEntity, AttributesReadBackAndCheckTheirFields) {
    freshPartition();
    const int fields[] = {GM_ATTDEF_field_int, GM_ATTDEF_field_real, GM_ATTDEF_field_string};
    const int owners[] = {GM_CLASS_face};
    // The counts come before their arrays: one allowed owner class, then three fields. Later calls
    // address a field by its position in this list, 0 for the int, 1 for the real and 2 for the
    // string.
    GM_ATTDEF_sf_t sf{"test/mixed", GM_ATTDEF_copy_always, 1, owners, 3, fields};
    GM_tag_t d = 0;
    ASSERT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    GM_tag_t found = 0;
    GM_ATTDEF_find("test/mixed", &found);
    EXPECT_EQ(found, d);
    GM_ATTDEF_find("test/none", &found);
    EXPECT_EQ(found, 0);
    GM_tag_t again = 0;
    EXPECT_NE(GM_ATTDEF_create(&sf, &again), GM_ERR_OK);  // names are unique

    GM_tag_t block = 0;
    GM_TEST_make_block(1, 1, 1, &block);
    auto faces = list(GM_BODY_ask_faces, block);
    GM_tag_t a = 0;
    EXPECT_EQ(GM_ATTRIB_create_empty(block, d, &a), GM_ERR_wrong_class);  // faces only
    ASSERT_EQ(GM_ATTRIB_create_empty(faces[2], d, &a), GM_ERR_OK);
    // Two values for one field: a field holds an array, and its length comes back with the read.
    const int ints[] = {4, 5};
    const double reals[] = {1.5};
    EXPECT_EQ(GM_ATTRIB_set_ints(a, 0, 2, ints), GM_ERR_OK);
    EXPECT_EQ(GM_ATTRIB_set_doubles(a, 1, 1, reals), GM_ERR_OK);
    EXPECT_EQ(GM_ATTRIB_set_string(a, 2, "hello"), GM_ERR_OK);
    EXPECT_EQ(GM_ATTRIB_set_ints(a, 1, 2, ints), GM_ERR_bad_argument);  // a real field
    EXPECT_EQ(GM_ATTRIB_set_ints(a, 3, 2, ints), GM_ERR_bad_argument);  // no such field
    int n = 0;
    int* iv = nullptr;
    ASSERT_EQ(GM_ATTRIB_ask_ints(a, 0, &n, &iv), GM_ERR_OK);
    EXPECT_EQ(take(n, iv), (std::vector<int>{4, 5}));
    double* dv = nullptr;
    ASSERT_EQ(GM_ATTRIB_ask_doubles(a, 1, &n, &dv), GM_ERR_OK);
    EXPECT_EQ(take(n, dv), (std::vector<double>{1.5}));
    char* text = nullptr;
    ASSERT_EQ(GM_ATTRIB_ask_string(a, 2, &text), GM_ERR_OK);
    EXPECT_STREQ(text, "hello");
    GM_MEMORY_free(text);
    GM_tag_t owner = 0;
    GM_ATTRIB_ask_owner(a, &owner);
    EXPECT_EQ(owner, faces[2]);

    // part-wide enquiry and deletion by definition
    GM_tag_t a2 = 0;
    GM_ATTRIB_create_empty(faces[4], d, &a2);
    // The lambda fits an enquiry with an extra argument to the tag, count and array form that list
    // calls. The two attributes found are the one on faces[2] and the one on faces[4].
    auto all = list([](GM_tag_t b, int* k, GM_tag_t** v) { return GM_PART_ask_all_attribs(b, 0, k, v); }, block);
    EXPECT_EQ(all.size(), 2u);
    int deleted = 0;
    ASSERT_EQ(GM_ENTITY_delete_attribs(faces[2], d, &deleted), GM_ERR_OK);
    EXPECT_EQ(deleted, 1);
    // cls gives the class of a live tag and the negated error code for one it cannot class, so one
    // comparison covers both outcomes.
    EXPECT_EQ(cls(a), -GM_ERR_bad_tag);
    // The -1 shows that the call really writes 0 when the entity has no such attribute left.
    GM_tag_t first = -1;
    GM_ENTITY_ask_first_attrib(faces[2], d, &first);
    EXPECT_EQ(first, 0);

    // faces with and without the attribute; owners of the part's attributes
    int k = 0;
    GM_tag_t* with = nullptr;
    // The third argument chooses faces with the definition (1) or without it (0). Of the block's
    // six faces only faces[4] still has one, which leaves five for the second call; that call
    // passes no array and gets just the count.
    ASSERT_EQ(GM_TOPOL_ask_entities_by_attdef(block, GM_CLASS_face, 1, d, &k, &with), GM_ERR_OK);
    EXPECT_EQ(take(k, with), std::vector<GM_tag_t>{faces[4]});
    ASSERT_EQ(GM_TOPOL_ask_entities_by_attdef(block, GM_CLASS_face, 0, d, &k, nullptr), GM_ERR_OK);
    EXPECT_EQ(k, 5);
    auto holders = list([](GM_tag_t b, int* m, GM_tag_t** v) { return GM_PART_ask_attrib_owners(b, 0, m, v); }, block);
    EXPECT_EQ(holders, std::vector<GM_tag_t>{faces[4]});
}

// Two partitions side by side: b1 lives in p1 and b2 in p2, which stays current from its creation
// on. Marks and deletion in p1 must not reach p2.
TEST(GmEntity, PartitionsKeepTheirOwnEntities) {
    GM_tag_t p1 = freshPartition();
    GM_tag_t b1 = 0;
    GM_TEST_make_block(1, 1, 1, &b1);
    GM_tag_t p2 = freshPartition();
    GM_tag_t b2 = 0;
    GM_TEST_make_sphere(1, &b2);
    GM_tag_t owner = 0;
    GM_ENTITY_ask_partition(b1, &owner);
    EXPECT_EQ(owner, p1);
    GM_ENTITY_ask_partition(b2, &owner);
    EXPECT_EQ(owner, p2);
    // A partition answers with itself when asked for its partition.
    GM_ENTITY_ask_partition(p1, &owner);
    EXPECT_EQ(owner, p1);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_PARTITION_ask_bodies(p1, &n, &bodies), GM_ERR_OK);
    EXPECT_EQ(take(n, bodies), std::vector<GM_tag_t>{b1});
    // a mark of one partition leaves the other alone
    GM_tag_t mark = 0;
    // The mark is made in p1 although p2 is current; the partition is named by the argument.
    GM_PARTITION_make_pmark(p1, &mark);
    GM_tag_t b3 = 0;
    GM_TEST_make_block(1, 1, 1, &b3);  // in p2, the current one
    GM_PMARK_goto(mark);
    EXPECT_EQ(cls(b3), GM_CLASS_body);
    // deleting a partition kills what is in it and its marks
    ASSERT_EQ(GM_PARTITION_delete(p1), GM_ERR_OK);
    EXPECT_EQ(cls(b1), -GM_ERR_bad_tag);
    EXPECT_EQ(cls(mark), -GM_ERR_bad_tag);
    EXPECT_EQ(GM_PARTITION_set_current(p1), GM_ERR_bad_tag);
    EXPECT_EQ(cls(b2), GM_CLASS_body);
}

// The copy lists faces and edges in the order of the original, so equal positions are
// counterparts. The tests below match them by index and have no other link between the two bodies.
TEST(GmEntity, CopyCarriesAttributesAndKeepsTheOriginal) {
    freshPartition();
    GM_tag_t d = entityIntAttdef("test/copy");
    GM_tag_t noCopy = entityIntAttdef("test/nocopy", GM_ATTDEF_copy_never);
    GM_tag_t block = 0;
    GM_TEST_make_block(1, 2, 3, &block);
    auto faces = list(GM_BODY_ask_faces, block);
    auto edges = list(GM_BODY_ask_edges, block);
    // Positions away from the front are tagged, so a copy that put attributes on the wrong face or
    // edge would show up.
    tagWith(faces[3], d, 33);
    tagWith(edges[5], d, 55);
    tagWith(block, d, 1);
    tagWith(faces[3], noCopy, 9);

    GM_tag_t copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(block, &copy), GM_ERR_OK);
    EXPECT_NE(copy, block);
    auto cf = list(GM_BODY_ask_faces, copy);
    auto ce = list(GM_BODY_ask_edges, copy);
    ASSERT_EQ(cf.size(), faces.size());
    ASSERT_EQ(ce.size(), edges.size());
    EXPECT_EQ(valueOf(cf[3], d), 33);  // same kernel order in the copy
    EXPECT_EQ(valueOf(ce[5], d), 55);
    EXPECT_EQ(valueOf(copy, d), 1);
    // The rule of the definition decides: the value 9 stays on the original face and has no
    // counterpart in the copy.
    EXPECT_EQ(valueOf(cf[3], noCopy), -1);
    EXPECT_EQ(valueOf(faces[3], noCopy), 9);
    for (size_t i = 0; i < faces.size(); ++i) EXPECT_NE(cf[i], faces[i]);
    double v0 = 0, v1 = 0;
    // The mass equals the volume here: 1 x 2 x 3 gives 6 for both bodies.
    GM_TEST_ask_mass(block, &v0);
    GM_TEST_ask_mass(copy, &v1);
    EXPECT_NEAR(v1, 6.0, 1e-9);
    EXPECT_NEAR(v0, 6.0, 1e-9);
    // the copy is independent
    GM_ENTITY_delete(1, &block);
    EXPECT_EQ(valueOf(cf[3], d), 33);
    EXPECT_EQ(list(GM_BODY_ask_faces, copy).size(), 6u);
}

// Three bodies take different kinds of change after the mark: kept gets attribute edits and a
// reversed edge, changed has an edge split, and doomed is deleted. Going to the mark must undo
// them together and bring back the same tags.
TEST(GmEntity, RollbackRestoresTagsAttributesAndGeometry) {
    GM_tag_t part = freshPartition();
    GM_tag_t d = entityIntAttdef("test/mark");
    GM_tag_t kept = 0, changed = 0, doomed = 0;
    GM_TEST_make_block(1, 1, 1, &kept);
    GM_TEST_make_block(2, 2, 2, &changed);
    GM_TEST_make_cylinder(1, 3, &doomed);
    auto keptFaces = list(GM_BODY_ask_faces, kept);
    auto changedFaces = list(GM_BODY_ask_faces, changed);
    auto doomedEdges = list(GM_BODY_ask_edges, doomed);
    GM_tag_t attr = tagWith(keptFaces[0], d, 10);
    GM_tag_t surf = 0;
    // Kept to show later that the geometry under a face returns with its old tag too, not as an
    // equal surface under a new one.
    GM_FACE_ask_surf(changedFaces[0], &surf);

    GM_tag_t mark = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(part, &mark), GM_ERR_OK);
    EXPECT_EQ(cls(mark), GM_CLASS_pmark);
    GM_tag_t asked = 0;
    GM_logical_t at = 0;
    // The second result says whether the partition still stands exactly at its mark. It is 1 here,
    // 0 once something has changed, and 1 again after going back.
    GM_PARTITION_ask_pmark(part, &asked, &at);
    EXPECT_EQ(asked, mark);
    EXPECT_EQ(at, 1);

    // after the mark: change an attribute, move a body, delete one, create one
    const int eleven = 11;
    GM_ATTRIB_set_ints(attr, 0, 1, &eleven);
    tagWith(keptFaces[1], d, 12);
    GM_tag_t shift = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &shift), GM_ERR_OK);  // a new body
    GM_ENTITY_delete(1, &doomed);
    GM_EDGE_reverse(list(GM_BODY_ask_edges, kept)[0]);
    GM_PARTITION_ask_pmark(part, &asked, &at);
    EXPECT_EQ(at, 0);
    double before = 0;
    // Read before the split, while this body is still as it was at the mark, so it can serve as
    // the reference after going back.
    GM_TEST_ask_mass(changed, &before);
    GM_tag_t anEdge = list(GM_BODY_ask_edges, changed)[0];
    GM_tag_t pt = 0;
    // split an edge of the changed body: its topology changes
    GM_tag_t v = 0, ne = 0;
    GM_vector_t ends[2];
    // Only the two end positions are wanted; the other results are declined with null.
    GM_EDGE_ask_geometry(anEdge, 1, nullptr, nullptr, ends, nullptr, nullptr);
    // a point entity at the middle of the edge: the vertex point of a point body
    GM_tag_t mid = 0;
    GM_TEST_make_point_body(GM_vector_t{{(ends[0].coord[0] + ends[1].coord[0]) / 2,
                                         (ends[0].coord[1] + ends[1].coord[1]) / 2,
                                         (ends[0].coord[2] + ends[1].coord[2]) / 2}},
                            &mid);
    // The imprint takes a point entity, not coordinates, so the point is borrowed from the vertex
    // of the point body. That body must stay alive until the imprint is done.
    GM_VERTEX_ask_point(list(GM_BODY_ask_vertices, mid)[0], &pt);
    // Cutting the edge at its middle gives a new vertex and one new edge, while the old edge keeps
    // its tag: 12 edges become 13.
    ASSERT_EQ(GM_EDGE_imprint_point(anEdge, pt, &v, &ne), GM_ERR_OK);
    EXPECT_NE(ne, 0);
    EXPECT_EQ(list(GM_BODY_ask_edges, changed).size(), 13u);

    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_EQ(valueOf(keptFaces[0], d), 10);
    EXPECT_EQ(valueOf(keptFaces[1], d), -1);
    // Whole lists are compared, so both the tags and their order must come back.
    EXPECT_EQ(list(GM_BODY_ask_faces, kept), keptFaces);
    EXPECT_EQ(list(GM_BODY_ask_faces, changed), changedFaces);
    EXPECT_EQ(list(GM_BODY_ask_edges, changed).size(), 12u);
    EXPECT_EQ(list(GM_BODY_ask_edges, doomed), doomedEdges);
    // Everything created after the mark is dead again: the new body, the split's edge and vertex,
    // and the point body.
    for (GM_tag_t gone : {shift, ne, v, mid}) EXPECT_EQ(cls(gone), -GM_ERR_bad_tag);
    GM_tag_t surfAgain = 0;
    GM_FACE_ask_surf(changedFaces[0], &surfAgain);
    EXPECT_EQ(surfAgain, surf);
    double after = 0;
    GM_TEST_ask_mass(changed, &after);
    EXPECT_DOUBLE_EQ(after, before);
    GM_logical_t positive = 0, positiveAgain = 0;
    GM_tag_t fin = list(GM_EDGE_ask_fins, list(GM_BODY_ask_edges, kept)[0])[0];
    // The sense of this fin is read after the first return and again after the second; the two
    // readings must agree.
    GM_FIN_is_positive(fin, &positive);
    GM_PARTITION_ask_pmark(part, &asked, &at);
    EXPECT_EQ(at, 1);

    // the mark can be gone to again after more changes; new tags stay fresh
    GM_tag_t later = 0;
    GM_TEST_make_block(1, 1, 1, &later);
    // The first return removed shift, yet its tag is not handed out again, so an old tag kept by a
    // caller cannot come to mean a new entity.
    EXPECT_GT(later, shift);
    // Deleting a body that existed at the mark shows that the mark survives being gone to and can
    // revive the body a second time.
    GM_ENTITY_delete(1, &kept);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_EQ(cls(kept), GM_CLASS_body);
    EXPECT_EQ(cls(later), -GM_ERR_bad_tag);
    GM_FIN_is_positive(fin, &positiveAgain);
    EXPECT_EQ(positive, positiveAgain);
    ASSERT_EQ(GM_PMARK_delete(mark), GM_ERR_OK);
    EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_bad_tag);
}

// Marks taken between operations that change a body's topology: each can
// be gone to in any order, the body comes back exactly as it was at that mark
// (tags, attributes, volume), and an operation after going back carries the
// tags of that state forward as it would have before.
TEST(GmEntity, MarksBetweenOperationsRestoreEachStateInAnyOrder) {
    GM_tag_t part = freshPartition();
    GM_tag_t d = entityIntAttdef("test/marks");
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    // The lists for A are the block's six faces and twelve edges; those for B and C are taken
    // after each cut, before the matching mark.
    const auto facesA = list(GM_BODY_ask_faces, block);
    const auto edgesA = list(GM_BODY_ask_edges, block);
    GM_tag_t attr = tagWith(facesA[0], d, 1);
    GM_tag_t markA = 0, markB = 0, markC = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(part, &markA), GM_ERR_OK);

    // One pocket adds five faces, four walls and a floor: 6 become 11 here and 16 after the second
    // cut.
    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 4, 1, 2, 10, 3), GM_ERR_OK);
    const int two = 2;
    // Set between marks A and B, so the attribute must read 1 at A and 2 at B.
    GM_ATTRIB_set_ints(attr, 0, 1, &two);
    const auto facesB = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(facesB.size(), 11u);
    ASSERT_EQ(GM_PARTITION_make_pmark(part, &markB), GM_ERR_OK);

    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 4, 5, 2, 10, 3), GM_ERR_OK);
    const auto facesC = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(facesC.size(), 16u);
    ASSERT_EQ(GM_PARTITION_make_pmark(part, &markC), GM_ERR_OK);
    // A face that the second cut created. It must be alive at C and dead at A and B, which makes
    // it a quick sign of the state the body is in.
    const GM_tag_t newest = facesC.back();

    double mass = 0;
    // The order is A, then C, then B: back past two marks, forward over both, then back by one.
    // Going to an early mark therefore must not discard the later ones.
    ASSERT_EQ(GM_PMARK_goto(markA), GM_ERR_OK);
    EXPECT_EQ(list(GM_BODY_ask_faces, block), facesA);
    EXPECT_EQ(list(GM_BODY_ask_edges, block), edgesA);
    EXPECT_EQ(valueOf(facesA[0], d), 1);
    GM_TEST_ask_mass(block, &mass);
    EXPECT_NEAR(mass, 1000.0, 1e-6);
    EXPECT_EQ(cls(newest), -GM_ERR_bad_tag);

    ASSERT_EQ(GM_PMARK_goto(markC), GM_ERR_OK);  // forward again
    EXPECT_EQ(list(GM_BODY_ask_faces, block), facesC);
    EXPECT_EQ(cls(newest), GM_CLASS_face);
    GM_TEST_ask_mass(block, &mass);
    // Each pocket takes away 12, so two leave 1000 - 24 = 976.
    EXPECT_NEAR(mass, 1000.0 - 24.0, 1e-6);

    ASSERT_EQ(GM_PMARK_goto(markB), GM_ERR_OK);
    EXPECT_EQ(list(GM_BODY_ask_faces, block), facesB);
    EXPECT_EQ(valueOf(facesA[0], d), 2);
    EXPECT_EQ(cls(newest), -GM_ERR_bad_tag);
    // An operation from the state gone back to keeps that state's tags.
    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 4, 5, 2, 10, 3), GM_ERR_OK);
    const auto again = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(again.size(), 16u);
    for (GM_tag_t f : facesB) EXPECT_NE(std::find(again.begin(), again.end(), f), again.end()) << f;
    for (GM_tag_t f : again) {  // the new faces have new tags: never reused
        if (std::find(facesB.begin(), facesB.end(), f) == facesB.end()) {
            // Mark C still holds the faces of the first run of this cut, so a repeated tag would
            // name two different faces.
            EXPECT_GT(f, newest);
        }
    }

    // Deleting marks leaves the others exact.
    ASSERT_EQ(GM_PMARK_delete(markB), GM_ERR_OK);
    // With B and C gone, A must still restore on its own and not lean on states stored with the
    // later marks.
    ASSERT_EQ(GM_PMARK_delete(markC), GM_ERR_OK);
    ASSERT_EQ(GM_PMARK_goto(markA), GM_ERR_OK);
    EXPECT_EQ(list(GM_BODY_ask_faces, block), facesA);
    EXPECT_EQ(valueOf(facesA[0], d), 1);
    EXPECT_EQ(GM_PMARK_goto(markC), GM_ERR_bad_tag);
    GM_PMARK_delete(markA);
}

// Tags are never reused, so a session hands out new ones on every
// regeneration; what it keeps to find a tag's table must not grow with them.
TEST(GmEntity, RepeatedRegenerationKeepsTagBookkeepingFlat) {
    // Each round goes back to the plain block, cuts the same pocket, tags a face and swaps one
    // mark for another, so the live entities are the same in number after every round while tags
    // keep rising.
    GM_tag_t part = freshPartition();
    GM_tag_t d = entityIntAttdef("test/regen");
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    GM_tag_t start = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(part, &start), GM_ERR_OK);
    int first = 0, entries = 0;
    GM_tag_t firstPocketFace = 0, lastMark = 0;
    for (int round = 1; round <= 40; ++round) {
        // This drops the previous round's pocket and its attribute, so the face count is 11 each
        // time and does not climb by five.
        ASSERT_EQ(GM_PMARK_goto(start), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 4, 1, 2, 10, 3), GM_ERR_OK);
        const auto faces = list(GM_BODY_ask_faces, block);
        ASSERT_EQ(faces.size(), 11u);
        tagWith(faces.back(), d, round);
        // a session-wide entity made between the partition's own
        GM_tag_t mark = 0;
        ASSERT_EQ(GM_PARTITION_make_pmark(part, &mark), GM_ERR_OK);
        // The first round has no earlier mark to remove. Later rounds make the new mark before
        // deleting the old one, and each round ends with start and one other mark alive.
        if (lastMark) {
            ASSERT_EQ(GM_PMARK_delete(lastMark), GM_ERR_OK);
        }
        lastMark = mark;
        if (round == 1) {
            firstPocketFace = faces.back();
            // Taken at the end of the first full round, when the live entities match those after
            // any later round. That is why the final count can be required to be equal and not
            // just small.
            ASSERT_EQ(GM_TEST_tag_bookkeeping(&first), GM_ERR_OK);
        }
    }
    ASSERT_EQ(GM_TEST_tag_bookkeeping(&entries), GM_ERR_OK);
    EXPECT_EQ(entries, first);
    // Every tag still answers what it is.
    const auto faces = list(GM_BODY_ask_faces, block);
    // The value is the number of the last round, so the attribute read is the one from round 40
    // and not a leftover.
    EXPECT_EQ(valueOf(faces.back(), d), 40);
    // This face went when round 2 returned to start; its tag must still be known as dead although
    // many newer ones have been issued.
    EXPECT_EQ(cls(firstPocketFace), -GM_ERR_bad_tag);
    EXPECT_EQ(cls(lastMark), GM_CLASS_pmark);
    EXPECT_EQ(cls(start), GM_CLASS_pmark);
    EXPECT_EQ(cls(d), GM_CLASS_attdef);
    EXPECT_EQ(cls(part), GM_CLASS_partition);
    double mass = 0;
    GM_TEST_ask_mass(block, &mass);
    // One pocket remains, whatever the number of rounds: 1000 - 12 = 988.
    EXPECT_NEAR(mass, 1000.0 - 12.0, 1e-6);
    // The first mark must still lead back to the plain six-faced block after forty rounds of use.
    ASSERT_EQ(GM_PMARK_goto(start), GM_ERR_OK);
    EXPECT_EQ(list(GM_BODY_ask_faces, block).size(), 6u);
    GM_PMARK_delete(lastMark);
    GM_PMARK_delete(start);
}

// Two equal blocks must have different, positive identifiers. The second half separates geometry
// from topology: the surface under a face counts as a surface, the face itself does not.
TEST(GmEntity, IdentifiersAndSurfaceTest) {
    freshPartition();
    GM_tag_t a = 0, b = 0;
    GM_TEST_make_block(1, 1, 1, &a);
    GM_TEST_make_block(1, 1, 1, &b);
    int ia = 0, ib = 0;
    GM_ENTITY_ask_identifier(a, &ia);
    GM_ENTITY_ask_identifier(b, &ib);
    EXPECT_GT(ia, 0);
    EXPECT_NE(ia, ib);
    GM_tag_t f = 0, s = 0;
    GM_BODY_ask_first_face(a, &f);
    GM_FACE_ask_surf(f, &s);
    GM_logical_t is = 0;
    GM_ENTITY_is_surf(s, &is);
    EXPECT_EQ(is, 1);
    GM_ENTITY_is_surf(f, &is);
    EXPECT_EQ(is, 0);
}

// In a closed shell each edge is used once each way: its two fins have
// opposite senses.
TEST(GmEntity, FinsOfAnEdgeRunOppositeWays) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 3, 4, &block), GM_ERR_OK);
    int checked = 0;
    // The fins are checked in two ways, by their own sense and by the sense reported with their
    // geometry; within each pair the answers must differ.
    for (GM_tag_t edge : list(GM_BODY_ask_edges, block)) {
        const auto fins = list(GM_EDGE_ask_fins, edge);
        ASSERT_EQ(fins.size(), 2u);
        GM_logical_t a = 0, b = 0;
        ASSERT_EQ(GM_FIN_is_positive(fins[0], &a), GM_ERR_OK);
        ASSERT_EQ(GM_FIN_is_positive(fins[1], &b), GM_ERR_OK);
        EXPECT_NE(a, b) << "edge " << edge;
        // The same read through the fins' geometry: one runs along the
        // edge's curve, the other against it.
        GM_logical_t senseA = 0, senseB = 0;
        GM_tag_t curveA = 0, curveB = 0;
        GM_interval_t ia{}, ib{};
        ASSERT_EQ(GM_FIN_ask_geometry(fins[0], 1, &curveA, nullptr, nullptr, &ia, &senseA), GM_ERR_OK);
        ASSERT_EQ(GM_FIN_ask_geometry(fins[1], 1, &curveB, nullptr, nullptr, &ib, &senseB), GM_ERR_OK);
        // Both fins must name the same curve, otherwise opposite senses would say nothing about
        // their directions relative to each other.
        EXPECT_EQ(curveA, curveB);
        EXPECT_NE(senseA, senseB) << "edge " << edge;
        ++checked;
    }
    // A block has twelve edges; the count keeps the test from passing on an empty list, where the
    // loop would check nothing.
    EXPECT_EQ(checked, 12);
}
