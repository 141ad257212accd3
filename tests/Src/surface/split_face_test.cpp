// The split face regenerated through the host stand-ins on a 40 x 30 x 20
// block: its top split by a reference plane and by a cylinder's face
// (pieces and new edges by hand), the names and no-merge marks of the new
// edges, the input checks, and failures that leave the part as it was.
#include <gtest/gtest.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "result_faults.h"
#include "test_numbers.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

// The areas of the faces lying in z = height, smallest first.
std::vector<double> SfTopAreas(int body, double height) {
    std::vector<double> areas;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t box = BodyBox(f);
        if (std::fabs(box.coord[2] - height) < 1e-6 && std::fabs(box.coord[5] - height) < 1e-6)
            areas.push_back(TopolAmount(f));
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

int SfFaceNear(int body, double x, double y, double z) {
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

bool SfHasNoMerge(int edge) {
    GM_tag_t def = 0;
    if (GM_ATTDEF_find("TRV/TYSA_EDGE_NO_MERGE", &def) != GM_ERR_OK || !def) return false;
    GM_tag_t attrib = 0;
    return GM_ENTITY_ask_first_attrib(edge, def, &attrib) == GM_ERR_OK && attrib != 0;
}

// A document with the block and a split-face feature over it.
class SfPart {
public:
    SfPart() {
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
    int Top() { return SfFaceNear(body, 20, 15, 20); }
    // The lateral face of a cylinder of the radius standing about (x, y) through the top.
    int CylinderWall(double radius, double x, double y) {
        GM_tag_t cylinder = 0, move = 0;
        EXPECT_EQ(GM_TEST_make_cylinder(radius, 40, &cylinder), GM_ERR_OK);
        EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, -10}}, &move), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(cylinder, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
        // Named as the body of another feature is.
        tools.push_back(doc->AddFeature("Cylinder", 1, 13));
        EXPECT_EQ(NmNameResultBody(doc->Domain(), cylinder, tools.back()->NamingId(), 1, 1), S_OK);
        return SfFaceNear(cylinder, x, y, 10);
    }
    // The edge along y at x = x0, from y0 to y1, at height z: the bottom
    // edge of a small block of another feature standing there.
    int Segment(double x0, double y0, double y1, double z) {
        GM_tag_t post = 0, move = 0;
        EXPECT_EQ(GM_TEST_make_block(1, y1 - y0, 5, &post), GM_ERR_OK);
        EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x0, y0, z}}, &move), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(post, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
        tools.push_back(doc->AddFeature("Post", 1, 13));
        EXPECT_EQ(NmNameResultBody(doc->Domain(), post, tools.back()->NamingId(), 1, 1), S_OK);
        int best = 0;
        double bestDistance = 1e300;
        for (int e : AskTags(GM_BODY_ask_edges, post)) {
            GM_vector_t c{};
            TopolAmount(e, &c);
            const double d = std::hypot(c.coord[0] - x0, c.coord[1] - 0.5 * (y0 + y1), c.coord[2] - z);
            if (d < bestDistance) bestDistance = d, best = e;
        }
        return best;
    }
    ComPtr<HostRefPlane> PlaneX(double x) {
        return doc->AddRefPlane(MakePlaneRecord(tagGPosition{x, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    }
    // The feature over the targets with the tools; edit changes the table.
    ComPtr<HostFeature> Split(const std::vector<int>& targets, const std::vector<ArgTable::Ref>& tools,
                              const std::function<void(ArgTable&)>& edit = nullptr, int count = 9) {
        auto f = doc->AddFeature("JMSplitFaceAssocFunc", 0, 1);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        if (!targets.empty()) args->List(2, {{Selection(targets), IJTopoProxy::iid, 0}});
        args->List(3, tools);
        if (edit) edit(*args);
        f->SetRecompute("JMSplitFaceAssocFunc", std::move(args));
        return f;
    }
    ArgTable::Ref ToolFaces(const std::vector<int>& faces) { return {Selection(faces), IJTopoProxy::iid, 0}; }
    static ArgTable::Ref ToolPlane(const ComPtr<HostRefPlane>& plane) {
        return {static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, 0};
    }

    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
    int body = 0;
    std::vector<ComPtr<HostSelection>> held;
    std::vector<ComPtr<HostFeature>> tools;
};

// The new edges of the split: edges of the body that were not there before
// and run across the inside of the block's faces (the pieces of split edges
// stay on the block's edges).
std::vector<int> SfNewEdges(int body, const std::vector<int>& before) {
    std::vector<int> out;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        if (std::find(before.begin(), before.end(), e) != before.end()) continue;
        GM_vector_t c{};
        TopolAmount(e, &c);
        const double x = c.coord[0], y = c.coord[1];
        if (x > 1e-6 && x < 40 - 1e-6 && y > 1e-6 && y < 30 - 1e-6) out.push_back(e);
    }
    return out;
}

}  // namespace

