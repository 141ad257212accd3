// The geometry of one loft section: its curve chain, plane normal, vertex
// directions, the ray cast to a periodic section, the imprint of a point and
// the start point; and the distance between two entities.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/Platform.h"
#include "frame/PlatformCurves.h"
#include "loft/FacesInsideLoop.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftCurveChain.h"
#include "loft/LoftBodyQueries.h"

namespace {

// Turns a loft section's body into an ordered chain of curves and derives the section's geometry
// from it. The chain is sampled to class it as linear, planar or non-planar, and converted to
// curve records for plane fitting and ray casting. Each chain curve keeps its parameter interval
// in the curve's own order plus a reversed flag, and the code that walks the loop has to apply
// that flag. The start point code works on the bodies themselves: it looks for a vertex at the
// position, imprints one if there is none, and then stores the vertex tags.
constexpr int kSamplesPerCurve = 16;
// Also the fallback match distance when a start point or start vertex brings no usable tolerance.
constexpr double kImprintTolerance = 1e-8;
constexpr double kRecordTolerance = 0.001;    // curve records of section edges and projections
constexpr double kRayReach = 1e30;            // parameter range of a ray
constexpr double kPlaneFitTolerance = 0.0002; // spread a plane fit needs across the chain's line
constexpr double kPlaneDistanceTolerance = 0.00001;

tagGVector sub(const tagGPosition& a, const tagGPosition& b) { return McMakeVector(a.x - b.x, a.y - b.y, a.z - b.z); }

// The chain curve of an edge taken forward (reversed: against the edge).
int chainCurveOfEdge(int edge, bool againstEdge, LoftChainCurve* out) {
    int curve = 0;
    GM_interval_t interval{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(edge, &curve, &interval, &sense)) return err;
    if (!curve) return GM_ERR_bad_argument;
    out->curve = curve;
    out->edge = edge;
    out->start = interval.value[0];
    out->end = interval.value[1];
    // The curve runs backwards when exactly one of two things holds: the edge opposes its curve,
    // or the chain opposes the edge. With sense false and the edge taken forward, false == false
    // gives reversed; with both against, the two cancel. The interval is never swapped.
    out->reversed = sense == againstEdge;
    int cls = 0;
    if (int err = pf::AskClass(curve, &cls)) return err;
    if (cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) {
        GM_axis2_t basis{};
        double r1 = 0, r2 = 0;
        if (cls == GM_CLASS_circle) {
            GM_CIRCLE_sf_t sf{};
            if (int err = pf::CircleAsk(curve, &sf)) return err;
            basis = sf.basis_set;
            r1 = r2 = sf.radius;
        } else {
            GM_ELLIPSE_sf_t sf{};
            if (int err = pf::EllipseAsk(curve, &sf)) return err;
            basis = sf.basis_set;
            r1 = sf.R1;
            r2 = sf.R2;
        }
        const tagGUnitVector normal = McMakeUnitVector(basis.axis.coord[0], basis.axis.coord[1], basis.axis.coord[2]);
        tagGUnitVector major = McMakeUnitVector(basis.ref_direction.coord[0], basis.ref_direction.coord[1],
                                                basis.ref_direction.coord[2]);
        double radius = r1;
        double ratio = r1 > 0 ? r2 / r1 : 1.0;
        // Keeps the ratio at or below 1. Radii of 2 and 5 give a major radius of 5 along normal x
        // reference direction and a ratio of 2 / 5 = 0.4.
        if (r2 > r1) {  // the major axis is the other one
            const tagGVector y = McCrossProduct(McUnitVectorToVector(normal), McUnitVectorToVector(major));
            major = McMakeUnitVector(y.x, y.y, y.z);
            radius = r2;
            ratio = r1 / r2;
        }
        // With no positive radius the conic fields are left untouched, and the curve still counts
        // as a valid chain member.
        if (radius > 0) {
            out->conic = true;
            out->ratio = ratio;
            out->major = major;
        }
    }
    return GM_ERR_OK;
}

// The plane normal of a sampled loop by the right-hand rule (Newell).
tagGVector loopArea(const std::vector<tagGPosition>& p) {
    // The sum is not normalised: its length is twice the enclosed area. The unit square (0,0),
    // (1,0), (1,1), (0,1) gives z = 2, pointing at the viewer who sees it run counterclockwise. An
    // empty or straight loop gives zero.
    tagGVector n = McMakeVector(0, 0, 0);
    for (size_t i = 0; i < p.size(); ++i) {
        const tagGPosition& a = p[i];
        const tagGPosition& b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Owns the geometry records of a chain.
struct Records {
    // Copying is disabled because two owners would free the same handles twice. Ownership moves by
    // swapping this vector with that of another Records.
    std::vector<GcGeometryHandle> all;
    Records() = default;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    ~Records() {
        for (GcGeometryHandle& h : all) pf::FreeCurveHandle(&h);
    }
};

// The geometry record of a chain curve over its edge's interval: the exact
// arc of a circle or an ellipse, the segment of a line, else the B-curve
// record of the edge.
int chainRecord(const LoftChainCurve& c, GcGeometryHandle* out) {
    *out = GcGeometryHandle{nullptr, 0, 0};
    int cls = 0;
    if (int err = pf::AskClass(c.curve, &cls)) return err;
    if (cls == GM_CLASS_line) {
        tagGPosition a{}, b{};
        // The end points are taken in parameter order, not chain order, so the caller's reversed
        // flag means the same for the segment as for the curve.
        if (int err = pf::CurveEval(c.curve, c.start, &a)) return err;
        if (int err = pf::CurveEval(c.curve, c.end, &b)) return err;
        // The record is on the heap because the handle outlives this call; its owner releases it
        // through FreeCurveHandle.
        auto* s = static_cast<GcSegmentRecord*>(std::malloc(sizeof(GcSegmentRecord)));
        if (!s) return GM_ERR_general;
        GcLineFromPoints(a, b, s);
        *out = GcGeometryHandle{s, GcRecordSegment, GcSegmentTwoPoints};
        return GM_ERR_OK;
    }
    if (cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) {
        GM_axis2_t basis{};
        double r1 = 0, r2 = 0;
        if (cls == GM_CLASS_circle) {
            GM_CIRCLE_sf_t sf{};
            if (int err = pf::CircleAsk(c.curve, &sf)) return err;
            basis = sf.basis_set;
            r1 = r2 = sf.radius;
        } else {
            GM_ELLIPSE_sf_t sf{};
            if (int err = pf::EllipseAsk(c.curve, &sf)) return err;
            basis = sf.basis_set;
            r1 = sf.R1;
            r2 = sf.R2;
        }
        const tagGUnitVector n = McMakeUnitVector(basis.axis.coord[0], basis.axis.coord[1], basis.axis.coord[2]);
        tagGUnitVector x = McMakeUnitVector(basis.ref_direction.coord[0], basis.ref_direction.coord[1],
                                            basis.ref_direction.coord[2]);
        double shift = 0, radius = r1, ratio = r1 > 0 ? r2 / r1 : 1.0;
        if (r2 > r1) {  // the major axis is the second one: angles from it run a quarter turn behind
            const tagGVector y = McCrossProduct(McUnitVectorToVector(n), McUnitVectorToVector(x));
            x = McMakeUnitVector(y.x, y.y, y.z);
            // The point at angle t from the first axis is at t - pi/2 from the second. For
            // instance, the end of the second axis, at pi/2, becomes angle 0 of the record.
            // Without the shift the arc would cover the wrong quarter of the ellipse.
            shift = M_PI / 2;
            radius = r2;
            ratio = r1 / r2;
        }
        if (!(radius > 0)) return GM_ERR_bad_argument;
        GcArcRecord arc{};
        if (GcMakeArcFromConic(McMakePosition(basis.location.coord[0], basis.location.coord[1],
                                              basis.location.coord[2]),
                               n, x, radius, ratio, &arc))
            return GM_ERR_bad_argument;
        // The arc keeps the edge's interval as its angles, so it covers the edge and not the full
        // conic.
        arc.startAngle = c.start - shift;
        arc.endAngle = c.end - shift;
        auto* a = static_cast<GcArcRecord*>(std::malloc(sizeof(GcArcRecord)));
        if (!a) return GM_ERR_general;
        *a = arc;
        *out = GcGeometryHandle{a, GcRecordArc, 0};
        return GM_ERR_OK;
    }
    return pf::CurveRecordFromEdge(c.edge, kRecordTolerance, out);
}

// The parameter range of a record.
void recordRange(const GcGeometryHandle& r, double* lo, double* hi) {
    *lo = 0, *hi = 1;  // a segment
    if (r.type == GcRecordLine) {
        const auto& l = *static_cast<const GcLineRecord*>(r.record);
        *lo = l.start, *hi = l.end;
    } else if (r.type == GcRecordArc) {
        const auto& a = *static_cast<const GcArcRecord*>(r.record);
        *lo = a.startAngle, *hi = a.endAngle;
    } else if (r.type == GcRecordBCurve) {
        const auto& b = *static_cast<const GcBCurveRecord*>(r.record);
        *lo = b.start, *hi = b.end;
    }
}

// Adds one record per chain curve in chain order, which lets callers match records to reversed
// flags by index. After a failure the records made so far stay with the caller's owner, which
// frees them.
int chainRecords(const LoftCurveChain& chain, Records* records) {
    for (const LoftChainCurve& c : chain.curves) {
        GcGeometryHandle h{};
        if (int err = chainRecord(c, &h)) return err;
        records->all.push_back(h);
    }
    return GM_ERR_OK;
}

}  // namespace

// ---- the chain ----------------------------------------------------------------------------

std::vector<tagGPosition> LoftCurveChain::Samples() const {
    std::vector<tagGPosition> out;
    for (const LoftChainCurve& c : curves) {
        // The last parameter of a curve is left out because the next curve starts there. Forward
        // fractions run 0 to 15/16, reversed ones 1 down to 1/16, so the points follow the chain.
        // A point that fails to evaluate is dropped, so the count can be lower than 16 per curve.
        for (int k = 0; k < kSamplesPerCurve; ++k) {
            double f = (double)k / kSamplesPerCurve;
            if (c.reversed) f = 1.0 - f;
            tagGPosition p{};
            if (pf::CurveEval(c.curve, c.start + (c.end - c.start) * f, &p) == GM_ERR_OK) out.push_back(p);
        }
    }
    return out;
}

// Tests the narrowest class first, since points on a line also lie in a plane. Fewer than two
// points, or points all within the tolerance of the first, count as linear. A plane fit that fails
// gives non-planar.
int LoftClassifyPoints(const std::vector<tagGPosition>& points, double tolerance) {
    if (points.size() < 2) return kChainLinear;
    // the line through the first point and the one farthest from it
    size_t far = 0;
    double best = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (McDistance(points[0], points[i]) > best) best = McDistance(points[0], points[far = i]);
    if (best <= tolerance) return kChainLinear;
    const tagGVector axis = sub(points[far], points[0]);
    bool linear = true;
    // The cross product's length divided by the axis length is the distance from the line. With an
    // axis of (10,0,0), the point (5,1,0) gives 10 / 10 = 1.
    for (const tagGPosition& p : points)
        if (McVectorLength(McCrossProduct(axis, sub(p, points[0]))) / best > tolerance) linear = false;
    if (linear) return kChainLinear;
    tagGPosition origin{};
    tagGUnitVector normal{};
    if (pf::FitPlane((int)points.size(), points.data(), &origin, &normal)) return kChainNonPlanar;
    for (const tagGPosition& p : points)
        if (std::fabs(McDotProduct(sub(p, origin), McUnitVectorToVector(normal))) > tolerance) return kChainNonPlanar;
    return kChainPlanar;
}

// Returns 1 on success and 0 on failure. A point section succeeds with an empty chain and isPoint
// set, so callers must check isPoint before using the curves. A failure midway can leave some
// curves in the chain.
int JMLoftCrossSection::BuildCurveChain(LoftCurveChain* chain, int* isPoint) {
    if (!chain) return 0;
    chain->curves.clear();
    chain->chainClass = 0;
    if (isPoint) *isPoint = 0;
    const int body = GetWorkingBody();
    int type = 0;
    if (pf::BodyAskType(body, &type)) return 0;
    if (type == kLoftBodyMinimum) {
        if (isPoint) *isPoint = 1;
        return 1;
    }
    if (type == kLoftBodySheet) {
        std::vector<int> fins;
        if (faceSheetBody && orderedEdges.Count() > 0) {
            TAG_LIST edges(orderedEdges), ordered;
            // Here the loop begins at the section's start fin, so the chain follows the section's
            // own start and direction.
            if (loft::JMOrderFinsFromStart(&edges, startFin, &ordered, nullptr) != S_OK) return 0;
            fins = pf::TagsOf(ordered);
        } else {
            int edge = 0, fin = 0, loop = 0;
            if (pf::BodyAskFirstEdge(workingBody, &edge) || pf::EdgeAskFirstFin(edge, &fin) || !fin ||
                pf::FinAskLoop(fin, &loop) || pf::LoopAskFins(loop, fins))
                return 0;
            const auto at = std::find(fins.begin(), fins.end(), fin);
            // The loop's fins may begin anywhere; turning the list puts the first edge's fin in
            // front without changing the cyclic order.
            if (at != fins.end()) std::rotate(fins.begin(), at, fins.end());
        }
        for (int fin : fins) {
            int edge = 0;
            bool positive = true;
            LoftChainCurve c;
            // A fin that is not positive runs against its edge, so the edge is taken backwards in
            // the chain.
            if (pf::FinAskEdge(fin, &edge) || pf::FinIsPositive(fin, &positive) || chainCurveOfEdge(edge, !positive, &c))
                return 0;
            chain->curves.push_back(c);
        }
    } else if (type == kLoftBodyWire) {
        bool open = false;
        int a = 0, b = 0;
        if (pf::WireIsOpen(body, &open, &a, &b)) return 0;
        int start = 0;
        if (open) {
            // the end whose one edge leaves it
            for (int v : {a, b}) {
                std::vector<int> edges;
                std::vector<bool> senses;
                // Only an end with a single edge pointing away from it will do, because the walk
                // below takes each edge in its own direction.
                if (!start && pf::VertexAskOrientedEdges(v, edges, senses) == GM_ERR_OK && edges.size() == 1 && senses[0])
                    start = v;
            }
        } else {
            std::vector<int> vertices;
            if (pf::BodyAskVertices(body, vertices)) return 0;
            if (!vertices.empty()) start = vertices[0];
        }
        if (!start) {
            // a ring edge: no vertex to walk from
            int edge = 0;
            LoftChainCurve c;
            if (pf::BodyAskFirstEdge(body, &edge) || !edge || chainCurveOfEdge(edge, false, &c)) return 0;
            chain->curves.push_back(c);
        } else {
            std::vector<int> all;
            if (pf::BodyAskEdges(body, all)) return 0;
            int v = start;
            // The number of edges bounds the walk, so it ends even if it never comes back to the
            // start. A closed wire stops earlier, on reaching the start vertex again.
            for (size_t k = 0; k < all.size(); ++k) {
                int edge = 0;
                const int next = GetNextVertex(v, &edge, nullptr);
                if (!next || !edge) break;
                LoftChainCurve c;
                if (chainCurveOfEdge(edge, false, &c)) return 0;
                chain->curves.push_back(c);
                v = next;
                if (v == start) break;
            }
        }
    } else {
        return 0;
    }
    if (chain->curves.empty()) return 0;
    const std::vector<tagGPosition> samples = chain->Samples();
    double extent = 0;
    for (const tagGPosition& p : samples) extent = std::max(extent, McDistance(p, samples.front()));
    // The tolerance grows with the section, because rounding does too. An extent of 1,000,000
    // allows 0.001, while for small sections the system's distance tolerance is the larger one.
    chain->chainClass = LoftClassifyPoints(samples, std::max(McGetDistanceTolerance(), 1e-9 * extent));
    return 1;
}

// ---- plane normal and vertex directions ------------------------------------------------------

int JMLoftCrossSection::ComputePlaneNormal(tagGUnitVector* normal, const tagGVector* direction) {
    if (!normal) return 0;
    if (pointSection) return 1;
    LoftCurveChain chain;
    int isPoint = 0;
    if (!BuildCurveChain(&chain, &isPoint)) return 0;
    if (isPoint) return 1;
    Records records;
    if (chainRecords(chain, &records)) return 0;
    std::vector<bool> reversed;
    for (const LoftChainCurve& c : chain.curves) reversed.push_back(c.reversed);
    // Only a chain that is not planar is flattened, and only if a direction of non-zero length is
    // given. This covers linear chains as well, which do not fix a plane by themselves.
    if (chain.chainClass != kChainPlanar && direction && McVectorLength(*direction) > 0) {
        // every curve onto the plane through the plane point across the direction
        const double l = McVectorLength(*direction);
        const tagGUnitVector across = McMakeUnitVector(-direction->x / l, -direction->y / l, -direction->z / l);
        Records projected;
        std::vector<bool> kept;
        for (size_t i = 0; i < records.all.size(); ++i) {
            GcGeometryHandle p{};
            const int st = pf::ProjectCurveRecordToPlane(records.all[i], planePoint, across, kRecordTolerance, &p);
            if (st == GC_STATUS_DEGENERATE) continue;  // seen end-on: nothing of it is left to fit
            if (st) return 0;
            projected.all.push_back(p);
            // The flag is copied only for curves that survive the projection. Pushing it for a
            // skipped one would shift the flags against the records.
            kept.push_back(reversed[i]);
        }
        // After the swap the unprojected records belong to the inner owner and are freed at the
        // end of this block.
        std::swap(records.all, projected.all);
        reversed.swap(kept);
    }
    tagGPosition origin{};
    tagGUnitVector fitted{};
    if (records.all.empty() ||
        pf::FitPlaneOfCurves(records.all, kPlaneFitTolerance, kPlaneDistanceTolerance, &origin, &fitted, nullptr))
        return 0;
    // the sense follows the loop by the right-hand rule
    std::vector<tagGPosition> loop;
    // The fitted plane has no sense of its own, so the loop is sampled once more in chain order,
    // from the records that were actually fitted, which may be the projected ones.
    for (size_t i = 0; i < records.all.size(); ++i) {
        const GcGeometryHandle& r = records.all[i];
        double lo = 0, hi = 0;
        recordRange(r, &lo, &hi);
        for (int k = 0; k < kSamplesPerCurve; ++k) {
            double f = (double)k / kSamplesPerCurve;
            if (reversed[i]) f = 1.0 - f;
            tagGPosition p{};
            if (pf::CurveRecordPointAt(r, lo + (hi - lo) * f, &p) == GC_STATUS_OK) loop.push_back(p);
        }
    }
    // Flips only on a negative product. A loop without area gives 0 and keeps the fitted sense.
    if (McDotProduct(loopArea(loop), McUnitVectorToVector(fitted)) < 0) fitted = McNegateUnitVector(fitted);
    *normal = fitted;
    return 1;
}

// Gives every vertex of the ordered edges the same direction, the stored plane normal or its
// opposite. The directions array stays owned by the section and is valid until the next call
// replaces it. The vertex array is not kept here, so the caller must release it.
HRESULT JMLoftCrossSection::GetVertexDirections(bool negate, int* count, tagGUnitVector** directions,
                                                TAG_LIST* excluded, int** vertices) {
    if (!count || !directions || !vertices) return E_POINTER;
    LoftCurveChain chain;
    int isPoint = 0;
    if (!BuildCurveChain(&chain, &isPoint) || isPoint ||
        (chain.chainClass != kChainPlanar && chain.chainClass != kChainLinear))
        return E_FAIL;
    std::vector<int> found;
    for (int i = 0; i < orderedEdges.Count(); ++i) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(orderedEdges[i], v)) return E_FAIL;
        // A vertex shared by two edges is listed once, at its first appearance. Tag 0, an edge end
        // without a vertex, is skipped.
        for (int x : v)
            if (x && std::find(found.begin(), found.end(), x) == found.end() && !(excluded && excluded->Contains(x)))
                found.push_back(x);
    }
    // The old array is dropped and the members cleared before allocating, so running out of memory
    // leaves the section with no directions and no dangling pointer.
    delete[] vertexDirections;
    vertexDirections = nullptr;
    vertexDirectionCount = 0;
    // One extra element keeps both allocations above zero size when no vertex was found.
    auto* dirs = new (std::nothrow) tagGUnitVector[found.size() + 1];
    void* block = nullptr;
    if (!dirs || pf::MemoryAlloc(sizeof(int) * (found.size() + 1), &block) || !block) {
        delete[] dirs;
        return E_OUTOFMEMORY;
    }
    int* out = static_cast<int*>(block);
    const tagGUnitVector d = negate ? McNegateUnitVector(planeNormal) : planeNormal;
    for (size_t i = 0; i < found.size(); ++i) {
        dirs[i] = d;
        out[i] = found[i];
    }
    vertexDirections = dirs;
    vertexDirectionCount = (int)found.size();
    *count = vertexDirectionCount;
    *directions = dirs;
    *vertices = out;
    return S_OK;
}

