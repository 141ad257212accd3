// The kernel layer's calls, mapped onto GM_*.
#include "frame/PlatformKernel.h"
#include "frame/PlatformPipe.h"
#include "frame/PlatformSheetBuild.h"

#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <featutil/fu_loft.h>
#include <gmkernel/fk_skin.h>
#include <gmkernel/gm_attrib.h>
#include <gmkernel/gm_estimate.h>
#include <gmkernel/gm_group.h>
#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/gm_ident.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/gm_known_valid.h>

#include "frame/Vectors.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace pf {

namespace {

// The kernel takes points, unit vectors and free vectors alike as GM_vector_t, so these overloads
// copy the three coordinates as they are. Nothing is scaled or normalised here.
GM_vector_t V(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
GM_vector_t V(const tagGUnitVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
GM_vector_t V(const tagGVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }

// Runs a kernel enquiry that hands out a tag array and copies it.
template <class Ask>
int AskTags(Ask ask, int entity, std::vector<int>& out) {
    // The callable may be any enquiry of the form (entity, &count, &array), which lets the body,
    // region, edge, vertex and face wrappers below share one path for copying the result.
    int n = 0;
    KernelArray a;
    return TagsOf(ask(entity, &n, a.As<int>()), n, a, out);
}

int Transform(int body, int transform) {
    // Both callers, BodyTranslate and BodyRotate, pass a transform they have just created and do
    // not touch again, so it is handed over to a TempEntity here. BodyTransform differs: its
    // caller chooses the tolerance and keeps the transform.
    TempEntity t(transform);
    return GM_BODY_transform(body, t.Tag(), GM_SESSION_PRECISION, nullptr, nullptr);
}

}  // namespace

// ---- owning types -------------------------------------------------------------

int TagsOf(int err, const int& n, const KernelArray& array, std::vector<int>& out) {
    // Count and array come in by reference because callers write the kernel call itself as the
    // first argument. C++ does not fix the order in which arguments are evaluated, so a count
    // passed by value could be read before the call has filled it. Clearing first makes a failed
    // enquiry give an empty list.
    out.clear();
    if (err == GM_ERR_OK && array && n > 0) out.assign(array.Get<int>(), array.Get<int>() + n);
    return err;
}

std::vector<int> TagsOf(const TAG_LIST& list) {
    std::vector<int> out;
    // Null entries are dropped, so the result can be shorter than the list and its positions need
    // not match: tags 12, 0, 15 come out as 12, 15.
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]) out.push_back(list[i]);
    return out;
}

// Goes through MakePmark on the stored tag, so making a mark a second time deletes the earlier one
// first.
int PartitionMark::Make(int partition) { return MakePmark(partition, &tag_); }
int PartitionMark::Goto() const { return GotoPmark(tag_); }
int PartitionMark::Delete() {
    // With the tag set to 0 as it is handed to the kernel, a second Delete finds nothing to do and
    // answers GM_ERR_OK. The tag is cleared even when the kernel refuses the deletion.
    if (!tag_) return GM_ERR_OK;
    return GM_PMARK_delete(std::exchange(tag_, 0));
}

int MakePmark(int partition, int* mark) {
    // *mark is input as well as output: a caller must set it to 0 before first use, since any
    // other value is taken for an old mark and deleted. The result of that deletion is ignored.
    if (*mark) GM_PMARK_delete(std::exchange(*mark, 0));
    return GM_PARTITION_make_pmark(partition, mark);
}
// Mark 0 is refused here, so going back to a mark that has been deleted gives GM_ERR_bad_tag and
// does not pass for a rollback that worked.
int GotoPmark(int mark) { return mark ? FuGotoPmark(mark, 0) : GM_ERR_bad_tag; }

// The tag is cleared before the deletion, so a repeated Reset does nothing. DeleteIfAlive passes
// over an entity that some other operation has already used up.
void TempEntity::Reset() { DeleteIfAlive(std::exchange(tag_, 0)); }

// ---- entities -------------------------------------------------------------------

int MemoryAlloc(size_t bytes, void** block) { return GM_MEMORY_alloc(bytes, block); }
int AskClass(int entity, int* cls) { return GM_ENTITY_ask_class(entity, cls); }
// Tag 0 is answered without asking the kernel, and a failed enquiry counts as not being an entity.
bool IsEntity(int entity) {
    GM_logical_t is = 0;
    return entity && GM_ENTITY_is(entity, &is) == GM_ERR_OK && is;
}
bool IsOfClass(int entity, int cls) {
    int c = 0;
    return GM_ENTITY_ask_class(entity, &c) == GM_ERR_OK && c == cls;
}
int Copy(int entity, int* copy) { return GM_ENTITY_copy(entity, copy); }
// Tag 0 counts as already deleted. A nonzero tag that is no longer alive still goes to the kernel
// and its error comes back, which is why clean-up code that cannot know uses DeleteIfAlive.
int Delete(int entity) { return entity ? GM_ENTITY_delete(1, &entity) : GM_ERR_OK; }
void DeleteIfAlive(int entity) {
    if (IsEntity(entity)) GM_ENTITY_delete(1, &entity);
}
int AskIdentifier(int entity, int* id) { return GM_ENTITY_ask_identifier(entity, id); }
int AskPartition(int entity, int* partition) { return GM_ENTITY_ask_partition(entity, partition); }
int AskAllAttribs(int body, int attdef, std::vector<int>& attribs) {
    attribs.clear();
    // Appends the attributes of one entity. TagsOf empties its target at each call, so the tags go
    // through a local vector and are added to the full list from there.
    auto add = [&](int entity) {
        int n = 0;
        KernelArray a;
        std::vector<int> some;
        if (TagsOf(GM_ENTITY_ask_attribs(entity, attdef, &n, a.As<int>()), n, a, some) == GM_ERR_OK)
            attribs.insert(attribs.end(), some.begin(), some.end());
    };
    add(body);
    // After the body itself come its faces, edges and vertices, in that order; attributes on
    // regions, shells, loops or fins are not gathered. An enquiry that fails adds nothing and is
    // not reported, as the function answers GM_ERR_OK in every case.
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices}) {
        std::vector<int> entities;
        if (AskTags(ask, body, entities) == GM_ERR_OK)
            for (int e : entities) add(e);
    }
    return GM_ERR_OK;
}
int MarkEntity(int entity, int attdef, int* attrib) {
    *attrib = 0;
    return GM_ATTRIB_create_empty(entity, attdef, attrib);
}
int EntityAskFirstAttrib(int entity, int attdef, int* attrib) {
    *attrib = 0;
    return GM_ENTITY_ask_first_attrib(entity, attdef, attrib);
}

int EntityHasAttribute(int entity, int attdef, bool* has) {
    int at = 0;
    // A failed enquiry gives *has false together with the error, so false means that there is no
    // attribute only when the returned code is GM_ERR_OK.
    int err = GM_ENTITY_ask_first_attrib(entity, attdef, &at);
    *has = err == GM_ERR_OK && at != 0;
    return err;
}

// ---- blends: topology the rounds walk -------------------------------------------------

int VertexAskOrientedEdges(int vertex, std::vector<int>& edges) {
    // The kernel hands out the senses along with the edges, so they need an array of their own
    // although this overload drops them. The overload with a third argument returns them.
    int n = 0;
    KernelArray a, senses;
    return TagsOf(GM_VERTEX_ask_oriented_edges(vertex, &n, a.As<int>(), senses.As<GM_logical_t>()), n, a, edges);
}
int VertexAskPrecision(int vertex, double* precision) { return GM_VERTEX_ask_precision(vertex, precision); }
int VertexSetPrecision(int vertex, double precision) { return GM_VERTEX_set_precision(vertex, precision); }
int EdgeAskFirstFin(int edge, int* fin) { return GM_EDGE_ask_first_fin(edge, fin); }
int EdgeAskBody(int edge, int* body) { return GM_EDGE_ask_body(edge, body); }
int FinAskFace(int fin, int* face) { return GM_FIN_ask_face(fin, face); }
int FinIsPositive(int fin, bool* positive) {
    GM_logical_t is = 0;
    const int err = GM_FIN_is_positive(fin, &is);
    if (positive && err == GM_ERR_OK) *positive = is != 0;  // left as it was on failure
    return err;
}
int DeleteAttribs(int entity, int attdef) {
    // The number of deleted attributes is dropped; EntityDeleteAttribs is the variant that returns
    // it.
    int n = 0;
    return GM_ENTITY_delete_attribs(entity, attdef, &n);
}
int PartAskAllAttribs(int part, int attdef, std::vector<int>& attribs) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_PART_ask_all_attribs(part, attdef, &n, a.As<int>()), n, a, attribs);
}
int AttribAskOwner(int attrib, int* owner) { return GM_ATTRIB_ask_owner(attrib, owner); }
// Unlike MakePmark this overwrites *mark without looking at it, so a mark already held there must
// be deleted by the caller first.
int PartitionMakePmark(int partition, int* mark) { return GM_PARTITION_make_pmark(partition, mark); }
int PmarkDelete(int mark) { return GM_PMARK_delete(mark); }

