// Named timing sections (TimerComponentStart, TimerComponentStop): a scope
// that times its own lifetime, logged only when feature timing is on.
#pragma once

#include <coreutil/timer_components.h>

namespace pf {

using TimerSection = ::TimerComponentScope;

}  // namespace pf
