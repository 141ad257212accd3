// Curve objects of proxies: end points and parameters of positions.
#include <stgutil/sg_point_objects.h>

#include <geomcore/geomcore.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>
#include <cstring>

namespace {

// Answers questions about a host curve object by first unpacking it into its curve form. Both
// entry points go through curveObject, which tests the type tag before it copies the bytes and
// refuses a curve handle of 0. Outputs are written only when a call succeeds.
bool curveObject(const HostGeometryObject& object, HostGeometryCurveObject* curve) {
    if (object.type != HostGeometryCurve) return false;
    std::memcpy(curve, &object, sizeof *curve);
    return curve->curve != 0;
}

bool finite(const tagGPosition& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

int GcCurveEndPoints(const HostGeometryObject& object, tagGPosition* start, tagGPosition* end) {
    HostGeometryCurveObject curve{};
    if ((!start && !end) || !curveObject(object, &curve)) return GC_STATUS_BAD_ARGUMENT;
    const tagGPosition at{curve.start[0], curve.start[1], curve.start[2]};
    if (!finite(at)) return GC_STATUS_DEGENERATE;
    if (start) *start = at;
    if (end) *end = at;
    return GC_STATUS_OK;
}

int GcPointFromObject(const HostGeometryObject& object, const tagGPosition& position, double* parameter) {
    HostGeometryCurveObject curve{};
    if (!parameter || !finite(position) || !curveObject(object, &curve)) return GC_STATUS_BAD_ARGUMENT;
    GM_vector_t at{{position.x, position.y, position.z}};
    double t = 0;
    // A kernel error goes back to the caller unchanged, so the result can be a kernel code as well
    // as a GC status.
    if (int err = GM_CURVE_parameterise_vector(curve.curve, at, &t)) return err;
    *parameter = t;
    return GC_STATUS_OK;
}
