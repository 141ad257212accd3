// Booleans, imprints, checks and surface replacement of the feature
// utilities.

#include <cstring>
#include <vector>

#include "featutil/fu_geometry.h"
#include "featutil/fu_heavy.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_topol.h>
#include <gmkernel/gm_face_change.h>
#include "heavy_call.h"

namespace {

// Runs booleans, imprints, body checks and face or sheet changes through the kernel, each under a
// fu::KernelCall that notes its inputs. Most entry points only forward, while some fold the
// kernel's result record into a plain code and hand selected arrays to the caller. The largest
// piece of logic serves FuImprintToolEdges: the kernel identifies the face sets, and orderFaceSets
// then regroups them by testing sample points against the bodies. That regrouping moves face
// arrays between blocks, so every array must keep exactly one owner. The helper here reads the
// boolean function out of an options record for the journal.
int functionOf(const void* options) {
    if (!options) return 0;
    // The record's first int is its version and selects the layout to read. A version other than
    // 10 or 14 is noted as function 0; the kernel still receives the options unchanged.
    const int version = *static_cast<const int*>(options);
    if (version == 10) return static_cast<const GM_boolean_o10_t*>(options)->function;
    if (version == 14) return static_cast<const GM_boolean_o14_t*>(options)->function;
    return 0;
}

// A point of the face: a point inside it, or else the point of its surface
// at the middle of its parameter box, moved to the nearest point of the face.
int facePoint(int face, GM_vector_t* point) {
    // The direct answer is preferred; the steps below run just when the kernel finds no interior
    // point.
    if (GM_FACE_find_interior_point(face, point) == GM_ERR_OK) return GM_ERR_OK;
    GM_uvbox_t box{};
    int surf = 0;
    int err = GM_FACE_find_uvbox(face, &box);
    if (!err) err = GM_FACE_ask_surf(face, &surf);
    if (err) return err;
    // Entries 0 and 2 bound u, 1 and 3 bound v: a box of {0, 0, 4, 2} gives the middle (2, 1).
    GM_uv_t uv{{(box.param[0] + box.param[2]) * 0.5, (box.param[1] + box.param[3]) * 0.5}};
    GM_vector_t p{};
    if ((err = GM_SURF_eval(surf, uv, 0, 0, 0, &p))) return err;
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.have_tolerance = 0;
    options.tolerance = 1e-5;
    options.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    // The middle of the box can lie in a hole or beyond the face's edges, so the surface point is
    // replaced by the nearest one on the face itself.
    if ((err = GM_TOPOL_range_vector(face, p, &options, &result, &range))) return err;
    *point = range.end[0].vector;
    return GM_ERR_OK;
}

// Where a face set of the tool lies against the target: the classification
// of the first of its faces whose point is not on the target's boundary;
// 0 when every face's point is on it (or cannot be found).
int sideOfSet(int target, const GM_boolean_face_group_t& set) {
    // Faces lying on the target's boundary say nothing about the side, so the search moves on
    // until one gives a clear answer. A set with no faces also yields 0.
    for (int k = 0; k < set.n_faces; ++k) {
        GM_vector_t p{};
        int c = 0;
        if (facePoint(set.faces[k], &p) == GM_ERR_OK && GM_BODY_contains_vector(target, p, &c) == GM_ERR_OK &&
            c != GM_CLASSIFY_on)
            return c;
    }
    return 0;
}

// How far in front of a face its side is classified.
constexpr double kFrontStep = 1e-5;

// Whether a face set of the target lies on a face of the tool whose
// material is in front of it: a unite takes the set in, as it does the sets
// inside the tool (the set is where the tool stands on the target).
bool coveredFromOutside(int tool, const GM_boolean_face_group_t& set) {
    // Just the first face is sampled, so its answer stands for the whole set.
    if (set.n_faces < 1) return false;
    GM_vector_t p{};
    int c = 0;
    // The sample must lie on the tool's boundary; a point strictly inside or outside the tool is
    // not a contact and leaves the set where it was.
    if (facePoint(set.faces[0], &p) != GM_ERR_OK || GM_BODY_contains_vector(tool, p, &c) != GM_ERR_OK ||
        c != GM_CLASSIFY_on)
        return false;
    const tagGPosition at{p.coord[0], p.coord[1], p.coord[2]};
    tagGUnitVector n{};
    if (FuFaceNormalAtPoint(set.faces[0], &at, &n) != GM_ERR_OK) return false;
    // Being on the boundary does not tell which side the tool's material is on, so a second point
    // is taken a small step along the normal. From z = 5 with normal (0, 0, 1) it is z = 5.00001,
    // and the set is covered if that point is inside the tool.
    const GM_vector_t front{{at.x + n.x * kFrontStep, at.y + n.y * kFrontStep, at.z + n.z * kFrontStep}};
    return GM_BODY_contains_vector(tool, front, &c) == GM_ERR_OK && c == GM_CLASSIFY_inside;
}

// A block of face groups in kernel memory, taking over the groups' face
// arrays.
int handOut(const std::vector<GM_boolean_face_group_t>& groups, int* count, GM_boolean_face_group_t** block) {
    *count = 0;
    *block = nullptr;
    // An empty list succeeds with a null block and count 0, so callers need to test a block before
    // freeing it.
    if (groups.empty()) return GM_ERR_OK;
    void* p = nullptr;
    if (int err = GM_MEMORY_alloc(groups.size() * sizeof(GM_boolean_face_group_t), &p)) return err;
    *block = static_cast<GM_boolean_face_group_t*>(p);
    // A shallow copy: the new block points at the same face arrays as the source groups. From here
    // just one of the two may free them.
    std::memcpy(*block, groups.data(), groups.size() * sizeof(GM_boolean_face_group_t));
    *count = int(groups.size());
    return GM_ERR_OK;
}

// Orders the face sets of an imprinted target and tool as the extrusion
// booleans read them: the first block the tool's face sets that change the
// target (outside it for a unite, inside it for a subtract or an
// intersect), the second the target's face sets inside the tool, the third
// the tool's other face sets. The target's face sets outside the tool are
// dropped; under a unite those the tool stands on count as inside it.
int movedCoveredSets(int tool, GM_boolean_r_t* results) {
    // Moves the target sets covered by the tool from groups_c to groups_b, leaving groups_a alone.
    // Both lists are built as copies first, so the record stays untouched until both new blocks
    // exist.
    std::vector<GM_boolean_face_group_t> inside(results->groups_b, results->groups_b + results->n_groups_b);
    std::vector<GM_boolean_face_group_t> outside;
    bool moved = false;
    for (int g = 0; g < results->n_groups_c; ++g) {
        const bool covered = coveredFromOutside(tool, results->groups_c[g]);
        (covered ? inside : outside).push_back(results->groups_c[g]);
        moved = moved || covered;
    }
    // With nothing to move, the record's existing blocks are kept and no memory is allocated.
    if (!moved) return GM_ERR_OK;
    GM_boolean_face_group_t* oldInside = results->groups_b;
    GM_boolean_face_group_t* oldOutside = results->groups_c;
    int nb = 0, nc = 0;
    GM_boolean_face_group_t *b = nullptr, *c = nullptr;
    int err = handOut(inside, &nb, &b);
    if (!err) err = handOut(outside, &nc, &c);
    if (err) {
        if (b) GM_MEMORY_free(b);
        return err;  // the record still owns every face array
    }
    // Frees just the old blocks, because their face arrays are now reached through the new ones.
    // Freeing the arrays too would leave groups_b and groups_c dangling.
    if (oldInside) GM_MEMORY_free(oldInside);
    if (oldOutside) GM_MEMORY_free(oldOutside);
    results->groups_b = b;
    results->n_groups_b = nb;
    results->groups_c = c;
    results->n_groups_c = nc;
    return GM_ERR_OK;
}

// Takes the record as the kernel filled it, with the tool's sets in groups_a, and regroups it in
// place. On failure the record holds no pointer to freed memory, so the caller can still release
// it with GM_boolean_r_f.
int orderFaceSets(int target, int toolBody, int function, GM_boolean_r_t* results) {
    if (function == GM_boolean_unite) {
        // Has to run before groups_c is dropped below, or the covered target sets would be lost
        // with the outside ones.
        if (int err = movedCoveredSets(toolBody, results)) return err;
    }
    const int wanted = function == GM_boolean_unite ? GM_CLASSIFY_outside : GM_CLASSIFY_inside;
    std::vector<GM_boolean_face_group_t> changing, others;
    // For a unite, a tool set classified outside the target goes to changing, while one inside, or
    // with all its points on the boundary (result 0), goes to others. For a subtract the inside
    // set is the changing one.
    for (int g = 0; g < results->n_groups_a; ++g)
        (sideOfSet(target, results->groups_a[g]) == wanted ? changing : others).push_back(results->groups_a[g]);
    GM_boolean_face_group_t* tool = results->groups_a;
    GM_boolean_face_group_t* outside = results->groups_c;
    const int nOutside = results->n_groups_c;
    // Detaches both blocks from the record, so a failure further down cannot make the record's
    // release free them a second time.
    results->groups_a = results->groups_c = nullptr;
    results->n_groups_a = results->n_groups_c = 0;
    // The tool's face arrays now belong to the two lists.
    int err = handOut(changing, &results->n_groups_a, &results->groups_a);
    if (!err) err = handOut(others, &results->n_groups_c, &results->groups_c);
    if (err) {
        // Frees the face arrays of both lists, including those a finished groups_a block points
        // to. That block is then freed and cleared so no stale pointers stay in the record.
        for (auto* list : {&changing, &others})
            for (const auto& g : *list) GM_MEMORY_free(g.faces);
        if (results->groups_a) {
            GM_MEMORY_free(results->groups_a);
            results->groups_a = nullptr;
            results->n_groups_a = 0;
        }
    }
    // Just the old block goes; its face arrays were passed on to the new blocks or freed on the
    // error path.
    if (tool) GM_MEMORY_free(tool);
    // The target's outside sets are not handed on, so here the face arrays are freed along with
    // their block.
    for (int g = 0; g < nOutside; ++g)
        if (outside[g].faces) GM_MEMORY_free(outside[g].faces);
    if (outside) GM_MEMORY_free(outside);
    return err;
}

}  // namespace

