// Solids made from faces (copies sewn, free loops closed, made solid) and
// the smoothness of an edge between its two faces.

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeFix_Solid.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_face_pattern.h"
#include "gmkernel/gm_solid_faces.h"
#include "numbers.h"
#include "ops_common.h"
#include "test_failures.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// The copies share their edges exactly; the gap only absorbs OCCT's edge
// tolerances.
constexpr double kSewingGap = 1e-6;
// Below this (cubic metres) the faces enclose nothing.
constexpr double kSmallestVolume = 1e-15;
// Samples include both ends of the edge because the step divides by this count less one, so it
// must stay at 2 or more.
constexpr int kSmoothSamples = 5;

// Connected sets of faces (sharing an edge), in the order of each set's first face.
std::vector<std::vector<int>> connectedFaceSets(const std::vector<int>& tags, const std::vector<TopoDS_Shape>& faces) {
    const size_t n = faces.size();
    // -1 marks a face not yet placed in a set; otherwise the value is the index of its set in
    // `out`.
    std::vector<int> set(n, -1);
    std::vector<std::vector<int>> out;
    for (size_t i = 0; i < n; ++i) {
        if (set[i] >= 0) continue;
        set[i] = static_cast<int>(out.size());
        out.push_back({tags[i]});
        std::vector<size_t> stack{i};
        while (!stack.empty()) {
            const size_t k = stack.back();
            stack.pop_back();
            // The map compares shapes without regard to orientation, which matters because two
            // neighbouring faces normally hold their common edge in opposite directions.
            TopTools_IndexedMapOfShape edges;
            TopExp::MapShapes(faces[k], TopAbs_EDGE, edges);
            // A flood fill over the faces not yet placed. With faces A, B, C where just A and C
            // share an edge, A starts set 0 and pulls in C, then B starts set 1, giving {A, C},
            // {B}. Touching at a vertex alone does not join two faces.
            for (size_t j = 0; j < n; ++j) {
                if (set[j] >= 0) continue;
                bool shares = false;
                for (TopExp_Explorer e(faces[j], TopAbs_EDGE); e.More() && !shares; e.Next())
                    shares = edges.Contains(e.Current());
                if (!shares) continue;
                // Marked when pushed rather than when popped, so a face reached from two
                // neighbours is neither listed nor stacked twice.
                set[j] = set[i];
                out.back().push_back(tags[j]);
                stack.push_back(j);
            }
        }
    }
    return out;
}

// A face closing the wire: on its plane, else a filling surface through it.
TopoDS_Face closingFace(const TopoDS_Wire& wire) {
    // Standard_True accepts a plane and nothing else, so a non-planar wire fails here and goes on
    // to the filling.
    BRepBuilderAPI_MakeFace planar(wire, Standard_True);
    if (planar.IsDone()) return planar.Face();
    BRepOffsetAPI_MakeFilling filling;
    // C0 asks the filling just to pass through the edges, with no tangency to the faces beyond
    // them.
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next())
        filling.Add(TopoDS::Edge(e.Current()), GeomAbs_C0);
    filling.Build();
    if (!filling.IsDone()) return TopoDS_Face();
    return TopoDS::Face(filling.Shape());
}

// Unclosed is kept apart from Failed because the caller can report it as a local result instead of
// an error.
enum class Made { Solid, Unclosed, Failed };

