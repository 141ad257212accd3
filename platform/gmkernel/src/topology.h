// The topology of a body as the kernel layer presents it, derived from the
// body's OCCT shape. Private to platform/gmkernel/src.
//
// - Faces, edges and vertices keep the order in which TopExp maps them from
//   the body's shape (the kernel order of every list).
// - Seam and degenerated edges of OCCT are not edges of the model. A closed
//   edge whose vertex touches no other model edge is a ring edge without
//   vertices; such a vertex, and vertices touched only by seams, are not
//   vertices of the model.
// - A face's loops come from its OCCT wires with the seams taken out; what
//   stays splits into connected chains, one loop each (a full cylinder side
//   gives two loops of one ring edge each).
// - A fin is one use of an edge by a face; it is positive when the edge's
//   own direction agrees with the direction of the loop (material on the
//   left looking down the face's outward normal).
// - Regions: a solid body has its outer void region first, then one solid
//   region per OCCT solid; every other body has one void region.
#pragma once

#include "kcore.h"
#include "pseq.h"

#include <atomic>
#include <cstdint>

#include <NCollection_DataMap.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Wire.hxx>

namespace gmk {

// Loop types.
enum {
    LOOP_vertex = 5410,
    LOOP_wire = 5411,
    LOOP_outer = 5412,
    LOOP_inner = 5413,
    LOOP_winding = 5414,  // runs round a periodic face (across its seam)
};

// Edge type record tokens.
enum {
    EDGE_open = 3650,        // two vertices
    EDGE_ring = 3651,        // closed, no vertices
    EDGE_ring_other = 3652,  // closed without vertices, degenerate curve
    EDGE_closed = 3653,      // closed at one vertex
    EDGE_fins_none = 3700,   // wire edge
    EDGE_fins_laminar = 3701,
    EDGE_fins_normal = 3702,
    EDGE_fins_more = 3703,   // non-manifold
};

struct TNode {
    int tag = 0;
    int cls = 0;
    TopoDS_Shape shape;          // region: solid (null for the void region); shell: shell
                                 // (null for the shell of loose faces/edges); face: as
                                 // oriented in the body; loop: wire of its edges; fin: the
                                 // edge as used by the face; edge: FORWARD; vertex
    int parent = 0;              // shell: region; face: shell; loop: face; fin: loop
    std::vector<int> children;   // region: shells; shell: faces; face: loops; loop: fins
    // fins
    int edge = 0;
    int face = 0;
    bool positive = true;
    // shell: the body's only shell, holding every face of the body in the
    // body's order; its faces are then the body's list (BodyTopology::faces,
    // see shellFaces) and children stays empty, so that the versions marks
    // keep do not each hold a copy of the part's face list
    bool bodyFaces = false;
    // edges
    std::vector<int> fins;       // in face order
    int vertex[2] = {0, 0};      // start, end (0, 0 for a ring edge)
    int kind = EDGE_open;
    // loops
    int loopType = LOOP_outer;
    // edges and faces: attached curve or surface entity
    int geom = 0;
    // vertices: model edges meeting there (kernel order)
    std::vector<int> edges;

