// The choices the groove bead entry makes before the pipeline runs: the kind
// codes, the options, the start vertex, and the feature error of the
// pipeline's status.
#include <algorithm>

#include "frame/InputGuards.h"
#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "weld/GrooveBead.h"
#include "weld/GrooveBeadHelpers.h"
#include "weld/GrooveWeldNames.h"

namespace weld {

namespace {

// Feature errors of the pipeline's statuses.
struct StatusError {
    int token;
    int featureError;
};
// The feature errors run from 4851 to 4863 without 4861, since kGrooveStatusQLoft has no row. A
// token without a row falls through the search in GrooveFeatureErrorOfStatus and leaves the
// caller's error as it was.
constexpr StatusError kGrooveStatusErrors[] = {
    {kGrooveStatusFirstFacesApart, 4851}, {kGrooveStatusSecondFacesApart, 4852}, {kGrooveStatusChainOrder, 4853},
    {kGrooveStatusClosedSingleQ, 4854},   {kGrooveStatusNoRegion, 4855},         {kGrooveStatusPProjection, 4856},
    {kGrooveStatusQProjection, 4857},     {kGrooveStatusPNeighbour, 4858},       {kGrooveStatusQNeighbour, 4859},
    {kGrooveStatusPLoft, 4860},           {kGrooveStatusStartSetback, 4862},     {kGrooveStatusEndSetback, 4863},
};
constexpr int kGrooveKindCodes = 4;

}  // namespace

// An index outside 0 to 3 and a value that yields no code both end in the default. The value 204
// gives 204 at index 1 but 202 at index 0, because the automatic choice exists for the Q side
// alone.
int GrooveKindCode(int index, double value) {
    int code = 0;
    if (index < 0 || index >= kGrooveKindCodes || !pf::CodeOfValue(value, &code)) return kGrooveCodeDefault;
    if (code == kGrooveCodeAlternative) return kGrooveCodeAlternative;
    if (index == 1 && code == kGrooveCodeAutomatic) return kGrooveCodeAutomatic;
    return kGrooveCodeDefault;
}

GrooveBeadOptions JMFillGrooveBeadOptions(int o0, int o1, int o2, int o3, int startVertex, double startSetback,
                                          double endSetback) {
    // The flag and the tolerance are not among the arguments and keep the struct's defaults, 1 and
    // 1e-5.
    GrooveBeadOptions o;
    // The P side, the start and the end turn to the neighbour kind for any code but 202, while the
    // Q side below falls back to projection for a code it does not know.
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
    // Just the first candidate counts; a zero tag there sends the choice on to the chain.
    if (!candidates.empty() && candidates.front()) {
        *vertex = candidates.front();
        return 0;
    }
    // Without P edges the vertex stays 0 although the result is 0, so a caller has to test the
    // vertex as well.
    if (p.empty()) return 0;
    if (p.size() == 1) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(p.front(), v)) return err;
        *vertex = v[1];
        return 0;
    }
    // A vertex that no other P edge has is a free end of the chain. The order of the edges decides
    // which end wins: (1,2), (2,3) gives 1, while (2,3), (1,2) passes over the shared 2 and gives
    // 3.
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
    // Reached when the walk found no free end, as on a closed chain.
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(p.back(), v)) return err;
    *vertex = v[0];
    return 0;
}

namespace {
// The name key's kinds and numbers of grouped faces and of the rest.
constexpr int kGrooveKeyKind = 11;
constexpr int kGrooveKeyGrouped = 1;
constexpr int kGrooveKeyByPlace = 2;
constexpr int kGrooveGroupBase = 751;
constexpr int kGrooveGroupStride = 10;
// The six groups take the numbers 751 to 756, so 757 is the first one free for the faces outside
// them.
constexpr int kGroovePlaceBase = 757;
constexpr int kGrooveRemoveNamesFlags = 1;
}  // namespace

// Grouped faces are named first, so that the second pass can leave them out. The body check
// follows the naming, and the attributes and edge labels are touched just for a body that passed
// it.
HRESULT JMFinishGrooveBead(int body, const std::vector<std::vector<int>>& groups, const std::vector<int>& p,
                           IUnknown* domain, int namingId, int* featureError) {
    std::vector<int> named;
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (std::size_t j = 0; j < groups[i].size(); ++j) {
            const int face = groups[i][j];
            pf::RemoveNames(face, kGrooveRemoveNamesFlags);
            const int group = kGrooveGroupBase + static_cast<int>(i);
            // Face 3 of group 2 gets group 753 and place 751 + 20 + 3 = 774. With more than ten
            // faces in a group the places run into the next group's: face 10 of group 0 and face 0
            // of group 1 both have 761, and the group numbers 751 and 752 tell them apart.
            const int place = kGrooveGroupBase + kGrooveGroupStride * static_cast<int>(i) + static_cast<int>(j);
            const HRESULT hr =
                JMNameGrooveWeldEntity(face, namingId, body, kGrooveKeyKind, kGrooveKeyGrouped, group, domain, place, 0);
            if (FAILED(hr)) return hr;
            named.push_back(face);
        }
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces) != 0) return E_FAIL;
    // The count n runs over all the body's faces, the grouped ones included. If the second of
    // three faces is grouped, the others get 757 and 759, so the numbers may have gaps.
    for (std::size_t n = 0; n < faces.size(); ++n) {
        if (std::find(named.begin(), named.end(), faces[n]) != named.end()) continue;
        const HRESULT hr = JMNameGrooveWeldEntity(faces[n], namingId, body, kGrooveKeyKind, kGrooveKeyByPlace,
                                                  kGroovePlaceBase, domain, kGroovePlaceBase + static_cast<int>(n), 0);
        if (FAILED(hr)) return hr;
    }
    int faults = 0;
    // A check that cannot run fails without a feature error; 4901 is written when the check ran
    // and counted faults.
    if (pf::BodyCheck(body, &faults) != 0) return E_FAIL;
    if (faults > 0) {
        *featureError = kGrooveBeadFaulty;
        return E_FAIL;
    }
    // Removing the attributes is best effort: no definition, a failed query or an empty list
    // leaves the bead a success.
    if (const int attdef = pf::WeldPartAttdef()) {
        std::vector<int> attribs;
        if (pf::PartAskAllAttribs(body, attdef, attribs) == 0 && !attribs.empty()) pf::DeleteEntities(attribs);
    }
    JMLabelGrooveWeldEdges(body, static_cast<int>(p.size()), p.data());
    return S_OK;
}

}  // namespace weld
