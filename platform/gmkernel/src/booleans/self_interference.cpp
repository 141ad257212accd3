// The self-interference test of a new tool: faces of one shape that cross or
// touch each other anywhere but along the edges and vertices they share. The
// validity check does not look for this (a swept solid whose path crosses
// itself passes it), so the sweep, loft and blend operations ask this test of
// the tool they made before the tool meets the part.
//
// OCCT's self-interference checker (BOPAlgo_CheckerSI, the argument
// analyser's test) intersects every pair of sub-shapes that do not contain
// one another, and each face with itself. Two of its answers are no
// crossing, and are looked at again here before they count:
// - faces that meet tangentially across an edge they share (the columns of a
//   loft across a smooth section): the face-face intersection finds the
//   shared edge again, or, failing on the tangency, a section curve that
//   lies on neither face. A section edge counts only where it runs on both
//   faces and away from every edge and vertex they share.
// - a face intersected with itself: it finds its own seams and boundary (the
//   one face of a periodic loft along a closed guide). The face meets itself
//   only where a line or point of that intersection lies away from its edges.
// Every other interference (vertices, edges, faces touching or crossing,
// faces on one surface overlapping) counts as found, and so does a checker
// that fails.
//
// A free-form face that lies in a plane and whose parametrisation keeps its
// sense all over (a ruled strip between two lines of one plane, say) is put
// on that plane for the test. It cannot meet itself away from its boundary,
// which the validity check has looked at; the checker then passes it over
// when it intersects each face with itself, as it passes over every face on
// a plane, and intersects it with the other faces as a plane.
//
// The checker is not asked to intersect an edge with a face it meets at a
// vertex of its own. Such a pair always touches at that vertex, and where
// the two run on tangentially from it (a section edge of a smooth loft and
// the next column's face) the edge-face intersection can spend seconds
// finding the touch again. Nothing is lost: every edge of a tool bounds a
// face, an edge that crosses a face elsewhere takes the faces it bounds
// through that face too, and the face-face pairs are all still intersected.

#include <BOPAlgo_CheckerSI.hxx>
#include <BOPDS_Curve.hxx>
#include <BOPDS_DS.hxx>
#include <BOPDS_IteratorSI.hxx>
#include <BOPDS_Interf.hxx>
#include <BOPDS_MapOfPair.hxx>
#include <BOPDS_PaveBlock.hxx>
#include <BOPDS_Tools.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <IntTools_Curve.hxx>
#include <IntTools_FaceFace.hxx>
#include <IntTools_PntOn2Faces.hxx>
#include <IntTools_SequenceOfCurves.hxx>
#include <IntTools_SequenceOfPntOn2Faces.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>

#include <algorithm>
#include <map>
#include <vector>

#include "gmkernel/gm_face_delete.h"
#include "face_check.h"
#include "gmkernel/gm_ops.h"
#include "kcore.h"
#include "ops.h"
#include "ops_common.h"
#include "test_failures.h"

