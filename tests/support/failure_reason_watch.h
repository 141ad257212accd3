// The watch every test program runs (failure_reason_watch.cpp): a test
// during which a recompute failed without a feature error fails.
#pragma once

// The running test makes `count` such failures on purpose (the tests of the
// frame's own guard); the watch fails it only for more than that.
void ExpectFailuresWithoutReason(int count);
