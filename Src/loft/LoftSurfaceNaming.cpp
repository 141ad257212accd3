// "LSSurfBndFunc" names of the edges of skinned bodies.
#include "loft/LoftSurfaceNaming.h"

#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftVertexAttributes.h"

namespace loft {
namespace {

// Stands for both no match and a failed kernel query, so callers of the edge finders can only test
// the result against 0.
constexpr int kNotFound = 9999;
constexpr int kCornerCapacity = 10;

// Swept surfaces from version 10 on retry a key that cannot be bound with
// the fallback key (compared unsigned).
struct FallbackGate {
    // Compared for equality with the feature type, whereas the version below is an inclusive lower
    // bound.
    int type;
    unsigned fromVersion;
};
// Type 43 at version 10 passes the gate; type 43 at version 9, or another type at version 10, does
// not.
constexpr FallbackGate kFallbackOnFailure[] = {{43, 10}};

bool FallbackOnFailure(int type, unsigned version) {
    for (const FallbackGate& g : kFallbackOnFailure)
        if (g.type == type && version >= g.fromVersion) return true;
    return false;
}

// The map entry of a face, or -1.
int MapIndex(const tagJMFaceToEdgeMap* map, int face) {
    // A missing map reads like an unlisted face, so callers simply skip the face.
    if (!map || !map->faces) return -1;
    for (int i = 0; i < map->count; ++i)
        if (map->faces[i] == face) return i;
    return -1;
}

// The two ends of an edge: its vertices' positions, or its curve's ends.
bool EndPositions(int edge, tagGPosition* a, tagGPosition* b) {
    std::vector<tagGPosition> p;
    // An edge that does not yield exactly two points is refused, which makes the classification
    // fail and sends the edge to the fallback key.
    if (pf::EdgeVertexPoints(edge, p) != GM_ERR_OK || p.size() != 2) return false;
    *a = p[0];
    *b = p[1];
    return true;
}

// Accepts either direction, because a body edge may run opposite to the source edge it lies on.
bool SamePair(const tagGPosition& r, const tagGPosition& s, const tagGPosition& b, const tagGPosition& c) {
    return (McPositionEquals(r, b) && McPositionEquals(s, c)) || (McPositionEquals(r, c) && McPositionEquals(s, b));
}

// Adds the candidate's value under the code: its name id when it has one,
// else its token; false when it has neither.
bool AddCandidate(int entity, int code, TokenList& tokens, TokenList& ids) {
    // Both lists are flat sequences of code and value pairs. The code is appended only once a
    // usable value is known, so a nameless candidate leaves no half pair behind.
    int id = 0;
    if (JMGetEntityNameId(entity, &id) == S_OK && id != 0 && id != NmNoNameId) {
        ids.AddTail(code);
        ids.AddTail(id);
        return true;
    }
    int token = 0;
    if (JMAttributeHasTokenAttribute(entity, &token, nullptr) == 0 && token != 0) {
        tokens.AddTail(code);
        tokens.AddTail(token);
        return true;
    }
    return false;
}

// Packs the attribute's code above the low byte that holds the kind: kind 3 with sub code 4 gives
// 3 + 1024 = 1027. The two parts stay separable only while the kind is below 256.
constexpr int CodeOf(int kind, int sub) { return kind | (sub << 8); }

// The corner candidates of a matched input vertex.
HRESULT AddCornerCandidates(int vertex, int kind, TokenList& tokens, TokenList& ids) {
    // Passed in as the capacity of both arrays and read back as the loop bound below, so it must
    // match their size.
    int count = kCornerCapacity;
    int edges[kCornerCapacity] = {}, codes[kCornerCapacity] = {};
    HRESULT hr = GetLoftVertexAttributes(vertex, &count, edges, codes);
    if (FAILED(hr)) return hr;
    // Edges with neither id nor token are skipped without an error, so a corner can succeed and
    // still contribute nothing.
    for (int i = 0; i < count; ++i) AddCandidate(edges[i], CodeOf(kind, codes[i]), tokens, ids);
    return S_OK;
}

void AddPathCandidates(TAG_LIST& pathEdges, TokenList& tokens, TokenList& ids) {
    pathEdges.Reset();
    // The cursor belongs to the list, hence the Reset before the walk; a 0 tag ends it.
    for (int e = pathEdges.Next(); e; e = pathEdges.Next()) AddCandidate(e, kLSCodePath, tokens, ids);
}

// Profile curves may be given as fins, which are turned into their edge so they compare with edge
// tags. Other tags pass through unchanged, and a failed fin query gives 0.
int EdgeOfCurve(int curve) {
    if (pf::IsOfClass(curve, GM_CLASS_fin)) {
        int edge = 0;
        return pf::FinAskEdge(curve, &edge) == GM_ERR_OK ? edge : 0;
    }
    return curve;
}

}  // namespace

HRESULT CreateLoftSweptBoundName(IUnknown* domain, int entity, int featureId, TokenList* tokens, TokenList* ids) {
    // One filled list is enough for a key. With both empty nothing is bound, and the caller sees
    // this as an ordinary binding failure.
    if ((!tokens || tokens->IsEmpty()) && (!ids || ids->IsEmpty())) return E_FAIL;
    const std::vector<unsigned char> key = tb::frame::BuildTokenKey(tokens, ids);
    HRESULT hr = pf::CreateBoundName(domain, entity, kLoftSweptBindFunction, GUID_NULL, featureId, (int)key.size(),
                                     key.data(), 1, 0);
    return FAILED(hr) ? hr : S_OK;
}

int IsEdgeInProfiles(int edge, QX_PROFILE_CVS* records, int count) {
    for (int i = 0; i < count && records; ++i)
        for (int k = 0; k < records[i].count && records[i].curves; ++k)
            if (EdgeOfCurve(records[i].curves[k]) == edge) return 1;
    return 0;
}

int FindEdgeJoiningVertices(int a, int b, int* edge) {
    *edge = 0;
    std::vector<int> at;
    if (pf::VertexAskEdges(a, at) != GM_ERR_OK) return kNotFound;
    for (int e : at) {
        int ends[2] = {0, 0};
        // An edge whose vertices cannot be read is passed over. If several edges join the same two
        // vertices, the first one listed wins.
        if (pf::EdgeAskVertices(e, ends) != GM_ERR_OK) continue;
        if (ends[0] == b || ends[1] == b) {
            *edge = e;
            return 0;
        }
    }
    return kNotFound;
}

// Works by elimination: on a face with vertices 1, 2, 3, 4 and the edge 1-2, vertices 3 and 4
// remain and the edge joining them is the answer. A closed edge has one distinct end, leaves three
// vertices over and is refused.
int FindOppositeEdgeOnQuadFace(int edge, int face, int* opposite) {
    *opposite = 0;
    int ends[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, ends) != GM_ERR_OK || !ends[0] || !ends[1]) return kNotFound;
    std::vector<int> vertices;
    if (pf::AskTopolOfClass(face, GM_CLASS_vertex, vertices) != GM_ERR_OK || vertices.size() != 4) return kNotFound;
    std::vector<int> others;
    for (int v : vertices)
        if (v != ends[0] && v != ends[1]) others.push_back(v);
    if (others.size() != 2) return kNotFound;
    return FindEdgeJoiningVertices(others[0], others[1], opposite);
}

