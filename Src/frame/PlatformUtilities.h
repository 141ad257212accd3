// The library's calls of the feature utilities (Fu*): debug flags and named
// options, attribute definitions and labels, entity flags, topology of a
// class, sheet-metal data, the version pair and the body boolean with its
// kernel-call record. Each function names the operation it stands for.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>

#include <mathcore/mathcore.h>

#include <vector>

namespace pf {

bool DebugFlag(int flag);                                                // FuAskDebugFlag
int NamedOption(const char* name);                                       // FuAskNamedOption(name, 0, 0)
bool AskVersionPair(int* type, int* version);                            // FuAskVersionPair

// The attribute definitions of the feature utilities.
enum class Attdef { Mark, Keep, TempFace, Left, Right, Start, End, Imprint, TempBody, Label, DraftEdgeMark };
int GetAttdef(Attdef which);                                             // Fu*Attdef; 0 when missing
int SetLabel(int entity, int label);                                     // FuSetLabel with the label definition

int AskTopolOfClass(int entity, int cls, std::vector<int>& out);         // FuAskTopolOfClass (GM_CLASS_*)
bool AskSheetMetalBodyData(int body, int* data);                         // FuAskSheetMetalBodyData
bool AskEntityIntFlag(int entity, int* value);                           // FuAskEntityIntFlag
int ApplyEntityFlag(int entity);                                         // FuApplyEntityFlag

// FuBodyBoolean of a target with tools under an option record (see
// pf::BodyBooleanOptions); the tools are consumed when it succeeds
// (GM_ERR_bool_accepted counts as success), and the tool array is then
// cleared to zeros. results: the bodies the boolean gave (also with
// GM_ERR_bool_accepted).
int BodyBoolean(int target, int toolCount, int* tools, const GM_boolean_o10_t& options, std::vector<int>& results);

// Whether a feature status is a warning whose result stands (FuIsWarningStatus).
bool IsWarningStatus(int status);

// ---- open profiles -------------------------------------------------------------------------
// FuMakeResultEntities: the curve over the interval joined to the profile's
// free end(s) as new edges (the body becomes a sheet when it closes); a free
// curve is consumed (*curve then 0). faces may be null.
int MakeResultEntities(int profile, int* curve, const double interval[2], std::vector<int>& edges,
                       std::vector<int>* faces);
int FaceNormalAtPoint(int face, const tagGPosition& point, tagGUnitVector* normal);  // FuFaceNormalAtPoint
double AskSheetThickness(int body);                                      // FuAskSheetThickness
bool IsPlanarFace(int face);                                             // FuIsPlanarFace
bool IsLinearEdge(int edge);                                             // FuIsLinearEdge
// FuAskWallFaceAttrib, else FuAskBendFaceAttrib: a wall or bend face of a
// sheet-metal part.
bool IsSheetMetalFace(int face);

}  // namespace pf