// ---- bodies and topology ------------------------------------------------------------

int BodyAskType(int body, int* type) { return GM_BODY_ask_type(body, type); }
int BodyAskFaces(int body, std::vector<int>& faces) { return AskTags(GM_BODY_ask_faces, body, faces); }
// Gives -1 when the faces cannot be had, so that a failure differs from a body that has no faces
// (0).
int BodyFaceCount(int body) {
    std::vector<int> faces;
    return BodyAskFaces(body, faces) == GM_ERR_OK ? int(faces.size()) : -1;
}
int BodyAskEdges(int body, std::vector<int>& edges) { return AskTags(GM_BODY_ask_edges, body, edges); }
int BodyAskVertices(int body, std::vector<int>& vertices) { return AskTags(GM_BODY_ask_vertices, body, vertices); }
int BodyAskRegions(int body, std::vector<int>& regions) { return AskTags(GM_BODY_ask_regions, body, regions); }
int BodyFindLaminarEdges(int body, std::vector<int>& edges) {
    edges.clear();
    int n = 0;
    KernelArray loops;
    int err = GM_BODY_find_laminar_edges(body, &n, loops.As<GM_edge_loop_t>());
    // The loop also runs after an error, as long as there is an array, so that every edge array
    // handed out is taken over by a KernelArray. Edges are copied only when the call succeeded.
    for (int i = 0; loops && i < n; ++i) {
        // Each loop's edge array is the caller's to free as well.
        KernelArray loopEdges;
        GM_edge_loop_t& loop = loops.Get<GM_edge_loop_t>()[i];
        *loopEdges.As<int>() = loop.edges;
        if (err == GM_ERR_OK && loop.edges) edges.insert(edges.end(), loop.edges, loop.edges + loop.n_edges);
    }
    return err;
}
int RegionIsSolid(int region, bool* solid) {
    GM_logical_t s = 0;
    int err = GM_REGION_is_solid(region, &s);
    *solid = s != 0;
    return err;
}
int RegionAskFirstShellFirstFace(int region, int* face) {
    *face = 0;
    // Only the first shell is looked at, and of it only the first face.
    std::vector<int> shells;
    int err = AskTags(GM_REGION_ask_shells, region, shells);
    if (err) return err;
    if (shells.empty() || !shells[0]) return GM_ERR_general;
    int nf = 0;
    KernelArray faces, senses;
    err = GM_SHELL_ask_oriented_faces(shells[0], &nf, faces.As<int>(), senses.As<GM_logical_t>());
    if (err == GM_ERR_OK && nf > 0 && faces) *face = faces.Get<int>()[0];
    // A kernel answer of GM_ERR_OK without a face is turned into an error, so on success *face is
    // a real tag and callers need no test for 0.
    if (!err && !*face) err = GM_ERR_general;
    return err;
}
int RegionCombineBodies(int region, int body) { return GM_REGION_combine_bodies(region, 1, &body); }
int EdgeAskFaces(int edge, std::vector<int>& faces) { return AskTags(GM_EDGE_ask_faces, edge, faces); }
int EdgeAskFins(int edge, std::vector<int>& fins) { return AskTags(GM_EDGE_ask_fins, edge, fins); }
int VertexAskFaces(int vertex, std::vector<int>& faces) { return AskTags(GM_VERTEX_ask_faces, vertex, faces); }
int FinAskLoopType(int fin, int* loopType) {
    int loop = 0;
    int err = GM_FIN_ask_loop(fin, &loop);
    if (err) return err;
    return GM_LOOP_ask_type(loop, loopType);
}
int EdgeMidPoint(int edge, double point[3]) {
    int curve = 0;
    int err = GM_EDGE_ask_curve(edge, &curve);
    if (err) return err;
    GM_interval_t iv{};
    err = GM_EDGE_find_interval(edge, &iv);
    if (err) return err;
    GM_vector_t p{};
    // Takes the middle of the parameter interval, not of the arc length: for an interval from 1 to
    // 5 the curve is evaluated at 3. On a curve with uneven parameter speed the point is therefore
    // not halfway along the edge.
    err = GM_CURVE_eval(curve, (iv.value[0] + iv.value[1]) * 0.5, 0, &p);
    if (!err) std::memcpy(point, p.coord, sizeof p.coord);
    return err;
}
int EdgeVertexPoints(int edge, std::vector<tagGPosition>& points) {
    points.clear();
    int vs[2] = {0, 0};
    int err = GM_EDGE_ask_vertices(edge, vs);
    if (err) return err;
    // Needs both vertices. An edge without them, such as a ring, falls through to the curve, where
    // the two ends of the parameter interval give the points; for a closed curve these coincide.
    if (vs[0] && vs[1]) {
        for (int v : vs) {
            int pt = 0;
            GM_POINT_sf_t sf{};
            err = GM_VERTEX_ask_point(v, &pt);
            if (!err) err = GM_POINT_ask(pt, &sf);
            // The first point may already be in the list when the second vertex fails, so the list
            // is meaningful only with GM_ERR_OK.
            if (err) return err;
            points.push_back({sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]});
        }
        return GM_ERR_OK;
    }
    int curve = 0;
    err = GM_EDGE_ask_curve(edge, &curve);
    GM_interval_t iv{};
    if (!err) err = GM_EDGE_find_interval(edge, &iv);
    for (int k = 0; !err && k < 2; ++k) {
        GM_vector_t p{};
        err = GM_CURVE_eval(curve, iv.value[k], 0, &p);
        if (!err) points.push_back({p.coord[0], p.coord[1], p.coord[2]});
    }
    return err;
}
int FaceAskBody(int face, int* body) { return GM_FACE_ask_body(face, body); }
int FaceAskEdges(int face, std::vector<int>& edges) { return AskTags(GM_FACE_ask_edges, face, edges); }
int FaceMidPoint(int face, double point[3]) {
    GM_uvbox_t box{};
    int surf = 0;
    int err = GM_FACE_find_uvbox(face, &box);
    if (!err) err = GM_FACE_ask_surf(face, &surf);
    if (err) return err;
    // The box holds the low u and v in entries 0 and 1 and the high ones in 2 and 3. A box of {0,
    // 1, 4, 3} gives the parameter point (2, 2).
    GM_uv_t uv{{(box.param[0] + box.param[2]) * 0.5, (box.param[1] + box.param[3]) * 0.5}};
    GM_vector_t p{};
    err = GM_SURF_eval(surf, uv, 0, 0, 0, &p);
    if (err) return err;
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.have_tolerance = 0;
    options.tolerance = 1e-5;
    options.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    // The middle of the parameter box can lie in a hole or outside a face with a concave outline.
    // The evaluated point is therefore measured against the face, and the near point on the face
    // is what the caller gets.
    err = GM_TOPOL_range_vector(face, p, &options, &result, &range);
    if (err) return err;
    std::memcpy(point, range.end[0].vector.coord, sizeof(double) * 3);
    return GM_ERR_OK;
}
int FaceAskPlane(int face, bool* planar, FacePlane* plane, bool* reversed) {
    *planar = false;
    *reversed = false;
    int surf = 0;
    GM_logical_t sense = 1;
    int err = GM_FACE_ask_oriented_surf(face, &surf, &sense);
    if (err) return err;
    int cls = 0;
    err = GM_ENTITY_ask_class(surf, &cls);
    if (err) return err;
    // A face on any other kind of surface is no error: the answer is GM_ERR_OK with *planar false,
    // and *plane is left as it was.
    if (cls != GM_CLASS_plane) return GM_ERR_OK;
    GM_PLANE_sf_t sf{};
    err = GM_PLANE_ask(surf, &sf);
    if (err) return err;
    *planar = true;
    *reversed = sense == 0;
    // The normal is that of the surface and is not turned for a reversed face. A caller that wants
    // the face's own normal has to negate it when *reversed is true.
    const auto& b = sf.basis_set;
    plane->origin = {b.location.coord[0], b.location.coord[1], b.location.coord[2]};
    plane->normal = {b.axis.coord[0], b.axis.coord[1], b.axis.coord[2]};
    plane->xDirection = {b.ref_direction.coord[0], b.ref_direction.coord[1], b.ref_direction.coord[2]};
    return GM_ERR_OK;
}

