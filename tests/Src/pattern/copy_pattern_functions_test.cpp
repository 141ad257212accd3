// Recompute functions of the feature-copy patterns: count checks, the change
// test and what each path records, the pattern without an active occurrence,
// mirror copies placed after fast patterns, the user-defined pattern taking
// its occurrences in, the group relay and the tie relations' function.
#include <gmkernel/gm.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <relengine/relengine.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pattern/CopyPatternFunctions.h"

using namespace tbhost;

namespace {

// Feature error expected on a pattern whose layout has no active cell besides the parent. It comes
// with S_OK and a record, so a test has to read it from the pattern and not from the returned
// status.
constexpr int kCopyNoActiveOccurrence = 813;
constexpr int kCopyNoParentOn = 51;

// An object reached through two interfaces can show two different pointers. Under COM rules only
// the identity pointer can be compared, so the object checks below go through this function.
IUnknown* CopyIdentityOf(IUnknown* object) { return ComIdentity(object); }

// State shared by the tests below: one pattern, its base, one parent and a layout, made anew for
// each test. Rows inside a test reuse the same objects, so a loop has to reset whatever an earlier
// row left behind. The document is declared first and therefore destroyed last, after the layout
// and the nodes.
struct CopyPatternTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostOutput> output = ComMake<HostOutput>();
    ComPtr<HostCopyPatternNode> pattern = ComMake<HostCopyPatternNode>("Pattern");
    ComPtr<HostCopyPatternNode> base = ComMake<HostCopyPatternNode>("Base");
    ComPtr<HostCopyPatternNode> parent = ComMake<HostCopyPatternNode>("Pocket");
    ComPtr<HostPattern> grid;
    void SetUp() override {
        GM_PARTITION_set_current(doc->Partition());
        parent->refused.push_back(IJFeatureContext::iid);  // a feature of its own, not a group
        // A 3 x 2 layout has six cells. The parent takes cell (0, 0), which leaves five copies.
        grid = doc->AddPattern(MakePlaneRecord({0, 0, 10}, {0, 0, 1}, {1, 0, 0}));
        grid->SetRectangular(3, 2, 20, 20);
    }
    // The node implements several interfaces, so the cast names the one whose IUnknown is handed
    // out.
    IUnknown* Unknown(const ComPtr<HostCopyPatternNode>& p) const { return static_cast<IJFeature*>(p.Get()); }

    // The smart pattern's seven inputs: pattern, base, layout, -, parents, reference, -.
    std::unique_ptr<ArgTable> SmartInputs(std::uint32_t patternFlags, std::uint32_t parentFlags,
                                          std::uint32_t baseFlags = 0) {
        // Slots 3 and 6 stay unset. The parent goes in twice, in the list at 4 and as the
        // reference at 5, but only the list entry carries its flags.
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, Unknown(pattern), IJFeature::iid, patternFlags);
        args->Set(1, Unknown(base), IJBodyOwner::iid, baseFlags);
        args->Set(2, static_cast<IJPatternParameters*>(grid.Get()), IJPatternParameters::iid);
        args->List(4, {{Unknown(parent), IJFeature::iid, parentFlags}});
        args->Set(5, Unknown(parent), IJFeature::iid);
        return args;
    }
    bool Recorded() const {
        // True for exactly one record, and that one the pattern's. A record left from an earlier
        // call makes two and turns the answer false, so the output must be cleared before each
        // call that is checked this way.
        return output->Records().size() == 1 && output->Records()[0].object == CopyIdentityOf(Unknown(pattern));
    }
};

