// Parting geometry of a drafted face: the references a face is tapered
// about (imprinted edges, edges of the face, or the parting plane or surface
// itself) and the pieces split off it; the side test of two-sided drafts;
// and the pivot curve and dimension leg of a drafted face.

#include <cmath>
#include <vector>

#include "extrude/Draft.h"
#include "frame/Platform.h"
#include "frame/PlatformGeometry.h"
#include "frame/TokenAttributes.h"

namespace {

// Returned for unusable arguments and for a failed attribute copy; other nonzero results passed up
// from here are kernel error codes.
constexpr int kOwnFailure = 9999;
// Applied to a distance, not an angle: two points closer than this along the normal count as
// level.
constexpr double kAngularTolerance = 1e-11;

bool IsEdge(int entity) { return pf::IsOfClass(entity, GM_CLASS_edge); }

tagGVector Vec(const tagGUnitVector& u) { return McMakeVector(u.x, u.y, u.z); }

// The callers take the absolute value, so the sign of the result does not matter; with a unit
// normal the result is a length.
double AlongNormal(const tagGPosition& a, const tagGPosition& b, const tagGUnitVector& n) {
    return McDotProduct(McPositionDifference(a, b), Vec(n));
}

// The faces of the body of a face.
std::vector<int> FacesOfBodyOf(int face) {
    // Errors are not reported: a face whose body cannot be asked gives an empty list.
    std::vector<int> faces;
    int body = 0;
    if (pf::FaceAskBody(face, &body) == GM_ERR_OK) pf::BodyAskFaces(body, faces);
    return faces;
}

// Faces of `after` that were not in `before`.
std::vector<int> NewFaces(const std::vector<int>& before, const std::vector<int>& after) {
    // Compares tags and keeps the order of `after`: before {4, 7} and after {4, 7, 9} gives {9}. A
    // face that keeps its tag through an imprint is therefore not reported as new.
    std::vector<int> made;
    for (int f : after) {
        bool old = false;
        for (int b : before) old = old || b == f;
        if (!old) made.push_back(f);
    }
    return made;
}

// What one work face gave.
struct PartingOutputs {
    // What the face is to be tapered about: edges, or the parting entities themselves.
    TAG_LIST* references;
    // Parting entities that took effect; for kind 89 it takes the imprinted edges instead, and any
    // planes in the parting list.
    TAG_LIST* used;
    TAG_LIST* split;
    // May be null. It is set to 1 when a copy had to be imprinted and is not cleared here, so the
    // caller must start it at 0.
    int* curveCopyFlag;
};

// Imprints a curve on a face (on a copy when the kernel answers that the
// curve belongs to an edge, when retry is set). The new edges become
// references, the new faces split-off faces (and work faces through
// `made`). Answers whether the imprint succeeded.
bool ImprintOne(int face, int curve, const GM_interval_t& bounds, bool retry, const PartingOutputs& out,
                std::vector<int>& madeEdges, std::vector<int>& madeFaces) {
    // Must be taken before the imprint, because the new faces are found by comparing the body
    // before and after.
    const std::vector<int> before = FacesOfBodyOf(face);
    std::vector<int> edges;
    int err = pf::FaceImprintCurve(face, curve, bounds, edges);
    if (err == GM_ERR_curve_in_use && retry) {
        int copy = 0;
        if (pf::Copy(curve, &copy) != GM_ERR_OK) return false;
        err = pf::FaceImprintCurve(face, copy, bounds, edges);
        if (err != GM_ERR_OK) {
            // Nothing was imprinted from the copy, so it would otherwise be left behind in the
            // model.
            pf::DeleteIfAlive(copy);
            return false;
        }
        if (out.curveCopyFlag) *out.curveCopyFlag = 1;
    }
    if (err != GM_ERR_OK) return false;
    // The output lists are written only on success; after a failure they keep what the caller put
    // in.
    madeEdges = edges;
    madeFaces = NewFaces(before, FacesOfBodyOf(face));
    return true;
}

int PartingOfFace(int face, const std::vector<int>& parting, int kind, bool imprint, const PartingOutputs& out);

// Kinds 86 and 87 on one work face: each parting entity is intersected with
// it; curves are imprinted (kind 87 retries on a copy and recurses over the
// surfaces still to apply for the pieces split off).
int IntersectAndImprint(int face, const std::vector<int>& parting, int kind, bool imprint, const PartingOutputs& out,
                        std::vector<int>& work) {
    // Parting entities intersected on this face, hit or not; they become the fallback references
    // at the end.
    TAG_LIST tried;
    const int referencesBefore = out.references->ValidCount();
    // The surfaces still to apply to split-off pieces. The loop runs over `parting`, so erasing
    // here does not disturb it. With {A, B, C}, where A misses and B cuts, the pieces of B get {A,
    // C}, while this face goes on with C.
    std::vector<int> remaining = parting;
    for (int s : parting) {
        std::vector<pf::BoundedCurve> curves;
        int err = (kind == kPartingSurface && pf::IsOfClass(s, GM_CLASS_face))
                      ? pf::FaceIntersectFace(face, s, curves)
                      : pf::FaceIntersectFaceOrSurface(face, s, curves);
        tried.Add(s);
        if (err != GM_ERR_OK) {
            // The intersection curves belong to this function, so they are deleted before the
            // error is passed up.
            for (const auto& c : curves) pf::DeleteIfAlive(c.curve);
            return err;
        }
        // Missing the face is not an error; the entity stays in `tried` only.
        if (curves.empty()) continue;
        // Without imprinting, the intersection serves only as a test that the entity meets the
        // face; the entity itself becomes the reference and the curves are dropped.
        if (!imprint) {
            out.references->Add(s);
            out.used->Add(s);
            for (const auto& c : curves) pf::DeleteIfAlive(c.curve);
            continue;
        }
        bool imprinted = false;
        std::vector<int> pieces;
        for (const auto& c : curves) {
            std::vector<int> edges, faces;
            if (!ImprintOne(face, c.curve, c.bounds, kind == kPartingSurface, out, edges, faces)) {
                pf::DeleteIfAlive(c.curve);  // a failed imprint skips the curve
                continue;
            }
            imprinted = true;
            for (int e : edges) out.references->Add(e);
            for (int f : faces) pieces.push_back(f);
        }
        // If each curve failed to imprint, the entity does not count as used and stays in
        // `remaining` for later pieces.
        if (!imprinted) continue;
        out.used->Add(s);
        if (kind == kPartingSurface) {
            // Takes out one occurrence. This makes the list handed to the recursion shorter than
            // the one received, which bounds its depth.
            for (auto it = remaining.begin(); it != remaining.end(); ++it)
                if (*it == s) {
                    remaining.erase(it);
                    break;
                }
        }
        // Pieces with surfaces left are finished at once by recursion; the others join the work
        // list, where the loop in PartingOfFace applies its own parting list to them.
        for (int f : pieces) {
            out.split->Add(f);
            if (kind == kPartingSurface && !remaining.empty()) {
                if ((err = PartingOfFace(f, remaining, kind, imprint, out))) return err;
            } else {
                work.push_back(f);
            }
        }
    }
    // nothing found on this face: the parting entities themselves
    if (out.references->ValidCount() == referencesBefore && referencesBefore == 0) {
        // Reached only if the reference list was empty before this face and still is. A later face
        // that finds nothing, when two references already exist, adds nothing.
        tried.Reset();
        for (int t = tried.Next(); t; t = tried.Next()) {
            out.references->Add(t);
            out.used->Add(t);
        }
    }
    return GM_ERR_OK;
}

int PartingOfFace(int face, const std::vector<int>& parting, int kind, bool imprint, const PartingOutputs& out) {
    std::vector<int> work{face};
    // The list grows while it is walked, as split-off faces are appended, so it is indexed rather
    // than iterated.
    for (std::size_t w = 0; w < work.size(); ++w) {
        // Copied by value, since an append to the work list may move its storage.
        const int wf = work[w];
        if (kind == kPartingPlane || kind == kPartingSurface) {
            if (int err = IntersectAndImprint(wf, parting, kind, imprint, out, work)) return err;
            continue;
        }
        // Nothing is imprinted for this kind: a parting edge counts only if it already bounds the
        // face, and other edges are passed over without an error.
        if (kind == kPartingEdges) {
            std::vector<int> edges;
            if (int err = pf::FaceAskEdges(wf, edges)) return err;
            for (int s : parting) {
                bool own = false;
                for (int e : edges) own = own || e == s;
                if (own) {
                    out.references->Add(s);
                    out.used->Add(s);
                } else if (pf::IsOfClass(s, GM_CLASS_plane)) {
                    out.used->Add(s);
                }
            }
            continue;
        }
        // kind 89: copies of the parting edges' curves imprinted on the face
        for (int s : parting) {
            // A plane in the list is noted as used but gives no reference, here as for parting
            // edges above.
            if (pf::IsOfClass(s, GM_CLASS_plane)) {
                out.used->Add(s);
                continue;
            }
            if (!IsEdge(s)) continue;
            int curve = 0;
            GM_interval_t interval{};
            if (int err = pf::EdgeAskCurve(s, &curve)) return err;
            if (int err = pf::EdgeFindInterval(s, &interval)) return err;
            int copy = 0;
            // The edge's own curve is never offered to the imprint, which is why ImprintOne is
            // called without its retry.
            if (int err = pf::Copy(curve, &copy)) return err;
            std::vector<int> edges, faces;
            if (!ImprintOne(wf, copy, interval, false, out, edges, faces)) {
                pf::DeleteIfAlive(copy);
                // A parting edge that does not imprint on this face is skipped, not treated as a
                // failure; it may still do so on another work face.
                continue;
            }
            for (int e : edges) {
                out.references->Add(e);
                out.used->Add(e);
                // The new edge takes over the attributes of the parting edge it came from; a
                // negative result ends the whole run.
                if (JMMonikerTableCopyAttributes(s, e) < 0) return kOwnFailure;
            }
            for (int f : faces) {
                out.split->Add(f);
                // The piece is run against the full list of parting edges again, so an edge that
                // reaches across several pieces can mark each of them.
                work.push_back(f);
            }
        }
    }
    return GM_ERR_OK;
}

}  // namespace

