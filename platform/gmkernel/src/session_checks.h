// The session's checks of new B-geometry (GM_SESSION_set_check_continuity,
// GM_SESSION_set_check_self_int): session-wide settings, untouched by
// rollback marks. Private to platform/gmkernel/src.
#pragma once

namespace gmk {

struct GeometryChecks {
    bool continuity = false;
    bool selfInt = false;
};
GeometryChecks& geometryChecks();

}  // namespace gmk
