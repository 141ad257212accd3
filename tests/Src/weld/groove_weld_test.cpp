// The groove weld through the relationship engine and the weldment
// stand-ins: member plates drawn by the library's extrusion in documents of
// their own, brought into the weldment by weld parts; the beads against
// their closed forms, their face groups and names, and the refusals.
#include <gtest/gtest.h>

#include <com/com.h>
#include <featutil/featutil.h>
#include <featutil/fu_weld.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_weldment.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/weld_interfaces.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "failure_reason_watch.h"
#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "weld/GrooveBead.h"
#include "weld/GrooveBeadHelpers.h"
#include "weld/GrooveBeadStages.h"
#include "weld/GrooveWeldNames.h"

using namespace tbhost;
using namespace weld;

namespace {

constexpr double kGwMm = 1e-3;
constexpr double kGwCube = kGwMm * kGwMm * kGwMm;
const double kGwTan30 = std::tan(std::numbers::pi / 6);

class GwMember final : public ComObject<GwMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    explicit GwMember(int id) : id_(id) {}
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        identifier->values[1] = id_;
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        data->ints[0] = id_;
        return S_OK;
    }

private:
    int id_;
};

std::vector<int> GwOf(int (*ask)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

bool GwNear(const GM_vector_t& c, double x, double y, double z) {
    return std::fabs(c.coord[0] - x * kGwMm) < 1e-9 && std::fabs(c.coord[1] - y * kGwMm) < 1e-9 &&
           std::fabs(c.coord[2] - z * kGwMm) < 1e-9;
}

// The face, edge or vertex of the body whose centre lies at (x, y, z) mm.
int GwAt(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body, double x, double y, double z) {
    for (int t : GwOf(ask, body)) {
        GM_vector_t c{};
        TopolAmount(t, &c);
        if (GwNear(c, x, y, z)) return t;
    }
    return 0;
}

int GwVertexAt(int body, double x, double y, double z) {
    for (int v : GwOf(GM_BODY_ask_vertices, body)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t p{};
        if (GM_VERTEX_ask_point(v, &point) == GM_ERR_OK && GM_POINT_ask(point, &p) == GM_ERR_OK &&
            GwNear(p.position, x, y, z))
            return v;
    }
    return 0;
}

// The copy marks left on a body's faces, edges and vertices.
int GwMarksLeft(int body) {
    int left = 0;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices})
        for (int t : GwOf(ask, body)) {
            int mark = 0;
            if (pf::AskCopyLabel(t, &mark) == GM_ERR_OK && mark) ++left;
        }
    return left;
}

// A member plate: a prism of the profile drawn in the plane x = 0 (points
// as (y, z) mm), 100 long along x, in a document of its own.
struct GwPlate {
    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> feature;
    ComPtr<HostProfile> profile;
    int Body() const { return doc->Part()->Body(); }
};

GwPlate GwPrism(const std::vector<std::pair<double, double>>& yz, double length = 100) {
    GwPlate p;
    p.doc = HostDocument::Create();
    p.profile = p.doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    for (std::size_t i = 0; i < yz.size(); ++i) {
        const auto& a = yz[i];
        const auto& b = yz[(i + 1) % yz.size()];
        p.profile->Line({0, a.first * kGwMm, a.second * kGwMm}, {0, b.first * kGwMm, b.second * kGwMm});
    }
    p.feature = p.doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(p.feature.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.profile.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, length * kGwMm);
    p.feature->SetRecompute("JMProtrusionFunction", std::move(args));
    EXPECT_EQ(p.doc->Recompute(p.feature.Get()).status, S_OK);
    return p;
}

// Plates 100 x 50 x 10 (y 0 .. 50 and, moved, from y 50 + gap), or with 30
// degree bevels meeting at the root (y 50 at z 0).
GwPlate GwSquarePlate() {
    GwPlate p;
    p.doc = HostDocument::Create();
    p.feature = AddBaseBlock(p.doc.Get(), 100 * kGwMm, 50 * kGwMm, 10 * kGwMm);
    EXPECT_EQ(p.doc->Recompute(p.feature.Get()).status, S_OK);
    return p;
}
GwPlate GwBevelledFirst() { return GwPrism({{0, 0}, {50, 0}, {50 - 10 * kGwTan30, 10}, {0, 10}}); }
GwPlate GwBevelledSecond() { return GwPrism({{50, 0}, {100, 0}, {100, 10}, {50 + 10 * kGwTan30, 10}}); }

// A member with a round profile of radius r about (50, 50) mm drawn on
// z = 0 and extruded 10 up: a rod, or (hole set) a plate 100 x 100 x 10
// with a hole of that radius cut through it.
GwPlate GwRound(double r, bool hole) {
    GwPlate p;
    p.doc = HostDocument::Create();
    if (hole) {
        p.feature = AddBaseBlock(p.doc.Get(), 100 * kGwMm, 100 * kGwMm, 10 * kGwMm);
        EXPECT_EQ(p.doc->Recompute(p.feature.Get()).status, S_OK);
    }
    const double z = hole ? 10 * kGwMm : 0;
    SquareFeature s;
    s.feature = p.doc->AddFeature(hole ? "JMCutoutFunction" : "JMProtrusionFunction", 1, 13);
    s.profile = p.doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    const tagGPosition c{50 * kGwMm, 50 * kGwMm, z};
    s.profile->Arc({c.x + r * kGwMm, c.y, z}, {c.x - r * kGwMm, c.y, z}, c);
    s.profile->Arc({c.x - r * kGwMm, c.y, z}, {c.x + r * kGwMm, c.y, z}, c);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, s.feature->GetUnknown(), IJFeature::iid);
    s.owner = p.doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(s.owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(s.profile.Get()), IJProfileObject::iid, 0}});
    args->Value(3, 13).Value(4, hole ? 1 : 2).Value(6, 10 * kGwMm);
    s.feature->SetRecompute(hole ? "JMCutoutFunction" : "JMProtrusionFunction", std::move(args));
    EXPECT_EQ(p.doc->Recompute(s.feature.Get()).status, S_OK);
    p.feature = s.feature;
    p.profile = s.profile;
    return p;
}

// The faces (or edges) of the body whose centres lie within r mm of the
// axis x = y = 50 at height z.
std::vector<int> GwAround(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body, double r, double z) {
    std::vector<int> out;
    for (int t : GwOf(ask, body)) {
        GM_vector_t c{};
        TopolAmount(t, &c);
        const double dx = c.coord[0] / kGwMm - 50, dy = c.coord[1] / kGwMm - 50;
        if (std::fabs(c.coord[2] / kGwMm - z) < 1e-6 && std::hypot(dx, dy) < r) out.push_back(t);
    }
    return out;
}

struct GwGroove {
    int first = 0, second = 0;            // groove faces
    int first2 = 0, second2 = 0;          // further groove faces
    std::vector<int> firstMore, secondMore;
    std::vector<int> p, q, cp, cq;
    int start = 0;
    std::vector<double> kinds = {202, 202, 202, 202};
    std::optional<double> startSetback, endSetback;  // mm
};

class GwWeldment : public ::testing::Test {
protected:
    void Place(GwPlate a, GwPlate b, double by) {
        a_ = std::move(a);
        b_ = std::move(b);
        doc_ = HostDocument::Create();
        aMember_ = AddWeldMember(doc_.Get(), a_.doc.Get());
        bMember_ = AddWeldMember(doc_.Get(), b_.doc.Get());
        bMember_->SetOccurrenceTranslation(0, by * kGwMm, 0);
        aSource_ = AddWeldSource(doc_.Get(), aMember_.Get());
        bSource_ = AddWeldSource(doc_.Get(), bMember_.Get());
        aPart_ = AddWeldPart(doc_.Get(), aMember_.Get(), aSource_.Get());
        bPart_ = AddWeldPart(doc_.Get(), bMember_.Get(), bSource_.Get());
        ASSERT_EQ(doc_->Recompute(aPart_.Get()).status, S_OK);
        ASSERT_EQ(doc_->Recompute(bPart_.Get()).status, S_OK);
    }
    int A() const { return aPart_->ResultBody(); }
    int B() const { return bPart_->ResultBody(); }

