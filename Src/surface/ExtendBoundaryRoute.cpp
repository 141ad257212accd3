// The boundary route of older extend-surface features (see the header).
// Each input edge of a face on an analytic surface gets a new curve on the
// same surface, moved across the face boundary by the distance measured
// along the surface: on a plane translated (or, closed, offset in its
// plane), on a cylinder translated along and turned about the axis, on a
// cone scaled about the apex and turned, on a sphere moved in latitude or
// turned about a great circle's axis, on a torus moved in its minor angle or
// turned about the axis. The face's other edges keep their curves, continued
// to the new corners; the replacement in place puts the vertices where the
// curves meet.
#include "surface/ExtendBoundaryRoute.h"
#include "surface/ExtendDiagnostics.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformBsurfExtend.h"
#include "frame/PlatformExtendCurves.h"
#include "frame/PlatformIntersections.h"
#include "frame/PlatformCsys.h"
#include "frame/PlatformHoles.h"
#include "frame/PlatformSurfaces.h"

namespace surface {
namespace {

// Absolute limit shared by lengths, angles, cosines and surface parameters: a shift or turn no
// larger than this is left out, a radius or divisor no larger than this makes the curve fail, and
// a fin whose parameter range is narrower than this counts as running at constant u or v.
constexpr double kSideTolerance = 1e-8;
constexpr double kNewCurveTolerance = 1e-6;
constexpr double kReplaceTolerance = 1e-6;
constexpr double kBsurfTolerance = 1e-6;
constexpr double kPi = 3.14159265358979323846;
constexpr int kReplaceOptionsVersion = 6;
constexpr int kReplaceCheckFaces = 18341;

// Small vector arithmetic on plain triples.
struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 Add(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Mul(double s, const V3& a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(const V3& a) { return std::sqrt(Dot(a, a)); }
bool Unit(const V3& a, V3* out) {
    const double n = Norm(a);
    // Written as a negated comparison so that a NaN length fails too. On failure the output keeps
    // its old value, so callers must test the result before they use the vector.
    if (!(n > 1e-12) || !std::isfinite(n)) return false;
    *out = Mul(1.0 / n, a);
    return true;
}
V3 FromGM(const GM_vector_t& v) { return {v.coord[0], v.coord[1], v.coord[2]}; }
tagGPosition Pos(const V3& a) { return {a.x, a.y, a.z}; }
tagGVector Vec(const V3& a) { return {a.x, a.y, a.z}; }
// arccos of a value that rounding may have put just outside [-1, 1]
double SafeAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }
// The foot of a point on the line through origin along the unit direction.
V3 FootOnLine(const V3& p, const V3& origin, const V3& direction) {
    // The direction must have length 1; otherwise the foot is off by the square of its length.
    return Add(origin, Mul(Dot(Sub(p, origin), direction), direction));
}

// Relies on the kernel's class codes from plane to torus being one unbroken range. A class let in
// here also needs its own case in QXGetNewEdgeCurveForAnalytics, which fails for surfaces it has
// no case for.
bool IsAnalytic(int cls) { return cls >= GM_CLASS_plane && cls <= GM_CLASS_torus; }

// The faces of an edge.
int EdgeFaces(int edge, std::vector<int>* faces) { return pf::AskTopolOfClass(edge, GM_CLASS_face, *faces); }

// The edges that share a vertex with the edge, without it (the edges of
// its vertices: the topology query answers an edge itself for the edges
// of an edge).
int EdgeNeighbours(int edge, std::vector<int>* out) {
    std::vector<int> vertices;
    if (int err = pf::AskTopolOfClass(edge, GM_CLASS_vertex, vertices)) return err;
    out->clear();
    // A ring edge without vertices skips this loop and gets an empty list with success. An edge
    // met at both vertices is listed once, because the output is searched before each addition.
    for (int v : vertices) {
        std::vector<int> all;
        if (int err = pf::AskTopolOfClass(v, GM_CLASS_edge, all)) return err;
        for (int e : all)
            if (e != edge && std::find(out->begin(), out->end(), e) == out->end()) out->push_back(e);
    }
    return GM_ERR_OK;
}

bool Contains(const std::vector<int>& list, int tag) { return std::find(list.begin(), list.end(), tag) != list.end(); }

// Owns the kernel transforms made for one curve.
class Transforms {
public:
    Transforms() = default;
    Transforms(const Transforms&) = delete;
    Transforms& operator=(const Transforms&) = delete;
    ~Transforms() { pf::DeleteEntities(made_); }
    int Keep(int err, int tag) {
        if (err == GM_ERR_OK && tag) made_.push_back(tag);
        return err;
    }
    // first followed by second (either may be 0).
    int Then(int first, int second, int* out) {
        // With one step absent the other is handed on as it is and nothing is composed. With both
        // absent the result is 0, which QXGetNewEdgeCurveForAnalytics reads as "nothing moves" and
        // answers with a plain copy of the curve.
        if (!first || !second) {
            *out = first ? first : second;
            return GM_ERR_OK;
        }
        return Keep(pf::TransformCompose(first, second, out), *out);
    }

private:
    std::vector<int> made_;
};

// The axial part and the turn of a cylinder, cone or sphere edge: c = b d
// along (or a scale about the apex for) the axis, and the turn by
// sin(theta) d / r about the axis line.
struct CommonMove {
    // Filled by the cylinder, cone and sphere cases before CommonSteps. The axis and e are unit
    // vectors, theta is the angle between them and p is the point of the edge at which the move is
    // measured. Since theta comes from an arccosine it lies in 0 to pi, its sine is not negative,
    // and the sense of the turn has to be settled separately.
    int cls = 0;
    V3 axisPoint, axis;  // the line turned about
    double radius = 0;
    double b = 0, theta = 0;
    V3 e;                // the direction across the edge (u for a cone)
    V3 p;
    V3 apex, foot;       // cone only
};

// Splits the distance into a part along the axis and a part around it. On a cylinder of radius 10
// with d = 5 and e at 60 degrees to the axis, b is 0.5, so the curve slides 2.5 along the axis and
// turns by 0.866 * 5 / 10 = 0.433 radians. The transform stays 0 when both parts are within
// tolerance.
int CommonSteps(const CommonMove& m, double d, Transforms& made, int* transform) {
    static const char* const kFn = "QXGetNewEdgeCurveForAnalytics";
    int axial = 0, turn = 0;
    const double c = m.b * d;
    if (std::fabs(c) > kSideTolerance) {
        if (m.cls == GM_CLASS_cyl) {
            if (int err = made.Keep(pf::TransformCreateTranslation(Vec(Mul(c, m.axis)), &axial), axial))
                return TB_KERNEL_REPORT(err, nullptr, kFn);
        } else if (m.cls == GM_CLASS_cone) {
            // A scale about the apex maps the cone onto itself, which a translation along the axis
            // would not do. The factor is the ratio of the apex distances after and before the
            // axial shift: a foot 20 from the apex that moves 5 away from it gives 25 / 20 = 1.25.
            // A foot at the apex, before or after the shift, has no usable ratio and fails.
            const V3 moved = Add(m.foot, Mul(c, m.axis));
            const double from = Norm(Sub(m.apex, m.foot)), to = Norm(Sub(m.apex, moved));
            if (!(from > kSideTolerance) || !(to > kSideTolerance)) return kBoundaryFailed;
            if (int err = made.Keep(pf::TransformCreateEqualScale(Pos(m.apex), to / from, &axial), axial))
                return TB_KERNEL_REPORT(err, nullptr, kFn);
        }
    }
    // The radius divides the turn, so zero, a negative value or NaN is refused before the
    // division.
    if (!(m.radius > 0)) return kBoundaryFailed;
    const double phi = std::sin(m.theta) * d / m.radius;
    if (std::fabs(phi) > kSideTolerance) {
        V3 axis = m.axis;
        // the turn carries P along e: a turn about A moves P along
        // A x (P - axis point), whichever way the surface's u runs
        if (m.cls != GM_CLASS_sphere && Dot(Cross(m.axis, Sub(m.p, m.axisPoint)), m.e) < 0) axis = Mul(-1.0, axis);
        if (int err = made.Keep(pf::TransformCreateRotation(Pos(m.axisPoint), Vec(axis), phi, &turn), turn))
            return TB_KERNEL_REPORT(err, nullptr, kFn);
    }
    // The turn and the axial step share one axis line, and the apex of a cone lies on it, so the
    // two can be applied in either order with the same result.
    return made.Then(turn, axial, transform);
}

// A closed curve on a plane offset in its plane by d towards the side the
// face grows to: a circle keeps its centre and grows by d.
int OffsetClosedPlanarCurve(int curve, const V3& p, const V3& e, double d, int* out) {
    // The circle's record is read, given a new radius and made into a separate curve; the curve
    // passed in is not changed. A curve that is not a circle cannot be read this way and fails.
    GM_CIRCLE_sf_t circle{};
    if (pf::CircleAsk(curve, &circle) != GM_ERR_OK) return kBoundaryFailed;
    const V3 centre = FromGM(circle.basis_set.location);
    // the side point beyond the curve, away from its inside (the centre)
    const double t = Norm(Sub(p, centre));
    const V3 side = Add(p, Mul(10.0 * t, e));
    const double outward = Norm(Sub(side, centre)) > circle.radius ? 1.0 : -1.0;
    const double radius = circle.radius + outward * d;
    // A circle that would shrink to nothing or turn inside out fails: radius 10 changed by -10
    // leaves 0, which is not above the tolerance.
    if (!(radius > kSideTolerance)) return kBoundaryFailed;
    circle.radius = radius;
    return pf::CircleCreate(circle, out) == GM_ERR_OK ? GM_ERR_OK : kBoundaryFailed;
}

}  // namespace

// The caller sets the face before the call. A failure after the B-surface has been made returns
// with its tag still in the record, so the caller has to delete it;
// GatherInfoNeededForExtendingEdges does so.
int QXGetExtendFaceData(ExtendFaceRecord* record) {
    static const char* const kFn = "QXGetExtendFaceData";
    record->edges.clear();
    record->fins.clear();
    if (int err = pf::FaceAskEdges(record->face, record->edges)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    for (int edge : record->edges) {
        std::vector<int> fins;
        if (int err = pf::EdgeAskFins(edge, fins)) return TB_KERNEL_REPORT(err, nullptr, kFn);
        // An edge shared with another face has a fin there as well. Only fins lying on this face
        // are kept, and a fin whose face cannot be read is passed over without failing the call.
        for (int fin : fins) {
            int face = 0;
            if (pf::FinAskFace(fin, &face) == GM_ERR_OK && face == record->face) record->fins.push_back(fin);
        }
    }
    GM_uvbox_t box{};
    if (int err = pf::FaceFindUvbox(record->face, &box)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    std::copy(box.param, box.param + 4, record->faceBox);
    bool sameSense = true;
    if (int err = pf::FaceAskOrientedSurface(record->face, &record->surface, &sameSense))
        return TB_KERNEL_REPORT(err, nullptr, kFn);
    record->orientation = sameSense;
    if (int err = pf::AskClass(record->surface, &record->cls)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    GM_uvbox_t surfaceBox{};
    if (int err = pf::SurfAskUvbox(record->surface, &surfaceBox)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    std::copy(surfaceBox.param, surfaceBox.param + 4, record->surfaceBox);
    // An analytic face is finished here: its curves are computed from the surface's own record, so
    // no B-surface is made and the B-surface box is not written.
    if (IsAnalytic(record->cls)) return GM_ERR_OK;
    // The B-surface is built over the face's own parameter box and not over the whole surface, so
    // the limits read back below are those QXGetExtendEdgeData compares the edges with.
    if (int err = pf::SurfMakeBsurf(record->surface, box, kBsurfTolerance, &record->bsurf))
        return TB_KERNEL_REPORT(err, nullptr, kFn);
    GM_uvbox_t bbox{};
    if (int err = pf::SurfAskUvbox(record->bsurf, &bbox)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    std::copy(bbox.param, bbox.param + 4, record->bsurfBox);
    return GM_ERR_OK;
}

// Expects the edge tag set and a record already filled by QXGetExtendFaceData. The first fin is
// taken as a default and replaced by the one on the record's face, because the parameters read
// below belong to the surface of the fin's face.
int QXGetExtendEdgeData(const ExtendFaceRecord& record, ExtendEdgeRecord* edge) {
    static const char* const kFn = "QXGetExtendEdgeData";
    std::vector<int> fins;
    if (int err = pf::EdgeAskFins(edge->edge, fins)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    if (fins.empty()) return kBoundaryFailed;
    edge->singleFin = fins.size() == 1 ? 1 : 0;
    edge->fin = fins.front();
    if (fins.size() > 1)
        for (int fin : fins) {
            int face = 0;
            if (pf::FinAskFace(fin, &face) == GM_ERR_OK && face == record.face) edge->fin = fin;
        }
    GM_uvbox_t box{};
    if (int err = pf::FinFindUvbox(edge->fin, &box)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    const double* b = record.bsurfBox;
    // Boxes are stored as u low, v low, u high, v high. Sides 0 and 2 are the low and high u
    // limits, 1 and 3 the low and high v limits; 4 and 5 are constant u and constant v inside the
    // surface, with the value kept in iso. With limits 0, 0, 1, 2, a fin box of 1, 0, 1, 2 gives
    // side 2. An edge along which both parameters vary stays at -1.
    edge->side = -1;
    if (box.param[2] - box.param[0] < kSideTolerance) {
        const double u = box.param[0];
        if (std::fabs(u - b[2]) < kSideTolerance) edge->side = 2;
        else if (std::fabs(u - b[0]) < kSideTolerance) edge->side = 0;
        else edge->side = 4, edge->iso = u;
    }
    // Tested after u and without an else, so a fin with no extent in either direction ends up with
    // the v answer.
    if (box.param[3] - box.param[1] < kSideTolerance) {
        const double v = box.param[1];
        if (std::fabs(v - b[3]) < kSideTolerance) edge->side = 3;
        else if (std::fabs(v - b[1]) < kSideTolerance) edge->side = 1;
        else edge->side = 5, edge->iso = v;
    }
    return GM_ERR_OK;
}

// An edge is measured against the record of its own face.
bool IsValidEdgeForExtendSurfaceForV12(int edge, const std::vector<ExtendFaceRecord>& records) {
    std::vector<int> faces;
    // The edge must bound exactly one face: one shared by two faces is refused here whatever its
    // curve, and so is a wire edge without a face.
    if (EdgeFaces(edge, &faces) != GM_ERR_OK || faces.size() != 1) return false;
    int curve = 0, cls = 0;
    if (QX_EDGE_ask_curve(edge, &curve, &cls) != GM_ERR_OK) return false;
    // Lines, circles and ellipses pass on their class alone, through the range of class codes.
    // Other curves must follow a constant parameter of their face, and are refused when the face
    // has no record in the given list.
    if (cls >= GM_CLASS_line && cls <= GM_CLASS_ellipse) return true;
    for (const ExtendFaceRecord& r : records) {
        if (r.face != faces.front()) continue;
        ExtendEdgeRecord data;
        data.edge = edge;
        if (QXGetExtendEdgeData(r, &data) != GM_ERR_OK) return false;
        return data.side != -1;
    }
    return false;
}

// An edge found in none of the records passes. ValidateExtendSurfaceInputEdgesForV12 depends on
// this when it asks the analytic and the other list in turn, as an edge normally stands in just
// one of them.
bool EdgeValidInFaceRecords(const std::vector<ExtendFaceRecord>& records, int edge) {
    for (const ExtendFaceRecord& r : records) {
        if (!Contains(r.edges, edge)) continue;
        if (!IsValidEdgeForExtendSurfaceForV12(edge, records)) return false;
        std::vector<int> neighbours;
        if (EdgeNeighbours(edge, &neighbours) != GM_ERR_OK) return false;
        // The neighbours must pass the same test, including the one-face rule. Where two faces
        // share an edge, a boundary edge that touches the end of that shared edge is therefore
        // refused, even if it is a straight line itself.
        for (int n : neighbours)
            if (!IsValidEdgeForExtendSurfaceForV12(n, records)) return false;
    }
    return true;
}

// Adds to the lists it is given without clearing them, so they must start empty. Zero tags are
// skipped, and faces and neighbours are listed once however many input edges lead to them. Input
// edges are kept out of the neighbours, since they get new curves and do not keep their own.
int GatherInfoNeededForExtendingEdges(const TAG_LIST& edges, std::vector<int>* faces, std::vector<int>* neighbours,
                                      std::vector<ExtendFaceRecord>* analytic,
                                      std::vector<ExtendFaceRecord>* other) {
    static const char* const kFn = "GatherInfoNeededForExtendingEdges";
    for (int i = 0; i < edges.Count(); ++i) {
        const int edge = edges[i];
        if (!edge) continue;
        std::vector<int> own;
        if (int err = EdgeFaces(edge, &own)) return TB_KERNEL_REPORT(err, nullptr, kFn);
        for (int f : own)
            if (!Contains(*faces, f)) faces->push_back(f);
        std::vector<int> near;
        if (int err = EdgeNeighbours(edge, &near)) return TB_KERNEL_REPORT(err, nullptr, kFn);
        for (int n : near)
            if (!edges.Contains(n) && !Contains(*neighbours, n)) neighbours->push_back(n);
    }
    for (int f : *faces) {
        ExtendFaceRecord r;
        r.face = f;
        if (int err = QXGetExtendFaceData(&r)) {
            // This record never reaches the list, so its B-surface is deleted here. Records
            // already in the other list still hold theirs after an error, and the caller has to
            // delete those.
            if (r.bsurf) pf::DeleteEntities({r.bsurf});
            return err;
        }
        (IsAnalytic(r.cls) ? analytic : other)->push_back(std::move(r));
    }
    return GM_ERR_OK;
}

// The plane's normal of a planar edge, and whether the edge is closed (one
// vertex or none).
int QXIsEdgePlanarAndClosed(int edge, double normal[3], bool* planar, bool* closed) {
    static const char* const kFn = "QXIsEdgePlanarAndClosed";
    *planar = false;
    *closed = false;
    // Any vertex arrangement other than open counts as closed. The normal is written even when the
    // edge is not planar, so callers must look at planar before they use it.
    GM_EDGE_type_t type{};
    if (int err = pf::EdgeAskType(edge, &type)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    *closed = type.vertex_type != GM_EDGE_open;
    tagGVector n{};
    if (pf::EdgePlaneNormal(edge, planar, &n) != GM_ERR_OK) return kBoundaryFailed;
    normal[0] = n.x, normal[1] = n.y, normal[2] = n.z;
    return GM_ERR_OK;
}

// Finds a point on the edge and the direction across it, builds the transform that keeps the
// surface in place while carrying the point by d, and applies it to a copy of the edge's curve.
// Success on any path yields a new curve that the caller must delete, even when nothing moved.
int QXGetNewEdgeCurveForAnalytics(const ExtendFaceRecord& record, int edge, double d, int* curve) {
    static const char* const kFn = "QXGetNewEdgeCurveForAnalytics";
    *curve = 0;
    int old = 0, oldClass = 0;
    if (int err = QX_EDGE_ask_curve(edge, &old, &oldClass)) return err;
    tagGPosition position{};
    double across[3], second[3];
    if (int err = QXGetOffsetVector(record.face, edge, &position, across, second)) return err;
    const V3 p{position.x, position.y, position.z};
    const V3 e{across[0], across[1], across[2]};
    Transforms made;
    int transform = 0;
    switch (record.cls) {
        case GM_CLASS_plane: {
            double n[3];
            bool planar = false, closed = false;
            if (int err = QXIsEdgePlanarAndClosed(edge, n, &planar, &closed)) return err;
            // Translating a closed edge would push the whole loop sideways instead of widening it,
            // so it is offset within the plane. This is done for circles; another closed curve,
            // such as an ellipse, fails.
            if (closed) {
                if (oldClass != GM_CLASS_circle) return kBoundaryFailed;
                const int err = OffsetClosedPlanarCurve(old, p, e, d, curve);
                if (!err) QX_CURVE_save_to_file(*curve, "tranfcurve");
                return err;
            }
            // An open edge on a plane slides as a whole along the one direction found at its
            // point, whatever its shape.
            if (int err = made.Keep(pf::TransformCreateTranslation(Vec(Mul(d, e)), &transform), transform))
                return TB_KERNEL_REPORT(err, nullptr, kFn);
            break;
        }
        case GM_CLASS_cyl: {
            GM_CYL_sf_t cyl{};
            if (int err = pf::CylAskRecord(record.surface, &cyl)) return TB_KERNEL_REPORT(err, nullptr, kFn);
            CommonMove m;
            m.cls = record.cls;
            m.axisPoint = FromGM(cyl.basis_set.location);
            m.axis = FromGM(cyl.basis_set.axis);
            m.radius = cyl.radius;
            // For an end circle e runs along the axis, b is 1 or -1 and the move is a pure slide.
            // For a straight generator b is 0 and theta is pi / 2, so the move is a pure turn by d
            // / radius: 10 on a radius of 50 gives 0.2 radians.
            m.b = Dot(m.axis, e);
            m.theta = SafeAcos(m.b);
            m.e = e;
            m.p = p;
            if (int err = CommonSteps(m, d, made, &transform)) return err;
            break;
        }
        case GM_CLASS_cone: {
            GM_CONE_sf_t cone{};
            if (int err = pf::ConeAskRecord(record.surface, &cone)) return TB_KERNEL_REPORT(err, nullptr, kFn);
            CommonMove m;
            m.cls = record.cls;
            m.axisPoint = FromGM(cone.basis_set.location);
            m.axis = FromGM(cone.basis_set.axis);
            m.radius = cone.radius;
            // A half angle of zero would put the apex at infinity and make the division below
            // fail.
            if (!(std::fabs(cone.sin_half_angle) > kSideTolerance)) return kBoundaryFailed;
            const double tanAlpha = cone.sin_half_angle / cone.cos_half_angle;
            // The apex lies back along the axis by radius / tan(half angle): radius 10 at 45
            // degrees puts it 10 behind the basis location.
            m.apex = Sub(m.axisPoint, Mul(cone.radius / tanAlpha, m.axis));
            m.foot = FootOnLine(p, m.axisPoint, m.axis);
            V3 radial, u;
            if (!Unit(Sub(p, m.foot), &radial)) return kBoundaryFailed;
            // e in the plane through P square to the radial direction
            if (!Unit(Sub(e, Mul(Dot(e, radial), radial)), &u)) return kBoundaryFailed;
            // Taking out the radial part turns a direction along a generator into the axis
            // direction itself, so along is 1 or -1 there, and the factor below brings the slant
            // distance down to its axial share. At a half angle of 60 degrees a move of 10 along
            // the generator is 5 along the axis.
            const double along = Dot(m.axis, u);
            m.theta = SafeAcos(along);
            // the axial part of a move along the generators: none for a
            // generator edge, whose u is square to the axis
            m.b = std::fabs(cone.cos_half_angle) * along;
            m.e = u;
            m.p = p;
            if (int err = CommonSteps(m, d, made, &transform)) return err;
            break;
        }
        case GM_CLASS_sphere: {
            GM_SPHERE_sf_t sphere{};
            if (int err = pf::SphereAskRecord(record.surface, &sphere)) return TB_KERNEL_REPORT(err, nullptr, kFn);
            const V3 centre = FromGM(sphere.basis_set.location);
            const double r = sphere.radius;
            double nn[3];
            bool planar = false, closed = false;
            if (int err = QXIsEdgePlanarAndClosed(edge, nn, &planar, &closed)) return err;
            // A full circle on a sphere moves like a circle of latitude, by a shift along its
            // normal and a change of size. An open arc, or an edge that is not planar, takes the
            // other branch and is turned rigidly about the centre.
            if (planar && closed) {
                V3 n{nn[0], nn[1], nn[2]}, radial;
                // The normal is turned to the side the edge moves towards, so that a positive
                // distance makes theta grow and one formula serves both directions.
                if (Dot(n, e) < 0) n = Mul(-1.0, n);
                if (!Unit(Sub(p, centre), &radial)) return kBoundaryFailed;
                // theta is measured from the pole opposite n, so the circle lies at height -r *
                // cos(theta) along n and has radius r * sin(theta). On radius 10, an equator moved
                // by 5.236 goes from 90 to 120 degrees: the shift is 10 * (0 + 0.5) = 5 and the
                // scale is 0.866, which gives a circle of radius 8.66.
                const double theta = kPi - SafeAcos(Dot(radial, n));
                const double moved = theta + d / r;
                // a latitude cannot pass a pole
                if (!(moved > 0.0) || !(moved < kPi) || !(std::sin(theta) > kSideTolerance)) return kBoundaryFailed;
                const double shift = r * (std::cos(theta) - std::cos(moved));
                int translation = 0, scale = 0;
                if (std::fabs(shift) > kSideTolerance)
                    if (int err = made.Keep(pf::TransformCreateTranslation(Vec(Mul(shift, n)), &translation),
                                            translation))
                        return TB_KERNEL_REPORT(err, nullptr, kFn);
                // The scale is centred on the circle's centre after the shift, so the translation
                // has to come first. In the other order the scale would also displace the circle
                // along the normal.
                const V3 centreAfter = Add(FootOnLine(p, centre, n), Mul(shift, n));
                if (int err = made.Keep(
                        pf::TransformCreateEqualScale(Pos(centreAfter), std::sin(moved) / std::sin(theta), &scale),
                        scale))
                    return TB_KERNEL_REPORT(err, nullptr, kFn);
                if (int err = made.Then(translation, scale, &transform)) return TB_KERNEL_REPORT(err, nullptr, kFn);
            } else {
                // turned about the axis of the great circle along e
                tagGUnitVector axis{};
                if (int err = pf::AskAnalyticAxis(record.surface, Pos(p), &axis))
                    return TB_KERNEL_REPORT(err, nullptr, kFn);
                V3 w;
                // The turning axis is square to both the surface's axis direction at P and e. Its
                // product with e is therefore 0, theta comes out as pi / 2 and CommonSteps spends
                // the whole distance on a turn by d / r.
                if (!Unit(Cross(V3{axis.x, axis.y, axis.z}, e), &w)) return kBoundaryFailed;
                CommonMove m;
                m.cls = record.cls;
                m.axisPoint = centre;
                m.axis = w;
                m.radius = r;
                m.b = Dot(w, e);
                m.theta = SafeAcos(m.b);
                m.e = e;
                m.p = p;
                if (int err = CommonSteps(m, d, made, &transform)) return err;
            }
            break;
        }
        case GM_CLASS_torus: {
            GM_TORUS_sf_t torus{};
            if (int err = pf::TorusAskRecord(record.surface, &torus)) return TB_KERNEL_REPORT(err, nullptr, kFn);
            const V3 location = FromGM(torus.basis_set.location), axis = FromGM(torus.basis_set.axis);
            const double major = torus.major_radius, minor = torus.minor_radius;
            double nn[3];
            bool planar = false, closed = false;
            if (int err = QXIsEdgePlanarAndClosed(edge, nn, &planar, &closed)) return err;
            const V3 n{nn[0], nn[1], nn[2]};
            const V3 foot = FootOnLine(p, location, axis);
            // A planar edge whose normal runs along the torus axis, in either sense, lies at one
            // minor angle and is moved around the tube. Other edges are turned in the last branch.
            // The normal is read only after planar has been checked.
            if (planar && std::fabs(1.0 - std::fabs(Dot(n, axis))) < kSideTolerance) {
                // The limit is the minor angle at which the tube meets the torus axis, where major
                // + minor * cos(v) = 0. Major 3 and minor 5 give pi - acos(0.6) = 2.214 radians;
                // major -3 and minor 5 give acos(0.6) = 0.927. A tube that stays clear of the axis
                // may go to pi, its innermost circle.
                double limit = 0;
                if (major > minor) limit = kPi;
                else if (major > 0) limit = kPi - SafeAcos(major / minor);
                else if (major < 0 && -major < minor) limit = SafeAcos(-major / minor);
                else return kBoundaryFailed;
                double uv[2] = {0, 0}, foot3[3], normal3[3];
                const double point[3] = {p.x, p.y, p.z};
                if (int err = JMProjectToSurf(point, record.surface, foot3, normal3, uv, nullptr, nullptr))
                    return TB_KERNEL_REPORT(err, nullptr, kFn);
                tagGPosition at{};
                tagGVector du{}, dv{};
                if (int err = pf::SurfEvalFirstDerivatives(record.surface, uv[0], uv[1], &at, &du, &dv))
                    return TB_KERNEL_REPORT(err, nullptr, kFn);
                // the minor angle measured in (-pi, pi]
                double v = std::remainder(uv[1], 2.0 * kPi);
                // The sign comes from comparing the surface's own v direction with e, because v
                // may run against the direction of the move. A distance of 2 on a minor radius of
                // 4 is a step of 0.5 radians.
                const double step = (Dot({dv.x, dv.y, dv.z}, e) >= 0 ? 1.0 : -1.0) * d / minor;
                // A move past the limit is cut back to it instead of failing. Where the limit lies
                // on the torus axis the new radius is then practically zero, and the check on the
                // two radii below refuses it.
                const double moved = std::clamp(v + step, -limit, limit);
                tagGPosition q{};
                if (int err = pf::SurfEval(record.surface, uv[0], moved, &q))
                    return TB_KERNEL_REPORT(err, nullptr, kFn);
                const V3 pq{q.x, q.y, q.z};
                const V3 footAfter = FootOnLine(pq, location, axis);
                // The size changes with the distance from the torus axis. With major 10 and minor
                // 4, going from v = 0 to pi / 2 shifts the circle by 4 along the axis and takes
                // its radius from 14 to 10, a scale of 0.714. As on the sphere, the scale is about
                // the shifted centre and so must follow the translation.
                const double from = Norm(Sub(p, foot)), to = Norm(Sub(pq, footAfter));
                if (!(from > kSideTolerance) || !(to > kSideTolerance)) return kBoundaryFailed;
                int translation = 0, scale = 0;
                if (Norm(Sub(footAfter, foot)) > kSideTolerance)
                    if (int err = made.Keep(pf::TransformCreateTranslation(Vec(Sub(footAfter, foot)), &translation),
                                            translation))
                        return TB_KERNEL_REPORT(err, nullptr, kFn);
                if (std::fabs(to / from - 1.0) > kSideTolerance)
                    if (int err = made.Keep(pf::TransformCreateEqualScale(Pos(footAfter), to / from, &scale), scale))
                        return TB_KERNEL_REPORT(err, nullptr, kFn);
                if (int err = made.Then(translation, scale, &transform)) return TB_KERNEL_REPORT(err, nullptr, kFn);
            } else {
                // The turning direction is the product of e and the direction to the axis, so that
                // a positive angle carries P along e. Dividing d by the distance from the axis
                // makes the arc travelled at P equal to d. A point on the axis has no such
                // direction and fails.
                V3 inward, w;
                const double reach = Norm(Sub(foot, p));
                if (!Unit(Sub(foot, p), &inward) || !Unit(Cross(e, inward), &w)) return kBoundaryFailed;
                if (int err = made.Keep(pf::TransformCreateRotation(Pos(location), Vec(w), d / reach, &transform),
                                        transform))
                    return TB_KERNEL_REPORT(err, nullptr, kFn);
            }
            break;
        }
        default:
            return kBoundaryFailed;
    }
    // a distance too small to move anything leaves the curve as it is
    if (!transform) {
        if (int err = pf::Copy(old, curve)) return TB_KERNEL_REPORT(err, nullptr, kFn);
        return GM_ERR_OK;
    }
    // The transform works in place, so it is applied to a copy: the original still belongs to the
    // edge, which is not replaced until QXExtendReplaceSurfs. A copy that cannot be transformed is
    // deleted before the error is returned.
    int copy = 0;
    if (int err = pf::Copy(old, &copy)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    if (int err = pf::GeomTransform(copy, transform, kNewCurveTolerance)) {
        pf::DeleteEntities({copy});
        return TB_KERNEL_REPORT(err, nullptr, kFn);
    }
    *curve = copy;
    QX_CURVE_save_to_file(copy, "tranfcurve");
    return GM_ERR_OK;
}

// Builds three arrays that run in step: edges, their curves and their tolerances. Input edges come
// first with new curves, then the edges that keep their own. The output is written only on
// success, and with no records the call succeeds and leaves it untouched.
int QXComputeNewEdgeDataForAnalytics(const std::vector<ExtendFaceRecord>& records, const TAG_LIST& edges,
                                     const std::vector<int>& faces, const std::vector<int>& neighbours,
                                     double distance, ExtendEdgeCurves* out) {
    static const char* const kFn = "QXComputeNewEdgeDataForAnalytics";
    if (records.empty()) return GM_ERR_OK;
    if (!out) return kBoundaryFailed;
    ExtendEdgeCurves set;
    // Deletes just the curves created in this call. Curves of edges that stay as they are go into
    // the curve list but not into the made list, since they still belong to their edges.
    auto fail = [&](int err) {
        pf::DeleteEntities(set.made);
        return err;
    };
    // The pool starts with the edges of all recorded faces, each once. Input edges and neighbours
    // are taken out as they are dealt with, and what remains at the end keeps its present curve.
    std::vector<int> pool;
    for (const ExtendFaceRecord& r : records)
        for (int e : r.edges)
            if (!Contains(pool, e)) pool.push_back(e);
    std::vector<int> unprocessed;
    for (int i = 0; i < edges.Count(); ++i)
        if (edges[i]) unprocessed.push_back(edges[i]);
    for (const ExtendFaceRecord& r : records) {
        std::vector<int> mine;
        for (int e : unprocessed)
            if (Contains(r.edges, e)) mine.push_back(e);
        // Each input edge goes to the first record that contains it. A later face whose sole input
        // edge has already been taken that way counts as having none, and the whole call fails.
        if (mine.empty()) return fail(TB_KERNEL_REPORT(kBoundaryFailed, "a face has no edge to extend", kFn));
        for (int e : mine) {
            unprocessed.erase(std::find(unprocessed.begin(), unprocessed.end(), e));
            int curve = 0;
            if (int err = QXGetNewEdgeCurveForAnalytics(r, e, distance, &curve)) return fail(err);
            set.made.push_back(curve);
            double precision = 0;
            if (int err = pf::EdgeAskPrecision(e, &precision)) return fail(TB_KERNEL_REPORT(err, nullptr, kFn));
            set.edges.push_back(e);
            set.curves.push_back(curve);
            set.tolerances.push_back(precision);
            pool.erase(std::remove(pool.begin(), pool.end(), e), pool.end());
        }
    }
    std::vector<int> kept;
    for (int n : neighbours) {
        pool.erase(std::remove(pool.begin(), pool.end(), n), pool.end());
        if (edges.Contains(n)) continue;
        std::vector<int> own;
        if (int err = EdgeFaces(n, &own)) return fail(TB_KERNEL_REPORT(err, nullptr, kFn));
        int inList = 0;
        for (int f : own) inList += Contains(faces, f) ? 1 : 0;
        // A neighbour is kept when exactly one of its faces is being extended. One shared by two
        // such faces, or belonging to none, is left out of the set; it has already left the pool,
        // so the loop below does not bring it back.
        if (inList == 1 && !Contains(kept, n)) kept.push_back(n);
    }
    for (int e : pool)
        if (!Contains(kept, e)) kept.push_back(e);
    for (int e : kept) {
        int curve = 0, cls = 0;
        double precision = 0;
        if (int err = QX_EDGE_ask_curve(e, &curve, &cls)) return fail(err);
        if (int err = pf::EdgeAskPrecision(e, &precision)) return fail(TB_KERNEL_REPORT(err, nullptr, kFn));
        set.edges.push_back(e);
        set.curves.push_back(curve);
        set.tolerances.push_back(precision);
    }
    *out = std::move(set);
    return GM_ERR_OK;
}

// The faces onto their surfaces (the B-surface where a record has one, else
// its own) and the edges onto their new curves, in place.
int QXExtendReplaceSurfs(const std::vector<ExtendFaceRecord>& records, const ExtendEdgeCurves& curves, int version) {
    static const char* const kFn = "QXExtendReplaceSurfs";
    std::vector<int> faces, surfaces;
    std::vector<char> senses;
    // Faces, surfaces and senses are matched by position, so each record must add one entry to all
    // three. The sense is the one read from the original face and keeps the face's orientation on
    // its replacement.
    for (const ExtendFaceRecord& r : records) {
        faces.push_back(r.face);
        surfaces.push_back(r.bsurf ? r.bsurf : r.surface);
        senses.push_back(r.orientation ? 1 : 0);
    }
    GM_FACE_replace_surfs_o_t options{};
    options.o_t_version = kReplaceOptionsVersion;
    options.check_fa_fa = kReplaceCheckFaces;
    // The options hold bare pointers into the caller's vectors, so these must not change or go
    // away before the replacement call returns. The edge count covers all three arrays.
    options.n_edges = static_cast<int>(curves.edges.size());
    options.edges = curves.edges.data();
    options.curves = curves.curves.data();
    options.edge_tolerances = curves.tolerances.data();
    options.check_token = GM_replace_check_token;
    options.token_a = GM_replace_token_a;
    options.token_b = GM_replace_token_b;
    // Version 0 has a token of its own; every other version gets the second one.
    options.token_c = version == 0 ? kReplaceTokenVersion0 : kReplaceTokenVersion1;
    options.token_d = GM_replace_token_d;
    GM_track_r_t tracking{};
    GM_replace_r_t results{};
    const int err = pf::FaceReplaceSurfs3(faces, surfaces, senses, kReplaceTolerance, options, &tracking, &results);
    // The tracking record is freed before the error is looked at, so that it is released on the
    // failing path as well.
    GM_track_r_f(&tracking);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    // A call without a kernel error can still report that the replacement was not carried out, so
    // the status is checked separately and returned as the error.
    if (results.status != GM_replace_done) return TB_KERNEL_REPORT(results.status, nullptr, kFn);
    // faces left on B-surfaces that are planes go back onto planes
    if (std::any_of(records.begin(), records.end(), [](const ExtendFaceRecord& r) { return r.bsurf != 0; })) {
        int changed = 0;
        if (int e2 = pf::FaceSimplifyGeom(faces, &changed)) return TB_KERNEL_REPORT(e2, nullptr, kFn);
    }
    return GM_ERR_OK;
}

}  // namespace surface

using namespace surface;

// Edges picked through the proxy are added to the caller's list, which stays extended after the
// call. Unsuitable edges are counted and are not an error: the function fails only for missing
// arguments, an unreadable selection or a failed gathering of data.
extern "C" int ValidateExtendSurfaceInputEdgesForV12(IUnknown* edgeProxy, TAG_LIST* edges, int* validCount,
                                                     int* invalidCount) {
    static const char* const kFn = "ValidateExtendSurfaceInputEdgesForV12";
    if (!edges || !validCount || !invalidCount) return kBoundaryFailed;
    if (edgeProxy) {
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(edgeProxy, entities))) return kBoundaryFailed;
        for (int e : entities) edges->Add(e);
    }
    std::vector<int> list;
    for (int i = 0; i < edges->Count(); ++i)
        if ((*edges)[i]) list.push_back((*edges)[i]);
    const int n = static_cast<int>(list.size());
    *validCount = 0;
    *invalidCount = 0;
    if (n == 0) return GM_ERR_OK;
    int type = 0;
    // The first edge's body speaks for the whole list. If it is not a sheet, every edge is counted
    // as invalid and the geometry is not examined.
    const int body = pf::GetOwningBody(list.front());
    if (!body || pf::BodyAskType(body, &type) != GM_ERR_OK || type != GM_BODY_type_sheet) {
        *invalidCount = n;
        return GM_ERR_OK;
    }
    std::vector<bool> valid(list.size(), true);
    for (size_t i = 0; i < list.size(); ++i) {
        std::vector<int> faces;
        if (EdgeFaces(list[i], &faces) != GM_ERR_OK || faces.size() != 1) valid[i] = false;
    }
    std::vector<int> faces, neighbours;
    std::vector<ExtendFaceRecord> analytic, other;
    const int err = GatherInfoNeededForExtendingEdges(*edges, &faces, &neighbours, &analytic, &other);
    // The B-surfaces are collected before the error is tested, because a gathering that failed
    // halfway may already have made some. They serve only for measuring here and are deleted on
    // both paths.
    std::vector<int> made;
    for (const ExtendFaceRecord& r : other)
        if (r.bsurf) made.push_back(r.bsurf);
    if (err) {
        pf::DeleteEntities(made);
        return TB_KERNEL_REPORT(err, nullptr, kFn);
    }
    // An edge must pass against both lists; the list that does not contain it lets it through. A
    // result already set to false by the one-face test is not raised again.
    for (size_t i = 0; i < list.size(); ++i)
        if (!EdgeValidInFaceRecords(analytic, list[i]) || !EdgeValidInFaceRecords(other, list[i])) valid[i] = false;
    pf::DeleteEntities(made);
    *validCount = static_cast<int>(std::count(valid.begin(), valid.end(), true));
    *invalidCount = n - *validCount;
    return GM_ERR_OK;
}

// Gathers the faces and neighbours, computes new curves separately for analytic and other faces,
// joins them and replaces everything in a single call. Each step runs only while there is no
// error, so control still reaches the clean-up below after a failure.
extern "C" HRESULT QXModifyBoundaries(IUnknown* domain, int* body, int featureId, int version, int* featureError,
                                      TAG_LIST* edges, double distance, int extensionType, bool checkGeometry,
                                      bool* checksPassed) {
    if (!pf::EntryCheck("QXModifyBoundaries").Entities({body ? *body : 0}).List(edges)) return pf::kForeignInput;
    // Cleared at the start and afterwards handed only to the B-surface calculation, so it remains
    // false when all the faces are analytic.
    if (checksPassed) *checksPassed = false;
    if (!body || !edges || edges->IsEmpty() || !std::isfinite(distance)) return E_FAIL;
    QXGenerateATPInfoForExtendSurface(edges, distance, extensionType);
    const std::string debugName = domain && featureId != -1 ? pf::FeatureDebugName(domain, featureId) : std::string();
    std::vector<int> faces, neighbours;
    std::vector<ExtendFaceRecord> analytic, other;
    int err = GatherInfoNeededForExtendingEdges(*edges, &faces, &neighbours, &analytic, &other);
    ExtendEdgeCurves analyticSet;
    if (!err && !analytic.empty())
        err = QXComputeNewEdgeDataForAnalytics(analytic, *edges, faces, neighbours, distance, &analyticSet);
    ExtendEdgeCurves bsurfSet;
    if (!err && !other.empty())
        err = QXComputeNewEdgeDataForBSurfs(other, *edges, faces, neighbours, distance, extensionType, debugName,
                                            checkGeometry, checksPassed, &bsurfSet);
    // one set, B-surface entries first
    ExtendEdgeCurves joined = bsurfSet;
    // Only the lists for the replacement are joined. The joined set's made list still names just
    // the B-surface curves, which is why the clean-up goes through the two original sets.
    joined.edges.insert(joined.edges.end(), analyticSet.edges.begin(), analyticSet.edges.end());
    joined.curves.insert(joined.curves.end(), analyticSet.curves.begin(), analyticSet.curves.end());
    joined.tolerances.insert(joined.tolerances.end(), analyticSet.tolerances.begin(), analyticSet.tolerances.end());
    std::vector<ExtendFaceRecord> all = analytic;
    all.insert(all.end(), other.begin(), other.end());
    // new B-curves that belong to no part join the body's part
    for (size_t i = 0; !err && i < joined.curves.size(); ++i) {
        // Curves of other classes are passed over. A B-curve that already has a part, such as one
        // still on a kept edge, is left where it is.
        int cls = 0, part = 0;
        int e2 = pf::AskClass(joined.curves[i], &cls);
        if (!e2 && cls == GM_CLASS_bcurve) e2 = pf::CurveAskPart(joined.curves[i], &part);
        if (!e2 && cls == GM_CLASS_bcurve && part == 0) e2 = pf::PartAddGeom(*body, joined.curves[i]);
        if (e2) err = TB_KERNEL_REPORT(e2, nullptr, "QXModifyBoundaries");
    }
    if (!err) err = QXExtendReplaceSurfs(all, joined, version);
    // the new curves and surfaces were copied onto the edges and faces: they
    // leave the part and go
    std::vector<int> bsurfs;
    // Taken from the records and not from a result of the calculation, so B-surfaces are also
    // found when an earlier step failed.
    for (const ExtendFaceRecord& r : other)
        if (r.bsurf) bsurfs.push_back(r.bsurf);
    // Runs after success and failure alike and ignores the return codes, so a piece that never
    // joined the part does not hide the first error. The kept edges' own curves are in none of
    // these lists.
    for (const std::vector<int>* made : {&analyticSet.made, &bsurfSet.made, &bsurfs}) {
        pf::PartRemoveGeoms(*body, *made);
        pf::DeleteEntities(*made);
    }
    if (err) {
        // The feature error is set for this one cause; for other failures the caller's value is
        // left as it was.
        if (err == kBoundaryNotSmooth && featureError) *featureError = kExtendErrorNotSmooth;
        return E_FAIL;
    }
    if (domain && featureId != -1) {
        // Edges and faces keep their tags through the replacement in place, so each is named as
        // the successor of itself. The body has already been changed by now, so a failure here
        // returns E_FAIL with the new boundary in place.
        for (int i = 0; i < edges->Count(); ++i)
            if ((*edges)[i] && FAILED(pf::NameModifiedFace(domain, (*edges)[i], (*edges)[i], featureId, 1, *body)))
                return E_FAIL;
        for (int f : faces)
            if (FAILED(pf::NameModifiedFace(domain, f, f, featureId, 1, *body))) return E_FAIL;
    }
    return S_OK;
}
