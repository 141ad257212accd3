// The heavy wrappers run under a kernel-call label and journal each call
// under debug flag 17.

#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs one subtraction with the flag on and then looks for its line in the diagnostics directory.
TEST(FuHeavy, BooleanIsJournalledUnderFlag17) {
    ::setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
    GM_tag_t block = 0, tool = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    // The tool is 20 high against the block's 10, so it reaches past the block in that direction.
    ASSERT_EQ(GM_TEST_make_block(5, 5, 20, &tool), GM_ERR_OK);
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_subtract;
    o.side = GM_boolean_keep_both;
    int n = 0;
    int* bodies = nullptr;
    EXPECT_EQ(FuBodyBoolean(block, 1, &tool, &o, &n, &bodies), GM_ERR_OK);
    if (bodies) GM_MEMORY_free(bodies);
    ::unsetenv("TARNBROOK_DEBUG_FLAGS");
    EXPECT_STREQ(FuAskKernelCallLabel(), "");  // the bracket is closed again

    const std::string path = JDiagnosticsDirectory() + "/kernel_calls.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // 15902 is the number printed for GM_boolean_subtract. The result lists the block's own tag,
    // because the target of the boolean lives on as the result, and the final 0 is the returned
    // status.
    const std::string expected = "FuBodyBoolean target=" + std::to_string(block) + " tools=[" +
                                 std::to_string(tool) + "] function=15902 bodies=[" + std::to_string(block) +
                                 "] -> 0";
    EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();
    // A file left behind would mix its lines with those of the next run.
    std::remove(path.c_str());
}

}  // namespace
