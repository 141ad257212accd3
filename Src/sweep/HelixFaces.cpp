// Coincident face pairs of the helix boolean: faces of the helix body that
// lie on a cylinder of the target about the helix axis (a thread whose
// profile sits on a rod), handed to the kernel boolean as declared
// coincidences.
#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

// Largest distance, in model units, that either end of the helix axis may lie from a cylinder's
// axis line for the two to count as coaxial.
constexpr double kOnAxis = 1e-8;
// Used twice for each edge sample: as its allowed distance from the cylinder surface and as its
// allowed distance from the bounded face.
constexpr double kEdgeOnFace = 2e-5;
constexpr double kChordal = 1e-5;
// Stands in for a measured distance of exactly zero, so a declared pair never carries a zero
// tolerance.
constexpr double kExactTolerance = 1e-5;
constexpr double kTaperless = 1e-8;

// One helix edge found to lie on one target cylinder face, with the largest sampled distance
// between them; an edge lying on two faces gets two records.
struct EdgeOnFace {
    int edge;
    int face;
    double distance;
};

// Whether every edge of the helix face lies on the target face (a record of
// each), with the largest of their distances.
bool AreFaceEdgesOnFace(int helixFace, const std::vector<EdgeOnFace>& records, int targetFace, double* maxDistance) {
    std::vector<int> edges;
    if (pf::FaceAskEdges(helixFace, edges) != GM_ERR_OK) return false;
    bool first = true;
    for (int e : edges) {
        const EdgeOnFace* found = nullptr;
        for (const EdgeOnFace& r : records)
            if (r.edge == e && r.face == targetFace) {
                found = &r;
                break;
            }
        if (!found) return false;
        // The first record overwrites whatever the caller put in maxDistance, so distances of 3e-6
        // and 8e-6 give 8e-6 and not the caller's starting 2e-5.
        if (first || found->distance > *maxDistance) *maxDistance = found->distance;
        first = false;
    }
    return true;
}

}  // namespace

// Both points must lie on the cylinder's axis line, which fixes the line without comparing
// directions. The radius is not tested, and a failed query answers 0 just as a face of another
// shape does.
int IsFaceCoaxialCylinder(int face, const tagGPosition* p1, const tagGPosition* p2) {
    int surface = 0;
    bool sense = true;
    if (pf::FaceAskOrientedSurface(face, &surface, &sense) != GM_ERR_OK || !surface) return 0;
    if (!pf::IsOfClass(surface, GM_CLASS_cyl)) return 0;
    tagGPosition o{};
    tagGUnitVector a{};
    if (pf::CylAsk(surface, &o, &a) != GM_ERR_OK) return 0;
    for (const tagGPosition* p : {p1, p2}) {
        const double vx = p->x - o.x, vy = p->y - o.y, vz = p->z - o.z;
        // Removing the part along the unit axis leaves the perpendicular offset: with the axis
        // along z through the origin, (0.003, 0.004, 2) gives t = 2 and an offset of 0.005, which
        // is rejected.
        const double t = vx * a.x + vy * a.y + vz * a.z;
        const double px = vx - t * a.x, py = vy - t * a.y, pz = vz - t * a.z;
        if (std::sqrt(px * px + py * py + pz * pz) > kOnAxis) return 0;
    }
    return 1;
}

// Samples the edge's curve and tests the points first against the unbounded surface, then against
// the face itself. maxDistance holds the surface distance only, and may be written even when the
// answer is false.
bool IsEdgeOnFace(int edge, int face, double tolerance, double* maxDistance) {
    int surface = 0;
    bool sense = true;
    if (pf::FaceAskOrientedSurface(face, &surface, &sense) != GM_ERR_OK || !surface) return false;
    int curve = 0;
    GM_interval_t interval{};
    bool edgeSense = true;
    if (pf::EdgeAskGeometry(edge, &curve, &interval, &edgeSense) != GM_ERR_OK || !curve) return false;
    std::vector<tagGPosition> points;
    if (pf::CurveOutputVectors(curve, interval, kChordal, points) != GM_ERR_OK || points.empty()) return false;
    bool on = true;
    bool first = true;
    for (const tagGPosition& p : points) {
        tagGPosition nearest{};
        if (pf::GeomNearestPoint(surface, p, &nearest) != GM_ERR_OK) return false;
        const double d = std::sqrt((p.x - nearest.x) * (p.x - nearest.x) + (p.y - nearest.y) * (p.y - nearest.y) +
                                   (p.z - nearest.z) * (p.z - nearest.z));
        if (first || d > *maxDistance) *maxDistance = d;
        first = false;
        // No early exit here, so maxDistance covers every sample.
        if (d > tolerance) on = false;
    }
    // On the cylinder is not on the face: a thread that runs on past the
    // rod's end has edges on the cylinder beyond the face's boundary.
    for (std::size_t i = 0; on && i < points.size(); ++i) {
        bool found = false;
        double d = 0;
        if (pf::TopolRangeVector(face, points[i], &found, &d) != GM_ERR_OK || !found || d > tolerance) on = false;
    }
    return on;
}

// Returns 0 with a zero count when there is nothing to declare. Otherwise the caller owns the
// array and releases it with pf::MemoryFree, as MatchRecord does.
int JMGetHelixCoincidentFacePairs(int target, int helix, const tagGPosition* axisStart, const tagGPosition* axisEnd,
                                  double taper, int* count, GM_boolean_match_t** records) {
    if (!count || !records) return kHelixGeneric;
    *count = 0;
    *records = nullptr;
    if (!target || !helix) return kHelixGeneric;
    if (std::fabs(taper) > kTaperless) return 0;

    std::vector<int> targetFaces, cylinders;
    if (int err = pf::BodyAskFaces(target, targetFaces)) return err;
    for (int f : targetFaces)
        if (IsFaceCoaxialCylinder(f, axisStart, axisEnd)) cylinders.push_back(f);
    if (cylinders.empty()) return 0;

    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(helix, edges)) return err;
    // Each edge is measured once per cylinder here, so helix faces that share an edge reuse its
    // record.
    std::vector<EdgeOnFace> onFace;
    for (int e : edges)
        for (int f : cylinders) {
            double distance = kEdgeOnFace;
            if (IsEdgeOnFace(e, f, kEdgeOnFace, &distance)) onFace.push_back(EdgeOnFace{e, f, distance});
        }
    if (onFace.empty()) return 0;

    std::vector<int> helixFaces;
    if (int err = pf::BodyAskFaces(helix, helixFaces)) return err;
    std::vector<GM_boolean_match_t> pairs;
    for (int g : helixFaces)
        for (int f : cylinders) {
            double distance = kEdgeOnFace;
            // The helix face goes before the target face, and the largest edge distance becomes
            // the pair's tolerance: 4e-6 stays 4e-6, while 0.0 becomes 1e-5.
            if (AreFaceEdgesOnFace(g, onFace, f, &distance))
                pairs.push_back(GM_boolean_match_t{1, g, f, GM_boolean_match_coincident,
                                                   distance == 0.0 ? kExactTolerance : distance});
        }
    if (pairs.empty()) return 0;
    void* block = nullptr;
    // The pairs are copied out because the vector's storage ends with this function; the outputs
    // are set only once the allocation has succeeded.
    if (int err = pf::MemoryAlloc(sizeof(GM_boolean_match_t) * pairs.size(), &block)) return err;
    auto* out = static_cast<GM_boolean_match_t*>(block);
    for (std::size_t i = 0; i < pairs.size(); ++i) out[i] = pairs[i];
    *records = out;
    *count = static_cast<int>(pairs.size());
    return 0;
}

}  // namespace tb::helix
