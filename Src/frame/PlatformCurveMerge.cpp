/*
 * Passes curve records to the geometry library's cut, merge and text dump; cut and merge report
 * through a status argument, which becomes the return value here.
 */
#include "frame/PlatformCurveMerge.h"

namespace pf {

int CutCurveRecord(const SgCurveData& record, double start, double end, SgCurveData* piece) {
    int status = 0;
    GcMergeOp471(&record, start, end, piece, &status);
    return status;
}

int MergeCurveRecords(const std::vector<SgCurveData>& pieces, double gap, SgCurveData* merged) {
    int status = 0;
    GcMergeOp411(static_cast<int>(pieces.size()), pieces.data(), GC_MERGE_in_order, gap, GC_MERGE_keep_corners,
                 merged, &status);
    return status;
}

int WriteCurveRecord(std::FILE* file, const SgCurveData& record) { return GcWriteCurve(file, &record); }

}  // namespace pf
