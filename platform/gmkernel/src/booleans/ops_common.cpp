// Shared pieces of the heavy operations: the status table, body access,
// attribute transfer and tracking records.

#include "ops_common.h"
#include "ops.h"
#include "valid_patch.h"
#include "edge_figures.h"
#include "face_memo.h"
#include "imprint_reads.h"
#include "compare_switch.h"
#include "geom_util.h"
#include "test_hooks.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_Edge.hxx>
#include <BRepCheck_Vertex.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <BRepCheck_ListIteratorOfListOfStatus.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepCheck_Solid.hxx>
#include <BRep_Builder.hxx>
#include <BRep_CurveOnSurface.hxx>
#include <BRep_GCurve.hxx>
#include <BRep_ListIteratorOfListOfCurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <Bnd_Box.hxx>
#include <Bnd_Box2d.hxx>
#include <ElSLib.hxx>
#include <Geom_Plane.hxx>
#include <gp_Pln.hxx>
#include <BRep_TVertex.hxx>
#include <BRep_Tool.hxx>
#include <NCollection_DataMap.hxx>
#include <NCollection_Map.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <TopTools_OrientedShapeMapHasher.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Iterator.hxx>
#include <Precision.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace gmk::ops {

// The status each operation answers for each kind of OCCT failure. OCCT
// gives no codes of its own for most of these; the codes are the ones the
// callers treat as that failure:
//
// | failure          | boolean | body imprint | face imprint | curve imprint | sweep/spin | sew  | replace | section | check |
// |------------------|---------|--------------|--------------|---------------|------------|------|---------|---------|-------|
// | bad input        | 3       | 3            | 3            | 3             | 3          | 3    | 3       | 3       | 3     |
// | intersection     | 5059    | 5059         | 5059         | 54            | 1010       | 1025 | 1030    | 5059    | 1040  |
// | build            | 5059    | 5059         | 5059         | 5059          | 1010       | 1025 | 1030    | 5059    | 1040  |
// | invalid result   | 5060    | 5060         | 5060         | 5060          | 1010       | 1025 | 1030    | 5060    | -     |
// | operands missed  | 5072    | 5072         | 1067         | 54            | -          | 1025 | -       | 5072    | -     |
// | not on surface   | -       | -            | -            | 915           | -          | -    | -       | -       | -     |
//
// 5072 is a warning (the result is valid and counts as success); 5059 and
// 5060 are failures after which a caller may retry without match data.
int statusOf(OpKind op, Failure f) {
    switch (f) {
    case Failure::None: return GM_ERR_OK;
    case Failure::BadInput: return GM_ERR_bad_argument;
    case Failure::NotOnSurface: return GM_ERR_curve_not_on_surf;
    default: break;
    }
    switch (op) {
    case OpKind::Sweep: return GM_ERR_sweep_failed;
    case OpKind::Sew: return GM_ERR_sew_failed;
    case OpKind::Replace: return GM_ERR_replace_failed;
    case OpKind::Check: return GM_ERR_check_failed;
    default: break;
    }
    switch (f) {
    case Failure::Intersection:
        return op == OpKind::CurveImprint ? GM_ERR_imprint_missed : GM_ERR_bool_failed;
    case Failure::Build: return GM_ERR_bool_failed;
    case Failure::Invalid: return GM_ERR_bool_bad_result;
    case Failure::Missed:
        if (op == OpKind::FaceImprint) return GM_ERR_faces_do_not_meet;
        if (op == OpKind::CurveImprint) return GM_ERR_imprint_missed;
        return GM_ERR_bool_accepted;
    default: return GM_ERR_general;
    }
}

int bodyShape(int body, TopoDS_Shape& shape) {
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    shape = e->shape;
    return GM_ERR_OK;
}

TopoDS_Shape bigFace(const Handle(Geom_Surface)& surf, const gp_Pnt& near, double size) {
    Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(surf);
    if (!plane.IsNull()) {
        double u, v;
        ElSLib::Parameters(plane->Pln(), near, u, v);
        return BRepBuilderAPI_MakeFace(plane, u - size, u + size, v - size, v + size, Precision::Confusion()).Shape();
    }
    double a0, a1, b0, b1;
    surf->Bounds(a0, a1, b0, b1);
    if (Precision::IsInfinite(a0) || Precision::IsInfinite(a1) || Precision::IsInfinite(b0) ||
        Precision::IsInfinite(b1))
        return TopoDS_Shape();
    return BRepBuilderAPI_MakeFace(surf, Precision::Confusion()).Shape();
}

int facesOfOneBody(int n, const GM_tag_t* faces, int* body) {
    *body = 0;
    if (n <= 0 || !faces) return GM_ERR_bad_argument;
    int found = 0;
    for (int i = 0; i < n; ++i) {
        if (int st = checkClass(faces[i], GM_CLASS_face)) return st;
        const int b = bodyOf(faces[i]);
        if (found && b != found) return GM_ERR_bad_argument;
        found = b;
    }
    *body = found;
    return GM_ERR_OK;
}

namespace {

// Calls fn on each sub-shape of a type in a shape, in the order
// TopExp_Explorer(shape, type) gives them and located and oriented as it
// gives them (the shape itself first if it is of that type), until fn answers
// false; answers whether it went through them all. The walk takes plain
// iterators: the explorer allocates its stack of iterators for every walk,
// and the validity check walks the edges of every face of a body.
template <class Fn>
bool eachSub(const TopoDS_Shape& shape, TopAbs_ShapeEnum type, Fn&& fn) {
    if (shape.ShapeType() == type) return fn(shape);
    if (shape.ShapeType() > type) return true;
    for (TopoDS_Iterator it(shape); it.More(); it.Next())
        if (!eachSub(it.Value(), type, fn)) return false;
    return true;
}

// What an edge's own checks read besides its curves and points: a change of
// tolerance or representations shows that it is not the edge that passed.
struct EdgePrint {
    double tolerance = 0;
    int curves = 0;
    double vertexTolerance[2] = {0, 0};
    int vertexPoints[2] = {0, 0};
    bool operator==(const EdgePrint& o) const {
        return tolerance == o.tolerance && curves == o.curves && vertexTolerance[0] == o.vertexTolerance[0] &&
               vertexTolerance[1] == o.vertexTolerance[1] && vertexPoints[0] == o.vertexPoints[0] &&
               vertexPoints[1] == o.vertexPoints[1];
    }
};

// (The vertices are the edge's first and last, as TopExp::Vertices finds
// them: the last one so oriented in the edge; read where they lie, without
// placing them. The kernel's edges and vertices are OCCT's B-rep ones, told
// by their type rather than by a cast that searches the class tree.)
EdgePrint printOf(const TopoDS_Edge& e) {
    EdgePrint p;
    p.tolerance = BRep_Tool::Tolerance(e);
    const TopoDS_TShape* edge = e.TShape().get();
    if (edge->DynamicType() == STANDARD_TYPE(BRep_TEdge))
        p.curves = static_cast<const BRep_TEdge*>(edge)->Curves().Extent();
    for (TopoDS_Iterator it(e, Standard_False, Standard_False); it.More(); it.Next()) {
        const TopoDS_Shape& v = it.Value();
        const int end = v.Orientation() == TopAbs_FORWARD ? 0 : v.Orientation() == TopAbs_REVERSED ? 1 : -1;
        if (end < 0) continue;
        p.vertexTolerance[end] = BRep_Tool::Tolerance(TopoDS::Vertex(v));
        const TopoDS_TShape* vertex = v.TShape().get();
        p.vertexPoints[end] = vertex->DynamicType() == STANDARD_TYPE(BRep_TVertex)
                                  ? static_cast<const BRep_TVertex*>(vertex)->Points().Extent()
                                  : 0;
    }
    return p;
}

// A shape that passed the check, with its faces (as oriented in it) and the
// prints of its edges. The record of a shape that passed the check of a
// patch (see checkPatch) is made from the record of the shape the change
// started from, its base: it holds only the faces and edges the change
// added and the ones it took away, and answers for the rest what its base
// answers. So noting such a shape costs what the change holds, whatever
// the size of the body; records are merged as the chain grows (see
// mergedRecord), and a chain grown kValidChainDepth long is noted whole
// again (only when every wire is read again: see local_reads.cpp).
using ShapeSet = NCollection_Map<TopoDS_Shape, TopTools_ShapeMapHasher>;
// Each record's number, never reused (a loop's remembered pass names the
// record it passed in by it, see LoopPass).
uint64_t nextRecordSerial() {
    static uint64_t serial = 0;
    return ++serial;
}
// How many times a record's prints were written again in place (see
// notePlaneCurvesStored): a loop's remembered pass holds only while none was.
uint64_t& printsRewritten() {
    static uint64_t n = 0;
    return n;
}
struct ValidShape {
    TopoDS_Shape shape;
    std::shared_ptr<const ValidShape> base;
    int depth = 0;  // records below this one
    uint64_t serial = nextRecordSerial();  // (a record is never copied: its number is its own)
    ValidShape() = default;
    ValidShape(const ValidShape&) = delete;
    ValidShape& operator=(const ValidShape&) = delete;
    NCollection_DataMap<TopoDS_Shape, TopAbs_Orientation, TopTools_ShapeMapHasher> faces;
    NCollection_DataMap<TopoDS_Shape, EdgePrint, TopTools_ShapeMapHasher> edges;
    // its faces on planes (as oriented in it) by plane
    std::unordered_map<const Geom_Surface*, std::vector<TopoDS_Face>> planeFaces;
    ShapeSet goneFaces, goneEdges;  // of the base's, the ones the change took away
    // How many patches the record holds; for a record that holds the
    // records of several patches merged (see mergedRecord), the numbers of
    // those it answers for alike (the topmost down to, and with, the first
    // that took edges away), and whether one of them took edges away.
    int span = 1;
    std::vector<uint64_t> heldAlike;  // (ascending: looked up once per old loop)
    bool heldTookEdges = false;
    // Whether the shape is one solid of one closed shell in which every edge
    // is used by two faces, once each way round, none degenerated (see
    // plainClosedShell): -1 until asked.
    mutable int plainShell = -1;

