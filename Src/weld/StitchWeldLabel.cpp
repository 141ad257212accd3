// The stitch weld's label: the stitched edges gathered in a group carrying
// the weld attribute with the label text (bead length and pitch, count and
// bead length, or count, bead length and gap), formatted with the linear
// settings of the dimension style the weld's member names. And the test
// case of a stitch weld, written under debug flag 5.
#include <tarnbrook/style_interfaces.h>
#include <tarnbrook/weld_interfaces.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/ComServer.h"
#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "frame/PlatformSurfaces.h"
#include "loft/LoftTestCase.h"
#include "weld/StitchWeld.h"

namespace weld {

namespace {

constexpr int kNumberDecimal = 1, kNumberFraction = 2;
constexpr std::uint8_t kFormatDecimal = 0, kFormatFraction = 1;
// Codes of the label formats; FormatStitchLabelText leaves the text empty for another code and
// still succeeds.
constexpr int kLabelPitch = 1, kLabelCount = 2, kLabelCountGap = 3;
// FormatUnit codes of the unit selectors 1 .. 6.
constexpr int kUnitCodes[] = {65, 59, 61, 62, 64, 65};
// Without this debug flag JMStitchWeldGenerateATPInputs returns before it creates a file.
constexpr int kJournalFlag = 5;
constexpr std::size_t kJournalNameRoom = 260;
// The largest precision code the formats take (2^15 as a denominator).
constexpr int kMostPrecision = 16;

// Owns one BSTR and frees it on scope exit, so the early returns of the label functions need no
// cleanup. Keep it a local that is not copied: a copy would hold the same pointer and free it a
// second time.
struct BstrHolder {
    BSTR s = nullptr;
    ~BstrHolder() {
        if (s) SysFreeString(s);
    }
};

std::string Narrow(BSTR s) {
    std::string out;
    if (!s) return out;
    for (const OLECHAR* c = s; *c; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
    return out;
}

}  // namespace

// Turns the style bytes into one number format and builds the text from lengths written with it.
// It needs no document or member object, so it can be called with a hand-made style.
HRESULT FormatStitchLabelText(const StitchLabelStyle& style, int edgeCount, int format, double bead, double gap,
                              std::string* text) {
    if (!text) return E_POINTER;
    // Zero-initialised, so a numberKind other than 1 or 2 leaves kind 0, which is the decimal
    // format, with no decimal places.
    tagUomFormat number{};
    if (style.numberKind == kNumberDecimal) {
        number.kind = kFormatDecimal;
        // code 1 gives one place, code c gives c - 2 (never fewer than none)
        const int code = std::min<int>(style.decimalCode, kMostPrecision);
        // Code 5 gives 3 places, codes 0 and 2 give none, and 200 is first cut to 16 and gives 14.
        number.decimals = static_cast<std::uint8_t>(code == 1 ? 1 : std::max(0, code - 2));
    } else if (style.numberKind == kNumberFraction) {
        number.kind = kFormatFraction;
        const int code = std::min<int>(style.fractionCode, kMostPrecision);
        // Code 4 gives 1 << 3 = 8, so eighths; codes 0 and 1 give 1. The cut to 16 matters here:
        // code 17 would give 65536, which does not fit the 16-bit denominator.
        number.denominator = static_cast<std::uint16_t>(code <= 1 ? 1 : 1 << (code - 1));
    }
    number.settings = style.formatByte;
    // The selector counts from 1 and the table from 0: selector 3 reads entry 2, which is 61. The
    // range test keeps 0 or 7 from indexing outside the table; they give unit 0.
    const int unit = style.unitSelector >= 1 && style.unitSelector <= 6 ? kUnitCodes[style.unitSelector - 1] : 0;
    std::string b, p, g;
    // Cleared before any formatting, so a failed FormatLength or an unknown format leaves an empty
    // text and no remains of the caller's string.
    text->clear();
    switch (format) {
        case kLabelPitch: {
            HRESULT hr = pf::FormatLength(bead, unit, number, &b);
            // The second number is the pitch, bead plus gap: a bead of 50 with a gap of 100
            // formats the lengths 50 and 150. The sum is formatted as one value, so it is rounded
            // once.
            if (SUCCEEDED(hr)) hr = pf::FormatLength(bead + gap, unit, number, &p);
            if (FAILED(hr)) return hr;
            *text = b + "-" + p;
            return S_OK;
        }
        case kLabelCount: {
            HRESULT hr = pf::FormatLength(bead, unit, number, &b);
            if (FAILED(hr)) return hr;
            *text = pf::FormatCount(edgeCount) + "X" + b;
            return S_OK;
        }
        case kLabelCountGap: {
            HRESULT hr = pf::FormatLength(bead, unit, number, &b);
            // Here the gap stands alone and not as a pitch: a bead of 50 with a gap of 100 formats
            // 50 and, in brackets, 100.
            if (SUCCEEDED(hr)) hr = pf::FormatLength(gap, unit, number, &g);
            if (FAILED(hr)) return hr;
            *text = pf::FormatCount(edgeCount) + "X" + b + "(" + g + ")";
            return S_OK;
        }
        default:
            return S_OK;
    }
}

HRESULT JMFormatStitchWeldLabel(int edgeCount, const std::string& styleName, int format, const StitchSettings& s,
                                IUnknown* member, std::string* text) {
    if (!member || !text) return E_FAIL;
    BstrHolder name;
    name.s = pf::AllocString(styleName.c_str());
    if (!name.s) return E_FAIL;
    ComPtr<IUnknown> document;
    if (FAILED(DynImport_JMGetDocument(member, IID_IUnknown, document.AsOut())) || !document) return E_FAIL;
    ComPtr<IJStyleManager> manager;
    if (FAILED(pf::GetStyleManager(document.Get(), manager.ReleaseAndGetAddressOf())) || !manager) return E_FAIL;
    ComPtr<IUnknown> style;
    // The result code is not looked at; a null style is what decides. A name that yields no style
    // leads to the default style, and only when that is absent too does the label fail.
    manager->GetStyle(name.s, IJStyle::iid, style.ReleaseAndGetAddressOf());
    if (!style && (FAILED(manager->GetDefaultStyle(IJStyle::iid, style.ReleaseAndGetAddressOf())) || !style))
        return E_FAIL;
    ComPtr<IJDimensionStyle> dimension;
    if (FAILED(pf::QueryAs(style.Get(), &dimension)) || !dimension) return E_FAIL;
    DimensionStyleSettings settings{};
    HRESULT hr = dimension->GetSettings(&settings);
    if (FAILED(hr)) return hr;
    StitchLabelStyle label;
    label.numberKind = settings.bytes[kDimStyleNumberKind];
    label.unitSelector = settings.bytes[kDimStyleUnitSelector];
    label.decimalCode = settings.bytes[kDimStyleDecimalCode];
    label.fractionCode = settings.bytes[kDimStyleFractionCode];
    label.formatByte = settings.bytes[kDimStyleFormatByte];
    HRESULT made = FormatStitchLabelText(label, edgeCount, format, s.bead, s.gap, text);
    // On success the code of GetSettings is handed on, so a success code other than S_OK from it
    // reaches the caller.
    return FAILED(made) ? made : hr;
}

HRESULT JMCreateStitchWeldLabelAttribute(int beadBody, const StitchSettings& settings, IUnknown* member) {
    const int attdef = pf::WeldAttdef();
    if (!attdef) return E_FAIL;
    std::vector<int> edges;
    // Finds the edges by the label that JMProcessSkipPaths put on them, so this must run after the
    // paths are stitched. No labelled edge is a failure, since there would be nothing to group.
    if (pf::AskLabelledEntities(beadBody, kStitchedEdgeLabel, edges) != 0 || edges.empty()) return E_FAIL;
    int group = 0;
    if (pf::GroupCreate(edges, &group) != 0 || !group) return E_FAIL;
    int attrib = 0;
    if (pf::AttribCreateEmpty(group, attdef, &attrib) != 0 || pf::AttribSetInts(attrib, 0, {0}) != 0) return E_FAIL;
    ComPtr<IJWeldMemberPart> part;
    if (!member || FAILED(pf::QueryAs(member, &part)) || !part) return E_FAIL;
    BstrHolder style, second;
    int flag = 0;
    HRESULT hr = part->GetLabelStyle(&style.s, &second.s, &flag);
    if (FAILED(hr)) return hr;
    std::string text;
    // The count in the text is the number of labelled edges found, not the number of skip paths.
    hr = JMFormatStitchWeldLabel(static_cast<int>(edges.size()), Narrow(style.s), settings.format, settings, member,
                                 &text);
    if (FAILED(hr)) return hr;
    // Fields 1 and 2 both receive the whole text; field 0 was set to the integer 0 above.
    if (pf::AttribSetString(attrib, 1, text.c_str()) != 0 || pf::AttribSetString(attrib, 2, text.c_str()) != 0)
        return E_FAIL;
    return hr;
}

// ---- the test case ----------------------------------------------------------------------

void JMStitchWeldGenerateATPInputs(int count, const SkipPathRecord* records, const StitchSettings& s) {
    if (!pf::DebugFlag(kJournalFlag) || count <= 0 || !records) return;
    const char* prefix = s.type == kStitchGaps ? "Stitch" : s.type == kStitchOffsetGaps ? "StitchOffset" : "Offset";
    char name[kJournalNameRoom] = {};
    if (!QX_ATP_GetUniqueFilename(nullptr, prefix, name)) return;
    const std::string base = name;
    const std::string transmit = base + ".kxt";
    std::FILE* t = pf::CreateDiagnosticFile(transmit.c_str());
    if (!t) return;
    std::fclose(t);
    // Only the body of the first record is written. The input file comes after this succeeded, so
    // it does not name a body that could not be transmitted.
    if (pf::TransmitDiagnosticBodies({records[0].beadBody}, transmit) != 0) {
        pf::ReportError(E_FAIL, "the bead could not be transmitted", "SkpWldUtil", __LINE__,
                        "JMStitchWeldGenerateATPInputs");
        return;
    }
    std::FILE* f = pf::RewriteDiagnosticFile((base + ".in").c_str());
    if (!f) return;
    // Entities are written by identifier. A zero tag, such as an absent start vertex, or a failed
    // query is written as -1.
    auto id = [](int entity) {
        int v = -1;
        if (entity && pf::AskIdentifier(entity, &v) != 0) v = -1;
        return entity ? v : -1;
    };
    std::fprintf(f, "base_body: bodies\\%s\n", transmit.c_str());
    std::fprintf(f, "StitchType: %s\n", prefix);
    std::fprintf(f, "NumberOfSkipPaths: %d\n", count);
    std::fprintf(f, "SkipPaths: \n");
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < records[i].pathEdges.Count(); ++k) std::fprintf(f, "%d\t", id(records[i].pathEdges[k]));
        // The -1 ends the row of a path: edges with identifiers 12 and 15 give "12", "15", "-1". A
        // path without edges gives a lone -1, which keeps the rows in step with the per-path lists
        // below.
        std::fprintf(f, "%d\n", -1);
    }
    std::fprintf(f, "SkipVertices: \n");
    for (int i = 0; i < count; ++i) std::fprintf(f, "%d\n", id(records[i].startVertex));
    std::fprintf(f, "OrientingEdges: \n");
    for (int i = 0; i < count; ++i) std::fprintf(f, "%d\n", id(records[i].orientingEdge));
    std::fprintf(f, "Sides: \n");
    for (int i = 0; i < count; ++i) std::fprintf(f, "%d\n", records[i].side);
    std::fprintf(f, "StartOffsetLength: %f\nEndOffsetLength: %f\nBeadLength: %f\nGapLength: %f\n", s.startOffset,
                 s.endOffset, s.bead, s.gap);
    std::fprintf(f, "\n\n\n\n\n[COMMENTS]\n\n");
    // The adjacent literals join into one format with four %s, each filled with the base name.
    // Adding or removing a %s means changing the argument list as well.
    std::fprintf(f,
                 "[ATP#],Active,,Part,Inproc,Other,GMK-Based,STITCHWELD,%s.in,PIRROK.DLL, AutoTestMain,Local,,"
                 "\"TESTS\\STITCHWELD\\INPUT\\%s.in,TESTS\\STITCHWELD\\KNOWNRES\\%s.rst,TESTS\\BODIES\\\","
                 "\"TESTS\\STITCHWELD\\OUTPUT\\%s.out,TEMP\\stitchweld.log\"\n",
                 base.c_str(), base.c_str(), base.c_str(), base.c_str());
    std::fclose(f);
}

}  // namespace weld
