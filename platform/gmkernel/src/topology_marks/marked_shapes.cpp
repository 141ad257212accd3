// The long lists of shapes of body versions that only rollback marks hold,
// kept empty.
//
// A part regenerated feature by feature keeps a mark per feature, and each
// mark holds the body as it was then. The faces the versions share are the
// same OCCT objects, but each version's shell is an object of its own whose
// list names every face of the body, and a face that gains a loop at each
// feature (the top face of a pocketed block) is a new object listing every
// loop: kept whole, these lists cost the part's size times the number of
// features. The versions' lists differ by a few members each, so stored as
// runs shared between versions (shared_runs.h) they cost what changed.
//
// - setBodyShape() notes the shells, and the faces of many loops, of the
//   version it replaces that the new version does not hold.
// - Making a mark empties each noted shape that no body of any partition
//   holds live, its list kept as shared runs. The shape object stays: the
//   marks' records, the versions' nodes and any remembered check keep naming
//   it, and nothing reads it while it is empty: only a body's live shape is
//   worked on, and a version comes back to life only by going to a mark.
// - Going to a mark fills the shapes of the partition's bodies again: the
//   same object, the same members (object, place and orientation) in the
//   same order, and the shape's flags as they were.
// - An emptied shape nothing else holds any more is let go.
// - Whether a noted shape is live is answered without walking the live
//   bodies down to their faces: a shell by a walk down to the shells, a
//   face by the face objects each live version of a body's topology holds,
//   counted once per version and carried from the version a change replaced
//   by the face records the change touched (HeldFaces below).
// - An emptied list is packed against the list of the shape of its kind
//   emptied last, whose runs it mostly goes on as. Its members are read once
//   through OCCT's iterator and kept as pointers to that list's copies of
//   them (a member it lacks is copied), and the objects of that list's
//   members a little ahead of the reading are asked for before they are met.
#include "marked_shapes.h"

#include "compare_switch.h"
#include "shared_runs.h"

#include <TopoDS_Builder.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_TShape.hxx>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace gmk {

namespace {

// Shorter lists are left alone: emptying them saves little.
constexpr int kLongList = 16;
// How many emptied shapes each mark looks at to let go of.
constexpr std::size_t kSweptPerMark = 64;

struct MemberTraits {
    // About one member in 32 ends a run: a version's change stores its run
    // anew (a shell's run of faces, a face's run of loops), and the lists
    // are a few thousand long at most.
    static constexpr std::uint32_t runEnd = 31u;
    static std::uint32_t mix(const TopoDS_Shape& s) {
        std::uint64_t x = reinterpret_cast<std::uintptr_t>(s.TShape().get()) ^ (std::uint64_t)s.Orientation();
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return static_cast<std::uint32_t>(x);
    }
    static bool same(const TopoDS_Shape& a, const TopoDS_Shape& b) { return a.IsEqual(b); }
};

using MemberRuns = SharedRuns<TopoDS_Shape, MemberTraits>;

struct Emptied {
    Handle(TopoDS_TShape) shape;
    MemberRuns::List members;             // as the shape stores them, in order
    std::vector<TopoDS_Shape> wholeCopy;  // mode 2: the list as it was, to check the refill
};

// The face objects one version of a body's topology holds, each with the
// number of its face records that name it. Made from the version's records
// (its node map, never changed once the version is made) and carried to the
// version a change makes from the records the two differ in, so a mark asks
// a face's liveness of each live body in one look-up. Keyed by the version,
// which the entry watches without holding it: a version gone, or one a mark
// brought back, is counted again from its records.
struct HeldFaces {
    std::weak_ptr<const BodyTopology> version;
    std::unordered_map<const TopoDS_TShape*, std::pair<Handle(TopoDS_TShape), int>> count;

