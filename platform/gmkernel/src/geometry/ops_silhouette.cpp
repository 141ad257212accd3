// The parting line of a draw direction on faces (GM_FACE_imprint_silhouette).
// Per face, OCCT's contour finder (Contap_Contour) gives the curves where
// the normal is square to the direction: lines and circles exactly, walked
// lines as points with their surface parameters, fitted in the face's
// parameter plane and made on the surface (a 3-D fit would leave the face's
// area short by the fit's error). Lines along an existing boundary or seam
// add nothing. All curves are imprinted at once by the splitter; seams
// that end up between two pieces of a surface off the parting line are
// merged away.

#include <Adaptor3d_TopolTool.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepLib.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Circle.hxx>
#include <GeomLProp_SLProps.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRepTopAdaptor_TopolTool.hxx>
#include <BRepTools.hxx>
#include <BRepTools_History.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <Contap_Contour.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom2dAPI_PointsToBSpline.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom_Surface.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <BRep_Builder.hxx>
#include <gp_Lin.hxx>
#include <gp_Circ.hxx>
#include <gp_Sphere.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include <gmkernel/gm.h>
#include <gmkernel/gm_silhouette.h>
#include <gmkernel/parting_testkit.h>

#include "numbers.h"
#include "ops_common.h"
#include "test_failures.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

// Below this the sine between a normal and the direction counts as zero:
// an existing seam there lies on the parting line.
constexpr double kSquareSine = 1e-6;
// The slack of a straight parting line beyond its face's box.
constexpr double kLineSlack = 1e-3;
// Parameter points closer than this in the face's parameter plane are one.
constexpr double kUvGap = 1e-12;
// A walked end this close to the face's parameter bounds (a share of their
// span) lies on them.
constexpr double kSnapToBound = 1e-3;

// Whether the curve of an edge lies along an existing edge of the face.
bool alongExistingEdge(const TopoDS_Edge& edge, const TopoDS_Face& face, double tol) {
    double t0 = 0, t1 = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, t0, t1);
    if (c.IsNull()) return false;
    ShapeAnalysis_Curve along;
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        if (BRep_Tool::Degenerated(e)) continue;
        const double slack = std::max(tol, BRep_Tool::Tolerance(e));
        const BRepAdaptor_Curve onFace(e);
        bool on = true;
        for (int i = 1; on && i < 8; ++i) {
            gp_Pnt proj;
            double param = 0;
            on = along.Project(onFace, c->Value(t0 + (t1 - t0) * i / 8.0), slack, proj, param, Standard_False) <=
                 slack;
        }
        if (on) return true;
    }
    return false;
}

// The sine between the face's normal at the middle of the edge and the
// direction; 1 where the face gives no normal.
double normalSineAt(const TopoDS_Edge& edge, const TopoDS_Face& face, const gp_Dir& d) {
    double t0 = 0, t1 = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, t0, t1);
    Handle(Geom_Surface) s = BRep_Tool::Surface(face);
    if (c.IsNull() || s.IsNull()) return 1.0;
    GeomAPI_ProjectPointOnSurf onSurface(c->Value(0.5 * (t0 + t1)), s);
    if (!onSurface.IsDone() || onSurface.NbPoints() == 0) return 1.0;
    double u = 0, v = 0;
    onSurface.LowerDistanceParameters(u, v);
    GeomLProp_SLProps props(s, u, v, 1, 1e-9);
    if (!props.IsNormalDefined()) return 1.0;
    return std::fabs(props.Normal().Dot(d));
}

