// Lip faces, their topology and the lip attribute.
#include "plastic/LipFace.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "plastic/LipGeometry.h"

using namespace tb::frame;

namespace plastic {

// ---- reference counting ----

void JMLipTopolEntity::AddRef(JMLipTopolEntity* entity) {
    // A null entity is ignored, so constructors can add references to vertices or edges that were
    // not given.
    if (entity) ++entity->count_;
}

// Returns the references left, and 0 both for null and for an entity just deleted. A count of 0 or
// 1 deletes, so one Release also frees an entity nobody ever added a reference to; a count of 3
// becomes 2 and returns 2.
int JMLipTopolEntity::Release(JMLipTopolEntity* entity) {
    if (!entity) return 0;
    if (entity->count_ <= 1) {
        entity->count_ = 0;
        delete entity;
        return 0;
    }
    return --entity->count_;
}

// Stores a plain pointer and adds no reference: edges hold their vertices, not the reverse, which
// keeps the two from holding each other alive.
int JMLipVertex::AddEdge(JMLipEdge* edge) {
    if (edgeCount_ >= kLipMaxVertexEdges) return kLipImpossible;
    edges_[edgeCount_++] = edge;
    return 0;
}

JMLipEdge::JMLipEdge(int curve, const double interval[2], int sense, JMLipVertex* start, JMLipVertex* end)
    : sense_(sense), start_(start), end_(end) {
    // The edge takes its own copy of the curve, which its destructor deletes; the caller keeps the
    // one passed in.
    if (curve) pf::Copy(curve, &curve_);
    if (interval) {
        interval_[0] = interval[0];
        interval_[1] = interval[1];
    }
    // A fourth edge at a vertex is not recorded there; the edge itself stands.
    AddRef(start_);
    // A closed edge has the same vertex at both ends, so that vertex gains two references and two
    // edge slots; the destructor's two Release calls balance the references.
    if (start_) (void)start_->AddEdge(this);
    AddRef(end_);
    if (end_) (void)end_->AddEdge(this);
}

JMLipEdge::~JMLipEdge() {
    Release(start_);
    Release(end_);
    if (curve_) pf::Delete(curve_);
    curve_ = 0;
}

// Joins the edge's ring of coedges. The first coedge has no partner, the second pairs with it both
// ways, and a later one goes in right after the first: A and B, then C, gives A to C to B to A.
// The new coedge holds a reference to its edge but none to itself; the creator adds that.
JMLipCoedge::JMLipCoedge(JMLipEdge* edge, int sense) : edge_(edge), sense_(sense) {
    AddRef(edge_);
    if (!edge_) return;
    JMLipCoedge* first = edge_->FirstCoedge();
    if (!first) {
        edge_->SetFirstCoedge(this);
    } else if (!first->partner_) {
        first->partner_ = this;
        partner_ = first;
    } else {
        partner_ = first->partner_;
        first->partner_ = this;
    }
}

JMLipCoedge::~JMLipCoedge() {
    // Out of the edge's ring of coedges (a cycle through the partner links),
    // so a coedge left in another face never reaches a freed one.
    if (edge_) {
        if (partner_) {
            // Walks round to the coedge that points at this one and links it past. In a ring of
            // two, partner_ and p are the same, so the survivor gets null instead of pointing at
            // itself. The test against partner_ stops the walk if the ring never comes back here.
            JMLipCoedge* p = partner_;
            while (p->partner_ && p->partner_ != this && p->partner_ != partner_) p = p->partner_;
            if (p->partner_ == this) p->partner_ = partner_ == p ? nullptr : partner_;
        }
        if (edge_->FirstCoedge() == this) edge_->SetFirstCoedge(partner_);
    }
    // Must stay last, because it may delete the edge that the lines above still use.
    Release(edge_);
}

JMLipFace* JMLipCoedge::Face() const { return loop_ ? loop_->Face() : nullptr; }

JMLipLoop::JMLipLoop(JMLipFace* face, JMLipCoedge* first) : face_(face) { SetFirstCoedge(first); }

// Stamps this loop on each coedge reachable through Next, stopping at null for an open chain or at
// the start for a closed one. It walks forward only, so coedges ahead of the given one are not
// reached. Null empties the loop, which then releases nothing when it is destroyed.
void JMLipLoop::SetFirstCoedge(JMLipCoedge* coedge) {
    first_ = coedge;
    for (JMLipCoedge* c = first_; c;) {
        c->SetLoop(this);
        c = c->Next();
        if (c == first_) break;
    }
}

JMLipLoop::~JMLipLoop() {
    // Collected first: releasing a coedge may free it.
    std::vector<JMLipCoedge*> cycle;
    for (JMLipCoedge* c = first_; c;) {
        cycle.push_back(c);
        c = c->Next();
        if (c == first_) break;
    }
    // Gives back the one reference per coedge that JMLipFace::AddEdge took when it made it.
    for (JMLipCoedge* c : cycle) Release(c);
}

// ---- the face ----

JMLipFace::JMLipFace(const int* surface, int sense, double width, double height)
    : sense_(sense), width_(width), height_(height) {
    if (surface && *surface) {
        // A constructor cannot return the kernel's error, so it is kept on the face.
        if (int err = pf::Copy(*surface, &surface_)) SetError(err);
    }
}

JMLipFace::~JMLipFace() {
    if (surface_) pf::Delete(surface_);
    surface_ = 0;
    JMLipLoop* first = loops_;
    for (JMLipLoop* loop = loops_; loop;) {
        // The next loop is read before Release, which may free this one. The comparison with the
        // first loop ends the walk whether the list stops at null or closes on itself.
        JMLipLoop* next = loop->NextLoop();
        JMLipTopolEntity::Release(loop);
        loop = next == first ? nullptr : next;
    }
    loops_ = nullptr;
}

// The old surface goes first, so it is lost even when the new copy fails. A null or zero surface
// simply clears it, and the sense is stored in each case.
int JMLipFace::SetSurface(const int* surface, int sense) {
    if (surface_) pf::Delete(surface_);
    surface_ = 0;
    sense_ = sense;
    if (!surface || !*surface) return 0;
    if (int err = pf::Copy(*surface, &surface_)) {
        error_ = err;
        return err;
    }
    return 0;
}

void JMLipFace::SetBox(const double box[6]) {
    // The size is taken from the member: box is a parameter, so sizeof box would give only the
    // size of a pointer.
    std::memcpy(box_, box, sizeof box_);
    hasBox_ = 1;
}

void JMLipFace::GetBox(double box[6]) const { std::memcpy(box, box_, sizeof box_); }

int JMLipFace::NormalAt(const tagGPosition& position, tagGUnitVector* normal) {
    if (!normal) return kLipNullArgument;
    tagGPosition foot{};
    if (int err = JMProjectToSurf(position, surface_, &foot, normal, nullptr, nullptr, nullptr)) {
        error_ = err;
        return err;
    }
    // The projection yields the surface's normal; a zero sense means the face looks the other way,
    // so it is turned round.
    if (!sense_) *normal = NegateUnitVector(*normal);
    return 0;
}

// Accepts a null normal, unlike NormalAt, and writes the output even on failure, so callers have
// to test the returned code.
int JMLipFace::GetNormalAt(const tagGPosition& position, tagGUnitVector* normal) {
    tagGUnitVector n{};
    const int err = NormalAt(position, &n);
    if (normal) *normal = n;
    return err;
}

int JMLipFace::GetUntrimmedSheetBody(int* body) {
    if (!body) return kLipNullArgument;
    *body = 0;
    int copy = 0;
    // The sheet is built on a copy over the surface's full parameter box, so the face keeps its
    // own surface. The copy is deleted only on failure; on success it stays with the new body.
    int err = pf::Copy(surface_, &copy);
    GM_uvbox_t box{};
    if (!err) err = pf::SurfAskUvbox(copy, &box);
    if (!err) err = pf::SurfMakeSheetBody(copy, box, body);
    if (err) {
        if (copy) pf::Delete(copy);
        *body = 0;
        error_ = err;
    }
    return err;
}

// ---- the face's topology ----

template <class F>
JMLipCoedge* JMLipFace::FindCoedge(F match) const {
    // Visits the loops in list order and accepts a list ending in null or leading back to loops_.
    // The first coedge that satisfies match is returned.
    for (JMLipLoop* loop = loops_; loop; loop = loop->NextLoop() == loops_ ? nullptr : loop->NextLoop()) {
        JMLipCoedge* first = loop->FirstCoedge();
        for (JMLipCoedge* c = first; c;) {
            if (match(c)) return c;
            c = c->Next();
            if (c == first) break;
        }
    }
    return nullptr;
}

// Reuses a vertex of this face lying closer than kLipVertexMatch, so that edges meeting at a point
// share one vertex object, which AddEdge needs because it compares pointers. A new vertex comes
// back without a reference; an edge built on it adds one.
int JMLipFace::FindOrMakeVertex(const tagGPosition& position, JMLipVertex** vertex) const {
    if (!vertex) return kLipNullArgument;
    const auto near = [&](const JMLipVertex* v) {
        return v && VectorLength(VectorDifference(v->Position(), position)) < kLipVertexMatch;
    };
    JMLipVertex* found = nullptr;
    // Only the captured vertex matters here; returning true just ends the search at the first hit.
    FindCoedge([&](const JMLipCoedge* c) {
        if (near(c->StartVertex())) found = c->StartVertex();
        else if (near(c->EndVertex())) found = c->EndVertex();
        return found != nullptr;
    });
    *vertex = found ? found : new JMLipVertex(position);
    return 0;
}

JMLipCoedge* JMLipFace::FindCoedgeAtVertex(const JMLipVertex* vertex) const {
    return FindCoedge([&](const JMLipCoedge* c) { return c->StartVertex() == vertex || c->EndVertex() == vertex; });
}

JMLipCoedge* JMLipFace::FindCoedgeSharedWith(const JMLipFace* other) const {
    // Looks one partner link on, which for an edge with two coedges is the other one.
    return FindCoedge([&](const JMLipCoedge* c) { return c->Partner() && c->Partner()->Face() == other; });
}

// Adds a coedge for the edge and links it to coedges already at its two vertices, then starts,
// extends, closes or merges loops to suit. The edge must not be null. Vertices are matched by
// pointer, not by position.
int JMLipFace::AddEdge(JMLipEdge* edge) {
    JMLipVertex* v0 = edge->StartVertex();
    JMLipVertex* v1 = edge->EndVertex();
    JMLipCoedge* a = FindCoedgeAtVertex(v0);
    JMLipCoedge* b = FindCoedgeAtVertex(v1);
    // A closed edge whose vertex carries one coedge: its second coedge first,
    // in the same loop, the other way.
    if (v0 == v1 && a && a == b) {
        // The new coedge x runs against a, so its neighbours are swapped: what came before a comes
        // after x. With a alone in its loop, the links made below give the ring a, c, x, c2, in
        // which both edges are used once each way.
        JMLipCoedge* x = new JMLipCoedge(a->Edge(), a->Sense() ? 0 : 1);
        JMLipTopolEntity::AddRef(x);
        x->SetLoop(a->Loop());
        JMLipCoedge* before = a->Previous();
        JMLipCoedge* after = a->Next();
        x->SetNext(before);
        if (before) before->SetPrevious(x);
        x->SetPrevious(after);
        if (after) after->SetNext(x);
        b = x;
    }
    // Two closed neighbours mean the new edge is used twice, as a seam between two circles is: one
    // circle, the seam, the other circle, then the seam back.
    const bool closedA = a && a->StartVertex() == a->EndVertex();
    const bool closedB = b && b->StartVertex() == b->EndVertex();
    const bool bothClosed = closedA && closedB;

    int sense = 1;
    JMLipCoedge* previous = nullptr;
    JMLipCoedge* next = nullptr;
    // The direction follows the neighbours. If a ends at v0, the new coedge continues it forwards;
    // if a starts there, the new coedge runs backwards from v1 to v0 and precedes it. For a
    // running P to Q, an edge Q to R follows a, while an edge P to R is taken as R to P before a.
    // With no a, b decides in the same way at v1.
    if (a && a->EndVertex() == v0) {
        previous = a;
        next = b;
    } else if (a && a->StartVertex() == v0) {
        sense = 0;
        previous = b;
        next = a;
    } else if (b && b->StartVertex() == v1) {
        next = b;
    } else if (b && b->EndVertex() == v1) {
        sense = 0;
        previous = b;
    } else if (edge->FirstCoedge()) {
        // With no neighbour, the coedge runs opposite to the edge's existing first coedge. This
        // has to be read before the new coedge is made, since its constructor may register it as
        // the first.
        sense = edge->FirstCoedge()->Sense() ? 0 : 1;
    }
    JMLipCoedge* c = new JMLipCoedge(edge, sense);
    JMLipTopolEntity::AddRef(c);
    c->SetPrevious(previous);
    if (previous) previous->SetNext(c);
    c->SetNext(next);
    if (next) next->SetPrevious(c);
    JMLipCoedge* c2 = nullptr;
    if (bothClosed) {
        // The second pass along the seam has the opposite sense and closes the ring from next back
        // to previous.
        c2 = new JMLipCoedge(edge, sense ? 0 : 1);
        JMLipTopolEntity::AddRef(c2);
        c2->SetPrevious(next);
        if (next) next->SetNext(c2);
        c2->SetNext(previous);
        if (previous) previous->SetPrevious(c2);
    }

    if (!next && !previous) {
        // Nothing to join, so a new loop goes to the head of the list, with one reference held by
        // the face and released in its destructor.
        JMLipLoop* loop = new JMLipLoop(this, c);
        loop->SetNextLoop(loops_);
        loops_ = loop;
        JMLipTopolEntity::AddRef(loop);
    } else if (previous && !next) {
        c->SetLoop(previous->Loop());
    } else if (next && !previous) {
        // The new coedge comes before next, so it becomes the loop's first; otherwise the forward
        // walk from the old first would miss it in an open chain.
        next->Loop()->SetFirstCoedge(c);
    } else if (previous->Loop() == next->Loop()) {
        c->SetLoop(previous->Loop());
    } else {
        // The new coedge joins two loops, and previous's loop survives. Both pointers are taken
        // before the restamping below, which changes what next->Loop() returns.
        JMLipLoop* keep = previous->Loop();
        JMLipLoop* gone = next->Loop();
        // Looks like a no-op, but it walks the chain as now linked and moves the coedges of the
        // other loop over to this one. It works only after the next and previous links are set.
        keep->SetFirstCoedge(keep->FirstCoedge());
        if (loops_ == gone) {
            loops_ = gone->NextLoop();
        } else {
            for (JMLipLoop* l = loops_; l; l = l->NextLoop())
                if (l->NextLoop() == gone) {
                    l->SetNextLoop(gone->NextLoop());
                    break;
                }
        }
        gone->SetNextLoop(nullptr);
        // Emptied before the release, since its destructor would otherwise release coedges that
        // now belong to keep.
        gone->SetFirstCoedge(nullptr);
        JMLipTopolEntity::Release(gone);
        c->SetLoop(keep);
    }
    if (c2) c2->SetLoop(c->Loop());
    return 0;
}

// Hands out a copy of the edge's curve, which the caller must delete, with the edge's own
// interval. Only which equal to 1 is supported.
int JMGetCoedgeCurve(const JMLipCoedge* coedge, int* curve, double interval[2], int which) {
    if (!coedge || !curve || !interval || !coedge->Edge()) return kLipNullArgument;
    *curve = 0;
    if (which != 1) return kLipImpossible;
    const JMLipEdge* e = coedge->Edge();
    interval[0] = e->Interval()[0];
    interval[1] = e->Interval()[1];
    return pf::Copy(e->Curve(), curve);
}

int JMGetCoedgeEndPoints(const JMLipCoedge* coedge, tagGPosition* start, tagGPosition* end, int which) {
    if (!start || !end) return kLipNullArgument;
    int curve = 0;
    double range[2] = {0, 0};
    if (int err = JMGetCoedgeCurve(coedge, &curve, range, which)) return err;
    // Start and end follow the coedge, not the curve. With interval 0 to 2 and equal senses, start
    // is at 0 and end at 2; with differing senses, start is at 2 and end at 0.
    const bool along = coedge->Edge()->Sense() == coedge->Sense();
    int err = pf::CurveEval(curve, range[along ? 0 : 1], start);
    if (!err) err = pf::CurveEval(curve, range[along ? 1 : 0], end);
    // Reached whether or not the evaluations succeeded, so the temporary copy is always deleted.
    pf::Delete(curve);
    return err;
}

// Measures both ends of the coedge against the face's surface, not its trimmed area, and returns
// the nearer one. Equal distances give the start.
int JMNearerSegmentEnd(const JMLipCoedge* coedge, const JMLipFace* face, tagGPosition* position) {
    if (!coedge || !face || !position || !face->Surface()) return kLipNullArgument;
    tagGPosition ends[2] = {};
    if (int err = JMGetCoedgeEndPoints(coedge, &ends[0], &ends[1], 1)) return err;
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.bound_1 = GM_RANGE_bound_none;
    double distance[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        int result = 0;
        GM_range_t range{};
        if (int err = pf::GeomRangeVector(face->Surface(), pf::KernelVector(ends[i]), options, &result, &range))
            return err;
        if (result != GM_RESULT_range_found) return kLipImpossible;
        distance[i] = range.distance;
    }
    *position = distance[1] < distance[0] ? ends[1] : ends[0];
    return GM_ERR_OK;
}

int JMGetModelFinCurve(const JMLipFace* face, const JMLipCoedge* coedge, int* curve, double interval[2]) {
    if (!face || !coedge || !coedge->Edge() || !curve || !interval) return kLipNullArgument;
    *curve = 0;
    std::vector<int> fins;
    if (int err = pf::EdgeAskFins(coedge->Edge()->ModelEdge(), fins)) return err;
    for (int fin : fins) {
        int f = 0;
        // A fin whose face cannot be read is skipped like one on another face; the search goes on
        // instead of failing.
        if (pf::FinAskFace(fin, &f) || f != face->ModelFace()) continue;
        if (int err = pf::FinAskCurve(fin, curve)) return err;
        GM_interval_t whole{};
        if (int err = pf::CurveAskInterval(*curve, &whole)) return err;
        const tagGPosition p0 = coedge->Edge()->StartVertex()->Position();
        const tagGPosition p1 = coedge->Edge()->EndVertex()->Position();
        double t0 = 0, t1 = 0;
        // Passes the address of x, so the position is read as consecutive coordinates.
        if (int err = JMParametrizeVector(*curve, &p0.x, &t0)) return err;
        if (int err = JMParametrizeVector(*curve, &p1.x, &t1)) return err;
        // Equal parameters mean both ends fall on one point of the curve, as on a closed edge, so
        // the whole interval is used. Otherwise the bounds are put in rising order: 5 and 2 give 2
        // to 5.
        if (std::fabs(t1 - t0) < kLipParameterMatch) {
            interval[0] = whole.value[0];
            interval[1] = whole.value[1];
        } else {
            interval[0] = std::fmin(t0, t1);
            interval[1] = std::fmax(t0, t1);
        }
        return 0;
    }
    return kLipImpossible;
}

// ---- the lip attribute ----

int JMSetLipAttribute(int entity, int matched, int token, int scope) {
    const int attdef = pf::GetAttdef(pf::Attdef::Lip);
    if (!attdef) return kLipImpossible;
    int attrib = 0;
    if (int err = pf::AttribCreateEmpty(entity, attdef, &attrib)) return err;
    // The order is the storage layout: field 0 is matched, 1 is token, 2 is scope. The readers
    // below use the same indices, so change them together.
    const int fields[3] = {matched, token, scope};
    for (int i = 0; i < 3; ++i)
        if (int err = pf::AttribSetInts(attrib, i, {fields[i]})) return err;
    return 0;
}

// An entity without lip attributes gives success with a zero count and a null array. Otherwise the
// array is a kernel memory block that passes to the caller.
int JMAskLipAttributes(int entity, int* count, int** attributes) {
    if (!count || !attributes) return kLipNullArgument;
    *count = 0;
    *attributes = nullptr;
    const int attdef = pf::GetAttdef(pf::Attdef::Lip);
    if (!attdef) return kLipImpossible;
    std::vector<int> found;
    if (int err = pf::EntityAskAttribs(entity, attdef, found)) return err;
    if (found.empty()) return 0;
    void* block = nullptr;
    if (int err = pf::MemoryAlloc(found.size() * sizeof(int), &block)) return err;
    std::memcpy(block, found.data(), found.size() * sizeof(int));
    *attributes = static_cast<int*>(block);
    *count = static_cast<int>(found.size());
    return 0;
}

// A missing definition or a failed query also counts as 0, so 0 does not prove that the part has
// none.
int JMCountPartLipAttributes(int part) {
    const int attdef = pf::GetAttdef(pf::Attdef::Lip);
    std::vector<int> found;
    if (!attdef || pf::PartAskAllAttribs(part, attdef, found)) return 0;
    return static_cast<int>(found.size());
}

int JMReadLipAttribute(int attribute, int* matched, int* token, int* scope) {
    if (!matched || !token || !scope) return kLipNullArgument;
    int values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        std::vector<int> v;
        if (int err = pf::AttribAskInts(attribute, i, v)) return err;
        // Each field must hold exactly one integer. The outputs are written only after all three
        // fields have passed, so a failure leaves them untouched.
        if (v.size() != 1) return kLipImpossible;
        values[i] = v[0];
    }
    *matched = values[0];
    *token = values[1];
    *scope = values[2] == kLipScopeTool ? kLipScopeTool : kLipScopePart;
    return 0;
}

// Reads matched and token from the first lip attribute and leaves the scope out. False covers both
// errors and no attribute at all, and the outputs then keep their old values.
bool JMReadFirstLipAttribute(int entity, int* matched, int* token, int* attribute) {
    if (!matched || !token || !attribute) return false;
    const int attdef = pf::GetAttdef(pf::Attdef::Lip);
    int attrib = 0;
    if (!attdef || pf::EntityAskFirstAttrib(entity, attdef, &attrib) || !attrib) return false;
    std::vector<int> m, t;
    if (pf::AttribAskInts(attrib, 0, m) || m.size() != 1) return false;
    if (pf::AttribAskInts(attrib, 1, t) || t.size() != 1) return false;
    *matched = m[0];
    *token = t[0];
    *attribute = attrib;
    return true;
}

}  // namespace plastic
