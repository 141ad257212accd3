// The geometry of one loft section: its curve chain, plane normal, vertex
// directions, the ray cast to a periodic section, the imprint of a point and
// the start point; and the distance between two entities.
#include <algorithm>
#include <cmath>

#include "frame/Platform.h"
#include "loft/FacesInsideLoop.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftCurveChain.h"
#include "loft/LoftQueries.h"

namespace {

constexpr int kSamplesPerCurve = 16;
constexpr double kImprintTolerance = 1e-8;

tagGVector sub(const tagGPosition& a, const tagGPosition& b) { return McMakeVector(a.x - b.x, a.y - b.y, a.z - b.z); }

// The chain curve of an edge taken forward (reversed: against the edge).
int chainCurveOfEdge(int edge, bool againstEdge, LoftChainCurve* out) {
    int curve = 0;
    GM_interval_t interval{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(edge, &curve, &interval, &sense)) return err;
    if (!curve) return GM_ERR_bad_argument;
    out->curve = curve;
    out->start = interval.value[0];
    out->end = interval.value[1];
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
        if (r2 > r1) {  // the major axis is the other one
            const tagGVector y = McCrossProduct(McUnitVectorToVector(normal), McUnitVectorToVector(major));
            major = McMakeUnitVector(y.x, y.y, y.z);
            radius = r2;
            ratio = r1 / r2;
        }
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

}  // namespace

// ---- the chain ----------------------------------------------------------------------------

std::vector<tagGPosition> LoftCurveChain::Samples() const {
    std::vector<tagGPosition> out;
    for (const LoftChainCurve& c : curves) {
        for (int k = 0; k < kSamplesPerCurve; ++k) {
            double f = (double)k / kSamplesPerCurve;
            if (c.reversed) f = 1.0 - f;
            tagGPosition p{};
            if (pf::CurveEval(c.curve, c.start + (c.end - c.start) * f, &p) == GM_ERR_OK) out.push_back(p);
        }
    }
    return out;
}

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
            if (loft::JMOrderFinsFromStart(&edges, startFin, &ordered, nullptr) != S_OK) return 0;
            fins = pf::TagsOf(ordered);
        } else {
            int edge = 0, fin = 0, loop = 0;
            if (pf::BodyAskFirstEdge(workingBody, &edge) || pf::EdgeAskFirstFin(edge, &fin) || !fin ||
                pf::FinAskLoop(fin, &loop) || pf::LoopAskFins(loop, fins))
                return 0;
            const auto at = std::find(fins.begin(), fins.end(), fin);
            if (at != fins.end()) std::rotate(fins.begin(), at, fins.end());
        }
        for (int fin : fins) {
            int edge = 0;
            bool positive = true;
            LoftChainCurve c;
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
    std::vector<tagGPosition> points = chain.Samples();
    if (points.size() < 3) return 0;
    if (chain.chainClass != kChainPlanar && direction && McVectorLength(*direction) > 0) {
        // onto the plane through the plane point across the direction
        const double l = McVectorLength(*direction);
        const tagGUnitVector d = McMakeUnitVector(direction->x / l, direction->y / l, direction->z / l);
        std::vector<tagGPosition> projected(points.size());
        if (pf::ProjectPointsAlong((int)points.size(), points.data(), planePoint, McNegateUnitVector(d), d,
                                   projected.data()))
            return 0;
        points.swap(projected);
    }
    tagGPosition origin{};
    tagGUnitVector fitted{};
    if (pf::FitPlane((int)points.size(), points.data(), &origin, &fitted)) return 0;
    // the sense follows the loop by the right-hand rule
    if (McDotProduct(loopArea(points), McUnitVectorToVector(fitted)) < 0) fitted = McNegateUnitVector(fitted);
    *normal = fitted;
    return 1;
}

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
        for (int x : v)
            if (x && std::find(found.begin(), found.end(), x) == found.end() && !(excluded && excluded->Contains(x)))
                found.push_back(x);
    }
    delete[] vertexDirections;
    vertexDirections = nullptr;
    vertexDirectionCount = 0;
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
    // a ray long enough to leave the section
    double reach = 1.0;
    for (const tagGPosition& p : chain.Samples()) reach = std::max(reach, 4.0 * McDistance(p, planePoint));
    pf::TempEntity ray;
    if (pf::LineCreate(planePoint, McMakeUnitVector(direction.x / l, direction.y / l, direction.z / l), ray.Out()))
        return 0;
    const double rayInterval[2] = {0.0, reach};
    for (const LoftChainCurve& c : chain.curves) {
        const double interval[2] = {std::min(c.start, c.end), std::max(c.start, c.end)};
        std::vector<pf::CurveCrossing> crossings;
        if (pf::CurveIntersectCurve(ray.Tag(), rayInterval, c.curve, interval, crossings)) return 0;
        if (crossings.empty()) continue;
        if (crossings.size() != 1) return 0;
        tagGPosition onCurve{}, onRay{};
        if (pf::CurveEval(c.curve, crossings[0].t2, &onCurve) || pf::CurveEval(ray.Tag(), crossings[0].t1, &onRay))
            return 0;
        *hit = McDistance(onCurve, onRay) > kImprintTolerance ? onRay : onCurve;
        return 1;
    }
    return 0;
}

