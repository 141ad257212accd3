// Persistent naming of rounds: a round whose edge set is a stored path stays
// on the edges it was put on through radius changes, a height change and a
// notch cut into the block's top side, keeps the names of its blend faces
// and their boundary edges, and fails cleanly (the regenerated base exactly)
// when the edges it was put on are truly gone.

#include "round_fixture.h"

#include <featutil/fu_heavy.h>
#include <tarnbrook/codes.h>

#include <algorithm>

using namespace roundfx;

namespace {

int SurfaceOf(int face, int* cls) {
    int surf = 0;
    GM_FACE_ask_surf(face, &surf);
    GM_ENTITY_ask_class(surf, cls);
    return surf;
}

int FirstNameId(int entity) {
    int id[4] = {0};
    int n = 0;
    NmAskNameIds(entity, id, 4, 1, nullptr, &n);
    return n > 0 ? id[0] : NmNoNameId;
}

bool NameCheckPasses(int body) {
    TAG_LIST bodies;
    bodies.Add(body);
    NmCheckResult check;
    if (FAILED(NmValidateBodyNames(&bodies, 3, nullptr, &check))) return false;
    bool ok = true;
    for (int i = 0; i < check.count; ++i) ok = ok && check.items[i].valid && check.items[i].entities.IsEmpty();
    NmFreeCheckResult(&check);
    return ok;
}

// The axis location (x, y) and radius of a cylindrical face; false for others.
bool CylinderAxis(int face, double* x, double* y, double* r) {
    int cls = 0;
    const int surf = SurfaceOf(face, &cls);
    if (cls != GM_CLASS_cyl) return false;
    GM_CYL_sf_t sf{};
    if (GM_CYL_ask(surf, &sf) != GM_ERR_OK) return false;
    *x = sf.basis_set.location.coord[0];
    *y = sf.basis_set.location.coord[1];
    *r = sf.radius;
    return true;
}

// The cylindrical faces of the body, ordered by the x of their axes.
std::vector<int> BlendFaces(int body) {
    std::vector<std::pair<double, int>> found;
    for (int f : Ask(GM_BODY_ask_faces, body)) {
        double x = 0, y = 0, r = 0;
        if (CylinderAxis(f, &x, &y, &r)) found.emplace_back(x, f);
    }
    std::sort(found.begin(), found.end());
    std::vector<int> out;
    for (const auto& p : found) out.push_back(p.second);
    return out;
}

// The boundary edge of a face highest up (the blend's top arc).
int TopEdge(int face) {
    int best = 0;
    double z = -1e300;
    for (int e : Ask(GM_FACE_ask_edges, face)) {
        const GM_vector_t m = EdgeMiddle(e);
        if (m.coord[2] > z) {
            z = m.coord[2];
            best = e;
        }
    }
    return best;
}

std::vector<std::uint8_t> PathBytes(NmPath* path) {
    int length = 0;
    unsigned char* bytes = nullptr;
    std::vector<std::uint8_t> out;
    if (SUCCEEDED(NmGetPathBytes(path, &length, &bytes))) out.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    return out;
}

class RoundNaming : public RoundScenario {
protected:
    std::vector<std::uint8_t> StoredPath(int entity) {
        NmPath* path = nullptr;
        EXPECT_EQ(NmCreateEntityPath(entity, Body(), doc_->Domain(), &path, nullptr, 0), S_OK);
        std::vector<std::uint8_t> bytes = PathBytes(path);
        NmFreePath(path);
        return bytes;
    }

    // A compound path of the vertical edges through the given (x, y).
    std::vector<std::uint8_t> VerticalEdgesPath(const std::vector<std::pair<double, double>>& at) {
        NmPath* compound = nullptr;
        NmCreateCompoundPath(&compound);
        for (auto [x, y] : at) {
            NmPath* path = nullptr;
            EXPECT_EQ(NmCreateEntityPath(EdgeAt(Body(), x, y, 5), Body(), doc_->Domain(), &path, nullptr, 0), S_OK);
            NmAddToCompoundPath(compound, path);
            NmFreePath(path);
        }
        std::vector<std::uint8_t> bytes = PathBytes(compound);
        NmFreePath(compound);
        return bytes;
    }

