// The end profile of a tube end treatment: the closed half section, about the
// tube's axis at the treated end, that a full-turn revolve turns into the new
// end (U and V expand the bore, the neck reduces the outside, the dome caps
// the end with a hemispherical shell), with the dimension checks that decide
// whether the treatment can be built at all.
//
// The layout is worked out in the half plane of the end: s runs along the
// axis from the tube's end point into the tube, rho is the distance from the
// axis. Callers map it onto the profile plane of the tube.
#pragma once

#include <vector>

#include <com/com.h>
#include <mathcore/mathcore.h>

namespace sweep {

// Shape types of end treatments.
inline constexpr int kTreatU = 2;
inline constexpr int kTreatV = 3;
inline constexpr int kTreatDome = 4;
inline constexpr int kTreatNeck = 5;

// Feature errors of end treatments.
inline constexpr int kFeEndNoCentreline = 2500;
inline constexpr int kFeEndNotLine = 2501;
inline constexpr int kFeEndBoreTooSmall = 2502;
inline constexpr int kFeEndNoLength = 2503;
inline constexpr int kFeEndAngle = 2504;
inline constexpr int kFeEndNegativeRadius = 2505;
inline constexpr int kFeEndTooLong = 2506;
inline constexpr int kFeEndRounding = 2507;
inline constexpr int kFeEndNeckTooLarge = 2508;
inline constexpr int kFeEndSolidTube = 2509;

// The angle range of the transition (1 to 90 degrees) and the fixed angle of
// the dome.
inline constexpr double kEndAngleMin = 0.017453292519943295;
inline constexpr double kEndAngleMax = 1.5707963267948966;

// What the treatment is asked to do and what the tube offers at that end.
struct TubeEndRequest {
    int shape = 0;           // kTreatU ... kTreatNeck
    double a = 0, b = 0, c = 0, d = 0;  // diameter, length, angle, radius
    double D = 0, t = 0;     // outer diameter and wall of the tube
    bool solidTube = false;  // the tube has no bore
    int segmentCount = 0;    // segments of the centreline
    bool endIsLine = false;  // the treated end's segment is a line
    double straightLength = 0;  // the straight portion at that end
    double tolerance = 1e-8;    // the session's distance tolerance
};

// One piece of the half section: a line from p to q or an arc about centre
// from p to q (the shorter way, never more than a half turn).
struct ProfilePiece {
    bool arc = false;
    double p[2]{}, q[2]{};
    double centre[2]{};
    double radius = 0;
};

struct TubeEndProfile {
    std::vector<ProfilePiece> pieces;  // a closed loop, in construction order
    double extent = 0;                 // axial length of the end portion replaced
};

// Checks the request and lays out the profile. 0 with the profile, or a
// feature error of the table above (the profile then empty).
int LayOutTubeEndProfile(const TubeEndRequest& request, TubeEndProfile* profile);

// The area of the section and its first moment about the axis (integral of
// rho over the area): 2 pi times the latter is the volume of the revolve.
void MeasureProfile(const TubeEndProfile& profile, double* area, double* momentAboutAxis);

// Builds the profile on a minimum body (the kernel's empty body with its
// acorn vertex), in the plane through the tube's end point spanned by the
// inward direction of the end line (s) and a radial direction square to it
// (rho): every piece is imprinted in construction order and named as profile
// element 1, 2, 3 ... (ImprintAndAttribute); the piece that closes the loop
// fills it into the body's one planar face, and the acorn goes. S_OK;
// E_FAIL when the loop does not close into one face; a kernel failure as
// E_UNEXPECTED; a naming failure as it is.
HRESULT ImprintTubeEndProfile(const TubeEndProfile& profile, const tagGPosition& endPoint,
                              const tagGUnitVector& inward, const tagGUnitVector& radial, IUnknown* domain,
                              int featureId, int body);

// The plane of an end profile: through the end point of the treated end
// line, containing the line. *normal, on entry the normal of the plane the
// centreline bends in (a null vector when it does not bend), receives the
// profile plane's normal: that normal made square to the line, or any normal
// square to the line when it is null or along the line. The profile's radial
// direction is then normal x inward. E_INVALIDARG for a line without
// direction.
HRESULT CalcProfilePlane(const tagGPosition& endPoint, const tagGUnitVector& inward, tagGUnitVector* normal,
                         tagGPosition* planeOrigin);

// Imprints the curve over the interval on the body (a minimum body, a wire,
// or a sheet's loop that `fill` closes into its face) and names the new edge
// as profile element `label` of the feature. E_FAIL when nothing is
// imprinted; a naming failure as it is.
HRESULT ImprintAndAttribute(int body, int curve, double t0, double t1, int label, IUnknown* domain, int featureId,
                            bool fill);

}  // namespace sweep