namespace {

// How far from the shared edges (and how near to both faces) a point of an
// intersection must lie to count, beyond the tolerances of the entities.
constexpr double kOffTheEdges = 1e-5;
// Points looked at inside each intersection curve.
constexpr int kSamples = 5;
// Points per direction at which a planar free-form face's parametrisation
// must keep its sense.
constexpr int kSenseSamples = 7;

// The bounding-box pairs of the checker without the edge-face pairs whose
// edge ends at a vertex of the face.
class PairsOffSharedVertices : public BOPDS_IteratorSI {
public:
    explicit PairsOffSharedVertices(const Handle(NCollection_BaseAllocator)& allocator)
        : BOPDS_IteratorSI(allocator) {}

protected:
    void Intersect(const Handle(IntTools_Context)& context, const Standard_Boolean checkObb,
                   const Standard_Real fuzzy) Standard_OVERRIDE {
        BOPDS_IteratorSI::Intersect(context, checkObb, fuzzy);
        BOPDS_VectorOfPair& edgeFace = myLists(BOPDS_Tools::TypeToInteger(TopAbs_EDGE, TopAbs_FACE));
        std::map<Standard_Integer, TopTools_IndexedMapOfShape> faceVertices;
        BOPDS_VectorOfPair kept;
        for (BOPDS_VectorOfPair::Iterator it(edgeFace); it.More(); it.Next()) {
            Standard_Integer e = 0, f = 0;
            it.Value().Indices(e, f);
            if (myDS->ShapeInfo(e).ShapeType() != TopAbs_EDGE) std::swap(e, f);
            auto [at, made] = faceVertices.try_emplace(f);
            if (made) TopExp::MapShapes(myDS->Shape(f), TopAbs_VERTEX, at->second);
            TopoDS_Vertex v1, v2;
            TopExp::Vertices(TopoDS::Edge(myDS->Shape(e)), v1, v2);
            const bool shares = (!v1.IsNull() && at->second.Contains(v1)) || (!v2.IsNull() && at->second.Contains(v2));
            if (!shares) kept.Append(it.Value());
        }
        edgeFace = kept;
    }
};

// OCCT's self-interference checker on those pairs.
class SelfInterferenceChecker : public BOPAlgo_CheckerSI {
protected:
    void Init(const Message_ProgressRange& range) Standard_OVERRIDE {
        BOPAlgo_CheckerSI::Init(range);
        if (HasErrors() || !myDS) return;
        PairsOffSharedVertices* pairs = new PairsOffSharedVertices(myAllocator);
        pairs->SetDS(myDS);
        pairs->SetRunParallel(myRunParallel);
        pairs->Prepare(myContext, myUseOBB, myFuzzyValue);
        pairs->UpdateByLevelOfCheck(myLevelOfCheck);
        delete myIterator;
        myIterator = pairs;
    }
};

double distanceTo(const gp_Pnt& p, const TopoDS_Shape& s) {
    if (s.IsNull()) return Precision::Infinite();
    BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(p).Vertex(), s);
    return d.IsDone() && d.NbSolution() > 0 ? d.Value() : Precision::Infinite();
}

std::vector<gp_Pnt> insideSamples(const Handle(Geom_Curve)& c, double t1, double t2) {
    std::vector<gp_Pnt> pts;
    for (int q = 1; q <= kSamples; ++q) pts.push_back(c->Value(t1 + (t2 - t1) * q / (kSamples + 1)));
    return pts;
}

// The edges and vertices two faces share, as one compound (null when none).
TopoDS_Shape sharedBoundary(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    TopoDS_Compound shared;
    BRep_Builder bb;
    bb.MakeCompound(shared);
    bool any = false;
    for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape ma, mb;
        TopExp::MapShapes(a, type, ma);
        TopExp::MapShapes(b, type, mb);
        for (int k = 1; k <= ma.Extent(); ++k)
            if (mb.Contains(ma(k))) {
                bb.Add(shared, ma(k));
                any = true;
            }
    }
    return any ? TopoDS_Shape(shared) : TopoDS_Shape();
}

// Whether two different faces cross: a section edge the checker found
// between them runs, at a sample point, on both faces and off their shared
// edges and vertices.
bool facesCross(BOPDS_DS& ds, int a, int b) {
    const BOPDS_InterfFF* found = nullptr;
    BOPDS_VectorOfInterfFF& ffs = ds.InterfFF();
    for (int i = 0; i < ffs.Length() && !found; ++i) {
        Standard_Integer i1 = 0, i2 = 0;
        ffs(i).Indices(i1, i2);
        if ((i1 == a && i2 == b) || (i1 == b && i2 == a)) found = &ffs(i);
    }
    if (!found || found->TangentFaces()) return true;  // faces on one surface overlap
    const TopoDS_Face& fa = TopoDS::Face(ds.Shape(a));
    const TopoDS_Face& fb = TopoDS::Face(ds.Shape(b));
    const TopoDS_Shape shared = sharedBoundary(fa, fb);
    const BOPDS_VectorOfCurve& curves = found->Curves();
    for (int j = 0; j < curves.Length(); ++j)
        for (const Handle(BOPDS_PaveBlock)& pb : curves(j).PaveBlocks()) {
            if (pb->Edge() < 0) return true;
            const TopoDS_Edge& e = TopoDS::Edge(ds.Shape(pb->Edge()));
            const double tol = kOffTheEdges + BRep_Tool::Tolerance(e);
            double t1 = 0, t2 = 0;
            const Handle(Geom_Curve) c = BRep_Tool::Curve(e, t1, t2);
            if (c.IsNull()) return true;
            for (const gp_Pnt& p : insideSamples(c, t1, t2))
                if (distanceTo(p, fa) <= tol + BRep_Tool::Tolerance(fa) &&
                    distanceTo(p, fb) <= tol + BRep_Tool::Tolerance(fb) && distanceTo(p, shared) > tol)
                    return true;
        }
    return false;
}

