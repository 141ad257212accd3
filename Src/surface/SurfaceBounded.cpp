// The bounded surface on the recompute skeleton, its patch and its names.
#include "surface/SurfaceBounded.h"

#include <coreutil/stopwatch.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_loft.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"
#include "surface/ProxyInput.h"
#include "surface/SurfaceBuilders.h"

namespace surface {
namespace {

constexpr const char* kBoundedFunction = "JMSurfaceBoundaryAssocFunc";
constexpr const char* kBoundedDebugName = "surfbnd";
constexpr const char* kPatchDebugName = "GMK_SBB_output";
constexpr int kBoundedInputs = 7;
// Positions handed to Input and List. The tangent value is a single input, while boundary and
// support are lists.
constexpr int kBoundedInBoundary = 3;
constexpr int kBoundedInSupport = 4;
constexpr int kBoundedInTangent = 5;
constexpr int kBoundedErrorNoBoundary = 178;
// Reported for a tangent input that is absent, unreadable or not finite, and also by the patch
// builder when its boundary holds no entity.
constexpr int kBoundedErrorTangent = 383;
constexpr double kPatchTolerance = 1e-6;
// Rounds of naming faces from their neighbours beyond the face count.
constexpr int kBoundedExtraRounds = 10;

// Copies a tag list into a vector and leaves out zero tags. A null list gives an empty vector, so
// callers may pass an absent support list straight in.
std::vector<int> BoundedTags(const TAG_LIST* list) {
    std::vector<int> out;
    if (!list) return out;
    for (int i = 0; i < list->Count(); ++i)
        if (int t = (*list)[i]) out.push_back(t);
    return out;
}

// Keeps a token list free of duplicates in first-seen order: adding 5, 7, 7, 9 leaves 5, 7, 9.
void BoundedAddToken(TokenList& tokens, int token) {
    if (!tokens.Find(token)) tokens.AddTail(token);
}

}  // namespace

// Fills the boundary with a sheet. It returns 0 with the patch in patchBody, or a nonzero status
// with patchBody left at 0 and featureError set. The one exception is a null out pointer, where
// nothing can be written and the return value alone tells of the failure.
int QX_BODY_create_gmk_patch(TAG_LIST* boundary, TAG_LIST* support, IUnknown* /*domain*/, IUnknown* /*feature*/,
                             unsigned long /*featureId*/, double tangentState, int /*body*/, unsigned /*version*/,
                             int* featureError, int* patchBody, const char* debugName) {
    if (!featureError || !patchBody) return GM_ERR_bad_argument;
    *featureError = 0;
    *patchBody = 0;
    // Zero tags are dropped before the emptiness test, so a list holding nothing but zeros counts
    // as an empty boundary.
    const std::vector<int> edges = BoundedTags(boundary);
    std::vector<int> supports = BoundedTags(support);
    if (edges.empty() || !std::isfinite(tangentState)) {
        *featureError = kBoundedErrorTangent;
        return GM_ERR_bad_argument;
    }
    // Unless told otherwise the patch is tangent to the faces of the
    // boundary edges.
    if (tangentState != kBoundaryNotTangent)
        for (int e : edges)
            if (std::find(supports.begin(), supports.end(), e) == supports.end()) supports.push_back(e);
    int status = 0, patch = 0;
    // Two kinds of failure come back from here: the call's own error, and a fill status that can
    // be bad although the call succeeded. Both have to be tested before the patch is used.
    if (int err = pf::BodyFillBoundary(edges, supports, kPatchTolerance, &status, &patch)) {
        *featureError = pf::FeatureErrorFromKernelError(err);
        return err;
    }
    if (status != GM_FILL_HOLE_ok) {
        // A status outside the known range of fill results becomes the general failure, so the
        // feature error is looked up from a value the kernel defines.
        if (status < GM_FILL_HOLE_not_closed || status > GM_FILL_HOLE_bad_result) status = GM_FILL_HOLE_failed;
        *featureError = pf::FeatureErrorFromKernelError(status);
        return status;
    }
    pf::DebugCheckBody(patch, debugName ? debugName : kPatchDebugName);
    *patchBody = patch;
    return 0;
}

// Names the patch in two stages. Edges that overlap a boundary entity take its tokens, and their
// face takes the union of its edges' tokens. Faces that got nothing this way are then named from
// neighbours, ring by ring. The boundary entities must already carry their temporary tokens, which
// Work sets before it builds the patch.
HRESULT QX_BODY_CreateTokenBasedSurfaceBoundaryMonikerAttributes(IUnknown* feature, IUnknown* domain,
                                                                 IUnknown* table, int featureId, int patch,
                                                                 TAG_LIST* boundaryEntities) {
    const std::vector<int> boundary = BoundedTags(boundaryEntities);
    // The enquiry returns 0 when the entity has a token, so the result is turned into a plain yes
    // or no here.
    auto tokenOf = [](int entity, int* token) { return JMAttributeHasTokenAttribute(entity, token, nullptr) == 0; };
    std::vector<int> faces;
    if (pf::BodyAskFaces(patch, faces) != GM_ERR_OK) return E_FAIL;
    HRESULT hr = S_OK;
    std::vector<int> named, unnamed;
    for (size_t i = 0; SUCCEEDED(hr) && i < faces.size(); ++i) {
        TokenList faceTokens;
        std::vector<int> edges;
        if (pf::FaceAskEdges(faces[i], edges) != GM_ERR_OK) return E_FAIL;
        for (int edge : edges) {
            // The second pass depends on tokens, not on overlaps: an overlap in the first pass
            // with an entity that has no token still lets the second pass run.
            TokenList tokens;
            // The boundary entities the edge lies on; else those lying on it.
            for (int pass = 0; pass < 2 && !tokens.GetCount(); ++pass)
                for (int b : boundary) {
                    bool overlap = false;
                    // The argument order matters. The first pass asks about the patch edge against
                    // the boundary entity, and the second swaps them to catch a boundary entity
                    // shorter than the patch edge.
                    const int err = pass == 0 ? QXDoEdgeAAndEdgeBOverlap(edge, b, &overlap)
                                              : QXDoEdgeAAndEdgeBOverlap(b, edge, &overlap);
                    int token = 0;
                    // A failed overlap enquiry counts as no overlap, so one odd pair does not stop
                    // the naming of the rest.
                    if (!err && overlap && tokenOf(b, &token)) BoundedAddToken(tokens, token);
                }
            // An edge inside the patch matches no boundary entity. It gets no name here and adds
            // nothing to its face.
            if (!tokens.GetCount()) continue;
            if (FAILED(QXCreateSurfByBoundaryTokenAttribute(domain, edge, featureId, &tokens, true))) return E_FAIL;
            // With edges carrying 5, 7 and 7, 9 the face is named from 5, 7, 9.
            for (TokenListNode* n = tokens.GetHeadPosition(); n; n = n->pNext) BoundedAddToken(faceTokens, n->value);
        }
        if (faceTokens.GetCount()) {
            if (FAILED(QXCreateSurfByBoundaryTokenAttribute(domain, faces[i], featureId, &faceTokens, false)))
                hr = E_FAIL;
            named.push_back(faces[i]);
        } else {
            unnamed.push_back(faces[i]);
        }
    }
    // Faces with no boundary edge take the tokens of their named neighbours.
    const int rounds = static_cast<int>(faces.size()) + kBoundedExtraRounds;
    // Takes one ring of faces per round. If A touches the boundary, B touches A and C touches B,
    // round 0 names B from A and round 1 names C from B. A round that names nothing leaves named
    // empty and ends the loop. Each round that goes on has shortened unnamed, so the cap on rounds
    // is a backstop.
    for (int round = 0; SUCCEEDED(hr) && !unnamed.empty() && !named.empty() && round < rounds; ++round) {
        TAG_LIST last;
        for (int f : named) last.Add(f);
        // The faces named last need temporary tokens of their own before tokenOf can read them for
        // their neighbours.
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, feature, domain, &last))) {
            hr = E_FAIL;
            break;
        }
        std::vector<int> now;
        for (int f : unnamed) {
            TokenList tokens;
            std::vector<int> edges;
            // A face whose edges cannot be asked is passed over, stays in unnamed and may be tried
            // again in the next round.
            if (pf::FaceAskEdges(f, edges) != GM_ERR_OK) continue;
            for (int e : edges) {
                std::vector<int> around;
                if (pf::EdgeAskFaces(e, around) != GM_ERR_OK) continue;
                for (int g : around) {
                    int token = 0;
                    // Neighbours count when they were named in the previous round. A face named in
                    // this round has no token set yet, so it waits in now until the next one.
                    if (g != f && std::find(named.begin(), named.end(), g) != named.end() && tokenOf(g, &token))
                        BoundedAddToken(tokens, token);
                }
            }
            if (!tokens.GetCount()) continue;
            if (FAILED(QXCreateSurfByBoundaryTokenAttribute(domain, f, featureId, &tokens, false))) hr = E_FAIL;
            now.push_back(f);
        }
        // The removal waits until the loop over unnamed is done, because erasing inside it would
        // invalidate the iteration.
        for (int f : now) unnamed.erase(std::remove(unnamed.begin(), unnamed.end(), f), unnamed.end());
        // Replaces the list instead of extending it: older faces have already passed their tokens
        // to the neighbours they could reach.
        named = now;
    }
    // Comes after the rounds because they read these tokens. The names made from them are separate
    // attributes on the faces and edges.
    JMDeleteTemporaryAttributeTokens(patch);
    return hr;
}

