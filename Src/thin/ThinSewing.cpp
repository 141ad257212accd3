// Closing the thin body at its caps: the wires where the boundary faces'
// surfaces meet the cap faces, the cap sheets turned to face the thin body,
// the side edges' hits imprinted on those wires, and the offset sheet, the
// traced sheets and the cap regions inside the thin body sewn into one solid.
#include <entlist/taglist.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformIntersections.h"
#include "frame/Vectors.h"
#include "thin/ThinFeature.h"

namespace {

// For unit normals the length of the cross product is the sine of the angle between them, so this
// limit is an angle of about 1e-8 radians.
constexpr double kParallel = 1e-8;       // normals whose cross product is shorter are parallel
constexpr double kSewGap = 1e-8;         // the sew of the thin body's pieces
constexpr int kHealGrowOrCap = 18083;    // solid from faces: grow the neighbours or cap the hole
constexpr int kFaceNotFound = 1032;      // no common edge of two faces
constexpr const char* kSewingScope = "thin body sewing";

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const V3& a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back unchanged instead of being divided by its length, so callers get zero
// rather than NaN when two crossed normals are parallel.
V3 Unit(const V3& a) {
    const double l = Length(a);
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}
V3 Neg(const V3& a) { return {-a.x, -a.y, -a.z}; }
V3 Of(const GM_vector_t& v) { return {v.coord[0], v.coord[1], v.coord[2]}; }
V3 Of(const tagGVector& v) { return {v.x, v.y, v.z}; }
V3 Of(const tagGUnitVector& v) { return {v.x, v.y, v.z}; }

// The oriented normal of a face at a point (zero on failure).
V3 FaceNormal(int face, const tagGPosition& p) {
    tagGUnitVector n{};
    JMFaceNormalAtPoint(&n, face, p);
    return Of(n);
}

// A failed owner query reads as "not on this body", so the loops that use this as a filter skip
// the face instead of stopping.
bool FaceOnBody(int face, int body) {
    int owner = 0;
    return pf::FaceAskBody(face, &owner) == GM_ERR_OK && owner == body;
}

}  // namespace

// Works pair by pair, each boundary face against each cap, and appends one record for each pair
// that meets. A failure returns at once and leaves the records appended so far in place, with
// their wires.
int JMMakeCapIntersectionWires(const TAG_LIST& boundaryFaces, const TAG_LIST& capFaces,
                               std::vector<CapIntersectionWires>* records) {
    // A cap grown just past the thick faces must not read as meeting them
    // along its own edges: its edges first get the precision their geometry
    // allows.
    for (int c = 0; c < capFaces.Count(); ++c) {
        std::vector<int> edges;
        if (capFaces[c] && pf::FaceAskEdges(capFaces[c], edges) == GM_ERR_OK) pf::EdgeResetPrecisions(edges);
    }
    for (int f = 0; f < boundaryFaces.Count(); ++f) {
        const int face = boundaryFaces[f];
        if (!face) continue;
        int surface = 0, copy = 0;
        if (int err = pf::FaceAskSurface(face, &surface)) return err;
        // The cap is cut with a bare copy of the surface and not with the boundary face, so the
        // curves are not trimmed by that face's own edges. One copy serves all caps of the inner
        // loop.
        if (int err = pf::Copy(surface, &copy)) return err;
        pf::TempEntity copyOwner(copy);
        for (int c = 0; c < capFaces.Count(); ++c) {
            const int cap = capFaces[c];
            if (!cap) continue;
            std::vector<pf::BoundedCurve> curves;
            if (int err = pf::FaceIntersectFaceOrSurface(cap, copy, curves)) return err;
            std::vector<int> wires;
            int status = GM_ERR_OK;
            // After the first failure status stays set and the kernel steps are skipped for the
            // remaining curves. The loop still runs on, so a wire already made is in the list that
            // the cleanup below deletes.
            for (const pf::BoundedCurve& bc : curves) {
                int curveCopy = 0, wire = 0;
                if (!status) status = pf::Copy(bc.curve, &curveCopy);
                if (!status) status = pf::CurveMakeWireBody(curveCopy, bc.bounds, &wire);
                pf::DeleteIfAlive(curveCopy);
                std::vector<int> edges;
                if (!status) status = pf::BodyAskEdges(wire, edges);
                bool reversed = false;
                // Gives each wire the direction that later steps count on, along the thick normal
                // crossed with the cap normal. Only the first edge is tested, as the wire has just
                // been made from a single curve.
                if (!status && !edges.empty()) status = JMIsEdgeReversedBetweenFaces(face, cap, edges.front(), &reversed);
                if (!status && reversed) status = pf::EdgeReverse(edges.front());
                if (wire) wires.push_back(wire);
            }
            for (const pf::BoundedCurve& bc : curves) pf::DeleteIfAlive(bc.curve);
            if (status) {
                pf::DeleteEntities(wires);
                return status;
            }
            // Pairs that do not meet leave no record, so a record made here has at least one wire
            // and wires[0] can be read.
            if (wires.empty()) continue;
            void* block = nullptr;
            // The record carries a raw pointer to this kernel block, and nothing here frees it.
            // Copying a record copies the pointer, not the tags.
            if (int err = pf::MemoryAlloc(wires.size() * sizeof(int), &block)) return err;
            std::copy(wires.begin(), wires.end(), static_cast<int*>(block));
            records->push_back(CapIntersectionWires{face, cap, (int)wires.size(), static_cast<int*>(block)});
        }
    }
    return GM_ERR_OK;
}

