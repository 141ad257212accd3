// Tapering faces: OCCT's draft (BRepOffsetAPI_DraftAngle) with one neutral
// plane per face, taken from the face's reference: a plane (a planar
// surface or face), the line where a curved reference surface meets the
// face, or a hinge edge. A neutral line square to the draw direction gives
// the plane through it; a straight one inclined to it (a 3-D parting line)
// turns a planar face about it by the draft of the direction's part square
// to the line. A curved neutral line not square to the direction puts the
// face onto a surface ruled from the line (the face is swept out, fused on
// and cut back by the surface). A face listed under a plane and edges of
// its own (a step draft) turns about the plane; the body is cut at the
// edges' heights, drafted piece by piece and fused again, which leaves the
// step faces. Faces left on one surface merge afterwards when asked
// (ShapeUpgrade_UnifySameDomain, keeping every edge away from the tapered
// faces). Tags follow the histories of every step.
//
// Re-sharing geometry: edges whose curves coincide get one curve object
// (BRepTools_ReShape on copies of the edges; shapes are never changed in
// place).

#include <ShapeBuild_ReShape.hxx>
#include <ShapeFix_Shape.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <Geom2d_Curve.hxx>
#include <TopoDS_Shell.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GeomConvert.hxx>
#include <GeomLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Precision.hxx>
#include <BRepOffsetAPI_DraftAngle.hxx>
#include <Bnd_Box.hxx>
#include <gp_Lin.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp.hxx>
#include <gp_Pln.hxx>

#include <algorithm>

#include <cmath>
#include <map>
#include <set>

#include "gmkernel/gm_taper.h"
#include "gmkernel/taper_testkit.h"
#include "ops.h"
#include "ops_common.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

bool finiteVec(const GM_vector_t& v) {
    return std::isfinite(v.coord[0]) && std::isfinite(v.coord[1]) && std::isfinite(v.coord[2]);
}

// How one face is tapered: OCCT's draft of the face along `dir` by `angle`
// about the neutral plane `plane`.
struct FaceDraft {
    gp_Dir dir;
    double angle = 0;
    gp_Pln plane;
    // a curved 3-D neutral line: the face goes onto this surface instead,
    // whose normal agrees with the face's outward normal when sense is true
    Handle(Geom_Surface) ruled;
    bool sense = true;
};

// The neutral line of a face as a curve (in place), when it is one curve.
struct NeutralCurve {
    Handle(Geom_Curve) curve;
    double first = 0, last = 0;
};

// Points along a curve between two parameters.
void sampleCurve(const Handle(Geom_Curve)& c, double f, double l, std::vector<gp_Pnt>& out) {
    for (int k = 0; k <= 16; ++k) out.push_back(c->Value(f + (l - f) * k / 16.0));
}

// Points of the line where a face meets a curved reference surface (the
// face's neutral line on it).
int neutralPointsOnSurface(const TopoDS_Face& face, const Handle(Geom_Surface)& surface, std::vector<gp_Pnt>& out,
                           NeutralCurve& line) {
    Bnd_Box box;
    BRepBndLib::Add(face, box);
    if (box.IsVoid()) return GM_ERR_taper_reference;
    const gp_Pnt centre((box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2);
    const double size = 4 * box.CornerMin().Distance(box.CornerMax()) + 1;
    TopoDS_Shape sheet = bigFace(surface, centre, size);
    if (sheet.IsNull()) {
        // an unbounded surface (a cylinder, a cone): its unbounded
        // directions cut well beyond the face
        GeomAPI_ProjectPointOnSurf proj(centre, surface);
        if (!proj.NbPoints()) return GM_ERR_taper_reference;
        double u = 0, v = 0, u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        proj.LowerDistanceParameters(u, v);
        surface->Bounds(u0, u1, v0, v1);
        if (Precision::IsInfinite(u0)) u0 = u - size;
        if (Precision::IsInfinite(u1)) u1 = u + size;
        if (Precision::IsInfinite(v0)) v0 = v - size;
        if (Precision::IsInfinite(v1)) v1 = v + size;
        BRepBuilderAPI_MakeFace mk(surface, u0, u1, v0, v1, Precision::Confusion());
        if (!mk.IsDone()) return GM_ERR_taper_reference;
        sheet = mk.Shape();
    }
    BRepAlgoAPI_Section section(face, sheet, Standard_False);
    section.Approximation(Standard_True);
    section.SetNonDestructive(Standard_True);
    section.Build();
    if (!section.IsDone()) return GM_ERR_taper_reference;
    for (TopExp_Explorer x(section.Shape(), TopAbs_EDGE); x.More(); x.Next()) {
        double f = 0, l = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(x.Current()), f, l);
        if (c.IsNull()) continue;
        const gp_Trsf tr = x.Current().Location().Transformation();
        std::vector<gp_Pnt> pts;
        sampleCurve(c, f, l, pts);
        for (auto& p : pts) out.push_back(p.Transformed(tr));
        // one curve is the line (several leave it unknown)
        if (x.Current().Location().IsIdentity() && out.size() == pts.size()) line = NeutralCurve{c, f, l};
        else line = NeutralCurve{};
    }
    return out.empty() ? int(GM_ERR_taper_reference) : int(GM_ERR_OK);
}

