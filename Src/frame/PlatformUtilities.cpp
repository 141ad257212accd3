// The feature utilities' calls.
#include "frame/PlatformUtilities.h"

#include "frame/PlatformKernel.h"

#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <featutil/fu_construct.h>
#include <featutil/fu_geometry.h>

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

// ---- open profiles -------------------------------------------------------------------------
int MakeResultEntities(int profile, int* curve, const double interval[2], std::vector<int>& edges,
                       std::vector<int>* faces) {
    edges.clear();
    if (faces) faces->clear();
    int ne = 0, nf = 0;
    KernelArray e, f;
    // A curve that belongs to an edge stays with it; a free curve is consumed.
    int owners = 0;
    KernelArray ownerEdges;
    const bool freeCurve =
        IsEntity(*curve) && GM_CURVE_ask_edges(*curve, &owners, ownerEdges.As<GM_tag_t>()) == GM_ERR_OK && owners == 0;
    const int err = FuMakeResultEntities(profile, *curve, interval, &ne, e.As<int>(), faces ? &nf : nullptr,
                                         faces ? f.As<int>() : nullptr);
    if (err) return err;
    if (freeCurve) *curve = 0;
    for (int i = 0; i < ne && e.Get<int>(); ++i) edges.push_back(e.Get<int>()[i]);
    for (int i = 0; faces && i < nf && f.Get<int>(); ++i) faces->push_back(f.Get<int>()[i]);
    return GM_ERR_OK;
}
int FaceNormalAtPoint(int face, const tagGPosition& point, tagGUnitVector* normal) {
    return FuFaceNormalAtPoint(face, &point, normal);
}
double AskSheetThickness(int body) { return FuAskSheetThickness(body); }
bool IsPlanarFace(int face) { return FuIsPlanarFace(face) != 0; }
bool IsLinearEdge(int edge) { return FuIsLinearEdge(edge) != 0; }
bool IsSheetMetalFace(int face) { return FuAskWallFaceAttrib(face) != 0 || FuAskBendFaceAttrib(face) != 0; }

}  // namespace pf
