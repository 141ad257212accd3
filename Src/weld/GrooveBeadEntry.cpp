// The choices the groove bead entry makes before the pipeline runs: the kind
// codes, the options, the start vertex, and the feature error of the
// pipeline's status.
#include "frame/InputGuards.h"
#include "frame/Platform.h"
#include "weld/GrooveBead.h"
#include "weld/GrooveBeadHelpers.h"

namespace weld {

namespace {

// Feature errors of the pipeline's statuses.
struct StatusError {
    int token;
    int featureError;
};
constexpr StatusError kGrooveStatusErrors[] = {
    {kGrooveStatusFirstFacesApart, 4851}, {kGrooveStatusSecondFacesApart, 4852}, {kGrooveStatusChainOrder, 4853},
    {kGrooveStatusClosedSingleQ, 4854},   {kGrooveStatusNoRegion, 4855},         {kGrooveStatusPProjection, 4856},
    {kGrooveStatusQProjection, 4857},     {kGrooveStatusPNeighbour, 4858},       {kGrooveStatusQNeighbour, 4859},
    {kGrooveStatusPLoft, 4860},           {kGrooveStatusStartSetback, 4862},     {kGrooveStatusEndSetback, 4863},
};
constexpr int kGrooveKindCodes = 4;

}  // namespace

int GrooveKindCode(int index, double value) {
    int code = 0;
    if (index < 0 || index >= kGrooveKindCodes || !pf::CodeOfValue(value, &code)) return kGrooveCodeDefault;
    if (code == kGrooveCodeAlternative) return kGrooveCodeAlternative;
    if (index == 1 && code == kGrooveCodeAutomatic) return kGrooveCodeAutomatic;
    return kGrooveCodeDefault;
}

GrooveBeadOptions JMFillGrooveBeadOptions(int o0, int o1, int o2, int o3, int startVertex, double startSetback,
                                          double endSetback) {
    GrooveBeadOptions o;
    o.pSideKind = o0 == kGrooveCodeDefault ? kGrooveSideByProjection : kGrooveSideByNeighbour;
    o.qSideKind = o1 == kGrooveCodeAlternative  ? kGrooveSideByNeighbour
                  : o1 == kGrooveCodeAutomatic ? kGrooveSideAutomatic
                                               : kGrooveSideByProjection;
    o.startKind = o2 == kGrooveCodeDefault ? kGrooveSideByProjection : kGrooveSideByNeighbour;
    o.endKind = o3 == kGrooveCodeDefault ? kGrooveSideByProjection : kGrooveSideByNeighbour;
    o.startVertex = startVertex;
    o.startSetback = startSetback;
    o.endSetback = endSetback;
    return o;
}

int GrooveFeatureErrorOfStatus(int token, int current) {
    for (const StatusError& e : kGrooveStatusErrors)
        if (e.token == token) return e.featureError;
    return current;
}

int JMGrooveStartVertex(const std::vector<int>& candidates, const std::vector<int>& p, int* vertex) {
    *vertex = 0;
    if (!candidates.empty() && candidates.front()) {
        *vertex = candidates.front();
        return 0;
    }
    if (p.empty()) return 0;
    if (p.size() == 1) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(p.front(), v)) return err;
        *vertex = v[1];
        return 0;
    }
    for (int e : p) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        for (int x : v) {
            bool shared = false;
            for (int o : p)
                if (o != e && JMEdgeHasVertex(o, x)) shared = true;
            if (x && !shared) {
                *vertex = x;
                return 0;
            }
        }
    }
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(p.back(), v)) return err;
    *vertex = v[0];
    return 0;
}

}  // namespace weld