// ---- ray, imprint and start point --------------------------------------------------------

int JMLoftCrossSection::CastRayToSection(const tagGVector& direction, tagGPosition* hit) {
    if (!singlePeriodicEdge || !hit) return 0;
    const double l = McVectorLength(direction);
    if (!(l > 0)) return 0;
    LoftCurveChain chain;
    int isPoint = 0;
    if (!BuildCurveChain(&chain, &isPoint) || isPoint) return 0;
    Records records;
    if (chainRecords(chain, &records)) return 0;
    GcLineRecord line{planePoint, McMakeUnitVector(direction.x / l, direction.y / l, direction.z / l), 0.0, kRayReach};
    // The ray's record lives on the stack, so this handle must not go into a Records, which would
    // try to free it.
    const GcGeometryHandle ray{&line, GcRecordLine, 0};
    for (const GcGeometryHandle& curve : records.all) {
        std::vector<GcCurveIntersection> crossings;
        if (pf::IntersectCurveRecords(ray, curve, kImprintTolerance, crossings)) return 0;
        if (crossings.empty()) continue;
        // Two or more crossings leave no single answer, so the cast fails instead of picking one.
        if (crossings.size() != 1) return 0;
        double t = crossings[0].t2, from = 0, length = 0;
        if (pf::CurveRecordLength(curve, &from, &length)) return 0;
        if (t < from) t += from;
        tagGPosition onCurve{};
        if (pf::CurveRecordPointAt(curve, t, &onCurve)) return 0;
        *hit = McDistance(onCurve, crossings[0].point) > kImprintTolerance ? crossings[0].point : onCurve;
        return 1;
    }
    return 0;
}

