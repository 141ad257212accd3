#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_face_roles.h>
#include <namingsvc/nm_path_entity.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include "tag_lists.h"
#include "test_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace tbhost;

namespace {

// The planar face of the body whose plane passes through x = value with
// its normal along x (0 when none).
int faceAtX(int body, double x) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_tag_t surf = 0;
        GM_PLANE_sf_t sf{};
        if (GM_FACE_ask_surf(f, &surf) != GM_ERR_OK || GM_PLANE_ask(surf, &sf) != GM_ERR_OK) continue;
        const double* n = sf.basis_set.axis.coord;
        if (std::fabs(std::fabs(n[0]) - 1) < 1e-9 && std::fabs(sf.basis_set.location.coord[0] - x) < 1e-9) return f;
    }
    return 0;
}

std::vector<std::uint8_t> pathBytesOf(int entity) {
    NmPath* path = nullptr;
    EXPECT_EQ(NmCreateEntityPath(entity, NmGetOwningBody(entity), nullptr, &path, nullptr, 1), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    EXPECT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
    std::vector<std::uint8_t> out(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}

std::vector<int> resolve(const std::vector<std::uint8_t>& bytes, int body) {
    NmPath* path = nullptr;
    EXPECT_EQ(NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), nullptr, &path, 0, 0), S_OK);
    TAG_LIST bodies, found;
    bodies.Add(body);
    NmResolvePath(path, &bodies, nullptr, &found, 0, 0, 0, 0, 0, 1);
    NmFreePath(path);
    return std::vector<int>(found.Data(), found.Data() + found.Count());
}

class Naming : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestFeatures();
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        FsClearPostings();
    }
    ComPtr<HostDocument> doc_;
};

// An extruded block: a 10 x 20 rectangle in the xy plane, extruded by
// distance along +z, as a base feature.
struct Block {
    ComPtr<HostFeature> feature;
    ComPtr<HostProfile> profile;
    IJValue* distance = nullptr;
};

Block makeBlock(HostDocument* doc, double distance) {
    Block b;
    b.feature = doc->AddFeature("Extrude", 3, 8);
    b.profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    b.profile->Rectangle(10, 20);
    auto args = std::make_unique<ArgTable>(kTestExtrudeInputs);
    args->Set(0, b.feature->GetUnknown(), IJFeature::iid)
        .Absent(1, IJBodyOwner::iid)
        .Set(2, static_cast<IJProfile*>(b.profile.Get()), IJProfile::iid)
        .Value(3, distance);
    b.distance = args->ValueAt(3);
    b.feature->SetRecompute("TestExtrudeFunction", std::move(args));
    return b;
}

TEST_F(Naming, SideFacePathSurvivesRegenerationWithANewDistance) {
    Block b = makeBlock(doc_.Get(), 5.0);
    RecomputeResult r = doc_->Recompute(b.feature.Get());
    ASSERT_EQ(r.status, S_OK);
    ASSERT_EQ(r.postings, 1);
    int body = doc_->Part()->Body();
    ASSERT_NE(body, 0);
    double volume = 0;
    GM_TEST_ask_mass(body, &volume);
    EXPECT_NEAR(volume, 10 * 20 * 5, 1e-6);

    // The side face swept from the rectangle's right side (x = 10).
    int side = faceAtX(body, 10);
    ASSERT_NE(side, 0);
    std::vector<std::uint8_t> stored = pathBytesOf(side);

    // The stored bytes load back unchanged.
    {
        NmPath* path = nullptr;
        ASSERT_EQ(NmLoadPath(static_cast<int>(stored.size()), stored.data(), nullptr, &path, 0, 0), S_OK);
        int length = 0;
        unsigned char* bytes = nullptr;
        ASSERT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + length), stored);
        NmFreePathBytes(bytes);
        NmFreePath(path);
    }
    EXPECT_EQ(resolve(stored, body), std::vector<int>{side});

    // The distance changes and the feature regenerates: a new body.
    ASSERT_EQ(b.distance->SetValue(8.0), S_OK);
    r = doc_->Regenerate(b.feature.Get());
    ASSERT_EQ(r.status, S_OK);
    int body2 = doc_->Part()->Body();
    GM_TEST_ask_mass(body2, &volume);
    EXPECT_NEAR(volume, 10 * 20 * 8, 1e-6);
    int side2 = faceAtX(body2, 10);
    ASSERT_NE(side2, 0);
    EXPECT_EQ(resolve(stored, body2), std::vector<int>{side2});
    // Other sides are other faces: the path names one face only.
    EXPECT_NE(resolve(pathBytesOf(faceAtX(body2, 0)), body2), std::vector<int>{side2});
}

TEST_F(Naming, EdgePathByItsFacesSurvivesRegeneration) {
    Block b = makeBlock(doc_.Get(), 5.0);
    ASSERT_EQ(doc_->Recompute(b.feature.Get()).status, S_OK);
    int body = doc_->Part()->Body();
    int side = faceAtX(body, 10);
    // An edge without names of its own: described by the faces around it.
    int edge = 0;
    for (int e : AskTags(GM_FACE_ask_edges, side)) {
        NmRemoveNames(e, 1);
        if (!edge) edge = e;
    }
    ASSERT_NE(edge, 0);
    std::vector<int> faces = AskTags(GM_EDGE_ask_faces, edge);
    ASSERT_EQ(faces.size(), 2u);
    std::vector<std::uint8_t> stored = pathBytesOf(edge);
    EXPECT_EQ(resolve(stored, body), std::vector<int>{edge});

    b.distance->SetValue(3.0);
    ASSERT_EQ(doc_->Regenerate(b.feature.Get()).status, S_OK);
    int body2 = doc_->Part()->Body();
    std::vector<int> again = resolve(stored, body2);
    ASSERT_EQ(again.size(), 1u);
    // The edge found lies between the regenerated side face and the face
    // that corresponds to the other one.
    std::vector<int> faces2 = AskTags(GM_EDGE_ask_faces, again[0]);
    EXPECT_NE(std::find(faces2.begin(), faces2.end(), faceAtX(body2, 10)), faces2.end());
}

