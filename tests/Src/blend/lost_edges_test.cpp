// Edge sets stored as one compound path, through edits of the block's
// sketch: a set that lost some of its edges rounds or chamfers the ones
// still there, warns (579 for the round, 613 for the chamfer) and treats no
// other edge; a sketch line split by the host keeps the edges swept from it
// found in either piece, and a name stored before pieces were qualified
// still finds the whole side.

#include "round_fixture.h"

#include <tarnbrook/codes.h>

#include <algorithm>
#include <string>

using namespace roundfx;

namespace {

constexpr double kSqrt2 = 1.41421356237309504880;

// Area (or length) and centre of an entity.
struct Measure {
    double amount = 0;
    GM_vector_t centre{};
};
Measure MeasureOf(int entity) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    Measure m;
    double mass = 0;
    GM_TOPOL_eval_mass_props(1, &entity, 0.99, &o, &m.amount, &mass, &m.centre, nullptr, nullptr);
    return m;
}

// The unit normal of a planar face (zero for other faces).
GM_vector_t PlaneNormal(int face) {
    int surf = 0, cls = 0;
    GM_FACE_ask_surf(face, &surf);
    GM_ENTITY_ask_class(surf, &cls);
    GM_PLANE_sf_t sf{};
    if (cls != GM_CLASS_plane || GM_PLANE_ask(surf, &sf) != GM_ERR_OK) return GM_vector_t{};
    GM_logical_t same = 1;
    GM_FACE_ask_oriented_surf(face, &surf, &same);
    GM_vector_t n = sf.basis_set.axis;
    if (!same)
        for (double& c : n.coord) c = -c;
    return n;
}

std::vector<std::uint8_t> BytesOf(NmPath* path) {
    int length = 0;
    unsigned char* bytes = nullptr;
    std::vector<std::uint8_t> out;
    if (SUCCEEDED(NmGetPathBytes(path, &length, &bytes))) out.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    return out;
}

void ExpectNear(const GM_vector_t& v, double x, double y, double z, const char* what) {
    EXPECT_NEAR(v.coord[0], x, 1e-6) << what;
    EXPECT_NEAR(v.coord[1], y, 1e-6) << what;
    EXPECT_NEAR(v.coord[2], z, 1e-6) << what;
}

enum class Treatment { Round, Chamfer };

class LostEdges : public RoundScenario {
protected:
    // One stored path of the vertical edge at (40, 0) and the back top edge.
    std::vector<std::uint8_t> CornerAndBackEdges() {
        NmPath* compound = nullptr;
        NmCreateCompoundPath(&compound);
        for (int e : {EdgeAt(Body(), 40, 0, 5), EdgeAt(Body(), 20, 30, 10)}) {
            NmPath* path = nullptr;
            EXPECT_EQ(NmCreateEntityPath(e, Body(), doc_->Domain(), &path, nullptr, 0), S_OK);
            NmAddToCompoundPath(compound, path);
            NmFreePath(path);
        }
        std::vector<std::uint8_t> bytes = BytesOf(compound);
        NmFreePath(compound);
        return bytes;
    }

    // What a host selection of the stored bytes finds in the part now.
    HRESULT Resolve(const std::vector<std::uint8_t>& bytes, std::vector<int>* found) {
        auto sel = doc_->AddSelection({});
        sel->SetPath(bytes);
        TAG_LIST list;
        const HRESULT hr = sel->GetEntities(&list, nullptr, 0);
        found->clear();
        for (int i = 0; i < list.Count(); ++i)
            if (list[i]) found->push_back(list[i]);
        std::sort(found->begin(), found->end(), [](int a, int b) {
            return MeasureOf(a).centre.coord[2] < MeasureOf(b).centre.coord[2];
        });
        return hr;
    }