// Finds or makes a vertex at the point. A vertex already within the tolerance is returned and the
// ordered edges stay as they are; otherwise an edge is split and the ordered edges are rebuilt. A
// non-zero keep retains the periodic section's old seam vertex.
int JMLoftCrossSection::ImprintPoint(tagGPosition point, int keep, int* vertex, int removeSeam, bool project,
                                     double tolerance) {
    if (!vertex) return GM_ERR_bad_argument;
    *vertex = 0;
    const int body = GetWorkingBody();
    TAG_LIST working(orderedEdges);
    int seam = 0;
    if (!keep && singlePeriodicEdge && removeSeam) {
        std::vector<int> vertices;
        // The seam is recorded only if it is the body's sole vertex; with more, it would be
        // unclear which one to remove.
        if (pf::BodyAskVertices(body, vertices) == GM_ERR_OK && vertices.size() == 1) seam = vertices[0];
    }
    double tol = tolerance;
    if (int err = JMGetVertexOnBody(body, &point, vertex, &tol)) return err;
    // imprints the position on the first of the edges that takes it
    auto imprintOn = [](const std::vector<int>& edges, const tagGPosition& at, int* v, int* piece) -> int {
        // Starting from an error makes an empty edge list count as a failure.
        int last = GM_ERR_general;
        for (int e : edges) {
            *v = 0;
            *piece = 0;
            last = pf::EdgeImprintPoint(e, at, v, piece);
            if (last == GM_ERR_OK && *v) return GM_ERR_OK;
        }
        return last;
    };
    if (!*vertex) {
        std::vector<int> edges;
        if (int err = pf::BodyAskEdges(body, edges)) return err;
        int piece = 0;
        int err = imprintOn(edges, point, vertex, &piece);
        // The nearest point on the body is tried only on request; without it, a point off the
        // edges returns the imprint's error.
        if (err && project) {
            bool found = false;
            double d = 0;
            tagGPosition nearest{};
            if (int e2 = pf::TopolRangeVector(body, point, &found, &d, &nearest)) return e2;
            if (found) err = imprintOn(edges, nearest, vertex, &piece);
        }
        if (err) return err;
        if (piece) working.Add(piece);
        // The old seam goes only after the new vertex exists.
        if (seam && !keep && seam != *vertex) {
            if (int e2 = pf::TopolDeleteRedundant(seam)) return e2;
            // merging a closed curve's two pieces may leave it without any
            // vertex: the new one is put back
            if (int e2 = JMGetVertexOnBody(body, &point, vertex, &tol)) return e2;
            if (!*vertex) {
                std::vector<int> now;
                if (int e2 = pf::BodyAskEdges(body, now)) return e2;
                int again = 0;
                if (int e2 = imprintOn(now, point, vertex, &again)) return e2;
            }
            // Removing the seam can merge edges, so the earlier tags are unreliable and the list
            // is filled again from the body.
            working.Destroy();
            std::vector<int> now;
            if (int e2 = pf::BodyAskEdges(body, now)) return e2;
            for (int e : now) working.Add(e);
        }
        // Cleared so that the removal at the end of the method does not run a second time.
        seam = 0;
        // the ordered edges again as one chain of the edges still there
        TAG_LIST alive;
        // Splitting and merging can leave dead tags in the list, and the chain must be built from
        // live edges only.
        for (int i = 0; i < working.Count(); ++i)
            if (pf::IsEntity(working[i])) alive.Add(working[i]);
        orderedEdges.Destroy();
        if (alive.Count() > 0) pf::ExtractEdgeChain(&alive, &orderedEdges, 1, McGetDistanceTolerance());
    }
    if (body != workingBody && workingBody) {
        // the wire of the section gets its vertex at the point too
        int own = 0;
        if (int err = JMGetVertexOnBody(workingBody, &point, &own, nullptr)) return err;
        if (!own) {
            std::vector<int> edges;
            if (int err = pf::BodyAskEdges(workingBody, edges)) return err;
            int piece = 0;
            // Unlike the first body, this one falls back to the nearest point without being asked.
            if (imprintOn(edges, point, &own, &piece)) {
                bool found = false;
                double d = 0;
                tagGPosition nearest{};
                if (int err = pf::TopolRangeVector(workingBody, point, &found, &d, &nearest)) return err;
                if (found)
                    if (int err = imprintOn(edges, nearest, &own, &piece)) return err;
            }
        }
    }
    // The seam is still set here only if a vertex was found at the point at once. If that vertex
    // is the seam itself, it stays.
    if (!keep && seam && seam != *vertex)
        if (int err = pf::TopolDeleteRedundant(seam)) return err;
    return GM_ERR_OK;
}

