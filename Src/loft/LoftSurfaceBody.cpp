// Lofted and swept surface bodies: section wires of profiles and edge sets,
// their start vertices and loft vertex attributes, chain order and edge
// flow, and the body of a skinning output.
#include "loft/LoftSurfaceBody.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "loft/CurveSimplify.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftBodyQueries.h"
#include "loft/LoftVertexAttributes.h"
#include "loft/LoftWires.h"

namespace {

// Feature errors written by the section wires.
constexpr int kErrorSectionWire = 13;
constexpr int kErrorStartEntity = 159;

// The feature types and versions from which section wires of edge sets are
// made with named edges (compared unsigned).
struct WireRouteGate {
    int type;
    unsigned fromVersion;
};
constexpr WireRouteGate kNamedWireRoute[] = {
    {42, 6},  // lofted surface
    {43, 4},  // swept surface
};

// Type 42 at version 5 takes the older wire and at version 6 the named one; a type missing from
// the table takes the older wire at every version.
bool TakesNamedWireRoute(int type, unsigned version) {
    for (const WireRouteGate& g : kNamedWireRoute)
        if (g.type == type && version >= g.fromVersion) return true;
    return false;
}

// Nulling the pointer after the release lets Reset and Clear run more than once on the same
// record.
template <class T>
void FreeKernel(T*& p) {
    pf::MemoryFree(p);
    p = nullptr;
}

template <class T>
void ReleaseRef(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// A new kernel array of n ints, zeroed; null for n <= 0 or on failure.
int* KernelInts(int n) {
    if (n <= 0) return nullptr;
    void* block = nullptr;
    if (pf::MemoryAlloc(sizeof(int) * (size_t)n, &block) != GM_ERR_OK || !block) return nullptr;
    std::fill_n(static_cast<int*>(block), n, 0);
    return static_cast<int*>(block);
}

// The edge's vertex that is not v (0 when v is not one of its vertices).
int OtherVertex(int edge, int v) {
    int ends[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, ends) != GM_ERR_OK) return 0;
    // A closed edge with both ends at v gives v back, so a walk round it arrives where it began;
    // an edge without vertices gives 0 for any real v.
    if (ends[0] == v) return ends[1];
    if (ends[1] == v) return ends[0];
    return 0;
}

bool IsWireOrLaminar(int edge) {
    GM_EDGE_type_t type{};
    // An edge whose type cannot be read counts as unusable, so the wire walk passes over it.
    if (pf::EdgeAskType(edge, &type) != GM_ERR_OK) return false;
    return type.fins_type == GM_EDGE_fins_none || type.fins_type == GM_EDGE_fins_laminar;
}

// The position of an entity: a vertex's point, or any point entity's.
bool EntityPosition(int entity, tagGPosition* p) {
    if (pf::IsOfClass(entity, GM_CLASS_vertex)) return pf::VertexPosition(entity, p) == GM_ERR_OK;
    return pf::AskPointOfEntity(entity, p) == GM_ERR_OK;
}

// Sense against the start and end vertex positions: 1 at the start.
struct SenseTest {
    bool atStart = false;
    bool atEnd = false;
};
// On a closed section the start and end vertex are the same, so both flags can be set; callers
// test atStart first. A vertex of 0 or one without a readable position leaves its flag false.
SenseTest CompareWithEnds(const tagGPosition& p, int startVertex, int endVertex) {
    SenseTest t;
    tagGPosition a{}, b{};
    if (startVertex && pf::VertexPosition(startVertex, &a) == GM_ERR_OK) t.atStart = McPositionEquals(p, a);
    if (endVertex && pf::VertexPosition(endVertex, &b) == GM_ERR_OK) t.atEnd = McPositionEquals(p, b);
    return t;
}

// Section of a profile. complete: a point profile (no edges to order).
HRESULT ProfileSectionWire(LoftCSRecord& r, IUnknown* feature, IUnknown* domain, unsigned version, int type,
                           int* featureError, bool computeSense, bool* complete) {
    static const char* const kFunction = "JMCreateCSWires";
    HRESULT hr = pf::CreateNamedProfileWireOfSurface(domain, r.profile, feature, &r.wireBody);
    if (FAILED(hr) || !r.wireBody) {
        *featureError = kErrorSectionWire;
        TB_REPORT(E_FAIL, "The profile's named wire could not be made", kFunction);
        return E_FAIL;
    }
    int elements = 0;
    if (FAILED(r.profile->GetCurveCount(&elements))) return E_FAIL;
    // No curves but at least one point makes a point profile: its wire body is finished here, and
    // setting complete makes the caller skip the edge list.
    if (elements == 0) {
        int points = 0;
        if (FAILED(r.profile->GetPointCount(&points)) || points == 0) return E_FAIL;
        *complete = true;
        return S_OK;
    }
    hr = loft::ProfileStartPosition(r.profile, elements, &r.startPosition);
    if (FAILED(hr)) {
        TB_REPORT(hr, "The profile's curve chain gives no start", kFunction);
        return hr == E_OUTOFMEMORY ? hr : E_FAIL;
    }
    int endVertex = 0;
    // Besides finding the two end vertices this writes the loft attributes along the wire, so it
    // is needed even when no sense is asked for.
    if (FAILED(loft::MarkSectionWireVertices(r.wireBody, r.startPosition, r.tolerance, &r.startVertex, &endVertex)) ||
        !r.startVertex || !endVertex)
        return E_FAIL;
    if (!computeSense) return S_OK;
    const bool needsStart = type == loft::kFeatureTypeStartRequired;
    // A count of zero and a count above one are treated alike here.
    if (r.startEntities.ValidCount() != 1) {
        // Without exactly one start entity the wire's own start is taken.
        if (needsStart) {
            *featureError = kErrorStartEntity;
            return E_FAIL;
        }
        r.sense = 1;
        return S_OK;
    }
    tagGPosition p{};
    r.startEntities.Reset();
    if (!EntityPosition(r.startEntities.Next(), &p)) return E_FAIL;
    const SenseTest t = CompareWithEnds(p, r.startVertex, endVertex);
    // With a non-zero version a start entity at neither end fails the call. In the cases below the
    // sense becomes 0 instead, and a type that needs a start records the feature error while the
    // result stays S_OK.
    if (needsStart && version != 0) {
        if (t.atStart) {
            r.sense = 1;
        } else if (t.atEnd) {
            r.sense = 0;
        } else {
            TB_REPORT(E_INVALIDARG, "The start entity is at no end of the section", kFunction);
            *featureError = kErrorStartEntity;
            return E_INVALIDARG;
        }
        return S_OK;
    }
    r.sense = t.atStart ? 1 : 0;
    if (needsStart && !t.atStart && !t.atEnd) *featureError = kErrorStartEntity;
    return S_OK;
}

// The older wire of an edge section: an empty minimum body (moved into the
// partition of the edges while it grows) takes a copy of every edge in
// list order; each copy keeps its edge's tokens, and a copy of an edge of
// one face is paired with that face.
HRESULT GrowSectionWire(LoftCSRecord& r, const std::vector<int>& entities, const std::vector<int>& oneFace) {
    static const char* const kFunction = "JMCreateCSWires";
    int wire = 0;
    if (int err = pf::MinimumBodyCreate(&wire)) {
        TB_KERNEL_REPORT(err, "The empty section wire could not be made", kFunction);
        return E_FAIL;
    }
    int home = 0, edgePartition = 0;
    // The wire is moved only when both partitions are known and differ; home is remembered so that
    // the finished body can go back to where it was made.
    const bool move = pf::AskPartition(wire, &home) == GM_ERR_OK &&
                      pf::AskPartition(entities.front(), &edgePartition) == GM_ERR_OK && home != edgePartition;
    if (move && pf::BodyChangePartition(wire, edgePartition) != GM_ERR_OK) {
        pf::DeleteIfAlive(wire);
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    for (size_t i = 0; i < entities.size() && SUCCEEDED(hr); ++i) {
        int newEdge = 0;
        if (!pf::AddEdgeToWireBody(wire, entities[i], true, false, &newEdge) || !newEdge) {
            TB_REPORT(E_FAIL, "An edge could not join the section wire", kFunction);
            hr = E_FAIL;
            break;
        }
        JMMonikerTableCopyAttributes(entities[i], newEdge);
        // The two arrays are filled side by side and without gaps, so entry k of faceEdges belongs
        // to entry k of edgeFaces. They were allocated for one entry per entity, which bounds the
        // count.
        if (oneFace[i] && r.faceEdges && r.edgeFaces) {
            r.faceEdges[r.faceEdgeCount] = newEdge;
            r.edgeFaces[r.faceEdgeCount++] = oneFace[i];
        }
    }
    // This runs after a failed edge too; the body is deleted below in that case, and the record
    // receives it only on full success.
    if (move && pf::BodyChangePartition(wire, home) != GM_ERR_OK) hr = E_FAIL;
    if (FAILED(hr)) {
        pf::DeleteIfAlive(wire);
        return hr;
    }
    r.wireBody = wire;
    return S_OK;
}

// Section of part edges (or of one vertex). complete: a point section.
HRESULT EntitySectionWire(LoftCSRecord& r, IUnknown* domain, int featureId, unsigned version, int type,
                          int* featureError, bool computeSense, bool* namedRoute, bool* complete) {
    static const char* const kFunction = "JMCreateCSWires";
    std::vector<int> entities = pf::TagsOf(r.entities);
    // Zero tags go first, so that the single-vertex test counts real entities and the partition
    // query on the front entity gets a real one.
    entities.erase(std::remove(entities.begin(), entities.end(), 0), entities.end());
    if (entities.empty()) return E_FAIL;
    // One vertex alone makes a point section: a minimum body at its position, whose vertex takes
    // over the tokens of the original so that it can still be traced to it.
    if (entities.size() == 1 && pf::IsOfClass(entities[0], GM_CLASS_vertex)) {
        tagGPosition p{};
        int point = 0;
        if (pf::VertexPosition(entities[0], &p) != GM_ERR_OK || pf::PointCreate(p, &point) != GM_ERR_OK ||
            pf::PointMakeMinimumBody(point, &r.wireBody) != GM_ERR_OK)
            return E_FAIL;
        std::vector<int> vertices;
        if (pf::BodyAskVertices(r.wireBody, vertices) == GM_ERR_OK && !vertices.empty())
            JMMonikerTableCopyAttributes(entities[0], vertices.front());
        *complete = true;
        return S_OK;
    }
    // edges bounding exactly one face: their faces carry tangency later
    std::vector<int> oneFace(entities.size(), 0);
    bool anyOneFace = false;
    for (size_t i = 0; i < entities.size(); ++i) {
        std::vector<int> faces;
        // An edge whose faces cannot be read is treated like one with no single face: it still
        // joins the wire but gets no face pair.
        if (pf::EdgeAskFaces(entities[i], faces) != GM_ERR_OK) continue;
        if (faces.size() == 1) {
            oneFace[i] = faces[0];
            anyOneFace = true;
        }
    }
    if (anyOneFace) {
        // Sized for the worst case of one pair per entity; faceEdgeCount tells how many entries
        // are in use. The record owns both arrays, and Reset frees them.
        r.faceEdges = KernelInts((int)entities.size());
        r.edgeFaces = KernelInts((int)entities.size());
        if (!r.faceEdges || !r.edgeFaces) {
            TB_KERNEL_REPORT(GM_ERR_general, "No memory for the face edges", kFunction);
            return E_OUTOFMEMORY;
        }
    }
    *namedRoute = *namedRoute || TakesNamedWireRoute(type, version);
    if (*namedRoute) {
        int* sources = nullptr;
        int* wireEdges = nullptr;
        HRESULT hr = QXMakeWireFromEdges(&r.entities, domain, featureId, &r.wireBody, false, false, true, &sources,
                                         &wireEdges, false, false);
        if (FAILED(hr)) {
            TB_REPORT(hr, "The section wire could not be made", kFunction);
            // The two arrays come from new[], not from the kernel, so they are deleted here on
            // failure and again at the end of the normal path, not freed with FreeKernel.
            delete[] sources;
            delete[] wireEdges;
            return hr;
        }
        if (anyOneFace && sources && wireEdges) {
            for (size_t i = 0; i < entities.size(); ++i) {
                // The face is looked up by the source edge's tag and not by position, because
                // sources may list the edges in another order than entities. An edge without a
                // single face yields 0 and is passed over.
                auto at = std::find(entities.begin(), entities.end(), sources[i]);
                const int face = at == entities.end() ? 0 : oneFace[(size_t)(at - entities.begin())];
                if (!face) continue;
                r.faceEdges[r.faceEdgeCount] = wireEdges[i];
                r.edgeFaces[r.faceEdgeCount++] = face;
            }
        }
        delete[] sources;
        delete[] wireEdges;
    } else {
        HRESULT hr = GrowSectionWire(r, entities, oneFace);
        if (FAILED(hr)) return hr;
    }
    // A lone periodic edge may have no vertices and so no start point. It alone is let through
    // here; any other chain without a start fails.
    if (FAILED(loft::GetEdgeChainStartPoint(&r.entities, &r.startPosition, &r.tolerance))) {
        bool ring = false;
        if (FAILED(loft::HasASinglePeriodicEdge(&r.entities, &ring)) || !ring) return E_FAIL;
    }
    int endVertex = 0;
    // MarkSectionWireVertices zeroes both vertices before it looks, so a failure with both still 0
    // means no start vertex was found, as on a ring without vertices. That case goes on; a failure
    // after a vertex was found does not.
    if (FAILED(loft::MarkSectionWireVertices(r.wireBody, r.startPosition, r.tolerance, &r.startVertex, &endVertex)) &&
        (r.startVertex || endVertex))
        return E_FAIL;
    if (!computeSense) return S_OK;
    if (r.startEntities.IsEmpty()) {
        if (type == loft::kFeatureTypeStartRequired) {
            *featureError = kErrorStartEntity;
            return E_FAIL;
        }
        r.sense = 1;  // the wire's own start
        return S_OK;
    }
    tagGPosition p{}, a{};
    r.startEntities.Reset();
    if (!EntityPosition(r.startEntities.Next(), &p)) return E_FAIL;
    // The sense is 1 only when the start entity lies at the wire's start vertex; a position at the
    // far end, at neither end, or a missing start vertex all give 0.
    r.sense = (r.startVertex && pf::VertexPosition(r.startVertex, &a) == GM_ERR_OK && McPositionEquals(p, a)) ? 1 : 0;
    return S_OK;
}

// After sewing, the map's faces by their middle points in the sewn body.
void RenameSewnFaces(int body, const std::vector<std::pair<int, tagGPosition>>& middles, tagJMFaceToEdgeMap* map) {
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces) != GM_ERR_OK) return;
    auto renamed = [&](int old) {
        // A face whose tag is still in the sewn body keeps it. Otherwise its middle point from
        // before the sewing is looked for among the new faces, and without a match the old tag
        // stays in the map.
        if (std::find(faces.begin(), faces.end(), old) != faces.end()) return old;
        const tagGPosition* at = nullptr;
        for (const auto& [f, p] : middles)
            if (f == old) at = &p;
        if (!at) return old;
        for (int f : faces) {
            double m[3];
            if (pf::FaceMidPoint(f, m) == GM_ERR_OK && McDistance(tagGPosition{m[0], m[1], m[2]}, *at) < 1e-6)
                return f;
        }
        return old;
    };
    for (int i = 0; i < map->count; ++i) map->faces[i] = renamed(map->faces[i]);
    // The cap lists are rebuilt rather than edited in place, dropping zero tags on the way, so
    // that the caps name the same faces as the map's face array.
    for (TAG_LIST* caps : {&map->startCaps, &map->endCaps}) {
        TAG_LIST renamedCaps;
        for (int f : pf::TagsOf(*caps))
            if (f) renamedCaps.Add(renamed(f));
        *caps = renamedCaps;
    }
}

}  // namespace