// Steps from quad face to quad face through opposite edges until it reaches the far border. With
// faces F1, F2, F3 between two caps, the edge cap/F1 leads to F1/F2, then F2/F3, and the result is
// F3/cap. One face that is not a quad ends the search without a result.
int FindOppositeEdgeAcrossStrip(int edge, const TAG_LIST& startCaps, const TAG_LIST& endCaps, int* opposite) {
    *opposite = 0;
    auto isCap = [&](int f) { return startCaps.Contains(f) || endCaps.Contains(f); };
    std::vector<int> faces;
    if (pf::EdgeAskFaces(edge, faces) != GM_ERR_OK || faces.empty() || faces.size() > 2) return kNotFound;
    int face = faces[0];
    if (faces.size() == 2) {
        // The walk must begin on the strip's border, so an edge between two non-cap faces is
        // rejected; otherwise it would have two possible directions.
        if (!isCap(faces[0]) && !isCap(faces[1])) return kNotFound;
        face = isCap(faces[0]) ? faces[1] : faces[0];
    }
    int current = edge;
    for (size_t guard = 0; guard < 100000; ++guard) {
        int next = 0;
        if (FindOppositeEdgeOnQuadFace(current, face, &next) != 0 || !next) return kNotFound;
        std::vector<int> around;
        if (pf::EdgeAskFaces(next, around) != GM_ERR_OK) return kNotFound;
        const int other = around.size() == 2 ? (around[0] == face ? around[1] : around[0]) : 0;
        // The far border is either a free edge with one face or an edge against a cap. This is
        // tested before stepping on, so a cap is never entered.
        if (around.size() == 1 || (other && isCap(other))) {
            *opposite = next;
            return 0;
        }
        if (!other || next == edge) return kNotFound;
        current = next;
        face = other;
    }
    return kNotFound;
}

