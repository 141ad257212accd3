// Raw OCCT lip pieces fused with a part, for the lip benchmark.
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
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
    const double r = apothem / std::cos(M_PI / n), t = 2.0 * M_PI * k / n;
    return gp_Pnt(r * std::cos(t), r * std::sin(t), z);
}

}  // namespace

extern "C" int GM_TEST_raw_polygon_lip(GM_tag_t part, int n, double circumradius, double top, double width,
                                       double height, GM_logical_t single_fuse, double* volume, int* n_faces) {
    if (!volume || !n_faces || n < 3 || !(circumradius > 0) || !(width > 0) || !(height > 0)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(part, shape)) return err;
    const double outer = circumradius * std::cos(M_PI / n), inner = outer - width;
    if (!(inner > 0)) return GM_ERR_bad_argument;
    std::vector<TopoDS_Shape> pieces;
    for (int k = 0; k < n; ++k) {
        BRepBuilderAPI_MakePolygon quad(lipKitCorner(n, outer, k, top), lipKitCorner(n, outer, k + 1, top),
                                        lipKitCorner(n, inner, k + 1, top), lipKitCorner(n, inner, k, top),
                                        Standard_True);
        BRepBuilderAPI_MakeFace face(quad.Wire(), Standard_True);
        if (!face.IsDone()) return GM_ERR_general;
        pieces.push_back(BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, height)).Shape());
    }
    TopoDS_Shape result;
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
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_TEST_make_sewn_prism(int n, const GM_vector_t* points, GM_vector_t sweep, GM_tag_t* body) {
    if (!body || !points || n < 3) return GM_ERR_bad_argument;
    *body = 0;
    GM_GUARD_BEGIN
    const gp_Vec up(sweep.coord[0], sweep.coord[1], sweep.coord[2]);
    std::vector<gp_Pnt> lo, hi;
    for (int i = 0; i < n; ++i) {
        lo.emplace_back(points[i].coord[0], points[i].coord[1], points[i].coord[2]);
        hi.push_back(lo.back().Translated(up));
    }
    BRepBuilderAPI_Sewing sew(1e-7);
    auto polygonFace = [&](const std::vector<gp_Pnt>& pts) {
        BRepBuilderAPI_MakePolygon w;
        for (const gp_Pnt& p : pts) w.Add(p);
        w.Close();
        BRepBuilderAPI_MakeFace f(w.Wire(), Standard_True);
        if (f.IsDone()) sew.Add(f.Face());
        return f.IsDone();
    };
    if (!polygonFace(lo) || !polygonFace(hi)) return GM_ERR_general;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (!polygonFace({lo[i], lo[j], hi[j], hi[i]})) return GM_ERR_general;
    }
    sew.Perform();
    TopExp_Explorer shell(sew.SewedShape(), TopAbs_SHELL);
    if (!shell.More()) return GM_ERR_general;
    BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(shell.Current()));
    if (!solid.IsDone()) return GM_ERR_general;
    TopoDS_Solid s = solid.Solid();
    BRepLib::OrientClosedSolid(s);
    *body = newBody(s);
    return *body ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}
