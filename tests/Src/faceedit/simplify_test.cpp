// The delete features of a simplified body driven through the host as a
// host does, and the face queries they stand on: volumes, face counts,
// surviving tags, and the part unchanged after every refusal.
#include <gtest/gtest.h>

#include <com/com.h>
#include <coreutil/diagnostics.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_face_delete.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_body_feature.h>
#include <tarnbrook/simplify.h>

#include "body_checks.h"
#include "frame/TokenAttributes.h"
#include "hole/HoleAttribute.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <dlfcn.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// The names the healing gives edges from tokens, as the naming service is
// asked for them: the edge and the key.
struct SbEdgeName {
    int edge;
    std::vector<unsigned char> key;
};

std::vector<SbEdgeName>& SbEdgeNames() {
    static std::vector<SbEdgeName> names;
    return names;
}

}  // namespace

// Stands in front of the naming service's bound names (the test program
// exports it, so the library's calls land here first) and notes the token
// names of edges.
extern "C" HRESULT NmCreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server,
                                     int featureId, int keyLength, const unsigned char* key, int flags, int body) {
    using Create = HRESULT (*)(IUnknown*, int, const char*, const GUID&, int, int, const unsigned char*, int, int);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "NmCreateBoundName"));
    if (bindFunction && std::strcmp(bindFunction, "OffSurfTokenBndFunc") == 0 && key && keyLength > 0)
        SbEdgeNames().push_back(SbEdgeName{entity, std::vector<unsigned char>(key, key + keyLength)});
    return real ? real(domain, entity, bindFunction, server, featureId, keyLength, key, flags, body) : E_FAIL;
}

namespace {

constexpr double kSmpPi = 3.14159265358979323846;
constexpr int kSmpNamedFaceCountChanged = 137;

std::vector<int> SmpFaces(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

std::vector<int> SmpSorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

GM_vector_t SmpCentre(int topol) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double a = 0, m = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &topol, 0.999, &o, &a, &m, &c, nullptr, nullptr);
    return c;
}

int SmpFaceAt(int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    for (int f : SmpFaces(body)) {
        const GM_vector_t c = SmpCentre(f);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestD) bestD = d, best = f;
    }
    return best;
}

int SmpFaults(int body) {
    int n = 0;
    GM_check_fault_t* f = nullptr;
    if (GM_BODY_check(body, &n, &f) != GM_ERR_OK) return -1;
    GM_MEMORY_free(f);
    return n;
}

// The edges of the body whose middle lies within the box.
std::vector<int> SmpEdgesWithin(int body, const GM_box_t& box) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_edges(body, &n, &a) != GM_ERR_OK) return out;
    for (int i = 0; i < n; ++i) {
        GM_tag_t curve = 0;
        GM_interval_t t{};
        GM_vector_t p{};
        if (GM_EDGE_ask_curve(a[i], &curve) || GM_EDGE_find_interval(a[i], &t) ||
            GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p))
            continue;
        bool in = true;
        for (int k = 0; k < 3; ++k) in = in && p.coord[k] >= box.coord[k] - 1e-6 && p.coord[k] <= box.coord[k + 3] + 1e-6;
        if (in) out.push_back(a[i]);
    }
    GM_MEMORY_free(a);
    return out;
}

// The part as a failure must leave it.
struct SmpState {
    double volume;
    std::vector<int> faces;
    bool operator==(const SmpState& o) const { return std::fabs(volume - o.volume) < 1e-9 && faces == o.faces; }
};

// A = block 40 x 30 x 10 from a rectangle (12000, 6 faces), with what a test
// adds: a pocket 10 x 10 x 5 at x, y in [10, 20] (11500, 11 faces), through
// cuts r = 3 at (12, 15) and r = 5 at (28, 15) (H: 10931.858, 8 faces), the
// vertical edge at (40, 0) rounded r = 2 (C: 11991.416, 7 faces).
class Simplify : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = Extrusion("JMProtrusionFunction", false, blockRect_, 13, blockHeight_);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        block_ = block;
    }

    void AddPocket() {
        auto f = Extrusion("JMCutoutFunction", true, {10, 10, 10, 10}, 13, 5.0);
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        ASSERT_NEAR(Volume(), 11500.0, 1e-6);
        ASSERT_EQ(SmpFaces(Body()).size(), 11u);
    }
    void AddHoles() {
        for (auto [x, r] : {std::pair<double, double>{12, 3}, {28, 5}}) {
            auto f = Extrusion("JMCutoutFunction", true, {x, 15, r}, 16, 0.0);
            ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        }
        ASSERT_NEAR(Volume(), 12000 - kSmpPi * 340, 1e-6);
        ASSERT_EQ(SmpFaces(Body()).size(), 8u);
    }
    void AddRound(bool everyEdge = false) {
        auto a = std::make_unique<ArgTable>(13);
        a->Set(1, block_->GetUnknown(), IJFeature::iid);
        auto radius = doc_->AddValue(2.0), kind = doc_->AddValue(1.0);
        values_.push_back(radius);
        values_.push_back(kind);
        const std::vector<int> edge = everyEdge ? SmpEdgesWithin(Body(), GM_box_t{{-1, -1, -1, 41, 31, 11}})
                                                : SmpEdgesWithin(Body(), GM_box_t{{39.9, -0.1, 4.9, 40.1, 0.1, 5.1}});
        ASSERT_EQ(edge.size(), everyEdge ? 12u : 1u);
        a->List(2, {{Selection(edge), IJTopoProxy::iid, 0}});
        a->List(3, {{static_cast<IJValue*>(kind.Get()), IJValue::iid, 0}});
        a->List(4, {{static_cast<IJValue*>(radius.Get()), IJValue::iid, 0}});
        a->List(5, {}).List(6, {}).List(7, {}).List(8, {}).List(9, {});
        auto round = doc_->AddFeature("JMRoundFunction", 10, 13);
        a->Set(0, round->GetUnknown(), IJFeature::iid);
        round->SetRecompute("JMRoundFunction", std::move(a));
        features_.push_back(round);
        ASSERT_EQ(doc_->Recompute(round.Get()).status, S_OK);
        if (everyEdge) return;
        ASSERT_NEAR(Volume(), 12000 - 10 * (4 - kSmpPi), 1e-6);
        ASSERT_EQ(SmpFaces(Body()).size(), 7u);
    }

    ComPtr<HostFeature> Extrusion(const char* function, bool target, const std::vector<double>& loop, int extent,
                                  double distance) {
        auto f = doc_->AddFeature(function, 1, 13);
        const double z = target ? blockHeight_ : 0.0;
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        if (loop.size() == 4) {
            const double x = loop[0], y = loop[1], w = loop[2], h = loop[3];
            p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
            p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
        } else {
            const double x = loop[0], y = loop[1], r = loop[2];
            p->Arc({x + r, y, z}, {x - r, y, z}, {x, y, z}).Arc({x - r, y, z}, {x + r, y, z}, {x, y, z});
        }
        profiles_.push_back(p);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        if (target) {
            auto owner = doc_->AddPartTarget();
            owners_.push_back(owner);
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, extent).Value(4, target ? 1 : 2);
        if (extent == 13) args->Value(6, distance);
        f->SetRecompute(function, std::move(args));
        features_.push_back(f);
        return f;
    }

    IUnknown* Selection(const std::vector<int>& entities) {
        auto s = doc_->AddSelection(entities);
        selections_.push_back(s);
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Holder() {
        auto owner = doc_->AddPartTarget();
        owners_.push_back(owner);
        return static_cast<IJBodyOwner*>(owner.Get());
    }
    // The inputs of a delete feature: the feature and the body holder.
    std::unique_ptr<ArgTable> Args(int count) {
        auto args = std::make_unique<ArgTable>(count);
        args->Set(1, Holder(), IJBodyOwner::iid);
        return args;
    }
    RecomputeResult Run(const char* function, std::unique_ptr<ArgTable> args, int version = 1) {
        auto f = doc_->AddFeature("simplify", 1, version);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(function, std::move(args));
        features_.push_back(f);
        return doc_->Recompute(f.Get());
    }
    RecomputeResult DeleteFaces(const std::vector<int>& faces, double kind = -1) {
        auto args = Args(5);
        args->Set(2, Selection(faces), IJTopoProxy::iid);
        if (kind >= 0) args->Value(4, kind);
        return Run("JMDeleteFacesAssocCFunction", std::move(args));
    }
    RecomputeResult DeleteHoles(double type, double threshold, const std::vector<int>& given = {}) {
        auto args = Args(6);
        args->Value(2, type).Value(3, threshold);
        if (!given.empty()) args->Set(5, Selection(given), IJTopoProxy::iid);
        return Run("JMDeleteHolesAssocCFunction", std::move(args));
    }

    int Body() const { return doc_->Part()->Body(); }
    double Volume() const { return BodyVolume(Body()); }
    SmpState State() const { return SmpState{Volume(), SmpSorted(SmpFaces(Body()))}; }
    // The pocket's floor and four walls.
    std::vector<int> PocketFaces() const {
        return {SmpFaceAt(Body(), 15, 15, 5),  SmpFaceAt(Body(), 10, 15, 7.5), SmpFaceAt(Body(), 20, 15, 7.5),
                SmpFaceAt(Body(), 15, 10, 7.5), SmpFaceAt(Body(), 15, 20, 7.5)};
    }

    // A hole of the hole feature (its attribute on its wall): diameter d at
    // (x, y), from the top down to the depth; `more` sets the rest of its
    // data (a counterbore, a thread).
    void AddFeatureHole(double x, double y, double d, double depth,
                        void (*more)(HostHoleData::Values&) = nullptr) {
        auto f = doc_->AddFeature("JMHoleFunction", 1, 8);
        auto args = std::make_unique<ArgTable>(22);
        auto data = ComMake<HostHoleData>();
        data->values.holeDiameter = d;
        data->values.holeDepth = depth;
        data->values.bottomDepthReference = 1;
        data->values.counterboreDepthReference = 1;
        if (more) more(data->values);
        const double z = blockHeight_;
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Arc({x + d / 2, y, z}, {x + d / 2, y, z}, {x, y, z});
        profiles_.push_back(p);
        auto target = doc_->AddPartTarget();
        owners_.push_back(target);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(p.Get()), IJProfile::iid);
        args->Set(3, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid);
        args->Value(7, 13).Value(8, 1);
        auto distance = doc_->AddDirectedDistance(depth, tagGUnitVector{0, 0, -1});
        args->Set(9, static_cast<IJDirectedDistance*>(distance.Get()), IJDirectedDistance::iid);
        f->SetRecompute("JMHoleFunction", std::move(args));
        features_.push_back(f);
        const RecomputeResult made = doc_->Recompute(f.Get());
        ASSERT_EQ(made.status, S_OK) << made.featureError;
    }
    // Resize holes on the picked faces: the new radius, the mode and new
    // hole data (plain unless `more` sets a thread).
    RecomputeResult ResizeHoles(const std::vector<int>& picked, double radius, double mode = 0,
                                void (*more)(HostHoleData::Values&) = nullptr) {
        auto args = Args(9);
        args->List(2, {{Selection(picked), IJTopoProxy::iid, 0}});
        auto data = ComMake<HostHoleData>();
        if (more) more(data->values);
        holeData_.push_back(data);
        args->Value(3, radius).Value(4, mode);
        args->Set(5, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid);
        return Run("JMResizeHolesAssocCFunction", std::move(args));
    }

    // A holder of the part's body for the simplified base: a feature of the
    // document (its proxy factory gives the parent: itself unless set).
    ComPtr<HostFeature> BaseHolder() {
        auto holder = doc_->AddFeature("base holder", 1, 1);
        holder->SetResultBody(Body());
        features_.push_back(holder);
        return holder;
    }
    // The simplified base on the holder; its parent argument (297) is input
    // 2, which holds `given` when not null.
    RecomputeResult RunSimplifiedBase(HostFeature* holder, IUnknown* given, ComPtr<HostFeature>& feature) {
        auto args = std::make_unique<ArgTable>(4);
        if (holder) args->Set(1, static_cast<IJBodyOwner*>(holder), IJBodyOwner::iid);
        if (given) args->Set(2, given, IJBodyOwner::iid);
        auto f = doc_->AddFeature("simplify", 1, 1);
        f->SetArgumentId(297, 2);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute("JMSimplifiedBaseFeatureAssocCFunction", std::move(args));
        features_.push_back(f);
        feature = f;
        return doc_->Recompute(f.Get());
    }

    std::vector<double> blockRect_ = {0, 0, 40, 30};
    double blockHeight_ = 10.0;
    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_;
    std::vector<ComPtr<HostHoleData>> holeData_;
    std::vector<ComPtr<HostFeature>> features_;
    std::vector<ComPtr<HostValue>> values_;
    std::vector<ComPtr<HostProfile>> profiles_;
    std::vector<ComPtr<HostBodyOwner>> owners_;
    std::vector<ComPtr<HostSelection>> selections_;
};

}  // namespace

