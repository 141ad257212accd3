// Failures a test asks of the next calls of a kernel function (see
// GM_TEST_fail_next): a function checks at its entry and, when one is due,
// answers its code before changing anything.
#pragma once

namespace gmk {

// Whether this call of `function` is to fail; *code then holds the answer.
bool failureDue(const char* function, int* code);

}  // namespace gmk
