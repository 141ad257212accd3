// Platform facade, wrap block: the tool-curve information of sketch edges,
// periodic faces and the imprint of curves with a created record per curve.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_wrap.h>

#include <vector>

namespace pf {

// GM_FACE_is_periodic: whether the face's surface is periodic in u or v.
int FaceIsPeriodic(int face, bool* periodic);
// FuGetCurveInfoAttdef, GM_ENTITY_ask_first_attrib, FuAskCurveInfo: the
// tool-curve information of an edge; GM_ERR_no_solution without one.
int EdgeCurveInfo(int edge, int* info);
// FuBodyImprintCurves2: one created record per curve, its new edges the
// products (the caller frees the tracking with FreeTopolTrack).
int BodyImprintCurves2(int body, const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                       double tolerance, const GM_imprint_normal_o_t& options, GM_TOPOL_track_r_t* tracking);

}  // namespace pf

#include <com/com.h>
#include <set>

namespace pf {
// FsUpdateFeatureFaceData (set form): the ids of the objects that made the
// feature fail, handed to the host.
HRESULT UpdateFeatureFaceIds(IUnknown* feature, const std::set<int>& ids);
}  // namespace pf
