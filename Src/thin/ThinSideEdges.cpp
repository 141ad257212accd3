// Side edges of the offset sheet and the surface extension: the edges
// between two thick faces that run into the sheet's boundary, one record per
// side edge with its curve (recomputed from the two surfaces where it lies on
// their intersection), the boundary faces' free-form surfaces extended far
// enough to reach the caps, and where each side edge's curve meets a cap.
#include <entlist/taglist.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformIntersections.h"
#include "frame/RawVector.h"
#include "frame/Vectors.h"
#include "thin/ThinFeature.h"

namespace {

// Start value of the searches for a smallest distance; since the comparisons are strict, a
// distance has to be below it to be taken at all.
constexpr double kFar = std::numeric_limits<double>::max();  // 1.7976931348623157e308
constexpr double kZeroParameter = 1e-8;      // ray parameters this small count as 0
constexpr double kBcurveTolerance = 1e-5;    // intersection pieces made B-curves
constexpr int kAttachChecks = 3;             // edge checks after an attachment, per edge
// The box is widened by the point at start + 3 * distance * direction, so with a cap 2 away the
// surface is asked to reach 6 beyond the edge, well past the cap.
constexpr double kExtendReach = 3.0;         // the box grows three times the distance to the caps
constexpr double kSizeBox = GM_SIZE_BOX;     // the kernel's unbounded ends are cut here
constexpr const char* kSideEdgeScope = "thin side edges";

tagGPosition ToPosition(const GM_vector_t& v) { return tagGPosition{v.coord[0], v.coord[1], v.coord[2]}; }
GM_vector_t ToVector(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }

// Side edges whose curve has one of these classes get it computed anew from the two face surfaces;
// with other classes the record keeps the curve exactly as read from the edge.
bool IsRecomputedClass(int cls) {
    return cls == GM_CLASS_icurve || cls == GM_CLASS_fcurve || cls == GM_CLASS_trcurve;
}

// The period is the length of the parameter range, so a range from 0 to 6.28 gives 6.28. It is
// written only when the result is true; callers must not read it otherwise. A failed query counts
// as not periodic.
bool IsPeriodicCurve(int curve, double* period) {
    GM_CURVE_param_sf_t p{};
    if (pf::CurveAskParam(curve, &p)) return false;
    if (p.low_bound != GM_PARAM_bound_finite) return false;
    if (p.periodic != GM_PARAM_periodic_yes && p.periodic != GM_PARAM_periodic_closed) return false;
    *period = p.range.value[1] - p.range.value[0];
    return true;
}

// Whether the record's boundary vertex is its edge's second vertex.
int BoundaryIsSecond(const ThinSideEdge& r, bool* second) {
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(r.edge, v)) return err;
    *second = r.boundaryVertex != 0 && r.boundaryVertex == v[1] && v[0] != v[1];
    // An edge that closes on one vertex, or a record without a boundary vertex, gives false, so
    // the boundary end is then treated as the first one.
    return GM_ERR_OK;
}

// Reads the edge's geometry into the record: curve, class, interval, sense
// (the trimmed curve's basis for class 3009).
int ReadEdgeGeometry(ThinSideEdge* r, GM_vector_t ends[2]) {
    int curve = 0, cls = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    int err = pf::EdgeAskGeometryNm(r->edge, &curve, &cls, ends, &interval, &sense);
    // The first query may succeed and still give no curve; only then is the second one asked. An
    // error of the first is returned at once, and the record is left unchanged on every error.
    if (!err && !curve) err = pf::EdgeAskGeometry(r->edge, true, &curve, &cls, ends, &interval, &sense);
    if (err) return err;
    r->curve = curve;
    r->curveClass = cls;
    r->sense = sense ? 1 : 0;
    r->interval[0] = interval.value[0];
    r->interval[1] = interval.value[1];
    return GM_ERR_OK;
}

// The curve nearest to the point among the intersection curves (index, or -1).
int NearestCurve(const std::vector<pf::BoundedCurve>& curves, const tagGPosition& point) {
    // Only the distance is wanted, so no upper or lower bound is put on the search. Curves that
    // cannot be measured are passed over, and of two equally near curves the earlier one wins.
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = GM_RANGE_bound_none;
    int best = -1;
    double bestDistance = kFar;
    for (size_t i = 0; i < curves.size(); ++i) {
        int result = 0;
        GM_range_t range{};
        if (pf::GeomRangeVector(curves[i].curve, ToVector(point), o, &result, &range)) continue;
        if (result != GM_RESULT_range_found) continue;
        if (range.distance < bestDistance) {
            bestDistance = range.distance;
            best = (int)i;
        }
    }
    return best;
}

