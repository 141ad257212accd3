// The feature utilities' calls.
#include "frame/PlatformUtilities.h"

#include "frame/PlatformKernel.h"

#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_heavy.h>

namespace pf {

bool DebugFlag(int flag) { return FuAskDebugFlag(flag) != 0; }
int NamedOption(const char* name) { return FuAskNamedOption(name, 0, 0); }
bool AskVersionPair(int* type, int* version) { return FuAskVersionPair(type, version) == 0; }

int GetAttdef(Attdef which) {
    int def = 0;
    switch (which) {
        case Attdef::Mark: FuGetMarkAttdef(&def); break;
        case Attdef::Keep: FuGetKeepAttdef(&def); break;
        case Attdef::TempFace: FuGetTempFaceAttdef(&def); break;
        case Attdef::Left: FuGetLeftAttdef(&def); break;
        case Attdef::Right: FuGetRightAttdef(&def); break;
        case Attdef::Start: FuGetStartAttdef(&def); break;
        case Attdef::End: FuGetEndAttdef(&def); break;
        case Attdef::Imprint: FuGetImprintAttdef(&def); break;
        case Attdef::TempBody: FuGetTempBodyAttdef(&def); break;
        case Attdef::Label: FuGetLabelAttdef(&def); break;
        case Attdef::DraftEdgeMark: FuAskDraftEdgeMarkAttdef(&def); break;
    }
    return def;
}
int SetLabel(int entity, int label) {
    int def = GetAttdef(Attdef::Label);
    return def ? FuSetLabel(def, label, entity) : 99;
}

int AskTopolOfClass(int entity, int cls, std::vector<int>& out) {
    TAG_LIST list;
    FuAskTopolOfClass(entity, cls, &list);
    out = TagsOf(list);
    return GM_ERR_OK;
}
bool AskSheetMetalBodyData(int body, int* data) {
    FuSheetMetalBodyData d{};
    bool ok = FuAskSheetMetalBodyData(body, &d) != 0;
    *data = d.isSheetMetalPart;
    // A body that is not a sheet-metal part's answers with zeroed data.
    return ok || d.isSheetMetalPart == 0;
}
bool AskEntityIntFlag(int entity, int* value) { return FuAskEntityIntFlag(entity, value) == 0; }
int ApplyEntityFlag(int entity) { return FuApplyEntityFlag(entity); }

int BodyBoolean(int target, int toolCount, int* tools, const GM_boolean_o10_t& options, std::vector<int>& results) {
    int n = 0;
    KernelArray bodies;
    int err = FuBodyBoolean(target, toolCount, tools, &options, &n, bodies.As<int>());
    const bool done = err == GM_ERR_OK || err == GM_ERR_bool_accepted;
    if (done)
        for (int i = 0; i < toolCount; ++i) tools[i] = 0;
    TagsOf(done ? GM_ERR_OK : err, n, bodies, results);
    return err;
}

bool IsWarningStatus(int status) { return FuIsWarningStatus(status) != 0; }

// ---- blends and chamfers -----------------------------------------------------------

int AskEdgeConvexity(int edge, int* kind) { return FuAskEdgeConvexity(edge, kind); }
KernelCallLabel::KernelCallLabel(const char* label) { FuBeginKernelCall(label); }
KernelCallLabel::~KernelCallLabel() { FuEndKernelCall(); }
int EdgeSetBlendChamfer(const std::vector<int>& edges, double range1, double range2,
                        const GM_EDGE_set_blend_chamfer_o_t& options, std::vector<int>& blended) {
    blended.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(FuEdgeSetBlendChamfer(static_cast<int>(edges.size()), edges.data(), range1, range2, nullptr,
                                        &options, &n, a.As<int>()),
                  n, a, blended);
}
int FaceMakeBlend(const std::vector<int>& left, const std::vector<int>& right, bool leftWall, bool rightWall,
                  const GM_FACE_make_blend_o_t& options, std::vector<int>& faces, int* status) {
    faces.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(FuFaceMakeBlend(static_cast<int>(left.size()), left.data(), static_cast<int>(right.size()),
                                  right.data(), leftWall ? 1 : 0, rightWall ? 1 : 0, &options, &n, a.As<int>(), status),
                  n, a, faces);
}
int ValidateBody(int body, int* status) { return FuValidateBody(body, status); }

}  // namespace pf