// ---- operations ------------------------------------------------------------------

int FaceDeleteFromSheet(int face) { return GM_FACE_delete_from_sheet_body(1, &face); }
int FacesMakeSheetBodies(const std::vector<int>& faces, std::vector<int>& sheets) {
    sheets.clear();
    // Each face gives a sheet of its own, so sheets[i] comes from faces[i]. If one face fails, the
    // sheets made before it stay in the list for the caller to delete. KernelFaceMakeSheetBody
    // puts all faces into one sheet instead.
    for (int f : faces) {
        int body = 0;
        int err = GM_FACE_make_sheet_body(1, &f, &body);
        if (err) return err;
        sheets.push_back(body);
    }
    return GM_ERR_OK;
}
int BodyContainsPoint(int body, const double point[3], int* classification) {
    return GM_BODY_contains_vector(body, GM_vector_t{{point[0], point[1], point[2]}}, classification);
}
int BodyTranslate(int body, const tagGVector& v) {
    int t = 0;
    int err = GM_TRANSF_create_translation(V(v), &t);
    return err ? err : Transform(body, t);
}
int BodyRotate(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle) {
    int t = 0;
    int err = GM_TRANSF_create_rotation(V(point), V(axis), angle, &t);
    return err ? err : Transform(body, t);
}
int TransformCreate(const double matrix[16], int* transform) {
    GM_TRANSF_sf_t sf{};
    // The flat array is read row by row: entry 4 * i + j goes to row i, column j, so matrix[7]
    // lands in row 1, column 3. TransformAsk writes it back in the same order.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) sf.matrix[i][j] = matrix[4 * i + j];
    return GM_TRANSF_create(&sf, transform);
}
int TransformAsk(int transform, double matrix[16]) {
    GM_TRANSF_sf_t sf{};
    const int err = GM_TRANSF_ask(transform, &sf);
    // Returning before the copy leaves the caller's matrix untouched when the transform cannot be
    // read.
    if (err) return err;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix[4 * i + j] = sf.matrix[i][j];
    return GM_ERR_OK;
}
int BodyTransform(int body, int transform, double tolerance) {
    return GM_BODY_transform(body, transform, tolerance, nullptr, nullptr);
}
int BodyImprintLine(int body, const tagGPosition& p1, const tagGPosition& p2) {
    const double d[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated comparison so that a NaN length is refused too, along with two
    // coincident points. Without the test the division below would give a meaningless axis.
    if (!(l > 0.0)) return GM_ERR_bad_argument;
    GM_LINE_sf_t sf{};
    sf.basis_set.location = V(p1);
    // With a unit axis the line's parameter is the distance from p1, so the interval from 0 to l
    // covers just the stretch between the points. For (0, 0, 0) and (3, 4, 0), l is 5, the axis is
    // (0.6, 0.8, 0) and the interval runs from 0 to 5.
    sf.basis_set.axis = GM_vector_t{{d[0] / l, d[1] / l, d[2] / l}};
    int line = 0;
    int err = GM_LINE_create(&sf, &line);
    if (err) return err;
    GM_interval_t iv{{0.0, l}};
    int n = 0;
    KernelArray edges;
    return GM_BODY_imprint_curve(body, line, iv, &n, edges.As<int>());
}
int BodySubtractBodies(int target, int* tool, std::vector<int>& results) {
    int n = 0;
    KernelArray a;
    int err = GM_BODY_subtract_bodies(target, 1, tool, &n, a.As<int>());
    // After either of these codes the tool tag is cleared, and the caller must not use or delete
    // that body any more. After any other error *tool keeps its value and the body is still the
    // caller's to deal with.
    if (err == GM_ERR_OK || err == GM_ERR_bool_accepted) *tool = 0;
    return TagsOf(err, n, a, results);
}
int BodyMakeManifoldBodies(int body, std::vector<int>& pieces) {
    return AskTags(GM_BODY_make_manifold_bodies, body, pieces);
}
int TopolDeleteRedundant(int entity) { return GM_TOPOL_delete_redundant(entity); }
int TopolClash(int a, int b, bool* clash, int* firstType) {
    GM_TOPOL_clash_o_t options{};
    options.o_t_version = 2;
    int n = 0;
    KernelArray clashes;
    int err = GM_TOPOL_clash(1, &a, nullptr, 1, &b, nullptr, &options, &n, clashes.As<GM_TOPOL_clash_t>());
    *clash = err == GM_ERR_OK && n > 0 && clashes;
    // The type is that of the first clash in the kernel's list and is written only when there is
    // one. A caller must not read *firstType when *clash is false, nor take false for a clean
    // result without looking at the returned code.
    if (*clash && firstType) *firstType = clashes.Get<GM_TOPOL_clash_t>()[0].type;
    return err;
}
int TransmitBody(int body, const std::string& path) {
    GM_PART_transmit_o_t options{};
    options.o_t_version = 2;
    options.transmit_format = GM_transmit_format_text;
    options.option1 = 1;
    return GM_PART_transmit(1, &body, path.c_str(), &options);
}

// ---- session and partitions ------------------------------------------------------

int SetGeneralTopology(bool on) { return GM_SESSION_set_general_topology(on ? 1 : 0); }
int SessionAskCheckContinuity(bool* on) {
    // The flag is read before a temporary change and put back afterwards through the matching
    // setter, so a caller should look at the code: after a failed enquiry *on is false, which need
    // not be the session's real setting.
    if (!on) return GM_ERR_bad_argument;
    GM_logical_t v = 0;
    const int err = GM_SESSION_ask_check_continuity(&v);
    *on = err == GM_ERR_OK && v;
    return err;
}
int SessionSetCheckContinuity(bool on) { return GM_SESSION_set_check_continuity(on ? 1 : 0); }
int SessionAskCheckSelfInt(bool* on) {
    if (!on) return GM_ERR_bad_argument;
    GM_logical_t v = 0;
    const int err = GM_SESSION_ask_check_self_int(&v);
    *on = err == GM_ERR_OK && v;
    return err;
}
int SessionSetCheckSelfInt(bool on) { return GM_SESSION_set_check_self_int(on ? 1 : 0); }

// ---- sheet-metal cuts: face sheets, imprints, offsets, checks, loops, int attributes
int KernelFaceMakeSheetBody(const std::vector<int>& faces, int* sheet) {
    *sheet = 0;
    // All faces go into one call and so into one sheet body; on failure the caller finds 0 in
    // *sheet unless the kernel itself wrote something.
    return GM_FACE_make_sheet_body(static_cast<int>(faces.size()), faces.data(), sheet);
}

int FaceImprintFaces(const std::vector<int>& targets, const std::vector<int>& tools, ImprintPairs* pairs) {
    *pairs = {};
    GM_imprint_o_t o{};
    o.o_t_version = 3;
    o.flag_a = 1;
    o.flag_b = 0;
    o.flag_c = 0;
    o.reserved = 0;
    const int tokens[4] = {22780, 22790, 22780, 22790};
    std::memcpy(o.tokens, tokens, sizeof tokens);
    GM_track_r_t t{};
    // Targets and tools go in as separate lists, and the tracking record comes back with the new
    // edges and vertices of each side, which end up in the matching members of ImprintPairs.
    const int err = GM_FACE_imprint_faces(static_cast<int>(targets.size()), targets.data(),
                                          static_cast<int>(tools.size()), tools.data(), &o, &t);
    if (err == GM_ERR_OK) {
        // The arrays belong to the tracking record, so they are copied before GM_track_r_f
        // releases it. A side without results has a null pointer and leaves its vector empty.
        if (t.target_edges) pairs->targetEdges.assign(t.target_edges, t.target_edges + t.n_target_edges);
        if (t.tool_edges) pairs->toolEdges.assign(t.tool_edges, t.tool_edges + t.n_tool_edges);
        if (t.target_vertices)
            pairs->targetVertices.assign(t.target_vertices, t.target_vertices + t.n_target_vertices);
        if (t.tool_vertices) pairs->toolVertices.assign(t.tool_vertices, t.tool_vertices + t.n_tool_vertices);
    }
    // Released after an error as well, since the record was zeroed before the call and may have
    // been filled in part.
    GM_track_r_f(&t);
    return err;
}

int BodyOffset(int body, double distance, double tolerance, int* status) {
    // This overload takes its options from DefaultBodyOffsetOptions and its tolerance from the
    // caller; the one without a tolerance, further down, builds its own record and uses 1e-5. The
    // argument count alone decides between them.
    BodyOffsetOptions o = DefaultBodyOffsetOptions();
    GM_track_r_t t{};
    GM_TOPOL_local_r_t report{};
    const int err = GM_BODY_offset_2(body, distance, tolerance, &o, &t, &report);
    GM_track_r_f(&t);
    *status = report.status;
    return err;
}

int BodyCheck(int body, int* faults) {
    int n = 0;
    KernelArray a;
    const int err = GM_BODY_check(body, &n, a.As<GM_check_fault_t>());
    *faults = err ? 0 : n;
    return err;
}

KnownValidHold::KnownValidHold(int body) {
    // A refused hold is not reported: hold_ is 0 then and the object is otherwise used in the same
    // way. The hold lasts as long as the object, so the object's scope must enclose the work that
    // relies on it.
    if (GM_BODY_hold_known_valid(body, &hold_) != GM_ERR_OK) hold_ = 0;
}
KnownValidHold::~KnownValidHold() { GM_BODY_release_known_valid(hold_); }

int TopolRange(int a, int b, double* distance) {
    GM_range_o_t o{};
    o.o_t_version = 2;
    o.have_tolerance = 1;
    o.tolerance = 1e-6;
    o.have_max = 0;
    o.max_distance = 0.0;
    o.have_min = 0;
    o.min_distance = 0.0;
    o.bound_1 = GM_RANGE_bound_none;
    o.bound_2 = GM_RANGE_bound_none;
    o.report = GM_RANGE_topology_all;
    int result = 0;
    GM_range_t r{};
    const int err = GM_TOPOL_range(a, b, &o, &result, &r);
    *distance = r.distance;
    // Finding no range counts as an error in this overload. The distance is written in any case,
    // so it must not be used before the code has been checked. The overload with a found flag
    // reports the same outcome without an error.
    if (err == GM_ERR_OK && result != GM_RESULT_range_found) return GM_ERR_general;
    return err;
}

int LoopAskType(int loop, int* type) { return GM_LOOP_ask_type(loop, type); }
int LoopDeleteFromSheet(int loop) { return GM_LOOP_delete_from_sheet_body(1, &loop); }

int AttribCreateInt(int entity, int attdef, int value) {
    int attrib = 0;
    int err = GM_ATTRIB_create_empty(entity, attdef, &attrib);
    // The value goes into field 0 as a list of one int, which is where AttribAskFirstInt reads it
    // back.
    if (err == GM_ERR_OK) err = GM_ATTRIB_set_ints(attrib, 0, 1, &value);
    return err;
}
int AttribAskFirstInt(int attrib, int* value) {
    int n = 0;
    KernelArray a;
    int err = GM_ATTRIB_ask_ints(attrib, 0, &n, a.As<int>());
    // An attribute whose field 0 holds no ints is made an error, so a value of 0 with GM_ERR_OK is
    // a stored 0 and not a missing one.
    if (err == GM_ERR_OK && (n < 1 || !a)) err = GM_ERR_general;
    *value = err ? 0 : a.Get<int>()[0];
    return err;
}

GM_boolean_o10_t BodyBooleanOptions(int function, int side, bool selective, bool checkResult, bool separatePieces) {
    // The record is zeroed first, so options not named below stay at 0. Only the function, the
    // side and the three switches come from the caller; the tolerance and the tokens are the same
    // for each boolean built from this record.
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = function;
    o.check_result = checkResult ? 1 : 0;
    o.side = side;
    o.selective = selective ? 1 : 0;
    o.separate_pieces = separatePieces ? 1 : 0;
    o.token_b = GM_boolean_token_b;
    o.tolerance = 1e-5;
    const int tokens[6] = {GM_option_token_a, GM_option_token_a, GM_option_token_c,
                           GM_option_token_c, GM_option_token_d, GM_option_token_e};
    std::memcpy(o.tokens, tokens, sizeof tokens);
    return o;
}

// ---- loft sections and the loft through profiles ------------------------------

int BodyReverseOrientation(int body) { return GM_BODY_reverse_orientation(body); }
int EdgePropagateOrientation(int edge) { return GM_EDGE_propagate_orientation(edge); }
int CurveAskParam(int curve, GM_CURVE_param_sf_t* param) { return GM_CURVE_ask_param(curve, param); }
int EdgeIsRing(int edge, bool* ring) {
    GM_EDGE_type_t t{};
    // Every type other than open counts as a ring. When the type cannot be read the answer is
    // false, so the returned code has to tell an open edge from a failure.
    const int err = GM_EDGE_ask_type(edge, &t);
    *ring = !err && t.vertex_type != GM_EDGE_open;
    return err;
}
int TopolRange(int a, int b, bool* found, double* distance, tagGPosition* nearest, int* topology) {
    GM_range_o_t o{};
    o.o_t_version = 2;
    o.bound_1 = o.bound_2 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t r{};
    const int err = GM_TOPOL_range(a, b, &o, &result, &r);
    *found = !err && result == GM_RESULT_range_found;
    if (*found) {
        if (distance) *distance = r.distance;
        // End 1 of the range belongs to the second argument, so the point and the topology given
        // back lie on b. To get those of a, swap the arguments.
        if (nearest) *nearest = tagGPosition{r.end[1].vector.coord[0], r.end[1].vector.coord[1], r.end[1].vector.coord[2]};
        if (topology) *topology = r.end[1].topology;
    }
    return err;
}
int TopolRangeVector(int a, const tagGPosition& p, bool* found, double* distance, tagGPosition* nearest) {
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = o.bound_2 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t r{};
    const int err = GM_TOPOL_range_vector(a, GM_vector_t{{p.x, p.y, p.z}}, &o, &result, &r);
    *found = !err && result == GM_RESULT_range_found;
    if (*found) {
        if (distance) *distance = r.distance;
        // Here the near point is at end 0, on the topology, since the other end is the given point
        // itself.
        if (nearest) *nearest = tagGPosition{r.end[0].vector.coord[0], r.end[0].vector.coord[1], r.end[0].vector.coord[2]};
    }
    return err;
}
int TopolRangeArrayVector(const std::vector<int>& topols, const tagGPosition& p, bool* found, int* nearest) {
    GM_range_o_t o{};
    o.o_t_version = 1;
    int result = 0;
    GM_range_t r{};
    // The kernel searches the whole list in one call and names the entity at end 0 as the nearest.
    // *nearest stays untouched when nothing is found.
    const int err = GM_TOPOL_range_array_vector((int)topols.size(), topols.data(), GM_vector_t{{p.x, p.y, p.z}}, &o,
                                                &result, &r);
    *found = !err && result == GM_RESULT_range_found;
    if (*found && nearest) *nearest = r.end[0].entity;
    return err;
}
int CurveTangentAt(int curve, const tagGPosition& p, tagGVector* tangent) {
    double t = 0;
    // The point is first turned into a curve parameter, then the tangent is evaluated there. It is
    // passed on as the kernel gives it, without being normalised or turned to an edge's direction.
    if (int err = GM_CURVE_parameterise_vector(curve, GM_vector_t{{p.x, p.y, p.z}}, &t)) return err;
    GM_vector_t at{}, tan{};
    if (int err = GM_CURVE_eval_with_tangent(curve, t, 0, &at, &tan)) return err;
    *tangent = tagGVector{tan.coord[0], tan.coord[1], tan.coord[2]};
    return GM_ERR_OK;
}
int ListTags(int list, std::vector<int>& tags) {
    tags.clear();
    int length = 0, fail = 0;
    COLIST(&list, &length, &fail);
    // Returns the failure code, which is 0 for an empty list, so an empty list is a success with
    // no tags. It also avoids asking for a stretch of length 0.
    if (fail || length == 0) return fail;
    tags.resize((size_t)length);
    const int one = 1;
    // These older list calls take every argument by address and report failure through the last
    // one. Reading starts at position 1, so a list of 3 is fetched with position 1 and length 3.
    GTTGLI(&list, &one, &length, tags.data(), &fail);
    if (fail) tags.clear();
    return fail;
}
int SewBodies(const std::vector<int>& bodies, double gap, int* sewn) {
    int nUnsewn = 0;
    KernelArray unsewn;
    const int err = GM_BODY_sew_bodies((int)bodies.size(), bodies.data(), gap, sewn, &nUnsewn, unsewn.As<int>());
    if (err) return err;
    // Bodies left unsewn make the call a failure even though the kernel reported none. *sewn may
    // then still name a body that was made, which the caller has to dispose of.
    return nUnsewn ? GM_ERR_general : GM_ERR_OK;
}
int CurveMakeWholeWireBody(int curve, int* body) {
    GM_interval_t iv{};
    // Uses the curve's full parameter interval, so a curve without finite ends is not bounded
    // here; such a curve needs an interval of the caller's choosing.
    if (int err = GM_CURVE_ask_interval(curve, &iv)) return err;
    return GM_CURVE_make_wire_body(curve, iv, body);
}
int BodyMakeLofted(int n, const int* profiles, const int* starts, const GM_BODY_make_lofted_body_o_t& options,
                   GM_BODY_make_lofted_body_r_t* results) {
    return FuBodyMakeLofted(n, profiles, starts, &options, results);
}
int BodyMakeSwept2(int n, const int* profiles, int path, const int* pathVertices, const GM_BODY_sweep_o6_t& options,
                   GM_BODY_make_swept_body_2_r_t* results) {
    return FuBodyMakeSwept2(n, profiles, path, pathVertices, &options, results);
}
int SweptBody2ResultFree(GM_BODY_make_swept_body_2_r_t* results) { return GM_BODY_make_swept_body_2_r_f(results); }

// ---- loft geometry: topology walks, attributes, regions, imprints, older tag lists ----
void MemoryFree(void* block) {
    // A null block is skipped, so clean-up code can call this for an array that was never handed
    // out.
    if (block) GM_MEMORY_free(block);
}
void FreeTrack(GM_track_r_t* record) { GM_track_r_f(record); }
void FreeTopolTrack(GM_TOPOL_track_r_t* record) { GM_TOPOL_track_r_f(record); }
int DeleteEntities(const std::vector<int>& entities) {
    // An empty list is a success and does not reach the kernel. TopolDetachGeoms and
    // EdgeDeleteWireframe below treat empty lists the same way.
    return entities.empty() ? GM_ERR_OK : GM_ENTITY_delete(static_cast<int>(entities.size()), entities.data());
}
int BodyAskFirstEdge(int body, int* edge) { return GM_BODY_ask_first_edge(body, edge); }
int BodyAskFirstFace(int body, int* face) { return GM_BODY_ask_first_face(body, face); }
int FaceAskNextInBody(int face, int* next) { return GM_FACE_ask_next_in_body(face, next); }
int EdgeAskType(int edge, GM_EDGE_type_t* type) { return GM_EDGE_ask_type(edge, type); }
int EdgeReverse(int edge) { return GM_EDGE_reverse(edge); }
int FinAskEdge(int fin, int* edge) { return GM_FIN_ask_edge(fin, edge); }
int FinAskNextOfEdge(int fin, int* next) { return GM_FIN_ask_next_of_edge(fin, next); }
int FinAskLoop(int fin, int* loop) { return GM_FIN_ask_loop(fin, loop); }
int LoopAskFace(int loop, int* face) { return GM_LOOP_ask_face(loop, face); }
int FaceAskLoops(int face, std::vector<int>& loops) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_FACE_ask_loops(face, &n, a.As<GM_tag_t>()), n, a, loops);
}
int LoopAskFins(int loop, std::vector<int>& fins) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_LOOP_ask_fins(loop, &n, a.As<GM_tag_t>()), n, a, fins);
}
int VertexAskEdges(int vertex, std::vector<int>& edges) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_VERTEX_ask_edges(vertex, &n, a.As<GM_tag_t>()), n, a, edges);
}
int VertexAskOrientedEdges(int vertex, std::vector<int>& edges, std::vector<GM_logical_t>& senses) {
    int n = 0;
    KernelArray a, s;
    const int err = GM_VERTEX_ask_oriented_edges(vertex, &n, a.As<GM_tag_t>(), s.As<GM_logical_t>());
    senses.clear();
    // senses[i] goes with edges[i]. The senses are copied here because TagsOf handles int arrays
    // only; after a failure both lists are empty.
    if (!err && s && n > 0) senses.assign(s.Get<GM_logical_t>(), s.Get<GM_logical_t>() + n);
    return TagsOf(err, n, a, edges);
}
int CurveAskEdges(int curve, std::vector<int>& edges) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_CURVE_ask_edges(curve, &n, a.As<GM_tag_t>()), n, a, edges);
}
int TopolDetachGeom(int topol) { return GM_TOPOL_detach_geom(1, &topol); }
int TopolDetachGeoms(const std::vector<int>& topols) {
    return topols.empty() ? GM_ERR_OK : GM_TOPOL_detach_geom(int(topols.size()), topols.data());
}
int EdgeDeleteWireframe(const std::vector<int>& edges) {
    return edges.empty() ? GM_ERR_OK : GM_EDGE_delete_wireframe(int(edges.size()), edges.data());
}
int EdgeAttachCurve(int edge, int curve) { return GM_EDGE_attach_curves(1, &edge, &curve); }
int BodySimplifyGeom(int body) { return GM_BODY_simplify_geom(body); }
int BodyFindLaminarEdges(int body, std::vector<int>& edges, int* loopCount) {
    edges.clear();
    int n = 0;
    KernelArray loops;
    const int err = GM_BODY_find_laminar_edges(body, &n, loops.As<GM_edge_loop_t>());
    // As in the overload without a count, the loop runs on after an error so that each edge array
    // is released.
    for (int i = 0; loops && i < n; ++i) {
        KernelArray loopEdges;
        GM_edge_loop_t& loop = loops.Get<GM_edge_loop_t>()[i];
        *loopEdges.As<int>() = loop.edges;
        if (err == GM_ERR_OK && loop.edges) edges.insert(edges.end(), loop.edges, loop.edges + loop.n_edges);
    }
    // The edges of all loops are joined into one list without separators, and the count tells how
    // many loops there were: loops of 4, 4 and 1 edges give 9 edges and a count of 3.
    if (loopCount) *loopCount = err == GM_ERR_OK ? n : 0;
    return err;
}
int RegionMakeSolid(int region) { return GM_REGION_make_solid(region); }
int TopolEvalAmount(int topol, double accuracy, double* amount) {
    // Only the amount is asked for. The centre of gravity and the moments are switched off, which
    // is why null may be passed for their outputs.
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    return GM_TOPOL_eval_mass_props(1, &topol, accuracy, &o, amount, nullptr, nullptr, nullptr, nullptr);
}
bool SessionGeneralTopology() {
    GM_logical_t general = 0;
    return GM_SESSION_ask_general_topology(&general) == GM_ERR_OK && general;
}
int EntityAskAttribs(int entity, int attdef, std::vector<int>& attribs) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_ENTITY_ask_attribs(entity, attdef, &n, a.As<GM_tag_t>()), n, a, attribs);
}
int EntityCopyAttribs(int from, int to) {
    std::vector<int> attribs;
    // Passes 0 in place of a definition, so the enquiry is not tied to one kind of attribute. The
    // copying stops at the first failure, and the copies made until then stay on the target.
    if (const int err = EntityAskAttribs(from, 0, attribs)) return err;
    for (int a : attribs) {
        GM_tag_t copy = 0;
        if (const int err = GM_ATTRIB_copy(a, to, &copy)) return err;
    }
    return GM_ERR_OK;
}
int AttribCopy(int attrib, int owner, int* copy) {
    GM_tag_t made = 0;
    const int err = GM_ATTRIB_copy(attrib, owner, &made);
    // The new tag is optional for the caller and is 0 after a failure, so an old value in *copy
    // cannot be mistaken for a new attribute.
    if (copy) *copy = err ? 0 : made;
    return err;
}
int AttribAskInts(int attrib, int field, std::vector<int>& values) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_ATTRIB_ask_ints(attrib, field, &n, a.As<int>()), n, a, values);
}
int AttribSetInts(int attrib, int field, const std::vector<int>& values) {
    return GM_ATTRIB_set_ints(attrib, field, static_cast<int>(values.size()), values.data());
}
int EntityDeleteAttribs(int entity, int attdef, int* deleted) { return GM_ENTITY_delete_attribs(entity, attdef, deleted); }
int BodyImprintCurve(int body, int curve, const GM_interval_t& interval, std::vector<int>& newEdges) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_BODY_imprint_curve(body, curve, interval, &n, a.As<GM_tag_t>()), n, a, newEdges);
}
int BodyImprintCurvesNormal(int body, const std::vector<int>& curves, double tolerance, std::vector<int>& newEdges) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_BODY_imprint_curves_normal(body, static_cast<int>(curves.size()), curves.data(), tolerance, &n,
                                                a.As<GM_tag_t>()),
                  n, a, newEdges);
}
int TagListCreate(int* list) {
    // The list is created for tags, the type that TagListGet and TagListPut read and write. The
    // caller owns it and gives it back with TagListDelete.
    const int type = GM_LIST_type_tag;
    int ifail = 0;
    CRLIST(&type, list, &ifail);
    return ifail;
}
int TagListLength(int list, int* length) {
    int ifail = 0;
    COLIST(&list, length, &ifail);
    return ifail;
}
int TagListGet(int list, int position, int* tag) {
    // Reads a single entry: the second argument is the position, counted from 1 as in ListTags,
    // and the third is the number of entries.
    const int one = 1;
    int ifail = 0;
    GTTGLI(&list, &position, &one, tag, &ifail);
    return ifail;
}
int TagListPut(int list, int position, int tag) {
    const int one = 1;
    int ifail = 0;
    PTTGLI(&list, &position, &one, &tag, &ifail);
    return ifail;
}
int TagListDelete(int list) {
    int ifail = 0;
    DELIST(&list, &ifail);
    return ifail;
}
int MinimumBodyCreate(int* body) {
    int ifail = 0;
    CRMINO(body, &ifail);
    return ifail;
}
int VertexDeleteAcorn(int vertex) { return GM_VERTEX_delete_acorn(vertex); }
int KernelBodyMakeSwept(int profile, int path, int startVertex, const GM_swept_body_o_t& options,
                        GM_swept_body_r_t* result) {
    return GM_BODY_make_swept_body(profile, path, startVertex, &options, result);
}
int SphereCreate(const tagGPosition& centre, double radius, int* body) {
    const double c[3]{centre.x, centre.y, centre.z};
    int ifail = 0;
    CRSPSO(c, &radius, body, &ifail);
    return ifail;
}
int BodySpin(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle) {
    GM_axis1_t a{};
    a.location.coord[0] = point.x;
    a.location.coord[1] = point.y;
    a.location.coord[2] = point.z;
    a.axis.coord[0] = axis.x;
    a.axis.coord[1] = axis.y;
    a.axis.coord[2] = axis.z;
    return GM_BODY_spin(body, a, angle, nullptr);
}
int GroupCreate(const std::vector<int>& entities, int* group) {
    return GM_GROUP_create_from_entities(static_cast<int>(entities.size()), entities.data(), group);
}
int GroupAskEntities(int group, std::vector<int>& entities) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_GROUP_ask_entities(group, &n, a.As<int>()), n, a, entities);
}
int SkinBody(SkinOptions* options, QX_SKIN_OUT* out) {
    int error = 0;
    // The error arrives through the last argument and becomes the return value. The caller hands
    // the filled result to SkinOutFree when done with it.
    FkSkinBody(options, out, &error);
    return error;
}
void SkinOutFree(QX_SKIN_OUT* out) { FkFreeSkinOut(out); }


