// Sections and splitting: pieces of a body on either side of a surface,
// one body per connected piece, pieces put together as regions of one body,
// and the clash test between bodies.

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <gp_Pln.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

#include <cstring>
#include <numeric>

#include "clash_figures.h"
#include "ops_common.h"
#include "numbers.h"

namespace gmk::ops {
namespace {

// Keeps disjoint groups of the numbers 0 to n - 1. Each number points to a parent, and one that
// points to itself stands for its group; at the start each is a group of its own.
struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // On the way up each visited number is linked to its grandparent, which shortens the path for
    // later calls. The method therefore writes to parent even though it only looks something up.
    int root(int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    // Joining two numbers already in one group links a root to itself and changes nothing.
    void join(int a, int b) { parent[root(a)] = root(b); }
};

// Groups the items of `items` (faces or edges) that share a sub-shape of
// type `link` (edges or vertices) and hands out one shape per group.
template <class MakeGroup>
void groupBy(const std::vector<TopoDS_Shape>& items, TopAbs_ShapeEnum link, MakeGroup make,
             std::vector<TopoDS_Shape>& pieces) {
    if (items.empty()) return;
    // Works in three steps: list the items that use each link shape, join the items found in the
    // same list, then collect the groups. Being connected carries over, so two faces without a
    // common edge still end up together if a chain of neighbours links them.
    UnionFind uf((int)items.size());
    TopTools_IndexedDataMapOfShapeListOfShape users;
    for (size_t i = 0; i < items.size(); ++i) {
        for (TopExp_Explorer e(items[i], link); e.More(); e.Next()) {
            // The key ignores orientation, so two faces that run along their common edge in
            // opposite directions meet in the same entry. An item can be listed twice under one
            // key, as a cylinder's face is with its seam, and is then joined with itself at no
            // harm.
            if (!users.Contains(e.Current())) users.Add(e.Current(), TopTools_ListOfShape());
            TopTools_ListOfShape& l = users.ChangeFromKey(e.Current());
            // store the item index in a vertex-free way: keep first user index
            l.Append(items[i]);
        }
    }
    TopTools_IndexedMapOfShape index;
    // Map indices start at 1 and follow the order of adding, so FindIndex - 1 is the position in
    // items. This holds as long as no shape occurs twice in items.
    for (const auto& it : items) index.Add(it);
    for (int k = 1; k <= users.Extent(); ++k) {
        const TopTools_ListOfShape& l = users(k);
        int first = -1;
        for (TopTools_ListOfShape::Iterator it(l); it.More(); it.Next()) {
            const int i = index.FindIndex(it.Value()) - 1;
            // The first user of the link becomes the partner of all others. An edge used by the
            // items 0, 2 and 5 joins 2 with 0 and then 5 with 0.
            if (first < 0) first = i;
            else uf.join(i, first);
        }
    }
    std::vector<std::vector<TopoDS_Shape>> groups(items.size());
    std::vector<int> order;
    for (size_t i = 0; i < items.size(); ++i) {
        const int r = uf.root((int)i);
        // The groups are noted in the order in which their first item appears, whatever number is
        // the root. If items 0 and 2 of three share an edge, the pieces come out as {0, 2} and
        // then {1}.
        if (groups[r].empty()) order.push_back(r);
        groups[r].push_back(items[i]);
    }
    for (int r : order) pieces.push_back(make(groups[r]));
}

void pieceShapes(const TopoDS_Shape& shape, std::vector<TopoDS_Shape>& pieces) {
    // Each solid is a piece of its own, even where two solids share a face. Only what lies outside
    // solids is grouped, and pieces come out as solids, sheets, wires and then single points.
    for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) pieces.push_back(e.Current());
    std::vector<TopoDS_Shape> faces, edges, vertices;
    // The third argument makes the explorer skip anything inside that type, so faces of solids,
    // edges of faces and vertices of edges are not handed out a second time.
    for (TopExp_Explorer e(shape, TopAbs_FACE, TopAbs_SOLID); e.More(); e.Next()) faces.push_back(e.Current());
    for (TopExp_Explorer e(shape, TopAbs_EDGE, TopAbs_FACE); e.More(); e.Next()) edges.push_back(e.Current());
    for (TopExp_Explorer e(shape, TopAbs_VERTEX, TopAbs_EDGE); e.More(); e.Next()) vertices.push_back(e.Current());
    groupBy(faces, TopAbs_EDGE, [](const std::vector<TopoDS_Shape>& g) -> TopoDS_Shape {
        BRep_Builder b;
        TopoDS_Shell sh;
        b.MakeShell(sh);
        for (const auto& f : g) b.Add(sh, f);
        return sh;
    }, pieces);
    groupBy(edges, TopAbs_VERTEX, [](const std::vector<TopoDS_Shape>& g) -> TopoDS_Shape {
        // A single edge is handed out as it is, without a compound around it.
        if (g.size() == 1) return g.front();
        BRep_Builder b;
        TopoDS_Compound c;
        b.MakeCompound(c);
        for (const auto& e : g) b.Add(c, e);
        return c;
    }, pieces);
    for (const auto& v : vertices) pieces.push_back(v);
}

// Moves the attributes of every face, edge and vertex of `piece` from the
// entities of `from` onto those of `to`.
void moveAttributes(int from, int to, const TopoDS_Shape& piece) {
    // An entity is found by the same shape in both bodies, so this works only while from still has
    // its old entries and to already has the piece. Shapes that have no tag in one of the two are
    // passed over.
    for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(piece, type, m);
        for (int k = 1; k <= m.Extent(); ++k) {
            const int a = tagOf(from, m(k));
            const int b = tagOf(to, m(k));
            if (a && b) transferAttributes(a, b, true);
        }
    }
}

