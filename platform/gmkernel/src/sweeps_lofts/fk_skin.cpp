// The feature kernel's skinning of sections along guide paths: a pipe
// shell of the section wires along the first path with the axis from the
// first to the third path as fixed binormal, else kept at its angle to the
// second path (an auxiliary spine); relaxed, in the path's own frame. Each
// face of the closed result is handed out as its own sheet body with a face
// node naming its sources.

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepTools.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Curve.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gmkernel/fk_skin.h"
#include "gmkernel/gm_loft.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// The tangent of a spine may turn through at most this angle along one
// edge: OCCT's pipe loses a helix over a longer edge (about four turns).
constexpr double kMaxTurnPerEdge = 24.0;
constexpr double kJoinTolerance = 1e-6;
// Profile sets of the sources of a face node.
constexpr int kSetSections = 1, kSetPaths = 2;

bool edgesOf(const QX_PROFILE_CVS& record, std::vector<TopoDS_Edge>& edges) {
    if (record.count < 1 || !record.curves) return false;
    for (int k = 0; k < record.count; ++k) {
        // a fin stands for its edge taken the fin's way
        const int cls = classOf(record.curves[k]);
        if (cls != GM_CLASS_edge && cls != GM_CLASS_fin) return false;
        TopoDS_Shape s;
        if (shapeOf(record.curves[k], s) != GM_ERR_OK || s.IsNull() || s.ShapeType() != TopAbs_EDGE) return false;
        edges.push_back(TopoDS::Edge(s));
    }
    return true;
}

// One connected wire of the edges, or a null wire.
TopoDS_Wire chain(const std::vector<TopoDS_Edge>& edges) {
    Handle(TopTools_HSequenceOfShape) in = new TopTools_HSequenceOfShape, out;
    for (const TopoDS_Edge& e : edges) in->Append(e);
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(in, kJoinTolerance, Standard_False, out);
    if (out.IsNull() || out->Length() != 1) return TopoDS_Wire();
    return TopoDS::Wire(out->Value(1));
}

// The edge cut where its tangent has turned through the limit: pieces
// that OCCT's pipe follows faithfully.
void splitByTurning(const TopoDS_Edge& e, std::vector<TopoDS_Edge>& pieces) {
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (c.IsNull() || !(l > f)) {
        pieces.push_back(e);
        return;
    }
    const int samples = 4096;
    std::vector<double> cuts{f};
    double turned = 0;
    gp_Vec prev = c->DN(f, 1);
    for (int i = 1; i <= samples; ++i) {
        const double t = f + (l - f) * i / samples;
        const gp_Vec v = c->DN(t, 1);
        if (prev.Magnitude() > 0 && v.Magnitude() > 0) turned += prev.Angle(v);
        prev = v;
        if (turned > kMaxTurnPerEdge && i < samples) {
            cuts.push_back(t);
            turned = 0;
        }
    }
    if (cuts.size() == 1) {
        pieces.push_back(e);
        return;
    }
    cuts.push_back(l);
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        pieces.push_back(BRepBuilderAPI_MakeEdge(c, cuts[i], cuts[i + 1]).Edge());
}

TopoDS_Wire pathWire(const QX_PROFILE_CVS& record) {
    std::vector<TopoDS_Edge> edges, pieces;
    if (!edgesOf(record, edges)) return TopoDS_Wire();
    for (const TopoDS_Edge& e : edges) splitByTurning(e, pieces);
    if (pieces.size() == edges.size()) return chain(edges);
    BRepBuilderAPI_MakeWire w;
    for (const TopoDS_Edge& p : pieces) {
        w.Add(p);
        if (!w.IsDone()) return chain(edges);
    }
    return w.Wire();
}

// The start point of a path record's first curve and the direction the
// curve leaves it in.
bool startOf(const QX_PROFILE_CVS& record, gp_Pnt& p, gp_Vec& tangent) {
    std::vector<TopoDS_Edge> edges;
    if (!edgesOf(record, edges)) return false;
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(edges.front(), f, l);
    if (c.IsNull()) return false;
    const bool reversed = edges.front().Orientation() == TopAbs_REVERSED;
    c->D1(reversed ? l : f, p, tangent);
    if (reversed) tangent.Reverse();
    return true;
}

