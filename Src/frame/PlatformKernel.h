// The library's calls of the kernel layer (GM_*): owning types for what the
// kernel hands out (arrays, rollback marks, temporary entities) and the
// enquiries and operations several subsystems share. Each function names the
// kernel operation it stands for and returns its error code (GM_ERR_OK, 0,
// on success). Arrays come back as vectors.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <mathcore/mathcore.h>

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

// ---- operations ------------------------------------------------------------------
int FaceDeleteFromSheet(int face);                           // GM_FACE_delete_from_sheet_body
int FacesMakeSheetBodies(const std::vector<int>& faces, std::vector<int>& sheets);  // GM_FACE_make_sheet_body each
int BodyContainsPoint(int body, const double point[3], int* classification);  // GM_BODY_contains_vector (GM_CLASSIFY_*)
int BodyTranslate(int body, const tagGVector& v);            // GM_TRANSF_create_translation, GM_BODY_transform
int BodyRotate(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle);  // _create_rotation
int BodyImprintLine(int body, const tagGPosition& p1, const tagGPosition& p2);  // GM_LINE_create, GM_BODY_imprint_curve
// GM_BODY_subtract_bodies; *tool is cleared once the kernel consumed it.
int BodySubtractBodies(int target, int* tool, std::vector<int>& results);
int BodyMakeManifoldBodies(int body, std::vector<int>& pieces);  // GM_BODY_make_manifold_bodies
int TopolDeleteRedundant(int entity);                        // GM_TOPOL_delete_redundant
int TopolClash(int a, int b, bool* clash, int* firstType);   // GM_TOPOL_clash, option record version 2
int TransmitBody(int body, const std::string& path);         // GM_PART_transmit, text format

// ---- limit sheets of from-to extrusions ---------------------------------------------
int BodyFindBox(int body, GM_box_t* box);                    // GM_TOPOL_find_box
int FaceMakeSheetBody(int face, int* sheet);                 // GM_FACE_make_sheet_body of one face
int RegionMakeVoid(int region);                              // GM_REGION_make_void
int LoopAskType(int loop, int* type);                        // GM_LOOP_ask_type (GM_LOOP_type_*)
int LoopsDeleteFromSheet(const std::vector<int>& loops);     // GM_LOOP_delete_from_sheet_body, one call
int EdgeAskType(int edge, GM_EDGE_type_t* type);             // GM_EDGE_ask_type
int BodyReverseOrientation(int body);                        // GM_BODY_reverse_orientation
// GM_BODY_offset_2 under the version-5 offset record, tolerance 1e-5; the
// tracking and report records are freed; *status: the report's status.
int BodyOffset(int body, double distance, int* status);
int AttribSetInts(int attrib, int field, const std::vector<int>& values);  // GM_ATTRIB_set_ints

// ---- session and partitions ------------------------------------------------------
int SetGeneralTopology(bool on);                             // GM_SESSION_set_general_topology
// The version-10 option record of a body boolean (FuBodyBoolean,
// GM_BODY_boolean): the function, the side a sheet tool of a subtract keeps,
// whether imprinted edges between faces of one surface go, whether the
// result is checked and whether separate pieces become bodies of their own.
GM_boolean_o10_t BodyBooleanOptions(int function, int side, bool selective, bool checkResult, bool separatePieces);

}  // namespace pf
