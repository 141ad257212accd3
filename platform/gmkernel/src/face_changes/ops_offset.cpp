// Offsets of bodies (BRepOffsetAPI_MakeOffsetShape); faces keep their tags
// through the offset's images.

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffset_MakeSimpleOffset.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>

#include <algorithm>
#include <functional>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <Precision.hxx>
#include <gp_Pnt2d.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include "gmkernel/gm_thicken.h"
#include "ops_common.h"
#include "test_failures.h"
#include "numbers.h"
#include "tolerance_apart.h"
#include "topology.h"

namespace {

// The outward normal of a face at (u, v), its orientation applied; false
// where the surface has no normal.
bool orientedFaceNormal(const TopoDS_Face& face, double u, double v, gp_Pnt& point, gp_Dir& normal) {
    BRepAdaptor_Surface surface(face);
    BRepLProp_SLProps props(surface, u, v, 1, Precision::Confusion());
    if (!props.IsNormalDefined()) return false;
    point = props.Value();
    normal = props.Normal();
    if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
    return true;
}

constexpr int kOffsetSamplesPerDirection = 3;

// Whether the image face really is the source face offset by the distance:
// for sample points p inside the source face, q = p + d n lies on the
// image's surface, the image's normal at q points along n, and q is |d| from
// the source's surface (an offset past a radius turns the face inside out
// onto the far side: there q is nearer the source than |d|). A face that
// collapses has no area and fails at once.
bool offsetImageTrue(const TopoDS_Face& source, const TopoDS_Face& image, double distance, double tolerance) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(image, props);
    const double allowed = std::max(10.0 * tolerance, 1e-7 + 1e-6 * std::abs(distance));
    if (props.Mass() <= allowed * allowed) return false;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(source, u0, u1, v0, v1);
    Handle(Geom_Surface) sourceSurface = BRep_Tool::Surface(source);
    Handle(Geom_Surface) imageSurface = BRep_Tool::Surface(image);
    if (sourceSurface.IsNull() || imageSurface.IsNull()) return false;
    int checked = 0;
    for (int i = 1; i <= kOffsetSamplesPerDirection; ++i) {
        for (int j = 1; j <= kOffsetSamplesPerDirection; ++j) {
            const double u = u0 + (u1 - u0) * i / (kOffsetSamplesPerDirection + 1);
            const double v = v0 + (v1 - v0) * j / (kOffsetSamplesPerDirection + 1);
            BRepClass_FaceClassifier inside(source, gp_Pnt2d(u, v), Precision::Confusion());
            if (inside.State() != TopAbs_IN) continue;
            gp_Pnt p;
            gp_Dir n;
            if (!orientedFaceNormal(source, u, v, p, n)) continue;
            const gp_Pnt q = p.Translated(gp_Vec(n) * distance);
            GeomAPI_ProjectPointOnSurf onImage(q, imageSurface);
            if (!onImage.IsDone() || onImage.NbPoints() == 0 || onImage.LowerDistance() > allowed) return false;
            double iu = 0, iv = 0;
            onImage.LowerDistanceParameters(iu, iv);
            gp_Pnt at;
            gp_Dir imageNormal;
            if (!orientedFaceNormal(image, iu, iv, at, imageNormal)) return false;
            if (imageNormal.Dot(n) <= 0.0) return false;
            GeomAPI_ProjectPointOnSurf back(q, sourceSurface);
            if (!back.IsDone() || back.NbPoints() == 0) return false;
            if (std::abs(back.LowerDistance() - std::abs(distance)) > allowed) return false;
            ++checked;
        }
    }
    return checked > 0;
}

// The middle point of an edge.
gp_Pnt edgeMiddle(const TopoDS_Edge& edge) {
    BRepAdaptor_Curve curve(edge);
    return curve.Value(0.5 * (curve.FirstParameter() + curve.LastParameter()));
}

// The distinct faces of the shape around each of its edges.
std::vector<TopoDS_Shape> facesAround(const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces,
                                      const TopoDS_Shape& edge) {
    std::vector<TopoDS_Shape> out;
    const int at = edgeFaces.FindIndex(edge);
    if (at == 0) return out;
    for (TopTools_ListOfShape::Iterator it(edgeFaces(at)); it.More(); it.Next())
        if (std::none_of(out.begin(), out.end(), [&](const TopoDS_Shape& f) { return f.IsSame(it.Value()); }))
            out.push_back(it.Value());
    return out;
}

