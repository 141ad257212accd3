/*
 * Checks the environment switches, kernel-call labels, current-feature version pair, attribute
 * definitions, entity labels and flags, sheet-metal data and boolean journal entries of the
 * library. Tests that need no kernel entity set up their environment through ScopedEnv, while the
 * others run in a fresh partition holding one block. Labels, scope and current feature outlive the
 * call that sets them, so a test that sets them here clears them again before it ends.
 */
#include <featutil/featutil.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include "partition_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // A null value removes the variable for the lifetime of the object, which lets a test state
    // "unset" as one of its cases.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // getenv returned. had_ keeps "was set but empty" apart from "was not set", so the
        // destructor restores the right one.
        if (old) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(FeatUtil, DebugFlagsComeFromTheEnvironment) {
    {
        ScopedEnv e("TARNBROOK_DEBUG_FLAGS", nullptr);
        EXPECT_EQ(FuAskDebugFlag(1), 0);
    }
    // Commas and blanks both separate entries, and a word that is no number does not stop the
    // scan: 17 is still found after the x.
    ScopedEnv e("TARNBROOK_DEBUG_FLAGS", "1, 3 x,17");
    EXPECT_EQ(FuAskDebugFlag(1), 1);
    EXPECT_EQ(FuAskDebugFlag(3), 1);
    EXPECT_EQ(FuAskDebugFlag(17), 1);
    EXPECT_EQ(FuAskDebugFlag(5), 0);
    EXPECT_EQ(FuAskDebugFlag(7), 0);  // "17" does not switch 7 or 1 twice
}

TEST(FeatUtil, NamedOptionsComeFromTheEnvironment) {
    // Unset, empty and "0" leave the option at 0 and an integer gives its own value. Text that is
    // no number, or a number too large for an int, counts as plainly switched on and gives 1.
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"2", 2}, {"-4", -4}, {"yes", 1}, {"99999999999", 1}};
    for (const Case& c : cases) {
        ScopedEnv e("TARNBROOK_OPTION_RELAX_OPTION", c.value);
        EXPECT_EQ(FuAskNamedOption("RELAX_OPTION", 0, 0), c.expected) << (c.value ? c.value : "(unset)");
    }
    // The second argument is the default. It comes back when no variable answers for the name, and
    // also for a null name.
    EXPECT_EQ(FuAskNamedOption("DOME_SHAPE", 7, 0), 7);
    EXPECT_EQ(FuAskNamedOption(nullptr, 3, 0), 3);
}

TEST(FeatUtil, KernelCallLabelsNestAndScopesReplace) {
    EXPECT_STREQ(FuAskKernelCallLabel(), "");
    FuBeginKernelCall("_bool1");
    // The inner label hides the outer one until its own end call, after which "_bool1" is the
    // label again.
    FuBeginKernelCall("_imprint");
    EXPECT_STREQ(FuAskKernelCallLabel(), "_imprint");
    FuEndKernelCall();
    EXPECT_STREQ(FuAskKernelCallLabel(), "_bool1");
    FuEndKernelCall();
    FuEndKernelCall();  // one too many: harmless
    EXPECT_STREQ(FuAskKernelCallLabel(), "");
    FuSetKernelCallScope("JMCreateBodyFromFaceList");
    EXPECT_STREQ(FuAskKernelCallScope(), "JMCreateBodyFromFaceList");
    // A null scope clears it, and the query then answers an empty string, not a null pointer.
    FuSetKernelCallScope(nullptr);
    EXPECT_STREQ(FuAskKernelCallScope(), "");
}

TEST(FeatUtil, VersionPairFollowsTheCurrentFeature) {
    int type = -1, version = -1;
    FuClearCurrentFeature();
    // Here 1 means that there is no current feature and 0 that there is one. The type is written
    // in both cases, as the starting value -1 shows.
    EXPECT_EQ(FuAskVersionPair(&type, &version), 1);
    EXPECT_EQ(type, 0);
    FuSetCurrentFeature(33, 8);
    EXPECT_EQ(FuAskVersionPair(&type, &version), 0);
    EXPECT_EQ(type, 33);
    EXPECT_EQ(version, 8);
    FuClearCurrentFeature();
}

