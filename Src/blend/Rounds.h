// Rounds: the blend options record, setbacks and variable-radius points,
// the blend settings on edges, the round completion and the round pipeline
// that chamfers, vents, bosses and weld beads reuse.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm_ops.h>
#include <mathcore/mathcore.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// ---- options ------------------------------------------------------------------------

// The blend options handed to every blend setting (pointer-free, 48 bytes;
// copied field by field into the kernel's blend-setting records).
struct RoundOptions {
    std::int32_t propagate = GM_blend_propagate_no_c;
    std::int32_t vary = GM_blend_vary_unset_c;
    std::int32_t render_rib = GM_blend_render_rib_no_c;
    std::uint8_t draw_fix = 1;          // logical in a 32-bit slot
    std::uint8_t drawFixPad[3] = {0, 0, 0};
    std::int32_t ov_smooth = GM_blend_ov_smooth_diff_c;
    std::int32_t ov_cliff = GM_blend_ov_cliff_unset_c;
    std::int32_t ov_cliff_end = GM_blend_ov_cliff_end_no_c;
    std::int32_t ov_notch = GM_blend_ov_notch_yes_c;
    double tolerance = 1e-5;
    double reserved = 0.0;
};
static_assert(sizeof(RoundOptions) == 48);

// Fills the first eight fields from three option letters ('B'/'C', 'D'/'E',
// 'F'/'G'); tolerance and reserved are left alone.
void InitRoundOptions(RoundOptions* options, int first, int second, int third);

// One setback: the blend of `edge` ends `distance` from its first (end 0)
// or second (end 1) vertex.
struct SetbackEntry {
    int edge = 0;
    char end = 0;
    double distance = 0.0;
};

// The setback table handed to the round completion: a view of the entries.
struct RoundSetbacks {
    std::uint32_t count = 0;
    const int* edges = nullptr;
    const char* ends = nullptr;
    const double* distances = nullptr;
};

// ---- setbacks and variable-radius points ------------------------------------------------

struct VariableRadiusPoint {
    std::int32_t valid = 0;
    tagGPosition position{1e30, 1e30, 1e30};
    double radius = -1.0;
    tagGPosition foot{1e30, 1e30, 1e30};
    double distance = -1.0;
    std::int32_t edge = 0;
};

bool IsValidVertex(int vertex, TAG_LIST* edges);
double GetRadiusOfEdge(int count, TAG_LIST* sets, const double* radii, int edge);
int SplitEdgesAndVertices(TAG_LIST* source, TAG_LIST* edges, TAG_LIST* vertices);
HRESULT GetChainEndVertices(TAG_LIST* edges, int ends[2]);
int PlaceVariableRadiusPoints(TAG_LIST* edges, int n, const tagGPosition* positions, const double* radii,
                              VariableRadiusPoint* records, int imprint);
// Code-115 and code-116 gatherings (entries appended; the table grows).
void GatherSetbacksAtValidVertices(int count, TAG_LIST* sets, const double* radii, double kind, double value,
                                   TAG_LIST* excluded, std::vector<SetbackEntry>* entries);
void GatherSetbacksAtListedVertices(int count, TAG_LIST* sets, const double* radii, TAG_LIST* vertices, double kind,
                                    double value, std::vector<SetbackEntry>* entries);
// Adds an entry, or replaces the distance of the entry of the same edge and end.
void MergeSetback(std::vector<SetbackEntry>* table, const SetbackEntry& entry);

// The setback table of a round from its setback values. 0, or E_FAIL with
// *featureError 503 (counts) when the values do not fit the vertex lists.
HRESULT BuildSetbackTable(int nSets, TAG_LIST* sets, const double* radii, int nLists, TAG_LIST* lists,
                          int nValues, const double* values, TAG_LIST* excluded, std::vector<SetbackEntry>* table,
                          int* featureError);

// ---- blend settings -------------------------------------------------------------------