    const TopAbs_Orientation* face(const TopoDS_Shape& f) const {
        for (const ValidShape* v = this; v; v = v->base.get()) {
            if (const TopAbs_Orientation* o = v->faces.Seek(f)) return o;
            if (v->goneFaces.Contains(f)) return nullptr;
        }
        return nullptr;
    }
    const EdgePrint* edge(const TopoDS_Shape& e) const {
        for (const ValidShape* v = this; v; v = v->base.get()) {
            if (const EdgePrint* p = v->edges.Seek(e)) return p;
            if (v->goneEdges.Contains(e)) return nullptr;
        }
        return nullptr;
    }
    // The shape's faces on a plane surface (as oriented in it).
    std::vector<TopoDS_Face> facesOn(const Geom_Surface* surface) const {
        std::vector<TopoDS_Face> out;
        for (const ValidShape* v = this; v; v = v->base.get()) {
            auto found = v->planeFaces.find(surface);
            if (found == v->planeFaces.end()) continue;
            for (const TopoDS_Face& f : found->second) {
                // (a record above that added or took away the face answers for it)
                bool hidden = false;
                for (const ValidShape* above = this; above != v && !hidden; above = above->base.get())
                    hidden = above->faces.IsBound(f) || above->goneFaces.Contains(f);
                if (!hidden) out.push_back(f);
            }
        }
        return out;
    }
};

// Shapes that passed the check lately. OCCT shapes are never changed in
// place here, so a shape that passed once passes again: the same result (the
// result of a boolean, the target of the next feature) is not checked twice.
// The entries hold their shapes, so an address is never taken for another.
std::vector<std::shared_ptr<ValidShape>>& validShapes() {
    static std::vector<std::shared_ptr<ValidShape>> shapes;
    return shapes;
}
constexpr size_t kValidShapesKept = 8;
constexpr int kValidChainDepth = 24;

// The records of shapes held known valid (holdKnownValid), with their holds'
// numbers. A held record found here goes back among the latest when its
// shape is asked about: the shape passed, its record holds it, and shapes are
// never changed in place (what is, curves added and tolerances raised, the
// record follows as it does among the latest).
constexpr size_t kHeldValidShapes = 16;
struct HeldValidShapes {
    std::vector<std::pair<int, std::shared_ptr<ValidShape>>> held;
    int last = 0;
};
HeldValidShapes& heldValidShapes() {
    static HeldValidShapes h;
    return h;
}
std::shared_ptr<ValidShape> restoreHeld(const TopoDS_Shape& shape) {
    for (const auto& [hold, v] : heldValidShapes().held) {
        if (!v->shape.IsEqual(shape)) continue;
        auto& shapes = validShapes();
        if (shapes.size() >= kValidShapesKept) shapes.erase(shapes.begin());
        shapes.push_back(v);
        return v;
    }
    return nullptr;
}

// Small shapes that passed (tools: a feature's volume, its moved copies, a
// pattern's bodies) are also kept apart from the latest few, with their faces
// indexed, so a boolean with many tools finds every tool's faces that come
// through unchanged as passed, not only those of the last few tools noted.
// Kept while they hold at most kPassedToolFacesKept faces in all; the oldest
// go first.
constexpr int kPassedToolFaces = 64;         // the most faces of a shape kept here
constexpr int kPassedToolFacesKept = 16384;  // the most faces of all shapes kept here
struct PassedTools {
    std::deque<std::shared_ptr<const ValidShape>> kept;
    int faces = 0;
    // each face of a kept shape (as TopTools_ShapeMapHasher tells faces
    // apart) to the latest kept shape holding it
    NCollection_DataMap<TopoDS_Shape, std::shared_ptr<const ValidShape>, TopTools_ShapeMapHasher> byFace;
};
PassedTools& passedTools() {
    static PassedTools tools;
    return tools;
}

// OCCT's analyzer with its geometric checks, on the calling thread: the
// check hands it a few faces (those that changed) or one new sheet, and
// for such shapes spreading the work over threads costs more than it saves
// (the answer is the same either way).
constexpr Standard_Boolean kGeometricChecks = Standard_True;
constexpr Standard_Boolean kAnalyzerInParallel = Standard_False;

// A map keyed by shapes as TopTools_ShapeMapHasher tells them apart (the
// same TShape in the same place) that holds its first few entries in an
// array looked through one by one and moves them to a hashed map only when
// more come: the loops of faces that sketches and pockets make are short, a
// face may hold hundreds of them, and the checks below look at each loop
// and face with a map or two of their own.
template <class V>
class SmallShapeMap {
public:
    const V* seek(const TopoDS_Shape& s) const {
        if (!spilled_) {
            for (size_t i = 0; i < n_; ++i)
                if (few_[i].first.IsSame(s)) return &few_[i].second;
            return nullptr;
        }
        return many_.Seek(s);
    }
    V* seek(const TopoDS_Shape& s) { return const_cast<V*>(static_cast<const SmallShapeMap&>(*this).seek(s)); }
    // Binds a shape, or gives it a new value when it is bound.
    void put(const TopoDS_Shape& s, const V& v) {
        if (V* was = seek(s)) *was = v;
        else bind(s, v);
    }
    // Binds a shape not bound yet; false (and nothing changed) when it is.
    bool bind(const TopoDS_Shape& s, const V& v) {
        if (seek(s)) return false;
        if (!spilled_ && n_ == kFew) {
            for (size_t i = 0; i < n_; ++i) many_.Bind(few_[i].first, few_[i].second);
            spilled_ = true;
        }
        if (spilled_) many_.Bind(s, v);
        else few_[n_++] = {s, v};
        return true;
    }
    // Whether every value answers pred.
    template <class Pred>
    bool allValues(Pred&& pred) const {
        if (!spilled_) {
            for (size_t i = 0; i < n_; ++i)
                if (!pred(few_[i].second)) return false;
            return true;
        }
        for (typename NCollection_DataMap<TopoDS_Shape, V, TopTools_ShapeMapHasher>::Iterator it(many_); it.More();
             it.Next())
            if (!pred(it.Value())) return false;
        return true;
    }

private:
    static constexpr size_t kFew = 16;
    std::pair<TopoDS_Shape, V> few_[kFew];
    size_t n_ = 0;
    bool spilled_ = false;
    NCollection_DataMap<TopoDS_Shape, V, TopTools_ShapeMapHasher> many_;
};

// Whether a wire is a simple loop: no edge twice, none degenerated or
// internal, and each of its vertices ends exactly two of its edges.
bool simpleLoop(const TopoDS_Shape& wire) {
    SmallShapeMap<char> edges;
    SmallShapeMap<int> ends;
    bool any = false;
    for (TopoDS_Iterator e(wire); e.More(); e.Next(), any = true) {
        if (e.Value().ShapeType() != TopAbs_EDGE) return false;
        const TopoDS_Edge& edge = TopoDS::Edge(e.Value());
        const TopAbs_Orientation o = edge.Orientation();
        if ((o != TopAbs_FORWARD && o != TopAbs_REVERSED) || !edges.bind(edge, 0) || BRep_Tool::Degenerated(edge))
            return false;
        TopoDS_Vertex v[2];
        TopExp::Vertices(edge, v[0], v[1]);
        for (const TopoDS_Vertex& x : v) {
            if (x.IsNull()) return false;
            if (int* n = ends.seek(x)) ++*n;
            else ends.bind(x, 1);
        }
    }
    return any && ends.allValues([](int n) { return n == 2; });
}

// Whether the checks of a face, of its wires and of its edges and vertices
// in it come out the same with the face turned over. They read the face
// turned forward, or read only the curves of its edges on its surface,
// except where an edge has two such curves (a seam: the orientation says
// which curve is which) and where a wire passes a vertex more than once (the
// way round decides which edge follows which). So: no edge lies on the face
// twice or is closed on its surface, every wire is a simple loop (each of its
// vertices ends exactly two of its edges), and no edge is degenerated or
// internal.
// (loopsSimple: the caller found every wire of the face a simple loop.)
bool sameEitherWay(const TopoDS_Face& face, bool loopsSimple = false) {
    SmallShapeMap<char> seen;  // the edges met so far
    for (TopoDS_Iterator w(face); w.More(); w.Next()) {
        if (!loopsSimple && (w.Value().ShapeType() != TopAbs_WIRE || !simpleLoop(w.Value()))) return false;
        for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
            if (!seen.bind(e.Value(), 0) || BRep_Tool::IsClosed(TopoDS::Edge(e.Value()), face)) return false;
    }
    return true;
}

// Whether a face of a shape is a face of a shape that passed, with edges
// that are still what they were, oriented the same way or turned over where
// that changes none of its checks.
// The latest shapes first: a face left as it was by the operation that made
// the shape is found in the shape it started from as it is now (an older
// shape, such as a tool that gave the face, may hold it turned over or with
// edges that have changed since).
bool facePassed(const TopoDS_Shape& face) {
    int eitherWay = -1;  // not yet known
    auto passedIn = [&](const ValidShape& v) {
        const TopAbs_Orientation* o = v.face(face);
        if (!o) return false;
        if (*o != face.Orientation()) {
            if (eitherWay < 0) eitherWay = sameEitherWay(TopoDS::Face(face)) ? 1 : 0;
            if (eitherWay == 0) return false;
        }
        return eachSub(face, TopAbs_EDGE, [&](const TopoDS_Shape& e) {
            const EdgePrint* p = v.edge(e);
            return p && *p == printOf(TopoDS::Edge(e));
        });
    };
    const auto& shapes = validShapes();
    for (auto at = shapes.rbegin(); at != shapes.rend(); ++at)
        if (passedIn(**at)) return true;
    const auto* tool = passedTools().byFace.Seek(face);
    return tool && passedIn(**tool);
}

// A box in a plane's parameters holding a box in space (its corners
// projected), a little enlarged.
Bnd_Box2d boxInPlane(const Bnd_Box& box3d, const gp_Pln& plane) {
    Bnd_Box2d box;
    if (box3d.IsVoid()) return box;
    double x[2], y[2], z[2];
    box3d.Get(x[0], y[0], z[0], x[1], y[1], z[1]);
    for (int i = 0; i < 8; ++i) {
        double u = 0, v = 0;
        ElSLib::Parameters(plane, gp_Pnt(x[i & 1], y[(i >> 1) & 1], z[(i >> 2) & 1]), u, v);
        box.Add(gp_Pnt2d(u, v));
    }
    box.Enlarge(1e-6);
    return box;
}

// The box in the plane's (u, v) of a wire on a plane face: the corners of
// the edges' 3D boxes (widened by their tolerances) taken into the plane.
// It holds every box the face check draws round the wire's edges on the
// plane, which are the edges' curves taken into the plane.
Bnd_Box2d planeBox(const TopoDS_Shape& wire, const gp_Pln& plane) {
    Bnd_Box box3d;
    eachSub(wire, TopAbs_EDGE, [&](const TopoDS_Shape& e) {
        BRepBndLib::Add(e, box3d, false);
        return true;
    });
    return boxInPlane(box3d, plane);
}

// The wires of a face in their order, as the checks see them (located and
// oriented in the face).
std::vector<TopoDS_Shape> wiresOf(const TopoDS_Shape& face) {
    std::vector<TopoDS_Shape> wires;
    for (TopoDS_Iterator w(face); w.More(); w.Next()) wires.push_back(w.Value());
    return wires;
}

// A wire's figures for the check of a plane face that passed with other
// loops, remembered between checks (see faceToCheck), all under one look-up
// of the wire:
// - whether it is a simple loop (its edges and vertices alone tell, which
//   never change);
// - its box on a plane, which its edges' 3D boxes give: kept with the plane
//   and the prints of its edges it was made from, and made again when
//   either differs;
// - its last pass as an old loop of a face that passed: the number of the
//   record it passed in (every edge's print the one that record holds), and
//   its edges' figures as they were then (see edge_figures.h and
//   mayPassAsBefore).
// The switch of local_reads.cpp says whether they are remembered (and with 2
// compares each remembered answer with the one made again).
struct LoopPass {
    char simple = -1;  // whether a simple loop; -1 not yet known
    // the box on a plane
    bool boxMade = false;
    gp_Ax3 plane;
    std::vector<EdgePrint> prints;
    Bnd_Box2d box;
    // the last pass
    uint64_t passedIn = 0;  // the record's number; 0 none
    uint64_t rewrites = 0;  // printsRewritten() then
    gp_Ax3 passPlane;       // the plane of the face it passed in
    Bnd_Box2d passBox;      // the box the check took for it then
    std::vector<EdgeFigures> edges;
};

bool samePlace(const gp_Ax3& a, const gp_Ax3& b) {
    auto same = [](const gp_XYZ& p, const gp_XYZ& q) { return p.X() == q.X() && p.Y() == q.Y() && p.Z() == q.Z(); };
    return same(a.Location().XYZ(), b.Location().XYZ()) && same(a.Direction().XYZ(), b.Direction().XYZ()) &&
           same(a.XDirection().XYZ(), b.XDirection().XYZ()) && same(a.YDirection().XYZ(), b.YDirection().XYZ());
}

bool sameBox2d(const Bnd_Box2d& a, const Bnd_Box2d& b) {
    if (a.IsVoid() || b.IsVoid()) return a.IsVoid() == b.IsVoid();
    double p[4], q[4];
    a.Get(p[0], p[1], p[2], p[3]);
    b.Get(q[0], q[1], q[2], q[3]);
    return std::equal(p, p + 4, q) && a.GetGap() == b.GetGap();
}

// (each held by the memo and by the loops of the faces read last that hold
// the wire, see FaceLoops)
thread_local FaceMemo<std::shared_ptr<LoopPass>> loopPasses;

// The remembered figures of a wire, made empty on first sight.
std::shared_ptr<LoopPass> loopPassOf(const TopoDS_Shape& wire) {
    return loopPasses.of(wire, [](const TopoDS_Shape&) { return std::make_shared<LoopPass>(); });
}

// The loops of a plane face as faceToCheck reads them: its wires in their
// order (wiresOf), whether they are distinct wires (every one a wire, no two
// the same wire placed alike), and each one's remembered figures once looked
// up (null until then). Kept for the few faces checked last: the face
// checked at one patch is mostly the old face of the next, so its loops and
// their figures are then found in order, without a look-up per loop. A
// face's list of loops gains no member once the face is a member of a shape
// (OCCT's builder freezes a shape put into another and adds nothing to a
// frozen one); only rollback marks unfreeze such faces, to empty the lists
// of faces only they hold and fill them again with the same members in the
// same order (marked_shapes.cpp). So kept loops are taken only while the
// face holds as many: a member taken away, or a list emptied, is seen.
struct FaceLoops {
    std::vector<TopoDS_Shape> wires;
    bool distinct = false;
    std::vector<std::shared_ptr<LoopPass>> passes;
};

// Whether a face's wires are distinct wires: every one a wire, no two the
// same wire placed alike. Two wires are the same placed alike when they are
// one object with equal places: the wires sorted by their objects, only
// those of one object are compared by place. (The whole mode looks every one
// up by object and place.)
bool distinctWires(const std::vector<TopoDS_Shape>& wires) {
    for (const TopoDS_Shape& w : wires)
        if (w.ShapeType() != TopAbs_WIRE) return false;
    auto lookedUp = [&] {
        // (made as large as it will grow: no rehashing as a face of many loops is read)
        NCollection_Map<TopoDS_Shape, TopTools_ShapeMapHasher> seen((int)wires.size());
        bool distinct = true;
        for (const TopoDS_Shape& w : wires) distinct = seen.Add(w) && distinct;
        return distinct;
    };
    const int mode = localReadsMode();
    if (mode == kLocalReadsWhole) return lookedUp();
    std::vector<std::pair<const TopoDS_TShape*, size_t>> objects;
    objects.reserve(wires.size());
    for (size_t i = 0; i < wires.size(); ++i) objects.push_back({wires[i].TShape().get(), i});
    std::sort(objects.begin(), objects.end());
    bool distinct = true;
    for (size_t k = 0; k < objects.size() && distinct; ++k)
        for (size_t m = k + 1; m < objects.size() && objects[m].first == objects[k].first && distinct; ++m)
            distinct = !wires[objects[k].second].Location().IsEqual(wires[objects[m].second].Location());
    if (mode == kLocalReadsCompared) noteLocalReadsCompared(distinct == lookedUp(), "distinct wires");
    return distinct;
}

// Whether a face's wires are distinct, told from those of a face it was
// made from (`like`, whose wires are distinct) without sorting them: the
// wires found among like's in their order (each sought among the next
// kLikeLookAhead of like's), each the same wire as another of like's, are
// distinct among themselves; the others, at most kLikeFewWires, must be
// wires whose objects are none of the rest's. False where that does not
// tell (the wires are then sorted, see distinctWires).
constexpr size_t kLikeLookAhead = 8;
constexpr size_t kLikeFewWires = 64;
bool distinctLike(const std::vector<TopoDS_Shape>& wires, const FaceLoops& like) {
    if (!like.distinct) return false;
    const std::vector<TopoDS_Shape>& old = like.wires;
    std::vector<char> found(wires.size(), 0);
    std::vector<const TopoDS_TShape*> few;
    size_t j = 0;
    for (size_t i = 0; i < wires.size(); ++i) {
        for (size_t d = 0; d < kLikeLookAhead && j + d < old.size(); ++d)
            if (wires[i].IsEqual(old[j + d])) {
                found[i] = 1;
                j += d + 1;
                break;
            }
        if (found[i]) continue;
        if (wires[i].ShapeType() != TopAbs_WIRE || few.size() >= kLikeFewWires) return false;
        few.push_back(wires[i].TShape().get());
    }
    if (few.empty()) return true;
    std::sort(few.begin(), few.end());
    if (std::adjacent_find(few.begin(), few.end()) != few.end()) return false;
    for (size_t i = 0; i < wires.size(); ++i)
        if (found[i] && std::binary_search(few.begin(), few.end(), wires[i].TShape().get())) return false;
    return true;
}

// A face's loops read now; like: the loops of a face it was made from, if
// known (see distinctLike).
FaceLoops readFaceLoops(const TopoDS_Shape& face, const FaceLoops* like = nullptr) {
    FaceLoops l;
    l.wires = wiresOf(face);
    l.passes.resize(l.wires.size());
    const int mode = localReadsMode();
    const bool told = like && mode != kLocalReadsWhole && distinctLike(l.wires, *like);
    l.distinct = told || distinctWires(l.wires);
    if (told && mode == kLocalReadsCompared)
        noteLocalReadsCompared(distinctWires(l.wires), "distinct wires told from an old face's");
    return l;
}

constexpr size_t kFaceLoopsKept = 8;
struct RecentFaceLoops {
    std::vector<std::pair<TopoDS_Shape, std::shared_ptr<FaceLoops>>> faces;
    size_t next = 0;  // the one to give way next
};
thread_local RecentFaceLoops recentFaceLoops;

// A face's loops: those kept for it, or read now (and then kept when `keep`
// says). The whole mode reads them every time and keeps none; the comparing
// mode compares kept ones with those read now.
std::shared_ptr<FaceLoops> faceLoopsOf(const TopoDS_Shape& face, bool keep, const FaceLoops* like = nullptr) {
    const int mode = localReadsMode();
    if (mode == kLocalReadsWhole) return std::make_shared<FaceLoops>(readFaceLoops(face));
    const size_t n = (size_t)face.TShape()->NbChildren();
    for (const auto& [f, l] : recentFaceLoops.faces) {
        if (!f.IsEqual(face) || l->wires.size() != n) continue;
        if (mode == kLocalReadsCompared) {
            const FaceLoops now = readFaceLoops(face);
            bool same = now.distinct == l->distinct && now.wires.size() == l->wires.size();
            for (size_t i = 0; same && i < now.wires.size(); ++i) same = now.wires[i].IsEqual(l->wires[i]);
            noteLocalReadsCompared(same, "face's loops");
        }
        return l;
    }
    auto l = std::make_shared<FaceLoops>(readFaceLoops(face, like));
    if (keep) {
        auto& kept = recentFaceLoops;
        if (kept.faces.size() < kFaceLoopsKept) kept.faces.push_back({face, l});
        else kept.faces[kept.next] = {face, l};
        kept.next = (kept.next + 1) % kFaceLoopsKept;
    }
    return l;
}

// Whether a wire is a simple loop (simpleLoop); r: its remembered figures
// when already looked up.
bool rememberedSimpleLoop(const TopoDS_Shape& wire, LoopPass* r = nullptr) {
    const int mode = localReadsMode();
    if (mode == kLocalReadsWhole) return simpleLoop(wire);
    std::shared_ptr<LoopPass> held;
    if (!r) r = (held = loopPassOf(wire)).get();
    if (r->simple < 0) r->simple = simpleLoop(wire) ? 1 : 0;
    const bool simple = r->simple != 0;
    if (mode == kLocalReadsCompared) noteLocalReadsCompared(simple == simpleLoop(wire), "simple-loop answer");
    return simple;
}

// The box of a wire on a plane (planeBox), its edges' prints given (as the
// wire's edges come, see eachSub); r: its remembered figures when already
// looked up.
Bnd_Box2d rememberedPlaneBox(const TopoDS_Shape& wire, const gp_Pln& plane, const std::vector<EdgePrint>& prints,
                             LoopPass* r = nullptr) {
    const int mode = localReadsMode();
    if (mode == kLocalReadsWhole) return planeBox(wire, plane);
    std::shared_ptr<LoopPass> held;
    if (!r) r = (held = loopPassOf(wire)).get();
    const bool made = !r->boxMade;
    if (made) {
        r->boxMade = true;
        r->plane = plane.Position();
        r->prints = prints;
        r->box = planeBox(wire, plane);
    }
    const Bnd_Box2d box = made || (samePlace(r->plane, plane.Position()) && r->prints == prints)
                              ? r->box
                              : planeBox(wire, plane);
    if (mode == kLocalReadsCompared && !made)
        noteLocalReadsCompared(sameBox2d(box, planeBox(wire, plane)), "wire box");
    return box;
}

// The records that answer for every edge of an old loop as a record below
// them does: a record made from its base by a patch (see notePatch) adds
// only edges its base did not hold and takes away only edges its base held,
// so an edge held by a record below keeps that record's print in every
// record above it up to the first that took an edge away. The numbers of
// record v and of those below it down to (and with) the first that took an
// edge away.
// A record that holds merged records answers as the chain of them did, so
// their numbers count with its own, down to (and with) the first of them
// that took an edge away (looked up in the set it holds: a chain of merged
// records stands for every patch since the shape was noted whole).
struct RecordsAlike {
    std::vector<uint64_t> serials;
    std::vector<const std::vector<uint64_t>*> held;  // (of records in the chain, which outlive the look-up)
    bool contains(uint64_t serial) const {
        if (std::find(serials.begin(), serials.end(), serial) != serials.end()) return true;
        for (const auto* h : held)
            if (std::binary_search(h->begin(), h->end(), serial)) return true;
        return false;
    }
};
RecordsAlike recordsAnsweringAlike(const ValidShape& v) {
    RecordsAlike alike;
    for (const ValidShape* r = &v; r; r = r->base.get()) {
        alike.serials.push_back(r->serial);
        if (r->span > 1) {
            alike.held.push_back(&r->heldAlike);
            if (r->heldTookEdges) break;
            continue;
        }
        if (!r->goneEdges.IsEmpty()) break;
    }
    // (the largest first: most old loops passed in the oldest patches)
    std::sort(alike.held.begin(), alike.held.end(),
              [](const auto* a, const auto* b) { return a->size() > b->size(); });
    return alike;
}

// Whether a loop may pass as an old loop of a face of record v without its
// edges being looked up: it passed last in a record that answers for its
// edges as v does (`alike`, see recordsAnsweringAlike), no record's prints
// were written again since, and the plane is the one it passed on (its box
// is then the one taken then). It passes when, besides, its edges' and
// vertices' figures are what they were then (so each print is still the one
// that record holds; see edgeFiguresUnchanged).
bool mayPassAsBefore(const LoopPass& r, const RecordsAlike& alike, const gp_Pln& plane) {
    return r.passedIn != 0 && r.rewrites == printsRewritten() && alike.contains(r.passedIn) &&
           samePlace(r.passPlane, plane.Position());
}

// Remembers that a loop passed as an old loop of a face of the record
// numbered `serial`, on a plane, its box there taken as `box`: its edges'
// figures read now (as printOf reads them). A loop with an edge or vertex
// of another kind than OCCT's B-rep ones is not remembered.
void rememberPass(LoopPass& r, const TopoDS_Shape& wire, uint64_t serial, const gp_Pln& plane,
                  const Bnd_Box2d& box) {
    // (the edges held are the wire's: only their figures may differ)
    if ((r.passedIn == 0 || !edgeFiguresUnchanged(r.edges)) && !readEdgeFigures(wire, r.edges)) {
        r.passedIn = 0;
        return;
    }
    r.passedIn = serial;
    r.rewrites = printsRewritten();
    r.passPlane = plane.Position();
    r.passBox = box;
}

// Whether two simple loops on one plane are the same loop: the same edges,
// each used the same way round, the loops oriented alike. Where the list of
// a simple loop starts does not matter to its checks on a plane: they
// follow the loop from vertex to vertex, try every pair of its edges for
// crossing, and its first and last vertex are one vertex. (ra: a's
// remembered figures when already looked up.)
bool sameLoop(const TopoDS_Shape& a, const TopoDS_Shape& b, LoopPass* ra = nullptr) {
    if (a.Orientation() != b.Orientation() || !rememberedSimpleLoop(a, ra)) return false;
    if (a.IsEqual(b)) return true;  // one wire, placed alike: its edges are the other's
    if (!simpleLoop(b)) return false;
    // b's edges are distinct (a simple loop): each of a's must be one of
    // them, used alike, and they as many
    SmallShapeMap<TopoDS_Shape> inB;
    int nb = 0;
    for (TopoDS_Iterator e(b); e.More(); e.Next(), ++nb) inB.bind(e.Value(), e.Value());
    int na = 0;
    for (TopoDS_Iterator e(a); e.More(); e.Next(), ++na) {
        const TopoDS_Shape* same = inB.seek(e.Value());
        if (!same || !same->IsEqual(e.Value())) return false;
    }
    return na == nb;
}

// Pairs of vertices (or edges) that stand for one another, one to one.
struct Pairing {
    SmallShapeMap<TopoDS_Shape> to, from;
    // whether a and b may stand for one another (already do, or neither
    // stands for anything yet)
    bool fits(const TopoDS_Shape& a, const TopoDS_Shape& b) const {
        const TopoDS_Shape* x = to.seek(a);
        const TopoDS_Shape* y = from.seek(b);
        if (x || y) return x && y && x->IsSame(b) && y->IsSame(a);
        return true;
    }
    void pair(const TopoDS_Shape& a, const TopoDS_Shape& b) {
        if (!to.bind(a, b)) return;
        from.put(b, a);
    }
};

// Vertices as they lie in their edges (located and oriented there).
bool sameVertexContent(const TopoDS_Shape& a, const TopoDS_Shape& b, const Pairing& vertices) {
    if (a.ShapeType() != TopAbs_VERTEX || b.ShapeType() != TopAbs_VERTEX || a.Orientation() != b.Orientation())
        return false;
    Handle(BRep_TVertex) ta = Handle(BRep_TVertex)::DownCast(a.TShape());
    Handle(BRep_TVertex) tb = Handle(BRep_TVertex)::DownCast(b.TShape());
    if (ta.IsNull() || tb.IsNull() || ta->Tolerance() != tb->Tolerance() || !ta->Points().IsEmpty() ||
        !tb->Points().IsEmpty() ||
        !BRep_Tool::Pnt(TopoDS::Vertex(a)).IsEqual(BRep_Tool::Pnt(TopoDS::Vertex(b)), 0.0))
        return false;
    return vertices.fits(a, b);
}

// Whether two curve representations of edges are the same: the same
// geometry objects, locations and ranges.
bool sameCurveRep(const Handle(BRep_CurveRepresentation)& x, const Handle(BRep_CurveRepresentation)& y) {
    Handle(BRep_GCurve) ga = Handle(BRep_GCurve)::DownCast(x);
    Handle(BRep_GCurve) gb = Handle(BRep_GCurve)::DownCast(y);
    if (ga.IsNull() || gb.IsNull() || ga->DynamicType() != gb->DynamicType() ||
        !ga->Location().IsEqual(gb->Location()) || ga->First() != gb->First() || ga->Last() != gb->Last())
        return false;
    if (ga->IsCurve3D()) return ga->Curve3D() == gb->Curve3D();
    if (!ga->IsCurveOnSurface()) return false;
    Handle(BRep_CurveOnSurface) sa = Handle(BRep_CurveOnSurface)::DownCast(ga);
    Handle(BRep_CurveOnSurface) sb = Handle(BRep_CurveOnSurface)::DownCast(gb);
    if (sa.IsNull() || sb.IsNull() || sa->Surface() != sb->Surface() || sa->PCurve() != sb->PCurve() ||
        ga->IsCurveOnClosedSurface() || gb->IsCurveOnClosedSurface())
        return false;
    gp_Pnt2d p[4];
    sa->UVPoints(p[0], p[1]);
    sb->UVPoints(p[2], p[3]);
    return p[0].IsEqual(p[2], 0.0) && p[1].IsEqual(p[3], 0.0);
}

// Whether a curve an edge holds besides another edge's curves is one it
// gained on a surface the other edge has no curve on: a plain curve on a
// surface (not a closed one). The checks of the edge in a face on another
// surface never read it; the check of the edge in its own face does.
bool gainedCurveRep(const Handle(BRep_CurveRepresentation)& x, const Handle(BRep_TEdge)& other) {
    Handle(BRep_CurveOnSurface) sx = Handle(BRep_CurveOnSurface)::DownCast(x);
    if (sx.IsNull() || sx->DynamicType() != STANDARD_TYPE(BRep_CurveOnSurface) || sx->IsCurveOnClosedSurface())
        return false;
    for (BRep_ListIteratorOfListOfCurveRepresentation y(other->Curves()); y.More(); y.Next())
        if (y.Value()->IsCurveOnSurface() && y.Value()->Surface() == sx->Surface()) return false;
    return true;
}

// Whether two edges, as used in their faces, hold the same content: the
// same tolerance and flags, the same curves (the same geometry objects,
// locations and ranges, in the same order), and vertices of the same point
// and tolerance at the same ends. The checks of an edge, of its vertices and
// of the edge in a face read nothing else. Given `gained`, edge a may hold
// further curves on other surfaces among b's (see gainedCurveRep); they are
// added to it, for the caller to see each checked in its own face.
bool sameEdgeContent(const TopoDS_Shape& a, const TopoDS_Shape& b, Pairing& vertices,
                     std::vector<Handle(BRep_CurveRepresentation)>* gained = nullptr) {
    // (vertices pair up only when the whole edge matches)
    if (a.ShapeType() != TopAbs_EDGE || b.ShapeType() != TopAbs_EDGE || a.Orientation() != b.Orientation() ||
        !a.Location().IsEqual(b.Location()))
        return false;
    Handle(BRep_TEdge) ta = Handle(BRep_TEdge)::DownCast(a.TShape());
    Handle(BRep_TEdge) tb = Handle(BRep_TEdge)::DownCast(b.TShape());
    if (ta.IsNull() || tb.IsNull() || a.Closed() != b.Closed() || ta->Tolerance() != tb->Tolerance() ||
        ta->SameParameter() != tb->SameParameter() ||
        ta->SameRange() != tb->SameRange() || ta->Degenerated() != tb->Degenerated() ||
        (!gained && ta->Curves().Extent() != tb->Curves().Extent()))
        return false;
    std::vector<Handle(BRep_CurveRepresentation)> extra;
    BRep_ListIteratorOfListOfCurveRepresentation x(ta->Curves()), y(tb->Curves());
    while (x.More()) {
        if (y.More() && sameCurveRep(x.Value(), y.Value())) {
            y.Next();
        } else {
            if (!gained || !gainedCurveRep(x.Value(), tb)) return false;
            extra.push_back(x.Value());
        }
        x.Next();
    }
    if (y.More()) return false;
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> ends;
    TopoDS_Iterator va(a), vb(b);
    for (; va.More() && vb.More(); va.Next(), vb.Next()) {
        if (!sameVertexContent(va.Value(), vb.Value(), vertices)) return false;
        for (const auto& [x, y] : ends)  // a closed edge meets one vertex twice
            if (x.IsSame(va.Value()) != y.IsSame(vb.Value())) return false;
        ends.push_back({va.Value(), vb.Value()});
    }
    if (va.More() || vb.More()) return false;
    for (const auto& [x, y] : ends) vertices.pair(x, y);
    if (gained) gained->insert(gained->end(), extra.begin(), extra.end());
    return true;
}

// Whether a face holds the same content as a face that passed: one plane,
// located, oriented (or turned over where that changes none of its checks)
// and toleranced alike, and its loops simple loops of edges that hold the
// same content as the other face's, meeting at vertices that stand for the
// other face's one to one. A boolean copies edges and vertices it leaves as
// they were when it gives a face new neighbours; every check of a face, its
// loops, edges and vertices reads their content, never which objects hold
// it, so such a face passes as the other did. Given `gained`, its edges may
// also hold curves they gained on other surfaces (see sameEdgeContent):
// each such edge, as the face uses it, goes into `gained` with the curve.
using GainedCurves = std::vector<std::pair<TopoDS_Shape, Handle(BRep_CurveRepresentation)>>;
bool faceLikePassed(const TopoDS_Shape& shape, GainedCurves* gained = nullptr) {
    const TopoDS_Face& face = TopoDS::Face(shape);
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
    if (Handle(Geom_Plane)::DownCast(surface).IsNull()) return false;
    // (the loops are listed once a face with as many is found: a top with a
    // new pocket is told apart by their count)
    const int nWires = face.TShape()->NbChildren();
    if (nWires == 0) return false;
    std::vector<TopoDS_Shape> wires;
    // Every loop must be a simple loop; that is looked at once, when a face
    // with as many loops is found (a face that gained or lost loops, such as
    // a top with a new pocket, is told apart without it).
    int simple = -1;  // not yet known
    Handle(BRep_TFace) tf = Handle(BRep_TFace)::DownCast(face.TShape());
    int eitherWay = -1;
    for (const auto& v : validShapes()) {
        for (const TopoDS_Face& old : v->facesOn(surface.get())) {
            Handle(BRep_TFace) otf = Handle(BRep_TFace)::DownCast(old.TShape());
            if (!old.Location().IsEqual(face.Location()) || otf->Tolerance() != tf->Tolerance() ||
                old.Closed() != face.Closed() ||
                otf->NaturalRestriction() != tf->NaturalRestriction() || !otf->Location().IsEqual(tf->Location()) ||
                old.Infinite() != face.Infinite())
                continue;
            if (old.TShape()->NbChildren() != nWires) continue;
            const std::vector<TopoDS_Shape> oldWires = wiresOf(old);
            if (wires.empty()) wires = wiresOf(face);
            if (simple < 0) {
                simple = 1;
                for (size_t i = 0; i < wires.size() && simple; ++i)
                    if (wires[i].ShapeType() != TopAbs_WIRE || !simpleLoop(wires[i])) simple = 0;
            }
            if (!simple) return false;
            const bool turned = old.Orientation() != face.Orientation();
            if (turned) {
                if (eitherWay < 0) eitherWay = sameEitherWay(face, true) ? 1 : 0;
                if (eitherWay == 0) continue;
            }
            // the old face's edges (as used in their loops) by their curves
            std::unordered_map<const Standard_Transient*, std::vector<std::pair<size_t, TopoDS_Shape>>> byCurve;
            bool usable = true;
            for (size_t k = 0; k < oldWires.size() && usable; ++k) {
                usable = simpleLoop(oldWires[k]);
                for (TopoDS_Iterator e(oldWires[k]); e.More() && usable; e.Next()) {
                    double f = 0, l = 0;
                    TopLoc_Location el;
                    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Value()), el, f, l);
                    usable = !c.IsNull();
                    if (usable) byCurve[c.get()].push_back({k, e.Value()});
                }
            }
            if (!usable) continue;
            // turned over, a face's loops and their edges run the other way round
            auto flip = [&](const TopoDS_Shape& s) { return turned ? s.Reversed() : s; };
            Pairing vertices, edges;
            GainedCurves got;
            std::vector<int> loopOf(wires.size(), -1);
            std::vector<char> loopTaken(oldWires.size(), 0);
            bool same = true;
            for (size_t i = 0; i < wires.size() && same; ++i) {
                int n = 0;
                for (TopoDS_Iterator e(wires[i]); e.More() && same; e.Next(), ++n) {
                    double f = 0, l = 0;
                    TopLoc_Location el;
                    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Value()), el, f, l);
                    auto at = c.IsNull() ? byCurve.end() : byCurve.find(c.get());
                    same = false;
                    if (at == byCurve.end()) break;
                    for (const auto& [k, oe] : at->second) {
                        if (loopOf[i] >= 0 && (size_t)loopOf[i] != k) continue;
                        if (loopOf[i] < 0 && loopTaken[k]) continue;
                        std::vector<Handle(BRep_CurveRepresentation)> extra;
                        if (!edges.fits(e.Value(), oe) ||
                            !sameEdgeContent(flip(e.Value()), oe, vertices, gained ? &extra : nullptr))
                            continue;
                        bool own = false;  // a curve on this face's own surface is read by its check
                        for (const auto& c : extra) own |= c->Surface() == surface;
                        if (own) continue;
                        for (const auto& c : extra) got.push_back({e.Value(), c});
                        edges.pair(e.Value(), oe);
                        if (loopOf[i] < 0) {
                            loopOf[i] = (int)k;
                            loopTaken[k] = 1;
                        }
                        same = true;
                        break;
                    }
                }
                if (!same) break;
                int m = 0;
                for (TopoDS_Iterator e(oldWires[(size_t)loopOf[i]]); e.More(); e.Next()) ++m;
                same = m == n && flip(wires[i]).Orientation() == oldWires[(size_t)loopOf[i]].Orientation() &&
                       wires[i].Closed() == oldWires[(size_t)loopOf[i]].Closed();
            }
            if (same) {
                if (gained) gained->insert(gained->end(), got.begin(), got.end());
                return true;
            }
        }
    }
    return false;
}

