// The parting split regenerated through the host stand-ins on bodies of
// the part: a sphere (normal z or tilted), a torus, a cylinder lying across
// the direction and one standing along it, a block, and a B-spline bump
// sheet whose parting line is walked; the names and
// no-merge marks of the parting edges, the token data of the names, the
// input checks, and failures that leave the part as it was.
#include <gtest/gtest.h>
#include <coreutil/diagnostics.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "body_checks.h"
#include "partition_facts.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"
#include "surface/PartingSplit.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

bool PsHasNoMerge(int edge) {
    GM_tag_t def = 0;
    if (GM_ATTDEF_find("TRV/TYSA_EDGE_NO_MERGE", &def) != GM_ERR_OK || !def) return false;
    GM_tag_t attrib = 0;
    return GM_ENTITY_ask_first_attrib(edge, def, &attrib) == GM_ERR_OK && attrib != 0;
}

std::vector<int> PsNameInts(int entity) {
    int count = 0;
    int* ints = nullptr;
    std::vector<int> out;
    if (NmAskEntityNameInts(entity, &count, &ints) == S_OK && ints) out.assign(ints, ints + count);
    NmFreeNameInts(ints);
    return out;
}

// The marked (parting) edges of a body.
std::vector<int> PsPartingEdges(int body) {
    std::vector<int> out;
    for (int e : AskTags(GM_BODY_ask_edges, body))
        if (PsHasNoMerge(e)) out.push_back(e);
    return out;
}

std::vector<double> PsLengths(const std::vector<int>& edges) {
    std::vector<double> out;
    for (int e : edges) out.push_back(TopolAmount(e));
    std::sort(out.begin(), out.end());
    return out;
}

// Entities of the body that carry a token attribute.
int PsTokenCount(int body) {
    int n = 0;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges})
        for (int e : AskTags(ask, body)) {
            int token = 0;
            if (JMAttributeHasTokenAttribute(e, &token, nullptr) == 0) ++n;
        }
    return n;
}

GM_tag_t PsTurned(GM_tag_t body, GM_vector_t axis, double angle) {
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, axis, angle, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return body;
}

GM_tag_t PsSphere() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_sphere(20, &b), GM_ERR_OK);
    return b;
}
GM_tag_t PsTorus() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_torus(30, 10, &b), GM_ERR_OK);
    return b;
}
GM_tag_t PsCylinder() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(10, 40, &b), GM_ERR_OK);
    return b;
}
GM_tag_t PsLyingCylinder() { return PsTurned(PsCylinder(), GM_vector_t{{0, 1, 0}}, kPi / 2); }
GM_tag_t PsBlock() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 20, &b), GM_ERR_OK);
    return b;
}

// A part whose body comes from a named feature, and a parting split on it.
class PsPart {
public:
    explicit PsPart(GM_tag_t (*make)()) {
        doc = HostDocument::Create();
        GM_PARTITION_set_current(doc->Partition());
        body = make();
        doc->Part()->SetBody(body);
        owner = doc->AddFeature("Body", 1, 1);
        int id = 0;
        EXPECT_EQ(NmGetFeatureId(static_cast<IJFeature*>(owner.Get()), &id), S_OK);
        EXPECT_GE(NmNameResultBody(doc->Domain(), body, id, 1, 1), 0);
    }
    ArgTable::Ref Picked(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner.Get()));
        held.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ComPtr<HostRefPlane> Plane(tagGVector normal) {
        const tagGVector x = std::fabs(normal.z) < 0.9 ? tagGVector{0, 0, 1} : tagGVector{1, 0, 0};
        tagGVector ref{normal.y * x.z - normal.z * x.y, normal.z * x.x - normal.x * x.z,
                       normal.x * x.y - normal.y * x.x};
        if (!std::isfinite(normal.x)) ref = {1, 0, 0};
        return doc->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 0}, normal, ref));
    }
    ComPtr<HostFeature> Split(const std::vector<ArgTable::Ref>& faces, const ComPtr<HostRefPlane>& plane,
                              const std::function<void(ArgTable&)>& edit = nullptr, int count = 8) {
        auto f = doc->AddFeature("JMPartingSplitAssocFunc", 0, 1);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(owner.Get()), IJFeature::iid);
        if (plane) args->Set(2, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        if (!faces.empty()) args->List(3, faces);
        if (edit) edit(*args);
        f->SetRecompute("JMPartingSplitAssocFunc", std::move(args));
        return f;
    }
    std::vector<int> Faces() const { return AskTags(GM_BODY_ask_faces, body); }

    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> owner;
    int body = 0;
    std::vector<ComPtr<HostSelection>> held;
};

