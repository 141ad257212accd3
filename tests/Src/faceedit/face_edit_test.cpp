// Move, rotate and offset of faces through the host stand-ins, as a host
// regenerates them: volumes worked out by hand, tags kept, input errors,
// dimension geometry, and failures that leave the part as it was.
#include <gtest/gtest.h>

#include <com/com.h>
#include <featsvc/featsvc.h>
#include <featutil/fu_hole.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/face_edit.h>
#include <tarnbrook/simplify.h>
#include "body_checks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <tarnbrook/codes.h>

#include "body_checks.h"

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<int> Faces(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

GM_vector_t Centre(int face) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double a = 0, m = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &face, 0.999, &o, &a, &m, &c, nullptr, nullptr);
    return c;
}

std::vector<int> SortedFaces(int body) {
    std::vector<int> f = Faces(body);
    std::sort(f.begin(), f.end());
    return f;
}

// The area of a face (its mass amount).
double FaceArea(int face) { return BodyVolume(face); }

// The face whose centre is nearest the point.
int FaceAt(int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    for (int f : Faces(body)) {
        const GM_vector_t c = Centre(f);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestD) bestD = d, best = f;
    }
    return best;
}

// A 40 x 30 x 10 block (A), with a through-all hole r = 3 at (20, 15) (B).
class FaceEdits : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = Extrusion("JMProtrusionFunction", false, {0, 0, 40, 30}, 13, 2, 10.0);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
    }

    // A slot x 15..25 across the top, 5 deep: the top in two halves
    // (10500).
    void AddSlot() {
        slot_ = Extrusion("JMCutoutFunction", true, {15, -1, 10, 32}, 13, 1, 5.0);
        ASSERT_EQ(doc_->Recompute(slot_.Get()).status, S_OK);
        ASSERT_NEAR(Volume(), 10500, 1e-6);
    }

    void AddHole() {
        hole_ = Extrusion("JMCutoutFunction", true, {20, 15, 3}, 16, 1, 0.0);
        ASSERT_EQ(doc_->Recompute(hole_.Get()).status, S_OK);
        ASSERT_NEAR(Volume(), 12000 - kPi * 90, 1e-6);
    }

    ComPtr<HostFeature> Extrusion(const char* function, bool target, const std::vector<double>& loop, int extent,
                                  int side, double distance) {
        auto f = doc_->AddFeature(function, 1, 13);
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, target ? 10.0 : 0.0}, {0, 0, 1}, {1, 0, 0}));
        const double z = target ? 10.0 : 0.0;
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
        args->Value(3, extent).Value(4, side);
        if (extent == 13) args->Value(6, distance);
        f->SetRecompute(function, std::move(args));
        return f;
    }

    // C: the block with its vertical edge at (40, 0) rounded r = 2 by the
    // round feature (11991.416, 7 faces).
    void AddRound() {
        AddRoundOn({EdgeNear(Body(), 40, 0, 5)});
        ASSERT_NEAR(Volume(), 12000 - 10 * (4 - kPi), 1e-6);
        ASSERT_EQ(Faces(Body()).size(), 7u);
    }

    // The edges rounded r = 2 by one round feature.
    void AddRoundOn(const std::vector<int>& edges) {
        auto a = std::make_unique<ArgTable>(13);
        a->Set(1, block_->GetUnknown(), IJFeature::iid);
        auto radius = doc_->AddValue(2.0), kind = doc_->AddValue(1.0);
        values_.push_back(radius);
        values_.push_back(kind);
        a->List(2, {{Selection(edges), IJTopoProxy::iid, 0}});
        a->List(3, {{static_cast<IJValue*>(kind.Get()), IJValue::iid, 0}});
        a->List(4, {{static_cast<IJValue*>(radius.Get()), IJValue::iid, 0}});
        a->List(5, {}).List(6, {}).List(7, {}).List(8, {}).List(9, {});
        round_ = doc_->AddFeature("JMRoundFunction", 10, 13);
        a->Set(0, round_->GetUnknown(), IJFeature::iid);
        round_->SetRecompute("JMRoundFunction", std::move(a));
        ASSERT_EQ(doc_->Recompute(round_.Get()).status, S_OK);
    }

    // The edge whose middle is nearest the point.
    static int EdgeNear(int body, double x, double y, double z) {
        int n = 0;
        GM_tag_t* a = nullptr;
        std::vector<int> edges;
        if (GM_BODY_ask_edges(body, &n, &a) == GM_ERR_OK && a) edges.assign(a, a + n);
        GM_MEMORY_free(a);
        int best = 0;
        double bestD = 1e300;
        for (int e : edges) {
            GM_tag_t curve = 0;
            GM_interval_t t{};
            GM_vector_t p{};
            if (GM_EDGE_ask_curve(e, &curve) || GM_EDGE_find_interval(e, &t) ||
                GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p))
                continue;
            const double d = std::hypot(p.coord[0] - x, p.coord[1] - y, p.coord[2] - z);
            if (d < bestD) bestD = d, best = e;
        }
        return best;
    }

    IUnknown* Selection(const std::vector<int>& entities) {
        auto s = doc_->AddSelection(entities);
        selections_.push_back(s);
        return static_cast<IJTopoProxy*>(s.Get());
    }
    // A selection that keeps the stored path of the entities (one path to
    // each, as one selection) and finds them again by it.
    IUnknown* StoredSelection(const std::vector<int>& entities) {
        NmPath* compound = nullptr;
        EXPECT_EQ(NmCreateCompoundPath(&compound), S_OK);
        for (int e : entities) {
            NmPath* path = nullptr;
            EXPECT_EQ(NmCreateEntityPath(e, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
            NmAddToCompoundPath(compound, path);
            NmFreePath(path);
        }
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(compound, &length, &bytes), S_OK);
        auto s = doc_->AddSelection({});
        s->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
        NmFreePathBytes(bytes);
        NmFreePath(compound);
        selections_.push_back(s);
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Point(double x, double y, double z) {
        auto p = doc_->AddPoint(tagGPosition{x, y, z});
        points_.push_back(p);
        return static_cast<IJPoint*>(p.Get());
    }

    // A move feature's inputs: type 2 along the face's own normal by
    // distance unless the test changes them.
    std::unique_ptr<ArgTable> MoveArgs(const std::vector<int>& entities, double distance) {
        auto args = std::make_unique<ArgTable>(20);
        args->Set(1, block_->GetUnknown(), IJFeature::iid);
        args->Set(2, Selection(entities), IJTopoProxy::iid);
        args->Value(6, distance).Value(7, 186).Value(8, 2).Value(9, 5).Value(12, 7);
        return args;
    }
    std::unique_ptr<ArgTable> RotateArgs(const std::vector<int>& entities, double degrees) {
        auto args = std::make_unique<ArgTable>(15);
        args->Set(1, block_->GetUnknown(), IJFeature::iid);
        args->Set(2, Selection(entities), IJTopoProxy::iid);
        args->Set(3, Point(40, 0, 0), IJPoint::iid).Set(4, Point(40, 30, 0), IJPoint::iid);
        args->Value(6, degrees * kPi / 180).Value(7, 186).Value(8, 1).Value(9, 5);
        return args;
    }
    std::unique_ptr<ArgTable> OffsetArgs(const std::vector<int>& entities, double distance) {
        auto args = std::make_unique<ArgTable>(15);
        args->Set(1, block_->GetUnknown(), IJFeature::iid);
        args->Set(2, Selection(entities), IJTopoProxy::iid);
        args->Value(4, 20).Value(5, distance).Value(9, 0);
        return args;
    }

    RecomputeResult Edit(const char* function, std::unique_ptr<ArgTable> args, const char* name = "edit") {
        auto f = doc_->AddFeature(name, 1, 1);
        // the feature object of the inputs is the feature that runs them
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(function, std::move(args));
        edits_.push_back(f);
        return doc_->Recompute(f.Get());
    }

    int Body() const { return doc_->Part()->Body(); }
    double Volume() const { return BodyVolume(Body()); }

    // A new document with the block A alone, for the next row of a table;
    // the last one stays open until the test ends.
    void Renew() {
        spent_.push_back(doc_);
        SetUp();
    }

    // E: A with a 10 x 10 x 5 pocket at x in [15, 25], y in [10, 20]
    // (11500, 11 faces).
    void AddPocket() {
        pocket_ = Extrusion("JMCutoutFunction", true, {15, 10, 10, 10}, 13, 1, 5.0);
        ASSERT_EQ(doc_->Recompute(pocket_.Get()).status, S_OK);
        ASSERT_NEAR(Volume(), 11500.0, 1e-6);
        ASSERT_EQ(Faces(Body()).size(), 11u);
    }

    std::vector<ComPtr<HostDocument>> spent_;
    ComPtr<HostFeature> pocket_;
    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_, hole_, round_, slot_;
    std::vector<ComPtr<HostValue>> values_;
    std::vector<ComPtr<HostFeature>> edits_;
    std::vector<ComPtr<HostProfile>> profiles_;
    std::vector<ComPtr<HostBodyOwner>> owners_;
    std::vector<ComPtr<HostSelection>> selections_;
    std::vector<ComPtr<HostPoint>> points_;
};

struct Snapshot {
    double volume;
    std::vector<int> faces;
};

}  // namespace

