// What every feature inherits from the input helpers of the facade, driven
// through the relationship engine as a host drives it:
//  - an entity or target of another open document is refused with the
//    feature's own input error, and neither document changes;
//  - a code read from a value input that is NaN, infinite or beyond the range
//    of int is no code: the feature posts its own code error, the part stays.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>

#include "body_checks.h"
#include "frame/InputGuards.h"
#include "loft/LoftVertexMaps.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "test_numbers.h"

using namespace tbhost;

namespace {

// The values that are no code, each given in turn where a code is read.
const double kNoCodes[] = {kNaN, kInf, -kInf, 1e10, -1e10};

// Copies the tags before the kernel's array is freed. A failed enquiry gives an empty list, which
// the callers treat as an owner without entities.
std::vector<int> GuardTags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// The entity of the body (face or edge) whose box is the given one.
int EntityWithBox(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body, const std::vector<double>& box) {
    // The first entity whose box agrees wins; 0 means that none does.
    for (int e : GuardTags(ask, body)) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(e, &b) != GM_ERR_OK) continue;
        bool same = true;
        // The six numbers are the minimum corner followed by the maximum corner, each compared
        // within 1e-6. A flat face shows equal values on one axis: {40, 0, 0, 40, 30, 10} is the
        // face x = 40.
        for (int i = 0; i < 6; ++i) same = same && std::fabs(b.coord[i] - box[static_cast<size_t>(i)]) < 1e-6;
        if (same) return e;
    }
    return 0;
}

// What a failed recompute must leave of a document: the same part body with
// its volume and faces, and no new body in its partition.
struct DocPrint {
    int body = 0;
    double volume = 0;
    int faces = 0;
    // The tags of the bodies in the document's partition. A tool or copy left behind by a failed
    // recompute shows up here even when the part itself is unchanged.
    std::vector<int> bodies;
};

DocPrint PrintOf(const HostDocument& doc) {
    DocPrint p;
    p.body = doc.Part()->Body();
    // A part without a body has tag 0, and the measuring helpers are then not called: volume and
    // face count stay 0.
    p.volume = p.body ? BodyVolume(p.body) : 0.0;
    p.faces = p.body ? BodyFaceCount(p.body) : 0;
    int n = 0;
    GM_tag_t* b = nullptr;
    if (GM_PARTITION_ask_bodies(doc.Partition(), &n, &b) == GM_ERR_OK && b) p.bodies.assign(b, b + n);
    GM_MEMORY_free(b);
    return p;
}

// Tags and counts must agree exactly, the volume within 1e-9. An equal body rebuilt under a new
// tag therefore counts as a change.
void ExpectSame(const DocPrint& before, const DocPrint& after, const std::string& what) {
    EXPECT_EQ(after.body, before.body) << what;
    EXPECT_NEAR(after.volume, before.volume, 1e-9) << what;
    EXPECT_EQ(after.faces, before.faces) << what;
    EXPECT_EQ(after.bodies, before.bodies) << what;
}

// The codes of a helix feature (the taper with its sense only when taper is set).
struct HelixCodes {
    // Each code has a default, so a case can overwrite a single one with a designated initialiser
    // and the expected error then points to that code.
    double start = 29, extent = 13, direction = 2, taperSense = 0;
    bool taper = false;
};
// The codes of a lofted surface.
struct SurfaceCodes {
    // Held as doubles, since the tests pass NaN, infinities and numbers beyond the range of int
    // through these fields.
    double startClosure = 0, endClosure = 0, startCondition = 0, endCondition = 0, cap = 0;
};

