// Kernel helpers, scopes, the mark attribute and the debug report header on
// fixtures of the kernel layer.
#include "frame/DebugReport.h"
#include "frame/KernelHelpers.h"
#include "frame/MarkAttribute.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformKernel.h"
#include "frame_test_kit.h"

#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tb::frame;

namespace {

using frametest::Tags;

// Asks the session directly, so a test can confirm a switch without relying on what the helpers
// report.
int Current() {
    GM_tag_t p = 0;
    GM_SESSION_ask_curr_partition(&p);
    return p;
}

// Every test starts with home current, so bodies it makes land there, and other serves as a second
// partition to switch to. A failed assertion in SetUp keeps the test body from running.
struct KernelTest : ::testing::Test {
    GM_tag_t home = 0, other = 0;
    void SetUp() override {
        ASSERT_EQ(GM_PARTITION_create_empty(&home), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_create_empty(&other), GM_ERR_OK);
        GM_PARTITION_set_current(home);
    }
    void TearDown() override {
        // A test that stops early may leave other current, so home is made current before other is
        // deleted.
        GM_PARTITION_set_current(home);
        GM_PARTITION_delete(other);
    }
};

}  // namespace

TEST_F(KernelTest, SwitchToEntityPartition) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);  // in home
    int previous = 0;
    EXPECT_EQ(SwitchToEntityPartition(block, &previous), static_cast<int>(home));
    EXPECT_EQ(previous, 0);  // already current: untouched

    // A partition tag is accepted here as well as an entity inside one. The result is the
    // partition now current, and previous receives the one that was left.
    EXPECT_EQ(JMMakeEntityPartitionCurrent(other, &previous), static_cast<int>(other));
    EXPECT_EQ(previous, static_cast<int>(home));
    EXPECT_EQ(Current(), static_cast<int>(other));
    // Cleared so that the value checked next can only come from the following call.
    previous = 0;
    EXPECT_EQ(SwitchToEntityPartition(block, &previous), static_cast<int>(home));
    EXPECT_EQ(previous, static_cast<int>(other));
    EXPECT_EQ(Current(), static_cast<int>(home));
}

TEST_F(KernelTest, ClassAndRingEdgeQueries) {
    GM_tag_t block = 0, cyl = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    EXPECT_EQ(IsEntityOfClass(block, GM_CLASS_body), 1);
    EXPECT_EQ(IsEntityOfClass(block, GM_CLASS_face), 0);
    // An unknown tag gives 0, the same answer as a wrong class, so callers cannot tell the two
    // apart from the result.
    EXPECT_EQ(IsEntityOfClass(987654, GM_CLASS_body), 0);  // not an entity
    EXPECT_EQ(JMIsRingEdge(Tags(GM_BODY_ask_edges, block)[0]), 0);
    int rings = 0;
    // Adding the results counts rings only because the query answers exactly 1 for a ring edge.
    for (int e : Tags(GM_BODY_ask_edges, cyl)) rings += JMIsRingEdge(e);
    EXPECT_EQ(rings, 2);  // the two circles of a full cylinder have no vertices
    EXPECT_EQ(JMIsRingEdge(0), 0);
}

TEST_F(KernelTest, ResetEdgePrecisionOnPlainEdges) {
    GM_tag_t block = 0, cyl = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    EXPECT_EQ(JMResetEdgePrecision(Tags(GM_BODY_ask_edges, block)[0]), 1);
    EXPECT_EQ(JMResetEdgePrecision(Tags(GM_BODY_ask_edges, cyl)[0]), 1);
    EXPECT_EQ(JMResetEdgePrecision(0), 0);
    // The list form: every edge of both bodies in one call, tags kept; a
    // list holding a body fails.
    std::vector<int> all = Tags(GM_BODY_ask_edges, block);
    const std::vector<int> round = Tags(GM_BODY_ask_edges, cyl);
    // The block's edges go first so that the check below can cut them out again: 12 block edges
    // plus 2 circles make 14, and dropping the last 2 leaves the original 12 in order.
    all.insert(all.end(), round.begin(), round.end());
    EXPECT_TRUE(ResetEdgesPrecision(all));
    EXPECT_EQ(Tags(GM_BODY_ask_edges, block), std::vector<int>(all.begin(), all.end() - round.size()));
    EXPECT_TRUE(ResetEdgesPrecision({}));
    // One valid edge stands before the body, so a single bad entry is enough to fail the whole
    // call.
    EXPECT_FALSE(ResetEdgesPrecision({all.front(), block}));
}

