// The split curve feature: its inputs gathered into a SplitCurveBrep, the
// feature's stored primaries kept in step with the selection, and the
// computation of the positions run inside the change bracket.
//
// Inputs: 0 the feature, 1 the object whose domain holds the curve body, 2
// not read, 3 the primary edges, 4 and 5 their start and end references, 6
// the splitting elements, 7 the selected primaries (input 3 when absent), 8
// to 10 not read.
#include <featsvc/fs_topology.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_wire_imprint.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/copy_validation_interfaces.h>

#include <algorithm>
#include <new>

#include "curve/SplitCurveBrep.h"
#include "frame/KernelHelpers.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"

namespace curve {

namespace {

constexpr const char* kSplitFunction = "SplitCurveAssocFunc";
constexpr int kSplitInputs = 11;
constexpr int kInPrimaries = 3;
constexpr int kInStarts = 4;
constexpr int kInEnds = 5;
constexpr int kInSplitters = 6;
constexpr int kInSelected = 7;
constexpr std::uint32_t kSplitArgumentFlags = 0x80000000u;
// One key byte counts the positions along a primary.
constexpr std::size_t kSplitMaxPositions = 256;

// The code is written only when the caller passed a pointer, and hr is handed back, so a check can
// record its error and leave in one return statement.
HRESULT Fail(int* featureError, int code, HRESULT hr = E_FAIL) {
    if (featureError) *featureError = code;
    return hr;
}

}  // namespace

// property_ stays 0 when the feature is null, is not a construction body, or its property cannot
// be read. A non-zero value keeps the stored primaries as they are in SetPrimarySelectedInfo, and
// the value 1 makes ComputeSplitCurve fail on a splitter that meets nothing.
void SplitCurveBrep::SetFeature(IUnknown* feature) {
    feature_ = ComPtr<IUnknown>(feature);
    property_ = 0;
    ComPtr<IJConstructionBody> body;
    if (feature && SUCCEEDED(pf::QueryAs(feature, &body)) && body && FAILED(body->GetProperty(kSplitStrictProperty, &property_)))
        property_ = 0;
}

// The moniker table is looked up for the feature held in feature_, so SetFeature has to run first.
HRESULT SplitCurveBrep::SetDomain(IUnknown* domain) {
    domain_ = ComPtr<IUnknown>(domain);
    return pf::GetFeatureMonikerTable(domain, feature_.Get(), table_.ReleaseAndGetAddressOf());
}

// The first body given wins. A later call with another body returns S_OK and leaves body_ alone,
// while 0 is refused with E_INVALIDARG.
HRESULT SplitCurveBrep::SetBody(int body) {
    if (!body) return E_INVALIDARG;
    if (!body_) body_ = body;
    return S_OK;
}

// A null proxy, or one whose entities cannot be asked, holds nothing, so callers read a failure as
// "not selected".
bool SplitCurveBrep::IsEntityOfProxy(int entity, IJTopoProxy* proxy) {
    std::vector<int> entities;
    if (!proxy || FAILED(pf::AskSelectionEntities(proxy, entities))) return false;
    return std::find(entities.begin(), entities.end(), entity) != entities.end();
}

// Proxies are only collected here, and their edges are resolved later in BuildRecords. The number
// collected is what SetReferences compares the start and end lists with, so this call has to
// precede both.
HRESULT SplitCurveBrep::SetPrimaryCurves(JIDREF* list, int count, int* featureError) {
    if (!list || count <= 0) return Fail(featureError, kSplitErrorInputList);
    for (int i = 0; i < count; ++i) {
        ComPtr<IJTopoProxy> proxy;
        if (list[i].iid != IJTopoProxy::iid || FAILED(pf::QueryAs(list[i].object, &proxy)) || !proxy)
            return Fail(featureError, kSplitErrorInputList);
        primaryProxies_.push_back(proxy);
    }
    return S_OK;
}

// The output runs in step with the primaries: entry i is the reference of primary i. A list of
// another length is therefore refused, since its entries could not be matched up.
static HRESULT SetReferences(JIDREF* list, int count, std::size_t primaries, std::vector<ComPtr<IJTopoProxy>>& out,
                             int* featureError) {
    if (!list || count < 0 || static_cast<std::size_t>(count) != primaries)
        return Fail(featureError, kSplitErrorInputList);
    for (int i = 0; i < count; ++i) {
        if (list[i].iid != IJTopoProxy::iid) return Fail(featureError, kSplitErrorInputList);
        ComPtr<IJTopoProxy> proxy;
        // A null object means the primary has no reference at this end. It is still pushed as an
        // empty proxy, because skipping it would shift the later references onto the wrong
        // primaries.
        if (list[i].object && (FAILED(pf::QueryAs(list[i].object, &proxy)) || !proxy))
            return Fail(featureError, kSplitErrorInputList);
        out.push_back(proxy);
    }
    return S_OK;
}

HRESULT SplitCurveBrep::SetStartReferences(JIDREF* list, int count, int* featureError) {
    return SetReferences(list, count, primaryProxies_.size(), startProxies_, featureError);
}

HRESULT SplitCurveBrep::SetEndReferences(JIDREF* list, int count, int* featureError) {
    return SetReferences(list, count, primaryProxies_.size(), endProxies_, featureError);
}

// Builds one record per input element, at the same index. Edges and faces are recorded as
// entities, with the feature and domain needed to give them tokens; planes, axes and points are
// recorded as geometry together with a naming id, which takes the place of a token in the vertex
// names.
HRESULT SplitCurveBrep::SetSplittingElements(JIDREF* list, int count, int* featureError) {
    if (!list || count <= 0) return Fail(featureError, kSplitErrorSplitterQuery);
    try {
        splitters_.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (int i = 0; i < count; ++i) {
        SplitCurveReference& r = splitters_[static_cast<std::size_t>(i)];
        const JIDREF& ref = list[i];
        if (ref.iid == IJTopoProxy::iid) {
            if (FAILED(pf::QueryAs(ref.object, &r.proxy)) || !r.proxy) return E_FAIL;
            if (FAILED(pf::AskSelectionEntities(r.proxy.Get(), r.entities)) || r.entities.empty())
                return Fail(featureError, kSplitErrorSplitter);
            r.body = pf::GetOwningBody(r.entities.front());
            // A list mixing edges with faces classifies as kSplitNone, so it is refused here along
            // with vertices. ComputeSplitCurve picks one intersection routine per splitter and
            // relies on the entities being of one kind.
            const int kind = ClassifyEntityList(r.entities);
            if (kind != kSplitEdges && kind != kSplitFaces) return Fail(featureError, kSplitErrorSplitterKind);
            r.kind = static_cast<unsigned char>(kind);
            if (FAILED(pf::ProxyOwningFeature(r.proxy.Get(), r.feature.ReleaseAndGetAddressOf())) || !r.feature ||
                FAILED(pf::GetFeatureDomain(r.feature.Get(), r.domain.ReleaseAndGetAddressOf())) || !r.domain)
                return Fail(featureError, kSplitErrorSplitter);
        } else if (ref.iid == IJRefPlane::iid) {
            r.kind = kSplitPlane;
            ComPtr<IJRefPlane> plane;
            if (FAILED(pf::QueryAs(ref.object, &plane)) || !plane) return Fail(featureError, kSplitErrorSplitterQuery);
            if (FAILED(plane->GetPlane(&r.plane, nullptr))) return Fail(featureError, kSplitErrorSplitter);
            if (FAILED(pf::GetFeatureId(ref.object, &r.namingId))) return E_FAIL;
        } else if (ref.iid == IJRefAxis::iid) {
            r.kind = kSplitLine;
            ComPtr<IJLine> line;
            if (FAILED(pf::QueryAs(ref.object, &line)) || !line) return Fail(featureError, kSplitErrorSplitterQuery);
            tagGPosition p{};
            tagGUnitVector d{};
            if (FAILED(line->GetLine(&p, &d))) return Fail(featureError, kSplitErrorSplitter);
            // Without end points the axis reaches across the whole size box in both directions
            // from its origin. SplitByLine uses start and end as the interval of the line it
            // creates.
            r.line = HostLineRecord{{p.x, p.y, p.z}, {d.x, d.y, d.z}, -GM_SIZE_BOX, GM_SIZE_BOX};
            tagGPosition a{}, b{};
            // The end points become signed distances from p along the unit direction d. With p =
            // (0,0,0), d = (1,0,0), a = (2,0,0) and b = (5,0,0), start is 2 and end is 5, so the
            // axis splits just between its ends.
            if (SUCCEEDED(line->GetEndPoints(&a, &b))) {
                r.line.start = (a.x - p.x) * d.x + (a.y - p.y) * d.y + (a.z - p.z) * d.z;
                r.line.end = (b.x - p.x) * d.x + (b.y - p.y) * d.y + (b.z - p.z) * d.z;
            }
            if (FAILED(pf::GetFeatureId(ref.object, &r.namingId))) return E_FAIL;
        } else if (ref.iid == IJPoint::iid) {
            r.kind = kSplitPoint;
            ComPtr<IJPoint> point;
            if (FAILED(pf::QueryAs(ref.object, &point)) || !point) return Fail(featureError, kSplitErrorSplitterQuery);
            if (FAILED(point->GetPosition(&r.point))) return Fail(featureError, kSplitErrorSplitter);
            if (FAILED(pf::GetFeatureId(ref.object, &r.namingId))) return E_FAIL;
        }
        // Any other element stays an empty record.
    }
    return S_OK;
}

// Fills a record from a proxy in the order entities, body, kind, feature, domain. The caller
// chooses the code for a proxy that resolves to nothing; a list of the wrong kind gives
// kSplitErrorNotEdges. The feature and domain are required because PreparePrimaryPositions passes
// them to the moniker table.
HRESULT SplitCurveBrep::ResolveProxy(IJTopoProxy* proxy, SplitCurveReference& r, int resolveError, int wantKind,
                                     int* featureError) {
    r.proxy = ComPtr<IJTopoProxy>(proxy);
    if (FAILED(pf::AskSelectionEntities(proxy, r.entities)) || r.entities.empty())
        return Fail(featureError, resolveError);
    r.body = pf::GetOwningBody(r.entities.front());
    if (ClassifyEntityList(r.entities) != wantKind) return Fail(featureError, kSplitErrorNotEdges);
    r.kind = static_cast<unsigned char>(wantKind);
    if (FAILED(pf::ProxyOwningFeature(proxy, r.feature.ReleaseAndGetAddressOf())) || !r.feature ||
        FAILED(pf::GetFeatureDomain(r.feature.Get(), r.domain.ReleaseAndGetAddressOf())) || !r.domain)
        return Fail(featureError, kSplitErrorProxy);
    return S_OK;
}

// The records keep the indices of the proxies. A reference left out keeps a default record with no
// entities, which IsReferenceEndVertex takes as "no reference at this end".
HRESULT SplitCurveBrep::BuildRecords(const std::vector<ComPtr<IJTopoProxy>>& proxies,
                                     std::vector<SplitCurveReference>& records, int wantKind, int* featureError) {
    records.clear();
    records.resize(proxies.size());
    for (std::size_t i = 0; i < proxies.size(); ++i) {
        if (!proxies[i]) continue;  // a reference left out
        SplitCurveReference& r = records[i];
        if (HRESULT hr = ResolveProxy(proxies[i].Get(), r, kSplitErrorProxy, wantKind, featureError); FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT SplitCurveBrep::GenerateRefStartInfo(int* featureError) {
    return BuildRecords(startProxies_, starts_, kSplitVertices, featureError);
}

HRESULT SplitCurveBrep::GenerateRefEndInfo(int* featureError) {
    return BuildRecords(endProxies_, ends_, kSplitVertices, featureError);
}

// Resolves the selection, takes the body from it, brings the stored primaries into step and then
// builds the records. The records come last because UpdatePrimaryProxies may replace the three
// proxy lists they are built from, so the primaries and both reference lists must already be set.
HRESULT SplitCurveBrep::SetPrimarySelectedInfo(JIDREF* list, int count, int* featureError) {
    if (!list || count <= 0) return Fail(featureError, kSplitErrorInputList);
    selected_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ComPtr<IJTopoProxy> proxy;
        if (list[i].iid != IJTopoProxy::iid || FAILED(pf::QueryAs(list[i].object, &proxy)) || !proxy)
            return Fail(featureError, kSplitErrorInputList);
        SplitCurveReference& r = selected_[static_cast<std::size_t>(i)];
        if (HRESULT hr = ResolveProxy(proxy.Get(), r, kSplitErrorProxy, kSplitEdges, featureError); FAILED(hr))
            return hr;
        // The body of the first selected primary becomes the body that is split. The call fails
        // just for a selection whose owning body is 0.
        if (FAILED(SetBody(r.body))) {
            pf::ReportError(E_FAIL, "no curve body", kSplitSource, __LINE__, "SetPrimarySelectedInfo");
            return Fail(featureError, kSplitErrorProxy);
        }
    }
    // With a non-zero property the stored primaries are used unchanged, even where the selection
    // differs from them.
    if (property_ == 0)
        if (HRESULT hr = UpdatePrimaryProxies(); FAILED(hr)) {
            pf::ReportError(hr, "the primaries cannot be brought up to date", kSplitSource, __LINE__,
                            "SetPrimarySelectedInfo");
            return Fail(featureError, kSplitErrorProxy, hr);
        }
    if (HRESULT hr = BuildRecords(primaryProxies_, primaries_, kSplitEdges, featureError); FAILED(hr)) return hr;
    if (HRESULT hr = GenerateRefStartInfo(featureError); FAILED(hr)) return hr;
    return GenerateRefEndInfo(featureError);
}

// Follows the proxy to the part it currently resolves to, and takes the proxy factory and the
// first body from that part. The body is set to 0 up front, so a failure leaves no stale value
// behind.
HRESULT SplitCurveBrep::GetPartTopologyAndBody(IJTopoProxy* proxy, ComPtr<IJProxyFactory>& factory, int* body) {
    *body = 0;
    ComPtr<IJTopoProxyResolver> resolver;
    if (FAILED(pf::QueryAs(proxy, &resolver)) || !resolver) return E_FAIL;
    ComPtr<IUnknown> part;
    if (FAILED(resolver->GetCurrentObject(0, part.ReleaseAndGetAddressOf())) || !part) return E_FAIL;
    if (FAILED(pf::QueryAs(part.Get(), &factory)) || !factory) return E_FAIL;
    std::vector<int> bodies;
    if (FAILED(pf::AskOwnerBodies(part.Get(), 1, bodies)) || bodies.empty()) return E_FAIL;
    *body = bodies.front();
    return S_OK;
}

// Rebuilds the primary, start and end lists side by side and writes them back to the feature if
// something changed. With stored primaries on edges 1 and 2 and edges 2 and 3 selected, the first
// is dropped, the second keeps its references, and edge 3 is appended with new proxies.
HRESULT SplitCurveBrep::UpdatePrimaryProxies() {
    bool changed = false;
    // Keep-pass: a stored primary stays, once, while the selection holds its edges.
    std::vector<ComPtr<IJTopoProxy>> keptPrimaries, keptStarts, keptEnds;
    for (std::size_t i = 0; i < primaryProxies_.size(); ++i) {
        std::vector<int> edges;
        // A stored primary that no longer resolves to an edge is dropped together with its two
        // references.
        if (FAILED(pf::AskSelectionEntities(primaryProxies_[i].Get(), edges)) || edges.empty()) {
            changed = true;
            continue;
        }
        bool keep = false;
        // One selected edge is enough to keep a primary that holds several. An edge outside the
        // selection still marks the lists as changed, so the arguments are written again.
        for (int e : edges) {
            const bool selected = std::any_of(selected_.begin(), selected_.end(), [&](const SplitCurveReference& s) {
                return IsEntityOfProxy(e, s.proxy.Get());
            });
            if (selected) keep = true;
            else changed = true;
        }
        if (!keep) continue;
        keptPrimaries.push_back(primaryProxies_[i]);
        // An empty reference is pushed where none is stored, so the three lists stay equally long.
        keptStarts.push_back(i < startProxies_.size() ? startProxies_[i] : ComPtr<IJTopoProxy>());
        keptEnds.push_back(i < endProxies_.size() ? endProxies_[i] : ComPtr<IJTopoProxy>());
    }
    // Add-pass: every selected edge no stored primary holds gets proxies of
    // itself and of its two vertices.
    if (selected_.empty()) return E_INVALIDARG;
    ComPtr<IJProxyFactory> factory;
    int factoryBody = 0;
    if (FAILED(GetPartTopologyAndBody(selected_.front().proxy.Get(), factory, &factoryBody))) {
        pf::ReportError(E_FAIL, "the selection has no proxy factory", kSplitSource, __LINE__, "UpdatePrimaryProxies");
        return E_FAIL;
    }
    // Edges are gathered without repeats, so an edge found in two selection entries gets one new
    // primary. First-seen order is kept, which fixes the order in which new primaries are
    // appended.
    std::vector<int> selectedEdges;
    for (const SplitCurveReference& s : selected_)
        for (int e : s.entities)
            if (std::find(selectedEdges.begin(), selectedEdges.end(), e) == selectedEdges.end())
                selectedEdges.push_back(e);
    if (selectedEdges.empty()) return E_INVALIDARG;
    for (int e : selectedEdges) {
        const bool held = std::any_of(keptPrimaries.begin(), keptPrimaries.end(),
                                      [&](const ComPtr<IJTopoProxy>& p) { return IsEntityOfProxy(e, p.Get()); });
        if (held) continue;
        int v[2] = {0, 0};
        // The edge's own first and second vertex become the start and end reference, so the
        // positions of a newly added primary are counted from v[0].
        if (pf::EdgeAskVertices(e, v) != 0) return E_FAIL;
        const int body = pf::GetOwningBody(e);
        // The proxy is made on the edge's owning body. For a zero entity the output stays empty
        // and the call succeeds, which leaves an empty reference in the list.
        auto make = [&](int entity, ComPtr<IJTopoProxy>& out) -> HRESULT {
            if (!entity) return S_OK;  // a ring edge has no vertex to refer to
            TAG_LIST one;
            one.Add(entity);
            ComPtr<IUnknown> proxy;
            HRESULT hr = factory->CreateProxy(&one, body, proxy.ReleaseAndGetAddressOf(), 0, 0, 0);
            if (FAILED(hr) || !proxy) return FAILED(hr) ? hr : E_FAIL;
            return pf::QueryAs(proxy.Get(), &out);
        };
        ComPtr<IJTopoProxy> p, s, t;
        if (HRESULT hr = make(e, p); FAILED(hr)) return hr;
        if (HRESULT hr = make(v[0], s); FAILED(hr)) return hr;
        if (HRESULT hr = make(v[1], t); FAILED(hr)) return hr;
        keptPrimaries.push_back(p);
        keptStarts.push_back(s);
        keptEnds.push_back(t);
        changed = true;
    }
    // When nothing changed, the members and the feature's arguments are left alone, so a plain
    // recompute does not write to the feature.
    if (!changed) return S_OK;
    primaryProxies_ = std::move(keptPrimaries);
    startProxies_ = std::move(keptStarts);
    endProxies_ = std::move(keptEnds);
    // The three arguments are written from lists of equal length. SetReferences compares their
    // lengths on the next recompute, so replacing one without the others would make the feature
    // refuse its own inputs.
    if (HRESULT hr = ReplaceSplitCurvePrimaryArg(kSplitPrimaryArgument, primaryProxies_); FAILED(hr)) return hr;
    if (HRESULT hr = ReplaceSplitCurvePrimaryArg(kSplitStartArgument, startProxies_); FAILED(hr)) return hr;
    return ReplaceSplitCurvePrimaryArg(kSplitEndArgument, endProxies_);
}

// Reads the argument, swaps in the new list and frees the argument whether or not the write
// succeeded. The elements hold plain pointers, so the proxies must stay alive until the write
// returns; an empty reference goes out as a null object with the proxy iid, the form SetReferences
// accepts.
HRESULT SplitCurveBrep::ReplaceSplitCurvePrimaryArg(int argumentId, const std::vector<ComPtr<IJTopoProxy>>& proxies) {
    FsFeatureArgument argument{};
    HRESULT hr = FsGetFeatureArgument(feature_.Get(), argumentId, &argument);
    if (FAILED(hr)) {
        pf::ReportError(hr, "the feature has no such argument", kSplitSource, __LINE__, "ReplaceSplitCurvePrimaryArg");
        return hr;
    }
    std::vector<JIDREF> elements;
    for (const ComPtr<IJTopoProxy>& p : proxies)
        elements.push_back(JIDREF{p.Get(), IJTopoProxy::iid, kSplitArgumentFlags});
    hr = FsSetFeatureListArgument(&argument, static_cast<int>(elements.size()), elements.data());
    if (FAILED(hr))
        pf::ReportError(hr, "the argument cannot be replaced", kSplitSource, __LINE__, "ReplaceSplitCurvePrimaryArg");
    FsFreeFeatureArgument(&argument);
    return hr;
}

// Sets the property on the feature back to 0. The member property_ keeps its value, so the run in
// progress goes on with the setting it started with.
void SplitCurveBrep::ResetProperty() {
    if (property_ == 0) return;
    ComPtr<IJConstructionBody> body;
    if (SUCCEEDED(pf::QueryAs(feature_.Get(), &body)) && body) body->SetProperty(kSplitStrictProperty, 0);
}

// Collects the positions for the whole set of splitters first, then imprints, then names. The
// intersections therefore see the uncut primaries, and the names can use final ranks. featureError
// must not be null here, since several paths write through it directly.
HRESULT SplitCurveBrep::ComputeSplitCurve(int* featureError) {
    // The destructor resets the property on each way out, failures included, so a non-zero
    // property holds for a single computation.
    struct Reset {
        SplitCurveBrep* self;
        ~Reset() { self->ResetProperty(); }
    } reset{this};
    int status = PreparePrimaryPositions();
    // A naming failure has no kernel error behind it, so it gets its own feature error instead of
    // going through the kernel translation.
    if (status != 0)
        return Fail(featureError, status == kSplitNamingFailed ? kFeatureErrorNaming
                                                                : pf::FeatureErrorFromKernelError(status));
    bool warn = false;
    for (const SplitCurveReference& s : splitters_) {
        if (s.kind == kSplitNone) continue;
        bool foundAny = false;
        const std::vector<int> edges = working_;
        for (int e : edges) {
            switch (s.kind) {
                case kSplitEdges: status = SplitByEdges(s, e); break;
                case kSplitFaces: status = SplitByFaces(s, e); break;
                case kSplitPlane: status = SplitByPlane(s, e); break;
                case kSplitLine: status = SplitByLine(s, e); break;
                case kSplitPoint: status = SplitByPoint(s, e); break;
                default: status = 0; break;
            }
            // Only "no intersection" is a miss: a failed intersection fails.
            if (status != 0 && status != GM_ERR_no_intersection)
                return Fail(featureError, pf::FeatureErrorFromKernelError(status));
            if (!missed_) foundAny = true;
        }
        // A splitter has to meet at least one primary, not each of them. When it meets none,
        // property 1 turns that into an error; otherwise the split goes on and a warning is
        // returned at the end.
        if (!foundAny) {
            if (property_ == 1) return Fail(featureError, kSplitErrorNothingSplit);
            warn = true;
        }
    }
    // One key byte holds a position's rank along its primary.
    for (const auto& record : positions_)
        for (const SplitOccurrence& o : record->occurrences)
            if (static_cast<std::size_t>(o.order) >= kSplitMaxPositions) {
                pf::ReportError(E_FAIL, "more positions on a primary than its names can count", kSplitSource, __LINE__,
                                "ComputeSplitCurve");
                return Fail(featureError, kSplitErrorNothingSplit);
            }
    // The count is taken before the loop because ImprintSplitPositions appends new pieces to
    // working_. Positions belong to the original primaries, so the pieces need no pass of their
    // own.
    const std::size_t count = working_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (int err = ImprintSplitPositions(working_[i])) {
            *featureError = pf::FeatureErrorFromKernelError(err);
            return E_FAIL;
        }
    // Finding positions is not enough: when they all lie on existing end vertices no vertex is
    // made, and the feature fails as one that split nothing.
    if (!imprinted_) return Fail(featureError, kSplitErrorNothingSplit);
    // Removing a ring's vertex can leave an edge in working_ whose vertices can no longer be
    // asked. UAttributeEdge returns an error for such an edge, so it is taken out before naming.
    if (ringVertexRemoved_) {
        auto gone = std::find_if(working_.begin(), working_.end(), [](int e) {
            int v[2] = {0, 0};
            return pf::EdgeAskVertices(e, v) != 0;
        });
        if (gone != working_.end()) working_.erase(gone);
    }
    if (int err = NameSplitTopology()) {
        *featureError = err == kSplitNamingFailed ? kFeatureErrorNaming : pf::FeatureErrorFromKernelError(err);
        return E_FAIL;
    }
    // The temporary tokens are read while the names are built, so they may go only after
    // NameSplitTopology. A copy of the body is passed because the call takes a pointer.
    int body = body_;
    JMDeleteTemporaryAttributeTokensOnBody(&body);
    CheckEndVertices();
    // The warning travels with S_OK, and Work copies the code even when the result is a success.
    if (warn) *featureError = kSplitWarningMissed;
    pf::DebugCheckBody(body_, "splitcurve");
    return S_OK;
}

namespace {

class SplitCurveFeature final : public tb::frame::RecomputeFrame {
public:
    // The options are built once, on the first call, and shared by later runs, so they must not
    // depend on the inputs of a particular run.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kSplitFunction;
            o.inputCount = kSplitInputs;
            o.requireInput1 = true;
            o.resultKind = kResultKindConstruction;
            o.recordNamingId = false;
            o.inputsAfterContext = true;
            o.debugName = "SplitCurve";
            return o;
        }();
        return options;
    }
    using RecomputeFrame::RecomputeFrame;

protected:
    // The domain comes from the feature behind input 1 and not from the split feature itself.
    // Without that input the call fails.
    HRESULT GetDomain(IUnknown** domain) override {
        IUnknown* owner = input1Typed_.Get();
        return owner ? pf::GetFeatureDomain(owner, domain) : E_FAIL;
    }
    HRESULT CheckInputs() override;
    int PartitionEntity() const override { return brep_.Body(); }
    HRESULT Work() override;

private:
    SplitCurveBrep brep_;
};

// Hands the inputs to the brep in the order it depends on: the feature before the domain, the
// primaries before their references, and the selection last, because it compares and rewrites what
// the earlier calls stored.
HRESULT SplitCurveFeature::CheckInputs() {
    static const char* const kFn = "JMSplitCurveAssocFunc";
    brep_.SetFeature(feature_.Get());
    brep_.SetNamingId(featureId_);
    if (FAILED(brep_.SetDomain(domain_.Get()))) {
        pf::ReportError(E_FAIL, "no moniker table", kSplitSource, __LINE__, kFn);
        return E_FAIL;
    }
    int n = 0;
    JIDREF* list = List(kInPrimaries, &n);
    if (HRESULT hr = brep_.SetPrimaryCurves(list, n, &featureError_); FAILED(hr)) return hr;
    list = List(kInSplitters, &n);
    if (HRESULT hr = brep_.SetSplittingElements(list, n, &featureError_); FAILED(hr)) return hr;
    list = List(kInStarts, &n);
    if (HRESULT hr = brep_.SetStartReferences(list, n, &featureError_); FAILED(hr)) return hr;
    list = List(kInEnds, &n);
    if (HRESULT hr = brep_.SetEndReferences(list, n, &featureError_); FAILED(hr)) return hr;
    list = List(kInSelected, &n);
    // With the primaries standing in for the selection, each stored edge is found selected, so
    // UpdatePrimaryProxies has nothing to change.
    if (!list || n <= 0) list = List(kInPrimaries, &n);
    if (HRESULT hr = brep_.SetPrimarySelectedInfo(list, n, &featureError_); FAILED(hr)) return hr;
    if (!brep_.Body()) return E_INVALIDARG;
    return S_OK;
}

// The error is collected in a local, and featureError_ is overwritten only by a non-zero code, so
// a run without an error or warning leaves an earlier value standing.
HRESULT SplitCurveFeature::Work() {
    int error = 0;
    const HRESULT hr = brep_.ComputeSplitCurve(&error);
    if (error) featureError_ = error;
    if (FAILED(hr)) return Coded(hr);
    resultBody_ = brep_.Body();
    return S_OK;
}

}  // namespace
}  // namespace curve

extern "C" HRESULT JMSplitCurveAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** copy, void* pass) {
    // The frame is a local object that holds the brep, so the proxies, records and positions of
    // one recompute are released on return and nothing carries over to the next.
    curve::SplitCurveFeature frame(curve::SplitCurveFeature::Options(), count, inputs, context, output, copy, pass);
    return frame.Run();
}