// Two open documents, each with a 40 x 30 x 10 block at the origin; the
// features are made in the first ("here") and given inputs of the second
// ("there").
class Documents : public ::testing::Test {
public:
    // The tests also call this directly to start again: both documents are replaced, and tags or
    // features taken from the former ones must not be used afterwards.
    void SetUp() override {
        there_ = HostDocument::Create();
        ASSERT_TRUE(there_);
        Block(*there_);
        here_ = HostDocument::Create();
        ASSERT_TRUE(here_);
        block_ = Block(*here_);
        // Set once both blocks exist, because the second document was built last but the tests
        // should not depend on what the recomputes left current.
        ASSERT_EQ(GM_PARTITION_set_current(here_->Partition()), GM_ERR_OK);
    }

    static ComPtr<HostFeature> Block(HostDocument& doc) {
        auto p = doc.AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        // The rectangle starts at the origin of the plane, so the block fills 0 to 40, 0 to 30 and
        // 0 to 10. The box lookups further down rely on these numbers.
        p->Rectangle(40, 30);
        auto f = doc.AddFeature("Block", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        // Place 0 of the argument table holds the feature itself, here and in the other features
        // of this fixture.
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10.0);
        // The table moves into the feature, so it must be filled completely before this line.
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc.Recompute(f.Get());
        EXPECT_EQ(r.status, S_OK) << r.featureError;
        // 40 x 30 x 10 = 12000. The volumes expected after a cut are worked out from this number.
        EXPECT_NEAR(BodyVolume(doc.Part()->Body()), 12000.0, 1e-6);
        return f;
    }

