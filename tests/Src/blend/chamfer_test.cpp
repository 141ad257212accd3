// The chamfer feature on the named 40 x 30 x 10 block and on a hexagonal
// prism, driven as a host drives it: volumes, face counts, where the
// chamfer's boundaries lie, valid bodies, feature errors with the part left
// as it was, the worker's option rules and smooth chains, and the chamfer's
// distance and angle dimensions.

#include "round_fixture.h"

#include "blend/Chamfers.h"
#include "result_faults.h"

#include <coreutil/diagnostics.h>
#include <featutil/fu_geometry.h>
#include <tarnbrook/codes.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace roundfx;

namespace {

// A snapshot to compare against after a recompute. It holds the face tags in the order the body
// lists them, so comparing faces for equality also catches a reordered or replaced face, which the
// volume alone would not show.
struct BodyState {
    std::vector<int> faces;
    double volume;
};
BodyState StateOf(int body) { return {Ask(GM_BODY_ask_faces, body), BodyVolume(body)}; }

// Both the call and its answer must be good. A check that itself fails counts as an invalid body,
// and valid starts at 0 so that an answer left unwritten counts the same way.
bool ChamferValid(int body) {
    int valid = 0;
    return GM_TEST_check_body(body, &valid) == GM_ERR_OK && valid;
}

// The faces made since a state: those not in it.
std::vector<int> NewFaces(int body, const BodyState& before) {
    // This relies on faces that are merely trimmed keeping their tags. A face that came back under
    // a new tag would be counted as made by the chamfer.
    std::vector<int> out;
    for (int f : Ask(GM_BODY_ask_faces, body))
        if (std::find(before.faces.begin(), before.faces.end(), f) == before.faces.end()) out.push_back(f);
    return out;
}

// The edge two faces share (0 when none).
int CommonEdge(int a, int b) {
    // The first match in the order of a's edges is returned. Faces that share several edges give
    // just one of them, which is enough here because the chamfer face meets each neighbour along
    // one line.
    const std::vector<int> eb = Ask(GM_FACE_ask_edges, b);
    for (int e : Ask(GM_FACE_ask_edges, a))
        if (std::find(eb.begin(), eb.end(), e) != eb.end()) return e;
    return 0;
}

// Distance of a point from the vertical line through (x, y).
double FromVertical(const GM_vector_t& p, double x, double y) { return std::hypot(p.coord[0] - x, p.coord[1] - y); }

// The defaults describe a chamfer that succeeds once it has an edge set: two setbacks, 2 and 3, on
// version 11. A test changes just the fields it is about, so a failure can be put down to that
// change.
struct ChamferInputs {
    // The tests use 41 for one distance on both faces, 42 for a setback and an angle, and 43 for
    // two setbacks. 44 stands for an unknown type.
    double type = 43;
    std::vector<std::vector<int>> sets;
    double first = 2.0;
    // For type 43 this is a length. For type 42 the same slot carries the angle in radians, so a
    // test that switches to 42 must set it as well: the default 3.0 lies beyond the right angle.
    double second = 3.0;
    bool secondAbsent = false;
    std::vector<int> reference;  // empty: no reference face
    int version = 11;
    // Size of the argument table. Slots 0 to 6 are the ones Chamfer fills, yet the table must have
    // ten, as the test with nine inputs shows.
    int count = 10;
    // Inputs answering an IID their object does not (the query fails).
    int wrongIidInput = -1;
    // An index into sets, not an input slot: every set sits in the one list at slot 4.
    int wrongIidSet = -1;
    // With no sets given, the tests chamfer the vertical edge at (40, 0).
    bool defaultEdge = true;
};

// Builds chamfer features on the part that base_ made. A test fills ChamferInputs, calls Chamfer,
// then recomputes the returned feature through doc_, and compares the body with a BodyState taken
// before the recompute.
class ChamferScenario : public RoundScenario {
protected:
    // Lays the inputs out by slot: 0 the feature, 1 the part's feature, 2 the type, 3 the
    // reference face, 4 the list of edge sets, 5 and 6 the two values. Faulty inputs are built the
    // same way as good ones, with just the IID changed or the slot left out.
    ComPtr<HostFeature> Chamfer(const ChamferInputs& in) {
        auto f = doc_->AddFeature("Chamfer", 9, in.version);
        table_ = NewMonikerTable();
        f->SetMonikerTable(table_.Get());
        auto args = std::make_unique<ArgTable>(in.count);
        const IID wrong = IJLine::iid;
        args->Set(0, static_cast<IJFeature*>(f.Get()), in.wrongIidInput == 0 ? wrong : IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(base_.Get()), in.wrongIidInput == 1 ? wrong : IJFeature::iid);
        // Writes a number to a slot through a value object. The object is a proper one even in the
        // fault cases; what changes is the interface it is asked for.
        auto value = [&](int index, double v) {
            ArgTable::Ref r = ValueRef(v);
            args->Set(index, r.object, in.wrongIidInput == index ? wrong : r.iid);
        };
        value(2, in.type);
        // An unset slot 3 means no reference face, which is allowed. To make the query on slot 3
        // fail there must be an object in it, so the fault case stores a selection even when the
        // reference list is empty.
        if (!in.reference.empty() || in.wrongIidInput == 3) {
            auto sel = doc_->AddSelection(in.reference);
            selections_.push_back(sel);
            args->Set(3, static_cast<IJTopoProxy*>(sel.Get()), in.wrongIidInput == 3 ? wrong : IJTopoProxy::iid);
        }
        std::vector<ArgTable::Ref> sets;
        for (size_t i = 0; i < in.sets.size(); ++i) {
            auto sel = doc_->AddSelection(in.sets[i]);
            selections_.push_back(sel);
            sets.push_back({static_cast<IJTopoProxy*>(sel.Get()),
                            static_cast<int>(i) == in.wrongIidSet ? wrong : IJTopoProxy::iid, 0});
        }
        // The checks on count keep a shortened table from being written past its end. Slots 0 to 3
        // are written without such a check, so count must be at least 4 whenever a reference face
        // is given.
        if (in.count > 4) args->List(4, sets);
        if (in.count > 5) value(5, in.first);
        if (in.count > 6 && !in.secondAbsent) value(6, in.second);
        // The inputs go with the feature, and the chamfer itself is made when the test calls
        // Recompute. Until then a test can still change a slot through Inputs(), as the empty
        // reference selection does.
        f->SetRecompute("JMChamferFunction", std::move(args));
        return f;
    }