// A full circle starting where it crosses a seam of the face, so that the
// seam's vertex is the circle's only vertex.
gp_Circ startAtSeam(const gp_Circ& circle, const TopoDS_Face& face, double tol) {
    Handle(Geom_Circle) full = new Geom_Circle(circle);
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        if (BRep_Tool::Degenerated(e) || !BRep_Tool::IsClosed(e, face)) continue;
        double t0 = 0, t1 = 0;
        Handle(Geom_Curve) seam = BRep_Tool::Curve(e, t0, t1);
        if (seam.IsNull()) continue;
        GeomAPI_ExtremaCurveCurve meet(full, seam, 0, 2 * M_PI, t0, t1);
        for (int i = 1; i <= meet.NbExtrema(); ++i) {
            if (meet.Distance(i) > std::max(tol, BRep_Tool::Tolerance(e))) continue;
            gp_Pnt onCircle, onSeam;
            meet.Points(i, onCircle, onSeam);
            const gp_Vec radial(circle.Location(), onCircle);
            if (radial.Magnitude() < tol) continue;
            gp_Circ turned = circle;
            turned.SetPosition(gp_Ax2(circle.Location(), circle.Axis().Direction(), gp_Dir(radial)));
            return turned;
        }
    }
    return circle;
}

// A straight parting line over its face's extent along it.
bool lineEdge(const gp_Lin& line, const TopoDS_Face& face, TopoDS_Edge& out) {
    Bnd_Box box;
    BRepBndLib::Add(face, box);
    if (box.IsVoid()) return false;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < 8; ++i) {
        const gp_Pnt corner(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
        const double t = gp_Vec(line.Location(), corner).Dot(gp_Vec(line.Direction()));
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    const double slack = kLineSlack * std::max(1.0, hi - lo);
    BRepBuilderAPI_MakeEdge mk(line, lo - slack, hi + slack);
    if (!mk.IsDone()) return false;
    out = mk.Edge();
    return true;
}

// A walked parting line: its points' face parameters fitted by a 2-D
// B-spline and the edge made on the surface.
bool walkedEdge(const Contap_Line& line, const TopoDS_Face& face, double tolerance, TopoDS_Edge& out) {
    std::vector<gp_Pnt2d> uv;
    const int n = line.NbPnts();
    for (int i = 1; i <= n; ++i) {
        double u = 0, v = 0;
        line.Point(i).ParametersOnS2(u, v);
        const gp_Pnt2d p(u, v);
        if (!uv.empty() && uv.back().Distance(p) < kUvGap) continue;
        uv.push_back(p);
    }
    if (uv.size() < 2) return false;
    // ends that the walk stopped just short of the face's parameter bounds
    // (a seam it crosses) are put on them
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    const double su = kSnapToBound * (u1 - u0), sv = kSnapToBound * (v1 - v0);
    for (gp_Pnt2d* end : {&uv.front(), &uv.back()}) {
        for (double b : {u0, u1})
            if (std::fabs(end->X() - b) < su) end->SetX(b);
        for (double b : {v0, v1})
            if (std::fabs(end->Y() - b) < sv) end->SetY(b);
    }
    TColgp_Array1OfPnt2d points(1, static_cast<int>(uv.size()));
    for (size_t i = 0; i < uv.size(); ++i) points.SetValue(static_cast<int>(i) + 1, uv[i]);
    const int degree = uv.size() > 3 ? 3 : static_cast<int>(uv.size()) - 1;
    Geom2dAPI_PointsToBSpline fit(points, degree, std::max(degree, 8), GeomAbs_C2, tolerance);
    if (!fit.IsDone()) return false;
    Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    const Handle(Geom2d_Curve) uvCurve(fit.Curve());
    BRepBuilderAPI_MakeEdge mk(uvCurve, surface);
    if (!mk.IsDone()) return false;
    TopoDS_Edge e = mk.Edge();
    BRepLib::BuildCurves3d(e);
    double t0 = 0, t1 = 0;
    if (BRep_Tool::Curve(e, t0, t1).IsNull()) return false;
    out = e;
    return true;
}

// Whether the face's normal points to both sides of the direction inside
// the face (sampled on a grid of its parameter box, points outside the face
// left out).
bool crossesSquare(const TopoDS_Face& face, const gp_Dir& d) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    BRepTopAdaptor_FClass2d inside(face, 1e-9);
    Handle(Geom_Surface) s = BRep_Tool::Surface(face);
    double lo = 1.0, hi = -1.0;
    constexpr int kGrid = 12;
    for (int i = 0; i <= kGrid; ++i)
        for (int j = 0; j <= kGrid; ++j) {
            const gp_Pnt2d uv(u0 + (u1 - u0) * i / kGrid, v0 + (v1 - v0) * j / kGrid);
            if (inside.Perform(uv) == TopAbs_OUT) continue;
            GeomLProp_SLProps props(s, uv.X(), uv.Y(), 1, 1e-9);
            if (!props.IsNormalDefined()) continue;
            const double c = props.Normal().Dot(d);
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
    return lo < -kSquareSine && hi > kSquareSine;
}

// The parting lines of one face.
int partingEdgesOf(const TopoDS_Face& face, const gp_Dir& d, double tolerance, std::vector<TopoDS_Edge>& out) {
    Handle(BRepAdaptor_Surface) surface = new BRepAdaptor_Surface(face);
    if (surface->GetType() == GeomAbs_Plane) return GM_ERR_OK;
    const double faceTol = std::max(BRep_Tool::Tolerance(face), 1e-7);
    if (surface->GetType() == GeomAbs_Sphere) {
        // the great circle square to the direction, whichever way the
        // sphere's poles and seam lie
        const gp_Sphere sphere = surface->Sphere();
        const gp_Circ circle(gp_Ax2(sphere.Location(), d), sphere.Radius());
        BRepBuilderAPI_MakeEdge mk(startAtSeam(circle, face, faceTol));
        if (!mk.IsDone()) return statusOf(OpKind::Imprint, Failure::Build);
        if (!alongExistingEdge(mk.Edge(), face, faceTol)) out.push_back(mk.Edge());
        return GM_ERR_OK;
    }
    Handle(Adaptor3d_TopolTool) domain = new BRepTopAdaptor_TopolTool(surface);
    Contap_Contour contour{gp_Vec(d)};
    contour.Perform(surface, domain);
    if (!contour.IsDone()) return statusOf(OpKind::Imprint, Failure::Intersection);
    const size_t before = out.size();
    if (contour.IsEmpty()) return crossesSquare(face, d) ? statusOf(OpKind::Imprint, Failure::Intersection) : 0;
    for (int i = 1; i <= contour.NbLines(); ++i) {
        const Contap_Line& line = contour.Line(i);
        TopoDS_Edge edge;
        switch (line.TypeContour()) {
        case Contap_Lin:
            if (!lineEdge(line.Line(), face, edge)) continue;
            break;
        case Contap_Circle: {
            BRepBuilderAPI_MakeEdge mk(startAtSeam(line.Circle(), face, faceTol));
            if (!mk.IsDone()) continue;
            edge = mk.Edge();
            break;
        }
        case Contap_Walking:
            if (!walkedEdge(line, face, std::max(tolerance, 1e-7), edge)) continue;
            break;
        case Contap_Restriction:
        default:
            // along a boundary or seam: nothing new to imprint
            continue;
        }
        BRepAdaptor_Curve c(edge);
        if (GCPnts_AbscissaPoint::Length(c) < std::max(tolerance, 1e-9)) continue;
        if (alongExistingEdge(edge, face, faceTol)) continue;
        out.push_back(edge);
    }
    // No line, or only lines along edges it has: where the normal still
    // turns from one side of the direction to the other inside the face,
    // the finder missed the line, and the face cannot be split soundly.
    bool along = false;
    for (int i = 1; i <= contour.NbLines(); ++i) along = along || contour.Line(i).TypeContour() == Contap_Restriction;
    if (out.size() == before && !along && crossesSquare(face, d)) return statusOf(OpKind::Imprint, Failure::Intersection);
    return GM_ERR_OK;
}

// A split that changed a face outside the chosen ones.
constexpr int kTouchedOther = -1;

// The body's shape split by the tool edges; kTouchedOther when a face that
// was not chosen would be split too.
int splitByTools(const TopoDS_Shape& shape, const std::vector<TopoDS_Edge>& tools, const TopTools_MapOfShape& chosen,
                 BRepAlgoAPI_Splitter& split, TopoDS_Shape& result) {
    TopoDS_Compound toolShape;
    BRep_Builder builder;
    builder.MakeCompound(toolShape);
    for (const TopoDS_Edge& e : tools) builder.Add(toolShape, e);
    TopTools_ListOfShape args, toolList;
    args.Append(shape);
    toolList.Append(toolShape);
    split.SetArguments(args);
    split.SetTools(toolList);
    split.SetNonDestructive(Standard_True);
    split.Build();
    if (split.HasErrors() || !split.IsDone()) return statusOf(OpKind::Imprint, Failure::Intersection);
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next())
        if (!chosen.Contains(x.Current()) && split.Modified(x.Current()).Extent() > 1) return kTouchedOther;
    result = split.Shape();
    if (result.ShapeType() == TopAbs_COMPOUND && shape.ShapeType() != TopAbs_COMPOUND) {
        TopoDS_Iterator it(result);
        if (it.More()) {
            TopoDS_Shape only = it.Value();
            it.Next();
            if (!it.More()) result = only;
        }
    }
    return GM_ERR_OK;
}

