// The cool vent's profile inputs as kernel geometry: member edges grouped
// into chains as the host's proxies hand them over, and chains rebuilt as
// named wire bodies.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/body_facts.h>
#include <tarnbrook/codes.h>
#include <namingsvc/namingsvc.h>
#include <featutil/fu_journal.h>

#include <memory>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <fstream>
#include <numbers>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "partition_facts.h"
#include "frame/Platform.h"
#include "frame/PlatformVent.h"
#include "frame/PlatformWrap.h"
#include "frame/MarkAttribute.h"
#include "plastic/CoolVent.h"

using namespace tbhost;

namespace {

constexpr int kVentNamingId = 7;
constexpr int kVentInputCount = 28;

class VentWires : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostProfile> Sketch() { return doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0})); }
    static std::vector<int> Edges(int body) {
        std::vector<int> edges;
        pf::BodyAskEdges(body, edges);
        return edges;
    }
    static std::vector<int> Faces(int body) {
        std::vector<int> faces;
        pf::BodyAskFaces(body, faces);
        return faces;
    }
    static int EdgeOfKey(HostProfile* p, int key) {
        for (const int e : Edges(p->Wire())) {
            int k = 0;
            if (pf::EdgeCurveInfo(e, &k) == GM_ERR_OK && k == key) return e;
        }
        return 0;
    }
    // One proxy of the profile's edges with the keys (none: an empty selection).
    JIDREF Proxy(HostProfile* p, const std::vector<int>& keys) {
        TAG_LIST list;
        for (const int k : keys) list.Add(EdgeOfKey(p, k));
        IUnknown* proxy = nullptr;
        EXPECT_EQ(p->CreateProxy(&list, 0, &proxy, 0, 0, 0), S_OK);
        keep_.push_back(ComPtr<IUnknown>(proxy));
        if (proxy) proxy->Release();
        return {proxy, IJTopoProxy::iid, 0};
    }
    static std::vector<int> Sizes(const VentChains& chains) {
        std::vector<int> out;
        for (const auto& c : chains) out.push_back(c->ValidCount());
        return out;
    }
    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<IUnknown>> keep_;
};

TEST_F(VentWires, ChainsFollowTheWireThroughSelectedAndUnselectedEdges) {
    // Square 1-4 (closed), and an open zigzag 5-8 drawn beside it.
    auto square = Sketch();
    square->Rectangle(10, 10);
    auto zig = Sketch();
    zig->Line({20, 0, 0}, {30, 0, 0}).Line({30, 0, 0}, {30, 10, 0});
    zig->Line({30, 10, 0}, {40, 10, 0}).Line({40, 10, 0}, {40, 20, 0});
    struct Case {
        const char* what;
        std::vector<JIDREF> elements;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {"closed loop", {Proxy(square.Get(), {1, 2, 3, 4})}, {4}},
        {"open chain from its middle edge", {Proxy(zig.Get(), {2, 1, 3, 4})}, {4}},
        {"unselected edges join selected ones", {Proxy(zig.Get(), {1}), Proxy(zig.Get(), {4})}, {2}},
        {"two wires", {Proxy(zig.Get(), {3}), Proxy(square.Get(), {2, 3})}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VentChains chains;
        int error = 0;
        EXPECT_EQ(JMCoolVentCollectEdgeChains(c.elements.data(), static_cast<int>(c.elements.size()), &error, chains),
                  S_OK);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(Sizes(chains), c.sizes);
    }
}

TEST_F(VentWires, RingEdgeIsAChainOfItsOwn) {
    auto zig = Sketch();
    zig->Line({20, 0, 0}, {30, 0, 0}).Line({30, 0, 0}, {30, 10, 0});
    ASSERT_EQ(GM_PARTITION_set_current(doc_->Partition()), GM_ERR_OK);
    int ring = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(5, &ring), GM_ERR_OK);
    const std::vector<int> ringEdges = Edges(ring);
    ASSERT_EQ(ringEdges.size(), 1u);
    TAG_LIST list;
    list.Add(ringEdges.front());
    list.Add(EdgeOfKey(zig.Get(), 1));
    IUnknown* proxy = nullptr;
    ASSERT_EQ(zig->CreateProxy(&list, 0, &proxy, 0, 0, 0), S_OK);
    keep_.push_back(ComPtr<IUnknown>(proxy));
    proxy->Release();
    const JIDREF elements[] = {{proxy, IJTopoProxy::iid, 0}, Proxy(zig.Get(), {2})};
    VentChains chains;
    int error = 0;
    ASSERT_EQ(JMCoolVentCollectEdgeChains(elements, 2, &error, chains), S_OK);
    EXPECT_EQ(Sizes(chains), (std::vector<int>{1, 2}));
    EXPECT_TRUE(chains.front()->Contains(ringEdges.front()));
    pf::Delete(ring);
}

TEST_F(VentWires, ElementsThatDoNotResolve) {
    auto zig = Sketch();
    zig->Line({0, 0, 0}, {10, 0, 0}).Line({10, 0, 0}, {10, 10, 0});
    VentChains chains;
    int error = 0;
    EXPECT_EQ(JMCoolVentCollectEdgeChains(nullptr, 0, &error, chains), S_OK);
    EXPECT_EQ(JMCoolVentCollectEdgeChains(nullptr, 1, &error, chains), E_INVALIDARG);
    // An empty selection before one that resolves: a warning, the chain kept.
    const JIDREF warned[] = {Proxy(zig.Get(), {}), Proxy(zig.Get(), {1, 2})};
    EXPECT_EQ(JMCoolVentCollectEdgeChains(warned, 2, &error, chains), S_OK);
    EXPECT_EQ(error, kVentErrorUnresolved);
    EXPECT_EQ(Sizes(chains), std::vector<int>{2});
    // An element that is no selection at all fails the call.
    chains.clear();
    error = 0;
    const JIDREF notProxy[] = {Proxy(zig.Get(), {1}), {static_cast<IJProfile*>(zig.Get()), IJProfile::iid, 0}};
    EXPECT_EQ(JMCoolVentCollectEdgeChains(notProxy, 2, &error, chains), E_FAIL);
}

