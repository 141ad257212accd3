// The entity table, partitions and the accessors of the kernel layer.
#include "kcore.h"

#include "loop_edit.h"
#include "gmkernel/gm_trace.h"

#include "topology.h"
#include "topology_pack.h"
#include "marked_shapes.h"

#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopoDS.hxx>

#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace gmk {

// Keeps a session's entities as shared records under integer tags, and looks up, copies, moves and
// erases them. A tag leads through the moved tags and the tag runs to a partition's table, with
// the session's own table as the fallback. Reading goes through find, while changes to an existing
// record go through mut, which replaces a shared record by a copy and marks its partition changed.
// A body's shape change first derives the new topology from the old one, then retires the old one,
// and last writes the result into the body's record.
Session& session() {
    static Session s;
    return s;
}

// ---- tags and records ---------------------------------------------------------

int newTag() { return session().nextTag++; }

// Notes that a tag just handed out belongs to a partition's table.
static void noteHome(int tag, int partition) {
    // A run is the first tag of a stretch and its partition, so an entry is added only when the
    // partition changes. Tags are handed out in rising order, which keeps the runs sorted for the
    // binary search in homeOf. Tags 5 and 6 made in partition 1 and tag 9 in partition 2 give
    // (5,1) and (9,2).
    auto& runs = session().tagRuns;
    if (runs.empty() || runs.back().second != partition) runs.emplace_back(tag, partition);
}

// The partition whose table a tag was made in or moved to; 0 when none
// (session-wide entities are looked up in the session's own table).
static int homeOf(int tag) {
    Session& s = session();
    // A moved tag is looked up first, because the runs still name the partition it was made in.
    if (!s.movedTags.empty()) {
        auto m = s.movedTags.find(tag);
        if (m != s.movedTags.end()) return m->second;
    }
    const auto& runs = s.tagRuns;
    if (runs.empty() || tag < runs.front().first) return 0;
    if (tag >= runs.back().first) return runs.back().second;
    // This finds the first run that starts after the tag, and the run before it covers the tag.
    // The two returns above ensure that both runs exist. With runs (5,1) and (9,2), tag 6 stops at
    // (9,2) and steps back to partition 1.
    auto it = std::upper_bound(runs.begin(), runs.end(), tag,
                               [](int t, const std::pair<int, int>& run) { return t < run.first; });
    return std::prev(it)->second;
}

// Partition 0 selects the session's own table; a partition that no longer exists gives nullptr, so
// callers must check.
static EntityTable* tableOf(int partition) {
    Session& s = session();
    if (partition == 0) return &s.global;
    auto it = s.partitions.find(partition);
    return it == s.partitions.end() ? nullptr : &it->second.entities;
}

// The table holding a tag's record and its partition (0: the session's
// own table), or nullptr when no table holds it.
static EntityTable* holderOf(int tag, int* partition) {
    Session& s = session();
    *partition = 0;
    if (tag <= 0 || tag >= s.nextTag) return nullptr;
    // The home is only a candidate: a session-wide or erased tag can fall inside a partition's run
    // as well. The table is therefore asked, and on a miss the session's own table is tried.
    if (const int p = homeOf(tag)) {
        EntityTable* t = tableOf(p);
        if (t && t->contains(tag)) {
            *partition = p;
            return t;
        }
    }
    return s.global.contains(tag) ? &s.global : nullptr;
}

// Finds the record the way holderOf does, but hands back the table's pointer to it, so a caller
// can take a share in the record as erase does.
static const EntityPtr* recordOf(int tag) {
    Session& s = session();
    if (tag <= 0 || tag >= s.nextTag) return nullptr;
    if (const int p = homeOf(tag))
        if (EntityTable* t = tableOf(p))
            if (const EntityPtr* r = t->find(tag)) return r;
    return s.global.find(tag);
}

// Gives 0 both for a tag without a record and for a session-wide entity, so 0 alone does not tell
// the two apart.
int partitionOf(int tag) {
    const Entity* e = find(tag);
    if (!e) return 0;
    if (e->cls == GM_CLASS_partition) return e->tag;
    return e->partition;
}

