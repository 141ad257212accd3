/*
 * Converts the facade's points and vectors to kernel vectors for spline creation and for two point
 * queries, on a curve and on an edge. Each function returns the kernel's error code, and results
 * come back through the pointer argument.
 */
#include "frame/PlatformSplines.h"

namespace pf {

namespace {
constexpr int kSplinewiseRecordVersion = 3;
GM_vector_t Vec(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }
}  // namespace

int BCurveCreateSplinewise(const std::vector<tagGPosition>& points, int startCondition, int endCondition,
                           const tagGVector& startDerivative, const tagGVector& endDerivative, int* curve) {
    std::vector<GM_vector_t> kernelPoints;
    kernelPoints.reserve(points.size());
    for (const tagGPosition& p : points) kernelPoints.push_back(Vec(p.x, p.y, p.z));
    // Zeroing the record first leaves no field undefined when the kernel reads it.
    GM_BCURVE_splinewise_o_t o{};
    o.o_t_version = kSplinewiseRecordVersion;
    o.n_positions = static_cast<int>(kernelPoints.size());
    // The record only points into kernelPoints, so that vector must stay alive and unchanged until
    // the create call returns.
    o.positions = kernelPoints.data();
    o.start_condition = startCondition;
    o.end_condition = endCondition;
    o.start_derivative = Vec(startDerivative.x, startDerivative.y, startDerivative.z);
    o.end_derivative = Vec(endDerivative.x, endDerivative.y, endDerivative.z);
    // Parameter spacing follows the distance between neighbouring points: points at 0, 3 and 4 on
    // a line give spans in the ratio 3 to 1.
    o.parameterisation = GM_BCURVE_param_chord_length;
    o.reserved = 0;
    return GM_BCURVE_create_splinewise(&o, curve);
}

int CurveParameteriseVector(int curve, const tagGPosition& point, double* t) {
    return GM_CURVE_parameterise_vector(curve, Vec(point.x, point.y, point.z), t);
}

int EdgeContainsVector(int edge, const tagGPosition& position, int* topology) {
    return GM_EDGE_contains_vector(edge, Vec(position.x, position.y, position.z), topology);
}

}  // namespace pf
