// Chamfers of edges: a definition with two ranges kept with the edges like a
// blend's (blend_store.h) and made into faces for a whole body at once by
// BRepFilletAPI_MakeChamfer, in the chamfer pass of GM_BODY_fix_blends.
// The ranges are offsets of the chamfer's spine from the two faces; OCCT
// wants distances from the edge on each face, so they are converted at the
// edge's middle through the faces' tangent planes there. Outputs, faults and
// tag survival are those of a round.

#include <BRepAdaptor_Curve.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepGProp_Face.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "blend_store.h"
#include "gmkernel/gm_topol.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"

namespace gmk {
namespace {

long g_chamferOrder = 0;

// Largest range accepted: well beyond any part, small enough for OCCT.
constexpr double kMaxRange = 1e6;

// The two faces of an edge: the face of its positive fin first.
int edgeFaces(int edge, int* positiveFace, int* otherFace) {
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    const BodyTopology* t = nullptr;
    const TNode* n = nodeOf(edge, &t);
    if (!n || !t) return GM_ERR_bad_tag;
    std::set<int> faces;
    int pos = 0, neg = 0;
    for (int f : n->fins) {
        const TNode* fin = t->node(f);
        faces.insert(fin->face);
        (fin->positive ? pos : neg) = fin->face;
    }
    if (faces.size() != 2 || !pos) return GM_ERR_bad_argument;
    *positiveFace = pos;
    *otherFace = neg ? neg : (*faces.begin() == pos ? *faces.rbegin() : *faces.begin());
    return GM_ERR_OK;
}

// The outward normal of a face at the foot of an edge's point, and the unit
// direction in the face away from the edge there (material side).
bool faceFrame(const TopoDS_Face& face, const TopoDS_Edge& edge, double t, const gp_Vec& tangent, gp_Vec* normal,
               gp_Vec* inFace) {
    TopoDS_Edge oriented;
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next())
        if (x.Current().IsSame(edge)) {
            oriented = TopoDS::Edge(x.Current());
            break;
        }
    if (oriented.IsNull()) return false;
    Standard_Real f = 0, l = 0;
    Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(oriented, face, f, l);
    if (pc.IsNull()) return false;
    const gp_Pnt2d uv = pc->Value(t);
    BRepGProp_Face prop(face);
    gp_Pnt p;
    gp_Vec n;
    prop.Normal(uv.X(), uv.Y(), p, n);
    if (n.Magnitude() < 1e-12) return false;
    n.Normalize();
    // Material lies on the left of the edge as the face uses it.
    const gp_Vec along = oriented.Orientation() == TopAbs_REVERSED ? -tangent : tangent;
    gp_Vec b = n.Crossed(along);
    if (b.Magnitude() < 1e-12) return false;
    *normal = n;
    *inFace = b.Normalized();
    return true;
}

// Distances from the edge on the positive-fin face F and the other face G
// of the chamfer whose spine lies range1 from G and range2 from F. False
// when a foot of the spine falls outside its face (a negative range, or
// ranges that do not fit the angle between the faces).
bool distancesOf(const TopoDS_Edge& edge, const TopoDS_Face& F, const TopoDS_Face& G, double range1, double range2,
                 double* d1, double* d2) {
    BRepAdaptor_Curve c(edge);
    const double t = 0.5 * (c.FirstParameter() + c.LastParameter());
    gp_Pnt P;
    gp_Vec T;
    c.D1(t, P, T);
    if (T.Magnitude() < 1e-12) return false;
    T.Normalize();
    gp_Vec NF, BF, NG, BG;
    if (!faceFrame(F, edge, t, T, &NF, &BF) || !faceFrame(G, edge, t, T, &NG, &BG)) return false;
    const double gf = NG.Dot(BF), fg = NF.Dot(BG);
    if (std::abs(gf) < 1e-9 || std::abs(fg) < 1e-9) return false;  // tangent faces
    // X = P + a BF + b BG with -NG.(X-P) = range1 and -NF.(X-P) = range2.
    const double a = -range1 / gf, b = -range2 / fg;
    const gp_Vec X = a * BF + b * BG;
    const gp_Vec footF = X + range2 * NF;
    const gp_Vec footG = X + range1 * NG;
    if (!(footF.Dot(BF) > 1e-9) || !(footG.Dot(BG) > 1e-9)) return false;
    *d1 = footF.Magnitude();
    *d2 = footG.Magnitude();
    return std::isfinite(*d1) && std::isfinite(*d2);
}

}  // namespace

