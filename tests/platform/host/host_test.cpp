/*
 * Drives host documents end to end: features, values, planes and sketch profiles are added to a
 * new document, wired into argument tables, and handed to registered compute functions. A table
 * reaches its function either directly through Call, where the probe copies what it sees into a
 * shared record, or through a feature's Recompute and Regenerate, which act on the document's
 * part. Later tests edit sketches between regenerations and check that element ids, stored face
 * paths and selections follow the edits. Compute functions must be registered before a table
 * naming them is called, so the fixture does this ahead of creating the document.
 */
#include <host/host.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include "test_features.h"

#include <gtest/gtest.h>

#include <cmath>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// Reads back what a recompute function sees.
struct Seen {
    int count = 0;
    std::vector<JIDREF> refs;
    std::vector<int> listCounts;
};
// Holds the latest probe call only. The object pointers in it are borrowed, so they are good for
// comparing while the test still holds the objects.
Seen g_seen;

// Starts from a fresh record on each call, so entries from a longer earlier table cannot remain.
// It copies each slot's reference and list count, whatever the slot holds, and does not follow the
// pointers.
HRESULT Probe(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**, void*) {
    g_seen = Seen{};
    g_seen.count = count;
    for (int i = 0; i < count; ++i) {
        g_seen.refs.push_back(inputs[i].ref);
        g_seen.listCounts.push_back(inputs[i].list.count);
    }
    // Reports input 0 as the output under the interface id it came in with. An empty table or an
    // absent first input records nothing.
    if (output && count > 0 && inputs[0].ref.object) output->RecordOutput(inputs[0].ref.object, &inputs[0].ref.iid);
    return S_OK;
}

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestFeatures();
        // The name is what ArgTable::Call looks up, so it must match the string used in the tests.
        ReRegisterComputeFunction("HostProbe", Probe);
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostDocument> doc_;
};