// For each of a face's distinct wires, the place of the same wire (placed
// and oriented alike) among an old face's, -1 where none is. The old face's
// loops left in place come in their order among the face's, so they are
// first sought in order; when each of the old face's distinct wires is so
// found, none of the others is among them (it would be the same wire as
// another of the face's). Else, and in the whole mode, they are looked up,
// as an old face holding a wire twice answers (its last place); the
// comparing mode does both.
std::vector<int> sameWiresAt(const std::vector<TopoDS_Shape>& wires, const FaceLoops& old) {
    const std::vector<TopoDS_Shape>& oldWires = old.wires;
    std::vector<int> at(wires.size(), -1);
    const int mode = localReadsMode();
    if (mode != kLocalReadsWhole && old.distinct) {
        size_t j = 0;
        for (size_t i = 0; i < wires.size() && j < oldWires.size(); ++i)
            if (wires[i].IsEqual(oldWires[j])) at[i] = (int)j++;
        if (j == oldWires.size() && mode == kLocalReadsRemembered) return at;
        if (j < oldWires.size()) at.assign(wires.size(), -1);
    }
    const std::vector<int> inOrder = at;
    NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> place((int)oldWires.size());
    for (size_t j = 0; j < oldWires.size(); ++j) place.Bind(oldWires[j], (int)j);
    for (size_t i = 0; i < wires.size(); ++i) {
        const int* j = place.Seek(wires[i]);
        at[i] = j && oldWires[(size_t)*j].IsEqual(wires[i]) ? *j : -1;
    }
    if (mode == kLocalReadsCompared && old.distinct && std::count(inOrder.begin(), inOrder.end(), -1) <
                                                           (std::ptrdiff_t)inOrder.size())
        noteLocalReadsCompared(inOrder == at, "old face's loops found in order");
    return at;
}

constexpr int kFewestLoopsLeftOut = 3;  // a face of fewer loops is checked whole

// Whether faceToCheck may leave loops of a face out (and so keeps its loops).
bool mayLeaveLoopsOut(const TopoDS_Face& face) {
    TopLoc_Location loc;
    return face.TShape()->NbChildren() >= kFewestLoopsLeftOut &&
           !Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc)).IsNull();
}

// Whether a face's outer loop is a loop made anew (freshOuter, among fresh)
// that stands for the outer loop of the old face v held (the old loop of the
// largest box, gone from the face): the new loop's box holds every old
// loop's, and the edges the two share are unchanged since v passed.
// rimChange holds first the box of the edges either holds and the other
// does not (of an edge made along part of an edge gone, only of the parts
// one covers and the other does not): those parts bound the region where
// the two outer loops' regions differ, which so lies inside that one box.
// Then a box round each vertex of the edges so matched (where only their
// tolerances might be met). An old loop outside all of them lies inside the
// new outer loop as it lay inside the old one, and meets none of the new
// loop's edges but those it met, without crossing, before.
bool replacedOuterLoop(const std::vector<TopoDS_Shape>& wires, const std::vector<char>& isOld,
                       const std::vector<size_t>& fresh, const std::vector<Bnd_Box2d>& boxes,
                       const std::vector<TopoDS_Shape>& oldWires, const std::vector<int>& sameAt, const ValidShape& v,
                       const gp_Pln& pln, int& freshOuter, std::vector<Bnd_Box2d>& rimChange) {
    freshOuter = -1;
    for (size_t k : fresh)
        if (!boxes[k].IsVoid() && (freshOuter < 0 || boxes[k].SquareExtent() > boxes[(size_t)freshOuter].SquareExtent()))
            freshOuter = (int)k;
    if (freshOuter < 0) return false;
    double u0, v0, u1, v1;
    boxes[(size_t)freshOuter].Get(u0, v0, u1, v1);
    for (size_t i = 0; i < wires.size(); ++i) {
        if (!isOld[i]) continue;
        double a0, b0, a1, b1;
        boxes[i].Get(a0, b0, a1, b1);
        if (!(a0 >= u0 && b0 >= v0 && a1 <= u1 && b1 <= v1)) return false;
    }
    // the old face's outer loop: of its loops gone from the face, the one
    // of the largest box, which must hold the new outer loop's old loops too
    std::vector<char> stays(oldWires.size(), 0);
    for (int j : sameAt)
        if (j >= 0) stays[(size_t)j] = 1;
    int oldOuter = -1;
    Bnd_Box2d oldBox;
    for (size_t j = 0; j < oldWires.size(); ++j) {
        if (stays[j]) continue;
        const Bnd_Box2d b = planeBox(oldWires[j], pln);
        if (!b.IsVoid() && (oldOuter < 0 || b.SquareExtent() > oldBox.SquareExtent())) {
            oldOuter = (int)j;
            oldBox = b;
        }
    }
    if (oldOuter < 0) return false;
    oldBox.Get(u0, v0, u1, v1);
    for (size_t i = 0; i < wires.size(); ++i) {
        if (!isOld[i]) continue;
        double a0, b0, a1, b1;
        boxes[i].Get(a0, b0, a1, b1);
        if (!(a0 >= u0 && b0 >= v0 && a1 <= u1 && b1 <= v1)) return false;
    }
    // the edges of each, as the loop uses them
    NCollection_Map<TopoDS_Shape, TopTools_OrientedShapeMapHasher> inOld, inNew;
    eachSub(oldWires[(size_t)oldOuter], TopAbs_EDGE, [&](const TopoDS_Shape& e) {
        inOld.Add(e);
        return true;
    });
    eachSub(wires[(size_t)freshOuter], TopAbs_EDGE, [&](const TopoDS_Shape& e) {
        inNew.Add(e);
        return true;
    });
    std::vector<TopoDS_Edge> gone, made;
    for (NCollection_Map<TopoDS_Shape, TopTools_OrientedShapeMapHasher>::Iterator it(inNew); it.More(); it.Next()) {
        if (!inOld.Contains(it.Key())) {
            made.push_back(TopoDS::Edge(it.Key()));
            continue;
        }
        const EdgePrint* was = v.edge(it.Key());
        if (!was || !(*was == printOf(TopoDS::Edge(it.Key())))) return false;
    }
    for (NCollection_Map<TopoDS_Shape, TopTools_OrientedShapeMapHasher>::Iterator it(inOld); it.More(); it.Next())
        if (!inNew.Contains(it.Key())) gone.push_back(TopoDS::Edge(it.Key()));
    // An edge made that runs along part of an edge gone (the same curve,
    // the same way, the same tolerance: the rim trimmed back where a blend
    // or a cut meets it) changes the boundary only over the parameters one
    // of them covers and the other does not, and at its vertices.
    rimChange.clear();
    Bnd_Box region;  // of the parts that bound the region of change
    std::vector<TopoDS_Shape> ends;  // the vertices of the edges matched
    const auto addSpan = [&](const Handle(Geom_Curve)& c, const TopLoc_Location& loc, double a, double b, double tol) {
        if (!(b > a)) return;
        Bnd_Box part;
        BndLib_Add3dCurve::Add(GeomAdaptor_Curve(c, a, b), tol, part);
        region.Add(loc.IsIdentity() ? part : part.Transformed(loc.Transformation()));
    };
    std::vector<char> goneMatched(gone.size(), 0);
    for (const TopoDS_Edge& e : made) {
        double f = 0, l = 0;
        TopLoc_Location loc;
        const Handle(Geom_Curve) c = BRep_Tool::Degenerated(e) ? nullptr : BRep_Tool::Curve(e, loc, f, l);
        bool matched = false;
        for (size_t k = 0; k < gone.size() && !matched && !c.IsNull(); ++k) {
            double f0 = 0, l0 = 0;
            TopLoc_Location loc0;
            const TopoDS_Edge& o = gone[k];
            if (goneMatched[k] || o.Orientation() != e.Orientation() || BRep_Tool::Degenerated(o) ||
                BRep_Tool::Curve(o, loc0, f0, l0) != c || !loc0.IsEqual(loc) ||
                BRep_Tool::Tolerance(o) != BRep_Tool::Tolerance(e) || !(f < l) || !(f0 < l0) ||
                std::max(f, f0) >= std::min(l, l0))
                continue;
            matched = true;
            goneMatched[k] = 1;
            const double tol = BRep_Tool::Tolerance(e);
            addSpan(c, loc, std::min(f, f0), std::max(f, f0), tol);
            addSpan(c, loc, std::min(l, l0), std::max(l, l0), tol);
            for (const TopoDS_Edge& end : {e, o})
                eachSub(end, TopAbs_VERTEX, [&](const TopoDS_Shape& vertex) {
                    ends.push_back(vertex);
                    return true;
                });
        }
        if (!matched) BRepBndLib::Add(e, region, false);
    }
    for (size_t k = 0; k < gone.size(); ++k)
        if (!goneMatched[k]) BRepBndLib::Add(gone[k], region, false);
    if (!region.IsVoid()) rimChange.push_back(boxInPlane(region, pln));
    for (const TopoDS_Shape& vertex : ends) {
        Bnd_Box box;
        BRepBndLib::Add(vertex, box, false);
        if (!box.IsVoid()) rimChange.push_back(boxInPlane(box, pln));
    }
    return true;
}

