// Enquiries on bodies and their topology.
#include "gmkernel/gm_topol.h"

#include "body_figures.h"
#include "loop_edit.h"
#include "ops.h"

#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace gmk;

namespace {

// Runs f on the node of a topological entity of class cls.
template <class F>
int withNode(int tag, int cls, F f) {
    // The tag is looked up and its class compared before the node is fetched, so an unknown tag
    // answers GM_ERR_bad_tag and an entity of another class GM_ERR_wrong_class.
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != cls) return GM_ERR_wrong_class;
    const BodyTopology* t = nullptr;
    const TNode* n = nodeOf(tag, &t);
    // An entity of the right class can still have no node; callers get the same error as for an
    // unknown tag, and f does not run.
    if (!n) return GM_ERR_bad_tag;
    GM_GUARD_BEGIN
    return f(*t, *n);
    GM_GUARD_END
}

// Runs f on the topology record of a body. unpack() is called before f, so the enquiries read the
// lists only after that step. A body entity that carries no record gives GM_ERR_general rather
// than a tag error, since the tag itself is good.
template <class F>
int withBody(int tag, F f) {
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    if (!e->topo) return GM_ERR_general;
    e->topo->unpack();
    GM_GUARD_BEGIN
    return f(*e->topo);
    GM_GUARD_END
}

// Hands a tag list to the caller. The count pointer is required and checked here, which is why
// many list enquiries have no check of their own; for them a bad tag is reported ahead of a null
// count.
int listOut(const std::vector<int>& v, int* n, GM_tag_t** out) {
    if (!n) return GM_ERR_bad_argument;
    return handOutVec(v, n, out);
}

// Appends x unless it is 0 (no entity) or already listed, keeping the order of first sight: {5, 7}
// offered 5, 0 and 9 becomes {5, 7, 9}. The search is linear, which suits the short lists round
// one face or vertex.
void addUnique(std::vector<int>& v, int x) {
    if (x && std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

// The element after x, or 0 when x is not in the list. After the last one a cyclic list wraps
// round: in {4, 6, 9} the successor of 9 is 4 if cyclic and 0 if not. A cyclic list of one element
// answers x itself.
int nextIn(const std::vector<int>& v, int x, bool cyclic) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end()) return 0;
    ++it;
    if (it == v.end()) return cyclic ? v.front() : 0;
    return *it;
}

// The precision the layer reports for an OCCT tolerance.
double reported(double tolerance) {
    // Precision::Confusion() is OCCT's 1e-7; the factor lets a value that rounding put just above
    // it still count as that default. So 1e-7 is reported as GM_SESSION_PRECISION, while 1e-5
    // passes through unchanged.
    return tolerance <= Precision::Confusion() * (1.0 + 1e-9) ? GM_SESSION_PRECISION : tolerance;
}

// The attached geometry of an edge or face, 0 when it was detached.
int geomOf(const TNode& n) {
    // GM_TOPOL_detach_geom clears the owner on the geometry and leaves n.geom as it was, so n.geom
    // alone does not prove an attachment. It counts only while the geometry names this node as its
    // owner.
    if (!n.geom) return 0;
    const Entity* g = find(n.geom);
    return (g && g->owner == n.tag) ? n.geom : 0;
}

// The end vertices in the edge's own sense, which can run against the OCCT edge: stored vertices
// {10, 11} come out as {11, 10} when edgeReversed holds. n.vertex itself stays in OCCT order.
void edgeVertices(const TNode& n, int out[2]) {
    const bool rev = edgeReversed(n.tag);
    out[0] = rev ? n.vertex[1] : n.vertex[0];
    out[1] = rev ? n.vertex[0] : n.vertex[1];
}

// fin.positive is relative to the OCCT edge, so a reversed edge flips the answer: positive on a
// reversed edge gives false, not positive on a reversed edge gives true.
bool finPositive(const TNode& fin) { return fin.positive != edgeReversed(fin.edge); }

