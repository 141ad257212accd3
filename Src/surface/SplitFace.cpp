// The split face on the recompute skeleton: target faces are split along
// the curves of tools (faces, edges and vertices of other bodies, or
// reference planes); every new edge is named from the tokens of its face and
// its tool and marked so that no later merge of the kernel removes it.
#include "surface/SplitFace.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformSharedNames.h"
#include "frame/PlatformSheetBuild.h"
#include "frame/PlatformSurfaces.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"
#include "surface/ProxyInput.h"
#include "surface/SplitFaceUtils.h"

namespace surface {
namespace {

constexpr const char* kSfFunction = "JMSplitFaceAssocFunc";
constexpr const char* kSfDebugName = "SplitFaceFinal";
constexpr const char* kSfEdgeBindFunction = "SplitFaceTokenCompareFunc";
// The pieces of a split face: the face's token and the new edges around it.
constexpr const char* kSfPieceBindFunction = "SplitFaceFaceTokenBndFunc";
// The sense in which a piece runs along one of its new edges.
constexpr int kSfPieceAlong = 1;
constexpr int kSfPieceAgainst = 2;
constexpr int kSfInputs = 9;
constexpr int kSfInTargets = 2;
constexpr int kSfInTools = 3;

constexpr int kSfErrorNoTargets = 3400;
constexpr int kSfErrorNoTools = 3401;
constexpr int kSfErrorNoTargetFace = 3402;
constexpr int kSfErrorNothingSplit = 3407;
// Posted with a successful split.
constexpr int kSfSplitDone = kFeatureErrorNamedFaceCountChanged;

// The curves of one tool input: its entries and, for a proxy, its record.
struct SfTool {
    std::vector<SplitToolEntry> entries;
    ProxyInputRecord* record = nullptr;  // null for a reference plane
    bool plane = false;
};

class SplitFaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kSfFunction;
            o.inputCount = kSfInputs;
            o.requireInput1 = true;
            o.resultKind = kResultKindConstruction;
            o.recordNamingId = false;
            o.nameResult = true;
            o.debugName = kSfDebugName;
            return o;
        }();
        return options;
    }
    SplitFaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                     void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}
    ~SplitFaceFeature() override {
        for (SfTool& tool : tools_)
            SplitFaceFreeToolEntries(static_cast<int>(tool.entries.size()), tool.entries.data(), false);
    }

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    int PartitionEntity() const override { return targetBody_; }
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = targetBody_;
        records[0].resultKind = kResultKindConstruction;
    }

private:
    HRESULT Fail(int code) {
        if (code) featureError_ = code;
        return E_FAIL;
    }
    HRESULT Refuse(HRESULT hr, const char* message) {
        pf::ReportError(hr, message, __FILE__, __LINE__, kSfFunction);
        return hr;
    }
    HRESULT FillRecord(IUnknown* proxy, const std::vector<int>& entities, ProxyInputRecord* record);
    HRESULT ReadTargets();
    HRESULT ReadTools();
    HRESULT MakeCurves();
    void ExtendOpenCurves();
    HRESULT NameNewEdges();
    HRESULT NamePieces();
    HRESULT JoinAcrossSeams(const std::vector<int>& facesBefore, const std::vector<int>& edgesBefore);

    std::unique_ptr<ProxyInputRecord[]> records_;
    int recordCount_ = 0;
    TAG_LIST targetFaces_;
    int targetBody_ = 0;
    std::vector<SfTool> tools_;
    SplitToolEdgeMap toolEdges_;
    std::map<int, int> edgeRunIds_;  // new edge -> the name id that stands for its run
    ComPtr<IUnknown> namingDomain_;
    ComPtr<IUnknown> table_;
    bool tokenised_ = false;
};

HRESULT SplitFaceFeature::FillRecord(IUnknown* proxy, const std::vector<int>& entities, ProxyInputRecord* record) {
    record->body = pf::GetOwningBody(entities.front());
    for (int e : entities) record->entities.Add(e);
    if (FAILED(pf::AskOwningFeature(proxy, &record->feature)) || !record->feature)
        return Refuse(E_INVALIDARG, "the proxy has no owning feature");
    if (FAILED(pf::GetFeatureDomain(record->feature, &record->domain)) || !record->domain)
        return Refuse(E_INVALIDARG, "the proxy's feature has no domain");
    return S_OK;
}