int fixChamfers(int body, int* n_blends, GM_tag_t** blends, GM_blend_underlying_t** underlying, GM_tag_t** sources,
                int* fault, GM_tag_t fault_entities[2]) {
    TopoDS_Shape shape;
    if (int err = ops::bodyShape(body, shape)) return err;
    const BodyTopology* topo = topologyOf(body);
    if (!topo) return GM_ERR_bad_tag;
    auto answerFault = [&](int token, int a, int b) {
        if (fault) *fault = token;
        if (fault_entities) {
            fault_entities[0] = a;
            fault_entities[1] = b;
        }
        return GM_ERR_OK;
    };

    std::vector<std::pair<int, std::shared_ptr<const BlendDefinition>>> defs;
    for (int e : topo->edges)
        if (const Entity* rec = find(e); rec && rec->blend) defs.emplace_back(e, rec->blend);
    std::stable_sort(defs.begin(), defs.end(),
                     [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    std::map<int, const BlendDefinition*> defOf;
    for (const auto& [e, d] : defs) {
        if (d->type != GM_blend_type_chamfer_c) return answerFault(GM_blend_fault_unknown_c, e, 0);
        defOf[e] = d.get();
    }

    std::vector<int> chamferedEdges;
    for (const auto& d : defs) chamferedEdges.push_back(d.first);
    const bool convexOnly = allConvex(chamferedEdges);

    BRepFilletAPI_MakeChamfer mk(shape);
    std::set<int> added;
    for (const auto& [edgeTag, def] : defs) {
        if (added.count(edgeTag)) continue;
        int pf = 0, of = 0;
        if (edgeFaces(edgeTag, &pf, &of)) return answerFault(GM_blend_fault_no_edge_c, edgeTag, 0);
        TopoDS_Shape es, fs, gs;
        if (int err = shapeOf(edgeTag, es)) return err;
        if (int err = shapeOf(pf, fs)) return err;
        if (int err = shapeOf(of, gs)) return err;
        double d1 = 0, d2 = 0;
        if (!distancesOf(TopoDS::Edge(es), TopoDS::Face(fs), TopoDS::Face(gs), def->ranges[0], def->ranges[1], &d1,
                         &d2))
            return answerFault(GM_blend_fault_too_large_c, edgeTag, 0);
        const int before = mk.NbContours();
        mk.Add(d1, d2, TopoDS::Edge(es), TopoDS::Face(fs));
        const int ic = mk.NbContours();
        if (ic == before) return answerFault(GM_blend_fault_unknown_c, edgeTag, 0);
        // OCCT chamfers a whole smooth chain: every edge of it must carry a
        // definition, else the chamfer would reach beyond what was asked.
        for (int i = 1; i <= mk.NbEdges(ic); ++i) {
            const int t = tagOf(body, mk.Edge(ic, i));
            if (!defOf.count(t)) return answerFault(GM_blend_fault_partial_chain_c, t, edgeTag);
            added.insert(t);
        }
    }

    try {
        mk.Build();
    } catch (const Standard_Failure&) {
        return answerFault(GM_blend_fault_unknown_c, defs.front().first, 0);
    }
    if (!mk.IsDone()) return answerFault(GM_blend_fault_too_large_c, defs.front().first, 0);
    TopoDS_Shape result = mk.Shape();
    if (TopExp_Explorer(result, TopAbs_SOLID).More() && ops::hasSolid(shape)) {
        std::vector<TopoDS_Shape> solids;
        for (TopExp_Explorer x(result, TopAbs_SOLID); x.More(); x.Next()) solids.push_back(x.Current());
        if (solids.size() == 1) result = solids.front();
    }
    if (!ops::isValidShape(result) || !blendKeepsToBody(shape, result, convexOnly))
        return answerFault(GM_blend_fault_invalid_c, defs.front().first, 0);

    // What the chamfer faces stand on, from the topology before the fix.
    std::vector<MadeBlendFace> made;
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    std::set<int> taken;
    auto collect = [&](const TopoDS_Shape& from, int sourceTag) {
        for (TopTools_ListOfShape::Iterator it(mk.Generated(from)); it.More(); it.Next()) {
            const int idx = resultFaces.FindIndex(it.Value());
            if (idx == 0 || !taken.insert(idx).second) continue;
            made.push_back(MadeBlendFace{resultFaces(idx), facesAroundTopology(sourceTag), sourceTag});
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

    // Walls keep their tags through the builder's history.
    Handle(BRepTools_History) history = new BRepTools_History;
    for (int f : topo->faces) {
        TopoDS_Shape fs;
        if (shapeOf(f, fs)) continue;
        if (resultFaces.Contains(fs)) continue;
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
}

}  // namespace gmk

using namespace gmk;

extern "C" int GM_EDGE_set_blend_chamfer(int n_edges, const GM_tag_t* edges, double range_1, double range_2,
                                         const GM_tag_t* faces, const GM_EDGE_set_blend_chamfer_o_t* options,
                                         int* n_blend_edges, GM_tag_t** blend_edges) {
    GM_GUARD_BEGIN
    if (n_blend_edges) *n_blend_edges = 0;
    if (blend_edges) *blend_edges = nullptr;
    if (n_edges < 0 || (n_edges > 0 && !edges) || faces) return GM_ERR_bad_argument;
    if (!std::isfinite(range_1) || !std::isfinite(range_2) || std::abs(range_1) > kMaxRange ||
        std::abs(range_2) > kMaxRange || (range_1 == 0.0 && range_2 == 0.0))
        return GM_ERR_bad_argument;
    if (options && options->o_t_version != 1) return GM_ERR_bad_argument;
    for (int i = 0; i < n_edges; ++i) {
        int a = 0, b = 0;
        if (int st = edgeFaces(edges[i], &a, &b)) return st;
        // Both feet of the chamfer on their faces.
        TopoDS_Shape es, fs, gs;
        if (int err = shapeOf(edges[i], es)) return err;
        if (int err = shapeOf(a, fs)) return err;
        if (int err = shapeOf(b, gs)) return err;
        double d1 = 0, d2 = 0;
        if (!distancesOf(TopoDS::Edge(es), TopoDS::Face(fs), TopoDS::Face(gs), range_1, range_2, &d1, &d2))
            return GM_ERR_bad_argument;
    }
    BlendDefinition def;
    def.type = GM_blend_type_chamfer_c;
    def.ranges[0] = range_1;
    def.ranges[1] = range_2;
    if (options) def.options = options->blend;
    std::vector<int> done;
    for (int i = 0; i < n_edges; ++i) {
        if (std::find(done.begin(), done.end(), edges[i]) != done.end()) continue;
        def.order = ++g_chamferOrder;
        if (Entity* e = mut(edges[i])) e->blend = std::make_shared<const BlendDefinition>(def);
        done.push_back(edges[i]);
    }
    return handOutVec(done, n_blend_edges, blend_edges);
    GM_GUARD_END
}
