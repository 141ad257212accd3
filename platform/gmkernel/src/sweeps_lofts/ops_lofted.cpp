// The loft through profile bodies (GM_BODY_make_lofted_body): each profile
// becomes one wire ordered from its start vertex, the vertex matches turn
// and direct the next profile, OCCT's ThruSections makes the lateral faces,
// end sheets are copied and sewn on as caps, and the result is a new body
// with one tracking record per face. An open profile lofted onto a closed
// one (two profiles with a vertex match) is walked out and back, and the
// closed one is split where it faces more edges (applyOpenToClosedMatch).
//
// A constrained loft (periodic, end conditions, guides) is built column by
// column instead: the k-th edges of all profiles are made compatible
// B-curves (GeomFill_SectionGenerator), every column of their poles is
// interpolated across the profiles by a cubic (GeomAPI_Interpolate, at
// chord-length profile parameters, homogeneous for rational columns,
// periodic for a periodic loft, with derivative rows at the constrained
// ends), and each column becomes one B-surface face. A guide with a vertex
// on every profile replaces the iso-curve at that vertex: the columns on
// either side get the Gordon correction (guide minus the interpolated
// vertex curve, blended linearly across the column, in homogeneous
// coordinates for a rational column), which leaves every profile
// interpolated. A guide clamp record makes the columns along its guide
// tangent to the record's faces: the column is raised to degree 3 and the
// pole row next to the guide is placed so that the cross derivative is
// unit(N_face x T_guide), pointing across the column, times the column's
// width and the magnitude (its first and last poles stay, so the column
// still runs through the profiles' edges: the tangency holds but for the
// first and last of the 32 spans the rows are refined to along the guide). On a periodic loft a guide must be closed: it is
// fitted periodically over the profile parameters, once round. Every lateral edge is tracked to the profile
// vertices it runs through.
//
// What the magnitude of an end derivative means. The profile parameter is
// chord length in model units. Tangent faces (21542) and the plane normal
// (21543) give unit directions: times the magnitude they are the derivative
// per unit of that length, so magnitude 1 makes the column leave the
// profile at unit speed. Derivative vectors (21541) are per unit of the end
// span's own parameter (0 at the end profile, 1 at its neighbour): the
// caller scales them by the distance to the neighbouring profile, so a
// vector as long as that distance (magnitude 1) is again unit speed, and
// the loft's shape does not change with the model's scale. They are divided
// by the span's chord length here. Every derivative is taken along the
// loft at its end (a vector pointing back out of the loft is turned), so a
// negative magnitude is what sends the loft backwards.
//
// How OCCT's outcomes become loft statuses:
//
// | outcome                                                 | status                  |
// |---------------------------------------------------------|-------------------------|
// | lofted, valid                                           | GM_LOFT_ok 21550        |
// | two consecutive profiles within the modelling precision | GM_LOFT_failed 21551    |
// | ThruSections not done, exception while building         | GM_LOFT_failed 21551    |
// | a guide of several pieces,                               | GM_LOFT_unsupported 21552 |
// | guides on a rational column whose edge weight is not 1,  |                         |
// | a guide clamp record on a rational or closed one-edge    |                         |
// | column, or one that names no guide                       |                         |
// | a column surface OCCT cannot interpolate or face          | GM_LOFT_failed 21551    |
// | a profile is no single chain, a point inside the loft   | GM_LOFT_bad_profile 21553 |
// | BRepCheck_Analyzer rejects the result                   | GM_LOFT_invalid_result 21554 |
// | lateral faces cross, fold or pinch (self-interference)  | GM_LOFT_self_intersect 21588 |
// | a match is off its profiles, crossing or inconsistent   | GM_LOFT_bad_matches 21555 |
// | matched profiles of unequal edge counts, or open-to-     | GM_LOFT_match_counts 21556 |
// | closed matches the walk out and back cannot follow       |                         |
// | the caps do not sew to the lateral faces into one shell | GM_LOFT_caps_failed 21557 |
#include "gmkernel/gm.h"
#include "gmkernel/gm_ops.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"
#include "loft_profile.h"
#include "test_failures.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <GeomAbs_CurveType.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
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
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <Geom_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BSplCLib.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <GeomFill_SectionGenerator.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

using namespace gmk;
using namespace gmk::ops;
using namespace gmk::ops::loftp;

namespace {


// Whether every point of b lies within the precision of profile a.
bool liesOn(const Profile& b, const Profile& a, double precision) {
    const TopoDS_Shape target = a.point ? TopoDS_Shape(a.vertex) : TopoDS_Shape(wireOf(a));
    if (target.IsNull()) return false;
    const std::vector<gp_Pnt> pts = b.point ? std::vector<gp_Pnt>{BRep_Tool::Pnt(b.vertex)} : samples(b);
    for (const gp_Pnt& q : pts) {
        BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(q).Vertex(), target);
        if (!d.IsDone() || d.Value() > precision) return false;
    }
    return !pts.empty();
}

// Two profiles that lie on each other within the precision span nothing.
bool coincide(const Profile& a, const Profile& b, double precision) {
    return liesOn(b, a, precision) && liesOn(a, b, precision);
}

