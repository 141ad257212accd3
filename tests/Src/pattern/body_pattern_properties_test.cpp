// The body pattern's property copy: a custom item and a colour on the
// block's face at x = 0 follow to the face's copies, the colour only with
// the copy-face colour preference; the changed items come back in a
// property-copy record with the success code 0x00040210, the references set
// while notification and undo recording are held back, both given back after.
#include "pattern/BodyPattern.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>
#include <prefsvc/prefsvc.h>
#include <relengine/re_notify.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "base_block.h"
#include "body_checks.h"

using namespace tbhost;

namespace {

// The faces of the body lying in the plane x = at.
std::vector<int> PropertyTestFacesAtX(int body, double at) {
    std::vector<int> faces, out;
    pf::BodyAskFaces(body, faces);
    for (int f : faces) {
        const GM_box_t b = BodyBox(f);
        if (std::fabs(b.coord[0] - at) < 1e-6 && std::fabs(b.coord[3] - at) < 1e-6) out.push_back(f);
    }
    return out;
}

TEST(BodyPatternProperties, FaceItemsFollowToTheCopies) {
    struct Row {
        const char* name;
        int version, colours;
        bool askRecord;
        HRESULT status;
        int customRefs, styleRefs, recordItems;
    };
    // 3 x 1 at spacing 15: the face at x = 0 gets copies at x = 15 and 30.
    const Row rows[] = {{"colours copied", 1, 1, true, JM_S_OCCURRENCES_CHANGED, 2, 2, 2},
                        {"colours not copied", 1, 0, true, JM_S_OCCURRENCES_CHANGED, 2, 1, 1},
                        {"no record asked for", 1, 1, false, S_OK, 2, 2, 0},
                        {"version 0 copies none", 0, 1, true, S_OK, 1, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JKelPrefsColorManager::SetCopyFaceColors(row.colours);
        ComPtr<HostDocument> doc = HostDocument::Create();
        auto block = AddBaseBlock(doc.Get(), 10, 10, 10.0);
        ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
        const int body = doc->Part()->Body();
        const std::vector<int> source = PropertyTestFacesAtX(body, 0.0);
        ASSERT_EQ(source.size(), 1u);
        ComPtr<HostPropertyItem> custom = doc->AddPropertyItem(false);
        ComPtr<HostPropertyItem> colour = doc->AddPropertyItem(true);
        auto customRef = doc->AddSelection(source);
        auto colourRef = doc->AddSelection(source);
        custom->AddReference(customRef->GetUnknown());
        colour->AddReference(colourRef->GetUnknown());

        auto pattern = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        pattern->SetRectangular(3, 1, 15, 0);
        auto f = doc->AddFeature("BodyPattern", 62, row.version);
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJPatternParameters*>(pattern.Get()), IJPatternParameters::iid);
        f->SetRecompute("JMBodyPatternFunction", std::move(args));

        ComPtr<HostOutput> output = ComMake<HostOutput>();
        IUnknown* record = nullptr;
        const HRESULT status =
            f->Inputs()->Call("JMBodyPatternFunction", output.Get(), nullptr, row.askRecord ? &record : nullptr);
        ComPtr<IUnknown> held;
        held.Attach(record);
        EXPECT_EQ(status, row.status);
        EXPECT_NEAR(BodyVolume(body), 3000.0, 1e-6);
        EXPECT_EQ(custom->ReferenceCount(), row.customRefs);
        EXPECT_EQ(colour->ReferenceCount(), row.styleRefs);
        // The added reference finds both copies of the face.
        std::vector<int> copies = {PropertyTestFacesAtX(body, 15.0).at(0), PropertyTestFacesAtX(body, 30.0).at(0)};
        std::sort(copies.begin(), copies.end());
        for (HostPropertyItem* item : {custom.Get(), colour.Get()})
            for (int i = 1; i < item->ReferenceCount(); ++i) {
                ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(item->Reference(i));
                ASSERT_TRUE(proxy);
                TAG_LIST found;
                ASSERT_EQ(proxy->GetEntities(&found, nullptr, 0), S_OK);
                std::vector<int> faces(found.Data(), found.Data() + found.Count());
                std::sort(faces.begin(), faces.end());
                EXPECT_EQ(faces, copies);
            }
        if (row.customRefs > 1) {
            EXPECT_TRUE(custom->LastSetHeldBack());
        }
        int items = 0;
        if (record) ComQuery<IJPropertyCopyRecord>(record)->GetCount(&items);
        EXPECT_EQ(items, row.recordItems);
        EXPECT_EQ(ReAskPropertyNotifySuspensions(), 0);
        EXPECT_EQ(ReAskUndoSuspensions(), 0);
    }
    JKelPrefsColorManager::SetCopyFaceColors(1);
}

}  // namespace

namespace {

// The names of a body mirror's copy are qualified by the occurrence index
// 65536: in a fresh document the stored path of a copied face equals that
// of a user-defined pattern whose one occurrence is the same reflection
// numbered 65536, and differs from one numbered 1.
std::vector<std::uint8_t> MirrorCopyFacePath(bool byPlane, int index) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto block = AddBaseBlock(doc.Get(), 10, 10, 10.0);
    EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
    auto f = doc->AddFeature("BodyPattern", 62, 1);
    auto args = std::make_unique<ArgTable>(7);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    auto target = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    const GTransform mirror = McMakeMirror({12, 0, 0}, {1, 0, 0});
    ComPtr<HostRefPlane> plane;
    ComPtr<HostPatternTransforms> spatial;
    if (byPlane) {
        plane = doc->AddRefPlane(MakePlaneRecord({12, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        args->Set(2, static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
    } else {
        spatial = doc->AddPatternTransforms();
        std::vector<SpatialOccurrence> records(2);
        JMMakeIdentityTransform(&records[0].transform);
        records[1].index = index;
        records[1].transform = mirror;
        spatial->SetOccurrences(records);
        args->Set(2, static_cast<IJPatternTransforms*>(spatial.Get()), IJPatternTransforms::iid);
    }
    f->SetRecompute("JMBodyPatternFunction", std::move(args));
    const RecomputeResult r = doc->Recompute(f.Get());
    EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = doc->Part()->Body();
    EXPECT_NEAR(BodyVolume(body), 2000.0, 1e-6);
    const std::vector<int> far = PropertyTestFacesAtX(body, 24.0);
    EXPECT_EQ(far.size(), 1u);
    return far.size() == 1 ? EntityPathBytes(far[0], body, nullptr) : std::vector<std::uint8_t>{};
}

TEST(BodyPatternNames, MirrorCopyIsNumbered65536) {
    const std::vector<std::uint8_t> byPlane = MirrorCopyFacePath(true, 0);
    ASSERT_FALSE(byPlane.empty());
    EXPECT_EQ(MirrorCopyFacePath(false, 65536), byPlane);
    EXPECT_NE(MirrorCopyFacePath(false, 1), byPlane);
}

}  // namespace
