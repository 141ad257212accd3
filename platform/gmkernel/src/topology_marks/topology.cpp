// Derivation of a body's model topology from its OCCT shape, and the
// carrying of tags through a change of shape.
#include "topology.h"

#include "body_figures.h"
#include "compare_switch.h"

#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <NCollection_IncAllocator.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>

namespace gmk {

Handle(Geom_Curve) edgeCurve(const TopoDS_Shape& s, Handle(Standard_Transient)* source, TopLoc_Location* loc) {
    TopLoc_Location l;
    double f = 0, la = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(s), l, f, la);
    if (source) *source = c;
    if (loc) *loc = l;
    if (c.IsNull() || l.IsIdentity()) return c;
    return Handle(Geom_Curve)::DownCast(c->Transformed(l.Transformation()));
}

Handle(Geom_Surface) faceSurface(const TopoDS_Shape& s, Handle(Standard_Transient)* source, TopLoc_Location* loc) {
    TopLoc_Location l;
    Handle(Geom_Surface) g = BRep_Tool::Surface(TopoDS::Face(s), l);
    if (source) *source = g;
    if (loc) *loc = l;
    if (g.IsNull() || l.IsIdentity()) return g;
    return Handle(Geom_Surface)::DownCast(g->Transformed(l.Transformation()));
}

// A loop of a face as a lookup by its wire finds it: the wire its record
// holds, its tag, its type and its fins (in order).
struct LoopEntry {
    TopoDS_Shape wire;
    int tag = 0;
    int type = 0;
    std::vector<int> fins;
    bool operator==(const LoopEntry& o) const {
        return wire.IsEqual(o.wire) && tag == o.tag && type == o.type && fins == o.fins;
    }
};
using LoopsByWire = NCollection_DataMap<TopoDS_Shape, LoopEntry, TopTools_ShapeMapHasher>;

// The loops of one face by their wires and its outer loops' wires (in the
// face's order), as its records give them. A rebuild from the change that
// carried the face's wires passes it on to its walk (ShapeWalk::loopMemo),
// brought up to date with the loops it dropped and made; it stands for the
// face of the topology whose walk's serial it names as its owner, and for
// nothing else.
struct FaceLoopMemo {
    std::uint64_t owner = 0;
    int face = 0;
    LoopsByWire byWire;
    std::vector<TopoDS_Shape> outerWires;
    // every loop of the face is in byWire, each under a wire of its own
    bool whole = true;
    // The loops in the order of a list of the face's wires (placesOf), one
    // per place: the loop whose wire is that very wire, its type, its fins
    // (the entry's own, in byWire) and the wire's uses from the face's
    // first (uses has one more place: the face's uses in all). Made only
    // when every wire of the list has a loop of its own in byWire and
    // byWire holds no other, so a carry that finds a wire at its old place
    // reads its loop there; empty otherwise.
    struct PlacedLoop {
        int tag = 0;
        int type = 0;
        int nFins = 0;
        const std::vector<int>* fins = nullptr;
        // the rebuild that placed it carried the loop over whole (it is
        // among its walk's carriedLoops)
        bool carried = false;
    };
    std::vector<PlacedLoop> byPlace;
    std::vector<int> uses;
    // The loops' fins from the face's first in a topology's list of fins, in
    // place order (one more place: the face's fins in all); that list holds
    // them so when the face's loops stand there in place order.
    std::vector<int> finsAt;
    std::shared_ptr<const FaceWireList> placesOf;
    bool operator==(const FaceLoopMemo& o) const {
        if (face != o.face || byWire.Extent() != o.byWire.Extent() || outerWires.size() != o.outerWires.size())
            return false;
        for (size_t i = 0; i < outerWires.size(); ++i)
            if (!outerWires[i].IsEqual(o.outerWires[i])) return false;
        for (LoopsByWire::Iterator it(byWire); it.More(); it.Next()) {
            const LoopEntry* e = o.byWire.Seek(it.Key());
            if (!e || !(*e == it.Value())) return false;
        }
        return true;
    }
};

// The wires of a face as an iterator over it meets them (each with the
// face's place and orientation taken in), the face held. Shapes do not
// change once in a body (a walk's uses already stand for its faces' wires),
// so the list stands for the face it holds for as long as it lives.
struct FaceWireList {
    TopoDS_Shape face;
    std::vector<TopoDS_Shape> wires;
};

namespace {

std::shared_ptr<const FaceWireList> listWires(const TopoDS_Shape& face) {
    auto l = std::make_shared<FaceWireList>();
    l->face = face;
    l->wires.reserve((size_t)face.NbChildren());
    for (TopoDS_Iterator it(face); it.More(); it.Next()) l->wires.push_back(it.Value());
    return l;
}

bool sameWires(const std::vector<TopoDS_Shape>& a, const std::vector<TopoDS_Shape>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].IsEqual(b[i])) return false;
    return true;
}

// Appends src[first, last) to dst, each value shifted by shift: a run of
// an old walk's places, moved to where the run stands in the new one.
void appendShifted(std::vector<int>& dst, const std::vector<int>& src, size_t first, size_t last, int shift) {
    const size_t at = dst.size();
    dst.resize(at + (last - first));
    std::transform(src.begin() + (std::ptrdiff_t)first, src.begin() + (std::ptrdiff_t)last,
                   dst.begin() + (std::ptrdiff_t)at, [shift](int x) { return x + shift; });
}

bool& lastIncremental() {
    static bool was = false;
    return was;
}

// The model edges the last rebuild from the change derived, in kernel order.
std::vector<int>& lastDerivedEdges() {
    static std::vector<int> edges;
    return edges;
}

// Whether the edge is a seam of the face: used by it twice, once each way.
// An edge with two curves on one periodic surface is no seam of a face that
// uses it once: where a face on that surface was split along its seam line,
// the piece between the two faces is a model edge like any other.
bool isSeamOf(const TopoDS_Edge& e, const TopoDS_Face& f) {
    if (!BRep_Tool::IsClosed(e, f)) return false;
    int uses = 0;
    for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next())
        if (x.Current().IsSame(e)) ++uses;
    return uses > 1;
}

struct LoopDraft {
    int face = 0;                     // index into the face list
    std::vector<TopoDS_Shape> edges;  // oriented as used by the face
    int type = LOOP_outer;
};

// A value per tag (T() for none): the rebuild asks for nearly every entity
// of the body, and tags are dense numbers. The values cover only the span of
// the tags put in (a body's tags are made after the session's older ones),
// so a table costs what the body spans, not what the session made.
template <class T>
class TagTable {
public:
    T get(int tag) const {
        const long i = (long)tag - base_;
        return (tag > 0 && i >= 0 && (size_t)i < values_.size()) ? values_[(size_t)i] : T();
    }
    void put(int tag, T value) {
        if (tag <= 0) return;
        if (values_.empty()) base_ = tag;
        if (tag < base_) {
            // room below as much as the span so far (at least down to the tag)
            const int low = std::max(1, std::min(tag, base_ - (int)std::min(values_.size(), (size_t)base_)));
            values_.insert(values_.begin(), (size_t)(base_ - low), T());
            base_ = low;
        }
        const size_t i = (size_t)(tag - base_);
        if (i >= values_.size()) values_.resize(std::max(i + 1, values_.size() * 2), T());
        values_[i] = value;
    }

private:
    std::vector<T> values_;
    int base_ = 0;  // the tag of values_[0]
};

// A set of tags: a bit per tag over the span of the tags put in, grown as
// TagTable grows (the rebuild claims every kept tag of the body, so the span
// is cleared and widened once or twice per rebuild: a bit each keeps that
// an eighth of a byte each).
class TagSet {
public:
    size_t count(int tag) const {
        if (tag <= 0 || tag < base_) return 0;
        const size_t i = (size_t)(tag - base_);
        return (i >> 6) < words_.size() ? (size_t)((words_[i >> 6] >> (i & 63)) & 1u) : 0;
    }
    void insert(int tag) {
        if (tag <= 0) return;
        if (words_.empty()) base_ = tag & ~63;
        if (tag < base_) {
            // room below as much as the span so far (at least down to the tag)
            const int span = (int)std::min(words_.size() * 64, (size_t)base_);
            const int low = std::min(tag, base_ - span) & ~63;
            words_.insert(words_.begin(), (size_t)((base_ - low) >> 6), 0);
            base_ = low;
        }
        const size_t i = (size_t)(tag - base_);
        if ((i >> 6) >= words_.size()) words_.resize(std::max((i >> 6) + 1, words_.size() * 2), 0);
        words_[i >> 6] |= (uint64_t)1 << (i & 63);
    }

private:
    std::vector<uint64_t> words_;
    int base_ = 0;  // the tag of words_[0]'s lowest bit, a multiple of 64
};

// The sub-shapes of a body's shape that the derivation needs, gathered in
// one walk. Faces, edges, vertices, shells and solids come in the order
// TopExp::MapShapes gives them (depth first, first meeting); a face or an
// edge met again is not walked again, since what lies in it is listed
// already. The loose lists are what TopExp_Explorer gives with the
// container type avoided.
struct ShapeLists {
    TopTools_IndexedMapOfShape fmap, emap, vmap, solidMap, shellMap;
    std::vector<TopoDS_Shape> freeShells;  // shells in no solid
    std::vector<TopoDS_Shape> freeFaces;   // faces in no shell
    std::vector<TopoDS_Shape> freeEdges;   // edges in no face
    int freeVertices = 0;                  // vertices in no edge (each meeting)

    // The walk of a shape that is one solid of one shell (null otherwise);
    // the tags and the loop and fin places are the derivation's to fill.
    std::shared_ptr<ShapeWalk> order;

    explicit ShapeLists(const TopoDS_Shape& shape) {
        if (shape.IsNull()) return;
        if (shape.ShapeType() == TopAbs_SOLID && shape.NbChildren() == 1) {
            TopoDS_Iterator it(shape);
            if (it.Value().ShapeType() == TopAbs_SHELL) order = std::make_shared<ShapeWalk>();
        }
        walk(shape, false, false, false, false);
        if (order) {
            order->useStart.push_back((int)order->uses.size());
            order->edgeStart.push_back(emap.Extent());
            order->vertStart.push_back(vmap.Extent());
            order->faces = listed(fmap);
            order->edges = listed(emap);
            order->verts = listed(vmap);
        }
    }

private:
    static PSeq<TopoDS_Shape> listed(const TopTools_IndexedMapOfShape& m) {
        PSeq<TopoDS_Shape>::Builder b;
        for (int i = 1; i <= m.Extent(); ++i) b.push(m(i));
        return b.finish();
    }

    void walk(const TopoDS_Shape& s, bool inSolid, bool inShell, bool inFace, bool inEdge) {
        switch (s.ShapeType()) {
        case TopAbs_VERTEX: {
            const int k = vmap.Add(s);
            if (!inEdge) ++freeVertices;
            if (order) {
                if (inEdge) order->ends.push_back(k - 1);
                else order.reset();
            }
            return;
        }
        case TopAbs_EDGE: {
            if (!inFace) freeEdges.push_back(s);
            const int n = emap.Extent();
            const int k = emap.Add(s);
            if (order) {
                if (inFace) order->uses.push_back(k - 1);
                else order.reset();
            }
            if (k <= n) return;
            inEdge = true;
            if (order) {
                order->vertStart.push_back(vmap.Extent());
                const size_t had = order->ends.size();
                for (TopoDS_Iterator it(s); it.More(); it.Next()) walk(it.Value(), inSolid, inShell, inFace, inEdge);
                if (order && order->ends.size() != had + 2) order.reset();
                return;
            }
            break;
        }
        case TopAbs_FACE: {
            if (!inShell) freeFaces.push_back(s);
            const int n = fmap.Extent();
            if (fmap.Add(s) <= n) {
                order.reset();  // a face used twice
                return;
            }
            inFace = true;
            if (order) {
                order->useStart.push_back((int)order->uses.size());
                order->edgeStart.push_back(emap.Extent());
                for (TopoDS_Iterator it(s); it.More(); it.Next()) {
                    if (it.Value().ShapeType() != TopAbs_WIRE) order.reset();
                    walk(it.Value(), inSolid, inShell, inFace, inEdge);
                }
                return;
            }
            break;
        }
        case TopAbs_SHELL:
            if (!inSolid) freeShells.push_back(s);
            shellMap.Add(s);
            inShell = true;
            break;
        case TopAbs_SOLID:
            solidMap.Add(s);
            inSolid = true;
            break;
        default:
            break;
        }
        for (TopoDS_Iterator it(s); it.More(); it.Next()) walk(it.Value(), inSolid, inShell, inFace, inEdge);
    }
};

// The faces of a new shell lined up against the old walk's: the new list
// (sharing the old one's runs of kept faces), the old place of each new
// face (-1 for a new one) and the old places not kept, rising.
struct FaceLineUp {
    PSeq<TopoDS_Shape> faces;
    std::vector<int> from, removed;
    bool operator==(const FaceLineUp& o) const {
        if (from != o.from || removed != o.removed || faces.size() != o.faces.size()) return false;
        for (auto i = faces.begin(), j = o.faces.begin(); i != faces.end(); ++i, ++j)
            if (!i->IsEqual(*j)) return false;
        return true;
    }
};

struct Rebuild {
    Rebuild(int body_, int partition_, const TopoDS_Shape& shape_, const BodyTopology* old_,
            const Handle(BRepTools_History)& history_, BodyTopology& topo_, bool whole_)
        : body(body_), partition(partition_), shape(shape_), old(old_), history(history_), topo(topo_),
          whole(whole_) {}

    int body;
    int partition;
    const TopoDS_Shape& shape;
    const BodyTopology* old;
    const Handle(BRepTools_History)& history;
    BodyTopology& topo;
    bool whole = false;  // derive everything, also what the change did not touch
    const ShapeLists* lists = nullptr;  // the sub-shapes of shape, set by run()
    // The old topology's node of each face, edge and vertex of the shape (by
    // index in the lists' maps), nullptr for a new one; looked up once.
    std::vector<const TNode*> oldFace, oldEdge, oldVertex;

    TagSet claimed;  // old tags taken over by the new topology
    std::vector<TopoDS_Shape> scratchWires, scratchUses;  // working lists of the checks of unchanged faces and loops
    std::vector<int> scratchEdges;
    // The model edges of the wires that a face the change replaced passes on
    // unchanged to the face replacing it (the rebuild from the change only):
    // their records, tags and fins stay as they were.
    TagSet carriedEdges;
    // The loops of those wires (each kept whole, by the face that had it).
    TagSet carriedLoops;
    // The new topology takes over the old one's shape index when it has one
    // (the replacing rebuild of a body): the entries of the tags that keep
    // their shapes stay, and only what is new is hashed into it.
    bool mayBeIncremental = false;  // the shape is the local boolean's result
    bool wasIncremental = false;    // and only what it touched was derived
    bool takeIndex = false;  // allowed
    bool reuseIndex = false; // and done
    TagSet indexKept;
    std::vector<std::pair<TopoDS_Shape, int>> indexAdded;

    // Enters a sub-shape and its tag in the new topology's shape index; was,
    // when given, is the old node the index held for that sub-shape.
    void index(const TopoDS_Shape& s, int tag, const TNode* was) {
        if (!reuseIndex) {
            topo.bindShape(s, tag);
        } else if (was ? was->tag == tag : old->indexedTag(s) == tag) {
            indexKept.insert(tag);
        } else {
            indexAdded.emplace_back(s, tag);
        }
    }
    std::unordered_map<int, TNode> work;  // the nodes as derived, published at the end
    std::vector<int> dead;                 // old tags that did not survive

    // Creates the record of a new tag, or refreshes the record of a kept one.
    int record(int keep, int cls, const TopoDS_Shape& s, int splitFrom) {
        if (const Entity* e = keep ? find(keep) : nullptr) {
            claimed.insert(keep);
            if (!e->shape.IsEqual(s)) mut(keep)->shape = s;
            if (!e->identifier) mut(keep)->identifier = takeTopologyIdentifier(body);
            return keep;
        }
        const int identifier = takeTopologyIdentifier(body);
        Entity* e = create(cls, partition);
        e->owner = body;
        e->identifier = identifier;
        e->shape = s;
        int tag = e->tag;
        if (splitFrom) {
            if (const Entity* src = find(splitFrom)) e->reversed = src->reversed;
            copyAttribs(splitFrom, tag, true);
            groupsFollowSplit(body, splitFrom, tag);
        }
        return tag;
    }

    // Tags for a list of sub-shapes of one class in kernel order: the same
    // sub-shape keeps its tag, then images in the history take the tags of
    // their sources (the first image of a split keeps the tag, the others
    // are new with attributes copied).
    // known, when given, holds the old node of each sub-shape (or nullptr).
    std::vector<int> assign(const std::vector<TopoDS_Shape>& news, int cls, const std::vector<int>* oldList,
                            const std::vector<int>* hints = nullptr,
                            const std::vector<const TNode*>* known = nullptr) {
        std::vector<int> keep(news.size(), 0), splitFrom(news.size(), 0);
        if (old) {
            for (size_t i = 0; i < news.size(); ++i) {
                const TNode* kn = known ? (*known)[i] : nullptr;
                const int t = known ? (kn ? kn->tag : 0) : old->tagOfShape(news[i]);
                if (!t || claimed.count(t)) continue;
                const TNode* n = known ? kn : old->node(t);
                if (!n || n->cls != cls) continue;
                keep[i] = t;
                claimed.insert(t);
            }
            if (!history.IsNull() && oldList) {
                // (only the sub-shapes still without a tag can take one)
                ShapeTagMap index;
                for (size_t i = 0; i < news.size(); ++i)
                    if (!keep[i]) index.Bind(news[i], (int)i);
                std::vector<std::vector<int>> sources(news.size());
                for (int t : *oldList) {
                    if (claimed.count(t)) continue;
                    const TNode* n = old->node(t);
                    if (!n || n->shape.IsNull()) continue;
                    if (history->IsRemoved(n->shape)) continue;
                    for (const TopoDS_Shape& img : history->Modified(n->shape)) {
                        const int* k = index.Seek(img);
                        if (k && !keep[(size_t)*k]) sources[(size_t)*k].push_back(t);
                    }
                }
                std::vector<size_t> order;
                for (const TopoDS_Shape& pref : session().preferredImages)
                    if (const int* k = index.Seek(pref)) order.push_back((size_t)*k);
                for (size_t i = 0; i < news.size(); ++i) order.push_back(i);
                for (size_t i : order) {
                    if (keep[i] || splitFrom[i] || sources[i].empty()) continue;
                    for (int t : sources[i]) {
                        if (!claimed.count(t)) {
                            keep[i] = t;
                            claimed.insert(t);
                            break;
                        }
                    }
                    if (!keep[i]) splitFrom[i] = sources[i].front();
                }
            }
        }
        if (hints)
            for (size_t i = 0; i < news.size(); ++i) {
                const int h = (*hints)[i];
                if (!keep[i] && h && !claimed.count(h)) {
                    keep[i] = h;
                    claimed.insert(h);
                }
            }
        std::vector<int> tags(news.size());
        for (size_t i = 0; i < news.size(); ++i) tags[i] = record(keep[i], cls, news[i], splitFrom[i]);
        return tags;
    }