int handOutTracks(const std::vector<Track>& tracks, GM_BODY_make_lofted_body_r_t* r) {
    return handOutTracks(tracks, &r->n_tracks, &r->tracks);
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
// The loft's shape becomes a body of its own topology (sharing the surfaces,
// by which its faces are known again: sewing and copying keep every face's
// surface); each face is tracked to the sources of its lateral surface or
// to the end-sheet face it copies.
// The lateral edges of a loft: the result's edges that run through the
// vertex at one walk position of every profile (a point profile: its
// point), each with those profile vertices.
void lateralEdgeTracks(const TopoDS_Shape& own, int body, const std::vector<Profile>& ps, bool periodic,
                       std::vector<Track>& tracks) {
    size_t nVertices = 0;
    for (const Profile& p : ps)
        if (!p.point) nVertices = std::max(nVertices, p.closed ? p.edges.size() : p.edges.size() + 1);
    auto vertexAt = [](const Profile& p, size_t k, TopoDS_Vertex& v) {
        if (p.point) {
            v = p.vertex;
            return true;
        }
        if (k < p.vertices.size()) {
            v = p.vertices[k];
            return true;
        }
        if (p.closed || k != p.vertices.size()) return false;
        v = TopExp::LastVertex(p.edges.back(), Standard_True);
        return true;
    };
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(own, TopAbs_EDGE, edges);
    for (size_t k = 0; k < nVertices; ++k) {
        std::vector<TopoDS_Vertex> column;
        std::vector<int> sources;
        bool splitVertex = false;  // a vertex made by splitting a profile edge (no profile vertex)
        for (const Profile& p : ps) {
            TopoDS_Vertex v;
            if (!vertexAt(p, k, v)) break;
            column.push_back(v);
            if (p.point) continue;
            sources.push_back(tagOf(p.body, v));
            splitVertex = splitVertex || (!sources.back() && !p.sources.empty());
        }
        if (column.size() != ps.size() || splitVertex) continue;  // profiles of unequal vertex counts
        // a periodic loft's lateral edge closes at the first profile
        const gp_Pnt first = BRep_Tool::Pnt(column.front());
        const gp_Pnt last = periodic ? first : BRep_Tool::Pnt(column.back());
        for (int e = 1; e <= edges.Extent(); ++e) {
            const TopoDS_Edge& edge = TopoDS::Edge(edges(e));
            if (BRep_Tool::Degenerated(edge)) continue;
            TopoDS_Vertex a, b;
            TopExp::Vertices(edge, a, b);
            const gp_Pnt pa = BRep_Tool::Pnt(a), pb = BRep_Tool::Pnt(b);
            const double tol = 1e-6;
            if (!((pa.Distance(first) < tol && pb.Distance(last) < tol) ||
                  (pa.Distance(last) < tol && pb.Distance(first) < tol)))
                continue;
            // through every profile's vertex, not along a profile
            BRepAdaptor_Curve c(edge);
            bool through = true;
            for (size_t i = 1; i + (periodic ? 0 : 1) < column.size() && through; ++i) {
                GeomAPI_ProjectPointOnCurve pr(BRep_Tool::Pnt(column[i]), c.Curve().Curve(), c.FirstParameter(),
                                               c.LastParameter());
                through = pr.NbPoints() > 0 && pr.LowerDistance() < tol;
            }
            const gp_Pnt mid = c.Value((c.FirstParameter() + c.LastParameter()) / 2);
            if (through && periodic) through = mid.Distance(first) > tol;  // not a profile's own edge
            if (through) tracks.push_back(Track{GM_LOFT_track_edge, sources, tagOf(body, edge)});
        }
    }
}

// Whether the edges run between the same two points within the tolerance
// and the middle of `e` lies on `along`.
bool liesAlong(const TopoDS_Edge& e, const TopoDS_Edge& along, double tol) {
    TopoDS_Vertex a0, a1, b0, b1;
    TopExp::Vertices(e, a0, a1);
    TopExp::Vertices(along, b0, b1);
    if (a0.IsNull() || a1.IsNull() || b0.IsNull() || b1.IsNull()) return false;
    const gp_Pnt p0 = BRep_Tool::Pnt(a0), p1 = BRep_Tool::Pnt(a1), q0 = BRep_Tool::Pnt(b0), q1 = BRep_Tool::Pnt(b1);
    if (!((p0.Distance(q0) < tol && p1.Distance(q1) < tol) || (p0.Distance(q1) < tol && p1.Distance(q0) < tol)))
        return false;
    BRepAdaptor_Curve c(e), d(along);
    const gp_Pnt mid = c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
    GeomAPI_ProjectPointOnCurve pr(mid, d.Curve().Curve(), d.FirstParameter(), d.LastParameter());
    return pr.NbPoints() > 0 && pr.LowerDistance() < tol;
}

// The loft's free edges that run along a profile edge take that edge's
// attributes (copied as their definitions allow): a mark on a profile edge
// is found again on the sheet's boundary. Lofts of matched stretches only:
// other lofts name their edges from the profiles by tracking.
void carryProfileEdgeAttributes(const TopoDS_Shape& own, int body, const std::vector<Profile>& ps) {
    constexpr double tol = 1e-6;
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(own, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int i = 1; i <= edgeFaces.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(edgeFaces.FindKey(i));
        if (edgeFaces(i).Extent() != 1 || BRep_Tool::Degenerated(e)) continue;
        const int to = tagOf(body, e);
        bool done = false;
        for (const Profile& p : ps) {
            if (p.point) continue;
            for (size_t k = 0; k < p.edges.size() && !done; ++k) {
                const TopoDS_Edge& src = sourceEdgeOf(p, k);
                const int from = tagOf(p.body, src);
                if (from && to && liesAlong(e, p.edges[k], tol)) {
                    transferAttributes(from, to, false);
                    done = true;
                }
            }
            if (done) break;
        }
    }
}

using EdgeTracks = std::function<void(const TopoDS_Shape&, int, std::vector<Track>&)>;

int handOutLoftBody(const TopoDS_Shape& result, const std::vector<const Geom_Surface*>& lateralSurfaces,
                    const std::vector<std::pair<TopoDS_Shape, int>>& caps,
                    const std::vector<std::vector<int>>& sources, const std::vector<Profile>& ps, bool periodic,
                    GM_BODY_make_lofted_body_r_t* r, const EdgeTracks& edgeTracks = nullptr) {
    BRepBuilderAPI_Copy copier(result, Standard_False, Standard_False);
    const TopoDS_Shape own = copier.Shape();
    if (!isValidShape(own)) {
        r->status = GM_LOFT_invalid_result;
        return GM_ERR_OK;
    }
    // The validity check passes faces that cross each other or meet at a
    // point they do not share (a section turned half round against the
    // next): such a tool is no solid the sections describe. One flat face
    // (a ruled strip between two lines of one plane) can cross itself only
    // along its boundary, which the validity check has just tested.
    if (!oneFlatFace(own) && selfInterferes(own)) {
        r->status = GM_LOFT_self_intersect;
        return GM_ERR_OK;
    }
    const int body = newBody(own);
    if (!body) return GM_ERR_general;
    std::map<const Geom_Surface*, size_t> lateralOf, capOf;
    for (size_t k = 0; k < lateralSurfaces.size(); ++k) lateralOf[lateralSurfaces[k]] = k;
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
    if (edgeTracks) {
        edgeTracks(own, body, tracks);
        carryProfileEdgeAttributes(own, body, ps);   // (the matched stretches' sheets only)
    } else {
        lateralEdgeTracks(own, body, ps, periodic, tracks);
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
    const bool outAndBack = std::any_of(ps.begin(), ps.end(), [](const Profile& p) { return p.doubled; });
    if (outAndBack) {
        // an open profile walked out and back (it walks each edge twice):
        // the faces are found by the other profile's edges, which face the
        // walk's edges one for one
        const Profile& open = ps[0].doubled ? ps[0] : ps[1];
        const Profile& closed = ps[0].doubled ? ps[1] : ps[0];
        for (size_t k = 0; k < closed.edges.size() && k < open.edges.size(); ++k) {
            try {
                for (const TopoDS_Shape& f : loft.Generated(closed.edges[k])) {
                    note(f, tagOf(open.body, open.edges[k]));
                    note(f, tagOf(closed.body, sourceEdgeOf(closed, k)));
                }
            } catch (const Standard_Failure&) {
            }
        }
    } else if (allEqual && first) {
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
    std::vector<const Geom_Surface*> lateralSurfaces;
    for (const TopoDS_Shape& f : lateral) lateralSurfaces.push_back(BRep_Tool::Surface(TopoDS::Face(f)).get());
    return handOutLoftBody(result, lateralSurfaces, caps, sources, ps, false, r);
}


// ---- the constrained loft: one B-surface per column -------------------------------------

// The compatible curves of one column: the k-th edges of every profile on
// common degree and knots. A point profile has every pole at its point and
// the weights of its neighbour.
struct Column {
    int degree = 0;
    TColStd_Array1OfReal knots;
    TColStd_Array1OfInteger mults;
    std::vector<std::vector<gp_Pnt>> poles;     // [profile][pole]
    std::vector<std::vector<double>> weights;   // [profile][pole]
    bool rational = false;
    int nPoles() const { return poles.empty() ? 0 : (int)poles[0].size(); }
};

bool makeColumn(const std::vector<Profile>& ps, size_t k, Column& col, int minDegree = 1) {
    GeomFill_SectionGenerator gen;
    std::vector<int> index(ps.size(), 0);
    int added = 0;
    for (size_t i = 0; i < ps.size(); ++i) {
        if (ps[i].point) continue;
        Handle(Geom_BSplineCurve) b = bcurveOf(ps[i].edges[k]);
        if (b.IsNull()) return false;
        if (b->Degree() < minDegree) b->IncreaseDegree(minDegree);
        gen.AddCurve(b);
        index[i] = ++added;
    }
    if (!added) return false;
    gen.Perform(Precision::PConfusion());
    const int np = gen.NbPoles();
    col.degree = gen.Degree();
    col.knots.Resize(1, gen.NbKnots(), Standard_False);
    col.mults.Resize(1, gen.NbKnots(), Standard_False);
    gen.KnotsAndMults(col.knots, col.mults);
    col.poles.assign(ps.size(), std::vector<gp_Pnt>((size_t)np));
    col.weights.assign(ps.size(), std::vector<double>((size_t)np, 1.0));
    TColgp_Array1OfPnt poles(1, np);
    TColStd_Array1OfReal weights(1, np);
    for (size_t i = 0; i < ps.size(); ++i) {
        if (!index[i]) continue;
        gen.Poles(index[i], poles);
        gen.Weights(index[i], weights);
        for (int j = 0; j < np; ++j) {
            col.poles[i][(size_t)j] = poles(j + 1);
            col.weights[i][(size_t)j] = weights(j + 1);
            if (std::fabs(weights(j + 1) - 1.0) > 1e-12) col.rational = true;
        }
    }
    for (size_t i = 0; i < ps.size(); ++i) {
        if (index[i]) continue;
        const size_t from = i == 0 ? 1 : i - 1;
        col.poles[i].assign((size_t)np, BRep_Tool::Pnt(ps[i].vertex));
        col.weights[i] = col.weights[from];
    }
    return true;
}

// The section curve of profile i in a column.
Handle(Geom_BSplineCurve) sectionCurve(const Column& col, size_t i) {
    const int np = col.nPoles();
    TColgp_Array1OfPnt p(1, np);
    TColStd_Array1OfReal w(1, np);
    for (int j = 0; j < np; ++j) {
        p(j + 1) = col.poles[i][(size_t)j];
        w(j + 1) = col.weights[i][(size_t)j];
    }
    return col.rational ? new Geom_BSplineCurve(p, w, col.knots, col.mults, col.degree)
                        : new Geom_BSplineCurve(p, col.knots, col.mults, col.degree);
}

// The Greville abscissae of the column's poles (in [0, 1]).
std::vector<double> greville(const Column& col) {
    const int nFlat = BSplCLib::KnotSequenceLength(col.mults, col.degree, Standard_False);
    TColStd_Array1OfReal flat(1, nFlat);
    BSplCLib::KnotSequence(col.knots, col.mults, flat);
    TColStd_Array1OfReal g(1, col.nPoles());
    BSplCLib::BuildSchoenbergPoints(col.degree, flat, g);
    std::vector<double> out;
    for (int j = 1; j <= g.Length(); ++j) out.push_back(g(j));
    return out;
}

// The magnitude at fraction s of column k (one magnitude per ordered vertex).
double magnitudeAt(const GM_BODY_loft_end_t& e, const Profile& p, size_t k, double s) {
    if (e.n_magnitudes <= 0 || !e.magnitudes) return 1.0;
    const size_t nv = p.closed ? p.edges.size() : p.edges.size() + 1;
    const auto m = [&](size_t v) { return e.magnitudes[std::min<size_t>(v % std::max<size_t>(nv, 1), (size_t)e.n_magnitudes - 1)]; };
    return (1 - s) * m(k) + s * m(k + 1);
}

// The derivative rows of one end of a column: per pole row its derivative
// and whether one is imposed there (a row without one is interpolated as
// if the end were free). Empty without a condition at that end.
struct EndRows {
    std::vector<gp_Vec> d;
    std::vector<char> held;
    bool empty() const { return d.empty(); }
    bool heldAt(size_t j) const { return !d.empty() && held[j]; }
};

EndRows allHeld(std::vector<gp_Vec> d) {
    EndRows rows;
    rows.held.assign(d.size(), 1);
    rows.d = std::move(d);
    return rows;
}

// Derivative vectors (21541) for column k. Each walk vertex gets the entry
// of its vector and magnitude, -1 when it is left free: with the vertex
// list, the entry naming it; without, the one at its walk position. A
// row at a held vertex takes its vector, a row between two held vertices
// the blend of theirs, a row next to a free vertex the held one's; a row at
// a free vertex, and every row of a column between two free ones, none.
EndRows derivativeVectors(const GM_BODY_loft_end_t& e, const Profile& p, const std::vector<double>& g, double u0,
                          double u1, size_t k, const std::function<gp_Vec(gp_Vec)>& orient, double span, int* status) {
    const size_t nv = p.closed ? p.edges.size() : p.edges.size() + 1;
    std::vector<int> entry(nv, -1);
    if (!e.vectors || e.n_vectors < (e.vertices ? 1 : (int)nv)) {
        *status = GM_LOFT_failed;
        return {};
    }
    if (e.vertices) {
        for (int x = 0; x < e.n_vectors; ++x) {
            TopoDS_Shape vs;
            const int w = shapeOf(e.vertices[x], vs) || vs.ShapeType() != TopAbs_VERTEX ? -1 : indexOf(p, vs);
            if (w < 0 || w >= (int)nv) {
                *status = GM_LOFT_failed;  // not a vertex of this profile
                return {};
            }
            entry[(size_t)w] = x;
        }
    } else {
        for (size_t v = 0; v < nv; ++v) entry[v] = (int)v;
    }
    auto vec = [&](int x) { return gp_Vec(e.vectors[x].coord[0], e.vectors[x].coord[1], e.vectors[x].coord[2]); };
    auto mag = [&](int x) {
        return e.n_magnitudes > 0 && e.magnitudes ? e.magnitudes[std::min(x, e.n_magnitudes - 1)] : 1.0;
    };
    const int a = entry[k % nv], b = entry[(k + 1) % nv];
    const size_t np = g.size();
    EndRows rows;
    rows.d.assign(np, gp_Vec(0, 0, 0));
    rows.held.assign(np, 0);
    for (size_t j = 0; j < np; ++j) {
        const double s = (g[j] - u0) / (u1 - u0);
        if (a >= 0 && b >= 0) {
            rows.d[j] = orient(vec(a) * (1 - s) + vec(b) * s) * (((1 - s) * mag(a) + s * mag(b)) / span);
            rows.held[j] = 1;
        } else if (a >= 0 && j + 1 < np) {
            rows.d[j] = orient(vec(a)) * (mag(a) / span);
            rows.held[j] = 1;
        } else if (b >= 0 && j > 0) {
            rows.d[j] = orient(vec(b)) * (mag(b) / span);
            rows.held[j] = 1;
        }
    }
    return rows;
}

// The derivative rows of one end for column k (empty without a condition);
// forward is the loft's direction at that end. A failure status in *status.
// span: the chord length between the end profile and its neighbour.
EndRows endDerivatives(const GM_BODY_loft_end_t& e, const Profile& p, const Column& col, size_t i, size_t k,
                       const gp_Vec& forward, double span, int* status) {
    *status = GM_LOFT_ok;
    if (e.derivative == 0 || e.derivative == GM_LOFT_derivative_none) return {};
    const std::vector<double> g = greville(col);
    const size_t np = g.size();
    std::vector<gp_Vec> d(np);
    const double u0 = col.knots(col.knots.Lower()), u1 = col.knots(col.knots.Upper());
    std::function<gp_Vec(gp_Vec)> orient = [&](gp_Vec v) { return v.Dot(forward) < 0 ? -v : v; };
    if (e.derivative == GM_LOFT_derivative_plane_normal) {
        gp_Vec n = e.n_vectors > 0 && e.vectors
                       ? gp_Vec(e.vectors[0].coord[0], e.vectors[0].coord[1], e.vectors[0].coord[2])
                       : (p.point ? forward : loopNormal(p));
        if (n.Magnitude() < 1e-12) {
            *status = GM_LOFT_failed;
            return {};
        }
        n = orient(n.Normalized()) * magnitudeAt(e, p, 0, 0);
        for (size_t j = 0; j < np; ++j) d[j] = n;
        return allHeld(std::move(d));
    }
    if (p.point) {
        *status = GM_LOFT_unsupported;  // a point has no vertices or edges to carry them
        return {};
    }
    if (e.derivative == GM_LOFT_derivative_vectors) return derivativeVectors(e, p, g, u0, u1, k, orient, span, status);
    if (e.derivative != GM_LOFT_derivative_faces || e.n_faces <= 0 || !e.faces || !e.edges) {
        *status = GM_LOFT_unsupported;
        return {};
    }
    // the face along this column's profile edge: the same edge, or an edge
    // the profile edge lies on
    BRepAdaptor_Curve pc(p.edges[k]);
    const gp_Pnt mid = pc.Value((pc.FirstParameter() + pc.LastParameter()) / 2);
    const int own = tagOf(p.body, p.edges[k]);
    TopoDS_Face face;
    for (int f = 0; f < e.n_faces && face.IsNull(); ++f) {
        TopoDS_Shape fs, es;
        if (shapeOf(e.faces[f], fs) || fs.ShapeType() != TopAbs_FACE) continue;
        if (e.edges[f] == own) {
            face = TopoDS::Face(fs);
            break;
        }
        if (shapeOf(e.edges[f], es) || es.ShapeType() != TopAbs_EDGE) continue;
        double a = 0, b = 0;
        Handle(Geom_Curve) mc = BRep_Tool::Curve(TopoDS::Edge(es), a, b);
        if (mc.IsNull()) continue;
        GeomAPI_ProjectPointOnCurve pr(mid, mc, a, b);
        if (pr.NbPoints() > 0 && pr.LowerDistance() < 1e-6) face = TopoDS::Face(fs);
    }
    if (face.IsNull()) {
        *status = GM_LOFT_failed;
        return {};
    }
    Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    Handle(Geom_BSplineCurve) c = sectionCurve(col, i);
    for (size_t j = 0; j < np; ++j) {
        gp_Pnt q;
        gp_Vec t;
        c->D1(g[j], q, t);
        GeomAPI_ProjectPointOnSurf pr(q, surface);
        if (!pr.NbPoints() || t.Magnitude() < 1e-12) {
            *status = GM_LOFT_failed;
            return {};
        }
        double u = 0, v = 0;
        pr.LowerDistanceParameters(u, v);
        GeomLProp_SLProps props(surface, u, v, 1, 1e-9);
        if (!props.IsNormalDefined()) {
            *status = GM_LOFT_failed;
            return {};
        }
        gp_Vec dir = gp_Vec(props.Normal()).Crossed(t);
        if (dir.Magnitude() < 1e-12) {
            *status = GM_LOFT_failed;
            return {};
        }
        const double s = (g[j] - u0) / (u1 - u0);
        d[j] = orient(dir.Normalized()) * magnitudeAt(e, p, k, s);
    }
    return allHeld(std::move(d));
}

// The guides' part of a column: the guide through the vertex at the
// column's start (u = 0) and end (u = 1), as curves over the profile
// parameters (null where no guide runs).
struct ColumnGuides {
    Handle(Geom_BSplineCurve) atStart, atEnd;
    // tangency along a guide: the faces it runs along and the magnitude
    std::vector<TopoDS_Face> facesAtStart, facesAtEnd;
    double magnitudeAtStart = 1.0, magnitudeAtEnd = 1.0;
    bool clamped() const { return !facesAtStart.empty() || !facesAtEnd.empty(); }
};

// One guide: its curve fitted over the profile parameters, and the vertex
// index (in walk order) it passes on every profile.
struct Guide {
    Handle(Geom_BSplineCurve) curve;
    size_t vertex = 0;
    std::vector<TopoDS_Face> faces;  // tangent along the guide
    double magnitude = 1.0;
};

// The curve of a guide wire: its one edge's curve; the curve that every
// edge of a chain shares (a guide made one spline), over the chain's span;
// else the chain's edges joined into one B-curve in wire order. A guide of
// several pieces is not one curve.
int guideCurve(const TopoDS_Shape& s, Handle(Geom_Curve)& curve, double& first, double& last) {
    TopTools_IndexedMapOfShape wires;
    TopExp::MapShapes(s, TopAbs_WIRE, wires);
    std::vector<TopoDS_Edge> edges;
    if (wires.Extent() == 1) {
        for (BRepTools_WireExplorer x(TopoDS::Wire(wires(1))); x.More(); x.Next()) edges.push_back(x.Current());
    } else if (wires.Extent() == 0) {
        for (TopExp_Explorer x(s, TopAbs_EDGE); x.More(); x.Next()) edges.push_back(TopoDS::Edge(x.Current()));
        if (edges.size() != 1) return GM_LOFT_unsupported;
    } else {
        return GM_LOFT_unsupported;
    }
    if (edges.empty()) return GM_LOFT_failed;
    curve = BRep_Tool::Curve(edges[0], first, last);
    if (curve.IsNull()) return GM_LOFT_failed;
    if (edges.size() == 1) return GM_LOFT_ok;
    bool shared = true;
    for (const TopoDS_Edge& e : edges) {
        double a = 0, b = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
        if (c != curve) {
            shared = false;
            break;
        }
        first = std::min(first, a);
        last = std::max(last, b);
    }
    if (shared) return GM_LOFT_ok;
    // joined end to end: each piece turned to start where the chain ends
    Handle(Geom_BSplineCurve) joined;
    for (const TopoDS_Edge& e : edges) {
        double a = 0, b = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
        if (c.IsNull()) return GM_LOFT_failed;
        Handle(Geom_BSplineCurve) piece = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, a, b));
        if (piece.IsNull()) return GM_LOFT_failed;
        if (piece->IsPeriodic()) piece->SetNotPeriodic();
        if (joined.IsNull()) {
            joined = piece;
            continue;
        }
        auto gap = [&](const gp_Pnt& p) { return std::min(p.Distance(piece->StartPoint()), p.Distance(piece->EndPoint())); };
        if (&e == &edges[1] && gap(joined->StartPoint()) < gap(joined->EndPoint())) joined->Reverse();
        const gp_Pnt end = joined->EndPoint();
        if (piece->StartPoint().Distance(end) > piece->EndPoint().Distance(end)) piece->Reverse();
        GeomConvert_CompCurveToBSplineCurve comp(joined);
        if (!comp.Add(piece, 1e-5, Standard_True, Standard_False, 0)) return GM_LOFT_bad_matches;
        joined = comp.BSplineCurve();
    }
    curve = joined;
    first = joined->FirstParameter();
    last = joined->LastParameter();
    return GM_LOFT_ok;
}

// Reads a guide wire (a chain of edges) with a vertex of every profile on it at
// the same walk position; the parameters of those vertices on the guide go
// to *at. GM_LOFT_ok or a status.
int readGuide(int body, const std::vector<Profile>& ps, Handle(Geom_Curve)& curve, double& first, double& last,
              size_t& vertex, std::vector<double>& at, bool periodic = false) {
    TopoDS_Shape s;
    if (bodyShape(body, s)) return GM_LOFT_failed;
    const int st = guideCurve(s, curve, first, last);
    if (st != GM_LOFT_ok) return st;
    at.clear();
    bool haveVertex = false;
    for (const Profile& p : ps) {
        if (p.point) {
            GeomAPI_ProjectPointOnCurve pr(BRep_Tool::Pnt(p.vertex), curve, first, last);
            if (!pr.NbPoints() || pr.LowerDistance() > 1e-6) return GM_LOFT_bad_matches;
            at.push_back(pr.LowerDistanceParameter());
            continue;
        }
        const size_t nv = p.closed ? p.vertices.size() : p.vertices.size() + 1;
        bool found = false;
        for (size_t v = 0; v < nv && !found; ++v) {
            gp_Pnt q;
            if (v < p.vertices.size())
                q = BRep_Tool::Pnt(p.vertices[v]);
            else {
                TopoDS_Vertex a, b;
                TopExp::Vertices(p.edges.back(), a, b, Standard_True);
                q = BRep_Tool::Pnt(b);
            }
            GeomAPI_ProjectPointOnCurve pr(q, curve, first, last);
            if (!pr.NbPoints() || pr.LowerDistance() > 1e-6) continue;
            if (haveVertex && v != vertex) return GM_LOFT_bad_matches;
            vertex = v;
            haveVertex = true;
            found = true;
            at.push_back(pr.LowerDistanceParameter());
        }
        if (!found) return GM_LOFT_bad_matches;
    }
    if (periodic) {
        // a closed guide of a periodic loft: its parameters unwrapped to run
        // one way round, one period from the first profile back to it
        const double period = last - first;
        if (at.size() < 2 || curve->Value(first).Distance(curve->Value(last)) > 1e-6 || period <= 0)
            return GM_LOFT_bad_matches;
        double step = std::remainder(at[1] - at[0], period);
        if (std::fabs(step) < 1e-12) return GM_LOFT_bad_matches;
        const double dir = step > 0 ? 1.0 : -1.0;
        for (size_t i = 1; i < at.size(); ++i) {
            while ((at[i] - at[i - 1]) * dir <= 0) at[i] += dir * period;
            while ((at[i] - at[i - 1]) * dir > period) at[i] -= dir * period;
        }
        const double closing = at[0] + dir * period;
        if ((closing - at.back()) * dir <= 0) return GM_LOFT_bad_matches;  // more than once round
        at.push_back(closing);
    }
    for (size_t i = 1; i < at.size(); ++i)
        if ((at[i] - at[i - 1]) * (at[1] - at[0]) <= 0) return GM_LOFT_bad_matches;  // runs back and forth
    return GM_LOFT_ok;
}

// The closed guide of a periodic loft over the profile parameters t (the
// last one closing the loop): sampled as fitGuide does, and interpolated
// periodically.
Handle(Geom_BSplineCurve) fitPeriodicGuide(const Handle(Geom_Curve)& curve, double first, double last,
                                           const std::vector<double>& t, const std::vector<double>& at) {
    const int n = (int)t.size();
    Handle(TColgp_HArray1OfPnt) mp = new TColgp_HArray1OfPnt(1, n);
    Handle(TColStd_HArray1OfReal) mt = new TColStd_HArray1OfReal(1, n);
    for (int i = 0; i < n; ++i) {
        mp->SetValue(i + 1, gp_Pnt(at[(size_t)i], t[(size_t)i], 0));
        mt->SetValue(i + 1, t[(size_t)i]);
    }
    GeomAPI_Interpolate map(mp, mt, Standard_False, 1e-12);
    map.Perform();
    if (!map.IsDone()) return nullptr;
    Handle(Geom_BSplineCurve) phi = map.Curve();
    const double period = last - first;
    auto valueAt = [&](double x) {
        if (!curve->IsPeriodic()) {
            x = first + std::fmod(x - first, period);
            if (x < first) x += period;
        }
        return curve->Value(x);
    };
    const int perSpan = 24;
    const int m = (n - 1) * perSpan;  // the closing point is the first again
    Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, m);
    Handle(TColStd_HArray1OfReal) prm = new TColStd_HArray1OfReal(1, m + 1);
    for (int s = 0; s < n - 1; ++s)
        for (int q = 0; q < perSpan; ++q) {
            const double v = t[(size_t)s] + (t[(size_t)s + 1] - t[(size_t)s]) * q / perSpan;
            const int idx = s * perSpan + q + 1;
            prm->SetValue(idx, v);
            pts->SetValue(idx, valueAt(phi->Value(v).X()));
        }
    prm->SetValue(m + 1, t.back());
    GeomAPI_Interpolate fit(pts, prm, Standard_True, 1e-9);
    fit.Perform();
    if (!fit.IsDone()) return nullptr;
    return fit.Curve();
}

