// The engine of the wrap sketch: tool curves from the sketch edges, the one
// surface of the targets, the wrap of every tool curve onto it, the imprint
// on sheet copies of the targets and the wire of the imprinted edges.
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <cmath>
#include <new>
#include <set>
#include <vector>

#include "curve/WrapSketch.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformIntersections.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformSheets.h"
#include "frame/PlatformUtilities.h"
#include "frame/PlatformWrap.h"

namespace curve {

namespace {

constexpr const char* kWrapSource = "WrapSketchEngine";
constexpr const char* kWrapSheetLabel = "wrap sketch targets";
// Imprinted edges within this many fit tolerances of a wrapped curve lie on it.
constexpr double kWrapOverlapFactor = 10.0;
// Directions closer to parallel than this are taken as parallel.
constexpr double kWrapParallel = 1e-9;
// Chains are sampled this many times per edge for the plane of a chain.
constexpr int kWrapChainSamples = 16;
// A wrapped record stands for a line or a circle when no point of it lies
// further off than this (metres; exact conversions are within rounding).
constexpr double kWrapExactTolerance = 1e-10;
// The wire of the imprinted edges: ends closer than this are joined.
constexpr double kWrapWireTolerance = 1e-5;
// The share of a sketch curve's length by which its wrap round a cylinder
// or a cone may come out shorter (beyond the fit tolerance) before it is
// taken to lie over itself.
constexpr double kWrapLengthSlack = 1e-6;
// Imprint tokens of the wrapped curves.
constexpr GM_imprint_normal_o_t kWrapImprintOptions{
    4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec Sub(const tagGPosition& a, const tagGPosition& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec Unit(const Vec& a) {
    const double n = Norm(a);
    return n > 0 ? Vec{a.x / n, a.y / n, a.z / n} : Vec{};
}
double Distance(const tagGPosition& a, const tagGPosition& b) { return Norm(Sub(a, b)); }

// A sketch edge: its curve, interval and the curve's ends over it.
struct SketchEdge {
    int edge = 0, curve = 0;
    GM_interval_t interval{};
    tagGPosition start{}, end{};
    bool forward = true;  // the curve runs the chain's way
};

int ReadSketchEdge(int edge, SketchEdge* out) {
    out->edge = edge;
    if (int err = pf::EdgeAskCurve(edge, &out->curve)) return err;
    if (!out->curve) return GM_ERR_general;
    if (int err = pf::EdgeFindInterval(edge, &out->interval)) return err;
    if (int err = pf::CurveEval(out->curve, out->interval.value[0], &out->start)) return err;
    return pf::CurveEval(out->curve, out->interval.value[1], &out->end);
}

// Orients the edges of a chain (in chain order) along it.
void OrientChain(std::vector<SketchEdge>& chain, double tolerance) {
    if (chain.size() < 2) return;
    const auto nearEither = [tolerance](const tagGPosition& p, const SketchEdge& e) {
        return Distance(p, e.start) <= tolerance || Distance(p, e.end) <= tolerance;
    };
    chain[0].forward = nearEither(chain[0].end, chain[1]);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const SketchEdge& prev = chain[i - 1];
        const tagGPosition exit = prev.forward ? prev.end : prev.start;
        chain[i].forward = Distance(exit, chain[i].start) <= Distance(exit, chain[i].end);
    }
}

// The normal of the chain's plane, turning the way the chain runs (the
// area vector of its points); null for a straight chain.
Vec ChainNormal(const std::vector<SketchEdge>& chain, int* err) {
    std::vector<tagGPosition> points;
    for (const SketchEdge& e : chain)
        for (int k = 0; k <= kWrapChainSamples; ++k) {
            const double f = static_cast<double>(e.forward ? k : kWrapChainSamples - k) / kWrapChainSamples;
            tagGPosition p{};
            if ((*err = pf::CurveEval(e.curve, e.interval.value[0] + f * (e.interval.value[1] - e.interval.value[0]),
                                      &p)))
                return {};
            points.push_back(p);
        }
    Vec area;
    const tagGPosition& o = points.front();
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const Vec c = Cross(Sub(points[i], o), Sub(points[i + 1], o));
        area = {area.x + c.x, area.y + c.y, area.z + c.z};
    }
    // Against the chain's size: a straight chain gives no plane.
    double extent = 0;
    for (const tagGPosition& p : points) extent = std::max(extent, Distance(p, o));
    if (Norm(area) <= kWrapParallel * extent * extent) return {};
    return Unit(area);
}

// The chain's direction at its middle.
int ChainTangent(const std::vector<SketchEdge>& chain, Vec* tangent) {
    const SketchEdge& e = chain[chain.size() / 2];
    tagGPosition p{};
    tagGVector t{};
    if (int err = pf::CurveEvalWithTangent(e.curve, 0.5 * (e.interval.value[0] + e.interval.value[1]), &p, &t))
        return err;
    *tangent = Unit(Vec{t.x, t.y, t.z});
    if (!e.forward) *tangent = Vec{-tangent->x, -tangent->y, -tangent->z};
    return GM_ERR_OK;
}

// The item of one sketch edge: its curve the chain's way.
int MakeItem(const SketchEdge& e, ToolCurveItem* item, int* featureError) {
    *item = ToolCurveItem{0, 0, e.interval, 0, GM_interval_t{}};
    int id = 0;
    if (pf::EdgeCurveInfo(e.edge, &id) != GM_ERR_OK || id == 0) {
        pf::ReportError(E_FAIL, "a sketch edge has no tool id", kWrapSource, __LINE__, "JMBuildToolCurveInfo");
        *featureError = kWrapErrorNoToolId;
        return E_FAIL;
    }
    item->toolId = id;
    if (e.forward) return pf::Copy(e.curve, &item->curve);
    if (int err = pf::CurveMakeReversed(e.curve, &item->curve)) return err;
    // The reversed curve from the edge's end to its start.
    if (e.start.x == e.end.x && e.start.y == e.end.y && e.start.z == e.end.z)
        return pf::CurveAskInterval(item->curve, &item->interval);
    return pf::CurveFindVectorInterval(item->curve, e.end, e.start, &item->interval);
}

// Deletes the sheets a wrap made, on every path.
struct SheetsGuard {
    std::vector<int> sheets;
    ~SheetsGuard() {
        for (int s : sheets) pf::DeleteIfAlive(s);
    }
};

int TrackingId(int edge, int attdef) {
    int attrib = 0;
    if (pf::EntityAskFirstAttrib(edge, attdef, &attrib) != GM_ERR_OK || !attrib) return 0;
    int id = 0;
    return pf::AttribAskFirstInt(attrib, &id) == GM_ERR_OK ? id : 0;
}

double EdgeLength(int edge) {
    int curve = 0;
    GM_interval_t t{};
    double length = -1;
    if (pf::EdgeAskCurve(edge, &curve) != GM_ERR_OK || !curve || pf::EdgeFindInterval(edge, &t) != GM_ERR_OK ||
        pf::CurveFindLength(curve, t.value[0], t.value[1], &length) != GM_ERR_OK)
        return -1;
    return length;
}

// Joins the pieces of each tool id that lie beside one face, meet only
// each other and together cover its wrapped curve: they leave the collected
// edges and one edge of a body of its own (kept with the sheets, deleted
// with them) takes their place.
int JoinSeamPieces(int count, ToolCurveInfo* infos, int tagAttdef, std::vector<int>& collected,
                   std::vector<int>* bodies, std::map<int, int>* joinedId) {
    std::map<int, std::vector<int>> pieces;
    for (int e : collected) pieces[TrackingId(e, tagAttdef)].push_back(e);
    std::map<int, const ToolCurveItem*> items;
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < infos[c].count; ++k) items[infos[c].items[k].toolId] = &infos[c].items[k];
    for (auto& entry : pieces) {
        const int id = entry.first;
        const std::vector<int>& edges = entry.second;
        const auto item = items.find(id);
        if (edges.size() < 2 || item == items.end() || !item->second->wrapped) continue;
        // A face beside every piece (the face the curve was drawn in; the
        // region a closed curve cuts off may itself be cut by the seam).
        std::vector<int> common;
        double length = 0;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            std::vector<int> faces;
            if (int err = pf::EdgeAskFaces(edges[i], faces)) return err;
            std::sort(faces.begin(), faces.end());
            faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
            if (i == 0) {
                common = faces;
            } else {
                std::vector<int> both;
                std::set_intersection(common.begin(), common.end(), faces.begin(), faces.end(),
                                      std::back_inserter(both));
                common = both;
            }
            length += EdgeLength(edges[i]);
        }
        if (common.empty()) continue;
        // Their vertices meet no other collected edge.
        bool alone = true;
        for (int e : edges) {
            int v[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(e, v)) return err;
            for (int vertex : v) {
                if (!vertex) continue;
                std::vector<int> at;
                if (int err = pf::VertexAskEdges(vertex, at)) return err;
                for (int other : at)
                    if (std::find(collected.begin(), collected.end(), other) != collected.end() &&
                        std::find(edges.begin(), edges.end(), other) == edges.end())
                        alone = false;
            }
        }
        // Together the whole wrapped curve.
        double whole = 0;
        const GM_interval_t& t = item->second->wrappedInterval;
        if (!alone || pf::CurveFindLength(item->second->wrapped, t.value[0], t.value[1], &whole) != GM_ERR_OK ||
            std::fabs(whole - length) > McGetFitTolerance())
            continue;
        int copy = 0, body = 0;
        if (int err = pf::Copy(item->second->wrapped, &copy)) return err;
        if (int err = pf::CurveMakeWireBody(copy, t, &body); err || !body) {
            pf::DeleteIfAlive(copy);
            return err ? err : GM_ERR_general;
        }
        bodies->push_back(body);
        std::vector<int> made;
        if (int err = pf::BodyAskEdges(body, made); err || made.size() != 1) return err ? err : GM_ERR_general;
        collected.erase(std::remove_if(collected.begin(), collected.end(),
                                       [&](int e) { return std::find(edges.begin(), edges.end(), e) != edges.end(); }),
                        collected.end());
        collected.push_back(made.front());
        (*joinedId)[made.front()] = id;
    }
    return GM_ERR_OK;
}