// ---- blend definitions on edges ---------------------------------------------------

int EdgeSetBlendConstant(int edge, double radius, const GM_EDGE_set_blend_constant_o_t& options,
                         std::vector<int>& blended) {
    blended.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(GM_EDGE_set_blend_constant(1, &edge, radius, &options, &n, a.As<GM_tag_t>()), n, a, blended);
}
int EdgeRemoveBlend(int edge) { return GM_EDGE_remove_blend(edge); }
int EdgeAskPrecision(int edge, double* precision) { return GM_EDGE_ask_precision(edge, precision); }
int EdgeResetPrecisions(const std::vector<int>& edges) {
    return GM_EDGE_reset_precision_list(static_cast<int>(edges.size()), edges.data(), nullptr);
}
int EdgeFindDeviation(int a, int b, int samples, std::vector<double>& deviations) {
    // The buffer gets its full size before the call because the kernel writes one deviation per
    // sample straight into it. A count of 0 or less gives an empty list and an error.
    deviations.assign(size_t(samples > 0 ? samples : 0), 0.0);
    if (samples < 1) return GM_ERR_bad_argument;
    const int err = GM_EDGE_find_deviation(a, b, samples, deviations.data());
    // A deviation beyond the kernel's limit is still a measurement, so that code becomes a success
    // and the caller judges the values itself.
    return err == GM_ERR_deviation_outside ? GM_ERR_OK : err;
}
int FaceCheckBlend(int face, int* faults) {
    GM_FACE_check_o_t o{1, 5, {18282, 18291, 18303, 18311, 18321, 18331}};
    int n = 0;
    KernelArray a;
    const int err = GM_FACE_check(face, &o, &n, a.As<GM_check_fault_t>());
    // As with BodyCheck, 0 faults after an error says nothing about the face; the code has to be
    // looked at as well.
    if (faults) *faults = err ? 0 : n;
    return err;
}
int TopolRangeVector(int topol, const tagGPosition& point, bool* found, double* distance) {
    GM_range_o_t o{};
    // Differs from the overload with a near point in two ways: it sets a tolerance of 1e-5, and it
    // always writes the distance, so that argument must not be null.
    o.o_t_version = 1;
    o.have_tolerance = 1;
    o.tolerance = 1e-5;
    o.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    const int err = GM_TOPOL_range_vector(topol, GM_vector_t{{point.x, point.y, point.z}}, &o, &result, &range);
    *found = err == GM_ERR_OK && result == GM_RESULT_range_found;
    *distance = *found ? range.distance : 1e300;
    return err;
}
// ---- limit sheets of from-to extrusions
int BodyFindBox(int body, GM_box_t* box) { return GM_TOPOL_find_box(body, box); }
int RegionMakeVoid(int region) { return GM_REGION_make_void(region); }
int LoopsDeleteFromSheet(const std::vector<int>& loops) {
    return GM_LOOP_delete_from_sheet_body(static_cast<int>(loops.size()), loops.data());
}
int BodyOffset(int body, double distance, int* status) {
    // The version-5 offset record: version, flag 0, token 18341, three ints
    // 0, tokens 22151 and 22310, flag 0.
    struct {
        // The record is handed to the kernel by address and read by its layout, so the order and
        // the types of these members must stay as they are.
        int version = 5;
        char flag = 0;
        int token = 18341;
        int ints[3] = {0, 0, 0};
        int tokens[2] = {22151, 22310};
        char flag2 = 0;
    } options;
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t report{};
    // The tolerance is fixed at 1e-5 in this overload.
    int err = GM_BODY_offset_2(body, distance, 1e-5, &options, &tracking, &report);
    *status = report.status;
    // The status has been copied out by now, so both records can be released, whether or not the
    // offset worked.
    GM_track_r_f(&tracking);
    GM_TOPOL_local_r_f(&report);
    return err;
}