TEST_F(Naming, NamesOfAFeatureAndTheirIds) {
    Block b = makeBlock(doc_.Get(), 2.0);
    ASSERT_EQ(doc_->Recompute(b.feature.Get()).status, S_OK);
    int body = doc_->Part()->Body();
    int fid = b.feature->NamingId();
    TAG_LIST faces;
    ASSERT_EQ(NmAskFacesOfFeature(body, fid, &faces), S_OK);
    EXPECT_EQ(faces.ValidCount(), 6);  // four sides and two caps
    int side = faceAtX(body, 10);
    int kind = 0;
    EXPECT_EQ(NmAskNameKind(side, &kind), 0);
    EXPECT_EQ(kind, NmRoleSideFace);
    int ids[1] = {0}, count = 0;
    int* overflow = nullptr;
    EXPECT_EQ(NmAskNameIds(side, ids, 1, 0, &overflow, &count), 0);
    EXPECT_GE(count, 1);
    EXPECT_GT(ids[0], 0);
    if (count > 1) {
        ASSERT_NE(overflow, nullptr);
        EXPECT_EQ(overflow[0], ids[0]);
    }
    NmFreeIdArray(overflow);
    EXPECT_TRUE(NmIsNamed(side));
    EXPECT_TRUE(NmHasUsableName(side));
    EXPECT_EQ(NmGetOwningBody(side), body);

    // All faces are named: the check passes; a face stripped of its names fails.
    TAG_LIST bodies;
    bodies.Add(body);
    NmCheckResult check;
    ASSERT_EQ(NmValidateBodyNames(&bodies, 3, doc_->Domain(), &check), S_OK);
    ASSERT_EQ(check.count, 6);
    for (int i = 0; i < check.count; ++i) EXPECT_EQ(check.items[i].valid, 1);
    NmFreeCheckResult(&check);
    NmRemoveNames(side, 1);
    ASSERT_EQ(NmValidateBodyNames(&bodies, 3, doc_->Domain(), &check), S_OK);
    int invalid = 0;
    for (int i = 0; i < check.count; ++i) invalid += check.items[i].valid == 0;
    EXPECT_EQ(invalid, 1);
    NmFreeCheckResult(&check);
}

namespace {

// The planar face of the body that lies in the plane coordinate[axis] = value
// with its normal along that axis (0 when none).
int faceOnPlane(int body, int axis, double value) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_tag_t surf = 0;
        GM_PLANE_sf_t sf{};
        if (GM_FACE_ask_surf(f, &surf) != GM_ERR_OK || GM_PLANE_ask(surf, &sf) != GM_ERR_OK) continue;
        if (std::fabs(std::fabs(sf.basis_set.axis.coord[axis]) - 1) < 1e-9 &&
            std::fabs(sf.basis_set.location.coord[axis] - value) < 1e-9)
            return f;
    }
    return 0;
}

// The first name id as the callers ask it (capacity 1, first only); the
// count goes to *count.
int firstId(int entity, int* count) {
    int id = 12345;
    EXPECT_EQ(NmAskNameIds(entity, &id, 1, 1, nullptr, count), 0);
    return id;
}

}  // namespace

// The faces of a block swept from the rectangle's elements 1 to 4 (bottom,
// right, top, left) answer those element ids, its caps the cap id, before
// and after a regeneration with another distance; names that are not made
// from an element answer ids from the other range.
TEST_F(Naming, NameIdsAreTheElementIdsTheNamesWereMadeFrom) {
    Block b = makeBlock(doc_.Get(), 5.0);
    struct Row {
        const char* face;
        int axis;
        double at;  // < 0: the far cap, at the distance
        int id;
    };
    const Row rows[] = {
        {"side of element 1", 1, 0.0, 1},   {"side of element 2", 0, 10.0, 2}, {"side of element 3", 1, 20.0, 3},
        {"side of element 4", 0, 0.0, 4},   {"bottom cap", 2, 0.0, NmCapNameId}, {"top cap", 2, -1.0, NmCapNameId},
    };
    for (double distance : {5.0, 8.0}) {
        if (distance != 5.0) {
            ASSERT_EQ(b.distance->SetValue(distance), S_OK);
            ASSERT_EQ(doc_->Regenerate(b.feature.Get()).status, S_OK);
        } else {
            ASSERT_EQ(doc_->Recompute(b.feature.Get()).status, S_OK);
        }
        const int body = doc_->Part()->Body();
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.face << ", distance " << distance);
            const int face = faceOnPlane(body, row.axis, row.at < 0 ? distance : row.at);
            ASSERT_NE(face, 0);
            int count = 0;
            EXPECT_EQ(firstId(face, &count), row.id);
            EXPECT_EQ(count, 1);
        }
        // The result body's name is no element's.
        int count = 0;
        EXPECT_GE(firstId(body, &count), NmFirstNonElementId);
    }
}

TEST_F(Naming, UnnamedAndNonElementIds) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const std::vector<int> f = AskTags(GM_BODY_ask_faces, block);
    const std::vector<int> e = AskTags(GM_BODY_ask_edges, block);

    // Unnamed: no ids and -1 where the first would go; no room: untouched.
    int count = 7;
    EXPECT_EQ(firstId(e[0], &count), NmNoNameId);
    EXPECT_EQ(count, 0);
    int untouched = 12345;
    EXPECT_EQ(NmAskNameIds(e[0], &untouched, 0, 1, nullptr, &count), 0);
    EXPECT_EQ(untouched, 12345);
    EXPECT_LT(NmAskNameIds(0, &untouched, 1, 1, nullptr, &count), 0);

    // A profile edge answers the id it was given, 0 and carried ids included;
    // a negative id would read as "unnamed" and is refused.
    for (int id : {3, 0, NmFirstNonElementId + 5}) {
        NmRemoveNames(e[1], 1);
        ASSERT_EQ(NmNameProfileEdge(nullptr, e[1], id, 7), S_OK);
        EXPECT_EQ(firstId(e[1], &count), id);
    }
    EXPECT_EQ(NmNameProfileEdge(nullptr, e[2], -1, 7), E_INVALIDARG);
    // A side face named from that edge answers the same id.
    ASSERT_EQ(NmNameSideFace(nullptr, e[1], f[0], 7, block), S_OK);
    EXPECT_EQ(firstId(f[0], &count), NmFirstNonElementId + 5);
    // An edge without any name names no side face.
    EXPECT_LT(NmNameSideFace(nullptr, e[3], f[1], 7, block), 0);

    // Bound, modified and copied names take ids outside the element range.
    const unsigned char key[] = {0x01, 0x01, 3, 0, 0, 0};
    ASSERT_EQ(NmCreateBoundName(nullptr, f[2], "JMLoftAndSweepBindFunc", GUID_NULL, 7, 6, key, 1, block), S_OK);
    EXPECT_GE(firstId(f[2], &count), NmFirstNonElementId);
    // The stored key reads back as it was given, by bind function and index.
    {
        const unsigned char second[] = {9, 8};
        ASSERT_EQ(NmCreateBoundName(nullptr, f[2], "JMLoftAndSweepBindFunc", GUID_NULL, 7, 2, second, 1, block), S_OK);
        struct Read {
            const char* bind;
            int index;
            HRESULT hr;
            std::vector<unsigned char> bytes;
        };
        const Read reads[] = {
            {"JMLoftAndSweepBindFunc", 0, S_OK, {0x01, 0x01, 3, 0, 0, 0}},
            {"JMLoftAndSweepBindFunc", 1, S_OK, {9, 8}},
            {"JMLoftAndSweepBindFunc", 2, S_FALSE, {}},
            {"DraftBndFunc", 0, S_FALSE, {}},
            {"JMLoftAndSweepBindFunc", -1, E_INVALIDARG, {}},
        };
        for (const Read& r : reads) {
            int length = -1;
            unsigned char* bytes = nullptr;
            EXPECT_EQ(NmAskBoundNameKey(f[2], r.bind, r.index, &length, &bytes), r.hr) << r.bind << r.index;
            EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + (bytes ? length : 0)), r.bytes) << r.bind << r.index;
            NmFreeBoundNameKey(bytes);
        }
        int length = 0;
        EXPECT_EQ(NmAskBoundNameKey(f[2], "JMLoftAndSweepBindFunc", 0, &length, nullptr), E_POINTER);
    }
    ASSERT_EQ(NmNameModifiedFace(nullptr, f[3], f[0], 7, 1, block), S_OK);
    EXPECT_GE(firstId(f[3], &count), NmFirstNonElementId);
    int copyFeature = 9;
    ASSERT_EQ(NmNameCopiedBody(block, 0, nullptr, &copyFeature, 0, 0), S_OK);
    EXPECT_GE(firstId(block, &count), NmFirstNonElementId);
}

