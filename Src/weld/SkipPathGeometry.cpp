// Skip paths: the wire of a path and its order, points along it, the cuts
// across the bead and the removal of the pieces between cuts.
//
// Every distance along a path is measured from the start of its first
// ordered edge in path direction. A cut at a distance imprints the bead's
// cross-section there (the plane through the point square to the path,
// limited to the loop of section curves through the point) on the bead's
// faces. The faces fenced by the cut edges fall into pieces; the piece
// holding a seed point and every second piece beyond it across the cuts
// are closed into solids and subtracted from the bead in one boolean.
#include <gmkernel/gm.h>
#include <gmkernel/gm_solid_faces.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformVent.h"
#include "weld/SkipPath.h"
#include "weld/SkipPathModel.h"

namespace weld {

namespace {

// Kernel positions that lie closer than this are one point.
constexpr double kPointMatch = 1e-7;
// Section curves join where their ends lie closer than this.
constexpr double kSectionJoin = 1e-6;
// The same 3 that the header promises to callers for "none" and "edges run out"; other nonzero
// results of these functions are kernel statuses.
constexpr int kNotFound = 3;


bool Near(const tagGPosition& a, const tagGPosition& b, double tol = kPointMatch) { return McDistance(a, b) <= tol; }

// Takes the x axis, or the y axis when the tangent lies close to x, and removes its part along the
// tangent. For t = (0.6, 0.8, 0), d is 0.6 and the rest (0.64, -0.48, 0) becomes (0.8, -0.6, 0).
// Switching axes at 0.9 keeps that rest well away from zero length.
tagGUnitVector Perpendicular(const tagGUnitVector& t) {
    // any direction square to the tangent
    const tagGVector a = std::fabs(t.x) < 0.9 ? tagGVector{1, 0, 0} : tagGVector{0, 1, 0};
    const double d = a.x * t.x + a.y * t.y + a.z * t.z;
    return McMakeUnitVector(a.x - d * t.x, a.y - d * t.y, a.z - d * t.z);
}

}  // namespace

// A quick filter on the face's box: false means the face cannot meet the plane, true only that it
// might.
bool FaceBoxCrossesPlane(int face, const tagGPosition& p, const tagGUnitVector& n, double margin) {
    tagGPosition lo{}, hi{};
    if (pf::TopolFindBox(face, &lo, &hi) != 0) return true;  // unknown: look at it
    double least = HUGE_VAL, most = -HUGE_VAL;
    // The three bits of c choose low or high for x, y and z, so c = 5 is the corner (hi.x, lo.y,
    // hi.z). The signed distances of all eight corners give the range the box covers across the
    // plane.
    for (int c = 0; c < 8; ++c) {
        const double x = (c & 1) ? hi.x : lo.x, y = (c & 2) ? hi.y : lo.y, z = (c & 4) ? hi.z : lo.z;
        const double d = (x - p.x) * n.x + (y - p.y) * n.y + (z - p.z) * n.z;
        least = std::min(least, d);
        most = std::max(most, d);
    }
    // The plane is reached when the range, widened by the margin, contains 0. A box from 2 to 5 is
    // out; one from -1 to 5 is in.
    return least <= margin && most >= -margin;
}

// A failed box query is kept as known = false, which makes Holds accept every point instead of
// ruling the face out.
FaceBox FindFaceBox(int face) {
    FaceBox box;
    box.known = pf::TopolFindBox(face, &box.lo, &box.hi) == 0;
    return box;
}

// Holding the point in the box does not put it on the face; only a false answer is conclusive.
bool FaceBox::Holds(const tagGPosition& p, double margin) const {
    if (!known) return true;
    return p.x >= lo.x - margin && p.x <= hi.x + margin && p.y >= lo.y - margin && p.y <= hi.y + margin &&
           p.z >= lo.z - margin && p.z <= hi.z + margin;
}

bool FaceBoxHolds(int face, const tagGPosition& p, double margin) { return FindFaceBox(face).Holds(p, margin); }

// ---- the path model ------------------------------------------------------------------

HRESULT BuildPathModel(const SkipPathRecord& record, PathModel& model) {
    model.pieces.clear();
    model.closed = record.closed != 0;
    for (int i = 0; i < record.orderedEdges.Count(); ++i) {
        PathPiece p;
        p.edge = record.orderedEdges[i];
        bool sense = true;
        if (pf::EdgeAskGeometry(p.edge, &p.curve, &p.interval, &sense) != 0 || !p.curve) return E_FAIL;
        double len = 0.0;
        // A piece without usable length is refused, because distances are turned into positions by
        // walking piece lengths.
        if (pf::CurveFindLength(p.curve, p.interval.value[0], p.interval.value[1], &len) != 0 || !std::isfinite(len) ||
            len <= kSkipTolerance)
            return E_FAIL;
        p.length = len;
        tagGPosition low{}, high{};
        if (pf::CurveEval(p.curve, p.interval.value[0], &low) != 0 ||
            pf::CurveEval(p.curve, p.interval.value[1], &high) != 0)
            return E_FAIL;
        // The first piece follows its edge's sense, which the wire preparation has already set to
        // the path direction. Each later piece runs from whichever end lies nearer to where the
        // previous one stopped, so a curve whose high end touches that point is walked backward.
        if (i == 0) {
            p.along = sense;
        } else {
            const tagGPosition& prev = model.pieces.back().to;
            p.along = McDistance(low, prev) <= McDistance(high, prev);
        }
        p.from = p.along ? low : high;
        p.to = p.along ? high : low;
        model.pieces.push_back(p);
    }
    return model.pieces.empty() ? E_FAIL : S_OK;
}

double PathModel::Length() const {
    double l = 0.0;
    for (const PathPiece& p : pieces) l += p.length;
    return l;
}

// Turns a distance along the whole path into a piece, a curve parameter, a point and a tangent in
// path direction. Outputs passed as null are skipped.
HRESULT PathModel::Locate(double distance, int* index, double* parameter, tagGPosition* point,
                          tagGUnitVector* tangent) const {
    if (pieces.empty() || !std::isfinite(distance)) return E_FAIL;
    const double total = Length();
    // A closed path wraps round: with a total of 100, -10 becomes 90 and 100 becomes 0. The far
    // end of a closed path is therefore found on the first piece, which callers wanting the last
    // piece must allow for.
    if (closed) {
        distance = std::fmod(distance, total);
        if (distance < 0) distance += total;
    }
    if (distance < -kSkipTolerance || distance > total + kSkipTolerance) return E_FAIL;
    int i = 0;
    double local = distance;
    // A distance that falls on a joint stays on the earlier piece. With pieces of 40 and 60, 40
    // gives index 0 with local 40, and 70 gives index 1 with local 30. The loop stops at the last
    // piece, and the clamp below takes up an overshoot within the tolerance.
    while (i + 1 < static_cast<int>(pieces.size()) && local > pieces[i].length) {
        local -= pieces[i].length;
        ++i;
    }
    const PathPiece& p = pieces[i];
    local = std::clamp(local, 0.0, p.length);
    double t = 0.0;
    if (pf::CurveParameterAtDistance(p.curve, p.interval, local, p.along, &t) != 0) return E_FAIL;
    tagGPosition at{};
    tagGVector d{};
    if (pf::CurveEvalWithTangent(p.curve, t, &at, &d) != 0) return E_FAIL;
    if (index) *index = i;
    if (parameter) *parameter = t;
    if (point) *point = at;
    // The curve's tangent points along its parameter, so it is turned round for a piece walked
    // backward. The finite test catches a tangent that could not be made a unit vector, which
    // would otherwise spoil the cutting plane.
    if (tangent) {
        *tangent = p.along ? McMakeUnitVector(d.x, d.y, d.z) : McMakeUnitVector(-d.x, -d.y, -d.z);
        if (!(std::isfinite(tangent->x) && std::isfinite(tangent->y) && std::isfinite(tangent->z))) return E_FAIL;
    }
    return S_OK;
}

// The inverse of Locate for a point on a known edge. With pieces of 40 and 60, a point 25 into the
// second piece in path direction gives 65. An edge that is not in the model fails.
HRESULT PathModel::DistanceOf(int edge, const tagGPosition& point, double* distance) const {
    double before = 0.0;
    for (const PathPiece& p : pieces) {
        if (p.edge == edge) {
            double t = 0.0, len = 0.0;
            if (pf::CurveParameterOf(p.curve, point, &t) != 0) return E_FAIL;
            // A parameter outside the edge's interval is pulled to its nearer end, so the result
            // never leaves this piece's stretch of the path.
            t = std::clamp(t, p.interval.value[0], p.interval.value[1]);
            // The part already walked lies below t on a forward piece and above t on a backward
            // one. When it is shorter than the tolerance no length is asked for and len stays 0.
            const double a = p.along ? p.interval.value[0] : t, b = p.along ? t : p.interval.value[1];
            if (b - a > kSkipTolerance && pf::CurveFindLength(p.curve, a, b, &len) != 0) return E_FAIL;
            *distance = before + len;
            return S_OK;
        }
        before += p.length;
    }
    return E_FAIL;
}

// ---- preparing the path ------------------------------------------------------------------

namespace {

// The wire has vertices of its own, so one given on the bead can be matched only by position.
// Returns 0 when none lies within kPointMatch.
int WireVertexAt(int wire, const tagGPosition& at) {
    std::vector<int> vertices;
    pf::BodyAskVertices(wire, vertices);
    for (int v : vertices) {
        tagGPosition p{};
        if (pf::VertexPosition(v, &p) == 0 && Near(p, at)) return v;
    }
    return 0;
}

// Matches a bead edge to its copy in the wire by midpoint, which does not depend on the direction
// of either edge. Returns 0 when the midpoint is not to be had or nothing matches.
int WireEdgeLike(int wire, int edge) {
    double mid[3];
    if (pf::EdgeMidPoint(edge, mid) != 0) return 0;
    const tagGPosition m{mid[0], mid[1], mid[2]};
    std::vector<int> edges;
    pf::BodyAskEdges(wire, edges);
    for (int e : edges) {
        double w[3];
        if (pf::EdgeMidPoint(e, w) == 0 && Near(m, tagGPosition{w[0], w[1], w[2]})) return e;
    }
    return 0;
}

// The point the edge starts at in its own direction.
HRESULT EdgeStartPoint(int edge, tagGPosition* at) {
    int curve = 0;
    GM_interval_t iv{};
    bool sense = true;
    if (pf::EdgeAskGeometry(edge, &curve, &iv, &sense) != 0 || !curve) return E_FAIL;
    return pf::CurveEval(curve, sense ? iv.value[0] : iv.value[1], at) == 0 ? S_OK : E_FAIL;
}

}  // namespace

// Works in three steps: make the wire, settle the start edge and its direction, then walk the
// vertices to order the rest. The path model later trusts this order and the first edge's
// direction.
HRESULT JMPrepareSkipPathWire(IUnknown* /*orienting*/, SkipPathRecord* record) {
    if (!record || record->pathEdges.Count() == 0) return E_FAIL;
    std::vector<int> edges(record->pathEdges.Data(), record->pathEdges.Data() + record->pathEdges.Count());
    GM_EDGE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.allow_disjoint = 0;
    options.allow_general = 1;
    options.option3 = 0;
    options.tolerance = 1e-5;
    int wire = 0;
    if (pf::EdgeMakeWireBody(edges, options, &wire) != 0 || !wire) return E_FAIL;
    // The old wire goes only once the new one exists, so a failed creation leaves the record as it
    // was.
    if (record->pathWire) pf::DeleteIfAlive(record->pathWire);
    record->pathWire = wire;
    // Cleared before the next return, so that a later failure leaves no tags of the deleted wire
    // behind.
    record->orderedEdges.Destroy();
    record->wireStartVertex = 0;
    record->wireStartEdge = 0;

    std::vector<int> wireEdges;
    if (pf::BodyAskEdges(wire, wireEdges) != 0 || wireEdges.empty()) return E_FAIL;
    if (record->startVertex) {
        tagGPosition at{};
        if (pf::VertexPosition(record->startVertex, &at) != 0) return E_FAIL;
        record->wireStartVertex = WireVertexAt(wire, at);
        if (!record->wireStartVertex) return E_FAIL;  // not an end of the path
    }
    // A miss leaves 0 and falls through to the choice by start vertex or single edge.
    if (record->orientingEdge) record->wireStartEdge = WireEdgeLike(wire, record->orientingEdge);
    if (!record->wireStartEdge) {
        if (record->wireStartVertex) {
            std::vector<int> at;
            pf::VertexAskEdges(record->wireStartVertex, at);
            // A vertex at an end of the path has one edge; one inside it has two and would leave
            // the direction open.
            if (at.size() != 1) return E_FAIL;
            record->wireStartEdge = at[0];
        } else if (wireEdges.size() == 1) {
            record->wireStartEdge = wireEdges[0];  // one edge: no choice to make
        } else {
            return E_FAIL;  // several edges need a start vertex at an end or an orienting edge
        }
    }
    const int start = record->wireStartEdge;

    // Whether the start edge keeps its direction.
    bool keep = true;
    // Both stay 0 for an edge without vertices, such as a full ring. That selects the tangent
    // comparison below and ends the ordering walk after the start edge.
    int ends[2] = {0, 0};
    pf::EdgeAskVertices(start, ends);
    if (record->orientingEdge) {
        // the orienting geometry starts where the orienting edge starts
        tagGPosition from{};
        if (FAILED(EdgeStartPoint(record->orientingEdge, &from))) return E_FAIL;
        bool same = false;
        if (ends[0] && ends[1]) {
            tagGPosition first{};
            if (FAILED(EdgeStartPoint(start, &first))) return E_FAIL;
            same = McPositionEquals(first, from) || Near(first, from);
        } else {
            // Without vertices the start points say nothing about direction, so the two tangents
            // are compared at the same point; a positive dot product means they run the same way.
            double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
            const double p[3] = {from.x, from.y, from.z};
            if (JMEdgeTangent(record->orientingEdge, p, t1) != 0 || JMEdgeTangent(start, p, t2) != 0) return E_FAIL;
            const tagGUnitVector a = McMakeUnitVector(t1[0], t1[1], t1[2]);
            const tagGUnitVector b = McMakeUnitVector(t2[0], t2[1], t2[2]);
            same = a.x * b.x + a.y * b.y + a.z * b.z > kSkipTolerance;
        }
        // With side 2 the start edge ends up running with the orienting edge, with another side
        // against it. An edge that already runs the same way is kept for side 2 and reversed for
        // side 44; an opposite one is reversed for side 2 and kept for 44.
        keep = same == (record->side == kSkipSideKeep);
    } else if (record->wireStartVertex) {
        // The path must leave the start vertex, so the start edge has to begin there.
        keep = ends[0] == record->wireStartVertex;
    }
    // The vertices are asked again after reversing, because the walk takes ends[1] as the way out.
    if (!keep) {
        if (pf::EdgeReverse(start) != 0) return E_FAIL;
        pf::EdgeAskVertices(start, ends);
    }

    // The edges in path direction: from the start edge on across the
    // vertices it leaves by.
    record->orderedEdges.Add(start);
    int current = start, exit = ends[1];
    // The count bound also stops the walk on a closed path, where the exit comes back to the start
    // vertex.
    while (exit && static_cast<int>(wireEdges.size()) > record->orderedEdges.Count()) {
        std::vector<int> at;
        pf::VertexAskEdges(exit, at);
        int next = 0;
        for (int e : at)
            if (e != current && !record->orderedEdges.Contains(e)) next = e;
        if (!next) break;
        int v[2] = {0, 0};
        pf::EdgeAskVertices(next, v);
        record->orderedEdges.Add(next);
        // Only the first edge is reversed. Later ones may run either way, so the exit is whichever
        // end was not entered by; the path model settles their direction from positions.
        exit = v[0] == exit ? v[1] : v[0];
        current = next;
    }
    if (record->orderedEdges.Count() != static_cast<int>(wireEdges.size())) return E_FAIL;  // branched or apart
    return S_OK;
}

// ---- points along a path ------------------------------------------------------------------

HRESULT JMEdgePointAtDistance(int edge, double distance, bool fromStart, tagGPosition* point) {
    int curve = 0;
    GM_interval_t iv{};
    bool sense = true;
    if (!point || pf::EdgeAskGeometry(edge, &curve, &iv, &sense) != 0 || !curve) return E_FAIL;
    double t = 0.0;
    // The measure starts at the curve's low parameter when fromStart and sense agree, else at the
    // high one. On an edge running against its curve, 3 from the start is 3 from the high end.
    if (pf::CurveParameterAtDistance(curve, iv, distance, fromStart == sense, &t) != 0) return E_FAIL;
    return pf::CurveEval(curve, t, point) == 0 ? S_OK : E_FAIL;
}

// The edges first to last, as indexes into the ordered edges, form a window of path distances.
// With pieces of 40 and 60 and only index 1 chosen, the window is 40 to 100: forward 25 gives 65,
// backward 25 gives 75, and 70 leaves it either way and returns 3.
int JMSkipPathPointAtDistance(const SkipPathRecord* record, bool fromPoint, int first, int last,
                              const tagGPosition& point, double distance, bool forward, tagGPosition* out) {
    PathModel model;
    if (!record || !out || FAILED(BuildPathModel(*record, model))) return kNotFound;
    const int n = static_cast<int>(model.pieces.size());
    if (first < 0 || last >= n || first > last) return kNotFound;
    double before = 0.0;
    for (int i = 0; i < first; ++i) before += model.pieces[i].length;
    double start = before;
    // The given point replaces the window's start. Going backward it is only the lower limit,
    // since the distance is then taken from the window's end.
    if (fromPoint && FAILED(model.DistanceOf(model.pieces[first].edge, point, &start))) return kNotFound;
    double end = before;
    for (int i = first; i <= last; ++i) end += model.pieces[i].length;
    // Beyond the edges walked there is no point: the safe answer is none.
    const double at = forward ? start + distance : end - distance;
    if (distance < -kSkipTolerance || at < start - kSkipTolerance || at > end + kSkipTolerance) return kNotFound;
    return SUCCEEDED(model.Locate(at, nullptr, nullptr, out, nullptr)) ? 0 : kNotFound;
}

// ---- cuts --------------------------------------------------------------------------------

HRESULT RefreshRegionFaces(SkipPathRecord* record) {
    // Imprints and booleans change the bead's faces, so the list goes out of date. The first entry
    // that is still an entity seeds a new collection of the connected faces.
    for (int i = 0; i < record->regionFaces.Count(); ++i) {
        const int f = record->regionFaces[i];
        if (pf::IsEntity(f)) {
            TAG_LIST faces;
            if (FAILED(JMGetAllConnectedRegionFaces(f, &faces))) return E_FAIL;
            // The list being looped over is replaced here, so the function has to return at once.
            record->regionFaces = std::move(faces);
            return S_OK;
        }
    }
    // every face went: start again from the bead's faces at a path edge
    return E_FAIL;
}

namespace {

// Failures set hr instead of returning, so that the section curves made so far are still deleted
// at the end. Found edges are appended to cutEdges, and the region faces are collected anew
// because the imprint splits them.
HRESULT ImprintSections(SkipPathRecord* record, const PathModel& model, const std::vector<double>& distances,
                        std::vector<int>& cutEdges) {
    // The section curves of the region faces in the plane through each
    // point square to the path, limited to the loop of them through the
    // point: the bead's cross-section there.
    struct Piece {
        int face;
        pf::BoundedCurve curve;
        tagGPosition a, b;
        bool taken = false;
    };
    struct Cut {
        tagGPosition p;
        tagGUnitVector t;
    };
    std::vector<Cut> cuts;
    // Parallel lists: entry i of curves, faceOf and intervals describes one section curve, and
    // owners[i] is the index of its cut. The imprint answers in the same order, so an entry must
    // go into all of them or none.
    std::vector<int> curves, owners, faceOf;
    std::vector<GM_interval_t> intervals;
    std::vector<pf::TempEntity> planes;
    HRESULT hr = S_OK;
    for (std::size_t k = 0; k < distances.size() && SUCCEEDED(hr); ++k) {
        Cut cut{};
        if (FAILED(model.Locate(distances[k], nullptr, nullptr, &cut.p, &cut.t))) {
            hr = E_FAIL;
            break;
        }
        int plane = 0;
        if (pf::PlaneCreate(cut.p, cut.t, Perpendicular(cut.t), &plane) != 0 || !plane) {
            hr = E_FAIL;
            break;
        }
        planes.emplace_back(plane);
        std::vector<Piece> all;
        for (int i = 0; i < record->regionFaces.Count() && SUCCEEDED(hr); ++i) {
            const int face = record->regionFaces[i];
            // only faces the plane reaches can hold a piece of the section
            if (!FaceBoxCrossesPlane(face, cut.p, cut.t, kSectionJoin)) continue;
            std::vector<pf::BoundedCurve> found;
            if (pf::FaceIntersectFaceOrSurface(face, plane, found) != 0) {
                hr = E_FAIL;
                break;
            }
            for (const pf::BoundedCurve& c : found) {
                Piece piece{face, c, {}, {}};
                if (pf::CurveEval(c.curve, c.bounds.value[0], &piece.a) != 0 ||
                    pf::CurveEval(c.curve, c.bounds.value[1], &piece.b) != 0)
                    hr = E_FAIL;
                // The piece is stored even when its ends could not be evaluated, because the loop
                // that frees unused curves goes through this list.
                all.push_back(piece);
            }
        }
        std::vector<tagGPosition> ends{cut.p};
        // Grows the section outward from the path point. A piece ending at the point is taken,
        // then one touching that piece's far end, until a pass adds nothing. A section elsewhere
        // in the same plane, as on a bend of the bead, shares no end and is left out.
        for (bool grew = true; grew && SUCCEEDED(hr);) {
            grew = false;
            for (Piece& piece : all) {
                if (piece.taken) continue;
                for (const tagGPosition& e : ends)
                    if (Near(piece.a, e, kSectionJoin) || Near(piece.b, e, kSectionJoin)) {
                        piece.taken = true;
                        ends.push_back(piece.a);
                        ends.push_back(piece.b);
                        grew = true;
                        // The break is required: the two additions may have moved the storage of
                        // ends, which the inner loop is running over.
                        break;
                    }
            }
        }
        int taken = 0;
        for (Piece& piece : all) {
            // Taken curves live on until the imprint has used them; the others are deleted now,
            // and after a failure so are all the pieces of this cut.
            if (piece.taken && SUCCEEDED(hr)) {
                ++taken;
                curves.push_back(piece.curve.curve);
                faceOf.push_back(piece.face);
                intervals.push_back(piece.curve.bounds);
                // The cut is added only after this loop, so the present size is the index it will
                // get.
                owners.push_back(static_cast<int>(cuts.size()));
            } else {
                pf::DeleteIfAlive(piece.curve.curve);
            }
        }
        if (taken == 0) hr = E_FAIL;  // no section through the point
        cuts.push_back(cut);
    }
    // Every curve on the face it came from, all in one split of the bead:
    // the sections lie apart, so each finds the faces it would find after
    // the cuts before it, and the work does not grow with what those cuts
    // left behind.
    std::vector<std::vector<int>> made;
    if (SUCCEEDED(hr) && !curves.empty() && pf::FacesImprintPieces(faceOf, curves, intervals, made) != 0) hr = E_FAIL;
    for (std::size_t i = 0; i < made.size() && SUCCEEDED(hr); ++i) {
        if (made[i].empty()) {
            hr = E_FAIL;  // a section that imprints nothing cuts nothing
            break;
        }
        // the edges the section left in its plane (not the pieces of the
        // edges it split)
        const Cut& cut = cuts[static_cast<std::size_t>(owners[i])];
        for (int e : made[i]) {
            double m[3];
            if (!pf::IsOfClass(e, GM_CLASS_edge) || pf::EdgeMidPoint(e, m) != 0) continue;
            // The signed distance of the edge's midpoint from the plane. An edge left by the
            // section has 0, while a 4 long remainder of a straight path edge split there has its
            // midpoint 2 away and is dropped.
            const double off = (m[0] - cut.p.x) * cut.t.x + (m[1] - cut.p.y) * cut.t.y + (m[2] - cut.p.z) * cut.t.z;
            if (std::fabs(off) <= kPointMatch) cutEdges.push_back(e);
        }
    }
    // Reached on success and failure alike; hr is looked at only afterwards.
    for (int c : curves)
        if (c) pf::DeleteIfAlive(c);
    if (FAILED(hr)) return hr;
    return RefreshRegionFaces(record);
}

}  // namespace

HRESULT ImprintSectionsAt(SkipPathRecord* record, const PathModel& model, const std::vector<double>& distances,
                          std::vector<int>& cutEdges) {
    return ImprintSections(record, model, distances, cutEdges);
}

// A point on an edge shared by two faces gives the one listed first. A kernel error ends the
// search at once, and the output is written only when a face is found.
int JMFindFaceContainingPoint(const std::vector<int>& faces, const tagGPosition& position, int* face) {
    for (int f : faces) {
        std::vector<int> topols;
        const int err = pf::FaceContainsVectors(f, {position}, topols);
        if (err != 0) return err;
        if (!topols.empty() && topols[0] != 0) {
            *face = f;
            return 0;
        }
    }
    return kNotFound;
}

int JMMakeSolidFromFaceSets(const std::vector<std::vector<int>>& sets, std::vector<int>& bodies) {
    std::vector<int> faces;
    for (const auto& s : sets) faces.insert(faces.end(), s.begin(), s.end());
    int local = 0;
    const int err = pf::FaceMakeSolidBodies(faces, GM_make_solid_heal_cap, true, bodies, &local);
    if (err != 0) return err;
    // Bodies that came with a bad local result are deleted and the list cleared, so on this
    // failure the caller has nothing to release.
    if (local != 0 || bodies.empty()) {
        pf::DeleteEntities(bodies);
        bodies.clear();
        return GM_ERR_general;
    }
    return 0;
}

// The cut edges fence the body's faces into sets, the sets are coloured alternately from the
// seed's one, and those of the seed's colour are closed into solids and subtracted together.
int JMSubtractSeededFaceSets(const std::vector<int>& cutEdges, int seedFace) {
    int body = 0;
    int err = pf::FaceAskBody(seedFace, &body);
    if (err != 0) return err;
    TAG_LIST regionFaces;
    if (FAILED(JMGetAllConnectedRegionFaces(seedFace, &regionFaces))) return GM_ERR_general;
    std::vector<int> include(regionFaces.Data(), regionFaces.Data() + regionFaces.Count());
    std::vector<int> fence;
    // Tags that no longer name an entity are left out of the fence.
    for (int e : cutEdges)
        if (pf::IsEntity(e)) fence.push_back(e);
    std::vector<std::vector<int>> sets;
    if ((err = pf::BodyFindFaceSets(body, fence, include, sets)) != 0) return err;
    std::map<int, int> setOf;
    for (std::size_t i = 0; i < sets.size(); ++i)
        for (int f : sets[i]) setOf[f] = static_cast<int>(i);
    // Tested before the lookups below, since the map's index operator would add a missing face as
    // set 0.
    if (!setOf.count(seedFace)) return GM_ERR_general;
    // Two-colour the pieces across the cut edges from the seed's piece.
    std::vector<std::vector<int>> next(sets.size());
    for (int e : fence) {
        std::vector<int> faces;
        pf::EdgeAskFaces(e, faces);
        // Only an edge between two faces of the sets links pieces. If both faces fall in the same
        // set, the cut does not part anything there and adds no link.
        if (faces.size() != 2 || !setOf.count(faces[0]) || !setOf.count(faces[1])) continue;
        const int a = setOf[faces[0]], b = setOf[faces[1]];
        if (a == b) continue;
        next[a].push_back(b);
        next[b].push_back(a);
    }
    // Sets the walk never reaches keep -1 and stay on the bead.
    std::vector<int> colour(sets.size(), -1);
    std::deque<int> queue{setOf[seedFace]};
    colour[queue.front()] = 0;
    while (!queue.empty()) {
        const int s = queue.front();
        queue.pop_front();
        // In a chain of pieces 0, 1, 2 with the seed in 0 the colours are 0, 1, 0, and both ends
        // are removed. In a ring of three, pieces 1 and 2 both get 1 but touch each other, so
        // there is no alternation and the cut is refused.
        for (int o : next[s]) {
            if (colour[o] < 0) {
                colour[o] = 1 - colour[s];
                queue.push_back(o);
            } else if (colour[o] == colour[s]) {
                return GM_ERR_general;  // the cuts do not part the pieces in turn
            }
        }
    }
    std::vector<std::vector<int>> removed;
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (colour[i] == 0) removed.push_back(sets[i]);
    std::vector<int> tools;
    if ((err = JMMakeSolidFromFaceSets(removed, tools)) != 0) return err;
    const GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, false, true,
                                                            false);
    err = pf::BodyBoolean2(body, static_cast<int>(tools.size()), tools.data(), options);
    // After a failed boolean the tool solids are still there and belong to this function, so they
    // are deleted before the error is returned.
    if (err != 0) pf::DeleteEntities(tools);
    return err;
}