    // Whether a node holds nothing beyond its tag, class, shape and the
    // lists and links of that class (vertex: edges; face: its shell, loops,
    // own tag as face and surface).
    static bool bareBut(const TNode& n, int tag, int cls, bool face = false) {
        static const TNode blank;
        return n.tag == tag && n.cls == cls && (face || n.parent == blank.parent) &&
               (face || n.children.empty()) && n.edge == blank.edge && (face || n.face == blank.face) &&
               n.positive == blank.positive && n.bodyFaces == blank.bodyFaces && n.fins.empty() &&
               n.vertex[0] == blank.vertex[0] && n.vertex[1] == blank.vertex[1] && n.kind == blank.kind &&
               n.loopType == blank.loopType &&
               (face || n.geom == blank.geom) && (!face || n.edges.empty());
    }

    // The node of a tag as this derivation gives it: derived anew, or kept
    // from the old topology as it was.
    const TNode* derived(int tag) const {
        auto it = work.find(tag);
        if (it != work.end()) return &it->second;
        return old ? old->node(tag) : nullptr;
    }

    // The edges' nodes as derived, in the order of the edge list, and the
    // place + 1 of each edge tag there: edge nodes that come out as they
    // were are not copied.
    std::vector<TNode> edgeNodes;
    TagTable<int> edgePlace;

    const TNode* derivedEdge(int tag) const {
        const int p = edgePlace.get(tag);
        return p ? &edgeNodes[(size_t)p - 1] : nullptr;
    }
    TNode& edgeRecord(int tag) {
        const int p = edgePlace.get(tag);
        return p ? edgeNodes[(size_t)p - 1] : work[tag];
    }

    TNode& node(int tag, int cls, const TopoDS_Shape& s) {
        TNode& n = work[tag];
        n.tag = tag;
        n.cls = cls;
        n.shape = s;
        return n;
    }

    // The attached geometry of a face or an edge: kept with its owner when
    // the owner keeps its tag, refreshed when OCCT's geometry changed.
    int attachGeom(int owner, const TopoDS_Shape& s, bool isFace) {
        // The same OCCT face or edge in the same place carries the same
        // geometry: its entity stays as it is.
        if (old && !session().pendingGeometry.count(owner)) {
            const TNode* on = old->node(owner);
            if (on && on->geom && on->shape.IsSame(s) && !claimed.count(on->geom)) {
                const Entity* ge = find(on->geom);
                if (ge && ge->owner == owner && !ge->geomSource.IsNull()) {
                    claimed.insert(on->geom);
                    return on->geom;
                }
            }
        }
        Handle(Standard_Transient) src;
        TopLoc_Location loc;
        Handle(Geom_Curve) c;
        Handle(Geom_Surface) g;
        if (isFace)
            g = faceSurface(s, &src, &loc);
        else
            c = edgeCurve(s, &src, &loc);
        if (src.IsNull()) return 0;
        int keep = 0;
        auto pending = session().pendingGeometry.find(owner);
        if (pending != session().pendingGeometry.end()) {
            keep = pending->second;
            session().pendingGeometry.erase(pending);
            const Entity* ge = find(keep);
            if (!ge) {
                keep = 0;
            } else if (ge->owner != owner) {
                Entity* m = mut(keep);
                if (m->owner == 0) {
                    auto pit = session().partitions.find(m->partition);
                    if (pit != session().partitions.end()) pit->second.geoms.remove(keep);
                }
                m->owner = owner;
                m->geomSource.Nullify();
            }
        } else if (old) {
            const TNode* on = old->node(owner);
            if (on && on->geom && !claimed.count(on->geom)) {
                const Entity* ge = find(on->geom);
                if (ge && ge->owner == owner) keep = on->geom;
            }
        }
        if (keep) {
            claimed.insert(keep);
            const Entity* e = find(keep);
            if (e->geomSource != src || !(e->geomLocation == loc)) {
                Entity* m = mut(keep);
                m->geomSource = src;
                m->geomLocation = loc;
                if (isFace) {
                    m->surface = g;
                    m->cls = classOfSurface(g);
                } else {
                    m->curve = c;
                    m->cls = classOfCurve(c);
                }
            }
            return keep;
        }
        Entity* e = create(isFace ? classOfSurface(g) : classOfCurve(c), partition);
        e->owner = owner;
        e->geomSource = src;
        e->geomLocation = loc;
        if (isFace)
            e->surface = g;
        else
            e->curve = c;
        return e->tag;
    }

    // Whether an old edge is a model edge of the new shape with the same tag,
    // the same OCCT edge, the same vertices and the same kind (the edges are
    // derived before the faces' loops).
    bool sameEdge(int tag) const {
        const TNode* oe = old->node(tag);
        if (!oe) return false;
        const TNode* ne = derivedEdge(tag);
        if (!ne && carriedEdges.count(tag)) ne = oe;  // on a wire carried over as it was
        return ne && ne->cls == GM_CLASS_edge && ne->tag == tag && ne->shape.IsSame(oe->shape) &&
               ne->vertex[0] == oe->vertex[0] && ne->vertex[1] == oe->vertex[1] && ne->kind == oe->kind;
    }

    // The old node of a face whose loops and fins stay as they were: the
    // same face shape (orientation included) with the same tag, each of its
    // loops an OCCT wire of the face or a piece of one (a cylinder's side,
    // its seam taken out, gives two), and each model edge it uses once, with
    // the tag, class and vertices it had. nullptr when anything differs.
    const TNode* unchangedFace(int ftag, const TopoDS_Shape& face, const TopTools_IndexedMapOfShape& emap,
                               const std::vector<char>& modelEdge) {
        const TNode* of = old->node(ftag);
        if (!of || of->cls != GM_CLASS_face || !of->shape.IsEqual(face) || of->children.empty()) return nullptr;
        std::vector<TopoDS_Shape>& wires = scratchWires;
        wires.clear();
        for (TopoDS_Iterator it(face); it.More(); it.Next()) wires.push_back(it.Value());
        std::vector<int>& edges = scratchEdges;
        edges.clear();
        std::vector<TopoDS_Shape>& faceUses = scratchUses;  // the face's edge uses, gathered when first needed
        faceUses.clear();
        for (int ol : of->children) {
            const TNode* on = old->node(ol);
            if (!on || !find(ol) || on->shape.IsNull()) return nullptr;
            // A loop is an OCCT wire of the face, or a piece of one (a wire
            // without its seams, made for the loop): then each of its fins
            // is a use of an edge by the face's wires.
            const bool wire =
                std::any_of(wires.begin(), wires.end(), [&](const TopoDS_Shape& w) { return w.IsEqual(on->shape); });
            if (!wire && faceUses.empty())
                for (const TopoDS_Shape& w : wires)
                    for (TopoDS_Iterator c(w); c.More(); c.Next()) faceUses.push_back(c.Value());
            for (int f : on->children) {
                const TNode* fn = old->node(f);
                if (!fn || !find(f)) return nullptr;
                if (!wire && std::none_of(faceUses.begin(), faceUses.end(),
                                          [&](const TopoDS_Shape& u) { return u.IsEqual(fn->shape); }))
                    return nullptr;
                edges.push_back(fn->edge);
                if (!sameEdge(fn->edge)) return nullptr;
            }
        }
        if (!usedOnce(edges)) return nullptr;
        // Every model edge the face uses is one of those. Each of those is a
        // use of an edge in the face's wires (its loops are those wires), so
        // a face with no more uses than that has nothing else to look at.
        size_t n = 0;
        for (const TopoDS_Shape& w : wires)
            for (TopoDS_Iterator c(w); c.More(); c.Next()) ++n;
        if (n == edges.size()) return of;
        size_t uses = 0;
        for (const TopoDS_Shape& w : wires)
            for (TopoDS_Iterator c(w); c.More(); c.Next()) {
                const int k = emap.FindIndex(c.Value());
                if (k && modelEdge[(size_t)k]) ++uses;
            }
        return uses == edges.size() ? of : nullptr;
    }

    // Whether a loop of a face the change touched stays as it was: its OCCT
    // wire is the same wire (orientation included), every edge of it a model
    // edge with the tag, class and vertices it had, each used once.
    template <class EdgeAt>
    bool unchangedLoop(const TNode& loop, const TopoDS_Shape& wire, EdgeAt& edgeAt) {
        if (!loop.shape.IsEqual(wire) || !find(loop.tag) ||
            (loop.loopType != LOOP_outer && loop.loopType != LOOP_inner))
            return false;
        std::vector<int>& edges = scratchEdges;
        edges.clear();
        for (int f : loop.children) {
            const TNode* fn = old->node(f);
            if (!fn || !find(f)) return false;
            edges.push_back(fn->edge);
            if (!sameEdge(fn->edge)) return false;
        }
        size_t uses = 0;
        for (TopoDS_Iterator c(wire); c.More(); c.Next()) {
            if (edgeAt(c.Value()) <= 0) return false;
            ++uses;
        }
        return uses == edges.size() && usedOnce(edges);
    }

    static bool usedOnce(std::vector<int>& edges) {
        std::sort(edges.begin(), edges.end());
        return std::adjacent_find(edges.begin(), edges.end()) == edges.end();
    }

    // Takes over the loops and fins of an unchanged face as they are.
    // Their records stay those of the old topology, shared with it.
    void keepLoopsOf(const TNode& face) {
        for (int ol : face.children) {
            const TNode* on = old->node(ol);
            claimed.insert(ol);
            topo.loops.push_back(ol);
            for (int f : on->children) {
                claimed.insert(f);
                topo.fins.push_back(f);
                edgeRecord(old->node(f)->edge).fins.push_back(f);
            }
        }
    }

    // The loops of a face the change touched, as drafted before any record
    // is made: per loop its fins, type, own OCCT wire (null for a piece of
    // one) and the old loop it keeps whole (0 for none).
    struct FinDraft {
        int edge;
        bool positive;
        TopoDS_Shape used;
    };
    // The fins of a loop as a run of tags (known says whether it is given).
    struct FinSpan {
        const int* first = nullptr;
        const int* last = nullptr;
        bool known = false;
        const int* begin() const { return first; }
        const int* end() const { return last; }
        static FinSpan of(const std::vector<int>& v) { return {v.data(), v.data() + v.size(), true}; }
    };
    struct FaceDraft {
        std::vector<std::vector<FinDraft>> loops;
        std::vector<int> types;
        std::vector<TopoDS_Shape> wires;
        std::vector<int> keep;
        // of a kept loop the drafting knew whole: its fins (else not known)
        std::vector<FinSpan> keptFins;
    };

    // What the rebuild from the change already knows of a new face whose
    // tag is that of the face it replaced, on a plane: the old loops by
    // their wires, the outer wire, and the wires (places among the face's
    // wires, ascending) that keep their old loops whole (those loops' tags).
    struct KeptWire {
        int wire = 0;
        int loop = 0;
        FinSpan fins;  // the loop's fins, as its record holds them
    };
    struct KnownLoops {
        const LoopsByWire* loopOfWire = nullptr;
        TopoDS_Shape outer;
        std::vector<KeptWire> kept;
        std::shared_ptr<const FaceWireList> wires;  // the face's wires, listed once
    };