// Element keys become name ids, so a profile whose keys leave the element
// range makes no named wire.
TEST_F(Naming, ProfileKeysOutsideTheElementRangeAreRefused) {
    for (int key : {-1, static_cast<int>(NmFirstNonElementId)}) {
        SCOPED_TRACE(key);
        ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({0, 0, 0}, {1, 0, 0}, key).Line({1, 0, 0}, {0, 1, 0}).Line({0, 1, 0}, {0, 0, 0});
        int wire = 0;
        EXPECT_EQ(NmCreateNamedProfileWire(doc_->Domain(), static_cast<IJProfile*>(p.Get()), nullptr, &wire, 1, 0,
                                           0, 0),
                  E_INVALIDARG);
        EXPECT_EQ(wire, 0);
    }
}

// A line split by the host, and one of its pieces split again: every piece
// answers the first line's id, the pieces' paths find each piece alone, and
// a split point off the line splits nothing.
TEST_F(Naming, PiecesOfASplitLineAnswerItsIdAndStayApart) {
    ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Line({0, 0, 0}, {4, 0, 0}).Line({4, 0, 0}, {4, 3, 0}).Line({4, 3, 0}, {0, 0, 0});
    const int a = p->SplitLine(1, {2, 0, 0});
    const int b = p->SplitLine(a, {3, 0, 0});
    ASSERT_EQ(a, 4);
    ASSERT_EQ(b, 5);
    EXPECT_EQ(p->ParentOf(a), 1);
    EXPECT_EQ(p->ParentOf(b), 1);
    EXPECT_EQ(p->ParentOf(1), 0);
    for (const tagGPosition& off : {tagGPosition{4, 1, 1}, tagGPosition{4, 0, 0}, tagGPosition{7, 0, 0}})
        EXPECT_EQ(p->SplitLine(1, off), 0);
    int wire = 0;
    ASSERT_EQ(NmCreateNamedProfileWire(doc_->Domain(), static_cast<IJProfile*>(p.Get()), nullptr, &wire, 1, 0, 0, 0),
              S_OK);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 5u);
    int onX = 0;
    for (int e : edges) {
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(e, &box), GM_ERR_OK);
        int count = 0;
        const int id = firstId(e, &count);
        if (std::fabs(box.coord[1]) < 1e-9 && std::fabs(box.coord[4]) < 1e-9) {
            ++onX;
            EXPECT_EQ(id, 1) << "piece from x = " << box.coord[0];
            EXPECT_EQ(resolve(pathBytesOf(e), wire), std::vector<int>{e}) << "piece from x = " << box.coord[0];
        } else {
            EXPECT_EQ(id, box.coord[0] > 4 - 1e-9 ? 2 : 3);
        }
    }
    EXPECT_EQ(onX, 3);
    GM_ENTITY_delete(1, &wire);
}

// A bound name whose key lists the name ids of the faces an edge was made
// from is made alike in the next regeneration, so a stored path to it finds
// the regenerated edge.
TEST_F(Naming, BoundNameFromNameIdsResolvesAfterRegeneration) {
    Block b = makeBlock(doc_.Get(), 5.0);
    ASSERT_EQ(doc_->Recompute(b.feature.Get()).status, S_OK);
    const int fid = b.feature->NamingId();
    // The edge between the sides of elements 1 and 2, named from their ids.
    auto nameCorner = [&](int body) {
        const int a = faceOnPlane(body, 1, 0.0), c = faceOnPlane(body, 0, 10.0);
        std::vector<unsigned char> key{0x01};
        for (int face : {a, c}) {
            int count = 0;
            const int id = firstId(face, &count);
            key.push_back(0x01);
            for (int i = 0; i < 4; ++i) key.push_back(static_cast<unsigned char>(static_cast<unsigned>(id) >> (8 * i)));
        }
        for (int edge : AskTags(GM_FACE_ask_edges, a)) {
            std::vector<int> faces = AskTags(GM_EDGE_ask_faces, edge);
            if (std::find(faces.begin(), faces.end(), c) == faces.end()) continue;
            NmRemoveNames(edge, 1);
            EXPECT_EQ(NmCreateBoundName(doc_->Domain(), edge, "JMLoftAndSweepBindFunc", GUID_NULL, fid,
                                        static_cast<int>(key.size()), key.data(), 1, body),
                      S_OK);
            return edge;
        }
        return 0;
    };
    const int edge = nameCorner(doc_->Part()->Body());
    ASSERT_NE(edge, 0);
    const std::vector<std::uint8_t> stored = pathBytesOf(edge);
    ASSERT_EQ(b.distance->SetValue(8.0), S_OK);
    ASSERT_EQ(doc_->Regenerate(b.feature.Get()).status, S_OK);
    const int body2 = doc_->Part()->Body();
    const int edge2 = nameCorner(body2);
    ASSERT_NE(edge2, 0);
    EXPECT_EQ(resolve(stored, body2), std::vector<int>{edge2});
}