// The top face moved along its own normal: 18000, six faces, its tag kept;
// sense 8 moves it down.
TEST_F(FaceEdits, TopFaceMovedAlongItsNormal) {
    const int top = FaceAt(Body(), 20, 15, 10);
    const std::vector<int> before = Faces(Body());
    RecomputeResult r = Edit("QXMoveFaceAssocFunction", MoveArgs({top}, 5.0));
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.postings, 1);
    EXPECT_NEAR(Volume(), 18000.0, 1e-6);
    EXPECT_EQ(Faces(Body()), before);
    EXPECT_NEAR(Centre(top).coord[2], 15.0, 1e-9);
    auto down = MoveArgs({top}, 5.0);
    down->Value(12, 8);
    ASSERT_EQ(Edit("QXMoveFaceAssocFunction", std::move(down)).status, S_OK);
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
}

// Directions and measured distances of the four move types.
TEST_F(FaceEdits, MoveTypesAndMeasuredDistances) {
    struct Case {
        const char* what;
        std::function<void(ArgTable&)> inputs;
        double volume;
    };
    const std::vector<Case> cases = {
        {"type 1 between two points, distance 3",
         [&](ArgTable& a) {
             a.Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid).Set(11, Point(0, 0, 1), IJPoint::iid);
             a.Value(6, 3).Set(3, Point(0, 0, 10), IJPoint::iid);
         },
         15600},
        {"type 3 along a line, measured 4",
         [&](ArgTable& a) {
             auto line = doc_->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
             a.Value(8, 3).Set(5, static_cast<IJLine*>(line.Get()), IJLine::iid);
             a.Set(3, Point(1, 1, 10), IJPoint::iid).Set(4, Point(7, 3, 14), IJPoint::iid).Absent(6);
         },
         16800},
        {"measured 4 plus 1",
         [&](ArgTable& a) {
             auto line = doc_->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
             a.Value(8, 3).Set(5, static_cast<IJLine*>(line.Get()), IJLine::iid);
             a.Set(3, Point(1, 1, 10), IJPoint::iid).Set(4, Point(7, 3, 14), IJPoint::iid).Absent(6);
             a.Value(13, 1).Value(14, 9);
         },
         18000},
        {"measured 4 minus 1",
         [&](ArgTable& a) {
             auto line = doc_->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
             a.Value(8, 3).Set(5, static_cast<IJLine*>(line.Get()), IJLine::iid);
             a.Set(3, Point(1, 1, 10), IJPoint::iid).Set(4, Point(7, 3, 14), IJPoint::iid).Absent(6);
             a.Value(13, 1).Value(14, 10);
         },
         15600},
        {"type 4 between points along a plane's normal; sense 8 does not turn it",
         [&](ArgTable& a) {
             auto plane = doc_->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
             a.Value(8, 4).Set(5, static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
             a.Set(3, Point(5, 5, 10), IJPoint::iid).Set(4, Point(9, 2, 13), IJPoint::iid).Absent(6);
             a.Value(12, 8);
         },
         15600},
        {"distance 0: the identity", [&](ArgTable& a) { a.Value(6, 0); }, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double before = Volume();
        const int top = FaceAt(Body(), 20, 15, before / 1200);
        auto args = MoveArgs({top}, 0.0);
        c.inputs(*args);
        RecomputeResult r = Edit("QXMoveFaceAssocFunction", std::move(args));
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(Volume(), c.volume, 1e-6);
        EXPECT_EQ(Faces(Body()).size(), 6u);
        // back to the block for the next row
        const int now = FaceAt(Body(), 20, 15, c.volume / 1200);
        ASSERT_EQ(Edit("QXMoveFaceAssocFunction", MoveArgs({now}, 10.0 - c.volume / 1200)).status, S_OK);
        ASSERT_NEAR(Volume(), 12000.0, 1e-6);
    }
}

// A whole body selected moves as a body: every tag and the volume stay.
TEST_F(FaceEdits, AWholeBodyMovesWithEveryTag) {
    const std::vector<int> before = Faces(Body());
    auto args = MoveArgs({Body()}, 5.0);
    args->Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid).Set(11, Point(1, 0, 0), IJPoint::iid);
    args->Set(3, Point(0, 0, 0), IJPoint::iid);
    ASSERT_EQ(Edit("QXMoveFaceAssocFunction", std::move(args)).status, S_OK);
    EXPECT_EQ(Faces(Body()), before);
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    const GM_box_t box = BodyBox(Body());
    EXPECT_NEAR(box.coord[0], 5.0, 1e-9);
    EXPECT_NEAR(box.coord[3], 45.0, 1e-9);
}

// The hole of B moved 5 along x and its wall offset by 1 (r = 2) and -1
// (r = 4); the hole face keeps its tag.
TEST_F(FaceEdits, HoleMovedAndOffset) {
    AddHole();
    const int wall = FaceAt(Body(), 20, 15, 5);
    auto move = MoveArgs({wall}, 5.0);
    move->Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid).Set(11, Point(1, 0, 0), IJPoint::iid);
    move->Set(3, Point(20, 15, 5), IJPoint::iid);
    ASSERT_EQ(Edit("QXMoveFaceAssocFunction", std::move(move)).status, S_OK);
    EXPECT_NEAR(Volume(), 12000 - kPi * 90, 1e-6);
    EXPECT_NEAR(Centre(wall).coord[0], 25.0, 1e-6);
    ASSERT_EQ(Edit("QXFaceOffsetAssocFunction", OffsetArgs({wall}, 1.0)).status, S_OK);
    EXPECT_NEAR(Volume(), 12000 - kPi * 40, 1e-6);
    auto back = OffsetArgs({wall}, 2.0);
    back->Value(4, 192);
    ASSERT_EQ(Edit("QXFaceOffsetAssocFunction", std::move(back)).status, S_OK);
    EXPECT_NEAR(Volume(), 12000 - kPi * 160, 1e-6);
    EXPECT_EQ(Faces(Body()).size(), 7u);
}

// The x = 40 face turned about its bottom edge: +10 deg adds a wedge, -10
// deg takes one away, and an axis line drawn the other way (sense 4) turns
// the same angle the other way.
TEST_F(FaceEdits, SideFaceRotated) {
    const double wedge = 0.5 * 10 * 10 * std::tan(10 * kPi / 180) * 30;
    const int side = FaceAt(Body(), 40, 15, 5);
    ASSERT_EQ(Edit("QXFaceRotateAssocFunction", RotateArgs({side}, 10)).status, S_OK);
    EXPECT_NEAR(Volume(), 12000 + wedge, 1e-6);
    EXPECT_NEAR(12000 + wedge, 12264.490, 1e-3);
    ASSERT_EQ(Edit("QXFaceRotateAssocFunction", RotateArgs({side}, -20)).status, S_OK);
    EXPECT_NEAR(Volume(), 12000 - wedge, 1e-6);
    auto line = doc_->AddSegment(tagGPosition{40, 0, 0}, tagGPosition{40, 30, 0});
    auto args = RotateArgs({side}, -10);
    args->Value(8, 2).Set(5, static_cast<IJLine*>(line.Get()), IJLine::iid).Value(10, 4);
    ASSERT_EQ(Edit("QXFaceRotateAssocFunction", std::move(args)).status, S_OK);
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    EXPECT_EQ(Faces(Body()).size(), 6u);
}

