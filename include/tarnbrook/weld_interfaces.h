// The host's weld member objects: the records a weldment hands the weld
// features for every member part, and the interfaces that give them.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <cstddef>
#include <cstdint>

// Slots of a weld interface this library never calls.
#define TB_WELD_RESERVED_SLOT(n) \
    virtual HRESULT Reserved##n() { return E_NOTIMPL; }

// The host's four-int reference to a member part. A weld feature overwrites
// the first int with its own weld code; the other three are the host's.
struct WeldMemberPartIdentifier {
    std::int32_t values[4] = {0, 0, 0, 0};
};
static_assert(sizeof(WeldMemberPartIdentifier) == 16);

// Text fields of a member record, in UTF-16 code units (terminator included).
inline constexpr int kWeldMemberTextUnits = 256;
inline constexpr int kWeldMemberLongTextUnits = 513;
inline constexpr int kWeldMemberInts = 14;
inline constexpr int kWeldMemberLeadingTexts = 8;
inline constexpr int kWeldMemberTrailingTexts = 7;
inline constexpr int kWeldMemberTrailingInts = 2;
// Every text of the record: the eight leading ones, the long one, the seven
// trailing ones.
inline constexpr int kWeldMemberTexts = kWeldMemberLeadingTexts + 1 + kWeldMemberTrailingTexts;

// The host's description of a member part. The library never interprets it:
// it copies it and hands it on. Copies stop at a text's terminator and at
// the end of its field, and always leave the destination terminated; an
// empty source text only clears the destination's first code unit.
struct WeldMemberPartData {
    std::int32_t ints[kWeldMemberInts];
    double value;
    char16_t texts[kWeldMemberLeadingTexts][kWeldMemberTextUnits];
    char16_t longText[kWeldMemberLongTextUnits];
    char16_t moreTexts[kWeldMemberTrailingTexts][kWeldMemberTextUnits];
    std::int32_t trailing[kWeldMemberTrailingInts];

    WeldMemberPartData() : ints{}, value(0.0), texts{}, longText{}, moreTexts{}, trailing{} {}
    WeldMemberPartData(const WeldMemberPartData& other) : WeldMemberPartData() { CopyFrom(other); }
    WeldMemberPartData& operator=(const WeldMemberPartData& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~WeldMemberPartData() = default;

    // Text i of 0 .. kWeldMemberTexts - 1 (the long text is 8) and its size
    // in code units.
    char16_t* Text(int i) {
        return const_cast<char16_t*>(static_cast<const WeldMemberPartData*>(this)->Text(i));
    }
    const char16_t* Text(int i) const {
        if (i < kWeldMemberLeadingTexts) return texts[i];
        if (i == kWeldMemberLeadingTexts) return longText;
        return moreTexts[i - kWeldMemberLeadingTexts - 1];
    }
    static constexpr int TextUnits(int i) {
        return i == kWeldMemberLeadingTexts ? kWeldMemberLongTextUnits : kWeldMemberTextUnits;
    }

    // Copies a text into a field of `units` code units: up to the source's
    // terminator or the field's last unit, the destination always ending in
    // a terminator. An empty source clears only the first unit.
    static void CopyText(char16_t* to, const char16_t* from, int units) {
        int i = 0;
        for (; i < units - 1 && from[i] != u'\0'; ++i) to[i] = from[i];
        to[i] = u'\0';
    }

private:
    void CopyFrom(const WeldMemberPartData& other) {
        for (int i = 0; i < kWeldMemberInts; ++i) ints[i] = other.ints[i];
        value = other.value;
        for (int i = 0; i < kWeldMemberTrailingInts; ++i) trailing[i] = other.trailing[i];
        for (int t = 0; t < kWeldMemberTexts; ++t) CopyText(Text(t), other.Text(t), TextUnits(t));
    }
};
static_assert(offsetof(WeldMemberPartData, value) == 56);
static_assert(offsetof(WeldMemberPartData, texts) == 64);
static_assert(offsetof(WeldMemberPartData, longText) == 64 + 8 * 512);
static_assert(offsetof(WeldMemberPartData, moreTexts) == 64 + 8 * 512 + 1026);
static_assert(offsetof(WeldMemberPartData, trailing) == 64 + 8 * 512 + 1026 + 7 * 512 + 2);
static_assert(sizeof(WeldMemberPartData) == 8784);

// The interface a member object is referenced under (the IID its reference
// names); slot 3 gives the member's identifier.
struct IJWeldMemberObject : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e900");
    virtual HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) = 0;  // 3
};