    // Found by its middle: the block is 10 high, so the vertical edge at (40, 0) has its middle at
    // z = 5. The lookup runs on the current body each time, so call it again after SetUp has built
    // a new block.
    int Edge() const { return EdgeAt(Body(), 40, 0, 5); }

    // A regular hexagon of side 10 about the origin, extruded 10: its
    // edges at (10, 0) run between faces at 120 degrees.
    void HexagonalPrism() {
        doc_ = HostDocument::Create();
        profile_ = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        tagGPosition p[6];
        for (int i = 0; i < 6; ++i) p[i] = {10 * std::cos(i * kPi / 3), 10 * std::sin(i * kPi / 3), 0};
        // The modulo joins the last corner back to the first; without it the profile would stay
        // open.
        for (int i = 0; i < 6; ++i) profile_->Line(p[i], p[(i + 1) % 6]);
        base_ = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile_.Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, 2);
        args->Value(6, 10.0);
        base_->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(doc_->Recompute(base_.Get()).status, S_OK);
        // A regular hexagon of side 10 has an area of 1.5 * sqrt(3) * 100 = 259.8076, and 10 high
        // that gives 2598.076. Later tests subtract the chamfer from this figure, so it is checked
        // here first.
        ASSERT_NEAR(BodyVolume(Body()), 2598.076, 1e-3);
    }
};

// ---- geometry -------------------------------------------------------------------------

struct GeometryCase {
    const char* name;
    double type;
    // A negative second value makes the test leave input 6 out.
    double first, second;
    int version;
    double volume;
};

// The expected volumes are the block's 12000 less a triangular prism 10 high. Setbacks 2 and 3
// take 2 * 3 / 2 * 10 = 30, leaving 11970. Setback 2 at 45 degrees gives a second leg of 2 * tan
// 45 = 2, so 2 * 2 / 2 * 10 = 20 goes, leaving 11980.
TEST_F(ChamferScenario, TypesAndVersionsOnTheVerticalEdge) {
    const GeometryCase cases[] = {
        {"two setbacks 2 and 3", 43, 2, 3, 11, 11970},
        {"setback 2 at 45 degrees", 42, 2, kPi / 4, 11, 11980},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs an uncut block, since the previous row's chamfer has changed the body.
        // The edge is therefore looked up after this call, not before the loop.
        SetUp();
        const BodyState before = StateOf(Body());
        ChamferInputs in;
        in.type = c.type;
        in.sets = {{Edge()}};
        in.first = c.first;
        in.second = c.second;
        in.secondAbsent = c.second < 0;
        in.version = c.version;
        auto f = Chamfer(in);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        // The block's six faces and the chamfer. With the single new tag below, this shows that no
        // original face was lost or remade.
        EXPECT_EQ(BodyFaceCount(Body()), 7);
        EXPECT_TRUE(ChamferValid(Body()));
        EXPECT_EQ(NewFaces(Body(), before).size(), 1u);
    }
}

// Where the chamfer face meets face `face`: its distance from the edge line.
double BoundaryDistance(int body, const BodyState& before, int face) {
    const std::vector<int> made = NewFaces(body, before);
    // Returns -1 when the chamfer did not make exactly one face, or when that face does not touch
    // the one asked for. No setback can be -1, so the caller's comparison fails instead of reading
    // a wrong edge.
    if (made.size() != 1) return -1;
    const int e = CommonEdge(made.front(), face);
    // The chamfer's boundaries on the side faces are vertical lines parallel to the edge, so the
    // distance of the middle point is the setback along the whole boundary.
    return e ? FromVertical(EdgeMiddle(e), 40, 0) : -1;
}

