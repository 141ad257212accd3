// Profile sweeps under the version-8 option record: a planar one-face sheet
// swept into a solid (a wire into a sheet) from a start vertex along a path
// (BRepOffsetAPI_MakePipeShell), tracked from the profile's edges, face and
// vertices.

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_CLProps.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ops_common.h"
#include "sweep_checks.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// The path's edges in chain order from the start vertex, each oriented to
// run away from it; false when the edges do not make one chain from there.
bool chainFrom(const TopoDS_Shape& path, const TopoDS_Vertex& startIn, BRepBuilderAPI_MakeWire& wire) {
    TopTools_IndexedDataMapOfShapeListOfShape edgesAt;
    TopExp::MapShapesAndAncestors(path, TopAbs_VERTEX, TopAbs_EDGE, edgesAt);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(path, TopAbs_EDGE, edges);
    if (edges.IsEmpty()) return false;
    for (int i = 1; i <= edgesAt.Extent(); ++i) {
        // The ancestor list can name one edge twice, as for a closed edge that meets its vertex at
        // both ends, so distinct edges are counted rather than list entries.
        TopTools_IndexedMapOfShape distinct;
        for (TopTools_ListOfShape::Iterator it(edgesAt(i)); it.More(); it.Next()) distinct.Add(it.Value());
        if (distinct.Extent() > 2) return false;  // a branching path
    }
    TopoDS_Vertex start = startIn;
    if (start.IsNull()) {
        // an end of an open path, else the first edge's first vertex
        for (int i = 1; i <= edgesAt.Extent() && start.IsNull(); ++i) {
            TopTools_IndexedMapOfShape distinct;
            for (TopTools_ListOfShape::Iterator it(edgesAt(i)); it.More(); it.Next()) distinct.Add(it.Value());
            // A vertex with one distinct edge is an open end, unless that edge closes on itself;
            // comparing its first and last vertex rules that case out.
            if (distinct.Extent() == 1) {
                const TopoDS_Edge& e = TopoDS::Edge(distinct(1));
                if (!TopExp::FirstVertex(e).IsSame(TopExp::LastVertex(e))) start = TopoDS::Vertex(edgesAt.FindKey(i));
            }
        }
        if (start.IsNull()) start = TopExp::FirstVertex(TopoDS::Edge(edges(1)), Standard_True);
    }
    if (start.IsNull()) return false;
    // OCCT maps count from 1, so slot 0 stays unused and an edge's map index serves directly as
    // its slot.
    std::vector<bool> used(edges.Extent() + 1, false);
    TopoDS_Vertex at = start;
    // Each pass must consume one unused edge, so leftovers make the walk fail. With edges A-B and
    // B-C and a start at B, the first pass takes A-B and moves to A, where no unused edge remains,
    // and the result is false. A detached piece fails in the same way.
    for (int n = 0; n < edges.Extent(); ++n) {
        if (!edgesAt.Contains(at)) return false;
        TopoDS_Edge next;
        for (TopTools_ListOfShape::Iterator it(edgesAt.FindFromKey(at)); it.More(); it.Next()) {
            const int k = edges.FindIndex(it.Value());
            if (k && !used[k]) {
                used[k] = true;
                next = TopoDS::Edge(edges(k));
                break;
            }
        }
        if (next.IsNull()) return false;
        TopoDS_Edge oriented = next;
        // The stored orientation is cleared first so that the test below has one meaning. An edge
        // running Q to P, met at P, is reversed, and its last vertex then gives Q as the next
        // stop.
        oriented.Orientation(TopAbs_FORWARD);
        if (!TopExp::FirstVertex(oriented, Standard_True).IsSame(at)) oriented.Reverse();
        wire.Add(oriented);
        if (!wire.IsDone()) return false;
        at = TopExp::LastVertex(oriented, Standard_True);
    }
    return true;
}

int finish(GM_swept_body_r_t* results, int status) {
    // A refused sweep is reported in the status while the call itself returns GM_ERR_OK, so
    // callers have to read both. Other return codes come from failed lookups, body creation or
    // tracking.
    results->status = status;
    return GM_ERR_OK;
}

}  // namespace

