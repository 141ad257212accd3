// Blends of edges: definitions kept with the edges (blend_store.h) and made
// into faces for a whole body at once by BRepFilletAPI_MakeFillet. Faces and
// edges that survive keep their tags through the builder's history; blend
// faces come back with the faces they roll on and the edge or vertex they
// replace. A blend the builder cannot make leaves the body as it was and is
// answered with a fault token and the entities at fault.

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <ChFi3d.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <GProp_GProps.hxx>
#include <gp_Pln.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "blend_store.h"
#include "face_check.h"
#include "gmkernel/gm_topol.h"
#include "ops_common.h"
#include "ops.h"
#include "test_failures.h"
#include "topology.h"

namespace gmk::ops {
namespace {

long g_blendOrder = 0;

GM_blend_options_t defaultBlendOptions() {
    GM_blend_options_t o{};
    o.propagate = GM_blend_propagate_no_c;
    o.vary = GM_blend_vary_linear_c;
    o.render_rib = GM_blend_render_rib_no_c;
    o.draw_fix = 1;
    o.ov_smooth = GM_blend_ov_smooth_any_c;
    o.ov_cliff = GM_blend_ov_cliff_any_c;
    o.ov_cliff_end = GM_blend_ov_cliff_end_no_c;
    o.ov_notch = GM_blend_ov_notch_yes_c;
    o.tolerance = 1e-5;
    o.reserved = 0.0;
    return o;
}

// Largest radius accepted: well beyond any part, small enough for OCCT.
constexpr double kMaxRadius = 1e6;

// A radius below the modelling precision makes only a sliver face.
bool finiteRadius(double r, bool zeroAllowed) {
    return std::isfinite(r) && (zeroAllowed ? r >= 0.0 : r >= Precision::Confusion()) && r <= kMaxRadius;
}

// An edge of a body between two distinct faces.
int blendableEdge(int edge) {
    const BodyTopology* t = nullptr;
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    const TNode* n = nodeOf(edge, &t);
    if (!n || !t) return GM_ERR_bad_tag;
    std::set<int> faces;
    for (int f : n->fins) faces.insert(t->node(f)->face);
    return faces.size() == 2 ? GM_ERR_OK : GM_ERR_bad_argument;
}

// The edges of the smooth chain of an edge (OCCT's fillet contour).
std::vector<int> smoothChain(int edge) {
    std::vector<int> out;
    const int body = bodyOf(edge);
    TopoDS_Shape shape, e;
    if (bodyShape(body, shape) || shapeOf(edge, e)) return {edge};
    BRepFilletAPI_MakeFillet probe(shape);
    probe.Add(TopoDS::Edge(e));
    if (probe.NbContours() < 1) return {edge};
    for (int i = 1; i <= probe.NbEdges(1); ++i)
        if (int t = tagOf(body, probe.Edge(1, i))) out.push_back(t);
    if (std::find(out.begin(), out.end(), edge) == out.end()) out.insert(out.begin(), edge);
    return out;
}

void setDefinition(int edge, const BlendDefinition& def) {
    if (Entity* e = mut(edge)) e->blend = std::make_shared<const BlendDefinition>(def);
}

// Arc length along an edge's curve from its first parameter to the foot of p.
bool footLength(const TopoDS_Edge& edge, const gp_Pnt& p, double* along, double* total) {
    BRepAdaptor_Curve c(edge);
    const double f = c.FirstParameter(), l = c.LastParameter();
    double t = f;
    Standard_Real cf, cl;
    Handle(Geom_Curve) g = BRep_Tool::Curve(edge, cf, cl);
    if (g.IsNull()) return false;
    GeomAPI_ProjectPointOnCurve proj(p.Transformed(edge.Location().Transformation().Inverted()), g, cf, cl);
    if (proj.NbPoints() > 0)
        t = proj.LowerDistanceParameter();
    else
        t = p.Distance(c.Value(f)) <= p.Distance(c.Value(l)) ? f : l;
    *total = GCPnts_AbscissaPoint::Length(c, f, l);
    *along = GCPnts_AbscissaPoint::Length(c, f, std::clamp(t, f, l));
    return true;
}

struct Fault {
    int token = GM_blend_fault_none_c;
    int entity[2] = {0, 0};
};

// The OCCT builder's faults as the layer's tokens.
Fault faultOfBuilder(BRepFilletAPI_MakeFillet& mk, int body) {
    Fault f;
    f.token = GM_blend_fault_unknown_c;
    if (mk.NbFaultyContours() > 0) {
        const int ic = mk.FaultyContour(1);
        f.token = GM_blend_fault_too_large_c;
        if (mk.NbEdges(ic) > 0) f.entity[0] = tagOf(body, mk.Edge(ic, 1));
    }
    if (mk.NbFaultyVertices() > 0) {
        if (f.token == GM_blend_fault_unknown_c) f.token = GM_blend_fault_too_large_c;
        f.entity[1] = tagOf(body, mk.FaultyVertex(1));
    }
    return f;
}

bool hasFaultOn(const BRepCheck_Analyzer& a, const TopoDS_Shape& s) {
    const Handle(BRepCheck_Result)& r = a.Result(s);
    if (r.IsNull()) return false;
    for (BRepCheck_ListIteratorOfListOfStatus it(r->Status()); it.More(); it.Next())
        if (it.Value() != BRepCheck_NoError) return true;
    return false;
}


// ---- setbacks ------------------------------------------------------------------------
//
// OCCT's builder ends every blend at its corner. A setback corner is made
// after the fillet: each blend at the vertex is cut across at its setback
// distance, each wall at the vertex is cut by the segment joining the ends
// of the cuts of its two blends, the corner region (cut pieces, the
// builder's corner patch) is removed and the hole is filled by one face,
// tangent to the blends and meeting the walls, sewn into the solid.

struct SetbackArm {
    int edge = 0;
    gp_Dir dir;           // along the edge, away from the vertex
    double distance = 0;  // where the blend ends
};
struct SetbackCorner {
    int vertex = 0;
    gp_Pnt at;
    std::vector<SetbackArm> arms;
    std::vector<int> walls;  // the faces at the vertex
};

// The corners of the setbacks given (distances of 0 ask for none). A
// corner every blended edge of which ends at a setback, straight edges and
// plane walls is honoured; any other is a fault on the edge at fault.
Fault gatherCorners(const GM_BODY_fix_blends_o_t& o, const std::map<int, const BlendDefinition*>& defOf,
                    std::vector<SetbackCorner>& corners) {
    Fault f;
    std::map<int, std::map<int, double>> at;  // vertex -> edge -> distance
    for (int i = 0; i < o.n_setbacks; ++i) {
        const int edge = o.setback_edges[i];
        const double d = o.setback_distances[i];
        if (d <= 1e-8 || !defOf.count(edge)) continue;
        const BodyTopology* t = nullptr;
        const TNode* n = nodeOf(edge, &t);
        if (!n || n->cls != GM_CLASS_edge) continue;
        const int end = o.setback_ends && o.setback_ends[i] ? 1 : 0;
        if (!n->vertex[end]) {
            f.token = GM_blend_fault_setback_c;
            f.entity[0] = edge;
            return f;
        }
        at[n->vertex[end]][edge] = d;
    }
    for (const auto& [vertex, arms] : at) {
        const BodyTopology* t = nullptr;
        const TNode* v = nodeOf(vertex, &t);
        SetbackCorner c;
        c.vertex = vertex;
        c.at = BRep_Tool::Pnt(TopoDS::Vertex(v->shape));
        const int cornerVertex = vertex;
        auto refuse = [&](int edge) {
            f.token = GM_blend_fault_setback_c;
            f.entity[0] = edge;
            f.entity[1] = cornerVertex;
            return f;
        };
        if (v->edges.size() < 3) return refuse(arms.begin()->first);
        for (int e : v->edges) {
            auto it = arms.find(e);
            if (it == arms.end()) return refuse(e);
            const TNode* en = t->node(e);
            BRepAdaptor_Curve curve(TopoDS::Edge(en->shape));
            if (curve.GetType() != GeomAbs_Line || en->vertex[0] == en->vertex[1]) return refuse(e);
            const int other = en->vertex[0] == vertex ? en->vertex[1] : en->vertex[0];
            const gp_Pnt far = BRep_Tool::Pnt(TopoDS::Vertex(t->node(other)->shape));
            const double length = c.at.Distance(far);
            if (it->second >= length - 1e-6) return refuse(e);
            c.arms.push_back(SetbackArm{e, gp_Dir(gp_Vec(c.at, far)), it->second});
            for (int fin : en->fins) {
                const int face = t->node(fin)->face;
                if (std::find(c.walls.begin(), c.walls.end(), face) != c.walls.end()) continue;
                BRepAdaptor_Surface surface(TopoDS::Face(t->node(face)->shape));
                if (surface.GetType() != GeomAbs_Plane) return refuse(e);
                c.walls.push_back(face);
            }
        }
        corners.push_back(c);
    }
    return f;
}

gp_Pnt centreOf(const TopoDS_Shape& face) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    return props.CentreOfMass();
}

// The filleted shape with its setback corners cut out and filled. images
// maps a face of the filleted shape to its faces in the result (none when
// it went with a corner); patches receives the filling face of each corner.
Fault cutSetbackCorners(BRepFilletAPI_MakeFillet& mk, const std::vector<SetbackCorner>& corners,
                        TopoDS_Shape& result, std::function<std::vector<TopoDS_Shape>(const TopoDS_Shape&)>& images,
                        std::vector<TopoDS_Shape>& patches) {
    Fault fault;
    auto refuse = [&](int a, int b) {
        fault.token = GM_blend_fault_setback_c;
        fault.entity[0] = a;
        fault.entity[1] = b;
        return fault;
    };
    const TopoDS_Shape filleted = result;
    auto shapeOfTag = [](int tag) {
        TopoDS_Shape s;
        shapeOf(tag, s);
        return s;
    };
    auto filletImages = [&](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> out;
        const TopTools_ListOfShape& mod = mk.Modified(s);
        if (!mod.IsEmpty()) {
            for (TopTools_ListOfShape::Iterator it(mod); it.More(); it.Next()) out.push_back(it.Value());
        } else if (!mk.IsDeleted(s)) {
            out.push_back(s);
        }
        return out;
    };

    // The cuts: across each blend, and across each wall between two blends.
    TopoDS_Compound tools;
    BRep_Builder bb;
    bb.MakeCompound(tools);
    std::vector<std::vector<TopoDS_Shape>> candidates(corners.size());
    for (size_t ci = 0; ci < corners.size(); ++ci) {
        const SetbackCorner& c = corners[ci];
        std::map<int, std::vector<gp_Pnt>> ends;  // arm edge -> ends of its cut
        for (const SetbackArm& arm : c.arms) {
            const gp_Pnt p = c.at.Translated(gp_Vec(arm.dir) * arm.distance);
            const gp_Pln plane(p, arm.dir);
            for (TopTools_ListOfShape::Iterator it(mk.Generated(shapeOfTag(arm.edge))); it.More(); it.Next()) {
                candidates[ci].push_back(it.Value());
                BRepAlgoAPI_Section section(it.Value(), plane, Standard_False);
                section.Approximation(Standard_False);
                section.SetNonDestructive(Standard_True);
                section.Build();
                if (!section.IsDone()) return refuse(arm.edge, c.vertex);
                for (TopExp_Explorer x(section.Shape(), TopAbs_EDGE); x.More(); x.Next()) {
                    bb.Add(tools, x.Current());
                    const TopoDS_Edge& e = TopoDS::Edge(x.Current());
                    ends[arm.edge].push_back(BRep_Tool::Pnt(TopExp::FirstVertex(e)));
                    ends[arm.edge].push_back(BRep_Tool::Pnt(TopExp::LastVertex(e)));
                }
            }
            if (ends[arm.edge].empty()) return refuse(arm.edge, c.vertex);
        }
        for (TopTools_ListOfShape::Iterator it(mk.Generated(shapeOfTag(c.vertex))); it.More(); it.Next())
            candidates[ci].push_back(it.Value());
        for (int wall : c.walls) {
            const TopoDS_Shape ws = shapeOfTag(wall);
            BRepAdaptor_Surface surface(TopoDS::Face(ws));
            const gp_Pln plane = surface.Plane();
            std::vector<gp_Pnt> onWall;
            for (const SetbackArm& arm : c.arms) {
                // The arms of the wall: edges at the vertex with a fin on it.
                const BodyTopology* t = nullptr;
                const TNode* en = nodeOf(arm.edge, &t);
                bool bounds = false;
                for (int fin : en->fins) bounds = bounds || t->node(fin)->face == wall;
                if (!bounds) continue;
                const gp_Pnt* best = nullptr;
                for (const gp_Pnt& q : ends[arm.edge])
                    if (plane.Distance(q) < 1e-6 && (!best || plane.Distance(q) < plane.Distance(*best))) best = &q;
                if (!best) return refuse(arm.edge, c.vertex);
                onWall.push_back(*best);
            }
            if (onWall.size() != 2 || onWall[0].Distance(onWall[1]) < 1e-6) return refuse(c.arms.front().edge, c.vertex);
            BRepBuilderAPI_MakeEdge segment(onWall[0], onWall[1]);
            if (!segment.IsDone()) return refuse(c.arms.front().edge, c.vertex);
            bb.Add(tools, segment.Edge());
            for (const TopoDS_Shape& w : filletImages(ws)) candidates[ci].push_back(w);
        }
    }

    // Split the faces along the cuts.
    BRepAlgoAPI_Splitter splitter;
    TopTools_ListOfShape args, toolList;
    args.Append(filleted);
    toolList.Append(tools);
    splitter.SetArguments(args);
    splitter.SetTools(toolList);
    splitter.SetNonDestructive(Standard_True);  // the fillet shares the body's topology
    splitter.Build();
    if (!splitter.IsDone() || splitter.HasErrors()) return refuse(corners.front().arms.front().edge, corners.front().vertex);
    TopoDS_Shape split;
    for (TopExp_Explorer x(splitter.Shape(), TopAbs_SOLID); x.More(); x.Next()) {
        if (!split.IsNull()) return refuse(corners.front().arms.front().edge, corners.front().vertex);
        split = x.Current();
    }
    if (split.IsNull()) return refuse(corners.front().arms.front().edge, corners.front().vertex);
    auto splitImages = [&](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> out;
        const TopTools_ListOfShape& mod = splitter.Modified(s);
        if (!mod.IsEmpty()) {
            for (TopTools_ListOfShape::Iterator it(mod); it.More(); it.Next()) out.push_back(it.Value());
        } else if (!splitter.IsDeleted(s)) {
            out.push_back(s);
        }
        return out;
    };

    // The corner region: pieces of the candidates nearer the vertex than
    // every setback.
    TopTools_IndexedMapOfShape cornerFaces;
    std::vector<TopTools_IndexedMapOfShape> cornerOf(corners.size());
    for (size_t ci = 0; ci < corners.size(); ++ci) {
        const SetbackCorner& c = corners[ci];
        for (const TopoDS_Shape& cand : candidates[ci])
            for (const TopoDS_Shape& piece : splitImages(cand)) {
                const gp_Vec v(c.at, centreOf(piece));
                bool inside = true;
                for (const SetbackArm& arm : c.arms) inside = inside && v.Dot(gp_Vec(arm.dir)) < arm.distance;
                if (inside) {
                    cornerFaces.Add(piece);
                    cornerOf[ci].Add(piece);
                }
            }
        if (cornerOf[ci].Extent() < 1 + 2 * static_cast<int>(c.arms.size())) return refuse(c.arms.front().edge, c.vertex);
    }

    // Fill each hole: tangent to the blends, through the cuts of the walls.
    TopTools_IndexedDataMapOfShapeListOfShape faceOfEdge;
    TopExp::MapShapesAndAncestors(split, TopAbs_EDGE, TopAbs_FACE, faceOfEdge);
    BRepBuilderAPI_Sewing sewing(1e-4);
    for (TopExp_Explorer x(split, TopAbs_FACE); x.More(); x.Next())
        if (!cornerFaces.Contains(x.Current())) sewing.Add(x.Current());
    for (size_t ci = 0; ci < corners.size(); ++ci) {
        BRepOffsetAPI_MakeFilling filling;
        int bounds = 0;
        for (int k = 1; k <= cornerOf[ci].Extent(); ++k)
            for (TopExp_Explorer x(cornerOf[ci](k), TopAbs_EDGE); x.More(); x.Next()) {
                const TopoDS_Edge& e = TopoDS::Edge(x.Current());
                const TopTools_ListOfShape& around = faceOfEdge.FindFromKey(e);
                TopoDS_Face kept;
                for (TopTools_ListOfShape::Iterator it(around); it.More(); it.Next())
                    if (!cornerFaces.Contains(it.Value())) kept = TopoDS::Face(it.Value());
                if (kept.IsNull()) continue;
                BRepAdaptor_Surface surface(kept);
                if (surface.GetType() == GeomAbs_Plane)
                    filling.Add(e, GeomAbs_C0);
                else
                    filling.Add(e, kept, GeomAbs_G1);
                ++bounds;
            }
        if (bounds < 3) return refuse(corners[ci].arms.front().edge, corners[ci].vertex);
        try {
            filling.Build();
        } catch (const Standard_Failure&) {
            return refuse(corners[ci].arms.front().edge, corners[ci].vertex);
        }
        if (!filling.IsDone()) return refuse(corners[ci].arms.front().edge, corners[ci].vertex);
        TopoDS_Shape patch;
        for (TopExp_Explorer x(filling.Shape(), TopAbs_FACE); x.More() && patch.IsNull(); x.Next()) patch = x.Current();
        if (patch.IsNull() || selfInterferes(patch)) return refuse(corners[ci].arms.front().edge, corners[ci].vertex);
        sewing.Add(patch);
        patches.push_back(patch);
    }
    sewing.Perform();
    TopoDS_Shape sewed = sewing.SewedShape();
    TopoDS_Shell shell;
    int shells = 0;
    for (TopExp_Explorer x(sewed, TopAbs_SHELL); x.More(); x.Next(), ++shells) shell = TopoDS::Shell(x.Current());
    if (shells != 1 || sewing.NbFreeEdges() > 0) return refuse(corners.front().arms.front().edge, corners.front().vertex);
    BRepBuilderAPI_MakeSolid makeSolid(shell);
    if (!makeSolid.IsDone()) return refuse(corners.front().arms.front().edge, corners.front().vertex);
    TopoDS_Solid solid = makeSolid.Solid();
    BRepLib::OrientClosedSolid(solid);
    for (TopoDS_Shape& p : patches)
        if (sewing.IsModified(p)) p = sewing.Modified(p);
    result = solid;
    // Faces of the filleted shape -> their faces in the result.
    auto table = std::make_shared<TopTools_DataMapOfShapeListOfShape>();
    for (TopExp_Explorer x(filleted, TopAbs_FACE); x.More(); x.Next()) {
        if (table->IsBound(x.Current())) continue;
        TopTools_ListOfShape finals;
        for (const TopoDS_Shape& piece : splitImages(x.Current())) {
            if (cornerFaces.Contains(piece)) continue;
            finals.Append(sewing.IsModified(piece) ? sewing.Modified(piece) : piece);
        }
        table->Bind(x.Current(), finals);
    }
    images = [table, filletImages](const TopoDS_Shape& s) {
        std::vector<TopoDS_Shape> out;
        for (const TopoDS_Shape& f : filletImages(s))
            if (const TopTools_ListOfShape* finals = table->Seek(f))
                for (TopTools_ListOfShape::Iterator it(*finals); it.More(); it.Next()) out.push_back(it.Value());
        return out;
    };
    return fault;
}
}  // namespace
}  // namespace gmk::ops

