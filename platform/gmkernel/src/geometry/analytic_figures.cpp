// Closed-form face figures (see analytic_figures.h). Each face's area and
// its cone volume are integrals over its region in the surface's
// parameters, turned by Green's theorem into integrals along its loops:
// for a region D, the double integral of g(u) over D is the loop integral
// of G(u) dv, G' = g, the loops taken the way the face uses them (its
// region on their left). On a plane the loops are followed along their 3D
// curves; on a cylinder along their parameter-space lines.
#include "analytic_figures.h"

#include "compare_switch.h"
#include "face_memo.h"
#include "ops_boolean_local.h"
#include "pseq.h"
#include "wire_boxes.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin2d.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace gmk {

namespace {

// Below this slope of u along a parameter line the line is taken as one of
// constant u over its span (the error is of the order of the slope squared).
constexpr double kSteepLine = 1e-9;

// The loop integral of u dv along one edge of a plane face, the plane's
// frame at o with axes x, y; false for an edge neither straight nor circular.
bool planeEdgeIntegral(const TopoDS_Edge& edge, const gp_Pnt& o, const gp_Dir& x, const gp_Dir& y, double& sum) {
    if (BRep_Tool::Degenerated(edge)) return false;
    const BRepAdaptor_Curve curve(edge);
    const double t0 = curve.FirstParameter(), t1 = curve.LastParameter();
    if (!std::isfinite(t0) || !std::isfinite(t1)) return false;
    double part = 0.0;
    switch (curve.GetType()) {
        case GeomAbs_Line: {
            const gp_Vec p(o, curve.Value(t0)), q(o, curve.Value(t1));
            const double u0 = p.Dot(gp_Vec(x)), v0 = p.Dot(gp_Vec(y)), u1 = q.Dot(gp_Vec(x)), v1 = q.Dot(gp_Vec(y));
            part = 0.5 * (u0 + u1) * (v1 - v0);
            break;
        }
        case GeomAbs_Circle: {
            // u = a0 + R (a1 cos t + a2 sin t), v = b0 + R (b1 cos t + b2 sin t)
            const gp_Circ c = curve.Circle();
            const double r = c.Radius();
            const gp_Vec centre(o, c.Location());
            const gp_Vec cx(c.XAxis().Direction()), cy(c.YAxis().Direction());
            const double a0 = centre.Dot(gp_Vec(x)), a1 = cx.Dot(gp_Vec(x)), a2 = cy.Dot(gp_Vec(x));
            const double b1 = cx.Dot(gp_Vec(y)), b2 = cy.Dot(gp_Vec(y));
            const double s0 = std::sin(t0), s1 = std::sin(t1), c0 = std::cos(t0), c1 = std::cos(t1);
            const double span = t1 - t0, twice = std::sin(2 * t1) - std::sin(2 * t0);
            part = a0 * r * (b1 * (c1 - c0) + b2 * (s1 - s0)) +
                   r * r *
                       ((a2 * b2 - a1 * b1) * (s1 * s1 - s0 * s0) / 2 + a1 * b2 * (span / 2 + twice / 4) -
                        a2 * b1 * (span / 2 - twice / 4));
            break;
        }
        default:
            return false;
    }
    sum += edge.Orientation() == TopAbs_REVERSED ? -part : part;
    return true;
}

// The loop integrals of u dv and of (ox sin u - oy cos u) dv along one edge
// of a cylinder's face; false for an edge whose parameter curve is no line.
bool cylinderEdgeIntegrals(const TopoDS_Edge& edge, const TopoDS_Face& face, double ox, double oy, double& uSum,
                           double& trigSum) {
    double f = 0.0, l = 0.0;
    const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, face, f, l);
    if (pcurve.IsNull() || !std::isfinite(f) || !std::isfinite(l)) return false;
    const Geom2dAdaptor_Curve adaptor(pcurve, f, l);
    if (adaptor.GetType() != GeomAbs_Line) return false;
    const gp_Lin2d line = adaptor.Line();
    const double u0 = line.Location().X();
    const double du = line.Direction().X(), dv = line.Direction().Y();
    // u(t) = u0 + du t, v(t) = v0 + dv t over [f, l]
    double uPart = dv * (u0 * (l - f) + du * (l * l - f * f) / 2);
    double trigPart = 0.0;
    const double ua = u0 + du * f, ub = u0 + du * l;
    if (std::abs(du) > kSteepLine)
        trigPart = dv / du * (ox * (std::cos(ua) - std::cos(ub)) + oy * (std::sin(ua) - std::sin(ub)));
    else {
        const double um = (ua + ub) / 2;
        trigPart = dv * (l - f) * (ox * std::sin(um) - oy * std::cos(um));
    }
    if (edge.Orientation() == TopAbs_REVERSED) {
        uPart = -uPart;
        trigPart = -trigPart;
    }
    uSum += uPart;
    trigSum += trigPart;
    return true;
}

