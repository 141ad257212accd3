// Entity-level clashes of two blocks and the coincidence of faces.

#include <gmkernel/gm_clash.h>

#include <cmath>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// The body of a face, edge or vertex.
GM_tag_t bodyOfClashEntity(GM_tag_t e) {
    // Any other class, a body included, gives 0, so a comparison with a real body then fails.
    int cls = 0;
    GM_tag_t owner = 0;
    EXPECT_EQ(GM_ENTITY_ask_class(e, &cls), GM_ERR_OK);
    if (cls == GM_CLASS_face) GM_FACE_ask_body(e, &owner);
    else if (cls == GM_CLASS_edge) GM_EDGE_ask_body(e, &owner);
    else if (cls == GM_CLASS_vertex) GM_VERTEX_ask_body(e, &owner);
    return owner;
}

// The flags any and inside are checked both ways. The flags coincide and cross are checked only
// when true, so a false there does not forbid that kind of clash.
struct EntityClashCase {
    const char* name;
    double x0, y0, z0, d;  // the tool block against the target [0, 10]^3
    bool any;              // some clash at all
    bool coincide;         // a pair of faces on one plane (planes that only
                           // meet at a boundary may be named as well)
    bool cross;            // faces meeting along section curves (also where
                           // faces meet only along a boundary edge)
    bool inside;           // the one GM_CLASH_inside
};

// Copies the clashes into a vector before the kernel's array is released, so callers have nothing
// to free. The tolerance is fixed at 1e-5, far below the gaps and overlaps in the cases.
std::vector<GM_CLASH_entity_t> entityClashesOf(GM_tag_t target, GM_tag_t tool) {
    int n = 0;
    GM_CLASH_entity_t* c = nullptr;
    EXPECT_EQ(GM_BODY_clash_entities(target, tool, 1e-5, &n, &c), GM_ERR_OK);
    std::vector<GM_CLASH_entity_t> out(c, c + n);
    GM_MEMORY_free(c);
    return out;
}

bool hasClashKind(const std::vector<GM_CLASH_entity_t>& clashes, int kind) {
    for (const auto& c : clashes)
        if (c.type == kind) return true;
    return false;
}

TEST(OpsEntityClash, KindsOfMeetingPlace) {
    // The tool is a cube of side d with its low corner at the given point. Half overlapping spans
    // x from 5 to 15, so it shares the planes of y and z with the target while its x = 5 face cuts
    // through. Inside spans 2 to 5 and around spans -1 to 11, so in neither do the boundaries
    // touch.
    for (const EntityClashCase& c : {
             EntityClashCase{"apart", 20, 20, 20, 10, false, false, false, false},
             EntityClashCase{"sharing a face", 10, 0, 0, 10, true, true, false, false},
             EntityClashCase{"half overlapping", 5, 0, 0, 10, true, true, true, false},
             EntityClashCase{"touching on an edge", 10, 10, 0, 10, true, false, false, false},
             EntityClashCase{"touching at a corner", 10, 10, 10, 10, true, false, false, false},
             EntityClashCase{"inside", 2, 2, 2, 3, true, false, false, true},
             EntityClashCase{"around", -1, -1, -1, 12, true, false, false, true},
         }) {
        SCOPED_TRACE(c.name);
        const GM_tag_t target = box(0, 0, 0, 10, 10, 10);
        const GM_tag_t tool = box(c.x0, c.y0, c.z0, c.d, c.d, c.d);
        const std::vector<GM_CLASH_entity_t> clashes = entityClashesOf(target, tool);
        EXPECT_EQ(!clashes.empty(), c.any);
        if (c.coincide) {
            EXPECT_TRUE(hasClashKind(clashes, GM_CLASH_faces_coincide));
        }
        if (c.cross) {
            EXPECT_TRUE(hasClashKind(clashes, GM_CLASH_faces_cross));
        }
        // Edges of the one meet edges of the other wherever they touch.
        if (c.any && !c.inside) {
            // Either kind is enough, because a touch at a corner brings vertices together while a
            // touch along a side brings edges together.
            EXPECT_TRUE(hasClashKind(clashes, GM_CLASH_on_edge) || hasClashKind(clashes, GM_CLASH_vertices_meet));
        }
        EXPECT_EQ(hasClashKind(clashes, GM_CLASH_inside), c.inside);
        // One clash stands for the whole containment and names the two bodies in the order of the
        // call. It reads the same whether the tool is within the target or around it.
        if (c.inside) {
            ASSERT_EQ(clashes.size(), 1u);
            EXPECT_EQ(clashes[0].target_entity, target);
            EXPECT_EQ(clashes[0].tool_entity, tool);
        }
        // Every entity named lies in its own body; nothing changed.
        for (const auto& k : clashes) {
            // An inside clash names bodies, for which bodyOfClashEntity gives 0, so it must be
            // passed over here.
            if (k.type == GM_CLASH_inside) continue;
            EXPECT_EQ(bodyOfClashEntity(k.target_entity), target);
            EXPECT_EQ(bodyOfClashEntity(k.tool_entity), tool);
        }
        EXPECT_NEAR(amount(target), 1000.0, 1e-9);
        EXPECT_EQ(faces(target).size(), 6u);
    }
}