// Points of each wrapped curve tested for a missing piece on a sheet of
// several faces.
constexpr int kWrapCoverSamples = 16;

// A sheet of several faces takes the curves one face and one curve after
// another. Every point of a wrapped curve that lies on such a sheet must lie
// on an edge carrying the curve's tool id; a point that does not means a
// piece went missing on the way, and the wire would have a gap posted as a
// success. *covered false then.
int WrappedCurvesCovered(const std::vector<int>& sheets, const std::vector<const ToolCurveItem*>& items,
                         const std::vector<int>& collected, int tagAttdef, bool* covered) {
    *covered = true;
    std::vector<int> several;
    for (int s : sheets) {
        std::vector<int> faces;
        if (int err = pf::BodyAskFaces(s, faces)) return err;
        if (faces.size() > 1) several.push_back(s);
    }
    if (several.empty()) return GM_ERR_OK;
    std::map<int, std::vector<int>> edgesOf;
    for (int e : collected) edgesOf[TrackingId(e, tagAttdef)].push_back(e);
    const double reach = kWrapOverlapFactor * McGetFitTolerance();
    for (const ToolCurveItem* item : items) {
        const GM_interval_t& t = item->wrappedInterval;
        const std::vector<int>& edges = edgesOf[item->toolId];
        for (int k = 0; k < kWrapCoverSamples; ++k) {
            tagGPosition p{};
            const double at = t.value[0] + (t.value[1] - t.value[0]) * (k + 0.5) / kWrapCoverSamples;
            if (int err = pf::CurveEval(item->wrapped, at, &p)) return err;
            bool onSheet = false;
            for (int s : several) {
                bool found = false;
                double d = 0;
                if (int err = pf::TopolRangeVector(s, p, &found, &d)) return err;
                onSheet = onSheet || (found && d <= reach);
            }
            if (!onSheet) continue;
            bool onEdge = false;
            for (std::size_t i = 0; i < edges.size() && !onEdge; ++i) {
                bool found = false;
                double d = 0;
                if (int err = pf::TopolRangeVector(edges[i], p, &found, &d)) return err;
                onEdge = found && d <= reach;
            }
            if (!onEdge) {
                *covered = false;
                return GM_ERR_OK;
            }
        }
    }
    return GM_ERR_OK;
}

}  // namespace

