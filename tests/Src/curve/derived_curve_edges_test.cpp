// The derived curve on picked edges of a tee, two cylinders united: the
// edge where the cylinders meet is a fitted curve that reads as an
// intersection curve; picked alone and merged it becomes one B-curve of
// the same length lying on both cylinders, joined it stays as it is.
// Pieces of a merge that cannot be cut fail the recompute and leave the
// part as it was. On a block, the direction records hold each picked edge's
// own relation to the wire and turn it when the deciding one is flipped.
#include <gtest/gtest.h>

#include <com/com.h>
#include <featsvc/featsvc.h>
#include <coreutil/diagnostics.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/host_table.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "edge_figures.h"
#include "partition_snapshot.h"

using namespace tbhost;

namespace {

constexpr double kDeMm = 1e-3;
constexpr int kDeInputs = 10;
constexpr double kDeJoin = 1, kDeMerge = 2;

std::vector<int> DeTopol(int body, int cls) {
    return AskTags(cls == GM_CLASS_edge ? GM_BODY_ask_edges : GM_BODY_ask_vertices, body);
}

double DeEdgeMm(int e) { return EdgeLengthIn(e, kDeMm); }

// The class the kernel reads for the edge's curve (an intersection curve
// where two faces meet along a fitted curve).
int EdgeCurveClass(int edge) {
    int curve = 0, cls = 0;
    GM_EDGE_ask_geometry(edge, 0, &curve, &cls, nullptr, nullptr, nullptr);
    return cls;
}

int CurveClass(int edge) {
    int curve = 0, cls = 0;
    GM_EDGE_ask_curve(edge, &curve);
    GM_ENTITY_ask_class(curve, &cls);
    return cls;
}

// Points along the edge, in mm.
std::vector<GM_vector_t> Samples(int edge, int n) {
    int curve = 0;
    GM_interval_t t{};
    GM_EDGE_ask_curve(edge, &curve);
    GM_EDGE_find_interval(edge, &t);
    std::vector<GM_vector_t> out;
    for (int i = 0; i <= n; ++i) {
        GM_vector_t p{};
        GM_CURVE_eval(curve, t.value[0] + (t.value[1] - t.value[0]) * i / n, 0, &p);
        for (double& c : p.coord) c /= kDeMm;
        out.push_back(p);
    }
    return out;
}

class DerivedCurveEdges : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    void TearDown() override {
        for (auto& f : features_) f->SetRecompute("", nullptr);
    }
    // The tee: a cylinder of radius 20 standing 40 high on the origin, and
    // one of radius 5 along x from the axis out to 30 at height 20, united;
    // the part's body, named by its feature.
    void Tee() {
        GM_PARTITION_set_current(doc_->Partition());
        int big = 0, small = 0;
        const GM_CYL_sf_t upright{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20 * kDeMm};
        const GM_CYL_sf_t across{{{{0, 0, 20 * kDeMm}}, {{1, 0, 0}}, {{0, 1, 0}}}, 5 * kDeMm};
        ASSERT_EQ(GM_BODY_create_solid_cyl(&upright, GM_interval_t{{0, 40 * kDeMm}}, &big), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_create_solid_cyl(&across, GM_interval_t{{0, 30 * kDeMm}}, &small), GM_ERR_OK);
        int n = 0;
        GM_tag_t* bodies = nullptr;
        ASSERT_EQ(GM_BODY_unite_bodies(big, 1, &small, &n, &bodies), GM_ERR_OK);
        GM_MEMORY_free(bodies);
        part_ = big;
        doc_->Part()->SetBody(part_);
        base_ = doc_->AddFeature("Tee", 1, 1);
        int baseId = 0;
        ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(base_.Get()), &baseId), S_OK);
        ASSERT_GE(NmNameResultBody(doc_->Domain(), part_, baseId, 1, 1), 0);
        for (int e : DeTopol(part_, GM_CLASS_edge))
            if (EdgeCurveClass(e) == GM_CLASS_icurve) meeting_.push_back(e);
    }
    ArgTable::Ref Pick(const std::vector<int>& edges) {
        auto s = doc_->AddSelection(edges);
        s->SetOwningFeature(static_cast<IJFeature*>(base_.Get()));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ComPtr<HostFeature> Derived(const std::vector<ArgTable::Ref>& picked, double mode) {
        auto f = doc_->AddFeature("DerivedCurve", 1, 1);
        auto args = std::make_unique<ArgTable>(kDeInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(3, picked);
        args->Value(4, mode);
        f->SetRecompute("QXDerivedCurveAssocFunction", std::move(args));
        features_.push_back(f);
        return f;
    }
    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> base_;
    int part_ = 0;
    std::vector<int> meeting_;  // the edges where the cylinders meet
    std::vector<ComPtr<HostFeature>> features_;
    std::vector<ComPtr<IUnknown>> keep_;
};

}  // namespace

