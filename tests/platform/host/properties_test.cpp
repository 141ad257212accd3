/*
 * Follows property items and topology proxies through one document whose part is a unit block. The
 * feature's container enumerates the items, the feature makes one proxy from a face tag and one
 * from a stored path, and both travel through a SAFEARRAY into an item's references and back. The
 * last step creates a property-copy record through the engine and adds that same item to it.
 */
#include <host/host.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <namingsvc/namingsvc.h>

#include <gtest/gtest.h>

using namespace tbhost;

namespace {

TEST(HostProperties, ItemsTheirReferencesAndCopyRecords) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    doc->Part()->SetBody(block);
    ComPtr<HostFeature> f = doc->AddFeature("Copy", 1, 0);
    // The same block is the part's body and the feature's result, so the faces used for the
    // proxies below belong to both.
    f->SetResultBody(block);

    // The feature's container answers its property items.
    IJFeatureContext* container = nullptr;
    ASSERT_EQ(FsGetObjectContainer(f->GetUnknown(), IJFeatureContext::iid, reinterpret_cast<void**>(&container)),
              S_OK);
    ComPtr<HostPropertyItem> style = doc->AddPropertyItem(true);
    ComPtr<HostPropertyItem> custom = doc->AddPropertyItem(false, 1);
    IEnumUnknown* items = nullptr;
    ASSERT_EQ(container->EnumProperties(&items), S_OK);
    IUnknown* got[3] = {};
    ULONG n = 0;
    // Asks for three when only two exist: the call hands out what it has, returns S_FALSE and
    // reports 2. Only those two entries may be released.
    EXPECT_EQ(items->Next(3, got, &n), S_FALSE);
    ASSERT_EQ(n, 2u);
    int isStyle = -1, attr2 = -1;
    ComQuery<IJPropertyStore>(got[0])->GetAttribute(1, &isStyle);
    ComQuery<IJPropertyStore>(got[1])->GetAttribute(2, &attr2);
    EXPECT_EQ(isStyle, 1);
    EXPECT_EQ(attr2, 1);
    got[0]->Release();
    got[1]->Release();
    items->Release();
    container->Release();

    // Proxies made by the feature, handed through a SAFEARRAY.
    ComPtr<IJProxyFactory> factory = ComQuery<IJProxyFactory>(f->GetUnknown());
    int nf = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(block, &nf, &faces), GM_ERR_OK);
    TAG_LIST one;
    one.Add(faces[0]);
    IUnknown* proxy = nullptr;
    ASSERT_EQ(factory->CreateProxy(&one, block, &proxy, 0, 0, 0), S_OK);
    // Gives the face a name first, so that the path created next has something to refer to.
    NmNameTopCap(nullptr, faces[1], 5, block);
    NmPath* path = nullptr;
    ASSERT_EQ(NmCreateEntityPath(faces[1], block, nullptr, &path, nullptr, 1), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    NmGetPathBytes(path, &length, &bytes);
    IUnknown* byPath = nullptr;
    ASSERT_EQ(factory->CreateProxyFromPath(length, bytes, &byPath), S_OK);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    TAG_LIST resolved, bodies;
    bodies.Add(block);
    // The proxy was made from bytes alone, so it has to search the given body for the face.
    // Finding exactly faces[1] shows that the path is unambiguous.
    ASSERT_EQ(ComQuery<IJTopoProxy>(byPath)->GetEntities(&resolved, &bodies, 0), S_OK);
    ASSERT_EQ(resolved.ValidCount(), 1);
    EXPECT_EQ(resolved[0], faces[1]);
    GM_MEMORY_free(faces);

    IUnknown* refs[2] = {proxy, byPath};
    SAFEARRAY* sa = nullptr;
    ASSERT_EQ(FsArrayToSafeArray(2, refs, VT_UNKNOWN, &sa), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UNKNOWN;
    v.parray = sa;
    ASSERT_EQ(custom->SetReferences(2, &v), S_OK);
    // Destroyed before the references are counted and read back, so the item must have taken its
    // own copy of the array's contents.
    FsDestroySafeArray(sa);
    EXPECT_EQ(custom->ReferenceCount(), 2);
    int count = 0;
    VARIANT back;
    ASSERT_EQ(custom->GetReferences(&count, &back), S_OK);
    void* array = nullptr;
    int m = 0;
    ASSERT_EQ(FsSafeArrayToArray(back.parray, VT_UNKNOWN, &m, &array), S_OK);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(static_cast<IUnknown**>(array)[1], byPath);
    FsFreeTypedArray(array, m, VT_UNKNOWN);
    VariantClear(&back);
    EXPECT_EQ(custom->SetReferences(3, &back), E_INVALIDARG);  // cleared: not an array
    // The test's own references are kept until here because the comparison above needs the pointer
    // to be alive.
    proxy->Release();
    byPath->Release();

    // The engine's object kind 10 is a property-copy record.
    IJPropertyCopyRecord* record = nullptr;
    ASSERT_EQ(ReCreateObjectOfKind(ReKindPropertyCopyRecord, nullptr, 0, IJPropertyCopyRecord::iid,
                                   reinterpret_cast<void**>(&record)),
              S_OK);
    // Starts at -1 so that a written 0 can be told from a call that wrote nothing.
    int any = -1;
    record->HasItems(&any);
    EXPECT_EQ(any, 0);
    record->AddItem(custom->GetUnknown());
    record->HasItems(&any);
    EXPECT_EQ(any, 1);
    record->Release();
}

}  // namespace
