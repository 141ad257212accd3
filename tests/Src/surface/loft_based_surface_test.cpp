// The loft-based surface driven as a host drives it: its 24 inputs reach
// the lofted features' common body in their places (shown by the body's
// answer to a bad code in each), a wrong count enters nothing and posts
// nothing, two circles loft to the frustum's side by hand, guides in input
// 17 steer the sheet, and stored paths to its face and edges keep finding
// them through regeneration and an edit of the top circle.
#include <gtest/gtest.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "loft/LoftVertexMaps.h"
#include "body_checks.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kUnisurfType = 109;

class LoftBasedSurface : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }

    // A full circle about the z axis at height z, drawn as two half arcs.
    // Its arcs have keys 1 and 2 (see Resize).
    ComPtr<HostProfile> Circle(double z, double r) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Arc(tagGPosition{r, 0, z}, tagGPosition{-r, 0, z}, tagGPosition{0, 0, z});
        p->Arc(tagGPosition{-r, 0, z}, tagGPosition{r, 0, z}, tagGPosition{0, 0, z});
        return p;
    }
    static bool Resize(HostProfile& circle, double z, double r) {
        return circle.Reshape(1, tagGPosition{r, 0, z}, tagGPosition{-r, 0, z}, tagGPosition{0, 0, z}) &&
               circle.Reshape(2, tagGPosition{-r, 0, z}, tagGPosition{r, 0, z}, tagGPosition{0, 0, z});
    }
    // A guide drawn in the plane y = 0: the line from start to end, or, when
    // a centre is given, the arc about it.
    ArgTable::Ref Guide(tagGPosition start, tagGPosition end, const tagGPosition* centre = nullptr) {
        auto p = doc_->AddProfile(MakePlaneRecord(start, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        if (centre) {
            p->Arc(start, end, *centre);
        } else {
            p->Line(start, end);
        }
        profiles_.push_back(p);
        return {static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0};
    }

    // The feature over the two circles; edit changes the inputs.
    ComPtr<HostFeature> Surface(int count, const std::function<void(ArgTable&)>& edit = nullptr) {
        auto f = doc_->AddFeature("QXUnisurfAssocFunc", kUnisurfType, 30);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Absent(1);
        std::vector<ArgTable::Ref> sections;
        for (auto& p : {Circle(0, 10), Circle(30, 20)}) {
            sections_.push_back(p);
            sections.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
        }
        args->List(2, sections);
        SetStartMap(f, *args);
        args->Value(4, 0).Value(5, 0).Value(6, 0);
        args->List(7, {}).List(8, {}).Value(9, 0).List(10, {}).List(11, {});
        args->Value(12, 0);
        for (int i = 13; i < std::min(count, 17); ++i) args->Absent(i);
        for (int i = 17; i < count; ++i) {
            if (i == 18 || i == 21) {
                args->Absent(i);
            } else {
                args->List(i, {});
            }
        }
        if (edit) edit(*args);
        f->SetRecompute("QXUnisurfAssocFunc", std::move(args));
        return f;
    }

    // Input 3: the map of the start of each section's first arc, made anew
    // as a host does when the sections' wires change.
    void SetStartMap(const ComPtr<HostFeature>& f, ArgTable& args) {
        std::vector<IUnknown*> sectionProxies, vertexProxies;
        for (auto& p : sections_) {
            IUnknown* v = nullptr;
            EXPECT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(p.Get()), 1, 29, &v), S_OK);
            vertexProxies.push_back(v);
            sectionProxies.push_back(nullptr);
        }
        IUnknown* map = nullptr;
        EXPECT_EQ(JMCreateVertexMap(static_cast<IJFeature*>(f.Get()), static_cast<int>(sections_.size()),
                                    sectionProxies.data(), vertexProxies.data(), &map),
                  S_OK);
        for (IUnknown* v : vertexProxies)
            if (v) v->Release();
        args.List(3, {{map, IJLoftSweepData::iid, 0}});
        if (map) map->Release();
    }

    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostProfile>> sections_, profiles_;
};

}  // namespace

