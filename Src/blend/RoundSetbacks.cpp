// Setbacks at the vertices where rounded edges meet, the small edge-set
// queries of rounds, and the placing of variable-radius points on edges.

#include "blend/Rounds.h"

#include "frame/Platform.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the setback values of a round into one table of distances per edge end, and places
// variable-radius points on their nearest edges. BuildSetbackTable reads the values triple by
// triple, lets a gatherer or its own search fill a fresh entry list, and merges that list so later
// triples override earlier ones. Both gatherers first flatten the edge sets with
// GetValidVertexList, because a vertex can be judged only against the complete edge list. Point
// placement is independent of the table and may lengthen the edge list it is given.
std::vector<int> vertexEdges(int vertex, int* err) {
    std::vector<int> out;
    *err = pf::VertexAskOrientedEdges(vertex, out);
    return out;
}

int classOf(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) == GM_ERR_OK ? cls : 0;
}

// Exact comparison works because 1e30 is an assigned marker, the default position of a
// VariableRadiusPoint, and not a computed result.
bool isUnset(const tagGPosition& p) { return p.x == 1e30 && p.y == 1e30 && p.z == 1e30; }

// Distance by kind: 119 scales the value by the edge's radius.
double distanceByKind(double kind, double value, int count, TAG_LIST* sets, const double* radii, int edge) {
    int code = 0;
    return pf::CodeOfValue(kind, &code) && code == 119 ? value * GetRadiusOfEdge(count, sets, radii, edge) : value;
}

}  // namespace

// Appends to both output lists without clearing them, so edges already in the list count when
// vertices are judged. All edges are collected before the first vertex is tested.
extern "C" void GetValidVertexList(int count, TAG_LIST* sets, TAG_LIST* edges, TAG_LIST* vertices) {
    if (!sets || !edges || !vertices) return;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < sets[i].Count(); ++k)
            if (sets[i][k]) edges->Add(sets[i][k]);
    TAG_LIST gathered;
    for (int k = 0; k < edges->Count(); ++k) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices((*edges)[k], v) != GM_ERR_OK) continue;
        gathered.Add(v[0]);
        gathered.Add(v[1]);
    }
    for (int k = 0; k < gathered.Count(); ++k)
        if (gathered[k] && IsValidVertex(gathered[k], edges)) vertices->Add(gathered[k]);
}

// A vertex qualifies when at least three edges meet there and all of them are in the list. With
// edges 5, 6 and 7 at the vertex, a list holding only 5 and 6 is not enough.
bool IsValidVertex(int vertex, TAG_LIST* edges) {
    int err = 0;
    std::vector<int> at = vertexEdges(vertex, &err);
    if (err || at.size() < 3 || !edges) return false;
    for (int e : at)
        if (!edges->Contains(e)) return false;
    return true;
}

double GetRadiusOfEdge(int count, TAG_LIST* sets, const double* radii, int edge) {
    if (!sets || !radii) return 0.0;
    // The first set containing the edge decides, so set order matters if an edge is in two sets.
    for (int i = 0; i < count; ++i)
        if (sets[i].Contains(edge)) return radii[i];
    return 0.0;
}

int SplitEdgesAndVertices(TAG_LIST* source, TAG_LIST* edges, TAG_LIST* vertices) {
    if (!source || !edges || !vertices) return 0;
    // The outputs are emptied before the source is read, so the source must be a different list
    // from both.
    edges->Destroy();
    vertices->Destroy();
    for (int k = 0; k < source->Count(); ++k) {
        const int e = (*source)[k];
        const int cls = e ? classOf(e) : 0;
        if (cls == GM_CLASS_edge) edges->Add(e);
        else if (cls == GM_CLASS_vertex) vertices->Add(e);
    }
    // The result is 1 only when both kinds were found; the lists keep what was sorted even when it
    // is 0.
    return !edges->IsEmpty() && !vertices->IsEmpty() ? 1 : 0;
}

HRESULT GetChainEndVertices(TAG_LIST* edges, int ends[2]) {
    if (!edges || edges->IsEmpty() || !ends) return E_FAIL;
    std::vector<int> odd;
    for (int k = 0; k < edges->Count(); ++k) {
        int v[2] = {0, 0};
        if (!(*edges)[k] || pf::EdgeAskVertices((*edges)[k], v) != GM_ERR_OK) continue;
        for (int vx : v) {
            if (!vx) continue;
            // Each meeting toggles the vertex, so one met an even number of times drops out. Edges
            // 1-2 and 2-3 leave 1 and 3; a closed edge naming one vertex twice cancels itself.
            auto it = std::find(odd.begin(), odd.end(), vx);
            if (it == odd.end()) odd.push_back(vx);
            else odd.erase(it);
        }
    }
    // A closed chain leaves nothing here and still returns S_OK with ends untouched, so the caller
    // must preset them. A branched chain yields just the first two odd vertices.
    for (size_t i = 0; i < odd.size() && i < 2; ++i) ends[i] = odd[i];
    return S_OK;
}

