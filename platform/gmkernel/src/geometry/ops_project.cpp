// Curves projected along a direction onto a sheet (BRepProj_Projection,
// forward pieces only) and imprinted on its faces; bodies of copies of
// edges; checks of a curve's geometry.

#include <BRep_Tool.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepProj_Projection.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bsurf_creases.h"
#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_geom.h"
#include "numbers.h"
#include "ops.h"
#include "gmkernel/gm_project.h"
#include "gmkernel/gm_topol.h"
#include "ops_common.h"
#include "point_bodies.h"

namespace gmk::ops {
namespace {

// How far a projected piece may lie from the face that takes it.
constexpr double kProjectOnFaceGap = 1e-6;
// Samples along a curve for the self-intersection check.
constexpr int kCheckSamples = 64;

// Whether the piece lies on the forward side of the source curve: the line
// through its middle along the direction meets the curve behind it.
bool forwardPiece(const Handle(Geom_Curve)& source, double t0, double t1, const Handle(Geom_Curve)& piece, double f,
                  double l, const gp_Dir& direction) {
    const gp_Pnt mid = piece->Value(0.5 * (f + l));
    // The line is unbounded and its parameter is the signed distance from mid. With the source at
    // z = 10, direction (0, 0, -1) and the piece at z = 0, the line meets the source at v = -10,
    // so the piece counts as forward.
    Handle(Geom_Line) line = new Geom_Line(mid, direction);
    // Only the projected interval may match. Otherwise a part of the curve outside it could decide
    // the side.
    Handle(Geom_TrimmedCurve) trimmed = new Geom_TrimmedCurve(source, t0, t1);
    GeomAPI_ExtremaCurveCurve ex(trimmed, line);
    // Without any extremum the side cannot be told, and the piece is left out.
    if (ex.NbExtrema() == 0) return false;
    double u = 0, v = 0;
    ex.LowerDistanceParameters(u, v);
    // the line's point at v is the source point: mid = source - v * direction
    return v < -Precision::Confusion();
}

// The face of the sheet a point lies on (0: none within the gap).
int faceUnder(int sheet, const gp_Pnt& p) {
    // The faces are asked for on each call, because the callers imprint between calls and an
    // imprint can split a face.
    const BodyTopology* t = topologyOf(sheet);
    if (!t) return 0;
    const TopoDS_Vertex v = BRepBuilderAPI_MakeVertex(p);
    int best = 0;
    double nearest = kProjectOnFaceGap;
    for (int f : t->faces) {
        TopoDS_Shape fs;
        if (shapeOf(f, fs)) continue;
        BRepExtrema_DistShapeShape d(fs, v);
        // The limit shrinks to the best distance so far. A face exactly at the gap is still
        // accepted, and of equally near faces, as at a shared edge, the last one wins.
        if (d.IsDone() && d.Value() <= nearest) {
            nearest = d.Value();
            best = f;
        }
    }
    return best;
}

// Distance between two chords.
double chordGap(const gp_Pnt& a0, const gp_Pnt& a1, const gp_Pnt& b0, const gp_Pnt& b1) {
    double best = std::min(std::min(a0.Distance(b0), a0.Distance(b1)), std::min(a1.Distance(b0), a1.Distance(b1)));
    constexpr int kChordSteps = 8;
    // Compares 9 points on each chord, so the result is never below the true gap. Each chord has a
    // sample within 1/16 of its length of any point, so two crossing chords of length L give at
    // most L/8. That is close enough for the coarse test in selfCrossing.
    for (int i = 0; i <= kChordSteps; ++i)
        for (int j = 0; j <= kChordSteps; ++j) {
            const double s = double(i) / kChordSteps, t = double(j) / kChordSteps;
            const gp_Pnt p(a0.XYZ() * (1 - s) + a1.XYZ() * s), q(b0.XYZ() * (1 - t) + b1.XYZ() * t);
            best = std::min(best, p.Distance(q));
        }
    return best;
}

// Works in two stages: chords between samples pick out the pairs that come close, then the curve
// arcs over those pairs are measured properly.
bool selfCrossing(const Handle(Geom_Curve)& c, double f, double l) {
    std::vector<gp_Pnt> samples;
    for (int i = 0; i <= kCheckSamples; ++i) samples.push_back(c->Value(f + (l - f) * i / kCheckSamples));
    // A curve whose ends meet is closed, and that meeting point must not be taken for a crossing.
    const bool closed = samples.front().Distance(samples.back()) <= GM_LINEAR_TOLERANCE;
    // The longest chord serves as the nearness limit, so the filter adapts to the size of the
    // curve and the spacing of its samples.
    double step = 0;
    for (int i = 0; i < kCheckSamples; ++i) step = std::max(step, samples[(size_t)i].Distance(samples[(size_t)i + 1]));
    const auto at = [&](int i) { return f + (l - f) * i / kCheckSamples; };
    // The inner loop starts at i + 2 because neighbouring chords share a sample and would be
    // reported on every curve.
    for (int i = 0; i < kCheckSamples; ++i)
        for (int j = i + 2; j < kCheckSamples; ++j) {
            // On a closed curve chords 0 and 63 are neighbours too, through the closing point.
            if (closed && i == 0 && j == kCheckSamples - 1) continue;
            // Spares the costly extremum search for pairs that are clearly apart.
            if (chordGap(samples[(size_t)i], samples[(size_t)i + 1], samples[(size_t)j], samples[(size_t)j + 1]) >
                step)
                continue;
            // The arcs use the same parameters as the samples, so each spans exactly the piece of
            // curve under its chord.
            Handle(Geom_TrimmedCurve) a = new Geom_TrimmedCurve(c, at(i), at(i + 1));
            Handle(Geom_TrimmedCurve) b = new Geom_TrimmedCurve(c, at(j), at(j + 1));
            GeomAPI_ExtremaCurveCurve ex(a, b);
            if (ex.NbExtrema() > 0 && ex.LowerDistance() <= GM_LINEAR_TOLERANCE) return true;
        }
    return false;
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

namespace {
// The minimum bodies made of point entities, for GM_POINT_ask_vertex.
std::vector<std::pair<int, int>>& pointBodies() {
    // Each pair is (point, body). The list lives as long as the process, and bodies deleted later
    // are not taken out, so readers must check that a body still exists.
    static std::vector<std::pair<int, int>> pairs;
    return pairs;
}
}  // namespace

// An earlier pair for the same point is removed first, so a point has at most one entry and the
// latest body counts.
void gmkNotePointBody(int point, int body) {
    auto& pairs = pointBodies();
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == point; }),
                pairs.end());
    pairs.emplace_back(point, body);
}

