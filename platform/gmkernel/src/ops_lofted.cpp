// The loft through profile bodies (GM_BODY_make_lofted_body): each profile
// becomes one wire ordered from its start vertex, the vertex matches turn
// and direct the next profile, OCCT's ThruSections makes the lateral faces,
// end sheets are copied and sewn on as caps, and the result is a new body
// with one tracking record per face.
//
// How OCCT's outcomes become loft statuses:
//
// | outcome                                                 | status                  |
// |---------------------------------------------------------|-------------------------|
// | lofted, valid                                           | GM_LOFT_ok 21550        |
// | ThruSections not done, exception while building         | GM_LOFT_failed 21551    |
// | guides, end conditions, clamp records, periodic loft    | GM_LOFT_unsupported 21552 |
// | a profile is no single chain, a point inside the loft   | GM_LOFT_bad_profile 21553 |
// | BRepCheck_Analyzer rejects the result                   | GM_LOFT_invalid_result 21554 |
// | a match is off its profiles, crossing or inconsistent   | GM_LOFT_bad_matches 21555 |
// | matched profiles of unequal edge counts                 | GM_LOFT_match_counts 21556 |
// | the caps do not sew to the lateral faces into one shell | GM_LOFT_caps_failed 21557 |
#include "gmkernel/gm.h"
#include "gmkernel/gm_ops.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_UniformAbscissa.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <Geom_Surface.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

using namespace gmk;
using namespace gmk::ops;

namespace {

// One profile as the loft takes it.
struct Profile {
    int body = 0;
    bool point = false;
    bool closed = false;
    TopoDS_Vertex vertex;                 // a point profile
    std::vector<TopoDS_Edge> edges;       // in loop order from the start vertex
    std::vector<TopoDS_Vertex> vertices;  // vertices[k]: the start of edges[k] (closed: edges.size() entries)
    std::vector<TopoDS_Shape> faces;      // the faces of a sheet profile (its cap)
};

// The single chain of the edges as a wire, null when they are not one chain.
TopoDS_Wire chainOf(const std::vector<TopoDS_Shape>& edges) {
    Handle(TopTools_HSequenceOfShape) seq = new TopTools_HSequenceOfShape, wires;
    for (const TopoDS_Shape& e : edges) seq->Append(e);
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(seq, Precision::Confusion(), Standard_False, wires);
    if (wires.IsNull() || wires->Length() != 1) return TopoDS_Wire();
    return TopoDS::Wire(wires->Value(1));
}

// The edges and their start vertices along the wire.
void walk(const TopoDS_Wire& w, std::vector<TopoDS_Edge>& edges, std::vector<TopoDS_Vertex>& starts) {
    for (BRepTools_WireExplorer x(w); x.More(); x.Next()) {
        edges.push_back(x.Current());
        starts.push_back(x.CurrentVertex());
    }
}

// Reverses the order (and direction) of the walk of an open or closed loop:
// the start vertex stays first.
void reverseWalk(Profile& p) {
    const size_t m = p.edges.size();
    if (m == 0) return;
    std::vector<TopoDS_Edge> e;
    std::vector<TopoDS_Vertex> v;
    if (p.closed) {
        v.push_back(p.vertices[0]);
        for (size_t k = m; k-- > 0;) e.push_back(TopoDS::Edge(p.edges[k].Reversed()));
        for (size_t k = m - 1; k >= 1; --k) v.push_back(p.vertices[k]);
    } else {
        // open: the walk starts at the other end
        TopoDS_Vertex first, last;
        TopExp::Vertices(p.edges.back(), first, last, Standard_True);
        v.push_back(last);
        for (size_t k = m; k-- > 0;) {
            e.push_back(TopoDS::Edge(p.edges[k].Reversed()));
            if (k > 0) v.push_back(p.vertices[k]);
        }
    }
    p.edges = std::move(e);
    p.vertices = std::move(v);
}

// Turns a closed walk so that it starts at edge k.
void rotateWalk(Profile& p, size_t k) {
    if (!p.closed || k == 0 || p.edges.empty()) return;
    std::rotate(p.edges.begin(), p.edges.begin() + (std::ptrdiff_t)k, p.edges.end());
    std::rotate(p.vertices.begin(), p.vertices.begin() + (std::ptrdiff_t)k, p.vertices.end());
}

int indexOf(const Profile& p, const TopoDS_Shape& v) {
    for (size_t k = 0; k < p.vertices.size(); ++k)
        if (p.vertices[k].IsSame(v)) return (int)k;
    if (!p.closed && !p.edges.empty()) {
        TopoDS_Vertex a, b;
        TopExp::Vertices(p.edges.back(), a, b, Standard_True);
        if (b.IsSame(v)) return (int)p.edges.size();
    }
    return -1;
}

// Reads one profile; GM_LOFT_ok or a failure status (*err a kernel error).
int readProfile(int body, int start, Profile& p, int* err) {
    p.body = body;
    TopoDS_Shape s;
    if ((*err = bodyShape(body, s)) != GM_ERR_OK) return GM_LOFT_failed;
    std::vector<TopoDS_Shape> edges;
    if (hasFace(s)) {
        for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next()) p.faces.push_back(f.Current());
        ShapeAnalysis_FreeBounds fb(s, Precision::Confusion());
        const TopoDS_Compound closedBounds = fb.GetClosedWires();
        for (TopExp_Explorer w(closedBounds, TopAbs_WIRE); w.More(); w.Next()) {
            if (!edges.empty()) return GM_LOFT_bad_profile;  // several boundary loops
            for (TopExp_Explorer e(w.Current(), TopAbs_EDGE); e.More(); e.Next()) {
                // the boundary's own edges (free bounds may hand out copies)
                const int tag = tagOf(body, e.Current());
                TopoDS_Shape own;
                if (!tag || shapeOf(tag, own)) return GM_LOFT_bad_profile;
                edges.push_back(own);
            }
        }
    } else {
        for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) edges.push_back(e.Current());
    }
    if (edges.empty()) {
        TopTools_IndexedMapOfShape vs;
        TopExp::MapShapes(s, TopAbs_VERTEX, vs);
        if (vs.Extent() != 1) return GM_LOFT_bad_profile;
        p.point = true;
        p.vertex = TopoDS::Vertex(vs(1));
        return GM_LOFT_ok;
    }
    const TopoDS_Wire w = chainOf(edges);
    if (w.IsNull()) return GM_LOFT_bad_profile;
    p.closed = BRep_Tool::IsClosed(w) == Standard_True;
    walk(w, p.edges, p.vertices);
    if (p.edges.size() != edges.size()) return GM_LOFT_bad_profile;
    if (start) {
        TopoDS_Shape sv;
        if (checkClass(start, GM_CLASS_vertex) || bodyOf(start) != body || shapeOf(start, sv))
            return GM_LOFT_bad_profile;
        const int k = indexOf(p, sv);
        if (k < 0) return GM_LOFT_bad_profile;
        if (p.closed)
            rotateWalk(p, (size_t)k);
        else if (k != 0) {
            if ((size_t)k != p.edges.size()) return GM_LOFT_bad_profile;  // an open profile starts at an end
            reverseWalk(p);
        }
    }
    return GM_LOFT_ok;
}

