// Heavy operations of the kernel layer: booleans, sweeps and spins,
// imprints, sections and splitting, clean-up and checks, surface
// replacement and sewing.
//
// Conventions (as for every GM_* function): the return value is the kernel
// error code (GM_ERR_OK on success); arrays handed out are allocated with
// GM_MEMORY_alloc and freed by the caller with GM_MEMORY_free; records that
// own arrays have a *_r_f function that frees what they own and clears them.
//
// Identity through change: every operation that changes a body keeps the
// tags and attributes of the faces, edges and vertices that survive it (a
// face split in two keeps its tag on one piece; the other piece gets a new
// tag and copies of the attributes). Tool bodies consumed by a boolean are
// deleted; faces of a tool that end up in the result carry the tool face's
// attributes and are reported in the tracking record as derived from it.
// An operation that fails leaves its bodies exactly as they were.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// ---- statuses of the heavy operations -----------------------------------------

enum {
    GM_ERR_bool_accepted = 5072,      // boolean done, with a warning: a tool did
                                      // not meet the target (nothing to imprint
                                      // or cut, or a disjoint union); the
                                      // bodies are valid and count as success
    GM_ERR_bool_failed = 5059,        // the boolean could not be computed
                                      // (face-face intersection or building
                                      // failed); worth a retry without match data
    GM_ERR_bool_bad_result = 5060,    // the boolean computed a body that fails the validity
                                      // check, or a sheet cut would keep no piece; worth a retry
    GM_ERR_imprint_missed = 54,       // the curve does not meet the face(s)
    GM_ERR_curve_not_on_surf = 915,   // the curve does not lie on the face's surface
    GM_ERR_curve_in_use = 921,        // the curve belongs to an edge: imprint a copy
    GM_ERR_faces_do_not_meet = 1067,  // face sets to imprint do not touch
    GM_ERR_bad_body_type = 919,       // the operation needs another type of body
    GM_ERR_sew_failed = 1025,         // the sheets could not be sewn
    GM_ERR_sweep_failed = 1010,       // sweep or spin failed (degenerate profile or path)
    GM_ERR_replace_failed = 1030,     // faces could not be put onto the new surfaces
    GM_ERR_check_failed = 1040,       // the validity check itself could not run
};

// Boolean functions and sides.
enum {
    GM_boolean_intersect = 15901,
    GM_boolean_subtract = 15902,
    GM_boolean_unite = 15903,

    GM_boolean_select_exclude = 15905, // matched regions: drop the regions of the faces
    GM_boolean_select_include = 15906, // matched regions: keep the regions of the faces

    GM_boolean_keep_front = 18210,     // a sheet tool cuts a solid: keep the pieces on
                                       // the side the sheet's normal points to
    GM_boolean_keep_back = 18211,      // keep the pieces behind the sheet
    GM_boolean_keep_both = 18212,      // keep every piece

    GM_boolean_match_same = 18250,     // a tool entity copied from the target entity
    GM_boolean_match_same_repeated = 18251, // the same, where copied tags repeat
    GM_boolean_match_coincident = 18252, // a tool face lying on a target face's surface
    GM_boolean_match_style = 18253,    // a topology match of a common edge or vertex
    GM_boolean_relax_off = 21990,
    GM_boolean_relax_on = 21991,
    GM_boolean_region_token = 21001,

    GM_boolean_result_done = 21650,    // the boolean ran and gave its bodies
    GM_boolean_result_warning = 21651, // done, with a warning: a tool did not meet
                                       // the target (the call answers 5072)
    GM_boolean_result_none = 21652,    // nothing to do (empty tool list)
    GM_boolean_result_failed = 21653,  // failed; the report says why

    // report entry codes of a failed face boolean
    GM_boolean_report_general = 21600,
    GM_boolean_report_intersect = 21601,     // face-face intersection failed
    GM_boolean_report_build = 21602,         // the cells could not be built
    GM_boolean_report_invalid = 21603,       // the result fails the validity check
    GM_boolean_report_bad_input = 21604,     // faces of no body, or of two bodies on one side
    GM_boolean_report_not_connected = 21605, // faces not connected (callers read it; this
                                             // layer does not report it)
};

// The values callers put in the option records' fields that this layer
// reads but does not interpret (they keep the records' exact contents).
enum {
    GM_boolean_token_b = 21801,          // GM_boolean_o10_t / _o14_t token_b
    GM_boolean_token_b_tracked = 21800,  // token_b on the tracked face-boolean route
    GM_option_token_a = 22780,           // tokens[0], [1] of the boolean records; [0], [2] of imprints
    GM_option_token_b = 22790,           // tokens[1], [3] of the imprint record
    GM_option_token_c = 22832,           // tokens[2], [3] of the boolean records
    GM_option_token_d = 22922,           // tokens[4] of the boolean records
    GM_option_token_e = 23160,           // tokens[5] (version 10) or token_c (version 14)
    GM_section_token_a = 18202,          // GM_section_o_t token_a
    GM_section_token_b = 21811,          // GM_section_o_t token_b
};

// Kinds of track entries.
enum {
    GM_track_modified = 21501,   // the product is the original, changed
    GM_track_created = 21502,    // products are new and lie on the originals
                                 // (faces of a consumed tool in a boolean result)
    GM_track_split = 21503,      // the original became several products
    GM_track_merged = 21504,     // several originals became one product
    GM_track_deleted = 21505,    // the originals are gone
};

// Boolean option record, version 10: the form every body boolean takes.
// Field order as the callers fill it. topology_match may declare pairs of
// faces (target, tool) that lie on one surface (match type
// GM_boolean_match_coincident): the boolean then treats them as coincident
// within the largest of their tolerances instead of intersecting them.
struct GM_boolean_match_topol_s;
typedef struct GM_boolean_o10_s {
    int o_t_version;          // 10
    int function;             // GM_boolean_intersect / subtract / unite
    int reserved_int;         // 0
    struct GM_boolean_match_topol_s* topology_match;  // coincident faces, or null
    char check_result;        // 1: validate the result (failure: 5060)
    char flag_b, flag_c;      // not interpreted
    int side;                 // GM_boolean_keep_*: for a sheet tool of a subtract
    char selective;           // 1: edges that an imprint of these bodies on each
                              // other left are removed where they separate faces
                              // of one surface (the faces merge; not while
                              // software option 4204 is on); other edges stay
    char separate_pieces;     // 1: each connected piece of the result becomes
                              // a body of its own (the target keeps the first);
                              // 0: the pieces stay regions of the target
    int token_b;              // 21801
    double tolerance;         // 1e-5: geometry closer than this counts as touching
    double tolerance_b;       // 0.0
    char flag_d, flag_e, flag_f;
    int tokens[6];            // 22780, 22780, 22832, 22832, 22922, 23160
} GM_boolean_o10_t;
static_assert(sizeof(GM_boolean_o10_t) == 88, "boolean option record v10");

// Matched-region record, version 3: faces whose regions the boolean keeps
// (or drops).
typedef struct GM_boolean_match_region_s {
    int o_t_version;          // 3
    int selection;            // GM_boolean_select_include / exclude
    int n_faces;
    GM_tag_t* faces;
    int* tokens;              // GM_boolean_region_token once per face
    int reserved[2];
} GM_boolean_match_region_t;

// A topology match of one common edge or vertex pair of an imprint.
typedef struct GM_boolean_match_s {
    int o_t_version;          // 1
    GM_tag_t target;
    GM_tag_t tool;
    int match_type;           // GM_boolean_match_style
    double tolerance;         // 1e-8
} GM_boolean_match_t;
static_assert(sizeof(GM_boolean_match_t) == 24, "match record");

// Topology-match record, version 3.
typedef struct GM_boolean_match_topol_s {
    int o_t_version;          // 3
    int n_matches;            // common edge pairs (the array may hold vertex pairs after them)
    GM_boolean_match_t* matches;
    char flag;
    double tolerance;
    int relax;                // GM_boolean_relax_off / on
} GM_boolean_match_topol_t;

