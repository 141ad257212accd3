// The kernel layer's test hooks: the switches, counters, fault injection
// and raw OCCT comparisons its tests reach. The test kit
// (platform/gmkernel/testkit, linked by tests, benchmarks and the example
// host only) exports each as the GM_TEST_ function of the same name; the
// shipped kernel exports no GM_TEST_ name. Private to platform/gmkernel.
#pragma once

#include "gmkernel/gm_types.h"

namespace gmk::hooks {

// Free functions through which a test sets a switch, reads counts or runs an operation; arguments
// go in as numbers, entity tags or arrays with their length, and answers come back through
// pointers. Where a signature pairs mode with previous, a test can change a setting and later put
// the earlier one back. Several hooks return two answers for the same input, so that two ways of
// working it out can be compared. A failure has to be armed before the call meant to fail, since
// kernel functions ask failureDue at their entry. Counters are int in some hooks and long in
// others, and the caller's variables must match.
int closed_form_face_figures(GM_tag_t face, int *known, double *volume,
                             double *area);
int face_figures(int mode, int *previous, int *compared, int *mismatches,
                 int *loops);
int face_figure_lists(int *reread, int *carried, int *loops);
int face_figure_records(int *faces);
int attrib_index(int mode, int *previous, int *indexed, int *mismatches);
int blend_checks(int mode, int *previous, int *checked, int *closed_form,
                 int *compared, int *differ);
// There is no previous pointer here, unlike in the switches around it, so a test that changes this
// setting must know for itself what to restore.
int hide_edge_no_merge_attdef(int hide);
int near_face_boolean(int mode, int *previous, int *taken, int *declined,
                      int *compared, int *differed);
int point_rays(int mode, int *previous, long *compared, long *differed);
int face_reads(long *read, long *made);
int near_imprint(int mode, int *previous, int *taken, int *declined,
                 int *compared, int *differed);
int near_curve_imprint(int mode, int *previous, int *taken, int *declined,
                       int *compared, int *differed);
int imprint_reads(int mode, int *previous, int *compared, int *differed);
int imprint_merges(int *near, int *whole);
int inside_out(int mode, int *previous, long *remembered, long *tested,
               long *inside_out, long *differed);
int local_patch_reads(int mode, int *previous, int *compared, int *differed);
int sheet_near_loops(int mode, int *previous);
int set_operation_check(int mode, int *previous);
int ray_point_states(GM_tag_t body, int n, const GM_vector_t *points,
                     int *by_rays, int *by_classifier);
int boolean_walks(int mode, int *previous, long *compared, long *differed);
int ray_index(int mode, int *previous, int *mismatches);
// Each ray is split over two arrays under the one count n: its start is in from and its direction
// at the same index in along, so both arrays need n entries.
int ray_casts(GM_tag_t body, int n, const GM_vector_t *from,
              const GM_vector_t *along, int *by_index, int *by_scan,
              int *boxes_differ);
int ray_targets(int *fresh, int *shared);
int ray_targets_derived(int *derived);
int ray_face_boxes_derived(int *derived);
int ray_loop_crossings(long *gridded, long *scanned);
int ray_casts_reordered(GM_tag_t body, int n, const GM_vector_t *from,
                        const GM_vector_t *along, int *by_index, int *by_scan,
                        int *shared);
int local_boolean(int mode, int *previous, int *taken, int *fell_back);
int face_integrals(GM_tag_t body, GM_vector_t about, int *n_closed,
                   double *difference, double *volume);
int face_boxes(GM_tag_t body, int *n_plane, int *n_differ, int *whole_differs);
int local_route_walks(int mode, int *previous, int *compared, int *differed);
int face_loop_records(int *read, int *derived, int *lent);
int quick_clash(int on, int *previous);
int split_face_check(int mode, int *previous, long *taken, long *differed);
int raw_helix_spring(double a, double rc, double pitch, double turns,
                     int *n_faces, double *volume);
int raw_glued_subtract(GM_tag_t target, GM_tag_t tool, double fuzzy,
                       int *n_faces);
int imprint_inside_out(long *untested);
int raw_loft(int n_wires, const GM_tag_t *wires, GM_logical_t ruled,
             int *n_faces);
int raw_pipe(GM_tag_t profile, GM_tag_t path, int *n_faces);
int raw_tube(GM_tag_t outer, GM_tag_t inner, GM_tag_t path, int *n_faces);
int raw_pipe_cut(GM_tag_t target, GM_tag_t profile, GM_tag_t path,
                 int *n_faces);
int prism_split(int mode, int *previous, long *taken, long *mismatches);
int raw_subtract(GM_tag_t target, int n_tools, const GM_tag_t *tools,
                 int *n_faces);
// Takes the same parameters as raw_subtract, so one target and one list of tools can go through
// both and the face counts be compared.
int raw_subtract_in_turn(GM_tag_t target, int n_tools, const GM_tag_t *tools,
                         int *n_faces);
int raw_unite(GM_tag_t target, int n_tools, const GM_tag_t *tools,
              int *n_faces);
int raw_rib(GM_tag_t target, GM_vector_t a, GM_vector_t b, GM_vector_t c,
            GM_vector_t sweep, int *n_faces);
// Sizes go by position alone, and int and double convert into each other silently, so swapped
// arguments still compile. Here top comes before bottom, while raw_vent takes each bottom before
// its top.
int raw_boss(GM_tag_t target, GM_vector_t centre, double top, double bottom, double radius, int n_ribs,
             double rib_top, double rib_thickness, double rib_reach, double hole_radius, double hole_depth,
             int* n_faces, GM_logical_t* valid);
// As a parameter, opening is a plain pointer and the 4 is not enforced by the compiler; the caller
// has to supply four values.
int raw_vent(GM_tag_t target, const double opening[4], double cut_bottom, double cut_top, double bar_bottom,
             double bar_top, int n_ribs, int n_spars, double thickness, double extension, int* n_faces,
             GM_logical_t* valid);
int cut_pocket_grid(GM_tag_t body, int n, int columns, double pitch,
                    double offset, double size, double top, double depth);
// Takes no body tag, unlike cut_pocket_grid: side and height are passed as numbers instead, and
// the face count is the result handed back.
int raw_pocket_sequence(double side, double height, int n, int columns,
                        double pitch, double offset, double size, double depth,
                        int *n_faces);
int quick_check_body(GM_tag_t body, GM_tag_t face, int loop, int *answer);
int check_moved_faces(GM_tag_t body, int n, const GM_tag_t *faces, double dx,
                      double dy, double dz, int *quick, int *full);
// Shares its leading parameters with check_moved_faces, so the same body, faces and offset can be
// given to both; this one has no result pointers beyond its return value.
int move_faces(GM_tag_t body, int n, const GM_tag_t *faces, double dx,
               double dy, double dz);
int patch_check_faces(GM_tag_t body, int n, const GM_tag_t *faces, int how,
                      int *patch, int *whole);
int patch_check_counts(int compare, int *previous, int *passed, int *failed,
                       int *not_applicable, int *disagreed);
int arm_result_fault(int mode, int *previous);
int apply_result_fault(GM_tag_t body, int *applied);
int raw_parting_split(GM_tag_t body, GM_vector_t direction, GM_logical_t check,
                      int *n_faces);
int raw_taper(GM_tag_t body, int n_faces, const GM_tag_t *faces,
              double neutral_z, double angle, GM_logical_t *valid);
int swept_face_check(int mode, int *previous, long *taken, long *differed);
// The code given here is what failureDue hands to the failing call, which answers it before
// changing anything. The name need not be that of a function: kExtendSplitSuccessorSeam is one
// that GM_BODY_extend asks about on success.
int fail_next(const char *function, int n, int code);
int fail_every(const char *function, int code);
int plane_face_boxes(GM_tag_t body, int gain, int *n_faces, int *n_gained,
                     int *n_differ);
int plane_face_boxes_counted(int *enclosing, int *exact, int *route);

} // namespace gmk::hooks
