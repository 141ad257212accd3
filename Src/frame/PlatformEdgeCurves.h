// Kernel calls that move free curves onto new places: scale transforms,
// geometry moved in place by a transform, and the sphere and torus records
// with the edge's plane that choose the move.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/gm_transform.h>
#include <mathcore/mathcore.h>

namespace pf {

// GM_TRANSF_create_equal_scale: a scale by the factor about the centre.
int TransformCreateEqualScale(const tagGPosition& centre, double scale, int* transform);
int GeomTransform(int geometry, int transform, double tolerance);                  // GM_GEOM_transform (in place)
int SphereAskRecord(int sphere, GM_SPHERE_sf_t* record);                           // GM_SPHERE_ask
int TorusAskRecord(int torus, GM_TORUS_sf_t* record);                              // GM_TORUS_ask
// GM_EDGE_is_planar with the plane's unit normal (zero when not planar).
int EdgePlaneNormal(int edge, bool* planar, tagGVector* normal);

}  // namespace pf