// Boolean option record, version 14: the face boolean with tracking.
typedef struct GM_boolean_o14_s {
    int o_t_version;          // 14
    int function;
    int reserved_int;
    GM_boolean_match_region_t* matched_region;
    GM_boolean_match_topol_t* topology_match;
    char flags[4];            // [3]: 1 when the target is no sheet-metal part
    int side;                 // 18212
    char check_result;        // 1: validate the result (failure: 5060). Edges
                              // left by an imprint of the bodies on each other
                              // are removed where they separate faces of one
                              // surface (not while software option 4204 is on)
    char flag_b;
    int token_b;              // 21801 (21800 on the tracked route)
    int unset;
    double tolerance;         // 1e-5
    double tolerance_b;
    char flag_c, flag_d;
    int tokens[5];            // 22780, 22780, 22832, 22832, 22922
    char flag_e;
    int token_c;              // 23160
    char flag_f;
} GM_boolean_o14_t;

// Tracking record of the heavy operations. The leading blocks are the common edges and vertices
// that an imprint of one body on another found (target entity k matches tool
// entity k); the track entries tell, for every entity an operation changed,
// where it came from.
typedef struct GM_track_entry_s {
    int track;                // GM_track_*
    int cls;                  // class of the products (or of the originals for a delete)
    int n_originals;
    GM_tag_t* originals;
    int n_products;
    GM_tag_t* products;
} GM_track_entry_t;

typedef struct GM_track_r_s {
    GM_tag_t* target_edges;
    int n_target_edges;
    GM_tag_t* tool_edges;
    int n_tool_edges;
    GM_tag_t* target_vertices;
    int n_target_vertices;
    GM_tag_t* tool_vertices;
    int n_tool_vertices;
    int n_entries;
    GM_track_entry_t* entries;
} GM_track_r_t;

// Frees what the record owns and clears it (a zeroed record is empty).
int GM_track_r_f(GM_track_r_t* record);
// The same, for the record an imprint filled.
int GM_imprint_r_f(GM_track_r_t* record);

// Boolean result record.
typedef struct GM_boolean_face_group_s {
    GM_tag_t* faces;
    int n_faces;
} GM_boolean_face_group_t;

typedef struct GM_boolean_report_s {
    int code;                 // body boolean: the kernel error of the failure
                              // (5059, 5060, ...); face boolean: GM_boolean_report_*
    GM_tag_t entity;          // an entity involved, or 0
} GM_boolean_report_t;

typedef struct GM_boolean_r_s {
    int status;               // GM_boolean_result_*
    int n_reports;
    int n_groups_a;           // face groups of the target's regions (face sets)
    GM_boolean_face_group_t* groups_a;
    int n_groups_b;           // face groups of the target outside the tool
    GM_boolean_face_group_t* groups_b;
    int n_groups_c;           // face groups of the tool's regions
    GM_boolean_face_group_t* groups_c;
    GM_boolean_report_t* reports;
    int reserved;
    GM_tag_t* entities;       // the edges the operation made
    int n_entities;
    int n_bodies;             // the resulting bodies (the target first)
    GM_tag_t* bodies;
} GM_boolean_r_t;

int GM_boolean_r_f(GM_boolean_r_t* record);

// ---- booleans -------------------------------------------------------------------

// The boolean of a target with tool bodies. options points at a version-10
// or version-14 option record (its first int says which; null: unite with
// defaults). The target keeps its tag (when it is used up, by a subtract
// that removes everything or an intersect that meets nothing, it is deleted
// and the result has no body); the tools are deleted. tracking and results
// may be null. The result code is GM_ERR_OK, GM_ERR_bool_accepted (see
// above; the bodies are the result) or a failure, after which the target and
// the tools are unchanged and results->status is GM_boolean_result_failed
// with the reasons in its report.
int GM_BODY_boolean(GM_tag_t target, int n_tools, const GM_tag_t* tools, const void* options,
                    GM_track_r_t* tracking, GM_boolean_r_t* results);

// Shorthands: the resulting bodies of a subtract or intersect (the target
// first, or none).
int GM_BODY_subtract_bodies(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_bodies,
                            GM_tag_t** bodies);
int GM_BODY_intersect_bodies(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_bodies,
                             GM_tag_t** bodies);
int GM_BODY_unite_bodies(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_bodies,
                         GM_tag_t** bodies);

// ---- face sets and the face boolean ---------------------------------------------

// The face sets of an imprinted target and tool: each body's faces grouped
// across every edge but the common ones (target_edges[k] on the target
// matches tool_edges[k] on the tool). results receives the tool's face sets
// (groups_a), the target's face sets inside the tool (groups_b), the
// target's other face sets (groups_c) and the common edges (entities: the
// n_edges target edges, then the n_edges tool edges). Nothing changes.
int GM_BODY_identify_facesets(GM_tag_t target, GM_tag_t tool, int n_edges, const GM_tag_t* target_edges,
                              const GM_tag_t* tool_edges, GM_boolean_r_t* results);

// The boolean of the body of the target faces with the body of the tool
// faces (each set within one body), under a version-14 (or version-10)
// option record. Target and tool are split into cells; a cell counts as
// chosen when the matched-region record has no faces, or when the cell's
// boundary holds a piece of one of its faces (15906; 15905: when it holds
// none). Unite keeps the target's cells and the chosen cells of the tool
// outside it; subtract removes the chosen cells of the tool inside the
// target; intersect keeps the chosen cells inside both. The tool is
// consumed; tracking and the result record as for GM_BODY_boolean. The
// answer is 0 whenever the record tells the outcome: results->status
// 21650 done, 21651 done with a warning (no chosen cell changed the
// target), 21653 failed with the report's codes (216xx; the bodies are as
// they were).
int GM_FACE_boolean(int n_targets, const GM_tag_t* targets, int n_tools, const GM_tag_t* tools, const void* options,
                    GM_track_r_t* tracking, GM_boolean_r_t* results);

// ---- sweeps and spins -------------------------------------------------------------

// Sweep record: what a sweep or spin made of its profile.
typedef struct GM_sweep_r_s {
    GM_tag_t start_cap;       // face at the profile's place (solid sweeps), or 0
    GM_tag_t end_cap;         // face at the far end, or 0
    int n_side_faces;
    GM_tag_t* side_faces;     // one per swept profile edge
    GM_tag_t* source_edges;   // the profile edge each side face was swept from
                              // (tags of the profile before the sweep)
    int n_lateral_edges;
    GM_tag_t* lateral_edges;  // edges swept from profile vertices
    GM_tag_t* source_vertices;// the profile vertex of each lateral edge
} GM_sweep_r_t;

int GM_sweep_r_f(GM_sweep_r_t* record);

// Sweeps a body in place along a vector: a wire body becomes a sheet, a sheet (or a
// closed planar wire, filled first) a solid; a path in the plane of a plane face is
// refused (GM_ERR_bad_argument, body unchanged). Keeps its tag; record may be null.
int GM_BODY_sweep(GM_tag_t body, GM_vector_t path, GM_sweep_r_t* record);
// Spins a body in place about an axis by an angle (radians; 2 pi or more: a
// full turn, which has no caps).
int GM_BODY_spin(GM_tag_t body, GM_axis1_t axis, double angle, GM_sweep_r_t* record);

// Fills a closed planar wire body in place into the planar sheet its loops
// bound, as a sweep fills it: a loop inside another is a hole of that
// loop's face, a loop inside a hole starts a face of its own. The body keeps
// its tag, its edges and vertices keep theirs. GM_ERR_bad_argument for an
// open wire or loops that bound no plane; GM_ERR_bad_body_type for a body
// that is not a wire.
int GM_BODY_fill_planar_wire(GM_tag_t body);

// Sweep of a profile wire along a path wire into a new sheet body. The
// option record is version 8 (the kernel's field order; its values are
// accepted and not interpreted: the profile keeps its attitude to the
// path's tangent along the path). The profile is placed where it is; the
// sweep runs from start_vertex (a vertex of the path; 0: the path's first
// end) to the path's other end; a closed path runs round from any of its
// vertices back to it. Neither wire changes.
enum {
    GM_sweep_status_done = 21580,   // the sheet was made
    GM_sweep_status_failed = 21581, // the sweep could not be built (the call answers 1010)
};
typedef struct GM_swept_body_r_s {
    int status;               // GM_sweep_status_*
    GM_tag_t body;            // the swept sheet, or 0
    GM_track_r_t tracking;    // GM_track_created (21502): each swept face (product)
                              // with the path edge it runs along (original)
} GM_swept_body_r_t;
int GM_swept_body_r_f(GM_swept_body_r_t* record);
int GM_BODY_make_swept_body(GM_tag_t profile, GM_tag_t path, GM_tag_t start_vertex, const void* options,
                            GM_swept_body_r_t* results);

