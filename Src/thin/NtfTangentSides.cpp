// Tangent side faces of a cutout's tool: a side face grown from an edge of
// the part where the neighbouring part face runs on almost in line with it
// takes that face's surface, so the cut continues the face instead of
// leaving a sliver wedge. The tool's entities lead back to the part's
// through their tag attributes.
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>

#include "frame/FaceReplace.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformUtilities.h"
#include "thin/TagAttributes.h"

namespace {

// Status for "no comparison possible": a missing fin or curve, no usable sample, a zero-length
// direction. JMReplaceTangentSideFaces skips the edge on it, while other nonzero codes stop the
// whole run.
constexpr int kNtfTangentNothing = 3;
// 5 degrees, with a little slack for the rounding of the mean.
constexpr double kNtfTangentMaxAngle = 0.0872664625997164739;
// Added to the limit before the test, so a mean that rounds just above 5 degrees still counts as
// tangent.
constexpr double kNtfTangentAngleSlack = 1e-11;
// A cosine this near 1 or -1 is taken as exact. Since acos(1 - 1e-8) is about 1.4e-4 radians,
// smaller angles count as zero.
constexpr double kNtfTangentUnitDot = 1e-8;
// Two edges lie on one another when their worst deviation is at most this many times the larger of
// their precisions.
constexpr double kNtfTangentDeviationFactor = 3.0;
constexpr double kNtfTangentReplaceTolerance = 1e-6;
constexpr int kNtfTangentReplaceVersion = 6;
constexpr int kNtfTangentFaceFaceCheck = 18341;
constexpr int kNtfTangentTokenA = 22302;

// Cross product of normal and tangent: the direction that lies in the face and runs square to the
// edge. Normal (0,0,1) and tangent (1,0,0) give (0,1,0). Its length is 1 only for perpendicular
// inputs, so the caller divides by the length.
tagGVector NtfInFaceDirection(const tagGUnitVector& normal, const tagGUnitVector& tangent) {
    return tagGVector{normal.y * tangent.z - normal.z * tangent.y, normal.z * tangent.x - normal.x * tangent.z,
                      normal.x * tangent.y - normal.y * tangent.x};
}

double NtfVectorLength(const tagGVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The face of the pair whose tag value names one of the source faces.
int NtfSourceFaceOf(const std::vector<int>& toolFaces, const std::vector<int>& sourceFaces, int* toolFace) {
    *toolFace = 0;
    for (int f : toolFaces) {
        int value = 0;
        // A face without a tag is no error here; the search just moves on to the next one.
        if (JMAskTagValue(f, &value) != 0) continue;
        if (std::find(sourceFaces.begin(), sourceFaces.end(), value) == sourceFaces.end()) continue;
        *toolFace = f;
        // The return value is the part's face, while *toolFace receives the tool's face that
        // carries its tag. Callers need both to pick the opposite face on either side.
        return value;
    }
    return 0;
}

// An imprinted edge carries the tag of the curve edge it came from; where
// that curve ran along an edge of the part, the part edge is the source:
// the edge of the tagged part face the tool edge lies on.
int NtfPartEdgeUnder(int toolEdge, int* source) {
    // A source edge that bounds faces is already a part edge and is kept. One without faces is
    // replaced by the part edge found below, or by 0 when none fits, which the caller skips.
    std::vector<int> sourceFaces;
    if (int err = pf::EdgeAskFaces(*source, sourceFaces)) return err;
    if (!sourceFaces.empty()) return 0;
    *source = 0;
    std::vector<int> toolFaces;
    if (int err = pf::EdgeAskFaces(toolEdge, toolFaces)) return err;
    double toolPrecision = 0.0;
    if (int err = pf::EdgeAskPrecision(toolEdge, &toolPrecision)) return err;
    for (int f : toolFaces) {
        int partFace = 0;
        // The tag is only a stored number, so its class is checked before it is used as a part
        // face.
        if (JMAskTagValue(f, &partFace) != 0 || !partFace || !pf::IsOfClass(partFace, GM_CLASS_face)) continue;
        std::vector<int> partEdges;
        if (int err = pf::FaceAskEdges(partFace, partEdges)) return err;
        for (int e : partEdges) {
            double precision = 0.0;
            std::vector<double> deviations;
            // A candidate that can't be measured is passed over, so one bad edge does not end the
            // search.
            if (pf::EdgeAskPrecision(e, &precision) ||
                pf::EdgeFindDeviation(toolEdge, e, kNtfAngleSamples, deviations) || deviations.empty())
                continue;
            const double worst = *std::max_element(deviations.begin(), deviations.end());
            // With precisions 1e-5 and 1e-6 the limit is 3e-5. The first edge within it wins, even
            // if a later one would lie closer.
            if (worst <= kNtfTangentDeviationFactor * std::max(precision, toolPrecision)) {
                *source = e;
                return 0;
            }
        }
    }
    return 0;
}

}  // namespace

// Success with *fin 0 means the edge has no fin on that face, so callers must test the fin as well
// as the status. If the edge meets the face twice, the first fin listed is returned.
int JMGetFinOfEdgeOnFace(int edge, int face, int* fin) {
    *fin = 0;
    std::vector<int> fins;
    if (int err = pf::EdgeAskFins(edge, fins)) return err;
    for (int f : fins) {
        int on = 0;
        if (int err = pf::FinAskFace(f, &on)) return err;
        if (on == face) {
            *fin = f;
            return 0;
        }
    }
    return 0;
}

// Samples the edge's curve at kNtfAngleSamples equal parameter steps, both ends included. The fin
// is looked up only to make sure the edge bounds the face; the points follow the curve's own
// direction, not the fin's.
int JMSampleFinCurve(int face, int edge, std::vector<tagGPosition>& points) {
    points.clear();
    int fin = 0;
    if (int err = JMGetFinOfEdgeOnFace(edge, face, &fin)) return err;
    if (!fin) return kNtfTangentNothing;
    int curve = 0;
    GM_interval_t interval{};
    if (int err = pf::EdgeAskCurve(edge, &curve)) return err;
    if (int err = pf::EdgeFindInterval(edge, &interval)) return err;
    if (!curve) return kNtfTangentNothing;
    for (int i = 0; i < kNtfAngleSamples; ++i) {
        // The last sample takes the upper bound itself, so rounding in the interpolation can't
        // push it past the end of the edge.
        const double t = i + 1 == kNtfAngleSamples
                             ? interval.value[1]
                             : interval.value[0] + (interval.value[1] - interval.value[0]) * i / (kNtfAngleSamples - 1);
        tagGPosition p{};
        if (int err = pf::CurveEval(curve, t, &p)) return err;
        points.push_back(p);
    }
    return 0;
}

// Finds for each point the nearest point on the curve of the fin's edge. The two output lists stay
// in step: nearest[i] belongs to sampled[i].
int JMProjectPointsOnFin(const std::vector<tagGPosition>& points, int fin, std::vector<tagGPosition>& nearest,
                         std::vector<tagGPosition>& sampled) {
    nearest.clear();
    sampled.clear();
    int edge = 0, curve = 0;
    if (int err = pf::FinAskEdge(fin, &edge)) return err;
    if (int err = pf::EdgeAskCurve(edge, &curve)) return err;
    if (!curve) return kNtfTangentNothing;
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.bound_1 = GM_RANGE_bound_none;
    for (const tagGPosition& p : points) {
        int result = 0;
        GM_range_t range{};
        if (int err = pf::GeomRangeVector(curve, pf::KernelVector(p), options, &result, &range)) return err;
        // A point with no result is left out of both lists, so they can be shorter than the input,
        // or empty.
        if (result != GM_RESULT_range_found) continue;
        const GM_vector_t& q = range.end[0].vector;
        nearest.push_back(tagGPosition{q.coord[0], q.coord[1], q.coord[2]});
        sampled.push_back(p);
    }
    return 0;
}

// Mean angle in radians between the two faces' in-face directions along the edge. Points are
// sampled on the source edge and projected on the tool edge, and each face is evaluated at its own
// point. Directions that agree give 0 and opposite ones give pi, so the order of the edge and face
// arguments matters: each face must bound the edge before it.
int JMAverageAngleAlongEdges(int sourceEdge, int sourceFace, int toolEdge, int toolFace, double* angle) {
    *angle = 0.0;
    int sourceFin = 0, toolFin = 0;
    if (int err = JMGetFinOfEdgeOnFace(sourceEdge, sourceFace, &sourceFin)) return err;
    if (int err = JMGetFinOfEdgeOnFace(toolEdge, toolFace, &toolFin)) return err;
    if (!sourceFin || !toolFin) return kNtfTangentNothing;
    std::vector<tagGPosition> points, nearest, sampled;
    if (int err = JMSampleFinCurve(sourceFace, sourceEdge, points)) return err;
    if (int err = JMProjectPointsOnFin(points, toolFin, nearest, sampled)) return err;
    if (sampled.empty()) return kNtfTangentNothing;
    double sum = 0.0;
    for (size_t i = 0; i < sampled.size(); ++i) {
        tagGUnitVector n1{}, n2{}, t1{}, t2{};
        if (int err = pf::FaceNormalAtPoint(sourceFace, sampled[i], &n1)) return err;
        if (int err = JMGetFinTangentAtPoint(sourceFin, sampled[i], &t1)) return err;
        if (int err = pf::FaceNormalAtPoint(toolFace, nearest[i], &n2)) return err;
        if (int err = JMGetFinTangentAtPoint(toolFin, nearest[i], &t2)) return err;
        const tagGVector a = NtfInFaceDirection(n1, t1);
        const tagGVector b = NtfInFaceDirection(n2, t2);
        const double la = NtfVectorLength(a), lb = NtfVectorLength(b);
        // A zero length leaves no direction to compare, and one such sample gives up the whole
        // edge pair, not just that point.
        if (la <= 0.0 || lb <= 0.0) return kNtfTangentNothing;
        double dot = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
        if (std::fabs(std::fabs(dot) - 1.0) <= kNtfTangentUnitDot) dot = dot < 0.0 ? -1.0 : 1.0;
        // The clamp keeps a cosine that rounding has pushed past 1 from turning the sum into NaN.
        sum += std::acos(std::clamp(dot, -1.0, 1.0));
    }
    *angle = sum / static_cast<double>(sampled.size());
    return 0;
}

// Works in two passes: first every edge of the tool is examined and pairs of side face and part
// neighbour are collected, then all replacements go to the kernel in a single call. The tool's
// faces are thus not replaced while its edge list is still being walked.
int JMReplaceTangentSideFaces(int tool) {
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(tool, edges)) return err;
    std::vector<int> sides, neighbours;
    for (int toolEdge : edges) {
        int source = 0;
        if (JMAskTagValue(toolEdge, &source) != 0 || !source || !pf::IsOfClass(source, GM_CLASS_edge)) continue;
        if (int err = NtfPartEdgeUnder(toolEdge, &source)) return err;
        if (!source) continue;
        int convexity = 0;
        if (int err = pf::AskEdgeConvexity(source, &convexity)) return err;
        // Only edges where the part is convex are taken.
        if (convexity != pf::kEdgeConvex) continue;
        std::vector<int> toolFaces, sourceFaces;
        if (int err = pf::EdgeAskFaces(toolEdge, toolFaces)) return err;
        if (int err = pf::EdgeAskFaces(source, sourceFaces)) return err;
        // With exactly two faces on each edge, "the other face" is well defined below. Boundary
        // edges and edges with more faces are skipped.
        if (toolFaces.size() != 2 || sourceFaces.size() != 2) continue;
        int toolFace = 0;
        const int sourceFace = NtfSourceFaceOf(toolFaces, sourceFaces, &toolFace);
        if (!sourceFace) continue;
        // The tagged tool face matches sourceFace, so the other tool face is the side grown from
        // the edge, and the other part face is the neighbour it may continue.
        const int side = toolFaces[0] == toolFace ? toolFaces[1] : toolFaces[0];
        const int neighbour = sourceFaces[0] == sourceFace ? sourceFaces[1] : sourceFaces[0];
        // A side face is listed once; the first of its edges that passes every test decides its
        // neighbour.
        if (std::find(sides.begin(), sides.end(), side) != sides.end()) continue;
        // The edges must lie on one another.
        double p1 = 0.0, p2 = 0.0;
        if (int err = pf::EdgeAskPrecision(toolEdge, &p1)) return err;
        if (int err = pf::EdgeAskPrecision(source, &p2)) return err;
        std::vector<double> deviations;
        // Needed here too, because a source that was a part edge from the start has not been
        // measured by NtfPartEdgeUnder.
        if (int err = pf::EdgeFindDeviation(toolEdge, source, kNtfAngleSamples, deviations)) return err;
        if (deviations.empty()) continue;
        const double worst = *std::max_element(deviations.begin(), deviations.end());
        if (worst > kNtfTangentDeviationFactor * std::max(p1, p2)) continue;
        double angle = 0.0;
        const int status = JMAverageAngleAlongEdges(source, neighbour, toolEdge, side, &angle);
        if (status == kNtfTangentNothing) continue;
        if (status) return status;
        if (angle > kNtfTangentMaxAngle + kNtfTangentAngleSlack) continue;
        int sideSurface = 0, neighbourSurface = 0;
        if (int err = pf::FaceAskSurface(side, &sideSurface)) return err;
        if (int err = pf::FaceAskSurface(neighbour, &neighbourSurface)) return err;
        bool coincident = false;
        if (int err = pf::GeomIsCoincident(sideSurface, neighbourSurface, &coincident)) return err;
        // The side already lies on the neighbour's surface, so there is nothing to replace.
        if (coincident) continue;
        sides.push_back(side);
        neighbours.push_back(neighbour);
    }
    // No tangent side is a success, and the tool stays as it is.
    if (sides.empty()) return 0;
    std::vector<int> surfaces;
    std::vector<char> senses;
    for (size_t i = 0; i < sides.size(); ++i) {
        char sense = 1;
        int surface = 0;
        if (int err = JMGetReplaceSurfaceAndSense(sides[i], neighbours[i], &sense, &surface, true)) return err;
        if (!surface) continue;
        surfaces.push_back(surface);
        senses.push_back(sense);
    }
    // All or nothing: if a surface is lacking for even one side, no face is replaced. This also
    // keeps surfaces and senses matched by index to sides.
    if (surfaces.size() != sides.size()) return kNtfTangentNothing;
    GM_FACE_replace_surfs_o_t options{};
    options.o_t_version = kNtfTangentReplaceVersion;
    options.check_fa_fa = kNtfTangentFaceFaceCheck;
    options.check_token = GM_replace_check_token;
    options.token_a = kNtfTangentTokenA;
    options.token_b = GM_replace_token_b;
    options.token_c = GM_replace_token_c;
    options.token_d = GM_replace_token_d;
    GM_track_r_t tracking{};
    GM_replace_r_t results{};
    const int err = pf::FaceReplaceSurfs3(sides, surfaces, senses, kNtfTangentReplaceTolerance, options, &tracking,
                                          &results);
    pf::FreeTrack(&tracking);
    if (err) return err;
    // A call that succeeds can still report an unfinished replacement; that status is then
    // returned as the error code.
    return results.status == GM_replace_done || results.status == 0 ? 0 : results.status;
}