    // Drafts the loops of a face. edgeAt(edge) gives -1 for an edge not in
    // the shape, 0 for one that is no model edge, else the model edge's tag.
    // Of a plane face the change touched, the loops whose wires it left as
    // they were keep their records too (the old loop's tag, 0 for a loop
    // derived anew). The old outer loop's wire, when the face still has it,
    // is the face's outer wire: it bounds the face it bounded before, the
    // same way round. known, when given, stands for the old loops and the
    // outer wire, and its kept wires keep their loops without a look.
    template <class EdgeAt>
    void draftLoops(int ftag, const TopoDS_Face& face, EdgeAt& edgeAt, FaceDraft& d,
                    const KnownLoops* known = nullptr) {
        TopoDS_Wire outer;
        // the face's wires, iterated once (or as the carry listed them)
        std::shared_ptr<const FaceWireList> listed = known && known->wires ? known->wires : listWires(face);
        const std::vector<TopoDS_Shape>& faceWires = listed->wires;
        // (a kept wire is a wire: the record of its loop holds it)
        int nWires = 0;
        for (size_t k = 0, h = 0; k < faceWires.size(); ++k)
            if (known && h < known->kept.size() && known->kept[h].wire == (int)k) {
                ++h;
                ++nWires;
            } else if (faceWires[k].ShapeType() == TopAbs_WIRE) {
                ++nWires;
            }
        // the old face's loops by their wires
        std::vector<const TNode*> oldLoops;
        LoopsByWire ownLoopOfWire;
        const LoopsByWire* loopsByWire = &ownLoopOfWire;
        bool outerKnown = false;
        if (known) {
            loopsByWire = known->loopOfWire;
            outer = TopoDS::Wire(known->outer);
            outerKnown = true;
        } else if (old && !whole) {
            const TNode* of = old->node(ftag);
            TopLoc_Location loc;
            if (of && of->cls == GM_CLASS_face && !Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc)).IsNull())
                for (int ol : of->children)
                    if (const TNode* on = old->node(ol); on && !on->shape.IsNull()) {
                        oldLoops.push_back(on);
                        ownLoopOfWire.Bind(on->shape, {on->shape, ol, on->loopType, on->children});
                    }
            for (const TNode* on : oldLoops)
                if (on->loopType == LOOP_outer)
                    for (size_t i = 0; i < faceWires.size() && !outerKnown; ++i)
                        if (faceWires[i].IsEqual(on->shape)) {
                            outer = TopoDS::Wire(faceWires[i]);
                            outerKnown = true;
                        }
        }
        if (nWires > 1 && !outerKnown) outer = BRepTools::OuterWire(face);
        for (auto* list : {&d.types, &d.keep}) list->reserve((size_t)nWires);
        d.loops.reserve((size_t)nWires);
        d.wires.reserve((size_t)nWires);
        d.keptFins.reserve((size_t)nWires);
        size_t hint = 0;
        int wn = -1;
        for (const TopoDS_Shape& fw : faceWires) {
            ++wn;
            if (known && hint < known->kept.size() && known->kept[hint].wire == wn) {
                // checked as unchangedLoop would check it, before any record
                // was made (the wire of a kept loop is its record's, unread)
                d.loops.emplace_back();
                d.types.push_back(fw.IsSame(outer) ? LOOP_outer : LOOP_inner);
                d.wires.emplace_back();
                d.keptFins.push_back(known->kept[hint].fins);
                d.keep.push_back(known->kept[hint++].loop);
                continue;
            }
            if (fw.ShapeType() != TopAbs_WIRE) continue;
            const TopoDS_Wire& w = TopoDS::Wire(fw);
            if (outerKnown) {
                const int type = w.IsSame(outer) ? LOOP_outer : LOOP_inner;
                const LoopEntry* found = loopsByWire->Seek(w);
                const TNode* same = found && found->wire.IsEqual(w) ? old->node(found->tag) : nullptr;
                if (same && same->loopType == type && unchangedLoop(*same, w, edgeAt)) {
                    d.loops.emplace_back();
                    d.types.push_back(type);
                    d.wires.push_back(w);
                    d.keptFins.emplace_back();
                    d.keep.push_back(same->tag);
                    continue;
                }
            }
            std::vector<TopoDS_Edge> used;
            int count = 0;
            for (TopoDS_Iterator c(w); c.More(); c.Next()) ++count;
            for (BRepTools_WireExplorer x(w, face); x.More(); x.Next()) used.push_back(x.Current());
            if ((int)used.size() != count) {
                used.clear();
                for (TopoDS_Iterator c(w); c.More(); c.Next())
                    if (c.Value().ShapeType() == TopAbs_EDGE) used.push_back(TopoDS::Edge(c.Value()));
            }
            bool seam = false;
            std::vector<FinDraft> fins;
            for (const TopoDS_Edge& e : used) {
                const int tag = edgeAt(e);
                if (tag < 0) continue;
                if (tag == 0) {
                    if (!BRep_Tool::Degenerated(e)) seam = true;
                    continue;
                }
                fins.push_back({tag, e.Orientation() == TopAbs_FORWARD, e});
            }
            if (fins.empty()) continue;
            // split into connected chains (by shared model vertices)
            std::vector<int> comp(fins.size());
            std::iota(comp.begin(), comp.end(), 0);
            std::function<int(int)> root = [&](int i) { return comp[(size_t)i] == i ? i : comp[(size_t)i] = root(comp[(size_t)i]); };
            std::map<int, int> vertexOwner;
            for (size_t i = 0; i < fins.size(); ++i) {
                const TNode& en = edgeRecord(fins[i].edge);
                for (int v : en.vertex) {
                    if (!v) continue;
                    auto [it2, fresh] = vertexOwner.emplace(v, (int)i);
                    if (!fresh) comp[(size_t)root((int)i)] = root(it2->second);
                }
            }
            std::map<int, size_t> loopOfRoot;
            std::vector<std::vector<FinDraft>> loops;
            for (size_t i = 0; i < fins.size(); ++i) {
                int r = root((int)i);
                auto it2 = loopOfRoot.find(r);
                if (it2 == loopOfRoot.end()) {
                    it2 = loopOfRoot.emplace(r, loops.size()).first;
                    loops.emplace_back();
                }
                loops[it2->second].push_back(fins[i]);
            }
            int type = seam ? LOOP_winding : (nWires <= 1 || w.IsSame(outer)) ? LOOP_outer : LOOP_inner;
            for (auto& l : loops) {
                d.loops.push_back(std::move(l));
                d.keptFins.emplace_back();
                d.keep.push_back(0);
                d.types.push_back(type);
                d.wires.push_back((loops.size() == 1 && !seam && fins.size() == used.size()) ? TopoDS_Shape(w)
                                                                                            : TopoDS_Shape());
            }
        }
    }

    // Makes the records of a drafted face: its loops and fins (kept ones
    // shared with the old topology), each fin also on its edge's record.
    void recordFace(int ftag, const TopoDS_Shape& face, FaceDraft& d, BRep_Builder& bb) {
        node(ftag, GM_CLASS_face, face);
        const TNode* oldFace = old ? old->node(ftag) : nullptr;
        // The old face's fins by edge, for keeping their tags (in old kernel
        // order); gathered when an edge has more than one of them.
        std::map<int, std::vector<int>> oldFins;
        bool oldFinsKnown = false;
        auto gatherOldFins = [&] {
            if (oldFinsKnown) return;
            oldFinsKnown = true;
            if (oldFace)
                for (int ol : oldFace->children)
                    if (const TNode* on = old->node(ol))
                        for (int of : on->children)
                            if (const TNode* ofn = old->node(of)) oldFins[ofn->edge].push_back(of);
        };
        // The old face's fins on an edge, from the old edge's record (a face
        // of many loops is not walked for the few edges a change touched).
        std::vector<int> finsOn;
        auto oldFinsOn = [&](int edge) -> const std::vector<int>& {
            finsOn.clear();
            const TNode* en = oldFace ? old->node(edge) : nullptr;
            if (!en || en->cls != GM_CLASS_edge) return finsOn;
            for (int of : en->fins)
                if (const TNode* ofn = old->node(of); ofn && ofn->cls == GM_CLASS_fin && ofn->face == ftag)
                    finsOn.push_back(of);
            if (finsOn.size() > 1) {  // their order is the face's
                gatherOldFins();
                auto it = oldFins.find(edge);
                finsOn = it == oldFins.end() ? std::vector<int>() : it->second;
            }
            return finsOn;
        };
        std::vector<int> loopTags;
        loopTags.reserve(d.loops.size());
        // the fins of each kept loop, looked up once (all kept loops are
        // claimed before any loop is derived)
        std::vector<FinSpan> keptFins(d.keep.size());
        for (size_t li = 0; li < d.keep.size(); ++li)
            if (const int ol = d.keep[li]) {
                claimed.insert(ol);
                keptFins[li] = d.keptFins[li].known ? d.keptFins[li] : FinSpan::of(old->node(ol)->children);
                for (int f : keptFins[li]) claimed.insert(f);
            }
        for (size_t li = 0; li < d.loops.size(); ++li) {
            if (const int ol = d.keep[li]) {
                // the loop and its fins stay records shared with the old topology
                loopTags.push_back(ol);
                topo.loops.push_back(ol);
                const FinSpan& kept = keptFins[li];
                topo.fins.insert(topo.fins.end(), kept.begin(), kept.end());
                // A carried loop's edges are all carried edges (its fins are
                // on exactly the carried wire's edges), which keep their
                // records, fins included.
                if (carriedLoops.count(ol)) continue;
                for (int f : kept)
                    if (const int e = old->node(f)->edge; !carriedEdges.count(e)) edgeRecord(e).fins.push_back(f);
                continue;
            }
            auto& fins = d.loops[li];
            TopoDS_Shape wire = d.wires[li];
            if (wire.IsNull()) {  // a wire of its own for a piece of an OCCT wire
                TopoDS_Wire w;
                bb.MakeWire(w);
                for (auto& fd : fins) bb.Add(w, fd.used);
                wire = w;
            }
            // the first old loop not yet taken that has a fin on one of the
            // loop's edges keeps its tag
            int keep = 0;
            if (oldFace) {
                std::vector<int> sharing;
                for (auto& fd : fins)
                    for (int of : oldFinsOn(fd.edge))
                        if (const TNode* ofn = old->node(of)) sharing.push_back(ofn->parent);
                if (!sharing.empty())
                    for (int ol : oldFace->children)
                        if (!claimed.count(ol) && old->node(ol) &&
                            std::find(sharing.begin(), sharing.end(), ol) != sharing.end()) {
                            keep = ol;
                            break;
                        }
            }
            int ltag = record(keep, GM_CLASS_loop, wire, 0);
            loopTags.push_back(ltag);
            topo.loops.push_back(ltag);
            std::vector<int> finTags;
            for (auto& fd : fins) {
                int fkeep = 0;
                if (const std::vector<int>& on = oldFinsOn(fd.edge); !on.empty()) {
                    // the fin of the same sense first, else any (a face turned over)
                    for (int pass = 0; pass < 2 && !fkeep; ++pass)
                        for (int of : on)
                            if (!claimed.count(of) && (pass == 1 || old->node(of)->positive == fd.positive)) {
                                fkeep = of;
                                break;
                            }
                }
                int fin = record(fkeep, GM_CLASS_fin, fd.used, 0);
                TNode& finNode = node(fin, GM_CLASS_fin, fd.used);
                finNode.edge = fd.edge;
                finNode.face = ftag;
                finNode.positive = fd.positive;
                finNode.parent = ltag;
                finTags.push_back(fin);
                topo.fins.push_back(fin);
                edgeRecord(fd.edge).fins.push_back(fin);
            }
            TNode& ln = node(ltag, GM_CLASS_loop, wire);
            ln.parent = ftag;
            ln.face = ftag;
            ln.children = std::move(finTags);
            ln.loopType = d.types[li];
        }
        TNode& fn = work[ftag];
        fn.children = std::move(loopTags);
        fn.face = ftag;
    }

    // A wire that a face the change replaced passes on to the face that
    // replaces it as it was: the new face's place, the wire's place among
    // its wires, the old face's place, the wire's uses in the old walk and
    // the old loop on it.
    struct CarriedWire {
        int face = 0;
        int wire = 0;
        int old = 0;
        int use0 = 0, use1 = 0;
        int loop = 0;
        const std::vector<int>* fins = nullptr;  // the loop's fins (its entry's)
        int type = 0;                            // the loop's type
        const int* finRun = nullptr;             // else null: those fins in the old topology's list
    };

    // A wire of a new face found among the old face's wires (the same wire,
    // the same way round) with the old loop on it: the wire's place among the
    // new face's wires, its first use in the old walk and its uses, and the
    // loop's tag, type, fins and their count.
    struct WireMatch {
        int wire = 0;
        int use0 = 0, n = 0;
        int tag = 0, type = 0, nFins = 0;
        const std::vector<int>* fins = nullptr;
        // else null: the loop's fins as a run of the old topology's list
        const int* finRun = nullptr;
        // found by place: whether the rebuild before carried the loop over
        // whole (-1 when not known: a look-up in the walk's carriedLoops
        // says it); not compared, the compared mode checks it by that look-up
        int carriedBefore = -1;
        bool operator==(const WireMatch& o) const {
            return wire == o.wire && use0 == o.use0 && n == o.n && tag == o.tag && type == o.type &&
                   nFins == o.nFins && fins == o.fins && runHolds() && o.runHolds();
        }
        // its run of fins, when given, is its loop's fins
        bool runHolds() const {
            return !finRun || (fins && std::equal(finRun, finRun + nFins, fins->begin(), fins->end()));
        }
    };
    std::vector<WireMatch> scratchMatches;

    // The new face's wires found among those of old face r by a map of the
    // old ones. False when the old wires' uses do not add up to the face's
    // in the walk or two of them are one wire (nothing is carried then).
    static bool wiresMatchedByMap(const ShapeWalk& ow, int r, const FaceLoopMemo& loops,
                                  const std::vector<TopoDS_Shape>& oldWires,
                                  const std::vector<TopoDS_Shape>& newWires, std::vector<WireMatch>& out) {
        out.clear();
        // sized for the face's wires, its entries made and freed in blocks
        NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> wireAt(
            (int)oldWires.size() + 1, new NCollection_IncAllocator());
        std::vector<int> oldUses;
        oldUses.reserve(oldWires.size());
        int u = ow.useStart[(size_t)r];
        for (const TopoDS_Shape& wire : oldWires) {
            wireAt.Bind(wire, (int)oldUses.size());
            oldUses.push_back(u);
            u += wire.NbChildren();
        }
        if (u != ow.useStart[(size_t)r + 1] || wireAt.Extent() != (int)oldWires.size()) return false;
        out.reserve(newWires.size());
        for (size_t k = 0; k < newWires.size(); ++k) {
            const TopoDS_Shape& wire = newWires[k];
            const int* at = wireAt.Seek(wire);
            const LoopEntry* lp = loops.byWire.Seek(wire);
            if (!at || !oldWires[(size_t)*at].IsEqual(wire) || !lp || !lp->wire.IsEqual(wire)) continue;
            out.push_back({(int)k, oldUses[(size_t)*at], wire.NbChildren(), lp->tag, lp->type, (int)lp->fins.size(),
                           &lp->fins});
        }
        return true;
    }

    // The same found by place: the loops lined up with the old face's wires
    // (FaceLoopMemo::byPlace, for that very list of them), each new wire
    // looked for at the place after the last one found, or a few places on
    // when the old face's wires there went. A wire found at no old place
    // is a new one when the loops by wire have none under it (they hold
    // exactly the old wires' loops). False when the loops are not lined up
    // with those wires or a wire is found out of order: the map decides.
    static bool wiresMatchedByPlace(const BodyTopology& ot, const ShapeWalk& ow, int r, const FaceLoopMemo& loops,
                                    const std::shared_ptr<const FaceWireList>& oldList,
                                    const std::vector<TopoDS_Shape>& newWires, std::vector<WireMatch>& out) {
        out.clear();
        const std::vector<TopoDS_Shape>& oldWires = oldList->wires;
        const size_t n = oldWires.size();
        if (loops.placesOf != oldList || loops.byPlace.size() != n || loops.uses.size() != n + 1 || !loops.whole ||
            loops.byWire.Extent() != (int)n)
            return false;
        const int u0 = ow.useStart[(size_t)r];
        if (u0 + loops.uses[n] != ow.useStart[(size_t)r + 1]) return false;
        // The loops' fins are read as runs of the old topology's list when
        // the face's loops stand there in place order, as many fins each.
        const int l0 = ow.loopStart[(size_t)r], f0 = ow.finStart[(size_t)r];
        bool runs = loops.finsAt.size() == n + 1 && ow.loopStart[(size_t)r + 1] - l0 == (int)n &&
                    ow.finStart[(size_t)r + 1] - f0 == loops.finsAt[n] && (size_t)l0 + n <= ot.loops.size() &&
                    (size_t)f0 + (size_t)loops.finsAt[n] <= ot.fins.size();
        for (size_t p = 0; p < n && runs; ++p) runs = ot.loops[(size_t)l0 + p] == loops.byPlace[p].tag;
        constexpr size_t kLookAhead = 8;  // old wires passed over before a wire is found
        out.reserve(newWires.size());
        size_t p = 0;
        for (size_t k = 0; k < newWires.size(); ++k) {
            const TopoDS_Shape& wire = newWires[k];
            size_t at = p;
            if (at >= n || !oldWires[at].IsSame(wire)) {
                if (!loops.byWire.IsBound(wire)) continue;  // no wire of the old face
                at = n;
                for (size_t q = p + 1; q < std::min(n, p + 1 + kLookAhead) && at == n; ++q)
                    if (oldWires[q].IsSame(wire)) at = q;
                if (at == n) return false;
            }
            p = at + 1;
            // the loop's wire is the old wire at that place
            if (!oldWires[at].IsEqual(wire)) continue;
            const FaceLoopMemo::PlacedLoop& pl = loops.byPlace[at];
            out.push_back({(int)k, u0 + loops.uses[at], loops.uses[at + 1] - loops.uses[at], pl.tag, pl.type, pl.nFins,
                           pl.fins, runs ? ot.fins.data() + f0 + loops.finsAt[at] : nullptr, pl.carried ? 1 : 0});
        }
        return true;
    }

    // Per new face with carried wires: what its drafting then knows.
    struct CarriedFace {
        int face = 0;
        int old = 0;
        std::shared_ptr<FaceLoopMemo> loops;
        KnownLoops known;
    };
    std::vector<CarriedFace> carriedFaces;

    // The loops of an old face by their wires, from its records.
    std::shared_ptr<FaceLoopMemo> loopsFromRecords(int ftag, const TNode& of) const {
        auto m = std::make_shared<FaceLoopMemo>();
        m->face = ftag;
        for (int ol : of.children) {
            const TNode* on = old->node(ol);
            if (!on || on->shape.IsNull()) {
                m->whole = false;
                continue;
            }
            if (m->byWire.IsBound(on->shape)) m->whole = false;
            m->byWire.Bind(on->shape, {on->shape, ol, on->loopType, on->children});
            if (on->loopType == LOOP_outer) m->outerWires.push_back(on->shape);
        }
        return m;
    }

    // The loops of an old face by their wires: the ones the walk passed on
    // when they stand for this face of the old topology, else from its
    // records. The compared mode reads the records all the same and counts
    // and reports a difference (then going by the records).
    std::shared_ptr<FaceLoopMemo> loopsOfOldFace(const ShapeWalk& ow, int ftag, const TNode& of) const {
        const std::shared_ptr<FaceLoopMemo>& m = ow.loopMemo;
        if (!m || m->owner != ow.serial || m->face != ftag) return loopsFromRecords(ftag, of);
        if (topologyRebuildMode() == 2) {
            std::shared_ptr<FaceLoopMemo> fresh = loopsFromRecords(ftag, of);
            if (!(*fresh == *m) || !fresh->whole) {
                ++topologyRebuildCounts().mismatches;
                std::fprintf(stderr, "topology rebuild: the remembered loops of a face differ from its records\n");
                return fresh;
            }
        }
        ++topologyRebuildCounts().loopsTakenOver;
        return m;
    }

    // The wires of an old face: the ones the walk passed on when they list
    // this very face, else iterated. The compared mode iterates them all the
    // same and counts and reports a difference (then going by the iteration).
    static std::shared_ptr<const FaceWireList> wiresOfOldFace(const ShapeWalk& ow, const TopoDS_Shape& face) {
        const std::shared_ptr<const FaceWireList>& m = ow.faceWires;
        if (!m || !m->face.IsEqual(face)) return listWires(face);
        if (topologyRebuildMode() == 2) {
            std::shared_ptr<const FaceWireList> fresh = listWires(face);
            if (!sameWires(fresh->wires, m->wires)) {
                ++topologyRebuildCounts().mismatches;
                std::fprintf(stderr, "topology rebuild: the remembered wires of a face differ from its wires\n");
                return fresh;
            }
        }
        ++topologyRebuildCounts().wiresTakenOver;
        return m;
    }

    // The wires the rebuild from the change may carry over untouched. Of a
    // face the change replaced by one face (its one image, and an image of
    // no other face, so the new face takes its tag), that new face on a
    // plane in the old one's place among the kept faces and holding the old
    // outer wire: each wire of the old face found again in the new one (the
    // same wire, the same way round) whose loop stands as it was, of the
    // same type, its fins on the wire's edges, each a model edge used once.
    // The whole derivation keeps exactly those loops (draftLoops). Their
    // faces go to carriedFaces.
    std::vector<CarriedWire> carriedWires(const ShapeWalk& ow, const PSeq<TopoDS_Shape>& faces,
                                          const std::vector<int>& from, const std::vector<int>& removed) {
        std::vector<CarriedWire> out;
        carriedFaces.clear();
        if (history.IsNull() || removed.empty()) return out;
        NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> newAt;
        std::vector<int> newPlaces;  // ascending
        for (size_t j = 0; j < faces.size(); ++j)
            if (from[j] < 0) {
                newAt.Bind(faces[j], (int)j);
                newPlaces.push_back((int)j);
            }
        if (newAt.IsEmpty()) return out;
        // the new faces' sources as the tags follow them: removed faces
        // that the change did not delete, by their modified images
        std::unordered_map<int, int> sources;
        std::vector<int> imageOf(removed.size(), -1);
        for (size_t i = 0; i < removed.size(); ++i) {
            const TopoDS_Shape& f = ow.faces[(size_t)removed[i]];
            if (history->IsRemoved(f)) continue;
            const TopTools_ListOfShape& images = history->Modified(f);
            for (const TopoDS_Shape& img : images)
                if (const int* j = newAt.Seek(img)) ++sources[*j];
            if (images.Extent() == 1)
                if (const int* j = newAt.Seek(images.First())) imageOf[i] = *j;
        }
        // the kept faces before a new place: the places before it less the new ones
        auto keptBefore = [&](int j) {
            return j - (int)(std::lower_bound(newPlaces.begin(), newPlaces.end(), j) - newPlaces.begin());
        };
        std::vector<int> faceEdges, useEdges;
        for (size_t i = 0; i < removed.size(); ++i) {
            const int j = imageOf[i];
            const int r = removed[i];
            if (j < 0 || sources[j] != 1 || keptBefore(j) != r - (int)i) continue;
            const TopoDS_Face& nf = TopoDS::Face(faces[(size_t)j]);
            TopLoc_Location loc;
            if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(nf, loc)).IsNull()) continue;
            const int ftag = old->faces[(size_t)r];
            const TNode* of = old->node(ftag);
            if (!of || of->cls != GM_CLASS_face || !of->shape.IsEqual(ow.faces[(size_t)r])) continue;
            // the old loops by their wires, and the outer wire as the
            // drafting of the new face finds it
            std::shared_ptr<FaceLoopMemo> loops = loopsOfOldFace(ow, ftag, *of);
            // the old face's wires as the walk met them
            const std::shared_ptr<const FaceWireList> oldList = wiresOfOldFace(ow, ow.faces[(size_t)r]);
            // the new face's wires, listed once for the carry, the walk and
            // the drafting (and passed on to the new walk)
            std::shared_ptr<const FaceWireList> newWires = listWires(nf);
            TopoDS_Shape outer;
            for (const TopoDS_Shape& ow1 : loops->outerWires) {
                for (size_t k = 0; k < newWires->wires.size() && outer.IsNull(); ++k)
                    if (newWires->wires[k].IsEqual(ow1)) outer = newWires->wires[k];
                if (!outer.IsNull()) break;
            }
            if (outer.IsNull()) continue;
            // each new wire found among the old ones, with its loop: by place
            // when the loops are lined up with the old wires, else by a map
            // (the compared mode maps them all the same, and goes by the map
            // when the two differ)
            std::vector<WireMatch>& matched = scratchMatches;
            const bool placed = wiresMatchedByPlace(*old, ow, r, *loops, oldList, newWires->wires, matched);
            if (placed) {
                ++topologyRebuildCounts().wiresByPlace;
                if (!matched.empty() && matched.front().finRun) ++topologyRebuildCounts().finRuns;
            }
            if (!placed || topologyRebuildMode() == 2) {
                std::vector<WireMatch> mapped;
                const bool ok = wiresMatchedByMap(ow, r, *loops, oldList->wires, newWires->wires, mapped);
                const bool same = placed && ok && mapped == matched;
                if (placed && !same) {
                    ++topologyRebuildCounts().mismatches;
                    std::fprintf(stderr, "topology rebuild: the wires found by place differ from those found by map\n");
                }
                if (!ok) continue;
                if (!same) matched = std::move(mapped);
            }
            const size_t had = out.size();
            out.reserve(had + matched.size());  // (grown once: a face may carry a thousand wires)
            for (const WireMatch& m : matched) {
                const TopoDS_Shape& wire = newWires->wires[(size_t)m.wire];
                const int type = wire.IsSame(outer) ? LOOP_outer : LOOP_inner;
                if (m.type != type || m.nFins != m.n) continue;
                // A loop the rebuild before carried on this face needs no
                // second look at its entity and fins (ShapeWalk::carriedLoops;
                // a loop found by place says so itself); the compared mode
                // looks all the same.
                auto lookedUp = [&] {
                    return std::binary_search(ow.carriedLoops.begin(), ow.carriedLoops.end(),
                                              std::make_pair(ftag, m.tag));
                };
                bool carriedBefore = m.carriedBefore >= 0 ? m.carriedBefore != 0 : lookedUp();
                if (m.carriedBefore >= 0 && topologyRebuildMode() == 2 && carriedBefore != lookedUp()) {
                    ++topologyRebuildCounts().mismatches;
                    std::fprintf(stderr, "topology rebuild: a loop placed as carried before differs from the walk's list\n");
                    carriedBefore = lookedUp();
                }
                if (!carriedBefore || topologyRebuildMode() == 2) {
                    const TNode* ln = old->node(m.tag);
                    const bool ok = ln && find(m.tag) && finsOnUses(*ln, ftag, ow, m.use0, m.n, faceEdges, useEdges);
                    if (carriedBefore && !ok) {
                        ++topologyRebuildCounts().mismatches;
                        std::fprintf(stderr, "topology rebuild: a loop carried before differs from its wire\n");
                    }
                    if (!ok) continue;
                }
                out.push_back({j, m.wire, r, m.use0, m.use0 + m.n, m.tag, m.fins, type, m.finRun});
            }
            // Carried wires keep their order among themselves, so a vertex
            // two of them share is still first met where it was.
            bool inOrder = true;
            for (size_t k = had + 1; k < out.size(); ++k)
                inOrder = inOrder && out[k - 1].use0 < out[k].use0;
            if (!inOrder) out.resize(had);
            if (out.size() == had) continue;
            CarriedFace cf;
            cf.face = j;
            cf.old = r;
            cf.loops = std::move(loops);
            cf.known.loopOfWire = &cf.loops->byWire;
            cf.known.outer = outer;
            cf.known.wires = std::move(newWires);
            cf.known.kept.reserve(out.size() - had);
            for (size_t k = had; k < out.size(); ++k) {
                const CarriedWire& cw = out[k];
                cf.known.kept.push_back({cw.wire, cw.loop,
                                         cw.finRun ? FinSpan{cw.finRun, cw.finRun + (cw.use1 - cw.use0), true}
                                                   : FinSpan::of(*cw.fins)});
            }
            carriedFaces.push_back(std::move(cf));
        }
        return out;
    }

    // Whether a loop's fins lie on exactly the edges of a wire's n uses from
    // u0 in the walk, each fin of face ftag and alive, each edge a model
    // edge used once.
    bool finsOnUses(const TNode& loop, int ftag, const ShapeWalk& ow, int u0, int n, std::vector<int>& faceEdges,
                    std::vector<int>& useEdges) const {
        faceEdges.clear();
        useEdges.clear();
        for (int f : loop.children) {
            const TNode* fn = old->node(f);
            if (!fn || !find(f) || fn->face != ftag) return false;
            faceEdges.push_back(fn->edge);
        }
        for (int k = u0; k < u0 + n; ++k) {
            const int t = ow.edgeTag[(size_t)ow.uses[(size_t)k]];
            if (!t) return false;
            useEdges.push_back(t);
        }
        std::sort(faceEdges.begin(), faceEdges.end());
        std::sort(useEdges.begin(), useEdges.end());
        return faceEdges == useEdges && std::adjacent_find(faceEdges.begin(), faceEdges.end()) == faceEdges.end();
    }

    // Passes the loops by wire of the one face whose wires were carried on
    // to the new walk, brought up to date: the old loops the face no longer
    // keeps whole go, the loops derived anew come in. Nothing is passed on
    // (and the old walk's copy, shared, is marked as standing for no walk)
    // unless the result is every loop of the new face under a wire of its
    // own with one outer loop, the old one.
    void passLoopsOn(const CarriedFace& cf, const FaceDraft& d, ShapeWalk& w, const std::vector<CarriedWire>& carried) {
        FaceLoopMemo& m = *cf.loops;
        m.owner = 0;
        m.byPlace.clear();
        m.uses.clear();
        m.finsAt.clear();
        m.placesOf.reset();
        if (!m.whole || m.outerWires.size() != 1) return;
        const int ftag = m.face;
        const auto fit = work.find(ftag);
        const TNode* of = old->node(ftag);
        if (fit == work.end() || !of || fit->second.children.size() != d.keep.size()) return;
        const std::vector<int>& loops = fit->second.children;
        TagSet kept;
        for (int t : d.keep) kept.insert(t);
        for (int ol : of->children) {
            if (kept.count(ol)) continue;
            const TNode* on = old->node(ol);
            if (!on || on->loopType == LOOP_outer) return;
            const LoopEntry* e = m.byWire.Seek(on->shape);
            if (!e || e->tag != ol) return;
            m.byWire.UnBind(on->shape);
        }
        for (size_t li = 0; li < d.keep.size(); ++li) {
            if (d.keep[li]) continue;
            const auto lit = work.find(loops[li]);
            if (lit == work.end()) return;
            const TNode& ln = lit->second;
            if (ln.shape.IsNull() || ln.loopType == LOOP_outer || m.byWire.IsBound(ln.shape)) return;
            m.byWire.Bind(ln.shape, {ln.shape, ln.tag, ln.loopType, ln.children});
        }
        if (m.byWire.Extent() != (int)loops.size()) return;
        placeLoops(m, cf, carried);
        m.owner = w.serial;
        w.loopMemo = cf.loops;
        ++topologyRebuildCounts().loopsPassedOn;
    }

    // Lines the loops passed on up with the new face's wires
    // (FaceLoopMemo::byPlace): a carried wire's loop as the carry found it,
    // the few others looked up by wire. Left empty unless each wire has a
    // loop of its own, the same wire the same way round, and no loop is
    // left over.
    static void placeLoops(FaceLoopMemo& m, const CarriedFace& cf, const std::vector<CarriedWire>& carried) {
        const std::vector<TopoDS_Shape>& wires = cf.known.wires->wires;
        if (wires.size() != (size_t)m.byWire.Extent()) return;
        std::vector<FaceLoopMemo::PlacedLoop> placed(wires.size());
        std::vector<int> uses(wires.size() + 1, 0);
        for (const CarriedWire& cw : carried)
            if (cw.face == cf.face) {
                // its fins lie on the wire's uses, one each
                placed[(size_t)cw.wire] = {cw.loop, cw.type, cw.use1 - cw.use0, cw.fins, true};
                uses[(size_t)cw.wire + 1] = cw.use1 - cw.use0;
            }
        for (size_t k = 0; k < wires.size(); ++k) {
            if (placed[k].fins) continue;
            const TopoDS_Shape& wire = wires[k];
            const LoopEntry* e = wire.ShapeType() == TopAbs_WIRE ? m.byWire.Seek(wire) : nullptr;
            if (!e || !e->wire.IsEqual(wire)) return;
            placed[k] = {e->tag, e->type, (int)e->fins.size(), &e->fins};
            uses[k + 1] = wire.NbChildren();
        }
        TagSet seen;  // each loop at one place only
        for (const FaceLoopMemo::PlacedLoop& pl : placed) {
            if (pl.tag <= 0 || seen.count(pl.tag)) return;
            seen.insert(pl.tag);
        }
        std::partial_sum(uses.begin(), uses.end(), uses.begin());
        std::vector<int> finsAt(placed.size() + 1, 0);
        for (size_t k = 0; k < placed.size(); ++k) finsAt[k + 1] = finsAt[k] + placed[k].nFins;
        m.byPlace = std::move(placed);
        m.uses = std::move(uses);
        m.finsAt = std::move(finsAt);
        m.placesOf = cf.known.wires;
    }

    // A carried wire whose loop the new face's drafting did not keep: the
    // choice above and the drafting disagree (never expected).
    static void carriedWireLost() {
        ++topologyRebuildCounts().mismatches;
        std::fprintf(stderr, "topology rebuild: a carried wire's loop was not kept\n");
    }

    void run();
    bool incremental();
    bool lineUpByWalk(const ShapeWalk& ow, const TopoDS_Shape& shell, FaceLineUp& out) const;
    bool lineUpFromChange(const ShapeWalk& ow, const TopoDS_Shape& shell, const TopoDS_Shape& oldSolid,
                          FaceLineUp& out) const;
    bool touchedOnly(const TopTools_IndexedMapOfShape& fmap, const TopTools_IndexedMapOfShape& emap,
                     const TopTools_IndexedMapOfShape& vmap, std::vector<char>& modelEdge,
                     std::vector<char>& modelVertex, std::unordered_map<int, std::vector<int>>& edgesAt);
    bool isModelVertex(int i, bool alone, const std::vector<int>& at, const TopTools_IndexedMapOfShape& emap,
                       const TopTools_IndexedMapOfShape& vmap) const;
    void deriveTopology(const TopTools_IndexedMapOfShape& fmap, const TopTools_IndexedMapOfShape& emap,
                        const TopTools_IndexedMapOfShape& vmap, const TopTools_IndexedMapOfShape& solidMap,
                        const std::vector<char>& modelEdge, const std::vector<char>& modelVertex,
                        const std::unordered_map<int, std::vector<int>>& edgesAt);
    void publish();
};

