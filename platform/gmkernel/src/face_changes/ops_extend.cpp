// Extension of sheets across their laminar edges (GM_BODY_extend). A face
// is read as a four-sided patch of its surface: every edge an iso line on
// one side of the face's parameter box. The face is rebuilt on the surface
// continued across the chosen sides: the extended edge's successor is the
// iso line at the new side, the other sides keep their edges (re-laid on
// the new surface) and grow lateral edges up to the new corners.

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Curve2d.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepTools_ReShape.hxx>
#include <ElSLib.hxx>
#include <Geom_Plane.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomConvert.hxx>
#include <GeomLProp_SLProps.hxx>
#include <GeomLib.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BoundedSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "gmkernel/gm_extend.h"
#include "numbers.h"
#include "ops.h"
#include "ops_common.h"
#include "test_failures.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// Sides of a patch's box, counter-clockwise in (u, v): bottom (v = v0),
// right (u = u1), top (v = v1), left (u = u0). Corner k is where side k
// starts: (u0, v0), (u1, v0), (u1, v1), (u0, v1).
constexpr int kExtSides = 4;
constexpr int kExtBottom = 0, kExtRight = 1, kExtTop = 2, kExtLeft = 3;
// Relative width of the band around a side in which an edge counts as lying on it.
constexpr double kExtSideBand = 1e-6;
// Samples along an edge for the iso-line test.
constexpr int kExtEdgeSamples = 5;
// Arc length: Gauss-Legendre (5 points) on this many pieces.
constexpr int kExtLengthPieces = 24;
constexpr int kExtBisections = 200;
constexpr double kExtTolerance = 1e-7;

struct ExtBox {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};

bool extSideIsUIso(int s) { return s == kExtRight || s == kExtLeft; }
double extOutward(int s) { return (s == kExtRight || s == kExtTop) ? 1.0 : -1.0; }
double extSideCoord(const ExtBox& b, int s) {
    switch (s) {
    case kExtBottom: return b.v0;
    case kExtRight: return b.u1;
    case kExtTop: return b.v1;
    default: return b.u0;
    }
}
void extSetSideCoord(ExtBox& b, int s, double c) {
    switch (s) {
    case kExtBottom: b.v0 = c; break;
    case kExtRight: b.u1 = c; break;
    case kExtTop: b.v1 = c; break;
    default: b.u0 = c; break;
    }
}
gp_Pnt2d extCorner(const ExtBox& b, int k) {
    switch (k) {
    case 0: return gp_Pnt2d(b.u0, b.v0);
    case 1: return gp_Pnt2d(b.u1, b.v0);
    case 2: return gp_Pnt2d(b.u1, b.v1);
    default: return gp_Pnt2d(b.u0, b.v1);
    }
}
// The corners at the lower and the upper end (along the side's running
// coordinate) of a side.
int extLowCorner(int s) {
    static const int c[kExtSides] = {0, 1, 3, 0};
    return c[s];
}
int extHighCorner(int s) {
    static const int c[kExtSides] = {1, 2, 2, 3};
    return c[s];
}
// The other side meeting side s at corner k.
int extOtherSide(int s, int k) { return s == k ? (k + 3) % kExtSides : k; }
// The running coordinate of a point along side s.
double extAlong(int s, const gp_Pnt2d& uv) { return extSideIsUIso(s) ? uv.Y() : uv.X(); }
gp_Pnt2d extOnSide(int s, double coord, double along) {
    return extSideIsUIso(s) ? gp_Pnt2d(coord, along) : gp_Pnt2d(along, coord);
}

// One edge of a patch, on one side: its running coordinates at its
// first and last vertex (curve order).
struct ExtEdge {
    TopoDS_Edge edge;
    int side = -1;
    double atFirst = 0, atLast = 0;
    TopoDS_Vertex first, last;
    bool shared = false;  // an interior edge of the sheet
};

struct ExtPatch {
    TopoDS_Face face;                // as the body's shape holds it
    Handle(Geom_Surface) surface;    // whose (u, v) the box is in
    bool plane = false;
    ExtBox box;
    std::vector<ExtEdge> edges;
    std::array<std::vector<int>, kExtSides> bySide;  // edge indices, running order
    std::array<bool, kExtSides> extended{};
};

// The surface of a face without trimming (located copy when located).
Handle(Geom_Surface) extBasisSurface(const TopoDS_Face& f) {
    Handle(Geom_Surface) s = BRep_Tool::Surface(f);
    while (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) s = t->BasisSurface();
    return s;
}