// Offsets by a value on either side, and measured from a point to a target.
TEST_F(FaceEdits, TopFaceOffset) {
    const int top = FaceAt(Body(), 20, 15, 10);
    ASSERT_EQ(Edit("QXFaceOffsetAssocFunction", OffsetArgs({top}, 5.0)).status, S_OK);
    EXPECT_NEAR(Volume(), 18000.0, 1e-6);
    auto down = OffsetArgs({top}, 10.0);
    down->Value(4, 192);
    ASSERT_EQ(Edit("QXFaceOffsetAssocFunction", std::move(down)).status, S_OK);
    EXPECT_NEAR(Volume(), 6000.0, 1e-6);
    // measured: from a point 7 above the top face to the face, plus 1: 8
    auto measured = OffsetArgs({top}, 0.0);
    measured->Absent(5).Set(3, Point(20, 15, 12), IJPoint::iid).Set(6, Selection({top}), IJTopoProxy::iid);
    measured->Value(7, 1).Value(8, 20);
    ASSERT_EQ(Edit("QXFaceOffsetAssocFunction", std::move(measured)).status, S_OK);
    EXPECT_NEAR(Volume(), 40 * 30 * 13.0, 1e-6);
}

// The edges an offset remakes are named from the tokens of the edges they
// came from: bound names of the offset feature, one each, that a
// regeneration gives again.
TEST_F(FaceEdits, OffsetEdgesNamedByTheirOriginalsTokens) {
    const int top = FaceAt(Body(), 20, 15, 10);
    auto args = OffsetArgs({top}, 5.0);
    auto offset = doc_->AddFeature("offset", 1, 1);
    args->Set(0, offset->GetUnknown(), IJFeature::iid);
    offset->SetRecompute("QXFaceOffsetAssocFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(offset.Get()).status, S_OK);
    EXPECT_NEAR(Volume(), 18000.0, 1e-6);
    int offsetId = 0;
    ASSERT_EQ(NmGetFeatureId(offset->GetUnknown(), &offsetId), S_OK);

    auto topEdgeNames = [&] {
        int n = 0;
        GM_tag_t* edges = nullptr;
        std::vector<int> ids;
        GM_FACE_ask_edges(FaceAt(Body(), 20, 15, 15), &n, &edges);
        for (int i = 0; i < n; ++i) {
            int kind = 0, id = 0, feature = 0, count = 0;
            NmAskNameKind(edges[i], &kind);
            EXPECT_EQ(kind, NmRoleBound);
            NmAskFeatureIds(edges[i], &feature, 1, 1, nullptr, &count);
            EXPECT_EQ(feature, offsetId);
            NmAskNameIds(edges[i], &id, 1, 1, nullptr, &count);
            ids.push_back(id);
        }
        GM_MEMORY_free(edges);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<int> named = topEdgeNames();
    ASSERT_EQ(named.size(), 4u);
    EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end());
    ASSERT_EQ(doc_->Regenerate(offset.Get()).status, S_OK);
    EXPECT_NEAR(Volume(), 18000.0, 1e-6);
    EXPECT_EQ(topEdgeNames(), named);
}

// Edits that would turn the part inside out fail and leave it as it was.
TEST_F(FaceEdits, AFailingEditLeavesThePart) {
    const int top = FaceAt(Body(), 20, 15, 10);
    const Snapshot s{Volume(), Faces(Body())};
    auto down = MoveArgs({top}, 12.0);
    down->Value(12, 8);
    std::vector<std::unique_ptr<ArgTable>> edits;
    edits.push_back(std::move(down));
    const char* functions[] = {"QXMoveFaceAssocFunction", "QXFaceOffsetAssocFunction", "QXFaceOffsetAssocFunction"};
    auto through = OffsetArgs({top}, 10.0);
    through->Value(4, 192);
    edits.push_back(std::move(through));
    edits.push_back(OffsetArgs({top}, -15.0));
    for (std::size_t i = 0; i < edits.size(); ++i) {
        RecomputeResult r = Edit(functions[i], std::move(edits[i]));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(Volume(), s.volume, 1e-9);
        EXPECT_EQ(Faces(Body()), s.faces);
    }
}

// Input errors of the move, each posted once with the part unchanged.
TEST_F(FaceEdits, MoveInputErrors) {
    const int top = FaceAt(Body(), 20, 15, 10);
    struct Case {
        int error;
        std::function<void(ArgTable&)> change;
    };
    const std::vector<Case> cases = {
        {15, [](ArgTable& a) { a.Absent(1); }},
        {4201, [](ArgTable& a) { a.Absent(2); }},
        {4210, [](ArgTable& a) { a.Absent(8); }},
        {4202, [](ArgTable& a) { a.Absent(7); }},
        {4203, [](ArgTable& a) { a.Absent(9); }},
        {4209, [](ArgTable& a) { a.Absent(6); }},
        {4213, [](ArgTable& a) { a.Value(9, 4); }},
        {4212, [](ArgTable& a) { a.Value(7, 185); }},
        {4213, [](ArgTable& a) { a.Value(12, 9); }},
        {4211, [&](ArgTable& a) { a.Set(2, Selection({}), IJTopoProxy::iid); }},
        {4226, [&](ArgTable& a) { a.Set(2, Selection({Body(), top}), IJTopoProxy::iid); }},
        {4204, [](ArgTable& a) { a.Value(8, 1); }},
        {4205, [&](ArgTable& a) { a.Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid); }},
        {4230, [](ArgTable& a) { a.Value(8, 3); }},
        {4229, [&](ArgTable& a) {
             auto plane = doc_->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
             a.Value(8, 4).Set(5, static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
         }},
        {4231, [&](ArgTable& a) {
             a.Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid).Set(11, Point(0, 0, 1), IJPoint::iid);
         }},
    };
    const Snapshot s{Volume(), Faces(Body())};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto args = MoveArgs({top}, 5.0);
        c.change(*args);
        RecomputeResult r = Edit("QXMoveFaceAssocFunction", std::move(args));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(Volume(), s.volume, 1e-9);
        EXPECT_EQ(Faces(Body()), s.faces);
    }
}

// D: a 10 x 10 x 5 boss on the block at x, y in [10, 20]; its five faces
// moved by (5, 0, 0) (type 1) give 12500 again with the boss at x in
// [15, 25], every face keeping its tag.
TEST_F(FaceEdits, BossFacesMovedTogether) {
    auto boss = Extrusion("JMProtrusionFunction", true, {10, 10, 10, 10}, 13, 2, 5.0);
    ASSERT_EQ(doc_->Recompute(boss.Get()).status, S_OK);
    ASSERT_NEAR(Volume(), 12500.0, 1e-6);
    const std::vector<int> before = SortedFaces(Body());
    ASSERT_EQ(before.size(), 11u);
    const std::vector<int> faces = {FaceAt(Body(), 10, 15, 12.5), FaceAt(Body(), 20, 15, 12.5),
                                    FaceAt(Body(), 15, 10, 12.5), FaceAt(Body(), 15, 20, 12.5),
                                    FaceAt(Body(), 15, 15, 15)};
    auto args = MoveArgs(faces, 5.0);
    args->Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid).Set(11, Point(1, 0, 0), IJPoint::iid);
    args->Set(3, Point(0, 0, 0), IJPoint::iid);
    RecomputeResult r = Edit("QXMoveFaceAssocFunction", std::move(args));
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(Volume(), 12500.0, 1e-6);
    EXPECT_EQ(SortedFaces(Body()), before);
    EXPECT_NEAR(Centre(faces[0]).coord[0], 15.0, 1e-9);
    EXPECT_NEAR(Centre(faces[1]).coord[0], 25.0, 1e-9);
    EXPECT_NEAR(Centre(faces[4]).coord[0], 20.0, 1e-9);
    EXPECT_NEAR(Centre(faces[4]).coord[2], 15.0, 1e-9);
}

