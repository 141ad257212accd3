// Raw OCCT counterparts of the heavy operations, for benchmarks that set
// the layer's overhead (tags, history, attributes) beside OCCT's own cost.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The subtraction of the tools from the target done directly in OCCT on the
// bodies' shapes (same algorithm and settings as GM_BODY_boolean); nothing
// in the entity table changes. n_faces receives the face count of the result.
int GM_TEST_raw_subtract(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_faces);
// The same subtraction done as OCCT does separate features: one BRepAlgoAPI_Cut
// per tool, each cutting the result of the one before; nothing in the entity
// table changes. n_faces receives the face count of the last result.
int GM_TEST_raw_subtract_in_turn(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_faces);
// The union of the target with the tools done directly in OCCT on the
// bodies' shapes (BRepAlgoAPI_Fuse, same settings as GM_BODY_boolean);
// nothing in the entity table changes. n_faces receives the face count.
int GM_TEST_raw_unite(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_faces);

// A rib done directly in OCCT: the triangle (a, b, c) closed by hand into a
// face, swept along (dx, dy, dz) by BRepPrimAPI_MakePrism and united with
// the target's shape by BRepAlgoAPI_Fuse (the same settings as
// GM_BODY_boolean); nothing in the entity table changes. n_faces receives
// the face count of the result.
int GM_TEST_raw_rib(GM_tag_t target, GM_vector_t a, GM_vector_t b, GM_vector_t c, GM_vector_t sweep, int* n_faces);

// A mounting boss done directly in OCCT: a cylinder of the radius about the
// vertical line through centre from bottom to top, n_ribs slabs rib_thickness
// thick reaching rib_reach from the axis from bottom to rib_top (the first
// along +x, the others turned evenly about the axis) fused with it
// (BRepAlgoAPI_Fuse), the result fused with the target's shape and a hole of
// hole_radius cut hole_depth down from top (none when either is 0), then
// checked (BRepCheck_Analyzer); nothing in the entity table changes.
// n_faces receives the face count of the result, valid the check.
int GM_TEST_raw_boss(GM_tag_t target, GM_vector_t centre, double top, double bottom, double radius, int n_ribs,
                     double rib_top, double rib_thickness, double rib_reach, double hole_radius, double hole_depth,
                     int* n_faces, GM_logical_t* valid);

// A vent done directly in OCCT: the box opening {x0, y0, x1, y1} from
// cut_bottom to cut_top cut from the target's shape (BRepAlgoAPI_Cut), then
// n_ribs bars along x and n_spars along y, evenly spread across the opening,
// thickness wide, from bar_bottom to bar_top, each reaching extension past
// the opening at both ends, fused with the result in one fuse and the result
// checked (BRepCheck_Analyzer); nothing in the entity table changes. n_faces
// receives the face count of the result, valid the check.
int GM_TEST_raw_vent(GM_tag_t target, const double opening[4], double cut_bottom, double cut_top, double bar_bottom,
                     double bar_top, int n_ribs, int n_spars, double thickness, double extension, int* n_faces,
                     GM_logical_t* valid);

// Cuts a grid of n square pockets into a body in one OCCT subtraction of
// all the pockets at once, so that a part with many pockets is made in
// about the time of one boolean. Pocket k is size by size across, its
// corner at (offset + (k % columns) * pitch, offset + (k / columns) * pitch)
// in x and y, and runs from z = top down by depth. The body keeps its tag
// and its surviving faces, edges and vertices keep theirs, as after
// GM_BODY_boolean; the pocket faces are new.
int GM_TEST_cut_pocket_grid(GM_tag_t body, int n, int columns, double pitch, double offset, double size, double top,
                            double depth);

// The block and pockets of GM_TEST_cut_pocket_grid made directly in OCCT,
// with nothing in the entity table: a box side by side by height from the
// origin, then the n pockets (reaching down from the top) cut one after
// another, each by BRepAlgoAPI_Cut with its default options, keeping only
// the latest result. n_faces receives the face count of the result.
int GM_TEST_raw_pocket_sequence(double side, double height, int n, int columns, double pitch, double offset,
                                double size, double depth, int* n_faces);

// A loft through the wire bodies' shapes done directly in OCCT
// (BRepOffsetAPI_ThruSections, ruled or smoothed, as a shell); nothing in the
// entity table changes. n_faces receives the face count of the result.
int GM_TEST_raw_loft(int n_wires, const GM_tag_t* wires, GM_logical_t ruled, int* n_faces);

