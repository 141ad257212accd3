// Sweeps along a vector and spins about an axis (BRepPrimAPI_MakePrism and
// BRepPrimAPI_MakeRevol), in place: the body keeps its tag, the profile's
// edges and vertices live on in the tool (the start of the sweep), and the
// record tells which side face came from which profile edge.

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <Bnd_Box.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax1.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_sweep_sheet.h"
#include "numbers.h"
#include "ops_common.h"
#include "ops_prism_split.h"
#include "swept_face_check.h"
#include "geom_util.h"
#include "plane_curves.h"
#include "spin_seams.h"
#include "topology.h"
#include "test_failures.h"

namespace gmk::ops {
namespace {

// The least sine of the angle between a sweep vector and a profile plane
// for which the prism counts as well formed without a check.
constexpr double kCrossingSine = 1e-3;

double wireArea(const TopoDS_Wire& w) {
    BRepBuilderAPI_MakeFace mf(w, Standard_True);
    if (!mf.IsDone()) return 0;
    GProp_GProps p;
    BRepGProp::SurfaceProperties(mf.Face(), p);
    return std::abs(p.Mass());
}

// The shape a body is swept as: its faces (a sheet), its closed wires filled
// into one planar face (outer loop and the loops inside it), or its open
// wires as they are.
int profileOf(const TopoDS_Shape& body, TopoDS_Shape& profile, bool& solidResult, bool keepWire) {
    solidResult = false;
    if (hasSolid(body)) return GM_ERR_bad_body_type;
    if (hasFace(body)) {
        std::vector<TopoDS_Shape> faces;
        for (TopExp_Explorer e(body, TopAbs_FACE); e.More(); e.Next()) faces.push_back(e.Current());
        // a whole shell sweeps into a solid only when it is one face or planar sheet
        profile = faces.size() == 1 ? faces.front() : body;
        solidResult = true;
        return GM_ERR_OK;
    }
    if (!hasEdge(body)) return GM_ERR_bad_body_type;
    if (keepWire) {
        profile = body;  // every wire, closed or open, sweeps into its laterals
        return GM_ERR_OK;
    }
    // Chain the edges into wires, keeping the body's own edges.
    Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape;
    for (TopExp_Explorer e(body, TopAbs_EDGE); e.More(); e.Next()) edges->Append(e.Current());
    Handle(TopTools_HSequenceOfShape) wires;
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, Precision::Confusion(), Standard_True, wires);
    std::vector<TopoDS_Wire> closed;
    bool anyOpen = false;
    for (int i = 1; i <= wires->Length(); ++i) {
        const TopoDS_Wire w = TopoDS::Wire(wires->Value(i));
        if (BRep_Tool::IsClosed(w)) closed.push_back(w);
        else anyOpen = true;
    }
    if (anyOpen || closed.empty()) {
        profile = body;  // open wires sweep into a sheet
        return GM_ERR_OK;
    }
    // Loops nest: a loop inside an outer loop is a hole of its face, a loop
    // inside a hole starts a face of its own (an island).
    std::sort(closed.begin(), closed.end(),
              [](const TopoDS_Wire& a, const TopoDS_Wire& b) { return wireArea(a) > wireArea(b); });
    struct Loop {
        TopoDS_Face plain;  // the face the loop bounds alone
        int parent = -1;    // the smallest earlier loop containing it
        int depth = 0;
        std::vector<TopoDS_Wire> holes;
    };
    std::vector<Loop> loops(closed.size());
    for (size_t i = 0; i < closed.size(); ++i) {
        BRepBuilderAPI_MakeFace mf(closed[i], Standard_True);
        if (!mf.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
        loops[i].plain = mf.Face();
        const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(TopoDS::Edge(TopExp_Explorer(closed[i], TopAbs_EDGE).Current())));
        for (size_t j = i; j-- > 0;) {
            BRepClass_FaceClassifier cls(loops[j].plain, p, Precision::Confusion());
            if (cls.State() == TopAbs_IN) {
                loops[i].parent = (int)j;
                loops[i].depth = loops[j].depth + 1;
                break;
            }
        }
    }
    std::vector<TopoDS_Shape> faces;
    for (size_t i = 0; i < closed.size(); ++i)
        if (loops[i].depth % 2 == 1) loops[loops[i].parent].holes.push_back(closed[i]);
    for (size_t i = 0; i < closed.size(); ++i) {
        if (loops[i].depth % 2 == 1) continue;
        if (loops[i].holes.empty()) {
            faces.push_back(loops[i].plain);
            continue;
        }
        BRepBuilderAPI_MakeFace mf(closed[i], Standard_True);
        for (const auto& h : loops[i].holes) mf.Add(h);
        if (!mf.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
        ShapeFix_Face fix(mf.Face());
        fix.FixOrientation();
        faces.push_back(fix.Face());
    }
    profile = faces.size() == 1 ? faces.front() : compoundOf(faces);
    solidResult = true;
    return GM_ERR_OK;
}

struct SweepFaces {
    TopoDS_Shape startCap, endCap;
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> sides;     // (face, profile edge)
    std::vector<TopoDS_Shape> farEdges;                           // per side, or empty
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> farVertices;  // (far vertex, profile vertex)
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> laterals;  // (edge, profile vertex)
};

template <class Maker>
void collect(Maker& mk, const TopoDS_Shape& profile, bool caps, SweepFaces& out) {
    if (caps) {
        out.startCap = mk.FirstShape();
        out.endCap = mk.LastShape();
        // caps are faces of the result
        if (!out.startCap.IsNull() && out.startCap.ShapeType() != TopAbs_FACE) {
            TopExp_Explorer f(out.startCap, TopAbs_FACE);
            out.startCap = f.More() ? f.Current() : TopoDS_Shape();
        }
        if (!out.endCap.IsNull() && out.endCap.ShapeType() != TopAbs_FACE) {
            TopExp_Explorer f(out.endCap, TopAbs_FACE);
            out.endCap = f.More() ? f.Current() : TopoDS_Shape();
        }
    }
    TopTools_IndexedMapOfShape edges, vertices;
    TopExp::MapShapes(profile, TopAbs_EDGE, edges);
    TopExp::MapShapes(profile, TopAbs_VERTEX, vertices);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopTools_ListOfShape& gen = mk.Generated(edges(i));
        bool any = false;
        for (TopTools_ListOfShape::Iterator it(gen); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_FACE) {
                out.sides.emplace_back(it.Value(), edges(i));
                any = true;
            }
        // A full turn does not report the faces of edges square to the
        // axis: the face through the edge's middle is its face then.
        if (!any) {
            BRepAdaptor_Curve c(TopoDS::Edge(edges(i)));
            const gp_Pnt mid = c.Value((c.FirstParameter() + c.LastParameter()) / 2);
            BRep_Builder b;
            TopoDS_Vertex v;
            b.MakeVertex(v, mid, Precision::Confusion());
            for (TopExp_Explorer f(mk.Shape(), TopAbs_FACE); f.More(); f.Next()) {
                if (f.Current().IsSame(out.startCap) || f.Current().IsSame(out.endCap)) continue;
                bool taken = false;
                for (const auto& sd : out.sides) taken = taken || sd.first.IsSame(f.Current());
                if (taken) continue;
                BRepExtrema_DistShapeShape d(v, f.Current());
                if (d.IsDone() && d.Value() <= 1e-6) {
                    out.sides.emplace_back(f.Current(), edges(i));
                    break;
                }
            }
        }
    }
    for (int i = 1; i <= vertices.Extent(); ++i) {
        const TopTools_ListOfShape& gen = mk.Generated(vertices(i));
        for (TopTools_ListOfShape::Iterator it(gen); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_EDGE) out.laterals.emplace_back(it.Value(), vertices(i));
    }
}

// The far-end copies of the profile's edges (one per side face) and
// vertices, as the maker's last shapes. A full turn ends where it starts.
template <class Maker>
void collectFarEnd(Maker& mk, const TopoDS_Shape& profile, SweepFaces& out) {
    for (const auto& side : out.sides) {
        const TopoDS_Shape far = mk.LastShape(side.second);
        out.farEdges.push_back(!far.IsNull() && far.ShapeType() == TopAbs_EDGE ? far : TopoDS_Shape());
    }
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(profile, TopAbs_VERTEX, vertices);
    for (int i = 1; i <= vertices.Extent(); ++i) {
        const TopoDS_Shape far = mk.LastShape(vertices(i));
        if (!far.IsNull() && far.ShapeType() == TopAbs_VERTEX && !far.IsSame(vertices(i)))
            out.farVertices.emplace_back(far, vertices(i));
    }
}

// Gives the body its swept shape and fills the record. The tags of the
// profile's edges and vertices are read before the shape changes (they keep
// their tags when the sweep keeps them as the tool's start).
int finish(int body, const TopoDS_Shape& before, const TopoDS_Shape& result, const SweepFaces& faces,
           bool copyToFar, GM_sweep_r_t* record, GM_sweep_far_r_t* far) {
    std::vector<int> srcEdges, srcVertices, farSourceVertices;
    for (const auto& s : faces.sides) srcEdges.push_back(tagOf(body, s.second));
    for (const auto& l : faces.laterals) srcVertices.push_back(tagOf(body, l.second));
    for (const auto& fv : faces.farVertices) farSourceVertices.push_back(tagOf(body, fv.second));
    (void)before;
    if (int err = setBodyShape(body, result, Handle(BRepTools_History)())) return err;
    std::vector<int> farEdges;
    for (const auto& far : faces.farEdges) farEdges.push_back(far.IsNull() ? 0 : tagOf(body, far));
    if (copyToFar) {
        // copies as a split piece takes them: only copy-always attributes
        for (size_t i = 0; i < farEdges.size() && i < srcEdges.size(); ++i)
            if (farEdges[i] > 0 && srcEdges[i] > 0 && farEdges[i] != srcEdges[i])
                copyAttribs(srcEdges[i], farEdges[i], true);
        for (size_t i = 0; i < faces.farVertices.size(); ++i) {
            const int farVertex = tagOf(body, faces.farVertices[i].first);
            if (farVertex > 0 && farSourceVertices[i] > 0 && farVertex != farSourceVertices[i])
                copyAttribs(farSourceVertices[i], farVertex, true);
        }
    }
    if (far && !faces.farEdges.empty() &&
        std::any_of(farEdges.begin(), farEdges.end(), [](int t) { return t != 0; })) {
        int n = 0;
        if (int err = appendTags(far->far_edges, n, farEdges)) return err;
        far->n_far_edges = n;
    }
    if (!record) return GM_ERR_OK;
    std::memset(record, 0, sizeof(*record));
    if (!faces.startCap.IsNull()) record->start_cap = tagOf(body, faces.startCap);
    if (!faces.endCap.IsNull()) record->end_cap = tagOf(body, faces.endCap);
    std::vector<int> sides, laterals;
    for (const auto& s : faces.sides) sides.push_back(tagOf(body, s.first));
    for (const auto& l : faces.laterals) laterals.push_back(tagOf(body, l.first));
    int n = 0;
    if (int err = appendTags(record->side_faces, record->n_side_faces, sides)) return err;
    if (int err = appendTags(record->source_edges, n, srcEdges)) return err;
    if (int err = appendTags(record->lateral_edges, record->n_lateral_edges, laterals)) return err;
    n = 0;
    return appendTags(record->source_vertices, n, srcVertices);
}

// Whether the linear sweep of a profile needs no validity check: the
// profile (the body's face, or the face its closed wire bounds) is one
// plane face that passes the check and the vector crosses its plane.
// OCCT builds that prism exactly (the face, its copy moved along the
// vector, planes and linear extrusions of the edges' own curves), so the
// check of the prism could only agree; checking the one face costs a
// fraction of checking the prism. bodyPassed: the profile is the face of a
// body that passed as it is (see swept_face_check.h).
bool prismValidByConstruction(const TopoDS_Shape& body, const gp_Vec& v, bool bodyPassed) {
    if (hasSolid(body)) return false;
    TopExp_Explorer e(body, TopAbs_FACE);
    if (!e.More()) return false;
    const TopoDS_Face face = TopoDS::Face(e.Current());
    e.Next();
    if (e.More()) return false;
    TopLoc_Location loc;
    Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc));
    if (plane.IsNull()) return false;
    const gp_Dir n = plane->Axis().Direction().Transformed(loc.Transformation());
    return std::abs(gp_Vec(n).Dot(v)) >= kCrossingSine * v.Magnitude() && sweptFaceValid(body, bodyPassed);
}