    // A round (r 2) or a chamfer (setbacks 2 and 2) of the stored set.
    ComPtr<HostFeature> Treat(Treatment t, const std::vector<std::uint8_t>& path) {
        if (t == Treatment::Round) {
            RoundSet set{{}, 1.0, 2.0};
            set.path = path;
            return Round({{set}});
        }
        auto f = doc_->AddFeature("Chamfer", 9, 11);
        table_ = NewMonikerTable();
        f->SetMonikerTable(table_.Get());
        auto args = std::make_unique<ArgTable>(10);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
        ArgTable::Ref type = ValueRef(43), first = ValueRef(2), second = ValueRef(2);
        args->Set(2, type.object, type.iid).Set(5, first.object, first.iid).Set(6, second.object, second.iid);
        auto sel = doc_->AddSelection({});
        sel->SetPath(path);
        selections_.push_back(sel);
        args->List(4, {{static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0}});
        f->SetRecompute("JMChamferFunction", std::move(args));
        return f;
    }

    void Regenerate(double volume) {
        RecomputeResult r = doc_->Regenerate(base_.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), volume, 1e-6);
    }

    // The faces of the part not in the list.
    std::vector<int> FacesBut(const std::vector<int>& before) {
        std::vector<int> out;
        for (int f : Ask(GM_BODY_ask_faces, Body()))
            if (std::find(before.begin(), before.end(), f) == before.end()) out.push_back(f);
        return out;
    }

    // Checks the one face a round or chamfer of a straight edge of length L
    // made: a quarter cylinder of area pi L or a flat of area 2 sqrt(2) L
    // whose outward normal is `out`, centred at `middle` along the edge.
    void ExpectTreatmentFace(Treatment t, int face, double length, const GM_vector_t& edgeMiddle,
                             const GM_vector_t& out) {
        const Measure m = MeasureOf(face);
        if (t == Treatment::Round) {
            EXPECT_NEAR(m.amount, kPi * length, 1e-6);
        } else {
            EXPECT_NEAR(m.amount, 2 * kSqrt2 * length, 1e-6);
            const GM_vector_t n = PlaneNormal(face);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(n.coord[i], out.coord[i], 1e-9);
        }
        // the face's centre lies inwards of the edge, along `out`, at the
        // middle of the edge's run
        double along = 0;
        for (int i = 0; i < 3; ++i) along += (m.centre.coord[i] - edgeMiddle.coord[i]) * out.coord[i];
        EXPECT_LT(along, 0.0);
        EXPECT_GT(along, -2.0);
        GM_vector_t off{};
        for (int i = 0; i < 3; ++i) off.coord[i] = m.centre.coord[i] - edgeMiddle.coord[i] - along * out.coord[i];
        EXPECT_NEAR(std::hypot(off.coord[0], off.coord[1], off.coord[2]), 0.0, 1e-6) << "centre off the edge's middle";
    }
};

const GM_vector_t kBackTopMiddle{{20, 30, 10}}, kBackTopOut{{0, 1 / kSqrt2, 1 / kSqrt2}};
const GM_vector_t kCornerMiddle{{40, 0, 5}}, kCornerOut{{1 / kSqrt2, -1 / kSqrt2, 0}};

// Item: an edit that takes one edge of the set away.
struct LossCase {
    const char* name;
    void (*edit)(HostProfile&);
    double baseVolume;
    // the edge still there
    GM_vector_t middle, out;
    double length;
};

void CutCornerOff(HostProfile& p) {
    p.Reshape(1, {0, 0, 0}, {35, 0, 0});
    p.InsertLineAfter(1, {35, 0, 0}, {40, 5, 0});
    p.Reshape(2, {40, 5, 0}, {40, 30, 0});
}

void BulgeBackOut(HostProfile& p) {
    ASSERT_TRUE(p.Remove(3));
    const int a = p.InsertLineAfter(2, {40, 30, 0}, {20, 40, 0});
    ASSERT_NE(p.InsertLineAfter(a, {20, 40, 0}, {0, 30, 0}), 0);
}