const Entity* find(int tag) {
    const EntityPtr* p = recordOf(tag);
    return p ? p->get() : nullptr;
}

static void touchPartition(int partition) {
    // Partition 0 is the session's own table, which has no changed flag to set.
    if (partition <= 0) return;
    Session& s = session();
    auto it = s.partitions.find(partition);
    if (it != s.partitions.end()) it->second.changed = true;
}

static void touch(int tag) {
    int partition = 0;
    if (holderOf(tag, &partition)) touchPartition(partition);
}

// Copy on write: when something else also holds the record, the table gets a fresh copy and the
// other holders keep the old contents. A pointer taken from find before this call may therefore
// show the old record and should be fetched again. The partition is marked changed even if the
// caller then writes nothing.
Entity* mut(int tag) {
    int partition = 0;
    EntityTable* t = holderOf(tag, &partition);
    EntityPtr* p = t ? t->slot(tag) : nullptr;
    if (!p) return nullptr;
    touchPartition(partition);
    if (p->use_count() > 1) *p = std::make_shared<Entity>(**p);
    return const_cast<Entity*>(p->get());
}

static int makePartition() {
    Session& s = session();
    int tag = newTag();
    Partition& part = s.partitions[tag];
    part.tag = tag;
    auto e = std::make_shared<Entity>();
    e->tag = tag;
    e->cls = GM_CLASS_partition;
    e->partition = tag;
    // A partition's own record lives in the session's table and no run is noted for it, so lookups
    // of its tag reach it through the fallback to that table.
    s.global.set(tag, e);
    return tag;
}

int createPartition() { return makePartition(); }

Partition* currentPartition() {
    Session& s = session();
    // The current partition is made on first use, and again when the one named by current has been
    // removed from the map.
    if (s.current == 0 || !s.partitions.count(s.current)) s.current = makePartition();
    return &s.partitions[s.current];
}

// Attribute definitions and marks go to the session's own table with partition 0; for other
// classes partition 0 means the current partition. The returned record is new, so the caller fills
// it in directly, without mut.
Entity* create(int cls, int partition) {
    Session& s = session();
    if (partition == 0 && cls != GM_CLASS_attdef && cls != GM_CLASS_pmark) partition = currentPartition()->tag;
    bool global = (cls == GM_CLASS_attdef || cls == GM_CLASS_pmark);
    EntityTable* t = global ? &s.global : tableOf(partition);
    // An unknown partition is refused before a tag is taken, so the failure uses up no number.
    if (!t) return nullptr;
    int tag = newTag();
    auto e = std::make_shared<Entity>();
    e->tag = tag;
    e->cls = cls;
    e->partition = global ? 0 : partition;
    t->set(tag, e);
    if (!global) {
        noteHome(tag, partition);
        touchPartition(partition);
    }
    return const_cast<Entity*>(e.get());
}

// Takes out the first match and keeps the order of the rest; a tag that is not listed changes
// nothing.
static void removeFromList(std::vector<int>& v, int tag) {
    auto it = std::find(v.begin(), v.end(), tag);
    if (it != v.end()) v.erase(it);
}

static void dropRecord(int tag) {
    int partition = 0;
    if (EntityTable* t = holderOf(tag, &partition)) {
        // The index entry is removed while the record still holds the attribute's data, because
        // unindexAttrib needs that data and the erase below gives it up.
        if (const EntityPtr* r = t->find(tag); r && (*r)->cls == GM_CLASS_attrib && (*r)->attrib)
            unindexAttrib(partition, tag, *(*r)->attrib);
        t->erase(tag);
        touchPartition(partition);
    }
}

// Erases an entity's attributes (the records only; the owner's list is left
// to the caller).
static void dropAttribs(const Entity& e) {
    for (int a : e.attribs) dropRecord(a);
}

