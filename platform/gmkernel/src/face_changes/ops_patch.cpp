// Patches through closed boundaries of edges of any bodies, tangent to the
// support faces along them.
#include "gmkernel/gm_patch.h"
#include "gmkernel/gm_topol.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepFill_Filling.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAbs_Shape.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Plane.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace gmk;
using namespace gmk::ops;

namespace {

// Points per tangent edge at which the patch is measured against its face.
constexpr int kPatchTangencySamples = 16;
// Stands for "could not be measured" in patchTangencyError. It is larger than any angle that
// function can measure, because the absolute cosine keeps measured angles within a quarter turn.
constexpr double kPatchHalfTurn = 3.14159265358979323846;

// One closed wire of the edges in any order; null when they do not close
// into exactly one loop.
TopoDS_Wire patchLoopOf(const std::vector<TopoDS_Shape>& edges, double tolerance) {
    Handle(TopTools_HSequenceOfShape) seq = new TopTools_HSequenceOfShape;
    for (const TopoDS_Shape& e : edges) seq->Append(e);
    Handle(TopTools_HSequenceOfShape) wires;
    // With the shared flag false, ends are joined by distance, not by a common vertex, so edges
    // taken from different bodies can still form one wire.
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(seq, std::max(tolerance, Precision::Confusion()), Standard_False,
                                                  wires);
    if (wires.IsNull() || wires->Length() != 1) return TopoDS_Wire();
    TopoDS_Wire w = TopoDS::Wire(wires->Value(1));
    // The wire must hold as many edges as were given. Four edges of which three close into a
    // triangle are refused here rather than losing the fourth unnoticed.
    int n = 0;
    for (TopExp_Explorer e(w, TopAbs_EDGE); e.More(); e.Next()) ++n;
    if (n != (int)edges.size() || !BRep_Tool::IsClosed(w)) return TopoDS_Wire();
    return w;
}

bool patchFaceHoldsEdge(const TopoDS_Shape& face, const TopoDS_Shape& edge) {
    // IsSame ignores orientation, so an edge the face uses reversed still counts.
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
        if (e.Current().IsSame(edge)) return true;
    return false;
}

// The unit normal of a face's surface nearest to the point; false when the
// projection or the normal fails.
bool patchNormalNear(const TopoDS_Face& face, const gp_Pnt& p, gp_Dir* normal) {
    Handle(Geom_Surface) s = BRep_Tool::Surface(face);
    if (s.IsNull()) return false;
    ShapeAnalysis_Surface sas(s);
    // The point need not lie on the surface: it is projected, and the normal is taken at the foot.
    const gp_Pnt2d uv = sas.ValueOfUV(p, Precision::Confusion());
    GeomLProp_SLProps props(s, uv.X(), uv.Y(), 1, Precision::Confusion());
    // A surface can lack a normal at single points, such as the apex of a cone.
    if (!props.IsNormalDefined()) return false;
    *normal = props.Normal();
    return true;
}

// The largest angle between the patch and the face along the edge (the
// normals' lines: a patch on either side of the face is tangent to it).
double patchTangencyError(const TopoDS_Face& patch, const TopoDS_Face& face, const TopoDS_Edge& edge) {
    double first = 0, last = 0;
    // An edge without a 3D curve, such as a degenerated one, has nothing to sample and counts as
    // unmeasurable.
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, first, last);
    if (c.IsNull()) return kPatchHalfTurn;
    double worst = 0;
    for (int i = 0; i < kPatchTangencySamples; ++i) {
        // Samples sit in the middle of 16 equal parts of the range, from 1/32 to 31/32 of it. The
        // edge's ends, where the patch has its corners, are left out.
        const double t = first + (last - first) * (i + 0.5) / kPatchTangencySamples;
        const gp_Pnt p = c->Value(t);
        gp_Dir a, b;
        if (!patchNormalNear(patch, p, &a) || !patchNormalNear(face, p, &b)) return kPatchHalfTurn;
        // The absolute value makes normals 170 degrees apart count as 10. The cap at 1 matters
        // because rounding can push the dot product slightly above it, and acos would then give
        // NaN.
        const double cosine = std::min(1.0, std::fabs(a.Dot(b)));
        worst = std::max(worst, std::acos(cosine));
    }
    return worst;
}

