// The library's calls of the geometry library's cut and merge of curve
// records (one B-curve from the pieces of an edge run) and their text
// dump. Part of the platform facade (frame/Platform.h): the cut and the
// merge return their status (0 success), conversions the kernel error.
#pragma once

#include <stgutil/sg_record_ops.h>

#include <cstdio>
#include <vector>

namespace pf {

// GcMergeOp471: the piece of a record between two of its parameters.
int CutCurveRecord(const SgCurveData& record, double start, double end, SgCurveData* piece);
// GcMergeOp411: the pieces, joined end to start in order (gaps up to `gap`
// closed, joints kept), as one record.
int MergeCurveRecords(const std::vector<SgCurveData>& pieces, double gap, SgCurveData* merged);
int WriteCurveRecord(std::FILE* file, const SgCurveData& record);  // GcWriteCurve

}  // namespace pf