void FreeToolCurveInfo(int count, ToolCurveInfo* infos) {
    if (!infos) return;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < infos[i].count; ++k) {
            pf::DeleteIfAlive(infos[i].items[k].wrapped);
            pf::DeleteIfAlive(infos[i].items[k].curve);
        }
        delete[] infos[i].items;
    }
    delete[] infos;
}

int JMBuildToolCurveInfo(TAG_LIST* sketchEdges, const HostPlaneRecord* plane, int* count, ToolCurveInfo** infos,
                         int* featureError) {
    static const char* const kFn = "JMBuildToolCurveInfo";
    if (!sketchEdges || !plane || !count || !infos || !featureError) return E_POINTER;
    *count = 0;
    *infos = nullptr;
    const int n = sketchEdges->Count();
    ToolCurveInfo* out = new (std::nothrow) ToolCurveInfo[static_cast<std::size_t>(std::max(n, 1))]{};
    if (!out) return kWrapResultMemory;
    int made = 0;
    const auto fail = [&](int result) {
        FreeToolCurveInfo(made, out);
        return result;
    };
    const Vec normal = Unit(Vec{plane->normal[0], plane->normal[1], plane->normal[2]});
    const Vec xDir = Unit(Vec{plane->xDirection[0], plane->xDirection[1], plane->xDirection[2]});
    const double tolerance = McGetDistanceTolerance();
    TAG_LIST remaining;
    for (int i = 0; i < n; ++i)
        if ((*sketchEdges)[i]) remaining.Add((*sketchEdges)[i]);
    while (remaining.Count() > 0) {
        TAG_LIST chainList;
        if (pf::ExtractEdgeChain(&remaining, &chainList, 1, tolerance) <= 0 || chainList.Count() == 0) {
            pf::ReportError(E_FAIL, "no chain in the sketch edges", kWrapSource, __LINE__, kFn);
            return fail(E_FAIL);
        }
        std::vector<SketchEdge> chain(static_cast<std::size_t>(chainList.Count()));
        for (int k = 0; k < chainList.Count(); ++k)
            if (int err = ReadSketchEdge(chainList[k], &chain[static_cast<std::size_t>(k)])) return fail(err);
        OrientChain(chain, tolerance);
        int err = GM_ERR_OK;
        Vec m = ChainNormal(chain, &err);
        if (err) return fail(err);
        if (Norm(m) == 0) {
            // A straight chain: its plane holds the chain and the sketch's normal.
            Vec t;
            if ((err = ChainTangent(chain, &t))) return fail(err);
            m = Norm(Cross(xDir, t)) <= kWrapParallel ? Unit(Cross(Cross(normal, xDir), t)) : Unit(Cross(xDir, t));
        }
        if (Dot(normal, m) < 0)
            for (SketchEdge& e : chain) e.forward = !e.forward;
        ToolCurveInfo& info = out[made];
        info.items = new (std::nothrow) ToolCurveItem[chain.size()]{};
        if (!info.items) return fail(kWrapResultMemory);
        ++made;
        for (const SketchEdge& e : chain) {
            ToolCurveItem& item = info.items[info.count];
            const int r = MakeItem(e, &item, featureError);
            if (item.curve) ++info.count;
            if (r != 0) return fail(r);
        }
    }
    *count = made;
    *infos = out;
    return 0;
}

}  // namespace curve

