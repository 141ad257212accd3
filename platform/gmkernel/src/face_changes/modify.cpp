// Copies of bodies and the light modifiers: transforms, orientation, regions,
// sheet bodies from faces, face and loop deletion, edge direction, edge
// geometry, point imprints, wire bodies from edges and precision resets.
//
// OCCT shapes are never changed in place: a shape that a mark or another
// body may share is copied first (BRepBuilderAPI_Copy, with a history that
// maps every sub-shape to its copy) or rebuilt by a non-destructive
// algorithm, and the body takes the new shape through setBodyShape.
#include "test_failures.h"
#include "gmkernel/gm_topol.h"
#include "gmkernel/gm_sheet_near.h"
#include "numbers.h"

#include "loop_edit.h"
#include "ops.h"
#include "ops_common.h"
#include "wire_checks.h"
#include "compare_switch.h"

#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Plane.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepTools_History.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <set>
#include <unordered_map>
#include "test_failures.h"
#include "test_hooks.h"

using namespace gmk;
using gmk::ops::bodyShape;
using gmk::ops::copyWithHistory;
using gmk::ops::facesOfOneBody;
using gmk::ops::knownValid;
using gmk::ops::noteValid;

namespace {

// The copy of a sub-shape made by a copier, null when it copied no such shape.
TopoDS_Shape copied(const BRepBuilderAPI_Copy& copier, const TopoDS_Shape& s) {
    try {
        return copier.ModifiedShape(s);
    } catch (const Standard_Failure&) {
        return TopoDS_Shape();
    }
}

// Copies attributes and edge directions from the topology of one body to the
// matching topology of another (matched through copy, which maps source
// sub-shapes to their copies).
// keptLoops: for faces copied without some of their loops, the positions
// of the loops the copy holds, in its order.
void carryOver(int from, int to, const std::function<TopoDS_Shape(const TopoDS_Shape&)>& copy,
               std::map<int, int>* copyOf, const std::map<int, std::vector<size_t>>* keptLoops = nullptr) {
    const BodyTopology* src = topologyOf(from);
    const BodyTopology* dst = topologyOf(to);
    if (!src || !dst) return;
    std::map<int, int> map;
    for (const auto* list : {&src->faces, &src->edges, &src->vertices, &src->shells}) {
        for (int t : *list) {
            const TNode* n = src->node(t);
            if (!n || n->shape.IsNull()) continue;
            const TopoDS_Shape c = copy(n->shape);
            const int ct = c.IsNull() ? 0 : tagOf(to, c);
            if (ct) map[t] = ct;
        }
    }
    for (size_t i = 0; i < src->regions.size() && i < dst->regions.size(); ++i) map[src->regions[i]] = dst->regions[i];
    // loops by position in their face, fins by (edge, face)
    for (int f : src->faces) {
        auto it = map.find(f);
        if (it == map.end()) continue;
        const TNode* sf = src->node(f);
        const TNode* df = dst->node(it->second);
        const auto kept = keptLoops ? keptLoops->find(f) : std::map<int, std::vector<size_t>>::const_iterator();
        if (keptLoops && kept != keptLoops->end()) {
            for (size_t i = 0; i < kept->second.size() && i < df->children.size(); ++i)
                if (kept->second[i] < sf->children.size()) map[sf->children[kept->second[i]]] = df->children[i];
            continue;
        }
        for (size_t i = 0; i < sf->children.size() && i < df->children.size(); ++i)
            map[sf->children[i]] = df->children[i];
    }
    for (int fin : src->fins) {
        const TNode* sn = src->node(fin);
        auto e = map.find(sn->edge);
        auto f = map.find(sn->face);
        if (e == map.end() || f == map.end()) continue;
        for (int df : dst->node(e->second)->fins)
            if (dst->node(df)->face == f->second) {
                map[fin] = df;
                break;
            }
    }
    map[from] = to;
    for (auto [s, d] : map) {
        copyAttribs(s, d, false);
        if (edgeReversed(s) != edgeReversed(d)) mut(d)->reversed = edgeReversed(s);
        const TNode* sn = src->node(s);
        const TNode* dn = dst->node(d);
        if (sn && dn && sn->geom && dn->geom) copyAttribs(sn->geom, dn->geom, false);
    }
    if (copyOf) *copyOf = std::move(map);
}

// Groups faces of one body into sets connected through shared edges; each
// set keeps the order of the input.
std::vector<std::vector<int>> connectedSets(const BodyTopology& t, const std::vector<int>& faces) {
    std::vector<int> comp(faces.size());
    std::iota(comp.begin(), comp.end(), 0);
    std::function<int(int)> root = [&](int i) { return comp[(size_t)i] == i ? i : comp[(size_t)i] = root(comp[(size_t)i]); };
    std::map<int, int> edgeOwner;
    for (size_t i = 0; i < faces.size(); ++i) {
        const TNode* f = t.node(faces[i]);
        for (int l : f->children)
            for (int fin : t.node(l)->children) {
                const int e = t.node(fin)->edge;
                auto [it, fresh] = edgeOwner.emplace(e, (int)i);
                if (!fresh) comp[(size_t)root((int)i)] = root(it->second);
            }
    }
    std::map<int, size_t> setOf;
    std::vector<std::vector<int>> sets;
    for (size_t i = 0; i < faces.size(); ++i) {
        const int r = root((int)i);
        auto it = setOf.find(r);
        if (it == setOf.end()) {
            it = setOf.emplace(r, sets.size()).first;
            sets.emplace_back();
        }
        sets[it->second].push_back(faces[i]);
    }
    return sets;
}

// How far beyond the box of the body it works near a sheet keeps a face's
// inner loops (the box already holds the tolerances of the body's edges).
constexpr double kNearReachMargin = 1e-5;

// The switch of the sheets made near a body: 0 copies every loop, 1 leaves
// out the inner loops clear of the body (the default), 2 as 1 and hands the
// caller the sheet of every loop as well, to compare what it makes of both.
int& sheetNearLoopsSetting() {
    static int mode = compareSwitch("TARNBROOK_SHEET_NEAR_LOOPS");
    return mode;
}
int sheetNearLoopsMode() { return sheetNearLoopsSetting(); }

// A plane face's inner loops lying clear of a box, by position in the face;
// a sheet made for work within the box has no use for them. Only planes are
// looked at: there the outer loop is the one loop that is not inner.
std::vector<size_t> farInnerLoops(const BodyTopology& t, int face, const Bnd_Box& reach) {
    std::vector<size_t> far;
    const TNode* f = t.node(face);
    if (!f || f->children.size() < 2) return far;
    if (BRepAdaptor_Surface(TopoDS::Face(f->shape), false).GetType() != GeomAbs_Plane) return far;
    for (size_t i = 0; i < f->children.size(); ++i) {
        const TNode* l = t.node(f->children[i]);
        if (!l || l->loopType != GM_LOOP_type_inner || l->shape.IsNull()) continue;
        Bnd_Box box;
        BRepBndLib::Add(l->shape, box, false);
        if (!box.IsVoid() && box.IsOut(reach)) far.push_back(i);
    }
    return far;
}

// The face without the loops at the positions far (in its order); kept
// receives the positions of the loops it keeps. Null when a loop of the
// face's topology is not one of its wires in order.
TopoDS_Shape faceWithoutLoops(const TNode& face, const BodyTopology& t, const std::vector<size_t>& far,
                              std::vector<size_t>* kept) {
    TopoDS_Shape bare = face.shape.EmptyCopied();
    bare.Orientation(TopAbs_FORWARD);
    bare.Location(TopLoc_Location());
    BRep_Builder bb;
    size_t i = 0;
    kept->clear();
    // the wires as stored (added as they are) and as placed (as the loops
    // hold them), side by side
    TopoDS_Iterator placed(face.shape);
    for (TopoDS_Iterator it(face.shape, false, false); it.More(); it.Next(), placed.Next(), ++i) {
        const TNode* l = i < face.children.size() ? t.node(face.children[i]) : nullptr;
        if (!l || !placed.More() || !l->shape.IsSame(placed.Value())) return TopoDS_Shape();
        if (std::find(far.begin(), far.end(), i) != far.end()) continue;
        bb.Add(bare, it.Value());
        kept->push_back(i);
    }
    if (i != face.children.size()) return TopoDS_Shape();
    bb.NaturalRestriction(TopoDS::Face(bare), BRep_Tool::NaturalRestriction(TopoDS::Face(face.shape)));
    bare.Orientation(face.shape.Orientation());
    bare.Location(face.shape.Location());
    return bare;
}

// A sheet body of copies of one connected set of faces; its faces, edges and
// vertices carry the attributes of their sources. copies receives, per
// source face, its copy.
// sets: the faces grouped into connected sets, one shell each (a sheet of
// several lumps); empty: one shell of all the faces.
// reach: when given, the plane faces are copied without their inner loops
// clear of it.
int sheetOfFaces(int body, const std::vector<int>& faces, std::vector<int>* copies,
                 const std::vector<std::vector<int>>& sets = {}, const Bnd_Box* reach = nullptr) {
    const BodyTopology* t = topologyOf(body);
    TopoDS_Compound comp;
    BRep_Builder bb;
    bb.MakeCompound(comp);
    // per face, the shape copied: the face itself or the face without its
    // far loops
    std::vector<TopoDS_Shape> taken0;
    TopTools_DataMapOfShapeShape reduced;
    std::map<int, std::vector<size_t>> keptLoops;
    for (int f : faces) {
        const TNode* n = t->node(f);
        TopoDS_Shape s = n->shape;
        if (reach) {
            const std::vector<size_t> far = farInnerLoops(*t, f, *reach);
            std::vector<size_t> kept;
            const TopoDS_Shape r = far.empty() ? TopoDS_Shape() : faceWithoutLoops(*n, *t, far, &kept);
            if (!r.IsNull()) {
                reduced.Bind(s, r);
                keptLoops[f] = std::move(kept);
                s = r;
            }
        }
        bb.Add(comp, s);
        taken0.push_back(s);
    }
    BRepBuilderAPI_Copy copier(comp, true, false);
    TopoDS_Shape made;
    if (sets.size() > 1) {
        // the copier's faces come in the order of the faces, in their sense
        std::vector<TopoDS_Shell> shells(sets.size());
        for (TopoDS_Shell& shell : shells) bb.MakeShell(shell);
        size_t i = 0;
        for (TopoDS_Iterator it(copier.Shape()); it.More() && i < faces.size(); it.Next(), ++i)
            for (size_t k = 0; k < sets.size(); ++k)
                if (std::find(sets[k].begin(), sets[k].end(), faces[i]) != sets[k].end()) bb.Add(shells[k], it.Value());
        TopoDS_Compound lumps;
        bb.MakeCompound(lumps);
        for (TopoDS_Shell& shell : shells) {
            shell.Closed(BRep_Tool::IsClosed(shell));
            bb.Add(lumps, shell);
        }
        made = lumps;
    } else {
        TopoDS_Shell shell;
        bb.MakeShell(shell);
        for (TopoDS_Iterator it(copier.Shape()); it.More(); it.Next()) bb.Add(shell, it.Value());
        shell.Closed(BRep_Tool::IsClosed(shell));
        made = shell;
    }
    const int sheet = newBody(made, find(body)->partition);
    // Only the faces' own edges and vertices have copies: the copier answers
    // any other shape of the body by throwing, so those are told apart first
    // (a body may hold many more shapes than the faces taken).
    TopTools_IndexedMapOfShape taken;
    TopExp::MapShapes(comp, taken);
    carryOver(
        body, sheet,
        [&](const TopoDS_Shape& s) {
            const TopoDS_Shape* r = reduced.IsEmpty() ? nullptr : reduced.Seek(s);
            const TopoDS_Shape& key = r ? *r : s;
            return taken.Contains(key) ? copied(copier, key) : TopoDS_Shape();
        },
        nullptr, keptLoops.empty() ? nullptr : &keptLoops);
    // the copied body's own attributes and region are not the sheet's: drop
    // what carryOver put on the body and regions
    for (int a : attribsOf(sheet, 0)) erase(a);
    for (int r : topologyOf(sheet)->regions)
        for (int a : attribsOf(r, 0)) erase(a);
    // vertices imprinted on ring edges of the faces taken stay vertices in
    // the sheet, as in a copy of the whole body
    if (!find(body)->realVertices.empty()) {
        std::vector<TopoDS_Shape> real;
        for (const TopoDS_Shape& v : find(body)->realVertices)
            if (taken.Contains(v))
                if (const TopoDS_Shape c = copied(copier, v); !c.IsNull()) real.push_back(c);
        if (!real.empty()) {
            mut(sheet)->realVertices = real;
            const TopoDS_Shape s = find(sheet)->shape;
            setBodyShape(sheet, s, Handle(BRepTools_History)());
        }
    }
    if (copies) {
        copies->clear();
        for (const TopoDS_Shape& s : taken0) copies->push_back(tagOf(sheet, copied(copier, s)));
    }
    return sheet;
}

int trackCreated(const std::vector<std::pair<int, int>>& pairs, GM_TOPOL_track_r_t* tracking) {
    if (!tracking) return GM_ERR_OK;
    tracking->n_track_records = 0;
    tracking->track_records = nullptr;
    std::vector<GM_TOPOL_track_t> recs(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        GM_TOPOL_track_t& r = recs[i];
        r.track = GM_TRACK_created;
        r.n_original_topols = 1;
        r.unused = 0;
        r.n_product_topols = 1;
        if (handOut(&pairs[i].first, 1, &r.original_topols) || handOut(&pairs[i].second, 1, &r.product_topols))
            return GM_ERR_general;
    }
    tracking->n_track_records = (int)recs.size();
    return handOut(recs, &tracking->track_records);
}

// Clears the hints for the next rebuild on every way out of an operation.
struct RebuildHints {
    ~RebuildHints() {
        session().pendingGeometry.clear();
        session().preferredImages.clear();
    }
};

double tolOf(const TopoDS_Shape& s) {
    if (s.ShapeType() == TopAbs_EDGE) return std::max(BRep_Tool::Tolerance(TopoDS::Edge(s)), Precision::Confusion());
    if (s.ShapeType() == TopAbs_VERTEX) return std::max(BRep_Tool::Tolerance(TopoDS::Vertex(s)), Precision::Confusion());
    return Precision::Confusion();
}

}  // namespace

