// The vertex maps of a cross-section set: loading them from the feature's
// inputs, maps through the ends of open sections and of a lofted flange's
// profiles, adding and ordering them, and the vertices constructed where a
// map has none on a section (rays on periodic sections, splits like a
// reference section elsewhere).
#include <algorithm>
#include <cmath>
#include <new>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftCurveChain.h"
#include "loft/LoftQueries.h"
#include "loft/LoftSectionMaps.h"
#include "loft/WireCompat.h"

namespace {

// Stands in for a vertex's own precision when the kernel gives none above zero, and is the imprint
// tolerance of the maps after the first.
constexpr double kVertexTolerance = 1e-8;
constexpr double kPi = 3.14159265358979323846;

tagGVector sub(const tagGPosition& a, const tagGPosition& b) { return McMakeVector(a.x - b.x, a.y - b.y, a.z - b.z); }

// False for a vector no longer than 1e-12, and *u then keeps its old value. mappedDirection relies
// on this when it normalises a direction in place without looking at the result.
bool unitOf(const tagGVector& v, tagGUnitVector* u) {
    const double l = McVectorLength(v);
    if (!(l > 1e-12)) return false;
    *u = McMakeUnitVector(v.x / l, v.y / l, v.z / l);
    return true;
}

tagGUnitVector turnAbout(const tagGUnitVector& d, const tagGUnitVector& axis, double angle) {
    return McTransformUnitVector(McMakeRotation(angle, axis), d);
}

// A span record: the fins (or edges) met walking a section between two
// vertices, in kernel memory as the wire-compatibility services take it.
struct SpanRecord {
    // The record owns its curve block: the destructor frees whatever pointer cvs holds at that
    // moment, so a service that changes a copy of the record must have its result copied back
    // here.
    QX_PROFILE_CVS cvs{0, nullptr, 1, 0, 0, 0};
    ~SpanRecord() { pf::MemoryFree(cvs.curves); }
    // Replaces the former contents. No entries leave a null block with count 0, which is a
    // success; a failed allocation leaves the same empty record and returns the kernel's error.
    int Fill(const std::vector<int>& entries) {
        pf::MemoryFree(cvs.curves);
        cvs.curves = nullptr;
        cvs.count = 0;
        if (entries.empty()) return GM_ERR_OK;
        void* block = nullptr;
        if (int err = pf::MemoryAlloc(sizeof(int) * entries.size(), &block)) return err;
        std::copy(entries.begin(), entries.end(), static_cast<int*>(block));
        cvs.curves = static_cast<int*>(block);
        cvs.count = (int)entries.size();
        return GM_ERR_OK;
    }
};

}  // namespace

// The two end positions of a profile curve: a kernel point's position
// twice, an edge's (or a fin's edge's) two vertex positions.
HRESULT GetEntityEndPositions(int entity, tagGPosition* first, tagGPosition* second, int cls) {
    if (cls == GM_CLASS_point) {
        if (pf::PointAsk(entity, first)) return E_FAIL;
        *second = *first;
        return S_OK;
    }
    // A fin is replaced by its edge before the positions are asked, so fins and edges share the
    // rest. The positions come in the edge's vertex order, not in the fin's direction.
    int edge = entity;
    if (cls == GM_CLASS_fin && pf::FinAskEdge(entity, &edge)) return E_FAIL;
    if (cls != GM_CLASS_fin && cls != GM_CLASS_edge) return E_FAIL;
    std::vector<tagGPosition> ends;
    // An edge that does not give exactly two vertex positions, such as a closed one without
    // vertices, has no ends to report and fails.
    if (pf::EdgeVertexPoints(edge, ends) || ends.size() != 2) return E_FAIL;
    *first = ends[0];
    *second = ends[1];
    return S_OK;
}