// A B-spline bump sheet 60 x 60, its middle raised 20 (cubic both ways, its
// four inner control points lifted).
GM_tag_t PsBump() {
    std::vector<double> cv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const bool inner = (i == 1 || i == 2) && (j == 1 || j == 2);
            cv.insert(cv.end(), {i * 20.0, j * 20.0, inner ? 20.0 : 0.0});
        }
    int mult[2] = {4, 4};
    double knots[2] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = sf.v_degree = 3;
    sf.n_u_vertices = sf.n_v_vertices = 4;
    sf.vertex_dim = 3;
    sf.vertex = cv.data();
    sf.n_u_knots = sf.n_v_knots = 2;
    sf.u_knot_mult = sf.v_knot_mult = mult;
    sf.u_knot = sf.v_knot = knots;
    int surf = 0, sheet = 0;
    EXPECT_EQ(GM_BSURF_create(&sf, &surf), GM_ERR_OK);
    EXPECT_EQ(GM_SURF_make_sheet_body(surf, GM_uvbox_t{{0, 0, 1, 1}}, &sheet), GM_ERR_OK);
    return sheet;
}

// The faces of the body that are not planes.
std::vector<int> PsCurvedFaces(int body) {
    std::vector<int> out;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_tag_t s = 0;
        int cls = 0;
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_ENTITY_ask_class(s, &cls) == GM_ERR_OK &&
            cls != GM_CLASS_plane)
            out.push_back(f);
    }
    return out;
}

}  // namespace

