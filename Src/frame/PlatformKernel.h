// The library's calls of the kernel layer (GM_*): owning types for what the
// kernel hands out (arrays, rollback marks, temporary entities) and the
// enquiries and operations several subsystems share. Each function names the
// kernel operation it stands for and returns its error code (GM_ERR_OK, 0,
// on success). Arrays come back as vectors.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/gm_face_change.h>
#include <gmkernel/gm_ops.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/loft_records.h>

#include <string>
#include <utility>
#include <vector>

class TAG_LIST;

namespace pf {

// ---- owning types -------------------------------------------------------------

// Owner of an array the kernel layer hands out: the block is given back with
// GM_MEMORY_free when the owner goes (or is reset). Pass As<T>() where the
// kernel writes the array pointer; read it through Get<T>().
class KernelArray {
public:
    KernelArray() = default;
    KernelArray(const KernelArray&) = delete;
    KernelArray& operator=(const KernelArray&) = delete;
    KernelArray(KernelArray&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    KernelArray& operator=(KernelArray&& o) noexcept {
        if (this != &o) {
            Reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~KernelArray() { Reset(); }

    // The address the kernel writes the array pointer to (any block held
    // before is freed first).
    template <class T>
    T** As() {
        Reset();
        return reinterpret_cast<T**>(&p_);
    }
    template <class T>
    T* Get() const { return static_cast<T*>(p_); }
    // GM_MEMORY_alloc of a block this owner frees (any block held before is
    // freed first).
    int Alloc(size_t bytes) { return GM_MEMORY_alloc(bytes, As<void>()); }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() {
        if (p_) GM_MEMORY_free(p_);
        p_ = nullptr;
    }

private:
    void* p_ = nullptr;
};

// The tags of a kernel array of n tags (none when err is not 0 or the array
// is missing); answers err, so a call and its copy read as one:
//   return TagsOf(GM_BODY_ask_faces(body, &n, a.As<int>()), n, a, faces);
// n is taken by reference: it is read after the call that fills it.
int TagsOf(int err, const int& n, const KernelArray& array, std::vector<int>& out);
// The non-zero tags of an entity list the platform services filled.
std::vector<int> TagsOf(const TAG_LIST& list);

// A rollback mark of a partition (GM_PARTITION_make_pmark), deleted with
// GM_PMARK_delete when the owner goes unless it was released.
class PartitionMark {
public:
    PartitionMark() = default;
    PartitionMark(const PartitionMark&) = delete;
    PartitionMark& operator=(const PartitionMark&) = delete;
    PartitionMark(PartitionMark&& o) noexcept : tag_(std::exchange(o.tag_, 0)) {}
    PartitionMark& operator=(PartitionMark&& o) noexcept {
        if (this != &o) {
            Delete();
            tag_ = std::exchange(o.tag_, 0);
        }
        return *this;
    }
    ~PartitionMark() { Delete(); }

    // GM_PARTITION_make_pmark; a mark held before is deleted first.
    int Make(int partition);
    // FuGotoPmark(mark, 0): the partition goes back to the mark (which stays).
    int Goto() const;
    // GM_PMARK_delete, when a mark is held.
    int Delete();
    // Hands the mark over: it is no longer deleted here.
    int Release() { return std::exchange(tag_, 0); }
    int Tag() const { return tag_; }
    // The held tag's slot, for a function that takes a caller's mark (such
    // a function replaces the mark with MakePmark); whatever mark the slot
    // holds is deleted by this owner.
    int* Slot() { return &tag_; }
    explicit operator bool() const { return tag_ != 0; }

private:
    int tag_ = 0;
};

// The same on a caller's mark slot: MakePmark deletes the mark *mark holds
// (if any) and makes a new one there; GotoPmark is FuGotoPmark(mark, 0).
int MakePmark(int partition, int* mark);
int GotoPmark(int mark);

// A kernel entity made for the length of a scope (a construction line, a
// transform, a trial body): deleted with GM_ENTITY_delete when the owner
// goes, if it still exists, unless it was released.
class TempEntity {
public:
    TempEntity() = default;
    explicit TempEntity(int tag) : tag_(tag) {}
    TempEntity(const TempEntity&) = delete;
    TempEntity& operator=(const TempEntity&) = delete;
    TempEntity(TempEntity&& o) noexcept : tag_(std::exchange(o.tag_, 0)) {}
    ~TempEntity() { Reset(); }

    // Where a kernel call writes the tag (an entity held before is deleted).
    int* Out() {
        Reset();
        return &tag_;
    }
    int Tag() const { return tag_; }
    int Release() { return std::exchange(tag_, 0); }
    void Reset();

private:
    int tag_ = 0;
};

// ---- entities -------------------------------------------------------------------
int MemoryAlloc(size_t bytes, void** block);                 // GM_MEMORY_alloc; freed with GM_MEMORY_free
int AskClass(int entity, int* cls);                          // GM_ENTITY_ask_class
bool IsEntity(int entity);                                   // GM_ENTITY_is (false for 0 and on error)
bool IsOfClass(int entity, int cls);                         // GM_ENTITY_ask_class gives cls
int Copy(int entity, int* copy);                             // GM_ENTITY_copy
int Delete(int entity);                                      // GM_ENTITY_delete of one entity (0: nothing)
void DeleteIfAlive(int entity);                              // GM_ENTITY_is, then GM_ENTITY_delete
int AskIdentifier(int entity, int* id);                      // GM_ENTITY_ask_identifier
int AskPartition(int entity, int* partition);                // GM_ENTITY_ask_partition
int AskAllAttribs(int body, int attdef, std::vector<int>& attribs);  // GM_ENTITY_ask_attribs of the body
                                                                     // and of its faces, edges and vertices
int MarkEntity(int entity, int attdef, int* attrib);         // GM_ATTRIB_create_empty
int EntityHasAttribute(int entity, int attdef, bool* has);   // GM_ENTITY_ask_first_attrib finds one
int EntityAskFirstAttrib(int entity, int attdef, int* attrib);  // GM_ENTITY_ask_first_attrib (0: none)

// ---- bodies and topology ------------------------------------------------------------
int BodyAskType(int body, int* type);                        // GM_BODY_ask_type (GM_BODY_type_*)
int BodyAskFaces(int body, std::vector<int>& faces);         // GM_BODY_ask_faces
int BodyFaceCount(int body);                                 // GM_BODY_ask_faces: the count, -1 on error
int BodyAskEdges(int body, std::vector<int>& edges);         // GM_BODY_ask_edges
int BodyAskVertices(int body, std::vector<int>& vertices);   // GM_BODY_ask_vertices
int BodyAskRegions(int body, std::vector<int>& regions);     // GM_BODY_ask_regions
int BodyFindLaminarEdges(int body, std::vector<int>& edges); // GM_BODY_find_laminar_edges, loops joined
int RegionIsSolid(int region, bool* solid);                  // GM_REGION_is_solid
int RegionAskFirstShellFirstFace(int region, int* face);     // GM_REGION_ask_shells, GM_SHELL_ask_oriented_faces
int RegionCombineBodies(int region, int body);               // GM_REGION_combine_bodies
int EdgeAskFaces(int edge, std::vector<int>& faces);         // GM_EDGE_ask_faces
int EdgeAskFins(int edge, std::vector<int>& fins);           // GM_EDGE_ask_fins
int FinAskLoopType(int fin, int* loopType);                  // GM_FIN_ask_loop, GM_LOOP_ask_type
int EdgeMidPoint(int edge, double point[3]);                 // GM_EDGE_ask_curve, _find_interval, GM_CURVE_eval
int EdgeVertexPoints(int edge, std::vector<tagGPosition>& points);  // GM_VERTEX_ask_point, else curve ends
int FaceAskBody(int face, int* body);                        // GM_FACE_ask_body
// end treatments: the faces and edges at a vertex
int VertexAskFaces(int vertex, std::vector<int>& faces);     // GM_VERTEX_ask_faces
int VertexAskOrientedEdges(int vertex, std::vector<int>& edges);  // GM_VERTEX_ask_oriented_edges (edges only)
int FaceAskEdges(int face, std::vector<int>& edges);         // GM_FACE_ask_edges
int FaceMidPoint(int face, double point[3]);                 // middle of GM_FACE_find_uvbox, nearest face point

// The plane of a planar face as the kernel gives it (GM_PLANE_ask of the
// face's oriented surface); reversed when the face opposes its surface.
struct FacePlane {
    tagGPosition origin{0, 0, 0};
    tagGUnitVector normal{0, 0, 1};
    tagGUnitVector xDirection{1, 0, 0};
};
int FaceAskPlane(int face, bool* planar, FacePlane* plane, bool* reversed);  // GM_FACE_ask_oriented_surf, GM_PLANE_ask

// ---- blends: topology the rounds walk -------------------------------------------------
int VertexAskPrecision(int vertex, double* precision);              // GM_VERTEX_ask_precision
int VertexSetPrecision(int vertex, double precision);               // GM_VERTEX_set_precision
int EdgeAskFirstFin(int edge, int* fin);                             // GM_EDGE_ask_first_fin
int EdgeAskBody(int edge, int* body);                                // GM_EDGE_ask_body
int FinAskFace(int fin, int* face);                                  // GM_FIN_ask_face
int FinIsPositive(int fin, bool* positive);                          // GM_FIN_is_positive
int DeleteAttribs(int entity, int attdef);                           // GM_ENTITY_delete_attribs
int PartAskAllAttribs(int part, int attdef, std::vector<int>& attribs);  // GM_PART_ask_all_attribs
int AttribAskOwner(int attrib, int* owner);                          // GM_ATTRIB_ask_owner
int PartitionMakePmark(int partition, int* mark);                    // GM_PARTITION_make_pmark
int PmarkDelete(int mark);                                           // GM_PMARK_delete

// ---- operations ------------------------------------------------------------------
int FaceDeleteFromSheet(int face);                           // GM_FACE_delete_from_sheet_body
int FacesMakeSheetBodies(const std::vector<int>& faces, std::vector<int>& sheets);  // GM_FACE_make_sheet_body each
int BodyContainsPoint(int body, const double point[3], int* classification);  // GM_BODY_contains_vector (GM_CLASSIFY_*)
int BodyTranslate(int body, const tagGVector& v);            // GM_TRANSF_create_translation, GM_BODY_transform
int BodyRotate(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle);  // _create_rotation
// Kernel transforms from and to their 4 x 4 matrices (rows, translation in
// the fourth column), and a body moved by one (the transform is kept).
int TransformCreate(const double matrix[16], int* transform);  // GM_TRANSF_create
int TransformAsk(int transform, double matrix[16]);             // GM_TRANSF_ask
int BodyTransform(int body, int transform, double tolerance);   // GM_BODY_transform: moved in place, tags kept
int BodyImprintLine(int body, const tagGPosition& p1, const tagGPosition& p2);  // GM_LINE_create, GM_BODY_imprint_curve
// GM_BODY_subtract_bodies; *tool is cleared once the kernel consumed it.
int BodySubtractBodies(int target, int* tool, std::vector<int>& results);
int BodyMakeManifoldBodies(int body, std::vector<int>& pieces);  // GM_BODY_make_manifold_bodies
int TopolDeleteRedundant(int entity);                        // GM_TOPOL_delete_redundant
int TopolClash(int a, int b, bool* clash, int* firstType);   // GM_TOPOL_clash, option record version 2
int TransmitBody(int body, const std::string& path);         // GM_PART_transmit, text format

// ---- loft sections and the loft through profiles ------------------------------
int BodyReverseOrientation(int body);                        // GM_BODY_reverse_orientation
int EdgePropagateOrientation(int edge);                      // GM_EDGE_propagate_orientation
int VertexPrecision(int vertex, double* precision);          // GM_VERTEX_ask_precision
int CurveAskParam(int curve, GM_CURVE_param_sf_t* param);    // GM_CURVE_ask_param
int EdgeIsRing(int edge, bool* ring);                        // GM_EDGE_ask_type: not an open edge
// The nearest point of one entity to another (GM_TOPOL_range, option record
// version 2): found false when the kernel reports no minimum.
int TopolRange(int a, int b, bool* found, double* distance, tagGPosition* nearest, int* topology);
// The nearest point of an entity to a position (GM_TOPOL_range_vector, version 1).
int TopolRangeVector(int a, const tagGPosition& p, bool* found, double* distance, tagGPosition* nearest);
// GM_TOPOL_range_array_vector (version 1, no bounds): the nearest of the
// entities to the point; *found on a reported minimum, *nearest the entity met.
int TopolRangeArrayVector(const std::vector<int>& topols, const tagGPosition& p, bool* found, int* nearest);
// The unit tangent of a curve at a position on it (GM_CURVE_parameterise_vector,
// GM_CURVE_eval_with_tangent).
int CurveTangentAt(int curve, const tagGPosition& p, tagGVector* tangent);
// The tags of a kernel tag list (COLIST, GTTGLI).
int ListTags(int list, std::vector<int>& tags);
// GM_BODY_sew_bodies within the gap; a body left unsewn is a failure
// (GM_ERR_general). sewn: the result body.
int SewBodies(const std::vector<int>& bodies, double gap, int* sewn);
// A wire body of the curve over its whole interval (GM_CURVE_ask_interval,
// GM_CURVE_make_wire_body).
int CurveMakeWholeWireBody(int curve, int* body);
// FuBodyMakeLofted: the loft through profiles from their start vertices.
int BodyMakeLofted(int n, const int* profiles, const int* starts, const GM_BODY_make_lofted_body_o_t& options,
                   GM_BODY_make_lofted_body_r_t* results);
// FuBodyMakeSwept2: the sweep of n profiles along a path through their path vertices.
int BodyMakeSwept2(int n, const int* profiles, int path, const int* pathVertices, const GM_BODY_sweep_o6_t& options,
                   GM_BODY_make_swept_body_2_r_t* results);
// GM_BODY_make_swept_body_2_r_f: frees the arrays of the sweep's result record.
int SweptBody2ResultFree(GM_BODY_make_swept_body_2_r_t* results);
// ---- sheet-metal cuts: face sheets, imprints, offsets, checks, loops, int attributes
int KernelFaceMakeSheetBody(const std::vector<int>& faces, int* sheet);  // GM_FACE_make_sheet_body (one sheet)
// GM_FACE_imprint_faces under the imprint option record {3, 1, 0, 0, 0,
// 22780, 22790, 22780, 22790}: the common edge and vertex pairs.
struct ImprintPairs {
    std::vector<int> targetEdges, toolEdges, targetVertices, toolVertices;
};
int FaceImprintFaces(const std::vector<int>& targets, const std::vector<int>& tools, ImprintPairs* pairs);
// GM_BODY_offset_2 under the offset option record version 5; *status: the
// report's status.
int BodyOffset(int body, double distance, double tolerance, int* status);
int BodyCheck(int body, int* faults);                       // GM_BODY_check: the number of faults
// GM_TOPOL_range under the range option record version 2 (tolerance 1e-6,
// unbounded, topology reported): the distance.
int TopolRange(int a, int b, double* distance);
int LoopAskType(int loop, int* type);                      // GM_LOOP_ask_type
int LoopDeleteFromSheet(int loop);                         // GM_LOOP_delete_from_sheet_body(1, loop)
// GM_ATTRIB_create_empty and GM_ATTRIB_set_ints (field 0) with one integer.
int AttribCreateInt(int entity, int attdef, int value);
int AttribAskFirstInt(int attrib, int* value);             // GM_ATTRIB_ask_ints (field 0), first value
// ---- blend definitions on edges ---------------------------------------------------
// GM_EDGE_set_blend_constant on one edge: the edges that received it.
int EdgeSetBlendConstant(int edge, double radius, const GM_EDGE_set_blend_constant_o_t& options,
                         std::vector<int>& blended);
int EdgeRemoveBlend(int edge);                               // GM_EDGE_remove_blend
int EdgeAskPrecision(int edge, double* precision);           // GM_EDGE_ask_precision
// GM_EDGE_reset_precision_list: the edges' precisions tightened in one pass.
int EdgeResetPrecisions(const std::vector<int>& edges);
// GM_EDGE_find_deviation: the distances of n samples of edge a from edge b
// (GM_ERR_deviation_outside, a complete answer, is returned as OK).
int EdgeFindDeviation(int a, int b, int samples, std::vector<double>& deviations);
// GM_FACE_check (version 1, at most 5 faults, the blend checks): the fault count.
int FaceCheckBlend(int face, int* faults);
// GM_TOPOL_range_vector (version 1, bound 18260): the distance from the point
// to the entity, when a range was found (*found).
int TopolRangeVector(int topol, const tagGPosition& point, bool* found, double* distance);
// ---- limit sheets of from-to extrusions ---------------------------------------------
int BodyFindBox(int body, GM_box_t* box);                    // GM_TOPOL_find_box
int RegionMakeVoid(int region);                              // GM_REGION_make_void
int LoopsDeleteFromSheet(const std::vector<int>& loops);     // GM_LOOP_delete_from_sheet_body, one call
int EdgeAskType(int edge, GM_EDGE_type_t* type);             // GM_EDGE_ask_type
// GM_BODY_offset_2 under the version-5 offset record, tolerance 1e-5; the
// tracking and report records are freed; *status: the report's status.
int BodyOffset(int body, double distance, int* status);
int AttribSetInts(int attrib, int field, const std::vector<int>& values);  // GM_ATTRIB_set_ints

// ---- session and partitions ------------------------------------------------------
int SetGeneralTopology(bool on);                             // GM_SESSION_set_general_topology
// The session's continuity and self-intersection checks of new B-curves and
// B-surfaces (off by default).
int SessionAskCheckContinuity(bool* on);                     // GM_SESSION_ask_check_continuity
int SessionSetCheckContinuity(bool on);                      // GM_SESSION_set_check_continuity
int SessionAskCheckSelfInt(bool* on);                        // GM_SESSION_ask_check_self_int
int SessionSetCheckSelfInt(bool on);                         // GM_SESSION_set_check_self_int
// ---- face edits -----------------------------------------------------------------------
// JMMatrixFromTransform, GM_TRANSF_create: a kernel transform of t.
int TransformCreate(const GTransform& t, int* transform);
// GM_TRANSF_ask, JMTransformFromMatrix.
int TransformAsk(int transform, GTransform* t);
// GM_FACE_change of faces of one body, each with the index of its change
// (GM_FACE_change_t records); *status the local result (21450, 21451 done).
int FaceChange(const std::vector<int>& faces, const std::vector<int>& recordOfFace,
               const std::vector<GM_FACE_change_t>& records, double tolerance, int* status);
// GM_FACE_identify_dependent_blends: the blends tangent to faces of one
// body, each with its chain, in the order found.
int FaceIdentifyDependentBlends(const std::vector<int>& faces, std::vector<int>& blends);
// The version-10 option record of a body boolean (FuBodyBoolean,
// GM_BODY_boolean): the function, the side a sheet tool of a subtract keeps,
// whether imprinted edges between faces of one surface go, whether the
// result is checked and whether separate pieces become bodies of their own.
GM_boolean_o10_t BodyBooleanOptions(int function, int side, bool selective, bool checkResult, bool separatePieces);

// ---- loft geometry: topology walks, attributes, regions, imprints, older tag lists ----
void MemoryFree(void* block);                                // GM_MEMORY_free (null ignored)
void FreeTrack(GM_track_r_t* record);                        // GM_track_r_f
void FreeTopolTrack(GM_TOPOL_track_r_t* record);             // GM_TOPOL_track_r_f
int DeleteEntities(const std::vector<int>& entities);        // GM_ENTITY_delete of several (none: nothing)
int BodyAskFirstEdge(int body, int* edge);                   // GM_BODY_ask_first_edge
int BodyAskFirstFace(int body, int* face);                   // GM_BODY_ask_first_face
int FaceAskNextInBody(int face, int* next);                  // GM_FACE_ask_next_in_body
int EdgeReverse(int edge);                                   // GM_EDGE_reverse
int FinAskEdge(int fin, int* edge);                          // GM_FIN_ask_edge
int FinAskNextOfEdge(int fin, int* next);                    // GM_FIN_ask_next_of_edge
int FinAskLoop(int fin, int* loop);                          // GM_FIN_ask_loop
int LoopAskFace(int loop, int* face);                        // GM_LOOP_ask_face
int FaceAskLoops(int face, std::vector<int>& loops);         // GM_FACE_ask_loops
int LoopAskFins(int loop, std::vector<int>& fins);           // GM_LOOP_ask_fins
int VertexAskEdges(int vertex, std::vector<int>& edges);     // GM_VERTEX_ask_edges
int VertexAskOrientedEdges(int vertex, std::vector<int>& edges,
                           std::vector<GM_logical_t>& senses);  // GM_VERTEX_ask_oriented_edges
int CurveAskEdges(int curve, std::vector<int>& edges);       // GM_CURVE_ask_edges
int TopolDetachGeom(int topol);                              // GM_TOPOL_detach_geom of one entity
int TopolDetachGeoms(const std::vector<int>& topols);          // GM_TOPOL_detach_geom
int EdgeDeleteWireframe(const std::vector<int>& edges);          // GM_EDGE_delete_wireframe
int EdgeAttachCurve(int edge, int curve);                    // GM_EDGE_attach_curves of one edge
int BodySimplifyGeom(int body);                              // GM_BODY_simplify_geom
// GM_BODY_find_laminar_edges: the loops joined, and how many loops there are.
int BodyFindLaminarEdges(int body, std::vector<int>& edges, int* loopCount);
int RegionMakeSolid(int region);                             // GM_REGION_make_solid
// GM_TOPOL_eval_mass_props of one entity: its amount (length, area or volume).
int TopolEvalAmount(int topol, double accuracy, double* amount);
bool SessionGeneralTopology();                               // GM_SESSION_ask_general_topology
int EntityAskAttribs(int entity, int attdef, std::vector<int>& attribs);  // GM_ENTITY_ask_attribs
// Copies every attribute of one entity onto another (GM_ATTRIB_copy of each).
int EntityCopyAttribs(int from, int to);
int AttribAskInts(int attrib, int field, std::vector<int>& values);       // GM_ATTRIB_ask_ints
int EntityDeleteAttribs(int entity, int attdef, int* deleted);          // GM_ENTITY_delete_attribs
// GM_BODY_imprint_curve: the curve is consumed on success; the new edges.
int BodyImprintCurve(int body, int curve, const GM_interval_t& interval, std::vector<int>& newEdges);
// GM_BODY_imprint_curves_normal: whole curves projected along the face
// normals onto the body and imprinted (the curves stay); the new edges.
int BodyImprintCurvesNormal(int body, const std::vector<int>& curves, double tolerance, std::vector<int>& newEdges);
// The kernel's older tag lists (list type GM_LIST_type_tag): each answers
// the call's ifail (0 success). Positions are 1-based; a put at position 0
// appends. Deleting a list leaves its entities alone.
int TagListCreate(int* list);                                // CRLIST
int TagListLength(int list, int* length);                    // COLIST
int TagListGet(int list, int position, int* tag);            // GTTGLI of one tag
int TagListPut(int list, int position, int tag);             // PTTGLI of one tag
int TagListDelete(int list);                                 // DELIST
// ---- the older interface: minimum bodies
// A new empty minimum body (one acorn vertex) in the current partition; the
// call's ifail (0 success).
int MinimumBodyCreate(int* body);                            // CRMINO
int VertexDeleteAcorn(int vertex);                            // GM_VERTEX_delete_acorn
// GM_BODY_make_swept_body called directly (FuBodyMakeSwept is the labelled
// wrapper): the result record is freed with SweptBodyResultFree.
int KernelBodyMakeSwept(int profile, int path, int startVertex, const GM_swept_body_o_t& options,
                        GM_swept_body_r_t* result);
int SphereCreate(const tagGPosition& centre, double radius, int* body);  // CRSPSO
int BodySpin(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle);  // GM_BODY_spin
int GroupCreate(const std::vector<int>& entities, int* group);  // GM_GROUP_create_from_entities
int GroupAskEntities(int group, std::vector<int>& entities);    // GM_GROUP_ask_entities
// ---- the feature kernel's skinning
// FkSkinBody: the skin of the options' section along their paths; the skin
// error (0 success, 99 asks for the relaxed retry). Release the output with
// SkinOutFree.
int SkinBody(SkinOptions* options, QX_SKIN_OUT* out);           // FkSkinBody
void SkinOutFree(QX_SKIN_OUT* out);                              // FkFreeSkinOut


// ---- helical features: profile sheets and their centre ---------------------------
int BodyFillPlanarWire(int body);                            // GM_BODY_fill_planar_wire
// GM_TOPOL_eval_mass_props of the entities (accuracy 1.0): their centre of
// gravity (of the length of edges, the area of faces).
int TopolCentreOfGravity(const std::vector<int>& topols, tagGPosition* centre);

// ---- lofted and swept surfaces: section wires in the part's partition --------------
int BodyChangePartition(int body, int partition);            // GM_BODY_change_partition
void LoftedBodyResultFree(GM_BODY_make_lofted_body_r_t* result);  // GM_BODY_make_lofted_body_r_f
// ---- open-profile face sweep ------------------------------------------------------
// GM_BODY_sweep of a sheet along a vector: the body becomes a solid in place;
// its side faces and, for each, the edge it was swept from.
int BodySweep(int body, const tagGVector& path, std::vector<int>& sideFaces, std::vector<int>& sourceEdges);
// GM_FACE_replace_surfs: each face onto its surface (same sense), tolerance
// as given; *status: the report's status (GM_replace_*).
int FaceReplaceSurfs(const std::vector<int>& faces, const std::vector<int>& surfaces, double tolerance,
                     int* status);
// The same with each face's sense against its surface given (1 along it).
int FaceReplaceSurfs(const std::vector<int>& faces, const std::vector<int>& surfaces, const std::vector<char>& senses,
                     double tolerance, int* status);
int SurfNegate(int surface);                                 // NEGENT (the ifail)

// ---- result checks -------------------------------------------------------------
double SessionPrecision();                                   // GM_SESSION_ask_precision
// GM_TOPOL_eval_mass_props of one entity: its amount (volume of a solid) and
// periphery (the area bounding it).
int TopolEvalAmountAndPeriphery(int topol, double* amount, double* periphery);
// GM_BODY_estimate_volume_and_area: a body's volume and area by fixed-order
// integration, for checks that a solid encloses something.
int BodyEstimateVolumeAndArea(int body, double* volume, double* area);
// GM_TEST_apply_result_fault of the kernel's test kit, when a test or the
// example host has it loaded: the fault a test armed in the kernel layer put
// into the body (*applied), for tests of the result check; nothing otherwise.
int ApplyArmedResultFault(int body, bool* applied);
// Whether the body has the shape and topology it had at the mark
// (GM_BODY_is_unchanged_since); false when the kernel cannot tell.
bool BodyUnchangedSince(int body, int mark);

// ---- sweep option records -----------------------------------------------------------
// GM_swept_body_o_init: the kernel's defaults of the version-8 sweep record
// (both laws empty).
GM_swept_body_o_t SweptBodyOptionsDefault();

// ---- attribute fields of any type, identifiers, surface sizes --------------------
int AttribAskAttdef(int attrib, int* attdef);                              // GM_ATTRIB_ask_attdef
int AttribAskDoubles(int attrib, int field, std::vector<double>& values);   // GM_ATTRIB_ask_doubles
int AttribSetDoubles(int attrib, int field, const std::vector<double>& values);  // GM_ATTRIB_set_doubles
int AttribAskString(int attrib, int field, std::string* value);           // GM_ATTRIB_ask_string (none: empty)
int AttribSetString(int attrib, int field, const char* value);            // GM_ATTRIB_set_string
int AttribAskVectors(int attrib, int field, std::vector<GM_vector_t>& values);   // GM_ATTRIB_ask_vectors
int AttribSetVectors(int attrib, int field, const std::vector<GM_vector_t>& values);  // GM_ATTRIB_set_vectors
int AttribCreateEmpty(int entity, int attdef, int* attrib);                // GM_ATTRIB_create_empty
int AttribDelete(int attrib);                                              // GM_ATTRIB_delete
// GM_PART_find_entity_by_ident: the entity of that class with that
// identifier in the body, 0 when none.
int PartFindEntityByIdent(int part, int cls, int identifier, int* entity);
// Twice the radius of a cylinder or cone surface (at its basis location); 0
// for other surfaces.
int SurfaceDiameter(int surface, double* diameter);                         // GM_CYL_ask, GM_CONE_ask
int EntityAskOwningBody(int entity, int* body);                             // GM_{FACE,EDGE,VERTEX}_ask_body

// Whether faces of the body cross or touch one another away from the edges
// and vertices they share (the validity check does not look for this).
int BodyFindSelfInterference(int body, bool* found);                       // GM_BODY_find_self_interference
// GM_TOPOL_find_enclosing_box: a box sure to hold the body's faces, never
// smaller than BodyFindBox's and cheaper on curved faces (for limit checks).
int BodyFindEnclosingBox(int body, GM_box_t* box);
// GM_BODY_ask_loosest_precision: the largest precision of the body's edges
// and vertices, asked in one call (0 when it has none).
int BodyAskLoosestPrecision(int body, double* precision);

// GM_TOPOL_decide_clash: GM_TOPOL_clash_verdict_apart, _shared or _sticks_out
// where boxes or a ball about a's centre settle how solid a meets solid b,
// GM_TOPOL_clash_verdict_undecided where only TopolClash can tell.
int TopolDecideClash(int a, int b, int* verdict);

// GM_ATTRIB_copy: a copy of the attribute on another owner (*copy 0 on failure).
int AttribCopy(int attrib, int owner, int* copy);

// GM_BODY_hold_known_valid / GM_BODY_release_known_valid: the body's shape,
// when it passed the check lately, kept known valid while the hold lasts
// (checks nothing; Held() false when the shape is not known valid).
class KnownValidHold {
public:
    explicit KnownValidHold(int body);
    ~KnownValidHold();
    KnownValidHold(const KnownValidHold&) = delete;
    KnownValidHold& operator=(const KnownValidHold&) = delete;
    bool Held() const { return hold_ != 0; }

private:
    int hold_ = 0;
};

}  // namespace pf