// Reads a face as a four-sided iso patch. The plane of a plane face is
// turned about its normal so that its u axis runs along the first
// straight extended edge.
bool extReadPatch(const TopoDS_Face& face, const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces,
                  const std::set<int>& extendedIdx, const TopTools_IndexedMapOfShape& edgeMap, ExtPatch& p) {
    p.face = face;
    p.surface = extBasisSurface(face);
    if (p.surface.IsNull()) return false;
    int wires = 0;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) ++wires;
    if (wires != 1) return false;
    Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(p.surface);
    p.plane = !plane.IsNull();
    if (p.plane) {
        gp_Ax3 axes = plane->Position();
        for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
            if (!extendedIdx.count(edgeMap.FindIndex(e.Current()))) continue;
            BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
            if (c.GetType() != GeomAbs_Line) continue;
            gp_Vec d(c.Line().Direction());
            const gp_Vec n(axes.Direction());
            d -= n * d.Dot(n);
            if (d.Magnitude() < 1e-9) return false;
            axes.SetXDirection(gp_Dir(d));
            break;
        }
        p.surface = new Geom_Plane(axes);
    }
    const gp_Pln pln = p.plane ? Handle(Geom_Plane)::DownCast(p.surface)->Pln() : gp_Pln();

    struct Sampled {
        ExtEdge e;
        std::array<gp_Pnt2d, kExtEdgeSamples> uv;
    };
    std::vector<Sampled> sampled;
    double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        if (BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, face)) return false;
        Sampled s;
        s.e.edge = edge;
        TopExp::Vertices(edge, s.e.first, s.e.last);
        if (s.e.first.IsNull() || s.e.last.IsNull()) return false;
        const int i = edgeFaces.FindIndex(edge);
        s.e.shared = i > 0 && edgeFaces(i).Extent() > 1;
        BRepAdaptor_Curve c3(edge);
        BRepAdaptor_Curve2d c2(edge, face);
        for (int k = 0; k < kExtEdgeSamples; ++k) {
            const double t = c3.FirstParameter() + (c3.LastParameter() - c3.FirstParameter()) * k / (kExtEdgeSamples - 1);
            gp_Pnt2d uv;
            if (p.plane) {
                double u = 0, v = 0;
                ElSLib::Parameters(pln, c3.Value(t), u, v);
                uv.SetCoord(u, v);
            } else {
                uv = c2.Value(t);
            }
            s.uv[size_t(k)] = uv;
            umin = std::min(umin, uv.X());
            umax = std::max(umax, uv.X());
            vmin = std::min(vmin, uv.Y());
            vmax = std::max(vmax, uv.Y());
        }
        sampled.push_back(s);
    }
    if (sampled.size() < 4 || !(umax > umin) || !(vmax > vmin)) return false;
    p.box = ExtBox{umin, umax, vmin, vmax};
    const double bandU = kExtSideBand * (umax - umin), bandV = kExtSideBand * (vmax - vmin);
    for (Sampled& s : sampled) {
        for (int side = 0; side < kExtSides && s.e.side < 0; ++side) {
            const double coord = extSideCoord(p.box, side);
            const double band = extSideIsUIso(side) ? bandU : bandV;
            bool on = true;
            for (const gp_Pnt2d& uv : s.uv) on = on && std::abs((extSideIsUIso(side) ? uv.X() : uv.Y()) - coord) <= band;
            if (on) s.e.side = side;
        }
        if (s.e.side < 0) return false;  // not an iso line on the box
        s.e.atFirst = extAlong(s.e.side, s.uv.front());
        s.e.atLast = extAlong(s.e.side, s.uv.back());
        p.edges.push_back(s.e);
    }
    // every side covered once, in running order, from corner to corner
    for (int side = 0; side < kExtSides; ++side) {
        std::vector<int>& list = p.bySide[size_t(side)];
        for (int i = 0; i < (int)p.edges.size(); ++i)
            if (p.edges[size_t(i)].side == side) list.push_back(i);
        if (list.empty()) return false;
        auto lo = [&](int i) { return std::min(p.edges[size_t(i)].atFirst, p.edges[size_t(i)].atLast); };
        auto hi = [&](int i) { return std::max(p.edges[size_t(i)].atFirst, p.edges[size_t(i)].atLast); };
        std::sort(list.begin(), list.end(), [&](int a, int b) { return lo(a) < lo(b); });
        const double band = extSideIsUIso(side) ? bandV : bandU;
        const double start = extSideIsUIso(side) ? p.box.v0 : p.box.u0;
        const double end = extSideIsUIso(side) ? p.box.v1 : p.box.u1;
        double at = start;
        for (int i : list) {
            if (std::abs(lo(i) - at) > band) return false;
            at = hi(i);
        }
        if (std::abs(at - end) > band) return false;
        for (int i : list)
            if (extendedIdx.count(edgeMap.FindIndex(p.edges[size_t(i)].edge))) {
                if (list.size() != 1) return false;  // an extended edge is a whole side
                p.extended[size_t(side)] = true;
            }
    }
    return true;
}

// ---- the continued surface ------------------------------------------------

// Length of the cross curve t -> S(side at `along`, t) from t0 to t1.
double extCrossLength(const Handle(Geom_Surface)& s, int side, double along, double t0, double t1) {
    static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                0.9061798459386640};
    static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                                0.2369268850561891};
    double sum = 0;
    const double h = (t1 - t0) / kExtLengthPieces;
    for (int i = 0; i < kExtLengthPieces; ++i) {
        const double mid = t0 + h * (i + 0.5);
        for (int k = 0; k < 5; ++k) {
            const double t = mid + 0.5 * h * x[k];
            gp_Pnt p;
            gp_Vec du, dv;
            if (extSideIsUIso(side)) s->D1(t, along, p, du, dv);
            else s->D1(along, t, p, du, dv);
            sum += w[k] * 0.5 * std::abs(h) * (extSideIsUIso(side) ? du : dv).Magnitude();
        }
    }
    return sum;
}

