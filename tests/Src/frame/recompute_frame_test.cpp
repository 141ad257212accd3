// The recompute frame on the host stand-ins: count checks, absent inputs,
// the bracket and the partition on failing paths, one posting per call.
#include "frame/RecomputeFrame.h"

#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_attrib.h>
#include <gmkernel/gm_wire.h>
#include <entlist/taglist.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "failure_reason_watch.h"
#include "result_faults.h"

using namespace tb::frame;
using tbhost::ArgTable;
using tbhost::HostDocument;
using tbhost::HostFeature;
using tbhost::HostOutput;

namespace {

class TestFrame : public RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;
    std::function<HRESULT(TestFrame&)> work;
    std::function<HRESULT()> checks;
    int workCalls = 0;
    int checkCalls = 0;
    int autoDimensionCalls = 0;
    HRESULT Work() override {
        ++workCalls;
        return work ? work(*this) : S_OK;
    }
    HRESULT CheckInputs() override {
        ++checkCalls;
        return checks ? checks() : S_OK;
    }
    HRESULT AutoDimension() override {
        ++autoDimensionCalls;
        return S_OK;
    }
    int Partition() const { return partition_; }
    int FeatureId() const { return featureId_; }
    void SetResult(int body) { resultBody_ = body; }
    void SetKernelStatus(int s) { kernelStatus_ = s; }
    void SetFeatureError(int e) { featureError_ = e; }
};

int CurrentPartition() {
    GM_tag_t p = 0;
    GM_SESSION_ask_curr_partition(&p);
    return p;
}

struct FrameTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature = doc->AddFeature("FrameTest", 1, 1);
    ComPtr<HostOutput> output = ComMake<HostOutput>();
    RecomputeOptions options;
    FrameTest() {
        options.function = "JMFrameTestFunction";
        options.inputCount = 2;
        FsClearPostings();
    }
    void SetFeature(ArgTable& args) {
        args.Set(0, static_cast<IUnknown*>(static_cast<IJFeature*>(feature.Get())), IJFeature::iid);
    }
};

}  // namespace

TEST_F(FrameTest, CountMismatchOfAFunctionWithItsOwnBodyPostsOnceAndFails) {
    for (int count : {1, 3}) {
        FsClearPostings();
        ArgTable args(count);
        SetFeature(args);
        JLogCapture log;
        TestFrame f(options, count, args.Data(), nullptr, output, nullptr, nullptr);
        EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(f.workCalls, 0);
        EXPECT_TRUE(log.Contains("Wrong number of inputs to JMFrameTestFunction!"));
        auto posts = FsGetPostings();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].featureError, options.invalidInputError);
        EXPECT_TRUE(output->Records().empty());
    }
}

TEST_F(FrameTest, CountMismatchVariantsWithoutPosting) {
    options.postOnCountMismatch = false;
    options.countMismatchStatus = E_INVALIDARG;
    ArgTable args(3);
    SetFeature(args);
    TestFrame f(options, 3, args.Data(), nullptr, output, nullptr, nullptr);
    EXPECT_EQ(f.Run(), E_INVALIDARG);
    EXPECT_TRUE(FsGetPostings().empty());
    // A forwarding entry checks and returns at once.
    JLogCapture log;
    EXPECT_EQ(CheckInputCount(20, 21, "JMForwardingEntry", __FILE__, __LINE__), E_INVALIDARG);
    EXPECT_TRUE(log.Contains("Wrong number of inputs to JMForwardingEntry!"));
    EXPECT_EQ(CheckInputCount(21, 21, "JMForwardingEntry", __FILE__, __LINE__), S_OK);
}

TEST_F(FrameTest, AbsentInputsPostTheirFeatureErrors) {
    {
        ArgTable args(2);
        args.Absent(0, IJFeature::iid).Absent(1);
        TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(f.workCalls, 0);
    }
    {
        options.requireInput1 = true;
        ArgTable args(2);
        SetFeature(args);
        args.Absent(1, IJFeature::iid, AssocArgModified);  // IID and flags set, object null
        TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
    }
    auto posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].featureError, kFeatureErrorInput0);
    EXPECT_EQ(posts[1].featureError, kFeatureErrorInput1);
}

