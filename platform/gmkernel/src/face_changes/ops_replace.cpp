// Surface replacement: faces are put onto new surfaces and their
// neighbours meet them again. OCCT has no direct operation for it. Each face
// is done on the body's shape by cells: the body, a box round everything,
// a large face on the new surface and large faces on the neighbours'
// surfaces are split against each other (General Fuse); the cells inside
// the body and behind the new surface stay, and so do the cells outside the
// body that lie behind the new surface, in front of the old face and inside
// every neighbour (so the neighbours reach the new surface along their own
// surfaces); faces left on one surface merge again. When that cannot decide
// (an unbounded neighbour surface, no cell), the face is swept outwards well
// beyond the new surface, the grown body is split by the new surface and the
// outer pieces dropped: exact for neighbours square to the face.
// The replaced face keeps its tag on its piece on the new surface; the other
// faces keep theirs through the steps' histories. Nothing changes when any
// face fails.
// With edges and vertices given their new geometry (the option record), or
// on a sheet, the replacement is exact and in place instead: on a copy of
// the body's shape the faces take their surfaces, the listed edges their
// curves and the listed vertices their positions, every edge of a changed
// face or with a new curve is laid on its faces again (pcurves projected,
// same-parameter rebuilt), and the result must pass the check.

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TVertex.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <ShapeFix_Edge.hxx>
#include <ShapeUpgrade_RemoveLocations.hxx>
#include <ShapeFix_Wire.hxx>
#include <TopoDS_Wire.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <BRep_Tool.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Bnd_Box.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <cstring>

#include "ops_common.h"
#include "gmkernel/gm_face_change.h"
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <ElSLib.hxx>
#include <GProp_GProps.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <gp_Lin.hxx>
#include <gp_Trsf.hxx>
#include "numbers.h"
#include "test_failures.h"

namespace gmk::ops {
namespace {

// A large face on a surface, as bigFace gives it, with a cylinder bounded
// along its axis to size either side of near (a full turn) instead of
// refused.
TopoDS_Shape boundedFace(const Handle(Geom_Surface)& surf, const gp_Pnt& near, double size) {
    Handle(Geom_CylindricalSurface) cyl = Handle(Geom_CylindricalSurface)::DownCast(surf);
    if (!cyl.IsNull() && size > 0.0) {
        double u, v;
        ElSLib::Parameters(cyl->Cylinder(), near, u, v);
        BRepBuilderAPI_MakeFace face(cyl, 0.0, 2.0 * M_PI, v - size, v + size, Precision::Confusion());
        return face.IsDone() ? face.Shape() : TopoDS_Shape();
    }
    return bigFace(surf, near, size);
}

// Follows the current shapes through one step's history. A face is taken
// as the result uses it: a history may hand out an image turned over, and
// which side of a face a cell lies on is read from its orientation.
// General Fuse may list a face as removed and still hand out an image of
// it that the result holds (seen on a concave body cut into cells by the
// planes of its own faces): the face lives on in that image.
void follow(const Handle(BRepTools_History)& h, const TopoDS_Shape& result,
            std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    std::vector<TopoDS_Shape> images;
    for (auto& [orig, cur] : track) {
        if (cur.IsNull()) continue;
        imagesOf(h, cur, faces, images);
        if (images.empty() && !h.IsNull())
            for (TopTools_ListOfShape::Iterator it(h->Modified(cur)); it.More(); it.Next())
                if (faces.Contains(it.Value())) images.push_back(it.Value());
        cur = images.empty() ? TopoDS_Shape() : faces.FindKey(faces.FindIndex(images.front()));
    }
}

// The side of a cylinder or a sphere a point on its axis or at its centre
// lies on (where no point of the surface is nearest): behind a surface
// whose normal points away from the axis, in front of one whose normal
// points to it. 0 for other surfaces.
double sideOfCentre(const Handle(Geom_Surface)& s, bool sense, const gp_Pnt& p) {
    Handle(Geom_Surface) basis = s;
    if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis)) basis = t->BasisSurface();
    double away = 0.0;  // the signed distance along a normal that points away from the axis or centre
    if (auto cyl = Handle(Geom_CylindricalSurface)::DownCast(basis)) {
        const gp_Cylinder c = cyl->Cylinder();
        away = (gp_Lin(c.Axis()).Distance(p) - c.Radius()) * (c.Position().Direct() ? 1.0 : -1.0);
    } else if (auto sph = Handle(Geom_SphericalSurface)::DownCast(basis)) {
        const gp_Sphere c = sph->Sphere();
        away = (c.Location().Distance(p) - c.Radius()) * (c.Position().Direct() ? 1.0 : -1.0);
    }
    return sense ? away : -away;
}

// The signed distance of a point from a surface, positive on the side its
// normal points to (against it when sense is false). A point that does not
// project onto the surface (on a cylinder's axis, at a sphere's centre) is
// placed by sideOfCentre.
double sideOf(const Handle(Geom_Surface)& s, bool sense, const gp_Pnt& p) {
    GeomAPI_ProjectPointOnSurf proj(p, s);
    if (!proj.NbPoints()) return sideOfCentre(s, sense, p);
    double u, v;
    proj.LowerDistanceParameters(u, v);
    gp_Pnt q;
    gp_Vec du, dv;
    s->D1(u, v, q, du, dv);
    gp_Vec n = du.Crossed(dv);
    if (!sense) n.Reverse();
    return gp_Vec(q, p).Dot(n);
}

// The same for a face's surface, positive on the side the face's outward
// normal points to.
double sideOf(const TopoDS_Face& face, const gp_Pnt& p) {
    return sideOf(BRep_Tool::Surface(face), face.Orientation() != TopAbs_REVERSED, p);
}

// Whether a shape reaches a face of the box (x0, y0, z0)-(x1, y1, z1),
// within tol.
bool reachesBox(const TopoDS_Shape& shape, double x0, double y0, double z0, double x1, double y1, double z1,
                double tol) {
    Bnd_Box b;
    BRepBndLib::AddOptimal(shape, b, Standard_False, Standard_False);
    if (b.IsVoid()) return false;
    double a0, b0, c0, a1, b1, c1;
    b.Get(a0, b0, c0, a1, b1, c1);
    return a0 <= x0 + tol || b0 <= y0 + tol || c0 <= z0 + tol || a1 >= x1 - tol || b1 >= y1 - tol || c1 >= z1 - tol;
}

// Neighbours meet the new surface along their own surfaces: the body is
// cut into cells together with a box round everything, the new surface and
// the neighbours' surfaces; the cells inside the body and behind the new
// surface stay, and so do the cells outside it that lie behind the new
// surface, in front of the old face and inside every neighbour. Answers
// GM_ERR_general when it cannot decide (the caller falls back).
int replaceAcrossNeighbours(TopoDS_Shape& work, size_t index, const Handle(Geom_Surface)& surf, bool sense,
                            std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track) {
    const TopoDS_Face f = TopoDS::Face(track[index].second);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(work, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    std::vector<TopoDS_Face> neighbours;
    for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
        if (!edgeFaces.Contains(e.Current())) continue;
        for (TopTools_ListOfShape::Iterator it(edgeFaces.FindFromKey(e.Current())); it.More(); it.Next()) {
            if (it.Value().IsSame(f)) continue;
            bool seen = false;
            for (const auto& n : neighbours) seen = seen || n.IsSame(it.Value());
            if (!seen) neighbours.push_back(TopoDS::Face(it.Value()));
        }
    }
    Bnd_Box box;
    BRepBndLib::Add(work, box);
    const double size = 4.0 * std::sqrt(box.SquareExtent()) + 1.0;
    gp_Pnt c;
    {
        BRepGProp_Face prop(f);
        double u0, u1, v0, v1;
        prop.Bounds(u0, u1, v0, v1);
        gp_Vec n;
        prop.Normal((u0 + u1) / 2, (v0 + v1) / 2, c, n);
    }
    const TopoDS_Shape cutter = boundedFace(surf, c, size);
    if (cutter.IsNull()) return GM_ERR_general;
    TopTools_ListOfShape args;
    args.Append(work);
    args.Append(cutter);
    for (const auto& n : neighbours) {
        const TopoDS_Shape big = boundedFace(BRep_Tool::Surface(n), c, size);
        if (big.IsNull()) return GM_ERR_general;
        args.Append(big);
    }
    Bnd_Box all;
    BRepBndLib::Add(work, all);
    all.Enlarge(size / 4);
    double x0, y0, z0, x1, y1, z1;
    all.Get(x0, y0, z0, x1, y1, z1);
    const TopoDS_Shape room = BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
    args.Append(room);
    BRepAlgoAPI_BuilderAlgo gf;
    gf.SetArguments(args);
    gf.SetNonDestructive(Standard_True);
    gf.Build();
    if (gf.HasErrors() || !gf.IsDone()) return GM_ERR_general;
    Handle(BRepTools_History) history = gf.History();

    // The side of each neighbour's surface the face lies on: behind it
    // where they meet at a convex edge, in front of it where the face stands
    // on it (a counterbore's wall on its floor).
    std::vector<double> faceSide;
    for (const auto& n : neighbours) faceSide.push_back(sideOf(n, c) > Precision::Confusion() ? 1.0 : -1.0);
    auto alongFace = [&](const gp_Pnt& p) {
        for (size_t i = 0; i < neighbours.size(); ++i)
            if (!(sideOf(neighbours[i], p) * faceSide[i] > 0)) return false;
        return true;
    };
    // The cells between the old face and the new surface, on the face's
    // side of every neighbour, change: those of the body in front of the new
    // surface go, those outside it behind the new surface come; every other
    // cell of the body stays (material beyond the new surface elsewhere, as
    // under a counterbore's floor, is no part of the change).
    std::vector<TopoDS_Shape> kept;
    for (TopExp_Explorer cell(gf.Shape(), TopAbs_SOLID); cell.More(); cell.Next()) {
        const gp_Pnt p = insidePoint(cell.Current());
        const bool behindNew = sideOf(surf, sense, p) < 0;
        const bool inBody = BRepClass3d_SolidClassifier(work, p, Precision::Confusion()).State() == TopAbs_IN;
        const double fromOld = sideOf(f, p);
        if (inBody) {
            if (!behindNew && fromOld < 0 && alongFace(p)) continue;
        } else if (!behindNew || fromOld <= 0 || !alongFace(p)) {
            continue;
        }
        kept.push_back(cell.Current());
    }
    if (kept.empty()) return GM_ERR_general;
    std::vector<TopoDS_Shape> solids;
    if (!fuseCells(kept, solids, history) || solids.size() != 1) return GM_ERR_general;
    TopoDS_Shape result = solids.front();
    ShapeUpgrade_UnifySameDomain unify(result, Standard_True, Standard_True, Standard_False);
    unify.Build();
    if (unify.Shape().IsNull()) return GM_ERR_general;
    history->Merge(unify.History());
    result = unify.Shape();
    if (!isValidShape(result)) return GM_ERR_general;
    // A face that must reach past the room is closed by a face of the room
    // box instead: the cells cannot hold that change.
    if (reachesBox(result, x0, y0, z0, x1, y1, z1, size * 1e-9)) return GM_ERR_general;
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::vector<TopoDS_Shape> onNew;
    imagesOf(history, cutter, resultFaces, onNew);
    if (onNew.empty()) return GM_ERR_general;
    auto trial = track;
    follow(history, result, trial);
    trial[index].second = onNew.front();
    track = trial;
    work = result;
    return GM_ERR_OK;
}