// Removes an entity together with what hangs on it, depending on its class. Owners' lists are
// corrected through mut, which gives nullptr when the owner is already gone. An unknown tag is
// ignored, so erasing something twice does no harm.
void erase(int tag) {
    const Entity* e = find(tag);
    if (!e) return;
    EntityPtr keep = *recordOf(tag);  // keeps the record alive while we work
    // As keep is a second holder, a mut of this same tag during the work writes to a copy, and the
    // lists walked through rec stay unchanged.
    const Entity& rec = *keep;
    switch (rec.cls) {
    case GM_CLASS_attrib: {
        if (Entity* owner = mut(rec.owner)) removeFromList(owner->attribs, tag);
        dropRecord(tag);
        return;
    }
    case GM_CLASS_body: {
        if (rec.topo) {
            rec.topo->nodes.forEach([](int t, const NodePtr& n) {
                // The attributes are dropped before the node's record, since their tags are read
                // from that record.
                if (const Entity* te = find(t)) dropAttribs(*te);
                dropRecord(t);
                if (n->geom) {
                    const Entity* ge = find(n->geom);
                    if (ge && ge->owner == t) {  // detached geometry lives on
                        dropAttribs(*ge);
                        dropRecord(n->geom);
                    }
                }
            });
        }
        auto it = session().partitions.find(rec.partition);
        if (it != session().partitions.end()) removeFromList(it->second.bodies, tag);
        for (int g : rec.members) erase(g);  // geometry added to the part
        releaseGroups(tag);
        break;
    }
    case GM_CLASS_partition:
        return;  // partitions go through their own deletion
    case GM_CLASS_group:
        if (rec.owner)
            if (Entity* owner = mut(rec.owner)) removeFromList(owner->groups, tag);
        break;
    case GM_CLASS_vertex:
        for (int g : rec.members) erase(g);  // its point entity
        break;
    default:
        // Geometry without an owner is listed in its partition's geoms by newCurve and its
        // siblings, so it has to come off that list here.
        if (rec.owner == 0 && rec.partition) {
            auto it = session().partitions.find(rec.partition);
            if (it != session().partitions.end()) it->second.geoms.remove(tag);
        }
        break;
    }
    // The classes that leave the switch by break share this ending: attributes first, then the
    // record itself.
    dropAttribs(rec);
    dropRecord(tag);
}

// ---- moving bodies between partitions ---------------------------------------

// The tags of an entity and of its attributes and added geometry.
static void collectWithAttribs(int tag, std::vector<int>& out) {
    const Entity* e = find(tag);
    if (!e) return;
    out.push_back(tag);
    // Attribute tags are added without looking for their records, so the list can name records
    // kept in another partition; moveBody deals with those. Members are followed recursively,
    // which brings in their attributes too.
    for (int a : e->attribs) out.push_back(a);
    for (int m : e->members) collectWithAttribs(m, out);
}

// Moves a body's records, with its nodes, owned geometry, groups and attributes, to another table
// under unchanged tags. All tags are gathered before the first record moves, because b and the
// lists read through it belong to records that the loop erases from the source.
void moveBody(int body, int partition) {
    Session& s = session();
    const Entity* b = find(body);
    if (!b || b->partition == partition) return;
    const int from = b->partition;
    std::vector<int> tags;
    collectWithAttribs(body, tags);
    for (int g : b->groups) collectWithAttribs(g, tags);
    if (b->topo) {
        b->topo->nodes.forEach([&](int t, const NodePtr& n) {
            collectWithAttribs(t, tags);
            const Entity* ge = n->geom ? find(n->geom) : nullptr;
            // Geometry moves with a node only if it names that node as its owner; detached
            // geometry stays where it is.
            if (ge && ge->owner == t) collectWithAttribs(n->geom, tags);
        });
    }
    EntityTable* source = tableOf(from);
    EntityTable* target = tableOf(partition);
    // Both tables are checked before the loop, so an unknown target leaves the body whole in its
    // old partition.
    if (!source || !target) return;
    for (int t : tags) {
        const EntityPtr* rec = source->find(t);
        if (!rec) {
            // An attribute of the body whose record lives in another
            // partition (a combine hands attributes to their new owner and
            // leaves the records where they were): the index of the
            // partition the body goes to lists it, as the one it leaves did.
            const Entity* elsewhere = find(t);
            if (elsewhere && elsewhere->cls == GM_CLASS_attrib && elsewhere->attrib) {
                unindexAttrib(from, t, *elsewhere->attrib);
                indexAttrib(partition, t, *elsewhere->attrib);
            }
            continue;
        }
        // The move works on a copy, so other holders of the old record still see it with its old
        // partition.
        auto moved = std::make_shared<Entity>(**rec);
        moved->partition = partition;
        // This must come before the erase, while the tag still resolves to the source table.
        touch(t);  // the source changes
        if (moved->cls == GM_CLASS_attrib && moved->attrib) {
            unindexAttrib(from, t, *moved->attrib);
            indexAttrib(partition, t, *moved->attrib);
        }
        source->erase(t);
        target->set(t, std::move(moved));
        // The new home is noted before the second touch; until then the tag still resolves to the
        // source, which no longer holds it, and the target would not be marked changed.
        s.movedTags[t] = partition;
        touch(t);  // and the target
    }
    auto src = s.partitions.find(from);
    if (src != s.partitions.end()) removeFromList(src->second.bodies, body);
    s.partitions[partition].bodies.push_back(body);
}

