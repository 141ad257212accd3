// The parting split on the recompute skeleton. The faces to split come from
// proxies (a body stands for its faces); they and their edges carry the
// owning feature's tokens for the recompute, so that each parting edge is
// named from the tokens around it: its first face, the other edges at each
// of its vertices, and an occurrence index for edges whose surroundings
// are the same. No token stays on the part afterwards.
#include "surface/PartingSplit.h"

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformParting.h"
#include "frame/PlatformSharedNames.h"
#include "frame/PlatformSurfaces.h"
#include "frame/GeometryQueries.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"

namespace surface {
namespace {

constexpr const char* kPsFunction = "JMPartingSplitAssocFunc";
constexpr const char* kPsSource = "PartingSplit";
constexpr const char* kPsDebugName = "PartingSplitFinal";
constexpr const char* kPsBindFunction = "PartingSplitTokenBndFunc";
constexpr const char* kPsFaceBindFunction = "PartingSplitFaceTokenBndFunc";
// The side of a piece of a split face: its normal toward the draw
// direction, or away from it.
constexpr int kPsSideToward = 1;
constexpr int kPsSideAway = 2;
constexpr int kPsInputs = 8;
constexpr int kPsInPlane = 2;
constexpr int kPsInFaces = 3;

constexpr int kPsErrorNoFaces = 3250;
constexpr int kPsErrorNoEntity = 3251;
constexpr int kPsErrorNoPlane = 3252;
// The split's own failures (table, plane, definition, token data, naming).
constexpr int kPsOwnFailure = 39;
constexpr double kPsTolerance = 1e-8;
// A vertex's neighbour without a token.
constexpr int kPsNoToken = -1;

const FuPartingSplitOptions kPsOptions{1, 0, 1, 0, 0, 1};

int Report(int err, const char* what) {
    pf::ReportKernelError(err, what, kPsSource, __LINE__, "QX_PartingSplitCreate");
    return err;
}

class PartingSplitFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kPsFunction;
            o.inputCount = kPsInputs;
            o.resultKind = kResultKindUnset;
            o.recordNamingId = false;
            o.nameResult = true;
            o.debugName = kPsDebugName;
            return o;
        }();
        return options;
    }
    PartingSplitFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                        void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;

private:
    TAG_LIST entities_;
    ComPtr<IUnknown> plane_;
    ComPtr<IUnknown> owner_;  // input 1 as IUnknown (null when absent)
    ComPtr<IUnknown> table_;
    int owningBody_ = 0;
    bool tokenised_ = false;
};

HRESULT PartingSplitFeature::CheckInputs() {
    int n = 0;
    JIDREF* list = List(kPsInFaces, &n);
    if (!list || n <= 0) return Fail(kPsErrorNoFaces);
    for (int i = 0; i < n; ++i) {
        ComPtr<IUnknown> proxy;
        if (!pf::IsTopoProxyIID(list[i].iid) || FAILED(tb::frame::QueryOwn(&list[i], &proxy)))
            return Fail(kPsErrorNoFaces);
        // a proxy that resolves to nothing adds nothing (3251 when none does)
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) entities.clear();
        for (int e : entities)
            if (e) entities_.Add(e);
    }
    if (entities_.Count() == 0) return Fail(kPsErrorNoEntity);
    // The draw direction: a plane with a finite, non-null normal.
    ComPtr<IUnknown> plane;
    HostPlaneRecord record{};
    if (FAILED(tb::frame::QueryOwn(Input(kPsInPlane), &plane)) || FAILED(pf::ReadProfilePlane(plane.Get(), &record)))
        return Fail(kPsErrorNoPlane);
    const double nx = record.normal[0], ny = record.normal[1], nz = record.normal[2];
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nz) || std::hypot(nx, ny, nz) < 1e-12)
        return Fail(kPsErrorNoPlane);
    plane_ = plane;
    return S_OK;
}