// Whether a vector sweeps a plane face of the profile into no volume: the
// vector lies in the face's plane, or leaves it by less than the modelling
// tolerance over its whole length. Such a prism has no thickness.
bool sweepsFlat(const TopoDS_Shape& profile, const gp_Vec& v) {
    for (TopExp_Explorer e(profile, TopAbs_FACE); e.More(); e.Next()) {
        TopLoc_Location loc;
        Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(TopoDS::Face(e.Current()), loc));
        if (plane.IsNull()) continue;
        const gp_Dir n = plane->Axis().Direction().Transformed(loc.Transformation());
        if (std::abs(gp_Vec(n).Dot(v)) <= Precision::Confusion()) return true;
    }
    return false;
}

TopoDS_Shape solidsOrShells(const TopoDS_Shape& s, bool solid) {
    std::vector<TopoDS_Shape> parts;
    for (TopExp_Explorer e(s, solid ? TopAbs_SOLID : TopAbs_SHELL); e.More(); e.Next()) parts.push_back(e.Current());
    if (parts.empty()) return s;
    return parts.size() == 1 ? parts.front() : compoundOf(parts);
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_sweep_r_f(GM_sweep_r_t* r) {
    if (!r) return GM_ERR_bad_argument;
    for (GM_tag_t* p : {r->side_faces, r->source_edges, r->lateral_edges, r->source_vertices})
        if (p) GM_MEMORY_free(p);
    std::memset(r, 0, sizeof(*r));
    return GM_ERR_OK;
}

int GM_sweep_far_r_f(GM_sweep_far_r_t* r) {
    if (!r) return GM_ERR_bad_argument;
    if (r->far_edges) GM_MEMORY_free(r->far_edges);
    std::memset(r, 0, sizeof(*r));
    return GM_ERR_OK;
}

int GM_BODY_sweep(GM_tag_t body, GM_vector_t path, GM_sweep_r_t* record) {
    return GM_BODY_sweep_2(body, path, nullptr, record, nullptr);
}

int GM_BODY_sweep_2(GM_tag_t body, GM_vector_t path, const GM_sweep_o_t* options, GM_sweep_r_t* record,
                    GM_sweep_far_r_t* far) {
    GM_GUARD_BEGIN
    if (far) std::memset(far, 0, sizeof(*far));
    const bool keepWire = options && options->keep_wire;
    const bool copyToFar = options && options->copy_to_far;
    if (record) std::memset(record, 0, sizeof(*record));
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (!num::displacement(path)) return GM_ERR_bad_argument;
    const gp_Vec v = toVec(path);
    if (v.Magnitude() <= Precision::Confusion()) return GM_ERR_bad_argument;
    TopoDS_Shape profile;
    bool solid = false;
    if (int err = profileOf(shape, profile, solid, keepWire)) return err;
    // A face swept along its own plane gives no solid: refused as a bad
    // direction, the body unchanged (a wire swept so is a plane sheet).
    if (solid && sweepsFlat(profile, v)) return GM_ERR_bad_argument;
    // A face filled in the body's loops gets its edges' curves in its plane
    // now rather than with the prism's below: the check of the face and the
    // prism (which starts with that face) then read them instead of
    // projecting the edges afresh on every query.
    if (solid && !hasFace(shape)) storePlaneCurves(profile);
    const bool exact = solid && prismValidByConstruction(profile, v, hasFace(shape) && knownValid(shape));
    BRepPrimAPI_MakePrism prism(profile, v, Standard_False, Standard_True);
    if (!prism.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
    storePlaneCurves(prism.Shape());
    const TopoDS_Shape result = solidsOrShells(prism.Shape(), solid);
    if (exact) noteValid(result);
    else if (!isValidShape(result)) return statusOf(OpKind::Sweep, Failure::Invalid);
    SweepFaces faces;
    collect(prism, profile, solid, faces);
    if (options) collectFarEnd(prism, profile, faces);
    // A prism of one plane face: sheets across it can cut it directly.
    if (exact && !faces.startCap.IsNull()) notePrism(result, TopoDS::Face(faces.startCap), v);
    return finish(body, shape, result, faces, copyToFar, record, far);
    GM_GUARD_END
}

int GM_BODY_spin(GM_tag_t body, GM_axis1_t axis, double angle, GM_sweep_r_t* record) {
    return GM_BODY_spin_2(body, axis, angle, nullptr, record, nullptr);
}

int GM_BODY_spin_2(GM_tag_t body, GM_axis1_t axis, double angle, const GM_sweep_o_t* options,
                   GM_sweep_r_t* record, GM_sweep_far_r_t* far) {
    GM_GUARD_BEGIN
    if (far) std::memset(far, 0, sizeof(*far));
    const bool keepWire = options && options->keep_wire;
    const bool copyToFar = options && options->copy_to_far;
    if (record) std::memset(record, 0, sizeof(*record));
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (!num::axis(axis) || !num::angle(angle)) return GM_ERR_bad_argument;
    gp_Dir unitAxis;
    if (!geo::toDir(axis.axis, unitAxis)) return GM_ERR_bad_argument;
    const gp_Vec dir(unitAxis);
    if (dir.Magnitude() <= Precision::Confusion() || std::abs(angle) <= GM_ANGULAR_PRECISION)
        return GM_ERR_bad_argument;
    TopoDS_Shape profile;
    bool solid = false;
    if (int err = profileOf(shape, profile, solid, keepWire)) return err;
    const gp_Ax1 ax(toPnt(axis.location), gp_Dir(dir));
    const bool full = std::abs(angle) >= 2 * M_PI - GM_ANGULAR_PRECISION;
    std::unique_ptr<BRepPrimAPI_MakeRevol> revol =
        full ? std::make_unique<BRepPrimAPI_MakeRevol>(profile, ax, Standard_False)
             : std::make_unique<BRepPrimAPI_MakeRevol>(profile, ax, angle, Standard_False);
    if (!revol->IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
    // A full turn in the surface builders' mode keeps each profile edge as
    // an edge of the face it spun into, with its tag and attributes (names
    // included): the seam of a cylinder or cone, a slit of a plane disc or
    // annulus.
    const bool keepSeams = copyToFar && full;
    TopoDS_Shape spun = revol->Shape();
    std::vector<TopoDS_Shape> seams;
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> faceOf;
    if (keepSeams && !keepFullTurnProfileEdges(revol->Shape(), profile, spun, seams, faceOf))
        return statusOf(OpKind::Sweep, Failure::Build);
    storePlaneCurves(spun);
    const TopoDS_Shape result = solidsOrShells(spun, solid);
    if (!isValidShape(result)) return statusOf(OpKind::Sweep, Failure::Invalid);
    SweepFaces faces;
    collect(*revol, profile, solid && !full, faces);
    if (options && !full) collectFarEnd(*revol, profile, faces);
    if (keepSeams) {
        for (auto& side : faces.sides)
            for (const auto& [before, after] : faceOf)
                if (before.IsSame(side.first)) {
                    side.first = after;
                    break;
                }
        mut(body)->keptSeams = seams;
    }
    return finish(body, shape, result, faces, copyToFar, record, far);
    GM_GUARD_END
}

int GM_BODY_fill_planar_wire(GM_tag_t body) {
    if (int due = 0; failureDue("GM_BODY_fill_planar_wire", &due)) return due;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (hasSolid(shape) || hasFace(shape) || !hasEdge(shape)) return GM_ERR_bad_body_type;
    TopoDS_Shape profile;
    bool filled = false;
    const int err = profileOf(shape, profile, filled, false);
    // open loops, and loops that bound no plane, give no sheet
    if (err == statusOf(OpKind::Sweep, Failure::Build) || (err == GM_ERR_OK && !filled)) return GM_ERR_bad_argument;
    if (err) return err;
    BRep_Builder bb;
    std::vector<TopoDS_Shape> shells;
    // Each face takes the side its own loop runs round; the faces of one
    // region all face the way the first (outermost) one does, and all lie
    // in its plane: loops in different planes bound no planar region.
    gp_Pln plane;
    gp_Dir side;
    bool haveSide = false;
    for (TopExp_Explorer f(profile, TopAbs_FACE); f.More(); f.Next()) {
        TopoDS_Face face = TopoDS::Face(f.Current());
        BRepAdaptor_Surface surface(face, Standard_False);
        if (surface.GetType() != GeomAbs_Plane) return GM_ERR_bad_argument;
        gp_Dir normal = surface.Plane().Axis().Direction();
        if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
        if (!haveSide) {
            plane = surface.Plane();
            side = normal;
            haveSide = true;
        } else {
            if (!normal.IsParallel(side, 1e-8)) return GM_ERR_bad_argument;
            for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
                const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
                double first = 0, last = 0;
                const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, first, last);
                if (c.IsNull()) continue;
                const double reach = std::max(GM_LINEAR_TOLERANCE, BRep_Tool::Tolerance(edge));
                for (double t : {first, 0.5 * (first + last), last})
                    if (plane.Distance(c->Value(t)) > reach) return GM_ERR_bad_argument;
            }
            if (normal.Dot(side) < 0) face.Reverse();
        }
        TopoDS_Shell shell;
        bb.MakeShell(shell);
        bb.Add(shell, face);
        shells.push_back(shell);
    }
    if (shells.empty()) return GM_ERR_bad_argument;
    const TopoDS_Shape sheet = shells.size() == 1 ? shells.front() : compoundOf(shells);
    if (!isValidShape(sheet)) return statusOf(OpKind::Sweep, Failure::Invalid);
    return setBodyShape(body, sheet, Handle(BRepTools_History)());
    GM_GUARD_END
}

}  // extern "C"