// Brings the moved tags into line with what a partition's table holds now. If tag 12 moved from
// partition 1 to 2 and partition 1 holds it again, its home becomes 1. A later call for partition
// 2, should that table have lost the tag, leaves home 1 alone.
void resyncMovedTags(int partition) {
    Session& s = session();
    EntityTable* restored = tableOf(partition);
    if (!restored) return;
    for (auto& [t, home] : s.movedTags) {
        if (restored->contains(t)) {
            home = partition;
            continue;
        }
        // A tag whose home is elsewhere is not affected by this partition lacking it.
        if (home != partition) continue;
        // gone from this partition: another partition may still hold it
        for (auto& [tag, part] : s.partitions) {
            if (part.entities.contains(t)) {
                home = tag;
                break;
            }
        }
    }
}

int classOf(int tag) {
    const Entity* e = find(tag);
    return e ? e->cls : 0;
}

// ---- geometry entities ------------------------------------------------------------

int classOfCurve(const Handle(Geom_Curve)& c) {
    if (c.IsNull()) return 0;
    if (c->IsKind(STANDARD_TYPE(Geom_Line))) return GM_CLASS_line;
    if (c->IsKind(STANDARD_TYPE(Geom_Circle))) return GM_CLASS_circle;
    if (c->IsKind(STANDARD_TYPE(Geom_Ellipse))) return GM_CLASS_ellipse;
    if (c->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || c->IsKind(STANDARD_TYPE(Geom_BezierCurve)))
        return GM_CLASS_bcurve;
    // A trimmed curve has a class of its own and is not reduced to its basis curve, unlike the
    // trimmed surfaces below.
    if (c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) return GM_CLASS_trcurve;
    if (c->IsKind(STANDARD_TYPE(Geom_OffsetCurve))) return GM_CLASS_ocurve;
    return GM_CLASS_curve_other;
}

int classOfSurface(const Handle(Geom_Surface)& s0) {
    if (s0.IsNull()) return 0;
    Handle(Geom_Surface) s = s0;
    // Trimming is peeled off until a basis surface is reached, so a trimmed plane is classed as a
    // plane. Only the local handle moves; the caller's surface stays trimmed.
    while (s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
    if (s->IsKind(STANDARD_TYPE(Geom_Plane))) return GM_CLASS_plane;
    if (s->IsKind(STANDARD_TYPE(Geom_CylindricalSurface))) return GM_CLASS_cyl;
    if (s->IsKind(STANDARD_TYPE(Geom_ConicalSurface))) return GM_CLASS_cone;
    if (s->IsKind(STANDARD_TYPE(Geom_SphericalSurface))) return GM_CLASS_sphere;
    if (s->IsKind(STANDARD_TYPE(Geom_ToroidalSurface))) return GM_CLASS_torus;
    if (s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) || s->IsKind(STANDARD_TYPE(Geom_BezierSurface)))
        return GM_CLASS_bsurf;
    if (s->IsKind(STANDARD_TYPE(Geom_OffsetSurface))) return GM_CLASS_offset;
    if (s->IsKind(STANDARD_TYPE(Geom_SurfaceOfLinearExtrusion))) return GM_CLASS_swept;
    if (s->IsKind(STANDARD_TYPE(Geom_SurfaceOfRevolution))) return GM_CLASS_spun;
    return GM_CLASS_surf_other;
}