// Edges follow their faces through an offset: an edge between two faces
// goes to the one edge the faces' images share; an edge that bounds one
// face only (a free edge or a seam) goes to the edge of the same kind of
// that face's image lying nearest to where the offset takes its middle.
// Each image is taken once; an edge without a clear image is left out (it
// gets a new tag).
void offsetEdgeImages(const TopoDS_Shape& source, const TopoDS_Shape& result,
                      const std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& faceImages, double distance,
                      std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& edgeImages) {
    TopTools_IndexedDataMapOfShapeListOfShape sourceEdgeFaces, resultEdgeFaces;
    TopExp::MapShapesAndAncestors(source, TopAbs_EDGE, TopAbs_FACE, sourceEdgeFaces);
    TopExp::MapShapesAndAncestors(result, TopAbs_EDGE, TopAbs_FACE, resultEdgeFaces);
    const auto imageOf = [&](const TopoDS_Shape& face) -> TopoDS_Shape {
        for (const auto& [from, to] : faceImages)
            if (from.IsSame(face)) return to;
        return TopoDS_Shape();
    };
    TopTools_IndexedMapOfShape taken;
    for (int k = 1; k <= sourceEdgeFaces.Extent(); ++k) {
        const TopoDS_Edge& edge = TopoDS::Edge(sourceEdgeFaces.FindKey(k));
        if (BRep_Tool::Degenerated(edge)) continue;
        const std::vector<TopoDS_Shape> faces = facesAround(sourceEdgeFaces, edge);
        if (faces.empty() || faces.size() > 2) continue;
        std::vector<TopoDS_Shape> images;
        for (const TopoDS_Shape& f : faces) images.push_back(imageOf(f));
        if (std::any_of(images.begin(), images.end(), [](const TopoDS_Shape& s) { return s.IsNull(); })) continue;
        const bool seam = faces.size() == 1 && BRep_Tool::IsClosed(edge, TopoDS::Face(faces.front()));
        // candidates: edges of the first image around exactly the images
        std::vector<TopoDS_Shape> candidates;
        for (TopExp_Explorer e(images.front(), TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Shape& c = e.Current();
            if (taken.Contains(c) || BRep_Tool::Degenerated(TopoDS::Edge(c))) continue;
            if (std::any_of(candidates.begin(), candidates.end(), [&](const TopoDS_Shape& o) { return o.IsSame(c); }))
                continue;
            const std::vector<TopoDS_Shape> around = facesAround(resultEdgeFaces, c);
            if (around.size() != images.size()) continue;
            bool same = true;
            for (const TopoDS_Shape& img : images)
                same = same && std::any_of(around.begin(), around.end(), [&](const TopoDS_Shape& a) { return a.IsSame(img); });
            if (!same) continue;
            if (seam != (faces.size() == 1 && BRep_Tool::IsClosed(TopoDS::Edge(c), TopoDS::Face(images.front()))))
                continue;
            candidates.push_back(c);
        }
        if (candidates.empty()) continue;
        TopoDS_Shape image = candidates.front();
        if (candidates.size() > 1) {
            // where the offset takes the edge's middle
            gp_Pnt middle = edgeMiddle(edge);
            gp_Vec along;
            for (const TopoDS_Shape& f : faces) along += gmk::ops::normalNear(TopoDS::Face(f), middle);
            if (along.Magnitude() > gp::Resolution()) middle.Translate(along.Normalized() * distance);
            double nearest = Precision::Infinite();
            for (const TopoDS_Shape& c : candidates) {
                const double d = edgeMiddle(TopoDS::Edge(c)).Distance(middle);
                if (d < nearest) nearest = d, image = c;
            }
        }
        taken.Add(image);
        edgeImages.emplace_back(edge, image);
    }
}

}  // namespace

using namespace gmk;
using namespace gmk::ops;

