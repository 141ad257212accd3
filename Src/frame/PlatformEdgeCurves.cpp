/*
 * Passes scaling, in-place transforms and sphere, torus and planar-edge queries to the kernel,
 * returning its error code unchanged.
 */
#include "frame/PlatformEdgeCurves.h"

namespace pf {

int TransformCreateEqualScale(const tagGPosition& centre, double scale, int* transform) {
    return GM_TRANSF_create_equal_scale(GM_vector_t{{centre.x, centre.y, centre.z}}, scale, transform);
}

int GeomTransform(int geometry, int transform, double tolerance) {
    return GM_GEOM_transform(geometry, transform, tolerance);
}

int SphereAskRecord(int sphere, GM_SPHERE_sf_t* record) { return GM_SPHERE_ask(sphere, record); }

int TorusAskRecord(int torus, GM_TORUS_sf_t* record) { return GM_TORUS_ask(torus, record); }

int EdgePlaneNormal(int edge, bool* planar, tagGVector* normal) {
    GM_logical_t is = 0;
    GM_vector_t n{{0, 0, 0}};
    const int err = GM_EDGE_is_planar(edge, &is, &n);
    // Both a successful call and a true answer are needed, so false can also mean that the test
    // failed; err tells which.
    if (planar) *planar = err == GM_ERR_OK && is;
    if (normal) *normal = tagGVector{is ? n.coord[0] : 0.0, is ? n.coord[1] : 0.0, is ? n.coord[2] : 0.0};
    return err;
}

}  // namespace pf