static bool isCurveClass(int cls) { return GM_CLASS_is_curve(cls); }
static bool isSurfaceClass(int cls) { return GM_CLASS_is_surface(cls); }

int newCurve(const Handle(Geom_Curve)& c, int partition) {
    // A null curve is refused before create, so no entity without geometry is left behind.
    if (c.IsNull()) return 0;
    Entity* e = create(classOfCurve(c), partition);
    if (!e) return 0;
    e->curve = c;
    int tag = e->tag;
    // The partition is taken from the record, not from the parameter, because create turns 0 into
    // the current partition.
    session().partitions[e->partition].geoms.add(tag);
    return tag;
}

int newSurface(const Handle(Geom_Surface)& s, int partition) {
    if (s.IsNull()) return 0;
    Entity* e = create(classOfSurface(s), partition);
    if (!e) return 0;
    e->surface = s;
    int tag = e->tag;
    session().partitions[e->partition].geoms.add(tag);
    return tag;
}

int newPoint(const gp_Pnt& p, int partition) {
    Entity* e = create(GM_CLASS_point, partition);
    if (!e) return 0;
    e->point = p;
    int tag = e->tag;
    session().partitions[e->partition].geoms.add(tag);
    return tag;
}

int newTransf(const gp_Trsf& t, int partition) {
    Entity* e = create(GM_CLASS_transf, partition);
    if (!e) return 0;
    // The transformation is held through a shared pointer to const, so copies of the record share
    // one object, and changing it means putting a new one in place.
    e->trsf = std::make_shared<const gp_Trsf>(t);
    int tag = e->tag;
    session().partitions[e->partition].geoms.add(tag);
    return tag;
}

// Accepts a curve, an edge or a fin. A fin has no curve of its own here: its node leads to its
// edge's node, and the search goes on from there.
int curveOf(int tag, Handle(Geom_Curve)& out) {
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls == GM_CLASS_edge || e->cls == GM_CLASS_fin) {
        const TNode* n = nodeOf(tag);
        if (!n) return GM_ERR_bad_tag;
        if (e->cls == GM_CLASS_fin) n = nodeOf(n->edge);
        if (!n) return GM_ERR_bad_tag;
        const Entity* g = n->geom ? find(n->geom) : nullptr;
        if (!g || g->owner != n->tag) {  // detached: the edge's own OCCT curve
            out = edgeCurve(n->shape);
            return out.IsNull() ? GM_ERR_wrong_class : GM_ERR_OK;
        }
        e = g;
    }
    // The class alone is not enough, as a record of a curve class may hold a null handle.
    if (!isCurveClass(e->cls) || e->curve.IsNull()) return GM_ERR_wrong_class;
    out = e->curve;
    return GM_ERR_OK;
}

// Works like curveOf for a surface or a face, without the extra step that a fin needs.
int surfaceOf(int tag, Handle(Geom_Surface)& out) {
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls == GM_CLASS_face) {
        const TNode* n = nodeOf(tag);
        if (!n) return GM_ERR_bad_tag;
        const Entity* g = n->geom ? find(n->geom) : nullptr;
        if (!g || g->owner != n->tag) {  // detached: the face's own OCCT surface
            out = faceSurface(n->shape);
            return out.IsNull() ? GM_ERR_wrong_class : GM_ERR_OK;
        }
        e = g;
    }
    if (!isSurfaceClass(e->cls) || e->surface.IsNull()) return GM_ERR_wrong_class;
    out = e->surface;
    return GM_ERR_OK;
}

int pointOf(int tag, gp_Pnt& out) {
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls == GM_CLASS_point) {
        out = e->point;
        return GM_ERR_OK;
    }
    if (e->cls == GM_CLASS_vertex) {
        const TNode* n = nodeOf(tag);
        if (!n) return GM_ERR_bad_tag;
        // A vertex's position is read from its OCCT shape, not from its point entity.
        out = BRep_Tool::Pnt(TopoDS::Vertex(n->shape));
        return GM_ERR_OK;
    }
    return GM_ERR_wrong_class;
}

