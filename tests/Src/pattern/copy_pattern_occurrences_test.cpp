// Occurrences of feature-copy patterns built through the copy engine and
// recomputed by the host: a pocket 6 x 6 x 4 at (10, 10) on a block
// 100 x 60 x 10 copied by smart patterns and a mirror copy. Results are
// checked by volume, face count, validity and where the copied pockets
// land; failures by the part and the pattern left as they were.
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <relengine/re_copy.h>
#include <relengine/relengine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base_block.h"
#include "frame/Platform.h"

using namespace tbhost;

namespace {

constexpr double kCopyBlockVolume = 60000.0;  // 100 x 60 x 10
constexpr double kCopyPocketVolume = 144.0;   // 6 x 6 x 4
constexpr int kCopyBlockFaces = 6;
constexpr int kCopyPocketFaces = 5;

class CopyOccurrencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), 100, 60, 10.0);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        pocket_ = doc_->AddFeature("JMCutoutFunction", 1, 13);
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 10.0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({10, 10, 10}, {16, 10, 10}).Line({16, 10, 10}, {16, 16, 10});
        p->Line({16, 16, 10}, {10, 16, 10}).Line({10, 16, 10}, {10, 10, 10});
        profile_ = p;
        target_ = doc_->AddPartTarget();
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(pocket_.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, 4.0);
        args->Unhold(ComIdentity(pocket_->GetUnknown()));
        pocket_->SetRecompute("JMCutoutFunction", std::move(args));
        pocket_->SetArgumentId(1, 1);
        ASSERT_EQ(doc_->Recompute(pocket_.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), kCopyBlockVolume - kCopyPocketVolume, 1e-6);
        // the part holds its features; the pattern is one of its features
        ASSERT_EQ(ReSetContainerObject(pocket_->GetUnknown(), 0, static_cast<IJFeature*>(part_.Get())), S_OK);
        part_->AddObject(pocket_->GetUnknown(), 0);
        doc_->Register(PatternUnknown(), CLSID_OccurrenceGroup);
        pattern_->anchor = ComPtr<IUnknown>(block_->GetUnknown());
    }
    void TearDown() override {
        doc_->Unregister(PatternUnknown());
        ReSetContainerObject(pocket_->GetUnknown(), 0, nullptr);
    }

    IUnknown* PatternUnknown() const { return static_cast<IJFeature*>(pattern_.Get()); }
    int Body() const { return doc_->Part()->Body(); }
    bool Valid() const {
        int faults = -1;
        return pf::CheckBody(Body(), &faults) == 0 && faults == 0;
    }

    // A smart pattern of the pocket on a grid in the block's top plane.
    CopyPatternPass Smart(int rows, int columns, double spacing1, double spacing2) {
        grid_ = doc_->AddPattern(MakePlaneRecord({0, 0, 10}, {0, 0, 1}, {1, 0, 0}));
        grid_->SetRectangular(rows, columns, spacing1, spacing2);
        return Pass("JMSmartPatternFunction", static_cast<IJPatternParameters*>(grid_.Get()),
                    IJPatternParameters::iid, 4, 5);
    }
    // A mirror copy of the pocket in a plane.
    CopyPatternPass Mirror(tagGPosition origin, tagGVector normal, tagGVector x) {
        plane_ = doc_->AddRefPlane(MakePlaneRecord(origin, normal, x));
        return Pass("JMMirrorCopyFunction", static_cast<IJPlane*>(plane_.Get()), IJPlane::iid, 3, 4);
    }
    CopyPatternPass Pass(const char* function, IUnknown* definition, const IID& iid, int parents, int reference) {
        inputs_ = std::make_unique<ArgTable>(7);
        inputs_->Set(0, PatternUnknown(), IJFeature::iid, AssocArgModified);
        inputs_->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        inputs_->Set(2, definition, iid);
        inputs_->List(parents, {{pocket_->GetUnknown(), IJFeature::iid, 0}});
        inputs_->Set(reference, pocket_->GetUnknown(), IJFeature::iid);
        output_->Clear();
        return RecomputeCopyPattern(doc_.Get(), pattern_.Get(), function, *inputs_, output_.Get());
    }

    // The pocket floor (a flat face at z = 6) centred at (cx, cy).
    bool FloorAt(double cx, double cy) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - 6.0) < 1e-6 && std::fabs(b.coord[5] - 6.0) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - cx) < 1e-6 &&
                std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) < 1e-6 && std::fabs(b.coord[3] - b.coord[0] - 6) < 1e-6)
                return true;
        }
        return false;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_, pocket_;
    ComPtr<HostProfile> profile_;
    ComPtr<HostBodyOwner> target_;
    ComPtr<HostCopyPatternNode> part_ = ComMake<HostCopyPatternNode>("Part");
    ComPtr<HostCopyPatternNode> pattern_ = ComMake<HostCopyPatternNode>("Pattern", 5);
    ComPtr<HostPattern> grid_;
    ComPtr<HostRefPlane> plane_;
    std::unique_ptr<ArgTable> inputs_;
    ComPtr<HostOutput> output_ = ComMake<HostOutput>();
};