HRESULT SplitFaceFeature::CheckInputs() {
    int targets = 0, tools = 0;
    JIDREF* targetList = List(kSfInTargets, &targets);
    if (!targetList) return Fail(kSfErrorNoTargets);
    JIDREF* toolList = List(kSfInTools, &tools);
    if (!toolList) return Fail(kSfErrorNoTools);
    // One record per target and per proxy tool.
    recordCount_ = targets;
    for (int i = 0; i < tools; ++i)
        if (toolList[i].iid != IJRefPlane::iid) ++recordCount_;
    records_.reset(new (std::nothrow) ProxyInputRecord[static_cast<size_t>(recordCount_)]);
    if (!records_) return Refuse(E_OUTOFMEMORY, "no room for the proxy records");
    return S_OK;
}

HRESULT SplitFaceFeature::PrepareWork() {
    if (FAILED(pf::GetFeatureDomain(input1Typed_.Get(), &namingDomain_)) || !namingDomain_)
        return Refuse(E_FAIL, "input 1 has no domain");
    if (FAILED(QX_GetMonikerTableForTheGivenFeature(namingDomain_.Get(), feature_.Get(), &table_)) || !table_)
        return Refuse(E_FAIL, "no moniker table");
    if (FAILED(ReadTargets()) || FAILED(ReadTools())) return E_FAIL;
    return S_OK;
}

HRESULT SplitFaceFeature::ReadTargets() {
    int n = 0;
    JIDREF* list = List(kSfInTargets, &n);
    for (int i = 0; i < n; ++i) {
        ComPtr<IUnknown> proxy;
        if (FAILED(tb::frame::QueryOwn(&list[i], &proxy))) return Refuse(E_INVALIDARG, "a target is no proxy");
        std::vector<int> faces;
        const HRESULT hr = pf::AskSelectionEntities(proxy.Get(), faces);
        if (FAILED(hr)) return Refuse(hr, "a target cannot be resolved");
        if (faces.empty()) return Fail(kSfErrorNoTargetFace);
        for (int f : faces)
            if (!pf::IsOfClass(f, GM_CLASS_face)) return Fail(kSfErrorNoTargetFace);
        for (int f : faces) targetFaces_.Add(f);
        // the faces of one body only: the split posts that body alone
        for (int f : faces) {
            int body = 0;
            if (pf::FaceAskBody(f, &body) != 0 || !body) return Refuse(E_FAIL, "a target face has no body");
            if (targetBody_ && body != targetBody_) return Fail(kSfErrorNoTargets);
            targetBody_ = body;
        }
        if (FAILED(FillRecord(proxy.Get(), faces, &records_[static_cast<size_t>(i)]))) return E_FAIL;
    }
    if (targetFaces_.Count() == 0) return Fail(kSfErrorNoTargetFace);
    return S_OK;
}

HRESULT SplitFaceFeature::ReadTools() {
    int n = 0, targets = 0;
    JIDREF* list = List(kSfInTools, &n);
    List(kSfInTargets, &targets);
    int next = targets;
    tools_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        SfTool& tool = tools_[static_cast<size_t>(i)];
        ComPtr<IUnknown> object;
        if (FAILED(tb::frame::QueryOwn(&list[i], &object))) return Refuse(E_INVALIDARG, "a tool cannot be queried");
        if (list[i].iid == IJRefPlane::iid) {
            SplitToolEntry entry{};
            entry.kind = kSplitToolPlane;
            if (FAILED(pf::ReadRefPlane(object.Get(), &entry.surface)))
                return Refuse(E_INVALIDARG, "the plane cannot be read");
            if (FAILED(pf::GetFeatureId(object.Get(), &entry.entity)))
                return Refuse(E_INVALIDARG, "the plane has no naming id");
            tool.entries.push_back(entry);
            tool.plane = true;
            continue;
        }
        if (!pf::IsTopoProxyIID(list[i].iid)) return Refuse(E_INVALIDARG, "a tool is neither a proxy nor a plane");
        std::vector<int> entities;
        const HRESULT hr = pf::AskSelectionEntities(object.Get(), entities);
        if (FAILED(hr)) return Refuse(hr, "a tool cannot be resolved");
        if (entities.empty()) return Refuse(E_INVALIDARG, "a tool resolves to nothing");
        for (int e : entities) {
            int cls = 0;
            if (pf::AskClass(e, &cls) != 0) return Refuse(E_INVALIDARG, "a tool entity has no class");
            SplitToolEntry entry{};
            entry.entity = e;
            if (cls == GM_CLASS_face)
                entry.kind = kSplitToolFace;
            else if (cls == GM_CLASS_edge)
                entry.kind = kSplitToolEdge;
            else if (cls == GM_CLASS_vertex)
                entry.kind = kSplitToolVertex;
            else
                return Refuse(E_INVALIDARG, "a tool entity is no face, edge or vertex");
            tool.entries.push_back(entry);
        }
        tool.record = &records_[static_cast<size_t>(next++)];
        if (FAILED(FillRecord(object.Get(), entities, tool.record))) return E_FAIL;
    }
    return S_OK;
}

