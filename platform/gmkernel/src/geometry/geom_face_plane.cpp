// The section of a plane face bounded by straight edges by a plane, in
// closed form (see gm_face_plane.h).
#include <BRep_Tool.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <Geom_Line.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gmkernel/gm_face_plane.h"
#include "gmkernel/gm.h"
#include "geom_util.h"
#include "kcore.h"
#include "numbers.h"
#include "ops.h"

using namespace gmk;
using namespace gmk::geo;

namespace {

// Below this the two planes count as parallel.
constexpr double kParallelSine = 1e-12;

}  // namespace

extern "C" int GM_FACE_section_by_plane(GM_tag_t face, GM_vector_t origin, GM_vector_t normal,
                                        GM_logical_t* answered, int* n_curves, GM_tag_t** curves,
                                        GM_interval_t** bounds) {
    GM_GUARD_BEGIN
    if (!answered || !n_curves || !curves || !bounds) return GM_ERR_bad_argument;
    *answered = 0;
    *n_curves = 0;
    *curves = nullptr;
    *bounds = nullptr;
    if (!num::position(origin) || !num::direction(normal)) return GM_ERR_bad_argument;
    if (int err = checkClass(face, GM_CLASS_face)) return err;
    TopoDS_Shape shape;
    if (int err = shapeOf(face, shape)) return err;
    if (shape.IsNull() || shape.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
    const TopoDS_Face f = TopoDS::Face(shape);
    const BRepAdaptor_Surface surface(f, Standard_False);
    if (surface.GetType() != GeomAbs_Plane) return GM_ERR_OK;
    const gp_Dir nf = surface.Plane().Axis().Direction();
    const gp_Vec np(normal.coord[0], normal.coord[1], normal.coord[2]);
    const gp_Dir n(np);
    const gp_Pnt o(origin.coord[0], origin.coord[1], origin.coord[2]);
    const double tol = onTolerance(face);

    // Every edge straight, with two vertices, used once; the signed
    // distances of its ends from the plane, none of them on it.
    struct Span {
        gp_Pnt p0, p1;
        double d0, d1;
    };
    std::vector<Span> spans;
    TopTools_IndexedMapOfShape distinct;
    int uses = 0;
    gp_XYZ centre(0, 0, 0);
    for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        ++uses;
        distinct.Add(e);
        if (BRep_Tool::Degenerated(e)) return GM_ERR_OK;
        if (BRepAdaptor_Curve(e).GetType() != GeomAbs_Line) return GM_ERR_OK;
        TopoDS_Vertex v0, v1;
        TopExp::Vertices(e, v0, v1);
        if (v0.IsNull() || v1.IsNull()) return GM_ERR_OK;
        Span s{BRep_Tool::Pnt(v0), BRep_Tool::Pnt(v1), 0, 0};
        s.d0 = gp_Vec(o, s.p0).Dot(gp_Vec(n));
        s.d1 = gp_Vec(o, s.p1).Dot(gp_Vec(n));
        const double t0 = std::max(tol, BRep_Tool::Tolerance(v0)), t1 = std::max(tol, BRep_Tool::Tolerance(v1));
        if (std::fabs(s.d0) <= t0 || std::fabs(s.d1) <= t1) return GM_ERR_OK;
        centre += s.p0.XYZ() + s.p1.XYZ();
        spans.push_back(s);
    }
    if (spans.empty() || distinct.Extent() != uses) return GM_ERR_OK;
    centre /= 2.0 * static_cast<double>(spans.size());

    const gp_Vec u = gp_Vec(nf).Crossed(gp_Vec(n));
    if (u.Magnitude() <= kParallelSine) {
        // Parallel planes: no vertex lies on the plane, so the face is apart.
        *answered = 1;
        return GM_ERR_OK;
    }
    const gp_Dir along(u);
    // A point of both planes near the face: its vertices' centre moved onto
    // the line (from the face's plane within it, then onto the plane).
    const gp_Vec inPlane = gp_Vec(nf).Crossed(gp_Vec(along));  // in the face's plane, across the line
    const double dc = gp_Vec(o, gp_Pnt(centre)).Dot(gp_Vec(n));
    const double slope = inPlane.Dot(gp_Vec(n));
    if (std::fabs(slope) <= kParallelSine) return GM_ERR_OK;
    const gp_Pnt base = gp_Pnt(centre).Translated(inPlane * (-dc / slope));

    std::vector<double> crossings;
    for (const Span& s : spans) {
        if ((s.d0 > 0) == (s.d1 > 0)) continue;
        const gp_Pnt at = s.p0.Translated(gp_Vec(s.p0, s.p1) * (s.d0 / (s.d0 - s.d1)));
        crossings.push_back(gp_Vec(base, at).Dot(gp_Vec(along)));
    }
    if (crossings.size() % 2 != 0) return GM_ERR_OK;
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        if (crossings[i + 1] - crossings[i] <= tol) return GM_ERR_OK;  // a sliver: the general section decides

    std::vector<int> tags;
    std::vector<GM_interval_t> ivs;
    int err = GM_ERR_OK;
    for (size_t i = 0; !err && i + 1 < crossings.size(); i += 2) {
        const int t = newCurve(new Geom_Line(base, along));
        if (!t) {
            err = GM_ERR_general;
            break;
        }
        tags.push_back(t);
        ivs.push_back(GM_interval_t{{crossings[i], crossings[i + 1]}});
    }
    if (!err) err = handOutVec(tags, n_curves, curves);
    if (!err) err = handOut(ivs, bounds);
    if (err) {
        // nothing is left behind on a failure
        if (!tags.empty()) GM_ENTITY_delete(static_cast<int>(tags.size()), tags.data());
        GM_MEMORY_free(*curves);
        *curves = nullptr;
        *n_curves = 0;
        return err;
    }
    *answered = 1;
    return GM_ERR_OK;
    GM_GUARD_END
}
