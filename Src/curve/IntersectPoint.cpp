// The intersection point feature: the first operand (edges or a profile)
// becomes a wire, every point where a further operand (faces, bodies,
// edges, a reference plane, a profile or a reference axis) meets it is
// imprinted on it as a vertex and named, and the wire is posted.
#include "curve/IntersectPoint.h"

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/copy_validation_interfaces.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "curve/CurveProjection.h"
#include "curve/ProjectionFeatures.h"
#include "frame/KernelHelpers.h"
#include "frame/PlatformCsys.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformProjection.h"
#include "frame/PlatformUtilities.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftWires.h"

namespace curve {
namespace {

using tb::frame::RecomputeOptions;

constexpr const char* kIntersectPointFunction = "JMIntersectPointAssocFunc";
constexpr const char* kIntersectPointBindName = "JMIntersectPointBindFunc";
constexpr int kIntersectPointInputs = 5;
constexpr int kInputFirst = 2;
constexpr int kInputFurther = 3;
enum IntersectPointError {
    kIptErrorInputs = 284,
    kIptErrorFirstRead = 285,
    kIptErrorFurtherKind = 286,
    kIptErrorFurtherRead = 287,
    kIptErrorFirstNotEdges = 288,
    kIptErrorFurtherTopology = 289,
    kIptErrorNoVertices = 291,
    kIptWarningLeftOut = 293,
};
// The geometry functions return 0 for success and otherwise a kernel error code or one of these
// statuses, so a caller can pass either up unchanged.
constexpr int kIptOwnFailure = 3;
constexpr int kIptNoCurve = 986;
constexpr int kIptNoPoint = 35;
constexpr int kIptTrackCreated = 21502;
constexpr double kIptWireTolerance = 1e-8;
// Intersections that are points (not overlaps).
constexpr int kIntersectSimple = GM_INTERSECT_simple;
constexpr int kIntersectTouch = GM_INTERSECT_tangent;
// Key bytes.
constexpr unsigned char kIptKeyNameId = 0;
constexpr unsigned char kIptKeyToken = 4;

// Writes the value low byte first whatever the machine's byte order, so the same ids give the same
// key bytes everywhere. The cast to unsigned keeps the shifts well defined for a negative id; 258
// gives 2, 1, 0, 0.
void PutIptLe32(unsigned char* at, int value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xffu);
}

bool IptHasObject(JIDREF* ref) { return ref && ref->object; }

// A point found on a wire edge with the entity (face or edge) that gave it.
struct FoundPoint {
    tagGPosition at;
    int source;
};

void RemoveOperandTokens(const IntersectOperand& op) {
    for (int i = 0; i < op.bodies.Count(); ++i)
        if (op.bodies[i]) JMDeleteTemporaryAttributeTokens(op.bodies[i]);
}

// Keeps a candidate unless an equal point is kept already.
void KeepPoint(std::vector<FoundPoint>& kept, const tagGPosition& at, int source) {
    // The first source found wins. Where a wire edge passes through the border shared by two
    // faces, both can report the same point, and the face listed first goes into its name; without
    // this test the second would name the same vertex again.
    for (const FoundPoint& k : kept)
        if (McPositionEquals(k.at, at)) return;
    kept.push_back({at, source});
}

void KeepHits(std::vector<FoundPoint>& kept, const std::vector<GM_intersection_t>& hits, int source,
              bool pointsOnly) {
    for (const GM_intersection_t& h : hits) {
        // An overlap is a stretch of curve rather than a point, so callers that need isolated
        // points drop it here. With pointsOnly false the reported position is taken whatever the
        // type of the hit.
        if (pointsOnly && h.type != kIntersectSimple && h.type != kIntersectTouch) continue;
        KeepPoint(kept, {h.vector.coord[0], h.vector.coord[1], h.vector.coord[2]}, source);
    }
}

double Norm3(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// The layout is a fixed byte, a byte telling a token from a naming id, four bytes of wire edge id,
// the kind, and four bytes of the other id. Naming id 258 met by kind 2 with id 5 gives 1, 0, 2,
// 1, 0, 0, 2, 5, 0, 0, 0. The bytes go into the vertex's bound name, so changing their order
// changes the names.
IntersectPointKey MakeIntersectPointKey(bool isToken, int wireEdgeId, int kind, int otherId) {
    IntersectPointKey key{};
    key[0] = 1;
    key[1] = isToken ? kIptKeyToken : kIptKeyNameId;
    PutIptLe32(&key[2], wireEdgeId);
    key[6] = static_cast<unsigned char>(kind);
    PutIptLe32(&key[7], otherId);
    return key;
}

// Names one vertex from the wire edge it lies on and the thing that met it there. No name is made
// unless the lookups for both succeed, so the entities must have an id or token before this is
// called.
int JMAttributeIntersectPoint(int vertex, int namingId, IUnknown* part, int wireEdge, int kind, int other) {
    if (!vertex) return kIptOwnFailure;
    if (kind != 1 && kind != 2 && kind != 4 && kind != 8 && kind != 9) return kIptOwnFailure;
    int edgeId = 0, otherId = other;
    bool edgeToken = false, otherToken = false;
    if (!ProjectionEntityId(wireEdge, &edgeId, &edgeToken)) return kIptOwnFailure;
    // For a plane or an axis the caller passes the object's naming id, which goes into the key as
    // it is; for the other kinds it passes a face or edge tag, which has to be turned into an id
    // first.
    if (kind != 2 && kind != 9 && !ProjectionEntityId(other, &otherId, &otherToken)) return kIptOwnFailure;
    const IntersectPointKey key = MakeIntersectPointKey(edgeToken, edgeId, kind, otherId);
    if (FAILED(pf::CreateBoundName(part, vertex, kIntersectPointBindName, GUID_NULL, namingId, kIntersectPointKeyLength,
                                   key.data(), 1, 0)))
        return kIptOwnFailure;
    return 0;
}

// Answers 0 both when no vertex of the edge lies at the point and when a query fails. The caller
// then tries to imprint the point, so a failure here is not reported on its own.
int JMFindVertexAtPoint(int edge, const tagGPosition& at) {
    std::vector<int> vertices;
    if (pf::AskTopolOfClass(edge, GM_CLASS_vertex, vertices) != 0) return 0;
    pf::TempEntity point;
    if (pf::PointCreate(at, point.Out()) != 0) return 0;
    for (int v : vertices) {
        int flag = 0;
        if (pf::IsPointOnEntity(point.Tag(), v, &flag) == 0 && flag) return v;
    }
    return 0;
}

// Builds a body from the edges or the profile, then strips it to a bare wire. The body is handed
// over by the release at the end; on an earlier return the TempEntity still holds it and *body
// stays 0. After a return of 0 the caller owns the wire.
int JMMakeIntersectPointWire(IntersectOperand& first, IUnknown* table, int namingId, IUnknown* part, int* body,
                             int version) {
    *body = 0;
    pf::TempEntity wire;
    if (first.kind == IntersectOperandKind::Edges) {
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, first.feature.Get(), first.part.Get(),
                                                            &first.entities))) {
            RemoveOperandTokens(first);
            return kIptOwnFailure;
        }
        std::vector<int> edges = pf::TagsOf(first.entities);
        int status = 0;
        // Above version 2 the wire is made with tracking, so that the name of each source edge can
        // be copied to the edge made from it. Lower versions take the general body as it comes,
        // and no names are copied here.
        if (version > 2) {
            tb::frame::GeneralTopologyScope general(true);
            GM_EDGE_make_wire_body_o_t options{1, 1, 1, 1, kIptWireTolerance};
            GM_TOPOL_track_r_t tracking{0, nullptr};
            status = pf::EdgeMakeWireBody(edges, options, wire.Out(), &tracking);
            for (int i = 0; !status && i < tracking.n_track_records; ++i) {
                const GM_TOPOL_track_t& t = tracking.track_records[i];
                // A record with another track code or without a product gives its source edges
                // nothing to pass their names to, so it fails the wire. With two originals and one
                // product, both names are copied onto that product.
                if (t.track != kIptTrackCreated || t.n_product_topols < 1) {
                    status = kIptOwnFailure;
                    break;
                }
                for (int k = 0; k < t.n_original_topols && !status; ++k)
                    if (FAILED(loft::JMCopyEntityMoniker(t.original_topols[k], t.product_topols[0], part, namingId)))
                        status = kIptOwnFailure;
            }
            // Reached after a bad record too, because the loops above stop on status instead of
            // returning; a return there would skip both this and the token removal below.
            pf::FreeTopolTrack(&tracking);
        } else {
            status = pf::TopolMakeGeneralBody(edges, wire.Out());
        }
        // The tokens have served once the wire is made. They go before status is looked at, so a
        // failed build removes them as well.
        RemoveOperandTokens(first);
        if (status) return status;
    } else if (first.kind == IntersectOperandKind::Profile) {
        if (FAILED(pf::CreateNamedProfileWire(part, first.object.Get(), first.feature.Get(), wire.Out())) ||
            !wire.Tag())
            return kIptOwnFailure;
    } else {
        // an axis has no wire to put points on
        return kIptNoPoint;
    }
    std::vector<int> faces, edges, vertices;
    // Faces that came with the body are deleted before the edges and vertices are listed, so the
    // two lists describe what is left and the points are put on a wire without faces.
    if (int err = pf::BodyAskFaces(wire.Tag(), faces)) return err;
    for (int f : faces)
        if (int err = pf::FaceDeleteFromSheet(f)) return err;
    if (int err = pf::BodyAskEdges(wire.Tag(), edges)) return err;
    if (int err = pf::BodyAskVertices(wire.Tag(), vertices)) return err;
    for (const std::vector<int>* list : {&edges, &vertices})
        for (int e : *list)
            if (int err = pf::CheckSubEntity(e)) return err;
    *body = wire.Release();
    return 0;
}