// The parameter step outward across a side that covers the distance along
// the cross curve through the side's middle (negative: inward). limit
// bounds the step's size; false when the distance is not reached within it.
bool extStepFor(const Handle(Geom_Surface)& s, const ExtBox& box, int side, double distance, double limit,
                double& step) {
    const double along = extSideIsUIso(side) ? 0.5 * (box.v0 + box.v1) : 0.5 * (box.u0 + box.u1);
    const double t0 = extSideCoord(box, side);
    const double dir = extOutward(side) * (distance > 0 ? 1.0 : -1.0);
    const double want = std::abs(distance);
    auto lengthTo = [&](double m) { return extCrossLength(s, side, along, t0, t0 + dir * m); };
    if (!(lengthTo(limit) > want)) return false;
    double lo = 0, hi = limit;
    for (int i = 0; i < kExtBisections && hi - lo > 1e-15 * std::max(1.0, hi); ++i) {
        const double m = 0.5 * (lo + hi);
        (lengthTo(m) < want ? lo : hi) = m;
    }
    step = dir * 0.5 * (lo + hi);
    return true;
}

// A B-surface continued beyond one of its bounds by the polynomial (or
// rational) piece of its end span: the end span is made a Bezier piece
// (knot raised to the degree) and its poles extrapolated by de Casteljau
// in homogeneous coordinates. The parameters of the old part stay.
Handle(Geom_BSplineSurface) extExtrapolated(const Handle(Geom_BSplineSurface)& in, bool inU, bool after,
                                             double to) {
    Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(in->Copy());
    if (!inU) s->ExchangeUV();
    const int p = s->UDegree();
    const int nk = s->NbUKnots();
    // only clamped ends carry their span's Bezier poles
    if (s->IsUPeriodic() || s->UMultiplicity(1) != p + 1 || s->UMultiplicity(nk) != p + 1) return nullptr;
    // the inner knot of the end span, raised to multiplicity p
    if (nk > 2) s->InsertUKnot(s->UKnot(after ? nk - 1 : 2), p, 0.0, Standard_True);
    const int nUP = s->NbUPoles(), nVP = s->NbVPoles();
    const int nk2 = s->NbUKnots();
    const double a = s->UKnot(after ? nk2 - 1 : 1), b = s->UKnot(after ? nk2 : 2);
    // the span [a, b] goes to [a, to] (after) or [to, b] (before)
    const double r = after ? (to - a) / (b - a) : (b - to) / (b - a);
    TColgp_Array2OfPnt poles(1, nUP, 1, nVP);
    TColStd_Array2OfReal weights(1, nUP, 1, nVP);
    s->Poles(poles);
    s->Weights(weights);
    for (int j = 1; j <= nVP; ++j) {
        // homogeneous poles of the end span, from the fixed end outward
        std::vector<gp_XYZ> hp(size_t(p + 1));
        std::vector<double> hw(size_t(p + 1));
        for (int k = 0; k <= p; ++k) {
            const int i = after ? nUP - p + k : 1 + p - k;
            hw[size_t(k)] = weights(i, j);
            hp[size_t(k)] = poles(i, j).XYZ() * weights(i, j);
        }
        // de Casteljau at r: the left pieces are the poles over [0, r]
        std::vector<gp_XYZ> np(size_t(p + 1));
        std::vector<double> nw(size_t(p + 1));
        for (int k = 0; k <= p; ++k) {
            np[size_t(k)] = hp[0];
            nw[size_t(k)] = hw[0];
            for (int m = 0; m < p - k; ++m) {
                hp[size_t(m)] = hp[size_t(m)] * (1 - r) + hp[size_t(m + 1)] * r;
                hw[size_t(m)] = hw[size_t(m)] * (1 - r) + hw[size_t(m + 1)] * r;
            }
        }
        for (int k = 0; k <= p; ++k) {
            if (!(nw[size_t(k)] > 0)) return nullptr;
            const int i = after ? nUP - p + k : 1 + p - k;
            poles(i, j) = gp_Pnt(np[size_t(k)] / nw[size_t(k)]);
            weights(i, j) = nw[size_t(k)];
        }
    }
    TColStd_Array1OfReal uk(1, nk2), vk(1, s->NbVKnots());
    TColStd_Array1OfInteger um(1, nk2), vm(1, s->NbVKnots());
    s->UKnots(uk);
    s->UMultiplicities(um);
    s->VKnots(vk);
    s->VMultiplicities(vm);
    uk(after ? nk2 : 1) = to;
    Handle(Geom_BSplineSurface) out = s->IsURational() || s->IsVRational()
        ? new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, p, s->VDegree(), false, s->IsVPeriodic())
        : new Geom_BSplineSurface(poles, uk, vk, um, vm, p, s->VDegree(), false, s->IsVPeriodic());
    if (!inU) out->ExchangeUV();
    return out;
}

// The continued surface and the face's new box on it. sameParams: the old
// part keeps its parameters (else old points are found by projection).
struct ExtSurface {
    Handle(Geom_Surface) surface;
    ExtBox box;
    bool sameParams = true;
};

bool extElementary(const Handle(Geom_Surface)& s) {
    return s->IsKind(STANDARD_TYPE(Geom_Plane)) || s->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) ||
           s->IsKind(STANDARD_TYPE(Geom_ConicalSurface)) || s->IsKind(STANDARD_TYPE(Geom_SphericalSurface)) ||
           s->IsKind(STANDARD_TYPE(Geom_ToroidalSurface));
}

