// Booleans of a target body with tool bodies (OCCT's Boolean Operations,
// non-destructive, with history).
//
// The target keeps its tag; its faces, edges and vertices that survive keep
// theirs (setBodyShape with the operation's history). Tool faces that end up
// in the result take the tool face's attributes and are reported in the
// tracking record as derived from it; the tools are deleted afterwards.
// Everything is computed before the first entity changes, so a failure
// leaves target and tools as they were.

#include <BOPAlgo_Alerts.hxx>
#include <BOPAlgo_GlueEnum.hxx>
#include <BOPTools_AlgoTools.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <BRep_ListIteratorOfListOfCurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <GProp_GProps.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Lin.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "box_index.h"
#include "compare_switch.h"
#include "face_memo.h"
#include "geom_util.h"
#include "imprint_reads.h"
#include "inside_out.h"
#include "ops_boolean_local.h"
#include "ops_common.h"
#include "ops_prism_split.h"
#include "plane_curves.h"
#include "pseq.h"
#include "point_class.h"
#include "test_failures.h"
#include "topology.h"
#include "wire_boxes.h"
#include "gmkernel/gm_session.h"
#include "numbers.h"
#include "gmkernel/ops_testkit.h"
#include "gmkernel/boolean_testkit.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

// The tolerance of a boolean called without an option record (the one the
// callers put in their records).
constexpr double kDefaultBooleanTolerance = 1e-5;

struct BoolOptions {
    int function = GM_boolean_unite;
    int side = GM_boolean_keep_both;
    bool check = false;
    bool separate = false;
    bool mergeImprinted = false;
    const GM_boolean_match_region_t* region = nullptr;
    // Declared coincident faces: glue the operands and take the largest
    // tolerance of the pairs as the fuzzy value (0: none declared).
    double coincidence = 0.0;
    // The record's tolerance: geometry closer than this counts as touching,
    // so it is OCCT's fuzzy value (the operands' own tolerances still apply
    // where they are larger).
    double fuzzy = kDefaultBooleanTolerance;
};

// The largest tolerance of the coincident-face pairs of a topology match.
double coincidenceOf(const GM_boolean_match_topol_t* m) {
    double t = 0.0;
    if (!m) return t;
    for (int i = 0; i < m->n_matches; ++i)
        if (m->matches[i].match_type == GM_boolean_match_coincident) t = std::max(t, m->matches[i].tolerance);
    return t;
}

int readOptions(const void* options, BoolOptions& o) {
    if (!options) return GM_ERR_OK;
    if (int err = checkBooleanOptions(options)) return err;
    const int version = *static_cast<const int*>(options);
    if (version == 10) {
        const auto* r = static_cast<const GM_boolean_o10_t*>(options);
        o.function = r->function;
        o.side = r->side;
        o.check = r->check_result != 0;
        o.separate = r->separate_pieces != 0;
        o.mergeImprinted = r->selective != 0;
        o.fuzzy = r->tolerance;
        // At least the record's own tolerance: faces found to coincide
        // exactly still need a fuzzy value for OCCT to treat them as one.
        const double declared = coincidenceOf(r->topology_match);
        if (declared > 0.0) o.coincidence = std::max(declared, std::max(r->tolerance, 1e-5));
    } else if (version == 14) {
        const auto* r = static_cast<const GM_boolean_o14_t*>(options);
        o.function = r->function;
        o.side = r->side;
        o.check = r->check_result != 0;
        o.region = r->matched_region;
        o.mergeImprinted = true;
        o.fuzzy = r->tolerance;
    } else {
        return GM_ERR_bad_argument;
    }
    if (o.function != GM_boolean_unite && o.function != GM_boolean_subtract && o.function != GM_boolean_intersect)
        return GM_ERR_bad_argument;
    if (o.side == 0) o.side = GM_boolean_keep_both;
    return GM_ERR_OK;
}

}  // namespace

bool hasSolid(const TopoDS_Shape& s) { return TopExp_Explorer(s, TopAbs_SOLID).More(); }

int solidCount(const TopoDS_Shape& s) {
    int n = 0;
    for (TopExp_Explorer e(s, TopAbs_SOLID); e.More(); e.Next()) ++n;
    return n;
}

TopoDS_Shape loneSolid(const TopoDS_Shape& s) {
    if (s.IsNull() || s.ShapeType() != TopAbs_COMPOUND) return s;
    TopoDS_Iterator it(s);
    if (!it.More()) return s;
    const TopoDS_Shape first = it.Value();
    it.Next();
    if (it.More()) return s;
    return first.ShapeType() == TopAbs_COMPOUND ? loneSolid(first) : first.ShapeType() == TopAbs_SOLID ? first : s;
}
bool hasFace(const TopoDS_Shape& s) { return TopExp_Explorer(s, TopAbs_FACE).More(); }
bool hasEdge(const TopoDS_Shape& s) { return TopExp_Explorer(s, TopAbs_EDGE).More(); }

TopoDS_Shape compoundOf(const std::vector<TopoDS_Shape>& shapes) {
    BRep_Builder b;
    TopoDS_Compound c;
    b.MakeCompound(c);
    for (const auto& s : shapes) b.Add(c, s);
    return c;
}

namespace {

// The union of cells of one General Fuse that meet face to face, built from
// their faces: the faces two kept cells share are inside the union and go,
// the others (each on one cell only, oriented outward from it) bound it.
// Only the plain case is taken: every cell a solid of one shell of faces
// used once each, and the faces that stay one closed manifold shell. A null
// shape otherwise (the caller fuses the cells).
TopoDS_Shape unionOfCells(const std::vector<TopoDS_Shape>& cells) {
    TopTools_IndexedDataMapOfShapeListOfShape owners;  // face -> cells holding it
    for (const auto& cell : cells) {
        if (cell.ShapeType() != TopAbs_SOLID) return TopoDS_Shape();
        int shells = 0;
        for (TopoDS_Iterator sh(cell); sh.More(); sh.Next()) {
            if (sh.Value().ShapeType() != TopAbs_SHELL || ++shells > 1) return TopoDS_Shape();
            for (TopoDS_Iterator f(sh.Value()); f.More(); f.Next()) {
                const TopoDS_Shape& face = f.Value();
                const TopAbs_Orientation o = face.Orientation();
                if (face.ShapeType() != TopAbs_FACE || (o != TopAbs_FORWARD && o != TopAbs_REVERSED))
                    return TopoDS_Shape();
                const int i = owners.FindIndex(face);
                owners(i ? i : owners.Add(face, TopTools_ListOfShape())).Append(face);
            }
        }
        if (shells != 1) return TopoDS_Shape();
    }
    BRep_Builder b;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    TopTools_IndexedMapOfShape kept;
    for (int i = 1; i <= owners.Extent(); ++i) {
        const TopTools_ListOfShape& uses = owners(i);
        if (uses.Extent() > 2) return TopoDS_Shape();
        // a face two cells share lies between them, seen from each side
        if (uses.Extent() == 2) {
            if (uses.First().Orientation() == uses.Last().Orientation()) return TopoDS_Shape();
            continue;
        }
        b.Add(shell, uses.First());
        kept.Add(uses.First());
    }
    if (kept.IsEmpty()) return TopoDS_Shape();
    // closed and manifold: every edge between exactly two uses of faces,
    // none a seam or degenerate; and all faces one connected piece
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shell, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    std::vector<int> parent(kept.Extent());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        const TopoDS_Edge& edge = TopoDS::Edge(edgeFaces.FindKey(k));
        if (BRep_Tool::Degenerated(edge)) return TopoDS_Shape();
        const TopTools_ListOfShape& faces = edgeFaces(k);
        if (faces.Extent() != 2 || faces.First().IsSame(faces.Last())) return TopoDS_Shape();
        const int a = kept.FindIndex(faces.First()) - 1, c = kept.FindIndex(faces.Last()) - 1;
        if (a < 0 || c < 0) return TopoDS_Shape();
        parent[root(a)] = root(c);
    }
    for (int i = 0; i < kept.Extent(); ++i)
        if (root(i) != root(0)) return TopoDS_Shape();
    shell.Closed(Standard_True);
    TopoDS_Solid solid;
    b.MakeSolid(solid);
    b.Add(solid, shell);
    return solid;
}

}  // namespace

bool fuseCells(const std::vector<TopoDS_Shape>& cells, std::vector<TopoDS_Shape>& solids,
               const Handle(BRepTools_History)& history) {
    solids.clear();
    if (cells.size() <= 1) {
        solids = cells;
        return true;
    }
    // Cells that share their faces join without another intersection.
    const TopoDS_Shape joined = unionOfCells(cells);
    if (!joined.IsNull()) {
        solids.push_back(joined);
        return true;
    }
    TopTools_ListOfShape first, rest;
    first.Append(cells.front());
    for (size_t i = 1; i < cells.size(); ++i) rest.Append(cells[i]);
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(first);
    fuse.SetTools(rest);
    fuse.SetNonDestructive(Standard_True);
    fuse.Build();
    if (fuse.HasErrors() || !fuse.IsDone()) return false;
    for (TopExp_Explorer e(fuse.Shape(), TopAbs_SOLID); e.More(); e.Next()) solids.push_back(e.Current());
    history->Merge(fuse.History());
    return true;
}

// Front (+1) or back (-1) of a point against a sheet: the side its nearest
// face's outward normal points to.
int sideOfPoint(const TopoDS_Shape& sheet, const gp_Pnt& p) {
    BRep_Builder b;
    TopoDS_Vertex v;
    b.MakeVertex(v, p, Precision::Confusion());
    BRepExtrema_DistShapeShape dist(v, sheet);
    if (!dist.IsDone() || dist.NbSolution() == 0) return 0;
    for (int i = 1; i <= dist.NbSolution(); ++i) {
        if (dist.SupportTypeShape2(i) != BRepExtrema_IsInFace) continue;
        const TopoDS_Face face = TopoDS::Face(dist.SupportOnShape2(i));
        double u = 0, v2 = 0;
        dist.ParOnFaceS2(i, u, v2);
        BRepGProp_Face prop(face);
        gp_Pnt q;
        gp_Vec n;
        prop.Normal(u, v2, q, n);  // accounts for the face's orientation
        const double d = gp_Vec(q, p).Dot(n);
        if (std::abs(d) > Precision::Confusion()) return d > 0 ? 1 : -1;
    }
    // nearest on an edge or vertex: fall back to the first face's plane
    return 0;
}

// The side of the sheet a piece of a split solid lies on, read where the
// piece touches the sheet: a face of the piece made from a sheet face has
// the piece behind its outward normal, so on the front side that normal
// opposes the sheet's. 0 when no face of the piece tells (then the caller
// classifies a point of the piece by its nearest sheet point).
int sideOfPiece(BRepAlgoAPI_Splitter& split, const TopoDS_Shape& sheet, const TopoDS_Shape& piece) {
    TopTools_IndexedMapOfShape images;
    for (TopExp_Explorer f(sheet, TopAbs_FACE); f.More(); f.Next()) {
        const TopTools_ListOfShape& made = split.Modified(f.Current());
        if (made.IsEmpty()) images.Add(f.Current());
        for (const TopoDS_Shape& m : made) images.Add(m);
    }
    for (TopExp_Explorer f(piece, TopAbs_FACE); f.More(); f.Next()) {
        if (!images.Contains(f.Current())) continue;
        const TopoDS_Face face = TopoDS::Face(f.Current());
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        BRepGProp_Face prop(face);
        const double tol = BRep_Tool::Tolerance(face);
        constexpr int kGrid = 5;
        for (int i = 1; i < kGrid; ++i)
            for (int j = 1; j < kGrid; ++j) {
                const double u = u0 + (u1 - u0) * i / kGrid, v = v0 + (v1 - v0) * j / kGrid;
                BRepClass_FaceClassifier inside(face, gp_Pnt2d(u, v), tol);
                if (inside.State() != TopAbs_IN) continue;
                gp_Pnt q;
                gp_Vec n;
                prop.Normal(u, v, q, n);  // outward from the piece
                // The sheet's normal at the same point.
                BRep_Builder b;
                TopoDS_Vertex vq;
                b.MakeVertex(vq, q, Precision::Confusion());
                BRepExtrema_DistShapeShape dist(vq, sheet);
                if (!dist.IsDone() || dist.NbSolution() == 0) continue;
                for (int k = 1; k <= dist.NbSolution(); ++k) {
                    if (dist.SupportTypeShape2(k) != BRepExtrema_IsInFace) continue;
                    double su = 0, sv = 0;
                    dist.ParOnFaceS2(k, su, sv);
                    BRepGProp_Face sheetProp(TopoDS::Face(dist.SupportOnShape2(k)));
                    gp_Pnt sq;
                    gp_Vec sn;
                    sheetProp.Normal(su, sv, sq, sn);
                    if (n.Magnitude() < gp::Resolution() || sn.Magnitude() < gp::Resolution()) continue;
                    const double d = n.Normalized().Dot(sn.Normalized());
                    if (std::abs(d) > 0.5) return d < 0 ? 1 : -1;
                }
            }
    }
    return 0;
}

namespace {

// A point inside a solid: its centre of mass when that lies inside, else a
// point just behind the middle of one of its faces. `fresh` classifies each
// point tried with a classifier of its own; else one classifier, its
// explorer of the solid's faces built once, classifies them all.
gp_Pnt insidePointSearched(const TopoDS_Shape& solid, bool fresh) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(solid, props);
    gp_Pnt c = props.CentreOfMass();
    BRepClass3d_SolidClassifier cls(solid, c, Precision::Confusion());
    if (cls.State() == TopAbs_IN) return c;
    auto inside = [&](const gp_Pnt& t) {
        if (fresh) return BRepClass3d_SolidClassifier(solid, t, Precision::Confusion()).State() == TopAbs_IN;
        cls.Perform(t, Precision::Confusion());
        return cls.State() == TopAbs_IN;
    };
    for (TopExp_Explorer f(solid, TopAbs_FACE); f.More(); f.Next()) {
        BRepGProp_Face prop(TopoDS::Face(f.Current()));
        double u0, u1, v0, v1;
        prop.Bounds(u0, u1, v0, v1);
        gp_Pnt q;
        gp_Vec n;
        prop.Normal((u0 + u1) / 2, (v0 + v1) / 2, q, n);
        if (n.Magnitude() < 1e-12) continue;
        n.Normalize();
        for (double step : {1e-4, 1e-3, 1e-2}) {
            gp_Pnt t = q.Translated(-step * n);
            if (inside(t)) return t;
        }
    }
    return c;
}

}  // namespace

gp_Pnt insidePoint(const TopoDS_Shape& solid) {
    const int mode = imprintReadsMode();
    const gp_Pnt p = insidePointSearched(solid, mode == kImprintReadsWhole);
    if (mode == kImprintReadsCompared) noteImprintReadsCompared(p.IsEqual(insidePointSearched(solid, true), 0.0), "inside point");
    return p;
}

