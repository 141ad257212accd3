// The stitch weld recompute's pieces: its settings and feature errors, the
// records of its paths, the per-path driver, the label attribute with its
// text, and the test-case journal.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

#include <cstdint>
#include <memory>
#include <string>

#include "weld/SkipPath.h"

namespace weld {

// Feature errors of the stitch weld.
inline constexpr int kStitchStartingError = 137;      // posted when no other code was set
inline constexpr int kStitchStartMissing = 3150;      // input 3, or a start vertex not one entity
inline constexpr int kStitchStartOffsetMissing = 3151;
inline constexpr int kStitchEndOffsetMissing = 3152;
inline constexpr int kStitchBeadMissing = 3153;
inline constexpr int kStitchGapMissing = 3154;
inline constexpr int kStitchPathMissing = 3155;       // no path, no single bead body, no path entity
inline constexpr int kStitchListsDiffer = 3156;       // input 5 missing, lists 2 to 5 of different lengths
inline constexpr int kStitchSomeFailed = 3157;        // some paths failed, others were stitched
inline constexpr int kStitchEndFits = 3158;           // the path is too short for its offsets ...
inline constexpr int kStitchStartFits = 3159;
inline constexpr int kStitchOffsetsTooLong = 3160;
inline constexpr int kStitchGapFits = 3161;           // ... or for bead and gap
inline constexpr int kStitchBeadFits = 3162;
inline constexpr int kStitchBeadGapTooLong = 3163;
inline constexpr int kStitchNothingStitched = 3164;   // no path stitched; the body not named

// The values of a stitch weld.
struct StitchSettings {
    int type = 0;
    int format = 0;
    double startOffset = 0.0, endOffset = 0.0, bead = 0.0, gap = 0.0;
};

HRESULT JMFillSkipPathRecords(IUnknown* weld, IUnknown* feature, int count, IUnknown* const* paths,
                              IUnknown* const* starts, IUnknown* const* orienting, const int* sides,
                              int* featureError, std::unique_ptr<SkipPathRecord[]>& records);
// Stitches every path in turn; a path that fails is undone alone.
HRESULT JMProcessSkipPaths(IUnknown* weld, IUnknown* feature, int count, IUnknown* const* orienting,
                           const StitchSettings& settings, IUnknown* member, SkipPathRecord* records, int version,
                           int* featureError, int beadBody);

// ---- label attribute and text ----------------------------------------------------------

// The bytes of a dimension style's settings record the label reads.
struct StitchLabelStyle {
    std::uint8_t numberKind = 0;      // byte 2: 1 decimal, 2 fractional
    std::uint8_t unitSelector = 0;    // byte 14: 1 .. 6
    std::uint8_t decimalCode = 0;     // byte 16
    std::uint8_t fractionCode = 0;    // byte 17
    std::uint8_t formatByte = 0;      // byte 18
};
// The label text of a format from the style's settings: "b-(b+g)", "nXb" or
// "nXb(g)"; empty for another format.
HRESULT FormatStitchLabelText(const StitchLabelStyle& style, int edgeCount, int format, double bead, double gap,
                              std::string* text);
// The text with the settings of the dimension style the member object names
// (the document's default style when the name is unknown).
HRESULT JMFormatStitchWeldLabel(int edgeCount, const std::string& styleName, int format, const StitchSettings& s,
                                IUnknown* member, std::string* text);
// Groups the stitched edges (label 3) of the bead and puts the weld
// attribute with the label text on the group.
HRESULT JMCreateStitchWeldLabelAttribute(int beadBody, const StitchSettings& settings, IUnknown* member);

// Under debug flag 5: the test case of the stitch weld in the private
// diagnostics directory. Never changes the outcome.
void JMStitchWeldGenerateATPInputs(int count, const SkipPathRecord* records, const StitchSettings& settings);

}  // namespace weld