// Each body picked whole (a body stands for its faces): the curved faces
// split along the parting line, the planar ones left alone. The pieces of
// a curved face have the areas by hand, the parting edges their lengths,
// each carries the no-merge mark, and the volume and validity hold.
TEST(PartingSplit, BodiesSplitAlongTheirPartingLine) {
    const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
    const struct {
        const char* name;
        GM_tag_t (*make)();
        tagGVector normal;
        size_t faces;
        std::vector<double> edges;
        double piece;  // each piece of the curved face
    } rows[] = {
        {"sphere", PsSphere, {0, 0, 1}, 2, {40 * kPi}, 800 * kPi},
        {"sphere, tilted direction", PsSphere, {0, s30, c30}, 2, {40 * kPi}, 800 * kPi},
        {"torus", PsTorus, {0, 0, 1}, 2, {40 * kPi, 80 * kPi}, 5921.762640653615},
        {"cylinder across", PsLyingCylinder, {0, 0, 1}, 4, {40, 40}, 400 * kPi},
        {"cylinder along", PsCylinder, {0, 0, 1}, 3, {}, 800 * kPi},
        {"block", PsBlock, {0, 0, 1}, 6, {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PsPart part(row.make);
        const double volume = BodyVolume(part.body);
        auto plane = part.Plane(row.normal);
        auto f = part.Split({part.Picked({part.body})}, plane);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_EQ(r.resultEntity, part.body);
        EXPECT_EQ(part.Faces().size(), row.faces);
        const std::vector<double> lengths = PsLengths(PsPartingEdges(part.body));
        ASSERT_EQ(lengths.size(), row.edges.size());
        for (size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], row.edges[i], 2e-3);
        for (int face : PsCurvedFaces(part.body)) EXPECT_NEAR(TopolAmount(face), row.piece, 1e-6);
        EXPECT_NEAR(BodyVolume(part.body), volume, volume * 1e-9);
        EXPECT_TRUE(KernelBodyValid(part.body));
        EXPECT_EQ(PsTokenCount(part.body), 0);
        // the marks keep the halves apart
        EXPECT_EQ(GM_TOPOL_delete_redundant(part.body), GM_ERR_OK);
        EXPECT_EQ(part.Faces().size(), row.faces);
    }
}

// The sphere's parting edge is named under the split's bind function; its
// stored path finds it alone, also after the part is regenerated. The
// owning body is posted with kind 0 and no naming id, and under debug flag
// 17 the kernel-call journal shows the split at the parting line.
TEST(PartingSplit, PartingEdgePathFindsItsEdgeAfterRegeneration) {
    PsPart part(PsSphere);
    auto f = part.Split({part.Picked({part.Faces().front()})}, part.Plane({0, 0, 1}));
    const std::string journal = JDiagnosticsDirectory() + "/kernel_calls.txt";
    std::remove(journal.c_str());
    setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
    FsClearPostings();
    const RecomputeResult r = part.doc->Recompute(f.Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK);
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    ASSERT_EQ(postings[0].records.size(), 1u);
    EXPECT_EQ(postings[0].records[0].entity, part.body);
    EXPECT_EQ(postings[0].records[0].kind, 0);
    EXPECT_TRUE(postings[0].records[0].ints.empty());
    std::ifstream in(journal);
    int splits = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("FuFaceSplitAtParting", 0) == 0) ++splits;
    EXPECT_EQ(splits, 1);
    const std::vector<int> edges = PsPartingEdges(part.body);
    ASSERT_EQ(edges.size(), 1u);
    const std::vector<std::uint8_t> path = EntityPathBytes(edges[0], part.body, part.doc->Domain());
    ASSERT_FALSE(path.empty());
    const std::string bind = "PartingSplitTokenBndFunc";
    EXPECT_NE(std::search(path.begin(), path.end(), bind.begin(), bind.end()), path.end());
    EXPECT_EQ(ResolveStoredPath(path, part.body), std::vector<int>{edges[0]});
    const std::vector<int> idsBefore = PsNameInts(edges[0]);
    ASSERT_EQ(part.doc->Regenerate(f.Get()).status, S_OK);
    const std::vector<int> again = PsPartingEdges(part.body);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NEAR(TopolAmount(again[0]), 40 * kPi, 1e-6);
    EXPECT_EQ(ResolveStoredPath(path, part.body), again);
    const std::vector<int> ids = PsNameInts(again[0]);
    EXPECT_FALSE(ids.empty());
    EXPECT_EQ(ids, idsBefore);
}

// Codes of the inputs; each failure leaves the part's faces, volume and
// tokens as they were.
TEST(PartingSplit, InputCodes) {
    const double nan = std::nan("");
    const struct {
        const char* name;
        int expected;
        bool plane = true, nanPlane = false, faces = true, emptySelection = false, notAProxy = false,
             feature = true;
    } rows[] = {
        {"no feature", 14, true, false, true, false, false, false},
        {"no faces", 3250, true, false, false},
        {"an element that is no proxy", 3250, true, false, true, false, true},
        {"a selection of nothing", 3251, true, false, true, true},
        {"no plane", 3252, false},
        {"a plane without a normal", 3252, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PsPart part(PsSphere);
        auto plane = part.Plane(row.nanPlane ? tagGVector{nan, nan, nan} : tagGVector{0, 0, 1});
        std::vector<ArgTable::Ref> faces;
        if (row.faces) faces.push_back(part.Picked(row.emptySelection ? std::vector<int>{} : part.Faces()));
        if (row.notAProxy) faces = {{static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, 0}};
        auto f = part.Split(faces, row.plane ? plane : ComPtr<HostRefPlane>(), [&](ArgTable& a) {
            if (!row.feature) a.Absent(0);
        });
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.expected);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(part.Faces().size(), 1u);
        EXPECT_EQ(PsTokenCount(part.body), 0);
    }
}