namespace gmk::ops {
namespace {

// Two limits closer than this along the sweep bound nothing: the sum of the
// tolerances of the two limit faces.
constexpr double kLimitsApart = 2.0 * GM_LINEAR_TOLERANCE;
// What limit_missed says of limits that both cross the sweep but coincide
// there (bound no length): beside 1 (from limit) and 2 (to limit).
constexpr int kLimitsCoincide = 3;

// The faces of a limit: a face itself, or all faces of a body.
int limitShape(int limit, TopoDS_Shape& out) {
    const int cls = classOf(limit);
    if (cls == GM_CLASS_face) return shapeOf(limit, out);
    if (cls == GM_CLASS_body) {
        TopoDS_Shape s;
        if (int err = bodyShape(limit, s)) return err;
        std::vector<TopoDS_Shape> faces;
        for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next()) faces.push_back(e.Current());
        if (faces.empty()) return GM_ERR_bad_argument;
        out = compoundOf(faces);
        return GM_ERR_OK;
    }
    return cls ? GM_ERR_wrong_class : GM_ERR_bad_tag;
}

bool touches(const TopoDS_Shape& piece, const Handle(BRepTools_History)& h, const TopoDS_Shape& limit,
             std::vector<TopoDS_Shape>* images = nullptr) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(piece, TopAbs_FACE, faces);
    bool any = false;
    for (TopExp_Explorer e(limit, TopAbs_FACE); e.More(); e.Next()) {
        for (TopTools_ListOfShape::Iterator it(h->Modified(e.Current())); it.More(); it.Next())
            if (faces.Contains(it.Value())) {
                any = true;
                if (images) images->push_back(it.Value());
            }
    }
    return any;
}