// Input errors of the rotate and the offset, each posted once with the part
// unchanged.
TEST_F(FaceEdits, RotateAndOffsetInputErrors) {
    const int top = FaceAt(Body(), 20, 15, 10), side = FaceAt(Body(), 40, 15, 5);
    struct Case {
        const char* function;
        int error;
        std::function<void(ArgTable&)> change;
    };
    const char* const rotate = "QXFaceRotateAssocFunction";
    const char* const offset = "QXFaceOffsetAssocFunction";
    const std::vector<Case> cases = {
        {rotate, 15, [](ArgTable& a) { a.Absent(1); }},
        {rotate, 4501, [](ArgTable& a) { a.Absent(2); }},
        {rotate, 4507, [](ArgTable& a) { a.Absent(8); }},
        {rotate, 4202, [](ArgTable& a) { a.Absent(7); }},
        {rotate, 4203, [](ArgTable& a) { a.Absent(9); }},
        {rotate, 4506, [](ArgTable& a) { a.Absent(6); }},
        {rotate, 4213, [](ArgTable& a) { a.Value(9, 193); }},
        {rotate, 4212, [](ArgTable& a) { a.Value(7, 185); }},
        {rotate, 4226, [&](ArgTable& a) { a.Set(2, Selection({Body(), side}), IJTopoProxy::iid); }},
        {rotate, 4502, [](ArgTable& a) { a.Absent(3); }},
        {rotate, 4503, [](ArgTable& a) { a.Absent(4); }},
        {rotate, 4504, [](ArgTable& a) { a.Value(8, 2); }},
        {offset, 15, [](ArgTable& a) { a.Absent(1); }},
        {offset, 4201, [](ArgTable& a) { a.Absent(2); }},
        {offset, 4651, [](ArgTable& a) { a.Absent(4); }},
        {offset, 4213, [](ArgTable& a) { a.Absent(9); }},
        {offset, 4652, [&](ArgTable& a) { a.Set(3, Point(0, 0, 20), IJPoint::iid); }},
        {offset, 4209, [](ArgTable& a) { a.Absent(5); }},
        {offset, 4213, [](ArgTable& a) { a.Value(4, 21); }},
        {offset, 4211, [&](ArgTable& a) { a.Set(2, Selection({}), IJTopoProxy::iid); }},
        {offset, 4654, [&](ArgTable& a) {
             a.Set(3, Point(0, 0, 20), IJPoint::iid).Set(6, Selection({top, side}), IJTopoProxy::iid);
         }},
    };
    const Snapshot s{Volume(), Faces(Body())};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.error));
        auto args = c.function == rotate ? RotateArgs({side}, 10.0) : OffsetArgs({top}, 5.0);
        c.change(*args);
        RecomputeResult r = Edit(c.function, std::move(args));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(Volume(), s.volume, 1e-9);
        EXPECT_EQ(Faces(Body()), s.faces);
    }
}

// A wrong number of inputs: one empty record through the recompute entries,
// nothing through the dimension entries.
TEST_F(FaceEdits, WrongInputCounts) {
    struct Entry {
        decltype(&QXMoveFaceAssocFunction) function;
        int count;
        int postings;
    };
    const Entry entries[] = {
        {QXMoveFaceAssocFunction, 19, 1},          {QXMoveFaceAssocFunction, 21, 1},
        {QXMoveFaceAutoDimAssocFunction, 21, 0},   {QXFaceRotateAssocFunction, 14, 1},
        {QXRotateFaceAutoDimAssocFunction, 16, 0}, {QXFaceOffsetAssocFunction, 16, 1},
        {QXFaceOffsetAutoDimAssocFunction, 14, 0},
    };
    for (const Entry& e : entries) {
        FsClearPostings();
        ArgTable args(e.count);
        args.Set(0, block_->GetUnknown(), IJFeature::iid);
        auto output = ComMake<HostOutput>();
        EXPECT_EQ(e.function(e.count, args.Data(), nullptr, output.Get(), nullptr, nullptr), JM_E_RECOMPUTE_FAILED);
        auto posts = FsGetPostings();
        ASSERT_EQ(static_cast<int>(posts.size()), e.postings);
        if (e.postings) {
            EXPECT_EQ(posts[0].featureError, kFeatureErrorGeneric);
        }
    }
}

// The dimension entries place their dimension and change nothing.
TEST_F(FaceEdits, DimensionsOfMoveRotateAndOffset) {
    const int top = FaceAt(Body(), 20, 15, 10), side = FaceAt(Body(), 40, 15, 5);
    const Snapshot s{Volume(), Faces(Body())};
    FsClearPostings();
    auto output = ComMake<HostOutput>();
    {
        auto dim = doc_->AddLineDimension();
        auto args = MoveArgs({top}, 5.0);
        args->Set(0, static_cast<IJLine*>(dim.Get()), IJLine::iid);
        ASSERT_EQ(QXMoveFaceAutoDimAssocFunction(20, args->Data(), nullptr, output.Get(), nullptr, nullptr), S_OK);
        ASSERT_TRUE(dim->HasLine() && dim->HasPlane());
        EXPECT_NEAR(dim->Line().direction[2], 1.0, 1e-12);
        EXPECT_NEAR(dim->Line().end - dim->Line().start, 5.0, 1e-12);
        EXPECT_NEAR(dim->Line().origin[2], 10.0, 1e-9);
        EXPECT_NEAR(dim->Plane().xDirection[2], 1.0, 1e-12);
        EXPECT_NEAR(dim->Plane().normal[2], 0.0, 1e-12);
    }
    // the arc runs from the face's point to where it turns; for a negative
    // angle its ends are swapped, so it still sweeps 10 deg forwards
    double facePoint = 0.0;
    for (double degrees : {10.0, -10.0}) {
        auto arc = doc_->AddArc();
        auto args = RotateArgs({side}, degrees);
        args->Set(0, static_cast<IJArc*>(arc.Get()), IJArc::iid);
        ASSERT_EQ(QXRotateFaceAutoDimAssocFunction(15, args->Data(), nullptr, output.Get(), nullptr, nullptr), S_OK);
        ASSERT_TRUE(arc->HasArc() && arc->HasPlane());
        const HostArcRecord& a = arc->Arc();
        EXPECT_NEAR(a.center[0], 40.0, 1e-9);  // on the axis
        EXPECT_NEAR(a.center[2], 0.0, 1e-9);
        EXPECT_NEAR(std::remainder(a.endAngle - a.startAngle, 2 * kPi), 10 * kPi / 180, 1e-9);
        if (degrees > 0) {
            facePoint = a.startAngle;
        } else {
            EXPECT_NEAR(std::remainder(a.endAngle - facePoint, 2 * kPi), 0.0, 1e-9);
        }
    }
    {
        auto dim = doc_->AddLineDimension();
        auto args = OffsetArgs({top}, 4.0);
        args->Set(0, static_cast<IJLine*>(dim.Get()), IJLine::iid);
        ASSERT_EQ(QXFaceOffsetAutoDimAssocFunction(15, args->Data(), nullptr, output.Get(), nullptr, nullptr), S_OK);
        EXPECT_NEAR(dim->Line().end - dim->Line().start, 4.0, 1e-12);
        EXPECT_NEAR(dim->Plane().xDirection[2], 1.0, 1e-12);
    }
    EXPECT_TRUE(FsGetPostings().empty());
    EXPECT_NEAR(Volume(), s.volume, 1e-9);
    EXPECT_EQ(Faces(Body()), s.faces);
}

// The approximate move along a path: along the tangent at the start, from
// either end; a start on no vertex writes nothing.
TEST(MoveAlongPath, ApproximatePointAlongTheStartTangent) {
    auto doc = HostDocument::Create();
    const GM_vector_t pts[3] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    int n = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &e), GM_ERR_OK);
    TAG_LIST edges;
    for (int i = 0; i < n; ++i) edges.Add(e[i]);
    GM_MEMORY_free(e);
    struct Case {
        tagGPosition start;
        tagGPosition expected;
    } cases[] = {{{0, 0, 0}, {15, 0, 0}}, {{10, 10, 0}, {10, -5, 0}}, {{5, 5, 5}, {-1, -1, -1}}};
    for (const Case& c : cases) {
        tagGPosition out{-1, -1, -1};
        EXPECT_EQ(QXGetDataForMoveAlongPathApproximately(&edges, &c.start, 15.0, &out), 0);
        EXPECT_NEAR(out.x, c.expected.x, 1e-9);
        EXPECT_NEAR(out.y, c.expected.y, 1e-9);
        EXPECT_NEAR(out.z, c.expected.z, 1e-9);
    }
}