// The plane x = 10 splits the top into 300 and 900 along a new edge of 30;
// a cylinder r 8 about (20, 15) splits it into 64 pi and 1200 - 64 pi along
// a circle of 16 pi. The block stays a valid solid of 24000 with 7 faces,
// the warning 137 is posted with success, every new edge carries the
// no-merge mark, a path to each piece finds that piece alone and removing
// redundant topology leaves all 7 faces.
TEST(SplitFace, PlaneAndCylinderToolsSplitTheTop) {
    const struct {
        const char* name;
        bool plane;
        double small, large, edgeLength;
    } rows[] = {
        {"plane x = 10", true, 300.0, 900.0, 30.0},
        {"cylinder r 8", false, 64 * kPi, 1200 - 64 * kPi, 16 * kPi},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SfPart part;
        const std::vector<int> edgesBefore = AskTags(GM_BODY_ask_edges, part.body);
        auto plane = part.PlaneX(10);
        const ArgTable::Ref tool =
            row.plane ? SfPart::ToolPlane(plane) : part.ToolFaces({part.CylinderWall(8, 20, 15)});
        auto f = part.Split({part.Top()}, {tool});
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 137);
        EXPECT_EQ(r.resultEntity, part.body);
        EXPECT_EQ(part.doc->Part()->Body(), part.body);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 7u);
        const std::vector<double> top = SfTopAreas(part.body, 20);
        ASSERT_EQ(top.size(), 2u);
        EXPECT_NEAR(top[0], row.small, 1e-6);
        EXPECT_NEAR(top[1], row.large, 1e-6);
        EXPECT_NEAR(BodyVolume(part.body), 24000.0, 1e-6);
        EXPECT_TRUE(KernelBodyValid(part.body));
        const std::vector<int> added = SfNewEdges(part.body, edgesBefore);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_NEAR(TopolAmount(added[0]), row.edgeLength, 1e-6);
        EXPECT_TRUE(SfHasNoMerge(added[0]));
        // a path to each piece of the top finds that piece alone
        for (int f : AskTags(GM_BODY_ask_faces, part.body)) {
            const GM_box_t box = BodyBox(f);
            if (std::fabs(box.coord[2] - 20) > 1e-6 || std::fabs(box.coord[5] - 20) > 1e-6) continue;
            EXPECT_EQ(ResolveStoredPath(EntityPathBytes(f, part.body, part.doc->Domain()), part.body),
                      std::vector<int>{f});
        }
        EXPECT_EQ(GM_TOPOL_delete_redundant(part.body), GM_ERR_OK);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 7u);
    }
}

// The plane's naming id goes into the second key list of its edges: the
// edge's path holds it; the new edge's path finds that edge alone.
TEST(SplitFace, PlaneToolNamesItsEdgeWithItsNamingId) {
    SfPart part;
    const std::vector<int> edgesBefore = AskTags(GM_BODY_ask_edges, part.body);
    auto plane = part.PlaneX(10);
    auto f = part.Split({part.Top()}, {SfPart::ToolPlane(plane)});
    ASSERT_EQ(part.doc->Recompute(f.Get()).status, S_OK);
    const std::vector<int> added = SfNewEdges(part.body, edgesBefore);
    ASSERT_EQ(added.size(), 1u);
    const std::vector<std::uint8_t> path = EntityPathBytes(added[0], part.body, part.doc->Domain());
    ASSERT_FALSE(path.empty());
    const auto id = static_cast<std::uint32_t>(plane->NamingId());
    ASSERT_NE(id, 0u);
    const std::vector<std::uint8_t> element{0x01, std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(id >> 16),
                                            std::uint8_t(id >> 24)};
    EXPECT_NE(std::search(path.begin(), path.end(), element.begin(), element.end()), path.end());
    EXPECT_EQ(ResolveStoredPath(path, part.body), std::vector<int>{added[0]});
}