extern "C" int GM_BODY_offset_2(GM_tag_t body, double distance, double tolerance, const void* options,
                                GM_track_r_t* tracking, GM_TOPOL_local_r_t* report) {
    GM_GUARD_BEGIN
    (void)options;
    if (report) report->status = GM_replace_failed;
    if (!num::length(distance) || !num::tolerance(tolerance)) return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (!hasFace(shape)) return GM_ERR_bad_body_type;
    if (std::abs(distance) <= 1e-12) {
        if (report) report->status = GM_replace_done;
        return GM_ERR_OK;
    }
    const double tol = tolerance > Precision::Confusion() ? tolerance : 1e-5;
    BRepOffsetAPI_MakeOffsetShape offset;
    offset.PerformByJoin(loneSolid(shape), distance, tol, BRepOffset_Skin, Standard_False, Standard_False,
                         GeomAbs_Intersection);
    if (!offset.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
    TopoDS_Shape result = offset.Shape();
    // a solid body stays as many solids (never the shells around them)
    if (solidCount(result) != solidCount(shape)) return statusOf(OpKind::Sweep, Failure::Build);
    // a single shell or solid stands for itself
    std::vector<TopoDS_Shape> parts;
    for (TopExp_Explorer e(result, hasSolid(shape) ? TopAbs_SOLID : TopAbs_SHELL); e.More(); e.Next())
        parts.push_back(e.Current());
    if (parts.size() == 1) result = parts.front();
    if (!isValidShape(result)) return statusOf(OpKind::Sweep, Failure::Invalid);

    TopTools_IndexedMapOfShape resultFaces, oldFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::vector<int> oldTags;
    subTags(body, shape, TopAbs_FACE, oldFaces, oldTags);
    Handle(BRepTools_History) history = new BRepTools_History;
    std::vector<std::pair<int, TopoDS_Shape>> moved;
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> faceImages;
    for (int k = 1; k <= oldFaces.Extent(); ++k) {
        const TopoDS_Shape& f = oldFaces(k);
        TopoDS_Shape image;
        for (TopTools_ListOfShape::Iterator it(offset.Modified(f)); it.More() && image.IsNull(); it.Next())
            if (resultFaces.Contains(it.Value())) image = it.Value();
        for (TopTools_ListOfShape::Iterator it(offset.Generated(f)); it.More() && image.IsNull(); it.Next())
            if (resultFaces.Contains(it.Value())) image = it.Value();
        if (image.IsNull()) {
            // a sheet keeps every face; a solid may lose one the others cover
            if (!hasSolid(shape)) return statusOf(OpKind::Sweep, Failure::Build);
            continue;
        }
        if (!offsetImageTrue(TopoDS::Face(f), TopoDS::Face(image), distance, tol))
            return statusOf(OpKind::Sweep, Failure::Build);
        if (!image.IsSame(f)) history->AddModified(f, image);
        moved.emplace_back(oldTags[k - 1], image);
        faceImages.emplace_back(f, image);
    }
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> edgeImages;
    offsetEdgeImages(shape, result, faceImages, distance, edgeImages);
    for (const auto& [edge, image] : edgeImages)
        if (!image.IsSame(edge)) history->AddModified(edge, image);
    if (int err = setBodyShape(body, result, history)) return err;
    TrackBuilder tb;
    for (const auto& [tag, image] : moved) tb.add(GM_track_modified, GM_CLASS_face, {tag}, {tagOf(body, image)});
    if (int err = tb.handOutTo(tracking)) return err;
    if (report) report->status = GM_replace_done;
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_BODY_offset(GM_tag_t body, double distance, double tolerance, GM_logical_t check) {
    (void)check;  // the images are always checked
    GM_TOPOL_local_r_t report{};
    const int err = GM_BODY_offset_2(body, distance, tolerance, nullptr, nullptr, &report);
    if (err) return err;
    return report.status == GM_replace_failed ? statusOf(OpKind::Sweep, Failure::Build) : GM_ERR_OK;
}

// ---- thickening of sheets --------------------------------------------------------

namespace {

// The one shell (or single face) of a sheet body; null when the body holds
// several pieces.
TopoDS_Shape sheetPiece(const TopoDS_Shape& shape) {
    TopoDS_Shape piece;
    int shells = 0;
    for (TopExp_Explorer e(shape, TopAbs_SHELL); e.More(); e.Next()) {
        piece = e.Current();
        ++shells;
    }
    if (shells == 1) {
        TopTools_IndexedMapOfShape all, inShell;
        TopExp::MapShapes(shape, TopAbs_FACE, all);
        TopExp::MapShapes(piece, TopAbs_FACE, inShell);
        return all.Extent() == inShell.Extent() ? piece : TopoDS_Shape();
    }
    if (shells > 1) return TopoDS_Shape();
    int faces = 0;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        piece = e.Current();
        ++faces;
    }
    return faces == 1 ? piece : TopoDS_Shape();
}

// Whether every edge two faces of the sheet share is smooth.
bool meetsSmoothly(const TopoDS_Shape& sheet) {
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(sheet, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        const TopTools_ListOfShape& faces = edgeFaces(k);
        if (faces.Extent() < 2) continue;
        const TopoDS_Face a = TopoDS::Face(faces.First()), b = TopoDS::Face(faces.Last());
        if (a.IsSame(b)) continue;  // a seam
        if (!smoothAlong(TopoDS::Edge(edgeFaces.FindKey(k)), a, b)) return false;
    }
    return true;
}


// ---- the general construction --------------------------------------------------

constexpr int kDimensionFace = 2;
constexpr int kDimensionEdge = 1;
constexpr int kDimensionVertex = 0;
// How close to opposite the normals on the two sides of an edge are where
// a sheet folds right back on itself.
constexpr double kFoldCosine = 1e-6;

int dimensionOf(const TopoDS_Shape& s) {
    switch (s.ShapeType()) {
    case TopAbs_FACE: return kDimensionFace;
    case TopAbs_EDGE: return kDimensionEdge;
    default: return kDimensionVertex;
    }
}

// What the general thickening made: the solid, the history that carries
// the sheet's entities to the cap they end on, and each new face with the
// sheet entity (on that cap) it grew from.
struct ThickenedSheet {
    TopoDS_Shape solid;
    Handle(BRepTools_History) history = new BRepTools_History;
    TopTools_IndexedMapOfShape base;  // faces, edges, vertices of the sheet where it ends
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> made;  // base entity, new face
    // Each new edge and vertex with the base entity it derives from.
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> derived;
};

// The base entities a new face grew from and, for each new edge and
// vertex, the one base entity every face around it grew from or lies on
// (the highest of their common faces, edges and vertices).
void deriveSources(const TopoDS_Shape& solid, ThickenedSheet& t) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(solid, TopAbs_FACE, faces);
    std::vector<TopTools_IndexedMapOfShape> closures(static_cast<size_t>(faces.Extent()));
    for (int k = 1; k <= faces.Extent(); ++k) {
        TopTools_IndexedMapOfShape& c = closures[static_cast<size_t>(k - 1)];
        const TopoDS_Shape& f = faces(k);
        if (t.base.Contains(f)) {
            TopExp::MapShapes(f, c);
            continue;
        }
        for (const auto& [source, face] : t.made)
            if (face.IsSame(f)) {
                TopTools_IndexedMapOfShape one;
                TopExp::MapShapes(source, one);
                for (int i = 1; i <= one.Extent(); ++i) c.Add(one(i));
            }
    }
    for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedDataMapOfShapeListOfShape around;
        TopExp::MapShapesAndAncestors(solid, type, TopAbs_FACE, around);
        for (int k = 1; k <= around.Extent(); ++k) {
            const TopoDS_Shape& entity = around.FindKey(k);
            if (t.base.Contains(entity)) continue;
            std::vector<TopoDS_Shape> common;
            bool first = true;
            for (TopTools_ListOfShape::Iterator it(around(k)); it.More(); it.Next()) {
                const TopTools_IndexedMapOfShape& c = closures[static_cast<size_t>(faces.FindIndex(it.Value()) - 1)];
                if (first) {
                    for (int i = 1; i <= c.Extent(); ++i)
                        if (t.base.Contains(c(i))) common.push_back(c(i));
                    first = false;
                } else {
                    std::erase_if(common, [&](const TopoDS_Shape& s) { return !c.Contains(s); });
                }
            }
            int best = -1, atBest = 0;
            TopoDS_Shape source;
            for (const TopoDS_Shape& s : common) {
                const int d = dimensionOf(s);
                if (d > best) {
                    best = d;
                    atBest = 0;
                    source = s;
                }
                if (d == best) ++atBest;
            }
            if (atBest == 1) t.derived.emplace_back(source, entity);
        }
    }
}

