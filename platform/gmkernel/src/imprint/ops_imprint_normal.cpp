// Imprints of curves along face normals: a curve that lies on a face is
// imprinted as it is; one off it is projected onto the face along its
// normals (BRepAlgo_NormalProjection) and the projection imprinted. Each
// imprint goes through GM_FACE_imprint_curve, so faces keep their tags.
// Whole curves on a body (GM_BODY_imprint_curves_normal) go where they lie,
// or else onto the faces nearest to them only, never through the body onto
// its far side.

#include <BRepAlgo_NormalProjection.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <Precision.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_topol.h"
#include "ops.h"
#include "ops_common.h"

namespace gmk::ops {
namespace {

// Imprints a copy of one curve piece on one face as it lies; the new edges
// are appended. GM_ERR_curve_not_on_surf when it is off the face's surface.
int imprintAsItLies(int face, int curve, const GM_interval_t& interval, std::vector<int>& made) {
    GM_tag_t copy = 0;
    if (int err = GM_ENTITY_copy(curve, &copy)) return err;
    int n = 0;
    GM_tag_t* edges = nullptr;
    const int err = GM_FACE_imprint_curve(face, copy, interval, &n, &edges);
    if (err == GM_ERR_OK) {
        made.insert(made.end(), edges, edges + n);
        GM_MEMORY_free(edges);
        return GM_ERR_OK;
    }
    GM_ENTITY_delete(1, &copy);
    return err;
}

// The projection of a curve piece onto a face along its normals: the
// projected pieces, and how far the projection lies from the curve.
struct Projection {
    std::vector<std::pair<Handle(Geom_Curve), GM_interval_t>> pieces;
    double distance = std::numeric_limits<double>::infinity();
};

int projectOnFaceShape(const TopoDS_Shape& fs, int curve, const GM_interval_t& interval, Projection& out,
                       double accuracy);

// accuracy > 0: the projection is approximated within it (else OCCT's
// default, 1e-4).
int projectOnFace(int face, int curve, const GM_interval_t& interval, Projection& out, double accuracy = 0) {
    TopoDS_Shape fs;
    if (int err = shapeOf(face, fs)) return err;
    return projectOnFaceShape(fs, curve, interval, out, accuracy);
}

int projectOnFaceShape(const TopoDS_Shape& fs, int curve, const GM_interval_t& interval, Projection& out,
                       double accuracy) {
    out = Projection{};
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(c, interval.value[0], interval.value[1]);
    BRepAlgo_NormalProjection proj(fs);
    if (accuracy > 0) {
        constexpr int kAccurateMaxDegree = 14;
        constexpr int kAccurateMaxSegments = 64;
        proj.SetParams(accuracy, std::sqrt(accuracy), GeomAbs_C2, kAccurateMaxDegree, kAccurateMaxSegments);
    }
    proj.Add(edge);
    proj.Compute3d(Standard_True);
    proj.SetLimit(Standard_True);
    proj.Build();
    if (!proj.IsDone()) return GM_ERR_imprint_missed;
    for (TopExp_Explorer x(proj.Projection(), TopAbs_EDGE); x.More(); x.Next()) {
        Standard_Real f, l;
        Handle(Geom_Curve) pc = BRep_Tool::Curve(TopoDS::Edge(x.Current()), f, l);
        if (!pc.IsNull()) out.pieces.emplace_back(pc, GM_interval_t{{f, l}});
    }
    if (out.pieces.empty()) return GM_ERR_imprint_missed;
    BRepExtrema_DistShapeShape gap(proj.Projection(), edge);
    if (gap.IsDone()) out.distance = gap.Value();
    return GM_ERR_OK;
}

// Imprints the projected pieces on the face; the new edges are appended.
int imprintProjection(int face, const Projection& projection, std::vector<int>& made) {
    bool any = false;
    for (const auto& [pc, iv] : projection.pieces) {
        int projected = newCurve(pc);
        GM_tag_t* pieces = nullptr;
        int np = 0;
        if (GM_FACE_imprint_curve(face, projected, iv, &np, &pieces) != GM_ERR_OK) {
            GM_ENTITY_delete(1, &projected);
            continue;
        }
        made.insert(made.end(), pieces, pieces + np);
        GM_MEMORY_free(pieces);
        any = true;
    }
    if (!any) return GM_ERR_imprint_missed;
    return GM_ERR_OK;
}

// The least accuracy asked of a projection fitted again.
constexpr double kLeastProjectionAccuracy = 1e-7;

// Whether every projected piece lies on the face closely enough to be
// imprinted as it is.
bool piecesLieOnFace(int face, const Projection& projection) {
    TopoDS_Shape fs;
    if (shapeOf(face, fs) != GM_ERR_OK || fs.IsNull() || fs.ShapeType() != TopAbs_FACE) return false;
    for (const auto& [pc, iv] : projection.pieces)
        if (!curveLiesOnFace(pc, iv.value[0], iv.value[1], TopoDS::Face(fs))) return false;
    return true;
}

// Samples of a piece tested against the face's boundary edges.
constexpr int kBoundarySamples = 8;
// The least distance that counts as off an edge.
constexpr double kBoundaryLeastTolerance = 1e-7;

// The face's edges that the pieces run along when every piece lies on the
// face's boundary (each sample within the tolerance of one of its edges):
// a curve whose projection falls on an edge the face has already is that
// edge, not a second one on top of it. Empty when some piece leaves the
// boundary.
std::vector<int> boundaryEdgesUnder(int face, const std::vector<std::pair<Handle(Geom_Curve), GM_interval_t>>& pieces,
                                    double tolerance) {
    if (pieces.empty()) return {};
    int n = 0;
    GM_tag_t* edges = nullptr;
    if (GM_FACE_ask_edges(face, &n, &edges) != GM_ERR_OK) return {};
    const std::vector<int> faceEdges(edges, edges + n);
    GM_MEMORY_free(edges);
    const double tol = std::max(tolerance, kBoundaryLeastTolerance);
    std::vector<int> under;
    for (const auto& [pc, iv] : pieces) {
        if (pc.IsNull()) return {};
        for (int k = 0; k < kBoundarySamples; ++k) {
            const double u = iv.value[0] + (iv.value[1] - iv.value[0]) * (k + 0.5) / kBoundarySamples;
            const gp_Pnt q = pc->Value(u);
            int on = 0;
            for (int e : faceEdges) {
                TopoDS_Shape es;
                if (shapeOf(e, es) != GM_ERR_OK || es.IsNull()) continue;
                Standard_Real f = 0, l = 0;
                const Handle(Geom_Curve) ec = BRep_Tool::Curve(TopoDS::Edge(es), f, l);
                if (ec.IsNull()) continue;
                GeomAPI_ProjectPointOnCurve pr(q, ec, f, l);
                if (pr.NbPoints() > 0 && pr.LowerDistance() <= tol) {
                    on = e;
                    break;
                }
            }
            if (!on) return {};
            if (std::find(under.begin(), under.end(), on) == under.end()) under.push_back(on);
        }
    }
    return under;
}

// Samples of a closed curve read for the parameters of its feet on a
// periodic surface.
constexpr int kSeamSamples = 64;

// Whether the face uses one of its edges both ways round (a seam: the face
// wraps all the way round its surface in one direction).
bool hasSeam(const TopoDS_Face& face) {
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next())
        if (BRep_Tool::IsClosed(TopoDS::Edge(x.Current()), face)) return true;
    return false;
}

// A face on the surface of a face that wraps all the way round it, with
// the seam turned to the far side of a closed curve: the curve projects
// onto it as one closed piece. (Projected onto the face itself, a curve
// crossing the seam is cut there, and OCCT loses most of the part beyond
// the cut.) Null when the face has no seam, the curve is open, or it winds
// round the surface.
TopoDS_Face faceWithSeamAway(const TopoDS_Face& face, const Handle(Geom_Curve)& c, double t0, double t1) {
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    if (surface.IsNull() || c.IsNull() || !hasSeam(face)) return TopoDS_Face();
    if (c->Value(t0).Distance(c->Value(t1)) > Precision::Confusion()) return TopoDS_Face();
    double umin = 0, umax = 0, vmin = 0, vmax = 0;
    BRepTools::UVBounds(face, umin, umax, vmin, vmax);
    double lo[2] = {umin, vmin}, hi[2] = {umax, vmax};
    const bool periodic[2] = {surface->IsUPeriodic() == Standard_True, surface->IsVPeriodic() == Standard_True};
    double period[2] = {0, 0};
    for (int d = 0; d < 2; ++d) {
        if (!periodic[d]) continue;
        period[d] = d == 0 ? surface->UPeriod() : surface->VPeriod();
    }
    // the curve's feet on the surface, direction by direction
    std::vector<gp_Pnt2d> feet;
    for (int k = 0; k < kSeamSamples; ++k) {
        GeomAPI_ProjectPointOnSurf foot(c->Value(t0 + (t1 - t0) * k / kSeamSamples), surface);
        if (!foot.IsDone() || foot.NbPoints() == 0) return TopoDS_Face();
        double u = 0, v = 0;
        foot.LowerDistanceParameters(u, v);
        feet.emplace_back(u, v);
    }
    bool turned = false;
    for (int d = 0; d < 2; ++d) {
        // a direction the face does not wrap round all the way has no seam
        if (!periodic[d] || hi[d] - lo[d] < period[d] - Precision::PConfusion()) continue;
        const double scale = 2 * M_PI / period[d];
        double s = 0, cs = 0, winding = 0;
        for (size_t k = 0; k < feet.size(); ++k) {
            const double a = (d == 0 ? feet[k].X() : feet[k].Y()) * scale;
            const gp_Pnt2d& next = feet[(k + 1) % feet.size()];
            const double b = (d == 0 ? next.X() : next.Y()) * scale;
            s += std::sin(a);
            cs += std::cos(a);
            // the step between neighbouring feet, taken the short way round
            const double step = std::remainder(b - a, 2 * M_PI);
            winding += step;
        }
        if (std::fabs(winding) > M_PI) return TopoDS_Face();  // round the surface: no side is away
        if (std::hypot(s, cs) < Precision::Confusion()) return TopoDS_Face();
        const double middle = std::atan2(s, cs) / scale;
        lo[d] = middle - period[d] / 2;
        hi[d] = middle + period[d] / 2;
        turned = true;
    }
    if (!turned) return TopoDS_Face();
    BRepBuilderAPI_MakeFace make(surface, lo[0], hi[0], lo[1], hi[1], Precision::Confusion());
    if (!make.IsDone()) return TopoDS_Face();
    return make.Face();
}

// The projection of a closed curve onto a face wrapping round a periodic
// surface as one closed piece, fitted within the accuracy, whether or not
// it crosses the face's seam; GM_ERR_imprint_missed when there is no such
// piece (the face has no seam, the curve is open or winds round the
// surface, or the projection comes back in pieces).
int projectAcrossSeam(int face, int curve, const GM_interval_t& interval, double accuracy, Projection& out) {
    out = Projection{};
    Handle(Geom_Curve) c;
    TopoDS_Shape fs;
    if (int err = curveOf(curve, c)) return err;
    if (int err = shapeOf(face, fs)) return err;
    if (fs.IsNull() || fs.ShapeType() != TopAbs_FACE) return GM_ERR_imprint_missed;
    const TopoDS_Face away = faceWithSeamAway(TopoDS::Face(fs), c, interval.value[0], interval.value[1]);
    if (away.IsNull()) return GM_ERR_imprint_missed;
    Projection round;
    if (projectOnFaceShape(away, curve, interval, round, accuracy) != GM_ERR_OK || round.pieces.size() != 1)
        return GM_ERR_imprint_missed;
    const auto& [pc, iv] = round.pieces.front();
    if (pc.IsNull() || pc->Value(iv.value[0]).Distance(pc->Value(iv.value[1])) > Precision::Confusion())
        return GM_ERR_imprint_missed;
    out = std::move(round);
    return GM_ERR_OK;
}

// Imprints one curve piece on one face: as it lies when it lies on the
// face, else its projection along the face's normals. A projection fitted
// at OCCT's default accuracy can stray off a curved face by more than the
// imprint accepts (a line tangent to a cylinder; on a B-surface face the
// piece of a curve on one side of an edge it crosses, while the piece on
// the other side lies close enough): when any piece strays, the projection
// is fitted again within the tolerance, so that no piece is left out while
// the others go in; a projection of which nothing goes in is fitted again
// too before the curve counts as missing the face.
int imprintOnFace(int face, int curve, const GM_interval_t& interval, double tolerance, std::vector<int>& made) {
    const int err = imprintAsItLies(face, curve, interval, made);
    if (err != GM_ERR_curve_not_on_surf) return err;
    // A closed curve on a face wrapping round its surface goes in as one
    // loop, across the seam or not, fitted as closely as the kernel fits
    // (projected onto the face itself it is cut at the seam; and a loop
    // fitted within a looser tolerance may lie too far off the face for the
    // split, which then leaves loose pieces of it and no new face).
    if (Projection round;
        projectAcrossSeam(face, curve, interval, kLeastProjectionAccuracy, round) == GM_ERR_OK &&
        piecesLieOnFace(face, round))
        return imprintProjection(face, round, made);
    Projection projection;
    if (int e2 = projectOnFace(face, curve, interval, projection)) return e2;
    const double accuracy = std::max(tolerance, kLeastProjectionAccuracy);
    bool refitted = false;
    if (!piecesLieOnFace(face, projection)) {
        Projection fine;
        if (projectOnFace(face, curve, interval, fine, accuracy) == GM_ERR_OK && piecesLieOnFace(face, fine)) {
            projection = std::move(fine);
            refitted = true;
        }
    }
    const int e3 = imprintProjection(face, projection, made);
    if (e3 != GM_ERR_imprint_missed || refitted) return e3;
    Projection fine;
    if (projectOnFace(face, curve, interval, fine, accuracy) != GM_ERR_OK) return e3;
    return imprintProjection(face, fine, made);
}

// The edges of the first face (of those given) that the curve, or else its
// projection onto that face, runs along; empty when there is none.
std::vector<int> edgesAlongCurve(const std::vector<int>& faces, int curve, const GM_interval_t& interval,
                                 double tolerance) {
    Handle(Geom_Curve) own;
    if (curveOf(curve, own) != GM_ERR_OK) return {};
    for (int f : faces) {
        if (!gmk::find(f)) continue;
        if (std::vector<int> under = boundaryEdgesUnder(f, {{own, interval}}, tolerance); !under.empty()) return under;
        Projection projection;
        if (projectOnFace(f, curve, interval, projection) != GM_ERR_OK) continue;
        if (std::vector<int> under = boundaryEdgesUnder(f, projection.pieces, tolerance); !under.empty()) return under;
    }
    return {};
}

// Samples of a curve piece tested against a face's surface, and the
// bisection steps that find where the piece leaves it.
constexpr int kOnFaceSamples = 64;
constexpr int kOnFaceBisections = 48;
// The least distance that counts as off the surface.
constexpr double kOnFaceLeastTolerance = 1e-7;
// Stretches shorter than this are touches, not edges.
constexpr double kOnFaceLeastStretch = 1e-6;

// The length of a curve's stretch along a few chords (a closed curve's
// ends meet, so its end points alone say nothing).
double stretchLength(const Handle(Geom_Curve)& curve, double from, double to) {
    constexpr int kChords = 8;
    double length = 0;
    gp_Pnt previous = curve->Value(from);
    for (int k = 1; k <= kChords; ++k) {
        const gp_Pnt next = curve->Value(from + (to - from) * k / kChords);
        length += previous.Distance(next);
        previous = next;
    }
    return length;
}

bool pointOnSurface(const Handle(Geom_Surface)& surface, const Handle(Geom_Curve)& curve, double t, double tolerance) {
    GeomAPI_ProjectPointOnSurf proj(curve->Value(t), surface);
    return proj.IsDone() && proj.NbPoints() > 0 && proj.LowerDistance() <= tolerance;
}

// Imprints the stretches of a curve piece that lie on the face's surface
// (within the tolerance), each as it lies; nothing is projected.
int imprintStretchesOnFace(int face, int curve, const GM_interval_t& interval, double tolerance,
                           std::vector<int>& made) {
    Handle(Geom_Curve) c;
    TopoDS_Shape fs;
    if (int err = curveOf(curve, c)) return err;
    if (int err = shapeOf(face, fs)) return err;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(TopoDS::Face(fs));
    if (c.IsNull() || surface.IsNull()) return GM_ERR_wrong_class;
    const double tol = std::max(tolerance, kOnFaceLeastTolerance);
    const double t0 = interval.value[0], t1 = interval.value[1];
    if (!(t1 > t0)) return GM_ERR_bad_argument;
    const auto at = [&](int i) { return t0 + (t1 - t0) * i / kOnFaceSamples; };
    // where the piece changes from on to off (or back) between two samples
    const auto boundary = [&](double on, double off) {
        for (int k = 0; k < kOnFaceBisections; ++k) {
            const double mid = (on + off) / 2;
            (pointOnSurface(surface, c, mid, tol) ? on : off) = mid;
        }
        return on;
    };
    std::vector<bool> on(kOnFaceSamples + 1);
    for (int i = 0; i <= kOnFaceSamples; ++i) on[(size_t)i] = pointOnSurface(surface, c, at(i), tol);
    bool any = false;
    for (int i = 0; i <= kOnFaceSamples;) {
        if (!on[(size_t)i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < kOnFaceSamples && on[(size_t)j + 1]) ++j;
        const double from = i == 0 ? t0 : boundary(at(i), at(i - 1));
        const double to = j == kOnFaceSamples ? t1 : boundary(at(j), at(j + 1));
        i = j + 1;
        // a curve that only touches the surface leaves no stretch worth an edge
        if (!(to > from) || stretchLength(c, from, to) < kOnFaceLeastStretch) continue;
        const int err = imprintAsItLies(face, curve, GM_interval_t{{from, to}}, made);
        if (err == GM_ERR_OK) any = true;
        else if (err != GM_ERR_imprint_missed && err != GM_ERR_curve_not_on_surf) return err;
    }
    if (!any) return GM_ERR_imprint_missed;
    return GM_ERR_OK;
}

// Whether every sample of a curve piece lies on the surface of one of the
// faces (within the tolerance): a curve lying on a sheet across several of
// its faces, which no single face holds whole.
bool liesOnFaces(const std::vector<int>& faces, int curve, const GM_interval_t& interval, double tolerance) {
    Handle(Geom_Curve) c;
    if (curveOf(curve, c) != GM_ERR_OK || c.IsNull()) return false;
    std::vector<Handle(Geom_Surface)> surfaces;
    for (int f : faces) {
        TopoDS_Shape fs;
        if (!gmk::find(f) || shapeOf(f, fs) != GM_ERR_OK || fs.IsNull() || fs.ShapeType() != TopAbs_FACE) continue;
        const Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(fs));
        if (!s.IsNull()) surfaces.push_back(s);
    }
    if (surfaces.size() < 2) return false;
    const double tol = std::max(tolerance, kOnFaceLeastTolerance);
    const double t0 = interval.value[0], t1 = interval.value[1];
    if (!(t1 > t0)) return false;
    for (int i = 0; i <= kOnFaceSamples; ++i) {
        const double t = t0 + (t1 - t0) * i / kOnFaceSamples;
        if (std::none_of(surfaces.begin(), surfaces.end(),
                         [&](const Handle(Geom_Surface)& s) { return pointOnSurface(s, c, t, tol); }))
            return false;
    }
    return true;
}

// Faces split as curves are imprinted: the new pieces of a face's body join
// the list after the call.
void addNewFaces(int body, const std::vector<int>& before, std::vector<int>& faces) {
    if (const BodyTopology* t = topologyOf(body))
        for (int f : t->faces)
            if (std::find(before.begin(), before.end(), f) == before.end() &&
                std::find(faces.begin(), faces.end(), f) == faces.end())
                faces.push_back(f);
}

std::vector<int> facesNow(int body) {
    const BodyTopology* t = topologyOf(body);
    return t ? t->faces : std::vector<int>{};
}

// Each edge once, in the order first made.
void keepFirst(std::vector<int>& edges) {
    std::vector<int> out;
    for (int e : edges)
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    edges.swap(out);
}

std::vector<int> edgesNow(int body) {
    const BodyTopology* t = body ? topologyOf(body) : nullptr;
    return t ? t->edges : std::vector<int>{};
}

// Whether the middle of the edge lies on the curve over the interval,
// within the tolerance (at least the kernel's linear precision).
bool edgeOnCurve(int edge, int curve, const GM_interval_t* interval, double tolerance) {
    int edgeCurve = 0;
    GM_interval_t t{};
    GM_vector_t mid{}, on{};
    double u = 0;
    if (GM_EDGE_ask_curve(edge, &edgeCurve) != GM_ERR_OK || !edgeCurve || GM_EDGE_find_interval(edge, &t) != GM_ERR_OK ||
        GM_CURVE_eval(edgeCurve, 0.5 * (t.value[0] + t.value[1]), 0, &mid) != GM_ERR_OK ||
        GM_CURVE_parameterise_vector(curve, mid, &u) != GM_ERR_OK || GM_CURVE_eval(curve, u, 0, &on) != GM_ERR_OK)
        return false;
    if (interval) {
        const double slack = Precision::PConfusion();
        GM_CURVE_param_sf_t param{};
        const bool periodic = GM_CURVE_ask_param(curve, &param) == GM_ERR_OK && param.periodic == GM_PARAM_periodic_yes;
        if (!periodic && (u < interval->value[0] - slack || u > interval->value[1] + slack)) return false;
    }
    const double d = std::hypot(mid.coord[0] - on.coord[0], mid.coord[1] - on.coord[1], mid.coord[2] - on.coord[2]);
    return d <= std::max(tolerance, Precision::Confusion());
}

// After curve i went in: an edge of an earlier curve's record that curve i
// cut is gone or shortened, its other pieces new edges; and a piece of
// curve i itself between two edges it crossed may be missing from its own
// record. Each earlier record drops the edges no longer on the body, and
// every record up to i takes the new edges lying on its curve, so every
// record names its curve's final pieces, as one split of all the curves
// would.
int followCutEdges(int body, const std::vector<int>& edgesBefore, int i, const GM_tag_t* curves,
                   const GM_interval_t* intervals, double tolerance, std::vector<std::vector<int>>& made) {
    if (!body) return GM_ERR_OK;
    std::vector<int> now = edgesNow(body);
    std::vector<int> before = edgesBefore;
    std::sort(before.begin(), before.end());
    std::vector<int> fresh;
    for (int e : now)
        if (!std::binary_search(before.begin(), before.end(), e) &&
            std::find(made[(size_t)i].begin(), made[(size_t)i].end(), e) == made[(size_t)i].end())
            fresh.push_back(e);
    std::sort(now.begin(), now.end());
    for (int j = 0; j <= i; ++j) {
        std::vector<int>& record = made[(size_t)j];
        if (j < i) {
            if (record.empty()) continue;
            record.erase(std::remove_if(record.begin(), record.end(),
                                        [&now](int e) { return !std::binary_search(now.begin(), now.end(), e); }),
                         record.end());
        }
        for (int e : fresh)
            if (edgeOnCurve(e, curves[j], intervals ? &intervals[j] : nullptr, tolerance)) record.push_back(e);
        keepFirst(record);
    }
    return GM_ERR_OK;
}


// nearestOnly: a curve that lies on a face is imprinted there and nowhere
// else; one that lies on none goes, along the normals, onto the face (or
// faces) it is nearest to. Otherwise every face takes the curve as it lies
// or its projection.
// answerEdges: a curve that made nothing because it, or its projection onto
// a face, runs along edges the face has is answered by those edges.
int imprintCurves(std::vector<int> faces, int n_curves, const GM_tag_t* curves, const GM_interval_t* intervals,
                  double tolerance, bool nearestOnly, std::vector<std::vector<int>>& made, bool onFaceOnly = false,
                  double accuracy = 0, bool answerEdges = false) {
    if (n_curves < 0 || (n_curves > 0 && !curves)) return GM_ERR_bad_argument;
    if (!std::isfinite(tolerance) || tolerance < 0 || tolerance > 1.0) return GM_ERR_bad_argument;
    made.assign(static_cast<size_t>(n_curves), {});
    // Several pieces that all lie on one face go in with one split.
    if (!nearestOnly && !onFaceOnly && faces.size() == 1 && n_curves > 1 && intervals && gmk::find(faces[0])) {
        const int err = imprintPiecesOnFace(faces[0], n_curves, curves, intervals, made);
        if (err == GM_ERR_OK) {
            for (auto& m : made) keepFirst(m);
            return GM_ERR_OK;
        }
        if (err != GM_ERR_curve_not_on_surf) return err;
        made.assign(static_cast<size_t>(n_curves), {});
    }
    for (int i = 0; i < n_curves; ++i) {
        GM_interval_t iv{};
        if (intervals) iv = intervals[i];
        else if (int err = GM_CURVE_ask_interval(curves[i], &iv)) return err;
        if (!std::isfinite(iv.value[0]) || !std::isfinite(iv.value[1])) return GM_ERR_bad_argument;
        std::vector<int>& out = made[(size_t)i];
        if (!nearestOnly) {
            const int sheetBody = faces.empty() ? 0 : bodyOf(faces.front());
            const std::vector<int> edgesBefore = edgesNow(sheetBody);
            // A curve lying on the faces across several of them goes in as
            // it lies, in one split that cuts it where it crosses from face
            // to face: projecting it face by face would fit its pieces again
            // (their lengths no longer the curve's, a piece lost where the
            // fit strays off the face).
            std::vector<int> live;
            for (int f : faces)
                if (gmk::find(f)) live.push_back(f);
            if (!onFaceOnly && liesOnFaces(live, curves[i], iv, tolerance)) {
                const std::vector<int> before = facesNow(sheetBody);
                const int err = imprintAcrossFaces(live, curves[i], iv, out);
                if (err && err != GM_ERR_imprint_missed && err != GM_ERR_curve_not_on_surf) return err;
                addNewFaces(sheetBody, before, faces);
            } else {
                // The pieces this curve splits off a face join the list for
                // the curves after it; it lies along their edges already.
                const size_t listed = faces.size();
                for (size_t k = 0; k < listed; ++k) {
                    if (!gmk::find(faces[k])) continue;
                    const int body = bodyOf(faces[k]);
                    const std::vector<int> before = facesNow(body);
                    const int err = onFaceOnly ? imprintStretchesOnFace(faces[k], curves[i], iv, tolerance, out)
                                               : imprintOnFace(faces[k], curves[i], iv, tolerance, out);
                    if (err && err != GM_ERR_imprint_missed && err != GM_ERR_curve_not_on_surf) return err;
                    addNewFaces(body, before, faces);
                }
            }
            // a curve that made nothing because it (or its projection onto
            // a face) runs along edges a face has is answered by those edges
            if (answerEdges && out.empty()) out = edgesAlongCurve(faces, curves[i], iv, tolerance);
            keepFirst(out);
            // The records follow the edges this curve cut (its own pieces
            // too): each names its curve's pieces as they are now.
            if (int err = followCutEdges(sheetBody, edgesBefore, i, curves, intervals, tolerance, made)) return err;
            continue;
        }
        bool lies = false;
        for (size_t k = 0; k < faces.size(); ++k) {
            if (!gmk::find(faces[k])) continue;
            const int body = bodyOf(faces[k]);
            const std::vector<int> before = facesNow(body);
            const int err = imprintAsItLies(faces[k], curves[i], iv, out);
            if (err == GM_ERR_OK) lies = true;
            else if (err != GM_ERR_imprint_missed && err != GM_ERR_curve_not_on_surf) return err;
            addNewFaces(body, before, faces);
        }
        if (!lies) {
            std::vector<std::pair<int, Projection>> onto;
            double nearest = std::numeric_limits<double>::infinity();
            for (int f : faces) {
                if (!gmk::find(f)) continue;
                Projection p;
                if (projectOnFace(f, curves[i], iv, p, accuracy) != GM_ERR_OK) continue;
                nearest = std::min(nearest, p.distance);
                onto.emplace_back(f, std::move(p));
            }
            for (const auto& [f, p] : onto)
                if (p.distance <= nearest + std::max(tolerance, 1e-9 * (1 + nearest))) {
                    const int err = imprintProjection(f, p, out);
                    if (err && err != GM_ERR_imprint_missed) return err;
                }
        }
        keepFirst(out);
    }
    return GM_ERR_OK;
}

int handOutRecords(const std::vector<std::vector<int>>& made, GM_imprint_normal_r_t** results) {
    if (!results) return GM_ERR_OK;
    std::vector<GM_imprint_normal_r_t> recs;
    for (const auto& m : made) {
        GM_imprint_normal_r_t r{(int)m.size(), nullptr};
        if (int err = handOut(m, &r.entities)) return err;
        recs.push_back(r);
    }
    return handOut(recs, results);
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_imprint_normal_r_f(int n, GM_imprint_normal_r_t* records) {
    if (!records) return GM_ERR_OK;
    for (int i = 0; i < n; ++i) GM_MEMORY_free(records[i].entities);
    GM_MEMORY_free(records);
    return GM_ERR_OK;
}

int GM_FACE_imprint_cus_normal(int n_faces, const GM_tag_t* faces, int n_curves, const GM_tag_t* curves,
                               const GM_interval_t* intervals, double tolerance, const GM_imprint_normal_o_t*,
                               GM_imprint_normal_r_t** results) {
    GM_GUARD_BEGIN
    if (results) *results = nullptr;
    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    std::vector<std::vector<int>> made;
    if (int err = imprintCurves(std::vector<int>(faces, faces + n_faces), n_curves, curves, intervals, tolerance, false,
                                made, false, 0, true))
        return err;
    return handOutRecords(made, results);
    GM_GUARD_END
}

int GM_FACE_imprint_cus_on_face(int n_faces, const GM_tag_t* faces, int n_curves, const GM_tag_t* curves,
                                const GM_interval_t* intervals, double tolerance, const GM_imprint_normal_o_t*,
                                GM_imprint_normal_r_t** results) {
    GM_GUARD_BEGIN
    if (results) *results = nullptr;
    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    std::vector<std::vector<int>> made;
    if (int err = imprintCurves(std::vector<int>(faces, faces + n_faces), n_curves, curves, intervals, tolerance, false,
                                made, true))
        return err;
    return handOutRecords(made, results);
    GM_GUARD_END
}

int GM_FACE_imprint_pieces(int n, const GM_tag_t* faces, const GM_tag_t* curves, const GM_interval_t* intervals,
                           GM_imprint_normal_r_t** results) {
    GM_GUARD_BEGIN
    if (results) *results = nullptr;
    int body = 0;
    if (int err = facesOfOneBody(n, faces, &body)) return err;
    std::vector<std::vector<int>> made;
    if (int err = imprintPiecesOnFaces(n, faces, curves, intervals, made)) return err;
    return handOutRecords(made, results);
    GM_GUARD_END
}

int GM_BODY_imprint_cus_normal(GM_tag_t body, int n_curves, const GM_tag_t* curves, const GM_interval_t* intervals,
                               double tolerance, const GM_imprint_normal_o_t*, GM_imprint_normal_r_t** results) {
    GM_GUARD_BEGIN
    if (results) *results = nullptr;
    if (int err = checkClass(body, GM_CLASS_body)) return err;
    const BodyTopology* t = topologyOf(body);
    if (!t) return GM_ERR_bad_tag;
    std::vector<std::vector<int>> made;
    if (int err = imprintCurves(t->faces, n_curves, curves, intervals, tolerance, false, made)) return err;
    return handOutRecords(made, results);
    GM_GUARD_END
}

int GM_BODY_imprint_curves_normal(GM_tag_t body, int n_curves, const GM_tag_t* curves, double tolerance,
                                  int* n_new_edges, GM_tag_t** new_edges) {
    GM_GUARD_BEGIN
    if (n_new_edges) *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    if (int err = checkClass(body, GM_CLASS_body)) return err;
    const BodyTopology* t = topologyOf(body);
    if (!t) return GM_ERR_bad_tag;
    std::vector<std::vector<int>> made;
    if (int err = imprintCurves(t->faces, n_curves, curves, nullptr, tolerance, true, made)) return err;
    std::vector<int> all;
    for (const auto& m : made) all.insert(all.end(), m.begin(), m.end());
    return handOutVec(all, n_new_edges, new_edges);
    GM_GUARD_END
}

int GM_BODY_imprint_curves_normal_accurate(GM_tag_t body, int n_curves, const GM_tag_t* curves, double tolerance,
                                           int* n_new_edges, GM_tag_t** new_edges) {
    GM_GUARD_BEGIN
    if (n_new_edges) *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    if (int err = checkClass(body, GM_CLASS_body)) return err;
    const BodyTopology* t = topologyOf(body);
    if (!t) return GM_ERR_bad_tag;
    constexpr double kLeastAccuracy = 1e-7;
    std::vector<std::vector<int>> made;
    if (int err = imprintCurves(t->faces, n_curves, curves, nullptr, tolerance, true, made, false,
                                std::max(tolerance, kLeastAccuracy)))
        return err;
    std::vector<int> all;
    for (const auto& m : made) all.insert(all.end(), m.begin(), m.end());
    return handOutVec(all, n_new_edges, new_edges);
    GM_GUARD_END
}

}  // extern "C"