int replaceOne(TopoDS_Shape& work, size_t index, const Handle(Geom_Surface)& surf, bool sense,
               std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track) {
    const TopoDS_Face f = TopoDS::Face(track[index].second);
    BRepGProp_Face prop(f);
    double u0, u1, v0, v1;
    prop.Bounds(u0, u1, v0, v1);
    gp_Pnt c;
    gp_Vec n;
    prop.Normal((u0 + u1) / 2, (v0 + v1) / 2, c, n);
    if (n.Magnitude() < 1e-12) return statusOf(OpKind::Replace, Failure::BadInput);
    n.Normalize();
    Bnd_Box box;
    BRepBndLib::Add(work, box);
    GeomAPI_ProjectPointOnSurf onNew(c, surf);
    const double reach = std::sqrt(box.SquareExtent()) + (onNew.NbPoints() ? onNew.LowerDistance() : 0.0);
    const double L = 2.0 * reach + 1.0;

    // 1. grow
    BRepPrimAPI_MakePrism prism(f, n * L, Standard_True);
    if (!prism.IsDone()) return statusOf(OpKind::Replace, Failure::Build);
    BRepAlgoAPI_Fuse fuse;
    {
        TopTools_ListOfShape a, b;
        a.Append(work);
        b.Append(prism.Shape());
        fuse.SetArguments(a);
        fuse.SetTools(b);
        fuse.SetNonDestructive(Standard_True);
        fuse.Build();
    }
    if (!fuse.IsDone() || fuse.HasErrors()) return statusOf(OpKind::Replace, Failure::Intersection);
    TopoDS_Shape grown = fuse.Shape();
    follow(fuse.History(), grown, track);

    // 2. split by the new surface and drop what lies outside
    const TopoDS_Shape cutter = boundedFace(surf, c, 2.0 * L + std::sqrt(box.SquareExtent()));
    if (cutter.IsNull()) return statusOf(OpKind::Replace, Failure::BadInput);
    TopTools_ListOfShape args, tools;
    args.Append(grown);
    tools.Append(cutter);
    BRepAlgoAPI_Splitter split;
    split.SetArguments(args);
    split.SetTools(tools);
    split.SetNonDestructive(Standard_True);
    split.Build();
    if (split.HasErrors() || !split.IsDone()) return statusOf(OpKind::Replace, Failure::Intersection);
    std::vector<TopoDS_Shape> kept;
    for (TopExp_Explorer s(split.Shape(), TopAbs_SOLID); s.More(); s.Next()) {
        if (sideOf(surf, sense, insidePoint(s.Current())) < 0) kept.push_back(s.Current());
    }
    if (kept.empty()) return statusOf(OpKind::Replace, Failure::Build);
    TopoDS_Shape trimmed = kept.size() == 1 ? kept.front() : compoundOf(kept);
    follow(split.History(), trimmed, track);
    // the new face: the piece of the cutter left in the body
    TopTools_IndexedMapOfShape trimmedFaces;
    TopExp::MapShapes(trimmed, TopAbs_FACE, trimmedFaces);
    std::vector<TopoDS_Shape> newFaces;
    imagesOf(split.History(), cutter, trimmedFaces, newFaces);
    if (newFaces.empty()) return statusOf(OpKind::Replace, Failure::Build);

    // 3. merge faces of one surface again
    ShapeUpgrade_UnifySameDomain unify(trimmed, Standard_True, Standard_True, Standard_False);
    unify.Build();
    const TopoDS_Shape result = unify.Shape();
    // where the new surface does not close the grown face within its
    // prism, the prism's far end does: no change the prism can hold
    double capFrom = 0.0;  // the far end's vertices lie L beyond the face's
    for (TopExp_Explorer v(f, TopAbs_VERTEX); v.More(); v.Next())
        capFrom = std::min(capFrom, gp_Vec(c, BRep_Tool::Pnt(TopoDS::Vertex(v.Current()))).Dot(n));
    for (TopExp_Explorer v(result, TopAbs_VERTEX); v.More(); v.Next())
        if (gp_Vec(c, BRep_Tool::Pnt(TopoDS::Vertex(v.Current()))).Dot(n) >= capFrom + L * (1.0 - 1e-9))
            return statusOf(OpKind::Replace, Failure::Build);
    follow(unify.History(), result, track);
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::vector<TopoDS_Shape> img;
    imagesOf(unify.History(), newFaces.front(), resultFaces, img);
    if (img.empty()) return statusOf(OpKind::Replace, Failure::Build);
    // the replaced face lives on as the face on the new surface
    track[index].second = img.front();
    work = result;
    return GM_ERR_OK;
}

// A plane face onto a parallel plane when every neighbour stands square to
// it (a plane holding the face's normal, a cylinder along it): the face is
// raised by its prism fused on, or lowered by its prism cut away, and faces
// of one surface merged again. Exact for such neighbours; the change of
// volume must be the face's area times the step, else (the prism meeting
// other parts of the body) GM_ERR_general with nothing changed, and the
// caller replaces by cells.
int replaceByPrism(TopoDS_Shape& work, size_t index, const Handle(Geom_Surface)& surf, bool sense,
                   std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track) {
    const int notHere = GM_ERR_general;
    const TopoDS_Face f = TopoDS::Face(track[index].second);
    const Handle(Geom_Plane) now = Handle(Geom_Plane)::DownCast(surf);
    const BRepAdaptor_Surface was(f, false);
    if (now.IsNull() || was.GetType() != GeomAbs_Plane || !hasSolid(work)) return notHere;
    const gp_Pln a = was.Plane(), b = now->Pln();
    gp_Dir outward = a.Axis().Direction();
    if (f.Orientation() == TopAbs_REVERSED) outward.Reverse();
    // the same plane direction, the material kept on the same side
    gp_Dir newOutward = b.Axis().Direction();
    if (!sense) newOutward.Reverse();
    if (outward.Dot(newOutward) < 1.0 - 1e-12) return notHere;
    const double step = gp_Vec(a.Location(), b.Location()).Dot(gp_Vec(outward));
    if (!(std::abs(step) > 1e-6)) return notHere;
    // every neighbour square to the face
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(work, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
        const int i = edgeFaces.FindIndex(e.Current());
        if (i == 0) return notHere;
        for (TopTools_ListOfShape::Iterator it(edgeFaces(i)); it.More(); it.Next()) {
            if (it.Value().IsSame(f)) continue;
            const BRepAdaptor_Surface side(TopoDS::Face(it.Value()), false);
            if (side.GetType() == GeomAbs_Plane) {
                if (std::abs(side.Plane().Axis().Direction().Dot(outward)) > 1e-12) return notHere;
            } else if (side.GetType() == GeomAbs_Cylinder) {
                if (std::abs(side.Cylinder().Axis().Direction().Dot(outward)) < 1.0 - 1e-12) return notHere;
            } else {
                return notHere;
            }
        }
    }
    GProp_GProps before, faceProps;
    BRepGProp::VolumeProperties(work, before);
    BRepGProp::SurfaceProperties(f, faceProps);
    // the prism shares the face and its edges with the body: the boolean
    // then has nothing to intersect where they meet
    BRepPrimAPI_MakePrism prism(f, gp_Vec(outward) * step, Standard_False);
    if (!prism.IsDone()) return notHere;
    const TopoDS_Shape moved = prism.LastShape();
    TopoDS_Shape changed;
    Handle(BRepTools_History) history;
    TopTools_ListOfShape args, tools;
    args.Append(work);
    tools.Append(prism.Shape());
    if (step > 0) {
        BRepAlgoAPI_Fuse op;
        op.SetArguments(args);
        op.SetTools(tools);
        op.SetNonDestructive(Standard_True);
        op.Build();
        if (!op.IsDone() || op.HasErrors()) return notHere;
        changed = op.Shape();
        history = op.History();
    } else {
        BRepAlgoAPI_Cut op;
        op.SetArguments(args);
        op.SetTools(tools);
        op.SetNonDestructive(Standard_True);
        op.Build();
        if (!op.IsDone() || op.HasErrors()) return notHere;
        changed = op.Shape();
        history = op.History();
    }
    ShapeUpgrade_UnifySameDomain unify(changed, Standard_True, Standard_True, Standard_False);
    unify.Build();
    const TopoDS_Shape result = unify.Shape();
    GProp_GProps after;
    BRepGProp::VolumeProperties(result, after);
    const double expected = faceProps.Mass() * step;
    if (std::abs(after.Mass() - before.Mass() - expected) > 1e-9 * (std::abs(before.Mass()) + std::abs(expected)))
        return notHere;
    // the face lives on as the moved face (its prism's far end)
    TopTools_IndexedMapOfShape changedFaces, resultFaces;
    TopExp::MapShapes(changed, TopAbs_FACE, changedFaces);
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::vector<TopoDS_Shape> onChanged, onResult;
    imagesOf(history, moved, changedFaces, onChanged);
    if (onChanged.empty()) return notHere;
    imagesOf(unify.History(), onChanged.front(), resultFaces, onResult);
    if (onResult.empty()) return notHere;
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> followed = track;
    followed[index].second = TopoDS_Shape();
    follow(history, changed, followed);
    follow(unify.History(), result, followed);
    followed[index].second = resultFaces.FindKey(resultFaces.FindIndex(onResult.front()));
    track = std::move(followed);
    work = result;
    return GM_ERR_OK;
}

// The parameters of a curve at an edge's two vertices, the curve reversed
// when it runs against the edge; of the two ways round a periodic curve,
// the one passing nearer the old edge's middle. False when a vertex lies
// off the curve.
bool rangeOnCurve(Handle(Geom_Curve)& c, const gp_Pnt& p0, const gp_Pnt& p1, const gp_Pnt& middle, bool closed,
                  double tol, double& u0, double& u1) {
    if (closed) {
        u0 = c->FirstParameter();
        u1 = c->LastParameter();
        return c->Value(u0).Distance(p0) <= tol;
    }
    double best = -1;
    Handle(Geom_Curve) chosen;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Handle(Geom_Curve) k = attempt ? c->Reversed() : c;
        GeomAPI_ProjectPointOnCurve a(p0, k), b(p1, k);
        if (!a.NbPoints() || !b.NbPoints() || a.LowerDistance() > tol || b.LowerDistance() > tol) return false;
        double s0 = a.LowerDistanceParameter(), s1 = b.LowerDistanceParameter();
        if (k->IsPeriodic()) {
            while (s1 <= s0) s1 += k->Period();
        } else if (s1 <= s0) {
            continue;
        }
        const double d = k->Value(0.5 * (s0 + s1)).Distance(middle);
        if (best < 0 || d < best) {
            best = d;
            chosen = k;
            u0 = s0;
            u1 = s1;
        }
    }
    if (chosen.IsNull()) return false;
    c = chosen;
    return true;
}

// A range on a periodic curve moved by whole periods to begin nearest where
// the edge began (a seam's curves on its surface run with it).
void keepPeriod(const Handle(Geom_Curve)& c, const TopoDS_Edge& e, double& u0, double& u1) {
    if (!c->IsPeriodic()) return;
    double first = 0, last = 0;
    BRep_Tool::Range(e, first, last);
    const double k = std::round((first - u0) / c->Period());
    u0 += k * c->Period();
    u1 += k * c->Period();
}