namespace {

// The candidate points where the worker's operand meets one wire edge.
int CandidatePoints(const IntersectOperand& op, const std::vector<int>& entities, int curve,
                    const GM_interval_t& interval, IUnknown* part, int version, std::vector<FoundPoint>& kept) {
    GM_intersect_o_t options{1, 0};
    switch (op.kind) {
        case IntersectOperandKind::Faces:
        case IntersectOperandKind::Bodies:
            for (int face : entities) {
                std::vector<GM_intersection_t> hits;
                // Above version 1 the face itself is intersected and hits of every type are kept.
                // Lower versions intersect the underlying surface, which does not end at the
                // face's edges, so a hit can lie outside the face, and overlaps are dropped.
                if (version > 1) {
                    if (int err = pf::FaceIntersectCurve(face, curve, interval, hits)) return err;
                    KeepHits(kept, hits, face, false);
                } else {
                    int surface = 0;
                    if (pf::FaceAskSurface(face, &surface) != 0 || !surface) continue;
                    if (int err = pf::SurfIntersectCurve(surface, curve, interval, options, hits)) return err;
                    KeepHits(kept, hits, face, true);
                }
            }
            return 0;
        case IntersectOperandKind::Edges:
        case IntersectOperandKind::Profile:
            // a profile is met through the edges of its named wire
            for (int edge : entities) {
                int other = 0;
                GM_interval_t otherInterval{};
                bool sense = true;
                // An edge without a curve ends the whole operand, unlike a face without a surface
                // in the lower version route above, which is passed over.
                if (pf::EdgeAskGeometry(edge, &other, &otherInterval, &sense) != 0 || !other) return kIptNoCurve;
                std::vector<GM_intersection_t> hits;
                if (int err = pf::CurveIntersectCurveHits(curve, interval, other, otherInterval, hits)) return err;
                KeepHits(kept, hits, edge, true);
            }
            return 0;
        case IntersectOperandKind::RefPlane: {
            const double nl = Norm3(op.plane.normal), xl = Norm3(op.plane.xDirection);
            // Written as !(x > 0) so that a NaN length is refused along with a zero one; either
            // would spoil the divisions below.
            if (!(nl > 0) || !(xl > 0)) return kIptOwnFailure;
            pf::TempEntity plane;
            if (int err = pf::PlaneCreate({op.plane.origin[0], op.plane.origin[1], op.plane.origin[2]},
                                          {op.plane.normal[0] / nl, op.plane.normal[1] / nl, op.plane.normal[2] / nl},
                                          {op.plane.xDirection[0] / xl, op.plane.xDirection[1] / xl,
                                           op.plane.xDirection[2] / xl},
                                          plane.Out()))
                return err;
            std::vector<GM_intersection_t> hits;
            if (int err = pf::SurfIntersectCurve(plane.Tag(), curve, interval, options, hits)) return err;
            // The source is 0 because a plane has no face or edge tag; the operand's naming id
            // takes its place when the point is named.
            KeepHits(kept, hits, 0, true);
            return 0;
        }
        case IntersectOperandKind::RefAxis: {
            const double dl = Norm3(op.line.direction);
            if (!(dl > 0)) return kIptOwnFailure;
            pf::TempEntity line;
            if (int err = pf::LineCreate({op.line.origin[0], op.line.origin[1], op.line.origin[2]},
                                         {op.line.direction[0] / dl, op.line.direction[1] / dl,
                                          op.line.direction[2] / dl},
                                         line.Out()))
                return err;
            std::vector<GM_intersection_t> hits;
            // The axis is passed with its own interval, so one that runs from 2 to 5 along its
            // direction gives no hit where its endless line would meet the wire at 7.
            if (int err = pf::CurveIntersectCurveHits(curve, interval, line.Tag(), GM_interval_t{{op.line.start, op.line.end}},
                                                      hits))
                return err;
            KeepHits(kept, hits, 0, true);
            return 0;
        }
        default:
            (void)part;
            return kIptOwnFailure;
    }
}

}  // namespace