// The pocket's faces deleted (healed wound by wound, and as one face set):
// the block again, its six faces the ones it had, 137 posted with success.
TEST_F(Simplify, PocketFacesDeletedGiveTheBlockBack) {
    for (double kind : {-1.0, 1.0}) {
        SCOPED_TRACE(kind);
        SetUp();
        AddPocket();
        const std::vector<int> pocket = PocketFaces();
        std::vector<int> kept;
        for (int f : SmpFaces(Body()))
            if (std::find(pocket.begin(), pocket.end(), f) == pocket.end()) kept.push_back(f);
        const RecomputeResult r = DeleteFaces(pocket, kind);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, kSmpNamedFaceCountChanged);
        EXPECT_NEAR(Volume(), 12000.0, 1e-6);
        EXPECT_EQ(SmpSorted(SmpFaces(Body())), SmpSorted(kept));
        EXPECT_EQ(SmpFaults(Body()), 0);
    }
}

// A pocket 10 x 10 x 5 cut by the kernel alone into C (a part whose body
// is named in the body naming mode), so that its faces carry no names:
// deleting them (both kinds) still fills the pocket (11491.416 -> 11991.416,
// the seven old faces kept).
TEST_F(Simplify, UnnamedPocketFacesDeleted) {
    for (double kind : {-1.0, 170.0}) {
        SCOPED_TRACE(kind);
        SetUp();
        AddRound();
        const double c = Volume();
        ASSERT_EQ(GM_TEST_cut_pocket_grid(Body(), 1, 1, 0, 10, 10, 10, 5), GM_ERR_OK);
        ASSERT_NEAR(Volume(), c - 500, 1e-6);
        const std::vector<int> pocket = PocketFaces();
        std::vector<int> kept;
        for (int f : SmpFaces(Body()))
            if (std::find(pocket.begin(), pocket.end(), f) == pocket.end()) kept.push_back(f);
        ASSERT_EQ(kept.size(), 7u);
        const RecomputeResult r = DeleteFaces(pocket, kind);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, kSmpNamedFaceCountChanged);
        EXPECT_NEAR(Volume(), c, 1e-6);
        EXPECT_EQ(SmpSorted(SmpFaces(Body())), SmpSorted(kept));
        EXPECT_EQ(SmpFaults(Body()), 0);
    }
}

// The block's top face alone: its neighbours cannot grow over it, so the
// wound is capped: 12000, six faces, one of them new.
TEST_F(Simplify, TopFaceDeletedIsCapped) {
    const int top = SmpFaceAt(Body(), 20, 15, 10);
    const std::vector<int> before = SmpFaces(Body());
    const RecomputeResult r = DeleteFaces({top});
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    const std::vector<int> now = SmpFaces(Body());
    ASSERT_EQ(now.size(), 6u);
    int made = 0;
    for (int f : now) made += std::find(before.begin(), before.end(), f) == before.end();
    EXPECT_EQ(made, 1);
    EXPECT_NEAR(SmpCentre(SmpFaceAt(Body(), 20, 15, 10)).coord[2], 10.0, 1e-9);
}

// The checked healing when the check finds a fault on what a heal left
// (the face check on the pocket's rim, the pair check on the top's cap):
// the checked pass itself refuses with 525, while the delete feature, which
// heals checked, falls back on the unchecked pass: the pocket filled or the
// top capped (12000, six faces), 137 posted and no 525, a valid part, and
// the forced fault used up.
TEST_F(Simplify, CheckedHealFallsBackOnAFaultFound) {
    const struct {
        const char* check;
        bool pocket;
    } cases[] = {{"GM_FACE_check", true}, {"GM_FACE_check_pair", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        auto prepare = [&] {
            SetUp();
            if (c.pocket) AddPocket();
            return c.pocket ? PocketFaces() : std::vector<int>{SmpFaceAt(Body(), 20, 15, 10)};
        };
        auto usedUp = [&] {
            const GM_FACE_check_o_t o{1, 5, {}};
            const GM_tag_t pair[2] = {SmpFaceAt(Body(), 20, 15, 10), SmpFaceAt(Body(), 0, 15, 5)};
            int n = -1;
            GM_check_fault_t* faults = nullptr;
            const int err = c.pocket ? GM_FACE_check(pair[0], &o, &n, &faults)
                                     : GM_FACE_check_pair(pair, &o, &n, &faults);
            GM_MEMORY_free(faults);
            return err == GM_ERR_OK && n == 0;
        };
        std::vector<int> faces = prepare();
        TAG_LIST list;
        for (int f : faces) list.Add(f);
        int mark = 0, error = 0;
        ASSERT_EQ(GM_TEST_fail_next(c.check, 1, GM_check_bad_face), GM_ERR_OK);
        EXPECT_EQ(JMDeleteFacesAndHealPass(Body(), &list, &mark, &error, true), GM_ERR_cannot_heal);
        EXPECT_EQ(error, GM_ERR_cannot_heal);
        EXPECT_TRUE(usedUp());
        if (mark) GM_PMARK_delete(mark);

        faces = prepare();
        std::vector<int> kept;
        for (int f : SmpFaces(Body()))
            if (std::find(faces.begin(), faces.end(), f) == faces.end()) kept.push_back(f);
        ASSERT_EQ(GM_TEST_fail_next(c.check, 1, GM_check_bad_face), GM_ERR_OK);
        const RecomputeResult r = DeleteFaces(faces);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, kSmpNamedFaceCountChanged);
        EXPECT_NEAR(Volume(), 12000.0, 1e-6);
        EXPECT_EQ(SmpFaces(Body()).size(), 6u);
        if (c.pocket) {
            EXPECT_EQ(SmpSorted(SmpFaces(Body())), SmpSorted(kept));
        }
        EXPECT_EQ(SmpFaults(Body()), 0);
        EXPECT_TRUE(usedUp());
    }
}