// ---- the record ---------------------------------------------------------------

LoftCSRecord::LoftCSRecord() {
    entities.Purge();
    startEntities.Purge();
}

// Clear forgets the wire body without deleting it, so destroying a record leaves the body alive in
// the kernel. Whoever wants it gone has to call Reset first.
LoftCSRecord::~LoftCSRecord() {
    Clear();
    entities.Destroy();
    startEntities.Destroy();
}

// Drops what was derived from the inputs, including the wire body itself, but keeps the profile,
// the entities and the start entities, so that the wires can be made again from the same record.
void LoftCSRecord::Reset() {
    if (wireBody) pf::DeleteIfAlive(wireBody);
    wireBody = 0;
    FreeKernel(edges);
    FreeKernel(faceEdges);
    FreeKernel(edgeFaces);
    edgeCount = 0;
    faceEdgeCount = 0;
    sense = 1;
    sectionPlane = HostPlaneRecord{};
}

void LoftCSRecord::Clear() {
    // The order matters: Reset deletes a non-zero wireBody, so the tag has to be cleared before
    // the call for the body to survive.
    wireBody = 0;  // only forgotten
    Reset();
    kind = kLoftCSEmpty;
    ReleaseRef(profile);
    ReleaseRef(entityProxy);
    ReleaseRef(entityFeature);
    ReleaseRef(entityDomain);
    entities.Destroy();
    startEntities.Destroy();
    owningBody = 0;
    profileState = 0;
    originRef = 0;
}