// One edge where the cylinders meet, picked alone: merged, it is made a
// B-curve of the same length whose points lie on both cylinders; joined, it
// keeps its length. Both wires valid, named and posted as construction
// bodies under the feature's naming id, the part untouched.
TEST_F(DerivedCurveEdges, OneIntersectionEdgeMergedIntoABCurve) {
    Tee();
    ASSERT_FALSE(meeting_.empty());
    const int edge = meeting_.front();
    const double length = DeEdgeMm(edge);
    ASSERT_GT(length, 10);
    struct Case {
        const char* what;
        double mode;
        bool bcurve;
    };
    for (const Case& c : {Case{"merged", kDeMerge, true}, Case{"joined", kDeJoin, false}}) {
        SCOPED_TRACE(c.what);
        int partition = 0;
        ASSERT_EQ(GM_ENTITY_ask_partition(part_, &partition), GM_ERR_OK);
        const PartitionSnapshot before = PartitionSnapshot::Of(partition);
        auto f = Derived({Pick({edge})}, c.mode);
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        ASSERT_NE(r.resultEntity, 0);
        // One construction record: the wire, under the feature's naming id.
        const std::vector<FsPosting> postings = FsGetPostings();
        ASSERT_EQ(postings.size(), 1u);
        ASSERT_EQ(postings.front().records.size(), 1u);
        EXPECT_EQ(postings.front().records.front().entity, r.resultEntity);
        EXPECT_EQ(postings.front().records.front().kind, kResultKindConstruction);
        int id = 0;
        ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(f.Get()), &id), S_OK);
        EXPECT_EQ(postings.front().records.front().namingValue, id);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        const std::vector<int> edges = DeTopol(r.resultEntity, GM_CLASS_edge);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_NEAR(DeEdgeMm(edges.front()), length, 1e-6);
        if (c.bcurve) {
            EXPECT_EQ(CurveClass(edges.front()), GM_CLASS_bcurve);
        }
        EXPECT_TRUE(NmIsNamed(edges.front()));
        for (const GM_vector_t& p : Samples(edges.front(), 16)) {
            EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 20, 1e-5);
            EXPECT_NEAR(std::hypot(p.coord[1], p.coord[2] - 20), 5, 1e-5);
        }
        // The part as it was: every entity and attribute (no token left on
        // the picked edge's vertices); only the wire is new.

        PartitionSnapshot after = PartitionSnapshot::Of(partition);
        ASSERT_EQ(after.bodies.size(), before.bodies.size() + 1);
        EXPECT_EQ(after.bodies.back(), r.resultEntity);
        ASSERT_GE(after.entities.size(), before.entities.size());
        for (std::size_t i = 0; i < before.entities.size(); ++i)
            EXPECT_EQ(after.entities[i].attributes, before.entities[i].attributes) << "tag " << before.entities[i].tag;
    }
}

// The edges where the cylinders meet make one closed run: merged, one
// B-curve of their whole length (31.542). When the first piece cannot be cut
// to its edge (the kernel refuses the B-curve of the cut) the merge fails:
// no wire, feature error 0, the dump says which piece, and the partition is
// exactly as it was.
TEST_F(DerivedCurveEdges, APieceThatCannotBeCutFailsTheMerge) {
    Tee();
    ASSERT_GE(meeting_.size(), 2u);
    double length = 0;
    for (int e : meeting_) length += DeEdgeMm(e);
    auto merged = Derived({Pick(meeting_)}, kDeMerge);
    const RecomputeResult ok = doc_->Recompute(merged.Get());
    ASSERT_EQ(ok.status, S_OK) << "feature error " << ok.featureError;
    const std::vector<int> edges = DeTopol(ok.resultEntity, GM_CLASS_edge);
    ASSERT_EQ(edges.size(), 1u);
    // The fitted pieces meet within the kernel's precision; closing those
    // gaps moves the length by a few nanometres (2.5e-6 mm measured).
    EXPECT_NEAR(DeEdgeMm(edges.front()), length, 1e-5);
    EXPECT_EQ(CurveClass(edges.front()), GM_CLASS_bcurve);
    EXPECT_TRUE(KernelBodyValid(ok.resultEntity));

    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(part_, &partition), GM_ERR_OK);
    const PartitionSnapshot before = PartitionSnapshot::Of(partition);
    const std::string file = JDiagnosticsDirectory() + "/DerivedCurveInfo.txt";
    std::remove(file.c_str());
    setenv("TARNBROOK_DEBUG_FLAGS", "23", 1);
    // The first edge's B-curve is the first call, its cut the second.
    ASSERT_EQ(GM_TEST_fail_next("GM_CURVE_make_bcurve", 2, GM_ERR_general), GM_ERR_OK);
    const RecomputeResult r = doc_->Recompute(Derived({Pick(meeting_)}, kDeMerge).Get());
    GM_TEST_fail_next("GM_CURVE_make_bcurve", 0, 0);
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.resultEntity, 0);
    ExpectPartitionAsBefore(before);
    std::ifstream in(file);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Curve set 0 curve 0 - could not extract partial curve\n"), std::string::npos);
    EXPECT_EQ(text.find("just verifying the end result"), std::string::npos);
    std::remove(file.c_str());
}