// ---- helical features: profile sheets and their centre ---------------------------
int BodyFillPlanarWire(int body) { return GM_BODY_fill_planar_wire(body); }

int TopolCentreOfGravity(const std::vector<int>& topols, tagGPosition* centre) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double amount = 0.0, mass = 0.0;
    GM_vector_t c{};
    // Several topologies are measured together and give one common centre. The amount and mass are
    // computed with it but dropped, and *centre keeps its value after an error.
    const int err = GM_TOPOL_eval_mass_props(static_cast<int>(topols.size()), topols.data(), 1.0, &o, &amount, &mass,
                                             &c, nullptr, nullptr);
    if (err == GM_ERR_OK && centre) *centre = tagGPosition{c.coord[0], c.coord[1], c.coord[2]};
    return err;
}

// ---- open-profile face sweep ------------------------------------------------------
int BodySweep(int body, const tagGVector& path, std::vector<int>& sideFaces, std::vector<int>& sourceEdges) {
    sideFaces.clear();
    sourceEdges.clear();
    GM_sweep_r_t record{};
    const int err = GM_BODY_sweep(body, GM_vector_t{{path.x, path.y, path.z}}, &record);
    if (err == GM_ERR_OK) {
        // Both arrays have n_side_faces entries: sourceEdges[i] is the edge from which
        // sideFaces[i] was swept. They are copied before the record is released below.
        sideFaces.assign(record.side_faces, record.side_faces + record.n_side_faces);
        sourceEdges.assign(record.source_edges, record.source_edges + record.n_side_faces);
    }
    GM_sweep_r_f(&record);
    return err;
}
int FaceReplaceSurfs(const std::vector<int>& faces, const std::vector<int>& surfaces, double tolerance,
                     int* status) {
    // Without senses from the caller, every face gets sense 1, in a list as long as the face list
    // so that it passes the size check in the full overload.
    return FaceReplaceSurfs(faces, surfaces, std::vector<char>(faces.size(), 1), tolerance, status);
}

