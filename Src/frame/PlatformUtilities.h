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

// ---- blends and chamfers -----------------------------------------------------------
// FuAskEdgeConvexity: FU_EDGE_convex, _concave, _smooth or _no_faces.
int AskEdgeConvexity(int edge, int* kind);
// FuBeginKernelCall / FuEndKernelCall around a scope.
class KernelCallLabel {
public:
    explicit KernelCallLabel(const char* label);
    ~KernelCallLabel();
    KernelCallLabel(const KernelCallLabel&) = delete;
    KernelCallLabel& operator=(const KernelCallLabel&) = delete;
};
// FuEdgeSetBlendChamfer (no face sets): the edges that received the chamfer.
int EdgeSetBlendChamfer(const std::vector<int>& edges, double range1, double range2,
                        const GM_EDGE_set_blend_chamfer_o_t& options, std::vector<int>& blended);
// FuFaceMakeBlend under the open kernel-call label: the new faces and the
// blend status (GM_blend_status_*).
int FaceMakeBlend(const std::vector<int>& left, const std::vector<int>& right, bool leftWall, bool rightWall,
                  const GM_FACE_make_blend_o_t& options, std::vector<int>& faces, int* status);
// FuValidateBody: *status 0 valid, 60 not manifold, 9999 faults. Kernel error.
int ValidateBody(int body, int* status);

}  // namespace pf