// Along the path (0,0,0)-(10,0,0)-(10,10,0) itself: 15 from the first end
// reaches (10, 5, 0) and the transform carries x onto y there; from the far
// end 15 walks back to (5, 0, 0), carrying -y onto -x; a start inside the
// path counts from its place on it; distance 0 is the start itself; a
// distance that leaves the path fails with the feature error set.
TEST(MoveAlongPath, ExactPointAndTransformAlongThePath) {
    auto doc = HostDocument::Create();
    const GM_vector_t pts[3] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    int n = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &e), GM_ERR_OK);
    TAG_LIST edges;
    for (int i = 0; i < n; ++i) edges.Add(e[i]);
    GM_MEMORY_free(e);
    struct Case {
        tagGPosition start;
        double distance;
        tagGPosition expected;
        tagGUnitVector from, to;  // a direction the transform carries onto another
    } cases[] = {
        {{0, 0, 0}, 15, {10, 5, 0}, {1, 0, 0}, {0, 1, 0}},
        {{10, 10, 0}, 15, {5, 0, 0}, {0, -1, 0}, {-1, 0, 0}},
        {{10, 3, 0}, 2, {10, 5, 0}, {0, 1, 0}, {0, 1, 0}},
        {{10, 5, 0}, -3, {10, 2, 0}, {0, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, 0, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        GTransform t{};
        tagGPosition at{-1, -1, -1};
        int error = 0;
        ASSERT_EQ(QXGetDataForMoveAlongPath(&edges, c.start, c.distance, &t, &error, false, &at, 0), S_OK);
        EXPECT_NEAR(at.x, c.expected.x, 1e-6);
        EXPECT_NEAR(at.y, c.expected.y, 1e-6);
        EXPECT_NEAR(at.z, c.expected.z, 1e-6);
        const tagGPosition moved = McTransformPosition(t, c.start);
        EXPECT_NEAR(moved.x, c.expected.x, 1e-6);
        EXPECT_NEAR(moved.y, c.expected.y, 1e-6);
        const tagGUnitVector turned = McTransformUnitVector(t, c.from);
        EXPECT_NEAR(turned.x, c.to.x, 1e-6);
        EXPECT_NEAR(turned.y, c.to.y, 1e-6);
        EXPECT_NEAR(turned.z, c.to.z, 1e-6);
        tagGPosition only{-1, -1, -1};
        EXPECT_EQ(QXGetDataForMoveAlongPath(&edges, c.start, c.distance, nullptr, &error, true, &only, 0), S_OK);
        EXPECT_NEAR(only.y, c.expected.y, 1e-6);
    }
    for (double beyond : {25.0, -1.0, std::nan("")}) {
        GTransform t{};
        int error = 0;
        EXPECT_EQ(QXGetDataForMoveAlongPath(&edges, {0, 0, 0}, beyond, &t, &error, false, nullptr, 0), E_FAIL);
        EXPECT_NE(error, 0);
    }
}

// Faces that are all the faces of one body turn that body whole; a face of
// another body beside them is left out. A body selected for an offset
// stands for all its faces; a face of another body beside it is left out.
TEST_F(FaceEdits, WholeBodiesAmongSelectedFaces) {
    GM_tag_t other = 0;
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &other), GM_ERR_OK);
    GM_tag_t t = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{100, 0, 0}}, &t), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(other, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
    const GM_box_t otherBox = BodyBox(other);
    std::vector<int> selection = Faces(Body());
    std::vector<int> sorted = selection;
    std::sort(sorted.begin(), sorted.end());
    selection.push_back(Faces(other).front());
    ASSERT_EQ(Edit("QXFaceRotateAssocFunction", RotateArgs(selection, 90)).status, S_OK);
    std::vector<int> after = Faces(Body());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, sorted);
    EXPECT_NEAR(Volume(), 12000.0, 1e-6);
    const GM_box_t turned = BodyBox(Body());  // a quarter turn about y: x in [40, 50], z in [0, 40]
    EXPECT_NEAR(turned.coord[0], 40.0, 1e-6);
    EXPECT_NEAR(turned.coord[3], 50.0, 1e-6);
    EXPECT_NEAR(turned.coord[2], 0.0, 1e-6);
    EXPECT_NEAR(turned.coord[5], 40.0, 1e-6);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(BodyBox(other).coord[k], otherBox.coord[k], 1e-12);

    ASSERT_EQ(Edit("QXFaceOffsetAssocFunction", OffsetArgs({Body(), Faces(other).front()}, 1.0)).status, S_OK);
    EXPECT_NEAR(Volume(), 12.0 * 32.0 * 42.0, 1e-6);
    EXPECT_NEAR(BodyVolume(other), 125.0, 1e-9);
}

// The rotate's arc from the host's objects: ends a radius from the centre,
// 10 deg apart; coincident axis points write nothing.
TEST_F(FaceEdits, RotateArcFromObjects) {
    const int side = FaceAt(Body(), 40, 15, 5);
    HostArcRecord arc{};
    tagGPosition a{}, b{};
    HostLineRecord axis{};
    ASSERT_EQ(QXCreateArcForRotateFaceFromObjects(Selection({side}), 1, Point(40, 0, 0), Point(40, 30, 0), nullptr, 0,
                                                  10 * kPi / 180, &arc, nullptr, &a, &b, &axis, 0.0),
              S_OK);
    const tagGPosition c{arc.center[0], arc.center[1], arc.center[2]};
    const tagGVector ca{a.x - c.x, a.y - c.y, a.z - c.z}, cb{b.x - c.x, b.y - c.y, b.z - c.z};
    EXPECT_NEAR(McVectorLength(ca), arc.radius, 1e-9);
    EXPECT_NEAR(McVectorLength(cb), arc.radius, 1e-9);
    EXPECT_NEAR(McAngleBetween(ca, cb), 10 * kPi / 180, 1e-9);
    EXPECT_NEAR(a.x, 40.0, 1e-9);  // the face's point
    EXPECT_NEAR(axis.direction[1], 1.0, 1e-12);
    HostArcRecord untouched{};
    untouched.radius = -1;
    tagGPosition second{40, 0, 0};
    EXPECT_EQ(QXCreateArcForRotateFaceFromObjects(nullptr, 1, Point(40, 0, 0), nullptr, nullptr, 0, 1.0, &untouched,
                                                  &second, nullptr, nullptr, nullptr, 0.0),
              S_OK);
    EXPECT_EQ(untouched.radius, -1);
}