// A curved neutral line that is not square to the direction: the face is
// put onto the surface ruled from the line along the direction turned by
// the angle towards the inside of the body (a linear extrusion of the line,
// prolonged at both ends so that the neighbours still meet it). Its rulings
// make the angle with the direction; the surface itself does where the line
// runs square to the direction.
int ruledDraft(const TopoDS_Face& face, const NeutralCurve& line, const gp_Dir& dir, double angle, FaceDraft& out) {
    if (line.curve.IsNull()) return GM_ERR_taper_reference;
    Bnd_Box box;
    BRepBndLib::Add(face, box);
    if (box.IsVoid()) return GM_ERR_taper_reference;
    const double reach = 2 * std::sqrt(box.SquareExtent()) + 1;
    Handle(Geom_BoundedCurve) c =
        GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(line.curve, line.first, line.last));
    if (c.IsNull()) return GM_ERR_taper_reference;
    const gp_Pnt mid = c->Value((c->FirstParameter() + c->LastParameter()) / 2);
    gp_Pnt p;
    gp_Vec t;
    c->D1(c->LastParameter(), p, t);
    if (t.Magnitude() < 1e-12) return GM_ERR_taper_reference;
    GeomLib::ExtendCurveToPoint(c, p.Translated(t.Normalized() * reach), 1, Standard_True);
    c->D1(c->FirstParameter(), p, t);
    if (t.Magnitude() < 1e-12) return GM_ERR_taper_reference;
    GeomLib::ExtendCurveToPoint(c, p.Translated(-t.Normalized() * reach), 1, Standard_False);
    // the face's outward normal where the line runs
    GeomAPI_ProjectPointOnSurf onFace(mid, BRep_Tool::Surface(face));
    if (!onFace.NbPoints()) return GM_ERR_taper_reference;
    double u = 0, v = 0;
    onFace.LowerDistanceParameters(u, v);
    BRepGProp_Face prop(face);
    gp_Pnt q;
    gp_Vec n;
    prop.Normal(u, v, q, n);
    const gp_Vec d(dir);
    const gp_Vec across = n - d * n.Dot(d);
    if (across.Magnitude() < 1e-9) return GM_ERR_taper_reference;  // the face is square to the direction
    const gp_Vec w = d * std::cos(angle) - across.Normalized() * std::sin(angle);
    Handle(Geom_Surface) ruled = new Geom_SurfaceOfLinearExtrusion(c, gp_Dir(w));
    GeomAPI_ProjectPointOnSurf onRuled(mid, ruled);
    if (!onRuled.NbPoints()) return GM_ERR_taper_reference;
    onRuled.LowerDistanceParameters(u, v);
    gp_Vec du, dv;
    ruled->D1(u, v, p, du, dv);
    const gp_Vec sn = du.Crossed(dv);
    if (sn.Magnitude() < 1e-12) return GM_ERR_taper_reference;  // the line runs along the rulings
    out = FaceDraft{dir, angle, gp_Pln(mid, dir), ruled, sn.Dot(n) > 0};
    return GM_ERR_OK;
}

// The draft of a face turning about a neutral line given by points on it.
// A line square to the direction: the neutral plane through it, square to
// the direction. A straight line inclined to it (a 3-D parting line) on a
// planar face: the face turns about the line so that it makes the angle with
// the direction, which is OCCT's draft along the direction's part square to
// the line, about the plane through the line square to that part, by the
// angle whose sine is sin(angle) over the length of that part.
int draftAboutLine(const TopoDS_Face& face, const std::vector<gp_Pnt>& pts, const gp_Dir& dir, double angle,
                   double tol, const NeutralCurve& curve, FaceDraft& out) {
    if (pts.size() < 2) return GM_ERR_taper_reference;
    const gp_Vec d(dir);
    const double h0 = gp_Vec(pts[0].XYZ()).Dot(d);
    bool level = true;
    for (const auto& p : pts) level = level && std::abs(gp_Vec(p.XYZ()).Dot(d) - h0) <= tol;
    if (level) {
        out = FaceDraft{dir, angle, gp_Pln(pts[0], dir), {}, true};
        return GM_ERR_OK;
    }
    gp_Pnt far = pts[0];
    for (const auto& p : pts)
        if (p.Distance(pts[0]) > far.Distance(pts[0])) far = p;
    if (far.Distance(pts[0]) <= tol) return GM_ERR_taper_reference;
    const gp_Dir t(gp_Vec(pts[0], far));
    const gp_Lin line(pts[0], t);
    for (const auto& p : pts)
        if (line.Distance(p) > tol) return ruledDraft(face, curve, dir, angle, out);  // a curved 3-D line
    GeomLib_IsPlanarSurface planar(BRep_Tool::Surface(face), std::max(tol, 1e-7));
    if (!planar.IsPlanar()) return GM_ERR_taper_reference;
    const gp_Vec across = d - gp_Vec(t) * d.Dot(gp_Vec(t));
    if (across.Magnitude() < 1e-9) return GM_ERR_taper_reference;  // a hinge along the direction
    const double sine = std::sin(angle) / across.Magnitude();
    if (std::abs(sine) >= 1.0 - 1e-12) return GM_ERR_taper_failed;
    const gp_Dir acrossDir(across);
    out = FaceDraft{acrossDir, std::asin(sine), gp_Pln(pts[0], acrossDir), {}, true};
    return GM_ERR_OK;
}

// The draft of a face about its reference (see GM_FACE_taper).
int draftOfFace(const TopoDS_Face& face, int reference, const gp_Dir& dir, double angle, double tolerance,
                FaceDraft& out) {
    const int cls = classOf(reference);
    if (!cls) return GM_ERR_bad_tag;
    if (cls == GM_CLASS_face || GM_CLASS_is_surface(cls)) {
        Handle(Geom_Surface) s;
        if (int err = surfaceOf(reference, s)) return err;
        GeomLib_IsPlanarSurface planar(s, std::max(tolerance, 1e-7));
        if (planar.IsPlanar()) {
            out = FaceDraft{dir, angle, planar.Plan(), {}, true};
            return GM_ERR_OK;
        }
        std::vector<gp_Pnt> pts;
        NeutralCurve line;
        if (int err = neutralPointsOnSurface(face, s, pts, line)) return err;
        // the section curves are approximations
        return draftAboutLine(face, pts, dir, angle, std::max(tolerance, 1e-5), line, out);
    }
    if (cls != GM_CLASS_edge) return GM_ERR_taper_reference;
    TopoDS_Shape s;
    if (int err = shapeOf(reference, s)) return err;
    const TopoDS_Edge e = TopoDS::Edge(s);
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (c.IsNull()) return GM_ERR_taper_reference;
    const gp_Trsf tr = e.Location().Transformation();
    std::vector<gp_Pnt> pts;
    sampleCurve(c, f, l, pts);
    for (auto& p : pts) p.Transform(tr);
    NeutralCurve line;
    if (e.Location().IsIdentity()) line = NeutralCurve{c, f, l};
    return draftAboutLine(face, pts, dir, angle, std::max(tolerance, BRep_Tool::Tolerance(e)), line, out);
}