namespace loft {

// Walks the section from a towards b, recording each step's fin (or edge),
// at most a full loop; stops at b or when there is no next vertex.
std::vector<int> WalkSection(JMLoftCrossSection& s, int a, int b, std::vector<int>* vertices) {
    std::vector<int> steps;
    // Bounds the walk when b is never met, for instance because it is 0 or not on this section; a
    // closed loop would otherwise be walked forever.
    const int limit = s.GetOrderedEdgeCount() + 2;
    int v = a;
    for (int k = 0; v && k < limit; ++k) {
        int edge = 0, fin = 0;
        const int next = s.GetNextVertex(v, &edge, &fin);
        if (!next) break;
        steps.push_back(fin ? fin : edge);
        // The test comes after the step, so a == b walks once round the loop instead of stopping
        // at the start. b itself is not added to the vertices.
        if (next == b) break;
        if (vertices) vertices->push_back(next);
        v = next;
    }
    return steps;
}

// The section's ordered edges again as one chain of its former ordered
// edges and the span's (a fin stands for its edge).
void RechainOrderedEdges(JMLoftCrossSection& s, const QX_PROFILE_CVS& span) {
    // Splitting can delete edges or leave new ones out of the old list. The edges that still exist
    // and those of the span are gathered first, and the chain is then extracted from the whole
    // pool.
    TAG_LIST all;
    for (int i = 0; i < s.orderedEdges.Count(); ++i)
        if (pf::IsEntity(s.orderedEdges[i])) all.Add(s.orderedEdges[i]);
    for (int i = 0; i < span.count; ++i) {
        int edge = span.curves[i];
        if (pf::IsOfClass(edge, GM_CLASS_fin)) pf::FinAskEdge(span.curves[i], &edge);
        all.Add(edge);
    }
    s.orderedEdges.Destroy();
    pf::ExtractEdgeChain(&all, &s.orderedEdges, 1, McGetDistanceTolerance());
    // The cached fins belong to the former edge order, so they are dropped along with it.
    if (s.orderedFinCache) pf::MemoryFree(s.orderedFinCache);
    s.orderedFinCache = nullptr;
    StartLoopAtStartFin(s);
}

// A closed loop of a sheet section is walked from its start fin, whose edge
// must come first, the others following along the fin: the chain of a
// split loop may start elsewhere or run the other way.
void StartLoopAtStartFin(JMLoftCrossSection& s) {
    const int n = s.orderedEdges.Count();
    int startEdge = 0;
    // Besides a missing or dead start fin, fewer than two edges also end it here, because there is
    // nothing to reorder and edges[1] is read below.
    if (!s.startFin || !pf::IsEntity(s.startFin) || pf::FinAskEdge(s.startFin, &startEdge) || n < 2) return;
    std::vector<int> edges;
    for (int i = 0; i < n; ++i) edges.push_back(s.orderedEdges[i]);
    const auto at = std::find(edges.begin(), edges.end(), startEdge);
    if (at == edges.end()) return;
    // With start edge e1, the chain e3 e4 e1 e2 becomes e1 e2 e3 e4. This is a copy; the section's
    // own list stays as it was if a kernel query below fails.
    std::rotate(edges.begin(), at, edges.end());
    // the edge after the start fin's end vertex comes second
    bool positive = true;
    int v[2] = {0, 0}, w[2] = {0, 0};
    if (pf::FinIsPositive(s.startFin, &positive) || pf::EdgeAskVertices(startEdge, v) ||
        pf::EdgeAskVertices(edges[1], w))
        return;
    // A positive fin runs with its edge, from v[0] to v[1]; otherwise it ends at v[0].
    const int end = positive ? v[1] : v[0];
    // If the second edge does not touch that end, the chain runs against the fin. Only the part
    // behind the start edge is reversed: e1 e4 e3 e2 becomes e1 e2 e3 e4.
    if (w[0] != end && w[1] != end) std::reverse(edges.begin() + 1, edges.end());
    s.orderedEdges.Destroy();
    for (int e : edges) s.orderedEdges.AddNoCheck(e);
}

}  // namespace loft

// ---- loading and adding --------------------------------------------------------------------

HRESULT JMLoftCrossSections::LoadVertexMaps(int nMaps, TAG_LIST** maps) {
    // Maps are built aside and replace the held ones only after all have loaded; a failure clears
    // the held maps too. The first map sets the start vertices of the sections, the later ones
    // imprint their points on them.
    const int n = MapSlots();
    std::vector<LoftVertexMap> loaded;
    HRESULT hr = S_OK;
    for (int m = 0; m < nMaps && SUCCEEDED(hr); ++m) {
        LoftVertexMap map((size_t)n, 0);
        for (int j = 0; j < n && SUCCEEDED(hr); ++j) {
            // A slot past the last section stands for section 0 again, in the input lists as in
            // the sections. With 3 sections, slot 3 reads list 0.
            TAG_LIST* list = maps && maps[m] ? &maps[m][j < count ? j : 0] : nullptr;
            // No input vertex is not an error: the slot stays 0, the mark for a vertex still to be
            // constructed.
            if (!list || list->Count() == 0) continue;
            if (list->Count() > 1) {
                hr = E_FAIL;
                break;
            }
            const int v = (*list)[0];
            JMLoftCrossSection& s = sections[j < count ? j : 0];
            tagGPosition at{};
            if (pf::VertexPosition(v, &at)) {
                hr = E_FAIL;
                break;
            }
            if (m == 0) {
                double precision = 0;
                if (pf::VertexAskPrecision(v, &precision) || !(precision > 0)) precision = kVertexTolerance;
                int slot = 0;
                // The input vertex becomes the section's start vertex, then its position is looked
                // up on the working body, because the map has to hold the working body's vertex
                // rather than the input's.
                if (!s.SetStartVertex(v, true) || JMGetVertexOnBody(s.GetWorkingBody(), &at, &slot, &precision))
                    hr = E_FAIL;
                map[(size_t)j] = slot;
            } else {
                int slot = 0;
                if (s.ImprintPoint(at, 1, &slot, 1, false, kVertexTolerance)) hr = E_FAIL;
                map[(size_t)j] = slot;
                // The section now has an imprinted vertex, so from here on it counts as a fixed
                // section when references are chosen and maps are sorted.
                s.singlePeriodicEdge = 0;
            }
        }
        if (FAILED(hr)) break;
        // The flow is set once the first map has given the start vertices and before later maps
        // imprint more points. A section that refuses ends this loop but not the loading.
        if (m == 0)
            for (long i = 0; i < count; ++i)
                if (!sections[i].MakeFlowOutOfOrigin()) break;
        // Later maps go in front of earlier ones: inputs 0, 1, 2 are held as 2, 1, 0 until the
        // sort below.
        loaded.insert(loaded.begin(), std::move(map));
    }
    if (FAILED(hr)) {
        vertexMaps.clear();
        return hr;
    }
    vertexMaps = std::move(loaded);
    return SortVertexMaps(openToClosed && count > 0 && sections[0].closed && !sections[0].pointSection);
}

