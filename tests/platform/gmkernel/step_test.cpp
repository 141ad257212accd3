// STEP export: a valid exchange file, created new, never through a link.
#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace gmtest;

TEST(GmStep, ExportsABlockAsAnExchangeFileAndRefusesExistingNames) {
    char dir[] = "/tmp/gmk-step-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/block.step";
    const std::string link = std::string(dir) + "/link.step";

    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 3, 4, &block), GM_ERR_OK);
    ASSERT_EQ(GM_PART_export_step(1, &block, path.c_str()), GM_ERR_OK);

    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("ISO-10303-21;", 0), 0u);
    EXPECT_NE(text.find("MANIFOLD_SOLID_BREP"), std::string::npos);
    EXPECT_NE(text.find("END-ISO-10303-21;"), std::string::npos);

    // An existing file is not overwritten, and a planted link is not followed.
    EXPECT_EQ(GM_PART_export_step(1, &block, path.c_str()), GM_ERR_bad_argument);
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(GM_PART_export_step(1, &block, link.c_str()), GM_ERR_bad_argument);

    // A dead tag is refused before anything is written.
    GM_tag_t gone = block;
    ASSERT_EQ(GM_ENTITY_delete(1, &gone), GM_ERR_OK);
    const std::string other = std::string(dir) + "/other.step";
    EXPECT_EQ(GM_PART_export_step(1, &block, other.c_str()), GM_ERR_bad_tag);
    EXPECT_NE(access(other.c_str(), F_OK), 0);

    std::remove(link.c_str());
    std::remove(path.c_str());
    rmdir(dir);
}
