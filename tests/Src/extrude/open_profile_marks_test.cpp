// The marking and face choices of open-profile extrusions: MARK on the side
// faces swept from marked profile edges, the marked edges of a body within a
// capacity, and the protrusion's choice of boolean result groups.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/testkit.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "extrude/ExtrudeInternal.h"

namespace {

bool Has(int entity, int attdef) {
    bool h = false;
    EXPECT_EQ(pf::EntityHasAttribute(entity, attdef, &h), 0);
    return h;
}

class OpenProfileMarks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GM_TEST_make_block(4, 3, 2, &block_), GM_ERR_OK);
        ASSERT_EQ(pf::BodyAskFaces(block_, faces_), 0);
        ASSERT_EQ(pf::BodyAskEdges(block_, edges_), 0);
        ASSERT_EQ(faces_.size(), 6u);
        mark_ = pf::GetAttdef(pf::Attdef::Mark);
        keep_ = pf::GetAttdef(pf::Attdef::Keep);
        temp_ = pf::GetAttdef(pf::Attdef::TempFace);
        ASSERT_TRUE(mark_ && keep_ && temp_);
    }
    void TearDown() override { pf::DeleteIfAlive(block_); }
    void Put(int entity, int attdef) {
        int at = 0;
        ASSERT_EQ(pf::MarkEntity(entity, attdef, &at), 0);
    }
    GM_tag_t block_ = 0;
    std::vector<int> faces_, edges_;
    int mark_ = 0, keep_ = 0, temp_ = 0;
};

TEST_F(OpenProfileMarks, SideFacesOfMarkedEdgesAreMarked) {
    // Side face k was swept from source edge k; only the edges given count.
    std::vector<int> sides{faces_[0], faces_[1], faces_[2]};
    std::vector<int> sources{edges_[0], edges_[1], edges_[2]};
    ASSERT_EQ(tbx::MarkSideFacesOfProfileEdges({edges_[2], edges_[0], edges_[7]}, sides, sources), 0);
    EXPECT_TRUE(Has(faces_[0], mark_));
    EXPECT_FALSE(Has(faces_[1], mark_));
    EXPECT_TRUE(Has(faces_[2], mark_));
    EXPECT_FALSE(Has(faces_[3], mark_));
}

TEST_F(OpenProfileMarks, MarkedEdgesAreCollectedInOrderWithinCapacity) {
    Put(edges_[5], mark_);
    Put(edges_[1], mark_);
    Put(edges_[9], mark_);
    std::vector<int> got;
    ASSERT_EQ(tbx::CollectMarkedEdges(block_, 3, got), 0);
    EXPECT_EQ(got, (std::vector<int>{edges_[1], edges_[5], edges_[9]}));
    EXPECT_EQ(tbx::CollectMarkedEdges(block_, 2, got), 948);
    EXPECT_EQ(got.size(), 2u);

    bool has = false;
    std::vector<int> faceEdges;
    ASSERT_EQ(pf::FaceAskEdges(faces_[0], faceEdges), 0);
    Put(faceEdges[0], keep_);
    ASSERT_EQ(tbx::FaceHasAttributedEdge(faces_[0], keep_, &has), 0);
    EXPECT_TRUE(has);
    // A face none of whose edges carries KEEP.
    for (int f : faces_) {
        std::vector<int> fe;
        ASSERT_EQ(pf::FaceAskEdges(f, fe), 0);
        if (std::find(fe.begin(), fe.end(), faceEdges[0]) != fe.end()) continue;
        ASSERT_EQ(tbx::FaceHasAttributedEdge(f, keep_, &has), 0);
        EXPECT_FALSE(has);
        break;
    }
}

struct ProtrusionChoice {
    const char* name;
    int extent;
    bool keepForces;
    std::vector<int> expected;  // indices of the chosen groups
};
void PrintTo(const ProtrusionChoice& c, std::ostream* os) { *os << c.name; }

class ProtrusionChoices : public OpenProfileMarks, public ::testing::WithParamInterface<ProtrusionChoice> {};