// Whether a piece that touches both limits lies between them: its faces on
// the from limit are not all faces on the to limit as well (limits that
// coincide share their images), and it reaches further along the sweep than
// the two limits' tolerances.
bool spansLimits(const TopoDS_Shape& piece, const Handle(BRepTools_History)& h, const TopoDS_Shape& from,
                 const TopoDS_Shape& to, const gp_Vec& d) {
    std::vector<TopoDS_Shape> onFrom, onTo;
    touches(piece, h, from, &onFrom);
    touches(piece, h, to, &onTo);
    auto within = [](const TopoDS_Shape& f, const std::vector<TopoDS_Shape>& set) {
        return std::any_of(set.begin(), set.end(), [&f](const TopoDS_Shape& g) { return g.IsSame(f); });
    };
    const bool fromApart = std::any_of(onFrom.begin(), onFrom.end(), [&](const TopoDS_Shape& f) { return !within(f, onTo); });
    const bool toApart = std::any_of(onTo.begin(), onTo.end(), [&](const TopoDS_Shape& f) { return !within(f, onFrom); });
    if (!fromApart || !toApart) return false;
    double low = 0.0, high = 0.0;
    bool first = true;
    for (TopExp_Explorer v(piece, TopAbs_VERTEX); v.More(); v.Next()) {
        const double at = gp_Vec(BRep_Tool::Pnt(TopoDS::Vertex(v.Current())).XYZ()).Dot(d);
        low = first ? at : std::min(low, at);
        high = first ? at : std::max(high, at);
        first = false;
    }
    return high - low > kLimitsApart;
}

