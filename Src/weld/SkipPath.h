// Stitch welds: a continuous weld bead turned into intermittent beads.
//
// A skip path is a chain of edges of a bead. Along each path the stitch weld
// removes the pieces before a start offset and after an end offset, and gaps
// of a given length between beads of a given length. The record of a path
// (SkipPathRecord) carries its inputs, the wire made from its edges, the
// length still to be used and the gaps laid out along it.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

#include <cstdint>
#include <vector>

namespace weld {

// Stitch types.
inline constexpr int kStitchGaps = 1;        // gaps over the whole path
inline constexpr int kStitchOffsetGaps = 2;  // offsets, then gaps over what remains
inline constexpr int kStitchOffsets = 3;     // offsets only

// The side of a path that has none given.
inline constexpr int kSkipSideUnset = 44;
// The side that keeps the orienting element's direction.
inline constexpr int kSkipSideKeep = 2;
// The working label of the stitched edges while the recompute runs.
inline constexpr int kStitchedEdgeLabel = 3;
// Labels of the bead end faces the cuts make.
inline constexpr int kBeadStartFaceLabel = 1;
inline constexpr int kBeadEndFaceLabel = 2;
// Lengths and positions compare within this.
inline constexpr double kSkipTolerance = 1e-8;

// One gap to be removed from the bead along a path.
struct SkipSegment {
    tagGPosition start{0, 0, 0};
    tagGPosition end{0, 0, 0};
    std::int32_t startEdge = 0;  // the ordered wire edge holding the start
    std::int32_t endEdge = 0;    // the edge holding the end
};
static_assert(sizeof(SkipSegment) == 56);

// Everything the stitch weld knows of one selected path. The bodies it names
// (the bead, the path wire) are not deleted with it.
struct SkipPathRecord {
    IUnknown* ownerFeature = nullptr;  // feature owning the path entities (held)
    std::int32_t beadBody = 0;
    TAG_LIST regionFaces;              // the bead faces reachable from the path
    TAG_LIST pathEdges;                // empty when a path entity is weld labelled
    std::int32_t startVertex = 0;
    std::int32_t orientingEdge = 0;
    std::int32_t side = 0;
    std::int32_t pathWire = 0;
    TAG_LIST orderedEdges;             // the wire's edges in path direction
    std::int32_t wireStartVertex = 0;
    std::int32_t wireStartEdge = 0;
    std::int32_t segmentCount = 0;
    SkipSegment* segments = nullptr;   // malloc'd, grown by one per append
    double remainingLength = 0.0;
    std::int32_t closed = 0;
    std::int32_t token = -1;