// Whether the surface is regular over the box and does not fold: sampled
// on a grid, every point has a normal and neighbouring normals never turn
// against each other (continued through a cone's apex the surface folds
// back with its normal reversed).
bool extRegularOver(const Handle(Geom_Surface)& s, const ExtBox& b) {
    constexpr int kGrid = 16;
    std::vector<gp_Dir> normals;
    normals.reserve((kGrid + 1) * (kGrid + 1));
    for (int i = 0; i <= kGrid; ++i)
        for (int j = 0; j <= kGrid; ++j) {
            gp_Pnt p;
            gp_Vec du, dv;
            s->D1(b.u0 + (b.u1 - b.u0) * i / kGrid, b.v0 + (b.v1 - b.v0) * j / kGrid, p, du, dv);
            const gp_Vec n = du.Crossed(dv);
            if (n.Magnitude() <= 1e-9 * std::max(1.0, du.Magnitude() * dv.Magnitude())) return false;
            normals.emplace_back(n);
            const gp_Dir& here = normals.back();
            if (j > 0 && here.Dot(normals[normals.size() - 2]) <= 0) return false;
            if (i > 0 && here.Dot(normals[normals.size() - 1 - (kGrid + 1)]) <= 0) return false;
        }
    return true;
}

bool extNaturalSurface(const ExtPatch& p, double distance, ExtSurface& out) {
    Handle(Geom_Surface) s = p.surface;
    out.box = p.box;
    out.sameParams = true;
    if (!extElementary(s) && !s->IsKind(STANDARD_TYPE(Geom_BSplineSurface))) {
        // any other surface as a B-surface over the face's box
        s = GeomConvert::SurfaceToBSplineSurface(
            new Geom_RectangularTrimmedSurface(s, p.box.u0, p.box.u1, p.box.v0, p.box.v1));
        if (s.IsNull()) return false;
        out.sameParams = false;
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        s->Bounds(u0, u1, v0, v1);
        out.box = ExtBox{u0, u1, v0, v1};
    }
    ExtBox nb = out.box;
    for (int side = 0; side < kExtSides; ++side) {
        if (!p.extended[size_t(side)]) continue;
        const bool acrossU = extSideIsUIso(side);
        const double span = acrossU ? out.box.u1 - out.box.u0 : out.box.v1 - out.box.v0;
        double limit = 0;
        if (distance < 0) {
            limit = span;  // no further than the opposite side
        } else {
            const bool periodic = acrossU ? s->IsUPeriodic() : s->IsVPeriodic();
            limit = periodic ? (acrossU ? s->UPeriod() : s->VPeriod()) - span : 1e3 * std::max(span, 1.0);
        }
        double step = 0;
        if (!(limit > 0) || !extStepFor(s, out.box, side, distance, limit, step)) return false;
        extSetSideCoord(nb, side, extSideCoord(out.box, side) + step);
    }
    if (!(nb.u1 > nb.u0) || !(nb.v1 > nb.v0)) return false;
    if (auto sphere = Handle(Geom_SphericalSurface)::DownCast(s)) {
        // past a pole the surface folds back on itself
        if (nb.v0 <= -M_PI / 2 || nb.v1 >= M_PI / 2) return false;
    }
    if (auto b = Handle(Geom_BSplineSurface)::DownCast(s)) {
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        b->Bounds(u0, u1, v0, v1);
        if (nb.u1 > u1) b = extExtrapolated(b, true, true, nb.u1);
        if (!b.IsNull() && nb.u0 < u0) b = extExtrapolated(b, true, false, nb.u0);
        if (!b.IsNull() && nb.v1 > v1) b = extExtrapolated(b, false, true, nb.v1);
        if (!b.IsNull() && nb.v0 < v0) b = extExtrapolated(b, false, false, nb.v0);
        if (b.IsNull()) return false;
        s = b;
    }
    if (!extRegularOver(s, nb)) return false;  // through an apex or a pole
    out.surface = s;
    out.box = nb;
    return true;
}

bool extTangentSurface(const ExtPatch& p, double distance, int continuity, ExtSurface& out) {
    Handle(Geom_BoundedSurface) b = new Geom_RectangularTrimmedSurface(p.surface, p.box.u0, p.box.u1, p.box.v0,
                                                                        p.box.v1);
    for (int side = 0; side < kExtSides; ++side) {
        if (!p.extended[size_t(side)]) continue;
        GeomLib::ExtendSurfByLength(b, distance, continuity, extSideIsUIso(side), extOutward(side) > 0);
        if (b.IsNull()) return false;
    }
    out.surface = b;
    out.sameParams = false;
    b->Bounds(out.box.u0, out.box.u1, out.box.v0, out.box.v1);
    return extRegularOver(out.surface, out.box);
}

// ---- the new face -----------------------------------------------------------

struct ExtRebuilt {
    TopoDS_Face face;  // oriented as the old one stands in the body
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> modified;  // old -> new
    std::vector<std::pair<TopoDS_Edge, TopoDS_Edge>> laterals;    // neighbour -> new edge
    std::vector<std::pair<TopoDS_Edge, TopoDS_Edge>> successors;  // extended -> new edge
    std::vector<std::pair<TopoDS_Edge, TopoDS_Edge>> sharedEdges; // old -> new, other faces follow
    std::vector<TopoDS_Edge> sharedGrown;  // interior edges a lateral edge continues
};