// Builds one map through the start vertices and one through the end vertices of the open wires,
// and adds them where the held maps do not cover them yet. Nothing happens when the first section
// is a closed one that is not a point. Point sections keep slot 0.
HRESULT JMLoftCrossSections::CreateEndVertexMapForOpenWires() {
    if (count < 1 || (sections[0].closed && !sections[0].pointSection)) return S_OK;
    const int n = MapSlots();
    LoftVertexMap startMap((size_t)n, 0), endMap((size_t)n, 0);
    for (long i = 0; i < count; ++i) {
        JMLoftCrossSection& s = sections[i];
        if (s.pointSection) continue;
        bool open = false;
        int a = 0, b = 0;
        if (pf::WireIsOpen(s.workingBody, &open, &a, &b)) return E_FAIL;
        const int origin = s.GetWorkingOrigin();
        // The wire's end at the working origin is the start. If the origin is neither end, the
        // wire's own first end is taken.
        startMap[(size_t)i] = origin == b ? b : a;
        endMap[(size_t)i] = origin == b ? a : b;
    }
    if (closed) {
        startMap[(size_t)count] = startMap[0];
        endMap[(size_t)count] = endMap[0];
    }
    // Coverage is counted by slot over all held maps together, so the start vertices may be spread
    // over several maps. A single uncovered slot is enough to add the whole map.
    int startsFound = 0, endsFound = 0;
    for (int j = 0; j < n; ++j) {
        bool s = false, e = false;
        for (const LoftVertexMap& m : vertexMaps) {
            if ((int)m.size() <= j) continue;
            s = s || (startMap[(size_t)j] && m[(size_t)j] == startMap[(size_t)j]);
            e = e || (endMap[(size_t)j] && m[(size_t)j] == endMap[(size_t)j]);
        }
        startsFound += s ? 1 : 0;
        endsFound += e ? 1 : 0;
    }
    // The start map goes first and the end map last, which keeps them at the two ends that
    // CopyEndVertexMaps reads.
    if (startsFound < n) vertexMaps.insert(vertexMaps.begin(), startMap);
    if (endsFound < n) vertexMaps.push_back(endMap);
    return S_OK;
}

// Takes over the arrays it uses: a taken entry, or one that copies a held map, is deleted and set
// to null in the caller's table. Entries still not null on return remain the caller's to delete.
// Each array must have MapSlots() values. A null entry makes the result E_FAIL, but the others are
// still processed.
long JMLoftCrossSections::AddVertexMaps(int n, int*** maps, bool mergeWithFirst) {
    if (!maps) return E_FAIL;
    const int slots = MapSlots();
    long result = S_OK;
    const size_t before = vertexMaps.size();
    auto empties = [&](const int* m) { return (int)std::count(m, m + slots, 0); };
    for (int i = 0; i < n; ++i) {
        int*& entry = (*maps)[i];
        if (!entry) {
            result = E_FAIL;
            continue;
        }
        if (mergeWithFirst && !vertexMaps.empty() && SharesVertexWithFirstMap(entry)) {
            // Of two maps sharing a vertex, the one with fewer empty slots is kept as the first
            // map. A held {5, 0, 0} gives way to {5, 8, 0}, two empties against one; on a tie the
            // held map stays and the entry is left to the caller.
            if (empties(entry) < (int)std::count(vertexMaps.front().begin(), vertexMaps.front().end(), 0)) {
                vertexMaps.front().assign(entry, entry + slots);
                delete[] entry;
                entry = nullptr;
            }
            continue;
        }
        // an exact copy of a map already held is not taken twice
        const bool duplicate = std::any_of(vertexMaps.begin(), vertexMaps.end(), [&](const LoftVertexMap& m) {
            return std::equal(m.begin(), m.end(), entry, entry + slots);
        });
        if (!duplicate) vertexMaps.emplace_back(entry, entry + slots);
        delete[] entry;
        entry = nullptr;
    }
    // Maps with no vertex on any section are removed, but only when this call has added something.
    if (vertexMaps.size() > before)
        vertexMaps.erase(std::remove_if(vertexMaps.begin(), vertexMaps.end(),
                                        [](const LoftVertexMap& m) {
                                            return std::all_of(m.begin(), m.end(), [](int v) { return v == 0; });
                                        }),
                         vertexMaps.end());
    const long sorted = SortVertexMaps(false);
    return FAILED(result) ? result : sorted;
}