// Returns 0 on success. The output lists are added to, not cleared, and references already present
// switch off the fallback to the parting entities, so callers wanting that fallback pass an empty
// list. The curve copy flag may be null.
extern "C" int JMGetPartingGeomList(int face, TAG_LIST* parting, int partingKind, int imprint, TAG_LIST* references,
                                    TAG_LIST* partingUsed, TAG_LIST* splitFaces, int* curveCopyFlag) {
    if (!face || !parting || parting->IsEmpty() || !references || !partingUsed || !splitFaces) return kOwnFailure;
    std::vector<int> entities;
    for (int i = 0; i < parting->Count(); ++i)
        if ((*parting)[i]) entities.push_back((*parting)[i]);
    // Kinds outside the range are treated as a parting plane: 89 is kept, 90 becomes 86.
    const int kind = (partingKind >= kPartingPlane && partingKind <= kPartingCurve) ? partingKind : kPartingPlane;
    const PartingOutputs out{references, partingUsed, splitFaces, curveCopyFlag};
    return PartingOfFace(face, entities, kind, imprint != 0, out);
}

// Null lists are ignored, and an edge whose vertices cannot be asked is skipped.
void AddEdgeVertices(TAG_LIST* vertices, TAG_LIST* edges) {
    if (!vertices || !edges) return;
    for (int i = 0; i < edges->Count(); ++i) {
        int v[2] = {0, 0};
        if ((*edges)[i] && pf::EdgeAskVertices((*edges)[i], v) == GM_ERR_OK) {
            vertices->Add(v[0]);
            vertices->Add(v[1]);
        }
    }
}

