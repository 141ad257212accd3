// The copy surface's one-face copy: a face with a hole copied over its
// whole parameter box (area by hand), the face's token on the copy and the
// side of the box each copied edge lies on.
#include <gtest/gtest.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <namingsvc/nm_body_feature.h>
#include <namingsvc/nm_feature_ids.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/re_notify.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "surface/SurfaceCopy.h"
#include "test_numbers.h"

namespace {

int ScTokenOf(int entity) {
    int token = 0;
    return JMAttributeHasTokenAttribute(entity, &token, nullptr) == 0 ? token : 0;
}

std::vector<int> ScFaces(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    return faces;
}

}  // namespace

// A 40 x 30 sheet with a hole of radius 5 (1121.460): copied over its whole
// box, the copy is the plain rectangle, 1200, one face carrying the source
// face's token, and its four edges the values -1 to -4, one each. The hole's
// edge of the source is no iso line (0). The source is left as it was.
TEST(CopySurface, OneFaceCopyTakesTheWholeBox) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 5, &sheet), GM_ERR_OK);
    const int face = ScFaces(sheet).front();
    const double sourceArea = 1200 - kPi * 25;
    ASSERT_NEAR(tbhost::BodyVolume(face), sourceArea, 1e-6);
    ASSERT_EQ(JMMonikerTableSetToken(face, 77), 0);

    std::vector<surface::CopySurfaceResult> results;
    std::map<int, int> oldToNew;
    ASSERT_EQ(surface::QXCopyFaceOverSurface(face, surface::kCopyWholeBox, 1, &results, &oldToNew), 0);
    ASSERT_EQ(results.size(), 1u);
    const int copy = results[0].body;
    EXPECT_TRUE(KernelBodyValid(copy));
    const std::vector<int> faces = ScFaces(copy);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(tbhost::BodyVolume(faces[0]), 1200, 1e-6);
    EXPECT_EQ(oldToNew[face], faces[0]);
    EXPECT_EQ(ScTokenOf(faces[0]), 77);
    std::vector<int> edges, sides;
    ASSERT_EQ(pf::FaceAskEdges(faces[0], edges), 0);
    for (int e : edges) {
        int side = 0;
        ASSERT_EQ(surface::QXGetEdgeUVProperty(e, faces[0], &side), 0);
        EXPECT_EQ(ScTokenOf(e), side);
        sides.push_back(side);
    }
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, (std::vector<int>{-4, -3, -2, -1}));

    std::vector<int> sourceEdges;
    ASSERT_EQ(pf::FaceAskEdges(face, sourceEdges), 0);
    int holeEdges = 0;
    for (int e : sourceEdges) {
        GM_box_t box{};
        GM_TOPOL_find_box(e, &box);
        const double dx = box.coord[3] - box.coord[0], dy = box.coord[4] - box.coord[1];
        if (dx < 1e-6 || dy < 1e-6) continue;  // the rectangle's sides
        ++holeEdges;
        int side = 7;
        ASSERT_EQ(surface::QXGetEdgeUVProperty(e, face, &side), 0);
        EXPECT_EQ(side, 0);
    }
    EXPECT_GT(holeEdges, 0);
    EXPECT_NEAR(tbhost::BodyVolume(face), sourceArea, 1e-6);
    GM_ENTITY_delete(1, &copy);
    GM_ENTITY_delete(1, &sheet);
}

// The other boundary mode keeps the face's hole: 1121.460 [1200 - 25 pi],
// one face. A face without a token makes no copy.
TEST(CopySurface, OneFaceCopyWithItsHoleAndRefusal) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 5, &sheet), GM_ERR_OK);
    const int face = ScFaces(sheet).front();
    std::vector<surface::CopySurfaceResult> results;
    EXPECT_EQ(surface::QXCopyFaceOverSurface(face, surface::kCopyWholeBox, 1, &results, nullptr),
              surface::kCopyFailed);
    EXPECT_TRUE(results.empty());
    ASSERT_EQ(JMMonikerTableSetToken(face, 5), 0);
    ASSERT_EQ(surface::QXCopyFaceOverSurface(face, 0, 1, &results, nullptr), 0);
    ASSERT_EQ(results.size(), 1u);
    const int copy = results[0].body;
    EXPECT_TRUE(KernelBodyValid(copy));
    const std::vector<int> faces = ScFaces(copy);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(tbhost::BodyVolume(faces[0]), 1200 - kPi * 25, 1e-6);
    EXPECT_EQ(ScTokenOf(faces[0]), 5);
    EXPECT_NEAR(tbhost::BodyVolume(face), 1200 - kPi * 25, 1e-6);
    GM_ENTITY_delete(1, &copy);
    GM_ENTITY_delete(1, &sheet);
}

