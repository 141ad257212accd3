// Curve and point projection: the projected element as a wire, the targets
// as one sheet, the projections themselves and the names of what they make.
#include "curve/CurveProjection.h"

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHoles.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformProjection.h"
#include "frame/PlatformSheets.h"
#include "frame/PlatformUtilities.h"
#include "frame/TokenAttributes.h"
#include "loft/BCurveOps.h"
#include "sweep/MultiSweepHelpers.h"

namespace curve {
namespace {

// Tolerance of a projection along a direction and of the result wire's joins.
constexpr double kProjectAlongTolerance = 1e-8;
// The normal projection's tolerance: a tenth of the edge, at most this.
constexpr double kProjectNormalMaxTolerance = 1e-6;
// The share meets the cap at an edge length of 1e-5; longer edges get the cap.
constexpr double kProjectNormalShare = 0.1;
// The point segment reaches past the target's box by this much.
constexpr double kPointSegmentMargin = 1e-7;
// Bytes 2-5 of a projected point's key.
constexpr int kProjectedPointSource = 49;
// Serves twice: as byte 6 of both keys, and as the onFace argument, which the naming functions
// refuse when it has any other value.
constexpr unsigned char kKeyOnFace = 1;
// Byte 1 of a key tells what bytes 2-5 hold: 0 for a name id, 4 for a token, 6 for the fixed
// number of a projected point.
constexpr unsigned char kKeyNameId = 0;
constexpr unsigned char kKeyToken = 4;
constexpr unsigned char kKeyPointKind = 6;
// Tracking of a copy that became one new entity.
constexpr int kTrackCreated = 21502;
// The range query answers a nearest point with this result.
constexpr int kRangeFound = 18270;
constexpr int kRangeBoundNone = 18260;

// Writes the low byte first whatever the byte order of the machine, so keys come out alike
// everywhere. 300 becomes 2c 01 00 00 in hexadecimal. The cast to unsigned gives negative values
// defined bits: -1 becomes four ff bytes.
void PutLe32(unsigned char* at, int value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xffu);
}

// The first face an edge has a fin on (0: none).
int FirstFaceOfEdge(int edge) {
    // A failed query and an edge without faces both give 0, which the callers treat as a failed
    // projection.
    std::vector<int> faces;
    if (pf::AskTopolOfClass(edge, GM_CLASS_face, faces) != 0 || faces.empty()) return 0;
    return faces.front();
}

// Removes the temporary tokens from every owning body of the operand.
void DeleteOperandTokens(const IntersectOperand& op) {
    for (int i = 0; i < op.bodies.Count(); ++i)
        if (op.bodies[i]) JMDeleteTemporaryAttributeTokens(op.bodies[i]);
}

// The moniker table of the recomputed feature (null when it cannot be had).
HRESULT ProjectionMonikerTable(IUnknown* part, IUnknown* feature, ComPtr<IUnknown>& table) {
    return pf::GetFeatureMonikerTable(part, feature, table.ReleaseAndGetAddressOf());
}

tagGVector Scaled(const double* v, double s) { return {v[0] * s, v[1] * s, v[2] * s}; }

// Returns false and leaves n untouched when the normal has no length or is not finite. A normal of
// (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
bool UnitNormalOf(const HostPlaneRecord& plane, double n[3]) {
    const double len = std::sqrt(plane.normal[0] * plane.normal[0] + plane.normal[1] * plane.normal[1] +
                                 plane.normal[2] * plane.normal[2]);
    if (!std::isfinite(len) || len <= 0) return false;
    for (int i = 0; i < 3; ++i) n[i] = plane.normal[i] / len;
    return true;
}

// The sheet's faces: exactly one wanted for a point.
int LoneFaceOf(int sheet) {
    // Gives 0 for a failed query, for no face and for several faces alike. The point projections
    // rely on this to refuse a target of more than one face.
    std::vector<int> faces;
    if (pf::BodyAskFaces(sheet, faces) != 0 || faces.size() != 1) return 0;
    return faces.front();
}

// Makes the point body at the position on face F and names its vertex.
int MakeNamedPointBody(const tagGPosition& at, int face, int namingId, IUnknown* part, int* body) {
    pf::TempEntity point;
    if (pf::PointCreate(at, point.Out()) != 0) return kProjectionPointFailed;
    pf::TempEntity made;
    if (pf::PointMakeMinimumBody(point.Tag(), made.Out()) != 0) return kProjectionPointFailed;
    int vertex = 0;
    if (pf::PointAskVertex(point.Tag(), &vertex) != 0 || !vertex) return kProjectionPointFailed;
    // On failure the naming call has already deleted the body that owns the vertex, so the holder
    // must let go of its tag here or the body would be deleted twice.
    if (JMNameProjectedPoint(vertex, namingId, part, kKeyOnFace, face) != 0) {
        made.Release();  // deleted with its vertex
        return kProjectionPointFailed;
    }
    *body = made.Release();
    return 0;
}

}  // namespace

