// The lofted protrusion and cutout driven as a host drives them: a block
// made by an extrusion, profiles and edge selections as sections and guides,
// vertex maps and values as inputs; results checked on the kernel bodies.
#include <gtest/gtest.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "loft/LoftVertexMaps.h"
#include "loft/LoftedFeature.h"
#include "loft/LoftTestCase.h"
#include "tag_lists.h"

using namespace tbhost;
using namespace loft;

namespace {

double Frustum(double a, double b, double h) { return h / 3 * (a * a + b * b + a * b); }

// Inputs of a lofted feature beyond its sections.
struct LoftCodes {
    double startClosure = 0, endClosure = 0, startCondition = 0, endCondition = 0;
};

class LoftedFeature : public ::testing::Test {
protected:
    // The part: a block of the given size with a corner at the origin.
    void MakeBlock(double dx, double dy, double dz) {
        doc_ = HostDocument::Create();
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(dx, dy);
        auto f = doc_->AddFeature("Block", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, dz);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(Volume(), dx * dy * dz, 1e-6);
    }

    // A square profile of the side with a corner at (x, y, z), in a plane
    // facing +z.
    ComPtr<HostProfile> Square(double side, double x, double y, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{x, y, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(side, side);
        return p;
    }

    static ArgTable::Ref Ref(const ComPtr<HostProfile>& p) { return {static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}; }

    // A lofted feature of the type over the sections.
    ComPtr<HostFeature> Feature(const char* function, int type, int version, const std::vector<ArgTable::Ref>& sections,
                                const LoftCodes& codes = {}, bool target = true,
                                const std::vector<ArgTable::Ref>& maps = {},
                                const std::vector<ArgTable::Ref>& guides = {}, int inputs = 21) {
        auto f = doc_->AddFeature("Loft", type, version);
        auto args = std::make_unique<ArgTable>(inputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (target) {
            auto owner = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        if (inputs > 17) {
            args->List(2, sections).List(3, maps);
            args->Value(5, codes.startClosure).Value(8, codes.endClosure);
            args->Value(11, codes.startCondition).Value(14, codes.endCondition);
            args->List(17, guides);
        }
        f->SetRecompute(function, std::move(args));
        return f;
    }

    double Volume() const { return BodyVolume(doc_->Part()->Body()); }
    int Body() const { return doc_->Part()->Body(); }

    ComPtr<HostDocument> doc_;
};

// A count other than 21 reports and returns E_INVALIDARG without posting.
TEST_F(LoftedFeature, WrongInputCountPostsNothing) {
    MakeBlock(40, 40, 10);
    for (const char* function : {"JMLoftedProtrusionFunction", "JMLoftedCutoutFunction"})
        for (int n : {20, 22}) {
            SCOPED_TRACE(std::string(function) + " with " + std::to_string(n));
            auto f = Feature(function, 19, 30, {}, {}, true, {}, {}, n);
            RecomputeResult r = doc_->Recompute(f.Get());
            EXPECT_EQ(r.status, E_INVALIDARG);
            EXPECT_EQ(r.postings, 0);
        }
}

struct CodeCase {
    const char* name;
    LoftCodes codes;
    int sections;
    int error;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class LoftedCodes : public LoftedFeature, public ::testing::WithParamInterface<CodeCase> {};

// Bad codes and counts fail before any kernel work: the part is untouched,
// the feature error posted.
TEST_P(LoftedCodes, FailWithTheirFeatureError) {
    const CodeCase& c = GetParam();
    MakeBlock(40, 40, 10);
    const int before = Body();
    auto lower = Square(40, 0, 0, 10), upper = Square(20, 10, 10, 40);
    std::vector<ArgTable::Ref> sections;
    if (c.sections > 0) sections.push_back(Ref(lower));
    if (c.sections > 1) sections.push_back(Ref(upper));
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, sections, c.codes);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.error);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(), 16000, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LoftedCodes,
    ::testing::Values(CodeCase{"start_closure_45", {45, 0, 0, 0}, 2, 161},
                      CodeCase{"end_closure_45", {0, 45, 0, 0}, 2, 162},
                      CodeCase{"start_condition_7", {0, 0, 7, 0}, 2, 163},
                      CodeCase{"end_condition_7", {0, 0, 0, 7}, 2, 164},
                      CodeCase{"one_section", {}, 1, 178}, CodeCase{"no_sections", {}, 0, 178}),
    [](const ::testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.name); });

// Two squares (40 on the block's top, 20 at 30 above): the block grows by
// the frustum; the record holds the target.
TEST_F(LoftedFeature, ProtrusionAddsTheFrustumToTheTarget) {
    MakeBlock(40, 40, 10);
    const int before = Body();
    const int facesBefore = BodyFaceCount(before);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.resultEntity, before);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(), 16000 + Frustum(40, 20, 30), 1e-6 * 44000);
    EXPECT_EQ(BodyFaceCount(Body()), facesBefore + 4 + 1 - 1);  // four sides and the top replace the old top
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "loft"));
}