namespace gmk {

std::vector<int> facesAroundTopology(int tag) {
    std::vector<int> out;
    const BodyTopology* t = nullptr;
    const TNode* n = nodeOf(tag, &t);
    if (!n) return out;
    const std::vector<int> edges = n->cls == GM_CLASS_vertex ? n->edges : std::vector<int>{tag};
    for (int e : edges)
        for (int f : t->node(e)->fins) {
            const int face = t->node(f)->face;
            if (std::find(out.begin(), out.end(), face) == out.end()) out.push_back(face);
        }
    return out;
}

namespace {
// How far a blend's faces may reach beyond the box of the faces they replace
// (beyond the tolerance their edges carry: an approximated blend surface
// lies within it of the walls): the noise of the box.
constexpr double kBlendBoxSlack = 1e-6;
}  // namespace

bool facesKeepToReplaced(const std::vector<TopoDS_Shape>& faces, const BlendChange& change) {
    TopoDS_Compound gone, made;
    BRep_Builder bb;
    bb.MakeCompound(gone);
    bb.MakeCompound(made);
    double slack = Precision::Confusion();
    for (const TopoDS_Face& f : change.gone) {
        bb.Add(gone, f);
        for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next())
            slack = std::max(slack, BRep_Tool::Tolerance(TopoDS::Edge(x.Current())));
    }
    for (const TopoDS_Shape& f : faces) bb.Add(made, f);
    Bnd_Box a, b;
    BRepBndLib::AddOptimal(gone, a, false, false);
    BRepBndLib::AddOptimal(made, b, false, false);
    if (a.IsVoid() || b.IsVoid()) return false;
    double a0[3], a1[3], b0[3], b1[3];
    a.Get(a0[0], a0[1], a0[2], a1[0], a1[1], a1[2]);
    b.Get(b0[0], b0[1], b0[2], b1[0], b1[1], b1[2]);
    for (int k = 0; k < 3; ++k)
        if (b0[k] < a0[k] - slack || b1[k] > a1[k] + slack) return false;
    return true;
}

