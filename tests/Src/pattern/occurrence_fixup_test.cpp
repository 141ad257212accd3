// The proxy fix-up of copied occurrences: a smart pattern of a pocket
// 6 x 6 x 4 at (10, 10) on a block 100 x 60 x 10, where the pocket holds a
// selection of its own floor by a naming path. Each occurrence's copy of
// that selection must name the copy's floor, not the parent's, after the
// occurrence is made and after it is re-created in place. And the class
// check of an occurrence's copies.
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <namingsvc/namingsvc.h>
#include <relengine/re_copy.h>
#include <relengine/relengine.h>
#include <tarnbrook/proxy_paths.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base_block.h"
#include "frame/Platform.h"
#include "pattern/OccurrenceDrivers.h"

using namespace tbhost;

namespace {

constexpr double kFxpPocketSide = 6.0;
constexpr double kFxpPocketCorner = 10.0;
// The pocket's input that holds the selection of its floor (an input the
// cutout does not read).
constexpr int kFxpSelectionInput = 20;

class FxpFixupTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), 100, 60, 10.0);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        AddFeaturesBeforePocket();
        pocket_ = doc_->AddFeature("JMCutoutFunction", 1, 13);
        target_ = doc_->AddPartTarget();
        SetPocket(nullptr);
        pocket_->SetArgumentId(1, 1);
        ASSERT_EQ(doc_->Recompute(pocket_.Get()).status, S_OK);
        // the pocket's selection (of its own floor), held by a path
        const int floor = SelectedFace();
        ASSERT_NE(floor, 0);
        NmPath* path = nullptr;
        ASSERT_EQ(NmCreateEntityPath(floor, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
        int length = 0;
        unsigned char* bytes = nullptr;
        ASSERT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
        IUnknown* proxy = nullptr;
        EXPECT_EQ(pocket_->CreateProxyFromPath(length, bytes, &proxy), S_OK);
        NmFreePathBytes(bytes);
        NmFreePath(path);
        ASSERT_TRUE(proxy);
        selection_.Attach(proxy);
        SetPocket(selection_.Get());
        // run again from where the pocket began, as a host regenerates it
        ASSERT_EQ(doc_->Regenerate(pocket_.Get()).status, S_OK);
        ASSERT_EQ(ReSetContainerObject(pocket_->GetUnknown(), 0, static_cast<IJFeature*>(part_.Get())), S_OK);
        part_->AddObject(pocket_->GetUnknown(), 0);
        doc_->Register(PatternUnknown(), CLSID_OccurrenceGroup);
        pattern_->anchor = ComPtr<IUnknown>(block_->GetUnknown());
        grid_ = doc_->AddPattern(MakePlaneRecord({0, 0, 10}, {0, 0, 1}, {1, 0, 0}));
    }
    void TearDown() override {
        doc_->Unregister(PatternUnknown());
        ReSetContainerObject(pocket_->GetUnknown(), 0, nullptr);
    }

    virtual void AddFeaturesBeforePocket() {}
    virtual int SelectedFace() const { return FloorAt(13, 13, 6); }

    void SetPocket(IUnknown* selection) {
        SetCut(pocket_.Get(), target_.Get(), kFxpPocketCorner, kFxpPocketCorner, kFxpPocketSide, 4.0, selection);
    }
    // A square cut side x side x depth into the block's top from corner (x, y).
    void SetCut(HostFeature* cut, HostBodyOwner* target, double x, double y, double side, double depth,
                IUnknown* selection) {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 10.0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({x, y, 10}, {x + side, y, 10}).Line({x + side, y, 10}, {x + side, y + side, 10});
        p->Line({x + side, y + side, 10}, {x, y + side, 10}).Line({x, y + side, 10}, {x, y, 10});
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(cut), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(target), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, depth);
        if (selection) args->Set(kFxpSelectionInput, selection, IJTopoProxy::iid);
        args->Unhold(ComIdentity(cut->GetUnknown()));
        cut->SetRecompute("JMCutoutFunction", std::move(args));
    }

    IUnknown* PatternUnknown() const { return static_cast<IJFeature*>(pattern_.Get()); }
    int Body() const { return doc_->Part()->Body(); }

    CopyPatternPass Smart(int count1) {
        if (pattern_->occurrences.size() > 0) {
            EXPECT_EQ(GM_PMARK_goto(pocket_->EndMark()), GM_ERR_OK);
            doc_->Part()->SetBody(pocket_->ResultBody());
        }
        grid_->SetRectangular(count1, 1, 20, 20);
        inputs_ = std::make_unique<ArgTable>(7);
        inputs_->Set(0, PatternUnknown(), IJFeature::iid, AssocArgModified);
        inputs_->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        inputs_->Set(2, static_cast<IJPatternParameters*>(grid_.Get()), IJPatternParameters::iid);
        inputs_->List(4, {{pocket_->GetUnknown(), IJFeature::iid, 0}});
        inputs_->Set(5, pocket_->GetUnknown(), IJFeature::iid);
        output_->Clear();
        return RecomputeCopyPattern(doc_.Get(), pattern_.Get(), "JMSmartPatternFunction", *inputs_, output_.Get());
    }

    // The copied pocket of an occurrence (a group's only member, or the
    // occurrence itself).
    HostFeature* CopyOf(IUnknown* occurrence) const {
        ComPtr<IJFeature> feature = ComQuery<IJFeature>(occurrence);
        if (auto* copy = dynamic_cast<HostFeature*>(feature.Get())) return copy;
        auto* group = dynamic_cast<HostCopyPatternNode*>(feature.Get());
        if (!group || group->occurrences.size() != 1) return nullptr;
        ComPtr<IJFeature> member = ComQuery<IJFeature>(group->occurrences[0].object.Get());
        return dynamic_cast<HostFeature*>(member.Get());
    }

    // The pocket floor (side x side) of the part body centred at (cx, cy)
    // at height z.
    int FloorAt(double cx, double cy, double z, double side = kFxpPocketSide) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - z) < 1e-6 && std::fabs(b.coord[5] - z) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - cx) < 1e-6 &&
                std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) < 1e-6 &&
                std::fabs(b.coord[3] - b.coord[0] - side) < 1e-6)
                return f;
        }
        return 0;
    }

    // The selection a feature holds, and the faces it names in the part body.
    static ComPtr<IJTopoProxy> SelectionOf(HostFeature* feature) {
        IUnknown* found[4] = {};
        int count = 0;
        if (FAILED(feature->GetRelatedObjects(IJTopoProxy::iid, 4, found, &count)) || count < 1)
            return ComPtr<IJTopoProxy>();
        ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(found[0]);
        for (int i = 0; i < count; ++i) found[i]->Release();
        return proxy;
    }
    static std::vector<int> Named(IJTopoProxy* proxy) {
        TAG_LIST entities;
        std::vector<int> faces;
        if (proxy->GetEntities(&entities, nullptr, 0) != S_OK) return faces;
        for (int i = 0; i < entities.Count(); ++i) faces.push_back(entities[i]);
        return faces;
    }

    // Each occurrence's copied selection names exactly its own floor
    // (occurrence in column c: x 10 + 20c .. 16 + 20c); the pocket's own
    // selection still names the parent's floor.
    void ExpectSelectionsFollowTheirCopies(int count1) {
        ASSERT_EQ(pattern_->occurrences.size(), static_cast<std::size_t>(count1 - 1));
        for (const auto& o : pattern_->occurrences) {
            HostFeature* copy = CopyOf(o.object.Get());
            ASSERT_TRUE(copy);
            const ComPtr<IJTopoProxy> copied = SelectionOf(copy);
            ASSERT_TRUE(copied) << "column " << o.column;
            EXPECT_NE(ComIdentity(copied.Get()), ComIdentity(selection_.Get()));
            const int floor = FloorAt(13 + 20.0 * o.row, 13, 6);
            ASSERT_NE(floor, 0) << "row " << o.row;
            EXPECT_EQ(Named(copied.Get()), std::vector<int>{floor}) << "row " << o.row;
            IUnknown* ownerOut = nullptr;
            ASSERT_EQ(copied->GetOwningFeature(&ownerOut), S_OK);
            ComPtr<IUnknown> owner;
            owner.Attach(ownerOut);
            EXPECT_EQ(ComIdentity(owner.Get()), copy->GetUnknown());
        }
        const ComPtr<IJTopoProxy> own = ComQuery<IJTopoProxy>(selection_.Get());
        EXPECT_EQ(Named(own.Get()), std::vector<int>{FloorAt(13, 13, 6)});
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_, pocket_;
    ComPtr<HostBodyOwner> target_;
    ComPtr<IUnknown> selection_;
    ComPtr<HostCopyPatternNode> part_ = ComMake<HostCopyPatternNode>("Part");
    ComPtr<HostCopyPatternNode> pattern_ = ComMake<HostCopyPatternNode>("Pattern", 5);
    ComPtr<HostPattern> grid_;
    std::unique_ptr<ArgTable> inputs_;
    ComPtr<HostOutput> output_ = ComMake<HostOutput>();
};

