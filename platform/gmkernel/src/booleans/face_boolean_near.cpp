// The tracked face boolean's cells made near the tool (see
// face_boolean_near.h).
//
// The whole route runs OCCT's General Fuse of the target solid with the tool
// solid: the target falls into its cells outside the tool and inside it, the
// tool into its cells inside the target and outside it, and the cells the
// function and the record choose are joined. Here the fuse takes only the
// target's faces whose boxes meet the tool's enlarged box (facesNearTool),
// as a compound of faces, with the tool solid.
//
// Why the faces left out cannot change the answer. A face whose box misses
// the tool's enlarged box lies apart from every part of the tool by more
// than the enlargement, and the route is taken only when that is more than
// the largest tolerance of an edge or vertex of the two solids together: the
// fuse pairs none of the face's edges and vertices with the tool, so the
// face has no section edge, is not split and bounds no cell of the tool; an
// edge or vertex it shares with a near face lies in its box too, so the near
// face meets it unsplit as well (an edge that met the tool would lie in the
// tool's box, and so would both its faces). A face whose box may fall short
// of it (a surface OCCT bounds from sample points) is always near, and a
// tool with such a face is not taken. The whole fuse, non-destructive,
// therefore hands the far faces and the edges and vertices they share with
// near faces back as they went in, and the near faces' pieces and the tool's
// cells are those the whole fuse makes: they meet only near faces.
//
// Which side of the target each tool cell lies on. The target's boundary
// inside the tool is made of near faces' pieces only, and it parts the tool
// into the cells inside the target and those outside it: every tool cell is
// bounded by such a piece, or it lies apart from the target (then the route
// declines). A piece holds the target's material behind it as the target's
// shell orients it; a cell holds its own behind it as the cell orients it.
// The cell lies in the target when it orients a piece of the target as the
// target does, outside when it orients it the other way. A cell with no such
// piece, or whose pieces disagree, declines. No point is classified.
//
// What the whole route keeps, and how it is put together here. Unite keeps
// every cell of the target and the chosen tool cells: the result is the
// target with the chosen cells outside it added, whose boundary is the
// target's faces (a near one by its pieces) less those shared with an added
// cell, and the added cells' faces less those shared with the target or
// with another added cell. Subtract keeps the target's cells less the chosen
// tool cells inside it: the target's faces less those shared with a removed
// cell, and the removed cells' faces not shared with the target or with
// another removed cell, turned over. A chosen cell inside the target (unite)
// or outside it (subtract) changes nothing, as in the whole route.
//
// What it declines beyond that: intersect; a target or tool that is not one
// solid of one shell (the target as it lies, not placed or turned); a fuse
// that fails; a target face or edge split into more than one piece, or a
// tool face with more than one piece in the result (the body gives a split
// entity's tag to the first of its pieces in the result's order, which the
// whole route sets by walking the whole part); and a result whose shell is
// not closed and connected (a subtraction parting the target, a union
// closing a void: the whole route gives those more solids or shells).

#include "face_boolean_near.h"

#include <BOPAlgo_Builder.hxx>
#include <BOPTools_AlgoTools.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IntTools_Context.hxx>
#include <NCollection_DataMap.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "compare_switch.h"
#include "gmkernel/face_boolean_testkit.h"
#include "gmkernel/gm_ops.h"
#include "ops_boolean_local.h"
#include "ops_common.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

bool usedOneWay(TopAbs_Orientation o) { return o == TopAbs_FORWARD || o == TopAbs_REVERSED; }

// A piece of a near face: the face it came from and its orientation as the
// target holds that face (its material behind it).
struct Piece {
    int face = 0;
    TopAbs_Orientation way = TopAbs_FORWARD;
};
using PieceMap = NCollection_DataMap<TopoDS_Shape, Piece, TopTools_ShapeMapHasher>;

// The images of a shape in a General Fuse: itself when it is untouched.
const TopTools_ListOfShape& imagesIn(BRepAlgoAPI_BuilderAlgo& gf, const TopoDS_Shape& s, TopTools_ListOfShape& self) {
    const TopTools_ListOfShape& made = gf.Modified(s);
    if (!made.IsEmpty()) return made;
    self.Clear();
    if (!gf.IsDeleted(s)) self.Append(s);
    return self;
}