int transfOf(int tag, gp_Trsf& out) {
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_transf || !e->trsf) return GM_ERR_wrong_class;
    out = *e->trsf;
    return GM_ERR_OK;
}

// ---- bodies and their topology ------------------------------------------------

int newBody(const TopoDS_Shape& shape, int partition) {
    Entity* e = create(GM_CLASS_body, partition);
    if (!e) return 0;
    int tag = e->tag;
    int part = e->partition;
    e->shape = shape;
    e->identifier = session().nextIdentifier++;
    session().partitions[part].bodies.push_back(tag);
    // With no old topology and a null history there is nothing to derive from, so the topology
    // comes from the shape alone.
    auto topo = rebuildTopology(tag, part, shape, nullptr, Handle(BRepTools_History)());
    // The record is fetched again after the rebuild instead of using e, since the rebuild works on
    // the entity tables and mut returns the record they hold now.
    Entity* b = mut(tag);
    b->topo = topo;
    b->bodyType = topo->type;
    return tag;
}

namespace {

// The version of a body that a change replaced keeps its walk while it is
// the last one replaced of its body and among the last few so kept: the part
// a feature regenerates from, which going to the mark taken before the
// feature makes live again, is then rebuilt from the feature's change rather
// than from its whole shape. A walk describes its version's shape, which
// never changes (a mark's emptied shapes are filled again, the very objects,
// before the version is live), so keeping it longer only costs its memory;
// dropping it at any time is always sound (the whole derivation runs).
constexpr size_t kKeptWalks = 8;
// The reference is weak, so being listed here does not keep a replaced version in memory.
struct KeptWalk {
    int body = 0;
    std::weak_ptr<const BodyTopology> version;
};
// One list serves all bodies and is ordered oldest first, because new entries are appended.
std::vector<KeptWalk>& keptWalks() {
    static std::vector<KeptWalk> kept;
    return kept;
}

// Drops the walk of a version that still exists, unless it is the one its body's record points to
// now. An expired version needs nothing.
void dropWalkUnlessLive(const KeptWalk& k) {
    const std::shared_ptr<const BodyTopology> v = k.version.lock();
    if (!v) return;
    const Entity* e = find(k.body);
    if (e && e->topo == v) return;
    v->dropWalk();
}

// Keeps at most one entry per body and kKeptWalks entries in all. Rebuild mode 0 keeps none and
// drops the walk at once.
void keepWalkOfReplaced(int body, const std::shared_ptr<const BodyTopology>& old) {
    if (topologyRebuildMode() == 0) {
        old->dropWalk();
        return;
    }
    std::vector<KeptWalk>& kept = keptWalks();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->body != body) continue;
        // If the listed version is the very one being replaced again, its walk stays and the entry
        // just moves to the end of the list.
        if (it->version.lock() != old) dropWalkUnlessLive(*it);
        kept.erase(it);
        break;
    }
    // With eight other bodies listed, a ninth pushes out the front entry, the one least recently
    // replaced.
    if (kept.size() >= kKeptWalks) {
        dropWalkUnlessLive(kept.front());
        kept.erase(kept.begin());
    }
    kept.push_back({body, old});
}

}  // namespace

