/*
 * Builds surfaces by sweeping a profile body along a plane normal or spinning it about an axis,
 * then names the resulting faces and edges after the profile curves. The two JMBuild functions
 * first move the body so that the sweep covers the range its side value asks for, and hand the
 * same transform down so the profile curves can be moved to match. Both run through
 * SweepOrSpinSurface, which applies the version rules for sheets, makes the kernel call and passes
 * the lateral faces and their base edges on to naming. Naming relies on profile edges still
 * carrying a name id when it starts, because an edge without one is taken as a side edge. Results
 * are 0, a kernel status or kSurfaceBuildFailed, and a failure ends the build at that step.
 */
#include "surface/SurfaceBuilders.h"

#include <entlist/taglist.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "extrude/EndTreatments.h"
#include "extrude/ExPlatform.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "loft/ProfileCurveChain.h"

namespace surface {
namespace {

// Only the function label passed with the error reports; the edge names themselves are bound under
// kSurfaceEdgeBindFunction.
constexpr const char* kNamingFunction = "QX_BODY_CreateSurfaceMonikerAttributes";
constexpr double kSurfaceMoveTolerance = 1e-8;
constexpr double kFullTurn = 6.283185307179586;
// Serves two tests in the revolved builder: how close an angle in radians is to a full turn, and
// how far below zero a dot product must fall before the turn changes direction.
constexpr double kTurnTolerance = 1e-11;
constexpr int kSurfaceAcornBody = 5603;
constexpr std::uint8_t kSurfaceKeyLead = 1;
// Lengths in bytes: lead, kind and a four-byte id make 6; a side key adds an end code before its
// id for 7; a second code and id add 5 more for 12. MakeSurfaceEdgeKey writes at these fixed
// offsets, so the two must change together.
constexpr int kTopBottomKeyLength = 6;
constexpr int kOneEndSideKeyLength = 7;
constexpr int kTwoEndSideKeyLength = 12;
// Sheet rules of older features: a swept sheet inverts its sense below this
// version, a spun one below the next; both replace their bases by the far
// cap's edges from the third.
constexpr unsigned kSweptSheetKeepsSenseVersion = 4;
// Version 3 is where the two kinds differ: a swept sheet still inverts its sense there and a spun
// one no longer does. At version 1 both invert and keep the base edges the kernel returned.
constexpr unsigned kSpunSheetKeepsSenseVersion = 3;
constexpr unsigned kSheetFarCapBasesVersion = 2;

// Writes the low byte first whatever the machine's byte order, so equal ids give equal keys: 258
// becomes 2, 1, 0, 0. The unsigned cast keeps the shifts well defined for negative ids.
void PutSurfaceKeyInt(std::uint8_t* at, int value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFFu);
}

bool SurfaceListHas(const std::vector<int>& list, int tag) {
    return std::find(list.begin(), list.end(), tag) != list.end();
}

// The profiles' curve chains, moved as the body was before its sweep.
int LoadSurfaceProfileChains(const SurfaceProfileList& profiles, const GTransform* profileTransform,
                             std::vector<std::unique_ptr<loft::ProfileCurveChain>>& chains) {
    // An empty list is a failure, not a body without names; a null entry fails the same way
    // further down, as E_POINTER.
    if (profiles.empty()) {
        TB_REPORT(E_INVALIDARG, "no profiles", kNamingFunction);
        return kSurfaceBuildFailed;
    }
    // Side edges are matched to curves by comparing positions, so the curves must sit where the
    // body sits now. Without this move the end codes of a shifted profile would be looked up at
    // the wrong place.
    const bool moved = profileTransform && !McTransformIsIdentity(*profileTransform);
    for (IUnknown* unknown : profiles) {
        ComPtr<IJProfile> profile;
        HRESULT hr = unknown ? unknown->QueryInterface(IJProfile::iid, reinterpret_cast<void**>(profile.AsOut()))
                             : E_POINTER;
        auto chain = std::make_unique<loft::ProfileCurveChain>();
        if (SUCCEEDED(hr)) hr = loft::LoadProfileCurveChain(profile.Get(), chain.get());
        if (FAILED(hr)) {
            TB_REPORT(hr, "profile curves not readable", kNamingFunction);
            return kSurfaceBuildFailed;
        }
        if (moved) loft::TransformProfileCurveChain(*profileTransform, chain.get());
        chains.push_back(std::move(chain));
    }
    return 0;
}

// Where the element meets the reference point: START or END of the first
// curve with that id in the first profile that has one ending there.
std::uint8_t JMProfileElementEndCode(const std::vector<std::unique_ptr<loft::ProfileCurveChain>>& chains, int id,
                                     const tagGPosition& point) {
    for (const auto& chain : chains) {
        for (int i = 0; i < chain->count; ++i) {
            if (chain->ids[i] != id) continue;
            const HostCurveRecord& c = chain->curves[static_cast<size_t>(i)];
            // The start is tested first, so a closed curve, whose two ends coincide, gives START.
            if (McPositionEquals(tagGPosition{c.start[0], c.start[1], c.start[2]}, point)) return kSurfaceVertexStart;
            if (McPositionEquals(tagGPosition{c.end[0], c.end[1], c.end[2]}, point)) return kSurfaceVertexEnd;
            break;  // the next profile
        }
    }
    return kSurfaceVertexNone;
}

// Gives the id stored for an edge, or 0 when no record holds that edge.
int SurfaceRecordIdOf(const std::vector<SurfaceEdgeNameRecord>& records, int edge) {
    for (const SurfaceEdgeNameRecord& r : records)
        if (r.edge == edge) return r.firstId;
    return 0;
}

// Ties a side edge to the profile elements it runs from: the first two base
// edges at its first vertex that has any, else those that start or end at
// the start of its curve.
void JMFindSideEdgeProfileEdges(SurfaceEdgeNameRecord& side, const std::vector<SurfaceEdgeNameRecord>& records,
                                const std::vector<int>& bases,
                                const std::vector<std::unique_ptr<loft::ProfileCurveChain>>& chains) {
    // Tags of at most two base edges, with 0 for none. Two is the usual case at a corner where two
    // profile elements meet; one is enough at the open end of a wire.
    int adjacent[2] = {0, 0};
    tagGPosition reference{};
    bool haveReference = false;
    int ends[2] = {0, 0};
    if (pf::EdgeAskVertices(side.edge, ends) == 0 && ends[0] && ends[1]) {
        for (int v : ends) {
            std::vector<int> around;
            if (pf::VertexAskEdges(v, around) != 0) continue;
            int found = 0;
            // The side edge itself is left out, and further base edges after the second are
            // ignored. A vertex with no base edge passes the search on to the other end; the first
            // vertex that has one settles it.
            for (int e : around)
                if (e != side.edge && SurfaceListHas(bases, e) && found < 2) adjacent[found++] = e;
            if (found == 0) continue;
            haveReference = pf::VertexPosition(v, &reference) == 0;
            break;
        }
    } else if (ends[0] || ends[1]) {
        // a ring edge: its one vertex is where it starts
        haveReference = pf::VertexPosition(ends[0] ? ends[0] : ends[1], &reference) == 0;
        if (haveReference) {
            int found = 0;
            // A ring edge is matched by position instead of by shared vertices: each base edge
            // with an end at the reference point counts, once even if both its ends lie there.
            for (int b : bases) {
                int be[2] = {0, 0};
                if (found >= 2 || pf::EdgeAskVertices(b, be) != 0) continue;
                for (int v : be) {
                    tagGPosition p{};
                    if (v && pf::VertexPosition(v, &p) == 0 && McPositionEquals(p, reference)) {
                        adjacent[found++] = b;
                        break;
                    }
                }
            }
        }
    }
    // With no base edge found the id stays 0. When the vertex position could not be read, the ids
    // are still kept but the codes become kSurfaceVertexNone, which also makes MakeSurfaceEdgeKey
    // leave the second id out.
    side.firstId = adjacent[0] ? SurfaceRecordIdOf(records, adjacent[0]) : 0;
    side.firstCode = haveReference ? JMProfileElementEndCode(chains, side.firstId, reference) : std::uint8_t{kSurfaceVertexNone};
    if (adjacent[1]) {
        side.secondId = SurfaceRecordIdOf(records, adjacent[1]);
        side.secondCode = haveReference ? JMProfileElementEndCode(chains, side.secondId, reference) : std::uint8_t{kSurfaceVertexNone};
    }
}

// A failed query reads as type 0 and is not reported, so callers simply compare the result with
// the type they look for.
int SurfaceBodyType(int body) {
    int type = 0;
    return pf::BodyAskType(body, &type) == 0 ? type : 0;
}

// The far cap's edges in place of the bases of a swept or spun sheet: the
// one face left besides the laterals and the profile's own faces.
int JMReplaceBasesByTopCapEdges(int body, const std::vector<int>& profileFaces, int startCap,
                                SurfaceSweepArrays& arrays) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    std::vector<int> rest;
    for (int f : faces)
        if (!SurfaceListHas(arrays.laterals, f)) rest.push_back(f);
    // Nothing besides laterals, as after a closed turn without caps, means there is no far cap,
    // and the bases stay as the kernel gave them.
    if (rest.empty()) return 0;
    std::vector<int> farCaps;
    for (int f : rest)
        if (!SurfaceListHas(profileFaces, f) && f != startCap) farCaps.push_back(f);
    // Exactly one far face is accepted. If a one-face sheet with four edges yields six faces, the
    // four laterals leave two, and taking away the profile's own face leaves the cap. Two far
    // faces, or none while other faces remain, fail the build.
    if (farCaps.size() != 1) return kSurfaceBuildFailed;
    std::vector<int> capEdges;
    if (int err = pf::FaceAskEdges(farCaps.front(), capEdges)) return err;
    // Each lateral takes the first of its edges that also bounds the cap. The entry is overwritten
    // at the same index, because naming reads laterals and bases as pairs.
    for (size_t i = 0; i < arrays.laterals.size(); ++i) {
        std::vector<int> edges;
        if (int err = pf::FaceAskEdges(arrays.laterals[i], edges)) return err;
        int base = 0;
        for (int e : edges)
            if (SurfaceListHas(capEdges, e)) {
                base = e;
                break;
            }
        if (!base) return kSurfaceBuildFailed;  // JMFindFaceEdgeInList found none
        arrays.bases[i] = base;
    }
    return 0;
}