// Faces the naming gives fallback names are keyed by the names their
// neighbours had before, whatever order the faces come in: the four sides of
// a block whose top alone is named share one key and are told apart by
// where they lie.
TEST(NamingFallback, KeysOfUnnamedFacesDoNotFollowTheirOrder) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);  // x, y, z from 0 to 1
    const int top = faceOnPlane(block, 2, 1.0), bottom = faceOnPlane(block, 2, 0.0);
    ASSERT_EQ(NmNameTopCap(nullptr, top, 7, block), S_OK);
    ASSERT_EQ(NmNameResultBody(nullptr, block, 7, 1, 1), S_OK);
    GM_tag_t def = 0;
    ASSERT_EQ(GM_ATTDEF_find("TB_NAME", &def), GM_ERR_OK);
    auto keyOf = [&](int face) {
        GM_tag_t a = 0;
        EXPECT_EQ(GM_ENTITY_ask_first_attrib(face, def, &a), GM_ERR_OK);
        int n = 0;
        int* v = nullptr;
        EXPECT_EQ(GM_ATTRIB_ask_ints(a, 0, &n, &v), GM_ERR_OK);
        std::pair<int, int> k = n == 4 && v[1] == NmRoleEntity ? std::make_pair(v[2], v[3]) : std::make_pair(-1, -1);
        GM_MEMORY_free(v);
        return k;
    };
    // Sides in the order of their box centres: x, then y.
    const int sides[] = {faceOnPlane(block, 0, 0.0), faceOnPlane(block, 1, 0.0), faceOnPlane(block, 1, 1.0),
                         faceOnPlane(block, 0, 1.0)};
    const int key = keyOf(sides[0]).first;
    ASSERT_GE(key, 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keyOf(sides[i]), std::make_pair(key, i));
    }
    EXPECT_NE(keyOf(bottom).first, key);
    EXPECT_EQ(keyOf(bottom).second, 0);
}

TEST_F(Naming, BoundNamesAndParentLinks) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    std::vector<int> f = AskTags(GM_BODY_ask_faces, block);
    const unsigned char key[] = {0x01, 0x02, 5, 0, 0, 0};
    EXPECT_EQ(NmCreateBoundName(nullptr, f[0], "DraftBndFunc", GUID_NULL, 7, 6, key, 1, block), S_OK);
    EXPECT_LT(NmCreateBoundName(nullptr, f[0], "", GUID_NULL, 7, 6, key, 1, block), 0);
    EXPECT_LT(NmCreateBoundName(nullptr, f[0], "X", GUID_NULL, 7, -1, key, 1, block), 0);
    std::vector<std::uint8_t> bytes = pathBytesOf(f[0]);
    EXPECT_EQ(resolve(bytes, block), std::vector<int>{f[0]});
    // Another key names nothing.
    NmRemoveNames(f[0], 1);
    const unsigned char other[] = {0x01, 0x02, 6, 0, 0, 0};
    NmCreateBoundName(nullptr, f[0], "DraftBndFunc", GUID_NULL, 7, 6, other, 1, block);
    EXPECT_TRUE(resolve(bytes, block).empty());

    // A compound path names the union; retargeting moves its names to
    // another feature.
    NmNameTopCap(nullptr, f[2], 7, block);
    NmNameBottomCap(nullptr, f[3], 7, block);
    NmPath* compound = nullptr;
    ASSERT_EQ(NmCreateCompoundPath(&compound), S_OK);
    for (int face : {f[2], f[3]}) {
        NmPath* p = nullptr;
        ASSERT_EQ(NmCreateEntityPath(face, block, nullptr, &p, nullptr, 1), S_OK);
        ASSERT_EQ(NmAddToCompoundPath(compound, p), S_OK);
        NmFreePath(p);
    }
    TAG_LIST bodies, both;
    bodies.Add(block);
    ASSERT_EQ(NmResolvePath(compound, &bodies, nullptr, &both, 0, 0, 0, 0, 0, 1), S_OK);
    EXPECT_EQ(both.ValidCount(), 2);
    ASSERT_EQ(NmRetargetPath(compound, 8), S_OK);
    TAG_LIST none;
    EXPECT_EQ(NmResolvePath(compound, &bodies, nullptr, &none, 0, 0, 0, 0, 0, 1), S_FALSE);
    NmStampNamesWithFeature(block, 8, 1);
    TAG_LIST again;
    EXPECT_EQ(NmResolvePath(compound, &bodies, nullptr, &again, 0, 0, 0, 0, 0, 1), S_OK);
    EXPECT_EQ(again.ValidCount(), 2);
    // A member that names nothing any more: the other is found, partly.
    NmRemoveNames(f[3], 1);
    TAG_LIST part;
    EXPECT_EQ(NmResolvePath(compound, &bodies, nullptr, &part, 0, 0, 0, 0, 0, 1), S_PARTLY_FOUND);
    EXPECT_EQ(part.ValidCount(), 1);
    EXPECT_TRUE(part.Contains(f[2]));
    NmFreePath(compound);

    EXPECT_EQ(NmAddPtdAttribute(f[1], f[0], 0), 0);
    EXPECT_EQ(NmAskPtdParent(f[1]), f[0]);
    EXPECT_LT(NmAddPtdAttribute(f[1], 0, 0), 0);
}