// Circles r 10 at z 0 and r 20 at z 30: the side of the frustum, 30 pi
// sqrt(1000), posted as a construction surface with the feature's id.
TEST_F(LoftBasedSurface, TwoCirclesLoftToTheFrustumSide) {
    auto f = Surface(24);
    FsClearPostings();
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    double area = 0;
    for (int face : AskTags(GM_BODY_ask_faces, r.resultEntity)) area += TopolAmount(face);
    EXPECT_NEAR(area, 30 * kPi * std::sqrt(1000.0), 1e-3);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    ASSERT_EQ(postings.back().records.size(), 1u);
    EXPECT_EQ(postings.back().records.front().kind, kResultKindConstruction);
}

// 23 or 25 inputs: E_INVALIDARG, the common body not entered, nothing posted.
TEST_F(LoftBasedSurface, WrongCountEntersNothing) {
    for (int count : {23, 25}) {
        auto f = Surface(count);
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, E_INVALIDARG);
        EXPECT_EQ(r.postings, 0);
        EXPECT_TRUE(FsGetPostings().empty());
    }
}

// A bad code in each single input is answered with the code of the
// argument it lands in: 4 start closure, 5 end closure, 6 start condition,
// 9 end condition.
TEST_F(LoftBasedSurface, EachInputLandsInItsArgument) {
    const struct {
        int input, code;
    } rows[] = {{4, 161}, {5, 162}, {6, 163}, {9, 164}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        auto f = Surface(24, [&](ArgTable& a) { a.Value(row.input, 999); });
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.code);
    }
}

namespace {

double SheetArea(int body) {
    double area = 0;
    for (int face : AskTags(GM_BODY_ask_faces, body)) area += TopolAmount(face);
    return area;
}

double DistanceTo(int body, const GM_vector_t& point) {
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    int found = 0;
    GM_range_t range{};
    EXPECT_EQ(GM_TOPOL_range_vector(body, point, &ro, &found, &range), GM_ERR_OK);
    return range.distance;
}

}  // namespace

// Input 17 is the loft's guide list. A straight guide along the cone line
// through the two start points (10, 0, 0) and (20, 0, 30) leaves the
// frustum's side as it was; an arc between the same points bowing 2 out
// from the cone line pulls the sheet through its top, so the sheet is
// larger; a guide that stops short of the top circle is the loft's own
// refusal (189) with no sheet posted.
TEST_F(LoftBasedSurface, GuideInInput17SteersTheSheet) {
    const double frustum = 30 * kPi * std::sqrt(1000.0);
    // the bow: sagitta 2 on the chord of half length sqrt(250), radius 63.5,
    // bulging along the outward normal (3, 0, -1) / sqrt(10)
    const double outX = 3 / std::sqrt(10.0), outZ = -1 / std::sqrt(10.0), radius = 63.5;
    const tagGPosition bowCentre{15 + (2 - radius) * outX, 0, 15 + (2 - radius) * outZ};
    const GM_vector_t bowTop{{15 + 2 * outX, 0, 15 + 2 * outZ}};
    const GM_vector_t coneMiddle{{15, 0, 15}};
    struct Row {
        const char* name;
        tagGPosition end;
        const tagGPosition* centre;
        int featureError;     // 0: a sheet
        double area;          // < 0: more than -area
        GM_vector_t through;  // a point the sheet passes through
    } rows[] = {
        {"cone line", {20, 0, 30}, nullptr, 0, frustum, coneMiddle},
        {"bowed out", {20, 0, 30}, &bowCentre, 0, -frustum, bowTop},
        {"short of the top", {15, 0, 15}, nullptr, 189, 0, coneMiddle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc_ = HostDocument::Create();
        sections_.clear();
        profiles_.clear();
        const ArgTable::Ref guide = Guide({10, 0, 0}, row.end, row.centre);
        auto f = Surface(24, [&](ArgTable& a) { a.List(17, {guide}); });
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        const std::vector<FsPosting> postings = FsGetPostings();
        ASSERT_EQ(postings.size(), 1u);
        if (row.featureError) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, row.featureError);
            EXPECT_EQ(r.resultEntity, 0);
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        const double area = SheetArea(r.resultEntity);
        if (row.area > 0) {
            EXPECT_NEAR(area, row.area, 1e-3);
        } else {
            EXPECT_GT(area, -row.area + 1);
        }
        EXPECT_LT(DistanceTo(r.resultEntity, row.through), 1e-6);
        ASSERT_EQ(postings.back().records.size(), 1u);
        EXPECT_EQ(postings.back().records.front().kind, kResultKindConstruction);
    }
}