// Which edges are model edges and which vertices model vertices, looked at
// again only where the change touched the body. A face of the new shape is
// untouched when the old topology holds it in the same form (the same OCCT
// face, same orientation); an edge is touched when a face that uses it now
// or used it before is not untouched, a vertex when an edge at it is. An
// untouched edge is used by the same faces in the same way as before, and
// an untouched vertex lies on the same edges, so each keeps what it was.
// Only for bodies whose edges all lie in faces and whose vertices all lie
// on edges, before and after, and that hold no vertices imprinted on ring
// edges; false otherwise (the caller derives everything).
bool Rebuild::touchedOnly(const TopTools_IndexedMapOfShape& fmap, const TopTools_IndexedMapOfShape& emap,
                          const TopTools_IndexedMapOfShape& vmap, std::vector<char>& modelEdge,
                          std::vector<char>& modelVertex, std::unordered_map<int, std::vector<int>>& edgesAt) {
    const Entity* be = find(body);
    if (!be || !be->realVertices.empty() || !be->keptSeams.empty() || !old->wireEdges.empty() || old->faces.empty())
        return false;
    if (!lists->freeEdges.empty() || lists->freeVertices > 0) return false;
    const int nf = fmap.Extent();
    std::vector<char> untouchedFace((size_t)nf + 1, 0);
    TopTools_MapOfShape touchedEdges;
    // touched edge -> the new faces that use it
    NCollection_DataMap<TopoDS_Shape, std::vector<int>, TopTools_ShapeMapHasher> newUsers;
    for (int i = 1; i <= nf; ++i) {
        const TNode* n = oldFace[(size_t)i];
        if (n && n->shape.IsEqual(fmap(i))) {
            untouchedFace[(size_t)i] = 1;
            continue;
        }
        for (TopExp_Explorer x(fmap(i), TopAbs_EDGE); x.More(); x.Next()) {
            touchedEdges.Add(x.Current());
            std::vector<int>* users = newUsers.ChangeSeek(x.Current());
            if (!users) users = newUsers.Bound(x.Current(), std::vector<int>());
            if (users->empty() || users->back() != i) users->push_back(i);
        }
    }
    for (int t : old->faces) {
        const TNode* n = old->node(t);
        if (!n || n->shape.IsNull()) continue;
        const int k = fmap.FindIndex(n->shape);
        if (k && untouchedFace[(size_t)k]) continue;
        for (TopExp_Explorer x(n->shape, TopAbs_EDGE); x.More(); x.Next()) touchedEdges.Add(x.Current());
    }

    // Edges. A touched edge is a model edge when it is not degenerated and
    // some face using it does not have it as a seam: the new faces at it,
    // and the untouched faces where it was a model edge (each use gave a
    // fin); where it was none, every untouched face has it as a seam.
    std::vector<int> untouchedRings;  // emap indices of untouched ring edges
    for (int i = 1; i <= emap.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(emap(i));
        const TNode* on = oldEdge[(size_t)i];
        if (!touchedEdges.Contains(e)) {
            modelEdge[(size_t)i] = on != nullptr;
            if (on && on->kind == EDGE_ring) untouchedRings.push_back(i);
            continue;
        }
        if (BRep_Tool::Degenerated(e)) continue;
        std::vector<int> users;
        if (const std::vector<int>* u = newUsers.Seek(e)) users = *u;
        if (on)
            for (int f : on->fins)
                if (const TNode* fin = old->node(f))
                    if (const TNode* face = old->node(fin->face)) {
                        const int k = fmap.FindIndex(face->shape);
                        if (k && untouchedFace[(size_t)k]) users.push_back(k);
                    }
        for (int k : users)
            if (!isSeamOf(e, TopoDS::Face(fmap(k)))) {
                modelEdge[(size_t)i] = 1;
                break;
            }
    }

    // Vertices. The model edges at a touched vertex: the touched edges
    // through it, the untouched ones it had as a model vertex, and for a
    // vertex that was none the untouched ring edges closed at it.
    TopTools_IndexedMapOfShape touchedVertices;
    for (TopTools_MapOfShape::Iterator it(touchedEdges); it.More(); it.Next())
        for (TopoDS_Iterator v(it.Key()); v.More(); v.Next()) touchedVertices.Add(v.Value());
    std::vector<int> wasNone;  // vmap indices of touched vertices without an old node
    for (int j = 1; j <= touchedVertices.Extent(); ++j) {
        const int i = vmap.FindIndex(touchedVertices(j));
        if (i == 0) continue;  // gone
        std::vector<int>& at = edgesAt[i];
        if (const TNode* on = oldVertex[(size_t)i]) {
            for (int t : on->edges) {
                const TNode* en = old->node(t);
                const int k = en ? emap.FindIndex(en->shape) : 0;
                if (k && modelEdge[(size_t)k] && !touchedEdges.Contains(emap(k))) at.push_back(k);
            }
        } else {
            wasNone.push_back(i);
        }
    }
    for (TopTools_MapOfShape::Iterator it(touchedEdges); it.More(); it.Next()) {
        const int k = emap.FindIndex(it.Key());
        if (!k || !modelEdge[(size_t)k]) continue;
        for (TopoDS_Iterator v(it.Key()); v.More(); v.Next()) {
            auto at = edgesAt.find(vmap.FindIndex(v.Value()));
            if (at != edgesAt.end()) at->second.push_back(k);
        }
    }
    for (int i : wasNone)
        for (int k : untouchedRings)
            for (TopoDS_Iterator v(emap(k)); v.More(); v.Next())
                if (v.Value().IsSame(vmap(i))) edgesAt[i].push_back(k);
    for (int i = 1; i <= vmap.Extent(); ++i) {
        auto at = edgesAt.find(i);
        if (at == edgesAt.end()) {
            modelVertex[(size_t)i] = oldVertex[(size_t)i] != nullptr;
            continue;
        }
        std::sort(at->second.begin(), at->second.end());
        at->second.erase(std::unique(at->second.begin(), at->second.end()), at->second.end());
        modelVertex[(size_t)i] = isModelVertex(i, false, at->second, emap, vmap);
    }
    return true;
}

void Rebuild::run() {
    if (old && !whole && mayBeIncremental && incremental()) {
        wasIncremental = true;
        return;
    }
    if (old) work.reserve(old->nodes.size());
    const ShapeLists all(shape);
    lists = &all;
    const TopTools_IndexedMapOfShape& fmap = all.fmap;
    const TopTools_IndexedMapOfShape& emap = all.emap;
    const TopTools_IndexedMapOfShape& vmap = all.vmap;
    const TopTools_IndexedMapOfShape& solidMap = all.solidMap;
    if (old) {
        auto lookUp = [&](const TopTools_IndexedMapOfShape& m, int cls, std::vector<const TNode*>& out) {
            out.assign((size_t)m.Extent() + 1, nullptr);
            for (int i = 1; i <= m.Extent(); ++i) {
                const int t = old->tagOfShape(m(i));
                const TNode* n = t ? old->node(t) : nullptr;
                if (n && n->cls == cls) out[(size_t)i] = n;
            }
        };
        lookUp(fmap, GM_CLASS_face, oldFace);
        lookUp(emap, GM_CLASS_edge, oldEdge);
        lookUp(vmap, GM_CLASS_vertex, oldVertex);
        reuseIndex = takeIndex && old->shapeIndexed();
        if (!reuseIndex)
            topo.reserveShapeIndex(int(old->faces.size() + old->edges.size() + old->vertices.size() +
                                       old->shells.size() + old->regions.size()));
    }
    const int ne = emap.Extent();
    const int nv = vmap.Extent();
    std::vector<char> modelEdge((size_t)ne + 1, 0);
    std::vector<char> modelVertex((size_t)nv + 1, 0);
    // The model edges at each vertex that the change touched (emap indices);
    // the whole derivation fills it for every vertex.
    std::unordered_map<int, std::vector<int>> edgesAt;
    if (old && !whole && touchedOnly(fmap, emap, vmap, modelEdge, modelVertex, edgesAt)) {
        deriveTopology(fmap, emap, vmap, solidMap, modelEdge, modelVertex, edgesAt);
        return;
    }

    TopTools_IndexedDataMapOfShapeListOfShape efmap, vemap;
    TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_EDGE, TopAbs_FACE, efmap);
    TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_VERTEX, TopAbs_EDGE, vemap);

    // Model edges: not degenerated, and not a seam of every face using it
    // unless the body keeps that seam.
    const Entity* bodyEntity = find(body);
    for (int i = 1; i <= ne; ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(emap(i));
        if (BRep_Tool::Degenerated(e)) continue;
        if (bodyEntity && std::any_of(bodyEntity->keptSeams.begin(), bodyEntity->keptSeams.end(),
                                      [&e](const TopoDS_Shape& k) { return k.IsSame(e); })) {
            modelEdge[(size_t)i] = 1;
            continue;
        }
        const int k = efmap.FindIndex(e);
        if (k == 0 || efmap(k).IsEmpty()) {
            modelEdge[(size_t)i] = 1;
            continue;
        }
        for (const TopoDS_Shape& f : efmap(k))
            if (!isSeamOf(e, TopoDS::Face(f))) {
                modelEdge[(size_t)i] = 1;
                break;
            }
    }
    // Model vertices: alone, or at a model edge other than a lone closed one.
    for (int i = 1; i <= nv; ++i) {
        const int k = vemap.FindIndex(vmap(i));
        std::vector<int>& at = edgesAt[i];
        if (k)
            for (const TopoDS_Shape& e : vemap(k))
                if (const int ei = emap.FindIndex(e); modelEdge[(size_t)ei]) at.push_back(ei);
        modelVertex[(size_t)i] = isModelVertex(i, k == 0 || vemap(k).IsEmpty(), at, emap, vmap);
    }
    deriveTopology(fmap, emap, vmap, solidMap, modelEdge, modelVertex, edgesAt);
}