// The solid between the sheet and its offset. With moveFirst (or both
// distances) the sheet is first moved by front, so that its entities end
// on the front cap; otherwise the sheet stays where it is and the offset
// goes to whichever side has a distance. Failures are the kernel's codes;
// nothing of the model is touched here.
int thickenGeneral(const TopoDS_Shape& sheet, double front, double back, double tol, bool moveFirst,
                   ThickenedSheet& t) {
    ToleranceGuard guard(sheet);
    TopoDS_Shape base = sheet;
    double distance = front > 0.0 ? front : -back;
    if (front > 0.0 && (moveFirst || back > 0.0)) {
        BRepOffsetAPI_MakeOffsetShape shift;
        shift.PerformByJoin(sheet, front, tol, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection);
        if (!shift.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
        base = shift.Shape();
        TopTools_IndexedMapOfShape moved;
        TopExp::MapShapes(base, moved);
        for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX})
            for (TopExp_Explorer e(sheet, type); e.More(); e.Next()) {
                TopoDS_Shape image;
                for (TopTools_ListOfShape::Iterator it(shift.Modified(e.Current())); it.More() && image.IsNull();
                     it.Next())
                    if (moved.Contains(it.Value())) image = it.Value();
                for (TopTools_ListOfShape::Iterator it(shift.Generated(e.Current())); it.More() && image.IsNull();
                     it.Next())
                    if (moved.Contains(it.Value())) image = it.Value();
                if (image.IsNull()) {
                    if (type == TopAbs_FACE) return statusOf(OpKind::Sweep, Failure::Build);
                    continue;
                }
                if (type == TopAbs_FACE && !offsetImageTrue(TopoDS::Face(e.Current()), TopoDS::Face(image), front, tol))
                    return statusOf(OpKind::Sweep, Failure::Build);
                if (!image.IsSame(e.Current())) t.history->AddModified(e.Current(), image);
            }
        distance = -(front + back);
    }
    TopExp::MapShapes(base, TopAbs_FACE, t.base);
    TopExp::MapShapes(base, TopAbs_EDGE, t.base);
    TopExp::MapShapes(base, TopAbs_VERTEX, t.base);

    BRepOffset_MakeOffset maker;
    maker.Initialize(base, distance, tol, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection,
                     Standard_True);
    maker.MakeOffsetShape();
    if (!maker.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
    TopoDS_Shape result = maker.Shape();
    if (solidCount(result) != 1) return statusOf(OpKind::Sweep, Failure::Build);
    // The solid as made (what the maker's history speaks of) and as fixed:
    // itself, or a copy should the sheet's own topology need another
    // tolerance.
    const TopoDS_Shape made = loneSolid(result);
    Handle(BRepTools_History) copied;
    result = guard.fix(made, tol, copied);
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props);
    if (!(props.Mass() > 0.0)) return statusOf(OpKind::Sweep, Failure::Build);
    if (!isValidShape(result) || selfInterferes(result)) return statusOf(OpKind::Sweep, Failure::Invalid);

    // The sheet is one cap, whole; each of its faces has its offset cap
    // at the distance.
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(made, TopAbs_FACE, resultFaces);
    TopTools_IndexedMapOfShape caps;
    for (int k = 1; k <= t.base.Extent(); ++k) {
        const TopoDS_Shape& f = t.base(k);
        if (f.ShapeType() != TopAbs_FACE) continue;
        if (!resultFaces.Contains(f)) return statusOf(OpKind::Sweep, Failure::Build);
        TopoDS_Shape cap;
        for (TopTools_ListOfShape::Iterator it(maker.Generated(f)); it.More() && cap.IsNull(); it.Next())
            if (resultFaces.Contains(it.Value()) && !it.Value().IsSame(f)) cap = it.Value();
        if (cap.IsNull() || caps.Contains(cap)) return statusOf(OpKind::Sweep, Failure::Build);
        if (!offsetImageTrue(TopoDS::Face(f), TopoDS::Face(cap), distance, tol))
            return statusOf(OpKind::Sweep, Failure::Build);
        caps.Add(cap);
        t.made.emplace_back(f, cap);
    }
    // The other new faces: side faces along the sheet's free edges, corner
    // faces at its vertices.
    for (int k = 1; k <= resultFaces.Extent(); ++k) {
        const TopoDS_Shape& f = resultFaces(k);
        if (t.base.Contains(f) || caps.Contains(f)) continue;
        bool fromEdge = false;
        for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next())
            if (t.base.Contains(e.Current())) {
                bool listed = false;
                for (const auto& m : t.made) listed = listed || (m.first.IsSame(e.Current()) && m.second.IsSame(f));
                if (!listed) t.made.emplace_back(e.Current(), f);
                fromEdge = true;
            }
        if (fromEdge) continue;
        for (TopExp_Explorer v(f, TopAbs_VERTEX); v.More(); v.Next())
            if (t.base.Contains(v.Current())) {
                bool listed = false;
                for (const auto& m : t.made) listed = listed || (m.first.IsSame(v.Current()) && m.second.IsSame(f));
                if (!listed) t.made.emplace_back(v.Current(), f);
            }
    }
    deriveSources(made, t);
    if (!copied.IsNull()) {
        // everything named so far is in the copy now
        auto inCopy = [&copied](TopoDS_Shape& s) {
            const TopTools_ListOfShape& images = copied->Modified(s);
            if (!images.IsEmpty()) s = images.First();
        };
        for (auto* pairs : {&t.made, &t.derived})
            for (auto& [from, to] : *pairs) {
                inCopy(from);
                inCopy(to);
            }
        TopTools_IndexedMapOfShape copiedBase;
        for (int k = 1; k <= t.base.Extent(); ++k) {
            TopoDS_Shape s = t.base(k);
            inCopy(s);
            copiedBase.Add(s);
        }
        t.base = copiedBase;
        t.history->Merge(copied);
    }
    t.solid = result;
    return GM_ERR_OK;
}