// Takes a point a on the references and a point b on the face, drops b onto the line through a
// along the plane normal, and compares the direction from a to that foot with the normal. Answers
// 0 if the face lies along the normal and 1 if against it; 1 is also the answer for missing input
// or a failed query. The mode chooses how a and b are found when the references have vertices.
int IsFaceOnReverseSide(bool mode, int face, TAG_LIST* references, const ExtentProfilePlane* plane) {
    if (!face || !references || !plane || references->IsEmpty()) return 1;
    const tagGUnitVector n = plane->normal;
    int first = 0;
    // The first nonzero reference decides for the whole list whether it is handled as edges or as
    // a surface.
    for (int i = 0; i < references->Count() && !first; ++i) first = (*references)[i];
    tagGPosition facePoint{};
    // A point of the face at no particular place; it stands in below wherever no better b is
    // found.
    if (pf::EvaluateFaceAtPosition(face, nullptr, nullptr, &facePoint, nullptr) != GM_ERR_OK) return 1;
    tagGPosition a{}, b{};
    bool haveA = false, haveB = false;
    if (!IsEdge(first)) {
        b = facePoint;
        haveB = true;
        int surface = first;
        // A face is reduced to its surface, which is then evaluated at parameters 0, 0 for a point
        // of the reference.
        if (pf::IsOfClass(first, GM_CLASS_face) && pf::FaceAskSurface(first, &surface) != GM_ERR_OK) return 1;
        if (pf::SurfEval(surface, 0.0, 0.0, &a) != GM_ERR_OK) return 1;
        haveA = true;
    } else {
        TAG_LIST vertices;
        AddEdgeVertices(&vertices, references);
        // Closed edges such as full circles can have no vertices, so edge midpoints are used: a
        // from the first edge of the face that is a reference, b from the first that is not.
        if (vertices.IsEmpty()) {
            std::vector<int> edges;
            if (pf::FaceAskEdges(face, edges) != GM_ERR_OK) return 1;
            for (int e : edges) {
                double p[3];
                if (pf::EdgeMidPoint(e, p) != GM_ERR_OK) return 1;
                const tagGPosition q{p[0], p[1], p[2]};
                if (references->Contains(e)) {
                    if (!haveA) a = q, haveA = true;
                } else if (!haveB) {
                    b = q, haveB = true;
                }
            }
            // Every edge of the face is a reference, so the face point has to serve as b.
            if (haveA && !haveB) b = facePoint, haveB = true;
        } else if (!mode) {
            std::vector<int> faceVertices;
            if (pf::FaceAskVertices(face, faceVertices) != GM_ERR_OK) return 1;
            for (int v : faceVertices)
                if (vertices.Contains(v) && !haveA && pf::VertexPosition(v, &a) == GM_ERR_OK) haveA = true;
            for (int v : faceVertices) {
                // Vertices of the references cannot tell the side, and until a is known there is
                // nothing to measure from.
                if (!haveA || haveB || vertices.Contains(v)) continue;
                tagGPosition q{};
                if (pf::VertexPosition(v, &q) != GM_ERR_OK) return 1;
                // A level vertex would project onto a itself and give no direction. With normal
                // (0,0,1) and a at the origin, (5,0,0) is skipped and (5,0,10) is taken.
                if (std::abs(AlongNormal(a, q, n)) < kAngularTolerance) continue;
                b = q, haveB = true;
            }
            if (haveA && !haveB) b = facePoint, haveB = true;
        } else {
            const tagGVector down = McMakeVector(-n.x, -n.y, -n.z);
            const tagGVector x = Vec(plane->xDirection);
            const tagGVector third = McCrossProduct(Vec(n), x);
            tagGPosition q{};
            int at = 0;
            // Finds the point of the face farthest against the normal, and in `at` the entity it
            // lies on.
            if (pf::FaceFindExtreme(face, down, x, third, &q, &at) != GM_ERR_OK) return 1;
            const bool atReference = vertices.Contains(at) || references->Contains(at);
            if (!atReference) {
                // The extreme lies away from the references, so it becomes b, and a is looked for
                // among the reference vertices, preferring one at another height than b.
                b = q, haveB = true;
                for (int i = 0; i < vertices.Count(); ++i) {
                    tagGPosition v{};
                    if (!vertices[i] || pf::VertexPosition(vertices[i], &v) != GM_ERR_OK) continue;
                    if (!haveA) a = v, haveA = true;  // the first, unless a better one follows
                    if (std::abs(AlongNormal(v, b, n)) >= kAngularTolerance) {
                        a = v;
                        break;
                    }
                }
            } else {
                // The references hold the extreme itself, so b is taken from the opposite end of
                // the face, farthest along the normal.
                a = q, haveA = true;
                if (pf::FaceFindExtreme(face, Vec(n), x, third, &b, nullptr) != GM_ERR_OK) return 1;
                haveB = true;
            }
            // Two level points give no direction, so the face point gets a last try as b.
            if (haveA && haveB && std::abs(AlongNormal(a, b, n)) < kAngularTolerance) b = facePoint;
        }
    }
    if (!haveA || !haveB) return 1;
    int line = 0;
    // The nearest point on this line removes the sideways part of b: with a at the origin, normal
    // (0,0,1) and b (3,0,5), the foot is (0,0,5).
    if (pf::LineCreate(a, McNegateUnitVector(n), &line) != GM_ERR_OK) return 1;
    tagGPosition c{};
    const int err = pf::GeomNearestPoint(line, b, &c);
    // Deleted before the error is looked at, so the line goes in both cases.
    pf::Delete(line);
    if (err != GM_ERR_OK) return 1;
    const tagGVector ac = McPositionDifference(a, c);
    const tagGUnitVector u = McMakeUnitVector(ac.x, ac.y, ac.z);
    // The foot coincides with a, so no side can be told.
    if (McUnitVectorIsNull(u)) return 1;
    // Both sides are negated, so this asks whether the direction equals the normal. The foot
    // (0,0,5) above gives (0,0,1) and the answer 0; a foot at (0,0,-5) gives 1.
    return McUnitVectorEquals(McNegateUnitVector(u), McNegateUnitVector(n)) ? 0 : 1;
}

