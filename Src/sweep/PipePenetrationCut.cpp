// The pipe penetration cut: two pipes (tubes of two coaxial cylindrical
// faces and planar end faces) meeting at a point are mitred when both end
// there, or both cut by a sheet lofted between the intersections of their
// bores and of their outsides when one ends there and runs into the other.
// The new faces get bound names keyed by the other pipe and the cap of it
// they face.
#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/Frame.h"
#include "frame/PlatformPipe.h"
#include "loft/LoftKernelCall.h"
#include "loft/LoftQueries.h"
#include "loft/LoftWires.h"
#include "loft/WireCompat.h"
#include "sweep/PipePenetration.h"

using namespace tb::frame;

namespace sweep {
namespace {

constexpr double kParallel = 1e-11;          // 1 - |cos| below this: parallel
// The same bound as kParallel, written as a cosine: 1 - 1e-11, which is an angle of about 4.5e-6
// radians.
constexpr double kParallelPipes = 0.99999999999;
// Compared with differences of diameters in most places, but with differences of radii in
// GetCylindricalFaceByGeometry, where it therefore allows twice the difference in diameter.
constexpr double kDiameterTolerance = 1e-8;
constexpr double kPickTolerance = 1e-5;
constexpr double kIntersectTolerance = 1e-6;
// Serves two tests: the least length of a meeting curve worth keeping, and the least length of the
// vectors that span the bisecting plane.
constexpr double kShortCurve = 1e-5;
constexpr double kChainTolerance = 1e-5;
constexpr double kLoftTolerance = 1e-5;
constexpr double kBisectorSize = 1.0;
// The number of the debug flag that makes LoftPipeWires journal its input wires and its result.
constexpr int kJournalFlag = 17;

tagGVector Vec(const tagGUnitVector& u) { return McMakeVector(u.x, u.y, u.z); }
// A zero vector comes back unchanged instead of being divided by zero, so its dot product with
// anything is 0 and Parallel answers false for it.
tagGVector Unit(const tagGVector& v) {
    const double l = VectorLength(v);
    return l > 0 ? McMakeVector(v.x / l, v.y / l, v.z / l) : v;
}
// Opposite directions count as parallel because the cosine is taken without its sign. Two axes
// 1e-6 radians apart give 5e-13 and pass; 1e-5 radians apart they give 5e-11 and fail.
bool Parallel(const tagGVector& a, const tagGVector& b) {
    return 1.0 - std::fabs(DotProduct(Unit(a), Unit(b))) < kParallel;
}

// Reports the error and hands the same code back, so a caller can report and return in one
// statement.
int KernelFail(int err, const char* call, const char* function) {
    TB_KERNEL_REPORT(err, call, function);
    return err;
}

// The faces of a face or of every face of a body.
int FacesOf(int entity, std::vector<int>& faces) {
    faces.clear();
    if (IsEntityOfClass(entity, GM_CLASS_face)) {
        faces.push_back(entity);
        return GM_ERR_OK;
    }
    // Whatever is not a face is taken to be a body, so callers must pass one or the other.
    return pf::BodyAskFaces(entity, faces);
}

// A point inside the face and its oriented normal there.
int FacePointAndNormal(int face, tagGPosition* point, tagGUnitVector* normal) {
    double p[3];
    int err = pf::FaceMidPoint(face, p);
    if (err) return err;
    *point = McMakePosition(p[0], p[1], p[2]);
    return pf::FaceNormalAtPoint(face, *point, normal);
}

// The edges of a connected wire in chain order, each with whether it runs
// along the chain: from an end vertex of an open wire, else from its first
// edge. False when the wire branches.
bool ChainOrder(int wire, std::vector<int>& edges, std::vector<bool>& along) {
    edges.clear();
    along.clear();
    std::vector<int> all;
    if (pf::BodyAskEdges(wire, all) || all.empty()) return false;
    bool open = false;
    int end1 = 0, end2 = 0;
    pf::WireIsOpen(wire, &open, &end1, &end2);
    int edge = all.front(), vertex = 0;
    int ends[2] = {0, 0};
    if (open && end1) {
        std::vector<int> at;
        // An end of an open wire has exactly one edge; any other count means there is no simple
        // chain to follow from here.
        if (pf::VertexAskEdges(end1, at) || at.size() != 1) return false;
        edge = at[0];
        vertex = end1;
    } else {
        // A closed wire has no natural start, so the walk begins at the first vertex of the first
        // edge, and that edge always counts as running along the chain.
        if (pf::EdgeAskVertices(edge, ends)) return false;
        vertex = ends[0];
    }
    // The count limits the walk to one visit per edge, which also ends it on a closed wire when it
    // is back at its start.
    while (edge && edges.size() < all.size()) {
        if (pf::EdgeAskVertices(edge, ends)) return false;
        // An edge is forward when it starts at the vertex the walk has reached. An edge without
        // vertices has nothing to compare and counts as forward.
        const bool forward = ends[0] == vertex || !vertex;
        edges.push_back(edge);
        along.push_back(forward);
        vertex = forward ? ends[1] : ends[0];
        std::vector<int> at;
        // More than two edges at a vertex is a branch. Stopping here leaves edges uncollected
        // unless this was the last one, and the count at the end turns that into false.
        if (!vertex || pf::VertexAskEdges(vertex, at) || at.size() > 2) break;
        int next = 0;
        // Takes the neighbour not yet visited. At the closing vertex of a loop both edges are
        // already in the list, so next stays 0 and the walk ends.
        for (int e : at)
            if (e != edge && std::find(edges.begin(), edges.end(), e) == edges.end()) next = e;
        edge = next;
    }
    // Also false for a wire in several separate chains, since the walk never reaches the edges of
    // the others. JoinChain then leaves such a wire alone.
    return edges.size() == all.size();
}

// The meeting curve of two faces comes from the kernel in pieces; a wire of
// one chain of them becomes a wire of one edge on their joined B-curve, so
// the sheet lofted from it has one face. Other wires stay as they are.
int JoinChain(int* wire) {
    std::vector<int> edges;
    std::vector<bool> along;
    // A single edge needs no joining and an unordered wire cannot be joined; both count as success
    // with the wire untouched.
    if (!ChainOrder(*wire, edges, along) || edges.size() < 2) return GM_ERR_OK;
    std::vector<int> pieces;
    // The pieces are loose curves owned by this function, so they are dropped on failure and again
    // once they have been combined.
    const auto drop = [&] { pf::DeleteEntities(pieces); };
    const GM_CURVE_make_bcurve_o_t options{1, 0};
    for (size_t i = 0; i < edges.size(); ++i) {
        int curve = 0, bcurve = 0;
        GM_interval_t interval{};
        bool sense = true;
        GM_logical_t exact = 0;
        int err = pf::EdgeAskGeometry(edges[i], &curve, &interval, &sense);
        if (!err) err = pf::CurveMakeBCurve(curve, interval, options, kIntersectTolerance, &bcurve, &exact);
        // The curve runs along the chain when its sense in the edge and the edge's sense in the
        // chain agree. If both are false the two reversals cancel and nothing is turned; if just
        // one is false the piece is reversed so that all pieces join end to start.
        if (!err && sense != along[i]) {
            int reversed = 0;
            err = pf::CurveMakeReversed(bcurve, &reversed);
            pf::Delete(bcurve);
            bcurve = reversed;
        }
        if (err) {
            drop();
            return err;
        }
        pieces.push_back(bcurve);
    }
    int joined = 0;
    int err = pf::BCurveCombine(pieces, &joined);
    drop();
    if (err) return err;
    GM_interval_t interval{};
    int body = 0;
    // Until the wire body is made the joined curve belongs to nobody else, so a failure here has
    // to delete it.
    if ((err = pf::CurveAskInterval(joined, &interval)) || (err = pf::CurveMakeWireBody(joined, interval, &body))) {
        pf::Delete(joined);
        return err;
    }
    // The old wire goes only after its replacement exists. On any earlier failure the caller's
    // handle still names a live body, which CreateIntersectionWire relies on when it deletes it.
    pf::Delete(*wire);
    *wire = body;
    return GM_ERR_OK;
}

}  // namespace

int CylinderAxis(int face, tagGPosition* origin, tagGUnitVector* direction) {
    int surface = 0;
    int err = pf::FaceAskSurface(face, &surface);
    if (!err) err = pf::CylAsk(surface, origin, direction);
    return err;
}

// The output is written only on success, so a caller's starting value survives a failure.
int CylinderDiameter(int face, double* diameter) {
    int surface = 0;
    double radius = 0;
    int err = pf::FaceAskSurface(face, &surface);
    if (!err) err = pf::CylRadius(surface, &radius);
    if (!err) *diameter = 2 * radius;
    return err;
}

// A diameter that cannot be read makes the answer false. Diameters 20 and 20.000000001 differ by
// 1e-9 and count as equal.
bool HaveEqualDiameters(int faceA, int faceB) {
    double a = 0, b = 0;
    return CylinderDiameter(faceA, &a) == GM_ERR_OK && CylinderDiameter(faceB, &b) == GM_ERR_OK &&
           std::fabs(a - b) < kDiameterTolerance;
}

// Gives the normal of the face, not of its surface: the plane's normal is negated when the face is
// reversed on it. Callers depend on this sign to tell which way a pipe end looks. A face that is
// not planar gives GM_ERR_wrong_class.
int GetPlaneNormal(int face, tagGUnitVector* normal) {
    bool planar = false, reversed = false;
    pf::FacePlane plane;
    const int err = pf::FaceAskPlane(face, &planar, &plane, &reversed);
    if (err) return err;
    if (!planar) return GM_ERR_wrong_class;
    *normal = reversed ? NegateUnitVector(plane.normal) : plane.normal;
    return GM_ERR_OK;
}

// Picks the body from the point against the axis direction and keeps up to two cylindrical faces
// parallel to the axis, the nearer one as first. Faces not found are returned as 0 together with
// GM_ERR_OK, so success alone does not mean that a face was found.
int GetCylindricalAndEndPipeFaces(int body, const tagGVector& axis, int* first, int* second, int* endFace,
                                  bool wantEnd, const tagGPosition& point) {
    static const char* kFunction = "GetCylindricalAndEndPipeFaces";
    *first = *second = 0;
    if (endFace) *endFace = 0;
    pf::PickedTopols picked;
    if (int err = pf::BodyPickTopols(body, point, NegateVector(axis), kPickTolerance, &picked))
        return KernelFail(err, "GM_BODY_pick_topols", kFunction);
    int found[2] = {0, 0};
    double distance[2] = {0, 0};
    int n = 0;
    // Stops at the second match, so further parallel cylinders along the pick are not looked at.
    for (size_t i = 0; i < picked.faces.size() && n < 2; ++i) {
        int surface = 0;
        if (pf::FaceAskSurface(picked.faces[i], &surface) || !pf::IsOfClass(surface, GM_CLASS_cyl)) continue;
        tagGUnitVector direction{};
        if (pf::CylAsk(surface, nullptr, &direction) || !Parallel(Vec(direction), axis)) continue;
        found[n] = picked.faces[i];
        distance[n] = picked.distances[i];
        ++n;
    }
    // Puts the nearer face first. The test includes equality, so at equal distances the face
    // picked later becomes first.
    if (n == 2 && distance[1] <= distance[0]) {
        std::swap(found[0], found[1]);
    }
    *first = found[0];
    *second = found[1];
    // The end face: the entity the first pick lies on holds it beside the
    // cylindrical faces.
    if (!wantEnd || !endFace || picked.met.empty()) return GM_ERR_OK;
    std::vector<int> faces;
    if (int err = pf::AskTopolOfClass(picked.met.front(), GM_CLASS_face, faces))
        return KernelFail(err, "FuAskTopolOfClass", kFunction);
    faces.erase(std::remove_if(faces.begin(), faces.end(), [&](int f) { return f == *first || f == *second; }),
                faces.end());
    // Nothing but the pipe's own cylindrical faces here means the pipe has no end at the point,
    // which is a normal result and not an error.
    if (faces.empty()) return GM_ERR_OK;
    tagGUnitVector normal{};
    // Just the first remaining face is examined, and one that is not planar fails the whole call.
    if (int err = GetPlaneNormal(faces.front(), &normal)) return KernelFail(err, "GetPlaneNormal", kFunction);
    // Only a face square to the pipe counts as its end: its normal must be parallel to the axis. A
    // slanted planar face leaves endFace at 0, and the caller then treats the pipe as not ending
    // here.
    if (Parallel(Vec(normal), axis)) *endFace = faces.front();
    return GM_ERR_OK;
}

HRESULT ValidateInternalPenetrationCase(int first1, int second1, int end1, int first2, int second2, int end2,
                                        bool* sameSize) {
    *sameSize = false;
    double f1 = 0, s1 = 0, f2 = 0, s2 = 0;
    for (auto [face, d] : {std::pair{first1, &f1}, {second1, &s1}, {first2, &f2}, {second2, &s2}}) {
        if (int err = CylinderDiameter(face, d)) {
            KernelFail(err, "CylinderDiameter", "ValidateInternalPenetrationCase");
            return S_OK;
        }
    }
    // Both pairs must agree for the pipes to have the same size; equal first diameters with
    // different second ones go on to the width test.
    if (std::fabs(f1 - f2) < kDiameterTolerance && std::fabs(s1 - s2) < kDiameterTolerance) {
        *sameSize = true;
        return S_OK;
    }
    // The pipe that has an end face is the one that enters the other, and neither of its diameters
    // may exceed the other's. With end1 set, diameters 16 and 20 entering 20 and 24 pass, while 16
    // and 30 entering 20 and 24 are refused because 30 > 24.
    if ((end1 && (s1 > s2 || f1 > f2)) || (end2 && (s2 > s1 || f2 > f1))) {
        TB_REPORT(kPipeBranchTooWide, "the pipe that ends at the point is wider than the pipe it enters",
                  "ValidateInternalPenetrationCase");
        return kPipeBranchTooWide;
    }
    return S_OK;
}

// On success the caller owns the sheet body behind the returned face and has to delete it.
int CreateBisectorFace(int endFace1, int endFace2, const tagGPosition& point, int* face) {
    static const char* kFunction = "CreateBisectorFace";
    *face = 0;
    tagGUnitVector n1{}, n2{};
    if (int err = GetPlaneNormal(endFace1, &n1)) return KernelFail(err, "GetPlaneNormal", kFunction);
    if (int err = GetPlaneNormal(endFace2, &n2)) return KernelFail(err, "GetPlaneNormal", kFunction);
    const tagGVector sum = VectorSum(Vec(n1), Vec(n2));
    // The plane holds the sum of the end normals and the perpendicular to both pipes. For normals
    // (1,0,0) and (0,1,0) the sum is (1,1,0), the cross product (0,0,1), and the plane's normal
    // (1,-1,0): the plane x = y, which meets both pipes at 45 degrees.
    const tagGVector normal = CrossProduct(sum, CrossProduct(Vec(n1), Vec(n2)));
    // Opposite end normals make the sum vanish and equal ones make the cross product vanish.
    // Neither case fixes a plane, so both are refused.
    if (VectorLength(sum) < kShortCurve || VectorLength(normal) < kShortCurve)
        return KernelFail(GM_ERR_bad_argument, "end faces without a bisecting plane", kFunction);
    int sheet = 0;
    if (int err = pf::BodyCreateSheetRectangle(kBisectorSize, kBisectorSize, point, UnitVectorFromVector(normal),
                                               UnitVectorFromVector(sum), &sheet))
        return KernelFail(err, "GM_BODY_create_sheet_rectangle", kFunction);
    // Until the face is handed out the sheet is still owned here, so it is deleted on failure.
    if (int err = pf::BodyAskFirstFace(sheet, face)) {
        pf::Delete(sheet);
        return KernelFail(err, "GM_BODY_ask_first_face", kFunction);
    }
    return GM_ERR_OK;
}

// Takes faces or bodies on either side and returns a new wire that the caller must delete. The
// order of the two entities matters, because it decides which way the wire runs. With a point,
// only the chain nearest to it is kept.
HRESULT CreateIntersectionWire(int entityA, int entityB, int* wire, const tagGPosition* point) {
    static const char* kFunction = "CreateIntersectionWire";
    *wire = 0;
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    const bool twoFaces = IsEntityOfClass(entityA, GM_CLASS_face) && IsEntityOfClass(entityB, GM_CLASS_face);
    std::vector<int> facesA, facesB;
    if (FacesOf(entityA, facesA) || FacesOf(entityB, facesB)) {
        TB_REPORT(E_FAIL, "the faces to intersect cannot be listed", kFunction);
        return E_FAIL;
    }
    for (int fa : facesA)
        for (int fb : facesB) {
            std::vector<pf::BoundedCurve> found;
            const int err = pf::FaceIntersectFace(fa, fb, found);
            // Two given faces must meet, so a miss fails at once, without a report unless the
            // kernel gave an error. Between bodies most face pairs may well miss each other, and
            // those are passed over below.
            if (twoFaces && (err || found.empty())) {
                if (err) TB_KERNEL_REPORT(err, "GM_FACE_intersect_face", kFunction);
                return E_FAIL;
            }
            if (err) continue;
            for (const pf::BoundedCurve& c : found) {
                double length = 0;
                // Drops slivers where faces barely touch, and curves whose length cannot be
                // measured; they would give the wire tiny edges.
                if (pf::CurveFindLength(c.curve, c.bounds.value[0], c.bounds.value[1], &length) == GM_ERR_OK &&
                    length > kShortCurve) {
                    curves.push_back(c.curve);
                    intervals.push_back(c.bounds);
                }
            }
        }
    if (curves.size() != intervals.size()) {
        TB_KERNEL_REPORT(kPipeStepFailed, "curves and intervals differ", kFunction);
        return E_FAIL;
    }
    if (curves.empty()) return E_FAIL;
    GM_CURVE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.tolerance = kChainTolerance;
    // The curves may form several separate chains. They stay together in this one body unless a
    // point is given to choose between them.
    options.allow_disjoint = 1;
    options.check = 1;
    options.want_edges = 1;
    int body = 0;
    std::vector<int> edges;
    if (int err = pf::CurvesMakeWireBody(curves, intervals, options, &body); err || !body ||
        pf::BodyAskEdges(body, edges) || edges.empty()) {
        if (err) TB_KERNEL_REPORT(err, "FuCurveMakeWireBody", kFunction);
        if (body) pf::Delete(body);
        return E_FAIL;
    }
    if (point) {
        int closest = 0;
        // GetClosestBody hands back either the body it was given or a new wire, and never deletes
        // its input. The comparison below keeps the same body from being deleted and then used.
        if (int err = GetClosestBody(*point, body, &closest)) {
            pf::Delete(body);
            TB_KERNEL_REPORT(err, "GetClosestBody", kFunction);
            return E_FAIL;
        }
        if (closest != body) pf::Delete(body);
        body = closest;
    }
    // Must come before the wire is oriented: joining replaces the body, so edge directions and
    // vertex marks set earlier would be lost with the old one.
    if (int err = JoinChain(&body)) {
        pf::Delete(body);
        TB_KERNEL_REPORT(err, "the pieces of the meeting curve cannot be joined", kFunction);
        return E_FAIL;
    }
    // The faces the wire lies on: for bodies, the faces of each side nearest it.
    int faceA = entityA, faceB = entityB;
    if (!twoFaces) {
        int edge = 0;
        pf::BodyAskFirstEdge(body, &edge);
        double mid[3];
        // If no midpoint is found, a side given as a body stays a body, and OrientIntersectionWire
        // then rejects it because it is not a face.
        if (edge && pf::EdgeMidPoint(edge, mid) == GM_ERR_OK) {
            const tagGPosition m = McMakePosition(mid[0], mid[1], mid[2]);
            bool found = false;
            // A side given as a face has just that face in its list, so the search returns it
            // again.
            pf::TopolRangeArrayVector(facesA, m, &found, &faceA);
            pf::TopolRangeArrayVector(facesB, m, &found, &faceB);
        }
    }
    if (int err = OrientIntersectionWire(faceA, body, faceB)) {
        pf::Delete(body);
        TB_KERNEL_REPORT(err, "OrientIntersectionWire", kFunction);
        return E_FAIL;
    }
    *wire = body;
    return S_OK;
}

// Turns the wire so that it runs along the cross product of the normals of faceA and faceB.
// Swapping the two faces reverses the result, so wires that are to be lofted together need the
// same order.
int OrientIntersectionWire(int faceA, int wire, int faceB) {
    static const char* kFunction = "OrientIntersectionWire";
    if (!IsEntityOfClass(faceA, GM_CLASS_face) || !IsEntityOfClass(faceB, GM_CLASS_face))
        return KernelFail(kPipeFaceMissing, "a face of the intersection is missing", kFunction);
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(wire, edges)) return KernelFail(err, "GM_BODY_ask_edges", kFunction);
    if (edges.empty()) return KernelFail(kPipeStepFailed, "the wire has no edge", kFunction);
    const int edge = edges.front();
    double mid[3];
    if (int err = pf::EdgeMidPoint(edge, mid)) return KernelFail(err, "FuEdgeMidPoint", kFunction);
    const tagGPosition m = McMakePosition(mid[0], mid[1], mid[2]);
    int curve = 0;
    bool sense = true;
    tagGVector tangent{};
    tagGUnitVector na{}, nb{};
    int err = pf::EdgeAskOrientedCurve(edge, &curve, &sense);
    if (!err) err = pf::CurveTangentAt(curve, m, &tangent);
    if (!err) err = pf::FaceNormalAtPoint(faceA, m, &na);
    if (!err) err = pf::FaceNormalAtPoint(faceB, m, &nb);
    if (err) return KernelFail(err, "FuEdgeTangentAtPoint, FuFaceNormalAtPoint", kFunction);
    // The tangent is that of the curve; it is negated when the edge runs against its curve, so
    // that the test below concerns the edge.
    if (!sense) tangent = NegateVector(tangent);
    // With normals (0,0,1) and (1,0,0) the wanted direction is (0,1,0); a tangent of (0,-1,0)
    // gives -1 and the edge is reversed. Negating both normals leaves the product unchanged, so
    // two bore faces and two outside faces give the same sense.
    if (DotProduct(tangent, CrossProduct(Vec(na), Vec(nb))) < 0) {
        if ((err = pf::EdgeReverse(edge))) return KernelFail(err, "GM_EDGE_reverse", kFunction);
    }
    // Only the first edge was tested, so the rest of the wire has to be made to follow it.
    if ((err = pf::EdgePropagateOrientation(edge))) return KernelFail(err, "GM_EDGE_propagate_orientation", kFunction);
    bool open = false;
    int end1 = 0, end2 = 0;
    if (pf::WireIsOpen(wire, &open, &end1, &end2) == GM_ERR_OK && open) {
        // The end vertex the wire starts from keeps a KEEP mark.
        for (int v : {end1, end2}) {
            std::vector<int> at;
            std::vector<bool> senses;
            // A true sense means the vertex's one edge leaves it. In an evenly directed open wire
            // this holds at one end and not at the other, so one vertex gets the mark.
            if (v && pf::VertexAskOrientedEdges(v, at, senses) == GM_ERR_OK && at.size() == 1 && senses[0]) {
                int attrib = 0;
                pf::MarkEntity(v, pf::GetAttdef(pf::Attdef::Keep), &attrib);
            }
        }
    }
    return GM_ERR_OK;
}