namespace {

struct Outcome {
    TopoDS_Shape result;
    Handle(BRepTools_History) history;
    Failure failure = Failure::None;
    bool missed = false;
    bool curvesStored = false;  // the result's new plane faces have their edges' curves stored
};

// Faces of a result that are not inside a solid become shells (a sheet
// result); the rest is kept as OCCT gives it.
TopoDS_Shape tidyResult(const TopoDS_Shape& r) {
    if (hasSolid(r)) {
        std::vector<TopoDS_Shape> parts;
        for (TopExp_Explorer e(r, TopAbs_SOLID); e.More(); e.Next()) parts.push_back(e.Current());
        // sheets and wires left beside the solids (a general body) stay
        for (TopExp_Explorer e(r, TopAbs_FACE, TopAbs_SOLID); e.More(); e.Next()) parts.push_back(e.Current());
        for (TopExp_Explorer e(r, TopAbs_EDGE, TopAbs_FACE); e.More(); e.Next()) parts.push_back(e.Current());
        if (parts.size() == 1) return parts.front();
        return compoundOf(parts);
    }
    if (hasFace(r)) {
        // faces of a sheet result: one shell of all faces (kcore splits it
        // into connected shells when it derives the topology)
        std::vector<TopoDS_Shape> shells;
        for (TopExp_Explorer e(r, TopAbs_SHELL); e.More(); e.Next()) shells.push_back(e.Current());
        BRep_Builder b;
        TopoDS_Shell loose;
        b.MakeShell(loose);
        bool any = false;
        for (TopExp_Explorer e(r, TopAbs_FACE, TopAbs_SHELL); e.More(); e.Next()) {
            b.Add(loose, e.Current());
            any = true;
        }
        if (any) shells.push_back(loose);
        if (shells.size() == 1) return shells.front();
        return compoundOf(shells);
    }
    return r;
}

// Results of booleans whose arguments were all solids known not to be
// inverted: OCCT builds such results with their solids facing out, so they
// need no inside-out test of their own (that test classifies a point against
// the whole solid). The last few are kept, like the shapes known valid.
std::vector<TopoDS_Shape>& orientedResults() {
    static std::vector<TopoDS_Shape> shapes;
    return shapes;
}
constexpr size_t kOrientedResultsKept = 8;

void noteOrientedResult(const TopoDS_Shape& s) {
    auto& shapes = orientedResults();
    if (shapes.size() >= kOrientedResultsKept) shapes.erase(shapes.begin());
    shapes.push_back(s);
}

// A solid whose shell has no gaps, is oriented consistently and bounds
// either the volume inside it or all space outside: its signed volume is
// that volume, positive inside, negative outside. OCCT's own test (a point
// at infinity classified against the solid) decides only a volume too
// small against its box to tell the sign by.
constexpr double kVolumeSignShare = 1e-6;

// The sign of a solid's volume where it tells which side the solid bounds:
// 1 inside, -1 outside, 0 a volume too small against its box to tell by.
int volumeSign(const TopoDS_Solid& solid) {
    Bnd_Box box;
    const double volume = signedVolume(solid, box);
    if (box.IsVoid()) return 0;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const double boxVolume = (x1 - x0) * (y1 - y0) * (z1 - z0);
    if (std::abs(volume) > kVolumeSignShare * boxVolume) return volume < 0 ? -1 : 1;
    return 0;
}

// Solids read as facing out by the signs of their volumes, the last few: a
// target the boolean meets again and again (the part at the mark a feature
// regenerates from, whatever its size) is read once. Only a clear sign is
// remembered: it reads the faces' surfaces and the edges' curves, which no
// change in place (a curve gained on another surface, a tolerance raised)
// moves by anything near the margin kVolumeSignShare leaves. The shapes are
// held, so a remembered one is the very shape read.
std::vector<TopoDS_Shape>& solidsReadFacingOut() {
    static std::vector<TopoDS_Shape> shapes;
    return shapes;
}

int booleanWalksMode();
void noteBooleanWalksCompared(bool same, const char* what);

// Whether no solid of a shape is inverted (told by the sign of its volume,
// or by OCCT's test where the volume is too small); *clear: each told by its
// volume.
bool facingOut(const TopoDS_Shape& s, bool* clear) {
    *clear = true;
    for (TopExp_Explorer x(s, TopAbs_SOLID); x.More(); x.Next()) {
        const int sign = volumeSign(TopoDS::Solid(x.Current()));
        if (sign < 0) return false;
        if (sign == 0) {
            *clear = false;
            if (BOPTools_AlgoTools::IsInvertedSolid(TopoDS::Solid(x.Current()))) return false;
        }
    }
    return true;
}

// A solid (or compound of solids) that passed the validity check lately,
// none of whose solids is inverted (bounds all space outside a shell).
bool knownOrientedSolid(const TopoDS_Shape& s) {
    if (!hasSolid(s) || !knownValid(s)) return false;
    if (TopExp_Explorer(s, TopAbs_FACE, TopAbs_SOLID).More()) return false;  // sheets beside
    for (const TopoDS_Shape& r : orientedResults())
        if (r.IsEqual(s)) return true;
    const int mode = booleanWalksMode();
    std::vector<TopoDS_Shape>& read = solidsReadFacingOut();
    bool clear = false;
    if (mode != 0) {
        for (size_t i = 0; i < read.size(); ++i) {
            if (!read[i].IsEqual(s)) continue;
            // (the latest read stays longest)
            std::rotate(read.begin() + (long)i, read.begin() + (long)i + 1, read.end());
            if (mode == 2) noteBooleanWalksCompared(facingOut(s, &clear), "facing of a solid read before");
            return true;
        }
    }
    if (!facingOut(s, &clear)) return false;
    if (mode != 0 && clear) {
        if (read.size() >= kOrientedResultsKept) read.erase(read.begin());
        read.push_back(s);
    }
    return true;
}

// What the boolean reads of whole shapes to learn whether its operands met
// and whether they hold solids only: TARNBROOK_BOOLEAN_WALKS (or
// GM_TEST_boolean_walks) 1 (the default) no more than decides the answer (a
// union or subtraction that changed the target met its tools, so the
// result's faces are mapped only when it did not; a lone solid holds solids
// only unless an edge hangs in it directly, as its shells hold faces only;
// a target read as facing out by its volume is not read again while it is
// among the last few, see knownOrientedSolid),
// 0 the result's faces mapped and the shapes walked whole every time, 2
// both with every answer compared (a difference counted and said on stderr).
constexpr int kBooleanWalksWhole = 0;
constexpr int kBooleanWalksInPart = 1;
constexpr int kBooleanWalksCompared = 2;

struct BooleanWalks {
    int mode = compareSwitch("TARNBROOK_BOOLEAN_WALKS");
    long compared = 0, differed = 0;
};
BooleanWalks& booleanWalks() {
    static BooleanWalks w;
    return w;
}

int booleanWalksMode() { return booleanWalks().mode; }

void noteBooleanWalksCompared(bool same, const char* what) {
    ++booleanWalks().compared;
    if (same) return;
    ++booleanWalks().differed;
    // (only in the comparing mode, which test runs set: each difference said)
    std::fprintf(stderr, "boolean walks: the %s read in part differs from the one read whole\n", what);
}

// Whether the operands of a boolean did not meet, from the whole result:
// a union whose target and tools all came through unchanged, a subtraction
// whose target came through unchanged and none of whose tools' faces has an
// image in the result, an intersection that left no face and no edge.
bool missedWhole(const Outcome& out, const std::vector<TopoDS_Shape>& tools, int function, bool targetTouched) {
    bool toolTouched = false;
    bool toolInResult = false;
    TopTools_IndexedMapOfShape resultFaces;
    if (!out.result.IsNull()) TopExp::MapShapes(out.result, TopAbs_FACE, resultFaces);
    for (const auto& t : tools) {
        for (TopExp_Explorer e(t, TopAbs_FACE); e.More(); e.Next()) {
            if (out.history->IsRemoved(e.Current()) || !out.history->Modified(e.Current()).IsEmpty()) toolTouched = true;
            std::vector<TopoDS_Shape> images;
            imagesOf(out.history, e.Current(), resultFaces, images);
            if (!images.empty()) toolInResult = true;
        }
    }
    if (function == GM_boolean_unite) return !targetTouched && !toolTouched;
    if (function == GM_boolean_subtract) return !targetTouched && !toolInResult;
    return resultFaces.IsEmpty() && !(hasEdge(out.result));
}

Outcome compute(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools, const BoolOptions& o) {
    Outcome out;
    TopTools_ListOfShape args, toolList;
    args.Append(target);
    for (const auto& t : tools) toolList.Append(t);

    const bool sheetCut = o.function == GM_boolean_subtract && hasSolid(target) &&
                          std::none_of(tools.begin(), tools.end(), hasSolid);
    try {
        if (sheetCut) {
            // Sheets across a prism the sweep made: the piece between them
            // is built directly (see ops_prism_split.h).
            Outcome direct;
            const int prismMode = prismSplitMode();
            const bool prismCut = prismMode != 0 &&
                                  splitPrismAcross(target, tools, o.side, o.fuzzy, direct.result, direct.history);
            if (prismCut && prismMode == 1) return direct;
            // A sheet tool splits the solid; the side token says which pieces stay.
            BRepAlgoAPI_Splitter split;
            split.SetArguments(args);
            split.SetTools(toolList);
            split.SetNonDestructive(Standard_True);
            if (o.fuzzy > 0.0) split.SetFuzzyValue(o.fuzzy);
            split.Build();
            if (split.HasErrors() || !split.IsDone()) {
                if (prismCut) comparePrismSplit(target, tools, direct.result, direct.history, {}, {});
                out.failure = Failure::Intersection;
                return out;
            }
            out.history = split.History();
            std::vector<TopoDS_Shape> kept;
            const TopoDS_Shape sheet = tools.size() == 1 ? tools.front() : compoundOf(tools);
            int pieces = 0;
            for (TopExp_Explorer e(split.Shape(), TopAbs_SOLID); e.More(); e.Next()) {
                ++pieces;
                if (o.side == GM_boolean_keep_both) {
                    kept.push_back(e.Current());
                    continue;
                }
                int s = sideOfPiece(split, sheet, e.Current());
                if (s == 0) s = sideOfPoint(sheet, insidePoint(e.Current()));
                if ((s > 0 && o.side == GM_boolean_keep_front) || (s < 0 && o.side == GM_boolean_keep_back))
                    kept.push_back(e.Current());
            }
            // A cut that keeps nothing of the solid would delete the target:
            // no body is no valid result, and the target stays as it was.
            if (kept.empty()) {
                if (prismCut) comparePrismSplit(target, tools, direct.result, direct.history, {}, {});
                out.failure = Failure::Invalid;
                return out;
            }
            out.missed = pieces <= 1 && o.side == GM_boolean_keep_both;
            out.result = kept.size() == 1 ? kept.front() : compoundOf(kept);
            if (prismCut) {
                comparePrismSplit(target, tools, direct.result, direct.history, out.result, out.history);
                return direct;
            }
            return out;
        }

        const bool oriented =
            knownOrientedSolid(target) && std::all_of(tools.begin(), tools.end(), knownOrientedSolid);
        // A small tool on a large solid: the faces near the tool only, when
        // that gives provably the same result.
        if (oriented && tools.size() == 1 && o.coincidence == 0.0 && !o.region &&
            localBoolean(target, tools.front(), o.function, o.fuzzy, out.result, out.history)) {
            noteOrientedResult(out.result);
            session().localResult = out.result;
            out.curvesStored = true;
        } else {
            std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
            if (o.function == GM_boolean_unite) op = std::make_unique<BRepAlgoAPI_Fuse>();
            else if (o.function == GM_boolean_subtract) op = std::make_unique<BRepAlgoAPI_Cut>();
            else op = std::make_unique<BRepAlgoAPI_Common>();
            op->SetArguments(args);
            op->SetTools(toolList);
            // Arguments are shared with marks and other bodies: never changed.
            op->SetNonDestructive(Standard_True);
            // OCCT's check for inverted solids makes it classify every face
            // against every solid without its box filter; solids that passed the
            // validity check and are not inverted give the same result without it,
            // and so do solids that pass OCCT's own test of it (inside_out.h).
            if (oriented || noSolidInsideOut(target, tools)) op->SetCheckInverted(Standard_False);
            if (o.coincidence > 0.0) {
                // Faces that lie on one surface are declared: intersecting them
                // as nearly coincident surfaces gives wrong cells.
                op->SetGlue(BOPAlgo_GlueShift);
            }
            const double fuzzy = std::max(o.coincidence, o.fuzzy);
            if (fuzzy > 0.0) op->SetFuzzyValue(fuzzy);
            op->Build();
            if (op->HasErrors() || !op->IsDone()) {
                out.failure = Failure::Intersection;
                return out;
            }
            out.history = op->History();
            out.result = tidyResult(op->Shape());
            if (oriented && hasSolid(out.result) && !TopExp_Explorer(out.result, TopAbs_FACE, TopAbs_SOLID).More())
                noteOrientedResult(out.result);
        }
    } catch (const Standard_Failure&) {
        out.failure = Failure::Build;
        return out;
    }

    // Did the operands meet at all?
    bool targetTouched = false;
    const TopAbs_ShapeEnum targetKind = hasFace(target) ? TopAbs_FACE : TopAbs_EDGE;  // wire targets by edges
    for (TopExp_Explorer e(target, targetKind); e.More() && !targetTouched; e.Next())
        targetTouched = out.history->IsRemoved(e.Current()) || !out.history->Modified(e.Current()).IsEmpty();
    const int walks = booleanWalks().mode;
    // A union or subtraction that changed the target met its tools: the
    // tools' images and the result's faces tell more only when it did not.
    const bool decided = targetTouched && (o.function == GM_boolean_unite || o.function == GM_boolean_subtract);
    if (walks == kBooleanWalksInPart && decided) {
        out.missed = false;
        return out;
    }
    out.missed = missedWhole(out, tools, o.function, targetTouched);
    if (walks == kBooleanWalksCompared && decided) noteBooleanWalksCompared(!out.missed, "verdict that the operands met");
    return out;
}

// The check of a result against the set operation it stands for: points
// spread over the tools' box (grown so that the target's material around
// the tools is sampled too) are classified against the target, the tools
// and the result, and each must lie in the result exactly when the
// operation puts it there (in either operand for a union; in the target and
// no tool for a subtraction; in the target and a tool for an intersection).
// A point within reach of a boundary (ON against any of them) tells nothing
// and is skipped. A volume bound would not do: a union that silently drops
// a tool lying partly in a pocket keeps a volume above both operands'.
constexpr int kCheckPoints = 48;
// Each side of the tools' box grows by this share of its size.
constexpr double kCheckBoxGrowth = 0.25;
// Points closer to a boundary than this many tolerances count as on it.
constexpr double kCheckReach = 10.0;

// The i-th point of the radical-inverse (Halton) sequence in base b: a
// spread of points that no grid of faces lines up with.
double radicalInverse(int i, int base) {
    double f = 1.0, r = 0.0;
    for (; i > 0; i /= base) {
        f /= base;
        r += f * (i % base);
    }
    return r;
}

// The rays the check casts: directions no face of a modelled part is likely
// to lie along.
const gp_Dir kRays[] = {gp_Dir(0.4306, 0.5917, 0.6815), gp_Dir(-0.6211, 0.3387, 0.7067),
                        gp_Dir(0.2893, -0.8129, 0.5054)};
// A crossing at a smaller cosine than this between the ray and the normal
// grazes the face: another ray is cast.
constexpr double kGrazing = 1e-3;
// How many shapes keep their intersectors (target, tool, result), and
// apart from them how many bodies asked about points at the kernel's own
// tolerance (GM_BODY_contains_vector).
constexpr size_t kIntersectorsKept = 4;
constexpr size_t kPointTargetsKept = 2;

// What a ray from a point tells of it against a solid's faces: inside (the
// ray leaves the material where it first crosses a face: the face's outward
// normal there, through its orientation, points along the ray), outside,
// on a face, unclear (the ray grazes an edge or a face), or no crossing.
enum class Ray { Inside, Outside, On, Unclear, None };

// A solid's faces with their boxes, and their intersectors made as rays
// first pass through the boxes: a ray meets only the faces near its line.
// A plane face of at least this many loops is met by a ray through its
// loops near the crossing only (see LoopIndex).
constexpr int kManyLoops = 8;

// The loops of a plane face of many loops, for rays: the face's outer loop
// and its other loops with their boxes. Where a ray crosses the face's
// plane, a loop whose box (grown by the tolerance) misses the crossing lies
// farther than the tolerance from it and does not hold it, so the crossing
// lies in the face exactly when it lies in the face made of the outer loop
// and the loops whose boxes hold it, and on its boundary exactly when it
// lies on that face's: the ray meets that face instead, whose few loops
// cost what they are, not what the whole face holds.
struct LoopIndex {
    gp_Pln plane;
    TopoDS_Shape outer;
    // The inner loops, each a loop the index holds alive: in `wires` (read
    // from the face) or in `record` (the face's record of its loops, whose
    // entries never move or change while it lives), so a face of many loops
    // is indexed without taking a hold on each of its loops.
    std::vector<const TopoDS_Shape*> inner;
    std::vector<TopoDS_Shape> wires;
    std::shared_ptr<const void> record;
    std::vector<Bnd_Box> innerBoxes;
    // The inner boxes' bounds (gap included) side by side, for boxes closed
    // on every side (plain): a crossing lies out of such a box exactly when
    // it lies beyond one of its bounds, as Bnd_Box::IsOut tells, without a
    // call per box; any other box is asked itself.
    struct Bounds {
        double lo[3], hi[3];
        bool plain;
    };
    std::vector<Bounds> innerBounds;
    // When every inner box is plain: a grid over their bounds, so a
    // crossing's loops are looked for among the few listed in its cell
    // rather than among every loop (mode 0 tests every box).
    BoxGrid grid;
    // The intersectors of the faces of the outer loop and some other loops
    // made lately, by those loops (crossings near the same loops, or near
    // none, meet the same face).
    struct Near {
        std::vector<size_t> loops;
        std::unique_ptr<IntCurvesFace_Intersector> inter;
    };
    mutable std::vector<Near> near;
    bool keepNear = true;  // else each crossing makes its face anew (a shape read whole)
};
// How many of those a loop index keeps.
constexpr size_t kNearFacesKept = 8;

int& rayIndexMode();
int& rayIndexMismatches();
// How crossings of a face of many loops found their loops.
struct LoopCrossings {
    long gridded = 0, scanned = 0;
};
LoopCrossings& loopCrossings() {
    static LoopCrossings counts;
    return counts;
}

// The intersector of the face of li's outer loop and the loops whose boxes
// hold q (a face like `face`, on its surface, the same way round).
IntCurvesFace_Intersector& nearLoopsIntersector(const LoopIndex& li, const TopoDS_Face& face, const gp_Pnt& q,
                                                double tol) {
    std::vector<size_t> loops;
    const double x = q.X(), y = q.Y(), z = q.Z();
    const auto test = [&](size_t k) {
        const LoopIndex::Bounds& b = li.innerBounds[k];
        const bool out = b.plain ? x < b.lo[0] || x > b.hi[0] || y < b.lo[1] || y > b.hi[1] || z < b.lo[2] ||
                                       z > b.hi[2]
                                 : li.innerBoxes[k].IsOut(q);
        if (!out) loops.push_back(k);
    };
    const double at[3] = {x, y, z};
    if (li.grid.near(at, [&test](int k) { test((size_t)k); })) {
        ++loopCrossings().gridded;
    } else {
        ++loopCrossings().scanned;
        for (size_t k = 0; k < li.inner.size(); ++k) test(k);
    }
    if (rayIndexMode() == 2) {
        std::vector<size_t> asked;
        for (size_t k = 0; k < li.inner.size(); ++k)
            if (!li.innerBoxes[k].IsOut(q)) asked.push_back(k);
        if (asked != loops) {
            ++rayIndexMismatches();
            std::fprintf(stderr, "tarnbrook: ray index: %zu loops' bounds hold a crossing, %zu loops' boxes: they differ\n",
                         loops.size(), asked.size());
        }
    }
    if (li.keepNear) {
        for (const LoopIndex::Near& n : li.near)
            if (n.loops == loops) return *n.inter;
    } else {
        li.near.clear();
    }
    TopoDS_Face nearFace = TopoDS::Face(face.EmptyCopied());
    BRep_Builder b;
    b.Add(nearFace, li.outer);
    for (size_t k : loops) b.Add(nearFace, *li.inner[k]);
    if (li.near.size() >= kNearFacesKept) li.near.erase(li.near.begin());
    li.near.push_back({std::move(loops), std::make_unique<IntCurvesFace_Intersector>(nearFace, tol)});
    return *li.near.back().inter;
}

// How rays find the faces they meet: 0 every face's box is tested and each
// shape's faces are read whole (boxes, intersectors and loop indexes of its
// own); 1 through a box index over the faces, each face's parts shared by
// the shapes that hold the face (the default); 2 as 1, and every ray also
// cast the first way and the two compared (a difference is counted and
// reported on stderr). From TARNBROOK_RAY_INDEX, read once.
int& rayIndexMode() {
    static int mode = compareSwitch("TARNBROOK_RAY_INDEX");
    return mode;
}
int& rayIndexMismatches() {
    static int count = 0;
    return count;
}
// How many ray targets of large shapes made a box index of their own
// (fresh) and how many took the one of the shape before (shared).
struct RayTargetsMade {
    int fresh = 0, shared = 0;
    int derived = 0;  // of the shared: made from the target of the shape before without a walk of its faces
};
RayTargetsMade& rayTargetsMade() {
    static RayTargetsMade made;
    return made;
}

// What the rays need of one face: its box grown by the rays' tolerance,
// made once; its intersector and loop index, made on first use and shared
// by the ray targets holding the face while any of them uses them.
struct FaceRays {
    TopoDS_Face face;
    Bnd_Box box;
    char kind = 0;  // 0 not yet looked at, 1 an ordinary face, 2 indexed (loops)
    std::weak_ptr<IntCurvesFace_Intersector> inter;
    std::weak_ptr<const LoopIndex> loops;
};

// A box index made over a ray target's faces, kept for later targets that
// hold most of the same faces: it holds the faces' records (so a record's
// address names it for as long as the index lives) and each one's number.
struct FacesBoxIndex {
    BoxIndex index;
    PSeq<std::shared_ptr<FaceRays>> faces;
    std::unordered_map<const FaceRays*, int> number;
};

// Faces of an index at neighbouring places of a target: the index's
// numbers [first, first + count) at the target's places [at, at + count).
struct IndexRun {
    int first = 0, count = 0, at = 0;
};

struct RayTarget {
    TopoDS_Shape shape;
    int mode = 1;  // the rayIndexMode() it was made in
    double tol = 0;
    PSeq<std::shared_ptr<FaceRays>> faces;
    // by face: the intersectors and loop indexes this target has used
    std::unordered_map<size_t, std::shared_ptr<IntCurvesFace_Intersector>> inters;
    std::unordered_map<size_t, std::shared_ptr<const LoopIndex>> loops;
    // The faces' boxes are found through an index (but in mode 0): one made
    // for this target or for an earlier one whose faces this one mostly
    // holds, with the places here of the index's faces this target holds
    // (runs, by their first number and by their place; a face that went is
    // in none), and one of this target's own over the faces the index lacks.
    std::shared_ptr<const FacesBoxIndex> index;
    std::vector<IndexRun> runs, runsByPlace;
    BoxIndex added;
    std::vector<int> addedFaces;  // added's numbers -> this target's faces
    Bnd_Box box;
    BoxReach reach;
    int far = 0;  // the state of points far away
    std::unique_ptr<RayTarget> whole;  // mode 2: the shape read whole, to compare
};

// The place in t of the face of number i in t's index, or -1 when t does
// not hold it.
int placeOfIndexed(const RayTarget& t, int i) {
    auto r = std::upper_bound(t.runs.begin(), t.runs.end(), i,
                              [](int v, const IndexRun& run) { return v < run.first; });
    if (r == t.runs.begin()) return -1;
    --r;
    return i < r->first + r->count ? r->at + (i - r->first) : -1;
}

// The number in the index of the face at place f of a target whose runs by
// place are `byPlace`, or -1 when the index lacks it.
int indexedAtPlace(const std::vector<IndexRun>& byPlace, int f) {
    auto r = std::upper_bound(byPlace.begin(), byPlace.end(), f,
                              [](int v, const IndexRun& run) { return v < run.at; });
    if (r == byPlace.begin()) return -1;
    --r;
    return f < r->at + r->count ? r->first + (f - r->at) : -1;
}

// The runs of a target's places, by place, whose index numbers are
// `indexed` (by place; -1 for a face the index lacks), and the same runs
// by number.
void setRuns(RayTarget& t, const std::vector<int>& indexed) {
    t.runsByPlace.clear();
    for (size_t f = 0; f < indexed.size(); ++f) {
        const int i = indexed[f];
        if (i < 0) continue;
        if (!t.runsByPlace.empty()) {
            IndexRun& last = t.runsByPlace.back();
            if (last.at + last.count == (int)f && last.first + last.count == i) {
                ++last.count;
                continue;
            }
        }
        t.runsByPlace.push_back({i, 1, (int)f});
    }
    t.runs = t.runsByPlace;
    std::sort(t.runs.begin(), t.runs.end(), [](const IndexRun& a, const IndexRun& b) { return a.first < b.first; });
}

// The loop index of a face: for a plane face of many loops one of whose
// loops has a box holding every other loop's box and no other loop's box
// holds its own (that loop is the outer loop); nullptr for any other face.
// The loops' boxes are remembered between calls (a face a boolean changed
// keeps most of its loops); those of a face the local boolean made are read
// from its record of them, without a look-up each (but in mode 0; mode 2
// reads both and compares them).
std::unique_ptr<LoopIndex> indexLoops(const TopoDS_Face& face, double tol, int mode) {
    TopLoc_Location loc;
    const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc));
    if (plane.IsNull()) return nullptr;
    std::vector<const TopoDS_Shape*> wires;  // held by `record` or `read`
    std::shared_ptr<const void> record;
    std::vector<TopoDS_Shape> read;
    std::vector<Bnd_Box> boxes;  // as remembered, before they grow by the tolerance
    wires.reserve((size_t)face.TShape()->NbChildren());
    boxes.reserve((size_t)face.TShape()->NbChildren());
    const bool recorded = mode != 0 && eachRecordedLoop(face, [&](const TopoDS_Shape& w, const Bnd_Box& b) {
        wires.push_back(&w);
        boxes.push_back(b);
    }, &record);
    if (!recorded || mode == 2) {
        std::vector<TopoDS_Shape> readWires;
        std::vector<Bnd_Box> readBoxes;
        bool allWires = true;
        for (TopoDS_Iterator w(face); w.More() && allWires; w.Next()) {
            allWires = w.Value().ShapeType() == TopAbs_WIRE;
            readWires.push_back(w.Value());
        }
        if (allWires && (int)readWires.size() >= kManyLoops) {
            for (const TopoDS_Shape& w : readWires) {
                Bnd_Box b;
                rememberedWireBox(w, WireBox::added, b);
                readBoxes.push_back(b);
            }
            settleWireBoxes(WireBox::added, (int)readWires.size());
        }
        if (recorded) {
            // (the boxes of a face of fewer loops are not read)
            const bool boxed = (int)readWires.size() >= kManyLoops;
            bool same = allWires && readWires.size() == wires.size();
            for (size_t i = 0; same && i < wires.size(); ++i)
                same = wires[i]->IsEqual(readWires[i]) && (!boxed || sameBoxBits(boxes[i], readBoxes[i]));
            if (!same) {
                ++rayIndexMismatches();
                std::fprintf(stderr, "tarnbrook: ray index: the recorded loops of a face of %zu loops differ from "
                                     "those read loop by loop\n", readWires.size());
            }
        }
        if (!allWires) return nullptr;
        read = std::move(readWires);
        record.reset();
        wires.clear();
        for (const TopoDS_Shape& w : read) wires.push_back(&w);
        boxes = std::move(readBoxes);
    }
    if ((int)wires.size() < kManyLoops) return nullptr;
    for (Bnd_Box& b : boxes) {
        if (b.IsVoid()) return nullptr;
        b.Enlarge(tol);
    }
    // each box's bounds (gap included), read once
    std::vector<LoopIndex::Bounds> got(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        LoopIndex::Bounds& g = got[i];
        boxes[i].Get(g.lo[0], g.lo[1], g.lo[2], g.hi[0], g.hi[1], g.hi[2]);
    }
    auto holds = [&got](size_t a, size_t b) {
        const LoopIndex::Bounds &x = got[a], &y = got[b];
        return x.lo[0] <= y.lo[0] && x.lo[1] <= y.lo[1] && x.lo[2] <= y.lo[2] && x.hi[0] >= y.hi[0] &&
               x.hi[1] >= y.hi[1] && x.hi[2] >= y.hi[2];
    };
    // the loop of the largest box (the first of the largest), then the test
    // that it is the outer one
    size_t outer = 0;
    double largest = boxes[0].SquareExtent();
    for (size_t i = 1; i < boxes.size(); ++i) {
        const double extent = boxes[i].SquareExtent();
        if (extent > largest) {
            outer = i;
            largest = extent;
        }
    }
    for (size_t i = 0; i < wires.size(); ++i)
        if (i != outer && (!holds(outer, i) || holds(i, outer))) return nullptr;
    auto index = std::make_unique<LoopIndex>();
    index->outer = *wires[outer];
    // the inner loops: the lists read, in the face's order, less the outer
    // loop (a plain box keeps its bounds; mode 0 asks every box itself)
    for (size_t i = 0; i < got.size(); ++i) {
        const Bnd_Box& box = boxes[i];
        LoopIndex::Bounds& g = got[i];
        g.plain = mode != 0 && !box.IsVoid() && !box.IsWhole() && !box.IsOpen();
        if (!g.plain) g = LoopIndex::Bounds{{0, 0, 0}, {0, 0, 0}, false};
    }
    wires.erase(wires.begin() + (std::ptrdiff_t)outer);
    boxes.erase(boxes.begin() + (std::ptrdiff_t)outer);
    got.erase(got.begin() + (std::ptrdiff_t)outer);
    index->inner = std::move(wires);
    index->innerBoxes = std::move(boxes);
    index->innerBounds = std::move(got);
    bool allPlain = mode != 0;
    for (const LoopIndex::Bounds& b : index->innerBounds) allPlain = allPlain && b.plain;
    if (allPlain)
        index->grid.build((int)index->innerBounds.size(), [&index](int k, double lo[3], double hi[3]) {
            const LoopIndex::Bounds& b = index->innerBounds[(size_t)k];
            std::copy(b.lo, b.lo + 3, lo);
            std::copy(b.hi, b.hi + 3, hi);
        });
    // (moving the read loops keeps them where the pointers to them point)
    index->wires = std::move(read);
    index->record = std::move(record);
    index->plane = plane->Pln().Transformed(loc.Transformation());
    return index;
}