// The sweep or spin of a profile body with the sheet rules and the naming.
template <class Kernel>
int SweepOrSpinSurface(int body, Kernel&& kernelCall, unsigned keepsSenseVersion, const SurfaceProfileList& profiles,
                       const GTransform& profileTransform, IUnknown* domain, int featureId, int reverse,
                       SurfaceSweepArrays* out, unsigned version, int swap) {
    // The type is read before the kernel call, since sweeping can change it and the sheet rules
    // depend on what the profile was.
    const bool sheet = SurfaceBodyType(body) == GM_BODY_type_sheet;
    std::vector<int> profileFaces;
    if (sheet) {
        if (version < keepsSenseVersion) reverse = !reverse;
        if (int err = xp::SheetFitGeometry(body)) return err;
        // These faces must be collected before the sweep; afterwards they could not be told from
        // the far cap in JMReplaceBasesByTopCapEdges.
        if (int err = pf::BodyAskFaces(body, profileFaces)) return err;
    }
    pf::DebugCheckBody(body, "ExtWireOrSheet");
    pf::SurfaceSweepResult swept;
    if (int err = kernelCall(swept)) return err;
    SurfaceSweepArrays arrays;
    arrays.laterals = swept.sideFaces;
    arrays.bases = swept.sourceEdges;
    if (sheet && version >= kSheetFarCapBasesVersion)
        if (int err = JMReplaceBasesByTopCapEdges(body, profileFaces, swept.startCap, arrays)) return err;
    const int status = QX_BODY_CreateSurfaceMonikerAttributes(body, static_cast<int>(arrays.laterals.size()),
                                                              arrays.laterals.data(), arrays.bases.data(), profiles,
                                                              &profileTransform, domain, featureId, reverse, swap);
    // The arrays are moved out only after naming, which reads them through raw pointers. The
    // caller gets them even when naming returned a failure, so the status has to be checked first.
    if (out) *out = std::move(arrays);
    return status;
}