bool nearRoute(const TopoDS_Shape& target, const TopoDS_Shape& tool, const CellChoice& choice, CellsAnswer& out) {
    if (choice.function != GM_boolean_unite && choice.function != GM_boolean_subtract) return false;
    if (target.IsNull() || tool.IsNull() || target.ShapeType() != TopAbs_SOLID || tool.ShapeType() != TopAbs_SOLID)
        return false;
    if (!oneChildOf(target, TopAbs_SHELL) || !oneChildOf(tool, TopAbs_SHELL)) return false;
    // (a target placed or turned inside out as a whole, or a shell placed in
    // its solid, would need its faces put back through those; left whole)
    if (target.Orientation() != TopAbs_FORWARD || !target.Location().IsIdentity()) return false;
    TopoDS_Iterator sh(target, Standard_False, Standard_False);
    const TopoDS_Shape shell = sh.Value();
    if (!shell.Location().IsIdentity()) return false;
    const TopAbs_Orientation way = shell.Orientation();
    if (!usedOneWay(way)) return false;

    std::vector<TopoDS_Face> near;
    int nFaces = 0;
    double gap = 0;
    if (!facesNearTool(target, tool, near, nFaces, &gap) || near.empty()) return false;
    if (!(loosestOf(target) + loosestOf(tool) < gap)) return false;

    // The tool split into cells by the near faces (as the walk gives them:
    // oriented as the target holds them, the shell's way composed in).
    BRep_Builder b;
    TopoDS_Compound nearFaces;
    b.MakeCompound(nearFaces);
    for (const TopoDS_Face& f : near) b.Add(nearFaces, f);
    TopTools_ListOfShape args;
    args.Append(nearFaces);
    args.Append(tool);
    BRepAlgoAPI_BuilderAlgo gf;
    gf.SetArguments(args);
    gf.SetNonDestructive(Standard_True);
    gf.Build();
    if (gf.HasErrors() || !gf.IsDone()) return false;
    const Handle(IntTools_Context) context = gf.Builder()->Context();

    // Each near face's pieces, oriented as the target holds the face; a face
    // or edge split in several declines (see above).
    PieceMap pieces;
    NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> nearIndex;
    TopTools_ListOfShape self;
    for (size_t i = 0; i < near.size(); ++i) {
        nearIndex.Bind(near[i], (int)i);
        const TopTools_ListOfShape& images = imagesIn(gf, near[i], self);
        if (images.Extent() != 1) return false;
        for (TopExp_Explorer e(near[i], TopAbs_EDGE); e.More(); e.Next())
            if (gf.Modified(e.Current()).Extent() > 1) return false;
        const TopoDS_Face piece = TopoDS::Face(images.First());
        Piece p{(int)i, near[i].Orientation()};
        if (!piece.IsSame(near[i])) {
            int error = 0;
            const bool reverse = BOPTools_AlgoTools::IsSplitToReverse(piece, near[i], context, &error);
            if (error) return false;
            p.way = reverse ? TopAbs::Reverse(piece.Orientation()) : piece.Orientation();
        }
        if (pieces.IsBound(piece)) return false;  // (two near faces on one piece)
        pieces.Bind(piece, p);
    }

    // The faces the record marks (a far face of the target bounds no cell
    // of the tool, so only near ones and the tool's count).
    TopTools_MapOfShape marked;
    if (choice.selecting)
        for (const TopoDS_Shape& f : choice.regionFaces) {
            if (f.IsNull()) continue;
            if (!nearIndex.IsBound(f)) {
                bool ofTool = false;
                for (TopExp_Explorer x(tool, TopAbs_FACE); x.More() && !ofTool; x.Next())
                    ofTool = x.Current().IsSame(f);
                if (!ofTool) continue;
            }
            for (const TopoDS_Shape& im : imagesIn(gf, f, self)) marked.Add(im);
        }

    // The tool's cells: each one's side of the target, whether it is chosen,
    // and the cells that change the target.
    std::vector<TopoDS_Shape> changing;
    bool toolDidSomething = false;
    for (TopExp_Explorer c(gf.Shape(), TopAbs_SOLID); c.More(); c.Next()) {
        int side = 0;  // 1 in the target, -1 outside it
        bool holds = false;
        for (TopExp_Explorer f(c.Current(), TopAbs_FACE); f.More(); f.Next()) {
            holds = holds || marked.Contains(f.Current());
            const Piece* p = pieces.Seek(f.Current());
            if (!p) continue;
            if (!usedOneWay(f.Current().Orientation())) return false;
            const int here = f.Current().Orientation() == p->way ? 1 : -1;
            if (side != 0 && side != here) return false;
            side = here;
        }
        if (side == 0) return false;
        const bool chosen = !choice.selecting || (choice.exclude ? !holds : holds);
        const bool inTarget = side > 0;
        if (chosen && (choice.function == GM_boolean_unite ? !inTarget : inTarget)) {
            toolDidSomething = true;
            changing.push_back(c.Current());
        }
    }

    // The faces the changing cells share with the target or with each
    // other leave the result; the cells' other faces join it.
    TopTools_MapOfShape dropped;
    NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> cellFaceUses;
    for (const TopoDS_Shape& cell : changing)
        for (TopExp_Explorer f(cell, TopAbs_FACE); f.More(); f.Next()) {
            if (pieces.IsBound(f.Current())) {
                dropped.Add(f.Current());
                continue;
            }
            if (int* n = cellFaceUses.ChangeSeek(f.Current())) ++*n;
            else cellFaceUses.Bind(f.Current(), 1);
        }

    // The result's shell: the target's faces in their places (a near face by
    // its piece unless dropped), then the cells' faces, each as the solid
    // holds it (composed with the shell's way, as the shell holds it).
    std::vector<TopoDS_Shape> faces;
    faces.reserve((size_t)nFaces + 8);
    TopTools_MapOfShape placed;  // the near pieces and cells' faces put in
    for (TopoDS_Iterator fx(shell, Standard_False, Standard_False); fx.More(); fx.Next()) {
        const TopoDS_Shape& f = fx.Value();
        const int* i = nearIndex.Seek(f);
        if (!i) {
            faces.push_back(f);
            continue;
        }
        const TopoDS_Shape piece = imagesIn(gf, near[(size_t)*i], self).First();
        if (dropped.Contains(piece)) continue;
        faces.push_back(piece.Oriented(TopAbs::Compose(pieces.Find(piece).way, way)));
        placed.Add(piece);
    }
    for (const TopoDS_Shape& cell : changing)
        for (TopExp_Explorer f(cell, TopAbs_FACE); f.More(); f.Next()) {
            const int* n = cellFaceUses.Seek(f.Current());
            if (!n || *n != 1) continue;
            if (!usedOneWay(f.Current().Orientation())) return false;
            TopAbs_Orientation o = f.Current().Orientation();
            if (choice.function == GM_boolean_subtract) o = TopAbs::Reverse(o);
            faces.push_back(f.Current().Oriented(TopAbs::Compose(o, way)));
            placed.Add(f.Current());
        }
    // A tool face with several pieces in the result (among the cells' faces,
    // or a piece it shares with a face of the target) declines (see above);
    // a far face of the target is no piece of the tool's.
    for (TopExp_Explorer x(tool, TopAbs_FACE); x.More(); x.Next()) {
        int n = 0;
        for (const TopoDS_Shape& im : imagesIn(gf, x.Current(), self)) n += placed.Contains(im) ? 1 : 0;
        if (n > 1) return false;
    }
    TopoDS_Shell newShell;
    b.MakeShell(newShell);
    for (const TopoDS_Shape& f : faces) b.Add(newShell, f);
    newShell.Closed(Standard_True);
    TopoDS_Solid solid;
    b.MakeSolid(solid);
    b.Add(solid, newShell.Oriented(way));
    if (!plainClosedShell(solid)) return false;
    out.result = solid;
    out.history = new BRepTools_History(*gf.History());
    out.history->AddModified(target, solid);
    out.toolDidSomething = toolDidSomething;
    return true;
}

