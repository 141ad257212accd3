#include <host/host.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <relengine/relengine.h>

#include "test_features.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

using namespace tbhost;

namespace {

// Reads back what a recompute function sees.
struct Seen {
    int count = 0;
    std::vector<JIDREF> refs;
    std::vector<int> listCounts;
};
Seen g_seen;

HRESULT Probe(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**, void*) {
    g_seen = Seen{};
    g_seen.count = count;
    for (int i = 0; i < count; ++i) {
        g_seen.refs.push_back(inputs[i].ref);
        g_seen.listCounts.push_back(inputs[i].list.count);
    }
    if (output && count > 0 && inputs[0].ref.object) output->RecordOutput(inputs[0].ref.object, &inputs[0].ref.iid);
    return S_OK;
}

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestFeatures();
        ReRegisterComputeFunction("HostProbe", Probe);
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostDocument> doc_;
};

TEST_F(Host, ArgTableReadsLikeAnInputTable) {
    ComPtr<HostFeature> f = doc_->AddFeature("Hole", 14, 2);
    ComPtr<HostRefPlane> plane = doc_->AddRefPlane(MakePlaneRecord({0, 0, 1}, {0, 0, 2}, {3, 0, 0}));
    ComPtr<HostValue> a = doc_->AddValue(0.5), b = doc_->AddValue(0.25);
    ArgTable args(5);
    args.Set(0, f->GetUnknown(), IJFeature::iid, AssocArgModified)
        .Absent(1, IJBodyOwner::iid, AssocArgModified)
        .Set(2, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid)
        .List(3, {{a->GetUnknown(), IJValue::iid}, {b->GetUnknown(), IJValue::iid}})
        .IntWord(4, 21);
    ComPtr<HostOutput> out = ComMake<HostOutput>();
    ASSERT_EQ(args.Call("HostProbe", out.Get()), S_OK);
    ASSERT_EQ(g_seen.count, 5);
    EXPECT_EQ(g_seen.refs[0].object, f->GetUnknown());
    EXPECT_TRUE(g_seen.refs[0].iid == IJFeature::iid);
    EXPECT_EQ(g_seen.refs[0].flags, AssocArgModified);
    EXPECT_EQ(g_seen.refs[1].object, nullptr);  // absent although IID and flags are set
    EXPECT_EQ(g_seen.refs[1].flags, AssocArgModified);
    EXPECT_EQ(g_seen.listCounts[3], 2);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(g_seen.refs[4].object), 21);
    ASSERT_EQ(out->Records().size(), 1u);
    EXPECT_EQ(out->Records()[0].object, f->GetUnknown());

    HostPlaneRecord rec{};
    ComPtr<IJRefPlane> rp = ComQuery<IJRefPlane>(plane->GetUnknown());
    ASSERT_EQ(rp->GetPlane(&rec, nullptr), S_OK);
    EXPECT_DOUBLE_EQ(rec.normal[2], 1.0);  // normalised
    EXPECT_DOUBLE_EQ(rec.origin[2], 1.0);
}

TEST_F(Host, DocumentGivesIdsObjectsAndKeys) {
    ComPtr<HostFeature> f = doc_->AddFeature("Cut", 4, 1);
    IJDocumentManager* manager = nullptr;
    ASSERT_EQ(ReGetOwningDocument(f->GetUnknown(), &manager), S_OK);
    int id = 0;
    ASSERT_EQ(manager->GetPersistentId(f->GetUnknown(), &id, 0), S_OK);
    EXPECT_EQ(manager->ClosePersistentId(id, 0), S_OK);
    EXPECT_EQ(id, f->NamingId());
    IUnknown* back = nullptr;
    ASSERT_EQ(manager->ObjectFromId(id, &IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, f->GetUnknown());
    back->Release();
    manager->Release();

    CLSID cls{};
    EXPECT_EQ(ReGetObjectClassId(f->GetUnknown(), &cls), S_OK);
    EXPECT_TRUE(cls == CLSID_HostFeature);

    ReObjectKey key{0, 0};
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(doc_->Domain());
    ASSERT_EQ(context->GetObjectKey(f->GetUnknown(), &key), S_OK);
    EXPECT_EQ(key.documentId, doc_->DocumentId());
    IJFeature* viaKey = nullptr;
    ASSERT_EQ(ReObjectFromKey(&key, IJFeature::iid, reinterpret_cast<void**>(&viaKey)), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(viaKey), f->GetUnknown());
    viaKey->Release();

    // An object that died is gone from the document.
    int valueId = 0;
    {
        ComPtr<HostValue> v = doc_->AddValue(1);
        ASSERT_EQ(doc_->GetPersistentId(v->GetUnknown(), &valueId, 0), S_OK);
    }
    IUnknown* gone = nullptr;
    EXPECT_EQ(doc_->ObjectFromId(valueId, &IID_IUnknown, reinterpret_cast<void**>(&gone)), E_FAIL);
}

TEST_F(Host, ProfileBecomesANamedWireAndReportsItsSketch) {
    ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Line({0, 0, 0}, {4, 0, 0}).Arc({4, 0, 0}, {4, 2, 0}, {4, 1, 0}).Line({4, 2, 0}, {0, 2, 0}).Line({0, 2, 0}, {0, 0, 0});
    ComPtr<IJProfile> ip = ComQuery<IJProfile>(p->GetUnknown());
    int n = 0, open = -1;
    ASSERT_EQ(ip->GetCurveCount(&n), S_OK);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(ip->GetClosure(&open), S_OK);
    EXPECT_EQ(open, 0);
    int keys[4] = {}, got = 0;
    ASSERT_EQ(ip->GetKeys(4, keys, &got), S_OK);
    EXPECT_EQ(keys[1], 2);
    TAG_LIST bodies;
    ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(p->GetUnknown());
    ASSERT_EQ(owner->GetBodies(HostBodiesOwn, &bodies), S_OK);
    ASSERT_EQ(bodies.ValidCount(), 1);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(bodies[0], &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_wire);
    int nEdges = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(bodies[0], &nEdges, &edges), GM_ERR_OK);
    EXPECT_EQ(nEdges, 4);
    GM_MEMORY_free(edges);

    HostProfileGeometry* g = nullptr;
    ComPtr<IJProfileObject> po = ComQuery<IJProfileObject>(p->GetUnknown());
    ASSERT_EQ(po->GetGeometry(&g), S_OK);
    EXPECT_EQ(g->count, 4);
    EXPECT_EQ(g->closed, 1);
    EXPECT_EQ(g->elements[1].type, HostCurveArc);
    std::free(g);
}

