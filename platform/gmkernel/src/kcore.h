// Internal core of the kernel layer: the entity table, partitions and the
// accessors every group of GM_* functions is written against. Private to
// platform/gmkernel/src; never included outside this directory.
//
// Model
// - Every entity has an int tag from one session-wide counter; tags are
//   never reused, also not after a rollback.
// - A partition owns its entities in a persistent table (PMap) of shared,
//   copy-on-write records. A rollback mark keeps a copy of that table, which
//   shares all its nodes: making a mark costs nothing, and what it holds
//   afterwards is what changed since. Going back to the mark puts the copy
//   back, so the same tags answer the same entities, attributes and
//   geometry. Records are never changed in place while a mark shares them:
//   use mut(), which clones a shared record first.
// - OCCT shapes are never modified in place either: operations build new
//   shapes and hand them to setBodyShape() with their history.
// - A body's topology (regions, shells, faces, loops, fins, edges, vertices,
//   and the curve and surface entities attached to edges and faces) is
//   derived from its OCCT shape by rebuildTopology(); seam edges of OCCT are
//   not edges of the model, and a closed edge whose only vertex is shared
//   with nothing but itself and seams is a ring edge without vertices.
#pragma once

#include <BRepTools_History.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <gp_XYZ.hxx>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gmkernel/gm_types.h"
#include "free_geoms.h"
#include "rare_list.h"
#include "pmap.h"
#include "attrib_index.h"

namespace gmk {

// ---- attributes ------------------------------------------------------------

enum class FieldType : int { Int = 1, Real = 2, String = 3, Vector = 4, Position = 5, Direction = 6, Axis = 7 };

struct AttdefData {
    std::string name;
    std::vector<int> ownerClasses;     // classes that may carry it
    std::vector<FieldType> fields;
    int copyRule = 0;                  // ATTDEF_copy_*: what happens on copy and split
};

// Copy rules of attribute definitions.
enum {
    ATTDEF_copy_always = 0,    // copies of the owner and split pieces carry it
    ATTDEF_copy_on_copy = 1,   // copies carry it, split pieces do not
    ATTDEF_copy_never = 2,     // stays with the original entity only
};

struct AttribField {
    std::vector<int> ints;
    std::vector<double> reals;        // reals, and vectors/positions as triples
    std::string text;
};

struct AttribData {
    int attdef = 0;
    std::vector<AttribField> fields;  // one per field of the definition
};

// ---- topology derived from a body's shape -----------------------------------

struct BodyTopology;  // defined in topology.h (kernel core)
struct BlendDefinition;  // defined in blend_store.h (pending blends of edges)
struct LoopEdit;         // defined in loop_edit.h (pending loop replacement of a body)

// ---- the entity record ------------------------------------------------------

struct Entity {
    int tag = 0;
    int cls = 0;          // class token (GM_CLASS_*)
    int partition = 0;    // owning partition
    int owner = 0;        // topology: owning body; attached geometry: its edge
                          // or face; attribute: the entity it is attached to