// The lower section picked as the edges of the block's top loop.
TEST_F(LoftedFeature, ProtrusionFromTheTopLoopEdges) {
    MakeBlock(40, 40, 10);
    std::vector<int> top;
    for (int e : AskTags(GM_BODY_ask_edges, Body())) {
        GM_tag_t v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        tagGPosition a{}, b{};
        pf::VertexPosition(v[0], &a);
        pf::VertexPosition(v[1], &b);
        if (std::fabs(a.z - 10) < 1e-9 && std::fabs(b.z - 10) < 1e-9) top.push_back(e);
    }
    ASSERT_EQ(top.size(), 4u);
    auto loop = doc_->AddSelection(top);
    auto upper = Square(20, 10, 10, 40);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30,
                     {{static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0}, Ref(upper)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + Frustum(40, 20, 30), 1e-6 * 44000);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "looploft"));
}

// Without a target the record holds the lofted body itself.
TEST_F(LoftedFeature, ProtrusionWithoutTargetPostsTheLoftedBody) {
    MakeBlock(40, 40, 10);
    const int block = Body();
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 20)), Ref(Square(20, 10, 10, 50))},
                     {}, false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_NE(r.resultEntity, block);
    EXPECT_NEAR(BodyVolume(r.resultEntity), Frustum(40, 20, 30), 1e-6 * 28000);
}

// A lofted cutout removes the frustum.
TEST_F(LoftedFeature, CutoutRemovesTheFrustum) {
    MakeBlock(60, 60, 40);
    auto f = Feature("JMLoftedCutoutFunction", 20, 30, {Ref(Square(40, 10, 10, 40)), Ref(Square(20, 20, 20, 10))});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 60 * 60 * 40 - Frustum(40, 20, 30), 1e-6 * 144000);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "loftcut"));
}

// A guide that misses a section fails inside the bracket: the part body is
// exactly as before.
TEST_F(LoftedFeature, GuideMissingASectionLeavesThePart) {
    MakeBlock(40, 40, 10);
    const int before = Body();
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, before);
    auto guide = doc_->AddProfile(MakePlaneRecord(tagGPosition{100, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    guide->Line({100, 0, 10}, {100, 10, 40});
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))},
                     {}, true, {}, {Ref(guide)});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLoftErrorGuideMissesSection);
    EXPECT_EQ(Body(), before);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, before), faces);
    EXPECT_NEAR(Volume(), 16000, 1e-6);
}

// A guide with a sharp corner is not tangent continuous within the guides'
// 3 degrees: 195, the part as it was.
TEST_F(LoftedFeature, GuideWithACornerFails195) {
    MakeBlock(40, 40, 10);
    const int before = Body();
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, before);
    auto guide = doc_->AddProfile(
        MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{-1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0}, tagGVector{0, 0, 1}));
    guide->Line({0, 0, 10}, {0, 0, 25}).Line({0, 0, 25}, {10, 10, 40});
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))},
                     {}, true, {}, {Ref(guide)});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLoftErrorGuideNotTangent);
    EXPECT_EQ(Body(), before);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, before), faces);
    EXPECT_NEAR(Volume(), 16000, 1e-6);
}

