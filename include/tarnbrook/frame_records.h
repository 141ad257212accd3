// Two small records the library shares with its host and exports the
// members of; the library itself does not use them.
#pragma once

#include <coreutil/usertext.h>

#include <cstdint>

// A file name in three texts.
struct JrfmsFileName {
    GUserText first;
    GUserText second;
    GUserText third;
    // Destroys the three texts, the last first.
    ~JrfmsFileName();
};

// A persistent cutaway definition: a 28-byte record copied whole.
struct PersistentCutawayDef {
    std::uint8_t bytes[28];
    PersistentCutawayDef& operator=(const PersistentCutawayDef& other);
};
static_assert(sizeof(PersistentCutawayDef) == 28);
