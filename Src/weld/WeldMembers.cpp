// Member parts of the weld features, the face-set records of the fillet
// weld and the common weld frame.
#include "weld/WeldMembers.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <string>

#include "frame/Platform.h"
#include "frame/PlatformWeld.h"

namespace weld {

namespace {

// A member text as UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf8(const char16_t* text, int units) {
    std::string out;
    // Stops at the first NUL or after units, so a text that fills its field without a terminator
    // is still read whole and never beyond it.
    for (int i = 0; i < units && text[i] != u'\0'; ++i) {
        char32_t c = text[i];
        // The i + 1 < units test keeps the look-ahead inside the field; a high surrogate in the
        // last unit falls through to the U+FFFD branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, which the last
            // branch below writes as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is consumed here; otherwise the next pass would take it for an unpaired
            // surrogate and add a U+FFFD.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

// An entry is appended only after both its identifier and its data have been read, so on failure
// the list still holds the elements before the failing one. featureError is left untouched on
// success.
HRESULT ReadWeldMemberParts(const JIDREF* elements, int count, const WeldMemberReadRules& rules,
                            WeldMemberPartList& list, int* featureError) {
    for (int i = 0; i < count; ++i) {
        const JIDREF& ref = elements[i];
        WeldMemberPartEntry entry;
        const int afterObject = rules.errorAfterObject;
        if (!ref.object) {
            *featureError = kWeldErrorMemberMissing;
            return E_FAIL;
        }
        ComPtr<IJWeldMemberObject> member;
        void* p = nullptr;
        // The element is queried for the iid it carries itself, and the cast below takes the
        // pointer as IJWeldMemberObject unchecked, so the iid has to name that interface.
        if (FAILED(ref.object->QueryInterface(ref.iid, &p)) || !p) {
            *featureError = afterObject ? afterObject : kWeldErrorMemberMissing;
            return E_FAIL;
        }
        // Attach takes over the reference that QueryInterface added, so the member is released
        // once on every way out of this pass.
        member.Attach(static_cast<IJWeldMemberObject*>(p));
        ComPtr<IJWeldMemberPart> part;
        if (FAILED(pf::QueryAs(ref.object, &part)) || !part) {
            *featureError = afterObject ? afterObject : kWeldErrorMemberMissing;
            return E_FAIL;
        }
        HRESULT hr = member->GetIdentifier(&entry.identifier);
        if (SUCCEEDED(hr)) hr = part->GetData(&entry.data);
        if (FAILED(hr)) {
            *featureError = afterObject ? afterObject : kWeldErrorMemberUnread;
            return hr;
        }
        // Has to follow GetIdentifier, which fills the same identifier; the other ints stay as the
        // member gave them.
        entry.identifier.values[0] = rules.weldCode;
        entry.flag = 1;
        if (rules.clearValue) entry.data.value = 0.0;
        list.push_back(entry);
    }
    return S_OK;
}

HRESULT JMWriteWeldMemberPartLabels(int bead, WeldMemberPartList members, int namingId) {
    const int label = pf::GetAttdef(pf::Attdef::Label);
    if (!label) return S_OK;
    // Only a negative result counts as failure here; positive ones go on.
    if (int r = pf::PrepareWeldLabels(bead); r < 0) return r;
    if (HRESULT hr = pf::StampNamesWithFeature(bead, namingId, 2); FAILED(hr)) return hr;
    std::vector<int> attribs;
    // The label attributes lead to the entities that carry them: their owners are gathered into
    // one group, and every member's record is written on that group.
    if (pf::PartAskAllAttribs(bead, label, attribs) != 0) return E_FAIL;
    std::vector<int> owners;
    owners.reserve(attribs.size());
    for (int a : attribs) {
        int owner = 0;
        if (pf::AttribAskOwner(a, &owner) != 0) return E_FAIL;
        owners.push_back(owner);
    }
    int group = 0;
    if (pf::GroupCreate(owners, &group) != 0 || !group) return E_FAIL;
    // The index ties a record to its member's place in the input order. The first negative result
    // ends the loop, with the records of lower index already written.
    for (std::size_t j = 0; j < members.size(); ++j)
        if (const int r = WriteMemberLabelRecord(group, static_cast<int>(j), members[j]); r < 0) return r;
    return S_OK;
}

int WriteMemberLabelRecord(int group, int index, const WeldMemberPartEntry& e) {
    std::vector<int> ints(e.data.ints, e.data.ints + kWeldMemberInts);
    // The trailing ints follow the main ones in a single array, so trailing int k lands at
    // position kWeldMemberInts + k.
    ints.insert(ints.end(), e.data.trailing, e.data.trailing + kWeldMemberTrailingInts);
    std::vector<std::string> texts;
    // Each text has its own field length, hence the unit count asked per index.
    for (int t = 0; t < kWeldMemberTexts; ++t) texts.push_back(Utf8(e.data.Text(t), WeldMemberPartData::TextUnits(t)));
    return pf::WriteWeldLabelRecord(group, index, e.identifier.values, e.flag, ints, e.data.value, texts);
}

WeldFaceSetInput::~WeldFaceSetInput() { DeleteSheets(); }

void WeldFaceSetInput::DeleteSheets() {
    for (int i = 0; i < sheets.Count(); ++i)
        if (sheets[i]) pf::DeleteIfAlive(sheets[i]);
    // Emptying the list lets the destructor run after an earlier call without deleting the same
    // tags again.
    sheets.Purge();
}

HRESULT JMFillWeldFaceSetInput(WeldFaceSetInput& record, IUnknown* element) {
    ComPtr<IJTopoProxy> proxy;
    HRESULT hr = pf::QueryAs(element, &proxy);
    if (FAILED(hr)) return hr;
    if (!proxy) return E_FAIL;
    std::vector<int> entities;
    hr = pf::AskSelectionEntities(proxy.Get(), entities);
    for (int e : entities)
        if (e) record.faces.Add(e);
    // a proxy that resolves to nothing is refused as such
    if (record.faces.IsEmpty()) return E_FAIL;
    // Checked only after the faces: a failed call that gave no face returns E_FAIL, while one that
    // gave some returns its own status and leaves those faces in the record.
    if (FAILED(hr)) return hr;
    hr = pf::AskOwningFeature(proxy.Get(), record.feature.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    // A call can succeed and still give no feature; the domain below is asked of it, so null stops
    // here.
    if (!record.feature) return E_FAIL;
    hr = pf::GetFeatureDomain(record.feature.Get(), record.domain.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    return record.domain ? S_OK : E_FAIL;
}

// countMismatchError keeps its default here, whereas the weld part builds its own options and sets
// it to 137.
tb::frame::RecomputeOptions WeldFrameOptions(const char* function, int inputCount, const char* debugName) {
    tb::frame::RecomputeOptions o;
    o.function = function;
    o.inputCount = inputCount;
    o.readInput1 = false;
    o.input0QueryError = kWeldErrorFeature;
    o.resultKind = kWeldResultKind;
    o.recordNamingId = true;
    o.nameResult = true;
    o.debugName = debugName;
    o.postFlags = kWeldPostFlags;
    return o;
}

HRESULT WeldRecomputeFrame::ReadMemberParts(int index, bool required, const WeldMemberReadRules& rules) {
    int n = 0;
    JIDREF* elements = List(index, &n);
    // An optional list that is absent or empty succeeds and leaves members_ as it was.
    if (!elements || n <= 0) return required ? Fail(kWeldErrorMemberMissing) : S_OK;
    int error = 0;
    HRESULT hr = ReadWeldMemberParts(elements, n, rules, members_, &error);
    // Copied only on failure, so a successful read does not replace a feature error set earlier
    // with 0.
    if (FAILED(hr)) featureError_ = error;
    return hr;
}

}  // namespace weld
