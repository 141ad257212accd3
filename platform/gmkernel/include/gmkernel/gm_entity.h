// Entities, attribute definitions, attributes and parts (bodies with their
// attributes) of the kernel layer.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

int GM_ENTITY_ask_class(GM_tag_t entity, int* entity_class);
int GM_ENTITY_ask_partition(GM_tag_t entity, GM_tag_t* partition);
// Whether the tag names a live entity (never an error).
int GM_ENTITY_is(GM_tag_t entity, GM_logical_t* is_entity);
int GM_ENTITY_is_surf(GM_tag_t entity, GM_logical_t* is_surf);
// A small identifier that stays with a body or topological entity. A
// body's is unique in the session; a face's, edge's, vertex's (any
// topology's) is unique in its body, stays with the entity as long as its
// tag does, and is written and read back with the body (GM_PART_transmit,
// GM_PART_receive), so that GM_PART_find_entity_by_ident finds the entity in
// the body read back. Geometry attached to topology answers its tag, free
// geometry 0, other entities -1.
int GM_ENTITY_ask_identifier(GM_tag_t entity, int* identifier);
// A deep copy of a body (with its attributes), a curve, a surface, a point
// or a transform, in the entity's partition. The topology of a body's copy
// keeps the identifiers of its originals (the copy itself gets a new one).
int GM_ENTITY_copy(GM_tag_t entity, GM_tag_t* copy);
// Deletes bodies, free geometry, attributes and partitions' marks.
int GM_ENTITY_delete(int n_entities, const GM_tag_t* entities);
int GM_ENTITY_ask_attribs(GM_tag_t entity, GM_tag_t attdef, int* n_attribs, GM_tag_t** attribs);
int GM_ENTITY_ask_first_attrib(GM_tag_t entity, GM_tag_t attdef, GM_tag_t* attrib);
// Deletes the entity's attributes of one definition (attdef 0: all).
int GM_ENTITY_delete_attribs(GM_tag_t entity, GM_tag_t attdef, int* n_deleted);

// ---- attribute definitions ----
enum {
    GM_ATTDEF_field_int = 1,
    GM_ATTDEF_field_real = 2,
    GM_ATTDEF_field_string = 3,
    GM_ATTDEF_field_vector = 4,
};
enum {
    GM_ATTDEF_copy_always = 0,   // copies of the owner and split pieces carry it
    GM_ATTDEF_copy_on_copy = 1,  // copies carry it, split pieces do not
    GM_ATTDEF_copy_never = 2,    // stays with the original entity only
};
typedef struct GM_ATTDEF_sf_s {
    const char* name;            // unique in the session
    int copy_rule;               // GM_ATTDEF_copy_*
    int n_owner_classes;         // 0: any class
    const int* owner_classes;    // GM_CLASS_* tokens
    int n_fields;
    const int* field_types;      // GM_ATTDEF_field_*
} GM_ATTDEF_sf_t;

// Attribute definitions belong to the session: rollback leaves them alone.
int GM_ATTDEF_create(const GM_ATTDEF_sf_t* definition, GM_tag_t* attdef);
// attdef 0 when no definition has that name.
int GM_ATTDEF_find(const char* name, GM_tag_t* attdef);
int GM_ATTDEF_ask_name(GM_tag_t attdef, char** name);

// ---- attributes ----
// A status of GM_ATTRIB_create_empty that callers marking entities pass over
// (this layer does not answer it).
enum { GM_ATTRIB_status_passed_over = 5020 };
int GM_ATTRIB_create_empty(GM_tag_t owner, GM_tag_t attdef, GM_tag_t* attrib);
int GM_ATTRIB_ask_owner(GM_tag_t attrib, GM_tag_t* owner);
int GM_ATTRIB_ask_attdef(GM_tag_t attrib, GM_tag_t* attdef);
int GM_ATTRIB_set_ints(GM_tag_t attrib, int field, int n_values, const int* values);
int GM_ATTRIB_ask_ints(GM_tag_t attrib, int field, int* n_values, int** values);
int GM_ATTRIB_set_doubles(GM_tag_t attrib, int field, int n_values, const double* values);
int GM_ATTRIB_ask_doubles(GM_tag_t attrib, int field, int* n_values, double** values);
int GM_ATTRIB_set_string(GM_tag_t attrib, int field, const char* value);
int GM_ATTRIB_ask_string(GM_tag_t attrib, int field, char** value);
// Vectors are stored as triples of doubles.
int GM_ATTRIB_set_vectors(GM_tag_t attrib, int field, int n_values, const GM_vector_t* values);
int GM_ATTRIB_ask_vectors(GM_tag_t attrib, int field, int* n_values, GM_vector_t** values);