HRESULT SplitFaceFeature::MakeCurves() {
    for (SfTool& tool : tools_) {
        const HRESULT hr =
            JMSplitFaceSetXCurveInfo(&targetFaces_, static_cast<int>(tool.entries.size()), tool.entries.data());
        if (FAILED(hr)) return hr;
    }
    if (tools_.size() > 1) {
        std::vector<int> counts;
        std::vector<SplitToolEntry*> arrays;
        for (SfTool& tool : tools_) {
            counts.push_back(static_cast<int>(tool.entries.size()));
            arrays.push_back(tool.entries.data());
        }
        if (int err = JMSplitFaceAdjustExtendInfo(static_cast<int>(tools_.size()), counts.data(), arrays.data())) {
            kernelStatus_ = err;
            return E_FAIL;
        }
    }
    ExtendOpenCurves();
    return S_OK;
}

// A tool curve with an open end that stops inside the targets is carried
// on to their boundary, so that its imprint splits the face it crosses. An
// extension the kernel cannot make leaves the curve as it was.
void SplitFaceFeature::ExtendOpenCurves() {
    const std::vector<int> targets = pf::TagsOf(targetFaces_);
    for (SfTool& tool : tools_)
        for (SplitToolEntry& entry : tool.entries)
            for (int c = 0; c < entry.curveCount; ++c) {
                XCurveInfo& info = entry.curves[c];
                if (info.freeEnds == kFreeEndsNone || info.curve == 0) continue;
                bool extended = false;
                if (int err = pf::ExtendImprintCurve(info.curve, &info.t0, &info.t1, targets, info.freeEnds,
                                                     &extended))
                    pf::ReportKernelError(err, "SgImprintCurveRecords", __FILE__, __LINE__, kSfFunction);
            }
}

HRESULT SplitFaceFeature::Work() {
    tokenised_ = true;
    for (int i = 0; i < recordCount_; ++i) {
        ProxyInputRecord& r = records_[static_cast<size_t>(i)];
        if (r.entities.Count() == 0) continue;
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table_.Get(), r.feature, r.domain, &r.entities)))
            return Refuse(E_FAIL, "the entities cannot be tokenised");
    }
    if (FAILED(MakeCurves())) return E_FAIL;

    std::vector<int> before;
    if (pf::BodyAskFaces(targetBody_, before) != 0) return E_FAIL;
    std::vector<int> edgesBefore;
    if (pf::BodyAskEdges(targetBody_, edgesBefore) != 0) return E_FAIL;
    std::vector<int> counts;
    std::vector<SplitToolEntry*> arrays;
    for (SfTool& tool : tools_) {
        counts.push_back(static_cast<int>(tool.entries.size()));
        arrays.push_back(tool.entries.data());
    }
    if (int err = SplitFaceImprintCurves(&targetFaces_, static_cast<int>(tools_.size()), counts.data(), arrays.data(),
                                         toolEdges_)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    if (FAILED(JoinAcrossSeams(before, edgesBefore))) return E_FAIL;
    std::vector<int> after;
    if (pf::BodyAskFaces(targetBody_, after) != 0) return E_FAIL;
    if (after.size() == before.size()) return Fail(kSfErrorNothingSplit);

    if (FAILED(NameNewEdges()) || FAILED(NamePieces())) return Fail(kFeatureErrorNaming);

    // No merge of the kernel may take the new edges away again.
    int noMerge = 0;
    if (pf::FindEdgeNoMergeAttdef(&noMerge) != 0 || !noMerge)
        return Refuse(E_FAIL, "the no-merge attribute definition is missing");
    for (const auto& [entity, edges] : toolEdges_) {
        if (int err = pf::MarkEdgesNoMerge(noMerge, std::vector<int>(edges.begin(), edges.end()))) {
            kernelStatus_ = err;
            return E_FAIL;
        }
    }
    resultBody_ = targetBody_;
    featureError_ = kSfSplitDone;
    return S_OK;
}