// Name attributes read back from a part file are taken only in the shape the
// naming service writes them; malformed ones name nothing, and the names
// that are taken give a path that loads back.
TEST(NamingAttributes, MalformedNameAttributesAreNoNames) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    std::vector<int> f = AskTags(GM_BODY_ask_faces, block);
    const unsigned char good[] = {0x01, 0x02, 5, 0, 0, 0};
    ASSERT_EQ(NmCreateBoundName(nullptr, f[0], "DraftBndFunc", GUID_NULL, 7, 6, good, 1, block), S_OK);
    GM_tag_t bound = 0, generated = 0;
    ASSERT_EQ(GM_ATTDEF_find("TB_BOUND_NAME", &bound), GM_ERR_OK);
    ASSERT_EQ(GM_ATTDEF_find("TB_NAME", &generated), GM_ERR_OK);
    ASSERT_NE(bound, 0);
    ASSERT_NE(generated, 0);

    const std::vector<int> longKey(4097, 1), fullKey(4096, 0xff);
    const std::string longFunction(256, 'F');
    struct Case {
        const char* what;
        bool generatedName;
        std::vector<int> ints;  // feature id (bound) or the four ints (generated)
        std::string function;
        std::vector<int> key;
        int names;
    };
    const Case cases[] = {
        {"sound bound name", false, {7}, "F", {1, 2, 0}, 1},
        {"longest key", false, {7}, "F", fullKey, 1},
        {"key byte above 255", false, {7}, "F", {1, 256}, 0},
        {"negative key byte", false, {7}, "F", {-1}, 0},
        {"key too long", false, {7}, "F", longKey, 0},
        {"no feature id", false, {}, "F", {1}, 0},
        {"two feature ids", false, {7, 8}, "F", {1}, 0},
        {"empty function", false, {7}, "", {1}, 0},
        {"function too long", false, {7}, longFunction, {1}, 0},
        {"control character in the function", false, {7}, "F\tG", {1}, 0},
        {"sound generated name", true, {7, NmRoleSideFace, 2, 0}, "", {}, 1},
        {"generated name short", true, {7, NmRoleSideFace, 2}, "", {}, 0},
        {"generated name long", true, {7, NmRoleSideFace, 2, 0, 9}, "", {}, 0},
        {"no such role", true, {7, 0, 2, 0}, "", {}, 0},
        {"bound role on a generated name", true, {7, NmRoleBound, 2, 0}, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int face = f[1];
        NmRemoveNames(face, 1);
        GM_tag_t a = 0;
        ASSERT_EQ(GM_ATTRIB_create_empty(face, c.generatedName ? generated : bound, &a), GM_ERR_OK);
        ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, static_cast<int>(c.ints.size()), c.ints.data()), GM_ERR_OK);
        if (!c.generatedName) {
            ASSERT_EQ(GM_ATTRIB_set_string(a, 1, c.function.c_str()), GM_ERR_OK);
            ASSERT_EQ(GM_ATTRIB_set_ints(a, 2, static_cast<int>(c.key.size()), c.key.data()), GM_ERR_OK);
        }
        int count = -1;
        ASSERT_EQ(NmAskNameIds(face, nullptr, 0, 0, nullptr, &count), 0);
        EXPECT_EQ(count, c.names);
        EXPECT_EQ(NmIsNamed(face), c.names ? 1 : 0);
        if (c.names) {
            NmPath* path = nullptr;
            ASSERT_EQ(NmCreateEntityPath(face, block, nullptr, &path, nullptr, 1), S_OK);
            int length = 0;
            unsigned char* bytes = nullptr;
            ASSERT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
            NmPath* loaded = nullptr;
            EXPECT_EQ(NmLoadPath(length, bytes, nullptr, &loaded, 0, 0), S_OK);
            NmFreePath(loaded);
            NmFreePathBytes(bytes);
            NmFreePath(path);
        }
    }
    // A malformed generated name first: the face is named by the sound one
    // after it, and unnamed without it.
    const int face = f[2];
    NmRemoveNames(face, 1);
    GM_tag_t a = 0;
    const int shortName[] = {7, NmRoleSideFace, 2}, soundName[] = {7, NmRoleSideFace, 2, 0};
    ASSERT_EQ(GM_ATTRIB_create_empty(face, generated, &a), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 3, shortName), GM_ERR_OK);
    EXPECT_EQ(NmIsNamed(face), 0);
    ASSERT_EQ(GM_ATTRIB_create_empty(face, generated, &a), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 4, soundName), GM_ERR_OK);
    EXPECT_EQ(NmIsNamed(face), 1);
    GM_ENTITY_delete(1, &block);
}

// A valid path's bytes for the corruption table.
std::vector<std::uint8_t> samplePath() {
    // "TBNP", version 1, one term: face, own names, one group of two names:
    // a generated name and a bound name.
    std::vector<std::uint8_t> b = {'T', 'B', 'N', 'P', 1, 0, 1, 0};
    auto u32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    u32(GM_CLASS_face);
    b.push_back(0);              // mode own
    b.insert(b.end(), {1, 0});   // one group
    b.insert(b.end(), {2, 0});   // two names
    b.push_back(1);              // generated
    u32(7);
    u32(NmRoleSideFace);
    u32(2);
    u32(0);
    b.push_back(2);              // bound
    u32(7);
    b.insert(b.end(), {3, 0, 'A', 'b', 'c'});
    b.insert(b.end(), {2, 0, 0xff, 0x00});
    return b;
}

TEST(NamingBytes, LoadRejectsCorruptBytes) {
    std::vector<std::uint8_t> good = samplePath();
    NmPath* path = nullptr;
    ASSERT_EQ(NmLoadPath(static_cast<int>(good.size()), good.data(), nullptr, &path, 0, 0), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    ASSERT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + length), good);
    NmFreePathBytes(bytes);
    NmFreePath(path);

    struct Case {
        const char* what;
        std::size_t offset;
        int value;  // -1: truncate at offset; -2: append a byte
    } cases[] = {
        {"magic", 0, 'X'},          {"version", 4, 2},          {"no terms", 6, 0},
        {"too many terms", 7, 1},   {"class", 8, 0x99},         {"mode", 12, 5},
        {"own with two groups", 13, 2}, {"no names", 15, 0},    {"name kind", 17, 9},
        {"role", 22, 0},            {"role high", 22, 99},      {"bind length 0", 39, 0},
        {"bind text", 41, 0x07},    {"key length", 44, 0xff},   {"trailing", 0, -2},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        if (c.value == -2)
            b.push_back(0);
        else
            b[c.offset] = static_cast<std::uint8_t>(c.value);
        path = reinterpret_cast<NmPath*>(1);
        EXPECT_EQ(NmLoadPath(static_cast<int>(b.size()), b.data(), nullptr, &path, 0, 0), E_INVALIDARG) << c.what;
        EXPECT_EQ(path, nullptr) << c.what;
    }
    // Every truncation fails.
    for (std::size_t n = 1; n < good.size(); ++n)
        EXPECT_EQ(NmLoadPath(static_cast<int>(n), good.data(), nullptr, &path, 0, 0), E_INVALIDARG) << n;
    EXPECT_EQ(NmLoadPath(0, good.data(), nullptr, &path, 0, 0), E_INVALIDARG);
    EXPECT_EQ(NmLoadPath(5, nullptr, nullptr, &path, 0, 0), E_POINTER);
}

}  // namespace