// Points along the walk (for the loop's sense).
std::vector<gp_Pnt> samples(const Profile& p) {
    std::vector<gp_Pnt> pts;
    for (const TopoDS_Edge& e : p.edges) {
        BRepAdaptor_Curve c(e);
        const double a = c.FirstParameter(), b = c.LastParameter();
        for (int k = 0; k < 8; ++k) {
            double t = a + (b - a) * k / 8.0;
            if (e.Orientation() == TopAbs_REVERSED) t = b - (b - a) * k / 8.0;
            pts.push_back(c.Value(t));
        }
    }
    return pts;
}

// The Newell normal of the loop (zero for a point or a straight chain).
gp_Vec loopNormal(const Profile& p) {
    const std::vector<gp_Pnt> pts = samples(p);
    gp_XYZ c(0, 0, 0), n(0, 0, 0);
    for (const gp_Pnt& q : pts) c += q.XYZ();
    if (!pts.empty()) c /= (double)pts.size();
    for (size_t i = 0; i < pts.size(); ++i) {
        const gp_XYZ a = pts[i].XYZ() - c, b = pts[(i + 1) % pts.size()].XYZ() - c;
        n += a.Crossed(b);
    }
    return gp_Vec(n);
}

// The direction from the start to the end of an open walk.
gp_Vec chordOf(const Profile& p) {
    const std::vector<gp_Pnt> pts = samples(p);
    if (pts.size() < 2) return gp_Vec(0, 0, 0);
    TopoDS_Vertex a, b;
    TopExp::Vertices(p.edges.back(), a, b, Standard_True);
    return gp_Vec(pts.front(), BRep_Tool::Pnt(b));
}