// ---- profile sweeps
// A one-face sheet swept along a path wire directly in OCCT
// (BRepOffsetAPI_MakePipeShell, binormal mode about a planar path's normal,
// right corners, MakeSolid); nothing in the entity table changes. n_faces
// receives the face count of the solid.
int GM_TEST_raw_pipe(GM_tag_t profile, GM_tag_t path, int* n_faces);
// Two such pipes (outer and inner profile along one path) and the inner one
// cut from the outer (BRepAlgoAPI_Cut): a tube made directly in OCCT.
int GM_TEST_raw_tube(GM_tag_t outer, GM_tag_t inner, GM_tag_t path, int* n_faces);
// Such a pipe cut from the target body's shape (BRepAlgoAPI_Cut): a
// one-section sweep cutout made directly in OCCT.
int GM_TEST_raw_pipe_cut(GM_tag_t target, GM_tag_t profile, GM_tag_t path, int* n_faces);

}  // extern "C"

extern "C" {
// The fillet of the edges with one radius done directly in OCCT
// (BRepFilletAPI_MakeFillet) on the body's shape; nothing in the entity
// table changes. n_faces receives the face count of the result.
int GM_TEST_raw_fillet(GM_tag_t body, int n_edges, const GM_tag_t* edges, double radius, int* n_faces);
// One face of the body offset by a distance directly in OCCT
// (BRepOffset_MakeOffset with an offset of 0 and SetOffsetOnFace, joined by
// intersection); nothing in the entity table changes.
int GM_TEST_raw_offset_face(GM_tag_t body, GM_tag_t face, double distance, int* n_faces);
// The hollow done directly in OCCT (BRepOffset_MakeOffset's thick solid,
// joined by intersection): walls of one offset, the listed faces open.
int GM_TEST_raw_thick_solid(GM_tag_t body, int n_open, const GM_tag_t* open, double offset, int* n_faces);
// The faces sewn into one sheet and thickened by the offset directly in
// OCCT (BRepOffset_MakeOffset with thickening, joined by intersection).
int GM_TEST_raw_thicken_faces(int n, const GM_tag_t* faces, double offset, int* n_faces);
// The same with BRepFilletAPI_MakeChamfer: distances d1 on the first face of
// each edge and d2 on the other.
int GM_TEST_raw_chamfer(GM_tag_t body, int n_edges, const GM_tag_t* edges, double d1, double d2, int* n_faces);
// The same with BRepAlgoAPI_Defeaturing: the faces removed from a solid and
// the wound closed by growing the faces around it (a warning is a failure).
int GM_TEST_raw_defeature(GM_tag_t body, int n, const GM_tag_t* faces, int* n_faces);

// A coil spring made directly in OCCT: a circle of radius a whose centre
// runs at radius rc about the z axis, swept with BRepOffsetAPI_MakePipeShell
// in binormal mode along a helical spine of the given pitch and turns (split
// into edges of at most four turns, as the helical sweep splits it); nothing
// in the entity table changes. n_faces and volume receive the solid's.
int GM_TEST_raw_helix_spring(double a, double rc, double pitch, double turns, int* n_faces, double* volume);

// The subtraction of one tool from the target done directly in OCCT with
// the operands glued (BOPAlgo_GlueShift) and the fuzzy value, as a boolean
// with declared coincident faces runs; nothing in the entity table changes.
int GM_TEST_raw_glued_subtract(GM_tag_t target, GM_tag_t tool, double fuzzy, int* n_faces);

// The kernel's quick validity check of the body as a checked operation runs
// it: only the faces that changed since a shape that passed lately are
// checked, the shells and solids whole. answer: 1 passed, 0 failed, -1 the
// quick check does not apply (the full check would run). With face != 0 the
// check runs on a copy of the body in which loop number loop (from 0) of
// that face runs the other way round, or with loop -1 the face itself is
// turned over in its shell. Nothing changes; nothing is noted as valid.
int GM_TEST_quick_check_body(GM_tag_t body, GM_tag_t face, int loop, int* answer);

// The quick validity check (quick: as GM_TEST_quick_check_body answers it)
// and OCCT's full check (full: 1 passed, 0 failed) of a copy of the body in
// which the n given faces are moved by (dx, dy, dz), and with them every
// loop of another face whose edges all bound those faces. Moving the walls
// of a hole carries its loops on the faces it passes through along: the
// shells stay closed, and a loop may come to cross another one. A shift
// that is no length (not finite, or beyond the model's size) is refused.
int GM_TEST_check_moved_faces(GM_tag_t body, int n, const GM_tag_t* faces, double dx, double dy, double dz,
                              int* quick, int* full);
// The same move made on the body itself, unchecked, through the entity
// table (every face keeps its tag; going back to an earlier mark takes it
// back): for tests of the checks that must find what it leaves, faces that
// cross where they share no edge.
int GM_TEST_move_faces(GM_tag_t body, int n, const GM_tag_t* faces, double dx, double dy, double dz);
}