// ---- start points and loft vertex attributes ---------------------------------------

namespace loft {

HRESULT ProfileStartPosition(IJProfile* profile, int elements, tagGPosition* start) {
    // At least one slot is made even for a count of zero, so the call gets a real buffer; a chain
    // that comes back empty is turned into a failure below.
    std::vector<HostCurveRecord> chain((size_t)std::max(elements, 1));
    int got = 0;
    HRESULT hr = profile->GetCurveChain((int)chain.size(), chain.data(), &got);
    if (FAILED(hr)) return hr;
    if (got < 1) return E_FAIL;
    *start = McMakePosition(chain[0].start[0], chain[0].start[1], chain[0].start[2]);
    return S_OK;
}

HRESULT GetEdgeChainStartPoint(TAG_LIST* edges, tagGPosition* start, double* tolerance) {
    *tolerance = 1e-8;
    const std::vector<int> list = pf::TagsOf(*edges);
    std::vector<int> vertices;
    for (int e : list) {
        if (!e) continue;
        int ends[2] = {0, 0};
        // An edge without any vertex fails here, which is how a ring reaches the caller's test for
        // a single periodic edge.
        if (pf::EdgeAskVertices(e, ends) != GM_ERR_OK || (!ends[0] && !ends[1])) return E_FAIL;
        for (int v : ends)
            if (v && std::find(vertices.begin(), vertices.end(), v) == vertices.end()) vertices.push_back(v);
    }
    for (int v : vertices) {
        std::vector<int> at;
        std::vector<GM_logical_t> senses;
        if (pf::VertexAskOrientedEdges(v, at, senses) != GM_ERR_OK) return E_FAIL;
        int inList = 0;
        bool startsHere = false;
        for (size_t i = 0; i < at.size(); ++i) {
            if (std::find(list.begin(), list.end(), at[i]) == list.end()) continue;
            ++inList;
            // The value of the last listed edge wins, which does no harm because it is read only
            // when inList is 1.
            startsHere = senses[i] == 1;
        }
        // With edges A-B and B-C both running forward, A has one listed edge that leaves it and is
        // the start; B has two and C's only edge arrives. If neither free end has a leaving edge,
        // the search falls through and the open wire fails below.
        if (inList != 1 || !startsHere) continue;
        if (pf::VertexPosition(v, start) != GM_ERR_OK) return E_FAIL;
        double precision = 0;
        // The vertex's own precision replaces the default 1e-8 when it has one, so that the later
        // search for this point on the wire uses a matching tolerance.
        if (pf::VertexAskPrecision(v, &precision) == GM_ERR_OK && precision > 0) *tolerance = precision;
        return S_OK;
    }
    // closed chain: its wire must be closed, and the first edge's start is taken
    if (list.empty() || !list[0]) return E_FAIL;
    int body = 0, open = 0, s = 0, e = 0;
    if (pf::EdgeAskBody(list[0], &body) != GM_ERR_OK || JMOpenWire(body, &open, &s, &e) != 0 || open) return E_FAIL;
    int ends[2] = {0, 0};
    if (pf::EdgeAskVertices(list[0], ends) != GM_ERR_OK || !ends[0]) return E_FAIL;
    if (pf::VertexPosition(ends[0], start) != GM_ERR_OK) return E_FAIL;
    double precision = 0;
    if (pf::VertexAskPrecision(ends[0], &precision) == GM_ERR_OK && precision > 0) *tolerance = precision;
    return S_OK;
}

HRESULT MarkSectionWireVertices(int wire, tagGPosition start, double tolerance, int* startVertex, int* endVertex) {
    *startVertex = 0;
    *endVertex = 0;
    int open = 0, s = 0, e = 0;
    if (JMOpenWire(wire, &open, &s, &e) != 0) return E_FAIL;
    int v = 0;
    double tol = tolerance;
    if (JMGetVertexOnBody(wire, &start, &v, &tol) != GM_ERR_OK || !v) return E_FAIL;
    *startVertex = v;
    *endVertex = open ? (v == s ? e : v == e ? s : e) : v;
    // The end of an open wire is the end that is not v; a closed wire ends where it starts, so
    // both results are then the same vertex.
    if (!*endVertex) return E_FAIL;

    std::vector<int> at;
    std::vector<GM_logical_t> senses;
    if (pf::VertexAskOrientedEdges(v, at, senses) != GM_ERR_OK || at.empty()) return E_FAIL;
    int edge = 0;
    // A lone edge is taken whatever its direction, so a wire running against the wanted start can
    // still be walked. Among several edges the first one that leaves v is chosen.
    if (at.size() == 1) {
        edge = at[0];
    } else {
        for (size_t i = 0; i < at.size() && !edge; ++i)
            if (senses[i] == 1) edge = at[i];
    }
    if (!edge) return E_FAIL;
    int current = v;
    for (size_t steps = 0;; ++steps) {
        // Both ends of an edge are marked, so on a chain A, B, C the vertex B carries two marks:
        // arriving for the edge from A and leaving for the edge to C.
        if (FAILED(SetLoftVertexAttribute(current, edge, kLoftVertexLeaving))) return E_FAIL;
        const int next = OtherVertex(edge, current);
        if (!next) return E_FAIL;
        if (FAILED(SetLoftVertexAttribute(next, edge, kLoftVertexArriving))) return E_FAIL;
        // The test follows the step, not precedes it; on a closed wire the end is the start, and
        // testing first would stop before any edge was marked.
        if (next == *endVertex) break;
        std::vector<int> there;
        if (pf::VertexAskEdges(next, there) != GM_ERR_OK) return E_FAIL;
        int following = 0;
        for (int c : there)
            if (c != edge && IsWireOrLaminar(c)) {
                following = c;
                break;
            }
        // A dead end before the end vertex stops the marking without an error.
        if (!following) break;
        edge = following;
        current = next;
        if (steps > 100000) return E_FAIL;  // never loops on a sound wire
    }
    return S_OK;
}

}  // namespace loft