// Whether the sheet folds right back across the edge: the faces on its two
// sides leave it in the same direction with opposite normals (a ribbon
// whose profile turns back on itself along a tangent).
bool foldsBackAcross(const TopoDS_Edge& edge, const TopoDS_Face& one, const TopoDS_Face& two) {
    BRepAdaptor_Curve curve(edge);
    const double mid = 0.5 * (curve.FirstParameter() + curve.LastParameter());
    const gp_Pnt at = curve.Value(mid);
    auto normalAt = [&at](const TopoDS_Face& f, gp_Dir& n) {
        Handle(Geom_Surface) surface = BRep_Tool::Surface(f);
        GeomAPI_ProjectPointOnSurf project(at, surface);
        if (!project.IsDone() || project.NbPoints() < 1) return false;
        double u = 0, v = 0;
        project.LowerDistanceParameters(u, v);
        BRepAdaptor_Surface adaptor(f);
        BRepLProp_SLProps props(adaptor, u, v, 1, Precision::Confusion());
        if (!props.IsNormalDefined()) return false;
        n = props.Normal();
        if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
        return true;
    };
    gp_Dir a, b;
    if (!normalAt(one, a) || !normalAt(two, b)) return false;
    return a.Dot(b) < -1.0 + kFoldCosine;
}

