// Geometry objects a proxy hands out (IJProxyGeometry): the end points of a
// curve object and the parameter of a position on it, in the parameters of
// the object's kernel curve. Statuses as in geomcore.h, or a kernel error.
#pragma once

#include <mathcore/mathcore.h>

struct HostGeometryObject;

// The end points of a curve object (HostGeometryCurve): a proxy hands out
// curve objects for closed edges, so both are the point where the curve's
// interval starts. Either output may be null. GC_STATUS_BAD_ARGUMENT for a
// point object or no output at all; GC_STATUS_DEGENERATE for a point that is
// not finite (outputs untouched).
int GcCurveEndPoints(const HostGeometryObject& object, tagGPosition* start, tagGPosition* end);

// The parameter of a position on the kernel curve of a curve object.
// GC_STATUS_BAD_ARGUMENT for a point object, a null output or a position
// that is not finite; otherwise the kernel's answer (GM_ERR_not_on_curve
// for a position off the curve). *parameter is written only on success.
int GcPointFromObject(const HostGeometryObject& object, const tagGPosition& position, double* parameter);
