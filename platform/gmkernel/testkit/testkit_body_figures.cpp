// Test kit: how a body's whole figures are found.
#include "gmkernel/testkit.h"
#include "body_figures.h"

using namespace gmk;

// Gives tests a view of the shared mode and counters behind body figures. Mode -1 only reads; 0 to
// 2 are stored after the previous mode is handed out, so a test can put it back afterwards. Null
// outputs are skipped.
extern "C" int GM_TEST_body_figures(int mode, int* previous, int* carried, int* whole, int* mismatches) {
    if (mode < -1 || mode > 2) return GM_ERR_bad_argument;
    if (previous) *previous = bodyFiguresMode();
    if (mode >= 0) bodyFiguresMode() = mode;
    const BodyFiguresCounts& c = bodyFiguresCounts();
    if (carried) *carried = c.carried;
    if (whole) *whole = c.whole;
    if (mismatches) *mismatches = c.mismatches;
    return GM_ERR_OK;
}

extern "C" int GM_TEST_body_amounts(int* carried, int* whole) {
    const BodyFiguresCounts& c = bodyFiguresCounts();
    if (carried) *carried = c.amountsCarried;
    if (whole) *whole = c.amountsWhole;
    return GM_ERR_OK;
}