// Applies the matches between profiles i and i + 1 to profile i + 1: it is
// turned (and reversed when the matches run against it) so that its walk
// follows profile i's. GM_LOFT_ok or a match failure.
int applyMatch(const Profile& a, Profile& b, const GM_BODY_vertex_match_t& match) {
    if (a.point || b.point) return GM_LOFT_ok;  // a point joins every vertex
    if (match.n_pairs < 1 || !match.pairs) return GM_LOFT_bad_matches;
    if (a.edges.size() != b.edges.size() || a.closed != b.closed) return GM_LOFT_match_counts;
    const int m = (int)a.edges.size();
    std::vector<std::pair<int, int>> idx;
    for (int k = 0; k < match.n_pairs; ++k) {
        TopoDS_Shape va, vb;
        if (shapeOf(match.pairs[2 * k], va) || shapeOf(match.pairs[2 * k + 1], vb)) return GM_LOFT_bad_matches;
        const int ia = indexOf(a, va), ib = indexOf(b, vb);
        if (ia < 0 || ib < 0) return GM_LOFT_bad_matches;
        idx.emplace_back(ia, ib);
    }
    if (!b.closed) {
        bool forward = true, backward = true;
        for (auto [ia, ib] : idx) {
            forward = forward && ia == ib;
            backward = backward && ia == m - ib;
        }
        if (forward) return GM_LOFT_ok;
        if (backward) {
            reverseWalk(b);
            return GM_LOFT_ok;
        }
        return GM_LOFT_bad_matches;
    }
    // closed: one turn r with ib = ia + r (forward) or ib = r - ia (reversed)
    auto mod = [m](int x) { return ((x % m) + m) % m; };
    const int rf = mod(idx[0].second - idx[0].first), rb = mod(idx[0].second + idx[0].first);
    bool forward = true, backward = true;
    for (auto [ia, ib] : idx) {
        forward = forward && mod(ib - ia) == rf;
        backward = backward && mod(ib + ia) == rb;
    }
    if (forward) {
        rotateWalk(b, (size_t)rf);
        return GM_LOFT_ok;
    }
    if (backward) {
        // after turning b to start at vertex rb and reversing it, its
        // vertex at walk position k is the old vertex rb - k
        rotateWalk(b, (size_t)rb);
        reverseWalk(b);
        return GM_LOFT_ok;
    }
    return GM_LOFT_bad_matches;
}

TopoDS_Wire wireOf(const Profile& p) {
    BRepBuilderAPI_MakeWire mw;
    for (const TopoDS_Edge& e : p.edges) mw.Add(e);
    if (!mw.IsDone()) return TopoDS_Wire();
    return mw.Wire();
}

void freeTracks(GM_BODY_tracking_t* t, int n) {
    if (!t) return;
    for (int i = 0; i < n; ++i) {
        if (t[i].sources) GM_MEMORY_free(t[i].sources);
        if (t[i].products) GM_MEMORY_free(t[i].products);
    }
    GM_MEMORY_free(t);
}

struct Track {
    int kind;
    std::vector<int> sources;
    int product;
};

int handOutTracks(const std::vector<Track>& tracks, GM_BODY_make_lofted_body_r_t* r) {
    GM_BODY_tracking_t* t = nullptr;
    if (int err = allocArray((std::ptrdiff_t)tracks.size(), &t)) return err;
    if (t) std::memset(t, 0, sizeof(*t) * tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        t[i].track = tracks[i].kind;
        const std::vector<int> product{tracks[i].product};
        if (handOutVec(tracks[i].sources, &t[i].n_sources, &t[i].sources) ||
            handOutVec(product, &t[i].n_products, &t[i].products)) {
            freeTracks(t, (int)tracks.size());
            return GM_ERR_general;
        }
    }
    r->n_tracks = (int)tracks.size();
    r->tracks = t;
    return GM_ERR_OK;
}

bool constrained(const GM_BODY_make_lofted_body_o_t& o) {
    auto endGiven = [](const GM_BODY_loft_end_t& e) {
        return e.derivative != 0 && e.derivative != GM_LOFT_derivative_none;
    };
    return o.n_guides > 0 || o.n_clamps > 0 || o.periodic == GM_LOFT_periodic_yes || endGiven(o.start) ||
           endGiven(o.end);
}