// Returns 1 on success. A point section, or a periodic one without force, only records the
// position and gets no vertex. The vertex members and the start point are written last, so a
// failed lookup or imprint leaves them as they were.
int JMLoftCrossSection::SetStartPoint(tagGPosition position, bool force, const double* tolerance) {
    double tol = tolerance ? *tolerance : kImprintTolerance;
    if (pointSection || (!force && JMIsCrossSectionPeriodic(workingBody) == S_OK)) {
        startPoint = position;
        return 1;
    }
    int origin = 0, alternate = 0;
    if (JMGetVertexOnBody(workingBody, &position, &origin, &tol)) return 0;
    if (faceSheetBody && JMGetVertexOnBody(faceSheetBody, &position, &alternate, &tol)) return 0;
    if (!origin) {
        int v = 0;
        // With a single periodic edge, keep is 0, so the old seam vertex gives way to the new one.
        // Other sections keep their vertices.
        if (ImprintPoint(position, singlePeriodicEdge ? 0 : 1, &v, 1, false, kImprintTolerance)) return 0;
        // Both bodies are searched again because the imprint may have replaced vertices, and each
        // body has its own tag for the start vertex.
        if (JMGetVertexOnBody(workingBody, &position, &origin, nullptr)) return 0;
        if (faceSheetBody && JMGetVertexOnBody(faceSheetBody, &position, &alternate, nullptr)) return 0;
        if (!force) singlePeriodicEdge = 0;
    }
    originVertex = origin;
    if (faceSheetBody) faceBodyOriginVertex = alternate;
    startPoint = position;
    return 1;
}

