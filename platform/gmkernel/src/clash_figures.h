// The shares of the first body's volume by which the clash test tells
// containment and touching apart from interference. Private to
// platform/gmkernel/src.
#pragma once

namespace gmk {

// The common part differs from the first body by at most this share of
// max(1, its volume): the first body lies inside the second.
constexpr double kClashContainedShare = 1e-9;
// The common part is at most this share of max(1, the first body's
// volume): the bodies only touch.
constexpr double kClashTouchShare = 1e-12;

}  // namespace gmk
