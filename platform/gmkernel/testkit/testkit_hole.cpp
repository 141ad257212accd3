// Raw OCCT holes for the hole benchmarks: a grid of round holes cut into a
// body at once, one counterbore hole built and cut beside the library, and
// a round hole cut through to the next face.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Ax2.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <limits>

#include "gmkernel/gm_ops.h"
#include "gmkernel/hole_testkit.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// Cuts holes along Z into a body from plain cylinders and cones. The grid hands its cylinders to
// the library's raw cut together with the body's tag, while the counterbore and the through hole
// run OCCT's booleans on the body's shape and only report on the result. All three share the
// cylinder builder, which takes the bottom of the hole, so callers subtract the depth from the
// top.
constexpr double kHoleKitDegree = M_PI / 180.0;

int countHoleKitFaces(const TopoDS_Shape& s) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(s, TopAbs_FACE, faces);
    return faces.Extent();
}

// A cylinder of the radius standing on z = base up to z = base + height.
TopoDS_Shape holeKitCylinder(double x, double y, double base, double radius, double height) {
    return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, base), gp::DZ()), radius, height).Shape();
}

}  // namespace

extern "C" int GM_TEST_cut_hole_grid(GM_tag_t body, int n, int columns, double pitch, double offset, double radius,
                                     double top, double depth) {
    if (n < 0 || columns < 1 || !(radius > 0) || !(depth > 0)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape t;
    if (int err = bodyShape(body, t)) return err;
    // An empty grid succeeds without a cut, but only after the body has been looked up.
    if (n == 0) return GM_ERR_OK;
    TopTools_ListOfShape args, tools;
    args.Append(t);
    // The remainder gives the column and the quotient the row. With 3 columns, pitch 10 and offset
    // 5, hole k = 4 is in column 1 of row 1 and stands at (15, 15).
    for (int k = 0; k < n; ++k)
        tools.Append(holeKitCylinder(offset + (k % columns) * pitch, offset + (k / columns) * pitch, top - depth,
                                     radius, depth));
    // All cylinders go into one boolean call instead of one cut per hole.
    return cutRawAndCommit(body, args, tools);
    GM_GUARD_END
}

extern "C" int GM_TEST_raw_counterbore_cut(GM_tag_t body, double x, double y, double top, double r, double depth,
                                           double rBore, double boreDepth, double veeAngle, int check, int* n_faces) {
    // The comparisons are written as negations so that NaN fails them too. The bore must be wider
    // than the shaft and shallower than the hole, or there would be no step.
    if (!n_faces || !(r > 0) || !(rBore > r) || !(boreDepth > 0) || !(depth > boreDepth) || !(veeAngle > 0) ||
        !(veeAngle < 180))
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    const double shoulder = top - depth;
    // The height of the pointed bottom follows from the half angle: r = 5 and a 90 degree vee give
    // 5 / tan(45) = 5.
    const double vee = r / std::tan(veeAngle / 2.0 * kHoleKitDegree);
    const TopoDS_Shape shaft = holeKitCylinder(x, y, shoulder, r, depth);
    const TopoDS_Shape bore = holeKitCylinder(x, y, top - boreDepth, rBore, boreDepth);
    // The cone points down from the shoulder, so the tip lies below the given depth and is not
    // part of it.
    const TopoDS_Shape cone =
        BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(x, y, shoulder), -gp::DZ()), r, 0.0, vee).Shape();
    BRepAlgoAPI_Fuse first(shaft, bore);
    if (!first.IsDone()) return GM_ERR_bool_failed;
    BRepAlgoAPI_Fuse tool(first.Shape(), cone);
    if (!tool.IsDone()) return GM_ERR_bool_failed;
    BRepAlgoAPI_Cut cut(shape, tool.Shape());
    if (!cut.IsDone() || cut.Shape().IsNull()) return GM_ERR_bool_failed;
    // The validity check is optional because it adds its own time to what is measured.
    if (check && !BRepCheck_Analyzer(cut.Shape()).IsValid()) return GM_ERR_bool_failed;
    *n_faces = countHoleKitFaces(cut.Shape());
    return GM_ERR_OK;
    GM_GUARD_END
}

// Finds the first face below the top point along the axis, cuts a round hole down to it and
// reports the depth found.
extern "C" int GM_TEST_raw_through_next_cut(GM_tag_t body, double x, double y, double top, double r, double* depth,
                                            int* n_faces) {
    if (!depth || !n_faces || !(r > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(top))
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    const double tol = Precision::Confusion();
    IntCurvesFace_ShapeIntersector along;
    along.Load(shape, tol);
    along.Perform(gp_Lin(gp_Pnt(x, y, top), -gp::DZ()), -tol, std::numeric_limits<double>::max());
    // Infinity stands for nothing found, so a failed search and a ray with no usable hit both end
    // in the error below.
    double next = std::numeric_limits<double>::infinity();
    // Hits within the tolerance of the start are skipped, or the face the hole starts on would
    // give a depth of about 0. Hits at 0, 20 and 30 give 20.
    for (int i = 1; along.IsDone() && i <= along.NbPnt(); ++i)
        if (along.WParameter(i) > tol) next = std::min(next, along.WParameter(i));
    if (!std::isfinite(next)) return GM_ERR_bool_failed;
    BRepAlgoAPI_Cut cut(shape, holeKitCylinder(x, y, top - next, r, next));
    if (!cut.IsDone() || cut.Shape().IsNull()) return GM_ERR_bool_failed;
    *depth = next;
    *n_faces = countHoleKitFaces(cut.Shape());
    return GM_ERR_OK;
    GM_GUARD_END
}