// The top and bottom faces deleted together: two caps, each named as a
// created face (the part holds 6 faces of 12000).
TEST_F(Simplify, TopAndBottomCappedAndNamed) {
    const int top = SmpFaceAt(Body(), 20, 15, 10), bottom = SmpFaceAt(Body(), 20, 15, 0);
    const RecomputeResult r = DeleteFaces({top, bottom});
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 6u);
    for (double z : {0.0, 10.0}) {
        const int cap = SmpFaceAt(Body(), 20, 15, z);
        EXPECT_NE(cap, top);
        EXPECT_NE(cap, bottom);
        int ids[4] = {0}, n = 0;
        NmAskNameIds(cap, ids, 4, 1, nullptr, &n);
        EXPECT_GT(n, 0);
    }
}

// Refusals of delete faces, each leaving the part as it was.
TEST_F(Simplify, DeleteFacesRefusals) {
    AddPocket();
    const SmpState before = State();
    struct Case {
        const char* name;
        std::vector<int> faces;
        bool input;
        int error;
    } cases[] = {
        {"every face", SmpFaces(Body()), true, 2951},
        {"no faces", {}, true, 2651},
        {"input missing", {}, false, 2650},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto args = Args(5);
        if (c.input) args->Set(2, Selection(c.faces), IJTopoProxy::iid);
        const RecomputeResult r = Run("JMDeleteFacesAssocCFunction", std::move(args));
        EXPECT_NE(r.status, S_OK);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(State(), before);
    }
    auto wrong = Args(4);
    EXPECT_NE(Run("JMDeleteFacesAssocCFunction", std::move(wrong)).status, S_OK);
    EXPECT_EQ(State(), before);
}

// Delete holes on H: type 1 with threshold 6 takes the r = 3 hole (its
// diameter equal to the threshold) and fills it: 11214.602, 7 faces; 1.5
// acts as 1; given faces go whatever the threshold.
TEST_F(Simplify, SmallHolesDeleted) {
    AddHoles();
    const double r3Filled = 12000 - kSmpPi * 250;
    struct Case {
        double type, threshold;
        double volume;
        size_t faces;
    } cases[] = {{1, 6, r3Filled, 7}, {1.5, 6, r3Filled, 7}, {1, 10.5, 12000, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + c.threshold);
        SetUp();
        AddHoles();
        const RecomputeResult r = DeleteHoles(c.type, c.threshold);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, kSmpNamedFaceCountChanged);
        EXPECT_NEAR(Volume(), c.volume, 1e-6);
        EXPECT_EQ(SmpFaces(Body()).size(), c.faces);
        EXPECT_EQ(SmpFaults(Body()), 0);
    }
    SetUp();
    AddHoles();
    const RecomputeResult r = DeleteHoles(1, 0, {SmpFaceAt(Body(), 28, 15, 5)});
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000 - kSmpPi * 90, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 7u);
}

// What delete holes refuses: nothing within the threshold (2653), a type
// outside 0 to 2 (137 kept), a threshold that is not a number.
TEST_F(Simplify, DeleteHolesRefusals) {
    AddHoles();
    const SmpState before = State();
    struct Case {
        double type, threshold;
        int error;
    } cases[] = {{1, 0, 2653}, {1, 5.9999999, 2653}, {3, 6, 137}, {-1, 6, 137}, {1, std::nan(""), 137}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.threshold);
        const RecomputeResult r = DeleteHoles(c.type, c.threshold);
        EXPECT_NE(r.status, S_OK);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(State(), before);
    }
}

// Delete regions: the pocket's rim edges bound it and its floor is the
// seed: the block again. Without boundary edges: 2151, nothing changed.
TEST_F(Simplify, PocketRegionDeleted) {
    AddPocket();
    const std::vector<int> rim = SmpEdgesWithin(Body(), GM_box_t{{9.9, 9.9, 9.9, 20.1, 20.1, 10.1}});
    ASSERT_EQ(rim.size(), 4u);
    const int floor = SmpFaceAt(Body(), 15, 15, 5);
    const SmpState before = State();
    auto empty = Args(6);
    empty->Set(2, Selection({}), IJTopoProxy::iid).Set(3, Selection({floor}), IJTopoProxy::iid);
    const RecomputeResult refused = Run("JMDeleteRegionsAssocCFunction", std::move(empty));
    EXPECT_NE(refused.status, S_OK);
    EXPECT_EQ(refused.featureError, 2151);
    EXPECT_EQ(State(), before);
    auto args = Args(6);
    args->Set(2, Selection(rim), IJTopoProxy::iid).Set(3, Selection({floor}), IJTopoProxy::iid);
    const RecomputeResult r = Run("JMDeleteRegionsAssocCFunction", std::move(args));
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 6u);
}

// Delete blends on C, every version: the sharp edge again (12000, 6 faces);
// a face that is no removable blend fails with the part unchanged.
TEST_F(Simplify, RoundDeletedRestoresTheSharpEdge) {
    for (int version : {0, 2, 3}) {
        SCOPED_TRACE(version);
        SetUp();
        AddRound();
        const int blend = SmpFaceAt(Body(), 40 - 2 + 2 * std::cos(kSmpPi / 4), 2 - 2 * std::sin(kSmpPi / 4), 5);
        auto args = Args(5);
        args->Set(2, Selection({blend}), IJTopoProxy::iid);
        const RecomputeResult r = Run("JMDeleteBlendsAssocCFunction", std::move(args), version);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, kSmpNamedFaceCountChanged);
        EXPECT_NEAR(Volume(), 12000.0, 1e-6);
        EXPECT_EQ(SmpFaces(Body()).size(), 6u);
        EXPECT_EQ(SmpFaults(Body()), 0);
    }
    SetUp();
    AddRound();
    const SmpState before = State();
    auto args = Args(5);
    args->Set(2, Selection({SmpFaceAt(Body(), 20, 15, 10)}), IJTopoProxy::iid);
    EXPECT_NE(Run("JMDeleteBlendsAssocCFunction", std::move(args)).status, S_OK);
    EXPECT_EQ(State(), before);
    auto none = Args(5);
    none->Set(2, Selection({}), IJTopoProxy::iid);
    const RecomputeResult empty = Run("JMDeleteBlendsAssocCFunction", std::move(none));
    EXPECT_EQ(empty.featureError, 2651);
    EXPECT_EQ(State(), before);
}

// The token of a key's n-th token (bytes 2 + 5n .. 5 + 5n, little-endian).
int SbKeyToken(const std::vector<unsigned char>& key, std::size_t n) {
    const std::size_t at = 2 + 5 * n;
    return static_cast<int>(static_cast<unsigned>(key[at]) | static_cast<unsigned>(key[at + 1]) << 8 |
                            static_cast<unsigned>(key[at + 2]) << 16 | static_cast<unsigned>(key[at + 3]) << 24);
}

// Edge names of the healing. Kind 169 on C's blend: the new sharp edge at
// (40, 0) between the x = 40 and y = 0 walls is the one edge named, with the
// 11-byte key 01, 02 t1, 02 t2 (two different tokens). Kind 170 on A's top
// face (the face-set route, the top capped again on its own edges): each of
// the four top edges keeps its tag and is named from its own token (6
// bytes, four different tokens); no token is left behind.
TEST_F(Simplify, HealedEdgesNamedFromTokens) {
    AddRound();
    const int blend = SmpFaceAt(Body(), 40 - 2 + 2 * std::cos(kSmpPi / 4), 2 - 2 * std::sin(kSmpPi / 4), 5);
    SbEdgeNames().clear();
    RecomputeResult r = DeleteFaces({blend}, 169);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    const std::vector<int> sharp = SmpEdgesWithin(Body(), GM_box_t{{39.9, -0.1, 4.9, 40.1, 0.1, 5.1}});
    ASSERT_EQ(sharp.size(), 1u);
    ASSERT_EQ(SbEdgeNames().size(), 1u);
    const SbEdgeName named = SbEdgeNames().front();
    EXPECT_EQ(named.edge, sharp.front());
    ASSERT_EQ(named.key.size(), 11u);
    EXPECT_EQ(named.key[0], 1);
    EXPECT_EQ(named.key[1], 2);
    EXPECT_EQ(named.key[6], 2);
    EXPECT_NE(SbKeyToken(named.key, 0), 0);
    EXPECT_NE(SbKeyToken(named.key, 1), 0);
    EXPECT_NE(SbKeyToken(named.key, 0), SbKeyToken(named.key, 1));

    SetUp();
    const std::vector<int> topEdges = SmpEdgesWithin(Body(), GM_box_t{{-1, -1, 9.9, 41, 31, 10.1}});
    ASSERT_EQ(topEdges.size(), 4u);
    SbEdgeNames().clear();
    r = DeleteFaces({SmpFaceAt(Body(), 20, 15, 10)}, 170);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 6u);
    ASSERT_EQ(SbEdgeNames().size(), 4u);
    std::vector<int> edges, tokens;
    for (const SbEdgeName& n : SbEdgeNames()) {
        EXPECT_EQ(n.key.size(), 6u);
        edges.push_back(n.edge);
        tokens.push_back(SbKeyToken(n.key, 0));
    }
    EXPECT_EQ(SmpSorted(edges), SmpSorted(topEdges));
    tokens = SmpSorted(tokens);
    EXPECT_EQ(std::unique(tokens.begin(), tokens.end()), tokens.end());
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), 0), 0);
    int attdef = 0;
    ASSERT_NE(JMMonikerTableGetAttribDef(&attdef), 0);
    for (int e : topEdges) {
        int n = -1;
        GM_tag_t* attributes = nullptr;
        ASSERT_EQ(GM_ENTITY_ask_attribs(e, attdef, &n, &attributes), GM_ERR_OK);
        EXPECT_EQ(n, 0);
        GM_MEMORY_free(attributes);
    }
}