// Compares the edge's tangent at mid-parameter with the thick normal crossed with the cap normal.
// With normals (0,0,1) and (1,0,0) the cross product is (0,1,0): a tangent of (0,1,0) gives 1 and
// is not reversed, while (0,-1,0) gives -1 and is.
int JMIsEdgeReversedBetweenFaces(int thickFace, int capFace, int edge, bool* reversed) {
    int curve = 0, cls = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskGeometry(edge, true, &curve, &cls, nullptr, &interval, &sense)) return err;
    tagGPosition p{};
    tagGVector t{};
    if (int err = pf::CurveEvalWithTangent(curve, 0.5 * (interval.value[0] + interval.value[1]), &p, &t)) return err;
    V3 tangent = sense ? Of(t) : Neg(Of(t));
    V3 normals[2];
    bool same[2] = {true, true};
    const int faces[2] = {thickFace, capFace};
    for (int i = 0; i < 2; ++i) {
        int surface = 0;
        if (int err = pf::FaceAskOrientedSurface(faces[i], &surface, &same[i])) return err;
        tagGPosition foot{};
        tagGUnitVector n{};
        double uv[2] = {0, 0};
        // The point is projected only to get its uv on this surface. The normal is then evaluated
        // at that uv and flipped when the face is oriented against its surface.
        if (int err = JMProjectToSurf(p, surface, &foot, &n, uv, nullptr, nullptr)) return err;
        GM_vector_t sn{};
        if (int err = pf::SurfNormalAtUv(surface, GM_uv_t{{uv[0], uv[1]}}, &sn)) return err;
        normals[i] = same[i] ? Of(sn) : Neg(Of(sn));
    }
    // For parallel normals the cross product has no usable direction, so the answer comes from
    // whether the two faces differ in orientation against their surfaces. Otherwise a dot product
    // of exactly zero also counts as reversed.
    const V3 c = Cross(normals[0], normals[1]);
    *reversed = Length(c) < kParallel ? same[0] != same[1] : Dot(tangent, c) <= 0;
    return GM_ERR_OK;
}

