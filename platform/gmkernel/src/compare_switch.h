// The switches of the kernel layer's faster routes, read from the
// environment once each: 0 takes the plain way, 1 the faster route (the
// default), 2 the faster route with its answers compared with the plain
// way's (a difference is counted and reported on stderr). The developer
// setting TARNBROOK_COMPARE_ROUTES=1 makes 2 the default of every switch
// not set on its own. Private to platform/gmkernel/src.
#pragma once

#include <cstdlib>

namespace gmk {

// The setting a switch of the environment spells: 0, 1 or 2 as written,
// -1 when it is unset, empty or anything else.
inline int switchSetting(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return -1;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return (*end == 0 && v >= 0 && v <= 2) ? (int)v : -1;
}

// The switch `name` as the environment sets it: 0, 1 or 2 as written;
// otherwise 2 when TARNBROOK_COMPARE_ROUTES is 1 (every faster route run
// beside its plain one), else 1.
inline int compareSwitch(const char* name) {
    const int own = switchSetting(name);
    if (own >= 0) return own;
    return switchSetting("TARNBROOK_COMPARE_ROUTES") == 1 ? 2 : 1;
}

// A switch with its counts: how many answers took the faster route, and how
// many of those differed from the plain way's in the comparing mode.
struct CountedSwitch {
    int mode;
    long taken = 0, differed = 0;
    explicit CountedSwitch(const char* name) : mode(compareSwitch(name)) {}
    // A test hook's work: newMode 0, 1 or 2 sets the switch, -1 leaves it;
    // previous, taken and differed (each optional) receive the mode before
    // and the counts. False for any other mode (nothing set).
    bool answer(int newMode, int* previous, long* takenOut, long* differedOut) {
        if (newMode < -1 || newMode > 2) return false;
        if (previous) *previous = mode;
        if (newMode != -1) mode = newMode;
        if (takenOut) *takenOut = taken;
        if (differedOut) *differedOut = differed;
        return true;
    }
};

}  // namespace gmk