TEST_F(FrameTest, SuccessNamesRecordsAndPostsTheResult) {
    ArgTable args(2);
    SetFeature(args);
    args.Absent(1);
    TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
    int block = 0;
    f.work = [&](TestFrame& t) {
        EXPECT_EQ(CurrentPartition(), t.Partition());
        EXPECT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
        t.SetResult(block);
        return S_OK;
    };
    EXPECT_EQ(f.Run(), S_OK);
    auto posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].featureError, 0);
    ASSERT_EQ(posts[0].records.size(), 1u);
    EXPECT_EQ(posts[0].records[0].entity, block);
    EXPECT_EQ(posts[0].records[0].kind, kResultKindSolid);
    EXPECT_EQ(posts[0].records[0].namingMode, kNamingFeatureId);
    EXPECT_EQ(posts[0].records[0].namingValue, f.FeatureId());
    EXPECT_NE(posts[0].endMarkIn, 0);  // the bracket was closed with an end mark
    ASSERT_EQ(output->Records().size(), 1u);
    EXPECT_EQ(output->Records()[0].iid, IJFeature::iid);
}

TEST_F(FrameTest, FailureAfterTheBracketClosesItRestoresThePartitionAndPostsOnce) {
    GM_tag_t other = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&other), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(other), GM_ERR_OK);
    ArgTable args(2);
    SetFeature(args);
    args.Absent(1);
    TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
    f.work = [&](TestFrame& t) {
        EXPECT_EQ(CurrentPartition(), doc->Partition());
        int block = 0;
        GM_TEST_make_block(1, 1, 1, &block);
        t.SetResult(block);
        t.SetKernelStatus(GM_ERR_general);
        return S_OK;
    };
    EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(CurrentPartition(), other);
    auto posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].featureError, FsFeatureErrorFromKernelError(GM_ERR_general));
    EXPECT_LT(posts[0].statusIn, 0);
    EXPECT_TRUE(posts[0].rolledBack);  // the part goes back to where the bracket began
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &n, &bodies), GM_ERR_OK);
    EXPECT_EQ(n, 0);
    if (bodies) GM_MEMORY_free(bodies);
    GM_PARTITION_set_current(doc->Partition());
    GM_PARTITION_delete(other);
}

namespace {
struct ISome : IUnknown {
    static constexpr IID iid = MakeGuid("0e3c3f10-0000-4000-8000-000000000002");
};
struct Some : ComObject<Some, ISome> {};
}  // namespace

TEST(GetInterfaceFromLPJIDREF, ErrorPaths) {
    void* out = reinterpret_cast<void*>(1);
    JLogCapture log;
    EXPECT_EQ(GetInterfaceFromLPJIDREF(nullptr, &ISome::iid, &out), E_POINTER);
    EXPECT_EQ(out, nullptr);
    JIDREF ref{nullptr, ISome::iid, 0};
    EXPECT_EQ(GetInterfaceFromLPJIDREF(&ref, &ISome::iid, &out), E_POINTER);
    auto obj = ComMake<Some>();
    ref.object = obj->GetUnknown();
    EXPECT_EQ(GetInterfaceFromLPJIDREF(&ref, &IJFeature::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(log.Count(), 3u);
    ref.iid = IJFeature::iid;  // the stored IID is not the one asked for
    ASSERT_EQ(GetInterfaceFromLPJIDREF(&ref, &ISome::iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<ISome*>(obj.Get()));
    static_cast<IUnknown*>(out)->Release();
}

TEST_F(FrameTest, ANameCheckThatFailsPostsTwelveAndLeavesTheBodyUnnamed) {
    options.validateNames = true;
    ArgTable args(2);
    SetFeature(args);
    args.Absent(1);
    TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
    int block = 0;
    f.work = [&](TestFrame& t) {
        GM_TEST_make_block(1, 1, 1, &block);  // a new body: its faces carry no names
        t.SetResult(block);
        return S_OK;
    };
    EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
    auto posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].featureError, kFeatureErrorNaming);
}

// ---- the frame's own mends ------------------------------------------------------

TEST_F(FrameTest, AWarningSetByTheWorkStillNamesAndPostsTheResult) {
    ArgTable args(2);
    SetFeature(args);
    args.Absent(1);
    TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
    int block = 0;
    f.work = [&](TestFrame& t) {
        GM_TEST_make_block(1, 1, 1, &block);
        t.SetResult(block);
        t.SetFeatureError(kFeatureErrorNamedFaceCountChanged);
        return S_OK;
    };
    EXPECT_EQ(f.Run(), S_OK);
    auto posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].featureError, kFeatureErrorNamedFaceCountChanged);
    ASSERT_EQ(posts[0].records.size(), 1u);
    EXPECT_EQ(posts[0].records[0].entity, block);
    // Every face of the new body carries a name of this feature.
    TAG_LIST faces;
    ASSERT_EQ(NmAskFacesOfFeature(block, f.FeatureId(), &faces), S_OK);
    EXPECT_EQ(faces.Count(), 6);
}