// The loop index of the target's face f (nullptr for a face without one),
// made on first use or taken from another target holding the face.
const LoopIndex* loopsOf(RayTarget& t, size_t f, double tol) {
    const auto held = t.loops.find(f);
    if (held != t.loops.end()) return held->second.get();
    FaceRays& fr = *t.faces[f];
    if (fr.kind == 1) return nullptr;
    std::shared_ptr<const LoopIndex> li = fr.loops.lock();
    if (!li) {
        std::unique_ptr<LoopIndex> made = indexLoops(fr.face, tol, t.mode);
        if (made) made->keepNear = t.mode != 0;
        li = std::move(made);
        fr.loops = li;
        fr.kind = li ? 2 : 1;
    }
    t.loops[f] = li;
    return li.get();
}

// The intersector of the target's face f, made on first use or taken from
// another target holding the face.
IntCurvesFace_Intersector& intersectorOf(RayTarget& t, size_t f, double tol) {
    std::shared_ptr<IntCurvesFace_Intersector>& held = t.inters[f];
    if (!held) {
        FaceRays& fr = *t.faces[f];
        std::shared_ptr<IntCurvesFace_Intersector> inter = fr.inter.lock();
        if (!inter) {
            inter = std::make_shared<IntCurvesFace_Intersector>(fr.face, tol);
            fr.inter = inter;
        }
        held = std::move(inter);
    }
    return *held;
}