// A point that tells on which side of a surface a piece lies.
gp_Pnt samplePoint(const TopoDS_Shape& piece) {
    // For a solid the centre of mass may lie outside the material, as in a ring, so a point inside
    // is asked for. Sheets and wires have no inside, and their centre of mass has to do.
    if (hasSolid(piece)) return insidePoint(piece);
    GProp_GProps props;
    if (hasFace(piece)) BRepGProp::SurfaceProperties(piece, props);
    else BRepGProp::LinearProperties(piece, props);
    return props.CentreOfMass();
}

}  // namespace

void connectedPieces(const TopoDS_Shape& shape, std::vector<TopoDS_Shape>& pieces) {
    pieces.clear();
    pieceShapes(shape, pieces);
}

int separatePieces(int body, std::vector<int>& bodies) {
    // The list starts with the body itself, so a body in one piece returns a complete answer
    // without being touched.
    bodies.assign(1, body);
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    std::vector<TopoDS_Shape> pieces;
    connectedPieces(shape, pieces);
    if (pieces.size() <= 1) return GM_ERR_OK;
    const int partition = find(body)->partition;
    // New bodies first (they take the attributes while the old tags still
    // answer), then the body shrinks to its first piece.
    for (size_t i = 1; i < pieces.size(); ++i) {
        const int nb = newBody(pieces[i], partition);
        if (nb <= 0) return GM_ERR_general;
        // the seams the body keeps as edges go with their piece
        std::vector<TopoDS_Shape> seams;
        TopTools_IndexedMapOfShape pieceEdges;
        TopExp::MapShapes(pieces[i], TopAbs_EDGE, pieceEdges);
        for (const TopoDS_Shape& seam : find(body)->keptSeams)
            if (pieceEdges.Contains(seam)) seams.push_back(seam);
        if (!seams.empty()) {
            mut(nb)->keptSeams = seams;
            // The seams are set only after newBody has entered the piece, so the same shape is set
            // once more with them in place.
            if (int err = setBodyShape(nb, pieces[i], Handle(BRepTools_History)())) return err;
        }
        moveAttributes(body, nb, pieces[i]);
        bodies.push_back(nb);
    }
    // This has to come last: it takes the other pieces out of the body, and both the seams and the
    // attributes were read from it above.
    return setBodyShape(body, pieces.front(), Handle(BRepTools_History)());
}

}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

// Frees both lists and clears the whole structure, so a second call finds null pointers and does
// nothing more.
int GM_section_r_f(GM_section_r_t* r) {
    if (!r) return GM_ERR_bad_argument;
    if (r->front) GM_MEMORY_free(r->front);
    if (r->back) GM_MEMORY_free(r->back);
    std::memset(r, 0, sizeof(*r));
    return GM_ERR_OK;
}

