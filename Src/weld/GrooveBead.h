// The groove weld bead's records: the options the bead entry fills for the
// pipeline, the status record the stages write, their tokens, and the
// analysis of the second member's groove.
#pragma once

#include <com/com.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace weld {

// Kind codes of the groove weld's inputs.
inline constexpr int kGrooveCodeDefault = 202;
inline constexpr int kGrooveCodeAlternative = 203;
inline constexpr int kGrooveCodeAutomatic = 204;

// Side and end kinds of the options.
inline constexpr int kGrooveSideByProjection = 32371;  // a side: counterpart by normal projection; an end: set back
inline constexpr int kGrooveSideByNeighbour = 32372;   // counterpart by the neighbouring face; an end: no setback
inline constexpr int kGrooveSideAutomatic = 32373;     // decided, else along the neighbouring face's direction

// Status tokens of the pipeline.
inline constexpr int kGrooveStatusOk = 21450;
inline constexpr int kGrooveStatusFirstFacesApart = 21481;
// Spelled as the series' odd one out: the second member's faces apart.
inline constexpr int kGrooveStatusSecondFacesApart = 21282;
inline constexpr int kGrooveStatusChainOrder = 21483;
inline constexpr int kGrooveStatusClosedSingleQ = 21484;
inline constexpr int kGrooveStatusNoRegion = 21485;
inline constexpr int kGrooveStatusPProjection = 21486;
inline constexpr int kGrooveStatusQProjection = 21487;
inline constexpr int kGrooveStatusPNeighbour = 21488;
inline constexpr int kGrooveStatusQNeighbour = 21489;
inline constexpr int kGrooveStatusPLoft = 21490;
inline constexpr int kGrooveStatusQLoft = 21491;
inline constexpr int kGrooveStatusStartSetback = 21492;
inline constexpr int kGrooveStatusEndSetback = 21493;

// Result codes of the analysis' rejections and of a P or Q edge on none of
// the groove faces.
inline constexpr int kGrooveRejected = 105;
inline constexpr int kGrooveRejectedClosed = 5076;
inline constexpr int kGrooveEdgeNotOnGroove = 120;

struct GrooveBeadOptions {
    std::int16_t flag = 1;
    double tolerance = 1e-5;
    std::int32_t pSideKind = kGrooveSideByProjection;
    std::int32_t qSideKind = kGrooveSideByProjection;
    std::int32_t startKind = kGrooveSideByProjection;
    std::int32_t endKind = kGrooveSideByProjection;
    std::int32_t startVertex = 0;
    double startSetback = 0.0;
    double endSetback = 0.0;
};
static_assert(offsetof(GrooveBeadOptions, tolerance) == 8 && offsetof(GrooveBeadOptions, startVertex) == 32 &&
              offsetof(GrooveBeadOptions, startSetback) == 40 && sizeof(GrooveBeadOptions) == 56);

struct GrooveBeadStatus {
    std::int32_t token = kGrooveStatusOk;
    std::int32_t reserved[2] = {0, 0};
};
static_assert(sizeof(GrooveBeadStatus) == 12);

// What the analysis of the second member finds.
struct GrooveMemberAnalysis {
    bool open = false;
    std::vector<int> beyondP, beyondQ;        // the member's faces across P and across Q
    std::vector<int> startSide, endSide;      // boundary edges joining P and Q at the ends
    int endVertex = 0, qStart = 0, qEnd = 0;
    int sheet = 0;                            // the analysis sheet (the caller deletes it)
};

// Studies the second member's groove: the faces beyond P and Q, one sheet of
// them all (the groove faces, P and Q and the start vertex replaced by the
// sheet's), open or closed, the chains' ends and order; rejects what the
// later stages cannot build (status written only then). 0, 120, 5093, 105,
// 5076 or a kernel code.
int JMAnalyseGrooveMember(const std::vector<int>& firstFaces, std::vector<int>& secondFaces, std::vector<int>& p,
                          std::vector<int>& q, int* startVertex, const GrooveBeadOptions& options,
                          GrooveMemberAnalysis& analysis, GrooveBeadStatus* status);

// For single faces that meet head on: a side kind by projection becomes one
// by the neighbouring face when that neighbour stands square to the first
// member's face. Always 0.
int JMAdjustGrooveSideKinds(int firstFace, const std::vector<int>& secondFaces, int firstP, int firstQ,
                            GrooveBeadOptions& options);

// ---- the bead entry's choices -------------------------------------------------------

// Kind code `index` (0 to 3) of the groove weld's input 9 from an element's
// value (truncated toward zero; a value that is no code keeps the default):
// code 0, 2 and 3 are 203 when the value is 203, code 1 203 or 204 when it is
// one of these; everything else is 202.
int GrooveKindCode(int index, double value);

// The options of the kind codes o0 to o3, the start vertex and the setbacks.
GrooveBeadOptions JMFillGrooveBeadOptions(int o0, int o1, int o2, int o3, int startVertex, double startSetback,
                                          double endSetback);

// The feature error a pipeline status token gives; `current` for a success,
// for the Q-side loft that went on, and for a token without a code.
int GrooveFeatureErrorOfStatus(int token, int current);

// The start vertex: the first candidate; else for one P edge its second
// vertex; for several the first chain end met walking the edges (each edge's
// first vertex, then its second); for a closed chain the first vertex of
// the last edge. A kernel code when a P edge's vertices cannot be read.
int JMGrooveStartVertex(const std::vector<int>& candidates, const std::vector<int>& p, int* vertex);

// Cuts the faces across the groove between vertices a and b by the plane
// through both, square to the chord and as the faces at a and b turn: each
// new edge takes the place of the boundary edge on its faces (and the face
// beyond it in the faces' array). Without a boundary left the new edges
// are the boundary; without new edges the shorter laminar path from a to b.
// A kernel code.
int JMCutSheetBetweenVertices(int sheet, std::vector<int>& faces, int a, int b, std::vector<int>& boundary,
                              double tolerance);

// The face groups of a finished bead (the pipeline's six tracking records).
inline constexpr int kGrooveFaceGroups = 6;
// A bead that fails the kernel's body check.
inline constexpr int kGrooveBeadFaulty = 4901;

// Finishes a bead: the grouped faces named by group and place
// ({2, 11, 1, 751 + i, 751 + 10i + j}), every other face by its place among
// the body's faces ({2, 11, 2, 757, 757 + n}); the body checked (a fault is
// 4901 and E_FAIL: such a bead is never posted); the weld-part attributes
// removed; the edges along P labelled. A naming failure returns its result.
HRESULT JMFinishGrooveBead(int body, const std::vector<std::vector<int>>& groups, const std::vector<int>& p,
                           IUnknown* domain, int namingId, int* featureError);

}  // namespace weld
