// Sweep of a profile wire along a path wire into a new sheet body
// (BRepOffsetAPI_MakePipeShell); each swept face is tracked with the path
// edge it runs along.

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include <cstring>
#include <vector>

#include "helix_ops.h"
#include "ops_common.h"
#include "topology.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// The single wire of a wire body; null when the body holds none or several.
TopoDS_Wire onlyWire(const TopoDS_Shape& shape) {
    TopoDS_Wire wire;
    int n = 0;
    for (TopExp_Explorer e(shape, TopAbs_WIRE); e.More(); e.Next(), ++n) wire = TopoDS::Wire(e.Current());
    if (n == 1) return wire;
    if (n > 1) return TopoDS_Wire();
    // loose edges: one wire of them when they chain
    BRepBuilderAPI_MakeWire mw;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) mw.Add(TopoDS::Edge(e.Current()));
    return mw.IsDone() ? mw.Wire() : TopoDS_Wire();
}

bool pipe(const TopoDS_Wire& path, const TopoDS_Wire& profile, BRepBuilderAPI_TransitionMode transition,
          BRepOffsetAPI_MakePipeShell& ps, const TopoDS_Vertex* at = nullptr) {
    // A planar path keeps the profile's attitude about the plane's normal.
    BRepLib_FindSurface plane(path, 1e-7, Standard_True);
    Handle(Geom_Plane) pl = plane.Found() ? Handle(Geom_Plane)::DownCast(plane.Surface()) : Handle(Geom_Plane)();
    if (!pl.IsNull())
        ps.SetMode(pl->Axis().Direction());
    else
        ps.SetMode(Standard_False);
    ps.SetTransitionMode(transition);
    // a profile at an inner vertex of the path is swept both ways from there
    if (at)
        ps.Add(profile, *at, Standard_False, Standard_False);
    else
        ps.Add(profile, Standard_False, Standard_False);
    ps.Build();
    return ps.IsDone() && isValidShape(ps.Shape());
}

// A closed wire started at one of its vertices (null when it has no such
// vertex).
TopoDS_Wire startingAt(const TopoDS_Wire& wire, const TopoDS_Shape& vertex) {
    std::vector<TopoDS_Edge> edges;
    for (BRepTools_WireExplorer x(wire); x.More(); x.Next()) edges.push_back(x.Current());
    for (size_t k = 0; k < edges.size(); ++k) {
        if (!TopExp::FirstVertex(edges[k], Standard_True).IsSame(vertex)) continue;
        BRepBuilderAPI_MakeWire mw;
        for (size_t i = 0; i < edges.size(); ++i) mw.Add(edges[(k + i) % edges.size()]);
        return mw.IsDone() ? mw.Wire() : TopoDS_Wire();
    }
    return TopoDS_Wire();
}

}  // namespace

extern "C" int GM_swept_body_r_f(GM_swept_body_r_t* record) {
    if (!record) return GM_ERR_OK;
    GM_track_r_f(&record->tracking);
    record->status = 0;
    record->body = 0;
    return GM_ERR_OK;
}

extern "C" int GM_BODY_make_swept_body(GM_tag_t profile, GM_tag_t path, GM_tag_t start_vertex, const void* options,
                                       GM_swept_body_r_t* results) {
    GM_GUARD_BEGIN
    if (!results) return GM_ERR_bad_argument;
    std::memset(results, 0, sizeof *results);
    results->status = GM_sweep_status_failed;
    if (options && static_cast<const GM_swept_body_o_t*>(options)->o_t_version == 8) {
        const auto& o8 = *static_cast<const GM_swept_body_o_t*>(options);
        // A twist law makes the sweep a helical one (ops_helix.cpp); a face
        // profile is swept into a solid tracked from the profile
        // (ops_profile_sweep.cpp); a wire profile takes the path below.
        if (o8.twist.kind == GM_sweep_law_twist) return helicalSweptBody(profile, path, start_vertex, o8, results);
        if (o8.mode == GM_sweep_mode_helical_path && o8.scale.kind != GM_sweep_law_linear)
            return helicalPathSweptBody(profile, path, start_vertex, o8, results);
        TopoDS_Shape p;
        if (int err = bodyShape(profile, p)) return err;
        if (hasFace(p)) return sweepProfile(profile, path, start_vertex, o8, results);
    }
    TopoDS_Shape profileShape, pathShape;
    if (int err = bodyShape(profile, profileShape)) return err;
    if (int err = bodyShape(path, pathShape)) return err;
    if (hasFace(profileShape) || hasFace(pathShape)) return GM_ERR_bad_body_type;
    TopoDS_Wire profileWire = onlyWire(profileShape), pathWire = onlyWire(pathShape);
    if (profileWire.IsNull() || pathWire.IsNull()) return GM_ERR_bad_body_type;
    TopoDS_Vertex inner;
    if (start_vertex) {
        TopoDS_Shape v;
        if (int err = shapeOf(start_vertex, v)) return err;
        if (v.ShapeType() != TopAbs_VERTEX || bodyOf(start_vertex) != path) return GM_ERR_bad_argument;
        TopoDS_Vertex first, last;
        TopExp::Vertices(pathWire, first, last);
        if (first.IsSame(last) && !first.IsSame(v)) {
            pathWire = startingAt(pathWire, v);  // a closed path
        } else if (!first.IsSame(v) && last.IsSame(v)) {
            pathWire.Reverse();
        } else if (!first.IsSame(v)) {
            // an inner vertex of an open path: the whole path is swept
            bool onPath = false;
            for (TopExp_Explorer x(pathWire, TopAbs_VERTEX); x.More() && !onPath; x.Next()) onPath = x.Current().IsSame(v);
            if (!onPath) return GM_ERR_bad_argument;
            inner = TopoDS::Vertex(v);
        }
        if (pathWire.IsNull()) return GM_ERR_bad_argument;
    }
    // The sheet shares nothing with the wires: the sweep runs on copies.
    BRepBuilderAPI_Copy pathCopy(pathWire), profileCopy(profileWire);
    const TopoDS_Wire sweptPath = TopoDS::Wire(pathCopy.Shape());
    TopoDS_Vertex innerCopy;
    if (!inner.IsNull()) innerCopy = TopoDS::Vertex(pathCopy.ModifiedShape(inner));
    BRepOffsetAPI_MakePipeShell ps(sweptPath);
    if (!pipe(sweptPath, TopoDS::Wire(profileCopy.Shape()), BRepBuilderAPI_RightCorner, ps,
              inner.IsNull() ? nullptr : &innerCopy))
        return statusOf(OpKind::Sweep, Failure::Build);
    const TopoDS_Shape sheet = ps.Shape();
    const int body = newBody(sheet, partitionOf(path));
    if (body <= 0) return GM_ERR_general;
    TrackBuilder tb;
    for (TopExp_Explorer e(pathWire, TopAbs_EDGE); e.More(); e.Next()) {
        const int edgeTag = tagOf(path, e.Current());
        const TopoDS_Shape& swept = pathCopy.ModifiedShape(e.Current());
        for (TopTools_ListOfShape::Iterator it(ps.Generated(swept)); it.More(); it.Next()) {
            if (it.Value().ShapeType() != TopAbs_FACE) continue;
            const int face = tagOf(body, it.Value());
            if (face) tb.add(GM_track_created, GM_CLASS_face, {edgeTag}, {face});
        }
    }
    if (int err = tb.handOutTo(&results->tracking)) return err;
    results->body = body;
    results->status = GM_sweep_status_done;
    return GM_ERR_OK;
    GM_GUARD_END
}
