// The object one split-curve recompute gathers its inputs into and computes
// with (see SplitCurve.h).
#pragma once

#include <gmkernel/gm.h>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "curve/SplitCurve.h"

namespace curve {

inline constexpr const char* kSplitSource = "SplitCurve";
inline constexpr const char* kSplitVertexBind = "SCVertexBndFunc";
inline constexpr const char* kSplitEdgeBind = "SCEdgeBindFunc";
// Small codes of the computation.
inline constexpr int kSplitNamingFailed = 3;
inline constexpr int kSplitNoMemory = 901;
inline constexpr int kSplitNoRing = 948;
inline constexpr int kSplitNoCurve = 986;
inline constexpr double kUnsetCoordinate = 1e30;
// The construction-body property of a split curve: while 1, a splitter that
// meets no primary is an error.
inline constexpr int kSplitStrictProperty = 8;
// Feature errors.
enum SplitCurveError {
    kSplitErrorInputList = 3001,
    kSplitErrorProxy = 3002,
    kSplitErrorNotEdges = 3003,
    kSplitErrorSplitterQuery = 3004,
    kSplitErrorSplitter = 3005,
    kSplitErrorSplitterKind = 3006,
    kSplitErrorNothingSplit = 3007,
    kSplitWarningMissed = 3008,
};
// The feature's argument ids of its list inputs 3, 4 and 5.
inline constexpr int kSplitPrimaryArgument = 319;
inline constexpr int kSplitStartArgument = 320;
inline constexpr int kSplitEndArgument = 321;

class SplitCurveBrep {
public:
    SplitCurveBrep() = default;
    SplitCurveBrep(const SplitCurveBrep&) = delete;
    SplitCurveBrep& operator=(const SplitCurveBrep&) = delete;

    void SetFeature(IUnknown* feature);
    HRESULT SetDomain(IUnknown* domain);
    HRESULT SetPrimaryCurves(JIDREF* list, int count, int* featureError);
    HRESULT SetSplittingElements(JIDREF* list, int count, int* featureError);
    HRESULT SetStartReferences(JIDREF* list, int count, int* featureError);
    HRESULT SetEndReferences(JIDREF* list, int count, int* featureError);
    HRESULT SetPrimarySelectedInfo(JIDREF* list, int count, int* featureError);
    HRESULT SetBody(int body);
    HRESULT ComputeSplitCurve(int* featureError);

    HRESULT UpdatePrimaryProxies();
    HRESULT ReplaceSplitCurvePrimaryArg(int argumentId, const std::vector<ComPtr<IJTopoProxy>>& proxies);
    HRESULT GetPartTopologyAndBody(IJTopoProxy* proxy, ComPtr<IJProxyFactory>& factory, int* body);
    HRESULT GenerateRefStartInfo(int* featureError);
    HRESULT GenerateRefEndInfo(int* featureError);
    static bool IsEntityOfProxy(int entity, IJTopoProxy* proxy);

    int Body() const { return body_; }
    int NamingId() const { return namingId_; }
    void SetNamingId(int id) { namingId_ = id; }
    int Property() const { return property_; }
    const std::vector<int>& WorkingEdges() const { return working_; }

    // The computation's steps (public for the tests of its parts).
    int PreparePrimaryPositions();
    void MergeSplitPosition(SplitPositionArray& array, std::unique_ptr<SplitPosition> record);
    int UAddPositionToVertexArray(const tagGPosition& position, double parameter, int origin, int primary, int kind,
                                  int entity, SplitPositionArray& local);
    int USortVertexArrayInRefDirection(int primary, SplitPositionArray& local);
    int SplitByEdges(const SplitCurveReference& s, int primary);
    int SplitByFaces(const SplitCurveReference& s, int primary);
    int SplitByPlane(const SplitCurveReference& s, int primary);
    int SplitByLine(const SplitCurveReference& s, int primary);
    int SplitByPoint(const SplitCurveReference& s, int primary);
    int GetRingReferenceParameter(int primary, tagGPosition* position, double* parameter);
    int ImprintSplitPositions(int primary);
    int FindEndVertexAtPoint(int edge, int point);
    int NameSplitTopology();
    int UAttributeVertex(const SplitPosition& record);
    int UAttributeEdge(int edge);
    int UGetEdgeRefIndex(int edge, int primary);
    void CheckEndVertices();
    static int EdgeParameterOfPoint(int edge, const tagGPosition& point, double* parameter);
    int IsReferenceEndVertex(std::size_t primary, int vertex) const;
    SplitPosition* FindPositionOfVertex(int vertex) const;
    const SplitPositionArray& Positions() const { return positions_; }

private:
    // Resolves the proxy into the record: its entities (resolveError when
    // none), their kind (3003 when not wantKind), its feature and domain (3002).
    HRESULT ResolveProxy(IJTopoProxy* proxy, SplitCurveReference& record, int resolveError, int wantKind,
                         int* featureError);
    HRESULT BuildRecords(const std::vector<ComPtr<IJTopoProxy>>& proxies, std::vector<SplitCurveReference>& records,
                         int wantKind, int* featureError);
    int TakeLocalPositions(int primary, SplitPositionArray& local);
    int PrimaryCurve(int primary, int* curve, GM_interval_t* interval);
    RingEdgeEntry* RingOf(int edge);
    bool EdgeContainsPosition(int edge, const tagGPosition& position);
    void ResetProperty();

    ComPtr<IUnknown> feature_, domain_, table_;
    std::vector<SplitCurveReference> primaries_, starts_, ends_, splitters_, selected_;
    int property_ = 0;
    std::vector<ComPtr<IJTopoProxy>> primaryProxies_, startProxies_, endProxies_;
    int body_ = 0;
    std::vector<int> working_, snapshot_;
    // Built once the positions have their vertices (naming): the position of
    // each vertex, and the snapshot's edges by their two vertices (smaller
    // tag first), in snapshot order.
    std::unordered_map<int, SplitPosition*> positionOfVertex_;
    std::map<std::pair<int, int>, std::vector<int>> snapshotByEnds_;
    SplitPositionArray positions_;
    int namingId_ = 0;
    bool imprinted_ = false, severalAtOnePosition_ = false, missed_ = false, splitterMissedAll_ = false,
         ringVertexRemoved_ = false;
    std::vector<RingEdgeEntry> rings_;
};

}  // namespace curve