// Common answer for edges and fins; each output pointer may be null. finSense chooses whether
// sense describes the fin or the edge, and finPositiveOcct is read only in the fin case.
int edgeGeometry(const BodyTopology& t, const TNode& edge, bool finSense, bool finPositiveOcct, GM_logical_t wantInterval,
                 GM_tag_t* curve, int* curveClass, GM_vector_t ends[2], GM_interval_t* interval, GM_logical_t* sense) {
    // A pending edge is answered completely in this branch, before anything below reads the range
    // and curve of its shape.
    int pendingCurve = 0;
    if (edgeIsPending(edge.tag, &pendingCurve)) {
        // waiting for its curve (loop replacement): the attached one, if any
        if (curve) *curve = pendingCurve;
        if (curveClass) *curveClass = pendingCurve ? classOf(pendingCurve) : 0;
        double f = 0, l = 0;
        // f and l mean something only when there is a curve and an interval is stored for the
        // edge. Otherwise c stays null and both ends are answered as the origin.
        const bool known = pendingCurve && pendingInterval(edge.tag, &f, &l);
        Handle(Geom_Curve) c;
        if (known) curveOf(pendingCurve, c);
        if (ends) {
            ends[0] = c.IsNull() ? GM_vector_t{{0, 0, 0}} : toGM(c->Value(f));
            ends[1] = c.IsNull() ? GM_vector_t{{0, 0, 0}} : toGM(c->Value(l));
        }
        // Zeros stand both for an interval nobody asked for and for one that is not known yet.
        if (interval) *interval = wantInterval && known ? GM_interval_t{{f, l}} : GM_interval_t{{0, 0}};
        if (sense) *sense = 1;
        return GM_ERR_OK;
    }
    // A detached curve gives 0 here, and with it class 0.
    const int g = geomOf(edge);
    if (curve) *curve = g;
    // Only the class is answered differently for a fitted curve: the tag in curve still names the
    // B-curve entity, so its class here can differ from what classOf says of that tag.
    if (curveClass) {
        *curveClass = g ? classOf(g) : 0;
        // a B-curve OCCT fitted where two surfaces meet reads as an intersection curve
        if (*curveClass == GM_CLASS_bcurve && madeByIntersection(t, edge)) *curveClass = GM_CLASS_icurve;
    }
    double f = 0, l = 0;
    // Range and ends are taken from the OCCT edge and not from the attached entity, so they can
    // still be answered after the curve was detached.
    const TopoDS_Edge& e = TopoDS::Edge(edge.shape);
    BRep_Tool::Range(e, f, l);
    if (ends) {
        Handle(Geom_Curve) c = edgeCurve(edge.shape);
        // The ends follow the curve's parameters, f first and l second, whatever the sense. On a
        // reversed edge they therefore run opposite to the vertices edgeVertices gives, and a
        // caller has to read them together with sense.
        if (!c.IsNull()) {
            ends[0] = toGM(c->Value(f));
            ends[1] = toGM(c->Value(l));
        } else {
            ends[0] = ends[1] = GM_vector_t{{0, 0, 0}};
        }
    }
    // An interval that was not asked for is still overwritten with zeros, so the caller's variable
    // never keeps an old value.
    if (interval) {
        if (wantInterval)
            *interval = GM_interval_t{{f, l}};
        else
            *interval = GM_interval_t{{0, 0}};
    }
    // Sense is measured against the curve, which runs in the OCCT direction, so a fin uses its raw
    // flag and not finPositive. Example: a positive fin on a reversed edge runs against the edge,
    // and the edge runs against the curve, so the fin runs along the curve and gets 1 while the
    // edge gets 0.
    if (sense) *sense = finSense ? (finPositiveOcct ? 1 : 0) : (edgeReversed(edge.tag) ? 0 : 1);
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

// Releases what a tracking record holds; the struct itself stays the caller's. A null pointer is
// accepted and does nothing.
int GM_TOPOL_track_r_f(GM_TOPOL_track_r_t* tracking) {
    if (!tracking) return GM_ERR_OK;
    for (int i = 0; i < tracking->n_track_records; ++i) {
        // The two tag arrays of each record go first, because their pointers live in the record
        // array that is freed after the loop.
        GM_MEMORY_free(tracking->track_records[i].original_topols);
        GM_MEMORY_free(tracking->track_records[i].product_topols);
    }
    GM_MEMORY_free(tracking->track_records);
    // With count and pointer reset, a second call on the same struct finds no records and no stale
    // pointer.
    tracking->n_track_records = 0;
    tracking->track_records = nullptr;
    return GM_ERR_OK;
}

// ---- bodies ----

int GM_BODY_ask_type(GM_tag_t body, int* body_type) {
    if (!body_type) return GM_ERR_bad_argument;
    return withBody(body, [&](const BodyTopology& t) -> int {
        *body_type = t.type;
        return GM_ERR_OK;
    });
}

// This and the list enquiries after it copy out the record's own lists in their stored order; an
// empty list is a normal answer.
int GM_BODY_ask_regions(GM_tag_t body, int* n, GM_tag_t** out) {
    return withBody(body, [&](const BodyTopology& t) { return listOut(t.regions, n, out); });
}
int GM_BODY_ask_shells(GM_tag_t body, int* n, GM_tag_t** out) {
    return withBody(body, [&](const BodyTopology& t) { return listOut(t.shells, n, out); });
}
// The order is that of t.faces, the list whose front GM_BODY_ask_first_face returns and along
// which GM_FACE_ask_next_in_body steps, so the three agree.
int GM_BODY_ask_faces(GM_tag_t body, int* n, GM_tag_t** out) {
    return withBody(body, [&](const BodyTopology& t) { return listOut(t.faces, n, out); });
}
int GM_BODY_ask_loops(GM_tag_t body, int* n, GM_tag_t** out) {
    return withBody(body, [&](const BodyTopology& t) { return listOut(t.loops, n, out); });
}
int GM_BODY_ask_fins(GM_tag_t body, int* n, GM_tag_t** out) {
    return withBody(body, [&](const BodyTopology& t) { return listOut(t.fins, n, out); });
}
int GM_BODY_ask_edges(GM_tag_t body, int* n, GM_tag_t** out) {
    return withBody(body, [&](const BodyTopology& t) { return listOut(t.edges, n, out); });
}
int GM_BODY_ask_vertices(GM_tag_t body, int* n, GM_tag_t** out) {
    return withBody(body, [&](const BodyTopology& t) { return listOut(t.vertices, n, out); });
}
// A body without faces answers 0 with GM_ERR_OK, so the caller has to test the tag and not only
// the status.
int GM_BODY_ask_first_face(GM_tag_t body, GM_tag_t* face) {
    if (!face) return GM_ERR_bad_argument;
    return withBody(body, [&](const BodyTopology& t) -> int {
        *face = t.faces.empty() ? 0 : t.faces.front();
        return GM_ERR_OK;
    });
}
int GM_BODY_ask_first_edge(GM_tag_t body, GM_tag_t* edge) {
    if (!edge) return GM_ERR_bad_argument;
    return withBody(body, [&](const BodyTopology& t) -> int {
        *edge = t.edges.empty() ? 0 : t.edges.front();
        return GM_ERR_OK;
    });
}

// Groups the edges that have exactly one fin into chains, one record per chain. The number of
// chains is required; with a null loops only the count is worked out and returned.
int GM_BODY_find_laminar_edges(GM_tag_t body, int* n_loops, GM_edge_loop_t** loops) {
    if (!n_loops) return GM_ERR_bad_argument;
    *n_loops = 0;
    if (loops) *loops = nullptr;
    return withBody(body, [&](const BodyTopology& t) -> int {
        // Walk the laminar fins: each continues at the laminar fin that starts
        // where it ends, so every chain comes out in the order its fins run.
        std::vector<int> laminar;
        // One fin means one use by a face. Wire edges have none, and an edge that one face uses
        // twice has two, so neither is laminar.
        for (int e : t.edges)
            if (t.node(e)->fins.size() == 1) laminar.push_back(e);
        // The vertex where a fin starts, or with atEnd the one where it ends. Both the flag and
        // en.vertex are in OCCT terms, so edgeReversed plays no part. With vertices {10, 11} a
        // positive fin starts at 10 and ends at 11; the other sense starts at 11 and ends at 10.
        auto finStart = [&](const TNode& fin, bool atEnd) {
            const TNode& en = *t.node(fin.edge);
            const bool forward = fin.positive;  // OCCT sense of the use
            return (forward != atEnd) ? en.vertex[0] : en.vertex[1];
        };
        // Indexed like laminar; once set, an edge is not offered again, so it lands in exactly one
        // chain and the walk must end.
        std::vector<char> used(laminar.size(), 0);
        std::vector<std::vector<int>> chains;
        // The first edge not yet used opens a new chain, and the walk goes only forward from it,
        // from the end of one fin to the start of the next.
        for (size_t i = 0; i < laminar.size(); ++i) {
            if (used[i]) continue;
            std::vector<int> chain;
            size_t cur = i;
            while (true) {
                used[cur] = 1;
                chain.push_back(laminar[cur]);
                const TNode& fin = *t.node(t.node(laminar[cur])->fins.front());
                const int endV = finStart(fin, true);
                if (!endV) break;  // a ring edge closes on itself
                size_t next = laminar.size();
                // Where several laminar fins start at the same vertex, the one earliest in the
                // body's edge order is taken. The scan repeats for each step, so the cost grows
                // with the square of the number of laminar edges.
                for (size_t j = 0; j < laminar.size(); ++j) {
                    if (used[j]) continue;
                    const TNode& f2 = *t.node(t.node(laminar[j])->fins.front());
                    if (finStart(f2, false) == endV) {
                        next = j;
                        break;
                    }
                }
                // No unused fin starts here. In a closed boundary a, b, c, d this happens after d:
                // it ends where a starts, but a is already used.
                if (next == laminar.size()) break;
                cur = next;
            }
            chains.push_back(std::move(chain));
        }
        *n_loops = (int)chains.size();
        // The count is already set at this point, so a caller that wants only the number, or a
        // body without laminar edges, is done.
        if (!loops || chains.empty()) return GM_ERR_OK;
        // Each record gets an edge array of its own, handed out separately from the array of
        // records.
        std::vector<GM_edge_loop_t> recs(chains.size());
        for (size_t i = 0; i < chains.size(); ++i) {
            recs[i].n_edges = (int)chains[i].size();
            int st = handOut(chains[i], &recs[i].edges);
            if (st) return st;
        }
        return handOut(recs, loops);
    });
}

// ---- regions and shells ----

int GM_REGION_is_solid(GM_tag_t region, GM_logical_t* is_solid) {
    if (!is_solid) return GM_ERR_bad_argument;
    // A region counts as solid only when its node carries an OCCT solid; one without a shape
    // answers 0.
    return withNode(region, GM_CLASS_region, [&](const BodyTopology&, const TNode& n) -> int {
        *is_solid = (!n.shape.IsNull() && n.shape.ShapeType() == TopAbs_SOLID) ? 1 : 0;
        return GM_ERR_OK;
    });
}
int GM_REGION_ask_body(GM_tag_t region, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    return withNode(region, GM_CLASS_region, [&](const BodyTopology& t, const TNode&) -> int {
        *body = t.body;
        return GM_ERR_OK;
    });
}
int GM_REGION_ask_shells(GM_tag_t region, int* n, GM_tag_t** out) {
    return withNode(region, GM_CLASS_region,
                    [&](const BodyTopology&, const TNode& r) { return listOut(r.children, n, out); });
}
int GM_SHELL_ask_body(GM_tag_t shell, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    return withNode(shell, GM_CLASS_shell, [&](const BodyTopology& t, const TNode&) -> int {
        *body = t.body;
        return GM_ERR_OK;
    });
}
int GM_SHELL_ask_region(GM_tag_t shell, GM_tag_t* region) {
    if (!region) return GM_ERR_bad_argument;
    return withNode(shell, GM_CLASS_shell, [&](const BodyTopology&, const TNode& s) -> int {
        *region = s.parent;
        return GM_ERR_OK;
    });
}
int GM_SHELL_ask_faces(GM_tag_t shell, int* n, GM_tag_t** out) {
    return withNode(shell, GM_CLASS_shell,
                    [&](const BodyTopology& t, const TNode& s) { return listOut(shellFaces(t, s), n, out); });
}
// The two arrays run in parallel, one sense per face. The senses are optional and are handed out
// only after the face list went through.
int GM_SHELL_ask_oriented_faces(GM_tag_t shell, int* n, GM_tag_t** faces, GM_logical_t** senses) {
    return withNode(shell, GM_CLASS_shell, [&](const BodyTopology& t, const TNode& s) -> int {
        const std::vector<int>& of = shellFaces(t, s);
        int st = listOut(of, n, faces);
        if (st || !senses) return st;
        // Each sense is answered as 1, whatever the orientation of the face.
        std::vector<GM_logical_t> v(of.size(), 1);
        return handOut(v, senses);
    });
}

// ---- faces ----

int GM_FACE_ask_body(GM_tag_t face, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    return withNode(face, GM_CLASS_face, [&](const BodyTopology& t, const TNode&) -> int {
        *body = t.body;
        return GM_ERR_OK;
    });
}
// Fills both slots by climbing from the face to its shell and from there to the region. In a solid
// region shell 20 gives {0, 20}; otherwise the same shell stands on both sides, {20, 20}.
int GM_FACE_ask_shells(GM_tag_t face, GM_tag_t shells[2]) {
    if (!shells) return GM_ERR_bad_argument;
    return withNode(face, GM_CLASS_face, [&](const BodyTopology& t, const TNode& f) -> int {
        const TNode* s = t.node(f.parent);
        // If the climb stops early, r stays null and the face is treated as not bounding a solid.
        const TNode* r = s ? t.node(s->parent) : nullptr;
        const bool solid = r && !r->shape.IsNull() && r->shape.ShapeType() == TopAbs_SOLID;
        shells[0] = solid ? 0 : f.parent;
        shells[1] = f.parent;
        return GM_ERR_OK;
    });
}
int GM_FACE_ask_loops(GM_tag_t face, int* n, GM_tag_t** out) {
    return withNode(face, GM_CLASS_face, [&](const BodyTopology&, const TNode& f) { return listOut(f.children, n, out); });
}
// A face without loops answers 0 with GM_ERR_OK.
int GM_FACE_ask_first_loop(GM_tag_t face, GM_tag_t* loop) {
    if (!loop) return GM_ERR_bad_argument;
    return withNode(face, GM_CLASS_face, [&](const BodyTopology&, const TNode& f) -> int {
        *loop = f.children.empty() ? 0 : f.children.front();
        return GM_ERR_OK;
    });
}
// Goes from the face through its loops to their fins and takes each fin's edge. A seam edge has
// two fins on the same face, so addUnique is needed to list it once.
int GM_FACE_ask_edges(GM_tag_t face, int* n, GM_tag_t** out) {
    return withNode(face, GM_CLASS_face, [&](const BodyTopology& t, const TNode& f) -> int {
        std::vector<int> edges;
        for (int l : f.children)
            for (int fin : t.node(l)->children) addUnique(edges, t.node(fin)->edge);
        return listOut(edges, n, out);
    });
}
// Lists the vertices in the order the fins run round each loop. A ring edge has 0 for its
// vertices, which addUnique drops.
int GM_FACE_ask_vertices(GM_tag_t face, int* n, GM_tag_t** out) {
    return withNode(face, GM_CLASS_face, [&](const BodyTopology& t, const TNode& f) -> int {
        std::vector<int> verts;
        for (int l : f.children)
            for (int fin : t.node(l)->children) {
                int v[2];
                edgeVertices(*t.node(t.node(fin)->edge), v);
                // v is in the edge's sense and finPositive is relative to that same sense, so the
                // two flips cancel. Example: OCCT vertices {10, 11} on a reversed edge give v =
                // {11, 10}; a fin with the raw positive flag is then not finPositive, so 10 is
                // added before 11, the way the fin runs.
                addUnique(verts, finPositive(*t.node(fin)) ? v[0] : v[1]);
                addUnique(verts, finPositive(*t.node(fin)) ? v[1] : v[0]);
            }
        return listOut(verts, n, out);
    });
}
// Steps along t.faces without wrapping, so 0 marks the end of a walk that began at
// GM_BODY_ask_first_face.
int GM_FACE_ask_next_in_body(GM_tag_t face, GM_tag_t* next) {
    if (!next) return GM_ERR_bad_argument;
    return withNode(face, GM_CLASS_face, [&](const BodyTopology& t, const TNode&) -> int {
        *next = nextIn(t.faces, face, false);
        return GM_ERR_OK;
    });
}
int GM_FACE_ask_surf(GM_tag_t face, GM_tag_t* surf) {
    if (!surf) return GM_ERR_bad_argument;
    return withNode(face, GM_CLASS_face, [&](const BodyTopology&, const TNode& f) -> int {
        *surf = geomOf(f);
        return GM_ERR_OK;
    });
}
// Both outputs are optional. The sense comes from the orientation of the OCCT face, so it is
// answered even when the surface was detached and surf is 0.
int GM_FACE_ask_oriented_surf(GM_tag_t face, GM_tag_t* surf, GM_logical_t* sense) {
    return withNode(face, GM_CLASS_face, [&](const BodyTopology&, const TNode& f) -> int {
        if (surf) *surf = geomOf(f);
        if (sense) *sense = f.shape.Orientation() == TopAbs_REVERSED ? 0 : 1;
        return GM_ERR_OK;
    });
}
// Looks at each edge of face for a fin that lies on other_face. Edges shared along several fins
// are listed once, and faces without a common edge give an empty list.
int GM_FACE_find_edges_common(GM_tag_t face, GM_tag_t other_face, int* n, GM_tag_t** out) {
    if (!n) return GM_ERR_bad_argument;
    int st = checkClass(other_face, GM_CLASS_face);
    if (st) return st;
    return withNode(face, GM_CLASS_face, [&](const BodyTopology& t, const TNode& f) -> int {
        std::vector<int> common;
        for (int l : f.children)
            for (int fin : t.node(l)->children) {
                const TNode& e = *t.node(t.node(fin)->edge);
                for (int of : e.fins)
                    if (t.node(of)->face == other_face) addUnique(common, e.tag);
            }
        return listOut(common, n, out);
    });
}

// ---- loops ----

int GM_LOOP_ask_type(GM_tag_t loop, int* loop_type) {
    if (!loop_type) return GM_ERR_bad_argument;
    return withNode(loop, GM_CLASS_loop, [&](const BodyTopology&, const TNode& l) -> int {
        *loop_type = l.loopType;
        return GM_ERR_OK;
    });
}
int GM_LOOP_ask_face(GM_tag_t loop, GM_tag_t* face) {
    if (!face) return GM_ERR_bad_argument;
    return withNode(loop, GM_CLASS_loop, [&](const BodyTopology&, const TNode& l) -> int {
        *face = l.parent;
        return GM_ERR_OK;
    });
}
int GM_LOOP_ask_fins(GM_tag_t loop, int* n, GM_tag_t** out) {
    return withNode(loop, GM_CLASS_loop, [&](const BodyTopology&, const TNode& l) { return listOut(l.children, n, out); });
}
int GM_LOOP_ask_edges(GM_tag_t loop, int* n, GM_tag_t** out) {
    return withNode(loop, GM_CLASS_loop, [&](const BodyTopology& t, const TNode& l) -> int {
        std::vector<int> edges;
        for (int fin : l.children) addUnique(edges, t.node(fin)->edge);
        return listOut(edges, n, out);
    });
}
// The loops of a face are a plain list and not a ring: after the last one the answer is 0.
int GM_LOOP_ask_next_in_face(GM_tag_t loop, GM_tag_t* next) {
    if (!next) return GM_ERR_bad_argument;
    return withNode(loop, GM_CLASS_loop, [&](const BodyTopology& t, const TNode& l) -> int {
        *next = nextIn(t.node(l.parent)->children, loop, false);
        return GM_ERR_OK;
    });
}

// ---- fins ----

int GM_FIN_ask_edge(GM_tag_t fin, GM_tag_t* edge) {
    if (!edge) return GM_ERR_bad_argument;
    return withNode(fin, GM_CLASS_fin, [&](const BodyTopology&, const TNode& f) -> int {
        *edge = f.edge;
        return GM_ERR_OK;
    });
}
int GM_FIN_ask_face(GM_tag_t fin, GM_tag_t* face) {
    if (!face) return GM_ERR_bad_argument;
    return withNode(fin, GM_CLASS_fin, [&](const BodyTopology&, const TNode& f) -> int {
        *face = f.face;
        return GM_ERR_OK;
    });
}
int GM_FIN_ask_loop(GM_tag_t fin, GM_tag_t* loop) {
    if (!loop) return GM_ERR_bad_argument;
    return withNode(fin, GM_CLASS_fin, [&](const BodyTopology&, const TNode& f) -> int {
        *loop = f.parent;
        return GM_ERR_OK;
    });
}
// Fins form a ring, so the last is followed by the first, and the only fin of a loop is its own
// successor.
int GM_FIN_ask_next_in_loop(GM_tag_t fin, GM_tag_t* next) {
    if (!next) return GM_ERR_bad_argument;
    return withNode(fin, GM_CLASS_fin, [&](const BodyTopology& t, const TNode& f) -> int {
        *next = nextIn(t.node(f.parent)->children, fin, true);
        return GM_ERR_OK;
    });
}
int GM_FIN_ask_previous_in_loop(GM_tag_t fin, GM_tag_t* previous) {
    if (!previous) return GM_ERR_bad_argument;
    return withNode(fin, GM_CLASS_fin, [&](const BodyTopology& t, const TNode& f) -> int {
        // Stepping forward in the reversed list is stepping back in the loop. For fins {1, 2, 3}
        // the copy is {3, 2, 1}; 1 stands last there and wraps round to 3.
        std::vector<int> rev(t.node(f.parent)->children.rbegin(), t.node(f.parent)->children.rend());
        *previous = nextIn(rev, fin, true);
        return GM_ERR_OK;
    });
}
// Goes round the fins of the edge as a ring, so a laminar fin answers itself. A caller walking
// them has to stop when its starting fin comes back.
int GM_FIN_ask_next_of_edge(GM_tag_t fin, GM_tag_t* next) {
    if (!next) return GM_ERR_bad_argument;
    return withNode(fin, GM_CLASS_fin, [&](const BodyTopology& t, const TNode& f) -> int {
        *next = nextIn(t.node(f.edge)->fins, fin, true);
        return GM_ERR_OK;
    });
}
// The answer is relative to the edge's own sense, while the sense from GM_FIN_ask_geometry is
// relative to the curve; the two differ on a reversed edge.
int GM_FIN_is_positive(GM_tag_t fin, GM_logical_t* is_positive) {
    if (!is_positive) return GM_ERR_bad_argument;
    return withNode(fin, GM_CLASS_fin, [&](const BodyTopology&, const TNode& f) -> int {
        *is_positive = finPositive(f) ? 1 : 0;
        return GM_ERR_OK;
    });
}
int GM_FIN_ask_geometry(GM_tag_t fin, GM_logical_t want_interval, GM_tag_t* curve, int* curve_class,
                        GM_vector_t ends[2], GM_interval_t* interval, GM_logical_t* sense) {
    return withNode(fin, GM_CLASS_fin, [&](const BodyTopology& t, const TNode& f) -> int {
        // The raw f.positive goes in, not finPositive, because edgeGeometry compares the fin with
        // the curve and not with the edge.
        return edgeGeometry(t, *t.node(f.edge), true, f.positive, want_interval, curve, curve_class, ends, interval,
                            sense);
    });
}
int GM_FIN_ask_oriented_curve(GM_tag_t fin, GM_tag_t* curve, GM_logical_t* sense) {
    return GM_FIN_ask_geometry(fin, 0, curve, nullptr, nullptr, nullptr, sense);
}

// ---- edges ----

int GM_EDGE_ask_body(GM_tag_t edge, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology& t, const TNode&) -> int {
        *body = t.body;
        return GM_ERR_OK;
    });
}
int GM_EDGE_ask_curve(GM_tag_t edge, GM_tag_t* curve) {
    if (!curve) return GM_ERR_bad_argument;
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology&, const TNode& e) -> int {
        *curve = geomOf(e);
        return GM_ERR_OK;
    });
}
// Collected from the fins, so a seam edge names its face once and a wire edge gives an empty list.
int GM_EDGE_ask_faces(GM_tag_t edge, int* n, GM_tag_t** out) {
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology& t, const TNode& e) -> int {
        std::vector<int> faces;
        for (int f : e.fins) addUnique(faces, t.node(f)->face);
        return listOut(faces, n, out);
    });
}
int GM_EDGE_ask_fins(GM_tag_t edge, int* n, GM_tag_t** out) {
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology&, const TNode& e) { return listOut(e.fins, n, out); });
}
int GM_EDGE_ask_first_fin(GM_tag_t edge, GM_tag_t* fin) {
    if (!fin) return GM_ERR_bad_argument;
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology&, const TNode& e) -> int {
        *fin = e.fins.empty() ? 0 : e.fins.front();
        return GM_ERR_OK;
    });
}
int GM_EDGE_ask_next_in_body(GM_tag_t edge, GM_tag_t* next) {
    if (!next) return GM_ERR_bad_argument;
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology& t, const TNode&) -> int {
        *next = nextIn(t.edges, edge, false);
        return GM_ERR_OK;
    });
}
// The order follows the edge's sense, so it can be the opposite of the OCCT vertex order.
int GM_EDGE_ask_vertices(GM_tag_t edge, GM_tag_t vertices[2]) {
    if (!vertices) return GM_ERR_bad_argument;
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology&, const TNode& e) -> int {
        edgeVertices(e, vertices);
        return GM_ERR_OK;
    });
}
int GM_EDGE_ask_geometry(GM_tag_t edge, GM_logical_t want_interval, GM_tag_t* curve, int* curve_class,
                         GM_vector_t ends[2], GM_interval_t* interval, GM_logical_t* sense) {
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology& t, const TNode& e) -> int {
        return edgeGeometry(t, e, false, false, want_interval, curve, curve_class, ends, interval, sense);
    });
}
// Gives the same answer as GM_EDGE_ask_geometry, pending edges included.
int GM_EDGE_ask_geometry_nmnl(GM_tag_t edge, GM_logical_t want_interval, GM_tag_t* curve, int* curve_class,
                              GM_vector_t ends[2], GM_interval_t* interval, GM_logical_t* sense) {
    return GM_EDGE_ask_geometry(edge, want_interval, curve, curve_class, ends, interval, sense);
}
int GM_EDGE_ask_oriented_curve(GM_tag_t edge, GM_tag_t* curve, GM_logical_t* sense) {
    return GM_EDGE_ask_geometry(edge, 0, curve, nullptr, nullptr, nullptr, sense);
}
int GM_EDGE_ask_precision(GM_tag_t edge, double* precision) {
    if (!precision) return GM_ERR_bad_argument;
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology&, const TNode& e) -> int {
        *precision = reported(BRep_Tool::Tolerance(TopoDS::Edge(e.shape)));
        return GM_ERR_OK;
    });
}
int GM_EDGE_ask_type(GM_tag_t edge, GM_EDGE_type_t* edge_type) {
    if (!edge_type) return GM_ERR_bad_argument;
    return withNode(edge, GM_CLASS_edge, [&](const BodyTopology&, const TNode& e) -> int {
        edge_type->vertex_type = e.kind;
        // The tolerance passes through reported() first, so an edge at OCCT's default of 1e-7
        // compares as exactly GM_SESSION_PRECISION and is tight.
        edge_type->precision_type =
            reported(BRep_Tool::Tolerance(TopoDS::Edge(e.shape))) <= GM_SESSION_PRECISION ? GM_EDGE_tight
                                                                                           : GM_EDGE_tolerant;
        // Fins are counted, not faces: a seam edge with both its fins on one face is normal.
        const size_t nf = e.fins.size();
        edge_type->fins_type = nf == 0 ? GM_EDGE_fins_none
                               : nf == 1 ? GM_EDGE_fins_laminar
                               : nf == 2 ? GM_EDGE_fins_normal
                                         : GM_EDGE_fins_more;
        return GM_ERR_OK;
    });
}