// The seed distance must lie inside a piece to be removed, not on a cut. The model stays usable
// throughout because it is built on the path wire, not on the bead's edges.
HRESULT CutAndRemove(SkipPathRecord* record, const PathModel& model, const std::vector<double>& cuts,
                     double seedDistance) {
    std::vector<int> cutEdges;
    if (FAILED(ImprintSectionsAt(record, model, cuts, cutEdges))) return E_FAIL;
    pf::DebugCheckBodyUnused(record->beadBody, "ImprintedBody");
    tagGPosition seed{};
    if (FAILED(model.Locate(seedDistance, nullptr, nullptr, &seed, nullptr))) return E_FAIL;
    // Read only after the imprint, which has split the faces and refreshed the list; the seed must
    // be looked for among the new ones.
    std::vector<int> faces(record->regionFaces.Data(), record->regionFaces.Data() + record->regionFaces.Count());
    int face = 0;
    if (JMFindFaceContainingPoint(faces, seed, &face) != 0) return E_FAIL;
    if (JMSubtractSeededFaceSets(cutEdges, face) != 0) return E_FAIL;
    pf::DebugCheckBodyUnused(record->beadBody, "SkippedBody");
    // The removal takes faces away, so the list is renewed once more for the next cut on this
    // record.
    return RefreshRegionFaces(record);
}