    bool operator==(const TNode& o) const {
        return tag == o.tag && cls == o.cls && shape.IsEqual(o.shape) && parent == o.parent &&
               children == o.children && edge == o.edge && face == o.face && positive == o.positive &&
               bodyFaces == o.bodyFaces &&
               fins == o.fins && vertex[0] == o.vertex[0] && vertex[1] == o.vertex[1] && kind == o.kind &&
               loopType == o.loopType && geom == o.geom && edges == o.edges;
    }
    bool operator!=(const TNode& o) const { return !(*this == o); }
};

using NodePtr = std::shared_ptr<const TNode>;

using ShapeTagMap = NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher>;

struct FaceLoopMemo;  // topology.cpp
struct FaceWireList;  // topology.cpp

// The order in which the derivation meets the sub-shapes of a body that is
// one solid of one shell (each face of wires, each wire of edges, each edge
// of two vertex uses): the faces in shell order, each edge where a face
// first uses it, each vertex where an edge first holds it. After a change
// that leaves the other faces where they were (the local boolean's), the
// new order follows from this one and the changed faces alone.
// Indices are 0-based places in these lists. The lists of shapes share
// their unchanged runs with the walk they were derived from.
struct ShapeWalk {
    PSeq<TopoDS_Shape> faces;         // the shell's faces (the face list's order)
    std::vector<int> useStart;        // faces + 1: face i uses edges uses[useStart[i], useStart[i + 1])
    std::vector<int> uses;            // each face's edge uses in its wires' order
    std::vector<int> edgeStart;       // faces + 1: the edges first met in face i
    PSeq<TopoDS_Shape> edges;         // every edge, seams and degenerated ones included
    std::vector<int> edgeTag;         // the model edge's tag, 0 for none
    std::vector<int> ends;            // 2 per edge: its vertex uses (vertex places) in order
    std::vector<int> vertStart;       // edges + 1: the vertices first met at edge k
    PSeq<TopoDS_Shape> verts;
    std::vector<int> vertTag;         // the model vertex's tag, 0 for none
    std::vector<int> loopStart;       // faces + 1: face i's loops in the loop list
    std::vector<int> finStart;        // faces + 1: face i's fins in the fin list
    // The loops the rebuild that made this walk carried over whole, as (face
    // tag, loop tag) pairs, sorted. Their records, their fins' and their
    // edges' are the very records of the version before, whose carry checked
    // them against the wires' uses; here those uses are the same edges with
    // the same tags. The next rebuild from the change need not look at their
    // fins again (nothing changes a topology's records but a rebuild, which
    // makes a walk of its own).
    std::vector<std::pair<int, int>> carriedLoops;
    // The loops by wire of the face whose wires that rebuild carried
    // (topology.cpp), passed on from walk to walk: the rebuild after takes
    // it over and brings it up to date with the loops it dropped and made,
    // so a face of many loops is not read loop by loop at every cut. It
    // stands for this walk's topology only while it names this walk's
    // serial as its owner.
    std::shared_ptr<FaceLoopMemo> loopMemo;
    // The wires of that face as the rebuild that made this walk met them
    // (their order and uses are the walk's for that face), so the next
    // rebuild from the change does not iterate them again. Never changed
    // once made; it holds the face it lists.
    std::shared_ptr<const FaceWireList> faceWires;
    const std::uint64_t serial = nextSerial();

private:
    static std::uint64_t nextSerial() {
        static std::atomic<std::uint64_t> n{0};
        return ++n;
    }
};

struct BodyFigures;  // body_figures.h

struct BodyTopology {
    int body = 0;
    int type = 0;
    std::vector<int> regions, shells, faces, loops, fins, edges, vertices;
    std::vector<int> wireEdges;   // edges without faces, kernel order
    // The boxes of the shape this version was derived from, carried to the
    // next version (body_figures.h).
    mutable std::shared_ptr<BodyFigures> figures;
    // The nodes by tag. A rebuild starts from the nodes of the topology it
    // replaces and changes only what changed, so the versions of a body's
    // topology that rollback marks keep share their unchanged nodes.
    PMap<NodePtr> nodes;
    // The walk of the body's shape when it is one solid of one shell (else
    // null); shared by the versions marks keep, never changed.
    // Kept for the live version and the version of the body replaced last
    // (see keepWalkOfReplaced in kcore.cpp; dropWalk otherwise): an older
    // version a mark brings back is rebuilt from its whole shape once.
    mutable std::shared_ptr<const ShapeWalk> walk;
    void dropWalk() const { walk.reset(); }

    // A version only rollback marks hold keeps its lists packed
    // (topology_pack.cpp): pack() stores them as runs shared with the other
    // versions and empties them; unpack() gives them back exactly. Going to a
    // mark unpacks the partition's bodies and topologyOf() unpacks on demand.
    struct Packed;
    mutable std::shared_ptr<const Packed> packedLists;  // null unless packed
    void pack() const;
    void unpack() const;
    bool packed() const { return packedLists != nullptr; }

    const TNode* node(int tag) const {
        const NodePtr* p = nodes.find(tag);
        return p ? p->get() : nullptr;
    }

    // The tag of a face, edge, vertex, shell or solid of the body (orientation
    // ignored), 0 when the body has no such sub-shape. The index behind it is
    // built on first use and dropped when the topology is replaced.
    int tagOfShape(const TopoDS_Shape& s) const;
    void bindShape(const TopoDS_Shape& s, int tag) const;
    void reserveShapeIndex(int n) const { shapeIndex_.ReSize(n); }
    void dropShapeIndex() const;
    bool shapeIndexed() const { return indexed_; }
    int shapeIndexSize() const { return shapeIndex_.Extent(); }
    // The tag the index holds for a sub-shape, 0 when none (the index is not
    // built for the question).
    int indexedTag(const TopoDS_Shape& s) const {
        const int* t = shapeIndex_.Seek(s);
        return t ? *t : 0;
    }
    // Takes over the whole index of the topology this one replaces, which
    // builds its own again on demand. The entries whose tag kept its shape
    // (kept(tag)) stay, the others go, and added come in.
    template <class Kept>
    void adoptShapeIndex(const BodyTopology& from, Kept&& kept,
                         const std::vector<std::pair<TopoDS_Shape, int>>& added) const {
        shapeIndex_.Exchange(from.shapeIndex_);
        from.dropShapeIndex();
        std::vector<TopoDS_Shape> gone;
        for (ShapeTagMap::Iterator it(shapeIndex_); it.More(); it.Next())
            if (!kept(it.Value())) gone.push_back(it.Key());
        for (const TopoDS_Shape& g : gone) shapeIndex_.UnBind(g);
        for (const auto& [shape, tag] : added) shapeIndex_.Bind(shape, tag);
        indexed_ = true;
    }