// ---- keys and names ----------------------------------------------------------------

ProjectedEdgeKey MakeProjectedEdgeKey(bool isToken, int sourceId, int faceId) {
    // Layout: byte 0 is 1, byte 1 the kind of source id, bytes 2-5 the source id, byte 6 the
    // on-face mark and bytes 7-10 the face id. Source name id 300 on face 7 gives 01 00 2c 01 00
    // 00 01 07 00 00 00.
    ProjectedEdgeKey key{};
    key[0] = 1;
    key[1] = isToken ? kKeyToken : kKeyNameId;
    PutLe32(&key[2], sourceId);
    key[6] = kKeyOnFace;
    PutLe32(&key[7], faceId);
    return key;
}

ProjectedPointKey MakeProjectedPointKey(int faceId) {
    // Laid out like the edge key, but with a fixed source number, so the face id is the one part
    // that varies. On face 7 the bytes are 01 06 31 00 00 00 01 07 00 00 00.
    ProjectedPointKey key{};
    key[0] = 1;
    key[1] = kKeyPointKind;
    PutLe32(&key[2], kProjectedPointSource);
    key[6] = kKeyOnFace;
    PutLe32(&key[7], faceId);
    return key;
}

// Finds the number by which an entity can be named: its name id if it has one, otherwise its
// temporary token. *isToken says which of the two it is, since the same number may occur in both.
// On false the outputs are 0 and false.
bool ProjectionEntityId(int entity, int* id, bool* isToken) {
    *id = 0;
    *isToken = false;
    if (!entity) return false;
    int ids[1] = {0};
    int count = 0;
    // An id of 0 or the no-name value does not count as a name, and the search goes on to the
    // token.
    if (pf::AskNameIds(entity, ids, 1, &count) >= 0 && count > 0 && ids[0] != pf::kNoNameId && ids[0] != 0) {
        *id = ids[0];
        return true;
    }
    int token = 0;
    if (JMAttributeHasTokenAttribute(entity, &token, nullptr) == 0) {
        *id = token;
        *isToken = true;
        return true;
    }
    return false;
}

// The name is made of the source edge's id and the id of the face it landed on, so both entities
// must still carry a name or token at the time of the call. Nothing is deleted on failure; the
// edge stays with the caller.
int JMNameProjectedEdge(int edge, int namingId, IUnknown* part, int sourceEdge, int onFace, int face, int version) {
    if (!edge || onFace != kKeyOnFace) return kProjectionOwnFailure;
    int sourceId = 0, faceId = 0;
    bool sourceToken = false, faceToken = false;
    if (!ProjectionEntityId(sourceEdge, &sourceId, &sourceToken)) return kProjectionOwnFailure;
    if (!ProjectionEntityId(face, &faceId, &faceToken)) return kProjectionOwnFailure;
    const ProjectedEdgeKey key = MakeProjectedEdgeKey(sourceToken, sourceId, faceId);
    // Versions above 1 bind through the Ex name and the rest through the plain one; the key bytes
    // are the same for both.
    const char* bind = version > 1 ? kProjectedEdgeBindNameEx : kProjectedEdgeBindName;
    if (FAILED(pf::CreateBoundName(part, edge, bind, GUID_NULL, namingId, kProjectionKeyLength, key.data(), 1, 0)))
        return kProjectionOwnFailure;
    return 0;
}