// A cylinder r 18 about (20, 15) crosses the top in two arcs (the one across
// the cylinder's seam in two pieces): the new edges lie on faces of one
// token and their keys differ only by the running count: the chain's first
// edge has none, the next one carries 1 in its second list.
TEST(SplitFace, EdgesOnOneFaceDifferByTheRunningCount) {
    SfPart part;
    const std::vector<int> edgesBefore = AskTags(GM_BODY_ask_edges, part.body);
    auto f = part.Split({part.Top()}, {part.ToolFaces({part.CylinderWall(18, 20, 15)})});
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 8u);
    const std::vector<int> added = SfNewEdges(part.body, edgesBefore);
    ASSERT_GE(added.size(), 2u);
    double length = 0;
    for (int e : added) length += TopolAmount(e);
    // Two arcs of r 18 between y = 0 and y = 30: each spans 2 asin(15 / 18).
    EXPECT_NEAR(length, 2 * 18 * 2 * std::asin(15.0 / 18.0), 1e-6);
    std::vector<std::vector<std::uint8_t>> paths;
    for (int e : added) {
        paths.push_back(EntityPathBytes(e, part.body, part.doc->Domain()));
        EXPECT_EQ(ResolveStoredPath(paths.back(), part.body), std::vector<int>{e});
    }
    // Their own keys (the first name each carries under the edge's bind
    // function): b is a with the count element {name id 1} put in.
    const std::vector<std::uint8_t> count{0x01, 1, 0, 0, 0};
    std::vector<std::vector<std::uint8_t>> keys;
    for (int e : added) keys.push_back(BoundNameKey(e, "SplitFaceTokenCompareFunc"));
    const auto onlyTheCount = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        for (auto at = std::search(b.begin(), b.end(), count.begin(), count.end()); at != b.end();
             at = std::search(at + 1, b.end(), count.begin(), count.end())) {
            std::vector<std::uint8_t> without(b.begin(), at);
            without.insert(without.end(), at + 5, b.end());
            if (without == a) return true;
        }
        return false;
    };
    int pairs = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = 0; j < keys.size(); ++j)
            if (i != j && onlyTheCount(keys[i], keys[j])) ++pairs;
    EXPECT_EQ(pairs, 1);
    const std::string bind = "SplitFaceTokenCompareFunc";
    for (const auto& p : paths) EXPECT_NE(std::search(p.begin(), p.end(), bind.begin(), bind.end()), p.end());
}

// A tool edge that stops inside the top face is carried along its line to
// the face's boundary: x = 10 from y = 5 to 25 or from the front edge to
// y = 12 splits the top into 300 and 900 along a new edge of 30. An edge
// above the top lies on no target: nothing splits.
TEST(SplitFace, ToolEdgeEndingInsideTheFaceIsCarriedToItsBoundary) {
    struct Row {
        const char* name;
        double y0, y1, z;
        bool splits;
    };
    const Row rows[] = {
        {"both ends inside", 5, 25, 20, true},
        {"one end inside", 0, 12, 20, true},
        {"above the face", 5, 25, 25, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SfPart part;
        const std::vector<int> edgesBefore = AskTags(GM_BODY_ask_edges, part.body);
        const int tool = part.Segment(10, row.y0, row.y1, row.z);
        auto f = part.Split({part.Top()}, {part.ToolFaces({tool})});
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_NEAR(BodyVolume(part.body), 24000.0, 1e-4);  // the imprint's edge tolerance
        EXPECT_TRUE(KernelBodyValid(part.body));
        if (!row.splits) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 3407);
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 6u);
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 137);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 7u);
        const std::vector<double> areas = SfTopAreas(part.body, 20);
        ASSERT_EQ(areas.size(), 2u);
        EXPECT_NEAR(areas[0], 300.0, 1e-4);
        EXPECT_NEAR(areas[1], 900.0, 1e-4);
        const std::vector<int> added = SfNewEdges(part.body, edgesBefore);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_NEAR(TopolAmount(added[0]), 30.0, 1e-6);
        EXPECT_TRUE(SfHasNoMerge(added[0]));
    }
}