// A vertex map with fewer points than sections fails with 159.
TEST_F(LoftedFeature, VertexMapShorterThanTheSections) {
    MakeBlock(40, 40, 10);
    auto lower = Square(40, 0, 0, 10), upper = Square(20, 10, 10, 40);
    IUnknown* vertex = nullptr;
    ASSERT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(lower.Get()), 1, 29, &vertex), S_OK);
    IUnknown* sectionProxy = static_cast<IJProfile*>(lower.Get());
    IUnknown* map = nullptr;
    ASSERT_EQ(JMCreateVertexMap(static_cast<IJPartBody*>(doc_->Part()), 1, &sectionProxy, &vertex, &map), S_OK);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)}, {}, true,
                     {{map, IJLoftSweepData::iid, 0}});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLoftErrorVertexMap);
    map->Release();
    vertex->Release();
}

// A closed polygon profile at height z, one keyed line (1, 2, ...) per side
// in the order of the corners.
ComPtr<HostProfile> Polygon(HostDocument& doc, const std::vector<std::pair<double, double>>& corners, double z) {
    auto p = doc.AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    for (size_t k = 0; k < corners.size(); ++k) {
        const auto& a = corners[k];
        const auto& b = corners[(k + 1) % corners.size()];
        p->Line(tagGPosition{a.first, a.second, z}, tagGPosition{b.first, b.second, z}, int(k + 1));
    }
    return p;
}

// A vertex map through the starts of the keyed lines of two profiles.
struct TwoSectionMap {
    IUnknown* vertices[2] = {nullptr, nullptr};
    IUnknown* map = nullptr;
    ~TwoSectionMap() {
        for (IUnknown* v : vertices)
            if (v) v->Release();
        if (map) map->Release();
    }
    HRESULT Make(IJPartBody* owner, HostProfile* lower, int lowerKey, HostProfile* upper, int upperKey) {
        if (HRESULT hr = JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(lower), lowerKey, 29,
                                                                 &vertices[0]);
            FAILED(hr))
            return hr;
        if (HRESULT hr = JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(upper), upperKey, 29,
                                                                 &vertices[1]);
            FAILED(hr))
            return hr;
        IUnknown* sections[2] = {static_cast<IJProfile*>(lower), static_cast<IJProfile*>(upper)};
        return JMCreateVertexMap(owner, 2, sections, vertices, &map);
    }
};

struct OrientationCase {
    const char* name;
    std::vector<std::pair<double, double>> upper;  // corners of the upper square, in drawing order
    int upperKey;                                  // the side starting at (10, 10); 0: no map
};
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class LoftedOrientation : public LoftedFeature, public ::testing::WithParamInterface<OrientationCase> {};

// However the upper square is drawn, the sections are turned to face along
// the loft and joined corner to corner: the same frustum every time.
TEST_P(LoftedOrientation, GivesTheSameFrustum) {
    const OrientationCase& c = GetParam();
    MakeBlock(40, 40, 10);
    const int facesBefore = BodyFaceCount(Body());
    auto lower = Polygon(*doc_, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 10);
    auto upper = Polygon(*doc_, c.upper, 40);
    TwoSectionMap map;
    std::vector<ArgTable::Ref> maps;
    if (c.upperKey) {
        ASSERT_EQ(map.Make(static_cast<IJPartBody*>(doc_->Part()), lower.Get(), 1, upper.Get(), c.upperKey), S_OK);
        maps.push_back({map.map, IJLoftSweepData::iid, 0});
    }
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)}, {}, true, maps);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + Frustum(40, 20, 30), 1e-6 * 44000);
    EXPECT_EQ(BodyFaceCount(Body()), facesBefore + 4);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "orientedloft"));
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, LoftedOrientation,
    ::testing::Values(OrientationCase{"same_way_same_corner", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 0},
                      OrientationCase{"reversed_same_corner", {{10, 10}, {10, 30}, {30, 30}, {30, 10}}, 0},
                      OrientationCase{"same_way_other_corner", {{30, 30}, {10, 30}, {10, 10}, {30, 10}}, 3},
                      OrientationCase{"reversed_other_corner", {{30, 30}, {30, 10}, {10, 10}, {10, 30}}, 3}),
    [](const ::testing::TestParamInfo<OrientationCase>& i) { return std::string(i.param.name); });