    // ---- inputs made in this document ----
    ArgTable::Ref Sel(const std::vector<int>& entities) {
        auto s = here_->AddSelection(entities);
        // The returned reference is built from a bare pointer, so the fixture keeps a counted one
        // of its own for as long as it lives.
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref Val(double v) {
        auto h = here_->AddValue(v);
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(h.Get())));
        return {static_cast<IJValue*>(h.Get()), IJValue::iid, 0};
    }
    ArgTable::Ref Prof(const ComPtr<HostProfile>& p) { return {static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}; }
    ComPtr<HostProfile> Rect(double x, double y, double w, double h, double z) {
        // The plane's origin is the lower corner, from which w runs along x and h along y.
        auto p = here_->AddProfile(MakePlaneRecord(tagGPosition{x, y, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(w, h);
        return p;
    }
    // A circle of radius r about (cx, y, cz) in the plane y = const.
    ComPtr<HostProfile> CircleY(double cx, double y, double cz, double r) {
        auto p = here_->AddProfile(MakePlaneRecord(tagGPosition{cx, y, cz}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        // Two half circles close the circle, the second starting where the first ends. For cx = 25
        // and r = 1 the path runs from x = 26 to 24 and back to 26.
        p->Arc({cx + r, y, cz}, {cx - r, y, cz}, {cx, y, cz}).Arc({cx - r, y, cz}, {cx + r, y, cz}, {cx, y, cz});
        return p;
    }
    void Target(ArgTable& a, HostDocument& doc) {
        // The owner comes from the document passed in, not from here_. Passing there_ is what
        // makes the target a foreign one.
        auto owner = doc.AddPartTarget();
        a.Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    }
    ComPtr<HostFeature> Feature(const char* function, int type, int version, std::unique_ptr<ArgTable> args) {
        // The feature is created in the first document whatever its arguments refer to, so a
        // recompute of here_ can reach it.
        auto f = here_->AddFeature(function, type, version);
        // Filled in here because the feature exists only now; the callers start their tables at
        // place 1.
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        f->SetRecompute(function, std::move(args));
        return f;
    }

    // ---- entities of a document's block ----
    static int Body(const HostDocument& doc) { return doc.Part()->Body(); }
    static int SideFace(const HostDocument& doc) {  // the face x = 40
        // The lookup goes by the box of the untouched block, so it has to run before a feature
        // changes that face. The same holds for the two lookups below.
        return EntityWithBox(GM_BODY_ask_faces, Body(doc), {40, 0, 0, 40, 30, 10});
    }
    static int TopFace(const HostDocument& doc) {
        // The lowest and highest z are both 10, which sets the top face apart from the sides with
        // their range of 0 to 10.
        return EntityWithBox(GM_BODY_ask_faces, Body(doc), {0, 0, 10, 40, 30, 10});
    }
    static int UprightEdge(const HostDocument& doc) {  // the edge x = 40, y = 0
        return EntityWithBox(GM_BODY_ask_edges, Body(doc), {40, 0, 0, 40, 0, 10});
    }

    // ---- the features, one per family, with the entities or target given ----
    // Extruded cutout 4 x 4 x 5 from the top, into the target.
    ComPtr<HostFeature> ExtrudedCutout(HostDocument& target) {
        auto a = std::make_unique<ArgTable>(21);
        Target(*a, target);
        a->List(2, {Prof(Rect(2, 2, 4, 4, 10))});
        // The depth of 5 and the 4 x 4 section remove 80, the amount by which the volume must fall
        // when the target is this part.
        a->Value(3, 13).Value(4, 1).Value(6, 5.0);
        return Feature("JMCutoutFunction", 3, 13, std::move(a));
    }
    // Revolved cutout: a 2 x 2 section beside the z axis turned a quarter.
    ComPtr<HostFeature> RevolvedCutout(HostDocument& target) {
        auto a = std::make_unique<ArgTable>(20);
        Target(*a, target);
        auto p = here_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        // Four lines, each starting where the last one ended, close the square from 4 to 6 in x
        // and z. It keeps clear of the axis at x = 0.
        p->Line({4, 0, 4}, {6, 0, 4}).Line({6, 0, 4}, {6, 0, 6}).Line({6, 0, 6}, {4, 0, 6}).Line({4, 0, 6}, {4, 0, 4});
        a->List(2, {Prof(p)});
        a->Value(3, 13).Value(4, 2).Value(7, kPi / 2);
        auto axis = here_->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJLine*>(axis.Get())));
        a->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        return Feature("JMRevolvedCutoutFunction", 4, 5, std::move(a));
    }
    // Boolean subtract of a tool body from this part.
    ComPtr<HostFeature> BooleanWithTool(int tool) {
        auto a = std::make_unique<ArgTable>(8);
        // The target is this document's part, so only the tool can be foreign.
        Target(*a, *here_);
        auto owner = here_->AddBodyOwner();
        // The owner object belongs to this document while the body in it may come from another
        // one, so the owner alone does not show where the tool lives.
        owner->SetBodies(HostBodiesOwn, {tool});
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
        a->List(2, {{static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid, 0}});
        a->Value(4, 130.0);
        return Feature("JMBooleanFunction", 60, 1, std::move(a));
    }
    // Draft of a face set by 0.1 rad about the plane z = 0 (option values as given).
    ComPtr<HostFeature> Draft(int face, const std::vector<double>& options = {86, 44, 91}) {
        auto a = std::make_unique<ArgTable>(12);
        // Features that change existing faces or edges take the feature they build on in place 1,
        // where the cutouts and lofts take a target.
        a->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        // Angles and face sets are lists of equal length: the first angle goes with the first set.
        a->List(2, {Val(0.1)}).List(3, {Sel({face})});
        a->Value(4, 5.0);
        auto plane = here_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get())));
        a->Set(5, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        a->List(6, {});
        std::vector<ArgTable::Ref> opts;
        // A code is known by its position in the list: the parting kind comes first, then the
        // draft type, then the angle order.
        for (double v : options) opts.push_back(Val(v));
        a->List(8, opts);
        return Feature("JMAddDraftAssocFuntionEx", 70, -1, std::move(a));
    }
    // Constant round of radius 2 on an edge; options and setback lists as given.
    ComPtr<HostFeature> Round(int edge, const std::vector<double>& options = {},
                              const std::vector<int>& setbackVertices = {}, const std::vector<double>& setbacks = {}) {
        auto a = std::make_unique<ArgTable>(13);
        a->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        // The three lists have one entry each, all for the same edge set.
        a->List(2, {Sel({edge})}).List(3, {Val(1.0)}).List(4, {Val(2.0)});
        std::vector<ArgTable::Ref> opts, lists, values;
        for (double v : options) opts.push_back(Val(v));
        // Without setback vertices no selection is added and place 8 gets an empty list, which is
        // the plain round the other cases use.
        if (!setbackVertices.empty()) lists.push_back(Sel(setbackVertices));
        for (double v : setbacks) values.push_back(Val(v));
        a->List(5, {}).List(6, {}).List(7, opts).List(8, lists).List(9, values);
        return Feature("JMRoundFunction", 10, 13, std::move(a));
    }
    // Chamfer of an edge by setbacks 2 and 3 (type as given).
    ComPtr<HostFeature> Chamfer(int edge, double type = 43) {
        auto a = std::make_unique<ArgTable>(10);
        a->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        const ArgTable::Ref t = Val(type), first = Val(2.0), second = Val(3.0);
        // The type and the two setbacks are single arguments with their own places, not lists as
        // in the draft and the round.
        a->Set(2, t.object, t.iid);
        a->List(4, {Sel({edge})});
        a->Set(5, first.object, first.iid).Set(6, second.object, second.iid);
        return Feature("JMChamferFunction", 9, 11, std::move(a));
    }
    // Advanced blend of radius 2 between two faces (settings as given).
    ComPtr<HostFeature> AdvancedBlend(int left, int right, const std::vector<double>& settings = {}) {
        auto a = std::make_unique<ArgTable>(13);
        a->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> s;
        for (double v : settings) s.push_back(Val(v));
        // Both faces travel in one selection, left before right. The settings go last, in place 9,
        // and stay an empty list unless a case gives some.
        a->List(2, {Sel({left, right})}).List(3, {Val(2.0)}).List(4, {}).List(6, {}).List(8, {}).List(9, s);
        return Feature("JMAdvBlendFunction", 11, 11, std::move(a));
    }
    // Lofted feature between two 10 x 10 squares at the heights.
    ComPtr<HostFeature> Lofted(const char* function, int type, HostDocument& target, double z0, double z1) {
        auto a = std::make_unique<ArgTable>(21);
        Target(*a, target);
        // Both squares cover 5 to 15 in x and y, well inside the block's outline, so the heights
        // decide whether the loft stands on the block (10 to 20) or lies within it (2 to 8).
        a->List(2, {Prof(Rect(5, 5, 10, 10, z0)), Prof(Rect(5, 5, 10, 10, z1))}).List(3, {});
        a->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0).List(17, {});
        return Feature(function, type, 30, std::move(a));
    }
    // Lofted protrusion from the top edges of a block (picked, owned by this
    // document's block feature) up to a 10 x 10 square at z = 20.
    ComPtr<HostFeature> LoftedFromTopEdges(const HostDocument& edgesOf) {
        auto a = std::make_unique<ArgTable>(21);
        Target(*a, *here_);
        std::vector<int> top;
        for (int e : GuardTags(GM_BODY_ask_edges, Body(edgesOf))) {
            GM_box_t b{};
            // Both the lowest and the highest z must be 10. An upright edge also reaches 10 but
            // starts at 0, so it is left out, and the four edges round the top remain.
            if (GM_TOPOL_find_box(e, &b) == GM_ERR_OK && std::fabs(b.coord[2] - 10) < 1e-9 &&
                std::fabs(b.coord[5] - 10) < 1e-9)
                top.push_back(e);
        }
        const ArgTable::Ref edges = Sel(top);
        // The reference holds only an interface pointer, so the cast goes back through that
        // interface to the host's own class. The owner set here is this document's block even when
        // the edges come from the other one, so a foreign edge looks local by its owning feature.
        static_cast<HostSelection*>(static_cast<IJTopoProxy*>(edges.object))
            ->SetOwningFeature(static_cast<IJFeature*>(block_.Get()));
        // The square covers 15 to 25 in x and 10 to 20 in y, centred over the block at (20, 15).
        a->List(2, {edges, Prof(Rect(15, 10, 10, 10, 20))}).List(3, {});
        a->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0).List(17, {});
        return Feature("JMLoftedProtrusionFunction", 19, 30, std::move(a));
    }
    // Multi-section sweep cutout: a circle of radius 2 along a line through the block.
    ComPtr<HostFeature> MultiSweepCutout(HostDocument& target) {
        auto a = std::make_unique<ArgTable>(19);
        Target(*a, target);
        auto path = here_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 5}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        // The line starts 10 before the block and ends 10 beyond it, so the sweep passes through
        // both side faces.
        path->Line({-10, 15, 5}, {50, 15, 5});
        // The section plane sits at the start of the path with its normal along the path, so the
        // circle stands square to the line.
        auto section = here_->AddProfile(MakePlaneRecord(tagGPosition{-10, 15, 5}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        section->Arc({-10, 17, 5}, {-10, 13, 5}, {-10, 15, 5}).Arc({-10, 13, 5}, {-10, 17, 5}, {-10, 15, 5});
        a->List(2, {Prof(path)}).List(3, {Prof(section)}).List(4, {});
        a->Value(7, 127).Value(10, 44).Value(13, 44);
        return Feature("JMMultiSweepCutoutFunction", 22, 18, std::move(a));
    }
    // Helix of one 1-radius circle about the upright axis x = 20, y = 15
    // (pitch 4, 2 turns); the codes as given.
    ComPtr<HostFeature> Helix(const char* function, HostDocument& target, const HelixCodes& c = {}) {
        auto a = std::make_unique<ArgTable>(22);
        Target(*a, target);
        auto axis = here_->AddSegment(tagGPosition{20, 15, 1}, tagGPosition{20, 15, 9});
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJLine*>(axis.Get())));
        a->Set(2, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        // The circle's centre is 5 from the axis at x = 20 and its radius is 1, so the section
        // does not touch the axis.
        a->Value(3, c.start).List(4, {Prof(CircleY(25, 15, 2, 1))}).Value(5, c.extent);
        // A pitch of 4 over 2 turns rises by 8, the length of the axis segment from z = 1 to 9.
        a->Value(7, 4.0).Value(8, 2.0).Value(9, c.direction);
        // Without a taper places 12 and 13 are left alone, so a bad sense code has an effect only
        // when taper is set as well.
        if (c.taper) a->Value(12, 0.0).Value(13, c.taperSense);
        return Feature(function, 60, 5, std::move(a));
    }
    // Lofted surface between two half circles (one vertex map); the codes as given.
    ComPtr<HostFeature> LoftedSurface(const SurfaceCodes& c) {
        // Feature is not used here, because the vertex map needs the feature before the argument
        // table can be completed.
        auto f = here_->AddFeature("JMLoftedSurfaceAssocFunc", 42, 28);
        auto a = std::make_unique<ArgTable>(18);
        a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        a->Absent(1);
        std::vector<ArgTable::Ref> sections;
        std::vector<IUnknown*> sectionProxies, vertexProxies;
        for (double z : {20.0, 30.0}) {
            auto p = here_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
            p->Arc({10, 0, z}, {-10, 0, z}, {0, 0, z});
            sections.push_back(Prof(p));
            keep_.push_back(ComPtr<IUnknown>(static_cast<IJProfile*>(p.Get())));
            IUnknown* v = nullptr;
            // The new proxy comes back with a reference that belongs to this function and is
            // released after the map has been made.
            EXPECT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(p.Get()), 1, 29, &v), S_OK);
            vertexProxies.push_back(v);
            // One null for each section, so that both arrays keep the length of 2 passed to the
            // map.
            sectionProxies.push_back(nullptr);
        }
        IUnknown* map = nullptr;
        EXPECT_EQ(JMCreateVertexMap(static_cast<IJFeature*>(f.Get()), 2, sectionProxies.data(), vertexProxies.data(),
                                    &map),
                  S_OK);
        // Released only now, since the map is built from these pointers. A proxy that could not be
        // made is null and is skipped.
        for (IUnknown* v : vertexProxies)
            if (v) v->Release();
        a->List(2, sections).List(3, {{map, IJLoftSweepData::iid, 0}});
        // The function's own reference goes after the table has received the map, not before, as
        // until then it is what keeps the map alive.
        if (map) map->Release();
        a->Value(4, c.startClosure).Value(5, c.endClosure).Value(6, c.startCondition);
        a->List(7, {}).List(8, {}).Value(9, c.endCondition).List(10, {}).List(11, {}).Value(12, c.cap);
        // Places 13 to 16 are marked as absent, and place 17 gets an empty list instead.
        for (int i = 13; i < 17; ++i) a->Absent(i);
        a->List(17, {});
        f->SetRecompute("JMLoftedSurfaceAssocFunc", std::move(a));
        return f;
    }

    ComPtr<HostDocument> here_, there_;
    ComPtr<HostFeature> block_;
    // Declared last and so destroyed first: these references are gone before the block feature and
    // the two documents are released.
    std::vector<ComPtr<IUnknown>> keep_;
};