// Only the vertex's position and precision are used, so the vertex need not belong to this
// section. An unreadable or non-positive precision falls back to the imprint tolerance.
int JMLoftCrossSection::SetStartVertex(int vertex, bool force) {
    tagGPosition p{};
    if (pf::VertexPosition(vertex, &p)) return 0;
    double precision = 0;
    if (pf::VertexAskPrecision(vertex, &precision) || !(precision > 0)) precision = kImprintTolerance;
    return SetStartPoint(p, force, &precision);
}

int JMLoftCrossSection::ImprintNearestPoint(tagGPosition position, bool keepOldVertex, int* vertex,
                                            const double* tolerance) {
    std::vector<int> edges = pf::TagsOf(orderedEdges);
    // A section without ordered edges is searched over all edges of its working body instead.
    if (edges.empty())
        if (int err = pf::BodyAskEdges(GetWorkingBody(), edges)) return err;
    double best = -1;
    tagGPosition at = position;
    for (int e : edges) {
        bool found = false;
        double d = 0;
        tagGPosition nearest{};
        if (int err = pf::TopolRangeVector(e, position, &found, &d, &nearest)) return err;
        // A negative best means nothing has been accepted yet, and on equal distances the first
        // edge wins. If no edge lies within the tolerance, the given position itself goes to the
        // imprint unchanged.
        if (found && (best < 0 || d < best) && (!tolerance || d <= *tolerance)) {
            best = d;
            at = nearest;
        }
    }
    return ImprintPoint(at, keepOldVertex ? 1 : 0, vertex, 1, false, kImprintTolerance);
}

