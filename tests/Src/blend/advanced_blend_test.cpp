// The advanced blend on the named 40 x 30 x 10 block, driven as a host
// drives it: the blend of two adjacent faces, input faults and their feature
// errors with the part left as it was, the face-face blend's option, retry
// and edge-box rules, and the radius dimensions of blends.

#include "round_fixture.h"

#include "blend/AdvancedBlends.h"
#include "blend/Chamfers.h"
#include "result_faults.h"

#include <tarnbrook/codes.h>

using namespace roundfx;

namespace {

// False as well when the check itself cannot run, so a kernel error never counts as a valid body.
bool Valid(int body) {
    int valid = 0;
    return GM_TEST_check_body(body, &valid) == GM_ERR_OK && valid;
}

// The face of the body whose outward normal is the given one.
int FaceFacing(int body, double x, double y, double z) {
    // Takes the first face whose normal lies within about 2.6 degrees of the direction (cosine
    // 0.999), judged at a single point of the face. The result is 0 when none matches, so a wrong
    // direction shows up later as a zero tag.
    for (int f : Ask(GM_BODY_ask_faces, body)) {
        tagGPosition p{};
        tagGUnitVector n{};
        if (FsAskFacePointAndNormal(f, &p, &n) == 0 && n.x * x + n.y * y + n.z * z > 0.999) return f;
    }
    return 0;
}

// Both walls of a blend may sit in left, as in {top, front}, or one in each list. With right
// omitted and a radius of 2.0 by default, {{top, front}} is a complete pair.
struct BlendPair {
    BlendPair(std::vector<int> l, std::vector<int> r = {}, double rad = 2.0)
        : left(std::move(l)), right(std::move(r)), radius(rad) {}
    std::vector<int> left;   // input 2's element
    std::vector<int> right;  // input 8's element (empty list input when none of the pairs has one)
    double radius = 2.0;
};

struct BlendInputs {
    std::vector<BlendPair> pairs;
    // Each inner list becomes one selection, and so one element of input 4.
    std::vector<std::vector<int>> holds;
    std::vector<std::vector<int>> cliffs;  // input 6: one list per pair
    // Input 9. The tests put the option bits in the third value as a plain number, so {0, 0, 32}
    // sets bit 5.
    std::vector<double> settings;
    int extraRights = 0;  // input 8 elements beyond the pairs
    int version = 11;
    // The size of the argument table. Inputs 8 and 9 are written just when the table is long
    // enough to have them, which lets a test pass a count that is too small.
    int count = 13;
};

class AdvBlendScenario : public RoundScenario {
protected:
    // The returned reference carries a plain pointer, so selections_ holds on to the selection for
    // as long as the fixture lives.
    ArgTable::Ref Proxy(const std::vector<int>& entities) {
        auto sel = doc_->AddSelection(entities);
        selections_.push_back(sel);
        return {static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0};
    }