// Splits the edges into chains, builds a wire from each and keeps the one nearest to the point.
// The result is either the input body or a new wire owned by the caller; the input itself is left
// for the caller to delete.
int GetClosestBody(const tagGPosition& point, int body, int* closest) {
    static const char* kFunction = "GetClosestBody";
    *closest = 0;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(body, edges)) return KernelFail(err, "GM_BODY_ask_edges", kFunction);
    TAG_LIST remaining;
    for (int e : edges) remaining.Add(e);
    std::vector<int> wires;
    while (remaining.ValidCount() > 0) {
        TAG_LIST chain;
        // Stopping when no chain comes out keeps the loop from running forever on edges that
        // cannot be chained.
        if (pf::ExtractEdgeChain(&remaining, &chain, 0, kChainTolerance) <= 0) break;
        int wire = 0;
        if (FAILED(QXMakeWireFromEdges(&chain, nullptr, 0, &wire, false, false, false, nullptr, nullptr, false,
                                       false)) ||
            !wire) {
            pf::DeleteEntities(wires);
            return KernelFail(kPipeStepFailed, "QXMakeWireFromEdges", kFunction);
        }
        wires.push_back(wire);
    }
    if (wires.empty()) return KernelFail(kPipeStepFailed, "no edge chain", kFunction);
    if (wires.size() == 1) {
        // One chain: the wire itself is the nearest piece.
        pf::Delete(wires.front());
        *closest = body;
        return GM_ERR_OK;
    }
    bool found = false;
    int nearest = 0;
    const int err = pf::TopolRangeArrayVector(wires, point, &found, &nearest);
    // The candidates are owned here, so all but the chosen one are deleted, before the error test
    // so that a failed search leaves none behind. After a failure nearest is deleted below if it
    // was set.
    for (int w : wires)
        if (w != nearest) pf::Delete(w);
    if (err || !found) {
        if (nearest) pf::Delete(nearest);
        return KernelFail(err ? err : kPipeNoRange, "GM_TOPOL_range_array_vector", kFunction);
    }
    *closest = nearest;
    return GM_ERR_OK;
}