// ---- entities and targets of another document -------------------------------------------

struct ForeignCase {
    const char* name;
    // A function rather than a finished feature, because entities must be looked up in the
    // documents of the current round, and SetUp replaces those for each case.
    std::function<ComPtr<HostFeature>(Documents&)> make;
    int featureError;  // the feature's own input error
};

class OtherDocumentInputs : public Documents {};

TEST_F(OtherDocumentInputs, AreRefusedWithTheFeaturesInputErrorAndBothDocumentsStay) {
    // A foreign target or tool body gives 15 throughout. Where picked faces or edges are foreign,
    // the number depends on the feature: 709 for the draft, 502 for the round, 606 for the
    // chamfer, 511 for the blend and 158 for the loft from edges.
    const ForeignCase cases[] = {
        {"extruded cutout into the other part", [](Documents& d) { return d.ExtrudedCutout(*d.there_); }, 15},
        {"revolved cutout into the other part", [](Documents& d) { return d.RevolvedCutout(*d.there_); }, 15},
        {"boolean with the other part as tool", [](Documents& d) { return d.BooleanWithTool(Body(*d.there_)); }, 15},
        {"draft of the other part's face", [](Documents& d) { return d.Draft(SideFace(*d.there_)); }, 709},
        {"round of the other part's edge", [](Documents& d) { return d.Round(UprightEdge(*d.there_)); }, 502},
        {"chamfer of the other part's edge", [](Documents& d) { return d.Chamfer(UprightEdge(*d.there_)); }, 606},
        {"advanced blend of the other part's faces",
         [](Documents& d) { return d.AdvancedBlend(SideFace(*d.there_), TopFace(*d.there_)); }, 511},
        {"lofted protrusion onto the other part",
         [](Documents& d) { return d.Lofted("JMLoftedProtrusionFunction", 19, *d.there_, 10, 20); }, 15},
        {"lofted cutout into the other part",
         [](Documents& d) { return d.Lofted("JMLoftedCutoutFunction", 20, *d.there_, 2, 8); }, 15},
        {"lofted protrusion from the other part's edges",
         [](Documents& d) { return d.LoftedFromTopEdges(*d.there_); }, 158},
        {"multi-section sweep cutout into the other part",
         [](Documents& d) { return d.MultiSweepCutout(*d.there_); }, 15},
        {"helix cutout into the other part",
         [](Documents& d) { return d.Helix("JMHelixCutoutFunction", *d.there_); }, 15},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // two fresh documents for each case
        // A lookup that finds nothing gives 0, and a feature might refuse that too. These checks
        // make sure the face and edge used are real entities of the other part.
        ASSERT_NE(SideFace(*there_), 0);
        ASSERT_NE(UprightEdge(*there_), 0);
        auto f = c.make(*this);
        // Taken after the feature and its inputs are made, so the comparison covers the recompute
        // alone.
        const DocPrint here = PrintOf(*here_), there = PrintOf(*there_);
        RecomputeResult r = here_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        ExpectSame(here, PrintOf(*here_), "this document");
        ExpectSame(there, PrintOf(*there_), "the other document");
        // The print compares tags, volume, faces and bodies; this also asks the kernel whether the
        // other part is still a valid body.
        EXPECT_TRUE(KernelBodyValid(Body(*there_)));
    }
}