namespace {

class BoundedSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    // Built once on the first call and then shared. It is static because the constructor hands it
    // to the base class before any member of this class exists.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kBoundedFunction;
            o.inputCount = kBoundedInputs;
            o.resultKind = kResultKindConstruction;
            o.validateNames = true;
            o.debugName = kBoundedDebugName;
            return o;
        }();
        return options;
    }
    BoundedSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                          void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;

private:
    HRESULT ResolveProxy(JIDREF& ref, ProxyInputRecord* record);

    double tangentState_ = 0.0;
    // One record for each boundary element, filled in CheckInputs. Work reads them to set the
    // tokens, and Cleanup reads their bodies to take the tokens off again.
    std::unique_ptr<ProxyInputRecord[]> records_;
    int nRecords_ = 0;
    TAG_LIST boundary_, support_, namingEntities_;
    ComPtr<IUnknown> table_;
    // Set once Work starts to put tokens on the inputs. Until then Cleanup has nothing to remove.
    bool tokenised_ = false;
};

// A proxy's entities, the owning body of the first and the feature that owns
// them: E_POINTER for an element with no object, E_INVALIDARG for a proxy
// that gives no entity.
HRESULT BoundedSurfaceFeature::ResolveProxy(JIDREF& ref, ProxyInputRecord* record) {
    if (!ref.object) return E_POINTER;
    IUnknown* proxy = nullptr;
    if (FAILED(tb::frame::QueryOwn(&ref, &proxy))) return E_INVALIDARG;
    ComPtr<IUnknown> held;
    // Attach takes over the reference QueryOwn gave without adding another, so each return below
    // releases it exactly once.
    held.Attach(proxy);
    std::vector<int> entities;
    if (FAILED(pf::AskSelectionEntities(proxy, entities)) || entities.empty()) return E_INVALIDARG;
    for (int e : entities) record->entities.Add(e);
    // The first entity stands for the whole proxy. Cleanup tests this body for zero before using
    // it.
    record->body = pf::GetOwningBody(entities.front());
    if (SUCCEEDED(pf::ProxyOwningFeature(proxy, &record->feature)) && record->feature)
        pf::GetFeatureDomain(record->feature, &record->domain);
    return S_OK;
}

