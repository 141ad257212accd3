// Clean-up and checks: merging faces and edges that lie on one surface or
// curve (ShapeUpgrade_UnifySameDomain with history), the validity check
// with a fault list (BRepCheck_Analyzer), and simpler geometry for faces.

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Tool.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom_Line.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <GProp_GProps.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <ShapeFix_Face.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gmkernel/gm_entity.h"
#include "imprint_reads.h"
#include "ops_common.h"
#include "test_failures.h"
#include "topology.h"

namespace gmk::ops {
namespace {

int faultState(TopAbs_ShapeEnum type) {
    switch (type) {
    case TopAbs_VERTEX: return GM_check_bad_vertex;
    case TopAbs_EDGE: return GM_check_bad_edge;
    case TopAbs_WIRE: return GM_check_bad_loop;
    case TopAbs_FACE: return GM_check_bad_face;
    case TopAbs_SHELL: return GM_check_bad_shell;
    default: return GM_check_bad_body;
    }
}

// Whether merging faces and edges that lie on one surface or curve is sure
// to leave the shape as it is, by facts that are quicker to see than the
// merge itself: faces merge only across an edge between two faces of one
// surface, and edges merge only into chains along one pair of faces (or
// along the free edges of one face), through vertices where only those two
// edges meet. So nothing merges when every edge joins two faces that cannot
// lie on one surface (two planes at an angle, or two analytic surfaces of
// different kinds: a plane and a cylinder, say) or bounds one face (a
// sheet's free edge, a seam), no two faces share more than one edge, no
// edge lies outside the faces and at every vertex at least three edges
// meet, or two edges along different faces, or two straight edges at an
// angle. Any other shape is left to the merge itself.
// The direction of an edge on a straight line.
bool straightEdge(const TopoDS_Edge& edge, gp_Dir& along) {
    double first = 0, last = 0;
    Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    while (!curve.IsNull() && curve->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
        curve = Handle(Geom_TrimmedCurve)::DownCast(curve)->BasisCurve();
    const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(curve);
    if (line.IsNull()) return false;
    along = line->Position().Direction();
    return true;
}

// The kind of a face's surface for the quick test: a plane, one of the
// other analytic kinds, or none the test knows (a spline may be planar).
enum class SurfaceKind { Other, Plane, Cylinder, Cone, Sphere, Torus };

SurfaceKind surfaceKind(const TopoDS_Face& face, gp_Dir* normal) {
    TopLoc_Location loc;
    Handle(Geom_Surface) surface = BRep_Tool::Surface(face, loc);
    while (!surface.IsNull() && surface->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        surface = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)->BasisSurface();
    if (surface.IsNull()) return SurfaceKind::Other;
    if (const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(surface); !plane.IsNull()) {
        *normal = plane->Axis().Direction().Transformed(loc.Transformation());
        return SurfaceKind::Plane;
    }
    if (surface->IsKind(STANDARD_TYPE(Geom_CylindricalSurface))) return SurfaceKind::Cylinder;
    if (surface->IsKind(STANDARD_TYPE(Geom_ConicalSurface))) return SurfaceKind::Cone;
    if (surface->IsKind(STANDARD_TYPE(Geom_SphericalSurface))) return SurfaceKind::Sphere;
    if (surface->IsKind(STANDARD_TYPE(Geom_ToroidalSurface))) return SurfaceKind::Torus;
    return SurfaceKind::Other;
}

// The quick test for a shape of edges alone (wires): edges merge only
// across a vertex where exactly two of them meet; nothing merges when every
// such vertex joins two straight edges at an angle. Any other edge there (a
// curve, which may run on along its neighbour's curve) and a degenerate edge
// leave it to the merge.
bool nothingToMergeOnEdges(const TopoDS_Shape& shape) {
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next())
        if (BRep_Tool::Degenerated(TopoDS::Edge(e.Current()))) return false;
    TopTools_IndexedDataMapOfShapeListOfShape vertexEdges;
    TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
    for (int i = 1; i <= vertexEdges.Extent(); ++i) {
        if (vertexEdges(i).Extent() != 2) continue;  // a free end, or where three or more meet
        gp_Dir along[2];
        int k = 0;
        for (const TopoDS_Shape& e : vertexEdges(i)) {
            if (!straightEdge(TopoDS::Edge(e), along[k])) return false;
            ++k;
        }
        if (along[0].XYZ().Crossed(along[1].XYZ()).Modulus() < 1e-3) return false;
    }
    return true;
}

bool nothingToMerge(const TopoDS_Shape& shape) {
    if (!hasFace(shape)) return nothingToMergeOnEdges(shape);
    if (TopExp_Explorer(shape, TopAbs_EDGE, TopAbs_FACE).More()) return false;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    std::vector<gp_Dir> normals(static_cast<size_t>(faces.Extent()) + 1);
    std::vector<SurfaceKind> kinds(static_cast<size_t>(faces.Extent()) + 1, SurfaceKind::Other);
    for (int i = 1; i <= faces.Extent(); ++i) {
        kinds[(size_t)i] = surfaceKind(TopoDS::Face(faces(i)), &normals[(size_t)i]);
        if (kinds[(size_t)i] == SurfaceKind::Other) return false;
    }
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    // whether two edges run along the same faces
    const auto sameFaces = [&edgeFaces](const TopoDS_Shape& a, const TopoDS_Shape& b) {
        const TopTools_ListOfShape& fa = edgeFaces.FindFromKey(a);
        const TopTools_ListOfShape& fb = edgeFaces.FindFromKey(b);
        if (fa.Extent() != fb.Extent()) return false;
        for (const TopoDS_Shape& f : fa)
            if (std::none_of(fb.begin(), fb.end(), [&f](const TopoDS_Shape& g) { return g.IsSame(f); })) return false;
        return true;
    };
    TopTools_IndexedDataMapOfShapeListOfShape vertexEdges;
    TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
    for (int i = 1; i <= vertexEdges.Extent(); ++i) {
        if (vertexEdges(i).Extent() >= 3) continue;
        if (vertexEdges(i).Extent() != 2) return false;
        if (!edgeFaces.Contains(vertexEdges(i).First()) || !edgeFaces.Contains(vertexEdges(i).Last())) return false;
        if (!sameFaces(vertexEdges(i).First(), vertexEdges(i).Last())) continue;
        gp_Dir along[2];
        int k = 0;
        for (const TopoDS_Shape& e : vertexEdges(i)) {
            if (!straightEdge(TopoDS::Edge(e), along[k])) return false;
            ++k;
        }
        if (along[0].XYZ().Crossed(along[1].XYZ()).Modulus() < 1e-3) return false;
    }
    std::set<std::pair<int, int>> joined;
    for (int i = 1; i <= edgeFaces.Extent(); ++i) {
        if (BRep_Tool::Degenerated(TopoDS::Edge(edgeFaces.FindKey(i)))) return false;
        const TopTools_ListOfShape& at = edgeFaces(i);
        if (at.Extent() == 1) continue;  // a sheet's free edge, a seam
        if (at.Extent() != 2) return false;
        int a = faces.FindIndex(at.First()), b = faces.FindIndex(at.Last());
        if (a == 0 || b == 0 || a == b) return false;
        const SurfaceKind ka = kinds[(size_t)a], kb = kinds[(size_t)b];
        if (ka == SurfaceKind::Plane && kb == SurfaceKind::Plane) {
            // near-parallel planes may be one plane within the merge's tolerance
            if (normals[(size_t)a].XYZ().Crossed(normals[(size_t)b].XYZ()).Modulus() < 1e-3) return false;
        } else if (ka == kb) {
            return false;  // two cylinders, say, may be one
        }
        if (!joined.insert({std::min(a, b), std::max(a, b)}).second) return false;
    }
    return true;
}

// The quick test, remembered for the last shape it found nothing to merge
// in: a clean-up asked edge by edge of one body (the common edges of an
// imprint, say) reads the whole body once, not once an edge. The shape is
// held, and shapes are never changed in place; the test reads only the
// shape's topology, surfaces and 3D curves, which a curve on a surface
// added later or a raised tolerance leave as they were.
bool nothingToMergeRemembered(const TopoDS_Shape& shape) {
    thread_local TopoDS_Shape quiet;
    const int reads = imprintReadsMode();
    const bool remembered = reads != kImprintReadsWhole && !quiet.IsNull() && quiet.IsEqual(shape);
    if (remembered && reads == kImprintReadsStored) return true;
    const bool none = nothingToMerge(shape);
    if (remembered) noteImprintReadsCompared(none, "remembered quick merge test");
    if (none) quiet = shape;
    return none;
}

// Whether the clean-up asked of one edge is sure to merge nothing: with
// every other edge and every vertex kept, only the two faces on either side
// of the edge could merge, and the quick test's rule says they cannot (two
// planes at an angle, or two analytic surfaces of different kinds). Read
// from the body's records of the edge's fins, so it costs what the edge
// holds, not what the body does; false (leave it to the whole test) for a
// degenerate edge, an edge of one face or of more than two, or a surface
// the rule does not know.
bool nothingMergesAcross(int edge) {
    const BodyTopology* t = nullptr;
    const TNode* e = nodeOf(edge, &t);
    if (!e || !t || e->cls != GM_CLASS_edge || e->shape.IsNull()) return false;
    if (BRep_Tool::Degenerated(TopoDS::Edge(e->shape))) return false;
    std::vector<int> faces;
    for (int fin : e->fins) {
        const TNode* f = t->node(fin);
        if (!f) return false;
        if (std::find(faces.begin(), faces.end(), f->face) == faces.end()) faces.push_back(f->face);
    }
    if (faces.size() != 2) return false;
    const TNode* f0 = t->node(faces[0]);
    const TNode* f1 = t->node(faces[1]);
    if (!f0 || !f1 || f0->shape.IsNull() || f1->shape.IsNull() || f0->shape.ShapeType() != TopAbs_FACE ||
        f1->shape.ShapeType() != TopAbs_FACE)
        return false;
    return facesCannotMerge(TopoDS::Face(f0->shape), TopoDS::Face(f1->shape));
}

// Merges the faces and edges of the shape that lie on one surface or curve,
// leaving the shapes to keep: GM_ERR_OK, or the failure's status.
int mergeSameDomain(const TopoDS_Shape& shape, const TopTools_MapOfShape& keep, TopoDS_Shape& result,
                    Handle(BRepTools_History)& history) {
    try {
        ShapeUpgrade_UnifySameDomain unify(shape, Standard_True, Standard_True, Standard_False);
        unify.AllowInternalEdges(Standard_False);
        if (!keep.IsEmpty()) unify.KeepShapes(keep);
        unify.Build();
        result = unify.Shape();
        history = unify.History();
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
    return result.IsNull() ? statusOf(OpKind::Check, Failure::Build) : GM_ERR_OK;
}

// The surface of a face when it is periodic in both parameters (a torus),
// seen through any trimming; else null.
Handle(Geom_Surface) doublyPeriodicSurface(const TopoDS_Face& face) {
    Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    while (!surface.IsNull() && surface->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        surface = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)->BasisSurface();
    if (surface.IsNull() || !surface->IsUPeriodic() || !surface->IsVPeriodic()) return Handle(Geom_Surface)();
    return surface;
}

// Which way an edge runs on a face: 0 along the first parameter (constant
// v), 1 along the second (constant u); -1 without a curve on the face.
int wayOnFace(const TopoDS_Edge& edge, const TopoDS_Face& face) {
    double a = 0, b = 0;
    Handle(Geom2d_Curve) onFace = BRep_Tool::CurveOnSurface(edge, face, a, b);
    if (onFace.IsNull()) return -1;
    gp_Pnt2d p;
    gp_Vec2d d;
    onFace->D1(0.5 * (a + b), p, d);
    return std::fabs(d.X()) >= std::fabs(d.Y()) ? 0 : 1;
}

// How many faces of the shape are closed both ways: faces on a surface
// periodic both ways that span a whole period each way.
int facesClosedBothWays(const TopoDS_Shape& shape) {
    int n = 0;
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
        const TopoDS_Face face = TopoDS::Face(f.Current());
        const Handle(Geom_Surface) surface = doublyPeriodicSurface(face);
        if (surface.IsNull()) continue;
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        constexpr double kWholePeriod = 1e-9;
        if (u1 - u0 >= surface->UPeriod() * (1 - kWholePeriod) && v1 - v0 >= surface->VPeriod() * (1 - kWholePeriod))
            ++n;
    }
    return n;
}

// The edges between two faces that both lie on surfaces periodic both ways,
// those running along the first parameter of the first face (constant v)
// and those running along the second (constant u).
std::array<TopTools_MapOfShape, 2> edgesBetweenDoublyClosedFaces(const TopoDS_Shape& shape) {
    std::array<TopTools_MapOfShape, 2> ways;
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int i = 1; i <= edgeFaces.Extent(); ++i) {
        const TopTools_ListOfShape& at = edgeFaces(i);
        if (at.Extent() != 2 || at.First().IsSame(at.Last())) continue;
        const TopoDS_Face first = TopoDS::Face(at.First());
        if (doublyPeriodicSurface(first).IsNull() || doublyPeriodicSurface(TopoDS::Face(at.Last())).IsNull()) continue;
        const TopoDS_Edge edge = TopoDS::Edge(edgeFaces.FindKey(i));
        if (const int way = wayOnFace(edge, first); way >= 0) ways[(size_t)way].Add(edge);
    }
    return ways;
}

// The mean length of the edges (infinite for none).
double meanEdgeLength(const TopTools_MapOfShape& edges) {
    if (edges.IsEmpty()) return HUGE_VAL;
    double total = 0;
    for (TopTools_MapOfShape::Iterator e(edges); e.More(); e.Next()) {
        GProp_GProps props;
        BRepGProp::LinearProperties(e.Key(), props);
        total += props.Mass();
    }
    return total / edges.Extent();
}

bool hasFault(const BRepCheck_Analyzer& a, const TopoDS_Shape& s) {
    const Handle(BRepCheck_Result)& r = a.Result(s);
    if (r.IsNull()) return false;
    for (BRepCheck_ListIteratorOfListOfStatus it(r->Status()); it.More(); it.Next())
        if (it.Value() != BRepCheck_NoError) return true;
    return false;
}

}  // namespace

