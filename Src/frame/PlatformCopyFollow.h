// The facade's part for what follows copied faces: labels on many
// entities, the group that holds a group's copies, the data of copied
// sheet-metal faces, and the naming bracket around one pattern.
#pragma once

#include <com/com.h>
#include <featutil/fu_copy_follow.h>

#include <vector>

namespace pf {

int SetLabels(int label, const std::vector<int>& entities);  // FuSetLabels with the label definition
int SetGroupMembership(int oldGroup, int newGroup);          // FuSetGroupMembership(old, new, 0)

// The sheet-metal attribute of a bend face (FuAskBendFaceAttrib), else of a
// wall face (FuAskWallFaceAttrib); 0 for any other face.
int SheetMetalFaceAttrib(int face);
int AskSheetMetalData(int attrib, FuSheetMetalData* data);         // FuAskSheetMetalData
int AskSheetMetalLink(int attrib, FuSheetMetalData* link);         // FuAskSheetMetalLink
bool IsSheetMetalDataValid(const FuSheetMetalData& data);         // FuIsSheetMetalDataValid
int SetSheetMetalData(int attrib, FuSheetMetalData* data, int keep);  // FuSetSheetMetalData
int CopySheetMetalData(int attrib, const FuSheetMetalData& data, int link);  // FuCopySheetMetalData

HRESULT BeginPatternBoolean(IUnknown* domain, int featureId);  // NmBeginPatternBoolean
HRESULT EndPatternBoolean(IUnknown* domain, int featureId);    // NmEndPatternBoolean

}  // namespace pf