// The wall of a cylinder r 10 h 20 (400 pi) of another feature split by a
// plane: through the axis (across the wall's seam or along it) each side is
// one face of 200 pi; the chords x = +-5 cut 2 pi / 3 of the turn off, 400 pi
// / 3 and 800 pi / 3, whichever side holds the seam. The cylinder stays a
// valid solid of 2000 pi, its caps untouched, and a path to each piece finds
// it alone.
TEST(SplitFace, ACylinderWallSplitsIntoOneFacePerSide) {
    const struct {
        const char* name;
        tagGVector normal;
        double offset, small, large;
    } rows[] = {
        {"plane x = 0", {1, 0, 0}, 0, 200 * kPi, 200 * kPi},
        {"plane y = 0", {0, 1, 0}, 0, 200 * kPi, 200 * kPi},
        {"plane x = 5", {1, 0, 0}, 5, 400 * kPi / 3, 800 * kPi / 3},
        {"plane x = -5", {1, 0, 0}, -5, 400 * kPi / 3, 800 * kPi / 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SfPart part;
        GM_tag_t cylinder = 0;
        ASSERT_EQ(GM_TEST_make_cylinder(10, 20, &cylinder), GM_ERR_OK);
        part.tools.push_back(part.doc->AddFeature("Cylinder", 1, 13));
        ASSERT_EQ(NmNameResultBody(part.doc->Domain(), cylinder, part.tools.back()->NamingId(), 1, 1), S_OK);
        const int wall = SfFaceNear(cylinder, 0, 0, 10);
        ASSERT_EQ(AskTags(GM_BODY_ask_faces, cylinder).size(), 3u);
        const tagGPosition at{row.normal.x * row.offset, row.normal.y * row.offset, 0};
        const tagGVector along = row.normal.x != 0 ? tagGVector{0, 1, 0} : tagGVector{1, 0, 0};
        auto plane = part.doc->AddRefPlane(MakePlaneRecord(at, row.normal, along));
        auto f = part.Split({wall}, {SfPart::ToolPlane(plane)});
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 137);
        EXPECT_EQ(r.resultEntity, cylinder);
        std::vector<double> sides;
        std::vector<int> pieces;
        for (int face : AskTags(GM_BODY_ask_faces, cylinder)) {
            const GM_box_t box = BodyBox(face);
            if (box.coord[5] - box.coord[2] < 1) continue;  // a cap
            sides.push_back(TopolAmount(face));
            pieces.push_back(face);
        }
        std::sort(sides.begin(), sides.end());
        ASSERT_EQ(sides.size(), 2u);
        EXPECT_NEAR(sides[0], row.small, 1e-6);
        EXPECT_NEAR(sides[1], row.large, 1e-6);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, cylinder).size(), 4u);
        EXPECT_NEAR(BodyVolume(cylinder), 2000 * kPi, 1e-6);
        EXPECT_TRUE(KernelBodyValid(cylinder));
        for (int piece : pieces)
            EXPECT_EQ(ResolveStoredPath(EntityPathBytes(piece, cylinder, part.doc->Domain()), cylinder),
                      std::vector<int>{piece});
    }
}

// Input checks and a tool that misses: each posts its code, fails, and
// leaves the block with its faces and tags.
TEST(SplitFace, RefusalsLeaveThePartAsItWas) {
    const struct {
        const char* name;
        int featureError;
        double planeX;
        bool targets;
        std::function<void(ArgTable&)> edit;
    } rows[] = {
        {"plane x = 50 misses", 3407, 50, true, nullptr},
        {"no feature", 14, 10, true, [](ArgTable& a) { a.Absent(0); }},
        {"no input 1", 15, 10, true, [](ArgTable& a) { a.Absent(1); }},
        {"no targets", 3400, 10, false, nullptr},
        {"no tools", 3401, 10, true, [](ArgTable& a) { a.List(3, {}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SfPart part;
        const PartState before = PartState::Of(part.body);
        auto plane = part.PlaneX(row.planeX);
        std::vector<int> targets;
        if (row.targets) targets.push_back(part.Top());
        auto f = part.Split(targets, {SfPart::ToolPlane(plane)}, row.edit);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        ExpectSamePart(before, PartState::Of(part.doc->Part()->Body()));
    }
    // A target that is an edge, no face.
    SfPart part;
    const PartState before = PartState::Of(part.body);
    auto plane = part.PlaneX(10);
    auto f = part.Split({AskTags(GM_BODY_ask_edges, part.body).front()}, {SfPart::ToolPlane(plane)});
    const RecomputeResult r = part.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 3402);
    ExpectSamePart(before, PartState::Of(part.doc->Part()->Body()));
}

// Targets on two bodies, the block's top and the top of a second block of
// another feature, with the plane x = 10 crossing both: refused with 3400
// before anything is imprinted, both bodies as they were (six faces each).
TEST(SplitFace, TargetsOnTwoBodiesAreRefused) {
    SfPart part;
    GM_tag_t second = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &second), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 50, 0}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(second, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    part.tools.push_back(part.doc->AddFeature("Second block", 1, 13));
    ASSERT_EQ(NmNameResultBody(part.doc->Domain(), second, part.tools.back()->NamingId(), 1, 1), S_OK);
    const int secondTop = SfFaceNear(second, 20, 65, 20);
    const PartState before = PartState::Of(part.body), secondBefore = PartState::Of(second);
    auto plane = part.PlaneX(10);
    for (const bool secondFirst : {false, true}) {
        SCOPED_TRACE(secondFirst ? "the second block's top first" : "the block's top first");
        const std::vector<int> targets =
            secondFirst ? std::vector<int>{secondTop, part.Top()} : std::vector<int>{part.Top(), secondTop};
        auto f = part.Split(targets, {SfPart::ToolPlane(plane)});
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 3400);
        EXPECT_EQ(r.postings, 1);
        ExpectSamePart(before, PartState::Of(part.doc->Part()->Body()));
        ExpectSamePart(secondBefore, PartState::Of(second));
    }
}