// Orders the maps by the order of their vertices along the sections, from the first section that
// is neither periodic nor a point; firstOnly stops after that one. If a section's vertices cannot
// be read, the order reached so far is kept and the failure returned.
long JMLoftCrossSections::SortVertexMaps(bool firstOnly) {
    std::vector<LoftVertexMap> maps = std::move(vertexMaps);
    vertexMaps.clear();
    long first = -1;
    for (long i = 0; i < count && first < 0; ++i)
        if (!sections[i].singlePeriodicEdge && !sections[i].pointSection) first = i;
    // Without such a section there is no vertex order to sort by, and only the front map is kept.
    if (first < 0) {
        if (!maps.empty()) vertexMaps.push_back(std::move(maps.front()));
        return S_OK;
    }
    long result = S_OK;
    for (long i = first; i < count; ++i) {
        JMLoftCrossSection& s = sections[i];
        if (s.singlePeriodicEdge || s.pointSection) continue;
        int nv = 0;
        int* ordered = nullptr;
        result = s.GetOrderedVertices(&nv, &ordered);
        if (FAILED(result)) {
            pf::MemoryFree(ordered);
            break;
        }
        // The vertices the maps have on this section, in map order, with neighbouring repeats
        // merged, since several maps may meet in one vertex. A last one equal to the first is the
        // loop closing and is dropped as well: 7 7 8 9 7 becomes 7 8 9.
        std::vector<int> slotsHere;
        for (const LoftVertexMap& m : maps) {
            const int v = (size_t)i < m.size() ? m[(size_t)i] : 0;
            if (slotsHere.empty() || slotsHere.back() != v) slotsHere.push_back(v);
        }
        if (slotsHere.size() > 1 && slotsHere.back() == slotsHere.front()) slotsHere.pop_back();
        if (ordered && JMAreEntitiesOutOfOrder((int)slotsHere.size(), nv, slotsHere.data(), ordered)) {
            // Rebuilt by vertex: maps holding 8, 7, 9 here come out as 7, 8, 9 if that is the
            // section's order. Maps sharing a vertex keep their relative order. A map whose slot
            // is not among the ordered vertices, 0 included, is not carried over.
            std::vector<LoftVertexMap> resorted;
            for (int k = 0; k < nv; ++k)
                for (const LoftVertexMap& m : maps)
                    if ((size_t)i < m.size() && m[(size_t)i] == ordered[k]) resorted.push_back(m);
            maps.swap(resorted);
        }
        pf::MemoryFree(ordered);
        if (firstOnly) break;
    }
    vertexMaps = std::move(maps);
    return result;
}

// Appends to the vectors without clearing them. Only the first count slots are copied, so the
// closing slot of a closed set is left out. With no maps it succeeds and adds nothing.
long JMLoftCrossSections::CopyEndVertexMaps(std::vector<int>* first, std::vector<int>* last) {
    if (vertexMaps.empty()) return S_OK;
    if (first) first->insert(first->end(), vertexMaps.front().begin(), vertexMaps.front().begin() + count);
    if (last) last->insert(last->end(), vertexMaps.back().begin(), vertexMaps.back().begin() + count);
    return S_OK;
}

// ---- constructed vertices -------------------------------------------------------------------

long JMLoftCrossSections::PlaceFirstMapOnPeriodicSections() {
    // Gives the first map a vertex on the periodic sections and makes it their start vertex. A
    // vertex already in the map is used as it is; otherwise one is constructed by a ray.
    if (vertexMaps.empty()) return E_FAIL;
    for (long i = 0; i < count; ++i) {
        JMLoftCrossSection& s = sections[i];
        if (!s.singlePeriodicEdge || s.pointSection) continue;
        int* map = vertexMaps.front().data();
        if (map[i])
            s.SetStartVertex(map[i], true);
        else if (!PlaceMappedVertex((int)i, map, true, false))
            return E_FAIL;
        // Cleared inside the loop, so a section finished here is already a fixed reference for the
        // periodic sections after it.
        s.singlePeriodicEdge = 0;
    }
    return S_OK;
}