    // The square groove between the plates gap apart: the first plate's
    // face at y 50, the second's at y 50 + gap, P and Q its top and bottom
    // edges.
    GwGroove Square(double gap) {
        GwGroove g;
        g.first = GwAt(GM_BODY_ask_faces, A(), 50, 50, 5);
        g.second = GwAt(GM_BODY_ask_faces, B(), 50, 50 + gap, 5);
        g.p = {GwAt(GM_BODY_ask_edges, B(), 50, 50 + gap, 10)};
        g.q = {GwAt(GM_BODY_ask_edges, B(), 50, 50 + gap, 0)};
        EXPECT_TRUE(g.first && g.second && g.p[0] && g.q[0]);
        return g;
    }

    ArgTable::Ref Sel(const std::vector<int>& entities, HostFeature* owner) {
        auto s = doc_->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        selections_.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref Value(double v) {
        auto value = doc_->AddValue(v);
        values_.push_back(value);
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }
    void SetSel(ArgTable& args, int index, const std::vector<int>& entities, HostFeature* owner) {
        if (entities.empty()) return;
        const ArgTable::Ref r = Sel(entities, owner);
        args.Set(index, r.object, r.iid);
    }

    ComPtr<HostFeature> Groove(const GwGroove& g, int count = 17) {
        auto f = doc_->AddFeature("JMGrooveWeldMPartAssocFunction", 1, 3);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (count == 17) {
            std::vector<int> first = {g.first}, second = {g.second};
            if (g.first2) first.push_back(g.first2);
            if (g.second2) second.push_back(g.second2);
            first.insert(first.end(), g.firstMore.begin(), g.firstMore.end());
            second.insert(second.end(), g.secondMore.begin(), g.secondMore.end());
            if (g.first) SetSel(*args, 2, first, aPart_.Get());
            if (g.second) SetSel(*args, 3, second, bPart_.Get());
            SetSel(*args, 4, g.cp, aPart_.Get());
            SetSel(*args, 5, g.cq, aPart_.Get());
            SetSel(*args, 6, g.p, bPart_.Get());
            SetSel(*args, 7, g.q, bPart_.Get());
            if (g.start) SetSel(*args, 8, {g.start}, bPart_.Get());
            std::vector<ArgTable::Ref> kinds;
            for (double k : g.kinds) kinds.push_back(Value(k));
            args->List(9, kinds);
            if (g.startSetback) {
                const ArgTable::Ref v = Value(*g.startSetback * kGwMm);
                args->Set(10, v.object, v.iid);
            }
            if (g.endSetback) {
                const ArgTable::Ref v = Value(*g.endSetback * kGwMm);
                args->Set(11, v.object, v.iid);
            }
            for (int id : {1, 2}) members_.push_back(ComMake<GwMember>(id));
            args->List(12, {{static_cast<IJWeldMemberObject*>(members_[members_.size() - 2].Get()),
                             IJWeldMemberObject::iid, 0},
                            {static_cast<IJWeldMemberObject*>(members_.back().Get()), IJWeldMemberObject::iid, 0}});
        }
        f->SetRecompute("JMGrooveWeldMPartAssocFunction", std::move(args));
        return f;
    }

    // The number of faces of the bead named in each group, and of those
    // named by their place.
    static std::vector<int> GroupCounts(int bead) {
        std::vector<int> counts(7, 0);
        for (int f : GwOf(GM_BODY_ask_faces, bead)) {
            const std::vector<unsigned char> key = BoundNameKey(f, kGrooveBindFunction);
            for (int i = 0; i < kGrooveFaceGroups; ++i)
                for (int j = 0; j < 10; ++j)
                    if (key == GrooveWeldKey(11, 1, 751 + i, 751 + 10 * i + j, 0)) ++counts[i];
            for (int n = 0; n < 64; ++n)
                if (key == GrooveWeldKey(11, 2, 757, 757 + n, 0)) ++counts[6];
        }
        return counts;
    }

    // What the weldment holds: its bodies with their volumes.
    std::vector<std::pair<int, double>> Snapshot() const {
        std::vector<std::pair<int, double>> out;
        for (int b : PartitionBodies(doc_->Partition())) out.emplace_back(b, BodyVolume(b));
        return out;
    }

    GwPlate a_, b_;
    ComPtr<HostDocument> doc_;
    ComPtr<HostWeldMember> aMember_, bMember_;
    ComPtr<HostWeldSource> aSource_, bSource_;
    ComPtr<HostFeature> aPart_, bPart_;
    std::vector<ComPtr<HostSelection>> selections_;
    std::vector<ComPtr<HostValue>> values_;
    std::vector<ComPtr<GwMember>> members_;
};

// The square groove of two plates 3 apart: the gap filled, 3,000 mm3, six
// faces, one in each group, all named by group; the edge along P labelled.
TEST_F(GwWeldment, SquareGrooveFillsTheGap) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    auto f = Groove(Square(3));
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const int bead = f->ResultBody();
    ASSERT_NE(bead, 0);
    EXPECT_NEAR(BodyVolume(bead), 3000 * kGwCube, 1e-12);
    EXPECT_EQ(BodyFaceCount(bead), 6);
    EXPECT_TRUE(KernelBodyValid(bead));
    EXPECT_EQ(GroupCounts(bead), (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
    int label = 0;
    FuGetLabelAttdef(&label);
    int labelled = 0;
    for (int e : GwOf(GM_BODY_ask_edges, bead)) {
        GM_tag_t a = 0;
        if (GM_ENTITY_ask_first_attrib(e, label, &a) == GM_ERR_OK && a) {
            GM_vector_t c{};
            TopolAmount(e, &c);
            EXPECT_TRUE(GwNear(c, 50, 53, 10));
            ++labelled;
        }
    }
    EXPECT_EQ(labelled, 1);
    EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()) + GwMarksLeft(bead), 0);
}

// Setbacks from the start at x = 0: 10 there and 15 at the end leave 75 of
// the 100; a start setback as long as the groove is refused (4862) with the
// weldment as it was and no mark left on either member.
TEST_F(GwWeldment, SetbacksShortenTheBeadOrAreRefused) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    struct Case {
        double start, end;
        double volume;  // 0: refused
        int featureError;
        bool counterparts;  // CP and CQ given: the first plate's top and bottom edges, cut at the setbacks
    };
    for (const Case& c : {Case{10, 15, 2250, 0, false}, Case{0, 0, 3000, 0, false}, Case{10, 15, 2250, 0, true},
                          Case{100, 0, 0, 4862, false}, Case{0, 100, 0, 4863, false}}) {
        GwGroove g = Square(3);
        if (c.counterparts) {
            g.cp = {GwAt(GM_BODY_ask_edges, A(), 50, 50, 10)};
            g.cq = {GwAt(GM_BODY_ask_edges, A(), 50, 50, 0)};
        }
        g.start = GwVertexAt(B(), 0, 53, 10);
        g.startSetback = c.start;
        g.endSetback = c.end;
        auto f = Groove(g);
        const auto before = Snapshot();
        const RecomputeResult r = doc_->Recompute(f.Get());
        if (c.volume > 0) {
            ASSERT_EQ(r.status, S_OK) << c.start << " " << r.featureError;
            EXPECT_NEAR(BodyVolume(f->ResultBody()), c.volume * kGwCube, 1e-12) << c.start;
            EXPECT_EQ(BodyFaceCount(f->ResultBody()), 6);
            EXPECT_TRUE(KernelBodyValid(f->ResultBody()));
            EXPECT_EQ(GroupCounts(f->ResultBody())[6], 0);
        } else {
            EXPECT_NE(r.status, S_OK) << c.start;
            EXPECT_EQ(r.featureError, c.featureError) << c.start;
            EXPECT_EQ(Snapshot(), before) << c.start;
            EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()), 0);
        }
    }
}

