// The mirror surface regenerated through the host stand-ins, and the copy
// it runs on called directly: the top and front of a 40 x 30 x 20 block
// mirrored in x = 60 (1200 + 800), edges copied into named wires, a copy that
// touches itself at a pyramid's apex made one sheet again (400 + 2 x 180.278),
// and the input checks.
#include <gtest/gtest.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_loft.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_feature_ids.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "frame/Vectors.h"
#include "pattern/OccurrenceTransforms.h"
#include "surface/MirrorSurface.h"
#include "test_numbers.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

double MsSheetArea(int body) {
    double area = 0;
    for (int f : AskTags(GM_BODY_ask_faces, body)) area += TopolAmount(f);
    return area;
}

int MsFaceNear(int body, double x, double y, double z) {
    int best = 0;
    double bestDistance = 1e300;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_vector_t c{};
        TopolAmount(f, &c);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestDistance) bestDistance = d, best = f;
    }
    return best;
}

class MsPart {
public:
    MsPart() {
        doc = HostDocument::Create();
        block = AddBaseBlock(doc.Get(), 40, 30, 20);
        EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
        body = doc->Part()->Body();
    }
    IUnknown* Selection(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        held.push_back(s);
        return static_cast<IJTopoProxy*>(s.Get());
    }
    ComPtr<HostRefPlane> PlaneX(double x) {
        return doc->AddRefPlane(MakePlaneRecord(tagGPosition{x, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    }
    ComPtr<HostFeature> Mirror(const std::vector<int>& sources, IUnknown* plane, int type = kMirrorSurfaceType,
                               const std::function<void(ArgTable&)>& edit = nullptr,
                               const char* function = "JMMirrorSurfaceAssocFunc") {
        auto f = doc->AddFeature(function, type, 1);
        auto args = std::make_unique<ArgTable>(8);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        args->List(2, {{Selection(sources), IJTopoProxy::iid, 0}});
        if (plane) args->Set(3, plane, IJPlane::iid);
        if (edit) edit(*args);
        f->SetRecompute(function, std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
    int body = 0;
    std::vector<ComPtr<HostSelection>> held;
};

// The copy run directly as the mirror runs it, with the reflection in x = 60.
struct MsDirectCopy {
    int err = 0;
    int featureError = 0;
    std::vector<OffsetSheetRecord> sheets;
    EntityCopyMultiMap map;

    MsDirectCopy(MsPart& part, IUnknown* owner, const std::vector<int>& sources, int featureId,
                 int type = kMirrorSurfaceType) {
        ComPtr<IUnknown> table;
        EXPECT_EQ(pf::GetFeatureMonikerTable(part.doc->Domain(), static_cast<IJFeature*>(part.block.Get()), &table),
                  S_OK);
        GM_tag_t transform = 0;
        const double m[4][4] = {{-1, 0, 0, 120}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        GM_TRANSF_sf_t sf{};
        std::memcpy(sf.matrix, m, sizeof m);
        EXPECT_EQ(GM_TRANSF_create(&sf, &transform), GM_ERR_OK);
        TAG_LIST list;
        for (int e : sources) list.Add(e);
        const int index = 0x10000;
        err = surface::QX_TransformSurface(type, part.doc->Domain(), owner, featureId, table.Get(), &list, 1,
                                           &transform, &index, &sheets, &map, "MirrorSurface", &featureError, 1);
        GM_ENTITY_delete(1, &transform);
    }
};

GM_tag_t MsPlanarFace(std::vector<GM_vector_t> points) {
    points.push_back(points.front());
    GM_tag_t wire = 0;
    EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(points.size()), points.data(), &wire), GM_ERR_OK);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, wire);
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_EDGE_make_faces_from_wire(edges.at(0), 1, 0, &n, &f), GM_ERR_OK);
    GM_MEMORY_free(f);
    return wire;
}

}  // namespace

// Top and front of the block mirrored in x = 60: one valid sheet of 2000
// whose centre moves from x = 20 to x = 100, posted with a body identity;
// the block keeps its faces and volume.
TEST(MirrorSurface, TopAndFrontMirroredInAPlane) {
    MsPart part;
    const int top = MsFaceNear(part.body, 20, 15, 20), front = MsFaceNear(part.body, 20, 0, 10);
    auto plane = part.PlaneX(60);
    auto f = part.Mirror({top, front}, static_cast<IJPlane*>(plane.Get()));
    FsClearPostings();
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    ASSERT_EQ(postings.front().records.size(), 1u);
    const FsPostedRecord& record = postings.front().records.front();
    EXPECT_EQ(record.kind, kResultKindConstruction);
    EXPECT_EQ(record.namingMode, kNamingBodyIdentity);
    const int sheet = record.entity;
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 2u);
    EXPECT_NEAR(MsSheetArea(sheet), 2000.0, 1e-6);
    GM_vector_t centre{};
    double area = 0;
    for (int face : AskTags(GM_BODY_ask_faces, sheet)) {
        GM_vector_t c{};
        const double a = TopolAmount(face, &c);
        centre.coord[0] += a * c.coord[0];
        area += a;
    }
    EXPECT_NEAR(centre.coord[0] / area, 100.0, 1e-6);
    EXPECT_TRUE(KernelBodyValid(sheet));
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 6u);
    EXPECT_NEAR(BodyVolume(part.body), 24000.0, 1e-6);
    for (int e : AskTags(GM_BODY_ask_edges, part.body)) {
        int token = 0;
        EXPECT_EQ(JMAttributeHasTokenAttribute(e, &token, nullptr), 1) << "token left on " << e;
    }
}