// C's x = 40 wall moved out by 2 with its dependent round (option 6): the
// block 42 long less the corner, 12591.416, 7 faces, the round still r = 2
// (area 10 pi), every face keeps its tag. With the blends kept out (option 5) the wall
// cannot move and C stays as it was. An offset of the wall by -2 with its
// blends (193) gives C back.
TEST_F(FaceEdits, DependentRoundFollowsItsWall) {
    AddRound();
    const int wall = FaceAt(Body(), 40, 16, 5);
    const int round = FaceAt(Body(), 38 + std::sqrt(2.0), 2 - std::sqrt(2.0), 5);
    const double areaOfRound = FaceArea(round);
    ASSERT_NEAR(areaOfRound, 10 * kPi, 1e-6);
    const Snapshot c{Volume(), SortedFaces(Body())};

    RecomputeResult kept = Edit("QXMoveFaceAssocFunction", MoveArgs({wall}, 2.0));
    EXPECT_EQ(kept.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(kept.featureError, 0);
    EXPECT_NEAR(Volume(), c.volume, 1e-9);
    EXPECT_EQ(SortedFaces(Body()), c.faces);

    auto follow = MoveArgs({wall}, 2.0);
    follow->Value(9, 6);
    RecomputeResult moved = Edit("QXMoveFaceAssocFunction", std::move(follow));
    ASSERT_EQ(moved.status, S_OK) << moved.featureError;
    EXPECT_NEAR(Volume(), 42 * 30 * 10 - 10 * (4 - kPi), 1e-6);
    EXPECT_NEAR(Volume(), 12591.416, 1e-3);
    EXPECT_EQ(SortedFaces(Body()), c.faces);
    EXPECT_NEAR(FaceArea(round), 10 * kPi, 1e-6);
    EXPECT_NEAR(Centre(wall).coord[0], 42.0, 1e-9);

    auto back = OffsetArgs({wall}, -2.0);
    back->Value(9, 193);
    RecomputeResult offset = Edit("QXFaceOffsetAssocFunction", std::move(back));
    ASSERT_EQ(offset.status, S_OK) << offset.featureError;
    EXPECT_NEAR(Volume(), c.volume, 1e-6);
    EXPECT_EQ(SortedFaces(Body()), c.faces);
    EXPECT_NEAR(FaceArea(round), 10 * kPi, 1e-6);
}

// Three rounds meeting at the corner (40, 0, 10) and the patch between
// them follow the top face: every edge round removes (4 - pi) per unit of
// its length clear of the corner, the corner r^3 - pi r^3 / 6.
TEST_F(FaceEdits, RoundsMeetingAtACornerFollowTheTopFace) {
    AddRoundOn({EdgeNear(Body(), 20, 0, 10), EdgeNear(Body(), 40, 15, 10), EdgeNear(Body(), 40, 0, 5)});
    const double corner = 8 - 8 * kPi / 6;
    ASSERT_NEAR(Volume(), 12000 - (4 - kPi) * (38 + 28 + 8) - corner, 1e-6);
    const std::vector<int> faces = SortedFaces(Body());
    ASSERT_EQ(faces.size(), 10u);
    const int top = FaceAt(Body(), 20, 15, 10);

    auto follow = MoveArgs({top}, 5.0);
    follow->Value(9, 6);
    const RecomputeResult moved = Edit("QXMoveFaceAssocFunction", std::move(follow));
    ASSERT_EQ(moved.status, S_OK) << moved.featureError;
    EXPECT_NEAR(Volume(), 18000 - (4 - kPi) * (38 + 28 + 13) - corner, 1e-6);
    EXPECT_EQ(SortedFaces(Body()), faces);
    GM_logical_t valid = 0;
    GM_TEST_check_body(Body(), &valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(BodyBox(Body()).coord[5], 15.0, 1e-6);
}

namespace {

int HoleTestIdentifier(int entity) {
    int id = 0;
    GM_ENTITY_ask_identifier(entity, &id);
    return id;
}

// A hole attribute of the given layout on a face, naming the face in its
// first list; layout 2 keeps the axis (origin, direction) in doubles 14-19.
int PutHoleAttribute(int face, int definition, int version, const std::vector<double>& doubles) {
    int attribute = 0;
    EXPECT_EQ(GM_ATTRIB_create_empty(face, definition, &attribute), GM_ERR_OK);
    std::vector<int> ints(10, 0);
    ints[9] = definition == FuAskHoleAttdefOld1() ? 1 : 0;  // end flag
    ints.push_back(1);
    ints.push_back(HoleTestIdentifier(face));
    for (int k = 1; k < 4; ++k) ints.push_back(0);
    GM_ATTRIB_set_ints(attribute, 0, 1, &version);
    GM_ATTRIB_set_ints(attribute, 1, static_cast<int>(ints.size()), ints.data());
    if (!doubles.empty()) GM_ATTRIB_set_doubles(attribute, 2, static_cast<int>(doubles.size()), doubles.data());
    GM_ATTRIB_set_string(attribute, 3, "");
    return attribute;
}

std::vector<double> HoleTestDoubles(int attribute) {
    int n = 0;
    double* d = nullptr;
    std::vector<double> out;
    if (GM_ATTRIB_ask_doubles(attribute, 2, &n, &d) == GM_ERR_OK && d) out.assign(d, d + n);
    GM_MEMORY_free(d);
    return out;
}

std::vector<int> HoleTestInts(int attribute) {
    int n = 0;
    int* a = nullptr;
    std::vector<int> out;
    if (GM_ATTRIB_ask_ints(attribute, 1, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

}  // namespace

// The hole moved 5 in x: its layout-2 attribute's axis follows (origin x
// 20 -> 25, the direction kept), its layout-1 attribute stays as it was.
// An offset of the top face and the hole wall leaves the hole out: 17575.885,
// the hole still r = 3; the hole wall alone is nothing to offset (137, the
// part as it was). The whole body moved 5 along x moves the axis to x = 30.
TEST_F(FaceEdits, HoleDataFollowsAndHoleFacesAreNotOffset) {
    AddHole();
    const int wall = FaceAt(Body(), 20, 15, 5), top = FaceAt(Body(), 20, 15, 10);
    std::vector<double> axis(20, 0.0);
    axis[14] = 20, axis[15] = 15, axis[16] = 0, axis[19] = 1;
    const int later = PutHoleAttribute(wall, FuAskHoleAttdefOld2(), 2, axis);
    const int first = PutHoleAttribute(wall, FuAskHoleAttdefOld1(), 1, {});
    const std::vector<int> firstInts = HoleTestInts(first);

    auto along = MoveArgs({wall}, 5.0);
    along->Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid).Set(11, Point(1, 0, 0), IJPoint::iid);
    along->Set(3, Point(20, 15, 5), IJPoint::iid);
    RecomputeResult moved = Edit("QXMoveFaceAssocFunction", std::move(along));
    ASSERT_EQ(moved.status, S_OK) << moved.featureError;
    ASSERT_NEAR(Centre(wall).coord[0], 25.0, 1e-6);
    const std::vector<double> now = HoleTestDoubles(later);
    ASSERT_EQ(now.size(), 20u);
    EXPECT_NEAR(now[14], 25.0, 1e-9);
    EXPECT_NEAR(now[15], 15.0, 1e-9);
    EXPECT_NEAR(now[19], 1.0, 1e-9);
    EXPECT_EQ(HoleTestInts(first), firstInts);

    RecomputeResult offset = Edit("QXFaceOffsetAssocFunction", OffsetArgs({top, wall}, 5.0));
    ASSERT_EQ(offset.status, S_OK) << offset.featureError;
    EXPECT_NEAR(Volume(), 40 * 30 * 15 - 9 * kPi * 15, 1e-6);
    EXPECT_NEAR(Volume(), 17575.885, 1e-3);

    const Snapshot s{Volume(), Faces(Body())};
    RecomputeResult nothing = Edit("QXFaceOffsetAssocFunction", OffsetArgs({wall}, 1.0));
    EXPECT_EQ(nothing.status, S_OK);
    EXPECT_EQ(nothing.featureError, 137);
    EXPECT_NEAR(Volume(), s.volume, 1e-9);
    EXPECT_EQ(Faces(Body()), s.faces);

    // the whole body moved 5 along x carries the axis along too
    auto whole = MoveArgs({Body()}, 5.0);
    whole->Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid).Set(11, Point(1, 0, 0), IJPoint::iid);
    whole->Set(3, Point(0, 0, 0), IJPoint::iid);
    ASSERT_EQ(Edit("QXMoveFaceAssocFunction", std::move(whole)).status, S_OK);
    EXPECT_NEAR(HoleTestDoubles(later).at(14), 30.0, 1e-9);
    EXPECT_EQ(HoleTestInts(first), firstInts);
}

// Both halves of the slotted top offset together: a reference taken to one
// half finds that half only, after the offset and after the part is
// regenerated with a wider offset; a reference taken before the slot cut
// the top finds both halves.
TEST_F(FaceEdits, AReferenceToOneHalfOfASlottedTopFindsThatHalf) {
    const std::vector<unsigned char> wholeTop = EntityPathBytes(FaceAt(Body(), 20, 15, 10), Body(), nullptr);
    AddSlot();
    const int left = FaceAt(Body(), 7.5, 15, 10), right = FaceAt(Body(), 32.5, 15, 10);
    ASSERT_NE(left, right);
    const std::vector<unsigned char> toLeftBefore = EntityPathBytes(left, Body(), nullptr);
    auto args = OffsetArgs({}, 2.0);
    args->Set(2, StoredSelection({left, right}), IJTopoProxy::iid);
    auto offset = doc_->AddFeature("offset", 1, 1);
    args->Set(0, offset->GetUnknown(), IJFeature::iid);
    offset->SetRecompute("QXFaceOffsetAssocFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(offset.Get()).status, S_OK);
    ASSERT_NEAR(Volume(), 10500 + 2 * 15 * 30 * 2, 1e-6);
    const std::vector<unsigned char> toLeft = EntityPathBytes(left, Body(), nullptr);
    const std::vector<unsigned char> toRight = EntityPathBytes(right, Body(), nullptr);
    const auto centreX = [](const std::vector<int>& faces) {
        std::vector<double> xs;
        for (int f : faces) xs.push_back(Centre(f).coord[0]);
        std::sort(xs.begin(), xs.end());
        return xs;
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after the offset" : "regenerated with an offset of 3");
        const double top = pass == 0 ? 12 : 13;
        const std::vector<int> l = ResolveStoredPath(toLeft, Body()), r = ResolveStoredPath(toRight, Body());
        ASSERT_EQ(l.size(), 1u);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(Centre(l[0]).coord[0], 7.5, 1e-6);
        EXPECT_NEAR(Centre(l[0]).coord[2], top, 1e-6);
        EXPECT_NEAR(Centre(r[0]).coord[0], 32.5, 1e-6);
        EXPECT_EQ(ResolveStoredPath(toLeftBefore, Body()), l);
        EXPECT_EQ(centreX(ResolveStoredPath(wholeTop, Body())), (std::vector<double>{7.5, 32.5}));
        if (pass == 0) {
            offset->Inputs()->Value(5, 3.0);
            ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
            ASSERT_EQ(doc_->Recompute(slot_.Get()).status, S_OK);
            ASSERT_EQ(doc_->Recompute(offset.Get()).status, S_OK);
            ASSERT_NEAR(Volume(), 10500 + 2 * 15 * 30 * 3, 1e-6);
        }
    }
}

// The floor of the slot moved up along its normal: its neighbours (the
// slot's walls) meet it in concave edges and shorten with it (11100, the
// same as the floor offset by 2).
TEST_F(FaceEdits, FloorBetweenConcaveWallsMovedAndOffset) {
    AddSlot();
    const int floor = FaceAt(Body(), 20, 15, 5);
    const std::vector<int> faces = SortedFaces(Body());
    RecomputeResult moved = Edit("QXMoveFaceAssocFunction", MoveArgs({floor}, 2.0));
    ASSERT_EQ(moved.status, S_OK) << "feature error " << moved.featureError;
    EXPECT_NEAR(Volume(), 11100, 1e-6);
    EXPECT_NEAR(Centre(floor).coord[2], 7, 1e-9);
    EXPECT_EQ(SortedFaces(Body()), faces);
    RecomputeResult offset = Edit("QXFaceOffsetAssocFunction", OffsetArgs({floor}, 1.0));
    ASSERT_EQ(offset.status, S_OK) << "feature error " << offset.featureError;
    EXPECT_NEAR(Volume(), 11400, 1e-6);
}

// The wall of a round pocket (r 4, 5 deep; its floor a concave neighbour):
// moved along x it takes the floor along (the volume stays); moved along
// its own normal, which a curved face does not have, the move is refused
// with a code and the part stays as it was; offset by 1 it narrows the
// pocket to r 3.
TEST_F(FaceEdits, PocketWallMovedAlongALineOrRefusedAlongItsNormal) {
    auto pocket = Extrusion("JMCutoutFunction", true, {20, 15, 4}, 13, 1, 5.0);
    ASSERT_EQ(doc_->Recompute(pocket.Get()).status, S_OK);
    edits_.push_back(pocket);
    const double volume = 12000 - 80 * kPi;
    ASSERT_NEAR(Volume(), volume, 1e-6);
    const int wall = FaceAt(Body(), 20, 15, 7.5);
    auto along = MoveArgs({wall}, 5.0);
    along->Value(8, 1).Set(10, Point(0, 0, 0), IJPoint::iid).Set(11, Point(1, 0, 0), IJPoint::iid);
    along->Set(3, Point(20, 15, 5), IJPoint::iid);
    RecomputeResult r = Edit("QXMoveFaceAssocFunction", std::move(along));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), volume, 1e-6);
    EXPECT_NEAR(Centre(wall).coord[0], 25, 1e-6);
    EXPECT_NEAR(Centre(FaceAt(Body(), 25, 15, 5)).coord[0], 25, 1e-6);

    const std::vector<int> faces = SortedFaces(Body());
    r = Edit("QXMoveFaceAssocFunction", MoveArgs({wall}, 1.0));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_NEAR(Volume(), volume, 1e-6);
    EXPECT_EQ(SortedFaces(Body()), faces);

    r = Edit("QXFaceOffsetAssocFunction", OffsetArgs({wall}, 1.0));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 12000 - 45 * kPi, 1e-6);
}

namespace {

// A part as it was: its volume, its faces' tags and whether the kernel
// passes it.
struct FePartState {
    double volume;
    std::vector<int> faces;
};

FePartState FeStateOf(int body) { return {BodyVolume(body), SortedFaces(body)}; }

void FeExpectSame(int body, const FePartState& before) {
    EXPECT_NEAR(BodyVolume(body), before.volume, 1e-9);
    EXPECT_EQ(SortedFaces(body), before.faces);
    EXPECT_TRUE(KernelBodyValid(body));
}

}  // namespace

// The x = 40 face turned about its bottom edge by a: 12000 + 1500 tan a
// while the face stays a wall its neighbours can reach. Past that (the new
// face reaching beyond what the change can hold, the body unbounded at 90
// deg or turned inside out beyond it) the turn is refused and the part is
// as it was; never a body closed by a face that belongs to no face of it.
TEST_F(FaceEdits, RotationsPastWhereTheNeighboursReach) {
    struct Row {
        double degrees;
        enum { Exact, ExactOrRefused, Refused } expect;
    };
    const Row rows[] = {{60, Row::Exact},       {-30, Row::Exact},   {80, Row::ExactOrRefused},
                        {89, Row::ExactOrRefused}, {90, Row::Refused}, {100, Row::Refused},
                        {135, Row::Refused},    {180, Row::Refused}, {-90, Row::Refused},
                        {-135, Row::Refused},   {-180, Row::Refused}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.degrees);
        Renew();
        const int side = FaceAt(Body(), 40, 15, 5);
        const FePartState before = FeStateOf(Body());
        const RecomputeResult r = Edit("QXFaceRotateAssocFunction", RotateArgs({side}, row.degrees));
        const double hand = 12000 + 1500 * std::tan(row.degrees * kPi / 180);
        if (row.expect == Row::Exact) ASSERT_EQ(r.status, S_OK) << r.featureError;
        if (row.expect == Row::Refused) EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        if (FAILED(r.status)) {
            EXPECT_NE(r.featureError, 0);
            EXPECT_EQ(r.postings, 1);
            FeExpectSame(Body(), before);
            continue;
        }
        EXPECT_NEAR(Volume(), hand, 1e-6 * hand);
        EXPECT_EQ(SortedFaces(Body()), before.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
    EXPECT_NEAR(12000 + 1500 * std::tan(60 * kPi / 180), 14598.0762, 1e-4);
}

// The top turned about its edge x = 0: -20 deg lifts its far end (12000 +
// 24000 tan 20 = 20735.286, the block's six faces); +20 deg would cross the
// bottom and take the x = 40 wall away: refused, the block as it was.
TEST_F(FaceEdits, ATurnThatConsumesAnotherFaceIsRefused) {
    for (double degrees : {20.0, -20.0}) {
        SCOPED_TRACE(degrees);
        Renew();
        const int top = FaceAt(Body(), 20, 15, 10);
        const FePartState before = FeStateOf(Body());
        auto args = RotateArgs({top}, degrees);
        args->Set(3, Point(0, 0, 10), IJPoint::iid).Set(4, Point(0, 30, 10), IJPoint::iid);
        const RecomputeResult r = Edit("QXFaceRotateAssocFunction", std::move(args));
        if (degrees < 0) {
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            EXPECT_NEAR(Volume(), 12000 + 24000 * std::tan(20 * kPi / 180), 1e-6);
            EXPECT_NEAR(Volume(), 20735.286, 1e-3);
            EXPECT_EQ(SortedFaces(Body()), before.faces);
            continue;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        FeExpectSame(Body(), before);
    }
}

// The floor of E's pocket offset up by d: the pocket 5 - d deep (11500 +
// 100 d) while the floor stays below the top; at d = 5 the walls would keep
// no area and beyond it the floor would pass the top and stand as a boss:
// refused with the part as it was (or, at 5, the pocket gone: 12000 with
// the block's six faces).
TEST_F(FaceEdits, PocketFloorOffsetTowardsTheTop) {
    struct Row {
        double d;
        bool exact;
    };
    const Row rows[] = {{4.9, true}, {-2, true}, {2.5, true}, {5, false}, {6, false}, {20, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.d);
        Renew();
        AddPocket();
        const int floor = FaceAt(Body(), 20, 15, 5);
        const FePartState before = FeStateOf(Body());
        const RecomputeResult r = Edit("QXFaceOffsetAssocFunction", OffsetArgs({floor}, row.d));
        if (row.exact) {
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            EXPECT_NEAR(Volume(), 11500 + 100 * row.d, 1e-6);
            EXPECT_EQ(SortedFaces(Body()), before.faces);
            EXPECT_TRUE(KernelBodyValid(Body()));
            continue;
        }
        if (SUCCEEDED(r.status)) {
            EXPECT_EQ(row.d, 5.0);
            EXPECT_NEAR(Volume(), 12000, 1e-6);
            EXPECT_EQ(Faces(Body()).size(), 6u);
            EXPECT_TRUE(KernelBodyValid(Body()));
            continue;
        }
        EXPECT_NE(r.featureError, 0);
        FeExpectSame(Body(), before);
    }
}

// The healing deletion takes only faces of the body it is given: a face of
// another document's part, or of another body, is refused before anything
// changes, in both parts, checked or not.
TEST_F(FaceEdits, DeletionRefusesFacesOfOtherBodies) {
    // the other document: its own block with E's pocket (11500)
    ComPtr<HostDocument> mine = doc_;
    Renew();
    AddPocket();
    ComPtr<HostDocument> other = doc_;
    const int otherBody = other->Part()->Body();
    const int otherFloor = FaceAt(otherBody, 20, 15, 5);
    doc_ = mine;
    const int body = Body();
    GM_tag_t loose = 0;
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &loose), GM_ERR_OK);
    const int looseFace = Faces(loose).front();
    const FePartState before = FeStateOf(body), otherBefore = FeStateOf(otherBody);
    const int top = FaceAt(body, 20, 15, 10);
    for (bool checked : {false, true}) {
        for (const std::vector<int>& faces :
             {std::vector<int>{otherFloor}, std::vector<int>{looseFace}, std::vector<int>{top, otherFloor}}) {
            SCOPED_TRACE(testing::Message() << (checked ? "checked " : "unchecked ") << faces.size());
            TAG_LIST list;
            for (int f : faces) list.Add(f);
            int mark = 0, error = 0;
            EXPECT_NE(JMDeleteFacesAndHealWounds(body, &list, &mark, &error, checked), 0);
            EXPECT_NE(error, 0);
            EXPECT_EQ(mark, 0);
            FeExpectSame(body, before);
            FeExpectSame(otherBody, otherBefore);
            EXPECT_NEAR(BodyVolume(loose), 125.0, 1e-9);
        }
    }
    // the body's own pocket floor is still deleted and healed: its walls
    // grow through the block (11000)
    doc_ = other;
    TAG_LIST own;
    own.Add(otherFloor);
    int mark = 0, error = 0;
    ASSERT_EQ(JMDeleteFacesAndHealWounds(otherBody, &own, &mark, &error, true), 0) << error;
    GM_PMARK_delete(mark);
    EXPECT_NEAR(BodyVolume(otherBody), 11000.0, 1e-6);
    GM_ENTITY_delete(1, &loose);
}

// Seeded tables of the three edits on E with a boss 8 x 8 x 5 at x in
// [28, 36], y in [5, 13] (11820, 16 faces): random faces moved or offset
// along their normals by random distances, and turned about one of their
// edges by random angles, in range and far out of it. Each row is either
// refused with the part as it was, or gives a valid body that keeps every
// face: a move or offset by d changes the volume by the face's area times d
// while no face appears (at most that much when the change opens a face
// elsewhere), a turn by a by at most the face's area times its size times
// |tan a|.
TEST_F(FaceEdits, SeededEditsAreRefusedOrWithinTheirHandBounds) {
    auto build = [&] {
        Renew();
        AddPocket();
        auto boss = Extrusion("JMProtrusionFunction", true, {28, 5, 8, 8}, 13, 2, 5.0);
        values_.clear();
        ASSERT_EQ(doc_->Recompute(boss.Get()).status, S_OK);
        edits_.push_back(boss);
        ASSERT_NEAR(Volume(), 11820.0, 1e-6);
        ASSERT_EQ(Faces(Body()).size(), 16u);
    };
    build();
    unsigned state = 84u;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffffu;
    };
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * next() / 65535.0; };
    const char* const kinds[] = {"QXMoveFaceAssocFunction", "QXFaceOffsetAssocFunction", "QXFaceRotateAssocFunction"};
    int refused = 0, changed = 0;
    for (int row = 0; row < 240; ++row) {
        const int kind = row % 3;
        const std::vector<int> faces = Faces(Body());
        const int face = faces[next() % faces.size()];
        const bool far = next() % 8 == 0;
        const double value = kind == 2 ? (far ? uniform(-179, 179) : uniform(-40, 40))
                                       : (far ? uniform(-1e3, 1e3) : uniform(-12, 12));
        SCOPED_TRACE(testing::Message() << "row " << row << " " << kinds[kind] << " face " << face << " by "
                                        << value);
        const FePartState before = FeStateOf(Body());
        const double area = FaceArea(face);
        const GM_box_t box = BodyBox(face);
        const double size = std::hypot(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1],
                                       box.coord[5] - box.coord[2]);
        std::unique_ptr<ArgTable> args;
        if (kind == 0) {
            args = MoveArgs({face}, value);
        } else if (kind == 1) {
            args = OffsetArgs({face}, value);
        } else {
            // about its first edge
            int n = 0;
            GM_tag_t* edges = nullptr;
            ASSERT_EQ(GM_FACE_ask_edges(face, &n, &edges), GM_ERR_OK);
            const int edge = edges[0];
            GM_MEMORY_free(edges);
            GM_tag_t curve = 0;
            GM_interval_t t{};
            GM_vector_t p0{}, p1{};
            ASSERT_EQ(GM_EDGE_ask_curve(edge, &curve), GM_ERR_OK);
            ASSERT_EQ(GM_EDGE_find_interval(edge, &t), GM_ERR_OK);
            ASSERT_EQ(GM_CURVE_eval(curve, t.value[0], 0, &p0), GM_ERR_OK);
            ASSERT_EQ(GM_CURVE_eval(curve, t.value[1], 0, &p1), GM_ERR_OK);
            args = RotateArgs({face}, value);
            args->Set(3, Point(p0.coord[0], p0.coord[1], p0.coord[2]), IJPoint::iid);
            args->Set(4, Point(p1.coord[0], p1.coord[1], p1.coord[2]), IJPoint::iid);
        }
        const RecomputeResult r = Edit(kinds[kind], std::move(args));
        if (FAILED(r.status)) {
            ++refused;
            EXPECT_EQ(r.postings, 1);
            FeExpectSame(Body(), before);
            continue;
        }
        ++changed;
        const double after = Volume();
        ASSERT_TRUE(KernelBodyValid(Body()));
        const std::vector<int> now = SortedFaces(Body());
        ASSERT_TRUE(std::includes(now.begin(), now.end(), before.faces.begin(), before.faces.end()));
        const double delta = after - before.volume;
        if (kind == 2) {
            EXPECT_LE(std::fabs(delta), area * size * std::fabs(std::tan(value * kPi / 180)) + 1e-6);
        } else if (now.size() == before.faces.size()) {
            EXPECT_NEAR(delta, area * value, 1e-6 * (before.volume + std::fabs(area * value)));
        } else {
            EXPECT_LE(std::fabs(delta), std::fabs(area * value) + 1e-6);
            EXPECT_GE(delta * value, 0.0);
        }
        ASSERT_NO_FATAL_FAILURE(build());
    }
    // both outcomes occur
    EXPECT_GT(refused, 10);
    EXPECT_GT(changed, 10);
}