// Chooses the section whose map vertex guides the one for section k. It returns the direction from
// that section's plane point to the vertex, the plane's normal, the section index and a twist
// angle. The twist is nonzero only when two fixed sections can be compared. Where the map has no
// usable vertex, the section's start point serves.
int JMLoftCrossSections::GetMappingReference(int k, int* map, double* angle, tagGUnitVector* direction,
                                             tagGUnitVector* normal, int* referenceIndex) {
    auto fixed = [&](long i) { return !sections[i].singlePeriodicEdge; };
    auto mapPosition = [&](long i, tagGPosition* p) {
        return map[i] && pf::VertexPosition(map[i], p) == GM_ERR_OK;
    };
    int m = 0;
    for (long i = 0; i < count; ++i) m += fixed(i) ? 1 : 0;
    long ref = -1;
    tagGPosition P{};
    *angle = 0;
    // With no fixed section, the first one that is not a point is the reference, or section 0 if
    // all are points. Only its start point is used, not the map.
    if (m == 0) {
        for (long i = 0; i < count && ref < 0; ++i)
            if (!sections[i].pointSection) ref = i;
        if (ref < 0) ref = 0;
        P = sections[ref].startPoint;
    } else if (m == 1) {
        for (long i = 0; i < count && ref < 0; ++i)
            if (fixed(i)) ref = i;
        if (!mapPosition(ref, &P)) P = sections[ref].startPoint;
    } else {
        // The nearest fixed sections on both sides of k, or the two nearest on one side when the
        // other has none. With 2 and 4 fixed, k = 3 gives G = 2, I = 4, and so does k = 0; k = 5
        // gives the same pair from below.
        long below = -1, above = -1;
        for (long i = k - 1; i >= 0 && below < 0; --i)
            if (fixed(i)) below = i;
        for (long i = k + 1; i < count && above < 0; ++i)
            if (fixed(i)) above = i;
        long G = below, I = above;
        if (below < 0) {
            G = above;
            I = -1;
            for (long i = above + 1; i < count && I < 0; ++i)
                if (fixed(i)) I = i;
        } else if (above < 0) {
            I = below;
            G = -1;
            for (long i = below - 1; i >= 0 && G < 0; --i)
                if (fixed(i)) G = i;
        }
        // Puts the lower index in G. When only one fixed section was found, this also moves the -1
        // into G, where the next test looks for it.
        if (G > I) std::swap(G, I);
        if (G < 0) {
            // one reference only (the section itself is one of the fixed ones)
            ref = I >= 0 ? I : 0;
            if (!mapPosition(ref, &P)) P = sections[ref].startPoint;
            *normal = sections[ref].planeNormal;
            if (!unitOf(sub(P, sections[ref].planePoint), direction)) *direction = McMakeUnitVector(0, 0, 0);
            *referenceIndex = (int)ref;
            return 1;
        }
        // Yields 0 for an index outside the set or when the spine length is not available, so the
        // caller's sums need no checks of their own.
        auto distance = [&](long a, long b) {
            double d = 0;
            if (a < 0 || b < 0 || a >= count || b >= count) return 0.0;
            return GetSpineLengthBetweenSections((int)a, (int)b, &d) ? d : 0.0;
        };
        double D = 0;
        for (long i = G; i < I; ++i)
            if (fixed(i) || fixed(i + 1)) D += distance(i, i + 1);
        tagGPosition pG{}, pI{};
        double rate = 0;
        if (mapPosition(G, &pG) && mapPosition(I, &pI) && D > 0) {
            const tagGVector vG = sub(pG, sections[G].planePoint), vI = sub(pI, sections[I].planePoint);
            double theta = McAngleBetween(vG, vI);
            tagGVector T{};
            if (GetSpineTangentAtSection((int)G, &T, nullptr) && McDotProduct(McCrossProduct(vG, vI), T) < 0)
                theta = -theta;
            rate = theta / D;  // coincident references: no twist
        }
        if (k < G)
            *angle = rate * distance(G - 1, G);
        else if (k > I)
            *angle = rate * (D + distance(I, I + 1));
        else
            *angle = rate * distance(G, G + 1);
        ref = G;
        if (!mapPosition(G, &P)) P = sections[G].startPoint;
    }
    *normal = sections[ref].planeNormal;
    // A reference point on the plane point itself gives no direction, and zero components are
    // handed on.
    if (!unitOf(sub(P, sections[ref].planePoint), direction)) *direction = McMakeUnitVector(0, 0, 0);
    *referenceIndex = (int)ref;
    return 1;
}

namespace {

// The direction of a map vertex carried into section k's plane, turned by
// the twist and corrected for an ellipse; false when the chain cannot be
// built.
bool mappedDirection(JMLoftCrossSections& set, int k, double angle, tagGUnitVector d, const tagGUnitVector& Nr,
                     int other, tagGUnitVector* out) {
    JMLoftCrossSection& s = *set[k];
    const tagGUnitVector Nk = s.planeNormal;
    // Tilts the direction along with the plane, turning it about the line common to both planes by
    // the angle between the normals. Equal normals need no turn.
    if (!McUnitVectorEquals(Nr, Nk)) {
        tagGUnitVector axis{};
        if (unitOf(McCrossProduct(McUnitVectorToVector(Nr), McUnitVectorToVector(Nk)), &axis)) {
            d = turnAbout(d, axis, McAngleBetween(McUnitVectorToVector(Nr), McUnitVectorToVector(Nk)));
        } else if (other >= 0 && other < set.GetCount()) {
            // opposite normals: half a turn about an axis across the loft
            tagGVector E = sub(s.planePoint, set[other]->planePoint);
            // Keeps E pointing from the lower section to the higher one when section 0 is compared
            // with section 1. If E runs along the normal there is no axis, and the direction is
            // left as it is.
            if (k == 0) E = sub(set[other]->planePoint, s.planePoint);
            if (unitOf(McCrossProduct(E, McUnitVectorToVector(Nk)), &axis)) d = turnAbout(d, axis, kPi);
        }
        unitOf(McUnitVectorToVector(d), &d);
    }
    // The twist comes after the change of plane, because its axis is this section's normal.
    if (angle != 0) d = turnAbout(d, Nk, angle);
    LoftCurveChain chain;
    int isPoint = 0;
    if (!s.BuildCurveChain(&chain, &isPoint)) return false;
    // Only the chain's first curve is looked at. A ratio of 1 is a circle, which needs no
    // correction.
    if (!chain.curves.empty() && chain.curves[0].conic && chain.curves[0].ratio != 1.0)
        d = loft::EllipseCorrectedDirection(d, chain.curves[0].major, Nk, chain.curves[0].ratio);
    *out = d;
    return true;
}

}  // namespace

