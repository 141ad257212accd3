// Surface extension to a box, the last failure record, spun and trimmed
// geometry enquiries, the edge check, and the class an edge's curve reports
// when it was made by intersecting its two faces' surfaces.
#include <BRepCheck_Edge.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomConvert.hxx>
#include <GeomLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <ShapeFix_Edge.hxx>
#include <ShapeFix_Wire.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gmkernel/gm_trace.h"
#include "loop_edit.h"
#include "ops.h"
#include "ops_common.h"
#include "test_failures.h"

using namespace gmk;

namespace {

// Keeps one record of the last failure and answers enquiries on surfaces, curves and edges.
// Extending a surface works on a B-surface: the distance by which it misses the box is measured
// per side, the sides are grown and measured again for a few rounds. The result then replaces a
// free surface, or goes into the body when a face owns the surface. Failures on that path are
// written to the shared record, which stays until the next one overwrites it. The edge check
// instead returns its faults as a list.
GM_ERROR_record_t lastError{};
bool anyError = false;

}  // namespace

namespace gmk {

// Returns the code it was given, so a caller can record and return in one statement. The old
// record is cleared first, so nothing of an earlier failure shows through.
int recordFailure(const char* function, int code, int kind, int entity) {
    lastError = GM_ERROR_record_t{};
    lastError.code = code;
    lastError.kind = kind;
    lastError.entity = entity;
    // At most size - 1 characters are copied into a zeroed record, so the last byte stays zero and
    // a longer name is cut but still terminated.
    std::strncpy(lastError.function, function, sizeof lastError.function - 1);
    anyError = true;
    return code;
}

// Answers by elimination: the edge must have two fins on different faces and a B-curve, and must
// not follow an iso-parameter line of a free-form face. Anything that cannot be settled gives
// false.
bool madeByIntersection(const BodyTopology& t, const TNode& edge) {
    if (edge.fins.size() != 2) return false;
    const TopoDS_Edge& e = TopoDS::Edge(edge.shape);
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (c.IsNull() || classOfCurve(c) != GM_CLASS_bcurve) return false;
    const int fa = t.node(edge.fins[0])->face, fb = t.node(edge.fins[1])->face;
    if (fa == fb) return false;
    // A boundary along an iso-parameter line of a free-form face is a curve
    // of that face's own surface (a loft's or a sweep's side), not an
    // intersection; on analytic faces the curve's shape tells nothing.
    for (int face : {fa, fb}) {
        const TopoDS_Face& fs = TopoDS::Face(t.node(face)->shape);
        const int sc = classOfSurface(BRep_Tool::Surface(fs));
        if (sc == GM_CLASS_plane || sc == GM_CLASS_cyl || sc == GM_CLASS_cone || sc == GM_CLASS_sphere ||
            sc == GM_CLASS_torus)
            continue;
        double pf = 0, pl = 0;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, fs, pf, pl);
        while (!pc.IsNull() && pc->IsKind(STANDARD_TYPE(Geom2d_TrimmedCurve)))
            pc = Handle(Geom2d_TrimmedCurve)::DownCast(pc)->BasisCurve();
        // Without a curve in the face's parameters an iso-parameter line cannot be ruled out, so
        // the answer is no.
        if (pc.IsNull()) return false;
        if (Handle(Geom2d_Line) line = Handle(Geom2d_Line)::DownCast(pc)) {
            const gp_Dir2d d = line->Direction();
            // A unit direction with one component near zero runs along u or v: (0, 1) is rejected,
            // while (0.6, 0.8) is kept.
            if (std::fabs(d.X()) < 1e-9 || std::fabs(d.Y()) < 1e-9) return false;
        }
    }
    return true;
}

}  // namespace gmk