namespace gmk {

namespace {

int copyBodyPlaced(int body, int partition, std::map<int, int>* copyOf, const TopLoc_Location& move,
                   bool* outside = nullptr) {
    const Entity* e = find(body);
    if (!e || e->cls != GM_CLASS_body) return 0;
    if (!partition) partition = e->partition;
    BRepBuilderAPI_Copy copier(e->shape, true, false);
    // a moved copy must stay inside the model box, as GM_BODY_transform asks
    if (!move.IsIdentity() && !insideModelBox(copier.Shape().Moved(move))) {
        if (outside) *outside = true;
        return 0;
    }
    // (the copy's sub-shapes, placed as the copy is)
    auto placed = [&](const TopoDS_Shape& s) {
        const TopoDS_Shape c = copied(copier, s);
        return move.IsIdentity() || c.IsNull() ? c : c.Moved(move);
    };
    const int copy = newBody(move.IsIdentity() ? copier.Shape() : copier.Shape().Moved(move), partition);
    if (!copy) return 0;
    // seams kept as edges stay edges in the copy, before the copy takes
    // over the originals' tags and attributes
    if (const std::vector<TopoDS_Shape>& seams = find(body)->keptSeams; !seams.empty()) {
        std::vector<TopoDS_Shape> kept;
        for (const TopoDS_Shape& s : seams) kept.push_back(placed(s));
        mut(copy)->keptSeams = kept;
        setBodyShape(copy, find(copy)->shape, Handle(BRepTools_History)());
    }
    std::map<int, int> map;
    carryOver(body, copy, placed, &map);
    // The copy's topology answers the identifiers of its originals (as a
    // body written and read back does), so that either body finds the
    // other's entities by identifier; its own new entities count on from
    // where the original's would.
    for (const auto& [from, to] : map)
        if (from != body) mut(to)->identifier = find(from)->identifier;
    mut(copy)->nextIdentifier = std::max(find(copy)->nextIdentifier, find(body)->nextIdentifier);
    copyGroups(body, copy, map);
    if (copyOf) *copyOf = std::move(map);
    // vertices imprinted on ring edges stay vertices in the copy
    const Entity* src = find(body);
    if (!src->realVertices.empty()) {
        std::vector<TopoDS_Shape> real;
        for (const TopoDS_Shape& v : src->realVertices)
            real.push_back(placed(v));
        mut(copy)->realVertices = real;
        TopoDS_Shape s = find(copy)->shape;
        setBodyShape(copy, s, Handle(BRepTools_History)());
    }
    // An exact copy of a shape that passed the check passes it too, and so
    // does the copy moved rigidly.
    if (ops::knownValid(src->shape)) ops::noteValid(find(copy)->shape);
    return copy;
}

}  // namespace

int copyBody(int body, int partition, std::map<int, int>* copyOf) {
    return copyBodyPlaced(body, partition, copyOf, TopLoc_Location());
}

int copyBodyMoved(int body, const TopLoc_Location& move, bool* outside) {
    return copyBodyPlaced(body, 0, nullptr, move, outside);
}

bool insideModelBox(const TopoDS_Shape& shape) {
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    if (box.IsVoid()) return true;
    double lo[3], hi[3];
    box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    for (int i = 0; i < 3; ++i) {
        const double gap = box.GetGap();
        if (!(std::fabs(lo[i] + gap) <= num::kBox) || !(std::fabs(hi[i] - gap) <= num::kBox)) return false;
    }
    return true;
}

bool rigidMotion(const gp_Trsf& trsf) {
    return trsf.Form() != gp_Other && !trsf.IsNegative() && std::abs(trsf.ScaleFactor() - 1.0) <= 1e-12;
}

}  // namespace gmk