struct Skin {
    TopoDS_Shape solid;
    std::vector<TopoDS_Shape> faces;
    std::vector<int> kinds;   // 0 lateral, 1 start cap, 2 end cap
    std::vector<int> curves;  // lateral: index into the section records
    std::vector<int> paths;   // lateral: index into the first path record, or -1
};

// The section's edges as one wire in the record's order (the records of
// several sections correspond curve by curve from their first curve); a
// chain of them when they do not follow on.
TopoDS_Wire orderedWire(const std::vector<TopoDS_Edge>& edges) {
    BRepBuilderAPI_MakeWire w;
    for (const TopoDS_Edge& e : edges) {
        w.Add(e);
        if (!w.IsDone()) return chain(edges);
    }
    TopTools_IndexedMapOfShape in;
    TopExp::MapShapes(w.Wire(), TopAbs_EDGE, in);
    return in.Extent() == static_cast<int>(edges.size()) ? w.Wire() : chain(edges);
}

// The first path record's edge nearest to a point inside the face (the
// path edge the face was swept along).
int nearestPathEdge(const TopoDS_Face& face, const std::vector<TopoDS_Edge>& path) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    const gp_Pnt inside = BRepAdaptor_Surface(face).Value((u0 + u1) / 2, (v0 + v1) / 2);
    const TopoDS_Vertex at = BRepBuilderAPI_MakeVertex(inside).Vertex();
    int best = -1;
    double nearest = 0;
    for (size_t k = 0; k < path.size(); ++k) {
        BRepExtrema_DistShapeShape d(at, path[k]);
        if (!d.IsDone()) continue;
        if (best < 0 || d.Value() < nearest - kJoinTolerance) {
            best = static_cast<int>(k);
            nearest = d.Value();
        }
    }
    return best;
}