// The guide curve over the profile parameters t: sampled at the guide
// parameter that a smooth map through (t_i, at_i) gives, and fitted.
Handle(Geom_BSplineCurve) fitGuide(const Handle(Geom_Curve)& curve, const std::vector<double>& t,
                                   const std::vector<double>& at) {
    const int n = (int)t.size();
    Handle(TColgp_HArray1OfPnt) mp = new TColgp_HArray1OfPnt(1, n);
    Handle(TColStd_HArray1OfReal) mt = new TColStd_HArray1OfReal(1, n);
    for (int i = 0; i < n; ++i) {
        mp->SetValue(i + 1, gp_Pnt(at[(size_t)i], t[(size_t)i], 0));
        mt->SetValue(i + 1, t[(size_t)i]);
    }
    GeomAPI_Interpolate map(mp, mt, Standard_False, 1e-12);
    map.Perform();
    if (!map.IsDone()) return nullptr;
    Handle(Geom_BSplineCurve) phi = map.Curve();
    const int perSpan = 24;
    const int m = (n - 1) * perSpan + 1;
    TColgp_Array1OfPnt pts(1, m);
    TColStd_Array1OfReal prm(1, m);
    for (int s = 0; s < n - 1; ++s)
        for (int q = 0; q < perSpan + (s == n - 2 ? 1 : 0); ++q) {
            const double v = t[(size_t)s] + (t[(size_t)s + 1] - t[(size_t)s]) * q / perSpan;
            const int idx = s * perSpan + q + 1;
            prm(idx) = v;
            pts(idx) = curve->Value(phi->Value(v).X());
        }
    GeomAPI_PointsToBSpline fit(pts, prm, 3, 8, GeomAbs_C2, 1e-8);
    if (!fit.IsDone()) return nullptr;
    return fit.Curve();
}