// The faces whose boxes the ray from p along d enters within reach, with
// where it enters them, in the order the ray enters them (faces entered at
// one place in the order of the shape's faces): through the box index, or
// testing every face's box.
void facesMet(const RayTarget& t, const gp_Pnt& p, const gp_Dir& d, double reach, bool byIndex,
              std::vector<std::pair<double, size_t>>& met) {
    met.clear();
    auto test = [&](size_t f, const FaceRays& fr) {
        const double enter = rayBoxEntry(fr.box, p, d, reach);
        if (enter >= 0) met.emplace_back(enter, f);
    };
    if (byIndex) {
        // (each of this target's faces is reached through one of the two
        // indexes: the earlier one, by its number there, or its own; the
        // earlier index's faces without a place here are passed over)
        if (t.index)
            t.index->index.meet(p, d, reach, [&](int i) {
                const int f = placeOfIndexed(t, i);
                if (f >= 0) test((size_t)f, *t.index->faces[(size_t)i]);
            });
        t.added.meet(p, d, reach, [&](int i) {
            const size_t f = (size_t)t.addedFaces[(size_t)i];
            test(f, *t.faces[f]);
        });
    } else {
        size_t f = 0;
        for (const std::shared_ptr<FaceRays>& fr : t.faces) test(f++, *fr);
    }
    std::sort(met.begin(), met.end());
}

const char* rayName(Ray r) {
    switch (r) {
    case Ray::Inside: return "inside";
    case Ray::Outside: return "outside";
    case Ray::On: return "on";
    case Ray::Unclear: return "unclear";
    case Ray::None: return "none";
    }
    return "?";
}

// The nearest crossing decides, so the faces are met in the order the ray
// enters their boxes, and those whose boxes it enters beyond the nearest
// crossing found so far (and a tolerance) are left alone: a ray costs the
// faces near its start, not every face along its line.
Ray castAlong(RayTarget& t, const std::vector<std::pair<double, size_t>>& met, const gp_Pnt& p, const gp_Dir& d,
              double reach, double tol) {
    const gp_Lin line(p, d);
    const TopoDS_Face* nearestFace = nullptr;
    double nearestW = 0, nearestU = 0, nearestV = 0;
    std::vector<double> ws;
    for (const auto& [enter, f] : met) {
        if (nearestFace && enter > nearestW + tol) break;
        const TopoDS_Face& face = t.faces[f]->face;
        IntCurvesFace_Intersector* use = nullptr;
        if (const LoopIndex* li = loopsOf(t, f, tol)) {
            // (a ray along the plane goes to the whole face)
            const gp_Dir n = li->plane.Axis().Direction();
            const double across = n.Dot(d);
            if (std::abs(across) > kGrazing) {
                const double w = gp_Vec(n).Dot(gp_Vec(p, li->plane.Location())) / across;
                if (w < -2 * tol || w > reach + 2 * tol) continue;  // the plane is crossed out of reach
                const gp_Pnt q = p.Translated(gp_Vec(d) * w);
                if (t.faces[f]->box.IsOut(q)) continue;  // outside the face's box: the face is not met
                use = &nearLoopsIntersector(*li, face, q, tol);
            }
        }
        if (!use) use = &intersectorOf(t, f, tol);
        IntCurvesFace_Intersector& inter = *use;
        inter.Perform(line, -tol, reach);
        if (!inter.IsDone()) return Ray::Unclear;
        for (int i = 1; i <= inter.NbPnt(); ++i) {
            const double w = inter.WParameter(i);
            if (std::abs(w) <= tol) return Ray::On;
            if (w < 0) continue;
            if (inter.State(i) != TopAbs_IN || inter.Transition(i) == IntCurveSurface_Tangent) return Ray::Unclear;
            for (double other : ws)
                if (std::abs(other - w) <= tol) return Ray::Unclear;
            ws.push_back(w);
            if (!nearestFace || w < nearestW) {
                nearestFace = &face;
                nearestW = w;
                nearestU = inter.UParameter(i);
                nearestV = inter.VParameter(i);
            }
        }
    }
    if (!nearestFace) return Ray::None;
    // (a face with material on both sides, or on neither, tells nothing)
    const TopAbs_Orientation facing = nearestFace->Orientation();
    if (facing == TopAbs_INTERNAL || facing == TopAbs_EXTERNAL) return Ray::Unclear;
    BRepAdaptor_Surface surf(*nearestFace, Standard_False);
    gp_Pnt q;
    gp_Vec du, dv;
    surf.D1(nearestU, nearestV, q, du, dv);
    gp_Vec n = du.Crossed(dv);
    if (nearestFace->Orientation() == TopAbs_REVERSED) n.Reverse();
    const double along = n.Dot(gp_Vec(d));
    if (std::abs(along) <= kGrazing * n.Magnitude()) return Ray::Unclear;
    return along > 0 ? Ray::Inside : Ray::Outside;
}


Ray castRay(RayTarget& t, const gp_Pnt& p, const gp_Dir& d, double reach, double tol) {
    std::vector<std::pair<double, size_t>> met;
    facesMet(t, p, d, reach, t.mode != 0, met);
    const Ray r = castAlong(t, met, p, d, reach, tol);
    if (t.whole) {
        std::vector<std::pair<double, size_t>> scanned;
        facesMet(t, p, d, reach, false, scanned);
        const Ray w = castRay(*t.whole, p, d, reach, tol);
        if (scanned != met || w != r) {
            ++rayIndexMismatches();
            std::fprintf(stderr,
                         "tarnbrook: ray index: the ray from (%.17g, %.17g, %.17g) along (%.17g, %.17g, %.17g) "
                         "met %zu faces through the index and %zu testing every face; %s against %s\n",
                         p.X(), p.Y(), p.Z(), d.X(), d.Y(), d.Z(), met.size(), scanned.size(), rayName(r),
                         rayName(w));
        }
    }
    return r;
}

// The union of a plane face's loops' boxes (WireBox::curves) and the
// counts of loops reaching each of its bounds, remembered with the face.
struct LoopsUnion {
    Bnd_Box box;
    BoxReach reach;
};
int& loopsUnionsDerived() {
    static int count = 0;
    return count;
}
FaceMemo<LoopsUnion>& loopsUnions() {
    thread_local FaceMemo<LoopsUnion> memo;
    return memo;
}

// The union of the loops of a face the last local boolean made from a face
// whose union is remembered: that union with the face's new loops added
// and the loops it lost taken out, when none of those alone reached a bound
// of it (the union of the loops left then has every bound it had). A loop's
// bounds are those of its edges' curves, which are never changed in place;
// its gap (the edges' tolerances) may have grown since it was counted, which
// takes it out as reaching the gap (see reachRemove). False otherwise.
bool derivedLoopsUnion(const TopoDS_Face& face, LoopsUnion& out) {
    LoopsChange change;
    if (!loopsChangeOf(face, change)) return false;
    // (a face not read before is read whole)
    const LoopsUnion* from = loopsUnions().find(change.from);
    if (!from) return false;
    LoopsUnion u = *from;
    for (const TopoDS_Shape& w : *change.came) {
        if (w.ShapeType() != TopAbs_WIRE) return false;
        Bnd_Box b;
        rememberedWireBox(w, WireBox::curves, b);
        u.box.Add(b);
        reachAdd(u.reach, b);
    }
    for (const TopoDS_Shape& w : *change.gone) {
        Bnd_Box b;
        rememberedWireBox(w, WireBox::curves, b);
        if (!reachRemove(u.reach, b)) return false;
    }
    if (!u.reach.usable) return false;
    out = u;
    ++loopsUnionsDerived();
    return true;
}

// The box BRepBndLib gives a face (without its triangulation). For a plane
// face of many loops, made from its loops' boxes, each remembered: for a
// plane face BRepBndLib adds every edge's curve, grown by the edge's
// tolerance, to the box and then grows the box by the face's tolerance,
// and a union of boxes takes the least and greatest bounds and the largest
// gap, so the union of the loops' boxes made the same way, grown by the
// face's tolerance, is that box exactly. (A face a boolean changed keeps
// most of its loops: the new face's union is the old face's with the
// changed loops counted in and out, without a look-up per loop.)
Bnd_Box rayFaceBox(const TopoDS_Face& face) {
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, loc);
    const bool plane = !surface.IsNull() && surface->DynamicType() == STANDARD_TYPE(Geom_Plane);
    Bnd_Box box;
    if (plane && face.TShape()->NbChildren() >= kManyLoops) {
        LoopsUnion u;
        const bool derived = rayIndexMode() != 0 && derivedLoopsUnion(face, u);
        if (!derived || rayIndexMode() == 2) {
            LoopsUnion whole;
            int loops = 0;
            bool wiresOnly = true;
            for (TopoDS_Iterator w(face); wiresOnly && w.More(); w.Next(), ++loops)
                wiresOnly = w.Value().ShapeType() == TopAbs_WIRE;
            if (wiresOnly) {
                for (TopoDS_Iterator w(face); w.More(); w.Next()) {
                    Bnd_Box b;
                    rememberedWireBox(w.Value(), WireBox::curves, b);
                    whole.box.Add(b);
                    reachAdd(whole.reach, b);
                }
                settleWireBoxes(WireBox::curves, loops);
            }
            if (derived && (!wiresOnly || !sameBoxBits(whole.box, u.box))) {
                ++rayIndexMismatches();
                std::fprintf(stderr, "tarnbrook: ray index: a changed face's box counted from its loops' changes "
                                     "differs from the union of every loop's\n");
            }
            if (!derived) {
                if (!wiresOnly) {
                    BRepBndLib::Add(face, box, Standard_False);
                    return box;
                }
                u = whole;
            }
        }
        loopsUnions().of(face, [&u](const TopoDS_Shape&) { return u; });
        loopsUnions().settle(1);
        if (!u.box.IsVoid()) {
            box = u.box;
            box.Enlarge(BRep_Tool::Tolerance(face));
            return box;
        }
    }
    BRepBndLib::Add(face, box, Standard_False);
    return box;
}

// A face's part of a ray target, for the tolerance tol (the box made as
// BRepBndLib makes it, read whole when the face's parts are not shared).
std::shared_ptr<FaceRays> faceRays(const TopoDS_Shape& face, double tol, bool shared) {
    auto fr = std::make_shared<FaceRays>();
    fr->face = TopoDS::Face(face);
    if (shared) fr->box = rayFaceBox(fr->face);
    else BRepBndLib::Add(face, fr->box, Standard_False);
    fr->box.Enlarge(tol);
    return fr;
}

// Whether two boxes are the same to the bit (bounds, gap and openness).
bool sameBox(const Bnd_Box& a, const Bnd_Box& b) { return sameBoxBits(a, b) && a.IsOpen() == b.IsOpen(); }

// The faces' parts of the ray targets made lately, for one tolerance: by
// face, and those of the last large shape in its order. A result holds its
// target's faces in their order with the changed ones among them, so most
// of its faces are found walking the two orders side by side (the face in
// its place, or the one after it when a face went), without a look-up.
struct FaceRaysKept {
    double tol = 0;
    FaceMemo<std::shared_ptr<FaceRays>> memo;
    PSeq<std::shared_ptr<FaceRays>> lastFaces;
    // the box index the last large shape's target used first, and the runs
    // of the last shape's places holding its faces (by place)
    std::shared_ptr<const FacesBoxIndex> lastIndex;
    std::vector<IndexRun> lastRuns;
};
// A target takes the last large shape's box index when at most this many
// of its faces, and a share of its faces, lie outside it (else it makes an
// index of its own: the small index each cut makes stays small, and a whole
// one is made once in many cuts).
constexpr size_t kAddedFacesFew = 64;
constexpr size_t kAddedFacesShare = 32;
// How far ahead in the last shape's order a face is looked for.
constexpr size_t kLookAhead = 2;
// A shape of at least this many faces is remembered in its order.
constexpr size_t kOrderKeptFrom = 64;

FaceRaysKept& faceRaysKept(double tol) {
    thread_local std::vector<std::unique_ptr<FaceRaysKept>> kept;
    for (const auto& k : kept)
        if (k->tol == tol) return *k;
    if (kept.size() >= kIntersectorsKept) kept.erase(kept.begin());
    kept.push_back(std::make_unique<FaceRaysKept>());
    kept.back()->tol = tol;
    return *kept.back();
}