TopoDS_Vertex extVertexAt(const gp_Pnt& p) {
    TopoDS_Vertex v;
    BRep_Builder().MakeVertex(v, p, kExtTolerance);
    return v;
}

// The iso line of side `side` at coordinate `coord` between running
// coordinates a < b, from va to vb, with its curve on the surface.
bool extIsoEdge(const Handle(Geom_Surface)& s, int side, double coord, double a, double b, const TopoDS_Vertex& va,
                const TopoDS_Vertex& vb, TopoDS_Edge& out) {
    if (!(b > a)) return false;
    const bool uIso = extSideIsUIso(side);
    Handle(Geom_Curve) c3 = uIso ? s->UIso(coord) : s->VIso(coord);
    BRepBuilderAPI_MakeEdge mk(c3, va, vb, a, b);
    if (!mk.IsDone()) return false;
    out = mk.Edge();
    // a periodic curve (a cylinder's circle) may have had its range moved
    // by whole periods (-0.5 taken as 2 pi - 0.5): the curve on the surface
    // keeps the running coordinates a..b all the same
    double first = a, last = b;
    BRep_Tool::Range(out, first, last);
    const double shift = first - a;
    Handle(Geom2d_Line) c2 = uIso ? new Geom2d_Line(gp_Pnt2d(coord, -shift), gp_Dir2d(0, 1))
                                  : new Geom2d_Line(gp_Pnt2d(-shift, coord), gp_Dir2d(1, 0));
    BRep_Builder().UpdateEdge(out, c2, s, TopLoc_Location(), kExtTolerance);
    return true;
}

// An interior edge kept as it is with a curve added on the new surface: an
// iso line whose running coordinate is an affine map of the edge's own
// parameter (lines and circles on the surfaces they came from).
bool extKeptEdge(const ExtEdge& e, const Handle(Geom_Surface)& s, int side, double coord, double a0, double a1,
                 const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces, const TopoDS_Face& oldFace,
                 TopoDS_Edge& out) {
    double f = 0, l = 0;
    TopLoc_Location loc;
    Handle(Geom_Curve) c3 = BRep_Tool::Curve(e.edge, loc, f, l);
    if (c3.IsNull()) return false;
    // the middle point must sit where the affine map puts it
    GeomAPI_ProjectPointOnSurf mid(BRepAdaptor_Curve(e.edge).Value(0.5 * (f + l)), s);
    if (!mid.IsDone() || mid.NbPoints() == 0 || mid.LowerDistance() > 1e-6) return false;
    double mu = 0, mv = 0;
    mid.LowerDistanceParameters(mu, mv);
    if (std::abs(extAlong(side, gp_Pnt2d(mu, mv)) - 0.5 * (a0 + a1)) > 1e-6 * std::max(1.0, std::abs(a1 - a0)))
        return false;
    TColgp_Array1OfPnt2d poles(1, 2);
    poles(1) = extOnSide(side, coord, a0);
    poles(2) = extOnSide(side, coord, a1);
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = f;
    knots(2) = l;
    TColStd_Array1OfInteger mults(1, 2);
    mults.Init(2);
    Handle(Geom2d_BSplineCurve) c2 = new Geom2d_BSplineCurve(poles, knots, mults, 1);
    TopoDS_Edge copy;
    BRep_Builder bld;
    bld.MakeEdge(copy, c3, loc, BRep_Tool::Tolerance(e.edge));
    bld.Add(copy, e.first.Oriented(TopAbs_FORWARD));
    bld.Add(copy, e.last.Oriented(TopAbs_REVERSED));
    bld.Range(copy, f, l);
    const int i = edgeFaces.FindIndex(e.edge);
    for (TopTools_ListOfShape::Iterator it(edgeFaces(i)); it.More(); it.Next()) {
        const TopoDS_Face& other = TopoDS::Face(it.Value());
        if (other.IsSame(oldFace)) continue;
        double pf = 0, pl = 0;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e.edge, other, pf, pl);
        if (pc.IsNull()) return false;
        TopLoc_Location sl;
        Handle(Geom_Surface) os = BRep_Tool::Surface(other, sl);
        bld.UpdateEdge(copy, pc, os, sl, BRep_Tool::Tolerance(e.edge));
    }
    bld.UpdateEdge(copy, c2, s, TopLoc_Location(), BRep_Tool::Tolerance(e.edge));
    bld.SameParameter(copy, Standard_True);
    out = copy;
    return true;
}

// The outward normal of a face (its orientation applied) at the middle of
// its parameter box.
bool extFaceNormal(const TopoDS_Face& f, const Handle(Geom_Surface)& s, const ExtBox& b, gp_Pnt& at, gp_Dir& n) {
    GeomLProp_SLProps props(s, 0.5 * (b.u0 + b.u1), 0.5 * (b.v0 + b.v1), 1, Precision::Confusion());
    if (!props.IsNormalDefined()) return false;
    at = props.Value();
    n = props.Normal();
    if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
    return true;
}