// The list begins with the body itself, which keeps its first piece, followed by the new bodies in
// the order of the pieces. The outputs are cleared first, so they hold no old values after a
// failure.
int GM_BODY_make_manifold_bodies(GM_tag_t body, int* n_bodies, GM_tag_t** bodies) {
    GM_GUARD_BEGIN
    if (n_bodies) *n_bodies = 0;
    if (bodies) *bodies = nullptr;
    std::vector<int> out;
    if (int err = separatePieces(body, out)) return err;
    return handOutVec(out, n_bodies, bodies);
    GM_GUARD_END
}

// Splits the body's shape with a sheet on the surface, sorts the pieces into front and back, and
// makes a body of each. One piece stays under the tag of the original body, so that tag turns up
// in one of the two lists.
int GM_BODY_section_with_surf(GM_tag_t body, GM_tag_t surface, const GM_section_o_t* options,
                              GM_section_r_t* result) {
    GM_GUARD_BEGIN
    if (!result) return GM_ERR_bad_argument;
    // Cleared before any other test, so GM_section_r_f can be called on the structure after a
    // failure too.
    std::memset(result, 0, sizeof(*result));
    if (options && (!num::tolerance(options->tolerance) || !num::tolerance(options->tolerance_b)))
        return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    Handle(Geom_Surface) surf;
    if (int err = surfaceOf(surface, surf)) return err;
    if (surf.IsNull()) return GM_ERR_bad_argument;

    // The cutting sheet: a plane is bounded well beyond the body's box.
    const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(surf);
    gp_Pnt mid;
    double size = 0;
    if (!plane.IsNull()) {
        Bnd_Box box;
        BRepBndLib::Add(shape, box);
        if (box.IsVoid()) return GM_ERR_bad_argument;
        // SquareExtent is the square of the box diagonal. A box of 3 by 4 by 12 has the diagonal
        // 13 and gives the size 27. The added 1 keeps the size above zero for a very small body.
        size = 2.0 * std::sqrt(box.SquareExtent()) + 1.0;
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        mid = gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    }
    const TopoDS_Shape sheet = bigFace(surf, mid, size);
    if (sheet.IsNull()) return GM_ERR_bad_argument;

    TopTools_ListOfShape args, tools;
    args.Append(shape);
    tools.Append(sheet);
    BRepAlgoAPI_Splitter split;
    split.SetArguments(args);
    split.SetTools(tools);
    // The shape still belongs to the body, and its entities are looked up by it further down, so
    // the splitter must leave it unaltered.
    split.SetNonDestructive(Standard_True);
    split.Build();
    if (split.HasErrors() || !split.IsDone()) return statusOf(OpKind::Section, Failure::Intersection);
    std::vector<TopoDS_Shape> pieces;
    connectedPieces(split.Shape(), pieces);
    if (pieces.empty()) return statusOf(OpKind::Section, Failure::Build);

    std::vector<int> sides;
    for (const auto& p : pieces) {
        const gp_Pnt q = samplePoint(p);
        int s = 0;
        if (!plane.IsNull()) {
            const gp_Pln pl = plane->Pln();
            // This is the signed distance from the plane along its normal. For a plane at z = 5
            // facing +z, a sample at z = 8 gives 3 and goes to the front, one at z = 2 gives -3
            // and goes to the back. A distance of 0 counts as front.
            const double d = gp_Vec(pl.Location(), q).Dot(gp_Vec(pl.Axis().Direction()));
            s = d >= 0 ? 1 : -1;
        } else {
            s = sideOfPoint(sheet, q) >= 0 ? 1 : -1;
        }
        sides.push_back(s);
    }
    // The body itself stays as the first front piece (or the first piece).
    size_t keep = 0;
    // With the sides -1, 1, 1 the second piece is kept; if all are behind, keep stays 0.
    for (size_t i = 0; i < pieces.size(); ++i)
        if (sides[i] > 0) {
            keep = i;
            break;
        }
    const int partition = find(body)->partition;
    std::vector<int> tags(pieces.size(), 0);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i == keep) continue;
        const int nb = newBody(pieces[i], partition);
        if (nb <= 0) return GM_ERR_general;
        // the seams the body keeps as edges go with their piece
        std::vector<TopoDS_Shape> seams;
        TopTools_IndexedMapOfShape pieceEdges;
        TopExp::MapShapes(pieces[i], TopAbs_EDGE, pieceEdges);
        for (const TopoDS_Shape& seam : find(body)->keptSeams)
            if (pieceEdges.Contains(seam)) seams.push_back(seam);
        if (!seams.empty()) {
            mut(nb)->keptSeams = seams;
            if (int err = setBodyShape(nb, pieces[i], Handle(BRepTools_History)())) return err;
        }
        tags[i] = nb;
    }
    // New pieces take the attributes of the faces and edges they came from:
    // an entity that lies wholly in a new piece moves there with them; the
    // pieces of a cut one get copies as the definitions allow.
    Handle(BRepTools_History) history = split.History();
    for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE}) {
        std::vector<TopTools_IndexedMapOfShape> in(pieces.size());
        // Each piece gets its own map, so that an image found through the history can be assigned
        // to the piece that holds it.
        for (size_t i = 0; i < pieces.size(); ++i) TopExp::MapShapes(pieces[i], type, in[i]);
        TopTools_IndexedMapOfShape old;
        TopExp::MapShapes(shape, type, old);
        for (int k = 1; k <= old.Extent(); ++k) {
            const int from = tagOf(body, old(k));
            if (!from) continue;
            std::vector<std::pair<size_t, TopoDS_Shape>> all;
            for (size_t i = 0; i < pieces.size(); ++i) {
                std::vector<TopoDS_Shape> images;
                imagesOf(history, old(k), in[i], images);
                // The images in all pieces are gathered before anything is passed on, because
                // their total number decides between moving and copying.
                for (const auto& im : images) all.emplace_back(i, im);
            }
            for (const auto& [i, im] : all) {
                // The kept piece is skipped because setBodyShape takes the history for it below.
                // Its images still count in the total, so a face cut in two, with one half in the
                // kept piece, has two images and the other half gets copies.
                if (i == keep) continue;
                const int to = tagOf(tags[i], im);
                if (to) transferAttributes(from, to, all.size() == 1);
            }
        }
    }
    // The body takes its new shape only now, since tagOf(body, ...) above needs the entries of the
    // old one.
    if (int err = setBodyShape(body, pieces[keep], history)) return err;
    tags[keep] = body;
    std::vector<int> front, back;
    for (size_t i = 0; i < pieces.size(); ++i) (sides[i] > 0 ? front : back).push_back(tags[i]);
    if (int err = appendTags(result->front, result->n_front, front)) return err;
    return appendTags(result->back, result->n_back, back);
    GM_GUARD_END
}