// ---- section wires ---------------------------------------------------------------------

extern "C" HRESULT JMCreateCSWires(unsigned count, LoftCSRecord* records, IUnknown* feature, IUnknown* domain,
                                   IUnknown* /*unused*/, int featureId, unsigned version, int type,
                                   int* featureError, int /*unused2*/, int computeSense) {
    static const char* const kFunction = "JMCreateCSWires";
    if (!records || !featureError) return E_POINTER;
    bool namedRoute = false;
    // The records are handled in order and the first failure ends the call. Wires made for earlier
    // records stay in them, so the caller still has to release those with Reset.
    for (unsigned i = 0; i < count; ++i) {
        LoftCSRecord& r = records[i];
        bool complete = false;
        HRESULT hr;
        // A record with both a profile and an entity proxy is treated as a profile.
        if (r.profile) {
            hr = ProfileSectionWire(r, feature, domain, version, type, featureError, computeSense != 0, &complete);
        } else if (r.entityProxy) {
            hr = EntitySectionWire(r, domain, featureId, version, type, featureError, computeSense != 0, &namedRoute,
                                   &complete);
        } else {
            hr = E_FAIL;
        }
        if (FAILED(hr)) return hr;
        if (complete) continue;
        // A list left by an earlier call is freed before the new one is allocated. The kernel's
        // own edge order says nothing about the chain, so the copy is sorted below from the start
        // vertex.
        FreeKernel(r.edges);
        std::vector<int> edges;
        if (pf::BodyAskEdges(r.wireBody, edges) != GM_ERR_OK || edges.empty()) return E_FAIL;
        r.edges = KernelInts((int)edges.size());
        if (!r.edges) return E_OUTOFMEMORY;
        std::copy(edges.begin(), edges.end(), r.edges);
        r.edgeCount = (int)edges.size();
        if (int err = JMOrderLoftCSEdges(r.startVertex, r.edgeCount, r.edges)) {
            TB_KERNEL_REPORT(err, "The section edges do not make one chain", kFunction);
            return E_FAIL;
        }
    }
    return S_OK;
}

