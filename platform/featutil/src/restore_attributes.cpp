// Restoring a body's attributes from its counterpart in another partition
// (or in its own): the body there that coincides with it entity by entity.
#include <featutil/fu_group.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_attrib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Positions of a copy agree exactly; a counterpart rebuilt by the host from
// the same data agrees within this distance.
constexpr double kCoincidence = 1e-7;

// A kernel array handed out by an enquiry, freed on every exit.
struct Tags {
    int n = 0;
    GM_tag_t* tags = nullptr;
    Tags() = default;
    Tags(const Tags&) = delete;
    Tags& operator=(const Tags&) = delete;
    ~Tags() { GM_MEMORY_free(tags); }
    std::vector<int> List() const { return std::vector<int>(tags, tags + n); }
};

using Enquiry = int (*)(GM_tag_t, int*, GM_tag_t**);

int listOf(Enquiry ask, int body, std::vector<int>* out) {
    Tags t;
    if (int err = ask(body, &t.n, &t.tags)) return err;
    *out = t.List();
    return GM_ERR_OK;
}

// The topology of one body: vertices, edges and faces in kernel order.
struct Topology {
    int type = 0;
    std::vector<int> vertices, edges, faces;
};

int topologyOf(int body, Topology* t) {
    if (int err = GM_BODY_ask_type(body, &t->type)) return err;
    if (int err = listOf(GM_BODY_ask_vertices, body, &t->vertices)) return err;
    if (int err = listOf(GM_BODY_ask_edges, body, &t->edges)) return err;
    return listOf(GM_BODY_ask_faces, body, &t->faces);
}

bool sameShape(const Topology& a, const Topology& b) {
    return a.type == b.type && a.vertices.size() == b.vertices.size() && a.edges.size() == b.edges.size() &&
           a.faces.size() == b.faces.size();
}

// Whether the entity passes within kCoincidence of the position.
bool touches(int entity, const GM_vector_t& p) {
    int result = 0;
    GM_range_t range{};
    return GM_TOPOL_range_vector(entity, p, nullptr, &result, &range) == GM_ERR_OK &&
           result == GM_RESULT_range_found && range.distance <= kCoincidence;
}

int vertexPosition(int vertex, GM_vector_t* p) {
    GM_tag_t point = 0;
    if (int err = GM_VERTEX_ask_point(vertex, &point)) return err;
    GM_POINT_sf_t sf{};
    if (int err = GM_POINT_ask(point, &sf)) return err;
    *p = sf.position;
    return GM_ERR_OK;
}

// A point inside the edge: its curve at the middle of its interval.
int edgeMidpoint(int edge, GM_vector_t* p) {
    GM_tag_t curve = 0;
    int cls = 0;
    GM_logical_t sense = 1;
    GM_vector_t ends[2]{};
    GM_interval_t interval{};
    if (int err = GM_EDGE_ask_geometry(edge, 1, &curve, &cls, ends, &interval, &sense)) return err;
    if (!curve) return GM_ERR_bad_argument;
    return GM_CURVE_eval(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, p);
}

// The entity of the candidates that the probe's point lies on; 0 when none
// or when the point does not tell two of them apart. The candidate at the
// probe's own place in the list (`hint`) is tried first: copies, and bodies
// made alike, list their entities in one order, and in a valid body no
// other entity passes through a vertex, an edge's middle or a face's inside.
template <class PointOf>
int counterpartOf(int probe, const std::vector<int>& candidates, std::size_t hint, PointOf pointOf, int* match) {
    *match = 0;
    GM_vector_t p{};
    if (int err = pointOf(probe, &p)) return err;
    if (hint < candidates.size() && touches(candidates[hint], p)) {
        *match = candidates[hint];
        return GM_ERR_OK;
    }
    for (int c : candidates) {
        if (!touches(c, p)) continue;
        if (*match) {
            *match = 0;
            return GM_ERR_OK;
        }
        *match = c;
    }
    return GM_ERR_OK;
}

// Pairs every vertex, edge and face of the body with the entity of the
// other body at the same place (entity, counterpart). False when some
// entity has none: the bodies do not correspond.
bool pairUp(const Topology& body, const Topology& other, std::vector<std::pair<int, int>>* pairs) {
    auto pairList = [&](const std::vector<int>& mine, const std::vector<int>& theirs, auto pointOf) {
        std::vector<int> used;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const int e = mine[i];
            int match = 0;
            if (counterpartOf(e, theirs, i, pointOf, &match) != GM_ERR_OK || !match) return false;
            if (std::find(used.begin(), used.end(), match) != used.end()) return false;
            used.push_back(match);
            pairs->emplace_back(e, match);
        }
        return true;
    };
    auto facePoint = [](int face, GM_vector_t* p) { return GM_FACE_find_interior_point(face, p); };
    return pairList(body.vertices, other.vertices, vertexPosition) &&
           pairList(body.edges, other.edges, edgeMidpoint) && pairList(body.faces, other.faces, facePoint);
}

// Copies onto the entity every attribute of the source whose definition the
// entity does not carry yet.
int restoreOnto(int source, int entity, int* restored) {
    Tags attribs;
    if (int err = GM_ENTITY_ask_attribs(source, 0, &attribs.n, &attribs.tags)) return err;
    std::vector<int> present;
    {
        Tags own;
        if (int err = GM_ENTITY_ask_attribs(entity, 0, &own.n, &own.tags)) return err;
        for (int a : own.List()) {
            GM_tag_t def = 0;
            if (int err = GM_ATTRIB_ask_attdef(a, &def)) return err;
            present.push_back(def);
        }
    }
    for (int a : attribs.List()) {
        GM_tag_t def = 0;
        if (int err = GM_ATTRIB_ask_attdef(a, &def)) return err;
        if (std::find(present.begin(), present.end(), def) != present.end()) continue;
        GM_tag_t copy = 0;
        if (int err = GM_ATTRIB_copy(a, entity, &copy)) return err;
        ++*restored;
    }
    return GM_ERR_OK;
}

}  // namespace

extern "C" int FuRestoreBodyAttributes(int body, int partition, int* restored) {
    int count = 0;
    if (restored) *restored = 0;
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(body, &cls)) return err;
    if (cls != GM_CLASS_body) return GM_ERR_wrong_class;
    GM_logical_t isPartition = 0;
    if (int err = GM_PARTITION_is(partition, &isPartition)) return err;
    if (!isPartition) return GM_ERR_bad_argument;

    Topology mine;
    if (int err = topologyOf(body, &mine)) return err;
    std::vector<int> bodies;
    {
        Tags t;
        if (int err = GM_PARTITION_ask_bodies(partition, &t.n, &t.tags)) return err;
        bodies = t.List();
    }
    for (int other : bodies) {
        if (other == body) continue;
        Topology theirs;
        if (topologyOf(other, &theirs) != GM_ERR_OK || !sameShape(mine, theirs)) continue;
        std::vector<std::pair<int, int>> pairs{{body, other}};
        if (!pairUp(mine, theirs, &pairs)) continue;
        for (const auto& [entity, source] : pairs)
            if (int err = restoreOnto(source, entity, &count)) return err;
        break;
    }
    if (restored) *restored = count;
    return GM_ERR_OK;
}

extern "C" int FuRestoreBodyAttributes2(int body, int partition, int* restored) {
    return FuRestoreBodyAttributes(body, partition, restored);
}