TEST_F(Host, ArgTableReadsLikeAnInputTable) {
    ComPtr<HostFeature> f = doc_->AddFeature("Hole", 14, 2);
    // The normal has length 2 and the third vector length 3, so the plane must scale its input:
    // the check further down expects a normal z of 1, not 2. The origin is a position and stays at
    // z = 1.
    ComPtr<HostRefPlane> plane = doc_->AddRefPlane(MakePlaneRecord({0, 0, 1}, {0, 0, 2}, {3, 0, 0}));
    ComPtr<HostValue> a = doc_->AddValue(0.5), b = doc_->AddValue(0.25);
    ArgTable args(5);
    // Fills all five slots, one of each sort: a present object, an absent one, a plane, a list of
    // two values and a plain integer.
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
    // IntWord puts the number itself in the object pointer, so slot 4 is read back with a cast and
    // must never be used as an interface.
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
    // Closing the id does not end its use: the same number still finds the feature in the lookup
    // below.
    EXPECT_EQ(manager->ClosePersistentId(id, 0), S_OK);
    EXPECT_EQ(id, f->NamingId());
    IUnknown* back = nullptr;
    ASSERT_EQ(manager->ObjectFromId(id, &IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, f->GetUnknown());
    // The lookup handed out a counted reference, which the caller gives back. The same holds for
    // the manager and for the interface reached through the key.
    back->Release();
    manager->Release();

    CLSID cls{};
    EXPECT_EQ(ReGetObjectClassId(f->GetUnknown(), &cls), S_OK);
    EXPECT_TRUE(cls == CLSID_HostFeature);

    ReObjectKey key{0, 0};
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(doc_->Domain());
    // A key pairs the document with the object, so ReObjectFromKey needs no document argument to
    // get back to the feature.
    ASSERT_EQ(context->GetObjectKey(f->GetUnknown(), &key), S_OK);
    EXPECT_EQ(key.documentId, doc_->DocumentId());
    IJFeature* viaKey = nullptr;
    ASSERT_EQ(ReObjectFromKey(&key, IJFeature::iid, reinterpret_cast<void**>(&viaKey)), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(viaKey), f->GetUnknown());
    viaKey->Release();

    // An object that died is gone from the document.
    int valueId = 0;
    {
        // The inner block holds the only reference the test has. The document does not keep the
        // value alive, so it dies at the closing brace and only its id number is left to look up.
        ComPtr<HostValue> v = doc_->AddValue(1);
        ASSERT_EQ(doc_->GetPersistentId(v->GetUnknown(), &valueId, 0), S_OK);
    }
    IUnknown* gone = nullptr;
    EXPECT_EQ(doc_->ObjectFromId(valueId, &IID_IUnknown, reinterpret_cast<void**>(&gone)), E_FAIL);
}

TEST_F(Host, ProfileBecomesANamedWireAndReportsItsSketch) {
    ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    // Each curve starts where the one before ended and the last returns to the origin, which makes
    // the loop closed. The arc joins (4,0,0) to (4,2,0) about (4,1,0), a half circle of radius 1.
    p->Line({0, 0, 0}, {4, 0, 0}).Arc({4, 0, 0}, {4, 2, 0}, {4, 1, 0}).Line({4, 2, 0}, {0, 2, 0}).Line({0, 2, 0}, {0, 0, 0});
    ComPtr<IJProfile> ip = ComQuery<IJProfile>(p->GetUnknown());
    int n = 0, open = -1;
    ASSERT_EQ(ip->GetCurveCount(&n), S_OK);
    EXPECT_EQ(n, 4);
    // Zero means closed here, while the geometry record below says closed with 1. Starting the
    // variable at -1 shows that the call really wrote it.
    ASSERT_EQ(ip->GetClosure(&open), S_OK);
    EXPECT_EQ(open, 0);
    int keys[4] = {}, got = 0;
    ASSERT_EQ(ip->GetKeys(4, keys, &got), S_OK);
    // Keys count from 1 in drawing order, so the arc at index 1 has key 2.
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
    // Arrays from the kernel go back through GM_MEMORY_free, but the geometry record further down
    // is released with std::free. The two must not be swapped.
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
    // Fetched before the table is moved into the feature, since args is null afterwards. The
    // pointer is borrowed and works because the feature keeps the same table, so changing the
    // value changes the next regeneration's input.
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
    // Postings pile up until cleared and this call bypasses the document, which would otherwise
    // count them. The test therefore compares the list size before and after.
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
    // Collects every mark the feature has ever had, not just the current pair. After 300 rounds it
    // holds 2 + 600 = 602 tags.
    std::vector<int> marks{f->StartMark(), f->EndMark()};
    ASSERT_NE(marks[0], 0);
    ASSERT_NE(marks[1], 0);
    // Counts the collected tags that are still kernel entities. A replaced mark that was not
    // released would raise the count above 2 in the very round it leaked.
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
        // Without this the posting list would grow each round and show up as heap growth.
        FsClearPostings();
        marks.push_back(f->StartMark());
        marks.push_back(f->EndMark());
        ASSERT_EQ(live(), 2) << "round " << i;  // the latest start and end mark only
        // The baseline is taken after 50 rounds, so memory allocated once in the early rounds does
        // not count as growth.
        if (i == 50) heapBefore = mallinfo2().uordblks;
    }
    GM_tag_t* bodies = nullptr;
    int n = 0;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc_->Partition(), &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    // Only the current result may remain in the partition. A body left over from any earlier round
    // would make this larger than 1.
    EXPECT_EQ(n, 1);
    // Far below the size of one more copy of the part per regeneration.
    const std::size_t heapAfter = mallinfo2().uordblks;
    // Allows 250 rounds of 512 bytes, 128000 bytes in total, above the baseline.
    EXPECT_LT(heapAfter, heapBefore + (rounds - 50) * 512) << heapBefore << " -> " << heapAfter;
}

}  // namespace