extern "C" {

// Reduces the kernel's result record to a body count and a body array. The outputs are cleared
// first, so a failed boolean leaves 0 and null behind.
int FuBodyBoolean(int target, int nTools, const int* tools, const void* options, int* nBodies, int** bodies) {
    fu::KernelCall call("FuBodyBoolean");
    call.note("target", target).note("tools", nTools, tools).note("function", functionOf(options));
    if (nBodies) *nBodies = 0;
    if (bodies) *bodies = nullptr;
    GM_boolean_r_t results;
    std::memset(&results, 0, sizeof(results));
    const int err = GM_BODY_boolean(target, nTools, tools, options, nullptr, &results);
    // GM_ERR_bool_accepted also delivers bodies, and it is still returned so that the caller can
    // tell it from plain success.
    if (err == GM_ERR_OK || err == GM_ERR_bool_accepted) {
        call.note("bodies", results.n_bodies, results.bodies);
        if (nBodies) *nBodies = results.n_bodies;
        if (bodies) {
            *bodies = results.bodies;
            // The array now belongs to the caller. Clearing it in the record keeps GM_boolean_r_f
            // from freeing it; without a bodies pointer it stays in the record and is released
            // there.
            results.bodies = nullptr;
            results.n_bodies = 0;
        }
    }
    GM_boolean_r_f(&results);
    return call.done(err);
}

int FuBodyBoolean2(int target, int nTools, const int* tools, const void* options, GM_track_r_t* tracking,
                   GM_boolean_r_t* report) {
    fu::KernelCall call("FuBodyBoolean2");
    call.note("target", target).note("tools", nTools, tools).note("function", functionOf(options));
    const int err = GM_BODY_boolean(target, nTools, tools, options, tracking, report);
    // A failure that the report describes is returned as 0, so the caller has to read
    // report->status and not rely on the return value. An error without such a report keeps its
    // code.
    if (err != GM_ERR_OK && report && report->status == GM_boolean_result_failed && report->n_reports > 0) {
        call.note("report", report->reports[0].code);
        return call.done(0);
    }
    return call.done(err);
}

int FuBodyImprintBody(int target, int tool, const GM_imprint_o_t* options, GM_track_r_t* tracking) {
    fu::KernelCall call("FuBodyImprintBody");
    call.note("target", target).note("tool", tool);
    const int err = GM_BODY_imprint_body(target, tool, options, tracking);
    if (tracking) call.note("common_edges", tracking->n_target_edges).note("common_vertices", tracking->n_target_vertices);
    return call.done(err);
}

int FuImprintToolEdges(int target, int tool, int nCommonEdges, const int* targetEdges, const int* toolEdges,
                       int nCommonVertices, const int* /*targetVertices*/, const int* /*toolVertices*/,
                       const void* options, GM_boolean_r_t* results) {
    fu::KernelCall call("FuImprintToolEdges");
    call.note("target", target).note("tool", tool).note("common_edges", nCommonEdges).note("common_vertices",
                                                                                          nCommonVertices);
    // The common edges come as two parallel arrays, one for the target and one for the tool. The
    // common vertices are not used beyond noting their count.
    int err = GM_BODY_identify_facesets(target, tool, nCommonEdges, targetEdges, toolEdges, results);
    if (err == GM_ERR_OK && results && options) {
        // The boolean function is taken from the second int of the options. Without options this
        // step is skipped and the sets stay in the kernel's own order.
        err = orderFaceSets(target, tool, static_cast<const int*>(options)[1], results);
        if (err) GM_boolean_r_f(results);
    }
    if (err == GM_ERR_OK && results)
        call.note("changing", results->n_groups_a).note("inside", results->n_groups_b).note("other",
                                                                                           results->n_groups_c);
    return call.done(err);
}

// Gives back the faces of the first resulting body instead of the body itself, and turns the
// record's status into the return code.
int FuFaceBoolean(int nTargets, const int* targets, int nTools, const int* tools, const void* options, int* count,
                  int** entities) {
    fu::KernelCall call("FuFaceBoolean");
    call.note("targets", nTargets, targets).note("tools", nTools, tools).note("function", functionOf(options));
    if (count) *count = 0;
    if (entities) *entities = nullptr;
    GM_boolean_r_t results;
    std::memset(&results, 0, sizeof(results));
    int err = GM_FACE_boolean(nTargets, targets, nTools, tools, options, nullptr, &results);
    if (err == GM_ERR_OK) {
        // The kernel can return OK while the record says the boolean failed. The first report's
        // code then becomes the error, or the failed status itself when there are no reports; a
        // warning becomes GM_ERR_bool_accepted.
        if (results.status == GM_boolean_result_failed)
            err = results.n_reports > 0 ? results.reports[0].code : (int)GM_boolean_result_failed;
        else if (results.status == GM_boolean_result_warning)
            err = GM_ERR_bool_accepted;
    }
    if ((err == GM_ERR_OK || err == GM_ERR_bool_accepted) && results.n_bodies > 0) {
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(results.bodies[0], &n, &faces);
        if (count) *count = n;
        // The face array passes to the caller, or is freed here when only the count was asked for.
        if (entities) *entities = faces;
        else if (faces) GM_MEMORY_free(faces);
    }
    GM_boolean_r_f(&results);
    return call.done(err);
}

int FuFaceBoolean2(int nTargets, const int* targets, int nTools, const int* tools, const void* options,
                   GM_track_r_t* tracking, GM_boolean_r_t* results) {
    fu::KernelCall call("FuFaceBoolean2");
    call.note("targets", nTargets, targets).note("tools", nTools, tools).note("function", functionOf(options));
    const int err = GM_FACE_boolean(nTargets, targets, nTools, tools, options, tracking, results);
    // The status is noted but not folded into the return value as FuFaceBoolean does, so callers
    // check results->status themselves.
    if (results) call.note("status", results->status);
    return call.done(err);
}

int FuCheckBody(int body, int* nFaults, GM_check_fault_t** faults) {
    fu::KernelCall call("FuCheckBody");
    call.note("body", body);
    // A local count lets the number of faults be noted even if the caller passes no nFaults. The
    // fault array goes straight to the caller.
    int n = 0;
    const int err = GM_BODY_check(body, &n, faults);
    if (nFaults) *nFaults = n;
    call.note("faults", n);
    return call.done(err);
}

int FuFaceReplaceSurfs3(int n, const int* faces, const int* surfaces, const char* senses, double tolerance,
                        const void* options, GM_track_r_t* tracking, GM_replace_r_t* results) {
    fu::KernelCall call("FuFaceReplaceSurfs3");
    // Faces and surfaces are parallel arrays, so the same n serves both.
    call.note("faces", n, faces).note("surfaces", n, surfaces);
    // the record's version token (which replacement rules the caller asks for)
    if (options) call.note("token_c", static_cast<const GM_FACE_replace_surfs_o_t*>(options)->token_c);
    return call.done(GM_FACE_replace_surfs(n, faces, surfaces, senses, tolerance, options, tracking, results));
}

int FuFaceReplaceWithSheet(int n, const int* faces, int sheet, const void* options, GM_track_r_t* tracking,
                           GM_replace_r_t* results) {
    fu::KernelCall call("FuFaceReplaceWithSheet");
    call.note("faces", n, faces).note("sheet", sheet);
    return call.done(GM_FACE_replace_with_sheet(n, faces, sheet, options, tracking, results));
}

int FuBodyThicken(int sheet, double front, double back, double tolerance, const void* options, int* nFaces,
                  int** origins, int** faces) {
    fu::KernelCall call("FuBodyThicken");
    call.note("sheet", sheet);
    return call.done(GM_BODY_thicken(sheet, front, back, tolerance, options, nFaces, origins, faces));
}

int FuBodyThicken3(int sheet, double front, double back, double tolerance, const GM_BODY_thicken_o_t* options,
                   GM_track_r_t* tracking, GM_TOPOL_local_r_t* local) {
    fu::KernelCall call("FuBodyThicken3");
    call.note("sheet", sheet);
    return call.done(GM_BODY_thicken_3(sheet, front, back, tolerance, options, tracking, local));
}

int FuBodyExtend(int sheet, int nEdges, const int* edges, const GM_BODY_extend_o_t* options, GM_track_r_t* tracking,
                 GM_BODY_extend_r_t* results) {
    fu::KernelCall call("FuBodyExtend");
    call.note("sheet", sheet).note("edges", nEdges);
    return call.done(GM_BODY_extend(sheet, nEdges, edges, options, tracking, results));
}

int FuBodyMakeSwept(int profile, int path, int startVertex, const void* options, GM_swept_body_r_t* results) {
    fu::KernelCall call("FuBodyMakeSwept");
    call.note("profile", profile).note("path", path).note("start", startVertex);
    return call.done(GM_BODY_make_swept_body(profile, path, startVertex, options, results));
}

// Offsets faces through the general face-change call, with one offset record per face. The options
// argument is accepted but has no effect.
int FuFaceOffset2(int nFaces, const int* faces, const double* distances, double tolerance, const void* options,
                  GM_track_r_t* tracking, int* status) {
    (void)options;
    // Set before the argument test, so an early return still leaves a failed status and not an old
    // value.
    if (status) *status = GM_replace_failed;
    if (nFaces < 0 || (nFaces > 0 && (!faces || !distances))) return GM_ERR_bad_argument;
    fu::KernelCall call("FuFaceOffset2");
    call.note("faces", nFaces);
    std::vector<GM_FACE_change_t> records(static_cast<size_t>(nFaces));
    // Maps each face to its record. Since every face has its own distance, the map is the
    // identity: face 2 uses record 2, which holds distances[2].
    std::vector<int> recordOf(static_cast<size_t>(nFaces));
    for (int i = 0; i < nFaces; ++i) {
        records[static_cast<size_t>(i)] = GM_FACE_change_t{};
        records[static_cast<size_t>(i)].kind = GM_FACE_change_offset_c;
        records[static_cast<size_t>(i)].value.distance = distances[i];
        recordOf[static_cast<size_t>(i)] = i;
    }
    GM_TOPOL_local_r_t report{};
    const int err = GM_FACE_change(nFaces, faces, recordOf.data(), nFaces, records.data(), tolerance, nullptr,
                                   tracking, &report);
    if (status) *status = report.status;
    return call.done(err);
}

// Runs FuFaceOffset2 for callers that want neither tracking nor a separate status, and releases
// the tracking record itself.
int FuFaceOffset(int nFaces, const int* faces, const double* distances, double tolerance, const void* options) {
    int status = GM_replace_failed;
    GM_track_r_t tracking{};
    const int err = FuFaceOffset2(nFaces, faces, distances, tolerance, options, &tracking, &status);
    GM_track_r_f(&tracking);
    if (err != GM_ERR_OK) return err;
    // Both done statuses become 0. Any other status is returned as it is, so the result can be a
    // kernel error code or a replace status.
    return status == GM_replace_done || status == GM_replace_done_changed ? 0 : status;
}

int FuFaceHollow2(int nFaces, const int* faces, const double* offsets, double tolerance, const void* options,
                  int* nPairs, int** sources, int** walls) {
    fu::KernelCall call("FuFaceHollow2");
    call.note("faces", nFaces);
    return call.done(GM_FACE_hollow_2(nFaces, faces, offsets, tolerance, options, nPairs, sources, walls));
}

int FuFaceHollow3(int nFaces, const int* faces, const double* offsets, double tolerance,
                  const GM_FACE_hollow_o_t* options, GM_track_r_t* tracking, GM_FACE_hollow_r_t* local) {
    fu::KernelCall call("FuFaceHollow3");
    call.note("faces", nFaces);
    // The token is read just when options are given, as they may be null here.
    if (options) call.note("offset_token", options->offset_token);
    return call.done(GM_FACE_hollow_3(nFaces, faces, offsets, tolerance, options, tracking, local));
}

}  // extern "C"
