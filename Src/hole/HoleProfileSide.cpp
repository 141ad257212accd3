// The side of its start line a profile's side point lies on: what a host
// asks to know which way a hole drawn on the profile runs by default.
#include <cmath>

#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "hole/HoleFeature.h"

extern "C" HRESULT DetermineProfileSide(IUnknown* profile, int* side) {
    if (!profile || !side) return E_INVALIDARG;
    tagGPosition point{0, 0, 0};
    HRESULT hr = pf::AskProfileSide(profile, &point);
    if (FAILED(hr)) return hr;
    ComPtr<IJProfile> sketch = ComQuery<IJProfile>(profile);
    if (!sketch) return E_NOINTERFACE;
    HostPlaneRecord plane{};
    if (FAILED(hr = pf::ReadProfilePlane(profile, &plane))) return hr;
    const double len = std::sqrt(plane.normal[0] * plane.normal[0] + plane.normal[1] * plane.normal[1] +
                                 plane.normal[2] * plane.normal[2]);
    if (!std::isfinite(len) || !(len > 0.0)) return E_FAIL;
    const tagGUnitVector normal{plane.normal[0] / len, plane.normal[1] / len, plane.normal[2] / len};
    HostProfileGeometry* geometry = nullptr;
    if (FAILED(hr = pf::AskProfileGeometry(profile, &geometry))) return hr;
    if (!geometry) return E_FAIL;
    ExtentProfileFrame frame{};
    hr = pf::AskProfileStart(geometry, &frame.start, &frame.tangent);
    pf::FreeProfileGeometry(geometry);
    if (FAILED(hr)) return hr;
    *side = tb::hole::ProfileSideFromPlane(point, frame, normal);
    return S_OK;
}