    std::vector<int> Resolve(const std::vector<std::uint8_t>& bytes) {
        NmPath* path = nullptr;
        std::vector<int> out;
        if (FAILED(NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), doc_->Domain(), &path, 0, 0)))
            return out;
        TAG_LIST bodies, found;
        bodies.Add(Body());
        NmResolvePath(path, &bodies, doc_->Domain(), &found, 0, 0, 0, 0, 0, 1);
        NmFreePath(path);
        for (int i = 0; i < found.Count(); ++i)
            if (found[i]) out.push_back(found[i]);
        return out;
    }

    // The block 25 high with a 10 x 5 notch in its top side: the piece at
    // x > 25 keeps element 3, the four new lines get 5 to 8.
    void NotchAndRaise() {
        height_->SetValue(25.0);
        ASSERT_TRUE(profile_->Reshape(3, {40, 30, 0}, {25, 30, 0}));
        int after = 3;
        const tagGPosition notch[] = {{25, 30, 0}, {25, 25, 0}, {15, 25, 0}, {15, 30, 0}, {0, 30, 0}};
        for (int i = 0; i < 4; ++i) after = profile_->InsertLineAfter(after, notch[i], notch[i + 1]);
        ASSERT_EQ(after, 8);
        RecomputeResult r = doc_->Regenerate(base_.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), 28750, 1e-6);
    }
};

