// The replay reports: the face-offset report's lines and names, and the
// hollow report a symmetric wall leaves when the report flag is on.
#include "thin/ThinWallReports.h"
#include "thin/ThinWall.h"

#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <entlist/taglist.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tag_lists.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing report shows up as failed
// text searches in the tests, not as an exception.
std::string ReadReport(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns the report flag on for a test and back to the environment after.
struct ReportFlagOn {
    // The reset sits in the destructor, so it also runs when a failed ASSERT returns early from
    // the test, and the flag cannot leak into later tests.
    ReportFlagOn() { FuSetDebugFlag(kReportDebugFlag, 1); }
    ~ReportFlagOn() { FuResetDebugFlag(kReportDebugFlag); }
};

}  // namespace

TEST(ThinWallReports, FaceOffsetReportLinesAndNames) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, block);
    const int two[2] = {faces[0], faces[1]};
    const double offsets[2] = {0.5, 0.5};
    JMWriteFaceOffsetReport(0, 0, block, 2, two, offsets, 1e-5, false);

    char rep[kReportNameSize], lsp[kReportNameSize], body[kReportNameSize];
    // The same leading pair, 0 and 0, went to the writer above, so these names must lead to the
    // files it just wrote; the pair shows up as "offset0_0".
    ASSERT_TRUE(MakeFaceOffsetReportFileNames(0, 0, rep, lsp, body));
    const std::string dir = JDiagnosticsDirectory() + "/";
    EXPECT_EQ(std::string(rep), dir + "GM_FACE_offset0_0.Rep");
    EXPECT_EQ(std::string(body), dir + "GM_FACE_offset0_0.kxt");
    const std::string r = ReadReport(rep), l = ReadReport(lsp);
    EXPECT_NE(r.find("VORNAK BODY FILE NAME : GM_FACE_offset0_0.kxt\n\n"), std::string::npos);
    EXPECT_NE(r.find("Number of Faces : 2\n"), std::string::npos);
    // Values are printed with sixteen decimals, so 0.5 becomes 0.5000000000000000 and the 1e-5
    // tolerance becomes 0.0000100000000000.
    EXPECT_NE(r.find("    |    0.5000000000000000\n"), std::string::npos);
    EXPECT_NE(r.find("Tolerance : 0.0000100000000000\nFace Face Check : FALSE\n"), std::string::npos);
    EXPECT_NE(l.find("((redefine b0 body) receive \"GM_FACE_offset0_0.kxt\")"), std::string::npos);
    // Each value is followed by a space, the last one too, so the blank before the closing
    // brackets is part of the expected text.
    EXPECT_NE(l.find("(setq offsetvaluelist '(0.5000000000000000 0.5000000000000000 ))"), std::string::npos);
    std::ifstream written(body);
    EXPECT_TRUE(written.good());

    // A name too long for its buffer is left empty, never cut.
    std::string longName(kReportNameSize, 'x');
    char failed[kReportNameSize];
    // The name alone has kReportNameSize characters, which leaves no room for the terminator. rep
    // still holds the path from the earlier call, so an empty string here proves that the failing
    // call cleared it.
    EXPECT_FALSE(MakeHollowReportFileNames(longName.c_str(), rep, lsp, body, failed));
    EXPECT_EQ(rep[0], '\0');
    // A debug name with a directory part opens nothing.
    ASSERT_TRUE(MakeHollowReportFileNames("../elsewhere", rep, lsp, body, failed));
    // Building the names succeeded just above, so the refusal comes from OpenReport.
    EXPECT_EQ(OpenReport(rep, "w"), nullptr);
}

TEST(ThinWallReports, ASymmetricWallLeavesItsHollowReport) {
    // This test reaches the reports through JMApiThinWall, not by calling a writer directly, so
    // the flag must be on before that call.
    ReportFlagOn flag;
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    int top = 0;
    for (int f : AskTags(GM_BODY_ask_faces, block)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        // The block is 20 high, and the test takes coord[2] as the low z of the face's box. Side
        // faces start at the base, so only the top face passes 19.9; the 0.1 margin absorbs a
        // slightly loose box.
        if (b.coord[2] > 19.9) top = f;
    }
    ASSERT_NE(top, 0);
    TAG_LIST none, open;
    open.Add(top);
    int error = -1;
    ASSERT_EQ(JMApiThinWall(block, kThinWallSymmetric, 2.0, 0, nullptr, nullptr, &none, 1, &open, nullptr, -1, 0,
                            &error, nullptr, nullptr, nullptr),
              S_OK);
    char rep[kReportNameSize], lsp[kReportNameSize], body[kReportNameSize], failed[kReportNameSize];
    ASSERT_TRUE(MakeHollowReportFileNames("Feature_-1", rep, lsp, body, failed));  // no domain: the default debug name
    const std::string r = ReadReport(rep);
    const size_t note = r.find("For SYMMETRIC option we first call GM_FACE_offset\nand then call GM_FACE_hollow_2.");
    const size_t offset = r.find("API being used : GM_FACE_offset");
    const size_t hollow = r.find("\n\n\nAPI being used : GM_FACE_hollow_2");
    // These must be ASSERTs: npos is the largest size_t, so a missing later section would still
    // satisfy the order checks below.
    ASSERT_NE(note, std::string::npos);
    ASSERT_NE(offset, std::string::npos);
    ASSERT_NE(hollow, std::string::npos);
    EXPECT_LT(note, offset);
    EXPECT_LT(offset, hollow);
    // Halved offsets before the hollow, the whole thickness taken back in it.
    EXPECT_NE(r.find("    |    1.0000000000000000\n", offset), std::string::npos);
    // For thickness 2.0 the offset step uses 2.0 / 2 = 1.0 and the hollow step -2.0. Searching
    // from the hollow heading keeps a match in the earlier section from counting.
    EXPECT_NE(r.find("    |    -2.0000000000000000\n", hollow), std::string::npos);
    EXPECT_NE(ReadReport(lsp).find("(setq result (gm_face_hollow_2 (hollowfacelist tag) hollowvaluelist"),
              std::string::npos);
}
