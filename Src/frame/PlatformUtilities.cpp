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

// ---- from-to extrusions
int BodyBoolean2(int target, int toolCount, int* tools, const GM_boolean_o10_t& options) {
    GM_track_r_t tracking{};
    GM_boolean_r_t report{};
    int err = FuBodyBoolean2(target, toolCount, tools, &options, &tracking, &report);
    if (err == GM_ERR_OK && report.status == GM_boolean_result_failed)
        err = report.n_reports > 0 && report.reports ? report.reports[0].code : GM_boolean_result_failed;
    if (err == GM_ERR_OK || err == GM_ERR_bool_accepted)
        for (int i = 0; i < toolCount; ++i) tools[i] = 0;
    GM_track_r_f(&tracking);
    GM_boolean_r_f(&report);
    return err;
}
int AskLabelledEntities(int body, int label, std::vector<int>& entities) {
    entities.clear();
    TAG_LIST list;
    int err = FuAskLabelledEntities(GetAttdef(Attdef::Label), body, label, &list);
    if (err == GM_ERR_OK) entities = TagsOf(list);
    return err;
}
int AskLabelledEntity(int body, int label) { return FuAskLabelledEntity(GetAttdef(Attdef::Label), body, 1, &label); }
int FaceMakeSheetBodyInBody(int face, int* body) { return FuFaceMakeSheetBody(1, &face, body); }

}  // namespace pf