// Moves a body by a kernel transform made from t.
int MoveSurfaceBody(int body, const GTransform& t) {
    // The kernel transform is a temporary entity owned here, and it is deleted whether or not the
    // move succeeded.
    int transform = 0;
    if (int err = pf::TransformCreate(t, &transform)) return err;
    const int err = pf::BodyTransform(body, transform, kSurfaceMoveTolerance);
    pf::Delete(transform);
    return err;
}

}  // namespace

// Turns a record into the bytes an edge is named by. The key is cleared first, so unused bytes do
// not depend on what the caller passed in, and an unknown kind returns an empty key with a
// failure.
int MakeSurfaceEdgeKey(const SurfaceEdgeNameRecord& record, SurfaceEdgeKey* key) {
    *key = SurfaceEdgeKey{};
    key->bytes[0] = kSurfaceKeyLead;
    switch (record.kind) {
        case kSurfaceEdgeTop:
        case kSurfaceEdgeBottom:
            key->bytes[1] = record.kind;
            PutSurfaceKeyInt(key->bytes + 2, record.firstId);
            key->length = kTopBottomKeyLength;
            return 0;
        case kSurfaceEdgeSide:
            key->bytes[1] = kSurfaceEdgeSide;
            key->bytes[2] = record.firstCode;
            PutSurfaceKeyInt(key->bytes + 3, record.firstId);
            key->length = kOneEndSideKeyLength;
            // The second end is written only when it has a code. A side edge tied to one profile
            // element thus gets the 7-byte form, and one running from a corner of two elements
            // gets 12 bytes.
            if (record.secondCode != kSurfaceVertexNone) {
                key->bytes[7] = record.secondCode;
                PutSurfaceKeyInt(key->bytes + 8, record.secondId);
                key->length = kTwoEndSideKeyLength;
            }
            return 0;
        default:
            *key = SurfaceEdgeKey{};
            return kSurfaceBuildFailed;
    }
}