// Gives a body a new shape and the topology derived for it. The checks come first, so a refused
// call changes nothing. The body's record keeps the old shape and topology until both have been
// handled, and is written last.
int setBodyShape(int body, const TopoDS_Shape& shape, const Handle(BRepTools_History)& history) {
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    // a body waiting for detached curves or points changes only when its
    // loop replacement completes (loop_edit.cpp clears the record first)
    if (e->loopEdit) return GM_ERR_body_pending;
    std::shared_ptr<const BodyTopology> old = e->topo;  // keeps the old topology alive
    // The old topology is read directly from the record, past topologyOf, so it has to be unpacked
    // here before the rebuild uses it.
    if (old) old->unpack();
    int part = e->partition;
    auto topo = rebuildTopology(body, part, shape, old.get(), history);
    if (old) {
        old->dropShapeIndex();  // rebuilt on demand should a mark bring it back
        noteReplacedShapes(old, shape, topo);  // its shell and long faces emptied at the next mark
        keepWalkOfReplaced(body, old);
        retireTopology(old);  // packed at the next mark unless it is live again
    }
    // From here on b is the record to use, since mut may have copied it and e would then point to
    // the old one.
    Entity* b = mut(body);
    b->shape = shape;
    b->topo = topo;
    b->bodyType = topo->type;
    // Rebuild mode 2 compares a topology derived from the change with the whole derivation. A
    // difference is counted and printed, but the derived topology stays in place and the call
    // still succeeds.
    if (lastRebuildIncremental() && topologyRebuildMode() == 2 && !derivedWhole(body)) {
        ++topologyRebuildCounts().mismatches;
        std::fprintf(stderr, "gmk: the topology of body %d derived from the change differs from the whole derivation\n",
                     body);
    }
    return GM_ERR_OK;
}

int shapeOf(int tag, TopoDS_Shape& out) {
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls == GM_CLASS_body) {
        out = e->shape;
        return GM_ERR_OK;
    }
    // Tags that are neither a body nor a topology node, such as free curves, end here with
    // GM_ERR_wrong_class.
    const TNode* n = nodeOf(tag);
    if (!n) return GM_ERR_wrong_class;
    out = n->shape;
    return GM_ERR_OK;
}

int tagOf(int body, const TopoDS_Shape& sub) {
    const BodyTopology* t = topologyOf(body);
    if (!t || sub.IsNull()) return 0;
    return t->tagOfShape(sub);
}

int bodyOf(int tag) {
    const Entity* e = find(tag);
    if (!e) return 0;
    if (e->cls == GM_CLASS_body) return tag;
    switch (e->cls) {
    case GM_CLASS_vertex: case GM_CLASS_edge: case GM_CLASS_loop: case GM_CLASS_face:
    case GM_CLASS_shell: case GM_CLASS_fin: case GM_CLASS_region:
        return e->owner;
    default:
        // Owned geometry is followed upwards: a surface leads to its face, and the face to its
        // body. Free geometry, and classes such as groups and attributes, give 0.
        if (e->owner && (isCurveClass(e->cls) || isSurfaceClass(e->cls))) return bodyOf(e->owner);
        return 0;
    }
}

int takeTopologyIdentifier(int body) {
    const Entity* e = find(body);
    if (!e || e->cls != GM_CLASS_body) return 0;
    // The number before the increment is returned: if the body holds 7, the caller gets 7 and 8 is
    // stored. Going through mut also marks the partition changed.
    return mut(body)->nextIdentifier++;
}

// The pointer is borrowed from the body's record. setBodyShape replaces the topology, so fetch it
// again after a change instead of keeping it.
const BodyTopology* topologyOf(int body) {
    const Entity* e = find(body);
    if (!e || e->cls != GM_CLASS_body) return nullptr;
    if (e->topo) e->topo->unpack();  // (a version a mark brought back)
    return e->topo.get();
}

// A node's owner is its body, and that body's topology is searched for the tag. An entity whose
// owner is not a body gives nullptr. When topo is passed it is filled as soon as the topology is
// found, even if the node then is not.
const TNode* nodeOf(int tag, const BodyTopology** topo) {
    const Entity* e = find(tag);
    if (!e) return nullptr;
    const BodyTopology* t = topologyOf(e->owner);
    if (!t) return nullptr;
    if (topo) *topo = t;
    return t->node(tag);
}

}  // namespace gmk

// ---- memory ---------------------------------------------------------------------

extern "C" int GM_MEMORY_alloc(size_t nbytes, void** pointer) {
    // Zero bytes are requested as one, because malloc(0) may return null and that would be
    // reported as a failure.
    if (!pointer) return GM_ERR_bad_argument;
    *pointer = std::malloc(nbytes ? nbytes : 1);
    return *pointer ? GM_ERR_OK : GM_ERR_general;
}

// A null pointer is accepted, as std::free ignores it.
extern "C" int GM_MEMORY_free(void* pointer) {
    std::free(pointer);
    return GM_ERR_OK;
}
