// Stages of the groove weld bead on their own: the face of each chain edge
// with its gaps filled.
#include <gtest/gtest.h>

#include <vector>

#include "weld/GrooveBeadStages.h"

using namespace weld;

namespace {

// Open chains fill leading and trailing gaps from their neighbours and a
// gap between two equal faces; closed chains only the last, without
// wrapping round.
TEST(GrooveBeadStages, FaceGapsFillAsTheChainAllows) {
    struct Case {
        std::vector<int> faces;
        bool open;
        std::vector<int> filled;
    };
    const Case cases[] = {
        {{0, 7, 0, 9, 0}, true, {7, 7, 0, 9, 9}},
        {{0, 7, 0, 7, 0}, true, {7, 7, 7, 7, 7}},
        {{0, 7, 0, 7, 0}, false, {0, 7, 7, 7, 0}},
        {{7, 0, 0, 7}, false, {7, 7, 7, 7}},
        {{0, 0}, true, {0, 0}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> faces = c.faces;
        EXPECT_EQ(JMFillFaceGaps(faces, c.open), 0);
        EXPECT_EQ(faces, c.filled);
    }
}

}  // namespace