TEST_F(VentWires, ProfileWiresAreNamedAfterTheirElements) {
    auto square = Sketch();
    square->Rectangle(10, 10);
    auto zig = Sketch();
    zig->Line({20, 0, 0}, {30, 0, 0}).Line({30, 0, 0}, {30, 10, 0}).Line({30, 10, 0}, {40, 10, 0});
    for (const bool boundary : {true, false}) {
        SCOPED_TRACE(boundary ? "boundary" : "member");
        HostProfile* p = boundary ? square.Get() : zig.Get();
        TAG_LIST edges;
        for (const int e : Edges(p->Wire())) edges.Add(e);
        int body = 0;
        ASSERT_EQ(JMCoolVentMakeProfileWire(edges, doc_->Domain(), kVentNamingId, boundary ? 1 : 0, &body), S_OK);
        ASSERT_NE(body, 0);
        const std::vector<int> made = Edges(body);
        ASSERT_EQ(made.size(), static_cast<size_t>(edges.ValidCount()));
        std::vector<int> vertices;
        pf::BodyAskVertices(body, vertices);
        EXPECT_EQ(vertices.size(), boundary ? 4u : 4u);  // the acorn is gone
        std::vector<int> keys;
        for (const int e : made) {
            int ids[4] = {0};
            int* overflow = nullptr;
            int count = 0;
            EXPECT_EQ(NmAskNameIds(e, ids, 4, 1, &overflow, &count), S_OK);
            EXPECT_EQ(count, 1);
            keys.push_back(ids[0]);
        }
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, boundary ? (std::vector<int>{1, 2, 3, 4}) : (std::vector<int>{1, 2, 3}));
        if (!boundary) {
            // A member wire runs one way: every vertex ends one edge and starts the next.
            std::vector<int> starts, ends;
            for (const int e : made) {
                int v[2] = {0, 0};
                ASSERT_EQ(pf::EdgeAskVertices(e, v), GM_ERR_OK);
                starts.push_back(v[0]);
                ends.push_back(v[1]);
            }
            std::sort(starts.begin(), starts.end());
            std::sort(ends.begin(), ends.end());
            std::vector<int> shared;
            std::set_intersection(starts.begin(), starts.end(), ends.begin(), ends.end(), std::back_inserter(shared));
            EXPECT_EQ(shared.size(), 2u);
        }
        pf::Delete(body);
    }
}

TEST_F(VentWires, ProfileWireRefusals) {
    auto zig = Sketch();
    zig->Line({0, 0, 0}, {10, 0, 0});
    TAG_LIST edges;
    edges.Add(EdgeOfKey(zig.Get(), 1));
    int body = 0;
    EXPECT_EQ(JMCoolVentMakeProfileWire(edges, nullptr, kVentNamingId, 1, &body), E_INVALIDARG);
    EXPECT_EQ(JMCoolVentMakeProfileWire(TAG_LIST{}, doc_->Domain(), kVentNamingId, 1, &body), E_INVALIDARG);
    EXPECT_EQ(body, 0);
    // An edge drawn straight into the kernel carries no element key.
    int copy = 0;
    ASSERT_EQ(pf::MinimumBodyCreate(&copy), GM_ERR_OK);
    ASSERT_EQ(pf::BodyImprintLine(copy, {0, 0, 0}, {5, 0, 0}), GM_ERR_OK);
    std::vector<int> copied;
    pf::BodyAskEdges(copy, copied);
    ASSERT_EQ(copied.size(), 1u);
    TAG_LIST bare;
    bare.Add(copied.front());
    EXPECT_EQ(JMCoolVentMakeProfileWire(bare, doc_->Domain(), kVentNamingId, 1, &body), E_FAIL);
    EXPECT_NE(body, 0);  // the partly built body is the caller's
    pf::Delete(body);
    pf::Delete(copy);
}

// The region under a boundary drawn on a plate 100 x 60 x 10 at the origin.
class VentRegion : public VentWires {
protected:
    void SetUp() override {
        VentWires::SetUp();
        ASSERT_EQ(GM_PARTITION_set_current(doc_->Partition()), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_block(100, 60, 10, &plate_), GM_ERR_OK);
    }
    void TearDown() override { pf::Delete(plate_); }
    // A 40 x 20 boundary with its corner at (x, y, z), as a boundary wire.
    int Boundary(double x, double y, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord({x, y, z}, {0, 0, 1}, {1, 0, 0}));
        p->Rectangle(40, 20);
        TAG_LIST edges;
        for (const int e : Edges(p->Wire())) edges.Add(e);
        int body = 0;
        EXPECT_EQ(JMCoolVentMakeProfileWire(edges, doc_->Domain(), kVentNamingId, 1, &body), S_OK);
        return body;
    }
    int FaceAtZ(double z) {
        std::vector<int> faces;
        pf::BodyAskFaces(plate_, faces);
        for (const int f : faces) {
            tagGPosition l{}, h{};
            if (pf::TopolFindBox(f, &l, &h) == GM_ERR_OK && std::fabs(l.z - z) < 1e-9 && std::fabs(h.z - z) < 1e-9)
                return f;
        }
        return 0;
    }
    int plate_ = 0;
};

TEST_F(VentRegion, BoundaryOnThePartsSurfaceFindsTheFaceUnderIt) {
    const int boundary = Boundary(30, 20, 0);
    TAG_LIST faces;
    faces.Add(12345);  // purged first
    double depth = -1;
    int error = 0;
    ASSERT_EQ(JMCoolVentFindRegionFaces(plate_, boundary, {0, 0, 1}, &error, faces, &depth), S_OK);
    EXPECT_EQ(error, 0);
    faces.Purge();
    ASSERT_EQ(faces.ValidCount(), 1);
    EXPECT_EQ(faces[0], FaceAtZ(0));
    EXPECT_GE(depth, 0.0);
    // The search leaves the plate as it was and nothing else behind.
    std::vector<int> plateFaces;
    pf::BodyAskFaces(plate_, plateFaces);
    EXPECT_EQ(plateFaces.size(), 6u);
    int mark = 0;
    EXPECT_NE(JMGetMarkAttribute(plateFaces.front(), &mark), GM_ERR_OK);
    pf::Delete(boundary);
}

// Under debug flag 17 the imprint of each of the boundary's four edges is
// journalled under the vent's name.
TEST_F(VentRegion, ImprintJournalledUnderFlag17) {
    const int boundary = Boundary(30, 20, 0);
    setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
    TAG_LIST faces;
    double depth = -1;
    int error = 0;
    const HRESULT hr = JMCoolVentFindRegionFaces(plate_, boundary, {0, 0, 1}, &error, faces, &depth);
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(hr, S_OK);
    const std::string journal = FuJournalPath();  // the process's journal, made by its first entry
    ASSERT_FALSE(journal.empty());
    std::ifstream in(journal);
    int lines = 0;
    std::string all;
    for (std::string line; std::getline(in, line);) {
        lines += line.rfind("vent-curve ", 0) == 0 && line.find(" name=\"Vent\" ") != std::string::npos;
        all += line + "\n";
    }
    EXPECT_EQ(lines, 4) << all;
    std::remove(journal.c_str());
    pf::Delete(boundary);
}

TEST_F(VentRegion, BoundaryInsideTheMaterialIsRefused) {
    const int boundary = Boundary(30, 20, 5);
    TAG_LIST faces;
    double depth = -1;
    int error = 0;
    EXPECT_EQ(JMCoolVentFindRegionFaces(plate_, boundary, {0, 0, 1}, &error, faces, &depth), E_FAIL);
    EXPECT_EQ(error, kVentErrorBoundaryClash);
    pf::Delete(boundary);
}

TEST_F(VentRegion, BoundaryMissingThePartIsRefused) {
    const int boundary = Boundary(200, 20, 0);
    TAG_LIST faces;
    double depth = -1;
    int error = 0;
    EXPECT_EQ(JMCoolVentFindRegionFaces(plate_, boundary, {0, 0, 1}, &error, faces, &depth), E_FAIL);
    EXPECT_EQ(error, kVentErrorRegionImprint);
    EXPECT_EQ(depth, 0.0);
    EXPECT_EQ(JMCoolVentFindRegionFaces(0, boundary, {0, 0, 1}, &error, faces, &depth), E_INVALIDARG);
    pf::Delete(boundary);
}

