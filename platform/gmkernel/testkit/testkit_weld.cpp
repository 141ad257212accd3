// Raw OCCT counterpart of the fillet weld's beads, for benchmarks: the work
// is done on the faces' shapes and nothing in the entity table changes.
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>

#include "gmkernel/weld_testkit.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"

using namespace gmk;

namespace {

// Makes a triangular bead for each pair of faces, fuses the beads and reports the face count and
// volume. For a pair, both faces are offset by the leg, the curve where the offsets meet becomes
// the path, and a triangle built at its start is piped along it. Any failing pair ends the run,
// and the two results are written only after all beads are made and joined. This tolerance serves
// both the offsets and the test for vectors too short to give a triangle.
constexpr double kRawWeldTolerance = 1e-7;

// The vector from the face's surface to the point, square to it.
gp_Vec rawFromSurface(const TopoDS_Face& face, const gp_Pnt& p) {
    GeomAPI_ProjectPointOnSurf onto(p, BRep_Tool::Surface(face));
    // With no projection the result is a zero vector, which rawBead turns away by its length test.
    if (onto.NbPoints() < 1) return gp_Vec();
    return gp_Vec(onto.NearestPoint(), p);
}

TopoDS_Shape rawOffsetFace(const TopoDS_Face& face, double leg) {
    BRepOffsetAPI_MakeOffsetShape offset;
    offset.PerformByJoin(face, leg, kRawWeldTolerance, BRepOffset_Skin, Standard_False, Standard_False,
                         GeomAbs_Intersection);
    // A null shape stands for failure here, so the caller has to test for it before using the
    // result.
    return offset.IsDone() ? offset.Shape() : TopoDS_Shape();
}

// One bead: the section of the two offsets as the path, the triangle at its
// start piped along it.
int rawBead(const TopoDS_Face& a, const TopoDS_Face& b, double leg, TopoDS_Shape& bead) {
    // Points on both offsets lie one leg away from each face, so their intersection runs along the
    // joint at the distance the bead needs.
    const TopoDS_Shape oa = rawOffsetFace(a, leg), ob = rawOffsetFace(b, leg);
    if (oa.IsNull() || ob.IsNull()) return GM_ERR_general;
    BRepAlgoAPI_Section section(oa, ob);
    if (!section.IsDone()) return GM_ERR_general;
    BRepBuilderAPI_MakeWire wire;
    // MakeWire joins an edge only where it meets what is already there. A section that falls into
    // separate pieces, or an order it cannot join, shows up in the IsDone test below.
    for (TopExp_Explorer x(section.Shape(), TopAbs_EDGE); x.More(); x.Next()) wire.Add(TopoDS::Edge(x.Current()));
    if (!wire.IsDone()) return GM_ERR_general;
    TopoDS_Vertex first, last;
    TopExp::Vertices(wire.Wire(), first, last);
    if (first.IsNull()) return GM_ERR_general;
    const gp_Pnt p = BRep_Tool::Pnt(first);
    const gp_Vec na = rawFromSurface(a, p), nb = rawFromSurface(b, p);
    if (na.Magnitude() < kRawWeldTolerance || nb.Magnitude() < kRawWeldTolerance) return GM_ERR_general;
    // Stepping back by both vectors gives the third corner of the triangle. For the planes z = 0
    // and x = 0 with leg 5, p is (5, y, 5), na is (0, 0, 5) and nb is (5, 0, 0). Then r is (0, y,
    // 0), and the other corners are (5, y, 0) on the first face and (0, y, 5) on the second.
    const gp_Pnt r = p.Translated(-na - nb);
    BRepBuilderAPI_MakePolygon triangle(r, r.Translated(nb), r.Translated(na), Standard_True);
    // The face, not just the outline, is swept, so the pipe gives a solid with a volume to
    // measure.
    BRepBuilderAPI_MakeFace profile(triangle.Wire(), Standard_True);
    if (!profile.IsDone()) return GM_ERR_general;
    BRepOffsetAPI_MakePipe pipe(wire.Wire(), profile.Face());
    if (!pipe.IsDone()) return GM_ERR_general;
    bead = pipe.Shape();
    return GM_ERR_OK;
}

}  // namespace

extern "C" int GM_TEST_raw_fillet_weld_beads(int n_pairs, const GM_tag_t* first, const GM_tag_t* second, double leg,
                                             int* n_faces, double* volume) {
    GM_GUARD_BEGIN
    if (n_pairs < 1 || !first || !second || !num::length(leg) || !(leg > 0) || !n_faces || !volume)
        return GM_ERR_bad_argument;
    TopTools_ListOfShape beads;
    for (int i = 0; i < n_pairs; ++i) {
        TopoDS_Shape a, b, bead;
        if (int err = shapeOf(first[i], a)) return err;
        if (int err = shapeOf(second[i], b)) return err;
        if (a.ShapeType() != TopAbs_FACE || b.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
        if (int err = rawBead(TopoDS::Face(a), TopoDS::Face(b), leg, bead)) return err;
        beads.Append(bead);
    }
    // A single bead is the result as it is, since the fuse needs at least one argument and one
    // tool.
    TopoDS_Shape result = beads.First();
    if (beads.Extent() > 1) {
        TopTools_ListOfShape args, tools;
        args.Append(beads.First());
        // The first bead is already the argument, so it is kept out of the tools. IsSame compares
        // the underlying shape and location and ignores orientation.
        for (TopTools_ListOfShape::Iterator it(beads); it.More(); it.Next())
            if (!it.Value().IsSame(beads.First())) tools.Append(it.Value());
        BRepAlgoAPI_Fuse fuse;
        fuse.SetArguments(args);
        fuse.SetTools(tools);
        fuse.Build();
        if (!fuse.IsDone()) return GM_ERR_general;
        result = fuse.Shape();
    }
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    *n_faces = faces.Extent();
    // The volume is measured after the fuse, so space where beads overlap counts once.
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props);
    *volume = props.Mass();
    return GM_ERR_OK;
    GM_GUARD_END
}