bool blendKeepsToBody(const TopoDS_Shape& before, const TopoDS_Shape& after, bool convexOnly) {
    return blendKeepsToBody(before, after, convexOnly, blendChangeOf(before, after));
}

bool blendKeepsToBody(const TopoDS_Shape& before, const TopoDS_Shape& after, bool convexOnly,
                      const BlendChange& change) {
    // Only the faces that changed: those gone from the body and those made.
    if (change.made.empty()) return true;
    TopoDS_Compound gone, made;
    BRep_Builder bb;
    bb.MakeCompound(gone);
    bb.MakeCompound(made);
    for (const TopoDS_Face& f : change.gone) bb.Add(gone, f);
    for (const TopoDS_Face& f : change.made) bb.Add(made, f);
    // A blend's material lies between the faces it joins: the faces made
    // stay inside the box of the faces they replace.
    Bnd_Box a;
    BRepBndLib::AddOptimal(gone, a, false, false);
    if (a.IsVoid()) return false;
    double slack = kBlendBoxSlack;
    for (TopExp_Explorer x(made, TopAbs_EDGE); x.More(); x.Next())
        slack = std::max(slack, BRep_Tool::Tolerance(TopoDS::Edge(x.Current())));
    double a0[3], a1[3];
    a.Get(a0[0], a0[1], a0[2], a1[0], a1[1], a1[2]);
    auto inside = [&](const Bnd_Box& b) {
        if (b.IsVoid()) return false;
        double b0[3], b1[3];
        b.Get(b0[0], b0[1], b0[2], b1[0], b1[1], b1[2]);
        for (int k = 0; k < 3; ++k)
            if (b0[k] < a0[k] - slack || b1[k] > a1[k] + slack) return false;
        return true;
    };
    // The tight box of the faces made costs surface extrema; a box that holds
    // their geometry (from their analytic forms and control points) decides
    // most blends at once, and only where it reaches out is the tight one
    // asked.
    Bnd_Box rough;
    BRepBndLib::Add(made, rough, false);
    if (!inside(rough)) {
        Bnd_Box b;
        BRepBndLib::AddOptimal(made, b, false, false);
        if (!inside(b)) return false;
    }
    if (!convexOnly || !ops::hasSolid(before)) return true;
    return blendVolumeKept(before, after);
}