// The top patterned by three occurrences 50, 100 and 150 along x (the
// parent's identity left out): three sheets of 1200, one record each, every
// copy where its occurrence puts it.
TEST(MirrorSurface, PatternOfThreeOccurrences) {
    MsPart part;
    auto spatial = part.doc->AddPatternTransforms();
    std::vector<SpatialOccurrence> records(4);
    JMMakeIdentityTransform(&records[0].transform);
    for (int k = 1; k < 4; ++k) {
        records[static_cast<size_t>(k)].index = k;
        records[static_cast<size_t>(k)].transform = McMakeTranslation({50.0 * k, 0, 0});
    }
    spatial->SetOccurrences(records);
    auto f = part.Mirror({MsFaceNear(part.body, 20, 15, 20)}, nullptr, kPatternSurfaceType,
                         [&](ArgTable& a) {
                             a.Set(3, static_cast<IJPatternTransforms*>(spatial.Get()), IJPatternTransforms::iid);
                         },
                         "JMPatternSurfaceAssocFunc");
    FsClearPostings();
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    ASSERT_EQ(postings.front().records.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const int sheet = postings.front().records[k].entity;
        EXPECT_EQ(postings.front().records[k].namingMode, kNamingBodyIdentity);
        EXPECT_NEAR(MsSheetArea(sheet), 1200.0, 1e-6);
        EXPECT_NEAR(BodyBox(sheet).coord[0], 50.0 * static_cast<double>(k + 1), 1e-6);
        EXPECT_TRUE(KernelBodyValid(sheet));
    }
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 6u);
}

// The top patterned 100 times 50 apart along x, the later occurrences
// beyond the model box: the pattern fails and is rolled back; the records it
// posts name no sheet that no longer exists (entity 0), and the part keeps
// its one body.
TEST(MirrorSurface, AFailedPatternPostsNoRolledBackSheet) {
    MsPart part;
    const std::vector<int> before = PartitionBodies(part.doc->Partition());
    auto spatial = part.doc->AddPatternTransforms();
    std::vector<SpatialOccurrence> records(101);
    JMMakeIdentityTransform(&records[0].transform);
    for (int k = 1; k <= 100; ++k) {
        records[static_cast<size_t>(k)].index = k;
        records[static_cast<size_t>(k)].transform = McMakeTranslation({50.0 * k, 0, 0});
    }
    spatial->SetOccurrences(records);
    auto f = part.Mirror({MsFaceNear(part.body, 20, 15, 20)}, nullptr, kPatternSurfaceType,
                         [&](ArgTable& a) {
                             a.Set(3, static_cast<IJPatternTransforms*>(spatial.Get()), IJPatternTransforms::iid);
                         },
                         "JMPatternSurfaceAssocFunc");
    FsClearPostings();
    const RecomputeResult r = part.doc->Recompute(f.Get());
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    if (FAILED(r.status)) {
        EXPECT_NE(r.featureError, 0);
        for (const FsPostedRecord& record : postings.front().records) EXPECT_EQ(record.entity, 0);
        EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);
        return;
    }
    // where every occurrence fits, each record names a live sheet of 1200
    for (const FsPostedRecord& record : postings.front().records) {
        ASSERT_TRUE(pf::IsEntity(record.entity));
        EXPECT_NEAR(MsSheetArea(record.entity), 1200.0, 1e-6);
    }
}