// Every point where the operand meets one wire edge, imprinted and named.
int JMIntersectPointsWithEntities(const IntersectOperand& op, const std::vector<int>& entities, int wireEdge,
                                  int namingId, IUnknown* part, int* found, int version) {
    int curve = 0;
    GM_interval_t interval{};
    bool sense = true;
    if (pf::EdgeAskGeometry(wireEdge, &curve, &interval, &sense) != 0 || !curve) return kIptNoCurve;
    std::vector<FoundPoint> kept;
    // The candidates are all computed on the full interval before the first imprint, since an
    // imprint splits the edge and shortens what the tag wireEdge stands for.
    if (int err = CandidatePoints(op, entities, curve, interval, part, version, kept)) return err;
    const int modeDef = pf::GetIntersectionMode();
    // the operand's kind as the key gives it
    int kind = 1;
    // The kind goes into the key and so is part of the point's name. A profile shares 4 with
    // edges, as its points come from the edges of a wire; faces and bodies share 1, as both are
    // met face by face.
    if (op.kind == IntersectOperandKind::RefPlane) kind = 2;
    else if (op.kind == IntersectOperandKind::Edges || op.kind == IntersectOperandKind::Profile) kind = 4;
    else if (op.kind == IntersectOperandKind::RefAxis) kind = 9;
    // An imprint inside an edge leaves part of it under the old tag and gives the rest as a new
    // piece, and a later point may lie on either. Three points inside one edge can thus grow the
    // list to four entries, and each point is tried on them in turn until one takes it.
    std::vector<int> working{wireEdge};
    for (const FoundPoint& p : kept) {
        int vertex = 0, took = 0, lastError = kIptNoPoint;
        for (size_t i = 0; i < working.size() && !vertex; ++i) {
            const int edge = working[i];
            // A vertex already there is looked for first, so a hit at an end of the edge, or at a
            // point imprinted for an earlier operand, reuses that vertex.
            if (const int at = JMFindVertexAtPoint(edge, p.at)) {
                vertex = at;
                took = edge;
                // Work counts the result's vertices that lack this attribute, so a reused vertex
                // has to lose it. Otherwise a wire met only at its end vertex would show no points
                // and fail.
                if (modeDef) pf::DeleteAttribs(vertex, modeDef);
                break;
            }
            int piece = 0;
            const int err = pf::EdgeImprintPoint(edge, p.at, &vertex, &piece);
            // A refusal by one piece is not final, since the point may lie on another. The last
            // error goes back when no piece takes the point.
            if (err) {
                vertex = 0;
                lastError = err;
                continue;
            }
            took = edge;
            if (piece) working.push_back(piece);
        }
        if (!vertex) return lastError;
        const int other = (kind == 2 || kind == 9) ? op.namingId : p.source;
        // The edge named is the piece that took the point, which after a split need not be
        // wireEdge. On a failure the imprint stays on the wire, and JMComputeIntersectPoints rolls
        // it back.
        if (int err = JMAttributeIntersectPoint(vertex, namingId, part, took, kind, other)) return err;
        *found = 1;
    }
    return 0;
}