namespace {

TEST(NamingCheck, ItemsListTheFacesThatShareAName) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    int n = 0;
    int* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(block, &n, &faces), GM_ERR_OK);
    const unsigned char a[] = {1}, b[] = {2};
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(NmCreateBoundName(nullptr, faces[i], "X", GUID_NULL, 5, 1, i < 2 ? a : b + 0, 1, block), S_OK);
    // faces 2.. all share name b; faces 0 and 1 share name a
    const unsigned char own[] = {9};
    NmRemoveNames(faces[n - 1], 1);
    ASSERT_EQ(NmCreateBoundName(nullptr, faces[n - 1], "X", GUID_NULL, 5, 1, own, 1, block), S_OK);
    TAG_LIST bodies;
    bodies.Add(block);
    NmCheckResult check;
    ASSERT_EQ(NmValidateBodyNames(&bodies, 3, nullptr, &check), S_OK);
    ASSERT_EQ(check.count, n);
    for (int i = 0; i < check.count; ++i) {
        NmCheckResultItem item = check.items[i];
        if (item.value0 == faces[n - 1]) {
            EXPECT_TRUE(item.entities.IsEmpty());
        } else if (item.value0 == faces[0] || item.value0 == faces[1]) {
            EXPECT_EQ(item.entities.ValidCount(), 2);
        } else {
            EXPECT_EQ(item.entities.ValidCount(), n - 3);
        }
    }
    NmFreeCheckResult(&check);
    GM_MEMORY_free(faces);
}

TEST(NamingCapture, ACapturedEdgeNamesTheFacesMadeFromIt) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    int n = 0;
    int* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(block, &n, &faces), GM_ERR_OK);
    int ne = 0;
    int* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(block, &ne, &edges), GM_ERR_OK);
    NmCapturedName* c = nullptr;
    EXPECT_EQ(NmCaptureEntityName(nullptr, 0, edges[0], 5, &c, block), E_FAIL);  // nothing named yet
    for (int i = 0; i < n; ++i) {
        const unsigned char k[] = {static_cast<unsigned char>(i)};
        ASSERT_EQ(NmCreateBoundName(nullptr, faces[i], "F", GUID_NULL, 5, 1, k, 1, block), S_OK);
    }
    ASSERT_EQ(NmCaptureEntityName(nullptr, 0, edges[0], 5, &c, block), S_OK);
    int id = 0;
    EXPECT_EQ(NmGetCapturedName(c, &id), S_OK);
    EXPECT_NE(id, 0);
    // Two faces from one edge get distinct names; the same capture again the same ones.
    ASSERT_EQ(NmApplyCapturedName(faces[0], 7, c), S_OK);
    ASSERT_EQ(NmApplyCapturedName(faces[1], 7, c), S_OK);
    int ids[2][8] = {};
    int counts[2] = {0, 0};
    NmAskNameIds(faces[0], ids[0], 8, 0, nullptr, &counts[0]);
    NmAskNameIds(faces[1], ids[1], 8, 0, nullptr, &counts[1]);
    EXPECT_NE(ids[0][counts[0] - 1], ids[1][counts[1] - 1]);
    int count = 0;
    int* ints = nullptr;
    ASSERT_EQ(NmAskEntityNameInts(faces[0], &count, &ints), S_OK);
    EXPECT_EQ(count, counts[0]);
    NmFreeNameInts(ints);
    NmFreeCapturedName(c);
    GM_MEMORY_free(faces);
    GM_MEMORY_free(edges);
}

}  // namespace

// Retargeting by a map of feature ids moves each name once: with 7 -> 9 and
// 9 -> 11, the name of feature 7 ends as 9's, not 11's. The fix-up settings
// read back what was set and clear to none.
TEST_F(Naming, RetargetByFeatureMapMovesEachNameOnce) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    std::vector<int> f = AskTags(GM_BODY_ask_faces, block);
    NmNameTopCap(nullptr, f[2], 7, block);
    NmNameBottomCap(nullptr, f[3], 9, block);
    NmPath* compound = nullptr;
    ASSERT_EQ(NmCreateCompoundPath(&compound), S_OK);
    for (int face : {f[2], f[3]}) {
        NmPath* p = nullptr;
        ASSERT_EQ(NmCreateEntityPath(face, block, nullptr, &p, nullptr, 1), S_OK);
        ASSERT_EQ(NmAddToCompoundPath(compound, p), S_OK);
        NmFreePath(p);
    }
    const int from[] = {7, 9};
    const int to[] = {9, 11};
    int changed = -1;
    ASSERT_EQ(NmRetargetPathFeatures(compound, 2, from, to, &changed), S_OK);
    EXPECT_EQ(changed, 2);
    // every name of the body made feature 9's: only the former 7 is found
    NmStampNamesWithFeature(block, 9, 1);
    TAG_LIST bodies, found;
    bodies.Add(block);
    EXPECT_EQ(NmResolvePath(compound, &bodies, nullptr, &found, 0, 0, 0, 0, 0, 1), S_PARTLY_FOUND);
    EXPECT_EQ(found.ValidCount(), 1);
    EXPECT_TRUE(found.Contains(f[2]));
    EXPECT_EQ(NmRetargetPathFeatures(compound, -1, from, to, nullptr), E_INVALIDARG);
    EXPECT_EQ(NmRetargetPathFeatures(nullptr, 2, from, to, &changed), E_POINTER);
    NmFreePath(compound);

    GTransform shift{};
    shift.scale = 1.0;
    shift.translation.x = 20.0;
    GTransform read{};
    EXPECT_EQ(NmGetFixupTransform(&read), S_FALSE);
    ASSERT_EQ(NmSetFixupTransform(&shift), S_OK);
    ASSERT_EQ(NmGetFixupTransform(&read), S_OK);
    EXPECT_EQ(read.translation.x, 20.0);
    NmSetMirrorFixup(1);
    EXPECT_EQ(NmGetMirrorFixup(), 1);
    NmSetFixupTransform(nullptr);
    NmSetMirrorFixup(0);
    EXPECT_EQ(NmGetFixupTransform(&read), S_FALSE);
    EXPECT_EQ(NmGetMirrorFixup(), 0);
}

