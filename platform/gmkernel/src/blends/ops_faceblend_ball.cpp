// Rolling-ball blends that OCCT's fillet builder cannot make: between face
// sets that share no edge, and blends held on one side by tangent-hold
// edges (the radius then follows from where the ball touches the other
// side). The ball's centre line (the spine) comes from the two surfaces
// offset by the radius towards the same side; the contact curves are its
// feet on the walls. A tool solid is swept along the spine with the section
// "the corner between the walls' tangent lines, widened beyond them, less
// the ball's disc"; cutting it from the body (a convex blend: the ball runs
// in the material) or fusing it on (concave: the ball runs in the air)
// trims the walls at the contact curves, removes what lay between them and
// puts the blend face in; the tool's arc sweeps the blend face. The walls
// keep their tags through the boolean's history.
//
// Plane and cylinder walls; a spine that is a line (swept as a prism) or a
// circle (revolved). A hold edge on a plane whose ball radius varies along
// it gets circular sections skinned through its samples.

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <IntAna_QuadQuadGeo.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "blend_store.h"
#include "faceblend.h"
#include "gmkernel/gm_topol.h"
#include "ops.h"
#include "ops_common.h"

using namespace gmk;

namespace gmk::faceblend {
namespace {

constexpr double kTol = 1e-7;   // on the walls, equal radii
constexpr int kHoldSamples = 9; // samples of a hold edge

// One side of the blend: faces on one plane or cylinder. `sense` orients
// the surface's own normal (plane axis, cylinder radial) outwards.
struct Wall {
    std::vector<TopoDS_Face> faces;
    bool plane = true;
    gp_Pln pln;
    gp_Cylinder cyl;
    double sense = 1.0;