namespace {

// A 40 x 30 x 10 block and a copy-surface feature over faces of it.
struct ScScene {
    ComPtr<tbhost::HostDocument> doc = tbhost::HostDocument::Create();
    ComPtr<tbhost::HostFeature> block, copy;
    std::vector<ComPtr<tbhost::HostSelection>> sets;
    int body = 0;

    // With a hole: a through hole of radius 5 about (20, 15), the circle
    // given as a second profile inside the rectangle.
    explicit ScScene(int version = 1, bool hole = false) {
        if (!hole) {
            block = AddBaseBlock(doc.Get(), 40, 30, 10);
        } else {
            const auto plane = tbhost::MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0});
            auto outer = doc->AddProfile(plane);
            outer->Line({0, 0, 0}, {40, 0, 0}).Line({40, 0, 0}, {40, 30, 0}).Line({40, 30, 0}, {0, 30, 0});
            outer->Line({0, 30, 0}, {0, 0, 0});
            auto inner = doc->AddProfile(plane);
            inner->Arc({25, 15, 0}, {15, 15, 0}, {20, 15, 0}).Arc({15, 15, 0}, {25, 15, 0}, {20, 15, 0});
            block = doc->AddFeature("JMProtrusionFunction", 1, 13);
            auto args = std::make_unique<tbhost::ArgTable>(21);
            args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
            args->List(2, {{static_cast<IJProfile*>(outer.Get()), IJProfile::iid, 0},
                           {static_cast<IJProfile*>(inner.Get()), IJProfile::iid, 0}});
            args->Value(3, 13).Value(4, 2).Value(6, 10);
            block->SetRecompute("JMProtrusionFunction", std::move(args));
        }
        EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
        body = doc->Part()->Body();
        copy = doc->AddFeature("JMCopySurfaceAssocFunc", 0, version);
    }
    // The face of the block whose box centre is at the height z.
    int FaceAt(double z) const {
        for (int f : ScFaces(body)) {
            GM_box_t b{};
            GM_TOPOL_find_box(f, &b);
            if (std::fabs((b.coord[2] + b.coord[5]) / 2 - z) < 1e-9 && b.coord[3] - b.coord[0] > 39) return f;
        }
        return 0;
    }
    // With record: the call made as a host that takes a property-copy
    // record back makes it (status and record out).
    tbhost::RecomputeResult Run(const std::vector<std::vector<int>>& faceSets, std::vector<double> values,
                                IUnknown** record = nullptr) {
        auto args = std::make_unique<tbhost::ArgTable>(8);
        args->Set(0, static_cast<IJFeature*>(copy.Get()), IJFeature::iid);
        std::vector<tbhost::ArgTable::Ref> refs;
        for (const auto& faces : faceSets) {
            auto s = doc->AddSelection(faces);
            s->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
            sets.push_back(s);
            refs.push_back({static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0});
        }
        if (!refs.empty()) args->List(2, refs);
        std::vector<tbhost::ArgTable::Ref> valueRefs;
        std::vector<ComPtr<tbhost::HostValue>> keep;
        for (double v : values) {
            keep.push_back(doc->AddValue(v));
            valueRefs.push_back({static_cast<IJValue*>(keep.back().Get()), IJValue::iid, 0});
        }
        if (!valueRefs.empty()) args->List(3, valueRefs);
        copy->SetRecompute("JMCopySurfaceAssocFunc", std::move(args));
        if (!record) return doc->Recompute(copy.Get());
        tbhost::RecomputeResult r;
        ComPtr<tbhost::HostOutput> output = ComMake<tbhost::HostOutput>();
        r.status = copy->Inputs()->Call("JMCopySurfaceAssocFunc", output.Get(), nullptr, record);
        const std::vector<FsPosting> postings = FsGetPostings();
        if (!postings.empty() && !postings.back().records.empty())
            r.resultEntity = postings.back().records.front().entity;
        return r;
    }
};

}  // namespace