// ---- the version-8 option record ---------------------------------------------------
// Given a GM_swept_body_o_t (o_t_version 8), GM_BODY_make_swept_body sweeps
// a one-face planar sheet into a solid from start_vertex along the path,
// the path's edges taken in chain order from that vertex. Tracking then
// runs from the profile: each profile edge to the side faces it swept
// (GM_track_created, class face), the profile face to both caps (products:
// start cap, end cap), each profile vertex to the lateral edges it swept
// (class edge). A wire profile is swept into a sheet as without a record.
// The outcome is in results->status; the call itself answers GM_ERR_OK
// whenever a status was given.
//
// Helical sweeps: a twist law of kind GM_sweep_law_twist makes the call
// sweep a profile sheet (one face) along a straight path into a solid by a
// screw motion about the path: the profile turns through angles[1] -
// angles[0] while its axial progress, as a fraction of the path's length,
// follows the quadratic Bezier of the three control values (a constant
// pitch: 0, 1/2, 1). The turn is right-handed about the path's direction
// when the angle grows with the progress. A linear scale law (values at
// the path's start and end vertices) scales the profile linearly in the
// axial progress about the end-scale point (with GM_sweep_end_scale_point).
// A profile that reaches the axis, or whose turns overlap (the profile meets
// itself a whole turn on by more than the tolerance), makes no body: the
// status is GM_sweep_status_self_intersect.
// The tracking records are GM_track_created: {profile edge, path edge} ->
// the side faces swept from the edge, and {profile face, path vertex} ->
// the cap at that end of the path.
enum {
    GM_sweep_align_normal = 21560,    // the profile keeps its attitude to the path's tangent
    GM_sweep_align_parallel = 21561,  // the profile keeps its attitude in space
    GM_sweep_path_token = 21520,
    GM_sweep_twist_token = 21832,     // 21830..21832
    GM_sweep_law_none = 21570,        // no law: scale 1, no twist
    GM_sweep_law_linear = 21571,      // linear between the law's two vertices
    GM_sweep_law_twist = 21573,       // a screw motion about a straight path
    GM_sweep_law_knots_uniform = 8500,
    GM_sweep_mode_helical_path = 22211,  // the path is the helix itself
    GM_sweep_mode_axis_path = 22213,     // the path is the axis, the twist law turns
    GM_sweep_end_scale_point = 22540,
    GM_sweep_end_scale_none = 22542,
    GM_sweep_status_bad_profile = 21582,   // the profile is no planar one-face sheet or single wire, or cannot be swept
    GM_sweep_status_bad_path = 21583,      // the path is no chain, or start_vertex no end of it
    GM_sweep_status_bad_law = 21587,       // a law that cannot be applied or followed
    GM_sweep_status_self_intersect = 21588, // the result would cross itself or fails the check
    GM_sweep_status_not_closed = 21589,    // the swept shell could not be closed into a solid
    GM_sweep_status_build_failed = 21590,  // the sweep could not follow the path
    GM_sweep_status_bad_options = 21592,   // the record is not one the layer reads
};

// A law member of the swept-body record (defaults: kind GM_sweep_law_none,
// 0, null, null, 0, 0, 1, false, null, 0, null, null, 8500, false, false).
typedef struct GM_sweep_law_s {
    int kind;                 // GM_sweep_law_*
    int n_values;             // a linear law: 2
    GM_tag_t* vertices;       // the path vertices the values belong to
    double* values;           // a linear law: scale factors, or twist angles in radians, at the vertices
    int member_a, member_b, member_c;  // twist law: 2, 3, 1
    char flag_a;
    double* controls;         // twist law: three axial-progress control values
    int n_angles;             // twist law: 2
    int* orders;              // twist law: {3, 3}
    double* angles;           // twist law: the turn angles at the start and end of the progress
    int knot_type;            // GM_sweep_law_knots_uniform
    char flag_b, flag_c;
} GM_sweep_law_t;

typedef struct GM_swept_body_o_s {
    int o_t_version;          // 8
    int alignment;            // GM_sweep_align_*
    int path_token;           // GM_sweep_path_token
    int twist_token;          // GM_sweep_twist_token
    GM_sweep_law_t twist;
    GM_sweep_law_t scale;
    int mode;                 // 22210..22213 (GM_sweep_mode_*)
    double tolerance;
    char flag_a, flag_b;      // 1, 1
    int end_scale;            // GM_sweep_end_scale_*
    double end_scale_point[3];
    int n_path_vertices;      // 0 or 1
    GM_tag_t* path_vertices;  // null
} GM_swept_body_o_t;

// The kernel defaults of the two records.
void GM_sweep_law_init(GM_sweep_law_t* law);
void GM_swept_body_o_init(GM_swept_body_o_t* options);

// Points along a curve over an interval, no chord farther than chordal from
// the curve (the angular and length tolerances are not used: 0). The points
// (GM_MEMORY_alloc) run from the interval's start to its end.
int GM_CURVE_output_vectors(int curve, const GM_interval_t* interval, double chordal, double angular, double length,
                            int* n_vectors, GM_vector_t** vectors);

// Sweeps a body in place along a direction between two limits (each a sheet
// body, a solid's face or a body whose faces are used): the tool runs from
// the from limit to the to limit, whatever side of them the body lies on.
// start_cap is the face on the from limit, end_cap the one on the to limit.
// An open wire becomes a sheet cut along the limits, without caps; its
// pieces between them are kept. limit_missed: 0, or 1 when the from limit
// does not cross the sweep, 2 when the to limit does not (the body is then
// unchanged and the answer is 1010).
int GM_BODY_sweep_between(GM_tag_t body, GM_vector_t direction, GM_tag_t from_limit, GM_tag_t to_limit,
                          GM_sweep_r_t* record, int* limit_missed);

// ---- imprints ---------------------------------------------------------------------

// Imprints a curve over an interval on a face: the face is split where the
// curve crosses it (one piece keeps the face's tag). The curve entity is
// consumed (deleted) on success. new_edges may be null. 54 when the curve
// does not meet the face, 915 when it does not lie on its surface, 921 when
// the curve belongs to an edge.
int GM_FACE_imprint_curve(GM_tag_t face, GM_tag_t curve, GM_interval_t interval, int* n_new_edges,
                          GM_tag_t** new_edges);
// The same on a whole body; on a wire or minimum body (or an empty one) the
// curve's piece is added as a wire edge.
int GM_BODY_imprint_curve(GM_tag_t body, GM_tag_t curve, GM_interval_t interval, int* n_new_edges,
                          GM_tag_t** new_edges);

// Imprint option record, version 3.
typedef struct GM_imprint_o_s {
    int o_t_version;          // 3
    char flag_a, flag_b, flag_c; // not interpreted: both sides are always imprinted
    int reserved;
    int tokens[4];            // 22780, 22790, 22780, 22790
} GM_imprint_o_t;

// Imprints two sets of faces on each other (each set within one body);
// tracking receives the common edges and vertices (target k matches tool k).
// 1067 when the sets do not meet.
int GM_FACE_imprint_faces(int n_targets, const GM_tag_t* targets, int n_tools, const GM_tag_t* tools,
                          const GM_imprint_o_t* options, GM_track_r_t* tracking);
// Imprints two bodies on each other; 5072 when they do not meet.
int GM_BODY_imprint_body(GM_tag_t target, GM_tag_t tool, const GM_imprint_o_t* options,
                         GM_track_r_t* tracking);

// ---- sections and splitting -----------------------------------------------------

// Section result: the pieces on either side of the surface (front: the side
// its normal points to).
typedef struct GM_section_r_s {
    int n_front;
    GM_tag_t* front;
    int n_back;
    GM_tag_t* back;
} GM_section_r_t;
int GM_section_r_f(GM_section_r_t* record);

// Section option record, version 4 (its values are not interpreted).
typedef struct GM_section_o_s {
    int o_t_version;          // 4
    int token_a;              // 18202
    int reserved;
    char flag_a, flag_b, flag_c;
    int token_b;              // 21811
    double tolerance;         // 1e-5
    double tolerance_b;
    char flag_d, flag_e;
} GM_section_o_t;

