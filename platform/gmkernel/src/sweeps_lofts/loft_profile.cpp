// Profiles of the loft and of the multi-profile sweep (loft_profile.h).
#include "loft_profile.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <BRep_Builder.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <GeomConvert.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "gmkernel/gm.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"

namespace gmk::ops::loftp {

// The single chain of the edges as a wire, null when they are not one chain.
TopoDS_Wire chainOf(const std::vector<TopoDS_Shape>& edges) {
    Handle(TopTools_HSequenceOfShape) seq = new TopTools_HSequenceOfShape, wires;
    for (const TopoDS_Shape& e : edges) seq->Append(e);
    // Passing false for sharing lets edges join wherever their ends meet within the tolerance,
    // even when they have no common vertex. Two separate chains give two wires and so a null
    // result.
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(seq, Precision::Confusion(), Standard_False, wires);
    if (wires.IsNull() || wires->Length() != 1) return TopoDS_Wire();
    return TopoDS::Wire(wires->Value(1));
}

// The edges and their start vertices along the wire.
void walk(const TopoDS_Wire& w, std::vector<TopoDS_Edge>& edges, std::vector<TopoDS_Vertex>& starts) {
    // The explorer follows the connections, not the storage order, so starts[k] is the vertex
    // where edges[k] begins. On an open wire the far end of the last edge gets no entry. The
    // explorer stops where it finds no next edge, so a caller must compare counts to know that the
    // whole wire was walked.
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
        // With four edges the walk e0 e1 e2 e3 from v0 v1 v2 v3 becomes e3 e2 e1 e0, each flipped,
        // from v0 v3 v2 v1. Vertex k thus stays the start of edge k, the rule every other walk
        // function relies on.
        v.push_back(p.vertices[0]);
        for (size_t k = m; k-- > 0;) e.push_back(TopoDS::Edge(p.edges[k].Reversed()));
        for (size_t k = m - 1; k >= 1; --k) v.push_back(p.vertices[k]);
    } else {
        // open: the walk starts at the other end
        TopoDS_Vertex first, last;
        // The last argument takes the edge's orientation into account, so `last` is the end of the
        // walk even when the edge is used reversed. That end is not in p.vertices and has to be
        // fetched here; the old start vertex drops out of the list and becomes the new unlisted
        // end.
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
    // An open walk is left as it is, since it can only start at an end. Edges and vertices are
    // turned by the same k, which keeps each vertex at the start of its edge; k must not exceed
    // the edge count.
    if (!p.closed || k == 0 || p.edges.empty()) return;
    std::rotate(p.edges.begin(), p.edges.begin() + (std::ptrdiff_t)k, p.edges.end());
    std::rotate(p.vertices.begin(), p.vertices.begin() + (std::ptrdiff_t)k, p.vertices.end());
}

// Position of a vertex along the walk, compared without regard to orientation, or -1 when it is
// not on it. An open walk of m edges also answers m for its far end, so its indices run from 0 to
// m, while those of a closed walk stop at m - 1.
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
    // A body with faces is profiled by its free boundary, one without by its edges. If neither
    // gives an edge, a single vertex makes a point profile and anything else is refused.
    if (hasFace(s)) {
        for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next()) p.faces.push_back(f.Current());
        ShapeAnalysis_FreeBounds fb(s, Precision::Confusion());
        const TopoDS_Compound closedBounds = fb.GetClosedWires();
        for (TopExp_Explorer w(closedBounds, TopAbs_WIRE); w.More(); w.Next()) {
            // Edges left by an earlier wire mean this is a second loop, as on a sheet with a hole,
            // and one walk cannot hold both.
            if (!edges.empty()) return GM_LOFT_bad_profile;  // several boundary loops
            for (TopExp_Explorer e(w.Current(), TopAbs_EDGE); e.More(); e.Next()) {
                // the boundary's own edges (free bounds may hand out copies)
                const int tag = tagOf(body, e.Current());
                TopoDS_Shape own;
                // Going through the tag back to the shape gives the edge the body itself holds, so
                // later tag lookups and vertex comparisons find it. An edge without a tag fails
                // the whole profile.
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
    // A shorter walk means the explorer could not pass through every edge; going on would silently
    // drop part of the profile.
    if (p.edges.size() != edges.size()) return GM_LOFT_bad_profile;
    if (start) {
        TopoDS_Shape sv;
        if (checkClass(start, GM_CLASS_vertex) || bodyOf(start) != body || shapeOf(start, sv))
            return GM_LOFT_bad_profile;
        // In a closed walk any vertex may become the start. In an open one of three edges only 0
        // (nothing to do) and 3 (reverse the walk) are accepted; 1 and 2 lie inside it.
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
        // Each edge gives its start and seven inner points, but not its end, because the next edge
        // begins there. The end of an open walk is therefore missing from the result.
        for (int k = 0; k < 8; ++k) {
            double t = a + (b - a) * k / 8.0;
            // The curve ignores the edge's orientation, so a reversed edge is sampled from its
            // last parameter down to keep the points in walk order.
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
        // The modulo joins the last point to the first. The sum points along the axis the loop
        // turns about by the right-hand rule, with twice the enclosed area as its length: a unit
        // square walked anticlockwise in the XY plane gives (0, 0, 2). Measuring from the centroid
        // keeps the products small for loops far from the origin.
        const gp_XYZ a = pts[i].XYZ() - c, b = pts[(i + 1) % pts.size()].XYZ() - c;
        n += a.Crossed(b);
    }
    return gp_Vec(n);
}

// The direction from the start to the end of an open walk.
gp_Vec chordOf(const Profile& p) {
    const std::vector<gp_Pnt> pts = samples(p);
    // Also the guard for a profile with no edges, for which edges.back() below would be undefined.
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
    // Only a turn or a reversal is applied here, never a split, so both walks must already have
    // equal edge counts and be both open or both closed.
    if (a.edges.size() != b.edges.size() || a.closed != b.closed) return GM_LOFT_match_counts;
    const int m = (int)a.edges.size();
    std::vector<std::pair<int, int>> idx;
    for (int k = 0; k < match.n_pairs; ++k) {
        TopoDS_Shape va, vb;
        // The pairs lie flat in the array: entry 2k is a vertex of profile a, entry 2k + 1 its
        // partner on b.
        if (shapeOf(match.pairs[2 * k], va) || shapeOf(match.pairs[2 * k + 1], vb)) return GM_LOFT_bad_matches;
        const int ia = indexOf(a, va), ib = indexOf(b, vb);
        if (ia < 0 || ib < 0) return GM_LOFT_bad_matches;
        idx.emplace_back(ia, ib);
    }
    if (!b.closed) {
        bool forward = true, backward = true;
        for (auto [ia, ib] : idx) {
            // Every pair has to agree on one sense. With m = 3, b's far end (3) against a's start
            // (0) fits the backward sense, since 0 = 3 - 3. Pairs that fit both senses leave b
            // unreversed because forward is tested first.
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
    // The first pair proposes both turns and the loop checks the others against them. With m = 4,
    // pairs (0,1) and (1,2) give rf = 1 and run forward; pairs (0,1) and (1,0) give rb = 1 and run
    // backward. A single pair fits both, and b then keeps its sense.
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

namespace {

// The walk's edge e split at the fractions of its length (ascending, inside
// (0, 1)) into pieces along the walk, from vertex `from` to vertex `to`.
bool splitAlongWalk(const TopoDS_Edge& e, const TopoDS_Vertex& from, const TopoDS_Vertex& to,
                    const std::vector<double>& fractions, std::vector<TopoDS_Edge>& pieces,
                    std::vector<TopoDS_Vertex>& starts) {
    double first = 0, last = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(e, first, last);
    if (curve.IsNull()) return false;
    const bool reversed = e.Orientation() == TopAbs_REVERSED;
    BRepAdaptor_Curve c(e);
    const double length = GCPnts_AbscissaPoint::Length(c);
    if (!(length > Precision::Confusion())) return false;
    // Parameters in walk order, so they fall rather than rise on a reversed edge.
    std::vector<double> at{reversed ? last : first};
    std::vector<TopoDS_Vertex> vs{from};
    for (double f : fractions) {
        // Each cut is measured from the start of the walk, not from the previous cut, so errors do
        // not add up. The negative sign makes the arc length run down the curve on a reversed
        // edge.
        GCPnts_AbscissaPoint ap(c, (reversed ? -1.0 : 1.0) * f * length, at.front());
        if (!ap.IsDone()) return false;
        at.push_back(ap.Parameter());
        // The one vertex made here ends a piece and starts the next, so the pieces stay
        // topologically joined.
        vs.push_back(BRepBuilderAPI_MakeVertex(curve->Value(ap.Parameter())).Vertex());
    }
    at.push_back(reversed ? first : last);
    vs.push_back(to);
    for (size_t i = 0; i + 1 < at.size(); ++i) {
        // An edge is built with rising parameters and its vertices in the same order. A piece that
        // runs down the curve is therefore built the other way round and then reversed, while its
        // recorded start remains vs[i].
        const bool forward = at[i] < at[i + 1];
        BRepBuilderAPI_MakeEdge me(curve, forward ? vs[i] : vs[i + 1], forward ? vs[i + 1] : vs[i],
                                   std::min(at[i], at[i + 1]), std::max(at[i], at[i + 1]));
        if (!me.IsDone()) return false;
        pieces.push_back(forward ? me.Edge() : TopoDS::Edge(me.Edge().Reversed()));
        starts.push_back(vs[i]);
    }
    return true;
}

double edgeLength(const TopoDS_Edge& e) {
    BRepAdaptor_Curve c(e);
    return GCPnts_AbscissaPoint::Length(c);
}

}  // namespace

// Pairs an open profile of m edges with a closed one by walking the open one out and back as a
// loop of 2m edges, then splitting closed edges until that loop has 2m as well and matched
// vertices share an index. Both profiles are changed only on success; `openFirst` tells which side
// of each pair belongs to the open one.
int applyOpenToClosedMatch(Profile& open, Profile& closed, const GM_BODY_vertex_match_t& match, bool openFirst) {
    if (match.n_pairs < 1 || !match.pairs || open.closed || !closed.closed || open.edges.empty() ||
        closed.edges.empty())
        return GM_LOFT_bad_matches;
    const int m = (int)open.edges.size(), c = (int)closed.edges.size(), loop = 2 * m;
    // (closed walk index, open vertex index), one pair per closed vertex
    std::map<int, int> pairs;
    for (int k = 0; k < match.n_pairs; ++k) {
        TopoDS_Shape va, vb;
        if (shapeOf(match.pairs[2 * k], va) || shapeOf(match.pairs[2 * k + 1], vb)) return GM_LOFT_bad_matches;
        const int io = indexOf(open, openFirst ? va : vb), ic = indexOf(closed, openFirst ? vb : va);
        if (io < 0 || ic < 0) return GM_LOFT_bad_matches;
        // Keyed by the closed vertex, which may meet only one open vertex; a repeated identical
        // pair is harmless. One open vertex may meet two closed ones, once on the way out and once
        // on the way back.
        auto [it, made] = pairs.emplace(ic, io);
        if (!made && it->second != io) return GM_LOFT_bad_matches;
    }
    // where an open vertex lies on the walk out (k) and back (2m - k)
    auto placesOf = [m, loop](int io) {
        std::vector<int> r{io};
        // The two ends are turning points and occur once. With m = 3 the loop has 6 places: vertex
        // 1 lies at 1 and 5, vertex 3 only at 3.
        if (io > 0 && io < m) r.push_back(loop - io);
        return r;
    };
    auto mod = [](int x, int n) { return ((x % n) + n) % n; };
    for (bool reversed : {false, true}) {
        // the pairs in the walk order of the closed profile in this sense
        std::vector<std::pair<int, int>> order;
        // Uses the numbering reverseWalk gives, where vertex 0 stays first: with c = 4, index 1
        // becomes 3.
        for (auto [ic, io] : pairs) order.emplace_back(reversed ? mod(c - ic, c) : ic, io);
        std::sort(order.begin(), order.end());
        const size_t n = order.size();
        for (size_t s = 0; s < n; ++s)
            for (int startPlace : placesOf(order[s].second)) {
                // each next pair at its nearest place further along the loop
                std::vector<int> place{0}, closedAt{0};
                bool fits = true;
                for (size_t j = 1; j < n && fits; ++j) {
                    const auto& q = order[(s + j) % n];
                    int best = -1;
                    for (int p : placesOf(q.second)) {
                        const int rel = mod(p - startPlace, loop);
                        // Places must rise strictly round the loop. With m = 3, a start at place 0
                        // and then open vertices 1, 3, 1, the places are 1, 3 and 5, as the second
                        // visit to vertex 1 can no longer use place 1. No place left means this
                        // start does not fit.
                        if (rel > place.back() && (best < 0 || rel < best)) best = rel;
                    }
                    fits = best > 0;
                    place.push_back(best);
                    closedAt.push_back(mod(q.first - order[s].first, c));
                }
                if (!fits) continue;
                place.push_back(loop);
                closedAt.push_back(c);
                // Closed edges can be split but not merged, so a span between two pairs must not
                // hold more closed edges than open ones.
                for (size_t j = 0; j < n && fits; ++j)
                    fits = closedAt[j + 1] - closedAt[j] <= place[j + 1] - place[j];
                if (!fits) continue;
                // the open walk out and back, from its vertex at startPlace
                std::vector<TopoDS_Edge> outAndBack;
                std::vector<TopoDS_Vertex> outAndBackStarts;
                const TopoDS_Vertex farEnd = TopExp::LastVertex(open.edges.back(), Standard_True);
                for (int k = 0; k < m; ++k) {
                    outAndBack.push_back(open.edges[(size_t)k]);
                    outAndBackStarts.push_back(open.vertices[(size_t)k]);
                }
                for (int k = m - 1; k >= 0; --k) {
                    outAndBack.push_back(TopoDS::Edge(open.edges[(size_t)k].Reversed()));
                    // A flipped edge k starts where it used to end. With m = 2 the starts are v0
                    // v1 v2 v1, v2 being the far end that open.vertices does not list.
                    outAndBackStarts.push_back(k == m - 1 ? farEnd : open.vertices[(size_t)k + 1]);
                }
                std::rotate(outAndBack.begin(), outAndBack.begin() + startPlace, outAndBack.end());
                std::rotate(outAndBackStarts.begin(), outAndBackStarts.begin() + startPlace, outAndBackStarts.end());
                // the closed walk from the starting pair's vertex, split
                // where a span is short of edges
                Profile turned = closed;
                // Reversal has to come before the turn, because order[s].first already counts in
                // the reversed walk.
                if (reversed) reverseWalk(turned);
                rotateWalk(turned, (size_t)order[s].first);
                std::vector<TopoDS_Edge> edges, sources;
                std::vector<TopoDS_Vertex> starts;
                for (size_t j = 0; j < n; ++j) {
                    const int have = closedAt[j + 1] - closedAt[j], need = place[j + 1] - place[j];
                    for (int k = closedAt[j]; k < closedAt[j + 1]; ++k) {
                        const TopoDS_Edge& e = turned.edges[(size_t)k];
                        // The last closed edge of the span takes up the whole shortage. Two closed
                        // edges facing five open ones leave the first whole and cut the second
                        // into four.
                        const int pieces = k + 1 == closedAt[j + 1] ? need - have + 1 : 1;
                        if (pieces == 1) {
                            edges.push_back(e);
                            starts.push_back(turned.vertices[(size_t)k]);
                            sources.push_back(e);
                            continue;
                        }
                        // in the ratio of the open edges it faces
                        std::vector<double> lengths;
                        double total = 0;
                        for (int q = place[j + 1] - pieces; q < place[j + 1]; ++q) {
                            lengths.push_back(edgeLength(outAndBack[(size_t)q]));
                            total += lengths.back();
                        }
                        if (!(total > Precision::Confusion())) return GM_LOFT_match_counts;
                        std::vector<double> fractions;
                        double run = 0;
                        // Running sums without the final 1: facing lengths 1, 1 and 2 give cuts at
                        // 0.25 and 0.5, hence three pieces.
                        for (size_t q = 0; q + 1 < lengths.size(); ++q) fractions.push_back((run += lengths[q]) / total);
                        const TopoDS_Vertex& to = turned.vertices[(size_t)(k + 1) % turned.vertices.size()];
                        const size_t before = edges.size();
                        if (!splitAlongWalk(e, turned.vertices[(size_t)k], to, fractions, edges, starts))
                            return GM_LOFT_match_counts;
                        // Each piece remembers the edge it was cut from, so that sourceEdgeOf can
                        // lead back to an edge of the body; the pieces themselves are new.
                        sources.insert(sources.end(), edges.size() - before, e);
                    }
                }
                closed.edges = edges;
                closed.vertices = starts;
                closed.sources = sources;
                open.edges = outAndBack;
                open.vertices = outAndBackStarts;
                open.closed = true;
                open.doubled = true;
                return GM_LOFT_ok;
            }
    }
    return GM_LOFT_match_counts;
}

TopoDS_Wire wireOf(const Profile& p) {
    if (p.doubled) {  // the same edge twice: built as it stands
        TopoDS_Wire w;
        BRep_Builder bb;
        bb.MakeWire(w);
        for (const TopoDS_Edge& e : p.edges) bb.Add(w, e);
        // The builder adds edges without checking or joining them, so the closed flag has to be
        // set by hand.
        w.Closed(Standard_True);
        return w;
    }
    BRepBuilderAPI_MakeWire mw;
    for (const TopoDS_Edge& e : p.edges) mw.Add(e);
    if (!mw.IsDone()) return TopoDS_Wire();
    return mw.Wire();
}

// `sources` is filled only when a closed profile is matched to an open one; otherwise the walk's
// edge is its own source.
const TopoDS_Edge& sourceEdgeOf(const Profile& p, size_t k) { return k < p.sources.size() ? p.sources[k] : p.edges[k]; }

gp_Pnt centreOf(const Profile& p) {
    if (p.point) return BRep_Tool::Pnt(p.vertex);
    gp_XYZ c(0, 0, 0);
    // A mean of the listed vertices, not a centre of area: a circle with one vertex gives that
    // vertex, and the far end of an open walk is not counted. The divisor of at least 1 covers an
    // empty profile.
    for (const TopoDS_Vertex& v : p.vertices) c += BRep_Tool::Pnt(v).XYZ();
    return gp_Pnt(c / (double)std::max<size_t>(1, p.vertices.size()));
}


void followSense(const Profile& a, Profile& b) {
    if (a.point || b.point) return;
    if (a.closed && b.closed) {
        // loops that both face the step between them keep that sense
        // (sections around a ring turn far from each other); else the
        // normals compare directly
        const gp_Vec na = loopNormal(a), nb = loopNormal(b);
        const gp_Vec d(centreOf(a), centreOf(b));
        const double sa = na.Dot(d), sb = nb.Dot(d);
        const double scale = d.Magnitude();
        // Facing means each normal is within about 84 degrees of the step or its opposite. Two
        // like-turned sections 120 degrees apart on a ring have unit normals with a dot product of
        // -0.5, yet both lie 60 degrees from the step, so comparing them directly would wrongly
        // reverse one. Coinciding centres give no step and fall to the direct comparison.
        const bool facing =
            std::fabs(sa) > 0.1 * na.Magnitude() * scale && std::fabs(sb) > 0.1 * nb.Magnitude() * scale;
        if (facing ? sa * sb < 0 : na.Dot(nb) < 0) reverseWalk(b);
    } else if (!a.closed && !b.closed) {
        if (chordOf(a).Dot(chordOf(b)) < 0) reverseWalk(b);
    }
}

void freeTracks(GM_BODY_tracking_t* t, int n) {
    if (!t) return;
    for (int i = 0; i < n; ++i) {
        // Null entries are skipped, so a partly filled array can be released too, provided it was
        // zeroed first.
        if (t[i].sources) GM_MEMORY_free(t[i].sources);
        if (t[i].products) GM_MEMORY_free(t[i].products);
    }
    GM_MEMORY_free(t);
}


int handOutTracks(const std::vector<Track>& tracks, int* n, GM_BODY_tracking_t** out) {
    GM_BODY_tracking_t* t = nullptr;
    if (int err = allocArray((std::ptrdiff_t)tracks.size(), &t)) return err;
    // Zeroing comes before the filling loop because a failure midway hands the array to
    // freeTracks, which reads every entry's pointers.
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
    *n = (int)tracks.size();
    *out = t;
    return GM_ERR_OK;
}

Handle(Geom_BSplineCurve) bcurveOf(const TopoDS_Edge& e) {
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (c.IsNull()) return nullptr;
    // Trimming first limits the result to the edge's own range of a curve that may be much longer.
    Handle(Geom_BSplineCurve) b = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, f, l));
    if (b.IsNull()) return nullptr;
    if (b->IsPeriodic()) b->SetNotPeriodic();
    if (e.Orientation() == TopAbs_REVERSED) b->Reverse();
    TColStd_Array1OfReal k(1, b->NbKnots());
    b->Knots(k);
    // Knots 2, 3, 6 become 0, 0.25, 1. The shape does not change, but curves from different edges
    // now share one range, which makeCompatible needs to compare their knots.
    BSplCLib::Reparametrize(0.0, 1.0, k);
    b->SetKnots(k);
    return b;
}

void makeCompatible(const Handle(Geom_BSplineCurve)& a, const Handle(Geom_BSplineCurve)& b) {
    const int deg = std::max(a->Degree(), b->Degree());
    // Degrees are raised before the knots are merged, since raising a degree also raises knot
    // multiplicities.
    a->IncreaseDegree(deg);
    b->IncreaseDegree(deg);
    for (int pass = 0; pass < 2; ++pass) {
        const Handle(Geom_BSplineCurve)& from = pass ? b : a;
        const Handle(Geom_BSplineCurve)& to = pass ? a : b;
        // The first pass gives b the knots of a, the second gives a those of b. The false flag
        // raises a knot to the given multiplicity instead of adding to it, so common knots do not
        // pile up. Both curves, changed in place, end with equal degree, knots and pole count.
        for (int j = 1; j <= from->NbKnots(); ++j)
            to->InsertKnot(from->Knot(j), from->Multiplicity(j), 1e-10, Standard_False);
    }
}

}  // namespace gmk::ops::loftp