namespace {

// The edge's start and end as it runs (mm).
std::vector<GM_vector_t> Running(int edge) {
    GM_vector_t ends[2]{};
    GM_logical_t sense = 1;
    GM_EDGE_ask_geometry(edge, 0, nullptr, nullptr, ends, nullptr, &sense);
    if (!sense) std::swap(ends[0], ends[1]);
    return {ends[0], ends[1]};
}

double Apart(const GM_vector_t& a, const GM_vector_t& b) {
    return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

// +1 when the wire edge through the straight picked edge's middle runs with
// it, -1 against, 0 when none passes there.
int Sense(int picked, int wire) {
    const std::vector<GM_vector_t> p = Running(picked);
    GM_vector_t m{};
    for (int k = 0; k < 3; ++k) m.coord[k] = 0.5 * (p[0].coord[k] + p[1].coord[k]);
    for (int e : DeTopol(wire, GM_CLASS_edge)) {
        const std::vector<GM_vector_t> w = Running(e);
        if (std::fabs(Apart(w[0], m) + Apart(m, w[1]) - Apart(w[0], w[1])) > 1e-9) continue;
        double dot = 0;
        for (int k = 0; k < 3; ++k) dot += (p[1].coord[k] - p[0].coord[k]) * (w[1].coord[k] - w[0].coord[k]);
        return dot > 0 ? 1 : -1;
    }
    return 0;
}

}  // namespace

// Up a side of a 40 x 30 x 10 block, along its top and down the other side,
// joined: the first regeneration writes one record per picked edge (in
// chain order, here the pick order), each holding that edge's own relation
// to the wire. Regenerated as it is, every wire edge keeps its sense. A
// flipped bit 0 in the middle edge's record turns nothing (the chain's
// first record decides) and is written back; with the first record's bit
// flipped in the host's store, the next regeneration turns the wire (every
// edge's relation to its picked edge reversed, the wire still one valid run
// of 60) and rewrites every record to the relation it now holds.
TEST_F(DerivedCurveEdges, DirectionKeptEdgeByEdge) {
    auto block = AddBaseBlock(doc_.Get(), 40 * kDeMm, 30 * kDeMm, 10 * kDeMm);
    features_.push_back(block);
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    const int body = block->ResultBody();
    auto between = [body](double ax, double az, double bx, double bz) {
        const GM_vector_t a{{ax * kDeMm, 0, az * kDeMm}}, b{{bx * kDeMm, 0, bz * kDeMm}};
        for (int e : DeTopol(body, GM_CLASS_edge)) {
            const std::vector<GM_vector_t> w = Running(e);
            if (std::min(Apart(w[0], a) + Apart(w[1], b), Apart(w[0], b) + Apart(w[1], a)) < 1e-9) return e;
        }
        return 0;
    };
    const std::vector<int> picked = {between(0, 0, 0, 10), between(0, 10, 40, 10), between(40, 0, 40, 10)};
    for (int e : picked) ASSERT_NE(e, 0);
    base_ = block;
    auto f = Derived({Pick(picked)}, kDeJoin);
    const PersistentPairList& list = f->PersistentPairs();
    // Each record against its own picked edge (records in pick order).
    auto expectRecordsHoldTheWire = [&](int wire) {
        ASSERT_EQ(list.count, 3);
        for (int i = 0; i < list.count; ++i) {
            const int sense = Sense(picked[static_cast<std::size_t>(i)], wire);
            ASSERT_NE(sense, 0) << "edge " << i;
            EXPECT_EQ((list.data[i].second & 1) != 0, sense < 0) << "edge " << i;
        }
    };
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    expectRecordsHoldTheWire(r.resultEntity);
    std::vector<int> senses;
    for (int e : picked) senses.push_back(Sense(e, r.resultEntity));

    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    expectRecordsHoldTheWire(r.resultEntity);
    for (std::size_t i = 0; i < picked.size(); ++i) EXPECT_EQ(Sense(picked[i], r.resultEntity), senses[i]) << i;

    // The middle record flipped: the chain's first record decides, nothing
    // turns and the record is written back as the wire holds it.
    f->PersistentPairs().data[1].second ^= 1;
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    for (std::size_t i = 0; i < picked.size(); ++i) EXPECT_EQ(Sense(picked[i], r.resultEntity), senses[i]) << i;
    expectRecordsHoldTheWire(r.resultEntity);

    // The first record flipped: the wire turns.
    f->PersistentPairs().data[0].second ^= 1;
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    double length = 0;
    for (int e : DeTopol(r.resultEntity, GM_CLASS_edge)) length += DeEdgeMm(e);
    EXPECT_NEAR(length, 60, 1e-9);
    for (std::size_t i = 0; i < picked.size(); ++i) EXPECT_EQ(Sense(picked[i], r.resultEntity), -senses[i]) << i;
    expectRecordsHoldTheWire(r.resultEntity);
}

namespace {

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

// The stadium's top edges merged under debug flag 23: the dump in the
// private diagnostics directory opens with the algorithm line, gives the
// one sequence edge by edge (identifier, start, end and both tangents),
// the angle at each of the four tangent joints as 0 degrees and
// G1-continuous, closes the loop, then the merged B-curve block and the
// check of the end result. With the flag off the file is not written.
TEST_F(DerivedCurveEdges, StadiumDumpEdgeByEdge) {
    const double mm = kDeMm, r = 5 * mm, s = 20 * mm;
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    p->Line({0, 0, 0}, {s, 0, 0});
    p->Arc({s, 0, 0}, {s, 2 * r, 0}, {s, r, 0});
    p->Line({s, 2 * r, 0}, {0, 2 * r, 0});
    p->Arc({0, 2 * r, 0}, {0, 0, 0}, {0, r, 0});
    auto stadium = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(stadium.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10 * mm);
    stadium->SetRecompute("JMProtrusionFunction", std::move(args));
    features_.push_back(stadium);
    ASSERT_EQ(doc_->Recompute(stadium.Get()).status, S_OK);
    base_ = stadium;
    std::vector<int> top;
    for (int e : DeTopol(stadium->ResultBody(), GM_CLASS_edge)) {
        bool atTop = true;
        for (const GM_vector_t& q : Samples(e, 2)) atTop = atTop && std::fabs(q.coord[2] - 10) < 1e-9;
        if (atTop) top.push_back(e);
    }
    ASSERT_EQ(top.size(), 4u);
    const std::string file = JDiagnosticsDirectory() + "/DerivedCurveInfo.txt";
    std::remove(file.c_str());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(doc_->Recompute(Derived({Pick(top)}, kDeMerge).Get()).status, S_OK);
    EXPECT_FALSE(std::ifstream(file).good());

    setenv("TARNBROOK_DEBUG_FLAGS", "23", 1);
    const RecomputeResult merged = doc_->Recompute(Derived({Pick(top)}, kDeMerge).Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(merged.status, S_OK);
    std::ifstream in(file);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    EXPECT_EQ(text.rfind("Derived Curve Information - algorithm 7 - Curve Modification Merge\n", 0), 0u) << text;
    // The picked wire's sequence, before the merged block.
    const std::size_t block = text.find("BSP Curve information\n");
    ASSERT_NE(block, std::string::npos);
    const std::string picked = text.substr(0, block);
    EXPECT_EQ(Occurrences(picked, "Edge Sequence: 1\n"), 1u);
    EXPECT_EQ(Occurrences(picked, "Edge Sequence: 2\n"), 0u);
    EXPECT_EQ(Occurrences(picked, "\tEdgeId: "), 4u);
    for (const char* label : {"       start (", "   start tan (", "         end (", "     end tan ("})
        EXPECT_EQ(Occurrences(picked, std::string("\t") + label), 4u) << label;
    EXPECT_EQ(Occurrences(picked, " 0.000000000000 degrees g1 continuous\n"), 4u) << picked;
    EXPECT_NE(picked.find("\tEdge set is closed.\n"), std::string::npos);
    EXPECT_EQ(Occurrences(picked, "Unexpected case"), 0u);
    const std::string rest = text.substr(block);
    EXPECT_NE(rest.find("B-Curve\nDegree 2\n"), std::string::npos);
    EXPECT_NE(rest.find("Rational: yes\n"), std::string::npos);
    EXPECT_NE(rest.find("just verifying the end result"), std::string::npos);
}