int FaceReplaceSurfs(const std::vector<int>& faces, const std::vector<int>& surfaces, const std::vector<char>& senses,
                     double tolerance, int* status) {
    // The kernel is given only the number of faces and reads surfaces and senses to the same
    // length. When the sizes differ, nothing is changed and *status is not written.
    if (senses.size() != faces.size() || surfaces.size() != faces.size()) return GM_ERR_bad_argument;
    GM_replace_r_t report{};
    const int err = GM_FACE_replace_surfs(static_cast<int>(faces.size()), faces.data(), surfaces.data(),
                                          senses.data(), tolerance, nullptr, nullptr, &report);
    if (status) *status = report.status;
    return err;
}
int SurfNegate(int surface) {
    int ifail = 0;
    // Works on the given surface itself and makes no copy, so everything that uses this surface
    // sees the change.
    NEGENT(&surface, &ifail);
    return ifail;
}

// ---- sweep option records -----------------------------------------------------------
GM_swept_body_o_t SweptBodyOptionsDefault() {
    // The record is left uninitialised on purpose, as the kernel's own initialiser fills it on the
    // next line. Callers then change only the fields they need.
    GM_swept_body_o_t o;
    GM_swept_body_o_init(&o);
    return o;
}

// ---- lofted and swept surfaces: section wires in the part's partition --------------
int BodyChangePartition(int body, int partition) { return GM_BODY_change_partition(body, partition); }
void LoftedBodyResultFree(GM_BODY_make_lofted_body_r_t* result) { GM_BODY_make_lofted_body_r_f(result); }