// For a face on a plane that is a face which passed with some of its loops
// changed (loops cut in or taken out, the rest as they were), a face that
// answers the check for it: the same plane with the new loops, the outer
// loop and the old loops whose boxes meet a new loop's box. Every check of a
// loop, of its edges and of its vertices reads only that loop on the plane;
// loops are tried against each other for crossing only where their boxes
// meet, and for lying inside each other only where one's box holds a point
// of the other. What the old loops did among themselves passed with the old
// face. Answers the face itself when it is no such face or nothing is left
// out.
TopoDS_Shape faceToCheck(const TopoDS_Shape& shape) {
    const TopoDS_Face& face = TopoDS::Face(shape);
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
    Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(surface);
    if (plane.IsNull() || face.TShape()->NbChildren() < kFewestLoopsLeftOut) return shape;
    const std::shared_ptr<FaceLoops> faceLoops = faceLoopsOf(face, true);
    const std::vector<TopoDS_Shape>& wires = faceLoops->wires;
    if (wires.size() < (size_t)kFewestLoopsLeftOut) return shape;
    // (the wires' remembered figures are kept for the faces of the latest
    // checks: see FaceMemo)
    struct Settle {
        int n;
        ~Settle() { loopPasses.settle(n); }
    } settle{(int)wires.size()};
    const int mode = localReadsMode();
    if (!faceLoops->distinct) return shape;
    const Handle(BRep_TFace)& tf = Handle(BRep_TFace)::DownCast(face.TShape());
    // The latest shapes first: the one an operation started from holds the
    // most of the face's loops as they are now, so the fewest are checked.
    const auto& shapes = validShapes();
    for (auto at = shapes.rbegin(); at != shapes.rend(); ++at) {
        const auto& v = *at;
        for (const TopoDS_Face& old : v->facesOn(surface.get())) {
            const Handle(BRep_TFace)& otf = Handle(BRep_TFace)::DownCast(old.TShape());
            if (old.Orientation() != face.Orientation() || !old.Location().IsEqual(face.Location()) ||
                otf->Tolerance() != tf->Tolerance() || otf->NaturalRestriction() != tf->NaturalRestriction() ||
                !otf->Location().IsEqual(tf->Location()) || old.Infinite() != face.Infinite())
                continue;
            // The old face's loops: a loop left as it was is mostly the same
            // wire; else it is the old loop holding its first edge (none
            // where that edge is not in the shape that passed).
            const std::shared_ptr<FaceLoops> oldLoops = faceLoopsOf(old, false);
            const std::vector<TopoDS_Shape>& oldWires = oldLoops->wires;
            const std::vector<int> sameAt = sameWiresAt(wires, *oldLoops);
            NCollection_DataMap<TopoDS_Shape, TopoDS_Shape, TopTools_ShapeMapHasher> byEdge;  // made on first need
            auto oldLoopOf = [&](size_t i) -> const TopoDS_Shape* {
                if (sameAt[i] >= 0) return &oldWires[(size_t)sameAt[i]];
                const TopoDS_Shape firstEdge = TopoDS_Iterator(wires[i]).Value();
                if (!v->edge(firstEdge)) return nullptr;
                if (byEdge.IsEmpty())
                    for (const auto& w : oldWires)
                        for (TopoDS_Iterator e(w); e.More(); e.Next()) byEdge.Bind(e.Value(), w);
                return byEdge.Seek(firstEdge);
            };
            const gp_Pln pln = plane->Pln().Transformed(loc.Transformation());
            std::vector<char> isOld(wires.size(), 0);
            std::vector<Bnd_Box2d> boxes(wires.size());
            bool edgesSame = true;
            std::vector<EdgePrint> prints;
            // An old loop that passed before in a record answering for its
            // edges as v does, its edges' figures unchanged, passes again
            // without its edges being looked up (see mayPassAsBefore). The
            // old loops are found first, then the figures of those that may
            // pass are read in one walk (see edgeFiguresUnchangedEach; nothing
            // below writes an edge or a vertex), then each old loop is taken.
            const RecordsAlike alike = mode == kLocalReadsWhole ? RecordsAlike() : recordsAnsweringAlike(*v);
            std::vector<LoopPass*> passOf(wires.size(), nullptr);
            std::vector<const std::vector<EdgeFigures>*> figures;  // of the loops that may pass
            std::vector<size_t> figuresOf;                         // their places in the face
            constexpr size_t kAhead = 8;  // how far ahead a wire and its figures are asked for
            for (size_t i = 0; i < wires.size(); ++i) {
                if (i + kAhead < wires.size()) {
                    readAhead(wires[i + kAhead].TShape().get());
                    const int j = sameAt[i + kAhead];
                    if (j >= 0 && oldLoops->passes[(size_t)j]) readAhead(oldLoops->passes[(size_t)j].get());
                }
                if (wires[i].TShape()->NbChildren() == 0) continue;
                const TopoDS_Shape* w = oldLoopOf(i);
                LoopPass* r = nullptr;
                if (w && mode != kLocalReadsWhole) {
                    // (the figures of a wire kept with the old face's loops
                    // are the same wire's: see sameWiresAt)
                    std::shared_ptr<LoopPass>& pass = faceLoops->passes[i];
                    if (sameAt[i] >= 0) {
                        std::shared_ptr<LoopPass>& kept = oldLoops->passes[(size_t)sameAt[i]];
                        if (!kept) kept = loopPassOf(wires[i]);
                        pass = kept;
                    } else if (!pass) {
                        pass = loopPassOf(wires[i]);
                    }
                    r = pass.get();
                }
                if (!w || !sameLoop(wires[i], *w, r)) continue;
                isOld[i] = 1;
                passOf[i] = r;
                if (r && mayPassAsBefore(*r, alike, pln)) {
                    figures.push_back(&r->edges);
                    figuresOf.push_back(i);
                }
            }
            std::vector<char> unchanged;
            edgeFiguresUnchangedEach(figures, unchanged);
            std::vector<char> passesAgain(wires.size(), 0);
            for (size_t k = 0; k < figuresOf.size(); ++k) passesAgain[figuresOf[k]] = unchanged[k];
            for (size_t i = 0; i < wires.size() && edgesSame; ++i) {
                if (!isOld[i]) continue;
                LoopPass* r = passOf[i];
                const bool asBefore = passesAgain[i] != 0;
                if (asBefore && mode == kLocalReadsRemembered) {
                    boxes[i] = r->passBox;
                    continue;
                }
                prints.clear();
                edgesSame = eachSub(wires[i], TopAbs_EDGE, [&](const TopoDS_Shape& e) {
                    const EdgePrint* p = v->edge(e);
                    prints.push_back(printOf(TopoDS::Edge(e)));
                    return p && *p == prints.back();
                });
                // (an old loop's box is made from the edges just found as
                // they passed)
                if (edgesSame) boxes[i] = rememberedPlaneBox(wires[i], pln, prints, r);
                if (asBefore)  // the comparing mode: the pass read again
                    noteLocalReadsCompared(edgesSame && sameBox2d(boxes[i], r->passBox), "old loop's pass");
                if (edgesSame && r) rememberPass(*r, wires[i], v->serial, pln, boxes[i]);
            }
            if (!edgesSame) continue;
            std::vector<size_t> fresh;  // the loops that are not old ones
            for (size_t i = 0; i < wires.size(); ++i)
                if (!isOld[i]) {
                    boxes[i] = planeBox(wires[i], pln);
                    fresh.push_back(i);
                }
            // the outer loop: the old loop of the largest box, which must
            // hold every other old loop's box
            int outer = -1;
            for (size_t i = 0; i < wires.size(); ++i) {
                if (!isOld[i] || boxes[i].IsVoid()) continue;
                if (outer < 0 || boxes[i].SquareExtent() > boxes[(size_t)outer].SquareExtent()) outer = (int)i;
            }
            if (outer < 0) continue;
            const auto holdsEveryOldLoop = [&](size_t at) {
                double u0, v0, u1, v1;
                boxes[at].Get(u0, v0, u1, v1);
                for (size_t i = 0; i < wires.size(); ++i) {
                    if (!isOld[i] || i == at) continue;
                    double a0, b0, a1, b1;
                    boxes[i].Get(a0, b0, a1, b1);
                    if (!(a0 >= u0 && b0 >= v0 && a1 <= u1 && b1 <= v1)) return false;
                }
                return true;
            };
            // The outer loop changed (a cut or a blend across the face's
            // rim): the new outer loop stands for the old one, and each old
            // loop is tried against it only where the two outer loops differ.
            int freshOuter = -1;
            std::vector<Bnd_Box2d> rimChange;
            if (!holdsEveryOldLoop((size_t)outer)) {
                if (mode == kLocalReadsWhole ||
                    !replacedOuterLoop(wires, isOld, fresh, boxes, oldWires, sameAt, *v, pln, freshOuter, rimChange))
                    continue;
            }
            std::vector<char> keep(wires.size(), 0);
            size_t kept = 0;
            if (freshOuter < 0) {
                keep[(size_t)outer] = 1;
                kept = 1;
            }
            for (size_t i = 0; i < wires.size(); ++i) {
                if (isOld[i]) continue;
                keep[i] = 1;
                ++kept;
            }
            for (size_t i = 0; i < wires.size(); ++i) {
                if (!isOld[i] || keep[i]) continue;
                for (size_t k : fresh) {
                    if ((int)k == freshOuter) {
                        for (const Bnd_Box2d& near : rimChange) keep[i] = keep[i] || !near.IsOut(boxes[i]);
                    } else {
                        keep[i] = boxes[k].IsVoid() || !boxes[k].IsOut(boxes[i]);
                    }
                    if (keep[i]) break;
                }
                if (keep[i]) ++kept;
            }
            if (kept >= wires.size()) return shape;
            // The loops are taken as the face uses them (with its
            // orientation and place): the builder puts them back relative to
            // the copy, so each loop keeps its own sense. Taken as stored, a
            // loop of a reversed face would come in turned round.
            TopoDS_Shape reduced = face.EmptyCopied();
            BRep_Builder bb;
            for (size_t i = 0; i < wires.size(); ++i)
                if (keep[i]) bb.Add(reduced, wires[i]);
            if (freshOuter >= 0 && mode == kLocalReadsCompared) {
                // the loops left out beside a replaced outer loop: the face
                // checked whole answers alike
                BRepCheck_Analyzer whole(shape, kGeometricChecks, kAnalyzerInParallel);
                BRepCheck_Analyzer part(reduced, kGeometricChecks, kAnalyzerInParallel);
                noteLocalReadsCompared(whole.IsValid() == part.IsValid(), "loops left out beside a replaced outer loop");
            }
            return reduced;
        }
    }
    return shape;
}

bool statusOk(const BRepCheck_ListOfStatus& list) {
    for (BRepCheck_ListIteratorOfListOfStatus it(list); it.More(); it.Next())
        if (it.Value() != BRepCheck_NoError) return false;
    return true;
}

}  // namespace

// Whether a solid's shell is closed, connected and consistently oriented in
// the plainest way, told in one pass over its faces: the solid holds that
// one shell; every face is in it once, forward or reversed; every edge of
// every face is forward or reversed, not degenerated, and used by exactly
// two different faces, once each and the opposite way round (as the shell
// uses them), or, a seam, by the one face it closes, once each way round;
// and the faces are connected through their edges. Such a
// shell passes each of OCCT's shell and solid checks (connected, closed,
// oriented; faces once, no internal shell), which otherwise walk the faces
// several times and look each edge up again in the edges of its faces.
// False says nothing: the caller then runs those checks.
bool plainClosedShell(const TopoDS_Shape& solid) {
    TopoDS_Iterator sh(solid);
    if (!sh.More() || sh.Value().ShapeType() != TopAbs_SHELL) return false;
    const TopoDS_Shape shell = sh.Value();
    sh.Next();
    if (sh.More()) return false;
    struct Uses {
        int face[2] = {0, 0};
        TopAbs_Orientation way[2] = {TopAbs_FORWARD, TopAbs_FORWARD};
        int n = 0;
    };
    auto oriented = [](TopAbs_Orientation o) { return o == TopAbs_FORWARD || o == TopAbs_REVERSED; };
    TopTools_IndexedMapOfShape faces;
    NCollection_DataMap<TopoDS_Shape, Uses, TopTools_ShapeMapHasher> edges;
    for (TopoDS_Iterator f(shell); f.More(); f.Next()) {
        const TopoDS_Shape& face = f.Value();
        if (face.ShapeType() != TopAbs_FACE || !oriented(face.Orientation())) return false;
        const int known = faces.Extent();
        const int index = faces.Add(face);
        if (faces.Extent() == known) return false;  // a face twice
        const bool plain = eachSub(face, TopAbs_EDGE, [&](const TopoDS_Shape& e) {
            const TopoDS_Edge& edge = TopoDS::Edge(e);
            const TopAbs_Orientation way = edge.Orientation();
            if (!oriented(way) || BRep_Tool::Degenerated(edge)) return false;
            Uses* u = edges.ChangeSeek(edge);
            if (!u) {
                Uses first;
                first.face[0] = index;
                first.way[0] = way;
                first.n = 1;
                edges.Bind(edge, first);
                return true;
            }
            if (u->n != 1 || u->way[0] == way) return false;
            // (one face uses its seam both ways round)
            if (u->face[0] == index && !BRep_Tool::IsClosed(edge, TopoDS::Face(face))) return false;
            u->face[1] = index;
            u->way[1] = way;
            u->n = 2;
            return true;
        });
        if (!plain) return false;
    }
    if (faces.IsEmpty()) return false;
    std::vector<int> parent(faces.Extent() + 1);
    for (size_t i = 0; i < parent.size(); ++i) parent[i] = (int)i;
    auto root = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (NCollection_DataMap<TopoDS_Shape, Uses, TopTools_ShapeMapHasher>::Iterator it(edges); it.More(); it.Next()) {
        const Uses& u = it.Value();
        if (u.n != 2) return false;
        parent[root(u.face[0])] = root(u.face[1]);
    }
    for (int i = 2; i <= faces.Extent(); ++i)
        if (root(i) != root(1)) return false;
    return true;
}

