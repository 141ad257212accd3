// The half section of a tube end treatment. A U, V or neck end is a wall of
// the tube's thickness about a wall centreline: from the open end, a straight
// part of length b at the treated radius (U and neck), a transition at the
// angle c back to the tube's wall radius, and the corner between the
// transition and the wall rounded with radius d + t/2. The dome is a
// hemispherical shell (or cap, on a solid tube) of the tube's outer radius.
#include "sweep/TubeEndProfile.h"

#include <cmath>
#include <numbers>

#include <gmkernel/gm.h>

#include "frame/Platform.h"

namespace sweep {
namespace {

struct P2 {
    double s = 0, r = 0;
};
P2 operator+(P2 a, P2 b) { return {a.s + b.s, a.r + b.r}; }
P2 operator-(P2 a, P2 b) { return {a.s - b.s, a.r - b.r}; }
P2 operator*(double k, P2 a) { return {k * a.s, k * a.r}; }
double Dot(P2 a, P2 b) { return a.s * b.s + a.r * b.r; }
double Norm(P2 a) { return std::sqrt(Dot(a, a)); }
// The left normal of a unit direction (towards larger rho for +s).
P2 Normal(P2 u) { return {-u.r, u.s}; }

ProfilePiece Line(P2 p, P2 q) {
    ProfilePiece piece;
    piece.p[0] = p.s;
    piece.p[1] = p.r;
    piece.q[0] = q.s;
    piece.q[1] = q.r;
    return piece;
}

ProfilePiece Arc(P2 p, P2 q, P2 centre) {
    ProfilePiece piece = Line(p, q);
    piece.arc = true;
    piece.centre[0] = centre.s;
    piece.centre[1] = centre.r;
    piece.radius = Norm(p - centre);
    return piece;
}

// An element of the wall centreline.
struct Element {
    bool arc = false;
    P2 p, q, centre;
    P2 startDir, endDir;  // unit tangents where it starts and ends
};

int LayOutDome(const TubeEndRequest& rq, TubeEndProfile* out) {
    const double R = rq.D / 2;
    if (rq.straightLength < R - rq.tolerance) return kFeEndTooLong;
    const P2 centre{R, 0};
    auto& pieces = out->pieces;
    if (rq.solidTube) {
        pieces.push_back(Arc({R, R}, {0, 0}, centre));
        pieces.push_back(Line({0, 0}, {R, 0}));
        pieces.push_back(Line({R, 0}, {R, R}));
    } else {
        const double r = R - rq.t;
        pieces.push_back(Arc({R, R}, {0, 0}, centre));
        pieces.push_back(Line({0, 0}, {R - r, 0}));
        pieces.push_back(Arc({R - r, 0}, {R, r}, centre));
        pieces.push_back(Line({R, r}, {R, R}));
    }
    out->extent = R;
    return 0;
}

// The ends of the offset of every centreline element to one side by h, in
// order: sharp corners between lines are mitred, so a line's end there is
// also the next line's start.
std::vector<P2> OffsetEnds(const std::vector<Element>& line, double h) {
    std::vector<P2> pts;
    pts.reserve(2 * line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Element& e = line[i];
        P2 a = e.p + h * Normal(e.startDir);
        P2 b = e.q + h * Normal(e.endDir);
        if (i > 0 && !line[i - 1].arc && !e.arc) {
            const P2 na = Normal(line[i - 1].endDir), nb = Normal(e.startDir);
            a = e.p + (h / (1 + Dot(na, nb))) * (na + nb);
            pts.back() = a;
        }
        pts.push_back(a);
        pts.push_back(b);
    }
    return pts;
}

// One offset copy of a line of the wall centreline, from start to end (the
// line moved along its in-plane normal, the other way for side 1). A copy
// that runs backwards means the wall folds over itself (2504); one of no
// length is left out.
int ProcessLineCenterlineSegment(int /*side*/, const Element& segment, P2 start, P2 end, double tol,
                                 std::vector<ProfilePiece>& pieces) {
    const P2 dir = segment.q - segment.p;
    if (Dot(end - start, dir) < -tol * Norm(dir)) return kFeEndAngle;
    if (Norm(end - start) > tol) pieces.push_back(Line(start, end));
    return 0;
}

// One offset copy of an arc of the wall centreline: the concentric arc from
// start to end, its radius changed by the offset. An arc whose radius
// vanishes becomes a point and is left out.
int ProcessArcCenterlineSegment(int /*side*/, const Element& segment, P2 start, P2 end, double tol,
                                std::vector<ProfilePiece>& pieces) {
    if (Norm(start - segment.centre) > tol) pieces.push_back(Arc(start, end, segment.centre));
    return 0;
}

// The offset of the centreline to one side by h: the pieces from the open
// end inwards. *first and *last receive its two ends.
int OffsetSide(const std::vector<Element>& line, int side, double h, double tol, std::vector<ProfilePiece>& pieces,
               P2* first, P2* last) {
    const std::vector<P2> pts = OffsetEnds(line, side == 0 ? h : -h);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const P2 a = pts[2 * i], b = pts[2 * i + 1];
        const int error = line[i].arc ? ProcessArcCenterlineSegment(side, line[i], a, b, tol, pieces)
                                       : ProcessLineCenterlineSegment(side, line[i], a, b, tol, pieces);
        if (error) return error;
    }
    *first = pts.front();
    *last = pts.back();
    return 0;
}

ProfilePiece Reversed(ProfilePiece piece) {
    std::swap(piece.p[0], piece.q[0]);
    std::swap(piece.p[1], piece.q[1]);
    return piece;
}

// The wall of thickness 2 h about the centreline as one closed loop: the
// offset to side 0, a line across the inner end, the offset to side 1 back
// and a line across the open end.
int MakeProfileFromWallCenterline(const std::vector<Element>& line, double h, double tol,
                                  std::vector<ProfilePiece>* pieces) {
    std::vector<ProfilePiece> outer, inner;
    P2 outerFirst, outerLast, innerFirst, innerLast;
    if (int error = OffsetSide(line, 0, h, tol, outer, &outerFirst, &outerLast)) return error;
    if (int error = OffsetSide(line, 1, h, tol, inner, &innerFirst, &innerLast)) return error;
    *pieces = outer;
    pieces->push_back(Line(outerLast, innerLast));
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) pieces->push_back(Reversed(*it));
    pieces->push_back(Line(innerFirst, outerFirst));
    return 0;
}