// Works in passes: classify the edges and gather the caps, tie side edges to profile elements,
// name the faces, then rename the edges. laterals and bases hold n entries each, paired by index;
// a negative n counts as zero.
int QX_BODY_CreateSurfaceMonikerAttributes(int body, int n, const int* laterals, const int* bases,
                                           const SurfaceProfileList& profiles, const GTransform* profileTransform,
                                           IUnknown* domain, int featureId, int reverse, int swap) {
    std::vector<std::unique_ptr<loft::ProfileCurveChain>> chains;
    if (int err = LoadSurfaceProfileChains(profiles, profileTransform, chains)) return err;
    pf::DebugCheckBody(body, "ExtSurf");
    const std::vector<int> lateralList(laterals, laterals + std::max(n, 0));
    const std::vector<int> baseList(bases, bases + std::max(n, 0));

    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(body, edges)) return err;
    std::vector<SurfaceEdgeNameRecord> records(edges.size());
    std::vector<int> topCaps, bottomCaps;
    for (size_t i = 0; i < edges.size(); ++i) {
        SurfaceEdgeNameRecord& r = records[i];
        r.edge = edges[i];
        // An edge that already has a name id came from the profile. One without, or whose query
        // fails, is recorded as a side edge and resolved later.
        int id = pf::kNoNameId;
        if (pf::AskFirstNameId(r.edge, &id) < 0) id = pf::kNoNameId;
        if (id == pf::kNoNameId) {
            r.kind = kSurfaceEdgeSide;
            continue;
        }
        const int inBases = SurfaceListHas(baseList, r.edge) ? 1 : 0;
        // The kind comes out as 1 or 2. A base edge with reverse 1 and swap 0 gives 1 + (1^1^0) =
        // 1, and a non-base edge gives 2. Reverse and swap each exchange the two, so setting both
        // cancels out.
        r.kind = static_cast<std::uint8_t>(1 + ((inBases ^ (reverse ? 1 : 0) ^ (swap ? 1 : 0)) & 1));
        r.firstId = id;
        std::vector<int> faces;
        if (pf::EdgeAskFaces(r.edge, faces) != 0) continue;
        const bool onLateral = std::any_of(faces.begin(), faces.end(),
                                           [&](int f) { return SurfaceListHas(lateralList, f); });
        if (!onLateral) continue;
        // A face that meets a lateral along a named edge without being a lateral itself is a cap,
        // and the edge's kind decides which one. Each face is listed once per cap list, however
        // many edges it shares.
        std::vector<int>& caps = r.kind == kSurfaceEdgeTop ? topCaps : bottomCaps;
        for (int f : faces)
            if (!SurfaceListHas(lateralList, f) && !SurfaceListHas(caps, f)) caps.push_back(f);
    }
    // This needs its own pass: a side edge reads the ids of base edges that may come later in the
    // list, so those records must be filled first.
    for (SurfaceEdgeNameRecord& r : records)
        if (r.kind == kSurfaceEdgeSide) JMFindSideEdgeProfileEdges(r, records, baseList, chains);

    // Without a domain the faces are left unnamed, but the edges below are still given their
    // names.
    if (domain) {
        if (n > 0) {
            const HRESULT hr = pf::NameEntities(domain, lateralList, baseList, 0, 0, featureId, 0);
            if (FAILED(hr)) {
                TB_REPORT(hr, "lateral faces not named", kNamingFunction);
                return kSurfaceBuildFailed;
            }
        }
        for (int f : topCaps) {
            const HRESULT hr = pf::NameTopCap(domain, f, featureId, 0);
            if (FAILED(hr)) {
                TB_REPORT(hr, "top cap not named", kNamingFunction);
                return kSurfaceBuildFailed;
            }
        }
        for (int f : bottomCaps) {
            const HRESULT hr = pf::NameBottomCap(domain, f, featureId, 0);
            if (FAILED(hr)) {
                TB_REPORT(hr, "bottom cap not named", kNamingFunction);
                return kSurfaceBuildFailed;
            }
        }
    }
    // Old names can be removed only now, since their ids were read into the records above. Each
    // edge loses its name just before receiving the new one, built from its kind and ids.
    for (const SurfaceEdgeNameRecord& r : records) {
        SurfaceEdgeKey key;
        if (MakeSurfaceEdgeKey(r, &key) != 0) return kSurfaceBuildFailed;
        pf::RemoveNames(r.edge, 1);
        const HRESULT hr = pf::CreateBoundName(domain, r.edge, kSurfaceEdgeBindFunction, GUID{}, featureId, key.length,
                                               key.bytes, 1, 0);
        if (FAILED(hr)) {
            TB_REPORT(E_FAIL, "edge not named", kNamingFunction);
            return kSurfaceBuildFailed;
        }
    }
    return 0;
}