// The first name id of an entity (0: none).
int SbNameId(int entity) {
    int ids[4] = {0}, n = 0;
    NmAskNameIds(entity, ids, 4, 1, nullptr, &n);
    return n > 0 ? ids[0] : 0;
}

// Persistent names through a regeneration. C from features (block, round
// on the edge at (40, 0) picked by its path), then delete faces (kind 169)
// of the blend picked by its path: the sharp edge at (40, 0) is named, and
// paths to it and to the x = 40 wall are stored. The block made 20 high and
// the features regenerated: the blend is deleted again (24000, 6 faces), the
// edge (now 20 long) and the wall keep their name ids and each path
// resolves to exactly that entity.
TEST_F(Simplify, HealedEdgeAndWallFoundAfterAHeightChange) {
    auto bySelection = [&](int entity) {
        auto s = doc_->AddSelection({});
        s->SetPath(EntityPathBytes(entity, Body(), doc_->Domain()));
        selections_.push_back(s);
        return s;
    };
    const std::vector<int> edge = SmpEdgesWithin(Body(), GM_box_t{{39.9, -0.1, 4.9, 40.1, 0.1, 5.1}});
    ASSERT_EQ(edge.size(), 1u);
    auto edgeSel = bySelection(edge.front());
    auto roundArgs = std::make_unique<ArgTable>(13);
    roundArgs->Set(1, block_->GetUnknown(), IJFeature::iid);
    auto radius = doc_->AddValue(2.0), kind = doc_->AddValue(1.0);
    values_.push_back(radius);
    values_.push_back(kind);
    roundArgs->List(2, {{static_cast<IJTopoProxy*>(edgeSel.Get()), IJTopoProxy::iid, 0}});
    roundArgs->List(3, {{static_cast<IJValue*>(kind.Get()), IJValue::iid, 0}});
    roundArgs->List(4, {{static_cast<IJValue*>(radius.Get()), IJValue::iid, 0}});
    roundArgs->List(5, {}).List(6, {}).List(7, {}).List(8, {}).List(9, {});
    auto round = doc_->AddFeature("JMRoundFunction", 10, 13);
    roundArgs->Set(0, round->GetUnknown(), IJFeature::iid);
    round->SetRecompute("JMRoundFunction", std::move(roundArgs));
    features_.push_back(round);
    ASSERT_EQ(doc_->Recompute(round.Get()).status, S_OK);
    ASSERT_NEAR(Volume(), 12000 - 10 * (4 - kSmpPi), 1e-6);

    const int blend = SmpFaceAt(Body(), 40 - 2 + 2 * std::cos(kSmpPi / 4), 2 - 2 * std::sin(kSmpPi / 4), 5);
    auto args = Args(5);
    args->Set(2, static_cast<IJTopoProxy*>(bySelection(blend).Get()), IJTopoProxy::iid);
    args->Value(4, 169);
    auto del = doc_->AddFeature("simplify", 1, 1);
    args->Set(0, del->GetUnknown(), IJFeature::iid);
    del->SetRecompute("JMDeleteFacesAssocCFunction", std::move(args));
    features_.push_back(del);
    RecomputeResult r = doc_->Recompute(del.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ASSERT_NEAR(Volume(), 12000.0, 1e-6);
    const std::vector<int> sharp = SmpEdgesWithin(Body(), GM_box_t{{39.9, -0.1, 4.9, 40.1, 0.1, 5.1}});
    ASSERT_EQ(sharp.size(), 1u);
    const int wall = SmpFaceAt(Body(), 40, 15, 5);
    const int edgeId = SbNameId(sharp.front()), wallId = SbNameId(wall);
    ASSERT_NE(edgeId, 0);
    ASSERT_NE(wallId, 0);
    auto edgePath = bySelection(sharp.front()), wallPath = bySelection(wall);

    block_->Inputs()->ValueAt(6)->SetValue(20.0);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(round.Get()).status, S_OK);
    r = doc_->Recompute(del.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 24000.0, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 6u);
    const std::vector<int> sharpNow = SmpEdgesWithin(Body(), GM_box_t{{39.9, -0.1, 9.9, 40.1, 0.1, 10.1}});
    ASSERT_EQ(sharpNow.size(), 1u);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(sharpNow.front(), &box), GM_ERR_OK);
    EXPECT_NEAR(box.coord[5] - box.coord[2], 20.0, 1e-6);
    const int wallNow = SmpFaceAt(Body(), 40, 15, 10);
    EXPECT_EQ(SbNameId(sharpNow.front()), edgeId);
    EXPECT_EQ(SbNameId(wallNow), wallId);
    for (auto [selection, expected] : {std::pair{edgePath, sharpNow.front()}, std::pair{wallPath, wallNow}}) {
        TAG_LIST found;
        ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
        ASSERT_EQ(found.ValidCount(), 1);
        EXPECT_EQ(found[0], expected);
    }
}

// A's top and bottom deleted together (picked by stored paths): the two
// caps share the created-face name, and a path stored to each finds that
// cap alone, before and after the block grows to 20 high (24000, 6 faces).
TEST_F(Simplify, CapsOfOneNameFoundAfterAHeightChange) {
    auto bySelection = [&](int entity) {
        auto s = doc_->AddSelection({});
        s->SetPath(EntityPathBytes(entity, Body(), doc_->Domain()));
        selections_.push_back(s);
        return s;
    };
    // one stored set of both faces
    NmPath* both = nullptr;
    ASSERT_EQ(NmCreateCompoundPath(&both), S_OK);
    for (double z : {10.0, 0.0}) {
        NmPath* one = nullptr;
        ASSERT_EQ(NmCreateEntityPath(SmpFaceAt(Body(), 20, 15, z), Body(), doc_->Domain(), &one, nullptr, 1), S_OK);
        ASSERT_EQ(NmAddToCompoundPath(both, one), S_OK);
        NmFreePath(one);
    }
    int length = 0;
    unsigned char* bytes = nullptr;
    ASSERT_EQ(NmGetPathBytes(both, &length, &bytes), S_OK);
    NmFreePath(both);
    auto picked = doc_->AddSelection({});
    picked->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
    NmFreePathBytes(bytes);
    selections_.push_back(picked);
    auto args = Args(5);
    args->Set(2, static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid);
    auto del = doc_->AddFeature("simplify", 1, 1);
    args->Set(0, del->GetUnknown(), IJFeature::iid);
    del->SetRecompute("JMDeleteFacesAssocCFunction", std::move(args));
    features_.push_back(del);
    RecomputeResult r = doc_->Recompute(del.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ASSERT_NEAR(Volume(), 12000.0, 1e-6);
    const int top = SmpFaceAt(Body(), 20, 15, 10), bottom = SmpFaceAt(Body(), 20, 15, 0);
    auto topPath = bySelection(top), bottomPath = bySelection(bottom);
    for (auto [selection, expected] : {std::pair{topPath, top}, std::pair{bottomPath, bottom}}) {
        TAG_LIST found;
        ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
        ASSERT_EQ(found.ValidCount(), 1);
        EXPECT_EQ(found[0], expected);
    }

    block_->Inputs()->ValueAt(6)->SetValue(20.0);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    r = doc_->Recompute(del.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 24000.0, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 6u);
    const int topNow = SmpFaceAt(Body(), 20, 15, 20), bottomNow = SmpFaceAt(Body(), 20, 15, 0);
    ASSERT_NE(topNow, bottomNow);
    for (auto [selection, expected] : {std::pair{topPath, topNow}, std::pair{bottomPath, bottomNow}}) {
        TAG_LIST found;
        ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
        ASSERT_EQ(found.ValidCount(), 1);
        EXPECT_EQ(found[0], expected);
    }
}

// Regions of a block whose sides are split at z = 3 and z = 7 (two closed
// loops of boundary edges): a seed in the middle band gives one set (its
// four faces), a seed in the top band the two outer bands; no boundary
// gives one set of every face.
TEST(SimplifyRegions, BandsOfASplitBlock) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
    TAG_LIST boundary;
    for (double z : {3.0, 7.0}) {
        const double corners[4][2] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
        for (int k = 0; k < 4; ++k) {
            const double* a = corners[k];
            const double* b = corners[(k + 1) % 4];
            const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
            GM_LINE_sf_t sf{{{{a[0], a[1], z}}, {{(b[0] - a[0]) / len, (b[1] - a[1]) / len, 0}}}};
            GM_tag_t line = 0;
            ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
            int n = 0;
            GM_tag_t* edges = nullptr;
            ASSERT_EQ(GM_BODY_imprint_curve(block, line, GM_interval_t{{0, len}}, &n, &edges), GM_ERR_OK);
            for (int i = 0; i < n; ++i) boundary.Add(edges[i]);
            GM_MEMORY_free(edges);
        }
    }
    ASSERT_EQ(SmpFaces(block).size(), 14u);
    ASSERT_EQ(boundary.Count(), 8);
    const int middle = SmpFaceAt(block, 20, 0, 5), top = SmpFaceAt(block, 20, 15, 10);
    struct Case {
        const char* name;
        int seed;
        bool bounded;
        std::vector<int> sizes;
    } cases[] = {{"middle", middle, true, {4}}, {"top", top, true, {5, 5}}, {"unbounded", top, false, {14}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAG_LIST none;
        int count = 0;
        FaceSet* sets = nullptr;
        ASSERT_EQ(JMGetDeleteRegionsFaces(c.bounded ? &boundary : &none, c.seed, &count, &sets), S_OK);
        std::vector<int> sizes;
        for (int i = 0; i < count; ++i) sizes.push_back(sets[i].count);
        EXPECT_EQ(sizes, c.sizes);
        ASSERT_GT(count, 0);
        EXPECT_TRUE(std::find(sets[0].faces, sets[0].faces + sets[0].count, c.seed) != sets[0].faces + sets[0].count);
        JMDeallocateMemoryForFaceSets(count, &sets);
        EXPECT_EQ(sets, nullptr);
    }
    int count = 0;
    EXPECT_EQ(JMGetDeleteRegionsFaces(&boundary, top, &count, nullptr), E_INVALIDARG);
    // a seed that is an edge, or a face no longer there, is no seed
    GM_tag_t gone = 0;
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &gone), GM_ERR_OK);
    const int goneFace = SmpFaces(gone).front();
    ASSERT_EQ(GM_ENTITY_delete(1, &gone), GM_ERR_OK);
    for (const int seed : {boundary[0], goneFace, 0}) {
        SCOPED_TRACE(seed);
        FaceSet* sets = nullptr;
        count = 0;
        EXPECT_EQ(JMGetDeleteRegionsFaces(&boundary, seed, &count, &sets), E_INVALIDARG);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(sets, nullptr);
    }
}