// An intersection curve's bounded interval: its bounds, or, for a curve the
// intersection left unbounded (a line), its interval cut at the size box.
void BoundIntersectionCurve(pf::BoundedCurve& c) {
    const double* b = c.bounds.value;
    // Bounds that are finite and inside the size box on both ends are kept untouched; otherwise
    // both are replaced by the curve's own interval, and the old ones stay if that query fails.
    if (std::isfinite(b[0]) && std::isfinite(b[1]) && std::fabs(b[0]) < kSizeBox && std::fabs(b[1]) < kSizeBox) return;
    GM_interval_t iv{};
    if (pf::CurveAskInterval(c.curve, &iv) == GM_ERR_OK) c.bounds = iv;
    // A finite end beyond the size box is moved onto it with its sign kept, so that the curve can
    // be evaluated at both of its ends afterwards.
    for (double& t : c.bounds.value)
        if (!std::isfinite(t) || std::fabs(t) > kSizeBox) t = std::copysign(kSizeBox, std::isfinite(t) ? t : 1.0);
}

// Joins, in one pass in the kernel's order, the curves that meet the ends
// of the chain started by the nearest one; gives the curve to attach.
int ChainIntersectionCurves(std::vector<pf::BoundedCurve>& curves, const tagGPosition& near, int* result) {
    *result = 0;
    // This has to come first: the ends evaluated below are the positions at these bounds, and they
    // decide which curves touch.
    for (pf::BoundedCurve& c : curves) BoundIntersectionCurve(c);
    // The list must not be empty. If no distance could be measured, the first curve starts the
    // chain.
    int first = NearestCurve(curves, near);
    if (first < 0) first = 0;
    std::vector<size_t> chain{(size_t)first};
    tagGPosition chainStart{}, chainEnd{};
    if (int err = pf::CurveEval(curves[first].curve, curves[first].bounds.value[0], &chainStart)) return err;
    if (int err = pf::CurveEval(curves[first].curve, curves[first].bounds.value[1], &chainEnd)) return err;
    // Each curve is tried once against the chain as it stands at that moment. With the nearest
    // curve A and the rest listed as C, B, where A meets B and B meets C, C is tried while the
    // chain is still A alone and is left out, and B then joins.
    for (size_t i = 0; i < curves.size(); ++i) {
        if ((int)i == first) continue;
        tagGPosition s{}, e{};
        if (pf::CurveEval(curves[i].curve, curves[i].bounds.value[0], &s)) continue;
        if (pf::CurveEval(curves[i].curve, curves[i].bounds.value[1], &e)) continue;
        // The four cases cover both directions of the curve at both ends of the chain. The end
        // that touches disappears inside the chain and the curve's other end becomes the new free
        // end, while the list keeps the pieces in order from chainStart to chainEnd.
        if (tb::frame::IsSamePosition(e, chainStart)) {
            chainStart = s;
            chain.insert(chain.begin(), i);
        } else if (tb::frame::IsSamePosition(s, chainStart)) {
            chainStart = e;
            chain.insert(chain.begin(), i);
        } else if (tb::frame::IsSamePosition(e, chainEnd)) {
            chainEnd = s;
            chain.push_back(i);
        } else if (tb::frame::IsSamePosition(s, chainEnd)) {
            chainEnd = e;
            chain.push_back(i);
        }
    }
    int err = GM_ERR_OK;
    // A chain of one needs no conversion: the intersection curve itself is handed out, and the
    // clean-up below spares it because it equals *result.
    if (chain.size() == 1) {
        *result = curves[chain.front()].curve;
    } else {
        // Curves of different kinds are joined by first turning each into a B-curve over its
        // bounds. These pieces are only material for the combined curve and are deleted whether or
        // not the joining succeeds. If a conversion fails, *result is still 0 and the clean-up
        // removes all of the intersection curves.
        std::vector<int> bcurves;
        for (size_t i : chain) {
            int b = 0;
            GM_logical_t exact = 0;
            GM_CURVE_make_bcurve_o_t o{};
            o.o_t_version = 1;
            err = pf::CurveMakeBCurve(curves[i].curve, curves[i].bounds, o, kBcurveTolerance, &b, &exact);
            if (err) break;
            bcurves.push_back(b);
        }
        if (!err) err = pf::BCurveCombine(bcurves, result);
        pf::DeleteEntities(bcurves);
    }
    // the curves not used (all of them when combined) go
    for (const pf::BoundedCurve& c : curves)
        if (c.curve != *result) pf::DeleteIfAlive(c.curve);
    return err;
}