TEST_F(FrameTest, ACountMismatchIsReportedAtTheCallersFileAndLine) {
    ArgTable args(3);
    SetFeature(args);
    JLogCapture log;
    TestFrame f(options, 3, args.Data(), nullptr, output, nullptr, nullptr);
    const int line = __LINE__ + 1;
    EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Wrong number of inputs to JMFrameTestFunction!");
    EXPECT_EQ(entries[0].file, __FILE__);
    EXPECT_EQ(entries[0].line, line);
    EXPECT_EQ(entries[0].function, "JMFrameTestFunction");
}

namespace {
// An object that is no output interface.
struct NotAnOutput : ComObject<NotAnOutput, ISome> {};
}  // namespace

TEST_F(FrameTest, ANullOrForeignOutputIsAReportedFailureThatLeavesThePart) {
    auto foreign = ComMake<NotAnOutput>();
    for (IUnknown* out : {static_cast<IUnknown*>(nullptr), foreign->GetUnknown()}) {
        FsClearPostings();
        ArgTable args(2);
        SetFeature(args);
        args.Absent(1);
        JLogCapture log;
        TestFrame f(options, 2, args.Data(), nullptr, out, nullptr, nullptr);
        f.work = [](TestFrame& t) {
            int block = 0;
            GM_TEST_make_block(1, 1, 1, &block);
            t.SetResult(block);
            return S_OK;
        };
        EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(f.workCalls, 0);
        EXPECT_TRUE(log.Contains(out ? "the output argument is not an output interface" : "no output interface"));
        auto posts = FsGetPostings();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_LT(posts[0].statusIn, 0);
        int n = 0;
        GM_tag_t* bodies = nullptr;
        ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &n, &bodies), GM_ERR_OK);
        EXPECT_EQ(n, 0);
        if (bodies) GM_MEMORY_free(bodies);
    }
}

TEST_F(FrameTest, APartThatIsNotReadyFailsBeforeItsBodyIsRead) {
    doc->Part()->SetReady(false);
    ArgTable args(2);
    SetFeature(args);
    args.Absent(1);
    TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
    EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(f.workCalls, 0);
    auto posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].endMarkIn, 0);  // no bracket was opened
    doc->Part()->SetReady(true);
}

// The result check before posting: a 1 m block made by the work, with a
// declared reach and a fault put into it by the kernel's test switch.
struct ResultCheckCase {
    const char* name;
    int fault;          // GM_TEST_arm_result_fault mode, 0 none
    double reachX;      // the declared reach: [0, reachX] x [0, 1] x [0, 1]; 0 none
    const char* check;  // the check the report names; null: the block is posted
};
void PrintTo(const ResultCheckCase& c, std::ostream* os) { *os << c.name; }

class FrameResultCheck : public FrameTest, public ::testing::WithParamInterface<ResultCheckCase> {};