HRESULT BoundedSurfaceFeature::CheckInputs() {
    // The tangent value is read first and is mandatory. A value that is not finite is refused
    // here, before any list is resolved.
    JIDREF* tangent = Input(kBoundedInTangent);
    if (!tangent || !tangent->object || FAILED(pf::ReadValueInput(tangent, &tangentState_)) ||
        !std::isfinite(tangentState_)) {
        featureError_ = kBoundedErrorTangent;
        return E_FAIL;
    }
    int n = 0;
    JIDREF* list = List(kBoundedInBoundary, &n);
    if (!list || n <= 0) {
        featureError_ = kBoundedErrorNoBoundary;
        return E_FAIL;
    }
    records_ = std::make_unique<ProxyInputRecord[]>(static_cast<size_t>(n));
    // Set together with the array, so the loops in Work and Cleanup stay within it even when a
    // later input fails and leaves some records unfilled.
    nRecords_ = n;
    for (int i = 0; i < n; ++i) {
        if (HRESULT hr = ResolveProxy(list[i], &records_[i]); FAILED(hr)) {
            pf::ReportError(hr, "a boundary input gives no entity", __FILE__, __LINE__, kBoundedFunction);
            featureError_ = kBoundedErrorNoBoundary;
            return hr;
        }
        // The same entities go into two lists: one bounds the patch, the other is matched against
        // its edges when it is named.
        boundary_.AddList(records_[i].entities);
        namingEntities_.AddList(records_[i].entities);
    }
    int m = 0;
    // Supports are optional: a null or empty list skips the loop and is no error.
    JIDREF* supports = List(kBoundedInSupport, &m);
    for (int i = 0; supports && i < m; ++i) {
        // Lives for one turn of the loop. Just the entities are kept, so support inputs get no
        // tokens in Work and need no cleaning up.
        ProxyInputRecord record;
        if (HRESULT hr = ResolveProxy(supports[i], &record); FAILED(hr)) {
            pf::ReportError(E_INVALIDARG, "a support input gives no entity", __FILE__, __LINE__, kBoundedFunction);
            featureError_ = kFeatureErrorGeneric;  // an input that gives nothing to work with
            return E_INVALIDARG;
        }
        support_.AddList(record.entities);
    }
    return S_OK;
}