int JMLoftCrossSection::ImprintPoint(tagGPosition point, int keep, int* vertex, int removeSeam, bool project,
                                     double tolerance) {
    if (!vertex) return GM_ERR_bad_argument;
    *vertex = 0;
    const int body = GetWorkingBody();
    TAG_LIST working(orderedEdges);
    int seam = 0;
    if (!keep && singlePeriodicEdge && removeSeam) {
        std::vector<int> vertices;
        if (pf::BodyAskVertices(body, vertices) == GM_ERR_OK && vertices.size() == 1) seam = vertices[0];
    }
    double tol = tolerance;
    if (int err = JMGetVertexOnBody(body, &point, vertex, &tol)) return err;
    // imprints the position on the first of the edges that takes it
    auto imprintOn = [](const std::vector<int>& edges, const tagGPosition& at, int* v, int* piece) -> int {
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
        if (err && project) {
            bool found = false;
            double d = 0;
            tagGPosition nearest{};
            if (int e2 = pf::TopolRangeVector(body, point, &found, &d, &nearest)) return e2;
            if (found) err = imprintOn(edges, nearest, vertex, &piece);
        }
        if (err) return err;
        if (piece) working.Add(piece);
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
            working.Destroy();
            std::vector<int> now;
            if (int e2 = pf::BodyAskEdges(body, now)) return e2;
            for (int e : now) working.Add(e);
        }
        seam = 0;
        // the ordered edges again as one chain of the edges still there
        TAG_LIST alive;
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
    if (!keep && seam && seam != *vertex)
        if (int err = pf::TopolDeleteRedundant(seam)) return err;
    return GM_ERR_OK;
}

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
        if (ImprintPoint(position, singlePeriodicEdge ? 0 : 1, &v, 1, false, kImprintTolerance)) return 0;
        if (JMGetVertexOnBody(workingBody, &position, &origin, nullptr)) return 0;
        if (faceSheetBody && JMGetVertexOnBody(faceSheetBody, &position, &alternate, nullptr)) return 0;
        if (!force) singlePeriodicEdge = 0;
    }
    originVertex = origin;
    if (faceSheetBody) faceBodyOriginVertex = alternate;
    startPoint = position;
    return 1;
}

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
    if (edges.empty())
        if (int err = pf::BodyAskEdges(GetWorkingBody(), edges)) return err;
    double best = -1;
    tagGPosition at = position;
    for (int e : edges) {
        bool found = false;
        double d = 0;
        tagGPosition nearest{};
        if (int err = pf::TopolRangeVector(e, position, &found, &d, &nearest)) return err;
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
    if (!found) {
        *distance = 1.0;
        return GM_ERR_OK;
    }
    *distance = d;
    return err;
}

extern "C" int JMAreEdgesOnFaces(TAG_LIST* edges) {
    if (!edges || edges->Count() == 0) return 1;
    int fin = 0;
    if (pf::EdgeAskFirstFin((*edges)[0], &fin)) return 1;
    return fin ? 1 : 0;
}

void JMLoftCrossSection::SetPlaneData(const HostPlaneRecord& plane) {
    planeData = plane;
    planeNormal = tagGUnitVector{plane.normal[0], plane.normal[1], plane.normal[2]};
}