    void add(const TopoDS_Shape& face, int by) {
        auto& [object, n] = count[face.TShape().get()];
        if (object.IsNull()) object = face.TShape();
        n += by;
        if (n == 0) count.erase(face.TShape().get());
    }
    bool holds(const TopoDS_TShape* t) const { return count.count(t) != 0; }
};

struct Store {
    MemberRuns runs;
    std::unordered_map<const BodyTopology*, HeldFaces> held;  // by version
    std::vector<Handle(TopoDS_TShape)> noted;                  // replaced since the last mark
    std::unordered_map<const TopoDS_TShape*, Emptied> emptied;  // by shape object
    std::size_t notedSweepAt = 256;
    // the lists of the shell and of the face emptied last: the next shape of
    // the kind mostly goes on as their runs (SharedRuns::pack with a like)
    MemberRuns::List lastShell, lastFace;
    std::vector<const TopoDS_TShape*> order;  // the emptied shapes, for the sweep
    std::size_t cursor = 0;                   // where the sweep goes on
    // the members of the shape being emptied, each where a copy of it is
    // held: in the list of the shape of its kind emptied last, or, for the
    // few that list lacks, in copies (room made before: never moved)
    std::vector<const TopoDS_Shape*> reading;
    std::vector<TopoDS_Shape> readCopies;
};

// The members of a shape being emptied as the list packing reads them.
struct MemberView {
    const std::vector<const TopoDS_Shape*>& at;
    std::size_t size() const { return at.size(); }
    const TopoDS_Shape& operator[](std::size_t i) const { return *at[i]; }
};

// Goes through a packed list (the shape of the kind emptied last) beside the
// reading of a list much like it, telling for each member read where the
// packed list holds the same member, so that the member need not be copied:
// a copy raises the count of the member's object, and its end lowers it, at
// each member of a list of thousands whose objects lie apart in memory. The
// packed list's next member is tried first, then the few after it (members
// the list read has dropped). Where the member is found changes the cost
// only: whatever is found is the same member (object, place, orientation).
// The objects of the packed list's members a little further on are asked
// for ahead of the reading (a hint: the reading raises each member's count,
// and each such read out of memory would wait for its own).
class SameMembers {
public:
    explicit SameMembers(const MemberRuns::List& like) : runs_(like.runs) {
        for (std::size_t k = 0; k < kAhead; ++k) readAhead();
    }

    // The packed list's copy of m, or null (call once per member read).
    const TopoDS_Shape* find(const TopoDS_Shape& m) {
        readAhead();
        std::size_t run = run_, at = at_;
        for (int skipped = 0; skipped <= kDropped; ++skipped) {
            while (run < runs_.size() && at >= runs_[run]->values.size()) {
                ++run;
                at = 0;
            }
            if (run >= runs_.size()) return nullptr;
            const TopoDS_Shape& v = runs_[run]->values[at++];
            if (v.IsEqual(m)) {
                run_ = run;
                at_ = at;
                return &v;
            }
        }
        return nullptr;
    }

private:
    static constexpr int kDropped = 4;         // members dropped in a row, looked past
    static constexpr std::size_t kAhead = 16;  // members whose objects are asked for ahead

    void readAhead() {
        while (aheadRun_ < runs_.size() && aheadAt_ >= runs_[aheadRun_]->values.size()) {
            ++aheadRun_;
            aheadAt_ = 0;
        }
        if (aheadRun_ < runs_.size()) __builtin_prefetch(runs_[aheadRun_]->values[aheadAt_++].TShape().get());
    }

    const std::vector<std::shared_ptr<const MemberRuns::Run>>& runs_;
    std::size_t run_ = 0, at_ = 0;
    std::size_t aheadRun_ = 0, aheadAt_ = 0;
};

Store& store() {
    static Store s;
    return s;
}

// The record of an emptied shape, or null. A shape with members is not
// emptied: only those without are looked up.
Emptied* emptiedRecord(const TopoDS_Shape& sh) {
    if (sh.TShape()->NbChildren() > 0) return nullptr;
    auto& emptied = store().emptied;
    auto it = emptied.find(sh.TShape().get());
    return it == emptied.end() ? nullptr : &it->second;
}

// The shape with the object, in place and forward: the form in which the
// object's own list is read and written.
TopoDS_Shape carrierOf(const Handle(TopoDS_TShape)& t) {
    TopoDS_Shape c;
    c.TShape(t);
    c.Orientation(TopAbs_FORWARD);
    return c;
}

// The flags of a shape object, to put back after its list changed.
struct Flags {
    bool free, locked, modified, checked, orientable, closed, infinite, convex;

    explicit Flags(const TopoDS_TShape& t)
        : free(t.Free()), locked(t.Locked()), modified(t.Modified()), checked(t.Checked()),
          orientable(t.Orientable()), closed(t.Closed()), infinite(t.Infinite()), convex(t.Convex()) {}