// Whether an edge lies on a limit: its mid point does, within its own
// tolerance (an edge that only ends on the limit stands off it there).
bool edgeOnLimit(const TopoDS_Edge& edge, const TopoDS_Shape& limit) {
    BRepAdaptor_Curve c(edge);
    const gp_Pnt mid = c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
    BRepExtrema_DistShapeShape dist(BRepBuilderAPI_MakeVertex(mid).Vertex(), limit);
    if (!dist.IsDone() || dist.NbSolution() == 0) return false;
    return dist.Value() <= kLimitsApart + BRep_Tool::Tolerance(edge);
}

// The pieces a sheet is cut into by the limits, each with the edges it has
// on the from and on the to limit: faces join across an edge on neither
// limit.
struct SheetPiece {
    std::vector<TopoDS_Shape> faces;
    std::vector<TopoDS_Shape> onFrom, onTo;
};

void sheetPieces(const TopoDS_Shape& split, const TopoDS_Shape& from, const TopoDS_Shape& to,
                 std::vector<SheetPiece>& out) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(split, TopAbs_FACE, faces);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(split, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    std::vector<int> group(faces.Extent() + 1);
    for (int i = 1; i <= faces.Extent(); ++i) group[i] = i;
    auto root = [&group](int i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    std::vector<char> onFrom(edgeFaces.Extent() + 1, 0), onTo(edgeFaces.Extent() + 1, 0);
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        const TopoDS_Edge& edge = TopoDS::Edge(edgeFaces.FindKey(k));
        if (BRep_Tool::Degenerated(edge)) continue;
        onFrom[k] = edgeOnLimit(edge, from);
        onTo[k] = edgeOnLimit(edge, to);
        if (onFrom[k] || onTo[k]) continue;
        int first = 0;
        for (TopTools_ListOfShape::Iterator it(edgeFaces(k)); it.More(); it.Next()) {
            const int f = faces.FindIndex(it.Value());
            if (!f) continue;
            if (!first) first = f;
            else group[root(f)] = root(first);
        }
    }
    std::vector<int> pieceOf(faces.Extent() + 1, -1);
    for (int i = 1; i <= faces.Extent(); ++i) {
        const int r = root(i);
        if (pieceOf[r] < 0) {
            pieceOf[r] = static_cast<int>(out.size());
            out.emplace_back();
        }
        out[pieceOf[r]].faces.push_back(faces(i));
    }
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        if (!onFrom[k] && !onTo[k]) continue;
        for (TopTools_ListOfShape::Iterator it(edgeFaces(k)); it.More(); it.Next()) {
            const int f = faces.FindIndex(it.Value());
            if (!f) continue;
            SheetPiece& piece = out[pieceOf[root(f)]];
            if (onFrom[k]) piece.onFrom.push_back(edgeFaces.FindKey(k));
            if (onTo[k]) piece.onTo.push_back(edgeFaces.FindKey(k));
        }
    }
}

