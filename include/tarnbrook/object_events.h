// Events a host object is told about itself: an occurrence group hears that
// its pattern is deleting it before its copies go.
#pragma once

#include <tarnbrook/host_interfaces.h>

struct IJObjectEvents : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0b8");
    // The event's id, reserved flags (0) and its name.
    virtual HRESULT OnObjectEvent(int eventId, int flags, const char* name) = 0;  // 3
};

// The delete event, named "DELETE".
inline constexpr int kObjectDeleteEvent = 1;
