// Whole-body figures carried from one version of a body to the next.
#include "body_figures.h"
#include "compare_switch.h"

#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gmk {

namespace {

constexpr int kBoxKinds = 2;  // BodyBox::enclosing, BodyBox::exact

struct BoxFigure {
    bool known = false;
    Bnd_Box box;
};

// A box of the version before and the union of the boxes of the faces the
// rebuild removed, until the new version's box is asked.
struct BoxChange {
    bool based = false;
    Bnd_Box base;
    Bnd_Box removed;
};

// The sums of the faces' volume and area figures, once asked.
struct AmountFigure {
    bool known = false;       // asked of this version
    bool closedForm = false;  // every face has closed-form figures (else no sums)
    ExactSum volume, area;
};

// The sums of the version before and the faces the rebuild removed and
// made, until the new version's sums are asked.
struct AmountChange {
    bool based = false;
    ExactSum volume, area;
    TopoDS_Shape removedFaces, addedFaces;  // compounds; null for none
};

}  // namespace

struct BodyFigures {
    TopoDS_Shape shape;  // the body shape the figures are of
    BoxFigure boxes[kBoxKinds];
    BoxChange change[kBoxKinds];
    TopoDS_Shape addedFaces;  // a compound of the faces the rebuild made; null for none
    AmountFigure amounts;
    AmountChange amountChange;
};