TEST(OpsEntityClash, SharedFaceIsNamedOnBothSides) {
    const GM_tag_t target = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t tool = box(10, 0, 0, 10, 10, 10);
    const std::vector<GM_CLASH_entity_t> clashes = entityClashesOf(target, tool);
    bool found = false;
    for (const auto& c : clashes)
        if (c.type == GM_CLASH_faces_coincide && c.target_entity == faceAt(target, 10, 5, 5) &&
            c.tool_entity == faceAt(tool, 10, 5, 5))
            found = true;
    EXPECT_TRUE(found);
}

TEST(OpsEntityClash, RefusesBadInput) {
    const GM_tag_t target = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t tool = box(10, 0, 0, 10, 10, 10);
    // Starts at -1 so that the check for 0 shows that a refused call still resets the count.
    int n = -1;
    GM_CLASH_entity_t* c = nullptr;
    EXPECT_EQ(GM_BODY_clash_entities(target, target, 0, &n, &c), GM_ERR_bad_argument);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(GM_BODY_clash_entities(target, tool, std::nan(""), &n, &c), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_clash_entities(target, tool, -1e-5, &n, &c), GM_ERR_bad_argument);
    // A face in place of the tool body is refused for its tag, not as a bad argument. After all
    // four refusals the array pointer must still be null.
    EXPECT_EQ(GM_BODY_clash_entities(target, faceAt(tool, 10, 5, 5), 0, &n, &c), GM_ERR_bad_tag);
    EXPECT_EQ(c, nullptr);
}

TEST(OpsFaceCoincidence, SurfaceSenseAndSharedArea) {
    const GM_tag_t a = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t touching = box(10, 0, 0, 10, 10, 10);   // shares x = 10
    const GM_tag_t half = box(5, 0, 0, 10, 10, 10);        // y = 0 planes overlap on [5, 10]
    const GM_tag_t beside = box(10, 20, 0, 10, 10, 10);    // x = 10 plane, no shared area
    const GM_tag_t thin = box(10, 2, 2, 1, 2, 2);          // a small face inside a's x = 10 face
    struct Pair {
        const char* name;
        GM_tag_t f, g;
        int result;
    };
    // The sense follows the outward normals: a looks along +x at x = 10 and its neighbour along
    // -x, so they are opposite, while the two y = 0 faces both look along -y. A shared plane is
    // not enough: the face of beside starts at y = 20, clear of a's end at 10, and gives 0. The
    // small face is tried in both orders because the answer must not depend on which face is
    // larger.
    for (const Pair& p : {
             Pair{"faces against each other", faceAt(a, 10, 5, 5), faceAt(touching, 10, 5, 5),
                  GM_FACE_coincident_opposite},
             Pair{"faces side by side", faceAt(a, 5, 0, 5), faceAt(half, 10, 0, 5), GM_FACE_coincident_same},
             Pair{"one plane, apart", faceAt(a, 10, 5, 5), faceAt(beside, 10, 25, 5), 0},
             Pair{"small face within", faceAt(a, 10, 5, 5), faceAt(thin, 10, 3, 3), GM_FACE_coincident_opposite},
             Pair{"small face within, other way", faceAt(thin, 10, 3, 3), faceAt(a, 10, 5, 5),
                  GM_FACE_coincident_opposite},
             Pair{"square faces", faceAt(a, 10, 5, 5), faceAt(a, 5, 10, 5), 0},
             Pair{"parallel planes", faceAt(a, 0, 5, 5), faceAt(a, 10, 5, 5), 0},
         }) {
        SCOPED_TRACE(p.name);
        // Starts at -1 so that a result the call never wrote cannot pass for the 0 of faces that
        // do not coincide.
        int result = -1;
        ASSERT_EQ(GM_FACE_is_coincident(p.f, p.g, 1e-5, &result), GM_ERR_OK);
        EXPECT_EQ(result, p.result);
    }
    int result = -1;
    // A body in place of a face is refused for its tag. The next call gives one face twice, which
    // are valid tags, so the tolerance that is not a number is what gets refused.
    EXPECT_EQ(GM_FACE_is_coincident(a, faceAt(a, 0, 5, 5), 1e-5, &result), GM_ERR_bad_tag);
    EXPECT_EQ(GM_FACE_is_coincident(faceAt(a, 0, 5, 5), faceAt(a, 0, 5, 5), std::nan(""), &result),
              GM_ERR_bad_argument);
}

}  // namespace
