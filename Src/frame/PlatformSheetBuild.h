// Platform calls of sheets built from faces (the stitched and offset
// surfaces) and of faces split by curves: points sampled along a face's
// edges, the feature's persistent pair list, the sheet-offset journal with
// its option record, and imprint curves carried to their faces' boundary.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

namespace pf {

// FuSampleFacePoints: points of the edge at normalised parameters, in the
// sense the face uses the edge. Kernel error.
int SampleFacePoints(int face, int edge, const std::vector<double>& parameters, std::vector<tagGPosition>& points);

// IJResultBody op 48: a copy of the feature's persistent pair list; E_POINTER
// when the feature has no result-body side or hands out no list.
HRESULT ReadPersistentPairs(IUnknown* feature, std::vector<PersistentIntPair>& pairs);
// Replaces the feature's persistent pair list (kept in the host's storage).
HRESULT WritePersistentPairs(IUnknown* feature, const std::vector<PersistentIntPair>& pairs);

// The offset option record of GM_BODY_offset_2 (BodyOffset): version 5;
// flag 0; 18341; three values 0; 22151; 22310; flag 0.
struct BodyOffsetOptions {
    int version, flag, check;
    double values[3];
    int tokenA, tokenB, flagB;
};
const BodyOffsetOptions& DefaultBodyOffsetOptions();

// FuJournalBodyOffsetInputs (sheet, distance, tolerance, check 1, 0, label,
// the default offset option record or null) and FuJournalBodyOffsetResult
// (error, 0); written under debug flag 5 only.
void JournalBodyOffsetInputs(int sheet, double distance, double tolerance, const char* label, bool withOptions);
void JournalBodyOffsetResult(int error);

// SgImprintCurveRecords: the curve's open ends (0 none, 1 both, 2 start,
// 3 end) carried along it to where it leaves the target faces; *extended
// tells whether [*t0, *t1] grew. Kernel error (the interval unchanged).
int ExtendImprintCurve(int curve, double* t0, double* t1, const std::vector<int>& targets, int ends, bool* extended);

}  // namespace pf
