// Body features: bodies brought into the part through proxies, copied, named
// as the feature's and united; a sheet or a missing proxy stops the feature
// with the bodies left as they were. The part-copy function computes nothing.
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/nm_body_feature.h>
#include <tarnbrook/codes.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame/Platform.h"

extern "C" HRESULT JMMakeBodyFeatureAssocFunc(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*);
extern "C" HRESULT JMBodyFeatureAssocFunc(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*);
extern "C" HRESULT JMPartCopyAssocCFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*);
extern "C" HRESULT QXCreatePatternAttributesForFeatures();

using namespace tbhost;

namespace {

constexpr int kFeatureErrorNotSolid = 59;

struct BodyFeatureTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostSelection>> selections;  // the proxies live as long as the test
    void SetUp() override { GM_PARTITION_set_current(doc->Partition()); }

    int Block(double x) {
        int body = 0;
        EXPECT_EQ(GM_TEST_make_block(10, 10, 10, &body), 0);
        EXPECT_EQ(pf::BodyTranslate(body, {x, 0, 0}), 0);
        return body;
    }
    ComPtr<HostFeature> Feature(const std::vector<std::vector<int>>& proxies, int count = 6) {
        auto f = doc->AddFeature("BodyFeature", 40, 1);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        std::vector<ArgTable::Ref> refs;
        for (const auto& p : proxies) {
            if (p.empty()) {
                refs.push_back({nullptr, GUID_NULL, 0});
                continue;
            }
            auto s = doc->AddSelection(p);
            selections.push_back(s);
            refs.push_back({static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0});
        }
        if (count > 2) args->List(2, refs);
        f->SetRecompute("JMMakeBodyFeatureAssocFunc", std::move(args));
        return f;
    }
};

TEST_F(BodyFeatureTest, TwoOverlappingBlocksBecomeOneNamedBody) {
    const int a = Block(0), b = Block(5);
    auto f = Feature({{a}, {b}});
    RecomputeResult r = doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_EQ(r.postings, 1);
    const FsPosting p = FsGetPostings().back();
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].kind, 0x10000);
    const int result = r.resultEntity;
    EXPECT_NEAR(BodyVolume(result), 1500.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(result), 14);  // coplanar faces stay split where the blocks meet
    EXPECT_NE(result, a);
    EXPECT_NE(result, b);
    // The inputs stay as they were; the result's faces carry names.
    EXPECT_NEAR(BodyVolume(a), 1000.0, 1e-9);
    EXPECT_NEAR(BodyVolume(b), 1000.0, 1e-9);
    std::vector<int> faces;
    pf::BodyAskFaces(result, faces);
    for (int face : faces) EXPECT_TRUE(pf::IsNamed(face));

    // A single body is copied and named; no boolean.
    auto g = Feature({{Block(40)}});
    r = doc->Recompute(g.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_NEAR(BodyVolume(r.resultEntity), 1000.0, 1e-9);
}

// A body the part holds for a body feature: its unnamed faces are numbered
// on from the feature's highest index, its bodies posted one record each.
struct NamedBodyFeatureTest : BodyFeatureTest {
    ComPtr<HostFeature> NamingFeature(int body, int type = 40, int count = 6) {
        auto f = doc->AddFeature("BodyFeature", type, 1);
        f->SetResultBody(body);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        f->SetRecompute("JMBodyFeatureAssocFunc", std::move(args));
        return f;
    }
    static int HighestIndex(int body, int featureId) {
        int highest = -1;
        EXPECT_EQ(pf::AskMaxNameIndex(body, featureId, &highest), S_OK);
        return highest;
    }
    static int UnnamedCount(int body, int cls) {
        std::vector<int> unnamed;
        EXPECT_EQ(pf::CollectUnnamedEntities(body, cls, unnamed), S_OK);
        return int(unnamed.size());
    }
};

TEST_F(NamedBodyFeatureTest, UnnamedFacesAreNumberedOnceAndOnFromTheHighest) {
    const int body = Block(0);
    auto f = NamingFeature(body);
    RecomputeResult r = doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 137);
    ASSERT_EQ(r.postings, 1);
    FsPosting p = FsGetPostings().back();
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].entity, body);
    EXPECT_EQ(p.records[0].kind, 0x10000);
    EXPECT_EQ(p.records[0].namingValue, f->NamingId());  // no body was named for it before
    EXPECT_EQ(p.flags, 3);
    // Six faces numbered 0 to 5; edges stay unnamed on a solid body feature.
    EXPECT_EQ(UnnamedCount(body, GM_CLASS_face), 0);
    EXPECT_EQ(UnnamedCount(body, GM_CLASS_edge), 12);
    EXPECT_EQ(HighestIndex(body, f->NamingId()), 5);
    EXPECT_NEAR(BodyVolume(body), 1000.0, 1e-9);

    // Nothing left to name: the same record, now without the naming id.
    r = doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    p = FsGetPostings().back();
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].entity, body);
    EXPECT_NE(p.records[0].namingMode, int(kNamingFeatureId));
    EXPECT_EQ(HighestIndex(body, f->NamingId()), 5);

    // A 2 x 2 x 2 void cut inside: its six faces take 6 to 11; the block's keep theirs.
    std::vector<int> outer;
    pf::BodyAskFaces(body, outer);
    int tool = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &tool), 0);
    ASSERT_EQ(pf::BodyTranslate(tool, {4, 4, 4}), 0);
    ASSERT_EQ(pf::BodyBoolean2(body, 1, &tool,
                               pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, false, false, false)),
              0);
    ASSERT_EQ(UnnamedCount(body, GM_CLASS_face), 6);
    r = doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_NEAR(BodyVolume(body), 992.0, 1e-9);
    EXPECT_EQ(BodyFaceCount(body), 12);
    EXPECT_EQ(UnnamedCount(body, GM_CLASS_face), 0);
    EXPECT_EQ(HighestIndex(body, f->NamingId()), 11);
    for (int face : outer) EXPECT_TRUE(pf::IsEntity(face));
}