// Brings every row (and weight row) to one degree and knot vector; the
// curves keep their shape.
void shareKnots(std::vector<Handle(Geom_BSplineCurve)>& rows, std::vector<Handle(Geom_BSplineCurve)>& weightRows) {
    std::vector<Handle(Geom_BSplineCurve)*> all;
    for (auto& r : rows) all.push_back(&r);
    for (auto& w : weightRows) all.push_back(&w);
    if (all.size() < 2) return;
    bool same = true;
    const Handle(Geom_BSplineCurve)& first = *all.front();
    for (auto* r : all) {
        const Handle(Geom_BSplineCurve)& c = *r;
        if (c->Degree() != first->Degree() || c->NbKnots() != first->NbKnots()) {
            same = false;
            break;
        }
        for (int j = 1; j <= c->NbKnots() && same; ++j)
            same = std::fabs(c->Knot(j) - first->Knot(j)) < 1e-12 && c->Multiplicity(j) == first->Multiplicity(j);
        if (!same) break;
    }
    if (same) return;
    Handle(Geom_BSplineCurve) common = Handle(Geom_BSplineCurve)::DownCast(first->Copy());
    for (auto* r : all) makeCompatible(common, Handle(Geom_BSplineCurve)::DownCast((*r)->Copy()));
    for (auto* r : all) makeCompatible(*r, common);
}

