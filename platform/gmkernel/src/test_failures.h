// Failures a test asks of the next calls of a kernel function (see
// GM_TEST_fail_next): a function checks at its entry and, when one is due,
// answers its code before changing anything.
#pragma once

namespace gmk {

// Whether this call of `function` is to fail; *code then holds the answer.
bool failureDue(const char* function, int* code);

// The name under which GM_TEST_extend_split_successor_next registers its
// due call (GM_BODY_extend asks it once per call, on success).
inline constexpr const char* kExtendSplitSuccessorSeam = "GM_BODY_extend split successor";

}  // namespace gmk