// Whether a reference is a plane (a plane surface, a planar B-surface or a
// face on a plane).
bool isPlanarReference(int reference, double tolerance) {
    const int cls = classOf(reference);
    if (cls != GM_CLASS_face && !GM_CLASS_is_surface(cls)) return false;
    Handle(Geom_Surface) s;
    if (surfaceOf(reference, s)) return false;
    return GeomLib_IsPlanarSurface(s, std::max(tolerance, 1e-7)).IsPlanar();
}

// Points along an edge (in place).
std::vector<gp_Pnt> edgePoints(const TopoDS_Edge& e) {
    std::vector<gp_Pnt> pts;
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (c.IsNull()) return pts;
    sampleCurve(c, f, l, pts);
    const gp_Trsf tr = e.Location().Transformation();
    for (auto& p : pts) p.Transform(tr);
    return pts;
}

// The drafts of faces of a shape, with the history of every face, edge and
// vertex of the shape except those in `keep` (left as they are: they live on
// elsewhere).
int draftFaces(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& faces, const std::vector<FaceDraft>& how,
               const TopTools_IndexedMapOfShape& keep, TopoDS_Shape& out, const Handle(BRepTools_History)& history) {
    BRepOffsetAPI_DraftAngle draft(shape);
    for (size_t k = 0; k < faces.size(); ++k) {
        draft.Add(faces[k], how[k].dir, how[k].angle, how[k].plane, Standard_True);
        if (!draft.AddDone()) return GM_ERR_taper_failed;
    }
    draft.Build();
    if (!draft.IsDone() || draft.Shape().IsNull()) return GM_ERR_taper_failed;
    out = draft.Shape();
    TopTools_IndexedMapOfShape resultSubs;
    TopExp::MapShapes(out, resultSubs);
    for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape subs;
        TopExp::MapShapes(shape, type, subs);
        for (int k = 1; k <= subs.Extent(); ++k) {
            if (keep.Contains(subs(k))) continue;
            const TopoDS_Shape m = draft.ModifiedShape(subs(k));
            if (m.IsNull() || !resultSubs.Contains(m)) history->Remove(subs(k));
            else if (!m.IsSame(subs(k))) history->AddModified(subs(k), m);
        }
    }
    // A turned face on a closed surface can come back with its loops open
    // in the surface's parameters (a hole's wall whose axis runs against
    // the draw direction): the shape fixer closes them again, its history
    // carried on. Only drafts of such faces alone are mended; any other
    // result that fails is left for the caller's check.
    const bool allClosed = std::all_of(faces.begin(), faces.end(), [](const TopoDS_Face& f) {
        return BRepAdaptor_Surface(f, Standard_False).IsUPeriodic();
    });
    if (allClosed && !faces.empty() && !isValidShape(out)) {
        try {
            Handle(ShapeFix_Shape) fix = new ShapeFix_Shape(out);
            fix->Perform();
            const TopoDS_Shape fixed = fix->Shape();
            if (!fixed.IsNull() && isValidShape(fixed)) {
                const Handle(BRepTools_History) mended = fix->Context()->History();
                if (!mended.IsNull()) history->Merge(mended);
                out = fixed;
            }
        } catch (const Standard_Failure&) {
        }
    }
    return GM_ERR_OK;
}

// The least cosine between a free straight edge of a turned face and the
// draw direction for which the edge needs a flange (below it the edge runs
// square to the direction and the draft carries it along the face).
constexpr double kFlangeCosine = 1e-7;