// ---- the comparison with the whole route -------------------------------------------

double areaOf(const TopoDS_Shape& face) {
    GProp_GProps g;
    BRepGProp::SurfaceProperties(face, g);
    return g.Mass();
}

struct FaceFigure {
    Handle(Standard_Type) type;
    double area = 0;
    double box[6] = {0, 0, 0, 0, 0, 0};
};

FaceFigure figureOf(const TopoDS_Shape& face) {
    FaceFigure f;
    f.type = BRep_Tool::Surface(TopoDS::Face(face))->DynamicType();
    f.area = areaOf(face);
    Bnd_Box box;
    BRepBndLib::Add(face, box, Standard_False);
    if (!box.IsVoid()) box.Get(f.box[0], f.box[1], f.box[2], f.box[3], f.box[4], f.box[5]);
    return f;
}

bool closeTo(double a, double b, double scale) { return std::abs(a - b) <= 1e-9 * std::max(1.0, scale); }

bool sameFigure(const FaceFigure& a, const FaceFigure& b, double scale) {
    if (a.type != b.type || !closeTo(a.area, b.area, std::max(std::abs(a.area), scale * scale))) return false;
    for (int i = 0; i < 6; ++i)
        if (std::abs(a.box[i] - b.box[i]) > 1e-6 * std::max(1.0, scale)) return false;
    return true;
}