namespace {

// A plane face to check, split by groups of its loops that may meet. OCCT's
// check of a face looks at each loop alone and tries its loops in pairs
// (crossing, one inside another, the sense of each against the others);
// two loops whose boxes in the plane lie apart neither cross nor hold one
// another, so their pair tells nothing. A face whose outer loop's box holds
// every other loop's box is checked as faces of a few groups of inner loops
// (boxes overlapping in chains) each, with the outer loop: every loop alone
// and every pair that could meet are checked as in the whole face. A face
// holding hundreds of new holes then costs their number, not its square.
// Any other face is checked whole.
constexpr size_t kLoopGroupsFrom = 3;
constexpr size_t kLoopGroupsPerPiece = 8;
std::vector<TopoDS_Shape> loopGroups(const TopoDS_Shape& shape) {
    const TopoDS_Face& face = TopoDS::Face(shape);
    TopLoc_Location loc;
    const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc));
    const std::vector<TopoDS_Shape> wires = wiresOf(face);
    if (plane.IsNull() || wires.size() < kLoopGroupsFrom) return {shape};
    const gp_Pln pln = plane->Pln().Transformed(loc.Transformation());
    std::vector<Bnd_Box2d> boxes(wires.size());
    size_t outer = 0;
    for (size_t i = 0; i < wires.size(); ++i) {
        if (wires[i].ShapeType() != TopAbs_WIRE) return {shape};
        boxes[i] = planeBox(wires[i], pln);
        if (boxes[i].IsVoid()) return {shape};
        if (boxes[i].SquareExtent() > boxes[outer].SquareExtent()) outer = i;
    }
    double u0, v0, u1, v1;
    boxes[outer].Get(u0, v0, u1, v1);
    std::vector<size_t> inner;
    for (size_t i = 0; i < wires.size(); ++i) {
        if (i == outer) continue;
        double a0, b0, a1, b1;
        boxes[i].Get(a0, b0, a1, b1);
        if (a0 < u0 || b0 < v0 || a1 > u1 || b1 > v1) return {shape};
        inner.push_back(i);
    }
    // groups of inner loops: boxes swept in order of their low u
    std::vector<size_t> group(wires.size());
    for (size_t i = 0; i < group.size(); ++i) group[i] = i;
    auto root = [&](size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    auto lowU = [&](size_t i) {
        double a0, b0, a1, b1;
        boxes[i].Get(a0, b0, a1, b1);
        return a0;
    };
    std::sort(inner.begin(), inner.end(), [&](size_t a, size_t b) { return lowU(a) < lowU(b); });
    for (size_t k = 0; k < inner.size(); ++k) {
        double a0, b0, a1, b1;
        boxes[inner[k]].Get(a0, b0, a1, b1);
        for (size_t m = k + 1; m < inner.size() && lowU(inner[m]) <= a1; ++m)
            if (!boxes[inner[k]].IsOut(boxes[inner[m]])) group[root(inner[k])] = root(inner[m]);
    }
    // the inner loops of each group, in the face's order
    std::vector<std::vector<size_t>> members(wires.size());
    for (size_t i = 0; i < wires.size(); ++i)
        if (i != outer) members[root(i)].push_back(i);
    // A piece takes up to kLoopGroupsPerPiece groups: the outer loop is
    // then checked once per few groups, not once per group. Loops of
    // different groups in one piece lie apart, so their pairs pass; a fault
    // a piece shows is one of the whole face.
    std::vector<TopoDS_Shape> pieces;
    BRep_Builder bb;
    TopoDS_Shape piece;
    size_t groupsInPiece = 0;
    for (const std::vector<size_t>& loops : members) {
        if (loops.empty()) continue;
        // each piece takes the loops as the face uses them
        if (piece.IsNull()) {
            piece = face.EmptyCopied();
            bb.Add(piece, wires[outer]);
        }
        for (size_t i : loops) bb.Add(piece, wires[i]);
        if (++groupsInPiece == kLoopGroupsPerPiece) {
            pieces.push_back(piece);
            piece.Nullify();
            groupsInPiece = 0;
        }
    }
    if (!piece.IsNull()) pieces.push_back(piece);
    if (pieces.size() < 2) return {shape};
    return pieces;
}

// ---- a face whose edges were only split ----------------------------------
//
// A boolean that meets a face only at points of its rim (a rib touching the
// top of a wall along one of its edges, a boss set against a face's end)
// gives the face back with those edges split where it met them, and nothing
// else changed. Such a face differs from the face that passed only at the
// points where an edge was split: the pieces lie on the old edge's line over
// parameters that cover its range, end to end, so every loop bounds what it
// bounded, no two edges cross that did not, and every pair of edges that now
// meet at a vertex is a pair of pieces meeting end to end. Its check is the
// checks of the pieces and of their new vertices (in the pieces and in the
// face), not the whole face's: a face that gains two split points from each
// of a hundred ribs costs what one rib changed.
//
// TARNBROOK_SPLIT_FACE_CHECK (or GM_TEST_split_face_check): 0 checks such a
// face whole, 1 (the default) checks its pieces, 2 as 1 with the face checked
// whole as well, a difference counted and said on stderr.
constexpr int kSplitFaceWhole = 0;
constexpr int kSplitFaceCompared = 2;
// A piece shorter than this many times the largest tolerance about it
// (the split edge's and its vertices') could come within a vertex's reach
// of an edge its parent met only at an end: such faces are checked whole.
constexpr double kPieceLengthOverTolerance = 10.0;

CountedSwitch& splitFaceCheck() {
    static CountedSwitch c("TARNBROOK_SPLIT_FACE_CHECK");
    return c;
}

// Whether a piece holds its parent's curves over a part of its range: the
// same flags (its tolerance may have come up a little; its own checks read
// it), and the same curve representations (the same
// geometry objects and locations, in the same order, no closed-surface one),
// each over the piece's range [f, l].
bool pieceOfEdge(const TopoDS_Edge& piece, const TopoDS_Edge& parent, double f, double l) {
    if (piece.Orientation() != parent.Orientation() || !piece.Location().IsEqual(parent.Location()) ||
        piece.Closed() != parent.Closed())
        return false;
    Handle(BRep_TEdge) tp = Handle(BRep_TEdge)::DownCast(piece.TShape());
    Handle(BRep_TEdge) to = Handle(BRep_TEdge)::DownCast(parent.TShape());
    if (tp.IsNull() || to.IsNull() || tp->SameParameter() != to->SameParameter() || tp->SameRange() != to->SameRange() || tp->Degenerated() ||
        to->Degenerated() || tp->Curves().Extent() != to->Curves().Extent())
        return false;
    BRep_ListIteratorOfListOfCurveRepresentation x(tp->Curves()), y(to->Curves());
    for (; x.More(); x.Next(), y.Next()) {
        Handle(BRep_GCurve) gx = Handle(BRep_GCurve)::DownCast(x.Value());
        Handle(BRep_GCurve) gy = Handle(BRep_GCurve)::DownCast(y.Value());
        if (gx.IsNull() || gy.IsNull() || gx->DynamicType() != gy->DynamicType() ||
            !gx->Location().IsEqual(gy->Location()) || gx->First() != f || gx->Last() != l)
            return false;
        if (gx->IsCurve3D()) {
            if (gx->Curve3D() != gy->Curve3D()) return false;
            continue;
        }
        Handle(BRep_CurveOnSurface) sx = Handle(BRep_CurveOnSurface)::DownCast(gx);
        Handle(BRep_CurveOnSurface) sy = Handle(BRep_CurveOnSurface)::DownCast(gy);
        if (sx.IsNull() || sy.IsNull() || sx->DynamicType() != STANDARD_TYPE(BRep_CurveOnSurface) ||
            sx->Surface() != sy->Surface() || sx->PCurve() != sy->PCurve())
            return false;
    }
    return true;
}

// Whether two curves are the same straight line with the same parameters,
// whatever objects hold them: lines alike (geo::sameLine), or lines alike
// trimmed alike.
bool sameStraightLine(const Handle(Geom_Curve)& a, const Handle(Geom_Curve)& b) {
    if (!geo::lineOf(a) || !geo::lineOf(b)) return false;
    Handle(Geom_TrimmedCurve) ta = Handle(Geom_TrimmedCurve)::DownCast(a);
    Handle(Geom_TrimmedCurve) tb = Handle(Geom_TrimmedCurve)::DownCast(b);
    if (ta.IsNull() != tb.IsNull()) return false;
    if (ta.IsNull()) return geo::sameLine(a, b);
    return ta->FirstParameter() == tb->FirstParameter() && ta->LastParameter() == tb->LastParameter() &&
           geo::sameLine(ta->BasisCurve(), tb->BasisCurve());
}

// Whether an edge holds an old edge's content on a copy of its line: a
// straight edge holding its 3D curve alone (its curves on planes are then
// taken from it), alike in all else (see sameEdgeContent), with vertices
// that stand for the old edge's.
bool sameLineCopy(const TopoDS_Edge& a, const TopoDS_Edge& b, Pairing& vertices) {
    if (a.Orientation() != b.Orientation() || !a.Location().IsEqual(b.Location()) || a.Closed() != b.Closed())
        return false;
    Handle(BRep_TEdge) ta = Handle(BRep_TEdge)::DownCast(a.TShape());
    Handle(BRep_TEdge) tb = Handle(BRep_TEdge)::DownCast(b.TShape());
    if (ta.IsNull() || tb.IsNull() || ta->Tolerance() != tb->Tolerance() || ta->SameParameter() != tb->SameParameter() ||
        ta->SameRange() != tb->SameRange() || ta->Degenerated() || tb->Degenerated() || ta->Curves().Extent() != 1 ||
        tb->Curves().Extent() != 1)
        return false;
    Handle(BRep_GCurve) ga = Handle(BRep_GCurve)::DownCast(ta->Curves().First());
    Handle(BRep_GCurve) gb = Handle(BRep_GCurve)::DownCast(tb->Curves().First());
    if (ga.IsNull() || gb.IsNull() || !ga->IsCurve3D() || !gb->IsCurve3D() || !ga->Location().IsEqual(gb->Location()) ||
        ga->First() != gb->First() || ga->Last() != gb->Last() || !sameStraightLine(ga->Curve3D(), gb->Curve3D()))
        return false;
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> ends;
    TopoDS_Iterator va(a), vb(b);
    for (; va.More() && vb.More(); va.Next(), vb.Next()) {
        if (!sameVertexContent(va.Value(), vb.Value(), vertices)) return false;
        ends.push_back({va.Value(), vb.Value()});
    }
    if (va.More() || vb.More()) return false;
    for (const auto& [x, y] : ends) vertices.pair(x, y);
    return true;
}

// For a face on a plane that is a face which passed with some of its
// straight edges split and nothing else changed (see above), the pieces
// that stand for the split edges (as the face uses them) and the vertices
// the splits made; false for any other face. The face's other edges and
// its vertices may be the old ones or copies holding the same content (see
// faceLikePassed), standing for the old ones one to one.
bool splitOnlyFace(const TopoDS_Face& face, std::vector<TopoDS_Edge>& pieces, std::vector<TopoDS_Vertex>& made) {
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
    if (Handle(Geom_Plane)::DownCast(surface).IsNull()) return false;
    const int nWires = face.TShape()->NbChildren();
    if (nWires == 0) return false;
    const std::vector<TopoDS_Shape> wires = wiresOf(face);
    for (const auto& w : wires)
        if (w.ShapeType() != TopAbs_WIRE || !rememberedSimpleLoop(w)) return false;
    Handle(BRep_TFace) tf = Handle(BRep_TFace)::DownCast(face.TShape());
    // an edge's first and last vertex, as they lie in it
    const auto ends = [](const TopoDS_Shape& e, TopoDS_Vertex& first, TopoDS_Vertex& last) {
        TopExp::Vertices(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), first, last);
        return !first.IsNull() && !last.IsNull() && !first.IsSame(last);
    };
    const auto& shapes = validShapes();
    std::vector<TopoDS_Shape> tried;  // (a face the latest shapes share is tried once)
    for (auto at = shapes.rbegin(); at != shapes.rend(); ++at) {
        const ValidShape& v = **at;
        for (const TopoDS_Face& old : v.facesOn(surface.get())) {
            // (a face's own tolerance is read by none of the checks of its
            // loops, edges and vertices; a merge of faces gives it anew)
            Handle(BRep_TFace) otf = Handle(BRep_TFace)::DownCast(old.TShape());
            if (std::any_of(tried.begin(), tried.end(), [&](const TopoDS_Shape& t) { return t.IsEqual(old); })) continue;
            tried.push_back(old);
            if (old.TShape() == face.TShape() || old.Orientation() != face.Orientation() ||
                !old.Location().IsEqual(face.Location()) || tf->Tolerance() > otf->Tolerance() ||
                old.Closed() != face.Closed() || otf->NaturalRestriction() != tf->NaturalRestriction() ||
                !otf->Location().IsEqual(tf->Location()) || old.Infinite() != face.Infinite() ||
                old.TShape()->NbChildren() != nWires)
                continue;
            // the old face's edges as its loops use them, by their curves,
            // each as it passed
            const std::vector<TopoDS_Shape> oldWires = wiresOf(old);
            std::unordered_map<const Standard_Transient*, std::vector<std::pair<int, TopoDS_Shape>>> byCurve;
            bool usable = true;
            for (size_t k = 0; k < oldWires.size() && usable; ++k) {
                // (each of the old loops is simple when the face's are: the
                // face's loops are the old ones with edges split, their
                // vertices standing for the old ones one to one)
                usable = oldWires[k].ShapeType() == TopAbs_WIRE;
                for (TopoDS_Iterator e(oldWires[k]); e.More() && usable; e.Next()) {
                    double f = 0, l = 0;
                    TopLoc_Location el;
                    const Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(e.Value()), el, f, l);
                    const EdgePrint* p = v.edge(e.Value());
                    usable = !c.IsNull() && p && *p == printOf(TopoDS::Edge(e.Value()));
                    if (usable) byCurve[c.get()].push_back({(int)k, e.Value()});
                }
            }
            if (!usable) continue;
            // Each edge of the face: an old edge (or a copy of one) kept, or
            // a piece of an old straight edge, in the loop that held it.
            struct Piece {
                double f, l;
                TopoDS_Edge edge;
            };
            Pairing vertices, edges;
            NCollection_DataMap<TopoDS_Shape, std::vector<Piece>, TopTools_ShapeMapHasher> piecesOf;
            std::vector<int> loopOf(wires.size(), -1);
            std::vector<char> loopTaken(oldWires.size(), 0);
            const auto inLoop = [&](size_t i, int k) {
                if (loopOf[i] >= 0) return loopOf[i] == k;
                if (loopTaken[(size_t)k]) return false;
                loopOf[i] = k;
                loopTaken[(size_t)k] = 1;
                return true;
            };
            size_t nPieces = 0;
            for (size_t i = 0; i < wires.size() && usable; ++i)
                for (TopoDS_Iterator e(wires[i]); e.More() && usable; e.Next()) {
                    const TopoDS_Edge& edge = TopoDS::Edge(e.Value());
                    double f = 0, l = 0;
                    TopLoc_Location el;
                    const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, el, f, l);
                    const auto found = c.IsNull() ? byCurve.end() : byCurve.find(c.get());
                    usable = false;
                    if (found == byCurve.end()) {
                        // an old edge made again on a copy of its line
                        for (const auto& [oc, olds] : byCurve) {
                            for (const auto& [k, oe] : olds) {
                                if (!edges.fits(edge, oe) || (loopOf[i] >= 0 && loopOf[i] != k) ||
                                    !sameLineCopy(edge, TopoDS::Edge(oe), vertices) || !inLoop(i, k))
                                    continue;
                                edges.pair(edge, oe);
                                usable = true;
                                break;
                            }
                            if (usable) break;
                        }
                        if (!usable) break;
                        continue;
                    }
                    for (const auto& [k, oe] : found->second) {
                        if (!edges.fits(edge, oe) || (loopOf[i] >= 0 && loopOf[i] != k)) continue;
                        const bool same = edge.IsEqual(oe);
                        if (!same && !sameEdgeContent(edge, oe, vertices)) continue;
                        if (!inLoop(i, k)) continue;
                        if (same) {
                            TopoDS_Vertex a, b;
                            if (!ends(edge, a, b) || !vertices.fits(a, a) || !vertices.fits(b, b)) break;
                            vertices.pair(a, a);
                            vertices.pair(b, b);
                        }
                        edges.pair(edge, oe);
                        usable = true;
                        break;
                    }
                    if (usable || !geo::lineOf(c)) continue;
                    for (const auto& [k, oe] : found->second) {
                        double f0 = 0, l0 = 0;
                        TopLoc_Location ol;
                        BRep_Tool::Curve(TopoDS::Edge(oe), ol, f0, l0);
                        if (!ol.IsEqual(el) || !(f0 <= f && f < l && l <= l0 && (f0 < f || l < l0)) ||
                            !pieceOfEdge(edge, TopoDS::Edge(oe), f, l) || !inLoop(i, k))
                            continue;
                        if (!piecesOf.IsBound(oe)) piecesOf.Bind(oe, {});
                        piecesOf.ChangeFind(oe).push_back({f, l, edge});
                        ++nPieces;
                        usable = true;
                        break;
                    }
                }
            if (!usable || nPieces == 0) continue;
            for (size_t i = 0; i < wires.size() && usable; ++i)
                usable = loopOf[i] >= 0 && wires[i].Orientation() == oldWires[(size_t)loopOf[i]].Orientation() &&
                         wires[i].Closed() == oldWires[(size_t)loopOf[i]].Closed();
            if (!usable) continue;
            // Every old edge kept or covered end to end by its pieces, which
            // meet at vertices of their own and end at the edge's vertices
            // (or copies standing for them).
            std::vector<TopoDS_Edge> foundPieces;
            std::vector<TopoDS_Vertex> foundMade;
            for (size_t k = 0; k < oldWires.size() && usable; ++k)
                for (TopoDS_Iterator e(oldWires[k]); e.More() && usable; e.Next()) {
                    const TopoDS_Edge& parent = TopoDS::Edge(e.Value());
                    if (edges.from.seek(parent)) continue;  // kept
                    std::vector<Piece>* ps = piecesOf.ChangeSeek(parent);
                    usable = ps && ps->size() >= 2;
                    if (!usable) break;
                    std::sort(ps->begin(), ps->end(), [](const Piece& a, const Piece& b) { return a.f < b.f; });
                    double f0 = 0, l0 = 0;
                    BRep_Tool::Range(parent, f0, l0);
                    TopoDS_Vertex pf, pl;
                    usable = ends(parent, pf, pl) && ps->front().f == f0 && ps->back().l == l0;
                    double largest = usable ? std::max({BRep_Tool::Tolerance(parent), BRep_Tool::Tolerance(pf),
                                                        BRep_Tool::Tolerance(pl)})
                                            : 0.0;
                    TopoDS_Vertex before;  // the far vertex of the piece before
                    for (size_t j = 0; j < ps->size() && usable; ++j) {
                        const Piece& q = (*ps)[j];
                        TopoDS_Vertex qf, ql;
                        usable = ends(q.edge, qf, ql);
                        if (!usable) break;
                        largest = std::max(largest, BRep_Tool::Tolerance(q.edge));
                        if (j == 0) usable = sameVertexContent(qf, pf, vertices);
                        else usable = q.f == (*ps)[j - 1].l && qf.IsSame(before) && !vertices.to.seek(qf);
                        if (usable && j == 0) vertices.pair(qf, pf);
                        if (usable && j + 1 == ps->size()) {
                            usable = sameVertexContent(ql, pl, vertices);
                            if (usable) vertices.pair(ql, pl);
                        } else if (usable) {
                            foundMade.push_back(ql);
                            largest = std::max(largest, BRep_Tool::Tolerance(ql));
                        }
                        before = ql;
                        foundPieces.push_back(q.edge);
                    }
                    // (a line's parameter measures its length)
                    for (size_t j = 0; j < ps->size() && usable; ++j)
                        usable = (*ps)[j].l - (*ps)[j].f > kPieceLengthOverTolerance * largest;
                }
            if (!usable) continue;
            // a vertex a split made ends two edges of the face, the two
            // pieces (not an edge of another loop, which the split would
            // make touch), and stands for no old vertex
            NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> count;
            for (const TopoDS_Vertex& x : foundMade) {
                usable = usable && !vertices.to.seek(x) && count.Bind(x, 0);
            }
            if (!usable) continue;
            for (const auto& w : wires)
                eachSub(w, TopAbs_EDGE, [&](const TopoDS_Shape& e) {
                    for (TopoDS_Iterator x(e); x.More(); x.Next())
                        if (int* n = count.ChangeSeek(x.Value())) ++*n;
                    return true;
                });
            for (NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher>::Iterator it(count); it.More();
                 it.Next())
                usable = usable && it.Value() == 2;
            if (!usable) continue;
            pieces = std::move(foundPieces);
            made = std::move(foundMade);
            return true;
        }
    }
    return false;
}