// The first five rows are each one input off the count that the other tests pass: 7 for the smart
// pattern and the mirror copy, 5 for the other three. The tie function answers with E_INVALIDARG
// where the other four give the recompute failure.
TEST_F(CopyPatternTest, WrongInputCountsFailEachWithItsOwnStatus) {
    struct Row {
        const char* function;
        int count;
        HRESULT expected;
    };
    const Row rows[] = {
        {"JMSmartPatternFunction", 6, JM_E_RECOMPUTE_FAILED},
        {"JMMirrorCopyFunction", 8, JM_E_RECOMPUTE_FAILED},
        {"JMUserDefinedPatternFunction", 4, JM_E_RECOMPUTE_FAILED},
        {"JMGroupDummyFastPatternFunction", 6, JM_E_RECOMPUTE_FAILED},
        {"JMDummyComputeFunction", 4, E_INVALIDARG},
        // retired entries refuse whatever they are given
        {"JMRectPatternFunctionEx", 7, E_FAIL},
        {"JMRectPatternFunction", 7, E_FAIL},
        {"JMCircPatternFunction", 7, E_FAIL},
    };
    // The output is not cleared between rows because no row may record. A stray record would fail
    // its own row and all rows after it.
    for (const Row& row : rows) {
        ArgTable args(row.count);
        args.Set(0, Unknown(pattern), IJFeature::iid, AssocArgForceCompute);
        EXPECT_EQ(args.Call(row.function, output.Get()), row.expected) << row.function;
        EXPECT_TRUE(output->Records().empty()) << row.function;
    }
}

// Which path the change test takes: record only, nothing at all, or the
// regeneration (here the parent belongs to no document, so nothing can be
// copied: the pass fails, records nothing and closes the pattern's update).
TEST_F(CopyPatternTest, ChangeTestChoosesBetweenRecordingAndRegenerating) {
    // The first two outcomes both return S_OK and differ only in the record. The third is
    // recognised by the failure status together with one more finished update.
    enum Outcome { kRecordsOnly, kNothing, kRegenerates };
    struct Row {
        const char* what;
        std::uint32_t patternFlags, parentFlags, baseFlags;
        // Puts the parent, which is also the reference at input 5, on the compute context's list
        // of objects being regenerated. With no flags set, this turns a record into no action at
        // all.
        bool contextRegeneratesReference;
        Outcome outcome;
    };
    // A force flag on the pattern is not enough alone: with a parent that is only modified the
    // call just records, and the parent needs the force flag too. The pattern-force flag, a
    // modified pattern or a modified base each lead to regeneration without any parent flag.
    const Row rows[] = {
        {"unchanged", 0, 0, 0, false, kRecordsOnly},
        {"unchanged, its own occurrence being regenerated", 0, 0, 0, true, kNothing},
        {"forced, parent without force", AssocArgForceCompute, AssocArgModified, 0, false, kRecordsOnly},
        {"forced, first modified parent forced too", AssocArgForceCompute, AssocArgModified | AssocArgForceCompute,
         0, false, kRegenerates},
        {"pattern modified", AssocArgModified, 0, 0, false, kRegenerates},
        {"pattern force flag of patterns", AssocArgPatternForce, 0, 0, false, kRegenerates},
        {"base modified", 0, 0, AssocArgModified, false, kRegenerates},
        {"only a parent modified", 0, AssocArgModified, 0, false, kRecordsOnly},
    };
    for (const Row& row : rows) {
        output->Clear();
        auto context = ComMake<HostComputeContext>();
        if (row.contextRegeneratesReference) context->regenerating.emplace_back(Unknown(parent));
        auto args = SmartInputs(row.patternFlags, row.parentFlags, row.baseFlags);
        // The counter runs on across the rows, and the four regenerating rows each add one. Each
        // row therefore compares with the value taken just before its own call.
        const int finishedBefore = pattern->finishedUpdates;
        const HRESULT hr = args->Call("JMSmartPatternFunction", output.Get(),
                                      static_cast<IJComputeContext*>(context.Get()));
        switch (row.outcome) {
            case kRecordsOnly:
                EXPECT_EQ(hr, S_OK) << row.what;
                EXPECT_TRUE(Recorded()) << row.what;
                EXPECT_EQ(pattern->finishedUpdates, finishedBefore) << row.what;
                break;
            case kNothing:
                EXPECT_EQ(hr, S_OK) << row.what;
                EXPECT_TRUE(output->Records().empty()) << row.what;
                break;
            case kRegenerates:
                EXPECT_EQ(hr, JM_E_RECOMPUTE_FAILED) << row.what;
                EXPECT_TRUE(output->Records().empty()) << row.what;
                EXPECT_EQ(pattern->finishedUpdates, finishedBefore + 1) << row.what;
                break;
        }
        // This holds for the regenerating rows too: their failure shows in the status alone, and
        // no feature error is set on the pattern.
        EXPECT_EQ(pattern->featureError, 0) << row.what;
    }
}

