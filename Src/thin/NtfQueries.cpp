// Queries on edges and sets of edges and faces that the features made
// normal to faces use and other features share (edge lengths for welds,
// fin and edge orientation, contiguity and connectivity of sets).
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>

#include <cmath>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"

namespace {

// Measures edges and answers questions about their direction and contact, reading geometry through
// the pf wrappers on each call and keeping no state in between. Edge length is the base: it is
// summed over a list, the sums pick the longest curve parent, and the longest edge of that parent
// becomes the seed of the area search. The seed's face is then settled by comparing the direction
// of the source edge with that of its imprint and picking a fin to match. The searches for a
// longest item use a small slack, so among nearly equal lengths the earlier candidate stays.
constexpr double kNtfContiguityGap = 1e-5;
constexpr double kNtfDirectionSlack = 1e-8;
constexpr double kNtfOnEdgeDistance = 1e-5;
constexpr double kNtfLongerBy = 1e-8;

double NtfGap(const tagGPosition& a, const tagGPosition& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The edge's curve, its interval and whether the edge runs along it.
struct NtfEdgeGeometry {
    int curve = 0;
    GM_interval_t interval{};
    bool sense = true;
};
int NtfReadEdge(int edge, NtfEdgeGeometry* g) { return pf::EdgeAskGeometry(edge, &g->curve, &g->interval, &g->sense); }

}  // namespace

// The length is measured between the ends of the edge's own interval, not over the whole curve. On
// an error *length keeps its old value, because the result goes through a local first.
extern "C" int JMComputeEdgeLength(int edge, double* length) {
    if (!length) return GM_ERR_bad_argument;
    NtfEdgeGeometry g;
    if (int err = NtfReadEdge(edge, &g)) return err;
    double l = 0.0;
    if (int err = pf::CurveFindLength(g.curve, g.interval.value[0], g.interval.value[1], &l)) return err;
    *length = l;
    return 0;
}

// A null list counts as empty and gives 0. If an edge cannot be measured the error is returned at
// once, and *total then holds only the sum of the edges before it.
extern "C" int JMComputeContiguousEdgesLength(TAG_LIST* edges, double* total) {
    if (!total) return GM_ERR_bad_argument;
    *total = 0.0;
    if (!edges) return 0;
    for (int i = 0; i < edges->Count(); ++i) {
        double l = 0.0;
        if (int err = JMComputeEdgeLength((*edges)[i], &l)) return err;
        *total += l;
    }
    return 0;
}

extern "C" int JMIsFinPositive(int fin) {
    bool positive = false;
    return pf::FinIsPositive(fin, &positive) == 0 && positive ? 1 : 0;
}

// Looks at the first two fins only and returns the first whose face is in the list. A result of 0
// means that no such fin was found, that the list was null or that the fins could not be read.
extern "C" int JMGetTheOrientingFin(int edge, TAG_LIST* faces) {
    std::vector<int> fins;
    if (!faces || pf::EdgeAskFins(edge, fins)) return 0;
    for (size_t i = 0; i < fins.size() && i < 2; ++i) {
        int face = 0;
        if (!pf::FinAskFace(fins[i], &face) && faces->Contains(face)) return fins[i];
    }
    return 0;
}

// Takes the start of the shorter edge, finds the same point on the longer one and compares the two
// directions there. The answer is 0 for opposite directions, and also when the edges do not touch
// at that point or a query fails.
extern "C" int JMAreEdgesInTheSameDirection(int a, int b) {
    NtfEdgeGeometry ga, gb;
    if (NtfReadEdge(a, &ga) || NtfReadEdge(b, &gb)) return 0;
    double la = 0.0, lb = 0.0;
    const bool measured = pf::CurveLength(ga.curve, ga.interval, &la) == 0 &&
                          pf::CurveLength(gb.curve, gb.interval, &lb) == 0;
    // The first is the longer only when strictly longer and both were measured.
    const bool firstLonger = measured && la > lb;
    const NtfEdgeGeometry& shorter = firstLonger ? gb : ga;
    const NtfEdgeGeometry& longer = firstLonger ? ga : gb;
    const int longerEdge = firstLonger ? a : b;
    // An edge that runs against its curve starts at the upper end of the interval, so the start
    // parameter and the sign of the derivative both depend on the sense.
    const double t0 = shorter.sense ? shorter.interval.value[0] : shorter.interval.value[1];
    tagGPosition p{};
    tagGVector d{};
    if (pf::CurveEvalDerivative(shorter.curve, t0, &p, &d)) return 0;
    if (!shorter.sense) d = tagGVector{-d.x, -d.y, -d.z};
    bool found = false;
    double distance = 0.0;
    // The start of the shorter edge must lie within 1e-5 of the longer edge. Farther away, the
    // parameter found on the longer curve would say nothing about this pair.
    if (pf::TopolRangeVector(longerEdge, p, &found, &distance) || !found || distance > kNtfOnEdgeDistance) return 0;
    double t = 0.0;
    if (pf::CurveParameterOf(longer.curve, p, &t)) return 0;
    tagGPosition q{};
    tagGVector e{};
    if (pf::CurveEvalDerivative(longer.curve, t, &q, &e)) return 0;
    if (!longer.sense) e = tagGVector{-e.x, -e.y, -e.z};
    // The dot product must exceed 1e-8, so perpendicular directions give 0. For example, d =
    // (1,0,0) and a curve derivative of (-1,0,0) give -1 and the answer 0; if the longer edge is
    // reversed, e becomes (1,0,0) and the answer is 1.
    return d.x * e.x + d.y * e.y + d.z * e.z > kNtfDirectionSlack ? 1 : 0;
}

// Two sets touch as soon as one end vertex of the first lies closer than 1e-5 to one of the
// second. Positions are compared rather than tags, so coincident vertices of different bodies
// count too. An empty set touches nothing.
extern "C" int JMAreEntitySetsContiguous(TAG_LIST* first, TAG_LIST* second) {
    if (!first || !second) return 0;
    for (int i = 0; i < first->Count(); ++i) {
        int va[2] = {0, 0};
        if (pf::EdgeAskVertices((*first)[i], va)) {
            pf::ReportError(E_FAIL, "edge vertices", "Ntfutil", __LINE__, "JMAreEntitySetsContiguous");
            return 0;
        }
        for (int j = 0; j < second->Count(); ++j) {
            int vb[2] = {0, 0};
            if (pf::EdgeAskVertices((*second)[j], vb)) {
                pf::ReportError(E_FAIL, "edge vertices", "Ntfutil", __LINE__, "JMAreEntitySetsContiguous");
                return 0;
            }
            for (int x : va)
                for (int y : vb) {
                    tagGPosition p{}, q{};
                    // A vertex tag of 0 or an unreadable position drops only this pair; the other
                    // pairs are still compared.
                    if (!x || !y || pf::VertexPosition(x, &p) || pf::VertexPosition(y, &q)) continue;
                    if (NtfGap(p, q) < kNtfContiguityGap) return 1;
                }
        }
    }
    return 0;
}

// Works face by face: each must share an edge with a different face of the list, and the first one
// that does not ends the search with false. Null, empty and single-face lists count as connected.
// The answer is in *connected, since the return value is 0 on each path.
extern "C" HRESULT QXAreFacesConnected(TAG_LIST* faces, bool* connected) {
    if (!connected) return 0;
    *connected = true;
    if (!faces || faces->Count() <= 1) return 0;
    for (int i = 0; i < faces->Count(); ++i) {
        std::vector<int> edges;
        if (pf::AskTopolOfClass((*faces)[i], GM_CLASS_edge, edges) || edges.empty()) {
            *connected = false;
            return 0;
        }
        bool neighbour = false;
        for (int e : edges) {
            std::vector<int> edgeFaces;
            if (pf::AskTopolOfClass(e, GM_CLASS_face, edgeFaces)) continue;
            for (int f : edgeFaces)
                if (f != (*faces)[i] && faces->Contains(f)) neighbour = true;
        }
        if (!neighbour) {
            *connected = false;
            return 0;
        }
    }
    return 0;
}

// *longest points into the caller's array, so it is valid only as long as that array is.
extern "C" HRESULT JMGetLongestCurveProxy(int count, CurveParent* parents, CurveParent** longest) {
    if (!parents || !longest || count < 1) return E_INVALIDARG;
    double best = -1.0;
    for (int i = 0; i < count; ++i) {
        double total = 0.0;
        if (JMComputeContiguousEdgesLength(&parents[i].entities, &total)) return E_FAIL;
        // The first parent is taken whatever its length, which guarantees a result. A later one
        // must be longer by more than 1e-8: sums of 2.0, 2.000000005 and 2.1 pick the third, while
        // the first two alone pick the first.
        if (i == 0 || total > best + kNtfLongerBy) {
            best = total;
            *longest = &parents[i];
        }
    }
    return S_OK;
}

namespace {
constexpr int kNtfNothingFound = 3;
constexpr double kNtfLongestSlackFactor = 10.0;
}  // namespace

extern "C" HRESULT JMGetTheLongestEdgeAndTheFaceOnWhichItLies(CurveParent* parent, int body, int* edge, int* face) {
    if (!parent || !edge || !face) return E_INVALIDARG;
    *edge = 0;
    *face = 0;
    // One slack serves both for comparing lengths and for the distance from edge to face. With a
    // distance tolerance of 1e-6 it is 1e-5.
    const double slack = kNtfLongestSlackFactor * McGetDistanceTolerance();
    double best = 0.0;
    for (int i = 0; i < parent->entities.Count(); ++i) {
        const int e = parent->entities[i];
        if (!pf::IsOfClass(e, GM_CLASS_edge)) continue;
        double length = 0.0;
        if (JMComputeEdgeLength(e, &length)) return E_FAIL;
        if (!*edge || length > best + slack) {
            *edge = e;
            best = length;
        }
    }
    if (!*edge) return E_FAIL;
    // Without a body only the edge is wanted, and *face stays 0.
    if (!body) return S_OK;
    // The first face of the body within the slack of the edge.
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces)) return E_FAIL;
    for (int f : faces) {
        double distance = 0.0;
        if (pf::TopolRange(*edge, f, &distance) == 0 && distance <= slack) {
            *face = f;
            return S_OK;
        }
    }
    // When no face of the body is near enough, the edge's own faces are tried, then the faces at
    // its first vertex.
    std::vector<int> edgeFaces;
    if (pf::EdgeAskFaces(*edge, edgeFaces) == 0 && !edgeFaces.empty()) {
        *face = edgeFaces.front();
        return S_OK;
    }
    int v[2] = {0, 0};
    std::vector<int> vertexFaces;
    if (pf::EdgeAskVertices(*edge, v) == 0 && v[0] && pf::VertexAskFaces(v[0], vertexFaces) == 0 &&
        !vertexFaces.empty()) {
        *face = vertexFaces.front();
        return S_OK;
    }
    pf::ReportError(E_FAIL, "no face under the edge", "Ntfutil", __LINE__,
                    "JMGetTheLongestEdgeAndTheFaceOnWhichItLies");
    return E_FAIL;
}