// Refusals, each with the weldment as it was and no mark left on either
// member: the feature error of the stage that refused.
TEST_F(GwWeldment, RefusalsLeaveTheWeldmentAsItWas) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    struct Case {
        const char* what;
        std::function<void(GwGroove&)> change;
        const char* failing;  // a kernel function made to fail once
        int featureError;
    };
    const int back = GwAt(GM_BODY_ask_faces, A(), 50, 0, 5);
    const int far = GwAt(GM_BODY_ask_faces, B(), 50, 103, 5);
    const std::vector<Case> cases = {
        {"first faces apart", [&](GwGroove& g) { g.first2 = back; }, nullptr, 4851},
        {"second faces apart", [&](GwGroove& g) { g.second2 = far; }, nullptr, 4852},
        {"negative setback", [](GwGroove& g) { g.startSetback = -5; }, nullptr, kFeatureErrorGeneric},
        {"setback not a number", [](GwGroove& g) { g.endSetback = std::nan(""); }, nullptr, kFeatureErrorGeneric},
        {"single faces square to each other",
         [&](GwGroove& g) {
             g.second = GwAt(GM_BODY_ask_faces, B(), 50, 78, 10);
             g.q = {GwAt(GM_BODY_ask_edges, B(), 50, 103, 10)};
         },
         nullptr, 4856},
        {"P with a gap",
         [&](GwGroove& g) {
             g.p.push_back(g.q[0]);
             g.q = {GwAt(GM_BODY_ask_edges, B(), 100, 53, 5)};
         },
         nullptr, 4853},
        {"sewing fails", [](GwGroove&) {}, "GM_BODY_sew_bodies", kFeatureErrorGeneric},
        {"a hole cannot be filled", [](GwGroove&) {}, "GM_BODY_fill_hole", 4855},
        {"the P side's loft fails", [](GwGroove&) {}, "GM_BODY_make_lofted_body", 4860},
        {"bead faulty", [](GwGroove&) {}, "GM_BODY_check", kGrooveBeadFaulty},
    };
    for (const Case& c : cases) {
        GwGroove g = Square(3);
        c.change(g);
        auto f = Groove(g);
        const auto before = Snapshot();
        if (c.failing) ASSERT_EQ(GM_TEST_fail_next(c.failing, 1, GM_ERR_general), GM_ERR_OK);
        const RecomputeResult r = doc_->Recompute(f.Get());
        if (c.failing) GM_TEST_fail_next(c.failing, 0, 0);
        EXPECT_NE(r.status, S_OK) << c.what;
        EXPECT_EQ(r.featureError, c.featureError) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()), 0) << c.what;
    }
}

// The Q side's loft failing goes on: the opening is filled on its own plane
// and the bead is the one the loft would have closed, posted with the feature
// error unchanged: the square groove's 3,000 mm3 with six faces named by
// group, the ring's 840 pi with the Q side an annulus. An opening whose
// fill is refused too is 4855, with the weldment as it was.
TEST_F(GwWeldment, AFailedQSideLoftIsFilledOnItsPlane) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    auto f = Groove(Square(3));
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_make_lofted_body", 2, GM_ERR_general), GM_ERR_OK);
    RecomputeResult r = doc_->Recompute(f.Get());
    GM_TEST_fail_next("GM_BODY_make_lofted_body", 0, 0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    int bead = f->ResultBody();
    EXPECT_NEAR(BodyVolume(bead), 3000 * kGwCube, 1e-12);
    EXPECT_EQ(BodyFaceCount(bead), 6);
    EXPECT_TRUE(KernelBodyValid(bead));
    EXPECT_EQ(GroupCounts(bead), (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()) + GwMarksLeft(bead), 0);

    auto refused = Groove(Square(3));
    const auto before = Snapshot();
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_make_lofted_body", 2, GM_ERR_general), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_fill_planar_wire", 1, GM_ERR_general), GM_ERR_OK);
    r = doc_->Recompute(refused.Get());
    GM_TEST_fail_next("GM_BODY_make_lofted_body", 0, 0);
    GM_TEST_fail_next("GM_BODY_fill_planar_wire", 0, 0);
    EXPECT_NE(r.status, S_OK);
    EXPECT_EQ(r.featureError, 4855);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()), 0);

    Place(GwRound(22, true), GwRound(20, false), 0);
    GwGroove g;
    const std::vector<int> hole = GwAround(GM_BODY_ask_faces, A(), 22, 5);
    const std::vector<int> rod = GwAround(GM_BODY_ask_faces, B(), 20, 5);
    ASSERT_FALSE(hole.empty());
    ASSERT_FALSE(rod.empty());
    g.first = hole[0];
    g.firstMore.assign(hole.begin() + 1, hole.end());
    g.second = rod[0];
    g.secondMore.assign(rod.begin() + 1, rod.end());
    g.p = GwAround(GM_BODY_ask_edges, B(), 20.5, 10);
    g.q = GwAround(GM_BODY_ask_edges, B(), 20.5, 0);
    auto ring = Groove(g);
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_make_lofted_body", 2, GM_ERR_general), GM_ERR_OK);
    r = doc_->Recompute(ring.Get());
    GM_TEST_fail_next("GM_BODY_make_lofted_body", 0, 0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    bead = ring->ResultBody();
    EXPECT_NEAR(BodyVolume(bead), 840 * std::numbers::pi * kGwCube, 1e-11);
    EXPECT_EQ(BodyFaceCount(bead), static_cast<int>(hole.size() + rod.size() + 2));
    EXPECT_TRUE(KernelBodyValid(bead));
    EXPECT_EQ(GroupCounts(bead)[6], 0);
}

// A Q chain whose projection misses the first member (a plate only from
// z 5 up faces the second one's bottom edge with nothing): 4857.
TEST_F(GwWeldment, QOffTheFirstMemberIsRefused) {
    Place(GwPrism({{0, 5}, {50, 5}, {50, 10}, {0, 10}}), GwSquarePlate(), 53);
    GwGroove g;
    g.first = GwAt(GM_BODY_ask_faces, A(), 50, 50, 7.5);
    g.second = GwAt(GM_BODY_ask_faces, B(), 50, 53, 5);
    g.p = {GwAt(GM_BODY_ask_edges, B(), 50, 53, 10)};
    g.q = {GwAt(GM_BODY_ask_edges, B(), 50, 53, 0)};
    ASSERT_TRUE(g.first && g.second && g.p[0] && g.q[0]);
    auto f = Groove(g);
    const auto before = Snapshot();
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_NE(r.status, S_OK);
    EXPECT_EQ(r.featureError, 4857);
    EXPECT_EQ(Snapshot(), before);
}

// The count check posts and fails; input 3 missing fails before the
// bracket; kind codes of input 9 that are no codes fall back to 202.
TEST_F(GwWeldment, InputsAreCheckedBeforeAnythingIsBuilt) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    auto wrongCount = Groove(Square(3), 16);
    RecomputeResult r = doc_->Recompute(wrongCount.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_NE(r.featureError, 0);
    GwGroove g = Square(3);
    g.second = 0;
    const auto before = Snapshot();
    auto missing = Groove(g);
    r = doc_->Recompute(missing.Get());
    EXPECT_NE(r.status, S_OK);
    EXPECT_NE(r.featureError, 0);
    EXPECT_EQ(Snapshot(), before);
    // 205 and 1 are no codes: both end kinds keep their setbacks (of 0)
    g = Square(3);
    g.kinds = {202, 205, 1};
    auto odd = Groove(g);
    r = doc_->Recompute(odd.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(odd->ResultBody()), 3000 * kGwCube, 1e-12);
}

