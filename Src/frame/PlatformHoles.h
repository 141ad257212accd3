// The library's calls of the platform that only the hole feature makes: the
// solid primitives of its tools, its face marks, its role names and the
// part services' boolean of a tool with the part. Each function names the
// operation it stands for.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_geom.h>
#include <mathcore/mathcore.h>

#include <string>

namespace pf {

// ---- holes ---------------------------------------------------------------------------
// FsBooleanBodies: the tool (consumed, *tool zeroed) subtracted from (15902)
// or united with (15903) the target, labelled with the feature's debug name.
int BooleanBodies(int* tool, int* target, int function, const std::string& label);
// GM_BODY_create_solid_cyl / GM_BODY_create_solid_cone over an axial interval.
int CreateSolidCylinder(const GM_CYL_sf_t& cylinder, double from, double to, int* body);
int CreateSolidCone(const GM_CONE_sf_t& cone, double from, double to, int* body);
// FuAskHoleMarkAttdefA to D (which 0 to 3: wall, counterbore, countersink,
// bottom cone); 0 when missing.
int HoleMarkAttdef(int which);
// GM_ENTITY_ask_first_attrib (0 in *attrib when none), GM_CYL_ask and
// GM_CONE_ask.
int EntityFirstAttrib(int entity, int attdef, int* attrib);
int CylAskRecord(int cylinder, GM_CYL_sf_t* record);
int ConeAskRecord(int cone, GM_CONE_sf_t* record);
// NmNameFaceByRole(domain, face, role, naming id, body).
HRESULT NameFaceByRole(IUnknown* domain, int face, int role, int featureId, int body);
// FsAskProfileSide: the side point the host keeps with the profile.
HRESULT AskProfileSide(IUnknown* profile, tagGPosition* point);
// FsHoleFromTo: the limit pair (a from-to limit pair record: from kind,
// from record, to kind, to record) with the limit the shaft runs to, along
// the axis from the centre, left as its to limit; code the offset side
// code (44).
HRESULT HoleFromTo(const tagGPosition& centre, void* limits, const tagGUnitVector& axis, int* code);
// NmMarkForRenaming(face): the next name the face receives replaces its
// names from that name's feature.
HRESULT MarkForRenaming(int face);

}  // namespace pf