// Cuts a body with a surface (a plane: all of it; another surface: as far as
// it reaches). The body lives on as the first front piece (or the first
// piece when none lies in front); every other piece is a new body carrying
// the attributes of the faces it was cut from. options may be null.
int GM_BODY_section_with_surf(GM_tag_t body, GM_tag_t surface, const GM_section_o_t* options,
                              GM_section_r_t* result);

// Splits a body into one body per connected piece (solid, shell or wire).
// The first piece stays the body itself (its entities keep their tags); the
// others are new bodies whose entities carry the attributes of the entities
// they were.
int GM_BODY_make_manifold_bodies(GM_tag_t body, int* n_bodies, GM_tag_t** bodies);

// Puts the pieces of the bodies into the region's body as further regions
// (no boolean: they are assumed apart). The bodies are consumed.
int GM_REGION_combine_bodies(GM_tag_t region, int n_bodies, const GM_tag_t* bodies);

// Clash option record and result.
typedef struct GM_TOPOL_clash_o_s {
    int o_t_version;          // 2
    int reserved[7];
} GM_TOPOL_clash_o_t;

enum {
    GM_TOPOL_clash_containment = 1,    // the first body lies wholly inside the second
    GM_TOPOL_clash_touch = 2,          // they touch without sharing volume
    GM_TOPOL_clash_interference = 3,   // they share volume
};

typedef struct GM_TOPOL_clash_s {
    int type;                 // GM_TOPOL_clash_*
    GM_tag_t topol_a;         // the first body (or entity) involved
    GM_tag_t topol_b;
} GM_TOPOL_clash_t;

// Finds the clashes between the entities (bodies) of a and those of b.
// Transforms (one per entity, or null) are not supported and must be null.
int GM_TOPOL_clash(int n_a, const GM_tag_t* a, const GM_tag_t* transforms_a, int n_b, const GM_tag_t* b,
                   const GM_tag_t* transforms_b, const GM_TOPOL_clash_o_t* options, int* n_clashes,
                   GM_TOPOL_clash_t** clashes);

// A cheap verdict on how the solid body a meets the solid body b, given only
// where the bodies' boxes or a ball about a's centre of volume settle it far
// beyond rounding; it never contradicts GM_TOPOL_clash of a against b.
enum {
    GM_TOPOL_clash_verdict_undecided = 0,   // only GM_TOPOL_clash can tell
    GM_TOPOL_clash_verdict_apart = 1,       // boxes apart: no clash at all
    GM_TOPOL_clash_verdict_shared = 2,      // a ball lies in both: interference or containment
    GM_TOPOL_clash_verdict_sticks_out = 3,  // a ball lies in a outside b: no containment
    // (verdicts, not GM_TOPOL_clash types: the numbers mean other things)
};
int GM_TOPOL_decide_clash(GM_tag_t a, GM_tag_t b, int* verdict);

// ---- clean-up and checks --------------------------------------------------------

// Merges faces that lie on the same surface and edges that lie on the same
// curve (across an edge or vertex that separates nothing); while software
// option 4204 is on, faces on a common plane stay apart. The body (or the
// owning body of a face, edge or vertex given) keeps its tag; the merged
// entity keeps the tag of one of the originals.
int GM_TOPOL_delete_redundant(GM_tag_t topol);

typedef struct GM_check_fault_s {
    int state;                // GM_check_*
    GM_tag_t entity;          // the faulty entity (or the body)
} GM_check_fault_t;

enum {
    GM_check_ok = 0,
    GM_check_bad_face = 21100,
    GM_check_bad_edge = 21101,
    GM_check_bad_vertex = 21102,
    GM_check_bad_loop = 21103,
    GM_check_bad_shell = 21104,
    GM_check_bad_geometry = 21105,
    GM_check_self_intersecting = 21106,
    GM_check_bad_body = 21107,
};

// Checks a body; the faults are handed out (none: a valid body).
int GM_BODY_check(GM_tag_t body, int* n_faults, GM_check_fault_t** faults);

// Whether faces of the body cross or touch one another anywhere but along
// the edges and vertices they share (*found 1), a fault the validity check of
// GM_BODY_check does not look for.
int GM_BODY_find_self_interference(GM_tag_t body, GM_logical_t* found);

// Replaces geometry of the body's faces and edges by simpler forms where it
// is one (planes, cylinders, cones, spheres, tori, lines, circles). Tags stay.
int GM_BODY_simplify_geom(GM_tag_t body);

// ---- surface replacement ----------------------------------------------------------

enum {
    GM_replace_done = 21450,
    GM_replace_done_changed = 21451,  // neighbours had to change as well
    GM_replace_failed = 21452,
};

typedef struct GM_replace_r_s {
    int status;               // GM_replace_*
} GM_replace_r_t;

// The report of the local operations (surface replacement, offsets): the
// same record; 21450 and 21451 are success.
typedef GM_replace_r_t GM_TOPOL_local_r_t;
// Clears the record (it owns nothing).
int GM_TOPOL_local_r_f(GM_TOPOL_local_r_t* report);

// Offsets the faces of a body by a distance along their normals (a sheet
// moves, a solid grows or shrinks). The faces keep their tags. tolerance: the
// accuracy asked of the offset surfaces; options (an offset option record)
// are not interpreted. report->status: 21450 done, 21452 failed (the body is
// then unchanged and the answer is 1010).
int GM_BODY_offset_2(GM_tag_t body, double distance, double tolerance, const void* options, GM_track_r_t* tracking,
                     GM_TOPOL_local_r_t* report);
// Every face of the body offset along its normal, neighbours extended or
// trimmed; faces keep their tags and attributes. Each image is checked
// against its source (samples moved by the distance along the source's
// normal lie on the image, whose normal points the same way, and stay the
// distance from the source's surface), so an offset past a radius or one
// that collapses a face fails (1010) with the body unchanged. The check
// flag is accepted; the check is always made.
int GM_BODY_offset(GM_tag_t body, double distance, double tolerance, GM_logical_t check);

// Thickens a sheet body into a solid in place: the solid lies between the
// sheet moved by `front` along its face normals and the sheet moved by
// `back` against them (front + back > 0; front >= 0, back >= 0). The body
// keeps its tag. With front 0 the sheet's faces stay as one cap and its
// edges stay edges of the solid, with their tags and attributes; with a
// front distance the faces and edges move to the front cap and keep their
// tags there. Each new face is handed out (n_faces, faces; GM_MEMORY_free)
// with its origin: the sheet edge a side face grew from, the sheet face an
// offset cap lies over. options is accepted and not interpreted.
// GM_ERR_bad_argument for bad distances, GM_ERR_bad_body_type for a body
// that is no sheet, 1010 when the solid cannot be built (also for a sheet
// whose faces meet at a crease: only smooth sheets are thickened).
int GM_BODY_thicken(GM_tag_t body, double front, double back, double tolerance, const void* options,
                    int* n_faces, GM_tag_t** origins, GM_tag_t** faces);

// Option record of the surface replacement, version 6, in the kernel's
// field order. Edges given here take the new curves and vertices the new
// positions (the caller maps a face's boundary onto the new surface, as a
// sheet's laminar edges cannot be found from neighbours); the tolerances
// are those of the new geometry.
enum {
    GM_replace_check_token = 22660,
    GM_replace_token_a = 22300,
    GM_replace_token_b = 22651,
    GM_replace_token_c = 22731,
    GM_replace_token_d = 23280,
};
typedef struct GM_FACE_replace_surfs_o_s {
    int o_t_version;              // 6
    int check_fa_fa;              // GM_check_fa_fa_yes_c
    int n_edges;
    const GM_tag_t* edges;
    const GM_tag_t* curves;       // one per edge
    const double* edge_tolerances;
    int check_token;              // 22660
    int n_vertices;
    const GM_tag_t* vertices;
    const GM_vector_t* positions; // one per vertex
    const double* vertex_tolerances;
    int reserved[6];
    int token_a, token_b, token_c, token_d;  // 22300, 22651, 22731, 23280
} GM_FACE_replace_surfs_o_t;