    SkipPathRecord() = default;
    SkipPathRecord(const SkipPathRecord&) = delete;
    SkipPathRecord& operator=(const SkipPathRecord&) = delete;
    ~SkipPathRecord();
    // Takes a reference on the feature (the one held before is released).
    void SetOwnerFeature(IUnknown* feature);
};

// Appends one gap; E_OUTOFMEMORY keeps the segments appended before.
HRESULT JMAppendSkipSegment(SkipPathRecord* record, const tagGPosition& start, const tagGPosition& end,
                            int startEdge, int endEdge);

// ---- the path, its points and the cuts ------------------------------------------

// Makes the path wire and orders its edges from the start (start vertex,
// orienting edge or orienting geometry; side 2 keeps the direction).
HRESULT JMPrepareSkipPathWire(IUnknown* orienting, SkipPathRecord* record);
// The point at an arc length along the edge in its own direction, measured
// from its start (fromStart) or its end.
HRESULT JMEdgePointAtDistance(int edge, double distance, bool fromStart, tagGPosition* point);
// The point at a distance along the ordered wire edges first .. last from
// the point (fromPoint) or from the first edge's start; forward, or backward
// from the last edge's end. 0, a kernel status, or 3 when the edges run out.
int JMSkipPathPointAtDistance(const SkipPathRecord* record, bool fromPoint, int first, int last,
                              const tagGPosition& point, double distance, bool forward, tagGPosition* out);
// The start and end positions and edges of the stitched part of the path;
// for stitch types other than 1 the offset pieces are removed.
HRESULT JMCutSkipPathOffsets(int stitchType, double startOffset, double endOffset, SkipPathRecord* record,
                             tagGPosition* startPosition, int* startEdge, tagGPosition* endPosition, int* endEdge);
HRESULT JMRemoveOffsetPieces(int stitchType, double startOffset, double endOffset, SkipPathRecord* record,
                             int startEdge, const tagGPosition& startPosition, int endEdge,
                             const tagGPosition& endPosition);
// The first face containing the position: 0 found, 3 none.
int JMFindFaceContainingPoint(const std::vector<int>& faces, const tagGPosition& position, int* face);
// Removes from the seed face's body the piece holding the seed face and,
// across the cut edges, every second piece beyond it (refused when the cuts
// do not part the pieces in turn).
int JMSubtractSeededFaceSets(const std::vector<int>& cutEdges, int seedFace);
// Solids from the faces of the face sets, free loops capped: one per
// connected set.
int JMMakeSolidFromFaceSets(const std::vector<std::vector<int>>& sets, std::vector<int>& bodies);

// ---- gaps and end faces -----------------------------------------------------------

// The edges of the list connected to the edge through shared vertices,
// depth first.
void JMCollectConnectedListEdges(int edge, const TAG_LIST& candidates, TAG_LIST* collected);
HRESULT JMLayOutSkipSegments(int stitchType, double bead, double gap, double startOffset, double endOffset,
                             SkipPathRecord* record, const tagGPosition& startPosition, int startEdge,
                             const tagGPosition& endPosition, int endEdge, int version);
HRESULT JMRemoveSkipSegments(int stitchType, double bead, double gap, SkipPathRecord* record,
                             const tagGPosition& startPosition, int startEdge, const tagGPosition& endPosition,
                             int endEdge);
HRESULT JMLabelSkipWeldEndFaces(int stitchType, IUnknown* weld, IUnknown* feature, const tagGPosition& startPosition,
                                int startEdge, const tagGPosition& endPosition, int endEdge, SkipPathRecord* record,
                                int beadBody);
HRESULT JMNameSkipWeldEndFaces(IUnknown* domain, IUnknown* feature, int token, std::vector<int>& labelledFaces,
                               int beadBody);
HRESULT JMNameSkipWeldFace(IUnknown* domain, IUnknown* feature, int token, int side, int beadIndex, int face,
                           int beadBody);
// The bound-name key of a bead end face: five little-endian ints 1, 1, the
// path's token, the bead index and the side.
std::vector<unsigned char> SkipWeldFaceKey(int token, int beadIndex, int side);
inline constexpr const char* kSkipWeldBindFunction = "JMSkipWeldBindFunction";

// ---- the recompute's pieces ----------------------------------------------------------

// 1 when the lengths leave room for the stitch type, else 0 with the
// feature error of what is missing.
int JMValidateSkipPathLengths(int stitchType, const SkipPathRecord& record, double startOffset, double endOffset,
                              double bead, double gap, int* featureError);
// 0 when some entity of the list carries a weld label, else 1.
int JMHasNoWeldLabelledEntity(const TAG_LIST& entities);
// The stitched path's gap layout on the record's remaining length, without
// geometry: the distances from the start position of each gap's ends.
std::vector<std::pair<double, double>> SkipGapDistances(int stitchType, double length, double bead, double gap);

}  // namespace weld

extern "C" {
HRESULT JMValidateLabeledEdgeChain(TAG_LIST* edges, int* valid);
HRESULT JMGetVertexPosition(IUnknown* proxy, tagGPosition* position);
int JMDoesSkipPathHaveVertices(IUnknown* path);
HRESULT JMGetAllLabeledEdges(TAG_LIST* edges, IUnknown* proxy, int face);
HRESULT api_create_stitch_weld(int pathCount, weld::SkipPathRecord* records, int stitchType, double startOffset,
                               double endOffset, double bead, double gap, int version);
HRESULT JMGetAllConnectedRegionFaces(int face, TAG_LIST* faces);
int JMIsSkipPathClosed(IUnknown* path, IUnknown* feature);
}
