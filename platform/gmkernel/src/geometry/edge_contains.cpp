// Whether a position lies on an edge (or at one of its vertices).
#include "gmkernel/gm_topol.h"
#include "numbers.h"
#include "ops.h"
#include "ops_common.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>

using namespace gmk;

namespace {
// The precision of an edge or vertex: its OCCT tolerance, at least OCCT's confusion.
double precisionOf(const TopoDS_Edge& e) { return std::max(BRep_Tool::Tolerance(e), Precision::Confusion()); }
double precisionOf(const TopoDS_Vertex& v) { return std::max(BRep_Tool::Tolerance(v), Precision::Confusion()); }
}  // namespace

// Answers with a vertex of the edge, the edge itself, or 0, each with GM_ERR_OK; 0 means the
// position is on neither. Vertices are tried first, so a position near an end gives the vertex
// though the edge would match too.
extern "C" int GM_EDGE_contains_vector(GM_tag_t edge, GM_vector_t position, GM_tag_t* topology) {
    if (!topology) return GM_ERR_bad_argument;
    *topology = 0;
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    if (!num::finite(position) || !num::position(position)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const BodyTopology* t = nullptr;
    const TNode* n = nodeOf(edge, &t);
    if (!n || !t) return GM_ERR_bad_tag;
    const TopoDS_Edge e = TopoDS::Edge(n->shape);
    const gp_Pnt p(position.coord[0], position.coord[1], position.coord[2]);
    const double tol = precisionOf(e);
    for (int v : n->vertex) {
        if (!v) continue;
        const TopoDS_Vertex vs = TopoDS::Vertex(t->node(v)->shape);
        // The looser of the two precisions decides: an edge of 1e-5 with a vertex of 1e-7 accepts
        // up to 1e-5 from the vertex.
        if (BRep_Tool::Pnt(vs).Distance(p) <= std::max(tol, precisionOf(vs))) {
            *topology = v;
            return GM_ERR_OK;
        }
    }
    // A degenerated edge has no curve in space to project on, so its vertices were the only
    // possible answer.
    if (BRep_Tool::Degenerated(e)) return GM_ERR_OK;
    BRepAdaptor_Curve curve(e);
    gp_Pnt projected;
    double parameter = 0;
    // Snapping to the curve's ends is turned off, as the vertices have been tested already.
    const double distance = ShapeAnalysis_Curve().Project(curve, p, tol, projected, parameter, Standard_False);
    if (distance <= tol) *topology = edge;
    return GM_ERR_OK;
    GM_GUARD_END
}
