// The curve by table through the relationship engine and the host's point
// store: the five points (0,0,0), (10,5,0), (20,0,0), (30,5,0), (40,0,0) mm as
// polyline, spline and fit, the closing rule, names by version, the move by a
// coordinate system, and the input errors.
#include <gtest/gtest.h>

#include <com/com.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/host_csys.h>
#include <host/host_table.h>
#include <tarnbrook/curve_interfaces.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"
#include "partition_snapshot.h"
#include "curve/TableCurve.h"
#include "table_files.h"
#include "test_numbers.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

// Builds curve features in a host document, recomputes them and reads the resulting kernel body
// back: its length, edges, vertices, name keys and error codes. The fixture holds one document
// with a block as part body and one point store; Curve() turns a Setup into a feature with filled
// inputs, and nothing is computed until Recompute or Regenerate is called on it. Lengths are
// passed in metres and compared in millimetres, so this factor appears on both sides. Tests that
// expect a failure also compare the partition before and after, to prove that nothing was left
// behind.
constexpr double kTbMm = 1e-3;
// The tests fill slots 0 (the feature itself), 2 (point store), 3 (coordinate system) and 4 to 7
// (kind, fit, closure, end condition); the rest stay unset. The table must still have exactly this
// size, see WrongCountPostsAndFails.
constexpr int kTbInputs = 13;
constexpr int kTbReaderInputs = 8;
constexpr double kTbMillimetres = 61;  // the reader's unit code

// Returns flat x, y, z triples in metres. The remainder by 20 lifts every second point: 10 % 20 is
// 10, so y is 5 mm, while 20 % 20 is 0, so y is 0. Each of the four legs is then sqrt(10² + 5²) =
// 11.180 mm long.
std::vector<double> Zigzag() {
    std::vector<double> p;
    for (double x : {0.0, 10.0, 20.0, 30.0, 40.0}) {
        p.push_back(x * kTbMm);
        p.push_back((static_cast<int>(x) % 20 ? 5.0 : 0.0) * kTbMm);
        p.push_back(0.0);
    }
    return p;
}

tagGPosition TbPoint(int vertex) {
    int point = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(vertex, &point);
    GM_POINT_ask(point, &sf);
    return tagGPosition{sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

// Finds a vertex by position in metres, within 1e-9 on each axis, so the tests need not rely on
// the order in which the kernel lists vertices. It gives 0 if none matches; callers must check
// that before using the tag.
int TbVertexAt(int body, double x, double y, double z) {
    for (int v : EdgesOrVertices(body, GM_CLASS_vertex)) {
        const tagGPosition p = TbPoint(v);
        if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9) return v;
    }
    return 0;
}

// Sums the curve length over each edge's own interval. An edge for which one of the three queries
// fails adds nothing, so such a failure shows up as a length that is too short and not as an
// error.
double TbLengthMm(int body) {
    double total = 0;
    for (int e : EdgesOrVertices(body, GM_CLASS_edge)) {
        int curve = 0;
        GM_interval_t t{};
        double length = 0;
        if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK && GM_EDGE_find_interval(e, &t) == GM_ERR_OK &&
            GM_CURVE_find_length(curve, t, &length) == GM_ERR_OK)
            total += length;
    }
    return total / kTbMm;
}

class TableCurve : public ::testing::Test {
protected:
    // The block means the partition already holds a body before a curve is made, so the tests
    // compare with a list taken beforehand and not with an empty part. A failed ASSERT here keeps
    // the test body from running.
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        int block = 0;
        ASSERT_EQ(GM_TEST_make_block(0.01, 0.02, 0.03, &block), GM_ERR_OK);
        doc_->Part()->SetBody(block);
        store_ = AddTablePoints(doc_.Get(), Zigzag());
    }
    void TearDown() override {
        // A system's recompute table has that same system as input 0. Setting an empty recompute
        // takes the table away before the fixture's pointers are released.
        for (auto& cs : systems_) cs->Feature()->SetRecompute("", nullptr);
    }
    // The defaults describe a valid open spline through the points, so a test sets just the fields
    // it is about. A with... flag set to false leaves the slot empty, which is a different error
    // from a bad value in it.
    struct Setup {
        double kind = 1, fit = 0.01 * kTbMm, closure = 0, endCondition = 113;
        int version = 1;
        IUnknown* system = nullptr;
        bool withPoints = true, withKind = true, withFit = true;
    };
    // Takes store_ as it is at the time of the call, so a test can swap the member, build a
    // feature and swap it back. The version goes to the feature and not into the inputs;
    // KeysByVersion depends on that.
    ComPtr<HostFeature> Curve(const Setup& s) {
        auto f = doc_->AddFeature("JMCurveByTableFeatureAssocFunc", 1, s.version);
        auto args = std::make_unique<ArgTable>(kTbInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (s.withPoints) args->Set(2, store_->GetUnknown(), IJTablePoints::iid);
        if (s.system) args->Set(3, s.system, IJCoordinateSystem::iid);
        if (s.withKind) args->Value(4, s.kind);
        if (s.withFit) args->Value(5, s.fit);
        args->Value(6, s.closure).Value(7, s.endCondition);
        f->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
        return f;
    }
    ComPtr<HostDocument> doc_;
    ComPtr<HostTablePoints> store_;
    std::vector<ComPtr<HostCoordinateSystem>> systems_;
};

}  // namespace