int FindClosestVertex(const std::vector<int>& vertices, int vertex, int* closest) {
    *closest = 0;
    tagGPosition p{};
    if (int err = pf::VertexPosition(vertex, &p)) return KernelFail(err, "GM_VERTEX_ask_point", "FindClosestVertex");
    bool found = false;
    const int err = pf::TopolRangeArrayVector(vertices, p, &found, closest);
    if (err) return KernelFail(err, "GM_TOPOL_range_array", "FindClosestVertex");
    if (!found || !*closest) return KernelFail(kPipeNoRange, "GM_TOPOL_range_array", "FindClosestVertex");
    return GM_ERR_OK;
}

// Gives one vertex on each entity where the two come closest. A wire gets a vertex imprinted if
// needed, which changes it; an entity that is already a vertex is used as it is.
int ImprintPointAtMinimumDistance(int entityA, int entityB, int match[2]) {
    static const char* kFunction = "ImprintPointAtMinimumDistance";
    bool found = false;
    double distance = 0;
    tagGPosition nearest{};
    int topology = 0;
    if (int err = pf::TopolRange(entityA, entityB, &found, &distance, &nearest, &topology))
        return KernelFail(err, "GM_TOPOL_range", kFunction);
    if (!found) return KernelFail(kPipeNoRange, "GM_TOPOL_range", kFunction);
    // The nearest point on each side: A's from A to B, B's from B to A.
    tagGPosition onB{};
    if (int err = pf::TopolRange(entityB, entityA, &found, &distance, &onB, &topology))
        return KernelFail(err, "GM_TOPOL_range", kFunction);
    if (!found) return KernelFail(kPipeNoRange, "GM_TOPOL_range", kFunction);
    const int entities[2] = {entityA, entityB};
    const tagGPosition points[2] = {nearest, onB};
    for (int i = 0; i < 2; ++i) {
        if (IsEntityOfClass(entities[i], GM_CLASS_vertex)) {
            match[i] = entities[i];
            continue;
        }
        bool had = false;
        // Set afresh for each side, because it is passed by address and the first call might
        // change it.
        double tolerance = kPickTolerance;
        if (GetOrImprintVertexOnBody(entities[i], points[i], &match[i], true, &had, &tolerance) || !match[i])
            return KernelFail(kPipeNoRange, "GetOrImprintVertexOnBody", kFunction);
    }
    return GM_ERR_OK;
}