namespace curve {
namespace {

// The analytic record of a cylinder's or cone's face.
constexpr double kMergedAnalyticTolerance = 0.001;

bool Analytic(int cls) { return cls == GM_CLASS_plane || cls == GM_CLASS_cyl || cls == GM_CLASS_cone; }

// Frees the B-spline work of JMGetMergedSurfface on every path.
struct MergeWork {
    std::vector<GcGeometryHandle> records;
    std::vector<GcBSurfaceRecord*> splines;
    GcBSurfaceRecord* merged = nullptr;
    ~MergeWork() {
        for (GcGeometryHandle& r : records) pf::FreeSurfaceRecord(&r);
        for (GcBSurfaceRecord* s : splines) pf::FreeSplineSurface(s);
        pf::FreeSplineSurface(merged);
    }
};

// Faces on different surfaces: their B-spline forms, all flat (degree at
// most 1 both ways) or all curved, merged into one.
int MergedBSplineRecord(const std::vector<int>& faces, GcGeometryHandle* record) {
    const double fit = McGetFitTolerance();
    MergeWork work;
    bool firstFlat = false;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        GcGeometryHandle r{nullptr, 0, 0};
        if (pf::BSplineSurfaceRecordOfFace(faces[i], fit, &r) != GM_ERR_OK || !r.record) return kMergedNoFace;
        work.records.push_back(r);
        GcBSurfaceRecord* spline = nullptr;
        if (pf::SplineSurfaceOfRecord(r, &spline) != GC_STATUS_OK || !spline) return kMergedNoFace;
        work.splines.push_back(spline);
        const bool flat = spline->uDegree <= 1 && spline->vDegree <= 1;
        if (i == 0) firstFlat = flat;
        else if (flat != firstFlat) return kMergedMixedDegree;
    }
    const GcBSurfaceRecord* one = work.splines.front();
    if (work.splines.size() > 1) {
        if (pf::MergeSplineSurfaces(work.splines, fit, &work.merged) != GC_STATUS_OK || !work.merged)
            return kMergedFailed;
        one = work.merged;
    }
    return pf::RecordOfSplineSurface(one, record) == GC_STATUS_OK && record->record ? kMergedOk : kMergedNoFace;
}

}  // namespace
}  // namespace curve