// Resize holes on H's cuts (no hole attribute): r = 3 to r = 2 gives back
// π (9 - 4) 10 (11088.938), r = 5 to r = 6 removes π (36 - 25) 10 more; the
// same radius (948), a radius that breaks the hole out of the block, a
// radius that is no length, all fail with the part as it was.
TEST_F(Simplify, HolesResized) {
    AddHoles();
    const double h = Volume();
    auto resize = [&](double x, double radius) { return ResizeHoles({SmpFaceAt(Body(), x, 15, 5)}, radius); };
    const int wall = SmpFaceAt(Body(), 12, 15, 5);
    // a cut's wall carries no hole attribute: its own group only in mode 10
    for (int mode : {0, 10}) {
        TAG_LIST g[4];
        ASSERT_EQ(JMGetHoleFacesInGroups(nullptr, wall, mode, &g[0], &g[1], &g[2], &g[3]), S_OK);
        EXPECT_EQ(g[0].ValidCount(), mode == 10 ? 1 : 0);
        EXPECT_EQ(g[0].Contains(wall), mode == 10);
    }
    int carrier = -1;
    EXPECT_EQ(JMGetTheFaceWithHoleAttr(wall, Body(), nullptr, &carrier), 1);
    EXPECT_EQ(carrier, 0);
    RecomputeResult r = resize(12, 2);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), h + kSmpPi * 5 * 10, 1e-6);
    EXPECT_NEAR(Volume(), 11088.938, 1e-3);
    EXPECT_EQ(SmpFaces(Body()).size(), 8u);
    EXPECT_EQ(SmpFaceAt(Body(), 12, 15, 5), wall);
    r = resize(28, 6);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), h + kSmpPi * 5 * 10 - kSmpPi * 11 * 10, 1e-6);
    EXPECT_EQ(SmpFaults(Body()), 0);
    const SmpState before = State();
    for (double radius : {2.0, 16.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(radius);
        EXPECT_NE(resize(12, radius).status, S_OK);
        EXPECT_EQ(State(), before);
    }
}

// The hole diameter the attribute of the face holds (0: none).
double SbAttributeDiameter(int face) {
    TAG_LIST attributes;
    if (QXGetFaceThreadAttributes(face, &attributes) != 0 || attributes.IsEmpty()) return 0;
    int n = 0;
    double* d = nullptr;
    double diameter = 0;
    if (GM_ATTRIB_ask_doubles(attributes.Index(0), 2, &n, &d) == GM_ERR_OK && n > 0) diameter = d[0];
    GM_MEMORY_free(d);
    return diameter;
}

// The blocks of these tests are 100 x 60 x 10.
class SbResizeFeatureHole : public Simplify {
public:
    SbResizeFeatureHole() { blockRect_ = {0, 0, 100, 60}; }
};

// A hole of the hole feature, Ø10 through the block at (50, 30), resized
// from its attribute: to Ø12 (60000 - π·36·10 = 58869.03), then in mode 9
// picked by its wall and the top face (the hole resized once) to Ø8
// (60000 - π·16·10); the wall keeps its tag and the attribute's diameter
// follows each time. The same radius (948) and a radius that breaks the
// hole out of the block fail with the part and the attribute as they were.
TEST_F(SbResizeFeatureHole, AttributeFollowsTheResize) {
    AddFeatureHole(50, 30, 10, 12);
    ASSERT_NEAR(Volume(), 60000 - kSmpPi * 25 * 10, 1e-6);
    const int wall = SmpFaceAt(Body(), 50, 30, 5);
    ASSERT_NEAR(SbAttributeDiameter(wall), 10.0, 1e-12);
    const std::size_t faces = SmpFaces(Body()).size();
    // the hole's faces by group, from its attribute: the wall alone; a side
    // of the block belongs to no hole, also in mode 10 (it is flat)
    TAG_LIST groups[4];
    ASSERT_EQ(JMGetHoleFacesInGroups(nullptr, wall, 0, &groups[0], &groups[1], &groups[2], &groups[3]), S_OK);
    EXPECT_EQ(groups[0].ValidCount(), 1);
    EXPECT_TRUE(groups[0].Contains(wall));
    EXPECT_EQ(groups[1].ValidCount() + groups[2].ValidCount() + groups[3].ValidCount(), 0);
    int carrier = 0;
    EXPECT_EQ(JMGetTheFaceWithHoleAttr(wall, Body(), nullptr, &carrier), 0);
    EXPECT_EQ(carrier, wall);
    const int side = SmpFaceAt(Body(), 0, 30, 5);
    EXPECT_EQ(JMGetTheFaceWithHoleAttr(side, Body(), nullptr, &carrier), 1);
    ASSERT_EQ(JMGetHoleFacesInGroups(nullptr, side, 10, &groups[0], &groups[1], &groups[2], &groups[3]), S_OK);
    EXPECT_TRUE(groups[0].IsEmpty());

    RecomputeResult r = ResizeHoles({wall}, 6);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, kSmpNamedFaceCountChanged);
    EXPECT_NEAR(Volume(), 60000 - kSmpPi * 36 * 10, 1e-6);
    EXPECT_NEAR(Volume(), 58869.03, 1e-2);
    EXPECT_EQ(SmpFaces(Body()).size(), faces);
    EXPECT_EQ(SmpFaceAt(Body(), 50, 30, 5), wall);
    EXPECT_NEAR(SbAttributeDiameter(wall), 12.0, 1e-12);
    EXPECT_EQ(SmpFaults(Body()), 0);

    r = ResizeHoles({wall, SmpFaceAt(Body(), 50, 30, 10)}, 4, 9);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 60000 - kSmpPi * 16 * 10, 1e-6);
    EXPECT_NEAR(SbAttributeDiameter(wall), 8.0, 1e-12);

    const SmpState before = State();
    for (double radius : {4.0, 31.0}) {
        SCOPED_TRACE(radius);
        r = ResizeHoles({wall}, radius);
        EXPECT_NE(r.status, S_OK);
        EXPECT_EQ(State(), before);
        EXPECT_NEAR(SbAttributeDiameter(wall), 8.0, 1e-12);
    }
}

// The hole attribute of a face as a resize leaves it: the integers, the
// doubles and the designation.
struct SbHoleAttr {
    std::vector<int> ints;
    std::vector<double> doubles;
    std::string designation;
};

SbHoleAttr SbReadHoleAttr(int face) {
    SbHoleAttr out;
    TAG_LIST attributes;
    if (QXGetFaceThreadAttributes(face, &attributes) != 0 || attributes.IsEmpty()) return out;
    const int a = attributes.Index(0);
    int n = 0;
    int* ints = nullptr;
    double* doubles = nullptr;
    char* text = nullptr;
    if (GM_ATTRIB_ask_ints(a, 1, &n, &ints) == GM_ERR_OK && ints) out.ints.assign(ints, ints + n);
    GM_MEMORY_free(ints);
    if (GM_ATTRIB_ask_doubles(a, 2, &n, &doubles) == GM_ERR_OK && doubles) out.doubles.assign(doubles, doubles + n);
    GM_MEMORY_free(doubles);
    if (GM_ATTRIB_ask_string(a, 3, &text) == GM_ERR_OK && text) out.designation = text;
    GM_MEMORY_free(text);
    return out;
}

