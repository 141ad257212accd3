// Intersection operands: construction and destruction, the input-class tests
// of topology inputs, and the growth of the segment array.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <atomic>
#include <memory>
#include <vector>

#include "curve/IntersectOperands.h"

using namespace tbhost;
using curve::IntersectOperand;
using curve::IntersectOperandKind;
using curve::IntersectOperandPair;
using curve::IntersectionSegment;
using curve::IntersectionSegmentArray;

namespace {

// A bare object counting its references.
class IcvCounted final : public IUnknown {
public:
    // Any interface id gets this same object plus one counted reference, so the id is not checked
    // and the call cannot fail.
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    // The count drops but nothing is deleted: the tests keep these objects on the stack and read
    // refs after the last release. It starts at 1 for the test's own hold, so a return to 1 means
    // every other holder let go.
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    std::atomic<int> refs{1};
};

// Any class other than face or edge is read as fins. A failed query gives an empty vector, which
// callers notice through the size.
std::vector<int> IcvTopol(int body, int cls) {
    int n = 0;
    GM_tag_t* a = nullptr;
    int err = GM_ERR_OK;
    if (cls == GM_CLASS_face) err = GM_BODY_ask_faces(body, &n, &a);
    else if (cls == GM_CLASS_edge) err = GM_BODY_ask_edges(body, &n, &a);
    else err = GM_BODY_ask_fins(body, &n, &a);
    std::vector<int> out;
    if (err == GM_ERR_OK && a) out.assign(a, a + n);
    // The tags are copied into out first, because the kernel's array is gone after this call.
    GM_MEMORY_free(a);
    return out;
}

int IcvPartitionBodyCount() {
    GM_tag_t partition = 0;
    GM_SESSION_ask_curr_partition(&partition);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    GM_PARTITION_ask_bodies(partition, &n, &bodies);
    GM_MEMORY_free(bodies);
    return n;
}

}  // namespace

TEST(IcvOperands, UnfilledOperandsReleaseNothingAndFilledOnesReleaseOnce) {
    auto doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    // Taken after the document exists, so the later comparison sees only what the operands'
    // destructors do to the partition.
    const int bodiesBefore = IcvPartitionBodyCount();
    {
        IntersectOperandPair pair;
        EXPECT_EQ(pair.first.kind, IntersectOperandKind::None);
        EXPECT_EQ(pair.second.namingId, 0);
        EXPECT_FALSE(pair.first.object || pair.first.feature || pair.first.part);
        EXPECT_EQ(pair.first.plane.normal[2], 0.0);
        curve::IntersectPointOperands points;
        // The three further operands stay unfilled, so their destruction is covered by the body
        // count too.
        points.further.resize(3);
        EXPECT_EQ(points.FurtherCount(), 3);
    }
    EXPECT_EQ(IcvPartitionBodyCount(), bodiesBefore);

    IcvCounted object, feature, part;
    {
        IntersectOperand op;
        op.kind = IntersectOperandKind::Profile;
        op.object = ComPtr<IUnknown>(&object);
        op.feature = ComPtr<IUnknown>(&feature);
        op.part = ComPtr<IUnknown>(&part);
        // One reference is the test's own and one is held by op.
        EXPECT_EQ(object.refs, 2);
        // Moving an operand (as a vector of further operands does) keeps one reference.
        std::vector<IntersectOperand> moved;
        moved.push_back(std::move(op));
        // Growing to eight may relocate the filled operand and adds seven unfilled ones; a copy
        // left behind would show as a count of 3.
        moved.resize(8);
        EXPECT_EQ(feature.refs, 2);
    }
    // The vector and the moved-from op are both destroyed by now. A count of 2 would be a leaked
    // reference, 0 a double release.
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(feature.refs, 1);
    EXPECT_EQ(part.refs, 1);
}