// The pipe of the sections (in order along the path, equal edge counts);
// false when OCCT gives no valid closed body.
bool pipe(const SkinOptions& o, const std::vector<std::vector<TopoDS_Edge>>& sections, bool relaxed, Skin& skin) {
    std::vector<TopoDS_Wire> wires;
    for (const std::vector<TopoDS_Edge>& edges : sections) {
        wires.push_back(sections.size() == 1 ? chain(edges) : orderedWire(edges));
        if (wires.back().IsNull()) return false;
    }
    const TopoDS_Wire spine = pathWire(o.paths[0]);
    if (spine.IsNull()) return false;
    BRepOffsetAPI_MakePipeShell ps(spine);
    bool moded = false;
    if (!relaxed && o.pathCount >= 3) {
        // The third path is the first moved along the sweep's axis: that
        // axis as fixed binormal carries the section by the screw motion of
        // a helical path. A binormal along the path itself fixes nothing.
        gp_Pnt a, b;
        gp_Vec ta, tb;
        if (startOf(o.paths[0], a, ta) && startOf(o.paths[2], b, tb) && a.Distance(b) > kJoinTolerance &&
            ta.Magnitude() > 0) {
            const gp_Dir binormal(gp_Vec(a, b));
            if (std::fabs(binormal.Dot(gp_Dir(ta))) < 0.99) {
                ps.SetMode(binormal);
                moded = true;
            }
        }
    }
    if (!relaxed && !moded && o.pathCount >= 2) {
        const TopoDS_Wire aux = pathWire(o.paths[1]);
        if (aux.IsNull()) return false;
        ps.SetMode(aux, Standard_False, BRepFill_NoContact);
        moded = true;
    }
    // Relaxed: the path's own corrected Frenet frame.
    if (!moded) ps.SetMode(Standard_False);
    // Each section stays where it is; the pipe finds its place on the path.
    for (const TopoDS_Wire& w : wires) ps.Add(w, Standard_False, Standard_False);
    ps.SetTolerance(std::max(o.d112, 1e-7), std::max(o.d128, 1e-7), 1e-2);
    ps.Build();
    if (!ps.IsDone()) return false;
    // Open sections sweep a shell without caps; closed ones a solid, unless
    // the options ask for no caps (i144 cleared): then an open tube.
    const bool open = !BRep_Tool::IsClosed(wires.front()) || o.i144 == 0;
    if (!open && !ps.MakeSolid()) return false;
    const TopoDS_Shape solid = ps.Shape();
    if (!BRepCheck_Analyzer(solid).IsValid()) return false;
    if (!open) {
        GProp_GProps g;
        BRepGProp::VolumeProperties(solid, g);
        if (!(std::fabs(g.Mass()) > 0)) return false;
    }

    // Lateral faces by the section curve they were swept from (the same
    // index in every section).
    TopTools_IndexedMapOfShape lateral, first;
    for (size_t r = 0; r < wires.size(); ++r) {
        for (TopExp_Explorer x(wires[r], TopAbs_EDGE); x.More(); x.Next()) {
            int index = -1;
            for (size_t k = 0; k < sections[r].size(); ++k)
                if (sections[r][k].IsSame(x.Current())) index = static_cast<int>(k);
            if (index < 0) return false;
            for (TopTools_ListIteratorOfListOfShape it(ps.Generated(x.Current())); it.More(); it.Next()) {
                if (it.Value().ShapeType() != TopAbs_FACE || lateral.Contains(it.Value())) continue;
                lateral.Add(it.Value());
                skin.faces.push_back(it.Value());
                skin.kinds.push_back(0);
                skin.curves.push_back(index);
            }
        }
    }
    TopExp::MapShapes(ps.FirstShape(), TopAbs_EDGE, first);
    std::vector<TopoDS_Shape> solidFaces;
    for (TopExp_Explorer x(solid, TopAbs_FACE); x.More(); x.Next()) solidFaces.push_back(x.Current());
    if (lateral.Extent() + (open ? 0 : 2) != static_cast<int>(solidFaces.size())) return false;
    // Along a path of several edges each lateral face also names the path
    // edge it runs along.
    std::vector<TopoDS_Edge> pathEdges;
    if (!edgesOf(o.paths[0], pathEdges)) return false;
    for (size_t i = 0; i < skin.faces.size(); ++i)
        skin.paths.push_back(pathEdges.size() > 1 ? nearestPathEdge(TopoDS::Face(skin.faces[i]), pathEdges) : -1);
    for (const TopoDS_Shape& f : solidFaces) {
        if (lateral.Contains(f)) continue;
        bool start = false;
        for (TopExp_Explorer x(f, TopAbs_EDGE); x.More() && !start; x.Next()) start = first.Contains(x.Current());
        skin.faces.push_back(f);
        skin.kinds.push_back(start ? 1 : 2);
        skin.curves.push_back(-1);
        skin.paths.push_back(-1);
    }
    skin.solid = solid;
    return true;
}

int allocInts(int n, int** out) {
    void* p = nullptr;
    if (int err = GM_MEMORY_alloc(sizeof(int) * static_cast<size_t>(n > 0 ? n : 1), &p)) return err;
    *out = static_cast<int*>(p);
    return GM_ERR_OK;
}

void freeNodes(SkinFaceNode* n) {
    while (n) {
        SkinFaceNode* next = n->next;
        for (int* a : {n->profileSets, n->profileIndices, n->curveIndices})
            if (a) GM_MEMORY_free(a);
        GM_MEMORY_free(n);
        n = next;
    }
}