bool extRebuild(const ExtPatch& p, const ExtSurface& ns, double distance,
                const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces, ExtRebuilt& out) {
    const Handle(Geom_Surface)& s = ns.surface;
    const ExtBox& nb = ns.box;
    // the new parameters of an old point
    auto newUV = [&](const gp_Pnt2d& oldUV, const gp_Pnt& at, gp_Pnt2d& uv) {
        if (ns.sameParams) {
            uv = oldUV;
            return true;
        }
        GeomAPI_ProjectPointOnSurf proj(at, s, nb.u0, nb.u1, nb.v0, nb.v1);
        if (!proj.IsDone() || proj.NbPoints() == 0 || proj.LowerDistance() > 1e-6) return false;
        double u = 0, v = 0;
        proj.LowerDistanceParameters(u, v);
        uv.SetCoord(u, v);
        return true;
    };
    // corners: old vertices and positions
    std::array<TopoDS_Vertex, kExtSides> oldCorner, newCorner;
    for (int side = 0; side < kExtSides; ++side) {
        const std::vector<int>& list = p.bySide[size_t(side)];
        const ExtEdge& lo = p.edges[size_t(list.front())];
        const ExtEdge& hi = p.edges[size_t(list.back())];
        oldCorner[size_t(extLowCorner(side))] = lo.atFirst < lo.atLast ? lo.first : lo.last;
        oldCorner[size_t(extHighCorner(side))] = hi.atFirst < hi.atLast ? hi.last : hi.first;
    }
    for (int k = 0; k < kExtSides; ++k) {
        const bool moved = p.extended[size_t(k)] || p.extended[size_t((k + 3) % kExtSides)];
        if (!moved) {
            newCorner[size_t(k)] = oldCorner[size_t(k)];
            continue;
        }
        newCorner[size_t(k)] = extVertexAt(s->Value(extCorner(nb, k).X(), extCorner(nb, k).Y()));
        const bool both = p.extended[size_t(k)] && p.extended[size_t((k + 3) % kExtSides)];
        if (both || distance < 0) out.modified.emplace_back(oldCorner[size_t(k)], newCorner[size_t(k)]);
    }
    // the edges of each side in running order
    std::array<std::vector<TopoDS_Edge>, kExtSides> sideEdges;
    std::array<std::vector<bool>, kExtSides> sideForward;
    for (int side = 0; side < kExtSides; ++side) {
        const double coord = extSideCoord(nb, side);
        const int kLo = extLowCorner(side), kHi = extHighCorner(side);
        const double aLo = extAlong(side, extCorner(nb, kLo)), aHi = extAlong(side, extCorner(nb, kHi));
        const std::vector<int>& list = p.bySide[size_t(side)];
        if (p.extended[size_t(side)]) {
            TopoDS_Edge e;
            if (!extIsoEdge(s, side, coord, aLo, aHi, newCorner[size_t(kLo)], newCorner[size_t(kHi)], e)) return false;
            sideEdges[size_t(side)].push_back(e);
            sideForward[size_t(side)].push_back(true);
            out.successors.emplace_back(p.edges[size_t(list.front())].edge, e);
            out.modified.emplace_back(p.edges[size_t(list.front())].edge, e);
            continue;
        }
        const bool grownLo = p.extended[size_t(extOtherSide(side, kLo))];
        const bool grownHi = p.extended[size_t(extOtherSide(side, kHi))];
        // running coordinates of the old vertices on the new surface
        struct Piece {
            const ExtEdge* e;
            double a, b;  // at its lower and upper vertex
            TopoDS_Vertex va, vb;
        };
        std::vector<Piece> pieces;
        for (int i : list) {
            const ExtEdge& e = p.edges[size_t(i)];
            const bool up = e.atFirst < e.atLast;
            Piece pc{&e, 0, 0, up ? e.first : e.last, up ? e.last : e.first};
            gp_Pnt2d uvA, uvB;
            const double oc = extSideCoord(p.box, side);
            if (!newUV(extOnSide(side, oc, std::min(e.atFirst, e.atLast)), BRep_Tool::Pnt(pc.va), uvA) ||
                !newUV(extOnSide(side, oc, std::max(e.atFirst, e.atLast)), BRep_Tool::Pnt(pc.vb), uvB))
                return false;
            pc.a = extAlong(side, uvA);
            pc.b = extAlong(side, uvB);
            pieces.push_back(pc);
        }
        // ends: grown (a lateral edge) or trimmed (the end piece shortened)
        TopoDS_Edge lateralLo, lateralHi;
        if (grownLo && distance > 0) {
            if (!extIsoEdge(s, side, coord, aLo, pieces.front().a, newCorner[size_t(kLo)], pieces.front().va, lateralLo))
                return false;
            out.laterals.emplace_back(pieces.front().e->edge, lateralLo);
            if (pieces.front().e->shared) out.sharedGrown.push_back(pieces.front().e->edge);
        } else {
            pieces.front().a = aLo;
            pieces.front().va = newCorner[size_t(kLo)];
        }
        if (grownHi && distance > 0) {
            if (!extIsoEdge(s, side, coord, pieces.back().b, aHi, pieces.back().vb, newCorner[size_t(kHi)], lateralHi))
                return false;
            out.laterals.emplace_back(pieces.back().e->edge, lateralHi);
            if (pieces.back().e->shared) out.sharedGrown.push_back(pieces.back().e->edge);
        } else {
            pieces.back().b = aHi;
            pieces.back().vb = newCorner[size_t(kHi)];
        }
        if (!lateralLo.IsNull()) {
            sideEdges[size_t(side)].push_back(lateralLo);
            sideForward[size_t(side)].push_back(true);
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            const Piece& pc = pieces[i];
            const bool trimmed = (i == 0 && grownLo && distance < 0) || (i + 1 == pieces.size() && grownHi && distance < 0);
            TopoDS_Edge e;
            bool forward = true;
            if (pc.e->shared) {
                // an interior edge keeps its curve; its other face must not change
                if (trimmed) return false;
                const bool up = pc.e->atFirst < pc.e->atLast;
                if (!extKeptEdge(*pc.e, s, side, coord, up ? pc.a : pc.b, up ? pc.b : pc.a, edgeFaces, p.face, e))
                    return false;
                forward = up;
                out.sharedEdges.emplace_back(pc.e->edge, e);
            } else if (!extIsoEdge(s, side, coord, pc.a, pc.b, pc.va, pc.vb, e)) {
                return false;
            }
            out.modified.emplace_back(pc.e->edge, e);
            sideEdges[size_t(side)].push_back(e);
            sideForward[size_t(side)].push_back(forward);
        }
        if (!lateralHi.IsNull()) {
            sideEdges[size_t(side)].push_back(lateralHi);
            sideForward[size_t(side)].push_back(true);
        }
    }
    // the wire counter-clockwise in (u, v): bottom and right running up,
    // top and left running down
    BRep_Builder bld;
    TopoDS_Wire wire;
    bld.MakeWire(wire);
    for (int side = 0; side < kExtSides; ++side) {
        const bool runningUp = side == kExtBottom || side == kExtRight;
        const size_t n = sideEdges[size_t(side)].size();
        for (size_t j = 0; j < n; ++j) {
            const size_t i = runningUp ? j : n - 1 - j;
            const bool fwd = sideForward[size_t(side)][i] == runningUp;
            bld.Add(wire, sideEdges[size_t(side)][i].Oriented(fwd ? TopAbs_FORWARD : TopAbs_REVERSED));
        }
    }
    wire.Closed(Standard_True);
    TopoDS_Face face;
    bld.MakeFace(face, s, TopLoc_Location(), kExtTolerance);
    bld.Add(face, wire);
    bld.NaturalRestriction(face, Standard_False);
    // the same side out as before
    gp_Pnt at;
    gp_Dir oldNormal;
    if (!extFaceNormal(p.face, p.surface, p.box, at, oldNormal)) return false;
    GeomAPI_ProjectPointOnSurf proj(at, s);
    if (!proj.IsDone() || proj.NbPoints() == 0) return false;
    double u = 0, v = 0;
    proj.LowerDistanceParameters(u, v);
    GeomLProp_SLProps props(s, u, v, 1, Precision::Confusion());
    if (!props.IsNormalDefined()) return false;
    if (props.Normal().Dot(oldNormal) < 0) face.Reverse();
    out.face = face;
    return true;
}