// The block's top face copied as it is and over its whole surface: a sheet
// of 1200 at z = 10 either way, named, with no token left on the block.
TEST(CopySurface, RecomputeCopiesTheTopFace) {
    for (const double kind : {0.0, static_cast<double>(surface::kCopyOneFace)}) {
        SCOPED_TRACE(kind);
        ScScene scene;
        const int top = scene.FaceAt(10);
        ASSERT_NE(top, 0);
        const tbhost::RecomputeResult r = scene.Run({{top}}, {surface::kCopyWholeBox, kind});
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        const std::vector<int> faces = ScFaces(r.resultEntity);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_NEAR(tbhost::BodyVolume(faces[0]), 1200, 1e-6);
        GM_box_t box{};
        GM_TOPOL_find_box(r.resultEntity, &box);
        EXPECT_NEAR(box.coord[2], 10, 1e-9);
        EXPECT_NEAR(box.coord[5], 10, 1e-9);
        EXPECT_NEAR(tbhost::BodyVolume(scene.body), 12000, 1e-6);
        for (int f : ScFaces(scene.body)) EXPECT_EQ(ScTokenOf(f), 0) << "token left on " << f;
    }
}

// Inputs the copy refuses with their feature errors, the block unchanged:
// no face sets (2650), a face set that finds nothing (2651), no values
// (2106), two faces for the one-face copy (384), and a block one of whose
// faces another feature named: its copy cannot carry the block's identity
// (9999).
TEST(CopySurface, RecomputeRefusals) {
    struct Row {
        const char* name;
        bool faces, values, twoFaces;
        int error;
        bool emptySet = false, twoFeatures = false;
    };
    const Row rows[] = {{"no face sets", false, true, false, 2650},
                        {"a set that finds nothing", true, true, false, 2651, true},
                        {"no values", true, false, false, 2106},
                        {"two faces for one", true, true, true, 384},
                        {"block named by two features", true, true, false, 9999, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScScene scene;
        if (row.twoFeatures) {
            auto other = scene.doc->AddFeature("Other", 1, 13);
            const int otherId = other->NamingId();
            ASSERT_EQ(NmSetFeatureIds(scene.FaceAt(0), &otherId, 1), 0);
        }
        std::vector<std::vector<int>> sets;
        if (row.emptySet) sets.push_back({});
        else if (row.faces) sets.push_back(row.twoFaces ? std::vector<int>{scene.FaceAt(10), scene.FaceAt(0)}
                                                        : std::vector<int>{scene.FaceAt(10)});
        std::vector<double> values;
        if (row.values) values = {surface::kCopyWholeBox, static_cast<double>(surface::kCopyOneFace)};
        const tbhost::RecomputeResult r = scene.Run(sets, values);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.error);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_NEAR(tbhost::BodyVolume(scene.body), 12000, 1e-6);
        EXPECT_EQ(PartitionBodies(scene.doc->Partition()), std::vector<int>{scene.body});
    }
}

namespace {

// The label attributes on the entity.
int ScLabelCount(int entity) {
    std::vector<int> attribs;
    const int def = pf::GetAttdef(pf::Attdef::Label);
    if (!def || pf::EntityAskAttribs(entity, def, attribs) != 0) return 0;
    return static_cast<int>(attribs.size());
}

}  // namespace

