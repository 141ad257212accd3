// Tapering faces: OCCT's draft (BRepOffsetAPI_DraftAngle) with one neutral
// plane per face, taken from the face's reference: a plane (a planar
// surface or face), the line where a curved reference surface meets the
// face, or a hinge edge. A neutral line square to the draw direction gives
// the plane through it; a straight one inclined to it (a 3-D parting line)
// turns a planar face about it by the draft of the direction's part square
// to the line. Faces left on one surface merge afterwards when asked
// (ShapeUpgrade_UnifySameDomain, keeping every edge away from the tapered
// faces). Tags follow the histories of both steps.
//
// Re-sharing geometry: edges whose curves coincide get one curve object
// (BRepTools_ReShape on copies of the edges; shapes are never changed in
// place).

#include <BRepAlgoAPI_Section.hxx>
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
};

// Points along a curve between two parameters.
void sampleCurve(const Handle(Geom_Curve)& c, double f, double l, std::vector<gp_Pnt>& out) {
    for (int k = 0; k <= 16; ++k) out.push_back(c->Value(f + (l - f) * k / 16.0));
}

// Points of the line where a face meets a curved reference surface (the
// face's neutral line on it).
int neutralPointsOnSurface(const TopoDS_Face& face, const Handle(Geom_Surface)& surface, std::vector<gp_Pnt>& out) {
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
    }
    return out.empty() ? int(GM_ERR_taper_reference) : int(GM_ERR_OK);
}