// Gives each face its new surface (senses: 1 same sense as the surface, 0
// reversed) and recomputes the edges with the neighbouring faces. The faces
// keep their tags. options may be null, or a GM_FACE_replace_surfs_o_t.
// With edge or vertex data in the record, or on a sheet body, the faces,
// edges and vertices are given their new geometry in place (edges and
// vertices not listed keep theirs; their curves are laid on the new
// surfaces) and the result must pass the body check; without, on a solid,
// the neighbours are extended or trimmed to meet the new surfaces. On a
// solid a surface that cannot take a face's place with the face's outward
// side kept (square to it or against it where the face's middle meets it)
// is refused with GM_ERR_bad_argument; a change the neighbours cannot reach
// (nothing but a helper shape would close the body) fails with
// GM_ERR_replace_failed.
int GM_FACE_replace_surfs(int n_faces, const GM_tag_t* faces, const GM_tag_t* surfaces, const char* senses,
                          double tolerance, const void* options, GM_track_r_t* tracking,
                          GM_replace_r_t* results);
// Gives the faces the surface of the sheet body's faces (the sheet is left
// as it is), each face keeping its outward side whichever way the sheet was
// drawn. Every face of the sheet must lie on one surface; a sheet of several
// surfaces is refused with GM_ERR_bad_argument.
int GM_FACE_replace_with_sheet(int n_faces, const GM_tag_t* faces, GM_tag_t sheet, const void* options,
                               GM_track_r_t* tracking, GM_replace_r_t* results);

// ---- sewing -----------------------------------------------------------------------

// Sews sheet bodies along their open edges within the gap; the result is the
// first body (a solid when the sewn shell closes), whose faces keep their
// tags. The other bodies are consumed; their faces and edges carry their
// attributes into the result. Every body joins the result (n_unsewn answers 0).
int GM_BODY_sew_bodies(int n_bodies, const GM_tag_t* bodies, double gap, GM_tag_t* sewn, int* n_unsewn,
                       GM_tag_t** unsewn);
// Sews sheet bodies along their open edges within the gap into one body per
// connected set of faces (a shell, or a face that joined nothing); a set
// whose shell closes becomes a solid. The first body takes the set holding
// the first body's first face and keeps its tag; the other sets become new
// bodies. Faces keep their tags and attributes; the inputs are consumed.
// bodies_out (GM_MEMORY_free) lists the results, the first body first.
// Solids, bodies without faces and bodies of other partitions are refused
// with nothing changed.
int GM_BODY_sew_connected(int n_bodies, const GM_tag_t* bodies, double gap, int* n_out, GM_tag_t** bodies_out);


// ---- multi-profile sweep options ------------------------------------------------------

// A guide of the sweep of several profiles: for each profile, the vertex
// where the guide meets it.
enum { GM_SWEEP_guide_token = 23260 };
typedef struct GM_BODY_sweep_guide_s {
    GM_tag_t* vertices;               // one per profile, in profile order
    int n_vertices;                   // the number of profiles
    int token;                        // GM_SWEEP_guide_token
    int reserved[4];
} GM_BODY_sweep_guide_t;

// Option record (version 6) of the kernel's sweep of several profiles along
// paths, in the kernel's field order (native pointers; the reserved fields
// stay zero). The loft code fills it; the sweep reads it.
typedef struct GM_BODY_sweep_o6_s {
    int o_t_version;                  // 6
    int alignment;                    // 21560 .. 21563
    int path_kind;                    // 21520
    int twist;                        // 21830 .. 21832
    int n_path_vertices;              // interior path vertices
    const GM_tag_t* path_vertices;
    int n_vertex_matches;             // profile vertex matches (as the loft's)
    const struct GM_BODY_vertex_match_s* vertex_matches;
    GM_sweep_law_t twist_law;         // kind 21570 (none) or 21571: degrees at the path's two ends
    GM_sweep_law_t scale_law;         // kind 21570 (none) or 21571: factors at the path's two ends
    int output_kind;                  // 22542
    int output_reserved[7];
    double tolerance;                 // 1e-5
    unsigned char simplify;               // 1
    unsigned char repair;                 // 1
    unsigned char open_ends;              // 1: closed profiles sweep an open sheet, no caps (set by the loft call)
    unsigned char have_direction;         // 1 when direction holds the fixed direction
    GM_vector_t direction;
    int scale;                        // 23150, 23151
    int n_guides;                     // set by the loft call
    const GM_tag_t* guides;           // guide wire bodies
    const GM_BODY_sweep_guide_t* guide_records;  // one per guide
    int update;                       // 23250
    int profile_law;                  // 23290
} GM_BODY_sweep_o6_t;

// ---- loft through profiles ---------------------------------------------------------

// The vertex matches of a loft: one match per pair of consecutive profiles;
// a match names the profile body and pairs (vertex of this profile, the
// vertex of the next profile that joins it). The arrays are kernel memory.
typedef struct GM_BODY_vertex_match_s {
    GM_tag_t body;
    int n_pairs;
    GM_tag_t* pairs;  // 2 * n_pairs tags
} GM_BODY_vertex_match_t;

typedef struct GM_BODY_vertex_matches_s {
    int n_matches;
    GM_BODY_vertex_match_t* matches;
} GM_BODY_vertex_matches_t;

enum {
    GM_LOFT_periodic_no = 18020,
    GM_LOFT_periodic_yes = 18021,
    GM_LOFT_clamp_default = 21531,
    GM_LOFT_clamp_alternative = 21532,  // (condition 171) built as 21531: no other meaning is defined
    GM_LOFT_derivative_none = 21540,
    GM_LOFT_derivative_vectors = 21541,
    GM_LOFT_derivative_faces = 21542,
    GM_LOFT_derivative_plane_normal = 21543,
    GM_LOFT_guide_method = 21520,
    GM_LOFT_guide_method_old = 21521,
    GM_LOFT_surface_unisurf = 21830,
    GM_LOFT_surface_default = 21831,
    GM_LOFT_update_default = 23020,
    GM_LOFT_update_tracked = 23021,     // loft-based surfaces from their version 27

    // Statuses of the loft.
    GM_LOFT_ok = 21550,
    GM_LOFT_failed = 21551,            // OCCT could not build the lateral surface
    GM_LOFT_unsupported = 21552,       // a constraint this layer does not build
    GM_LOFT_bad_profile = 21553,       // a profile is not one chain (or a point inside)
    GM_LOFT_invalid_result = 21554,    // the result fails the validity check
    GM_LOFT_bad_matches = 21555,       // matches inconsistent, crossing or off the profiles
    GM_LOFT_match_counts = 21556,      // matched vertices enclose unequal edge counts
    GM_LOFT_caps_failed = 21557,       // the end faces could not be sewn to the sides
    GM_LOFT_self_intersect = 21588,    // the lofted faces cross or touch each other (the sweeps' status)
    GM_LOFT_track_lateral = 21506,     // tracking kind: a lateral face (originals: edges)
    GM_LOFT_track_cap = 21507,         // tracking kind: a cap face (original: the face)
    GM_LOFT_track_edge = 21508,        // tracking kind: a lateral edge (originals: profile vertices)
};

// One end of the loft: its clamp and derivative conditions. vectors hold
// one derivative per profile vertex (21541) or the plane normal (21543);
// faces and edges the tangent faces along the profile edges (21542);
// magnitudes one per vertex. Derivative vectors (21541) either come one per
// profile vertex in walk order (vertices null), or one per entry of
// vertices, the profile vertex each vector and magnitude belongs to: a
// profile vertex that is not listed is left free (its pole row is
// interpolated without a derivative, as if the end had no condition there;
// the rows between it and a held vertex take the held vertex's derivative).
// A derivative vector (21541) times its magnitude
// is per unit of the end span's parameter (0 at the end profile, 1 at its
// neighbour): as long as the gap between them, the loft leaves the profile
// at the speed of a straight column. A tangent-face or plane-normal
// direction times its magnitude is per unit of length: magnitude 1 is that
// same speed.
typedef struct GM_BODY_loft_end_s {
    int clamp;                     // GM_LOFT_clamp_*
    int derivative;                // GM_LOFT_derivative_*
    int n_vectors;
    const GM_vector_t* vectors;
    int n_magnitudes;
    const double* magnitudes;
    int n_faces;
    const GM_tag_t* faces;
    const GM_tag_t* edges;
    const GM_tag_t* vertices;      // 21541: the profile vertex of each vector (null: all, in walk order)
    double reserved[4];
} GM_BODY_loft_end_t;