// The lateral surface of one column: every pole row interpolated across the
// profiles at parameters t (one more for a periodic loft), with derivative
// rows at the ends, then corrected to the guides.
Handle(Geom_BSplineSurface) columnSurface(const Column& column, const std::vector<double>& t, bool periodic,
                                          const EndRows& startD, const EndRows& endD, const ColumnGuides& guides) {
    // A rational section curve keeps its shape when all its weights scale
    // alike: a guide's edge pole gets weight 1 on every profile.
    Column col = column;
    if (col.rational && (!guides.atStart.IsNull() || !guides.atEnd.IsNull()))
        for (std::vector<double>& w : col.weights) {
            const double s = guides.atStart.IsNull() ? w.back() : w.front();
            if (s <= 1e-12) return nullptr;
            for (double& x : w) x /= s;
        }
    const int n = (int)col.poles.size();
    const int np = col.nPoles();
    Handle(TColStd_HArray1OfReal) prm = new TColStd_HArray1OfReal(1, (int)t.size());
    for (size_t i = 0; i < t.size(); ++i) prm->SetValue((int)i + 1, t[i]);
    std::vector<Handle(Geom_BSplineCurve)> rows, weightRows;
    for (int j = 0; j < np; ++j) {
        // the ends at which this row is held (a row at a free vertex is not)
        const bool heldStart = !periodic && startD.heldAt((size_t)j);
        const bool heldEnd = !periodic && endD.heldAt((size_t)j);
        const bool tangents = heldStart || heldEnd;
        const bool oneFreeEndOfTwo = tangents && n == 2 && !(heldStart && heldEnd);
        Handle(TColStd_HArray1OfBoolean) flags = new TColStd_HArray1OfBoolean(1, n);
        for (int i = 1; i <= n; ++i) flags->SetValue(i, Standard_False);
        if (tangents) {
            flags->SetValue(1, heldStart || oneFreeEndOfTwo ? Standard_True : Standard_False);
            flags->SetValue(n, heldEnd || oneFreeEndOfTwo ? Standard_True : Standard_False);
        }
        Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, n);
        Handle(TColgp_HArray1OfPnt) wp = new TColgp_HArray1OfPnt(1, n);
        TColgp_Array1OfVec hd(1, n), wd(1, n);
        for (int i = 0; i < n; ++i) {
            const double w = col.weights[(size_t)i][(size_t)j];
            hp->SetValue(i + 1, gp_Pnt(col.poles[(size_t)i][(size_t)j].XYZ() * w));
            // the weights ride in x; y only keeps the points apart
            wp->SetValue(i + 1, gp_Pnt(w, t[(size_t)i], 0));
            hd(i + 1) = gp_Vec(0, 0, 0);
            wd(i + 1) = gp_Vec(0, 1, 0);
        }
        if (heldStart) hd(1) = startD.d[(size_t)j] * col.weights[0][(size_t)j];
        if (heldEnd) hd(n) = endD.d[(size_t)j] * col.weights[(size_t)n - 1][(size_t)j];
        // Between two profiles OCCT takes both end tangents whatever the
        // flags say: a free end gets the derivative of the parabola that the
        // other end's derivative and the two profiles fix.
        if (oneFreeEndOfTwo) {
            const double span = t[1] - t[0];
            const gp_Vec chord(hp->Value(1), hp->Value(2));
            if (!heldStart) hd(1) = chord * (2 / span) - hd(2);
            else hd(2) = chord * (2 / span) - hd(1);
            const double dw = (wp->Value(2).X() - wp->Value(1).X()) * 2 / span;
            if (!heldStart) wd(1) = gp_Vec(dw, 1, 0);
            else wd(2) = gp_Vec(dw, 1, 0);
        }
        GeomAPI_Interpolate ip(hp, prm, periodic ? Standard_True : Standard_False, 1e-12);
        if (tangents) ip.Load(hd, flags, Standard_False);
        ip.Perform();
        if (!ip.IsDone()) return nullptr;
        rows.push_back(ip.Curve());
        if (col.rational) {
            GeomAPI_Interpolate iw(wp, prm, periodic ? Standard_True : Standard_False, 1e-12);
            if (tangents) iw.Load(wd, flags, Standard_False);
            iw.Perform();
            if (!iw.IsDone()) return nullptr;
            weightRows.push_back(iw.Curve());
        }
    }
    // rows held at some ends and free at others interpolate with different
    // knots: they are brought to one degree and knot vector
    shareKnots(rows, weightRows);
    // guides: the correction G - row is blended across the column by the
    // poles' Greville abscissae (a linear blend the B-basis reproduces)
    // (a closed profile of one edge has the guide at both ends of its one
    // column: corrected once, fading from both ends to nothing halfway)
    const bool bothEnds = !guides.atStart.IsNull() && guides.atStart == guides.atEnd;
    for (int side = 0; side < 2; ++side) {
        const Handle(Geom_BSplineCurve)& g = side ? guides.atEnd : guides.atStart;
        if (g.IsNull() || (bothEnds && side == 1)) continue;
        // a rational column takes the guide in homogeneous coordinates: its
        // edge row must have weight 1 on every profile (the guide is the
        // row itself then), as a column's end poles have
        const size_t edgePole = side ? (size_t)np - 1 : 0;
        if (col.rational)
            for (const std::vector<double>& w : col.weights)
                if (std::fabs(w[edgePole] - 1.0) > 1e-9 || (bothEnds && std::fabs(w.back() - 1.0) > 1e-9))
                    return nullptr;
        Handle(Geom_BSplineCurve) guide = Handle(Geom_BSplineCurve)::DownCast(g->Copy());
        Handle(Geom_BSplineCurve) edgeRow = side ? rows.back() : rows.front();
        Handle(Geom_BSplineCurve) diff = Handle(Geom_BSplineCurve)::DownCast(edgeRow->Copy());
        makeCompatible(guide, diff);
        for (auto& r : rows) makeCompatible(r, guide);
        for (auto& w : weightRows) makeCompatible(w, guide);
        makeCompatible(guide, diff);
        const std::vector<double> gr = greville(col);
        const double u0 = col.knots(col.knots.Lower()), u1 = col.knots(col.knots.Upper());
        for (int j = 0; j < np; ++j) {
            const double s = (gr[(size_t)j] - u0) / (u1 - u0);
            const double blend = bothEnds ? (1 - 2 * s) * (1 - 2 * s) : side ? s : 1 - s;
            if (blend < 1e-15) continue;
            for (int l = 1; l <= rows[(size_t)j]->NbPoles(); ++l) {
                const gp_XYZ delta = guide->Pole(l).XYZ() - diff->Pole(l).XYZ();
                rows[(size_t)j]->SetPole(l, gp_Pnt(rows[(size_t)j]->Pole(l).XYZ() + delta * blend));
            }
        }
    }
    // tangency along a clamped guide: the row next to the guide's row is
    // set so that the cross derivative there is the face's direction
    // unit(N x T) away from the guide, as long as the column is wide times
    // the magnitude (the rows run over the profile parameter v)
    if (guides.clamped() && !rows.empty()) {
        // short end spans: the tangency gives way to the profiles' edges
        // within the first and last of 32 spans along the guide
        const double v0 = rows.front()->FirstParameter(), v1 = rows.front()->LastParameter();
        const int spans = 32;
        for (int q = 1; q < spans; ++q)
            for (auto& r : rows) r->InsertKnot(v0 + (v1 - v0) * q / spans, 1, 1e-10, Standard_False);
    }
    for (int side = 0; side < 2 && guides.clamped(); ++side) {
        const std::vector<TopoDS_Face>& faces = side ? guides.facesAtEnd : guides.facesAtStart;
        const Handle(Geom_BSplineCurve)& g = side ? guides.atEnd : guides.atStart;
        if (faces.empty() || g.IsNull()) continue;
        if (col.rational || np < 4 || bothEnds) return nullptr;
        const double magnitude = side ? guides.magnitudeAtEnd : guides.magnitudeAtStart;
        const int u0i = col.knots.Lower(), u1i = col.knots.Upper();
        const double factor = side ? col.degree / (col.knots(u1i) - col.knots(u1i - 1))
                                   : col.degree / (col.knots(u0i + 1) - col.knots(u0i));
        const Handle(Geom_BSplineCurve) edgeRow = side ? rows.back() : rows.front();
        const Handle(Geom_BSplineCurve) farRow = side ? rows.front() : rows.back();
        Handle(Geom_BSplineCurve) next = side ? rows[(size_t)np - 2] : rows[1];
        // the Greville abscissae of the rows' poles
        const int nvp = edgeRow->NbPoles();
        TColStd_Array1OfReal flat(1, edgeRow->NbPoles() + edgeRow->Degree() + 1);
        edgeRow->KnotSequence(flat);
        TColStd_Array1OfReal gv(1, nvp);
        BSplCLib::BuildSchoenbergPoints(edgeRow->Degree(), flat, gv);
        // the first and last poles stay: the column still runs through the
        // profiles' own edges there
        for (int l = 2; l < nvp; ++l) {
            gp_Pnt q;
            gp_Vec t;
            edgeRow->D1(gv(l), q, t);
            // the nearest of the faces at the guide point
            double best = 1e30;
            gp_Dir normal;
            bool found = false;
            for (const TopoDS_Face& f : faces) {
                Handle(Geom_Surface) surface = BRep_Tool::Surface(f);
                GeomAPI_ProjectPointOnSurf pr(q, surface);
                if (!pr.NbPoints() || pr.LowerDistance() >= best) continue;
                double u = 0, v = 0;
                pr.LowerDistanceParameters(u, v);
                GeomLProp_SLProps props(surface, u, v, 1, 1e-9);
                if (!props.IsNormalDefined()) continue;
                best = pr.LowerDistance();
                normal = props.Normal();
                found = true;
            }
            if (!found || best > 1e-4 || t.Magnitude() < 1e-12) return nullptr;
            gp_Vec d = gp_Vec(normal).Crossed(t);
            if (d.Magnitude() < 1e-12) return nullptr;
            d.Normalize();
            const gp_Vec across(q, farRow->Value(gv(l)));
            if (d.Dot(across) < 0) d.Reverse();
            const double width = across.Magnitude();
            next->SetPole(l, gp_Pnt(edgeRow->Pole(l).XYZ() + d.XYZ() * (width * magnitude / factor)));
        }
    }
    const Handle(Geom_BSplineCurve)& r0 = rows.front();
    const int nv = r0->NbPoles();
    TColgp_Array2OfPnt poles(1, np, 1, nv);
    TColStd_Array2OfReal weights(1, np, 1, nv);
    for (int j = 0; j < np; ++j) {
        if (rows[(size_t)j]->NbPoles() != nv) return nullptr;
        for (int l = 1; l <= nv; ++l) {
            const double w = col.rational ? weightRows[(size_t)j]->Pole(l).X() : 1.0;
            if (w <= 1e-12) return nullptr;
            poles(j + 1, l) = gp_Pnt(rows[(size_t)j]->Pole(l).XYZ() / w);
            weights(j + 1, l) = w;
        }
    }
    TColStd_Array1OfReal vk(1, r0->NbKnots());
    TColStd_Array1OfInteger vm(1, r0->NbKnots());
    r0->Knots(vk);
    r0->Multiplicities(vm);
    if (col.rational)
        return new Geom_BSplineSurface(poles, weights, col.knots, vk, col.mults, vm, col.degree, r0->Degree(),
                                       Standard_False, r0->IsPeriodic());
    return new Geom_BSplineSurface(poles, col.knots, vk, col.mults, vm, col.degree, r0->Degree(), Standard_False,
                                   r0->IsPeriodic());
}