namespace loft {

tagGUnitVector EllipseCorrectedDirection(const tagGUnitVector& d, const tagGUnitVector& major,
                                         const tagGUnitVector& normal, double ratio) {
    const double tol = McGetDistanceTolerance();
    // The full correction, reached at pi/4 from the axis. For a ratio of 0.5 it is pi/16, or 11.25
    // degrees; at pi/8 from the axis the scaling below leaves half of it, 5.625 degrees.
    double q = (1.0 - ratio) * kPi / 8.0;
    const tagGVector dv = McUnitVectorToVector(d), av = McUnitVectorToVector(major);
    const double along = McDotProduct(dv, av);
    const double side = McDotProduct(McCrossProduct(dv, av), McUnitVectorToVector(normal));
    // The sign is chosen so that, with a right-handed turn about the normal and a ratio below 1,
    // the direction moves towards the nearer end of the major axis, on whichever side of it the
    // direction lies.
    if ((along > 0 && side < 0) || (along <= 0 && side > 0)) q = -q;
    const double a = McAngleBetween(av, dv);
    double f = 0;
    // Along the axis, against it or square to it, f stays 0, so the direction is returned
    // unchanged.
    if (!(std::fabs(a - kPi) < tol || std::fabs(a - kPi / 2) < tol || a < tol)) {
        f = a;
        while (f > kPi / 4) f -= kPi / 4;
    }
    q = f * 4.0 / kPi * q;
    return std::fabs(q) > tol ? turnAbout(d, normal, q) : d;
}

}  // namespace loft

// Constructs the map's vertex on section k: the reference direction is carried into its plane, a
// ray cast along it, and the hit imprinted. Returns 0 with map[k] untouched if the chain, the ray
// or the imprint fails. With keepAndSetStart the new vertex also becomes the section's start
// vertex.
int JMLoftCrossSections::PlaceMappedVertex(int k, int* map, bool keepAndSetStart, bool useReference) {
    double angle = 0;
    tagGUnitVector d{}, Nr{};
    int ref = -1;
    GetMappingReference(k, map, &angle, &d, &Nr, &ref);
    // The neighbouring section, used only when the two normals are opposite, to find an axis for
    // the half turn. Section 0 has none before it and takes section 1.
    int other = k > 0 ? k - 1 : 1;
    if (useReference && ref >= 0) other = ref;
    if (!mappedDirection(*this, k, angle, d, Nr, other, &d)) return 0;
    JMLoftCrossSection& s = sections[k];
    tagGPosition hit{};
    // no hit: no imprint
    if (!s.CastRayToSection(McUnitVectorToVector(d), &hit)) return 0;
    int v = 0;
    if (s.ImprintNearestPoint(hit, keepAndSetStart, &v, nullptr)) return 0;
    map[k] = v;
    if (keepAndSetStart) s.SetStartVertex(v, true);
    return 1;
}

// Fills the empty slots of one map in section order, so vertices placed early can serve as
// references for later ones. A failure returns 0 and leaves the slots filled so far. notFirst is
// false for the first map, whose new vertices become start vertices.
int JMLoftCrossSections::CompleteVertexMap(int* map, bool notFirst) {
    for (long k = 0; k < count; ++k) {
        if (map[k]) continue;
        JMLoftCrossSection& s = sections[k];
        // A point section has no curve to cast a ray at; its working origin is its vertex in the
        // map.
        if (s.pointSection) {
            map[k] = s.GetWorkingOrigin();
            continue;
        }
        double angle = 0;
        tagGUnitVector d{}, Nr{};
        int ref = -1;
        GetMappingReference((int)k, map, &angle, &d, &Nr, &ref);
        if (!mappedDirection(*this, (int)k, angle, d, Nr, k > 0 ? (int)k - 1 : 1, &d)) return 0;
        tagGPosition hit{};
        if (!s.CastRayToSection(McUnitVectorToVector(d), &hit)) return 0;
        int v = 0;
        if (s.ImprintNearestPoint(hit, notFirst, &v, nullptr)) return 0;
        map[k] = v;
        if (!notFirst) s.SetStartVertex(v, true);
    }
    // The closing slot repeats section 0, so it is written only after slot 0 has its final value.
    if (closed && (long)vertexMaps.size() > 0 && count > 0) map[count] = map[0];
    return 1;
}

// Only the first map may set start vertices; the later ones must not move them.
int JMLoftCrossSections::CompleteVertexMaps() {
    bool first = true;
    for (LoftVertexMap& m : vertexMaps) {
        if (!CompleteVertexMap(m.data(), !first)) return 0;
        first = false;
    }
    return 1;
}