// Lines the new shell's faces up against the old walk's, face by face in
// shell order (made) or as runs of old faces known to be put in as they
// were (keptRun). An old face not met in its place is taken as gone when
// the change says it was removed or replaced; a new face must be no old
// face. Each step is false when the shell is not of that kind.
class FaceLiner {
public:
    FaceLiner(const ShapeWalk& ow, const BodyTopology& old, const Handle(BRepTools_History)& history, FaceLineUp& out,
              size_t expected)
        : ow_(ow), old_(old), history_(history), out_(out), oldFaceAt_(ow.faces), nfOld_((int)ow.faces.size()) {
        out_.from.clear();
        out_.from.reserve(expected);
        out_.removed.clear();
    }
    bool made(const TopoDS_Shape& f) {
        if (f.IsNull() || f.ShapeType() != TopAbs_FACE) return false;
        while (next_ < nfOld_ && !f.IsEqual(oldFaceAt_[(size_t)next_]) && gone(next_)) out_.removed.push_back(next_++);
        if (next_ < nfOld_ && f.IsEqual(oldFaceAt_[(size_t)next_])) {
            faces_.take(ow_.faces, (size_t)next_);
            out_.from.push_back(next_++);
            return true;
        }
        if (old_.tagOfShape(f) || !newFaceSet_.Add(f)) return false;
        faces_.push(f);
        out_.from.push_back(-1);
        return true;
    }
    // the old faces [first, end), each the shell's next face as it was
    bool keptRun(int first, int end) {
        if (first >= end) return true;
        while (next_ < first && gone(next_)) out_.removed.push_back(next_++);
        if (next_ != first) return false;
        faces_.takeRun(ow_.faces, (size_t)first, (size_t)(end - first));
        const size_t at = out_.from.size();
        out_.from.resize(at + (size_t)(end - first));
        std::iota(out_.from.begin() + (std::ptrdiff_t)at, out_.from.end(), first);
        next_ = end;
        return true;
    }
    // after the shell's last face: the old faces left must be gone
    bool finish() {
        for (; next_ < nfOld_; ++next_) {
            if (!gone(next_)) return false;
            out_.removed.push_back(next_);
        }
        out_.faces = faces_.finish();
        return true;
    }

private:
    bool gone(int i) {
        if (history_.IsNull()) return false;
        const TopoDS_Shape& f = oldFaceAt_[(size_t)i];
        return history_->IsRemoved(f) || !history_->Modified(f).IsEmpty();
    }
    const ShapeWalk& ow_;
    const BodyTopology& old_;
    const Handle(BRepTools_History)& history_;
    FaceLineUp& out_;
    PSeq<TopoDS_Shape>::Cursor oldFaceAt_;
    PSeq<TopoDS_Shape>::Builder faces_;
    TopTools_MapOfShape newFaceSet_;
    const int nfOld_;
    int next_ = 0;
};

// The line-up by a walk of the shell.
bool Rebuild::lineUpByWalk(const ShapeWalk& ow, const TopoDS_Shape& shell, FaceLineUp& out) const {
    FaceLiner liner(ow, *old, history, out, ow.faces.size() + 16);
    for (TopoDS_Iterator it(shell); it.More(); it.Next())
        if (!liner.made(it.Value())) return false;
    return liner.finish();
}

// The same line-up read from the local boolean's account of the shell it
// made (Session::LocalChange), without walking the shell's faces: it put
// the target's faces in it in their order, each replaced one by the pieces
// kept of it, then the tool's kept pieces. Only when the shape rebuilt is
// that boolean's very result, its target the old topology's very solid
// (whose faces the old walk lists in the target's order), and the shell
// holds as many faces as the account gives; the pieces and the tool's faces
// are lined up as the walk of the shell lines them up. False when anything
// differs (the caller walks the shell).
bool Rebuild::lineUpFromChange(const ShapeWalk& ow, const TopoDS_Shape& shell, const TopoDS_Shape& oldSolid,
                               FaceLineUp& out) const {
    const Session::LocalChange& change = session().localChange;
    if (change.result.IsNull() || !change.result.IsEqual(shape) || !change.target.IsEqual(oldSolid)) return false;
    if (!shell.Location().IsIdentity() || shell.Orientation() != TopAbs_FORWARD) return false;
    const int nfOld = (int)ow.faces.size();
    size_t pieces = 0;
    int prev = -1;
    for (const auto& [at, count] : change.replaced) {
        if (at <= prev || at >= nfOld || count < 0) return false;
        prev = at;
        pieces += (size_t)count;
    }
    if (pieces > change.added.size() ||
        (size_t)shell.NbChildren() != (size_t)nfOld - change.replaced.size() + change.added.size())
        return false;
    FaceLiner liner(ow, *old, history, out, ow.faces.size() + change.added.size());
    size_t a = 0;
    int kept = 0;  // the first target face after the last replaced one
    for (const auto& [at, count] : change.replaced) {
        if (!liner.keptRun(kept, at)) return false;
        for (int k = 0; k < count; ++k)
            if (!liner.made(change.added[a++])) return false;
        kept = at + 1;
    }
    if (!liner.keptRun(kept, nfOld)) return false;
    for (; a < change.added.size(); ++a)
        if (!liner.made(change.added[a])) return false;
    return liner.finish() && out.faces.size() == (size_t)shell.NbChildren();
}

