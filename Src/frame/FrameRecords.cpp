#include <tarnbrook/frame_records.h>

#include <cstring>

// Members are destroyed in reverse order of declaration: third, second, first.
JrfmsFileName::~JrfmsFileName() = default;

PersistentCutawayDef& PersistentCutawayDef::operator=(const PersistentCutawayDef& other) {
    if (this != &other) std::memcpy(bytes, other.bytes, sizeof bytes);
    return *this;
}
