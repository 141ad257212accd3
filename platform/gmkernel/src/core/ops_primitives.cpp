// Solid cylinders and cones over an axial interval: the primitives a hole's
// tool is made of.
#include "geom_util.h"
#include "numbers.h"

#include "gmkernel/gm_pick.h"
#include "gmkernel/gm_session.h"

#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Precision.hxx>
#include <gp_Ax2.hxx>

#include <cmath>

using namespace gmk;
using namespace gmk::geo;

namespace {

// The frame of a primitive: the record's basis moved along its axis to the
// interval's start. The reference direction plays no part in the solid, so
// one is chosen when the record's is null or parallel to the axis.
bool primitiveFrame(const GM_axis2_t& basis, double start, gp_Ax2& ax) {
    gp_Dir axis;
    if (!toDir(basis.axis, axis)) return false;
    gp_Pnt origin(basis.location.coord[0], basis.location.coord[1], basis.location.coord[2]);
    origin.Translate(gp_Vec(axis) * start);
    if (!toAx2(basis, ax)) {
        ax = gp_Ax2(origin, axis);
        return true;
    }
    ax.SetLocation(origin);
    return true;
}

bool usableInterval(const GM_interval_t& range) {
    return num::interval(range) && range.value[1] - range.value[0] > Precision::Confusion();
}

}  // namespace

extern "C" {

int GM_BODY_create_solid_cyl(const GM_CYL_sf_t* cylinder, GM_interval_t range, GM_tag_t* body) {
    GM_GUARD_BEGIN
    if (!cylinder || !body || !num::basis(cylinder->basis_set) || !num::size(cylinder->radius) ||
        !usableInterval(range))
        return GM_ERR_bad_argument;
    gp_Ax2 ax;
    if (!primitiveFrame(cylinder->basis_set, range.value[0], ax)) return GM_ERR_bad_argument;
    BRepPrimAPI_MakeCylinder make(ax, cylinder->radius, range.value[1] - range.value[0]);
    make.Build();
    if (!make.IsDone()) return GM_ERR_general;
    return created(newBody(make.Shape()), body);
    GM_GUARD_END
}

int GM_BODY_create_solid_cone(const GM_CONE_sf_t* cone, GM_interval_t range, GM_tag_t* body) {
    GM_GUARD_BEGIN
    if (!cone || !body || !num::basis(cone->basis_set) || !num::size(cone->radius) || !num::finite(cone->sin_half_angle) ||
        !num::finite(cone->cos_half_angle) || !usableInterval(range))
        return GM_ERR_bad_argument;
    const double s = cone->sin_half_angle, c = cone->cos_half_angle;
    if (!(c > 0.0) || std::fabs(s) < 1e-12) return GM_ERR_bad_argument;  // a cylinder or a plane, not a cone
    const double slope = s / c;
    const double r0 = cone->radius + range.value[0] * slope;
    double r1 = cone->radius + range.value[1] * slope;
    double precision = Precision::Confusion();
    GM_SESSION_ask_precision(&precision);
    if (r0 < -precision || r1 < -precision) return GM_ERR_bad_argument;  // past the apex
    if (r0 <= precision && r1 <= precision) return GM_ERR_bad_argument;
    if (std::fabs(r1) <= precision) r1 = 0.0;
    double r0c = std::fabs(r0) <= precision ? 0.0 : r0;
    gp_Ax2 ax;
    if (!primitiveFrame(cone->basis_set, range.value[0], ax)) return GM_ERR_bad_argument;
    BRepPrimAPI_MakeCone make(ax, r0c, r1, range.value[1] - range.value[0]);
    make.Build();
    if (!make.IsDone()) return GM_ERR_general;
    return created(newBody(make.Shape()), body);
    GM_GUARD_END
}

}  // extern "C"