// Recomputes one side edge's curve from its two faces' surfaces.
int RecomputeSideEdgeCurve(ThinSideEdge* r, const tagGPosition& firstEnd, const tagGPosition& boundaryPoint,
                           bool force) {
    std::vector<int> faces;
    if (int err = pf::EdgeAskFaces(r->edge, faces)) return err;
    // The curve is defined as the intersection of two surfaces, so an edge with one face or with
    // three or more cannot be handled.
    if (faces.size() != 2) return kThinStatusEdgeFaces;
    int surfaces[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        if (int err = pf::FaceAskSurface(faces[i], &surfaces[i])) return err;
    // When a free-form surface takes part, the edge keeps its present curve unless the caller
    // forces the recomputation.
    if (!force && (JMIsFreeFormSurface(surfaces[0]) || JMIsFreeFormSurface(surfaces[1]))) return GM_ERR_OK;
    std::vector<pf::BoundedCurve> curves;
    if (int err = pf::SurfIntersectSurf(surfaces[0], surfaces[1], curves)) return err;
    // Surfaces that do not intersect are no error: the edge and its record stay as they were read.
    if (curves.empty()) return GM_ERR_OK;
    int curve = 0;
    if (curves.size() == 1) {
        curve = curves.front().curve;
    } else if (int err = ChainIntersectionCurves(curves, boundaryPoint, &curve)) {
        return err;
    }
    // the new curve runs the way the old one did at the edge's first end
    double oldDerivative[3] = {0, 0, 0}, newDerivative[3] = {0, 0, 0}, t = 0;
    // Both curves are compared at the same point by the sign of the dot product of their
    // derivatives. With (1, 0, 0) on the old and (-0.9, 0.1, 0) on the new curve it is -0.9, and
    // the new one is reversed. If either derivative cannot be had, the new curve is used as it
    // runs. This must happen before the detaching below, while the old curve is still in use on
    // the edge.
    const double at[3] = {firstEnd.x, firstEnd.y, firstEnd.z};
    if (!JMCurveDerivativeAtPoint(r->curve, at, oldDerivative, &t) &&
        !JMCurveDerivativeAtPoint(curve, at, newDerivative, &t) &&
        oldDerivative[0] * newDerivative[0] + oldDerivative[1] * newDerivative[1] +
                oldDerivative[2] * newDerivative[2] <
            0) {
        int reversed = 0;
        if (int err = pf::CurveMakeReversed(curve, &reversed)) return err;
        pf::DeleteIfAlive(curve);
        curve = reversed;
    }
    if (int err = JMDetachEdgeCurves(r->edge)) return err;
    if (int err = JMAttachEdgeCurves(&r->edge, &curve, 1)) return err;
    GM_vector_t ends[2];
    // The attachment may have swapped the curve for a reversed one, so curve, class, interval and
    // sense are read back from the edge instead of being taken from the local variable.
    if (int err = ReadEdgeGeometry(r, ends)) return err;
    // For a trimmed curve the record refers to the basis, which is not cut at the edge's ends, so
    // that the search for cap hits can go beyond them. The interval stays the one read from the
    // edge.
    if (r->curveClass == GM_CLASS_trcurve) {
        int basis = 0;
        if (int err = pf::TrcurveAskBasis(r->curve, &basis, nullptr)) return err;
        r->curve = basis;
    }
    return GM_ERR_OK;
}

}  // namespace