// The rebuild after a change that left the body's other faces as they were
// and where they were (the local boolean's result: the old faces in their
// order, the changed ones replaced in place by their pieces, the tool's
// pieces after them; a valid solid of one shell, so each edge has two uses
// and a seam belongs to its one face). What the whole derivation gives is
// then known for everything the change did not touch:
// - A face kept as it was keeps its place among the faces kept, its tag,
//   loops and fins.
// - An edge of no changed face (removed or new) lies on kept faces only: it
//   is first met in the same face as before, at the same place among that
//   face's uses, keeps its tag and record (its fins' faces keep their order).
// - A vertex on no such edge lies on those edges only: it is first met at
//   the same edge as before and keeps its tag and record.
// Only the changed faces, their edges, the vertices of those and the kept
// faces next to them are looked at; the rest of the new order is the old
// one's runs. The shell and the solid region take their tags as the whole
// derivation gives them: the shell follows its first face (a new first face
// without an old tag takes the shell's tag with it, unless the history
// carries the shell), and the solid region follows the shell. False, with
// nothing changed, when the shape or the change is not of that kind or
// anything would come out otherwise than above (a kept edge or vertex
// becoming or ceasing to be part of the model, a face turned or repeated):
// the caller derives everything.
bool Rebuild::incremental() {
    const ShapeWalk* ow = old->walk.get();
    if (!ow) return false;
    const Entity* be = find(body);
    if (!be || !be->realVertices.empty() || !be->keptSeams.empty() || !session().pendingGeometry.empty())
        return false;
    if (old->type != GM_BODY_type_solid || old->regions.size() != 2 || old->shells.size() != 1 ||
        !old->wireEdges.empty() || old->faces.size() != ow->faces.size())
        return false;
    // the old shell and solid as the whole derivation keeps them: the shell
    // through its first face, the solid region through that shell
    const TNode* oldShell = old->node(old->shells.front());
    const TNode* oldSolid = old->node(old->regions[1]);
    const TNode* oldFirst = old->node(old->faces.empty() ? 0 : old->faces.front());
    if (!oldShell || oldShell->shape.IsNull() || oldShell->parent != old->regions[1] || !oldSolid ||
        oldSolid->cls != GM_CLASS_region || !oldFirst || oldFirst->parent != old->shells.front())
        return false;
    if (shape.ShapeType() != TopAbs_SOLID || shape.NbChildren() != 1) return false;
    const TopoDS_Shape shell = TopoDS_Iterator(shape).Value();
    if (shell.ShapeType() != TopAbs_SHELL) return false;
    // ---- the new shell's faces against the old ones, in order ----
    FaceLineUp lined;
    const bool fromChange = topologyRebuildMode() != 0 && lineUpFromChange(*ow, shell, oldSolid->shape, lined);
    if (!fromChange || topologyRebuildMode() == 2) {
        FaceLineUp walked;
        if (!lineUpByWalk(*ow, shell, walked)) return false;
        if (fromChange && !(walked == lined)) {
            ++topologyRebuildCounts().mismatches;
            std::fprintf(stderr, "topology rebuild: the faces lined up from the change differ from the shell's\n");
        }
        lined = std::move(walked);
    }
    const PSeq<TopoDS_Shape> faces = std::move(lined.faces);
    const std::vector<int> from = std::move(lined.from);
    const std::vector<int> removed = std::move(lined.removed);
    if (faces.empty()) return false;

    std::vector<CarriedWire> carried = carriedWires(*ow, faces, from, removed);

    // ---- touched edges and vertices: those of the removed faces, but for
    // the wires carried over ----
    const size_t neOld = ow->edges.size(), nvOld = ow->verts.size();
    std::vector<char> markT(neOld, 0), markTV(nvOld, 0);
    NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> oldT, oldTV;
    std::vector<int> touchedOld, touchedOldV;  // old places
    auto markUse = [&](int u) {
        if (markT[(size_t)u]) return;
        markT[(size_t)u] = 1;
        touchedOld.push_back(u);
        oldT.Bind(ow->edges[(size_t)u], u);
        for (int x : {ow->ends[2 * (size_t)u], ow->ends[2 * (size_t)u + 1]})
            if (!markTV[(size_t)x]) {
                markTV[(size_t)x] = 1;
                touchedOldV.push_back(x);
                oldTV.Bind(ow->verts[(size_t)x], x);
            }
    };
    // (the carry finds a face's wires in their order of uses: mostly sorted already)
    const auto byUse = [](const CarriedWire& a, const CarriedWire& b) { return a.use0 < b.use0; };
    if (!std::is_sorted(carried.begin(), carried.end(), byUse)) std::sort(carried.begin(), carried.end(), byUse);
    size_t c = 0;
    for (int r : removed)
        for (int k = ow->useStart[(size_t)r]; k < ow->useStart[(size_t)r + 1]; ++k) {
            while (c < carried.size() && carried[c].use1 <= k) ++c;
            if (c < carried.size() && carried[c].use0 <= k) {
                k = carried[c].use1 - 1;
                continue;
            }
            markUse(ow->uses[(size_t)k]);
        }
    if (!carried.empty()) {
        // A carried wire's edges lie on it and on kept faces only, each
        // once; else nothing is carried.
        std::vector<char> seen(neOld, 0);
        bool clash = false;
        for (const CarriedWire& cw : carried)
            for (int k = cw.use0; k < cw.use1 && !clash; ++k) {
                const int u = ow->uses[(size_t)k];
                clash = markT[(size_t)u] || seen[(size_t)u];
                seen[(size_t)u] = 1;
            }
        if (clash) {
            for (const CarriedWire& cw : carried)
                for (int k = cw.use0; k < cw.use1; ++k) markUse(ow->uses[(size_t)k]);
            carried.clear();
            carriedFaces.clear();
        }
    }
    const auto byPlace = [](const CarriedWire& a, const CarriedWire& b) {
        return a.face != b.face ? a.face < b.face : a.wire < b.wire;
    };
    if (!std::is_sorted(carried.begin(), carried.end(), byPlace)) std::sort(carried.begin(), carried.end(), byPlace);

    // ---- the new walk ----
    auto w = std::make_shared<ShapeWalk>();
    w->faces = faces;
    // the edges and vertices share the old lists' runs the same way
    PSeq<TopoDS_Shape>::Builder edgesMade, vertsMade;
    w->useStart.reserve(faces.size() + 1);
    w->edgeStart.reserve(faces.size() + 1);
    w->uses.reserve(ow->uses.size() + 64);
    w->ends.reserve(ow->ends.size() + 64);
    w->vertStart.reserve(ow->vertStart.size() + 64);
    std::vector<int> newOfEdge(neOld, -1), newOfVert(nvOld, -1);
    NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> newEdgeAt, newVertAt;
    // Only the touched edges and vertices have these lists: the rest keep
    // what they had, and a list per place would cost every place a cut.
    std::unordered_map<int, std::vector<int>> usersOf;  // by touched edge place: the new faces using it, once a use
    std::unordered_map<int, std::vector<int>> edgesAt;  // by touched vertex place: the edges at it
    // The touched vertex and edge places, rising (places are made in
    // order), and beside each its old place (-1 for a new one): only these
    // places are asked for what they were, so no table per place says it.
    std::vector<int> touchedV, touchedVOld;
    std::vector<int> touchedE, touchedEOld;
    // The walk's tags are filled as the places are made: a kept edge's or
    // vertex's old tag (0 for none), 0 for a touched one until it is
    // derived below. The kept ones with a tag are counted as they come.
    w->edgeTag.reserve(neOld + 64);
    w->vertTag.reserve(nvOld + 64);
    size_t keptEdges = 0, keptVerts = 0;

    // a vertex of the old walk (v null) or a new one
    auto addVertex = [&](int oldPlace, const TopoDS_Shape* v, bool touched) {
        const int place = (int)vertsMade.size();
        if (v) vertsMade.push(*v);
        else vertsMade.take(ow->verts, (size_t)oldPlace);
        const int tag = oldPlace >= 0 && !markTV[(size_t)oldPlace] ? ow->vertTag[(size_t)oldPlace] : 0;
        w->vertTag.push_back(tag);
        keptVerts += tag != 0;
        if (oldPlace >= 0) newOfVert[(size_t)oldPlace] = place;
        if (touched) {
            touchedV.push_back(place);
            touchedVOld.push_back(oldPlace);
        }
        return place;
    };
    auto emitOldEdge = [&](int u) {
        const int e = (int)edgesMade.size();
        edgesMade.take(ow->edges, (size_t)u);
        if (markT[(size_t)u]) {
            touchedE.push_back(e);
            touchedEOld.push_back(u);
        }
        const int tag = markT[(size_t)u] ? 0 : ow->edgeTag[(size_t)u];
        w->edgeTag.push_back(tag);
        keptEdges += tag != 0;
        newOfEdge[(size_t)u] = e;
        w->vertStart.push_back((int)vertsMade.size());
        const int a = ow->ends[2 * (size_t)u], b = ow->ends[2 * (size_t)u + 1];
        const int v0 = ow->vertStart[(size_t)u], v1 = ow->vertStart[(size_t)u + 1];
        if (!markTV[(size_t)a] && !markTV[(size_t)b]) {
            for (int x = v0; x < v1; ++x) addVertex(x, nullptr, false);
            if (newOfVert[(size_t)a] < 0 || newOfVert[(size_t)b] < 0) return false;
            w->ends.push_back(newOfVert[(size_t)a]);
            w->ends.push_back(newOfVert[(size_t)b]);
            return true;
        }
        int q = v0;
        for (int x : {a, b}) {
            const bool firstHere = q < v1 && x == q;
            if (firstHere) ++q;
            if (markTV[(size_t)x]) {
                if (newOfVert[(size_t)x] < 0) addVertex(x, nullptr, true);
                edgesAt[newOfVert[(size_t)x]].push_back(e);
            } else if (firstHere) {
                addVertex(x, nullptr, false);
            }
            if (newOfVert[(size_t)x] < 0) return false;
            w->ends.push_back(newOfVert[(size_t)x]);
        }
        return q == v1;
    };
    auto emitNewEdge = [&](const TopoDS_Shape& edge) {
        const int e = (int)edgesMade.size();
        edgesMade.push(edge);
        touchedE.push_back(e);
        touchedEOld.push_back(-1);
        w->edgeTag.push_back(0);
        newEdgeAt.Bind(edge, e);
        w->vertStart.push_back((int)vertsMade.size());
        int n = 0;
        for (TopoDS_Iterator c(edge); c.More(); c.Next(), ++n) {
            const TopoDS_Shape& v = c.Value();
            if (v.ShapeType() != TopAbs_VERTEX) return -1;
            int place = 0;
            if (const int* x = oldTV.Seek(v)) {
                if (newOfVert[(size_t)*x] < 0) addVertex(*x, nullptr, true);
                place = newOfVert[(size_t)*x];
            } else if (const int* p = newVertAt.Seek(v)) {
                place = *p;
            } else {
                if (old->tagOfShape(v)) return -1;  // an old vertex on no touched edge
                place = addVertex(-1, &v, true);
                newVertAt.Bind(v, place);
            }
            edgesAt[place].push_back(e);
            w->ends.push_back(place);
        }
        return n == 2 ? e : -1;
    };

    // Old edges [a, b) whose ends are all untouched, as emitOldEdge places
    // them one by one: the edges and the vertices first met at them take
    // consecutive new places, in blocks.
    auto emitOldRun = [&](int a, int b) {
        const int e = (int)edgesMade.size(), p = (int)vertsMade.size();
        const int v0 = ow->vertStart[(size_t)a], v1 = ow->vertStart[(size_t)b];
        const size_t nE = (size_t)(b - a), nV = (size_t)(v1 - v0);
        edgesMade.takeRun(ow->edges, (size_t)a, nE);
        vertsMade.takeRun(ow->verts, (size_t)v0, nV);
        // (each list grown once, a pass each: the tags copied, the places
        // shifted by where the run starts)
        const size_t vo = w->vertTag.size(), eo = w->edgeTag.size(), no = w->ends.size();
        // the vertices, each an end of an edge of the run: untouched
        w->vertTag.insert(w->vertTag.end(), ow->vertTag.begin() + v0, ow->vertTag.begin() + v1);
        keptVerts += nV - (size_t)std::count(w->vertTag.begin() + (std::ptrdiff_t)vo, w->vertTag.end(), 0);
        std::iota(newOfVert.begin() + v0, newOfVert.begin() + v1, p);
        w->edgeTag.insert(w->edgeTag.end(), ow->edgeTag.begin() + a, ow->edgeTag.begin() + b);
        for (int u = a; u < b; ++u)
            if (markT[(size_t)u]) {
                touchedE.push_back(e + (u - a));
                touchedEOld.push_back(u);
                w->edgeTag[eo + (size_t)(u - a)] = 0;
            }
        keptEdges += nE - (size_t)std::count(w->edgeTag.begin() + (std::ptrdiff_t)eo, w->edgeTag.end(), 0);
        std::iota(newOfEdge.begin() + a, newOfEdge.begin() + b, e);
        appendShifted(w->vertStart, ow->vertStart, (size_t)a, (size_t)b, p - v0);
        w->ends.resize(no + 2 * nE);
        for (size_t i = 0; i < nE; ++i) {
            const size_t u = (size_t)a + i;
            const int last = ow->vertStart[u + 1];  // (a vertex is met first at or before its edge)
            for (size_t k = 0; k < 2; ++k) {
                const int x = ow->ends[2 * u + k];
                if (x >= last || newOfVert[(size_t)x] < 0) return false;
                w->ends[no + 2 * i + k] = newOfVert[(size_t)x];
            }
        }
        return true;
    };
    // The edges first met in a kept face none of whose uses is touched:
    // the runs of them with untouched ends in blocks, the others one by one.
    auto emitCleanEdges = [&](int e0, int e1) {
        int runFrom = e0;
        for (int u = e0; u < e1; ++u) {
            if (!markTV[(size_t)ow->ends[2 * (size_t)u]] && !markTV[(size_t)ow->ends[2 * (size_t)u + 1]]) continue;
            if ((runFrom < u && !emitOldRun(runFrom, u)) || !emitOldEdge(u)) return false;
            runFrom = u + 1;
        }
        return runFrom >= e1 || emitOldRun(runFrom, e1);
    };
    auto cleanFace = [&](int oi) {
        for (int k = ow->useStart[(size_t)oi]; k < ow->useStart[(size_t)oi + 1]; ++k)
            if (markT[(size_t)ow->uses[(size_t)k]]) return false;
        return true;
    };
    // faceClean[j]: the kept face j has no touched use
    std::vector<char> faceClean(faces.size(), 0);

    c = 0;
    for (size_t j = 0; j < faces.size(); ++j) {
        const int oi = from[j];
        if (oi >= 0 && cleanFace(oi)) {
            // a run of clean kept faces in their old order: their edges and
            // uses taken as blocks, places shifted by where the run starts
            size_t jb = j + 1;
            while (jb < faces.size() && from[jb] == oi + (int)(jb - j) && cleanFace(from[jb])) ++jb;
            const int ob = oi + (int)(jb - j);
            const int eNew = (int)edgesMade.size() - ow->edgeStart[(size_t)oi];
            const int uNew = (int)w->uses.size() - ow->useStart[(size_t)oi];
            appendShifted(w->useStart, ow->useStart, (size_t)oi, (size_t)ob, uNew);
            appendShifted(w->edgeStart, ow->edgeStart, (size_t)oi, (size_t)ob, eNew);
            std::fill(faceClean.begin() + (std::ptrdiff_t)j, faceClean.begin() + (std::ptrdiff_t)jb, 1);
            if (!emitCleanEdges(ow->edgeStart[(size_t)oi], ow->edgeStart[(size_t)ob])) return false;
            const int k0 = ow->useStart[(size_t)oi], k1 = ow->useStart[(size_t)ob];
            const size_t at = w->uses.size();
            w->uses.resize(at + (size_t)(k1 - k0));
            for (int k = k0; k < k1; ++k) {
                const int e = newOfEdge[(size_t)ow->uses[(size_t)k]];
                if (e < 0) return false;
                w->uses[at + (size_t)(k - k0)] = e;
            }
            j = jb - 1;
            continue;
        }
        w->useStart.push_back((int)w->uses.size());
        w->edgeStart.push_back((int)edgesMade.size());
        if (oi >= 0) {
            const int u0 = ow->useStart[(size_t)oi], u1 = ow->useStart[(size_t)oi + 1];
            const int e0 = ow->edgeStart[(size_t)oi], e1 = ow->edgeStart[(size_t)oi + 1];
            {
                int p = e0;
                for (int k = u0; k < u1; ++k) {
                    const int u = ow->uses[(size_t)k];
                    const bool firstHere = p < e1 && u == p;
                    if (firstHere) ++p;
                    if (markT[(size_t)u]) {
                        if (newOfEdge[(size_t)u] < 0 && !emitOldEdge(u)) return false;
                        usersOf[newOfEdge[(size_t)u]].push_back((int)j);
                    } else if (firstHere && !emitOldEdge(u)) {
                        return false;
                    }
                }
                if (p != e1) return false;
            }
            for (int k = u0; k < u1; ++k) {
                const int e = newOfEdge[(size_t)ow->uses[(size_t)k]];
                if (e < 0) return false;
                w->uses.push_back(e);
            }
            continue;
        }
        while (c < carried.size() && carried[c].face < (int)j) ++c;
        // a face with carried wires has them listed by the carry
        std::shared_ptr<const FaceWireList> listed;
        for (const CarriedFace& cf : carriedFaces)
            if (cf.face == (int)j) listed = cf.known.wires;
        if (!listed) listed = listWires(faces[j]);
        int wn = -1;
        for (const TopoDS_Shape& wire : listed->wires) {
            ++wn;
            if (wire.ShapeType() != TopAbs_WIRE) return false;
            if (c < carried.size() && carried[c].face == (int)j && carried[c].wire == wn) {
                // a carried wire: its edges as the old face met them, each
                // first met here when it was first met in the old face
                const CarriedWire& cw = carried[c++];
                const int f0 = ow->edgeStart[(size_t)cw.old], f1 = ow->edgeStart[(size_t)cw.old + 1];
                for (int k = cw.use0; k < cw.use1;) {
                    const int u = ow->uses[(size_t)k];
                    const bool firstThere = u >= f0 && u < f1;
                    int k1 = k + 1;  // the uses placed here
                    if (newOfEdge[(size_t)u] < 0) {
                        if (!firstThere) return false;
                        // the uses from here on that are the next old places,
                        // each first met there, not yet placed, with untouched
                        // ends: placed as a block
                        auto simple = [&](int x) {
                            return x < f1 && newOfEdge[(size_t)x] < 0 && !markTV[(size_t)ow->ends[2 * (size_t)x]] &&
                                   !markTV[(size_t)ow->ends[2 * (size_t)x + 1]];
                        };
                        k1 = k;
                        while (k1 < cw.use1 && ow->uses[(size_t)k1] == u + (k1 - k) && simple(u + (k1 - k))) ++k1;
                        if (k1 > k) {
                            if (!emitOldRun(u, u + (k1 - k))) return false;
                        } else {
                            if (!emitOldEdge(u)) return false;
                            k1 = k + 1;
                        }
                    } else if (firstThere) {
                        return false;
                    }
                    // (an edge of a carried wire is no touched edge)
                    const size_t at = w->uses.size();
                    w->uses.resize(at + (size_t)(k1 - k));
                    for (int q = k; q < k1; ++q) w->uses[at + (size_t)(q - k)] = newOfEdge[(size_t)ow->uses[(size_t)q]];
                    k = k1;
                }
                continue;
            }
            for (TopoDS_Iterator ei(wire); ei.More(); ei.Next()) {
                const TopoDS_Shape& edge = ei.Value();
                if (edge.ShapeType() != TopAbs_EDGE) return false;
                int e = -1;
                if (const int* u = oldT.Seek(edge)) {
                    if (newOfEdge[(size_t)*u] < 0 && !emitOldEdge(*u)) return false;
                    e = newOfEdge[(size_t)*u];
                } else if (const int* p = newEdgeAt.Seek(edge)) {
                    e = *p;
                } else {
                    if (old->tagOfShape(edge)) return false;  // an old edge of no removed face
                    e = emitNewEdge(edge);
                    if (e < 0) return false;
                }
                usersOf[e].push_back((int)j);
                w->uses.push_back(e);
            }
        }
    }
    w->useStart.push_back((int)w->uses.size());
    w->edgeStart.push_back((int)edgesMade.size());
    w->vertStart.push_back((int)vertsMade.size());
    w->edges = edgesMade.finish();
    w->verts = vertsMade.finish();
    const size_t ne = w->edges.size(), nv = w->verts.size();

    // ---- model edges and vertices among the touched ones ----
    if (w->edgeTag.size() != ne || w->vertTag.size() != nv) return false;
    // A kept edge or vertex is a model one when it has a tag; of the
    // touched ones (no tag yet) it is said beside their places.
    std::vector<char> modelE(touchedE.size(), 0), modelV(touchedV.size(), 0);
    auto isModelEdge = [&](int e) {
        if (w->edgeTag[(size_t)e]) return true;
        const auto it = std::lower_bound(touchedE.begin(), touchedE.end(), e);
        return it != touchedE.end() && *it == e && modelE[(size_t)(it - touchedE.begin())] != 0;
    };
    for (size_t ti = 0; ti < touchedE.size(); ++ti) {
        const size_t e = (size_t)touchedE[ti];
        char& model = modelE[ti];
        const TopoDS_Edge& edge = TopoDS::Edge(w->edges[e]);
        const auto usersAt = usersOf.find((int)e);
        if (usersAt == usersOf.end() || usersAt->second.empty()) return false;
        const std::vector<int>& users = usersAt->second;
        // not degenerated, and not a seam of every face using it (a seam: used
        // twice by its face, closed on it)
        if (!BRep_Tool::Degenerated(edge))
            for (size_t k = 0; k < users.size() && !model; ++k) {
                const int f = users[k];
                const bool twice = std::count(users.begin(), users.end(), f) > 1;
                if (!twice || !BRep_Tool::IsClosed(edge, TopoDS::Face(faces[(size_t)f]))) model = 1;
            }
        // a kept edge stays what it was; a model edge has at most two fins
        const int was = touchedEOld[ti];
        if (was >= 0 && (model != 0) != (ow->edgeTag[(size_t)was] != 0)) return false;
        if (model && users.size() > 2) return false;
    }
    std::vector<int> at;
    for (size_t ti = 0; ti < touchedV.size(); ++ti) {
        const int x = touchedV[ti];
        std::vector<int>& list = edgesAt[x];
        list.erase(std::unique(list.begin(), list.end()), list.end());
        at.clear();
        for (int e : list)
            if (isModelEdge(e)) at.push_back(e);
        bool model = !at.empty();
        if (at.size() == 1) {
            TopoDS_Vertex a, b;
            TopExp::Vertices(TopoDS::Edge(w->edges[(size_t)at[0]]), a, b);
            if (!a.IsNull() && a.IsSame(b)) model = false;  // a ring
        }
        modelV[ti] = model;
        const int was = touchedVOld[ti];
        if (was >= 0 && model != (ow->vertTag[(size_t)was] != 0)) return false;
    }
    // The kept faces' edges and vertices keep their tags: a kept face's
    // loops and fins stay as they are. (Nothing is changed before here.)

    // ---- tags ----
    // The kept faces, edges and vertices keep their tags, one place each.
    // (until the touched ones are derived, the walk's tags are the kept ones')
    size_t keptFaces = 0;
    for (size_t j = 0; j < faces.size(); ++j) keptFaces += from[j] >= 0;
    // The old tags left to pass on through the change's history, in the old
    // lists' order (the walk's): the removed faces' and the touched edges'
    // and vertices'. Every other old face, edge and vertex is kept, one
    // place each: when those and these do not make up the whole old list,
    // the whole list is looked through as before, with the kept ones
    // claimed so that none passes on. Otherwise nothing looks a kept tag up
    // among the claimed ones (what is derived below is the touched edges
    // and vertices, each with its own old tag, and the new faces, none with
    // an old one), so they are not claimed one by one.
    std::vector<int> facesLeft, edgesLeft, vertsLeft;
    for (int r : removed) facesLeft.push_back(old->faces[(size_t)r]);
    auto tagsLeft = [](std::vector<int> places, const std::vector<int>& tagOf, std::vector<int>& out) {
        std::sort(places.begin(), places.end());
        for (int p : places)
            if (const int t = tagOf[(size_t)p]) out.push_back(t);
    };
    tagsLeft(touchedOld, ow->edgeTag, edgesLeft);
    tagsLeft(touchedOldV, ow->vertTag, vertsLeft);
    const std::vector<int>* oldFacesLeft = facesLeft.size() + keptFaces == old->faces.size() ? &facesLeft : &old->faces;
    const std::vector<int>* oldEdgesLeft = edgesLeft.size() + keptEdges == old->edges.size() ? &edgesLeft : &old->edges;
    const std::vector<int>* oldVertsLeft =
        vertsLeft.size() + keptVerts == old->vertices.size() ? &vertsLeft : &old->vertices;
    if (oldFacesLeft != &facesLeft || oldEdgesLeft != &edgesLeft || oldVertsLeft != &vertsLeft) {
        for (size_t j = 0; j < faces.size(); ++j)
            if (from[j] >= 0) claimed.insert(old->faces[(size_t)from[j]]);
        for (const int t : w->edgeTag)
            if (t) claimed.insert(t);
        for (const int t : w->vertTag)
            if (t) claimed.insert(t);
    }

    std::vector<TopoDS_Shape> newFaces;
    for (size_t j = 0; j < faces.size(); ++j)
        if (from[j] < 0) newFaces.push_back(faces[j]);
    const std::vector<const TNode*> noneKnown(newFaces.size(), nullptr);
    const std::vector<int> newFaceTags = assign(newFaces, GM_CLASS_face, oldFacesLeft, nullptr, &noneKnown);
    for (const CarriedWire& cw : carried) {
        carriedLoops.insert(cw.loop);
        for (int k = cw.use0; k < cw.use1; ++k) carriedEdges.insert(ow->edgeTag[(size_t)ow->uses[(size_t)k]]);
    }

    auto knownNode = [&](int tag, int cls) -> const TNode* {
        const TNode* n = tag ? old->node(tag) : nullptr;
        return n && n->cls == cls ? n : nullptr;
    };
    std::vector<TopoDS_Shape> tEdges, tVerts;
    std::vector<const TNode*> tEdgeKnown, tVertKnown;
    std::vector<size_t> tEdgePlace, tVertPlace;
    for (size_t ti = 0; ti < touchedE.size(); ++ti)
        if (modelE[ti]) {
            const size_t e = (size_t)touchedE[ti];
            const int was = touchedEOld[ti];
            tEdges.push_back(w->edges[e].Oriented(TopAbs_FORWARD));
            tEdgeKnown.push_back(was >= 0 ? knownNode(ow->edgeTag[(size_t)was], GM_CLASS_edge) : nullptr);
            tEdgePlace.push_back(e);
        }
    for (size_t ti = 0; ti < touchedV.size(); ++ti)
        if (modelV[ti]) {
            const size_t x = (size_t)touchedV[ti];
            const int was = touchedVOld[ti];
            tVerts.push_back(w->verts[x].Oriented(TopAbs_FORWARD));
            tVertKnown.push_back(was >= 0 ? knownNode(ow->vertTag[(size_t)was], GM_CLASS_vertex) : nullptr);
            tVertPlace.push_back(x);
        }
    const std::vector<int> tEdgeTags = assign(tEdges, GM_CLASS_edge, oldEdgesLeft, nullptr, &tEdgeKnown);
    lastDerivedEdges() = tEdgeTags;
    const std::vector<int> tVertTags = assign(tVerts, GM_CLASS_vertex, oldVertsLeft, nullptr, &tVertKnown);

    for (size_t i = 0; i < tEdgePlace.size(); ++i) w->edgeTag[tEdgePlace[i]] = tEdgeTags[i];
    for (size_t i = 0; i < tVertPlace.size(); ++i) w->vertTag[tVertPlace[i]] = tVertTags[i];

    // (each list sized once and written in place)
    topo.faces.resize(faces.size());
    for (size_t j = 0, k = 0; j < faces.size(); ++j)
        topo.faces[j] = from[j] >= 0 ? old->faces[(size_t)from[j]] : newFaceTags[k++];
    auto tagsOf = [](const std::vector<int>& tags, std::vector<int>& out) {
        out.resize(tags.size());
        out.erase(std::copy_if(tags.begin(), tags.end(), out.begin(), [](int t) { return t != 0; }), out.end());
    };
    tagsOf(w->edgeTag, topo.edges);
    tagsOf(w->vertTag, topo.vertices);

    // ---- records of the touched vertices and edges ----
    std::vector<int> here;
    for (size_t i = 0; i < tVertPlace.size(); ++i) {
        const int tag = tVertTags[i];
        here.clear();
        for (int e : edgesAt[(int)tVertPlace[i]])
            if (const int t = w->edgeTag[(size_t)e]) here.push_back(t);
        const TNode* on = old->node(tag);
        if (on && on->cls == GM_CLASS_vertex && on->shape.IsEqual(tVerts[i]) && on->edges == here &&
            bareBut(*on, tag, GM_CLASS_vertex))
            continue;
        node(tag, GM_CLASS_vertex, tVerts[i]).edges = here;
    }
    edgeNodes.assign(tEdges.size(), TNode());
    for (size_t i = 0; i < tEdges.size(); ++i) {
        const int tag = tEdgeTags[i];
        TNode& n = edgeNodes[i];
        n.tag = tag;
        n.cls = GM_CLASS_edge;
        n.shape = tEdges[i];
        edgePlace.put(tag, (int)i + 1);
        TopoDS_Vertex a, b;
        TopExp::Vertices(TopoDS::Edge(tEdges[i]), a, b);
        int ta = 0, tb = 0;
        const size_t e = tEdgePlace[i];
        for (int x : {w->ends[2 * e], w->ends[2 * e + 1]}) {
            if (!a.IsNull() && w->verts[(size_t)x].IsSame(a)) ta = w->vertTag[(size_t)x];
            if (!b.IsNull() && w->verts[(size_t)x].IsSame(b)) tb = w->vertTag[(size_t)x];
        }
        if (ta == 0 || tb == 0) {
            n.kind = EDGE_ring;
        } else {
            n.vertex[0] = ta;
            n.vertex[1] = tb;
            n.kind = (ta == tb) ? EDGE_closed : EDGE_open;
        }
    }

    // ---- faces, loops and fins ----
    auto edgeAt = [&](const TopoDS_Shape& edge) {
        int e = -1;
        if (const int* u = oldT.Seek(edge)) e = newOfEdge[(size_t)*u];
        else if (const int* p = newEdgeAt.Seek(edge)) e = *p;
        else if (const int t = old->tagOfShape(edge); t && carriedEdges.count(t)) return t;
        return e < 0 ? -1 : w->edgeTag[(size_t)e];
    };
    std::vector<FaceDraft> drafts(newFaces.size());
    bool carriedAllKept = true;
    TagSet keptHere;
    size_t knownDraft = drafts.size();  // the draft of the one carried face
    c = 0;
    for (size_t j = 0, k = 0; j < faces.size(); ++j)
        if (from[j] < 0) {
            const KnownLoops* known = nullptr;
            for (const CarriedFace& cf : carriedFaces)
                if (cf.face == (int)j && topo.faces[j] == old->faces[(size_t)cf.old]) known = &cf.known;
            if (known && carriedFaces.size() == 1) knownDraft = k;
            draftLoops(topo.faces[j], TopoDS::Face(faces[j]), edgeAt, drafts[k], known);
            // a carried wire's loop is kept whole, by the face that had it
            // (looked up among the face's kept loops, gathered once)
            if (c < carried.size() && carried[c].face == (int)j) {
                keptHere = TagSet();  // (the loops derived anew, 0 here, are never sought)
                for (int t : drafts[k].keep) keptHere.insert(t);
            }
            for (; c < carried.size() && carried[c].face == (int)j; ++c)
                if (topo.faces[j] != old->faces[(size_t)carried[c].old] || !keptHere.count(carried[c].loop)) {
                    carriedWireLost();
                    carriedAllKept = false;
                }
            ++k;
        }
    BRep_Builder bb;
    // (the lists come out about as long as the old ones: grown once)
    topo.loops.reserve(old->loops.size() + 64);
    topo.fins.reserve(old->fins.size() + 256);
    w->loopStart.reserve(faces.size() + 1);
    w->finStart.reserve(faces.size() + 1);
    for (size_t j = 0, k = 0; j < faces.size(); ++j) {
        w->loopStart.push_back((int)topo.loops.size());
        w->finStart.push_back((int)topo.fins.size());
        const int oi = from[j];
        if (oi < 0) {
            recordFace(topo.faces[j], faces[j], drafts[k++], bb);
            continue;
        }
        if (faceClean[j]) {
            // a run of clean kept faces in their old order: their loops and
            // fins as they were, copied as blocks
            size_t jb = j + 1;
            while (jb < faces.size() && faceClean[jb] && from[jb] == oi + (int)(jb - j)) ++jb;
            const int ob = oi + (int)(jb - j);
            const int lNew = (int)topo.loops.size() - ow->loopStart[(size_t)oi];
            const int fNew = (int)topo.fins.size() - ow->finStart[(size_t)oi];
            appendShifted(w->loopStart, ow->loopStart, (size_t)oi + 1, (size_t)ob, lNew);
            appendShifted(w->finStart, ow->finStart, (size_t)oi + 1, (size_t)ob, fNew);
            topo.loops.insert(topo.loops.end(), old->loops.begin() + ow->loopStart[(size_t)oi],
                              old->loops.begin() + ow->loopStart[(size_t)ob]);
            topo.fins.insert(topo.fins.end(), old->fins.begin() + ow->finStart[(size_t)oi],
                             old->fins.begin() + ow->finStart[(size_t)ob]);
            j = jb - 1;
            continue;
        }
        const int l0 = ow->loopStart[(size_t)oi], l1 = ow->loopStart[(size_t)oi + 1];
        const int f0 = ow->finStart[(size_t)oi], f1 = ow->finStart[(size_t)oi + 1];
        topo.loops.insert(topo.loops.end(), old->loops.begin() + l0, old->loops.begin() + l1);
        topo.fins.insert(topo.fins.end(), old->fins.begin() + f0, old->fins.begin() + f1);
        // a kept face beside the change: its fins on the touched edges
        for (int l = l0; l < l1; ++l) claimed.insert(old->loops[(size_t)l]);
        for (int f = f0; f < f1; ++f) {
            const int fin = old->fins[(size_t)f];
            claimed.insert(fin);
            const TNode* fn = old->node(fin);
            if (fn && edgePlace.get(fn->edge)) edgeRecord(fn->edge).fins.push_back(fin);
        }
    }
    w->loopStart.push_back((int)topo.loops.size());
    w->finStart.push_back((int)topo.fins.size());

    // ---- shell and regions ----
    // As the whole derivation: the new shell keeps the tag of the shell its
    // first face lay in when that face has an old face's tag (a kept face,
    // or a piece that took its source's tag), else what the history says;
    // the solid region keeps its tag when the history takes the old solid
    // to this one or the shell kept its tag, and is new otherwise.
    const TNode* firstFace = old->node(topo.faces.front());
    const TNode* firstShell = firstFace && firstFace->parent ? old->node(firstFace->parent) : nullptr;
    std::vector<int> shellHint{firstShell && !firstShell->shape.IsNull() ? firstFace->parent : 0};
    const std::vector<TopoDS_Shape> shells{shell};
    const std::vector<const TNode*> shellKnown{nullptr};
    const int shellTag = assign(shells, GM_CLASS_shell, &old->shells, &shellHint, &shellKnown).front();
    {
        TNode& sn = node(shellTag, GM_CLASS_shell, shell);
        sn.children.clear();
        sn.bodyFaces = true;
    }
    topo.shells = {shellTag};
    int voidKeep = old->regions.front();
    if (claimed.count(voidKeep)) voidKeep = 0;
    const int voidRegion = record(voidKeep, GM_CLASS_region, TopoDS_Shape(), 0);
    node(voidRegion, GM_CLASS_region, TopoDS_Shape());
    const int oldSolidTag = old->regions[1];
    bool solidFollows = oldSolid->shape.IsSame(shape);
    if (!solidFollows && !history.IsNull())
        for (const TopoDS_Shape& img : history->Modified(oldSolid->shape))
            if (img.IsSame(shape)) solidFollows = true;
    // (the old shell's region is the old solid: checked above)
    if (!solidFollows && shellTag == old->shells.front()) solidFollows = true;
    int solidKeep = solidFollows && !claimed.count(oldSolidTag) ? oldSolidTag : 0;
    if (solidKeep) claimed.insert(solidKeep);
    const int solidRegion = record(solidKeep, GM_CLASS_region, shape, 0);
    {
        TNode& rn = node(solidRegion, GM_CLASS_region, shape);
        rn.children = {shellTag};
    }
    work[shellTag].parent = solidRegion;
    topo.regions = {voidRegion, solidRegion};
    topo.type = GM_BODY_type_solid;

    // ---- attached geometry ----
    for (size_t j = 0; j < faces.size(); ++j)
        if (from[j] < 0) {
            const int ftag = topo.faces[j];
            const int geom = attachGeom(ftag, faces[j], true);
            TNode& n = work[ftag];
            n.parent = shellTag;
            n.geom = geom;
        }
    for (size_t i = 0; i < tEdges.size(); ++i) edgeNodes[i].geom = attachGeom(tEdgeTags[i], tEdges[i], false);
    for (TNode& n : edgeNodes) {
        const TNode* on = old->node(n.tag);
        if (on && *on == n) continue;
        work[n.tag] = std::move(n);
    }
    edgeNodes.clear();

    // ---- what did not survive: of the removed faces and touched edges and vertices ----
    std::vector<int> candidates;
    // A claimed loop or fin survives and has no geometry of its own, so of a
    // removed face's loops and fins (every carried one among them) only the
    // unclaimed ones are looked at.
    for (int r : removed) {
        candidates.push_back(old->faces[(size_t)r]);
        for (int l = ow->loopStart[(size_t)r]; l < ow->loopStart[(size_t)r + 1]; ++l)
            if (const int t = old->loops[(size_t)l]; !claimed.count(t)) candidates.push_back(t);
        for (int f = ow->finStart[(size_t)r]; f < ow->finStart[(size_t)r + 1]; ++f)
            if (const int t = old->fins[(size_t)f]; !claimed.count(t)) candidates.push_back(t);
    }
    for (int u : touchedOld)
        if (const int t = ow->edgeTag[(size_t)u]) candidates.push_back(t);
    for (int x : touchedOldV)
        if (const int t = ow->vertTag[(size_t)x]) candidates.push_back(t);
    // the old shell and regions when they did not keep their tags (a new
    // first face took the shell's with it)
    for (int t : {old->shells.front(), old->regions.front(), oldSolidTag})
        if (!claimed.count(t)) candidates.push_back(t);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<TopoDS_Shape> goneShapes{oldShell->shape, oldSolid->shape};
    for (int t : candidates) {
        const TNode* n = old->node(t);
        if (!n) continue;
        if (n->cls == GM_CLASS_face || n->cls == GM_CLASS_edge || n->cls == GM_CLASS_vertex)
            goneShapes.push_back(n->shape);
        if (!claimed.count(t)) {
            erase(t);
            dead.push_back(t);
        }
        if (n->geom && !claimed.count(n->geom)) {
            const Entity* ge = find(n->geom);
            if (ge && ge->owner == t) erase(n->geom);
        }
    }

    // ---- the shape index: the touched entries go, the new ones come ----
    if (takeIndex) {
        std::vector<std::pair<TopoDS_Shape, int>> added;
        for (size_t j = 0; j < faces.size(); ++j)
            if (from[j] < 0) added.emplace_back(faces[j], topo.faces[j]);
        for (size_t i = 0; i < tEdges.size(); ++i) added.emplace_back(tEdges[i], tEdgeTags[i]);
        for (size_t i = 0; i < tVerts.size(); ++i) added.emplace_back(tVerts[i], tVertTags[i]);
        added.emplace_back(shell, shellTag);
        added.emplace_back(shape, solidRegion);
        topo.adoptChangedShapeIndex(*old, goneShapes, added);
    }
    // the loops carried here, each kept by the face that had it, for the
    // next rebuild from the change
    if (carriedAllKept) {
        w->carriedLoops.reserve(carried.size());
        for (const CarriedWire& cw : carried) w->carriedLoops.emplace_back(old->faces[(size_t)cw.old], cw.loop);
        std::sort(w->carriedLoops.begin(), w->carriedLoops.end());
        if (knownDraft < drafts.size()) passLoopsOn(carriedFaces.front(), drafts[knownDraft], *w, carried);
    }
    // the wires of the face the carry listed (or those the walk before
    // held, of a face this change kept) for the next rebuild from the change
    w->faceWires = !carriedFaces.empty() ? carriedFaces.front().known.wires : ow->faceWires;
    topo.walk = w;
    publish();
    topologyRebuildCounts().carriedWires += (int)carried.size();
    if (fromChange) ++topologyRebuildCounts().facesFromChange;
    return true;
}