// Reorders the array in place by walking from startVertex, and returns 0 or 3 for a chain that
// could not be completed. The directions of the edges are not changed; that is left to
// JMAlignEdgeFlowOutOfStartVertex.
extern "C" int JMOrderLoftCSEdges(int startVertex, int count, int* edges) {
    if (count <= 0) return 0;
    if (!edges) return 3;
    std::vector<int> placed;
    int v = startVertex;
    while ((int)placed.size() < count) {
        std::vector<int> at;
        std::vector<GM_logical_t> senses;
        if (!v || pf::VertexAskOrientedEdges(v, at, senses) != GM_ERR_OK) break;
        const int last = placed.empty() ? 0 : placed.back();
        int chosen = 0;
        // An edge leaving the vertex is preferred. Started at A with A to B and C to B, the first
        // step finds a leaving edge; at B both arrive, so the fallback below takes the one that
        // was not placed last.
        for (size_t i = 0; i < at.size() && !chosen; ++i)
            if (senses[i] == 1 && at[i] != last) chosen = at[i];
        if (!chosen) {
            // distinct edges at the vertex (a closed edge is listed twice)
            std::vector<int> distinct;
            for (int e : at)
                if (std::find(distinct.begin(), distinct.end(), e) == distinct.end()) distinct.push_back(e);
            if (distinct.size() == 1) {
                chosen = distinct[0];
            } else if (distinct.size() == 2) {
                chosen = distinct[0] != last ? distinct[0] : distinct[1] != last ? distinct[1] : 0;
            }
            if (!chosen) break;
        }
        if (!placed.empty() && chosen == placed.front()) break;  // the chain closed
        placed.push_back(chosen);
        const int next = OtherVertex(chosen, v);
        if (!next) break;
        v = next;
    }
    std::copy(placed.begin(), placed.end(), edges);
    // A count of 1 passes even if nothing was placed: a ring without vertices has a start vertex
    // of 0, the walk does not begin, and its one edge stays where it is.
    if ((int)placed.size() < count && count > 1) return 3;
    return 0;
}