class FeatUtilKernel : public PartitionTest {
protected:
    void SetUp() override {
        PartitionTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the block would be made with no partition of its own.
        if (HasFatalFailure()) return;
        ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block_), GM_ERR_OK);
    }
    std::vector<int> faces() {
        TAG_LIST l;
        FuAskTopolOfClass(block_, GM_CLASS_face, &l);
        return std::vector<int>(l.Data(), l.Data() + l.Count());
    }
    // The block lives in the partition of the base fixture and goes with it in TearDown, so no
    // test deletes it.
    GM_tag_t block_ = 0;
};

TEST_F(FeatUtilKernel, AttributeDefinitionsAreMadeOnceAndDistinct) {
    int (*getters[])(int*) = {FuGetMarkAttdef, FuGetKeepAttdef, FuGetTempFaceAttdef, FuGetLeftAttdef,
                              FuGetRightAttdef, FuGetStartAttdef, FuGetEndAttdef, FuGetImprintAttdef,
                              FuGetTempBodyAttdef, FuGetLabelAttdef, FuAskIntMarkAttdef, FuAskTagAttdef,
                              FuAskDraftEdgeMarkAttdef};
    std::vector<int> tags;
    for (auto g : getters) {
        int a = 0, b = 0;
        // These getters answer 1 for success. The first call may create the definition and the
        // second must find the same one; the count below then shows that no earlier getter
        // returned that tag.
        ASSERT_EQ(g(&a), 1);
        ASSERT_EQ(g(&b), 1);
        EXPECT_EQ(a, b);
        EXPECT_EQ(std::count(tags.begin(), tags.end(), a), 0);
        tags.push_back(a);
    }
}

TEST_F(FeatUtilKernel, LabelsAreSetFoundAndTakenOff) {
    int label = 0;
    ASSERT_TRUE(FuGetLabelAttdef(&label));
    std::vector<int> f = faces();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(FuSetLabel(label, 2345678, f[1]), GM_ERR_OK);
    EXPECT_EQ(FuSetLabel(label, 2345678, f[1]), GM_ERR_OK);  // once only
    EXPECT_EQ(FuSetLabel(label, 2345678, f[4]), GM_ERR_OK);
    // Face 4 now carries two labels, 2345678 and 6, so that taking one off can be seen to leave
    // the other.
    EXPECT_EQ(FuSetLabel(label, 6, f[4]), GM_ERR_OK);
    TAG_LIST found;
    EXPECT_EQ(FuAskLabelledEntities(label, block_, 2345678, &found), GM_ERR_OK);
    EXPECT_EQ(found.ValidCount(), 2);
    EXPECT_TRUE(found.Contains(f[1]) && found.Contains(f[4]));
    int values[] = {2345678};
    // Besides looking for the values, this call takes the labels off: 2345678 is on two faces
    // before it and on none after.
    EXPECT_EQ(FuAskLabelledEntity(label, block_, 1, values), GM_ERR_OK);
    TAG_LIST after, six;
    FuAskLabelledEntities(label, block_, 2345678, &after);
    FuAskLabelledEntities(label, block_, 6, &six);
    EXPECT_EQ(after.ValidCount(), 0);
    EXPECT_EQ(six.ValidCount(), 1);  // other labels stay
}

