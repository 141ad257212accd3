/*
 * Carries labels, group membership and sheet-metal data over to copied faces, and brackets the
 * naming of a pattern. Nearly everything forwards to the feature utilities or naming services with
 * their status kept.
 */
#include "frame/PlatformCopyFollow.h"

#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <featutil/fu_geometry.h>
#include <namingsvc/nm_pattern.h>

#include "frame/PlatformUtilities.h"

namespace pf {

int SetLabels(int label, const std::vector<int>& entities) {
    // Without a label definition nothing can be attached, so this fails before any entity is
    // touched.
    const int attdef = GetAttdef(Attdef::Label);
    if (!attdef) return GM_ERR_general;
    return FuSetLabels(attdef, label, int(entities.size()), entities.data());
}

int SetGroupMembership(int oldGroup, int newGroup) { return FuSetGroupMembership(oldGroup, newGroup, 0); }

int SheetMetalFaceAttrib(int face) {
    // Bend is asked first and wall only when that gives 0, so a face carrying both reports its
    // bend attribute.
    const int bend = FuAskBendFaceAttrib(face);
    return bend ? bend : FuAskWallFaceAttrib(face);
}

int AskSheetMetalData(int attrib, FuSheetMetalData* data) { return FuAskSheetMetalData(attrib, data); }
int AskSheetMetalLink(int attrib, FuSheetMetalData* link) { return FuAskSheetMetalLink(attrib, link); }
bool IsSheetMetalDataValid(const FuSheetMetalData& data) { return FuIsSheetMetalDataValid(&data) != 0; }
int SetSheetMetalData(int attrib, FuSheetMetalData* data, int keep) { return FuSetSheetMetalData(attrib, data, keep); }
int CopySheetMetalData(int attrib, const FuSheetMetalData& data, int link) {
    return FuCopySheetMetalData(attrib, &data, link);
}

// No object closes this bracket: callers must reach EndPatternBoolean on their error paths too.
HRESULT BeginPatternBoolean(IUnknown* domain, int featureId) { return NmBeginPatternBoolean(domain, featureId); }
HRESULT EndPatternBoolean(IUnknown* domain, int featureId) { return NmEndPatternBoolean(domain, featureId); }

}  // namespace pf