int LayOutWall(const TubeEndRequest& rq, double b, double c, double d, TubeEndProfile* out) {
    const double tol = rq.tolerance;
    const double h = rq.t / 2;
    const double wall = rq.D / 2 - h;  // wall-centre radius of the tube
    const double treated = rq.shape == kTreatNeck ? rq.a / 2 - h : rq.a / 2 + h;
    const double delta = treated - wall;
    // the transition turns outwards for U and V, inwards for the neck
    const double turn = rq.shape == kTreatNeck ? -1.0 : 1.0;
    if (delta * turn < -tol) return kFeEndAngle;  // the transition never meets the treated radius
    const double rise = std::fabs(delta);
    const double R = d + h;
    const double transition = rise / std::sin(c);
    const double tangent = R * std::tan(c / 2);
    // the rounding must leave a straight run on the transition
    if (rise <= tol || tangent > transition - tol) return kFeEndRounding;

    const double s0 = rq.shape == kTreatV ? 0.0 : b;
    const P2 start{s0, treated};
    const P2 corner{s0 + rise * std::cos(c) / std::sin(c), wall};
    const P2 u{std::cos(c), -turn * std::sin(c)};  // along the transition, inwards
    const P2 t1 = corner - tangent * u;
    const P2 t2{corner.s + tangent, wall};
    out->extent = t2.s;
    if (out->extent > rq.straightLength + tol) return kFeEndTooLong;

    std::vector<Element> line;
    const P2 axial{1, 0};
    if (rq.shape != kTreatV) line.push_back({false, {0, treated}, start, {}, axial, axial});
    if (Norm(t1 - start) > tol) line.push_back({false, start, t1, {}, u, u});
    line.push_back({true, t1, t2, {t2.s, wall + turn * R}, u, axial});

    return MakeProfileFromWallCenterline(line, h, tol, &out->pieces);
}

}  // namespace