// The vent as a host drives it, on a plate 100 x 60 x 10 (60,000) with the
// boundary x 30-70, y 20-40 drawn on its bottom face, normal +z into it.
class VentPlate : public VentWires {
protected:
    void SetUp() override {
        VentWires::SetUp();
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 10);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        features_.push_back(block);
        ASSERT_NEAR(BodyVolume(Body()), 60000.0, 1e-6);
    }
    int Body() const { return doc_->Part()->Body(); }
    static int Partition(int entity) {
        int p = 0;
        GM_ENTITY_ask_partition(entity, &p);
        return p;
    }
    ComPtr<HostProfile> Rectangle(double x, double y, double w = 40, double h = 20) {
        auto p = doc_->AddProfile(MakePlaneRecord({x, y, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Rectangle(w, h);
        return p;
    }
    struct VentInputs {
        std::vector<JIDREF> boundary;
        std::vector<JIDREF> ribs;
        std::vector<JIDREF> spars;
        // thickness, offset, depth, extension of the ribs and of the spars
        std::array<double, 4> ribSizes{1.5, 0.5, 1, 1};
        std::array<double, 4> sparSizes{1.5, 0.5, 1, 1};
        double extent = 16;
        double side = 2;
        double distance = 0;  // above 0 or NaN: input 16
        bool zeroDistance = false;
        double radius = 0;  // above 0: the round switched on
        double draft = 0;   // above 0: the draft switched on (radians)
        double reference = 5, direction = 5;
        bool withExtent = true;
        bool ribValues = false;
        bool sparValues = false;
        ComPtr<HostDirectedDistance> directed;  // input 16 of extent 72
        ComPtr<HostValue> sideValue;            // input 15 as an object the test reads back
        int count = kVentInputCount;
    };
    static std::vector<ArgTable::Ref> Refs(const std::vector<JIDREF>& list) {
        std::vector<ArgTable::Ref> out;
        for (const JIDREF& r : list) out.push_back({r.object, r.iid, 0});
        return out;
    }
    RecomputeResult Vent(const VentInputs& in) {
        auto f = doc_->AddFeature("JMCoolVentAssocFunction", 1, 1);
        auto args = std::make_unique<ArgTable>(in.count);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        if (in.count == kVentInputCount) {
            args->List(3, Refs(in.boundary)).List(4, Refs(in.ribs)).List(9, Refs(in.spars));
            if (in.withExtent) args->Value(14, in.extent);
            if (in.sideValue) args->Set(15, static_cast<IJValue*>(in.sideValue.Get()), IJValue::iid);
            else args->Value(15, in.side);
            if (in.draft > 0) args->Value(17, 26).Value(18, in.draft).Value(19, in.reference).Value(20, in.direction);
            else args->Value(17, 0);
            if (in.radius > 0) args->Value(21, 26).Value(22, in.radius);
            else args->Value(21, 0);
            if (in.directed) args->Set(16, static_cast<IJDirectedDistance*>(in.directed.Get()), IJDirectedDistance::iid);
            if (in.distance > 0 || std::isnan(in.distance) || in.zeroDistance) args->Value(16, in.distance);
            for (int i = 0; i < 4; ++i) {
                if (in.ribValues) args->Value(5 + i, in.ribSizes[i]);
                if (in.sparValues) args->Value(10 + i, in.sparSizes[i]);
            }
        }
        f->SetRecompute("JMCoolVentAssocFunction", std::move(args));
        features_.push_back(f);
        return doc_->Recompute(f.Get());
    }
    std::vector<ComPtr<HostFeature>> features_;
};

TEST_F(VentPlate, OpeningCutThroughThePlate) {
    struct Case {
        const char* what;
        double extent, distance;
        double volume;
        int faces;
    };
    // Through: 60,000 - 40 x 20 x 10, four walls more; 4 deep: a floor too.
    const Case cases[] = {
        {"through all", 16, 0, 52000.0, 10},
        {"finite through", 13, 10, 52000.0, 10},
        {"finite 4 deep", 13, 4, 60000.0 - 40 * 20 * 4, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto boundary = Rectangle(30, 20);
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.extent = c.extent;
        in.distance = c.distance;
        const std::vector<int> bodies = PartitionBodies(Partition(Body()));  // the part and the sketch's wire
        const RecomputeResult r = Vent(in);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
        // The boundary wire and the search's sheets are gone.
        EXPECT_EQ(PartitionBodies(Partition(Body())), bodies);
        // Each opening wall (inside x 30-70, y 20-40) is named after the
        // boundary element it was swept from.
        std::vector<int> ids;
        for (const int f : Faces(Body())) {
            tagGPosition l{}, h{};
            if (pf::TopolFindBox(f, &l, &h) != GM_ERR_OK || l.x < 30 - 1e-9 || h.x > 70 + 1e-9 ||
                l.y < 20 - 1e-9 || h.y > 40 + 1e-9)
                continue;
            int id[1] = {0};
            int* overflow = nullptr;
            int n = 0;
            if (NmAskNameIds(f, id, 1, 1, &overflow, &n) == 0 && n > 0) ids.push_back(id[0]);
        }
        std::sort(ids.begin(), ids.end());
        if (c.faces == 10) EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
    }
}

// The opening's twelve edges rounded: the eight rims (convex) each lose
// (1 - pi/4) r^2 a unit length, the four corners of the opening (concave)
// gain as much; 240 mm of rim and 40 of corner give a net loss of 200 (1 -
// pi/4) r^2, within the corners' share. A round too large for the plate
// makes no blend: the opening stays as cut, with the warning.
TEST_F(VentPlate, RoundedOpening) {
    struct Case {
        double radius;
        int error;
        double volume, within;
    };
    const double r = 0.5;
    const double rounded = 52000.0 - 200.0 * (1.0 - std::numbers::pi / 4) * r * r;
    for (const Case& c : {Case{r, 0, rounded, 1.0}, Case{30.0, kVentErrorNoRound, 52000.0, 1e-6}}) {
        SCOPED_TRACE(c.radius);
        SetUp();
        auto boundary = Rectangle(30, 20);
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.radius = c.radius;
        const RecomputeResult r2 = Vent(in);
        ASSERT_EQ(r2.status, S_OK) << "feature error " << r2.featureError;
        EXPECT_EQ(r2.featureError, c.error);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, c.within);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// The opening's walls drafted 2 degrees, widening or narrowing with depth
// by the selectors: the opening at depth h is (40 + 2 s h)(20 + 2 s h), s =
// +-tan 2, so it removes 8,000 + 6,000 s + (4,000/3) s^2 of the plate. A
// taper too steep for the opening fails and is rolled back: the opening
// stays as cut, with the warning.
TEST_F(VentPlate, DraftedOpening) {
    const double t = std::tan(2.0 * std::numbers::pi / 180);
    const double wider = 52000.0 - 6000.0 * t - 4000.0 / 3 * t * t;
    const double narrower = 52000.0 + 6000.0 * t - 4000.0 / 3 * t * t;
    // Both selectors set: the taper about the rim on the reference face
    // narrows the opening inward; the direction selector cleared widens it.
    struct Case {
        double angle, direction;
        int error;
        double volume;
    };
    for (const Case& c : {Case{2.0, 5, 0, narrower}, Case{2.0, 0, 0, wider},
                          Case{80.0, 5, kVentErrorDraftFailed, 52000.0}, Case{80.0, 0, kVentErrorDraftFailed, 52000.0}}) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees, direction selector " << c.direction);
        SetUp();
        auto boundary = Rectangle(30, 20);
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.draft = c.angle * std::numbers::pi / 180;
        in.direction = c.direction;
        const std::vector<int> bodies = PartitionBodies(Partition(Body()));
        const RecomputeResult r = Vent(in);
        EXPECT_EQ(PartitionBodies(Partition(Body())), bodies);  // the reference sheet is gone
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// A blind opening 4 deep: only its walls are drafted, never its floor. With
// the reference set each wall turns about its rim on the plate's bottom
// face: the opening at depth h is (40 - 2 t h)(20 - 2 t h), t = tan 2, so it
// removes 3,200 - 960 t + (256/3) t^2. With the reference cleared the walls
// would turn about the floor's edges, which do not hold them in place: the
// draft fails, the opening stays as cut, with the warning. The faces the cut
// named: the walls are its side faces, the floor its cap, the plate's faces
// at most changed.
TEST_F(VentPlate, BlindOpeningDraftsItsWallsOnly) {
    const double t = std::tan(2.0 * std::numbers::pi / 180);
    struct Case {
        double reference;
        int error;
        double volume;
    };
    for (const Case& c : {Case{0, kVentErrorDraftFailed, 60000.0 - 3200.0},
                          Case{5, 0, 60000.0 - (3200.0 - 960.0 * t + 256.0 / 3 * t * t)}}) {
        SCOPED_TRACE(c.reference);
        SetUp();
        auto boundary = Rectangle(30, 20);
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.extent = 13;
        in.distance = 4;
        in.draft = 2.0 * std::numbers::pi / 180;
        in.reference = c.reference;
        const RecomputeResult r = Vent(in);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 11);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }

    ReObjectKey key{};
    ASSERT_EQ(pf::AskFeatureObjectKey(doc_->Domain(), features_.back()->GetUnknown(), &key), S_OK);
    int walls = 0, caps = 0, others = 0;
    for (const int f : Faces(Body())) {
        int kind = -1;
        ASSERT_EQ(pf::ClassifyVentFace(f, &key, doc_->Domain(), &kind), S_OK);
        tagGPosition l{}, h{};
        ASSERT_EQ(pf::TopolFindBox(f, &l, &h), GM_ERR_OK);
        const bool floor = std::fabs(l.z - 4) < 1e-6 && std::fabs(h.z - 4) < 1e-6;
        const bool inOpening = l.x > 29 && h.x < 71 && l.y > 19 && h.y < 41 && h.z > 1e-6;
        if (kind == pf::kVentFaceSide) {
            ++walls;
            EXPECT_TRUE(inOpening && !floor);
        } else if (kind == 1 || kind == 2) {
            ++caps;
            EXPECT_TRUE(floor);
        } else {
            ++others;
            EXPECT_TRUE(kind == 0 || kind == 4) << kind;  // none of the cut's, or changed by it
            EXPECT_FALSE(inOpening);
        }
    }
    EXPECT_EQ(walls, 4);
    EXPECT_EQ(caps, 1);
    EXPECT_EQ(others, 6);
    // Refused: no key, no domain, an edge.
    int kind = 0;
    const int face = Faces(Body()).front();
    EXPECT_EQ(pf::ClassifyVentFace(face, nullptr, doc_->Domain(), &kind), E_POINTER);
    EXPECT_EQ(pf::ClassifyVentFace(face, &key, nullptr, &kind), E_POINTER);
    EXPECT_EQ(pf::ClassifyVentFace(Edges(Body()).front(), &key, doc_->Domain(), &kind), E_INVALIDARG);
}

// A directed distance decides the side and writes it back: along the
// profile's normal (into the plate) side 2, against it side 1, which cuts
// nothing of the plate and fails with the plate as it was.
TEST_F(VentPlate, DirectedDistanceWritesTheSideBack) {
    struct Case {
        double side, dz;
        double written;
        bool cuts;
    };
    for (const Case& c : {Case{1, 1, 2, true}, Case{2, -1, 1, false}}) {
        SCOPED_TRACE(c.dz);
        SetUp();
        auto boundary = Rectangle(30, 20);
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.extent = 72;
        in.directed = doc_->AddDirectedDistance(4.0, tagGUnitVector{0, 0, c.dz});
        in.sideValue = doc_->AddValue(c.side);
        const PartitionFacts before = PartitionFacts::Of(Partition(Body()));
        const RecomputeResult r = Vent(in);
        double side = 0;
        ASSERT_EQ(in.sideValue->GetValue(&side), S_OK);
        EXPECT_EQ(side, c.written);
        if (c.cuts) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 40 * 20 * 4, 1e-6);
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, kFeatureErrorCutoutMissesTarget);
            ExpectSamePartition(before, PartitionFacts::Of(Partition(Body())));
        }
    }
}

TEST_F(VentPlate, RefusalsLeaveThePartAsItWas) {
    auto good = Rectangle(30, 20);
    auto away = Rectangle(200, 20);
    auto open = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    open->Line({30, 20, 0}, {70, 20, 0}).Line({70, 20, 0}, {70, 40, 0});
    auto rib = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    rib->Line({20, 30, 0}, {80, 30, 0});
    auto outside = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    outside->Line({5, 5, 0}, {25, 5, 0});
    struct Case {
        const char* what;
        VentInputs in;
        int error;
    };
    VentInputs base;
    base.boundary = {Proxy(good.Get(), {1, 2, 3, 4})};
    std::vector<Case> cases;
    {
        Case c{"boundary list empty", base, kVentErrorNoBoundary};
        c.in.boundary.clear();
        cases.push_back(c);
    }
    {
        Case c{"boundary selects nothing", base, kVentErrorBoundaryEdges};
        c.in.boundary = {Proxy(good.Get(), {})};
        cases.push_back(c);
    }
    {
        Case c{"open boundary", base, kVentErrorBoundaryCurve};
        c.in.boundary = {Proxy(open.Get(), {1, 2})};
        cases.push_back(c);
    }
    {
        Case c{"three sides of a closed boundary", base, kVentErrorBoundaryCurve};
        c.in.boundary = {Proxy(good.Get(), {1, 2, 3})};
        cases.push_back(c);
    }
    {
        Case c{"boundary beside the part", base, kVentErrorRegionImprint};
        c.in.boundary = {Proxy(away.Get(), {1, 2, 3, 4})};
        cases.push_back(c);
    }
    {
        Case c{"extent absent", base, 19};
        c.in.withExtent = false;
        cases.push_back(c);
    }
    {
        Case c{"finite without a distance", base, 17};
        c.in.extent = 13;
        cases.push_back(c);
    }
    for (const double d : {0.0, std::nan("")}) {
        Case c{"finite distance zero or not a number", base, 18};
        c.in.extent = 13;
        c.in.distance = d;
        c.in.zeroDistance = true;
        cases.push_back(c);
    }
    {
        Case c{"rib list resolving to nothing", base, kVentErrorUnresolved};
        c.in.ribs = {Proxy(rib.Get(), {})};
        cases.push_back(c);
    }
    {
        Case c{"rib values absent", base, 3556};
        c.in.ribs = {Proxy(rib.Get(), {1})};
        cases.push_back(c);
    }
    {
        Case c{"ribs that never cross the boundary", base, kVentErrorNoRibCrossing};
        c.in.ribs = {Proxy(outside.Get(), {1})};
        c.in.ribValues = true;
        cases.push_back(c);
    }
    {
        Case c{"spars that never cross the boundary", base, kVentErrorNoSparCrossing};
        c.in.spars = {Proxy(outside.Get(), {1})};
        c.in.sparValues = true;
        cases.push_back(c);
    }
    // Sizes that make no bar: each refused with the code of its input.
    const struct {
        int index;
        double value;
        int error;
    } sizes[] = {{0, 0.0, 3556}, {0, -1.5, 3556}, {1, std::nan(""), 3557}, {2, 0.0, 3558},
                 {2, HUGE_VAL, 3558}, {3, -1.0, 3559}};
    for (const auto& z : sizes) {
        Case c{"unusable rib size", base, z.error};
        c.in.ribs = {Proxy(rib.Get(), {1})};
        c.in.ribValues = true;
        c.in.ribSizes[z.index] = z.value;
        cases.push_back(c);
    }
    {
        Case c{"27 inputs", base, kFeatureErrorGeneric};  // never a failure without a reason
        c.in.count = 27;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PartitionFacts before = PartitionFacts::Of(Partition(Body()));
        const RecomputeResult r = Vent(c.in);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        ExpectSamePartition(before, PartitionFacts::Of(Partition(Body())));
        EXPECT_NEAR(BodyVolume(Body()), 60000.0, 1e-6);
    }
}

// Bars across the opening in the plate, each 1.5 wide and 1 deep, fitted
// between the plate's bottom face offset by the member offset and by offset
// + depth, ends on the boundary reaching the extension into the walls. Each
// adds the stretch of it inside the opening (beyond it, it lies in the
// plate), except below the plate where a raised bar shows whole.
TEST_F(VentPlate, BarsBridgeTheOpening) {
    // A ring of radius 5, 1.5 wide, 1 deep, centred on the boundary's left
    // side: half of it lies in the opening.
    const double halfRing = std::numbers::pi * 5 * 1.5;
    // Corner to corner, (30,20) to (70,40): the strip |v - u/2| <= h (u, v
    // from the corner, h = 0.75 sqrt(1.25)) within the 40 x 20 opening, 80 h
    // less the two corner triangles, 2 h^2.
    const double h = 0.75 * std::sqrt(1.25);
    struct Case {
        const char* what;
        std::array<double, 4> sizes;  // thickness, offset, depth, extension
        // 0 across the opening, 1 ending inside it, 2 oblique, 3 a ring over
        // the side, 4 starting inside it, 5 corner to corner
        int kind;
        double volume;
    };
    const Case cases[] = {
        {"across, 0.5 below the surface", {1.5, 0.5, 1, 1}, 0, 52000.0 + 40 * 1.5},
        {"across, raised 0.5: the ends below the plate show", {1.5, -0.5, 1, 1}, 0, 52000.0 + 60 + 2 * 1 * 1.5 * 0.5},
        {"raised, no extension: ends on the boundary", {1.5, -0.5, 1, 0}, 0, 52000.0 + 60},
        {"the end inside the opening, kept flat", {1.5, 0.5, 1, 1}, 1, 52000.0 + 20 * 1.5},
        {"the start inside the opening, kept flat", {1.5, 0.5, 1, 1}, 4, 52000.0 + 20 * 1.5},
        {"oblique, (30,25) to (70,35)", {1.5, 0.5, 1, 1}, 2, 52000.0 + 1.5 * std::sqrt(1700.0)},
        {"a ring", {1.5, 0.5, 1, 1}, 3, 52000.0 + halfRing},
        {"corner to corner", {1.5, 0.5, 1, 1}, 5, 52000.0 + 80 * h - 2 * h * h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto boundary = Rectangle(30, 20);
        auto member = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        std::vector<int> keys{1};
        if (c.kind == 0) member->Line({30, 30, 0}, {70, 30, 0});
        if (c.kind == 1) member->Line({30, 30, 0}, {50, 30, 0});
        if (c.kind == 4) member->Line({50, 30, 0}, {30, 30, 0});
        if (c.kind == 5) member->Line({30, 20, 0}, {70, 40, 0});
        if (c.kind == 2) member->Line({30, 25, 0}, {70, 35, 0});
        if (c.kind == 3) {
            member->Arc({30, 25, 0}, {30, 35, 0}, {30, 30, 0}).Arc({30, 35, 0}, {30, 25, 0}, {30, 30, 0});
            keys = {1, 2};
        }
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.ribs = {Proxy(member.Get(), keys)};
        in.ribValues = true;
        in.ribSizes = c.sizes;
        const std::vector<int> bodies = PartitionBodies(Partition(Body()));
        const RecomputeResult r = Vent(in);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(PartitionBodies(Partition(Body())), bodies);  // the bars went into the part, nothing else stays
        if (c.kind == 1 || c.kind == 4) {
            // The flat end (x = 50) is bound by which end of the member it closes.
            int end = 0;
            for (const int f : Faces(Body())) {
                tagGPosition l{}, h{};
                if (pf::TopolFindBox(f, &l, &h) == GM_ERR_OK && std::fabs(l.x - 50) < 1e-9 &&
                    std::fabs(h.x - 50) < 1e-9)
                    end = f;
            }
            ASSERT_NE(end, 0);
            int length = 0;
            unsigned char* key = nullptr;
            ASSERT_EQ(NmAskBoundNameKey(end, "JMCoolVentEndFaceBindFunction", 0, &length, &key), S_OK);
            EXPECT_EQ(std::vector<unsigned char>(key, key + length),
                      (std::vector<unsigned char>{1, static_cast<unsigned char>(c.kind == 1 ? 1 : 0)}));
            NmFreeBoundNameKey(key);
        }
        for (auto which : {pf::Attdef::Mark, pf::Attdef::Start, pf::Attdef::End}) {
            std::vector<int> attribs;
            ASSERT_EQ(pf::AskAllAttribs(Body(), pf::GetAttdef(which), attribs), 0);
            EXPECT_TRUE(attribs.empty());
        }
    }
}

// A bar that cannot be built or fitted, or a unite of the bars that fails,
// leaves the plate as it was: the kernel refuses the slab's thickening, the
// bar's, the bar's fit to the slab, or the unite (the third body boolean:
// the bar's two fits come first, the cut takes another route).
TEST_F(VentPlate, FailingBarsLeaveThePartAsItWas) {
    struct Case {
        const char* function;
        int n;
        int error;
        bool drafted = false;  // the bar tapered before the unite fails
    };
    const Case cases[] = {
        {"GM_BODY_thicken_3", 1, kVentErrorMemberTrim},
        {"GM_BODY_thicken_3", 2, kFeatureErrorGeneric},
        {"GM_BODY_boolean", 1, kVentErrorMemberTrim},
        {"GM_BODY_boolean", 3, pf::FeatureErrorFromKernelError(GM_ERR_general)},
        {"GM_BODY_boolean", 3, pf::FeatureErrorFromKernelError(GM_ERR_general), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " " << c.n << (c.drafted ? ", drafted" : ""));
        SetUp();
        auto boundary = Rectangle(30, 20);
        auto rib = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        rib->Line({30, 30, 0}, {70, 30, 0});
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.ribs = {Proxy(rib.Get(), {1})};
        in.ribValues = true;
        if (c.drafted) in.draft = 2.0 * std::numbers::pi / 180;
        const PartitionFacts before = PartitionFacts::Of(Partition(Body()));
        ASSERT_EQ(GM_TEST_fail_next(c.function, c.n, GM_ERR_general), GM_ERR_OK);
        const RecomputeResult r = Vent(in);
        GM_TEST_fail_next(c.function, 0, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        ExpectSamePartition(before, PartitionFacts::Of(Partition(Body())));
        EXPECT_NEAR(BodyVolume(Body()), 60000.0, 1e-6);
    }
}

// The grille of the example: the shelled box 100 x 60 x 30 open at the top
// with 2 mm walls and floor (29,472), the boundary x 30-70, y 20-40 on the
// outer bottom face cut through all; ribs along x at y = 25, 30, 35 and
// spars along y at x = 40, 50, 60, 1.5 thick, 0.5 below the surface, 1 deep,
// each adding its 40 or 20 mm inside the opening, the nine crossings counted
// once.
class VentBox : public VentPlate {
protected:
    void SetUp() override {
        VentWires::SetUp();
        BuildBox();
    }
    void BuildBox() {
        features_.clear();
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 30);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        features_.push_back(block);
        auto cut = doc_->AddFeature("JMCutoutFunction", 1, 13);
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0}));
        p->Line({2, 2, 30}, {98, 2, 30}).Line({98, 2, 30}, {98, 58, 30});
        p->Line({98, 58, 30}, {2, 58, 30}).Line({2, 58, 30}, {2, 2, 30});
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, cut->GetUnknown(), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, 28);
        cut->SetRecompute("JMCutoutFunction", std::move(args));
        ASSERT_EQ(doc_->Recompute(cut.Get()).status, S_OK);
        features_.push_back(cut);
        ASSERT_NEAR(BodyVolume(Body()), 29472.0, 1e-6);
    }
};