// The middle of an edge's curve.
gp_Pnt edgeMiddle(const TopoDS_Edge& e) {
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    return c.IsNull() ? gp_Pnt() : c->Value(0.5 * (f + l));
}

// Where a vertex goes when edges through it take new curves: on the curves
// of its edges (the new curve of a listed edge, the own curve of any other,
// continued beyond its ends) where they meet, the meeting point nearest the
// vertex's old place; on the one curve of a closed edge, the foot of the old
// place. False when the curves do not meet near one point.
bool placeVertex(const gp_Pnt& old, const std::vector<Handle(Geom_Curve)>& curves, double tol, gp_Pnt& out) {
    if (curves.empty()) return false;
    auto span = [](const Handle(Geom_Curve)& c, double& a, double& b) {
        if (c->IsPeriodic()) {
            a = c->FirstParameter();
            b = a + c->Period();
        } else {
            a = std::max(c->FirstParameter(), -GM_SIZE_DIAGONAL);
            b = std::min(c->LastParameter(), GM_SIZE_DIAGONAL);
        }
    };
    auto distanceTo = [](const gp_Pnt& p, const Handle(Geom_Curve)& c) {
        GeomAPI_ProjectPointOnCurve foot(p, c);
        return foot.NbPoints() ? foot.LowerDistance() : Precision::Infinite();
    };
    if (curves.size() == 1) {
        GeomAPI_ProjectPointOnCurve foot(old, curves.front());
        if (!foot.NbPoints()) return false;
        out = foot.NearestPoint();
        return true;
    }
    // a vertex that lies on every curve stays
    bool onAll = true;
    for (const Handle(Geom_Curve)& c : curves) onAll = onAll && distanceTo(old, c) <= tol;
    if (onAll) {
        out = old;
        return true;
    }
    bool found = false;
    double best = 0;
    for (size_t j = 1; j < curves.size(); ++j) {
        double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        span(curves[0], a0, a1);
        span(curves[j], b0, b1);
        GeomAPI_ExtremaCurveCurve meet(curves[0], curves[j], a0, a1, b0, b1);
        for (int i = 1; i <= meet.NbExtrema(); ++i) {
            if (meet.Distance(i) > 10.0 * tol) continue;
            gp_Pnt p, q;
            meet.Points(i, p, q);
            const gp_Pnt m((p.XYZ() + q.XYZ()) * 0.5);
            const double d = m.Distance(old);
            if (!found || d < best) {
                found = true;
                best = d;
                out = m;
            }
        }
        // two curves that coincide near the vertex (a curve kept by its
        // neighbour) do not fix it; another pair may
        if (found) return true;
        // where the extrema give nothing (a line square to a circle's plane
        // through it), projections taken in turn settle on the meeting point
        gp_Pnt p = old;
        for (int step = 0; step < 100; ++step) {
            GeomAPI_ProjectPointOnCurve a(p, curves[0]);
            if (!a.NbPoints()) break;
            GeomAPI_ProjectPointOnCurve b(a.NearestPoint(), curves[j]);
            if (!b.NbPoints()) break;
            p = b.NearestPoint();
            if (a.NearestPoint().Distance(p) <= tol) {
                out = gp_Pnt((a.NearestPoint().XYZ() + p.XYZ()) * 0.5);
                return true;
            }
        }
    }
    return false;
}

// Whether two surfaces are one surface with one parameterisation (sampled).
bool sameParameterisation(const Handle(Geom_Surface)& a, const Handle(Geom_Surface)& b) {
    if (a.IsNull() || b.IsNull()) return false;
    if (a == b) return true;
    if (a->DynamicType() != b->DynamicType()) return false;
    for (const auto& [u, v] : {std::pair<double, double>{0.0, 0.0}, {1.0, 0.5}, {2.0, -1.0}, {0.3, 1.7}})
        if (a->Value(u, v).Distance(b->Value(u, v)) > Precision::Confusion()) return false;
    return true;
}

// A copy of the shape in which no edge or vertex shares its OCCT entity
// with another (a swept sheet's far edge is often its near edge moved, and
// a new curve given to one must not move the other), with the history from
// the shape's own sub-shapes to the copy's.
TopoDS_Shape unsharedCopyWithHistory(const TopoDS_Shape& shape, Handle(BRepTools_History)& history) {
    Handle(BRepTools_History) copied;
    TopoDS_Shape work = copyWithHistory(shape, copied);
    bool shared = false;
    for (TopAbs_ShapeEnum type : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(work, type, m);
        std::set<const void*> own;
        for (int i = 1; i <= m.Extent(); ++i) own.insert(m(i).TShape().get());
        shared = shared || static_cast<int>(own.size()) != m.Extent();
    }
    if (!shared) {
        history = copied;
        return work;
    }
    ShapeUpgrade_RemoveLocations unlocate;
    unlocate.Remove(work);
    const TopoDS_Shape result = unlocate.GetResult();
    history = new BRepTools_History();
    for (TopAbs_ShapeEnum type : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE, TopAbs_SOLID}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(shape, type, m);
        for (int i = 1; i <= m.Extent(); ++i) {
            const TopTools_ListOfShape& l = copied->Modified(m(i));
            if (l.IsEmpty()) continue;
            const TopoDS_Shape to = unlocate.ModifiedShape(l.First());
            if (!to.IsNull()) history->AddModified(m(i), to);
        }
    }
    return result;
}