// A failure after the imprint (the result refused by its check) posts the
// check's code, never the success warning, and rolls the split back.
TEST(SplitFace, FailureAfterTheImprintPostsItsOwnCode) {
    SfPart part;
    auto plane = part.PlaneX(10);
    auto f = part.Split({part.Top()}, {SfPart::ToolPlane(plane)});
    ExpectResultRefused(kResultFaultInvalid, kFeatureErrorOwnValidation, [&] { return part.doc->Part()->Body(); },
                        [&] { return part.doc->Recompute(f.Get()); });
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.doc->Part()->Body()).size(), 6u);
}

// Paths stored to the two pieces of the split top and to its new edge find
// exactly those entities again, with the name ids they had, after the block
// goes from 20 to 25 high and the part regenerates (the target selected by
// its stored path); the top splits into the same pieces on the higher block.
TEST(SplitFace, PathsFindThePiecesAndTheEdgeAfterTheBlockGrows) {
    SfPart part;
    auto target = part.doc->AddSelection({});
    target->SetPath(EntityPathBytes(part.Top(), part.body, part.doc->Domain()));
    target->SetOwningFeature(static_cast<IJFeature*>(part.block.Get()));
    part.held.push_back(target);
    auto plane = part.PlaneX(10);
    auto f = part.doc->AddFeature("JMSplitFaceAssocFunc", 0, 1);
    auto args = std::make_unique<ArgTable>(9);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(part.block.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}});
    args->List(3, {SfPart::ToolPlane(plane)});
    f->SetRecompute("JMSplitFaceAssocFunc", std::move(args));

    // The small piece, the large piece and the new edge of the part as it stands.
    const auto entities = [&](double height) {
        const int body = part.doc->Part()->Body();
        const std::vector<int> newEdges = SfNewEdges(body, {});
        int edge = 0;
        for (int e : newEdges) {
            const GM_box_t box = BodyBox(e);
            if (std::fabs(box.coord[0] - 10) < 1e-6 && std::fabs(box.coord[3] - 10) < 1e-6 &&
                std::fabs(box.coord[2] - height) < 1e-6)
                edge = e;
        }
        return std::vector<int>{SfFaceNear(body, 5, 15, height), SfFaceNear(body, 25, 15, height), edge};
    };
    const std::vector<int> edgesBefore = AskTags(GM_BODY_ask_edges, part.body);
    ASSERT_EQ(part.doc->Recompute(f.Get()).status, S_OK);
    const std::vector<int> first = entities(20);
    ASSERT_NE(first[2], 0);
    EXPECT_NEAR(TopolAmount(first[0]), 300.0, 1e-6);
    EXPECT_NEAR(TopolAmount(first[1]), 900.0, 1e-6);
    // Paths to the two pieces and the new edge, with their first name ids.
    std::vector<std::vector<std::uint8_t>> paths;
    std::vector<int> nameIds;
    for (int e : first) {
        paths.push_back(EntityPathBytes(e, part.doc->Part()->Body(), part.doc->Domain()));
        ASSERT_FALSE(paths.back().empty());
        int id = NmNoNameId, n = 0;
        NmAskNameIds(e, &id, 1, 1, nullptr, &n);
        EXPECT_NE(id, NmNoNameId);
        nameIds.push_back(id);
        EXPECT_EQ(ResolveStoredPath(paths.back(), part.doc->Part()->Body()), std::vector<int>{e});
    }

    part.block->Inputs()->ValueAt(6)->SetValue(25.0);
    ASSERT_EQ(part.doc->Regenerate(part.block.Get()).status, S_OK);
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = part.doc->Part()->Body();
    EXPECT_NEAR(BodyVolume(body), 30000.0, 1e-6);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, body).size(), 7u);
    const std::vector<int> second = entities(25);
    ASSERT_NE(second[2], 0);
    EXPECT_NEAR(TopolAmount(second[0]), 300.0, 1e-6);
    EXPECT_NEAR(TopolAmount(second[1]), 900.0, 1e-6);
    for (size_t i = 0; i < second.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ResolveStoredPath(paths[i], body), std::vector<int>{second[i]});
        int id = NmNoNameId, n = 0;
        NmAskNameIds(second[i], &id, 1, 1, nullptr, &n);
        EXPECT_EQ(id, nameIds[i]);
    }
}

