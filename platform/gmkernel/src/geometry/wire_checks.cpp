#include "wire_checks.h"

#include "gmkernel/gm_topol.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TopExp.hxx>
#include <TopoDS_Vertex.hxx>

#include <cmath>
#include <optional>

namespace gmk {

namespace {

// Samples inside an edge that tell whether it runs along another.
constexpr int kWireSamples = 8;

bool sharesVertex(const TopoDS_Edge& a, const TopoDS_Edge& b) {
    TopoDS_Vertex a0, a1, b0, b1;
    TopExp::Vertices(a, a0, a1);
    TopExp::Vertices(b, b0, b1);
    if (a0.IsNull() || b0.IsNull()) return false;
    return a0.IsSame(b0) || a0.IsSame(b1) || a1.IsSame(b0) || a1.IsSame(b1);
}

// Around an edge: its box (holding the edge) widened by three times the
// tolerance and a hundredth of its diagonal. A point outside lies farther
// than the tolerance from the edge, even where the projection below runs a
// tolerance beyond the edge's ends.
struct Near {
    double lo[3]{}, hi[3]{};
    bool any = true;  // the box could not be had: every point is near
    bool out(const gp_Pnt& p) const {
        if (any) return false;
        const double c[3] = {p.X(), p.Y(), p.Z()};
        for (int k = 0; k < 3; ++k)
            if (c[k] < lo[k] || c[k] > hi[k]) return true;
        return false;
    }
};

Near nearOf(const Bnd_Box& box, double tolerance) {
    Near n;
    if (box.IsVoid() || box.IsOpen()) return n;
    box.Get(n.lo[0], n.lo[1], n.lo[2], n.hi[0], n.hi[1], n.hi[2]);
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (n.hi[k] - n.lo[k]) * (n.hi[k] - n.lo[k]);
    const double margin = 3 * tolerance + 0.01 * std::sqrt(d);
    for (int k = 0; k < 3; ++k) {
        n.lo[k] -= margin;
        n.hi[k] += margin;
    }
    n.any = !(std::isfinite(margin) && std::isfinite(n.lo[0]) && std::isfinite(n.lo[1]) && std::isfinite(n.lo[2]) &&
              std::isfinite(n.hi[0]) && std::isfinite(n.hi[1]) && std::isfinite(n.hi[2]));
    return n;
}

// Whether edge a runs along edge b: two of its samples lie on b (one alone
// is where the two cross). Samples not near b are not projected (they are
// not on it).
bool runsAlong(const TopoDS_Edge& a, const TopoDS_Edge& b, const Near& nearB, double tolerance) {
    BRepAdaptor_Curve ca(a);
    const double f = ca.FirstParameter(), l = ca.LastParameter();
    std::optional<BRepAdaptor_Curve> cb;  // made when a sample comes near
    ShapeAnalysis_Curve sa;
    int on = 0;
    for (int k = 1; k < kWireSamples && on < 2; ++k) {
        const gp_Pnt p = ca.Value(f + (l - f) * k / kWireSamples);
        if (nearB.out(p)) continue;
        if (!cb) cb.emplace(b);
        const double fb = cb->FirstParameter(), lb = cb->LastParameter();
        const double slack = cb->Resolution(tolerance);
        gp_Pnt projected;
        double t = 0;
        if (sa.Project(*cb, p, tolerance, projected, t, Standard_False) <= tolerance && t >= fb - slack &&
            t <= lb + slack)
            ++on;
    }
    return on >= 2;
}

}  // namespace

bool edgeCollapses(const TopoDS_Edge& edge, double tolerance) {
    if (BRep_Tool::Degenerated(edge)) return true;
    BRepAdaptor_Curve c(edge);
    return GCPnts_AbscissaPoint::Length(c) <= tolerance;
}

int checkWireEdges(const std::vector<TopoDS_Edge>& edges, double tolerance) {
    std::vector<Bnd_Box> boxes(edges.size());
    std::vector<Near> near(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        BRepBndLib::Add(edges[i], boxes[i]);
        boxes[i].Enlarge(tolerance);
        near[i] = nearOf(boxes[i], tolerance);
    }
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            if (boxes[i].IsOut(boxes[j])) continue;
            if (runsAlong(edges[i], edges[j], near[j], tolerance) || runsAlong(edges[j], edges[i], near[i], tolerance))
                return GM_ERR_wire_overlap;
            // Edges meeting at a vertex they share meet only there; others
            // must keep apart.
            if (sharesVertex(edges[i], edges[j])) continue;
            BRepExtrema_DistShapeShape d(edges[i], edges[j]);
            if (d.IsDone() && d.Value() <= tolerance) return GM_ERR_wire_crossing;
        }
    return GM_ERR_OK;
}

}  // namespace gmk