// ---- vertices ----

int GM_VERTEX_ask_body(GM_tag_t vertex, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    return withNode(vertex, GM_CLASS_vertex, [&](const BodyTopology& t, const TNode&) -> int {
        *body = t.body;
        return GM_ERR_OK;
    });
}
int GM_VERTEX_ask_edges(GM_tag_t vertex, int* n, GM_tag_t** out) {
    return withNode(vertex, GM_CLASS_vertex, [&](const BodyTopology&, const TNode& v) { return listOut(v.edges, n, out); });
}
// Lists the edges at the vertex with sense 1 where the edge starts there and 0 where it ends
// there.
int GM_VERTEX_ask_oriented_edges(GM_tag_t vertex, int* n, GM_tag_t** edges, GM_logical_t** senses) {
    if (!n) return GM_ERR_bad_argument;
    return withNode(vertex, GM_CLASS_vertex, [&](const BodyTopology& t, const TNode& v) -> int {
        std::vector<int> list;
        std::vector<GM_logical_t> s;
        for (int e : v.edges) {
            int ends[2];
            edgeVertices(*t.node(e), ends);
            // Both ends are tested independently, so an edge closed at this vertex is listed
            // twice, as {e, e} with senses {1, 0}. Each entry is pushed to both lists, which keeps
            // them equally long.
            if (ends[0] == vertex) {
                list.push_back(e);
                s.push_back(1);
            }
            if (ends[1] == vertex) {
                list.push_back(e);
                s.push_back(0);
            }
        }
        int st = listOut(list, n, edges);
        if (st || !senses) return st;
        return handOut(s, senses);
    });
}
// Classifies the vertex by how many edge ends meet at it, counted separately for wire edges (no
// fins) and for edges used by faces.
int GM_VERTEX_ask_type(GM_tag_t vertex, int* type) {
    if (!type) return GM_ERR_bad_argument;
    return withNode(vertex, GM_CLASS_vertex, [&](const BodyTopology& t, const TNode& v) -> int {
        int wireEdges = 0, faceEdges = 0;
        for (int e : v.edges) {
            // A closed edge meets the vertex with both its ends.
            int ends[2];
            edgeVertices(*t.node(e), ends);
            const int meets = (ends[0] == vertex) + (ends[1] == vertex);
            // An edge listed at the vertex whose ends name other vertices, or none, still counts
            // once, so it cannot make the vertex look isolated.
            if (t.node(e)->fins.empty())
                wireEdges += meets ? meets : 1;
            else
                faceEdges += meets ? meets : 1;
        }
        // The order of the tests matters: the last part of the manifold test, wireEdges == 0,
        // relies on the empty case being taken here. One closed wire edge counts 2 and is
        // manifold, three wire ends are non-manifold, and so is one wire end together with two
        // face edge ends.
        if (wireEdges + faceEdges == 0)
            *type = GM_VERTEX_type_acorn;
        else if (wireEdges == 1 && faceEdges == 0)
            *type = GM_VERTEX_type_wire_end;
        else if ((wireEdges == 2 && faceEdges == 0) || wireEdges == 0)
            *type = GM_VERTEX_type_manifold;
        else
            *type = GM_VERTEX_type_non_manifold;
        return GM_ERR_OK;
    });
}
// Faces are reached through the fins of the edges at the vertex, so a vertex with only wire edges,
// or none, gives an empty list.
int GM_VERTEX_ask_faces(GM_tag_t vertex, int* n, GM_tag_t** out) {
    return withNode(vertex, GM_CLASS_vertex, [&](const BodyTopology& t, const TNode& v) -> int {
        std::vector<int> faces;
        for (int e : v.edges)
            for (int f : t.node(e)->fins) addUnique(faces, t.node(f)->face);
        return listOut(faces, n, out);
    });
}
// The point entity of a vertex is made when it is first asked for and then kept in the vertex's
// members, so later calls answer the same tag.
int GM_VERTEX_ask_point(GM_tag_t vertex, GM_tag_t* point) {
    if (!point) return GM_ERR_bad_argument;
    return withNode(vertex, GM_CLASS_vertex, [&](const BodyTopology&, const TNode& v) -> int {
        if (vertexIsPending(vertex, point)) return GM_ERR_OK;  // detached (0) or attached, not yet placed
        const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v.shape));
        const Entity* e = find(vertex);
        if (!e->members.empty()) {
            const int pt = e->members.front();
            const Entity* pe = find(pt);
            // With a tolerance of 0 any shift counts as a move; mut is called only when the
            // coordinates really differ.
            if (pe && pe->point.IsEqual(p, 0.0)) {
                *point = pt;
                return GM_ERR_OK;
            }
            if (pe) mut(pt)->point = p;  // the vertex moved: the point follows
            // The tag survives a move of the vertex, so a point tag handed out earlier stays
            // valid. If the remembered tag no longer finds an entity, the code goes on to make a
            // new point.
            if (pe) {
                *point = pt;
                return GM_ERR_OK;
            }
        }
        // An enquiry: the point entity it makes is no change of the model.
        Partition& part = session().partitions[e->partition];
        // Read before create and mut and written back after both, so whatever they do to the flag
        // is undone, while an earlier change of the partition stays recorded.
        const bool changed = part.changed;
        Entity* pe = create(GM_CLASS_point, e->partition);
        pe->point = p;
        pe->owner = vertex;
        const int pt = pe->tag;
        // The point names the vertex as owner and the vertex names the point as member. The whole
        // list is replaced, so a tag that no longer finds an entity goes with it.
        mut(vertex)->members = {pt};
        part.changed = changed;
        *point = pt;
        return GM_ERR_OK;
    });
}
int GM_VERTEX_ask_precision(GM_tag_t vertex, double* precision) {
    if (!precision) return GM_ERR_bad_argument;
    return withNode(vertex, GM_CLASS_vertex, [&](const BodyTopology&, const TNode& v) -> int {
        *precision = reported(BRep_Tool::Tolerance(TopoDS::Vertex(v.shape)));
        return GM_ERR_OK;
    });
}

