// The axis direction of an analytic surface at a point of it.
#include <featsvc/fs_helpers.h>

#include <gmkernel/gm.h>

#include "vec3.h"

#include <cmath>

using namespace fs;

namespace {

// A point this near a sphere's centre gives no direction.
constexpr double kAtCentre = 1e-8;

}  // namespace

int FsAskAnalyticAxis(int surface, const tagGPosition* point, tagGUnitVector* axis) {
    if (!point || !axis) return GM_ERR_bad_argument;
    const V p = fromP(*point);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return GM_ERR_bad_argument;
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(surface, &cls)) return err;
    V direction;
    switch (cls) {
        case GM_CLASS_plane: {
            GM_PLANE_sf_t sf{};
            if (int err = GM_PLANE_ask(surface, &sf)) return err;
            direction = fromGM(sf.basis_set.axis);
            break;
        }
        case GM_CLASS_cyl: {
            GM_CYL_sf_t sf{};
            if (int err = GM_CYL_ask(surface, &sf)) return err;
            direction = fromGM(sf.basis_set.axis);
            break;
        }
        case GM_CLASS_cone: {
            GM_CONE_sf_t sf{};
            if (int err = GM_CONE_ask(surface, &sf)) return err;
            direction = fromGM(sf.basis_set.axis);
            break;
        }
        case GM_CLASS_torus: {
            GM_TORUS_sf_t sf{};
            if (int err = GM_TORUS_ask(surface, &sf)) return err;
            direction = fromGM(sf.basis_set.axis);
            break;
        }
        case GM_CLASS_sphere: {
            // every line through the centre is an axis of a sphere: the one
            // through the point
            GM_SPHERE_sf_t sf{};
            if (int err = GM_SPHERE_ask(surface, &sf)) return err;
            direction = p - fromGM(sf.basis_set.location);
            if (!(norm(direction) > kAtCentre)) return GM_ERR_bad_argument;
            break;
        }
        default: return GM_ERR_wrong_class;
    }
    *axis = toU(unit(direction));
    return GM_ERR_OK;
}