// Prepares two wires for LoftPipeWires: both end up with matching edges and a pair of start
// vertices, match[0] on wire1 and match[1] on wire2. It may split or reverse edges of both wires
// in place.
int AlignWiresForLoft(int wire1, int wire2, int match[2]) {
    static const char* kFunction = "AlignWiresForLoft";
    match[0] = match[1] = 0;
    bool open1 = false, open2 = false;
    int a = 0, b = 0;
    // Only the open flags matter here; the end vertices are overwritten and not used. An open wire
    // cannot be paired with a closed one.
    if (pf::WireIsOpen(wire1, &open1, &a, &b) || pf::WireIsOpen(wire2, &open2, &a, &b) || open1 != open2)
        return KernelFail(kPipeWiresDiffer, "the wires are not both open or both closed", kFunction);
    std::vector<int> v1, v2;
    if (pf::BodyAskVertices(wire1, v1) || pf::BodyAskVertices(wire2, v2))
        return KernelFail(kPipeStepFailed, "GM_BODY_ask_vertices", kFunction);
    // Two closed curves without vertices have no natural start, so each gets one at the place
    // where they come closest.
    if (v1.empty() && v2.empty()) {
        if (int err = ImprintPointAtMinimumDistance(wire1, wire2, match)) return err;
    } else if (v1.size() == v2.size()) {
        // Equal vertex counts need no splitting. The nearest partner is chosen so that the loft
        // does not start twisted.
        match[0] = v1.front();
        if (int err = FindClosestVertex(v2, match[0], &match[1])) return err;
    } else {
        // The wire with fewer vertices gives the starting vertex and the other its nearest one. If
        // wire1 has none and wire2 has two, a vertex is imprinted on wire1 closest to the first of
        // wire2, and that vertex of wire2 becomes match[1] unchanged.
        if (v1.size() < v2.size()) {
            if (!v1.empty()) {
                match[0] = v1.front();
                if (int err = FindClosestVertex(v2, match[0], &match[1])) return err;
            } else if (int err = ImprintPointAtMinimumDistance(wire1, v2.front(), match)) {
                return err;
            }
        } else {
            if (!v2.empty()) {
                match[1] = v2.front();
                if (int err = FindClosestVertex(v1, match[1], &match[0])) return err;
            } else if (int err = ImprintPointAtMinimumDistance(v1.front(), wire2, match)) {
                return err;
            }
        }
        // Both wires split alike, then the match vertices found again.
        std::vector<int> e1, e2;
        // Read after any imprinting, since a new vertex can change the edges.
        if (pf::BodyAskEdges(wire1, e1) || pf::BodyAskEdges(wire2, e2))
            return KernelFail(kPipeStepFailed, "GM_BODY_ask_edges", kFunction);
        std::vector<QX_PROFILE_CVS> records(2);
        records[0] = QX_PROFILE_CVS{static_cast<int>(e1.size()), e1.data(), 1, 0, 0, 0};
        records[1] = QX_PROFILE_CVS{static_cast<int>(e2.size()), e2.data(), 1, 0, 0, 0};
        std::vector<int> own1(e1), own2(e2);
        // The records point into these copies, so the two vectors must outlive the call that uses
        // the records.
        records[0].curves = own1.data();
        records[1].curves = own2.data();
        if (FAILED(JMMakeWiresCompatibleBothWays(2, records.data(), 0)))
            return KernelFail(kPipeWiresDiffer, "JMMakeWiresCompatibleBothWays", kFunction);
        // The splitting may have changed the vertices, so they are listed again before the matches
        // are checked against them.
        if (pf::BodyAskVertices(wire1, v1) || pf::BodyAskVertices(wire2, v2))
            return KernelFail(kPipeStepFailed, "GM_BODY_ask_vertices", kFunction);
        // A match vertex that no longer belongs to its wire is replaced by the vertex nearest to
        // its partner. The second test then uses match[0] as it stands after this one.
        if (std::find(v1.begin(), v1.end(), match[0]) == v1.end() && match[1])
            if (int err = FindClosestVertex(v1, match[1], &match[0])) return err;
        if (std::find(v2.begin(), v2.end(), match[1]) == v2.end() && match[0])
            if (int err = FindClosestVertex(v2, match[0], &match[1])) return err;
    }
    // The wires were found to be both open or both closed, so one flag speaks for both. Closed
    // wires are not turned here and keep the direction from OrientIntersectionWire.
    if (open1) {
        // Each open wire runs away from its match vertex.
        for (int i = 0; i < 2; ++i) {
            std::vector<int> at;
            std::vector<bool> senses;
            if (pf::VertexAskOrientedEdges(match[i], at, senses)) continue;
            // A false sense means the single edge arrives at the match vertex, so the wire is
            // turned round. Where two edges meet at the vertex nothing is changed.
            if (at.size() == 1 && !senses[0]) {
                if (int err = pf::EdgeReverse(at[0])) return KernelFail(err, "GM_EDGE_reverse", kFunction);
                if (int err = pf::EdgePropagateOrientation(at[0]))
                    return KernelFail(err, "GM_EDGE_propagate_orientation", kFunction);
            }
        }
    }
    return GM_ERR_OK;
}