    bool operator==(const Flags& o) const {
        return free == o.free && locked == o.locked && modified == o.modified && checked == o.checked &&
               orientable == o.orientable && closed == o.closed && infinite == o.infinite && convex == o.convex;
    }

    void restore(TopoDS_TShape& t) const {
        t.Modified(modified);  // (setting it clears the checked flag: checked after)
        t.Checked(checked);
        t.Free(free);
        t.Locked(locked);
        t.Orientable(orientable);
        t.Closed(closed);
        t.Infinite(infinite);
        t.Convex(convex);
    }
};

bool holdsList(TopAbs_ShapeEnum type) {
    return type == TopAbs_COMPOUND || type == TopAbs_COMPSOLID || type == TopAbs_SOLID || type == TopAbs_SHELL;
}

// Calls f with every shell and face of a body's shape (and the compounds
// and solids above them), down to the faces; an emptied shape's members are
// read from its stored list.
template <class F>
void eachDownToFaces(const TopoDS_Shape& s, F& f) {
    if (s.IsNull()) return;
    const TopAbs_ShapeEnum type = s.ShapeType();
    if (type != TopAbs_FACE && !holdsList(type)) return;
    f(s);
    if (type == TopAbs_FACE) return;
    if (const Emptied* e = emptiedRecord(s))
        MemberRuns::forEach(e->members, [&](const TopoDS_Shape& m) { eachDownToFaces(m, f); });
    else
        for (TopoDS_Iterator m(s, false, false); m.More(); m.Next()) eachDownToFaces(m.Value(), f);
}

// Calls f with every shell of a body's shape and every compound and solid
// above them, not going into the shells.
template <class F>
void eachDownToShells(const TopoDS_Shape& s, F& f) {
    if (s.IsNull() || !holdsList(s.ShapeType())) return;
    f(s);
    if (s.ShapeType() == TopAbs_SHELL) return;
    if (const Emptied* e = emptiedRecord(s))
        MemberRuns::forEach(e->members, [&](const TopoDS_Shape& m) { eachDownToShells(m, f); });
    else
        for (TopoDS_Iterator m(s, false, false); m.More(); m.Next()) eachDownToShells(m.Value(), f);
}

bool isFaceRecord(const NodePtr* n) {
    return n && *n && (*n)->cls == GM_CLASS_face && !(*n)->shape.IsNull();
}

// The face objects a live version holds: the entry kept for it, or one
// counted now from its records.
const HeldFaces& heldFacesOf(const std::shared_ptr<const BodyTopology>& version) {
    auto& held = store().held;
    auto it = held.find(version.get());
    if (it != held.end() && it->second.version.lock() == version) return it->second;
    HeldFaces h;
    h.version = version;
    version->nodes.forEach([&](int, const NodePtr& n) {
        if (isFaceRecord(&n)) h.add(n->shape, 1);
    });
    return held.insert_or_assign(version.get(), std::move(h)).first->second;
}

void refill(Emptied& e) {
    TopoDS_Shape c = carrierOf(e.shape);
    const Flags was(*e.shape);
    e.shape->Free(true);
    e.shape->Locked(false);
    TopoDS_Builder b;
    MemberRuns::forEach(e.members, [&](const TopoDS_Shape& m) { b.Add(c, m); });
    was.restore(*e.shape);
    ++markedShapeCounts().refilled;
    if (markedShapesMode() == 2) {
        bool same = (std::size_t)c.NbChildren() == e.wholeCopy.size();
        std::size_t i = 0;
        for (TopoDS_Iterator it(c, false, false); same && it.More(); it.Next(), ++i)
            same = it.Value().IsEqual(e.wholeCopy[i]);
        if (!same) {
            ++markedShapeCounts().mismatches;
            std::fprintf(stderr, "gmk: a refilled shape's list of %zu members differs from the list it had\n",
                         e.wholeCopy.size());
        }
    }
}

// Empties the shape whose members, in their order, are given: each is the
// first of the list when it is taken out, so no member is searched for. The
// object's flags stay as they were; checked (mode 2), the shape must be left
// with no member and its flags.
void empty(Emptied& e, const MemberView& members) {
    TopoDS_TShape& t = *e.shape;
    TopoDS_Shape c = carrierOf(e.shape);
    const Flags was(t);
    t.Free(true);
    t.Locked(false);
    TopoDS_Builder b;
    // (each member's object is read as it goes out, and the objects lie
    // apart in memory: those a few places on are asked for ahead)
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + kAhead < members.size() && !members[i + kAhead].IsNull())
            __builtin_prefetch(members[i + kAhead].TShape().get());
        b.Remove(c, members[i]);
    }
    was.restore(t);
    ++markedShapeCounts().emptied;
    if (markedShapesMode() == 2 && (t.NbChildren() != 0 || !(Flags(t) == was))) {
        ++markedShapeCounts().mismatches;
        std::fprintf(stderr, "gmk: an emptied shape keeps %d members or lost its flags\n", t.NbChildren());
    }
}

}  // namespace

