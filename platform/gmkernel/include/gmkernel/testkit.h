// Fixtures of the kernel layer for tests and benchmarks: simple bodies
// built directly, and raw OCCT enquiries to compare the layer against.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// A block with one corner at the origin.
int GM_TEST_make_block(double dx, double dy, double dz, GM_tag_t* body);
// A cylinder on the z axis from z = 0 to z = height.
int GM_TEST_make_cylinder(double radius, double height, GM_tag_t* body);
int GM_TEST_make_torus(double major_radius, double minor_radius, GM_tag_t* body);
int GM_TEST_make_sphere(double radius, GM_tag_t* body);
// A regular prism with n_sides side faces (n_sides + 2 faces in all).
int GM_TEST_make_prism(int n_sides, double radius, double height, GM_tag_t* body);
// A rectangular sheet in the xy plane, normal +z; with hole_radius > 0 a
// round hole at its centre.
int GM_TEST_make_sheet(double dx, double dy, double hole_radius, GM_tag_t* body);
// An open polyline wire body through the points.
int GM_TEST_make_polyline(int n_points, const GM_vector_t* points, GM_tag_t* body);
// A full circle wire body in the xy plane about the origin.
int GM_TEST_make_circle_wire(double radius, GM_tag_t* body);
int GM_TEST_make_point_body(GM_vector_t position, GM_tag_t* body);
// A translation transform entity.
int GM_TEST_make_translation(GM_vector_t by, GM_tag_t* transf);
// Volume (solid) or area (sheet) of a body (a general body: the volume of
// its solids, else the area of its faces, else the length of its edges);
// whether OCCT finds it valid.
int GM_TEST_ask_mass(GM_tag_t body, double* mass);
int GM_TEST_check_body(GM_tag_t body, GM_logical_t* valid);
// A STEP file read back through OCCT's reader in millimetres, the unit a
// CAD system shows: its box, and the volume of its solids (dimension 3),
// else the area of its faces (2), else the length of its edges (1).
int GM_TEST_read_step_in_mm(const char* path, GM_box_t* box, double* mass, int* dimension);
// Whether the body's topology (its lists in kernel order and every record
// of a face, loop, fin, edge, vertex, shell and region) is what deriving it
// from the body's whole shape gives; the body stays as it is.
int GM_TEST_topology_is_derived(GM_tag_t body, GM_logical_t* same);
// The n-th next call (n >= 1) of the named kernel function, counting every
// call however it ends, answers `code` and changes nothing, so tests can
// force the fallbacks and retries of the callers; n = 0 withdraws a failure
// not yet due. The functions that take part: GM_BODY_thicken,
// GM_BODY_thicken_3, GM_BODY_boolean (which fails as a refused boolean
// does: the code is the answer and the report's one entry), GM_FACE_check
// and GM_FACE_check_pair (which find one fault, of state `code`, on the face
// or the pair's first face, as a faulty face would; a call with bad
// arguments still answers its error). GM_FACE_check_pair's checks of its
// two faces are no calls of GM_FACE_check. GM_FACE_make_solid_bodies and
// GM_FACE_hollow take part as well, and GM_EDGE_propagate_orientation (its
// failure answered after the edge was checked). GM_PARTITION_make_pmark
// takes part too (no mark is made), so a recompute's bracket can be refused,
// GM_ATTDEF_find (a definition that cannot be found or made) and
// GM_ATTRIB_create_empty (no attribute made), so naming can fail.
// GM_CURVE_make_bcurve takes part (no B-curve made), so a curve that
// cannot be cut to an interval can be met. GM_FACE_boolean takes part as a
// refused face boolean (nothing changed, the code the answer and the
// report's one entry). GM_FACE_offset_2, GM_BODY_create_sheet_planar,
// GM_BODY_make_swept_body_2 and GM_BODY_make_lofted_body take part too
// (nothing made or changed), so a weld bead's offset, section, sweep or
// side loft can be refused, and so does GM_BODY_fill_planar_wire (the wire
// left as it was). GM_BODY_fill_hole answers the code as its status (its return
// GM_ERR_OK, nothing made or changed), so a fill can come out as one whose
// result fails the check. GM_FACE_imprint_curve takes part (nothing
// imprinted), so an imprint's curve can be met as off the face's surface.
int GM_TEST_fail_next(const char* function, int n, int code);
// Every call of the named function from now on answers `code`, until
// GM_TEST_fail_next(function, 0, 0) withdraws it: a fault that a retry
// meets again. Besides the functions above, GM_FACE_make_sheet_body,
// GM_FACE_make_sheet_body_lumps, GM_FACE_delete_from_sheet_body, GM_FACE_change (face offsets), GM_BODY_sew_bodies, GM_SURF_extend (which
// records a failure of kind GM_ERROR_kind_failed for GM_ERROR_ask_last),
// GM_BODY_reverse_orientation and GM_BODY_check (which finds one fault, of
// state `code`, on the body) take part in both forms.
int GM_TEST_fail_every(const char* function, int code);
// The curves of the body's edges: how many uses of an edge by a plane face
// have no curve of the edge stored in that plane, and how many curve
// representations the edges hold in all.
int GM_TEST_plane_curves(GM_tag_t body, int* missing, int* representations);
// Raw OCCT work on the body's shape, for comparison in benchmarks: the
// number of faces of TopExp::MapShapes; the number of edges of the first
// face by a TopExp_Explorer.
int GM_TEST_raw_count_faces(GM_tag_t body, int* n_faces);
int GM_TEST_raw_first_face_edges(GM_tag_t body, int* n_edges);
// A deep copy of the body's shape by BRepBuilderAPI_Copy, thrown away: what
// a rollback mark would cost if it copied the shape.
int GM_TEST_raw_copy_shape(GM_tag_t body);
// The figures of a solid body made by OCCT from its whole shape (the way the
// layer made them before it summed them from its faces): the volume and
// boundary area by BRepGProp over each solid, and the box by
// BRepBndLib::AddOptimal (without triangulations and tolerances).
int GM_TEST_raw_solid_figures(GM_tag_t body, double* volume, double* area, GM_box_t* box);
// The number of entries the session keeps to find the table of a tag (runs
// of tags made in one partition, and tags moved between partitions).
int GM_TEST_tag_bookkeeping(int* entries);
// With hide non-zero GM_ATTDEF_find answers no definition for the system's
// edge no-merge definition (as a session without it would), until called
// again with 0.
int GM_TEST_hide_edge_no_merge_attdef(int hide);
// How the rebuild after a local boolean derives the body's topology: mode 0
// the whole shape, 1 only what the boolean touched where that is provably
// the same, 2 as 1 and every such rebuild compared with the whole
// derivation; -1 leaves the mode as it is. previous: the mode before the
// call; incremental / whole: the local booleans' rebuilds so far that
// derived only what changed / everything; mismatches: compared rebuilds that
// differed. Any output may be null.
int GM_TEST_topology_rebuild(int mode, int* previous, int* incremental, int* whole, int* mismatches);
// With on 0, GM_TOPOL_decide_clash answers undecided every time (the callers
// take the whole clash test); 1 restores it, -1 leaves it. previous: the
// setting before the call.
int GM_TEST_quick_clash(int on, int* previous);
// The wires of replaced faces that rebuilds from the change have carried
// over whole (loop, edges and vertices kept as they were) so far.
int GM_TEST_topology_carried_wires(int* wires);
// Versions of a body's topology that only rollback marks hold are kept
// packed: mode 0 never packs, 1 packs (the default), 2 packs and checks
// that every packed version gives back its lists; -1 leaves the mode.
// previous: the mode before the call; packed / unpacked / mismatches: the
// versions packed, unpacked again, and checked packs that differed so far.
// Any output may be null.
int GM_TEST_topology_pack(int mode, int* previous, int* packed, int* unpacked, int* mismatches);
// Whether the version of a body's topology that a mark holds is packed.
int GM_TEST_topology_is_packed(GM_tag_t body, GM_tag_t pmark, GM_logical_t* packed);
// How the part's attribute questions (GM_PART_ask_all_attribs of one
// definition, GM_PART_ask_keyed_owners) are answered: mode 0 by walking the
// whole part, 1 from the partition's index of attributes, 2 as 1 and every
// answer compared with the whole walk; -1 leaves the mode as it is.
// previous: the mode before the call; indexed: answers given from the index
// so far; mismatches: compared answers that differed. Any output may be null.
int GM_TEST_attrib_index(int mode, int* previous, int* indexed, int* mismatches);
// How a body's box and enclosing box are found: mode 0 measured whole every
// time, 1 carried from the body's version before (the default), 2 as 1 and
// every carried answer compared with the whole measure; -1 leaves the mode
// as it is. (The loosest precision is read over the walk of the body's
// shape in modes 1 and 2, compared with its lists' in mode 2, and over its
// lists in mode 0.) previous: the mode before the call; carried / whole: the
// answers so far that followed from the version before / were measured
// whole; mismatches: compared answers that differed. Any output may be null.
int GM_TEST_body_figures(int mode, int* previous, int* carried, int* whole, int* mismatches);
// The volume and area estimates of bodies that carry figures so far (the
// same switch as GM_TEST_body_figures): carried, those that followed from the
// body's version before; whole, those summed over every face. Either output
// may be null.
int GM_TEST_body_amounts(int* carried, int* whole);
// The rebuilds from the change so far that passed the loops by wire of the
// face whose wires they carried on to the next rebuild (passed), and that
// took such loops over instead of reading the face's records (taken). Either
// output may be null.
int GM_TEST_topology_loops_passed_on(int* passed, int* taken);
// The rebuilds from the change so far that took the wires of the face whose
// wires they carried over from the walk before instead of iterating the face.
int GM_TEST_topology_wires_taken_over(int* taken);
// The rebuilds from the change so far that lined the new shell's faces up
// against the old ones from the local boolean's account of the shell it
// made instead of walking the shell.
int GM_TEST_topology_faces_from_change(int* lined);
// The faces so far whose wires a rebuild from the change found among the
// old face's by their places (the old face's loops lined up with its
// wires) instead of by a map of them, and of those the faces whose loops'
// fins were read as runs of the body's list of fins (runs may be null).
int GM_TEST_topology_wires_by_place(int* found, int* runs);

// The shells, and the faces of many loops, of body versions that only
// rollback marks hold are kept empty (their lists stored as runs shared
// between versions) and filled again when a mark brings the version back:
// mode 0 keeps them whole, 1 empties them (the default), 2 empties them and
// checks every refill against a whole copy; -1 leaves the mode. previous:
// the mode before the call; emptied / refilled / mismatches: the shapes
// emptied, filled again, and checked refills that differed so far; held:
// the emptied shapes kept now (those nothing else holds go at each mark).
// Any output may be null.
int GM_TEST_marked_shapes(int mode, int* previous, int* emptied, int* refilled, int* mismatches, int* held);
// The kernel's memories of single faces' figures (boxes, areas, volumes,
// rays) let go of every face they hold; their figures are made again when
// next asked. Nothing else may call the kernel meanwhile.
int GM_TEST_forget_remembered_faces(void);
// How many shapes of the body as a mark holds it (its shells and faces)
// are emptied now.
int GM_TEST_emptied_shapes(GM_tag_t body, GM_tag_t pmark, int* emptied);

}  // extern "C"