// A rod of radius 20 standing in a hole of radius 22 through a plate 10
// thick: a closed groove, filled as a ring of 840 pi mm3 whose faces are
// the groove faces and the two annuli.
TEST_F(GwWeldment, RingGrooveAroundARod) {
    Place(GwRound(22, true), GwRound(20, false), 0);
    const std::vector<int> hole = GwAround(GM_BODY_ask_faces, A(), 22, 5);
    const std::vector<int> rod = GwAround(GM_BODY_ask_faces, B(), 20, 5);
    ASSERT_FALSE(hole.empty());
    ASSERT_FALSE(rod.empty());
    GwGroove g;
    g.first = hole[0];
    g.firstMore.assign(hole.begin() + 1, hole.end());
    g.second = rod[0];
    g.secondMore.assign(rod.begin() + 1, rod.end());
    g.p = GwAround(GM_BODY_ask_edges, B(), 20.5, 10);
    g.q = GwAround(GM_BODY_ask_edges, B(), 20.5, 0);
    ASSERT_FALSE(g.p.empty());
    ASSERT_FALSE(g.q.empty());
    auto f = Groove(g);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const int bead = f->ResultBody();
    EXPECT_NEAR(BodyVolume(bead), 840 * std::numbers::pi * kGwCube, 1e-11);
    EXPECT_EQ(BodyFaceCount(bead), static_cast<int>(hole.size() + rod.size() + 2));
    EXPECT_TRUE(KernelBodyValid(bead));
    EXPECT_EQ(GroupCounts(bead)[6], 0);
    // the ring along P carries the label (the member records sit on it)
    int label = 0;
    FuGetLabelAttdef(&label);
    int labelled = 0;
    for (int e : GwOf(GM_BODY_ask_edges, bead)) {
        GM_tag_t a = 0;
        if (GM_ENTITY_ask_first_attrib(e, label, &a) == GM_ERR_OK && a) ++labelled;
    }
    EXPECT_EQ(labelled, static_cast<int>(g.p.size()));
}

// A single V: 30 degree bevels meeting at the root, the top side made by the
// second plate's top grown across to the first bevel: 5,773.503 mm3
// [10 x 10 tan 30 x 100], five faces (no side at the root, where the
// members touch), named by group.
TEST_F(GwWeldment, SingleVFromTheGrownTopFace) {
    Place(GwBevelledFirst(), GwBevelledSecond(), 0);
    const double half = 5 * kGwTan30;
    GwGroove g;
    g.first = GwAt(GM_BODY_ask_faces, A(), 50, 50 - half, 5);
    g.second = GwAt(GM_BODY_ask_faces, B(), 50, 50 + half, 5);
    g.p = {GwAt(GM_BODY_ask_edges, B(), 50, 50 + 2 * half, 10)};
    g.q = {GwAt(GM_BODY_ask_edges, B(), 50, 50, 0)};
    ASSERT_TRUE(g.first && g.second && g.p[0] && g.q[0]);
    g.kinds = {203, 202, 202, 202};
    auto f = Groove(g);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const int bead = f->ResultBody();
    EXPECT_NEAR(BodyVolume(bead), 10 * 10 * kGwTan30 * 100 * kGwCube, 1e-12);
    EXPECT_EQ(BodyFaceCount(bead), 5);
    EXPECT_TRUE(KernelBodyValid(bead));
    EXPECT_EQ(GroupCounts(bead)[6], 0);
}

// A seeded table of setbacks, in range and far out: each groove is either
// refused with the weldment as it was or gap x 10 x (100 - start - end).
TEST_F(GwWeldment, SeededSetbacksAreRightOrRefused) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    std::mt19937 rng(93);
    std::uniform_real_distribution<double> in(0, 60), out(-50, 250);
    int built = 0, refused = 0;
    for (int i = 0; i < 12; ++i) {
        GwGroove g = Square(3);
        g.start = GwVertexAt(B(), 0, 53, 10);
        const double s = i % 3 == 2 ? out(rng) : in(rng), e = i % 4 == 3 ? out(rng) : in(rng);
        g.startSetback = s;
        g.endSetback = e;
        auto f = Groove(g);
        const auto before = Snapshot();
        const RecomputeResult r = doc_->Recompute(f.Get());
        if (s >= 0 && e >= 0 && s + e < 100 - 1e-3) {
            ASSERT_EQ(r.status, S_OK) << s << " " << e << " " << r.featureError;
            EXPECT_NEAR(BodyVolume(f->ResultBody()), 3 * 10 * (100 - s - e) * kGwCube, 1e-12) << s << " " << e;
            EXPECT_TRUE(KernelBodyValid(f->ResultBody()));
            ++built;
        } else {
            EXPECT_NE(r.status, S_OK) << s << " " << e;
            EXPECT_NE(r.featureError, 0);
            EXPECT_EQ(Snapshot(), before) << s << " " << e;
            ++refused;
        }
    }
    EXPECT_GT(built, 0);
    EXPECT_GT(refused, 0);
}

// Another weld (feature type 270) holding a groove face input is warned of
// and the bead still built: 4851 for the first face input, 4852 when the
// second is held too.
TEST_F(GwWeldment, RelatedWeldsAreWarnedOf) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    auto holder = [&](const char* name, int type, IUnknown* object) {
        ComPtr<HostFeature> f = doc_->AddFeature(name, type, 1);
        auto args = std::make_unique<ArgTable>(2);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->Set(1, object, IJTopoProxy::iid);
        f->SetRecompute("NoFunction", std::move(args));
        return f;
    };
    auto f = Groove(Square(3));
    IUnknown* firstInput = selections_[selections_.size() - 4]->GetUnknown();
    IUnknown* secondInput = selections_[selections_.size() - 3]->GetUnknown();
    auto other = holder("Extrude", 3, secondInput);  // not a weld: no warning
    auto weldA = holder("WeldA", 270, firstInput);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 4851);
    EXPECT_NEAR(BodyVolume(f->ResultBody()), 3000 * kGwCube, 1e-12);
    auto weldB = holder("WeldB", 270, secondInput);
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 4852);
}

// Paths stored to every face of the square bead find exactly their faces
// again after the second plate moves 1 mm (4,000 mm3) and after both
// plates are regenerated 12 thick at the old place (3,600 mm3).
TEST_F(GwWeldment, StoredFacePathsFollowUpstreamEdits) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    auto f = Groove(Square(3));
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const auto paths = StoredFacePaths(f->ResultBody());
    ASSERT_EQ(paths.size(), 6u);
    const std::size_t first = selections_.size() - 4;
    const auto reselect = [&](double gap, double thick) {
        selections_[first]->SetEntities({GwAt(GM_BODY_ask_faces, A(), 50, 50, thick / 2)});
        selections_[first + 1]->SetEntities({GwAt(GM_BODY_ask_faces, B(), 50, 50 + gap, thick / 2)});
        selections_[first + 2]->SetEntities({GwAt(GM_BODY_ask_edges, B(), 50, 50 + gap, thick)});
        selections_[first + 3]->SetEntities({GwAt(GM_BODY_ask_edges, B(), 50, 50 + gap, 0)});
    };
    bMember_->SetOccurrenceTranslation(0, 54 * kGwMm, 0);
    ASSERT_EQ(doc_->Recompute(bPart_.Get()).status, S_OK);
    reselect(4, 10);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(f->ResultBody()), 4000 * kGwCube, 1e-12);
    ExpectEachPathFindsItsOwnFace(paths, f->ResultBody());

    bMember_->SetOccurrenceTranslation(0, 53 * kGwMm, 0);
    for (GwPlate* plate : {&a_, &b_}) {
        ASSERT_NE(plate->feature->Inputs()->ValueAt(6), nullptr);
        plate->feature->Inputs()->ValueAt(6)->SetValue(12 * kGwMm);
        ASSERT_EQ(plate->doc->Regenerate(plate->feature.Get()).status, S_OK);
    }
    ASSERT_EQ(doc_->Regenerate(aPart_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(bPart_.Get()).status, S_OK);
    reselect(3, 12);
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(f->ResultBody()), 3600 * kGwCube, 1e-12);
    EXPECT_EQ(BodyFaceCount(f->ResultBody()), 6);
    ExpectEachPathFindsItsOwnFace(paths, f->ResultBody());
}

