/*
 * Adapts kernel and feature-utility calls on faces, edges and bodies, turning missing data and
 * unequal inputs into kernel error codes.
 */
#include "frame/PlatformWrap.h"

#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>

namespace pf {

int FaceIsPeriodic(int face, bool* periodic) {
    int answer = GM_FACE_periodic_no;
    const int err = GM_FACE_is_periodic(face, &answer);
    // A failed query reads as not periodic; only the returned error tells the two apart.
    if (periodic) *periodic = err == GM_ERR_OK && answer == GM_FACE_periodic_yes;
    return err;
}

int EdgeCurveInfo(int edge, int* info) {
    if (!info) return GM_ERR_bad_argument;
    *info = 0;
    int attdef = 0;
    // The utility answers zero on failure rather than an error code, so one is supplied.
    if (!FuGetCurveInfoAttdef(&attdef)) return GM_ERR_general;
    GM_tag_t attrib = 0;
    if (int err = GM_ENTITY_ask_first_attrib(edge, attdef, &attrib)) return err;
    // A successful query can still find no attribute; the info then stays 0.
    if (!attrib) return GM_ERR_no_solution;
    return FuAskCurveInfo(attrib, info);
}

int BodyImprintCurves2(int body, const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                       double tolerance, const GM_imprint_normal_o_t& options, GM_TOPOL_track_r_t* tracking) {
    // One count serves both arrays, intervals[i] belonging to curves[i].
    if (intervals.size() != curves.size()) return GM_ERR_bad_argument;
    return FuBodyImprintCurves2(body, static_cast<int>(curves.size()), curves.data(), intervals.data(), tolerance,
                                &options, tracking);
}

}  // namespace pf

#include <featsvc/fs_helpers.h>

namespace pf {
HRESULT UpdateFeatureFaceIds(IUnknown* feature, const std::set<int>& ids) {
    return FsUpdateFeatureFaceData(feature, &ids, 0);
}
}  // namespace pf