// Stored paths to the sheet's face and each of its edges find exactly that
// entity, with the name id it had, after regeneration and after the top
// circle grows from r 20 to r 25 (side pi (10 + 25) sqrt(15^2 + 30^2)).
TEST_F(LoftBasedSurface, StoredPathsFindTheFaceAndEdgesAfterAnEdit) {
    auto f = Surface(24);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    std::vector<int> entities = AskTags(GM_BODY_ask_faces, r.resultEntity);
    ASSERT_EQ(entities.size(), 1u);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, r.resultEntity);
    ASSERT_GE(edges.size(), 2u);  // the two circles, and any seam
    entities.insert(entities.end(), edges.begin(), edges.end());
    struct Stored {
        std::vector<std::uint8_t> path;
        std::vector<int> nameId;
        double length;  // an edge's length, 0 for the face
    };
    std::vector<Stored> stored;
    for (size_t i = 0; i < entities.size(); ++i) {
        Stored s{EntityPathBytes(entities[i], r.resultEntity, doc_->Domain()), EntityNameInts(entities[i]),
                 i == 0 ? 0.0 : TopolAmount(entities[i])};
        ASSERT_FALSE(s.path.empty()) << "entity " << i;
        ASSERT_FALSE(s.nameId.empty()) << "entity " << i;
        EXPECT_EQ(ResolveStoredPath(s.path, r.resultEntity), std::vector<int>{entities[i]}) << "entity " << i;
        stored.push_back(std::move(s));
    }
    // an edge's length with the top circle of radius top: the bottom
    // circle, the top circle or the seam from (10, 0, 0) to (top, 0, 30)
    auto lengthWith = [](double before, double top) {
        if (std::fabs(before - 20 * kPi) < 1e-6) return 20 * kPi;
        if (std::fabs(before - 40 * kPi) < 1e-6) return 2 * kPi * top;
        if (std::fabs(before - std::sqrt(1000.0)) < 1e-6) return std::hypot(top - 10, 30.0);
        return -1.0;
    };
    for (size_t i = 0; i < stored.size(); ++i)
        for (size_t j = i + 1; j < stored.size(); ++j) EXPECT_NE(stored[i].path, stored[j].path) << i << " " << j;

    auto expectEachFound = [&](const char* step, double topRadius) {
        SCOPED_TRACE(step);
        std::vector<int> seen;
        for (size_t i = 0; i < stored.size(); ++i) {
            const std::vector<int> found = ResolveStoredPath(stored[i].path, r.resultEntity);
            ASSERT_EQ(found.size(), 1u) << "entity " << i;
            EXPECT_EQ(EntityNameInts(found[0]), stored[i].nameId) << "entity " << i;
            seen.push_back(found[0]);
            if (i == 0) {
                EXPECT_EQ(found, AskTags(GM_BODY_ask_faces, r.resultEntity));
            } else {
                EXPECT_NEAR(TopolAmount(found[0]), lengthWith(stored[i].length, topRadius), 1e-6) << "entity " << i;
            }
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end()) << "two paths find one entity";
    };
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    expectEachFound("regenerated", 20);
    ASSERT_TRUE(Resize(*sections_[1].Get(), 30, 25));
    SetStartMap(f, *f->Inputs());
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(SheetArea(r.resultEntity), 35 * kPi * std::sqrt(1125.0), 1e-3);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    expectEachFound("top circle r 20 -> 25", 25);
}