TEST_F(VentBox, GrilleOfRibsAndSpars) {
    struct Case {
        const char* what;
        bool ribs, spars;
        double volume;
        int faces;
    };
    const Case cases[] = {
        {"opening only", false, false, 27872.0, 15},
        {"ribs", true, false, 27872.0 + 3 * 40 * 1.5, 27},
        {"spars", false, true, 27872.0 + 3 * 20 * 1.5, 27},
        {"ribs and spars", true, true, 27872.0 + 180 + 90 - 9 * 1.5 * 1.5, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto boundary = Rectangle(30, 20);
        auto ribs = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        auto spars = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        for (const double y : {25.0, 30.0, 35.0}) ribs->Line({30, y, 0}, {70, y, 0});
        for (const double x : {40.0, 50.0, 60.0}) spars->Line({x, 20, 0}, {x, 40, 0});
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        if (c.ribs) in.ribs = {Proxy(ribs.Get(), {1, 2, 3})};
        if (c.spars) in.spars = {Proxy(spars.Get(), {1, 2, 3})};
        in.ribValues = c.ribs;
        in.sparValues = c.spars;
        const RecomputeResult r = Vent(in);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// The opening drafted 2 degrees through the 2 mm floor removes 1,600 + 240 s
// + (32/3) s^2, s = -tan 2 (both selectors set: narrower with depth) or +tan
// 2 (the direction selector cleared). The grille drafted with it: below.
TEST_F(VentBox, DraftedOpening) {
    const double t = std::tan(2.0 * std::numbers::pi / 180);
    struct Case {
        const char* what;
        double direction;
        bool members;
        double volume;
    };
    const double opening = 29472.0 - 1600.0 - 32.0 / 3 * t * t;
    const Case cases[] = {
        {"narrower", 5, false, opening + 240 * t},
        {"wider", 0, false, opening - 240 * t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto boundary = Rectangle(30, 20);
        auto ribs = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        auto spars = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        for (const double y : {25.0, 30.0, 35.0}) ribs->Line({30, y, 0}, {70, y, 0});
        for (const double x : {40.0, 50.0, 60.0}) spars->Line({x, 20, 0}, {x, 40, 0});
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        if (c.members) {
            in.ribs = {Proxy(ribs.Get(), {1, 2, 3})};
            in.spars = {Proxy(spars.Get(), {1, 2, 3})};
        }
        in.ribValues = in.sparValues = c.members;
        in.draft = 2.0 * std::numbers::pi / 180;
        in.direction = c.direction;
        const RecomputeResult r = Vent(in);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// The grille drafted with its opening: the opening's walls are drafted
// after the bars joined them, the bars before. Every taper leans by s = +-tan a per
// unit depth along z: s > 0 (both selectors agree) narrows the opening with
// depth and widens each bar, s < 0 the other way. The walls turn about their
// rim on the outer face (z = 0, reference set) or on the inner one (z = 2);
// the bars' sides about their top edges (z = 0.5), the first edge they are
// listed under. So a bar is w(z) = 1.5 + 2 s (z - 0.5) wide, the opening
// L(z) = 40 or 20 - 2 s (z - h) long across it; the part keeps 29,472 less
// the opening plus, from z = 0.5 to 1.5, the three ribs' w L and the three
// spars' w L less the nine crossings' w^2. Each integrand is a quadratic in
// z, which Simpson's rule integrates exactly. At 40 degrees the narrowing
// bars would close up below their tops: their tapers fail and are rolled
// back while the walls' holds (3585); the bars stay 1.5 wide.
TEST_F(VentBox, DraftedGrille) {
    auto simpson = [](double a, double b, auto f) { return (b - a) / 6 * (f(a) + 4 * f(0.5 * (a + b)) + f(b)); };
    struct Case {
        const char* what;
        double degrees, reference, direction;
        bool barsTapered;
        int error;
    };
    const Case cases[] = {
        {"both set: narrower opening, wider bars", 2, 5, 5, true, 0},
        {"direction cleared: wider opening, narrower bars", 2, 5, 0, true, 0},
        {"reference cleared: walls about the inner rim", 2, 0, 0, true, 0},
        {"reference cleared, direction set", 2, 0, 5, true, 0},
        {"bars too narrow for 40 degrees", 40, 5, 0, false, kVentErrorDraftPartly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double t = std::tan(c.degrees * std::numbers::pi / 180);
        const double s = (c.reference == 5) == (c.direction == 5) ? t : -t;
        const double hinge = c.reference == 5 ? 0.0 : 2.0;
        auto across = [&](double length) { return [=](double z) { return length - 2 * s * (z - hinge); }; };
        auto w = [&](double z) { return c.barsTapered ? 1.5 + 2 * s * (z - 0.5) : 1.5; };
        const double opening = simpson(0, 2, [&](double z) { return across(40)(z) * across(20)(z); });
        const double bars = simpson(0.5, 1.5, [&](double z) {
            return 3 * w(z) * across(40)(z) + 3 * w(z) * across(20)(z) - 9 * w(z) * w(z);
        });
        SetUp();
        auto boundary = Rectangle(30, 20);
        auto ribs = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        auto spars = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        for (const double y : {25.0, 30.0, 35.0}) ribs->Line({30, y, 0}, {70, y, 0});
        for (const double x : {40.0, 50.0, 60.0}) spars->Line({x, 20, 0}, {x, 40, 0});
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.ribs = {Proxy(ribs.Get(), {1, 2, 3})};
        in.spars = {Proxy(spars.Get(), {1, 2, 3})};
        in.ribValues = in.sparValues = true;
        in.draft = c.degrees * std::numbers::pi / 180;
        in.reference = c.reference;
        in.direction = c.direction;
        const std::vector<int> bodies = PartitionBodies(Partition(Body()));
        const RecomputeResult r = Vent(in);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_NEAR(BodyVolume(Body()), 29472.0 - opening + bars, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 65);
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(PartitionBodies(Partition(Body())), bodies);
        for (auto which : {pf::Attdef::Mark, pf::Attdef::Start, pf::Attdef::End}) {
            std::vector<int> attribs;
            ASSERT_EQ(pf::AskAllAttribs(Body(), pf::GetAttdef(which), attribs), 0);
            EXPECT_TRUE(attribs.empty());
        }
    }
}

// Seeded bars across the plate's opening, y and sizes drawn at random: each
// adds its 40 inside the opening whole, and, where its ends reach the
// extension into the walls, what of them lies outside the plate (above z =
// 10 or below z = 0). Sizes that make no bar are refused with the plate as
// it was.
TEST_F(VentPlate, SeededBarsGiveTheClosedFormOrARefusal) {
    std::mt19937 random(8687);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int k = 0; k < 8; ++k) {
        const bool usable = k % 4 != 3;
        const double thickness = usable ? uniform(0.2, 3.0) : -uniform(0.0, 2.0);
        const double depth = usable ? uniform(0.2, 4.0) : 1.0;
        const double offset = uniform(-depth + 0.1, 9.9);
        const double extension = uniform(0.0, 2.0);
        const double y = uniform(20 + thickness, 40 - thickness);
        SCOPED_TRACE(testing::Message() << "t " << thickness << " d " << depth << " o " << offset << " e " << extension
                                        << " y " << y);
        SetUp();
        auto boundary = Rectangle(30, 20);
        auto rib = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        rib->Line({30, y, 0}, {70, y, 0});
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.ribs = {Proxy(rib.Get(), {1})};
        in.ribValues = true;
        in.ribSizes = {thickness, offset, depth, extension};
        const PartitionFacts before = PartitionFacts::Of(Partition(Body()));
        const RecomputeResult r = Vent(in);
        if (!usable) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 3556);
            ExpectSamePartition(before, PartitionFacts::Of(Partition(Body())));
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const double outside = std::max(0.0, std::min(offset + depth, 0.0) - offset) +
                               std::max(0.0, offset + depth - std::max(offset, 10.0));
        EXPECT_NEAR(BodyVolume(Body()), 52000.0 + 40 * thickness * depth + 2 * extension * thickness * outside, 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// A ring part (a torus about z, radii 20 and 5) and a round boundary below
// it. Drawn on the ring's outline (radius 25) the boundary's projection
// touches the ring all round its outer equator and encloses every face of
// its shell: refused with 3551, the ring as it was. A boundary a little
// larger misses the ring, and one a little smaller, crossing the ring's one
// periodic face, leaves an imprint that does not close: both refused with
// 3572.
TEST_F(VentPlate, BoundaryAroundAWholeShell) {
    for (const auto& [radius, error] : {std::pair{25.0, kVentErrorWholeShell}, std::pair{25.0001, kVentErrorRegionImprint},
                                        std::pair{24.9, kVentErrorRegionImprint}}) {
        SCOPED_TRACE(radius);
        VentWires::SetUp();
        ASSERT_EQ(GM_PARTITION_set_current(doc_->Partition()), GM_ERR_OK);
        int ring = 0;
        ASSERT_EQ(GM_TEST_make_torus(20, 5, &ring), GM_ERR_OK);
        doc_->Part()->SetBody(ring);
        auto boundary = doc_->AddProfile(MakePlaneRecord({0, 0, -10}, {0, 0, 1}, {1, 0, 0}));
        boundary->Arc({-radius, 0, -10}, {radius, 0, -10}, {0, 0, -10})
            .Arc({radius, 0, -10}, {-radius, 0, -10}, {0, 0, -10});
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2})};
        const PartitionFacts before = PartitionFacts::Of(Partition(Body()));
        const double volume = BodyVolume(Body());
        const RecomputeResult r = Vent(in);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, error);
        EXPECT_EQ(Body(), ring);
        ExpectSamePartition(before, PartitionFacts::Of(Partition(Body())));
        EXPECT_NEAR(BodyVolume(Body()), volume, 1e-9);
        EXPECT_NEAR(volume, 2 * std::numbers::pi * std::numbers::pi * 20 * 25, 1e-6);
    }
}

// Seeded drafted bars across the plate's opening, through its 10 mm: angle,
// selectors, y and sizes drawn at random. As for the grille, every taper
// leans by s = +-tan a per unit depth: the opening is L(z) = 40 or 20 - 2 s
// (z - h) across (h = 0 with the reference set, 10 cleared), the bar w(z) =
// thickness + 2 s (z - offset) wide from z = offset to offset + depth. A
// draft of 100 degrees cannot be made: nothing is tapered, with the warning.
TEST_F(VentPlate, SeededDraftedBarsGiveTheClosedForm) {
    std::mt19937 random(8788);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto simpson = [](double a, double b, auto f) { return (b - a) / 6 * (f(a) + 4 * f(0.5 * (a + b)) + f(b)); };
    for (int k = 0; k < 8; ++k) {
        const bool steep = k == 7;
        const double degrees = steep ? 100.0 : uniform(0.5, 5.0);
        const double reference = random() % 2 ? 5 : 0, direction = random() % 2 ? 5 : 0;
        const double thickness = uniform(1.0, 3.0), depth = uniform(0.5, 3.0);
        const double offset = uniform(0.0, 10.0 - depth), extension = uniform(0.2, 2.0);
        const double y = uniform(21 + thickness, 39 - thickness);
        SCOPED_TRACE(testing::Message() << "a " << degrees << " ref " << reference << " dir " << direction << " t "
                                        << thickness << " d " << depth << " o " << offset << " e " << extension
                                        << " y " << y);
        const double t = steep ? 0.0 : std::tan(degrees * std::numbers::pi / 180);
        const double s = (reference == 5) == (direction == 5) ? t : -t;
        const double hinge = reference == 5 ? 0.0 : 10.0;
        auto across = [&](double length) { return [=](double z) { return length - 2 * s * (z - hinge); }; };
        const double opening = simpson(0, 10, [&](double z) { return across(40)(z) * across(20)(z); });
        const double bar = simpson(offset, offset + depth,
                                   [&](double z) { return (thickness + 2 * s * (z - offset)) * across(40)(z); });
        SetUp();
        auto boundary = Rectangle(30, 20);
        auto rib = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        rib->Line({30, y, 0}, {70, y, 0});
        VentInputs in;
        in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
        in.ribs = {Proxy(rib.Get(), {1})};
        in.ribValues = true;
        in.ribSizes = {thickness, offset, depth, extension};
        in.draft = degrees * std::numbers::pi / 180;
        in.reference = reference;
        in.direction = direction;
        const RecomputeResult r = Vent(in);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, steep ? kVentErrorDraftFailed : 0);
        EXPECT_NEAR(BodyVolume(Body()), 60000.0 - opening + bar, 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// Drafted 2 degrees in the plate, reference set: the opening is L(z) = 40 or
// 20 - 2 s z across (s = +-tan 2 by the direction selector), and the bars
// lean as in the grille. The oblique bar from (30, 25) to (70, 35) crosses
// it at cos = 40 / sqrt(1,700): its section at height z is w(z) L(z) sqrt(1,700)
// / 40. The ring (radii 4.25 and 5.75 about (30, 30), as in the bars above)
// cannot be tapered: it stays upright, with the warning 3585, and keeps what
// of it lies right of the left wall x = 30 + s z: the difference of its two
// circles' segments there, integrated over z from 0.5 to 1.5.
TEST_F(VentPlate, DraftedObliqueAndRingBars) {
    auto simpson = [](double a, double b, int n, auto f) {
        double sum = f(a) + f(b);
        const double h = (b - a) / n;
        for (int i = 1; i < n; ++i) sum += f(a + i * h) * (i % 2 ? 4 : 2);
        return sum * h / 3;
    };
    auto segment = [](double r, double d) { return r * r * std::acos(d / r) - d * std::sqrt(r * r - d * d); };
    const double t = std::tan(2.0 * std::numbers::pi / 180);
    for (const bool ring : {false, true}) {
        for (const double direction : {5.0, 0.0}) {
            SCOPED_TRACE(testing::Message() << (ring ? "ring" : "oblique") << ", direction selector " << direction);
            const double s = direction == 5 ? t : -t;
            auto across = [&](double length) { return [=](double z) { return length - 2 * s * z; }; };
            const double opening = simpson(0, 10, 2, [&](double z) { return across(40)(z) * across(20)(z); });
            const double bar =
                ring ? simpson(0.5, 1.5, 200, [&](double z) { return segment(5.75, s * z) - segment(4.25, s * z); })
                     : simpson(0.5, 1.5, 2, [&](double z) {
                           return (1.5 + 2 * s * (z - 0.5)) * across(40)(z) * std::sqrt(1700.0) / 40;
                       });
            SetUp();
            auto boundary = Rectangle(30, 20);
            auto member = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
            if (ring) member->Arc({30, 25, 0}, {30, 35, 0}, {30, 30, 0}).Arc({30, 35, 0}, {30, 25, 0}, {30, 30, 0});
            else member->Line({30, 25, 0}, {70, 35, 0});
            VentInputs in;
            in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
            in.ribs = {Proxy(member.Get(), ring ? std::vector<int>{1, 2} : std::vector<int>{1})};
            in.ribValues = true;
            in.draft = 2.0 * std::numbers::pi / 180;
            in.direction = direction;
            const RecomputeResult r = Vent(in);
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_EQ(r.featureError, ring ? kVentErrorDraftPartly : 0);
            EXPECT_NEAR(BodyVolume(Body()), 60000.0 - opening + bar, 1e-6);
            EXPECT_TRUE(KernelBodyValid(Body()));
        }
    }
}

// Names that last: paths stored to the opening's left wall (x = 30) and to a
// rib bar's side face (y = 25.75) find exactly those faces, with their name
// ids, after the floor is made 3 thick and the box and the vent regenerate:
// 29,472 + 96 x 56 x 1 - 40 x 20 x 3 and the grille as before.
TEST_F(VentBox, NamesOfWallAndBarLastThroughAThickerFloor) {
    // The sketches and their selections come first, so that their wires
    // outlive the box's regeneration.
    VentWires::SetUp();
    auto boundary = Rectangle(30, 20);
    auto ribs = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    auto spars = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    for (const double y : {25.0, 30.0, 35.0}) ribs->Line({30, y, 0}, {70, y, 0});
    for (const double x : {40.0, 50.0, 60.0}) spars->Line({x, 20, 0}, {x, 40, 0});
    VentInputs in;
    in.boundary = {Proxy(boundary.Get(), {1, 2, 3, 4})};
    in.ribs = {Proxy(ribs.Get(), {1, 2, 3})};
    in.spars = {Proxy(spars.Get(), {1, 2, 3})};
    in.ribValues = in.sparValues = true;
    BuildBox();
    ASSERT_EQ(Vent(in).status, S_OK);
    auto vent = features_.back();
    auto cut = features_[1];
    // The face lying flat on the plane of the axis at the value, within the
    // opening's span.
    auto flatAt = [&](int axis, double at) {
        for (const int f : Faces(Body())) {
            GM_box_t b{};
            if (GM_TOPOL_find_box(f, &b) != 0) continue;
            if (std::fabs(b.coord[axis] - at) < 1e-6 && std::fabs(b.coord[axis + 3] - at) < 1e-6 &&
                b.coord[0] > 29 - 1e-6 && b.coord[3] < 71 + 1e-6 && b.coord[2] > -1e-6 && b.coord[5] < 3 + 1e-6)
                return f;
        }
        return 0;
    };
    auto nameId = [](int face) {
        int id = -1;
        EXPECT_EQ(pf::AskFirstNameId(face, &id), 0);
        return id;
    };
    const int faces[] = {flatAt(0, 30), flatAt(1, 25.75)};
    std::vector<ComPtr<HostSelection>> stored;
    std::vector<int> ids;
    for (const int f : faces) {
        ASSERT_NE(f, 0);
        auto selection = doc_->AddSelection({});
        selection->SetPath(EntityPathBytes(f, Body(), doc_->Domain()));
        stored.push_back(selection);
        ids.push_back(nameId(f));
    }
    cut->Inputs()->ValueAt(6)->SetValue(27.0);
    ASSERT_EQ(doc_->Regenerate(cut.Get()).status, S_OK);
    const RecomputeResult r = doc_->Recompute(vent.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 29472.0 + 96 * 56 - 40 * 20 * 3 + 180 + 90 - 9 * 1.5 * 1.5, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 65);
    const int again[] = {flatAt(0, 30), flatAt(1, 25.75)};
    for (size_t i = 0; i < stored.size(); ++i) {
        TAG_LIST found;
        ASSERT_EQ(stored[i]->GetEntities(&found, nullptr, 0), S_OK);
        ASSERT_EQ(found.ValidCount(), 1);
        EXPECT_EQ(found[0], again[i]);
        EXPECT_EQ(nameId(found[0]), ids[i]);
    }
}

}  // namespace