// Decides for each sheet whether to turn it, from the first side edge hit that lies on it or, when
// there is none, from the intersection wires. A sheet with neither keeps its orientation.
int JMOrientCapSheets(int offsetSheet, int count, ThinSideEdge* records, const TAG_LIST& boundaryFaces,
                      const TAG_LIST& boundaryVertices, std::vector<CapIntersectionWires>* capIntersections,
                      const TAG_LIST& capSheets) {
    (void)offsetSheet;
    (void)boundaryFaces;
    (void)boundaryVertices;
    for (int s = 0; s < capSheets.Count(); ++s) {
        const int sheet = capSheets[s];
        if (!sheet) continue;
        // Only a side edge hit sets decided, and that shuts out the wire loop below entirely.
        bool reverse = false, decided = false;
        for (int i = 0; i < count && !decided; ++i) {
            const ThinSideEdge& r = records[i];
            for (const CapHit& h : r.hits) {
                if (!FaceOnBody(h.capFace, sheet)) continue;
                tagGPosition p{};
                tagGVector t{};
                if (int err = pf::CurveEvalWithTangent(r.curve, h.parameter, &p, &t)) return err;
                V3 tangent = r.sense ? Of(t) : Neg(Of(t));
                int v[2] = {0, 0};
                if (int err = pf::EdgeAskVertices(r.edge, v)) return err;
                // A boundary vertex in the second slot flips the tangent, so the test does not
                // depend on which end of the edge lies on the boundary. Without a boundary vertex
                // the edge's own direction stands.
                if (r.boundaryVertex && r.boundaryVertex == v[1]) tangent = Neg(tangent);
                int surface = 0;
                bool same = true;
                GM_vector_t n{};
                if (int err = pf::FaceAskOrientedSurface(h.capFace, &surface, &same)) return err;
                if (int err = pf::SurfNormalAtUv(surface, GM_uv_t{{h.uv[0], h.uv[1]}}, &n)) return err;
                const V3 normal = same ? Of(n) : Neg(Of(n));
                // The cap normal has to oppose the tangent. For a tangent of (0,0,1), a normal of
                // (0,0,1) gives 1 and turns the sheet, while (0,0,-1) gives -1 and leaves it.
                reverse = Dot(normal, tangent) > 0;
                decided = true;
                break;
            }
        }
        for (size_t k = 0; !decided && k < capIntersections->size(); ++k) {
            const CapIntersectionWires& c = (*capIntersections)[k];
            if (c.wireCount <= 0 || !FaceOnBody(c.capFace, sheet)) continue;
            bool answer = false, valid = false;
            // The source faces are asked first, and a valid answer ends the search, replacing
            // whatever earlier records suggested. Without one, the geometric test below can only
            // switch reverse on, and the remaining records are still examined.
            if (int err = JMCapSheetNeedsReversal(&answer, c.thickFace, c.capFace, &valid)) return err;
            if (valid) {
                reverse = answer;
                break;
            }
            std::vector<int> wireEdges;
            if (pf::BodyAskEdges(c.wires[0], wireEdges) || wireEdges.empty()) continue;
            tagGPosition m{};
            if (int err = pf::EdgeMidPointOf(wireEdges.front(), &m)) return err;
            const V3 nCap = FaceNormal(c.capFace, m);
            const V3 nThick = FaceNormal(c.thickFace, m);
            bool found = false;
            tagGPosition e{};
            std::vector<int> faceEdges;
            if (int err = pf::FaceAskEdges(c.thickFace, faceEdges)) return err;
            // Takes the first interior edge that yields a closest point to m, not the nearest of
            // them all. Clearing found after a failed call keeps the extreme point search below
            // available.
            for (int fe : faceEdges) {
                if (!JMIsThinInteriorEdge(fe)) continue;
                double d = 0;
                if (pf::TopolRangeVector(fe, m, &found, &d, &e) == GM_ERR_OK && found) break;
                found = false;
            }
            if (!found) {
                // the thick face's extreme point along the cap normal, then
                // the thick face's normal, then their unit cross product
                const V3 third = Unit(Cross(nCap, nThick));
                int topology = 0;
                if (int err = pf::FaceFindExtreme(c.thickFace, tagGVector{nCap.x, nCap.y, nCap.z},
                                                  tagGVector{nThick.x, nThick.y, nThick.z},
                                                  tagGVector{third.x, third.y, third.z}, &e, &topology))
                    return err;
            }
            // The vector from the wire's midpoint to e shows on which side of the cap the thick
            // face lies, and the cap normal must point away from it. With m at the origin and
            // normal (0,0,1), e = (0,0,5) gives 5 and turns the sheet, while e = (0,0,-5) does
            // not.
            if (Dot(V3{e.x - m.x, e.y - m.y, e.z - m.z}, nCap) > 0) reverse = true;
        }
        if (!reverse) continue;
        if (int err = pf::BodyReverseOrientation(sheet)) return err;
        // Turning the sheet flips the cap normal and with it the cross product that the wires
        // follow, so the wires have to be reversed too. Doing only one of the two would break
        // their agreement.
        if (int err = JMReverseCapIntersectionWires(capIntersections, sheet)) return err;
    }
    return GM_ERR_OK;
}