// A sheet that folds right back on itself cannot be offset as one: the
// offsets of the two sides of a fold cross. Its pieces between the folds
// are thickened each on its own and united. Fails with the kernel's code
// when the sheet has no fold or a piece or the union fails.
int thickenAcrossFolds(const TopoDS_Shape& sheet, double front, double back, double tol, ThickenedSheet& t) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(sheet, TopAbs_FACE, faces);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(sheet, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    std::vector<int> group(static_cast<size_t>(faces.Extent()));
    for (size_t k = 0; k < group.size(); ++k) group[k] = static_cast<int>(k);
    std::function<int(int)> root = [&](int k) {
        return group[static_cast<size_t>(k)] == k ? k : group[static_cast<size_t>(k)] = root(group[static_cast<size_t>(k)]);
    };
    TopTools_IndexedMapOfShape folds;
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        const TopTools_ListOfShape& around = edgeFaces(k);
        if (around.Extent() != 2) continue;
        const TopoDS_Face one = TopoDS::Face(around.First()), two = TopoDS::Face(around.Last());
        if (foldsBackAcross(TopoDS::Edge(edgeFaces.FindKey(k)), one, two)) {
            folds.Add(edgeFaces.FindKey(k));
            continue;
        }
        group[static_cast<size_t>(root(faces.FindIndex(one) - 1))] = root(faces.FindIndex(two) - 1);
    }
    if (folds.IsEmpty()) return statusOf(OpKind::Sweep, Failure::Build);
    std::vector<TopoDS_Shell> pieces;
    std::vector<int> roots;
    BRep_Builder bb;
    for (int k = 0; k < faces.Extent(); ++k) {
        const int r = root(k);
        auto at = std::find(roots.begin(), roots.end(), r);
        if (at == roots.end()) {
            roots.push_back(r);
            pieces.emplace_back();
            bb.MakeShell(pieces.back());
            at = roots.end() - 1;
        }
        bb.Add(pieces[static_cast<size_t>(at - roots.begin())], faces(k + 1));
    }
    if (pieces.size() < 2) return statusOf(OpKind::Sweep, Failure::Build);
    TopTools_ListOfShape arguments, tools;
    std::vector<ThickenedSheet> parts(pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
        parts[k].history = t.history;
        if (int err = thickenGeneral(pieces[k], front, back, tol, true, parts[k])) return err;
        (k == 0 ? arguments : tools).Append(parts[k].solid);
    }
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(arguments);
    fuse.SetTools(tools);
    fuse.SetRunParallel(Standard_False);
    fuse.Build();
    if (!fuse.IsDone() || fuse.HasErrors()) return statusOf(OpKind::Sweep, Failure::Build);
    TopoDS_Shape result = fuse.Shape();
    if (solidCount(result) != 1) return statusOf(OpKind::Sweep, Failure::Build);
    // The pieces overlap where they fold: their faces on one surface join
    // again.
    Handle(BRepTools_History) joined = new BRepTools_History(*fuse.History());
    ShapeUpgrade_UnifySameDomain unify(loneSolid(result), Standard_True, Standard_True, Standard_False);
    unify.Build();
    if (unify.Shape().IsNull()) return statusOf(OpKind::Sweep, Failure::Build);
    joined->Merge(unify.History());
    result = loneSolid(unify.Shape());
    if (result.IsNull() || !isValidShape(result) || selfInterferes(result))
        return statusOf(OpKind::Sweep, Failure::Invalid);
    // A fold is no free end of the sheet: what the pieces grew from it (the
    // faces closing them there) takes no name from it.
    for (int k = 1, n = folds.Extent(); k <= n; ++k)
        for (TopTools_ListOfShape::Iterator it(t.history->Modified(folds(k))); it.More(); it.Next())
            folds.Add(it.Value());
    // The pieces' names carried through the union: an entity merged away
    // keeps none, one split keeps its first image.
    TopTools_IndexedMapOfShape inResult;
    TopExp::MapShapes(result, inResult);
    auto image = [&](const TopoDS_Shape& s) {
        if (inResult.Contains(s)) return s;
        const TopTools_ListOfShape& m = joined->Modified(s);
        for (TopTools_ListOfShape::Iterator it(m); it.More(); it.Next())
            if (inResult.Contains(it.Value())) return it.Value();
        return TopoDS_Shape();
    };
    for (ThickenedSheet& p : parts) {
        for (auto* pairs : {&p.made, &p.derived})
            for (const auto& [from, to] : *pairs) {
                if (folds.Contains(from)) continue;
                const TopoDS_Shape f = image(from), e = image(to);
                if (f.IsNull() || e.IsNull()) continue;
                (pairs == &p.made ? t.made : t.derived).emplace_back(f, e);
            }
        for (int k = 1; k <= p.base.Extent(); ++k) {
            const TopoDS_Shape f = image(p.base(k));
            if (!f.IsNull()) t.base.Add(f);
        }
    }
    t.history->Merge(joined);
    t.solid = result;
    return GM_ERR_OK;
}

// The sheet body's one piece, or the error for a body that is not a sheet
// of one piece.
int sheetOfBody(GM_tag_t body, TopoDS_Shape& sheet) {
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    const BodyTopology* topo = topologyOf(body);
    if (!topo || topo->type != GM_BODY_type_sheet) return GM_ERR_bad_body_type;
    sheet = sheetPiece(shape);
    if (sheet.IsNull()) return GM_ERR_bad_body_type;
    return GM_ERR_OK;
}

// The sheet body's pieces: its one piece, or each shell of a sheet of
// several lumps whose shells hold every face.
int sheetPiecesOfBody(GM_tag_t body, std::vector<TopoDS_Shape>& pieces) {
    pieces.clear();
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    const BodyTopology* topo = topologyOf(body);
    if (!topo || topo->type != GM_BODY_type_sheet) return GM_ERR_bad_body_type;
    const TopoDS_Shape one = sheetPiece(shape);
    if (!one.IsNull()) {
        pieces.push_back(one);
        return GM_ERR_OK;
    }
    TopTools_IndexedMapOfShape all, inShells;
    TopExp::MapShapes(shape, TopAbs_FACE, all);
    for (TopExp_Explorer e(shape, TopAbs_SHELL); e.More(); e.Next()) {
        pieces.push_back(e.Current());
        TopExp::MapShapes(e.Current(), TopAbs_FACE, inShells);
    }
    if (pieces.size() < 2 || all.Extent() != inShells.Extent()) return GM_ERR_bad_body_type;
    return GM_ERR_OK;
}