// Expects wires already prepared by AlignWiresForLoft. On success the caller owns the new sheet
// body; on failure *body is 0 and nothing is left over.
int LoftPipeWires(int wire1, int wire2, const int match[2], int* body) {
    static const char* kFunction = "LoftPipeWires";
    *body = 0;
    std::vector<int> e1, e2;
    // The wires are lofted edge against edge, so the counts have to agree before the kernel is
    // called.
    if (pf::BodyAskEdges(wire1, e1) || pf::BodyAskEdges(wire2, e2) || e1.size() != e2.size())
        return KernelFail(kPipeEdgeCountsDiffer, "the wires have different numbers of edges", kFunction);
    GM_BODY_make_lofted_body_o_t options{};
    options.o_t_version = 15;
    // The sheet spans from the first wire to the second and does not close back on itself.
    options.periodic = GM_LOFT_periodic_no;
    options.start.clamp = options.end.clamp = GM_LOFT_clamp_default;
    options.start.derivative = options.end.derivative = GM_LOFT_derivative_none;
    options.guide_method = GM_LOFT_guide_method;
    options.surface_kind = GM_LOFT_surface_default;
    options.tolerance = kLoftTolerance;
    options.version_token_1 = loft::kLoftVersionTokenNew;
    options.version_token_2 = loft::kLoftSecondTokenOld;
    options.update = GM_LOFT_update_default;
    const int wires[2] = {wire1, wire2};
    if (pf::DebugFlag(kJournalFlag)) pf::JournalWireInputs({wire1, wire2}, "pipe_loft");
    GM_BODY_make_lofted_body_r_t result{};
    const int err = pf::BodyMakeLofted(2, wires, match, options, &result);
    if (pf::DebugFlag(kJournalFlag)) pf::JournalLoftResult(err, &result, "pipe_loft");
    // The status and body are copied out before the result is freed and must not be read from it
    // afterwards.
    const int status = result.status;
    const int made = result.body;
    pf::LoftedBodyResultFree(&result);
    // Any kind of failure becomes kPipeLoftFailed, and a body that came with a bad status is
    // deleted.
    if (err || status != GM_LOFT_ok || !made) {
        if (made) pf::Delete(made);
        return KernelFail(kPipeLoftFailed, "FuBodyMakeLofted", kFunction);
    }
    pf::DebugCheckBody(made, "pipe_loft");
    *body = made;
    return GM_ERR_OK;
}

