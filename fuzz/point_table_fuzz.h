// What every read of a point table must give: whole rows of finite numbers,
// no more than the row limit, and a named cell only when a number was refused.
#pragma once

#include <cmath>
#include <cstdlib>

#include "curve/PointTableReader.h"

inline void CheckPointTableRead(curve::TableReadStatus status, const curve::PointTableRead& read) {
    if (read.points.size() % 3 != 0) std::abort();
    if (read.points.size() / 3 > static_cast<std::size_t>(curve::kPointTableMaxRows)) std::abort();
    for (double v : read.points)
        if (!std::isfinite(v)) std::abort();
    if ((status == curve::TableReadStatus::BadNumber) != !read.failedCell.empty()) std::abort();
}