// ---- offsets -------------------------------------------------------------------------------

HRESULT JMCutSkipPathOffsets(int stitchType, double startOffset, double endOffset, SkipPathRecord* record,
                             tagGPosition* startPosition, int* startEdge, tagGPosition* endPosition, int* endEdge) {
    PathModel model;
    if (!record || FAILED(BuildPathModel(*record, model))) return E_FAIL;
    const double length = model.Length();
    double from = 0.0, to = length;
    // With a length of 100 and offsets of 10 and 20, the stitched part runs from 10 to 80. Plain
    // gaps use the whole path, 0 to 100.
    if (stitchType != kStitchGaps) {
        from = startOffset;
        to = length - endOffset;
    }
    int i = 0, j = 0;
    if (FAILED(model.Locate(from, &i, nullptr, startPosition, nullptr))) return E_FAIL;
    // Locating the full length on a closed path would wrap to 0 and name the first edge. The end
    // is therefore set by hand to the start position on the last edge.
    if (model.closed && stitchType == kStitchGaps) {
        *endPosition = *startPosition;
        j = static_cast<int>(model.pieces.size()) - 1;
    } else if (FAILED(model.Locate(to, &j, nullptr, endPosition, nullptr))) {
        return E_FAIL;
    }
    *startEdge = model.pieces[i].edge;
    *endEdge = model.pieces[j].edge;
    if (stitchType == kStitchGaps) return S_OK;
    HRESULT hr = JMRemoveOffsetPieces(stitchType, startOffset, endOffset, record, *startEdge, *startPosition,
                                      *endEdge, *endPosition);
    // Shortened only once the pieces are gone, so a failed removal leaves the length unchanged.
    if (SUCCEEDED(hr)) record->remainingLength -= startOffset + endOffset;
    return hr;
}