// The solid of one connected set of faces of body `source`; images: for
// each face of the set, its face in the solid (null when it has none).
Made solidOfSet(int source, const std::vector<int>& set, TopoDS_Shape& solidOut, std::vector<TopoDS_Shape>& images) {
    TopoDS_Compound comp;
    BRep_Builder bb;
    bb.MakeCompound(comp);
    std::vector<TopoDS_Shape> originals;
    for (int f : set) {
        TopoDS_Shape s;
        if (shapeOf(f, s) != GM_ERR_OK) return Made::Failed;
        originals.push_back(s);
        bb.Add(comp, s);
    }
    (void)source;
    // The set is copied as one compound so that an edge common to two faces is copied once and
    // stays common. Geometry is copied too and the mesh is not, so sewing and orienting cannot
    // alter the source body.
    BRepBuilderAPI_Copy copier(comp, Standard_True, Standard_False);
    if (!copier.IsDone()) return Made::Failed;
    BRepBuilderAPI_Sewing first(kSewingGap);
    for (const TopoDS_Shape& o : originals) first.Add(copier.ModifiedShape(o));
    first.Perform();
    const TopoDS_Shape sewn = first.SewedShape();
    if (sewn.IsNull()) return Made::Failed;

    // The free loops, each closed by a face of its own.
    ShapeAnalysis_FreeBounds bounds(sewn, Standard_False, Standard_False);
    // An open wire has no loop to cap, so the set is given up before any closing face is built.
    if (!bounds.GetOpenWires().IsNull() && TopoDS_Iterator(bounds.GetOpenWires()).More()) return Made::Unclosed;
    BRepBuilderAPI_Sewing second(kSewingGap);
    second.Add(sewn);
    for (TopoDS_Iterator w(bounds.GetClosedWires()); w.More(); w.Next()) {
        const TopoDS_Face cap = closingFace(TopoDS::Wire(w.Value()));
        if (cap.IsNull()) return Made::Unclosed;
        second.Add(cap);
    }
    second.Perform();
    const TopoDS_Shape closed = second.SewedShape();
    std::vector<TopoDS_Shape> shells;
    for (TopExp_Explorer s(closed, TopAbs_SHELL); s.More(); s.Next()) shells.push_back(s.Current());
    // Capping must leave exactly one shell without free edges. Two shells, or one still open,
    // count as Unclosed, not as a failure.
    if (shells.size() != 1 || !BRep_Tool::IsClosed(shells.front())) return Made::Unclosed;
    BRepBuilderAPI_MakeSolid makeSolid(TopoDS::Shell(shells.front()));
    if (!makeSolid.IsDone()) return Made::Failed;
    TopoDS_Solid solid = makeSolid.Solid();
    // Orientation comes before the volume is measured, since an inside-out solid would measure
    // negative and be refused below.
    if (!BRepLib::OrientClosedSolid(solid)) {
        ShapeFix_Solid fix(solid);
        fix.Perform();
        if (fix.Shape().ShapeType() != TopAbs_SOLID) return Made::Failed;
        solid = TopoDS::Solid(fix.Shape());
    }
    GProp_GProps props;
    BRepGProp::VolumeProperties(solid, props);
    // Written as a negated comparison so that a NaN volume is refused along with zero, tiny and
    // negative ones.
    if (!(props.Mass() > kSmallestVolume) || !isValidShape(solid)) return Made::Failed;

    TopTools_IndexedMapOfShape solidFaces;
    TopExp::MapShapes(solid, TopAbs_FACE, solidFaces);
    images.clear();
    for (const TopoDS_Shape& o : originals) {
        // Each face is followed from original to copy, then through the first and second sewing.
        // The order must match the order of the operations, because each one knows just the shapes
        // it was given.
        TopoDS_Shape img = copier.ModifiedShape(o);
        if (first.IsModified(img)) img = first.Modified(img);
        if (second.IsModified(img)) img = second.Modified(img);
        // A null is pushed for a face missing from the solid, so `images` stays index for index
        // with `set`.
        images.push_back(solidFaces.Contains(img) ? img : TopoDS_Shape());
    }
    solidOut = solid;
    return Made::Solid;
}

}  // namespace