// Takes over the cleanup on failure: the whole body owning the vertex is deleted, so a caller must
// not delete it again.
int JMNameProjectedPoint(int vertex, int namingId, IUnknown* part, int onFace, int face) {
    int faceId = 0;
    bool faceToken = false;
    // The order of the tests matters, as faceId has to be read before the key is built from it.
    // The temporary key lives until the end of this full expression, which keeps its data valid
    // during the call.
    if (!vertex || onFace != kKeyOnFace || !ProjectionEntityId(face, &faceId, &faceToken) ||
        FAILED(pf::CreateBoundName(part, vertex, kProjectedPointBindName, GUID_NULL, namingId, kProjectionKeyLength,
                                   MakeProjectedPointKey(faceId).data(), 1, 0))) {
        if (vertex) pf::Delete(pf::GetOwningBody(vertex));
        return kProjectionPointFailed;
    }
    return 0;
}

// Answers 1 when the edge also borders a face of another identity. With a face of id 7, neighbours
// 7 and 9 give 1, while a second face with id 7 gives 0, so two pieces of one named face do not
// count as foreign. It also answers 0 when the identity or the faces cannot be read.
int JMIsOnForeignFace(int edge, int face) {
    int faceId = 0;
    bool faceToken = false;
    if (!ProjectionEntityId(face, &faceId, &faceToken)) return 0;
    std::vector<int> faces;
    if (pf::AskTopolOfClass(edge, GM_CLASS_face, faces) != 0 || faces.empty()) return 0;
    for (int other : faces) {
        if (other == face) continue;
        int otherId = 0;
        bool otherToken = false;
        // a face known by no id cannot be told apart from this one
        if (!ProjectionEntityId(other, &otherId, &otherToken)) continue;
        // The kind is compared as well as the number: name id 5 and token 5 are different faces.
        if (otherId != faceId || otherToken != faceToken) return 1;
    }
    return 0;
}

// ---- the wire and the sheet ----------------------------------------------------------

int JMMakeProjectionWire(IntersectOperand& element, IUnknown* table, int namingId, IUnknown* part, int* wire) {
    *wire = 0;
    // Holds the wire until the end, so that every early return below deletes what has been made so
    // far.
    pf::TempEntity made;
    if (element.kind == IntersectOperandKind::Edges) {
        // only the first connected chain is projected
        TAG_LIST edges = element.entities;
        TAG_LIST chain;
        pf::ExtractEdgeChain(&edges, &chain, 1, McGetDistanceTolerance());
        if (chain.Count() == 0) return kProjectionOwnFailure;
        // The chain's edges must be attributed before the imprint that names the new ones.
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, element.feature.Get(), element.part.Get(),
                                                            &chain))) {
            DeleteOperandTokens(element);
            return kProjectionOwnFailure;
        }
        // The result is checked after the tokens are removed, so a failed imprint does not leave
        // them on the operand's bodies.
        const HRESULT hr = ImprintCurvesAndName(&chain, part, namingId, made.Out());
        DeleteOperandTokens(element);
        if (FAILED(hr) || !made.Tag()) return kProjectionOwnFailure;
    } else if (element.kind == IntersectOperandKind::Profile) {
        ComPtr<IJProfile> profile;
        // The query merely proves that the object is a profile; the wire is then made from the
        // object itself.
        if (!element.object || FAILED(element.object->QueryInterface(IJProfile::iid, profile.AsOut())) || !profile)
            return kProjectionOwnFailure;
        if (FAILED(pf::CreateNamedProfileWire(part, element.object.Get(), element.feature.Get(), made.Out())) ||
            !made.Tag())
            return kProjectionOwnFailure;
    } else {
        return kProjectionOwnFailure;
    }
    std::vector<int> faces;
    // What was made may carry faces. They are removed so that the caller gets edges alone to
    // project.
    if (int err = pf::BodyAskFaces(made.Tag(), faces)) return err;
    for (int f : faces)
        if (int err = pf::FaceDeleteFromSheet(f)) return err;
    pf::DebugCheckBody(made.Tag(), "projectionCurve");
    *wire = made.Release();
    return 0;
}

