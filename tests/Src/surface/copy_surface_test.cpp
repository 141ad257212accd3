// The copy surface's one-face copy: a face with a hole copied over its
// whole parameter box (area by hand), the face's token on the copy and the
// side of the box each copied edge lies on.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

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