HRESULT PartingSplitFeature::PrepareWork() {
    if (input1Typed_ && FAILED(input1Typed_->QueryInterface(IID_IUnknown, owner_.AsOut())))
        return E_FAIL;
    if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), &table_)) || !table_) {
        pf::ReportError(E_FAIL, "no moniker table", __FILE__, __LINE__, kPsFunction);
        return E_FAIL;
    }
    owningBody_ = pf::GetOwningBody(entities_[0]);
    if (!owningBody_) {
        pf::ReportError(E_FAIL, "the first entity has no body", __FILE__, __LINE__, kPsFunction);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT PartingSplitFeature::Work() {
    tokenised_ = true;
    resultBody_ = owningBody_;
    const int code = QX_PartingSplitCreate(domain_.Get(), owner_.Get(), featureId_, table_.Get(), plane_.Get(),
                                           &entities_, nullptr);
    if (code) {
        featureError_ = pf::FeatureErrorFromKernelError(code);
        return E_FAIL;
    }
    return S_OK;
}

void PartingSplitFeature::Cleanup(HRESULT) {
    if (tokenised_ && owningBody_ && pf::IsEntity(owningBody_)) JMDeleteTemporaryAttributeTokens(owningBody_);
}

// The faces of an entity that take part: a non-planar face, or each
// non-planar face of a body. A kernel error is reported and returned.
int AddFacesToSplit(int entity, std::vector<int>& faces, TAG_LIST& tokenised) {
    int cls = 0;
    if (int err = pf::AskClass(entity, &cls)) return Report(err, "the class of an entity");
    std::vector<int> candidates;
    if (cls == GM_CLASS_face) {
        candidates.push_back(entity);
    } else if (cls == GM_CLASS_body) {
        if (int err = pf::BodyAskFaces(entity, candidates)) return Report(err, "the faces of a body");
    } else {
        return 0;
    }
    for (int face : candidates) {
        int surface = 0, surfaceClass = 0;
        if (int err = pf::FaceAskSurface(face, &surface)) return Report(err, "the surface of a face");
        if (int err = pf::AskClass(surface, &surfaceClass)) return Report(err, "the class of a surface");
        if (surfaceClass == GM_CLASS_plane) continue;
        if (std::find(faces.begin(), faces.end(), face) != faces.end()) continue;
        faces.push_back(face);
        tokenised.Add(face);
        std::vector<int> edges;
        if (int err = pf::FaceAskEdges(face, edges)) return Report(err, "the edges of a face");
        for (int e : edges) tokenised.Add(e);
    }
    return 0;
}

// The pieces of a split face carry the names of the face they came from,
// all the same: each also gets a name of the split, keyed by the token of
// that face and the side of the direction it looks to, and pieces still
// alike are told apart by where they lie. A piece keeps its other names.
// Non-zero on a failure.
int NameSplitPieces(IUnknown* domain, int namingId, const std::vector<int>& faces, const GM_vector_t& direction) {
    if (faces.empty()) return 0;
    const int body = pf::GetOwningBody(faces.front());
    std::vector<int> all;
    if (!body || pf::BodyAskFaces(body, all) != 0) return 1;
    std::map<int, std::vector<int>> pieces;  // face token -> its pieces
    for (int f : faces) {
        int token = 0;
        if (JMAttributeHasTokenAttribute(f, &token, nullptr) == 0) pieces[token];
    }
    for (int f : all) {
        int token = 0;
        if (JMAttributeHasTokenAttribute(f, &token, nullptr) != 0) continue;
        const auto found = pieces.find(token);
        if (found != pieces.end()) found->second.push_back(f);
    }
    bool named = false;
    for (const auto& [token, list] : pieces) {
        if (list.size() < 2) continue;
        for (int piece : list) {
            GM_vector_t point{};
            double normal[3] = {0, 0, 0};
            if (pf::FaceFindInteriorPoint(piece, &point) != 0 || JMFaceNormal(piece, point.coord, normal) != 0)
                return 1;
            const double along =
                normal[0] * direction.coord[0] + normal[1] * direction.coord[1] + normal[2] * direction.coord[2];
            TokenList tokens, ids;
            tokens.AddTail(token);
            ids.AddTail(along >= 0 ? kPsSideToward : kPsSideAway);
            if (FAILED(JMCreateTokenBasedUnknownAttribute(domain, piece, namingId, &tokens, &ids,
                                                          kPsFaceBindFunction, false)))
                return 1;
            named = true;
        }
    }
    if (named && FAILED(pf::QualifySharedBoundNames(body, namingId))) return 1;
    return 0;
}

}  // namespace

int QX_PrepareEdgeSetForVertex(std::set<int>* set, int edge, int vertex) {
    set->clear();
    std::vector<int> edges;
    if (int err = pf::VertexAskOrientedEdges(vertex, edges)) {
        pf::ReportKernelError(err, "the edges at a vertex", kPsSource, __LINE__, "QX_PrepareEdgeSetForVertex");
        return err;
    }
    for (int other : edges) {
        if (other == edge) continue;
        int token = 0;
        set->insert(JMAttributeHasTokenAttribute(other, &token, nullptr) == 0 ? token : kPsNoToken);
    }
    return 0;
}