// The draft of faces of a sheet. OCCT's draft ends a turned face against its
// neighbours; along a free edge that runs with the draw direction (the end
// of an open profile's sweep) it has none and fails. Each such edge gets a
// temporary flange while the draft runs: a plane face through the edge,
// square to the face there, which the turned face then ends against as it
// would against an untouched neighbour of a solid. The flanges go again
// afterwards: each shell of the sheet becomes the shell of its faces'
// images.
int draftSheetFaces(const TopoDS_Shape& work, const std::vector<TopoDS_Face>& faces,
                    const std::vector<FaceDraft>& how, const gp_Dir& dir, TopoDS_Shape& out,
                    const Handle(BRepTools_History)& history) {
    TopTools_IndexedMapOfShape turned;
    for (const auto& f : faces) turned.Add(f);
    BRep_Builder b;
    TopoDS_Shell withFlanges;
    b.MakeShell(withFlanges);
    for (TopExp_Explorer f(work, TopAbs_FACE); f.More(); f.Next()) b.Add(withFlanges, f.Current());
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(work, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        const TopoDS_Edge edge = TopoDS::Edge(edgeFaces.FindKey(k).Oriented(TopAbs_FORWARD));
        if (edgeFaces(k).Extent() != 1 || BRep_Tool::Degenerated(edge)) continue;
        const TopoDS_Face face = TopoDS::Face(edgeFaces(k).First());
        if (!turned.Contains(face)) continue;
        BRepAdaptor_Curve curve(edge);
        const double t0 = curve.FirstParameter(), t1 = curve.LastParameter();
        if (curve.GetType() != GeomAbs_Line) {
            // a curved free edge must run square to the direction throughout
            for (int s = 0; s <= 8; ++s) {
                gp_Pnt p;
                gp_Vec d;
                curve.D1(t0 + (t1 - t0) * s / 8.0, p, d);
                if (d.Magnitude() > gp::Resolution() && std::abs(d.Normalized().Dot(gp_Vec(dir))) > kFlangeCosine)
                    return GM_ERR_taper_failed;
            }
            continue;
        }
        const gp_Dir along = curve.Line().Direction();
        if (std::abs(gp_Vec(along).Dot(gp_Vec(dir))) <= kFlangeCosine) continue;
        // the face's normal where the edge runs, made square to the edge
        double first = 0, last = 0;
        const Handle(Geom2d_Curve) onFace = BRep_Tool::CurveOnSurface(edge, face, first, last);
        if (onFace.IsNull()) return GM_ERR_taper_failed;
        const gp_Pnt2d uv = onFace->Value(0.5 * (first + last));
        BRepAdaptor_Surface surface(face, Standard_False);
        gp_Pnt at;
        gp_Vec du, dv;
        surface.D1(uv.X(), uv.Y(), at, du, dv);
        gp_Vec n = du.Crossed(dv);
        n -= gp_Vec(along) * n.Dot(gp_Vec(along));
        if (n.Magnitude() <= gp::Resolution()) return GM_ERR_taper_failed;
        n.Normalize();
        TopoDS_Vertex v0, v1;
        TopExp::Vertices(edge, v0, v1);
        if (v0.IsNull() || v1.IsNull() || v0.IsSame(v1)) return GM_ERR_taper_failed;
        const gp_Pnt p0 = BRep_Tool::Pnt(v0), p1 = BRep_Tool::Pnt(v1);
        const double width = p0.Distance(p1);
        const TopoDS_Vertex w0 = BRepBuilderAPI_MakeVertex(p0.Translated(n * width));
        const TopoDS_Vertex w1 = BRepBuilderAPI_MakeVertex(p1.Translated(n * width));
        BRepBuilderAPI_MakeWire rim;
        rim.Add(edge);
        rim.Add(BRepBuilderAPI_MakeEdge(v1, w1).Edge());
        rim.Add(BRepBuilderAPI_MakeEdge(w1, w0).Edge());
        rim.Add(BRepBuilderAPI_MakeEdge(w0, v0).Edge());
        if (!rim.IsDone()) return GM_ERR_taper_failed;
        BRepBuilderAPI_MakeFace flange(gp_Pln(p0, gp_Dir(gp_Vec(along).Crossed(n))), rim.Wire(), Standard_True);
        if (!flange.IsDone()) return GM_ERR_taper_failed;
        b.Add(withFlanges, flange.Face());
    }
    TopoDS_Shape drafted;
    if (int err = draftFaces(withFlanges, faces, how, TopTools_IndexedMapOfShape(), drafted, history)) return err;
    TopTools_IndexedMapOfShape draftedFaces;
    TopExp::MapShapes(drafted, TopAbs_FACE, draftedFaces);
    std::vector<TopoDS_Shape> shells;
    for (TopExp_Explorer s(work, TopAbs_SHELL); s.More(); s.Next()) {
        TopoDS_Shell shell;
        b.MakeShell(shell);
        for (TopExp_Explorer f(s.Current(), TopAbs_FACE); f.More(); f.Next()) {
            std::vector<TopoDS_Shape> images;
            imagesOf(history, f.Current(), draftedFaces, images);
            if (images.size() != 1) return GM_ERR_taper_failed;
            b.Add(shell, images.front());
        }
        shells.push_back(shell);
    }
    if (shells.empty()) return GM_ERR_taper_failed;
    out = shells.size() == 1 ? shells.front() : compoundOf(shells);
    return GM_ERR_OK;
}