// Whether a face meets itself away from its own edges.
bool faceMeetsItself(const TopoDS_Face& f) {
    IntTools_FaceFace x;
    x.Perform(f, f);
    if (!x.IsDone()) return true;
    TopoDS_Compound edges;
    BRep_Builder bb;
    bb.MakeCompound(edges);
    TopTools_IndexedMapOfShape own;
    TopExp::MapShapes(f, TopAbs_EDGE, own);
    for (int k = 1; k <= own.Extent(); ++k) bb.Add(edges, own(k));
    const double tol = kOffTheEdges + BRep_Tool::Tolerance(f);
    const IntTools_SequenceOfCurves& lines = x.Lines();
    for (int k = 1; k <= lines.Length(); ++k) {
        Standard_Real t1 = 0, t2 = 0;
        gp_Pnt p1, p2;
        if (lines(k).Curve().IsNull() || !lines(k).Bounds(t1, t2, p1, p2)) return true;
        for (const gp_Pnt& p : insideSamples(lines(k).Curve(), t1, t2))
            if (distanceTo(p, edges) > tol) return true;
    }
    const IntTools_SequenceOfPntOn2Faces& points = x.Points();
    for (int k = 1; k <= points.Length(); ++k)
        if (distanceTo(points(k).P1().Pnt(), edges) > tol) return true;
    return false;
}

// The plane of a free-form face that lies in one, turned along the face's
// surface normal; false when the face is on an analytic surface, off a
// plane, or its parametrisation turns over somewhere (the surface normal
// changing its side of the plane).
bool planeOfFlatFace(const TopoDS_Face& face, gp_Pln* plane) {
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    if (surface.IsNull()) return false;
    switch (GeomAdaptor_Surface(surface).GetType()) {
    case GeomAbs_BezierSurface:
    case GeomAbs_BSplineSurface:
    case GeomAbs_SurfaceOfExtrusion:
    case GeomAbs_SurfaceOfRevolution:
    case GeomAbs_OffsetSurface:
    case GeomAbs_OtherSurface: break;
    default: return false;
    }
    const GeomLib_IsPlanarSurface planar(surface, std::max(BRep_Tool::Tolerance(face), Precision::Confusion()));
    if (!planar.IsPlanar()) return false;
    gp_Pln pln = planar.Plan();
    double u1 = 0, u2 = 0, v1 = 0, v2 = 0;
    BRepTools::UVBounds(face, u1, u2, v1, v2);
    double low = 0, high = 0;
    for (int i = 0; i < kSenseSamples; ++i)
        for (int j = 0; j < kSenseSamples; ++j) {
            gp_Pnt p;
            gp_Vec du, dv;
            surface->D1(u1 + (u2 - u1) * i / (kSenseSamples - 1), v1 + (v2 - v1) * j / (kSenseSamples - 1), p, du,
                        dv);
            const double d = du.Crossed(dv).Dot(gp_Vec(pln.Axis().Direction()));
            if (i == 0 && j == 0) low = high = d;
            low = std::min(low, d);
            high = std::max(high, d);
        }
    if (!(low > 0) && !(high < 0)) return false;  // turns over, or degenerates somewhere
    if (high < 0) pln = gp_Pln(pln.Location(), pln.Axis().Direction().Reversed());
    *plane = pln;
    return true;
}

// The shape with its flat free-form faces on their planes (the shape
// itself when it has none).
TopoDS_Shape flatFacesOnPlanes(const TopoDS_Shape& shape) {
    BRepTools_ReShape reshape;
    bool any = false;
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face& face = TopoDS::Face(x.Current());
        gp_Pln pln;
        if (!planeOfFlatFace(face, &pln)) continue;
        const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
        TopoDS_Face flat;
        BRep_Builder bb;
        bb.MakeFace(flat, new Geom_Plane(pln), BRep_Tool::Tolerance(forward));
        for (TopoDS_Iterator w(forward); w.More(); w.Next()) bb.Add(flat, w.Value());
        reshape.Replace(forward, flat);
        any = true;
    }
    return any ? reshape.Apply(shape) : shape;
}

}  // namespace

