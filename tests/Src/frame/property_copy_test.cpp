// Custom properties and styles follow copied entities.
#include "frame/PropertyCopy.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <vector>

using namespace tbhost;

namespace {

struct PropertyCopyTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature;
    GM_tag_t block = 0;
    std::vector<int> faces;
    EntityCopyMap map;
    void SetUp() override {
        // The block is made in the current partition, so the document's own must be current first.
        GM_PARTITION_set_current(doc->Partition());
        ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
        doc->Part()->SetBody(block);
        feature = doc->AddFeature("CopySurface", 1, 1);
        feature->SetResultBody(block);
        int n = 0;
        GM_tag_t* f = nullptr;
        ASSERT_EQ(GM_BODY_ask_faces(block, &n, &f), GM_ERR_OK);
        // The tags are copied out before the kernel's array is freed.
        faces.assign(f, f + n);
        GM_MEMORY_free(f);
        map[faces[0]] = faces[1];  // face 0 was copied to face 1, face 2 to face 3
        map[faces[2]] = faces[3];
    }
    // An item starts with one reference for each face given. With one face, a count of 1 later
    // means untouched and 2 means a reference to the copy was added.
    ComPtr<HostPropertyItem> Item(bool style, int attribute2, std::vector<int> refs) {
        ComPtr<HostPropertyItem> item = doc->AddPropertyItem(style, attribute2);
        for (int r : refs) item->AddReference(doc->AddSelection({r})->GetUnknown());
        return item;
    }
    IUnknown* Feature() { return static_cast<IJFeature*>(feature.Get()); }
};

}  // namespace

TEST_F(PropertyCopyTest, ModesChooseTheItemsAndCopiesGetReferences) {
    auto custom = Item(false, 0, {faces[0]});
    auto style = Item(true, 0, {faces[2]});
    auto marked = Item(false, 1, {faces[0]});
    ComPtr<IUnknown> record;
    // Face 0 was copied, so the custom item qualifies, and the record counts that one item.
    ASSERT_EQ(QXCopyCustomAndStyleProperties(1, Feature(), &map, record.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(custom->ReferenceCount(), 2);
    EXPECT_EQ(style->ReferenceCount(), 1);   // mode 1 leaves styles alone
    EXPECT_EQ(marked->ReferenceCount(), 1);  // attribute 2 only with mode bit 4
    ASSERT_TRUE(record);
    int count = 0;
    ComQuery<IJPropertyCopyRecord>(record)->GetCount(&count);
    EXPECT_EQ(count, 1);

    // Mode 7 sets bits 1, 2 and 4, which brings in the style and the marked item. A null record
    // pointer is allowed when the caller does not want one.
    ASSERT_EQ(QXCopyCustomAndStyleProperties(7, Feature(), &map, nullptr), S_OK);
    EXPECT_EQ(style->ReferenceCount(), 2);
    EXPECT_EQ(marked->ReferenceCount(), 2);
    EXPECT_EQ(custom->ReferenceCount(), 2);  // its copy is referenced already: no second reference
}

TEST_F(PropertyCopyTest, NothingToCopyHandsBackNoRecord) {
    auto custom = Item(false, 0, {faces[4]});  // face 4 was not copied
    ComPtr<IUnknown> record;
    // Finding nothing to copy is a success with a null record, so callers must test the record
    // before using it.
    ASSERT_EQ(QXCopyCustomAndStyleProperties(3, Feature(), &map, record.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(record);
    EXPECT_EQ(custom->ReferenceCount(), 1);
    EXPECT_EQ(QXCopyCustomAndStyleProperties(1, nullptr, &map, nullptr), E_INVALIDARG);
}

TEST_F(PropertyCopyTest, SeveralCopiesOfOneFaceShareOneProxy) {
    int id = 0;
    ASSERT_EQ(NmGetFeatureId(Feature(), &id), S_OK);
    ASSERT_GE(NmNameResultBody(doc->Domain(), block, id, 1, 1), 0);  // copies are found by their names
    auto custom = Item(false, 0, {faces[0]});
    // Face 0 has three copies, which the plain map, with one target for each source, could not
    // express.
    EntityCopyMultiMap multi{{faces[0], faces[1]}, {faces[0], faces[3]}, {faces[0], faces[5]}};
    ASSERT_EQ(QXCopyCustomAndStylePropertiesMultiMap(1, Feature(), &multi, nullptr), S_OK);
    // One reference is added for all three copies, so the count is 2 and not 4.
    ASSERT_EQ(custom->ReferenceCount(), 2);
    TAG_LIST named, bodies;
    bodies.Add(block);
    // Index 0 is the original selection and index 1 the added proxy. It is resolved within the
    // given body and must yield faces 1, 3 and 5 together.
    ASSERT_EQ(ComQuery<IJTopoProxy>(custom->Reference(1))->GetEntities(&named, &bodies, 0), S_OK);
    EXPECT_EQ(named.ValidCount(), 3);
    EXPECT_TRUE(named.Contains(faces[1]) && named.Contains(faces[3]) && named.Contains(faces[5]));
}