int LayOutTubeEndProfile(const TubeEndRequest& rq, TubeEndProfile* profile) {
    *profile = TubeEndProfile{};
    const double tol = rq.tolerance;
    const bool wallShape = rq.shape == kTreatU || rq.shape == kTreatV || rq.shape == kTreatNeck;
    // U and V widen a bore a solid tube does not have
    if ((rq.shape == kTreatU || rq.shape == kTreatV) && rq.solidTube) return kFeEndSolidTube;
    if (rq.segmentCount <= 0) return kFeEndNoCentreline;
    const double d = std::fabs(rq.d) < tol ? 0.0 : rq.d;
    double b = rq.shape == kTreatV ? 0.0 : (std::fabs(rq.b) < tol ? 0.0 : rq.b);
    if (d < 0) return kFeEndNegativeRadius;
    const double c = rq.shape == kTreatDome ? kEndAngleMin : rq.c;
    if (!(c >= kEndAngleMin && c <= kEndAngleMax)) return kFeEndAngle;
    if (!wallShape && rq.shape != kTreatDome) return -1;
    if (rq.shape == kTreatNeck && rq.a - rq.D > tol) return kFeEndNeckTooLarge;
    // a neck whose outside is no wider than its two walls leaves no bore:
    // its wall would reach the axis
    if (rq.shape == kTreatNeck && (!(rq.a > tol) || !(rq.a - 2 * rq.t > tol))) return kFeEndBoreTooSmall;
    if ((rq.shape == kTreatU || rq.shape == kTreatV) && (rq.D - 2 * rq.t) - rq.a > tol) return kFeEndBoreTooSmall;
    if ((rq.shape == kTreatU || rq.shape == kTreatNeck) && !(b > 0)) return kFeEndNoLength;
    if (!rq.endIsLine) return kFeEndNotLine;
    if (!(rq.D > 0) || !(rq.t > 0) || (!rq.solidTube && !(rq.t < rq.D / 2))) return kFeEndAngle;
    const int error = rq.shape == kTreatDome ? LayOutDome(rq, profile) : LayOutWall(rq, b, c, d, profile);
    if (error) *profile = TubeEndProfile{};
    return error;
}

void MeasureProfile(const TubeEndProfile& profile, double* area, double* momentAboutAxis) {
    // Green's theorem round the loop: area = 1/2 (s dr - r ds), moment = -r^2/2 ds
    double A = 0, M = 0;
    for (const ProfilePiece& piece : profile.pieces) {
        if (!piece.arc) {
            const double s0 = piece.p[0], r0 = piece.p[1], s1 = piece.q[0], r1 = piece.q[1];
            A += 0.5 * (s0 * r1 - s1 * r0);
            M += -(s1 - s0) / 2 * (r0 * r0 + r0 * r1 + r1 * r1) / 3;
            continue;
        }
        const double cs = piece.centre[0], cr = piece.centre[1], R = piece.radius;
        const double a0 = std::atan2(piece.p[1] - cr, piece.p[0] - cs);
        double sweep = std::atan2(piece.q[1] - cr, piece.q[0] - cs) - a0;
        if (sweep > std::numbers::pi) sweep -= 2 * std::numbers::pi;
        if (sweep < -std::numbers::pi) sweep += 2 * std::numbers::pi;
        constexpr int kSteps = 2000;  // Simpson's rule; the integrands are smooth
        const double step = sweep / kSteps;
        for (int i = 0; i <= kSteps; ++i) {
            const double th = a0 + i * step;
            const double w = (i == 0 || i == kSteps) ? 1 : (i % 2 ? 4 : 2);
            const double s = cs + R * std::cos(th), r = cr + R * std::sin(th);
            const double ds = -R * std::sin(th), dr = R * std::cos(th);
            A += w * step / 3 * 0.5 * (s * dr - r * ds);
            M += w * step / 3 * (-r * r / 2 * ds);
        }
    }
    if (A < 0) {
        A = -A;
        M = -M;
    }
    *area = A;
    *momentAboutAxis = M;
}