// The constrained loft on profiles already read and matched; sets r->status
// (and the body and tracks on success).
int loftColumns(const std::vector<Profile>& ps, const GM_BODY_make_lofted_body_o_t& o,
                GM_BODY_make_lofted_body_r_t* r) {
    const size_t n = ps.size();
    const bool periodic = o.periodic == GM_LOFT_periodic_yes;
    if (std::any_of(ps.begin(), ps.end(), [](const Profile& p) { return p.doubled; })) {
        r->status = GM_LOFT_unsupported;  // an open profile walked out and back is lofted unconstrained only
        return GM_ERR_OK;
    }
    const Profile* shape = nullptr;
    for (const Profile& p : ps)
        if (!p.point) {
            if (shape && (p.edges.size() != shape->edges.size() || p.closed != shape->closed)) {
                r->status = GM_LOFT_match_counts;
                r->failure_entity = p.body;
                return GM_ERR_OK;
            }
            if (!shape) shape = &p;
        }
    if (!shape || (periodic && (ps.front().point || ps.back().point || n < 3))) {
        r->status = GM_LOFT_bad_profile;
        return GM_ERR_OK;
    }
    // guide clamp records: per guide, the faces it runs along
    std::vector<std::vector<TopoDS_Face>> clampFaces((size_t)std::max(o.n_guides, 0));
    std::vector<double> clampMagnitude((size_t)std::max(o.n_guides, 0), 1.0);
    for (int c = 0; c < o.n_clamps; ++c) {
        const GM_BODY_loft_guide_clamp_t& rec = o.clamps[c];
        const int gi = o.clamp_guides ? o.clamp_guides[c] : -1;
        if (gi < 0 || gi >= o.n_guides || rec.n_entries < 0 ||
            (rec.derivative != GM_LOFT_derivative_none && rec.derivative != GM_LOFT_derivative_faces) ||
            (rec.n_entries > 0 && (!rec.faces || !rec.edges))) {
            r->status = GM_LOFT_unsupported;
            return GM_ERR_OK;
        }
        if (rec.derivative != GM_LOFT_derivative_faces) continue;
        for (int e = 0; e < rec.n_entries; ++e) {
            TopoDS_Shape f;
            if (shapeOf(rec.faces[e], f) || f.ShapeType() != TopAbs_FACE) {
                r->status = GM_LOFT_bad_matches;
                r->failure_entity = rec.faces[e];
                return GM_ERR_OK;
            }
            clampFaces[(size_t)gi].push_back(TopoDS::Face(f));
            if (rec.magnitudes && std::isfinite(rec.magnitudes[e])) clampMagnitude[(size_t)gi] = rec.magnitudes[e];
        }
    }
    // profile parameters: chord length between profile centres, or along
    // the first guide
    std::vector<double> t{0.0};
    for (size_t i = 1; i < n + (periodic ? 1 : 0); ++i)
        t.push_back(t.back() + centreOf(ps[(i - 1) % n]).Distance(centreOf(ps[i % n])));
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i] - t[i - 1] < 1e-9) {
            r->status = GM_LOFT_bad_profile;
            r->failure_entity = ps[i % n].body;
            return GM_ERR_OK;
        }
    std::vector<Guide> guides;
    for (int gi = 0; gi < o.n_guides; ++gi) {
        Handle(Geom_Curve) curve;
        double a = 0, b = 0;
        Guide g;
        std::vector<double> at;
        const int st = readGuide(o.guides[gi], ps, curve, a, b, g.vertex, at, periodic);
        if (st != GM_LOFT_ok) {
            r->status = st;
            r->failure_entity = o.guides[gi];
            return GM_ERR_OK;
        }
        if (gi == 0 && !periodic) {
            // the first guide's own parameters, scaled to the chord length
            const double scale = t.back() / std::fabs(at.back() - at.front());
            for (size_t i = 0; i < n; ++i) t[i] = std::fabs(at[i] - at[0]) * scale;
        }
        g.curve = periodic ? fitPeriodicGuide(curve, a, b, t, at) : fitGuide(curve, t, at);
        if (g.curve.IsNull()) {
            r->status = GM_LOFT_failed;
            r->failure_entity = o.guides[gi];
            return GM_ERR_OK;
        }
        g.faces = clampFaces[(size_t)gi];
        g.magnitude = clampMagnitude[(size_t)gi];
        guides.push_back(g);
    }
    const gp_Vec forwardStart(centreOf(ps[0]), centreOf(ps[1]));
    const gp_Vec forwardEnd(centreOf(ps[n - 2]), centreOf(ps[n - 1]));
    const size_t m = shape->edges.size();
    const size_t nVertices = shape->closed ? m : m + 1;
    std::vector<TopoDS_Face> faces;
    std::vector<std::vector<int>> sources;
    for (size_t k = 0; k < m; ++k) {
        ColumnGuides cg;
        for (const Guide& g : guides) {
            if (g.vertex == k) {
                cg.atStart = g.curve;
                cg.facesAtStart = g.faces;
                cg.magnitudeAtStart = g.magnitude;
            }
            if (g.vertex == (k + 1) % nVertices) {
                cg.atEnd = g.curve;
                cg.facesAtEnd = g.faces;
                cg.magnitudeAtEnd = g.magnitude;
            }
        }
        Column col;
        if (!makeColumn(ps, k, col, cg.clamped() ? 3 : 1)) {
            r->status = GM_LOFT_failed;
            return GM_ERR_OK;
        }
        EndRows startD, endD;
        if (!periodic) {
            int st = GM_LOFT_ok;
            startD = endDerivatives(o.start, ps[0], col, 0, k, forwardStart, t[1] - t[0], &st);
            if (st == GM_LOFT_ok)
                endD = endDerivatives(o.end, ps[n - 1], col, n - 1, k, forwardEnd, t[n - 1] - t[n - 2], &st);
            if (st != GM_LOFT_ok) {
                r->status = st;
                return GM_ERR_OK;
            }
        }
        Handle(Geom_BSplineSurface) surface;
        try {
            surface = columnSurface(col, t, periodic, startD, endD, cg);
        } catch (const Standard_Failure&) {
            surface.Nullify();
        }
        if (surface.IsNull()) {
            r->status = cg.clamped() || ((!cg.atStart.IsNull() || !cg.atEnd.IsNull()) && col.rational)
                            ? GM_LOFT_unsupported
                            : GM_LOFT_failed;
            return GM_ERR_OK;
        }
        BRepBuilderAPI_MakeFace mf(surface, Precision::Confusion());
        if (!mf.IsDone()) {
            r->status = GM_LOFT_failed;
            return GM_ERR_OK;
        }
        faces.push_back(mf.Face());
        std::vector<int> src;
        for (const Profile& p : ps)
            if (!p.point) src.push_back(tagOf(p.body, p.edges[k]));
        sources.push_back(src);
    }
    std::vector<std::pair<TopoDS_Shape, int>> caps;
    if (!periodic)
        for (size_t end : {(size_t)0, n - 1})
            for (const TopoDS_Shape& f : ps[end].faces) {
                BRepBuilderAPI_Copy cp(f, Standard_True, Standard_False);
                caps.emplace_back(cp.Shape(), tagOf(ps[end].body, f));
            }
    BRepBuilderAPI_Sewing sew(std::max(o.tolerance, 1e-6));
    for (const TopoDS_Face& f : faces) sew.Add(f);
    for (auto& c : caps) sew.Add(c.first);
    sew.Perform();
    TopTools_IndexedMapOfShape shells;
    TopExp::MapShapes(sew.SewedShape(), TopAbs_SHELL, shells);
    TopoDS_Shape result;
    if (shells.Extent() == 1) {
        TopoDS_Shell shell = TopoDS::Shell(shells(1));
        result = shell;
        if (BRep_Tool::IsClosed(shell)) {
            BRepBuilderAPI_MakeSolid ms(shell);
            if (!ms.IsDone()) {
                r->status = GM_LOFT_caps_failed;
                return GM_ERR_OK;
            }
            TopoDS_Solid solid = ms.Solid();
            BRepLib::OrientClosedSolid(solid);
            result = solid;
        }
    } else if (shells.Extent() == 0 && faces.size() == 1 && caps.empty()) {
        result = sew.SewedShape();  // one face alone
    } else {
        r->status = caps.empty() ? GM_LOFT_failed : GM_LOFT_caps_failed;
        return GM_ERR_OK;
    }
    std::vector<const Geom_Surface*> lateralSurfaces;
    for (const TopoDS_Face& f : faces) lateralSurfaces.push_back(BRep_Tool::Surface(f).get());
    return handOutLoftBody(result, lateralSurfaces, caps, sources, ps, periodic, r);
}