bool Rebuild::isModelVertex(int i, bool alone, const std::vector<int>& at, const TopTools_IndexedMapOfShape& emap,
                            const TopTools_IndexedMapOfShape& vmap) const {
    if (alone) return true;
    if (at.empty()) return false;  // only seams and degenerated edges
    bool real = false;
    if (const Entity* be = find(body))
        for (const TopoDS_Shape& rv : be->realVertices)
            if (rv.IsSame(vmap(i))) real = true;
    if (at.size() == 1 && !real) {
        TopoDS_Vertex a, b;
        TopExp::Vertices(TopoDS::Edge(emap(at[0])), a, b);
        if (!a.IsNull() && a.IsSame(b)) return false;  // a ring
    }
    return true;
}

void Rebuild::deriveTopology(const TopTools_IndexedMapOfShape& fmap, const TopTools_IndexedMapOfShape& emap,
                             const TopTools_IndexedMapOfShape& vmap, const TopTools_IndexedMapOfShape& solidMap,
                             const std::vector<char>& modelEdge, const std::vector<char>& modelVertex,
                             const std::unordered_map<int, std::vector<int>>& edgesAt) {
    const int ne = emap.Extent();
    const int nv = vmap.Extent();

    // ---- tags of faces, edges, vertices ----
    std::vector<TopoDS_Shape> faces, edges, verts;
    for (int i = 1; i <= fmap.Extent(); ++i) faces.push_back(fmap(i));
    std::vector<int> edgeIndex, vertIndex;
    for (int i = 1; i <= ne; ++i)
        if (modelEdge[(size_t)i]) {
            edges.push_back(emap(i).Oriented(TopAbs_FORWARD));
            edgeIndex.push_back(i);
        }
    for (int i = 1; i <= nv; ++i)
        if (modelVertex[(size_t)i]) {
            verts.push_back(vmap(i).Oriented(TopAbs_FORWARD));
            vertIndex.push_back(i);
        }
    std::vector<const TNode*> knownFaces, knownEdges, knownVerts;
    if (old) {
        knownFaces.assign(oldFace.begin() + 1, oldFace.end());
        for (int i : edgeIndex) knownEdges.push_back(oldEdge[(size_t)i]);
        for (int i : vertIndex) knownVerts.push_back(oldVertex[(size_t)i]);
    }
    topo.faces = assign(faces, GM_CLASS_face, old ? &old->faces : nullptr, nullptr, old ? &knownFaces : nullptr);
    topo.edges = assign(edges, GM_CLASS_edge, old ? &old->edges : nullptr, nullptr, old ? &knownEdges : nullptr);
    topo.vertices =
        assign(verts, GM_CLASS_vertex, old ? &old->vertices : nullptr, nullptr, old ? &knownVerts : nullptr);

    std::vector<int> tagOfVertexIndex((size_t)nv + 1, 0), tagOfEdgeIndex((size_t)ne + 1, 0);
    edgeNodes.assign(edges.size(), TNode());
    for (size_t i = 0; i < verts.size(); ++i) {
        index(verts[i], topo.vertices[i], old ? knownVerts[i] : nullptr);
        tagOfVertexIndex[(size_t)vertIndex[i]] = topo.vertices[i];
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        const int tag = topo.edges[i];
        TNode& n = edgeNodes[i];
        n.tag = tag;
        n.cls = GM_CLASS_edge;
        n.shape = edges[i];
        edgePlace.put(tag, (int)i + 1);
        index(edges[i], tag, old ? knownEdges[i] : nullptr);
        tagOfEdgeIndex[(size_t)edgeIndex[i]] = tag;
        TopoDS_Vertex a, b;
        TopExp::Vertices(TopoDS::Edge(edges[i]), a, b);
        const int ta = a.IsNull() ? 0 : tagOfVertexIndex[(size_t)vmap.FindIndex(a)];
        const int tb = b.IsNull() ? 0 : tagOfVertexIndex[(size_t)vmap.FindIndex(b)];
        if (ta == 0 || tb == 0) {
            n.kind = EDGE_ring;
        } else {
            n.vertex[0] = ta;
            n.vertex[1] = tb;
            n.kind = (ta == tb) ? EDGE_closed : EDGE_open;
        }
    }
    ShapeWalk* order = lists->order.get();
    if (order) {
        order->edgeTag.assign(tagOfEdgeIndex.begin() + 1, tagOfEdgeIndex.end());
        order->vertTag.assign(tagOfVertexIndex.begin() + 1, tagOfVertexIndex.end());
    }
    std::vector<int> at, here;  // emap indices; the model edges at the vertex (kernel order)
    for (size_t i = 0; i < verts.size(); ++i) {
        const int tag = topo.vertices[i];
        const TNode* on = old ? old->node(tag) : nullptr;
        at.clear();
        if (auto it = edgesAt.find(vertIndex[i]); it != edgesAt.end()) {
            at = it->second;
        } else if (on) {
            // untouched: the same edges as before, in this shape's order
            for (int e : on->edges) at.push_back(emap.FindIndex(old->node(e)->shape));
        }
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        here.clear();
        for (int k : at)
            if (const int t = tagOfEdgeIndex[(size_t)k]) here.push_back(t);
        // A vertex record that comes out as it was stays the old one (the
        // whole derivation makes every record anew).
        if (on && !whole && on->cls == GM_CLASS_vertex && on->shape.IsEqual(verts[i]) && on->edges == here &&
            bareBut(*on, tag, GM_CLASS_vertex))
            continue;
        node(tag, GM_CLASS_vertex, verts[i]).edges = here;
    }

    // ---- faces, loops and fins ----
    // A face the change left alone keeps its loops and fins as they are: the
    // derivation below would give them again from the same input (the same
    // face shape, its edges with the same tags, classes and vertices).
    std::vector<const TNode*> keptFace(faces.size(), nullptr);
    if (old && !whole)
        for (size_t fi = 0; fi < faces.size(); ++fi)
            keptFace[fi] = unchangedFace(topo.faces[fi], faces[fi], emap, modelEdge);
    auto edgeAt = [&](const TopoDS_Shape& e) {
        const int idx = emap.FindIndex(e);
        if (idx == 0) return -1;
        return modelEdge[(size_t)idx] ? tagOfEdgeIndex[(size_t)idx] : 0;
    };
    std::vector<FaceDraft> drafts(faces.size());
    for (size_t fi = 0; fi < faces.size(); ++fi)
        if (!keptFace[fi]) draftLoops(topo.faces[fi], TopoDS::Face(faces[fi]), edgeAt, drafts[fi]);

    BRep_Builder bb;
    if (order) {
        order->loopStart.reserve(faces.size() + 1);
        order->finStart.reserve(faces.size() + 1);
    }
    for (size_t fi = 0; fi < faces.size(); ++fi) {
        const int ftag = topo.faces[fi];
        index(faces[fi], ftag, old ? knownFaces[fi] : nullptr);
        if (order) {
            order->loopStart.push_back((int)topo.loops.size());
            order->finStart.push_back((int)topo.fins.size());
        }
        if (keptFace[fi]) {
            keepLoopsOf(*keptFace[fi]);
            continue;
        }
        recordFace(ftag, faces[fi], drafts[fi], bb);
    }
    if (order) {
        order->loopStart.push_back((int)topo.loops.size());
        order->finStart.push_back((int)topo.fins.size());
    }

    // ---- regions and shells ----
    std::vector<TopoDS_Shape> solids, shells;
    for (int i = 1; i <= solidMap.Extent(); ++i) solids.push_back(solidMap(i));
    const TopTools_IndexedMapOfShape& shellMap = lists->shellMap;
    TopTools_IndexedMapOfShape freeShellMap;
    for (const TopoDS_Shape& sh : lists->freeShells) freeShellMap.Add(sh);
    std::vector<int> freeFaces;
    for (const TopoDS_Shape& f : lists->freeFaces) {
        int k = fmap.FindIndex(f);
        if (k && std::find(freeFaces.begin(), freeFaces.end(), k) == freeFaces.end()) freeFaces.push_back(k);
    }
    bool freeEdges = false;
    for (const TopoDS_Shape& e : lists->freeEdges) {
        int k = emap.FindIndex(e);
        if (k && modelEdge[(size_t)k]) {
            freeEdges = true;
            int t = tagOfEdgeIndex[(size_t)k];
            if (std::find(topo.wireEdges.begin(), topo.wireEdges.end(), t) == topo.wireEdges.end())
                topo.wireEdges.push_back(t);
        }
    }
    const int nFreeVerts = lists->freeVertices;
    const bool freeVerts = nFreeVerts > 0;
    for (int i = 1; i <= shellMap.Extent(); ++i) shells.push_back(shellMap(i));

    bool nonManifold = false;
    for (int e : topo.edges)
        if (edgeRecord(e).fins.size() > 2) nonManifold = true;
    const bool sheetPart = freeShellMap.Extent() > 0 || !freeFaces.empty();
    // Sheets that touch only at a vertex (two cones meeting at their apex)
    // are not manifold there either: faces joined through edges form a
    // piece, and no vertex may belong to two pieces.
    if (!nonManifold && solids.empty() && freeShellMap.Extent() + freeFaces.size() > 1) {
        std::vector<int> sheetFaces;
        for (int i = 1; i <= freeShellMap.Extent(); ++i)
            for (TopExp_Explorer f(freeShellMap(i), TopAbs_FACE); f.More(); f.Next())
                if (const int k = fmap.FindIndex(f.Current())) sheetFaces.push_back(k);
        sheetFaces.insert(sheetFaces.end(), freeFaces.begin(), freeFaces.end());
        std::vector<int> root((size_t)fmap.Extent() + 1);
        std::iota(root.begin(), root.end(), 0);
        auto top = [&root](int k) {
            while (root[(size_t)k] != k) k = root[(size_t)k] = root[(size_t)root[(size_t)k]];
            return k;
        };
        TopTools_DataMapOfShapeInteger faceAt;
        for (int k : sheetFaces)
            for (TopExp_Explorer e(fmap(k), TopAbs_EDGE); e.More(); e.Next()) {
                if (BRep_Tool::Degenerated(TopoDS::Edge(e.Current()))) continue;
                if (const int* seen = faceAt.Seek(e.Current())) root[(size_t)top(*seen)] = top(k);
                else faceAt.Bind(e.Current(), k);
            }
        TopTools_DataMapOfShapeInteger pieceAt;
        for (int k : sheetFaces)
            for (TopExp_Explorer v(fmap(k), TopAbs_VERTEX); v.More() && !nonManifold; v.Next()) {
                if (const int* seen = pieceAt.Seek(v.Current())) nonManifold = *seen != top(k);
                else pieceAt.Bind(v.Current(), top(k));
            }
    }
    if (!solids.empty())
        topo.type = (sheetPart || freeEdges || nonManifold) ? GM_BODY_type_general : GM_BODY_type_solid;
    else if (sheetPart)
        topo.type = (freeEdges || nonManifold) ? GM_BODY_type_general : GM_BODY_type_sheet;
    else if (freeEdges) {
        topo.type = GM_BODY_type_wire;
        for (int v : topo.vertices)
            if (const TNode* d = derived(v); d && d->edges.size() > 2) topo.type = GM_BODY_type_general;
    }
    else if (freeVerts)
        topo.type = nFreeVerts == 1 ? GM_BODY_type_minimum : GM_BODY_type_general;
    else
        topo.type = GM_BODY_type_empty;

    // shells first: regions follow their shells
    std::vector<int> shellKeepHint(shells.size(), 0);
    if (old)
        for (size_t i = 0; i < shells.size(); ++i) {
            if (old->tagOfShape(shells[i])) continue;
            TopExp_Explorer x(shells[i], TopAbs_FACE);
            if (!x.More()) continue;
            const int k = fmap.FindIndex(x.Current());
            const TNode* of = k ? old->node(topo.faces[(size_t)k - 1]) : nullptr;
            if (of && of->parent && old->node(of->parent) && !old->node(of->parent)->shape.IsNull())
                shellKeepHint[i] = of->parent;
        }
    std::vector<int> shellTags = assign(shells, GM_CLASS_shell, old ? &old->shells : nullptr, &shellKeepHint);
    ShapeTagMap shellTagOf;
    std::vector<int> inShell((size_t)fmap.Extent() + 1, 0);  // by face index: the last shell listing it + 1
    std::vector<int> faceParent(faces.size(), 0);            // by face index - 1: the first shell listing it
    for (size_t i = 0; i < shells.size(); ++i) {
        shellTagOf.Bind(shells[i], shellTags[i]);
        index(shells[i], shellTags[i], nullptr);
        TNode& sn = node(shellTags[i], GM_CLASS_shell, shells[i]);
        for (TopExp_Explorer x(shells[i], TopAbs_FACE); x.More(); x.Next()) {
            int k = fmap.FindIndex(x.Current());
            if (!k) continue;
            int ft = topo.faces[(size_t)k - 1];
            if (inShell[(size_t)k] != (int)i + 1) {
                inShell[(size_t)k] = (int)i + 1;
                sn.children.push_back(ft);
                if (!faceParent[(size_t)k - 1]) faceParent[(size_t)k - 1] = sn.tag;
            }
        }
    }
    std::vector<int> voidShells;
    for (int i = 1; i <= freeShellMap.Extent(); ++i)
        if (const int* st = shellTagOf.Seek(freeShellMap(i))) voidShells.push_back(*st);
    if (!freeFaces.empty() || freeEdges || freeVerts) {
        // one shell holding what lies in no OCCT shell
        int keep = 0;
        if (old)
            for (int s : old->shells) {
                const TNode* n = old->node(s);
                if (n && n->shape.IsNull() && !claimed.count(s)) {
                    keep = s;
                    break;
                }
            }
        int loose = record(keep, GM_CLASS_shell, TopoDS_Shape(), 0);
        TNode& sn = node(loose, GM_CLASS_shell, TopoDS_Shape());
        for (int k : freeFaces) {
            int ft = topo.faces[(size_t)k - 1];
            sn.children.push_back(ft);
            if (!faceParent[(size_t)k - 1]) faceParent[(size_t)k - 1] = loose;
        }
        shellTags.push_back(loose);
        voidShells.push_back(loose);
    }
    topo.shells = shellTags;
    // the only shell, holding the body's faces in their order, lists them
    // through the body (TNode::bodyFaces)
    if (shellTags.size() == 1) {
        TNode& sn = work[shellTags.front()];
        if (sn.children == topo.faces) {
            sn.children = std::vector<int>();
            sn.bodyFaces = true;
        }
    }

    // A region that is not matched by its own shape takes the region its
    // first shell used to bound (a solid made void and back keeps its tag).
    auto regionOfShell = [&](int shellTag) -> int {
        if (!old) return 0;
        const TNode* on = old->node(shellTag);
        if (!on || !on->parent || claimed.count(on->parent)) return 0;
        if (!old->regions.empty() && on->parent == old->regions.front()) return 0;
        const TNode* rn = old->node(on->parent);
        return (rn && rn->cls == GM_CLASS_region) ? on->parent : 0;
    };

    // regions: the outer void first, then solids, then enclosed voids
    int voidKeep = (old && !old->regions.empty()) ? old->regions.front() : 0;
    if (voidKeep && claimed.count(voidKeep)) voidKeep = 0;
    const int voidRegion = record(voidKeep, GM_CLASS_region, TopoDS_Shape(), 0);
    topo.regions.push_back(voidRegion);
    node(voidRegion, GM_CLASS_region, TopoDS_Shape());
    std::vector<int> oldSolidRegions;
    if (old) oldSolidRegions.assign(old->regions.begin() + (old->regions.empty() ? 0 : 1), old->regions.end());
    std::vector<std::vector<int>> solidShells(solids.size());
    for (size_t i = 0; i < solids.size(); ++i)
        for (TopoDS_Iterator it(solids[i]); it.More(); it.Next())
            if (const int* st = shellTagOf.Seek(it.Value())) solidShells[i].push_back(*st);
    // (assign only matches same solids and history images; the fallback
    // below takes the region of the solid's first shell)
    std::vector<int> solidKeep(solids.size(), 0);
    if (old) {
        for (size_t i = 0; i < solids.size(); ++i) {
            const int t = old->tagOfShape(solids[i]);
            if (t && !claimed.count(t)) {
                solidKeep[i] = t;
                claimed.insert(t);
            }
        }
        if (!history.IsNull())
            for (size_t i = 0; i < solids.size(); ++i) {
                if (solidKeep[i]) continue;
                for (int t : oldSolidRegions) {
                    const TNode* n = old->node(t);
                    if (!n || n->shape.IsNull() || claimed.count(t)) continue;
                    for (const TopoDS_Shape& img : history->Modified(n->shape))
                        if (img.IsSame(solids[i])) {
                            solidKeep[i] = t;
                            break;
                        }
                    if (solidKeep[i]) {
                        claimed.insert(t);
                        break;
                    }
                }
            }
        for (size_t i = 0; i < solids.size(); ++i)
            if (!solidKeep[i] && !solidShells[i].empty()) {
                solidKeep[i] = regionOfShell(solidShells[i].front());
                if (solidKeep[i]) claimed.insert(solidKeep[i]);
            }
    }
    for (size_t i = 0; i < solids.size(); ++i) {
        const int rt = record(solidKeep[i], GM_CLASS_region, solids[i], 0);
        topo.regions.push_back(rt);
        index(solids[i], rt, nullptr);
        TNode& rn = node(rt, GM_CLASS_region, solids[i]);
        rn.children = solidShells[i];
        for (int st : solidShells[i]) work[st].parent = rt;
    }
    for (int s : voidShells) work[s].parent = voidRegion;
    if (solids.empty()) {
        work[voidRegion].children = voidShells;
        // each closed shell of a sheet encloses a void region of its own
        for (int st : voidShells) {
            TNode& sn = work[st];
            if (sn.shape.IsNull() || !BRep_Tool::IsClosed(sn.shape)) continue;
            const int keep = regionOfShell(st);
            if (keep) claimed.insert(keep);
            const int rt = record(keep, GM_CLASS_region, TopoDS_Shape(), 0);
            topo.regions.push_back(rt);
            TNode& rn = node(rt, GM_CLASS_region, TopoDS_Shape());
            rn.children = {st};
            work[st].parent = rt;
        }
    }

    // ---- attached geometry ----
    for (size_t i = 0; i < faces.size(); ++i) {
        const int ftag = topo.faces[i];
        const int geom = attachGeom(ftag, faces[i], true);
        if (const TNode* of = keptFace[i]) {
            // A face kept whole whose record comes out as it was keeps the
            // old record (its shape, loops and tag are the old ones).
            if (of->parent == faceParent[i] && of->geom == geom && of->face == ftag &&
                bareBut(*of, ftag, GM_CLASS_face, true))
                continue;
            TNode& n = node(ftag, GM_CLASS_face, faces[i]);
            n.children = of->children;
            n.face = ftag;
            n.parent = faceParent[i];
            n.geom = geom;
            continue;
        }
        TNode& n = work[ftag];
        n.parent = faceParent[i];
        n.geom = geom;
    }
    for (size_t i = 0; i < edges.size(); ++i) edgeNodes[i].geom = attachGeom(topo.edges[i], edges[i], false);
    // An edge whose node comes out as it was keeps the old one (as publish
    // would); the others go with the derived nodes.
    for (TNode& n : edgeNodes) {
        const TNode* on = old ? old->node(n.tag) : nullptr;
        if (on && *on == n) continue;
        work[n.tag] = std::move(n);
    }
    edgeNodes.clear();

    // ---- entities of the old topology that did not survive ----
    if (old) {
        old->nodes.forEach([&](int t, const NodePtr& n) {
            if (!claimed.count(t)) {
                erase(t);
                dead.push_back(t);
            }
            if (n->geom && !claimed.count(n->geom)) {
                const Entity* ge = find(n->geom);
                if (ge && ge->owner == t) erase(n->geom);
            }
        });
    }
    if (order && topo.type == GM_BODY_type_solid && topo.regions.size() == 2 && topo.shells.size() == 1)
        topo.walk = lists->order;
    publish();
}