TEST_F(LostEdges, ASetThatLostAnEdgeTreatsTheOtherAndWarns) {
    const LossCase cases[] = {
        {"the corner (40, 0) cut off", CutCornerOff, 12000 - 125, kBackTopMiddle, kBackTopOut, 40},
        {"the back bulged out to (20, 40)", BulgeBackOut, 12000 + 2000, kCornerMiddle, kCornerOut, 10},
    };
    for (const LossCase& c : cases)
        for (Treatment t : {Treatment::Round, Treatment::Chamfer}) {
            SCOPED_TRACE(std::string(c.name) + (t == Treatment::Round ? ", round" : ", chamfer"));
            SetUp();
            const std::vector<std::uint8_t> stored = CornerAndBackEdges();
            auto feature = Treat(t, stored);
            ASSERT_EQ(doc_->Recompute(feature.Get()).status, S_OK);

            c.edit(*profile_);
            Regenerate(c.baseVolume);
            // the stored set finds the edge still there, and says it lost one
            std::vector<int> found;
            EXPECT_EQ(Resolve(stored, &found), S_PARTLY_FOUND);
            ASSERT_EQ(found.size(), 1u);
            const Measure edge = MeasureOf(found[0]);
            EXPECT_NEAR(edge.amount, c.length, 1e-9);
            ExpectNear(edge.centre, c.middle.coord[0], c.middle.coord[1], c.middle.coord[2], "edge found");
            const std::vector<int> before = Ask(GM_BODY_ask_faces, Body());

            RecomputeResult r = doc_->Recompute(feature.Get());
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            EXPECT_EQ(r.featureError, t == Treatment::Round ? 579 : 613);
            const double removed = t == Treatment::Round ? (4 - kPi) * c.length : 2 * c.length;
            EXPECT_NEAR(BodyVolume(Body()), c.baseVolume - removed, 1e-6);
            int valid = 0;
            EXPECT_EQ(GM_TEST_check_body(Body(), &valid), GM_ERR_OK);
            EXPECT_TRUE(valid);
            // one new face, on the edge still there: nothing moved elsewhere
            const std::vector<int> made = FacesBut(before);
            ASSERT_EQ(made.size(), 1u);
            ExpectTreatmentFace(t, made[0], c.length, c.middle, c.out);
        }
}

// Item: a notch cut into the front line. When the host keeps the piece
// next to the corner as split off the front line, the set finds both its
// edges; when it drew the piece as a new line, the corner edge is reported
// lost and only the back edge is treated.
TEST_F(LostEdges, NotchIntoTheFrontLineKeepsTheCornerEdgeWhenTheLineWasSplit) {
    for (bool split : {true, false})
        for (Treatment t : {Treatment::Round, Treatment::Chamfer}) {
            SCOPED_TRACE(std::string(split ? "split" : "new line") + (t == Treatment::Round ? ", round" : ", chamfer"));
            SetUp();
            const std::vector<std::uint8_t> stored = CornerAndBackEdges();
            auto feature = Treat(t, stored);
            ASSERT_EQ(doc_->Recompute(feature.Get()).status, S_OK);

            // the front line (element 1) keeps (0, 0)-(10, 0); a notch 5 deep
            // runs to x = 20; the piece (20, 0)-(40, 0) follows it
            if (split) {
                ASSERT_NE(profile_->SplitLine(1, {20, 0, 0}), 0);
                profile_->Reshape(1, {0, 0, 0}, {10, 0, 0});
            } else {
                profile_->Reshape(1, {0, 0, 0}, {10, 0, 0});
                ASSERT_NE(profile_->InsertLineAfter(1, {20, 0, 0}, {40, 0, 0}), 0);
            }
            int after = 1;
            const tagGPosition notch[] = {{10, 0, 0}, {10, 5, 0}, {20, 5, 0}, {20, 0, 0}};
            for (int i = 0; i < 3; ++i) after = profile_->InsertLineAfter(after, notch[i], notch[i + 1]);
            Regenerate(12000 - 500);

            std::vector<int> found;
            EXPECT_EQ(Resolve(stored, &found), split ? S_OK : S_PARTLY_FOUND);
            ASSERT_EQ(found.size(), split ? 2u : 1u);
            if (split) ExpectNear(MeasureOf(found[0]).centre, 40, 0, 5, "corner edge");
            ExpectNear(MeasureOf(found.back()).centre, 20, 30, 10, "back edge");
            const std::vector<int> before = Ask(GM_BODY_ask_faces, Body());

            RecomputeResult r = doc_->Recompute(feature.Get());
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            EXPECT_EQ(r.featureError, split ? 0 : (t == Treatment::Round ? 579 : 613));
            const double perLength = t == Treatment::Round ? 4 - kPi : 2;
            EXPECT_NEAR(BodyVolume(Body()), 11500 - perLength * (split ? 50 : 40), 1e-6);
            std::vector<int> made = FacesBut(before);
            ASSERT_EQ(made.size(), split ? 2u : 1u);
            std::sort(made.begin(), made.end(), [](int a, int b) {
                return MeasureOf(a).centre.coord[2] < MeasureOf(b).centre.coord[2];
            });
            if (split) ExpectTreatmentFace(t, made[0], 10, kCornerMiddle, kCornerOut);
            ExpectTreatmentFace(t, made.back(), 40, kBackTopMiddle, kBackTopOut);
        }
}