// Called directly: the identity text joins the naming id and the source
// body's feature id; edges give a wire whose text ends in "+wire" and whose
// unnamed source edges give bound names to their copies; a type other than
// mirror or pattern is refused with 39.
TEST(MirrorSurface, IdentityTextsAndWireCopies) {
    MsPart part;
    const int featureId = 777;
    {
        MsDirectCopy copy(part, static_cast<IJFeature*>(part.block.Get()), {MsFaceNear(part.body, 20, 15, 20)},
                          featureId);
        ASSERT_EQ(copy.err, 0);
        ASSERT_EQ(copy.sheets.size(), 1u);
        EXPECT_EQ(std::string(copy.sheets[0].identity),
                  std::to_string(featureId) + "+" + std::to_string(part.block->NamingId()));
        EXPECT_NEAR(MsSheetArea(copy.sheets[0].sheet), 1200.0, 1e-6);
        EXPECT_EQ(copy.map.size(), 5u);  // the face and its four edges, each to its copy
        for (const auto& [source, image] : copy.map) EXPECT_EQ(pf::GetOwningBody(image), copy.sheets[0].sheet);
    }
    {
        // A bare block named by another feature: its faces carry names, its edges none.
        auto other = part.doc->AddFeature("Other", 1, 13);
        GM_tag_t bare = 0;
        ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &bare), GM_ERR_OK);
        ASSERT_EQ(NmNameResultBody(part.doc->Domain(), bare, other->NamingId(), 1, 1), S_OK);
        const int topFace = MsFaceNear(bare, 5, 5, 10);
        std::vector<int> edges;
        ASSERT_EQ(pf::AskTopolOfClass(topFace, GM_CLASS_edge, edges), 0);
        ASSERT_EQ(edges.size(), 4u);
        ASSERT_FALSE(pf::IsNamed(edges[0]));
        MsDirectCopy copy(part, static_cast<IJFeature*>(other.Get()), edges, featureId);
        ASSERT_EQ(copy.err, 0);
        ASSERT_EQ(copy.sheets.size(), 1u);
        EXPECT_EQ(std::string(copy.sheets[0].identity),
                  std::to_string(featureId) + "+" + std::to_string(other->NamingId()) + "+wire");
        int type = 0;
        GM_BODY_ask_type(copy.sheets[0].sheet, &type);
        EXPECT_EQ(type, GM_BODY_type_wire);
        const std::vector<int> wireEdges = AskTags(GM_BODY_ask_edges, copy.sheets[0].sheet);
        ASSERT_EQ(wireEdges.size(), 4u);
        double length = 0;
        for (int e : wireEdges) {
            length += TopolAmount(e);
            int kind = 0;
            ASSERT_EQ(pf::AskNameKind(e, &kind), 0);
            EXPECT_EQ(kind, NmRoleBound);
        }
        EXPECT_NEAR(length, 40.0, 1e-6);
        EXPECT_NEAR(BodyBox(copy.sheets[0].sheet).coord[0], 110.0, 1e-6);
    }
    {
        MsDirectCopy copy(part, static_cast<IJFeature*>(part.block.Get()), {MsFaceNear(part.body, 20, 15, 20)},
                          featureId, 100);
        EXPECT_EQ(copy.err, kTransformSurfaceFailed);
        EXPECT_TRUE(copy.sheets.empty());
    }
}

// A block one of whose faces another feature named (as a hole's feature
// names the faces it makes) keeps the identity of its result: its top is
// mirrored in x = 60 (1200, as for a block of one feature), and the direct
// copy's identity text joins the naming id and the block's own id.
TEST(MirrorSurface, ABodyOfTwoFeaturesKeepsItsResultsIdentity) {
    MsPart part;
    auto third = part.doc->AddFeature("Third", 1, 13);
    const int thirdId = third->NamingId();
    ASSERT_EQ(NmSetFeatureIds(MsFaceNear(part.body, 20, 0, 10), &thirdId, 1), 0);
    const int top = MsFaceNear(part.body, 20, 15, 20);
    auto plane = part.PlaneX(60);
    auto f = part.Mirror({top}, static_cast<IJPlane*>(plane.Get()));
    FsClearPostings();
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    ASSERT_EQ(postings.front().records.size(), 1u);
    EXPECT_NEAR(MsSheetArea(postings.front().records.front().entity), 1200.0, 1e-6);
    MsDirectCopy copy(part, static_cast<IJFeature*>(part.block.Get()), {top}, 777);
    ASSERT_EQ(copy.err, 0);
    ASSERT_EQ(copy.sheets.size(), 1u);
    EXPECT_EQ(std::string(copy.sheets[0].identity), "777+" + std::to_string(part.block->NamingId()));
}