// The ray targets of the last few shapes asked about (shapes never change
// in place).
// The points' targets are kept apart, so that neither pushes the other's
// out.
std::vector<std::unique_ptr<RayTarget>>& keptRayTargets(bool forPoints = false) {
    thread_local std::vector<std::unique_ptr<RayTarget>> kept, points;
    return forPoints ? points : kept;
}

// The state of points far away, from rays cast at the target's box from
// outside it.
void settleFar(RayTarget& t, double tol) {
    if (t.box.IsVoid()) return;
    double x0, y0, z0, x1, y1, z1;
    t.box.Get(x0, y0, z0, x1, y1, z1);
    const gp_Pnt centre((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    const double reach = 2 * std::sqrt(t.box.SquareExtent()) + 1;
    for (const gp_Dir& d : kRays) {
        const gp_Pnt away = centre.Translated(gp_Vec(d) * (reach / 2));
        const Ray r = castRay(t, away, d.Reversed(), reach, tol);
        if (r == Ray::Inside || r == Ray::Outside) {
            t.far = r == Ray::Inside ? 1 : 0;
            break;
        }
    }
}

// Keeps a large target's faces, index and runs for the next target.
void keepForNext(FaceRaysKept& kept, const RayTarget& t) {
    if (t.faces.size() < kOrderKeptFrom) return;
    kept.lastFaces = t.faces;
    kept.lastIndex = t.index;
    kept.lastRuns = t.runsByPlace;
}

// The target of a result the local boolean made from a shape whose target
// `b` is at hand, without a walk of the result's faces: the result holds
// b's faces in their order, each replaced one giving its place to its
// pieces, then the tool's pieces (the change the local boolean noted). Its
// faces share b's (their records, boxes, intersectors); the index b used
// reaches those kept, at their places here, and a small index of its own
// covers the faces that index lacks (b's own added ones still here, and the
// new ones). nullptr when the change does not fit b, the union of the
// faces' boxes could lose a bound with the faces that went, or too many
// faces lie outside the index (the target is then made walking the faces).
std::unique_ptr<RayTarget> derivedRayTarget(const RayTarget& b, const Session::LocalChange& change,
                                            const TopoDS_Shape& shape, double tol, FaceRaysKept& kept) {
    if (!b.index || b.mode == 0 || !b.reach.usable || b.box.IsVoid()) return nullptr;
    const size_t nb = b.faces.size(), nr = change.replaced.size();
    // (how many places the faces after each replaced one move by)
    std::vector<long> shiftAfter(nr);
    long shift = 0;
    size_t pieces = 0;
    for (size_t k = 0; k < nr; ++k) {
        const auto [place, count] = change.replaced[k];
        if (place < 0 || (size_t)place >= nb || count < 0 || (k > 0 && place <= change.replaced[k - 1].first))
            return nullptr;
        shift += count - 1;
        shiftAfter[k] = shift;
        pieces += (size_t)count;
    }
    if (pieces > change.added.size()) return nullptr;
    const size_t n = (size_t)((long)nb + shift) + (change.added.size() - pieces);
    if (n < kOrderKeptFrom) return nullptr;
    // the place here of b's face at place j (not a replaced one)
    auto placeHere = [&](int j) {
        const auto after = std::lower_bound(change.replaced.begin(), change.replaced.end(), j,
                                            [](const std::pair<int, int>& r, int v) { return r.first < v; });
        const size_t k = (size_t)(after - change.replaced.begin());
        return (int)(j + (k > 0 ? shiftAfter[k - 1] : 0));
    };
    auto replacedPlace = [&](int j) {
        const auto at = std::lower_bound(change.replaced.begin(), change.replaced.end(), j,
                                         [](const std::pair<int, int>& r, int v) { return r.first < v; });
        return at != change.replaced.end() && at->first == j;
    };
    // b's own added faces still here, then the new ones, make the small
    // index; too many and a whole index is made instead
    std::vector<int> addedFaces;
    for (int j : b.addedFaces)
        if (!replacedPlace(j)) addedFaces.push_back(placeHere(j));
    if (addedFaces.size() + change.added.size() > kAddedFacesFew + n / kAddedFacesShare) return nullptr;

    auto t = std::make_unique<RayTarget>();
    t->shape = shape;
    t->mode = b.mode;
    t->tol = tol;
    t->box = b.box;
    t->reach = b.reach;
    for (const auto& [place, count] : change.replaced)
        if (!reachRemove(t->reach, b.faces[(size_t)place]->box)) return nullptr;
    std::vector<std::shared_ptr<FaceRays>> made;
    made.reserve(change.added.size());
    for (const TopoDS_Shape& face : change.added) {
        if (face.ShapeType() != TopAbs_FACE) return nullptr;
        made.push_back(kept.memo.of(face, [tol](const TopoDS_Shape& f) { return faceRays(f, tol, true); }));
        t->box.Add(made.back()->box);
        reachAdd(t->reach, made.back()->box);
    }
    if (!t->reach.usable) return nullptr;
    kept.memo.settle((int)made.size());
    // the faces: b's runs between the replaced places, the pieces in the
    // replaced places, the tool's pieces at the end
    PSeq<std::shared_ptr<FaceRays>>::Builder faces;
    size_t from = 0, next = 0;
    for (const auto& [place, count] : change.replaced) {
        faces.takeRun(b.faces, from, (size_t)place - from);
        for (int c = 0; c < count; ++c) {
            addedFaces.push_back((int)faces.size());
            faces.push(made[next++]);
        }
        from = (size_t)place + 1;
    }
    faces.takeRun(b.faces, from, nb - from);
    for (; next < made.size(); ++next) {
        addedFaces.push_back((int)faces.size());
        faces.push(made[next]);
    }
    t->faces = faces.finish();
    // b's runs of the index's faces, split at the replaced places and moved
    for (const IndexRun& run : b.runsByPlace) {
        int at = run.at;
        const int end = run.at + run.count;
        while (at < end) {
            const auto cut = std::lower_bound(change.replaced.begin(), change.replaced.end(), at,
                                              [](const std::pair<int, int>& r, int v) { return r.first < v; });
            const int stop = cut != change.replaced.end() ? std::min(end, cut->first) : end;
            if (stop > at) {
                const int here = placeHere(at);
                IndexRun moved{run.first + (at - run.at), stop - at, here};
                IndexRun* last = t->runsByPlace.empty() ? nullptr : &t->runsByPlace.back();
                if (last && last->at + last->count == here && last->first + last->count == moved.first)
                    last->count += moved.count;
                else
                    t->runsByPlace.push_back(moved);
            }
            at = std::max(stop, at) + (stop < end ? 1 : 0);
        }
    }
    t->runs = t->runsByPlace;
    std::sort(t->runs.begin(), t->runs.end(), [](const IndexRun& x, const IndexRun& y) { return x.first < y.first; });
    t->index = b.index;
    std::sort(addedFaces.begin(), addedFaces.end());
    t->addedFaces = std::move(addedFaces);
    t->added.build((int)t->addedFaces.size(), [&t](int i) -> const Bnd_Box& {
        return t->faces[(size_t)t->addedFaces[(size_t)i]]->box;
    });
    return t;
}

// The target of the shape, when it is the last local boolean's result and
// the target of the shape it was made from is at hand; else nullptr.
std::unique_ptr<RayTarget> targetFromChange(const TopoDS_Shape& shape, double tol, int mode, FaceRaysKept& kept) {
    const Session::LocalChange& change = session().localChange;
    if (change.result.IsNull() || !change.result.IsEqual(shape)) return nullptr;
    for (bool forPoints : {false, true})
        for (const std::unique_ptr<RayTarget>& b : keptRayTargets(forPoints))
            if (b->mode == mode && b->tol == tol && b->shape.IsEqual(change.target))
                return derivedRayTarget(*b, change, shape, tol, kept);
    return nullptr;
}

// What the rays need to classify points against one shape: its faces'
// parts, the box index over them and the state of points far away.
std::unique_ptr<RayTarget> makeRayTarget(const TopoDS_Shape& shape, double tol, int mode) {
    FaceRaysKept* kept = mode != 0 ? &faceRaysKept(tol) : nullptr;
    std::unique_ptr<RayTarget> t = kept ? targetFromChange(shape, tol, mode, *kept) : nullptr;
    if (t) {
        ++rayTargetsMade().shared;
        ++rayTargetsMade().derived;
        keepForNext(*kept, *t);
    } else {
        t = std::make_unique<RayTarget>();
        t->shape = shape;
        t->mode = mode;
        t->tol = tol;
        PSeq<std::shared_ptr<FaceRays>>::Builder faces;
        PSeq<std::shared_ptr<FaceRays>>::Cursor last(kept ? kept->lastFaces : t->faces);
        const size_t lastSize = kept ? kept->lastFaces.size() : 0;
        size_t next = 0;  // where the walk stands in the last shape's order
        int looked = 0;   // faces looked up by face
        std::vector<int> indexed;  // by face: its number in the last shape's index, or -1
        for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
            const TopoDS_Shape& face = e.Current();
            std::shared_ptr<FaceRays> fr;
            if (kept) {
                int inIndex = -1;
                for (size_t k = next; k < std::min(next + kLookAhead, lastSize) && !fr; ++k)
                    if (last[k]->face.IsEqual(face)) {
                        fr = last[k];
                        next = k + 1;
                        inIndex = indexedAtPlace(kept->lastRuns, (int)k);
                    }
                indexed.push_back(inIndex);
                if (!fr) {
                    fr = kept->memo.of(face, [tol](const TopoDS_Shape& f) { return faceRays(f, tol, true); });
                    ++looked;
                    // (a face out of the walk's order may still be in the index)
                    if (kept->lastIndex) {
                        const auto at = kept->lastIndex->number.find(fr.get());
                        if (at != kept->lastIndex->number.end()) indexed.back() = at->second;
                    }
                }
            } else {
                fr = faceRays(face, tol, false);
            }
            t->box.Add(fr->box);
            reachAdd(t->reach, fr->box);
            faces.push(fr);
        }
        t->faces = faces.finish();
        if (kept) {
            // (the faces found in order are held by the order; those looked
            // up size the memo, so it lets go of what only older shapes held)
            kept->memo.settle(looked);
            // The faces found in the last shape's index are the very records
            // (boxes) it was made over, so through their numbers here it
            // reaches every one of them a ray enters; the others (and a face
            // met twice in the walk, but once) are indexed apart.
            const size_t n = t->faces.size();
            size_t outside = 0;
            for (int i : indexed) outside += i < 0;
            const bool own =
                !kept->lastIndex || n < kOrderKeptFrom || outside > kAddedFacesFew + n / kAddedFacesShare;
            if (!own) {
                t->index = kept->lastIndex;
                std::vector<char> taken(t->index->faces.size(), 0);
                for (size_t f = 0; f < n; ++f) {
                    if (indexed[f] >= 0 && !taken[(size_t)indexed[f]]) {
                        taken[(size_t)indexed[f]] = 1;
                    } else {
                        indexed[f] = -1;
                        t->addedFaces.push_back((int)f);
                    }
                }
                t->added.build((int)t->addedFaces.size(), [&t](int i) -> const Bnd_Box& {
                    return t->faces[(size_t)t->addedFaces[(size_t)i]]->box;
                });
            } else {
                auto made = std::make_shared<FacesBoxIndex>();
                made->index.build((int)n, [&t](int f) -> const Bnd_Box& { return t->faces[(size_t)f]->box; });
                made->faces = t->faces;
                if (n >= kOrderKeptFrom) {
                    made->number.reserve(n);
                    size_t f = 0;
                    for (const std::shared_ptr<FaceRays>& fr : t->faces) {
                        // (a face met twice keeps its first number: the walk
                        // of a later target finds it there, or in order)
                        made->number.emplace(fr.get(), (int)f++);
                    }
                }
                t->index = std::move(made);
                for (size_t f = 0; f < n; ++f) indexed[f] = (int)f;
            }
            setRuns(*t, indexed);
            keepForNext(*kept, *t);
            if (n >= kOrderKeptFrom) {
                rayTargetsMade().fresh += own;
                rayTargetsMade().shared += !own;
            }
        }
    }
    if (mode == 2) t->whole = makeRayTarget(shape, tol, 0);
    settleFar(*t, tol);
    if (t->whole) {
        size_t differ = 0;
        const bool sameCount = t->faces.size() == t->whole->faces.size();
        if (sameCount)
            for (size_t f = 0; f < t->faces.size(); ++f)
                differ += !sameBox(t->faces[f]->box, t->whole->faces[f]->box) ||
                          !t->faces[f]->face.IsEqual(t->whole->faces[f]->face);
        if (!sameCount || differ || !sameBox(t->box, t->whole->box) || t->whole->far != t->far) {
            ++rayIndexMismatches();
            std::fprintf(stderr,
                         "tarnbrook: ray index: %zu of %zu faces (%zu read whole) differ from those read whole; "
                         "the box %s; far points %d through the index, %d testing every face\n",
                         differ, t->faces.size(), t->whole->faces.size(),
                         sameBox(t->box, t->whole->box) ? "the same" : "differs", t->far, t->whole->far);
        }
    }
    return t;
}

std::unique_ptr<RayTarget> makeRayTarget(const TopoDS_Shape& shape, double tol) {
    return makeRayTarget(shape, tol, rayIndexMode());
}

// Where a point lies against the ray target's solid. Parity of crossings
// alone would read a solid turned inside out wrongly, so the nearest
// crossing decides, and a point no ray meets a face from lies where points
// far away do (outside, or inside for a solid turned inside out). Unclear
// when every ray grazes an edge or a face.
PointPlace placeInRayTarget(RayTarget& t, const gp_Pnt& p, double tol) {
    const PointPlace far = t.far ? PointPlace::Inside : PointPlace::Outside;
    if (t.box.IsVoid()) return PointPlace::Outside;
    if (t.box.IsOut(p)) return far;
    const double reach = 2 * std::sqrt(t.box.SquareExtent()) + 1;
    for (const gp_Dir& d : kRays) {
        const Ray r = castRay(t, p, d, reach, tol);
        if (r == Ray::On) return PointPlace::On;
        if (r == Ray::Inside) return PointPlace::Inside;
        if (r == Ray::Outside) return PointPlace::Outside;
        if (r == Ray::None) return far;
    }
    return PointPlace::Unclear;
}

// The ray target of a shape; what the rays need is kept for the last few
// shapes (shapes never change in place), each for the tolerance it was made
// for (its faces' boxes are grown by it and its intersectors made with it).
RayTarget& keptRayTarget(const TopoDS_Shape& shape, double tol, bool forPoints = false) {
    std::vector<std::unique_ptr<RayTarget>>& kept = keptRayTargets(forPoints);
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i]->shape.IsEqual(shape) && kept[i]->mode == rayIndexMode() && kept[i]->tol == tol)
            return *kept[i];
    // (made before the oldest goes: it may be the one it is made from)
    std::unique_ptr<RayTarget> made = makeRayTarget(shape, tol);
    if (kept.size() >= (forPoints ? kPointTargetsKept : kIntersectorsKept)) kept.erase(kept.begin());
    kept.push_back(std::move(made));
    return *kept.back();
}