// ---- free functions ------------------------------------------------------------------------

extern "C" int JMGetDistanceBetweenEntities(int a, int b, double* distance) {
    if (!distance) return GM_ERR_bad_argument;
    bool found = false;
    double d = 0;
    tagGPosition nearest{};
    int topology = 0;
    const int err = pf::TopolRange(a, b, &found, &d, &nearest, &topology);
    // When no distance is found the result is 1.0 with an OK status, whatever the range query
    // returned.
    if (!found) {
        *distance = 1.0;
        return GM_ERR_OK;
    }
    *distance = d;
    return err;
}

// Looks at the first edge alone and takes it to speak for the list. The answer is 0 only when that
// edge has no fin; a null or empty list or a failed query gives 1.
extern "C" int JMAreEdgesOnFaces(TAG_LIST* edges) {
    if (!edges || edges->Count() == 0) return 1;
    int fin = 0;
    if (pf::EdgeAskFirstFin((*edges)[0], &fin)) return 1;
    return fin ? 1 : 0;
}

void JMLoftCrossSection::SetPlaneData(const HostPlaneRecord& plane) {
    planeData = plane;
    // The normal is taken over without normalising, so the record must already hold a unit vector;
    // GetVertexDirections hands it out as it is.
    planeNormal = tagGUnitVector{plane.normal[0], plane.normal[1], plane.normal[2]};
}
