// Moves along a path for the host's move command: the point a distance away
// along the path's tangent at its start, or along the path itself with the
// rigid transform that carries the path's frame at the start to its frame
// there (the frame travels along the path without twisting about it).
#include <tarnbrook/face_edit.h>

#include "faceedit/FaceEditGeometry.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <entlist/taglist.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const char* const kApproximate = "QXGetDataForMoveAlongPathApproximately";

// A path vertex lies on the start point within this distance.
constexpr double kAtStart = 1e-5;

double Distance(const GM_vector_t& a, const tagGPosition& b) {
    return std::hypot(a.coord[0] - b.x, a.coord[1] - b.y, a.coord[2] - b.z);
}

const char* const kExact = "QXGetDataForMoveAlongPath";
// The code whose feature error a path that cannot be walked sets.
constexpr int kPathFailure = 3;
// Steps of the frame along each edge, and of the search for the start.
constexpr int kFrameSteps = 32;
constexpr int kSearchSteps = 64;

struct Vec3 {
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
bool Normalise(Vec3* v) {
    const double l = std::sqrt(Dot(*v, *v));
    if (!(l > faceedit::kNullLength) || !std::isfinite(l)) return false;
    *v = (1.0 / l) * *v;
    return true;
}
Vec3 AsVec3(const tagGPosition& p) { return {p.x, p.y, p.z}; }

// One edge of the path as the walk from the start meets it.
struct PathPiece {
    int curve = 0;
    GM_interval_t interval{};
    bool withCurve = true;  // the walk runs along the curve's parameter
    double length = 0.0;
};

// The position and unit tangent (along the walk) at an arc length into a
// piece.
int PieceAt(const PathPiece& piece, double s, Vec3* point, Vec3* tangent) {
    double t = 0.0;
    const double d = std::clamp(s, 0.0, piece.length);
    if (int err = pf::CurveParameterAtDistance(piece.curve, piece.interval, d, piece.withCurve, &t)) return err;
    tagGPosition p{};
    tagGVector v{};
    if (int err = pf::CurveEvalWithTangent(piece.curve, t, &p, &v)) return err;
    *point = AsVec3(p);
    *tangent = piece.withCurve ? Vec3{v.x, v.y, v.z} : Vec3{-v.x, -v.y, -v.z};
    return Normalise(tangent) ? 0 : GM_ERR_general;
}

// The edges chained from the start vertex: the path's first end, or its
// second when the start lies on that one only; on a closed path the vertex
// at the start, else the first edge's first vertex. Branches and pieces
// that do not join fail.
int WalkPath(const std::vector<int>& edges, const tagGPosition& start, std::vector<PathPiece>& walk) {
    struct Ends {
        int v[2];
    };
    std::vector<Ends> ends(edges.size());
    std::vector<std::pair<int, int>> degree;  // vertex, edges at it
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (int err = pf::EdgeAskVertices(edges[i], ends[i].v)) return err;
        for (int v : ends[i].v) {
            auto it = std::find_if(degree.begin(), degree.end(), [v](const auto& d) { return d.first == v; });
            if (it == degree.end()) degree.push_back({v, 1});
            else ++it->second;
        }
    }
    std::vector<int> open;
    for (const auto& [v, n] : degree) {
        if (n > 2) return GM_ERR_bad_argument;  // a branch
        if (n == 1) open.push_back(v);
    }
    auto at = [&](int v) {
        tagGPosition p{};
        return pf::VertexPosition(v, &p) == 0 && Distance(GM_vector_t{{p.x, p.y, p.z}}, start) < kAtStart;
    };
    int from = 0;
    if (open.size() == 2) {
        from = at(open[1]) && !at(open[0]) ? open[1] : open[0];
    } else if (open.empty()) {
        from = ends[0].v[0];
        for (const auto& d : degree)
            if (at(d.first)) from = d.first;
    } else {
        return GM_ERR_bad_argument;
    }
    std::vector<bool> used(edges.size(), false);
    for (std::size_t walked = 0; walked < edges.size(); ++walked) {
        std::size_t next = edges.size();
        for (std::size_t i = 0; i < edges.size() && next == edges.size(); ++i)
            if (!used[i] && (ends[i].v[0] == from || ends[i].v[1] == from)) next = i;
        if (next == edges.size()) return GM_ERR_bad_argument;  // pieces that do not join
        used[next] = true;
        PathPiece piece;
        if (int err = pf::EdgeAskCurve(edges[next], &piece.curve)) return err;
        if (int err = pf::EdgeFindInterval(edges[next], &piece.interval)) return err;
        if (int err = pf::CurveLength(piece.curve, piece.interval, &piece.length)) return err;
        // the walk runs with the curve when the curve starts at the vertex
        // the walk comes from
        tagGPosition here{}, first{}, last{};
        if (int err = pf::VertexPosition(from, &here)) return err;
        if (int err = pf::CurveEval(piece.curve, piece.interval.value[0], &first)) return err;
        if (int err = pf::CurveEval(piece.curve, piece.interval.value[1], &last)) return err;
        const double toFirst = std::sqrt(Dot(AsVec3(first) - AsVec3(here), AsVec3(first) - AsVec3(here)));
        const double toLast = std::sqrt(Dot(AsVec3(last) - AsVec3(here), AsVec3(last) - AsVec3(here)));
        piece.withCurve = ends[next].v[0] == ends[next].v[1] ? true : toFirst <= toLast;
        from = ends[next].v[0] == from ? ends[next].v[1] : ends[next].v[0];
        walk.push_back(piece);
    }
    return 0;
}