// ---- pipe penetration: picks, rectangles, partitions ------------------------------
int BodyPickTopols(int body, const tagGPosition& start, const tagGVector& direction, double tolerance,
                   PickedTopols* picked) {
    *picked = PickedTopols{};
    // Upper limits on what one pick returns: at most 3 faces, 2 edges and 1 vertex. A ray through
    // more faces than that does not report them all, so callers must not count on seeing every
    // crossing.
    constexpr int kMaxFaces = 3, kMaxEdges = 2, kMaxVertices = 1;
    const GM_BODY_pick_topols_o_t options{kMaxFaces, kMaxEdges, kMaxVertices, GM_pick_method_nearest,
                                          GM_pick_ahead_of_start, tolerance};
    GM_BODY_pick_topols_r_t r{};
    const GM_vector_t s{{start.x, start.y, start.z}};
    const GM_vector_t d{{direction.x, direction.y, direction.z}};
    const int err = GM_BODY_pick_topols(body, s, d, &options, &r);
    if (err != GM_ERR_OK) return err;
    // Faces, distances and points are filled side by side, so index i means the same hit in all
    // three. Of edges and vertices nothing is copied in this loop.
    for (int i = 0; i < r.n_faces; ++i) {
        picked->faces.push_back(r.faces[i]);
        picked->distances.push_back(r.distances[i]);
        picked->points.push_back(tagGPosition{r.points[i].coord[0], r.points[i].coord[1], r.points[i].coord[2]});
    }
    picked->met.assign(r.met, r.met + r.n_met);
    // The kernel's arrays are released only after the last copy; PickedTopols holds its own data
    // from here on.
    GM_BODY_pick_topols_r_f(&r);
    return GM_ERR_OK;
}

int BodyCreateSheetRectangle(double width, double height, const tagGPosition& origin, const tagGUnitVector& normal,
                             const tagGUnitVector& xDirection, int* sheet) {
    // The basis is built in the order location, axis, reference direction: the normal is the axis
    // of the rectangle's plane, and xDirection fixes how the rectangle is turned within it.
    const GM_axis2_t basis{{{origin.x, origin.y, origin.z}},
                           {{normal.x, normal.y, normal.z}},
                           {{xDirection.x, xDirection.y, xDirection.z}}};
    return GM_BODY_create_sheet_rectangle(width, height, basis, sheet);
}

int PartitionCreateEmpty(int* partition) { return GM_PARTITION_create_empty(partition); }
int DeletePartition(int partition) { return GM_PARTITION_delete(partition); }
bool IsPartition(int entity) {
    GM_logical_t is = 0;
    // A failed enquiry counts as not being a partition.
    return GM_PARTITION_is(entity, &is) == GM_ERR_OK && is;
}
int CylRadius(int cylinder, double* radius) {
    GM_CYL_sf_t sf{};
    const int err = GM_CYL_ask(cylinder, &sf);
    // *radius is written only on success, so a caller may put a default there beforehand.
    if (err == GM_ERR_OK) *radius = sf.radius;
    return err;
}

// ---- result checks -------------------------------------------------------------
double SessionPrecision() {
    // Starts from the constant and ignores the status of the enquiry, so callers get a usable
    // number even when the kernel does not supply one.
    double precision = GM_SESSION_PRECISION;
    GM_SESSION_ask_precision(&precision);
    return precision;
}
int TopolEvalAmountAndPeriphery(int topol, double* amount, double* periphery) {
    // Same record as in TopolEvalAmount except for the 1 in the fifth place, which goes with the
    // periphery output that is asked for here in addition.
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 1, 0};
    return GM_TOPOL_eval_mass_props(1, &topol, 1.0, &o, amount, nullptr, nullptr, nullptr, periphery);
}
int BodyEstimateVolumeAndArea(int body, double* volume, double* area) {
    return GM_BODY_estimate_volume_and_area(body, volume, area);
}
bool BodyUnchangedSince(int body, int mark) {
    GM_logical_t unchanged = 0;
    // A failed enquiry answers false, so in doubt the body is treated as changed and a caller that
    // skips work on true does the work.
    return GM_BODY_is_unchanged_since(body, mark, &unchanged) == GM_ERR_OK && unchanged != 0;
}
int ApplyArmedResultFault(int body, bool* applied) {
    // The entry lives in the kernel's test kit, which only tests and the
    // example host load; without it no fault can have been armed.
    using ApplyFault = int (*)(GM_tag_t, int*);
    // The lookup runs once, at the first call, and its result is kept for the life of the process.
    // A test kit loaded after that first call is not noticed.
    static const auto apply = reinterpret_cast<ApplyFault>(dlsym(RTLD_DEFAULT, "GM_TEST_apply_result_fault"));
    *applied = false;
    if (!apply) return GM_ERR_OK;
    int put = 0;
    // *applied becomes true only when the entry both succeeded and reported through put that it
    // changed something; success alone may mean that no fault was armed.
    const int err = apply(body, &put);
    *applied = err == GM_ERR_OK && put != 0;
    return err;
}