int JMMakeProjectionTarget(std::vector<IntersectOperand>& targets, IUnknown* table, int namingId, IUnknown* part,
                           int* sheet) {
    *sheet = 0;
    // A reference plane is accepted as the sole target. Among several targets it falls through to
    // the loop below and fails there as an unsupported kind.
    if (targets.size() == 1 && targets.front().kind == IntersectOperandKind::RefPlane) {
        const HostPlaneRecord& p = targets.front().plane;
        double n[3];
        if (!UnitNormalOf(p, n)) return kProjectionOwnFailure;
        // any direction across the normal serves as the sheet's reference
        tagGVector x = McCrossProduct({n[0], n[1], n[2]}, std::fabs(n[0]) < 0.9 ? tagGVector{1, 0, 0}
                                                                                : tagGVector{0, 1, 0});
        // This length cannot be zero. The x axis is crossed with the normal only while |n.x| is
        // below 0.9, which leaves a length above 0.43; otherwise the y axis is used and the length
        // is at least 0.9. For the normal (0, 0, 1) the reference is (0, 1, 0).
        const double xl = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
        pf::TempEntity plane;
        if (int err = pf::PlaneCreate({p.origin[0], p.origin[1], p.origin[2]}, {n[0], n[1], n[2]},
                                      {x.x / xl, x.y / xl, x.z / xl}, plane.Out()))
            return err;
        // The sheet spans the full parameter box the plane surface reports; it is not fitted to
        // the element being projected.
        GM_uvbox_t box{};
        if (int err = pf::SurfAskUvbox(plane.Tag(), &box)) return err;
        pf::TempEntity made;
        if (int err = pf::SurfMakeSheetBody(plane.Tag(), box, made.Out())) return err;
        plane.Release();  // the sheet's face holds it now
        const int face = LoneFaceOf(made.Tag());
        if (!face || FAILED(pf::NameFaceByRole(part, face, targets.front().namingId, namingId, 0)))
            return kProjectionOwnFailure;
        pf::DebugCheckBody(made.Tag(), "projectionSurface");
        *sheet = made.Release();
        return 0;
    }
    std::vector<int> faces;
    int status = 0;
    // Errors in this loop set status and break instead of returning, because the tokens have to be
    // taken off the targets further down whatever happens.
    for (IntersectOperand& t : targets) {
        if (t.kind == IntersectOperandKind::Faces) {
            // The faces are attributed before they are copied into the sheet, as the copies take
            // their identity from these tokens.
            if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, t.feature.Get(), t.part.Get(), &t.entities))) {
                status = kProjectionOwnFailure;
                break;
            }
            for (int i = 0; i < t.entities.Count(); ++i)
                if (t.entities[i]) faces.push_back(t.entities[i]);
        } else if (t.kind == IntersectOperandKind::Bodies) {
            TAG_LIST bodyFaces;
            for (int i = 0; i < t.entities.Count(); ++i) {
                std::vector<int> fs;
                if (int err = pf::BodyAskFaces(t.entities[i], fs)) {
                    status = err;
                    break;
                }
                for (int f : fs) bodyFaces.Add(f);
            }
            // The break above leaves the inner loop only; this one stops the walk over the
            // targets.
            if (status) break;
            if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, t.feature.Get(), t.part.Get(), &bodyFaces))) {
                status = kProjectionOwnFailure;
                break;
            }
            for (int i = 0; i < bodyFaces.Count(); ++i) faces.push_back(bodyFaces[i]);
        } else {
            status = kProjectionOwnFailure;
            break;
        }
    }
    std::vector<int> sheets;
    if (!status && faces.empty()) status = kProjectionOwnFailure;
    if (!status) status = pf::FaceMakeSheetBodies("projectionSurface", faces, sheets);
    // The faces must come out as one sheet. Faces that end up in two or more sheets are refused,
    // and the sheets are deleted below.
    if (!status && sheets.size() != 1) status = kProjectionOwnFailure;
    // the sheet's copies keep the tokens; the targets lose theirs
    for (const IntersectOperand& t : targets) {
        // For a body target the entities are the bodies themselves; for the other kinds the owning
        // bodies are listed separately in the operand.
        if (t.kind == IntersectOperandKind::Bodies)
            for (int i = 0; i < t.entities.Count(); ++i) JMDeleteTemporaryAttributeTokens(t.entities[i]);
        else
            DeleteOperandTokens(t);
    }
    if (status) {
        pf::DeleteEntities(sheets);
        return status;
    }
    pf::DebugCheckBody(sheets.front(), "projectionSurface");
    *sheet = sheets.front();
    return 0;
}