extern "C" {

// Imprints the forward projection of one curve and hands out the tags of the edges made. Finding
// nothing to imprint is not an error and gives an empty result. Both outputs are cleared before
// the other checks, so a refused argument leaves zero and null.
int GM_BODY_project_curve_dir(GM_tag_t sheet, GM_tag_t curve, GM_interval_t interval, GM_vector_t direction,
                              double tolerance, int* n_new_edges, GM_tag_t** new_edges) {
    if (!n_new_edges || !new_edges) return GM_ERR_bad_argument;
    *n_new_edges = 0;
    *new_edges = nullptr;
    if (!num::interval(interval) || !(interval.value[1] > interval.value[0]) || !num::direction(direction) ||
        !num::tolerance(tolerance))
        return GM_ERR_bad_argument;
    if (int err = checkClass(sheet, GM_CLASS_body)) return err;
    GM_GUARD_BEGIN
    Handle(Geom_Curve) source;
    if (int err = curveOf(curve, source)) return err;
    TopoDS_Shape shape;
    if (int err = bodyShape(sheet, shape)) return err;
    const gp_Dir d(direction.coord[0], direction.coord[1], direction.coord[2]);
    const double t0 = interval.value[0], t1 = interval.value[1];
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(source, t0, t1);
    BRepProj_Projection projection(edge, shape, d);
    // A projection that does not come about counts as no edges.
    if (!projection.IsDone()) return GM_ERR_OK;
    // every forward piece first, then the imprints (a failing piece leaves
    // the sheet unchanged)
    struct Piece {
        Handle(Geom_Curve) curve;
        GM_interval_t interval;
        // Taken at the middle of the range, away from the ends, which may lie on edges shared by
        // several faces.
        gp_Pnt mid;
    };
    std::vector<Piece> pieces;
    for (TopExp_Explorer x(projection.Shape(), TopAbs_EDGE); x.More(); x.Next()) {
        double f = 0, l = 0;
        Handle(Geom_Curve) pc = BRep_Tool::Curve(TopoDS::Edge(x.Current()), f, l);
        // A piece without a 3D curve or with an empty range cannot be imprinted.
        if (pc.IsNull() || !(l > f)) continue;
        // The projection runs both ways along d, so the pieces behind the source are dropped here.
        if (!forwardPiece(source, t0, t1, pc, f, l, d)) continue;
        pieces.push_back({pc, GM_interval_t{{f, l}}, pc->Value(0.5 * (f + l))});
    }
    std::vector<int> made;
    for (const Piece& p : pieces) {
        // Looked up only when the piece's turn comes, since an imprint made for an earlier piece
        // may have divided the face. A piece with no face within the gap is passed over.
        const int face = faceUnder(sheet, p.mid);
        if (!face) continue;
        // The imprint works on curve tags, so the piece becomes an entity in the partition of the
        // sheet.
        int c = newCurve(p.curve, find(sheet)->partition);
        int n = 0;
        GM_tag_t* edges = nullptr;
        const int err = GM_FACE_imprint_curve(face, c, p.interval, &n, &edges);
        if (err) {
            // The curve entity was made only for this imprint, so it is removed when the imprint
            // fails. A miss then moves on to the next piece, while any other error ends the call.
            GM_ENTITY_delete(1, &c);
            if (err == GM_ERR_imprint_missed) continue;
            return err;
        }
        // The tags are copied before the array that GM_FACE_imprint_curve handed out is released.
        made.insert(made.end(), edges, edges + n);
        GM_MEMORY_free(edges);
    }
    return handOutVec(made, n_new_edges, new_edges);
    GM_GUARD_END
}

// Releases the list of each curve before the arrays that hold them, then resets the struct, so a
// second call finds nothing left to free. Null is accepted.
int GM_BODY_imprint_cus_vec_r_f(GM_BODY_imprint_cus_vec_r_t* results) {
    if (!results) return GM_ERR_OK;
    for (int i = 0; i < results->n_curves; ++i)
        if (results->entities && results->entities[i]) GM_MEMORY_free(results->entities[i]);
    if (results->entities) GM_MEMORY_free(results->entities);
    if (results->n_entities) GM_MEMORY_free(results->n_entities);
    *results = GM_BODY_imprint_cus_vec_r_t{};
    return GM_ERR_OK;
}

// Imprints several curves along one direction and keeps the new edges apart by curve: entry i of
// the results belongs to curves[i]. Unlike GM_BODY_project_curve_dir it takes the pieces on both
// sides of the source. The caller releases the results with GM_BODY_imprint_cus_vec_r_f.
int GM_BODY_imprint_cus_vec(GM_tag_t body, int n_curves, const GM_tag_t* curves, const GM_interval_t* intervals,
                            GM_vector_t direction, double tolerance, const GM_BODY_imprint_cus_vec_o_t* options,
                            GM_BODY_imprint_cus_vec_r_t* results) {
    if (!results || !options || n_curves < 0 || (n_curves > 0 && (!curves || !intervals))) return GM_ERR_bad_argument;
    *results = GM_BODY_imprint_cus_vec_r_t{};
    if (!num::direction(direction) || !num::tolerance(tolerance)) return GM_ERR_bad_argument;
    if (int err = checkClass(body, GM_CLASS_body)) return err;
    // All intervals are checked before the first imprint, so a bad one at the end of the list does
    // not leave the body half changed.
    for (int i = 0; i < n_curves; ++i)
        if (!num::interval(intervals[i]) || !(intervals[i].value[1] > intervals[i].value[0]))
            return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const gp_Dir d(direction.coord[0], direction.coord[1], direction.coord[2]);
    std::vector<std::vector<int>> made(static_cast<size_t>(n_curves));
    for (int i = 0; i < n_curves; ++i) {
        Handle(Geom_Curve) source;
        if (int err = curveOf(curves[i], source)) return err;
        TopoDS_Shape shape;
        // Fetched anew for each curve, because the imprints of the one before may have changed the
        // body.
        if (int err = bodyShape(body, shape)) return err;
        const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(source, intervals[i].value[0], intervals[i].value[1]);
        // the cylindrical projection meets the body both ways along d
        BRepProj_Projection projection(edge, shape, d);
        // The list of this curve stays empty, and the other curves are still handled.
        if (!projection.IsDone()) continue;
        struct Piece {
            Handle(Geom_Curve) curve;
            GM_interval_t interval;
            gp_Pnt mid;
        };
        std::vector<Piece> pieces;
        for (TopExp_Explorer x(projection.Shape(), TopAbs_EDGE); x.More(); x.Next()) {
            double f = 0, l = 0;
            Handle(Geom_Curve) pc = BRep_Tool::Curve(TopoDS::Edge(x.Current()), f, l);
            if (pc.IsNull() || !(l > f)) continue;
            pieces.push_back({pc, GM_interval_t{{f, l}}, pc->Value(0.5 * (f + l))});
        }
        for (const Piece& p : pieces) {
            // As the faces may change with each imprint, the lookup happens per piece and not
            // while the pieces are collected.
            const int face = faceUnder(body, p.mid);
            if (!face) continue;
            int c = newCurve(p.curve, find(body)->partition);
            int n = 0;
            GM_tag_t* edges = nullptr;
            const int err = GM_FACE_imprint_curve(face, c, p.interval, &n, &edges);
            if (err) {
                GM_ENTITY_delete(1, &c);
                if (err == GM_ERR_imprint_missed) continue;
                return err;
            }
            made[static_cast<size_t>(i)].insert(made[static_cast<size_t>(i)].end(), edges, edges + n);
            GM_MEMORY_free(edges);
        }
    }
    // With no curves the results stay as cleared above and nothing is allocated.
    if (n_curves == 0) return GM_ERR_OK;
    void* counts = nullptr;
    void* lists = nullptr;
    if (int err = GM_MEMORY_alloc(sizeof(int) * static_cast<size_t>(n_curves), &counts)) return err;
    // The first array is not yet in results at this point, so it has to be freed here by hand.
    if (int err = GM_MEMORY_alloc(sizeof(GM_tag_t*) * static_cast<size_t>(n_curves), &lists)) {
        GM_MEMORY_free(counts);
        return err;
    }
    results->n_curves = n_curves;
    results->n_entities = static_cast<int*>(counts);
    results->entities = static_cast<GM_tag_t**>(lists);
    // Every entry is cleared before the first list is handed out. If a later list fails, the
    // release function can then walk the whole array and skips the null entries.
    for (int i = 0; i < n_curves; ++i) {
        results->n_entities[i] = 0;
        results->entities[i] = nullptr;
    }
    for (int i = 0; i < n_curves; ++i)
        if (int err = handOutVec(made[static_cast<size_t>(i)], &results->n_entities[i], &results->entities[i])) {
            GM_BODY_imprint_cus_vec_r_f(results);
            return err;
        }
    return GM_ERR_OK;
    GM_GUARD_END
}

// Only fixes the options. The checks, the body and the error code all come from
// GM_EDGE_make_wire_body.
int GM_TOPOL_make_general_body(int n_edges, const GM_tag_t* edges, GM_tag_t* body) {
    GM_EDGE_make_wire_body_o_t options{1, 1, 1, 0, GM_LINEAR_TOLERANCE};
    return GM_EDGE_make_wire_body(n_edges, edges, &options, body, nullptr);
}

// Reports faults as a list, while the return code tells only whether the check could run. Faulty
// geometry therefore still returns without an argument error, and sound geometry gives a count of
// zero and a null list.
int GM_GEOM_check(GM_tag_t geom, int* n_faults, GM_check_fault_t** faults) {
    if (!n_faults || !faults) return GM_ERR_bad_argument;
    *n_faults = 0;
    *faults = nullptr;
    GM_GUARD_BEGIN
    std::vector<GM_check_fault_t> found;
    // a surface: a point without a normal, or a B-surface's crease
    Handle(Geom_Surface) surface;
    // A tag that gives no surface falls through to the curve checks. A face tag is sent that way
    // too, even if surfaceOf can resolve it.
    if (surfaceOf(geom, surface) == GM_ERR_OK && classOf(geom) != GM_CLASS_face) {
        Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(surface);
        // The conditions are joined, so a surface gets at most one fault however many of them
        // hold. The crease test applies to B-surfaces only.
        if (surfaceDegenerate(surface) ||
            (!bs.IsNull() && (!bsurfCreases(bs, true).empty() || !bsurfCreases(bs, false).empty())))
            found.push_back({GM_check_bad_geometry, geom});
        if (found.empty()) return GM_ERR_OK;
        *n_faults = (int)found.size();
        return handOut(found, faults);
    }
    Handle(Geom_Curve) c;
    if (int err = curveOf(geom, c)) return err;
    const double f = c->FirstParameter(), l = c->LastParameter();
    // Precision::IsInfinite is needed besides isfinite, because the library marks open ends with
    // very large finite numbers.
    const bool bounded = std::isfinite(f) && std::isfinite(l) && !Precision::IsInfinite(f) && !Precision::IsInfinite(l);
    if (bounded) {
        GeomAdaptor_Curve a(c, f, l);
        // A curve whose whole length is within the linear tolerance has shrunk to a point.
        // Unbounded curves are not measured.
        if (GCPnts_AbscissaPoint::Length(a, f, l) <= GM_LINEAR_TOLERANCE)
            found.push_back({GM_check_bad_geometry, geom});
    }
    Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(c);
    if (!b.IsNull()) {
        // inside the curve every knot keeps at least first-derivative continuity
        for (int k = b->FirstUKnotIndex() + 1; k < b->LastUKnotIndex(); ++k)
            if (b->Degree() - b->Multiplicity(k) < 1) {
                // With degree 3 a knot of multiplicity 2 leaves 3 - 2 = 1 and passes, while
                // multiplicity 3 leaves 0 and is a fault. One such knot is enough, so the loop
                // stops.
                found.push_back({GM_check_bad_geometry, geom});
                break;
            }
        // a B-curve that comes back through a point it passed: chords of the
        // sampled curve that are not neighbours and come close are refined
        if (selfCrossing(c, f, l)) found.push_back({GM_check_self_intersecting, geom});
    }
    if (found.empty()) return GM_ERR_OK;
    *n_faults = (int)found.size();
    return handOut(found, faults);
    GM_GUARD_END
}

// Answers from the pairs kept by gmkNotePointBody. A point that was never noted gives
// GM_ERR_bad_tag, with vertex set to 0.
int GM_POINT_ask_vertex(int point, int* vertex) {
    if (!vertex) return GM_ERR_bad_argument;
    *vertex = 0;
    if (int err = checkClass(point, GM_CLASS_point)) return err;
    for (auto it = pointBodies().rbegin(); it != pointBodies().rend(); ++it) {
        if (it->first != point) continue;
        // The body may have been deleted since it was noted, so its tag is looked up before its
        // topology is asked for.
        const BodyTopology* t = find(it->second) ? topologyOf(it->second) : nullptr;
        // The vertex stands for the point only while it is the single one of the body. With none
        // or several the answer would be ambiguous.
        if (!t || t->vertices.size() != 1) return GM_ERR_bad_tag;
        *vertex = t->vertices.front();
        return GM_ERR_OK;
    }
    return GM_ERR_bad_tag;
}

}  // extern "C"