int GM_BODY_ask_loosest_precision(GM_tag_t body, double* precision) {
    if (!precision) return GM_ERR_bad_argument;
    return withBody(body, [&](const BodyTopology& t) -> int {
        // What GM_EDGE_ask_precision and GM_VERTEX_ask_precision answer, in
        // one pass over the body's own lists; over the walk of its shape
        // where it has one (the same model edges and vertices, without a
        // look-up of each record). Measured at every ask: tolerances of a
        // body's shapes can change in place (body_figures.h).
        double loosest = 0.0;
        // Infinities and NaN are passed over, so one such tolerance cannot become the answer. The
        // maximum starts at 0, which is what a body without edges and vertices answers.
        auto take = [&loosest](double p) {
            if (std::isfinite(p)) loosest = std::max(loosest, p);
        };
        // Starts again from 0, so it does not inherit the maximum found over the walk. It also
        // overwrites loosest, so the walk's result has to be stored before this is called.
        auto overLists = [&] {
            loosest = 0.0;
            for (int tag : t.edges)
                if (const TNode* n = t.node(tag); n && n->cls == GM_CLASS_edge)
                    take(reported(BRep_Tool::Tolerance(TopoDS::Edge(n->shape))));
            for (int tag : t.vertices)
                if (const TNode* n = t.node(tag); n && n->cls == GM_CLASS_vertex)
                    take(reported(BRep_Tool::Tolerance(TopoDS::Vertex(n->shape))));
            return loosest;
        };
        // The copied pointer keeps the walk alive until the loops below have finished.
        const std::shared_ptr<const ShapeWalk> walk = t.walk;
        if (!walk || bodyFiguresMode() == 0) {
            *precision = overLists();
            return GM_ERR_OK;
        }
        // i runs beside the shapes to find each one's tag, and it advances for untagged shapes
        // too; skipping the increment there would shift each later tag. Shapes with tag 0 are left
        // out of the maximum.
        size_t i = 0;
        for (const TopoDS_Shape& e : walk->edges)
            if (walk->edgeTag[i++]) take(reported(BRep_Tool::Tolerance(TopoDS::Edge(e))));
        i = 0;
        for (const TopoDS_Shape& v : walk->verts)
            if (walk->vertTag[i++]) take(reported(BRep_Tool::Tolerance(TopoDS::Vertex(v))));
        *precision = loosest;
        // Mode 2 measures both ways and compares. A difference is counted and printed, but the
        // caller still gets the walk's figure and GM_ERR_OK.
        if (bodyFiguresMode() == 2) {
            const double lists = overLists();
            // The comparison is bit for bit: both maxima are meant to come from the same
            // tolerances, so no rounding allowance is needed.
            if (std::memcmp(&lists, precision, sizeof lists) != 0) {
                ++bodyFiguresCounts().mismatches;
                std::fprintf(stderr, "gmk: the loosest precision of body %d over its walk differs from its lists'\n",
                             body);
            }
        }
        return GM_ERR_OK;
    });
}