// The derived nodes go into the new topology's map, which starts as the old
// one without the dead: unchanged nodes (and the loops and fins kept whole)
// stay shared with the old topology.
void Rebuild::publish() {
    if (old && !whole) carryBodyFigures(body, *old, topo, shape, dead, work);
    if (reuseIndex) topo.adoptShapeIndex(*old, [&](int t) { return indexKept.count(t) != 0; }, indexAdded);
    if (old) {
        topo.nodes = old->nodes;
        for (int t : dead) topo.nodes.erase(t);
    }
    for (auto& [t, n] : work) {
        const NodePtr* was = topo.nodes.find(t);
        if (was && **was == n) continue;
        topo.nodes.set(t, std::make_shared<const TNode>(std::move(n)));
    }
    work.clear();
}

}  // namespace

int BodyTopology::tagOfShape(const TopoDS_Shape& s) const {
    if (s.IsNull()) return 0;
    if (!indexed_) {
        for (const auto* list : {&vertices, &edges, &faces, &shells, &regions})
            for (int t : *list)
                if (const TNode* n = node(t); n && !n->shape.IsNull()) shapeIndex_.Bind(n->shape, t);
        indexed_ = true;
    }
    const int* t = shapeIndex_.Seek(s);
    return t ? *t : 0;
}

void BodyTopology::bindShape(const TopoDS_Shape& s, int tag) const {
    shapeIndex_.Bind(s, tag);
    indexed_ = true;
}

void BodyTopology::dropShapeIndex() const {
    shapeIndex_.Clear(Standard_True);
    indexed_ = false;
}

std::shared_ptr<const BodyTopology> rebuildTopology(int body, int partition, const TopoDS_Shape& shape,
                                                    const BodyTopology* old,
                                                    const Handle(BRepTools_History)& history) {
    auto topo = std::make_shared<BodyTopology>();
    topo->body = body;
    Rebuild r(body, partition, shape, old, history, *topo, false);
    r.takeIndex = true;
    const TopoDS_Shape& local = session().localResult;
    const bool fromLocal = !local.IsNull() && local.IsSame(shape);
    if (fromLocal) session().localResult.Nullify();
    r.mayBeIncremental = fromLocal && topologyRebuildMode() != 0;
    lastDerivedEdges().clear();
    r.run();
    lastIncremental() = r.wasIncremental;
    if (fromLocal) ++(r.wasIncremental ? topologyRebuildCounts().incremental : topologyRebuildCounts().whole);
    return topo;
}

int& topologyRebuildMode() {
    static int mode = compareSwitch("TARNBROOK_TOPOLOGY_REBUILD");
    return mode;
}

TopologyRebuildCounts& topologyRebuildCounts() {
    static TopologyRebuildCounts counts;
    return counts;
}

bool lastRebuildIncremental() { return lastIncremental(); }

const std::vector<int>& lastRebuildDerivedEdges() { return lastDerivedEdges(); }

bool derivedWhole(int body) {
    const Entity* be = find(body);
    if (!be || be->cls != GM_CLASS_body || !be->topo) return false;
    auto pit = session().partitions.find(be->partition);
    if (pit == session().partitions.end()) return false;
    // The derivation runs against the partition as it is and the partition
    // is put back afterwards (its table is shared, so the copy costs nothing).
    const Partition before = pit->second;
    const std::shared_ptr<const BodyTopology> now = be->topo;
    now->unpack();
    const TopoDS_Shape shape = be->shape;
    BodyTopology whole;
    whole.body = body;
    const Handle(BRepTools_History) noHistory;  // outlives r, which holds a reference to it
    Rebuild r(body, be->partition, shape, now.get(), noHistory, whole, true);
    r.run();
    session().partitions[before.tag] = before;
    if (whole.type != now->type || whole.regions != now->regions || whole.shells != now->shells ||
        whole.faces != now->faces || whole.loops != now->loops || whole.fins != now->fins ||
        whole.edges != now->edges || whole.vertices != now->vertices || whole.wireEdges != now->wireEdges ||
        whole.nodes.size() != now->nodes.size())
        return false;
    // The walk kept with the topology is the one the whole derivation makes.
    if (now->walk) {
        const ShapeWalk& a = *now->walk;
        if (!whole.walk) return false;
        const ShapeWalk& b = *whole.walk;
        auto sameShapes = [](const PSeq<TopoDS_Shape>& x, const PSeq<TopoDS_Shape>& y) {
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
                if (!i->IsEqual(*j)) return false;
            return true;
        };
        // A vertex is listed as the first edge met gives it; a rebuild from
        // the change keeps the vertex as it was listed before, which may be
        // the other way round. Nothing reads a listed vertex's orientation
        // (its look-ups go by the vertex itself), so vertices compare by
        // identity and place.
        auto sameVertices = [](const PSeq<TopoDS_Shape>& x, const PSeq<TopoDS_Shape>& y) {
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
                if (!i->IsSame(*j)) return false;
            return true;
        };
        if (!sameShapes(a.faces, b.faces) || !sameShapes(a.edges, b.edges) || !sameVertices(a.verts, b.verts) ||
            a.useStart != b.useStart || a.uses != b.uses || a.edgeStart != b.edgeStart || a.edgeTag != b.edgeTag ||
            a.ends != b.ends || a.vertStart != b.vertStart || a.vertTag != b.vertTag || a.loopStart != b.loopStart ||
            a.finStart != b.finStart)
            return false;
    }
    // The shape index answers for each sub-shape what a fresh one does, and
    // holds nothing else.
    (void)now->tagOfShape(shape);  // (builds the index when a mark brought the topology back without it)
    if (now->shapeIndexSize() != whole.shapeIndexSize()) return false;
    for (const auto* list : {&whole.vertices, &whole.edges, &whole.faces, &whole.shells, &whole.regions})
        for (int t : *list)
            if (const TNode* n = whole.node(t); n && !n->shape.IsNull() && now->indexedTag(n->shape) != t)
                return false;
    // A loop that is a piece of an OCCT wire gets a wire of its own, made
    // anew by each derivation: loops compare by the edges of their wires.
    auto sameWire = [](const TopoDS_Shape& a, const TopoDS_Shape& b) {
        if (a.IsEqual(b)) return true;
        if (a.IsNull() || b.IsNull() || a.ShapeType() != TopAbs_WIRE || b.ShapeType() != TopAbs_WIRE) return false;
        TopoDS_Iterator x(a), y(b);
        for (; x.More() && y.More(); x.Next(), y.Next())
            if (!x.Value().IsEqual(y.Value())) return false;
        return !x.More() && !y.More();
    };
    bool same = true;
    now->nodes.forEach([&](int t, const NodePtr& n) {
        const TNode* w = whole.node(t);
        if (!w) {
            same = false;
            return;
        }
        TNode a = *w;
        if (a.cls == GM_CLASS_loop && sameWire(a.shape, n->shape)) a.shape = n->shape;
        if (a != *n) same = false;
    });
    return same;
}

}  // namespace gmk