TEST_F(CopyPatternTest, PatternWithoutActiveOccurrenceSwitchesItsOccurrencesOff) {
    auto occurrence = ComMake<HostCopyPatternNode>("Pattern_1");
    pattern->AddOccurrence(Unknown(occurrence), 1, 0, nullptr);
    struct Row {
        const char* what;
        int count1, count2;
        bool suppressAll;
    };
    const Row rows[] = {{"one cell, the parent", 1, 1, false}, {"every copy suppressed", 2, 2, true}};
    for (const Row& row : rows) {
        output->Clear();
        // The error and the on state are put back so that each row has to set 813 and switch the
        // occurrence off by itself. Without this the second row would pass on what the first one
        // left.
        pattern->featureError = 0;
        occurrence->setOn(true);
        grid->SetRectangular(row.count1, row.count2, 20, 20);
        // For the 2 x 2 row this suppresses (0, 1), (1, 0) and (1, 1) and skips the parent at (0,
        // 0). For the 1 x 1 row the loop does not run, since the parent is its only cell.
        for (int r = 0; row.suppressAll && r < row.count1; ++r)
            for (int c = 0; c < row.count2; ++c)
                if (r || c) grid->Suppress(r, c);
        auto args = SmartInputs(AssocArgModified, 0);
        EXPECT_EQ(args->Call("JMSmartPatternFunction", output.Get()), S_OK) << row.what;
        EXPECT_EQ(pattern->featureError, kCopyNoActiveOccurrence) << row.what;
        EXPECT_TRUE(Recorded()) << row.what;
        EXPECT_FALSE(occurrence->on()) << row.what;
        // The counter stays at 0 over both rows: this path succeeds without the regeneration pass,
        // which would have raised it even on failure.
        EXPECT_EQ(pattern->finishedUpdates, 0) << row.what;
    }
    // an active copy again switches the occurrence back on before regenerating
    grid->SetRectangular(3, 2, 20, 20);
    auto args = SmartInputs(AssocArgModified, 0);
    // The status is left unchecked because the parent still belongs to no document, so the
    // regeneration that follows cannot succeed. Only the switching on, which comes before it,
    // matters here. No cell of the third row was suppressed above, so the layout does have active
    // copies.
    args->Call("JMSmartPatternFunction", output.Get());
    EXPECT_TRUE(occurrence->on());
}

TEST_F(CopyPatternTest, RefusedInputsFailWithoutTouchingThePattern) {
    struct Row {
        const char* what;
        // Takes both the argument table and the fixture because some rows spoil an input slot and
        // others the object behind it. The lambdas capture nothing, so they convert to a plain
        // function pointer.
        void (*spoil)(ArgTable&, CopyPatternTest&);
    };
    const Row rows[] = {
        {"empty parent list", [](ArgTable& a, CopyPatternTest&) { a.List(4, {}); }},
        {"absent parent", [](ArgTable& a, CopyPatternTest&) { a.List(4, {{nullptr, IJFeature::iid, 0}}); }},
        {"base is no body owner",
         [](ArgTable&, CopyPatternTest& t) { t.base->refused.push_back(IJBodyOwner::iid); }},
        {"layout answers neither layout interface",
         [](ArgTable& a, CopyPatternTest& t) { a.Set(2, t.Unknown(t.base), IJFeature::iid); }},
        {"layout read fails", [](ArgTable&, CopyPatternTest& t) { t.grid->FailWith(E_FAIL); }},
    };
    for (const Row& row : rows) {
        output->Clear();
        // Undoes what an earlier row did to the shared base and layout, so each row fails for its
        // own reason only. The argument table needs no such reset, being built anew for every row.
        base->refused.clear();
        grid->FailWith(S_OK);
        // The modified flag sends the call to the regeneration. With no flags the change test
        // would choose to record only and return S_OK.
        auto args = SmartInputs(AssocArgModified, 0);
        row.spoil(*args, *this);
        EXPECT_EQ(args->Call("JMSmartPatternFunction", output.Get()), JM_E_RECOMPUTE_FAILED) << row.what;
        EXPECT_TRUE(output->Records().empty()) << row.what;
        EXPECT_EQ(pattern->featureError, 0) << row.what;
        // Each refusal must leave the update count balanced: an update is either not opened at all
        // or closed again before the failure is returned.
        EXPECT_EQ(pattern->openUpdates, 0) << row.what;
    }
    // no output interface at all
    auto args = SmartInputs(AssocArgModified, 0);
    EXPECT_EQ(args->Call("JMSmartPatternFunction", nullptr), JM_E_RECOMPUTE_FAILED);
}