// OCCT's checks of a face whose edges were only split, on what the split
// made: each piece alone and in the face, each vertex a split made in the
// pieces that hold it and in the face.
bool splitPiecesPass(const TopoDS_Face& face, const std::vector<TopoDS_Edge>& pieces,
                     const std::vector<TopoDS_Vertex>& made) {
    for (const TopoDS_Edge& e : pieces) {
        Handle(BRepCheck_Edge) r = new BRepCheck_Edge(e);
        if (!statusOk(r->Status())) return false;
        r->InContext(face);
        if (!statusOk(r->StatusOnShape(face))) return false;
    }
    for (const TopoDS_Vertex& x : made) {
        Handle(BRepCheck_Vertex) r = new BRepCheck_Vertex(x);
        if (!statusOk(r->Status())) return false;
        for (const TopoDS_Edge& e : pieces) {
            bool holds = false;
            for (TopoDS_Iterator it(e); it.More() && !holds; it.Next()) holds = it.Value().IsSame(x);
            if (!holds) continue;
            r->InContext(e);
            if (!statusOk(r->StatusOnShape(e))) return false;
        }
        r->InContext(face);
        if (!statusOk(r->StatusOnShape(face))) return false;
    }
    return true;
}

// The check of a face whose edges were only split: -1 for any other face
// (or with the check switched off), else 1 when it passes, 0 when not.
int splitFaceAnswer(const TopoDS_Shape& shape) {
    CountedSwitch& c = splitFaceCheck();
    if (c.mode == kSplitFaceWhole) return -1;
    std::vector<TopoDS_Edge> pieces;
    std::vector<TopoDS_Vertex> made;
    const TopoDS_Face& face = TopoDS::Face(shape);
    if (!splitOnlyFace(face, pieces, made)) return -1;
    ++c.taken;
    const bool pass = splitPiecesPass(face, pieces, made);
    if (c.mode == kSplitFaceCompared) {
        const bool whole = BRepCheck_Analyzer(shape, kGeometricChecks, kAnalyzerInParallel).IsValid() == Standard_True;
        if (whole != pass) {
            ++c.differed;
            std::fprintf(stderr, "split face check: the pieces' answer (%d) differs from the whole face's (%d)\n",
                         pass ? 1 : 0, whole ? 1 : 0);
        }
    }
    return pass ? 1 : 0;
}

// The checks of the listed faces of a shape, each alone and in its face
// (OCCT's analyzer on the faces, their wires, edges and vertices), with what
// passed before left out: a face that passed in the same form (facePassed)
// or with the same content (faceLikePassed), and of a plane face that passed
// with other loops the old loops far from the new ones (faceToCheck). Every
// check of a face, of its wires and of its edges and vertices reads only the
// face and what lies below it, so a face that passed before passes again.
// False when every face had to be checked and everyFaceChecked is not set
// (nothing saved: the caller checks whole); else valid tells.
bool listedFacesPass(const std::vector<TopoDS_Shape>& faces, bool everyFaceChecked, bool& valid) {
    std::vector<TopoDS_Shape> toCheck;
    struct Gaining {
        TopoDS_Shape face;
        GainedCurves gained;
    };
    std::vector<Gaining> gaining;
    bool splitPass = true;  // of the faces whose edges were only split
    for (const TopoDS_Shape& face : faces) {
        if (facePassed(face)) continue;
        Gaining g{face, {}};
        if (faceLikePassed(face, &g.gained)) {
            if (!g.gained.empty()) gaining.push_back(std::move(g));
            continue;
        }
        const int answer = splitFaceAnswer(face);
        if (answer >= 0) {
            splitPass = splitPass && answer == 1;
            continue;
        }
        toCheck.push_back(faceToCheck(face));
    }
    // A face that passed but for curves its edges gained on other surfaces
    // (a boolean gives the edges of a tool's face that now bound a face of
    // the target that face's curves too) is left out while each such curve
    // is checked with a face checked now: the face on its surface holding
    // the edge, whose check reads the edge whole and that curve in the face.
    for (bool moved = !gaining.empty(); moved;) {
        moved = false;
        NCollection_DataMap<TopoDS_Shape, std::vector<std::pair<Handle(Geom_Surface), TopLoc_Location>>,
                            TopTools_ShapeMapHasher>
            checkedIn;  // each edge of a face checked now: that face's surfaces, placed for the edge
        for (const auto& f : toCheck) {
            TopLoc_Location loc;
            const Handle(Geom_Surface)& surface = BRep_Tool::Surface(TopoDS::Face(f), loc);
            eachSub(f, TopAbs_EDGE, [&](const TopoDS_Shape& e) {
                if (!checkedIn.IsBound(e)) checkedIn.Bind(e, {});
                checkedIn.ChangeFind(e).push_back({surface, loc.Predivided(e.Location())});
                return true;
            });
        }
        for (auto g = gaining.begin(); g != gaining.end();) {
            bool covered = true;
            for (const auto& [edge, curve] : g->gained) {
                const auto* in = checkedIn.Seek(edge);
                bool found = false;
                if (in)
                    for (const auto& [surface, loc] : *in) found |= curve->IsCurveOnSurface(surface, loc) != 0;
                covered &= found;
            }
            if (covered) {
                ++g;
                continue;
            }
            toCheck.push_back(faceToCheck(g->face));
            g = gaining.erase(g);
            moved = true;
        }
    }
    if (!everyFaceChecked && toCheck.size() == faces.size()) return false;
    BRep_Builder bb;
    TopoDS_Compound changed;
    bb.MakeCompound(changed);
    for (const auto& f : toCheck)
        for (const auto& piece : loopGroups(f)) bb.Add(changed, piece);
    valid = splitPass;
    if (valid && !toCheck.empty()) {
        BRepCheck_Analyzer analyzer(changed, kGeometricChecks, kAnalyzerInParallel);
        valid = analyzer.IsValid() == Standard_True;
    }
    return true;
}

// The check of a solid (or a compound of solids) whose faces have mostly
// passed before in the same form (or whose content is that of a face that
// passed, see faceLikePassed): OCCT's analyzer on the other faces (their
// wires, edges and vertices, alone and in the face; for a plane face that
// passed with other loops, see faceToCheck), and each shell and
// solid checked whole. Every check of a face, of its wires and of its edges
// and vertices reads only the face and what lies below it, so a face that
// passed before passes again; shells and solids, which see all their faces,
// are always checked (a plain closed shell in one pass, see
// plainClosedShell). Answers false when the shape has no such form or no
// face that passed (the caller runs the full check).
bool checkChangedFaces(const TopoDS_Shape& shape, bool& valid) {
    if (validShapes().empty()) return false;
    std::vector<TopoDS_Shape> solids;
    if (shape.ShapeType() == TopAbs_SOLID) {
        solids.push_back(shape);
    } else if (shape.ShapeType() == TopAbs_COMPOUND || shape.ShapeType() == TopAbs_COMPSOLID) {
        for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
            if (it.Value().ShapeType() != TopAbs_SOLID) return false;
            solids.push_back(it.Value());
        }
    } else {
        return false;
    }
    if (solids.empty()) return false;
    for (const auto& solid : solids)
        for (TopoDS_Iterator it(solid); it.More(); it.Next()) {
            if (it.Value().ShapeType() != TopAbs_SHELL) return false;
            for (TopoDS_Iterator f(it.Value()); f.More(); f.Next())
                if (f.Value().ShapeType() != TopAbs_FACE) return false;
        }
    std::vector<TopoDS_Shape> faces;
    eachSub(shape, TopAbs_FACE, [&](const TopoDS_Shape& f) {
        faces.push_back(f);
        return true;
    });
    if (!listedFacesPass(faces, false, valid)) return false;
    NCollection_DataMap<TopoDS_Shape, Handle(BRepCheck_Shell), TopTools_ShapeMapHasher> shells;
    for (const auto& solid : solids) {
        if (!valid) break;
        if (plainClosedShell(solid)) continue;
        Handle(BRepCheck_Solid) rs = new BRepCheck_Solid(TopoDS::Solid(solid));
        if (!rs->Status().IsEmpty() && rs->Status().First() != BRepCheck_NoError) valid = false;
        for (TopoDS_Iterator it(solid); it.More() && valid; it.Next()) {
            Handle(BRepCheck_Shell) r;
            if (const Handle(BRepCheck_Shell)* known = shells.Seek(it.Value())) {
                r = *known;
            } else {
                r = new BRepCheck_Shell(TopoDS::Shell(it.Value()));
                shells.Bind(it.Value(), r);
                if (!r->Status().IsEmpty() && r->Status().First() != BRepCheck_NoError) valid = false;
            }
            if (!valid) break;
            r->InContext(solid);
            if (r->IsStatusOnShape(solid) && !statusOk(r->StatusOnShape(solid))) valid = false;
        }
    }
    return true;
}

// ---- the check of a patch ----------------------------------------------------
//
// A solid made from a solid that passed by taking some of its faces away
// and putting others in (the local boolean's result) differs from it only
// there: every other face is the same face with the same edges. So the
// check of the result takes the new faces (each alone and in its face, as
// listedFacesPass does), and of the shell only what the change touched: the
// old shell was closed and oriented (each edge used by two faces, once each
// way round, or a seam by its face both ways), and each edge keeps the uses
// of the faces that stayed, loses those of the faces taken away and gains
// those of the faces put in. The edges of the faces of the change, so
// counted, must each end up used once each way round by two faces (or by
// the one face a seam closes), or not at all; the faces put in must hang
// together; and every face that stayed then meets one of them (a group of
// faces that stayed met the faces taken away along an edge, which has two
// uses again). A wire a face put in shares with a face taken away (the same
// wire, placed and oriented alike) changes no use and is passed over: a
// face with a loop for each pocket holds its far loops as they were. A face
// put in that holds every wire of one face taken away and nothing else
// stands in for it among the faces that stayed.

struct PatchCounts {
    int passed = 0, failed = 0, notApplicable = 0, disagreed = 0;
    bool compare = false;  // each answer checked against OCCT's check of the whole shape
};
PatchCounts& patchCounts() {
    static PatchCounts counts;
    return counts;
}

std::shared_ptr<ValidShape> recordOf(const TopoDS_Shape& shape) {
    for (const auto& v : validShapes())
        if (v->shape.IsEqual(shape)) return v;
    return restoreHeld(shape);
}

bool plainShellOf(const ValidShape& v) {
    if (v.plainShell < 0) v.plainShell = v.shape.ShapeType() == TopAbs_SOLID && plainClosedShell(v.shape) ? 1 : 0;
    return v.plainShell == 1;
}

// What a patch that passed changes in the record of the shape it started from.
struct PatchDelta {
    std::shared_ptr<ValidShape> base;
    std::vector<TopoDS_Shape> addedFaces, goneFaces, addedEdges, goneEdges;
};

// The uses of an edge that a patch changes, forward and reversed.
struct PatchEdgeUses {
    int added[2] = {0, 0};
    int removed[2] = {0, 0};
    int addedBy[2] = {0, 0};  // a face put in that uses it that way (index + 1)
};

bool usedEitherWay(TopAbs_Orientation o) { return o == TopAbs_FORWARD || o == TopAbs_REVERSED; }

// How the wires of the faces put in meet those of the faces taken away: a
// wire a face put in shares with a face taken away (the same wire, placed
// and oriented alike) changes no use. standsIn[i]: face put in i holds every
// wire of one face taken away and nothing else (see checkPatch); counted:
// every other wire, with the index of its face put in (-1 for one taken
// away), in the order its uses are counted.
struct WireMatch {
    std::vector<char> standsIn;
    std::vector<std::pair<TopoDS_Shape, int>> counted;
};

// The match with every wire of the faces taken away looked up: each wire of
// a face put in, in order, takes the first of theirs that is the same wire
// (in the order of the faces and of their wires). False when a face holds
// anything but wires.
bool matchWiresLookedUp(const std::vector<TopoDS_Face>& removed, const std::vector<TopoDS_Face>& added,
                        WireMatch& m) {
    using WireOf = std::pair<TopoDS_Shape, size_t>;
    NCollection_DataMap<TopoDS_Shape, std::vector<WireOf>, TopTools_ShapeMapHasher> removedWires;
    std::vector<int> wiresOfRemoved(removed.size(), 0);
    for (size_t i = 0; i < removed.size(); ++i)
        for (TopoDS_Iterator w(removed[i]); w.More(); w.Next()) {
            if (w.Value().ShapeType() != TopAbs_WIRE) return false;
            ++wiresOfRemoved[i];
            if (std::vector<WireOf>* list = removedWires.ChangeSeek(w.Value())) list->push_back({w.Value(), i});
            else removedWires.Bind(w.Value(), {{w.Value(), i}});
        }
    m.standsIn.assign(added.size(), 0);
    m.counted.clear();
    for (size_t i = 0; i < added.size(); ++i) {
        bool counted = false;
        int shared = 0;
        size_t sharedWith = 0;
        bool oneFace = true;
        for (TopoDS_Iterator w(added[i]); w.More(); w.Next()) {
            if (w.Value().ShapeType() != TopAbs_WIRE) return false;
            if (std::vector<WireOf>* same = removedWires.ChangeSeek(w.Value())) {
                auto it = std::find_if(same->begin(), same->end(),
                                       [&](const WireOf& x) { return x.first.IsEqual(w.Value()); });
                if (it != same->end()) {
                    if (shared++ == 0) sharedWith = it->second;
                    oneFace = oneFace && it->second == sharedWith;
                    same->erase(it);
                    continue;
                }
            }
            counted = true;
            m.counted.push_back({w.Value(), (int)i});
        }
        m.standsIn[i] = !counted && shared > 0 && oneFace && shared == wiresOfRemoved[sharedWith];
    }
    for (NCollection_DataMap<TopoDS_Shape, std::vector<WireOf>, TopTools_ShapeMapHasher>::Iterator it(removedWires);
         it.More(); it.Next())
        for (const WireOf& w : it.Value()) m.counted.push_back({w.first, -1});
    return true;
}

// The wires of one side of a patch (the faces taken away, or those put in),
// each face's in its order: the face of most loops as the check of a face
// reads them (faceLoopsOf: kept between checks, so a face checked at one
// patch is taken away at the next without being read again), the others
// read now. False when a face holds anything but wires, or the side's wires
// are not all distinct: none the same wire as another, told for the large
// face by its loops' record and for the others (at most kFewSideWires in
// all) by their wires' objects: sorted, none twice, and none of the large
// face's wires' objects found in that short list.
constexpr size_t kFewSideWires = 64;
struct PatchSide {
    std::vector<const std::vector<TopoDS_Shape>*> wires;  // of each face
    std::shared_ptr<FaceLoops> largeLoops;
    std::deque<std::vector<TopoDS_Shape>> read;  // the other faces' wires
    bool take(const std::vector<TopoDS_Face>& faces, bool keep, const FaceLoops* like) {
        size_t large = 0;
        for (size_t i = 1; i < faces.size(); ++i)
            if (faces[i].TShape()->NbChildren() > faces[large].TShape()->NbChildren()) large = i;
        std::vector<const TopoDS_TShape*> few;
        for (size_t i = 0; i < faces.size(); ++i) {
            if (i == large) {
                // (kept only where the face's own check would keep them)
                largeLoops = faceLoopsOf(faces[i], keep && mayLeaveLoopsOut(faces[i]), like);
                if (!largeLoops->distinct) return false;
                wires.push_back(&largeLoops->wires);
                continue;
            }
            read.push_back(wiresOf(faces[i]));
            for (const TopoDS_Shape& w : read.back()) {
                if (w.ShapeType() != TopAbs_WIRE || few.size() >= kFewSideWires) return false;
                few.push_back(w.TShape().get());
            }
            wires.push_back(&read.back());
        }
        if (few.empty()) return true;
        std::sort(few.begin(), few.end());
        if (std::adjacent_find(few.begin(), few.end()) != few.end()) return false;
        for (const TopoDS_Shape& w : largeLoops->wires)
            if (std::binary_search(few.begin(), few.end(), w.TShape().get())) return false;
        return true;
    }
};

