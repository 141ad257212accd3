// The switches of the kernel layer's faster routes, read from the
// environment once each: 0 takes the plain way, 1 the faster route (the
// default), 2 the faster route with its answers compared with the plain
// way's (a difference is counted and reported on stderr). Private to
// platform/gmkernel/src.
#pragma once

#include <cstdlib>

namespace gmk {

// The switch `name` as the environment sets it: 0, 1 or 2 as written, 1
// when it is unset, empty or anything else.
inline int compareSwitch(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return 1;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return (*end == 0 && v >= 0 && v <= 2) ? (int)v : 1;
}

}  // namespace gmk