// Takes one operand through every edge the wire has on entry. The list is read once, and pieces
// split off on the way are followed by JMIntersectPointsWithEntities itself. An error on one edge
// ends the operand, with its earlier imprints still on the wire for the caller to undo.
int JMIntersectPointWithOperand(IntersectOperand& op, IUnknown* table, int namingId, IUnknown* part, int* found,
                                int wire, int version) {
    std::vector<int> wireEdges;
    if (int err = pf::BodyAskEdges(wire, wireEdges)) return err;
    for (int e : wireEdges) {
        std::vector<int> entities;
        // Declared in the loop body because entities holds tags of this wire's edges: it has to
        // last until the points of this pass are named.
        pf::TempEntity profileWire;
        // Tokens are set again in each pass because the end of the pass takes them off, and the
        // names made in between are looked up from these entities. A plane or an axis takes no
        // branch and goes on with an empty list, its geometry being in the operand.
        if (op.kind == IntersectOperandKind::Faces || op.kind == IntersectOperandKind::Edges) {
            if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, op.feature.Get(), op.part.Get(),
                                                                &op.entities)))
                return kIptOwnFailure;
            entities = pf::TagsOf(op.entities);
        } else if (op.kind == IntersectOperandKind::Bodies) {
            TAG_LIST faces;
            for (int i = 0; i < op.entities.Count(); ++i) {
                std::vector<int> fs;
                if (int err = pf::BodyAskFaces(op.entities[i], fs)) return err;
                for (int f : fs) faces.Add(f);
            }
            if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, op.feature.Get(), op.part.Get(), &faces)))
                return kIptOwnFailure;
            entities = pf::TagsOf(faces);
        } else if (op.kind == IntersectOperandKind::Profile) {
            if (FAILED(pf::CreateNamedProfileWire(part, op.object.Get(), op.feature.Get(), profileWire.Out())) ||
                !profileWire.Tag())
                return kIptOwnFailure;
            if (int err = pf::BodyAskEdges(profileWire.Tag(), entities)) return err;
        }
        const int err = JMIntersectPointsWithEntities(op, entities, e, namingId, part, found, version);
        if (op.kind == IntersectOperandKind::Faces || op.kind == IntersectOperandKind::Edges ||
            op.kind == IntersectOperandKind::Bodies) {
            // Done before err is looked at, so the tokens also come off when the intersection
            // failed.
            RemoveOperandTokens(op);
            if (op.kind == IntersectOperandKind::Bodies)
                for (int i = 0; i < op.entities.Count(); ++i) JMDeleteTemporaryAttributeTokens(op.entities[i]);
        }
        if (err) return err;
    }
    return 0;
}

