// Entity-level clashes between two bodies (from the interference tables of
// OCCT's pave filler, no boolean built) and the coincidence of two faces.

#include "gmkernel/gm_clash.h"

#include <BOPAlgo_PaveFiller.hxx>
#include <BOPDS_DS.hxx>
#include <BRep_Tool.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"

namespace gmk::ops {
namespace {

// Sample rows of the face's parameter box tried for inner points.
constexpr int kClashSampleRows = 7;

struct FaceSample {
    gp_Pnt point;
    gp_Dir normal;  // outward, as the face lies in its body
};

// Points strictly inside the face on a grid over its parameter box (the
// centre first), each with the face's outward normal there.
std::vector<FaceSample> innerSamplesOfFace(const TopoDS_Face& face) {
    std::vector<FaceSample> out;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    BRepAdaptor_Surface surf(face);
    auto tryAt = [&](double u, double v) {
        BRepClass_FaceClassifier cls(face, gp_Pnt2d(u, v), Precision::PConfusion());
        if (cls.State() != TopAbs_IN) return;
        BRepLProp_SLProps props(surf, u, v, 1, Precision::Confusion());
        if (!props.IsNormalDefined()) return;
        gp_Dir n = props.Normal();
        if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
        out.push_back(FaceSample{props.Value(), n});
    };
    tryAt(0.5 * (u0 + u1), 0.5 * (v0 + v1));
    for (int i = 0; i < kClashSampleRows; ++i)
        for (int j = 0; j < kClashSampleRows; ++j)
            tryAt(u0 + (u1 - u0) * (i + 0.5) / kClashSampleRows, v0 + (v1 - v0) * (j + 0.5) / kClashSampleRows);
    return out;
}

// Whether every sample of a lies on b's surface, and the first sample of a
// inside b (with both normals) when there is one.
bool samplesOnOtherFace(const std::vector<FaceSample>& a, const TopoDS_Face& b, double tolerance, bool* inside,
                        bool* sameSense) {
    *inside = false;
    Handle(Geom_Surface) sb = BRep_Tool::Surface(b);
    if (sb.IsNull()) return false;
    BRepAdaptor_Surface surf(b);
    for (const FaceSample& s : a) {
        GeomAPI_ProjectPointOnSurf proj(s.point, sb);
        if (!proj.IsDone() || proj.NbPoints() == 0 || proj.LowerDistance() > tolerance) return false;
        if (*inside) continue;
        double u = 0, v = 0;
        proj.LowerDistanceParameters(u, v);
        BRepClass_FaceClassifier cls(b, gp_Pnt2d(u, v), Precision::PConfusion());
        if (cls.State() != TopAbs_IN) continue;
        BRepLProp_SLProps props(surf, u, v, 1, Precision::Confusion());
        if (!props.IsNormalDefined()) continue;
        gp_Dir n = props.Normal();
        if (b.Orientation() == TopAbs_REVERSED) n.Reverse();
        *inside = true;
        *sameSense = n.Dot(s.normal) > 0;
    }
    return true;
}

// 0, or the coincidence code of two faces.
int coincidenceOfFaces(const TopoDS_Face& a, const TopoDS_Face& b, double tolerance) {
    const std::vector<FaceSample> sa = innerSamplesOfFace(a);
    const std::vector<FaceSample> sb = innerSamplesOfFace(b);
    if (sa.empty() || sb.empty()) return 0;
    bool aInB = false, bInA = false, sameAB = false, sameBA = false;
    // Both ways: each face's samples must lie on the other's surface, and
    // a sample of one must lie within the other (shared area).
    if (!samplesOnOtherFace(sa, b, tolerance, &aInB, &sameAB)) return 0;
    if (!samplesOnOtherFace(sb, a, tolerance, &bInA, &sameBA)) return 0;
    if (!aInB && !bInA) return 0;
    const bool same = aInB ? sameAB : sameBA;
    return same ? GM_FACE_coincident_same : GM_FACE_coincident_opposite;
}

int classOfShape(const TopoDS_Shape& s) {
    switch (s.ShapeType()) {
        case TopAbs_VERTEX: return GM_CLASS_vertex;
        case TopAbs_EDGE: return GM_CLASS_edge;
        case TopAbs_FACE: return GM_CLASS_face;
        default: return 0;
    }
}

// The kind of clash of two interfering sub-shapes by their types.
int clashKindOfPair(int classA, int classB) {
    const int lo = std::min(classA, classB), hi = std::max(classA, classB);
    if (lo == GM_CLASS_vertex && hi == GM_CLASS_vertex) return GM_CLASH_vertices_meet;
    if (hi == GM_CLASS_edge) return GM_CLASH_on_edge;  // vertex or edge on an edge
    if (hi == GM_CLASS_face && lo != GM_CLASS_face) return GM_CLASH_on_face;
    return GM_CLASH_faces_cross;
}

// A point of the shape (its first vertex).
bool somePointOf(const TopoDS_Shape& s, gp_Pnt& p) {
    TopExp_Explorer v(s, TopAbs_VERTEX);
    if (!v.More()) return false;
    p = BRep_Tool::Pnt(TopoDS::Vertex(v.Current()));
    return true;
}

bool pointInSolid(const TopoDS_Shape& solid, const gp_Pnt& p, double tolerance) {
    BRepClass3d_SolidClassifier cls(solid, p, std::max(tolerance, Precision::Confusion()));
    return cls.State() == TopAbs_IN;
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_BODY_clash_entities(GM_tag_t target, GM_tag_t tool, double tolerance, int* n_clashes,
                           GM_CLASH_entity_t** clashes) {
    GM_GUARD_BEGIN
    if (n_clashes) *n_clashes = 0;
    if (clashes) *clashes = nullptr;
    if (!num::tolerance(tolerance) || target == tool) return GM_ERR_bad_argument;
    if (classOf(target) != GM_CLASS_body || classOf(tool) != GM_CLASS_body) return GM_ERR_bad_tag;
    TopoDS_Shape st, ss;
    if (int err = bodyShape(target, st)) return err;
    if (int err = bodyShape(tool, ss)) return err;

    std::vector<GM_CLASH_entity_t> found;
    std::set<std::tuple<int, int, int>> seen;
    BOPAlgo_PaveFiller filler;
    TopTools_ListOfShape args;
    args.Append(st);
    args.Append(ss);
    filler.SetArguments(args);
    filler.SetNonDestructive(Standard_True);
    filler.SetRunParallel(Standard_False);
    if (tolerance > 0) filler.SetFuzzyValue(tolerance);
    filler.Perform();
    if (filler.HasErrors()) return GM_ERR_general;
    BOPDS_PDS ds = filler.PDS();
    // One interference of the indices i and j of the filler's shapes.
    auto note = [&](int i, int j, int kind) {
        if (ds->Rank(i) == ds->Rank(j) || ds->IsNewShape(i) || ds->IsNewShape(j)) return;
        if (ds->Rank(i) != 0) std::swap(i, j);
        const TopoDS_Shape& a = ds->Shape(i);
        const TopoDS_Shape& b = ds->Shape(j);
        if (!kind) kind = clashKindOfPair(classOfShape(a), classOfShape(b));
        const int ta = tagOf(target, a), tb = tagOf(tool, b);
        if (!ta || !tb || !seen.insert({kind, ta, tb}).second) return;
        found.push_back(GM_CLASH_entity_t{kind, ta, tb});
    };
    auto noteAll = [&](auto& table, int kind) {
        for (int k = 0; k < table.Length(); ++k) {
            int i = 0, j = 0;
            table(k).Indices(i, j);
            note(i, j, kind);
        }
    };
    noteAll(ds->InterfVV(), GM_CLASH_vertices_meet);
    noteAll(ds->InterfVE(), GM_CLASH_on_edge);
    noteAll(ds->InterfEE(), GM_CLASH_on_edge);
    noteAll(ds->InterfVF(), GM_CLASH_on_face);
    noteAll(ds->InterfEF(), GM_CLASH_on_face);
    BOPDS_VectorOfInterfFF& ff = ds->InterfFF();
    for (int k = 0; k < ff.Length(); ++k) {
        int i = 0, j = 0;
        ff(k).Indices(i, j);
        if (ff(k).TangentFaces()) {
            note(i, j, GM_CLASH_faces_coincide);
        } else if (ff(k).Curves().Length() > 0) {
            note(i, j, GM_CLASH_faces_cross);
        }
    }
    // Coplanar faces whose edges cross the other's are found through their
    // edges; the faces themselves may still coincide in area.
    if (found.empty()) {
        // No meeting place: apart, or one wholly inside the other.
        gp_Pnt p;
        if ((somePointOf(ss, p) && pointInSolid(st, p, tolerance)) ||
            (somePointOf(st, p) && pointInSolid(ss, p, tolerance)))
            found.push_back(GM_CLASH_entity_t{GM_CLASH_inside, target, tool});
    }
    if (n_clashes) *n_clashes = (int)found.size();
    if (clashes && !found.empty()) return handOut(found, clashes);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_is_coincident(GM_tag_t a, GM_tag_t b, double tolerance, int* result) {
    GM_GUARD_BEGIN
    if (!result) return GM_ERR_bad_argument;
    *result = 0;
    if (!num::tolerance(tolerance)) return GM_ERR_bad_argument;
    if (classOf(a) != GM_CLASS_face || classOf(b) != GM_CLASS_face) return GM_ERR_bad_tag;
    TopoDS_Shape fa, fb;
    if (int err = shapeOf(a, fa)) return err;
    if (int err = shapeOf(b, fb)) return err;
    *result = coincidenceOfFaces(TopoDS::Face(fa), TopoDS::Face(fb), std::max(tolerance, Precision::Confusion()));
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