TEST_F(ChamferScenario, SetbacksLieOnTheFramesFacesAndFollowTheReferenceFace) {
    const int edge = Edge();
    FsEdgeDimensionData frame{};
    ASSERT_EQ(FsAskEdgeDimensionData(edge, &frame), S_OK);
    GM_logical_t positive = 1;
    ASSERT_EQ(GM_FIN_is_positive(frame.fins[0], &positive), GM_ERR_OK);
    // The fixture's face 1 of this edge runs against the edge or not; either
    // way the first setback lands on face 1.
    {
        const BodyState before = StateOf(Body());
        ChamferInputs in;
        // The inputs keep their defaults, so the first setback is 2 and the second 3. With no
        // reference face given, 2 belongs to faces[0].
        in.sets = {{edge}};
        auto f = Chamfer(in);
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        EXPECT_NEAR(BoundaryDistance(Body(), before, frame.faces[0]), 2.0, 1e-9);
        EXPECT_NEAR(BoundaryDistance(Body(), before, frame.faces[1]), 3.0, 1e-9);
    }
    SetUp();
    {
        // The edge and its frame are asked for again because the tags above belong to the block
        // that SetUp has just replaced.
        const int e2 = Edge();
        FsEdgeDimensionData fr{};
        ASSERT_EQ(FsAskEdgeDimensionData(e2, &fr), S_OK);
        const BodyState before = StateOf(Body());
        ChamferInputs in;
        in.sets = {{e2}};
        // Naming faces[1] as the reference gives it the first setback, so the two distances swap:
        // 2 on faces[1] and 3 on faces[0].
        in.reference = {fr.faces[1]};
        auto f = Chamfer(in);
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        EXPECT_NEAR(BoundaryDistance(Body(), before, fr.faces[1]), 2.0, 1e-9);
        EXPECT_NEAR(BoundaryDistance(Body(), before, fr.faces[0]), 3.0, 1e-9);
    }
}

// Two setbacks measured along faces that are not at right angles. The triangle removed has sides 2
// and 2 at 120 degrees: 2 * 2 * sin 120 / 2 = 1.7321, times 10 is 17.321, and 2598.076 - 17.321 =
// 2580.756. Both boundaries must still lie exactly 2 from the edge.
TEST_F(ChamferScenario, HexagonalPrismEdgeAt120Degrees) {
    HexagonalPrism();

    const int edge = EdgeAt(Body(), 10, 0, 5);
    FsEdgeDimensionData frame{};
    ASSERT_EQ(FsAskEdgeDimensionData(edge, &frame), S_OK);
    const BodyState before = StateOf(Body());
    ChamferInputs in;
    in.sets = {{edge}};
    in.second = 2.0;
    auto f = Chamfer(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 2580.756, 1e-3);
    EXPECT_TRUE(ChamferValid(Body()));
    const std::vector<int> made = NewFaces(Body(), before);
    ASSERT_EQ(made.size(), 1u);
    for (int side = 0; side < 2; ++side) {
        const int e = CommonEdge(made.front(), frame.faces[side]);
        ASSERT_NE(e, 0);
        EXPECT_NEAR(FromVertical(EdgeMiddle(e), 10, 0), 2.0, 1e-9);
    }
}

// Equal setbacks 2 on the prism's edge between faces at 120 degrees: from
// version 3 on they are setbacks along the faces (two setbacks 2: a
// triangle 2, 2 at 120 degrees, 10 x 1.732 = 17.321 away); on version 2
// they stay equal offsets of the chamfer's spine from the faces, whose feet
// lie 2 / tan 60 = 1.155 from the edge (5.774 away).
TEST_F(ChamferScenario, EqualSetbacksByVersionOnTheHexagonalPrism) {
    const struct {
        const char* name;
        int version;
        // On version 2 the triangle's sides are the feet distances of 1.1547, so its area is
        // 1.1547 * 1.1547 * sin 120 / 2 = 0.57735, and the prism's height of 10 makes it 5.7735.
        // At a right angle both readings would remove the same volume, so a block could not tell
        // the versions apart.
        double volume;
    } rows[] = {{"version 3 runs them as two setbacks", 3, 2598.0762 - 17.3205},
                {"version 2 keeps them as offsets", 2, 2598.0762 - 5.7735}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HexagonalPrism();
        ChamferInputs in;
        in.type = 41;
        in.sets = {{EdgeAt(Body(), 10, 0, 5)}};
        in.first = 2.0;
        in.secondAbsent = true;
        in.version = row.version;
        auto f = Chamfer(in);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), row.volume, 1e-3);
        EXPECT_TRUE(ChamferValid(Body()));
    }
}

// ---- feature errors ------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    ChamferInputs in;
    int featureError;
};