int JMSweepSurfaceProfiles(int body, const tagGUnitVector& direction, double distance,
                           const SurfaceProfileList& profiles, const GTransform& profileTransform, IUnknown* domain,
                           int featureId, int reverse, SurfaceSweepArrays* out, unsigned version, int swap) {
    // Assumes a unit direction, so that distance is the true sweep length; a negative distance
    // sweeps the other way.
    const tagGVector path{direction.x * distance, direction.y * distance, direction.z * distance};
    return SweepOrSpinSurface(
        body, [&](pf::SurfaceSweepResult& r) { return pf::BodySweepSurface(body, path, r); },
        kSweptSheetKeepsSenseVersion, profiles, profileTransform, domain, featureId, reverse, out, version, swap);
}

int JMSpinSurfaceProfiles(int body, const SurfaceAxis& axis, double angle, const SurfaceProfileList& profiles,
                          const GTransform& profileTransform, IUnknown* domain, int featureId, int reverse,
                          SurfaceSweepArrays* out, unsigned version, int swap) {
    return SweepOrSpinSurface(
        body,
        [&](pf::SurfaceSweepResult& r) { return pf::BodySpinSurface(body, axis.position, axis.direction, angle, r); },
        kSpunSheetKeepsSenseVersion, profiles, profileTransform, domain, featureId, reverse, out, version, swap);
}