// Fills the key with a zero byte, the low 32 bits of the id with the lowest byte first, and the
// side code. Id 0x00012345 gives the bytes 0, 45, 23, 01, 00 in hex, then the code. The fixed byte
// order keeps the key the same on any machine.
void PenetrationNameKey(unsigned long keyId, int sideCode, unsigned char key[kPipeKeyLength]) {
    const uint32_t id = static_cast<uint32_t>(keyId);
    key[0] = 0;
    for (int i = 0; i < 4; ++i) key[1 + i] = static_cast<unsigned char>((id >> (8 * i)) & 0xff);
    key[5] = static_cast<unsigned char>(sideCode);
}

// The name is bound in the domain and feature of the pipe being cut, while keyId identifies the
// other pipe; mixing the two up would name the face after its own pipe.
HRESULT CreatePenetrationFaceMonikerAttribute(int face, unsigned long keyId, int sideCode, IUnknown* domain,
                                              unsigned long featureId) {
    unsigned char key[kPipeKeyLength];
    PenetrationNameKey(keyId, sideCode, key);
    const HRESULT hr = pf::CreateBoundName(domain, face, kPipeBindFunction, GUID_NULL, static_cast<int>(featureId),
                                           kPipeKeyLength, key, 1, 0);
    if (FAILED(hr)) TB_REPORT(hr, "NmCreateBoundName", "CreatePenetrationFaceMonikerAttribute");
    return hr;
}

HRESULT GetPipeTopAndBottomFaces(unsigned long featureIdB, int otherBody, int* top, int* bottom, bool byNames,
                                 IUnknown* domainB) {
    static const char* kFunction = "GetPipeTopAndBottomFaces";
    *top = *bottom = 0;
    std::vector<int> tops, bottoms;
    HRESULT hr = S_OK;
    if (byNames) {
        hr = pf::FindNamedCapFaces(otherBody, domainB, tops, bottoms);
    } else {
        // The feature itself is not used: it is looked up to make sure the id exists in the
        // domain, and its reference is released at once.
        IUnknown* feature = nullptr;
        hr = pf::FeatureOfId(domainB, static_cast<int>(featureIdB), &feature);
        if (SUCCEEDED(hr)) {
            feature->Release();
            hr = pf::FindCapFacesOfFeature(static_cast<int>(featureIdB), otherBody, domainB, tops, bottoms);
        }
    }
    if (FAILED(hr)) {
        TB_REPORT(hr, "the cap faces of the other pipe cannot be found", kFunction);
        return hr;
    }
    // A cap that is not found stays 0 with S_OK, so the caller has to test both. Where a pipe has
    // several caps of a kind, the first stands for them.
    if (!tops.empty()) *top = tops.front();
    if (!bottoms.empty()) *bottom = bottoms.front();
    return S_OK;
}

HRESULT MonikerizePenetrationSheet(int sheet, IUnknown* domainA, unsigned long featureIdA, int otherBody,
                                   IUnknown* domainB, bool useGivenKey, unsigned long givenKey,
                                   unsigned long featureIdB, bool byNames) {
    static const char* kFunction = "MonikerizePenetrationSheet";
    const unsigned long keyId = useGivenKey ? givenKey : featureIdB;
    std::vector<int> faces;
    if (pf::BodyAskFaces(sheet, faces)) {
        TB_REPORT(E_FAIL, "GM_BODY_ask_faces", kFunction);
        return E_FAIL;
    }
    // A single face runs all the way round and has no sister to be told from, so no caps are
    // looked up.
    if (faces.size() == 1) return CreatePenetrationFaceMonikerAttribute(faces[0], keyId, kSideUndecided, domainA, featureIdA);
    if (faces.size() != 2) {
        TB_REPORT(E_UNEXPECTED, "the penetration sheet has neither one nor two faces", kFunction);
        return E_UNEXPECTED;
    }
    int codes[2] = {kSideUndecided, kSideUndecided};
    int top = 0, bottom = 0;
    if (HRESULT hr = GetPipeTopAndBottomFaces(featureIdB, otherBody, &top, &bottom, byNames, domainB); FAILED(hr))
        return hr;
    if (top && bottom) {
        tagGPosition p[4];
        tagGUnitVector n[4];
        // The index order is used below: 0 and 1 are the sheet's faces, 2 is the top cap and 3 the
        // bottom cap.
        const int of[4] = {faces[0], faces[1], top, bottom};
        for (int i = 0; i < 4; ++i)
            if (FacePointAndNormal(of[i], &p[i], &n[i])) {
                TB_REPORT(E_FAIL, "FsAskFacePointAndNormal", kFunction);
                return E_FAIL;
            }
        // True when the two normals are less than 90 degrees apart.
        const auto faces_ = [&](int sheetFace, int cap) { return DotProduct(Vec(n[sheetFace]), Vec(n[cap])) > 0; };
        // Both faces must agree before a side is given. With caps (0,0,1) and (0,0,-1), sheet
        // normals (0.6,0,0.8) and (0.6,0,-0.8) give 0.8 for each pair, so the first face is top
        // and the second bottom. If neither pairing fits, both stay undecided.
        if (faces_(0, 2) && faces_(1, 3)) {
            codes[0] = kSideTop;
            codes[1] = kSideBottom;
        } else if (faces_(1, 2) && faces_(0, 3)) {
            codes[0] = kSideBottom;
            codes[1] = kSideTop;
        }
    }
    for (int i = 0; i < 2; ++i)
        if (HRESULT hr = CreatePenetrationFaceMonikerAttribute(faces[i], keyId, codes[i], domainA, featureIdA);
            FAILED(hr))
            return hr;
    return S_OK;
}

