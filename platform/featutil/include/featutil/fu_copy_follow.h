// What follows faces that an operation copies: labels put on many entities
// at once, a group's attributes handed to the group of the copies, and the
// identity of sheet-metal wall and bend faces with the link to the face
// across the sheet.
#pragma once

extern "C" {

// ---- labels and groups ------------------------------------------------------------------------

// Gives every entity the label (FuSetLabel for each, in order); the first
// kernel error stops. GM_ERR_bad_argument for a null list with entities.
int FuSetLabels(int labelAttdef, int label, int count, const int* entities);
// Records newGroup as the group that holds the copies of oldGroup's
// members: newGroup receives a copy of every attribute of oldGroup except
// the pattern occurrence and pattern data attributes (which describe the
// old group's own occurrence). reserved must be 0. Returns the kernel error
// (GM_ERR_wrong_class when either is no group).
int FuSetGroupMembership(int oldGroup, int newGroup, int reserved);

// ---- sheet-metal face data ----------------------------------------------------------------------

// The identity of a wall or bend face of a sheet-metal part: two ids (the
// owner, then the face's serial within the body). Valid when both are
// positive. A face marked with FuSetSheetMetalFace alone has none.
typedef struct FuSheetMetalData_s {
    int id1;
    int id2;
} FuSheetMetalData;

// The data (FuAskSheetMetalData) and link (FuAskSheetMetalLink: the data of
// the face across the sheet) of a sheet-metal face attribute, as given by
// FuAskWallFaceAttrib or FuAskBendFaceAttrib; zeros when unset. Kernel error.
int FuAskSheetMetalData(int attrib, FuSheetMetalData* data);
int FuAskSheetMetalLink(int attrib, FuSheetMetalData* link);
// Non-zero when both ids are positive.
int FuIsSheetMetalDataValid(const FuSheetMetalData* data);
// Sets the attribute's data. keep 0: new data, the owner id of *data with a
// serial above every serial of the body's sheet-metal faces, written back
// into *data; otherwise *data as given. Kernel error (GM_ERR_bad_argument
// for invalid data).
int FuSetSheetMetalData(int attrib, FuSheetMetalData* data, int keep);
// Copies the data into the attribute: link 1 into its link, 0 into its own
// data. Kernel error.
int FuCopySheetMetalData(int attrib, const FuSheetMetalData* data, int link);

}  // extern "C"