TEST_F(NamedBodyFeatureTest, ResultBodyTypeAndWrongCounts) {
    const int body = Block(0);
    RecomputeResult r = doc->Recompute(NamingFeature(body, 138).Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 138);
    EXPECT_EQ(UnnamedCount(body, GM_CLASS_face), 0);
    r = doc->Recompute(NamingFeature(Block(20), 40, 5).Get());
    EXPECT_EQ(r.status, E_INVALIDARG);
    EXPECT_EQ(r.postings, 0);

    // An input 1 that is no body owner fails with the code as it stands,
    // nothing named.
    const int other = Block(40);
    auto f = NamingFeature(other);
    auto proxy = doc->AddSelection({other});
    selections.push_back(proxy);
    f->Inputs()->Set(1, static_cast<IJTopoProxy*>(proxy.Get()), IJBodyOwner::iid);
    r = doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 137);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(UnnamedCount(other, GM_CLASS_face), 6);
}

TEST_F(BodyFeatureTest, SheetsMissingProxiesAndWrongCountsStop) {
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(10, 10, 0.0, &sheet), 0);
    const int a = Block(0);
    struct Case {
        const char* name;
        std::vector<std::vector<int>> proxies;
        int error;
    } cases[] = {{"sheet", {{a}, {sheet}}, kFeatureErrorNotSolid},
                 {"nullProxy", {{a}, {}}, 15},
                 {"noProxies", {}, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecomputeResult r = doc->Recompute(Feature(c.proxies).Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(BodyVolume(a), 1000.0, 1e-9);
    }
    RecomputeResult r = doc->Recompute(Feature({{a}}, 5).Get());
    EXPECT_EQ(r.status, E_INVALIDARG);
    EXPECT_EQ(r.postings, 0);
    EXPECT_EQ(JMPartCopyAssocCFunction(0, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(QXCreatePatternAttributesForFeatures(), E_NOTIMPL);
}

}  // namespace

namespace {

// The result-body code follows the feature's result flag 256 (type 40), and
// a body named before for a feature that posted construction results makes
// the naming pass name the unnamed edges too and post a construction record.
TEST_F(NamedBodyFeatureTest, ResultFlagAndConstructionBodiesNamedBefore) {
    const struct {
        int resultFlags, featureError;
    } rows[] = {{0, 137}, {256, 138}, {512, 137}};
    for (const auto& row : rows) {
        auto f = NamingFeature(Block(60));
        f->SetResultFlags(row.resultFlags);
        const RecomputeResult r = doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, row.featureError) << row.resultFlags;
    }

    const int body = Block(0);
    auto f = NamingFeature(body);
    f->SetOwnerFlag(0);  // nothing to prepare: the same naming
    ASSERT_EQ(doc->Recompute(f.Get()).status, S_OK);
    EXPECT_EQ(FsGetPostings().back().records.at(0).kind, 0x10000);
    EXPECT_EQ(UnnamedCount(body, GM_CLASS_edge), 12);
    doc->Part()->NoteFeatureResult(kResultKindConstruction, f->NamingId());
    int flags = 0;
    EXPECT_EQ(NmAskBodyFlags(doc->Part()->GetUnknown(), body, &flags), S_OK);
    EXPECT_EQ(flags, 1 << 17);
    ASSERT_EQ(doc->Recompute(f.Get()).status, S_OK);
    EXPECT_EQ(FsGetPostings().back().records.at(0).kind, 0x20000);
    EXPECT_EQ(UnnamedCount(body, GM_CLASS_edge), 0);
    EXPECT_EQ(HighestIndex(body, f->NamingId()), 17);  // the faces 0 to 5, the edges 6 to 17
    EXPECT_EQ(NmAskBodyFlags(doc->Part()->GetUnknown(), Block(80), &flags), S_OK);  // named by no feature
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(NmAskBodyFlags(doc->Part()->GetUnknown(), 0, &flags), E_INVALIDARG);
}

}  // namespace