HRESULT BoundedSurfaceFeature::PrepareWork() {
    if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), &table_)) || !table_) {
        pf::ReportError(E_FAIL, "no moniker table", __FILE__, __LINE__, kBoundedFunction);
        return E_FAIL;
    }
    return S_OK;
}

// The order is fixed: tokens go on the boundary inputs, then the patch is built, then it is named
// from those tokens.
HRESULT BoundedSurfaceFeature::Work() {
    // Set before the first token is written, so a failure halfway through the loop still has its
    // tokens removed in Cleanup.
    tokenised_ = true;
    for (int i = 0; i < nRecords_; ++i) {
        ProxyInputRecord& r = records_[i];
        if (!r.entities.Count()) continue;
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table_.Get(), r.feature, r.domain, &r.entities)))
            return E_FAIL;
    }
    int patch = 0, error = 0;
    // Record 0 exists because CheckInputs refuses an empty boundary list.
    const int status = QX_BODY_create_patch(&boundary_, &support_, domain_.Get(), feature_.Get(),
                                            static_cast<unsigned long>(featureId_), tangentState_,
                                            records_[0].body, static_cast<unsigned>(version_), &error, &patch);
    if (status) {
        kernelStatus_ = status;
        // The patch builder's own feature error is preferred. The one derived from the kernel
        // status fills in when it gave none, as after a refused argument.
        featureError_ = error ? error : pf::FeatureErrorFromKernelError(status);
        return E_FAIL;
    }
    resultBody_ = patch;  // deleted with the bracket on failure
    if (FAILED(QX_BODY_CreateTokenBasedSurfaceBoundaryMonikerAttributes(feature_.Get(), domain_.Get(), table_.Get(),
                                                                        featureId_, patch, &namingEntities_))) {
        featureError_ = kFeatureErrorNaming;
        return E_FAIL;
    }
    return S_OK;
}

// Runs the same way for success and failure, since the tokens are temporary in both cases. The
// entity check covers an input body that no longer exists by now.
void BoundedSurfaceFeature::Cleanup(HRESULT /*status*/) {
    if (!tokenised_) return;
    for (int i = 0; i < nRecords_; ++i)
        if (records_[i].body && pf::IsEntity(records_[i].body)) JMDeleteTemporaryAttributeTokens(records_[i].body);
}

}  // namespace
}  // namespace surface

