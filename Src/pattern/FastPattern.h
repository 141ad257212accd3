// The fast pattern and the fast mirror: the faces that parent features
// made on the part body copied to every occurrence in one kernel call,
// each copy named after its seed face and its occurrence.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cstdint>
#include <vector>

// The bind function of the copies' names.
inline constexpr const char* kFastPatternBindFunction = "JMFastPatternBindFunc";
// The occurrence index of every copy of a fast mirror.
inline constexpr int kFastMirrorOccurrenceIndex = 1;
// NameFastPatternCopy: named, not named, no room for the key.
inline constexpr int kFastCopyNamed = 0;
inline constexpr int kFastCopyNotNamed = 3;
inline constexpr int kFastCopyNoMemory = 901;

// How one seed face is named: pairs (a[i] name id, b[i] feature id), room
// for kInlinePairs inside the record, grown on demand.
struct PatternInstanceNames {
    static constexpr int kInlinePairs = 10;
    int inlineA[kInlinePairs] = {};
    int inlineB[kInlinePairs] = {};
    std::vector<int> grownA, grownB;
    int* a = inlineA;
    int* b = inlineB;
    int n = 0;
    int capacity = kInlinePairs;

    PatternInstanceNames() = default;
    PatternInstanceNames(const PatternInstanceNames&) = delete;
    PatternInstanceNames& operator=(const PatternInstanceNames&) = delete;
    // Fills the pairs of the seed face (S_OK, E_OUTOFMEMORY or the naming
    // service's failure).
    HRESULT Fill(int seedFace, IUnknown* domain);
};

// The key of a copy's bound name: byte 1, the occurrence index, n, then the
// n pairs (a, b), all little-endian int32: 9 + 8n bytes.
std::vector<std::uint8_t> FastPatternCopyKey(int occurrenceIndex, const PatternInstanceNames& names);

// Names the copied face after its seed: its names removed, then one bound
// name under kFastPatternBindFunction keyed by FastPatternCopyKey.
int NameFastPatternCopy(int seedFace, int copiedFace, int occurrenceIndex, const PatternInstanceNames* names,
                        int featureId, IUnknown* domain, int targetBody);

extern "C" HRESULT JMFastPatternFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* spare);
extern "C" HRESULT JMFastMirrorFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                        IUnknown** propertyCopy, void* spare);