// ---- end conditions and closure ----

// The unit normal, at the point, of the face of the body through it whose
// surface is not a plane (a lofted face), or a zero vector.
tagGUnitVector LoftedFaceNormal(int body, const tagGPosition& at) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        bool found = false;
        double distance = 1;
        int surface = 0, cls = 0;
        if (pf::TopolRangeVector(f, at, &found, &distance) || !found || distance > 1e-6) continue;
        if (pf::FaceAskSurface(f, &surface) || pf::AskClass(surface, &cls) || cls == GM_CLASS_plane) continue;
        tagGUnitVector n{};
        if (pf::SurfNormalAt(surface, at, &n) == GM_ERR_OK) return n;
    }
    return tagGUnitVector{0, 0, 0};
}

struct EndCase {
    const char* name;
    int start, end, version;
    bool leavesUpright, arrivesUpright;  // the lofted faces are vertical at the lower (upper) square
    double added;                        // the volume the loft adds to the block
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class LoftedEndConditions : public LoftedFeature, public ::testing::WithParamInterface<EndCase> {};

// The two squares of the main road with conditions at their ends: the body
// is valid with the same faces, but no longer the frustum; where a
// derivative (20) or the plane normal (144) is imposed the lofted faces
// leave the square upright, flush with the block's walls. The columns are
// then parabolas (one end held) or cubics (both ends) that leave the held
// square at the speed of a straight column; the side s(u) of the square at
// height 10 + 30u gives the volume 30 ∫ s² z' du in closed form:
// s = 40 - 20u² (held below, 50400 - 16000 = 34400), s = 20 + 20(1 - u)²
// (held above, 22400) and s = 40 - 20(3u² - 2u³) (both, 24000 + 400 · 30 ·
// 13/35).
TEST_P(LoftedEndConditions, ShapeTheLoft) {
    const EndCase& c = GetParam();
    MakeBlock(40, 40, 10);
    const int facesBefore = BodyFaceCount(Body());
    auto f = Feature("JMLoftedProtrusionFunction", 19, c.version,
                     {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))},
                     {0, 0, double(c.start), double(c.end)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "endloft"));
    EXPECT_EQ(BodyFaceCount(Body()), facesBefore + 4);
    EXPECT_NEAR(Volume(), 16000 + c.added, 1e-6 * 50000);
    const tagGUnitVector low = LoftedFaceNormal(Body(), tagGPosition{20, 0, 10});
    const tagGUnitVector high = LoftedFaceNormal(Body(), tagGPosition{20, 10, 40});
    ASSERT_GT(low.x * low.x + low.y * low.y + low.z * low.z, 0.5);
    ASSERT_GT(high.x * high.x + high.y * high.y + high.z * high.z, 0.5);
    if (c.leavesUpright) {
        EXPECT_LT(std::fabs(low.z), 1e-3);
    }
    if (c.arrivesUpright) {
        EXPECT_LT(std::fabs(high.z), 1e-3);
    } else {
        EXPECT_GT(std::fabs(high.z), 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LoftedEndConditions,
    ::testing::Values(EndCase{"derivatives_at_start", 20, 0, 30, true, false, 34400},
                      EndCase{"derivatives_at_end", 0, 20, 30, false, true, 22400},
                      EndCase{"derivatives_both_v17", 20, 20, 17, true, true, 24000 + 12000.0 * 13 / 35},
                      EndCase{"derivatives_both_v30", 20, 20, 30, true, true, 24000 + 12000.0 * 13 / 35},
                      EndCase{"plane_normal_both", 144, 144, 30, true, true, 24000 + 12000.0 * 13 / 35},
                      EndCase{"plane_normal_at_start", 144, 0, 30, true, false, 34400}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// Condition 50 on the lower section picked as the block's top loop: the
// loft follows the block's side faces, meeting them tangentially along the
// loop (normals within 1e-3 rad); no tangency mark stays on the part.
TEST_F(LoftedFeature, TangentToTheFacesAroundTheTopLoop) {
    MakeBlock(40, 40, 10);
    std::vector<int> top;
    for (int e : AskTags(GM_BODY_ask_edges, Body())) {
        GM_tag_t v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        tagGPosition a{}, b{};
        pf::VertexPosition(v[0], &a);
        pf::VertexPosition(v[1], &b);
        if (std::fabs(a.z - 10) < 1e-9 && std::fabs(b.z - 10) < 1e-9) top.push_back(e);
    }
    ASSERT_EQ(top.size(), 4u);
    auto loop = doc_->AddSelection(top);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30,
                     {{static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0}, Ref(Square(20, 10, 10, 40))},
                     {0, 0, 50, 0});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "tangentloft"));
    EXPECT_GT(Volume(), 16000 + Frustum(40, 20, 30) + 100);
    for (const auto& [at, wall] : {std::pair{tagGPosition{20, 0, 10}, tagGVector{0, -1, 0}},
                                   std::pair{tagGPosition{40, 20, 10}, tagGVector{1, 0, 0}},
                                   std::pair{tagGPosition{13, 40, 10}, tagGVector{0, 1, 0}}}) {
        const tagGUnitVector n = LoftedFaceNormal(Body(), at);
        EXPECT_GT(n.x * wall.x + n.y * wall.y + n.z * wall.z, std::cos(1e-3)) << at.x << " " << at.y;
    }
    for (int face : AskTags(GM_BODY_ask_faces, Body())) EXPECT_TRUE(pf::IsNamed(face)) << "face " << face;
    const int tag = pf::GetAttdef(pf::Attdef::Tag);
    for (int e : AskTags(GM_BODY_ask_edges, Body())) {
        std::vector<int> a;
        ASSERT_EQ(pf::EntityAskAttribs(e, tag, a), GM_ERR_OK);
        EXPECT_TRUE(a.empty());
    }
}