// Finds the edge that continues past the vertex by taking the first one sharing no face with the
// given edge. Where four faces meet, an edge between A and B continues as the edge between C and
// D, while the side edges A/C and B/D are rejected for sharing A or B.
int FindTransversalEdgeAtVertex(int edge, int vertex, int* next, int* nextVertex) {
    *next = 0;
    *nextVertex = 0;
    std::vector<int> mine, at;
    if (pf::EdgeAskFaces(edge, mine) != GM_ERR_OK || pf::VertexAskEdges(vertex, at) != GM_ERR_OK) return kNotFound;
    for (int e : at) {
        if (e == edge) continue;
        std::vector<int> theirs;
        if (pf::EdgeAskFaces(e, theirs) != GM_ERR_OK) continue;
        bool shares = false;
        for (int f : theirs) shares = shares || std::find(mine.begin(), mine.end(), f) != mine.end();
        if (shares) continue;
        int ends[2] = {0, 0};
        if (pf::EdgeAskVertices(e, ends) != GM_ERR_OK) return kNotFound;
        if (ends[0] != vertex && ends[1] != vertex) return kNotFound;
        *next = e;
        *nextVertex = ends[0] == vertex ? ends[1] : ends[0];
        return 0;
    }
    return kNotFound;
}

// Follows the continuing edges outwards from both ends of the edge and reports the last vertex
// reached on each side. An end with no continuation reports its own vertex. The return value is
// always 0, so callers must check both outputs: 0 there means the edge lacks vertices or the chain
// closes on itself.
int FindTransversalChainEnds(int edge, int* farStart, int* farEnd) {
    *farStart = 0;
    *farEnd = 0;
    int ends[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, ends) != GM_ERR_OK || !ends[0] || !ends[1]) return 0;
    for (int k = 0; k < 2; ++k) {
        int current = edge, vertex = ends[k], far = ends[k];
        bool looped = false;
        for (size_t guard = 0; guard < 100000; ++guard) {
            int next = 0, nextVertex = 0;
            if (FindTransversalEdgeAtVertex(current, vertex, &next, &nextVertex) != 0) break;
            // Coming back to the starting edge or vertex means there is no far end, and 0 is
            // reported for this side.
            if (next == edge || nextVertex == ends[k]) {
                looped = true;
                break;
            }
            current = next;
            vertex = far = nextVertex;
        }
        (k == 0 ? *farStart : *farEnd) = looped ? 0 : far;
    }
    return 0;
}

HRESULT CollectSourceEdgesOfEdgeFaces(int edge, tagJMFaceToEdgeMap* map, TAG_LIST* sources) {
    std::vector<int> faces;
    if (pf::EdgeAskFaces(edge, faces) != GM_ERR_OK || faces.empty()) return E_FAIL;
    for (int f : faces) {
        const int i = MapIndex(map, f);
        // Faces absent from the map are skipped, so success can come with an empty list, which the
        // caller has to check.
        if (i < 0) continue;
        for (int k = 0; k < map->edgeCounts[i]; ++k) sources->Add(map->edges[i][k]);
    }
    return S_OK;
}