int extFail(GM_BODY_extend_r_t* results, int err) {
    if (results) results->status = GM_replace_failed;
    return err;
}

}  // namespace

extern "C" int GM_BODY_extend(GM_tag_t body, int n_edges, const GM_tag_t* edges, const GM_BODY_extend_o_t* options,
                              GM_track_r_t* tracking, GM_BODY_extend_r_t* results) {
    GM_GUARD_BEGIN
    if (results) results->status = GM_replace_failed;
    if (!options || options->o_t_version != 2 || n_edges <= 0 || !edges) return GM_ERR_bad_argument;
    const int shape = options->shape;
    if (shape != GM_extend_natural && shape != GM_extend_linear && shape != GM_extend_soft) return GM_ERR_bad_argument;
    const double distance = options->distance;
    if (!num::finite(distance) || !num::length(distance) || std::abs(distance) < GM_SESSION_PRECISION)
        return GM_ERR_bad_argument;
    TopoDS_Shape whole;
    if (int err = bodyShape(body, whole)) return err;
    if (hasSolid(whole)) return GM_ERR_bad_argument;
    TopTools_IndexedMapOfShape edgeMap;
    TopExp::MapShapes(whole, TopAbs_EDGE, edgeMap);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(whole, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    std::set<int> extendedIdx;
    for (int i = 0; i < n_edges; ++i) {
        if (int err = checkClass(edges[i], GM_CLASS_edge)) return err;
        if (bodyOf(edges[i]) != body) return GM_ERR_bad_argument;
        TopoDS_Shape e;
        if (int err = shapeOf(edges[i], e)) return err;
        const int k = edgeMap.FindIndex(e);
        const int j = edgeFaces.FindIndex(e);
        if (k == 0 || j == 0 || edgeFaces(j).Extent() != 1) return GM_ERR_bad_argument;  // laminar only
        if (!extendedIdx.insert(k).second) return GM_ERR_bad_argument;
    }
    // the faces of the edges, in the order they are first met
    std::vector<TopoDS_Face> faces;
    for (int k : extendedIdx) {
        const TopoDS_Shape& f = edgeFaces.FindFromKey(edgeMap(k)).First();
        if (std::none_of(faces.begin(), faces.end(), [&](const TopoDS_Face& g) { return g.IsSame(f); }))
            faces.push_back(TopoDS::Face(f));
    }
    // each face as it stands in the body (with its orientation)
    for (TopoDS_Face& f : faces)
        for (TopExp_Explorer x(whole, TopAbs_FACE); x.More(); x.Next())
            if (x.Current().IsSame(f)) f = TopoDS::Face(x.Current());

    BRepTools_ReShape reshape;
    Handle(BRepTools_History) history = new BRepTools_History;
    std::vector<ExtRebuilt> rebuilt;
    std::vector<TopoDS_Shape> movedVertices;
    for (const TopoDS_Face& f : faces) {
        ExtPatch patch;
        if (!extReadPatch(f, edgeFaces, extendedIdx, edgeMap, patch)) return extFail(results, GM_ERR_replace_failed);
        ExtSurface ns;
        const bool tangent = shape != GM_extend_natural && !patch.plane && distance > 0;
        const bool made = tangent ? extTangentSurface(patch, distance, shape == GM_extend_linear ? 1 : 2, ns)
                                  : extNaturalSurface(patch, distance, ns);
        if (!made) return extFail(results, GM_ERR_replace_failed);
        ExtRebuilt r;
        if (!extRebuild(patch, ns, distance, edgeFaces, r)) return extFail(results, GM_ERR_replace_failed);
        reshape.Replace(f, r.face);
        history->AddModified(f, r.face);
        for (const auto& [from, to] : r.modified) {
            history->AddModified(from, to);
            if (from.ShapeType() == TopAbs_VERTEX) movedVertices.push_back(from);
        }
        for (const auto& [from, to] : r.sharedEdges) reshape.Replace(from.Oriented(TopAbs_FORWARD), to.Oriented(TopAbs_FORWARD));
        rebuilt.push_back(std::move(r));
    }
    auto rebuiltFace = [&](const TopoDS_Shape& f) {
        return std::any_of(faces.begin(), faces.end(), [&](const TopoDS_Face& g) { return g.IsSame(f); });
    };
    // a vertex moved by one face must not be held by a face left as it was
    TopTools_IndexedDataMapOfShapeListOfShape vertexFaces;
    TopExp::MapShapesAndAncestors(whole, TopAbs_VERTEX, TopAbs_FACE, vertexFaces);
    for (const TopoDS_Shape& v : movedVertices)
        for (TopTools_ListOfShape::Iterator it(vertexFaces.FindFromKey(v)); it.More(); it.Next())
            if (!rebuiltFace(it.Value())) return extFail(results, GM_ERR_replace_failed);
    // two faces growing along both sides of one interior edge would leave a slit
    for (size_t i = 0; i < rebuilt.size(); ++i)
        for (const TopoDS_Edge& e : rebuilt[i].sharedGrown)
            for (size_t j = 0; j < rebuilt.size(); ++j)
                if (j != i && std::any_of(rebuilt[j].sharedGrown.begin(), rebuilt[j].sharedGrown.end(),
                                          [&](const TopoDS_Edge& g) { return g.IsSame(e); }))
                    return extFail(results, GM_ERR_replace_failed);
    const TopoDS_Shape result = reshape.Apply(whole);
    if (result.IsNull() || !isValidShape(result)) return extFail(results, GM_ERR_replace_failed);
    // a grown face may not run into the sheet's other faces, nor onto its
    // own boundary (a turn completed leaves two edges lying on each other)
    if (selfInterferes(result) && !selfInterferes(whole)) return extFail(results, GM_ERR_replace_failed);
    // faces beside a re-laid interior edge were rebuilt around it: they stay themselves
    for (TopExp_Explorer x(whole, TopAbs_FACE); x.More(); x.Next()) {
        if (rebuiltFace(x.Current())) continue;
        const TopoDS_Shape now = reshape.Value(x.Current());
        if (!now.IsNull() && !now.IsSame(x.Current())) history->AddModified(x.Current(), now);
    }

    // the tracking, in the tags of the old entities
    struct PendingTrack {
        int track, cls, original;
        TopoDS_Shape product;
    };
    std::vector<PendingTrack> pending;
    // a test may ask for the successors to be reported split
    int seam = 0;
    const bool splitSuccessors = failureDue(kExtendSplitSuccessorSeam, &seam);
    std::vector<std::pair<size_t, TopoDS_Shape>> splitProducts;
    for (size_t i = 0; i < rebuilt.size(); ++i) {
        const ExtRebuilt& r = rebuilt[i];
        for (const auto& [old, now] : r.successors) {
            pending.push_back({GM_track_modified, GM_CLASS_edge, tagOf(body, old), now});
            if (splitSuccessors && !r.laterals.empty()) splitProducts.emplace_back(pending.size() - 1, r.laterals.front().second);
        }
        for (const auto& [neighbour, lateral] : r.laterals)
            pending.push_back({GM_track_created, GM_CLASS_edge, tagOf(body, neighbour), lateral});
        pending.push_back({GM_track_modified, GM_CLASS_face, tagOf(body, faces[i]), r.face});
    }
    if (int err = setBodyShape(body, result, history)) return extFail(results, err);
    TrackBuilder tb;
    for (size_t k = 0; k < pending.size(); ++k) {
        const PendingTrack& t = pending[k];
        std::vector<int> products{tagOf(body, t.product)};
        for (const auto& [index, extra] : splitProducts)
            if (index == k) products.push_back(tagOf(body, extra));
        tb.add(t.track, t.cls, {t.original}, products);
    }
    if (int err = tb.handOutTo(tracking)) return err;
    if (results) results->status = GM_replace_done;
    return GM_ERR_OK;
    GM_GUARD_END
}