// A count other than 8 posts one empty record and fails.
TEST(PartingSplit, WrongCountPostsOneEmptyRecord) {
    for (int count : {7, 9}) {
        PsPart part(PsSphere);
        auto f = part.Split({part.Picked(part.Faces())}, part.Plane({0, 0, 1}), nullptr, count);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(part.Faces().size(), 1u);
    }
}

// Without the no-merge definition the split fails with its own code after
// splitting; the part is rolled back whole (one face, its area, no names of
// the split, no tokens; every face and edge with its tag, amount,
// attributes, names and sense).
TEST(PartingSplit, MissingNoMergeDefinitionFailsAndRollsBack) {
    PsPart part(PsSphere);
    const int face = part.Faces().front();
    auto f = part.Split({part.Picked({face})}, part.Plane({0, 0, 1}));
    const PartitionFacts before = PartitionFacts::Of(part.doc->Partition());
    ASSERT_EQ(GM_TEST_hide_edge_no_merge_attdef(1), GM_ERR_OK);
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(GM_TEST_hide_edge_no_merge_attdef(0), GM_ERR_OK);
    ExpectSamePartition(before, PartitionFacts::Of(part.doc->Partition()));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(39));
    EXPECT_EQ(part.Faces(), std::vector<int>{face});
    EXPECT_NEAR(TopolAmount(face), 1600 * kPi, 1e-6);
    EXPECT_TRUE(AskTags(GM_BODY_ask_edges, part.body).empty());  // the seam is no edge of the model
    EXPECT_EQ(PsTokenCount(part.body), 0);
}