// The sheets and nodes of the skin into the output record.
int handOut(const Skin& skin, int sectionCount, QX_SKIN_OUT* out) {
    const int type = GM_LIST_type_tag;
    int list = 0, ifail = 0;
    CRLIST(&type, &list, &ifail);
    if (ifail) return ifail;
    std::vector<int> sheets;
    SkinFaceNode* head = nullptr;
    SkinFaceNode** tail = &head;
    auto fail = [&](int err) {
        freeNodes(head);
        for (int s : sheets) erase(s);
        DELIST(&list, &ifail);
        return err;
    };
    for (size_t i = 0; i < skin.faces.size(); ++i) {
        const TopoDS_Shape face = BRepBuilderAPI_Copy(skin.faces[i]).Shape();
        const int sheet = newBody(face);
        if (!sheet) return fail(GM_ERR_general);
        sheets.push_back(sheet);
        const int one = 1, zero = 0;
        PTTGLI(&list, &zero, &one, &sheet, &ifail);
        if (ifail) return fail(ifail);
        void* p = nullptr;
        if (int err = GM_MEMORY_alloc(sizeof(SkinFaceNode), &p)) return fail(err);
        SkinFaceNode* node = static_cast<SkinFaceNode*>(p);
        *node = SkinFaceNode{};
        *tail = node;
        tail = &node->next;
        node->sheet = sheet;
        node->face = tagOf(sheet, face);
        for (TopExp_Explorer x(face, TopAbs_FACE); x.More() && !node->face; x.Next()) node->face = tagOf(sheet, x.Current());
        node->kind = skin.kinds[i];
        if (skin.kinds[i] == 0) {
            // the curve of every section, then the path edge when known
            const int n = sectionCount + (skin.paths[i] >= 0 ? 1 : 0);
            node->count = n;
            int err = allocInts(n, &node->profileSets);
            if (!err) err = allocInts(n, &node->profileIndices);
            if (!err) err = allocInts(n, &node->curveIndices);
            if (err) return fail(err);
            for (int r = 0; r < sectionCount; ++r) {
                node->profileSets[r] = kSetSections;
                node->profileIndices[r] = r;
                node->curveIndices[r] = skin.curves[i];
            }
            if (skin.paths[i] >= 0) {
                node->profileSets[sectionCount] = kSetPaths;
                node->profileIndices[sectionCount] = 0;
                node->curveIndices[sectionCount] = skin.paths[i];
            }
        }
    }
    for (int& f : out->unused1) f = 0;
    for (int& f : out->unused8) f = 0;
    out->sheetCount = static_cast<int>(sheets.size());
    out->sheetList = list;
    out->faces = head;
    out->body = 0;
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

int FkSkinBody(SkinOptions* options, QX_SKIN_OUT* out, int* error) {
    int dummy = 0;
    int& e = error ? *error : dummy;
    e = FK_SKIN_bad_input;
    if (!options || !out || !error) return e;
    out->sheetCount = 0;
    out->sheetList = 0;
    out->faces = nullptr;
    out->body = 0;
    if (options->sectionCount < 1 || !options->sections || options->pathCount < 1 || options->pathCount > 3 ||
        !options->paths)
        return e;
    // A closed skin repeats its first section record at the end: the pipe
    // along the closed path comes back to it by itself.
    int sectionCount = options->sectionCount;
    if (sectionCount > 1) {
        const QX_PROFILE_CVS& a = options->sections[0];
        const QX_PROFILE_CVS& b = options->sections[sectionCount - 1];
        if (a.count == b.count && a.curves && b.curves && std::equal(a.curves, a.curves + a.count, b.curves))
            --sectionCount;
    }
    std::vector<std::vector<TopoDS_Edge>> sections(static_cast<size_t>(sectionCount));
    for (int r = 0; r < sectionCount; ++r)
        if (!edgesOf(options->sections[r], sections[static_cast<size_t>(r)]) ||
            sections[static_cast<size_t>(r)].size() != sections[0].size())
            return e;
    for (int k = 0; k < options->pathCount; ++k) {
        std::vector<TopoDS_Edge> path;
        if (!edgesOf(options->paths[k], path)) return e;
    }
    const bool relaxed = options->i24 == 2;
    try {
        Skin skin;
        if (!pipe(*options, sections, relaxed, skin)) return e = relaxed ? FK_SKIN_failed : FK_SKIN_retry_relaxed;
        return e = handOut(skin, sectionCount, out);
    } catch (const Standard_Failure&) {
        return e = relaxed ? FK_SKIN_failed : FK_SKIN_retry_relaxed;
    } catch (const std::bad_alloc&) {
        return e = GM_ERR_general;
    }
}

void FkFreeSkinOut(QX_SKIN_OUT* out) {
    if (!out) return;
    if (out->sheetList) {
        int ifail = 0;
        DELIST(&out->sheetList, &ifail);
        out->sheetList = 0;
    }
    freeNodes(out->faces);
    out->faces = nullptr;
    out->sheetCount = 0;
    out->body = 0;
}

}  // extern "C"