TEST_P(FrameResultCheck, RefusesWhatFailsAndRollsBack) {
    const ResultCheckCase& c = GetParam();
    constexpr int kOwnInvalidResult = 4242;
    options.invalidResultError = kOwnInvalidResult;
    ArgTable args(2);
    SetFeature(args);
    args.Absent(1);
    JLogCapture log;
    TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
    f.work = [&](TestFrame& t) {
        int block = 0;
        EXPECT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
        if (c.reachX > 0.0) DeclareReachBox(GM_box_t{{0, 0, 0, c.reachX, 1, 1}});
        t.SetResult(block);
        return S_OK;
    };
    ArmedResultFault fault(c.fault);
    const HRESULT hr = f.Run();
    auto posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 1u);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &n, &bodies), GM_ERR_OK);
    if (bodies) GM_MEMORY_free(bodies);
    if (!c.check) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(posts[0].featureError, 0);
        EXPECT_EQ(n, 1);
        return;
    }
    EXPECT_EQ(hr, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(posts[0].featureError, kOwnInvalidResult);
    EXPECT_TRUE(posts[0].rolledBack);
    EXPECT_EQ(n, 0);  // the block is gone with the change
    EXPECT_TRUE(ReportsFailedCheck(log, c.check));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameResultCheck,
    ::testing::Values(ResultCheckCase{"NoReachDeclared", 0, 0.0, nullptr},
                      ResultCheckCase{"InsideItsReach", 0, 1.0, nullptr},
                      // The reach is compared within the session precision.
                      ResultCheckCase{"OnItsReachWithinThePrecision", 0, 1.0 - 1e-9, nullptr},
                      ResultCheckCase{"BeyondItsReach", 0, 0.5, "inside the box the feature can reach"},
                      // ... and not much farther: 10 micrometres is beyond it.
                      ResultCheckCase{"BeyondItsReachByTenMicrometres", 0, 1.0 - 1e-5,
                                      "inside the box the feature can reach"},
                      ResultCheckCase{"FaceTurnedOver", 1, 0.0, "valid body"},
                      ResultCheckCase{"BeyondTheModelBox", 2, 0.0, "finite box inside the model box"},
                      ResultCheckCase{"MovedOutOfItsReach", 3, 1.0, "inside the box the feature can reach"},
                      // Without a declared reach the moved block is posted.
                      ResultCheckCase{"MovedWithoutAReach", 3, 0.0, nullptr},
                      ResultCheckCase{"InsideOut", 4, 0.0, "positive volume"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reach is met within the result's loosest precision: a 1 m block one
// of whose vertices has its precision raised to 0.1 mm passes a reach 50
// micrometres short of it, not one 0.5 mm short; without the raised vertex
// the 50 micrometres fail too. (The loosest precision is read only when the
// box is not inside within the session's slack; the answers are its.)
TEST_F(FrameTest, TheReachIsMetWithinTheLoosestPrecision) {
    struct Case {
        double raised;  // a vertex's precision, 0 to leave it
        double reachX;
        bool posted;
    };
    const Case cases[] = {{0.0, 1.0 - 5e-5, false}, {1e-4, 1.0 - 5e-5, true}, {1e-4, 1.0 - 5e-4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reachX);
        SCOPED_TRACE(c.raised);
        ArgTable args(2);
        SetFeature(args);
        args.Absent(1);
        JLogCapture log;
        TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        f.work = [&](TestFrame& t) {
            int block = 0;
            EXPECT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
            if (c.raised > 0.0) {
                int n = 0;
                GM_tag_t* vertices = nullptr;
                EXPECT_EQ(GM_BODY_ask_vertices(block, &n, &vertices), GM_ERR_OK);
                EXPECT_GT(n, 0);
                if (n > 0) {
                    EXPECT_EQ(GM_VERTEX_set_precision(vertices[n - 1], c.raised), GM_ERR_OK);
                }
                if (vertices) GM_MEMORY_free(vertices);
            }
            DeclareReachBox(GM_box_t{{0, 0, 0, c.reachX, 1, 1}});
            t.SetResult(block);
            return S_OK;
        };
        const HRESULT hr = f.Run();
        EXPECT_EQ(hr == S_OK, c.posted);
        if (!c.posted) {
            EXPECT_TRUE(ReportsFailedCheck(log, "inside the box the feature can reach"));
        }
        int n = 0;
        GM_tag_t* bodies = nullptr;
        ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &n, &bodies), GM_ERR_OK);
        EXPECT_EQ(n, c.posted ? 1 : 0);
        if (n > 0) GM_ENTITY_delete(n, bodies);  // the next case starts from none
        if (bodies) GM_MEMORY_free(bodies);
    }
}

// A route's own bound of its result, closer than the reach of its bodies: the
// 1 m block is made with a reach of 2 m, bounded by [0, x] x [0, 1] x [0, 1]
// boxes; a block beyond the bound posts the route's code (the options' code
// when it gives none).
TEST_F(FrameTest, ResultBeyondTheRoutesBoundPostsItsCode) {
    constexpr int kOwnInvalidResult = 4242, kRouteCode = 215;
    options.invalidResultError = kOwnInvalidResult;
    const struct {
        const char* name;
        std::vector<double> boundsX;  // one bound [0, x] each; a negative x bounds [-x - 0.5, -x]
        int code;
        int featureError;  // 0: the block is posted
    } rows[] = {
        {"inside its bound", {1.0}, kRouteCode, 0},
        {"beyond its bound", {0.5}, kRouteCode, kRouteCode},
        {"beyond a bound without a code", {0.5}, 0, kOwnInvalidResult},
        {"inside two bounds united", {0.5, -1.0}, kRouteCode, 0},
        {"beyond two bounds united", {0.5, -0.9}, kRouteCode, kRouteCode},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FsClearPostings();
        ArgTable args(2);
        SetFeature(args);
        args.Absent(1);
        JLogCapture log;
        TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        f.work = [&](TestFrame& t) {
            int block = 0;
            EXPECT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
            DeclareReachBox(GM_box_t{{0, 0, 0, 2, 2, 2}});
            for (double x : row.boundsX)
                DeclareReachBound(x > 0.0 ? GM_box_t{{0, 0, 0, x, 1, 1}} : GM_box_t{{-x - 0.5, 0, 0, -x, 1, 1}},
                                  row.code);
            t.SetResult(block);
            return S_OK;
        };
        const HRESULT hr = f.Run();
        auto posts = FsGetPostings();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].featureError, row.featureError);
        int n = 0;
        GM_tag_t* bodies = nullptr;
        ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &n, &bodies), GM_ERR_OK);
        if (n > 0) GM_ENTITY_delete(n, bodies);  // the next row starts from an empty part
        if (bodies) GM_MEMORY_free(bodies);
        if (row.featureError == 0) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(n, 1);
        } else {
            EXPECT_EQ(hr, JM_E_RECOMPUTE_FAILED);
            EXPECT_TRUE(posts[0].rolledBack);
            EXPECT_EQ(n, 0);
            EXPECT_TRUE(ReportsFailedCheck(log, "inside the box the feature can reach"));
        }
    }
}