// ---- curves along the normal -----------------------------------------------------------

namespace {

// The wire, the sheet and the holding body of one curve projection, deleted
// on every path.
struct ProjectionWork {
    pf::TempEntity wire, sheet, holding;
};

// Projects one wire edge along a direction; the named sheet edges join the
// list and the edge's record.
int ProjectEdgeAlong(int edge, const tagGVector& direction, int sheet, int namingId, IUnknown* part, int version,
                     std::vector<int>& projected, ProjectionEdgeRecords* records) {
    pf::TempEntity bcurve;
    unsigned char exact = 0;
    // The projection works on a B-curve made from the edge. It is temporary and goes when this
    // function returns.
    if (loft::JMMakeEdgeBCurve(edge, false, bcurve.Out(), &exact, false) != 0 || !bcurve.Tag())
        return kProjectionOwnFailure;
    std::vector<int> made;
    if (int err = pf::CurveProject(sheet, bcurve.Tag(), kProjectAlongTolerance, direction, made)) return err;
    for (int pe : made) {
        const int face = FirstFaceOfEdge(pe);
        // A projected edge must lie on a face, and must not border a face of another identity,
        // because its name holds one face id and would be ambiguous.
        if (!face || JMIsOnForeignFace(pe, face) == 1) return kProjectionOwnFailure;
        if (int err = JMNameProjectedEdge(pe, namingId, part, edge, kKeyOnFace, face, version)) return err;
        projected.push_back(pe);
        if (records) {
            // A new record starts when the source edge changes. The caller runs through all
            // directions of one edge before going to the next, so projecting both ways collects
            // both results in one record; swapping those loops would split it.
            if (records->empty() || records->back().sourceEdge != edge) {
                ProjectionEdgeRecord r;
                r.sourceEdge = edge;
                records->push_back(std::move(r));
            }
            records->back().projected.push_back(pe);
        }
    }
    return 0;
}

// The result wire of version 3 on: copies of the projected edges, each
// linked to its source and filled into the records.
int MakeTrackedResultWire(const std::vector<int>& projected, ProjectionEdgeRecords* records, IUnknown* feature,
                          int* body) {
    GM_EDGE_make_wire_body_o_t options{1, 1, 1, 0, kProjectAlongTolerance};
    GM_TOPOL_track_r_t tracking{0, nullptr};
    if (int err = pf::EdgeMakeWireBody(projected, options, body, &tracking)) return err;
    std::vector<std::pair<int, int>> copies;  // projected edge -> result edge
    bool linked = true;
    for (int i = 0; i < tracking.n_track_records && linked; ++i) {
        const GM_TOPOL_track_t& t = tracking.track_records[i];
        if (t.track != kTrackCreated) continue;
        // A link needs one product for each source. If a record breaks this, linking stops but the
        // wire is kept and the function still returns 0.
        if (t.n_product_topols != 1) {
            TB_REPORT(E_UNEXPECTED, "a source edge became other than one edge", "QX_PROJECT_CURVE_create_projected");
            linked = false;
            break;
        }
        for (int k = 0; k < t.n_original_topols; ++k) {
            if (!pf::IsOfClass(t.original_topols[k], GM_CLASS_edge)) continue;
            if (FAILED(pf::AddPtdAttribute(t.original_topols[k], t.product_topols[0]))) {
                TB_REPORT(E_UNEXPECTED, "a result edge could not be linked", "QX_PROJECT_CURVE_create_projected");
                linked = false;
                break;
            }
            copies.emplace_back(t.original_topols[k], t.product_topols[0]);
        }
    }
    // The loops above leave by break, so the tracking data is freed whether or not the linking
    // worked.
    pf::FreeTopolTrack(&tracking);
    if (!linked || !records) return 0;  // kept unoriented
    for (ProjectionEdgeRecord& r : *records) {
        r.result.clear();
        for (int pe : r.projected) {
            auto it = std::find_if(copies.begin(), copies.end(), [&](const auto& c) { return c.first == pe; });
            // Keeps result in step with projected, with 0 for an edge that has no copy. Projected
            // edges 11 and 12 with the single copy 11 to 21 give 21 and 0.
            r.result.push_back(it == copies.end() ? 0 : it->second);
        }
    }
    // Comes last because it works from the result edges just filled in.
    QXOrientPC(*records, feature, *body);
    return 0;
}

}  // namespace