// The match found by place, the same as matchWiresLookedUp's when every
// wire of each side is distinct (PatchSide): each wire put in is then the
// same wire as at most one taken away, and the first wire it finds is that
// one wherever it looks. A face put in that carries a face's loops over
// holds them in their order, a few taken out or put in between: the two
// largest faces are walked side by side, each wire put in sought among the
// next few wires taken away; what is left on each side (the loops cut in or
// taken out, and the small faces' wires) is matched pair by pair. False
// (nothing answered) where the sides are not distinct or too much is left.
constexpr size_t kPlaceLookAhead = 8;  // how many wires taken away a wire put in is sought among
constexpr size_t kLeftPairs = 1 << 14; // at most how many pairs of what is left are tried
bool matchWiresByPlace(const std::vector<TopoDS_Face>& removed, const std::vector<TopoDS_Face>& added,
                       WireMatch& m) {
    PatchSide gone, come;
    // (the loops of the face put in of most loops, unless kept, are read
    // knowing those of the face taken away of most loops)
    if (removed.empty() || !gone.take(removed, false, nullptr) || !come.take(added, true, gone.largeLoops.get()))
        return false;
    // for each wire put in, the face taken away holding the same wire (-1 none)
    std::vector<std::vector<int>> partner(added.size());
    std::vector<std::vector<char>> taken(removed.size());
    for (size_t i = 0; i < added.size(); ++i) partner[i].assign(come.wires[i]->size(), -1);
    for (size_t k = 0; k < removed.size(); ++k) taken[k].assign(gone.wires[k]->size(), 0);
    auto largest = [](const PatchSide& s) {
        size_t at = 0;
        for (size_t i = 1; i < s.wires.size(); ++i)
            if (s.wires[i]->size() > s.wires[at]->size()) at = i;
        return at;
    };
    const size_t ia = largest(come), ir = largest(gone);
    const std::vector<TopoDS_Shape>& aw = *come.wires[ia];
    const std::vector<TopoDS_Shape>& rw = *gone.wires[ir];
    size_t j = 0;
    for (size_t a = 0; a < aw.size() && j < rw.size(); ++a)
        for (size_t d = 0; d < kPlaceLookAhead && j + d < rw.size(); ++d)
            if (aw[a].IsEqual(rw[j + d])) {
                partner[ia][a] = (int)ir;
                taken[ir][j + d] = 1;
                j += d + 1;
                break;
            }
    std::vector<std::pair<size_t, size_t>> leftGone;
    size_t leftCome = 0;
    for (size_t k = 0; k < removed.size(); ++k)
        for (size_t w = 0; w < taken[k].size(); ++w)
            if (!taken[k][w]) leftGone.push_back({k, w});
    for (size_t i = 0; i < added.size(); ++i) leftCome += (size_t)std::count(partner[i].begin(), partner[i].end(), -1);
    if (leftCome * leftGone.size() > kLeftPairs) return false;
    for (size_t i = 0; i < added.size(); ++i)
        for (size_t a = 0; a < partner[i].size(); ++a) {
            if (partner[i][a] >= 0) continue;
            const TopoDS_Shape& w = (*come.wires[i])[a];
            for (const auto& [k, at] : leftGone)
                if (!taken[k][at] && w.IsEqual((*gone.wires[k])[at])) {
                    partner[i][a] = (int)k;
                    taken[k][at] = 1;
                    break;
                }
        }
    m.standsIn.assign(added.size(), 0);
    m.counted.clear();
    for (size_t i = 0; i < added.size(); ++i) {
        bool counted = false;
        int shared = 0, sharedWith = 0;
        bool oneFace = true;
        for (size_t a = 0; a < partner[i].size(); ++a) {
            const int k = partner[i][a];
            if (k < 0) {
                counted = true;
                m.counted.push_back({(*come.wires[i])[a], (int)i});
                continue;
            }
            if (shared++ == 0) sharedWith = k;
            oneFace = oneFace && k == sharedWith;
        }
        m.standsIn[i] = !counted && shared > 0 && oneFace && (size_t)shared == gone.wires[(size_t)sharedWith]->size();
    }
    for (const auto& [k, at] : leftGone)
        if (!taken[k][at]) m.counted.push_back({(*gone.wires[k])[at], -1});
    return true;
}

// Whether two matches are the same: the same faces standing in, the same
// wires put in counted in the same order, and the same wires taken away
// counted (in any order: their uses add up alike).
bool sameWireMatch(const WireMatch& x, const WireMatch& y) {
    if (x.standsIn != y.standsIn || x.counted.size() != y.counted.size()) return false;
    std::vector<TopoDS_Shape> gone[2];
    for (int s = 0; s < 2; ++s)
        for (const auto& [w, face] : (s == 0 ? x : y).counted)
            if (face < 0) gone[s].push_back(w);
    for (size_t i = 0; i < x.counted.size(); ++i) {
        const bool xGone = x.counted[i].second < 0, yGone = y.counted[i].second < 0;
        if (xGone != yGone) return false;
        if (!xGone && (x.counted[i].second != y.counted[i].second || !x.counted[i].first.IsEqual(y.counted[i].first)))
            return false;
    }
    auto byObject = [](const TopoDS_Shape& a, const TopoDS_Shape& b) { return a.TShape().get() < b.TShape().get(); };
    std::sort(gone[1].begin(), gone[1].end(), byObject);
    std::vector<char> used(gone[1].size(), 0);
    for (const TopoDS_Shape& w : gone[0]) {
        bool found = false;
        for (auto it = std::lower_bound(gone[1].begin(), gone[1].end(), w, byObject);
             !found && it != gone[1].end() && it->TShape() == w.TShape(); ++it) {
            const size_t at = (size_t)(it - gone[1].begin());
            if (!used[at] && it->IsEqual(w)) {
                used[at] = 1;
                found = true;
            }
        }
        if (!found) return false;
    }
    return true;
}

// How many patches had their wires matched by place (for tests).
int& patchWiresByPlace() {
    static int n = 0;
    return n;
}

// The match of a patch's wires (see WireMatch) as the switch of
// local_reads.cpp says: found by place where it can be (the whole mode
// looks every wire up; the comparing mode does both). False when a face
// holds anything but wires.
bool matchPatchWires(const std::vector<TopoDS_Face>& removed, const std::vector<TopoDS_Face>& added, WireMatch& m) {
    const int mode = localReadsMode();
    if (mode != kLocalReadsWhole && matchWiresByPlace(removed, added, m)) {
        ++patchWiresByPlace();
        if (mode == kLocalReadsCompared) {
            WireMatch whole;
            const bool wires = matchWiresLookedUp(removed, added, whole);
            noteLocalReadsCompared(wires && sameWireMatch(m, whole), "match of a patch's wires");
        }
        return true;
    }
    return matchWiresLookedUp(removed, added, m);
}

// 1 the result passes, 0 it fails, -1 the patch is none this check can
// judge (the caller checks whole): the shape it started from has no record
// or no plain closed shell, the result is not one solid of one shell, a
// face is neither forward nor reversed, an edge of the change is
// degenerated, used both ways by one face put in that it does not close, or
// changed in itself, or the faces put in fall apart.
int checkPatch(const TopoDS_Shape& from, const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& removedIn,
               const std::vector<TopoDS_Face>& addedIn, PatchDelta& delta) {
    delta.base = recordOf(from);
    const std::shared_ptr<ValidShape>& base = delta.base;
    if (!base || !plainShellOf(*base) || shape.IsNull() || shape.ShapeType() != TopAbs_SOLID) return -1;
    TopoDS_Iterator sh(shape);
    if (!sh.More() || sh.Value().ShapeType() != TopAbs_SHELL) return -1;
    sh.Next();
    if (sh.More()) return -1;

    // A face in both lists, alike, stays as it was.
    NCollection_DataMap<TopoDS_Shape, size_t, TopTools_ShapeMapHasher> removedAt;
    for (size_t i = 0; i < removedIn.size(); ++i) {
        const TopAbs_Orientation* o = base->face(removedIn[i]);
        if (!o || *o != removedIn[i].Orientation() || !removedAt.Bind(removedIn[i], i)) return -1;
    }
    std::vector<char> stays(removedIn.size(), 0);
    std::vector<TopoDS_Face> added;
    bool broken = false;
    for (const TopoDS_Face& f : addedIn) {
        if (!usedEitherWay(f.Orientation())) return -1;
        const size_t* at = removedAt.Seek(f);
        if (at && !stays[*at] && removedIn[*at].IsEqual(f)) {
            stays[*at] = 1;
            continue;
        }
        if (!at && base->face(f)) broken = true;  // a face that stayed, put in again
        added.push_back(f);
    }
    std::vector<TopoDS_Face> removed;
    for (size_t i = 0; i < removedIn.size(); ++i)
        if (!stays[i]) removed.push_back(removedIn[i]);
    if (added.empty()) return -1;
    if (broken) return 0;

    WireMatch match;
    if (!matchPatchWires(removed, added, match)) return -1;
    NCollection_DataMap<TopoDS_Shape, PatchEdgeUses, TopTools_ShapeMapHasher> uses;
    auto count = [&](const TopoDS_Shape& wire, int face) {  // face: index of a face put in, -1 for one taken away
        for (TopoDS_Iterator e(wire); e.More(); e.Next()) {
            const TopoDS_Shape& edge = e.Value();
            if (edge.ShapeType() != TopAbs_EDGE || !usedEitherWay(edge.Orientation()) ||
                BRep_Tool::Degenerated(TopoDS::Edge(edge)))
                return false;
            PatchEdgeUses* u = uses.ChangeSeek(edge);
            if (!u) u = uses.Bound(edge, PatchEdgeUses());
            const int way = edge.Orientation() == TopAbs_FORWARD ? 0 : 1;
            if (face < 0) {
                ++u->removed[way];
            } else {
                ++u->added[way];
                u->addedBy[way] = face + 1;
            }
        }
        return true;
    };
    for (const auto& [wire, face] : match.counted)
        if (!count(wire, face)) return -1;
    const std::vector<char>& standsIn = match.standsIn;

    std::vector<size_t> parent(added.size());
    for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
    auto root = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (NCollection_DataMap<TopoDS_Shape, PatchEdgeUses, TopTools_ShapeMapHasher>::Iterator it(uses); it.More();
         it.Next()) {
        const TopoDS_Shape& edge = it.Key();
        const PatchEdgeUses& u = it.Value();
        const EdgePrint* was = base->edge(edge);
        if (was && !(*was == printOf(TopoDS::Edge(edge)))) return -1;  // its faces that stayed are checked whole
        const int old = was ? 1 : 0;
        const int kept[2] = {old - u.removed[0], old - u.removed[1]};
        if (kept[0] < 0 || kept[1] < 0) return -1;  // the record and the lists disagree
        const int forward = kept[0] + u.added[0], reversed = kept[1] + u.added[1];
        if (forward == 0 && reversed == 0) {
            if (old) delta.goneEdges.push_back(edge);
            continue;
        }
        if (forward != 1 || reversed != 1) {
            broken = true;
            continue;
        }
        if (kept[0] == 0 && kept[1] == 0) {
            // both uses by faces put in
            if (u.addedBy[0] == u.addedBy[1]) {
                // one face put in uses it both ways round: its seam, or
                // nothing this check can judge
                if (!BRep_Tool::IsClosed(TopoDS::Edge(edge), added[size_t(u.addedBy[0] - 1)])) return -1;
            } else {
                parent[root(size_t(u.addedBy[0] - 1))] = root(size_t(u.addedBy[1] - 1));
            }
        }
        if (!old) delta.addedEdges.push_back(edge);
    }
    if (broken) return 0;
    // The faces put in that stand in for none hang together, and some face
    // taken away is not stood in for (the faces that stayed met it, so they
    // meet those put in).
    size_t first = added.size(), standing = 0;
    for (size_t i = 0; i < added.size(); ++i) {
        if (standsIn[i]) {
            ++standing;
            continue;
        }
        if (first == added.size()) first = i;
        else if (root(i) != root(first)) return -1;
    }
    if (first != added.size() && standing == removed.size()) return -1;

    std::vector<TopoDS_Shape> faces(added.begin(), added.end());
    bool valid = false;
    listedFacesPass(faces, true, valid);
    if (!valid) return 0;
    delta.addedFaces = faces;
    delta.goneFaces.assign(removed.begin(), removed.end());
    return 1;
}

}  // namespace

bool knownValid(const TopoDS_Shape& shape) {
    if (shape.IsNull()) return false;
    auto& shapes = validShapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (!shapes[i]->shape.IsEqual(shape)) continue;
        // Asked again: kept longest (a body copied many times stays known
        // while its copies are noted).
        std::rotate(shapes.begin() + long(i), shapes.begin() + long(i) + 1, shapes.end());
        return true;
    }
    return restoreHeld(shape) != nullptr;
}

int holdKnownValid(const TopoDS_Shape& shape) {
    HeldValidShapes& h = heldValidShapes();
    if (shape.IsNull() || h.held.size() >= kHeldValidShapes || !knownValid(shape)) return 0;
    std::shared_ptr<ValidShape> v = recordOf(shape);
    if (!v) return 0;
    h.held.emplace_back(++h.last, std::move(v));
    return h.last;
}

void releaseKnownValid(int hold) {
    auto& held = heldValidShapes().held;
    held.erase(std::remove_if(held.begin(), held.end(), [hold](const auto& e) { return e.first == hold; }),
               held.end());
}

namespace {

// Keeps a small shape that passed among the passed tools (see PassedTools).
void keepPassedTool(const std::shared_ptr<const ValidShape>& v) {
    PassedTools& tools = passedTools();
    const int n = v->faces.Extent();
    while (!tools.kept.empty() && tools.faces + n > kPassedToolFacesKept) {
        const std::shared_ptr<const ValidShape> old = tools.kept.front();
        tools.kept.pop_front();
        tools.faces -= old->faces.Extent();
        for (NCollection_DataMap<TopoDS_Shape, TopAbs_Orientation, TopTools_ShapeMapHasher>::Iterator it(old->faces);
             it.More(); it.Next()) {
            const auto* at = tools.byFace.Seek(it.Key());
            if (at && *at == old) tools.byFace.UnBind(it.Key());
        }
    }
    tools.kept.push_back(v);
    tools.faces += n;
    for (NCollection_DataMap<TopoDS_Shape, TopAbs_Orientation, TopTools_ShapeMapHasher>::Iterator it(v->faces);
         it.More(); it.Next()) {
        if (auto* at = tools.byFace.ChangeSeek(it.Key())) *at = v;
        else tools.byFace.Bind(it.Key(), v);
    }
}

}  // namespace

void forgetPassedTools() {
    PassedTools& tools = passedTools();
    tools.kept.clear();
    tools.byFace.Clear();
    tools.faces = 0;
}

void noteValid(const TopoDS_Shape& shape) {
    if (shape.IsNull() || knownValid(shape)) return;
    auto v = std::make_shared<ValidShape>();
    v->shape = shape;
    eachSub(shape, TopAbs_FACE, [&](const TopoDS_Shape& f) {
        if (v->faces.IsBound(f)) return true;
        v->faces.Bind(f, f.Orientation());
        const TopoDS_Face& face = TopoDS::Face(f);
        TopLoc_Location loc;
        const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
        if (!Handle(Geom_Plane)::DownCast(surface).IsNull()) v->planeFaces[surface.get()].push_back(face);
        return true;
    });
    eachSub(shape, TopAbs_EDGE, [&](const TopoDS_Shape& e) {
        if (!v->edges.IsBound(e)) v->edges.Bind(e, printOf(TopoDS::Edge(e)));
        return true;
    });
    if (v->faces.Extent() <= kPassedToolFaces) keepPassedTool(v);
    auto& shapes = validShapes();
    if (shapes.size() >= kValidShapesKept) shapes.erase(shapes.begin());
    shapes.push_back(std::move(v));
}

bool isValidShape(const TopoDS_Shape& shape) {
    if (shape.IsNull()) return false;
    if (knownValid(shape)) return true;
    bool valid = false;
    if (!checkChangedFaces(shape, valid) || !valid) {
        // (a failed partial check is repeated whole, so a fault is always
        // the full check's answer)
        BRepCheck_Analyzer analyzer(shape, kGeometricChecks, kAnalyzerInParallel);
        valid = analyzer.IsValid() == Standard_True;
    }
    if (valid) noteValid(shape);
    return valid;
}

namespace {


// Whether a merged record answers every look-up as the chain it was made
// from does (the comparing mode of the local patch reads): each face and
// edge either of the two records names, and the faces on each plane.
bool answersAsChain(const ValidShape& m, const ValidShape& top, const ValidShape& below) {
    bool same = true;
    auto sameFace = [&](const TopoDS_Shape& f) {
        const TopAbs_Orientation* a = m.face(f);
        const TopAbs_Orientation* b = top.face(f);
        same = same && (a ? b && *a == *b : !b);
    };
    auto sameEdge = [&](const TopoDS_Shape& e) {
        const EdgePrint* a = m.edge(e);
        const EdgePrint* b = top.edge(e);
        same = same && (a ? b && *a == *b : !b);
    };
    for (const ValidShape* r : {&top, &below}) {
        for (NCollection_DataMap<TopoDS_Shape, TopAbs_Orientation, TopTools_ShapeMapHasher>::Iterator it(r->faces);
             it.More(); it.Next())
            sameFace(it.Key());
        for (ShapeSet::Iterator it(r->goneFaces); it.More(); it.Next()) sameFace(it.Key());
        for (NCollection_DataMap<TopoDS_Shape, EdgePrint, TopTools_ShapeMapHasher>::Iterator it(r->edges); it.More();
             it.Next())
            sameEdge(it.Key());
        for (ShapeSet::Iterator it(r->goneEdges); it.More(); it.Next()) sameEdge(it.Key());
        for (const auto& on : r->planeFaces) {
            const std::vector<TopoDS_Face> a = m.facesOn(on.first), b = top.facesOn(on.first);
            same = same && a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(),
                              [](const TopoDS_Face& x, const TopoDS_Face& y) { return x.IsEqual(y); });
        }
    }
    return same;
}