namespace {

// One piece of the profile as a kernel curve in space, with its interval:
// the plane through the end point spanned by the inward direction (s) and
// the radial one (rho), whose normal turns s into rho.
int PieceCurve(const ProfilePiece& piece, const tagGPosition& endPoint, const tagGUnitVector& inward,
               const tagGUnitVector& radial, int* curve, GM_interval_t* interval) {
    auto at = [&](double s, double r) {
        return McMakePosition(endPoint.x + s * inward.x + r * radial.x, endPoint.y + s * inward.y + r * radial.y,
                              endPoint.z + s * inward.z + r * radial.z);
    };
    auto along = [&](double s, double r) {
        return McMakeUnitVector(s * inward.x + r * radial.x, s * inward.y + r * radial.y, s * inward.z + r * radial.z);
    };
    if (!piece.arc) {
        const double ds = piece.q[0] - piece.p[0], dr = piece.q[1] - piece.p[1];
        const double length = std::hypot(ds, dr);
        *interval = GM_interval_t{{0.0, length}};
        return pf::LineCreate(at(piece.p[0], piece.p[1]), along(ds / length, dr / length), curve);
    }
    const tagGUnitVector normal = McMakeUnitVector(inward.y * radial.z - inward.z * radial.y,
                                                   inward.z * radial.x - inward.x * radial.z,
                                                   inward.x * radial.y - inward.y * radial.x);
    const double a0 = std::atan2(piece.p[1] - piece.centre[1], piece.p[0] - piece.centre[0]);
    double turn = std::atan2(piece.q[1] - piece.centre[1], piece.q[0] - piece.centre[0]) - a0;
    if (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
    if (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
    const tagGUnitVector axis = turn >= 0 ? normal : McMakeUnitVector(-normal.x, -normal.y, -normal.z);
    *interval = GM_interval_t{{0.0, std::fabs(turn)}};
    return pf::CircleCreate(at(piece.centre[0], piece.centre[1]), axis,
                            along(piece.p[0] - piece.centre[0], piece.p[1] - piece.centre[1]), piece.radius, curve);
}

}  // namespace

HRESULT ImprintTubeEndProfile(const TubeEndProfile& profile, const tagGPosition& endPoint,
                              const tagGUnitVector& inward, const tagGUnitVector& radial, IUnknown* domain,
                              int featureId, int body) {
    if (profile.pieces.empty()) return E_INVALIDARG;
    std::vector<int> acorns;
    if (pf::BodyAskVertices(body, acorns) != GM_ERR_OK) return E_UNEXPECTED;
    int label = 0;
    for (const ProfilePiece& piece : profile.pieces) {
        int curve = 0;
        GM_interval_t interval{};
        if (PieceCurve(piece, endPoint, inward, radial, &curve, &interval) != GM_ERR_OK) return E_UNEXPECTED;
        const HRESULT hr = ImprintAndAttribute(body, curve, interval.value[0], interval.value[1], ++label, domain,
                                               featureId, true);
        pf::DeleteIfAlive(curve);
        if (FAILED(hr)) return hr;
    }
    for (int v : acorns) pf::VertexDeleteAcorn(v);
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces) != GM_ERR_OK || faces.size() != 1) return E_FAIL;
    return S_OK;
}

HRESULT CalcProfilePlane(const tagGPosition& endPoint, const tagGUnitVector& inward, tagGUnitVector* normal,
                         tagGPosition* planeOrigin) {
    const double in[3] = {inward.x, inward.y, inward.z};
    if (!(std::hypot(in[0], in[1], in[2]) > 0)) return E_INVALIDARG;
    auto cross = [](const double a[3], const double b[3], double out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto unit = [](double v[3]) {
        const double n = std::hypot(v[0], v[1], v[2]);
        if (!(n > 0) || !std::isfinite(n)) return false;
        for (int i = 0; i < 3; ++i) v[i] /= n;
        return true;
    };
    // the radial direction: square to the line in the bending plane, else
    // square to the line and to a coordinate axis away from it
    const double bend[3] = {normal->x, normal->y, normal->z};
    double radial[3];
    cross(bend, in, radial);
    if (!unit(radial)) {
        const double e[3] = {std::fabs(in[0]) < 0.9 ? 1.0 : 0.0, std::fabs(in[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        double side[3];
        cross(in, e, side);
        cross(side, in, radial);
        unit(radial);
    }
    double n[3];
    cross(in, radial, n);
    *normal = McMakeUnitVector(n[0], n[1], n[2]);
    *planeOrigin = endPoint;
    return S_OK;
}

HRESULT ImprintAndAttribute(int body, int curve, double t0, double t1, int label, IUnknown* domain, int featureId,
                            bool fill) {
    const int edge = pf::ImprintCurveOnBody(body, curve, GM_interval_t{{t0, t1}}, fill);
    if (!edge) return E_FAIL;
    return pf::NameProfileEdge(domain, edge, label, featureId);
}

}  // namespace sweep