namespace gmk::ops {

bool oneFlatFace(const TopoDS_Shape& shape) {
    TopExp_Explorer x(shape, TopAbs_FACE);
    if (!x.More()) return false;
    const TopoDS_Face face = TopoDS::Face(x.Current());
    x.Next();
    if (x.More()) return false;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    if (surface.IsNull()) return false;
    if (GeomAdaptor_Surface(surface).GetType() == GeomAbs_Plane) return true;
    gp_Pln pln;
    try {
        return planeOfFlatFace(face, &pln);
    } catch (const Standard_Failure&) {
        return false;
    }
}

bool selfInterferes(const TopoDS_Shape& given) {
    if (given.IsNull()) return false;
    TopoDS_Shape shape;
    try {
        shape = flatFacesOnPlanes(given);
    } catch (const Standard_Failure&) {
        shape = given;
    }
    TopTools_ListOfShape args;
    args.Append(shape);
    SelfInterferenceChecker checker;
    checker.SetArguments(args);
    checker.SetNonDestructive(Standard_True);
    checker.SetRunParallel(Standard_False);
    try {
        checker.Perform();
        if (checker.HasErrors()) return true;  // a shape the test cannot take apart is not trusted
        BOPDS_DS& ds = *checker.PDS();
        for (BOPDS_MapIteratorOfMapOfPair it(ds.Interferences()); it.More(); it.Next()) {
            Standard_Integer a = 0, b = 0;
            it.Value().Indices(a, b);
            if (ds.IsNewShape(a) || ds.IsNewShape(b)) continue;
            const bool faces = ds.Shape(a).ShapeType() == TopAbs_FACE && ds.Shape(b).ShapeType() == TopAbs_FACE;
            if (!faces) return true;
            if (a == b ? faceMeetsItself(TopoDS::Face(ds.Shape(a))) : facesCross(ds, a, b)) return true;
        }
    } catch (const Standard_Failure&) {
        return true;
    }
    return false;
}

}  // namespace gmk::ops

extern "C" int GM_BODY_find_self_interference(GM_tag_t body, GM_logical_t* found) {
    GM_GUARD_BEGIN
    if (!found) return GM_ERR_bad_argument;
    *found = 0;
    TopoDS_Shape shape;
    if (int err = gmk::ops::bodyShape(body, shape)) return err;
    *found = gmk::ops::selfInterferes(shape) ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_FACE_check_pair(const GM_tag_t faces[2], const GM_FACE_check_o_t* options, int* n_faults,
                                  GM_check_fault_t** faults) {
    GM_GUARD_BEGIN
    if (n_faults) *n_faults = 0;
    if (faults) *faults = nullptr;
    int forced = 0;
    const bool due = gmk::failureDue("GM_FACE_check_pair", &forced);
    if (!faces) return GM_ERR_bad_argument;
    for (int k = 0; k < 2; ++k)
        if (int st = gmk::checkClass(faces[k], GM_CLASS_face)) return st;
    if (faces[0] == faces[1] || gmk::bodyOf(faces[0]) != gmk::bodyOf(faces[1])) return GM_ERR_bad_argument;
    const int most = options && options->max_faults > 0 ? options->max_faults : 5;
    std::vector<GM_check_fault_t> found;
    // a forced failure finds one fault on the first face, as a faulty pair
    // would
    if (due) {
        found.push_back(GM_check_fault_t{forced, faces[0]});
        if (n_faults) *n_faults = 1;
        return gmk::handOutVec(found, nullptr, faults);
    }
    for (int k = 0; k < 2 && static_cast<int>(found.size()) < most; ++k)
        if (int err = gmk::ops::faceCheckFaults(faces[k], most - static_cast<int>(found.size()), found)) return err;
    if (static_cast<int>(found.size()) < most) {
        TopoDS_Shape a, b;
        if (int err = gmk::shapeOf(faces[0], a)) return err;
        if (int err = gmk::shapeOf(faces[1], b)) return err;
        TopoDS_Compound pair;
        BRep_Builder bb;
        bb.MakeCompound(pair);
        bb.Add(pair, a);
        bb.Add(pair, b);
        if (gmk::ops::selfInterferes(pair)) found.push_back(GM_check_fault_t{GM_check_self_intersecting, faces[0]});
    }
    if (n_faults) *n_faults = static_cast<int>(found.size());
    return gmk::handOutVec(found, nullptr, faults);
    GM_GUARD_END
}
