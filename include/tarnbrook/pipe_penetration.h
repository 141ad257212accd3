// The pipe penetration cache: a piping or frame application registers its
// pipes, each with the points where other pipes meet it, and has every pair
// of meeting pipes cut once inside a kernel partition the cache owns. The
// pipe penetration cut itself and the two frame-tube variants are plain
// functions of the library.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

// Where another pipe meets this one: the other pipe's persistent id and the
// penetration point (unset: 1e30 in every coordinate).
struct PipeCacheObjectPenetrationInfo {
    unsigned long id;
    tagGPosition point;

    PipeCacheObjectPenetrationInfo();
    PipeCacheObjectPenetrationInfo(unsigned long id, const tagGPosition& point);
};

namespace tarnbrook {

// The library's own pair; only the pair of two penetration infos is defined.
template <class A, class B>
struct pair;

template <>
struct pair<PipeCacheObjectPenetrationInfo, PipeCacheObjectPenetrationInfo> {
    PipeCacheObjectPenetrationInfo first;
    PipeCacheObjectPenetrationInfo second;

    pair();
    pair(const PipeCacheObjectPenetrationInfo& a, const PipeCacheObjectPenetrationInfo& b);
    pair(const pair& other);
    // Resets both members to id 0 and the unset point.
    ~pair();
    pair& operator=(const pair& other);
    void swap(pair& other);
};

}  // namespace tarnbrook

using PipePenetrationInfoPair = tarnbrook::pair<PipeCacheObjectPenetrationInfo, PipeCacheObjectPenetrationInfo>;

// The two pipes of one penetration, the one with the smaller id first (the
// second argument first when the ids are equal), and the result of its cut.
class PenetrationPair : public PipePenetrationInfoPair {
public:
    int result;

    PenetrationPair(const PipeCacheObjectPenetrationInfo& a, const PipeCacheObjectPenetrationInfo& b);
    PenetrationPair(const PenetrationPair& other);
    ~PenetrationPair();
    PenetrationPair& operator=(const PenetrationPair& other);
    // By the id of first, then by the id of second.
    bool operator<(const PenetrationPair& other) const;
};

// One pipe of the cache.
class CPenetrationData {
public:
    CPenetrationData();
    explicit CPenetrationData(unsigned long key);
    CPenetrationData(const CPenetrationData& other);
    CPenetrationData& operator=(const CPenetrationData& other);
    ~CPenetrationData();

    // Key, pipe body and feature id 0, no infos; interfaces, axis and error stay.
    void Init();
    // Reads the pipe (IJPipeFeature with the lowest flag set, its persistent
    // id), the member part's naming domain and feature id, the infos and the
    // pipe body's axis. The members set before a failure stay.
    HRESULT Populate(IUnknown* pipe, IUnknown* memberPart, std::vector<PipeCacheObjectPenetrationInfo*> infos,
                     int pipeBody);
    // One pair per non-null info, this pipe's side at the info's point.
    void GetPenetrationPairs(std::set<PenetrationPair>& pairs) const;

    IUnknown* PipeMPartUnknown() const;
    IUnknown* PipeDomainUnknown() const;
    int PipeBody() const;
    unsigned long PipeMPartFeatureId() const;
    const tagGVector& PipeBodyAxis() const;
    int GetPenetrationError() const;
    void SetPenetrationError(int error);
    bool operator<(const CPenetrationData& other) const;

private:
    unsigned long key_;
    int pipeBody_;
    IUnknown* memberPart_;  // one reference held
    IUnknown* domain_;      // one reference held
    unsigned long featureId_;
    tagGVector axis_;
    std::vector<PipeCacheObjectPenetrationInfo*> infos_;  // the infos are the caller's
    int error_;             // 0, or 144 when the cut of one of its pairs failed
};

// The cache: pipes by key and the kernel partition the cuts run in. Copies
// share the partition; the last of them deletes it.
class CPipePenetration {
public:
    CPipePenetration();
    CPipePenetration(const CPipePenetration& other);
    CPipePenetration& operator=(const CPipePenetration& other);
    ~CPipePenetration();

    // Populates a new entry and inserts it under its key; a key already
    // present keeps its entry. A failing population inserts nothing and is
    // returned.
    HRESULT Add(IUnknown* pipe, IUnknown* memberPart, std::vector<PipeCacheObjectPenetrationInfo*> infos, int pipeBody);
    // Cuts every pair of meeting pipes once; a failed cut marks both pipes
    // with 144 and discards its changes. The result of the last bracket.
    HRESULT Calculate();
    HRESULT GetPenetrationError(IUnknown* pipe, int& error);
    // 0 with the body when the pipe is in the cache, 1 otherwise.
    HRESULT GetPenetratedPipeBody(IUnknown* pipe, int& body);
    int GetProcessPartition();

protected:
    void CreateProcessPartition();
    void DeleteProcessPartition();

private:
    std::map<unsigned long, CPenetrationData> pipes_;
    int partition_;
    std::shared_ptr<int> partitionOwner_;  // shared by copies; deletes the partition with the last
};

// An int and an interface pointer holding one reference (for the host's use).
class CLocalBodyInfo {
public:
    int body;
    IUnknown* object;

    CLocalBodyInfo();
    CLocalBodyInfo(const CLocalBodyInfo& other);
    CLocalBodyInfo& operator=(const CLocalBodyInfo& other);
    ~CLocalBodyInfo();
};

extern "C" {

// Builds one cache and destroys it again (a partition with a mark is made
// and deleted): the first use of the kernel calls it.
void CreateAndDestroyPipePenetration();

// Joins two pipes at the point: mitres them when both end there, cuts both
// with a lofted sheet when one ends there and runs into the other.
HRESULT JMCreatePipePenetrationCut(int body1, IUnknown* domain1, unsigned long featureId1, int body2,
                                   IUnknown* domain2, unsigned long featureId2, const tagGPosition& point,
                                   const tagGVector& axis1, const tagGVector& axis2);

// The frame variants: both tubes belong to one feature; the caller names
// the end faces (0: the tube does not end at the joint) and the direction.
HRESULT JMCreateFrameCylinderTubePenetrationCut(IUnknown* domain, unsigned long featureId, int body1,
                                                unsigned long tubeId1, int endFace1, const tagGUnitVector& axis1,
                                                int body2, unsigned long tubeId2, int endFace2,
                                                const tagGUnitVector& axis2, const tagGPosition& point,
                                                const tagGUnitVector& direction);
HRESULT JMGetFrameCylinderTubeCutToolSheet(IUnknown* domain, unsigned long featureId, int body1,
                                           unsigned long tubeId1, int endFace1, const tagGUnitVector& axis1,
                                           int body2, unsigned long tubeId2, int endFace2,
                                           const tagGUnitVector& axis2, const tagGPosition& point,
                                           const tagGUnitVector& direction, int& sheet1, int& sheet2,
                                           int largerFace1, int smallerFace1, int largerFace2, int smallerFace2);

}  // extern "C"

// Result codes of the pipe penetration cut.
inline constexpr HRESULT kPipeNoEndFace = static_cast<HRESULT>(0x807B0080);        // neither pipe ends at the point
inline constexpr HRESULT kPipeMitreSizesDiffer = static_cast<HRESULT>(0x807B0081); // mitre of unequal pipes
inline constexpr HRESULT kPipeBranchTooWide = static_cast<HRESULT>(0x807B0082);    // the branch is wider than the run
inline constexpr int kPipePenetrationFailed = 144;                                // penetration error of a failed cut
