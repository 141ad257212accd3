// Test entry points of the check of the changed faces of a body: how many
// loops of a face it hands to OCCT's check, and a loop's edge or vertex
// changed in place behind its back.

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Plane.hxx>
#include <gp_Pln.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include <cmath>

#include "gmkernel/patch_testkit.h"
#include "kcore.h"
#include "ops.h"
#include "valid_patch.h"

extern "C" int GM_TEST_face_loops_to_check(GM_tag_t face, int* n_loops, int* n_checked) {
    if (!n_loops || !n_checked) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape f;
    if (int err = gmk::faceInBody(face, f)) return err;
    *n_loops = f.TShape()->NbChildren();
    *n_checked = gmk::ops::loopsHandedToCheck(f);
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_TEST_raise_loop_precision(GM_tag_t face, int loop, int what, double precision) {
    if (loop < 0 || (what != GM_TEST_raise_edge && what != GM_TEST_raise_vertex && what != GM_TEST_raise_curve) ||
        !std::isfinite(precision) || precision <= 0)
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape f;
    if (int err = gmk::faceInBody(face, f)) return err;
    TopoDS_Iterator w(f);
    for (int k = 0; k < loop && w.More(); ++k) w.Next();
    if (!w.More()) return GM_ERR_bad_argument;
    TopoDS_Iterator e(w.Value());
    if (!e.More() || e.Value().ShapeType() != TopAbs_EDGE) return GM_ERR_bad_argument;
    const TopoDS_Edge& edge = TopoDS::Edge(e.Value());
    BRep_Builder bb;
    if (what == GM_TEST_raise_edge) {
        bb.UpdateEdge(edge, precision);
        return GM_ERR_OK;
    }
    if (what == GM_TEST_raise_curve) {
        // the edge's curve on the face's plane, stored again on a copy of the plane
        const TopoDS_Face& onFace = TopoDS::Face(f);
        double first = 0, last = 0;
        Handle(Geom2d_Curve) c2d = BRep_Tool::CurveOnSurface(edge, onFace, first, last);
        TopLoc_Location loc;
        Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(onFace, loc));
        if (c2d.IsNull() || plane.IsNull()) return GM_ERR_bad_argument;
        Handle(Geom_Plane) copy = new Geom_Plane(plane->Pln());
        // (placed as the face places its plane)
        bb.UpdateEdge(edge, c2d, copy, loc, BRep_Tool::Tolerance(edge));
        return GM_ERR_OK;
    }
    TopoDS_Vertex first, last;
    TopExp::Vertices(edge, first, last);
    if (first.IsNull()) return GM_ERR_bad_argument;
    bb.UpdateVertex(first, precision);
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_TEST_patch_wires_by_place(int* n_by_place) {
    if (!n_by_place) return GM_ERR_bad_argument;
    *n_by_place = gmk::ops::patchWiresMatchedByPlace();
    return GM_ERR_OK;
}