// Builds the wire, lets each further operand put its points on it, and hands it over if at least
// one was found. A failure on the first operand ends the feature, while a further operand that
// fails is left out with a warning: if the second of two fails, the result has the first one's
// points and *warning is 293.
int JMComputeIntersectPoints(IntersectPointOperands& operands, int namingId, IUnknown* part, IUnknown* feature,
                             int* body, int* warning, int version) {
    *body = 0;
    *warning = 0;
    ComPtr<IUnknown> table;
    if (FAILED(pf::GetFeatureMonikerTable(part, feature, table.ReleaseAndGetAddressOf()))) return kIptOwnFailure;
    pf::TempEntity wire;
    if (int err = JMMakeIntersectPointWire(operands.first, table.Get(), namingId, part, wire.Out(), version))
        return err;
    int found = 0;
    int partition = 0;
    if (int err = pf::AskPartition(wire.Tag(), &partition)) return err;
    for (IntersectOperand& op : operands.further) {
        // (a rollback mark rather than a copy of the wire: it costs what the
        // operand changes, where a copy reads every piece the points before
        // it made)
        pf::PartitionMark before;
        // The mark is made anew for each operand, so going back to it undoes that operand alone
        // and keeps the points of those before it.
        if (int err = before.Make(partition)) return err;
        // Kept apart from found because an operand can place points on one wire edge and fail on
        // the next; those points are rolled back and must not count.
        int foundHere = 0;
        if (JMIntersectPointWithOperand(op, table.Get(), namingId, part, &foundHere, wire.Tag(), version) != 0) {
            // the operand is left out: the wire as it was before it
            *warning = kIptWarningLeftOut;
            if (int err = before.Goto()) return err;
            continue;
        }
        found |= foundHere;
    }
    int w = wire.Tag();
    // The wire's own tokens stay until the last operand is done, because a point's key may be
    // built from the token of its wire edge.
    if (FAILED(JMDeleteTemporaryAttributeTokensOnBody(&w, 0))) return kIptOwnFailure;
    // Reached with nothing found when no operand met the wire or when those that did were left
    // out. *warning may be set by then, but no body goes back with it.
    if (!found) return kIptNoPoint;
    *body = wire.Release();
    return 0;
}