// Judges from the faces that the thin codes refer to, at an edge the two share. When no such pair,
// edge or fin is found it returns success with valid false, which sends the caller to its
// geometric test.
int JMCapSheetNeedsReversal(bool* reverse, int thickFace, int capFace, bool* valid) {
    *reverse = false;
    *valid = false;
    int thickSource = 0, capSource = 0;
    if (JMGetThinCode(thickFace, &thickSource) || JMGetThinCode(capFace, &capSource)) return GM_ERR_OK;
    if (!pf::IsEntity(thickSource) || !pf::IsEntity(capSource)) return GM_ERR_OK;
    std::vector<int> common;
    const int err = pf::FaceFindEdgesCommon(thickSource, capSource, common);
    if (err == kFaceNotFound || common.empty()) return GM_ERR_OK;
    if (err) return err;
    // The direction must come from the fin on the thick source. The edge's other fin runs the
    // opposite way and would invert the answer.
    const int fin = JMFinOfEdgeOnFace(common.front(), thickSource);
    if (!fin) return GM_ERR_OK;
    int curve = 0;
    GM_interval_t interval{};
    bool sense = true;
    if (int e = pf::FinAskGeometry(fin, &curve, &interval, &sense)) return e;
    tagGPosition p{};
    tagGVector d{};
    if (int e = pf::CurveEvalDerivative(curve, 0.5 * (interval.value[0] + interval.value[1]), &p, &d)) return e;
    // Crossing the thick normal with this direction gives a vector lying in the thick source,
    // square to the edge. For normal (0,0,1) and direction (0,1,0) it is (-1,0,0): a cap normal of
    // (1,0,0) gives -1 and no reversal, while (-1,0,0) gives 1 and a reversal.
    const V3 t = Unit(sense ? Of(d) : Neg(Of(d)));
    double nt[3] = {0, 0, 0}, nc[3] = {0, 0, 0};
    const double at[3] = {p.x, p.y, p.z};
    if (int e = JMFaceNormal(thickSource, at, nt)) return e;
    if (int e = JMFaceNormal(capSource, at, nc)) return e;
    *valid = true;
    *reverse = Dot(Cross(V3{nt[0], nt[1], nt[2]}, t), V3{nc[0], nc[1], nc[2]}) > 0;
    return GM_ERR_OK;
}

// Matches records by the body that owns their cap face, so one call covers the wires of every
// thick face that meets this sheet.
int JMReverseCapIntersectionWires(std::vector<CapIntersectionWires>* capIntersections, int capSheet) {
    for (CapIntersectionWires& c : *capIntersections) {
        if (!FaceOnBody(c.capFace, capSheet)) continue;
        for (int w = 0; w < c.wireCount; ++w) {
            std::vector<int> edges;
            if (int err = pf::BodyAskEdges(c.wires[w], edges)) return err;
            if (edges.empty()) continue;
            if (int err = pf::EdgeReverse(edges.front())) return err;
            // Only the first edge was reversed, so its new direction is carried on to the other
            // edges of a wire that has been split into pieces.
            if (int err = pf::EdgePropagateOrientation(edges.front())) return err;
        }
    }
    return GM_ERR_OK;
}

// For each record, takes the side edges that bound its thick face and splits the record's wires at
// their hit positions, which gives the wires vertices there.
int JMImprintCapHitPoints(int count, ThinSideEdge* records, std::vector<CapIntersectionWires>* capIntersections) {
    for (const CapIntersectionWires& c : *capIntersections) {
        for (int i = 0; i < count; ++i) {
            if (!JMFinOfEdgeOnFace(records[i].edge, c.thickFace)) continue;
            for (const CapHit& h : records[i].hits) {
                const tagGPosition at{h.position[0], h.position[1], h.position[2]};
                for (int w = 0; w < c.wireCount; ++w) {
                    std::vector<int> edges;
                    // The edges are asked for again at each hit, because an earlier hit may have
                    // split this wire and added an edge.
                    if (int err = pf::BodyAskEdges(c.wires[w], edges)) return err;
                    for (int e : edges) {
                        int point = 0, vertex = 0, piece = 0;
                        if (int err = pf::PointCreate(at, &point)) return err;
                        // An imprint that fails or yields no new piece is not an error: the point
                        // is tried on the wire's next edge. The temporary point is deleted either
                        // way.
                        const bool split = pf::EdgeImprintPoint(e, point, &vertex, &piece) == GM_ERR_OK && piece;
                        pf::DeleteIfAlive(point);
                        // Leaves only the loop over this wire's edges, so the same hit is still
                        // tried on the record's other wires.
                        if (split) break;
                    }
                }
            }
        }
    }
    return GM_ERR_OK;
}