int QX_PrepareEdgeTokenData(int edge, PartingEdgeTokenData* data) {
    std::vector<int> faces;
    if (int err = pf::EdgeAskFaces(edge, faces)) {
        pf::ReportKernelError(err, "the faces of an edge", kPsSource, __LINE__, "QX_PrepareEdgeTokenData");
        return err;
    }
    if (faces.empty()) return 0;
    int token = 0;
    if (JMAttributeHasTokenAttribute(faces.front(), &token, nullptr) != 0) return 0;
    data->faceToken = token;
    int vertices[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, vertices)) {
        pf::ReportKernelError(err, "the vertices of an edge", kPsSource, __LINE__, "QX_PrepareEdgeTokenData");
        return err;
    }
    if (vertices[0])
        if (int err = QX_PrepareEdgeSetForVertex(&data->startTokens, edge, vertices[0])) return err;
    if (vertices[1])
        if (int err = QX_PrepareEdgeSetForVertex(&data->endTokens, edge, vertices[1])) return err;
    return 0;
}

HRESULT QX_GetEdgeTokenData(int edge, PartingEdgeTokenMap* map, PartingEdgeTokenData* out) {
    const auto found = map->find(edge);
    if (found == map->end()) {
        pf::ReportError(E_FAIL, "no token data for the edge", __FILE__, __LINE__, "QX_GetEdgeTokenData");
        return E_FAIL;
    }
    int highest = -1;
    for (const auto& [tag, data] : *map)
        if (tag != edge && data == found->second) highest = std::max(highest, data.occurrence);
    found->second.occurrence = highest + 1;
    *out = found->second;
    return S_OK;
}

void PartingEdgeKeyLists(const PartingEdgeTokenData& data, TokenList* tokens, TokenList* ids) {
    tokens->AddTail(data.faceToken);
    for (int t : data.startTokens) tokens->AddTail(t);
    for (int t : data.endTokens) tokens->AddTail(t);
    ids->AddTail(data.occurrence);
}

int QX_PartingSplitCreate(IUnknown* domain, IUnknown* owningFeature, int namingId, IUnknown* table, IUnknown* plane,
                          TAG_LIST* entities, void*) {
    std::vector<int> faces;
    TAG_LIST tokenised;
    for (int i = 0; i < entities->Count(); ++i)
        if (int err = AddFacesToSplit((*entities)[i], faces, tokenised)) return err;
    if (tokenised.Count() > 0 &&
        FAILED(JMMonikerTableUpdateAndAttributeEntities(table, owningFeature, domain, &tokenised)))
        return kPsOwnFailure;
    HostPlaneRecord record{};
    if (FAILED(pf::ReadProfilePlane(plane, &record))) return kPsOwnFailure;
    if (faces.empty()) return 0;

    const tagGUnitVector unit = McMakeUnitVector(record.normal[0], record.normal[1], record.normal[2]);
    const GM_vector_t direction = pf::BuildGMUnitVector(unit);
    std::vector<int> edges;
    if (int err = pf::FaceSplitAtParting(faces, direction, kPsTolerance, kPsOptions, edges))
        return Report(err, "the split at the parting line");
    if (edges.empty()) return 0;

    PartingEdgeTokenMap map;
    for (int e : edges) {
        PartingEdgeTokenData data;
        // A failed enquiry leaves no half-filled record to key a name on.
        if (QX_PrepareEdgeTokenData(e, &data) != 0) return kPsOwnFailure;
        map[e] = data;
    }
    int noMerge = 0;
    if (int err = pf::FindEdgeNoMergeAttdef(&noMerge)) return Report(err, "the no-merge definition");
    if (!noMerge) {
        pf::ReportError(E_FAIL, "the no-merge definition is missing", __FILE__, __LINE__, "QX_PartingSplitCreate");
        return kPsOwnFailure;
    }
    for (int e : edges) {
        PartingEdgeTokenData data;
        if (FAILED(QX_GetEdgeTokenData(e, &map, &data))) return kPsOwnFailure;
        TokenList tokens, ids;
        PartingEdgeKeyLists(data, &tokens, &ids);
        if (FAILED(JMCreateTokenBasedUnknownAttribute(domain, e, namingId, &tokens, &ids, kPsBindFunction, true)))
            return kPsOwnFailure;
        if (int err = pf::MarkEdgesNoMerge(noMerge, {e})) return Report(err, "the no-merge mark");
    }
    return NameSplitPieces(domain, namingId, faces, direction) ? kPsOwnFailure : 0;
}

}  // namespace surface

extern "C" HRESULT JMPartingSplitAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                           IUnknown** propertyCopy, void* passThrough) {
    surface::PartingSplitFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