TEST_F(CopyOccurrencesTest, RectangularPatternOfThreeCutsTwoCopiedPockets) {
    const int batchesBefore = ReOpenOccurrenceBatches();
    const CopyPatternPass pass = Smart(3, 1, 20, 0);
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.failedOccurrence, -1);
    EXPECT_EQ(pass.recomputed, 2);
    EXPECT_NEAR(BodyVolume(Body()), kCopyBlockVolume - 3 * kCopyPocketVolume, 1e-6);  // 59568
    EXPECT_EQ(BodyFaceCount(Body()), kCopyBlockFaces + 3 * kCopyPocketFaces);
    EXPECT_TRUE(Valid());
    EXPECT_TRUE(FloorAt(13, 13) && FloorAt(33, 13) && FloorAt(53, 13));
    // two occurrences (groups of one copy each, the pattern being current)
    ASSERT_EQ(pattern_->occurrences.size(), 2u);
    EXPECT_EQ(pattern_->occurrences[0].row, 1);
    EXPECT_EQ(pattern_->occurrences[1].row, 2);
    EXPECT_EQ(ReOpenOccurrenceBatches(), batchesBefore);
    // the parent and its profile were not moved
    EXPECT_DOUBLE_EQ(profile_->Elements()[0].start[0], 10.0);
}

// Patterns before version 5 hold the copies themselves as occurrences (no
// groups); the part comes out the same.
TEST_F(CopyOccurrencesTest, OlderPatternHoldsTheCopiesThemselves) {
    pattern_->SetVersion(4);
    const CopyPatternPass pass = Smart(3, 1, 20, 0);
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.recomputed, 2);
    EXPECT_NEAR(BodyVolume(Body()), kCopyBlockVolume - 3 * kCopyPocketVolume, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), kCopyBlockFaces + 3 * kCopyPocketFaces);
    EXPECT_TRUE(Valid());
    ASSERT_EQ(pattern_->occurrences.size(), 2u);
    for (const auto& o : pattern_->occurrences) {
        EXPECT_FALSE(ComQuery<IJFeatureContext>(o.object.Get()));
        ComPtr<IJFeature> copy = ComQuery<IJFeature>(o.object.Get());
        auto* feature = copy ? dynamic_cast<HostFeature*>(copy.Get()) : nullptr;
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(feature->Function(), "JMCutoutFunction");
        EXPECT_NE(feature->NamingId(), pocket_->NamingId());
    }
}

// A current pattern re-creates the occurrence of a cell it had before in
// place (the same object); the others are new and the one at (2, 0) goes.
TEST_F(CopyOccurrencesTest, RegenerationKeepsTheCellsItHadAndReplacesTheRest) {
    ASSERT_EQ(Smart(3, 1, 20, 0).status, JM_S_OCCURRENCES_CHANGED);
    std::vector<ComPtr<IUnknown>> first;
    for (const auto& o : pattern_->occurrences) first.push_back(o.object);
    ASSERT_EQ(first.size(), 2u);
    auto* goneGroup = dynamic_cast<HostCopyPatternNode*>(ComQuery<IJFeature>(first[1].Get()).Get());
    ASSERT_TRUE(goneGroup && goneGroup->occurrences.size() == 1u);
    const ComPtr<HostFeature> goneCopy(
        dynamic_cast<HostFeature*>(ComQuery<IJFeature>(goneGroup->occurrences[0].object.Get()).Get()));
    ASSERT_TRUE(goneCopy);
    // the host goes back to before the pattern and runs it again with 2 x 2
    ASSERT_EQ(GM_PMARK_goto(pocket_->EndMark()), GM_ERR_OK);
    doc_->Part()->SetBody(pocket_->ResultBody());
    const CopyPatternPass pass = Smart(2, 2, 20, 30);
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.recomputed, 3);
    EXPECT_NEAR(BodyVolume(Body()), kCopyBlockVolume - 4 * kCopyPocketVolume, 1e-6);
    EXPECT_TRUE(Valid());
    EXPECT_TRUE(FloorAt(33, 13) && FloorAt(13, 43) && FloorAt(33, 43));
    ASSERT_EQ(pattern_->occurrences.size(), 3u);
    for (const auto& o : pattern_->occurrences) {
        const bool kept = o.row == 1 && o.column == 0;
        EXPECT_EQ(o.object.Get() == first[0].Get(), kept) << o.row << "," << o.column;
        EXPECT_NE(o.object.Get(), first[1].Get());
    }
    EXPECT_TRUE(goneCopy->Deleted());
}