// The arc length along the walk of the point nearest p.
int ArcLengthOf(const std::vector<PathPiece>& walk, const tagGPosition& p, double* s) {
    const Vec3 q = AsVec3(p);
    double best = 1e300, offset = 0.0;
    *s = 0.0;
    for (const PathPiece& piece : walk) {
        auto gap = [&](double a, double* d) {
            Vec3 x{}, t{};
            if (int err = PieceAt(piece, a, &x, &t)) return err;
            *d = Dot(x - q, x - q);
            return 0;
        };
        // the nearest sample, then a golden-section search about it
        double at = 0.0, nearest = 1e300;
        for (int i = 0; i <= kSearchSteps; ++i) {
            const double a = piece.length * i / kSearchSteps;
            double d = 0.0;
            if (int err = gap(a, &d)) return err;
            if (d < nearest) nearest = d, at = a;
        }
        double lo = std::max(0.0, at - piece.length / kSearchSteps);
        double hi = std::min(piece.length, at + piece.length / kSearchSteps);
        constexpr double kGolden = 0.6180339887498949;
        for (int i = 0; i < 60 && hi - lo > 1e-12; ++i) {
            const double a = hi - kGolden * (hi - lo), b = lo + kGolden * (hi - lo);
            double da = 0.0, db = 0.0;
            if (int err = gap(a, &da)) return err;
            if (int err = gap(b, &db)) return err;
            if (da < db) hi = b;
            else lo = a;
        }
        double d = 0.0;
        if (int err = gap(0.5 * (lo + hi), &d)) return err;
        if (d < nearest) nearest = d, at = 0.5 * (lo + hi);
        if (nearest < best) best = nearest, *s = offset + at;
        offset += piece.length;
    }
    return 0;
}

// r turned by the least rotation that takes the unit vector a onto b.
Vec3 TurnLeast(Vec3 r, Vec3 a, Vec3 b) {
    Vec3 k = Cross(a, b);
    const double sine = std::sqrt(Dot(k, k)), cosine = Dot(a, b);
    if (!Normalise(&k)) return r;
    return cosine * r + sine * Cross(k, r) + (Dot(k, r) * (1.0 - cosine)) * k;
}