// Turns the edges so that they run away from the start vertex, then rewrites the edge list in that
// order. It relies on startPosition, tolerance and edgeCount from JMCreateCSWires, and on an edges
// array of that size.
extern "C" int JMAlignEdgeFlowOutOfStartVertex(unsigned count, LoftCSRecord* records) {
    if (!records && count) return 3;
    for (unsigned k = 0; k < count; ++k) {
        LoftCSRecord& r = records[k];
        int bodyType = 0;
        if (int err = pf::BodyAskType(r.wireBody, &bodyType)) return err;
        // A point section has no edges to turn.
        if (bodyType == GM_BODY_type_minimum) continue;
        double tol = r.tolerance;
        int v = 0;
        if (int err = JMGetVertexOnBody(r.wireBody, &r.startPosition, &v, &tol)) return err;
        if (!v) return 3;
        r.startVertex = v;
        std::vector<int> at;
        std::vector<GM_logical_t> senses;
        if (int err = pf::VertexAskOrientedEdges(v, at, senses)) return err;
        int first = 0;
        if (at.size() == 1) {
            first = at[0];
            // The lone edge at the start of an open wire has to leave it, because the propagation
            // below takes its direction as the pattern for the rest.
            if (senses[0] != 1)
                if (int err = pf::EdgeReverse(first)) return err;
        } else if (at.size() == 2) {
            first = senses[0] == 1 ? at[0] : senses[1] == 1 ? at[1] : at[0];
        } else {
            // More than two edges at the start mean a branch, and no edge at all means nothing to
            // follow; neither has a single flow.
            return 3;
        }
        if (int err = pf::EdgePropagateOrientation(first)) return err;
        // the edges from the start vertex along the flow
        int current = first;
        int vertex = v;
        for (int i = 0; i < r.edgeCount; ++i) {
            r.edges[i] = current;
            int ends[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(current, ends)) return err;
            // After the propagation an edge's second vertex is its forward end, so the walk goes
            // by ends[1] and uses the other vertex only when that is 0.
            vertex = ends[1] ? ends[1] : OtherVertex(current, vertex);
            std::vector<int> there;
            std::vector<GM_logical_t> there2;
            if (int err = pf::VertexAskOrientedEdges(vertex, there, there2)) return err;
            if (i == r.edgeCount - 1) break;  // the last edge may end anywhere
            // An inner vertex has to join exactly two different edges. The break for the last edge
            // comes before this test, since the free end of an open chain has one edge and would
            // be refused.
            if (there.size() != 2 || there[0] == there[1]) return 3;
            int next = 0;
            for (size_t j = 0; j < there.size(); ++j)
                if (there2[j] == 1) next = there[j];
            if (!next || next == current) return 3;
            current = next;
        }
    }
    return 0;
}