// The derivatives are the gap between the squares along their normals, so
// the loft leaves each square at the speed of a straight column: the same
// body whether stored as vectors (before version 18) or as directions and
// magnitudes, and the same as the plane normal with magnitude 1.
TEST_F(LoftedFeature, DerivativeFormsAndPlaneNormalAgree) {
    std::vector<double> volumes;
    for (auto [code, version] : {std::pair{20, 17}, std::pair{20, 30}, std::pair{144, 30}}) {
        MakeBlock(40, 40, 10);
        auto f = Feature("JMLoftedProtrusionFunction", 19, version,
                         {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))},
                         {0, 0, double(code), double(code)});
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        volumes.push_back(Volume());
    }
    EXPECT_NEAR(volumes[0], volumes[1], 1e-6 * volumes[0]);
    EXPECT_NEAR(volumes[0], volumes[2], 1e-6 * volumes[0]);
}

// Three squares of side 10 standing round the z axis at radius 30, closure
// 47: one closed ring of four faces (no caps, no seam at the sections), a
// valid solid; an end condition on a closed loft is ignored.
TEST_F(LoftedFeature, PeriodicLoftClosesThroughThreeSections) {
    doc_ = HostDocument::Create();
    auto square = [&](double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        auto p = doc_->AddProfile(
            MakePlaneRecord(tagGPosition{25 * c, 25 * s, 5}, tagGVector{-s, c, 0}, tagGVector{c, s, 0}));
        p->Rectangle(10, 10);
        return p;
    };
    const double third = 2 * std::acos(-1.0) / 3;
    std::vector<double> volumes;
    for (int endCondition : {0, 20}) {
        SCOPED_TRACE("end condition " + std::to_string(endCondition));
        auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(square(0)), Ref(square(third)), Ref(square(2 * third))},
                         {47, 0, 0, double(endCondition)}, false);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        const int ring = r.resultEntity;
        ASSERT_NE(ring, 0);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(ring, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_solid);
        EXPECT_TRUE(pf::DebugCheckBody(ring, "periodicloft"));
        EXPECT_EQ(BodyFaceCount(ring), 4);
        // about the square's area along the ring's centre line
        const double volume = BodyVolume(ring);
        EXPECT_GT(volume, 0.7 * 100 * 2 * std::acos(-1.0) * 30);
        EXPECT_LT(volume, 1.3 * 100 * 2 * std::acos(-1.0) * 30);
        volumes.push_back(volume);
    }
    EXPECT_NEAR(volumes[0], volumes[1], 1e-9 * volumes[0]);
}