// Values that are no number, or a turn too large to mean one, are refused
// with the value's own error, the part as it was.
TEST_F(FaceEdits, ValuesThatAreNoNumberPostTheirInputsError) {
    const int top = FaceAt(Body(), 20, 15, 10), side = FaceAt(Body(), 40, 15, 5);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* function;
        double value;
        int error;
    };
    const Row rows[] = {{"QXMoveFaceAssocFunction", nan, 4209},    {"QXMoveFaceAssocFunction", inf, 4209},
                        {"QXMoveFaceAssocFunction", -inf, 4209},   {"QXFaceRotateAssocFunction", nan, 4506},
                        {"QXFaceRotateAssocFunction", inf, 4506},  {"QXFaceRotateAssocFunction", 1e300, 4506},
                        {"QXFaceRotateAssocFunction", -1e300, 4506}, {"QXFaceOffsetAssocFunction", nan, 4209},
                        {"QXFaceOffsetAssocFunction", -inf, 4209}};
    const FePartState before = FeStateOf(Body());
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.function << " " << row.value);
        const std::string function = row.function;
        auto args = function == "QXMoveFaceAssocFunction"   ? MoveArgs({top}, row.value)
                    : function == "QXFaceOffsetAssocFunction" ? OffsetArgs({top}, row.value)
                                                              : RotateArgs({side}, 0);
        if (function == "QXFaceRotateAssocFunction") args->Value(6, row.value);
        const RecomputeResult r = Edit(row.function, std::move(args));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.error);
        EXPECT_EQ(r.postings, 1);
        FeExpectSame(Body(), before);
    }
}