TEST_F(CopyPatternTest, ForcedPassWithEveryParentOffRecordsWithoutError) {
    // the error for parents all switched off belongs to a finished regeneration only
    parent->setOn(false);
    // The pattern is forced but the parent is only modified, the combination that the change test
    // answers with a record alone. No regeneration runs, so the switched-off parent does not bring
    // up error 51.
    auto args = SmartInputs(AssocArgForceCompute, AssocArgModified);
    EXPECT_EQ(args->Call("JMSmartPatternFunction", output.Get()), S_OK);
    EXPECT_TRUE(Recorded());
    EXPECT_NE(pattern->featureError, kCopyNoParentOn);
}

TEST_F(CopyPatternTest, MirrorCopyAfterFastPatternOnlyRecords) {
    // The pattern object serves here only for its plane, y = 30, which is passed as IJPlane at
    // input 2.
    auto plane = doc->AddPattern(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
    auto fast = ComMake<HostCopyPatternNode>("FastPattern");
    auto extrude = ComMake<HostCopyPatternNode>("Extrude");
    // The relation is a temporary that is gone after this statement, so the pointer stored in the
    // list has to hold its own reference. The function name given to the relation is what sets
    // this node apart from the extrusion below.
    fast->relations.push_back(ComPtr<IUnknown>(
        static_cast<IJRelationArguments*>(ComMake<HostRelation>("JMFastPatternFunction", std::vector<IUnknown*>{}).Get())));
    extrude->relations.push_back(ComPtr<IUnknown>(
        static_cast<IJRelationArguments*>(ComMake<HostRelation>("JMExtrudeFunction", std::vector<IUnknown*>{}).Get())));
    struct Row {
        const char* what;
        IUnknown* anchor;
        HRESULT expected;
        bool records;
    };
    // Pattern and parent are flagged modified in every row, so the anchor alone decides the
    // outcome. The failure in the last row is the sign that regeneration was tried, as the parent
    // belongs to no document.
    const Row rows[] = {
        {"no object before it", nullptr, S_OK, true},
        {"after a fast pattern", Unknown(fast), S_OK, true},
        {"after an extrusion: regenerates", Unknown(extrude), JM_E_RECOMPUTE_FAILED, false},
    };
    for (const Row& row : rows) {
        output->Clear();
        pattern->anchor = ComPtr<IUnknown>(row.anchor);
        ArgTable args(7);
        args.Set(0, Unknown(pattern), IJFeature::iid, AssocArgModified);
        args.Set(1, Unknown(base), IJBodyOwner::iid);
        args.Set(2, static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
        args.List(3, {{Unknown(parent), IJFeature::iid, AssocArgModified}});
        args.Set(4, Unknown(parent), IJFeature::iid);
        EXPECT_EQ(args.Call("JMMirrorCopyFunction", output.Get()), row.expected) << row.what;
        EXPECT_EQ(Recorded(), row.records) << row.what;
    }
}

TEST_F(CopyPatternTest, UserDefinedPatternTakesItsOccurrencesIn) {
    // three features held by a body container of the part
    auto container = ComMake<HostCopyPatternNode>("Body");
    // The container refuses the feature interface, so it cannot be taken for a feature or a group.
    // That is also why its pointer is taken through IJFeatureContext below.
    container->refused.push_back(IJFeature::iid);
    IUnknown* containerUnknown = static_cast<IJFeatureContext*>(container.Get());
    std::vector<ComPtr<HostCopyPatternNode>> members;
    std::vector<ArgTable::Ref> list;
    for (int i = 0; i < 3; ++i) {
        members.push_back(ComMake<HostCopyPatternNode>("Cut" + std::to_string(i)));
        // The link is made from both sides: the container lists the member, and the engine is told
        // which container the member belongs to.
        container->AddObject(Unknown(members.back()), 0);
        ReSetContainerObject(Unknown(members.back()), 0, containerUnknown);
        // Only the middle occurrence is flagged and the pattern itself is not, yet the pass takes
        // in all three.
        list.push_back({Unknown(members.back()), IJFeature::iid, i == 1 ? AssocArgModified : 0u});
    }
    ArgTable args(5);
    args.Set(0, Unknown(pattern), IJFeature::iid);
    args.List(1, list);
    args.Set(2, Unknown(members[0]), IJFeature::iid);
    EXPECT_EQ(args.Call("JMUserDefinedPatternFunction", output.Get()), S_OK);
    EXPECT_TRUE(Recorded());
    const int expectedRecord[5] = {2, 3, 1, 0, 0};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(pattern->record[k], expectedRecord[k]);
    ASSERT_EQ(pattern->occurrences.size(), 3u);
    // The order of the input list is kept and gives the row numbers: Cut0, Cut1 and Cut2 become
    // rows 0, 1 and 2.
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(CopyIdentityOf(pattern->occurrences[j].object.Get()), CopyIdentityOf(Unknown(members[j])));
        EXPECT_EQ(pattern->occurrences[j].row, j);
    }
    // the pattern replaces its occurrences in the body container
    ASSERT_EQ(container->members.size(), 1u);
    // The container goes from three members to one, and the one left is the pattern.
    EXPECT_EQ(CopyIdentityOf(container->members[0].Get()), CopyIdentityOf(Unknown(pattern)));
    EXPECT_EQ(pattern->openUpdates, 0);

    // a second pass takes the same occurrences again, not twice
    EXPECT_EQ(args.Call("JMUserDefinedPatternFunction", output.Get()), S_OK);
    EXPECT_EQ(pattern->occurrences.size(), 3u);
    EXPECT_EQ(container->members.size(), 1u);
    // Clears the engine's link from each member to the container before both go out of scope at
    // the end of the test.
    for (auto& m : members) ReSetContainerObject(Unknown(m), 0, nullptr);
}

TEST_F(CopyPatternTest, UserDefinedPatternRefusals) {
    // It also serves as the reference at input 2 in every row, so the rows differ in the list
    // alone.
    auto loose = ComMake<HostCopyPatternNode>("Loose");  // in no container
    struct Row {
        const char* what;
        std::vector<ArgTable::Ref> list;
    };
    const std::vector<Row> rows = {
        {"empty list", {}},
        {"absent occurrence", {{nullptr, IJFeature::iid, AssocArgModified}}},
        {"occurrence in no body container", {{Unknown(loose), IJFeature::iid, AssocArgModified}}},
    };
    for (const Row& row : rows) {
        output->Clear();
        ArgTable args(5);
        args.Set(0, Unknown(pattern), IJFeature::iid);
        args.List(1, row.list);
        args.Set(2, Unknown(loose), IJFeature::iid);
        EXPECT_EQ(args.Call("JMUserDefinedPatternFunction", output.Get()), JM_E_RECOMPUTE_FAILED) << row.what;
        // The pattern is shared by all rows, so an occurrence taken in by a refused call would
        // also fail the rows that follow.
        EXPECT_TRUE(pattern->occurrences.empty()) << row.what;
        EXPECT_EQ(pattern->openUpdates, 0) << row.what;
    }
}

TEST_F(CopyPatternTest, GroupRelayAndTieFunctionRecordAsTheirFlagsSay) {
    struct Row {
        const char* function;
        std::uint32_t flags0, flags1;
        bool absent0;
        HRESULT expected;
        bool records;
    };
    // The relay records for the pattern-force flag on input 0 or the modified flag on input 1. A
    // plain force flag on input 1 is not enough, and a call that does not record still returns
    // S_OK. The tie function records with no flag set, but refuses an absent first input.
    const Row rows[] = {
        {"JMGroupDummyFastPatternFunction", 0, 0, false, S_OK, false},
        {"JMGroupDummyFastPatternFunction", AssocArgPatternForce, 0, false, S_OK, true},
        {"JMGroupDummyFastPatternFunction", 0, AssocArgModified, false, S_OK, true},
        {"JMGroupDummyFastPatternFunction", 0, AssocArgForceCompute, false, S_OK, false},
        {"JMDummyComputeFunction", 0, 0, false, S_OK, true},
        {"JMDummyComputeFunction", 0, 0, true, E_INVALIDARG, false},
    };
    for (const Row& row : rows) {
        output->Clear();
        ArgTable args(5);
        if (row.absent0)
            args.Absent(0, IJFeature::iid);
        else
            args.Set(0, Unknown(pattern), IJFeature::iid, row.flags0);
        args.Set(1, Unknown(parent), IJFeature::iid, row.flags1);
        EXPECT_EQ(args.Call(row.function, output.Get()), row.expected) << row.function << " " << row.flags0;
        EXPECT_EQ(Recorded(), row.records) << row.function << " " << row.flags0 << " " << row.flags1;
    }
    ArgTable args(5);
    args.Set(0, Unknown(pattern), IJFeature::iid, AssocArgModified);
    // Without an output the two functions fail differently on the same inputs, each with the
    // status it also gives for a wrong input count.
    EXPECT_EQ(args.Call("JMGroupDummyFastPatternFunction", nullptr), JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(args.Call("JMDummyComputeFunction", nullptr), E_INVALIDARG);
}

TEST_F(CopyPatternTest, PatternErrorStatusNeedsAFeature) {
    // A null pattern is no error: the call succeeds and has nothing to set.
    EXPECT_EQ(JMSetPatternErrorStatus(nullptr, kCopyNoParentOn), S_OK);
    EXPECT_EQ(JMSetPatternErrorStatus(Unknown(pattern), kCopyNoParentOn), S_OK);
    EXPECT_EQ(pattern->featureError, kCopyNoParentOn);
    // Once the node refuses the error interface the call fails, and the 51 set before stays in
    // place instead of becoming 813.
    pattern->refused.push_back(IJFeatureErrorStatus::iid);
    EXPECT_TRUE(FAILED(JMSetPatternErrorStatus(Unknown(pattern), kCopyNoActiveOccurrence)));
    EXPECT_EQ(pattern->featureError, kCopyNoParentOn);
}

}  // namespace

namespace {

// A changed pattern tells the engine that it and everything below it changed:
// its occurrences and, through a group, the group's copies.
TEST_F(CopyPatternTest, NotifyModifyTreeReachesEveryMemberBelowThePattern) {
    // The tree has two kinds of link: the pattern holds the group and the single copy as
    // occurrences, while the group holds its two copies as plain members. The walk has to follow
    // both to mark all five objects.
    auto group = ComMake<HostCopyPatternNode>("Pattern_1");
    auto copyA = ComMake<HostCopyPatternNode>("Cut_1");
    auto copyB = ComMake<HostCopyPatternNode>("Cut_2");
    auto single = ComMake<HostCopyPatternNode>("Pattern_2");
    group->AddObject(Unknown(copyA), 0);
    group->AddObject(Unknown(copyB), 0);
    pattern->AddOccurrence(Unknown(group), 1, 0, nullptr);
    pattern->AddOccurrence(Unknown(single), 2, 0, nullptr);
    auto outsider = ComMake<HostCopyPatternNode>("Other");
    ASSERT_EQ(NotifyModifyTree(Unknown(pattern)), S_OK);
    for (IUnknown* o : {Unknown(pattern), Unknown(group), Unknown(copyA), Unknown(copyB), Unknown(single)})
        EXPECT_EQ(ReIsModified(o), 1);
    // A node outside the tree stays unmarked, which shows that the walk marks by membership and
    // not everything that exists.
    EXPECT_EQ(ReIsModified(Unknown(outsider)), 0);
}

}  // namespace