// The loop integrals of G dv... along one edge of a sphere's face, for the
// area and the cone volume: with P = c + r e(u, v), the latitude v, the
// area element r^2 cos v du dv and the cone's integrand
// r^2 cos v (r + c . e) / 3, both of the form g(u, v) du dv, whose region
// integral is minus the loop integral of G du, G the antiderivative of g in
// v. Only edges along a meridian (u constant: no part) or a parallel (v
// constant, the poles' degenerated edges among them) have closed forms;
// false for any other edge, for a seam, and for an edge without a line as
// its parameter curve. du and dv sum each edge's travel in the parameters
// (the loops must close there).
struct SphereFrame {
    double r = 0.0, cx = 0.0, cy = 0.0, cz = 0.0;
};
bool sphereEdgeIntegrals(const TopoDS_Edge& edge, const TopoDS_Face& face, const SphereFrame& k, double& areaSum,
                         double& coneSum, double& duSum, double& dvSum) {
    if (BRep_Tool::IsClosed(edge, face)) return false;
    double f = 0.0, l = 0.0;
    const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, face, f, l);
    if (pcurve.IsNull() || !std::isfinite(f) || !std::isfinite(l)) return false;
    const Geom2dAdaptor_Curve adaptor(pcurve, f, l);
    if (adaptor.GetType() != GeomAbs_Line) return false;
    const gp_Lin2d line = adaptor.Line();
    const double du = line.Direction().X(), dv = line.Direction().Y();
    const double ua = line.Location().X() + du * f, ub = line.Location().X() + du * l;
    const double va = line.Location().Y() + dv * f, vb = line.Location().Y() + dv * l;
    double areaPart = 0.0, conePart = 0.0;
    if (std::abs(du) <= kSteepLine) {
        // along a meridian: no part (to the order of the slope)
    } else if (std::abs(dv) <= kSteepLine) {
        const double v = (va + vb) / 2, s = std::sin(v), r2 = k.r * k.r;
        const double h = v / 2 + std::sin(2 * v) / 4;
        areaPart = r2 * s * (ub - ua);
        conePart = (k.r * r2 * s + r2 * k.cz * s * s / 2) * (ub - ua) +
                   r2 * h * (k.cx * (std::sin(ub) - std::sin(ua)) - k.cy * (std::cos(ub) - std::cos(ua)));
    } else {
        return false;
    }
    const double way = edge.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
    areaSum += way * areaPart;
    coneSum += way * conePart;
    duSum += way * (ub - ua);
    dvSum += way * (vb - va);
    return true;
}

// How far (in radians) a sphere face's loops may fail to close in its
// parameters and still be summed as closed.
constexpr double kSphereLoopGap = 1e-7;

// An edge the loops follow one way (not an internal or external edge).
bool followed(const TopoDS_Shape& edge) {
    return edge.Orientation() == TopAbs_FORWARD || edge.Orientation() == TopAbs_REVERSED;
}

double sideOf(const TopoDS_Shape& face) { return face.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0; }

// A plane's frame as a loop's part of the face's figures depends on it: the
// origin and the two axes, compared exactly.
struct PlaneFrame {
    double at[9] = {};

    PlaneFrame(const gp_Pnt& o, const gp_Dir& x, const gp_Dir& y)
        : at{o.X(), o.Y(), o.Z(), x.X(), x.Y(), x.Z(), y.X(), y.Y(), y.Z()} {}
    bool operator==(const PlaneFrame& other) const {
        for (int k = 0; k < 9; ++k)
            if (!(at[k] == other.at[k])) return false;
        return true;
    }
};

// One loop's part of a plane face's figures: the loop integral of u dv
// along its edges, in the plane's frame.
struct WireFigure {
    PlaneFrame frame;
    bool known = false;  // false: an edge neither straight nor circular, or not followed one way
    bool anyEdge = false;
    double sum = 0.0;
};

WireFigure wireFigure(const TopoDS_Shape& wire, const PlaneFrame& frame, const gp_Pnt& o, const gp_Dir& x,
                      const gp_Dir& y) {
    WireFigure w{frame};
    if (wire.ShapeType() != TopAbs_WIRE) return w;
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next(), w.anyEdge = true)
        if (!followed(e.Current()) || !planeEdgeIntegral(TopoDS::Edge(e.Current()), o, x, y, w.sum)) return w;
    w.known = true;
    return w;
}

