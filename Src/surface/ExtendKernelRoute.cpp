/*
 * Extends a sheet body across chosen edges with one kernel call and then repairs the naming around
 * it. Arguments and edges are checked first, and the feature ids of the edges are saved. After the
 * call the tracking records tell which edges succeed the old ones and which are new: successors
 * take over name and ids, new edges are named in rounds from neighbours that already have names.
 * Those rounds share one shrinking list of unnamed edges, passed in and out of the naming
 * function. Last, the extended faces are marked as modified.
 */
#include "surface/ExtendKernelRoute.h"

#include <entlist/taglist.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"

namespace {

// The extension option record of the kernel route.
GM_BODY_extend_o_t ExtendRouteOptions(int shape, double distance) {
    // Zeroed first, so a field that is not set below goes to the kernel as 0.
    GM_BODY_extend_o_t o{};
    o.o_t_version = 2;
    o.flag = 1;
    o.shape = shape;
    o.token_a = GM_extend_token_a;
    o.distance = distance;
    o.token_b = GM_extend_token_c;
    o.reserved = 0;
    return o;
}

// Copies the list without its zero tags; order and duplicates are kept.
std::vector<int> ExtendRouteTags(const TAG_LIST& list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]) out.push_back(list[i]);
    return out;
}

bool ExtendRouteContains(const std::vector<int>& v, int t) { return std::find(v.begin(), v.end(), t) != v.end(); }

// The edge's feature ids saved across the kernel call.
struct ExtendSavedIds {
    int edge = 0;
    std::vector<int> ids;
};

// The edges that share a vertex with the edge, without it (the topology
// query answers an edge itself for the edges of an edge).
void ExtendRouteEdgeNeighbours(int edge, std::vector<int>* out) {
    // Goes from the edge to its vertices and back to their edges. An edge that meets this one at
    // both ends is found twice and listed once.
    std::vector<int> vertices;
    pf::AskTopolOfClass(edge, GM_CLASS_vertex, vertices);
    out->clear();
    for (int v : vertices) {
        std::vector<int> at;
        pf::AskTopolOfClass(v, GM_CLASS_edge, at);
        for (int e : at)
            if (e != edge && !ExtendRouteContains(*out, e)) out->push_back(e);
    }
}

}  // namespace

