// Reading back the layer's own data of a transmitted body.
#pragma once

#include <istream>

namespace gmk {

// Reads one body's data section (DATA <items> ... END: attributes with their
// definitions, reversed edges) from `in` and attaches it to `body`. The
// section is checked whole before anything is attached: on malformed input
// the body is left as it was and GM_ERR_bad_argument comes back.
int receiveBodyData(std::istream& in, int body);

}  // namespace gmk
