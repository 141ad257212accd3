// Bodies of known mass properties for the tests of the kernel's figures.
#include "gmkernel/mass_testkit.h"

#include "kcore.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <Bnd_Box.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <GProp_GProps.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>

using namespace gmk;

namespace {

// A profile face bounded by a curve and the chord between its ends.
TopoDS_Face closedByChord(const Handle(Geom_Curve)& c) {
    // The chord runs from the curve's end back to its start so that the wire closes. The curve
    // therefore has to be open, as coinciding ends would leave no chord to build.
    const gp_Pnt a = c->Value(c->FirstParameter()), b = c->Value(c->LastParameter());
    BRepBuilderAPI_MakeWire w(BRepBuilderAPI_MakeEdge(c), BRepBuilderAPI_MakeEdge(b, a));
    return BRepBuilderAPI_MakeFace(w.Wire(), Standard_True);
}

// top is a pole and not a point on the curve, which rises only half way to it: poles at heights 0,
// 5, 0 peak at 2.5. The inserted knots split the curve into four spans without changing its shape,
// so the exact figures still hold.
Handle(Geom_BSplineCurve) quadratic(const gp_Pnt& a, const gp_Pnt& top, const gp_Pnt& b) {
    TColgp_Array1OfPnt poles(1, 3);
    poles(1) = a;
    poles(2) = top;
    poles(3) = b;
    Handle(Geom_BSplineCurve) c = GeomConvert::CurveToBSplineCurve(new Geom_BezierCurve(poles));
    for (double k : {0.25, 0.5, 0.75}) c->InsertKnot(k);
    return c;
}

TopoDS_Shape splineFaces(const TopoDS_Shape& s) { return BRepBuilderAPI_NurbsConvert(s).Shape(); }

// A 20 by 10 sheet with a hole of radius 3, so its area is 200 - 9 pi, about 171.73. The circle is
// reversed because an inner wire has to run against the outer one to bound a hole.
TopoDS_Shape holedPlate() {
    BRepBuilderAPI_MakePolygon poly(gp_Pnt(0, 0, 0), gp_Pnt(20, 0, 0), gp_Pnt(20, 10, 0), gp_Pnt(0, 10, 0), true);
    BRepBuilderAPI_MakeFace mf(new Geom_Plane(gp::XOY()), poly.Wire());
    TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(10, 5, 0), gp::DZ()), 3)));
    hole.Reverse();
    mf.Add(hole);
    return splineFaces(mf.Face());
}