bool allConvex(const std::vector<int>& edges) {
    for (int edge : edges) {
        const BodyTopology* t = nullptr;
        const TNode* n = nodeOf(edge, &t);
        if (!n || !t || n->cls != GM_CLASS_edge) return false;
        std::vector<int> faces;
        for (int fin : n->fins) {
            const int f = t->node(fin)->face;
            if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
        }
        if (faces.size() != 2) return false;
        const TopoDS_Shape& f1 = t->node(faces[0])->shape;
        const TopoDS_Shape& f2 = t->node(faces[1])->shape;
        if (ChFi3d::DefineConnectType(TopoDS::Edge(n->shape), TopoDS::Face(f1), TopoDS::Face(f2), 1e-6,
                                      Standard_False) != ChFiDS_Convex)
            return false;
    }
    return true;
}

int handOutMadeBlendFaces(int body, const std::vector<MadeBlendFace>& made, int* n_blends, GM_tag_t** blends,
                          GM_blend_underlying_t** underlying, GM_tag_t** sources) {
    std::vector<int> faceTags, sourceTags;
    std::vector<GM_blend_underlying_t> unders;
    for (const MadeBlendFace& m : made) {
        const int t = tagOf(body, m.face);
        if (!t) continue;
        faceTags.push_back(t);
        sourceTags.push_back(m.source);
        GM_blend_underlying_t u{(int)m.under.size(), nullptr};
        if (int err = handOut(m.under, &u.faces)) return err;
        unders.push_back(u);
    }
    if (n_blends) *n_blends = (int)faceTags.size();
    if (int err = handOutVec(faceTags, nullptr, blends)) return err;
    if (int err = handOutVec(sourceTags, nullptr, sources)) return err;
    if (underlying) {
        if (int err = handOut(unders, underlying)) return err;
    } else {
        for (auto& u : unders) GM_MEMORY_free(u.faces);
    }
    return GM_ERR_OK;
}

}  // namespace gmk

