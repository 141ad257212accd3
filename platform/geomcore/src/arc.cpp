// Arcs: the angle of a point about an arc record's axis.

#include <geomcore/geomcore.h>

#include <cmath>

// Gives the angle in radians of a point about an arc's axis, counted from the reference vector. It
// builds unit axes x and y across the axis, takes the point's offset from the centre along each,
// and turns the two with atan2, so height along the axis has no effect. *angle is written only on
// success.
int GcArcParamOfPoint(const GcArcRecord* arc, const tagGPosition& point, double* angle, int* status) {
    auto done = [&](int s) {
        if (status) *status = s;
        return s;
    };
    if (!arc || !angle) return done(GC_STATUS_BAD_ARGUMENT);
    const double z[3] = {arc->axis.x, arc->axis.y, arc->axis.z};
    const double r[3] = {arc->reference.x, arc->reference.y, arc->reference.z};
    const double c[3] = {arc->center.x, arc->center.y, arc->center.z};
    const double p[3] = {point.x, point.y, point.z};
    const double zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (!(zl > 1e-12)) return done(GC_STATUS_DEGENERATE);
    double n[3] = {z[0] / zl, z[1] / zl, z[2] / zl};
    // the reference vector's part across the axis gives x; y = axis x x
    const double rn = r[0] * n[0] + r[1] * n[1] + r[2] * n[2];
    double x[3] = {r[0] - rn * n[0], r[1] - rn * n[1], r[2] - rn * n[2]};
    const double xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (!(xl > 1e-12)) return done(GC_STATUS_DEGENERATE);
    for (double& v : x) v /= xl;
    const double y[3] = {n[1] * x[2] - n[2] * x[1], n[2] * x[0] - n[0] * x[2], n[0] * x[1] - n[1] * x[0]};
    const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const double u = d[0] * x[0] + d[1] * x[1] + d[2] * x[2];
    const double v = d[0] * y[0] + d[1] * y[1] + d[2] * y[2];
    // A point on the axis has no angle; the negated test also catches NaN.
    if (!(std::hypot(u, v) > 1e-12)) return done(GC_STATUS_DEGENERATE);
    double a = std::atan2(v, u);
    // atan2 gives -pi to pi; an offset along -y gives -pi/2, stored as 3pi/2.
    if (a < 0) a += 2.0 * M_PI;
    *angle = a;
    return done(GC_STATUS_OK);
}