// Made anew (3 x 1), then re-created in place (4 x 1): every copy's
// selection names its own floor, and the settings of the fix-up are
// cleared after each pass.
TEST_F(FxpFixupTest, CopiedSelectionNamesTheOccurrencesOwnFloor) {
    struct Step {
        int count;
        double volume;  // by hand: 60000 - count x 144
        int faces;      // 6 + 5 per pocket
    };
    const Step steps[] = {{3, 60000.0 - 3 * 144.0, 6 + 3 * 5}, {4, 60000.0 - 4 * 144.0, 6 + 4 * 5}};
    std::vector<HostFeature*> firstCopies;
    for (const Step& s : steps) {
        const CopyPatternPass pass = Smart(s.count);
        ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED) << s.count;
        EXPECT_EQ(pass.failedOccurrence, -1) << s.count;
        EXPECT_NEAR(BodyVolume(Body()), s.volume, 1e-6) << s.count;
        EXPECT_EQ(BodyFaceCount(Body()), s.faces) << s.count;
        ExpectSelectionsFollowTheirCopies(s.count);
        GTransform left{};
        EXPECT_EQ(NmGetFixupTransform(&left), S_FALSE);
        EXPECT_EQ(NmGetMirrorFixup(), 0);
        if (firstCopies.empty())
            for (const auto& o : pattern_->occurrences) firstCopies.push_back(CopyOf(o.object.Get()));
    }
    // re-created in place: the first copies are still the occurrences' copies
    for (HostFeature* copy : firstCopies) {
        bool held = false;
        for (const auto& o : pattern_->occurrences) held = held || CopyOf(o.object.Get()) == copy;
        EXPECT_TRUE(held);
    }
    EXPECT_EQ(ReOpenOccurrenceBatches(), 0);
}

