// B-curve and B-surface standard records, knot insertion, joining and
// matching of B-curves.
#include "geom_util.h"
#include "numbers.h"
#include "ops_common.h"
#include "session_checks.h"
#include "gmkernel/gm_session.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BSplCLib.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <algorithm>
#include <cmath>
#include <map>

using namespace gmk;
using namespace gmk::geo;

namespace {

// Whether the directions two spans leave a knot by differ by more than the
// continuity angle (a span without a direction there turns nothing).
bool turns(const gp_Vec& left, const gp_Vec& right) {
    // This has to come before Angle, which raises an exception for a vector of zero length.
    if (left.Magnitude() <= gp::Resolution() || right.Magnitude() <= gp::Resolution()) return false;
    // The angle is unsigned, from 0 to pi, and ignores length: a mere change of speed at the knot
    // passes, while a reversal of direction counts as a turn.
    return left.Angle(right) > GM_CONTINUITY_ANGLE;
}

// The continuity check of a B-curve: at every inner knot of full
// multiplicity, the first derivative of the span before against that of
// the span after.
bool curveTurnsAtKnot(const Handle(Geom_BSplineCurve)& b) {
    const int degree = b->Degree();
    for (int i = 2; i < b->NbKnots(); ++i) {
        // A knot whose multiplicity is below the degree leaves the first derivative continuous, so
        // it needs no test. At degree 1 each inner knot qualifies, which means each corner of a
        // polyline is tested.
        if (b->Multiplicity(i) < degree) continue;
        gp_Pnt p;
        gp_Vec left, right;
        // Naming the span (i - 1 to i, then i to i + 1) makes LocalD1 evaluate the same parameter
        // from one side and then from the other. A plain D1 at the knot would give one derivative
        // only.
        b->LocalD1(b->Knot(i), i - 1, i, p, left);
        b->LocalD1(b->Knot(i), i, i + 1, p, right);
        if (turns(left, right)) return true;
    }
    return false;
}

// The same for a B-surface, in each direction along the other direction's
// spans (their ends and middles).
bool surfaceTurnsAtKnot(const Handle(Geom_BSplineSurface)& b) {
    // The first pass crosses the U knots and samples along V, the second does the reverse. k stays
    // on the knot under test while s moves along the other direction.
    for (int dir = 0; dir < 2; ++dir) {
        const bool alongU = dir == 0;
        const int degree = alongU ? b->UDegree() : b->VDegree();
        const int n = alongU ? b->NbUKnots() : b->NbVKnots();
        const int m = alongU ? b->NbVKnots() : b->NbUKnots();
        for (int i = 2; i < n; ++i) {
            if ((alongU ? b->UMultiplicity(i) : b->VMultiplicity(i)) < degree) continue;
            const double k = alongU ? b->UKnot(i) : b->VKnot(i);
            for (int j = 1; j < m; ++j) {
                const double s0 = alongU ? b->VKnot(j) : b->UKnot(j);
                const double s1 = alongU ? b->VKnot(j + 1) : b->UKnot(j + 1);
                // For a span from 0 to 0.5 the samples are 0, 0.25 and 0.5. The ends are evaluated
                // inside this span j, so a knot shared by two spans is sampled from both.
                for (const double s : {s0, 0.5 * (s0 + s1), s1}) {
                    gp_Pnt p;
                    gp_Vec lu, lv, ru, rv;
                    if (alongU) {
                        b->LocalD1(k, s, i - 1, i, j, j + 1, p, lu, lv);
                        b->LocalD1(k, s, i, i + 1, j, j + 1, p, ru, rv);
                        // Only the derivative across the knot line is compared, so lu with ru here
                        // and lv with rv in the other pass.
                        if (turns(lu, ru)) return true;
                    } else {
                        b->LocalD1(s, k, j, j + 1, i - 1, i, p, lu, lv);
                        b->LocalD1(s, k, j, j + 1, i, i + 1, p, ru, rv);
                        if (turns(lv, rv)) return true;
                    }
                }
            }
        }
    }
    return false;
}

// The self-intersection check of a B-surface: the face over its whole
// parameter box must pass the validity check, and neither cross nor touch
// itself away from its own boundary's shared edges (the layer's
// self-interference test).
bool surfaceSelfIntersects(const Handle(Geom_BSplineSurface)& b) {
    BRepBuilderAPI_MakeFace mk(b, Precision::Confusion());
    // A surface that no face can be built on counts as self-intersecting, and so does one that
    // fails the validity check. The interference test runs only on a face that passed both.
    if (!mk.IsDone()) return true;
    const TopoDS_Face face = mk.Face();
    if (!BRepCheck_Analyzer(face).IsValid()) return true;
    return gmk::ops::selfInterferes(face);
}

// Gives the B-spline form of a curve tag: a B-spline as it is, a trimmed B-spline cut down to its
// range, a Bezier curve converted. Other kinds give GM_ERR_wrong_class. The result may be the very
// curve the entity holds, so callers that alter it copy it first.
int bsplineArg(int tag, Handle(Geom_BSplineCurve)& b) {
    Handle(Geom_Curve) c;
    if (int err = curveOf(tag, c)) return err;
    while (c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) {
        Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(c);
        if (!t->BasisCurve()->IsKind(STANDARD_TYPE(Geom_BSplineCurve))) break;
        // Segment changes the curve in place, so it has to work on a copy or the basis curve would
        // be cut for its other users. After this c is a plain B-spline and the loop ends.
        c = Handle(Geom_Curve)::DownCast(t->BasisCurve()->Copy());
        Handle(Geom_BSplineCurve)::DownCast(c)->Segment(t->FirstParameter(), t->LastParameter());
    }
    if (auto z = Handle(Geom_BezierCurve)::DownCast(c)) c = GeomConvert::CurveToBSplineCurve(z);
    b = Handle(Geom_BSplineCurve)::DownCast(c);
    return b.IsNull() ? GM_ERR_wrong_class : GM_ERR_OK;
}

// Knots and multiplicities of a record; false when they do not fit the
// degree and vertex count.
bool knotsOf(int n_knots, const int* mult, const double* knot, int degree, int n_vertices, bool periodic,
             TColStd_Array1OfReal& k, TColStd_Array1OfInteger& m) {
    if (n_knots < 2 || !mult || !knot || degree < 1) return false;
    k.Resize(1, n_knots, false);
    m.Resize(1, n_knots, false);
    int sum = 0;
    for (int i = 0; i < n_knots; ++i) {
        // The upper bound of degree + 1 is the multiplicity of a clamped end.
        if (mult[i] < 1 || mult[i] > degree + 1 || !gmk::num::length(knot[i])) return false;
        // Knots must strictly increase, with repeats expressed through the multiplicity. Written
        // as a negated comparison, the test refuses NaN too.
        if (i > 0 && !(knot[i] > knot[i - 1])) return false;
        k.SetValue(i + 1, knot[i]);
        m.SetValue(i + 1, mult[i]);
        sum += mult[i];
    }
    // In a periodic vector the last knot is the first one again, so its multiplicity is not
    // counted: degree 3 with five knots of multiplicity 1 gives 5 - 1 = 4 vertices. A clamped
    // cubic with multiplicities 4 and 4 needs 8 = 4 + 3 + 1, again 4 vertices.
    if (periodic) return sum - mult[n_knots - 1] == n_vertices && mult[0] == mult[n_knots - 1];
    return sum == n_vertices + degree + 1;
}

// The weight a curve entity was made rational with when OCCT keeps it
// non-rational (all weights equal), else 0.
double uniformWeightOf(int tag) {
    // Zero can stand for "none" because the create call accepts only weights above zero.
    const Entity* e = find(tag);
    return (e && e->cls == GM_CLASS_bcurve) ? e->uniformWeight : 0.0;
}

// Whether knots and multiplicities sum up to a clamped (open) knot vector.
bool clampedForm(int n_knots, const int* mult, int degree, int n_vertices) {
    // This runs before knotsOf has checked the record, so it guards the count and the pointer
    // itself. Degree 2 with multiplicities 3, 1, 3 and 4 vertices is clamped: the sum 7 equals 4 +
    // 2 + 1 and both ends have 3.
    if (n_knots < 2 || !mult) return false;
    int sum = 0;
    for (int i = 0; i < n_knots; ++i) sum += mult[i];
    return sum == n_vertices + degree + 1 && mult[0] == degree + 1 && mult[n_knots - 1] == degree + 1;
}

}  // namespace