// Fills the maps section by section. A section with no map vertex first gets one for the front
// map; its span is then split like that of a reference section, and the vertices met along it go
// to the maps still empty there. The maps must already be in order along the sections.
HRESULT JMLoftCrossSections::FillVertexMapsAlongSections(bool useReference) {
    if (vertexMaps.empty()) return E_FAIL;
    for (long i = 0; i < count; ++i) {
        JMLoftCrossSection& s = sections[i];
        const bool allHave = std::all_of(vertexMaps.begin(), vertexMaps.end(),
                                         [&](const LoftVertexMap& m) { return m[(size_t)i] != 0; });
        if (allHave) continue;
        if (s.pointSection) {
            for (LoftVertexMap& m : vertexMaps) m[(size_t)i] = s.GetWorkingOrigin();
            continue;
        }
        const bool noneHas = std::none_of(vertexMaps.begin(), vertexMaps.end(),
                                          [&](const LoftVertexMap& m) { return m[(size_t)i] != 0; });
        if (noneHas) {
            pf::DebugCheckBody(s.GetWorkingBody(), "BeforeImprint");
            // No map holds a vertex of this section yet, so redundant ones can be deleted without
            // leaving a dead tag in a slot. This has to come before the new vertex is placed.
            if (pf::TopolDeleteRedundant(s.GetWorkingBody()) ||
                !PlaceMappedVertex((int)i, vertexMaps.front().data(), true, useReference))
                return E_FAIL;
        }
        // The nearest section with edges to copy from, looking backwards first, since earlier
        // sections have already been through this loop, and forwards only if none is found.
        long r = -1;
        for (long j = i - 1; j >= 0 && r < 0; --j)
            if (!sections[j].singlePeriodicEdge && !sections[j].pointSection) r = j;
        for (long j = i + 1; j < count && r < 0; ++j)
            if (!sections[j].singlePeriodicEdge && !sections[j].pointSection) r = j;
        if (r < 0) continue;  // no other section to split like
        // The first two maps with a vertex here bound the span; the vector's size means not found.
        // Slots 5 0 0 9 give A = 0 and B = 3. With only one vertex B becomes A, and the walk goes
        // once round a closed section.
        size_t A = vertexMaps.size(), B = vertexMaps.size();
        for (size_t m = 0; m < vertexMaps.size(); ++m) {
            if (!vertexMaps[m][(size_t)i]) continue;
            if (A == vertexMaps.size())
                A = m;
            else if (B == vertexMaps.size())
                B = m;
        }
        if (A == vertexMaps.size()) return E_FAIL;
        if (B == vertexMaps.size()) B = A;
        SpanRecord spans[2];
        const std::vector<int> own = loft::WalkSection(s, vertexMaps[A][(size_t)i], vertexMaps[B][(size_t)i], nullptr);
        const std::vector<int> like =
            loft::WalkSection(sections[r], vertexMaps[A][(size_t)r], vertexMaps[B][(size_t)r], nullptr);
        if (spans[0].Fill(own) || spans[1].Fill(like)) return E_OUTOFMEMORY;
        QX_PROFILE_CVS records[2] = {spans[0].cvs, spans[1].cvs};
        const HRESULT hr = JMMakeWiresCompatible(2, records);
        // The records were handed over as plain copies. Their pointers come back before the result
        // is tested, so the span destructors free the current blocks on the failing path as well.
        spans[0].cvs = records[0];
        spans[1].cvs = records[1];
        if (FAILED(hr)) return hr;
        // The walk below follows the section's ordered edges, so the split edges must be chained
        // in before it can meet the new vertices.
        loft::RechainOrderedEdges(s, spans[0].cvs);
        std::vector<int> met;
        loft::WalkSection(s, vertexMaps[A][(size_t)i], vertexMaps[B][(size_t)i], &met);
        size_t next = 0;
        // Vertices are given out in walking order to the empty maps behind A. With slots 5 0 0 9
        // and vertices 6 and 7 met, the result is 5 6 7 9.
        for (size_t m = A + 1; m < vertexMaps.size() && next < met.size(); ++m)
            if (!vertexMaps[m][(size_t)i]) vertexMaps[m][(size_t)i] = met[next++];
    }
    return S_OK;
}

// ---- the maps of a lofted flange ------------------------------------------------------------