// The same features on this document's own entities still build: the check
// refuses only what lies outside the part.
TEST_F(OtherDocumentInputs, OwnEntitiesStillBuild) {
    // The expected volumes are 12000 - 80 = 11920 for the cutout and 12000 - 30 = 11970 for the
    // chamfer, which removes a triangular prism with legs 2 and 3 along the upright edge of length
    // 10.
    const struct {
        const char* name;
        std::function<ComPtr<HostFeature>(Documents&)> make;
        double volume;
    } cases[] = {
        {"extruded cutout", [](Documents& d) { return d.ExtrudedCutout(*d.here_); }, 12000.0 - 80.0},
        {"chamfer", [](Documents& d) { return d.Chamfer(UprightEdge(*d.here_)); }, 12000.0 - 0.5 * 2 * 3 * 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto f = c.make(*this);
        RecomputeResult r = here_->Recompute(f.Get());
        // A failed recompute ends the test here, with the feature's error in the message, as the
        // volume of an unbuilt part would say nothing more.
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(BodyVolume(Body(*here_)), c.volume, 1e-6);
    }
}

// ---- codes read from value inputs ---------------------------------------------------------

TEST(CodeOfValue, TruncatesIntsAndRefusesTheRest) {
    // The fraction is dropped towards zero before the range counts: 2147483647.9 still gives
    // INT_MAX, but 2147483648.0 is one too many, and the lower end works alike. In C++ converting
    // a double outside the range of int is undefined, so such values must be refused before any
    // cast.
    const struct {
        double value;
        bool code;
        int expected;
    } cases[] = {
        {44.9, true, 44},          {-3.7, true, -3},          {2147483647.9, true, INT_MAX},
        {-2147483648.9, true, INT_MIN}, {2147483648.0, false, pf::kNoCode}, {-2147483649.0, false, pf::kNoCode},
        {kNaN, false, pf::kNoCode}, {kInf, false, pf::kNoCode}, {-kInf, false, pf::kNoCode},
        {1e10, false, pf::kNoCode}, {-1e10, false, pf::kNoCode},
    };
    for (const auto& c : cases) {
        // The 7 is neither an expected code nor a leftover that could pass, so the check below
        // proves that a refusal also writes kNoCode.
        int code = 7;
        EXPECT_EQ(pf::CodeOfValue(c.value, &code), c.code) << c.value;
        EXPECT_EQ(code, c.expected) << c.value;
    }
}

struct CodeCase {
    const char* name;
    // The second argument is the bad value, which the case puts in the one place it is about.
    std::function<ComPtr<HostFeature>(Documents&, double)> make;
    int featureError;  // the feature's own code error
};

class ValueCodes : public Documents {};

TEST_F(ValueCodes, ThatAreNoCodesPostTheFeaturesCodeErrorAndLeaveThePart) {
    using H = HelixCodes;
    using S = SurfaceCodes;
    // Each case puts the value in one place and leaves the other codes at their defaults. The
    // helix cases share 20 and the draft cases share 715, while the closures and conditions of the
    // lofted surface have an error each, from 161 to 164.
    const CodeCase cases[] = {
        {"helix axis start code",
         [](Documents& d, double v) { return d.Helix("JMHelixProtrusionFunction", *d.here_, H{.start = v}); }, 20},
        {"helix extent code",
         [](Documents& d, double v) { return d.Helix("JMHelixCutoutFunction", *d.here_, H{.extent = v}); }, 20},
        {"helix direction",
         [](Documents& d, double v) { return d.Helix("JMHelixCutoutFunction", *d.here_, H{.direction = v}); }, 20},
        {"helix taper sense",
         [](Documents& d, double v) {
             // Taper has to be set too, otherwise the helper does not pass the sense and the bad
             // value never reaches the feature.
             return d.Helix("JMHelixProtrusionFunction", *d.here_, H{.taperSense = v, .taper = true});
         },
         20},
        {"lofted surface start closure", [](Documents& d, double v) { return d.LoftedSurface(S{.startClosure = v}); },
         161},
        {"lofted surface end closure", [](Documents& d, double v) { return d.LoftedSurface(S{.endClosure = v}); },
         162},
        {"lofted surface start condition",
         [](Documents& d, double v) { return d.LoftedSurface(S{.startCondition = v}); }, 163},
        {"lofted surface end condition",
         [](Documents& d, double v) { return d.LoftedSurface(S{.endCondition = v}); }, 164},
        {"lofted surface cap value", [](Documents& d, double v) { return d.LoftedSurface(S{.cap = v}); }, 21},
        {"draft parting kind", [](Documents& d, double v) { return d.Draft(SideFace(*d.here_), {v, 44, 91}); }, 715},
        {"draft type", [](Documents& d, double v) { return d.Draft(SideFace(*d.here_), {86, v, 91}); }, 715},
        {"draft angle order", [](Documents& d, double v) { return d.Draft(SideFace(*d.here_), {86, 44, v}); }, 715},
        {"round first option", [](Documents& d, double v) { return d.Round(UprightEdge(*d.here_), {v}); }, 508},
        {"round third option",
         [](Documents& d, double v) { return d.Round(UprightEdge(*d.here_), {66, 68, v}); }, 508},
        {"round setback code",
         [](Documents& d, double v) {
             GM_tag_t ends[2] = {0, 0};
             // The setback vertex is taken from the ends of the rounded edge itself, so the vertex
             // fits the edge and the bad code is what remains to be refused.
             GM_EDGE_ask_vertices(UprightEdge(*d.here_), ends);
             const int vertex = ends[0];
             // The bad value is the fourth of six setback numbers, after 1, 1 and 0, so it is met
             // only once the list is read beyond its first entries.
             return d.Round(UprightEdge(*d.here_), {}, {vertex}, {1, 1, 0, v, 0, 1});
         },
         503},
        {"chamfer type", [](Documents& d, double v) { return d.Chamfer(UprightEdge(*d.here_), v); }, 602},
        {"advanced blend option word",
         [](Documents& d, double v) { return d.AdvancedBlend(SideFace(*d.here_), TopFace(*d.here_), {0, 0, v}); }, 3},
    };
    // Seventeen cases with five values each make 85 recomputes on one pair of documents. SetUp is
    // not repeated, since a refused feature must leave the part as it was; the features themselves
    // stay in the document.
    for (const CodeCase& c : cases)
        for (double v : kNoCodes) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(v));
            auto f = c.make(*this, v);
            // Taken afresh for each value, after the feature is made, so a difference is blamed on
            // the recompute that caused it.
            const DocPrint before = PrintOf(*here_);
            RecomputeResult r = here_->Recompute(f.Get());
            // Any failing status will do here; the feature's own error number below tells the
            // cases apart.
            EXPECT_TRUE(FAILED(r.status));
            EXPECT_EQ(r.featureError, c.featureError);
            ExpectSame(before, PrintOf(*here_), "the part");
        }
}

}  // namespace