// Every way to the square bead's sides gives the same 3,000 mm3: P and Q
// by projection, by the neighbouring faces grown across (203), Q decided
// automatically (204: by projection beside a projected P, by the neighbour
// when the faces beyond P and Q turn the same way), and ends without
// setback kinds (203).
TEST_F(GwWeldment, EverySideKindFillsTheSquareGroove) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    const std::vector<std::vector<double>> kinds = {
        {203, 202, 202, 202}, {202, 203, 202, 202}, {203, 203, 202, 202},
        {202, 204, 202, 202}, {203, 204, 202, 202}, {202, 202, 203, 203},
    };
    for (const auto& k : kinds) {
        GwGroove g = Square(3);
        g.kinds = k;
        auto f = Groove(g);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << k[0] << " " << k[1] << " " << k[2] << " " << r.featureError;
        EXPECT_NEAR(BodyVolume(f->ResultBody()), 3000 * kGwCube, 1e-12) << k[0] << " " << k[1];
        EXPECT_EQ(BodyFaceCount(f->ResultBody()), 6) << k[0] << " " << k[1];
        EXPECT_TRUE(KernelBodyValid(f->ResultBody()));
        EXPECT_EQ(GroupCounts(f->ResultBody())[6], 0) << k[0] << " " << k[1];
    }
}

// The first plate's edge along the groove's top split in three where the
// groove runs: the bead is still 3 x 10 x 100, valid, named by group.
TEST_F(GwWeldment, OneEdgeLoftedAgainstThree) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    const int top = GwAt(GM_BODY_ask_edges, A(), 50, 50, 10);
    ASSERT_NE(top, 0);
    for (double x : {30.0, 70.0}) {
        int vertex = 0, piece = 0;
        int edge = 0;
        for (int e : GwOf(GM_BODY_ask_edges, A())) {
            GM_vector_t c{};
            TopolAmount(e, &c);
            if (std::fabs(c.coord[1] - 50 * kGwMm) < 1e-9 && std::fabs(c.coord[2] - 10 * kGwMm) < 1e-9 &&
                pf::EdgeImprintPoint(e, tagGPosition{x * kGwMm, 50 * kGwMm, 10 * kGwMm}, &vertex, &piece) == 0) {
                edge = e;
                break;
            }
        }
        ASSERT_NE(edge, 0) << x;
    }
    auto f = Groove(Square(3));
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(f->ResultBody()), 3000 * kGwCube, 1e-12);
    EXPECT_TRUE(KernelBodyValid(f->ResultBody()));
    EXPECT_EQ(GroupCounts(f->ResultBody())[6], 0);
}

// Plates that touch leave no groove: the weld is refused with the weldment
// as it was, never posted as an empty bead.
TEST_F(GwWeldment, TouchingPlatesAreRefused) {
    Place(GwSquarePlate(), GwSquarePlate(), 50);
    GwGroove g = Square(0);
    auto f = Groove(g);
    const auto before = Snapshot();
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_NE(r.status, S_OK) << BodyVolume(f->ResultBody());
    EXPECT_NE(r.featureError, 0);
    EXPECT_EQ(Snapshot(), before);
}

// The square bead follows the gap: gap x 10 x 100 for narrow and wide gaps.
TEST_F(GwWeldment, SquareBeadFollowsTheGap) {
    for (double gap : {0.5, 7.5, 20.0}) {
        Place(GwSquarePlate(), GwSquarePlate(), 50 + gap);
        auto f = Groove(Square(gap));
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << gap << " " << r.featureError;
        EXPECT_NEAR(BodyVolume(f->ResultBody()), gap * 1000 * kGwCube, 1e-12) << gap;
        EXPECT_EQ(BodyFaceCount(f->ResultBody()), 6) << gap;
        EXPECT_TRUE(KernelBodyValid(f->ResultBody())) << gap;
    }
}

// Splits the face across at x (mm) by a line imprinted along its normals
// from z = -1 to z = 20.
void GwSplitFaceAt(int face, double x, double y) {
    int line = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{x * kGwMm, y * kGwMm, -1 * kGwMm}, tagGUnitVector{0, 0, 1}, &line), 0);
    std::vector<int> made;
    EXPECT_EQ(pf::FaceImprintCurveNormal(face, line, GM_interval_t{{0, 21 * kGwMm}}, 1e-5, made), 0);
    EXPECT_FALSE(made.empty()) << x;
    pf::DeleteIfAlive(line);
}

// The edge of the body along x at (y, z) mm that runs over x, split there.
void GwSplitEdgeAt(int body, double x, double y, double z) {
    for (int e : GwOf(GM_BODY_ask_edges, body)) {
        GM_vector_t c{};
        TopolAmount(e, &c);
        int vertex = 0, piece = 0;
        if (std::fabs(c.coord[1] - y * kGwMm) < 1e-9 && std::fabs(c.coord[2] - z * kGwMm) < 1e-9 &&
            pf::EdgeImprintPoint(e, tagGPosition{x * kGwMm, y * kGwMm, z * kGwMm}, &vertex, &piece) == 0)
            return;
    }
    ADD_FAILURE() << "no edge at " << x;
}

// A first plate 12 thick whose groove face is cut across into several faces
// and a second plate 10 thick whose P and Q are cut at x = 50: the pieces P
// projects to leave gaps that are bridged: by growing a piece to the face's
// edge (cut at 60: the piece under 0..50 ends inside its face), or by a
// line on the strip between two faces that share no edge (cuts at 45 and
// 55). The projected chain runs whole from x 0 to 100, and the bead is
// 3 x 10 x 100 = 3,000 mm3.
TEST_F(GwWeldment, ProjectedPiecesAreBridgedAcrossFaces) {
    const std::vector<std::vector<double>> cuts = {{60}, {45, 55}, {50}};
    for (const auto& at : cuts) {
        GwPlate thick;
        thick.doc = HostDocument::Create();
        thick.feature = AddBaseBlock(thick.doc.Get(), 100 * kGwMm, 50 * kGwMm, 12 * kGwMm);
        ASSERT_EQ(thick.doc->Recompute(thick.feature.Get()).status, S_OK);
        Place(std::move(thick), GwSquarePlate(), 53);
        for (double x : at) {
            // the face of A at y 50 that reaches over x
            int face = 0;
            for (int f : GwOf(GM_BODY_ask_faces, A())) {
                GM_vector_t c{};
                TopolAmount(f, &c);
                bool found = false;
                double d = 0;
                if (std::fabs(c.coord[1] - 50 * kGwMm) < 1e-9 &&
                    pf::TopolRangeVector(f, tagGPosition{x * kGwMm, 50 * kGwMm, 6 * kGwMm}, &found, &d) == 0 &&
                    found && d < 1e-9)
                    face = f;
            }
            ASSERT_NE(face, 0) << x;
            GwSplitFaceAt(face, x, 50);
        }
        GwSplitEdgeAt(B(), 50, 53, 10);
        GwSplitEdgeAt(B(), 50, 53, 0);
        GwGroove g;
        for (int f : GwOf(GM_BODY_ask_faces, A())) {
            GM_vector_t c{};
            TopolAmount(f, &c);
            if (std::fabs(c.coord[1] - 50 * kGwMm) > 1e-9) continue;
            if (g.first)
                g.firstMore.push_back(f);
            else
                g.first = f;
        }
        ASSERT_EQ(g.firstMore.size(), at.size());
        g.second = GwAt(GM_BODY_ask_faces, B(), 50, 53, 5);
        g.p = {GwAt(GM_BODY_ask_edges, B(), 25, 53, 10), GwAt(GM_BODY_ask_edges, B(), 75, 53, 10)};
        g.q = {GwAt(GM_BODY_ask_edges, B(), 25, 53, 0), GwAt(GM_BODY_ask_edges, B(), 75, 53, 0)};
        ASSERT_TRUE(g.second && g.p[0] && g.p[1] && g.q[0] && g.q[1]);

        // the stage: one chain of pieces 100 long from x 0 to x 100 at z 10
        std::vector<int> firstFaces = {g.first};
        firstFaces.insert(firstFaces.end(), g.firstMore.begin(), g.firstMore.end());
        int sheet = 0;
        ASSERT_EQ(pf::KernelFaceMakeSheetBody(firstFaces, &sheet), 0);
        std::vector<int> cp;
        ASSERT_EQ(JMProjectChainOnSheet(sheet, g.p, GwVertexAt(B(), 0, 53, 10), true, 1e-5, cp), 0) << at[0];
        double length = 0;
        for (int e : cp) length += TopolAmount(e);
        EXPECT_NEAR(length, 100 * kGwMm, 1e-9) << at[0];
        int a = 0, b = 0;
        ASSERT_EQ(JMChainEndVertices(cp, &a, &b), 0);
        EXPECT_NEAR(JMVertexDistance(a, b), 100 * kGwMm, 1e-9) << at[0];
        EXPECT_EQ(JMOrderEdgeChain(cp, a, b, tagGVector{1, 0, 0}), 0) << at[0];
        pf::DeleteIfAlive(sheet);

        auto f = Groove(g);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << at[0] << " " << r.featureError;
        EXPECT_NEAR(BodyVolume(f->ResultBody()), 3000 * kGwCube, 1e-12) << at[0];
        EXPECT_TRUE(KernelBodyValid(f->ResultBody())) << at[0];
        EXPECT_EQ(GroupCounts(f->ResultBody())[6], 0) << at[0];
    }
}