namespace {

GTransform shiftX(double dx) {
    GTransform t{};
    t.matrix.m[0] = t.matrix.m[4] = t.matrix.m[8] = 1.0;
    t.scale = 1.0;
    t.translation.x = dx;
    return t;
}

// The reflection in the plane x = at.
GTransform mirrorX(double at) {
    GTransform t = shiftX(2.0 * at);
    t.matrix.m[0] = -1.0;
    t.flags[kGTransformReflects] = 1;
    return t;
}

}  // namespace

// While a fix-up transform is set, a path of an entity no retargeted feature
// made is placed by it, and resolves to the entity at the transformed place.
// The block 2 x 1 x 1 (corner at the origin) has its face x = 0 named by
// feature 7; the path keeps its placement through its bytes.
TEST_F(Naming, PlacedPathResolvesToTheEntityAtTheTransformedPlace) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 1, 1, &block), GM_ERR_OK);
    const int left = faceAtX(block, 0.0), right = faceAtX(block, 2.0);
    ASSERT_NE(left, 0);
    ASSERT_NE(right, 0);
    NmNameTopCap(nullptr, left, 7, block);
    const std::vector<std::uint8_t> plain = pathBytesOf(left);
    struct Case {
        const char* what;
        GTransform transform;
        int retargetFrom;  // feature whose names the fix-up moves (0: none)
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"mirrored in x = 1: the opposite face", mirrorX(1.0), 0, {right}},
        {"moved 2 along x: the opposite face", shiftX(2.0), 0, {right}},
        {"moved 1 along x: inside the block, no face", shiftX(1.0), 0, {}},
        {"no move: the face itself", shiftX(0.0), 0, {left}},
        {"its own feature's names moved: not placed", mirrorX(1.0), 7, {}},
    };
    for (const Case& c : cases) {
        NmPath* path = nullptr;
        ASSERT_EQ(NmLoadPath(static_cast<int>(plain.size()), plain.data(), nullptr, &path, 0, 0), S_OK);
        const int from[] = {c.retargetFrom};
        const int to[] = {8};
        int changed = 0;
        ASSERT_EQ(NmSetFixupTransform(&c.transform), S_OK);
        EXPECT_EQ(NmRetargetPathFeatures(path, 1, from, to, &changed), S_OK) << c.what;
        NmSetFixupTransform(nullptr);
        EXPECT_EQ(changed, 1) << c.what;
        int length = 0;
        unsigned char* bytes = nullptr;
        ASSERT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
        const std::vector<std::uint8_t> stored(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(path);
        EXPECT_EQ(stored[4], c.retargetFrom ? 1 : 2) << c.what;  // the format version
        EXPECT_EQ(resolve(stored, block), c.expected) << c.what;
    }
    // without a fix-up transform nothing is placed and the bytes stay as made;
    // a non-finite one is refused
    NmPath* path = nullptr;
    ASSERT_EQ(NmLoadPath(static_cast<int>(plain.size()), plain.data(), nullptr, &path, 0, 0), S_OK);
    const int none[] = {3};
    int changed = -1;
    EXPECT_EQ(NmRetargetPathFeatures(path, 1, none, none, &changed), S_OK);
    EXPECT_EQ(changed, 0);
    const GTransform broken = shiftX(std::nan(""));
    ASSERT_EQ(NmSetFixupTransform(&broken), S_OK);
    EXPECT_EQ(NmRetargetPathFeatures(path, 1, none, none, &changed), E_INVALIDARG);
    NmFreePath(path);
    // a body stays the body: its path is never placed
    ASSERT_EQ(NmNameResultBody(nullptr, block, 7, 0, 0), S_OK);
    const std::vector<std::uint8_t> bodyBytes = pathBytesOf(block);
    ASSERT_EQ(NmLoadPath(static_cast<int>(bodyBytes.size()), bodyBytes.data(), nullptr, &path, 0, 0), S_OK);
    const GTransform far = shiftX(50.0);
    ASSERT_EQ(NmSetFixupTransform(&far), S_OK);
    EXPECT_EQ(NmRetargetPathFeatures(path, 1, none, none, &changed), S_OK);
    NmSetFixupTransform(nullptr);
    EXPECT_EQ(changed, 0);
    NmFreePath(path);
    GM_ENTITY_delete(1, &block);
}

// A placed path's bytes: a placement flag other than 0 or 1, a non-finite
// entry or a scale not above 0 is refused; a placed path cut short is too.
TEST(NamingBytes, PlacedPathBytesAreCheckedStrictly) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const int face = faceAtX(block, 0.0);
    NmNameTopCap(nullptr, face, 7, block);
    const std::vector<std::uint8_t> plain = pathBytesOf(face);
    NmPath* path = nullptr;
    ASSERT_EQ(NmLoadPath(static_cast<int>(plain.size()), plain.data(), nullptr, &path, 0, 0), S_OK);
    const GTransform t = mirrorX(0.5);
    const int from[] = {0};
    ASSERT_EQ(NmSetFixupTransform(&t), S_OK);
    NmRetargetPathFeatures(path, 1, from, from, nullptr);
    NmSetFixupTransform(nullptr);
    int length = 0;
    unsigned char* bytes = nullptr;
    ASSERT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
    const std::vector<std::uint8_t> placed(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    // the placement: flag, 13 doubles, 2 flag bytes at the end
    const std::size_t flagAt = placed.size() - 2 - 13 * 8 - 1;
    const std::size_t scaleAt = placed.size() - 2 - 8;
    ASSERT_EQ(placed.size(), plain.size() + 1 + 13 * 8 + 2);
    ASSERT_EQ(placed[flagAt], 1);
    const double nan = std::nan(""), zero = 0.0;
    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back(placed);
    bad.back()[flagAt] = 2;
    bad.push_back(placed);
    std::memcpy(bad.back().data() + flagAt + 1, &nan, sizeof nan);
    bad.push_back(placed);
    std::memcpy(bad.back().data() + scaleAt, &zero, sizeof zero);
    bad.push_back(placed);
    bad.back()[placed.size() - 1] = 3;
    bad.push_back(std::vector<std::uint8_t>(placed.begin(), placed.end() - 1));
    // the placed form with no placed term: the writer never makes it
    bad.push_back(std::vector<std::uint8_t>(placed.begin(), placed.begin() + long(flagAt)));
    bad.back().push_back(0);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        NmPath* loaded = nullptr;
        EXPECT_EQ(NmLoadPath(static_cast<int>(bad[i].size()), bad[i].data(), nullptr, &loaded, 0, 0), E_INVALIDARG)
            << i;
        EXPECT_EQ(loaded, nullptr) << i;
    }
    EXPECT_EQ(resolve(placed, block), std::vector<int>{faceAtX(block, 1.0)});
    GM_ENTITY_delete(1, &block);
}