// Compares the edge's ends with the source edges of its adjacent faces and sorts the hits into the
// output lists. Corner hits accumulate over the faces, while a whole-edge or strip hit ends the
// search. Vertices collected before such a hit stay in their list, so the caller must look at
// matched edges first.
HRESULT ClassifyLoftSweptEdge(int edge, tagJMFaceToEdgeMap* map, int pathCount, QX_PROFILE_CVS* paths,
                              int singlePath, TAG_LIST* exclude, TAG_LIST* matchedEdges, TAG_LIST* matchedVertices,
                              TAG_LIST* stripEdges, TAG_LIST* pathEdges) {
    std::vector<int> faces;
    if (pf::EdgeAskFaces(edge, faces) != GM_ERR_OK || faces.empty()) return E_FAIL;
    tagGPosition r{}, s{};
    if (!EndPositions(edge, &r, &s)) return E_FAIL;
    const bool withPaths = pathCount > 0 && paths;

    bool stripArmed = false;
    tagGPosition m{}, o{};
    // The opposite edge across the strip is used only with a single path; its ends are compared
    // later with source edges that do not touch this edge.
    if (withPaths && singlePath) {
        int opposite = 0;
        if (FindOppositeEdgeAcrossStrip(edge, map->startCaps, map->endCaps, &opposite) == 0 && opposite)
            stripArmed = EndPositions(opposite, &m, &o);
    }
    bool transversalArmed = false;
    tagGPosition p{}, q{};
    // For an edge that is one piece of a longer line across several faces, the line's far ends can
    // still meet a source edge. Both far ends are required.
    if (withPaths) {
        int a = 0, b = 0;
        FindTransversalChainEnds(edge, &a, &b);
        transversalArmed = a && b && pf::VertexPosition(a, &p) == GM_ERR_OK && pf::VertexPosition(b, &q) == GM_ERR_OK;
    }

    for (int face : faces) {
        const int i = MapIndex(map, face);
        if (i < 0) continue;
        TAG_LIST local;
        // Path edges of this face are set aside and handed over only when one of its corners
        // matches.
        if (withPaths)
            for (int k = 0; k < map->edgeCounts[i]; ++k)
                if (IsEdgeInProfiles(map->edges[i][k], paths, pathCount)) local.Add(map->edges[i][k]);
        auto takeVertex = [&](int vertex) {
            matchedVertices->Add(vertex);
            pathEdges->AddList(local);
        };
        for (int k = 0; k < map->edgeCounts[i]; ++k) {
            const int v = map->edges[i][k];
            if (exclude && exclude->Contains(v)) continue;
            // Path edges never count as matches by position; they enter the key under their own
            // code.
            if (withPaths && IsEdgeInProfiles(v, paths, pathCount)) continue;
            int ends[2] = {0, 0};
            if (pf::EdgeAskVertices(v, ends) != GM_ERR_OK) continue;
            tagGPosition b{}, c{};
            if (!EndPositions(v, &b, &c)) continue;
            if (SamePair(r, s, b, c)) {
                matchedEdges->Add(v);
                break;
            }
            // Relies on the first position belonging to the first vertex. For a body edge from
            // (0,0,0) to (0,0,10), a source edge (0,0,0)-(5,0,0) gives its first vertex and a
            // source edge (5,0,10)-(0,0,10) its second, so both corners are found.
            if (McPositionEquals(r, b) || McPositionEquals(s, b)) {
                takeVertex(ends[0]);
            } else if (McPositionEquals(r, c) || McPositionEquals(s, c)) {
                takeVertex(ends[1]);
            } else if (withPaths) {
                if (stripArmed && SamePair(m, o, b, c)) {
                    stripEdges->Add(v);
                    break;
                }
                if (transversalArmed && (McPositionEquals(p, b) || McPositionEquals(q, b))) {
                    takeVertex(ends[0]);
                } else if (transversalArmed && (McPositionEquals(p, c) || McPositionEquals(q, c))) {
                    takeVertex(ends[1]);
                }
            }
        }
        if (!matchedEdges->IsEmpty() || !stripEdges->IsEmpty()) break;
    }
    return S_OK;
}

}  // namespace loft

