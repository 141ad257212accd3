// The face-to-edge map of skinned and lofted bodies.
#include "loft/LoftFaceMaps.h"

#include <algorithm>
#include <new>
#include <vector>

#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftRecords.h"

namespace {

// Builds a map that gives, for faces of a skinned or lofted body, the section or path edges they
// came from, and releases it. The data comes either from a skin output's face list or from the
// tracking of a kernel loft, where two entry points share buildFromTracking and differ in how they
// find the section owning a source face. The arrays of a map run in parallel by face index. The
// count is raised before an entry's edge list is allocated, so freeEntries can undo a build
// stopped at that point.
constexpr int kOwnFailure = 3;
enum { kProfileSetSections = 1, kProfileSetPaths = 2 };

// Allocates the three arrays of the map for n entries plus two spare ones,
// zero-filled; the count starts at 0.
bool allocateEntries(tagJMFaceToEdgeMap* map, int n) {
    // The arrays start zeroed, so an entry whose edge list was not made yet holds null and can be
    // deleted as it is. After a partial failure the caller releases what was allocated.
    map->faces = new (std::nothrow) int[(size_t)n + 2]();
    map->edgeCounts = new (std::nothrow) int[(size_t)n + 2]();
    map->edges = new (std::nothrow) int* [(size_t)n + 2]();
    map->count = 0;
    return map->faces && map->edgeCounts && map->edges;
}

// Leaves the map empty with null arrays, so it can be filled again or released once more.
void freeEntries(tagJMFaceToEdgeMap* map) {
    if (map->edges)
        for (int i = 0; i < map->count; ++i) delete[] map->edges[i];  // entries beyond count have none
    delete[] map->faces;
    delete[] map->edgeCounts;
    delete[] map->edges;
    map->faces = map->edgeCounts = nullptr;
    map->edges = nullptr;
    map->count = 0;
}

// Where a cap face of a kernel loft came from.
struct SectionSource {
    int body;
    // Borrowed: the finder's storage must hold until buildFromTracking has copied the edges, which
    // it does before searching again.
    const int* edges;
    int edgeCount;
};

// The common steps of the two tracking builders. sourceOf finds, for a
// face source, its section (its index, -1 when none).
template <class FindSection>
HRESULT buildFromTracking(GM_BODY_make_lofted_body_r_t* result, tagJMFaceToEdgeMap** map, FindSection findSection,
                          int sectionCount) {
    if (!map || !result) return E_FAIL;
    tagJMFaceToEdgeMap* m = *map;
    if (!m) {
        m = new (std::nothrow) tagJMFaceToEdgeMap();
        if (!m) return E_OUTOFMEMORY;
        *map = m;
    } else {
        // A map passed in is refilled in place. Its cap lists are cleared too, or caps of the
        // previous build would mix with the new ones.
        freeEntries(m);
        m->startCaps.Destroy();
        m->endCaps.Destroy();
    }
    // Works through the caller's pointer, so a failure also deletes and nulls a map that was
    // passed in.
    auto fail = [map](HRESULT hr) {
        JMDeleteFaceToEdgeMap(map);
        return hr;
    };
    const int n = result->n_tracks;
    // One entry per track is an upper bound: of 10 tracks with 7 face products, 7 entries are used
    // and count ends at 7.
    if (!allocateEntries(m, n)) return fail(E_OUTOFMEMORY);
    for (int t = 0; t < n; ++t) {
        const GM_BODY_tracking_t& r = result->tracks[t];
        if (r.n_products != 1 || !r.products) return fail(E_FAIL);
        if (!pf::IsOfClass(r.products[0], GM_CLASS_face)) continue;
        const int d = m->count;
        m->faces[d] = r.products[0];
        // Counted before the sources are looked at, so a face without section edges keeps an entry
        // with edge count 0 and a null list.
        m->count = d + 1;
        if (r.n_sources < 1 || !r.sources) return fail(E_FAIL);
        // A swept face lists the edge of every section in its column; a
        // section the face does not reach keeps a 0 in its place, and a face
        // that reaches none keeps no section edge.
        const int* source = std::find_if(r.sources, r.sources + r.n_sources, [](int e) { return e != 0; });
        if (source == r.sources + r.n_sources) continue;
        int cls = 0;
        if (pf::AskClass(*source, &cls)) return fail(E_FAIL);
        std::vector<int> edges;
        if (cls == GM_CLASS_edge) {
            edges.assign(r.sources, r.sources + r.n_sources);
        } else if (cls == GM_CLASS_face) {
            SectionSource s{};
            const int index = findSection(*source, &s);
            if (index < 0) return fail(E_FAIL);
            // The source face, not the new one, goes into the cap list. With four sections, index
            // 0 is a start cap, index 3 an end cap, and 1 and 2 are listed in neither. A single
            // section counts as the start.
            if (index == 0 && sectionCount > 0) m->startCaps.Add(*source);
            else if (index == sectionCount - 1) m->endCaps.Add(*source);
            edges.assign(s.edges, s.edges + s.edgeCount);
        } else {
            return fail(E_FAIL);
        }
        // The class was asked for the first non-zero source only, so a record mixing edges with
        // other entities is caught here.
        for (int e : edges)
            if (e && !pf::IsOfClass(e, GM_CLASS_edge)) return fail(E_FAIL);
        m->edgeCounts[d] = (int)edges.size();
        m->edges[d] = new (std::nothrow) int[edges.size() + 1]();
        if (!m->edges[d]) return fail(E_OUTOFMEMORY);
        std::copy(edges.begin(), edges.end(), m->edges[d]);
    }
    return S_OK;
}

// A failed query counts as the face not being there, and the search goes on with the next section.
bool bodyHasFace(int body, int face) {
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces)) return false;
    return std::find(faces.begin(), faces.end(), face) != faces.end();
}

}  // namespace