// The member part's record.
struct IJWeldMemberPart : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e901");
    TB_WELD_RESERVED_SLOT(3)
    virtual HRESULT GetData(WeldMemberPartData* data) = 0;  // 4
    TB_WELD_RESERVED_SLOT(5)
    // The name of the dimension style for the weld's labels, a second text
    // and an int (both unused by the library).
    virtual HRESULT GetLabelStyle(BSTR* style, BSTR* second, int* flag) {  // 6
        (void)style;
        (void)second;
        (void)flag;
        return E_NOTIMPL;
    }
};

// ---- the weld part: an assembly member copied into a weldment ----------------------

// The assembly member a weld part is made from (input 1 of the weld part).
struct IJWeldPartMember : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e910");
    // Further interfaces of the member (IJMemberOccurrence, IJOleLink); a
    // reference is added.
    virtual HRESULT GetMemberInterface(REFIID iid, void** out) = 0;  // 3
    TB_WELD_RESERVED_SLOT(4)
    TB_WELD_RESERVED_SLOT(5)
    TB_WELD_RESERVED_SLOT(6)
    // The member's own transform: where its part sits in the member.
    virtual HRESULT GetMemberTransform(GTransform* transform) = 0;  // 7
};

// The member's occurrence in the assembly.
struct IJMemberOccurrence : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e911");
    TB_WELD_RESERVED_SLOT(3)
    TB_WELD_RESERVED_SLOT(4)
    TB_WELD_RESERVED_SLOT(5)
    TB_WELD_RESERVED_SLOT(6)
    TB_WELD_RESERVED_SLOT(7)
    TB_WELD_RESERVED_SLOT(8)
    TB_WELD_RESERVED_SLOT(9)
    TB_WELD_RESERVED_SLOT(10)
    TB_WELD_RESERVED_SLOT(11)
    TB_WELD_RESERVED_SLOT(12)
    TB_WELD_RESERVED_SLOT(13)
    TB_WELD_RESERVED_SLOT(14)
    TB_WELD_RESERVED_SLOT(15)
    TB_WELD_RESERVED_SLOT(16)
    TB_WELD_RESERVED_SLOT(17)
    TB_WELD_RESERVED_SLOT(18)
    TB_WELD_RESERVED_SLOT(19)
    TB_WELD_RESERVED_SLOT(20)
    TB_WELD_RESERVED_SLOT(21)
    TB_WELD_RESERVED_SLOT(22)
    TB_WELD_RESERVED_SLOT(23)
    TB_WELD_RESERVED_SLOT(24)
    TB_WELD_RESERVED_SLOT(25)
    // The member part's kernel body (what and options are the host's).
    virtual HRESULT GetMemberBody(int what, int options, int* body) = 0;  // 26
};

// The source a weld part's member comes from (input 2 of the weld part).
struct IJWeldPartSource : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e912");
    TB_WELD_RESERVED_SLOT(3)
    TB_WELD_RESERVED_SLOT(4)
    TB_WELD_RESERVED_SLOT(5)
    TB_WELD_RESERVED_SLOT(6)
    // The source's state: 1 when it is known but not loaded; *value a block
    // of the task allocator (CoTaskMemFree), or null.
    virtual HRESULT GetSourceState(int reserved, void** value) = 0;  // 7
    TB_WELD_RESERVED_SLOT(8)
    TB_WELD_RESERVED_SLOT(9)
    // The object that sets the assembly context (a reference is added).
    virtual HRESULT GetContextObject(int reserved, REFIID iid, void** object) = 0;  // 10
    TB_WELD_RESERVED_SLOT(11)
    TB_WELD_RESERVED_SLOT(12)
    TB_WELD_RESERVED_SLOT(13)
    TB_WELD_RESERVED_SLOT(14)
    TB_WELD_RESERVED_SLOT(15)
    TB_WELD_RESERVED_SLOT(16)
    TB_WELD_RESERVED_SLOT(17)
    // Nonzero when the source cannot be reached.
    virtual int IsUnavailable() = 0;  // 18
};

// The assembly context as the assembly data reads it: for a member named by
// its roadmap, where it occurs and the body of its part data.
struct ReObjectKey;
struct IJAssemblyContext : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e913");
    // The occurrence matrix (row-vector form).
    virtual HRESULT GetOccurrenceMatrix(const ReObjectKey* roadmap, tagG4x4* matrix) = 0;  // 3
    // The body of the member's part data: S_FALSE with 0 when the member
    // has no part data.
    virtual HRESULT GetPartDataBody(const ReObjectKey* roadmap, int* body) = 0;  // 4
};

// The bodies of a member part as the part services find them: the member's
// body, its further body (0 when none) and its further bodies. The part
// services hand out copies of them.
struct IJMemberPartBodies : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e914");
    virtual HRESULT GetPartBody(int* body) = 0;         // 3
    virtual HRESULT GetFurtherBody(int* body) = 0;      // 4
    // Up to capacity bodies; *count how many there are.
    virtual HRESULT GetFurtherBodies(int capacity, int* bodies, int* count) = 0;  // 5
};