    gp_Dir outward(const gp_Pnt& p) const {
        if (plane) return sense > 0 ? pln.Axis().Direction() : pln.Axis().Direction().Reversed();
        const gp_Ax1& ax = cyl.Axis();
        gp_Vec v(ax.Location(), p);
        v -= gp_Vec(ax.Direction()) * v.Dot(gp_Vec(ax.Direction()));
        if (v.Magnitude() < kTol) return ax.Direction();  // on the axis: no radial
        return gp_Dir(v.Multiplied(sense));
    }
    // Signed distance, positive outside the material.
    double signedDistance(const gp_Pnt& p) const {
        if (plane) return sense * gp_Vec(pln.Location(), p).Dot(gp_Vec(pln.Axis().Direction()));
        const gp_Ax1& ax = cyl.Axis();
        gp_Vec v(ax.Location(), p);
        v -= gp_Vec(ax.Direction()) * v.Dot(gp_Vec(ax.Direction()));
        return sense * (v.Magnitude() - cyl.Radius());
    }
    gp_Pnt foot(const gp_Pnt& p) const {
        return p.Translated(gp_Vec(outward(p)) * -signedDistance(p));
    }
    // Whether p lies on one of the faces (in it or on its boundary).
    bool carries(const gp_Pnt& p) const {
        if (std::abs(signedDistance(p)) > 1e-6) return false;
        for (const TopoDS_Face& f : faces) {
            GeomAPI_ProjectPointOnSurf proj(p, BRep_Tool::Surface(f));
            if (!proj.IsDone() || proj.NbPoints() < 1) continue;
            double u = 0, v = 0;
            proj.LowerDistanceParameters(u, v);
            BRepClass_FaceClassifier cls(f, gp_Pnt2d(u, v), 1e-6);
            if (cls.State() == TopAbs_IN || cls.State() == TopAbs_ON) return true;
        }
        return false;
    }
};

// The wall of a face set, or nothing when its faces are not all on one
// plane or one cylinder.
std::optional<Wall> wallOf(const std::vector<int>& tags) {
    Wall w;
    for (int t : tags) {
        TopoDS_Shape s;
        if (shapeOf(t, s) || s.ShapeType() != TopAbs_FACE) return std::nullopt;
        w.faces.push_back(TopoDS::Face(s));
    }
    if (w.faces.empty()) return std::nullopt;
    const TopoDS_Face& f = w.faces.front();
    BRepAdaptor_Surface ad(f, false);
    double u0, u1, v0, v1;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    gp_Pnt p;
    gp_Vec n;
    BRepGProp_Face(f).Normal((u0 + u1) / 2, (v0 + v1) / 2, p, n);  // outward (orientation applied)
    if (n.Magnitude() < Precision::Confusion()) return std::nullopt;
    if (ad.GetType() == GeomAbs_Plane) {
        w.pln = ad.Plane();
        w.sense = n.Dot(gp_Vec(w.pln.Axis().Direction())) > 0 ? 1.0 : -1.0;
    } else if (ad.GetType() == GeomAbs_Cylinder) {
        w.plane = false;
        w.cyl = ad.Cylinder();
        w.sense = 1.0;
        w.sense = n.Dot(gp_Vec(w.outward(p))) > 0 ? 1.0 : -1.0;
    } else {
        return std::nullopt;
    }
    // Every face of the set on that surface, facing the same way.
    for (const TopoDS_Face& g : w.faces) {
        BRepTools::UVBounds(g, u0, u1, v0, v1);
        gp_Pnt q;
        gp_Vec m;
        BRepGProp_Face(g).Normal((u0 + u1) / 2, (v0 + v1) / 2, q, m);
        if (m.Magnitude() < Precision::Confusion() || std::abs(w.signedDistance(q)) > 1e-6 ||
            m.Normalized().Dot(gp_Vec(w.outward(q))) < 1 - 1e-6)
            return std::nullopt;
    }
    return w;
}

// The wall's surface moved by d along its outward normal.
Wall offset(const Wall& w, double d) {
    Wall o = w;
    if (w.plane) {
        o.pln = w.pln.Translated(gp_Vec(w.outward(w.pln.Location())) * d);
    } else {
        o.cyl.SetRadius(w.cyl.Radius() + w.sense * d);
    }
    return o;
}

// A point on one of the wall's faces.
gp_Pnt pointOn(const Wall& w) {
    const TopoDS_Face& f = w.faces.front();
    double u0, u1, v0, v1;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    return BRepAdaptor_Surface(f).Value((u0 + u1) / 2, (v0 + v1) / 2);
}

// The section of the tool at centre S with contacts C1, C2 (radius r): the
// corner between the walls' tangent lines widened by a beyond them, less
// the disc. The arc edge is handed back.
bool section(const gp_Pnt& S, const gp_Pnt& C1, const gp_Pnt& C2, double r, TopoDS_Wire& wire, TopoDS_Edge& arc) {
    const gp_Vec u1 = gp_Vec(S, C1) / r, u2 = gp_Vec(S, C2) / r;
    const double c = u1.Dot(u2);
    if (c < -1 + 1e-6 || c > 1 - 1e-6) return false;  // walls facing each other or tangent
    const double a = r;
    const gp_Pnt P1 = S.Translated(u1 * (r + a)), P2 = S.Translated(u2 * (r + a));
    const gp_Pnt X = S.Translated((u1 + u2) * ((r + a) / (1 + c)));
    const gp_Pnt M = S.Translated((u1 + u2).Normalized() * r);
    GC_MakeArcOfCircle mkArc(C2, M, C1);
    if (!mkArc.IsDone()) return false;
    arc = BRepBuilderAPI_MakeEdge(mkArc.Value());
    BRepBuilderAPI_MakeWire mw;
    mw.Add(BRepBuilderAPI_MakeEdge(C1, P1));
    mw.Add(BRepBuilderAPI_MakeEdge(P1, X));
    mw.Add(BRepBuilderAPI_MakeEdge(X, P2));
    mw.Add(BRepBuilderAPI_MakeEdge(P2, C2));
    mw.Add(arc);
    if (!mw.IsDone()) return false;
    wire = mw.Wire();
    // The wire holds its own copies of edges whose ends it merged.
    arc = TopoDS_Edge();
    for (TopExp_Explorer x(wire, TopAbs_EDGE); x.More(); x.Next())
        if (BRepAdaptor_Curve(TopoDS::Edge(x.Current())).GetType() == GeomAbs_Circle) arc = TopoDS::Edge(x.Current());
    return !arc.IsNull();
}

// The tool swept along a line spine through S with direction d, over the
// body's whole extent.
bool prismTool(const TopoDS_Shape& body, const gp_Pnt& S, const gp_Dir& d, const gp_Pnt& C1, const gp_Pnt& C2,
               double r, TopoDS_Shape& tool, TopoDS_Shape& blendFace) {
    TopoDS_Wire w;
    TopoDS_Edge arc;
    if (!section(S, C1, C2, r, w, arc)) return false;
    Bnd_Box box;
    BRepBndLib::Add(body, box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    double tmin = 1e100, tmax = -1e100;
    for (double x : {x0, x1})
        for (double y : {y0, y1})
            for (double z : {z0, z1}) {
                const double t = gp_Vec(S, gp_Pnt(x, y, z)).Dot(gp_Vec(d));
                tmin = std::min(tmin, t);
                tmax = std::max(tmax, t);
            }
    const double margin = 0.05 * std::sqrt(box.SquareExtent()) + r;
    tmin -= margin;
    tmax += margin;
    gp_Trsf move;
    move.SetTranslation(gp_Vec(d) * tmin);
    BRepBuilderAPI_MakeFace mf(w, true);
    if (!mf.IsDone()) return false;
    BRepBuilderAPI_Transform moved(mf.Face(), move, true);
    BRepPrimAPI_MakePrism prism(moved.Shape(), gp_Vec(d) * (tmax - tmin));
    if (!prism.IsDone()) return false;
    tool = prism.Shape();
    const TopTools_ListOfShape& gen = prism.Generated(moved.ModifiedShape(arc));
    if (gen.IsEmpty()) return false;
    blendFace = gen.First();
    return true;
}

// The tool revolved about an axis (a circle spine).
bool revolTool(const gp_Ax1& axis, const gp_Pnt& S, const gp_Pnt& C1, const gp_Pnt& C2, double r, TopoDS_Shape& tool,
               TopoDS_Shape& blendFace) {
    TopoDS_Wire w;
    TopoDS_Edge arc;
    if (!section(S, C1, C2, r, w, arc)) return false;
    BRepBuilderAPI_MakeFace mf(w, true);
    if (!mf.IsDone()) return false;
    BRepPrimAPI_MakeRevol rev(mf.Face(), axis, 2 * M_PI);
    if (!rev.IsDone()) return false;
    tool = rev.Shape();
    const TopTools_ListOfShape& gen = rev.Generated(arc);
    if (gen.IsEmpty()) return false;
    blendFace = gen.First();
    return true;
}

// Cuts (convex) or fuses (concave) the tool; the body gets the result and
// the blend faces are handed back. A status.
int applyTool(int body, const TopoDS_Shape& shape, const TopoDS_Shape& tool, const TopoDS_Shape& blendFace,
              bool convex, std::vector<int>& made) {
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
    if (convex) op = std::make_unique<BRepAlgoAPI_Cut>();
    else op = std::make_unique<BRepAlgoAPI_Fuse>();
    TopTools_ListOfShape args, tools;
    args.Append(shape);
    tools.Append(tool);
    op->SetArguments(args);
    op->SetTools(tools);
    op->SetNonDestructive(Standard_True);  // the body's shape is shared with its marks
    op->Build();
    if (!op->IsDone() || op->HasErrors()) return GM_blend_status_failed_c;
    TopoDS_Shape result = op->Shape();
    std::vector<TopoDS_Shape> solids;
    for (TopExp_Explorer x(result, TopAbs_SOLID); x.More(); x.Next()) solids.push_back(x.Current());
    if (solids.size() != 1) return GM_blend_status_failed_c;
    result = solids.front();
    if (!ops::isValidShape(result) || !blendKeepsToBody(shape, result, convex)) return GM_blend_status_failed_c;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    std::vector<TopoDS_Shape> blends;
    if (faces.Contains(blendFace)) blends.push_back(blendFace);
    for (TopTools_ListOfShape::Iterator it(op->Modified(blendFace)); it.More(); it.Next())
        if (faces.Contains(it.Value())) blends.push_back(it.Value());
    if (blends.empty()) return GM_blend_status_failed_c;  // the ball never met the body
    if (setBodyShape(body, result, op->History())) return GM_blend_status_failed_c;
    for (const TopoDS_Shape& f : blends)
        if (int t = tagOf(body, f)) made.push_back(t);
    return made.empty() ? GM_blend_status_failed_c : GM_blend_status_done_c;
}

// The spines of the walls offset by s*r (s = -1: into the material).
struct Spine {
    bool line = true;
    gp_Lin lin;
    gp_Circ circ;
};

std::vector<Spine> spines(const Wall& a, const Wall& b) {
    std::vector<Spine> out;
    if (!a.plane && !b.plane) return out;
    const Wall& p = a.plane ? a : b;
    const Wall& q = a.plane ? b : a;
    if (!q.plane && q.cyl.Radius() <= kTol) return out;
    IntAna_QuadQuadGeo inter = q.plane ? IntAna_QuadQuadGeo(p.pln, q.pln, 1e-9, kTol)
                                       : IntAna_QuadQuadGeo(p.pln, q.cyl, 1e-9, kTol);
    if (!inter.IsDone()) return out;
    for (int i = 1; i <= inter.NbSolutions(); ++i) {
        Spine s;
        if (inter.TypeInter() == IntAna_Line) {
            s.lin = inter.Line(i);
        } else if (inter.TypeInter() == IntAna_Circle) {
            s.line = false;
            s.circ = inter.Circle(i);
        } else {
            continue;
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace

int ballBetween(int body, const std::vector<int>& left, const std::vector<int>& right, bool leftWall, bool rightWall,
                double r, std::vector<int>& made) {
    const std::optional<Wall> L = wallOf(left), R = wallOf(right);
    if (!L || !R) return GM_blend_status_failed_c;
    TopoDS_Shape shape;
    if (ops::bodyShape(body, shape)) return GM_blend_status_failed_c;
    bool anySpine = false;
    for (double s : {-1.0, 1.0}) {
        const Wall oL = offset(*L, s * r), oR = offset(*R, s * r);
        for (const Spine& sp : spines(oL, oR)) {
            anySpine = true;
            // The ball near the left faces, its feet on both walls.
            const gp_Pnt near = pointOn(*L);
            const gp_Pnt S = sp.line ? ElCLib::Value(ElCLib::Parameter(sp.lin, near), sp.lin)
                                     : ElCLib::Value(ElCLib::Parameter(sp.circ, near), sp.circ);
            const gp_Pnt C1 = L->foot(S), C2 = R->foot(S);
            if (std::abs(S.Distance(C1) - r) > 1e-6 || std::abs(S.Distance(C2) - r) > 1e-6) continue;
            if ((!leftWall && !L->carries(C1)) || (!rightWall && !R->carries(C2))) continue;
            TopoDS_Shape tool, blendFace;
            const bool ok = sp.line ? prismTool(shape, S, sp.lin.Direction(), C1, C2, r, tool, blendFace)
                                    : revolTool(sp.circ.Axis(), S, C1, C2, r, tool, blendFace);
            if (!ok) continue;
            const int st = applyTool(body, shape, tool, blendFace, s < 0, made);
            if (st == GM_blend_status_done_c) return st;
        }
    }
    return anySpine ? GM_blend_status_failed_c : GM_blend_status_no_route_c;
}

int ballHeld(int body, const std::vector<int>& left, const std::vector<int>& right, const std::vector<int>& holds,
             bool leftWall, bool rightWall, std::vector<int>& made) {
    const std::optional<Wall> L = wallOf(left), R = wallOf(right);
    if (!L || !R || holds.empty()) return GM_blend_status_failed_c;
    TopoDS_Shape shape;
    if (ops::bodyShape(body, shape)) return GM_blend_status_failed_c;
    // Samples of the hold edges, all on one wall.
    std::vector<gp_Pnt> H;
    std::vector<gp_Dir> T;
    bool onLeft = true, straight = true;
    for (size_t k = 0; k < holds.size(); ++k) {
        TopoDS_Shape es;
        if (shapeOf(holds[k], es) || es.ShapeType() != TopAbs_EDGE) return GM_blend_status_bad_input_c;
        BRepAdaptor_Curve c(TopoDS::Edge(es));
        straight = straight && c.GetType() == GeomAbs_Line && holds.size() == 1;
        for (int i = 0; i < kHoldSamples; ++i) {
            const double t = c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / (kHoldSamples - 1);
            gp_Pnt p;
            gp_Vec d;
            c.D1(t, p, d);
            H.push_back(p);
            T.push_back(gp_Dir(d));
        }
        const bool l = L->carries(H.back()) && L->carries(H.front());
        const bool rr = R->carries(H.back()) && R->carries(H.front());
        if (k == 0) onLeft = l || !rr;
        if (!(onLeft ? l : rr)) return GM_blend_status_bad_input_c;  // a hold edge on neither wall
    }
    const Wall& hold = onLeft ? *L : *R;
    const Wall& other = onLeft ? *R : *L;
    const bool otherWall = onLeft ? rightWall : leftWall;
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    const double rmax = std::sqrt(box.SquareExtent());
    for (double s : {-1.0, 1.0}) {
        // Per sample the radius with dist(H + s*r*N, other) = r on the ball's side.
        std::vector<double> radii;
        std::vector<gp_Pnt> centres, feet;
        bool ok = true;
        for (const gp_Pnt& h : H) {
            const gp_Vec N(hold.outward(h));
            auto f = [&](double r) { return other.signedDistance(h.Translated(N * (s * r))) - s * r; };
            constexpr int steps = 400;
            double lo = 0, flo = f(0), r = -1;
            for (int i = 1; i <= steps && r < 0; ++i) {
                const double hi = rmax * i / steps, fhi = f(hi);
                if ((flo > 0) != (fhi > 0) || fhi == 0) {
                    double a = lo, b = hi, fa = flo;
                    for (int it = 0; it < 200 && b - a > 1e-13 * rmax; ++it) {
                        const double m = 0.5 * (a + b), fm = f(m);
                        if ((fa > 0) == (fm > 0)) a = m, fa = fm;
                        else b = m;
                    }
                    r = 0.5 * (a + b);
                }
                lo = hi;
                flo = fhi;
            }
            if (!(r > kTol)) {
                ok = false;
                break;
            }
            const gp_Pnt S = h.Translated(N * (s * r));
            const gp_Pnt C = other.foot(S);
            if (!otherWall && !other.carries(C)) {
                ok = false;
                break;
            }
            radii.push_back(r);
            centres.push_back(S);
            feet.push_back(C);
        }
        if (!ok) continue;
        const auto [rlo, rhi] = std::minmax_element(radii.begin(), radii.end());
        TopoDS_Shape tool, blendFace;
        const size_t mid = H.size() / 2;
        const gp_Pnt C1 = onLeft ? H[mid] : feet[mid], C2 = onLeft ? feet[mid] : H[mid];
        if (straight && *rhi - *rlo <= kTol * std::max(1.0, *rhi)) {
            if (!prismTool(shape, centres[mid], T[mid], C1, C2, radii[mid], tool, blendFace)) continue;
        } else {
            // Circular sections through the samples, skinned.
            BRepOffsetAPI_ThruSections skin(true, false);
            std::vector<TopoDS_Edge> arcs;
            bool built = true;
            for (size_t i = 0; i < H.size() && built; ++i) {
                TopoDS_Wire w;
                TopoDS_Edge arc;
                built = section(centres[i], onLeft ? H[i] : feet[i], onLeft ? feet[i] : H[i], radii[i], w, arc);
                if (built) skin.AddWire(w), arcs.push_back(arc);
            }
            if (!built) continue;
            skin.Build();
            if (!skin.IsDone()) continue;
            tool = skin.Shape();
            const TopoDS_Shape& g = skin.GeneratedFace(arcs.front());
            if (g.IsNull()) continue;
            blendFace = g;
        }
        const int st = applyTool(body, shape, tool, blendFace, s < 0, made);
        if (st == GM_blend_status_done_c) return st;
    }
    return GM_blend_status_failed_c;
}

}  // namespace gmk::faceblend