// A counterbored hole of the hole feature, Ø10 through with a Ø16 bore 3
// deep at (50, 30) (60000 - π (64·3 + 25·7)), resized from its main wall.
// The plain mode moves the picked main wall alone: Ø8 under the Ø16 bore
// (60000 - π (64·3 + 16·7)). Mode 9 moves the bore wall with it by the same
// offset: Ø8 under a Ø14 bore (60000 - π (49·3 + 16·7) = 59186.33), or Ø12
// under a Ø18 bore (60000 - π (81·3 + 36·7) = 58444.91; the material under
// the floor stays). Each time the same faces, a valid body, the bore wall's
// tag kept and the attribute's diameters what the hole now is.
TEST_F(SbResizeFeatureHole, CounterboreResized) {
    const struct {
        double mode;
        double radius, boreRadius;
    } cases[] = {{0, 4, 8}, {9, 4, 7}, {9, 6, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.radius);
        SetUp();
        AddFeatureHole(50, 30, 10, 12, [](HostHoleData::Values& v) {
            v.holeType = 2;
            v.counterboreDiameter = 16;
            v.counterboreDepth = 3;
        });
        ASSERT_NEAR(Volume(), 60000 - kSmpPi * (64 * 3 + 25 * 7), 1e-6);
        const int wall = SmpFaceAt(Body(), 50, 30, 3.5);
        const int bore = SmpFaceAt(Body(), 50, 30, 8.5);
        const std::size_t faces = SmpFaces(Body()).size();
        ASSERT_NEAR(SbReadHoleAttr(wall).doubles.at(1), 16.0, 1e-12);
        const RecomputeResult r = ResizeHoles({wall}, c.radius, c.mode);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        const double r2 = c.boreRadius * c.boreRadius;
        EXPECT_NEAR(Volume(), 60000 - kSmpPi * (r2 * 3 + c.radius * c.radius * 7), 1e-6);
        EXPECT_EQ(SmpFaces(Body()).size(), faces);
        EXPECT_EQ(SmpFaults(Body()), 0);
        EXPECT_EQ(SmpFaceAt(Body(), 50, 30, 8.5), bore);
        const SbHoleAttr attr = SbReadHoleAttr(wall);
        ASSERT_GE(attr.doubles.size(), 2u);
        EXPECT_NEAR(attr.doubles[0], 2 * c.radius, 1e-12);
        EXPECT_NEAR(attr.doubles[1], 2 * c.boreRadius, 1e-12);
    }
}

// The blocks of these tests are 100 x 60 x 10 mm, in metres.
class SbResizeThreadedHole : public Simplify {
public:
    SbResizeThreadedHole() {
        blockRect_ = {0, 0, 0.1, 0.06};
        blockHeight_ = 0.01;
    }
};

// A tapped M10 hole of the hole feature (metric thread values in mm: tap
// drill 8.5, the wall Ø8.5 mm through the block at (50, 30) mm). Resized
// with plain new data to Ø6: the wall moves by 8.5/2 - 3 mm, the part is
// 6e-5 - π 0.003² 0.01 m³, and the attribute is unthreaded (treatment 0)
// with the new data's thread values and designation. Resized with M8 data
// (tap drill 6.8): the wall moves by (8.5 - 6.8)/2 mm to Ø6.8 and the
// attribute stays threaded with the M8 values.
TEST_F(SbResizeThreadedHole, ThreadFollowsTheNewData) {
    struct Case {
        const char* name;
        void (*data)(HostHoleData::Values&);
        double wallDiameter;
        int treatment;
        double nominal, drill;
        const char* designation;
    } cases[] = {
        {"plain", [](HostHoleData::Values&) {}, 0.006, 0, 0, 0, ""},
        {"M8",
         [](HostHoleData::Values& v) {
             v.treatment = 1;
             v.thread.thread.nominalDiameter = 8;
             v.thread.thread.value1 = 6.8;
             v.thread.thread.value2 = 8;
             v.thread.thread.designation = GUserText("M8");
         },
         0.0068, 1, 8, 6.8, "M8"},
    };
    const double block = 0.1 * 0.06 * 0.01;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        AddFeatureHole(0.05, 0.03, 0.0085, 0.012, [](HostHoleData::Values& v) {
            v.treatment = 1;
            v.unitSystem = 1;
            v.thread.thread.kind = 1;
            v.thread.thread.nominalDiameter = 10;
            v.thread.thread.value1 = 8.5;
            v.thread.thread.value2 = 10;
        });
        ASSERT_NEAR(Volume(), block - kSmpPi * 0.00425 * 0.00425 * 0.01, 1e-15);
        const int wall = SmpFaceAt(Body(), 0.05, 0.03, 0.005);
        const SbHoleAttr before = SbReadHoleAttr(wall);
        ASSERT_GE(before.ints.size(), 3u);
        ASSERT_EQ(before.ints[2], 1);
        ASSERT_GE(before.doubles.size(), 13u);
        ASSERT_NEAR(before.doubles[11], 8.5, 1e-12);
        const RecomputeResult r = ResizeHoles({wall}, c.wallDiameter / 2, 0, c.data);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(Volume(), block - kSmpPi * c.wallDiameter * c.wallDiameter / 4 * 0.01, 1e-15);
        EXPECT_EQ(SmpFaults(Body()), 0);
        const SbHoleAttr attr = SbReadHoleAttr(wall);
        ASSERT_GE(attr.doubles.size(), 13u);
        EXPECT_EQ(attr.ints.at(2), c.treatment);
        EXPECT_NEAR(attr.doubles[0], c.wallDiameter, 1e-15);
        EXPECT_EQ(attr.doubles[10], c.nominal);
        EXPECT_EQ(attr.doubles[11], c.drill);
        EXPECT_EQ(attr.designation, c.designation);
    }
}

// The hole pre-pass takes H's two walls (between the same top and bottom)
// in one deletion and fills both holes: the block, the list emptied. A
// sheet's face at the sheet's edge is refused by the healing (999, 2952)
// before anything changes.
TEST_F(Simplify, HoleWallsOfOneGroupAndSheetBorder) {
    AddHoles();
    const int top = SmpFaceAt(Body(), 20, 15, 10);
    TAG_LIST walls;
    walls.Add(SmpFaceAt(Body(), 12, 15, 5));
    walls.Add(SmpFaceAt(Body(), 28, 15, 5));
    int mark = 0, unused = 0;
    ASSERT_EQ(JMDeleteHolesBoundByTheSameFaces(Body(), &walls, &mark, &unused), 0);
    EXPECT_NE(mark, 0);
    GM_PMARK_delete(mark);
    EXPECT_TRUE(walls.IsEmpty());
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 6u);
    EXPECT_EQ(SmpFaceAt(Body(), 20, 15, 10), top);

    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(10, 10, 2, &sheet), GM_ERR_OK);
    const std::vector<int> faces = SmpFaces(sheet);
    TAG_LIST gone;
    gone.Add(faces.front());
    int sheetMark = 0, error = 0;
    EXPECT_EQ(JMDeleteFacesAndHealWounds(sheet, &gone, &sheetMark, &error, true), 999);
    EXPECT_EQ(error, 2952);
    EXPECT_EQ(SmpFaces(sheet), faces);
}

// Resize rounds on C: r = 2 to r = 3 removes 10 (9 - 4)(1 - π/4) more
// (11980.686), 7 faces, the blend face keeping its tag; a radius too large
// for the block's walls, or no length, fails with the part as it was.
TEST_F(Simplify, RoundResized) {
    AddRound();
    const int blend = SmpFaceAt(Body(), 40 - 2 + 2 * std::cos(kSmpPi / 4), 2 - 2 * std::sin(kSmpPi / 4), 5);
    auto resize = [&](double radius) {
        auto args = Args(9);
        args->List(2, {{Selection({blend}), IJTopoProxy::iid, 0}});
        args->Value(3, radius);
        return Run("JMResizeRoundAssocCFunction", std::move(args));
    };
    const RecomputeResult r = resize(3);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000 - 10 * 9 * (1 - kSmpPi / 4), 1e-6);
    EXPECT_NEAR(Volume(), 11980.686, 1e-3);
    const std::vector<int> faces = SmpFaces(Body());
    EXPECT_EQ(faces.size(), 7u);
    EXPECT_TRUE(std::find(faces.begin(), faces.end(), blend) != faces.end());
    EXPECT_EQ(SmpFaults(Body()), 0);
    const SmpState before = State();
    for (double radius : {40.0, 0.0, std::nan("")}) {
        SCOPED_TRACE(radius);
        EXPECT_NE(resize(radius).status, S_OK);
        EXPECT_EQ(State(), before);
    }
}

// A blind cut r = 3, 5 deep: the non-feature query selects its wall (a
// diameter equal to the threshold) and adds its floor as the cap that
// closes it; delete holes then gives the block back.
TEST_F(Simplify, BlindHoleWallAndFloor) {
    auto cut = Extrusion("JMCutoutFunction", true, {20, 15, 3}, 13, 5.0);
    ASSERT_EQ(doc_->Recompute(cut.Get()).status, S_OK);
    ASSERT_NEAR(Volume(), 12000 - kSmpPi * 45, 1e-6);
    const int wall = SmpFaceAt(Body(), 20, 15, 7.5), floor = SmpFaceAt(Body(), 20, 15, 5);
    TAG_LIST found;
    EXPECT_EQ(JMGetAllNonFeatureHolesWithinThresholdDia(6, Body(), nullptr, &found), 0);
    EXPECT_EQ(found.ValidCount(), 2);
    EXPECT_TRUE(found.Contains(wall));
    EXPECT_TRUE(found.Contains(floor));
    TAG_LIST none;
    EXPECT_EQ(JMGetAllNonFeatureHolesWithinThresholdDia(5.9999999, Body(), nullptr, &none), 0);
    EXPECT_TRUE(none.IsEmpty());
    const RecomputeResult r = DeleteHoles(1, 6);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 6u);
}