// The loops' parts met lately, keyed on the loop as the face holds it (its
// OCCT wire, location and orientation); the plane is checked on every look-up.
thread_local FaceMemo<WireFigure> wireMemo;
thread_local int wiresAsked = 0;

}  // namespace

namespace {

// A plane face of many loops keeps its loops' parts in a flat list beside
// it, in the order it holds its loops, each with the loop as the face taken
// forward holds it. A face the last local boolean made of such a face (the
// few loops the tool met swapped for the piece's own, every other loop kept
// in its order: loopsChangeOf) takes the parts of the loops it shares with
// that face's list by walking the two in step, each entry taken only when
// its loop is the very loop the face holds at that place (same wire,
// location and orientation) in the same plane frame, so every part summed
// is the one the loop's own reading gives and the sum runs in the face's
// order as before: the same bits. A face's loops never change once it is
// built and the list holds the face, so a list stays its face's through
// any rollback.
struct LoopPart {
    TopoDS_Shape wire;
    double sum = 0.0;
    bool anyEdge = false;
};
struct FaceParts {
    TopoDS_Face face;  // taken forward
    PlaneFrame frame;
    PSeq<LoopPart> parts;
};
// The lists of the last few faces read (a cut's new face and the one before).
constexpr size_t kFacePartsKept = 4;
thread_local std::vector<std::shared_ptr<const FaceParts>> keptParts;

std::shared_ptr<const FaceParts> facePartsOf(const TopoDS_Face& forward, const PlaneFrame& frame) {
    for (const std::shared_ptr<const FaceParts>& r : keptParts)
        if (r->face.IsEqual(forward) && r->frame == frame) return r;
    return nullptr;
}

void keepFaceParts(std::shared_ptr<const FaceParts> r) {
    if (keptParts.size() >= kFacePartsKept) keptParts.erase(keptParts.begin());
    keptParts.push_back(std::move(r));
}

// The list of the face `forward` came from, when it was made of such a face
// by the last local boolean and that face's list is kept; how many of that
// list's entries may lie between two shared loops (the loops that went).
std::shared_ptr<const FaceParts> partsCameFrom(const TopoDS_Face& forward, const PlaneFrame& frame, size_t& skip) {
    LoopsChange change;
    if (!loopsChangeOf(forward, change) || !change.gone) return nullptr;
    skip = change.gone->size();
    return facePartsOf(TopoDS::Face(change.from.Oriented(TopAbs_FORWARD)), frame);
}

}  // namespace

FacePartsCounts& facePartsCounts() {
    static FacePartsCounts counts;
    return counts;
}

void settleWireFigures() {
    wireMemo.settle(wiresAsked);
    wiresAsked = 0;
}

int& faceFiguresMode() {
    static int mode = compareSwitch("TARNBROOK_FACE_FIGURES");
    return mode;
}

FaceFiguresCounts& faceFiguresCounts() {
    static FaceFiguresCounts counts;
    return counts;
}

void compareFaceFigures(const TopoDS_Shape& face, const AnalyticFigures& remembered) {
    const AnalyticFigures fresh = analyticFaceFigures(face, WireFigures::Fresh);
    ++faceFiguresCounts().compared;
    // to the last bit
    if (fresh.known == remembered.known && std::memcmp(&fresh.volume, &remembered.volume, sizeof fresh.volume) == 0 &&
        std::memcmp(&fresh.area, &remembered.area, sizeof fresh.area) == 0)
        return;
    ++faceFiguresCounts().mismatches;
    std::fprintf(stderr,
                 "gmk: a face's remembered figures differ from fresh ones (known %d %d, volume %.17g %.17g, area "
                 "%.17g %.17g)\n",
                 remembered.known ? 1 : 0, fresh.known ? 1 : 0, remembered.volume, fresh.volume, remembered.area,
                 fresh.area);
}

namespace {

// A plane face's figures from the sum of its loops' parts.
AnalyticFigures planeFigures(const TopoDS_Shape& shape, const gp_Pnt& o, const gp_Dir& x, const gp_Dir& y,
                             bool anyEdge, double area) {
    AnalyticFigures out;
    if (!anyEdge) return out;
    const gp_Vec normal = gp_Vec(x).Crossed(gp_Vec(y)) * sideOf(shape);
    out.known = true;
    out.area = area;
    out.volume = normal.Dot(gp_Vec(o.XYZ())) * area / 3.0;
    return out;
}

}  // namespace