    // Builds the feature and its arguments without running it; the test calls Recompute on the
    // result. That leaves room to clear the postings or read the body in between.
    ComPtr<HostFeature> AdvBlend(const BlendInputs& in) {
        auto f = doc_->AddFeature("AdvBlend", 11, in.version);
        table_ = NewMonikerTable();
        f->SetMonikerTable(table_.Get());
        auto args = std::make_unique<ArgTable>(in.count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> lefts, radii, rights, holds, settings;
        bool anyRight = false;
        // Input 8 has either no elements or one per pair. As soon as one pair has right faces, a
        // pair without them adds an empty selection, so that element i of the list still belongs
        // to pair i.
        for (const BlendPair& p : in.pairs) anyRight = anyRight || !p.right.empty();
        for (const BlendPair& p : in.pairs) {
            lefts.push_back(Proxy(p.left));
            radii.push_back(ValueRef(p.radius));
            if (anyRight) rights.push_back(Proxy(p.right));
        }
        // These go beyond the number of pairs on purpose, to make the lengths of inputs 2 and 8
        // differ.
        for (int i = 0; i < in.extraRights; ++i) rights.push_back(Proxy({}));
        for (const auto& h : in.holds) holds.push_back(Proxy(h));
        for (double v : in.settings) settings.push_back(ValueRef(v));
        args->List(2, lefts);
        args->List(3, radii);
        args->List(4, holds);
        std::vector<ArgTable::Ref> cliffs;
        for (const auto& c : in.cliffs) cliffs.push_back(Proxy(c));
        args->List(6, cliffs);
        if (in.count > 8) args->List(8, rights);
        if (in.count > 9) args->List(9, settings);
        f->SetRecompute("JMAdvBlendFunction", std::move(args));
        return f;
    }

    // Chamfers the top front edge 2 x 2 (volume 11920).
    void ChamferTopFront() {
        auto f = doc_->AddFeature("Chamfer", 9, 11);
        chamferTable_ = NewMonikerTable();
        f->SetMonikerTable(chamferTable_.Get());
        auto args = std::make_unique<ArgTable>(10);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
        ArgTable::Ref type = ValueRef(41), d = ValueRef(2.0);
        args->Set(2, type.object, type.iid);
        args->List(4, {Proxy({EdgeAt(Body(), 20, 0, 10)})});
        args->Set(5, d.object, d.iid);
        f->SetRecompute("JMChamferFunction", std::move(args));
        // A failed ASSERT leaves just this helper and the calling test carries on, so a failure
        // here can bring further ones after it.
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        // The cut is a triangular prism along the 40 long edge: 2 * 2 / 2 * 40 = 80, and 12000 -
        // 80 = 11920.
        ASSERT_NEAR(BodyVolume(Body()), 11920, 1e-6);
    }

    // Kept apart from table_, which AdvBlend overwrites, so the chamfer's table stays referenced
    // when a blend follows.
    ComPtr<IUnknown> chamferTable_;

    // Searched anew on each call. A test that compares tags across a recompute has to store the
    // tag beforehand, as the first test does with top and front.
    int Top() const { return FaceFacing(Body(), 0, 0, 1); }
    int Front() const { return FaceFacing(Body(), 0, -1, 0); }
    int Back() const { return FaceFacing(Body(), 0, 1, 0); }
};

TEST_F(AdvBlendScenario, TopAndFrontFacesBlendAlongTheirEdge) {
    const int top = Top(), front = Front();
    BlendInputs in;
    in.pairs = {{{top, front}, {}, 2.0}};
    auto f = AdvBlend(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    // A round of radius r takes r * r * (1 - pi / 4) off the corner, which is 4 - pi at r = 2.
    // Along 40 that is about 34.336, leaving 11965.664.
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 40 * (4 - kPi), 1e-6);
    // The block's six sides and the round.
    EXPECT_EQ(BodyFaceCount(Body()), 7);
    EXPECT_TRUE(Valid(Body()));
    // The walls keep their tags.
    const std::vector<int> faces = Ask(GM_BODY_ask_faces, Body());
    EXPECT_NE(std::find(faces.begin(), faces.end(), top), faces.end());
    EXPECT_NE(std::find(faces.begin(), faces.end(), front), faces.end());
}

TEST_F(AdvBlendScenario, RightFacesInTheirOwnInputAndIgnoredHoldLines) {
    // Value 0 below 1.0: input 4 is ignored even when it holds edges.
    BlendInputs in;
    // The pair is split over inputs 2 and 8 here. The top and back faces meet in another 40 long
    // edge, so the expected volume is that of the top and front blend, with the pair's own radius
    // of 2.
    in.pairs = {{{Top()}, {Back()}, 2.0}};
    in.holds = {{EdgeAt(Body(), 20, 3, 10)}};
    in.settings = {0.5, 1.0};
    auto f = AdvBlend(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 40 * (4 - kPi), 1e-6);
}

struct FaultCase {
    const char* name;
    BlendInputs in;
    // A positive value is the exact error expected, 0 leaves the error unchecked, and a negative
    // value would accept any error but 0.
    int featureError;
    int errorStatus;  // reported to the feature's IJFeatureErrorStatus
};

TEST_F(AdvBlendScenario, FaultsFailCleanly) {
    // These tags are read once and used by all the cases. That works because a failed blend has to
    // leave the faces as they were, which the loop checks after each case.
    const int edge = EdgeAt(Body(), 20, 30, 10);
    const int top = Top(), front = Front(), back = Back();
    const int cliff = EdgeAt(Body(), 40, 0, 5);  // where the top and front faces' blend ends
    // Builds the inputs of one case: edit receives them once the pairs are in place and adds
    // whatever the case needs, while none leaves them alone.
    auto with = [](std::vector<BlendPair> pairs, auto edit) {
        BlendInputs in;
        in.pairs = std::move(pairs);
        edit(in);
        return in;
    };
    auto none = [](BlendInputs&) {};
    // The option word is the third setting: 32 is bit 5 and 2048 is bit 11. The edge case is the
    // one row that expects an error status, 510, and it leaves the feature error unchecked.
    const std::vector<FaultCase> cases = {
        {"a proxy of three entities makes no pair", with({{{top, front, back}}}, none), 511, 0},
        {"an edge is no face", with({{{top, edge}}}, none), 0, 510},
        {"conic sections (bit 5)", with({{{top, front}}}, [](BlendInputs& in) { in.settings = {0, 0, 32}; }), 593, 0},
        {"curvature sections (bit 6)", with({{{top, front}}}, [](BlendInputs& in) { in.settings = {0, 0, 64}; }), 593, 0},
        {"chamfer sections (bit 7)", with({{{top, front}}}, [](BlendInputs& in) { in.settings = {0, 0, 128}; }), 593, 0},
        {"shaped curvature sections (bit 9)", with({{{top, front}}}, [](BlendInputs& in) { in.settings = {0, 0, 512}; }),
         593, 0},
        {"shape-only sections (bit 11)", with({{{top, front}}}, [](BlendInputs& in) { in.settings = {0, 0, 2048}; }),
         590, 0},
        {"faces without a common edge", with({{{top}, {FaceFacing(Body(), 0, 0, -1)}, 2.0}}, none), 592, 0},
        {"a radius the faces cannot carry", with({{{top, front}, {}, 50.0}}, none), 591, 0},
        {"a cliff edge the blend cannot honour", with({{{top, front}}}, [&](BlendInputs& in) { in.cliffs = {{cliff}}; }),
         592, 0},
        {"a radius below the modelling precision", with({{{top, front}, {}, 1e-9}}, none), 590, 0},
        {"right faces that do not match", with({{{top}, {front}}}, [](BlendInputs& in) { in.extraRights = 2; }), 511,
         0},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, so that a body changed by one case does not also fail the
        // cases after it.
        const std::vector<int> faces = Ask(GM_BODY_ask_faces, Body());
        const double volume = BodyVolume(Body());
        auto f = AdvBlend(c.in);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        if (c.featureError > 0) {
            EXPECT_EQ(r.featureError, c.featureError);
        } else if (c.featureError < 0) {
            EXPECT_NE(r.featureError, 0);
        }
        EXPECT_EQ(f->ErrorStatus(), c.errorStatus);
        // Compares the tags and their order, so a face that was rebuilt in the same place would
        // fail here even though the volume agrees.
        EXPECT_EQ(Ask(GM_BODY_ask_faces, Body()), faces);
        EXPECT_NEAR(BodyVolume(Body()), volume, 1e-9);
    }
}

TEST_F(AdvBlendScenario, CountMismatchAndAnEmptySecondPair) {
    BlendInputs in;
    in.pairs = {{{Top(), Front()}}};
    // One cell short of the 13 that the other tests pass. The failure still makes one posting,
    // with 0 for the entity.
    in.count = 12;
    auto f = AdvBlend(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);

    BlendInputs two;
    // The second pair's selection names no faces. The recompute fails as a whole, yet its one
    // posting names the body, unlike the 0 of the count mismatch above.
    two.pairs = {{{Top(), Front()}}, {{}}};
    auto g = AdvBlend(two);
    RecomputeResult s = doc_->Recompute(g.Get());
    EXPECT_EQ(s.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(s.postings, 1);
    EXPECT_EQ(s.resultEntity, Body()) << "the first pair's body is posted";
}

// A selection holding the stored path of an entity.
ComPtr<HostSelection> StoredPath(HostDocument* doc, int entity, int body) {
    NmPath* path = nullptr;
    EXPECT_EQ(NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 0), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    NmGetPathBytes(path, &length, &bytes);
    // Created with an empty entity list, so the selection holds nothing but the path. Tests that
    // change the block later depend on the path being resolved against the new body.
    ComPtr<HostSelection> s = doc->AddSelection({});
    // The vector copies the bytes, which is why they can be freed on the next line.
    s->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return s;
}

// Takes the first id of each entity and sorts the result, so two lists can be compared whatever
// order the kernel gives. An unnamed entity adds NmNoNameId, which keeps the list as long as the
// input.
std::vector<int> NameIdsOf(const std::vector<int>& entities) {
    std::vector<int> ids;
    for (int e : entities) {
        int id[4] = {0}, n = 0;
        NmAskNameIds(e, id, 4, 1, nullptr, &n);
        ids.push_back(n ? id[0] : NmNoNameId);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The faces of the body that are not the block's own six sides, and their edges.
std::vector<int> MadeFaces(int body) {
    std::vector<int> out;
    for (int f : Ask(GM_BODY_ask_faces, body)) {
        tagGPosition p{};
        tagGUnitVector n{};
        FsAskFacePointAndNormal(f, &p, &n);
        int surf = 0, cls = 0;
        GM_FACE_ask_surf(f, &surf);
        GM_ENTITY_ask_class(surf, &cls);
        // Both halves are needed. A chamfer is flat but slanted, its largest normal component
        // about 0.707 when cut 2 x 2, while a round might show an axis-aligned normal at the
        // sampled point but is no plane. The walls of a notch parallel to the axes count as sides
        // too.
        const bool side = std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)}) > 0.999999 && cls == GM_CLASS_plane;
        if (!side) out.push_back(f);
    }
    return out;
}

// The area between a right-angled corner and a ball of radius r rolled into it.
double Spandrel(double r) { return r * r * (1 - kPi / 4); }

// The edge of the face whose points all lie on the line y = y0, z = z0.
bool HasEdgeAlong(int face, double y0, double z0) {
    for (int e : Ask(GM_FACE_ask_edges, face)) {
        bool along = true;
        int ends[2] = {0, 0};
        GM_EDGE_ask_vertices(e, ends);
        for (int v : ends) {
            // A closed edge may have no vertices and give zero tags. Those are skipped, and the
            // middle point decides alone.
            if (!v) continue;
            int point = 0;
            GM_POINT_sf_t sf{};
            GM_VERTEX_ask_point(v, &point);
            GM_POINT_ask(point, &sf);
            along = along && std::abs(sf.position.coord[1] - y0) < 1e-9 && std::abs(sf.position.coord[2] - z0) < 1e-9;
        }
        // Checking the ends is not enough, since an arc can start and finish on the line. The
        // middle point rules that out.
        const GM_vector_t m = EdgeMiddle(e);
        if (along && std::abs(m.coord[1] - y0) < 1e-9 && std::abs(m.coord[2] - z0) < 1e-9) return true;
    }
    return false;
}

TEST_F(AdvBlendScenario, BallRollsOverAChamferBetweenFacesThatShareNoEdge) {
    ChamferTopFront();
    const int top = Top(), front = Front();
    const std::vector<int> before = MadeFaces(Body());
    // Fixes the starting point: the chamfer face has to exist before its disappearance can be
    // tested.
    ASSERT_EQ(before.size(), 1u);  // the chamfer face
    BlendInputs in;
    // The radius is large enough to swallow the chamfer. The flat lies 1.414 from the old corner,
    // while the arc passes it at 5 * 1.414 - 5 = 2.071, further inside the block.
    in.pairs = {{{top, front}, {}, 5.0}};
    auto f = AdvBlend(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // Counted from the full block, not from the chamfered 11920, because the round removes
    // everything the chamfer had cut: 25 * (1 - pi / 4) * 40 = 214.602.
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 40 * Spandrel(5), 1e-6);
    EXPECT_NEAR(BodyVolume(Body()), 11785.398, 1e-3);
    // Six sides and the blend. A leftover piece of the chamfer would make it eight.
    EXPECT_EQ(BodyFaceCount(Body()), 7);
    EXPECT_TRUE(Valid(Body()));
    const std::vector<int> faces = Ask(GM_BODY_ask_faces, Body());
    EXPECT_EQ(std::find(faces.begin(), faces.end(), before.front()), faces.end()) << "the chamfer face is gone";
    EXPECT_NE(std::find(faces.begin(), faces.end(), top), faces.end());
    EXPECT_NE(std::find(faces.begin(), faces.end(), front), faces.end());
    // The blend meets the top at y = 5 and the front at z = 5.
    const std::vector<int> made = MadeFaces(Body());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(HasEdgeAlong(made.front(), 5, 10));
    EXPECT_TRUE(HasEdgeAlong(made.front(), 0, 5));
}

TEST_F(AdvBlendScenario, HoldLineOnTheTopSetsTheRadius) {
    // A hold line along y = 3 on the top face with settings (1, 1): the
    // radius is the ball's that touches the front while its contact on the
    // top runs along the line, the r = 3 round.
    const int top = Top(), front = Front();
    // The line is a wire body of its own lying on the top face, not an edge of the block.
    const GM_vector_t ends[2] = {{{0, 3, 10}}, {{40, 3, 10}}};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, ends, &wire), GM_ERR_OK);
    BlendInputs in;
    // The radius passed is 2, so the volume expected for radius 3 shows that the hold line decided
    // it.
    in.pairs = {{{top, front}, {}, 2.0}};
    in.holds = {{Ask(GM_BODY_ask_edges, wire).front()}};
    in.settings = {1.0, 1.0};
    auto f = AdvBlend(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 40 * Spandrel(3), 1e-6);
    EXPECT_NEAR(BodyVolume(Body()), 11922.743, 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), 7);
    EXPECT_TRUE(Valid(Body()));
    const std::vector<int> made = MadeFaces(Body());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(HasEdgeAlong(made.front(), 3, 10)) << "the blend's boundary is the hold line";
    // A ball of radius 3 touches the front 3 below the top, at z = 10 - 3 = 7.
    EXPECT_TRUE(HasEdgeAlong(made.front(), 0, 7));
}