// Auto-dimension mode: the same input checks, the output recorded, then the
// dimension's own step; no bracket, no work and nothing posted, whatever
// the outcome.
TEST_F(FrameTest, AutoDimensionStopsAfterTheInputsAndPostsNothing) {
    options.autoDimension = true;
    options.requireInput1 = true;  // not asked of a dimension
    const int partition = CurrentPartition();
    {
        ArgTable args(2);
        SetFeature(args);
        TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        EXPECT_EQ(f.Run(), S_OK);
        EXPECT_EQ(f.checkCalls, 1);
        EXPECT_EQ(f.autoDimensionCalls, 1);
        EXPECT_EQ(f.workCalls, 0);
        EXPECT_EQ(output->Records().size(), 1u);  // input 0 recorded as the output
    }
    {
        ArgTable args(2);
        SetFeature(args);
        TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        f.checks = [] { return E_INVALIDARG; };
        EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(f.autoDimensionCalls, 0);
    }
    {
        ArgTable args(3);  // count mismatch
        SetFeature(args);
        TestFrame f(options, 3, args.Data(), nullptr, output, nullptr, nullptr);
        EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(f.checkCalls, 0);
    }
    {
        ArgTable args(2);
        args.Absent(0, IJFeature::iid);
        TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
    }
    EXPECT_TRUE(FsGetPostings().empty());
    EXPECT_EQ(CurrentPartition(), partition);
}