// The sweep always runs along the plane normal by distance, and side only decides where the body
// stands beforehand. With distance 10, side 1 covers -10 to 0, side 3 covers -5 to 5, and other
// values cover 0 to 10.
int JMBuildExtrudedSurfaceBody(int* body, double distance, ExtentProfilePlane* plane, ExtentProfileFrame* frame,
                               int side, const SurfaceProfileList& profiles, IUnknown* domain, int featureId,
                               unsigned version, int swap, TreatmentValues* start, TreatmentValues* end) {
    if (!body || !*body || !plane) return kSurfaceBuildFailed;
    if (!std::isfinite(distance)) return kSurfaceBuildFailed;
    const tagGUnitVector& n = plane->normal;
    GTransform profileTransform = McMakeIdentityTransform();
    int reverse = 1;
    double shift = 0;
    if (side == 1) {
        shift = -distance;
        // With side 1 the sweep ends on the original profile plane instead of starting there, so
        // the base edges lie at the opposite end and the top and bottom kinds are exchanged.
        reverse = 0;
    } else if (side == 3) {
        shift = -0.5 * distance;
    }
    if (shift != 0) {
        profileTransform = McMakeTranslation(tagGVector{n.x * shift, n.y * shift, n.z * shift});
        if (int err = MoveSurfaceBody(*body, profileTransform)) return err;
    }
    SurfaceSweepArrays arrays;
    if (int err = JMSweepSurfaceProfiles(*body, n, distance, profiles, profileTransform, domain, featureId, reverse,
                                         &arrays, version, swap))
        return err;
    // Treatments are applied only when both ends are supplied. They come after the sweep because
    // they work on the lateral faces it returned.
    if (start && end) {
        TAG_LIST sideFaces;
        for (int f : arrays.laterals) sideFaces.Add(f);
        if (int err = tbx::QXAddTreatment(*body, &sideFaces, plane, side, start, end, frame)) return err;
    }
    return pf::TopolDeleteRedundant(*body);
}