// The exact replacement (see the head of the file). GM_ERR_OK with the
// body changed, else a status with the body as it was.
int replaceInPlace(int body, const TopoDS_Shape& shape, int n_faces, const GM_tag_t* faces,
                   const GM_tag_t* surfaces, const char* senses, double tolerance,
                   const GM_FACE_replace_surfs_o_t* o, GM_track_r_t* tracking) {
    const double tol = std::max(tolerance, Precision::Confusion());
    Handle(BRepTools_History) h;
    TopoDS_Shape work = unsharedCopyWithHistory(shape, h);
    TopTools_IndexedMapOfShape workFaces;
    TopExp::MapShapes(work, TopAbs_FACE, workFaces);
    auto copyOf = [&](const TopoDS_Shape& s) -> TopoDS_Shape {
        const TopTools_ListOfShape& l = h->Modified(s);
        return l.IsEmpty() ? TopoDS_Shape() : l.First();
    };
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(work, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    BRep_Builder B;
    std::vector<std::pair<TopoDS_Edge, TopoDS_Face>> relay;  // (edge, face) pairs to lay again
    std::set<const void*> seams;  // seams keep their curves on the surface
    // where each dropped curve on a surface started, to keep a new one in
    // the same period
    std::map<std::pair<const void*, const void*>, gp_Pnt2d> oldStart;
    auto dropCurveOn = [&](const TopoDS_Edge& e, const TopoDS_Face& f) -> bool {
        // a pole keeps its curve on the surface; a seam keeps its two, valid
        // while the face stays on its own surface (checked when relaid)
        if (BRep_Tool::Degenerated(e)) return true;
        if (BRep_Tool::IsClosed(e, f)) {
            seams.insert(e.TShape().get());
            relay.emplace_back(e, f);
            return true;
        }
        double first = 0, last = 0;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, f, first, last);
        if (!pc.IsNull()) oldStart[{e.TShape().get(), f.TShape().get()}] = pc->Value(first);
        B.UpdateEdge(e, Handle(Geom2d_Curve)(), f, tol);
        relay.emplace_back(e, f);
        return true;
    };

    // faces onto their surfaces
    std::vector<std::pair<int, TopoDS_Shape>> replaced;
    // faces that stay on their own surface or whose seams and poles kept
    // their curves on it: their other curves are put back in the period
    // they ran in
    std::set<const void*> keptPeriod;
    for (int i = 0; i < n_faces; ++i) {
        Handle(Geom_Surface) surf;
        if (int err = surfaceOf(surfaces[i], surf)) return err;
        TopoDS_Shape orig;
        if (int err = shapeOf(faces[i], orig)) return err;
        const TopoDS_Shape c = copyOf(orig);
        const int at = c.IsNull() ? 0 : workFaces.FindIndex(c);
        if (!at) return statusOf(OpKind::Replace, Failure::BadInput);
        const TopoDS_Face cf = TopoDS::Face(workFaces(at));
        const bool forward = cf.Orientation() != TopAbs_REVERSED;
        if (forward != (senses[i] != 0)) surf = surf->UReversed();
        // a seam's two curves on the surface, and a pole's, go over to the
        // new surface (right while it is the same surface; checked when
        // relaid)
        std::vector<std::tuple<TopoDS_Edge, Handle(Geom2d_Curve), Handle(Geom2d_Curve)>> seamCurves;
        for (TopExp_Explorer e(cf, TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge edge = TopoDS::Edge(e.Current());
            if (BRep_Tool::IsClosed(edge, cf) && !BRep_Tool::Degenerated(edge)) {
                double a = 0, b = 0;
                const TopoDS_Edge forward = TopoDS::Edge(edge.Oriented(TopAbs_FORWARD));
                const TopoDS_Edge reversed = TopoDS::Edge(edge.Oriented(TopAbs_REVERSED));
                Handle(Geom2d_Curve) c1 = BRep_Tool::CurveOnSurface(forward, cf, a, b);
                Handle(Geom2d_Curve) c2 = BRep_Tool::CurveOnSurface(reversed, cf, a, b);
                if (c1.IsNull() || c2.IsNull()) return statusOf(OpKind::Replace, Failure::BadInput);
                seamCurves.emplace_back(forward, c1, c2);
            } else if (BRep_Tool::Degenerated(edge)) {
                double a = 0, b = 0;
                Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(edge, cf, a, b);
                if (c.IsNull()) return statusOf(OpKind::Replace, Failure::BadInput);
                seamCurves.emplace_back(edge, c, Handle(Geom2d_Curve)());
            }
            if (!dropCurveOn(edge, cf)) return statusOf(OpKind::Replace, Failure::BadInput);
        }
        const bool sameSurface = sameParameterisation(BRep_Tool::Surface(cf), surf);
        B.UpdateFace(cf, surf, TopLoc_Location(), tol);
        if (!seamCurves.empty() || sameSurface) keptPeriod.insert(cf.TShape().get());
        for (const auto& [edge, c1, c2] : seamCurves) {
            if (c2.IsNull()) B.UpdateEdge(edge, c1, cf, BRep_Tool::Tolerance(edge));
            else B.UpdateEdge(edge, c1, c2, cf, BRep_Tool::Tolerance(edge));
        }
        B.NaturalRestriction(cf, Standard_False);
        replaced.emplace_back(faces[i], cf);
    }
    // the listed edges' middles before anything moves
    const int ne = o ? o->n_edges : 0;
    std::vector<gp_Pnt> middles;
    for (int k = 0; k < ne; ++k) {
        TopoDS_Shape orig;
        if (int err = shapeOf(o->edges[k], orig)) return err;
        if (orig.ShapeType() != TopAbs_EDGE) return statusOf(OpKind::Replace, Failure::BadInput);
        middles.push_back(edgeMiddle(TopoDS::Edge(orig)));
    }
    // vertices onto their positions: those given, or, when edges take new
    // curves and no vertex is given, where the curves at each of their
    // vertices meet
    const int nv = o ? o->n_vertices : 0;
    std::vector<TopoDS_Shape> movedVertices;  // in the work copy
    for (int k = 0; k < nv; ++k) {
        TopoDS_Shape orig;
        if (int err = shapeOf(o->vertices[k], orig)) return err;
        const TopoDS_Shape c = copyOf(orig);
        if (c.IsNull() || c.ShapeType() != TopAbs_VERTEX) return statusOf(OpKind::Replace, Failure::BadInput);
        const GM_vector_t& p = o->positions[k];
        const double t = o->vertex_tolerances ? std::max(o->vertex_tolerances[k], tol) : tol;
        B.UpdateVertex(TopoDS::Vertex(c), gp_Pnt(p.coord[0], p.coord[1], p.coord[2]), t);
        movedVertices.push_back(c);
    }
    if (nv == 0 && ne > 0) {
        // on the work copy, where every edge and vertex is its own
        TopTools_IndexedDataMapOfShapeListOfShape vertexEdges;
        TopExp::MapShapesAndAncestors(work, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
        std::map<const void*, Handle(Geom_Curve)> newCurve;  // edge -> its new curve
        std::vector<TopoDS_Shape> listedEdges;
        for (int k = 0; k < ne; ++k) {
            TopoDS_Shape orig;
            if (int err = shapeOf(o->edges[k], orig)) return err;
            const TopoDS_Shape ce = copyOf(orig);
            if (ce.IsNull() || ce.ShapeType() != TopAbs_EDGE) return statusOf(OpKind::Replace, Failure::BadInput);
            Handle(Geom_Curve) curve;
            if (int err = curveOf(o->curves[k], curve)) return err;
            if (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve)) curve = trimmed->BasisCurve();
            newCurve[ce.TShape().get()] = curve;
            listedEdges.push_back(ce);
        }
        std::set<const void*> done;
        for (const TopoDS_Shape& ce : listedEdges) {
            for (TopExp_Explorer v(ce, TopAbs_VERTEX); v.More(); v.Next()) {
                const TopoDS_Vertex cv = TopoDS::Vertex(v.Current());
                if (!done.insert(cv.TShape().get()).second || !vertexEdges.Contains(cv)) continue;
                std::vector<Handle(Geom_Curve)> curves;
                std::set<const void*> seen;
                for (TopTools_ListOfShape::Iterator it(vertexEdges.FindFromKey(cv)); it.More(); it.Next()) {
                    const TopoDS_Edge e = TopoDS::Edge(it.Value());
                    if (BRep_Tool::Degenerated(e) || !seen.insert(e.TShape().get()).second) continue;
                    auto listed = newCurve.find(e.TShape().get());
                    Handle(Geom_Curve) c;
                    if (listed != newCurve.end()) {
                        c = listed->second;
                    } else {
                        double f = 0, l = 0;
                        c = BRep_Tool::Curve(e, f, l);
                        if (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(c)) c = trimmed->BasisCurve();
                    }
                    if (c.IsNull()) return statusOf(OpKind::Replace, Failure::Build);
                    // the edge's own new curve leads: the vertex lies on it
                    if (e.TShape() == ce.TShape())
                        curves.insert(curves.begin(), c);
                    else
                        curves.push_back(c);
                }
                const gp_Pnt before = BRep_Tool::Pnt(cv);
                gp_Pnt after;
                if (!placeVertex(before, curves, tol, after)) return statusOf(OpKind::Replace, Failure::NotOnSurface);
                if (after.Distance(before) <= tol) continue;
                B.UpdateVertex(cv, after, tol);
                movedVertices.push_back(cv);
            }
        }
    }
    // edges onto their curves, between their vertices
    for (int k = 0; k < ne; ++k) {
        TopoDS_Shape orig;
        if (int err = shapeOf(o->edges[k], orig)) return err;
        Handle(Geom_Curve) curve;
        if (int err = curveOf(o->curves[k], curve)) return err;
        curve = Handle(Geom_Curve)::DownCast(curve->Copy());
        if (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve)) curve = trimmed->BasisCurve();
        const TopoDS_Shape c = copyOf(orig);
        if (c.IsNull() || c.ShapeType() != TopAbs_EDGE) return statusOf(OpKind::Replace, Failure::BadInput);
        const TopoDS_Edge ce = TopoDS::Edge(c);
        const double t = o->edge_tolerances ? std::max(o->edge_tolerances[k], tol) : tol;
        TopoDS_Vertex v0, v1;
        TopExp::Vertices(ce, v0, v1);
        if (v0.IsNull() || v1.IsNull()) return statusOf(OpKind::Replace, Failure::BadInput);
        double u0 = 0, u1 = 0;
        if (!rangeOnCurve(curve, BRep_Tool::Pnt(v0), BRep_Tool::Pnt(v1), middles[k], v0.IsSame(v1), 10.0 * t, u0,
                          u1))
            return statusOf(OpKind::Replace, Failure::NotOnSurface);
        if (seams.count(ce.TShape().get())) keepPeriod(curve, ce, u0, u1);
        if (edgeFaces.Contains(ce))
            for (TopTools_ListOfShape::Iterator f(edgeFaces.FindFromKey(ce)); f.More(); f.Next())
                if (!dropCurveOn(ce, TopoDS::Face(f.Value()))) return statusOf(OpKind::Replace, Failure::BadInput);
        B.UpdateEdge(ce, curve, TopLoc_Location(), t);
        B.Range(ce, u0, u1, seams.count(ce.TShape().get()) == 0);
    }
    // unlisted edges at moved vertices keep their curves, between the
    // vertices' new places
    if (!movedVertices.empty()) {
        std::set<const void*> listed;
        for (int k = 0; k < ne; ++k) {
            TopoDS_Shape orig;
            shapeOf(o->edges[k], orig);
            listed.insert(copyOf(orig).TShape().get());
        }
        std::set<const void*> moved;
        for (const TopoDS_Shape& v : movedVertices) moved.insert(v.TShape().get());
        for (int i = 1; i <= edgeFaces.Extent(); ++i) {
            const TopoDS_Edge e = TopoDS::Edge(edgeFaces.FindKey(i));
            if (listed.count(e.TShape().get()) || BRep_Tool::Degenerated(e)) continue;
            TopoDS_Vertex v0, v1;
            TopExp::Vertices(e, v0, v1);
            if (v0.IsNull() || v1.IsNull() || (!moved.count(v0.TShape().get()) && !moved.count(v1.TShape().get())))
                continue;
            double first = 0, last = 0;
            Handle(Geom_Curve) curve = BRep_Tool::Curve(e, first, last);
            if (curve.IsNull()) return statusOf(OpKind::Replace, Failure::Build);
            curve = Handle(Geom_Curve)::DownCast(curve->Copy());
            if (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve)) curve = trimmed->BasisCurve();
            double u0 = 0, u1 = 0;
            if (!rangeOnCurve(curve, BRep_Tool::Pnt(v0), BRep_Tool::Pnt(v1), edgeMiddle(e), v0.IsSame(v1), 10.0 * tol,
                              u0, u1))
                return statusOf(OpKind::Replace, Failure::NotOnSurface);
            if (seams.count(e.TShape().get())) keepPeriod(curve, e, u0, u1);
            for (TopTools_ListOfShape::Iterator f(edgeFaces.FindFromKey(e)); f.More(); f.Next())
                if (!dropCurveOn(e, TopoDS::Face(f.Value()))) return statusOf(OpKind::Replace, Failure::BadInput);
            B.UpdateEdge(e, curve, TopLoc_Location(), BRep_Tool::Tolerance(e));
            B.Range(e, u0, u1, seams.count(e.TShape().get()) == 0);
        }
    }
    // the edges laid on their faces again
    ShapeFix_Edge fix;
    std::set<const void*> relaid;
    for (const auto& [e, f] : relay) {
        if (seams.count(e.TShape().get())) continue;
        fix.FixAddPCurve(e, f, Standard_False, tol);
        auto was = oldStart.find({e.TShape().get(), f.TShape().get()});
        if (was == oldStart.end() || !keptPeriod.count(f.TShape().get())) continue;
        const Handle(Geom_Surface) surf = BRep_Tool::Surface(f);
        double first = 0, last = 0;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, f, first, last);
        if (surf.IsNull() || pc.IsNull()) continue;
        const gp_Pnt2d now = pc->Value(first);
        gp_Vec2d shift(0, 0);
        if (surf->IsUPeriodic())
            shift.SetX(surf->UPeriod() * std::round((was->second.X() - now.X()) / surf->UPeriod()));
        if (surf->IsVPeriodic())
            shift.SetY(surf->VPeriod() * std::round((was->second.Y() - now.Y()) / surf->VPeriod()));
        if (shift.Magnitude() > 0) B.UpdateEdge(e, Handle(Geom2d_Curve)::DownCast(pc->Translated(shift)), f, tol);
    }
    for (const auto& [e, f] : relay) {
        if (!relaid.insert(e.TShape().get()).second) continue;
        B.SameParameter(e, Standard_False);
        B.SameRange(e, Standard_False);
        BRepLib::SameParameter(e, tol);
        // an edge whose curve does not lie on its new faces is refused, not
        // covered by a growing tolerance
        if (!BRep_Tool::SameParameter(e) || BRep_Tool::Tolerance(e) > 100.0 * tol)
            return statusOf(OpKind::Replace, Failure::NotOnSurface);
    }
    // pcurves on periodic surfaces run on in one period round each wire
    for (const auto& [tag, f] : replaced) {
        (void)tag;
        const TopoDS_Face face = TopoDS::Face(f);
        if (keptPeriod.count(face.TShape().get())) continue;
        for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
            ShapeFix_Wire sfw(TopoDS::Wire(w.Current()), face, tol);
            sfw.FixShifted();
        }
    }
    BRepLib::UpdateTolerances(work, Standard_False);
    if (!isValidShape(work)) return statusOf(OpKind::Replace, Failure::Invalid);

    if (int err = setBodyShape(body, work, h)) return err;
    TrackBuilder tb;
    for (const auto& [tag, f] : replaced) tb.add(GM_track_modified, GM_CLASS_face, {tag}, {tagOf(body, f)});
    return tb.handOutTo(tracking);
}

// ---- face change ----------------------------------------------------------------

// Closer than this (relative to the body's size) a point lies on a surface.
constexpr double kOnSurface = 1e-7;
// Normals closer than this (radians) meet smoothly.
constexpr double kSmoothAngle = 1e-4;
// Unit normals whose dot product is not above this stand square to each
// other or against each other.
constexpr double kSquareDot = 1e-6;

// The distance of a point from a surface (infinite when it does not project).
double distanceTo(const Handle(Geom_Surface)& s, const gp_Pnt& p) {
    GeomAPI_ProjectPointOnSurf proj(p, s);
    return proj.NbPoints() ? proj.LowerDistance() : Precision::Infinite();
}

// A point of a face's surface inside its parameter bounds, with the unit
// outward normal there (a null normal when the surface has none).
gp_Pnt facePoint(const TopoDS_Face& f, gp_Vec* normal = nullptr) {
    BRepGProp_Face prop(f);
    double u0, u1, v0, v1;
    prop.Bounds(u0, u1, v0, v1);
    gp_Pnt p;
    gp_Vec n;
    prop.Normal(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, n);
    if (normal) *normal = n.Magnitude() > 1e-12 ? n.Normalized() : gp_Vec();
    return p;
}

}  // namespace