namespace {

RecomputeOptions IntersectPointOptions() {
    RecomputeOptions o;
    o.function = kIntersectPointFunction;
    o.inputCount = kIntersectPointInputs;
    o.postOnCountMismatch = true;
    o.resultKind = kResultKindConstruction | kResultKindPointFlag;
    o.debugName = "intpoint";
    return o;
}

// CheckInputs fills operands_, Work turns them into resultBody_, and NameResult names that body,
// so each step relies on the one before it.
class IntersectPointFrame final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    // The inputs are all read before any geometry is made, and one unreadable further input fails
    // the feature. Trouble with a further operand is softened to a warning only later, during the
    // intersection.
    HRESULT CheckInputs() override {
        pf::GetIntersectionMode();
        JIDREF* first = Input(kInputFirst);
        if (!IptHasObject(first)) return Fail(kIptErrorInputs);
        int version = 0;
        if (HRESULT hr = pf::AskFeatureVersion(feature_.Get(), &version); FAILED(hr)) return hr;
        if (HRESULT hr = ReadFirst(first); FAILED(hr)) return hr;
        int count = 0;
        JIDREF* further = List(kInputFurther, &count);
        if (!further || count <= 0) return Fail(kIptErrorInputs);
        for (int i = 0; i < count; ++i) {
            // The operand is created in the list and filled in place, so a partly read one already
            // belongs to the frame and is released with it.
            operands_.further.emplace_back();
            if (HRESULT hr = ReadFurther(&further[i], operands_.further.back()); FAILED(hr)) return hr;
        }
        return S_OK;
    }