TEST_F(KernelTest, ScopesRestoreWhatTheyFound) {
    GM_SESSION_set_general_topology(0);
    {
        GeneralTopologyScope on(true);
        GM_logical_t v = 0;
        GM_SESSION_ask_general_topology(&v);
        EXPECT_EQ(v, 1);
        {
            // Passing false means leave the setting alone, not switch it off, so the value stays 1
            // inside the outer scope.
            GeneralTopologyScope keep(false);
            GM_SESSION_ask_general_topology(&v);
            EXPECT_EQ(v, 1);
        }
    }
    // Starts at 1 so that the expected 0 has to be written by the query.
    GM_logical_t v = 1;
    GM_SESSION_ask_general_topology(&v);
    EXPECT_EQ(v, 0);

    // The option is already on before the guard, which must therefore put back 1 and not simply
    // clear it. The second round starts from 0 and must end at 0, so together they show that the
    // guard restores the value it found.
    GM_SESSION_set_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, 1);
    {
        SoftwareOptionGuard g(true);
    }
    int opt = 0;
    GM_SESSION_ask_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, &opt);
    EXPECT_EQ(opt, 1);
    GM_SESSION_set_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, 0);
    {
        SoftwareOptionGuard g(true);
        GM_SESSION_ask_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, &opt);
        EXPECT_EQ(opt, 1);
    }
    GM_SESSION_ask_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, &opt);
    EXPECT_EQ(opt, 0);

    FuSetKernelCallScope("Outer");
    {
        KernelCallScope s("JMCreateBodyFromFaceList");
        EXPECT_STREQ(FuAskKernelCallScope(), "JMCreateBodyFromFaceList");
    }
    EXPECT_STREQ(FuAskKernelCallScope(), "Outer");
    // The scope name is session state and not part of the fixture, so it is cleared here to keep
    // "Outer" from reaching later tests.
    FuSetKernelCallScope(nullptr);
}

TEST_F(KernelTest, SessionGeometryChecksThroughTheFacade) {
    // A degree-1 B-curve with a right-angle corner: taken with the
    // continuity check off, refused with it on; each setting read back.
    double vertex[] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    // The multiplicities add up to 5, which is vertices plus degree plus one (3 + 1 + 1). The
    // middle knot at 1 is where the two straight pieces meet, at the corner (1, 0, 0).
    int mult[] = {2, 1, 2};
    double knot[] = {0, 1, 2};
    GM_BCURVE_sf_t sf{};
    sf.degree = 1;
    sf.n_vertices = 3;
    sf.vertex_dim = 3;
    sf.vertex = vertex;
    sf.n_knots = 3;
    sf.knot_mult = mult;
    sf.knot = knot;
    // Starts as true so that the expected false must come from the query.
    bool on = true;
    ASSERT_EQ(pf::SessionAskCheckContinuity(&on), GM_ERR_OK);
    EXPECT_FALSE(on);
    int curve = 0;
    EXPECT_EQ(pf::BCurveCreate(sf, &curve), GM_ERR_OK);
    ASSERT_EQ(pf::SessionSetCheckContinuity(true), GM_ERR_OK);
    ASSERT_EQ(pf::SessionAskCheckContinuity(&on), GM_ERR_OK);
    EXPECT_TRUE(on);
    EXPECT_EQ(pf::BCurveCreate(sf, &curve), GM_ERR_bgeom_discontinuous);
    // These checks belong to the session and outlive the test, so each is switched off again after
    // use; curves with corners would otherwise be refused in later tests.
    ASSERT_EQ(pf::SessionSetCheckContinuity(false), GM_ERR_OK);
    ASSERT_EQ(pf::SessionSetCheckSelfInt(true), GM_ERR_OK);
    ASSERT_EQ(pf::SessionAskCheckSelfInt(&on), GM_ERR_OK);
    EXPECT_TRUE(on);
    ASSERT_EQ(pf::SessionSetCheckSelfInt(false), GM_ERR_OK);
    ASSERT_EQ(pf::SessionAskCheckSelfInt(&on), GM_ERR_OK);
    EXPECT_FALSE(on);
}