extern "C" {

int GM_BCURVE_ask(int bcurve, GM_BCURVE_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    Handle(Geom_BSplineCurve) b;
    // The record is written only after the tag has proved to be a B-curve, so up to here a failure
    // leaves the caller's record as it was.
    if (int err = bsplineArg(bcurve, b)) return err;
    *sf = GM_BCURVE_sf_t{};
    // The stored weight is looked up only for a curve OCCT holds as non-rational. A value above
    // zero makes the record rational again, with four numbers a vertex, as it was when created.
    const double uniform = b->IsRational() ? 0.0 : uniformWeightOf(bcurve);
    sf->degree = b->Degree();
    sf->n_vertices = b->NbPoles();
    sf->is_rational = (b->IsRational() || uniform > 0) ? 1 : 0;
    sf->vertex_dim = sf->is_rational ? 4 : 3;
    sf->form = GM_BCURVE_form_arbitrary_c;
    sf->n_knots = b->NbKnots();
    sf->knot_type = GM_KNOT_unset_c;
    sf->is_periodic = b->IsPeriodic() ? 1 : 0;
    sf->is_closed = b->IsClosed() ? 1 : 0;
    sf->self_intersecting = GM_SELF_INT_unset_c;
    if (allocArray(sf->n_vertices * sf->vertex_dim, &sf->vertex) || allocArray(sf->n_knots, &sf->knot_mult) ||
        allocArray(sf->n_knots, &sf->knot)) {
        // If one allocation fails, the arrays already obtained are released and the record is
        // cleared, so the caller gets no dangling pointers.
        GM_MEMORY_free(sf->vertex);
        GM_MEMORY_free(sf->knot_mult);
        GM_MEMORY_free(sf->knot);
        *sf = GM_BCURVE_sf_t{};
        return GM_ERR_general;
    }
    for (int i = 0; i < sf->n_vertices; ++i) {
        gp_Pnt p = b->Pole(i + 1);
        // Rational vertices are handed out multiplied by their weight: a pole at (2, 0, 0) with
        // weight 0.5 becomes 1, 0, 0, 0.5. GM_BCURVE_create divides by the weight again, so the
        // two must stay in step.
        double w = !sf->is_rational ? 1.0 : uniform > 0 ? uniform : b->Weight(i + 1);
        double* v = sf->vertex + (size_t)i * (size_t)sf->vertex_dim;
        v[0] = p.X() * w;
        v[1] = p.Y() * w;
        v[2] = p.Z() * w;
        if (sf->is_rational) v[3] = w;
    }
    for (int i = 0; i < sf->n_knots; ++i) {
        sf->knot[i] = b->Knot(i + 1);
        sf->knot_mult[i] = b->Multiplicity(i + 1);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

// Builds a B-curve from a record laid out as GM_BCURVE_ask fills it. Knots, weights and poles are
// checked before OCCT sees them, and no entity is made until each check has passed.
int GM_BCURVE_create(const GM_BCURVE_sf_t* sf, int* bcurve) {
    GM_GUARD_BEGIN
    if (!sf || !bcurve || sf->degree < 1 || sf->n_vertices < 2 || !sf->vertex) return GM_ERR_bad_argument;
    bool rational = sf->is_rational != 0;
    // The dimension is also the stride through the vertex array, so it must agree with the
    // rational flag exactly.
    if (sf->vertex_dim != (rational ? 4 : 3)) return GM_ERR_bad_argument;
    TColStd_Array1OfReal k;
    TColStd_Array1OfInteger m;
    if (!knotsOf(sf->n_knots, sf->knot_mult, sf->knot, sf->degree, sf->n_vertices, sf->is_periodic != 0, k, m))
        return GM_ERR_bad_argument;
    TColgp_Array1OfPnt poles(1, sf->n_vertices);
    TColStd_Array1OfReal weights(1, sf->n_vertices);
    for (int i = 0; i < sf->n_vertices; ++i) {
        const double* v = sf->vertex + (size_t)i * (size_t)sf->vertex_dim;
        double w = rational ? v[3] : 1.0;
        // The weight is a divisor just below. The negated comparison turns away zero, negative
        // values and NaN alike.
        if (!(w > 0) || !num::length(w)) return GM_ERR_bad_argument;
        // The range check applies to the pole after division, since a small weight can turn modest
        // numbers into a far position.
        const GM_vector_t pole{{v[0] / w, v[1] / w, v[2] / w}};
        if (!num::position(pole)) return GM_ERR_bad_argument;
        poles.SetValue(i + 1, gp_Pnt(v[0] / w, v[1] / w, v[2] / w));
        weights.SetValue(i + 1, w);
    }
    Handle(Geom_BSplineCurve) b = rational
        ? new Geom_BSplineCurve(poles, weights, k, m, sf->degree, sf->is_periodic != 0)
        : new Geom_BSplineCurve(poles, k, m, sf->degree, sf->is_periodic != 0);
    // This check depends on a session setting. It runs before the entity is made, so a refused
    // curve leaves nothing behind.
    if (geometryChecks().continuity && curveTurnsAtKnot(b)) return GM_ERR_bgeom_discontinuous;
    int st = created(newCurve(b), bcurve);
    // OCCT drops the weights when they are all equal. Keeping the first one is then enough for
    // GM_BCURVE_ask to return them: four weights of 2 come back as four weights of 2, not as a
    // non-rational record.
    if (st == GM_ERR_OK && rational && !b->IsRational()) mut(*bcurve)->uniformWeight = weights(1);
    return st;
    GM_GUARD_END
}

int GM_BCURVE_add_knot(int bcurve, double knot) { return GM_BCURVE_add_knots(bcurve, 1, &knot); }

int GM_BCURVE_add_knots(int bcurve, int n_knots, const double* knots) {
    GM_GUARD_BEGIN
    if (n_knots < 0 || (n_knots > 0 && !knots)) return GM_ERR_bad_argument;
    const Entity* e = find(bcurve);
    if (!e) return GM_ERR_bad_tag;
    // Geometry attached to an edge stays as the edge has it.
    if (e->owner) return GM_ERR_bad_argument;
    Handle(Geom_BSplineCurve) b;
    if (int err = bsplineArg(bcurve, b)) return err;
    // All values are checked before the curve is touched, so one bad value refuses the whole call.
    // Both ends of the range are allowed, and NaN fails the comparison.
    for (int i = 0; i < n_knots; ++i)
        if (!(knots[i] >= b->FirstParameter() && knots[i] <= b->LastParameter())) return GM_ERR_bad_argument;
    // An empty list succeeds, but only after the tag, owner and class have been checked.
    if (n_knots == 0) return GM_ERR_OK;
    // One copy takes every knot in turn, each raised by one where it is
    // below the degree.
    Handle(Geom_BSplineCurve) copy = Handle(Geom_BSplineCurve)::DownCast(b->Copy());
    for (int i = 0; i < n_knots; ++i) {
        int i1 = 0, i2 = 0;
        // LocateU gives two equal indices when the value lies on a knot within the tolerance, and
        // the two neighbouring knots otherwise. In the latter case the present multiplicity is
        // zero.
        copy->LocateU(knots[i], Precision::PConfusion(), i1, i2);
        const int current = (i1 == i2) ? copy->Multiplicity(i1) : 0;
        if (current < copy->Degree()) copy->InsertKnot(knots[i], current + 1, Precision::PConfusion(), true);
    }
    // The entity takes the new curve only once the work on the copy is finished, so an error on
    // the way leaves it with its old one.
    Entity* w = mut(bcurve);
    if (!w) return GM_ERR_bad_tag;
    w->curve = copy;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Joins the curves in the order given into one new B-curve. The input curves stay as they are, and
// a single curve gives a new entity of its own.
int GM_BCURVE_combine(int n_bcurves, const int* bcurves, int* bcurve) {
    GM_GUARD_BEGIN
    if (n_bcurves < 1 || !bcurves || !bcurve) return GM_ERR_bad_argument;
    Handle(Geom_BSplineCurve) first;
    if (int err = bsplineArg(bcurves[0], first)) return err;
    GeomConvert_CompCurveToBSplineCurve comp(first);
    for (int i = 1; i < n_bcurves; ++i) {
        Handle(Geom_BSplineCurve) b;
        if (int err = bsplineArg(bcurves[i], b)) return err;
        // A curve is accepted only if it meets the chain built so far within 1e-6. The first flag
        // prefers the end of the chain when both ends would fit. One that does not connect fails
        // the call before an entity is made.
        if (!comp.Add(b, 1e-6, true, false, 0)) return GM_ERR_bad_argument;
    }
    return created(newCurve(comp.BSplineCurve()), bcurve);
    GM_GUARD_END
}

// Gives new curves of equal degree, knots and multiplicities, which therefore have equal vertex
// counts too. matched must have room for n_bcurves tags, in the order of the input.
int GM_BCURVE_make_matched(int n_bcurves, const int* bcurves, const GM_BCURVE_make_matched_o_t* options,
                           int* matched) {
    GM_GUARD_BEGIN
    (void)options;
    if (n_bcurves < 1 || !bcurves || !matched) return GM_ERR_bad_argument;
    // Copies over [0, 1], clamped, raised to the highest degree. When one
    // curve is rational all come out rational (one vertex dimension).
    std::vector<Handle(Geom_BSplineCurve)> cs;
    std::vector<double> uniform;
    bool anyRational = false;
    int degree = 1;
    for (int i = 0; i < n_bcurves; ++i) {
        Handle(Geom_BSplineCurve) b;
        if (int err = bsplineArg(bcurves[i], b)) return err;
        // Kept in step with cs by index. It is read from the tag here because the copies made
        // below no longer lead back to the entity.
        uniform.push_back(b->IsRational() ? 0.0 : uniformWeightOf(bcurves[i]));
        anyRational = anyRational || b->IsRational() || uniform.back() > 0;
        b = Handle(Geom_BSplineCurve)::DownCast(b->Copy());
        // This comes before the knots are read, because making the curve clamped changes its knot
        // vector.
        if (b->IsPeriodic()) b->SetNotPeriodic();
        TColStd_Array1OfReal k(1, b->NbKnots());
        b->Knots(k);
        // The mapping is linear and keeps the proportions of the spans: knots 2, 3, 6 become 0,
        // 0.25, 1.
        BSplCLib::Reparametrize(0.0, 1.0, k);
        b->SetKnots(k);
        degree = std::max(degree, b->Degree());
        cs.push_back(b);
    }
    // The highest degree is known only after the first loop. Raising must precede the union,
    // because it raises multiplicities as well: a line with 2 and 2 has 4 and 4 as a cubic.
    for (auto& b : cs)
        if (b->Degree() < degree) b->IncreaseDegree(degree);
    // The union of all knots, each with the highest multiplicity met.
    std::map<double, int> all;
    // Knots are compared with a tolerance rather than by map lookup, since rescaling can make
    // equal knots differ in their last digits. Exact keys would then yield two knots almost on top
    // of each other. The value met first is kept.
    auto merge = [&](double u, int m) {
        for (auto& [k, mm] : all)
            if (std::fabs(k - u) <= 1e-10) {
                mm = std::max(mm, m);
                return;
            }
        all[u] = m;
    };
    for (auto& b : cs)
        for (int i = 1; i <= b->NbKnots(); ++i) merge(b->Knot(i), b->Multiplicity(i));
    // With the last argument false, multiplicity is raised to m, not by m, so knots a curve
    // already has are not piled up. Cubics with knots 0, 0.5, 1 (4, 1, 4) and 0, 0.25, 1 (4, 2, 4)
    // both end with 4, 2, 1, 4, hence 11 - 4 = 7 vertices.
    for (auto& b : cs)
        for (auto& [u, m] : all) b->InsertKnot(u, m, 1e-10, false);
    std::vector<int> tags;
    for (size_t i = 0; i < cs.size(); ++i) {
        int t = newCurve(cs[i]);
        if (!t) return GM_ERR_general;
        // A non-rational curve among rational ones gets weight 1, which leaves its shape alone but
        // makes GM_BCURVE_ask report four numbers a vertex for it too. A weight it already had is
        // carried over.
        if (anyRational && !cs[i]->IsRational()) mut(t)->uniformWeight = uniform[i] > 0 ? uniform[i] : 1.0;
        tags.push_back(t);
    }
    // The caller's array is filled only after each curve has got its tag, so an error before this
    // leaves it untouched.
    std::copy(tags.begin(), tags.end(), matched);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BSURF_ask(int bsurf, GM_BSURF_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(bsurf, s)) return err;
    // A Bezier surface is answered through its B-spline form. Other surfaces that are not
    // B-splines end in GM_ERR_wrong_class, with the caller's record unchanged.
    if (auto z = Handle(Geom_BezierSurface)::DownCast(s)) s = GeomConvert::SurfaceToBSplineSurface(z);
    Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(s);
    if (b.IsNull()) return GM_ERR_wrong_class;
    *sf = GM_BSURF_sf_t{};
    sf->u_degree = b->UDegree();
    sf->v_degree = b->VDegree();
    sf->n_u_vertices = b->NbUPoles();
    sf->n_v_vertices = b->NbVPoles();
    // Weights in either direction make the whole record rational, because there is one vertex
    // dimension for the entire grid.
    sf->is_rational = (b->IsURational() || b->IsVRational()) ? 1 : 0;
    sf->vertex_dim = sf->is_rational ? 4 : 3;
    sf->form = GM_BSURF_form_unset_c;
    sf->n_u_knots = b->NbUKnots();
    sf->n_v_knots = b->NbVKnots();
    sf->u_knot_type = sf->v_knot_type = GM_KNOT_unset_c;
    sf->is_u_periodic = b->IsUPeriodic() ? 1 : 0;
    sf->is_v_periodic = b->IsVPeriodic() ? 1 : 0;
    sf->is_u_closed = b->IsUClosed() ? 1 : 0;
    sf->is_v_closed = b->IsVClosed() ? 1 : 0;
    sf->self_intersecting = GM_SELF_INT_unset_c;
    sf->convexity = GM_CONVEXITY_unset_c;
    int nv = sf->n_u_vertices * sf->n_v_vertices;
    if (allocArray(nv * sf->vertex_dim, &sf->vertex) || allocArray(sf->n_u_knots, &sf->u_knot_mult) ||
        allocArray(sf->n_v_knots, &sf->v_knot_mult) || allocArray(sf->n_u_knots, &sf->u_knot) ||
        allocArray(sf->n_v_knots, &sf->v_knot)) {
        for (void* p : {(void*)sf->vertex, (void*)sf->u_knot_mult, (void*)sf->v_knot_mult, (void*)sf->u_knot,
                        (void*)sf->v_knot})
            GM_MEMORY_free(p);
        *sf = GM_BSURF_sf_t{};
        return GM_ERR_general;
    }
    for (int i = 0; i < sf->n_u_vertices; ++i)
        for (int j = 0; j < sf->n_v_vertices; ++j) {
            gp_Pnt p = b->Pole(i + 1, j + 1);
            double w = sf->is_rational ? b->Weight(i + 1, j + 1) : 1.0;
            // V runs fastest: in a grid of 3 by 4, the vertex i = 1, j = 2 is number 1 * 4 + 2 = 6
            // and starts at offset 18 with three numbers a vertex, 24 with four. GM_BSURF_create
            // reads the same layout.
            double* v = sf->vertex + ((size_t)i * (size_t)sf->n_v_vertices + (size_t)j) * (size_t)sf->vertex_dim;
            v[0] = p.X() * w;
            v[1] = p.Y() * w;
            v[2] = p.Z() * w;
            if (sf->is_rational) v[3] = w;
        }
    for (int i = 0; i < sf->n_u_knots; ++i) {
        sf->u_knot[i] = b->UKnot(i + 1);
        sf->u_knot_mult[i] = b->UMultiplicity(i + 1);
    }
    for (int i = 0; i < sf->n_v_knots; ++i) {
        sf->v_knot[i] = b->VKnot(i + 1);
        sf->v_knot_mult[i] = b->VMultiplicity(i + 1);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BSURF_create(const GM_BSURF_sf_t* sf, int* bsurf) {
    GM_GUARD_BEGIN
    if (!sf || !bsurf || !sf->vertex || sf->u_degree < 1 || sf->v_degree < 1 || sf->n_u_vertices < 2 ||
        sf->n_v_vertices < 2)
        return GM_ERR_bad_argument;
    bool rational = sf->is_rational != 0;
    if (sf->vertex_dim != (rational ? 4 : 3)) return GM_ERR_bad_argument;
    // A direction flagged periodic but given with clamped knots is built
    // clamped: its first and last rows coincide and the surface is closed there.
    const bool uPeriodic = sf->is_u_periodic && !clampedForm(sf->n_u_knots, sf->u_knot_mult, sf->u_degree,
                                                             sf->n_u_vertices);
    const bool vPeriodic = sf->is_v_periodic && !clampedForm(sf->n_v_knots, sf->v_knot_mult, sf->v_degree,
                                                             sf->n_v_vertices);
    TColStd_Array1OfReal uk, vk;
    TColStd_Array1OfInteger um, vm;
    // The periodic flags worked out above are passed, not those of the record, because they decide
    // which sum rule the multiplicities must meet. The same flags go to the surface constructor.
    if (!knotsOf(sf->n_u_knots, sf->u_knot_mult, sf->u_knot, sf->u_degree, sf->n_u_vertices, uPeriodic, uk, um) ||
        !knotsOf(sf->n_v_knots, sf->v_knot_mult, sf->v_knot, sf->v_degree, sf->n_v_vertices, vPeriodic, vk, vm))
        return GM_ERR_bad_argument;
    TColgp_Array2OfPnt poles(1, sf->n_u_vertices, 1, sf->n_v_vertices);
    TColStd_Array2OfReal weights(1, sf->n_u_vertices, 1, sf->n_v_vertices);
    for (int i = 0; i < sf->n_u_vertices; ++i)
        for (int j = 0; j < sf->n_v_vertices; ++j) {
            const double* v =
                sf->vertex + ((size_t)i * (size_t)sf->n_v_vertices + (size_t)j) * (size_t)sf->vertex_dim;
            double w = rational ? v[3] : 1.0;
            // Weights and poles meet the same conditions as in GM_BCURVE_create, and one bad
            // vertex refuses the whole surface.
            if (!(w > 0) || !num::length(w)) return GM_ERR_bad_argument;
            const GM_vector_t pole{{v[0] / w, v[1] / w, v[2] / w}};
            if (!num::position(pole)) return GM_ERR_bad_argument;
            poles.SetValue(i + 1, j + 1, gp_Pnt(v[0] / w, v[1] / w, v[2] / w));
            weights.SetValue(i + 1, j + 1, w);
        }
    Handle(Geom_BSplineSurface) b =
        rational ? new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, sf->u_degree, sf->v_degree, uPeriodic,
                                           vPeriodic)
                 : new Geom_BSplineSurface(poles, uk, vk, um, vm, sf->u_degree, sf->v_degree, uPeriodic, vPeriodic);
    if (geometryChecks().continuity && surfaceTurnsAtKnot(b)) return GM_ERR_bgeom_discontinuous;
    // Each check has its own session setting, and the continuity check comes first, so a surface
    // failing both is reported as discontinuous. The entity is made only after them.
    if (geometryChecks().selfInt && surfaceSelfIntersects(b)) return GM_ERR_bsurf_self_intersecting;
    return created(newSurface(b), bsurf);
    GM_GUARD_END
}

}  // extern "C"