TEST_F(RoundNaming, RoundStaysOnItsEdgesThroughRadiusHeightAndNotch) {
    RoundSet set{{}, 1.0, 2.0};
    set.path = VerticalEdgesPath({{40, 0}, {0, 0}});
    auto round = Round({{set}});
    RecomputeResult r = doc_->Recompute(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 20 * (4 - kPi), 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 8);

    // 1. Every face carries a usable name and the check passes; the blend
    // faces carry names, and so do their boundary edges.
    for (int f : Ask(GM_BODY_ask_faces, Body())) EXPECT_TRUE(NmHasUsableName(f)) << f;
    EXPECT_TRUE(NameCheckPasses(Body()));
    std::vector<int> blends = BlendFaces(Body());
    ASSERT_EQ(blends.size(), 2u);
    std::vector<int> faceIds, edgeIds;
    std::vector<std::vector<std::uint8_t>> facePaths, edgePaths;
    for (int f : blends) {
        const int top = TopEdge(f);
        for (int e : Ask(GM_FACE_ask_edges, f)) EXPECT_TRUE(NmIsNamed(e)) << e;
        faceIds.push_back(FirstNameId(f));
        edgeIds.push_back(FirstNameId(top));
        facePaths.push_back(StoredPath(f));
        edgePaths.push_back(StoredPath(top));
        EXPECT_NE(faceIds.back(), NmNoNameId);
        EXPECT_NE(edgeIds.back(), NmNoNameId);
    }

    auto expectSameNames = [&](double height, const char* when) {
        blends = BlendFaces(Body());
        ASSERT_EQ(blends.size(), 2u) << when;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(FirstNameId(blends[i]), faceIds[i]) << when << " face " << i;
            const std::vector<int> face = Resolve(facePaths[i]);
            ASSERT_EQ(face.size(), 1u) << when << " face path " << i;
            EXPECT_EQ(face[0], blends[i]) << when;
            const std::vector<int> edge = Resolve(edgePaths[i]);
            ASSERT_EQ(edge.size(), 1u) << when << " edge path " << i;
            EXPECT_EQ(edge[0], TopEdge(blends[i])) << when;
            EXPECT_EQ(FirstNameId(edge[0]), edgeIds[i]) << when;
            EXPECT_NEAR(EdgeMiddle(edge[0]).coord[2], height, 1e-9) << when;
        }
    };

    // 2. Another radius: the same names, the paths find the same entities.
    values_[1]->SetValue(3.0);
    r = doc_->Regenerate(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 20 * (9 - 9 * kPi / 4), 1e-6);
    expectSameNames(10, "radius 3");
    values_[1]->SetValue(2.0);

    // 3. The block 25 high with a notch in its top side, the round recomputed.
    NotchAndRaise();
    r = doc_->Recompute(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), 28750 - 50 * (4 - kPi), 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 12);
    int valid = 0;
    EXPECT_EQ(GM_TEST_check_body(Body(), &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    blends = BlendFaces(Body());
    ASSERT_EQ(blends.size(), 2u);  // no other edge rounded
    const double axes[2][2] = {{2, 2}, {38, 2}};
    for (size_t i = 0; i < 2; ++i) {
        double x = 0, y = 0, radius = 0;
        ASSERT_TRUE(CylinderAxis(blends[i], &x, &y, &radius));
        EXPECT_NEAR(x, axes[i][0], 1e-9);
        EXPECT_NEAR(y, axes[i][1], 1e-9);
        EXPECT_NEAR(radius, 2.0, 1e-9);
    }
    expectSameNames(25, "notch");
    EXPECT_TRUE(NameCheckPasses(Body()));
}

// The bottom side redrawn as a new element: the edges the round was put on
// are gone, and the round never lands on other edges.
TEST_F(RoundNaming, EdgesTrulyGoneFailCleanlyUnlessAnotherSetStands) {
    RoundSet lost{{}, 1.0, 2.0}, kept{{}, 1.0, 2.0};
    lost.path = VerticalEdgesPath({{40, 0}, {0, 0}});
    kept.path = VerticalEdgesPath({{40, 30}});
    auto round = Round({{lost}});
    ASSERT_EQ(doc_->Recompute(round.Get()).status, S_OK);
    auto both = Round({{lost, kept}});

    NotchAndRaise();
    ASSERT_TRUE(profile_->InsertLineAfter(4, {0, 0, 0}, {40, 0, 0}) > 8);
    ASSERT_TRUE(profile_->Remove(1));
    RecomputeResult r = doc_->Regenerate(base_.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const std::vector<int> faces = Ask(GM_BODY_ask_faces, Body());
    const std::vector<int> edges = Ask(GM_BODY_ask_edges, Body());
    ASSERT_EQ(faces.size(), 10u);

    r = doc_->Recompute(round.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 502);
    EXPECT_EQ(Ask(GM_BODY_ask_faces, Body()), faces);
    EXPECT_EQ(Ask(GM_BODY_ask_edges, Body()), edges);
    EXPECT_NEAR(BodyVolume(Body()), 28750, 1e-9);
    for (int e : edges) {
        int type = 0;
        EXPECT_EQ(GM_EDGE_ask_blend(e, &type, nullptr), GM_ERR_OK);
        EXPECT_EQ(type, GM_blend_type_none_c);
    }

    r = doc_->Recompute(both.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 579);
    EXPECT_NEAR(BodyVolume(Body()), 28750 - 25 * (4 - kPi), 1e-6);
    const std::vector<int> blends = BlendFaces(Body());
    ASSERT_EQ(blends.size(), 1u);
    double x = 0, y = 0, radius = 0;
    ASSERT_TRUE(CylinderAxis(blends[0], &x, &y, &radius));
    EXPECT_NEAR(x, 38, 1e-9);
    EXPECT_NEAR(y, 28, 1e-9);
}

// The corner patches of a round of all twelve edges keep their names
// through a height change.
TEST_F(RoundNaming, CornerPatchesKeepTheirNamesThroughAHeightChange) {
    NmPath* compound = nullptr;
    NmCreateCompoundPath(&compound);
    for (int e : Ask(GM_BODY_ask_edges, Body())) {
        NmPath* path = nullptr;
        ASSERT_EQ(NmCreateEntityPath(e, Body(), doc_->Domain(), &path, nullptr, 0), S_OK);
        NmAddToCompoundPath(compound, path);
        NmFreePath(path);
    }
    RoundSet set{{}, 1.0, 2.0};
    set.path = PathBytes(compound);
    NmFreePath(compound);
    auto round = Round({{set}});
    ASSERT_EQ(doc_->Recompute(round.Get()).status, S_OK);
    auto patchIds = [&] {
        std::vector<int> ids;
        for (int f : Ask(GM_BODY_ask_faces, Body())) {
            int cls = 0;
            SurfaceOf(f, &cls);
            if (cls == GM_CLASS_sphere) ids.push_back(FirstNameId(f));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<int> before = patchIds();
    ASSERT_EQ(before.size(), 8u);
    EXPECT_EQ(std::adjacent_find(before.begin(), before.end()), before.end());

    height_->SetValue(25.0);
    ASSERT_EQ(doc_->Regenerate(base_.Get()).status, S_OK);
    RecomputeResult r = doc_->Recompute(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(BodyFaceCount(Body()), 26);
    EXPECT_EQ(patchIds(), before);
    EXPECT_TRUE(NameCheckPasses(Body()));
}

}  // namespace