TEST_F(KernelTest, MarkAttributes) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    std::vector<int> faces = Tags(GM_BODY_ask_faces, block);
    // The odd start value shows that a face without a mark returns 3 and leaves the caller's
    // variable untouched.
    int value = -5;
    EXPECT_EQ(JMGetMarkAttribute(faces[0], &value), 3);
    EXPECT_EQ(value, -5);

    // A face can hold several marks, but a repeated value is not added again: setting 7, 9, 7
    // leaves the two values 7 and 9 in the order first set, and the single-value query returns the
    // first, 7.
    ASSERT_EQ(JMSetMarkAttribute(faces[0], 7), GM_ERR_OK);
    ASSERT_EQ(JMSetMarkAttribute(faces[0], 9), GM_ERR_OK);
    ASSERT_EQ(JMSetMarkAttribute(faces[0], 7), GM_ERR_OK);
    EXPECT_EQ(JMGetMarkAttribute(faces[0], &value), GM_ERR_OK);
    EXPECT_EQ(value, 7);
    TAG_LIST values;
    EXPECT_EQ(JMCollectMarkAttributes(faces[0], &values), GM_ERR_OK);
    ASSERT_EQ(values.Count(), 2);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 9);

    // Each face is marked with its own tag. Face 3 is checked because it had no earlier mark,
    // while face 0 already holds 7 and 9.
    EXPECT_EQ(JMMarkBodyFaces(block), GM_ERR_OK);
    EXPECT_EQ(JMGetMarkAttribute(faces[3], &value), GM_ERR_OK);
    EXPECT_EQ(value, faces[3]);
    // Called on the body, this clears the marks on its faces. The 0 is a status, not a count of
    // deleted marks.
    EXPECT_EQ(JMDeleteAllMarkAttributes(block), 0);
    EXPECT_EQ(JMGetMarkAttribute(faces[0], &value), 3);
    EXPECT_EQ(JMDeleteAllMarkAttributes(block), 0);  // nothing left: still 0
}

TEST_F(KernelTest, AdjacentFacesOfACubeFace) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    int face = Tags(GM_BODY_ask_faces, block)[0];
    TAG_LIST out;
    // The stray entry proves that the output list is emptied before it is filled, not appended to.
    out.Add(123);
    EXPECT_EQ(CollectAdjacentFaces(face, &out), GM_ERR_OK);
    // Of the cube's six faces, the face itself and the opposite one share no edge with it as
    // neighbours, which leaves 6 - 2 = 4.
    EXPECT_EQ(out.Count(), 4);
    EXPECT_EQ(out.Find(face), -1);
    EXPECT_EQ(out.Find(123), -1);
}

TEST(DebugReport, HeaderInThePrivateDiagnosticsDirectory) {
    // The process id keeps parallel runs apart, which matters because a file that already exists
    // does not get a new header.
    const std::string name = "frame_header_" + std::to_string(getpid()) + ".txt";
    WriteDebugFileHeader(name.c_str(), "AMRM Features");
    std::ifstream in(JDiagnosticsDirectory() + "/" + name);
    ASSERT_TRUE(in.good());
    std::stringstream ss;
    ss << in.rdbuf();
    // The version is read from the running kernel, so the expected text holds for whichever
    // release is linked.
    int major = 0, minor = 0, revision = 0;
    GM_SESSION_ask_kernel_version(&major, &minor, &revision);
    const std::string want = "QUARRIX REFERENCE NUMBER : TR\n\nVORNAK DLL VERSION : " + std::to_string(major) + "." +
                             std::to_string(minor) + "." + std::to_string(revision) +
                             "\n\nVORNAK BODY FILE NAME : \n\nFEATURE : AMRM Features\n\n";
    EXPECT_EQ(ss.str(), want);
    // The file exists now: a second header is not written over it.
    WriteDebugFileHeader(name.c_str(), "CHAMFER");
    // The second call passed a different feature name, so text equal to the first header rules out
    // both overwriting and appending.
    std::ifstream again(JDiagnosticsDirectory() + "/" + name);
    std::stringstream s2;
    s2 << again.rdbuf();
    EXPECT_EQ(s2.str(), want);
    // A path with a directory part writes nothing and raises nothing.
    WriteDebugFileHeader("/no/such/dir/report.txt", "X");
    // Removed because a leftover file would block the header in a later run that happened to get
    // the same process id.
    std::remove((JDiagnosticsDirectory() + "/" + name).c_str());
}