// Side, base and opposite side of a square pyramid 20 x 20 x 15: the faces
// meet at the apex only through a vertex, so the moved copy is not manifold;
// it is split and united into one valid sheet of 400 + 2 x 10 x 18.028.
TEST(MirrorSurface, PyramidFacesTouchingAtTheApexGiveOneSheet) {
    MsPart part;
    const GM_vector_t a{{0, 0, 0}}, b{{20, 0, 0}}, c{{20, 20, 0}}, d{{0, 20, 0}}, apex{{10, 10, 15}};
    std::vector<GM_tag_t> sheets = {MsPlanarFace({a, d, c, b}), MsPlanarFace({a, b, apex}),
                                    MsPlanarFace({b, c, apex}), MsPlanarFace({c, d, apex}),
                                    MsPlanarFace({d, a, apex})};
    int n = 0;
    GM_tag_t* out = nullptr;
    ASSERT_EQ(GM_BODY_sew_connected(static_cast<int>(sheets.size()), sheets.data(), 1e-6, &n, &out), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    const int pyramid = out[0];
    GM_MEMORY_free(out);
    ASSERT_NEAR(BodyVolume(pyramid), 20 * 20 * 15 / 3.0, 1e-6);
    auto other = part.doc->AddFeature("Pyramid", 1, 13);
    ASSERT_EQ(NmNameResultBody(part.doc->Domain(), pyramid, other->NamingId(), 1, 1), S_OK);
    const int side = MsFaceNear(pyramid, 10, 3, 5), base = MsFaceNear(pyramid, 10, 10, 0),
              opposite = MsFaceNear(pyramid, 10, 17, 5);
    MsDirectCopy copy(part, static_cast<IJFeature*>(other.Get()), {side, base, opposite}, 1);
    ASSERT_EQ(copy.err, 0) << "feature error " << copy.featureError;
    ASSERT_EQ(copy.sheets.size(), 1u);
    const int sheet = copy.sheets[0].sheet;
    int type = 0;
    GM_BODY_ask_type(sheet, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 3u);
    EXPECT_NEAR(MsSheetArea(sheet), 400 + 20 * std::sqrt(15.0 * 15.0 + 10.0 * 10.0), 1e-6);
    EXPECT_TRUE(KernelBodyValid(sheet));
}

// Input checks: each posts its code and leaves the block as it was.
TEST(MirrorSurface, InputChecksPostTheirCodes) {
    const struct {
        const char* name;
        int type;
        bool plane;
        bool resolves;
        std::function<void(ArgTable&)> edit;
        int featureError;
    } rows[] = {
        {"no feature", kMirrorSurfaceType, true, true, [](ArgTable& a) { a.Absent(0); }, 14},
        {"no sources", kMirrorSurfaceType, true, true, [](ArgTable& a) { a.List(2, {}); }, 3250},
        {"nothing resolves", kMirrorSurfaceType, true, false, nullptr, 3251},
        {"no plane", kMirrorSurfaceType, false, true, nullptr, 3252},
        {"no pattern", kPatternSurfaceType, false, true, nullptr, 16},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MsPart part;
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, part.body);
        auto plane = part.PlaneX(60);
        const std::vector<int> sources = row.resolves ? std::vector<int>{faces[0]} : std::vector<int>{};
        auto f = part.Mirror(sources, row.plane ? static_cast<IJPlane*>(plane.Get()) : nullptr, row.type, row.edit);
        const std::vector<int> before = PartitionBodies(part.doc->Partition());
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body), faces);
    }
    // A plane whose normal is no direction: 3252, as without a plane.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const tagGVector normal : {tagGVector{0, 0, 0}, tagGVector{nan, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "normal " << normal.x << " " << normal.y << " " << normal.z);
        MsPart part;
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, part.body);
        auto plane = part.doc->AddRefPlane(MakePlaneRecord(tagGPosition{60, 0, 0}, normal, tagGVector{0, 1, 0}));
        auto f = part.Mirror({faces[0]}, static_cast<IJPlane*>(plane.Get()));
        const std::vector<int> before = PartitionBodies(part.doc->Partition());
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 3252);
        EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);
    }
    {
        // An occurrence that doubles the size is no copy of the top: refused,
        // nothing made.
        MsPart part;
        auto spatial = part.doc->AddPatternTransforms();
        std::vector<SpatialOccurrence> records(2);
        JMMakeIdentityTransform(&records[0].transform);
        records[1].index = 1;
        records[1].transform = McMakeTranslation({50.0, 0, 0});
        for (int k = 0; k < 3; ++k) records[1].transform.matrix.m[4 * k] = 2.0;
        spatial->SetOccurrences(records);
        auto f = part.Mirror({MsFaceNear(part.body, 20, 15, 20)}, nullptr, kPatternSurfaceType,
                             [&](ArgTable& a) {
                                 a.Set(3, static_cast<IJPatternTransforms*>(spatial.Get()), IJPatternTransforms::iid);
                             },
                             "JMPatternSurfaceAssocFunc");
        const std::vector<int> before = PartitionBodies(part.doc->Partition());
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);
    }
    // Another type: the copy refuses it (39, mapped).
    MsPart part;
    auto plane = part.PlaneX(60);
    auto f = part.Mirror({AskTags(GM_BODY_ask_faces, part.body)[0]}, static_cast<IJPlane*>(plane.Get()), 100);
    const RecomputeResult r = part.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, FsFeatureErrorFromKernelError(kTransformSurfaceFailed));
}