extern "C" void JMGetMergedSurfface(TAG_LIST* faces, GcGeometryHandle* record, int* status) {
    using namespace curve;
    if (!status) return;
    *status = kMergedNoFace;
    if (!record) return;
    *record = GcGeometryHandle{nullptr, 0, 0};
    if (!faces || faces->Count() <= 0) return;
    std::vector<int> list, surfaces, classes;
    for (int i = 0; i < faces->Count(); ++i) {
        int s = 0, cls = 0;
        if (pf::FaceAskSurface((*faces)[i], &s) != GM_ERR_OK || !s || pf::AskClass(s, &cls) != GM_ERR_OK) return;
        list.push_back((*faces)[i]);
        surfaces.push_back(s);
        classes.push_back(cls);
    }
    // 1. One cylinder or cone face: its own surface.
    if (list.size() == 1 && (classes.front() == GM_CLASS_cyl || classes.front() == GM_CLASS_cone)) {
        bool periodic = false;
        if (pf::FaceIsPeriodic(list.front(), &periodic) == GM_ERR_OK && periodic) {
            if (pf::AnalyticSurfaceRecordOfFace(list.front(), kMergedAnalyticTolerance, record) == GM_ERR_OK)
                *status = kMergedOk;
            return;
        }
    }
    // 2. Several faces on one surface (the same entity, or surfaces that
    // coincide, as faces of one surface made by different operations may
    // carry different entities): that surface over the faces' box.
    bool oneSurface = list.size() > 1;
    for (std::size_t i = 1; i < surfaces.size() && oneSurface; ++i) {
        if (surfaces[i] == surfaces.front()) continue;
        bool coincident = false;
        if (classes[i] != classes.front() ||
            pf::GeomIsCoincident(surfaces.front(), surfaces[i], &coincident) != GM_ERR_OK)
            coincident = false;
        oneSurface = coincident;
    }
    if (oneSurface) {
        // The box of the faces on the first one's own surface entity.
        GM_uvbox_t box{};
        if (pf::FaceFindUvbox(list.front(), &box) != GM_ERR_OK) return;
        for (std::size_t i = 1; i < list.size(); ++i) {
            GM_uvbox_t b{};
            if (surfaces[i] != surfaces.front()) continue;
            if (pf::FaceFindUvbox(list[i], &b) != GM_ERR_OK) return;
            for (int k = 0; k < 2; ++k) box.param[k] = std::min(box.param[k], b.param[k]);
            for (int k = 2; k < 4; ++k) box.param[k] = std::max(box.param[k], b.param[k]);
        }
        int err = GM_ERR_OK;
        if (Analytic(classes.front())) {
            err = pf::AnalyticSurfaceRecordOfFace(list.front(), kMergedAnalyticTolerance, record);
            if (err == GM_ERR_OK)
                std::copy(box.param, box.param + 4, static_cast<GcAnalyticSurfaceRecord*>(record->record)->box);
        } else {
            err = pf::SurfaceRecordOfKernelSurface(surfaces.front(), box.param, McGetFitTolerance(), record);
        }
        if (err == GM_ERR_OK && record->record) *status = kMergedOk;
        return;
    }
    // 3. One face of another kind, or faces on different surfaces: their
    // B-spline forms, merged when several.
    *status = MergedBSplineRecord(list, record);
}