// The result check of a part body the work leaves with the shape the bracket
// found it in answers as the whole check would: on a block and on a block
// with sixteen pockets, a work that only adds an attribute (or cuts and goes
// back to its own mark) posts the part as it was, valid; a pocket cut is
// checked and posted with its volume; a fault put into the body after an
// attribute is still refused and the part rolled back.
namespace {
struct UnchangedPartCase {
    const char* name;
    bool cut;             // a pocket 2 x 2 x 1 cut into the top
    bool cutRolledBack;   // ... and the work's own mark gone back to
    int fault;            // GM_TEST_arm_result_fault mode, 0 none
    const char* check;    // the check the report names; null: posted
};

GM_tag_t FrameUnchangedAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("tb_test_frame_unchanged", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"tb_test_frame_unchanged", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}
}  // namespace

TEST_F(FrameTest, AnUnchangedPartIsPostedAsTheWholeCheckWouldAndABrokenOneRefused) {
    constexpr int kOwnInvalidResult = 4242;
    options.invalidResultError = kOwnInvalidResult;
    const struct {
        const char* name;
        int pockets;  // in a 40 x 40 x 20 block, 4 x 4 x 5 each
    } parts[] = {{"block", 0}, {"block with 16 pockets", 16}};
    const UnchangedPartCase rows[] = {
        {"attribute only", false, false, 0, nullptr},
        {"cut and rolled back by the work", true, true, 0, nullptr},
        {"pocket cut", true, false, 0, nullptr},
        {"attribute, then a face turned over", false, false, 1, "valid body"},
        {"attribute, then turned inside out", false, false, 4, "positive volume"},
    };
    for (const auto& part : parts) {
        for (const UnchangedPartCase& row : rows) {
            SCOPED_TRACE(std::string(part.name) + ": " + row.name);
            FsClearPostings();
            ASSERT_EQ(GM_PARTITION_set_current(doc->Partition()), GM_ERR_OK);
            GM_tag_t body = 0;
            ASSERT_EQ(GM_TEST_make_block(40, 40, 20, &body), GM_ERR_OK);
            if (part.pockets) {
                ASSERT_EQ(GM_TEST_cut_pocket_grid(body, part.pockets, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
            }
            doc->Part()->SetBody(body);
            const PartState before = PartState::Of(body);
            EXPECT_NEAR(before.volume, 32000.0 - 80.0 * part.pockets, 1e-6);
            ArgTable args(2);
            SetFeature(args);
            args.Absent(1);
            JLogCapture log;
            TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
            f.work = [&](TestFrame& t) {
                GM_tag_t attrib = 0;
                EXPECT_EQ(GM_ATTRIB_create_empty(before.faces.front(), FrameUnchangedAttdef(), &attrib), GM_ERR_OK);
                GM_tag_t own = 0;
                if (row.cutRolledBack) {
                    EXPECT_EQ(GM_PARTITION_make_pmark(t.Partition(), &own), GM_ERR_OK);
                }
                if (row.cut) {
                    EXPECT_EQ(GM_TEST_cut_pocket_grid(body, 1, 1, 10, 0.5, 2, 20, 1), GM_ERR_OK);
                }
                if (own) {
                    EXPECT_EQ(GM_PMARK_goto(own), GM_ERR_OK);
                    EXPECT_EQ(GM_PMARK_delete(own), GM_ERR_OK);
                }
                t.SetResult(body);
                return S_OK;
            };
            HRESULT hr = S_OK;
            {
                ArmedResultFault fault(row.fault);
                hr = f.Run();
            }
            auto posts = FsGetPostings();
            ASSERT_EQ(posts.size(), 1u);
            if (row.check) {
                EXPECT_EQ(hr, JM_E_RECOMPUTE_FAILED);
                EXPECT_EQ(posts[0].featureError, kOwnInvalidResult);
                EXPECT_TRUE(posts[0].rolledBack);
                EXPECT_TRUE(ReportsFailedCheck(log, row.check));
                ExpectSamePart(before, PartState::Of(body));
            } else {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(posts[0].featureError, 0);
                const bool changed = row.cut && !row.cutRolledBack;
                const PartState after = PartState::Of(body);
                EXPECT_NEAR(after.volume, before.volume - (changed ? 4.0 : 0.0), 1e-6);
                EXPECT_EQ(after.faces.size(), before.faces.size() + (changed ? 5u : 0u));
                if (!changed) {
                    EXPECT_EQ(after.faces, before.faces);
                }
                // the whole check's own verdict on what was posted
                int faults = -1;
                GM_check_fault_t* found = nullptr;
                EXPECT_EQ(GM_BODY_check(body, &faults, &found), GM_ERR_OK);
                if (found) GM_MEMORY_free(found);
                EXPECT_EQ(faults, 0);
            }
            GM_ENTITY_delete(1, &body);
            doc->Part()->SetBody(0);
        }
    }
}

// A failure the work gives no feature error: reported as an assertion (the
// test programs fail on it) and posted with the family's invalid-input code,
// never with 0. The frame's own steps post their known codes.
TEST_F(FrameTest, AFailureWithoutAReasonPostsTheFamilysInvalidInputCode) {
    constexpr int kFamilyInvalidInput = 4243;
    options.invalidInputError = kFamilyInvalidInput;
    ExpectFailuresWithoutReason(1);
    ArgTable args(2);
    SetFeature(args);
    args.Absent(1);
    JLogCapture log;
    TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
    f.work = [](TestFrame&) { return E_FAIL; };
    EXPECT_EQ(f.Run(), JM_E_RECOMPUTE_FAILED);
    auto posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].featureError, kFamilyInvalidInput);
    int asserts = 0;
    for (const JLogEntry& e : log.Entries())
        if (e.kind == JLogKind::Assert && e.message.find(kFailureWithoutReason) == 0 &&
            e.message.find("JMFrameTestFunction") != std::string::npos)
            ++asserts;
    EXPECT_EQ(asserts, 1);

    // The frame's own refusals give their reasons without the assertion:
    // a count mismatch and a part that is not ready post the family's code.
    FsClearPostings();
    {
        ArgTable wrong(3);
        SetFeature(wrong);
        TestFrame g(options, 3, wrong.Data(), nullptr, output, nullptr, nullptr);
        EXPECT_EQ(g.Run(), JM_E_RECOMPUTE_FAILED);
    }
    doc->Part()->SetReady(false);
    {
        TestFrame g(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        EXPECT_EQ(g.Run(), JM_E_RECOMPUTE_FAILED);
    }
    doc->Part()->SetReady(true);
    posts = FsGetPostings();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].featureError, kFamilyInvalidInput);
    EXPECT_EQ(posts[1].featureError, kFamilyInvalidInput);
}