namespace gmk::ops {

int sweepProfile(GM_tag_t profile, GM_tag_t path, GM_tag_t start_vertex, const GM_swept_body_o_t& o,
                 GM_swept_body_r_t* results) {
    if (o.alignment != GM_sweep_align_normal && o.alignment != GM_sweep_align_parallel)
        return finish(results, GM_sweep_status_bad_options);
    // A kind of 0 is taken as no law, so a zero-filled record passes.
    if ((o.twist.kind != GM_sweep_law_none && o.twist.kind != 0) ||
        (o.scale.kind != GM_sweep_law_none && o.scale.kind != 0))
        return finish(results, GM_sweep_status_bad_law);
    TopoDS_Shape profileShape, pathShape;
    if (int err = bodyShape(profile, profileShape)) return err;
    if (int err = bodyShape(path, pathShape)) return err;

    // the profile: one planar face bounded by one loop, or one wire
    TopoDS_Face face;
    TopoDS_Wire loop;
    int nFaces = 0;
    // The loop keeps the last face it meets, which is safe to use only because the count is tested
    // to be 1 before anything reads it.
    for (TopExp_Explorer f(profileShape, TopAbs_FACE); f.More(); f.Next(), ++nFaces) face = TopoDS::Face(f.Current());
    if (hasSolid(profileShape) || nFaces > 1) return finish(results, GM_sweep_status_bad_profile);
    if (nFaces == 1) {
        int nLoops = 0;
        for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next(), ++nLoops) loop = TopoDS::Wire(w.Current());
        if (nLoops != 1) return finish(results, GM_sweep_status_bad_profile);
        // The plane must fit within 1e-7, and the single-loop test above has already turned away
        // faces with holes.
        BRepLib_FindSurface plane(face, 1e-7, Standard_True);
        if (!plane.Found()) return finish(results, GM_sweep_status_bad_profile);
    } else {
        int nWires = 0;
        for (TopExp_Explorer w(profileShape, TopAbs_WIRE); w.More(); w.Next(), ++nWires) loop = TopoDS::Wire(w.Current());
        if (nWires != 1) return finish(results, GM_sweep_status_bad_profile);
    }

    // the path: one chain of edges from the start vertex
    if (hasFace(pathShape)) return finish(results, GM_sweep_status_bad_path);
    TopoDS_Vertex start;
    // A zero tag leaves the vertex null, and chainFrom then picks the start itself. A given tag
    // must name a vertex of this same path body.
    if (start_vertex) {
        TopoDS_Shape v;
        if (int err = shapeOf(start_vertex, v)) return err;
        if (v.ShapeType() != TopAbs_VERTEX || bodyOf(start_vertex) != path)
            return finish(results, GM_sweep_status_bad_path);
        start = TopoDS::Vertex(v);
    }
    BRepBuilderAPI_MakeWire chain;
    if (!chainFrom(pathShape, start, chain)) return finish(results, GM_sweep_status_bad_path);

    // The body shares nothing with its inputs: the sweep runs on copies.
    BRepBuilderAPI_Copy pathCopy(chain.Wire()), profileCopy(nFaces ? TopoDS_Shape(face) : TopoDS_Shape(loop));
    // The copy is made from the chained wire, not from the path body, so it keeps the order and
    // direction chainFrom set. profileCopy is needed again after the build, to lead from the
    // original edges and vertices to their copies.
    const TopoDS_Wire sweptPath = TopoDS::Wire(pathCopy.Shape());
    TopoDS_Wire sweptLoop;
    for (TopExp_Explorer w(profileCopy.Shape(), TopAbs_WIRE); w.More(); w.Next()) sweptLoop = TopoDS::Wire(w.Current());

    {
        gp_Pnt p;
        gp_Dir tangent;
        // Both checks below need the start point and tangent, so they are skipped when no tangent
        // can be found.
        if (startTangent(sweptPath, p, tangent)) {
            // a face in a plane that holds the path sweeps into no volume
            if (nFaces) {
                BRepLib_FindSurface plane(face, 1e-7, Standard_True);
                Handle(Geom_Plane) pl = Handle(Geom_Plane)::DownCast(plane.Surface());
                if (!pl.IsNull() && profileAlongTangent(gp_Vec(pl->Axis().Direction()), tangent))
                    return finish(results, GM_sweep_status_bad_profile);
            }
            // a profile reaching past the path's centre of curvature folds over
            if (reachAcross(sweptLoop, p, tangent) >= smallestBendRadius(sweptPath) - Precision::Confusion())
                return finish(results, GM_sweep_status_self_intersect);
        }
    }