// ---- parts (a body with everything in it) ----
// All attributes of one definition on the body and its topology, in
// kernel order (body, regions, shells, faces, loops, fins, edges, vertices).
int GM_PART_ask_all_attribs(GM_tag_t part, GM_tag_t attdef, int* n_attribs, GM_tag_t** attribs);
int GM_PART_delete_attribs(GM_tag_t part, GM_tag_t attdef, int* n_deleted);
// The owners of the part's attributes of one definition, each once, in the
// order of GM_PART_ask_all_attribs.
int GM_PART_ask_attrib_owners(GM_tag_t part, GM_tag_t attdef, int* n_owners, GM_tag_t** owners);
// The topology of one class in the body (kernel order) that carries
// (with_attrib 1) or does not carry (0) an attribute of the definition.
int GM_TOPOL_ask_entities_by_attdef(GM_tag_t body, int entity_class, GM_logical_t with_attrib, GM_tag_t attdef,
                                    int* n_entities, GM_tag_t** entities);
// The part's entities of one class (body, region, shell, face, loop, fin,
// edge or vertex; kernel order, each once) that carry an attribute of one of
// the definitions whose field 0 holds ints starting with key. Answered from
// the partition's index of attributes for key >= 0, so it costs what it finds.
int GM_PART_ask_keyed_owners(GM_tag_t part, int n_attdefs, const GM_tag_t* attdefs, int key, int entity_class,
                             int* n_owners, GM_tag_t** owners);
// Attaches free geometry to a body so that it travels with it when the body
// is transmitted; the geometry keeps its tags.
int GM_PART_add_geoms(GM_tag_t part, int n_geoms, const GM_tag_t* geoms);
// The part (body) a curve belongs to: the body it was added to with
// GM_PART_add_geoms, or the body of the edge it is attached to; 0 for a
// free curve. GM_ERR_wrong_class for an entity that is not a curve.
int GM_CURVE_ask_part(GM_tag_t curve, GM_tag_t* part);

enum { GM_transmit_format_text = 18220 };
typedef struct GM_PART_transmit_o_s {
    int o_t_version;             // 2
    int transmit_format;         // GM_transmit_format_text (0 reads as text)
    GM_logical_t option1;        // accepted, not used
    int option2;                 // accepted, not used
    GM_logical_t option3;        // accepted, not used
} GM_PART_transmit_o_t;
// Writes the bodies to a text file at path: OCCT's BRep text followed by the
// layer's own data (attributes, edge directions, geometry added to the
// part). When the file name has no extension, ".kxt_txt" is added.
// options may be null.
int GM_PART_transmit(int n_parts, const GM_tag_t* parts, const char* path, const GM_PART_transmit_o_t* options);
// Reads bodies written by GM_PART_transmit into the current partition.
int GM_PART_receive(const char* path, int* n_parts, GM_tag_t** parts);
// Writes bodies as one STEP file (AP214, metres) that CAD viewers open. The
// file is created new: an existing file or a link at the path is refused
// (GM_ERR_bad_argument); a body that cannot be translated answers
// GM_ERR_general and leaves no file behind.
int GM_PART_export_step(int n_parts, const GM_tag_t* parts, const char* path);
// Writes a line drawing of the bodies as one SVG file, a diagnostic view for
// people: an isometric view (the eye above the front right corner, z up)
// with OCCT's exact hidden-line removal; visible edges and silhouettes are
// solid black paths (group "visible"), hidden ones dashed grey paths (group
// "hidden"), one path per edge, scaled to about 600 pixels. The file is
// created new like a STEP file: an existing file or a link at the path is
// refused (GM_ERR_bad_argument); a failed write leaves no file behind.
int GM_PART_export_svg(int n_parts, const GM_tag_t* parts, const char* path);

}  // extern "C"