// The draft of a face turning about a neutral line given by points on it.
// A line square to the direction: the neutral plane through it, square to
// the direction. A straight line inclined to it (a 3-D parting line) on a
// planar face: the face turns about the line so that it makes the angle with
// the direction, which is OCCT's draft along the direction's part square to
// the line, about the plane through the line square to that part, by the
// angle whose sine is sin(angle) over the length of that part.
int draftAboutLine(const TopoDS_Face& face, const std::vector<gp_Pnt>& pts, const gp_Dir& dir, double angle,
                   double tol, FaceDraft& out) {
    if (pts.size() < 2) return GM_ERR_taper_reference;
    const gp_Vec d(dir);
    const double h0 = gp_Vec(pts[0].XYZ()).Dot(d);
    bool level = true;
    for (const auto& p : pts) level = level && std::abs(gp_Vec(p.XYZ()).Dot(d) - h0) <= tol;
    if (level) {
        out = FaceDraft{dir, angle, gp_Pln(pts[0], dir)};
        return GM_ERR_OK;
    }
    gp_Pnt far = pts[0];
    for (const auto& p : pts)
        if (p.Distance(pts[0]) > far.Distance(pts[0])) far = p;
    if (far.Distance(pts[0]) <= tol) return GM_ERR_taper_reference;
    const gp_Dir t(gp_Vec(pts[0], far));
    const gp_Lin line(pts[0], t);
    for (const auto& p : pts)
        if (line.Distance(p) > tol) return GM_ERR_taper_reference;  // a curved 3-D line
    GeomLib_IsPlanarSurface planar(BRep_Tool::Surface(face), std::max(tol, 1e-7));
    if (!planar.IsPlanar()) return GM_ERR_taper_reference;
    const gp_Vec across = d - gp_Vec(t) * d.Dot(gp_Vec(t));
    if (across.Magnitude() < 1e-9) return GM_ERR_taper_reference;  // a hinge along the direction
    const double sine = std::sin(angle) / across.Magnitude();
    if (std::abs(sine) >= 1.0 - 1e-12) return GM_ERR_taper_failed;
    const gp_Dir acrossDir(across);
    out = FaceDraft{acrossDir, std::asin(sine), gp_Pln(pts[0], acrossDir)};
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
            out = FaceDraft{dir, angle, planar.Plan()};
            return GM_ERR_OK;
        }
        std::vector<gp_Pnt> pts;
        if (int err = neutralPointsOnSurface(face, s, pts)) return err;
        // the section curves are approximations
        return draftAboutLine(face, pts, dir, angle, std::max(tolerance, 1e-5), out);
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
    return draftAboutLine(face, pts, dir, angle, std::max(tolerance, BRep_Tool::Tolerance(e)), out);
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
    if (!hasSolid(work)) return GM_ERR_bad_body_type;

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

    // one neutral plane per face (its first listing)
    std::vector<int> taperedIndex;  // index into oldFaces
    std::vector<int> taperedRef;    // the reference each face turns about
    BRepOffsetAPI_DraftAngle draft(work);
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        const int index = oldFaces.FindIndex(f);
        if (index == 0) return GM_ERR_bad_argument;
        bool listed = false;
        for (int t : taperedIndex) listed = listed || t == index;
        if (listed) continue;
        int ref = references[i];
        for (size_t k = 0; k < normalEdges.size(); ++k) {
            for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next())
                if (e.Current().IsSame(normalEdges[k])) ref = normalEdgeTags[k];
        }
        const TopoDS_Face face = TopoDS::Face(oldFaces(index));
        FaceDraft how;
        if (int err = draftOfFace(face, ref, dir, angle, tolerance, how)) return err;
        draft.Add(face, how.dir, how.angle, how.plane, Standard_True);
        if (!draft.AddDone()) return GM_ERR_taper_failed;
        taperedIndex.push_back(index);
        taperedRef.push_back(ref);
    }
    draft.Build();
    if (!draft.IsDone() || draft.Shape().IsNull()) return GM_ERR_taper_failed;
    TopoDS_Shape result = draft.Shape();
    // the draft's history: every face, edge and vertex to what it became
    Handle(BRepTools_History) history = new BRepTools_History;
    {
        TopTools_IndexedMapOfShape resultSubs;
        TopExp::MapShapes(draft.Shape(), resultSubs);
        for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
            TopTools_IndexedMapOfShape subs;
            TopExp::MapShapes(work, type, subs);
            for (int k = 1; k <= subs.Extent(); ++k) {
                const TopoDS_Shape m = draft.ModifiedShape(subs(k));
                if (m.IsNull() || !resultSubs.Contains(m)) history->Remove(subs(k));
                else if (!m.IsSame(subs(k))) history->AddModified(subs(k), m);
            }
        }
    }

    // the tapered faces in the draft's result
    auto imagesIn = [&](const TopoDS_Shape& shape, const TopoDS_Shape& s) {
        TopTools_IndexedMapOfShape in;
        TopExp::MapShapes(shape, TopAbs_FACE, in);
        std::vector<TopoDS_Shape> out;
        imagesOf(history, s, in, out);
        return out;
    };
    if (merge) {
        ShapeUpgrade_UnifySameDomain unify(result, Standard_True, Standard_True, Standard_False);
        TopTools_MapOfShape keep;
        TopTools_MapOfShape nearTapered;
        for (int index : taperedIndex)
            for (const auto& img : imagesIn(result, oldFaces(index)))
                for (TopExp_Explorer e(img, TopAbs_EDGE); e.More(); e.Next()) nearTapered.Add(e.Current());
        for (TopExp_Explorer e(result, TopAbs_EDGE); e.More(); e.Next())
            if (!nearTapered.Contains(e.Current())) keep.Add(e.Current());
        TopTools_IndexedMapOfShape nearVertices;
        for (TopTools_MapOfShape::Iterator it(nearTapered); it.More(); it.Next())
            TopExp::MapShapes(it.Key(), TopAbs_VERTEX, nearVertices);
        for (TopExp_Explorer v(result, TopAbs_VERTEX); v.More(); v.Next())
            if (!nearVertices.Contains(v.Current())) keep.Add(v.Current());
        unify.KeepShapes(keep);
        unify.Build();
        if (!unify.Shape().IsNull()) {
            history->Merge(unify.History());
            result = unify.Shape();
        }
    }
    if (!hasSolid(result)) return GM_ERR_taper_failed;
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


extern "C" int GM_TEST_raw_taper(GM_tag_t body, int n_faces, const GM_tag_t* faces, double neutral_z, double angle,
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
