// Records exchanged with the host's relationship engine and the platform
// services: recompute inputs, result records and name-check results.
//
// Field order and types are those of the exchange. Records that hold
// pointers (interface pointers, arrays, texts, lists) are larger than their
// 32-bit form because pointers are 8 bytes here; those without pointers keep
// their exact size, which is asserted.
#pragma once

#include <com/com.h>
#include <coreutil/usertext.h>
#include <entlist/taglist.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// ---- Recompute inputs ----

// Bits of JIDREF::flags.
inline constexpr std::uint32_t AssocArgModified = 0x08000000;      // the input changed
inline constexpr std::uint32_t AssocArgParentFailed = 0x02000000;  // the input's own recompute failed
inline constexpr std::uint32_t AssocArgForceCompute = 0x00100000;  // input 0: recompute regardless
// Tested together with AssocArgForceCompute on input 0 by the pattern
// functions only.
inline constexpr std::uint32_t AssocArgPatternForce = 0x00080000;

// A typed reference to one host object.
struct JIDREF {
    IUnknown* object;    // null: the input is absent
    IID iid;             // the IID under which the object is referenced
    std::uint32_t flags; // AssocArg* bits
};

// One input of a recompute function: a single reference, or a list of them.
struct AssocArg {
    std::int32_t engineWord0;  // the engine's; never read
    std::int32_t engineWord1;  // the engine's; never read
    union {
        JIDREF ref;
        struct {
            std::int32_t count;
            JIDREF* elements;
        } list;
    };
};

// ---- Results ----

// Naming modes of FeatureResultBody::namingMode.
enum : std::uint8_t {
    kNamingNone = 0,
    kNamingFeatureId = 1,     // namingValue.namingId is the feature's naming id
    kNamingBodyIdentity = 2,  // namingValue.namingRecord: naming record or identity text of a copied body
    kNamingPairedEntity = 4,  // namingValue.pairedTag: a second tag paired with the result entity
};

// The result record a recompute posts (an array of them). Construction zeroes
// every field, constructs an empty entity list and sets the GUID to GUID_NULL;
// destruction frees the int array and the list.
struct FeatureResultBody {
    std::int32_t resultEntity;  // kernel tag; 0 when nothing was made
    std::int32_t resultKind;    // ResultKind
    std::uint8_t namingMode;
    union {
        std::int32_t namingId;
        const void* namingRecord;  // kept alive by the caller until the posting returns
        std::int32_t pairedTag;
    } namingValue;
    TAG_LIST entities;
    // Int array in the growable-array layout: data (array new), size,
    // capacity, growth step.
    std::int32_t* intData;
    std::int32_t intSize;
    std::int32_t intCapacity;
    std::int32_t intGrowBy;
    std::int32_t namingRecordValue;  // kNamingBodyIdentity: the owner id
    const char* fixupRoutine;        // kNamingBodyIdentity: the host's fix-up routine
    std::uint8_t identityFlag;       // kNamingBodyIdentity: 1
    GUID guid;                       // always GUID_NULL

    FeatureResultBody() { Zero(); }
    ~FeatureResultBody() { delete[] intData; }
    FeatureResultBody(const FeatureResultBody& o) { CopyFrom(o); }
    FeatureResultBody& operator=(const FeatureResultBody& o) {
        if (this != &o) {
            delete[] intData;
            CopyFrom(o);
        }
        return *this;
    }

    void SetNamingId(std::int32_t id) {
        namingMode = kNamingFeatureId;
        namingValue.namingId = id;
    }
    // The body-identity form: a naming record or identity text (such as
    // "%d+%d" of the feature's naming id and the source body's feature id),
    // the owner id and the name of the host routine that fixes the ids up
    // ("QXMirrorConstructionBodyIdFixup", "QXPatternConstructionBodyIdFixup").
    void SetBodyIdentity(const void* record, std::int32_t ownerId, const char* fixup) {
        namingMode = kNamingBodyIdentity;
        namingValue.namingRecord = record;
        namingRecordValue = ownerId;
        fixupRoutine = fixup;
        identityFlag = 1;
    }
    void SetPairedEntity(std::int32_t tag) {
        namingMode = kNamingPairedEntity;
        namingValue.pairedTag = tag;
    }

private:
    void Zero() {
        resultEntity = 0;
        resultKind = 0;
        namingMode = kNamingNone;
        namingValue.namingRecord = nullptr;
        entities.Destroy();
        intData = nullptr;
        intSize = intCapacity = intGrowBy = 0;
        namingRecordValue = 0;
        fixupRoutine = nullptr;
        identityFlag = 0;
        guid = GUID_NULL;
    }
    void CopyFrom(const FeatureResultBody& o) {
        Zero();
        resultEntity = o.resultEntity;
        resultKind = o.resultKind;
        namingMode = o.namingMode;
        namingValue = o.namingValue;
        entities = o.entities;
        std::int32_t cap = o.intCapacity > o.intSize ? o.intCapacity : o.intSize;
        if (o.intData && cap > 0) {
            intData = new std::int32_t[static_cast<std::size_t>(cap)];
            std::memcpy(intData, o.intData, sizeof(std::int32_t) * static_cast<std::size_t>(o.intSize > 0 ? o.intSize : 0));
            intSize = o.intSize;
            intCapacity = cap;
        }
        intGrowBy = o.intGrowBy;
        namingRecordValue = o.namingRecordValue;
        fixupRoutine = o.fixupRoutine;
        identityFlag = o.identityFlag;
        guid = o.guid;
    }
};

// ---- Name checks ----

// One name of a checked item. Owns its byte buffer.
struct NmCheckResultName {
    std::int32_t nameId = 0;
    GUserText first;
    std::uint8_t* buffer = nullptr;  // array new
    std::int32_t length = 0;         // bytes in buffer
    GUserText second;

    NmCheckResultName() = default;
    ~NmCheckResultName() { delete[] buffer; }
    NmCheckResultName(const NmCheckResultName& o) : nameId(o.nameId), first(o.first), second(o.second) {
        CopyBuffer(o);
    }
    NmCheckResultName& operator=(const NmCheckResultName& o) {
        if (this != &o) {
            nameId = o.nameId;
            first = o.first;
            second = o.second;
            delete[] buffer;
            buffer = nullptr;
            CopyBuffer(o);
        }
        return *this;
    }
    // Back to the constructed state; the buffer is freed.
    void Clear() {
        nameId = 0;
        first.Empty();
        second.Empty();
        delete[] buffer;
        buffer = nullptr;
        length = 0;
    }

private:
    void CopyBuffer(const NmCheckResultName& o) {
        length = 0;
        if (o.buffer && o.length > 0) {
            buffer = new std::uint8_t[static_cast<std::size_t>(o.length)];
            std::memcpy(buffer, o.buffer, static_cast<std::size_t>(o.length));
            length = o.length;
        }
    }
};

// One checked item: its names, the entities it concerns and whether it
// passed (valid 0: the feature fails with the naming error).
struct NmCheckResultItem {
    std::int32_t value0 = 0;  // the naming service's
    std::int32_t value1 = 0;  // the naming service's
    std::vector<NmCheckResultName> names;
    TAG_LIST entities;
    std::uint8_t valid = 0;

    void Clear() {
        value0 = value1 = 0;
        names.clear();
        entities.Destroy();
        valid = 0;
    }
};

// The result of a name check: items[0 .. count-1].
struct NmCheckResult {
    NmCheckResultItem* items = nullptr;
    std::int32_t count = 0;
};