namespace gmk::ops {

int faceCheckFaults(GM_tag_t face, int most, std::vector<GM_check_fault_t>& found) {
    TopoDS_Shape fs;
    if (int err = shapeOf(face, fs)) return err;
    const int body = bodyOf(face);
    BRepCheck_Analyzer analyzer(fs, Standard_True);
    if (analyzer.IsValid()) return GM_ERR_OK;
    const size_t before = found.size();
    const std::pair<TopAbs_ShapeEnum, int> kinds[] = {{TopAbs_FACE, GM_check_bad_face},
                                                       {TopAbs_WIRE, GM_check_bad_loop},
                                                       {TopAbs_EDGE, GM_check_bad_edge},
                                                       {TopAbs_VERTEX, GM_check_bad_vertex}};
    for (const auto& [type, state] : kinds) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(fs, type, m);
        for (int k = 1; k <= m.Extent() && (int)(found.size() - before) < most; ++k) {
            if (!hasFaultOn(analyzer, m(k))) continue;
            const int tag = type == TopAbs_WIRE ? 0 : tagOf(body, m(k));
            found.push_back(GM_check_fault_t{state, tag ? tag : face});
        }
    }
    if (found.size() == before) found.push_back(GM_check_fault_t{GM_check_bad_face, face});
    return GM_ERR_OK;
}

}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_EDGE_set_blend_constant(int n_edges, const GM_tag_t* edges, double radius,
                               const GM_EDGE_set_blend_constant_o_t* options, int* n_blend_edges,
                               GM_tag_t** blend_edges) {
    GM_GUARD_BEGIN
    if (n_blend_edges) *n_blend_edges = 0;
    if (blend_edges) *blend_edges = nullptr;
    if (n_edges < 0 || (n_edges > 0 && !edges)) return GM_ERR_bad_argument;
    if (!finiteRadius(radius, false)) return GM_ERR_bad_argument;
    for (int i = 0; i < n_edges; ++i)
        if (int st = blendableEdge(edges[i])) return st;
    BlendDefinition def;
    def.type = GM_blend_type_constant_c;
    def.radius = radius;
    def.options = options ? options->blend : defaultBlendOptions();
    std::vector<int> done;
    for (int i = 0; i < n_edges; ++i) {
        std::vector<int> chain = def.options.propagate == GM_blend_propagate_yes_c ? smoothChain(edges[i])
                                                                                  : std::vector<int>{edges[i]};
        for (int e : chain) {
            if (std::find(done.begin(), done.end(), e) != done.end()) continue;
            def.order = ++g_blendOrder;
            setDefinition(e, def);
            done.push_back(e);
        }
    }
    return handOutVec(done, n_blend_edges, blend_edges);
    GM_GUARD_END
}