// GwRound with the circle drawn as one closed arc (the rod's side or the
// hole's wall one cylindrical face when whole is set, two half faces
// otherwise), the holed plate `thick` mm thick.
GwPlate GwRing(double r, bool hole, bool whole, double thick) {
    GwPlate p;
    p.doc = HostDocument::Create();
    if (hole) {
        p.feature = AddBaseBlock(p.doc.Get(), 100 * kGwMm, 100 * kGwMm, thick * kGwMm);
        EXPECT_EQ(p.doc->Recompute(p.feature.Get()).status, S_OK);
    }
    const double z = hole ? thick * kGwMm : 0;
    SquareFeature s;
    s.feature = p.doc->AddFeature(hole ? "JMCutoutFunction" : "JMProtrusionFunction", 1, 13);
    s.profile = p.doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    const tagGPosition c{50 * kGwMm, 50 * kGwMm, z};
    if (whole) {
        s.profile->Arc({c.x + r * kGwMm, c.y, z}, {c.x + r * kGwMm, c.y, z}, c);
    } else {
        s.profile->Arc({c.x + r * kGwMm, c.y, z}, {c.x - r * kGwMm, c.y, z}, c);
        s.profile->Arc({c.x - r * kGwMm, c.y, z}, {c.x + r * kGwMm, c.y, z}, c);
    }
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, s.feature->GetUnknown(), IJFeature::iid);
    s.owner = p.doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(s.owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(s.profile.Get()), IJProfileObject::iid, 0}});
    args->Value(3, 13).Value(4, hole ? 1 : 2).Value(6, (hole ? thick : 10) * kGwMm);
    s.feature->SetRecompute(hole ? "JMCutoutFunction" : "JMProtrusionFunction", std::move(args));
    EXPECT_EQ(p.doc->Recompute(s.feature.Get()).status, S_OK);
    p.feature = s.feature;
    p.profile = s.profile;
    return p;
}

// Ring grooves about a rod 10 tall in holes of one or two faces, the holed
// plate 10 or 12 thick (the wall also cut up its side by a line): where the
// wall runs higher than the rod, the first member's sheet is cut at the
// projected top circle and only the band below it is kept. The bead is the
// ring of 840 pi mm3, valid, no face named by its place, no mark left.
TEST_F(GwWeldment, RingGroovesOfWholeAndSplitWalls) {
    struct Case {
        bool wholeHole, wholeRod;
        double thick;
        bool cut;  // the hole's wall cut up its side by a line
    };
    for (const Case c : {Case{true, false, 10, false}, Case{true, true, 10, false}, Case{true, false, 12, false},
                         Case{true, true, 12, false}, Case{false, false, 12, false}, Case{true, true, 12, true}}) {
        const std::string at = std::to_string(c.wholeHole) + std::to_string(c.wholeRod) + " " +
                               std::to_string(c.thick) + (c.cut ? " cut" : "");
        Place(GwRing(22, true, c.wholeHole, c.thick), GwRing(20, false, c.wholeRod, 10), 0);
        std::vector<int> hole;
        for (int t : GwOf(GM_BODY_ask_faces, A())) {
            GM_vector_t m{};
            TopolAmount(t, &m);
            if (std::hypot(m.coord[0] / kGwMm - 50, m.coord[1] / kGwMm - 50) < 22 &&
                std::fabs(m.coord[2] / kGwMm - c.thick / 2) < 1e-6)
                hole.push_back(t);
        }
        if (c.cut) GwSplitFaceAt(hole[0], 72, 50);
        const std::vector<int> rod = GwAround(GM_BODY_ask_faces, B(), 20, 5);
        ASSERT_FALSE(hole.empty()) << at;
        ASSERT_FALSE(rod.empty()) << at;
        GwGroove g;
        g.first = hole[0];
        g.firstMore.assign(hole.begin() + 1, hole.end());
        g.second = rod[0];
        g.secondMore.assign(rod.begin() + 1, rod.end());
        g.p = GwAround(GM_BODY_ask_edges, B(), 20.5, 10);
        g.q = GwAround(GM_BODY_ask_edges, B(), 20.5, 0);
        ASSERT_FALSE(g.p.empty());
        ASSERT_FALSE(g.q.empty());
        auto f = Groove(g);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << at << " " << r.featureError;
        const int bead = f->ResultBody();
        // within the fit of the projected circle (a spline) where the wall
        // runs higher than the rod
        EXPECT_NEAR(BodyVolume(bead), 840 * std::numbers::pi * kGwCube, 2e-11) << at;
        EXPECT_TRUE(KernelBodyValid(bead)) << at;
        EXPECT_EQ(GroupCounts(bead)[6], 0) << at;
        EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()) + GwMarksLeft(bead), 0) << at;
    }
}

// A closed groove round a rod in a hole whose P is the rod's top circle cut
// in two and whose Q is its bottom circle, one closed edge with a vertex
// imprinted on it: the Q end cannot close a chain of one edge against P, so
// the groove is refused with 21484 (4854) before anything is built, the
// weldment as it was and no mark left. The vertex must reach the member's
// sheet the analysis copies: a sheet of faces keeps the vertices imprinted
// on their ring edges.
TEST_F(GwWeldment, ClosedGrooveWhoseQIsOneClosedEdgeWithAVertex) {
    Place(GwRing(22, true, true, 10), GwRing(20, false, true, 10), 0);
    const std::vector<int> top = GwAround(GM_BODY_ask_edges, B(), 20.5, 10);
    const std::vector<int> bottom = GwAround(GM_BODY_ask_edges, B(), 20.5, 0);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(bottom.size(), 1u);
    int vertex = 0, piece = 0;
    for (double x : {70.0, 30.0})
        ASSERT_EQ(pf::EdgeImprintPoint(top[0], tagGPosition{x * kGwMm, 50 * kGwMm, 10 * kGwMm}, &vertex, &piece), 0);
    ASSERT_EQ(pf::EdgeImprintPoint(bottom[0], tagGPosition{70 * kGwMm, 50 * kGwMm, 0}, &vertex, &piece), 0);
    ASSERT_NE(vertex, 0);
    GwGroove g;
    const std::vector<int> hole = GwAround(GM_BODY_ask_faces, A(), 22, 5);
    const std::vector<int> rod = GwAround(GM_BODY_ask_faces, B(), 20, 5);
    ASSERT_EQ(hole.size(), 1u);
    ASSERT_EQ(rod.size(), 1u);
    g.first = hole[0];
    g.second = rod[0];
    g.p = GwAround(GM_BODY_ask_edges, B(), 20.5, 10);
    g.q = GwAround(GM_BODY_ask_edges, B(), 20.5, 0);
    ASSERT_EQ(g.p.size(), 2u);
    ASSERT_EQ(g.q.size(), 1u);
    auto f = Groove(g);
    const auto before = Snapshot();
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_NE(r.status, S_OK);
    EXPECT_EQ(r.featureError, 4854);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()), 0);
}