// The frame vector r carried along the walk from arc length s0 to s1 (s0 <=
// s1) without twisting about the path: across each step by two reflections
// (the first through the chord's normal plane, the second taking the
// reflected tangent onto the next), across a corner by the least rotation.
int CarryFrame(const std::vector<PathPiece>& walk, double s0, double s1, Vec3* r, Vec3* endPoint, Vec3* endTangent) {
    double offset = 0.0;
    bool started = false;
    Vec3 x{}, t{};
    for (const PathPiece& piece : walk) {
        const double a = s0 - offset, b = s1 - offset;
        const double from = std::max(0.0, a), to = std::min(piece.length, b);
        offset += piece.length;
        if (from > to || (started && to <= 0.0)) continue;
        Vec3 x0{}, t0{};
        if (int err = PieceAt(piece, from, &x0, &t0)) return err;
        if (started) *r = TurnLeast(*r, t, t0);  // a corner, or a smooth joint
        x = x0, t = t0;
        started = true;
        for (int i = 1; i <= kFrameSteps && to > from; ++i) {
            Vec3 x1{}, t1{};
            if (int err = PieceAt(piece, from + (to - from) * i / kFrameSteps, &x1, &t1)) return err;
            const Vec3 v1 = x1 - x;
            const double c1 = Dot(v1, v1);
            Vec3 rl = *r, tl = t;
            if (c1 > 0.0) {
                rl = *r - (2.0 / c1 * Dot(v1, *r)) * v1;
                tl = t - (2.0 / c1 * Dot(v1, t)) * v1;
            }
            const Vec3 v2 = t1 - tl;
            const double c2 = Dot(v2, v2);
            *r = c2 > 0.0 ? rl - (2.0 / c2 * Dot(v2, rl)) * v2 : rl;
            x = x1, t = t1;
        }
        if (b <= piece.length) break;
    }
    if (!started) return GM_ERR_bad_argument;
    *endPoint = x, *endTangent = t;
    return 0;
}

}  // namespace

extern "C" int QXGetDataForMoveAlongPathApproximately(TAG_LIST* edges, const tagGPosition* start, double distance,
                                                      tagGPosition* out) {
    if (!edges || !start || !out || !std::isfinite(distance) || !std::isfinite(start->x) ||
        !std::isfinite(start->y) || !std::isfinite(start->z))
        return 0;
    for (int edge : pf::TagsOf(*edges)) {
        if (!edge) continue;
        GM_vector_t a{}, ta{}, b{}, tb{};
        if (int err = pf::EdgeFindEndTangents(edge, &a, &ta, &b, &tb)) {
            TB_KERNEL_REPORT(err, "the ends of a path edge could not be asked", kApproximate);
            return 0;
        }
        // leaving the start: along the edge from its first vertex, against it
        // from its last
        tagGVector along{};
        if (Distance(a, *start) < kAtStart) along = McMakeVector(ta.coord[0], ta.coord[1], ta.coord[2]);
        else if (Distance(b, *start) < kAtStart) along = McMakeVector(-tb.coord[0], -tb.coord[1], -tb.coord[2]);
        else continue;
        tagGUnitVector u{};
        if (!faceedit::UnitOf(along, &u)) return 0;
        *out = faceedit::Along(*start, u, distance);
        return 0;
    }
    return 0;
}