namespace {

// The pivot entity of a face: the draft plane for kind 86, else the face's
// first straight reference not parallel to the plane normal, else its first
// reference, else the draft plane.
int PivotEntity(int face, TAG_LIST* parting, int kind, const ExtentProfilePlane& plane, pf::TempEntity& planeEntity) {
    // The imprint changes the body, so the caller must hold a bracket that discards changes, and
    // must finish with the returned tag before it closes.
    if (kind != kPartingPlane && parting && !parting->IsEmpty()) {
        TAG_LIST refs, used, split;
        int copied = 0;
        if (JMGetPartingGeomList(face, parting, kind, 1, &refs, &used, &split, &copied) == GM_ERR_OK) {
            int first = 0;
            for (int i = 0; i < refs.Count(); ++i) {
                const int r = refs[i];
                if (!r) continue;
                // Kept as the second choice, in case no straight reference qualifies.
                if (!first) first = r;
                int curve = 0;
                if (!IsEdge(r) || pf::EdgeAskCurve(r, &curve) != GM_ERR_OK || !pf::IsOfClass(curve, GM_CLASS_line))
                    continue;
                tagGPosition a{}, b{};
                GM_interval_t in{};
                if (pf::EdgeFindInterval(r, &in) != GM_ERR_OK || pf::CurveEval(curve, in.value[0], &a) != GM_ERR_OK ||
                    pf::CurveEval(curve, in.value[1], &b) != GM_ERR_OK)
                    continue;
                const tagGVector ab = McPositionDifference(a, b);
                // With normal (0,0,1), an edge from (0,0,0) to (0,0,5) is passed over and one from
                // (0,0,0) to (4,0,0) is returned.
                if (!pf::VectorsParallel(McMakeUnitVector(ab.x, ab.y, ab.z), plane.normal)) return r;
            }
            if (first) return first;
        }
    }
    // Also reached when the parting geometry fails or gives no reference. The plane is handed to
    // the caller's holder, so it can outlast this call.
    if (pf::PlaneCreate(plane.origin, plane.normal, plane.xDirection, planeEntity.Out()) != GM_ERR_OK) return 0;
    return planeEntity.Tag();
}

// The pivot curve record of a curve: a line from two points, an arc from a
// circle or an ellipse, else a segment between two points.
int PivotCurveRecord(int curve, const tagGPosition& p1, const tagGPosition& p2, GcGeometryHandle* out) {
    // Each branch allocates its record on the C heap and passes ownership on through `out`, which
    // stays untouched on failure.
    if (pf::IsOfClass(curve, GM_CLASS_line)) {
        auto* line = static_cast<GcLineRecord*>(std::calloc(1, sizeof(GcLineRecord)));
        if (!line) return GM_ERR_general;
        // The line is measured by length from p1: (0,0,0) to (3,4,0) gives direction (0.6, 0.8,
        // 0), start 0 and end 5.
        const tagGVector d = McPositionDifference(p1, p2);
        line->point = p1;
        line->direction = McMakeUnitVector(d.x, d.y, d.z);
        line->start = 0.0;
        line->end = McVectorLength(d);
        *out = GcGeometryHandle{line, GcRecordLine, 0};
        return GM_ERR_OK;
    }
    // Built on the stack first, so memory is allocated only once the conversion has succeeded. The
    // end points are not passed on, so the arc describes the conic and not the piece between p1
    // and p2.
    GcArcRecord arc{};
    bool isArc = false;
    GM_CIRCLE_sf_t c{};
    GM_ELLIPSE_sf_t e{};
    if (pf::IsOfClass(curve, GM_CLASS_circle) && pf::CircleAsk(curve, &c) == GM_ERR_OK) {
        const auto& b = c.basis_set;
        isArc = pf::MakeArcFromConic(pf::PositionOf(b.location), {b.axis.coord[0], b.axis.coord[1], b.axis.coord[2]},
                                   {b.ref_direction.coord[0], b.ref_direction.coord[1], b.ref_direction.coord[2]},
                                   c.radius, 1.0, &arc) == GC_STATUS_OK;
    } else if (pf::IsOfClass(curve, GM_CLASS_ellipse) && pf::EllipseAsk(curve, &e) == GM_ERR_OK && e.R1 > 0) {
        const auto& b = e.basis_set;
        // The last number is the axis ratio: radii 10 and 4 give 0.4, where a circle passes 1.0.
        // The check that R1 is above zero guards this division.
        isArc = pf::MakeArcFromConic(pf::PositionOf(b.location), {b.axis.coord[0], b.axis.coord[1], b.axis.coord[2]},
                                   {b.ref_direction.coord[0], b.ref_direction.coord[1], b.ref_direction.coord[2]},
                                   e.R1, e.R2 / e.R1, &arc) == GC_STATUS_OK;
    }
    if (isArc) {
        auto* a = static_cast<GcArcRecord*>(std::malloc(sizeof(GcArcRecord)));
        if (!a) return GM_ERR_general;
        *a = arc;
        *out = GcGeometryHandle{a, GcRecordArc, 0};
        return GM_ERR_OK;
    }
    // Other curves, and conics that failed to convert, are reduced to the chord between the two
    // points.
    auto* s = static_cast<GcSegmentRecord*>(std::malloc(sizeof(GcSegmentRecord)));
    if (!s) return GM_ERR_general;
    *s = GcSegmentRecord{p1, p2};
    *out = GcGeometryHandle{s, GcRecordSegment, GcSegmentTwoPoints};
    return GM_ERR_OK;
}

}  // namespace