extern "C" int JMCleanCSUsedPartitions(int /*count*/, LoftCSRecord* /*records*/, void* /*unused*/) { return 0; }

extern "C" int JMCreateLoftSweptSurfaceBody(QX_SKIN_OUT* skin, int sectionCount, QX_PROFILE_CVS* sections,
                                            int pathCount, QX_PROFILE_CVS* paths, tagJMFaceToEdgeMap** map,
                                            int* body) {
    static const char* const kFunction = "JMCreateLoftSweptSurfaceBody";
    if (!skin || !map || !body) return loft::kSurfaceBodyFailure;
    *body = 0;
    TAG_LIST startCaps, endCaps;
    // The map is made while the sheets still carry the faces the skinning produced, so it has to
    // come before the simplifying and sewing below.
    if (int err = JMFaceToEdgeMapFromSkinOut(sectionCount, sections, pathCount, paths, skin, map, &startCaps,
                                             &endCaps))
        return err;
    (*map)->startCaps.AddList(startCaps);
    (*map)->endCaps.AddList(endCaps);
    int result = 0;
    if (skin->sheetCount && skin->sheetList) {
        std::vector<int> sheets;
        if (int err = pf::ListTags(skin->sheetList, sheets)) {
            TB_KERNEL_REPORT(err, "The skin's sheets could not be read", kFunction);
            return err;
        }
        if (sheets.empty()) return loft::kSurfaceBodyFailure;
        // Each sheet's boundaries are simplified before the sewing, while the sheets are still
        // separate bodies.
        for (int s : sheets)
            if (int err = JMSimplifyBodyBoundaries(s)) {
                TB_KERNEL_REPORT(err, "The sheet boundaries could not be simplified", kFunction);
                return err;
            }
        if (sheets.size() >= 2) {
            // sewing keeps the faces of the first sheet only: the others are
            // known again by their middle points
            std::vector<std::pair<int, tagGPosition>> middles;
            for (int sheet : sheets) {
                std::vector<int> faces;
                if (int err = pf::BodyAskFaces(sheet, faces)) return err;
                for (int f : faces) {
                    // Read before the sewing, because afterwards faces whose tags were lost could
                    // no longer be asked for their middle point.
                    double m[3];
                    if (int err = pf::FaceMidPoint(f, m)) return err;
                    middles.emplace_back(f, tagGPosition{m[0], m[1], m[2]});
                }
            }
            if (int err = pf::SewBodies(sheets, 1e-5, &result)) {
                TB_KERNEL_REPORT(err, "The skin's sheets could not be sewn", kFunction);
                return err;
            }
            // one body is one shell: sheets that did not meet stay apart
            std::vector<int> shells;
            if (!result || pf::AskTopolOfClass(result, GM_CLASS_shell, shells) != GM_ERR_OK || shells.size() != 1)
                return loft::kSurfaceBodyFailure;
            RenameSewnFaces(result, middles, *map);
        } else {
            // A single sheet becomes the body as it is; nothing is sewn, so the map's face tags
            // need no renaming.
            result = sheets[0];
        }
    } else {
        result = skin->body;
        skin->body = 0;  // the caller owns it now
        if (!result) return loft::kSurfaceBodyFailure;
    }
    // The caller's body tag is written after this last step, so it stays 0 on every failure past
    // the argument check.
    if (int err = pf::BodySimplifyGeom(result)) {
        TB_KERNEL_REPORT(err, "The surface geometry could not be simplified", kFunction);
        return err;
    }
    *body = result;
    return 0;
}