namespace loft {

// Picks the most specific key available: a source edge with the same ends, then two corners, then,
// with a single path only, the edge across the strip or one corner. A failed classification only
// sets the fallback flag; an error is returned only when corner attributes cannot be read.
HRESULT LoftSweptEdgeKeyLists(int edge, tagJMFaceToEdgeMap* map, int pathCount, QX_PROFILE_CVS* paths, int singlePath,
                              TAG_LIST* exclude, TokenList* tokens, TokenList* ids, bool* fallback) {
    tokens->RemoveAll();
    ids->RemoveAll();
    *fallback = false;
    TAG_LIST matchedEdges, matchedVertices, stripEdges, pathEdges;
    if (FAILED(ClassifyLoftSweptEdge(edge, map, pathCount, paths, singlePath, exclude, &matchedEdges,
                                     &matchedVertices, &stripEdges, &pathEdges))) {
        *fallback = true;
    } else if (!matchedEdges.IsEmpty()) {
        *fallback = !AddCandidate(matchedEdges[0], kLSCodeSameEnds, *tokens, *ids);
    } else if (matchedVertices.ValidCount() == 2) {
        for (int k = 0; k < 2; ++k) {
            // First and second follow the order in which the corners were matched, so changing the
            // search order changes the key.
            const int kind = k == 0 ? kLSCodeFirstCorner : kLSCodeSecondCorner;
            HRESULT hr = AddCornerCandidates(matchedVertices[k], kind, *tokens, *ids);
            if (FAILED(hr)) return hr;
        }
        AddPathCandidates(pathEdges, *tokens, *ids);
    } else if (!singlePath) {
        *fallback = true;
    } else if (!stripEdges.IsEmpty()) {
        *fallback = !AddCandidate(stripEdges[0], kLSCodeAcrossStrip, *tokens, *ids);
    } else if (matchedVertices.ValidCount() == 1) {
        HRESULT hr = AddCornerCandidates(matchedVertices[0], kLSCodeOneCorner, *tokens, *ids);
        if (FAILED(hr)) return hr;
        AddPathCandidates(pathEdges, *tokens, *ids);
    } else {
        *fallback = true;
    }
    return S_OK;
}

// Builds a broader key from all source edges of the adjacent faces, replacing whatever the lists
// held. S_FALSE means there are no sources to use.
HRESULT LoftSweptFallbackKeyLists(int edge, tagJMFaceToEdgeMap* map, TokenList* tokens, TokenList* ids) {
    tokens->RemoveAll();
    ids->RemoveAll();
    TAG_LIST sources;
    if (FAILED(CollectSourceEdgesOfEdgeFaces(edge, map, &sources)) || sources.IsEmpty()) return S_FALSE;
    sources.Reset();
    for (int e = sources.Next(); e; e = sources.Next()) AddCandidate(e, kLSCodeFallback, *tokens, *ids);
    return S_OK;
}

}  // namespace loft

// Names the body's edges one by one: builds the specific key, binds it, and turns to the fallback
// key when classification asks for it or when binding fails and the type and version allow a
// retry. Edges bound before an error keep their names.
extern "C" HRESULT JMCreateMonikerAttributeForLoftSweptSurface(IUnknown* /*feature*/, IUnknown* domain, int featureId,
                                                               int body, tagJMFaceToEdgeMap* map, int pathCount,
                                                               QX_PROFILE_CVS* paths, int singlePath, unsigned version,
                                                               int type, TAG_LIST* exclude) {
    static const char* const kFunction = "JMCreateMonikerAttributeForLoftSweptSurface";
    using namespace loft;
    const bool fallbackOnFailure = FallbackOnFailure(type, version);
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(body, edges)) {
        TB_KERNEL_REPORT(err, "The body's edges could not be listed", kFunction);
        // A failed edge listing is reported but does not fail the feature; the body just gets no
        // names.
        return S_OK;
    }
    if (!map) return S_OK;
    TokenList tokens, ids;
    for (int edge : edges) {
        bool fallback = false;
        HRESULT hr = LoftSweptEdgeKeyLists(edge, map, pathCount, paths, singlePath, exclude, &tokens, &ids, &fallback);
        if (FAILED(hr)) {
            TB_REPORT(hr, "The corner attributes could not be read", kFunction);
            return hr;
        }
        if (!fallback) {
            // A failed binding, including one with empty lists, is accepted silently unless the
            // gate is open, and the edge then stays unnamed.
            if (SUCCEEDED(CreateLoftSweptBoundName(domain, edge, featureId, &tokens, &ids)) || !fallbackOnFailure)
                continue;
        }
        // Compared with S_OK because S_FALSE counts as success and would slip past a FAILED test.
        if (LoftSweptFallbackKeyLists(edge, map, &tokens, &ids) != S_OK) continue;  // stays unnamed
        hr = CreateLoftSweptBoundName(domain, edge, featureId, &tokens, &ids);
        // Unlike a failed specific key, a failed fallback binding stops the loop, and the
        // remaining edges are not processed.
        if (FAILED(hr)) {
            TB_REPORT(hr, "The fallback name could not be bound", kFunction);
            return hr;
        }
    }
    return S_OK;
}