HRESULT JMRemoveOffsetPieces(int /*stitchType*/, double startOffset, double endOffset, SkipPathRecord* record,
                             int /*startEdge*/, const tagGPosition& /*startPosition*/, int /*endEdge*/,
                             const tagGPosition& /*endPosition*/) {
    PathModel model;
    if (!record || FAILED(BuildPathModel(*record, model))) return E_FAIL;
    const double length = model.Length();
    const bool atStart = startOffset > kSkipTolerance, atEnd = endOffset > kSkipTolerance;
    // Nothing to remove: no cut (a closed path with no offsets stays whole).
    if (!atStart && !atEnd) return S_OK;
    std::vector<double> cuts;
    // One cut does not part a ring, so a closed path gets both cuts even when one offset is 0.
    // With length 100 and offsets 10 and 0 the cuts are at 10 and 100, which wraps to 0, and the
    // piece between them goes.
    if (atStart || model.closed) cuts.push_back(startOffset);
    if (atEnd || model.closed) cuts.push_back(length - endOffset);
    // The middle of an offset piece lies clear of the cuts. On an open path of 100 with offsets 10
    // and 20, the cuts at 10 and 80 leave three pieces; the seed at 5 takes the first, and the
    // alternation takes the last as well. On a closed path those offsets form one piece across the
    // start.
    const double seed = atStart ? 0.5 * startOffset : length - 0.5 * endOffset;
    return CutAndRemove(record, model, cuts, seed);
}

}  // namespace weld