// The loft itself, on profiles already read; sets r->status (and the body
// and tracks on success).
int loftProfiles(const std::vector<Profile>& ps, double tolerance, GM_BODY_make_lofted_body_r_t* r) {
    const int n = (int)ps.size();
    const bool allEqual = std::all_of(ps.begin(), ps.end(), [&](const Profile& p) {
        return p.point || p.edges.size() == ps[ps[0].point ? 1 : 0].edges.size();
    });
    BRepOffsetAPI_ThruSections loft(Standard_False, Standard_False, 1e-6);
    // no smoothing: OCCT's smoothing of the approximation costs seconds
    // for ten sections and changes nothing the interpolation needs
    loft.SetParType(Approx_ChordLength);
    loft.CheckCompatibility(allEqual ? Standard_False : Standard_True);
    for (const Profile& p : ps) {
        if (p.point) {
            loft.AddVertex(p.vertex);
            continue;
        }
        const TopoDS_Wire w = wireOf(p);
        if (w.IsNull()) {
            r->status = GM_LOFT_bad_profile;
            r->failure_entity = p.body;
            return GM_ERR_OK;
        }
        loft.AddWire(w);
    }
    try {
        loft.Build();
    } catch (const Standard_Failure&) {
        r->status = GM_LOFT_failed;
        return GM_ERR_OK;
    }
    if (!loft.IsDone() || loft.Shape().IsNull()) {
        r->status = GM_LOFT_failed;
        return GM_ERR_OK;
    }
    // lateral faces and the profile edges of their columns: column k is
    // made from edge k of every profile when they were matched edge for
    // edge; else each profile edge names the faces OCCT generated from it
    std::vector<TopoDS_Shape> lateral;
    std::vector<std::vector<int>> sources;
    auto note = [&](const TopoDS_Shape& f, int source) {
        if (f.IsNull() || f.ShapeType() != TopAbs_FACE) return;
        size_t k = 0;
        while (k < lateral.size() && !lateral[k].IsSame(f)) ++k;
        if (k == lateral.size()) {
            lateral.push_back(f);
            sources.emplace_back();
        }
        if (std::find(sources[k].begin(), sources[k].end(), source) == sources[k].end()) sources[k].push_back(source);
    };
    const Profile* first = nullptr;
    for (const Profile& p : ps)
        if (!p.point) {
            first = &p;
            break;
        }
    if (allEqual && first) {
        for (size_t k = 0; k < first->edges.size(); ++k) {
            TopoDS_Shape f;
            try {
                f = loft.GeneratedFace(first->edges[k]);
            } catch (const Standard_Failure&) {
                continue;
            }
            for (const Profile& p : ps)
                if (!p.point) note(f, tagOf(p.body, p.edges[k]));
        }
    } else {
        for (const Profile& p : ps)
            for (const TopoDS_Edge& e : p.edges) {
                try {
                    for (const TopoDS_Shape& f : loft.Generated(e)) note(f, tagOf(p.body, e));
                } catch (const Standard_Failure&) {
                }
            }
    }
    // caps: copies of the end sheets' faces, sewn to the sides
    std::vector<std::pair<TopoDS_Shape, int>> caps;  // copy, original face tag
    for (int end : {0, n - 1}) {
        if (ps[end].faces.empty()) continue;
        for (const TopoDS_Shape& f : ps[end].faces) {
            BRepBuilderAPI_Copy cp(f, Standard_True, Standard_False);
            caps.emplace_back(cp.Shape(), tagOf(ps[end].body, f));
        }
    }
    TopoDS_Shape result = loft.Shape();
    if (!caps.empty()) {
        BRepBuilderAPI_Sewing sew(std::max(tolerance, 1e-6));
        sew.Add(result);
        for (auto& c : caps) sew.Add(c.first);
        sew.Perform();
        TopoDS_Shape sewn = sew.SewedShape();
        TopTools_IndexedMapOfShape shells;
        TopExp::MapShapes(sewn, TopAbs_SHELL, shells);
        if (shells.Extent() != 1) {
            r->status = GM_LOFT_caps_failed;
            return GM_ERR_OK;
        }
        TopoDS_Shell shell = TopoDS::Shell(shells(1));
        if (BRep_Tool::IsClosed(shell)) {
            BRepBuilderAPI_MakeSolid ms(shell);
            if (!ms.IsDone()) {
                r->status = GM_LOFT_caps_failed;
                return GM_ERR_OK;
            }
            TopoDS_Solid solid = ms.Solid();
            BRepLib::OrientClosedSolid(solid);
            result = solid;
        } else {
            result = shell;
        }
    }
    // the body gets its own topology (sharing the surfaces, by which its
    // faces are known again: sewing and copying keep every face's surface)
    BRepBuilderAPI_Copy copier(result, Standard_False, Standard_False);
    const TopoDS_Shape own = copier.Shape();
    if (!isValidShape(own)) {
        r->status = GM_LOFT_invalid_result;
        return GM_ERR_OK;
    }
    const int body = newBody(own);
    if (!body) return GM_ERR_general;
    std::map<const Geom_Surface*, size_t> lateralOf, capOf;
    for (size_t k = 0; k < lateral.size(); ++k)
        lateralOf[BRep_Tool::Surface(TopoDS::Face(lateral[k])).get()] = k;
    for (size_t k = 0; k < caps.size(); ++k) capOf[BRep_Tool::Surface(TopoDS::Face(caps[k].first)).get()] = k;
    std::vector<Track> tracks;
    for (TopExp_Explorer f(own, TopAbs_FACE); f.More(); f.Next()) {
        const Geom_Surface* s = BRep_Tool::Surface(TopoDS::Face(f.Current())).get();
        const int tag = tagOf(body, f.Current());
        if (auto it = lateralOf.find(s); it != lateralOf.end())
            tracks.push_back(Track{GM_LOFT_track_lateral, sources[it->second], tag});
        else if (auto ct = capOf.find(s); ct != capOf.end())
            tracks.push_back(Track{GM_LOFT_track_cap, {caps[ct->second].second}, tag});
    }
    if (int err = handOutTracks(tracks, r)) {
        GM_tag_t b = body;
        GM_ENTITY_delete(1, &b);
        return err;
    }
    r->body = body;
    r->status = GM_LOFT_ok;
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

int GM_BODY_make_lofted_body(int n_profiles, const GM_tag_t* profiles, const GM_tag_t* start_vertices,
                             const GM_BODY_make_lofted_body_o_t* options, GM_BODY_make_lofted_body_r_t* results) {
    if (!results) return GM_ERR_bad_argument;
    std::memset(results, 0, sizeof(*results));
    results->status = GM_LOFT_failed;
    if (n_profiles < 2 || !profiles || !options || options->o_t_version < 1) return GM_ERR_bad_argument;
    if (!std::isfinite(options->tolerance) || options->tolerance < 0 || options->tolerance > 1.0)
        return GM_ERR_bad_argument;
    if (options->n_guides < 0 || options->n_clamps < 0 || options->vertex_matches.n_matches < 0 ||
        (options->vertex_matches.n_matches > 0 && !options->vertex_matches.matches))
        return GM_ERR_bad_argument;
    for (int i = 0; i < n_profiles; ++i)
        if (int st = checkClass(profiles[i], GM_CLASS_body)) return st;
    if (int st = samePartition(profiles[0], n_profiles - 1, profiles + 1)) return st;
    GM_GUARD_BEGIN
    if (constrained(*options)) {
        results->status = GM_LOFT_unsupported;
        return GM_ERR_OK;
    }
    std::vector<Profile> ps((size_t)n_profiles);
    for (int i = 0; i < n_profiles; ++i) {
        int err = GM_ERR_OK;
        const int st = readProfile(profiles[i], start_vertices ? start_vertices[i] : 0, ps[(size_t)i], &err);
        if (err) return err;
        if (st != GM_LOFT_ok || (ps[(size_t)i].point && i > 0 && i < n_profiles - 1) ||
            (ps[(size_t)i].point && n_profiles == 2 && ps[0].point && ps[1].point)) {
            results->status = GM_LOFT_bad_profile;
            results->failure_entity = profiles[i];
            return GM_ERR_OK;
        }
    }
    // every profile follows the one before it: by the matches, else by sense
    for (int i = 0; i + 1 < n_profiles; ++i) {
        Profile& a = ps[(size_t)i];
        Profile& b = ps[(size_t)i + 1];
        const GM_BODY_vertex_match_t* match = nullptr;
        for (int k = 0; k < options->vertex_matches.n_matches; ++k)
            if (options->vertex_matches.matches[k].body == a.body) match = &options->vertex_matches.matches[k];
        if (match) {
            const int st = applyMatch(a, b, *match);
            if (st != GM_LOFT_ok) {
                results->status = st;
                results->failure_entity = b.body;
                return GM_ERR_OK;
            }
            continue;
        }
        if (a.point || b.point) continue;
        if (a.closed && b.closed) {
            if (loopNormal(a).Dot(loopNormal(b)) < 0) {
                reverseWalk(b);
            }
        } else if (!a.closed && !b.closed) {
            if (chordOf(a).Dot(chordOf(b)) < 0) reverseWalk(b);
        }
    }
    return loftProfiles(ps, options->tolerance, results);
    GM_GUARD_END
}

int GM_BODY_make_lofted_body_r_f(GM_BODY_make_lofted_body_r_t* results) {
    if (!results) return GM_ERR_bad_argument;
    freeTracks(results->tracks, results->n_tracks);
    results->tracks = nullptr;
    results->n_tracks = 0;
    return GM_ERR_OK;
}

}  // extern "C"