// A step draft: faces that turn about a plane while one of their edges (the
// step edge) lies off it. The body is cut by the planes through the step
// edges square to the direction; in each piece the faces are drafted about
// their planes (the cut faces are the neighbours that take up the move);
// the pieces are fused again. What is left of the cut faces, between a step
// edge and the drafted face's new boundary, is the step face.
int stepDraft(const TopoDS_Shape& work, const std::vector<TopoDS_Face>& faces, const std::vector<FaceDraft>& how,
              const std::vector<double>& heights, const gp_Dir& dir, TopoDS_Shape& result,
              const Handle(BRepTools_History)& history) {
    Bnd_Box box;
    BRepBndLib::Add(work, box);
    if (box.IsVoid()) return GM_ERR_taper_failed;
    const gp_Pnt centre((box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2);
    const double size = 4 * box.CornerMin().Distance(box.CornerMax()) + 1;
    TopTools_ListOfShape arguments, tools;
    arguments.Append(work);
    for (double h : heights) {
        const gp_Pnt origin(dir.XYZ() * h);
        tools.Append(bigFace(new Geom_Plane(origin, dir), centre, size));
    }
    BRepAlgoAPI_Splitter splitter;
    splitter.SetArguments(arguments);
    splitter.SetTools(tools);
    splitter.SetNonDestructive(Standard_True);
    splitter.Build();
    if (splitter.HasErrors() || !splitter.IsDone()) return GM_ERR_taper_failed;
    history->Merge(splitter.History());
    std::vector<TopoDS_Shape> pieces;
    for (TopExp_Explorer x(splitter.Shape(), TopAbs_SOLID); x.More(); x.Next()) pieces.push_back(x.Current());
    std::vector<TopTools_IndexedMapOfShape> subsOfPiece(pieces.size());
    for (size_t p = 0; p < pieces.size(); ++p) TopExp::MapShapes(pieces[p], subsOfPiece[p]);

    Handle(BRepTools_History) drafted = new BRepTools_History;
    std::vector<TopoDS_Shape> cells;
    for (size_t p = 0; p < pieces.size(); ++p) {
        TopTools_IndexedMapOfShape pieceFaces;
        TopExp::MapShapes(pieces[p], TopAbs_FACE, pieceFaces);
        std::vector<TopoDS_Face> here;
        std::vector<FaceDraft> hereHow;
        for (size_t k = 0; k < faces.size(); ++k) {
            std::vector<TopoDS_Shape> images;
            imagesOf(history, faces[k], pieceFaces, images);
            for (const auto& img : images) {
                // the face as it stands in the piece (its orientation there)
                here.push_back(TopoDS::Face(pieceFaces.FindKey(pieceFaces.FindIndex(img))));
                hereHow.push_back(how[k]);
            }
        }
        if (here.empty()) {
            cells.push_back(pieces[p]);
            continue;
        }
        // what the piece shares with the others stays with them
        TopTools_IndexedMapOfShape shared;
        for (int s = 1; s <= subsOfPiece[p].Extent(); ++s)
            for (size_t q = 0; q < pieces.size(); ++q)
                if (q != p && subsOfPiece[q].Contains(subsOfPiece[p](s))) shared.Add(subsOfPiece[p](s));
        TopoDS_Shape cell;
        if (int err = draftFaces(pieces[p], here, hereHow, shared, cell, drafted)) return err;
        cells.push_back(cell);
    }
    history->Merge(drafted);
    std::vector<TopoDS_Shape> solids;
    if (!fuseCells(cells, solids, history) || solids.size() != 1) return GM_ERR_taper_failed;
    result = solids.front();
    return GM_ERR_OK;
}

// Puts a face of a solid onto its ruled surface: the face is swept outwards
// well beyond the surface and fused on, the grown solid is split by a large
// face on the surface and what lies in front of it dropped, and faces that
// the sweep left on their neighbours' surfaces merge with them again. The
// history maps the shape's faces, edges and vertices; the face itself
// becomes the piece of the large face left in the solid.
int putOnRuledSurface(TopoDS_Shape& shape, const TopoDS_Face& face, const FaceDraft& how,
                      const Handle(BRepTools_History)& history) {
    BRepGProp_Face prop(face);
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    prop.Bounds(u0, u1, v0, v1);
    gp_Pnt c;
    gp_Vec n;
    prop.Normal((u0 + u1) / 2, (v0 + v1) / 2, c, n);
    if (n.Magnitude() < 1e-12) return GM_ERR_taper_failed;
    n.Normalize();
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    const double size = 2 * std::sqrt(box.SquareExtent()) + 1;

    BRepPrimAPI_MakePrism prism(face, n * size, Standard_True);
    if (!prism.IsDone()) return GM_ERR_taper_failed;
    BRepAlgoAPI_Fuse fuse;
    {
        TopTools_ListOfShape a, b;
        a.Append(shape);
        b.Append(prism.Shape());
        fuse.SetArguments(a);
        fuse.SetTools(b);
        fuse.SetNonDestructive(Standard_True);
        fuse.Build();
    }
    if (!fuse.IsDone() || fuse.HasErrors()) return GM_ERR_taper_failed;
    Handle(BRepTools_History) steps = new BRepTools_History;
    steps->Merge(fuse.History());

    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    how.ruled->Bounds(a0, a1, b0, b1);
    if (Precision::IsInfinite(a0) || Precision::IsInfinite(a1)) return GM_ERR_taper_failed;
    BRepBuilderAPI_MakeFace cutterFace(how.ruled, a0, a1, -2 * size, 2 * size, Precision::Confusion());
    if (!cutterFace.IsDone()) return GM_ERR_taper_failed;
    const TopoDS_Shape cutter = cutterFace.Shape();
    BRepAlgoAPI_Splitter split;
    {
        TopTools_ListOfShape a, b;
        a.Append(fuse.Shape());
        b.Append(cutter);
        split.SetArguments(a);
        split.SetTools(b);
        split.SetNonDestructive(Standard_True);
        split.Build();
    }
    if (split.HasErrors() || !split.IsDone()) return GM_ERR_taper_failed;
    steps->Merge(split.History());
    // the solid behind the surface
    TopoDS_Shape kept;
    for (TopExp_Explorer x(split.Shape(), TopAbs_SOLID); x.More(); x.Next()) {
        const gp_Pnt inside = insidePoint(x.Current());
        GeomAPI_ProjectPointOnSurf proj(inside, how.ruled);
        if (!proj.NbPoints()) continue;
        double u = 0, v = 0;
        proj.LowerDistanceParameters(u, v);
        gp_Pnt foot;
        gp_Vec du, dv;
        how.ruled->D1(u, v, foot, du, dv);
        const double side = gp_Vec(foot, inside).Dot(du.Crossed(dv)) * (how.sense ? 1 : -1);
        if (side >= 0) continue;
        if (!kept.IsNull()) return GM_ERR_taper_failed;  // the face would cut the body apart
        kept = x.Current();
    }
    if (kept.IsNull()) return GM_ERR_taper_failed;
    TopTools_IndexedMapOfShape keptFaces;
    TopExp::MapShapes(kept, TopAbs_FACE, keptFaces);
    std::vector<TopoDS_Shape> onRuled;
    imagesOf(split.History(), cutter, keptFaces, onRuled);
    if (onRuled.size() != 1) return GM_ERR_taper_failed;

    // the sweep's sides merge with the neighbours they lie on: only the
    // face's own boundary may go
    TopTools_IndexedMapOfShape boundary, keptSubs;
    TopExp::MapShapes(face, TopAbs_EDGE, boundary);
    TopExp::MapShapes(face, TopAbs_VERTEX, boundary);
    TopExp::MapShapes(kept, keptSubs);
    TopTools_MapOfShape mayGo;
    for (int k = 1; k <= boundary.Extent(); ++k) {
        std::vector<TopoDS_Shape> images;
        imagesOf(steps, boundary(k), keptSubs, images);
        for (const auto& img : images) mayGo.Add(img);
    }
    TopTools_MapOfShape keep;
    TopTools_IndexedMapOfShape shapeSubs;
    TopExp::MapShapes(shape, TopAbs_EDGE, shapeSubs);
    TopExp::MapShapes(shape, TopAbs_VERTEX, shapeSubs);
    for (int k = 1; k <= shapeSubs.Extent(); ++k) {
        std::vector<TopoDS_Shape> images;
        imagesOf(steps, shapeSubs(k), keptSubs, images);
        for (const auto& img : images)
            if (!mayGo.Contains(img)) keep.Add(img);
    }
    ShapeUpgrade_UnifySameDomain unify(kept, Standard_True, Standard_True, Standard_False);
    unify.KeepShapes(keep);
    unify.Build();
    if (unify.Shape().IsNull()) return GM_ERR_taper_failed;
    steps->Merge(unify.History());
    const TopoDS_Shape result = unify.Shape();
    TopTools_IndexedMapOfShape resultSubs, resultFaces;
    TopExp::MapShapes(result, resultSubs);
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::vector<TopoDS_Shape> newFace;
    imagesOf(unify.History(), onRuled.front(), resultFaces, newFace);
    if (newFace.size() != 1) return GM_ERR_taper_failed;

    // the history of the shape's own faces, edges and vertices
    Handle(BRepTools_History) own = new BRepTools_History;
    for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape subs;
        TopExp::MapShapes(shape, type, subs);
        for (int k = 1; k <= subs.Extent(); ++k) {
            std::vector<TopoDS_Shape> images;
            if (subs(k).IsSame(face)) images = newFace;
            else imagesOf(steps, subs(k), resultSubs, images);
            if (images.empty()) own->Remove(subs(k));
            for (const auto& img : images)
                if (!img.IsSame(subs(k))) own->AddModified(subs(k), img);
        }
    }
    history->Merge(own);
    shape = result;
    return GM_ERR_OK;
}