void noteReplacedShapes(const std::shared_ptr<const BodyTopology>& oldVersion, const TopoDS_Shape& newShape,
                        const std::shared_ptr<const BodyTopology>& nowVersion) {
    Store& s = store();
    const BodyTopology& old = *oldVersion;
    const BodyTopology& now = *nowVersion;
    // The face records the change touched: the faces of the old version it
    // dropped or changed, and those of the new one it made or changed.
    std::vector<TopoDS_Shape> dropped, made;
    old.nodes.diff(now.nodes, [&](int, const NodePtr* mine, const NodePtr* theirs) {
        const bool was = isFaceRecord(mine), is = isFaceRecord(theirs);
        if (was && is && (*theirs)->shape.TShape() == (*mine)->shape.TShape()) return;
        if (was) dropped.push_back((*mine)->shape);
        if (is) made.push_back((*theirs)->shape);
    });
    // the count of the old version's face objects, carried to the new one
    if (auto it = s.held.find(&old); it != s.held.end()) {
        HeldFaces h = std::move(it->second);
        s.held.erase(it);
        if (h.version.lock() == oldVersion) {
            for (const TopoDS_Shape& f : dropped) h.add(f, -1);
            for (const TopoDS_Shape& f : made) h.add(f, 1);
            h.version = nowVersion;
            s.held.insert_or_assign(&now, std::move(h));
        }
    }
    // A shape given back from elsewhere is whole before it is live. The old
    // version's faces are whole (it was live), so only the shells and the
    // faces the change made can be emptied ones.
    if (!s.emptied.empty()) {
        std::vector<Handle(TopoDS_TShape)> back;
        auto f = [&](const TopoDS_Shape& sh) {
            if (emptiedRecord(sh)) back.push_back(sh.TShape());
        };
        eachDownToShells(newShape, f);
        for (const TopoDS_Shape& m : made) f(m);
        if (markedShapesMode() == 2) {
            std::vector<Handle(TopoDS_TShape)> walked;
            auto w = [&](const TopoDS_Shape& sh) {
                if (emptiedRecord(sh)) walked.push_back(sh.TShape());
            };
            eachDownToFaces(newShape, w);
            const auto byObject = [](const Handle(TopoDS_TShape)& a, const Handle(TopoDS_TShape)& b) {
                return a.get() < b.get();
            };
            const auto same = [](const Handle(TopoDS_TShape)& a, const Handle(TopoDS_TShape)& b) {
                return a.get() == b.get();
            };
            std::sort(back.begin(), back.end(), byObject);
            back.erase(std::unique(back.begin(), back.end(), same), back.end());
            std::sort(walked.begin(), walked.end(), byObject);
            walked.erase(std::unique(walked.begin(), walked.end(), same), walked.end());
            if (back.size() != walked.size() || !std::equal(back.begin(), back.end(), walked.begin(), same)) {
                ++markedShapeCounts().mismatches;
                std::fprintf(stderr,
                             "gmk: the emptied shapes a new body shape holds differ from those its walk finds "
                             "(%zu, %zu)\n",
                             back.size(), walked.size());
                back = walked;
            }
        }
        for (const auto& t : back) {
            auto it = s.emptied.find(t.get());
            if (it == s.emptied.end()) continue;  // (met twice)
            refill(it->second);
            s.emptied.erase(it);
        }
    }
    if (markedShapesMode() == 0) return;
    const auto note = [&](const TopoDS_Shape& sh) {
        if (!sh.IsNull() && sh.NbChildren() >= kLongList) s.noted.push_back(sh.TShape());
    };
    // the old shells the new shape does not hold
    std::unordered_set<const TopoDS_TShape*> newShells;
    for (TopoDS_Iterator it(newShape, false, false); it.More(); it.Next())
        if (it.Value().ShapeType() == TopAbs_SHELL) newShells.insert(it.Value().TShape().get());
    if (!newShape.IsNull() && newShape.ShapeType() == TopAbs_SHELL) newShells.insert(newShape.TShape().get());
    for (int shell : old.shells)
        if (const TNode* n = old.node(shell))
            if (!n->shape.IsNull() && !newShells.count(n->shape.TShape().get())) {
                bool kept = false;
                for (int other : now.shells)
                    if (const TNode* m = now.node(other)) kept = kept || m->shape.TShape() == n->shape.TShape();
                if (!kept) note(n->shape);
            }
    // the faces whose node changed and whose object the new node does not hold
    for (const TopoDS_Shape& f : dropped) note(f);
    if (s.noted.size() >= s.notedSweepAt) {
        std::vector<Handle(TopoDS_TShape)> still;
        for (auto& t : s.noted)
            if (t->GetRefCount() > 1) still.push_back(t);
        s.noted.swap(still);
        s.notedSweepAt = 2 * s.noted.size() + 256;
    }
}