TEST_F(FeatUtilKernel, EntityFlagsAndRollback) {
    std::vector<int> f = faces();
    int v = -1;
    EXPECT_EQ(FuAskEntityIntFlag(f[0], &v), GM_ERR_OK);
    EXPECT_EQ(v, 0);
    GM_tag_t mark = 0;
    // The mark is made before the flag is set, so going back to it undoes the flag: 0, then 1,
    // then 0 again. The face itself existed at the mark and keeps its tag.
    ASSERT_EQ(GM_PARTITION_make_pmark(partition_, &mark), GM_ERR_OK);
    EXPECT_EQ(FuApplyEntityFlag(f[0]), GM_ERR_OK);
    EXPECT_EQ(FuAskEntityIntFlag(f[0], &v), GM_ERR_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(FuGotoPmark(mark, 0), GM_ERR_OK);
    EXPECT_EQ(FuAskEntityIntFlag(f[0], &v), GM_ERR_OK);
    EXPECT_EQ(v, 0);
}

TEST_F(FeatUtilKernel, TopologyOfClassGivesNeighboursForFacesOfAFace) {
    std::vector<int> f = faces();
    TAG_LIST n;
    EXPECT_EQ(FuAskTopolOfClass(f[0], GM_CLASS_face, &n), 4);  // a block face has four neighbours
    EXPECT_FALSE(n.Contains(f[0]));
    TAG_LIST e;
    EXPECT_EQ(FuAskTopolOfClass(f[0], GM_CLASS_edge, &e), 4);
    TAG_LIST v;
    EXPECT_EQ(FuAskTopolOfClass(e[0], GM_CLASS_vertex, &v), 2);
    TAG_LIST none;
    EXPECT_EQ(FuAskTopolOfClass(0, GM_CLASS_face, &none), 0);
    int tags[] = {5, 5, 0, 6};
    TAG_LIST list;
    // With the last argument 1, the second 5 and the 0 are skipped, leaving 5 and 6. With 0 all
    // four entries count.
    EXPECT_EQ(FuAddTagsToList(4, tags, &list, 1), 2);
    EXPECT_EQ(FuAddTagsToList(4, tags, &list, 0), 4);
}

TEST_F(FeatUtilKernel, SheetMetalDataOfAPartBody) {
    FuSheetMetalBodyData d{};
    EXPECT_EQ(FuAskSheetMetalBodyData(block_, &d), 0);
    EXPECT_EQ(d.isSheetMetalPart, 0);
    FuSheetMetalBodyData set{1, 0.002, 0.004, 0.44};
    ASSERT_EQ(FuSetSheetMetalBodyData(block_, &set), GM_ERR_OK);
    EXPECT_EQ(FuAskSheetMetalBodyData(block_, &d), 1);
    EXPECT_EQ(d.isSheetMetalPart, 1);
    EXPECT_DOUBLE_EQ(FuAskSheetThickness(block_), 0.002);
}

}  // namespace

#include <featutil/fu_journal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(FeatUtil, KernelCallJournalFollowsDebugFlag17) {
    {
        ScopedEnv off("TARNBROOK_DEBUG_FLAGS", "3");
        // Flag 3 does not open the journal. The name "quiet" occurs in no other entry, so
        // searching for it shows whether this call wrote anything.
        FuJournalBooleanResult(0, "quiet");
    }
    ScopedEnv on("TARNBROOK_DEBUG_FLAGS", "17");
    FuBeginKernelCall("_bool1");
    int target = 11, tools[2] = {12, 13};
    // The pair is printed as version and function, v10/f15903.
    int options[2] = {10, 15903};
    FuJournalBooleanInputsN(&target, 2, tools, options, "Protrusion_4");
    FuJournalBooleanResult(5072, "Protrusion_4");
    FuEndKernelCall();
    std::string path = FuJournalPath();
    ASSERT_FALSE(path.empty());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("quiet"), std::string::npos);
    EXPECT_NE(text.str().find("boolean label=\"_bool1\" name=\"Protrusion_4\" target=11 tools=[12,13] options=v10/f15903"),
              std::string::npos);
    EXPECT_NE(text.str().find("status=5072"), std::string::npos);
    // Removing the file keeps a later run from finding the entries of this one.
    std::filesystem::remove(path);
}

}  // namespace