namespace {

// Keys come in the order of the elements along the sketch, which stops being ascending once lines
// are inserted.
std::vector<int> KeysOf(HostProfile* p) {
    std::vector<int> keys;
    for (const HostCurveRecord& c : p->Elements()) keys.push_back(c.key);
    return keys;
}

// The planar face of the body on the plane x = value with its normal along x.
int FaceAtX(int body, double x) {
    int n = 0;
    GM_tag_t* faces = nullptr;
    if (GM_BODY_ask_faces(body, &n, &faces) != GM_ERR_OK) return 0;
    int found = 0;
    for (int i = 0; i < n && !found; ++i) {
        GM_tag_t surf = 0;
        GM_PLANE_sf_t sf{};
        if (GM_FACE_ask_surf(faces[i], &surf) == GM_ERR_OK && GM_PLANE_ask(surf, &sf) == GM_ERR_OK &&
            std::fabs(std::fabs(sf.basis_set.axis.coord[0]) - 1) < 1e-9 &&
            std::fabs(sf.basis_set.location.coord[0] - x) < 1e-9)
            found = faces[i];
    }
    GM_MEMORY_free(faces);
    return found;
}

// Copies the path bytes into a vector so that both the bytes and the path can be freed here. It
// uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one.
std::vector<std::uint8_t> StoredPath(int entity) {
    NmPath* path = nullptr;
    EXPECT_EQ(NmCreateEntityPath(entity, NmGetOwningBody(entity), nullptr, &path, nullptr, 1), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    EXPECT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
    std::vector<std::uint8_t> out(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}

}  // namespace

// Sketch elements keep the id they were created with through edits of
// themselves and of other elements, and an id is never given twice.
TEST_F(Host, ProfileElementsKeepTheirIdsThroughEdits) {
    ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Rectangle(10, 20);
    EXPECT_EQ(KeysOf(p.Get()), (std::vector<int>{1, 2, 3, 4}));
    // A notch in the bottom side: the side is shortened and four new lines
    // follow it; the right, top and left sides keep 2, 3 and 4.
    ASSERT_TRUE(p->Reshape(1, {0, 0, 0}, {4, 0, 0}));
    int after = 1;
    const tagGPosition notch[] = {{4, 0, 0}, {4, 3, 0}, {6, 3, 0}, {6, 0, 0}, {10, 0, 0}};
    // Each call returns the key of the new line, which becomes the place for the next one: 1, then
    // 5, 6, 7 and 8. Passing 1 every time would put the lines in reverse order.
    for (int i = 0; i < 4; ++i) after = p->InsertLineAfter(after, notch[i], notch[i + 1]);
    EXPECT_EQ(KeysOf(p.Get()), (std::vector<int>{1, 5, 6, 7, 8, 2, 3, 4}));
    EXPECT_EQ(p->LastKey(), 8);
    EXPECT_TRUE(p->IsClosed());
    EXPECT_FALSE(p->Reshape(99, {0, 0, 0}, {1, 0, 0}));
    // An unknown key gives 0, which is therefore no element's key.
    EXPECT_EQ(p->InsertLineAfter(99, {0, 0, 0}, {1, 0, 0}), 0);
    ASSERT_TRUE(p->Remove(6));
    EXPECT_FALSE(p->Remove(6));
    p->Translate({0, 0, 5});
    EXPECT_EQ(p->Elements().back().start[2], 5.0);
    // Drawn anew after Clear, elements get ids not given before; a host id
    // is taken as it stands.
    p->Clear();
    p->Line({0, 0, 0}, {1, 0, 0}).Line({1, 0, 0}, {0, 0, 0}, 40).Line({0, 0, 0}, {0, 1, 0});
    // Clear removes the elements but keeps the highest key, 8, so the first new line gets 9. The
    // given 40 raises that mark, and the next line gets 41.
    EXPECT_EQ(KeysOf(p.Get()), (std::vector<int>{9, 40, 41}));
}

// A stored reference to the side face of element 2 still finds that face
// after a notch is cut into element 1; a sketch drawn anew (new ids) leaves
// the reference lost, and the selection says so.
TEST_F(Host, NotchKeepsReferencesAndALostReferenceIsNotFound) {
    ComPtr<HostFeature> f = doc_->AddFeature("Extrude", 3, 8);
    ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Rectangle(10, 20);
    auto args = std::make_unique<ArgTable>(kTestExtrudeInputs);
    args->Set(0, f->GetUnknown(), IJFeature::iid)
        .Absent(1, IJBodyOwner::iid)
        .Set(2, static_cast<IJProfile*>(p.Get()), IJProfile::iid)
        .Value(3, 5.0);
    f->SetRecompute("TestExtrudeFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    ComPtr<HostSelection> selection = doc_->AddSelection({});
    // The face at x = 10 comes from side 2. The selection stores its path rather than its tag, so
    // it can be looked up again in a rebuilt body.
    selection->SetPath(StoredPath(FaceAtX(doc_->Part()->Body(), 10)));

    ASSERT_TRUE(p->Reshape(1, {0, 0, 0}, {4, 0, 0}));
    int after = 1;
    const tagGPosition notch[] = {{4, 0, 0}, {4, 3, 0}, {6, 3, 0}, {6, 0, 0}, {10, 0, 0}};
    for (int i = 0; i < 4; ++i) after = p->InsertLineAfter(after, notch[i], notch[i + 1]);
    ASSERT_EQ(doc_->Regenerate(f.Get()).status, S_OK);
    TAG_LIST found;
    ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
    ASSERT_EQ(found.Count(), 1);
    // Compares with the face found by position in the new body, because the old tag need not
    // survive a regeneration.
    EXPECT_EQ(found[0], FaceAtX(doc_->Part()->Body(), 10));

    p->Clear();
    // The shape is the same as at first, but the keys go on from 8 and become 9 to 12. A face at x
    // = 10 exists again, yet the stored path refers to element 2 and must not match it by
    // position.
    p->Rectangle(10, 20);
    ASSERT_EQ(doc_->Regenerate(f.Get()).status, S_OK);
    TAG_LIST lost;
    EXPECT_EQ(selection->GetEntities(&lost, nullptr, 0), E_NOT_FOUND);
    EXPECT_EQ(lost.Count(), 0);

    // Fixed entities none of which lies in the bodies asked: not found.
    ComPtr<HostSelection> fixed = doc_->AddSelection({FaceAtX(doc_->Part()->Body(), 10)});
    TAG_LIST elsewhere, none;
    // Limits the search to the sketch's wire body, while the selected face lies in the part. With
    // null in place of the list, as in the last call, there is no such limit.
    elsewhere.Add(p->Wire());
    EXPECT_EQ(fixed->GetEntities(&none, &elsewhere, 0), E_NOT_FOUND);
    EXPECT_EQ(fixed->GetEntities(&none, nullptr, 0), S_OK);
}

// The pair list a feature hands out is its own, kept between asks and grown
// by the shared rule; another feature's list is another list.
TEST_F(Host, FeatureKeepsItsPersistentPairList) {
    ComPtr<HostFeature> f = doc_->AddFeature("Curve", 3, 1);
    ComPtr<HostFeature> g = doc_->AddFeature("Curve", 3, 1);
    ComPtr<IJResultBody> result = ComQuery<IJResultBody>(f->GetUnknown());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetPersistentPairs(nullptr), E_POINTER);
    PersistentPairList* list = nullptr;
    ASSERT_EQ(result->GetPersistentPairs(&list), S_OK);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    // The second number alternates with i, so entry 7 carries 0x20000001. Ten entries take three
    // growth steps: 4, 8, 12.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(list->Append({i, 0x20000000 | (i & 1)}));
    EXPECT_EQ(list->capacity, 12);  // 4 slots at a time while the list is short
    PersistentPairList* again = nullptr;
    // The interface used for asking is released at the end of the statement. The list stays valid
    // because it belongs to the feature and not to that interface pointer.
    ASSERT_EQ(ComQuery<IJResultBody>(f->GetUnknown())->GetPersistentPairs(&again), S_OK);
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->data[7].first, 7);
    EXPECT_EQ(again->data[7].second, 0x20000001);
    PersistentPairList* other = nullptr;
    ASSERT_EQ(ComQuery<IJResultBody>(g->GetUnknown())->GetPersistentPairs(&other), S_OK);
    EXPECT_NE(other, list);
    EXPECT_EQ(other->count, 0);
}
