// Offset surfaces by their standard form.
#include "gmkernel/gm_offset.h"

#include "geom_util.h"
#include "numbers.h"

#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>

#include <cmath>

using namespace gmk;
using namespace gmk::geo;

extern "C" {

// Hands back the basis as a new surface entity, so each successful call adds one to the model. On
// an error sf is left unwritten.
int GM_OFFSET_ask(int offset, GM_OFFSET_sf_t* sf) {
    if (!sf) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(offset, s)) return err;
    if (!GM_CLASS_is_surface(classOf(offset))) return GM_ERR_wrong_class;  // a face's surface is asked of it
    Handle(Geom_OffsetSurface) off = Handle(Geom_OffsetSurface)::DownCast(s);
    if (off.IsNull()) return GM_ERR_wrong_class;
    // A deep copy, so the new entity shares no geometry with the offset surface it was read from.
    Handle(Geom_Surface) basis = Handle(Geom_Surface)::DownCast(off->BasisSurface()->Copy());
    if (basis.IsNull()) return GM_ERR_general;
    int tag = 0;
    if (int err = created(newSurface(basis), &tag)) return err;
    sf->basis_surf = tag;
    sf->distance = off->Offset();
    return GM_ERR_OK;
    GM_GUARD_END
}

// The inverse of GM_OFFSET_ask: the basis entity is copied, and offset stays 0 when an argument or
// radius check refuses the input.
int GM_OFFSET_create(const GM_OFFSET_sf_t* sf, int* offset) {
    if (!sf || !offset) return GM_ERR_bad_argument;
    *offset = 0;
    if (!num::length(sf->distance) || sf->distance == 0.0) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(sf->basis_surf, s)) return err;
    if (!GM_CLASS_is_surface(classOf(sf->basis_surf))) return GM_ERR_wrong_class;
    Handle(Geom_Surface) copy = Handle(Geom_Surface)::DownCast(s->Copy());
    if (copy.IsNull()) return GM_ERR_general;
    // A radius the offset would bring to zero or below.
    const double d = sf->distance;
    // The offset runs along the surface normal, which points away from the axis or centre in a
    // right-handed frame and towards it in a left-handed one. With radius 5, a distance of -5 is
    // refused in the first and +5 in the second, while -4 in the first leaves radius 1.
    auto shrinks = [d](double radius, bool outward) { return (outward ? radius + d : radius - d) <= 0.0; };
    if (auto cyl = Handle(Geom_CylindricalSurface)::DownCast(copy)) {
        if (shrinks(cyl->Radius(), cyl->Position().Direct())) return GM_ERR_bad_argument;
    } else if (auto sph = Handle(Geom_SphericalSurface)::DownCast(copy)) {
        if (shrinks(sph->Radius(), sph->Position().Direct())) return GM_ERR_bad_argument;
    } else if (auto tor = Handle(Geom_ToroidalSurface)::DownCast(copy)) {
        // Only the tube's radius changes with the offset; the major radius stays.
        if (shrinks(tor->MinorRadius(), tor->Position().Direct())) return GM_ERR_bad_argument;
    }
    Handle(Geom_OffsetSurface) off;
    // OCCT's constructor raises on a basis that is not at least C1 continuous, reported here as a
    // bad argument.
    try {
        off = new Geom_OffsetSurface(copy, d);
    } catch (const Standard_Failure&) {
        return GM_ERR_bad_argument;
    }
    return created(newSurface(off), offset);
    GM_GUARD_END
}

}  // extern "C"