    // Payload; which members are used depends on the class.
    TopoDS_Shape shape;                       // body: whole shape; topology: its shape as
                                              // shapeOf() gives it (kept in step by rebuilds)
    // Geometry objects are shared with shapes and with marks: never change
    // one in place, give the record a new one through mut().
    Handle(Geom_Curve) curve;                 // curve classes (3D, located)
    Handle(Geom_Surface) surface;             // surface classes (located)
    gp_Pnt point;                             // point
    std::shared_ptr<const gp_Trsf> trsf;      // transform (held apart: most records are not transforms)
    std::shared_ptr<const BodyTopology> topo; // body: derived topology
    std::shared_ptr<const AttribData> attrib; // attribute
    std::shared_ptr<const AttdefData> attdef; // attribute definition
    std::vector<int> attribs;                 // attributes attached to this entity
    std::vector<int> members;                 // body: geometry added to the part;
                                              // vertex: its point entity
    // Attached geometry: the unlocated OCCT geometry and the location it was
    // taken with, so that a rebuild can tell whether it changed.
    Handle(Standard_Transient) geomSource;
    TopLoc_Location geomLocation;
    // Small persistent ids: a body's is unique in the session; a topological
    // entity's (region, shell, face, loop, fin, edge, vertex) is unique in
    // its body, kept as long as the entity keeps its tag and written and
    // read back with the body (GM_PART_transmit, GM_PART_receive).
    int identifier = 0;
    int nextIdentifier = 1;                   // body: the id its next new topology takes
    bool reversed = false;                    // edge: runs against its OCCT edge
    RareList<TopoDS_Shape> realVertices;      // body: vertices imprinted on ring edges
    RareList<TopoDS_Shape> keptSeams;         // body: seams that stay edges of the model (the
                                              // profile edges of a full spin of a surface)
    std::shared_ptr<const BlendDefinition> blend;  // edge: pending blend (dies with the edge)
    std::shared_ptr<const LoopEdit> loopEdit;      // body: detached curves and points waiting
    // B-curve made rational with all weights equal: that weight (OCCT keeps
    // such a curve non-rational; the standard record still reports it rational).
    double uniformWeight = 0;
    RareList<int> groups;                     // body: the groups of its topology
    int groupClass = 0;                       // group: its members' class token (GM_GROUP_class_mixed for several)
    int bodyType = 0;                         // body: GM_BODY_type_*
};

using EntityPtr = std::shared_ptr<const Entity>;
using EntityTable = PMap<EntityPtr>;

struct Partition {
    int tag = 0;
    EntityTable entities;
    std::vector<int> bodies;   // kernel order: creation order
    FreeGeoms geoms;           // free (orphan) geometry, in the order it became free
    std::vector<int> attdefs;
    int currentMark = 0;       // latest mark made or gone to
    bool changed = false;      // something changed since currentMark
    AttribIndex attribIndex;   // its attributes by definition (attrib_index.h)
};

struct PMark {
    int tag = 0;
    int partition = 0;
    Partition state;           // the partition as it was (shared records)
};

struct Session {
    int nextTag = 1;
    // The partition each run of tags was made in, as (first tag, partition)
    // in tag order; session-wide entities (partitions, marks, attribute
    // definitions) take no part. Tags come in long runs per partition, so
    // this stays small however many tags a session hands out.
    std::vector<std::pair<int, int>> tagRuns;
    EntityTable global;                       // partitions, marks, attribute definitions
    int nextIdentifier = 1;
    int current = 0;                          // current partition
    std::map<int, Partition> partitions;      // by tag
    std::map<int, PMark> marks;               // by tag
    bool generalTopology = false;
    std::map<int, int> softwareOptions;       // e.g. 4204
    std::map<std::string, int> attdefByName;
    // Geometry to attach to edges or faces in the next rebuild (owner tag ->
    // geometry tag), set by operations that give topology given geometry.
    std::map<int, int> pendingGeometry;
    // Images that keep their source's tag when a history splits it (the
    // next rebuild takes them before the other images).
    std::vector<TopoDS_Shape> preferredImages;
    // Tags ever moved between partitions, with the partition that holds them
    // now: after a rollback the table they belong to is looked up again (a
    // mark may hold them elsewhere).
    std::map<int, int> movedTags;
    // The last result of the local boolean: a valid solid of one shell
    // holding the target's faces in their order, the changed ones replaced
    // in place by their pieces and the tool's pieces after them. Its rebuild
    // may derive only what changed (topology.cpp).
    TopoDS_Shape localResult;
    // What the last local boolean changed in its target's faces: the places
    // (in the target's order, rising) of the faces it replaced, each with the
    // number of pieces put in its place, and the new faces in the result's
    // order (those pieces, then the tool's pieces, which follow the target's
    // faces). Held with both shapes, so it is taken only for that result of
    // that target.
    struct LocalChange {
        TopoDS_Shape target, result;
        std::vector<std::pair<int, int>> replaced;
        std::vector<TopoDS_Shape> added;
        // The new faces made of a replaced face with some of its loops
        // changed: each face, the face it came from, the loops of that face
        // it lacks and its loops that face lacks (as walks of the faces give
        // them). A fact about the faces' lists, which never change.
        struct DerivedFace {
            TopoDS_Shape face, from;
            std::vector<TopoDS_Shape> gone, came;
        };
        std::vector<DerivedFace> derived;
    };
    LocalChange localChange;
};

Session& session();

// ---- tags and records ---------------------------------------------------------

int newTag();
// The partition an entity lives in (0 when the tag answers no entity).
int partitionOf(int tag);
// The record of a live entity, or nullptr (the caller answers GM_ERR_bad_tag).
const Entity* find(int tag);
// A writable record: clones it first when a mark or another table shares it.
Entity* mut(int tag);
// Creates a record with a fresh tag in the given partition (0: current;
// when there is none, a default partition is created).
Entity* create(int cls, int partition = 0);
// Removes an entity together with what hangs on it (its attributes; for a
// body its whole topology and attached geometry).
void erase(int tag);
// Moves a body's records (topology, attached and added geometry,
// attributes) to another partition, tags unchanged.
void moveBody(int body, int partition);
// Groups of a body's topology (entity.cpp): a split piece joins the groups
// of the entity it was split from; a body copy gets copies of the groups
// (members mapped by copyOf, attributes copied); a body that dies leaves its
// groups behind as groups of the partition.
void groupsFollowSplit(int body, int from, int piece);
void copyGroups(int from, int to, const std::map<int, int>& copyOf);
void releaseGroups(int body);
// After a partition went back to a mark: the moved tags answer the
// partition whose table holds them again.
void resyncMovedTags(int partition);
int classOf(int tag);  // 0 when gone
// The current partition; a default partition is created when there is none.
Partition* currentPartition();
// Makes a new empty partition (not made current) and returns its tag.
int createPartition();

// ---- geometry entities ------------------------------------------------------------

int classOfCurve(const Handle(Geom_Curve)& c);
int classOfSurface(const Handle(Geom_Surface)& s);
int newCurve(const Handle(Geom_Curve)& c, int partition = 0);
int newSurface(const Handle(Geom_Surface)& s, int partition = 0);
int newPoint(const gp_Pnt& p, int partition = 0);
int newTransf(const gp_Trsf& t, int partition = 0);
// Each returns GM_ERR_OK, GM_ERR_bad_tag (gone) or GM_ERR_wrong_class.
int curveOf(int tag, Handle(Geom_Curve)& out);    // a curve entity, or an edge's curve
int surfaceOf(int tag, Handle(Geom_Surface)& out); // a surface entity, or a face's surface
int pointOf(int tag, gp_Pnt& out);                 // a point entity, or a vertex's point
int transfOf(int tag, gp_Trsf& out);

// ---- bodies and their topology ------------------------------------------------

// Makes a body of the shape (type from its content) with fresh tags for all
// its topology, in the given partition (0: current).
int newBody(const TopoDS_Shape& shape, int partition = 0);
// Gives a body a new shape. Topology that survives (same sub-shape, or the
// single image of one in the history) keeps its tag and attributes; when the
// history splits one entity into several, the first image keeps the tag and
// the others get new tags with attributes copied as their definitions say;
// deleted topology's tags die. history may be null: then only sub-shapes
// present in both shapes keep tags.
int setBodyShape(int body, const TopoDS_Shape& shape, const Handle(BRepTools_History)& history);
// The OCCT shape of a body or of a topological entity (face, edge, vertex,
// shell, region, loop as a wire, fin as the oriented edge).
int shapeOf(int tag, TopoDS_Shape& out);
// The tag of a sub-shape of a body (face, edge, vertex, shell, solid), 0 when
// the body has no such sub-shape (orientation is ignored).
int tagOf(int body, const TopoDS_Shape& sub);
// The owning body of a topological entity (the body itself for a body).
int bodyOf(int tag);
// The identifier the body's next new topological entity takes (counted on).
int takeTopologyIdentifier(int body);
const BodyTopology* topologyOf(int body);

// ---- conversions ------------------------------------------------------------------

inline gp_Pnt toPnt(const GM_vector_t& v) { return gp_Pnt(v.coord[0], v.coord[1], v.coord[2]); }
inline gp_Vec toVec(const GM_vector_t& v) { return gp_Vec(v.coord[0], v.coord[1], v.coord[2]); }
inline GM_vector_t toGM(const gp_XYZ& x) { return GM_vector_t{{x.X(), x.Y(), x.Z()}}; }
inline GM_vector_t toGM(const gp_Pnt& p) { return toGM(p.XYZ()); }
inline GM_vector_t toGM(const gp_Vec& v) { return toGM(v.XYZ()); }

// A new kernel array (GM_MEMORY_alloc) of n values; n <= 0 gives null.
template <class T>
int allocArray(std::ptrdiff_t n, T** out) {
    *out = nullptr;
    if (n <= 0) return GM_ERR_OK;
    void* p = nullptr;
    if (GM_MEMORY_alloc(sizeof(T) * (size_t)n, &p) != GM_ERR_OK) return GM_ERR_general;
    *out = static_cast<T*>(p);
    return GM_ERR_OK;
}

// Copies n values into a new kernel array; n == 0 gives null.
template <class T>
int handOut(const T* values, int n, T** out) {
    if (!out) return GM_ERR_bad_argument;
    if (int err = allocArray(n, out)) return err;
    if (n > 0) std::memcpy(*out, values, sizeof(T) * (size_t)n);
    return GM_ERR_OK;
}
template <class T>
int handOut(const std::vector<T>& values, T** out) { return handOut(values.data(), (int)values.size(), out); }
// Hands out a vector and its length; either may be null when the caller
// does not want it. An empty vector gives a null array.
template <class T>
int handOutVec(const std::vector<T>& v, int* n, T** out) {
    if (n) *n = (int)v.size();
    if (!out) return GM_ERR_OK;
    return handOut(v, out);
}

}  // namespace gmk

// Every GM_* function body runs inside GM_GUARD so that an OCCT exception
// never crosses the C boundary: it becomes GM_ERR_general (with GMK_DEBUG
// set in the environment, the exception is named on stderr).
#define GM_GUARD_BEGIN try {
#define GM_GUARD_END                         \
    }                                        \
    catch (const Standard_Failure& ex_) {   \
        if (getenv("GMK_DEBUG")) fprintf(stderr, "gmk: %s %s\n", ex_.DynamicType()->Name(), ex_.GetMessageString()); \
        return GM_ERR_general;               \
    }                                        \
    catch (const std::bad_alloc&) {          \
        return GM_ERR_general;               \
    }