// Whether a sheet piece lies between the limits: it has an edge on the from
// limit that is not on the to limit and one on the to limit that is not on
// the from limit (limits that coincide share their edges), and it reaches
// further along the sweep than the limits' tolerances.
bool sheetSpansLimits(const SheetPiece& piece, const gp_Vec& d) {
    auto within = [](const TopoDS_Shape& e, const std::vector<TopoDS_Shape>& set) {
        return std::any_of(set.begin(), set.end(), [&e](const TopoDS_Shape& g) { return g.IsSame(e); });
    };
    const bool fromApart = std::any_of(piece.onFrom.begin(), piece.onFrom.end(),
                                       [&](const TopoDS_Shape& e) { return !within(e, piece.onTo); });
    const bool toApart = std::any_of(piece.onTo.begin(), piece.onTo.end(),
                                     [&](const TopoDS_Shape& e) { return !within(e, piece.onFrom); });
    if (!fromApart || !toApart) return false;
    double low = 0.0, high = 0.0;
    bool first = true;
    for (const TopoDS_Shape& f : piece.faces)
        for (TopExp_Explorer v(f, TopAbs_VERTEX); v.More(); v.Next()) {
            const double at = gp_Vec(BRep_Tool::Pnt(TopoDS::Vertex(v.Current())).XYZ()).Dot(d);
            low = first ? at : std::min(low, at);
            high = first ? at : std::max(high, at);
            first = false;
        }
    return high - low > kLimitsApart;
}