// The steps build on each other: the offset and traced sheets are sewn first, the caps are
// imprinted on that result, the chosen cap regions are sewn in, and the outcome is made solid if
// it is not yet. The output stays 0 on every failure.
int JMSewThinBody(int offsetSheet, const TAG_LIST& boundaryFaces, const TAG_LIST& tracedSheets,
                  const TAG_LIST& capSheets, int* thinBody) {
    *thinBody = 0;
    tb::frame::KernelCallScope scope(kSewingScope);
    std::vector<int> pieces = pf::TagsOf(tracedSheets);
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(offsetSheet, faces)) return err;
    for (int face : faces) {
        // Looks for a flagged face outside the boundary list as the seed from which the rest of
        // the offset sheet's faces are collected.
        if (!JMHasThinFaceFlag(face) || boundaryFaces.Contains(face)) continue;
        TAG_LIST rest;
        if (int err = JMCollectBodyFaces(face, ThinFaceTest::ThickNotInContext, &boundaryFaces, &rest)) return err;
        int sheet = 0;
        if (int err = pf::FaceMakeSheetBody(pf::TagsOf(rest), &sheet)) return err;
        pieces.push_back(sheet);
        break;  // every such face lies on the one offset sheet
    }
    if (pieces.empty()) return kThinStatusSew;
    // A single piece needs no sewing and is used as it is. With more, any piece left unsewn fails
    // the operation just as a kernel error does.
    int sewn = pieces.front();
    if (pieces.size() > 1) {
        int unsewn = 0;
        if (pf::BodySewBodies(pieces, kSewGap, &sewn, &unsewn) || unsewn) return kThinStatusSew;
        pf::DebugCheckBodyUnused(sewn, "sewnbody");
    }
    TAG_LIST kept;
    if (int err = JMImprintCapSheets(capSheets, sewn, &kept)) return err;
    if (!kept.IsEmpty()) {
        std::vector<int> all{sewn};
        for (int k : pf::TagsOf(kept)) all.push_back(k);
        int unsewn = 0, joined = 0;
        if (pf::BodySewBodies(all, kSewGap, &joined, &unsewn) || unsewn) return kThinStatusSew;
        sewn = joined;
        // Runs only after caps were sewn in, to clear away topology, such as imprinted edges, that
        // the joined body does not need.
        pf::TopolDeleteRedundant(sewn);
    }
    int type = 0;
    if (int err = pf::BodyAskType(sewn, &type)) return err;
    if (type != GM_BODY_type_solid) {
        std::vector<int> sewnFaces, bodies;
        if (int err = pf::BodyAskFaces(sewn, sewnFaces)) return err;
        int local = 0;
        if (int err = pf::FaceMakeSolidBodies(sewnFaces, kHealGrowOrCap, false, bodies, &local)) return err;
        // The faces must close into exactly one solid. None or several are deleted and reported as
        // a failure, with the output still 0.
        if (bodies.size() != 1) {
            pf::DeleteEntities(bodies);
            return kThinStatusManyBodies;
        }
        pf::DeleteIfAlive(sewn);
        sewn = bodies.front();
    }
    pf::DebugCheckBodyUnused(sewn, "thinbody");
    *thinBody = sewn;
    return GM_ERR_OK;
}

// Handles the caps one after another against the same sewn body, so later caps meet a body that
// may already carry edges from earlier imprints.
int JMImprintCapSheets(const TAG_LIST& capSheets, int sewnBody, TAG_LIST* keptSheets) {
    for (int s = 0; s < capSheets.Count(); ++s) {
        if (!capSheets[s]) continue;
        CapImprintPairs pairs;
        if (int err = pf::BodyImprintBody(capSheets[s], sewnBody, pairs.capEdges, pairs.sewnEdges, pf::DebugFlag(5)))
            return err;
        pf::DebugCheckBodyUnused(capSheets[s], "imprinted");
        // A cap that received no edges does not cross the sewn body, so it has no inner region and
        // adds no sheet.
        if (pairs.capEdges.empty()) continue;
        if (int err = JMSelectInnerCapRegions(pairs, keptSheets)) return err;
    }
    return GM_ERR_OK;
}