// With "LOFT_BEYOND_GUIDE" every face, edge and vertex of the result is
// marked and named for the feature; no mark stays on the part.
TEST_F(LoftedFeature, BeyondGuideNamesEveryEntityOfTheResult) {
    MakeBlock(40, 40, 10);
    setenv("TARNBROOK_OPTION_LOFT_BEYOND_GUIDE", "1", 1);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))});
    RecomputeResult r = doc_->Recompute(f.Get());
    unsetenv("TARNBROOK_OPTION_LOFT_BEYOND_GUIDE");
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + Frustum(40, 20, 30), 1e-6 * 44000);
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices})
        for (int e : AskTags(ask, Body())) {
            EXPECT_TRUE(pf::IsNamed(e)) << "entity " << e;
            std::vector<int> a;
            ASSERT_EQ(pf::EntityAskAttribs(e, mark, a), GM_ERR_OK);
            EXPECT_TRUE(a.empty());
        }
}

// ---- the common function's own gates ----

TEST(LoftedFeatureGates, TypeAndVersionTables) {
    struct Row {
        const char* name;
        unsigned type, version;
        bool strict, compatibility;
    } rows[] = {
        {"protrusion_29", 19, 29, false, true},  {"protrusion_30", 19, 30, true, true},
        {"cutout_28", 20, 28, false, false},     {"surface_30", 42, 30, true, true},
        {"loft_surface_30", 109, 30, true, true}, {"sweep_23", 21, 23, false, false},
        {"sweep_24", 21, 24, false, true},       {"sweep_cut_25", 22, 25, true, true},
        {"tube_25", 47, 25, true, false},        {"wire_24", 106, 24, false, false},
        {"other_type", 1, 99, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(IsStrictLoftBoolean(r.type, r.version), r.strict);
        EXPECT_EQ(LoftCompatibilityFlag(r.type, r.version), r.compatibility);
    }
    EXPECT_EQ(LoftUpdateToken(109, 26), GM_LOFT_update_default);
    EXPECT_EQ(LoftUpdateToken(109, 27), GM_LOFT_update_tracked);
    EXPECT_EQ(LoftUpdateToken(19, 40), GM_LOFT_update_default);
    EXPECT_EQ(LoftGuideMethod(3, 1), GM_LOFT_guide_method_old);
    EXPECT_EQ(LoftGuideMethod(3, 0), GM_LOFT_guide_method);
    EXPECT_EQ(LoftGuideMethod(4, 2), GM_LOFT_guide_method);
    EXPECT_FALSE(DeletesRedundantTopology(2));
    EXPECT_TRUE(DeletesRedundantTopology(3));
    EXPECT_DOUBLE_EQ(GuideImprintTolerance(14), 1e-8);
    EXPECT_DOUBLE_EQ(GuideImprintTolerance(15), 1e-6);
}

TEST(LoftedFeatureGates, LoftTolerance) {
    EXPECT_DOUBLE_EQ(LoftOptionTolerance(4, 1e-3), 1e-5);
    EXPECT_DOUBLE_EQ(LoftOptionTolerance(5, 1e-3), 1e-6);
    EXPECT_DOUBLE_EQ(LoftOptionTolerance(10, 5e-5), 5e-5);
    EXPECT_DOUBLE_EQ(LoftOptionTolerance(10, 2e-4), 1e-6);
}

// A strict boolean (type 19 from version 30) retries any failure; a lenient
// one only 5059 and 5060. Success and the accepted warning never retry.
TEST(LoftedFeatureGates, BooleanRetry) {
    struct Row {
        unsigned version;
        int error;
        bool retry;
    } rows[] = {{30, 5059, true}, {30, 5060, true}, {30, 1025, true},  {30, 0, false},    {30, 5072, false},
                {29, 5059, true}, {29, 5060, true}, {29, 1025, false}, {29, 919, false}};
    for (const Row& r : rows) EXPECT_EQ(RetriesLoftBoolean(19, r.version, r.error), r.retry) << r.version << " " << r.error;
}

TEST(LoftedFeatureGates, CodesAndSweepRecord) {
    for (int c : {0, 44, 47}) EXPECT_TRUE(IsLoftClosureCode(c));
    for (int c : {1, 45, 46, -47}) EXPECT_FALSE(IsLoftClosureCode(c));
    for (int c : {0, 20, 44, 50, 113, 133, 143, 144, 171}) EXPECT_TRUE(IsLoftEndConditionCode(c));
    for (int c : {7, 21, 145, 170}) EXPECT_FALSE(IsLoftEndConditionCode(c));
    GM_BODY_sweep_o6_t o{};
    o.alignment = 21560;
    o.scale = 23150;
    o.twist = 21831;
    EXPECT_EQ(SweepRecordError(o), 0);
    o.alignment = 21564;
    EXPECT_EQ(SweepRecordError(o), 110);
    o.alignment = 21563;
    o.scale = 23152;
    EXPECT_EQ(SweepRecordError(o), 111);
    o.scale = 23151;
    o.twist = 21829;
    EXPECT_EQ(SweepRecordError(o), 112);
}

// ---- test-case names ----

class TestCaseNames : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tb_cases_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    static void Touch(const std::filesystem::path& p) { std::ofstream(p).put('x'); }
    std::filesystem::path folder_;
};