// Whether a point lies inside the ray target's solid (1), outside (0) or
// cannot be told (-1: on its boundary, or every ray grazes).
int stateInRayTarget(RayTarget& t, const gp_Pnt& p, double tol) {
    switch (placeInRayTarget(t, p, tol)) {
    case PointPlace::Inside: return 1;
    case PointPlace::Outside: return 0;
    default: return -1;
    }
}

// stateInRayTarget of a shape, its ray target kept.
int rayState(const TopoDS_Shape& shape, const gp_Pnt& p, double tol) {
    return stateInRayTarget(keptRayTarget(shape, tol), p, tol);
}

// What castRay tells, as the test hook reports it.
int rayCode(Ray r) {
    switch (r) {
    case Ray::Inside: return 0;
    case Ray::Outside: return 1;
    case Ray::On: return 2;
    case Ray::Unclear: return 3;
    case Ray::None: return 4;
    }
    return -1;
}

// Casts rays against a solid through the box index and by testing every
// face of the solid read whole, for the test hook.
void castTestRays(const TopoDS_Shape& solid, int n, const gp_Pnt* from, const gp_Dir* along, int* byIndex,
                  int* byScan, int* boxesDiffer) {
    const double tol = kCheckReach * Precision::Confusion();
    const std::unique_ptr<RayTarget> indexed = makeRayTarget(solid, tol, 1), scanned = makeRayTarget(solid, tol, 0);
    *boxesDiffer = 0;
    for (size_t f = 0; f < indexed->faces.size(); ++f)
        *boxesDiffer += !sameBox(indexed->faces[f]->box, scanned->faces[f]->box);
    const double reach = indexed->box.IsVoid() ? 1 : 2 * std::sqrt(indexed->box.SquareExtent()) + 1;
    for (int i = 0; i < n; ++i) {
        byIndex[i] = rayCode(castRay(*indexed, from[i], along[i], reach, tol));
        byScan[i] = rayCode(castRay(*scanned, from[i], along[i], reach, tol));
    }
}

// castTestRays against a solid of the same faces as `solid`, in another
// order (each two neighbours swapped, the last face put first), after a
// target of `solid` itself: the way a boolean that reorders faces leaves
// its result. shared receives 1 when the reordered target took the index of
// the first.
void castReorderedTestRays(const TopoDS_Shape& solid, int n, const gp_Pnt* from, const gp_Dir* along, int* byIndex,
                           int* byScan, int* shared) {
    const double tol = kCheckReach * Precision::Confusion();
    std::vector<TopoDS_Shape> faces;
    for (TopExp_Explorer e(solid, TopAbs_FACE); e.More(); e.Next()) faces.push_back(e.Current());
    for (size_t i = 0; i + 1 < faces.size(); i += 2) std::swap(faces[i], faces[i + 1]);
    if (!faces.empty()) std::rotate(faces.begin(), faces.end() - 1, faces.end());
    BRep_Builder b;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    for (const TopoDS_Shape& f : faces) b.Add(shell, f);
    TopoDS_Solid reordered;
    b.MakeSolid(reordered);
    b.Add(reordered, shell);
    const std::unique_ptr<RayTarget> first = makeRayTarget(solid, tol, 1);
    const std::unique_ptr<RayTarget> indexed = makeRayTarget(reordered, tol, 1);
    const std::unique_ptr<RayTarget> scanned = makeRayTarget(reordered, tol, 0);
    *shared = indexed->index && indexed->index == first->index ? 1 : 0;
    const double reach = indexed->box.IsVoid() ? 1 : 2 * std::sqrt(indexed->box.SquareExtent()) + 1;
    for (int i = 0; i < n; ++i) {
        byIndex[i] = rayCode(castRay(*indexed, from[i], along[i], reach, tol));
        byScan[i] = rayCode(castRay(*scanned, from[i], along[i], reach, tol));
    }
}

}  // namespace

int checkedPointState(const TopoDS_Shape& solid, const gp_Pnt& p, double tolerance) {
    return rayState(solid, p, kCheckReach * std::max(tolerance, Precision::Confusion()));
}

PointPlace pointPlaceByRays(const TopoDS_Shape& solid, const gp_Pnt& p, double tol) {
    return placeInRayTarget(keptRayTarget(solid, tol, true), p, tol);
}

bool facesNearPoint(const TopoDS_Shape& solid, double tol, const gp_Pnt& p, double within,
                    std::vector<std::pair<TopoDS_Face, Bnd_Box>>& faces) {
    const RayTarget& t = keptRayTarget(solid, tol, true);
    if (t.mode == 0) return false;
    const double lo[3] = {p.X() - within, p.Y() - within, p.Z() - within};
    const double hi[3] = {p.X() + within, p.Y() + within, p.Z() + within};
    std::vector<size_t> places;
    if (t.index)
        t.index->index.overlapping(lo, hi, [&](int i) {
            const int f = placeOfIndexed(t, i);
            if (f >= 0) places.push_back((size_t)f);
        });
    t.added.overlapping(lo, hi, [&](int i) { places.push_back((size_t)t.addedFaces[(size_t)i]); });
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    for (size_t f : places) faces.emplace_back(t.faces[f]->face, t.faces[f]->box);
    return true;
}

namespace {

bool solidsOnlyWhole(const TopoDS_Shape& s) {
    return hasSolid(s) && !TopExp_Explorer(s, TopAbs_FACE, TopAbs_SOLID).More() &&
           !TopExp_Explorer(s, TopAbs_EDGE, TopAbs_FACE).More();
}

// Whether a shape holds solids and nothing outside them but their own
// vertices: no face outside a solid, no edge outside a face. A lone solid
// answers from its own members: OCCT puts only faces in a shell, so an edge
// outside every face is one the solid holds directly.
bool solidsOnly(const TopoDS_Shape& s) {
    const int walks = booleanWalks().mode;
    if (walks == kBooleanWalksWhole || s.IsNull() || s.ShapeType() != TopAbs_SOLID) return solidsOnlyWhole(s);
    bool only = true;
    for (TopoDS_Iterator it(s); it.More() && only; it.Next()) only = it.Value().ShapeType() != TopAbs_EDGE;
    if (walks == kBooleanWalksCompared) noteBooleanWalksCompared(only == solidsOnlyWhole(s), "solid's members");
    return only;
}

// Whether booleans are checked against their set operation: always, but for
// a benchmark that measures what the check costs (GM_TEST_set_operation_check).
bool& setOperationCheckSetting() {
    static bool on = true;
    return on;
}

bool agreesWithSetOperation(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools,
                            const TopoDS_Shape& result, int function, double tolerance) {
    if (!setOperationCheckSetting()) return true;
    Bnd_Box box;
    for (const auto& t : tools) box.Add(shapeBox(t));
    if (box.IsVoid()) return true;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const double gx = kCheckBoxGrowth * (x1 - x0), gy = kCheckBoxGrowth * (y1 - y0), gz = kCheckBoxGrowth * (z1 - z0);
    x0 -= gx, y0 -= gy, z0 -= gz, x1 += gx, y1 += gy, z1 += gz;
    const bool resultEmpty = result.IsNull() || !hasSolid(result);
    const double tol = kCheckReach * std::max(tolerance, Precision::Confusion());
    auto stateOf = [&](const TopoDS_Shape& s, const gp_Pnt& p) { return checkedPointState(s, p, tolerance); };
    // Every tool is asked at every point: each keeps its own ray target for
    // the whole check (the few kept by rayState would be made again and
    // again once there are more tools than that).
    std::vector<std::unique_ptr<RayTarget>> toolTargets(tools.size());
    for (int i = 1; i <= kCheckPoints; ++i) {
        const gp_Pnt p(x0 + (x1 - x0) * radicalInverse(i, 2), y0 + (y1 - y0) * radicalInverse(i, 3),
                       z0 + (z1 - z0) * radicalInverse(i, 5));
        int inTool = 0;
        bool on = false;
        for (size_t k = 0; k < tools.size(); ++k) {
            if (!toolTargets[k]) toolTargets[k] = makeRayTarget(tools[k], tol);
            const int st = stateInRayTarget(*toolTargets[k], p, tol);
            if (st < 0) on = true;
            if (st > 0) inTool = 1;
        }
        if (on && !inTool) continue;
        // The target is asked only where the tools leave the answer open.
        const bool needTarget = function == GM_boolean_intersect ? inTool != 0 : inTool == 0;
        int want = function == GM_boolean_unite ? 1 : 0;
        if (needTarget) {
            want = stateOf(target, p);
            if (want < 0) continue;
        }
        const int got = resultEmpty ? 0 : stateOf(result, p);
        if (got < 0) continue;
        if (got != want) return false;
    }
    return true;
}

// Tools that are bodies of revolution (a cylinder, a sphere, ...) and that
// OCCT fails on where their seam meets the target badly (a cylinder lying
// along a face on a line other than its seam; a sphere whose seam meridian
// meets a pocket's seam) are turned about their own axis and tried again:
// the same solid, its seam elsewhere. The contact lines come first (a seam
// along the contact line is the case OCCT builds), then quarter turns.
constexpr int kMaxTurns = 4;
// Axes of the faces of one body of revolution agree to this share of the
// body's size (positions) and this angle (directions).
constexpr double kAxisAgreement = 1e-9;
// Angles closer than this are one turn.
constexpr double kSameTurn = 1e-6;

// The axis of a solid of revolution, with the seam direction of its first
// curved face as X direction; false when the solid is no such body (a curved
// face of another kind or about another axis, or a plane face not square to
// the axis).
bool revolutionFrame(const TopoDS_Shape& solid, gp_Ax3& frame) {
    bool found = false;
    std::vector<gp_Dir> planeNormals;
    Bnd_Box box;
    BRepBndLib::Add(solid, box, Standard_False);
    if (box.IsVoid()) return false;
    const double reach = kAxisAgreement * std::sqrt(box.SquareExtent());
    for (TopExp_Explorer e(solid, TopAbs_FACE); e.More(); e.Next()) {
        const Handle(Geom_Surface) surf = BRep_Tool::Surface(TopoDS::Face(e.Current()));
        if (surf.IsNull()) return false;
        if (const auto plane = Handle(Geom_Plane)::DownCast(surf)) {
            planeNormals.push_back(plane->Position().Direction());
            continue;
        }
        const bool round = surf->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) ||
                           surf->IsKind(STANDARD_TYPE(Geom_ConicalSurface)) ||
                           surf->IsKind(STANDARD_TYPE(Geom_SphericalSurface)) ||
                           surf->IsKind(STANDARD_TYPE(Geom_ToroidalSurface));
        if (!round) return false;
        const gp_Ax3 pos = Handle(Geom_ElementarySurface)::DownCast(surf)->Position();
        if (!found) {
            frame = pos;
            found = true;
            continue;
        }
        if (!pos.Direction().IsParallel(frame.Direction(), kAxisAgreement)) return false;
        if (gp_Lin(frame.Axis()).Distance(pos.Location()) > reach) return false;
    }
    if (!found) return false;
    for (const gp_Dir& n : planeNormals)
        if (!n.IsParallel(frame.Direction(), kAxisAgreement)) return false;
    return true;
}

// The turn about the frame's axis that takes its X direction to the point.
double turnTo(const gp_Ax3& frame, const gp_Pnt& p) {
    const gp_Vec v(frame.Location(), p);
    const double x = v.Dot(gp_Vec(frame.XDirection())), y = v.Dot(gp_Vec(frame.YDirection()));
    if (std::hypot(x, y) < Precision::Confusion()) return 0;
    return std::atan2(y, x);  // about the frame's direction (a right-handed frame)
}

// The turns to try: to each point where the tool touches the target, then
// the quarter turns.
std::vector<double> turnsToTry(const TopoDS_Shape& target, const TopoDS_Shape& tool, const gp_Ax3& frame,
                               double tolerance) {
    std::vector<double> turns;
    auto add = [&](double a) {
        a = std::remainder(a, 2 * M_PI);
        if (std::abs(a) < kSameTurn || (int)turns.size() >= kMaxTurns) return;
        for (double t : turns)
            if (std::abs(std::remainder(a - t, 2 * M_PI)) < kSameTurn) return;
        turns.push_back(a);
    };
    BRepExtrema_DistShapeShape dist(tool, target);
    if (dist.IsDone() && dist.Value() <= std::max(tolerance, Precision::Confusion()))
        for (int i = 1; i <= dist.NbSolution(); ++i) add(turnTo(frame, dist.PointOnShape1(i)));
    for (double q : {0.5 * M_PI, M_PI, 1.5 * M_PI}) add(q);
    return turns;
}

// Keeps (or drops) the solids of the result that hold images of the given faces.
void applyRegionSelection(Outcome& out, const GM_boolean_match_region_t* region) {
    if (!region || region->n_faces <= 0 || !region->faces || out.result.IsNull()) return;
    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(out.result, TopAbs_FACE, resultFaces);
    TopTools_IndexedMapOfShape marked;
    for (int i = 0; i < region->n_faces; ++i) {
        TopoDS_Shape f;
        if (shapeOf(region->faces[i], f) != GM_ERR_OK) continue;
        std::vector<TopoDS_Shape> images;
        imagesOf(out.history, f, resultFaces, images);
        for (const auto& im : images) marked.Add(im);
    }
    std::vector<TopoDS_Shape> kept;
    for (TopExp_Explorer s(out.result, TopAbs_SOLID); s.More(); s.Next()) {
        bool holds = false;
        for (TopExp_Explorer f(s.Current(), TopAbs_FACE); f.More() && !holds; f.Next()) holds = marked.Contains(f.Current());
        const bool keep = region->selection == GM_boolean_select_exclude ? !holds : holds;
        if (keep) kept.push_back(s.Current());
    }
    if (kept.empty()) out.result = TopoDS_Shape();
    else out.result = kept.size() == 1 ? kept.front() : compoundOf(kept);
}

}  // namespace

namespace {

bool sideToken(int side) {
    return side == 0 || side == GM_boolean_keep_front || side == GM_boolean_keep_back || side == GM_boolean_keep_both;
}

bool functionToken(int function) {
    return function == GM_boolean_unite || function == GM_boolean_subtract || function == GM_boolean_intersect;
}

int checkRegion(const GM_boolean_match_region_t* r) {
    if (!r) return GM_ERR_OK;
    if (r->n_faces < 0 || (r->n_faces > 0 && !r->faces)) return GM_ERR_bad_argument;
    if (r->n_faces > 0 && r->selection != GM_boolean_select_include && r->selection != GM_boolean_select_exclude)
        return GM_ERR_bad_argument;
    return GM_ERR_OK;
}

int checkTopologyMatch(const GM_boolean_match_topol_t* m) {
    if (!m) return GM_ERR_OK;
    if (m->n_matches < 0 || (m->n_matches > 0 && !m->matches)) return GM_ERR_bad_argument;
    if (!num::tolerance(m->tolerance)) return GM_ERR_bad_argument;
    for (int i = 0; i < m->n_matches; ++i)
        if (!num::tolerance(m->matches[i].tolerance)) return GM_ERR_bad_argument;
    return GM_ERR_OK;
}

}  // namespace