// Walks from the boundary edges to their vertices and takes the interior edges that start there.
// An edge is recorded together with the vertex that led to it, and the vertex list is what later
// tells which end of a side edge lies on the boundary.
int JMCollectThinSideEdges(int sheet, TAG_LIST* sideEdges, TAG_LIST* boundaryEdges, TAG_LIST* boundaryVertices) {
    tb::frame::KernelCallScope scope(kSideEdgeScope);
    if (int err = JMCollectThinBoundaryEdges(sheet, boundaryEdges)) return err;
    for (int i = 0; i < boundaryEdges->Count(); ++i) {
        const int edge = (*boundaryEdges)[i];
        if (!edge) continue;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edge, v)) return err;
        for (int k = 0; k < 2; ++k) {
            // A ring edge has no vertices to look around, and an edge closed on a single vertex is
            // looked at once instead of twice.
            if (!v[k] || (k == 1 && v[1] == v[0])) continue;
            std::vector<int> around;
            if (int err = pf::VertexAskEdges(v[k], around)) return err;
            for (int e : around) {
                if (!JMIsThinInteriorEdge(e)) continue;
                sideEdges->Add(e);
                boundaryVertices->Add(v[k]);
            }
        }
    }
    // a side edge from boundary to boundary is split at its middle; its
    // halves are side edges of their own
    std::vector<int> halves;
    // The halves are gathered apart and added after the loop. Their common vertex is not in
    // boundaryVertices, so each half has one boundary end and one free end, which the later steps
    // need to tell the direction to the cap.
    for (int i = 0; i < sideEdges->Count(); ++i) {
        const int edge = (*sideEdges)[i];
        if (!edge) continue;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edge, v)) return err;
        if (!v[0] || !boundaryVertices->Contains(v[0]) || !boundaryVertices->Contains(v[1])) continue;
        tagGPosition middle{};
        if (int err = pf::EdgeMidPointOf(edge, &middle)) return err;
        int point = 0, vertex = 0, piece = 0;
        if (int err = pf::PointCreate(middle, &point)) return err;
        const int err = pf::EdgeImprintPoint(edge, point, &vertex, &piece);
        // The point only marks where to split, so it goes before the error is looked at, on both
        // outcomes.
        pf::DeleteIfAlive(point);
        if (err) return err;
        sideEdges->Remove(edge);
        std::vector<int> atMiddle;
        if (int e = pf::VertexAskEdges(vertex, atMiddle)) return e;
        // Both halves are picked up as the edges around the new vertex, whichever of them carries
        // the tag of the edge that was split.
        halves.insert(halves.end(), atMiddle.begin(), atMiddle.end());
    }
    for (int e : halves) sideEdges->Add(e);
    sideEdges->Purge();
    return GM_ERR_OK;
}

// Gives for the boundary edges the face on their thick side. The first fin's face is taken if it
// has the thin face flag; if not, the face of the next fin around the edge is taken without asking
// for its flag. An edge with a single, unflagged face adds nothing.
int JMCollectBoundaryFaces(int sheet, TAG_LIST* faces) {
    TAG_LIST boundary;
    if (int err = JMCollectThinBoundaryEdges(sheet, &boundary)) return err;
    for (int i = 0; i < boundary.Count(); ++i) {
        if (!boundary[i]) continue;
        int fin = 0, face = 0;
        if (int err = pf::EdgeAskFirstFin(boundary[i], &fin)) return err;
        if (int err = pf::FinAskFace(fin, &face)) return err;
        if (!JMHasThinFaceFlag(face)) {
            int next = 0;
            if (int err = pf::FinAskNextOfEdge(fin, &next)) return err;
            if (!next || next == fin) continue;
            if (int err = pf::FinAskFace(next, &face)) return err;
        }
        faces->Add(face);
    }
    return GM_ERR_OK;
}

// Fills the records in list order, leaving out zero entries: n counts the records and i the list
// places, so record n need not belong to entry n. No more than count records are written. An error
// ends the filling with the earlier records complete and their edges possibly already given new
// curves.
int JMFillSideEdgeRecords(const TAG_LIST& sideEdges, const TAG_LIST& boundaryVertices, int count,
                          ThinSideEdge* records, bool force) {
    for (int i = 0, n = 0; i < sideEdges.Count() && n < count; ++i) {
        const int edge = sideEdges[i];
        if (!edge) continue;
        ThinSideEdge* r = &records[n++];
        r->edge = edge;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edge, v)) return err;
        // The first vertex has precedence if both lie on the boundary; 0 means neither does, and
        // such a record cannot be extended along its edge later.
        r->boundaryVertex = boundaryVertices.Contains(v[0]) ? v[0] : boundaryVertices.Contains(v[1]) ? v[1] : 0;
        GM_vector_t ends[2];
        if (int err = ReadEdgeGeometry(r, ends)) return err;
        if (IsRecomputedClass(r->curveClass)) {
            // Two points go into the recomputation: the boundary point chooses the nearest of
            // several intersection curves, and the edge's first end is where the directions are
            // compared. Without a boundary vertex the first end serves for both.
            tagGPosition boundaryPoint = ToPosition(ends[0]);
            if (r->boundaryVertex) pf::VertexPosition(r->boundaryVertex, &boundaryPoint);
            if (int err = RecomputeSideEdgeCurve(r, ToPosition(ends[0]), boundaryPoint, force)) return err;
        }
    }
    return GM_ERR_OK;
}