// A name taken in the diagnostics directory or in the folder is skipped; the
// chosen case's input file is created in the diagnostics directory.
TEST_F(TestCaseNames, SkipsNamesTakenInEitherPlace) {
    const std::string prefix = "box" + std::to_string(::getpid());
    const std::filesystem::path diag = pf::DiagnosticsDirectory();
    Touch(diag / (prefix + "001.in"));
    Touch(folder_ / (prefix + "002.in"));
    char name[260] = {};
    ASSERT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), prefix.c_str(), name), 1);
    EXPECT_EQ(std::string(name), prefix + "003");
    EXPECT_TRUE(std::filesystem::exists(diag / (prefix + "003.in")));
    EXPECT_FALSE(std::filesystem::exists(folder_ / (prefix + "003.in")));
    // the next call takes the next number
    ASSERT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), prefix.c_str(), name), 1);
    EXPECT_EQ(std::string(name), prefix + "004");
}

TEST_F(TestCaseNames, AllTakenGivesZero) {
    const std::string prefix = "full" + std::to_string(::getpid());
    for (int i = 1; i <= 999; ++i) {
        char serial[8];
        std::snprintf(serial, sizeof serial, "%03d", i);
        Touch(folder_ / (prefix + serial + ".in"));
    }
    char name[260] = "untouched";
    EXPECT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), prefix.c_str(), name), 0);
    EXPECT_STREQ(name, "untouched");
}

TEST_F(TestCaseNames, RefusesPrefixesThatSteerThePath) {
    char name[260] = "untouched";
    for (const char* bad : {"", "../up", "a/b", "..", "sp ace", "x\\y"}) {
        EXPECT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), bad, name), 0) << bad;
        EXPECT_STREQ(name, "untouched");
    }
    EXPECT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), std::string(65, 'a').c_str(), name), 0);
    EXPECT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), nullptr, name), 0);
}

// A link planted under the next name is never followed: the number is skipped.
TEST_F(TestCaseNames, LinkUnderTheNextNameIsSkipped) {
    const std::string prefix = "lnk" + std::to_string(::getpid());
    const std::filesystem::path diag = pf::DiagnosticsDirectory();
    const std::filesystem::path victim = folder_ / "victim";
    std::filesystem::create_symlink(victim, diag / (prefix + "001.in"));
    char name[260] = {};
    ASSERT_EQ(QX_ATP_GetUniqueFilename(nullptr, prefix.c_str(), name), 1);
    EXPECT_EQ(std::string(name), prefix + "002");
    EXPECT_FALSE(std::filesystem::exists(victim));
}

}  // namespace