// Groups: 0 marked; 1 kept (one face of two); 2 all kept; 3 marked but with a
// temporary face; 4 nothing; 5 kept and marked.
TEST_P(ProtrusionChoices, FollowTheMarks) {
    const auto& c = GetParam();
    xp::BooleanResults r;
    r.first = {{{faces_[0]}}, {{faces_[1], faces_[2]}}, {{faces_[3]}}, {{faces_[4]}}, {{}}, {{faces_[5]}}};
    Put(faces_[0], mark_);
    Put(faces_[1], keep_);
    Put(faces_[3], keep_);
    Put(faces_[4], mark_);
    Put(faces_[4], temp_);
    Put(faces_[5], keep_);
    Put(faces_[5], mark_);
    std::vector<int> out;
    ASSERT_EQ(tbx::SelectProtrusionFaces(r, c.extent, c.keepForces, out), 0);
    std::vector<int> expected;
    for (int g : c.expected) expected.insert(expected.end(), r.first[size_t(g)].faces.begin(), r.first[size_t(g)].faces.end());
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtrusionChoices,
    ::testing::Values(ProtrusionChoice{"finiteTakesMarked", 13, true, {0, 5}},
                      ProtrusionChoice{"throughAllTakesMarked", 16, false, {0, 5}},
                      ProtrusionChoice{"toNextKeepForces", 14, true, {1, 2, 5}},
                      ProtrusionChoice{"toNextWithoutForceTakesMarked", 14, false, {0, 5}},
                      ProtrusionChoice{"otherExtentTakesNothing", 17, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// An open revolve of feature type 4 tries a failed tracked boolean once more
// from version 4 on; older versions and other types fail at once.
TEST(OpenRevolveRetry, ByTypeAndVersion) {
    struct Row {
        const char* name;
        int type, version;
        bool retries;
    };
    const Row rows[] = {{"type4v3", 4, 3, false}, {"type4v4", 4, 4, true},   {"type4v9", 4, 9, true},
                        {"type4vNegative", 4, -1, true}, {"type2v9", 2, 9, false}, {"type1v4", 1, 4, false}};
    for (const Row& r : rows) EXPECT_EQ(tbx::RevolveRetries(r.type, r.version), r.retries) << r.name;
}

// A target with a laminar edge (one face only) stops the sheet-metal edge
// lines with 3 before anything is imprinted.
TEST(SheetMetalEdgeLines, LaminarEdgeStopsWith3) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(4, 3, 0, &sheet), GM_ERR_OK);
    std::vector<int> faces;
    ASSERT_EQ(pf::BodyAskFaces(sheet, faces), 0);
    ASSERT_EQ(faces.size(), 1u);
    bool imprinted = true;
    EXPECT_EQ(tbx::ImprintSheetMetalEdgeLines(sheet, faces[0], 0, &imprinted), 3);
    EXPECT_FALSE(imprinted);
    std::vector<int> after;
    ASSERT_EQ(pf::BodyAskFaces(sheet, after), 0);
    EXPECT_EQ(after, faces);
    pf::DeleteIfAlive(sheet);
}

// On a stand-in sheet-metal block (its bottom and back faces marked as walls)
// the wall edge line y = 4, z = 0 continues across a cap face lying in the
// bottom's plane and splits it in two; the target keeps its six faces.
TEST(SheetMetalEdgeLines, CapFaceSplitAlongTheContinuedWallEdge) {
    GM_tag_t block = 0, sheet = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &block), GM_ERR_OK);
    std::vector<int> faces;
    ASSERT_EQ(pf::BodyAskFaces(block, faces), 0);
    int walls = 0;
    for (int f : faces) {
        bool planar = false, reversed = false;
        pf::FacePlane plane;
        ASSERT_EQ(pf::FaceAskPlane(f, &planar, &plane, &reversed), 0);
        const bool bottom = std::fabs(plane.normal.z) > 0.9 && std::fabs(plane.origin.z) < 1e-9;
        const bool back = std::fabs(plane.normal.y) > 0.9 && std::fabs(plane.origin.y - 4.0) < 1e-9;
        if (bottom || back) {
            ASSERT_EQ(FuSetSheetMetalFace(f, FuSheetFaceWall, 1), GM_ERR_OK);
            ++walls;
        }
    }
    ASSERT_EQ(walls, 2);
    ASSERT_EQ(GM_TEST_make_sheet(20, 20, 0, &sheet), GM_ERR_OK);
    std::vector<int> cap;
    ASSERT_EQ(pf::BodyAskFaces(sheet, cap), 0);
    ASSERT_EQ(cap.size(), 1u);
    bool imprinted = false;
    EXPECT_EQ(tbx::ImprintSheetMetalEdgeLines(block, cap[0], 0, &imprinted), 0);
    EXPECT_TRUE(imprinted);
    std::vector<int> after;
    ASSERT_EQ(pf::BodyAskFaces(sheet, after), 0);
    EXPECT_EQ(after.size(), 2u);
    EXPECT_TRUE(pf::DebugCheckBody(sheet, "test"));
    std::vector<int> blockAfter;
    ASSERT_EQ(pf::BodyAskFaces(block, blockAfter), 0);
    EXPECT_EQ(blockAfter, faces);
    pf::DeleteIfAlive(sheet);
    pf::DeleteIfAlive(block);
}

