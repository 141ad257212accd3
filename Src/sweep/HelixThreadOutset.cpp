// The outset thread profile of a helical cutout: a profile whose outer edge
// lies on a cylinder of the rod sweeps a tool whose outer face lies on the
// rod's surface, and the boolean can miss such a cut (a thread that runs out
// past the rod's end removes nothing). The edge is moved a little outside the
// cylinder and the two edges that leave it are extended along their own
// lines to meet it: the part of the tool inside the rod stays the same, and
// no face of the tool lies on the rod.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

// The outer edge moves out by this fraction of the thread's depth.
constexpr double kOutsetFraction = 0.1;
// Points closer than this (relative to the rod's radius) are one point.
constexpr double kOutsetSamePoint = 1e-7;
// A flank must leave the cylinder at least this steeply (the sine of its
// angle to the axis), else its extension runs far along the rod.
constexpr double kOutsetSteepest = 0.1;
constexpr double kOutsetTaperless = 1e-8;
// The band checked for material beyond the cylinder starts this fraction of
// the outset out (clear of the cylinder itself).
constexpr double kOutsetBandStart = 0.01;
constexpr double kOutsetWireTolerance = 1e-6;
// A tool is trimmed this fraction of the target's length beyond its ends.
constexpr double kTrimMargin = 0.025;

struct OutsetVec {
    double x, y, z;
};
OutsetVec operator-(const OutsetVec& a, const OutsetVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
OutsetVec operator+(const OutsetVec& a, const OutsetVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
OutsetVec operator*(double s, const OutsetVec& a) { return {s * a.x, s * a.y, s * a.z}; }
double DotOf(const OutsetVec& a, const OutsetVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double LengthOf(const OutsetVec& a) { return std::sqrt(DotOf(a, a)); }
OutsetVec VecOf(const GM_vector_t& v) { return {v.coord[0], v.coord[1], v.coord[2]}; }
OutsetVec VecOf(const tagGPosition& p) { return {p.x, p.y, p.z}; }
OutsetVec VecOf(const double p[3]) { return {p[0], p[1], p[2]}; }

// The part of p - a across the axis direction d.
OutsetVec RadialPart(const OutsetVec& p, const OutsetVec& a, const OutsetVec& d) {
    const OutsetVec v = p - a;
    return v - DotOf(v, d) * d;
}

struct ProfileLine {
    int edge = 0;
    OutsetVec ends[2]{};
};

// Whether the target holds material between the radii inner and outer about
// the axis, between tmin and tmax along it: the band between the two
// cylinders clashes with the target. False when it cannot be told.
bool BandIsClear(int target, const OutsetVec& a, const OutsetVec& d, const OutsetVec& ref, double inner,
                 double outer, double tmin, double tmax) {
    GM_CYL_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{a.x, a.y, a.z}};
    sf.basis_set.axis = GM_vector_t{{d.x, d.y, d.z}};
    sf.basis_set.ref_direction = GM_vector_t{{ref.x, ref.y, ref.z}};
    int band = 0, core = 0;
    sf.radius = outer;
    if (pf::CreateSolidCylinder(sf, tmin, tmax, &band) != GM_ERR_OK) return false;
    sf.radius = inner;
    if (pf::CreateSolidCylinder(sf, tmin, tmax, &core) != GM_ERR_OK) {
        pf::DeleteIfAlive(band);
        return false;
    }
    const GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, true, true, false);
    bool clear = false;
    if (pf::BodyBoolean2(band, 1, &core, o) == GM_ERR_OK) {
        bool clash = true;
        int type = 0;
        clear = pf::TopolClash(target, band, &clash, &type) == GM_ERR_OK &&
                (!clash || type == GM_TOPOL_clash_touch);
    }
    pf::DeleteIfAlive(core);
    pf::DeleteIfAlive(band);
    return clear;
}

}  // namespace