// Chooses a face and a pivot entity, derives from them the pivot curve, a point g on it, a point q
// on the face and the face normal there, and fills the outputs from these. The parting object and
// each output pointer may be null.
extern "C" HRESULT JMGetDraftPivotCurve(IUnknown* planeObject, IUnknown* partingObject, IUnknown* faceSetObject,
                                        int partingKind, int draftType, GcLineRecord* pivotLine,
                                        GcLineRecord* dimensionLeg, GcGeometryHandle* pivotCurve, int* sideFlag) {
    if (!planeObject || !faceSetObject) return E_INVALIDARG;
    HostPlaneRecord record{};
    HRESULT hr = pf::ReadRefPlane(planeObject, &record);
    // This code is passed on unchanged, so the caller can tell an object of the wrong kind from
    // other failures, which become E_FAIL.
    if (hr == E_NOINTERFACE) return hr;
    if (FAILED(hr)) return E_FAIL;
    ExtentProfilePlane plane{};
    plane.origin = tagGPosition{record.origin[0], record.origin[1], record.origin[2]};
    plane.normal = tagGUnitVector{record.normal[0], record.normal[1], record.normal[2]};
    plane.xDirection = tagGUnitVector{record.xDirection[0], record.xDirection[1], record.xDirection[2]};
    std::vector<int> faces;
    hr = pf::AskSelectionEntities(faceSetObject, faces);
    if (hr == E_NOINTERFACE) return hr;
    if (FAILED(hr)) return E_FAIL;
    // The first planar face is preferred; without one, the first face of the selection is used.
    int face = 0, firstFace = 0;
    for (int f : faces) {
        if (!pf::IsOfClass(f, GM_CLASS_face)) continue;
        if (!firstFace) firstFace = f;
        int surface = 0;
        if (pf::FaceAskOrientedSurface(f, &surface, nullptr) == GM_ERR_OK && pf::IsOfClass(surface, GM_CLASS_plane)) {
            face = f;
            break;
        }
    }
    if (!face) face = firstFace;
    if (!face) return E_FAIL;
    TAG_LIST parting;
    if (partingObject) {
        std::vector<int> refs;
        hr = pf::AskSelectionEntities(partingObject, refs);
        if (hr == E_NOINTERFACE) return hr;
        if (FAILED(hr)) return E_FAIL;
        for (int r : refs) parting.Add(r);
    }

    pf::ReadOnlyBracket bracket;  // every change is discarded as it closes
    if (FAILED(bracket.Open(face))) return E_FAIL;
    tagGPosition k1{}, k2{};
    // Taken before PivotEntity runs, because its imprint can split the face and leave it smaller.
    if (pf::TopolFindBox(face, &k1, &k2) != GM_ERR_OK) return E_FAIL;
    pf::TempEntity planeEntity;
    int v = PivotEntity(face, &parting, partingKind, plane, planeEntity);
    if (!v) return E_FAIL;
    // A face is replaced by its surface, so that it takes the surface branch below.
    if (pf::IsOfClass(v, GM_CLASS_face) && pf::FaceAskSurface(v, &v) != GM_ERR_OK) return E_FAIL;

    int m = 0;                        // the pivot curve
    GM_interval_t mBounds{};
    tagGPosition g{}, q{};
    tagGUnitVector n{};
    std::vector<pf::BoundedCurve> curves;
    pf::TempEntity faceSurfaceCopy, pivotSurfaceCopy;
    // For a surface pivot the curve is its intersection with the surface of the face, and g is the
    // point of that curve nearest to q.
    if (pf::IsSurface(v)) {
        int surface = 0;
        if (pf::EvaluateFaceAtPosition(face, nullptr, &surface, &q, &n) != GM_ERR_OK) return E_FAIL;
        if (pf::Copy(surface, faceSurfaceCopy.Out()) != GM_ERR_OK || pf::Copy(v, pivotSurfaceCopy.Out()) != GM_ERR_OK ||
            pf::SurfIntersectSurf(faceSurfaceCopy.Tag(), pivotSurfaceCopy.Tag(), curves) != GM_ERR_OK || curves.empty())
            return E_FAIL;
        // Surfaces can meet in several curves, as a plane through a cylinder's axis does in two
        // lines. The first one accepted for the face is taken; if none is, the first curve stays
        // chosen.
        std::size_t chosen = 0;
        if (curves.size() > 1)
            for (std::size_t i = 0; i < curves.size(); ++i) {
                bool accepted = false;
                if (pf::FindDraftPivotCurve(face, curves[i], &accepted) == GM_ERR_OK && accepted) {
                    chosen = i;
                    break;
                }
            }
        m = curves[chosen].curve;
        mBounds = curves[chosen].bounds;
        if (pf::GeomNearestPoint(m, q, &g) != GM_ERR_OK) return E_FAIL;
    } else if (IsEdge(v)) {
        // For an edge the order is reversed: g is the middle of the edge, and q and the normal are
        // then evaluated on the face at g.
        if (pf::EdgeAskCurve(v, &m) != GM_ERR_OK || pf::EdgeFindInterval(v, &mBounds) != GM_ERR_OK) return E_FAIL;
        GcGeometryHandle record{};
        if (pf::CurveRecordFromEdge(v, 0.001, &record) != GM_ERR_OK) return E_FAIL;
        const int st = pf::RecordMidPoint(record, &g);
        // Freed before the status is checked, so a failed midpoint does not leak the record.
        pf::FreeGeometryRecord(&record);
        if (st != GC_STATUS_OK) return E_FAIL;
        if (pf::EvaluateFaceAtPosition(face, &g, nullptr, &q, &n) != GM_ERR_OK) return E_FAIL;
    } else {
        return E_FAIL;
    }

    // the extent of the face along the pivot curve
    tagGPosition p1{}, p2{};
    // The corners of the face's box are projected onto the curve; the extent is thus an estimate,
    // not the exact ends of the face.
    if (pf::GeomNearestPoint(m, k1, &p1) != GM_ERR_OK || pf::GeomNearestPoint(m, k2, &p2) != GM_ERR_OK) return E_FAIL;
    double l1 = 0, l2 = 0;
    double tg = 0, t1 = 0, t2 = 0;
    if (pf::CurveParameterOf(m, g, &tg) == GM_ERR_OK && pf::CurveParameterOf(m, p1, &t1) == GM_ERR_OK &&
        pf::CurveParameterOf(m, p2, &t2) == GM_ERR_OK) {
        pf::CurveFindLength(m, tg, t1, &l1);
        pf::CurveFindLength(m, tg, t2, &l2);
    }
    // The longer way from g counts: lengths 3 and 7 give 7. Both stay 0 if a parameter cannot be
    // found, and then the straight distance between the projected corners is used.
    double length = std::max(l1, l2);
    if (length < 1e-8) length = McDistance(p1, p2);

    const tagGUnitVector minusN = McNegateUnitVector(plane.normal);
    // Perpendicular to both the plane normal and the face normal: (0,0,1) and (1,0,0) give
    // (0,-1,0).
    const tagGVector pivotDir = McCrossProduct(Vec(minusN), Vec(n));
    if (pivotLine) *pivotLine = GcLineRecord{g, McMakeUnitVector(pivotDir.x, pivotDir.y, pivotDir.z), 0.0, length};
    if (dimensionLeg) {
        // Split and step drafts get a leg on one side of g, others on both: length 7 gives 0 to 7
        // or -7 to 7.
        const bool fromZero = draftType == kDraftSplit || draftType == kDraftStep;
        *dimensionLeg = GcLineRecord{g, minusN, fromZero ? 0.0 : -length, length};
    }
    if (sideFlag) {
        // The flag is 0 if q lies more than a right angle away from the reversed normal. With
        // normal (0,0,1), g at the origin and q at (0,0,5), the angle is 180 degrees and the flag
        // 0.
        const tagGVector gq = McPositionDifference(g, q);
        *sideFlag = McAngleBetween(Vec(minusN), gq) > M_PI / 2 ? 0 : 1;
    }
    if (pivotCurve) {
        *pivotCurve = GcGeometryHandle{nullptr, 0, 0};
        // A surface pivot uses the ends of the intersection curve, or the projected corners if
        // those cannot be evaluated.
        tagGPosition a{}, b{};
        if (pf::CurveEval(m, mBounds.value[0], &a) != GM_ERR_OK || pf::CurveEval(m, mBounds.value[1], &b) != GM_ERR_OK)
            a = p1, b = p2;
        // For an edge the projected corners replace its own ends, so the record follows the extent
        // of the face.
        if (IsEdge(v)) a = p1, b = p2;
        if (PivotCurveRecord(m, a, b, pivotCurve) != GM_ERR_OK) return E_FAIL;
    }
    // Done last, because for a surface pivot m is one of these curves and is still read for the
    // pivot record.
    for (const auto& c : curves) pf::DeleteIfAlive(c.curve);
    return S_OK;
}