// Cuts the target with the sheet, or with cut false only orients the sheet. The side is chosen
// against a reference direction, the end face's normal if one is given and otherwise the direction
// passed in, so the sheet's own orientation does not affect which material stays.
int PerformBoolean(int target, int sheet, bool flipSide, bool cut, int endFace, const tagGUnitVector* direction) {
    static const char* kFunction = "PerformBoolean";
    tagGVector reference{};
    if (endFace) {
        tagGUnitVector n{};
        if (int err = GetPlaneNormal(endFace, &n)) return KernelFail(err, "GetPlaneNormal", kFunction);
        reference = Vec(n);
    } else if (direction) {
        reference = Vec(*direction);
    } else {
        return KernelFail(kPipeStepFailed, "no reference direction", kFunction);
    }
    int edge = 0, face = 0;
    double mid[3];
    tagGUnitVector normal{};
    int err = pf::BodyAskFirstEdge(sheet, &edge);
    if (!err) err = pf::BodyAskFirstFace(sheet, &face);
    if (!err) err = pf::EdgeMidPoint(edge, mid);
    if (!err) err = pf::FaceNormalAtPoint(face, McMakePosition(mid[0], mid[1], mid[2]), &normal);
    if (err) return KernelFail(err, "the sheet's normal", kFunction);
    const double dot = DotProduct(Vec(normal), reference);
    // Without flipSide the material against the reference stays, with it the material on the
    // reference's side. A dot product of 0.7 without flipSide keeps the back of the sheet; the
    // same sheet turned over gives -0.7 and keeps the front, which is the same material.
    const bool reverse = flipSide ? dot > 0 : dot <= 0;
    int partition = 0;
    // The sheet has to be in the target's partition before the two can be combined.
    if ((err = pf::AskPartition(target, &partition)) || (err = pf::BodyChangePartition(sheet, partition)))
        return KernelFail(err, "GM_BODY_change_partition", kFunction);
    // The target is untouched in this case and the sheet remains the caller's.
    if (!cut) {
        if (reverse && (err = pf::BodyReverseOrientation(sheet)))
            return KernelFail(err, "GM_BODY_reverse_orientation", kFunction);
        return GM_ERR_OK;
    }
    const GM_boolean_o10_t options = pf::BodyBooleanOptions(
        GM_boolean_subtract, reverse ? GM_boolean_keep_front : GM_boolean_keep_back, false, true, false);
    int tools[1] = {sheet};
    std::vector<int> results;
    tb::frame::DeclareReach(target);  // a cut keeps to the target's box
    err = pf::BodyBoolean(target, 1, tools, options, results);
    if (err) {
        KernelFail(err, "FuBodyBoolean2", kFunction);
        return kPipeBooleanFailed;
    }
    // More than one result means the sheet split the pipe into pieces, and none means nothing was
    // left; neither is accepted as a cut.
    if (results.size() != 1)
        return KernelFail(kPipeBooleanFailed, "the cut does not leave one body", kFunction);
    return GM_ERR_OK;
}

// Finds one face for each of up to two distinct radii. A body without cylinders gives 0 for both
// with GM_ERR_OK, a single radius gives the same face twice, and a third radius is an error.
int GetCylindricalFaceByGeometry(int body, int* smaller, int* larger) {
    *smaller = *larger = 0;
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces))
        return KernelFail(err, "GM_BODY_ask_faces", "GetCylindricalFaceByGeometry");
    double radius[2] = {0, 0};
    int face[2] = {0, 0};
    int n = 0;
    for (int f : faces) {
        double d = 0;
        int surface = 0;
        if (pf::FaceAskSurface(f, &surface) || !pf::IsOfClass(surface, GM_CLASS_cyl) || CylinderDiameter(f, &d))
            continue;
        const double r = d / 2;
        // Another face of a radius already found is skipped, so the first one listed represents
        // it. Radii 12, 10, 12 leave two entries, with the face of radius 10 returned as the
        // smaller.
        if (n > 0 && std::fabs(r - radius[0]) < kDiameterTolerance) continue;
        if (n > 1 && std::fabs(r - radius[1]) < kDiameterTolerance) continue;
        if (n == 2) return KernelFail(kPipeStepFailed, "a third radius", "GetCylindricalFaceByGeometry");
        radius[n] = r;
        face[n] = f;
        ++n;
    }
    if (n == 0) return GM_ERR_OK;
    if (n == 1) {
        *smaller = *larger = face[0];
        return GM_ERR_OK;
    }
    const bool firstSmaller = radius[0] < radius[1];
    *smaller = firstSmaller ? face[0] : face[1];
    *larger = firstSmaller ? face[1] : face[0];
    return GM_ERR_OK;
}