// Projects each edge of the wire along the plane's normal, against it or both ways, and gathers
// the named edges into one body. Failures of the wire and the target are reported under their own
// codes, not the underlying status. The records, if given, are emptied first, and *body stays 0
// unless everything succeeds.
int QX_PROJECT_CURVE_create_projected(IntersectPointOperands& element, const HostPlaneRecord& plane, int side,
                                      int namingId, IUnknown* part, IUnknown* feature, int* body, int version,
                                      ProjectionEdgeRecords* records) {
    *body = 0;
    if (records) records->clear();
    ComPtr<IUnknown> table;
    if (FAILED(ProjectionMonikerTable(part, feature, table))) return kProjectionOwnFailure;
    ProjectionWork work;
    if (JMMakeProjectionWire(element.first, table.Get(), namingId, part, work.wire.Out()) != 0)
        return kProjectionWireFailed;
    if (JMMakeProjectionTarget(element.further, table.Get(), namingId, part, work.sheet.Out()) != 0)
        return kProjectionTargetFailed;
    if (pf::MinimumBodyCreate(work.holding.Out()) != 0) return kProjectionOwnFailure;
    double n[3];
    if (!UnitNormalOf(plane, n)) return kProjectionOwnFailure;
    std::vector<tagGVector> directions;
    // Projecting both ways yields two directions, the normal first and its reverse second. A side
    // matching none of the three values leaves the list empty, and the call ends with nothing
    // projected.
    if (side == kProjectAlongNormal || side == kProjectBothWays) directions.push_back(Scaled(n, 1));
    if (side == kProjectAgainstNormal || side == kProjectBothWays) directions.push_back(Scaled(n, -1));
    std::vector<int> wireEdges;
    if (int err = pf::BodyAskEdges(work.wire.Tag(), wireEdges)) return err;
    std::vector<int> projected;
    for (int e : wireEdges)
        for (const tagGVector& d : directions)
            if (int err = ProjectEdgeAlong(e, d, work.sheet.Tag(), namingId, part, version, projected, records))
                return err;
    if (projected.empty()) return kProjectionNothingProjected;
    pf::TempEntity result;
    // Below version 3 the edges go into a general body and the records keep no result edges; from
    // version 3 on they are copied into a wire, linked and oriented.
    if (version < 3) {
        if (int err = pf::TopolMakeGeneralBody(projected, result.Out())) return err;
    } else if (int err = MakeTrackedResultWire(projected, records, feature, result.Out())) {
        return err;
    }
    *body = result.Release();
    return 0;
}

// ---- curves normal to the target --------------------------------------------------------

double NormalProjectionTolerance(double length) {
    // A length of 5e-6 gives 5e-7, while a length of 1 would give 0.1 and is cut to 1e-6. A zero,
    // negative, NaN or infinite share falls back to the cap, so the tolerance is never zero.
    const double share = kProjectNormalShare * length;
    if (!(share > 0) || !std::isfinite(share)) return kProjectNormalMaxTolerance;
    return std::min(share, kProjectNormalMaxTolerance);
}

// Rebuilds the edge in the holding body from a copy of its curve, limited to the edge's interval.
// The source edge is left as it is, and the new edge has no name yet; the caller gives it one.
int JMCopyEdgeIntoBody(int edge, int holdingBody, int* copy) {
    *copy = 0;
    tb::frame::GeneralTopologyScope general(true);
    int curve = 0;
    GM_interval_t interval{};
    bool sense = true;
    // Declared outside the branch because curve may refer to it until the copy has been taken.
    pf::TempEntity bcurve;
    // An edge that yields no curve of its own is replaced by a B-curve, and the interval is then
    // asked for separately.
    if (pf::EdgeAskGeometry(edge, &curve, &interval, &sense) != 0 || !curve) {
        unsigned char exact = 0;
        if (loft::JMMakeEdgeBCurve(edge, false, bcurve.Out(), &exact, false) != 0 || !bcurve.Tag())
            return kProjectionOwnFailure;
        curve = bcurve.Tag();
        if (int err = pf::EdgeFindInterval(edge, &interval)) return err;
    }
    int faults = 0;
    // A curve with faults is turned down before it can be imprinted into the shared holding body.
    if (int err = pf::GeomCheck(curve, &faults)) return err;
    if (faults > 0) return kProjectionHoldingFailed;
    pf::TempEntity curveCopy;
    if (int err = pf::Copy(curve, curveCopy.Out())) return err;
    // Reports failure by returning 0 instead of a status; the copy is then still held here and
    // gets deleted.
    const int made = pf::ImprintCurveOnBody(holdingBody, curveCopy.Tag(), interval, false);
    if (!made) return kProjectionHoldingFailed;
    curveCopy.Release();  // the new edge holds it
    *copy = made;
    return 0;
}