// ---- geometry and topology ----

int GM_CURVE_ask_edges(GM_tag_t curve, int* n, GM_tag_t** out) {
    if (!n) return GM_ERR_bad_argument;
    const Entity* c = find(curve);
    if (!c) return GM_ERR_bad_tag;
    if (c->cls < 3001 || c->cls > 3010) return GM_ERR_wrong_class;
    std::vector<int> edges;
    // A curve has a single owner, so the list holds one edge at most. The link has to hold both
    // ways: the owner must be an edge and its node must name this curve. A free curve gives an
    // empty list and GM_ERR_OK.
    if (c->owner) {
        const Entity* o = find(c->owner);
        const TNode* on = (o && o->cls == GM_CLASS_edge) ? nodeOf(c->owner) : nullptr;
        if (on && on->geom == curve) edges.push_back(c->owner);
    }
    return listOut(edges, n, out);
}

int GM_SURF_ask_faces(GM_tag_t surf, int* n, GM_tag_t** out) {
    if (!n) return GM_ERR_bad_argument;
    const Entity* s = find(surf);
    if (!s) return GM_ERR_bad_tag;
    if (!GM_CLASS_is_surface(s->cls)) return GM_ERR_wrong_class;
    std::vector<int> faces;
    // Same two-way check as in GM_CURVE_ask_edges, with a face as owner.
    if (s->owner) {
        const Entity* o = find(s->owner);
        const TNode* on = (o && o->cls == GM_CLASS_face) ? nodeOf(s->owner) : nullptr;
        if (on && on->geom == surf) faces.push_back(s->owner);
    }
    return listOut(faces, n, out);
}