extern "C" {
// The local route of booleans (a small tool against the faces of a large
// solid near it): mode 1 tries it, 0 leaves every boolean to the whole body,
// -1 changes nothing. previous receives the mode before; taken and
// fell_back how many booleans in this process took the route and how many
// tried it and went to the whole body instead.
int GM_TEST_local_boolean(int mode, int* previous, int* taken, int* fell_back);
// The check of every solid boolean's result against its set operation
// (points classified against target, tools and result): mode 1 on (the
// default), 0 off, -1 changes nothing; previous receives the mode before.
// For benchmarks that weigh the check; nothing else turns it off.
int GM_TEST_set_operation_check(int mode, int* previous);
// The face integrals of the volume the local route adds up, about the point
// `about`, over the faces of the body as it uses them: n_closed receives how
// many faces have the closed form (plane faces bounded by straight edges),
// difference the largest relative difference between the closed form and
// the quadrature over those faces, each also taken turned over, and volume
// the sum over all faces as the route takes it (the body's volume).
int GM_TEST_face_integrals(GM_tag_t body, GM_vector_t about, int* n_closed, double* difference, double* volume);
// The boxes the local route puts around the body's faces to find those near
// a tool: n_plane receives how many faces (planes bounded by straight edges)
// have theirs made from their edges' ends, n_differ how many of those differ
// in any bound or in their gap from OCCT's own box of the face, and
// whole_differs 1 when the faces' boxes together differ so from OCCT's box
// of the whole body, else 0.
int GM_TEST_face_boxes(GM_tag_t body, int* n_plane, int* n_differ, int* whole_differs);
// Where each point lies against a solid body by the rays the check of a
// boolean against its set operation casts, and by OCCT's solid classifier:
// 1 inside, 0 outside, -1 on the boundary or not told. by_classifier may be
// null: the classifier is then not run.
int GM_TEST_ray_point_states(GM_tag_t body, int n, const GM_vector_t* points, int* by_rays, int* by_classifier);

// How GM_BODY_contains_vector places points against a body's solids: mode 0
// by OCCT's solid classifier, 1 by the rays of the boolean's check (the
// classifier where they cannot tell), 2 as 1 and each answer compared with
// the classifier's; -1 changes nothing. previous receives the mode before,
// compared and differed how many answers mode 2 compared and found
// different so far in this process.
int GM_TEST_point_rays(int mode, int* previous, long* compared, long* differed);
// How those rays find the faces they meet (as TARNBROOK_RAY_INDEX): mode 0
// testing every face's box of the shape read whole, 1 through a box index
// with each face's parts shared between shapes (the default), 2 as 1 and
// each ray compared with the first way; -1 changes nothing. previous
// receives the mode before, mismatches how many rays or shapes differed
// between the two ways in mode 2 so far in this process.
int GM_TEST_ray_index(int mode, int* previous, int* mismatches);
// Casts the rays from[i] along along[i] against a solid body as the check
// does, through the box index and by testing every face: by_index[i] and
// by_scan[i] receive 0 inside (the ray leaves the material at the nearest
// face it crosses), 1 outside, 2 the start lies on a face, 3 unclear (the
// ray grazes an edge or a face) or 4 no face met. boxes_differ receives how
// many faces' boxes, as the rays use them, differ in any bit from OCCT's
// box of the face read whole.
int GM_TEST_ray_casts(GM_tag_t body, int n, const GM_vector_t* from, const GM_vector_t* along, int* by_index,
                      int* by_scan, int* boxes_differ);
// How many ray targets of large shapes so far in this process made a box
// index of their own (fresh) and how many took the index of the large shape
// before and indexed only the faces it lacks (shared).
int GM_TEST_ray_targets(int* fresh, int* shared);
// As GM_TEST_ray_casts, against a solid of the body's faces in another order
// (each two neighbours swapped, the last face first), made right after the
// body's own target: shared receives 1 when its rays went through the body's
// index (with the faces moved indexed apart), else 0.
int GM_TEST_ray_casts_reordered(GM_tag_t body, int n, const GM_vector_t* from, const GM_vector_t* along,
                                int* by_index, int* by_scan, int* shared);
// How many of the shared ray targets so far in this process were made from
// the target of the shape the local boolean changed, without a walk of the
// result's faces (the faces kept share their entries; only the new faces
// are added).
int GM_TEST_ray_targets_derived(int* derived);
// How many boxes of faces of many loops the ray targets so far in this
// process counted from the face the local boolean changed (its loops' union
// with the changed loops counted in and out), without a look-up per loop.
int GM_TEST_ray_face_boxes_derived(int* derived);
// Where the rays so far in this process crossed a plane face of many loops:
// gridded receives how many crossings found the loops whose boxes hold them
// among those listed in a grid cell, scanned how many tested every loop.
int GM_TEST_ray_loop_crossings(long* gridded, long* scanned);
}