TEST_F(AdvBlendScenario, BodyNamingModePostsTheBodysNameIds) {
    // Option bits 0 (body naming) and 3 (walls attached): the result is
    // posted as a construction with the name ids of the blended bodies.
    int bodyId = 0;
    // Asked before the blend runs, so the posted id is compared with the name the body already
    // had.
    ASSERT_EQ(NmAskBodyNameId(Body(), &bodyId, 0), S_OK);
    BlendInputs in;
    in.pairs = {{{Top(), Front()}, {}, 2.0}};
    // 9 is 1 + 8, which sets bits 0 and 3.
    in.settings = {0.0, 0.0, 9.0};
    auto f = AdvBlend(in);
    // The postings are kept outside the test's own objects, so the log is cleared first for the
    // count of one to mean this recompute.
    FsClearPostings();
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 40 * Spandrel(2), 1e-6);
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    ASSERT_EQ(postings.back().records.size(), 1u);
    const FsPostedRecord& rec = postings.back().records.front();
    EXPECT_EQ(rec.entity, Body());
    EXPECT_EQ(rec.kind, kResultKindConstruction);
    EXPECT_EQ(rec.ints, std::vector<std::int32_t>{bodyId});

    // Without bit 0 the same blend is posted as a plain body with no ids.
    BlendInputs plain = in;
    // 8 leaves bit 3 set and clears bit 0. The back edge is blended this time, because the front
    // edge already carries the round from the first half.
    plain.settings = {0.0, 0.0, 8.0};
    plain.pairs = {{{Top(), Back()}, {}, 2.0}};
    auto g = AdvBlend(plain);
    FsClearPostings();
    ASSERT_EQ(doc_->Recompute(g.Get()).status, S_OK);
    ASSERT_EQ(FsGetPostings().size(), 1u);
    ASSERT_EQ(FsGetPostings().back().records.size(), 1u);
    EXPECT_EQ(FsGetPostings().back().records.front().kind, 0);
    EXPECT_TRUE(FsGetPostings().back().records.front().ints.empty());
}