// One guide clamp record of the loft: tangency to faces along a guide. Per
// entry a face, the guide edge that runs along it and a magnitude (1: the
// cross derivative as long as the local column's width).
typedef struct GM_BODY_loft_guide_clamp_s {
    int clamp;                     // GM_LOFT_clamp_*
    int derivative;                // GM_LOFT_derivative_none or _faces
    int reserved_1[6];
    int n_entries;
    const GM_tag_t* faces;
    const GM_tag_t* edges;         // edges of the guide wire
    int reserved_2;
    const double* magnitudes;
    int reserved_3[3];
    double reserved_4[4];
} GM_BODY_loft_guide_clamp_t;

// Option record of the loft through profiles, in the kernel's field order
// (native pointers).
typedef struct GM_BODY_make_lofted_body_o_s {
    int o_t_version;               // 15
    int periodic;                  // GM_LOFT_periodic_*
    GM_BODY_loft_end_t start;
    GM_BODY_loft_end_t end;
    int n_guides;
    const GM_tag_t* guides;        // guide wire bodies
    int guide_method;              // 21520 (21521)
    int surface_kind;              // 21830, 21831
    GM_BODY_vertex_matches_t vertex_matches;
    int reserved;
    int n_clamps;                  // guide clamp records
    const GM_BODY_loft_guide_clamp_t* clamps;
    const int* clamp_guides;       // per record, the index of its guide
    double tolerance;              // 1e-5 (1e-6 from feature version 5)
    unsigned char tolerance_given;
    int version_token_1;           // 22520 .. 22523
    int version_token_2;           // 22770, 22771
    unsigned char flag_1;
    int update;                    // 23020, 23021
    unsigned char flag_2;
    unsigned char flag_3;
} GM_BODY_make_lofted_body_o_t;

// One tracking record of a loft or sweep: where product entities came from.
typedef struct GM_BODY_tracking_s {
    int track;                     // GM_LOFT_track_*
    int n_sources;
    GM_tag_t* sources;
    int n_products;
    GM_tag_t* products;
} GM_BODY_tracking_t;

// Result record of the loft.
typedef struct GM_BODY_make_lofted_body_r_s {
    int status;                    // GM_LOFT_ok or a failure status
    int failure_entity;            // an entity that explains a failure, or 0
    GM_tag_t body;                 // the lofted body (0 on failure)
    int n_tracks;
    GM_BODY_tracking_t* tracks;    // kernel memory
    int reserved[3];
} GM_BODY_make_lofted_body_r_t;

// Lofts through n profile bodies (wire bodies; sheet bodies, whose faces cap
// an end; minimum bodies for a point at either end), each taken from its
// start vertex (0: its own first vertex). The profiles are left as they
// are; the result is a new body: a solid when both ends are capped or
// points, else a sheet. Answers a kernel error for bad arguments; otherwise
// GM_ERR_OK with results->status saying whether the loft was made.
// Tracking: one record per lateral face (originals: the profile edges of
// its column), per cap face (original: the profile face) and per lateral
// edge (GM_LOFT_track_edge; originals: the profile vertices it runs through).
int GM_BODY_make_lofted_body(int n_profiles, const GM_tag_t* profiles, const GM_tag_t* start_vertices,
                             const GM_BODY_make_lofted_body_o_t* options, GM_BODY_make_lofted_body_r_t* results);
// Frees the tracking arrays of the result record and clears them (the body stays).
int GM_BODY_make_lofted_body_r_f(GM_BODY_make_lofted_body_r_t* results);

// ---- sweep of several profiles along a path ---------------------------------------

// Statuses of GM_BODY_make_swept_body_2.
enum {
    GM_SWEEP2_ok = 21580,
    GM_SWEEP2_failed = 21581,          // OCCT stopped with an exception
    GM_SWEEP2_bad_profile = 21582,     // a profile is no single chain, or a point
    GM_SWEEP2_bad_path = 21583,        // the path is no chain, a path vertex is not on it
    GM_SWEEP2_bad_guide = 21584,       // a guide is no chain or misses its profile vertices
    GM_SWEEP2_too_many_guides = 21585, // no longer answered: the sweep follows any number of guides
    GM_SWEEP2_invalid_result = 21586,  // the result fails the validity check
    GM_SWEEP2_bad_matches = 21587,     // matches inconsistent, crossing or off the profiles
    GM_SWEEP2_match_counts = 21588,    // matched profiles of unequal edge counts
    GM_SWEEP2_not_closed = 21589,      // closed profiles whose sweep does not close into a solid
    GM_SWEEP2_build_failed = 21590,    // the sweep could not follow the path
    GM_SWEEP2_bad_options = 21592,     // the record is not one the sweep reads
};

// Result record of the sweep of several profiles (kernel memory in the arrays).
typedef struct GM_BODY_make_swept_body_2_r_s {
    int status;                    // GM_SWEEP2_*
    int n_fault_entities;
    GM_tag_t* fault_entities;      // entities that explain a failure
    GM_tag_t body;                 // the swept body (0 on failure)
    int n_tracks;
    GM_BODY_tracking_t* tracks;    // as the loft's: lateral faces, caps, lateral edges
    int reserved[3];
} GM_BODY_make_swept_body_2_r_t;

// Sweeps n profiles (wire bodies, or one-face sheets whose boundary is
// swept and whose faces become the caps) along the path wire, each placed
// at its path vertex (path_vertices[i], a vertex of the path), under a
// version-6 record: interior path vertices, vertex matches (each profile's
// walk follows the one before it), at most one guide besides the path itself
// (GM_BODY_sweep_guide_t: for every profile a vertex of the profile on the
// guide, or of the guide on a vertex of the profile; the path given as a
// guide lists its points on the profiles' planes) and the alignment token.
// Closed profiles give a solid, open ones a sheet. Nothing given changes;
// the result is a new body. Answers a kernel error for bad arguments, else
// GM_ERR_OK with results->status. Tracking: a lateral face from the profile
// edges of its column, a cap from the profile's face (its edges for a wire
// profile), a lateral edge from the profile vertices of its column.
// Laws (one profile, no guide): a scale law of kind GM_sweep_law_linear
// scales the profile about the path by the factors at its two vertices (the
// path's ends), linearly in the arc length between them; a twist law of that
// kind turns the profile about the path's tangent by the angles (radians,
// right-handed about the sweep direction) at its two vertices, linearly in
// the arc length, from the frame the alignment would keep (21560, or the
// given direction). A law the sweep cannot follow, or one given with several
// profiles or a guide, is GM_SWEEP2_bad_options.
int GM_BODY_make_swept_body_2(int n_profiles, const GM_tag_t* profiles, GM_tag_t path, const GM_tag_t* path_vertices,
                              const GM_BODY_sweep_o6_t* options, GM_BODY_make_swept_body_2_r_t* results);
// Frees the fault and tracking arrays of the result record (the body stays).
int GM_BODY_make_swept_body_2_r_f(GM_BODY_make_swept_body_2_r_t* results);

}  // extern "C"

// ---- blends ------------------------------------------------------------------------
//
// A blend is set on edges first (a pending blend definition kept with the
// edge: rollback marks restore it and it dies with the edge) and made into
// faces later, for every pending blend of a body at once, by
// GM_BODY_fix_blends.