// Takes the axis from the cylindrical face whose box fills the largest share of the body's box, so
// small cylinders such as holes do not decide it. On failure *axis is left unwritten.
HRESULT GetPipeBodyAxis(int body, tagGVector* axis) {
    static const char* kFunction = "GetPipeBodyAxis";
    tagGPosition lo{}, hi{};
    if (pf::TopolFindBox(body, &lo, &hi)) {
        TB_REPORT(E_FAIL, "the body's box cannot be found", kFunction);
        return E_FAIL;
    }
    const auto volume = [](const tagGPosition& a, const tagGPosition& b) {
        // Flat boxes count by their largest extents.
        double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        std::sort(d, d + 3);
        // A flat box would have volume 0 whatever its size. With the floor, extents 0, 4 and 10
        // give 4e-8, so larger flat boxes still rank above smaller ones.
        return std::max(d[0], 1e-9) * d[1] * d[2];
    };
    const double whole = volume(lo, hi);
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    double best = -1;
    for (int f : faces) {
        int surface = 0;
        if (pf::FaceAskSurface(f, &surface) || !pf::IsOfClass(surface, GM_CLASS_cyl)) continue;
        tagGPosition flo{}, fhi{};
        tagGUnitVector direction{};
        if (pf::TopolFindBox(f, &flo, &fhi) || pf::CylAsk(surface, nullptr, &direction)) continue;
        // In a body box of 10 x 10 x 100 an outside face with the same box scores 1, while a bore
        // with a box of 8 x 8 x 100 scores 0.64, so the outside wins.
        const double share = whole > 0 ? volume(flo, fhi) / whole : 0;
        // Starting from -1 lets even a share of 0 be accepted, and the strict comparison keeps the
        // first of equal faces.
        if (share > best) {
            best = share;
            *axis = Vec(direction);
        }
    }
    if (best < 0) {
        TB_REPORT(E_FAIL, "the pipe body has no cylindrical face", kFunction);
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace sweep

using namespace sweep;

// Changes both bodies in place. Which end faces are found at the point decides the case: two give
// a mitre, one gives the lofted cut, none is refused.
extern "C" HRESULT JMCreatePipePenetrationCut(int body1, IUnknown* domain1, unsigned long featureId1, int body2,
                                              IUnknown* domain2, unsigned long featureId2, const tagGPosition& point,
                                              const tagGVector& axis1, const tagGVector& axis2) {
    static const char* kFunction = "JMCreatePipePenetrationCut";
    if (!body1 || !body2 || !domain1 || !domain2 || VectorLength(axis1) == 0 || VectorLength(axis2) == 0) {
        TB_REPORT(E_INVALIDARG, "a pipe body, domain or axis is missing", kFunction);
        return E_INVALIDARG;
    }
    if (std::fabs(DotProduct(Unit(axis1), Unit(axis2))) > kParallelPipes) {
        TB_REPORT(E_INVALIDARG, "the pipes are parallel", kFunction);
        return E_INVALIDARG;
    }
    int first1 = 0, second1 = 0, end1 = 0, first2 = 0, second2 = 0, end2 = 0;
    if (GetCylindricalAndEndPipeFaces(body1, axis1, &first1, &second1, &end1, true, point) ||
        GetCylindricalAndEndPipeFaces(body2, axis2, &first2, &second2, &end2, true, point)) {
        TB_REPORT(E_FAIL, "the faces of the pipes at the point", kFunction);
        return E_FAIL;
    }
    if (end1 && end2) {
        // One matching pair is enough: first diameters of 20 on both pipes pass even if the second
        // ones are 24 and 26. Only when neither pair agrees is the mitre refused.
        if (!HaveEqualDiameters(first1, first2) && !HaveEqualDiameters(second1, second2)) {
            TB_REPORT(kPipeMitreSizesDiffer, "pipes of different sizes cannot be mitred", kFunction);
            return kPipeMitreSizesDiffer;
        }
        int mitre = 0;
        if (int err = CreateBisectorFace(end1, end2, point, &mitre)) {
            TB_KERNEL_REPORT(err, "CreateBisectorFace", kFunction);
            return E_FAIL;
        }
        int mitreBody = 0;
        pf::FaceAskBody(mitre, &mitreBody);
        // Owns the sheet that carries the mitre face, so it must stay in scope until both pipes
        // have taken over the plane.
        pf::TempEntity sheet(mitreBody);
        const int pipes[2] = {body1, body2}, ends[2] = {end1, end2};
        IUnknown* domains[2] = {domain1, domain2};
        const unsigned long ids[2] = {featureId1, featureId2};
        for (int i = 0; i < 2; ++i) {
            TAG_LIST faces, replacing;
            faces.Add(ends[i]);
            replacing.Add(mitre);
            int flag = 0, done = 0;
            if (int err = JMFaceReplaceSurface2(domains[i], pipes[i], static_cast<int>(ids[i]), &faces, &replacing,
                                                &flag, 2, &done)) {
                TB_KERNEL_REPORT(err, "JMFaceReplaceSurface2", kFunction);
                return E_FAIL;
            }
        }
        pf::DebugCheckBody(body1, "pipe_1");
        pf::DebugCheckBody(body2, "pipe_2");
        return S_OK;
    }
    if (!end1 && !end2) {
        TB_REPORT(kPipeNoEndFace, "neither pipe ends at the point", kFunction);
        return kPipeNoEndFace;
    }
    bool sameSize = false;
    if (HRESULT hr = ValidateInternalPenetrationCase(first1, second1, end1, first2, second2, end2, &sameSize);
        FAILED(hr))
        return hr;
    int wire1 = 0, wire2 = 0;
    // Pipe 1 comes first here and in the next call. OrientIntersectionWire depends on that order,
    // so both wires run the same way round and the loft between them is not twisted.
    if (HRESULT hr = CreateIntersectionWire(first1, first2, &wire1, nullptr); FAILED(hr)) return hr;
    pf::TempEntity holdWire1(wire1);
    if (HRESULT hr = CreateIntersectionWire(second1, second2, &wire2, nullptr); FAILED(hr)) return hr;
    pf::TempEntity holdWire2(wire2);
    int match[2] = {0, 0};
    int sheet = 0;
    // Aligning comes first, since the loft needs the match vertices and equal edge counts it
    // produces.
    if (int err = AlignWiresForLoft(wire1, wire2, match); err || (err = LoftPipeWires(wire1, wire2, match, &sheet))) {
        TB_KERNEL_REPORT(err, "the penetration sheet", kFunction);
        return E_FAIL;
    }
    pf::TempEntity holdSheet(sheet);
    int copy = 0;
    // Each cut uses up its sheet, so the second pipe needs its own. The copy is taken before
    // naming, so it carries no names meant for pipe 1.
    if (int err = pf::Copy(sheet, &copy)) {
        TB_KERNEL_REPORT(err, "GM_ENTITY_copy", kFunction);
        return E_FAIL;
    }
    pf::TempEntity holdCopy(copy);
    // Both sheets are named before either cut, because naming looks up the cap faces of the
    // opposite pipe and a cut may remove them.
    HRESULT named = MonikerizePenetrationSheet(sheet, domain1, featureId1, body2, domain2, false, 0, featureId2, false);
    if (SUCCEEDED(named))
        named = MonikerizePenetrationSheet(copy, domain2, featureId2, body1, domain1, false, 0, featureId1, false);
    if (FAILED(named)) return named;
    // The end face goes with the first cut: its normal is read now and
    // serves both cuts.
    const int endFace = end1 ? end1 : end2;
    // True when pipe 2 is the one that ends here. The reference is the outward normal of the
    // ending pipe, so that pipe keeps the material against it and the other pipe the material on
    // its side; hence the opposite flags in the two cuts.
    const bool flip = end2 != 0 && end1 == 0;
    tagGUnitVector reference{};
    if (int err = GetPlaneNormal(endFace, &reference)) {
        TB_KERNEL_REPORT(err, "GetPlaneNormal", kFunction);
        return E_FAIL;
    }
    if (int err = PerformBoolean(body1, sheet, flip, true, 0, &reference)) {
        TB_KERNEL_REPORT(err, "PerformBoolean", kFunction);
        return E_FAIL;
    }
    // The boolean has used up the sheet, so the holder must let go of it. If the cut fails this is
    // not reached and the holder still cleans up.
    holdSheet.Release();
    if (int err = PerformBoolean(body2, copy, !flip, true, 0, &reference)) {
        TB_KERNEL_REPORT(err, "PerformBoolean", kFunction);
        return E_FAIL;
    }
    holdCopy.Release();
    pf::DebugCheckBody(body1, "pipe_1");
    pf::DebugCheckBody(body2, "pipe_2");
    return named;
}