// Returns 0 with both results, 3 when no seed is found, or the kernel's error code. *edge is the
// source edge, while *face lies beside its imprint. count is the number of imprints; the parents
// are counted separately.
extern "C" int JMGetSeedEdgeAndFaceForAreaSearch(int side, int count, CurveParent* parents, ImprintInfo* imprints,
                                                 int* edge, int* face) {
    if (!parents || !imprints || !edge || !face || count < 1) return kNtfNothingFound;
    CurveParent* longest = nullptr;
    if (FAILED(JMGetLongestCurveProxy(NtfCurveParentCount(parents), parents, &longest)) || !longest)
        return kNtfNothingFound;
    int ignored = 0;
    if (FAILED(JMGetTheLongestEdgeAndTheFaceOnWhichItLies(longest, 0, edge, &ignored))) return kNtfNothingFound;
    for (int s = 0; s < count; ++s) {
        const ImprintInfo& info = imprints[s];
        bool holds = false;
        for (int i = 0; i < info.sourceCount && !holds; ++i) holds = info.sources[i] == *edge;
        if (!holds) continue;
        int imprinted = 0;
        // With one source and one imprinted edge the pairing is certain, so no geometric match is
        // needed.
        if (info.sourceCount == 1 && info.edgeCount == 1) {
            imprinted = info.edges[0];
        } else {
            for (int i = 0; i < info.edgeCount && !imprinted; ++i) {
                int match = 0;
                if (JMGetMatchingEdge(info.edges[i], 1, edge, &match) == 0 && match) imprinted = info.edges[i];
            }
        }
        if (!imprinted) return kNtfNothingFound;
        std::vector<int> fins;
        if (int err = pf::EdgeAskFins(imprinted, fins)) return err;
        if (fins.empty()) return kNtfNothingFound;
        int chosen = fins[0];
        if (fins.size() > 1) {
            const bool same = JMAreEdgesInTheSameDirection(*edge, imprinted) != 0;
            const bool x = side == 1 ? same : !same;
            // Side 1 takes the positive fin when source and imprint run the same way, and the
            // other fin when they do not; another side value swaps this. For side 1, same
            // direction and a negative fins[0], x is true, the comparison fails and fins[1] is
            // chosen.
            chosen = x == (JMIsFinPositive(fins[0]) != 0) ? fins[0] : fins[1];
        }
        return pf::FinAskFace(chosen, face);
    }
    return kNtfNothingFound;
}

