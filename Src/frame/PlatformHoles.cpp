/*
 * Adapts C++ arguments to the platform's calls for the hole feature: strings become GUserText,
 * pairs of doubles become intervals, and references become addresses. Results come back as the
 * platform gives them, without logging or translation. The functions share no state, so the order
 * of calls is up to the caller.
 */
#include "frame/PlatformHoles.h"

#include <coreutil/usertext.h>
#include <featsvc/fs_extrude.h>
#include <featsvc/fs_hole.h>
#include <featutil/fu_hole.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <namingsvc/nm_face_roles.h>

namespace pf {

// ---- holes ---------------------------------------------------------------------------
int BooleanBodies(int* tool, int* target, int function, const std::string& label) {
    // Named local because the call takes its address, so it has to live until the call returns.
    GUserText text(label);
    return FsBooleanBodies(tool, target, function, &text);
}
int CreateSolidCylinder(const GM_CYL_sf_t& cylinder, double from, double to, int* body) {
    // The bounds go in as given, without sorting: from 2 to 7 becomes {2, 7}.
    GM_interval_t range{{from, to}};
    return GM_BODY_create_solid_cyl(&cylinder, range, body);
}
int CreateSolidCone(const GM_CONE_sf_t& cone, double from, double to, int* body) {
    GM_interval_t range{{from, to}};
    return GM_BODY_create_solid_cone(&cone, range, body);
}
int HoleMarkAttdef(int which) {
    switch (which) {
    case 0: return FuAskHoleMarkAttdefA();
    case 1: return FuAskHoleMarkAttdefB();
    case 2: return FuAskHoleMarkAttdefC();
    case 3: return FuAskHoleMarkAttdefD();
    // An index outside 0 to 3 gives the same 0 as a missing definition, so callers need one test
    // for both.
    default: return 0;
    }
}
int EntityFirstAttrib(int entity, int attdef, int* attrib) {
    *attrib = 0;
    return GM_ENTITY_ask_first_attrib(entity, attdef, attrib);
}
int CylAskRecord(int cylinder, GM_CYL_sf_t* record) { return GM_CYL_ask(cylinder, record); }
int ConeAskRecord(int cone, GM_CONE_sf_t* record) { return GM_CONE_ask(cone, record); }
HRESULT NameFaceByRole(IUnknown* domain, int face, int role, int featureId, int body) {
    return NmNameFaceByRole(domain, face, role, featureId, body);
}
HRESULT MarkForRenaming(int face) { return NmMarkForRenaming(face); }

HRESULT AskProfileSide(IUnknown* profile, tagGPosition* point) { return FsAskProfileSide(profile, point); }
HRESULT HoleFromTo(const tagGPosition& centre, void* limits, const tagGUnitVector& axis, int* code) {
    return FsHoleFromTo(&centre, limits, &axis, code);
}

}  // namespace pf