// Imprints each wire edge onto a separate sheet for each target face, copies the resulting edges
// into a holding body and names the copies. The final body is made from those copies, so the
// holding body has to live until then.
int JMProjectCurveToTarget(IntersectPointOperands& element, int namingId, IUnknown* part, IUnknown* feature,
                           int* body, int version) {
    *body = 0;
    ComPtr<IUnknown> table;
    if (FAILED(ProjectionMonikerTable(part, feature, table))) return kProjectionOwnFailure;
    ProjectionWork work;
    if (int err = JMMakeProjectionWire(element.first, table.Get(), namingId, part, work.wire.Out())) return err;
    if (int err = JMMakeProjectionTarget(element.further, table.Get(), namingId, part, work.sheet.Out()))
        return err;
    if (pf::MinimumBodyCreate(work.holding.Out()) != 0) return kProjectionOwnFailure;
    std::vector<int> wireEdges, sheetFaces;
    if (int err = pf::BodyAskEdges(work.wire.Tag(), wireEdges)) return err;
    if (int err = pf::BodyAskFaces(work.sheet.Tag(), sheetFaces)) return err;
    std::vector<pf::TempEntity> faceSheets;  // one per face, kept to the end
    for (int f : sheetFaces) {
        // The holder is added first and filled in place, so a sheet has an owner from the moment
        // it is made.
        faceSheets.emplace_back();
        if (int err = pf::FaceMakeSheetBody({f}, faceSheets.back().Out())) return err;
    }
    std::vector<int> holdingEdges;
    for (int e : wireEdges) {
        pf::TempEntity bcurve;
        unsigned char exact = 0;
        if (loft::JMMakeEdgeBCurve(e, false, bcurve.Out(), &exact, false) != 0 || !bcurve.Tag())
            return kProjectionOwnFailure;
        GM_interval_t iv{};
        double length = 0;
        if (int err = pf::CurveAskInterval(bcurve.Tag(), &iv)) return err;
        if (int err = pf::CurveFindLength(bcurve.Tag(), iv.value[0], iv.value[1], &length)) return err;
        // Measured over the curve's whole interval, so a very short edge is imprinted with a
        // tolerance smaller than itself.
        const double tolerance = NormalProjectionTolerance(length);
        for (pf::TempEntity& faceSheet : faceSheets) {
            std::vector<int> made;
            if (int err = pf::BodyImprintCurves(faceSheet.Tag(), bcurve.Tag(), tolerance, made)) return err;
            for (int pe : made) {
                int copy = 0;
                if (int err = JMCopyEdgeIntoBody(pe, work.holding.Tag(), &copy)) return err;
                // The face is read from the imprinted edge, not from the copy, because the copy in
                // the holding body no longer lies on the target.
                const int face = FirstFaceOfEdge(pe);
                if (!face || JMIsOnForeignFace(pe, face) == 1) return kProjectionOwnFailure;
                // The name goes on the copy, while the source in the key is the wire edge e; the
                // imprinted edge itself stays unnamed.
                if (int err = JMNameProjectedEdge(copy, namingId, part, e, kKeyOnFace, face, version)) return err;
                holdingEdges.push_back(copy);
            }
        }
    }
    if (holdingEdges.empty()) return kProjectionNothingProjected;
    pf::TempEntity result;
    // The kernel's general error is reported here as out of memory; other codes pass through
    // unchanged.
    if (int err = pf::TopolMakeGeneralBody(holdingEdges, result.Out())) return err == GM_ERR_general ? kProjectionNoMemory : err;
    *body = result.Release();
    return 0;
}