// ---- two open profiles matched at vertices, unequal edge counts -------------------

// The vertex at walk position k of an open profile (k == edges: its end).
TopoDS_Vertex walkVertex(const Profile& p, size_t k) {
    return k < p.vertices.size() ? p.vertices[k] : TopExp::LastVertex(p.edges.back(), Standard_True);
}

TopoDS_Wire wireOfEdge(const TopoDS_Edge& e) {
    BRepBuilderAPI_MakeWire mw(e);
    return mw.IsDone() ? mw.Wire() : TopoDS_Wire();
}

bool isLine(const TopoDS_Edge& e) {
    BRepAdaptor_Curve c(e);
    return c.GetType() == GeomAbs_Line;
}

// A ruled face between two walk edges (both along their walks), or a face
// fanned from a vertex to a walk edge: the triangle's plane for a straight
// edge, else a ruled face with one degenerate side. Null when OCCT fails.
TopoDS_Face spanFace(const TopoDS_Edge* ea, const TopoDS_Vertex* va, const TopoDS_Edge* eb, const TopoDS_Vertex* vb) {
    const TopoDS_Vertex* apex = va ? va : vb;
    const TopoDS_Edge* edge = va ? eb : (vb ? ea : nullptr);
    if (apex && edge && isLine(*edge)) {
        const gp_Pnt p = BRep_Tool::Pnt(*apex);
        const gp_Pnt q0 = BRep_Tool::Pnt(TopExp::FirstVertex(*edge, Standard_True));
        const gp_Pnt q1 = BRep_Tool::Pnt(TopExp::LastVertex(*edge, Standard_True));
        if (gp_Vec(p, q0).Crossed(gp_Vec(p, q1)).Magnitude() <= GM_SESSION_PRECISION * (p.Distance(q0) + p.Distance(q1)))
            return TopoDS_Face();
        BRepBuilderAPI_MakePolygon poly(p, q0, q1, Standard_True);
        if (!poly.IsDone()) return TopoDS_Face();
        BRepBuilderAPI_MakeFace mf(poly.Wire(), Standard_True);
        return mf.IsDone() ? mf.Face() : TopoDS_Face();
    }
    BRepOffsetAPI_ThruSections loft(Standard_False, Standard_True, 1e-6);
    loft.CheckCompatibility(Standard_False);
    if (va) loft.AddVertex(*va);
    else loft.AddWire(wireOfEdge(*ea));
    if (vb) loft.AddVertex(*vb);
    else loft.AddWire(wireOfEdge(*eb));
    try {
        loft.Build();
    } catch (const Standard_Failure&) {
        return TopoDS_Face();
    }
    if (!loft.IsDone()) return TopoDS_Face();
    TopoDS_Face face;
    int n = 0;
    for (TopExp_Explorer f(loft.Shape(), TopAbs_FACE); f.More(); f.Next(), ++n) face = TopoDS::Face(f.Current());
    return n == 1 ? face : TopoDS_Face();
}