bool facesCannotMerge(const TopoDS_Face& a, const TopoDS_Face& b) {
    gp_Dir na, nb;
    const SurfaceKind ka = surfaceKind(a, &na), kb = surfaceKind(b, &nb);
    if (ka == SurfaceKind::Other || kb == SurfaceKind::Other) return false;
    if (ka == SurfaceKind::Plane && kb == SurfaceKind::Plane) return na.XYZ().Crossed(nb.XYZ()).Modulus() >= 1e-3;
    return ka != kb;
}

}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_TOPOL_delete_redundant(GM_tag_t topol) {
    GM_GUARD_BEGIN
    const int body = bodyOf(topol);
    if (!body) return GM_ERR_bad_tag;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    // The only vertex of a closed edge on its own: the edge becomes a ring
    // again (the vertex stays in the shape, hidden, as every ring's does).
    if (classOf(topol) == GM_CLASS_vertex) {
        const BodyTopology* t = nullptr;
        const TNode* v = nodeOf(topol, &t);
        if (v && v->edges.size() == 1) {
            const TNode* e = t->node(v->edges.front());
            std::vector<TopoDS_Shape>& real = mut(body)->realVertices;
            const auto at = std::find_if(real.begin(), real.end(), [&](const TopoDS_Shape& r) { return r.IsSame(v->shape); });
            if (e && e->vertex[0] == topol && e->vertex[1] == topol && at != real.end()) {
                real.erase(at);
                return setBodyShape(body, shape, Handle(BRepTools_History)());
            }
        }
    }
    // An edge whose two faces cannot merge is left as it is, read from the
    // edge alone (in the comparing mode, the whole way below must agree).
    const int reads = imprintReadsMode();
    const bool quietEdge =
        reads != kImprintReadsWhole && classOf(topol) == GM_CLASS_edge && nothingMergesAcross(topol);
    if (quietEdge && reads == kImprintReadsStored) return GM_ERR_OK;
    const auto changes = [&](int status) {
        if (quietEdge) noteImprintReadsCompared(false, "edge with nothing to merge across");
        return status;
    };
    if (!hasEdge(shape) || nothingToMergeRemembered(shape)) {
        if (quietEdge) noteImprintReadsCompared(true, "edge with nothing to merge across");
        return GM_ERR_OK;
    }
    // What must stay: the edges and vertices outside the entity given, and
    // under option 4204 the edges between two planar faces.
    TopTools_MapOfShape keep;
    if (int cls = classOf(topol); cls == GM_CLASS_edge || cls == GM_CLASS_vertex) {
        // An edge or vertex given: merge across it only; every other edge and
        // vertex of the body stays.
        TopoDS_Shape local;
        if (int err = shapeOf(topol, local)) return err;
        for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX})
            for (TopExp_Explorer x(shape, type); x.More(); x.Next())
                if (!x.Current().IsSame(local)) keep.Add(x.Current());
        if (cls == GM_CLASS_vertex)
            for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More(); x.Next())
                for (TopExp_Explorer v(x.Current(), TopAbs_VERTEX); v.More(); v.Next())
                    if (v.Current().IsSame(local)) keep.Remove(x.Current());
    } else if (cls == GM_CLASS_face) {
        // A face given: only what is redundant inside the face goes, the
        // edges it has on both sides and the vertices between its edges;
        // every edge to another face stays, so the face keeps its extent.
        TopoDS_Shape local;
        if (int err = shapeOf(topol, local)) return err;
        TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
        TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
        TopTools_MapOfShape ownVertices;
        for (TopExp_Explorer v(local, TopAbs_VERTEX); v.More(); v.Next()) ownVertices.Add(v.Current());
        for (int i = 1; i <= edgeFaces.Extent(); ++i) {
            bool inside = true;
            for (const TopoDS_Shape& f : edgeFaces(i))
                if (!f.IsSame(local)) inside = false;
            if (!inside) keep.Add(edgeFaces.FindKey(i));
        }
        for (TopExp_Explorer v(shape, TopAbs_VERTEX); v.More(); v.Next())
            if (!ownVertices.Contains(v.Current())) keep.Add(v.Current());
    }
    // An edge that carries the no-merge attribute stays.
    GM_tag_t noMerge = 0;
    if (GM_ATTDEF_find("TRV/TYSA_EDGE_NO_MERGE", &noMerge) == GM_ERR_OK && noMerge) {
        TopTools_IndexedMapOfShape edges;
        std::vector<int> edgeTags;
        subTags(body, shape, TopAbs_EDGE, edges, edgeTags);
        for (int k = 1; k <= edges.Extent(); ++k) {
            GM_tag_t attrib = 0;
            const int tag = edgeTags[(size_t)(k - 1)];
            if (tag && GM_ENTITY_ask_first_attrib(tag, noMerge, &attrib) == GM_ERR_OK && attrib) keep.Add(edges(k));
        }
    }
    // Option 4204: the edges between two planar faces stay, so coplanar
    // faces are not merged.
    if (keepPlanarFaces()) {
        TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
        TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
        for (int i = 1; i <= edgeFaces.Extent(); ++i) {
            bool planar = edgeFaces(i).Extent() == 2;
            for (const TopoDS_Shape& f : edgeFaces(i)) {
                TopLoc_Location loc;
                if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(TopoDS::Face(f), loc)).IsNull()) planar = false;
            }
            if (planar) keep.Add(edgeFaces.FindKey(i));
        }
    }
    TopoDS_Shape result;
    Handle(BRepTools_History) history;
    int failed = mergeSameDomain(shape, keep, result, history);
    if (!failed && facesClosedBothWays(result) > facesClosedBothWays(shape))
        failed = statusOf(OpKind::Check, Failure::Build);
    if (failed) {
        // Faces on a surface closed both ways (a torus) are not merged into
        // one face closed both ways. They merge one way only, across
        // the longer of the edges between them, so that a ring's faces
        // close round its section and stay apart along the ring; else the
        // other way; else they stay as they are. Every other face merges.
        const std::array<TopTools_MapOfShape, 2> across = edgesBetweenDoublyClosedFaces(shape);
        if (across[0].IsEmpty() && across[1].IsEmpty()) return changes(failed);
        const size_t shorter = meanEdgeLength(across[0]) <= meanEdgeLength(across[1]) ? 0 : 1;
        bool merged = false;
        for (int way = 0; way < 3 && !merged; ++way) {
            TopTools_MapOfShape more = keep;
            for (size_t k = 0; k < 2; ++k)
                if (way == 2 || (way == 0) == (k == shorter))
                    for (TopTools_MapOfShape::Iterator e(across[k]); e.More(); e.Next()) more.Add(e.Key());
            merged = mergeSameDomain(shape, more, result, history) == GM_ERR_OK &&
                     facesClosedBothWays(result) <= facesClosedBothWays(shape) && isValidShape(result);
        }
        if (!merged) return changes(failed);
    }
    if (!history.IsNull() && !history->HasModified() && !history->HasRemoved()) {
        if (quietEdge) noteImprintReadsCompared(true, "edge with nothing to merge across");
        return GM_ERR_OK;
    }
    return changes(setBodyShape(body, result, history));
    GM_GUARD_END
}