namespace {

// The bounded surface to extend, or null when it cannot be extended.
Handle(Geom_BSplineSurface) extendable(const Handle(Geom_Surface)& s) {
    // Trims are peeled off, so growth starts from the edges of the whole basis surface and not
    // from the trimmed limits.
    Handle(Geom_Surface) b = s;
    while (b->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        b = Handle(Geom_RectangularTrimmedSurface)::DownCast(b)->BasisSurface();
    // Copied so that growing works on a separate surface and not on the one the entity still
    // holds.
    if (Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(b))
        return Handle(Geom_BSplineSurface)::DownCast(bs->Copy());
    if (b->IsKind(STANDARD_TYPE(Geom_BezierSurface))) return GeomConvert::SurfaceToBSplineSurface(b);
    return nullptr;
}

// How far each side (u0, u1, v0, v1) falls short of the box: for each
// corner of the box whose nearest point on the surface lies on that side,
// the distance from the corner to it.
void shortfall(const Handle(Geom_BSplineSurface)& s, const GM_box_t& box, double out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 0;
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    // The margin for lying on a side scales with the parameter span: 1e-9 for a span up to 1, 5e-7
    // for a span of 500.
    const double pu = 1e-9 * std::max(1.0, u1 - u0), pv = 1e-9 * std::max(1.0, v1 - v0);
    Handle(ShapeAnalysis_Surface) sas = new ShapeAnalysis_Surface(s);
    for (int k = 0; k < 8; ++k) {
        // The three bits of k choose low or high for x, y and z: k = 5 takes coord[3], coord[1]
        // and coord[5], which is high x, low y, high z.
        const gp_Pnt p(box.coord[(k & 1) ? 3 : 0], box.coord[(k & 2) ? 4 : 1], box.coord[(k & 4) ? 5 : 2]);
        const gp_Pnt2d uv = sas->ValueOfUV(p, 1e-7);
        // This is the full distance in space, height above the surface included. A corner whose
        // nearest point is inside the patch adds nothing, however far away it is; one nearest to a
        // patch corner counts for both sides meeting there.
        const double d = s->Value(uv.X(), uv.Y()).Distance(p);
        // A closed direction has no free side to grow, so its two entries stay zero.
        if (!s->IsUClosed()) {
            if (uv.X() <= u0 + pu) out[0] = std::max(out[0], d);
            if (uv.X() >= u1 - pu) out[1] = std::max(out[1], d);
        }
        if (!s->IsVClosed()) {
            if (uv.Y() <= v0 + pv) out[2] = std::max(out[2], d);
            if (uv.Y() >= v1 - pv) out[3] = std::max(out[3], d);
        }
    }
}

}  // namespace

namespace gmk {

// Puts surf under the face in a copy of its body and gives the copy to setBodyShape together with
// the history. A face without a body or node is refused before anything is copied.
int replaceFaceSurface(int face, const Handle(Geom_Surface)& surf) {
    const int body = bodyOf(face);
    const TNode* n = nodeOf(face);
    if (!body || !n) return GM_ERR_bad_tag;
    Handle(BRepTools_History) h;
    const TopoDS_Shape copy = ops::copyWithHistory(find(body)->shape, h);
    // The history leads from the face in the body to its counterpart in the copy; all edits below
    // go to that one.
    const TopoDS_Face cf = TopoDS::Face(h->Modified(n->shape).First());
    TopLoc_Location loc;
    Handle(Geom_Surface) old = BRep_Tool::Surface(cf, loc);
    BRep_Builder bb;
    const double tol = BRep_Tool::Tolerance(cf);
    // the surface is located in the body: the face keeps its location
    Handle(Geom_Surface) local = Handle(Geom_Surface)::DownCast(surf->Transformed(loc.Transformation().Inverted()));
    // the face keeps its side: a surface whose normal runs the other way is
    // taken reversed
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    // The parameter box comes from the face's curves on its old surface, so it has to be read
    // before the surface is exchanged.
    BRepTools::UVBounds(cf, u0, u1, v0, v1);
    gp_Pnt p;
    gp_Vec du, dv;
    // The old normal is taken at the middle of the box, such as (1, 5) for u 0 to 2 and v 4 to 6,
    // and compared with the new normal at the nearest point. Both surfaces are in the face's own
    // coordinates here. If the projection finds no point, the new surface is used as it is.
    old->D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, du, dv);
    const gp_Vec n0 = du.Crossed(dv);
    GeomAPI_ProjectPointOnSurf onNew(p, local);
    if (onNew.NbPoints() > 0) {
        double u = 0, v = 0;
        onNew.LowerDistanceParameters(u, v);
        gp_Pnt q;
        gp_Vec eu, ev;
        local->D1(u, v, q, eu, ev);
        if (n0.Dot(eu.Crossed(ev)) < 0) local = local->UReversed();
    }
    bb.UpdateFace(cf, local, loc, tol);
    ShapeFix_Edge sfe;
    for (TopExp_Explorer ex(cf, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
        bb.UpdateEdge(e, Handle(Geom2d_Curve)(), cf, BRep_Tool::Tolerance(e));
    }
    // Curves kept for the old surface do not serve the new one, so each edge gets a curve
    // projected on it. SameParameter must follow, because it brings that curve into step with the
    // edge's 3-D curve.
    for (TopExp_Explorer ex(cf, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
        sfe.FixAddPCurve(e, cf, false, BRep_Tool::Tolerance(e));
        BRepLib::SameParameter(e, BRep_Tool::Tolerance(e), true);
    }
    // On a periodic surface each curve is placed in some period of its own:
    // a loop whose curves land in different periods would bound the rest
    // of the surface instead of the patch. The curves are moved by whole
    // periods until each loop closes in the parameter plane.
    if (local->IsUPeriodic() || local->IsVPeriodic())
        for (TopoDS_Iterator w(cf); w.More(); w.Next()) {
            if (w.Value().ShapeType() != TopAbs_WIRE) continue;
            ShapeFix_Wire sfw(TopoDS::Wire(w.Value()), cf, tol);
            sfw.FixShifted();
        }
    return setBodyShape(body, copy, h);
}

}  // namespace gmk

extern "C" {

// Reading does not clear the record, so asking twice gives the same answer. Before any failure the
// caller gets a zeroed record and GM_ERR_general.
int GM_ERROR_ask_last(GM_ERROR_record_t* record) {
    if (!record) return GM_ERR_bad_argument;
    *record = anyError ? lastError : GM_ERROR_record_t{};
    return anyError ? GM_ERR_OK : GM_ERR_general;
}

// Bad arguments, tags and classes are returned directly and leave the last failure record as it
// was; failures of the extension itself are recorded. The status starts as not done, so early
// returns leave it at that.
int GM_SURF_extend(int surf, const GM_SURF_extend_o_t* options, int* status) {
    if (!options || !status) return GM_ERR_bad_argument;
    *status = GM_SURF_extend_not_done_c;
    // A failure that is due comes before the options and the tag are looked at, so it is returned
    // even when those are wrong.
    if (int due = 0; failureDue("GM_SURF_extend", &due))
        return recordFailure("GM_SURF_extend", due, GM_ERROR_kind_failed, surf);
    if (options->o_t_version < 2 || options->extension != GM_SURF_extend_to_box_c ||
        options->shape != GM_SURF_extend_tangent_c)
        return GM_ERR_bad_argument;
    // The finite test is needed beside the limit: a NaN compares false with 1e6 and would
    // otherwise pass.
    for (double c : options->box.coord)
        if (!std::isfinite(c) || std::fabs(c) > 1e6) return GM_ERR_bad_argument;
    // Equal low and high values are accepted, so the box may be flat or a single point.
    for (int i = 0; i < 3; ++i)
        if (options->box.coord[i] > options->box.coord[i + 3]) return GM_ERR_bad_argument;
    const Entity* e = find(surf);
    if (!e) return GM_ERR_bad_tag;
    if (!GM_CLASS_is_surface(e->cls)) return GM_ERR_wrong_class;
    GM_GUARD_BEGIN
    Handle(Geom_BSplineSurface) s = extendable(e->surface);
    // This return and the one for a box already reached share an error code; only the recorded
    // kind tells them apart.
    if (s.IsNull())
        return recordFailure("GM_SURF_extend", GM_ERR_surf_not_extended, GM_ERROR_kind_nothing_to_do, surf);
    double need[4];
    shortfall(s, options->box, need);
    if (std::all_of(need, need + 4, [](double d) { return d <= 1e-7; }))
        return recordFailure("GM_SURF_extend", GM_ERR_surf_not_extended, GM_ERROR_kind_already_done, surf);
    // A tangent continuation grows by about the length asked for; a few
    // rounds make up for the parametrisation of curved sides.
    for (int round = 0; round < 4; ++round) {
        bool any = false;
        for (int side = 0; side < 4; ++side) {
            // Without all_sides the two u sides grow in the first round only, while the v sides
            // may grow in every round. When no side qualifies the loop ends and the remaining
            // shortfall decides the status.
            if (need[side] <= 1e-7 || (side < 2 && !options->all_sides && round > 0)) continue;
            Handle(Geom_BoundedSurface) b = s;
            // A shortfall of 2 asks for 2.200001, the excess making up for growth that falls a
            // little short. Continuity 1 keeps the join tangent. The last two arguments pick the
            // side: side 3 gives false and true, the high end of v.
            GeomLib::ExtendSurfByLength(b, 1.1 * need[side] + 1e-6, 1, side < 2, side % 2 == 1);
            Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(b);
            if (bs.IsNull()) continue;
            s = bs;
            any = true;
        }
        if (!any) break;
        // Growing changes the bounds and the nearest points, so all four sides are measured afresh
        // before the next round.
        shortfall(s, options->box, need);
        if (std::all_of(need, need + 4, [](double d) { return d <= 1e-7; })) break;
    }
    const bool covered = std::all_of(need, need + 4, [](double d) { return d <= 1e-7; });
    // A surface owned by a face cannot be exchanged alone, since the edges need new curves on it,
    // so the whole body is updated. A result that still misses part of the box is stored too, and
    // reported as partial.
    if (e->owner && classOf(e->owner) == GM_CLASS_face) {
        if (int err = replaceFaceSurface(e->owner, s))
            return recordFailure("GM_SURF_extend", err, GM_ERROR_kind_failed, surf);
    } else {
        mut(surf)->surface = s;
        // The class is worked out again because a Bezier or trimmed surface has become a
        // B-surface.
        mut(surf)->cls = classOfSurface(s);
    }
    *status = covered ? GM_SURF_extend_done_c : GM_SURF_extend_partial_c;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Trims are taken off first, so a trimmed surface of revolution is accepted as well; any other
// kind gives GM_ERR_wrong_class.
int GM_SPUN_ask(int spun, GM_SPUN_sf_t* sf) {
    if (!sf) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int st = surfaceOf(spun, s)) return st;
    while (s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
    Handle(Geom_SurfaceOfRevolution) r = Handle(Geom_SurfaceOfRevolution)::DownCast(s);
    if (r.IsNull()) return GM_ERR_wrong_class;
    GM_GUARD_BEGIN
    const gp_Ax1 ax = r->Axis();
    // the profile as a curve of its own (OCCT keeps it trimmed to the swept part)
    Handle(Geom_Curve) profile = r->BasisCurve();
    while (profile->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
        profile = Handle(Geom_TrimmedCurve)::DownCast(profile)->BasisCurve();
    // The copy gives the new tag a curve of its own, apart from the one inside the surface.
    sf->profile = newCurve(Handle(Geom_Curve)::DownCast(profile->Copy()));
    sf->axis = GM_axis1_t{toGM(ax.Location()), toGM(gp_Vec(ax.Direction()))};
    return sf->profile ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}

int GM_TRCURVE_ask(int trcurve, GM_TRCURVE_sf_t* sf) {
    if (!sf) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int st = curveOf(trcurve, c)) return st;
    Handle(Geom_TrimmedCurve) tc = Handle(Geom_TrimmedCurve)::DownCast(c);
    if (tc.IsNull()) return GM_ERR_wrong_class;
    GM_GUARD_BEGIN
    sf->basis_curve = newCurve(Handle(Geom_Curve)::DownCast(tc->BasisCurve()->Copy()));
    // The interval is in the parameters of the basis curve: a line trimmed from 2 to 5 gives the
    // whole line and {2, 5}.
    sf->interval = GM_interval_t{{tc->FirstParameter(), tc->LastParameter()}};
    return sf->basis_curve ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}

// Faults are results and not errors, so a faulty edge still returns through handOutVec. Each group
// of tests runs only when its option is set.
int GM_EDGE_check(GM_tag_t edge, const GM_EDGE_check_o_t* options, int* n_faults, GM_check_fault_t** faults) {
    if (!n_faults || !faults || !options || options->o_t_version < 1) return GM_ERR_bad_argument;
    *n_faults = 0;
    *faults = nullptr;
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    GM_GUARD_BEGIN
    const BodyTopology* t = nullptr;
    const TNode* n = nodeOf(edge, &t);
    if (!n) return GM_ERR_bad_tag;
    // A limit of zero or less means 1 << 20, or 1048576 faults; add silently drops those beyond
    // the limit.
    const int most = options->max_faults > 0 ? options->max_faults : 1 << 20;
    std::vector<GM_check_fault_t> out;
    auto add = [&](int state, int entity) {
        if ((int)out.size() < most) out.push_back(GM_check_fault_t{state, entity});
    };
    int pendingCurve = 0;
    // A pending edge is answered here and returns, because the tests below need a finished edge
    // shape.
    if (edgeIsPending(edge, &pendingCurve)) {
        // an edge waiting for its curve: the attached curve's sense decides
        if (!pendingCurve) {
            if (options->geometry) add(GM_EDGE_state_bad_geometry, edge);
        } else if (options->sense && pendingCurveRunsAgainst(edge)) {
            add(GM_EDGE_state_reversed, edge);
        }
        return handOutVec(out, n_faults, faults);
    }
    const TopoDS_Edge e = TopoDS::Edge(n->shape);
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (options->geometry) {
        // All findings on the edge and its faces are gathered in one flag, so bad geometry is
        // reported at most once.
        bool bad = c.IsNull();
        if (!bad) {
            BRepCheck_Edge ce(e);
            ce.Minimum();
            for (BRepCheck_ListIteratorOfListOfStatus it(ce.Status()); it.More(); it.Next())
                bad = bad || it.Value() != BRepCheck_NoError;
            for (int fin : n->fins) {
                const TopoDS_Shape& face = t->node(t->node(fin)->face)->shape;
                // InContext runs the tests against this face and StatusOnShape reads their
                // outcome, so the order matters.
                ce.InContext(face);
                for (BRepCheck_ListIteratorOfListOfStatus it(ce.StatusOnShape(face)); it.More(); it.Next())
                    bad = bad || it.Value() != BRepCheck_NoError;
            }
        }
        if (bad) add(GM_EDGE_state_bad_geometry, edge);
    }
    // A missing curve counts as bad geometry only; the vertex and size tests need the curve and
    // are skipped.
    if (options->vertices && !c.IsNull()) {
        TopoDS_Vertex a, b;
        // Vertices are returned by their orientation within the edge, not by the edge's own, so a
        // belongs to parameter f and b to l even on a reversed edge.
        TopExp::Vertices(e, a, b);
        const double tol = BRep_Tool::Tolerance(e);
        // The larger tolerance decides: with 1e-7 on the edge and 1e-5 on the vertex, a gap of
        // 5e-6 passes. An end without a vertex is not tested.
        if (!a.IsNull() && c->Value(f).Distance(BRep_Tool::Pnt(a)) > std::max(tol, BRep_Tool::Tolerance(a)))
            add(GM_EDGE_state_bad_vertex, tagOf(t->body, a));
        if (!b.IsNull() && c->Value(l).Distance(BRep_Tool::Pnt(b)) > std::max(tol, BRep_Tool::Tolerance(b)))
            add(GM_EDGE_state_bad_vertex, tagOf(t->body, b));
    }
    if (options->size && !c.IsNull()) {
        GeomAdaptor_Curve gc(c, f, l);
        // Arc length is measured rather than the distance between the ends, so a closed edge such
        // as a full circle is not taken as degenerate.
        if (GCPnts_AbscissaPoint::Length(gc, f, l) < GM_SESSION_PRECISION) add(GM_EDGE_state_degenerate, edge);
    }
    return handOutVec(out, n_faults, faults);
    GM_GUARD_END
}

}  // extern "C"