extern "C" {

enum {
    GM_blend_type_none_c = 18400,
    GM_blend_type_constant_c = 18401,
    GM_blend_type_variable_c = 18402,
    GM_blend_type_chamfer_c = 18403,

    GM_blend_propagate_no_c = 18410,   // exactly the given edges
    GM_blend_propagate_yes_c = 18411,  // the whole smooth chain of each edge
    GM_blend_vary_unset_c = 18420,
    GM_blend_vary_linear_c = 18421,
    GM_blend_render_rib_no_c = 18430,
    GM_blend_ov_smooth_no_c = 18440,
    GM_blend_ov_smooth_diff_c = 18441,
    GM_blend_ov_smooth_any_c = 18442,
    GM_blend_ov_cliff_no_c = 18450,
    GM_blend_ov_cliff_unset_c = 18451,
    GM_blend_ov_cliff_any_c = 18452,
    GM_blend_ov_cliff_end_no_c = 18460,
    GM_blend_ov_cliff_end_yes_c = 18461,
    GM_blend_ov_notch_yes_c = 18471,
    GM_blend_variable_points_c = 22850,  // token of the variable option record

    GM_blend_transfer_topol_no_c = 21770,
    GM_blend_transfer_topol_yes_c = 21771,
    GM_blend_edge_update_0_c = 22190,
    GM_blend_edge_update_1_c = 22191,
    GM_blend_edge_update_default_c = 22192,
    GM_blend_edge_update_3_c = 22193,
    GM_blend_edge_update_4_c = 22194,
    GM_blend_edge_update_5_c = 22195,

    // Faults of GM_BODY_fix_blends (the body is left as it was).
    GM_blend_fault_none_c = 18391,
    GM_blend_fault_unknown_c = 18392,        // the blend could not be built
    GM_blend_fault_too_large_c = 18393,      // the radius does not fit the faces
    GM_blend_fault_partial_chain_c = 18394,  // a smooth chain is blended only in part
                                             // (entity: the first edge left out)
    GM_blend_fault_setback_c = 18395,        // a setback the corner cannot honour
    GM_blend_fault_radius_jump_c = 18396,    // radii of one chain disagree at a vertex
    GM_blend_fault_invalid_c = 18397,        // the result fails the validity check
    GM_blend_fault_no_edge_c = 18398,        // a definition on an edge without two faces
};

// The blend options copied into the blend-setting records (48 bytes).
typedef struct GM_blend_options_s {
    int propagate;            // GM_blend_propagate_*
    int vary;                 // GM_blend_vary_*
    int render_rib;
    int draw_fix;             // logical in a 32-bit slot
    int ov_smooth;
    int ov_cliff;
    int ov_cliff_end;
    int ov_notch;
    double tolerance;
    double reserved;
} GM_blend_options_t;

typedef struct GM_EDGE_set_blend_constant_o_s {
    int o_t_version;          // 1
    GM_blend_options_t blend;
} GM_EDGE_set_blend_constant_o_t;

typedef struct GM_EDGE_set_blend_variable_o_s {
    int o_t_version;          // 2
    GM_blend_options_t blend;
    int token;                // GM_blend_variable_points_c
    int reserved;
} GM_EDGE_set_blend_variable_o_t;

// Sets a constant blend of the radius on the edges (with propagation
// GM_blend_propagate_yes_c on every edge of their smooth chains). The edges
// that received the definition are handed out. GM_ERR_bad_argument for a
// radius that is not finite and positive or an edge without two faces.
int GM_EDGE_set_blend_constant(int n_edges, const GM_tag_t* edges, double radius,
                               const GM_EDGE_set_blend_constant_o_t* options, int* n_blend_edges,
                               GM_tag_t** blend_edges);
// Sets a variable blend on one edge through n points (radius at a position;
// radii2 must equal radii, params are not read): the radius varies linearly
// with arc length between the points along the edge's chain.
int GM_EDGE_set_blend_variable(GM_tag_t edge, int n_points, const double* radii, const double* radii2,
                               const double* params, const GM_vector_t* positions,
                               const GM_EDGE_set_blend_variable_o_t* options, int* n_blend_edges,
                               GM_tag_t** blend_edges);
// The type of the pending blend of an edge (GM_blend_type_none_c: none); the
// options it was set with when asked for and a blend is set.
int GM_EDGE_ask_blend(GM_tag_t edge, int* type, GM_blend_options_t* options);
int GM_EDGE_remove_blend(GM_tag_t edge);

// ---- chamfers: a pending definition like a blend's, made by GM_BODY_fix_blends ----

typedef struct GM_EDGE_set_blend_chamfer_o_s {
    int o_t_version;          // 1
    int reserved;             // 0
    GM_blend_options_t blend;
} GM_EDGE_set_blend_chamfer_o_t;

// Sets a chamfer on the edges with two ranges, signed offsets of the
// chamfer's spine from the faces: the spine lies range_1 from the other face
// and range_2 from the face of the edge's positive fin, and the chamfer's
// boundaries are the feet of the spine on the two faces (on perpendicular
// planes the ranges are the setbacks on the positive-fin face and on the
// other face). faces must be null (no face sets). The edges that received
// the definition are handed out; GM_ERR_bad_argument for ranges that are not
// finite, both zero, or an edge without two faces. A body carrying chamfers
// is fixed by a chamfer pass of GM_BODY_fix_blends, whose outputs are those
// of a round; rounds and chamfers pending on one body at once are a fault.
int GM_EDGE_set_blend_chamfer(int n_edges, const GM_tag_t* edges, double range_1, double range_2,
                              const GM_tag_t* faces, const GM_EDGE_set_blend_chamfer_o_t* options,
                              int* n_blend_edges, GM_tag_t** blend_edges);

// ---- face-face blends ----------------------------------------------------------------

enum {
    GM_blend_trim_to_faces_c = 17401,  // the walls keep their pieces beyond the blend
    GM_blend_trim_to_walls_c = 17402,  // the walls are cut back to the blend
    GM_blend_walls_attach_c = 17404,   // the blend is sewn to the walls
    GM_blend_walls_detach_c = 18480,

    GM_blend_xsection_circular_c = 22200,
    GM_blend_xsection_conic_c = 22201,
    GM_blend_xsection_chamfer_c = 22202,
    GM_blend_xsection_curvature_c = 22203,

    // Statuses of GM_FACE_make_blend (the body is left as it was unless done).
    GM_blend_status_done_c = 17451,
    GM_blend_status_bad_input_c = 17452,      // faces of no body, a radius that is not finite and positive
    GM_blend_status_failed_c = 17453,         // the blend could not be built between the faces
    GM_blend_status_no_route_c = 17454,       // no ball of the radius touches both sets; hold edges with a radius
    GM_blend_status_xsection_c = 17455,       // a cross-section other than circular
    GM_blend_status_wall_left_c = 17463,      // attached walls: the left wall cannot carry the blend
    GM_blend_status_wall_right_c = 17464,     // attached walls: the right wall cannot carry the blend
    GM_blend_status_wall_both_c = 17465,      // attached walls: neither wall can carry the blend
};

// The values callers put in the blend option records' fields that this
// layer does not interpret (they keep the records' exact contents).
enum {
    GM_blend_xsection_token_c = 8500,        // GM_blend_xsection_t token
    GM_blend_face_token_12_c = 18490,        // GM_FACE_make_blend_o_t token_12
    GM_blend_face_token_a_c = 21020,         // GM_FACE_make_blend_o_t token_a
    GM_blend_face_token_b_c = 21030,         // GM_FACE_make_blend_o_t token_b
    GM_blend_shared_token_1_c = 21040,       // token_c of the face-face record, token_8 of the fix record
    GM_blend_shared_token_2_c = 21050,       // token_d, token_12
    GM_blend_shared_token_3_c = 21060,       // token_e, token_16
    GM_blend_face_version_1_c = 21071,       // token_version up to feature version 1
    GM_blend_face_version_9_c = 21072,       // token_version from feature version 9
    GM_blend_face_version_3_c = 21073,       // token_version at feature versions 2 and 3
    GM_blend_face_version_8_c = 21074,       // token_version at feature versions 4 to 8
    GM_blend_update_token_old_c = 22710,     // token_update / token_108 of the older versions
    GM_blend_update_token_c = 22711,         // token_update / token_108
    GM_blend_face_token_f_c = 22990,         // GM_FACE_make_blend_o_t token_f
    GM_blend_token_g_old_c = 23340,          // token_g of the face-face record, token_188 of the older versions
    GM_blend_token_g_c = 23341,              // token_188 (the current naming)
};

// A cross-section sub-record of the face-face blend options.
typedef struct GM_blend_xsection_s {
    int word_0, word_1;
    int word_2;               // 1
    int words_3[5];
    int token;                // 8500
    GM_logical_t logical_0, logical_1;
} GM_blend_xsection_t;

typedef struct GM_FACE_make_blend_o_s {
    int o_t_version;          // 13
    int trim;                 // GM_blend_trim_*
    int walls;                // GM_blend_walls_*
    int token_12;             // 18490
    double radius;
    GM_blend_xsection_t sub[3];
    double shape_1, shape_2;
    int cross_section;        // GM_blend_xsection_*
    double shape_3;
    int token_variable;       // 22850
    int n_cliff_edges;
    const GM_tag_t* cliff_edges;
    int n_tangent_edges;
    const GM_tag_t* tangent_edges;
    int n_tangent_edges_2;
    const GM_tag_t* tangent_edges_2;
    int token_a, token_b;     // 21020, 21030
    double tolerance;
    GM_logical_t have_help_point;
    GM_vector_t help_point;
    GM_logical_t multiple;
    int propagate;            // GM_blend_propagate_*
    GM_logical_t notch;
    GM_logical_t local_check;
    int token_c, token_d, token_e;  // 21040, 21050, 21060
    int token_version;        // 21071 .. 21074
    int token_update;         // 22710 / 22711
    int token_f;              // 22990
    int token_g;              // 23340
} GM_FACE_make_blend_o_t;

// A rolling-ball blend of the radius between a left and a right face set of
// one body. Sets that share edges: the blend replaces them (the whole smooth
// chain of each, which must lie between the sets). Sets that share none
// (each on one plane or one cylinder): the ball rolls along the line or
// circle where the surfaces offset by the radius meet, touching each set's
// faces (or, with that side's wall flag, their surfaces); what lies between
// its contact curves is removed (or filled, where the ball runs outside
// the body). Radius 0 with tangent-hold edges on one set: that set's
// contact curve is the hold edges and the radius at each point is the one
// at which the ball touches the other set. Faces that survive keep their
// tags. *status: GM_blend_status_done_c with the new faces, or the status of
// what stopped it (the body unchanged). Circular sections only.
int GM_FACE_make_blend(int n_left, const GM_tag_t* left, int n_right, const GM_tag_t* right, GM_logical_t left_wall,
                       GM_logical_t right_wall, const GM_FACE_make_blend_o_t* options, int* n_blends,
                       GM_tag_t** blends, int* status);
// The parameter box of a fin on its face: the p-curve of the edge on the
// face over the edge's range.
int GM_FIN_find_uvbox(GM_tag_t fin, GM_uvbox_t* box);

// The option record of GM_BODY_fix_blends.
typedef struct GM_BODY_fix_blends_o_s {
    int o_t_version;              // 17
    char logical_4, logical_5;
    int token_8, token_12, token_16;  // 21040, 21050, 21060
    int n_setbacks;               // setbacks: at the edge's first (end 0) or second (1)
    const GM_tag_t* setback_edges;    // vertex, the blend ends this far from it
    const char* setback_ends;
    const double* setback_distances;
    int transfer;                 // GM_blend_transfer_topol_*
    GM_logical_t logical_40;
    double angle;                 // 5 degrees
    int int_56, int_60;
    GM_logical_t vertex_blend;    // vx_blend_data.vertex_blend
    int n_vertices;               // vx_blend_data.n_vertices
    int int_72;
    GM_logical_t logical_76;
    int int_80, int_84;
    GM_logical_t logical_88;
    int update;                   // GM_blend_edge_update_*
    double tolerance;
    int token_104;                // 22380
    int token_108;                // 22710 / 22711
    int token_112;                // 22720
    char reserved_116[24];
    int token_140, token_144;     // 22991, 23124
    int int_148[3];
    int token_160;                // 23130
    int int_164[3];
    int ov_smooth;                // 18440
    int ov_notch;                 // 18471
    int token_184;                // 23123
    int token_188;                // 23340 / 23341
} GM_BODY_fix_blends_o_t;

// Fills the record with the values above (token_108 22711, token_188
// 23341, update GM_blend_edge_update_default_c, no setbacks).
void GM_BODY_fix_blends_o_init(GM_BODY_fix_blends_o_t* options);

typedef struct GM_blend_underlying_s {
    int n_faces;
    GM_tag_t* faces;
} GM_blend_underlying_t;

// Makes every pending blend of the body. Per blend face (edge blends in
// definition order, then corner patches): its underlying faces (the two
// faces of the rounded edge; the faces at the vertex of a corner patch) and
// its source topology (the rounded edge or the corner vertex: tags from
// before the fix, now dead). Faces and edges that survive keep their tags.
// A fault (fault != GM_blend_fault_none_c) answers GM_ERR_OK with no faces,
// the fault entities set and the body unchanged. options may be null.
int GM_BODY_fix_blends(GM_tag_t body, const GM_BODY_fix_blends_o_t* options, int* n_blends, GM_tag_t** blends,
                       GM_blend_underlying_t** underlying, GM_tag_t** sources, int* fault,
                       GM_tag_t fault_entities[2]);
// Frees the per-face arrays and the array of underlying faces.
int GM_blend_underlying_f(int n, GM_blend_underlying_t* underlying);

// ---- face check -------------------------------------------------------------------

typedef struct GM_FACE_check_o_s {
    int o_t_version;          // 1
    int max_faults;
    int tokens[6];            // which checks; not read (every check runs)
} GM_FACE_check_o_t;

// Checks one face (geometry, edges, loops); up to max_faults faults are
// handed out (none: a valid face).
int GM_FACE_check(GM_tag_t face, const GM_FACE_check_o_t* options, int* n_faults, GM_check_fault_t** faults);

}  // extern "C"