int PlaceVariableRadiusPoints(TAG_LIST* edges, int n, const tagGPosition* positions, const double* radii,
                              VariableRadiusPoint* records, int imprint) {
    if (!edges || !positions || !radii || !records) return 9999;
    for (int i = 0; i < n; ++i) {
        // An unset point keeps its slot, so records stay parallel to the inputs, but the loops
        // below skip it.
        records[i].valid = isUnset(positions[i]) ? 0 : 1;
        records[i].position = positions[i];
        records[i].foot = positions[i];
        records[i].radius = radii[i];
        records[i].distance = -1.0;
    }
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    ro.tolerance = 1e-5;
    ro.bound_1 = GM_RANGE_bound_none;
    for (int k = 0; k < edges->Count(); ++k) {  // edges appended by imprints are visited too
        const int edge = (*edges)[k];
        if (!edge) continue;
        for (int i = 0; i < n; ++i) {
            VariableRadiusPoint& r = records[i];
            if (!r.valid) continue;
            int result = 0;
            GM_range_t range{};
            if (int err = pf::TopolRangeVector(edge, r.position, ro, &result, &range)) return err;
            // A negative distance means no edge has been measured yet. The strict comparison
            // leaves a tie with the earlier edge.
            if (r.distance < 0 || range.distance < r.distance) {
                r.distance = range.distance;
                r.foot = tagGPosition{range.end[0].vector.coord[0], range.end[0].vector.coord[1],
                                      range.end[0].vector.coord[2]};
                r.edge = edge;
            }
        }
        if (!imprint) continue;
        for (int i = 0; i < n; ++i) {
            VariableRadiusPoint& r = records[i];
            // Only points whose nearest edge so far is this one, and which lie within 1e-5 of it,
            // are imprinted.
            if (!r.valid || r.edge != edge || r.distance < 0 || r.distance >= 1e-5) continue;
            int v[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(edge, v)) return err;
            // An edge with two distinct vertices is split only where the radius is practically
            // zero and the foot is not already an end. An edge with equal or missing vertices
            // takes an imprint for any radius.
            if (v[0] && v[1] && v[0] != v[1]) {
                if (r.radius >= 1e-8) continue;
                tagGPosition a{}, b{};
                pf::VertexPosition(v[0], &a);
                pf::VertexPosition(v[1], &b);
                if (McPositionEquals(r.foot, a) || McPositionEquals(r.foot, b)) continue;
            }
            int newVertex = 0, newEdge = 0;
            const int err = pf::EdgeImprintPoint(edge, r.foot, &newVertex, &newEdge);
            // Landing on an existing vertex is accepted, since a vertex is already there.
            if (err != GM_ERR_OK && err != GM_ERR_at_vertex) return err;
            if (newEdge) edges->Add(newEdge);
        }
    }
    return 0;
}

// Edge and end together form the key, so the table holds one distance per edge end.
void MergeSetback(std::vector<SetbackEntry>* table, const SetbackEntry& entry) {
    for (SetbackEntry& e : *table)
        if (e.edge == entry.edge && e.end == entry.end) {
            e.distance = entry.distance;
            return;
        }
    table->push_back(entry);
}

void GatherSetbacksAtValidVertices(int count, TAG_LIST* sets, const double* radii, double kind, double value,
                                   TAG_LIST* excluded, std::vector<SetbackEntry>* entries) {
    TAG_LIST edges, valid;
    GetValidVertexList(count, sets, &edges, &valid);
    if (excluded)
        for (int k = 0; k < excluded->Count(); ++k)
            if ((*excluded)[k]) valid.Remove((*excluded)[k]);
    for (int k = 0; k < edges.Count(); ++k) {
        const int edge = edges[k];
        int v[2] = {0, 0};
        if (!edge || pf::EdgeAskVertices(edge, v) != GM_ERR_OK) continue;
        // One edge can give two entries, one for each end at a valid vertex that was not excluded.
        for (int end = 0; end < 2; ++end)
            if (v[end] && valid.Contains(v[end]))
                entries->push_back(
                    SetbackEntry{edge, static_cast<char>(end), distanceByKind(kind, value, count, sets, radii, edge)});
    }
}

