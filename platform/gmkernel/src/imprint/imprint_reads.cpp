// The imprint's stored plane curves and the switch of the imprint and face
// boolean's reads (see imprint_reads.h).
//
// The curves stored are safe to keep: they go only on edges the split has
// just made (no mark, version or other body holds them yet), each is the
// curve OCCT would project for that edge and plane on every look-up, and
// storing it leaves the edge's tolerance as it was.

#include "imprint_reads.h"

#include <TopTools_MapOfShape.hxx>

#include <cstdio>

#include "compare_switch.h"
#include "gmkernel/imprint_testkit.h"
#include "plane_curves.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

int& imprintReadsSetting() {
    static int mode = compareSwitch("TARNBROOK_IMPRINT_READS");
    return mode;
}

struct ImprintReadsCounts {
    int compared = 0, differed = 0;
    int mergedNear = 0, mergedWhole = 0;
};
ImprintReadsCounts& imprintReadsCounts() {
    static ImprintReadsCounts c;
    return c;
}

}  // namespace

int imprintReadsMode() { return imprintReadsSetting(); }

void noteImprintReadsCompared(bool same, const char* what) {
    ++imprintReadsCounts().compared;
    if (same) return;
    ++imprintReadsCounts().differed;
    // (only in the comparing mode, which test runs set: each difference said)
    std::fprintf(stderr, "imprint reads: the %s differs from the one found the plain way\n", what);
}

void noteImprintMerge(bool near) { ++(near ? imprintReadsCounts().mergedNear : imprintReadsCounts().mergedWhole); }

void storeImprintCurves(const TopoDS_Shape& result, const TopoDS_Shape& before, const TopoDS_Shape& other) {
    if (imprintReadsSetting() == kImprintReadsWhole || result.IsNull() || result.IsSame(before)) return;
    TopTools_MapOfShape held;
    addFacesAndEdgesOf(before, held);
    addFacesAndEdgesOf(other, held);
    storePlaneCurves(result, &held);
}

}  // namespace gmk::ops

int gmk::hooks::imprint_reads(int mode, int* previous, int* compared, int* differed) {
    using namespace gmk::ops;
    if (previous) *previous = imprintReadsSetting();
    if (mode == kImprintReadsWhole || mode == kImprintReadsStored || mode == kImprintReadsCompared)
        imprintReadsSetting() = mode;
    else if (mode != -1)
        return GM_ERR_bad_argument;
    if (compared) *compared = imprintReadsCounts().compared;
    if (differed) *differed = imprintReadsCounts().differed;
    return GM_ERR_OK;
}

int gmk::hooks::imprint_merges(int* near, int* whole) {
    using namespace gmk::ops;
    if (near) *near = imprintReadsCounts().mergedNear;
    if (whole) *whole = imprintReadsCounts().mergedWhole;
    return GM_ERR_OK;
}