int JMBuildRevolvedSurfaceBody(int* body, double angle, tagGUnitVector reference, int side, const SurfaceAxis& axis,
                               const SurfaceProfileList& profiles, IUnknown* domain, int featureId, unsigned version,
                               int swap) {
    if (!body || !*body || !std::isfinite(angle)) return kSurfaceBuildFailed;
    // The sign is ignored, so a full turn backwards counts as full too. It then skips the side
    // handling and is spun forwards without being moved first.
    const bool full = std::fabs(std::fabs(angle) - kFullTurn) <= kTurnTolerance;
    tagGUnitVector v{};
    if (int err = xp::CheckProfileAgainstAxis(&axis.position, &axis.direction, *body, &v)) return err;
    int reverse = 1;
    if (!full && side == 1) {
        reference = tagGUnitVector{-reference.x, -reference.y, -reference.z};
        reverse = 0;
    }
    // v comes from the check of the profile against the axis. When it points against the reference
    // direction the turn is reversed; a dot product within the tolerance of zero leaves the angle
    // alone.
    if (v.x * reference.x + v.y * reference.y + v.z * reference.z < -kTurnTolerance) angle = -angle;

    GTransform profileTransform = McMakeIdentityTransform();
    double turnFirst = 0;
    if (full) {
        if (angle < -kTurnTolerance) angle = -angle;
    } else if (side == 1 || side == 2) {
        // A negative turn is replaced by turning the body back first and spinning forwards over
        // the same range: -1.5 becomes a move by -1.5 and a spin of 1.5, covering -1.5 to 0.
        if (angle < 0) {
            turnFirst = angle;
            angle = -angle;
        }
    } else if (side == 3) {
        // Both branches move the body back by half the turn's size, so the spin is centred on the
        // profile: 1.0 and -1.0 each cover -0.5 to 0.5.
        if (angle < 0) {
            turnFirst = 0.5 * angle;
            angle = -angle;
        } else {
            turnFirst = -0.5 * angle;
        }
    }
    if (turnFirst != 0) {
        profileTransform = McMakeRotationAboutLine(turnFirst, axis.direction, axis.position);
        if (int err = MoveSurfaceBody(*body, profileTransform)) return err;
    }
    // JMDeleteAxisWireframeEdges: linear wire edges with both ends on the axis
    if (SurfaceBodyType(*body) == GM_BODY_type_wire) {
        // A straight edge on the axis sweeps out no surface when spun, so such edges are taken out
        // of the wire first. They are gathered before deletion, so the edge list is not changed
        // while it is walked.
        std::vector<int> edges, onAxis;
        if (int err = pf::BodyAskEdges(*body, edges)) return err;
        auto onAxisLine = [&](const tagGPosition& p) {
            const tagGVector d{p.x - axis.position.x, p.y - axis.position.y, p.z - axis.position.z};
            // Takes away the part of the offset that runs along the axis and measures the rest,
            // which needs a unit direction. For the z axis through the origin, point (3, 4, 7)
            // leaves (3, 4, 0), a distance of 5.
            const double along = d.x * axis.direction.x + d.y * axis.direction.y + d.z * axis.direction.z;
            const tagGVector off{d.x - along * axis.direction.x, d.y - along * axis.direction.y,
                                 d.z - along * axis.direction.z};
            return std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z) <= pf::SessionPrecision();
        };
        for (int e : edges) {
            int ends[2] = {0, 0};
            tagGPosition a{}, b{};
            if (pf::EdgeAskVertices(e, ends) != 0 || !ends[0] || !ends[1] || ends[0] == ends[1]) continue;
            if (pf::VertexPosition(ends[0], &a) != 0 || pf::VertexPosition(ends[1], &b) != 0) continue;
            // Ends on the axis are not enough: an arc between two axis points bows away from it
            // and sweeps a real surface, so only linear edges qualify.
            if (onAxisLine(a) && onAxisLine(b) && pf::IsLinearEdge(e)) onAxis.push_back(e);
        }
        if (!onAxis.empty())
            if (int err = pf::EdgeDeleteWireframe(onAxis)) return err;
    }
    if (int err = JMSpinSurfaceProfiles(*body, axis, angle, profiles, profileTransform, domain, featureId, reverse,
                                        nullptr, version, swap))
        return err;
    if (SurfaceBodyType(*body) == GM_BODY_type_general) {
        // one body per connected piece; the first piece keeps the body's tag
        std::vector<int> pieces;
        if (int err = pf::BodyMakeManifoldBodies(*body, pieces)) return err;
        std::vector<int> kept, dropped;
        for (int p : pieces) {
            const int type = SurfaceBodyType(p);
            (type == kSurfaceAcornBody || type == GM_BODY_type_wire ? dropped : kept).push_back(p);
        }
        // If no piece is worth keeping, the extra ones are deleted and the caller's body tag stays
        // as it is.
        if (kept.empty()) {
            for (int p : pieces)
                if (p != *body) pf::Delete(p);
        } else {
            for (int p : dropped) pf::Delete(p);
            *body = kept.front();
            // The first kept piece becomes the body, so the caller's tag changes if the original
            // piece was dropped. With pieces wire, sheet, sheet, the wire is deleted, the first
            // sheet becomes the body and the second is united with it.
            std::vector<int> tools(kept.begin() + 1, kept.end());
            if (!tools.empty()) {
                GM_boolean_o10_t o =
                    pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false, true, false);
                std::vector<int> results;
                const int err = pf::BodyBoolean(*body, static_cast<int>(tools.size()), tools.data(), o, results);
                // GM_ERR_bool_accepted is let through as success. Other errors delete the
                // remaining tool pieces before returning, while *body still refers to the first
                // kept piece.
                if (err != 0 && err != GM_ERR_bool_accepted) {
                    for (int t : tools)
                        if (t) pf::Delete(t);
                    return err;
                }
            }
        }
    }
    return pf::TopolDeleteRedundant(*body);
}

}  // namespace surface