// ---- attribute fields of any type, identifiers, surface sizes --------------------
int AttribAskAttdef(int attrib, int* attdef) {
    GM_tag_t a = 0;
    int err = GM_ATTRIB_ask_attdef(attrib, &a);
    *attdef = a;
    return err;
}
int AttribAskDoubles(int attrib, int field, std::vector<double>& values) {
    values.clear();
    int n = 0;
    double* raw = nullptr;
    int err = GM_ATTRIB_ask_doubles(attrib, field, &n, &raw);
    // Copied into the caller's vector while the kernel's block is still held, then the block is
    // released. AttribAskString and AttribAskVectors follow the same pattern for their types.
    if (err == GM_ERR_OK && raw) values.assign(raw, raw + n);
    GM_MEMORY_free(raw);
    return err;
}
int AttribSetDoubles(int attrib, int field, const std::vector<double>& values) {
    return GM_ATTRIB_set_doubles(attrib, field, static_cast<int>(values.size()), values.data());
}
int AttribAskString(int attrib, int field, std::string* value) {
    value->clear();
    char* raw = nullptr;
    int err = GM_ATTRIB_ask_string(attrib, field, &raw);
    if (err == GM_ERR_OK && raw) *value = raw;
    GM_MEMORY_free(raw);
    return err;
}
int AttribSetString(int attrib, int field, const char* value) { return GM_ATTRIB_set_string(attrib, field, value); }
int AttribAskVectors(int attrib, int field, std::vector<GM_vector_t>& values) {
    values.clear();
    int n = 0;
    GM_vector_t* raw = nullptr;
    int err = GM_ATTRIB_ask_vectors(attrib, field, &n, &raw);
    if (err == GM_ERR_OK && raw) values.assign(raw, raw + n);
    GM_MEMORY_free(raw);
    return err;
}
int AttribSetVectors(int attrib, int field, const std::vector<GM_vector_t>& values) {
    return GM_ATTRIB_set_vectors(attrib, field, static_cast<int>(values.size()), values.data());
}
int AttribCreateEmpty(int entity, int attdef, int* attrib) {
    GM_tag_t a = 0;
    int err = GM_ATTRIB_create_empty(entity, attdef, &a);
    *attrib = a;
    return err;
}
int AttribDelete(int attrib) { return GM_ENTITY_delete(1, &attrib); }
int PartFindEntityByIdent(int part, int cls, int identifier, int* entity) {
    // The kernel writes into a local tag first; *entity is then set in any case, and stays 0
    // unless the kernel found something.
    GM_tag_t e = 0;
    int err = GM_PART_find_entity_by_ident(part, cls, identifier, &e);
    *entity = e;
    return err;
}
int SurfaceDiameter(int surface, double* diameter) {
    *diameter = 0.0;
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(surface, &cls)) return err;
    // Cylinders and cones have a radius in their records, and twice that is the answer: a radius
    // of 2.5 gives 5. For a cone it is the radius stored in the record, not one measured at a
    // particular face.
    if (cls == GM_CLASS_cyl) {
        GM_CYL_sf_t sf{};
        if (int err = GM_CYL_ask(surface, &sf)) return err;
        *diameter = 2.0 * sf.radius;
    } else if (cls == GM_CLASS_cone) {
        GM_CONE_sf_t sf{};
        if (int err = GM_CONE_ask(surface, &sf)) return err;
        *diameter = 2.0 * sf.radius;
    }
    // Other surfaces also end here, with GM_ERR_OK and a diameter of 0, so callers have to read 0
    // as having no diameter.
    return GM_ERR_OK;
}
int EntityAskOwningBody(int entity, int* body) {
    *body = 0;
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(entity, &cls)) return err;
    GM_tag_t b = 0;
    int err = GM_ERR_OK;
    // The class decides which enquiry is used, and a body answers with itself. Any other class, a
    // loop or a curve for example, gives GM_ERR_OK with *body 0, so callers must test the tag as
    // well as the code.
    if (cls == GM_CLASS_face) err = GM_FACE_ask_body(entity, &b);
    else if (cls == GM_CLASS_edge) err = GM_EDGE_ask_body(entity, &b);
    else if (cls == GM_CLASS_vertex) err = GM_VERTEX_ask_body(entity, &b);
    else if (cls == GM_CLASS_body) b = entity;
    *body = b;
    return err;
}

}  // namespace pf

// ---- face edits -----------------------------------------------------------------------

namespace pf {

int TransformCreate(const GTransform& t, int* transform) {
    GM_TRANSF_sf_t sf{};
    // The conversion fills the 4 by 4 matrix through the address of its first element, relying on
    // the 16 doubles lying one after another.
    JMMatrixFromTransform(&t, &sf.matrix[0][0]);
    return GM_TRANSF_create(&sf, transform);
}

int TransformAsk(int transform, GTransform* t) {
    GM_TRANSF_sf_t sf{};
    if (int err = GM_TRANSF_ask(transform, &sf)) return err;
    // The conversion answers nonzero when it fails, which becomes GM_ERR_bad_argument here so that
    // callers deal with kernel codes only.
    return JMTransformFromMatrix(&sf.matrix[0][0], t) ? GM_ERR_bad_argument : GM_ERR_OK;
}

int FaceChange(const std::vector<int>& faces, const std::vector<int>& recordOfFace,
               const std::vector<GM_FACE_change_t>& records, double tolerance, int* status) {
    *status = GM_replace_failed;
    // Each face needs its own entry saying which change record applies to it; several faces may
    // share one record, so records can be shorter. *status already says failed at this point,
    // which covers this early return.
    if (faces.size() != recordOfFace.size()) return GM_ERR_bad_argument;
    GM_TOPOL_local_r_t report{};
    GM_track_r_t tracking{};
    const int err = GM_FACE_change(static_cast<int>(faces.size()), faces.data(), recordOfFace.data(),
                                   static_cast<int>(records.size()), records.data(), tolerance, nullptr, &tracking,
                                   &report);
    // Tracking data is not passed on to the caller, so it is released at once. The status comes
    // from the separate report and replaces the failed value set at the start, even when the call
    // returns an error.
    GM_track_r_f(&tracking);
    *status = report.status;
    return err;
}

int FaceIdentifyDependentBlends(const std::vector<int>& faces, std::vector<int>& blends) {
    blends.clear();
    int n = 0;
    GM_tag_t* found = nullptr;
    const int err = GM_FACE_identify_dependent_blends(static_cast<int>(faces.size()), faces.data(), &n, &found);
    // The faces are examined in one call, and blends is one list for all of them, without telling
    // which face a blend depends on.
    if (err == GM_ERR_OK && found) blends.assign(found, found + n);
    GM_MEMORY_free(found);
    return err;
}

int BodyFindSelfInterference(int body, bool* found) {
    GM_logical_t any = 0;
    // False after an error does not mean that the body is free of self-interference; the returned
    // code has to be checked first.
    const int err = GM_BODY_find_self_interference(body, &any);
    *found = err == GM_ERR_OK && any != 0;
    return err;
}

int BodyFindEnclosingBox(int body, GM_box_t* box) { return GM_TOPOL_find_enclosing_box(body, box); }
int TopolDecideClash(int a, int b, int* verdict) { return GM_TOPOL_decide_clash(a, b, verdict); }

int BodyAskLoosestPrecision(int body, double* precision) { return GM_BODY_ask_loosest_precision(body, precision); }

}  // namespace pf
