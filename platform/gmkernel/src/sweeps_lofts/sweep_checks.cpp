// Checks the path sweeps share: how tightly the path bends against how far
// the profile reaches, and a profile lying along the path.

#include "sweep_checks.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepLProp_CLProps.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>
#include <cmath>

namespace gmk::ops {
namespace {

// Samples per edge of the path's curvature and of the profile's reach.
constexpr int kSamples = 24;
// The largest sine of the angle between the path's tangent and a profile's
// plane at which the profile counts as lying along the path.
constexpr double kAlongSine = 1e-6;

}  // namespace

double smallestBendRadius(const TopoDS_Wire& path) {
    double smallest = Precision::Infinite();
    for (TopExp_Explorer e(path, TopAbs_EDGE); e.More(); e.Next()) {
        BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
        if (c.GetType() == GeomAbs_Line) continue;
        BRepLProp_CLProps props(c, 2, Precision::Confusion());
        for (int i = 0; i <= kSamples; ++i) {
            props.SetParameter(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / kSamples);
            const double k = props.Curvature();
            if (k > Precision::Confusion()) smallest = std::min(smallest, 1.0 / k);
        }
    }
    return smallest;
}

double reachAcross(const TopoDS_Shape& profile, const gp_Pnt& at, const gp_Dir& tangent) {
    double reach = 0;
    const gp_Vec t(tangent);
    for (TopExp_Explorer e(profile, TopAbs_EDGE); e.More(); e.Next()) {
        BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
        for (int i = 0; i <= kSamples; ++i) {
            const gp_Vec d(at, c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / kSamples));
            reach = std::max(reach, (d - t * d.Dot(t)).Magnitude());
        }
    }
    return reach;
}

bool profileAlongTangent(const gp_Vec& normal, const gp_Dir& tangent) {
    const double n = normal.Magnitude();
    if (!(n > Precision::Confusion())) return false;
    return std::fabs(normal.Dot(gp_Vec(tangent))) <= kAlongSine * n;
}

bool startTangent(const TopoDS_Wire& path, gp_Pnt& at, gp_Dir& tangent) {
    BRepTools_WireExplorer x(path);
    if (!x.More()) return false;
    const TopoDS_Edge& e = x.Current();
    BRepAdaptor_Curve c(e);
    const bool reversed = e.Orientation() == TopAbs_REVERSED;
    gp_Vec d;
    c.D1(reversed ? c.LastParameter() : c.FirstParameter(), at, d);
    if (reversed) d.Reverse();
    if (d.Magnitude() <= Precision::Confusion()) return false;
    tangent = gp_Dir(d);
    return true;
}

}  // namespace gmk::ops