// An occurrence whose copies are of no accepted class fails its pass with
// feature error 818, and the pass is undone: the same occurrences in the
// same cells under the same record, no copy deleted. A group asked for
// another number of copies than it holds is E_FAIL with no error set.
TEST_F(FxpFixupTest, OccurrenceOfAnotherClassIsRefusedWithNothingChanged) {
    ASSERT_EQ(Smart(3).status, JM_S_OCCURRENCES_CHANGED);
    ASSERT_EQ(pattern_->occurrences.size(), 2u);
    struct Cell {
        IUnknown* object;
        int row, column;
        HostFeature* copy;
    };
    std::vector<Cell> before;
    for (const auto& o : pattern_->occurrences)
        before.push_back({o.object.Get(), o.row, o.column, CopyOf(o.object.Get())});
    const std::vector<int> record(pattern_->record, pattern_->record + 5);
    EXPECT_EQ(pattern_->featureError, 0);

    // the group at row 1 is held under a class the check does not accept
    constexpr CLSID kFxpForeignClass = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e4f7");
    IUnknown* group = ComIdentity(before[0].object);
    doc_->Unregister(group);
    doc_->Register(group, kFxpForeignClass);
    const CopyPatternPass pass = Smart(3);
    EXPECT_TRUE(FAILED(pass.status));
    EXPECT_EQ(pattern_->featureError, 818);
    EXPECT_EQ(std::vector<int>(pattern_->record, pattern_->record + 5), record);
    ASSERT_EQ(pattern_->occurrences.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        bool same = false;
        for (const auto& o : pattern_->occurrences)
            same = same || (o.object.Get() == before[i].object && o.row == before[i].row &&
                            o.column == before[i].column);
        EXPECT_TRUE(same) << i;
        EXPECT_EQ(CopyOf(before[i].object), before[i].copy) << i;
        EXPECT_FALSE(before[i].copy->Deleted()) << i;
    }
    EXPECT_EQ(ReOpenOccurrenceBatches(), 0);
    GTransform left{};
    EXPECT_EQ(NmGetFixupTransform(&left), S_FALSE);

    const int errorsSet = pattern_->errorCalls;
    EXPECT_EQ(CheckOccurrenceClasses(group, PatternUnknown(), 2), E_FAIL);
    EXPECT_EQ(CheckOccurrenceClasses(group, PatternUnknown(), 0), S_OK);
    EXPECT_EQ(CheckOccurrenceClasses(nullptr, PatternUnknown(), 1), E_INVALIDARG);
    EXPECT_EQ(pattern_->errorCalls, errorsSet);
    doc_->Unregister(group);
    doc_->Register(group, CLSID_OccurrenceGroup);
    EXPECT_EQ(CheckOccurrenceClasses(group, PatternUnknown(), 1), S_OK);
}