// The faces of a shape that share an edge with a face.
void neighboursOf(const TopoDS_Shape& shape, const TopoDS_Shape& face,
                  const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces, std::vector<TopoDS_Shape>& out) {
    (void)shape;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
        if (!edgeFaces.Contains(e.Current())) continue;
        for (TopTools_ListOfShape::Iterator it(edgeFaces.FindFromKey(e.Current())); it.More(); it.Next()) {
            if (it.Value().IsSame(face)) continue;
            bool seen = false;
            for (const auto& n : out) seen = seen || n.IsSame(it.Value());
            if (!seen) out.push_back(it.Value());
        }
    }
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_FACE_taper(int n_faces, const GM_tag_t* faces, const GM_tag_t* references, GM_vector_t direction, double angle,
                  double tolerance, const GM_FACE_taper_o_t* options, GM_track_r_t* tracking,
                  GM_TOPOL_local_r_t* results) {
    GM_GUARD_BEGIN
    if (results) results->status = GM_replace_failed;
    if (n_faces <= 0 || !faces || !references) return GM_ERR_bad_argument;
    if (!finiteVec(direction) || !std::isfinite(angle) || !std::isfinite(tolerance)) return GM_ERR_bad_argument;
    if (std::abs(angle) >= M_PI / 2 - 1e-9) return GM_ERR_bad_argument;
    if (tolerance <= 0 || tolerance > 1e-2) tolerance = 1e-5;
    const gp_Vec dv = toVec(direction);
    if (dv.Magnitude() < 1e-12 || dv.Magnitude() > 1e12) return GM_ERR_bad_argument;
    const gp_Dir dir(dv);
    if (options && options->o_t_version != 7) return GM_ERR_bad_argument;
    if (options && options->n_normal_edges > 0 && !options->normal_edges) return GM_ERR_bad_argument;
    const bool merge = options ? options->merge_face != 0 : true;

    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    TopoDS_Shape work;
    if (int err = bodyShape(body, work)) return err;
    // A sheet's faces turn about planes (no step, no ruled neutral line).
    const bool sheet = !hasSolid(work);
    if (sheet && !hasFace(work)) return GM_ERR_bad_body_type;

    // faces of the body as they stand (oriented as in the solid)
    TopTools_IndexedMapOfShape oldFaces;
    std::vector<int> oldTags;
    subTags(body, work, TopAbs_FACE, oldFaces, oldTags);

    // hinge edges of the options
    std::vector<TopoDS_Shape> normalEdges;
    std::vector<int> normalEdgeTags;
    for (int k = 0; options && k < options->n_normal_edges; ++k) {
        TopoDS_Shape e;
        if (int err = shapeOf(options->normal_edges[k], e)) return err;
        if (e.ShapeType() != TopAbs_EDGE) return GM_ERR_wrong_class;
        normalEdges.push_back(e);
        normalEdgeTags.push_back(options->normal_edges[k]);
    }

    // every reference of each face, in list order
    std::map<int, std::vector<int>> referencesOf;
    for (int i = 0; i < n_faces; ++i) referencesOf[faces[i]].push_back(references[i]);

    // one neutral plane per face: its first reference, a hinge edge of the
    // options, or, for a face listed under a plane and under edges of its
    // own (a step draft), the plane, with the edges lying off it as steps
    std::vector<int> taperedIndex;  // index into oldFaces
    std::vector<int> taperedRef;    // the reference each face turns about
    std::vector<std::vector<int>> taperedSteps;  // its step edges
    std::vector<TopoDS_Face> taperedFaces;
    std::vector<FaceDraft> taperedHow;
    std::vector<double> stepHeights;  // of the step edges along the direction
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        const int index = oldFaces.FindIndex(f);
        if (index == 0) return GM_ERR_bad_argument;
        bool listed = false;
        for (int t : taperedIndex) listed = listed || t == index;
        if (listed) continue;
        const TopoDS_Face face = TopoDS::Face(oldFaces(index));
        int ref = references[i];
        bool hinged = false;
        for (size_t k = 0; k < normalEdges.size(); ++k) {
            for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next())
                if (e.Current().IsSame(normalEdges[k])) {
                    ref = normalEdgeTags[k];
                    hinged = true;
                }
        }
        std::vector<int> ownEdges;
        if (!hinged) {
            int plane = 0;
            for (int r : referencesOf[faces[i]]) {
                if (!plane && isPlanarReference(r, tolerance)) plane = r;
                TopoDS_Shape e;
                if (classOf(r) != GM_CLASS_edge || shapeOf(r, e)) continue;
                for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next())
                    if (x.Current().IsSame(e)) {
                        ownEdges.push_back(r);
                        break;
                    }
            }
            if (plane && !ownEdges.empty()) ref = plane;
            else ownEdges.clear();
        }
        FaceDraft how;
        if (int err = draftOfFace(face, ref, dir, angle, tolerance, how)) return err;
        // the step edges: own edges off the neutral plane, each level along
        // the direction (in a plane square to it)
        std::vector<int> steps;
        for (int r : ownEdges) {
            TopoDS_Shape e;
            if (int err = shapeOf(r, e)) return err;
            const std::vector<gp_Pnt> pts = edgePoints(TopoDS::Edge(e));
            if (pts.empty()) return GM_ERR_taper_reference;
            const double tol = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Edge(e)));
            bool onPlane = true;
            for (const auto& p : pts) onPlane = onPlane && how.plane.Distance(p) <= tol;
            if (onPlane) continue;
            const double h = gp_Vec(pts[0].XYZ()).Dot(gp_Vec(dir));
            for (const auto& p : pts)
                if (std::abs(gp_Vec(p.XYZ()).Dot(gp_Vec(dir)) - h) > tol) return GM_ERR_taper_reference;
            bool known = false;
            for (double k : stepHeights) known = known || std::abs(k - h) <= tol;
            if (!known) stepHeights.push_back(h);
            steps.push_back(r);
        }
        taperedIndex.push_back(index);
        taperedRef.push_back(ref);
        taperedSteps.push_back(steps);
        taperedFaces.push_back(face);
        taperedHow.push_back(how);
    }
    // OCCT's draft for the faces turning about planes; the faces on ruled
    // surfaces go onto them afterwards
    std::vector<TopoDS_Face> draftedFaces;
    std::vector<FaceDraft> draftedHow;
    std::vector<size_t> ruled;
    for (size_t k = 0; k < taperedFaces.size(); ++k) {
        if (!taperedHow[k].ruled.IsNull()) {
            ruled.push_back(k);
            continue;
        }
        draftedFaces.push_back(taperedFaces[k]);
        draftedHow.push_back(taperedHow[k]);
    }
    Handle(BRepTools_History) history = new BRepTools_History;
    TopoDS_Shape result = work;
    const bool stepped = !stepHeights.empty();
    if (sheet && (stepped || !ruled.empty())) return GM_ERR_bad_body_type;
    if (sheet) {
        if (int err = draftSheetFaces(work, draftedFaces, draftedHow, dir, result, history)) return err;
    } else if (stepped) {
        if (int err = stepDraft(work, draftedFaces, draftedHow, stepHeights, dir, result, history)) return err;
    } else if (!draftedFaces.empty()) {
        if (int err = draftFaces(work, draftedFaces, draftedHow, TopTools_IndexedMapOfShape(), result, history))
            return err;
    }
    for (size_t k : ruled) {
        TopTools_IndexedMapOfShape now;
        TopExp::MapShapes(result, TopAbs_FACE, now);
        std::vector<TopoDS_Shape> images;
        imagesOf(history, taperedFaces[k], now, images);
        if (images.size() != 1) return GM_ERR_taper_failed;
        const TopoDS_Face face = TopoDS::Face(now.FindKey(now.FindIndex(images.front())));
        if (int err = putOnRuledSurface(result, face, taperedHow[k], history)) return err;
    }

    // the tapered faces in the draft's result
    auto imagesIn = [&](const TopoDS_Shape& shape, const TopoDS_Shape& s) {
        TopTools_IndexedMapOfShape in;
        TopExp::MapShapes(shape, TopAbs_FACE, in);
        std::vector<TopoDS_Shape> out;
        imagesOf(history, s, in, out);
        return out;
    };
    if (merge || stepped) {
        // a step draft's cuts leave seams on the faces they crossed: every
        // edge and vertex that is no image of the body's own goes
        TopTools_IndexedMapOfShape own;
        if (stepped) {
            TopTools_IndexedMapOfShape resultSubs, workSubs;
            TopExp::MapShapes(result, resultSubs);
            TopExp::MapShapes(work, TopAbs_EDGE, workSubs);
            TopExp::MapShapes(work, TopAbs_VERTEX, workSubs);
            for (int k = 1; k <= workSubs.Extent(); ++k) {
                std::vector<TopoDS_Shape> images;
                imagesOf(history, workSubs(k), resultSubs, images);
                for (const auto& img : images) own.Add(img);
            }
        }
        ShapeUpgrade_UnifySameDomain unify(result, Standard_True, Standard_True, Standard_False);
        TopTools_MapOfShape keep;
        TopTools_MapOfShape nearTapered;
        if (merge)
            for (int index : taperedIndex)
                for (const auto& img : imagesIn(result, oldFaces(index)))
                    for (TopExp_Explorer e(img, TopAbs_EDGE); e.More(); e.Next()) nearTapered.Add(e.Current());
        for (TopExp_Explorer e(result, TopAbs_EDGE); e.More(); e.Next())
            if (!nearTapered.Contains(e.Current()) && (!stepped || own.Contains(e.Current()))) keep.Add(e.Current());
        TopTools_IndexedMapOfShape nearVertices;
        for (TopTools_MapOfShape::Iterator it(nearTapered); it.More(); it.Next())
            TopExp::MapShapes(it.Key(), TopAbs_VERTEX, nearVertices);
        for (TopExp_Explorer v(result, TopAbs_VERTEX); v.More(); v.Next())
            if (!nearVertices.Contains(v.Current()) && (!stepped || own.Contains(v.Current()))) keep.Add(v.Current());
        unify.KeepShapes(keep);
        unify.Build();
        if (!unify.Shape().IsNull()) {
            history->Merge(unify.History());
            result = unify.Shape();
        }
    }
    if (sheet ? hasSolid(result) || !hasFace(result) : !hasSolid(result)) return GM_ERR_taper_failed;
    if (!isValidShape(result)) return GM_ERR_taper_invalid;

    // products of every old face in the result
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::vector<std::vector<TopoDS_Shape>> products(oldFaces.Extent() + 1);
    for (int k = 1; k <= oldFaces.Extent(); ++k) imagesOf(history, oldFaces(k), resultFaces, products[k]);
    std::set<int> taperedSet(taperedIndex.begin(), taperedIndex.end());
    if (int err = setBodyShape(body, result, history)) return err;

    TrackBuilder tb;
    std::map<int, std::vector<int>> originsOfProduct;
    std::set<int> known;
    for (int k = 1; k <= oldFaces.Extent(); ++k) {
        std::vector<int> tags;
        for (const auto& p : products[k]) tags.push_back(tagOf(body, p));
        for (int t : tags) {
            originsOfProduct[t].push_back(oldTags[k - 1]);
            known.insert(t);
        }
        if (tags.size() > 1) tb.add(GM_track_split, GM_CLASS_face, {oldTags[k - 1]}, tags);
    }
    for (auto& [product, origins] : originsOfProduct) {
        if (origins.size() > 1) {
            tb.add(GM_track_merged, GM_CLASS_face, origins, {product});
            continue;
        }
        const int k = (int)(std::find(oldTags.begin(), oldTags.end(), origins.front()) - oldTags.begin()) + 1;
        if (products[k].size() == 1 && taperedSet.count(k))
            tb.add(GM_track_modified, GM_CLASS_face, {origins.front()}, {product});
    }
    // faces the taper made: from the reference of a tapered neighbour
    TopTools_IndexedDataMapOfShapeListOfShape newEdgeFaces;
    TopExp::MapShapesAndAncestors(result, TopAbs_EDGE, TopAbs_FACE, newEdgeFaces);
    for (int r = 1; r <= resultFaces.Extent(); ++r) {
        const int t = tagOf(body, resultFaces(r));
        if (known.count(t)) continue;
        std::vector<int> origins;
        std::vector<TopoDS_Shape> nb;
        neighboursOf(result, resultFaces(r), newEdgeFaces, nb);
        for (size_t i = 0; i < taperedIndex.size(); ++i) {
            for (const auto& p : products[taperedIndex[i]]) {
                bool adjacent = false;
                for (const auto& n : nb) adjacent = adjacent || n.IsSame(p);
                if (!adjacent) continue;
                origins.push_back(oldTags[taperedIndex[i] - 1]);
                for (int e : taperedSteps[i]) origins.push_back(e);
                origins.push_back(taperedRef[i]);
            }
        }
        tb.add(GM_track_created, GM_CLASS_face, origins, {t});
    }
    if (int err = tb.handOutTo(tracking)) return err;
    if (results) results->status = GM_replace_done;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BODY_share_geom(GM_tag_t body, GM_logical_t share_surfaces, int* n_shared) {
    GM_GUARD_BEGIN
    if (n_shared) *n_shared = 0;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    // groups of coincident curves: same type, and the points of one lie on the other
    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
    BRep_Builder bb;
    int count = 0;
    auto sameCurve = [](const Handle(Geom_Curve)& a, double af, double al, const Handle(Geom_Curve)& b) {
        if (a->DynamicType() != b->DynamicType()) return false;
        for (int k = 0; k <= 4; ++k) {
            const double t = af + (al - af) * k / 4.0;
            const gp_Pnt p = a->Value(t);
            // the same parameter must give the same point
            if (p.Distance(b->Value(t)) > 1e-7) return false;
        }
        return true;
    };
    std::vector<Handle(Geom_Curve)> curves;
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int k = 1; k <= edges.Extent(); ++k) {
        const TopoDS_Edge e = TopoDS::Edge(edges(k));
        if (!e.Location().IsIdentity()) continue;
        double f = 0, l = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) continue;
        Handle(Geom_Curve) shared;
        for (const auto& s : curves)
            if (s != c && sameCurve(c, f, l, s)) shared = s;
        if (shared.IsNull()) {
            curves.push_back(c);
            continue;
        }
        TopoDS_Edge copy = TopoDS::Edge(e.EmptyCopied());
        for (TopoDS_Iterator it(e, Standard_False, Standard_False); it.More(); it.Next()) bb.Add(copy, it.Value());
        bb.UpdateEdge(copy, shared, BRep_Tool::Tolerance(e));
        bb.Range(copy, f, l);
        reshape->Replace(e, copy);
        ++count;
    }
    (void)share_surfaces;  // faces keep their own surface objects (their curves on
                           // the surface are tied to it)
    if (count == 0) return GM_ERR_OK;
    const TopoDS_Shape result = reshape->Apply(shape);
    if (result.IsNull() || !isValidShape(result)) return GM_ERR_general;
    if (int err = setBodyShape(body, result, reshape->History())) return err;
    if (n_shared) *n_shared = count;
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"


int gmk::hooks::raw_taper(GM_tag_t body, int n_faces, const GM_tag_t* faces, double neutral_z, double angle,
                                 GM_logical_t* valid) {
    GM_GUARD_BEGIN
    if (n_faces <= 0 || !faces || !std::isfinite(neutral_z) || !std::isfinite(angle)) return GM_ERR_bad_argument;
    TopoDS_Shape work;
    if (int err = bodyShape(body, work)) return err;
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(work, TopAbs_FACE, all);
    BRepOffsetAPI_DraftAngle draft(work);
    const gp_Pln plane(gp_Pnt(0, 0, neutral_z), gp::DZ());
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        const int index = all.FindIndex(f);
        if (!index) return GM_ERR_bad_argument;
        draft.Add(TopoDS::Face(all(index)), gp::DZ(), angle, plane, Standard_True);
        if (!draft.AddDone()) return GM_ERR_taper_failed;
    }
    draft.Build();
    if (!draft.IsDone()) return GM_ERR_taper_failed;
    if (valid) *valid = isValidShape(draft.Shape()) ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}