namespace {

// The faces given, each once, in the order first given.
std::vector<int> distinctFaces(int n_faces, const GM_tag_t* faces) {
    std::vector<int> list;
    for (int i = 0; i < n_faces; ++i)
        if (std::find(list.begin(), list.end(), faces[i]) == list.end()) list.push_back(faces[i]);
    return list;
}

}  // namespace

extern "C" {

int GM_BODY_transform(GM_tag_t body, GM_tag_t transf, double tolerance, const void* options,
                      GM_TOPOL_track_r_t* tracking) {
    (void)options;
    if (tracking) *tracking = GM_TOPOL_track_r_t{0, nullptr};
    if (!num::tolerance(tolerance)) return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    int st = bodyShape(body, shape);
    if (st) return st;
    gp_Trsf trsf;
    st = transfOf(transf, trsf);
    if (st) return st;
    GM_GUARD_BEGIN
    // A rigid motion only moves the shape (its sub-shapes are shared, never
    // changed); OCCT copies by itself for a scale or a mirror.
    BRepBuilderAPI_Transform mover(shape, trsf, false);
    if (!mover.IsDone()) return GM_ERR_general;
    // The moved body must stay inside the model box (the body is unchanged
    // otherwise).
    if (!insideModelBox(mover.Shape())) return GM_ERR_bad_argument;
    TopTools_ListOfShape args;
    args.Append(shape);
    Handle(BRepTools_History) h = new BRepTools_History(args, mover);
    std::vector<TopoDS_Shape> real;
    for (const TopoDS_Shape& v : find(body)->realVertices) real.push_back(mover.ModifiedShape(v));
    if (!real.empty()) mut(body)->realVertices = real;
    std::vector<TopoDS_Shape> seams;
    for (const TopoDS_Shape& e : find(body)->keptSeams) seams.push_back(mover.ModifiedShape(e));
    if (!seams.empty()) mut(body)->keptSeams = seams;
    // A rigid motion keeps a shape that passed the check valid.
    const bool wasValid = rigidMotion(trsf) && knownValid(shape);
    if (int err = setBodyShape(body, mover.Shape(), h)) return err;
    if (wasValid) noteValid(mover.Shape());
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BODY_reverse_orientation(GM_tag_t body) {
    if (int due = 0; failureDue("GM_BODY_reverse_orientation", &due)) return due;
    TopoDS_Shape shape;
    int st = bodyShape(body, shape);
    if (st) return st;
    GM_GUARD_BEGIN
    return setBodyShape(body, shape.Reversed(), Handle(BRepTools_History)());
    GM_GUARD_END
}

int GM_REGION_make_void(GM_tag_t region) {
    int st = checkClass(region, GM_CLASS_region);
    if (st) return st;
    const BodyTopology* t = nullptr;
    const TNode* r = nodeOf(region, &t);
    if (!r) return GM_ERR_bad_tag;
    if (r->shape.IsNull() || r->shape.ShapeType() != TopAbs_SOLID) return GM_ERR_OK;  // void already
    GM_GUARD_BEGIN
    const int body = t->body;
    const TopoDS_Shape solid = r->shape;
    TopoDS_Shape shape = find(body)->shape;
    BRep_Builder bb;
    TopoDS_Compound comp;
    bb.MakeCompound(comp);
    std::function<void(const TopoDS_Shape&)> add = [&](const TopoDS_Shape& s) {
        if (s.IsSame(solid)) {
            for (TopoDS_Iterator it(s); it.More(); it.Next()) bb.Add(comp, it.Value());
        } else if (s.ShapeType() == TopAbs_COMPOUND || s.ShapeType() == TopAbs_COMPSOLID) {
            for (TopoDS_Iterator it(s); it.More(); it.Next()) add(it.Value());
        } else {
            bb.Add(comp, s);
        }
    };
    add(shape);
    return setBodyShape(body, comp, Handle(BRepTools_History)());
    GM_GUARD_END
}

int GM_REGION_make_solid(GM_tag_t region) {
    int st = checkClass(region, GM_CLASS_region);
    if (st) return st;
    const BodyTopology* t = nullptr;
    const TNode* r = nodeOf(region, &t);
    if (!r) return GM_ERR_bad_tag;
    if (!r->shape.IsNull()) return GM_ERR_OK;                                // solid already
    if (t->regions.empty() || t->regions.front() == region) return GM_ERR_OK;  // the outer void stays void
    if (r->children.size() != 1) return GM_ERR_general;
    GM_GUARD_BEGIN
    const int body = t->body;
    const TopoDS_Shape shell = t->node(r->children.front())->shape;
    BRep_Builder bb;
    TopoDS_Solid solid;
    bb.MakeSolid(solid);
    bb.Add(solid, shell);
    GProp_GProps props;
    BRepGProp::VolumeProperties(solid, props);
    if (props.Mass() < 0) {
        bb.MakeSolid(solid);
        bb.Add(solid, shell.Reversed());
    }
    TopoDS_Compound comp;
    bb.MakeCompound(comp);
    std::function<void(const TopoDS_Shape&)> add = [&](const TopoDS_Shape& s) {
        if (s.IsSame(shell))
            bb.Add(comp, solid);
        else if (s.ShapeType() == TopAbs_COMPOUND)
            for (TopoDS_Iterator it(s); it.More(); it.Next()) add(it.Value());
        else
            bb.Add(comp, s);
    };
    add(find(body)->shape);
    return setBodyShape(body, comp, Handle(BRepTools_History)());
    GM_GUARD_END
}

int GM_FACE_make_sheet_body(int n_faces, const GM_tag_t* faces, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    *body = 0;
    if (int due = 0; failureDue("GM_FACE_make_sheet_body", &due)) return due;
    int src = 0;
    int st = facesOfOneBody(n_faces, faces, &src);
    if (st) return st;
    GM_GUARD_BEGIN
    const std::vector<int> list = distinctFaces(n_faces, faces);
    if (connectedSets(*topologyOf(src), list).size() != 1) return GM_ERR_not_connected;
    *body = sheetOfFaces(src, list, nullptr);
    return *body ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}

int GM_FACE_make_sheet_body_lumps(int n_faces, const GM_tag_t* faces, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    *body = 0;
    if (int due = 0; failureDue("GM_FACE_make_sheet_body_lumps", &due)) return due;
    int src = 0;
    int st = facesOfOneBody(n_faces, faces, &src);
    if (st) return st;
    GM_GUARD_BEGIN
    const std::vector<int> list = distinctFaces(n_faces, faces);
    *body = sheetOfFaces(src, list, nullptr, connectedSets(*topologyOf(src), list));
    return *body ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}

int GM_FACE_make_sheet_body_near(int n_faces, const GM_tag_t* faces, GM_tag_t reach_body, GM_tag_t* body,
                                 GM_tag_t* whole) {
    if (!body) return GM_ERR_bad_argument;
    *body = 0;
    if (whole) *whole = 0;
    if (int due = 0; failureDue("GM_FACE_make_sheet_body", &due)) return due;
    TopoDS_Shape nearShape;
    if (int st = bodyShape(reach_body, nearShape)) return st;
    int src = 0;
    int st = facesOfOneBody(n_faces, faces, &src);
    if (st) return st;
    GM_GUARD_BEGIN
    const std::vector<int> list = distinctFaces(n_faces, faces);
    if (connectedSets(*topologyOf(src), list).size() != 1) return GM_ERR_not_connected;
    const int mode = sheetNearLoopsMode();
    if (mode == 0 || nearShape.IsNull()) {
        *body = sheetOfFaces(src, list, nullptr);
        return *body ? GM_ERR_OK : GM_ERR_general;
    }
    Bnd_Box reach;
    BRepBndLib::Add(nearShape, reach, false);
    if (reach.IsVoid()) {
        *body = sheetOfFaces(src, list, nullptr);
        return *body ? GM_ERR_OK : GM_ERR_general;
    }
    reach.Enlarge(kNearReachMargin);
    *body = sheetOfFaces(src, list, nullptr, {}, &reach);
    if (!*body) return GM_ERR_general;
    if (mode == 2 && whole) {
        *whole = sheetOfFaces(src, list, nullptr);
        if (!*whole) return GM_ERR_general;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_ask_sheet_near_switch(int* mode) {
    if (!mode) return GM_ERR_bad_argument;
    *mode = sheetNearLoopsMode();
    return GM_ERR_OK;
}

extern "C++" int gmk::hooks::sheet_near_loops(int mode, int* previous) {
    int& setting = sheetNearLoopsSetting();
    if (previous) *previous = setting;
    if (mode >= 0 && mode <= 2) setting = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    return GM_ERR_OK;
}

int GM_FACE_make_sheet_bodies(int n_faces, const GM_tag_t* faces, const GM_FACE_make_sheet_bodies_o_t* options,
                              int* n_bodies, GM_tag_t** bodies, GM_TOPOL_track_r_t* tracking) {
    if (!n_bodies) return GM_ERR_bad_argument;
    *n_bodies = 0;
    if (bodies) *bodies = nullptr;
    if (tracking) *tracking = GM_TOPOL_track_r_t{0, nullptr};
    int src = 0;
    int st = facesOfOneBody(n_faces, faces, &src);
    if (st) return st;
    GM_GUARD_BEGIN
    const std::vector<int> list = distinctFaces(n_faces, faces);
    auto sets = connectedSets(*topologyOf(src), list);
    const bool disjoint = options ? options->allow_disjoint != 0 : true;
    if (sets.size() > 1 && !disjoint) return GM_ERR_not_connected;
    std::vector<int> made;
    std::vector<std::pair<int, int>> pairs;
    for (const auto& set : sets) {
        std::vector<int> copies;
        made.push_back(sheetOfFaces(src, set, &copies));
        for (size_t i = 0; i < set.size(); ++i) pairs.emplace_back(set[i], copies[i]);
    }
    *n_bodies = (int)made.size();
    if (bodies && (st = handOut(made, bodies))) return st;
    return trackCreated(pairs, tracking);
    GM_GUARD_END
}

int GM_FACE_delete_from_sheet_body(int n_faces, const GM_tag_t* faces) {
    if (int due = 0; failureDue("GM_FACE_delete_from_sheet_body", &due)) return due;
    int body = 0;
    int st = facesOfOneBody(n_faces, faces, &body);
    if (st) return st;
    const BodyTopology* t = topologyOf(body);
    if (t->type != GM_BODY_type_sheet && t->type != GM_BODY_type_general) return GM_ERR_wrong_class;
    GM_GUARD_BEGIN
    std::vector<int> keep;
    for (int f : t->faces)
        if (std::find(faces, faces + n_faces, f) == faces + n_faces) keep.push_back(f);
    BRep_Builder bb;
    TopoDS_Compound comp;
    bb.MakeCompound(comp);
    if (!keep.empty()) {
        for (const auto& set : connectedSets(*t, keep)) {
            TopoDS_Shell shell;
            bb.MakeShell(shell);
            for (int f : set) bb.Add(shell, t->node(f)->shape);
            shell.Closed(BRep_Tool::IsClosed(shell));
            bb.Add(comp, shell);
        }
    } else {
        // no face left: the sheet's boundary stays as a wire
        TopoDS_Wire wire;
        bb.MakeWire(wire);
        for (int e : t->edges)
            if (t->node(e)->fins.size() == 1) bb.Add(wire, t->node(e)->shape);
        bb.Add(comp, wire);
    }
    return setBodyShape(body, comp, Handle(BRepTools_History)());
    GM_GUARD_END
}

int GM_LOOP_delete_from_sheet_body(int n_loops, const GM_tag_t* loops) {
    if (n_loops <= 0 || !loops) return GM_ERR_bad_argument;
    int body = 0;
    for (int i = 0; i < n_loops; ++i) {
        int st = checkClass(loops[i], GM_CLASS_loop);
        if (st) return st;
        if (body && bodyOf(loops[i]) != body) return GM_ERR_bad_argument;
        body = bodyOf(loops[i]);
    }
    const BodyTopology* t = topologyOf(body);
    if (t->type != GM_BODY_type_sheet) return GM_ERR_wrong_class;
    // Only holes can go: inner loops whose edges bound nothing else.
    std::map<int, std::vector<TopoDS_Shape>> wiresOfFace;  // face -> OCCT wires to drop
    for (int i = 0; i < n_loops; ++i) {
        const TNode* l = t->node(loops[i]);
        if (l->loopType != GM_LOOP_type_inner) return GM_ERR_bad_argument;
        const TNode* f = t->node(l->parent);
        const TopoDS_Shape firstEdge = t->node(l->children.front())->shape;
        for (int fin : l->children)
            if (t->node(t->node(fin)->edge)->fins.size() != 1) return GM_ERR_bad_argument;
        for (TopoDS_Iterator it(f->shape); it.More(); it.Next())
            for (TopExp_Explorer x(it.Value(), TopAbs_EDGE); x.More(); x.Next())
                if (x.Current().IsSame(firstEdge)) wiresOfFace[l->parent].push_back(it.Value());
    }
    GM_GUARD_BEGIN
    // Each face loses the wires; the sheet is put together again from its
    // faces as they sit in the body, shell by shell.
    Handle(BRepTools_History) h = new BRepTools_History();
    std::map<int, TopoDS_Shape> newFace;
    BRep_Builder bb;
    for (auto& [ftag, drop] : wiresOfFace) {
        const TopoDS_Shape face = t->node(ftag)->shape;  // located in the body
        TopoDS_Shape bare = face.Located(TopLoc_Location()).Oriented(TopAbs_FORWARD);
        TopoDS_Face nf = TopoDS::Face(bare.EmptyCopied());
        for (TopoDS_Iterator it(bare, false, false); it.More(); it.Next()) {
            bool dropped = false;
            for (const TopoDS_Shape& w : drop) dropped = dropped || w.IsPartner(it.Value());
            if (!dropped) bb.Add(nf, it.Value());
        }
        nf.Location(face.Location());
        nf.Orientation(face.Orientation());
        newFace[ftag] = nf;
        h->AddModified(face, nf);
    }
    TopoDS_Compound comp;
    bb.MakeCompound(comp);
    for (int st : t->shells) {
        TopoDS_Shell shell;
        bb.MakeShell(shell);
        for (int f : shellFaces(*t, *t->node(st))) {
            auto it = newFace.find(f);
            bb.Add(shell, it == newFace.end() ? t->node(f)->shape : it->second);
        }
        shell.Closed(BRep_Tool::IsClosed(shell));
        bb.Add(comp, shell);
    }
    return setBodyShape(body, comp, h);
    GM_GUARD_END
}

int GM_EDGE_reverse(GM_tag_t edge) {
    int st = checkClass(edge, GM_CLASS_edge);
    if (st) return st;
    Entity* e = mut(edge);
    e->reversed = !e->reversed;
    return GM_ERR_OK;
}

int GM_EDGE_propagate_orientation(GM_tag_t edge) {
    int st = checkClass(edge, GM_CLASS_edge);
    if (st) return st;
    if (int due = 0; gmk::failureDue("GM_EDGE_propagate_orientation", &due)) return due;
    const BodyTopology* t = nullptr;
    const TNode* start = nodeOf(edge, &t);
    if (!start) return GM_ERR_bad_tag;
    // Edges that form chains: wire edges, or laminar edges of a sheet.
    const size_t maxFins = start->fins.size() <= 1 ? 1 : 0;
    auto inChain = [&](int e) { return t->node(e)->fins.size() <= maxFins; };
    auto ends = [&](int e, int out[2]) {
        const TNode* n = t->node(e);
        const bool rev = edgeReversed(e);
        out[0] = rev ? n->vertex[1] : n->vertex[0];
        out[1] = rev ? n->vertex[0] : n->vertex[1];
    };
    std::set<int> done{edge};
    // forwards from the end, then backwards from the start
    for (int dir = 0; dir < 2; ++dir) {
        int cur = edge;
        while (true) {
            int v[2];
            ends(cur, v);
            const int at = dir == 0 ? v[1] : v[0];
            if (!at) break;
            const TNode* vn = t->node(at);
            std::vector<int> next;
            for (int e : vn->edges)
                if (e != cur && inChain(e)) next.push_back(e);
            if (next.size() != 1 || done.count(next.front())) break;
            const int n = next.front();
            int w[2];
            ends(n, w);
            // forwards the next edge must start here; backwards it must end here
            if ((dir == 0 && w[0] != at) || (dir == 1 && w[1] != at)) mut(n)->reversed = !edgeReversed(n);
            done.insert(n);
            cur = n;
        }
    }
    return GM_ERR_OK;
}

int GM_EDGE_attach_curves(int n_edges, const GM_tag_t* edges, const GM_tag_t* curves) {
    if (n_edges <= 0 || !edges || !curves) return GM_ERR_bad_argument;
    int body = 0;
    for (int i = 0; i < n_edges; ++i) {
        int st = checkClass(edges[i], GM_CLASS_edge);
        if (st) return st;
        const Entity* c = find(curves[i]);
        if (!c) return GM_ERR_bad_tag;
        if (c->cls < 3001 || c->cls > 3010 || c->owner) return GM_ERR_wrong_class;
        if (body && bodyOf(edges[i]) != body) return GM_ERR_bad_argument;
        body = bodyOf(edges[i]);
    }
    GM_GUARD_BEGIN
    bool pending = false;
    const int pst = attachPendingCurves(n_edges, edges, curves, &pending);
    if (pending) return pst;
    RebuildHints hints;
    Handle(BRepTools_History) h;
    const TopoDS_Shape copy = copyWithHistory(find(body)->shape, h);
    BRep_Builder bb;
    for (int i = 0; i < n_edges; ++i) {
        const TNode* n = nodeOf(edges[i]);
        const TopoDS_Edge ce = TopoDS::Edge(h->Modified(n->shape).First());
        Handle(Geom_Curve) c = find(curves[i])->curve;
        const double tol = tolOf(ce);
        TopoDS_Vertex a, b;
        TopExp::Vertices(ce, a, b);
        double f = c->FirstParameter(), l = c->LastParameter();
        if (!a.IsSame(b) || !c->IsClosed()) {
            GeomAPI_ProjectPointOnCurve pa(BRep_Tool::Pnt(a), c), pb(BRep_Tool::Pnt(b), c);
            if (pa.NbPoints() == 0 || pb.NbPoints() == 0) return GM_ERR_not_on_curve;
            if (pa.LowerDistance() > 10 * tolOf(a) || pb.LowerDistance() > 10 * tolOf(b)) return GM_ERR_not_on_curve;
            f = pa.LowerDistanceParameter();
            l = pb.LowerDistanceParameter();
            if (f >= l) return GM_ERR_bad_argument;  // the curve runs against the edge
        }
        bb.UpdateEdge(ce, c, tol);
        bb.Range(ce, f, l, true);
        BRepLib::SameParameter(ce, tol, true);
        session().pendingGeometry[edges[i]] = curves[i];
    }
    return setBodyShape(body, copy, h);
    GM_GUARD_END
}

int GM_EDGE_imprint_point(GM_tag_t edge, GM_tag_t point, GM_tag_t* new_vertex, GM_tag_t* new_edge) {
    return gmk::imprintPointOnEdge(edge, point, new_vertex, new_edge, true);
}

}  // extern "C"

int gmk::imprintPointOnEdge(GM_tag_t edge, GM_tag_t point, GM_tag_t* new_vertex, GM_tag_t* new_edge,
                            bool ringOnPlanesStaysOne) {
    if (new_vertex) *new_vertex = 0;
    if (new_edge) *new_edge = 0;
    int st = checkClass(edge, GM_CLASS_edge);
    if (st) return st;
    gp_Pnt p;
    st = pointOf(point, p);
    if (st) return st;
    GM_GUARD_BEGIN
    const BodyTopology* t = nullptr;
    const TNode* n = nodeOf(edge, &t);
    const int body = t->body;
    const TopoDS_Edge e = TopoDS::Edge(n->shape);
    const double tol = tolOf(e);
    for (int v : n->vertex) {
        if (!v) continue;
        const TopoDS_Vertex vs = TopoDS::Vertex(t->node(v)->shape);
        if (BRep_Tool::Pnt(vs).Distance(p) <= std::max(tol, tolOf(vs))) return GM_ERR_at_vertex;
    }
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (c.IsNull()) return GM_ERR_general;
    GeomAPI_ProjectPointOnCurve proj(p, c, f, l);
    if (proj.NbPoints() == 0 || proj.LowerDistance() > tol) return GM_ERR_not_on_curve;
    const std::vector<int> oldVertices = t->vertices;
    if (n->kind == GM_EDGE_ring) {
        // A ring edge at its own (hidden) vertex: that vertex becomes real.
        TopoDS_Vertex a, b;
        TopExp::Vertices(e, a, b);
        if (!a.IsNull() && BRep_Tool::Pnt(a).Distance(p) <= std::max(tol, tolOf(a))) {
            mut(body)->realVertices.push_back(a);
            st = setBodyShape(body, find(body)->shape, Handle(BRepTools_History)());
            if (st) return st;
            if (new_vertex) *new_vertex = tagOf(body, a);
            return GM_ERR_OK;
        }
        // A ring edge on no face (alone, or a wire's only edge) or on plane
        // faces only (a disc), on a periodic curve elsewhere: the edge is made
        // again on its curve from the point once round, so it stays one
        // closed edge (keeping its tag) with its one vertex there.
        // A closed polyline (a degree-1 B-curve that is not periodic) is
        // taken in its periodic form, so a ring on it is cut at the point
        // only, as a ring on a periodic curve is.
        bool onPlanesOnly = true;  // a plane face reads its curves from the edge
        for (int fin : n->fins) {
            const int face = t->node(fin)->face;
            if (!face) continue;
            TopLoc_Location loc;
            if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(TopoDS::Face(t->node(face)->shape), loc)).IsNull())
                onPlanesOnly = false;
        }
        if (!ringOnPlanesStaysOne && !n->fins.empty()) onPlanesOnly = false;
        if (onPlanesOnly && !c->IsPeriodic() && c->IsClosed()) {
            if (Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
                !b.IsNull() && b->Degree() == 1 && std::fabs(f - b->FirstParameter()) <= Precision::PConfusion() &&
                std::fabs(l - b->LastParameter()) <= Precision::PConfusion()) {
                try {
                    b->SetPeriodic();
                    if (b->IsPeriodic()) {
                        c = b;
                        proj.Init(p, c, f, l);
                    }
                } catch (const Standard_Failure&) {
                    // stays as it was: cut by the splitter below
                }
            }
        }
        if (onPlanesOnly && c->IsPeriodic() && std::fabs(l - f - c->Period()) <= Precision::PConfusion()) {
            double t0 = proj.LowerDistanceParameter(), t1 = t0 + c->Period();
            // A circle is made again with its parameter starting there, so
            // the edge runs over the curve's own period.
            Handle(Geom_Curve) ringCurve = c;
            if (Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(c); !circle.IsNull()) {
                const gp_Circ g = circle->Circ();
                const gp_Vec toPoint(g.Location(), c->Value(t0));
                if (toPoint.Magnitude() > Precision::Confusion()) {
                    ringCurve = new Geom_Circle(gp_Ax2(g.Location(), g.Axis().Direction(), gp_Dir(toPoint)), g.Radius());
                    t0 = 0.0;
                    t1 = ringCurve->Period();
                }
            }
            BRepBuilderAPI_MakeEdge me(ringCurve, t0, t1);
            if (!me.IsDone()) return GM_ERR_general;
            const TopoDS_Edge ring = me.Edge();
            BRep_Builder bb;
            bb.UpdateEdge(ring, tol);
            const TopoDS_Vertex at = TopExp::FirstVertex(ring);
            bb.UpdateVertex(at, std::max(tol, tolOf(at)));
            BRepTools_ReShape reshape;
            reshape.Replace(e.Oriented(TopAbs_FORWARD), ring.Oriented(TopAbs_FORWARD));
            const TopoDS_Shape result = reshape.Apply(find(body)->shape);
            Handle(BRepTools_History) h = new BRepTools_History();
            h->AddModified(e, ring);
            mut(body)->realVertices.push_back(at);
            st = setBodyShape(body, result, h);
            if (st) return st;
            if (new_vertex) *new_vertex = tagOf(body, at);
            return GM_ERR_OK;
        }
    }
    TopTools_ListOfShape args, tools;
    args.Append(find(body)->shape);
    const TopoDS_Vertex pv = BRepBuilderAPI_MakeVertex(proj.NearestPoint());
    tools.Append(pv);
    BRepAlgoAPI_Splitter splitter;
    splitter.SetArguments(args);
    splitter.SetTools(tools);
    splitter.SetNonDestructive(true);
    splitter.Build();
    if (!splitter.IsDone() || splitter.HasErrors()) return GM_ERR_general;
    Handle(BRepTools_History) h = splitter.History();
    const TopoDS_Shape before = n->shape;
    // the piece from the edge's start keeps the edge's tag
    const TopoDS_Vertex startVertex = edgeReversed(edge) ? TopExp::LastVertex(e) : TopExp::FirstVertex(e);
    RebuildHints hints;
    if (!h.IsNull())
        for (const TopoDS_Shape& img : h->Modified(before)) {
            TopoDS_Vertex a, b;
            TopExp::Vertices(TopoDS::Edge(img), a, b);
            if ((edgeReversed(edge) ? b : a).IsSame(startVertex)) {
                session().preferredImages.push_back(img);
                break;
            }
        }
    st = setBodyShape(body, splitter.Shape(), h);
    if (st) return st;
    // the new vertex: the one at the point that was not there before
    const BodyTopology* nt = topologyOf(body);
    for (int v : nt->vertices) {
        if (std::find(oldVertices.begin(), oldVertices.end(), v) != oldVertices.end()) continue;
        if (BRep_Tool::Pnt(TopoDS::Vertex(nt->node(v)->shape)).Distance(p) <= 2 * tol) {
            if (new_vertex) *new_vertex = v;
            break;
        }
    }
    if (new_edge && !h.IsNull())
        for (const TopoDS_Shape& img : h->Modified(before)) {
            const int et = tagOf(body, img);
            if (et && et != edge) *new_edge = et;
        }
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" {

int GM_EDGE_delete_wireframe(int n_edges, const GM_tag_t* edges) {
    if (n_edges <= 0 || !edges) return GM_ERR_bad_argument;
    int body = 0;
    for (int i = 0; i < n_edges; ++i) {
        if (int st = checkClass(edges[i], GM_CLASS_edge)) return st;
        const int b = bodyOf(edges[i]);
        if (body && b != body) return GM_ERR_bad_argument;
        body = b;
    }
    const BodyTopology* t = topologyOf(body);
    if (!t || t->type != GM_BODY_type_wire) return GM_ERR_wrong_class;
    GM_GUARD_BEGIN
    std::vector<int> keep;
    for (int e : t->edges)
        if (std::find(edges, edges + n_edges, e) == edges + n_edges) keep.push_back(e);
    if (keep.empty()) return GM_ERR_bad_argument;  // a wire body keeps at least one edge
    // the kept edges in connected pieces (through their vertices), one OCCT
    // wire each; the edge shapes are the body's own, so they keep their tags
    std::vector<int> root(keep.size());
    for (size_t i = 0; i < keep.size(); ++i) root[i] = (int)i;
    std::function<int(int)> rootOf = [&](int i) { return root[(size_t)i] == i ? i : root[(size_t)i] = rootOf(root[(size_t)i]); };
    std::map<int, int> firstAt;  // vertex -> first kept edge index there
    for (size_t i = 0; i < keep.size(); ++i)
        for (int v : t->node(keep[i])->vertex) {
            if (!v) continue;
            auto [it, fresh] = firstAt.emplace(v, (int)i);
            if (!fresh) root[(size_t)rootOf((int)i)] = rootOf(it->second);
        }
    std::map<int, std::vector<int>> pieces;
    for (size_t i = 0; i < keep.size(); ++i) pieces[rootOf((int)i)].push_back(keep[i]);
    BRep_Builder bb;
    TopoDS_Compound all;
    bb.MakeCompound(all);
    for (auto& [r, list] : pieces) {
        TopoDS_Wire w;
        bb.MakeWire(w);
        for (int e : list) bb.Add(w, t->node(e)->shape);
        bb.Add(all, w);
    }
    const TopoDS_Shape shape = pieces.size() == 1 ? TopoDS_Iterator(all).Value() : TopoDS_Shape(all);
    return setBodyShape(body, shape, Handle(BRepTools_History)());
    GM_GUARD_END
}

int GM_EDGE_make_wire_body(int n_edges, const GM_tag_t* edges, const GM_EDGE_make_wire_body_o_t* options,
                           GM_tag_t* body, GM_TOPOL_track_r_t* tracking) {
    if (!body || n_edges <= 0 || !edges || (options && !num::tolerance(options->tolerance)))
        return GM_ERR_bad_argument;
    *body = 0;
    if (tracking) *tracking = GM_TOPOL_track_r_t{0, nullptr};
    for (int i = 0; i < n_edges; ++i) {
        int st = checkClass(edges[i], GM_CLASS_edge);
        if (st) return st;
    }
    const double tolerance = std::max(options ? options->tolerance : 1e-5, Precision::Confusion());
    const bool disjoint = options ? options->allow_disjoint != 0 : true;
    const bool general = (options ? options->allow_general != 0 : false) || session().generalTopology;
    GM_GUARD_BEGIN
    // vertices closer than the tolerance become one: the first vertex made
    // within the tolerance of a point, found among those in the cells around
    // it of a grid twice the tolerance wide (so that rounding never puts one
    // within the tolerance two cells away); every vertex made is in the grid
    // until a point too far out for its cells comes, and from then on all
    // are scanned
    std::vector<gp_Pnt> reps;
    std::vector<TopoDS_Vertex> repVertex;
    struct CellHash {
        size_t operator()(const std::array<long long, 3>& c) const {
            const auto u = [&c](size_t k) { return static_cast<unsigned long long>(c[k]); };
            return std::hash<unsigned long long>()(u(0) * 73856093ULL ^ u(1) * 19349663ULL ^ u(2) * 83492791ULL);
        }
    };
    std::unordered_map<std::array<long long, 3>, std::vector<size_t>, CellHash> cells;
    bool gridded = true;
    const double cell = 2 * tolerance;
    const auto cellOf = [cell](const gp_Pnt& p, std::array<long long, 3>& c) {
        const double x[3] = {p.X() / cell, p.Y() / cell, p.Z() / cell};
        for (int k = 0; k < 3; ++k) {
            if (!(std::fabs(x[k]) < 1e15)) return false;
            c[(size_t)k] = (long long)std::floor(x[k]);
        }
        return true;
    };
    auto vertexAt = [&](const gp_Pnt& p) {
        std::array<long long, 3> c{};
        gridded = gridded && cellOf(p, c);
        if (gridded) {
            size_t first = reps.size();
            for (long long dx = -1; dx <= 1; ++dx)
                for (long long dy = -1; dy <= 1; ++dy)
                    for (long long dz = -1; dz <= 1; ++dz) {
                        const auto it = cells.find({c[0] + dx, c[1] + dy, c[2] + dz});
                        if (it == cells.end()) continue;
                        for (size_t i : it->second)
                            if (i < first && reps[i].Distance(p) <= tolerance) first = i;
                    }
            if (first < reps.size()) return repVertex[first];
            cells[c].push_back(reps.size());
        } else {
            for (size_t i = 0; i < reps.size(); ++i)
                if (reps[i].Distance(p) <= tolerance) return repVertex[i];
        }
        reps.push_back(p);
        repVertex.push_back(BRepBuilderAPI_MakeVertex(p));
        return repVertex.back();
    };
    std::vector<TopoDS_Edge> made;
    std::vector<int> src;
    std::vector<bool> rev;
    const bool checked = options && options->o_t_version >= 2;
    for (int i = 0; i < n_edges; ++i) {
        if (std::find(edges, edges + i, edges[i]) != edges + i) continue;
        const TNode* n = nodeOf(edges[i]);
        const TopoDS_Edge e = TopoDS::Edge(n->shape);
        if (checked && edgeCollapses(e, tolerance)) return GM_ERR_wire_degenerate;
        double f = 0, l = 0;
        Handle(Geom_Curve) c = edgeCurve(e);
        BRep_Tool::Range(e, f, l);
        if (c.IsNull()) return GM_ERR_general;
        c = Handle(Geom_Curve)::DownCast(c->Copy());
        TopoDS_Edge ne;
        if (n->kind == GM_EDGE_ring) {
            ne = BRepBuilderAPI_MakeEdge(c, f, l);
        } else {
            const TopoDS_Vertex a = vertexAt(c->Value(f)), b = vertexAt(c->Value(l));
            BRepBuilderAPI_MakeEdge me(c, a, b, f, l);
            if (!me.IsDone()) return GM_ERR_general;
            ne = me.Edge();
        }
        made.push_back(ne);
        src.push_back(edges[i]);
        rev.push_back(edgeReversed(edges[i]));
    }
    if (checked)
        if (int st = checkWireEdges(made, tolerance)) return st;
    // connected pieces and branching
    std::vector<int> comp(made.size());
    std::iota(comp.begin(), comp.end(), 0);
    std::function<int(int)> root = [&](int i) { return comp[(size_t)i] == i ? i : comp[(size_t)i] = root(comp[(size_t)i]); };
    std::map<const void*, std::vector<int>> at;
    for (size_t i = 0; i < made.size(); ++i) {
        TopoDS_Vertex a, b;
        TopExp::Vertices(made[i], a, b);
        if (a.IsNull()) continue;
        at[a.TShape().get()].push_back((int)i);
        if (!b.IsSame(a)) at[b.TShape().get()].push_back((int)i);
    }
    for (auto& [v, list] : at) {
        if (list.size() > 2 && !general) {
            // Four or more edges at a vertex: a closed wire touching itself.
            if (checked && list.size() > 3) return GM_ERR_wire_degenerate;
            return GM_ERR_bad_argument;
        }
        for (int i : list) comp[(size_t)root(i)] = root(list.front());
    }
    std::map<int, std::vector<int>> pieces;
    for (size_t i = 0; i < made.size(); ++i) pieces[root((int)i)].push_back((int)i);
    if (pieces.size() > 1 && !disjoint) return GM_ERR_not_connected;
    BRep_Builder bb;
    TopoDS_Compound all;
    bb.MakeCompound(all);
    for (auto& [r, list] : pieces) {
        TopoDS_Wire w;
        bb.MakeWire(w);
        for (int i : list) bb.Add(w, made[(size_t)i]);
        bb.Add(all, w);
    }
    const TopoDS_Shape shape = pieces.size() == 1 ? TopoDS_Iterator(all).Value() : TopoDS_Shape(all);
    *body = newBody(shape, find(src.front())->partition);
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i < made.size(); ++i) {
        const int ne = tagOf(*body, made[i]);
        if (!ne) continue;
        if (rev[i]) mut(ne)->reversed = true;
        copyAttribs(src[i], ne, false);
        pairs.emplace_back(src[i], ne);
    }
    return trackCreated(pairs, tracking);
    GM_GUARD_END
}

int GM_EDGE_reset_precision(GM_tag_t edge, int* result) {
    if (result) *result = 0;
    int st = checkClass(edge, GM_CLASS_edge);
    if (st) return st;
    GM_GUARD_BEGIN
    const TNode* n = nodeOf(edge);
    const int body = bodyOf(edge);
    if (BRep_Tool::Tolerance(TopoDS::Edge(n->shape)) > Precision::Confusion() * (1.0 + 1e-9)) {
        Handle(BRepTools_History) h;
        const TopoDS_Shape copy = copyWithHistory(find(body)->shape, h);
        TopoDS_Edge ce = TopoDS::Edge(h->Modified(n->shape).First());
        BRep_Builder bb;
        bb.UpdateEdge(ce, Precision::Confusion());
        BRepLib::SameParameter(ce, Precision::Confusion(), true);  // raises it to what the geometry needs
        st = setBodyShape(body, copy, h);
        if (st) return st;
    }
    if (result) *result = GM_RESULT_precision_reset;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_EDGE_reset_precision_list(int n_edges, const GM_tag_t* edges, int* results) {
    if (n_edges < 0 || (n_edges > 0 && !edges)) return GM_ERR_bad_argument;
    for (int i = 0; i < n_edges; ++i)
        if (results) results[i] = 0;
    for (int i = 0; i < n_edges; ++i)
        if (int st = checkClass(edges[i], GM_CLASS_edge)) return st;
    GM_GUARD_BEGIN
    // The edges above OCCT's floor, body by body in the order first met.
    std::vector<int> bodies;
    std::map<int, std::vector<TopoDS_Shape>> loose;
    for (int i = 0; i < n_edges; ++i) {
        const TopoDS_Edge e = TopoDS::Edge(nodeOf(edges[i])->shape);
        if (BRep_Tool::Tolerance(e) <= Precision::Confusion() * (1.0 + 1e-9)) continue;
        const int body = bodyOf(edges[i]);
        auto [at, fresh] = loose.try_emplace(body);
        if (fresh) bodies.push_back(body);
        at->second.push_back(e);
    }
    // One copy of each body; every edge is tightened on it, then the body
    // takes the copy at once.
    std::vector<std::pair<TopoDS_Shape, Handle(BRepTools_History)>> copies;
    for (int body : bodies) {
        Handle(BRepTools_History) h;
        const TopoDS_Shape copy = copyWithHistory(find(body)->shape, h);
        BRep_Builder bb;
        for (const TopoDS_Shape& e : loose[body]) {
            TopoDS_Edge ce = TopoDS::Edge(h->Modified(e).First());
            bb.UpdateEdge(ce, Precision::Confusion());
            BRepLib::SameParameter(ce, Precision::Confusion(), true);  // raises it to what the geometry needs
        }
        copies.emplace_back(copy, h);
    }
    for (size_t k = 0; k < bodies.size(); ++k)
        if (int st = setBodyShape(bodies[k], copies[k].first, copies[k].second)) return st;
    for (int i = 0; i < n_edges; ++i)
        if (results) results[i] = GM_RESULT_precision_reset;
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