// Each row has a single fault and states the error it must post. Besides the code, a failed
// chamfer must post once and leave the same faces and volume behind.
TEST_F(ChamferScenario, InputFaultsPostTheirCodesAndLeaveThePart) {
    // Starts from the defaults and applies one edit, so every row differs from a working chamfer
    // in just what its name says.
    auto with = [](auto edit) {
        ChamferInputs in;
        edit(in);
        return in;
    };
    // The angle must lie strictly between 0 and a right angle: 0, kPi / 2 and 2.0 all give 611. A
    // missing second value gives 609, the same as one whose query fails, while a zero setback
    // gives 608 or 610 according to its slot. The last row's 50 is wider than both side faces, 40
    // and 30.
    const std::vector<ErrorCase> cases = {
        {"feature not queried", with([](ChamferInputs& in) { in.wrongIidInput = 0; }), 14},
        {"part input not queried", with([](ChamferInputs& in) { in.wrongIidInput = 1; }), 15},
        {"type not queried", with([](ChamferInputs& in) { in.wrongIidInput = 2; }), 601},
        {"unknown type", with([](ChamferInputs& in) { in.type = 44; }), 602},
        {"reference face not queried", with([](ChamferInputs& in) { in.wrongIidInput = 3; }), 603},
        {"edge set not queried", with([](ChamferInputs& in) { in.wrongIidSet = 0; }), 605},
        {"no edge set", with([](ChamferInputs& in) { in.defaultEdge = false; }), 606},
        {"every edge set empty", with([](ChamferInputs& in) { in.sets = {{}, {}}; }), 606},
        {"first setback not queried", with([](ChamferInputs& in) { in.wrongIidInput = 5; }), 607},
        {"first setback zero", with([](ChamferInputs& in) { in.first = 0; }), 608},
        {"second value not queried", with([](ChamferInputs& in) { in.wrongIidInput = 6; }), 609},
        {"two setbacks without the second", with([](ChamferInputs& in) { in.secondAbsent = true; }), 609},
        {"setback and angle without the angle",
         with([](ChamferInputs& in) { in.type = 42; in.secondAbsent = true; }), 609},
        {"second setback zero", with([](ChamferInputs& in) { in.second = 0; }), 610},
        {"angle zero", with([](ChamferInputs& in) { in.type = 42; in.second = 0; }), 611},
        {"angle a right angle", with([](ChamferInputs& in) { in.type = 42; in.second = kPi / 2; }), 611},
        {"angle beyond a right angle", with([](ChamferInputs& in) { in.type = 42; in.second = 2.0; }), 611},
        {"setbacks wider than the faces", with([](ChamferInputs& in) { in.first = 50; in.second = 50; }), 612},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const BodyState before = StateOf(Body());
        ChamferInputs in = c.in;
        // A row with two empty sets is not changed here, because the list itself has entries. It
        // must end in 606 just as a missing list does.
        if (in.sets.empty() && in.defaultEdge) in.sets = {{Edge()}};
        auto f = Chamfer(in);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(Ask(GM_BODY_ask_faces, Body()), before.faces);
        EXPECT_NEAR(BodyVolume(Body()), before.volume, 1e-9);
    }
}

// Separates two faults of the same input. A reference whose query fails gives 603; one that
// answers the query but yields no face gives 604.
TEST_F(ChamferScenario, ReferenceFaceThatResolvesToNothing) {
    ChamferInputs in;
    in.sets = {{Edge()}};
    auto g = Chamfer(in);
    auto empty = doc_->AddSelection({});
    selections_.push_back(empty);
    // Chamfer takes an empty reference list to mean no reference and leaves slot 3 unset, so the
    // empty selection has to be put in by hand.
    g->Inputs()->Set(3, static_cast<IJTopoProxy*>(empty.Get()), IJTopoProxy::iid);
    RecomputeResult r = doc_->Recompute(g.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 604);

    // A face of a body deleted since resolves to nothing: 604, the block as it was.
    GM_tag_t gone = 0;
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &gone), GM_ERR_OK);
    // The faces must be asked for while the body still exists; after the deletion the tags are
    // kept purely as stale references.
    const std::vector<int> goneFaces = Ask(GM_BODY_ask_faces, gone);
    ASSERT_EQ(GM_ENTITY_delete(1, &gone), GM_ERR_OK);
    in.reference = {goneFaces.front()};
    // The edge in in.sets can be used again because the failed first chamfer left the block as it
    // was.
    auto h = Chamfer(in);
    r = doc_->Recompute(h.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 604);
    EXPECT_NEAR(BodyVolume(Body()), 12000, 1e-9);
}

