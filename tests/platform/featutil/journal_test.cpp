/*
 * Checks which debug flag lets each kind of journal entry through and how the entry is spelled.
 * The tests change TARNBROOK_DEBUG_FLAGS between calls, write entries for plain numbers used as
 * tags, then read the journal once and look for whole lines. Calls that must leave no trace carry
 * the name "quiet", so a single search covers them all. Each test removes the file at its end, so
 * the next one starts without its entries.
 */
#include <featutil/fu_journal.h>

#include <featutil/featutil.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A journal that does not exist gives an empty string, since nothing can be read from the stream.
std::string journalText() {
    std::ifstream in(FuJournalPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The added newline makes the match reach the end of the line, so an entry with further fields
// after the expected text does not count.
bool has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

// The thicken, loft and make-wire entries go to the kernel-call journal
// under debug flag 17 only, one line each, in the private directory.
TEST(FeatUtilJournal, ThickenLoftAndMakeWireEntries) {
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    FuJournalThickenInputs(5, 0.0, 1.0, 1e-6, nullptr, "quiet", "GM_BODY_thicken", nullptr);
    setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
    FuJournalMakeWireInputs(0, nullptr, nullptr, "quiet");  // flag 5 alone writes nothing either
    setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);

    // The first number of an options array is its version, printed as v7.
    const int thickenOptions[2] = {7, 0};
    // The label open at the time of the call goes into the entry. The loft and make-wire entries
    // below are written after it is closed and show an empty label.
    FuBeginKernelCall("_thicken");
    FuJournalThickenInputs(41, 0.0, 0.0001, 1e-6, thickenOptions, "JMCreateCapSheets", "GM_BODY_thicken_3",
                           nullptr);
    FuJournalThickenResult(21450, "JMCreateCapSheets");
    FuEndKernelCall();

    // The second section has a count of 0 and a null array, which must print as an empty list and
    // not be read.
    const int bodies[2] = {10, 20}, starts[2] = {11, 21}, counts[2] = {3, 0};
    const int first[3] = {11, 12, 13};
    const int* arrays[2] = {first, nullptr};
    const int loftOptions[2] = {15, 0};
    FuJournalLoftInputs(2, bodies, starts, loftOptions, "Loft_2", counts, arrays);

    GM_EDGE_make_wire_body_o_t wire{1, 0, 1, 1, 1e-5};
    const int edges[3] = {7, 8, 9};
    FuJournalMakeWireInputs(3, edges, &wire, "QXIsEdgeSetManifold");
    // Only the first edge counts here. Null options print as "none" and a null name as an empty
    // string.
    FuJournalMakeWireInputs(1, edges, nullptr, nullptr);
    unsetenv("TARNBROOK_DEBUG_FLAGS");

    const std::string path = FuJournalPath();
    ASSERT_FALSE(path.empty());
    struct stat dir {};
    ASSERT_EQ(stat(std::filesystem::path(path).parent_path().c_str(), &dir), 0);
    // The mask drops the file-type bits and leaves the permissions, which must give access to the
    // owner alone.
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    const std::string text = journalText();
    EXPECT_EQ(text.find("quiet"), std::string::npos);
    // Numbers are printed with up to 17 significant digits, so that they read back exactly: 1e-6
    // appears as 9.9999999999999995e-07, while 0.0001 stays short.
    EXPECT_TRUE(has(text,
                    "thicken label=\"_thicken\" name=\"JMCreateCapSheets\" function=\"GM_BODY_thicken_3\" body=41 "
                    "front=0 back=0.0001 tolerance=9.9999999999999995e-07 options=v7"))
        << text;
    EXPECT_TRUE(has(text, "thicken-result label=\"_thicken\" name=\"JMCreateCapSheets\" status=21450"));
    EXPECT_TRUE(has(text,
                    "loft label=\"\" name=\"Loft_2\" sections=[10,20] starts=[11,21] options=v15 "
                    "vertices=[[11,12,13],[]]"));
    EXPECT_TRUE(has(text,
                    "make-wire label=\"\" name=\"QXIsEdgeSetManifold\" edges=[7,8,9] options=v1 disjoint=0 "
                    "general=1 option3=1 tolerance=1.0000000000000001e-05"));
    EXPECT_TRUE(has(text, "make-wire label=\"\" name=\"\" edges=[7] options=none"));
    std::filesystem::remove(path);
}

// The sweep and helix entries follow debug flag 5 (their callers' flag);
// the wire-input and loft-result entries follow flag 17 like the other
// kernel calls.
TEST(FeatUtilJournal, SweepHelixWireAndLoftResultEntries) {
    setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
    FuJournalSweepInputs(1, 2, 3, 0, nullptr, "quiet");  // sweep entries need flag 5
    const int face = 77;
    FuJournalWireInputs(1, &face, "thisface");
    GM_BODY_make_lofted_body_r_t loft{};
    // The status inside the result structure is separate from the status of the call. The entry
    // shows both, status=0 and result=21550.
    loft.status = 21550;
    loft.body = 90;
    FuJournalLoftResult(0, &loft, "pipe_loft");
    // This replaces flag 17 rather than adding to it, so the wire and loft entries that follow
    // must stay out while the sweep and helix ones get in.
    setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
    FuJournalWireInputs(1, &face, "quiet");
    FuJournalLoftResult(0, nullptr, "quiet");

    const int sweepOptions[1] = {8};
    FuJournalSweepInputs(10, 11, 12, 0, sweepOptions, "Helix_1");
    GM_swept_body_r_t sweep{};
    sweep.status = 21580;
    sweep.body = 14;
    FuJournalSweepResult(0, &sweep, "Helix_1");
    // A failed call has no result structure, and the null pointer prints as result=none.
    FuJournalSweepResult(1010, nullptr, "Helix_1");
    const int profile = 10, edges[2] = {21, 22};
    // The axis holds its point first and its direction second, printed with a semicolon between
    // them.
    const GM_axis1_t axis{{{0, 0, 0}}, {{0, 0, 1}}};
    const GM_interval_t turns{{0, 4}};
    FuJournalHelixInputs(&profile, 2, edges, &axis, 32761, &turns, 5.0, 0.0, 0.5, "Helix_1");
    const int bodies[3] = {30, 31, 32};
    FuJournalHelixCurve(3, bodies, 0.5, nullptr, "Helix_1");
    FuJournalHelixSew(0, "Helix_1");
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    // With the variable gone, the helix entry is silent as well.
    FuJournalHelixSew(0, "quiet");

    const std::string text = journalText();
    EXPECT_EQ(text.find("quiet"), std::string::npos) << text;
    EXPECT_TRUE(has(text, "wire-inputs label=\"\" name=\"thisface\" entities=[77]")) << text;
    EXPECT_TRUE(has(text, "loft-result label=\"\" name=\"pipe_loft\" status=0 result=21550 body=90 failure=0"));
    EXPECT_TRUE(has(text, "sweep label=\"\" name=\"Helix_1\" profile=10 path=11 start=12 edge=0 options=v8"));
    EXPECT_TRUE(has(text, "sweep-result label=\"\" name=\"Helix_1\" status=0 result=21580 body=14 tracks=0"));
    EXPECT_TRUE(has(text, "sweep-result label=\"\" name=\"Helix_1\" status=1010 result=none"));
    EXPECT_TRUE(has(text,
                    "helix label=\"\" name=\"Helix_1\" profile=10 edges=[21,22] axis=(0,0,0;0,0,1) hand=32761 "
                    "turns=[0,4] pitch=5 spiral=0 tolerance=0.5"));
    EXPECT_TRUE(has(text, "helix-sew label=\"\" name=\"Helix_1\" bodies=[30,31,32] tolerance=0.5 options=none"));
    EXPECT_TRUE(has(text, "helix-sew-result label=\"\" name=\"Helix_1\" status=0"));
    std::filesystem::remove(FuJournalPath());
}

}  // namespace