// Whether the sheet's one piece is a single face (the simple offset is
// right for those when they are smooth).
bool singleFace(const TopoDS_Shape& sheet) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(sheet, TopAbs_FACE, faces);
    return faces.Extent() == 1;
}

// Puts the thickened shape into the body: the sheet's tags stay (on the cap
// they end on), the new faces, edges and vertices take their sources'
// attributes. made: each new face's tag with its source's.
int commitThickened(GM_tag_t body, const ThickenedSheet& t, std::vector<std::pair<int, int>>& made) {
    if (int err = setBodyShape(body, t.solid, t.history)) return err;
    // The sheet's entities are in the solid now, under their own tags.
    std::vector<int> attributed;
    for (const auto& [source, face] : t.made) {
        const int sourceTag = tagOf(body, source), faceTag = tagOf(body, face);
        if (!sourceTag || !faceTag) continue;
        made.emplace_back(sourceTag, faceTag);
        if (std::find(attributed.begin(), attributed.end(), faceTag) == attributed.end()) {
            copyAttribs(sourceTag, faceTag, false);
            attributed.push_back(faceTag);
        }
    }
    for (const auto& [source, entity] : t.derived) {
        const int sourceTag = tagOf(body, source), entityTag = tagOf(body, entity);
        if (sourceTag && entityTag) copyAttribs(sourceTag, entityTag, false);
    }
    return GM_ERR_OK;
}

}  // namespace

extern "C" int GM_BODY_thicken(GM_tag_t body, double front, double back, double tolerance, const void* options,
                               int* n_faces, GM_tag_t** origins, GM_tag_t** faces) {
    GM_GUARD_BEGIN
    (void)options;
    if (!n_faces || !origins || !faces) return GM_ERR_bad_argument;
    *n_faces = 0;
    *origins = nullptr;
    *faces = nullptr;
    int due = 0;
    if (failureDue("GM_BODY_thicken", &due)) return due;
    if (!num::length(front) || !num::length(back) || !num::tolerance(tolerance) || front < 0.0 || back < 0.0 ||
        !(front + back > 1e-9))
        return GM_ERR_bad_argument;
    TopoDS_Shape sheet;
    if (int err = sheetOfBody(body, sheet)) return err;
    // The simple offset below is right only for a single smooth face: where
    // faces meet it can answer with a valid solid of the wrong volume. Every
    // other sheet takes the general construction, moved to the front first
    // so that its faces and edges keep their tags on the front cap.
    if (!singleFace(sheet) || !meetsSmoothly(sheet)) {
        const double tol = tolerance > Precision::Confusion() ? tolerance : 1e-5;
        ThickenedSheet t;
        if (int err = thickenGeneral(sheet, front, back, tol, true, t)) {
            t = ThickenedSheet{};
            if (thickenAcrossFolds(sheet, front, back, tol, t) != GM_ERR_OK) return err;
        }
        std::vector<std::pair<int, int>> made;
        if (int err = commitThickened(body, t, made)) return err;
        const auto n = static_cast<std::ptrdiff_t>(made.size());
        if (int err = allocArray(n, faces)) return err;
        if (int err = allocArray(n, origins)) {
            GM_MEMORY_free(*faces);
            *faces = nullptr;
            return err;
        }
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            (*origins)[i] = made[static_cast<size_t>(i)].first;
            (*faces)[i] = made[static_cast<size_t>(i)].second;
        }
        *n_faces = static_cast<int>(n);
        return GM_ERR_OK;
    }

    Handle(BRepTools_History) history = new BRepTools_History;
    // The sheet's faces and edges: with a front distance they move to the
    // front cap first.
    TopTools_IndexedMapOfShape sheetFaces, sheetEdges;
    TopExp::MapShapes(sheet, TopAbs_FACE, sheetFaces);
    TopExp::MapShapes(sheet, TopAbs_EDGE, sheetEdges);
    TopoDS_Shape base = sheet;
    if (front > 0.0) {
        BRepOffset_MakeSimpleOffset shift(sheet, front);
        shift.SetTolerance(tolerance);
        shift.Perform();
        if (!shift.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
        base = shift.GetResultShape();
        for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX})
            for (TopExp_Explorer e(sheet, type); e.More(); e.Next()) {
                const TopoDS_Shape image = shift.Generated(e.Current());
                if (!image.IsNull()) history->AddModified(e.Current(), image);
            }
    }
    BRepOffset_MakeSimpleOffset thick(base, -(front + back));
    thick.SetTolerance(tolerance);
    thick.SetBuildSolidFlag(Standard_True);
    thick.Perform();
    if (!thick.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
    TopoDS_Shape result = thick.GetResultShape();
    for (TopExp_Explorer e(result, TopAbs_SOLID); e.More(); e.Next()) {
        result = e.Current();
        break;
    }
    if (result.ShapeType() != TopAbs_SOLID) return statusOf(OpKind::Sweep, Failure::Build);
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props);
    if (props.Mass() < 0.0) result.Reverse();
    if (!isValidShape(result)) return statusOf(OpKind::Sweep, Failure::Invalid);

    // The images of the sheet's faces and edges on the base cap.
    auto onBase = [&](const TopoDS_Shape& s) {
        if (front <= 0.0) return s;
        const TopTools_ListOfShape& m = history->Modified(s);
        return m.IsEmpty() ? TopoDS_Shape() : m.First();
    };
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(result, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    TopTools_IndexedMapOfShape baseFaces;
    TopExp::MapShapes(base, TopAbs_FACE, baseFaces);
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> made;  // origin, new face
    for (int k = 1; k <= sheetFaces.Extent(); ++k) {
        const TopoDS_Shape image = thick.Generated(onBase(sheetFaces(k)));
        if (!image.IsNull()) made.emplace_back(sheetFaces(k), image);
    }
    for (int k = 1; k <= sheetEdges.Extent(); ++k) {
        const TopoDS_Shape edge = onBase(sheetEdges(k));
        if (edge.IsNull() || !edgeFaces.Contains(edge)) continue;
        for (TopTools_ListOfShape::Iterator it(edgeFaces.FindFromKey(edge)); it.More(); it.Next())
            if (!baseFaces.Contains(it.Value())) {
                made.emplace_back(sheetEdges(k), it.Value());
                break;
            }
    }
    // Tags of the sheet's entities before the shape changes.
    std::vector<int> originTags;
    for (const auto& m : made) originTags.push_back(tagOf(body, m.first));
    if (int err = setBodyShape(body, result, history)) return err;
    std::vector<int> o, f;
    for (size_t i = 0; i < made.size(); ++i) {
        const int tag = tagOf(body, made[i].second);
        if (!tag) continue;
        o.push_back(originTags[i]);
        f.push_back(tag);
    }
    if (int err = allocArray(static_cast<std::ptrdiff_t>(f.size()), faces)) return err;
    if (int err = allocArray(static_cast<std::ptrdiff_t>(o.size()), origins)) {
        GM_MEMORY_free(*faces);
        *faces = nullptr;
        return err;
    }
    std::copy(f.begin(), f.end(), *faces);
    std::copy(o.begin(), o.end(), *origins);
    *n_faces = static_cast<int>(f.size());
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" GM_BODY_thicken_o_t GM_BODY_thicken_o_default(void) {
    GM_BODY_thicken_o_t o{};
    o.o_t_version = 7;
    o.check_fa_fa = GM_thicken_check_fa_fa_yes;
    o.token_a = GM_thicken_token_a;
    o.offset_token = GM_thicken_offset_token;
    o.token_b = GM_thicken_token_b;
    o.token_c = GM_thicken_token_c;
    return o;
}