// Every value that is set is a good one, so the missing tenth slot is the sole cause of the
// failure. The error is the generic one, not one of the 600 codes, and the single posting carries
// no entity.
TEST_F(ChamferScenario, NineInputsGiveTheCountMessageAndAnEmptyPosting) {
    const BodyState before = StateOf(Body());
    ChamferInputs in;
    in.sets = {{Edge()}};
    in.count = 9;
    auto f = Chamfer(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(Ask(GM_BODY_ask_faces, Body()), before.faces);
}

// ---- worker rules --------------------------------------------------------------------

TEST_F(ChamferScenario, ChamferOptionTolerances) {
    struct Row {
        const char* name;
        double a, b;
        int answer;
        double tolerance;
    };
    // The expected tolerance is a tenth of the smaller range, held between 1e-8 and 1e-5. From
    // 0.01 the tenth is 1e-3 and is cut to 1e-5; from 1e-9 it is 1e-10 and is raised to 1e-8; from
    // 5e-6 it is 5e-7 and stays. When both ranges are tiny the answer is 0 and the tolerance is
    // not compared.
    const Row rows[] = {
        {"both ranges below twice the precision", 1e-9, 1e-9, 0, 0},
        {"one tiny range", 1e-9, 1, 1, 1e-8},
        {"a tenth of the smaller above the default", 0.01, 0.02, 1, 1e-5},
        {"a tenth of the smaller between the bounds", 5e-6, 1, 1, 5e-7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChamferOptions o{};
        EXPECT_EQ(InitChamferOptions(Edge(), row.a, row.b, &o), row.answer);
        // These are checked for every row: the options must be filled in even when the answer is
        // 0.
        EXPECT_EQ(o.o_t_version, 1);
        EXPECT_EQ(o.blend.propagate, GM_blend_propagate_no_c);
        EXPECT_EQ(o.blend.ov_cliff, GM_blend_ov_cliff_no_c);
        if (row.answer) {
            EXPECT_DOUBLE_EQ(o.blend.tolerance, row.tolerance);
        }
    }
}

TEST_F(ChamferScenario, RangesFromSetbackPointsAt120Degrees) {
    // Faces meeting at 120 degrees inside: the normal lines at setbacks 2
    // meet 2 * tan(60) from each face.
    const tagGPosition q1{2, 0, 0}, q2{-1, std::sqrt(3.0), 0};
    const tagGUnitVector n1{0, -1, 0}, n2{-std::sqrt(3.0) / 2, -0.5, 0};
    double other = 0, first = 0;
    ASSERT_EQ(ChamferRangesFromSetbackPoints(11, true, q1, q2, n1, n2, &other, &first), 0);
    // The line from q1 is x = 2 and meets the bisector at 60 degrees in (2, 3.4641). That point is
    // 3.4641 from q1, and from q2 it is hypot(3, 1.7321) = 3.4641 as well, so equal setbacks give
    // equal ranges.
    EXPECT_NEAR(other, 2 * std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(first, 2 * std::sqrt(3.0), 1e-12);
    // Parallel normal lines never meet.
    EXPECT_EQ(ChamferRangesFromSetbackPoints(11, true, q1, q2, n1, n1, &other, &first), 9999);
}

// Rounds the block's four vertical edges by 3 before each test, so the straight top edges run
// smoothly into arcs at the corners, then collects the top edges for the tests to chamfer.
class RoundedBlockChamfer : public ChamferScenario {
protected:
    void SetUp() override {
        ChamferScenario::SetUp();
        std::vector<int> vertical;
        for (double x : {0.0, 40.0})
            for (double y : {0.0, 30.0}) vertical.push_back(EdgeAt(Body(), x, y, 5));
        auto round = Round({{{vertical, 1.0, 3.0}}});
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty top_.
        ASSERT_EQ(doc_->Recompute(round.Get()).status, S_OK);
        for (int e : Ask(GM_BODY_ask_edges, Body())) {
            const GM_vector_t m = EdgeMiddle(e);
            // The top edges are those whose middle is at the block's height of 10. The remaining
            // vertical edges have their middles at z = 5 and the bottom ones at 0.
            if (std::abs(m.coord[2] - 10) < 1e-9) top_.push_back(e);
        }
    }
    std::vector<int> top_;
};

TEST_F(RoundedBlockChamfer, TheWholeTopLoopIsOneChain) {
    // Four straight edges and the four arcs the rounds put between them.
    ASSERT_EQ(top_.size(), 8u);
    TAG_LIST chain;
    ASSERT_EQ(FindSmoothChainEdges(top_.front(), 1.0, &chain), 0);
    EXPECT_EQ(chain.ValidCount(), 8);
    for (int e : top_) {
        int type = 0;
        ASSERT_EQ(GM_EDGE_ask_blend(e, &type, nullptr), GM_ERR_OK);
        EXPECT_EQ(type, GM_blend_type_none_c) << "the probe leaves no definition behind";
    }
    const double before = BodyVolume(Body());
    ChamferInputs in;
    in.sets = {top_};
    in.first = in.second = 1.0;
    auto f = Chamfer(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // The chamfer also runs round the corner arcs, so the simple prism sum does not hold; the test
    // asks just that material went and that the body is valid.
    EXPECT_LT(BodyVolume(Body()), before);
    EXPECT_TRUE(ChamferValid(Body()));
}

// The counterpart of the test above. InitChamferOptions sets no propagation, so the chamfer is not
// carried on along the smooth chain, and giving one of its eight edges alone must fail with 612
// and change nothing.
TEST_F(RoundedBlockChamfer, OneEdgeOfTheChainFailsAndLeavesThePart) {
    const BodyState before = StateOf(Body());
    ChamferInputs in;
    in.sets = {{top_.front()}};
    in.first = in.second = 1.0;
    auto f = Chamfer(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 612);
    EXPECT_EQ(Ask(GM_BODY_ask_faces, Body()), before.faces);
    EXPECT_NEAR(BodyVolume(Body()), before.volume, 1e-9);
}

// One empty set among usable ones is passed over without an error, and the other is chamfered in
// full: 12000 - 30 = 11970. Error 606 is for when no set yields an edge.
TEST_F(ChamferScenario, SetsThatNoLongerResolveAreSkipped) {
    ChamferInputs in;
    in.sets = {{}, {Edge()}};
    auto f = Chamfer(in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 11970, 1e-6);
}

// ---- dimensions ---------------------------------------------------------------------

class ChamferDimension : public ChamferScenario {
protected:
    // Calls the auto-dimension with the chamfered edge, the faces input
    // (empty: absent), distance, angle and kind.
    HRESULT Dimension(IUnknown* object, const IID& iid, const std::vector<int>& faces, int edge, double distance,
                      double angle, int kind, std::uint32_t flags = AssocArgModified) {
        // The slots are 0 the dimension, 1 the faces, 2 the edge, 3 the distance, 4 the angle and
        // 5 the kind. The flags go on inputs 1 to 4; with flags 0 none of them counts as modified
        // and the call leaves the dimension alone.
        ArgTable args(6);
        args.Set(0, object, iid);
        if (!faces.empty()) {
            auto sel = doc_->AddSelection(faces);
            selections_.push_back(sel);
            args.Set(1, static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, flags);
        }
        auto edges = doc_->AddSelection({edge});
        selections_.push_back(edges);
        args.Set(2, static_cast<IJTopoProxy*>(edges.Get()), IJTopoProxy::iid, flags);
        args.Set(3, ValueRef(distance).object, IJValue::iid, flags);
        args.Set(4, ValueRef(angle).object, IJValue::iid, flags);
        args.IntWord(5, kind);
        // A fresh output for each call, so the records a test counts come from its latest call.
        output_ = ComPtr<HostOutput>(new HostOutput());
        return JMCreateDistanceOrAngleAutoDimensionForChamfer(args.Count(), args.Data(), nullptr, output_.Get(),
                                                              nullptr, nullptr);
    }
    ComPtr<HostOutput> output_;
};

// Kind 6 draws the setback along the given face, or along face 1 when none is given. Kind 7 draws
// it along the other face, so giving face 1 puts the line on face 2.
TEST_F(ChamferDimension, SetbackLinesRunAlongTheirFaces) {
    const int edge = Edge();
    FsEdgeDimensionData fr{};
    ASSERT_EQ(FsAskEdgeDimensionData(edge, &fr), S_OK);
    struct Row {
        const char* name;
        int kind;
        std::vector<int> faces;
        int side;  // the face the segment runs along
    };
    const Row rows[] = {
        {"kind 6 without faces: face 1", 6, {}, 0},
        {"kind 6 on face 2", 6, {fr.faces[1]}, 1},
        {"kind 7 with face 1: the other face", 7, {fr.faces[0]}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto dim = doc_->AddLineDimension();
        ASSERT_EQ(Dimension(static_cast<IJLine*>(dim.Get()), IJLine::iid, row.faces, edge, 2.0, 0.0, row.kind), S_OK);
        ASSERT_TRUE(dim->HasLine());
        ASSERT_TRUE(dim->HasPlane());
        const HostLineRecord& l = dim->Line();
        // A tolerance of 0 asks for exact values: the distance must reach the line's end without
        // passing through any arithmetic that rounds it.
        EXPECT_NEAR(l.start, 0.0, 0);
        EXPECT_NEAR(l.end, 2.0, 0);
        // Starts on the edge, ends 2 into the face, along its in-face direction.
        EXPECT_NEAR(std::hypot(l.origin[0] - 40, l.origin[1]), 0.0, 1e-9);
        const tagGUnitVector b = fr.inFace[row.side];
        EXPECT_NEAR(l.direction[0], b.x, 1e-12);
        EXPECT_NEAR(l.direction[1], b.y, 1e-12);
        EXPECT_NEAR(l.direction[2], b.z, 1e-12);
        // The plane's x direction runs against the line, back towards the edge.
        EXPECT_NEAR(dim->Plane().xDirection[0], -b.x, 1e-12);
        EXPECT_EQ(output_->Records().size(), 1u);
    }
}

TEST_F(ChamferDimension, AngleArcAtTheSetbackPoint) {
    const int edge = Edge();
    FsEdgeDimensionData fr{};
    ASSERT_EQ(FsAskEdgeDimensionData(edge, &fr), S_OK);
    auto dim = doc_->AddArc();
    ASSERT_EQ(Dimension(static_cast<IJArc*>(dim.Get()), IJArc::iid, {fr.faces[0]}, edge, 2.0, kPi / 4, 8), S_OK);
    ASSERT_TRUE(dim->HasArc());
    const HostArcRecord& a = dim->Arc();
    // Q lies 2 from the edge on the dimensioned face.
    const double qx = 40 + 2 * fr.inFace[0].x, qy = 2 * fr.inFace[0].y;
    EXPECT_NEAR(a.center[0], qx, 1e-9);
    EXPECT_NEAR(a.center[1], qy, 1e-9);
    EXPECT_NEAR(std::hypot(a.xDirection[0], a.xDirection[1], a.xDirection[2]), 2.0, 1e-9);
    // S lies 2 further along the chamfer line, at 45 degrees to the face.
    const double* u = dim->Plane().xDirection;
    // The in-face direction points away from the edge, while the chamfer line leaves Q back
    // towards the other face. At 45 degrees to the face its component is therefore negative:
    // -0.7071.
    const double along = u[0] * fr.inFace[0].x + u[1] * fr.inFace[0].y + u[2] * fr.inFace[0].z;
    EXPECT_NEAR(along, -std::cos(kPi / 4), 1e-9);
    EXPECT_NEAR(std::abs(a.endAngle - a.startAngle), kPi / 4, 1e-9);
}

TEST_F(ChamferDimension, FaultsAndUntouchedDimensions) {
    const int edge = Edge();
    // A face of neither side of the edge: no sound angle.
    const int top = [&] {
        for (int f : Ask(GM_BODY_ask_faces, Body())) {
            tagGPosition p{};
            tagGUnitVector n{};
            // The top face's normal has z = 1, the side faces' 0 and the bottom's -1, so 0.5 picks
            // out the top alone.
            if (FsAskFacePointAndNormal(f, &p, &n) == 0 && n.z > 0.5) return f;
        }
        return 0;
    }();
    auto arc = doc_->AddArc();
    EXPECT_EQ(Dimension(static_cast<IJArc*>(arc.Get()), IJArc::iid, {top}, edge, 2.0, kPi / 4, 8),
              JM_E_RECOMPUTE_FAILED);
    EXPECT_FALSE(arc->HasArc());
    // Nothing modified nor forced: nothing done.
    auto line = doc_->AddLineDimension();
    // The last argument, 0, replaces the default modified flag. The call succeeds but writes
    // neither a line nor an output record.
    EXPECT_EQ(Dimension(static_cast<IJLine*>(line.Get()), IJLine::iid, {}, edge, 2.0, 0, 6, 0), S_OK);
    EXPECT_FALSE(line->HasLine());
    EXPECT_TRUE(output_->Records().empty());

    // Distances and angles that give no sound dimension: E_FAIL, nothing written.
    FsEdgeDimensionData fr{};
    ASSERT_EQ(FsAskEdgeDimensionData(edge, &fr), S_OK);
    const double nan = std::nan(""), inf = HUGE_VAL;
    // These rows call the geometry function directly, without the argument table. Not-a-number
    // needs its own rows because every ordered comparison with it is false, so a plain test
    // against a limit can let it through.
    struct Row {
        const char* name;
        int kind;
        double distance, angle;
    } rows[] = {{"setback NaN", 6, nan, 0},          {"setback infinite", 7, inf, 0},
                {"angle's setback NaN", 8, nan, 0.5}, {"angle NaN", 8, 2.0, nan},
                {"angle a right angle", 8, 2.0, kPi / 2}, {"angle beyond a right angle", 8, 2.0, 2.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostArcRecord a{};
        HostLineRecord l{};
        HostPlaneRecord p{};
        // One marker in each of the three records. All must survive a failure whatever the kind,
        // so the function may not write part of its result before it has found the input bad.
        a.radius = l.end = p.origin[0] = 77.0;
        EXPECT_EQ(GetChamferDimensionGeometry(row.kind, fr.faces[0], edge, row.distance, row.angle, &a, &l, &p),
                  E_FAIL);
        EXPECT_EQ(a.radius, 77.0);
        EXPECT_EQ(l.end, 77.0);
        EXPECT_EQ(p.origin[0], 77.0);
    }
}

}  // namespace

namespace {

// The chamfer reports in the private diagnostics directory.
std::vector<std::string> ChamferReports() {
    std::vector<std::string> out;
    const std::string dir = JDiagnosticsDirectory();
    if (dir.empty()) return out;
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives an empty range
    // instead of an exception, and the list comes back empty.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (name.rfind("Chamfer", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".Rep")
            out.push_back(entry.path().string());
    }
    return out;
}

// Makes the same chamfer twice, without the flag and then with it, and counts report files. Counts
// are compared with the starting one because the directory may already hold reports.
TEST_F(ChamferScenario, ReportOnlyUnderTheDebugFlag) {
    // Cleared first, since the process may have inherited a value that would turn reports on.
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    const size_t before = ChamferReports().size();
    ChamferInputs in;
    in.sets = {{Edge()}};
    auto f = Chamfer(in);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_EQ(ChamferReports().size(), before);

    SetUp();
    setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
    ChamferInputs again;
    again.sets = {{Edge()}};
    auto g = Chamfer(again);
    const RecomputeResult r = doc_->Recompute(g.Get());
    // Cleared before the first assertion that follows: an ASSERT that fails leaves the test at
    // once, and the flag would otherwise stay set for later tests in the process.
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK);
    const std::vector<std::string> after = ChamferReports();
    ASSERT_EQ(after.size(), before + 1);
    std::string text;
    // A directory is listed in no particular order, so the new report need not be the last. The
    // loop stops at the first report for one edge; if there is none, text holds the last file read
    // and the checks below fail.
    for (const std::string& path : after) {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (text.find("Number of Edges : 1") != std::string::npos) break;
    }
    EXPECT_NE(text.find("FEATURE : CHAMFER"), std::string::npos);
    EXPECT_NE(text.find("Number of Edges : 1"), std::string::npos);
    EXPECT_NE(text.find("GM_BODY_fix_blends Succeeds"), std::string::npos);
}

}  // namespace

namespace {

// A result that fails the check before posting: the vertical edge chamfered
// by 2, with a fault put into the block it would post.
class ChamferResultFaults : public ChamferScenario, public ::testing::WithParamInterface<ResultFaultCase> {};

// Type 41 takes one distance, so the second value is left out. The body lookup and the recompute
// are passed as callables, so neither runs until the helper calls it.
TEST_P(ChamferResultFaults, FailWithTheBlockAsItWas) {
    ChamferInputs in;
    in.type = 41;
    in.sets = {{Edge()}};
    in.first = 2;
    in.secondAbsent = true;
    in.version = 11;
    auto f = Chamfer(in);
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return Body(); },
                        [&] { return doc_->Recompute(f.Get()); });
}

// Makes one test per listed fault, so a failure is reported under that fault's own name.
INSTANTIATE_TEST_SUITE_P(Faults, ChamferResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

}  // namespace

namespace {

// ---- rounds and chamfers after a pocket cut from the top --------------------------------

// An 80 x 50 x 20 block with a pocket 5 deep cut from its top face.
class PocketedBlock : public ChamferScenario {
protected:
    void SetUp() override {}  // each test cuts its own pocket

    // Makes a rectangular profile at height z and a feature that extrudes it, without recomputing
    // it. With a target the feature works on the existing part, which goes into slot 1; the block
    // has no part to work on yet, so that slot stays unset.
    ComPtr<HostFeature> Extruded(const char* function, bool withTarget, double x0, double y0, double x1, double y1,
                                 double z, int side, double distance) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Line({x0, y0, z}, {x1, y0, z});
        p->Line({x1, y0, z}, {x1, y1, z});
        p->Line({x1, y1, z}, {x0, y1, z});
        p->Line({x0, y1, z}, {x0, y0, z});
        profiles_.push_back(p);
        auto f = doc_->AddFeature(function, withTarget ? 3 : 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withTarget) {
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, side);
        args->Value(6, distance);
        f->SetRecompute(function, std::move(args));
        return f;
    }

    // The block, then the pocket over [x0, x1] x [y0, y1] (clipped by the
    // block: `removed` is what it takes away).
    void Cut(double x0, double y0, double x1, double y1, double removed) {
        // A new document each time, so Cut can be called repeatedly within one test.
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        base_ = Extruded("JMProtrusionFunction", false, 0, 0, 80, 50, 0, 2, 20.0);
        ASSERT_EQ(doc_->Recompute(base_.Get()).status, S_OK);
        // The block grows upward from z = 0 with side 2; the pocket starts at the top, z = 20, and
        // goes 5 down with side 1.
        pocket_ = Extruded("JMCutoutFunction", true, x0, y0, x1, y1, 20.0, 1, 5.0);
        RecomputeResult r = doc_->Recompute(pocket_.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        // The full block is 80 * 50 * 20 = 80000. Checking the pocket here keeps a wrong cut from
        // being taken for a wrong blend later.
        ASSERT_NEAR(BodyVolume(Body()), 80000 - removed, 1e-6);
    }

    std::vector<ComPtr<HostProfile>> profiles_;
    ComPtr<HostFeature> pocket_;
};

// What a round takes from a square corner: the 3 x 3 square less a quarter disc of radius 3, 9 -
// 7.0686 = 1.9314.
constexpr double kWedgeR3 = 9 * (1 - kPi / 4);  // a round of radius 3 per unit length
constexpr double kWedgeC3 = 4.5;                 // a 3 x 3 chamfer per unit length

struct CutCase {
    const char* name;
    double x0, y0, x1, y1, removed;  // the pocket
    std::vector<tagGPosition> edges;  // middles of the edges blended
    double length;                    // their length in all
};

// A slot across the top leaves the far vertical edge as it was; a pocket
// that cuts the back top edge in two leaves two pieces that blend as one
// edge would, each ending on the pocket's wall.
TEST_F(PocketedBlock, RoundsAndChamfersAfterThePocket) {
    // The pockets reach past the block at y = -5 and 55, so they are open at the sides; removed
    // counts just the part inside. In the second case y runs from 40 to 50, giving 10 * 10 * 5 =
    // 500, and the back edge is left in pieces from 0 to 35 and from 45 to 80: middles 17.5 and
    // 62.5, 70 long together.
    const CutCase cases[] = {
        {"vertical edge after a slot across the top", 35, -5, 45, 55, 10 * 50 * 5, {{80, 0, 10}}, 20},
        {"both pieces of a cut edge", 35, 40, 45, 55, 10 * 10 * 5, {{17.5, 50, 20}, {62.5, 50, 20}}, 70},
    };
    for (const CutCase& c : cases) {
        for (bool round : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (round ? ": round" : ": chamfer"));
            // Each combination starts from its own cut block, so the edges are looked up after
            // this call.
            Cut(c.x0, c.y0, c.x1, c.y1, c.removed);
            std::vector<int> edges;
            for (const tagGPosition& m : c.edges) edges.push_back(EdgeAt(Body(), m.x, m.y, m.z));
            ComPtr<HostFeature> f;
            if (round) {
                f = Round({{{edges, 1.0, 3.0}}});
            } else {
                ChamferInputs in;
                in.type = 41;
                in.first = 3.0;
                in.sets = {edges};
                f = Chamfer(in);
            }
            RecomputeResult r = doc_->Recompute(f.Get());
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            EXPECT_EQ(r.featureError, 0);
            // The wedge area times the length is exact because each blended edge ends on planes
            // square to it: block faces or pocket walls. Chamfering both pieces, for example,
            // leaves 80000 - 500 - 4.5 * 70 = 79185.
            EXPECT_NEAR(BodyVolume(Body()), 80000 - c.removed - (round ? kWedgeR3 : kWedgeC3) * c.length, 1e-6);
            EXPECT_TRUE(ChamferValid(Body()));
        }
    }
}

}  // namespace