HRESULT NameExtendSufaceNewEdges(int body, TAG_LIST* edges, IUnknown* monikerTable, IUnknown* feature,
                                 IUnknown* domain, int featureId, bool fromFaces, TAG_LIST* exclude) {
    if (!edges) return E_POINTER;
    // Works on a copy of the list; the caller's list is replaced at the very end, on failure too.
    std::vector<int> pending = ExtendRouteTags(*edges), deferred;
    const std::vector<int> excluded = exclude ? ExtendRouteTags(*exclude) : std::vector<int>();
    HRESULT hr = S_OK;
    // named or deferred edges leave the list and the walk starts again
    bool progressed = true;
    // Every pass that makes progress removes one edge from pending, so the walk ends after at most
    // one pass more than there are edges. A deferred edge is not looked at again in this call;
    // another call has to retry it.
    while (progressed && SUCCEEDED(hr)) {
        progressed = false;
        for (size_t i = 0; i < pending.size(); ++i) {
            const int edge = pending[i];
            // An edge that already has a name is stepped over and stays in pending, so it comes
            // back in the list. QXVornakExtend therefore filters such edges out beforehand.
            if (pf::IsNamed(edge)) continue;
            std::vector<int> neighbours;
            if (fromFaces) pf::AskTopolOfClass(edge, GM_CLASS_face, neighbours);
            else ExtendRouteEdgeNeighbours(edge, &neighbours);
            bool defer = false;
            if (exclude) {
                std::vector<int> kept;
                // With an exclude list the unnamed and the excluded neighbours are dropped and the
                // rest is enough. Take a neighbour a that is named and a neighbour b that is not:
                // without the list the edge is deferred because of b, with it the edge is named
                // from a alone, provided a is not excluded.
                for (int n : neighbours)
                    if (!ExtendRouteContains(excluded, n) && pf::IsNamed(n)) kept.push_back(n);
                neighbours = kept;
                defer = neighbours.empty();
            } else {
                // Two new edges that touch each other are both deferred here, since each sees the
                // other without a name. Such pairs are the reason for the later rounds.
                defer = neighbours.empty() ||
                        std::any_of(neighbours.begin(), neighbours.end(), [](int n) { return !pf::IsNamed(n); });
            }
            if (!defer) {
                TAG_LIST attributed;
                for (int n : neighbours) attributed.Add(n);
                // Must come before the loop below, which reads the token attributes of these same
                // neighbours. A neighbour without a token is left out of the path.
                hr = JMMonikerTableUpdateAndAttributeEntities(monikerTable, feature, domain, &attributed);
                TokenList tokens, ids;
                for (int n : neighbours) {
                    int token = 0;
                    if (SUCCEEDED(hr) && JMAttributeHasTokenAttribute(n, &token, nullptr) == 0) tokens.AddTail(token);
                }
                if (SUCCEEDED(hr)) hr = JMCreateUnknownEntityPath(domain, edge, featureId, body, &tokens, &ids);
                // Leaves before the erase with progressed still false, so the outer loop ends and
                // the failing edge remains in the returned list.
                if (FAILED(hr)) break;
            } else {
                deferred.push_back(edge);
            }
            // The erase shifts the positions behind it, hence the break and a fresh start from the
            // first edge.
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            progressed = true;
            break;
        }
    }
    // Edges not reached come first, then the deferred ones; the caller's next round sees nothing
    // but these leftovers.
    TAG_LIST left;
    for (int e : pending) left.Add(e);
    for (int e : deferred) left.Add(e);
    *edges = left;
    return hr;
}

