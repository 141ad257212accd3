// Member parts of a weld feature, the face-set and leg records of the fillet
// weld, and the recompute frame the fillet weld, the groove weld and the
// weld part share.
//
// A weld feature receives, among its inputs, a list of member-part objects;
// each gives a four-int identifier and the host's member record. The weld
// reads them into a list of WeldMemberPartEntry in input order and, once the
// bead is built, writes one weld label record per member onto the bead.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/weld_interfaces.h>

#include <cstdint>
#include <vector>

#include "frame/RecomputeFrame.h"

namespace weld {

// Weld codes written into the first identifier int.
inline constexpr std::int32_t kWeldCodeBead = 1;   // fillet and groove welds
inline constexpr std::int32_t kWeldCodeLabel = 3;  // label weld

// Feature errors of the member parts and the frame.
inline constexpr int kWeldErrorMemberMissing = 2700;   // element missing or not queryable
inline constexpr int kWeldErrorMemberUnread = 2701;    // identifier or record unreadable
inline constexpr int kWeldErrorFeature = 14;           // input 0 or the output missing
inline constexpr int kWeldErrorBracket = 11;           // the change bracket could not be opened
inline constexpr int kWeldErrorNaming = 12;            // the bead could not be named

// Result kind of the posted bead or weld-part body.
inline constexpr int kWeldResultKind = 0x10000;
inline constexpr int kWeldPostFlags = 8;

// One element of the member-part list.
struct WeldMemberPartEntry {
    WeldMemberPartIdentifier identifier;
    std::int32_t flag = 0;
    WeldMemberPartData data;
};

using WeldMemberPartList = std::vector<WeldMemberPartEntry>;

// How a feature reads its member parts: its weld code, the feature error of
// every failure once the element has an object (0: the usual split of 2700
// for an element that cannot be queried and 2701 for a record that cannot be
// read), and whether the record's value is cleared.
struct WeldMemberReadRules {
    std::int32_t weldCode = kWeldCodeBead;
    int errorAfterObject = 0;
    bool clearValue = false;
};

// Reads the elements of a member-part list input, appending one entry per
// element in order. On failure *featureError is set and the status returned
// (E_FAIL, or the failing call's own HRESULT for an unreadable record).
HRESULT ReadWeldMemberParts(const JIDREF* elements, int count, const WeldMemberReadRules& rules,
                            WeldMemberPartList& list, int* featureError);

// Writes one weld label record per member onto the edges of the bead that
// carry a label attribute. 0, a negative status of a platform call, or
// E_FAIL. Without a label definition nothing is written (0).
HRESULT JMWriteWeldMemberPartLabels(int bead, WeldMemberPartList members, int namingId);
// One member's label record on the group (the member's index in the list);
// negative on failure.
int WriteMemberLabelRecord(int group, int index, const WeldMemberPartEntry& entry);

// ---- face sets and legs of the fillet weld ----------------------------------------

// Size kinds of the fillet weld.
inline constexpr int kFilletEqualLegs = 158;
inline constexpr int kFilletUnequalLegs = 159;
inline constexpr int kFilletThroat = 160;

// The legs of a fillet weld: the first face sets' sheets are offset by the
// first leg, the second face sets' by the second.
struct WeldLegRecord {
    std::int32_t kind = 0;
    double first = 0.0;
    double second = 0.0;
};
static_assert(sizeof(WeldLegRecord) == 24);

// One element of a face-set input: the faces it resolves to, the sheet
// bodies made from them (owned), the feature owning the faces and its
// domain. Destruction deletes the sheets and releases both interfaces.
struct WeldFaceSetInput {
    TAG_LIST faces;
    TAG_LIST sheets;
    ComPtr<IUnknown> feature;
    ComPtr<IUnknown> domain;

    WeldFaceSetInput() = default;
    WeldFaceSetInput(const WeldFaceSetInput&) = delete;
    WeldFaceSetInput& operator=(const WeldFaceSetInput&) = delete;
    ~WeldFaceSetInput();
    // Deletes the sheets made so far.
    void DeleteSheets();
};

// Fills the record from a face-set element: the proxy's faces (none is
// E_FAIL), its owning feature and that feature's domain. 0, E_FAIL or the
// proxy's own failure; what was set before a failure stays set.
HRESULT JMFillWeldFaceSetInput(WeldFaceSetInput& record, IUnknown* element);

// ---- the common frame ------------------------------------------------------------

// The options of a weld recompute: a count check that posts one record
// without body and feature error 0, input 1 never posted, the result posted
// as kind 0x10000 with the naming id and flags 8, named as a result body and
// checked under debugName.
tb::frame::RecomputeOptions WeldFrameOptions(const char* function, int inputCount, const char* debugName);

// The frame of the weld features: the feature's own steps plug in as on
// every recompute; the member-part list is read here.
class WeldRecomputeFrame : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    // Reads the list input `index` into members_. A missing or empty list
    // is 2700 when required.
    HRESULT ReadMemberParts(int index, bool required, const WeldMemberReadRules& rules);

    WeldMemberPartList members_;
};

}  // namespace weld