TopoDS_Shape massCase(int kind) {
    switch (kind) {
    case GM_TEST_MASS_arc_segment_prism: {
        // The arc spans 0 to 3 radians, just short of a half circle. The segment's area is 100 / 2
        // * (3 - sin 3), about 142.94, and the height of 5 makes the volume about 714.7.
        Handle(Geom_Curve) arc = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(new Geom_Circle(gp::XOY(), 10), 0, 3));
        return BRepPrimAPI_MakePrism(closedByChord(arc), gp_Vec(0, 0, 5)).Shape();
    }
    // The area under the parabola is 2/3 of 20 * 2.5, about 33.33, which gives a volume of about
    // 166.67 over the height of 5.
    case GM_TEST_MASS_parabola_prism:
        return BRepPrimAPI_MakePrism(closedByChord(quadratic(gp_Pnt(0, 0, 0), gp_Pnt(10, 5, 0), gp_Pnt(20, 0, 0))),
                                     gp_Vec(0, 0, 5))
            .Shape();
    case GM_TEST_MASS_spline_cylinder:
        return splineFaces(BRepPrimAPI_MakeCylinder(3, 7).Shape());
    case GM_TEST_MASS_spline_cone:
        return splineFaces(BRepPrimAPI_MakeCone(4, 2, 6).Shape());
    case GM_TEST_MASS_spline_sphere:
        return splineFaces(BRepPrimAPI_MakeSphere(5).Shape());
    case GM_TEST_MASS_spline_torus:
        return splineFaces(BRepPrimAPI_MakeTorus(6, 2).Shape());
    // The profile has an area of about 33.33 with its centroid at x = 9, so by Pappus the volume
    // is 2 pi * 9 * 33.33, or 600 pi. It stays at x >= 8, clear of the axis.
    case GM_TEST_MASS_revolved_parabola:
        return BRepPrimAPI_MakeRevol(closedByChord(quadratic(gp_Pnt(8, 0, 0), gp_Pnt(13, 0, 10), gp_Pnt(8, 0, 20))),
                                     gp::OZ())
            .Shape();
    case GM_TEST_MASS_spline_holed_sheet:
        return holedPlate();
    case GM_TEST_MASS_reversed_holed_sheet: {
        TopExp_Explorer f(holedPlate(), TopAbs_FACE);
        return f.Current().Reversed();
    }
    case GM_TEST_MASS_offset_half_cylinder: {
        // Offsetting the radius 3 cylinder outwards by 1 gives radius 4, so the half turn over a
        // height of 7 has an area of 28 pi.
        Handle(Geom_Surface) s = new Geom_OffsetSurface(new Geom_CylindricalSurface(gp::XOY(), 3), 1);
        return BRepBuilderAPI_MakeFace(s, 0, M_PI, 0, 7, 1e-7).Face();
    }
    case GM_TEST_MASS_spline_cylinder_side: {
        for (TopExp_Explorer f(splineFaces(BRepPrimAPI_MakeCylinder(3, 7).Shape()), TopAbs_FACE); f.More(); f.Next()) {
            // (the side: the one face not in a plane z = const)
            Bnd_Box b;
            BRepBndLib::Add(f.Current(), b);
            // The end discs are flat in z while the side is 7 high, so a limit of 1 separates them
            // even with the box's tolerance gap added.
            if (b.CornerMax().Z() - b.CornerMin().Z() > 1) return f.Current();
        }
        return TopoDS_Shape();
    }
    default:
        return TopoDS_Shape();
    }
}

}  // namespace

extern "C" int GM_TEST_make_mass_case(int kind, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const TopoDS_Shape s = massCase(kind);
    // An unknown kind and a case that found no face both arrive here as a null shape and are
    // reported as a bad argument.
    if (s.IsNull()) return GM_ERR_bad_argument;
    *body = newBody(s);
    return *body ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}

extern "C" int GM_TEST_raw_mass_props(GM_tag_t body, int form, double* volume, double* area) {
    if (!volume || !area) return GM_ERR_bad_argument;
    if (form < GM_TEST_MASS_occt_fixed || form > GM_TEST_MASS_occt_kronrod) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e || e->cls != GM_CLASS_body) return GM_ERR_bad_tag;
    constexpr double kRelative = 1e-9;
    GProp_GProps v, a;
    // Volume is summed over solids only, so a sheet body reports 0, while the area below is taken
    // from the whole shape.
    for (TopExp_Explorer x(e->shape, TopAbs_SOLID); x.More(); x.Next()) {
        GProp_GProps piece;
        if (form == GM_TEST_MASS_occt_fixed)
            BRepGProp::VolumeProperties(x.Current(), piece);
        else if (form == GM_TEST_MASS_occt_adaptive)
            BRepGProp::VolumeProperties(x.Current(), piece, kRelative);
        else
            BRepGProp::VolumePropertiesGK(x.Current(), piece, kRelative, Standard_False, Standard_True);
        v.Add(piece);
    }
    // The Kronrod form has no area call of its own here: it shares the adaptive one, so those two
    // forms differ only in volume.
    if (form == GM_TEST_MASS_occt_fixed)
        BRepGProp::SurfaceProperties(e->shape, a);
    else
        BRepGProp::SurfaceProperties(e->shape, a, kRelative);
    *volume = v.Mass();
    *area = a.Mass();
    return GM_ERR_OK;
    GM_GUARD_END
}