// What differs between the near and the whole answer (empty when nothing).
std::string differenceIn(const TopoDS_Shape& target, const TopoDS_Shape& tool, const CellsAnswer& n,
                         const CellsAnswer& w) {
    if (n.toolDidSomething != w.toolDidSomething) return "tool's effect";
    if (n.result.IsNull() != w.result.IsNull()) return "result";
    if (n.result.IsNull()) return {};
    TopTools_IndexedMapOfShape nf, wf, ne, we, nv, wv;
    TopExp::MapShapes(n.result, TopAbs_FACE, nf);
    TopExp::MapShapes(w.result, TopAbs_FACE, wf);
    TopExp::MapShapes(n.result, TopAbs_EDGE, ne);
    TopExp::MapShapes(w.result, TopAbs_EDGE, we);
    TopExp::MapShapes(n.result, TopAbs_VERTEX, nv);
    TopExp::MapShapes(w.result, TopAbs_VERTEX, wv);
    if (nf.Extent() != wf.Extent() || ne.Extent() != we.Extent() || nv.Extent() != wv.Extent()) return "counts";
    if (solidCount(n.result) != solidCount(w.result)) return "solids";
    Bnd_Box all;
    BRepBndLib::Add(w.result, all, Standard_False);
    const double scale = all.IsVoid() ? 1.0 : std::sqrt(all.SquareExtent());
    // the target's faces the whole result holds as they were are the very
    // same in the near one, oriented alike; the others alike by figure
    TopTools_IndexedMapOfShape old;
    TopExp::MapShapes(target, TopAbs_FACE, old);
    TopExp::MapShapes(tool, TopAbs_FACE, old);
    std::vector<FaceFigure> na, wa;
    std::vector<TopoDS_Shape> wholeFaces, nearFaces;
    for (TopExp_Explorer x(w.result, TopAbs_FACE); x.More(); x.Next()) wholeFaces.push_back(x.Current());
    for (TopExp_Explorer x(n.result, TopAbs_FACE); x.More(); x.Next()) nearFaces.push_back(x.Current());
    NCollection_DataMap<TopoDS_Shape, TopAbs_Orientation, TopTools_ShapeMapHasher> nearOld;
    for (const TopoDS_Shape& f : nearFaces)
        if (old.Contains(f)) nearOld.Bind(f, f.Orientation());
    for (const TopoDS_Shape& f : wholeFaces) {
        if (old.Contains(f)) {
            const TopAbs_Orientation* o = nearOld.Seek(f);
            if (!o) return "a kept face";
            if (*o != f.Orientation()) return "a kept face's orientation";
            continue;
        }
        wa.push_back(figureOf(f));
    }
    for (const TopoDS_Shape& f : nearFaces)
        if (!old.Contains(f)) na.push_back(figureOf(f));
    if (na.size() != wa.size()) return "made faces";
    std::vector<bool> used(wa.size(), false);
    for (const FaceFigure& a : na) {
        bool found = false;
        for (size_t k = 0; k < wa.size() && !found; ++k)
            if (!used[k] && sameFigure(a, wa[k], scale)) found = used[k] = true;
        if (!found) return "a made face";
    }
    GProp_GProps gn, gw;
    BRepGProp::VolumeProperties(n.result, gn);
    BRepGProp::VolumeProperties(w.result, gw);
    if (!closeTo(gn.Mass(), gw.Mass(), std::abs(gw.Mass()))) return "volume";
    // every sub-shape of target and tool: as many images, the same kept
    // ones, and (faces) the same area in all
    for (const TopoDS_Shape& body : {target, tool})
        for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
            const TopTools_IndexedMapOfShape& inN = type == TopAbs_FACE ? nf : type == TopAbs_EDGE ? ne : nv;
            const TopTools_IndexedMapOfShape& inW = type == TopAbs_FACE ? wf : type == TopAbs_EDGE ? we : wv;
            TopTools_IndexedMapOfShape subs;
            TopExp::MapShapes(body, type, subs);
            std::vector<TopoDS_Shape> imN, imW;
            for (int k = 1; k <= subs.Extent(); ++k) {
                imagesOf(n.history, subs(k), inN, imN);
                imagesOf(w.history, subs(k), inW, imW);
                if (imN.size() != imW.size()) return "images";
                double areaN = 0, areaW = 0;
                for (size_t i = 0; i < imN.size(); ++i) {
                    const bool keptN = imN[i].IsSame(subs(k)), keptW = imW[i].IsSame(subs(k));
                    if (keptN != keptW) return "a kept image";
                    if (type == TopAbs_FACE) {
                        areaN += areaOf(imN[i]);
                        areaW += areaOf(imW[i]);
                    }
                }
                if (type == TopAbs_FACE && !closeTo(areaN, areaW, std::max(areaW, scale * scale)))
                    return "images' area";
            }
        }
    return {};
}

}  // namespace