    // Takes over the whole index of the topology this one replaces when it
    // has one, with the entries of the shapes in gone taken out and added
    // put in: for a rebuild that knows every sub-shape it changed.
    void adoptChangedShapeIndex(const BodyTopology& from, const std::vector<TopoDS_Shape>& gone,
                                const std::vector<std::pair<TopoDS_Shape, int>>& added) const {
        if (!from.indexed_) return;
        shapeIndex_.Exchange(from.shapeIndex_);
        from.dropShapeIndex();
        for (const TopoDS_Shape& g : gone) shapeIndex_.UnBind(g);
        for (const auto& [shape, tag] : added) shapeIndex_.Bind(shape, tag);
        indexed_ = true;
    }

private:
    mutable ShapeTagMap shapeIndex_;  // faces, edges, vertices, shells, solids
    mutable bool indexed_ = false;
};

// The faces of a shell node of the topology t, in order.
inline const std::vector<int>& shellFaces(const BodyTopology& t, const TNode& shell) {
    return shell.bodyFaces ? t.faces : shell.children;
}

// Derives the topology of a body's shape. Tags of the old topology are
// kept for surviving sub-shapes (same sub-shape, or an image in history);
// records of dead tags are erased, records of new tags created (attributes
// of split pieces copied from their source). old may be null (a new body).
std::shared_ptr<const BodyTopology> rebuildTopology(int body, int partition, const TopoDS_Shape& shape,
                                                    const BodyTopology* old,
                                                    const Handle(BRepTools_History)& history);

// How rebuilds after a local boolean derive the topology: 0 the whole
// shape every time, 1 only what the change touched where that is provably
// the same (the default), 2 as 1 and each such rebuild compared with the
// whole derivation (a difference is counted and reported on stderr). From
// TARNBROOK_TOPOLOGY_REBUILD, read once.
int& topologyRebuildMode();
struct TopologyRebuildCounts {
    int incremental = 0;  // rebuilds that derived only what changed
    int whole = 0;        // rebuilds of a local boolean's result that derived everything
    int mismatches = 0;   // compared rebuilds that differed from the whole derivation
    int carriedWires = 0; // wires of replaced faces carried over whole by rebuilds from the change
    int loopsPassedOn = 0; // rebuilds from the change that passed a face's loops by wire on to their walk
    int loopsTakenOver = 0; // rebuilds from the change that took those over from the walk before
    int wiresTakenOver = 0; // rebuilds from the change that took a face's wires over from the walk before
    int facesFromChange = 0; // rebuilds from the change that lined the shell's faces up from the boolean's account
    int wiresByPlace = 0;    // faces whose carried wires were found at their places among the old face's
    int finRuns = 0;         // of those, faces whose loops' fins were read as runs of the old fin list
};
TopologyRebuildCounts& topologyRebuildCounts();
// Whether the last rebuildTopology() derived only what the change touched.
bool lastRebuildIncremental();
// When it did, the model edges it derived (the others kept their tags and
// records), in kernel order; every edge the change made is among them.
const std::vector<int>& lastRebuildDerivedEdges();

// Whether a body's topology is, list by list and record by record, what a
// derivation of its whole shape gives (for tests of the derivation of only
// what a change touched). Leaves the partition as it was.
bool derivedWhole(int body);

// The node of a topological entity with its body's topology, or nullptr.
const TNode* nodeOf(int tag, const BodyTopology** topo = nullptr);

// Copies the attributes of one entity onto another as their definitions'
// copy rules allow (split pieces, copies of bodies).
void copyAttribs(int from, int to, bool isSplit);

// The located 3D curve of an edge and the located surface of a face, built
// from OCCT; null when there is none.
Handle(Geom_Curve) edgeCurve(const TopoDS_Shape& edge, Handle(Standard_Transient)* source = nullptr,
                             TopLoc_Location* loc = nullptr);
Handle(Geom_Surface) faceSurface(const TopoDS_Shape& face, Handle(Standard_Transient)* source = nullptr,
                                 TopLoc_Location* loc = nullptr);

}  // namespace gmk