TopoDS_Shape shellOf(const std::vector<TopoDS_Shape>& faces) {
    BRep_Builder b;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    for (const auto& f : faces) b.Add(shell, f);
    return shell;
}

}  // namespace
}  // namespace gmk::ops

extern "C" int GM_BODY_sweep_between(GM_tag_t body, GM_vector_t direction, GM_tag_t from_limit, GM_tag_t to_limit,
                                     GM_sweep_r_t* record, int* limit_missed) {
    GM_GUARD_BEGIN
    if (record) std::memset(record, 0, sizeof(*record));
    if (limit_missed) *limit_missed = 0;
    TopoDS_Shape shape, from, to;
    if (int err = bodyShape(body, shape)) return err;
    if (int err = limitShape(from_limit, from)) return err;
    if (int err = limitShape(to_limit, to)) return err;
    if (!num::direction(direction)) return GM_ERR_bad_argument;
    if (samePartition(body, 1, &from_limit) || samePartition(body, 1, &to_limit)) return GM_ERR_bad_argument;
    gp_Dir unitDirection;
    if (!geo::toDir(direction, unitDirection)) return GM_ERR_bad_argument;
    gp_Vec d(unitDirection);
    if (d.Magnitude() <= Precision::Confusion()) return GM_ERR_bad_argument;
    d.Normalize();
    TopoDS_Shape profile;
    bool solid = false;
    if (int err = profileOf(shape, profile, solid, false)) return err;
    if (solid && sweepsFlat(profile, d)) return GM_ERR_bad_argument;

    // A tool long enough to pass both limits on either side.
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    BRepBndLib::Add(from, box);
    BRepBndLib::Add(to, box);
    const double H = 2.0 * std::sqrt(box.SquareExtent()) + 1.0;
    gp_Trsf back;
    back.SetTranslation(-H * d);
    BRepBuilderAPI_Transform moved(profile, back, Standard_True);
    if (!moved.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
    BRepPrimAPI_MakePrism prism(moved.Shape(), 2 * H * d, Standard_False, Standard_True);
    if (!prism.IsDone()) return statusOf(OpKind::Sweep, Failure::Build);
    const TopoDS_Shape longTool = solidsOrShells(prism.Shape(), solid);

    TopTools_ListOfShape args, tools;
    args.Append(longTool);
    tools.Append(from);
    tools.Append(to);
    BRepAlgoAPI_Splitter split;
    split.SetArguments(args);
    split.SetTools(tools);
    split.SetNonDestructive(Standard_True);
    split.Build();
    if (split.HasErrors() || !split.IsDone()) return statusOf(OpKind::Sweep, Failure::Intersection);
    Handle(BRepTools_History) h = split.History();
    std::vector<TopoDS_Shape> kept;
    bool anyFrom = false, anyTo = false, anyAcross = false;
    if (solid) {
        std::vector<TopoDS_Shape> pieces;
        connectedPieces(split.Shape(), pieces);
        for (const auto& p : pieces) {
            const bool f = touches(p, h, from), t = touches(p, h, to);
            anyFrom = anyFrom || f;
            anyTo = anyTo || t;
            if (!f || !t) continue;
            anyAcross = true;
            // Pieces on the far side of limits that coincide touch both too.
            if (spansLimits(p, h, from, to, d)) kept.push_back(p);
        }
    } else {
        // A wire sweeps into a sheet: the limits cut it along edges, and the
        // pieces between them are kept.
        std::vector<SheetPiece> pieces;
        sheetPieces(split.Shape(), from, to, pieces);
        for (const auto& p : pieces) {
            const bool f = !p.onFrom.empty(), t = !p.onTo.empty();
            anyFrom = anyFrom || f;
            anyTo = anyTo || t;
            if (!f || !t) continue;
            anyAcross = true;
            if (sheetSpansLimits(p, d)) kept.push_back(shellOf(p.faces));
        }
    }
    if (kept.empty()) {
        if (limit_missed)
            *limit_missed = anyAcross ? kLimitsCoincide : (!anyFrom ? 1 : (!anyTo ? 2 : 1));
        return statusOf(OpKind::Sweep, Failure::Missed);
    }
    const TopoDS_Shape result = kept.size() == 1 ? kept.front() : compoundOf(kept);
    if (!isValidShape(result)) return statusOf(OpKind::Sweep, Failure::Invalid);

    // Side faces of the kept tool and the profile edges they come from.
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    TopTools_IndexedMapOfShape movedEdges, edges;
    TopExp::MapShapes(profile, TopAbs_EDGE, edges);
    std::vector<std::pair<TopoDS_Shape, int>> sides;  // face, profile edge tag
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Shape movedEdge = moved.ModifiedShape(edges(i));
        const int tag = tagOf(body, edges(i));
        for (TopTools_ListOfShape::Iterator g(prism.Generated(movedEdge)); g.More(); g.Next()) {
            std::vector<TopoDS_Shape> images;
            imagesOf(h, g.Value(), resultFaces, images);
            for (const auto& im : images) sides.emplace_back(im, tag);
        }
    }
    std::vector<TopoDS_Shape> fromFaces, toFaces;  // a sheet has no caps
    if (solid) {
        touches(result, h, from, &fromFaces);
        touches(result, h, to, &toFaces);
    }
    if (int err = setBodyShape(body, result, Handle(BRepTools_History)())) return err;
    if (!record) return GM_ERR_OK;
    if (!fromFaces.empty()) record->start_cap = tagOf(body, fromFaces.front());
    if (!toFaces.empty()) record->end_cap = tagOf(body, toFaces.front());
    std::vector<int> sideTags, srcTags;
    for (const auto& [f, t] : sides) {
        sideTags.push_back(tagOf(body, f));
        srcTags.push_back(t);
    }
    int n = 0;
    if (int err = appendTags(record->side_faces, record->n_side_faces, sideTags)) return err;
    return appendTags(record->source_edges, n, srcTags);
    GM_GUARD_END
}
