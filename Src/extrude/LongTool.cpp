// The long tool of the from-to and both-sides tool builders (see LongTool.h).
#include "extrude/LongTool.h"

#include <cmath>

#include "extrude/ExMath.h"
#include "extrude/ExPlatform.h"
#include "extrude/ExtrudeInternal.h"

namespace tbx {

namespace {

// The doubled value is tested because that is the sweep length: a reach of 300 needs 600 to be a
// valid model length.
bool GoodReach(double reach) { return std::isfinite(reach) && reach > 0.0 && ModelLength(2.0 * reach); }

}  // namespace

// Arguments are checked before the profile is touched. The move is in place, so a second call
// would shift it again.
int MoveProfileBack(int profileBody, const tagGUnitVector& normal, double reach) {
    if (!GoodReach(reach) || IsNullVector(normal)) return GM_ERR_bad_argument;
    int err = xp::SheetFitGeometry(profileBody);
    if (err) return err;
    return pf::BodyTranslate(profileBody, Scaled(normal, -reach));
}

int SweepLongTool(int profileBody, const tagGUnitVector& normal, double reach, IUnknown* domain, int featureId,
                  int targetBody, int flag, LongToolFaces* faces) {
    // The local record stands in for a null faces, so the sweep has somewhere to write its
    // results.
    LongToolFaces local;
    LongToolFaces& out = faces ? *faces : local;
    out = LongToolFaces{};
    if (!GoodReach(reach) || IsNullVector(normal)) return GM_ERR_bad_argument;
    return xp::ExtrudeProfile(profileBody, &normal, 2.0 * reach, domain, featureId, targetBody, &out.capA,
                              &out.capB, out.sideFaces, flag, 0, &out.sideData);
}

int MakeLongTool(int profileBody, const tagGUnitVector& normal, double reach, IUnknown* domain, int featureId,
                 int targetBody, int flag, LongToolFaces* faces) {
    // Cleared here too, because a failed move returns before SweepLongTool can reset it. If the
    // sweep fails instead, the profile stays moved back.
    if (faces) *faces = LongToolFaces{};
    int err = MoveProfileBack(profileBody, normal, reach);
    if (err) return err;
    return SweepLongTool(profileBody, normal, reach, domain, featureId, targetBody, flag, faces);
}

}  // namespace tbx
