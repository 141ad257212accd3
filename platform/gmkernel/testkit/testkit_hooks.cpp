// The GM_TEST_ entries of the kernel layer's hooks (src/test_hooks.h): each
// passes its call on to the hook of the same name.
#include "test_hooks.h"

// Gives the tests a C entry for each hook, so a caller can reach the gmk::hooks functions by plain
// unmangled names. A call goes straight through: tags, counts, values and pointers are handed on
// in the order they came, and the hook's int result comes back unchanged. Nothing is checked,
// converted or stored on the way, so what a null pointer or an out-of-range mode leads to is
// settled in the hook. Where an entry takes both a mode and previous, they come in that order,
// with the figures the hook reports after them.
extern "C" int GM_TEST_closed_form_face_figures(GM_tag_t face, int *known,
                                                double *volume, double *area) {
  return gmk::hooks::closed_form_face_figures(face, known, volume, area);
}
extern "C" int GM_TEST_face_figures(int mode, int *previous, int *compared,
                                    int *mismatches, int *loops) {
  return gmk::hooks::face_figures(mode, previous, compared, mismatches, loops);
}
// There is no mode argument here, unlike the entry above, so this call hands over nothing but the
// places for its three figures. They are all int pointers: two of them exchanged would still
// compile and would report one figure under another's name.
extern "C" int GM_TEST_face_figure_lists(int *reread, int *carried,
                                         int *loops) {
  return gmk::hooks::face_figure_lists(reread, carried, loops);
}
extern "C" int GM_TEST_face_figure_records(int *faces) {
  return gmk::hooks::face_figure_records(faces);
}
extern "C" int GM_TEST_attrib_index(int mode, int *previous, int *indexed,
                                    int *mismatches) {
  return gmk::hooks::attrib_index(mode, previous, indexed, mismatches);
}
// The four figures after previous share the type int*, so only their position tells them apart. A
// change to the hook's parameter order has to be repeated here by hand, because the compiler
// accepts any order of them.
extern "C" int GM_TEST_blend_checks(int mode, int *previous, int *checked,
                                    int *closed_form, int *compared,
                                    int *differ) {
  return gmk::hooks::blend_checks(mode, previous, checked, closed_form,
                                  compared, differ);
}
extern "C" int GM_TEST_hide_edge_no_merge_attdef(int hide) {
  return gmk::hooks::hide_edge_no_merge_attdef(hide);
}
// near_face_boolean, near_imprint and near_curve_imprint take the same six argument types in the
// same order. The compiler can't notice a body pasted from one of these entries into another, so
// the hook's name in the call is what has to be kept right.
extern "C" int GM_TEST_near_face_boolean(int mode, int *previous, int *taken,
                                         int *declined, int *compared,
                                         int *differed) {
  return gmk::hooks::near_face_boolean(mode, previous, taken, declined,
                                       compared, differed);
}
// These two figures are long, while most neighbouring entries report through int pointers. The
// pointed-to type has to agree in the caller, this entry and the hook: where long has 8 bytes and
// int has 4, a write through the wrong type would run past the caller's variable.
extern "C" int GM_TEST_point_rays(int mode, int *previous, long *compared,
                                  long *differed) {
  return gmk::hooks::point_rays(mode, previous, compared, differed);
}
extern "C" int GM_TEST_face_reads(long *read, long *made) {
  return gmk::hooks::face_reads(read, made);
}
extern "C" int GM_TEST_near_imprint(int mode, int *previous, int *taken,
                                    int *declined, int *compared,
                                    int *differed) {
  return gmk::hooks::near_imprint(mode, previous, taken, declined, compared,
                                  differed);
}
extern "C" int GM_TEST_near_curve_imprint(int mode, int *previous, int *taken,
                                          int *declined, int *compared,
                                          int *differed) {
  return gmk::hooks::near_curve_imprint(mode, previous, taken, declined,
                                        compared, differed);
}
extern "C" int GM_TEST_imprint_reads(int mode, int *previous, int *compared,
                                     int *differed) {
  return gmk::hooks::imprint_reads(mode, previous, compared, differed);
}
// near and whole are both places for results and no mode comes in, so a test can't switch anything
// through this call.
extern "C" int GM_TEST_imprint_merges(int *near, int *whole) {
  return gmk::hooks::imprint_merges(near, whole);
}
// All four figures are long here, in the order remembered, tested, inside_out, differed. The third
// has the same name as the hook, but inside the parameter list it is just a pointer, and the
// qualified gmk::hooks:: call isn't affected by it.
extern "C" int GM_TEST_inside_out(int mode, int *previous, long *remembered,
                                  long *tested, long *inside_out,
                                  long *differed) {
  return gmk::hooks::inside_out(mode, previous, remembered, tested, inside_out,
                                differed);
}
extern "C" int GM_TEST_local_patch_reads(int mode, int *previous, int *compared,
                                         int *differed) {
  return gmk::hooks::local_patch_reads(mode, previous, compared, differed);
}
// Only the mode and its previous value pass through here, as with set_operation_check below. No
// figures are reported by this call itself.
extern "C" int GM_TEST_sheet_near_loops(int mode, int *previous) {
  return gmk::hooks::sheet_near_loops(mode, previous);
}
extern "C" int GM_TEST_set_operation_check(int mode, int *previous) {
  return gmk::hooks::set_operation_check(mode, previous);
}
// The one count n goes with points, and the array is handed on as a bare pointer. Its length is
// not known here, so the caller has to make sure that n elements can really be read.
extern "C" int GM_TEST_ray_point_states(GM_tag_t body, int n,
                                        const GM_vector_t *points, int *by_rays,
                                        int *by_classifier) {
  return gmk::hooks::ray_point_states(body, n, points, by_rays, by_classifier);
}
extern "C" int GM_TEST_boolean_walks(int mode, int *previous, long *compared,
                                     long *differed) {
  return gmk::hooks::boolean_walks(mode, previous, compared, differed);
}
extern "C" int GM_TEST_ray_index(int mode, int *previous, int *mismatches) {
  return gmk::hooks::ray_index(mode, previous, mismatches);
}
// from and along have the same type and are followed by three int pointers. Exchanging the two
// arrays would compile and cast other rays, so the start points have to stay ahead of the
// directions.
extern "C" int GM_TEST_ray_casts(GM_tag_t body, int n, const GM_vector_t *from,
                                 const GM_vector_t *along, int *by_index,
                                 int *by_scan, int *boxes_differ) {
  return gmk::hooks::ray_casts(body, n, from, along, by_index, by_scan,
                               boxes_differ);
}
extern "C" int GM_TEST_ray_targets(int *fresh, int *shared) {
  return gmk::hooks::ray_targets(fresh, shared);
}
extern "C" int GM_TEST_ray_targets_derived(int *derived) {
  return gmk::hooks::ray_targets_derived(derived);
}
extern "C" int GM_TEST_ray_face_boxes_derived(int *derived) {
  return gmk::hooks::ray_face_boxes_derived(derived);
}
extern "C" int GM_TEST_ray_loop_crossings(long *gridded, long *scanned) {
  return gmk::hooks::ray_loop_crossings(gridded, scanned);
}
// Its argument types are exactly those of ray_casts, but the last pointer is shared here and
// boxes_differ there. A test moved from one entry to the other therefore compiles unchanged while
// its last result means something else.
extern "C" int GM_TEST_ray_casts_reordered(GM_tag_t body, int n,
                                           const GM_vector_t *from,
                                           const GM_vector_t *along,
                                           int *by_index, int *by_scan,
                                           int *shared) {
  return gmk::hooks::ray_casts_reordered(body, n, from, along, by_index,
                                         by_scan, shared);
}
extern "C" int GM_TEST_local_boolean(int mode, int *previous, int *taken,
                                     int *fell_back) {
  return gmk::hooks::local_boolean(mode, previous, taken, fell_back);
}
// about is passed by value, so nothing done to it in the hook reaches the caller's copy. Results
// come back only through the three pointers, of which the first is an int and the other two are
// doubles.
extern "C" int GM_TEST_face_integrals(GM_tag_t body, GM_vector_t about,
                                      int *n_closed, double *difference,
                                      double *volume) {
  return gmk::hooks::face_integrals(body, about, n_closed, difference, volume);
}
extern "C" int GM_TEST_face_boxes(GM_tag_t body, int *n_plane, int *n_differ,
                                  int *whole_differs) {
  return gmk::hooks::face_boxes(body, n_plane, n_differ, whole_differs);
}
extern "C" int GM_TEST_local_route_walks(int mode, int *previous, int *compared,
                                         int *differed) {
  return gmk::hooks::local_route_walks(mode, previous, compared, differed);
}
extern "C" int GM_TEST_face_loop_records(int *read, int *derived, int *lent) {
  return gmk::hooks::face_loop_records(read, derived, lent);
}
extern "C" int GM_TEST_quick_clash(int on, int *previous) {
  return gmk::hooks::quick_clash(on, previous);
}
extern "C" int GM_TEST_split_face_check(int mode, int *previous, long *taken,
                                        long *differed) {
  return gmk::hooks::split_face_check(mode, previous, taken, differed);
}
// No body tag goes in: the spring is described by the four doubles alone. Their order is a, rc,
// pitch, turns, and as they share one type an exchange of any two would go unnoticed by the
// compiler.
extern "C" int GM_TEST_raw_helix_spring(double a, double rc, double pitch,
                                        double turns, int *n_faces,
                                        double *volume) {
  return gmk::hooks::raw_helix_spring(a, rc, pitch, turns, n_faces, volume);
}
// Takes a single tool as a tag, unlike raw_subtract, which takes a count and an array. fuzzy is
// handed on as given, with no default or limit applied here.
extern "C" int GM_TEST_raw_glued_subtract(GM_tag_t target, GM_tag_t tool,
                                          double fuzzy, int *n_faces) {
  return gmk::hooks::raw_glued_subtract(target, tool, fuzzy, n_faces);
}
extern "C" int GM_TEST_imprint_inside_out(long *untested) {
  return gmk::hooks::imprint_inside_out(untested);
}
extern "C" int GM_TEST_raw_loft(int n_wires, const GM_tag_t *wires,
                                GM_logical_t ruled, int *n_faces) {
  return gmk::hooks::raw_loft(n_wires, wires, ruled, n_faces);
}
extern "C" int GM_TEST_raw_pipe(GM_tag_t profile, GM_tag_t path, int *n_faces) {
  return gmk::hooks::raw_pipe(profile, path, n_faces);
}
// This entry and raw_pipe_cut both take three tags and an int pointer, yet the tags play different
// parts: outer, inner, path here, and target, profile, path there. Only the position says which is
// which, and in both the path comes last.
extern "C" int GM_TEST_raw_tube(GM_tag_t outer, GM_tag_t inner, GM_tag_t path,
                                int *n_faces) {
  return gmk::hooks::raw_tube(outer, inner, path, n_faces);
}
extern "C" int GM_TEST_raw_pipe_cut(GM_tag_t target, GM_tag_t profile,
                                    GM_tag_t path, int *n_faces) {
  return gmk::hooks::raw_pipe_cut(target, profile, path, n_faces);
}
extern "C" int GM_TEST_prism_split(int mode, int *previous, long *taken,
                                   long *mismatches) {
  return gmk::hooks::prism_split(mode, previous, taken, mismatches);
}
// raw_subtract, raw_subtract_in_turn and raw_unite share one signature, so a test can run the same
// target and tools through each by changing only the name. n_tools has to match the length of
// tools, which can't be seen here.
extern "C" int GM_TEST_raw_subtract(GM_tag_t target, int n_tools,
                                    const GM_tag_t *tools, int *n_faces) {
  return gmk::hooks::raw_subtract(target, n_tools, tools, n_faces);
}
extern "C" int GM_TEST_raw_subtract_in_turn(GM_tag_t target, int n_tools,
                                            const GM_tag_t *tools,
                                            int *n_faces) {
  return gmk::hooks::raw_subtract_in_turn(target, n_tools, tools, n_faces);
}
extern "C" int GM_TEST_raw_unite(GM_tag_t target, int n_tools,
                                 const GM_tag_t *tools, int *n_faces) {
  return gmk::hooks::raw_unite(target, n_tools, tools, n_faces);
}
extern "C" int GM_TEST_raw_rib(GM_tag_t target, GM_vector_t a, GM_vector_t b,
                               GM_vector_t c, GM_vector_t sweep, int *n_faces) {
  return gmk::hooks::raw_rib(target, a, b, c, sweep, n_faces);
}
// n_ribs is an int in the middle of a row of doubles. Numbers convert silently between the two
// types, so an argument left out or moved may not be reported as a type error; a double landing on
// n_ribs would lose its fraction. Top comes before bottom here, while raw_vent has its bottoms
// first.
extern "C" int GM_TEST_raw_boss(GM_tag_t target, GM_vector_t centre, double top, double bottom, double radius,
                                int n_ribs, double rib_top, double rib_thickness, double rib_reach,
                                double hole_radius, double hole_depth, int *n_faces, GM_logical_t *valid) {
  return gmk::hooks::raw_boss(target, centre, top, bottom, radius, n_ribs, rib_top, rib_thickness, rib_reach,
                              hole_radius, hole_depth, n_faces, valid);
}
// The 4 in opening[4] does not bind the caller, since an array parameter is really a pointer. A
// shorter array would compile just the same, so the caller has to supply all four doubles.
extern "C" int GM_TEST_raw_vent(GM_tag_t target, const double opening[4], double cut_bottom, double cut_top,
                                double bar_bottom, double bar_top, int n_ribs, int n_spars, double thickness,
                                double extension, int *n_faces, GM_logical_t *valid) {
  return gmk::hooks::raw_vent(target, opening, cut_bottom, cut_top, bar_bottom, bar_top, n_ribs, n_spars,
                              thickness, extension, n_faces, valid);
}
// There is no result pointer, so the returned int is all that this call hands back directly.
// raw_pocket_sequence below differs in taking side and height instead of a body tag, and in
// reporting n_faces.
extern "C" int GM_TEST_cut_pocket_grid(GM_tag_t body, int n, int columns,
                                       double pitch, double offset, double size,
                                       double top, double depth) {
  return gmk::hooks::cut_pocket_grid(body, n, columns, pitch, offset, size, top,
                                     depth);
}
extern "C" int GM_TEST_raw_pocket_sequence(double side, double height, int n,
                                           int columns, double pitch,
                                           double offset, double size,
                                           double depth, int *n_faces) {
  return gmk::hooks::raw_pocket_sequence(side, height, n, columns, pitch,
                                         offset, size, depth, n_faces);
}
extern "C" int GM_TEST_quick_check_body(GM_tag_t body, GM_tag_t face, int loop,
                                        int *answer) {
  return gmk::hooks::quick_check_body(body, face, loop, answer);
}
// Takes the same body, face list and offsets as move_faces below, plus two places for answers.
// Keeping the shared arguments in one order lets a test give the same move to both.
extern "C" int GM_TEST_check_moved_faces(GM_tag_t body, int n,
                                         const GM_tag_t *faces, double dx,
                                         double dy, double dz, int *quick,
                                         int *full) {
  return gmk::hooks::check_moved_faces(body, n, faces, dx, dy, dz, quick, full);
}
extern "C" int GM_TEST_move_faces(GM_tag_t body, int n, const GM_tag_t *faces,
                                  double dx, double dy, double dz) {
  return gmk::hooks::move_faces(body, n, faces, dx, dy, dz);
}
extern "C" int GM_TEST_patch_check_faces(GM_tag_t body, int n,
                                         const GM_tag_t *faces, int how,
                                         int *patch, int *whole) {
  return gmk::hooks::patch_check_faces(body, n, faces, how, patch, whole);
}
extern "C" int GM_TEST_patch_check_counts(int compare, int *previous,
                                          int *passed, int *failed,
                                          int *not_applicable, int *disagreed) {
  return gmk::hooks::patch_check_counts(compare, previous, passed, failed,
                                        not_applicable, disagreed);
}
extern "C" int GM_TEST_arm_result_fault(int mode, int *previous) {
  return gmk::hooks::arm_result_fault(mode, previous);
}
extern "C" int GM_TEST_apply_result_fault(GM_tag_t body, int *applied) {
  return gmk::hooks::apply_result_fault(body, applied);
}
extern "C" int GM_TEST_raw_parting_split(GM_tag_t body, GM_vector_t direction,
                                         GM_logical_t check, int *n_faces) {
  return gmk::hooks::raw_parting_split(body, direction, check, n_faces);
}
// angle and neutral_z are handed on without any conversion, so the caller has to use the units the
// hook works in. The count n_faces belongs to the faces array here and is an input, unlike the int
// pointer of that name in other entries.
extern "C" int GM_TEST_raw_taper(GM_tag_t body, int n_faces,
                                 const GM_tag_t *faces, double neutral_z,
                                 double angle, GM_logical_t *valid) {
  return gmk::hooks::raw_taper(body, n_faces, faces, neutral_z, angle, valid);
}
extern "C" int GM_TEST_swept_face_check(int mode, int *previous, long *taken,
                                        long *differed) {
  return gmk::hooks::swept_face_check(mode, previous, taken, differed);
}
// n and code are both ints, so exchanging them compiles. fail_every has no n, which puts code
// straight after the function name.
extern "C" int GM_TEST_fail_next(const char *function, int n, int code) {
  return gmk::hooks::fail_next(function, n, code);
}
extern "C" int GM_TEST_fail_every(const char *function, int code) {
  return gmk::hooks::fail_every(function, code);
}
extern "C" int GM_TEST_plane_face_boxes(GM_tag_t body, int gain, int *n_faces,
                                        int *n_gained, int *n_differ) {
  return gmk::hooks::plane_face_boxes(body, gain, n_faces, n_gained, n_differ);
}
extern "C" int GM_TEST_plane_face_boxes_counted(int *enclosing, int *exact,
                                                int *route) {
  return gmk::hooks::plane_face_boxes_counted(enclosing, exact, route);
}