extern "C" HRESULT QXGetDataForMoveAlongPath(TAG_LIST* edges, tagGPosition start, double distance, GTransform* out,
                                             int* featureError, bool pointOnly, tagGPosition* outPoint,
                                             int /*pathOption*/) {
    int dummyError = 0;
    if (!featureError) featureError = &dummyError;
    auto failed = [&](int code, const char* what) {
        TB_KERNEL_REPORT(code, what, kExact);
        *featureError = pf::FeatureErrorFromKernelError(code == GM_ERR_bad_argument ? kPathFailure : code);
        return E_FAIL;
    };
    if (!edges || (!pointOnly && !out) || !std::isfinite(distance) || !std::isfinite(start.x) ||
        !std::isfinite(start.y) || !std::isfinite(start.z))
        return failed(GM_ERR_bad_argument, "the path, the start or the distance is not usable");
    const std::vector<int> path = pf::TagsOf(*edges);
    if (path.empty()) return failed(GM_ERR_bad_argument, "the path has no edges");
    std::vector<PathPiece> walk;
    if (int err = WalkPath(path, start, walk)) return failed(err, "the path's edges do not make one walk");
    double total = 0.0, s0 = 0.0;
    for (const PathPiece& piece : walk) total += piece.length;
    if (int err = ArcLengthOf(walk, start, &s0)) return failed(err, "the start could not be found on the path");
    const double s1 = s0 + distance;
    // a distance that leaves the path reaches no point of it
    if (s1 < -kAtStart || s1 > total + kAtStart) return failed(GM_ERR_bad_argument, "the distance leaves the path");
    // Walking back is walking the reversed path forwards; the tangents stay
    // those of the path.
    std::vector<PathPiece> route = walk;
    double a = s0, b = std::clamp(s1, 0.0, total);
    const bool back = b < a;
    if (back) {
        std::reverse(route.begin(), route.end());
        for (PathPiece& piece : route) piece.withCurve = !piece.withCurve;
        a = total - a, b = total - b;
    }
    const double sense = back ? -1.0 : 1.0;
    // the frame at the start: its tangent and a vector square to it
    Vec3 startPoint{}, startTangent{}, r{};
    if (int err = CarryFrame(route, a, a, &r, &startPoint, &startTangent))
        return failed(err, "the path's tangent at the start could not be had");
    startTangent = sense * startTangent;
    const tagGUnitVector perpendicular =
        faceedit::PerpendicularOf(McMakeUnitVector(startTangent.x, startTangent.y, startTangent.z));
    const Vec3 r0{perpendicular.x, perpendicular.y, perpendicular.z};
    r = r0;
    Vec3 endPoint{}, endTangent{};
    if (int err = CarryFrame(route, a, b, &r, &endPoint, &endTangent))
        return failed(err, "the frame could not be carried along the path");
    endTangent = sense * endTangent;
    if (pointOnly) {
        if (outPoint) *outPoint = McMakePosition(endPoint.x, endPoint.y, endPoint.z);
        return S_OK;
    }
    // the rigid transform taking (start, tangent, tangent x r) onto the same
    // frame at the end
    Vec3 b0 = Cross(startTangent, r0), b1 = Cross(endTangent, r);
    if (!Normalise(&b0) || !Normalise(&b1)) return failed(kPathFailure, "no frame along the path");
    const Vec3 f0[3] = {startTangent, b0, Cross(startTangent, b0)};
    const Vec3 f1[3] = {endTangent, b1, Cross(endTangent, b1)};
    GMatrix3x3 m{};
    auto comp = [](Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[3 * i + j] = comp(f1[0], i) * comp(f0[0], j) + comp(f1[1], i) * comp(f0[1], j) +
                             comp(f1[2], i) * comp(f0[2], j);
    const Vec3 p0 = AsVec3(start);
    const Vec3 moved{m.m[0] * p0.x + m.m[1] * p0.y + m.m[2] * p0.z, m.m[3] * p0.x + m.m[4] * p0.y + m.m[5] * p0.z,
                     m.m[6] * p0.x + m.m[7] * p0.y + m.m[8] * p0.z};
    const Vec3 shift = endPoint - moved;
    *out = McMakeTransform(m, McMakeVector(shift.x, shift.y, shift.z), 1.0, 0, 0, 0);
    if (outPoint) *outPoint = McMakePosition(endPoint.x, endPoint.y, endPoint.z);
    return S_OK;
}