int& nearFaceBooleanMode() {
    static int mode = compareSwitch("TARNBROOK_NEAR_FACE_BOOLEAN");
    return mode;
}

NearFaceBooleanCounts& nearFaceBooleanCounts() {
    static NearFaceBooleanCounts counts;
    return counts;
}

bool nearFaceBoolean(const TopoDS_Shape& target, const TopoDS_Shape& tool, const CellChoice& choice,
                     CellsAnswer& out) {
    CellsAnswer answer;
    bool done = false;
    try {
        done = nearRoute(target, tool, choice, answer);
    } catch (const Standard_Failure&) {
        done = false;
    }
    if (!done) {
        ++nearFaceBooleanCounts().declined;
        return false;
    }
    ++nearFaceBooleanCounts().taken;
    out = answer;
    return true;
}

bool noteNearFaceBooleanCompared(const TopoDS_Shape& target, const TopoDS_Shape& tool, const CellsAnswer& near,
                                 const CellsAnswer& whole) {
    ++nearFaceBooleanCounts().compared;
    std::string differs;
    try {
        differs = differenceIn(target, tool, near, whole);
    } catch (const Standard_Failure&) {
        differs = "comparison";
    }
    if (differs.empty()) return true;
    ++nearFaceBooleanCounts().differed;
    std::fprintf(stderr, "near face boolean: the %s differs from the whole face boolean's\n", differs.c_str());
    return false;
}

}  // namespace gmk::ops

int gmk::hooks::near_face_boolean(int mode, int* previous, int* taken, int* declined, int* compared,
                                         int* differed) {
    using namespace gmk::ops;
    if (previous) *previous = nearFaceBooleanMode();
    if (mode == kNearFaceBooleanWhole || mode == kNearFaceBooleanNear || mode == kNearFaceBooleanCompared)
        nearFaceBooleanMode() = mode;
    else if (mode != -1)
        return GM_ERR_bad_argument;
    const NearFaceBooleanCounts& c = nearFaceBooleanCounts();
    if (taken) *taken = c.taken;
    if (declined) *declined = c.declined;
    if (compared) *compared = c.compared;
    if (differed) *differed = c.differed;
    return GM_ERR_OK;
}