int GM_EDGE_set_blend_variable(GM_tag_t edge, int n_points, const double* radii, const double* radii2,
                               const double* params, const GM_vector_t* positions,
                               const GM_EDGE_set_blend_variable_o_t* options, int* n_blend_edges,
                               GM_tag_t** blend_edges) {
    GM_GUARD_BEGIN
    (void)params;
    if (n_blend_edges) *n_blend_edges = 0;
    if (blend_edges) *blend_edges = nullptr;
    if (n_points < 1 || !radii || !positions) return GM_ERR_bad_argument;
    if (int st = blendableEdge(edge)) return st;
    BlendDefinition def;
    def.type = GM_blend_type_variable_c;
    def.options = options ? options->blend : defaultBlendOptions();
    for (int i = 0; i < n_points; ++i) {
        if (!finiteRadius(radii[i], true)) return GM_ERR_bad_argument;
        if (radii2 && radii2[i] != radii[i]) return GM_ERR_bad_argument;  // asymmetric blends: not supported
        for (double c : positions[i].coord)
            if (!std::isfinite(c) || std::abs(c) > 1e7) return GM_ERR_bad_argument;
        def.radii.push_back(radii[i]);
        def.points.push_back(toPnt(positions[i]));
    }
    def.order = ++g_blendOrder;
    setDefinition(edge, def);
    std::vector<int> done{edge};
    return handOutVec(done, n_blend_edges, blend_edges);
    GM_GUARD_END
}