int splitAtParting(int n, const GM_tag_t* faces, const gp_Dir& d, double tolerance, std::vector<int>& partingTags) {
    int body = 0;
    if (int err = facesOfOneBody(n, faces, &body)) return err;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;

    // the curves, and the seams of the faces to split
    std::vector<TopoDS_Edge> tools;
    std::vector<TopoDS_Face> toolFaces;  // the face each tool belongs to
    TopTools_IndexedMapOfShape seams;
    TopTools_MapOfShape chosen;
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape fs;
        if (int err = shapeOf(faces[i], fs)) return err;
        const TopoDS_Face face = TopoDS::Face(fs);
        chosen.Add(face);
        if (BRepAdaptor_Surface(face).GetType() == GeomAbs_Plane) continue;
        const size_t before = tools.size();
        if (int err = partingEdgesOf(face, d, tolerance, tools)) return err;
        toolFaces.resize(tools.size(), face);
        if (tools.size() == before) continue;
        for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next())
            if (BRep_Tool::IsClosed(TopoDS::Edge(x.Current()), face)) seams.Add(x.Current());
    }
    if (tools.empty()) {
        // no new line: a seam on the parting line already bounds two faces
        return GM_ERR_OK;
    }

    BRepAlgoAPI_Splitter split, trimmedSplit;
    BRepAlgoAPI_Splitter* used = &split;
    TopoDS_Shape result;
    if (int err = splitByTools(shape, tools, chosen, split, result)) {
        if (err != kTouchedOther) return err;
        // A line or circle also lies on faces that were not chosen (another
        // face of the same surface): each is cut down to its own face first.
        std::vector<TopoDS_Edge> trimmed;
        for (size_t i = 0; i < tools.size(); ++i) {
            BRepAlgoAPI_Common common;
            TopTools_ListOfShape args, withFace;
            args.Append(tools[i]);
            withFace.Append(toolFaces[i]);
            common.SetArguments(args);
            common.SetTools(withFace);
            common.SetNonDestructive(Standard_True);  // the face is the body's own
            common.Build();
            if (!common.IsDone() || common.HasErrors()) return statusOf(OpKind::Imprint, Failure::Intersection);
            for (TopExp_Explorer x(common.Shape(), TopAbs_EDGE); x.More(); x.Next())
                trimmed.push_back(TopoDS::Edge(x.Current()));
        }
        if (trimmed.empty()) return GM_ERR_OK;
        tools.swap(trimmed);
        used = &trimmedSplit;
        if (int again = splitByTools(shape, tools, chosen, trimmedSplit, result))
            return again == kTouchedOther ? statusOf(OpKind::Imprint, Failure::Intersection) : again;
    }
    Handle(BRepTools_History) history = new BRepTools_History(*used->History());

    TopTools_IndexedMapOfShape resultEdges;
    TopExp::MapShapes(result, TopAbs_EDGE, resultEdges);
    TopTools_IndexedMapOfShape oldEdges;
    TopExp::MapShapes(shape, TopAbs_EDGE, oldEdges);
    std::vector<TopoDS_Shape> fresh;
    for (const TopoDS_Edge& e : tools) {
        std::vector<TopoDS_Shape> images;
        imagesOf(history, e, resultEdges, images);
        for (const TopoDS_Shape& im : images)
            if (!oldEdges.Contains(im) && std::find_if(fresh.begin(), fresh.end(), [&](const TopoDS_Shape& f) {
                                              return f.IsSame(im);
                                          }) == fresh.end())
                fresh.push_back(im);
    }

    // former seams now between two faces: kept on the parting line, merged
    // away elsewhere
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndUniqueAncestors(result, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    std::vector<TopoDS_Shape> seamsOnLine;
    TopTools_MapOfShape seamsToMerge;
    for (int i = 1; i <= seams.Extent(); ++i) {
        std::vector<TopoDS_Shape> images;
        imagesOf(history, seams(i), resultEdges, images);
        for (const TopoDS_Shape& im : images) {
            const int k = edgeFaces.FindIndex(im);

            if (k == 0 || edgeFaces(k).Extent() != 2) continue;
            const TopoDS_Face f0 = TopoDS::Face(edgeFaces(k).First());
            const TopoDS_Face f1 = TopoDS::Face(edgeFaces(k).Last());
            if (f0.IsSame(f1)) continue;
            if (normalSineAt(TopoDS::Edge(im), f0, d) < kSquareSine)
                seamsOnLine.push_back(im);
            else
                seamsToMerge.Add(im);
        }
    }
    if (!seamsToMerge.IsEmpty()) {
        ShapeUpgrade_UnifySameDomain unify(result, Standard_False, Standard_True, Standard_False);
        unify.AllowInternalEdges(Standard_False);
        TopTools_MapOfShape keep;
        for (int i = 1; i <= resultEdges.Extent(); ++i)
            if (!seamsToMerge.Contains(resultEdges(i))) keep.Add(resultEdges(i));
        unify.KeepShapes(keep);
        unify.Build();
        const TopoDS_Shape merged = unify.Shape();
        if (merged.IsNull()) return statusOf(OpKind::Imprint, Failure::Build);
        history->Merge(unify.History());
        std::vector<TopoDS_Shape> kept;
        TopTools_IndexedMapOfShape mergedEdges;
        TopExp::MapShapes(merged, TopAbs_EDGE, mergedEdges);
        auto follow = [&](std::vector<TopoDS_Shape>& list) {
            std::vector<TopoDS_Shape> next;
            for (const TopoDS_Shape& s : list) {
                std::vector<TopoDS_Shape> images;
                imagesOf(unify.History(), s, mergedEdges, images);
                next.insert(next.end(), images.begin(), images.end());
            }
            list.swap(next);
        };
        follow(fresh);
        follow(seamsOnLine);
        result = merged;
    }
    // Lines were found but none became an edge between two faces: the split
    // did not happen, which is no success.
    if (fresh.empty() && seamsOnLine.empty()) return statusOf(OpKind::Imprint, Failure::Intersection);
    // Every parting edge lies between two faces; one left inside a face (the
    // splitter could not close it into a loop) leaves the face unsplit.
    {
        TopTools_IndexedDataMapOfShapeListOfShape finalFaces;
        TopExp::MapShapesAndUniqueAncestors(result, TopAbs_EDGE, TopAbs_FACE, finalFaces);
        for (const TopoDS_Shape& e : fresh) {
            const int k = finalFaces.FindIndex(e);
            if (k == 0 || finalFaces(k).Extent() != 2) return statusOf(OpKind::Imprint, Failure::Intersection);
        }
    }
    if (!isValidShape(result)) return statusOf(OpKind::Imprint, Failure::Invalid);
    // A seam on the line keeps the two pieces' pcurves of one surface (OCCT
    // still calls it closed there): the body keeps it as an edge of the model.
    std::vector<TopoDS_Shape> keptBefore = find(body)->keptSeams;
    for (const TopoDS_Shape& e : seamsOnLine) mut(body)->keptSeams.push_back(e);
    if (int err = setBodyShape(body, result, history)) {
        mut(body)->keptSeams = keptBefore;
        return err;
    }
    for (const auto* list : {&fresh, &seamsOnLine})
        for (const TopoDS_Shape& e : *list) {
            const int tag = tagOf(body, e);
            if (tag && std::find(partingTags.begin(), partingTags.end(), tag) == partingTags.end())
                partingTags.push_back(tag);
        }
    return GM_ERR_OK;
}

}  // namespace
}  // namespace gmk::ops