// Marks 4 x 4 x 2 cut at (10, 40), (30, 40) and (50, 40), each its own
// feature, before the pocket; the pocket selects the floor of the first mark,
// an entity another feature made. Each occurrence's copy of that selection
// names the mark floor at its own place, (12 + 20 row, 42) at z 8; where no
// mark lies there, it names nothing (never the parent's mark).
class FxpPlacedSelectionTest : public FxpFixupTest {
protected:
    static constexpr double kMarkSide = 4.0;
    static constexpr double kMarkDepth = 2.0;
    void AddFeaturesBeforePocket() override {
        markTarget_ = doc_->AddPartTarget();
        for (double x : {10.0, 30.0, 50.0}) {
            ComPtr<HostFeature> mark = doc_->AddFeature("JMCutoutFunction", 1, 13);
            SetCut(mark.Get(), markTarget_.Get(), x, 40.0, kMarkSide, kMarkDepth, nullptr);
            mark->SetArgumentId(1, 1);
            ASSERT_EQ(doc_->Recompute(mark.Get()).status, S_OK);
            marks_.push_back(mark);
        }
    }
    int SelectedFace() const override { return MarkFloor(0); }
    int MarkFloor(int row) const { return FloorAt(12 + 20.0 * row, 42, 10 - kMarkDepth, kMarkSide); }

    ComPtr<HostBodyOwner> markTarget_;
    std::vector<ComPtr<HostFeature>> marks_;
};

TEST_F(FxpPlacedSelectionTest, CopiedSelectionOfAnotherFeaturesFaceNamesTheFaceAtItsPlace) {
    struct Step {
        int count;
        double volume;  // by hand: 60000 - 3 marks x 32 - count x 144
        int faces;      // 6 + 5 per mark and per pocket
    };
    const Step steps[] = {{3, 60000.0 - 96 - 3 * 144.0, 6 + 15 + 3 * 5}, {4, 60000.0 - 96 - 4 * 144.0, 6 + 15 + 4 * 5}};
    for (const Step& s : steps) {
        ASSERT_EQ(Smart(s.count).status, JM_S_OCCURRENCES_CHANGED) << s.count;
        EXPECT_NEAR(BodyVolume(Body()), s.volume, 1e-6) << s.count;
        EXPECT_EQ(BodyFaceCount(Body()), s.faces) << s.count;
        ASSERT_EQ(pattern_->occurrences.size(), static_cast<std::size_t>(s.count - 1));
        for (const auto& o : pattern_->occurrences) {
            HostFeature* copy = CopyOf(o.object.Get());
            ASSERT_TRUE(copy);
            const ComPtr<IJTopoProxy> copied = SelectionOf(copy);
            ASSERT_TRUE(copied) << "row " << o.row;
            const int expected = o.row < 3 ? MarkFloor(o.row) : 0;
            if (o.row < 3) {
                ASSERT_NE(expected, 0) << "row " << o.row;
            }
            EXPECT_EQ(Named(copied.Get()), expected ? std::vector<int>{expected} : std::vector<int>{})
                << "row " << o.row;
        }
        const ComPtr<IJTopoProxy> own = ComQuery<IJTopoProxy>(selection_.Get());
        EXPECT_EQ(Named(own.Get()), std::vector<int>{MarkFloor(0)}) << s.count;
        GTransform left{};
        EXPECT_EQ(NmGetFixupTransform(&left), S_FALSE);
    }
}

}  // namespace