namespace {

// How each kind of box is measured from faces (the callers' own functions),
// known once a box of that kind was asked.
FacesUnion& unionOf(int kind) {
    static FacesUnion of[kBoxKinds] = {nullptr, nullptr};
    return of[kind];
}

// Whether a body's version carries figures: one solid of one shell whose
// children are exactly the topology's faces (each met once), no wire edges.
bool carries(const BodyTopology& t, const TopoDS_Shape& s) {
    if (t.type != GM_BODY_type_solid || t.regions.size() != 2 || t.shells.size() != 1 || !t.wireEdges.empty())
        return false;
    if (s.IsNull() || s.ShapeType() != TopAbs_SOLID || s.NbChildren() != 1) return false;
    const TopoDS_Shape shell = TopoDS_Iterator(s).Value();
    return shell.ShapeType() == TopAbs_SHELL && !t.faces.empty() && shell.NbChildren() == (int)t.faces.size();
}

// The figures of a body's live version, made empty for a shape they were
// not measured on; null when the version carries none.
BodyFigures* figuresOf(const Entity& e) {
    const BodyTopology& t = *e.topo;
    if (!carries(t, e.shape)) return nullptr;
    if (!t.figures || !t.figures->shape.IsEqual(e.shape)) {
        t.figures = std::make_shared<BodyFigures>();
        t.figures->shape = e.shape;
    }
    return t.figures.get();
}

// A box's six extremes without its widening, and the widening.
struct Extremes {
    double lo[3], hi[3], gap;
};

Extremes extremesOf(const Bnd_Box& b) {
    Bnd_Box bare = b;
    Extremes x{};
    x.gap = bare.GetGap();
    bare.SetGap(0.0);
    bare.Get(x.lo[0], x.lo[1], x.lo[2], x.hi[0], x.hi[1], x.hi[2]);
    return x;
}

// The union of base without the removed boxes and with the added ones,
// when it follows from the three: for each extreme (and the widening) the
// removed boxes do not reach base's, or the added ones reach it too. Then
// the union is base joined with added. False when it must be measured.
bool joined(const Bnd_Box& base, const Bnd_Box& removed, const Bnd_Box& added, Bnd_Box& out) {
    if (base.IsVoid() || base.IsOpen() || removed.IsOpen() || added.IsOpen()) return false;
    if (!removed.IsVoid()) {
        const Extremes b = extremesOf(base), r = extremesOf(removed);
        const bool hasAdded = !added.IsVoid();
        const Extremes a = hasAdded ? extremesOf(added) : b;
        for (int i = 0; i < 3; ++i) {
            if (r.lo[i] <= b.lo[i] && !(hasAdded && a.lo[i] <= b.lo[i])) return false;
            if (r.hi[i] >= b.hi[i] && !(hasAdded && a.hi[i] >= b.hi[i])) return false;
        }
        if (r.gap >= b.gap && !(hasAdded && a.gap >= b.gap)) return false;
    }
    out = base;
    out.Add(added);
    return true;
}

bool sameBox(const Bnd_Box& a, const Bnd_Box& b) {
    if (a.IsVoid() || b.IsVoid()) return a.IsVoid() == b.IsVoid();
    if (a.IsOpen() || b.IsOpen()) return false;
    const Extremes x = extremesOf(a), y = extremesOf(b);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

void reportMismatch(const char* what, int body) {
    ++bodyFiguresCounts().mismatches;
    std::fprintf(stderr, "gmk: the carried %s of body %d differs from the whole measure\n", what, body);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The sums over every face of s.
AmountFigure wholeAmounts(const TopoDS_Shape& s, FacesAmounts facesAmounts) {
    AmountFigure a;
    int n = 0;
    a.known = true;
    a.closedForm = facesAmounts(s, 1.0, a.volume, a.area, n) && n > 0;
    return a;
}

}  // namespace

bool carriedBodyBox(int topol, const TopoDS_Shape& s, BodyBox which, FacesUnion facesUnion, Bnd_Box& box) {
    const int mode = bodyFiguresMode();
    if (mode == 0) return false;
    const Entity* e = find(topol);
    if (!e || e->cls != GM_CLASS_body || !e->topo || !e->shape.IsEqual(s)) return false;
    BodyFigures* f = figuresOf(*e);
    if (!f) return false;
    const int k = which == BodyBox::enclosing ? 0 : 1;
    unionOf(k) = facesUnion;
    BoxFigure& fig = f->boxes[k];
    BodyFiguresCounts& counts = bodyFiguresCounts();
    bool measured = false;
    if (fig.known) {
        ++counts.remembered;
    } else {
        BoxChange& change = f->change[k];
        Bnd_Box added;
        if (change.based && (f->addedFaces.IsNull() || facesUnion(f->addedFaces, added)) &&
            joined(change.base, change.removed, added, fig.box)) {
            ++counts.carried;
        } else {
            // (a new face with a vertex of its own: the whole shape is
            // measured by the caller, as facesUnion refuses it)
            if (!facesUnion(s, fig.box)) return false;
            measured = true;
            ++counts.whole;
        }
        fig.known = true;
        change = BoxChange();
        if (!f->change[1 - k].based) f->addedFaces.Nullify();
    }
    if (mode == 2 && !measured) {
        Bnd_Box whole;
        if (!facesUnion(s, whole) || !sameBox(whole, fig.box))
            reportMismatch(which == BodyBox::enclosing ? "enclosing box" : "box", topol);
    }
    box = fig.box;
    return true;
}

bool carriedBodyAmounts(int topol, const TopoDS_Shape& s, FacesAmounts facesAmounts, bool compare, double& volume,
                        double& area) {
    const int mode = bodyFiguresMode();
    if (mode == 0) return false;
    const Entity* e = find(topol);
    if (!e || e->cls != GM_CLASS_body || !e->topo || !e->shape.IsEqual(s)) return false;
    BodyFigures* f = figuresOf(*e);
    if (!f) return false;
    AmountFigure& fig = f->amounts;
    BodyFiguresCounts& counts = bodyFiguresCounts();
    bool measured = false;
    if (!fig.known) {
        AmountChange& change = f->amountChange;
        AmountFigure carried;
        int n = 0;
        if (change.based) {
            carried.known = true;
            carried.volume = change.volume;
            carried.area = change.area;
            carried.closedForm =
                (change.removedFaces.IsNull() ||
                 facesAmounts(change.removedFaces, -1.0, carried.volume, carried.area, n)) &&
                (change.addedFaces.IsNull() || facesAmounts(change.addedFaces, 1.0, carried.volume, carried.area, n));
        }
        if (carried.closedForm) {
            fig = std::move(carried);
            ++counts.amountsCarried;
        } else {
            // (a face without closed-form figures came in: the whole body
            // is summed, and the caller integrates it)
            fig = wholeAmounts(s, facesAmounts);
            measured = true;
            ++counts.amountsWhole;
        }
        change = AmountChange();
    }
    if (!fig.closedForm) return false;
    volume = fig.volume.value();
    area = fig.area.value();
    if ((mode == 2 || compare) && !measured) {
        const AmountFigure whole = wholeAmounts(s, facesAmounts);
        if (!whole.closedForm || !sameBits(whole.volume.value(), volume) || !sameBits(whole.area.value(), area))
            reportMismatch("volume and area", topol);
    }
    return true;
}

void carryBodyFigures(int body, const BodyTopology& old, const BodyTopology& topo, const TopoDS_Shape& shape,
                      const std::vector<int>& dead, const std::unordered_map<int, TNode>& work) {
    if (bodyFiguresMode() == 0) return;
    const BodyFigures* was = old.figures.get();
    if (!was) return;
    const Entity* be = find(body);
    if (!be || be->topo.get() != &old || !was->shape.IsEqual(be->shape)) return;
    const bool boxKnown[kBoxKinds] = {was->boxes[0].known && unionOf(0), was->boxes[1].known && unionOf(1)};
    const bool amountsKnown = was->amounts.known && was->amounts.closedForm;
    if (!boxKnown[0] && !boxKnown[1] && !amountsKnown) return;

    // The faces the rebuild removed and made: the old records of dead tags
    // and of changed ones, and the changed and new records (as the new
    // topology publishes them: a record equal to the old one is no change).
    BRep_Builder bb;
    TopoDS_Compound removedFaces, addedFaces;
    bb.MakeCompound(removedFaces);
    bb.MakeCompound(addedFaces);
    int nRemoved = 0, nAdded = 0;
    auto take = [&bb](const TNode& n, TopoDS_Compound& faces, int& nFaces) {
        if (n.cls != GM_CLASS_face || n.shape.IsNull()) return;
        bb.Add(faces, n.shape);
        ++nFaces;
    };
    for (int t : dead)
        if (const TNode* n = old.node(t)) take(*n, removedFaces, nRemoved);
    for (const auto& [t, n] : work) {
        const TNode* o = old.node(t);
        if (o && *o == n) continue;
        if (o) take(*o, removedFaces, nRemoved);
        take(n, addedFaces, nAdded);
    }

    auto f = std::make_shared<BodyFigures>();
    f->shape = shape;
    bool anyBox = false;
    for (int k = 0; k < kBoxKinds; ++k) {
        if (!boxKnown[k]) continue;
        BoxChange& c = f->change[k];
        c.base = was->boxes[k].box;
        // The removed faces' boxes are remembered from the old version's
        // ask. A failure to measure one leaves the new box to be measured
        // whole, and never fails the rebuild.
        try {
            c.based = nRemoved == 0 || unionOf(k)(removedFaces, c.removed);
        } catch (const Standard_Failure&) {
            c.based = false;
        }
        anyBox = anyBox || c.based;
    }
    // The sums are carried when the faces the change removed and made
    // account for every face of the new version: each face of the body
    // enters its sums once.
    const bool amounts = amountsKnown && old.faces.size() + static_cast<std::size_t>(nAdded) ==
                                           topo.faces.size() + static_cast<std::size_t>(nRemoved);
    if (amounts) {
        AmountChange& c = f->amountChange;
        c.based = true;
        c.volume = was->amounts.volume;
        c.area = was->amounts.area;
        if (nRemoved > 0) c.removedFaces = removedFaces;
        if (nAdded > 0) c.addedFaces = addedFaces;
    }
    if (!anyBox && !amounts) return;
    if (nAdded > 0 && anyBox) f->addedFaces = addedFaces;
    topo.figures = std::move(f);
}

int& bodyFiguresMode() {
    static int mode = compareSwitch("TARNBROOK_BODY_FIGURES");
    return mode;
}

BodyFiguresCounts& bodyFiguresCounts() {
    static BodyFiguresCounts counts;
    return counts;
}

}  // namespace gmk