// ---- imprints along face normals ---------------------------------------------------

extern "C" {

enum {
    GM_imprint_normal_token_b = 23330,  // tokens[1] of GM_imprint_normal_o_t
    GM_imprint_normal_token_c = 23430,  // tokens[2] of GM_imprint_normal_o_t
};

// Imprint options of the normal imprints (version 4; the tokens are not
// interpreted).
typedef struct GM_imprint_normal_o_s {
    int o_t_version;          // 4
    int tokens[3];            // 22780, 23330, 23430
} GM_imprint_normal_o_t;

// What one curve's imprint made.
typedef struct GM_imprint_normal_r_s {
    int n_entities;
    GM_tag_t* entities;       // the new edges
} GM_imprint_normal_r_t;
// Frees the records' arrays and the record array.
int GM_imprint_normal_r_f(int n, GM_imprint_normal_r_t* records);

// Imprints curves (over their intervals; null intervals: the whole curve)
// on faces of one body: a curve lying on a face is imprinted as it is, one
// off it is projected along the face's normals first. The curves are left
// as they are. One record per curve (results may be null). The faces keep
// their tags on one piece each.
int GM_FACE_imprint_cus_normal(int n_faces, const GM_tag_t* faces, int n_curves, const GM_tag_t* curves,
                               const GM_interval_t* intervals, double tolerance, const GM_imprint_normal_o_t* options,
                               GM_imprint_normal_r_t** results);
// The same with nothing projected: only the stretches of each curve that
// lie on a face's surface within the tolerance are imprinted on it (each as
// it lies); a curve that lies on no face makes nothing (an empty record).
int GM_FACE_imprint_cus_on_face(int n_faces, const GM_tag_t* faces, int n_curves, const GM_tag_t* curves,
                                const GM_interval_t* intervals, double tolerance, const GM_imprint_normal_o_t* options,
                                GM_imprint_normal_r_t** results);
// Curve pieces, each lying on its own face (faces[i] takes piece i; all of
// one body), imprinted as they lie in one split of the body: one record per
// piece with its new edges (the face's own edge when the piece runs along
// one end to end; an empty record when it imprints nothing). The curves are
// not used up. GM_ERR_curve_not_on_surf, with nothing changed, when a piece
// does not lie on its face.
int GM_FACE_imprint_pieces(int n, const GM_tag_t* faces, const GM_tag_t* curves, const GM_interval_t* intervals,
                           GM_imprint_normal_r_t** results);
// The same on every face of a body.
int GM_BODY_imprint_cus_normal(GM_tag_t body, int n_curves, const GM_tag_t* curves, const GM_interval_t* intervals,
                               double tolerance, const GM_imprint_normal_o_t* options,
                               GM_imprint_normal_r_t** results);
// Whole curves on a body; the new edges of all curves together.
int GM_BODY_imprint_curves_normal(GM_tag_t body, int n_curves, const GM_tag_t* curves, double tolerance,
                                  int* n_new_edges, GM_tag_t** new_edges);

}  // extern "C"
