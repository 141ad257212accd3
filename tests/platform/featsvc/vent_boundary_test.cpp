// The cool vent's boundary as one chain of curve records, read from the
// elements a topology selection of a profile holds.
#include <gtest/gtest.h>

#include <featsvc/fs_vent.h>
#include <entlist/taglist.h>
#include <geomcore/gc_chains.h>
#include <geomcore/gc_objects.h>
#include <gmkernel/gm.h>
#include <host/host.h>

#include <cmath>
#include <vector>

using namespace tbhost;

namespace {

// Drives FsQueryCoolVentValue with selections of sketched profiles and checks the curve records it
// hands back. Each test gets a fresh host document; Sketch adds a profile on the z = 0 plane, and
// Select turns the profile's wire edges into a selection proxy, which is what the query takes. The
// filled record is then walked through GcCurveEndPoints and given back with GcFreeObject, so the
// end points have to be read before that call.
class VentBoundary : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }
    ComPtr<HostProfile> Sketch() { return doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0})); }
    // A selection of the profile's first `count` wire edges (all: -1).
    ComPtr<IUnknown> Select(HostProfile* p, int count = -1) {
        int n = 0;
        GM_tag_t* tags = nullptr;
        EXPECT_EQ(GM_BODY_ask_edges(p->Wire(), &n, &tags), GM_ERR_OK);
        TAG_LIST edges;
        // A count of -1 takes each edge and 0 takes none, which leaves an empty list that must
        // still yield a proxy.
        for (int i = 0; i < n && (count < 0 || i < count); ++i) edges.Add(tags[i]);
        GM_MEMORY_free(tags);
        IUnknown* proxy = nullptr;
        EXPECT_EQ(p->CreateProxy(&edges, 0, &proxy, 0, 0, 0), S_OK);
        ComPtr<IUnknown> out(proxy);
        // The smart pointer holds its own reference, so the one CreateProxy handed out is dropped
        // here; without this the proxy would outlive the test.
        if (proxy) proxy->Release();
        return out;
    }
    ComPtr<HostDocument> doc_;
};

double Gap(const tagGPosition& a, const tagGPosition& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

TEST_F(VentBoundary, KindOfTheChainTheSelectionHolds) {
    auto rectangle = Sketch();
    rectangle->Rectangle(40, 20);
    // Drawn head to head: the chain turns the middle element round.
    auto mixed = Sketch();
    mixed->Line({0, 0, 0}, {40, 0, 0}).Line({40, 20, 0}, {40, 0, 0}).Line({40, 20, 0}, {0, 0, 0});
    auto circle = Sketch();
    // Two half circles about the origin: the first ends at (-10, 0, 0), where the second starts,
    // and the second ends back at (10, 0, 0).
    circle->Arc({10, 0, 0}, {-10, 0, 0}, {0, 0, 0}).Arc({-10, 0, 0}, {10, 0, 0}, {0, 0, 0});
    auto open = Sketch();
    open->Line({0, 0, 0}, {40, 0, 0}).Line({40, 0, 0}, {40, 20, 0});
    struct Case {
        const char* what;
        HostProfile* profile;
        int selected;
        unsigned char kind;
        int count;  // -1: not checked
    };
    const Case cases[] = {
        {"rectangle", rectangle.Get(), -1, GcVentCurveClosed, 4},
        {"triangle drawn head to head", mixed.Get(), -1, GcVentCurveClosed, 3},
        {"circle of two arcs", circle.Get(), -1, GcVentCurveClosed, 2},
        {"two edges of the rectangle", rectangle.Get(), 2, GcVentCurveOpen, -1},
        {"open profile", open.Get(), -1, GcVentCurveOpen, 2},
        {"nothing selected", rectangle.Get(), 0, GcVentCurveNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IUnknown> proxy = Select(c.profile, c.selected);
        CoolVentBoundaryCurve curve{};
        ASSERT_EQ(FsQueryCoolVentValue(proxy.Get(), &curve, 0, 0), S_OK);
        EXPECT_EQ(curve.kind, c.kind);
        if (c.count >= 0) EXPECT_EQ(curve.count, c.count);
        // Each record runs on from where the one before it ends; a closed
        // chain ends where it starts.
        for (int i = 0; i + 1 < curve.count; ++i) {
            // Four records give three joints, i = 0 to 2; with no records the loop is never
            // entered, so the null array is not indexed.
            tagGPosition end{}, start{};
            ASSERT_EQ(GcCurveEndPoints(curve.curves[i], nullptr, &end), GC_STATUS_OK);
            ASSERT_EQ(GcCurveEndPoints(curve.curves[i + 1], &start, nullptr), GC_STATUS_OK);
            EXPECT_LT(Gap(end, start), 1e-9) << "record " << i;
        }
        // The joint from the last record back to the first is outside the loop above, and only a
        // closed chain has it.
        if (c.kind == GcVentCurveClosed) {
            tagGPosition first{}, last{};
            ASSERT_EQ(GcCurveEndPoints(curve.curves[0], &first, nullptr), GC_STATUS_OK);
            ASSERT_EQ(GcCurveEndPoints(curve.curves[curve.count - 1], nullptr, &last), GC_STATUS_OK);
            EXPECT_LT(Gap(first, last), 1e-9);
        }
        // Freeing also resets the record, so the table's kind is used above and the record's own
        // kind is expected to be none afterwards.
        GcFreeObject(&curve);
        EXPECT_EQ(curve.curves, nullptr);
        EXPECT_EQ(curve.kind, GcVentCurveNone);
    }
}

TEST_F(VentBoundary, Refusals) {
    auto rectangle = Sketch();
    rectangle->Rectangle(40, 20);
    ComPtr<IUnknown> proxy = Select(rectangle.Get());
    CoolVentBoundaryCurve curve{};
    EXPECT_EQ(FsQueryCoolVentValue(proxy.Get(), nullptr, 0, 0), E_POINTER);
    // A profile is no selection.
    EXPECT_EQ(FsQueryCoolVentValue(static_cast<IJProfile*>(rectangle.Get()), &curve, 0, 0), E_NOINTERFACE);
    // A missing source counts as one without the needed interface; E_POINTER is kept for the
    // missing result.
    EXPECT_EQ(FsQueryCoolVentValue(nullptr, &curve, 0, 0), E_NOINTERFACE);
    EXPECT_EQ(curve.curves, nullptr);
    EXPECT_EQ(curve.kind, GcVentCurveNone);
    // Nothing is returned to compare: the line passes if the call comes back. The cast gives the
    // bare null a record type.
    GcFreeObject(static_cast<CoolVentBoundaryCurve*>(nullptr));
}

}  // namespace