// Entries with the same index in the two edge lists are the two sides of one imprinted edge. Each
// pair picks the cap face on the inner side and strips the other, then the faces still flagged are
// gathered into sheets.
int JMSelectInnerCapRegions(const CapImprintPairs& imprint, TAG_LIST* keptSheets) {
    TAG_LIST keptFaces;
    const size_t n = std::min(imprint.capEdges.size(), imprint.sewnEdges.size());
    for (size_t i = 0; i < n; ++i) {
        const int capEdge = imprint.capEdges[i], sewnEdge = imprint.sewnEdges[i];
        int capFin = 0, sewnFin = 0, fc = 0, fs = 0, across = 0;
        if (pf::EdgeAskFirstFin(capEdge, &capFin) || pf::EdgeAskFirstFin(sewnEdge, &sewnFin)) continue;
        if (pf::FinAskFace(capFin, &fc) || pf::FinAskFace(sewnFin, &fs)) continue;
        int nextFin = 0;
        // On an open border of the cap the edge has one fin, whose successor is itself. The face
        // across then stays 0.
        if (pf::FinAskNextOfEdge(capFin, &nextFin) == GM_ERR_OK && nextFin && nextFin != capFin)
            pf::FinAskFace(nextFin, &across);
        tagGPosition m{};
        if (int err = pf::EdgeMidPointOf(capEdge, &m)) return err;
        const V3 n1 = FaceNormal(fc, m), n2 = FaceNormal(fs, m);
        tagGUnitVector t{}, t2{};
        JMGetFinTangentAtPoint(capFin, m, &t);
        // With cap normal (0,0,1) and sewn normal (1,0,0) this is (0,1,0). A cap fin running
        // (0,1,0) keeps its own face, while one running (0,-1,0) gives -1 and takes the face
        // across.
        const V3 c = Cross(n1, n2);
        bool takeAcross = false;
        if (Length(c) < kParallel) {
            JMGetFinTangentAtPoint(sewnFin, m, &t2);
            // Where the faces are tangent the fins decide: sewn neighbours run opposite ways along
            // their shared edge, so fins running the same way mean that the face across is the one
            // to join.
            takeAcross = Dot(Of(t), Of(t2)) > 0;
        } else {
            takeAcross = Dot(Of(t), c) < 0;
        }
        // Falls back to the first fin's face when there is nothing across, so each pair that gets
        // this far keeps one face.
        const int keep = takeAcross && across ? across : fc;
        const int drop = keep == fc ? across : fc;
        keptFaces.Add(keep);
        if (drop)
            if (int err = JMDeleteThinFaceAttributes(drop)) return err;
    }
    for (int i = 0; i < keptFaces.Count(); ++i) {
        if (!keptFaces[i] || !JMHasThinCapFlag(keptFaces[i])) continue;
        TAG_LIST faces;
        if (int err = JMCollectBodyFaces(keptFaces[i], ThinFaceTest::CapFlag, nullptr, &faces)) return err;
        int sheet = 0;
        if (int err = pf::FaceMakeSheetBodyLumps(pf::TagsOf(faces), &sheet)) return err;
        keptSheets->Add(sheet);
        for (int f : pf::TagsOf(faces)) keptFaces.Remove(f);  // one sheet per cap body
    }
    return GM_ERR_OK;
}

// Returns the pointer it was given, holding a unit normal on the face's own side. A failed query
// leaves it zero, so any dot product with it is 0 and any cross product is zero as well.
tagGUnitVector* JMFaceNormalAtPoint(tagGUnitVector* normal, int face, const tagGPosition& point) {
    *normal = tagGUnitVector{0, 0, 0};
    int surface = 0;
    bool same = true;
    if (pf::FaceAskOrientedSurface(face, &surface, &same)) return normal;
    GM_uv_t uv{};
    GM_vector_t n{};
    if (pf::SurfNormalAtPoint(surface, GM_vector_t{{point.x, point.y, point.z}}, &uv, &n)) return normal;
    const V3 u = Unit(same ? Of(n) : Neg(Of(n)));
    *normal = tagGUnitVector{u.x, u.y, u.z};
    return normal;
}