int OutsetThreadProfile(int target, const tagGPosition& axisStart, const tagGPosition& axisEnd, double taper,
                        int* wire) {
    if (!target || !wire || !*wire || std::fabs(taper) > kOutsetTaperless) return 0;
    const OutsetVec a = VecOf(axisStart);
    OutsetVec d = VecOf(axisEnd) - a;
    const double axisLength = LengthOf(d);
    if (!(axisLength > 0)) return 0;
    d = (1.0 / axisLength) * d;

    // Every edge a line, every end off the axis on one side of it.
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(*wire, edges)) return err;
    std::vector<ProfileLine> lines;
    double outerRadius = 0.0, innerRadius = 0.0;
    OutsetVec u{};
    for (int e : edges) {
        int curve = 0, cls = 0;
        GM_vector_t ends[2]{};
        if (pf::EdgeAskGeometry(e, false, &curve, &cls, ends, nullptr, nullptr) != GM_ERR_OK) return 0;
        if (cls != GM_CLASS_line) return 0;
        ProfileLine line;
        line.edge = e;
        for (int k = 0; k < 2; ++k) {
            line.ends[k] = VecOf(ends[k]);
            const double r = LengthOf(RadialPart(line.ends[k], a, d));
            if (r > outerRadius) {
                outerRadius = r;
                u = (1.0 / r) * RadialPart(line.ends[k], a, d);
            }
            innerRadius = lines.empty() && k == 0 ? r : std::min(innerRadius, r);
        }
        lines.push_back(line);
    }
    if (lines.size() < 3 || !(innerRadius > 0)) return 0;
    const double tol = kOutsetSamePoint * (1.0 + outerRadius);
    for (const ProfileLine& line : lines)
        for (const OutsetVec& p : line.ends) {
            const OutsetVec rp = RadialPart(p, a, d);
            if (LengthOf(rp - (LengthOf(rp) / outerRadius) * (outerRadius * u)) > tol) return 0;
        }

    // A coaxial cylinder of the target at the profile's outer radius.
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(target, faces)) return err;
    bool onCylinder = false;
    for (int f : faces) {
        if (!IsFaceCoaxialCylinder(f, &axisStart, &axisEnd)) continue;
        double p[3];
        if (pf::FaceMidPoint(f, p) != GM_ERR_OK) continue;
        if (std::fabs(LengthOf(RadialPart(VecOf(p), a, d)) - outerRadius) <= tol) onCylinder = true;
    }
    if (!onCylinder) return 0;

    // The one edge on the cylinder and the two lines that leave it inwards.
    const auto onIt = [&](const OutsetVec& p) { return std::fabs(LengthOf(RadialPart(p, a, d)) - outerRadius) <= tol; };
    int outer = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (onIt(lines[i].ends[0]) && onIt(lines[i].ends[1])) {
            if (outer >= 0) return 0;
            outer = static_cast<int>(i);
        }
    if (outer < 0) return 0;
    const double depth = outerRadius - innerRadius;
    if (!(depth > tol)) return 0;
    const double outset = kOutsetFraction * depth;
    std::vector<ProfileLine> moved = lines;
    for (int k = 0; k < 2; ++k) {
        const OutsetVec corner = lines[static_cast<std::size_t>(outer)].ends[k];
        int flank = -1, flankEnd = -1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (static_cast<int>(i) == outer) continue;
            for (int j = 0; j < 2; ++j)
                if (LengthOf(lines[i].ends[j] - corner) <= tol) {
                    if (flank >= 0) return 0;
                    flank = static_cast<int>(i);
                    flankEnd = j;
                }
        }
        if (flank < 0) return 0;
        const OutsetVec from = lines[static_cast<std::size_t>(flank)].ends[1 - flankEnd];
        if (onIt(from)) return 0;
        OutsetVec v = corner - from;
        v = (1.0 / LengthOf(v)) * v;
        const double rise = DotOf(v, u);
        if (!(rise >= kOutsetSteepest)) return 0;
        const OutsetVec out = corner + (outset / rise) * v;
        moved[static_cast<std::size_t>(flank)].ends[flankEnd] = out;
        moved[static_cast<std::size_t>(outer)].ends[k] = out;
    }

    // The outset must not reach material of the target beyond the cylinder
    // anywhere the helix may run (the axis's length either way of the
    // profile).
    double tmin = DotOf(moved.front().ends[0] - a, d), tmax = tmin;
    for (const ProfileLine& line : moved)
        for (const OutsetVec& p : line.ends) {
            tmin = std::min(tmin, DotOf(p - a, d));
            tmax = std::max(tmax, DotOf(p - a, d));
        }
    const double reach = axisLength + outerRadius;
    if (!BandIsClear(target, a, d, u, outerRadius + kOutsetBandStart * outset, outerRadius + outset, tmin - reach,
                     tmax + reach))
        return 0;

    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    const auto dropCurves = [&curves]() {
        for (int c : curves) pf::DeleteIfAlive(c);
    };
    for (const ProfileLine& line : moved) {
        const OutsetVec span = line.ends[1] - line.ends[0];
        const double l = LengthOf(span);
        const OutsetVec dir = (1.0 / l) * span;
        int curve = 0;
        if (int err = pf::LineCreate(tagGPosition{line.ends[0].x, line.ends[0].y, line.ends[0].z},
                                     tagGUnitVector{dir.x, dir.y, dir.z}, &curve)) {
            dropCurves();
            return err;
        }
        curves.push_back(curve);
        intervals.push_back(GM_interval_t{{0.0, l}});
    }
    GM_CURVE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.tolerance = kOutsetWireTolerance;
    int body = 0;
    if (int err = pf::CurvesMakeWireBody(curves, intervals, options, &body)) {
        dropCurves();
        return err;
    }
    // The new edges take the names of the edges they replace.
    std::vector<int> newEdges;
    if (int err = pf::BodyAskEdges(body, newEdges); err || newEdges.size() != moved.size()) {
        pf::DeleteIfAlive(body);
        return err ? err : kHelixGeneric;
    }
    for (int e : newEdges) {
        GM_vector_t ends[2]{};
        int curve = 0, cls = 0;
        if (int err = pf::EdgeAskGeometry(e, false, &curve, &cls, ends, nullptr, nullptr)) {
            pf::DeleteIfAlive(body);
            return err;
        }
        int source = 0;
        for (const ProfileLine& line : moved) {
            const OutsetVec p = VecOf(ends[0]), q = VecOf(ends[1]);
            if ((LengthOf(p - line.ends[0]) <= tol && LengthOf(q - line.ends[1]) <= tol) ||
                (LengthOf(p - line.ends[1]) <= tol && LengthOf(q - line.ends[0]) <= tol))
                source = line.edge;
        }
        if (!source) {
            pf::DeleteIfAlive(body);
            return kHelixGeneric;
        }
        if (int err = pf::EntityCopyAttribs(source, e)) {
            pf::DeleteIfAlive(body);
            return err;
        }
    }
    pf::DeleteIfAlive(*wire);
    *wire = body;
    return 0;
}