// Occurrence indices: records with equal surroundings are numbered in the
// order they are asked for; a record that differs starts at 0.
TEST(PartingSplit, OccurrenceIndicesCountEqualSurroundings) {
    using surface::PartingEdgeTokenData;
    surface::PartingEdgeTokenMap map;
    PartingEdgeTokenData same;
    same.faceToken = 7;
    same.startTokens = {3, -1};
    same.endTokens = {4};
    PartingEdgeTokenData other = same;
    other.endTokens = {5};
    map[10] = same;
    map[11] = other;
    map[12] = same;
    PartingEdgeTokenData out;
    ASSERT_EQ(surface::QX_GetEdgeTokenData(10, &map, &out), S_OK);
    EXPECT_EQ(out.occurrence, 0);
    ASSERT_EQ(surface::QX_GetEdgeTokenData(11, &map, &out), S_OK);
    EXPECT_EQ(out.occurrence, 0);
    ASSERT_EQ(surface::QX_GetEdgeTokenData(12, &map, &out), S_OK);
    EXPECT_EQ(out.occurrence, 1);
    EXPECT_EQ(surface::QX_GetEdgeTokenData(13, &map, &out), E_FAIL);

    // keys: face token, start and end tokens ascending (tag 2), occurrence (tag 1)
    TokenList tokens, ids;
    surface::PartingEdgeKeyLists(out, &tokens, &ids);
    const std::vector<unsigned char> key = tb::frame::BuildTokenKey(&tokens, &ids);
    const std::vector<unsigned char> expected{1, 2, 7, 0, 0, 0, 2, 0xff, 0xff, 0xff, 0xff, 2, 3, 0, 0, 0,
                                              2, 4, 0, 0, 0, 1, 1, 0, 0, 0};
    EXPECT_EQ(key, expected);
    // an edge whose first face has no token: the face token 0 and its index
    TokenList t0, i0;
    PartingEdgeTokenData fresh;
    fresh.occurrence = 0;
    surface::PartingEdgeKeyLists(fresh, &t0, &i0);
    EXPECT_EQ(tb::frame::BuildTokenKey(&t0, &i0), (std::vector<unsigned char>{1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

// At a block corner the two other edges carry no token: -1 once. An edge
// whose first face has no token keeps face token 0 and empty sets.
TEST(PartingSplit, UntokenedNeighboursGiveMinusOneOnce) {
    PsPart part(PsBlock);
    const int edge = AskTags(GM_BODY_ask_edges, part.body).front();
    GM_tag_t v[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
    std::set<int> set{99};
    ASSERT_EQ(surface::QX_PrepareEdgeSetForVertex(&set, edge, v[0]), 0);
    EXPECT_EQ(set, std::set<int>{-1});
    surface::PartingEdgeTokenData data;
    ASSERT_EQ(surface::QX_PrepareEdgeTokenData(edge, &data), 0);
    EXPECT_EQ(data.faceToken, 0);
    EXPECT_TRUE(data.startTokens.empty() && data.endTokens.empty());
}

// The cylinder lying across the direction: its two parting edges run along
// the axis with the same surroundings (the halves and the cap circles'
// pieces carry the tokens they were split from), so their names differ
// only in the occurrence index, 0 and 1; each path finds its own edge.
TEST(PartingSplit, EdgesWithEqualSurroundingsDifferByTheirOccurrence) {
    PsPart part(PsLyingCylinder);
    auto f = part.Split({part.Picked({part.body})}, part.Plane({0, 0, 1}));
    ASSERT_EQ(part.doc->Recompute(f.Get()).status, S_OK);
    const std::vector<int> edges = PsPartingEdges(part.body);
    ASSERT_EQ(edges.size(), 2u);
    const std::vector<std::uint8_t> a = EntityPathBytes(edges[0], part.body, part.doc->Domain());
    const std::vector<std::uint8_t> b = EntityPathBytes(edges[1], part.body, part.doc->Domain());
    ASSERT_EQ(a.size(), b.size());
    std::vector<size_t> differ;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) differ.push_back(i);
    ASSERT_EQ(differ.size(), 1u);
    EXPECT_EQ(std::min(a[differ[0]], b[differ[0]]), 0);
    EXPECT_EQ(std::max(a[differ[0]], b[differ[0]]), 1);
    EXPECT_EQ(ResolveStoredPath(a, part.body), std::vector<int>{edges[0]});
    EXPECT_EQ(ResolveStoredPath(b, part.body), std::vector<int>{edges[1]});
}

// A sphere turned from a half disc by the revolved protrusion, split at
// its parting line; the radius then grows from 20 to 25 and the part is
// regenerated: the parting edge and the halves follow (157.080, 3926.991),
// and the stored paths of the edge and of each half find their own entity
// with the name they had. The parting surface 10 out from that edge follows
// too (1570.796, then 1884.956), its face and outer circle found again.
TEST(PartingSplit, PathsFollowTheSphereWhenItsRadiusChanges) {
    auto doc = HostDocument::Create();
    auto profile =
        doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    profile->Arc({0, 0, -20}, {0, 0, 20}, {0, 0, 0}, 1).Line({0, 0, 20}, {0, 0, -20}, 2);
    auto sphere = doc->AddFeature("JMRevolvedProtrusionFunction", 2, 5);
    auto args = std::make_unique<ArgTable>(20);
    args->Set(0, static_cast<IJFeature*>(sphere.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    args->Value(3, 17).Value(4, 2);
    auto axis = doc->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
    args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
    args->Value(7, 2 * kPi);
    sphere->SetRecompute("JMRevolvedProtrusionFunction", std::move(args));
    RecomputeResult r = doc->Recompute(sphere.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    int body = doc->Part()->Body();
    ASSERT_NEAR(BodyVolume(body), 4.0 / 3.0 * kPi * 8000, 1e-3);

    auto picked = doc->AddSelection({body});
    picked->SetOwningFeature(static_cast<IJFeature*>(sphere.Get()));
    auto plane = doc->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    auto split = doc->AddFeature("JMPartingSplitAssocFunc", 0, 1);
    auto splitArgs = std::make_unique<ArgTable>(8);
    splitArgs->Set(0, static_cast<IJFeature*>(split.Get()), IJFeature::iid);
    splitArgs->Set(1, static_cast<IJFeature*>(sphere.Get()), IJFeature::iid);
    splitArgs->Set(2, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    splitArgs->List(3, {{static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid, 0}});
    split->SetRecompute("JMPartingSplitAssocFunc", std::move(splitArgs));
    r = doc->Recompute(split.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    std::vector<int> edges = PsPartingEdges(body);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NEAR(TopolAmount(edges[0]), 40 * kPi, 1e-6);
    std::vector<int> halves = PsCurvedFaces(body);
    ASSERT_EQ(halves.size(), 2u);
    std::vector<std::vector<std::uint8_t>> paths;
    std::vector<std::vector<int>> ids;
    for (int e : {edges[0], halves[0], halves[1]}) {
        paths.push_back(EntityPathBytes(e, body, doc->Domain()));
        ids.push_back(PsNameInts(e));
        ASSERT_FALSE(paths.back().empty());
    }

    // the parting surface 10 out from the parting edge, picked as the
    // split's edge: 500 pi, its face and its outer circle stored
    auto surface = doc->AddFeature("JMPartingSurfaceAssocFunc", 0, 1);
    std::vector<ComPtr<HostSelection>> picks;
    auto pickEdge = [&](int edge) {
        auto s = doc->AddSelection({edge});
        s->SetOwningFeature(static_cast<IJFeature*>(split.Get()));
        picks.push_back(s);
        return ArgTable::Ref{static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    };
    auto surfaceArgs = std::make_unique<ArgTable>(13);
    surfaceArgs->Set(0, static_cast<IJFeature*>(surface.Get()), IJFeature::iid);
    surfaceArgs->List(2, {pickEdge(edges[0])});
    surfaceArgs->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    surfaceArgs->Value(5, 1);
    const ArgTable::Ref start = pickEdge(edges[0]);
    surfaceArgs->Set(6, start.object, start.iid);
    surfaceArgs->Value(7, 10);
    surface->SetRecompute("JMPartingSurfaceAssocFunc", std::move(surfaceArgs));
    r = doc->Recompute(surface.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    int sheet = r.resultEntity;
    EXPECT_NEAR(TopolAmount(sheet), 500 * kPi, 1e-3);
    // the sheet's face and its outer circle (R 30)
    std::vector<int> sheetEdges = AskTags(GM_BODY_ask_edges, sheet);
    ASSERT_EQ(sheetEdges.size(), 2u);
    std::sort(sheetEdges.begin(), sheetEdges.end(),
              [](int a, int b) { return TopolAmount(a) > TopolAmount(b); });  // outer first
    EXPECT_NEAR(TopolAmount(sheetEdges[0]), 60 * kPi, 1e-3);
    std::vector<std::vector<std::uint8_t>> sheetPaths;
    std::vector<std::vector<int>> sheetIds;
    for (int e : {AskTags(GM_BODY_ask_faces, sheet).front(), sheetEdges[0]}) {
        sheetPaths.push_back(EntityPathBytes(e, sheet, doc->Domain()));
        sheetIds.push_back(PsNameInts(e));
        ASSERT_FALSE(sheetPaths.back().empty());
        EXPECT_EQ(ResolveStoredPath(sheetPaths.back(), sheet), std::vector<int>{e});
    }

    ASSERT_TRUE(profile->Reshape(1, {0, 0, -25}, {0, 0, 25}, {0, 0, 0}));
    ASSERT_TRUE(profile->Reshape(2, {0, 0, 25}, {0, 0, -25}));
    r = doc->Regenerate(sphere.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    body = doc->Part()->Body();
    ASSERT_NEAR(BodyVolume(body), 4.0 / 3.0 * kPi * 15625, 1e-3);
    // the host resolves its selection of the body anew and recomputes
    auto again = doc->AddSelection({body});
    again->SetOwningFeature(static_cast<IJFeature*>(sphere.Get()));
    split->Inputs()->List(3, {{static_cast<IJTopoProxy*>(again.Get()), IJTopoProxy::iid, 0}});
    r = doc->Recompute(split.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    edges = PsPartingEdges(body);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NEAR(TopolAmount(edges[0]), 50 * kPi, 1e-6);
    halves = PsCurvedFaces(body);
    ASSERT_EQ(halves.size(), 2u);
    for (int h : halves) EXPECT_NEAR(TopolAmount(h), 1250 * kPi, 1e-6);
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::vector<int> found = ResolveStoredPath(paths[i], body);
        ASSERT_EQ(found.size(), 1u) << "path " << i;
        EXPECT_EQ(PsNameInts(found[0]), ids[i]) << "path " << i;
    }
    const std::vector<int> edgeFound = ResolveStoredPath(paths[0], body);
    EXPECT_EQ(edgeFound, edges);
    EXPECT_NE(ResolveStoredPath(paths[1], body), ResolveStoredPath(paths[2], body));

    // the parting surface on the edge picked anew: 600 pi, and its stored
    // face and outer circle found with the names they had
    surface->Inputs()->List(2, {pickEdge(edges[0])});
    const ArgTable::Ref startAgain = pickEdge(edges[0]);
    surface->Inputs()->Set(6, startAgain.object, startAgain.iid);
    r = doc->Recompute(surface.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    sheet = r.resultEntity;
    EXPECT_NEAR(TopolAmount(sheet), 600 * kPi, 1e-3);
    EXPECT_TRUE(KernelBodyValid(sheet));
    sheetEdges = AskTags(GM_BODY_ask_edges, sheet);
    ASSERT_EQ(sheetEdges.size(), 2u);
    std::sort(sheetEdges.begin(), sheetEdges.end(), [](int a, int b) { return TopolAmount(a) > TopolAmount(b); });
    EXPECT_NEAR(TopolAmount(sheetEdges[0]), 70 * kPi, 1e-3);
    const std::vector<int> expected[2] = {AskTags(GM_BODY_ask_faces, sheet), {sheetEdges[0]}};
    for (size_t i = 0; i < sheetPaths.size(); ++i) {
        const std::vector<int> found = ResolveStoredPath(sheetPaths[i], sheet);
        EXPECT_EQ(found, expected[i]) << "sheet path " << i;
        if (found.size() == 1) {
            EXPECT_EQ(PsNameInts(found[0]), sheetIds[i]) << "sheet path " << i;
        }
    }
}

// A B-spline bump picked whole, split for the direction (1, 0, 0.3): its
// parting line is walked, not exact. The sheet is cut in two pieces that
// keep its area (3,938.567 to 0.001), along marked and named edges on which
// the surface's normal is square to the direction; the pieces look to
// either side of it, stored paths to the edges and the pieces each find
// their own, and no token is left on the part.
TEST(PartingSplit, WalkedLineOnABSplineBump) {
    PsPart part(PsBump);
    // a surface feature names its sheet's boundary edges as well (one face
    // alone does not tell them apart)
    for (int e : AskTags(GM_BODY_ask_edges, part.body)) EXPECT_EQ(FuMarkEntity(e), GM_ERR_OK);
    int ownerId = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(part.owner.Get()), &ownerId), S_OK);
    ASSERT_EQ(NmNameBodyEntities(part.doc->Domain(), part.body, ownerId), S_OK);
    const int surf = [&] {
        GM_tag_t s = 0;
        EXPECT_EQ(GM_FACE_ask_surf(part.Faces().front(), &s), GM_ERR_OK);
        return s;
    }();
    const double area = TopolAmount(part.body);
    EXPECT_NEAR(area, 3938.567, 1e-2);  // the bump's area integrated by hand
    const double norm = std::sqrt(1 + 0.09);
    const GM_vector_t d{{1 / norm, 0, 0.3 / norm}};
    auto f = part.Split({part.Picked({part.body})}, part.Plane({1, 0, 0.3}));
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.resultEntity, part.body);
    const std::vector<int> pieces = part.Faces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(TopolAmount(part.body), area, 1e-3);
    EXPECT_TRUE(KernelBodyValid(part.body));
    EXPECT_EQ(PsTokenCount(part.body), 0);
    // the normal . direction where the bump is at a point
    auto facing = [&](const double at[3]) {
        GM_uv_t uv{};
        EXPECT_EQ(GM_SURF_parameterise_vector(surf, GM_vector_t{{at[0], at[1], at[2]}}, &uv), GM_ERR_OK);
        GM_vector_t p{}, n{};
        EXPECT_EQ(GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, &p, &n), GM_ERR_OK);
        return n.coord[0] * d.coord[0] + n.coord[1] * d.coord[1] + n.coord[2] * d.coord[2];
    };
    const std::vector<int> edges = PsPartingEdges(part.body);
    ASSERT_GE(edges.size(), 1u);
    std::vector<std::vector<std::uint8_t>> paths;
    for (int e : edges) {
        double mid[3];
        ASSERT_EQ(pf::EdgeMidPoint(e, mid), GM_ERR_OK);
        EXPECT_NEAR(facing(mid), 0, 1e-3) << "edge " << e;
        EXPECT_GT(TopolAmount(e), 1.0);
        paths.push_back(EntityPathBytes(e, part.body, part.doc->Domain()));
    }
    // one piece looks along the direction, the other against it
    std::vector<double> sides;
    for (int piece : pieces) {
        GM_vector_t c{};
        TopolAmount(piece, &c);
        // the centre of a piece lies off the bump: take the bump's point
        // above it
        GM_uv_t uv{c.coord[0] / 60, c.coord[1] / 60};
        GM_vector_t p{}, n{};
        ASSERT_EQ(GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, &p, &n), GM_ERR_OK);
        const double at[3] = {p.coord[0], p.coord[1], p.coord[2]};
        sides.push_back(facing(at));
        paths.push_back(EntityPathBytes(piece, part.body, part.doc->Domain()));
    }
    EXPECT_LT(sides[0] * sides[1], 0);
    std::vector<int> found;
    for (const auto& path : paths) {
        ASSERT_FALSE(path.empty());
        const std::vector<int> each = ResolveStoredPath(path, part.body);
        ASSERT_EQ(each.size(), 1u);
        found.push_back(each[0]);
    }
    std::vector<int> expected = edges;
    expected.insert(expected.end(), pieces.begin(), pieces.end());
    EXPECT_EQ(found, expected);
}

// The same bump whose boundary edges carry no names (a bare kernel sheet):
// the split cannot key its tokens on them, fails with its own code and
// leaves the part exactly as it was, rather than naming from nothing.
TEST(PartingSplit, BumpWithUnnamedBoundaryFailsCleanly) {
    PsPart part(PsBump);
    auto f = part.Split({part.Picked({part.body})}, part.Plane({1, 0, 0.3}));
    const PartitionFacts before = PartitionFacts::Of(part.doc->Partition());
    const RecomputeResult r = part.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(39));
    ExpectSamePartition(before, PartitionFacts::Of(part.doc->Partition()));
    EXPECT_EQ(part.Faces().size(), 1u);
    EXPECT_EQ(PsTokenCount(part.body), 0);
}