namespace surface {
namespace {

// Debug flag of test-case capture and timing lines.
constexpr int kSbbDiagnosticsFlag = 5;
constexpr int kSbbLastCase = 999;
constexpr const char* kSbbCatalogue = "sbbATPentry.txt";
constexpr const char* kSbbTimes = "sbb_times.txt";

}  // namespace

// Finds a free case name by creating its file: a null result moves on to the next number, and
// success leaves the empty file in place to hold the name. Prefix "QX_SBB_" with n = 7 gives
// "QX_SBB_007". The result is empty when none of the 999 numbers can be used.
std::string SBBUniqueCaseName(const char* prefix) {
    for (int n = 1; n <= kSbbLastCase; ++n) {
        char name[64];
        // The buffer holds 63 characters, so a prefix of up to 60 leaves room for the three
        // digits.
        std::snprintf(name, sizeof name, "%s%03d", prefix ? prefix : "", n);
        if (std::FILE* f = pf::CreateDiagnosticFile((std::string(name) + ".kxt").c_str())) {
            std::fclose(f);
            return name;
        }
    }
    return std::string();
}

// Writes the input bodies to a diagnostic file with boundary and supports marked, then adds a
// catalogue line. It does nothing unless the debug flag is on, and its failures are silent so that
// they cannot affect the patch.
void QXGenerateATPInfoForSBB(TAG_LIST* boundary, TAG_LIST* support, double tangentState, bool kernelRoute) {
    if (!pf::DebugFlag(kSbbDiagnosticsFlag)) return;
    const std::string name = SBBUniqueCaseName(kernelRoute ? "GMK_SBB_" : "QX_SBB_");
    if (name.empty()) return;
    std::vector<int> edges = BoundedTags(boundary), supports = BoundedTags(support), bodies, marks;
    // Follows the patch builder's rule: unless the state says not tangent, the boundary entities
    // act as supports too.
    if (tangentState != kBoundaryNotTangent) supports.insert(supports.end(), edges.begin(), edges.end());
    const int markDef = pf::GetAttdef(pf::Attdef::Mark), keepDef = pf::GetAttdef(pf::Attdef::Keep);
    // Marks each entity and gathers its owning body once. The body is gathered even when the
    // definition is missing or the mark fails, and just the marks really made are noted for
    // deletion.
    auto tagged = [&](const std::vector<int>& entities, int def) {
        for (int e : entities) {
            int attrib = 0;
            if (def && pf::AttribCreateEmpty(e, def, &attrib) == 0 && attrib) marks.push_back(attrib);
            const int body = pf::GetOwningBody(e);
            if (body && std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
        }
    };
    tagged(edges, markDef);
    tagged(supports, keepDef);
    // No owning body at all counts as a failed write, so such a case gets no catalogue line.
    const int written = bodies.empty() ? GM_ERR_bad_argument : pf::TransmitDiagnosticBodies(bodies, name + ".kxt");
    // the inputs leave the capture as they came
    for (int a : marks) pf::AttribDelete(a);
    if (written) return;
    if (std::FILE* f = pf::AppendDiagnosticFile(kSbbCatalogue)) {
        std::fprintf(f, "[ATP#],Active,,Part,Inproc,Other,SBB,GMK-Based,%s.in,AutoTestMain,Local,,\"%s.in,%s.out,%s.kxt\"\n",
                     name.c_str(), name.c_str(), name.c_str(), name.c_str());
        std::fclose(f);
    }
}

}  // namespace surface

// Entry point round the patch builder: it checks the arguments, captures the case if asked, times
// the build and passes the status back unchanged.
extern "C" int QX_BODY_create_patch(TAG_LIST* boundary, TAG_LIST* support, IUnknown* domain, IUnknown* feature,
                                    unsigned long featureId, double tangentState, int body, unsigned version,
                                    int* featureError, int* patchBody) {
    if (!pf::EntryCheck("QX_BODY_create_patch")
             .List(boundary)
             .List(support)
             .Entities({body}))
        return GM_ERR_bad_argument;
    const std::string debugName = domain ? pf::FeatureDebugName(domain, static_cast<int>(featureId)) : std::string();
    // On unless the option is set to 0. Here it just picks the prefix of the captured case; the
    // patch is built by the same call either way.
    const bool kernelRoute = pf::NamedOptionOr("GMK_SBB", 1) != 0;
    // Captured before the build, so the inputs of a patch that then fails are on file too, and the
    // time spent on it stays out of the measurement.
    surface::QXGenerateATPInfoForSBB(boundary, support, tangentState, kernelRoute);
    CATPStopWatch watch;
    watch.StartTiming();
    const int status = surface::QX_BODY_create_gmk_patch(boundary, support, domain, feature, featureId, tangentState,
                                                         body, version, featureError, patchBody, nullptr);
    watch.StopTiming();
    if (status) pf::ReportError(E_FAIL, "the patch failed", __FILE__, __LINE__, "QX_BODY_create_patch");
    // The time is logged for failed patches as well, since the status is not looked at here.
    if (pf::DebugFlag(surface::kSbbDiagnosticsFlag))
        if (std::FILE* f = pf::AppendDiagnosticFile(surface::kSbbTimes)) {
            std::fprintf(f, "FeatureName : %s, TimeTaken : %lld milliseconds\n", debugName.c_str(),
                         static_cast<long long>(watch.ElapsedMilliseconds()));
            std::fclose(f);
        }
    return status;
}

extern "C" HRESULT JMSurfaceBoundaryAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* passThrough) {
    // A new object for each call, so records, lists and the token flag start out empty in every
    // recompute.
    surface::BoundedSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