// A hole of the hole feature (simple, Ø6, 5 deep at (20, 15)) carries the
// hole attribute: the feature query finds its faces within threshold 6 and
// not within 5; the non-feature query never does.
TEST_F(Simplify, FeatureHolesFoundByTheirAttribute) {
    auto f = doc_->AddFeature("JMHoleFunction", 1, 8);
    auto args = std::make_unique<ArgTable>(22);
    auto data = ComMake<HostHoleData>();
    data->values.holeDiameter = 6;
    data->values.holeDepth = 5;
    data->values.bottomDepthReference = 1;
    data->values.counterboreDepthReference = 1;
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    p->Arc({23, 15, 10}, {23, 15, 10}, {20, 15, 10});
    profiles_.push_back(p);
    auto target = doc_->AddPartTarget();
    owners_.push_back(target);
    args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    args->Set(2, static_cast<IJProfile*>(p.Get()), IJProfile::iid);
    args->Set(3, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid);
    args->Value(7, 13).Value(8, 1);
    auto depth = doc_->AddDirectedDistance(5, tagGUnitVector{0, 0, -1});
    args->Set(9, static_cast<IJDirectedDistance*>(depth.Get()), IJDirectedDistance::iid);
    f->SetRecompute("JMHoleFunction", std::move(args));
    features_.push_back(f);
    const RecomputeResult made = doc_->Recompute(f.Get());
    ASSERT_EQ(made.status, S_OK) << made.featureError;
    ASSERT_NEAR(Volume(), 12000 - kSmpPi * 45, 1e-6);
    TAG_LIST feature, small, plain;
    EXPECT_EQ(JMGetAllFeatureHolesWithinThresholdDia(6, Body(), nullptr, &feature), 0);
    EXPECT_TRUE(feature.Contains(SmpFaceAt(Body(), 20, 15, 7.5)));
    EXPECT_EQ(JMGetAllFeatureHolesWithinThresholdDia(5, Body(), nullptr, &small), 0);
    EXPECT_TRUE(small.IsEmpty());
    EXPECT_EQ(JMGetAllNonFeatureHolesWithinThresholdDia(6, Body(), nullptr, &plain), 0);
    EXPECT_TRUE(plain.IsEmpty());
    const RecomputeResult r = DeleteHoles(0, 6);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    EXPECT_EQ(SmpFaces(Body()).size(), 6u);
}

// R: every edge of A rounded r = 2 (26 faces). Its 20 blend faces deleted in
// one call (version 2) or as chains (version 3): the block, 6 faces. One
// blend of the chain alone cannot be taken out: the part stays as it was.
TEST_F(Simplify, EveryRoundOfTheBlockDeleted) {
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        SetUp();
        AddRound(true);
        ASSERT_EQ(SmpFaces(Body()).size(), 26u);
        ASSERT_NEAR(Volume(), 11736.024, 1e-3);
        std::vector<int> blends;
        for (int f : SmpFaces(Body())) {
            const GM_vector_t c = SmpCentre(f);
            const bool inside = c.coord[0] > 2 && c.coord[0] < 38 && c.coord[1] > 2 && c.coord[1] < 28;
            const bool wall = std::fabs(c.coord[0]) < 1e-6 || std::fabs(c.coord[0] - 40) < 1e-6 ||
                              std::fabs(c.coord[1]) < 1e-6 || std::fabs(c.coord[1] - 30) < 1e-6 ||
                              (inside && (std::fabs(c.coord[2]) < 1e-6 || std::fabs(c.coord[2] - 10) < 1e-6));
            if (!wall) blends.push_back(f);
        }
        ASSERT_EQ(blends.size(), 20u);
        if (version == 3) {
            const SmpState before = State();
            auto one = Args(5);
            one->Set(2, Selection({blends.front()}), IJTopoProxy::iid);
            EXPECT_NE(Run("JMDeleteBlendsAssocCFunction", std::move(one), version).status, S_OK);
            EXPECT_EQ(State(), before);
        }
        auto args = Args(5);
        args->Set(2, Selection(blends), IJTopoProxy::iid);
        const RecomputeResult r = Run("JMDeleteBlendsAssocCFunction", std::move(args), version);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(Volume(), 12000.0, 1e-6);
        EXPECT_EQ(SmpFaces(Body()).size(), 6u);
        EXPECT_EQ(SmpFaults(Body()), 0);
    }
}

