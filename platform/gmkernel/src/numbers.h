// Checks of the numbers handed to the kernel layer (see gm_geom.h): every
// GM_* function that makes or changes geometry, and every query that hands
// a caller's number to OCCT, runs them first and answers
// GM_ERR_bad_argument, so OCCT never sees a NaN, an infinity or a size it
// cannot handle (OCCT may loop for ever on those). Private to
// platform/gmkernel/src.
#pragma once

#include "gmkernel/gm_geom.h"

#include <cmath>

namespace gmk::num {

// A small slack so that positions computed at the box's faces still pass.
inline constexpr double kBox = GM_SIZE_BOX * (1.0 + 1e-9);
// Below this a direction has no direction.
inline constexpr double kNullDirection = 1e-300;

inline bool finite(double v) { return std::isfinite(v); }
inline bool finite(const GM_vector_t& v) {
    return std::isfinite(v.coord[0]) && std::isfinite(v.coord[1]) && std::isfinite(v.coord[2]);
}
// A point of the model.
inline bool position(const GM_vector_t& p) {
    for (double c : p.coord)
        if (!(std::fabs(c) <= kBox)) return false;
    return true;
}
// A signed length or distance, a parameter of a curve or surface.
inline bool length(double v) { return std::fabs(v) <= GM_SIZE_LENGTH; }
// A radius or another size that must be positive.
inline bool size(double v) { return v > 0 && v <= GM_SIZE_LENGTH; }
// A displacement: each coordinate a length.
inline bool displacement(const GM_vector_t& v) {
    for (double c : v.coord)
        if (!length(c)) return false;
    return true;
}
// A direction: finite and not null (its size does not matter).
inline bool direction(const GM_vector_t& v) {
    if (!finite(v)) return false;
    return std::fabs(v.coord[0]) > kNullDirection || std::fabs(v.coord[1]) > kNullDirection ||
           std::fabs(v.coord[2]) > kNullDirection;
}
inline bool axis(const GM_axis1_t& a) { return position(a.location) && direction(a.axis); }
// A basis set: the reference direction may be null (callers decide).
inline bool basis(const GM_axis2_t& b) {
    return position(b.location) && direction(b.axis) && finite(b.ref_direction);
}
inline bool angle(double a) { return std::isfinite(a); }
inline bool tolerance(double t) { return t >= 0 && t <= GM_SIZE_TOLERANCE; }
inline bool interval(const GM_interval_t& i) {
    return length(i.value[0]) && length(i.value[1]) && i.value[0] <= i.value[1];
}
inline bool uv(const GM_uv_t& p) { return length(p.param[0]) && length(p.param[1]); }
inline bool uvbox(const GM_uvbox_t& b) {
    return length(b.param[0]) && length(b.param[1]) && length(b.param[2]) && length(b.param[3]) &&
           b.param[0] <= b.param[2] && b.param[1] <= b.param[3];
}

}  // namespace gmk::num