void emptyMarkedShapes() {
    Store& s = store();
    // The shapes only this store still holds go, with the members their runs
    // keep alive (the faces of versions whose marks are gone): a slice of the
    // store at each mark, so that a mark's cost does not grow with the
    // versions kept, and all of it over the next marks.
    for (std::size_t k = 0; k < kSweptPerMark && !s.order.empty(); ++k) {
        if (s.cursor >= s.order.size()) s.cursor = 0;
        auto it = s.emptied.find(s.order[s.cursor]);
        if (it == s.emptied.end() || it->second.shape->GetRefCount() == 1) {
            if (it != s.emptied.end()) s.emptied.erase(it);
            s.order[s.cursor] = s.order.back();
            s.order.pop_back();
        } else {
            ++s.cursor;
        }
    }
    if (s.noted.empty()) return;
    std::vector<Handle(TopoDS_TShape)> noted;
    noted.swap(s.noted);
    if (markedShapesMode() == 0) return;
    // the candidates: held by something besides this list, not emptied yet
    std::vector<Handle(TopoDS_TShape)> candidates;
    std::unordered_set<const TopoDS_TShape*> seen;
    for (const auto& t : noted)
        if (t->GetRefCount() > 1 && !s.emptied.count(t.get()) && seen.insert(t.get()).second) candidates.push_back(t);
    noted.clear();
    if (candidates.empty()) return;
    // What a body of any partition holds live stays whole: its compounds,
    // solids and shells found by a walk down to the shells, its faces by the
    // face objects its topology holds (a body without one is walked whole).
    // Checked (mode 2), the answer is compared with a walk of every live
    // body down to its faces, and a shape either calls live stays whole.
    std::vector<char> live(candidates.size(), 0);
    std::unordered_map<const TopoDS_TShape*, std::size_t> at;
    for (std::size_t i = 0; i < candidates.size(); ++i) at.emplace(candidates[i].get(), i);
    auto mark = [&](std::vector<char>& to) {
        return [&at, out = &to](const TopoDS_Shape& sh) {
            auto it = at.find(sh.TShape().get());
            if (it != at.end()) (*out)[it->second] = 1;
        };
    };
    auto liveHere = mark(live);
    bool faces = false;
    for (const auto& t : candidates) faces = faces || t->ShapeType() == TopAbs_FACE;
    std::unordered_set<const BodyTopology*> versions;
    for (const auto& [tag, p] : session().partitions) {
        (void)tag;
        for (int b : p.bodies) {
            const EntityPtr* r = p.entities.find(b);
            if (!r || !*r) continue;
            if (!(*r)->topo) {
                eachDownToFaces((*r)->shape, liveHere);
                continue;
            }
            versions.insert((*r)->topo.get());
            eachDownToShells((*r)->shape, liveHere);
            if (!faces) continue;
            const HeldFaces& h = heldFacesOf((*r)->topo);
            for (std::size_t i = 0; i < candidates.size(); ++i)
                if (!live[i] && h.holds(candidates[i].get())) live[i] = 1;
        }
    }
    // (the counts of versions no longer live go: a mark brings a version back
    // counted anew)
    for (auto it = s.held.begin(); it != s.held.end();)
        it = versions.count(it->first) ? std::next(it) : s.held.erase(it);
    if (markedShapesMode() == 2) {
        std::vector<char> walked(candidates.size(), 0);
        auto liveWalked = mark(walked);
        for (const auto& [tag, p] : session().partitions) {
            (void)tag;
            for (int b : p.bodies)
                if (const EntityPtr* r = p.entities.find(b))
                    if (*r) eachDownToFaces((*r)->shape, liveWalked);
        }
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (live[i] != walked[i]) {
                ++markedShapeCounts().mismatches;
                std::fprintf(stderr, "gmk: a marked shape's liveness (%d) differs from the walk's (%d)\n", live[i],
                             walked[i]);
                live[i] = 1;
            }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (live[i]) candidates[i].Nullify();
    for (const Handle(TopoDS_TShape)& t : candidates) {
        if (t.IsNull()) continue;
        const TopoDS_TShape* key = t.get();
        Emptied e;
        e.shape = t;
        // (the members as the shape stores them: its own place and
        // orientation, as an iterator of it forward and in place gives them)
        const std::size_t n = (std::size_t)t->NbChildren();
        std::vector<const TopoDS_Shape*>& members = s.reading;
        std::vector<TopoDS_Shape>& copies = s.readCopies;
        members.clear();
        copies.clear();
        members.reserve(n);
        copies.reserve(n);
        MemberRuns::List& like = t->ShapeType() == TopAbs_FACE ? s.lastFace : s.lastShell;
        SameMembers same(like);
        for (TopoDS_Iterator m(carrierOf(t), false, false); m.More(); m.Next()) {
            const TopoDS_Shape* held = same.find(m.Value());
            if (!held) {
                copies.push_back(m.Value());
                held = &copies.back();
            }
            members.push_back(held);
            if (markedShapesMode() == 2) e.wholeCopy.push_back(m.Value());
        }
        const MemberView view{members};
        if (markedShapesMode() == 2) {
            bool whole = view.size() == e.wholeCopy.size();
            for (std::size_t i = 0; whole && i < view.size(); ++i) whole = view[i].IsEqual(e.wholeCopy[i]);
            if (!whole) {
                ++markedShapeCounts().mismatches;
                std::fprintf(stderr, "gmk: the members kept of a shape being emptied differ from its list (%zu)\n",
                             e.wholeCopy.size());
            }
        }
        e.members = s.runs.pack(view, like);
        // recorded before the list changes, so that a shortage of memory
        // leaves the shape whole
        s.order.push_back(key);
        Emptied& kept = s.emptied.emplace(key, std::move(e)).first->second;
        empty(kept, view);
        members.clear();
        copies.clear();
        like = kept.members;
    }
}

void refillShapes(const Partition& p) {
    Store& s = store();
    if (s.emptied.empty()) return;
    // Filled from the top down: a filled shape's members are read from the
    // shape itself.
    for (int b : p.bodies) {
        const EntityPtr* r = p.entities.find(b);
        if (!r || !*r) continue;
        std::vector<TopoDS_Shape> todo{(*r)->shape};
        while (!todo.empty()) {
            const TopoDS_Shape sh = todo.back();
            todo.pop_back();
            if (sh.IsNull()) continue;
            const TopAbs_ShapeEnum type = sh.ShapeType();
            if (type != TopAbs_FACE && !holdsList(type)) continue;
            if (Emptied* e = emptiedRecord(sh)) {
                refill(*e);
                s.emptied.erase(sh.TShape().get());
            }
            if (type != TopAbs_FACE)
                for (TopoDS_Iterator m(sh, false, false); m.More(); m.Next()) todo.push_back(m.Value());
        }
    }
}

int emptiedShapesOf(const Entity& body) {
    int n = 0;
    auto count = [&](const TopoDS_Shape& sh) { n += emptiedRecord(sh) ? 1 : 0; };
    eachDownToFaces(body.shape, count);
    return n;
}

int emptiedShapesHeld() { return (int)store().emptied.size(); }

int& markedShapesMode() {
    static int mode = compareSwitch("TARNBROOK_MARKED_SHAPES");
    return mode;
}

MarkedShapeCounts& markedShapeCounts() {
    static MarkedShapeCounts counts;
    return counts;
}

}  // namespace gmk