// Runs the three kinds (0 polyline, 1 spline, 2 fit) open with closure 0 and closed with 47. For a
// closed curve the end condition decides between periodic (114) and not (113), which the length
// reveals: 101.470 against 108.488 mm for the same spline points.
TEST_F(TableCurve, KindsAndClosingRule) {
    struct Case {
        const char* what;
        double kind, closure, endCondition;
        double length;
        std::size_t edges;
        bool open;
    };
    const Case cases[] = {
        {"polyline", 0, 0, 113, 44.721, 1, true},  // 4 sqrt(125)
        {"spline", 1, 0, 113, 47.413, 1, true},
        {"fit within 0.01 mm", 2, 0, 113, 50.619, 1, true},
        {"spline closed periodic, no closing point", 1, 47, 114, 101.470, 1, false},
        {"spline closed through a closing point", 1, 47, 113, 108.488, 1, false},
        {"polyline closed", 0, 47, 113, 44.721 + 40, 1, false},
        // Kind 2 closed with 114: the closing point is added and the fit is periodic.
        {"fit closed periodic", 2, 47, 114, 101.470, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup s;
        s.kind = c.kind;
        s.closure = c.closure;
        s.endCondition = c.endCondition;
        auto f = Curve(s);
        // Taken anew for each case, because the curves of earlier cases stay in the same document.
        // The check at the end of the loop then allows exactly one more body.
        const auto before = PartitionBodies(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        ASSERT_NE(r.resultEntity, 0);
        // The expected lengths are rounded to three decimals, hence a tolerance of half a
        // thousandth of a millimetre.
        EXPECT_NEAR(TbLengthMm(r.resultEntity), c.length, 5e-4);
        const auto edges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
        EXPECT_EQ(edges.size(), c.edges);
        for (int e : edges) EXPECT_TRUE(NmIsNamed(e));
        const auto vertices = EdgesOrVertices(r.resultEntity, GM_CLASS_vertex);
        if (c.open) {
            ASSERT_EQ(vertices.size(), 2u);
            for (int v : vertices) EXPECT_TRUE(NmIsNamed(v));
        } else {
            // A closed curve has no ends to refer to, so a vertex it may still have must carry no
            // name. With no vertices at all this loop checks nothing and passes.
            for (int v : vertices) EXPECT_FALSE(NmIsNamed(v));
        }
        EXPECT_EQ(PartitionBodies(doc_->Partition()).size(), before.size() + 1);
    }
}

TEST_F(TableCurve, InputErrorsAndTooFewPoints) {
    auto one = AddTablePoints(doc_.Get(), {0, 0, 0});
    auto empty = AddTablePoints(doc_.Get(), {});
    // The expected feature error is derived with the engine's own mapping of kernel error 988, so
    // the test does not fix the mapped number itself.
    const int mapped = FsFeatureErrorFromKernelError(988);
    struct Case {
        const char* what;
        int error;
        Setup setup;
        HostTablePoints* store;
    };
    // The kind stays 1 in noFit, so error 299 is expected even for a spline: the fit value has to
    // be present whatever the kind. A missing kind gives 296, a kind that is present but NaN gives
    // 297.
    Setup noPoints, noKind, noFit, nanKind, plain;
    noPoints.withPoints = false;
    noKind.withKind = false;
    noFit.withFit = false;
    nanKind.kind = std::nan("");
    const Case cases[] = {
        {"no point store", 294, noPoints, nullptr},
        {"no kind", 296, noKind, nullptr},
        {"no fit value", 299, noFit, nullptr},
        {"kind NaN", 297, nanKind, nullptr},
        {"one point", mapped, plain, one.Get()},
        {"no points", mapped, plain, empty.Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<HostTablePoints> keep = store_;
        // Curve() reads store_ while it fills the inputs, so the swap has to come before that call
        // and can be undone right after it. The pointers in the cases stay valid because one and
        // empty live to the end of the test.
        if (c.store) store_ = ComPtr<HostTablePoints>(c.store);
        auto f = Curve(c.setup);
        store_ = keep;
        const auto before = PartitionBodies(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        // Compares the lists themselves and not just their sizes, so a body exchanged for another
        // would be noticed too.
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
    }
    // A feature object without a moniker table: 158 before the bracket.
    auto f = Curve(plain);
    f->SetMonikerTable(nullptr);
    const auto before = PartitionBodies(doc_->Partition());
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 158);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
}

TEST_F(TableCurve, EqualEndsGetNoClosingPoint) {
    // A square whose last row repeats the first: closed without a closing
    // point (one more would make two coincident points, which no curve takes).
    const std::vector<double> square = {0, 0, 0, 0.01, 0, 0, 0.01, 0.01, 0, 0, 0.01, 0, 0, 0, 0};
    // The count is in points, not in doubles: 15 values make 5 points.
    int n = 5;
    store_->SetPoints(square.data(), &n);
    Setup s;
    s.kind = 0;
    s.closure = 47;
    auto f = Curve(s);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    // Four sides of 10 mm. The repeated first point already supplies the fourth side, so closure
    // 47 has nothing left to add.
    EXPECT_NEAR(TbLengthMm(r.resultEntity), 40, 1e-9);
    // Without input 0 the feature is not computed at all.
    auto g = doc_->AddFeature("JMCurveByTableFeatureAssocFunc", 1, 1);
    auto args = std::make_unique<ArgTable>(kTbInputs);
    // Store, kind, fit, closure and end condition are filled in, which leaves the missing feature
    // in slot 0 as the subject of the expected error 14.
    args->Set(2, store_->GetUnknown(), IJTablePoints::iid).Value(4, 1).Value(5, 0).Value(6, 0).Value(7, 113);
    g->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
    EXPECT_EQ(doc_->Recompute(g.Get()).featureError, 14);
}

// The names' keys by version: version 0 names its one edge {1, 1}; later
// versions name the edges {2, 1, k} from the start. The ends are {1, 2} and
// {1, 3} in both.
TEST_F(TableCurve, KeysByVersion) {
    using Key = std::vector<unsigned char>;
    struct Case {
        int version;
        Key edge;
    };
    // The last byte of the version 1 key is the edge's index k, 0 for the single edge expected
    // here.
    const Case cases[] = {{0, {1, 1}}, {1, {2, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Setup s;
        s.version = c.version;
        auto f = Curve(s);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        const auto edges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_EQ(BoundNameKey(edges[0], "CurveByTableBndFunc"), c.edge);
        const int first = TbVertexAt(r.resultEntity, 0, 0, 0);
        const int last = TbVertexAt(r.resultEntity, 40 * kTbMm, 0, 0);
        ASSERT_NE(first, 0);
        ASSERT_NE(last, 0);
        EXPECT_EQ(BoundNameKey(first, "CurveByTableBndFunc"), (Key{1, 2}));
        EXPECT_EQ(BoundNameKey(last, "CurveByTableBndFunc"), (Key{1, 3}));
    }
}

// A curve failing while its wire is named (a local 999 from the kernel)
// leaves the part exactly as before, beside an earlier curve with its names:
// no wire, curve or point of its own left.
TEST_F(TableCurve, FailingAtNamingLeavesThePartAsBefore) {
    auto earlier = Curve(Setup{});
    ASSERT_EQ(doc_->Recompute(earlier.Get()).status, S_OK);
    for (double kind : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(kind);
        Setup s;
        s.kind = kind;
        auto f = Curve(s);
        // Taken after the feature is added but before the failure is armed, so it holds the
        // earlier curve and nothing of the new one.
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        ASSERT_EQ(GM_TEST_fail_next("GM_EDGE_propagate_orientation", 1, 999), GM_ERR_OK);
        const RecomputeResult r = doc_->Recompute(f.Get());
        // Clears the forced failure even if the recompute never reached that kernel call;
        // otherwise it could hit a later call, such as the retry below.
        GM_TEST_fail_next("GM_EDGE_propagate_orientation", 0, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, FsFeatureErrorFromKernelError(999));
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        ExpectPartitionAsBefore(before);
        // Without the forced failure the same feature succeeds.
        EXPECT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    }
}

TEST_F(TableCurve, MovedByACoordinateSystem) {
    // The system starts where the part's is, so the end's path is stored
    // before the move; then it goes to (0, 0, 10) mm turned 90 degrees about z.
    ComPtr<HostCoordinateSystem> cs = AddCoordinateSystem(doc_.Get(), u"CS");
    {
        auto args = std::make_unique<ArgTable>(19);
        args->Set(0, cs->GetUnknown(), IJCoordinateSystem::iid);
        // Input 0 is the system whose own feature keeps this table. Without letting go of that
        // hold, the system and the table would keep each other alive.
        args->Unhold(cs->GetUnknown());
        args->Value(2, 0).Value(3, 0).Value(4, 0).Value(5, 0).Value(6, 0).Value(7, 0).Value(8, 0.0);
        cs->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(args));
    }
    // Registered before the first ASSERT on it, so TearDown still clears its recompute when the
    // test stops early.
    systems_.push_back(cs);
    ASSERT_EQ(doc_->Recompute(cs->Feature()).status, S_OK);
    Setup s;
    s.kind = 0;
    s.system = cs->GetUnknown();
    auto f = Curve(s);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const int unmoved = TbVertexAt(r.resultEntity, 40 * kTbMm, 0, 0);
    ASSERT_NE(unmoved, 0);
    // The path is taken from the end vertex while it still lies at (40,0,0) mm, and is looked up
    // again after the vertex has moved elsewhere.
    const auto path = EntityPathBytes(unmoved, r.resultEntity, doc_->Domain());
    ASSERT_FALSE(path.empty());

    // Slot 4 takes the angle about z in radians and slot 7 the z offset in metres. The system must
    // be regenerated before the curve is recomputed, or the curve would still see the old
    // placement.
    cs->Feature()->Inputs()->Value(4, kPi / 2).Value(7, 10 * kTbMm);
    ASSERT_EQ(doc_->Regenerate(cs->Feature()).status, S_OK);
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(TbLengthMm(r.resultEntity), 4 * std::sqrt(125.0), 1e-6);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    const int start = TbVertexAt(r.resultEntity, 0, 0, 10 * kTbMm);
    // A quarter turn about z takes (40,0,0) to (0,40,0) and the offset lifts it to (0,40,10) mm.
    // The length stays that of the four legs, as the move is rigid.
    const int end = TbVertexAt(r.resultEntity, 0, 40 * kTbMm, 10 * kTbMm);
    ASSERT_NE(start, 0);
    ASSERT_NE(end, 0);
    const auto found = ResolveStoredPath(path, r.resultEntity);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], end);
}

// The file gains a sixth row; the reader reads it again and the curve
// regenerates: the path to the {1, 3} vertex finds the new last point.
TEST_F(TableCurve, StoredPathFollowsANewLastRow) {
    TempDir dir;
    const std::string file = dir.File("table.csv");
    WriteText(file, "0,0,0\r\n10,5,0\r\n20,0,0\r\n30,5,0\r\n40,0,0\r\n");
    auto link = AddTableLink(doc_.Get(), file);
    // Reads the file into the same store_ that the curve has as input 2, so the next regeneration
    // sees the new points. It uses EXPECT because the ASSERT macros cannot be used in a function
    // that returns a value.
    auto readTable = [&] {
        ArgTable args(kTbReaderInputs);
        args.Set(0, store_->GetUnknown(), IJTablePoints::iid);
        args.Set(2, link->GetUnknown(), IJOleLink::iid);
        args.Value(3, kTbMillimetres);
        ComPtr<HostOutput> out(new HostOutput());
        EXPECT_EQ(args.Call("JMCurveByTableExcelAssocFunc", out.Get()), S_OK);
        int n = 0;
        store_->GetCount(&n);
        return n;
    };
    ASSERT_EQ(readTable(), 5);
    Setup s;
    s.kind = 0;
    auto f = Curve(s);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const int last = TbVertexAt(r.resultEntity, 40 * kTbMm, 0, 0);
    ASSERT_NE(last, 0);
    ASSERT_EQ(BoundNameKey(last, "CurveByTableBndFunc"), (std::vector<unsigned char>{1, 3}));
    const auto path = EntityPathBytes(last, r.resultEntity, doc_->Domain());
    ASSERT_FALSE(path.empty());

    // Append mode is needed, as the default mode of WriteText would cut off the first five rows.
    // The earlier text ends in a line break, so this becomes row 6.
    WriteText(file, "50,5,0\r\n", std::ios::binary | std::ios::app);
    ASSERT_EQ(readTable(), 6);
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    // The new leg from (40,0) to (50,5) mm is also sqrt(125) long, which makes 5 × 11.180 = 55.902
    // mm.
    EXPECT_NEAR(TbLengthMm(r.resultEntity), 5 * std::sqrt(125.0), 1e-6);
    const int moved = TbVertexAt(r.resultEntity, 50 * kTbMm, 5 * kTbMm, 0);
    ASSERT_NE(moved, 0);
    const auto found = ResolveStoredPath(path, r.resultEntity);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], moved);
}

TEST_F(TableCurve, WrongCountPostsAndFails) {
    auto f = doc_->AddFeature("JMCurveByTableFeatureAssocFunc", 1, 1);
    // One slot too many, and no point store either. The generic error is expected and not the 294
    // of a missing store, so the count is judged before the inputs are.
    auto args = std::make_unique<ArgTable>(kTbInputs + 1);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    f->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
}