// The second plate rests on a ledge of the first (its underside on the
// ledge's top at z 5, its end against the ledge's end at y 60), 3 from the
// first plate's wall: the groove faces of both members include the two
// faces in the plane z = 5. Each member's sheet loses what the other
// covers there, and the bead is the gap between the walls, 3 x 10 x 100 =
// 3,000 mm3, valid, with what is left of the ledge still the first
// member's face (sewn whole and the overlap cut out afterwards, that face
// would come back as an unmarked cap).
TEST_F(GwWeldment, CoplanarFacesOfTheMembersAreTakenFromEachOther) {
    Place(GwPrism({{0, 0}, {60, 0}, {60, 5}, {50, 5}, {50, 15}, {0, 15}}),
          GwPrism({{53, 5}, {60, 5}, {60, 0}, {100, 0}, {100, 15}, {53, 15}}), 0);
    GwGroove g;
    g.first = GwAt(GM_BODY_ask_faces, A(), 50, 50, 10);
    g.first2 = GwAt(GM_BODY_ask_faces, A(), 50, 55, 5);
    g.second = GwAt(GM_BODY_ask_faces, B(), 50, 53, 10);
    g.second2 = GwAt(GM_BODY_ask_faces, B(), 50, 56.5, 5);
    g.p = {GwAt(GM_BODY_ask_edges, B(), 50, 53, 15)};
    g.q = {GwAt(GM_BODY_ask_edges, B(), 50, 60, 5)};
    ASSERT_TRUE(g.first && g.first2 && g.second && g.second2 && g.p[0] && g.q[0]);
    auto f = Groove(g);
    const auto before = Snapshot();
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const int bead = f->ResultBody();
    EXPECT_NEAR(BodyVolume(bead), 3000 * kGwCube, 1e-12);
    EXPECT_TRUE(KernelBodyValid(bead));
    EXPECT_EQ(BodyFaceCount(bead), 6);
    // what is left of the ledge stays the first member's face (group 1)
    // beside its wall; the second member's wall, the P side and the two ends
    EXPECT_EQ(GroupCounts(bead), (std::vector<int>{1, 2, 1, 0, 1, 1, 0}));
    EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()) + GwMarksLeft(bead), 0);
    // the members themselves are untouched
    for (const auto& [body, volume] : before)
        if (body == A() || body == B()) EXPECT_NEAR(BodyVolume(body), volume, 1e-15);
}

// The first member's sheet grows 0.0001 (0.1 mm) across each rim edge that
// meets a face beyond P or Q head on, and only there: the square groove's
// face (100 x 10 mm2) against the second plate's top and bottom grows at
// both long rims (+ 2 x 100 x 0.1); a given CP leaves the top rim alone;
// the second plate's end face (x = 0) meets the face's end rim head on
// (+ 10 x 0.1); the second plate's groove face, off the rims' lines, and a
// first plate 12 thick against a top at 10 leave the sheet as it is.
TEST_F(GwWeldment, FirstMemberSheetGrowsAtHeadOnRims) {
    Place(GwSquarePlate(), GwSquarePlate(), 53);
    const int face = GwAt(GM_BODY_ask_faces, A(), 50, 50, 5);
    const int top = GwAt(GM_BODY_ask_faces, B(), 50, 78, 10), bottom = GwAt(GM_BODY_ask_faces, B(), 50, 78, 0);
    const int end = GwAt(GM_BODY_ask_faces, B(), 0, 78, 5), groove = GwAt(GM_BODY_ask_faces, B(), 50, 53, 5);
    const int rim = GwAt(GM_BODY_ask_edges, A(), 50, 50, 10);
    ASSERT_TRUE(face && top && bottom && end && groove && rim);
    struct Case {
        std::vector<int> beyondP, beyondQ;
        bool cpGiven;
        double area;  // mm2
    };
    for (const Case& c : {Case{{top}, {bottom}, false, 1020}, Case{{top}, {bottom}, true, 1010},
                          Case{{end}, {}, false, 1001}, Case{{groove}, {}, false, 1000}, Case{{}, {}, false, 1000}}) {
        std::vector<int> first = {face}, cp, cq;
        if (c.cpGiven) cp = {rim};
        int sheet = 0;
        ASSERT_EQ(JMPrepareFirstMemberSheet(first, &sheet, cp, cq, c.beyondP, c.beyondQ), 0) << c.area;
        EXPECT_NEAR(TopolAmount(sheet), c.area * kGwMm * kGwMm, 1e-12) << c.area;
        EXPECT_TRUE(KernelBodyValid(sheet));
        pf::DeleteIfAlive(sheet);
    }
    GwPlate thick;
    thick.doc = HostDocument::Create();
    thick.feature = AddBaseBlock(thick.doc.Get(), 100 * kGwMm, 50 * kGwMm, 12 * kGwMm);
    ASSERT_EQ(thick.doc->Recompute(thick.feature.Get()).status, S_OK);
    Place(std::move(thick), GwSquarePlate(), 53);
    std::vector<int> first = {GwAt(GM_BODY_ask_faces, A(), 50, 50, 6)}, cp, cq;
    int sheet = 0;
    ASSERT_EQ(JMPrepareFirstMemberSheet(first, &sheet, cp, cq, {GwAt(GM_BODY_ask_faces, B(), 50, 78, 10)}, {}), 0);
    EXPECT_NEAR(TopolAmount(sheet), 1200 * kGwMm * kGwMm, 1e-12);
    pf::DeleteIfAlive(sheet);
}

// A seeded table of cuts: the first plate's groove face (12 thick) cut
// across at one or two random places, P and Q cut at another; each groove
// is either refused with the weldment as it was or the 3,000 mm3 bead.
TEST_F(GwWeldment, SeededCutsAreBridgedOrRefused) {
    std::mt19937 rng(931);
    std::uniform_real_distribution<double> place(5, 95);
    int built = 0;
    for (int i = 0; i < 12; ++i) {
        std::vector<double> cuts = {place(rng)};
        if (i % 2) cuts.push_back(place(rng));
        std::sort(cuts.begin(), cuts.end());
        if (cuts.size() == 2 && cuts[1] - cuts[0] < 1) cuts.pop_back();
        const double split = place(rng);
        GwPlate thick;
        thick.doc = HostDocument::Create();
        thick.feature = AddBaseBlock(thick.doc.Get(), 100 * kGwMm, 50 * kGwMm, 12 * kGwMm);
        ASSERT_EQ(thick.doc->Recompute(thick.feature.Get()).status, S_OK);
        Place(std::move(thick), GwSquarePlate(), 53);
        for (double x : cuts)
            for (int f : GwOf(GM_BODY_ask_faces, A())) {
                GM_vector_t c{};
                TopolAmount(f, &c);
                bool found = false;
                double d = 0;
                if (std::fabs(c.coord[1] - 50 * kGwMm) < 1e-9 &&
                    pf::TopolRangeVector(f, tagGPosition{x * kGwMm, 50 * kGwMm, 6 * kGwMm}, &found, &d) == 0 &&
                    found && d < 1e-9) {
                    GwSplitFaceAt(f, x, 50);
                    break;
                }
            }
        GwSplitEdgeAt(B(), split, 53, 10);
        GwSplitEdgeAt(B(), split, 53, 0);
        GwGroove g;
        for (int f : GwOf(GM_BODY_ask_faces, A())) {
            GM_vector_t c{};
            TopolAmount(f, &c);
            if (std::fabs(c.coord[1] - 50 * kGwMm) > 1e-9) continue;
            if (g.first)
                g.firstMore.push_back(f);
            else
                g.first = f;
        }
        g.second = GwAt(GM_BODY_ask_faces, B(), 50, 53, 5);
        g.p = {GwAt(GM_BODY_ask_edges, B(), split / 2, 53, 10), GwAt(GM_BODY_ask_edges, B(), 50 + split / 2, 53, 10)};
        g.q = {GwAt(GM_BODY_ask_edges, B(), split / 2, 53, 0), GwAt(GM_BODY_ask_edges, B(), 50 + split / 2, 53, 0)};
        ASSERT_TRUE(g.second && g.p[0] && g.p[1] && g.q[0] && g.q[1]) << i;
        auto f = Groove(g);
        const auto before = Snapshot();
        const RecomputeResult r = doc_->Recompute(f.Get());
        if (r.status == S_OK) {
            EXPECT_NEAR(BodyVolume(f->ResultBody()), 3000 * kGwCube, 1e-12)
                << i << " split " << split << " cuts " << cuts[0] << " " << cuts.back() << " faces " << BodyFaceCount(f->ResultBody());
            EXPECT_TRUE(KernelBodyValid(f->ResultBody())) << i;
            ++built;
        } else {
            EXPECT_NE(r.featureError, 0) << i;
            EXPECT_EQ(Snapshot(), before) << i;
        }
    }
    EXPECT_GT(built, 0);
}