// The effect check: a feature that declares it removes (adds) material and
// leaves the part's solid with a volume that did not fall (grow) is refused
// with the family's no-effect code, the part as it was; one that changes
// faces only must leave a solid of as many pieces, one that makes a sheet or
// a curve must post a sheet or a wire. A 40 x 40 x 20 block; the work cuts a
// 2 x 2 x 1 pocket, changes nothing, cuts a slot 2 wide through its middle
// (two pieces), or posts a 10 x 10 sheet or the block itself.
TEST_F(FrameTest, AResultThatDidNotDoWhatTheFeatureIsForIsRefused) {
    constexpr int kOwnNoEffect = 4244, kOwnInvalidResult = 4245;
    enum Work { kNothing, kPocket, kSecondPiece, kSheet };
    const struct {
        const char* name;
        ResultEffect effect;
        int noEffectError;
        Work work;
        int error;  // 0: posted
        const char* said;
    } rows[] = {
        {"removes material and cuts", ResultEffect::RemovesMaterial, 0, kPocket, 0, ""},
        {"removes material, nothing cut", ResultEffect::RemovesMaterial, 0, kNothing, kFeatureErrorCutoutMissesTarget,
         "no material"},
        {"adds material, nothing added", ResultEffect::AddsMaterial, 0, kNothing, kFeatureErrorProtrusionMissesTarget,
         "no material"},
        {"adds material but cuts", ResultEffect::AddsMaterial, 0, kPocket, kFeatureErrorProtrusionMissesTarget,
         "no material"},
        {"the family's own code", ResultEffect::RemovesMaterial, kOwnNoEffect, kNothing, kOwnNoEffect, "no material"},
        {"changes faces only", ResultEffect::ChangesFacesOnly, 0, kNothing, 0, ""},
        {"changes faces only, cuts", ResultEffect::ChangesFacesOnly, 0, kPocket, 0, ""},
        {"changes faces only, a second piece", ResultEffect::ChangesFacesOnly, 0, kSecondPiece, kOwnInvalidResult,
         "solid pieces"},
        {"changes faces only, a second piece, own code", ResultEffect::ChangesFacesOnly, kOwnNoEffect, kSecondPiece,
         kOwnNoEffect, "solid pieces"},
        {"changes faces only, a sheet posted", ResultEffect::ChangesFacesOnly, 0, kSheet, kOwnInvalidResult,
         "not a solid"},
        {"makes a sheet", ResultEffect::MakesSheetOrCurve, 0, kSheet, 0, ""},
        {"makes a sheet, posts the solid", ResultEffect::MakesSheetOrCurve, 0, kNothing, kOwnInvalidResult,
         "not a sheet or a curve"},
        {"unstated", ResultEffect::Unstated, 0, kPocket, 0, ""},
    };
    options.invalidResultError = kOwnInvalidResult;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FsClearPostings();
        ASSERT_EQ(GM_PARTITION_set_current(doc->Partition()), GM_ERR_OK);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 40, 20, &body), GM_ERR_OK);
        doc->Part()->SetBody(body);
        const PartState before = PartState::Of(body);
        options.effect = row.effect;
        options.noEffectError = row.noEffectError;
        ArgTable args(2);
        SetFeature(args);
        args.Absent(1);
        JLogCapture log;
        TestFrame f(options, 2, args.Data(), nullptr, output, nullptr, nullptr);
        GM_tag_t sheet = 0;
        f.work = [&](TestFrame& t) {
            int result = body;
            if (row.work == kPocket) {
                EXPECT_EQ(GM_TEST_cut_pocket_grid(body, 1, 1, 10, 0.5, 2, 20, 1), GM_ERR_OK);
            } else if (row.work == kSecondPiece) {
                GM_tag_t slab = 0, move = 0;
                EXPECT_EQ(GM_TEST_make_block(2, 60, 30, &slab), GM_ERR_OK);
                EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{19, -10, -5}}, &move), GM_ERR_OK);
                EXPECT_EQ(GM_BODY_transform(slab, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
                GM_boolean_o10_t o{};
                o.o_t_version = 10;
                o.function = GM_boolean_subtract;
                o.side = GM_boolean_keep_both;
                o.token_b = GM_boolean_token_b;
                o.tolerance = 1e-5;
                GM_boolean_r_t r{};
                EXPECT_EQ(GM_BODY_boolean(body, 1, &slab, &o, nullptr, &r), GM_ERR_OK);
                GM_boolean_r_f(&r);
            } else if (row.work == kSheet) {
                EXPECT_EQ(GM_TEST_make_sheet(10, 10, 0, &sheet), GM_ERR_OK);
                result = sheet;
            }
            t.SetResult(result);
            return S_OK;
        };
        const HRESULT hr = f.Run();
        auto posts = FsGetPostings();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].featureError, row.error);
        if (row.error) {
            EXPECT_EQ(hr, JM_E_RECOMPUTE_FAILED);
            EXPECT_TRUE(posts[0].rolledBack);
            EXPECT_TRUE(log.Contains(row.said));
            ExpectSamePart(before, PartState::Of(body));
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_NEAR(PartState::Of(body).volume, before.volume - (row.work == kPocket ? 4.0 : 0.0), 1e-6);
        }
        if (sheet && !row.error) GM_ENTITY_delete(1, &sheet);
        GM_ENTITY_delete(1, &body);
        doc->Part()->SetBody(0);
    }
}
