// Picking the faces of a body from a ray, and planar rectangular sheets.
#include "geom_util.h"
#include "numbers.h"

#include "gmkernel/gm_pick.h"
#include "gmkernel/gm_topol.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace gmk;
using namespace gmk::geo;

namespace {

// Finds the faces of a body that lie ahead of a start point, ordered by their distance from it,
// and builds flat rectangular sheets as new bodies. A pick takes the nearest point of each face,
// drops those behind the start, sorts and cuts the list, and then looks for the vertices and edges
// at the nearest points. The direction serves to filter faces by side; distances are measured from
// the start, not along the ray. Results are handed out as arrays that the caller releases with
// GM_BODY_pick_topols_r_f.
struct Pick {
    int face = 0;
    double distance = 0;
    gp_Pnt point;
    int order = 0;
};

// The point of a face nearest p; false when none can be found.
bool nearestOnFace(const TopoDS_Face& face, const gp_Pnt& p, gp_Pnt& best, double& bestDistance) {
    // Infinity stands for nothing found; either search below can replace it, and the last line
    // tests for it.
    bestDistance = std::numeric_limits<double>::infinity();
    BRepExtrema_DistShapeShape dss(BRepBuilderAPI_MakeVertex(p).Vertex(), face, Extrema_ExtFlag_MIN);
    if (dss.IsDone() && dss.NbSolution() > 0) {
        bestDistance = dss.Value();
        best = dss.PointOnShape2(1);
    }
    // A cylinder whose axis passes through p is at its radius all round:
    // the general search may miss that circle, so it is tried directly.
    BRepAdaptor_Surface s(face, true);
    if (s.GetType() == GeomAbs_Cylinder) {
        const gp_Cylinder cyl = s.Cylinder();
        const gp_Lin axis(cyl.Axis());
        // With p on the axis, each point of the circle at its height is one radius away. The
        // circle is tried only when that beats the distance found so far.
        if (axis.Distance(p) <= Precision::Confusion() && cyl.Radius() < bestDistance) {
            double u = 0, v = 0;
            // Only v, the height along the axis, is used; on the axis the angle u has no meaning.
            ElSLib::Parameters(cyl, p, u, v);
            const double tol = BRep_Tool::Tolerance(face);
            constexpr int kSamples = 16;
            // The circle is tried in steps of 22.5 degrees (i = 4 is a quarter turn), and the
            // first sample inside the face or on its boundary is taken, as all samples are equally
            // far from p.
            for (int i = 0; i < kSamples; ++i) {
                const double a = 2 * M_PI * i / kSamples;
                BRepClass_FaceClassifier fc(face, gp_Pnt2d(a, v), tol);
                if (fc.State() == TopAbs_IN || fc.State() == TopAbs_ON) {
                    best = ElSLib::Value(a, v, cyl);
                    bestDistance = cyl.Radius();
                    break;
                }
            }
        }
    }
    return std::isfinite(bestDistance);
}

// A failed search gives infinity, which no finite tolerance accepts.
double distanceTo(const TopoDS_Shape& s, const gp_Pnt& p) {
    BRepExtrema_DistShapeShape dss(BRepBuilderAPI_MakeVertex(p).Vertex(), s, Extrema_ExtFlag_MIN);
    return dss.IsDone() && dss.NbSolution() > 0 ? dss.Value() : std::numeric_limits<double>::infinity();
}

// The count and the array come by reference because the call that fills them is an argument of the
// same expression: passed by value, they could be read before it ran. The array is released even
// when the call failed.
std::vector<int> kernelTags(int err, const int& n, GM_tag_t* const& a) {
    std::vector<int> out;
    if (err == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

}  // namespace

extern "C" {

int GM_BODY_pick_topols_r_f(GM_BODY_pick_topols_r_t* r) {
    if (!r) return GM_ERR_bad_argument;
    // The pointers must be null or come from the kernel's allocator. Clearing the struct
    // afterwards makes a second call harmless.
    for (void* p : {static_cast<void*>(r->faces), static_cast<void*>(r->distances), static_cast<void*>(r->points),
                    static_cast<void*>(r->met)})
        if (p) GM_MEMORY_free(p);
    *r = GM_BODY_pick_topols_r_t{};
    return GM_ERR_OK;
}

int GM_BODY_pick_topols(GM_tag_t body, GM_vector_t start, GM_vector_t direction, const GM_BODY_pick_topols_o_t* o,
                        GM_BODY_pick_topols_r_t* r) {
    GM_GUARD_BEGIN
    if (!o || !r || !num::position(start) || !num::direction(direction) || !num::tolerance(o->tolerance) ||
        o->max_faces < 0 || o->max_edges < 0 || o->max_vertices < 0 || o->method != GM_pick_method_nearest ||
        o->side != GM_pick_ahead_of_start)
        return GM_ERR_bad_argument;
    *r = GM_BODY_pick_topols_r_t{};
    // The result has been emptied by now, so the error returns from here on leave it fit for
    // release.
    if (classOf(body) != GM_CLASS_body) return GM_ERR_bad_tag;
    const gp_Pnt p = toPnt(start);
    gp_Dir d;
    if (!toDir(direction, d)) return GM_ERR_bad_argument;
    int n = 0;
    GM_tag_t* a = nullptr;
    const std::vector<int> faces = kernelTags(GM_BODY_ask_faces(body, &n, &a), n, a);
    std::vector<Pick> picks;
    for (size_t i = 0; i < faces.size(); ++i) {
        TopoDS_Shape s;
        if (shapeOf(faces[i], s) || s.ShapeType() != TopAbs_FACE) continue;
        Pick k;
        if (!nearestOnFace(TopoDS::Face(s), p, k.point, k.distance)) continue;
        // The dot product with a unit direction is the signed distance ahead of the start. With a
        // tolerance of 0.01, a point 0.005 behind is kept and one 0.02 behind is dropped.
        if (gp_Vec(p, k.point).Dot(gp_Vec(d)) < -std::max(o->tolerance, Precision::Confusion())) continue;
        k.face = faces[i];
        k.order = static_cast<int>(i);
        picks.push_back(k);
    }
    // Distances closer than Precision::Confusion() compare as equal, so rounding does not decide
    // between two faces that share the nearest point; the stable sort leaves such a pair as the
    // body listed it.
    std::stable_sort(picks.begin(), picks.end(), [](const Pick& x, const Pick& y) {
        return x.distance < y.distance - Precision::Confusion();
    });
    // A max_faces of 0 empties the list, and the search for vertices and edges then finds nothing
    // either.
    if (static_cast<int>(picks.size()) > o->max_faces) picks.resize(o->max_faces);

    // Where the pick first lands (the picks at the nearest distance): the
    // vertices and edges those points lie on.
    std::vector<int> met;
    int nEdges = 0, nVertices = 0;
    const double onTol = std::max(o->tolerance, Precision::Confusion());
    for (const Pick& k : picks) {
        // The picks are sorted, so the first one beyond the nearest distance ends the search.
        if (k.distance > picks.front().distance + onTol) break;
        int ne = 0;
        GM_tag_t* ea = nullptr;
        const std::vector<int> edges = kernelTags(GM_FACE_ask_edges(k.face, &ne, &ea), ne, ea);
        int atVertex = 0, atEdge = 0;
        for (int e : edges) {
            GM_tag_t v[2] = {0, 0};
            if (GM_EDGE_ask_vertices(e, v) == GM_ERR_OK)
                for (int vx : v) {
                    gp_Pnt q;
                    if (vx && !atVertex && pointOf(vx, q) == GM_ERR_OK && q.Distance(k.point) <= onTol) atVertex = vx;
                }
            TopoDS_Shape es;
            if (!atEdge && shapeOf(e, es) == GM_ERR_OK && distanceTo(es, k.point) <= onTol) atEdge = e;
        }
        // A vertex takes precedence, since the edges ending there are within tolerance too. Where
        // three faces of a block meet at the nearest corner, each finds the same vertex, and it is
        // listed once. Vertices and edges share one list but have separate limits.
        if (atVertex && nVertices < o->max_vertices &&
            std::find(met.begin(), met.end(), atVertex) == met.end()) {
            met.push_back(atVertex);
            ++nVertices;
        } else if (!atVertex && atEdge && nEdges < o->max_edges &&
                   std::find(met.begin(), met.end(), atEdge) == met.end()) {
            met.push_back(atEdge);
            ++nEdges;
        }
    }

    // The three arrays run in parallel: entry i of each describes the same pick.
    std::vector<int> tags;
    std::vector<double> distances;
    std::vector<GM_vector_t> points;
    for (const Pick& k : picks) {
        tags.push_back(k.face);
        distances.push_back(k.distance);
        points.push_back(toGM(k.point));
    }
    int err = GM_ERR_OK;
    if (!picks.empty()) {
        // The first failure stops the chain, and the release below frees whatever was already
        // handed out.
        if ((err = handOut(tags, &r->faces)) || (err = handOut(distances, &r->distances)) ||
            (err = handOut(points, &r->points))) {
            GM_BODY_pick_topols_r_f(r);
            return err;
        }
        r->n_faces = static_cast<int>(picks.size());
    }
    if (!met.empty()) {
        if ((err = handOut(met, &r->met))) {
            GM_BODY_pick_topols_r_f(r);
            return err;
        }
        r->n_met = static_cast<int>(met.size());
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BODY_create_sheet_rectangle(double width, double height, GM_axis2_t basis, GM_tag_t* body) {
    GM_GUARD_BEGIN
    if (!body || !num::size(width) || !num::size(height) || !num::basis(basis)) return GM_ERR_bad_argument;
    gp_Ax2 ax;
    if (!toAx2(basis, ax)) return GM_ERR_bad_argument;
    const gp_Pln plane{gp_Ax3(ax)};
    // The rectangle is centred on the basis origin: width 10 and height 4 span -5 to 5 and -2 to
    // 2.
    BRepBuilderAPI_MakeFace mf(plane, -width / 2, width / 2, -height / 2, height / 2);
    if (!mf.IsDone()) return GM_ERR_general;
    // The face is wrapped in a shell, so the body is built from a shell and not from a bare face.
    TopoDS_Shell shell;
    BRep_Builder bb;
    bb.MakeShell(shell);
    bb.Add(shell, mf.Face());
    return created(newBody(shell), body);
    GM_GUARD_END
}

}  // extern "C"