// The second plate chamfered 2 x 2 along its bottom edge at the groove (its
// groove face y 53, z 2 .. 10, 3 from the first plate's): the faces beyond
// P (the top) and Q (the chamfer) turn different ways, so a Q side decided
// automatically beside a grown top is carried along the top's direction
// (-y) onto the first plate: 3 x 8 x 100 = 2,400 mm3 [the chamfer face
// grown across instead meets y 50 at z 5: (5 + 8) / 2 x 3 x 100 = 1,950];
// with Q split in two the Q edges are swept along -y into a sheet instead:
// the same 2,400. Each bead valid, six faces, every face named by its
// group, no mark left.
GwPlate GwChamferedSecond() { return GwPrism({{53, 2}, {55, 0}, {103, 0}, {103, 10}, {53, 10}}); }

TEST_F(GwWeldment, QCarriedAlongTheTopsDirection) {
    Place(GwSquarePlate(), GwChamferedSecond(), 0);
    struct Case {
        std::vector<double> kinds;
        bool splitQ;
        double volume;
        int faces;
    };
    const auto groove = [&](bool splitQ) {
        GwGroove g;
        g.first = GwAt(GM_BODY_ask_faces, A(), 50, 50, 5);
        g.second = GwAt(GM_BODY_ask_faces, B(), 50, 53, 6);
        g.p = {GwAt(GM_BODY_ask_edges, B(), 50, 53, 10)};
        g.q = splitQ ? std::vector<int>{GwAt(GM_BODY_ask_edges, B(), 25, 53, 2), GwAt(GM_BODY_ask_edges, B(), 75, 53, 2)}
                     : std::vector<int>{GwAt(GM_BODY_ask_edges, B(), 50, 53, 2)};
        EXPECT_TRUE(g.first && g.second && g.p[0] && std::all_of(g.q.begin(), g.q.end(), [](int e) { return e; }));
        return g;
    };
    const Case cases[] = {
        {{203, 204, 202, 202}, false, 2400, 6},  // along -y, imprinted
        {{202, 204, 202, 202}, false, 2400, 6},  // beside a projected P: by projection
        {{203, 203, 202, 202}, false, 1950, 6},  // the chamfer grown across
        {{203, 204, 202, 202}, true, 2400, 6},   // along -y, swept
    };
    for (const Case& c : cases) {
        if (c.splitQ) {
            int vertex = 0, piece = 0;
            ASSERT_EQ(pf::EdgeImprintPoint(GwAt(GM_BODY_ask_edges, B(), 50, 53, 2),
                                           tagGPosition{50 * kGwMm, 53 * kGwMm, 2 * kGwMm}, &vertex, &piece),
                      0);
        }
        GwGroove g = groove(c.splitQ);
        g.kinds = c.kinds;
        auto f = Groove(g);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << c.kinds[0] << " " << c.kinds[1] << " " << r.featureError;
        const int bead = f->ResultBody();
        EXPECT_NEAR(BodyVolume(bead), c.volume * kGwCube, 1e-12) << c.kinds[1] << " " << c.splitQ;
        EXPECT_EQ(BodyFaceCount(bead), c.faces) << c.kinds[1] << " " << c.splitQ;
        EXPECT_TRUE(KernelBodyValid(bead));
        EXPECT_EQ(GroupCounts(bead), (std::vector<int>{1, 1, 1, 1, 1, 1, 0})) << c.kinds[1] << " " << c.splitQ;
        EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()) + GwMarksLeft(bead), 0);
    }
}

// A seeded table of chamfers c and gaps g (and plates that touch): each bead
// carried along -y is g x (10 - c) x 100, or, for the plates that touch,
// refused with the weldment as it was.
TEST_F(GwWeldment, SeededChamfersAndGapsAreRightOrRefused) {
    std::mt19937 rng(9304);
    std::uniform_real_distribution<double> chamfer(0.25, 9.5), gap(0.25, 12);
    int built = 0;
    for (int i = 0; i < 8; ++i) {
        const double c = chamfer(rng), g = i == 7 ? 0.0 : gap(rng);
        const double y = 50 + g;
        Place(GwSquarePlate(), GwPrism({{y, c}, {y + c, 0}, {y + 50, 0}, {y + 50, 10}, {y, 10}}), 0);
        GwGroove gr;
        gr.first = GwAt(GM_BODY_ask_faces, A(), 50, 50, 5);
        gr.second = GwAt(GM_BODY_ask_faces, B(), 50, y, (10 + c) / 2);
        gr.p = {GwAt(GM_BODY_ask_edges, B(), 50, y, 10)};
        gr.q = {GwAt(GM_BODY_ask_edges, B(), 50, y, c)};
        gr.kinds = {203, 204, 202, 202};
        ASSERT_TRUE(gr.first && gr.second && gr.p[0] && gr.q[0]) << c << " " << g;
        auto f = Groove(gr);
        const auto before = Snapshot();
        const RecomputeResult r = doc_->Recompute(f.Get());
        if (r.status == S_OK) {
            EXPECT_NEAR(BodyVolume(f->ResultBody()), g * (10 - c) * 100 * kGwCube, 1e-12) << c << " " << g;
            EXPECT_TRUE(KernelBodyValid(f->ResultBody())) << c << " " << g;
            ++built;
        } else {
            EXPECT_NE(r.featureError, 0) << c << " " << g;
            EXPECT_EQ(Snapshot(), before) << c << " " << g;
            EXPECT_LT(g, 1e-6) << "refused " << c << " " << g << " " << r.featureError;
        }
    }
    EXPECT_GT(built, 4);
}

// A Q carried along -y that misses the first plate (which only rises from
// z 5, the chamfered plate's Q at z 2): refused with the weldment as it was,
// 4857 when imprinted along the direction, 4859 when swept (ends without
// setbacks, 203), and 4857 already where the start's setback looks for the
// first plate's point along Q.
TEST_F(GwWeldment, QCarriedOffTheFirstMemberIsRefused) {
    Place(GwPrism({{0, 5}, {50, 5}, {50, 10}, {0, 10}}), GwChamferedSecond(), 0);
    struct Case {
        bool splitQ;
        double ends;
        int featureError;
    };
    for (const Case& c : {Case{false, 203, 4857}, Case{false, 202, 4857}, Case{true, 203, 4859}}) {
        if (c.splitQ) {
            int vertex = 0, piece = 0;
            ASSERT_EQ(pf::EdgeImprintPoint(GwAt(GM_BODY_ask_edges, B(), 50, 53, 2),
                                           tagGPosition{50 * kGwMm, 53 * kGwMm, 2 * kGwMm}, &vertex, &piece),
                      0);
        }
        GwGroove g;
        g.first = GwAt(GM_BODY_ask_faces, A(), 50, 50, 7.5);
        g.second = GwAt(GM_BODY_ask_faces, B(), 50, 53, 6);
        g.p = {GwAt(GM_BODY_ask_edges, B(), 50, 53, 10)};
        g.q = c.splitQ
                  ? std::vector<int>{GwAt(GM_BODY_ask_edges, B(), 25, 53, 2), GwAt(GM_BODY_ask_edges, B(), 75, 53, 2)}
                  : std::vector<int>{GwAt(GM_BODY_ask_edges, B(), 50, 53, 2)};
        g.kinds = {203, 204, c.ends, c.ends};
        auto f = Groove(g);
        const auto before = Snapshot();
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_NE(r.status, S_OK) << c.splitQ << " " << c.ends;
        EXPECT_EQ(r.featureError, c.featureError) << c.splitQ << " " << c.ends;
        EXPECT_EQ(Snapshot(), before) << c.splitQ;
        EXPECT_EQ(GwMarksLeft(A()) + GwMarksLeft(B()), 0);
    }
}

}  // namespace