TEST_F(Host, EachRecomputePostsOnce) {
    ComPtr<HostFeature> f = doc_->AddFeature("Extrude", 3, 8);
    ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Rectangle(2, 3);
    auto args = std::make_unique<ArgTable>(kTestExtrudeInputs);
    args->Set(0, f->GetUnknown(), IJFeature::iid)
        .Absent(1, IJBodyOwner::iid)
        .Set(2, static_cast<IJProfile*>(p.Get()), IJProfile::iid)
        .Value(3, 1.0);
    IJValue* distance = args->ValueAt(3);
    f->SetRecompute("TestExtrudeFunction", std::move(args));
    FsClearPostings();
    ComPtr<HostOutput> out = ComMake<HostOutput>();
    RecomputeResult r = doc_->Recompute(f.Get(), out.Get());
    EXPECT_EQ(r.status, S_OK);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(out->Records().size(), 1u);
    int body = doc_->Part()->Body();
    ASSERT_NE(body, 0);

    // A failing regeneration posts once and leaves the part as it was.
    distance->SetValue(0.0);
    r = doc_->Regenerate(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.featureError, 18);
    EXPECT_TRUE(r.rolledBack);

    // A wrong count posts once too.
    ArgTable wrong(3);
    wrong.Set(0, f->GetUnknown(), IJFeature::iid);
    std::size_t before = FsGetPostings().size();
    EXPECT_EQ(wrong.Call("TestExtrudeFunction", out.Get()), JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(FsGetPostings().size(), before + 1);
}

// Each regeneration replaces the feature's marks: the host releases the
// ones it no longer needs, so the live marks and the heap stay flat however
// often the part is regenerated.
TEST_F(Host, RegenerationReleasesTheMarksItReplaces) {
    ComPtr<HostFeature> f = doc_->AddFeature("Extrude", 3, 8);
    ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Rectangle(2, 3);
    auto args = std::make_unique<ArgTable>(kTestExtrudeInputs);
    args->Set(0, f->GetUnknown(), IJFeature::iid)
        .Absent(1, IJBodyOwner::iid)
        .Set(2, static_cast<IJProfile*>(p.Get()), IJProfile::iid)
        .Value(3, 1.0);
    f->SetRecompute("TestExtrudeFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    std::vector<int> marks{f->StartMark(), f->EndMark()};
    ASSERT_NE(marks[0], 0);
    ASSERT_NE(marks[1], 0);
    auto live = [&] {
        int n = 0;
        for (int m : marks) {
            GM_logical_t is = 0;
            if (GM_ENTITY_is(m, &is) == GM_ERR_OK && is) ++n;
        }
        return n;
    };
    std::size_t heapBefore = 0;
    const int rounds = 300;
    for (int i = 1; i <= rounds; ++i) {
        ASSERT_EQ(doc_->Regenerate(f.Get()).status, S_OK);
        FsClearPostings();
        marks.push_back(f->StartMark());
        marks.push_back(f->EndMark());
        ASSERT_EQ(live(), 2) << "round " << i;  // the latest start and end mark only
        if (i == 50) heapBefore = mallinfo2().uordblks;
    }
    GM_tag_t* bodies = nullptr;
    int n = 0;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc_->Partition(), &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    EXPECT_EQ(n, 1);
    // Far below the size of one more copy of the part per regeneration.
    const std::size_t heapAfter = mallinfo2().uordblks;
    EXPECT_LT(heapAfter, heapBefore + (rounds - 50) * 512) << heapBefore << " -> " << heapAfter;
}

}  // namespace
