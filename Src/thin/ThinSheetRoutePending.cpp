// Placeholders of the sheet route's tracing and sewing steps until they land: each answers a failure, so the sheet route ends
// cleanly (part unchanged, first reason kept) instead of giving a body.
#include <entlist/taglist.h>

#include "thin/ThinFeature.h"

namespace {
// The one status the int functions below return. None of them touches its output arguments, so a
// caller must test the status before it reads a wire, a tag or a flag.
constexpr int kNotBuilt = kThinStatusMalformed;
}  // namespace

// RunStage calls this ahead of the other functions here that it uses directly. It returns the
// status at once, so the subtract is not reached and Release deletes the sheets made so far.
int JMMakeCapIntersectionWires(const TAG_LIST&, const TAG_LIST&, std::vector<CapIntersectionWires>*) {
    return kNotBuilt;
}
int JMIsEdgeReversedBetweenFaces(int, int, int, bool*) { return kNotBuilt; }
int JMOrientCapSheets(int, int, ThinSideEdge*, const TAG_LIST&, const TAG_LIST&, std::vector<CapIntersectionWires>*,
                      const TAG_LIST&) {
    return kNotBuilt;
}
int JMCapSheetNeedsReversal(bool*, int, int, bool*) { return kNotBuilt; }
int JMReverseCapIntersectionWires(std::vector<CapIntersectionWires>*, int) { return kNotBuilt; }
int JMImprintCapHitPoints(int, ThinSideEdge*, std::vector<CapIntersectionWires>*) { return kNotBuilt; }
int JMTraceThinFaceSheets(const TAG_LIST&, const TAG_LIST&, const TAG_LIST&, int, ThinSideEdge*,
                          const std::vector<CapIntersectionWires>&, TAG_LIST*) {
    return kNotBuilt;
}
int JMTraceSideEdgeWire(int, const ThinSideEdge&, int*) { return kNotBuilt; }
int JMMakeLoopRunWires(int, TAG_LIST*, TAG_LIST*) { return kNotBuilt; }
int JMTraceFaceBoundary(int, const TAG_LIST&, const TAG_LIST&, const TAG_LIST&, int*) { return kNotBuilt; }
int JMTraceWire(TAG_LIST*, TAG_LIST*, TAG_LIST*, int*) { return kNotBuilt; }
int JMAddEdgeToWire(int*, int, int*) { return kNotBuilt; }
int JMFindEdgeStartingAt(int, const TAG_LIST&, const TAG_LIST&, const TAG_LIST&, int*) { return kNotBuilt; }
int JMCopyFinToWire(int*, int, int*, bool) { return kNotBuilt; }
int JMCopyLoopToWire(int*, int, int*, int**) { return kNotBuilt; }
int JMReplaceLoopGeometry(int, int) { return kNotBuilt; }
int JMMakeFaceFromKeptLoops(int, int*) { return kNotBuilt; }
int JMCollectFaceEdges(TAG_LIST*, const TAG_LIST&) { return kNotBuilt; }
// RunStage passes a local that starts at 0 and copies it into its state only after success, so a
// failure leaves no thin body to release.
int JMSewThinBody(int, const TAG_LIST&, const TAG_LIST&, const TAG_LIST&, int*) { return kNotBuilt; }
int JMImprintCapSheets(const TAG_LIST&, int, TAG_LIST*) { return kNotBuilt; }
int JMSelectInnerCapRegions(const CapImprintPairs&, TAG_LIST*) { return kNotBuilt; }
// There is no status to return, so the answer is a zero vector, whose dot product with any
// direction is 0. The pointer must not be null: it is written, then handed back.
tagGUnitVector* JMFaceNormalAtPoint(tagGUnitVector* normal, int, const tagGPosition&) {
    *normal = tagGUnitVector{0, 0, 0};
    return normal;
}