bool JMIsFreeFormSurface(int surface) {
    int cls = 0;
    if (pf::AskClass(surface, &cls)) return false;
    if (cls == GM_CLASS_bsurf || cls == GM_CLASS_blendsf || cls == GM_CLASS_offset) return true;
    // A spun surface is as free as the curve that is turned: it counts when its profile is a
    // B-curve and does not count for other profiles. The profile's class must be read before the
    // profile is deleted. A surface whose class or profile cannot be asked counts as not
    // free-form.
    if (cls != GM_CLASS_spun) return false;
    int profile = 0;
    if (pf::SpunAskProfile(surface, &profile)) return false;
    int profileClass = 0;
    pf::AskClass(profile, &profileClass);
    pf::DeleteIfAlive(profile);
    return profileClass == GM_CLASS_bcurve;
}

int JMDetachEdgeCurves(int edge) { return pf::EdgeDetachCurves({edge}); }

int JMReverseEdgeCurve(int edge) {
    int curve = 0;
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskOrientedCurve(edge, &curve, &sense)) return err;
    if (!curve) return kThinStatusNoEdgeCurve;
    int reversed = 0;
    // The reversed curve is made while the old one is still attached, so a failure here leaves the
    // edge as it was. Once the old curve is off, the new one can take its place.
    if (int err = pf::CurveMakeReversed(curve, &reversed)) return err;
    if (int err = JMDetachEdgeCurves(edge)) {
        pf::DeleteIfAlive(reversed);
        return err;
    }
    return pf::EdgeAttachCurves({edge}, {reversed});
}

// Attaches all curves in a single call, curves[i] to edges[i], and then checks edge by edge that
// the curve runs the way the edge does. The curve on an edge may therefore differ afterwards from
// the one passed in, and callers that go on using it must ask the edge again.
int JMAttachEdgeCurves(const int* edges, const int* curves, int count) {
    if (count <= 0) return GM_ERR_OK;
    if (int err = pf::EdgeAttachCurves(std::vector<int>(edges, edges + count), std::vector<int>(curves, curves + count)))
        return err;
    for (int i = 0; i < count; ++i) {
        for (int round = 0; round < kAttachChecks; ++round) {
            std::vector<int> states;
            if (int err = pf::EdgeCheck(edges[i], states)) return err;
            const bool against = std::find(states.begin(), states.end(), GM_EDGE_state_reversed) != states.end();
            bool backwards = false;
            // An edge without complaints can still have its interval the wrong way round, such as
            // from 5 to 2; that is treated like the reversed state.
            if (states.empty()) {
                GM_interval_t interval{};
                backwards = pf::EdgeFindInterval(edges[i], &interval) == GM_ERR_OK &&
                            interval.value[0] > interval.value[1];
            }
            if (against || backwards) {
                if (int err = JMReverseEdgeCurve(edges[i])) return err;
                // The reversal is checked again in the next round. The rounds are limited so that
                // an edge that keeps asking for a reversal cannot hold the loop forever; other
                // states do not make the function fail.
                continue;
            }
            if (states.empty()) break;
        }
    }
    return GM_ERR_OK;
}