    HRESULT Work() override {
        int warning = 0;
        const int status = JMComputeIntersectPoints(operands_, featureId_, domain_.Get(), feature_.Get(), &resultBody_,
                                                    &warning, version_);
        // The body is tested rather than the status because JMComputeIntersectPoints sets it on
        // success alone; the status then tells why there is none.
        if (!resultBody_) {
            kernelStatus_ = status ? status : kIptNoPoint;
            return E_FAIL;
        }
        // The points are the vertices without the mark every vertex of the
        // wire had before the imprints (a reused vertex lost it).
        int points = 0;
        const int err =
            pf::TopolCountEntitiesWithoutAttdef(resultBody_, GM_CLASS_vertex, pf::GetIntersectionMode(), &points);
        if (points == 0) {
            kernelStatus_ = kIptNoPoint;
            return E_FAIL;
        }
        if (err == kIptNoPoint) return Fail(kIptErrorNoVertices);
        if (err) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        // The warning goes into the error field while the step still succeeds, so the result is
        // kept although an operand was left out.
        if (warning) featureError_ = warning;
        return S_OK;
    }

    HRESULT NameResult() override {
        if (FAILED(pf::NameResultBodyOf(domain_.Get(), resultBody_, featureId_, 0, 1))) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
        return S_OK;
    }

private:
    // Fills both entity lists and leaves the kind to the caller. An entity without an owning body
    // adds nothing to bodies, so the two lists cannot be paired by index. An empty selection
    // counts as a read error.
    HRESULT ReadProxy(JIDREF* ref, IntersectOperand& op, int queryError, int readError) {
        ComPtr<IJTopoProxy> proxy;
        if (FAILED(ref->object->QueryInterface(IJTopoProxy::iid, proxy.AsOut())) || !proxy) return Fail(queryError);
        std::vector<int> entities;
        const HRESULT hr = pf::AskSelectionEntities(proxy.Get(), entities);
        if (FAILED(hr) || entities.empty()) return Fail(readError);
        for (int e : entities) {
            op.entities.Add(e);
            if (const int b = pf::GetOwningBody(e)) op.bodies.Add(b);
        }
        return S_OK;
    }

    // The token update needs both the owning feature and its part, so a missing one is reported
    // here as an input error.
    HRESULT ReadOwner(JIDREF* ref, IntersectOperand& op, int error) {
        if (FAILED(pf::ProxyOwningFeature(ref->object, op.feature.ReleaseAndGetAddressOf())) || !op.feature ||
            FAILED(pf::GetFeatureDomain(op.feature.Get(), op.part.ReleaseAndGetAddressOf())) || !op.part)
            return Fail(error);
        return S_OK;
    }

    HRESULT ReadAxis(JIDREF* ref, IntersectOperand& op) {
        op.kind = IntersectOperandKind::RefAxis;
        ComPtr<IJLine> line;
        if (FAILED(ref->object->QueryInterface(IJLine::iid, line.AsOut())) || !line) return Fail(kIptErrorFurtherKind);
        tagGPosition p{};
        tagGUnitVector d{};
        if (FAILED(line->GetLine(&p, &d))) return Fail(kIptErrorFurtherRead);
        // An axis that gives no end points keeps this interval, which spans the kernel's size box
        // on both sides of the origin.
        op.line = HostLineRecord{{p.x, p.y, p.z}, {d.x, d.y, d.z}, -GM_SIZE_BOX, GM_SIZE_BOX};
        tagGPosition a{}, b{};
        if (SUCCEEDED(line->GetEndPoints(&a, &b))) {
            // Each end point is projected onto the direction, which gives its signed distance from
            // the origin. With the origin at x = 1, direction (1, 0, 0) and ends at x = 3 and x =
            // 6, the interval is 2 to 5.
            op.line.start = (a.x - p.x) * d.x + (a.y - p.y) * d.y + (a.z - p.z) * d.z;
            op.line.end = (b.x - p.x) * d.x + (b.y - p.y) * d.y + (b.z - p.z) * d.z;
        }
        if (FAILED(pf::GetFeatureId(line.Get(), &op.namingId))) return E_FAIL;
        return S_OK;
    }

