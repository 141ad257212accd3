// Rolling-ball face-face blends built from a swept tool (ops_faceblend_ball.cpp):
// the routes of GM_FACE_make_blend that OCCT's fillet builder does not cover.
#pragma once

#include <vector>

namespace gmk::faceblend {

// A blend of radius r between the left and right faces (one body, sharing
// no edge; each set on one plane or cylinder). A wall flag lets the contact
// curve leave that set's faces for their surface. A GM_blend_status_*; the
// body is changed only when done, the new faces in `made`.
int ballBetween(int body, const std::vector<int>& left, const std::vector<int>& right, bool leftWall, bool rightWall,
                double r, std::vector<int>& made);

// A blend whose contact curve on one side is the hold edges (lying on the
// left or the right faces); its radius at each point is the one at which the
// ball touches the other side. Same statuses as ballBetween.
int ballHeld(int body, const std::vector<int>& left, const std::vector<int>& right, const std::vector<int>& holds,
             bool leftWall, bool rightWall, std::vector<int>& made);

}  // namespace gmk::faceblend