int GM_BODY_check(GM_tag_t body, int* n_faults, GM_check_fault_t** faults) {
    GM_GUARD_BEGIN
    if (n_faults) *n_faults = 0;
    if (faults) *faults = nullptr;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (int state = 0; failureDue("GM_BODY_check", &state)) {
        // one fault of the state asked, on the body, as a faulty body would
        std::vector<GM_check_fault_t> one{GM_check_fault_t{state, body}};
        if (n_faults) *n_faults = 1;
        if (faults) {
            void* p = nullptr;
            if (int err = GM_MEMORY_alloc(sizeof(GM_check_fault_t), &p)) return err;
            std::memcpy(p, one.data(), sizeof(GM_check_fault_t));
            *faults = static_cast<GM_check_fault_t*>(p);
        }
        return GM_ERR_OK;
    }
    if (shape.IsNull() || knownValid(shape)) return GM_ERR_OK;
    BRepCheck_Analyzer analyzer(shape, Standard_True);
    if (analyzer.IsValid()) {
        noteValid(shape);
        return GM_ERR_OK;
    }
    std::vector<GM_check_fault_t> found;
    for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX, TopAbs_WIRE, TopAbs_SHELL, TopAbs_SOLID}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(shape, type, m);
        for (int k = 1; k <= m.Extent(); ++k) {
            if (!hasFault(analyzer, m(k))) continue;
            int tag = 0;
            if (type == TopAbs_FACE || type == TopAbs_EDGE || type == TopAbs_VERTEX || type == TopAbs_SHELL ||
                type == TopAbs_SOLID)
                tag = tagOf(body, m(k));
            found.push_back(GM_check_fault_t{faultState(type), tag ? tag : body});
        }
    }
    if (found.empty()) found.push_back(GM_check_fault_t{GM_check_bad_body, body});
    if (n_faults) *n_faults = (int)found.size();
    if (faults) {
        void* p = nullptr;
        if (int err = GM_MEMORY_alloc(found.size() * sizeof(GM_check_fault_t), &p)) return err;
        std::memcpy(p, found.data(), found.size() * sizeof(GM_check_fault_t));
        *faults = static_cast<GM_check_fault_t*>(p);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BODY_simplify_geom(GM_tag_t body) {
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    // Faces on free-form surfaces that are planar within the session's
    // linear tolerance move onto planes.
    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
    bool changed = false;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face face = TopoDS::Face(e.Current());
        Handle(Geom_Surface) surf = BRep_Tool::Surface(face);
        if (surf.IsNull() || !Handle(Geom_Plane)::DownCast(surf).IsNull()) continue;
        GeomLib_IsPlanarSurface planar(surf, Precision::Confusion());
        if (!planar.IsPlanar()) continue;
        Handle(Geom_Plane) plane = new Geom_Plane(planar.Plan());
        BRepBuilderAPI_MakeFace mf(plane, BRepTools::OuterWire(face), Standard_True);
        if (!mf.IsDone()) continue;
        for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next())
            if (!w.Current().IsSame(BRepTools::OuterWire(face))) mf.Add(TopoDS::Wire(w.Current()));
        ShapeFix_Face fix(mf.Face());
        fix.Perform();
        TopoDS_Face nf = fix.Face();
        nf.Orientation(face.Orientation());
        reshape->Replace(face, nf);
        changed = true;
    }
    if (!changed) return GM_ERR_OK;
    const TopoDS_Shape result = reshape->Apply(shape);
    if (!isValidShape(result)) return GM_ERR_OK;  // keep the body as it was
    return setBodyShape(body, result, reshape->History());
    GM_GUARD_END
}

}  // extern "C"