extern "C" int GM_FACE_imprint_silhouette(int n_faces, const GM_tag_t* faces, GM_vector_t direction, double angle,
                                          double tolerance, int* n_edges, GM_tag_t** edges) {
    using namespace gmk;
    if (!n_edges || !edges) return GM_ERR_bad_argument;
    *n_edges = 0;
    *edges = nullptr;
    if (n_faces < 0 || (n_faces > 0 && !faces)) return GM_ERR_bad_argument;
    if (!num::direction(direction) || !num::angle(angle) || angle != 0.0) return GM_ERR_bad_argument;
    if (!num::tolerance(tolerance) || tolerance <= 0) return GM_ERR_bad_argument;
    int code = 0;
    if (failureDue("GM_FACE_imprint_silhouette", &code)) return code;
    if (n_faces == 0) return GM_ERR_OK;
    GM_GUARD_BEGIN
    const gp_Dir d(direction.coord[0], direction.coord[1], direction.coord[2]);
    std::vector<int> tags;
    if (int err = ops::splitAtParting(n_faces, faces, d, tolerance, tags)) return err;
    return handOutVec(tags, n_edges, edges);
    GM_GUARD_END
}

// The same work straight on OCCT's shapes, for the benchmarks: the contour
// lines of every non-planar face of the body, one split, the former seams
// off the line merged, and (check) BRepCheck_Analyzer on the result; the
// body is not changed.
int gmk::hooks::raw_parting_split(GM_tag_t body, GM_vector_t direction, GM_logical_t check, int* n_faces) {
    using namespace gmk;
    using namespace gmk::ops;
    if (!n_faces || !num::direction(direction)) return GM_ERR_bad_argument;
    *n_faces = 0;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    const gp_Dir d(direction.coord[0], direction.coord[1], direction.coord[2]);
    TopoDS_Compound tools;
    BRep_Builder builder;
    builder.MakeCompound(tools);
    TopTools_IndexedMapOfShape seams;
    bool any = false;
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face face = TopoDS::Face(x.Current());
        std::vector<TopoDS_Edge> edges;
        if (int err = partingEdgesOf(face, d, 1e-8, edges)) return err;
        for (const TopoDS_Edge& e : edges) builder.Add(tools, e);
        if (edges.empty()) continue;
        any = true;
        for (TopExp_Explorer y(face, TopAbs_EDGE); y.More(); y.Next())
            if (BRep_Tool::IsClosed(TopoDS::Edge(y.Current()), face)) seams.Add(y.Current());
    }
    TopoDS_Shape result = shape;
    if (any) {
        TopTools_ListOfShape args, toolList;
        args.Append(shape);
        toolList.Append(tools);
        BRepAlgoAPI_Splitter split;
        split.SetArguments(args);
        split.SetTools(toolList);
        split.SetNonDestructive(Standard_True);
        split.Build();
        if (split.HasErrors()) return GM_ERR_general;
        result = split.Shape();
        TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
        TopExp::MapShapesAndUniqueAncestors(result, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
        TopTools_MapOfShape merge;
        for (int i = 1; i <= seams.Extent(); ++i)
            for (const TopoDS_Shape& im : split.Modified(seams(i))) {
                const int k = edgeFaces.FindIndex(im);
                if (k && edgeFaces(k).Extent() == 2 &&
                    normalSineAt(TopoDS::Edge(im), TopoDS::Face(edgeFaces(k).First()), d) >= kSquareSine)
                    merge.Add(im);
            }
        if (!merge.IsEmpty()) {
            ShapeUpgrade_UnifySameDomain unify(result, Standard_False, Standard_True, Standard_False);
            TopTools_MapOfShape keep;
            for (int i = 1; i <= edgeFaces.Extent(); ++i)
                if (!merge.Contains(edgeFaces.FindKey(i))) keep.Add(edgeFaces.FindKey(i));
            unify.KeepShapes(keep);
            unify.Build();
            result = unify.Shape();
        }
    }
    if (check && !BRepCheck_Analyzer(result).IsValid()) return GM_ERR_general;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
