// The library's calls of the feature utilities (Fu*): debug flags and named
// options, attribute definitions and labels, entity flags, topology of a
// class, sheet-metal data, the version pair and the body boolean with its
// kernel-call record. Each function names the operation it stands for.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>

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

// ---- from-to extrusions ------------------------------------------------------------
// FuBodyBoolean2 of a target with tools: the tools are consumed when it
// succeeds. A report status 21653 makes the first report entry's error the
// result (21653 itself without entries; an entry of 0 counts as success).
int BodyBoolean2(int target, int toolCount, int* tools, const GM_boolean_o10_t& options);
// FuAskLabelledEntities: the entities of the body that carry the label.
int AskLabelledEntities(int body, int label, std::vector<int>& entities);
int AskLabelledEntity(int body, int label);                              // FuAskLabelledEntity(def, body, 1, {label})
int FaceMakeSheetBodyInBody(int face, int* body);                        // FuFaceMakeSheetBody(1, face, body)

}  // namespace pf