TEST(IcvOperands, InputClassOfFacesEdgesFinsAndMixtures) {
    auto doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(0.08, 0.05, 0.02, &block), GM_ERR_OK);
    const auto faces = IcvTopol(block, GM_CLASS_face);
    const auto edges = IcvTopol(block, GM_CLASS_edge);
    const auto fins = IcvTopol(block, GM_CLASS_fin);
    ASSERT_EQ(faces.size(), 6u);
    ASSERT_EQ(edges.size(), 12u);
    // Each of the 12 edges of a solid block carries two fins, one for each adjoining face.
    ASSERT_EQ(fins.size(), 24u);

    struct Case {
        const char* what;
        std::vector<int> entities;
        int cls;
        int edge, face, body;
    };
    // Fins alone count as edge input, yet edges mixed with fins have class 0 and pass none of the
    // three tests.
    const std::vector<Case> cases = {
        {"faces", {faces[0], faces[3]}, GM_CLASS_face, 0, 1, 0},
        {"edges", {edges[0], edges[5]}, GM_CLASS_edge, 1, 0, 0},
        {"fins", {fins[0], fins[1], fins[7]}, GM_CLASS_fin, 1, 0, 0},
        {"edges and fins", {edges[0], fins[3]}, 0, 0, 0, 0},
        {"a face and an edge", {faces[0], edges[0]}, 0, 0, 0, 0},
        {"the body", {block}, GM_CLASS_body, 0, 0, 1},
        {"nothing", {}, curve::kNoInputEntityClass, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sel = doc->AddSelection(c.entities);
        IUnknown* input = static_cast<IJTopoProxy*>(sel.Get());
        EXPECT_EQ(curve::AskInputEntityClass(input), c.cls);
        EXPECT_EQ(curve::IsEdgeInput(input), c.edge);
        EXPECT_EQ(curve::IsFaceInput(input), c.face);
        EXPECT_EQ(curve::IsBodyInput(input), c.body);
    }
    // An object that is no topology input.
    auto value = doc->AddValue(1.0);
    EXPECT_EQ(curve::AskInputEntityClass(static_cast<IJValue*>(value.Get())), curve::kNoInputEntityClass);
    EXPECT_EQ(curve::AskInputEntityClass(nullptr), curve::kNoInputEntityClass);
    GM_ENTITY_delete(1, &block);
}

TEST(IcvSegments, ArrayGrowsByTheShareOfItsSize) {
    struct Case {
        int from, expectedCapacity;
    };
    // The capacity grows by 4, 12 and 1024. An eighth of the size would be 1, 12 and 1250, so the
    // expected values fit an eighth held between 4 and 1024.
    for (const Case c : {Case{10, 14}, Case{100, 112}, Case{10000, 11024}}) {
        SCOPED_TRACE(c.from);
        IntersectionSegmentArray array;
        // Sizing an empty array allocates exactly that many slots, so the single append below has
        // to grow it.
        ASSERT_TRUE(array.SetSize(c.from));
        EXPECT_EQ(array.Capacity(), c.from);
        EXPECT_EQ(array.Append(std::make_unique<IntersectionSegment>()), c.from);
        EXPECT_EQ(array.Size(), c.from + 1);
        EXPECT_EQ(array.Capacity(), c.expectedCapacity);
        EXPECT_EQ(array[c.from - 1], nullptr);  // new slots are empty
        ASSERT_NE(array[c.from], nullptr);
    }
    // A step given at construction replaces the share: going from 5 to 6 slots yields 5 + 3 = 8.
    IntersectionSegmentArray stepped(3);
    ASSERT_TRUE(stepped.SetSize(5));
    ASSERT_TRUE(stepped.SetSize(6));
    EXPECT_EQ(stepped.Capacity(), 8);
    // A negative size is refused and leaves the array as it was.
    EXPECT_FALSE(stepped.SetSize(-1));
    EXPECT_EQ(stepped.Size(), 6);
}

TEST(IcvSegments, AppendKeepsSegmentsAndShrinkingDropsThem) {
    IntersectionSegmentArray array;
    for (int i = 0; i < 20; ++i) {
        auto s = std::make_unique<IntersectionSegment>();
        EXPECT_EQ(s->edge, 0);
        EXPECT_EQ(s->end, 0.0);
        s->index = i + 1;
        ASSERT_EQ(array.Append(std::move(s)), i);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(array[i]->index, i + 1);
    // Indexes outside the array, on either side, read as null.
    EXPECT_EQ(array[20], nullptr);
    EXPECT_EQ(array[-1], nullptr);
    const int capacity = array.Capacity();
    // Shrinking keeps the capacity, so growing to 7 reuses slots that held segments 6 and 7; they
    // must read as empty.
    ASSERT_TRUE(array.SetSize(5));
    EXPECT_EQ(array.Capacity(), capacity);
    ASSERT_TRUE(array.SetSize(7));
    EXPECT_EQ(array[4]->index, 5);
    EXPECT_EQ(array[5], nullptr);  // the dropped segments do not come back
    // Unlike shrinking, clearing gives up the storage as well.
    array.Clear();
    EXPECT_EQ(array.Size(), 0);
    EXPECT_EQ(array.Capacity(), 0);
}