TEST_F(CopyOccurrencesTest, MirrorCopyLandsWhereThePlaneSays) {
    const CopyPatternPass pass = Mirror({0, 30, 0}, {0, 1, 0}, {1, 0, 0});
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.recomputed, 1);
    EXPECT_NEAR(BodyVolume(Body()), kCopyBlockVolume - 2 * kCopyPocketVolume, 1e-6);  // 59712
    EXPECT_EQ(BodyFaceCount(Body()), kCopyBlockFaces + 2 * kCopyPocketFaces);
    EXPECT_TRUE(Valid());
    EXPECT_TRUE(FloorAt(13, 13));
    EXPECT_TRUE(FloorAt(13, 47));  // y 10..16 reflected in y = 30: 44..50
}

// A cut that works once and then fails, standing for an occurrence whose
// recompute fails: the first copy cuts, the second fails.
int copyCutCalls = 0;
HRESULT CutOnceThenFail(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                        void* pass) {
    if (copyCutCalls++ > 0) return E_FAIL;
    return ReCallComputeFunction("JMCutoutFunction", count, inputs, context, output, copy, pass);
}

// An occurrence whose recompute fails after another one cut: the host
// reports that occurrence and takes the part back to where the pattern
// began (same faces, same tags, same volume).
TEST_F(CopyOccurrencesTest, FailingOccurrenceLeavesThePartUnchanged) {
    std::vector<int> facesBefore;
    pf::BodyAskFaces(Body(), facesBefore);
    ReRegisterComputeFunction("TestCutOnceThenFail", &CutOnceThenFail);
    copyCutCalls = 0;
    ArgTable* parentInputs = pocket_->Inputs();
    auto inputs = parentInputs->Mapped(
        [](void*, IUnknown* o, IUnknown** m) {
            *m = o;
            o->AddRef();
            return S_OK;
        },
        nullptr);
    inputs->Unhold(ComIdentity(pocket_->GetUnknown()));
    pocket_->SetRecompute("TestCutOnceThenFail", std::move(inputs));
    const CopyPatternPass pass = Smart(3, 1, 20, 0);
    ReRegisterComputeFunction("TestCutOnceThenFail", nullptr);
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(copyCutCalls, 2);
    EXPECT_EQ(pass.failedOccurrence, 1);
    EXPECT_EQ(pass.occurrence.status, E_FAIL);
    std::vector<int> facesAfter;
    pf::BodyAskFaces(Body(), facesAfter);
    EXPECT_EQ(facesAfter, facesBefore);
    EXPECT_NEAR(BodyVolume(Body()), kCopyBlockVolume - kCopyPocketVolume, 1e-6);
    EXPECT_TRUE(Valid());
}

// Failures of the pattern's own pass: the definition cannot be read, or
// the parent lies in another document than the pattern (nothing may be
// copied across documents). The old occurrences stay the pattern's, nothing
// is recorded and the part keeps its body.
TEST_F(CopyOccurrencesTest, FailedRegenerationKeepsTheOldOccurrences) {
    ASSERT_EQ(Smart(2, 1, 20, 0).status, JM_S_OCCURRENCES_CHANGED);
    ASSERT_EQ(pattern_->occurrences.size(), 1u);
    IUnknown* kept = pattern_->occurrences[0].object.Get();
    const double volume = BodyVolume(Body());
    ComPtr<HostDocument> other;
    enum Cause { kUnreadableDefinition, kOtherDocument };
    for (Cause cause : {kUnreadableDefinition, kOtherDocument}) {
        if (cause == kUnreadableDefinition) {
            grid_->FailWith(E_FAIL);
        } else {
            grid_->FailWith(S_OK);
            doc_->Unregister(PatternUnknown());
            other = HostDocument::Create();
            other->Register(PatternUnknown(), CLSID_OccurrenceGroup);
        }
        inputs_->AddFlags(0, AssocArgModified);
        output_->Clear();
        const CopyPatternPass pass =
            RecomputeCopyPattern(doc_.Get(), pattern_.Get(), "JMSmartPatternFunction", *inputs_, output_.Get());
        EXPECT_EQ(pass.status, JM_E_RECOMPUTE_FAILED) << cause;
        ASSERT_EQ(pattern_->occurrences.size(), 1u) << cause;
        EXPECT_EQ(pattern_->occurrences[0].object.Get(), kept) << cause;
        EXPECT_TRUE(output_->Records().empty()) << cause;
        EXPECT_NEAR(BodyVolume(Body()), volume, 1e-6) << cause;
    }
    other->Unregister(PatternUnknown());
    doc_->Register(PatternUnknown(), CLSID_OccurrenceGroup);
}

}  // namespace