extern "C" {
// A fault put into the next result body the library checks before posting,
// for tests of that check. Modes: 0 none (disarms), 1 one face of the body
// turned over in its shell (the body fails the validity check), 2 the body
// moved beyond the model box (by three times GM_SIZE_BOX along x), 3 the
// body moved along x by twice its own width (out of the box its feature can
// reach, inside the model box), 4 the solid turned inside out (its volume
// negative). previous receives the mode armed before (may be null).
int GM_TEST_arm_result_fault(int mode, int* previous);
// Puts the armed fault into the body and disarms it; applied receives 1 when
// a fault was put, 0 when none was armed. The body keeps its tag and the
// change goes through the entity table like any operation's, so that going
// back to an earlier mark takes it back.
int GM_TEST_apply_result_fault(GM_tag_t body, int* applied);
// The thin feature's direct route done in OCCT alone: the faces (with their
// offsets; 0 keeps a face where it is) sewn and closed by planar faces into
// a solid, offset face by face and cut from the body; the body is left
// alone. *n_faces: the faces of the cut.
int GM_TEST_raw_thin_direct(GM_tag_t body, int n, const GM_tag_t* faces, const double* offsets, int* n_faces);
// The thin feature's sheet route done in OCCT alone: the faces sewn into a
// sheet, offset face by face (0 keeps a face where it is), split at the cap
// face's plane moved in by cap_offset, closed there by a face of that plane
// and cut from the body; the body is left alone. *n_faces: the faces of the cut.
int GM_TEST_raw_thin_sheet_route(GM_tag_t body, int n, const GM_tag_t* faces, const double* offsets, GM_tag_t cap,
                                 double cap_offset, int* n_faces);
// The direct split of a swept prism by sheets across it: mode 0 always
// splits with OCCT, 1 builds the piece directly where that applies (the
// default), 2 as 1 and compares each direct piece with OCCT's split; -1
// changes nothing. previous receives the mode before, taken how many
// pieces were built directly and mismatches how many differed in mode 2
// so far in this process.
int GM_TEST_prism_split(int mode, int* previous, long* taken, long* mismatches);
// The check of the face a linear sweep starts from: mode 0 checks it every
// time, 1 reads it from its body when the body passed as it is (the
// default), 2 as 1 and checks the face as well; -1 changes nothing.
// previous receives the mode before, taken how many faces were read from
// their bodies and differed how many of those failed their own check in
// mode 2 so far in this process.
int GM_TEST_swept_face_check(int mode, int* previous, long* taken, long* differed);
// The check of a changed face whose only change since it passed is straight
// edges split on their own lines: mode 0 checks such a face whole, 1 checks
// only its pieces and the vertices the splits made (the default), 2 as 1
// and checks the face whole as well; -1 changes nothing. previous receives
// the mode before, taken how many faces were checked by their pieces and
// differed how many of those answered otherwise than the whole face's check
// in mode 2 so far in this process.
int GM_TEST_split_face_check(int mode, int* previous, long* taken, long* differed);
// Sets the switch of GM_FACE_make_sheet_body_near (gm_sheet_near.h) in this
// process (0, 1 or 2; -1 changes nothing); previous receives the setting
// before.
int GM_TEST_sheet_near_loops(int mode, int* previous);

// Planar polygons (counts[i] points each, one after the other in points)
// made faces and sewn directly in OCCT within the gap, each loop left open
// closed by the face of the loop, sewn again and made a solid
// (BRepBuilderAPI_Sewing, ShapeAnalysis_FreeBounds, BRepBuilderAPI_MakeSolid);
// nothing in the entity table changes. n_faces and volume receive the
// solid's.
int GM_TEST_raw_sew_polygons_solid(int n_polygons, const int* counts, const GM_vector_t* points, double gap,
                                   int* n_faces, double* volume);

}