    BRepOffsetAPI_MakePipeShell ps(sweptPath);
    // A fixed frame moves the section along the path without turning it, so each position stays
    // parallel to the first.
    if (o.alignment == GM_sweep_align_parallel) {
        ps.SetMode(gp_Ax2(gp::Origin(), gp::DZ(), gp::DX()));
    } else {
        // a planar path keeps the profile's attitude about the plane's normal
        BRepLib_FindSurface plane(sweptPath, 1e-7, Standard_True);
        Handle(Geom_Plane) pl = plane.Found() ? Handle(Geom_Plane)::DownCast(plane.Surface()) : Handle(Geom_Plane)();
        if (!pl.IsNull())
            ps.SetMode(pl->Axis().Direction());
        else
            ps.SetMode(Standard_False);
    }
    ps.SetTransitionMode(BRepBuilderAPI_RightCorner);
    // The two flags turn off contact and correction: the section is neither moved onto the path
    // nor turned square to it, but swept from where it lies.
    ps.Add(sweptLoop, Standard_False, Standard_False);
    ps.Build();
    if (!ps.IsDone()) return finish(results, GM_sweep_status_build_failed);
    TopoDS_Shape swept = ps.Shape();
    if (nFaces) {
        // Only a face profile is closed into a solid; a wire profile keeps the open shell from
        // Build. The shape must be fetched again after MakeSolid.
        if (!ps.MakeSolid()) return finish(results, GM_sweep_status_not_closed);
        swept = ps.Shape();
        GProp_GProps g;
        BRepGProp::VolumeProperties(swept, g);
        // A negative volume means the faces point inward, so the solid is reversed: a mass of -12
        // would become 12.
        if (g.Mass() < 0) swept.Reverse();
    }
    // a result the check rejects, or whose faces cross one another (a path
    // that crosses itself), is no tool
    if (!isValidShape(swept) || selfInterferes(swept)) return finish(results, GM_sweep_status_self_intersect);

    // All refusals by status come before this line, so they leave no new body behind. The body
    // joins the partition of the path, not that of the profile.
    const int body = newBody(swept, partitionOf(path));
    if (body <= 0) return GM_ERR_general;
    TrackBuilder tb;
    TopTools_IndexedMapOfShape sides;
    TopTools_IndexedMapOfShape profileEdges, profileVertices;
    // The maps hold the original edges and vertices because the tags belong to those. The builder
    // knows only the copies, so each lookup below goes through ModifiedShape before asking
    // Generated.
    TopExp::MapShapes(nFaces ? TopoDS_Shape(face) : TopoDS_Shape(loop), TopAbs_EDGE, profileEdges);
    TopExp::MapShapes(nFaces ? TopoDS_Shape(face) : TopoDS_Shape(loop), TopAbs_VERTEX, profileVertices);
    for (int i = 1; i <= profileEdges.Extent(); ++i) {
        std::vector<int> products;
        for (TopTools_ListOfShape::Iterator it(ps.Generated(profileCopy.ModifiedShape(profileEdges(i)))); it.More();
             it.Next()) {
            if (it.Value().ShapeType() != TopAbs_FACE) continue;
            // The face is recorded before its tag is looked up, so a side without a tag is still
            // not mistaken for a cap further down.
            sides.Add(it.Value());
            if (const int t = tagOf(body, it.Value())) products.push_back(t);
        }
        if (!products.empty()) tb.add(GM_track_created, GM_CLASS_face, {tagOf(profile, profileEdges(i))}, products);
    }
    if (nFaces) {
        // the caps: the faces no profile edge swept; the start cap lies on the profile
        const gp_Pnt at = BRep_Tool::Pnt(TopExp::FirstVertex(TopoDS::Edge(TopExp_Explorer(sweptPath, TopAbs_EDGE).Current()), Standard_True));
        std::vector<std::pair<double, int>> caps;
        for (TopExp_Explorer f(swept, TopAbs_FACE); f.More(); f.Next()) {
            if (sides.Contains(f.Current())) continue;
            GProp_GProps g;
            BRepGProp::SurfaceProperties(f.Current(), g);
            if (const int t = tagOf(body, f.Current())) caps.push_back({g.CentreOfMass().Distance(at), t});
        }
        // Pairs sort by the distance of the cap's centre from the path start, then by tag. With a
        // profile centred on the start of a straight path of length 10, the distances are 0 and
        // 10, so the start cap is listed first.
        std::sort(caps.begin(), caps.end());
        std::vector<int> products;
        for (auto& c : caps) products.push_back(c.second);
        if (!products.empty()) tb.add(GM_track_created, GM_CLASS_face, {tagOf(profile, face)}, products);
    }
    // A profile vertex sweeps out edges along the path, so these records are of edge class, while
    // the profile's edges and face yield faces.
    for (int i = 1; i <= profileVertices.Extent(); ++i) {
        std::vector<int> products;
        for (TopTools_ListOfShape::Iterator it(ps.Generated(profileCopy.ModifiedShape(profileVertices(i)))); it.More();
             it.Next())
            if (it.Value().ShapeType() == TopAbs_EDGE)
                if (const int t = tagOf(body, it.Value())) products.push_back(t);
        if (!products.empty()) tb.add(GM_track_created, GM_CLASS_edge, {tagOf(profile, profileVertices(i))}, products);
    }
    // The body tag and the done status are written only once the tracking has been handed over.
    if (int err = tb.handOutTo(&results->tracking)) return err;
    results->body = body;
    results->status = GM_sweep_status_done;
    return GM_ERR_OK;
}

}  // namespace gmk::ops
