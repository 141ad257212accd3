// Physical properties of a part re-expressed relative to a coordinate
// system: centre of mass in its coordinates, inertia about its origin along
// its axes, principal moments, axes and radii about the centre of mass.
#include <tarnbrook/curve_interfaces.h>

#include <cmath>
#include <cstring>

#include "curve/CoordinateSystems.h"
#include "frame/Platform.h"
#include "frame/PlatformCsys.h"

namespace curve {

namespace {

constexpr const char* kPropertiesSource = "utils";
constexpr const char* kPropertiesFunction = "QXComputePhyPropsRelativeToCoordSys";
constexpr int kReportNullArgument = 34;
constexpr int kReportQuery = 38;
constexpr int kReportNullInterface = 43;
constexpr int kReportTransform = 49;

// Field indices of the record.
enum PropertyField : int {
    kCentre = 5,
    kInertia = 9,  // nine entries, row by row
    kPrincipalMoments = 18,
    kPrincipalAxes = 21,  // nine entries
    kRadii = 31,
    kMass = 34,
    kSecondPoint = 35,
};

// Whether every entry the computation reads is finite: the centre, the
// inertia, the mass and the second point.
bool InputIsFinite(const PhysicalPropertiesRecord& r) {
    const int read[][2] = {{kCentre, kCentre + 3}, {kInertia, kInertia + 9}, {kMass, kSecondPoint + 3}};
    for (const auto& range : read)
        for (int i = range[0]; i < range[1]; ++i)
            if (!std::isfinite(r.values[i])) return false;
    return true;
}

double& InertiaAt(PhysicalPropertiesRecord* r, int row, int col) { return r->values[kInertia + 3 * row + col]; }

// The principal moments, axes (one per row) and radii of the tensor held in
// the record's inertia entries.
void PrincipalValues(PhysicalPropertiesRecord* r) {
    double tensor[9], values[3], vectors[9];
    std::memcpy(tensor, &r->values[kInertia], sizeof(tensor));
    if (pf::SymmetricEigen3(tensor, values, vectors) != 0) return;
    for (int k = 0; k < 3; ++k) r->values[kPrincipalMoments + k] = values[k];
    // Vector k is column k: the record keeps it as row k.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r->values[kPrincipalAxes + 3 * row + col] = vectors[3 * col + row];
    const double mass = r->values[kMass];
    for (int k = 0; k < 3; ++k)
        r->values[kRadii + k] = mass > 0.0 ? std::sqrt(std::fabs(values[k] / mass)) : 0.0;
}

}  // namespace

}  // namespace curve

using namespace curve;

extern "C" HRESULT QXComputePhyPropsRelativeToCoordSys(IUnknown* coordinateSystem,
                                                       const PhysicalPropertiesRecord* input,
                                                       PhysicalPropertiesRecord* output) {
    if (!coordinateSystem || !input || !output) {
        pf::ReportError(E_INVALIDARG, nullptr, kPropertiesSource, kReportNullArgument, kPropertiesFunction);
        return E_INVALIDARG;
    }
    // A record holding NaN or an infinity is refused, the output untouched.
    if (!InputIsFinite(*input)) {
        pf::ReportError(E_INVALIDARG, nullptr, kPropertiesSource, kReportNullArgument, kPropertiesFunction);
        return E_INVALIDARG;
    }
    ComPtr<IJCoordinateSystem> cs;
    HRESULT hr = coordinateSystem->QueryInterface(IJCoordinateSystem::iid, cs.AsOut());
    if (FAILED(hr)) {
        pf::ReportError(hr, nullptr, kPropertiesSource, kReportQuery, kPropertiesFunction);
        return hr;
    }
    if (!cs) {
        pf::ReportError(E_POINTER, nullptr, kPropertiesSource, kReportNullInterface, kPropertiesFunction);
        return E_POINTER;
    }
    // The placement first: a failure leaves the output untouched.
    int transform = 0;
    if (FAILED(hr = JMGetCoordinateSystemTransform(coordinateSystem, &transform))) {
        pf::ReportError(hr, nullptr, kPropertiesSource, kReportTransform, kPropertiesFunction);
        return hr;
    }
    GTransform placement{};
    const int err = pf::TransformAsk(transform, &placement);
    pf::DeleteIfAlive(transform);
    if (err != GM_ERR_OK) {
        pf::ReportError(E_FAIL, nullptr, kPropertiesSource, kReportTransform, kPropertiesFunction);
        return E_FAIL;
    }
    PhysicalPropertiesRecord r = *input;
    const double m = r.values[kMass];
    const double x = r.values[kCentre], y = r.values[kCentre + 1], z = r.values[kCentre + 2];
    // The products the input gives (upper entries only).
    const double pxy = InertiaAt(&r, 0, 1), pxz = InertiaAt(&r, 0, 2), pyz = InertiaAt(&r, 1, 2);

    // Shift to the centre of mass: the inertia tensor there.
    double t[3][3];
    t[0][0] = InertiaAt(&r, 0, 0) - m * (y * y + z * z);
    t[1][1] = InertiaAt(&r, 1, 1) - m * (x * x + z * z);
    t[2][2] = InertiaAt(&r, 2, 2) - m * (x * x + y * y);
    t[0][1] = t[1][0] = -(pxy - m * x * y);
    t[0][2] = t[2][0] = -(pxz - m * x * z);
    t[1][2] = t[2][1] = -(pyz - m * y * z);

    // Along the coordinate system's axes: R^T T R, R's columns its axes.
    const double* rot = placement.matrix.m;
    double rotated[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) sum += rot[3 * k + i] * t[k][l] * rot[3 * l + j];
            rotated[i][j] = sum;
        }
    bool invertible = true;
    const GTransform inverse = McInvertTransform(placement, &invertible);
    if (!invertible) {
        pf::ReportError(E_FAIL, nullptr, kPropertiesSource, kReportTransform, kPropertiesFunction);
        return E_FAIL;
    }
    const tagGPosition centre = McTransformPosition(inverse, {x, y, z});
    const tagGPosition second = McTransformPosition(
        inverse, {r.values[kSecondPoint], r.values[kSecondPoint + 1], r.values[kSecondPoint + 2]});
    r.values[kCentre] = centre.x, r.values[kCentre + 1] = centre.y, r.values[kCentre + 2] = centre.z;
    r.values[kSecondPoint] = second.x, r.values[kSecondPoint + 1] = second.y, r.values[kSecondPoint + 2] = second.z;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) InertiaAt(&r, i, j) = rotated[i][j];
    PrincipalValues(&r);

    // Back to moments and products about the coordinate system's origin.
    const double cx = centre.x, cy = centre.y, cz = centre.z;
    InertiaAt(&r, 0, 0) = rotated[0][0] + m * (cy * cy + cz * cz);
    InertiaAt(&r, 1, 1) = rotated[1][1] + m * (cx * cx + cz * cz);
    InertiaAt(&r, 2, 2) = rotated[2][2] + m * (cx * cx + cy * cy);
    InertiaAt(&r, 0, 1) = InertiaAt(&r, 1, 0) = m * cx * cy - rotated[0][1];
    InertiaAt(&r, 0, 2) = InertiaAt(&r, 2, 0) = m * cx * cz - rotated[0][2];
    InertiaAt(&r, 1, 2) = InertiaAt(&r, 2, 1) = m * cy * cz - rotated[1][2];
    *output = r;
    return S_OK;
}