HRESULT JMLoftCrossSections::GenerateVertexMapsForLoftedFlange(int nProfiles, QX_PROFILE_CVS* profiles) {
    static const char* const kWhere = "JMLoftCrossSections::GenerateVertexMapsForLoftedFlange";
    auto fail = [&](HRESULT hr, const char* what) {
        TB_REPORT(hr, what, kWhere);
        return hr;
    };
    // Curve j of one profile is paired with curve j of the other, and the maps are filled for
    // exactly two sections, so the counts must agree.
    if (nProfiles != 2 || !profiles || count != 2 || profiles[0].count != profiles[1].count)
        return fail(E_INVALIDARG, "a lofted flange takes two profiles of as many curves");
    // Reversed in the caller's own arrays, so that both profiles are paired in the same running
    // direction.
    for (int p = 0; p < 2; ++p)
        if (profiles[p].sense == -1) std::reverse(profiles[p].curves, profiles[p].curves + profiles[p].count);
    // Profile points may lie inside an edge. They are imprinted before the vertices are counted
    // and looked up, and the flow is set anew only on a section that had such a point.
    for (int p = 0; p < 2; ++p) {
        bool imprinted = false;
        for (int j = 0; j < profiles[p].count; ++j) {
            const int c = profiles[p].curves[j];
            if (!pf::IsOfClass(c, GM_CLASS_point)) continue;
            tagGPosition a{}, b{};
            if (FAILED(GetEntityEndPositions(c, &a, &b, GM_CLASS_point))) return fail(E_FAIL, "a profile point");
            int v = 0;
            sections[p].ImprintNearestPoint(a, false, &v, nullptr);
            imprinted = true;
        }
        if (imprinted) sections[p].MakeFlowOutOfOrigin();
    }
    int counts[2] = {0, 0};
    int* ordered[2] = {nullptr, nullptr};
    // Frees both vertex lists on each way out, including a failure between the two queries, when
    // the second pointer is still null.
    struct Free {
        int** v;
        ~Free() {
            pf::MemoryFree(v[0]);
            pf::MemoryFree(v[1]);
        }
    } freeOrdered{ordered};
    for (int p = 0; p < 2; ++p)
        if (HRESULT hr = sections[p].GetOrderedVertices(&counts[p], &ordered[p]); FAILED(hr))
            return fail(hr, "the vertices of a section");
    // Upper limit on the maps, two per curve pair: sections of 4 and 5 vertices allow 18.
    const size_t room = 2 * (size_t)(counts[0] + counts[1]);
    std::vector<int*> made;
    auto freeMade = [&] {
        for (int* m : made) delete[] m;
    };
    const int slots = MapSlots();
    for (int j = 0; j < profiles[0].count; ++j) {
        // Indexed by section, then by end: pair[p][e] is the vertex on section p at end e of the
        // curve.
        int pair[2][2] = {{0, 0}, {0, 0}};
        bool points[2] = {false, false};
        for (int p = 0; p < 2; ++p) {
            const int c = profiles[p].curves[j];
            int cls = 0;
            if (pf::AskClass(c, &cls)) {
                freeMade();
                return fail(E_FAIL, "the class of a profile curve");
            }
            if (cls != GM_CLASS_point && cls != GM_CLASS_edge && cls != GM_CLASS_fin) {
                freeMade();
                return fail(E_FAIL, "a profile curve is neither a point, an edge nor a fin");
            }
            points[p] = cls == GM_CLASS_point;
            tagGPosition a{}, b{};
            if (FAILED(GetEntityEndPositions(c, &a, &b, cls))) {
                freeMade();
                return fail(E_FAIL, "the ends of a profile curve");
            }
            const int body = sections[p].GetWorkingBody();
            if (JMGetVertexOnBody(body, &a, &pair[p][0], nullptr) || JMGetVertexOnBody(body, &b, &pair[p][1], nullptr) ||
                !pair[p][0] || !pair[p][1]) {
                freeMade();
                return fail(E_FAIL, "no section vertex at a profile curve's end");
            }
            if (points[p]) continue;
            // Puts the two ends in the order of the section's flow, so that end 0 of one curve is
            // matched with end 0 of the other. On a closed section of two vertices both orders
            // pass, and the first test keeps the curve's own.
            if (sections[p].GetNextVertex(pair[p][0], nullptr, nullptr) == pair[p][1]) continue;
            if (sections[p].GetNextVertex(pair[p][1], nullptr, nullptr) == pair[p][0]) {
                std::swap(pair[p][0], pair[p][1]);
                continue;
            }
            freeMade();
            return fail(E_FAIL, "the ends of a profile curve do not follow each other on the section");
        }
        // Two points facing each other add no map. A point facing an edge adds two that share the
        // point's vertex: point 4 against edge 7-8 gives {4, 7} and {4, 8}.
        if (points[0] && points[1]) continue;
        for (int e = 0; e < 2; ++e) {
            if (made.size() >= room) {
                freeMade();
                return fail(E_OUTOFMEMORY, "more maps than the sections have vertices");
            }
            int* m = new (std::nothrow) int[(size_t)slots]();
            if (!m) {
                freeMade();
                return fail(E_POINTER, "a vertex map could not be allocated");
            }
            m[0] = pair[0][e];
            m[1] = pair[1][e];
            if (closed) m[2] = m[0];
            made.push_back(m);
        }
    }
    int** entries = made.data();
    // Neighbouring curves share an end, so the same map turns up twice: 1-2, 2-3 against 5-6, 6-7
    // gives {2, 6} two times, and AddVertexMaps holds it once. It writes its nulls into made
    // itself, so freeMade deletes only what was not taken.
    const long hr = AddVertexMaps((int)made.size(), &entries, false);
    freeMade();  // entries taken are null
    if (FAILED(hr)) return fail((HRESULT)hr, "the maps could not be added");
    return S_OK;
}
