// Scaling transforms and free geometry moved in place by a transform.
#include "gmkernel/gm_transform.h"

#include <cmath>

#include "geom_util.h"
#include "numbers.h"

using namespace gmk;
using namespace gmk::geo;

// The given position is the fixed point of the scaling. Both limits on the factor are strict and
// shut out zero and negative values, so a mirror cannot come from here.
int GM_TRANSF_create_equal_scale(GM_vector_t position, double scale, int* transf) {
    GM_GUARD_BEGIN
    if (!transf || !num::position(position) || !std::isfinite(scale) || !(scale > 1e-12) || !(scale < 1e12))
        return GM_ERR_bad_argument;
    gp_Trsf t;
    t.SetScale(toPnt(position), scale);
    return created(newTransf(t), transf);
    GM_GUARD_END
}

int GM_GEOM_transform(int geom, int transf, double tolerance) {
    GM_GUARD_BEGIN
    if (!std::isfinite(tolerance) || tolerance < 0.0) return GM_ERR_bad_argument;
    const Entity* e = find(geom);
    if (!e) return GM_ERR_bad_tag;
    // Geometry attached to topology moves with its body only.
    if (e->owner) return GM_ERR_bad_argument;
    gp_Trsf t;
    // The transform is resolved before anything is written, so a bad tag leaves the geometry as it
    // was.
    if (int err = transfOf(transf, t)) return err;
    if (!e->curve.IsNull()) {
        // Transformed works on a copy. The old curve keeps its place for whoever else holds its
        // handle, and the entity is switched to the new one only after the cast has succeeded.
        Handle(Geom_Curve) moved = Handle(Geom_Curve)::DownCast(e->curve->Transformed(t));
        if (moved.IsNull()) return GM_ERR_bad_argument;
        Entity* w = mut(geom);
        if (!w) return GM_ERR_bad_tag;
        w->curve = moved;
        return GM_ERR_OK;
    }
    if (!e->surface.IsNull()) {
        Handle(Geom_Surface) moved = Handle(Geom_Surface)::DownCast(e->surface->Transformed(t));
        if (moved.IsNull()) return GM_ERR_bad_argument;
        Entity* w = mut(geom);
        if (!w) return GM_ERR_bad_tag;
        w->surface = moved;
        return GM_ERR_OK;
    }
    return GM_ERR_wrong_class;
    GM_GUARD_END
}