// A boundary edge as its body holds it, not the copy, with the face the patch must be tangent to
// along it.
struct PatchTangentEdge {
    TopoDS_Edge edge;
    TopoDS_Face face;
};

}  // namespace

extern "C" int GM_BODY_fill_boundary(int n_edges, const GM_tag_t* edges, int n_supports, const GM_tag_t* supports,
                                     double tolerance, int* status, GM_tag_t* new_body, double* tangency_error) {
    if (!status || !new_body) return GM_ERR_bad_argument;
    *status = GM_FILL_HOLE_failed;
    *new_body = 0;
    if (tangency_error) *tangency_error = 0;
    // The finiteness test is needed for NaN, which passes both range comparisons.
    if (n_edges < 1 || !edges || n_supports < 0 || (n_supports > 0 && !supports) || !std::isfinite(tolerance) ||
        tolerance <= 0 || tolerance > 1.0)
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    std::vector<TopoDS_Shape> boundary;
    for (int i = 0; i < n_edges; ++i) {
        TopoDS_Shape s;
        // From here on, unusable input or geometry is reported through status while the call
        // returns GM_ERR_OK, so callers must read both.
        if (checkClass(edges[i], GM_CLASS_edge) || shapeOf(edges[i], s)) {
            *status = GM_FILL_HOLE_bad_edges;
            return GM_ERR_OK;
        }
        boundary.push_back(s);
    }
    std::vector<TopoDS_Face> supportFaces;
    std::vector<GM_tag_t> supportEdges;
    for (int i = 0; i < n_supports; ++i) {
        TopoDS_Shape s;
        if (shapeOf(supports[i], s)) {
            *status = GM_FILL_HOLE_bad_edges;
            return GM_ERR_OK;
        }
        if (checkClass(supports[i], GM_CLASS_face) == GM_ERR_OK) {
            supportFaces.push_back(TopoDS::Face(s));
        } else if (checkClass(supports[i], GM_CLASS_edge) == GM_ERR_OK) {
            // The tag is kept, not the shape, since it is compared with the boundary's tags below.
            supportEdges.push_back(supports[i]);
        } else {
            *status = GM_FILL_HOLE_bad_edges;
            return GM_ERR_OK;
        }
    }
    // The loop is checked on copies: the bodies of the edges stay as they are.
    BRepBuilderAPI_Copy copier(compoundOf(boundary), true, false);
    std::vector<TopoDS_Shape> copies;
    for (TopExp_Explorer e(copier.Shape(), TopAbs_EDGE); e.More(); e.Next()) copies.push_back(e.Current());
    const TopoDS_Wire loop = patchLoopOf(copies, tolerance);
    if (loop.IsNull()) {
        *status = GM_FILL_HOLE_not_closed;
        return GM_ERR_OK;
    }

    // The face each boundary edge is tangent to, if any.
    std::vector<PatchTangentEdge> tangent;
    std::vector<bool> boundaryIsTangent(boundary.size(), false);
    for (size_t i = 0; i < boundary.size(); ++i) {
        const TopoDS_Edge edge = TopoDS::Edge(boundary[i]);
        TopoDS_Face face;
        // The first support face holding the edge wins, and support faces go before the edge's own
        // face.
        for (const TopoDS_Face& f : supportFaces)
            if (patchFaceHoldsEdge(f, edge)) {
                face = f;
                break;
            }
        // A boundary edge listed again among the supports asks for tangency to its own face. This
        // works when it has exactly one; with two the choice would be ambiguous, and the edge is
        // then met by position alone.
        if (face.IsNull() && std::find(supportEdges.begin(), supportEdges.end(), edges[i]) != supportEdges.end()) {
            int n = 0;
            GM_tag_t* faces = nullptr;
            if (GM_EDGE_ask_faces(edges[i], &n, &faces) == GM_ERR_OK && n == 1) {
                TopoDS_Shape s;
                if (!shapeOf(faces[0], s)) face = TopoDS::Face(s);
            }
            GM_MEMORY_free(faces);
        }
        if (face.IsNull()) continue;
        tangent.push_back({edge, face});
        boundaryIsTangent[i] = true;
    }
    std::vector<TopoDS_Edge> freeCurves;
    for (GM_tag_t e : supportEdges) {
        // Support edges outside the boundary become curves the patch must pass through in its
        // interior.
        if (std::find(edges, edges + n_edges, e) != edges + n_edges) continue;
        TopoDS_Shape s;
        if (!shapeOf(e, s)) freeCurves.push_back(TopoDS::Edge(s));
    }

    TopoDS_Face patch;
    // A flat patch is tried when there is neither a tangency nor an inner curve to respect, as a
    // plane through the loop would ignore both.
    if (tangent.empty() && freeCurves.empty()) {
        BRepLib_FindSurface fs(loop, tolerance, Standard_True, Standard_True);
        Handle(Geom_Plane) plane = fs.Found() ? Handle(Geom_Plane)::DownCast(fs.Surface()) : nullptr;
        if (!plane.IsNull()) {
            BRepBuilderAPI_MakeFace mf(plane->Pln(), loop, Standard_True);
            if (mf.IsDone()) patch = mf.Face();
        }
    }
    // Also reached when the loop is not planar within tolerance or the plane face could not be
    // made.
    if (patch.IsNull()) {
        BRepFill_Filling fill;
        for (size_t i = 0; i < boundary.size(); ++i) {
            const TopoDS_Edge edge = TopoDS::Edge(boundary[i]);
            if (!boundaryIsTangent[i]) {
                fill.Add(edge, GeomAbs_C0, Standard_True);
                continue;
            }
            for (const PatchTangentEdge& t : tangent)
                if (t.edge.IsSame(edge)) {
                    // G1 makes the patch continue the face's tangent plane across the edge; C0
                    // above makes it meet the edge in position.
                    fill.Add(edge, t.face, GeomAbs_G1, Standard_True);
                    break;
                }
        }
        // The false flag marks the curve as an inner constraint, not part of the patch's border.
        for (const TopoDS_Edge& e : freeCurves) fill.Add(e, GeomAbs_C0, Standard_False);
        fill.Build();
        if (!fill.IsDone() || fill.Face().IsNull()) {
            *status = GM_FILL_HOLE_no_surface;
            return GM_ERR_OK;
        }
        // A patch of its own: no topology shared with the bodies it fills.
        BRepBuilderAPI_Copy own(fill.Face(), true, false);
        patch = TopoDS::Face(own.Shape());
    }
    double worst = 0;
    // The filling can finish without reaching the tangency asked for, so the result is measured.
    // With no tangent edges the error stays 0.
    for (const PatchTangentEdge& t : tangent) worst = std::max(worst, patchTangencyError(patch, t.face, t.edge));
    // Written before the limit is tested, so a caller also learns by how much a refused patch
    // missed.
    if (tangency_error) *tangency_error = worst;
    if (worst > GM_PATCH_tangency_tolerance) {
        *status = GM_FILL_HOLE_no_surface;
        return GM_ERR_OK;
    }
    BRep_Builder bb;
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    // One face in an open shell: the new body is a sheet.
    bb.Add(shell, patch);
    if (!isValidShape(shell)) {
        *status = GM_FILL_HOLE_bad_result;
        return GM_ERR_OK;
    }
    const int body = newBody(shell);
    // status still holds the failure set on entry, and new_body is still 0.
    if (!body) return GM_ERR_general;
    *new_body = body;
    *status = GM_FILL_HOLE_ok;
    return GM_ERR_OK;
    GM_GUARD_END
}