namespace curve {

int IsToolOverlapImprintEdge(int wrappedCurve, int edge) {
    double mid[3] = {0, 0, 0};
    if (pf::EdgeMidPoint(edge, mid) != GM_ERR_OK) {
        pf::ReportError(E_FAIL, "an imprinted edge cannot be asked", kWrapSource, __LINE__, "IsToolOverlapImprintEdge");
        return 0;
    }
    tagGPosition nearest{};
    if (pf::GeomNearestPoint(wrappedCurve, tagGPosition{mid[0], mid[1], mid[2]}, &nearest) != GM_ERR_OK) return 0;
    return Distance(nearest, tagGPosition{mid[0], mid[1], mid[2]}) <= kWrapOverlapFactor * McGetFitTolerance() ? 1
                                                                                                               : 0;
}

int PlaceWrapTrackingAttribute(int toolId, int edge) {
    int attdef = 0;
    if (!pf::AskTagAttdef(&attdef)) return GM_ERR_general;
    const int err = pf::AttribCreateInt(edge, attdef, toolId);
    if (err)
        pf::ReportError(E_FAIL, "the wrap tracking attribute cannot be made", kWrapSource, __LINE__,
                        "PlaceWrapTrackingAttribute");
    return err;
}

namespace {

// The records of one wrap, freed on every path.
struct WrapRecords {
    GcGeometryHandle target{nullptr, 0, 0};
    GcWrapData data{};
    GcBSurfaceRecord* spline = nullptr;
    ~WrapRecords() {
        pf::FreeWrapData(&data);
        pf::FreeSplineSurface(spline);
        pf::FreeSurfaceRecord(&target);
    }
};

// A curve record and the records the wrap makes of it.
struct ItemRecords {
    GcGeometryHandle curve{nullptr, 0, 0};
    SgCurveData wrapped{};
    SgCurveData clamped{};
    ~ItemRecords() {
        pf::FreeGeometryRecord(&curve);
        pf::FreeCurveRecordArrays(&wrapped);
        pf::FreeCurveRecordArrays(&clamped);
    }
};

// Wraps one item through the records: its curve over its interval as a
// record, wrapped onto the spline surface or the analytic target, made
// clamped when the wrap hands out a record still to be clamped, and made
// the item's wrapped curve. A record that is exactly a line or a circle
// becomes that kernel curve, so the wrapped curve keeps the class the
// wrap gave it. *status is the library's status (the item untouched unless
// GC_STATUS_OK); *overItself tells a curve of more than one turn round a
// periodic surface; the answer the kernel error.
int WrapItem(const WrapRecords& records, ToolCurveItem& item, double fit, int* status, bool* overItself) {
    *overItself = false;
    ItemRecords work;
    if (int err = pf::CurveRecordOfKernelCurve(item.curve, item.interval, fit, &work.curve)) return err;
    *status = pf::WrapCurveRecord(records.target, records.spline, work.curve, records.data, &work.wrapped);
    if (*status != GC_STATUS_OK) return GM_ERR_OK;
    int kind = 0;
    const SgCurveData* made = &work.wrapped;
    int type = SG_CURVE_clamped_bspline;
    if (pf::WrappedRecordKind(work.wrapped, &kind) == GC_STATUS_OK && kind == GC_WRAPPED_spline) {
        int converted = 0;
        *status = pf::ClampWrappedRecord(work.wrapped, fit, &converted, &work.clamped);
        if (*status != GC_STATUS_OK) return GM_ERR_OK;
        if (converted) made = &work.clamped;
        else type = SG_CURVE_bspline;
    }
    int curve = 0;
    GM_interval_t interval{};
    if (int err = pf::MakeKernelCurve(*made, type, &curve, &interval)) return err;
    int exact = 0;
    GM_interval_t exactInterval{};
    if (int err = pf::ExactCurveOfBCurve(curve, interval, kWrapExactTolerance, &exact, &exactInterval)) {
        pf::DeleteIfAlive(curve);
        return err;
    }
    // Round a cylinder or a cone the wrap unrolls the surface and keeps
    // lengths: a wrapped curve shorter than the sketch curve went more than
    // a turn round and lies over itself (the record keeps what lies beyond
    // the last whole turn).
    if (!records.spline && records.target.type == GcRecordAnalyticSurface && records.target.record) {
        const int surface = static_cast<const GcAnalyticSurfaceRecord*>(records.target.record)->kind;
        double sketched = 0, laid = 0;
        if ((surface == GC_SURFACE_cylinder || surface == GC_SURFACE_cone) &&
            pf::CurveFindLength(item.curve, item.interval.value[0], item.interval.value[1], &sketched) == GM_ERR_OK &&
            pf::CurveFindLength(curve, interval.value[0], interval.value[1], &laid) == GM_ERR_OK &&
            sketched - laid > kWrapLengthSlack * sketched + fit)
            *overItself = true;
    }
    if (exact) {
        pf::DeleteIfAlive(curve);
        curve = exact;
        interval = exactInterval;
    }
    item.wrapped = curve;
    item.wrappedInterval = interval;
    return GM_ERR_OK;
}

// Imprints the wrapped curves of the items on the sheet in one call and
// marks the new edges on each item's curve with its tool id. When the
// imprint fails, the items are tried one at a time on the sheet (which the
// wrap throws away) to hand the host the tool id that fails; all of them
// when none fails alone.
int ImprintWrappedCurves(IUnknown* feature, int sheet, const std::vector<const ToolCurveItem*>& items,
                         double fit) {
    if (items.empty()) return GM_ERR_OK;
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    for (const ToolCurveItem* item : items) {
        curves.push_back(item->wrapped);
        intervals.push_back(item->wrappedInterval);
    }
    GM_TOPOL_track_r_t tracking{0, nullptr};
    if (int err = pf::BodyImprintCurves2(sheet, curves, intervals, fit, kWrapImprintOptions, &tracking)) {
        pf::FreeTopolTrack(&tracking);
        std::set<int> failing;
        for (const ToolCurveItem* item : items) {
            GM_TOPOL_track_r_t one{0, nullptr};
            if (pf::BodyImprintCurves2(sheet, {item->wrapped}, {item->wrappedInterval}, fit, kWrapImprintOptions,
                                       &one) != GM_ERR_OK) {
                failing.insert(item->toolId);
                pf::FreeTopolTrack(&one);
                break;
            }
            pf::FreeTopolTrack(&one);
        }
        if (failing.empty())
            for (const ToolCurveItem* item : items) failing.insert(item->toolId);
        pf::UpdateFeatureFaceIds(feature, failing);
        return err;
    }
    int err = GM_ERR_OK;
    const std::size_t records = static_cast<std::size_t>(std::max(tracking.n_track_records, 0));
    for (std::size_t i = 0; i < records && i < items.size() && !err; ++i) {
        const GM_TOPOL_track_t& r = tracking.track_records[i];
        for (int p = 0; p < r.n_product_topols && !err; ++p) {
            int cls = 0;
            const int e = r.product_topols[p];
            if (pf::AskClass(e, &cls) == GM_ERR_OK && cls == GM_CLASS_edge &&
                IsToolOverlapImprintEdge(items[i]->wrapped, e))
                err = PlaceWrapTrackingAttribute(items[i]->toolId, e);
        }
    }
    pf::FreeTopolTrack(&tracking);
    return err;
}

}  // namespace

int JMWrapWireToTargets(IUnknown* feature, TAG_LIST* targets, const HostPlaneRecord* plane, int count,
                        ToolCurveInfo* infos, int* wire, WrappedEdgeMap* map, int* featureError) {
    static const char* const kFn = "JMWrapWireToTargets";
    if (!targets || !plane || !wire || !map || !featureError || (count > 0 && !infos)) return E_POINTER;
    *wire = 0;
    map->clear();
    const auto setError = [featureError](int code) {
        if (*featureError == 0) *featureError = code;
    };
    // 1. The one surface record of the targets, and the wrap data of it
    // and the sketch plane.
    WrapRecords records;
    int status = 0;
    JMGetMergedSurfface(targets, &records.target, &status);
    if (status == kMergedMixedDegree) {
        setError(kWrapErrorMerge);
        return kWrapResultGeometry;
    }
    if (status != kMergedOk) {
        setError(kWrapErrorGeometry);
        return kWrapResultGeometry;
    }
    const double fit = McGetFitTolerance();
    const GM_axis2_t sketch{{{plane->origin[0], plane->origin[1], plane->origin[2]}},
                            {{plane->normal[0], plane->normal[1], plane->normal[2]}},
                            {{plane->xDirection[0], plane->xDirection[1], plane->xDirection[2]}}};
    status = pf::PrepareWrap(records.target, sketch, &records.data, &records.spline);
    if (status != GC_STATUS_OK) {
        setError(status == GC_WRAP_not_developed ? kWrapErrorWrap : kWrapErrorGeometry);
        return kWrapResultGeometry;
    }
    // Without a spline surface the target must be an analytic record.
    if (!records.spline && records.target.type != GcRecordAnalyticSurface) {
        pf::ReportError(E_FAIL, "the targets' surface cannot be wrapped onto", kWrapSource, __LINE__, kFn);
        setError(kWrapErrorWrap);
        return kWrapResultGeometry;
    }
    // 2. The sheets: every connected set of the targets, without the tag
    // attributes their faces' edges may carry (the wrap's tracking uses them).
    SheetsGuard sheets;
    std::vector<int> faces;
    for (int i = 0; i < targets->Count(); ++i) faces.push_back((*targets)[i]);
    if (int err = pf::FaceMakeSheetBodies(kWrapSheetLabel, faces, sheets.sheets); err || sheets.sheets.empty()) {
        pf::ReportError(E_FAIL, "the targets cannot be copied", kWrapSource, __LINE__, kFn);
        return err ? err : GM_ERR_general;
    }
    int tagAttdef = 0;
    if (!pf::AskTagAttdef(&tagAttdef)) return GM_ERR_general;
    for (int s : sheets.sheets) {
        std::vector<int> edges;
        if (int err = pf::BodyAskEdges(s, edges)) return err;
        for (int e : edges) pf::DeleteAttribs(e, tagAttdef);
    }
    // 3. Each item wrapped as a record; a curve wholly outside the targets
    // is skipped.
    std::vector<const ToolCurveItem*> wrapped;
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < infos[c].count; ++k) {
            ToolCurveItem& item = infos[c].items[k];
            int wrapStatus = GC_STATUS_OK;
            bool overItself = false;
            if (int err = WrapItem(records, item, fit, &wrapStatus, &overItself)) {
                pf::ReportError(E_FAIL, "a sketch curve cannot be wrapped", kWrapSource, __LINE__, kFn);
                return err;
            }
            if (wrapStatus == GC_WRAP_outside) continue;
            if (wrapStatus != GC_STATUS_OK || !item.wrapped) {
                pf::ReportError(wrapStatus == GC_WRAP_no_memory ? E_OUTOFMEMORY : E_FAIL,
                                "a sketch curve cannot be wrapped", kWrapSource, __LINE__, kFn);
                setError(wrapStatus == GC_WRAP_not_developed ? kWrapErrorWrap : kWrapErrorGeometry);
                return kWrapResultGeometry;
            }
            if (overItself) {
                pf::ReportError(E_FAIL, "a wrapped curve runs over itself on the targets", kWrapSource, __LINE__,
                                kFn);
                setError(kWrapErrorWire);
                return GM_ERR_general;
            }
            wrapped.push_back(&item);
        }
    // All wrapped curves go onto each sheet in one imprint (one split of a
    // one-face sheet); the imprinted edges on an item's wrapped curve carry
    // its tool id.
    for (int s : sheets.sheets) {
        if (int err = ImprintWrappedCurves(feature, s, wrapped, fit)) {
            pf::ReportError(E_FAIL, "a wrapped curve cannot be imprinted", kWrapSource, __LINE__, kFn);
            return err;
        }
    }
    // 4. The tracked edges of every sheet (pieces of a tracked edge split by
    // a later curve carry its id too).
    std::vector<int> collected;
    for (int s : sheets.sheets) {
        std::vector<int> edges;
        if (int err = pf::BodyAskEdges(s, edges)) return err;
        for (int e : edges)
            if (TrackingId(e, tagAttdef) != 0) collected.push_back(e);
    }
    if (collected.empty()) {
        setError(kWrapErrorWire);
        return GM_ERR_general;
    }
    bool covered = true;
    if (int err = WrappedCurvesCovered(sheets.sheets, wrapped, collected, tagAttdef, &covered)) return err;
    if (!covered) {
        pf::ReportError(E_FAIL, "a wrapped curve lost a piece on the targets", kWrapSource, __LINE__, kFn);
        setError(kWrapErrorWire);
        return GM_ERR_general;
    }
    // The pieces of one sketch edge that lie on one face and meet only each
    // other were cut by the face's seam (which the sheet's face hides): they
    // become one edge, the wrapped curve over its interval.
    std::map<int, int> joinedId;  // edge of a joined curve -> its tool id
    if (int err = JoinSeamPieces(count, infos, tagAttdef, collected, &sheets.sheets, &joinedId)) return err;
    // 5. The wire, with general topology on for its making only.
    GM_TOPOL_track_r_t tracking{0, nullptr};
    int made = 0;
    {
        tb::frame::GeneralTopologyScope general(true);
        const GM_EDGE_make_wire_body_o_t options{1, 1, 1, 0, kWrapWireTolerance};
        if (int err = pf::EdgeMakeWireBody(collected, options, &made, &tracking); err || !made) {
            pf::FreeTopolTrack(&tracking);
            setError(kWrapErrorWire);
            pf::ReportError(E_FAIL, "the wrapped edges cannot be made a wire", kWrapSource, __LINE__, kFn);
            return err ? err : GM_ERR_general;
        }
    }
    // 6. Every wire edge under the tool id of the sheet edge it copies; the
    // wire's own copies of the tracking go.
    for (int i = 0; i < tracking.n_track_records; ++i) {
        const GM_TOPOL_track_t& r = tracking.track_records[i];
        for (int k = 0; k < r.n_original_topols && k < r.n_product_topols; ++k) {
            const auto joined = joinedId.find(r.original_topols[k]);
            const int id = joined != joinedId.end() ? joined->second : TrackingId(r.original_topols[k], tagAttdef);
            if (id == 0) continue;
            std::vector<int>& edges = (*map)[id];
            if (std::find(edges.begin(), edges.end(), r.product_topols[k]) == edges.end())
                edges.push_back(r.product_topols[k]);
        }
    }
    pf::FreeTopolTrack(&tracking);
    std::vector<int> wireEdges;
    if (int err = pf::BodyAskEdges(made, wireEdges)) {
        pf::DeleteIfAlive(made);
        return err;
    }
    for (int e : wireEdges) pf::DeleteAttribs(e, tagAttdef);
    *wire = made;
    return 0;
}