// A closed face (a cylinder's or a cone's wall) cut by curves that miss its
// seam comes back with the seam as an edge between two pieces of one side
// of the cuts: those pieces are joined again, so that each side is one face.
// Only an edge the imprint made that is no tool's, between two pieces of
// the targets that share no other edge, is taken away (a single cut across
// a closed face leaves its pieces meeting along the cut as well); the
// kernel merges across it only when both pieces lie on one surface.
HRESULT SplitFaceFeature::JoinAcrossSeams(const std::vector<int>& facesBefore, const std::vector<int>& edgesBefore) {
    std::set<int> toolMade;
    for (const auto& [entity, edges] : toolEdges_) toolMade.insert(edges.begin(), edges.end());
    const std::set<int> oldFaces(facesBefore.begin(), facesBefore.end());
    const std::set<int> oldEdges(edgesBefore.begin(), edgesBefore.end());
    std::set<int> pieces;
    std::vector<int> faces, edges;
    if (pf::BodyAskFaces(targetBody_, faces) != 0 || pf::BodyAskEdges(targetBody_, edges) != 0) return E_FAIL;
    for (int f : faces)
        if (!oldFaces.count(f)) pieces.insert(f);
    for (int f : pf::TagsOf(targetFaces_))
        if (pf::IsEntity(f)) pieces.insert(f);
    for (int e : edges) {
        if (oldEdges.count(e) || toolMade.count(e) || !pf::IsEntity(e)) continue;
        std::vector<int> across;
        if (pf::EdgeAskFaces(e, across) != 0) continue;
        std::sort(across.begin(), across.end());
        across.erase(std::unique(across.begin(), across.end()), across.end());
        if (across.size() != 2 || !pieces.count(across[0]) || !pieces.count(across[1])) continue;
        std::vector<int> a, b;
        if (pf::FaceAskEdges(across[0], a) != 0 || pf::FaceAskEdges(across[1], b) != 0) continue;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        std::vector<int> shared;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
        if (shared != std::vector<int>{e}) continue;
        if (int err = pf::TopolDeleteRedundant(e)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
    }
    return S_OK;
}

// Each tool entity's edges, one connected chain first; each edge keyed by
// its first face's token and the tool's (a plane gives its naming id in the
// second list instead), with a running count while consecutive edges lie
// on faces of one token. Such a run of edges is named as the pieces of one
// edge (JMNameTokenPieces): a reference to the edge a single face gave
// finds every piece once an earlier feature splits that face.
HRESULT SplitFaceFeature::NameNewEdges() {
    for (const SfTool& tool : tools_) {
        for (const SplitToolEntry& entry : tool.entries) {
            const auto found = toolEdges_.find(entry.entity);
            if (found == toolEdges_.end() || found->second.empty()) continue;
            TAG_LIST remaining, ordered;
            for (int e : found->second) remaining.Add(e);
            pf::ExtractEdgeChain(&remaining, &ordered, 1, McGetDistanceTolerance());
            for (int i = 0; i < remaining.Count(); ++i)
                if (remaining[i]) ordered.Add(remaining[i]);

            int toolToken = 0;
            if (!tool.plane) JMAttributeHasTokenAttribute(entry.entity, &toolToken, nullptr);
            int previousFaceToken = 0, faceToken = 0, running = 0;
            // Consecutive edges on faces of one token make one run: the
            // pieces of one new edge, named together.
            std::vector<int> run;
            std::vector<std::vector<unsigned char>> keys;
            const auto nameRun = [&]() {
                std::vector<int> runIds;
                if (FAILED(JMNameTokenPieces(namingDomain_.Get(), featureId_, run, keys, kSfEdgeBindFunction, true,
                                             &runIds)))
                    return false;
                for (std::size_t k = 0; k < run.size(); ++k) edgeRunIds_[run[k]] = runIds[k];
                run.clear();
                keys.clear();
                return true;
            };
            for (int i = 0; i < ordered.Count(); ++i) {
                const int edge = ordered[i];
                if (!edge) continue;
                std::vector<int> faces;
                if (pf::EdgeAskFaces(edge, faces) != 0 || faces.empty())
                    return Refuse(E_FAIL, "a new edge has no face");
                int token = 0;
                const bool hasToken = JMAttributeHasTokenAttribute(faces.front(), &token, nullptr) == 0;
                // A face without a token leaves the one read before in force.
                if (hasToken) faceToken = token;
                TokenList first, second;
                if (hasToken) first.AddTail(faceToken);
                if (!tool.plane) first.AddTail(toolToken);
                if (tool.plane) second.AddTail(entry.entity);
                if (i > 0 && faceToken == previousFaceToken) {
                    second.AddTail(++running);
                } else {
                    running = 0;
                    if (!run.empty() && !nameRun()) return Refuse(E_FAIL, "a new edge cannot be named");
                }
                previousFaceToken = faceToken;
                run.push_back(edge);
                keys.push_back(tb::frame::BuildTokenKey(&first, &second));
            }
            if (!run.empty() && !nameRun()) return Refuse(E_FAIL, "a new edge cannot be named");
        }
    }
    return S_OK;
}

// The pieces of one split face carry the face's names alike; each is told
// apart by a name of this feature made of the face's token and, for every
// new edge around it (by the id of its name), the sense in which the piece
// runs along it: the pieces on either side of a new edge run along it in
// opposite senses. Pieces that still share all their names are qualified.
HRESULT SplitFaceFeature::NamePieces() {
    std::set<int> newEdges;
    for (const auto& [entity, edges] : toolEdges_) newEdges.insert(edges.begin(), edges.end());
    std::set<int> targetTokens;
    for (int f : pf::TagsOf(targetFaces_)) {
        int token = 0;
        if (pf::IsEntity(f) && JMAttributeHasTokenAttribute(f, &token, nullptr) == 0) targetTokens.insert(token);
    }
    std::vector<int> faces;
    if (pf::BodyAskFaces(targetBody_, faces) != 0) return E_FAIL;
    std::map<int, std::vector<int>> pieces;  // face token -> its pieces
    for (int f : faces) {
        int token = 0;
        if (JMAttributeHasTokenAttribute(f, &token, nullptr) == 0 && targetTokens.count(token))
            pieces[token].push_back(f);
    }
    bool named = false;
    for (const auto& [token, list] : pieces) {
        if (list.size() < 2) continue;
        for (int piece : list) {
            std::vector<std::pair<int, int>> senses;  // (edge name id, sense)
            std::vector<int> edges;
            if (pf::FaceAskEdges(piece, edges) != 0) return E_FAIL;
            for (int e : edges) {
                if (!newEdges.count(e)) continue;
                // the piece runs along the whole of the new edge's run: a
                // face cut by one piece of a new edge is named as the face
                // the whole edge cut
                int id = 0;
                const auto runId = edgeRunIds_.find(e);
                if (runId != edgeRunIds_.end()) id = runId->second;
                else if (FAILED(JMGetEntityNameId(e, &id))) return E_FAIL;
                std::vector<int> fins;
                if (pf::EdgeAskFins(e, fins) != 0) return E_FAIL;
                for (int fin : fins) {
                    int face = 0;
                    bool positive = false;
                    if (pf::FinAskFace(fin, &face) != 0 || pf::FinIsPositive(fin, &positive) != 0) return E_FAIL;
                    if (face == piece) senses.emplace_back(id, positive ? kSfPieceAlong : kSfPieceAgainst);
                }
            }
            std::sort(senses.begin(), senses.end());
            TokenList tokens, ids;
            tokens.AddTail(token);
            for (const auto& [id, sense] : senses) {
                ids.AddTail(id);
                ids.AddTail(sense);
            }
            if (FAILED(JMCreateTokenBasedUnknownAttribute(namingDomain_.Get(), piece, featureId_, &tokens, &ids,
                                                          kSfPieceBindFunction, false)))
                return E_FAIL;
            named = true;
        }
    }
    if (named && FAILED(pf::QualifySharedBoundNames(targetBody_, featureId_))) return E_FAIL;
    return S_OK;
}

void SplitFaceFeature::Cleanup(HRESULT status) {
    // The intersection curves of faces and planes were made here; the
    // curves of edges and vertices stay with what the imprint made of them.
    for (SfTool& tool : tools_)
        for (SplitToolEntry& entry : tool.entries)
            if (entry.kind == kSplitToolFace || entry.kind == kSplitToolPlane)
                SplitFaceFreeToolEntries(1, &entry, true);
    if (tokenised_)
        for (int i = 0; i < recordCount_; ++i) {
            const ProxyInputRecord& r = records_[static_cast<size_t>(i)];
            if (r.body && r.entities.Count() > 0 && pf::IsEntity(r.body)) JMDeleteTemporaryAttributeTokens(r.body);
        }
    // A failure never posts the warning of a successful split.
    if (FAILED(status) && (featureError_ == kSfSplitDone || featureError_ == 0) && kernelStatus_ == 0)
        featureError_ = kFeatureErrorGeneric;
    if (FAILED(status) && featureError_ == kSfSplitDone) featureError_ = 0;
}

}  // namespace
}  // namespace surface

extern "C" HRESULT JMSplitFaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                        IUnknown** propertyCopy, void* passThrough) {
    surface::SplitFaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