extern "C" HRESULT JMCopyActivePartIntoGhostPartition(IUnknown* object, int* body) {
    constexpr const char* kFunction = "JMCopyActivePartIntoGhostPartition";
    constexpr const char* kSource = "Ntfutil";
    auto fail = [&](HRESULT hr, const char* message) {
        // __LINE__ expands here, inside the lambda, so each failure reports the same line and only
        // the message tells them apart.
        pf::ReportError(hr, message, kSource, __LINE__, kFunction);
        return hr;
    };
    // Cleared before the checks, so a caller sees 0 after a failure.
    if (body) *body = 0;
    if (!object || !body) return fail(E_POINTER, "no object or no body out");
    // A document stands for its first part; anything else is the part.
    ComPtr<IUnknown> part;
    ComPtr<IJDocument> document;
    if (SUCCEEDED(pf::QueryAs(object, document.ReleaseAndGetAddressOf()))) {
        if (FAILED(pf::FirstDocumentPart(object, part.ReleaseAndGetAddressOf())) || !part)
            return fail(E_FAIL, "the document lists no part");
    } else if (FAILED(pf::QueryAs(object, part.ReleaseAndGetAddressOf())) || !part) {
        return fail(E_FAIL, "the object is no part");
    }
    ComPtr<IUnknown> domain;
    if (FAILED(pf::GetFeatureDomain(part.Get(), domain.ReleaseAndGetAddressOf())) || !domain)
        return fail(E_FAIL, "the part has no domain");
    // The domain's proxy factory may name the part object that owns the
    // bodies; a domain that names none leaves the part itself.
    ComPtr<IUnknown> owner;
    // Only an exact S_OK with an owner is accepted; another success code also falls back to the
    // part.
    if (pf::AskProxyFactoryPart(domain.Get(), owner.ReleaseAndGetAddressOf()) != S_OK || !owner) owner = part;
    std::vector<int> bodies;
    if (FAILED(pf::AskOwnerBodies(owner.Get(), HostBodiesTarget, bodies)) || bodies.empty())
        return fail(E_FAIL, "the part has no design body");
    *body = bodies.front();
    return S_OK;
}
