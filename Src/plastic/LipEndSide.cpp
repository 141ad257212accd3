// The surfaces that close a lip tool piece at a path vertex and the surface
// that carries the part's side face on past the path edge.
#include <gmkernel/gm.h>

#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformEdgeCurves.h"
#include "frame/PlatformThin.h"
#include "frame/Vectors.h"
#include "plastic/LipGeometry.h"
#include "plastic/LipSurfaces.h"

using namespace tb::frame;

namespace plastic {
namespace {

// Builds the end and side surfaces of a lip tool piece, as planes, cylinders, cones or copies
// where the geometry allows and otherwise as ruled B-surfaces between two rail curves.
// JMMakeLipEndSurface goes through its cases from the simplest to the bisector strip, and
// JMMakeLipSideSurface tries AnalyticSide before sampling the path at its knots. The rails are
// Hermite curves through points beside a base curve, and ExtendRails lengthens them in step.
// Intermediate entities sit in Temporaries. A tag is released before a call that may replace it
// and added again before the error is tested, so early returns neither leak it nor delete a stale
// one.
constexpr double kSmoothAngle = 1e-5;         // a smooth corner edge
constexpr double kSharpAngle = 0.08;          // a corner edge sharp enough for the offset walls' intersection
constexpr double kFullTurn = 2.0 * 3.14159265358979323846;
constexpr double kOuterFactor = 1.5;          // the side strip beyond the path, times the height
constexpr double kInnerFactor = 0.5;          // the side strip before the path, times the height

// Frees the arrays that the kernel query fills in, on every way out of the scope. Values needed
// longer must be copied first, as KnotValues does.
struct CurveRecord {
    GM_BCURVE_sf_t sf{};
    ~CurveRecord() { JMClearBCurveData(&sf); }
};

// Kernel entities deleted when the scope ends unless released.
struct Temporaries {
    std::vector<int> tags;
    ~Temporaries() {
        for (int t : tags)
            if (t) pf::Delete(t);
    }
    // A zero tag may be added, since the destructor passes over zeros. This lets callers add a tag
    // after a failed call without testing it.
    void Add(int t) { tags.push_back(t); }
    // Matches by value and zeroes the entry, so a tag that was replaced in the meantime cannot be
    // released by its new value. Release must therefore come before the call that may change it.
    void Release(int t) {
        for (int& x : tags)
            if (x == t) x = 0;
    }
};

tagGVector Vec(const tagGUnitVector& u) { return tagGVector{u.x, u.y, u.z}; }
tagGPosition Moved(const tagGPosition& p, double s, const tagGVector& v) {
    return tagGPosition{p.x + s * v.x, p.y + s * v.y, p.z + s * v.z};
}
GM_vector_t Kv(const tagGUnitVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
tagGPosition Pos(const GM_vector_t& v) { return tagGPosition{v.coord[0], v.coord[1], v.coord[2]}; }
tagGVector VecOf(const GM_vector_t& v) { return tagGVector{v.coord[0], v.coord[1], v.coord[2]}; }

int FaceNormalAt(int face, const tagGPosition& p, tagGVector* n) {
    double out[3] = {};
    if (int err = JMFaceNormal(face, &p.x, out)) return err;
    *n = tagGVector{out[0], out[1], out[2]};
    return GM_ERR_OK;
}

int PlaneThrough(const tagGPosition& p, const tagGVector& normal, int* plane) {
    // Refuses a normal too short to have a direction, as a cross product of nearly parallel
    // vectors gives, and a NaN length as well.
    if (!(VectorLength(normal) > kLipZeroLength)) return kLipImpossible;
    const tagGUnitVector n = UnitVectorFromVector(normal);
    return pf::PlaneCreate(p, n, JMPlaneReferenceDirection(n), plane);
}

// The distinct knot values of a B-curve.
int KnotValues(int bcurve, std::vector<double>& knots) {
    CurveRecord r;
    if (int err = pf::BCurveAsk(bcurve, &r.sf)) return err;
    knots.assign(r.sf.knot, r.sf.knot + r.sf.n_knots);
    return GM_ERR_OK;
}

// The curve's speed at the start or end of its interval.
double EndSpeed(int curve, bool atStart) {
    GM_interval_t r{};
    tagGPosition p{};
    tagGVector d{};
    // A failed evaluation gives speed 0, which ExtendRails turns into an extension of length 0 for
    // the second rail.
    if (pf::CurveAskInterval(curve, &r) || pf::CurveEvalDerivative(curve, r.value[atStart ? 0 : 1], &p, &d)) return 0;
    return VectorLength(d);
}

// Two rails extended together at one end: the first by the length, the
// second by its own speed there times the first's growth of range, so both
// grow by the same parameter step.
int ExtendRails(int* first, int* second, bool atStart, double length) {
    GM_interval_t r1{}, r2{};
    if (int err = pf::CurveAskInterval(*first, &r1)) return err;
    if (int err = pf::CurveAskInterval(*second, &r2)) return err;
    const double before = r1.value[1] - r1.value[0];
    if (int err = JMExtendCurveTangentially(first, &r1, atStart, length)) return err;
    // The extension updates the range in place, so the difference is the parameter growth. If 0 to
    // 4 becomes 0 to 4.5, the growth is 0.5, and a second rail with end speed 20 is lengthened by
    // 10.
    const double growth = (r1.value[1] - r1.value[0]) - before;
    // The speed is read before the second rail changes. Either tag may have been replaced even
    // when an error comes back, so callers must take both up again before looking at the result.
    return JMExtendCurveTangentially(second, &r2, atStart, EndSpeed(*second, atStart) * growth);
}

}  // namespace

// ---- Hermite cubics and corner curves ----

int JMMakeCornerEdgeBCurve(int edge, int vertex, double length, GM_interval_t* interval, int* tooShort, int* curve) {
    if (!interval || !tooShort || !curve) return kLipNullArgument;
    *curve = 0;
    *tooShort = 0;
    if (!std::isfinite(length) || !(length > kLipZeroLength)) return kLipImpossible;
    int own = 0, cls = 0;
    GM_interval_t range{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(edge, &own, &range, &sense)) return err;
    if (!own) return kLipImpossible;
    if (int err = pf::AskClass(own, &cls)) return err;
    Temporaries temp;
    int copy = 0;
    if (int err = pf::Copy(own, &copy)) return err;
    temp.Add(copy);
    double precision = 0;
    if (int err = pf::VertexAskPrecision(vertex, &precision)) return err;
    // The vertex may lie off the curve end by its own precision, so that is the matching
    // tolerance, but never less than the zero length.
    precision = std::fmax(precision, kLipZeroLength);
    tagGPosition v{}, p0{}, p1{};
    if (int err = pf::VertexPosition(vertex, &v)) return err;
    if (int err = pf::CurveEval(copy, range.value[0], &p0)) return err;
    if (int err = pf::CurveEval(copy, range.value[1], &p1)) return err;
    // The start is tested first, so an edge with both ends at the vertex is treated as starting
    // there. A vertex at neither end is refused.
    bool atStart = VectorLength(VectorDifference(v, p0)) <= precision;
    if (!atStart && !(VectorLength(VectorDifference(v, p1)) <= precision)) return kLipImpossible;
    // The far end: at the length from the vertex into the edge.
    double far = 0;
    bool extendAfter = false;
    // A non-zero result means the length does not fit into the edge. The direction argument is 1
    // to go forward from the start and 0 to go back from the end.
    if (JMCurveParameterAtDistance(copy, range, atStart ? 1 : 0, length, &far)) {
        *tooShort = 1;
        if (cls == GM_CLASS_line) {
            // Prolonged within the model box.
            GM_interval_t longer = range;
            // The line is searched over twice the length from the vertex: an edge over 0 to 3 with
            // length 10 is searched over 0 to 20.
            if (atStart) longer.value[1] = range.value[0] + 2.0 * length;
            else longer.value[0] = range.value[1] - 2.0 * length;
            if (int err = JMCurveParameterAtDistance(copy, longer, atStart ? 1 : 0, length, &far)) return err;
        } else if (cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) {
            // A circle or ellipse can continue past the edge for at most one turn from the vertex.
            // A parameter found outside that turn is then shifted by whole turns until it lies
            // inside.
            GM_interval_t turn = range;
            if (atStart) turn.value[1] = range.value[0] + kFullTurn;
            else turn.value[0] = range.value[1] - kFullTurn;
            if (int err = JMCurveParameterAtDistance(copy, turn, atStart ? 1 : 0, length, &far)) return err;
            while (far > turn.value[1]) far -= kFullTurn;
            while (far < turn.value[0]) far += kFullTurn;
        } else {
            // Other curves cannot simply be continued, so the whole edge is used and the converted
            // curve is prolonged at the end. That adds the full length, so the result is longer
            // than asked for.
            far = atStart ? range.value[1] : range.value[0];
            extendAfter = true;
        }
    }
    const double tv = atStart ? range.value[0] : range.value[1];
    GM_interval_t piece{};
    // Keeps the interval ascending whichever end the vertex is at; the orientation is settled
    // later by reversing.
    piece.value[0] = atStart ? tv : far;
    piece.value[1] = atStart ? far : tv;
    if (!(piece.value[1] > piece.value[0])) return kLipImpossible;
    tagGPosition farPoint{};
    if (int err = pf::CurveEval(copy, far, &farPoint)) return err;
    int b = 0;
    GM_CURVE_make_bcurve_o_t options{1, 1};
    GM_logical_t exact = 0;
    if (int err = pf::CurveMakeBCurve(copy, piece, options, kLipZeroLength, &b, &exact)) return err;
    temp.Add(b);
    temp.Release(b);
    // Moves the ends onto the vertex position and the far point, closing the gap the vertex
    // precision allows. The order of the two points follows the curve's own direction, which is
    // not reversed yet.
    int err = JMClampBCurveEnds(&b, atStart ? v : farPoint, atStart ? farPoint : v);
    temp.Add(b);
    if (err) return err;
    // Always ending at the vertex.
    if (atStart) {
        // A piece that starts at the vertex runs away from it and is turned round; one that ends
        // there already runs the right way.
        temp.Release(b);
        err = JMReverseBCurve(&b);
        temp.Add(b);
        if (err) return err;
    }
    GM_interval_t out{};
    // Read after clamping and reversing, since the interval returned must be that of the finished
    // curve.
    if (int e = pf::CurveAskInterval(b, &out)) return e;
    if (extendAfter) {
        temp.Release(b);
        // After the reversal the far end is the curve's start, which is why the start is prolonged
        // and the vertex end stays put.
        err = JMExtendCurveTangentially(&b, &out, true, length);
        temp.Add(b);
        if (err) return err;
    }
    temp.Release(b);
    *curve = b;
    *interval = out;
    return GM_ERR_OK;
}

// ---- end surfaces ----

namespace {

// The strip about the corner curve K along the bisector of the two faces'
// normals, reaching the length to either side and prolonged past the vertex.
int BisectorStrip(int faceA, int faceB, int k, double length, int* surface) {
    // Samples K at its knots and steps to both sides along the bisector of the two face normals,
    // which gives two rails with K's parameters. The ruled surface between them is 2 * length
    // wide.
    Temporaries temp;
    std::vector<double> knots;
    if (int err = KnotValues(k, knots)) return err;
    const size_t n = knots.size();
    std::vector<tagGPosition> inner(n), outer(n);
    std::vector<tagGVector> derivative(n);
    for (size_t i = 0; i < n; ++i) {
        tagGPosition p{};
        // The curve's own derivative: the Hermite rails need the speed too.
        if (int err = pf::CurveEvalDerivative(k, knots[i], &p, &derivative[i])) return err;
        tagGVector n1{}, n2{};
        if (int err = FaceNormalAt(faceA, p, &n1)) return err;
        if (int err = FaceNormalAt(faceB, p, &n2)) return err;
        const tagGVector sum = VectorSum(n1, n2);
        // Opposite normals cancel out and have no bisector, so no strip can be built.
        if (!(VectorLength(sum) > kLipZeroLength)) return kLipImpossible;
        const tagGVector b = Vec(UnitVectorFromVector(sum));
        inner[i] = Moved(p, -length, b);
        outer[i] = Moved(p, length, b);
    }
    int c1 = 0, c2 = 0;
    if (int err = JMMakeHermiteBCurve((int)n, inner.data(), derivative.data(), knots.data(), &c1)) return err;
    temp.Add(c1);
    if (int err = JMMakeHermiteBCurve((int)n, outer.data(), derivative.data(), knots.data(), &c2)) return err;
    temp.Add(c2);
    temp.Release(c1);
    temp.Release(c2);
    // K ends at the vertex, so prolonging the rails at their end carries the strip past it.
    const int err = ExtendRails(&c1, &c2, false, length);
    temp.Add(c1);
    temp.Add(c2);
    if (err) return err;
    return JMMakeRuledBSurface(c1, c2, surface);
}

// The ruled surface from the corner curve to the intersection of two offset
// walls, grown across both sides; false when it could not be started (the
// bisector strip is made instead).
bool OffsetWallsSurface(int wallA, int wallB, int k, const tagGPosition& p, double width, double height,
                        int* surface, int* status) {
    // A false result means nothing was built and the caller may go on with the strip. Once true is
    // returned, the outcome of the ruled surface is in *status and the caller does not try another
    // way.
    Temporaries temp;
    int a = 0, b = 0;
    // The walls belong to the caller, so copies are intersected and deleted here.
    if (pf::Copy(wallA, &a)) return false;
    temp.Add(a);
    if (pf::Copy(wallB, &b)) return false;
    temp.Add(b);
    std::vector<pf::BoundedCurve> curves;
    if (pf::SurfIntersectSurf(a, b, curves) || curves.empty()) return false;
    std::vector<int> tags;
    std::vector<GM_interval_t> bounds;
    for (const pf::BoundedCurve& c : curves) {
        // Every intersection curve is handed to Temporaries, since the curve M is made from them
        // as a separate entity.
        temp.Add(c.curve);
        tags.push_back(c.curve);
        bounds.push_back(c.bounds);
    }
    int m = 0, c1 = 0;
    if (JMMakeBCurveAtDistance(bounds.data(), (int)tags.size(), tags.data(), p, std::fabs(width), &m)) return false;
    temp.Add(m);
    // The corner curve is prolonged and perhaps reversed below, so a copy is used and the caller's
    // K stays fit for the bisector strip.
    if (pf::Copy(k, &c1)) return false;
    temp.Add(c1);
    // C1 prolonged past the vertex and turned to run with M.
    const double length = 2.0 * (std::fabs(width) + std::fabs(height));
    // Records whether the prolonging and turning worked. A failure does not stop the ruled surface
    // from being made, but it does stop the widening afterwards.
    bool whole = true;
    GM_interval_t r{};
    tagGPosition s{};
    whole = !pf::CurveAskInterval(c1, &r) && !pf::CurveEval(c1, r.value[0], &s);
    if (whole) {
        temp.Release(c1);
        // The end lying at the vertex is the one prolonged: the start if it is there, otherwise
        // the end.
        whole = !JMExtendCurveTangentially(&c1, &r, McPositionEquals(s, p), length);
        temp.Add(c1);
    }
    if (whole) {
        GM_interval_t mr{};
        tagGPosition q{};
        tagGVector d1{}, dm{};
        whole = !pf::CurveAskInterval(c1, &r) && !pf::CurveEvalDerivative(c1, r.value[0], &q, &d1) &&
                !pf::CurveAskInterval(m, &mr) && !pf::CurveEvalDerivative(m, mr.value[0], &q, &dm);
        // If the starting tangents point against each other, the ruling would join opposite ends
        // and twist the surface, so the corner curve is reversed.
        if (whole && DotProduct(d1, dm) < 0) {
            temp.Release(c1);
            whole = !JMReverseBCurve(&c1);
            temp.Add(c1);
        }
    }
    *status = JMMakeRuledBSurface(c1, m, surface);
    // The widening is an extra whose result is not examined: if it fails, the status of the ruled
    // surface still stands.
    if (!*status && whole) {
        const double f = std::fabs(width) + std::fabs(height);
        const double lengths[4] = {0, f, 0, f};
        JMExtendBSurface(surface, lengths);
    }
    return true;
}

}  // namespace

// Takes the first case that applies: no corner edge, mitre, a smooth straight corner, offset
// walls, and last the bisector strip. The outputs are zeroed before anything can fail, and a
// surface returned belongs to the caller.
int JMMakeLipEndSurface(int faceA, int faceB, int pathEdge, bool atStart, bool mitre, int offsetThis, int offsetOther,
                        int /*unusedA*/, int /*unusedB*/, double width, double height, int* surface, int* tooShort,
                        int* adjacentFace) {
    if (!surface || !tooShort || !adjacentFace) return kLipNullArgument;
    *surface = 0;
    *tooShort = 0;
    *adjacentFace = 0;
    if (!std::isfinite(width) || !std::isfinite(height)) return kLipImpossible;
    int ends[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(pathEdge, ends)) return err;
    // An edge without a vertex at this end has no place for an end surface and is refused.
    const int vertex = ends[atStart ? 0 : 1];
    if (!vertex) return kLipImpossible;
    int corner = 0, cornerEnd = 0;
    const int found = JMGetEdgeOfFacesAtVertex(faceA, faceB, vertex, &corner, &cornerEnd);
    // This code means that the two faces have no common edge at the vertex, which is a case of its
    // own here and not a failure. Other non-zero codes are returned below.
    if (found == kLipImpossible) {
        // No corner edge: the surface of the face beside A at that end.
        int adjacent = 0, surf = 0, copy = 0;
        bool same = true;
        if (int err = JMGetAdjacentFaceAtEdgeEnd(pathEdge, atStart, faceA, &adjacent)) return err;
        if (int err = pf::FaceAskOrientedSurface(adjacent, &surf, &same)) return err;
        // The face keeps its own surface and the caller gets a copy it can delete. The flag set
        // after it tells the caller where the surface came from.
        if (int err = pf::Copy(surf, &copy)) return err;
        *surface = copy;
        *adjacentFace = 1;
        return GM_ERR_OK;
    }
    if (found) return found;
    tagGPosition p{};
    if (int err = pf::VertexPosition(vertex, &p)) return err;
    double t3[3] = {};
    if (int err = JMEdgeTangent(corner, &p.x, t3)) return err;
    const tagGVector t{t3[0], t3[1], t3[2]};
    tagGVector n1{}, n2{};
    if (int err = FaceNormalAt(faceA, p, &n1)) return err;
    if (int err = FaceNormalAt(faceB, p, &n2)) return err;
    if (mitre) {
        const tagGVector sum = VectorSum(n1, n2);
        // With normals (1,0,0) and (0,1,0) and corner tangent (0,0,1), the bisector is (0.707,
        // 0.707, 0) and the plane normal (0.707, -0.707, 0). The plane thus holds the corner
        // tangent and the bisector. Normals that cancel leave the first one in place of the
        // bisector.
        const tagGVector b = VectorLength(sum) < kLipZeroLength ? n1 : Vec(UnitVectorFromVector(sum));
        return PlaneThrough(p, CrossProduct(b, t), surface);
    }
    bool smooth = false;
    if (int err = pf::EdgeIsSmooth(corner, kSmoothAngle, &smooth)) return err;
    const double length = 2.0 * (std::fabs(width) + std::fabs(height));
    Temporaries temp;
    int k = 0;
    GM_interval_t kr{};
    // Made before the straight corner is tested, so tooShort is set in that case too, and a
    // failure here ends the call even where a plane would be the result.
    if (int err = JMMakeCornerEdgeBCurve(corner, vertex, length, &kr, tooShort, &k)) return err;
    temp.Add(k);
    // Across a smooth edge the two normals agree, so the first one alone gives the plane, and a
    // straight edge lies wholly in it.
    if (smooth && JMIsEdgeStraight(corner)) return PlaneThrough(p, CrossProduct(n1, t), surface);
    if (!smooth) {
        const auto offsetWall = [](int s) {
            return pf::IsOfClass(s, GM_CLASS_bsurf) || pf::IsOfClass(s, GM_CLASS_offset);
        };
        bool sharp = false;
        // The query sets its flag when the edge is smooth within the wider angle, so despite its
        // name the variable is true for a blunt corner. The walls are intersected when it stays
        // false, and a failed query leads to the strip.
        if ((offsetWall(offsetThis) || offsetWall(offsetOther)) && !pf::EdgeIsSmooth(corner, kSharpAngle, &sharp) &&
            !sharp) {
            int status = 0;
            if (OffsetWallsSurface(offsetThis, offsetOther, k, p, width, height, surface, &status))
                return status ? kLipImpossible : GM_ERR_OK;
        }
    }
    // Reached by smooth curved corners, by corners whose walls are of other classes or meet too
    // bluntly, and when the wall surface could not be started.
    return BisectorStrip(faceA, faceB, k, length, surface);
}

// ---- the side surface ----

namespace {

// The cylinder takes over the circle's whole axis system, so its axis passes through the circle's
// centre at right angles to the circle's plane.
int CircleCylinder(const GM_CIRCLE_sf_t& c, int* surface) {
    GM_CYL_sf_t sf{};
    sf.basis_set = c.basis_set;
    sf.radius = c.radius;
    return pf::CylCreate(sf, surface);
}

int CircleCone(const GM_CIRCLE_sf_t& c, const tagGVector& axis, double halfAngle, int* surface) {
    if (!(VectorLength(axis) > kLipZeroLength)) return kLipImpossible;
    GM_CONE_sf_t sf{};
    sf.basis_set = c.basis_set;
    // The axis is replaced but the reference direction stays the circle's, so the axis passed in
    // must be perpendicular to the circle's plane. Callers give a line between centres, which is.
    sf.basis_set.axis = Kv(UnitVectorFromVector(axis));
    sf.radius = c.radius;
    sf.sin_half_angle = std::sin(halfAngle);
    sf.cos_half_angle = std::cos(halfAngle);
    return pf::ConeCreate(sf, surface);
}

// The analytic side surface, or 0 in *surface for the general case.
int AnalyticSide(int side, int sideClass, int path, int pathClass, const GM_interval_t& interval, int* surface) {
    // A return of 0 with *surface still 0 means that no simple form fits and the general
    // construction is wanted; a non-zero return is a real failure.
    if (sideClass == GM_CLASS_plane) return pf::Copy(side, surface);
    if (sideClass == GM_CLASS_cyl || sideClass == GM_CLASS_cone) {
        // A path that is not a line keeps the cylinder or cone itself. Along a straight path the
        // tangent plane is used, taken at the middle of the interval: for 2 to 6, at parameter 4.
        if (pathClass != GM_CLASS_line) return pf::Copy(side, surface);
        tagGPosition mid{};
        tagGUnitVector n{};
        if (int err = pf::CurveEval(path, 0.5 * (interval.value[0] + interval.value[1]), &mid)) return err;
        if (int err = JMSurfaceNormalAtPosition(side, mid, &n)) return err;
        return pf::PlaneCreate(mid, n, JMPlaneReferenceDirection(n), surface);
    }
    if (pathClass != GM_CLASS_circle) return GM_ERR_OK;
    GM_CIRCLE_sf_t c{};
    if (int err = pf::CircleAsk(path, &c)) return err;
    const tagGPosition pc = Pos(c.basis_set.location);
    const tagGVector rc = VecOf(c.basis_set.ref_direction);
    if (sideClass == GM_CLASS_sphere) {
        GM_SPHERE_sf_t s{};
        if (int err = pf::SphereAskRecord(side, &s)) return err;
        const tagGPosition ps = Pos(s.basis_set.location);
        // A circle about the sphere's own centre is a great circle, along which the touching
        // surface is a cylinder.
        if (McPositionEquals(pc, ps)) return CircleCylinder(c, surface);
        // The cone touching the sphere along the circle.
        const tagGVector radial = VectorDifference(Moved(pc, c.radius, rc), ps);
        if (!(VectorLength(radial) > kLipZeroLength)) return kLipImpossible;
        // For a sphere of radius 5 and a circle of radius 3 at height 4, the radial unit vector is
        // (0.6, 0, 0.8) and the cosine 0.6, so the half angle is about 53.1 degrees. The clamp
        // keeps rounding from pushing acos outside its domain.
        const double cosine = DotProduct(rc, Vec(UnitVectorFromVector(radial)));
        return CircleCone(c, VectorDifference(ps, pc), std::fabs(std::acos(std::fmax(-1.0, std::fmin(1.0, cosine)))),
                          surface);
    }
    if (sideClass == GM_CLASS_torus) {
        GM_TORUS_sf_t tor{};
        if (int err = pf::TorusAskRecord(side, &tor)) return err;
        const tagGPosition pt = Pos(tor.basis_set.location);
        const tagGVector a = VecOf(tor.basis_set.axis);
        const double bigR = tor.major_radius, r = tor.minor_radius;
        const tagGVector off = VectorDifference(pc, pt);
        // A zero cross product means that the offset between the centres is parallel to the axis
        // or is zero, so the circle runs round the torus and not round its tube.
        if (VectorLength(CrossProduct(off, a)) < kLipZeroLength) {
            // The circle's centre on the torus axis.
            if (McPositionEquals(pc, pt)) return CircleCylinder(c, surface);
            const double h = VectorLength(off);
            // At a height equal to the tube radius the circle is the crest of the tube, where the
            // touching surface is a plane.
            if (std::fabs(h - r) < kLipZeroLength)
                return pf::PlaneCreate(pc, UnitVectorFromVector(NegateVector(off)), UnitVectorFromVector(rc), surface);
            // With minor radius 2 and height 1 the half angle is asin(0.5), 30 degrees.
            const double half = std::fabs(std::asin(std::fmax(-1.0, std::fmin(1.0, h / r))));
            // A circle smaller than the major radius lies on the inner side of the tube, so the
            // cone axis points away from the torus centre; on the outer side it points towards it.
            // With major radius 10 and the numbers above, radius 8.27 is inner and 11.73 outer.
            const tagGVector axis = (bigR > 0 && bigR > c.radius) ? off : NegateVector(off);
            return CircleCone(c, axis, half, surface);
        }
        // A cross-section of the tube: the circle's centre on the spine, so
        // in the mid-plane (either side of it is not a cross-section).
        if (std::fabs(DotProduct(off, a)) < kLipZeroLength &&
            std::fabs(VectorLength(off) - std::fabs(bigR)) < kLipZeroLength &&
            std::fabs(c.radius - std::fabs(r)) < kLipZeroLength)
            return CircleCylinder(c, surface);
        // Any other circle on a torus touches no simple surface known here and goes to the general
        // construction.
        return GM_ERR_OK;
    }
    if (sideClass == GM_CLASS_blendsf) return CircleCylinder(c, surface);
    return GM_ERR_OK;
}

// A neighbouring piece of path joined to K: the piece within the distance
// of the shared end, prepared and joined before (previous) or after K.
// joinParameter: where on the joined curve the pieces meet.
bool JoinNeighbour(int* k, const LipSideNeighbour& nb, bool previous, double distance, double* joinParameter) {
    GM_interval_t piece = nb.interval;
    double t = 0;
    // The part nearest the shared end is kept. With parameter equal to length and a distance of 4,
    // a previous piece over 0 to 10 is cut to 6 to 10 and a next one to 0 to 4. If the distance
    // cannot be reached, the whole piece is used.
    if (!pf::CurveParameterAtDistance(nb.curve, nb.interval, distance, !previous, &t)) {
        if (previous) piece.value[0] = t;
        else piece.value[1] = t;
    }
    Temporaries temp;
    int b = 0;
    if (JMMakeBCurve(nb.curve, piece, kLipCurveTolerance, &b, nullptr)) return false;
    temp.Add(b);
    int first = 0, second = 0, joined = 0;
    // The earlier piece goes first, so the joined curve runs in path order. The matched curves are
    // separate entities and are deleted when the scope ends.
    if (JMMatchBCurvesForJoin(previous ? b : *k, previous ? *k : b, previous ? 1 : 0, &first, &second)) return false;
    temp.Add(first);
    temp.Add(second);
    GM_interval_t r{};
    // The meeting parameter is read from the matched curve on the neighbour's side: the end of a
    // previous piece or the start of a next one.
    if (pf::CurveAskInterval(previous ? first : second, &r)) return false;
    if (JMJoinBCurves(first, second, &joined)) return false;
    *joinParameter = previous ? r.value[1] : r.value[0];
    // The old K is deleted after the join has succeeded. On a false return it is untouched, so the
    // caller can go on with it and without the neighbour.
    pf::Delete(*k);
    *k = joined;
    return true;
}

// The derivative of the surface's unit normal (on the side of the
// reference) as the point moves along the curve with derivative dp.
int NormalDerivative(int surface, const tagGPosition& p, const tagGVector& dp, double sign, tagGVector* out) {
    tagGPosition foot{};
    tagGUnitVector n{};
    double uv[2] = {0, 0};
    // The foot point's parameters and normal feed the next two calls: the movement is turned into
    // parameter steps, and these into the change of the normal.
    if (int err = JMProjectToSurf(p, surface, &foot, &n, uv, nullptr, nullptr)) return err;
    double du = 0, dv = 0;
    if (int err = JMVectorToSurfaceParameters(surface, dp, uv, &du, &dv)) return err;
    if (int err = JMSurfaceNormalDerivative(surface, uv, du, dv, Vec(n), out)) return err;
    *out = ScalarTimesVector(sign, *out);
    return GM_ERR_OK;
}

}  // namespace

int JMMakeLipSideSurface(int side, int path, const GM_interval_t& interval, double x, const LipSideNeighbour* previous,
                         const LipSideNeighbour* next, const void* forceGeneral, int* surface) {
    if (!surface) return kLipNullArgument;
    *surface = 0;
    if (!side || !path) return kLipImpossible;
    int sideClass = 0, pathClass = 0;
    if (int err = pf::AskClass(side, &sideClass)) return err;
    if (int err = pf::AskClass(path, &pathClass)) return err;
    // The pointer is tested for null and not followed, so it acts as a plain switch.
    if (!forceGeneral) {
        if (int err = AnalyticSide(side, sideClass, path, pathClass, interval, surface)) return err;
        if (*surface) return GM_ERR_OK;
    }
    // Needed just for the general construction, so a zero offset does not stop the analytic forms
    // above.
    if (!std::isfinite(x) || !(std::fabs(x) > kLipZeroLength)) return kLipImpossible;
    const double reach = 2.0 * std::fabs(x);
    Temporaries temp;
    int k = 0;
    if (int err = JMMakeBCurve(path, interval, kLipCurveTolerance, &k, nullptr)) return err;
    temp.Add(k);
    bool prevJoined = false, nextJoined = false;
    double prevJoin = 0, nextJoin = 0;
    if (previous && previous->curve) {
        // Joining may delete K and put another curve in its place, so K is released first and the
        // current one added afterwards. A failed join is no error: that end is prolonged later
        // instead.
        temp.Release(k);
        prevJoined = JoinNeighbour(&k, *previous, true, reach, &prevJoin);
        temp.Add(k);
    }
    if (next && next->curve) {
        temp.Release(k);
        nextJoined = JoinNeighbour(&k, *next, false, reach, &nextJoin);
        temp.Add(k);
    }
    std::vector<double> knots;
    // Taken after both joins, so the knots cover the neighbours' pieces as well as the path.
    if (int err = KnotValues(k, knots)) return err;
    const size_t n = knots.size();
    std::vector<tagGPosition> qm(n), qp(n);
    std::vector<tagGVector> dqm(n), dqp(n);
    for (size_t i = 0; i < n; ++i) {
        const double u = knots[i];
        int surf = side;
        double s = 1.0;
        // Knots clearly before or after a join belong to the neighbour's surface. The join knot
        // itself falls within the tolerance and stays with the side face, with s = 1.
        if (prevJoined && u < prevJoin - kLipKnotMatch) {
            surf = previous->surface;
            s = previous->sameSide ? 1.0 : -1.0;
        } else if (nextJoined && u > nextJoin + kLipKnotMatch) {
            surf = next->surface;
            s = next->sameSide ? 1.0 : -1.0;
        }
        tagGPosition p{}, foot{};
        if (int err = pf::CurveEval(k, u, &p)) return err;
        tagGUnitVector tu{};
        double der[12] = {};
        if (int err = JMProjectToCurve(p, k, &foot, &tu, der)) return err;
        const tagGVector dp{der[0], der[1], der[2]}, ddp{der[3], der[7], der[11]};
        tagGUnitVector nu{};
        double uv[2] = {0, 0};
        if (int err = JMProjectToSurf(p, surf, &foot, &nu, uv, nullptr, nullptr)) return err;
        const tagGVector nv = Vec(nu), tv = Vec(tu);
        // Without a normal or a tangent, or with the two parallel, there is no cross direction to
        // step along.
        if (DotProduct(nv, nv) < kLipZeroLength || DotProduct(tv, tv) < kLipZeroLength ||
            VectorLength(CrossProduct(nv, tv)) < kLipZeroLength)
            return kLipImpossible;
        const tagGVector w = CrossProduct(nv, tv);
        const tagGVector d = Vec(UnitVectorFromVector(w));
        // The outer rail lies at 1.5 x and the inner at 0.5 x on the other side, so for x = 4 they
        // are at 6 and -2 and the strip is 8 wide. A neighbour whose surface faces the other way
        // has s = -1, which swaps the direction back.
        qp[i] = Moved(p, s * kOuterFactor * x, d);
        qm[i] = Moved(p, -s * kInnerFactor * x, d);
        tagGVector dn{};
        // Taken on the surface's own side with sign 1, because s is applied later to the whole
        // step.
        if (int err = NormalDerivative(surf, p, dp, 1.0, &dn)) return err;
        // At a join the neighbour's surface is asked too; the smaller turn
        // of the normal is taken.
        const LipSideNeighbour* at = nullptr;
        if (prevJoined && std::fabs(u - prevJoin) <= kLipZeroLength) at = previous;
        else if (nextJoined && std::fabs(u - nextJoin) <= kLipZeroLength) at = next;
        if (at) {
            tagGVector other{};
            // A failing neighbour query is ignored here and the side face's value stays.
            if (!NormalDerivative(at->surface, p, dp, at->sameSide ? 1.0 : -1.0, &other) &&
                VectorLength(other) < VectorLength(dn))
                dn = other;
        }
        // Each rail is p plus a constant times the unit vector of w = n x t. The product rule
        // gives dw from the changes of normal and tangent, and dd is then the change of the unit
        // vector. On a straight path over a plane both changes are zero and the rails run parallel
        // to the path.
        const tagGVector dt = JMUnitVectorDerivative(dp, ddp);
        const tagGVector dw = VectorSum(CrossProduct(dn, tv), CrossProduct(nv, dt));
        const tagGVector dd = JMUnitVectorDerivative(w, dw);
        dqp[i] = VectorSum(dp, ScalarTimesVector(s * kOuterFactor * x, dd));
        dqm[i] = VectorDifference(dp, ScalarTimesVector(s * kInnerFactor * x, dd));
    }
    int cm = 0, cp = 0;
    if (int err = JMMakeHermiteBCurve((int)n, qm.data(), dqm.data(), knots.data(), &cm)) return err;
    temp.Add(cm);
    if (int err = JMMakeHermiteBCurve((int)n, qp.data(), dqp.data(), knots.data(), &cp)) return err;
    temp.Add(cp);
    // If the inner rail closes on itself there is no open end to prolong, and both rails are left
    // as they are.
    const bool closed = McPositionEquals(qm.front(), qm.back());
    for (int end = 0; end < 2 && !closed; ++end) {
        // A joined neighbour already carries the strip past this end, so just the ends without one
        // are prolonged.
        if (end == 0 ? prevJoined : nextJoined) continue;
        temp.Release(cm);
        temp.Release(cp);
        const int err = ExtendRails(&cm, &cp, end == 0, reach);
        temp.Add(cm);
        temp.Add(cp);
        if (err) return err;
    }
    // The reason for a failed ruled surface is not passed on; the caller sees one common code.
    return JMMakeRuledBSurface(cm, cp, surface) ? kLipImpossible : GM_ERR_OK;
}

}  // namespace plastic