// The outward normal of a face at a point of its surface near p.
gp_Vec normalNear(const TopoDS_Face& f, const gp_Pnt& p) {
    const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
    GeomAPI_ProjectPointOnSurf proj(p, s);
    if (!proj.NbPoints()) return gp_Vec();
    double u, v;
    proj.LowerDistanceParameters(u, v);
    gp_Pnt q;
    gp_Vec du, dv;
    s->D1(u, v, q, du, dv);
    gp_Vec n = du.Crossed(dv);
    if (n.Magnitude() < 1e-12) return gp_Vec();
    n.Normalize();
    if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
    return n;
}

// Whether two faces meet smoothly along an edge: their normals agree at the
// edge's ends and middle. An end where a surface has no normal (the pole of
// a sphere, as a corner patch between blends has) is passed over.
bool smoothAlong(const TopoDS_Edge& e, const TopoDS_Face& a, const TopoDS_Face& b) {
    double first = 0, last = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(e, first, last);
    if (c.IsNull()) return false;
    for (double t : {0.0, 0.5, 1.0}) {
        const gp_Pnt p = c->Value(first + t * (last - first));
        const gp_Vec na = normalNear(a, p), nb = normalNear(b, p);
        const bool singular = na.Magnitude() < 0.5 || nb.Magnitude() < 0.5;
        if (singular && t != 0.5) continue;
        if (singular || na.Angle(nb) > kSmoothAngle) return false;
    }
    return true;
}

namespace {

// The surface a face takes when it is offset by a distance along its
// outward normal: planes move, the radius of cylinders and spheres changes
// (null when it would vanish); other surfaces by their offset.
Handle(Geom_Surface) offsetSurface(const TopoDS_Face& f, double distance, double tol) {
    Handle(Geom_Surface) s = BRep_Tool::Surface(f);
    if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) s = t->BasisSurface();
    // along the surface's own normal
    const double d = f.Orientation() == TopAbs_REVERSED ? -distance : distance;
    if (auto pl = Handle(Geom_Plane)::DownCast(s)) {
        gp_Pln plane = pl->Pln();
        plane.Translate(gp_Vec(plane.Axis().Direction()) * d);
        return new Geom_Plane(plane);
    }
    if (auto cyl = Handle(Geom_CylindricalSurface)::DownCast(s)) {
        gp_Cylinder c = cyl->Cylinder();
        // a direct frame's normal points away from the axis
        const double r = c.Radius() + (c.Position().Direct() ? d : -d);
        if (!(r > tol)) return Handle(Geom_Surface)();
        c.SetRadius(r);
        return new Geom_CylindricalSurface(c);
    }
    if (auto sph = Handle(Geom_SphericalSurface)::DownCast(s)) {
        gp_Sphere sp = sph->Sphere();
        const double r = sp.Radius() + (sp.Position().Direct() ? d : -d);
        if (!(r > tol)) return Handle(Geom_Surface)();
        sp.SetRadius(r);
        return new Geom_SphericalSurface(sp);
    }
    Handle(Geom_OffsetSurface) off = new Geom_OffsetSurface(s, d);
    Handle(Geom_Surface) same = off->Surface();
    return same.IsNull() ? Handle(Geom_Surface)(off) : same;
}

// Whether a surface is the same as another, within tol: points of the
// first's face lie on the second and their normals agree.
bool sameSurface(const TopoDS_Face& f, const Handle(Geom_Surface)& s, bool sense, double tol) {
    gp_Vec n;
    const gp_Pnt p = facePoint(f, &n);
    if (distanceTo(s, p) > tol) return false;
    GeomAPI_ProjectPointOnSurf proj(p, s);
    double u, v;
    proj.LowerDistanceParameters(u, v);
    gp_Pnt q;
    gp_Vec du, dv;
    s->D1(u, v, q, du, dv);
    gp_Vec m = du.Crossed(dv);
    if (m.Magnitude() < 1e-12 || n.Magnitude() < 0.5) return false;
    if (!sense) m.Reverse();
    if (m.Normalized().Angle(n) > kSmoothAngle) return false;
    // two more points tell a surface through the first one apart
    BRepGProp_Face prop(f);
    double u0, u1, v0, v1;
    prop.Bounds(u0, u1, v0, v1);
    for (double a : {0.25, 0.75}) {
        gp_Pnt r;
        gp_Vec rn;
        prop.Normal(u0 + a * (u1 - u0), v0 + (1.0 - a) * (v1 - v0), r, rn);
        if (distanceTo(s, r) > tol) return false;
    }
    return true;
}

// Whether a surface can take a face's place with the face's outward side
// kept: at the point of the surface nearest the face's middle, its normal
// (against it when sense is false) runs with the face's outward normal, not
// square to it or against it.
bool keepsOutwardSide(const TopoDS_Face& f, const Handle(Geom_Surface)& s, bool sense) {
    gp_Vec n;
    const gp_Pnt p = facePoint(f, &n);
    GeomAPI_ProjectPointOnSurf proj(p, s);
    if (!proj.NbPoints() || n.Magnitude() < 0.5) return true;  // left to the replacement's own checks
    double u, v;
    proj.LowerDistanceParameters(u, v);
    gp_Pnt q;
    gp_Vec du, dv;
    s->D1(u, v, q, du, dv);
    gp_Vec m = du.Crossed(dv);
    if (m.Magnitude() < 1e-12) return true;
    if (!sense) m.Reverse();
    return m.Normalized().Dot(n) > kSquareDot;
}

template <class Refuse>
int checkChanged(const TopoDS_Shape& work, const std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                 const std::vector<bool>& liveBefore, const std::vector<size_t>& which,
                 const std::vector<Handle(Geom_Surface)>& surfs, const std::vector<bool>& senses, double tol,
                 int solids, Refuse refuse);

template <class Algo>
void followStep(Algo& algo, const TopoDS_Shape& result, std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                bool generatedToo);

