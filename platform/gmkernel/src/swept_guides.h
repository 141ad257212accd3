// The sweep of profiles along a path steered by two or more guides
// (ops_swept_guides.cpp), the route GM_BODY_make_swept_body_2 takes when
// OCCT's pipe, which follows one auxiliary spine, cannot carry the guides.
#pragma once

#include <TopoDS_Wire.hxx>

#include <vector>

#include "gmkernel/gm_ops.h"
#include "loft_profile.h"

namespace gmk::ops::loftp {

// One steering guide as read: its body, its wire run the way the path runs,
// and per profile the profile's vertex on it.
struct SweepGuide {
    int body = 0;
    TopoDS_Wire wire;
    std::vector<GM_tag_t> at;
};

// Sweeps the profiles (each read from its vertex on the first guide) along
// the ordered path wire, every profile vertex on a guide riding that guide.
// Answers GM_SWEEP2_ok with the body and tracking records in *r, or a
// failure status with the entities that explain it in faults; a kernel
// error in *err.
int sweepAlongGuides(const std::vector<Profile>& ps, const TopoDS_Wire& path, int pathBody,
                     const GM_tag_t* pathVertices, const std::vector<SweepGuide>& guides, const GM_BODY_sweep_o6_t& o,
                     GM_BODY_make_swept_body_2_r_t* r, std::vector<int>& faults, int* err);

}  // namespace gmk::ops::loftp