struct ConstantBlendArgs {
    std::string label;
    TAG_LIST* edges;
    double radius;
    TAG_LIST* blended;
    const RoundOptions* options;
};
struct VariableBlendArgs {
    std::string label;
    TAG_LIST* edges;
    int n;
    VariableRadiusPoint* points;
    TAG_LIST* blended;
    const RoundOptions* options;
    int* warning;
    const char* newMethod;
};
struct TwoRadiusBlendArgs {
    std::string label;
    TAG_LIST* edges;
    TAG_LIST* vertices;
    double startRadius;
    double endRadius;
    TAG_LIST* blended;
    const RoundOptions* options;
    int* warning;
};
int l_SetConstantBlendOnEdges(ConstantBlendArgs args);
int l_SetVariableBlendOnEdges(VariableBlendArgs args);
int l_SetTwoRadiusVariableBlend(TwoRadiusBlendArgs args);

// ---- report --------------------------------------------------------------------------

// The round report of the running pipeline (diagnostics, debug flag 5): its
// file name in the private diagnostics directory, empty when none is open.
const std::string& RoundReportName();
// Appends text to the open round report (nothing when none is open).
void AppendRoundReport(const std::string& text);
// Publishes a report name for the duration of a scope.
class RoundReportScope {
public:
    explicit RoundReportScope(std::string name);
    ~RoundReportScope();
    RoundReportScope(const RoundReportScope&) = delete;
    RoundReportScope& operator=(const RoundReportScope&) = delete;
};
// Writes a "FAILED" companion file of the report with the error.
void WriteRoundFailedFile(int error);
// The report of one blend worker call (debug flag 5 only): a new file in the
// private diagnostics directory, "<prefix><n>.Rep" with the first n free
// (counter numbers the calls of one kind), written after the bodies are sent
// to the diagnostics as "<prefix><n>", "<prefix><n>_1", ...
class BlendReportFile {
public:
    BlendReportFile(const char* prefix, const char* featureName, const char* failedLabel,
                    const std::vector<int>& bodies, std::atomic<int>& counter);
    const std::string& Name() const { return name_; }
    // Appends text to the report (nothing when none is open).
    void Append(const std::string& text) const;
    // Writes the "FAILED" companion file of the report with the error.
    void Failed(int error) const;

private:
    std::string name_;
    std::string failedLabel_;
};

// The fix-blends options of a completion: gates by feature type and version,
// the setbacks, vertex blends for the fourth option 153; newNaming says
// whether faces without a captured edge are named as patches.
GM_BODY_fix_blends_o_t RoundFixBlendsOptions(unsigned version, int type, const RoundSetbacks& setbacks,
                                             const int* fourthOption, bool* newNaming);

extern "C" {

RoundOptions* JMGetDefaultRoundOptions(RoundOptions* options);
void GetValidVertexList(int count, TAG_LIST* sets, TAG_LIST* edges, TAG_LIST* vertices);

int JMCompleteRound(IUnknown* domain, TAG_LIST* edges, int body, int featureId, int* warning, RoundSetbacks setbacks,
                    unsigned int version, int type, TAG_LIST* blendFaces, int* fourthOption, int* unused);

HRESULT JMApiRound(IUnknown* domain, int nSets, TAG_LIST* sets, double* kinds, double* radii, int nPoints,
                   tagGPosition* points, int nPointRadii, double* pointRadii, RoundOptions* options, int body,
                   int* featureError, int* warning, int featureId, unsigned int version, int type, int nLists,
                   TAG_LIST* lists, int nSetbackValues, double* setbackValues, TAG_LIST* excluded,
                   TAG_LIST* blendFaces, int* fourthOption, int* optionWord, int* lastMark);

}  // extern "C"

// ---- radius dimensions ------------------------------------------------------------------

struct HostArcRecord;
struct HostPlaneRecord;
HRESULT JMGetEdgeNormalTangentAtPos(int edge, tagGPosition point, tagGUnitVector* T, int fin1, int fin2, int face1,
                                    int face2, tagGUnitVector* N1, tagGUnitVector* N2, tagGUnitVector* B1,
                                    tagGUnitVector* B2);
HRESULT GetBlendRadiusDimensionGeometry(int edge, const tagGPosition* point, double radius, int kind,
                                        HostArcRecord* arc, HostPlaneRecord* plane);
HRESULT PickRoundDimensionEdge(TAG_LIST* edges, const tagGPosition* point, int kind, int* edge, tagGPosition* out);