namespace {

// The face of the 4 x 3 x 2 block whose box is flat on the given axis at
// the given coordinate.
int FlatFace(const std::vector<int>& faces, int axis, double at) {
    for (int f : faces) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(f, &b) != 0) continue;
        if (std::fabs(b.coord[axis] - at) < 1e-9 && std::fabs(b.coord[axis + 3] - at) < 1e-9) return f;
    }
    return 0;
}

// The support face of an open profile holds the profile's mid points on its
// edges; a protrusion (type 1) from version 7 asks the same of the end
// points, which may also lie on vertices. On the block's top: the mid points
// on its front and left edges; the top is found, with the back and right
// faces around it, unless the ends are asked and lie inside the face.
TEST_F(OpenProfileMarks, SupportFacePointSetsByVersion) {
    const int top = FlatFace(faces_, 2, 2.0), back = FlatFace(faces_, 1, 3.0), right = FlatFace(faces_, 0, 4.0);
    ASSERT_TRUE(top && back && right);
    const std::vector<tagGPosition> mids{{2, 0, 2}, {0, 1.5, 2}};
    const std::vector<tagGPosition> inside{{1, 1, 2}, {3, 2, 2}}, onVertices{{0, 0, 2}, {4, 0, 2}};
    const struct {
        const char* name;
        int type, version;
        const std::vector<tagGPosition>* ends;
        bool found;
    } rows[] = {
        {"version 6, ends inside the face", 1, 6, &inside, true},
        {"version 7, ends inside the face", 1, 7, &inside, false},
        {"version 7, ends on vertices", 1, 7, &onVertices, true},
        {"another type at version 7, ends inside", 33, 7, &inside, true},
    };
    xp::BooleanResults results;
    results.second.push_back(xp::FaceGroup{{top}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int> candidates;
        tbx::SupportFaceRecord record{0, 0};
        ASSERT_EQ(tbx::FindOpenProfileSupportFace(results, mids, *row.ends, candidates, &record, row.type,
                                                  row.version),
                  0);
        if (!row.found) {
            EXPECT_TRUE(candidates.empty());
            continue;
        }
        EXPECT_EQ(record.supportFace, top);
        std::sort(candidates.begin(), candidates.end());
        std::vector<int> expected{back, right};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(candidates, expected);
    }
}

// A tool standing on the block's top and crossing the plane of its front
// face (y = 0), whose edge with the top is convex: the tool is cut by that
// plane and keeps what lies behind it (the boolean's side token 18211), the
// part over the block: of the 2 x 3 x 1 tool from y = -1 to 2, the 2 x 2 x 1
// from y = 0 (4, where the piece in front would be 2).
TEST_F(OpenProfileMarks, ToolTrimmedBehindAConvexNeighbour) {
    const int top = FlatFace(faces_, 2, 2.0), front = FlatFace(faces_, 1, 0.0);
    ASSERT_TRUE(top && front);
    GM_tag_t tool = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 3, 1, &tool), GM_ERR_OK);
    ASSERT_EQ(pf::BodyTranslate(tool, tagGVector{1, -1, 2}), 0);
    ASSERT_EQ(tbx::TrimToolByAdjacentFaceSurfaces(tool, {front}, top, nullptr, 0), 0);
    double volume = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(tool, &volume), GM_ERR_OK);
    EXPECT_NEAR(volume, 4.0, 1e-9);
    GM_box_t b{};
    ASSERT_EQ(GM_TOPOL_find_box(tool, &b), 0);
    EXPECT_NEAR(b.coord[1], 0.0, 1e-9);
    EXPECT_NEAR(b.coord[4], 2.0, 1e-9);
    pf::DeleteIfAlive(tool);
}

}  // namespace