HRESULT QXVornakExtend(int type, IUnknown* domain, IUnknown* feature, int* body, int featureId, int* featureError,
                       TAG_LIST* edges, double distance) {
    int shape = 0;
    switch (type) {
    case surface::kExtendTypeNatural: shape = GM_extend_natural; break;
    case surface::kExtendTypeLinear: shape = GM_extend_linear; break;
    case surface::kExtendTypeSoft: shape = GM_extend_soft; break;
    default: return E_INVALIDARG;
    }
    if (!body || !featureError || !edges) return E_POINTER;
    const GM_BODY_extend_o_t options = ExtendRouteOptions(shape, distance);
    ComPtr<IUnknown> table;
    HRESULT hr = QX_GetMonikerTableForTheGivenFeature(domain, feature, table.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (!table) return E_POINTER;

    const std::vector<int> input = ExtendRouteTags(*edges);
    std::vector<int> extendedFaces;
    // All edges are tested before the kernel is called, so one bad edge refuses the whole
    // extension with the sheet ungrown. Several edges of one face enter the face once.
    for (int e : input) {
        std::vector<int> faces;
        if (pf::EdgeAskFaces(e, faces) != 0 || faces.size() != 1) {
            *featureError = surface::kExtendEdgeNotLaminar;
            return E_FAIL;
        }
        if (!ExtendRouteContains(extendedFaces, faces.front())) extendedFaces.push_back(faces.front());
    }
    auto namingFailed = [&]() {
        *featureError = kFeatureErrorNaming;
        return E_FAIL;
    };
    // Ids are read for every edge before the first is written back, so a failed read leaves none
    // of them touched. The saved copies are needed again after the kernel call, for the
    // successors.
    std::vector<ExtendSavedIds> saved;
    for (int e : input) {
        ExtendSavedIds s{e, {}};
        if (pf::AskFeatureIds(e, s.ids) < 0) return namingFailed();
        saved.push_back(std::move(s));
    }
    for (const ExtendSavedIds& s : saved)
        if (pf::SetFeatureIds(s.edge, s.ids) < 0) return namingFailed();

    int local = 0;
    std::vector<pf::ExtendRecord> records;
    const int err = pf::BodyExtend(*body, input, options, &local, records);
    // Two answers can refuse: the error of the call and the local status, which passes as done or
    // 0. The call's error wins when the feature error is chosen.
    if (err != 0 || (local != GM_replace_done && local != 0)) {
        *featureError = pf::FeatureErrorFromKernelError(err != 0 ? err : local);
        return E_FAIL;
    }
    // successors of the input edges take their names; created edges are new
    std::vector<int> renamed, fresh;
    for (const ExtendSavedIds& s : saved) {
        for (const pf::ExtendRecord& r : records) {
            for (int original : r.originals) {
                if (original != s.edge) continue;
                // A name can pass to one successor only, so an edge split into two products, or
                // left with none, counts as a naming failure.
                if (r.products.size() != 1) return namingFailed();
                const int p = r.products.front();
                if (FAILED(pf::NameModifiedFace(domain, p, p, featureId, 1, pf::GetOwningBody(p)))) return namingFailed();
                if (pf::SetFeatureIdsOnNewEntity(p, s.ids) < 0) return namingFailed();
                if (!ExtendRouteContains(renamed, p)) renamed.push_back(p);
            }
            // Judged against the current edge alone. With inputs e1 and e2, a created record from
            // e1 to p looks foreign during the turn of e2 and puts p among the fresh edges
            // although p is already a successor.
            const bool other = r.originals.empty() ||
                               std::any_of(r.originals.begin(), r.originals.end(), [&](int o) { return o != s.edge; });
            if (other && r.kind == GM_track_created)
                for (int p : r.products) {
                    int cls = 0;
                    if (pf::AskClass(p, &cls) == 0 && cls == GM_CLASS_edge && !ExtendRouteContains(fresh, p))
                        fresh.push_back(p);
                }
        }
    }
    // Filtering waits until all records are read, because a successor may enter fresh before or
    // after it enters renamed.
    TAG_LIST unnamed;
    for (int e : fresh)
        if (!ExtendRouteContains(renamed, e) && !ExtendRouteContains(input, e) && !pf::IsNamed(e)) unnamed.Add(e);

    // rounds of naming: first with all neighbours named, then past the
    // other new edges, last from the faces
    auto roundFailed = [&](HRESULT failed) {
        *featureError = kFeatureErrorNaming;
        return failed;
    };
    hr = NameExtendSufaceNewEdges(*body, &unnamed, table.Get(), feature, domain, featureId, false, nullptr);
    if (FAILED(hr)) return roundFailed(hr);
    if (!unnamed.IsEmpty()) {
        const int rounds = unnamed.ValidCount();
        TAG_LIST exclude = unnamed;
        // The count of leftovers limits the rounds. With 3 edges left, rounds 0 to 2 use the
        // exclude list and round 3 names from the faces and leaves the loop, whether or not edges
        // remain.
        for (int round = 0; !unnamed.IsEmpty(); ++round) {
            if (round >= rounds) {
                hr = NameExtendSufaceNewEdges(*body, &unnamed, table.Get(), feature, domain, featureId, true, nullptr);
                if (FAILED(hr)) return roundFailed(hr);
                break;
            }
            hr = NameExtendSufaceNewEdges(*body, &unnamed, table.Get(), feature, domain, featureId, false, &exclude);
            if (FAILED(hr)) return roundFailed(hr);
        }
    }
    // The body is asked again for each face rather than kept from before the call, so *body ends
    // as the owner of the last one.
    for (int face : extendedFaces) {
        *body = pf::GetOwningBody(face);
        if (FAILED(pf::NameModifiedFace(domain, face, face, featureId, 1, *body))) return namingFailed();
    }
    return S_OK;
}