// A wrong input count posts one record without a body.
TEST(SplitFace, WrongCountPostsOnce) {
    SfPart part;
    auto plane = part.PlaneX(10);
    auto f = part.Split({part.Top()}, {SfPart::ToolPlane(plane)}, nullptr, 8);
    const RecomputeResult r = part.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
}

// The front y = 0 split by the plane z = 10; then a notch x 15..25, 5 deep
// through the whole height is inserted before the split, cutting the front
// in two: the split now cuts both front pieces. A reference taken to the
// lower piece before finds both lower pieces (x 0..15 and 25..40), the one
// to the upper piece both upper pieces, and each of them exactly those.
TEST(SplitFace, EveryPieceOfASplitFaceAnswersAfterANotchIsInsertedBefore) {
    SfPart part;
    auto target = part.doc->AddSelection({});
    target->SetPath(EntityPathBytes(SfFaceNear(part.body, 20, 0, 10), part.body, part.doc->Domain()));
    target->SetOwningFeature(static_cast<IJFeature*>(part.block.Get()));
    part.held.push_back(target);
    auto plane = part.doc->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{0, 0, 1},
                                                       tagGVector{1, 0, 0}));
    auto f = part.doc->AddFeature("JMSplitFaceAssocFunc", 0, 1);
    auto args = std::make_unique<ArgTable>(9);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(part.block.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}});
    args->List(3, {SfPart::ToolPlane(plane)});
    f->SetRecompute("JMSplitFaceAssocFunc", std::move(args));
    const RecomputeResult split = part.doc->Recompute(f.Get());
    ASSERT_EQ(split.status, S_OK) << "feature error " << split.featureError;
    const int lower = SfFaceNear(part.body, 20, 0, 5), upper = SfFaceNear(part.body, 20, 0, 15);
    ASSERT_NEAR(TopolAmount(lower), 400, 1e-6);
    ASSERT_NEAR(TopolAmount(upper), 400, 1e-6);
    const std::vector<std::uint8_t> toLower = EntityPathBytes(lower, part.body, part.doc->Domain());
    const std::vector<std::uint8_t> toUpper = EntityPathBytes(upper, part.body, part.doc->Domain());
    EXPECT_EQ(ResolveStoredPath(toLower, part.body), std::vector<int>{lower});

    SquareFeature notch = AddSquareFeature(part.doc.Get(), "JMCutoutFunction", 15, -5, 10, 20, 20);
    ASSERT_EQ(part.doc->Regenerate(part.block.Get()).status, S_OK);
    RecomputeResult r = part.doc->Recompute(notch.feature.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = part.doc->Part()->Body();
    EXPECT_NEAR(BodyVolume(body), 24000 - 1000, 1e-6);
    // the front's pieces, by their centres (x, z), each 150 square
    const auto centres = [&](const std::vector<int>& faces) {
        std::vector<std::pair<double, double>> out;
        for (int face : faces) {
            GM_vector_t c{};
            EXPECT_NEAR(TopolAmount(face, &c), 150, 1e-6);
            EXPECT_NEAR(c.coord[1], 0, 1e-9);
            out.emplace_back(std::round(c.coord[0] * 1e6) / 1e6, std::round(c.coord[2] * 1e6) / 1e6);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    using Centres = std::vector<std::pair<double, double>>;
    EXPECT_EQ(centres(ResolveStoredPath(toLower, body)), (Centres{{7.5, 5}, {32.5, 5}}));
    EXPECT_EQ(centres(ResolveStoredPath(toUpper, body)), (Centres{{7.5, 15}, {32.5, 15}}));
}