AnalyticFigures analyticFaceFigures(const TopoDS_Shape& shape, WireFigures wires) {
    AnalyticFigures out;
    if (shape.IsNull() || shape.ShapeType() != TopAbs_FACE) return out;
    const TopAbs_Orientation way = shape.Orientation();
    if (way != TopAbs_FORWARD && way != TopAbs_REVERSED) return out;
    // The region is read on the face taken forward; the orientation in the
    // solid then says which side is out.
    const TopoDS_Face face = TopoDS::Face(shape.Oriented(TopAbs_FORWARD));
    const BRepAdaptor_Surface surface(face, Standard_False);
    bool anyEdge = false;
    if (surface.GetType() == GeomAbs_Plane) {
        // P = o + u x + v y, natural normal x ^ y, area the region's in (u, v)
        const gp_Pln plane = surface.Plane();
        const gp_Pnt o = plane.Location();
        const gp_Dir x = plane.Position().XDirection(), y = plane.Position().YDirection();
        const PlaneFrame frame(o, x, y);
        // the loops' parts summed in the order the face holds its loops
        double area = 0.0;
        // a face of many loops: its parts listed beside it, those of the
        // face it came from taken where the two hold the same loop
        const bool listed = wires == WireFigures::Remembered && face.TShape()->NbChildren() >= kManyWires;
        std::shared_ptr<const FaceParts> old;
        if (listed && (old = facePartsOf(face, frame))) {
            // a face read before: its list as it was made
            ++facePartsCounts().reread;
            for (const LoopPart& part : old->parts) {
                anyEdge = anyEdge || part.anyEdge;
                area += part.sum;
            }
            wiresAsked += (int)old->parts.size();
            return planeFigures(shape, o, x, y, anyEdge, area);
        }
        size_t skip = 0;
        if (listed) old = partsCameFrom(face, frame, skip);
        std::unique_ptr<PSeq<LoopPart>::Cursor> at;
        if (old) at = std::make_unique<PSeq<LoopPart>::Cursor>(old->parts);
        size_t next = 0, taken = 0;
        PSeq<LoopPart>::Builder list;
        // one loop's part added; false for a loop without figures
        const auto add = [&](const TopoDS_Shape& loop) {
            if (old) {
                // the loop at this place, if it is among the next few of the
                // old face's list (past those that went)
                size_t k = next;
                const size_t last = std::min(old->parts.size(), next + skip + 1);
                while (k < last && !(*at)[k].wire.IsEqual(loop)) ++k;
                if (k < last) {
                    const LoopPart& part = (*at)[k];
                    list.take(old->parts, k);
                    next = k + 1;
                    ++taken;
                    ++wiresAsked;
                    anyEdge = anyEdge || part.anyEdge;
                    area += part.sum;
                    return true;
                }
            }
            const auto work = [&](const TopoDS_Shape& wire) { return wireFigure(wire, frame, o, x, y); };
            WireFigure fresh{frame};
            const WireFigure* part = nullptr;
            if (wires == WireFigures::Remembered) {
                ++wiresAsked;
                part = &wireMemo.of(loop, [&](const TopoDS_Shape& wire) {
                    ++faceFiguresCounts().loopsWorked;
                    return work(wire);
                });
                // the same loop in another plane's face: its part there
                if (!(part->frame == frame)) part = nullptr;
            }
            if (!part) {
                if (wires == WireFigures::Remembered) ++faceFiguresCounts().loopsWorked;
                fresh = work(loop);
                part = &fresh;
            }
            if (!part->known) return false;
            anyEdge = anyEdge || part->anyEdge;
            area += part->sum;
            if (listed) list.push(LoopPart{loop, part->sum, part->anyEdge});
            return true;
        };
        // A face the local boolean made lately keeps a record of its loops
        // in its order, each the very loop the face holds: read from it, the
        // walk reads a flat list instead of each loop's own object. (A
        // record lists every loop of its face; one that did not would leave
        // the face without figures, to be measured another way.)
        bool known = true;
        int recorded = 0;
        if (listed && ops::eachRecordedLoop(face, [&](const TopoDS_Shape& loop, const Bnd_Box&) {
                ++recorded;
                if (known) known = add(loop);
            })) {
            if (!known || recorded != face.TShape()->NbChildren()) return out;
            ++facePartsCounts().fromRecord;
        } else {
            for (TopoDS_Iterator w(face); w.More(); w.Next())
                if (!add(w.Value())) return out;
        }
        if (listed) {
            auto made = std::make_shared<FaceParts>(FaceParts{face, frame, list.finish()});
            keepFaceParts(std::move(made));
            if (old) {
                ++facePartsCounts().carried;
                facePartsCounts().loopsTaken += (int)taken;
            }
        }
        return planeFigures(shape, o, x, y, anyEdge, area);
    }
    if (surface.GetType() == GeomAbs_Cylinder) {
        // P = o + r e(u) + v z, e(u) = cos u x + sin u y; |Pu ^ Pv| = r and
        // Pu ^ Pv = s r e(u), s the sense of the frame (x ^ y against z).
        // P . e(u) = o . e(u) + r, so the cone volume is
        // s r / 3 times the region's integral of (r + ox cos u + oy sin u).
        const gp_Cylinder cylinder = surface.Cylinder();
        const gp_Ax3& frame = cylinder.Position();
        const double r = cylinder.Radius();
        const gp_Vec o(cylinder.Location().XYZ());
        const gp_Vec x(frame.XDirection()), y(frame.YDirection()), z(frame.Direction());
        const double s = x.Crossed(y).Dot(z) > 0 ? 1.0 : -1.0;
        const double ox = o.Dot(x), oy = o.Dot(y);
        double uSum = 0.0, trigSum = 0.0;
        for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next(), anyEdge = true)
            if (!followed(e.Current()) || !cylinderEdgeIntegrals(TopoDS::Edge(e.Current()), face, ox, oy, uSum, trigSum)) return out;
        if (!anyEdge) return out;
        out.known = true;
        out.area = r * uSum;
        out.volume = sideOf(shape) * s * r * (r * uSum + trigSum) / 3.0;
        return out;
    }
    if (surface.GetType() == GeomAbs_Sphere) {
        // P = c + r e(u, v), e = cos v (cos u x + sin u y) + sin v z;
        // Pu ^ Pv = s r^2 cos v e, s the sense of the frame. P . e = c . e + r.
        const gp_Sphere sphere = surface.Sphere();
        const gp_Ax3& frame = sphere.Position();
        const gp_Vec c(sphere.Location().XYZ());
        const gp_Vec x(frame.XDirection()), y(frame.YDirection()), z(frame.Direction());
        const double s = x.Crossed(y).Dot(z) > 0 ? 1.0 : -1.0;
        const SphereFrame k{sphere.Radius(), c.Dot(x), c.Dot(y), c.Dot(z)};
        double areaSum = 0.0, coneSum = 0.0, duSum = 0.0, dvSum = 0.0;
        for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next(), anyEdge = true)
            if (!followed(e.Current()) ||
                !sphereEdgeIntegrals(TopoDS::Edge(e.Current()), face, k, areaSum, coneSum, duSum, dvSum))
                return out;
        // (a loop open in the parameters, a pole without its degenerated
        // edge, bounds no region there)
        if (!anyEdge || std::abs(duSum) > kSphereLoopGap || std::abs(dvSum) > kSphereLoopGap) return out;
        out.known = true;
        out.area = -areaSum;
        out.volume = -sideOf(shape) * s * coneSum / 3.0;
        return out;
    }
    return out;
}

}  // namespace gmk