// The region serves only to find its body, which takes in the pieces of all the listed bodies;
// those are then erased. The lookups and tests come before the first change, so a bad tag in the
// list leaves every body as it was.
int GM_REGION_combine_bodies(GM_tag_t region, int n_bodies, const GM_tag_t* bodies) {
    GM_GUARD_BEGIN
    if (n_bodies < 0 || (n_bodies > 0 && !bodies)) return GM_ERR_bad_argument;
    const int body = bodyOf(region);
    if (!body) return GM_ERR_bad_tag;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    std::vector<TopoDS_Shape> parts{shape};
    for (int i = 0; i < n_bodies; ++i) {
        TopoDS_Shape s;
        if (int err = bodyShape(bodies[i], s)) return err;
        // The body cannot be combined with itself, as it would be erased at the end.
        if (bodies[i] == body) return GM_ERR_bad_argument;
        parts.push_back(s);
    }
    // Solids of all bodies side by side in one compound.
    std::vector<TopoDS_Shape> pieces;
    // The parts are taken down to their pieces first, so that the result is one flat compound and
    // not compounds within compounds.
    for (const auto& p : parts) {
        std::vector<TopoDS_Shape> ps;
        connectedPieces(p, ps);
        pieces.insert(pieces.end(), ps.begin(), ps.end());
    }
    const TopoDS_Shape combined = pieces.size() == 1 ? pieces.front() : compoundOf(pieces);
    // The order matters from here on: the body must hold the new pieces before attributes can be
    // moved onto them, and each source body must exist until its own have been moved.
    if (int err = setBodyShape(body, combined, Handle(BRepTools_History)())) return err;
    for (int i = 0; i < n_bodies; ++i) {
        // parts begins with the body's own shape, hence the shift by one.
        moveAttributes(bodies[i], body, parts[i + 1]);
        erase(bodies[i]);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

// Tests every body of a against every body of b and reports each pair that clashes, with its type.
// The common part is measured against a alone, so b lying inside a is not reported as containment.
int GM_TOPOL_clash(int n_a, const GM_tag_t* a, const GM_tag_t* transforms_a, int n_b, const GM_tag_t* b,
                   const GM_tag_t* transforms_b, const GM_TOPOL_clash_o_t* options, int* n_clashes,
                   GM_TOPOL_clash_t** clashes) {
    GM_GUARD_BEGIN
    (void)options;
    if (n_clashes) *n_clashes = 0;
    if (clashes) *clashes = nullptr;
    if (transforms_a || transforms_b) return GM_ERR_bad_argument;
    if (n_a < 0 || n_b < 0 || (n_a && !a) || (n_b && !b)) return GM_ERR_bad_argument;
    std::vector<GM_TOPOL_clash_t> found;
    for (int i = 0; i < n_a; ++i) {
        TopoDS_Shape sa;
        if (int err = bodyShape(a[i], sa)) return err;
        for (int j = 0; j < n_b; ++j) {
            TopoDS_Shape sb;
            if (int err = bodyShape(b[j], sb)) return err;
            // Shared volume (or shared length for wires, area for sheets).
            BRepAlgoAPI_Common common;
            {
                TopTools_ListOfShape a1, b1;
                a1.Append(sa);
                b1.Append(sb);
                common.SetArguments(a1);
                common.SetTools(b1);
                common.SetNonDestructive(Standard_True);
                common.Build();
            }
            int type = 0;
            // A common part without edges is either empty or made of points. Those cases, and a
            // failed operation, go to the distance test below.
            if (common.IsDone() && !common.HasErrors() && hasEdge(common.Shape())) {
                type = GM_TOPOL_clash_interference;
                // a lies wholly inside b: the common part is a itself
                GProp_GProps pa, pc;
                // The dimension of a decides what is measured: volume for solids, area for sheets,
                // length for wires. Both figures are taken in the same measure so that they can be
                // compared.
                if (hasSolid(sa)) {
                    BRepGProp::VolumeProperties(sa, pa);
                    BRepGProp::VolumeProperties(common.Shape(), pc);
                } else if (hasFace(sa)) {
                    BRepGProp::SurfaceProperties(sa, pa);
                    BRepGProp::SurfaceProperties(common.Shape(), pc);
                } else {
                    BRepGProp::LinearProperties(sa, pa);
                    BRepGProp::LinearProperties(common.Shape(), pc);
                }
                const double whole = std::abs(pa.Mass());
                // The allowance grows with the size of a but not below that of a size of 1: for
                // 1000 it is 1000 times the share, for 0.01 just the share itself. Containment is
                // tested before touch, so it wins where both would hold.
                if (whole > 0 && std::abs(std::abs(pc.Mass()) - whole) <= kClashContainedShare * std::max(1.0, whole))
                    type = GM_TOPOL_clash_containment;
                else if (std::abs(pc.Mass()) <= kClashTouchShare * std::max(1.0, whole))
                    type = GM_TOPOL_clash_touch;
            } else {
                BRepExtrema_DistShapeShape dist(sa, sb);
                // Precision::Confusion is OCCT's distance below which two points count as one, so
                // a gap no larger than that is a touch.
                if (dist.IsDone() && dist.Value() <= Precision::Confusion()) type = GM_TOPOL_clash_touch;
            }
            // Type 0 means that the pair is clear of each other, and it is left out of the list.
            if (type) found.push_back(GM_TOPOL_clash_t{type, a[i], b[j]});
        }
    }
    if (n_clashes) *n_clashes = (int)found.size();
    // With no clash nothing is allocated, and the list stays null next to a count of 0.
    if (clashes && !found.empty()) {
        void* p = nullptr;
        if (int err = GM_MEMORY_alloc(found.size() * sizeof(GM_TOPOL_clash_t), &p)) return err;
        std::memcpy(p, found.data(), found.size() * sizeof(GM_TOPOL_clash_t));
        *clashes = static_cast<GM_TOPOL_clash_t*>(p);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