// One record made of the record of a patch and its base, itself the record
// of a patch (or of several merged): it answers every look-up as the two
// did, stands on the base's base, and holds the numbers of the records it
// stands for (a loop's remembered pass in either still holds in it, see
// recordsAnsweringAlike). A face or edge the top record took away is left
// out, and is named taken away only where the records below still answer
// for it. Records are merged only with records holding no more patches than
// they do (as a binary counter carries), so the chain stays as deep as the
// logarithm of the patches it holds and each face or edge is copied as
// often: noting a patch costs what the patch holds, whatever the size of the
// body, and no shape is noted whole again.
std::shared_ptr<ValidShape> mergedRecord(const ValidShape& top, const ValidShape& below) {
    auto m = std::make_shared<ValidShape>();
    m->shape = top.shape;
    m->base = below.base;
    m->depth = below.depth;
    m->plainShell = top.plainShell;
    m->span = top.span + below.span;
    // the records the two answer for alike (see recordsAnsweringAlike)
    std::vector<uint64_t>& alike = m->heldAlike;
    alike.push_back(top.serial);
    if (top.span > 1) alike.insert(alike.end(), top.heldAlike.begin(), top.heldAlike.end());
    const bool topTook = top.span > 1 ? top.heldTookEdges : !top.goneEdges.IsEmpty();
    if (!topTook) {
        alike.push_back(below.serial);
        if (below.span > 1) alike.insert(alike.end(), below.heldAlike.begin(), below.heldAlike.end());
    }
    std::sort(alike.begin(), alike.end());
    alike.erase(std::unique(alike.begin(), alike.end()), alike.end());
    m->heldTookEdges = topTook || (below.span > 1 ? below.heldTookEdges : !below.goneEdges.IsEmpty());
    const ValidShape* under = below.base.get();
    for (NCollection_DataMap<TopoDS_Shape, TopAbs_Orientation, TopTools_ShapeMapHasher>::Iterator it(top.faces);
         it.More(); it.Next())
        m->faces.Bind(it.Key(), it.Value());
    for (NCollection_DataMap<TopoDS_Shape, TopAbs_Orientation, TopTools_ShapeMapHasher>::Iterator it(below.faces);
         it.More(); it.Next())
        if (!top.faces.IsBound(it.Key()) && !top.goneFaces.Contains(it.Key())) m->faces.Bind(it.Key(), it.Value());
    for (const ShapeSet* gone : {&top.goneFaces, &below.goneFaces})
        for (ShapeSet::Iterator it(*gone); it.More(); it.Next())
            if (!m->faces.IsBound(it.Key()) && under && under->face(it.Key())) m->goneFaces.Add(it.Key());
    for (NCollection_DataMap<TopoDS_Shape, EdgePrint, TopTools_ShapeMapHasher>::Iterator it(top.edges); it.More();
         it.Next())
        m->edges.Bind(it.Key(), it.Value());
    for (NCollection_DataMap<TopoDS_Shape, EdgePrint, TopTools_ShapeMapHasher>::Iterator it(below.edges);
         it.More(); it.Next())
        if (!top.edges.IsBound(it.Key()) && !top.goneEdges.Contains(it.Key())) m->edges.Bind(it.Key(), it.Value());
    for (const ShapeSet* gone : {&top.goneEdges, &below.goneEdges})
        for (ShapeSet::Iterator it(*gone); it.More(); it.Next())
            if (!m->edges.IsBound(it.Key()) && under && under->edge(it.Key())) m->goneEdges.Add(it.Key());
    // the faces on each plane as the chain lists them: the top record's,
    // then those of the base it left in place
    m->planeFaces = top.planeFaces;
    for (const auto& [surface, list] : below.planeFaces)
        for (const TopoDS_Face& f : list)
            if (!top.faces.IsBound(f) && !top.goneFaces.Contains(f)) m->planeFaces[surface].push_back(f);
    return m;
}

// Notes a shape that passed the check of a patch, its record made from its
// base's (see ValidShape).
void notePatch(const TopoDS_Shape& shape, const PatchDelta& d) {
    if (!d.base || d.base->depth + 1 >= kValidChainDepth) {
        noteValid(shape);
        // Its shell is a plain closed one, as a record made from the base
        // says (the base's was, and the check of the patch found every edge
        // of the change used once each way round and the faces put in
        // holding together): not walked whole again at the next patch.
        const int mode = localReadsMode();
        const std::shared_ptr<ValidShape> whole = d.base && mode != kLocalReadsWhole ? recordOf(shape) : nullptr;
        if (whole && whole->plainShell < 0) {
            whole->plainShell = 1;
            if (mode == kLocalReadsCompared)
                noteLocalReadsCompared(plainClosedShell(shape), "plain closed shell of a patched shape");
        }
        return;
    }
    auto v = std::make_shared<ValidShape>();
    v->shape = shape;
    v->base = d.base;
    v->depth = d.base->depth + 1;
    v->plainShell = 1;
    for (const TopoDS_Shape& f : d.addedFaces) {
        v->faces.Bind(f, f.Orientation());
        TopLoc_Location loc;
        const Handle(Geom_Surface)& surface = BRep_Tool::Surface(TopoDS::Face(f), loc);
        if (!Handle(Geom_Plane)::DownCast(surface).IsNull()) v->planeFaces[surface.get()].push_back(TopoDS::Face(f));
    }
    for (const TopoDS_Shape& e : d.addedEdges) v->edges.Bind(e, printOf(TopoDS::Edge(e)));
    for (const TopoDS_Shape& f : d.goneFaces)
        if (!v->faces.IsBound(f)) v->goneFaces.Add(f);
    for (const TopoDS_Shape& e : d.goneEdges) v->goneEdges.Add(e);
    // (reading every wire again, the chain is noted whole when it grows
    // kValidChainDepth long)
    const int mode = localReadsMode();
    while (mode != kLocalReadsWhole && v->base && v->base->base && v->base->span <= v->span) {
        std::shared_ptr<ValidShape> m = mergedRecord(*v, *v->base);
        if (mode == kLocalReadsCompared)
            noteLocalReadsCompared(answersAsChain(*m, *v, *v->base), "merged record of patches");
        v = std::move(m);
    }
    auto& shapes = validShapes();
    if (shapes.size() >= kValidShapesKept) shapes.erase(shapes.begin());
    shapes.push_back(std::move(v));
}

}  // namespace

bool isValidPatched(const TopoDS_Shape& from, const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& removed,
                    const std::vector<TopoDS_Face>& added) {
    if (shape.IsNull()) return false;
    if (knownValid(shape)) return true;
    PatchDelta delta;
    const int verdict = checkPatch(from, shape, removed, added, delta);
    PatchCounts& c = patchCounts();
    ++(verdict > 0 ? c.passed : verdict == 0 ? c.failed : c.notApplicable);
    if (c.compare && verdict >= 0) {
        BRepCheck_Analyzer whole(shape, kGeometricChecks, kAnalyzerInParallel);
        if ((whole.IsValid() == Standard_True) != (verdict == 1)) ++c.disagreed;
    }
    if (verdict == 1) {
        notePatch(shape, delta);
        return true;
    }
    // (a patch that failed is checked whole, so a fault is always the full
    // check's answer)
    return isValidShape(shape);
}

int patchCheckOnly(const TopoDS_Shape& from, const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& removed,
                   const std::vector<TopoDS_Face>& added) {
    PatchDelta delta;
    return checkPatch(from, shape, removed, added, delta);
}

void patchCheckCounts(int compare, int* previous, int* passed, int* failed, int* notApplicable, int* disagreed) {
    PatchCounts& c = patchCounts();
    if (previous) *previous = c.compare ? 1 : 0;
    if (compare >= 0) c.compare = compare != 0;
    if (passed) *passed = c.passed;
    if (failed) *failed = c.failed;
    if (notApplicable) *notApplicable = c.notApplicable;
    if (disagreed) *disagreed = c.disagreed;
}

void notePlaneCurvesStored(const TopoDS_Shape& shape) {
    if (shape.IsNull()) return;
    for (auto& v : validShapes()) {
        if (!v->shape.IsEqual(shape)) continue;
        for (NCollection_DataMap<TopoDS_Shape, EdgePrint, TopTools_ShapeMapHasher>::Iterator it(v->edges); it.More();
             it.Next()) {
            const EdgePrint& was = it.Value();
            EdgePrint now = printOf(TopoDS::Edge(it.Key()));
            if (now == was || now.curves <= was.curves) continue;
            // the same edge but for the curves it gained
            EdgePrint same = now;
            same.curves = was.curves;
            if (!(same == was)) continue;
            it.ChangeValue() = now;
            ++printsRewritten();  // (a loop's remembered pass may rest on the print written over)
        }
    }
}

int patchWiresMatchedByPlace() { return patchWiresByPlace(); }

int loopsHandedToCheck(const TopoDS_Shape& face) {
    if (face.IsNull() || face.ShapeType() != TopAbs_FACE) return -1;
    return faceToCheck(face).TShape()->NbChildren();
}

TopoDS_Shape faceHandedToCheck(const TopoDS_Shape& face) {
    if (face.IsNull() || face.ShapeType() != TopAbs_FACE) return face;
    return faceToCheck(face);
}

int splitFaceChecked(const TopoDS_Shape& face) {
    if (face.IsNull() || face.ShapeType() != TopAbs_FACE) return -1;
    return splitFaceAnswer(face);
}

int quickCheck(const TopoDS_Shape& shape) {
    bool valid = false;
    if (shape.IsNull() || !checkChangedFaces(shape, valid)) return -1;
    return valid ? 1 : 0;
}

void subTags(int body, const TopoDS_Shape& shape, TopAbs_ShapeEnum type, TopTools_IndexedMapOfShape& map,
             std::vector<int>& tags) {
    map.Clear();
    TopExp::MapShapes(shape, type, map);
    tags.assign(map.Extent(), 0);
    for (int i = 1; i <= map.Extent(); ++i) tags[i - 1] = tagOf(body, map(i));
}

void transferAttributes(int from, int to, bool move) {
    const Entity* src = find(from);
    if (!src || src->attribs.empty() || !find(to)) return;
    std::vector<int> attribs = src->attribs;
    const int partition = find(to)->partition;
    std::vector<int> added;
    for (int a : attribs) {
        const Entity* att = find(a);
        if (!att) continue;
        if (move) {
            Entity* m = mut(a);
            m->owner = to;
            // listed where its new owner's part will look for it too
            if (m->attrib && m->partition != partition) indexAttrib(partition, a, *m->attrib);
            added.push_back(a);
        } else {
            // a split piece carries a copy only when the definition says so
            std::shared_ptr<const AttribData> data = att->attrib;
            const Entity* def = data ? find(data->attdef) : nullptr;
            if (def && def->attdef && def->attdef->copyRule != ATTDEF_copy_always) continue;
            Entity* copy = create(GM_CLASS_attrib, partition);
            copy->owner = to;
            copy->attrib = data;
            if (data) indexAttrib(partition, copy->tag, *data);
            added.push_back(copy->tag);
        }
    }
    if (move) mut(from)->attribs.clear();
    Entity* dst = mut(to);
    dst->attribs.insert(dst->attribs.end(), added.begin(), added.end());
}

int appendTags(GM_tag_t*& array, int& count, const std::vector<int>& more) {
    if (more.empty()) return GM_ERR_OK;
    GM_tag_t* grown = nullptr;
    const int err = allocArray<GM_tag_t>(count + more.size(), &grown);
    if (err != GM_ERR_OK) return err;
    if (count > 0) std::memcpy(grown, array, sizeof(GM_tag_t) * count);
    std::memcpy(grown + count, more.data(), sizeof(GM_tag_t) * more.size());
    if (array) GM_MEMORY_free(array);
    array = grown;
    count += (int)more.size();
    return GM_ERR_OK;
}

int TrackBuilder::handOutTo(GM_track_r_t* record) const {
    if (!record || entries.empty()) return GM_ERR_OK;
    GM_track_entry_t* grown = nullptr;
    const size_t n = record->n_entries + entries.size();
    int err = allocArray<GM_track_entry_t>(n, &grown);
    if (err != GM_ERR_OK) return err;
    std::memset(grown, 0, sizeof(GM_track_entry_t) * n);
    if (record->n_entries > 0) std::memcpy(grown, record->entries, sizeof(GM_track_entry_t) * record->n_entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        GM_track_entry_t& out = grown[record->n_entries + i];
        out.track = entries[i].track;
        out.cls = entries[i].cls;
        if (err == GM_ERR_OK) err = appendTags(out.originals, out.n_originals, entries[i].originals);
        if (err == GM_ERR_OK) err = appendTags(out.products, out.n_products, entries[i].products);
    }
    if (record->entries) GM_MEMORY_free(record->entries);
    record->entries = grown;
    record->n_entries = (int)n;
    return err;
}

void imagesOf(const Handle(BRepTools_History)& history, const TopoDS_Shape& s, const TopTools_IndexedMapOfShape& in,
              std::vector<TopoDS_Shape>& out) {
    out.clear();
    if (history.IsNull()) {
        if (in.Contains(s)) out.push_back(s);
        return;
    }
    if (history->IsRemoved(s)) return;
    const TopTools_ListOfShape& mod = history->Modified(s);
    if (mod.IsEmpty()) {
        if (in.Contains(s)) out.push_back(s);
        return;
    }
    for (TopTools_ListOfShape::Iterator it(mod); it.More(); it.Next())
        if (in.Contains(it.Value())) out.push_back(it.Value());
}

std::unordered_set<int>& imprintedEdges() {
    static std::unordered_set<int> edges;
    return edges;
}

void noteImprinted(int body, const std::vector<int>& oldEdgeTags, const TopoDS_Shape* among) {
    TopoDS_Shape shape;
    if (bodyShape(body, shape) != GM_ERR_OK) return;
    if (among) shape = *among;
    std::unordered_set<int> old(oldEdgeTags.begin(), oldEdgeTags.end());
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int k = 1; k <= edges.Extent(); ++k) {
        const int tag = tagOf(body, edges(k));
        if (tag && !old.count(tag)) imprintedEdges().insert(tag);
    }
}

void mergeImprinted(int target, const TopoDS_Shape& targetShape, int nTools, const GM_tag_t* tools,
                    const std::vector<TopoDS_Shape>& toolShapes, TopoDS_Shape& result,
                    Handle(BRepTools_History)& history) {
    if (result.IsNull() || imprintedEdges().empty()) return;
    TopTools_IndexedMapOfShape resultEdges;
    TopExp::MapShapes(result, TopAbs_EDGE, resultEdges);
    TopTools_IndexedMapOfShape candidates;
    auto collect = [&](int body, const TopoDS_Shape& shape) {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(shape, TopAbs_EDGE, edges);
        std::vector<TopoDS_Shape> images;
        for (int k = 1; k <= edges.Extent(); ++k) {
            if (!imprintedEdges().count(tagOf(body, edges(k)))) continue;
            imagesOf(history, edges(k), resultEdges, images);
            for (const auto& im : images) candidates.Add(im);
        }
    };
    collect(target, targetShape);
    for (int i = 0; i < nTools; ++i) collect(tools[i], toolShapes[i]);
    if (candidates.IsEmpty()) return;
    if (imprintReadsMode() != kImprintReadsWhole && mergeNearImprint(result, candidates, history)) {
        noteImprintMerge(true);
        return;
    }
    noteImprintMerge(false);
    ShapeUpgrade_UnifySameDomain unify(result, Standard_True, Standard_True, Standard_False);
    for (int k = 1; k <= resultEdges.Extent(); ++k)
        if (!candidates.Contains(resultEdges(k))) unify.KeepShape(resultEdges(k));
    unify.Build();
    if (unify.Shape().IsNull()) return;
    result = unify.Shape();
    if (history.IsNull()) history = unify.History();
    else history->Merge(unify.History());
}

TopoDS_Shape copyWithHistory(const TopoDS_Shape& s, Handle(BRepTools_History)& history) {
    BRepBuilderAPI_Copy copier(s, true, false);
    history = new BRepTools_History();
    for (TopAbs_ShapeEnum type : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE, TopAbs_SOLID}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(s, type, m);
        for (int i = 1; i <= m.Extent(); ++i) history->AddModified(m(i), copier.ModifiedShape(m(i)));
    }
    return copier.Shape();
}

}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

namespace {
void release(void* p) {
    if (p) GM_MEMORY_free(p);
}
}  // namespace

extern "C" {

int GM_track_r_f(GM_track_r_t* r) {
    if (!r) return GM_ERR_bad_argument;
    release(r->target_edges);
    release(r->tool_edges);
    release(r->target_vertices);
    release(r->tool_vertices);
    for (int i = 0; i < r->n_entries; ++i) {
        release(r->entries[i].originals);
        release(r->entries[i].products);
    }
    release(r->entries);
    std::memset(r, 0, sizeof(*r));
    return GM_ERR_OK;
}

int GM_imprint_r_f(GM_track_r_t* r) { return GM_track_r_f(r); }

int GM_TOPOL_local_r_f(GM_TOPOL_local_r_t* r) {
    if (!r) return GM_ERR_bad_argument;
    std::memset(r, 0, sizeof(*r));
    return GM_ERR_OK;
}

int GM_boolean_r_f(GM_boolean_r_t* r) {
    if (!r) return GM_ERR_bad_argument;
    GM_boolean_face_group_t* blocks[3] = {r->groups_a, r->groups_b, r->groups_c};
    const int counts[3] = {r->n_groups_a, r->n_groups_b, r->n_groups_c};
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < counts[b]; ++i) release(blocks[b][i].faces);
        release(blocks[b]);
    }
    release(r->reports);
    release(r->entities);
    release(r->bodies);
    std::memset(r, 0, sizeof(*r));
    return GM_ERR_OK;
}

}  // extern "C"

namespace gmk {

int faceInBody(int face, TopoDS_Shape& out) {
    if (int err = checkClass(face, GM_CLASS_face)) return err;
    TopoDS_Shape f, body;
    if (int err = shapeOf(face, f)) return err;
    if (int err = shapeOf(bodyOf(face), body)) return err;
    for (TopExp_Explorer x(body, TopAbs_FACE); x.More(); x.Next())
        if (x.Current().IsSame(f)) {
            out = x.Current();
            return GM_ERR_OK;
        }
    return GM_ERR_bad_tag;
}

int planeFaceInBody(int face, TopoDS_Shape& out) {
    TopoDS_Shape placed;
    if (int err = faceInBody(face, placed)) return err;
    TopLoc_Location loc;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(TopoDS::Face(placed), loc);
    if (surface.IsNull() || !surface->IsKind(STANDARD_TYPE(Geom_Plane))) return GM_ERR_wrong_class;
    out = placed;
    return GM_ERR_OK;
}

}  // namespace gmk

int gmk::hooks::split_face_check(int mode, int* previous, long* taken, long* differed) {
    using namespace gmk::ops;
    return splitFaceCheck().answer(mode, previous, taken, differed) ? GM_ERR_OK : GM_ERR_bad_argument;
}