#include "gmkernel/figures_testkit.h"
#include "geom_util.h"
#include "kcore.h"
#include "test_hooks.h"

int gmk::hooks::closed_form_face_figures(GM_tag_t face, int* known, double* volume, double* area) {
    GM_GUARD_BEGIN
    if (!known || !volume || !area) return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = gmk::geo::shapeForEntity(face, shape)) return err;
    if (shape.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
    const gmk::AnalyticFigures f = gmk::analyticFaceFigures(shape, gmk::WireFigures::Fresh);
    *known = f.known ? 1 : 0;
    *volume = f.volume;
    *area = f.area;
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::face_figures(int mode, int* previous, int* compared, int* mismatches, int* loops) {
    if (mode < -1 || mode > 2) return GM_ERR_bad_argument;
    if (previous) *previous = gmk::faceFiguresMode();
    if (mode >= 0) gmk::faceFiguresMode() = mode;
    const gmk::FaceFiguresCounts& c = gmk::faceFiguresCounts();
    if (compared) *compared = c.compared;
    if (mismatches) *mismatches = c.mismatches;
    if (loops) *loops = c.loopsWorked;
    return GM_ERR_OK;
}

int gmk::hooks::face_figure_lists(int* reread, int* carried, int* loops) {
    const gmk::FacePartsCounts& c = gmk::facePartsCounts();
    if (reread) *reread = c.reread;
    if (carried) *carried = c.carried;
    if (loops) *loops = c.loopsTaken;
    return GM_ERR_OK;
}

int gmk::hooks::face_figure_records(int* faces) {
    if (!faces) return GM_ERR_bad_argument;
    *faces = gmk::facePartsCounts().fromRecord;
    return GM_ERR_OK;
}