// ---- points -------------------------------------------------------------------------------

int JMProjectPointAlongDirection(IntersectPointOperands& element, const HostPlaneRecord& plane, int side,
                                 int namingId, IUnknown* part, IUnknown* feature, int /*version*/,
                                 const tagGPosition& point, int* body) {
    *body = 0;
    ComPtr<IUnknown> table;
    if (FAILED(ProjectionMonikerTable(part, feature, table))) return kProjectionOwnFailure;
    pf::TempEntity sheet;
    if (int err = JMMakeProjectionTarget(element.further, table.Get(), namingId, part, sheet.Out())) return err;
    // A target of several faces yields 0 here and is refused below, since the point's name refers
    // to one face.
    const int face = LoneFaceOf(sheet.Tag());
    double n[3];
    if (!face || !UnitNormalOf(plane, n)) return kProjectionPointFailed;
    tagGPosition low{}, high{};
    if (pf::TopolFindBox(face, &low, &high) != 0) return kProjectionPointFailed;
    const double boxReach = std::max({std::fabs(low.x), std::fabs(low.y), std::fabs(low.z), std::fabs(high.x),
                                      std::fabs(high.y), std::fabs(high.z)});
    const double pointReach = std::max({std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)});
    const double reach = boxReach + pointReach + kPointSegmentMargin;
    // Coordinates that overflow or are not finite would give a segment without a usable end.
    if (!std::isfinite(reach)) return kProjectionPointFailed;
    const auto hitAlong = [&](double sign, tagGPosition* hit) {
        pf::TempEntity line;
        if (pf::LineCreate(point, {sign * n[0], sign * n[1], sign * n[2]}, line.Out()) != 0) return false;
        std::vector<GM_intersection_t> hits;
        // The segment starts at parameter 0, the point itself, so hits behind the point do not
        // count. That is why the two directions need separate tries.
        if (pf::FaceIntersectCurve(face, line.Tag(), GM_interval_t{{0.0, reach}}, hits) != 0 || hits.empty())
            return false;
        // When the line meets the face more than once, the last hit in the list is taken.
        const GM_vector_t& v = hits.back().vector;
        *hit = {v.coord[0], v.coord[1], v.coord[2]};
        return true;
    };
    tagGPosition hit{};
    // Every side except along the normal starts against it. When both ways are allowed, the normal
    // direction is tried only if the first try finds nothing, so one point results and not two.
    bool found = hitAlong(side == kProjectAlongNormal ? 1.0 : -1.0, &hit);
    if (!found && side == kProjectBothWays) found = hitAlong(1.0, &hit);
    if (!found) return kProjectionPointFailed;
    return MakeNamedPointBody(hit, face, namingId, part, body);
}

int JMProjectPointToTarget(IntersectPointOperands& element, int namingId, IUnknown* part, IUnknown* feature,
                           int /*version*/, const tagGPosition& point, int* body) {
    *body = 0;
    ComPtr<IUnknown> table;
    if (FAILED(ProjectionMonikerTable(part, feature, table))) return kProjectionPointFailed;
    pf::TempEntity sheet;
    // Any failure of the target is reported as a failed point here, whereas the projection along a
    // direction passes the target's own code on.
    if (JMMakeProjectionTarget(element.further, table.Get(), namingId, part, sheet.Out()) != 0)
        return kProjectionPointFailed;
    const int face = LoneFaceOf(sheet.Tag());
    if (!face) return kProjectionPointFailed;
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.bound_1 = kRangeBoundNone;
    options.bound_2 = kRangeBoundNone;
    int result = 0;
    GM_range_t range{};
    // A call that succeeds is not enough: the result must also say that a nearest point was found,
    // or the range data must not be read.
    if (pf::TopolRangeVector(face, point, options, &result, &range) != 0 || result != kRangeFound)
        return kProjectionPointFailed;
    // Entry 0 belongs to the face, the first argument of the query, so this is the nearest
    // position on the face and not the given point.
    const GM_vector_t& v = range.end[0].vector;
    return MakeNamedPointBody({v.coord[0], v.coord[1], v.coord[2]}, face, namingId, part, body);
}

}  // namespace curve