int GM_EDGE_ask_blend(GM_tag_t edge, int* type, GM_blend_options_t* options) {
    GM_GUARD_BEGIN
    if (!type) return GM_ERR_bad_argument;
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    const Entity* e = find(edge);
    *type = e->blend ? e->blend->type : GM_blend_type_none_c;
    if (options && e->blend) *options = e->blend->options;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_EDGE_remove_blend(GM_tag_t edge) {
    GM_GUARD_BEGIN
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    if (find(edge)->blend) mut(edge)->blend.reset();
    return GM_ERR_OK;
    GM_GUARD_END
}

void GM_BODY_fix_blends_o_init(GM_BODY_fix_blends_o_t* o) {
    if (!o) return;
    *o = GM_BODY_fix_blends_o_t{};
    o->o_t_version = 17;
    o->token_8 = GM_blend_shared_token_1_c;
    o->token_12 = GM_blend_shared_token_2_c;
    o->token_16 = GM_blend_shared_token_3_c;
    o->transfer = GM_blend_transfer_topol_yes_c;
    o->logical_40 = 1;
    o->angle = 0.08726646259971647;
    o->update = GM_blend_edge_update_default_c;
    o->tolerance = 1e-5;
    o->token_104 = 22380;
    o->token_108 = GM_blend_update_token_c;
    o->token_112 = 22720;
    o->token_140 = 22991;
    o->token_144 = 23124;
    o->token_160 = 23130;
    o->ov_smooth = GM_blend_ov_smooth_no_c;
    o->ov_notch = GM_blend_ov_notch_yes_c;
    o->token_184 = 23123;
    o->token_188 = GM_blend_token_g_c;
}

int GM_blend_underlying_f(int n, GM_blend_underlying_t* underlying) {
    if (!underlying) return GM_ERR_OK;
    for (int i = 0; i < n; ++i) GM_MEMORY_free(underlying[i].faces);
    GM_MEMORY_free(underlying);
    return GM_ERR_OK;
}

int GM_BODY_fix_blends(GM_tag_t body, const GM_BODY_fix_blends_o_t* options, int* n_blends, GM_tag_t** blends,
                       GM_blend_underlying_t** underlying, GM_tag_t** sources, int* fault,
                       GM_tag_t fault_entities[2]) {
    GM_GUARD_BEGIN
    if (n_blends) *n_blends = 0;
    if (blends) *blends = nullptr;
    if (underlying) *underlying = nullptr;
    if (sources) *sources = nullptr;
    if (fault) *fault = GM_blend_fault_none_c;
    if (fault_entities) fault_entities[0] = fault_entities[1] = 0;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    const BodyTopology* topo = topologyOf(body);
    if (!topo) return GM_ERR_bad_tag;

    // The pending blends of the body, in definition order.
    std::vector<std::pair<int, std::shared_ptr<const BlendDefinition>>> defs;
    for (int e : topo->edges)
        if (const Entity* rec = find(e); rec && rec->blend) defs.emplace_back(e, rec->blend);
    if (defs.empty()) return GM_ERR_OK;
    for (const auto& d : defs)
        if (d.second->type == GM_blend_type_chamfer_c)
            return fixChamfers(body, n_blends, blends, underlying, sources, fault, fault_entities);
    std::stable_sort(defs.begin(), defs.end(), [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    std::map<int, const BlendDefinition*> defOf;
    for (const auto& [e, d] : defs) defOf[e] = d.get();

    auto answerFault = [&](int token, int a, int b) {
        if (fault) *fault = token;
        if (fault_entities) {
            fault_entities[0] = a;
            fault_entities[1] = b;
        }
        return GM_ERR_OK;
    };

    // Setbacks: the corners they ask for (cut out after the fillet).
    std::vector<SetbackCorner> corners;
    if (options && options->n_setbacks > 0) {
        if (!options->setback_edges || !options->setback_distances) return GM_ERR_bad_argument;
        for (int i = 0; i < options->n_setbacks; ++i) {
            const double d = options->setback_distances[i];
            if (!std::isfinite(d) || d < 0.0 || d > kMaxRadius) return GM_ERR_bad_argument;
        }
        const Fault f = gatherCorners(*options, defOf, corners);
        if (f.token != GM_blend_fault_none_c) return answerFault(f.token, f.entity[0], f.entity[1]);
    }

    std::vector<int> blendedEdges;
    for (const auto& d : defs) blendedEdges.push_back(d.first);
    const bool convexOnly = allConvex(blendedEdges);

    BRepFilletAPI_MakeFillet mk(shape);
    std::map<int, int> contourOf;  // edge tag -> contour index
    for (const auto& [edgeTag, def] : defs) {
        if (contourOf.count(edgeTag)) continue;
        TopoDS_Shape es;
        if (int err = shapeOf(edgeTag, es)) return err;
        if (blendableEdge(edgeTag)) return answerFault(GM_blend_fault_no_edge_c, edgeTag, 0);
        const int before = mk.NbContours();
        mk.Add(TopoDS::Edge(es));
        const int ic = mk.NbContours();
        if (ic == before) return answerFault(GM_blend_fault_unknown_c, edgeTag, 0);
        // The whole smooth chain is blended: every edge of it must carry a
        // definition, else the blend would reach beyond what was asked.
        for (int i = 1; i <= mk.NbEdges(ic); ++i) {
            const int t = tagOf(body, mk.Edge(ic, i));
            if (!defOf.count(t)) return answerFault(GM_blend_fault_partial_chain_c, t, edgeTag);
            contourOf[t] = ic;
        }
        // Radii along the contour, edge by edge, in the contour's direction.
        TopoDS_Vertex running = mk.FirstVertex(ic);
        for (int i = 1; i <= mk.NbEdges(ic); ++i) {
            const TopoDS_Edge& e = mk.Edge(ic, i);
            const BlendDefinition* d = defOf[tagOf(body, e)];
            TopoDS_Vertex v1 = TopExp::FirstVertex(e), v2 = TopExp::LastVertex(e);
            bool forward = v1.IsSame(running);
            if (v1.IsSame(v2)) forward = e.Orientation() != TopAbs_REVERSED;
            running = forward ? v2 : v1;
            if (d->type == GM_blend_type_constant_c) {
                mk.SetRadius(d->radius, ic, i);
                continue;
            }
            std::vector<std::pair<double, double>> ur;
            for (size_t k = 0; k < d->points.size(); ++k) {
                double along = 0, total = 0;
                if (!footLength(e, d->points[k], &along, &total) || total <= 0) continue;
                double u = along / total;
                if (!forward) u = 1.0 - u;
                ur.emplace_back(std::clamp(u, 0.0, 1.0), d->radii[k]);
            }
            if (ur.empty()) return answerFault(GM_blend_fault_unknown_c, tagOf(body, e), 0);
            std::sort(ur.begin(), ur.end());
            // Points at one place must agree; the ends take the nearest radius.
            std::vector<std::pair<double, double>> pts;
            for (const auto& p : ur) {
                if (!pts.empty() && p.first - pts.back().first < 1e-9) {
                    if (std::abs(p.second - pts.back().second) > 1e-9)
                        return answerFault(GM_blend_fault_radius_jump_c, tagOf(body, e), 0);
                    continue;
                }
                pts.push_back(p);
            }
            if (pts.front().first > 1e-9) pts.insert(pts.begin(), {0.0, pts.front().second});
            if (pts.back().first < 1.0 - 1e-9) pts.push_back({1.0, pts.back().second});
            // A blend may vanish at a point (radius 0 there); one that is
            // nothing everywhere is no blend.
            bool any = false;
            for (const auto& p : pts) any = any || p.second > 1e-8;
            if (!any) return answerFault(GM_blend_fault_unknown_c, tagOf(body, e), 0);
            TColgp_Array1OfPnt2d arr(1, (int)pts.size());
            for (size_t k = 0; k < pts.size(); ++k) arr.SetValue((int)k + 1, gp_Pnt2d(pts[k].first, pts[k].second));
            mk.SetRadius(arr, ic, i);
        }
    }

    try {
        mk.Build();
    } catch (const Standard_Failure&) {
        return answerFault(GM_blend_fault_unknown_c, defs.front().first, 0);
    }
    if (!mk.IsDone()) {
        Fault f = faultOfBuilder(mk, body);
        return answerFault(f.token, f.entity[0] ? f.entity[0] : defs.front().first, f.entity[1]);
    }
    TopoDS_Shape result = mk.Shape();
    if (TopExp_Explorer(result, TopAbs_SOLID).More() && hasSolid(shape)) {
        std::vector<TopoDS_Shape> solids;
        for (TopExp_Explorer x(result, TopAbs_SOLID); x.More(); x.Next()) solids.push_back(x.Current());
        if (solids.size() == 1) result = solids.front();
    }
    const TopoDS_Shape filleted = result;  // the builder's own corners
    std::function<std::vector<TopoDS_Shape>(const TopoDS_Shape&)> images;
    std::vector<TopoDS_Shape> patches;
    if (!corners.empty()) {
        Fault f;
        try {
            f = cutSetbackCorners(mk, corners, result, images, patches);
        } catch (const Standard_Failure&) {
            f.token = GM_blend_fault_setback_c;
            f.entity[0] = corners.front().arms.front().edge;
            f.entity[1] = corners.front().vertex;
        }
        if (f.token != GM_blend_fault_none_c) return answerFault(f.token, f.entity[0], f.entity[1]);
    }
    const BlendChange change = blendChangeOf(shape, result);
    if (!blendResultValid(shape, result, change)) return answerFault(GM_blend_fault_invalid_c, defs.front().first, 0);
    // A result beyond the body it started from is no blend of it (a corner
    // patch bulging out of its walls, a blend turned inside out).
    if (!blendKeepsToBody(shape, result, convexOnly, change)) {
        if (!corners.empty())
            return answerFault(GM_blend_fault_setback_c, corners.front().arms.front().edge, corners.front().vertex);
        return answerFault(GM_blend_fault_invalid_c, defs.front().first, 0);
    }
    // A corner patch is a surface fitted to its bounds: it stays inside the
    // walls by no more than the body's own tolerance (not its own, which the
    // fit may have loosened), and at convex corners the body keeps at least
    // what the builder's own corner keeps and no more than it had. The
    // builder's corner there is the rolling ball's, the union of every ball
    // of the blend radius inside the body: a corner no sharper than its
    // blends is such a union too and so lies inside it, and a patch standing
    // on the walls beyond the ball's touching points keeps strictly less. A
    // convex corner of equal blends is therefore refused whatever its
    // setbacks; only a patch sharper than the blends could keep as much.
    if (!corners.empty() && (!facesKeepToReplaced(patches, change) ||
                             (convexOnly && hasSolid(shape) && !blendVolumeBetween(filleted, result, shape))))
        return answerFault(GM_blend_fault_setback_c, corners.front().arms.front().edge, corners.front().vertex);

    // What the blend faces stand on, from the topology before the fix.
    std::vector<MadeBlendFace> made;
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::set<int> taken;
    auto take = [&](const TopoDS_Shape& face, int sourceTag) {
        const int idx = resultFaces.FindIndex(face);
        if (idx == 0 || !taken.insert(idx).second) return;
        made.push_back(MadeBlendFace{resultFaces(idx), facesAroundTopology(sourceTag), sourceTag});
    };
    auto collect = [&](const TopoDS_Shape& from, int sourceTag) {
        for (TopTools_ListOfShape::Iterator it(mk.Generated(from)); it.More(); it.Next()) {
            if (!images) {
                take(it.Value(), sourceTag);
                continue;
            }
            // Through the setback cuts (a corner patch cut out has none).
            for (const TopoDS_Shape& f : images(it.Value())) take(f, sourceTag);
        }
    };
    for (const auto& [edgeTag, def] : defs) {
        TopoDS_Shape es;
        shapeOf(edgeTag, es);
        collect(es, edgeTag);
    }
    for (int v : topo->vertices) {
        TopoDS_Shape vs;
        if (shapeOf(v, vs) == GM_ERR_OK) collect(vs, v);
    }
    for (size_t i = 0; i < patches.size(); ++i) take(patches[i], corners[i].vertex);

    // Walls keep their tags through the builder's history.
    Handle(BRepTools_History) history = new BRepTools_History;
    for (int f : topo->faces) {
        TopoDS_Shape fs;
        if (shapeOf(f, fs)) continue;
        if (resultFaces.Contains(fs)) continue;
        if (images) {
            const std::vector<TopoDS_Shape> finals = images(fs);
            if (finals.empty()) history->Remove(fs);
            for (const TopoDS_Shape& m : finals)
                if (resultFaces.Contains(m)) history->AddModified(fs, m);
            continue;
        }
        const TopTools_ListOfShape& mod = mk.Modified(fs);
        if (mod.IsEmpty()) {
            if (mk.IsDeleted(fs)) history->Remove(fs);
            continue;
        }
        for (TopTools_ListOfShape::Iterator it(mod); it.More(); it.Next())
            if (resultFaces.Contains(it.Value())) history->AddModified(fs, it.Value());
    }
    if (int err = setBodyShape(body, result, history)) return err;

    return handOutMadeBlendFaces(body, made, n_blends, blends, underlying, sources);
    GM_GUARD_END
}

int GM_FACE_check(GM_tag_t face, const GM_FACE_check_o_t* options, int* n_faults, GM_check_fault_t** faults) {
    GM_GUARD_BEGIN
    if (n_faults) *n_faults = 0;
    if (faults) *faults = nullptr;
    int forced = 0;
    const bool due = failureDue("GM_FACE_check", &forced);
    if (int st = checkClass(face, GM_CLASS_face)) return st;
    const int most = options && options->max_faults > 0 ? options->max_faults : 5;
    std::vector<GM_check_fault_t> found;
    // a forced failure finds one fault on the face, as a faulty face would
    if (due) found.push_back(GM_check_fault_t{forced, face});
    else if (int err = faceCheckFaults(face, most, found)) return err;
    if (n_faults) *n_faults = (int)found.size();
    return handOutVec(found, nullptr, faults);
    GM_GUARD_END
}

int GM_FIN_ask_curve(GM_tag_t fin, GM_tag_t* curve) {
    return GM_FIN_ask_geometry(fin, 0, curve, nullptr, nullptr, nullptr, nullptr);
}

int GM_FIN_find_interval(GM_tag_t fin, GM_interval_t* interval) {
    if (!interval) return GM_ERR_bad_argument;
    GM_logical_t sense = 1;
    GM_tag_t curve = 0;
    if (int err = GM_FIN_ask_geometry(fin, 1, &curve, nullptr, nullptr, interval, &sense)) return err;
    if (!sense) std::swap(interval->value[0], interval->value[1]);
    return GM_ERR_OK;
}

}  // extern "C"