// Two open profiles of unequal edge counts joined at matched vertices: the
// stretches between consecutive matches are lofted on their own (edge for
// edge where the counts agree, fanned from the single vertex where one side
// has none) and the faces sewn into one sheet. Each face is tracked to the
// profile edges it spans, each matched pair's lateral edge to its two
// vertices. Stretches of unequal non-zero counts: GM_LOFT_match_counts.
int loftMatchedSpans(Profile& a, Profile& b, const GM_BODY_vertex_match_t& match, double tolerance,
                     GM_BODY_make_lofted_body_r_t* r) {
    r->failure_entity = b.body;
    if (match.n_pairs < 1 || !match.pairs) {
        r->status = GM_LOFT_bad_matches;
        return GM_ERR_OK;
    }
    const int m = (int)a.edges.size(), n = (int)b.edges.size();
    std::vector<std::pair<int, int>> pairs;
    for (int k = 0; k < match.n_pairs; ++k) {
        TopoDS_Shape va, vb;
        if (shapeOf(match.pairs[2 * k], va) || shapeOf(match.pairs[2 * k + 1], vb)) {
            r->status = GM_LOFT_bad_matches;
            return GM_ERR_OK;
        }
        const int ia = indexOf(a, va), ib = indexOf(b, vb);
        if (ia < 0 || ib < 0) {
            r->status = GM_LOFT_bad_matches;
            return GM_ERR_OK;
        }
        pairs.emplace_back(ia, ib);
    }
    std::sort(pairs.begin(), pairs.end());
    // b runs against a when its matched positions fall as a's rise (one
    // pair: when the chords disagree)
    const bool against = pairs.size() > 1 ? pairs.back().second < pairs.front().second
                                          : chordOf(a).Dot(chordOf(b)) < 0;
    if (against) {
        reverseWalk(b);
        for (auto& pr : pairs) pr.second = n - pr.second;
    }
    pairs.emplace_back(0, 0);
    pairs.emplace_back(m, n);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (size_t k = 1; k < pairs.size(); ++k)
        if (pairs[k].second < pairs[k - 1].second) {
            r->status = GM_LOFT_bad_matches;  // matches crossing
            return GM_ERR_OK;
        }
    std::vector<TopoDS_Face> faces;
    std::vector<std::vector<int>> sources;
    auto add = [&](const TopoDS_Face& f, std::vector<int> from) {
        faces.push_back(f);
        sources.push_back(std::move(from));
        return !f.IsNull();
    };
    auto edgeTag = [](const Profile& p, int k) { return tagOf(p.body, sourceEdgeOf(p, (size_t)k)); };
    for (size_t k = 1; k < pairs.size(); ++k) {
        const auto [i0, j0] = pairs[k - 1];
        const auto [i1, j1] = pairs[k];
        const int da = i1 - i0, db = j1 - j0;
        bool made = true;
        if (da == db) {
            for (int t = 0; t < da && made; ++t)
                made = add(spanFace(&a.edges[(size_t)(i0 + t)], nullptr, &b.edges[(size_t)(j0 + t)], nullptr),
                           {edgeTag(a, i0 + t), edgeTag(b, j0 + t)});
        } else if (da == 0) {
            const TopoDS_Vertex apex = walkVertex(a, (size_t)i0);
            for (int t = 0; t < db && made; ++t)
                made = add(spanFace(nullptr, &apex, &b.edges[(size_t)(j0 + t)], nullptr), {edgeTag(b, j0 + t)});
        } else if (db == 0) {
            const TopoDS_Vertex apex = walkVertex(b, (size_t)j0);
            for (int t = 0; t < da && made; ++t)
                made = add(spanFace(&a.edges[(size_t)(i0 + t)], nullptr, nullptr, &apex), {edgeTag(a, i0 + t)});
        } else {
            r->status = GM_LOFT_match_counts;
            return GM_ERR_OK;
        }
        if (!made) {
            r->status = GM_LOFT_failed;
            return GM_ERR_OK;
        }
    }
    BRepBuilderAPI_Sewing sewing(std::max(tolerance, 1e-6));
    for (const TopoDS_Face& f : faces) sewing.Add(f);
    sewing.Perform();
    const TopoDS_Shape sewn = sewing.SewedShape();
    TopoDS_Shape sheet;
    int shells = 0;
    for (TopExp_Explorer x(sewn, TopAbs_SHELL); x.More(); x.Next(), ++shells) sheet = x.Current();
    if (faces.size() == 1) {
        BRep_Builder bb;
        TopoDS_Shell shell;
        bb.MakeShell(shell);
        bb.Add(shell, faces.front());
        sheet = shell;
        shells = 1;
    }
    if (shells != 1) {
        r->status = GM_LOFT_failed;  // the stretches do not join into one sheet
        return GM_ERR_OK;
    }
    std::vector<const Geom_Surface*> surfaces;
    for (const TopoDS_Face& f : faces) surfaces.push_back(BRep_Tool::Surface(f).get());
    const std::vector<Profile> ps{a, b};
    auto pairEdges = [&](const TopoDS_Shape& own, int body, std::vector<Track>& tracks) {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(own, TopAbs_EDGE, edges);
        for (const auto& [ia, ib] : pairs) {
            const TopoDS_Vertex va = walkVertex(a, (size_t)ia), vb = walkVertex(b, (size_t)ib);
            const gp_Pnt pa = BRep_Tool::Pnt(va), pb = BRep_Tool::Pnt(vb);
            if (pa.Distance(pb) < 1e-6) continue;
            for (int e = 1; e <= edges.Extent(); ++e) {
                TopoDS_Vertex x, y;
                TopExp::Vertices(TopoDS::Edge(edges(e)), x, y);
                if (x.IsNull() || y.IsNull()) continue;
                const gp_Pnt px = BRep_Tool::Pnt(x), py = BRep_Tool::Pnt(y);
                if ((px.Distance(pa) < 1e-6 && py.Distance(pb) < 1e-6) ||
                    (px.Distance(pb) < 1e-6 && py.Distance(pa) < 1e-6)) {
                    tracks.push_back(Track{GM_LOFT_track_edge, {tagOf(a.body, va), tagOf(b.body, vb)},
                                           tagOf(body, edges(e))});
                    break;
                }
            }
        }
    };
    r->failure_entity = 0;
    return handOutLoftBody(sheet, surfaces, {}, sources, ps, false, r, pairEdges);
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
    if (int due = 0; failureDue("GM_BODY_make_lofted_body", &due)) return due;
    GM_GUARD_BEGIN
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
    for (int i = 0; i + 1 < n_profiles; ++i)
        if (coincide(ps[(size_t)i], ps[(size_t)i + 1], GM_SESSION_PRECISION)) {
            results->status = GM_LOFT_failed;
            results->failure_entity = profiles[i + 1];
            return GM_ERR_OK;
        }
    // every profile follows the one before it: by the matches, else by sense
    for (int i = 0; i + 1 < n_profiles; ++i) {
        Profile& a = ps[(size_t)i];
        Profile& b = ps[(size_t)i + 1];
        const GM_BODY_vertex_match_t* match = nullptr;
        for (int k = 0; k < options->vertex_matches.n_matches; ++k)
            if (options->vertex_matches.matches[k].body == a.body) match = &options->vertex_matches.matches[k];
        if (match && n_profiles == 2 && !a.point && !b.point && !a.closed && !b.closed &&
            a.edges.size() != b.edges.size() && !constrained(*options))
            return loftMatchedSpans(a, b, *match, options->tolerance, results);
        if (match) {
            // an open end profile next to a closed one (two profiles only:
            // the closed one may be split to follow the open walk)
            const bool openToClosed = n_profiles == 2 && !a.point && !b.point && a.closed != b.closed;
            const int st = openToClosed ? applyOpenToClosedMatch(a.closed ? b : a, a.closed ? a : b, *match, !a.closed)
                                        : applyMatch(a, b, *match);
            if (st != GM_LOFT_ok) {
                results->status = st;
                results->failure_entity = b.body;
                return GM_ERR_OK;
            }
            continue;
        }
        followSense(a, b);
    }
    if (constrained(*options)) return loftColumns(ps, *options, results);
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
