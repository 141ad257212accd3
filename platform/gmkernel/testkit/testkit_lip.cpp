// Raw OCCT lip pieces fused with a part, for the lip benchmark.
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <vector>

#include "gmkernel/gm_ops.h"
#include "gmkernel/lip_testkit.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// Corner k of the regular n-gon whose apothem is a.
gp_Pnt lipKitCorner(int n, double apothem, int k, double z) {
    // The apothem is the distance from the centre to a side, so the corner lies further out, at
    // apothem / cos(pi/n): for n = 6 and apothem 10 that is about 11.55. Corner 0 is on the +x
    // axis, and k = n comes round to it again, which lets the last piece close the ring.
    const double r = apothem / std::cos(M_PI / n), t = 2.0 * M_PI * k / n;
    return gp_Pnt(r * std::cos(t), r * std::sin(t), z);
}

}  // namespace

extern "C" int GM_TEST_raw_polygon_lip(GM_tag_t part, int n, double circumradius, double top, double width,
                                       double height, GM_logical_t single_fuse, double* volume, int* n_faces) {
    // A polygon needs three sides, and the negated comparisons also turn down NaN, which a plain
    // <= 0 would let through.
    if (!volume || !n_faces || n < 3 || !(circumradius > 0) || !(width > 0) || !(height > 0)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(part, shape)) return err;
    // width is measured square to the sides, so it is taken off the apothem and not off the
    // circumradius. For n = 6, circumradius 20 and width 2, outer is about 17.32 and inner about
    // 15.32.
    const double outer = circumradius * std::cos(M_PI / n), inner = outer - width;
    if (!(inner > 0)) return GM_ERR_bad_argument;
    std::vector<TopoDS_Shape> pieces;
    for (int k = 0; k < n; ++k) {
        // The corners run along the outer side and back along the inner one, so the quad doesn't
        // cross itself. Neighbouring quads share a mitre edge at each corner.
        BRepBuilderAPI_MakePolygon quad(lipKitCorner(n, outer, k, top), lipKitCorner(n, outer, k + 1, top),
                                        lipKitCorner(n, inner, k + 1, top), lipKitCorner(n, inner, k, top),
                                        Standard_True);
        BRepBuilderAPI_MakeFace face(quad.Wire(), Standard_True);
        if (!face.IsDone()) return GM_ERR_general;
        pieces.push_back(BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, height)).Shape());
    }
    TopoDS_Shape result;
    // The two ways differ in the number of fuses: for n = 6, one with all six pieces as tools, or
    // five to join the ring and a sixth with the part.
    if (single_fuse) {
        TopTools_ListOfShape args, tools;
        args.Append(shape);
        for (const auto& p : pieces) tools.Append(p);
        BRepAlgoAPI_Fuse fuse;
        fuse.SetArguments(args);
        fuse.SetTools(tools);
        fuse.Build();
        if (!fuse.IsDone()) return GM_ERR_bool_failed;
        result = fuse.Shape();
    } else {
        TopoDS_Shape tool = pieces.front();
        for (size_t k = 1; k < pieces.size(); ++k) {
            BRepAlgoAPI_Fuse fuse(tool, pieces[k]);
            if (!fuse.IsDone()) return GM_ERR_bool_failed;
            tool = fuse.Shape();
        }
        BRepAlgoAPI_Fuse fuse(shape, tool);
        if (!fuse.IsDone()) return GM_ERR_bool_failed;
        result = fuse.Shape();
    }
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props);
    *volume = props.Mass();
    // The map holds a face once even if it is met again in the shape, so Extent counts distinct
    // faces.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