// The files of the private diagnostics directory whose names start with
// the prefix and end with the extension.
std::vector<std::string> SmpDiagnostics(const std::string& prefix, const std::string& extension) {
    std::vector<std::string> out;
    const std::string dir = JDiagnosticsDirectory();
    std::error_code ec;
    if (dir.empty()) return out;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.size() >= extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            out.push_back(entry.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string SmpFileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t SmpCount(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Under the test-case flag each delete feature writes its test case (the
// request and the body beside it) into the private diagnostics directory:
// delete holes its type and threshold, delete faces the five pocket faces,
// delete regions the four rim edges and the seed; delete blends (version 3)
// appends its attempts to its report. Without the flag nothing is written.
TEST_F(Simplify, TestCasesOnlyUnderTheDebugFlag) {
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    AddHoles();
    const std::size_t inputs = SmpDiagnostics("SMPD", ".in").size();
    ASSERT_EQ(DeleteHoles(1, 6).status, S_OK);
    EXPECT_EQ(SmpDiagnostics("SMPD", ".in").size(), inputs);

    struct Case {
        const char* prefix;
        std::vector<const char*> lines;
        std::size_t faces, edges;
    } cases[] = {
        {"SMPDH", {"Delete_Holes\n", "HoleTypeToDelete: nonfeature_holes_only\n", "threshold_dia: 6.000000000000\n"}, 0, 0},
        {"SMPDF", {"Delete_Faces\n", "\nnumber_of_faces: 5\n"}, 5, 0},
        {"SMPDR", {"Delete_Regions\n", "number_of_edges: 4\n", "\nnumber_of_faces: 1\n"}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        SetUp();
        const std::size_t before = SmpDiagnostics(c.prefix, ".in").size();
        setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
        RecomputeResult r;
        if (c.prefix[4] == 'H') {
            AddHoles();
            r = DeleteHoles(1, 6);
        } else if (c.prefix[4] == 'F') {
            AddPocket();
            r = DeleteFaces(PocketFaces());
        } else {
            AddPocket();
            auto args = Args(6);
            args->Set(2, Selection(SmpEdgesWithin(Body(), GM_box_t{{9.9, 9.9, 9.9, 20.1, 20.1, 10.1}})),
                      IJTopoProxy::iid);
            args->Set(3, Selection({SmpFaceAt(Body(), 15, 15, 5)}), IJTopoProxy::iid);
            r = Run("JMDeleteRegionsAssocCFunction", std::move(args));
        }
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        const std::vector<std::string> now = SmpDiagnostics(c.prefix, ".in");
        ASSERT_EQ(now.size(), before + 1);
        const std::string& path = now.back();
        const std::string text = SmpFileText(path);
        EXPECT_EQ(text.rfind("[DATA]\nbase_body: ", 0), 0u) << text;
        for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line;
        EXPECT_EQ(SmpCount(text, "face_identifier: "), c.faces);
        EXPECT_EQ(SmpCount(text, "egde_identifier: "), c.edges);
        EXPECT_NE(text.find("\n\n[COMMENTS]\nYou can put in comments about the file here.\n"), std::string::npos);
        const std::string base = std::filesystem::path(path).stem().string();
        EXPECT_NE(text.find("0,GMK-Based,KAVRIN," + base + ".in,"), std::string::npos);
        const std::string body = std::filesystem::path(path).replace_extension(".KXT").string();
        EXPECT_NE(text.find("base_body: " + body + "\n"), std::string::npos);
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(body, ec), 0u);
    }

    SetUp();
    AddRound();
    const int blend = SmpFaceAt(Body(), 40 - 2 + 2 * std::cos(kSmpPi / 4), 2 - 2 * std::sin(kSmpPi / 4), 5);
    const std::vector<std::string> reports = SmpDiagnostics("DeleteBlendRep", ".txt");
    const std::string old = reports.empty() ? std::string() : SmpFileText(reports.front());
    setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
    auto args = Args(5);
    args->Set(2, Selection({blend}), IJTopoProxy::iid);
    const RecomputeResult r = Run("JMDeleteBlendsAssocCFunction", std::move(args), 3);
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const std::vector<std::string> after = SmpDiagnostics("DeleteBlendRep", ".txt");
    ASSERT_EQ(after.size(), 1u);
    const std::string text = SmpFileText(after.front());
    ASSERT_EQ(text.rfind(old, 0), 0u);
    const std::string added = text.substr(old.size());
    EXPECT_EQ(added.rfind("\n\n Report for ", 0), 0u) << added;
    EXPECT_NE(added.find("Faces,Chains,TimeForChains,SuccessfulDeletes,TimeForAllDeleteBlends,FacesLeft,ValidFaces\n"
                         "1,1,"),
              std::string::npos)
        << added;
}

// Records sorted by CompareEdgeParameters come out by ascending parameter.
TEST(SimplifyEdgeOrder, RecordsSortedByParameter) {
    EdgeParameter records[] = {{1, 0.75}, {2, -1.0}, {3, 0.25}, {4, 0.25}, {5, 2.0}};
    std::qsort(records, 5, sizeof(EdgeParameter), CompareEdgeParameters);
    for (int i = 0; i + 1 < 5; ++i) EXPECT_LE(records[i].parameter, records[i + 1].parameter);
    EXPECT_EQ(records[0].edge, 2);
    EXPECT_EQ(records[4].edge, 5);
    const EdgeParameter a{7, 1.0}, b{8, 2.0};
    EXPECT_EQ(CompareEdgeParameters(&a, &b), -1);
    EXPECT_EQ(CompareEdgeParameters(&b, &a), 1);
    EXPECT_EQ(CompareEdgeParameters(&a, &a), 0);
}

// The simplified base of the block with a pocket is a copy of the part's
// body (11500, 11 faces, valid), every face and its edges mapped to the
// copy's twin of the same area; the pocket deleted from the copy gives
// 12000 while the original keeps 11500 and its faces.
TEST_F(Simplify, SimplifiedBaseCopiesThePartBody) {
    AddPocket();
    const int base = Body();
    const std::vector<int> baseFaces = SmpSorted(SmpFaces(base));
    auto holder = BaseHolder();
    ComPtr<HostFeature> feature;
    const RecomputeResult r = RunSimplifiedBase(holder.Get(), nullptr, feature);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // the feature was told it reads its parent through argument 297, and
    // that argument now references the holder (its own parent)
    EXPECT_EQ(feature->ArgumentUses(), (std::vector<std::pair<int, int>>{{1, 297}}));
    const JIDREF parent = feature->Inputs()->Data()[2].ref;
    EXPECT_EQ(ComIdentity(parent.object), ComIdentity(holder->GetUnknown()));
    EXPECT_EQ(parent.iid, IJBodyOwner::iid);
    EXPECT_EQ(parent.flags, 0x80000000u);
    const int copy = r.resultEntity;
    ASSERT_NE(copy, 0);
    ASSERT_NE(copy, base);
    EXPECT_EQ(Body(), copy);
    EXPECT_NEAR(BodyVolume(copy), 11500.0, 1e-6);
    EXPECT_EQ(SmpFaces(copy).size(), 11u);
    EXPECT_EQ(SmpFaults(copy), 0);
    EXPECT_NEAR(BodyVolume(base), 11500.0, 1e-6);

    EntityCopyMap map;
    ASSERT_EQ(JMMapCopiedBodyTopology(base, copy, &map), S_OK);
    const std::vector<int> copyFaces = SmpFaces(copy);
    int faces = 0;
    for (int f : baseFaces) {
        ASSERT_EQ(map.count(f), 1u);
        const int twin = map[f];
        EXPECT_NE(std::find(copyFaces.begin(), copyFaces.end(), twin), copyFaces.end());
        const GM_vector_t a = SmpCentre(f), b = SmpCentre(twin);
        EXPECT_NEAR(std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]), 0.0, 1e-9);
        ++faces;
    }
    EXPECT_EQ(faces, 11);
    // 11 faces and the 24 edges of the block with a pocket (12 + 12)
    EXPECT_EQ(map.size(), 11u + 24u);
    // bodies of other face counts are not copies of each other
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
    EntityCopyMap other;
    EXPECT_EQ(JMMapCopiedBodyTopology(base, block, &other), E_FAIL);
    GM_ENTITY_delete(1, &block);

    const RecomputeResult d = DeleteFaces(PocketFaces());
    ASSERT_EQ(d.status, S_OK) << d.featureError;
    EXPECT_EQ(Body(), copy);
    EXPECT_NEAR(BodyVolume(copy), 12000.0, 1e-6);
    EXPECT_EQ(SmpFaces(copy).size(), 6u);
    EXPECT_NEAR(BodyVolume(base), 11500.0, 1e-6);
    EXPECT_EQ(SmpSorted(SmpFaces(base)), baseFaces);
}

// Refusals of the simplified base: no holder (15), a holder without a body
// (15), a wrong input count; the part keeps its body and volume.
TEST_F(Simplify, SimplifiedBaseRefusals) {
    AddPocket();
    const SmpState before = State();
    const int base = Body();
    auto missing = std::make_unique<ArgTable>(4);
    const RecomputeResult noHolder = Run("JMSimplifiedBaseFeatureAssocCFunction", std::move(missing));
    EXPECT_EQ(noHolder.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(noHolder.featureError, 15);
    auto empty = std::make_unique<ArgTable>(4);
    auto bare = doc_->AddFeature("bare", 1, 1);
    features_.push_back(bare);
    empty->Set(1, static_cast<IJBodyOwner*>(bare.Get()), IJBodyOwner::iid);
    const RecomputeResult noBody = Run("JMSimplifiedBaseFeatureAssocCFunction", std::move(empty));
    EXPECT_EQ(noBody.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(noBody.featureError, 15);
    EXPECT_EQ(noBody.resultEntity, 0);
    EXPECT_EQ(Run("JMSimplifiedBaseFeatureAssocCFunction", Args(3)).status, JM_E_RECOMPUTE_FAILED);
    // a holder that makes no proxies (the part's own body owner) gives no
    // parent: 15, nothing made
    auto plain = std::make_unique<ArgTable>(4);
    plain->Set(1, Holder(), IJBodyOwner::iid);
    const RecomputeResult noFactory = Run("JMSimplifiedBaseFeatureAssocCFunction", std::move(plain));
    EXPECT_EQ(noFactory.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(noFactory.featureError, 15);
    EXPECT_EQ(Body(), base);
    EXPECT_EQ(State(), before);
}

// The parent the holder's factory gives is what the parent argument
// references; a parent argument that already references it stays as the
// host gave it.
TEST_F(Simplify, SimplifiedBaseParentArgument) {
    auto holder = BaseHolder();
    auto parent = doc_->AddFeature("parent", 1, 1);
    features_.push_back(parent);
    holder->SetParentObject(parent->GetUnknown());
    ComPtr<HostFeature> feature;
    RecomputeResult r = RunSimplifiedBase(holder.Get(), nullptr, feature);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(ComIdentity(feature->Inputs()->Data()[2].ref.object), ComIdentity(parent->GetUnknown()));
    EXPECT_NEAR(BodyVolume(r.resultEntity), 12000.0, 1e-6);

    r = RunSimplifiedBase(holder.Get(), parent->GetUnknown(), feature);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(feature->Inputs()->Data()[2].ref.flags, 0u);
    EXPECT_EQ(ComIdentity(feature->Inputs()->Data()[2].ref.object), ComIdentity(parent->GetUnknown()));
}

// The simplified body of a part. No simplified-body object: S_FALSE and no
// body. A listed body carrying the base feature's names is the answer; with
// an empty list the object's own body is named as a copy of a base body
// that carries one feature's names; a base body with two features' names
// leaves it unnamed; asking the part for its base body when it owns none
// fails with no body.
TEST_F(Simplify, SimplifiedBodyOfThePart) {
    const int base = Body();
    HostPart* part = doc_->Part();
    IUnknown* partUnknown = static_cast<IJPartBody*>(part);
    int body = -1;
    EXPECT_EQ(JMGetSimplifiedBody(0, base, partUnknown, &body), S_FALSE);
    EXPECT_EQ(body, 0);

    auto object = ComMake<HostSimplifiedBody>();
    part->AddSimplifiedBody(static_cast<IJBodyOwner*>(object.Get()));
    GM_tag_t plain = 0, other = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &plain), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &other), GM_ERR_OK);
    auto idsOf = [](int b) {
        TAG_LIST list;
        EXPECT_EQ(NmAskBodyFeatureIds(b, &list), S_OK);
        std::vector<int> ids;
        for (int i = 0; i < list.Count(); ++i) ids.push_back(list[i]);
        return ids;
    };
    EXPECT_TRUE(idsOf(plain).empty());
    EXPECT_EQ(idsOf(base), std::vector<int>{block_->NamingId()});

    object->SetBodyList({plain, base});
    EXPECT_EQ(JMGetSimplifiedBody(0, base, partUnknown, &body), S_OK);
    EXPECT_EQ(body, base);
    EXPECT_TRUE(idsOf(plain).empty());

    object->SetBodyList({plain});
    object->SetBodies({plain});
    EXPECT_EQ(JMGetSimplifiedBody(0, base, partUnknown, &body), S_OK);
    EXPECT_EQ(body, plain);
    EXPECT_EQ(idsOf(plain), std::vector<int>{block_->NamingId()});

    AddPocket();
    ASSERT_EQ(idsOf(Body()).size(), 2u);
    object->SetBodyList({});
    object->SetBodies({other});
    EXPECT_EQ(JMGetSimplifiedBody(0, Body(), partUnknown, &body), S_OK);
    EXPECT_EQ(body, other);
    EXPECT_TRUE(idsOf(other).empty());

    body = -1;
    EXPECT_EQ(JMGetSimplifiedBody(0, 0, partUnknown, &body), E_NOINTERFACE);
    EXPECT_EQ(body, 0);
    EXPECT_EQ(JMGetSimplifiedBody(1, base, partUnknown, &body), S_FALSE);
    GM_tag_t made[2] = {plain, other};
    GM_ENTITY_delete(2, made);
}
