// The derived curve: a construction wire made from picked edges, either
// joined as they are (one wire edge per picked edge) or with every connected
// run merged into one curve. Its edges and vertices are named after the
// picked ones by their moniker-table tokens, and the sense of the wire
// relative to each picked edge is kept between regenerations in the
// feature's persistent pair list.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace curve {

// One connected run of a wire's edges, head to tail.
using EdgeSequence = std::vector<int>;
using EdgeSequenceList = std::vector<EdgeSequence>;

// The sense of the derived curve relative to one picked edge: the picked
// edge's token (-1 without one) and the flags word (kDerivedCurveDirectionBase,
// plus kDerivedCurveAgainst when the curve ran against the edge).
struct DerivedCurveDirectionRecord {
    std::int32_t token;
    std::int32_t flags;
};
static_assert(sizeof(DerivedCurveDirectionRecord) == 8);
static_assert(sizeof(DerivedCurveDirectionRecord) == sizeof(PersistentIntPair));
inline constexpr std::int32_t kDerivedCurveDirectionBase = 0x20000000;
inline constexpr std::int32_t kDerivedCurveAgainst = 1;

// Derived-curve modes.
inline constexpr int kDerivedCurveJoin = 1;
inline constexpr int kDerivedCurveMerge = 2;

// The tolerance of a vertex: the larger of tolerance and the precisions of
// the edge's vertices. 9999 when out is null; else the kernel's error.
int GetEdgeVertexTolerance(int edge, double tolerance, double* out);
// The display name of merge algorithm 1 to 7 ("Unknown Algorithm" else).
const char* GetDerivedCurveAlgorithmName(unsigned index);
// The wire's edges as connected runs, each turned head to tail (edges are
// reversed in the body where needed); sequences are appended. With the dump
// on, each sequence is described after the message, the file begun afresh
// when truncate is set.
HRESULT BuildEdgeSequencesForDerivedCurve(int wire, double tolerance, EdgeSequenceList& sequences,
                                          bool truncate = true, const char* message = nullptr);

// The dump: debug flag, file, and its writers (the file is opened, written
// and closed by each writer; nothing is written with the flag off).
inline constexpr int kDerivedCurveDumpFlag = 23;
inline constexpr const char* kDerivedCurveDumpFile = "DerivedCurveInfo.txt";
std::FILE* OpenDerivedCurveDump(bool truncate);
void DumpEdgeSequence(std::FILE* file, int number, const EdgeSequence& sequence, double tolerance);
void WriteMergedCurveInformation(const std::vector<int>& curves);
// One curve per sequence of the wire: a one-edge sequence keeps its line,
// circle, ellipse or B-curve; a longer one is merged into one B-curve.
HRESULT MergeByModification(int wire, double tolerance, EdgeSequenceList& sequences, std::vector<int>& curves,
                            std::vector<GM_interval_t>& intervals);

// Naming. Every picked edge and vertex carries its token while the wire is
// named (and the joined wire's edges a copy of theirs in a merge): an entity
// found without one is reported and its naming operation answers
// kDerivedCurveNoToken, which the derived curve posts as a naming failure.
inline constexpr HRESULT kDerivedCurveNoToken = MakeHresult(0x80040250u);
int CleanNewBodyOfAttributes(int body);
// The key of a derived-curve name: 1, then 2 and the token (little endian)
// per token.
std::vector<unsigned char> DerivedCurveNameKey(const std::vector<int>& tokens);
HRESULT JMCreateTokenBasedUnknownAttributeForDerivedCurve(IUnknown* domain, int entity, int namingId,
                                                          const std::vector<int>& tokens);
HRESULT ProcessTrackingInformationForDerivedCurve(const GM_TOPOL_track_r_t* tracking, IUnknown* domain,
                                                  int namingId, bool merge);
HRESULT ProcessEdgeInformationForDerivedCurve(const EdgeSequenceList& sequences, const std::vector<int>& newEdges,
                                              const std::vector<int>& edgeIndex, IUnknown* domain, int namingId);
HRESULT ProcessVertexInformation(int wire, double tolerance, const std::vector<int>& pickedVertices,
                                 IUnknown* domain, int namingId);

// Direction records.
HRESULT RecordDerivedCurveDirections(const std::vector<int>& pickedEdges, PersistentPairList* list, int wire);
HRESULT MatchDerivedCurveDirections(const std::vector<int>& pickedEdges, PersistentPairList* list, int wire);

}  // namespace curve

extern "C" {
// The derived curve's worker: the wire of the picked edges in the mode;
// *featureError set where a code applies.
HRESULT QXCreateDerivedCurve(IUnknown* domain, int namingId, TAG_LIST* pickedEdges, TAG_LIST* pickedVertices,
                             double tolerance, int mode, int* wire, int* featureError);
// The derived curve feature's recompute (10 inputs).
HRESULT QXDerivedCurveAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                    IUnknown** copy, void* pass);
}