// The local offset leaves the vertices (and at times the edges) it makes
// with a tolerance of its own, 1e-3 whatever the body's size: a third of a
// 3 mm hole's radius at real size, which later changes then read as the
// size of the part's details (a hole moved 2 mm was fused with its old
// place). The edges and vertices the result has and the body had not are
// set to the least tolerance and raised again to what their curves and
// faces really need (same parameter rebuilt). The setters are used, as the
// builder's updates only ever raise a tolerance.
void tightenNewTolerances(const TopoDS_Shape& before, const TopoDS_Shape& result, double tol) {
    TopTools_IndexedMapOfShape old;
    TopExp::MapShapes(before, TopAbs_EDGE, old);
    TopExp::MapShapes(before, TopAbs_VERTEX, old);
    BRep_Builder b;
    bool lowered = false;
    for (TopExp_Explorer e(result, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(e.Current());
        if (old.Contains(edge) || BRep_Tool::Tolerance(edge) <= tol) continue;
        Handle(BRep_TEdge)::DownCast(edge.TShape())->Tolerance(Precision::Confusion());
        b.SameParameter(edge, Standard_False);
        BRepLib::SameParameter(edge, Precision::Confusion());
        lowered = true;
    }
    // the vertices too (the offset raises kept vertices in place), each
    // raised again below to what its edges need
    for (TopExp_Explorer v(result, TopAbs_VERTEX); v.More(); v.Next())
        if (!old.Contains(v.Current()) && BRep_Tool::Tolerance(TopoDS::Vertex(v.Current())) > tol) {
            Handle(BRep_TVertex)::DownCast(v.Current().TShape())->Tolerance(Precision::Confusion());
            lowered = true;
        }
    // vertices raised again to what their edges need
    if (lowered) BRepLib::UpdateTolerances(result, Standard_False);
}

// The faces, when every one is a plane whose new surface is the same plane
// moved along its normal, offset in one step by OCCT's local offset (an
// offset of 0 with a distance per face, joined by intersection); track
// follows. False, with nothing changed, otherwise. (A body whose shape is a
// compound around its solid, as a blend leaves it, is offset as that solid:
// the offset of the compound is a closed shell, no solid.)
bool offsetPlanes(TopoDS_Shape& work, std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                  const std::vector<size_t>& which, const std::vector<Handle(Geom_Surface)>& surfs,
                  const std::vector<bool>& senses, double tol) {
    std::vector<double> distances;
    for (size_t i = 0; i < which.size(); ++i) {
        const TopoDS_Face f = TopoDS::Face(track[which[i]].first);
        const BRepAdaptor_Surface was(f, false);
        const Handle(Geom_Plane) now = Handle(Geom_Plane)::DownCast(surfs[i]);
        if (was.GetType() != GeomAbs_Plane || now.IsNull() || track[which[i]].second.IsNull()) return false;
        const gp_Pln a = was.Plane(), b = now->Pln();
        // the same normal, and the face's sense kept
        if (a.Axis().Direction().Dot(b.Axis().Direction()) < 1.0 - 1e-12) return false;
        if (senses[i] != (f.Orientation() != TopAbs_REVERSED)) return false;
        const gp_Vec outward = gp_Vec(a.Axis().Direction()) * (f.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0);
        distances.push_back(gp_Vec(a.Location(), b.Location()).Dot(outward));
    }
    // OCCT may throw where the offset cannot be built: the faces are then
    // replaced one by one instead
    try {
        BRepOffset_MakeOffset mk;
        mk.Initialize(loneSolid(work), 0.0, tol, BRepOffset_Skin, Standard_False, Standard_False,
                      GeomAbs_Intersection);
        for (size_t i = 0; i < which.size(); ++i)
            mk.SetOffsetOnFace(TopoDS::Face(track[which[i]].second), distances[i]);
        mk.MakeOffsetShape();
        if (!mk.IsDone() || mk.Shape().IsNull() || solidCount(mk.Shape()) != solidCount(work)) return false;
        TopoDS_Shape result = mk.Shape();
        tightenNewTolerances(work, result, tol);
        std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> followed = track;
        followStep(mk, result, followed, true);
        // every followed face has an image of its own
        TopTools_IndexedMapOfShape images;
        for (size_t k = 0; k < followed.size(); ++k) {
            if (track[k].second.IsNull()) continue;
            if (followed[k].second.IsNull() || images.Contains(followed[k].second)) return false;
            images.Add(followed[k].second);
        }
        work = result;
        track = followed;
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

// The changes of GM_FACE_change on a solid's shape: each face on its new
// surface, then the checks. GM_ERR_OK with work and track changed.
int changeFaces(TopoDS_Shape& work, std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                const std::vector<size_t>& which, const std::vector<Handle(Geom_Surface)>& surfs,
                const std::vector<bool>& senses, double tol) {
    const int failed = statusOf(OpKind::Replace, Failure::Invalid);
    const int solids = solidCount(work);
    // why a change is refused, under the layer's debug switch
    auto refuse = [failed](const char* why) {
        if (getenv("GMK_DEBUG")) fprintf(stderr, "gmk: face change refused: %s\n", why);
        return failed;
    };
    // Before anything changes: a neighbour that meets a changed face
    // smoothly cannot follow it.
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(work, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    auto changed = [&](const TopoDS_Shape& face) {
        for (size_t k : which)
            if (track[k].first.IsSame(face)) return true;
        return false;
    };
    for (size_t k : which) {
        const TopoDS_Face f = TopoDS::Face(track[k].first);
        for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge edge = TopoDS::Edge(e.Current());
            if (BRep_Tool::Degenerated(edge) || !edgeFaces.Contains(edge)) continue;
            for (TopTools_ListOfShape::Iterator it(edgeFaces.FindFromKey(edge)); it.More(); it.Next()) {
                if (it.Value().IsSame(f) || changed(it.Value())) continue;
                if (smoothAlong(edge, f, TopoDS::Face(it.Value())))
                    return refuse("a neighbour meets a changed face smoothly");
            }
        }
    }
    // the faces the body has now: each must still be there afterwards
    std::vector<bool> liveBefore;
    for (const auto& entry : track) liveBefore.push_back(!entry.second.IsNull());
    // Planes moved along their own normals go through one local offset
    // first; when it cannot be had or does not pass the checks,
    // the faces are replaced one by one.
    {
        TopoDS_Shape offset = work;
        std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> offsetTrack = track;
        if (offsetPlanes(offset, offsetTrack, which, surfs, senses, tol) &&
            checkChanged(offset, offsetTrack, liveBefore, which, surfs, senses, tol, solids, refuse) == GM_ERR_OK) {
            work = offset;
            track = offsetTrack;
            return GM_ERR_OK;
        }
    }
    for (size_t i = 0; i < which.size(); ++i) {
        const size_t k = which[i];
        if (track[k].second.IsNull()) return failed;
        if (replaceAcrossNeighbours(work, k, surfs[i], senses[i], track) != GM_ERR_OK &&
            replaceOne(work, k, surfs[i], senses[i], track) != GM_ERR_OK)
            return refuse("a face could not be put on its new surface");
    }
    return checkChanged(work, track, liveBefore, which, surfs, senses, tol, solids, refuse);
}

// The checks of a face change: the result is valid, holds as many solids
// as before (a closed shell has a volume too) and has a volume; every
// changed face lies on its new surface, every other face on its old one
// (outward normals kept); no face the body had is consumed and no face is
// left without area; no new face lies where a changed face was, and every
// new face lies on a surface of the change or of an unchanged face (a face
// of a helper shape closing the body where a face could not reach).
template <class Refuse>
int checkChanged(const TopoDS_Shape& work, const std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                 const std::vector<bool>& liveBefore, const std::vector<size_t>& which,
                 const std::vector<Handle(Geom_Surface)>& surfs, const std::vector<bool>& senses, double tol,
                 int solids, Refuse refuse) {
    const int failed = statusOf(OpKind::Replace, Failure::Invalid);
    auto changed = [&](const TopoDS_Shape& face) {
        for (size_t k : which)
            if (track[k].first.IsSame(face)) return true;
        return false;
    };
    std::vector<Handle(Geom_Surface)> oldSurfs;
    for (size_t k : which) oldSurfs.push_back(BRep_Tool::Surface(TopoDS::Face(track[k].first)));
    if (!isValidShape(work)) return refuse("the result is not valid");
    if (solidCount(work) != solids) return refuse("the result lost its solid");
    GProp_GProps props;
    BRepGProp::VolumeProperties(work, props);
    if (!(props.Mass() > 0.0)) return refuse("no volume is left");
    // Every changed face lies on its new surface, every other face on its
    // old one; no new face lies where a changed face was.
    // (each face as the result uses it: an image may come turned over)
    TopTools_IndexedMapOfShape images, used;
    TopExp::MapShapes(work, TopAbs_FACE, used);
    for (size_t k = 0; k < track.size(); ++k) {
        if (track[k].second.IsNull()) {
            if (changed(track[k].first)) return failed;
            if (k < liveBefore.size() && liveBefore[k]) return refuse("a face that was not to change was consumed");
            continue;
        }
        images.Add(track[k].second);
        const int index = used.FindIndex(track[k].second);
        if (!index) return failed;
        const TopoDS_Face now = TopoDS::Face(used(index));
        const auto at = std::find(which.begin(), which.end(), k);
        if (at != which.end()) {
            const size_t i = static_cast<size_t>(at - which.begin());
            if (!sameSurface(now, surfs[i], senses[i], tol)) return refuse("a changed face is off its new surface");
        } else {
            const TopoDS_Face was = TopoDS::Face(track[k].first);
            if (!sameSurface(now, BRep_Tool::Surface(was), was.Orientation() != TopAbs_REVERSED, tol))
                return refuse("an unchanged face left its surface");
        }
    }
    for (TopExp_Explorer f(work, TopAbs_FACE); f.More(); f.Next()) {
        // a face narrower than the tolerance everywhere has no area
        Bnd_Box faceBox;
        BRepBndLib::Add(f.Current(), faceBox);
        GProp_GProps area;
        BRepGProp::SurfaceProperties(f.Current(), area);
        if (!(area.Mass() > tol * std::sqrt(faceBox.SquareExtent()))) return refuse("a face is left without area");
        if (images.Contains(f.Current())) continue;
        const gp_Pnt p = facePoint(TopoDS::Face(f.Current()));
        for (const auto& old : oldSurfs)
            if (distanceTo(old, p) <= tol) return refuse("a new face lies where a changed face was");
        bool onKnown = std::any_of(surfs.begin(), surfs.end(), [&](const auto& s) { return distanceTo(s, p) <= tol; });
        for (size_t k = 0; k < track.size() && !onKnown; ++k)
            onKnown = !changed(track[k].first) &&
                      distanceTo(BRep_Tool::Surface(TopoDS::Face(track[k].first)), p) <= tol;
        if (!onKnown) return refuse("a new face lies on no surface of the body or the change");
    }
    return GM_ERR_OK;
}

// ---- dependent blends ---------------------------------------------------------------

// Whether a face lies on a surface a blend is made on: cylinder, cone,
// torus, sphere or B-spline.
bool onBlendSurface(const TopoDS_Face& f) {
    switch (BRepAdaptor_Surface(f, false).GetType()) {
        case GeomAbs_Cylinder:
        case GeomAbs_Cone:
        case GeomAbs_Torus:
        case GeomAbs_Sphere:
        case GeomAbs_BSplineSurface: return true;
        default: return false;
    }
}

// The faces that meet a face smoothly, each once, in the order of its edges.
std::vector<TopoDS_Face> smoothNeighbours(const TopoDS_Face& f, const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces,
                                          int* smoothEdges = nullptr) {
    std::vector<TopoDS_Face> out;
    int edges = 0;
    for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(e.Current());
        if (BRep_Tool::Degenerated(edge) || !edgeFaces.Contains(edge)) continue;
        bool smooth = false;
        for (TopTools_ListOfShape::Iterator it(edgeFaces.FindFromKey(edge)); it.More(); it.Next()) {
            const TopoDS_Face g = TopoDS::Face(it.Value());
            if (g.IsSame(f) || !smoothAlong(edge, f, g)) continue;
            smooth = true;
            if (std::none_of(out.begin(), out.end(), [&](const TopoDS_Face& h) { return h.IsSame(g); }))
                out.push_back(g);
        }
        edges += smooth ? 1 : 0;
    }
    if (smoothEdges) *smoothEdges = edges;
    return out;
}

// Whether a face is a blend: on a blend surface and meeting its neighbours
// smoothly along at least two edges.
bool isBlendFace(const TopoDS_Face& f, const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces) {
    if (!onBlendSurface(f)) return false;
    int smooth = 0;
    smoothNeighbours(f, edgeFaces, &smooth);
    return smooth >= 2;
}

// The constant radius of a blend face: its cylinder's radius or its
// torus's minor radius; 0 for any other surface.
double blendRadius(const TopoDS_Face& f) {
    const BRepAdaptor_Surface s(f, false);
    if (s.GetType() == GeomAbs_Cylinder) return s.Cylinder().Radius();
    if (s.GetType() == GeomAbs_Torus) return s.Torus().MinorRadius();
    return 0.0;
}

// A blend to be made again after its neighbours changed: its place in the
// followed faces, its radius and the two walls it joins; or a corner patch
// that meets only blends of the change, made again where their remade
// blends meet.
struct RemadeBlend {
    size_t index;
    double radius;
    size_t wallA, wallB;
    bool corner = false;
};

// The followed faces carried through a step with Modified/IsDeleted: each
// takes its first image the result holds, or itself when the result holds
// it; null otherwise.
template <class Algo>
void followStep(Algo& algo, const TopoDS_Shape& result, std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                bool generatedToo) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    for (auto& entry : track) {
        TopoDS_Shape& cur = entry.second;
        if (cur.IsNull()) continue;
        TopoDS_Shape image;
        for (TopTools_ListOfShape::Iterator it(algo.Modified(cur)); it.More() && image.IsNull(); it.Next())
            if (faces.Contains(it.Value())) image = faces.FindKey(faces.FindIndex(it.Value()));
        if (generatedToo)
            for (TopTools_ListOfShape::Iterator it(algo.Generated(cur)); it.More() && image.IsNull(); it.Next())
                if (faces.Contains(it.Value())) image = faces.FindKey(faces.FindIndex(it.Value()));
        if (image.IsNull() && faces.Contains(cur)) image = faces.FindKey(faces.FindIndex(cur));
        cur = image;
    }
}

// The blends of the change, with their radii (a new one from the record's
// parameters, else the blend's own) and walls; the walls are the faces
// meeting the blend smoothly that are no blend of the change, two of them.
int blendsToRemake(const TopoDS_Shape& work, const std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                   const std::vector<std::pair<size_t, const GM_FACE_change_blend_t*>>& blends, double tol,
                   std::vector<RemadeBlend>& out) {
    const int refused = statusOf(OpKind::Replace, Failure::Build);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(work, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    auto indexOf = [&](const TopoDS_Shape& f) {
        for (size_t k = 0; k < track.size(); ++k)
            if (track[k].first.IsSame(f)) return k;
        return track.size();
    };
    auto isChangedBlend = [&](size_t k) {
        return std::any_of(blends.begin(), blends.end(), [&](const auto& b) { return b.first == k; });
    };
    for (const auto& [k, params] : blends) {
        const TopoDS_Face f = TopoDS::Face(track[k].first);
        const std::vector<TopoDS_Face> neighbours = smoothNeighbours(f, edgeFaces);
        const bool corner = !params && neighbours.size() >= 2 &&
                            std::all_of(neighbours.begin(), neighbours.end(), [&](const TopoDS_Face& g) {
                                const size_t w = indexOf(g);
                                return w < track.size() && isChangedBlend(w);
                            });
        if (corner) {
            out.push_back({k, 0.0, 0, 0, true});
            continue;
        }
        double radius = blendRadius(f);
        if (params) {
            if (params->kind != GM_FACE_change_blend_constant_c || !num::length(params->radius)) return GM_ERR_bad_argument;
            radius = params->radius;
        }
        if (!(radius > tol)) return refused;  // no constant radius to make it with
        std::vector<size_t> walls;
        for (const TopoDS_Face& g : neighbours) {
            const size_t w = indexOf(g);
            if (w < track.size() && !isChangedBlend(w)) walls.push_back(w);
        }
        if (walls.size() != 2) return refused;
        out.push_back({k, radius, walls[0], walls[1]});
    }
    // corner patches are made by the blends around them
    if (std::all_of(out.begin(), out.end(), [](const RemadeBlend& b) { return b.corner; }) && !out.empty())
        return refused;
    return GM_ERR_OK;
}

// Takes the blends out of the shape; their walls grow until they meet.
int removeBlends(TopoDS_Shape& work, std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                 const std::vector<RemadeBlend>& blends) {
    const int refused = statusOf(OpKind::Replace, Failure::Build);
    BRepAlgoAPI_Defeaturing df;
    df.SetShape(work);
    df.SetRunParallel(false);
    for (const RemadeBlend& b : blends) df.AddFaceToRemove(track[b.index].second);
    df.Build();
    // a run that cannot remove a face warns and hands its input back
    if (!df.IsDone() || df.HasWarnings() || df.Shape().IsNull() || df.Shape().IsSame(work)) return refused;
    for (const RemadeBlend& b : blends) track[b.index].second.Nullify();
    followStep(df, df.Shape(), track, false);
    for (const RemadeBlend& b : blends)
        if (!b.corner && (track[b.wallA].second.IsNull() || track[b.wallB].second.IsNull())) return refused;
    work = df.Shape();
    return GM_ERR_OK;
}

// Makes each blend again on the edges its walls now share; the new blend
// face takes the place of the old one.
int remakeBlends(TopoDS_Shape& work, std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                 const std::vector<RemadeBlend>& blends) {
    const int refused = statusOf(OpKind::Replace, Failure::Build);
    BRepFilletAPI_MakeFillet mk(work);
    std::vector<std::vector<TopoDS_Edge>> edgesOf;
    for (const RemadeBlend& b : blends) {
        if (b.corner) {
            edgesOf.emplace_back();
            continue;
        }
        const TopoDS_Shape& a = track[b.wallA].second;
        const TopoDS_Shape& c = track[b.wallB].second;
        if (a.IsNull() || c.IsNull()) return refused;
        TopTools_IndexedMapOfShape edgesOfA;
        TopExp::MapShapes(a, TopAbs_EDGE, edgesOfA);
        std::vector<TopoDS_Edge> shared;
        for (TopExp_Explorer e(c, TopAbs_EDGE); e.More(); e.Next())
            if (edgesOfA.Contains(e.Current()) &&
                std::none_of(shared.begin(), shared.end(), [&](const TopoDS_Edge& s) { return s.IsSame(e.Current()); }))
                shared.push_back(TopoDS::Edge(e.Current()));
        if (shared.empty()) return refused;  // the walls no longer meet
        for (const TopoDS_Edge& e : shared) mk.Add(b.radius, e);
        edgesOf.push_back(shared);
    }
    mk.Build();
    if (!mk.IsDone() || mk.Shape().IsNull()) return refused;
    const TopoDS_Shape result = mk.Shape();
    followStep(mk, result, track, false);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    // The corners: vertices where three or more of the blended edges meet.
    std::vector<std::pair<TopoDS_Vertex, int>> meetings;
    for (const auto& edges : edgesOf)
        for (const TopoDS_Edge& e : edges)
            for (TopExp_Explorer v(e, TopAbs_VERTEX); v.More(); v.Next()) {
                auto it = std::find_if(meetings.begin(), meetings.end(),
                                       [&](const auto& m) { return m.first.IsSame(v.Current()); });
                if (it == meetings.end()) meetings.emplace_back(TopoDS::Vertex(v.Current()), 1);
                else ++it->second;
            }
    for (size_t i = 0; i < blends.size(); ++i) {
        if (blends[i].corner) continue;
        TopoDS_Shape made;
        for (const TopoDS_Edge& e : edgesOf[i])
            for (TopTools_ListOfShape::Iterator it(mk.Generated(e)); it.More() && made.IsNull(); it.Next())
                if (it.Value().ShapeType() == TopAbs_FACE && faces.Contains(it.Value()))
                    made = faces.FindKey(faces.FindIndex(it.Value()));
        if (made.IsNull()) return refused;
        track[blends[i].index].second = made;
    }
    for (size_t i = 0; i < blends.size(); ++i) {
        if (!blends[i].corner) continue;
        TopoDS_Shape made;
        // the corner nearest the old patch, and the face made there
        Bnd_Box patch;
        BRepBndLib::Add(track[blends[i].index].first, patch);
        const gp_Pnt centre((patch.CornerMin().XYZ() + patch.CornerMax().XYZ()) * 0.5);
        const TopoDS_Vertex* nearest = nullptr;
        double best = 0.0;
        for (const auto& [v, count] : meetings) {
            if (count < 3) continue;
            const double d = BRep_Tool::Pnt(v).Distance(centre);
            if (!nearest || d < best) nearest = &v, best = d;
        }
        if (!nearest) return refused;
        for (TopTools_ListOfShape::Iterator it(mk.Generated(*nearest)); it.More() && made.IsNull(); it.Next())
            if (it.Value().ShapeType() == TopAbs_FACE && faces.Contains(it.Value()))
                made = faces.FindKey(faces.FindIndex(it.Value()));
        if (made.IsNull()) {
            // else the face at the corner that no followed face became
            const gp_Pnt at = BRep_Tool::Pnt(*nearest);
            double closest = 0.0;
            for (int f = 1; f <= faces.Extent(); ++f) {
                const TopoDS_Shape& g = faces(f);
                if (std::any_of(track.begin(), track.end(), [&](const auto& t) { return t.second.IsSame(g); }))
                    continue;
                BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(at).Vertex(), g);
                if (!d.IsDone() || d.NbSolution() == 0) continue;
                if (made.IsNull() || d.Value() < closest) made = g, closest = d.Value();
            }
        }
        if (made.IsNull()) return refused;
        track[blends[i].index].second = made;
    }
    work = result;
    return GM_ERR_OK;
}

// Every face of the body, as (original, current) pairs followed through the
// steps, with its tag.
void trackFaces(int body, const TopoDS_Shape& work, std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                std::vector<int>& tags) {
    for (TopExp_Explorer f(work, TopAbs_FACE); f.More(); f.Next()) {
        bool seen = false;
        for (const auto& t : track) seen = seen || t.first.IsSame(f.Current());
        if (seen) continue;
        track.emplace_back(f.Current(), f.Current());
        tags.push_back(tagOf(body, f.Current()));
    }
}

// An edge of a changed face before the change: its tag, the faces it
// joined (track indices) and what it became (the edges those faces share
// afterwards).
struct ChangedEdge {
    TopoDS_Shape edge;
    int tag;
    size_t faceA, faceB;
};

// The edges of the changed faces, each once; seam edges (one face on both
// sides) are left out.
std::vector<ChangedEdge> edgesOfChangedFaces(int body, const std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                                             const std::vector<size_t>& changed) {
    std::vector<ChangedEdge> out;
    TopTools_IndexedMapOfShape seen;
    for (size_t k : changed) {
        for (TopExp_Explorer e(track[k].first, TopAbs_EDGE); e.More(); e.Next()) {
            if (seen.Contains(e.Current())) continue;
            seen.Add(e.Current());
            size_t other = track.size();
            for (size_t j = 0; j < track.size() && other == track.size(); ++j) {
                if (j == k) continue;
                for (TopExp_Explorer g(track[j].first, TopAbs_EDGE); g.More(); g.Next())
                    if (g.Current().IsSame(e.Current())) {
                        other = j;
                        break;
                    }
            }
            if (other == track.size()) continue;
            out.push_back({e.Current(), tagOf(body, e.Current()), k, other});
        }
    }
    return out;
}

// The edges two faces share.
std::vector<TopoDS_Shape> sharedEdges(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    std::vector<TopoDS_Shape> out;
    if (a.IsNull() || b.IsNull()) return out;
    TopTools_IndexedMapOfShape edgesOfA;
    TopExp::MapShapes(a, TopAbs_EDGE, edgesOfA);
    for (TopExp_Explorer e(b, TopAbs_EDGE); e.More(); e.Next())
        if (edgesOfA.Contains(e.Current()) &&
            std::none_of(out.begin(), out.end(), [&](const TopoDS_Shape& s) { return s.IsSame(e.Current()); }))
            out.push_back(e.Current());
    return out;
}

// The body takes the worked shape; the faces keep their tags through the
// followed pairs, and the tracking lists the modified and deleted ones,
// and the edges of the changed faces (when given) that changed: each with
// the edges its two faces now share, or none when they no longer meet.
int commitTracked(int body, const TopoDS_Shape& work, const std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& track,
                  const std::vector<int>& tags, GM_track_r_t* tracking, const std::vector<size_t>* changed = nullptr) {
    Handle(BRepTools_History) history = new BRepTools_History;
    TrackBuilder tb;
    for (const auto& [orig, cur] : track) {
        if (cur.IsNull()) history->Remove(orig);
        else if (!cur.IsSame(orig)) history->AddModified(orig, cur);
    }
    std::vector<std::pair<int, std::vector<TopoDS_Shape>>> edgeImages;
    if (changed)
        for (const ChangedEdge& e : edgesOfChangedFaces(body, track, *changed)) {
            std::vector<TopoDS_Shape> now = sharedEdges(track[e.faceA].second, track[e.faceB].second);
            if (now.size() == 1 && now.front().IsSame(e.edge)) continue;
            edgeImages.emplace_back(e.tag, std::move(now));
        }
    if (int err = setBodyShape(body, work, history)) return err;
    for (size_t k = 0; k < track.size(); ++k) {
        const int t = tags[k];
        if (track[k].second.IsNull()) tb.add(GM_track_deleted, GM_CLASS_face, {t}, {});
        else if (!track[k].second.IsSame(track[k].first))
            tb.add(GM_track_modified, GM_CLASS_face, {t}, {tagOf(body, track[k].second)});
    }
    for (const auto& [tag, now] : edgeImages) {
        std::vector<int> products;
        for (const TopoDS_Shape& e : now) products.push_back(tagOf(body, e));
        if (products.empty()) tb.add(GM_track_deleted, GM_CLASS_edge, {tag}, {});
        else tb.add(GM_track_modified, GM_CLASS_edge, {tag}, products);
    }
    return tb.handOutTo(tracking);
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_FACE_replace_surfs(int n_faces, const GM_tag_t* faces, const GM_tag_t* surfaces, const char* senses,
                          double tolerance, const void* options, GM_track_r_t* tracking, GM_replace_r_t* results) {
    GM_GUARD_BEGIN
    if (results) results->status = GM_replace_failed;
    if (n_faces <= 0 || !faces || !surfaces || !senses) return GM_ERR_bad_argument;
    const auto* o = static_cast<const GM_FACE_replace_surfs_o_t*>(options);
    if (o && o->o_t_version < 6) o = nullptr;
    if (o && ((o->n_edges < 0 || o->n_vertices < 0) || (o->n_edges > 0 && (!o->edges || !o->curves)) ||
              (o->n_vertices > 0 && (!o->vertices || !o->positions))))
        return GM_ERR_bad_argument;
    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    TopoDS_Shape work;
    if (int err = bodyShape(body, work)) return err;
    if (!hasFace(work)) return GM_ERR_bad_body_type;
    if (!hasSolid(work) || (o && (o->n_edges > 0 || o->n_vertices > 0))) {
        if (!std::isfinite(tolerance)) return GM_ERR_bad_argument;
        if (int err = replaceInPlace(body, work, n_faces, faces, surfaces, senses, tolerance, o, tracking))
            return err;
        if (results) results->status = GM_replace_done;
        return GM_ERR_OK;
    }
    // every face of the body, followed through the steps
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> track;
    std::vector<int> tags;
    trackFaces(body, work, track, tags);
    for (int i = 0; i < n_faces; ++i) {
        Handle(Geom_Surface) surf;
        if (int err = surfaceOf(surfaces[i], surf)) return err;
        TopoDS_Shape orig;
        if (int err = shapeOf(faces[i], orig)) return err;
        size_t index = track.size();
        for (size_t k = 0; k < track.size(); ++k)
            if (track[k].first.IsSame(orig)) index = k;
        if (index == track.size() || track[index].second.IsNull()) return statusOf(OpKind::Replace, Failure::Build);
        if (!keepsOutwardSide(TopoDS::Face(track[index].second), surf, senses[i] != 0))
            return statusOf(OpKind::Replace, Failure::BadInput);
        if (replaceByPrism(work, index, surf, senses[i] != 0, track) != GM_ERR_OK &&
            replaceAcrossNeighbours(work, index, surf, senses[i] != 0, track) != GM_ERR_OK)
            if (int err = replaceOne(work, index, surf, senses[i] != 0, track)) return err;
    }
    if (!isValidShape(work)) return statusOf(OpKind::Replace, Failure::Invalid);
    if (int err = commitTracked(body, work, track, tags, tracking)) return err;
    if (results) results->status = GM_replace_done;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_replace_with_sheet(int n_faces, const GM_tag_t* faces, GM_tag_t sheet, const void* options,
                               GM_track_r_t* tracking, GM_replace_r_t* results) {
    GM_GUARD_BEGIN
    if (results) results->status = GM_replace_failed;
    TopoDS_Shape s;
    if (int err = bodyShape(sheet, s)) return err;
    TopExp_Explorer f(s, TopAbs_FACE);
    if (!f.More() || n_faces <= 0 || !faces) return GM_ERR_bad_argument;
    // the surface of the sheet's face, with the sheet's face sense: every
    // face of the sheet must lie on it (a sheet of several surfaces is no
    // one surface to put a face on)
    const TopoDS_Face firstFace = TopoDS::Face(f.Current());
    const Handle(Geom_Surface) firstSurface = BRep_Tool::Surface(firstFace);
    Bnd_Box sheetBox;
    BRepBndLib::Add(s, sheetBox);
    const double onSheet = std::max(Precision::Confusion(), kOnSurface * std::sqrt(sheetBox.SquareExtent()));
    for (TopExp_Explorer g(s, TopAbs_FACE); g.More(); g.Next())
        if (!sameSurface(TopoDS::Face(g.Current()), firstSurface, firstFace.Orientation() != TopAbs_REVERSED, onSheet))
            return statusOf(OpKind::Replace, Failure::BadInput);
    const int sheetFace = tagOf(sheet, f.Current());
    std::vector<GM_tag_t> surfs(n_faces, sheetFace);
    // each face keeps its outward side whichever way the sheet was drawn
    std::vector<char> senses(n_faces, 1);
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape face;
        if (int err = shapeOf(faces[i], face)) return err;
        if (face.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
        senses[static_cast<size_t>(i)] = keepsOutwardSide(TopoDS::Face(face), firstSurface, true) ? 1 : 0;
    }
    return GM_FACE_replace_surfs(n_faces, faces, surfs.data(), senses.data(), 1e-6, options, tracking, results);
    GM_GUARD_END
}

int GM_FACE_change(int n_faces, const GM_tag_t* faces, const int* record_of_face, int n_records,
                   const GM_FACE_change_t* records, double tolerance, const void* options, GM_track_r_t* tracking,
                   GM_TOPOL_local_r_t* report) {
    GM_GUARD_BEGIN
    (void)options;
    if (report) report->status = GM_replace_failed;
    if (int due = 0; failureDue("GM_FACE_change", &due)) return due;
    if (n_faces < 0 || n_records < 0 || !num::tolerance(tolerance)) return GM_ERR_bad_argument;
    if (n_faces == 0) {
        if (report) report->status = GM_replace_done;
        return GM_ERR_OK;
    }
    if (!faces || !record_of_face || !records || n_records == 0) return GM_ERR_bad_argument;
    for (int r = 0; r < n_records; ++r) {
        const GM_FACE_change_t& rec = records[r];
        if (rec.kind == GM_FACE_change_offset_c) {
            if (!num::length(rec.value.distance)) return GM_ERR_bad_argument;
        } else if (rec.kind == GM_FACE_change_transform_c) {
            gp_Trsf t;
            if (int err = transfOf(rec.value.transf, t)) return err;
        } else if (rec.kind != GM_FACE_change_blend_c) {
            return GM_ERR_bad_argument;
        }
    }
    for (int i = 0; i < n_faces; ++i)
        if (record_of_face[i] < 0 || record_of_face[i] >= n_records) return GM_ERR_bad_argument;
    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    TopoDS_Shape work;
    if (int err = bodyShape(body, work)) return err;
    if (!hasSolid(work)) {
        // a sheet: its faces offset together
        if (!hasFace(work)) return GM_ERR_bad_body_type;
        std::vector<TopoDS_Shape> shapes;
        std::vector<double> distances;
        for (int i = 0; i < n_faces; ++i) {
            const GM_FACE_change_t& rec = records[record_of_face[i]];
            if (rec.kind != GM_FACE_change_offset_c) return GM_ERR_bad_body_type;
            TopoDS_Shape f;
            if (int err = shapeOf(faces[i], f)) return err;
            shapes.push_back(f);
            distances.push_back(rec.value.distance);
        }
        if (int err = offsetSheetFaces(body, work, shapes, distances, std::max(tolerance, Precision::Confusion())))
            return err;
        if (report) report->status = GM_replace_done;
        return GM_ERR_OK;
    }
    const int solids = solidCount(work);
    const double tol = std::max(tolerance, Precision::Confusion());
    Bnd_Box box;
    BRepBndLib::Add(work, box);
    const double onSurface = std::max(tol, kOnSurface * std::sqrt(box.SquareExtent()));

    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> track;
    std::vector<int> tags;
    trackFaces(body, work, track, tags);
    // the new surface of each face whose surface changes, first record kept
    std::vector<size_t> which;
    std::vector<Handle(Geom_Surface)> surfs;
    std::vector<bool> senses;
    // the blends to make again, each with its new parameters or none
    std::vector<std::pair<size_t, const GM_FACE_change_blend_t*>> blends;
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape orig;
        if (int err = shapeOf(faces[i], orig)) return err;
        size_t k = track.size();
        for (size_t j = 0; j < track.size(); ++j)
            if (track[j].first.IsSame(orig)) k = j;
        if (k == track.size()) return GM_ERR_bad_argument;
        if (std::find(which.begin(), which.end(), k) != which.end() ||
            std::any_of(blends.begin(), blends.end(), [k](const auto& b) { return b.first == k; }))
            continue;
        const TopoDS_Face f = TopoDS::Face(track[k].first);
        const GM_FACE_change_t& rec = records[record_of_face[i]];
        Handle(Geom_Surface) s;
        if (rec.kind == GM_FACE_change_blend_c) {
            blends.emplace_back(k, static_cast<const GM_FACE_change_blend_t*>(rec.blend));
            continue;
        } else if (rec.kind == GM_FACE_change_offset_c) {
            if (std::abs(rec.value.distance) <= tol) continue;
            s = offsetSurface(f, rec.value.distance, tol);
            if (s.IsNull()) return statusOf(OpKind::Replace, Failure::Invalid);
        } else {
            gp_Trsf t;
            transfOf(rec.value.transf, t);
            if (t.Form() == gp_Identity) continue;
            if (std::abs(t.ScaleFactor() - 1.0) > Precision::Confusion() || t.IsNegative())
                return GM_ERR_bad_argument;  // rigid moves only
            s = Handle(Geom_Surface)::DownCast(BRep_Tool::Surface(f)->Transformed(t));
        }
        const bool sense = f.Orientation() != TopAbs_REVERSED;
        if (sameSurface(f, s, sense, onSurface)) continue;  // moved within its own surface
        which.push_back(k);
        surfs.push_back(s);
        senses.push_back(sense);
    }
    // Blends come out first, so that their walls can change freely, and
    // are made again on the changed walls.
    std::vector<RemadeBlend> remade;
    if (int err = blendsToRemake(work, track, blends, tol, remade)) return err;
    if (!remade.empty() && removeBlends(work, track, remade) != GM_ERR_OK)
        return statusOf(OpKind::Replace, Failure::Build);
    if (!which.empty())
        if (int err = changeFaces(work, track, which, surfs, senses, onSurface)) return err;
    if (!remade.empty()) {
        const int failed = statusOf(OpKind::Replace, Failure::Invalid);
        if (remakeBlends(work, track, remade) != GM_ERR_OK || !isValidShape(work) || solidCount(work) != solids)
            return failed;
        GProp_GProps props;
        BRepGProp::VolumeProperties(work, props);
        if (!(props.Mass() > 0.0)) return failed;
        // the walls stay on their surfaces
        for (const RemadeBlend& b : remade)
            for (size_t w : {b.wallA, b.wallB}) {
                if (b.corner) break;
                if (std::find(which.begin(), which.end(), w) != which.end()) continue;
                const TopoDS_Face was = TopoDS::Face(track[w].first);
                if (!sameSurface(TopoDS::Face(track[w].second), BRep_Tool::Surface(was),
                                 was.Orientation() != TopAbs_REVERSED, onSurface))
                    return failed;
            }
    }
    if (!which.empty() || !remade.empty())
        if (int err = commitTracked(body, work, track, tags, tracking, &which)) return err;
    if (report) report->status = GM_replace_done;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_identify_dependent_blends(int n_faces, const GM_tag_t* faces, int* n_blends, GM_tag_t** blends) {
    GM_GUARD_BEGIN
    if (!n_blends || !blends) return GM_ERR_bad_argument;
    *n_blends = 0;
    *blends = nullptr;
    if (n_faces < 0 || (n_faces > 0 && !faces)) return GM_ERR_bad_argument;
    if (n_faces == 0) return GM_ERR_OK;
    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    TopoDS_Shape work;
    if (int err = bodyShape(body, work)) return err;
    TopTools_IndexedMapOfShape given;
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        if (f.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
        given.Add(f);
    }
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(work, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    TopTools_IndexedMapOfShape found;
    std::vector<int> out;
    auto take = [&](const TopoDS_Face& g) {
        if (given.Contains(g) || found.Contains(g) || !isBlendFace(g, edgeFaces)) return false;
        found.Add(g);
        out.push_back(tagOf(body, g));
        return true;
    };
    for (int i = 1; i <= given.Extent(); ++i) {
        for (const TopoDS_Face& g : smoothNeighbours(TopoDS::Face(given(i)), edgeFaces)) {
            if (!take(g)) continue;
            // its chain: the blends joined to it smoothly, and theirs
            std::vector<TopoDS_Face> chain{g};
            while (!chain.empty()) {
                const TopoDS_Face h = chain.back();
                chain.pop_back();
                for (const TopoDS_Face& next : smoothNeighbours(h, edgeFaces))
                    if (take(next)) chain.push_back(next);
            }
        }
    }
    return handOutVec(out, n_blends, blends);
    GM_GUARD_END
}

}  // extern "C"