int GM_TOPOL_detach_geom(int n_topols, const GM_tag_t* topols) {
    if (n_topols < 0 || (n_topols > 0 && !topols)) return GM_ERR_bad_argument;
    // All tags are checked before the first is touched, so a bad tag or a wrong class anywhere in
    // the list leaves the model as it was.
    for (int i = 0; i < n_topols; ++i) {
        const Entity* e = find(topols[i]);
        if (!e) return GM_ERR_bad_tag;
        if (e->cls != GM_CLASS_edge && e->cls != GM_CLASS_face) return GM_ERR_wrong_class;
    }
    GM_GUARD_BEGIN
    for (int i = 0; i < n_topols; ++i) {
        const TNode* n = nodeOf(topols[i]);
        if (!n) continue;
        const int g = geomOf(*n);
        // Nothing attached is not an error. It also covers a tag given twice: the first round
        // cleared the owner, so geomOf answers 0 in the second.
        if (!g) continue;
        Entity* ge = mut(g);
        // This is the step that detaches: the node keeps its geom tag, but geomOf no longer
        // accepts it once the owner is gone.
        ge->owner = 0;
        ge->geomSource.Nullify();
        // a detached geometry is free: it owns a copy of its own
        if (!ge->curve.IsNull()) ge->curve = Handle(Geom_Curve)::DownCast(ge->curve->Copy());
        if (!ge->surface.IsNull()) ge->surface = Handle(Geom_Surface)::DownCast(ge->surface->Copy());
        // No edge or face owns the geometry any longer, so it is entered among the geometries of
        // its partition.
        session().partitions[ge->partition].geoms.add(g);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
