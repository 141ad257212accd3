// The weld features' calls of the feature utilities (weld label records and
// their body flag) and of the kernel (offsets of sheet faces, planar sheets
// through a polygon).
#pragma once

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <string>
#include <com/com.h>
#include <coreutil/usertext.h>
#include <tarnbrook/style_interfaces.h>
#include <vector>

namespace pf {

// FuPrepareWeldLabels: negative for a dead body.
int PrepareWeldLabels(int body);
// FuWriteWeldLabelRecord: one record of a member on the group; negative on
// failure.
int WriteWeldLabelRecord(int group, int index, const int identifier[4], int entryInt,
                         const std::vector<int>& memberInts, double value, const std::vector<std::string>& texts);
int WeldLabelAttdef();
// FuAskWeldLabel(entity, 0): 1 weld labelled, 0 not, negative for a dead tag.
int AskWeldLabel(int entity);
// FuApplyWeldLabels: 1 accepted, 0 refused, negative on failure.
int ApplyWeldLabels(int body);
// FuAskWeldAttdef: the stitch weld attribute's definition (0 when none).
int WeldAttdef();
// The three weld label record definitions C, B, A (0 for one missing).
void WeldLabelAttdefs(int* c, int* b, int* a);
// FormatUnit(1, value, unit code, format): a length in database units as
// text in the unit, leading white space trimmed.
HRESULT FormatLength(double value, int unitCode, const tagUomFormat& format, std::string* text);
// GUserText::FormatNumber without a format.
std::string FormatCount(int n);
// HGetStyleManager: the document's style manager (a reference).
HRESULT GetStyleManager(IUnknown* document, IJStyleManager** manager);
// GM_ENTITY_ask_attribs: whether the entity (a group too) carries an
// attribute of the definition.
int EntityCarries(int entity, int attdef, bool* carries);
// JSysAllocStringA: a BSTR copy of a UTF-8 text (SysFreeString).
BSTR AllocString(const char* text);

// FuPairFaceLists: the edges shared by a face of each list.
int PairFaceLists(const std::vector<int>& first, const std::vector<int>& second, std::vector<int>& edges);                                        // FuAskWeldLabelAttdefC; 0 when missing
// GM_FACE_offset_2: the faces of one sheet moved by their distances, the
// neighbours joined; the kernel error and the local result's status.
int FaceOffset2(const std::vector<int>& faces, const std::vector<double>& distances, double tolerance,
                int* status);
// GM_BODY_create_sheet_planar: the planar sheet bounded by the polygon, its
// normal the given one.
int CreatePlanarSheet(const std::vector<tagGPosition>& points, const tagGPosition& location,
                      const tagGUnitVector& normal, int* body);

}  // namespace pf