extern "C" int JMDeleteFaceToEdgeMap(tagJMFaceToEdgeMap** map) {
    if (!map || !*map) return 0;
    tagJMFaceToEdgeMap* m = *map;
    freeEntries(m);
    m->startCaps.Destroy();
    m->endCaps.Destroy();
    delete m;
    *map = nullptr;
    return 0;
}

int JMFaceToEdgeMapFromSkinOut(int sectionCount, QX_PROFILE_CVS* sections, int pathCount, QX_PROFILE_CVS* paths, QX_SKIN_OUT* skin,
                               tagJMFaceToEdgeMap** out, TAG_LIST* startCaps, TAG_LIST* endCaps) {
    if (out) *out = nullptr;
    if (!skin || !skin->faces || !out) return kOwnFailure;
    // The first pass hands the cap faces to the caller's lists and counts the others to size the
    // map. The second pass must skip the same two kinds, or the entries would outgrow the arrays.
    int lateral = 0;
    for (SkinFaceNode* n = skin->faces; n; n = n->next) {
        if (n->kind == kSkinFaceStartCap) {
            if (startCaps) startCaps->AddNoCheck(n->face);
        } else if (n->kind == kSkinFaceEndCap) {
            if (endCaps) endCaps->AddNoCheck(n->face);
        } else {
            ++lateral;
        }
    }
    tagJMFaceToEdgeMap* map = new (std::nothrow) tagJMFaceToEdgeMap();
    if (!map) return kOwnFailure;
    auto fail = [&map](int code) {
        JMDeleteFaceToEdgeMap(&map);
        return code;
    };
    if (!allocateEntries(map, lateral)) return fail(kOwnFailure);
    for (SkinFaceNode* n = skin->faces; n; n = n->next) {
        if (n->kind == kSkinFaceStartCap || n->kind == kSkinFaceEndCap) continue;
        const int d = map->count;
        map->faces[d] = n->face;
        map->edgeCounts[d] = n->count;
        map->count = d + 1;
        map->edges[d] = new (std::nothrow) int[(size_t)std::max(n->count, 0) + 1]();
        if (!map->edges[d]) return fail(kOwnFailure);
        for (int i = 0; i < n->count; ++i) {
            QX_PROFILE_CVS* set = n->profileSets[i] == kProfileSetSections ? sections
                                  : n->profileSets[i] == kProfileSetPaths  ? paths
                                                                           : nullptr;
            // Catches an unknown set number as well as a known one whose array is null.
            if (!set) return fail(kOwnFailure);
            // the indices come from the skin's producer: checked before use
            const int r = n->profileIndices[i], c = n->curveIndices[i];
            // The limit follows the set: with 3 sections and 2 paths, index 2 is valid for a
            // section and out of range for a path.
            const int records = n->profileSets[i] == kProfileSetSections ? sectionCount : pathCount;
            if (r < 0 || r >= records || c < 0 || c >= set[r].count || !set[r].curves) return fail(kOwnFailure);
            int curve = set[r].curves[c];
            // A profile may list fins, but the map holds edges, so a fin is replaced by its edge.
            if (pf::IsOfClass(curve, GM_CLASS_fin)) {
                int edge = 0;
                if (int err = pf::FinAskEdge(curve, &edge)) return fail(err);
                curve = edge;
            }
            map->edges[d][i] = curve;
        }
    }
    *out = map;
    return 0;
}

HRESULT JMFaceToEdgeMapFromLoftTracking(GM_BODY_make_lofted_body_r_t* result, JMLoftCrossSections* set,
                                        tagJMFaceToEdgeMap** map) {
    if (!set) return E_FAIL;
    int* bodies = set->GetReadOnlyCrossSections();
    const int n = (int)set->GetCount();
    // Declared outside the lambda because the section source points into it after the lambda
    // returns.
    std::vector<int> ordered;
    auto find = [&](int face, SectionSource* s) {
        for (int i = 0; i < n; ++i) {
            if (!bodies || !bodyHasFace(bodies[i], face)) continue;
            JMLoftCrossSection* section = (*set)[i];
            ordered = pf::TagsOf(section->orderedEdges);
            *s = SectionSource{bodies[i], ordered.data(), (int)ordered.size()};
            return i;
        }
        return -1;
    };
    return buildFromTracking(result, map, find, n);
}

extern "C" HRESULT QX_LOFT_build_surface_dependency_list(GM_BODY_make_lofted_body_r_t* result, int recordCount,
                                                         LoftCSRecord* records, tagJMFaceToEdgeMap** map) {
    // The records already hold edge arrays, so the source points straight at them and nothing is
    // copied here.
    auto find = [&](int face, SectionSource* s) {
        for (int i = 0; i < recordCount && records; ++i) {
            if (!bodyHasFace(records[i].wireBody, face)) continue;
            *s = SectionSource{records[i].wireBody, records[i].edges, records[i].edgeCount};
            return i;
        }
        return -1;
    };
    // with section records no cap list is touched
    return buildFromTracking(result, map, find, -1);
}