// Faces copied as they are: the top and a side of the block in one sheet of
// 1600 [1200 + 400]. From version 1 the result is posted under the body identity of its
// source, and the labels that found each face's copy are gone again from the
// block (a label another feature left on the top stays) and the copy; the
// property notification and undo brackets are closed. Version 0 posts the
// feature's naming id and sets no labels.
TEST(CopySurface, FaceSetCopiesNameTheirSourceBody) {
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        ScScene scene(version);
        const int top = scene.FaceAt(10), side = scene.FaceAt(5);
        ASSERT_TRUE(top && side);
        ASSERT_EQ(pf::SetLabel(top, 4242), 0);
        FsClearPostings();
        const tbhost::RecomputeResult r = scene.Run({{top, side}}, {0, 0});
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const std::vector<FsPosting> postings = FsGetPostings();
        ASSERT_EQ(postings.size(), 1u);
        ASSERT_EQ(postings.front().records.size(), 1u);
        const FsPostedRecord& record = postings.front().records.front();
        EXPECT_EQ(record.kind, kResultKindConstruction);
        EXPECT_EQ(record.namingMode, version ? kNamingBodyIdentity : kNamingFeatureId);
        const std::vector<int> faces = ScFaces(record.entity);
        ASSERT_EQ(faces.size(), 2u);
        EXPECT_NEAR(tbhost::BodyVolume(faces[0]) + tbhost::BodyVolume(faces[1]), 1600, 1e-6);
        for (int f : faces) {
            if (version) {
                EXPECT_EQ(ScLabelCount(f), 0) << "label left on the copy";
            }
        }
        EXPECT_EQ(ScLabelCount(top), 1);
        EXPECT_EQ(ScLabelCount(side), 0);
        if (version) {
            // the block, the protrusion's result, is owned by that feature
            int owner = 0;
            EXPECT_EQ(NmAskBodyOwnerId(scene.doc->Domain(), scene.body, &owner), S_OK);
            EXPECT_EQ(owner, scene.block->NamingId());
            EXPECT_EQ(NmAskBodyOwnerId(scene.doc->Domain(), record.entity, &owner), S_OK);
            EXPECT_EQ(owner, scene.copy->NamingId());
        }
        EXPECT_EQ(ReAskPropertyNotifySuspensions(), 0);
        EXPECT_EQ(ReAskUndoSuspensions(), 0);
        EXPECT_NEAR(tbhost::BodyVolume(scene.body), 12000, 1e-6);
    }
}

// The wall of a through hole r 5 in a 40 x 30 x 10 block copied whole, as it
// is and over its whole surface box: one cylindrical face of 2 pi 5 x 10 =
// 314.159 either way, the block unchanged (12000 - 250 pi).
TEST(CopySurface, HoleWallCopiedWhole) {
    for (const double kind : {0.0, static_cast<double>(surface::kCopyOneFace)}) {
        SCOPED_TRACE(kind);
        ScScene scene(1, true);
        ASSERT_NEAR(tbhost::BodyVolume(scene.body), 12000 - kPi * 250, 1e-6);
        int wall = 0;
        for (int f : ScFaces(scene.body)) {
            GM_box_t b{};
            GM_TOPOL_find_box(f, &b);
            if (b.coord[3] - b.coord[0] < 10.5 && b.coord[5] - b.coord[2] > 9) wall = f;
        }
        ASSERT_NE(wall, 0);
        const tbhost::RecomputeResult r = scene.Run({{wall}}, {surface::kCopyWholeBox, kind});
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        const std::vector<int> faces = ScFaces(r.resultEntity);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_NEAR(tbhost::BodyVolume(faces[0]), 100 * kPi, 1e-6);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        EXPECT_NEAR(tbhost::BodyVolume(scene.body), 12000 - kPi * 250, 1e-6);
        for (int f : ScFaces(scene.body)) EXPECT_EQ(ScTokenOf(f), 0) << "token left on " << f;
    }
}

// A colour the host keeps on the block's top face follows to its copy: the
// item gains a reference to the copy's face and comes back in the
// property-copy record, with the success code 0x00040210.
TEST(CopySurface, ColourOfTheSourceFaceFollowsToTheCopy) {
    ScScene scene;
    const int top = scene.FaceAt(10);
    ASSERT_NE(top, 0);
    ComPtr<tbhost::HostPropertyItem> colour = scene.doc->AddPropertyItem(true);
    auto ref = scene.doc->AddSelection({top});
    colour->AddReference(ref->GetUnknown());
    IUnknown* record = nullptr;
    const tbhost::RecomputeResult r = scene.Run({{top}}, {surface::kCopyWholeBox, 0.0}, &record);
    ComPtr<IUnknown> held;
    held.Attach(record);
    EXPECT_EQ(r.status, static_cast<HRESULT>(0x00040210));
    ASSERT_NE(r.resultEntity, 0);
    const std::vector<int> faces = ScFaces(r.resultEntity);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(tbhost::BodyVolume(faces[0]), 1200, 1e-6);
    ASSERT_EQ(colour->ReferenceCount(), 2);
    ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(colour->Reference(1));
    ASSERT_TRUE(proxy);
    TAG_LIST found;
    ASSERT_EQ(proxy->GetEntities(&found, nullptr, 0), S_OK);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0], faces[0]);
    ASSERT_TRUE(record);
    int items = 0;
    ComQuery<IJPropertyCopyRecord>(record)->GetCount(&items);
    EXPECT_EQ(items, 1);
}