// Works on the free-form surfaces only. The box starts as the face's own, grows toward the caps
// along the face's side edges, and is then given to the kernel as the region the surface has to
// cover. *extended is set but never cleared here, so the caller has to start it at false.
int JMExtendThinFaceSurfaces(const TAG_LIST& boundaryFaces, int count, ThinSideEdge* records,
                             const TAG_LIST& capFaces, bool* extended) {
    int status = GM_ERR_OK;
    for (int f = 0; f < boundaryFaces.Count(); ++f) {
        const int face = boundaryFaces[f];
        if (!face) continue;
        int surface = 0;
        bool same = true;
        if (int err = pf::FaceAskOrientedSurface(face, &surface, &same)) return err;
        if (!JMIsFreeFormSurface(surface)) continue;
        tagGPosition low{}, high{};
        if (int err = pf::TopolFindBox(face, &low, &high)) return err;
        double box[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
        int onFace = 0, widened = 0;
        for (int i = 0; i < count; ++i) {
            if (!JMFinOfEdgeOnFace(records[i].edge, face)) continue;
            ++onFace;
            tagGVector direction{};
            tagGPosition start{};
            double distance = 0;
            if (JMExtendBoxAlongSideEdge(records[i], &direction, capFaces, &distance, &start)) continue;
            double d[3] = {direction.x, direction.y, direction.z};
            tb::frame::UnitizeVector(d);
            const double reach = kExtendReach * distance;
            // The target point is written as a box of no size, low corner equal to high corner, so
            // it can be united with the face's box. With start z = 10, direction (0, 0, 1) and
            // distance 2 the reach is 6 and the box is raised to z = 16.
            const double p[6] = {start.x + d[0] * reach, start.y + d[1] * reach, start.z + d[2] * reach,
                                 start.x + d[0] * reach, start.y + d[1] * reach, start.z + d[2] * reach};
            tb::frame::BoxUnion(box, p, box);
            ++widened;
        }
        // Side edges that all fail to find a cap leave the surface alone. Sampling the boundary
        // edges is only for faces that have no side edge at all.
        if (onFace > 0 && widened == 0) continue;
        if (onFace == 0)
            if (int err = JMExtendBoxByFaceEdges(face, capFaces, box)) return err;
        int outcome = 0;
        const int err = pf::SurfExtendToBox(surface, box, &outcome);
        if (!err) {
            if (outcome == GM_SURF_extend_done_c || outcome == GM_SURF_extend_partial_c) *extended = true;
            status = GM_ERR_OK;
        } else {
            // A surface that needed no extension, or already has it, is reported as an error by
            // the kernel but is a success here.
            const int kind = pf::ErrorAskLastKind();
            status = (kind == GM_ERROR_kind_nothing_to_do || kind == GM_ERROR_kind_already_done) ? GM_ERR_OK : err;
        }
    }
    return status;
}

// Leaves any box alone and gives what the caller needs to widen one: where the side edge leaves
// the sheet, in which direction, and how far the cap is. Direction and start may already be
// written when an error is returned, so they count only on success.
int JMExtendBoxAlongSideEdge(const ThinSideEdge& record, tagGVector* direction, const TAG_LIST& capFaces,
                             double* distance, tagGPosition* start) {
    if (!record.boundaryVertex) return kThinStatusMalformed;
    if (int err = JMOutwardTangentAtVertex(direction, record.edge, record.boundaryVertex)) return err;
    if (int err = pf::VertexPosition(record.boundaryVertex, start)) return err;
    // With a known hit the distance is the length of the curve from the edge's inner end to the
    // hit, thus including the edge itself. Without one it is measured on a straight ray from the
    // boundary vertex.
    if (!record.hits.empty()) {
        double interval[2];
        if (int err = JMSideEdgeHitInterval(record, interval)) return err;
        return pf::CurveFindLength(record.curve, interval[0], interval[1], distance);
    }
    double d = 0;
    if (int err = JMRayDistanceToFaces(*start, *direction, capFaces, &d)) return err;
    // The ray search reports a distance of 0 when no face is met, which here becomes an error so
    // that the caller does not count the edge as widening.
    if (!(d > 0)) return kThinStatusNoHit;
    *distance = d;
    return GM_ERR_OK;
}

// Widens the box for a face without side edges by shooting rays from its boundary edges, within
// the face's tangent plane, toward the caps. Edges and samples that cannot be evaluated are
// skipped; the others still count.
int JMExtendBoxByFaceEdges(int face, const TAG_LIST& capFaces, double box[6]) {
    std::vector<int> edges;
    if (int err = pf::FaceAskEdges(face, edges)) return err;
    for (int edge : edges) {
        if (!JMIsThinBoundaryEdge(edge)) continue;
        const int fin = JMFinOfEdgeOnFace(edge, face);
        if (!fin) continue;
        int curve = 0;
        GM_interval_t iv{};
        bool positive = true;
        GM_EDGE_type_t type{};
        if (pf::FinAskCurve(fin, &curve) || !curve || pf::FinFindInterval(fin, &iv) ||
            pf::FinIsPositive(fin, &positive) || pf::EdgeAskType(edge, &type))
            continue;
        const double t0 = iv.value[0], span = iv.value[1] - iv.value[0];
        // An open edge is sampled at both ends and its middle. On a closed one the end would
        // repeat the start, so points about a third apart are used. For t0 = 0 and span = 6 this
        // gives 0, 6 and 3 against 0, 1.98 and 3.96.
        const double samples[3] = {t0, type.vertex_type == GM_EDGE_open ? t0 + span : t0 + 0.33 * span,
                                   type.vertex_type == GM_EDGE_open ? t0 + 0.5 * span : t0 + 0.66 * span};
        for (double t : samples) {
            tagGPosition point{};
            tagGVector derivative{};
            if (pf::CurveEvalDerivative(curve, t, &point, &derivative)) continue;
            double tangent[3] = {derivative.x, derivative.y, derivative.z};
            tb::frame::UnitizeVector(tangent);
            // The cross product below needs the direction of the fin, not of the curve, or it
            // would point into the face for a negative fin.
            if (!positive)
                for (double& c : tangent) c = -c;
            double normal[3] = {0, 0, 0};
            const double at[3] = {point.x, point.y, point.z};
            if (JMFaceNormal(face, at, normal)) continue;
            // Tangent times normal, which points away from a face lying to the left of its fin.
            // With tangent (1, 0, 0) and normal (0, 0, 1) it gives (0, -1, 0), while the face lies
            // toward +y.
            double d[3] = {tangent[1] * normal[2] - tangent[2] * normal[1],
                           tangent[2] * normal[0] - tangent[0] * normal[2],
                           tangent[0] * normal[1] - tangent[1] * normal[0]};
            tb::frame::UnitizeVector(d);
            double distance = 0;
            // When the ray meets no cap the call succeeds with distance 0, the reach is 0, and
            // only the sample point itself is united with the box.
            if (JMRayDistanceToFaces(point, tagGVector{d[0], d[1], d[2]}, capFaces, &distance)) continue;
            const double reach = kExtendReach * distance;
            const double p[6] = {point.x + d[0] * reach, point.y + d[1] * reach, point.z + d[2] * reach,
                                 point.x + d[0] * reach, point.y + d[1] * reach, point.z + d[2] * reach};
            double grown[6];
            // The union goes to a separate array and is copied back only on success, so a failed
            // union cannot spoil what the earlier samples have gathered.
            if (tb::frame::BoxUnion(box, p, grown) == 0) std::copy(grown, grown + 6, box);
        }
    }
    return GM_ERR_OK;
}

int JMRayDistanceToFaces(const tagGPosition& point, const tagGVector& direction, const TAG_LIST& faces,
                         double* distance) {
    double d[3] = {direction.x, direction.y, direction.z};
    tb::frame::UnitizeVector(d);
    int line = 0;
    if (int err = pf::LineCreate(point, tagGUnitVector{d[0], d[1], d[2]}, &line)) return err;
    pf::TempEntity lineOwner(line);
    GM_interval_t interval{};
    if (int err = pf::CurveAskInterval(line, &interval)) return err;
    double at = 0;
    if (int err = pf::CurveParameterOf(line, point, &at)) return err;
    // Values within 1e-8 of 0 are set to 0 for the start and for the hits alike. Otherwise a hit
    // at the point itself that comes out as -1e-9 would be lost as lying behind it.
    if (std::fabs(at) < kZeroParameter) at = 0;
    double best = kFar;
    bool found = false;
    for (int i = 0; i < faces.Count(); ++i) {
        if (!faces[i]) continue;
        std::vector<GM_intersection_t> hits;
        if (int err = pf::FaceIntersectCurve(faces[i], line, interval, hits)) return err;
        bool have = false;
        double candidate = 0;
        for (const GM_intersection_t& h : hits) {
            double t = h.parameter[0];
            if (std::fabs(t) < kZeroParameter) t = 0;
            // The line runs both ways, so hits behind the point are left out here. With at = 0 and
            // hits at -4 and 7, only 7 can become the candidate.
            if (t >= at) {
                candidate = t;
                have = true;
            }
        }
        if (!have) continue;
        double length = 0;
        if (int err = pf::CurveFindLength(line, at, candidate, &length)) return err;
        found = true;
        // Across the faces the shortest length wins; faces without a hit ahead do not take part.
        best = std::min(best, length);
    }
    *distance = found ? best : 0.0;
    return GM_ERR_OK;
}

int JMOutwardTangentAtVertex(tagGVector* direction, int edge, int vertex) {
    tagGUnitVector t{};
    if (pf::EdgeTangentAtVertex(edge, vertex, &t)) return kThinStatusMalformed;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    // The tangent follows the edge from its first to its second vertex, so at the first vertex it
    // is turned round to leave the edge: (1, 0, 0) becomes (-1, 0, 0) there and stays as it is at
    // the second.
    const double s = vertex == v[0] ? -1.0 : 1.0;
    *direction = tagGVector{s * t.x, s * t.y, s * t.z};
    return GM_ERR_OK;
}

// Intersects the caps with the whole curve rather than with the edge, since a cap may lie beyond
// the edge's end. Hits in both directions are therefore collected, and JMKeepNearestCapHit has to
// pick one afterwards. Hits are added to those already in the record, so a second call would list
// them twice.
int JMFindSideEdgeCapHits(int count, ThinSideEdge* records, const TAG_LIST& capFaces) {
    for (int i = 0; i < count; ++i) {
        ThinSideEdge& r = records[i];
        GM_interval_t interval{};
        if (int err = pf::CurveAskInterval(r.curve, &interval)) return err;
        for (int k = 0; k < capFaces.Count(); ++k) {
            if (!capFaces[k]) continue;
            std::vector<GM_intersection_t> hits;
            if (int err = pf::FaceIntersectCurve(capFaces[k], r.curve, interval, hits)) return err;
            for (const GM_intersection_t& h : hits)
                r.hits.push_back(CapHit{r.edge,
                                        capFaces[k],
                                        {h.vector.coord[0], h.vector.coord[1], h.vector.coord[2]},
                                        {h.uv.param[0], h.uv.param[1]},
                                        h.parameter[0],
                                        h.type,
                                        1});
        }
    }
    return GM_ERR_OK;
}

int JMKeepNearestCapHit(int count, ThinSideEdge* records, const TAG_LIST& boundaryVertices) {
    for (int i = 0; i < count; ++i) {
        ThinSideEdge& r = records[i];
        if (r.hits.empty()) continue;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(r.edge, v)) return err;
        const bool boundarySecond = !boundaryVertices.Contains(v[0]);
        // measured from the other end, through the boundary end, onwards
        const bool forward = (r.sense != 0) == boundarySecond;
        // The parameter of the inner end. Measuring from there and not from the boundary also lets
        // a cap that cuts the side edge itself count as a hit.
        const double d = forward ? r.interval[0] : r.interval[1];
        double period = 0;
        const bool periodic = IsPeriodicCurve(r.curve, &period);
        int best = -1;
        double bestDistance = kFar;
        for (size_t k = 0; k < r.hits.size(); ++k) {
            double distance = forward ? r.hits[k].parameter - d : d - r.hits[k].parameter;
            // On a closed curve a hit behind the start is reached by going on round. From 5 with a
            // period of 6.28, a hit at 0.5 is at -4.5 + 6.28 = 1.78.
            if (periodic && distance < 0) distance += period;
            // Distances are differences of parameters, not lengths. From 0, hits at 12, 30 and -3
            // leave 12. A hit exactly at the inner end has distance 0 and is not taken.
            if (distance > 0 && distance < bestDistance) {
                bestDistance = distance;
                best = (int)k;
            }
        }
        if (best < 0) {
            // An empty list is the sign for a side edge that misses the caps; JMTraceSideEdgeWire
            // turns it into an error.
            r.hits.clear();
        } else {
            // The hit is copied out first because assign must not be given a reference to an
            // element of the vector it overwrites.
            const CapHit keep = r.hits[best];
            r.hits.assign(1, keep);
        }
    }
    return GM_ERR_OK;
}

// Gives the part of the curve from the side edge's inner end to its hit, in parameters of
// record.curve. Only the first hit is read, so JMKeepNearestCapHit must have run if there can be
// several.
int JMSideEdgeHitInterval(const ThinSideEdge& record, double interval[2]) {
    if (record.hits.empty()) return kThinStatusMalformed;
    bool second = false;
    if (int err = BoundaryIsSecond(record, &second)) return err;
    const double hit = record.hits.front().parameter;
    const double start = record.interval[0], end = record.interval[1];
    const bool sense = record.sense != 0;
    // The boundary end is the one replaced by the hit. For the interval 0 to 10 with the senses
    // agreeing, a hit at 12 on the second end gives 0 to 12; with the boundary at the first end a
    // hit at -3 gives -3 to 10.
    if (second == sense) {
        interval[0] = start;
        interval[1] = hit;
    } else {
        interval[0] = hit;
        interval[1] = end;
    }
    double period = 0;
    // On a closed curve the part may pass the seam: 5 to 0.5 with a period of 6.28 becomes 5 to
    // 6.78, which rises as an interval must.
    if (interval[0] > interval[1] && IsPeriodicCurve(record.curve, &period)) interval[1] += period;
    return GM_ERR_OK;
}