namespace {

// The least and greatest distance along d from a of the corners of a box.
bool AxialSpan(int topol, const OutsetVec& a, const OutsetVec& d, double* tmin, double* tmax, double* reach) {
    tagGPosition lo{}, hi{};
    if (pf::TopolFindBox(topol, &lo, &hi) != GM_ERR_OK) return false;
    for (int k = 0; k < 8; ++k) {
        const OutsetVec corner{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
        const double t = DotOf(corner - a, d);
        const double r = LengthOf(RadialPart(corner, a, d));
        *tmin = k == 0 ? t : std::min(*tmin, t);
        *tmax = k == 0 ? t : std::max(*tmax, t);
        *reach = k == 0 ? r : std::max(*reach, r);
    }
    return true;
}

}  // namespace

int TrimHelixToolToTarget(int target, const tagGPosition& axisStart, const tagGPosition& axisEnd, int tool) {
    const OutsetVec a = VecOf(axisStart);
    OutsetVec d = VecOf(axisEnd) - a;
    const double axisLength = LengthOf(d);
    if (!target || !tool || !(axisLength > 0)) return 0;
    d = (1.0 / axisLength) * d;
    double t0 = 0, t1 = 0, targetReach = 0, s0 = 0, s1 = 0, toolReach = 0;
    if (!AxialSpan(target, a, d, &t0, &t1, &targetReach) || !AxialSpan(tool, a, d, &s0, &s1, &toolReach)) return 0;
    const double margin = kTrimMargin * (t1 - t0);
    t0 -= margin;
    t1 += margin;
    if (s0 >= t0 && s1 <= t1) return 0;  // the tool ends within the target's length
    if (s1 < t0 || s0 > t1) return 0;    // the tool misses the target
    // A solid cylinder about the axis wider than the tool, over the target's
    // length and a little more: the tool's part inside the target is kept.
    OutsetVec ref = OutsetVec{1, 0, 0} - d.x * d;
    if (LengthOf(ref) < 0.5) ref = OutsetVec{0, 1, 0} - d.y * d;
    ref = (1.0 / LengthOf(ref)) * ref;
    GM_CYL_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{a.x, a.y, a.z}};
    sf.basis_set.axis = GM_vector_t{{d.x, d.y, d.z}};
    sf.basis_set.ref_direction = GM_vector_t{{ref.x, ref.y, ref.z}};
    sf.radius = 2.0 * toolReach + margin;
    int slab = 0;
    if (int err = pf::CreateSolidCylinder(sf, t0, t1, &slab)) return err;
    const GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_intersect, GM_boolean_keep_both, true, true, false);
    const int err = pf::BodyBoolean2(tool, 1, &slab, o);
    pf::DeleteIfAlive(slab);
    return err == GM_ERR_bool_accepted ? 0 : err;
}

}  // namespace tb::helix