int checkBooleanOptions(const void* options) {
    if (!options) return GM_ERR_OK;
    const int version = *static_cast<const int*>(options);
    if (version == 10) {
        const auto* r = static_cast<const GM_boolean_o10_t*>(options);
        if (!functionToken(r->function) || !sideToken(r->side) || !num::tolerance(r->tolerance) ||
            !num::tolerance(r->tolerance_b))
            return GM_ERR_bad_argument;
        return checkTopologyMatch(r->topology_match);
    }
    if (version == 14) {
        const auto* r = static_cast<const GM_boolean_o14_t*>(options);
        if (!functionToken(r->function) || !sideToken(r->side) || !num::tolerance(r->tolerance) ||
            !num::tolerance(r->tolerance_b))
            return GM_ERR_bad_argument;
        if (int err = checkRegion(r->matched_region)) return err;
        return checkTopologyMatch(r->topology_match);
    }
    return GM_ERR_bad_argument;
}

bool keepPlanarFaces() {
    const auto& o = session().softwareOptions;
    const auto it = o.find(GM_SOFTWARE_OPTION_keep_planar_faces);
    return it != o.end() && it->second != 0;
}

int samePartition(int first, int n, const GM_tag_t* others) {
    const int p = partitionOf(first);
    for (int i = 0; i < n; ++i)
        if (partitionOf(others[i]) != p) return GM_ERR_bad_argument;
    return GM_ERR_OK;
}

int setReport(GM_boolean_r_t* results, int code) {
    if (!results) return GM_ERR_OK;
    void* p = nullptr;
    const int err = GM_MEMORY_alloc(sizeof(GM_boolean_report_t), &p);
    if (err != GM_ERR_OK) return err;
    auto* rep = static_cast<GM_boolean_report_t*>(p);
    rep->code = code;
    rep->entity = 0;
    results->status = GM_boolean_result_failed;
    results->reports = rep;
    results->n_reports = 1;
    return GM_ERR_OK;
}

// The boolean itself, shared by every entry point.
int booleanBodies(int target, int nTools, const GM_tag_t* tools, const void* options, GM_track_r_t* tracking,
                  GM_boolean_r_t* results) {
    BoolOptions o;
    if (int err = readOptions(options, o)) return err;
    TopoDS_Shape targetShape;
    if (int err = bodyShape(target, targetShape)) {
        setReport(results, err);
        return err;
    }
    if (nTools < 0 || (nTools > 0 && !tools)) return GM_ERR_bad_argument;
    std::vector<TopoDS_Shape> toolShapes;
    for (int i = 0; i < nTools; ++i) {
        TopoDS_Shape s;
        if (int err = bodyShape(tools[i], s)) {
            setReport(results, err);
            return err;
        }
        if (tools[i] == target || std::count(tools, tools + i, tools[i]) > 0) return GM_ERR_bad_argument;
        toolShapes.push_back(s);
    }
    if (int err = samePartition(target, nTools, tools)) {
        setReport(results, err);
        return err;
    }
    if (results) {
        results->status = GM_boolean_result_none;
    }
    if (nTools == 0) {
        if (results) {
            GM_tag_t* b = nullptr;
            int n = 0;
            appendTags(b, n, {target});
            results->bodies = b;
            results->n_bodies = n;
        }
        return GM_ERR_OK;
    }

    // Solids only: a result that is not what the set operation gives (some
    // near-coincident placements come back valid but wrong) is refused.
    const bool solids = solidsOnly(targetShape) && std::all_of(toolShapes.begin(), toolShapes.end(), solidsOnly);
    auto agrees = [&](const Outcome& r) {
        return !solids || o.region || agreesWithSetOperation(targetShape, toolShapes, r.result, o.function, o.fuzzy);
    };
    Outcome out = compute(targetShape, toolShapes, o);
    if (out.failure == Failure::None && !agrees(out)) out.failure = Failure::Invalid;

    // A result the caller would refuse as invalid is a failure to retry too.
    auto refused = [&](const Outcome& r) {
        return r.failure != Failure::None ||
               (o.check && !r.result.IsNull() && hasEdge(r.result) && !isValidShape(r.result));
    };
    gp_Ax3 frame;
    if (solids && nTools == 1 && revolutionFrame(toolShapes.front(), frame) && refused(out)) {
        for (double turn : turnsToTry(targetShape, toolShapes.front(), frame, o.fuzzy)) {
            gp_Trsf t;
            t.SetRotation(frame.Axis(), turn);
            BRepBuilderAPI_Transform turning(toolShapes.front(), t, Standard_False);
            if (!turning.IsDone()) break;
            Outcome again = compute(targetShape, {turning.Shape()}, o);
            if (refused(again) || !agrees(again)) continue;
            // The history from the tool as given: through its turned faces.
            TopTools_ListOfShape turned;
            turned.Append(toolShapes.front());
            Handle(BRepTools_History) h = new BRepTools_History(turned, turning);
            h->Merge(again.history);
            again.history = h;
            out = again;
            break;
        }
    }
    if (out.failure != Failure::None) {
        setReport(results, statusOf(OpKind::Boolean, out.failure));
        return statusOf(OpKind::Boolean, out.failure);
    }
    applyRegionSelection(out, o.region);
    const bool merge = o.mergeImprinted && !keepPlanarFaces();
    if (merge) mergeImprinted(target, targetShape, nTools, tools, toolShapes, out.result, out.history);
    // The faces the operation made get their edges' curves in their planes
    // stored now, while no other shape holds those edges (the local route
    // stored them before it checked its result).
    if (!out.curvesStored || merge) {
        TopTools_MapOfShape held;
        addFacesAndEdgesOf(targetShape, held);
        for (const auto& t : toolShapes) addFacesAndEdgesOf(t, held);
        const bool passed = knownValid(out.result);
        storePlaneCurves(out.result, &held);
        if (passed) notePlaneCurvesStored(out.result);
    }
    const bool empty = out.result.IsNull() || !hasEdge(out.result);
    if (!empty && o.check && !isValidShape(out.result)) {
        setReport(results, statusOf(OpKind::Boolean, Failure::Invalid));
        return statusOf(OpKind::Boolean, Failure::Invalid);
    }

    return applyOutcome(target, targetShape, nTools, tools, toolShapes, out.result, out.history, out.missed,
                        o.separate, tracking, results);
}

namespace {

// Whether a body can hold an edge without a tag: a degenerated edge, or a
// seam of every face using it, which is closed on that face's surface (a
// curve or polygon on a closed surface or triangulation among its
// representations). An edge with neither is a model edge of any body of
// one shell holding it, so the body's shape index holds it.
bool mayBeUntaggedEdge(const TopoDS_Shape& shape) {
    const TopoDS_Edge& e = TopoDS::Edge(shape);
    if (BRep_Tool::Degenerated(e)) return true;
    const auto* te = dynamic_cast<const BRep_TEdge*>(e.TShape().get());
    if (!te) return true;
    for (BRep_ListIteratorOfListOfCurveRepresentation it(te->Curves()); it.More(); it.Next()) {
        const Handle(BRep_CurveRepresentation)& cr = it.Value();
        if (cr->IsCurveOnClosedSurface() || cr->IsPolygonOnClosedSurface() || cr->IsPolygonOnClosedTriangulation())
            return true;
    }
    return false;
}

// Takes out of pairs[from...] the edges that are edges of the target's
// shape: when the target's topology is of that shape and has its walk,
// from the body's shape index when no candidate can be an edge the body
// holds without a tag (mayBeUntaggedEdge), else through the walk's edges,
// seams included, compared by their TShapes first; otherwise through a map
// of the shape's edges. With TARNBROOK_BOOLEAN_WALKS at 0 the walk is read
// every time, at 2 both and compared.
void dropTargetEdges(int target, const TopoDS_Shape& targetShape, std::vector<std::pair<int, TopoDS_Shape>>& pairs,
                     size_t from) {
    if (from >= pairs.size()) return;
    const Entity* te = find(target);
    const BodyTopology* tt = topologyOf(target);
    const bool walked = te && tt && tt->walk && te->shape.IsEqual(targetShape);
    const int walks = booleanWalks().mode;
    // (the index's answer, when it can give one)
    std::optional<std::vector<char>> indexed;
    if (walked && walks != kBooleanWalksWhole &&
        std::none_of(pairs.begin() + (long)from, pairs.end(),
                     [](const std::pair<int, TopoDS_Shape>& p) { return mayBeUntaggedEdge(p.second); })) {
        indexed.emplace();
        for (size_t k = from; k < pairs.size(); ++k) indexed->push_back(tt->tagOfShape(pairs[k].second) != 0);
        if (walks == kBooleanWalksInPart) {
            size_t at = from;
            for (size_t k = from; k < pairs.size(); ++k)
                if (!(*indexed)[k - from]) pairs[at++] = std::move(pairs[k]);
            pairs.erase(pairs.begin() + (long)at, pairs.end());
            return;
        }
    }
    std::vector<TopoDS_Shape> inTarget;
    if (walked) {
        std::vector<const TopoDS_TShape*> candidates;
        for (size_t k = from; k < pairs.size(); ++k) candidates.push_back(pairs[k].second.TShape().get());
        std::sort(candidates.begin(), candidates.end());
        for (const TopoDS_Shape& e : tt->walk->edges)
            if (std::binary_search(candidates.begin(), candidates.end(), e.TShape().get())) inTarget.push_back(e);
    } else {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(targetShape, TopAbs_EDGE, edges);
        for (size_t k = from; k < pairs.size(); ++k)
            if (edges.Contains(pairs[k].second)) inTarget.push_back(pairs[k].second);
    }
    auto isTargets = [&](const std::pair<int, TopoDS_Shape>& p) {
        return std::any_of(inTarget.begin(), inTarget.end(), [&](const TopoDS_Shape& e) { return e.IsSame(p.second); });
    };
    if (indexed) {
        bool same = true;
        for (size_t k = from; k < pairs.size(); ++k) same = same && (isTargets(pairs[k]) == ((*indexed)[k - from] != 0));
        noteBooleanWalksCompared(same, "tool's edges found in the target");
    }
    if (inTarget.empty()) return;
    pairs.erase(std::remove_if(pairs.begin() + (long)from, pairs.end(), isTargets), pairs.end());
}

// The target's faces before the boolean with their tags, in kernel order:
// from its topology when that is of the target's shape (the walk's list of
// faces when it has one, else each face's record), else mapped from the
// shape. Holds the topology and its walk, which the body's rebuild replaces.
class TargetFaces {
public:
    TargetFaces(int target, const TopoDS_Shape& shape) {
        const Entity* te = find(target);
        if (te && te->cls == GM_CLASS_body && te->topo && te->shape.IsEqual(shape)) {
            topo_ = te->topo;
            walk_ = topo_->walk;
            if (walk_ && walk_->faces.size() != topo_->faces.size()) walk_.reset();
        } else {
            subTags(target, shape, TopAbs_FACE, mapped_, tags_);
        }
    }
    const std::vector<int>& tags() const { return topo_ ? topo_->faces : tags_; }
    // The target's topology when it is of the target's shape, else null.
    const BodyTopology* topo() const { return topo_.get(); }
    // f(tag, face) for each face in order.
    template <class F>
    void forEach(F&& f) const {
        if (!topo_) {
            for (int k = 1; k <= mapped_.Extent(); ++k) f(tags_[(size_t)k - 1], mapped_(k));
        } else if (walk_) {
            size_t k = 0;
            for (const TopoDS_Shape& face : walk_->faces) f(topo_->faces[k++], face);
        } else {
            for (int t : topo_->faces) {
                const TNode* n = topo_->node(t);
                f(t, n ? n->shape : TopoDS_Shape());
            }
        }
    }

private:
    std::shared_ptr<const BodyTopology> topo_;
    std::shared_ptr<const ShapeWalk> walk_;
    TopTools_IndexedMapOfShape mapped_;
    std::vector<int> tags_;
};

// Images of a face through a history (the face itself when untouched,
// nothing when deleted) among the faces of the result.
template <class InResult>
void faceImages(const Handle(BRepTools_History)& history, const TopoDS_Shape& s, InResult&& inResult,
                std::vector<TopoDS_Shape>& out) {
    out.clear();
    if (!history.IsNull()) {
        if (history->IsRemoved(s)) return;
        const TopTools_ListOfShape& mod = history->Modified(s);
        if (!mod.IsEmpty()) {
            for (TopTools_ListOfShape::Iterator it(mod); it.More(); it.Next())
                if (inResult(it.Value())) out.push_back(it.Value());
            return;
        }
    }
    if (inResult(s)) out.push_back(s);
}

// The tracking entry of a target face from its images: none when it is
// itself, else deleted, modified or split.
void trackTargetFace(TrackBuilder& track, int target, int old, const TopoDS_Shape& face,
                     const std::vector<TopoDS_Shape>& images) {
    if (images.empty()) {
        track.add(GM_track_deleted, GM_CLASS_face, {old}, {});
    } else if (images.size() > 1 || !images.front().IsSame(face)) {
        std::vector<int> products;
        for (const auto& im : images) products.push_back(tagOf(target, im));
        track.add(images.size() > 1 ? GM_track_split : GM_track_modified, GM_CLASS_face, {old}, products);
    }
}

}  // namespace