extern "C" int GM_BODY_thicken_3(GM_tag_t body, double front, double back, double tolerance,
                                 const GM_BODY_thicken_o_t* options, GM_track_r_t* tracking,
                                 GM_TOPOL_local_r_t* report) {
    GM_GUARD_BEGIN
    if (report) report->status = GM_replace_failed;
    int due = 0;
    if (failureDue("GM_BODY_thicken_3", &due)) return due;
    if (options && options->o_t_version != 7) return GM_ERR_bad_argument;
    if (!num::length(front) || !num::length(back) || !num::tolerance(tolerance) || front < 0.0 || back < 0.0 ||
        !(front + back > 1e-9))
        return GM_ERR_bad_argument;
    std::vector<TopoDS_Shape> pieces;
    if (int err = sheetPiecesOfBody(body, pieces)) return err;
    const double tol = tolerance > Precision::Confusion() ? tolerance : 1e-5;
    ThickenedSheet t;
    if (pieces.size() == 1) {
        if (int err = thickenGeneral(pieces.front(), front, back, tol, false, t)) return err;
    } else {
        // a sheet of several lumps: each thickened on its own, one solid
        // lump each, one history
        TopoDS_Compound solids;
        BRep_Builder bb;
        bb.MakeCompound(solids);
        for (const TopoDS_Shape& piece : pieces) {
            ThickenedSheet p;
            p.history = t.history;
            if (int err = thickenGeneral(piece, front, back, tol, false, p)) return err;
            bb.Add(solids, p.solid);
            t.made.insert(t.made.end(), p.made.begin(), p.made.end());
            t.derived.insert(t.derived.end(), p.derived.begin(), p.derived.end());
        }
        t.solid = solids;
    }
    std::vector<std::pair<int, int>> made;
    if (int err = commitThickened(body, t, made)) return err;
    TrackBuilder tb;
    for (const auto& [source, face] : made) tb.add(GM_track_created, GM_CLASS_face, {source}, {face});
    if (int err = tb.handOutTo(tracking)) return err;
    if (report) report->status = GM_replace_done;
    return GM_ERR_OK;
    GM_GUARD_END
}