    HRESULT ReadFirst(JIDREF* ref) {
        IntersectOperand& op = operands_.first;
        if (ref->iid == IJTopoProxy::iid) {
            if (HRESULT hr = ReadProxy(ref, op, kIptErrorInputs, kIptErrorFirstRead); FAILED(hr)) return hr;
            if (!IsEdgeInput(ref->object)) return Fail(kIptErrorFirstNotEdges);
            op.kind = IntersectOperandKind::Edges;
            return ReadOwner(ref, op, kIptErrorFirstRead);
        }
        if (ref->iid == IJProfile::iid) {
            op.kind = IntersectOperandKind::Profile;
            op.feature = feature_;
            if (FAILED(ref->object->QueryInterface(IJProfile::iid, op.object.AsOut())) || !op.object)
                return Fail(kIptErrorInputs);
            return S_OK;
        }
        if (ref->iid == IJRefAxis::iid) return ReadAxis(ref, op);
        return Fail(kIptErrorInputs);
    }

    HRESULT ReadFurther(JIDREF* ref, IntersectOperand& op) {
        if (!ref->object) return Fail(kIptErrorFurtherKind);
        if (ref->iid == IJTopoProxy::iid) {
            if (HRESULT hr = ReadProxy(ref, op, kIptErrorFurtherKind, kIptErrorFurtherRead); FAILED(hr)) return hr;
            // At most one of these tests can hold, since they compare one common class. Faces and
            // bodies mixed in one input pass none and end in the topology error.
            if (IsEdgeInput(ref->object)) op.kind = IntersectOperandKind::Edges;
            else if (IsFaceInput(ref->object)) op.kind = IntersectOperandKind::Faces;
            else if (IsBodyInput(ref->object)) op.kind = IntersectOperandKind::Bodies;
            else return Fail(kIptErrorFurtherTopology);
            return ReadOwner(ref, op, kIptErrorFurtherRead);
        }
        if (ref->iid == IJProfile::iid) {
            op.kind = IntersectOperandKind::Profile;
            op.feature = feature_;
            if (FAILED(ref->object->QueryInterface(IJProfile::iid, op.object.AsOut())) || !op.object)
                return Fail(kIptErrorInputs);
            return S_OK;
        }
        if (ref->iid == IJRefPlane::iid) {
            op.kind = IntersectOperandKind::RefPlane;
            ComPtr<IJRefPlane> plane;
            if (FAILED(ref->object->QueryInterface(IJRefPlane::iid, plane.AsOut())) || !plane)
                return Fail(kIptErrorFurtherKind);
            if (FAILED(plane->GetPlane(&op.plane, nullptr))) return Fail(kIptErrorFurtherRead);
            if (FAILED(pf::GetFeatureId(ref->object, &op.namingId))) return E_FAIL;
            return S_OK;
        }
        if (ref->iid == IJRefAxis::iid) return ReadAxis(ref, op);
        return Fail(kIptErrorFurtherKind);
    }

    IntersectPointOperands operands_;
};

}  // namespace
}  // namespace curve

extern "C" HRESULT JMIntersectPointAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough) {
    // Built on the first call and shared by later ones; what belongs to a single recompute is held
    // by the frame.
    static const tb::frame::RecomputeOptions options = curve::IntersectPointOptions();
    curve::IntersectPointFrame frame(options, count, inputs, context, output, propertyCopy, passThrough);
    return frame.Run();
}