int applyOutcome(int target, const TopoDS_Shape& targetShape, int nTools, const GM_tag_t* tools,
                 const std::vector<TopoDS_Shape>& toolShapes, const TopoDS_Shape& result,
                 const Handle(BRepTools_History)& history, bool missed, bool separate, GM_track_r_t* tracking,
                 GM_boolean_r_t* results) {
    const bool empty = result.IsNull() || !hasEdge(result);
    TrackBuilder track;
    const TargetFaces oldFaces(target, targetShape);
    // The compare mode of the topology rebuild also tracks the faces as
    // the whole result's faces give it (below) and compares.
    const bool compare = tracking && !empty && topologyRebuildMode() == 2;
    TopTools_IndexedMapOfShape wholeOldFaces, oldEdges;
    std::vector<int> wholeOldFaceTags, oldEdgeTags;
    if (compare) subTags(target, targetShape, TopAbs_FACE, wholeOldFaces, wholeOldFaceTags);
    // the target's model edges: its topology's list when it is of this shape
    if (results && !oldFaces.topo()) subTags(target, targetShape, TopAbs_EDGE, oldEdges, oldEdgeTags);
    struct ToolFace {
        int tag;
        TopoDS_Shape shape;
    };
    std::vector<ToolFace> toolFaces;
    for (int i = 0; i < nTools; ++i) {
        TopTools_IndexedMapOfShape m;
        std::vector<int> tags;
        subTags(tools[i], toolShapes[i], TopAbs_FACE, m, tags);
        for (int k = 1; k <= m.Extent(); ++k) toolFaces.push_back({tags[k - 1], m(k)});
    }

    std::vector<int> bodies;
    // After a rebuild from the change: the edges it derived (every edge the
    // boolean made is among them).
    std::optional<std::vector<int>> derivedEdges;
    if (empty) {
        for (int old : oldFaces.tags()) track.add(GM_track_deleted, GM_CLASS_face, {old}, {});
        erase(target);
    } else {
        // Seams kept as edges by the target and the tools (the profile
        // edges of full spins) stay kept in the result. A tool's edge that
        // lives on unchanged keeps its attributes, as a target's does, and
        // so does the image of a tool's kept seam.
        // (A tool edge not in the result finds no tag there afterwards, so it
        // needs no test here; the result's edges are mapped only for seams.)
        TopTools_IndexedMapOfShape newEdges;
        bool newEdgesMapped = false;
        std::vector<TopoDS_Shape> kept;
        std::vector<std::pair<int, TopoDS_Shape>> toolEdges;  // (tool edge tag, its edge in the result)
        std::vector<TopoDS_Shape> seamImages;
        for (int i = -1; i < nTools; ++i) {
            const int owner = i < 0 ? target : tools[i];
            const Entity* oe = find(owner);
            if (!oe) continue;
            if (!oe->keptSeams.empty() && !newEdgesMapped) {
                TopExp::MapShapes(result, TopAbs_EDGE, newEdges);
                newEdgesMapped = true;
            }
            for (const TopoDS_Shape& seam : oe->keptSeams) {
                imagesOf(history, seam, newEdges, seamImages);
                const int from = i < 0 ? 0 : tagOf(owner, seam);
                for (const TopoDS_Shape& im : seamImages) {
                    kept.push_back(im);
                    if (from) toolEdges.emplace_back(from, im);
                }
            }
            if (i < 0) continue;
            TopTools_IndexedMapOfShape edges;
            TopExp::MapShapes(toolShapes[(size_t)i], TopAbs_EDGE, edges);
            const size_t had = toolEdges.size();
            for (int k = 1; k <= edges.Extent(); ++k)
                if (history.IsNull() || !history->IsRemoved(edges(k)))
                    if (const int from = tagOf(owner, edges(k))) toolEdges.emplace_back(from, edges(k));
            dropTargetEdges(target, targetShape, toolEdges, had);
        }
        if (!kept.empty() || !find(target)->keptSeams.empty()) mut(target)->keptSeams = kept;
        if (int err = setBodyShape(target, result, history)) {
            setReport(results, err);
            return err;
        }
        if (lastRebuildIncremental() && !separate) derivedEdges = lastRebuildDerivedEdges();
        for (const auto& [from, im] : toolEdges)
            if (const int to = tagOf(target, im); to && to != from) transferAttributes(from, to, true);
        // A face of the result is one the body's new topology holds. After a
        // rebuild from the change, a target face the history leaves alone is
        // one: that rebuild met every such face in its place in the result.
        auto inResult = [&](const TopoDS_Shape& s) { return s.ShapeType() == TopAbs_FACE && tagOf(target, s) != 0; };
        const bool untouchedStay = lastRebuildIncremental();
        std::vector<TopoDS_Shape> images;
        if (tracking) {
            oldFaces.forEach([&](int old, const TopoDS_Shape& face) {
                if (untouchedStay && !history.IsNull() && !history->IsRemoved(face) && history->Modified(face).IsEmpty())
                    return;
                faceImages(history, face, inResult, images);
                trackTargetFace(track, target, old, face, images);
            });
        }
        if (compare) {
            TopTools_IndexedMapOfShape newFaces;
            TopExp::MapShapes(result, TopAbs_FACE, newFaces);
            TrackBuilder whole;
            for (int k = 1; k <= wholeOldFaces.Extent(); ++k) {
                imagesOf(history, wholeOldFaces(k), newFaces, images);
                trackTargetFace(whole, target, wholeOldFaceTags[(size_t)k - 1], wholeOldFaces(k), images);
            }
            bool same = whole.entries.size() == track.entries.size();
            for (size_t k = 0; same && k < whole.entries.size(); ++k) {
                const TrackBuilder::Entry &a = whole.entries[k], &b = track.entries[k];
                same = a.track == b.track && a.cls == b.cls && a.originals == b.originals && a.products == b.products;
            }
            if (!same) {
                ++topologyRebuildCounts().mismatches;
                std::fprintf(stderr, "gmk: the boolean's face tracking of body %d differs from the whole result's\n",
                             target);
            }
        }
        for (const auto& tf : toolFaces) {
            faceImages(history, tf.shape, inResult, images);
            if (images.empty()) continue;
            std::vector<int> products;
            for (size_t k = 0; k < images.size(); ++k) {
                const int tag = tagOf(target, images[k]);
                if (!tag) continue;
                products.push_back(tag);
            }
            for (size_t k = 0; k < products.size(); ++k) transferAttributes(tf.tag, products[k], k + 1 == products.size());
            if (!products.empty()) track.add(GM_track_created, GM_CLASS_face, {tf.tag}, products);
        }
        bodies.push_back(target);
    }
    for (int i = 0; i < nTools; ++i) erase(tools[i]);

    if (!empty && separate) {
        std::vector<int> pieces;
        if (int err = separatePieces(target, pieces)) return err;
        bodies = pieces;
    }

    int err = track.handOutTo(tracking);
    if (results && err == GM_ERR_OK) {
        results->status = missed ? GM_boolean_result_warning : GM_boolean_result_done;
        err = appendTags(results->bodies, results->n_bodies, bodies);
        if (err == GM_ERR_OK && !empty) {
            // The model edges of each body not among the target's, in kernel
            // order (the order of the body's shape, seams left out).
            auto wholeMade = [&] {
                std::vector<int> old(oldFaces.topo() ? oldFaces.topo()->edges : oldEdgeTags);
                std::sort(old.begin(), old.end());
                std::vector<int> made;
                for (int b : bodies)
                    if (const BodyTopology* bt = topologyOf(b))
                        for (int tag : bt->edges)
                            if (!std::binary_search(old.begin(), old.end(), tag)) made.push_back(tag);
                return made;
            };
            std::vector<int> made;
            if (const BodyTopology* ot = oldFaces.topo(); derivedEdges && ot && bodies == std::vector<int>{target}) {
                // the derived edges that were no edges of the target
                for (int tag : *derivedEdges)
                    if (const TNode* n = ot->node(tag); !n || n->cls != GM_CLASS_edge) made.push_back(tag);
                if (topologyRebuildMode() == 2 && made != wholeMade()) {
                    ++topologyRebuildCounts().mismatches;
                    std::fprintf(stderr, "gmk: the boolean's made edges of body %d differ from the whole result's\n",
                                 target);
                }
            } else {
                made = wholeMade();
            }
            err = appendTags(results->entities, results->n_entities, made);
        }
    }
    if (err != GM_ERR_OK) return err;
    return missed ? (int)GM_ERR_bool_accepted : (int)GM_ERR_OK;
}

bool solidsKnownFacingOut(const TopoDS_Shape& shape) {
    return insideOutMode() != 0 && knownOrientedSolid(shape);
}

}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

namespace {

int shorthand(int function, GM_tag_t target, int n, const GM_tag_t* tools, int* nBodies, GM_tag_t** bodies) {
    if (nBodies) *nBodies = 0;
    if (bodies) *bodies = nullptr;
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = function;
    o.side = GM_boolean_keep_both;
    o.separate_pieces = 1;
    o.tolerance = 1e-5;
    GM_boolean_r_t r{};
    const int err = booleanBodies(target, n, tools, &o, nullptr, &r);
    if ((err == GM_ERR_OK || err == GM_ERR_bool_accepted) && r.n_bodies > 0) {
        if (nBodies) *nBodies = r.n_bodies;
        if (bodies) {
            *bodies = r.bodies;
            r.bodies = nullptr;
            r.n_bodies = 0;
        }
    }
    GM_boolean_r_f(&r);
    return err;
}

// Casts a test's `n` rays (starts `from`, directions `along`) on a solid
// body through `cast(shape, points, directions)`; a ray out of range or a
// body that is not a solid one is refused before any is cast.
template <class Cast>
int withTestRays(GM_tag_t body, int n, const GM_vector_t* from, const GM_vector_t* along, Cast cast) {
    std::vector<gp_Pnt> points;
    std::vector<gp_Dir> dirs;
    for (int i = 0; i < n; ++i) {
        gp_Dir d;
        if (!num::position(from[i]) || !num::direction(along[i]) || !geo::toDir(along[i], d))
            return GM_ERR_bad_argument;
        points.push_back(toPnt(from[i]));
        dirs.push_back(d);
    }
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    if (!ops::hasSolid(e->shape)) return GM_ERR_bad_argument;
    cast(e->shape, points.data(), dirs.data());
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // namespace

extern "C" {

int GM_BODY_boolean(GM_tag_t target, int n_tools, const GM_tag_t* tools, const void* options,
                    GM_track_r_t* tracking, GM_boolean_r_t* results) {
    GM_GUARD_BEGIN
    int forced = GM_ERR_OK;
    if (gmk::failureDue("GM_BODY_boolean", &forced)) {
        // Fails as a refused boolean does: nothing changes, the code is the
        // report's one entry.
        if (int err = setReport(results, forced)) return err;
        return forced;
    }
    return booleanBodies(target, n_tools, tools, options, tracking, results);
    GM_GUARD_END
}

int GM_BODY_subtract_bodies(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_bodies, GM_tag_t** bodies) {
    GM_GUARD_BEGIN
    return shorthand(GM_boolean_subtract, target, n_tools, tools, n_bodies, bodies);
    GM_GUARD_END
}

int GM_BODY_intersect_bodies(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_bodies,
                             GM_tag_t** bodies) {
    GM_GUARD_BEGIN
    return shorthand(GM_boolean_intersect, target, n_tools, tools, n_bodies, bodies);
    GM_GUARD_END
}

int GM_BODY_unite_bodies(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_bodies, GM_tag_t** bodies) {
    GM_GUARD_BEGIN
    return shorthand(GM_boolean_unite, target, n_tools, tools, n_bodies, bodies);
    GM_GUARD_END
}

}  // extern "C"

int gmk::hooks::set_operation_check(int mode, int* previous) {
    bool& on = gmk::ops::setOperationCheckSetting();
    if (previous) *previous = on ? 1 : 0;
    if (mode == 0 || mode == 1) on = mode == 1;
    else if (mode != -1) return GM_ERR_bad_argument;
    return GM_ERR_OK;
}

int gmk::hooks::ray_point_states(GM_tag_t body, int n, const GM_vector_t* points, int* by_rays,
                                        int* by_classifier) {
    using namespace gmk;
    if (n < 0 || (n > 0 && (!points || !by_rays))) return GM_ERR_bad_argument;
    for (int i = 0; i < n; ++i)
        if (!num::position(points[i])) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    if (!ops::hasSolid(e->shape)) return GM_ERR_bad_argument;
    const double tol = Precision::Confusion();
    // (OCCT's classifier only when its answers are asked for: it costs
    // several times what the rays do)
    std::optional<BRepClass3d_SolidClassifier> classifier;
    if (by_classifier) classifier.emplace(e->shape);
    for (int i = 0; i < n; ++i) {
        const gp_Pnt p = toPnt(points[i]);
        by_rays[i] = ops::checkedPointState(e->shape, p, tol);
        if (!classifier) continue;
        classifier->Perform(p, tol);
        const TopAbs_State st = classifier->State();
        by_classifier[i] = st == TopAbs_IN ? 1 : st == TopAbs_OUT ? 0 : -1;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::boolean_walks(int mode, int* previous, long* compared, long* differed) {
    using namespace gmk::ops;
    if (previous) *previous = booleanWalks().mode;
    if (mode == kBooleanWalksWhole || mode == kBooleanWalksInPart || mode == kBooleanWalksCompared)
        booleanWalks().mode = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    if (compared) *compared = booleanWalks().compared;
    if (differed) *differed = booleanWalks().differed;
    return GM_ERR_OK;
}

int gmk::hooks::ray_index(int mode, int* previous, int* mismatches) {
    int& setting = gmk::ops::rayIndexMode();
    if (previous) *previous = setting;
    if (mismatches) *mismatches = gmk::ops::rayIndexMismatches();
    if (mode >= 0 && mode <= 2) setting = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    return GM_ERR_OK;
}

int gmk::hooks::ray_casts(GM_tag_t body, int n, const GM_vector_t* from, const GM_vector_t* along,
                                 int* by_index, int* by_scan, int* boxes_differ) {
    using namespace gmk;
    if (n < 0 || (n > 0 && (!from || !along || !by_index || !by_scan)) || !boxes_differ) return GM_ERR_bad_argument;
    return withTestRays(body, n, from, along,
                        [&](const TopoDS_Shape& shape, const gp_Pnt* points, const gp_Dir* dirs) {
                            ops::castTestRays(shape, n, points, dirs, by_index, by_scan, boxes_differ);
                        });
}

int gmk::hooks::ray_targets(int* fresh, int* shared) {
    if (!fresh || !shared) return GM_ERR_bad_argument;
    *fresh = gmk::ops::rayTargetsMade().fresh;
    *shared = gmk::ops::rayTargetsMade().shared;
    return GM_ERR_OK;
}

int gmk::hooks::ray_targets_derived(int* derived) {
    if (!derived) return GM_ERR_bad_argument;
    *derived = gmk::ops::rayTargetsMade().derived;
    return GM_ERR_OK;
}

int gmk::hooks::ray_face_boxes_derived(int* derived) {
    if (!derived) return GM_ERR_bad_argument;
    *derived = gmk::ops::loopsUnionsDerived();
    return GM_ERR_OK;
}

int gmk::hooks::ray_loop_crossings(long* gridded, long* scanned) {
    if (!gridded || !scanned) return GM_ERR_bad_argument;
    *gridded = gmk::ops::loopCrossings().gridded;
    *scanned = gmk::ops::loopCrossings().scanned;
    return GM_ERR_OK;
}

int gmk::hooks::ray_casts_reordered(GM_tag_t body, int n, const GM_vector_t* from, const GM_vector_t* along,
                                           int* by_index, int* by_scan, int* shared) {
    using namespace gmk;
    if (n < 0 || (n > 0 && (!from || !along || !by_index || !by_scan)) || !shared) return GM_ERR_bad_argument;
    return withTestRays(body, n, from, along,
                        [&](const TopoDS_Shape& shape, const gp_Pnt* points, const gp_Dir* dirs) {
                            ops::castReorderedTestRays(shape, n, points, dirs, by_index, by_scan, shared);
                        });
}