// Checks the arguments, drops repeated tags, splits the faces into connected sets, makes a solid
// of each set and then registers them as bodies. The outputs are cleared first, so an early return
// leaves a count of zero and a null array.
extern "C" int GM_FACE_make_solid_bodies(int n_faces, const GM_tag_t* faces, int heal, int local_check,
                                         int* n_bodies, GM_tag_t** bodies, int* local_result) {
    GM_GUARD_BEGIN
    if (n_bodies) *n_bodies = 0;
    if (bodies) *bodies = nullptr;
    if (local_result) *local_result = 0;
    if (!n_bodies || !bodies || heal != GM_make_solid_heal_cap) return GM_ERR_bad_argument;
    if (int due = 0; failureDue("GM_FACE_make_solid_bodies", &due)) return due;
    int source = 0;
    if (int err = facesOfOneBody(n_faces, faces, &source)) return err;
    std::vector<int> tags;
    std::vector<TopoDS_Shape> shapes;
    for (int i = 0; i < n_faces; ++i) {
        // Repeated tags are skipped, so 7, 9, 7 is handled as 7, 9 and no face enters the sewing
        // twice.
        if (std::find(tags.begin(), tags.end(), faces[i]) != tags.end()) continue;
        TopoDS_Shape s;
        if (int err = shapeOf(faces[i], s)) return err;
        tags.push_back(faces[i]);
        shapes.push_back(s);
    }
    // Every set is made before any body is, so a failure leaves nothing.
    std::vector<TopoDS_Shape> solids;
    std::vector<std::vector<int>> setTags;
    std::vector<std::vector<TopoDS_Shape>> setImages;
    for (const std::vector<int>& set : connectedFaceSets(tags, shapes)) {
        TopoDS_Shape solid;
        std::vector<TopoDS_Shape> images;
        const Made made = solidOfSet(source, set, solid, images);
        if (made == Made::Failed) return GM_ERR_general;
        if (made == Made::Unclosed) {
            // One unclosed set ends the whole call, dropping solids already made from earlier
            // sets. Without `local_check` it is an error; with it the call returns GM_ERR_OK, no
            // bodies and the reason in `local_result`, when that is given.
            if (!local_check) return GM_ERR_no_feature_volume;
            if (local_result) *local_result = GM_make_solid_unclosed;
            return GM_ERR_OK;
        }
        solids.push_back(solid);
        setTags.push_back(set);
        setImages.push_back(images);
    }
    std::vector<int> made;
    for (size_t s = 0; s < solids.size(); ++s) {
        const int body = newBody(solids[s], partitionOf(source));
        if (!body) {
            // Bodies registered before the failure are deleted, so the caller gets all of them or
            // none.
            for (int b : made) GM_ENTITY_delete(1, &b);
            return GM_ERR_general;
        }
        made.push_back(body);
        for (size_t i = 0; i < setTags[s].size(); ++i) {
            // A face without an image has nothing to receive its attributes; the body is still
            // kept.
            if (setImages[s][i].IsNull()) continue;
            if (const int tag = tagOf(body, setImages[s][i])) transferAttributes(setTags[s][i], tag, false);
        }
    }
    return handOutVec(made, n_bodies, bodies);
    GM_GUARD_END
}

// Sets `smooth` to 1 when the normals of the edge's two faces stay within the tolerance at every
// sample. An edge that cannot be judged gives 0 with GM_ERR_OK, not an error.
extern "C" int GM_EDGE_is_smooth(GM_tag_t edge, double angular_tolerance, GM_logical_t* smooth) {
    GM_GUARD_BEGIN
    if (!smooth) return GM_ERR_bad_argument;
    *smooth = 0;
    if (!num::finite(angular_tolerance) || angular_tolerance < 0) return GM_ERR_bad_argument;
    // A class of zero means the tag names nothing; another class means it names something other
    // than an edge.
    if (classOf(edge) != GM_CLASS_edge) return classOf(edge) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    const int body = bodyOf(edge);
    TopoDS_Shape bodyShp, edgeShp;
    if (int err = bodyShape(body, bodyShp)) return err;
    if (int err = shapeOf(edge, edgeShp)) return err;
    TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
    TopExp::MapShapesAndAncestors(bodyShp, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
    if (!facesOfEdge.Contains(edgeShp)) return GM_ERR_OK;
    std::vector<TopoDS_Face> two;
    // Faces are counted once each, since a seam edge can list its one face twice and must not pass
    // as having two.
    for (const TopoDS_Shape& f : facesOfEdge.FindFromKey(edgeShp))
        if (std::none_of(two.begin(), two.end(), [&](const TopoDS_Face& g) { return g.IsSame(f); }))
            two.push_back(TopoDS::Face(f));
    // A free or seam edge, or one where three or more faces meet, is not smooth.
    if (two.size() != 2) return GM_ERR_OK;
    double first = 0, last = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(edgeShp), first, last);
    // A degenerated edge has no 3D curve to sample.
    if (c.IsNull()) return GM_ERR_OK;
    for (int i = 0; i < kSmoothSamples; ++i) {
        // With a range of 0 to 8 the points lie at 0, 2, 4, 6 and 8.
        const gp_Pnt p = c->Value(first + (last - first) * i / (kSmoothSamples - 1));
        const gp_Vec a = normalNear(two[0], p);
        const gp_Vec b = normalNear(two[1], p);
        // gp_Vec::Angle throws on a zero vector, so a missing normal is caught first and counts as
        // not smooth.
        if (a.Magnitude() == 0 || b.Magnitude() == 0) return GM_ERR_OK;
        // The angle is unsigned, in radians from 0 to pi, so convex and concave bends are treated
        // alike; one sample beyond the tolerance settles it.
        if (a.Angle(b) > angular_tolerance) return GM_ERR_OK;
    }
    *smooth = 1;
    return GM_ERR_OK;
    GM_GUARD_END
}