TEST_F(AdvBlendScenario, ChamferAndBlendKeepTheirNamesWhenTheBlockGrows) {
    // Chamfer 2 x 3 on the vertical edge at (40, 0), then a blend r = 2
    // between the top and back faces, every input a stored path.
    const int body = Body();
    // The path is taken before the chamfer runs, while the edge at (40, 0) still exists.
    auto edge = StoredPath(doc_.Get(), EdgeAt(body, 40, 0, 5), body);
    auto chamfer = doc_->AddFeature("Chamfer", 9, 11);
    auto chamferTable = NewMonikerTable();
    chamfer->SetMonikerTable(chamferTable.Get());
    auto cargs = std::make_unique<ArgTable>(10);
    cargs->Set(0, static_cast<IJFeature*>(chamfer.Get()), IJFeature::iid);
    cargs->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
    cargs->Value(2, 43).Value(5, 2.0).Value(6, 3.0);
    cargs->List(4, {{static_cast<IJTopoProxy*>(edge.Get()), IJTopoProxy::iid, 0}});
    chamfer->SetRecompute("JMChamferFunction", std::move(cargs));
    ASSERT_EQ(doc_->Recompute(chamfer.Get()).status, S_OK);
    // The triangle measures 2 * 3 / 2 = 3 and the edge is 10 high, so 30 comes off the 12000.
    EXPECT_NEAR(BodyVolume(Body()), 11970, 1e-6);

    // The argument tables hold plain pointers to these selections, so the locals have to last
    // until the final recompute of the test.
    auto top = StoredPath(doc_.Get(), Top(), Body());
    auto back = StoredPath(doc_.Get(), Back(), Body());
    auto blend = doc_->AddFeature("AdvBlend", 11, 11);
    auto table = NewMonikerTable();
    blend->SetMonikerTable(table.Get());
    auto bargs = std::make_unique<ArgTable>(13);
    bargs->Set(0, static_cast<IJFeature*>(blend.Get()), IJFeature::iid);
    bargs->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
    bargs->List(2, {{static_cast<IJTopoProxy*>(top.Get()), IJTopoProxy::iid, 0}});
    bargs->List(3, {ValueRef(2.0)});
    bargs->List(4, {});
    bargs->List(6, {});
    bargs->List(8, {{static_cast<IJTopoProxy*>(back.Get()), IJTopoProxy::iid, 0}});
    bargs->List(9, {});
    blend->SetRecompute("JMAdvBlendFunction", std::move(bargs));
    ASSERT_EQ(doc_->Recompute(blend.Get()).status, S_OK);
    // The chamfer sits at y = 0 and the blend at y = 30, so they do not touch and their volumes
    // subtract separately, the blend over its full length of 40.
    EXPECT_NEAR(BodyVolume(Body()), 11970 - 40 * (4 - kPi), 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 8);
    const std::vector<int> made = MadeFaces(Body());
    ASSERT_EQ(made.size(), 2u);
    std::vector<int> edges;
    for (int f : made)
        for (int e : Ask(GM_FACE_ask_edges, f)) {
            EXPECT_TRUE(NmIsNamed(e));
            edges.push_back(e);
        }
    const std::vector<int> faceIds = NameIdsOf(made);
    // Two unnamed faces would match each other in the later comparisons, so the test first makes
    // sure that both faces carry a real id.
    EXPECT_EQ(std::count(faceIds.begin(), faceIds.end(), NmNoNameId), 0);

    // The block regenerated 25 high: both land on the same entities and keep
    // the name ids of their faces.
    base_->Inputs()->ValueAt(6)->SetValue(25.0);
    // The order matters: the block is rebuilt first, then the chamfer and the blend are applied
    // again to the body the step before left.
    ASSERT_EQ(doc_->Regenerate(base_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(chamfer.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(blend.Get()).status, S_OK);
    // The taller block is 40 * 30 * 25 = 30000. The chamfer's edge grew with it, 3 * 25 = 75,
    // while the blend still runs along 40.
    EXPECT_NEAR(BodyVolume(Body()), 30000 - 75 - 40 * (4 - kPi), 1e-6);
    EXPECT_EQ(NameIdsOf(MadeFaces(Body())), faceIds);
    EXPECT_TRUE(Valid(Body()));

    // A 5 x 10 notch cut into the left side (the piece above y = 20 keeps
    // its key): both features sit where they were, with the same names.
    ASSERT_TRUE(profile_->Reshape(4, {0, 30, 0}, {0, 20, 0}));
    // Each call returns what the next one needs to insert behind it, so the four lines follow one
    // another from (0, 20) round the notch to (0, 0) and the outline stays closed.
    int after = profile_->InsertLineAfter(4, {0, 20, 0}, {5, 20, 0});
    after = profile_->InsertLineAfter(after, {5, 20, 0}, {5, 10, 0});
    after = profile_->InsertLineAfter(after, {5, 10, 0}, {0, 10, 0});
    profile_->InsertLineAfter(after, {0, 10, 0}, {0, 0, 0});
    ASSERT_EQ(doc_->Regenerate(base_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(chamfer.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(blend.Get()).status, S_OK);
    // The notch takes 5 * 10 * 25 = 1250 off the 30000.
    EXPECT_NEAR(BodyVolume(Body()), 28750 - 75 - 40 * (4 - kPi), 1e-6);
    // The eight faces from before, three walls of the notch, and one more because the left side is
    // now in two parts.
    EXPECT_EQ(BodyFaceCount(Body()), 12);
    EXPECT_EQ(NameIdsOf(MadeFaces(Body())), faceIds);
    EXPECT_TRUE(Valid(Body()));
}

// The chamfer's path bytes and its resolution (the entities it names now).
std::vector<std::uint8_t> PathOf(HostDocument* doc, int entity, int body) {
    // Works for any entity of the body, and is used below for faces and edges alike.
    NmPath* path = nullptr;
    EXPECT_EQ(NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 0), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    NmGetPathBytes(path, &length, &bytes);
    std::vector<std::uint8_t> out(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}
// An empty list means either that the bytes could not be loaded or that nothing was found, and
// zero tags are dropped. Callers therefore compare the whole list or its size.
std::vector<int> Resolved(HostDocument* doc, const std::vector<std::uint8_t>& bytes, int body) {
    NmPath* path = nullptr;
    std::vector<int> out;
    if (FAILED(NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), doc->Domain(), &path, 0, 0))) return out;
    TAG_LIST bodies, found;
    bodies.Add(body);
    NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 1);
    NmFreePath(path);
    for (int i = 0; i < found.Count(); ++i)
        if (found[i]) out.push_back(found[i]);
    return out;
}

// Chamfer 2 x 3 regenerated with setback 3 and the blend r = 2 regenerated
// with radius 3 (12000 - 4.5 x 10 - 9 (1 - pi/4) x 40 = 11877.743): their
// faces and those faces' edges keep their name ids, and paths stored before
// resolve to the faces and edges in the same place.
TEST_F(AdvBlendScenario, ChamferAndBlendRegeneratedWithNewSizesKeepTheirNames) {
    auto chamfer = doc_->AddFeature("Chamfer", 9, 11);
    auto chamferTable = NewMonikerTable();
    chamfer->SetMonikerTable(chamferTable.Get());
    auto cargs = std::make_unique<ArgTable>(10);
    cargs->Set(0, static_cast<IJFeature*>(chamfer.Get()), IJFeature::iid);
    cargs->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
    cargs->Value(2, 43).Value(5, 2.0).Value(6, 3.0);
    auto edge = StoredPath(doc_.Get(), EdgeAt(Body(), 40, 0, 5), Body());
    cargs->List(4, {{static_cast<IJTopoProxy*>(edge.Get()), IJTopoProxy::iid, 0}});
    chamfer->SetRecompute("JMChamferFunction", std::move(cargs));
    ASSERT_EQ(doc_->Recompute(chamfer.Get()).status, S_OK);

    auto top = StoredPath(doc_.Get(), Top(), Body());
    auto back = StoredPath(doc_.Get(), Back(), Body());
    auto blend = doc_->AddFeature("AdvBlend", 11, 11);
    auto table = NewMonikerTable();
    blend->SetMonikerTable(table.Get());
    auto bargs = std::make_unique<ArgTable>(13);
    bargs->Set(0, static_cast<IJFeature*>(blend.Get()), IJFeature::iid);
    bargs->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
    bargs->List(2, {{static_cast<IJTopoProxy*>(top.Get()), IJTopoProxy::iid, 0}});
    bargs->List(3, {ValueRef(2.0)});
    // Picks up the value object that the ValueRef call above has just appended. Another ValueRef
    // call in between would make this the wrong one, and the radius could not be changed later.
    HostValue* radius = values_.back().Get();
    bargs->List(4, {});
    bargs->List(6, {});
    bargs->List(8, {{static_cast<IJTopoProxy*>(back.Get()), IJTopoProxy::iid, 0}});
    bargs->List(9, {});
    blend->SetRecompute("JMAdvBlendFunction", std::move(bargs));
    ASSERT_EQ(doc_->Recompute(blend.Get()).status, S_OK);

    // Each made face (chamfer, blend) with its edges, by the face's place.
    struct Made {
        int face;
        std::vector<int> edges;
    };
    // Sorting by position makes entry 0 the chamfer and entry 1 the blend on each call. Comparing
    // before[i] with after[i] depends on that, since the kernel's face order may differ between
    // the two bodies.
    auto made = [&] {
        std::vector<Made> out;
        std::vector<int> faces = MadeFaces(Body());
        std::sort(faces.begin(), faces.end(), [](int a, int b) {
            tagGPosition pa{}, pb{};
            tagGUnitVector n{};
            FsAskFacePointAndNormal(a, &pa, &n);
            FsAskFacePointAndNormal(b, &pb, &n);
            return pa.y < pb.y;  // the chamfer at y = 0 first
        });
        for (int f : faces) out.push_back({f, Ask(GM_FACE_ask_edges, f)});
        return out;
    };
    const std::vector<Made> before = made();
    ASSERT_EQ(before.size(), 2u);
    // Ids and paths are all collected while the old body still stands. After the sizes change,
    // just these copies are compared, not the old edge tags.
    std::vector<std::vector<int>> edgeIds;
    std::vector<std::vector<std::uint8_t>> facePaths;
    std::vector<std::vector<std::vector<std::uint8_t>>> edgePaths;
    for (const Made& m : before) {
        edgeIds.push_back(NameIdsOf(m.edges));
        facePaths.push_back(PathOf(doc_.Get(), m.face, Body()));
        edgePaths.emplace_back();
        for (int e : m.edges) edgePaths.back().push_back(PathOf(doc_.Get(), e, Body()));
    }
    const std::vector<int> faceIds = NameIdsOf({before[0].face, before[1].face});

    // Turns the 2 x 3 chamfer into 3 x 3, hence the triangle of 3 * 3 / 2 = 4.5 in the volume
    // below.
    chamfer->Inputs()->ValueAt(5)->SetValue(3.0);
    radius->SetValue(3.0);
    ASSERT_EQ(doc_->Regenerate(base_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(chamfer.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(blend.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 4.5 * 10 - 9 * (1 - kPi / 4) * 40, 1e-6);
    EXPECT_TRUE(Valid(Body()));
    const std::vector<Made> after = made();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(NameIdsOf({after[0].face, after[1].face}), faceIds);
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "chamfer" : "blend");
        EXPECT_EQ(NameIdsOf(after[i].edges), edgeIds[i]);
        EXPECT_EQ(Resolved(doc_.Get(), facePaths[i], Body()), std::vector<int>{after[i].face});
        // The number of edges must agree before the paths are compared one for one with the new
        // edges.
        ASSERT_EQ(edgePaths[i].size(), after[i].edges.size());
        std::vector<int> resolved;
        for (const auto& bytes : edgePaths[i]) {
            const std::vector<int> r = Resolved(doc_.Get(), bytes, Body());
            // A path that finds two edges is as wrong as one that finds none. Since the sorted
            // lists must match as well, two old paths landing on the same edge also fail.
            EXPECT_EQ(r.size(), 1u);
            if (!r.empty()) resolved.push_back(r.front());
        }
        std::vector<int> want = after[i].edges;
        std::sort(want.begin(), want.end());
        std::sort(resolved.begin(), resolved.end());
        EXPECT_EQ(resolved, want);
    }
}

TEST_F(AdvBlendScenario, ChamferWhoseEdgeTrulyDisappearsPosts606) {
    const int body = Body();
    auto edge = StoredPath(doc_.Get(), EdgeAt(body, 40, 0, 5), body);
    auto chamfer = doc_->AddFeature("Chamfer", 9, 11);
    auto chamferTable = NewMonikerTable();
    chamfer->SetMonikerTable(chamferTable.Get());
    auto cargs = std::make_unique<ArgTable>(10);
    cargs->Set(0, static_cast<IJFeature*>(chamfer.Get()), IJFeature::iid);
    cargs->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
    cargs->Value(2, 43).Value(5, 2.0).Value(6, 3.0);
    cargs->List(4, {{static_cast<IJTopoProxy*>(edge.Get()), IJTopoProxy::iid, 0}});
    chamfer->SetRecompute("JMChamferFunction", std::move(cargs));
    ASSERT_EQ(doc_->Recompute(chamfer.Get()).status, S_OK);

    // The right side redrawn: a new element with a new key.
    ASSERT_TRUE(profile_->Remove(2));
    // The new line runs where a block of this size had its right side, so the shape is the same
    // and just the key differs. The stored path must therefore fail on identity, not on position.
    profile_->InsertLineAfter(1, {40, 0, 0}, {40, 30, 0});
    ASSERT_EQ(doc_->Regenerate(base_.Get()).status, S_OK);
    // Read after the regeneration, because the rebuilt block without a chamfer is what the failed
    // recompute has to leave behind.
    const std::vector<int> faces = Ask(GM_BODY_ask_faces, Body());
    RecomputeResult r = doc_->Recompute(chamfer.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 606);
    EXPECT_EQ(Ask(GM_BODY_ask_faces, Body()), faces);
    EXPECT_NEAR(BodyVolume(Body()), 12000, 1e-9);
}

// ---- face-face blend rules -------------------------------------------------------------

TEST(FaceFaceBlendRules, OptionWord) {
    // Made-up tags. The checks below read just how many edges end up in each list, one cliff edge
    // and two hold edges.
    const int cliff[1] = {7}, hold[2] = {8, 9};
    struct Row {
        const char* name;
        unsigned options;
        unsigned version;
        int crossSection;
        double radius;
        int nCliff, nTangent, nTangent2;
        int trim, walls;
    };
    // Bits 5 and 9 expect radius 0 and empty edge lists. Bit 0 on its own changes the trim and
    // walls values, and adding bits 3 and 4 brings the usual ones back. 0x1000 moves the two hold
    // edges to the second list from version 5 on, and version 4 ignores it.
    const Row rows[] = {
        {"plain", 0, 11, 22200, 2.0, 1, 2, 0, 17402, 17404},
        {"bit 5 beats 7", (1u << 5) | (1u << 7), 11, 22201, 0.0, 0, 0, 0, 17402, 17404},
        {"bit 7", 1u << 7, 11, 22202, 2.0, 1, 2, 0, 17402, 17404},
        {"bit 6", 1u << 6, 11, 22203, 2.0, 1, 2, 0, 17402, 17404},
        {"bit 9", 1u << 9, 11, 22203, 0.0, 0, 0, 0, 17402, 17404},
        {"body naming without walls or trim", 1, 11, 22200, 2.0, 1, 2, 0, 17401, 18480},
        {"body naming with walls and trim", 1 | 8 | 16, 11, 22200, 2.0, 1, 2, 0, 17402, 17404},
        {"walls and trim without body naming", 8 | 16, 11, 22200, 2.0, 1, 2, 0, 17402, 17404},
        {"hold lines on both sides", 0x1000, 5, 22200, 2.0, 1, 0, 2, 17402, 17404},
        {"both sides before version 5", 0x1000, 4, 22200, 2.0, 1, 2, 0, 17402, 17404},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const GM_FACE_make_blend_o_t o = FaceFaceBlendOptions(2.0, 1, cliff, 2, hold, r.version, r.options, 0.7);
        EXPECT_EQ(o.o_t_version, 13);
        EXPECT_EQ(o.cross_section, r.crossSection);
        EXPECT_EQ(o.radius, r.radius);
        EXPECT_EQ(o.n_cliff_edges, r.nCliff);
        EXPECT_EQ(o.n_tangent_edges, r.nTangent);
        EXPECT_EQ(o.n_tangent_edges_2, r.nTangent2);
        EXPECT_EQ(o.trim, r.trim);
        EXPECT_EQ(o.walls, r.walls);
    }
    // With bit 5 the radius moves into shape_1, and the last argument, 0.7, into shape_2.
    const GM_FACE_make_blend_o_t b5 = FaceFaceBlendOptions(2.0, 0, nullptr, 0, nullptr, 11, 1u << 5, 0.7);
    EXPECT_EQ(b5.shape_1, 2.0);
    EXPECT_EQ(b5.shape_2, 0.7);
}

TEST(FaceFaceBlendRules, VersionTokens) {
    // The token does not rise steadily with the version: 9 gets a lower one than 4 and 8. The
    // update token changes once, at version 4.
    const std::pair<unsigned, int> versions[] = {{0, 21071}, {2, 21073}, {4, 21074}, {8, 21074}, {9, 21072}};
    for (auto [v, token] : versions) {
        const GM_FACE_make_blend_o_t o = FaceFaceBlendOptions(1.0, 0, nullptr, 0, nullptr, v, 0, 1.0);
        EXPECT_EQ(o.token_version, token) << v;
        EXPECT_EQ(o.token_update, v < 4 ? 22710 : 22711) << v;
    }
}

TEST(FaceFaceBlendRules, RetryStatus) {
    // In these rows the first status stands when the retry ends in 17463, 17464 or 17465, and a
    // retry ending in 17453 replaces it.
    struct Row {
        const char* name;
        int first, second, result;
    } rows[] = {
        {"left wall after 17465", 17465, 17463, 17465},
        {"right wall", 17453, 17464, 17453},
        {"both walls", 17454, 17465, 17454},
        {"another status stands", 17465, 17453, 17453},
    };
    for (const Row& r : rows) EXPECT_EQ(FaceFaceBlendRetryStatus(r.first, r.second), r.result) << r.name;
}

TEST(FaceFaceBlendRules, EdgeOnTheParameterBox) {
    // The order is low u, low v, high u, high v, so this face spans u from 0 to 2 and v from 0 to
    // 5. An edge lies on a side when its box has no width in one parameter and sits at that
    // parameter's limit; the box at u = 1 has no width but lies inside.
    const GM_uvbox_t face{{0, 0, 2, 5}};
    struct Row {
        const char* name;
        GM_uvbox_t fin;
        int answer;
        bool v, max;
    } rows[] = {
        {"high u side", {{2, 0, 2, 5}}, 1, false, true},
        {"low u side", {{0, 0, 0, 5}}, 1, false, false},
        {"high v side", {{0, 5, 2, 5}}, 1, true, true},
        {"low v side", {{0, 0, 2, 0}}, 1, true, false},
        {"inside", {{1, 0, 1, 5}}, 0, false, false},
        {"diagonal", {{0, 0, 2, 5}}, 0, false, false},
    };
    for (const Row& r : rows) {
        // Both start as the opposite of what is expected, so the function has to write them to
        // pass. When the answer is 0 they are not checked.
        bool v = !r.v, max = !r.max;
        EXPECT_EQ(FaceFaceEdgeBoxName(r.fin, face, &v, &max), r.answer) << r.name;
        if (r.answer) {
            EXPECT_EQ(v, r.v) << r.name;
            EXPECT_EQ(max, r.max) << r.name;
        }
    }
}

// ---- blend radius dimensions ----------------------------------------------------------

class BlendDimension : public AdvBlendScenario {
protected:
    // Calls the dimension function directly, without a recompute through the document. count sets
    // the table's size and flags marks the entity and radius arguments, so a test can pass a wrong
    // count or arguments not marked as modified.
    HRESULT Dimension(HostArc* arc, const std::vector<int>& entities, double radius, int count = 4,
                      std::uint32_t flags = AssocArgModified) {
        ArgTable args(count);
        args.Set(0, static_cast<IJArc*>(arc), IJArc::iid);
        ArgTable::Ref p = Proxy(entities);
        args.Set(1, p.object, p.iid, flags);
        args.Set(2, ValueRef(radius).object, IJValue::iid, flags);
        args.IntWord(3, 11);
        // A fresh output for each call, so the number of records belongs to that call alone.
        output_ = ComPtr<HostOutput>(new HostOutput());
        return JMCreateRadiusAutoDimensionForAdvBlend(args.Count(), args.Data(), nullptr, output_.Get(), nullptr,
                                                      nullptr);
    }
    ComPtr<HostOutput> output_;
};

TEST_F(BlendDimension, FacesWithACommonEdgeTakeTheRoundsArc) {
    const int top = Top(), front = Front();
    auto dim = doc_->AddArc();
    ASSERT_EQ(Dimension(dim.Get(), {top, front}, 2.0), S_OK);
    const int edge = EdgeAt(Body(), 20, 0, 10);
    HostArcRecord arc{};
    HostPlaneRecord plane{};
    // The arc worked out from the shared edge is the reference: giving the two faces must lead to
    // the same centre and direction as giving their common edge.
    ASSERT_EQ(GetBlendRadiusDimensionGeometry(edge, nullptr, 2.0, 11, &arc, &plane), S_OK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(dim->Arc().center[i], arc.center[i], 1e-12);
        EXPECT_NEAR(dim->Arc().xDirection[i], arc.xDirection[i], 1e-12);
    }
    EXPECT_EQ(output_->Records().size(), 1u);
}

TEST_F(BlendDimension, FacesApartUseTheirPointsAndNormals) {
    // The top front edge chamfered 2 x 2: top and front share no edge.
    ChamferTopFront();
    const int top = Top(), front = Front();
    TAG_LIST common;
    ASSERT_EQ(l_CollectCommonEdges(top, front, &common), S_OK);
    // Makes sure the faces really share no edge; otherwise the test would go through the common
    // edge, as the test above does.
    ASSERT_EQ(common.ValidCount(), 0);
    auto dim = doc_->AddArc();
    ASSERT_EQ(Dimension(dim.Get(), {top, front}, 5.0), S_OK);
    const double* x = dim->Arc().xDirection;
    // xDirection is not a unit vector here: its length is the radius of 5.
    EXPECT_NEAR(std::hypot(x[0], x[1], x[2]), 5.0, 1e-9);
    // The plane's normal is N1 x N2 = z x -y = x.
    EXPECT_NEAR(std::abs(dim->Plane().normal[0]), 1.0, 1e-12);
}

TEST_F(BlendDimension, FaultsAndUntouchedDimensions) {
    const int edge = EdgeAt(Body(), 20, 0, 10);
    const int vertex = VertexAt(Body(), 0, 0, 0);
    auto dim = doc_->AddArc();
    EXPECT_EQ(Dimension(dim.Get(), {vertex, edge}, 2.0), JM_E_RECOMPUTE_FAILED);
    EXPECT_FALSE(dim->HasArc());
    EXPECT_EQ(Dimension(dim.Get(), {Top(), Front()}, 2.0, 5), E_INVALIDARG);
    // The faces and radius are good, but a flag of 0 marks the arguments as unmodified, so the
    // call succeeds without touching the dimension. One arc serves all the calls, so the last
    // check also shows that none of them wrote to it.
    EXPECT_EQ(Dimension(dim.Get(), {Top(), Front()}, 2.0, 4, 0), S_OK);
    EXPECT_FALSE(dim->HasArc());
}

}  // namespace

namespace {

// A result that fails the check before posting: the top and front faces
// blended, with a fault put into the block it would post.
class AdvBlendResultFaults : public AdvBlendScenario, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(AdvBlendResultFaults, FailWithTheBlockAsItWas) {
    BlendInputs in;
    in.pairs = {{{Top(), Front()}, {}, 2.0}};
    auto f = AdvBlend(in);
    // The body and the recompute are passed as callables, so ExpectResultRefused decides when each
    // is run and can read the body on both sides of the recompute.
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return Body(); },
                        [&] { return doc_->Recompute(f.Get()); });
}

// TEST_P runs nothing by itself; this line creates one test for each case in the list.
INSTANTIATE_TEST_SUITE_P(Faults, AdvBlendResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

// Body naming mode (option bit 0) with the left face on the block and the
// right face on another body: both bodies are named as copied bodies before
// the blend is tried (which the kernel then refuses: faces of two bodies,
// 17452).
TEST_F(AdvBlendScenario, BodyNamingModeNamesTheCopiedBodies) {
    auto f = AdvBlend(BlendInputs{});  // the feature and its moniker table; not run
    int featureId = 0;
    ASSERT_EQ(NmGetFeatureId(f->GetUnknown(), &featureId), S_OK);
    GM_tag_t other = 0;
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &other), GM_ERR_OK);
    int id = 0;
    NmAskBodyNameId(other, &id, 0);
    // The other body has to start without a name, or finding one on it at the end would prove
    // nothing.
    ASSERT_EQ(id, NmNoNameId);  // a body nobody named
    const int left = Top(), right = Ask(GM_BODY_ask_faces, other).front();
    TAG_LIST made, bodies;
    int warning = 0, mark = 0;
    const int r = JMSetAndFixFaceFaceBlendAttributes(doc_->Domain(), f->GetUnknown(), 1, &left, 1, &right, 2.0, 0,
                                                     nullptr, 0, nullptr, Body(), featureId, &warning, &made, &bodies,
                                                     &mark, 11, 1u, 0.0);
    // The blend is refused, yet the names checked below are there, which shows that naming comes
    // before the blend and is not undone when it fails.
    EXPECT_EQ(r, GM_blend_status_bad_input_c);
    int blockId = 0, otherId = 0;
    EXPECT_EQ(NmAskBodyNameId(Body(), &blockId, 0), S_OK);
    EXPECT_EQ(NmAskBodyNameId(other, &otherId, 0), S_OK);
    EXPECT_NE(blockId, NmNoNameId);
    EXPECT_NE(otherId, NmNoNameId);
    EXPECT_NEAR(BodyVolume(Body()), 12000, 1e-9);
}

}  // namespace