// Many bound names on one entity in one call are the names the same calls of
// NmCreateBoundName one by one make: a key the entity carries already, a key
// twice in the row, a name of another feature, a renaming mark, a bad key
// that stops the row after the names before it.
TEST(NamingAttributes, BoundNamesInOneCallAreThoseMadeOneByOne) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const std::vector<int> f = AskTags(GM_BODY_ask_faces, block);
    ASSERT_GE(f.size(), 4u);
    const char* fn = "DrvdCrvBndFunc";
    const std::vector<std::vector<unsigned char>> keys = {
        {1, 2, 5, 0, 0, 0}, {1, 2, 6, 0, 0, 0}, {1, 2, 5, 0, 0, 0}, {1, 2, 9, 0, 0, 0}, {}, {1, 2, 6, 0, 0, 0}};
    const auto names = [&](int face) {
        std::vector<std::vector<unsigned char>> out;
        for (int i = 0;; ++i) {
            int length = 0;
            unsigned char* bytes = nullptr;
            if (NmAskBoundNameKey(face, fn, i, &length, &bytes) != S_OK) break;
            out.emplace_back(bytes, bytes + length);
            NmFreeBoundNameKey(bytes);
        }
        int n = 0;
        int* ids = nullptr;
        EXPECT_EQ(NmAskEntityNameInts(face, &n, &ids), S_OK);
        std::vector<int> all(ids, ids + n);
        NmFreeNameInts(ids);
        return std::make_pair(out, all);
    };
    // Each pair of faces starts alike: f[0] and f[1] with a name of this
    // feature (key 9) and one of another; f[2] and f[3] besides marked for
    // renaming, so that feature 7's names give way to the first new one.
    const unsigned char nine[] = {1, 2, 9, 0, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        const int face = f[i];
        ASSERT_EQ(NmCreateBoundName(nullptr, face, fn, GUID_NULL, 7, 6, nine, 0, 0), S_OK);
        ASSERT_EQ(NmCreateBoundName(nullptr, face, fn, GUID_NULL, 8, 6, nine, 0, 0), S_OK);
    }
    ASSERT_EQ(NmMarkForRenaming(f[2]), S_OK);
    ASSERT_EQ(NmMarkForRenaming(f[3]), S_OK);
    std::vector<int> lengths;
    std::vector<const unsigned char*> bytes;
    for (const auto& k : keys) {
        lengths.push_back(static_cast<int>(k.size()));
        bytes.push_back(k.data());
    }
    for (int pair : {0, 2}) {
        SCOPED_TRACE(pair);
        for (std::size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(NmCreateBoundName(nullptr, f[pair], fn, GUID_NULL, 7, lengths[i], bytes[i], 0, 0), S_OK);
        ASSERT_EQ(NmCreateBoundNames(nullptr, f[pair + 1], fn, GUID_NULL, 7, static_cast<int>(keys.size()),
                                     lengths.data(), bytes.data(), 0, 0),
                  S_OK);
        const auto one = names(f[pair]);
        EXPECT_EQ(one, names(f[pair + 1]));
        // Three new keys beside the two names of key 9; with the mark, feature
        // 7's key 9 gives way and comes back from the row.
        EXPECT_EQ(one.first.size(), 5u);
        EXPECT_EQ(one.second.size(), 5u);
    }
    // A bad key stops the row: the names before it are made.
    int block2 = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block2), GM_ERR_OK);
    const std::vector<int> g = AskTags(GM_BODY_ask_faces, block2);
    const int badLengths[] = {6, -1, 6};
    const unsigned char* badKeys[] = {bytes[0], bytes[1], bytes[3]};
    EXPECT_EQ(NmCreateBoundNames(nullptr, g[0], fn, GUID_NULL, 7, 3, badLengths, badKeys, 0, 0), E_INVALIDARG);
    EXPECT_EQ(names(g[0]).first, std::vector<std::vector<unsigned char>>{keys[0]});
    EXPECT_EQ(NmCreateBoundNames(nullptr, g[1], "", GUID_NULL, 7, 1, badLengths, badKeys, 0, 0), E_INVALIDARG);
    EXPECT_EQ(NmCreateBoundNames(nullptr, g[1], fn, GUID_NULL, 7, 0, nullptr, nullptr, 0, 0), S_OK);
    EXPECT_TRUE(names(g[1]).first.empty());
    GM_ENTITY_delete(1, &block);
    GM_ENTITY_delete(1, &block2);
}

// Asking one entity of a path answers as the whole resolution would, for
// every face, edge and vertex path of a block against every entity of it
// (and of another body, which the resolution never reaches).
TEST_F(Naming, OneEntityAskedOfAPathAnswersAsTheResolution) {
    Block b = makeBlock(doc_.Get(), 5.0);
    ASSERT_EQ(doc_->Recompute(b.feature.Get()).status, S_OK);
    const int body = doc_->Part()->Body();
    GM_tag_t other = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &other), GM_ERR_OK);
    std::vector<int> entities{body};
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices}) {
        const std::vector<int> some = AskTags(ask, body);
        entities.insert(entities.end(), some.begin(), some.end());
    }
    std::vector<int> strangers = AskTags(GM_BODY_ask_faces, other);
    strangers.push_back(other);
    TAG_LIST bodies;
    bodies.Add(body);
    int paths = 0;
    for (int named : entities) {
        NmPath* path = nullptr;
        if (NmCreateEntityPath(named, NmGetOwningBody(named), nullptr, &path, nullptr, 1) != S_OK || !path) {
            NmFreePath(path);
            continue;  // nothing to name it by
        }
        ++paths;
        TAG_LIST found;
        NmResolvePath(path, &bodies, nullptr, &found, 0, 0, 0, 0, 0, 1);
        EXPECT_TRUE(found.Contains(named));
        for (int e : entities)
            EXPECT_EQ(NmPathNamesEntity(path, &bodies, e), found.Contains(e) ? S_OK : S_FALSE) << named << " " << e;
        for (int e : strangers) EXPECT_EQ(NmPathNamesEntity(path, &bodies, e), S_FALSE);
        EXPECT_EQ(NmPathNamesEntity(path, nullptr, named), S_FALSE);  // no bodies: nothing found
        NmFreePath(path);
    }
    EXPECT_GT(paths, 20);  // the faces and edges at least
}