int IMArrangeEdgesFromParam(TAG_LIST* edges, int curve, TAG_LIST* ordered, const GM_interval_t* interval) {
    if (!edges || !ordered) return GM_ERR_bad_argument;
    if (edges->Count() == 1) {
        ordered->Add((*edges)[0]);
        return GM_ERR_OK;
    }
    // On a periodic curve the parameters are counted from the interval's start.
    GM_CURVE_param_sf_t param{};
    double period = 0;
    if (interval && pf::CurveAskParam(curve, &param) == GM_ERR_OK && param.periodic == GM_PARAM_periodic_yes)
        period = param.range.value[1] - param.range.value[0];
    std::vector<std::pair<double, int>> records;
    for (int i = 0; i < edges->Count(); ++i) {
        double mid[3] = {0, 0, 0};
        double t = 0;
        if (int err = pf::EdgeMidPoint((*edges)[i], mid)) return err;
        if (int err = pf::CurveParameterOf(curve, tagGPosition{mid[0], mid[1], mid[2]}, &t)) {
            pf::ReportError(E_FAIL, "an edge cannot be placed on its curve", kWrapSource, __LINE__,
                            "IMArrangeEdgesFromParam");
            return err;
        }
        if (period > 0) t = interval->value[0] + std::fmod(std::fmod(t - interval->value[0], period) + period, period);
        records.emplace_back(t, (*edges)[i]);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& r : records) ordered->Add(r.second);
    return GM_ERR_OK;
}

HRESULT JMFindMatchFace(int edge, TAG_LIST* faces, int* face) {
    if (!faces || !face) return E_POINTER;
    *face = 0;
    double mid[3] = {0, 0, 0};
    if (pf::EdgeMidPoint(edge, mid) != GM_ERR_OK) {
        pf::ReportError(E_FAIL, "a wire edge cannot be asked", kWrapSource, __LINE__, "JMFindMatchFace");
        return E_FAIL;
    }
    const double reach = 5 * McGetFitTolerance();
    for (int i = 0; i < faces->Count(); ++i) {
        bool found = false;
        double d = 0;
        tagGPosition nearest{};
        if (pf::TopolRangeVector((*faces)[i], tagGPosition{mid[0], mid[1], mid[2]}, &found, &d, &nearest) !=
            GM_ERR_OK) {
            pf::ReportError(E_FAIL, "a target face cannot be ranged", kWrapSource, __LINE__, "JMFindMatchFace");
            return E_FAIL;
        }
        if (found && d < reach) {
            *face = (*faces)[i];
            return S_OK;
        }
    }
    return E_FAIL;
}

}  // namespace curve