void GatherSetbacksAtListedVertices(int count, TAG_LIST* sets, const double* radii, TAG_LIST* vertices, double kind,
                                    double value, std::vector<SetbackEntry>* entries) {
    if (!vertices) return;
    // A single listed entity that is not a vertex cancels the whole list before any entry is
    // added; zero tags are merely skipped.
    for (int k = 0; k < vertices->Count(); ++k)
        if ((*vertices)[k] && classOf((*vertices)[k]) != GM_CLASS_vertex) return;
    TAG_LIST edges, valid;
    GetValidVertexList(count, sets, &edges, &valid);
    for (int k = 0; k < vertices->Count(); ++k) {
        const int vertex = (*vertices)[k];
        if (!vertex || !IsValidVertex(vertex, &edges)) continue;
        int err = 0;
        for (int edge : vertexEdges(vertex, &err)) {
            int v[2] = {0, 0};
            if (pf::EdgeAskVertices(edge, v) != GM_ERR_OK) continue;
            // A closed edge with this vertex at both ends is entered as end 1.
            const char end = v[1] == vertex ? 1 : 0;
            entries->push_back(SetbackEntry{edge, end, distanceByKind(kind, value, count, sets, radii, edge)});
        }
    }
}

HRESULT BuildSetbackTable(int nSets, TAG_LIST* sets, const double* radii, int nLists, TAG_LIST* lists, int nValues,
                          const double* values, TAG_LIST* excluded, std::vector<SetbackEntry>* table,
                          int* featureError) {
    // Cleared first, so the early returns leave an empty table, which means no setbacks.
    table->clear();
    if (nLists == 0 || nValues == 0) return S_OK;
    if (!lists || !values || nValues < 0) return E_FAIL;
    if (values[0] != 1.0) return S_OK;  // another format: no setbacks
    // Whole triples after the three header values, one per vertex list.
    if (nValues < 2 || values[1] != static_cast<double>(nLists) || nValues != 3 + 3 * nLists) {
        // An error already recorded is kept, so the first cause is the one reported.
        if (featureError && *featureError == 0) *featureError = 503;
        return E_FAIL;
    }
    const int triples = (nValues - 3) / 3;
    bool did115 = false;
    for (int k = 0; k < triples; ++k) {
        int code = 0;
        // Triple k starts at index 3 + 3k: for k = 1 the code is at 6, the kind at 7 and the value
        // at 8. A failure here leaves the entries of earlier triples in the table.
        if (!pf::CodeOfValue(values[3 + 3 * k], &code)) {
            if (featureError && *featureError == 0) *featureError = 503;
            return E_FAIL;
        }
        const double kind = values[4 + 3 * k], value = values[5 + 3 * k];
        std::vector<SetbackEntry> entries;
        // This code covers all valid vertices without using its list, and only its first
        // occurrence takes effect.
        if (code == 115 && !did115) {
            did115 = true;
            GatherSetbacksAtValidVertices(nSets, sets, radii, kind, value, excluded, &entries);
        } else if (code == 116) {
            GatherSetbacksAtListedVertices(nSets, sets, radii, &lists[k], kind, value, &entries);
        } else if (code == 117) {
            int vertex = 0;
            std::vector<int> candidates;
            for (int i = 0; i < lists[k].Count(); ++i) {
                const int e = lists[k][i];
                const int cls = e ? classOf(e) : 0;
                if (cls == GM_CLASS_vertex) vertex = e;
                else if (cls == GM_CLASS_edge) candidates.push_back(e);
            }
            if (!vertex || candidates.empty()) continue;
            // If no candidate touches the vertex, the last candidate is used at end 1. The value
            // is taken as a plain distance; the kind is not consulted for this code.
            SetbackEntry entry{candidates.back(), 1, value};
            for (int e : candidates) {
                int v[2] = {0, 0};
                if (pf::EdgeAskVertices(e, v) != GM_ERR_OK) continue;
                if (v[0] == vertex) { entry = SetbackEntry{e, 0, value}; break; }
                if (v[1] == vertex) { entry = SetbackEntry{e, 1, value}; break; }
            }
            entries.push_back(entry);
        }
        // If an earlier triple gave an edge end 2 and this one gives 5, the table keeps one entry
        // with 5.
        for (const SetbackEntry& e : entries) MergeSetback(table, e);
    }
    return S_OK;
}
