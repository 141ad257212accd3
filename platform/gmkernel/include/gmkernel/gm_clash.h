// Entity-level clashes of two bodies and the coincidence of two faces: what
// a union needs to know to work only where the bodies meet.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Kinds of entity clash between a target and a tool body.
enum {
    GM_CLASH_faces_cross = 1,      // two faces meet along section curves
    GM_CLASH_on_face = 2,          // a vertex or edge of one lies on a face of the other
    GM_CLASH_faces_coincide = 3,   // two faces lie on one surface and may share area
    GM_CLASH_inside = 4,           // one body lies wholly inside the other (entities: the bodies)
    GM_CLASH_vertices_meet = 5,    // two vertices coincide
    GM_CLASH_on_edge = 6,          // a vertex or edge of one lies on an edge of the other
};

typedef struct GM_CLASH_entity_s {
    int type;                 // GM_CLASH_*
    GM_tag_t target_entity;   // face, edge or vertex of the target (the body for GM_CLASH_inside)
    GM_tag_t tool_entity;     // of the tool
} GM_CLASH_entity_t;

// Every place where the faces, edges and vertices of the tool meet those of
// the target, geometry closer than tolerance (>= 0, 0 for the kernel's own)
// counting as meeting; nothing is built and neither body changes. Bodies
// apart give no clash; one body inside the other without touching gives one
// GM_CLASH_inside. clashes (may be null) is kernel memory, freed with
// GM_MEMORY_free. GM_ERR_bad_argument for the same body twice or a bad
// tolerance, GM_ERR_bad_tag for tags that are not bodies.
int GM_BODY_clash_entities(GM_tag_t target, GM_tag_t tool, double tolerance, int* n_clashes,
                           GM_CLASH_entity_t** clashes);

enum {
    GM_FACE_coincident_same = 21880,      // one surface, same sense, shared area
    GM_FACE_coincident_opposite = 21881,  // one surface, opposite senses, shared area
};

// Whether two faces lie on one surface (within tolerance) and share area:
// *result is GM_FACE_coincident_same or _opposite (by the faces' outward
// normals), else 0. GM_ERR_bad_tag when either is not a face.
int GM_FACE_is_coincident(GM_tag_t a, GM_tag_t b, double tolerance, int* result);

}  // extern "C"