// A side-face name stored before split lines were named by their pieces (the
// bytes as an earlier document holds them) finds both pieces of the split
// front line; a path taken to one piece after the split finds that piece
// alone.
TEST_F(LostEdges, NameStoredBeforeTheSplitFindsEveryPiece) {
    int featureId = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(base_.Get()), &featureId), S_OK);
    // "TBNP", format 1, one term: a face by its own names, one name: the
    // block's side face of element 1.
    std::vector<std::uint8_t> stored = {'T', 'B', 'N', 'P', 1, 0, 1, 0};
    auto put32 = [&stored](std::int32_t v) {
        for (int i = 0; i < 4; ++i) stored.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    };
    put32(GM_CLASS_face);
    stored.insert(stored.end(), {0, 1, 0, 1, 0, 1});  // own names, one group, one name, generated
    put32(featureId);
    put32(NmRoleSideFace);
    put32(1);
    put32(0);
    std::vector<int> found;
    ASSERT_EQ(Resolve(stored, &found), S_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(MeasureOf(found[0]).amount, 400, 1e-6);

    const int piece = profile_->SplitLine(1, {25, 0, 0});
    ASSERT_NE(piece, 0);
    EXPECT_EQ(profile_->ParentOf(piece), 1);
    profile_->Reshape(1, {0, 0, 0}, {10, 0, 0});
    profile_->InsertLineAfter(1, {10, 0, 0}, {10, 5, 0});
    profile_->InsertLineAfter(profile_->LastKey(), {10, 5, 0}, {25, 5, 0});
    profile_->InsertLineAfter(profile_->LastKey(), {25, 5, 0}, {25, 0, 0});
    Regenerate(12000 - 750);

    ASSERT_EQ(Resolve(stored, &found), S_OK);
    ASSERT_EQ(found.size(), 2u);
    std::sort(found.begin(), found.end(), [](int a, int b) { return MeasureOf(a).centre.coord[0] < MeasureOf(b).centre.coord[0]; });
    const double areas[] = {100, 150}, centresX[] = {5, 32.5};
    for (int i = 0; i < 2; ++i) {
        const Measure m = MeasureOf(found[static_cast<size_t>(i)]);
        EXPECT_NEAR(m.amount, areas[i], 1e-6);
        ExpectNear(m.centre, centresX[i], 0, 5, "piece");
        ExpectNear(PlaneNormal(found[static_cast<size_t>(i)]), 0, -1, 0, "piece normal");
        // both pieces answer the front line's id
        int id = 0, n = 0;
        NmAskNameIds(found[static_cast<size_t>(i)], &id, 1, 1, nullptr, &n);
        EXPECT_EQ(id, 1);
    }
    // a path to the piece at x > 25 taken now finds that piece alone
    NmPath* path = nullptr;
    ASSERT_EQ(NmCreateEntityPath(found[1], Body(), doc_->Domain(), &path, nullptr, 0), S_OK);
    const std::vector<std::uint8_t> pieceBytes = BytesOf(path);
    NmFreePath(path);
    std::vector<int> alone;
    ASSERT_EQ(Resolve(pieceBytes, &alone), S_OK);
    EXPECT_EQ(alone, std::vector<int>{found[1]});
}

}  // namespace
