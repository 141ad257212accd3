// The rib's tool: the profile swept into a ribbon and thickened (webs and
// finite ribs), or a closed profile's sheet swept into a slab; every face
// named (or, without a naming domain, given its kind) and marked for the
// union: KEEP on the rib's own walls, MARK on the other tool faces, the
// temporary-face attribute on faces that go in the union.
#include "plastic/RibBuilder.h"
#include "plastic/WireEnds.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "frame/PlatformPenetration.h"

namespace {

// Passed both to the thickening and to its journal, so that a journaled case repeats the real
// call.
constexpr double kRibThickenTolerance = 1e-5;
constexpr int kRibTestCaseDebugFlag = 5;
constexpr int kWebKeyTag = 1;
// A rib up to the part is thickened through this much of the diagonal of the
// box of the profile and the part, grown by the percentage.
constexpr double kRibThroughFactor = 1.1;
constexpr double kRibBoxGrowth = 5.0;

bool Contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// A missing attribute definition or a failing query reads as "not marked"; callers that need to
// tell failure apart use EdgeHasMarkAttribute.
bool HasAttribute(int entity, int attdef) {
    bool has = false;
    return attdef && pf::EntityHasAttribute(entity, attdef, &has) == 0 && has;
}

// Returns 1 on success and 0 on failure, the reverse of the pf calls it wraps, where 0 is success.
// A zero definition fails.
int MarkWith(int entity, int attdef) {
    int attrib = 0;
    return attdef && pf::AttribCreateEmpty(entity, attdef, &attrib) == 0 ? 1 : 0;
}

// The edge of a four-sided swept face that lies across from its base edge:
// the one sharing no vertex with it.
int FarEdgeOf(int face, int base) {
    // With base (v1, v2) in a face v1 v2 v3 v4, edges (v2, v3) and (v4, v1) each share a vertex
    // with it, which leaves (v3, v4). The result is 0 when a query fails or no such edge exists.
    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges)) return 0;
    int bv[2] = {0, 0};
    if (pf::EdgeAskVertices(base, bv)) return 0;
    for (int e : edges) {
        if (e == base) continue;
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(e, v)) return 0;
        if (v[0] != bv[0] && v[0] != bv[1] && v[1] != bv[0] && v[1] != bv[1]) return e;
    }
    return 0;
}

// The element ids of a web's end faces: the profile's first and last element
// ids (swapped for a type-14 feature), or its persistent id when the web has
// no element ids to go by.
struct WebEndIds {
    bool read = false;
    std::int32_t first = 0, last = 0;
};
int ReadWebEndIds(const RibNaming& naming, WebEndIds* ids) {
    // The ids are read at most once per naming pass: read is set at the very end, so a failed
    // attempt never leaves half-filled ids in use.
    if (ids->read) return 1;
    if (naming.webIdFlag) {
        ComPtr<IJProfile> profile = ComQuery<IJProfile>(naming.profile);
        int count = 0;
        if (!profile || FAILED(profile->GetCurveCount(&count)) || count < 1) return 0;
        std::vector<int> keys;
        if (FAILED(pf::ProfileKeys(profile.Get(), count, keys)) || keys.empty()) return 0;
        ids->first = keys.front();
        ids->last = keys.back();
        // The swap happens here, once, so that the caller can pair end flag 0 with first and 1
        // with last for both kinds of feature.
        if (naming.type14) std::swap(ids->first, ids->last);
    } else {
        int id = 0;
        const HRESULT hr = pf::OwningDocumentPersistentId(naming.profile, &id);
        if (hr == E_POINTER) {
            pf::DebugOutput("GetPersistManager failed");
            return 0;
        }
        if (FAILED(hr)) {
            pf::DebugOutput("GetPersistID failed");
            return 0;
        }
        // With one id for both ends, the end flag in the key is what still tells the two end faces
        // apart.
        ids->first = ids->last = id;
    }
    ids->read = true;
    return 1;
}

// Whether the end of an extended web, the edge swept from its free end,
// lies in the part's cavity rather than in the part: an extension that
// stopped against the profile's own wall ends there, and the face it ends
// with is one of the web's own faces (named as an unextended web's end),
// not one the union buries in the part.
int EndLiesInCavity(int partBody, int sweptEdge, bool* inCavity) {
    *inCavity = false;
    // The return value says whether the test could be made, and *inCavity holds the answer. A
    // missing part body or an edge without end points is a failure, not a "no".
    tagGPosition a{}, b{};
    if (!partBody || !GetEdgeEndPoints(sweptEdge, &a, &b)) return 0;
    // The middle of the edge is tested rather than an end point, since an end may touch the part's
    // boundary and classify as neither inside nor outside.
    const double middle[3] = {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0};
    int where = 0;
    if (pf::BodyContainsPoint(partBody, middle, &where)) return 0;
    *inCavity = where == GM_CLASSIFY_outside;
    return 1;
}

}  // namespace

// The key is the tag, the end flag, then the id in four bytes, lowest first: flag 1 with id 258
// gives 1, 1, 2, 1, 0, 0. The bytes are written one by one, so the key doesn't depend on the
// machine's byte order. The array must hold at least six bytes.
void MakeWebEndFaceKey(int endFlag, std::int32_t id, unsigned char key[kWebEndFaceKeyLength]) {
    key[0] = kWebKeyTag;
    key[1] = static_cast<unsigned char>(endFlag);
    // Shifting the unsigned form keeps negative ids well defined: -1 becomes four bytes of 255.
    const std::uint32_t u = static_cast<std::uint32_t>(id);
    for (int i = 0; i < 4; ++i) key[2 + i] = static_cast<unsigned char>((u >> (8 * i)) & 0xffu);
}

// For direction 0 only the left side reverses the sheet; for direction 1 the left is the one side
// that does not, so right and symmetric reverse. SweepRibProfileWire asks the same question to
// number the ends, so both must keep using this one rule.
bool RibSheetReversed(int side, int direction) {
    return direction ? side != kRibSideLeft : side == kRibSideLeft;
}

// Returns 1 both when the sheet was turned and when it was already right. Side and direction come
// from RibState, which must be set up before the tool is built.
int OrientRibSheet(int sheet) {
    const RibBuilderState& s = RibState();
    if (!RibSheetReversed(s.side, s.direction)) return 1;
    if (pf::BodyReverseOrientation(sheet)) {
        pf::DebugOutput("Could not reverse body");
        return 0;
    }
    return 1;
}

// A symmetric web of length 4 gets 2 in front and 2 behind. Otherwise the front gets 0 and the
// back all 4, and the side is then chosen by the sheet's orientation, not by this split.
void SplitRibThickness(double length, double* front, double* back) {
    const RibBuilderState& s = RibState();
    if (s.mode == kRibModeWeb && s.side == kRibSideSymmetric) {
        *front = length / 2.0;
        *back = length / 2.0;
    } else {
        *front = 0.0;
        *back = length;
    }
}

// The return value tells whether the query worked, and *found whether the mark is there; *found is
// false on each failure before the query.
int EdgeHasMarkAttribute(bool* found, int entity) {
    *found = false;
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!mark) {
        pf::DebugOutput("Failed while getting MARK attribute definition");
        return 0;
    }
    return pf::EntityHasAttribute(entity, mark, found) == 0 ? 1 : 0;
}

// Names on edges serve to carry identity from the profile to the tool's faces. Remove them only
// after the faces are named, because that step still reads them.
int RemoveEdgeNames(int body) {
    std::vector<int> edges;
    if (pf::BodyAskEdges(body, edges)) return 0;
    for (int e : edges)
        if (FAILED(pf::RemoveNames(e, 1))) {
            pf::DebugOutput("Failed to delete moniker attributes on edges");
            return 0;
        }
    return 1;
}

// Turns the wire in place into a ribbon, one lateral face per profile edge. It hands back the
// edges on the profile side (near) and the opposite side (far), by which NameRibToolFaces later
// recognises the faces grown from them.
int SweepRibProfileWire(const RibNaming& naming, int wire, const tagGVector& sweep, std::vector<int>& lateralFaces,
                        std::vector<int>& farEdges, std::vector<int>& nearEdges) {
    pf::DebugCheckBodyUnused(wire, "wire_pre_sweep");
    lateralFaces.clear();
    farEdges.clear();
    nearEdges.clear();
    // The near edges are collected before the sweep, while the body still holds nothing but the
    // profile's own edges.
    if (pf::BodyAskEdges(wire, nearEdges) || nearEdges.empty()) return 0;
    bool open = false;
    if (pf::WireIsOpen(wire, &open, nullptr, nullptr)) return 0;
    WireEnds ends{};
    // The end vertices have to be found while the body is still a wire. They are needed after the
    // sweep to find the edges that grew from them.
    if (open && !JMGetWireStartEndVertices(wire, &ends, 0, 0)) return 0;
    std::vector<int> bases;
    // A closed wire (closed by its extensions) sweeps into a band, its
    // laterals only, as an open one does.
    int type = 0;
    if (pf::BodyAskType(wire, &type)) return 0;
    const bool band = !open && type == GM_BODY_type_wire;
    if (band ? pf::BodySweepWire(wire, sweep, lateralFaces, bases) : pf::BodySweep(wire, sweep, lateralFaces, bases))
        return 0;
    pf::DebugCheckBodyUnused(wire, "wire_post_sweep");
    const bool noDomain = naming.domain == nullptr;
    // The two lists run in parallel: lateralFaces[i] was swept from bases[i].
    for (size_t i = 0; i < lateralFaces.size() && i < bases.size(); ++i) {
        const int face = lateralFaces[i], base = bases[i];
        // An edge without a usable name leaves its face unnamed here and is no error, unlike in
        // NameRibSideFaces.
        if (pf::HasUsableName(base)) {
            if (noDomain) {
                if (FAILED(pf::SetFaceKind(face, kRibFaceSide))) {
                    pf::DebugOutput("Failed to attach side face attribute to lateral face");
                    return 0;
                }
            } else if (FAILED(pf::NameSideFace(naming.domain, base, face, naming.namingId, naming.context))) {
                pf::DebugOutput("Failed to get attribute from face");
                return 0;
            }
        }
        const int far = FarEdgeOf(face, base);
        // A face for which FarEdgeOf finds nothing adds no entry, so farEdges may be shorter than
        // lateralFaces and must not be indexed alongside it.
        if (far) farEdges.push_back(far);
    }
    if (open) {
        const RibBuilderState& s = RibState();
        // The ids follow the orientation the sheet will have after OrientRibSheet. With side left
        // and direction 0 the sheet is reversed, r is 1, and the start gets id 1 and the end id 0;
        // without a reversal the start gets 0 and the end 1.
        const int r = RibSheetReversed(s.side, s.direction) ? 1 : 0;
        for (int k = 0; k < 2; ++k) {
            const int vertex = k == 0 ? ends.start : ends.end;
            std::vector<int> edges;
            if (pf::VertexAskEdges(vertex, edges)) return 0;
            int swept = 0;
            // At a free end the vertex carries a profile edge and the edge swept from the vertex
            // itself; the one outside nearEdges is the swept one.
            for (int e : edges)
                if (!Contains(nearEdges, e)) {
                    swept = e;
                    break;
                }
            if (!swept) return 0;
            const int id = k == 0 ? r : 1 - r;
            if (noDomain) {
                if (FAILED(pf::SetEdgeSegmentId(swept, id))) {
                    pf::DebugOutput("Could not create segment id attribute on edge");
                    return 0;
                }
            } else if (FAILED(pf::NameProfileEdge(naming.domain, swept, id, naming.namingId))) {
                pf::DebugOutput("Could not create profile edge attribute");
                return 0;
            }
        }
    }
    pf::DebugCheckBodyUnused(wire, "wire_post_sweep2");
    return 1;
}

// Each tool face is judged by the entity it was thickened from: a face gives an offset copy of a
// lateral, a near edge the top cap, a far edge the bottom cap, and another edge an end of the
// profile. faces[i] belongs to sources[i].
int NameRibToolFaces(const RibNaming& naming, int mode, int body, const std::vector<int>& faces,
                     const std::vector<int>& sources, const std::vector<int>& nearEdges,
                     const std::vector<int>& farEdges, const std::vector<int>& lateralFaces) {
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    const int keep = pf::GetAttdef(pf::Attdef::Keep);
    const int temp = pf::GetAttdef(pf::Attdef::TempFace);
    // The three definitions are fetched up front, so a missing one stops the work before a face
    // has been named or marked.
    if (!mark || !keep || !temp) return 0;
    const RibBuilderState& s = RibState();
    const bool noDomain = naming.domain == nullptr;
    WebEndIds ids;
    for (size_t i = 0; i < faces.size() && i < sources.size(); ++i) {
        const int f = faces[i], src = sources[i];
        int cls = 0;
        if (pf::AskClass(src, &cls)) return 0;
        if (cls == GM_CLASS_face) {
            // The far cap of a rib thickened through the part.
            if (mode == kRibModeRib && !s.finite && !MarkWith(f, temp)) return 0;
            if (naming.treatmentFaces) {
                // Here the source and its offset face go in as a pair, source first; an end face
                // further down is added alone.
                naming.treatmentFaces->push_back(src);
                naming.treatmentFaces->push_back(f);
            }
            if (!noDomain && pf::IsNamed(src)) {
                // Names already on the offset face are dropped before it gets one derived from its
                // source, so it doesn't end up carrying both.
                pf::RemoveNames(f, 1);
                if (FAILED(pf::NameFromEntity(naming.domain, src, f, naming.namingId, naming.context))) return 0;
            } else if (noDomain) {
                int kind = 0;
                // A source whose kind can't be read, or is 0, leaves the new face without a kind
                // and is no error.
                if (SUCCEEDED(pf::AskFaceKind(src, &kind)) && kind && FAILED(pf::SetFaceKind(f, kind))) return 0;
            }
            continue;
        }
        if (cls != GM_CLASS_edge) return 0;
        if (Contains(nearEdges, src)) {
            if (noDomain ? FAILED(pf::SetFaceKind(f, kRibFaceTopCap))
                         : FAILED(pf::NameTopCap(naming.domain, f, naming.namingId, naming.context))) {
                pf::DebugOutput("Failed to attach top cap attribute to top cap face");
                return 0;
            }
            // In a web the wall to keep grows from the marked profile edge itself, so KEEP goes on
            // this cap. In a rib it goes on the laterals, at the end of this function.
            if (mode == kRibModeWeb && HasAttribute(src, mark) && !MarkWith(f, keep)) return 0;
            continue;
        }
        if (Contains(farEdges, src)) {
            // A web up to the part has its far side swallowed by the union, so that face gets the
            // temporary mark in place of a bottom cap name.
            if (mode == kRibModeWeb && !s.finite) {
                if (!MarkWith(f, temp)) return 0;
            } else if (noDomain ? FAILED(pf::SetFaceKind(f, kRibFaceBottomCap))
                                : FAILED(pf::NameBottomCap(naming.domain, f, naming.namingId, naming.context))) {
                pf::DebugOutput("Failed to attach bottom cap attribute to bottom cap face");
                return 0;
            }
            continue;
        }
        // An end face, swept from a free end of the profile.
        if (naming.treatmentFaces) naming.treatmentFaces->push_back(f);
        // An end edge without a usable name leaves its face with neither name nor mark.
        if (!pf::HasUsableName(src)) continue;
        bool inCavity = false;
        // The cavity test is made for extended finite webs alone. For others inCavity stays false,
        // so an extended end is marked temporary without asking where it lies. naming.context is
        // the part body here.
        if (s.extend && s.finite && mode == kRibModeWeb && !EndLiesInCavity(naming.context, src, &inCavity)) return 0;
        if (s.extend && !inCavity) {
            if (!MarkWith(f, temp)) return 0;
        } else if (noDomain) {
            if (FAILED(pf::SetFaceKind(f, kRibFaceSide))) {
                pf::DebugOutput("Failed to create side face attribute on face");
                return 0;
            }
        } else if (naming.profile) {
            // Reached for an end that stays visible: an unextended one, or an extended one that
            // stops in the cavity. Without a profile the face is named as a plain side face
            // instead.
            if (!ReadWebEndIds(naming, &ids)) return 0;
            int endFlag = 0;
            // The flag is the 0 or 1 that SweepRibProfileWire put on the swept edge through
            // NameProfileEdge, already adjusted for a reversed sheet.
            if (pf::AskFirstNameId(src, &endFlag)) {
                pf::DebugOutput("GM_EDGE_ask_faces failed");
                return 0;
            }
            if (endFlag != 0 && endFlag != 1) {
                pf::DebugOutput("Invalid end flag value");
                return 0;
            }
            unsigned char key[kWebEndFaceKeyLength];
            // With profile ids 7 to 9, flag 0 gives the key id 7 and flag 1 the id 9.
            MakeWebEndFaceKey(endFlag, endFlag == 0 ? ids.first : ids.last, key);
            if (FAILED(pf::CreateBoundName(naming.domain, f, kWebEndFaceBindFunction, GUID{}, naming.namingId,
                                           kWebEndFaceKeyLength, key, 1, naming.context))) {
                pf::DebugOutput("Failed to create end face attribute on face");
                return 0;
            }
        } else if (FAILED(pf::NameSideFace(naming.domain, src, f, naming.namingId, naming.context))) {
            pf::DebugOutput("Failed to create side face attribute on face");
            return 0;
        }
    }
    if (mode == kRibModeRib) {
        for (int face : lateralFaces) {
            std::vector<int> edges;
            if (pf::FaceAskEdges(face, edges)) {
                pf::DebugOutput("Failed while geting edges of body");
                return 0;
            }
            // One marked edge on a lateral's boundary is enough to keep the whole face. Laterals
            // without one get no mark here.
            const bool marked = std::any_of(edges.begin(), edges.end(), [&](int e) { return HasAttribute(e, mark); });
            if (marked && !MarkWith(face, keep)) return 0;
        }
    }
    // This comes last because the loop above reads the names of the source edges.
    return RemoveEdgeNames(body);
}

int ThickenRibSheet(const RibNaming& naming, int mode, int sheet, double front, double back,
                    const std::vector<int>& nearEdges, const std::vector<int>& farEdges,
                    const std::vector<int>& lateralFaces) {
    const std::string name = pf::FeatureDebugName(naming.domain, naming.namingId);
    const bool journal = pf::DebugFlag(kRibTestCaseDebugFlag);
    // The inputs are journaled before the call, so a thickening that fails still leaves a record
    // of what it was given.
    if (journal) pf::JournalThickenInputs(sheet, front, back, kRibThickenTolerance, name.c_str());
    std::vector<int> origins, faces;
    const int err = pf::BodyThicken(sheet, front, back, kRibThickenTolerance, origins, faces);
    if (journal) pf::JournalThickenResult(err, name.c_str());
    if (err) return 0;
    // The thickening fills origins first and faces second, while the naming takes them the other
    // way round. Both are int lists, so a mix-up would compile without a warning.
    if (!NameRibToolFaces(naming, mode, sheet, faces, origins, nearEdges, farEdges, lateralFaces)) return 0;
    pf::DebugCheckBodyUnused(sheet, "tool");
    return 1;
}

namespace {

int SweepAndThicken(const RibNaming& naming, int mode, int profileCopy, const tagGVector& sweep, double length,
                    int* tool) {
    // The work is done on a copy, which leaves the caller's profile as it was. The copy belongs to
    // this holder until Release hands it over as the tool on success.
    pf::TempEntity copy;
    if (pf::Copy(profileCopy, copy.Out()) || !copy.Tag()) return 0;
    if (!pf::CheckRibSheet(copy.Tag())) return 0;
    std::vector<int> laterals, farEdges, nearEdges;
    if (!SweepRibProfileWire(naming, copy.Tag(), sweep, laterals, farEdges, nearEdges)) return 0;
    // The sheet is turned after the sweep, which creates its faces, and before the thickening,
    // whose front and back are measured from the sheet's orientation.
    if (!OrientRibSheet(copy.Tag())) return 0;
    double front = 0.0, back = 0.0;
    SplitRibThickness(length, &front, &back);
    if (!ThickenRibSheet(naming, mode, copy.Tag(), front, back, nearEdges, farEdges, laterals)) return 0;
    *tool = copy.Release();
    return 1;
}

}  // namespace

int SweepAndThickenRibProfile(const RibNaming& naming, int mode, int profileCopy, const tagGVector& sweep,
                              double length, int* tool) {
    *tool = 0;
    const RibBuilderState& s = RibState();
    // A rib up to the part is refused here, since its length must first be worked out by
    // BuildRibThroughTool. Webs are taken with either extent.
    if (mode != kRibModeWeb && !(mode == kRibModeRib && s.finite)) return 0;
    return SweepAndThicken(naming, mode, profileCopy, sweep, length, tool);
}

// Joins the boxes of both bodies and grows each axis by the percentage of its own size, half at
// each end. From 0 to 10 with 5 percent, grow is 0.25 and the result runs from -0.25 to 10.25. An
// axis of zero size doesn't grow.
int GrowBoxOfBodies(int a, double percentage, int b, GM_box_t* box) {
    GM_box_t ba{}, bb{};
    if (pf::BodyFindBox(a, &ba) || pf::BodyFindBox(b, &bb)) return 0;
    for (int k = 0; k < 3; ++k) {
        const double lo = std::min(ba.coord[k], bb.coord[k]), hi = std::max(ba.coord[k + 3], bb.coord[k + 3]);
        const double grow = (hi - lo) * percentage / 100.0 / 2.0;
        box->coord[k] = lo - grow;
        box->coord[k + 3] = hi + grow;
    }
    return 1;
}

// The profile is thickened far enough to pass right through the part, whichever way it points. The
// surplus is marked temporary in NameRibToolFaces, which tests the same rib mode and extent.
int BuildRibThroughTool(const RibNaming& naming, int profileCopy, int partBody, const tagGVector& sweep, int* tool) {
    *tool = 0;
    const RibBuilderState& s = RibState();
    if (s.mode != kRibModeRib || s.finite) return 0;
    GM_box_t box{};
    if (!GrowBoxOfBodies(profileCopy, kRibBoxGrowth, partBody, &box)) return 0;
    const double dx = box.coord[3] - box.coord[0], dy = box.coord[4] - box.coord[1], dz = box.coord[5] - box.coord[2];
    // A grown box of 3 by 4 by 12 has a diagonal of 13, so the tool goes 14.3 deep. No straight
    // line inside the box is longer than its diagonal.
    const double through = kRibThroughFactor * std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as !(through > 0.0) so that zero is refused along with negatives; the finite test
    // catches overflow and NaN.
    if (!std::isfinite(through) || !(through > 0.0)) return 0;
    return SweepAndThicken(naming, kRibModeRib, profileCopy, sweep, through, tool);
}

// Needs a sheet of exactly one planar face. Turning it decides which way the face looks before
// BuildClosedRibTool sweeps it into a slab.
int OrientRibCapFace(int sheet, const tagGVector& v) {
    std::vector<int> faces;
    if (pf::BodyAskFaces(sheet, faces) || faces.size() != 1) {
        pf::DebugOutput("Failed to get face of top cap");
        return 0;
    }
    bool planar = false, reversed = false;
    pf::FacePlane plane;
    if (pf::FaceAskPlane(faces.front(), &planar, &plane, &reversed) || !planar) {
        pf::DebugOutput("Failed to get plane definition");
        return 0;
    }
    double dot = plane.normal.x * v.x + plane.normal.y * v.y + plane.normal.z * v.z;
    // The plane's normal and the face's own normal are opposite when the face is reversed, and it
    // is the face's that counts.
    if (reversed) dot = -dot;
    const RibBuilderState& s = RibState();
    // A web is guided by its direction and a rib by its side: the face should look along v for web
    // direction 0 or for a left rib, and against it otherwise.
    const bool along = s.mode == kRibModeWeb ? s.direction == 0 : s.side == kRibSideLeft;
    // A dot product of exactly 0 counts as looking against v.
    if ((dot > 0.0) != along && pf::BodyReverseOrientation(sheet)) {
        pf::DebugOutput("Could not reverse top cap");
        return 0;
    }
    return 1;
}

int NameRibSideFaces(const RibNaming& naming, const std::vector<int>& baseEdges, const std::vector<int>& laterals) {
    const int keep = pf::GetAttdef(pf::Attdef::Keep);
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!keep || !mark) return 0;
    for (size_t i = 0; i < laterals.size() && i < baseEdges.size(); ++i) {
        const int face = laterals[i], base = baseEdges[i];
        // Each base edge must have a usable name, even without a naming domain, or the whole tool
        // fails.
        if (!pf::HasUsableName(base)) return 0;
        if (naming.domain ? FAILED(pf::NameSideFace(naming.domain, base, face, naming.namingId, naming.context))
                          : FAILED(pf::SetFaceKind(face, kRibFaceSide))) {
            pf::DebugOutput("Failed to attach side face attribute to lateral face");
            return 0;
        }
        bool marked = false;
        if (!EdgeHasMarkAttribute(&marked, base)) return 0;
        // Each wall of the slab gets one of the two marks: KEEP if it grew from a marked profile
        // edge, MARK if not.
        if (!MarkWith(face, marked ? keep : mark)) {
            pf::DebugOutput(marked ? "Could not create KEEP attribute on face" : "Could not create MARK attribute on face");
            return 0;
        }
    }
    return 1;
}

int BuildClosedRibTool(int* tool, int profileCopy, const RibNaming& naming, const tagGVector& normal,
                       const tagGVector& sweep) {
    *tool = 0;
    const int keep = pf::GetAttdef(pf::Attdef::Keep), temp = pf::GetAttdef(pf::Attdef::TempFace);
    if (!keep || !temp) return 0;
    pf::TempEntity slab;
    if (pf::Copy(profileCopy, slab.Out()) || !slab.Tag()) return 0;
    int type = 0;
    if (pf::BodyAskType(slab.Tag(), &type)) return 0;
    // A closed profile wire is filled into its sheet first.
    if (type == GM_BODY_type_wire && pf::BodyFillPlanarWire(slab.Tag())) return 0;
    // The type is read again because filling turns the wire into a sheet. A profile that was a
    // sheet from the start passes through unchanged, and other body types are refused.
    if (pf::BodyAskType(slab.Tag(), &type) || type != GM_BODY_type_sheet) return 0;
    if (!OrientRibCapFace(slab.Tag(), normal)) {
        pf::DebugOutput("Failed to orient top cap of web");
        return 0;
    }
    pf::DebugCheckBodyUnused(slab.Tag(), "topcap");
    int bottom = 0;
    // The sheet's one face is noted before the sweep, so that it can be told from the new faces
    // afterwards; it becomes the bottom cap.
    if (pf::BodyAskFirstFace(slab.Tag(), &bottom) || !bottom) return 0;
    std::vector<int> laterals, bases;
    if (pf::BodySweep(slab.Tag(), sweep, laterals, bases)) return 0;
    std::vector<int> faces;
    if (pf::BodyAskFaces(slab.Tag(), faces)) return 0;
    int top = 0;
    // The top cap is recognised by elimination: neither the original face nor one of the laterals.
    for (int f : faces)
        if (f != bottom && !Contains(laterals, f)) {
            top = f;
            break;
        }
    if (!top) return 0;
    const bool noDomain = naming.domain == nullptr;
    if (noDomain ? FAILED(pf::SetFaceKind(top, kRibFaceTopCap))
                 : FAILED(pf::NameTopCap(naming.domain, top, naming.namingId, naming.context))) {
        pf::DebugOutput("Failed to attach top cap attribute to top cap face");
        return 0;
    }
    if (noDomain ? FAILED(pf::SetFaceKind(bottom, kRibFaceBottomCap))
                 : FAILED(pf::NameBottomCap(naming.domain, bottom, naming.namingId, naming.context))) {
        pf::DebugOutput("Failed to attach bottom cap attribute to bottom cap face");
        return 0;
    }
    // The side faces take their names from the base edges, so this has to come before the edge
    // names are removed.
    if (!NameRibSideFaces(naming, bases, laterals)) return 0;
    if (!RemoveEdgeNames(slab.Tag())) return 0;
    pf::DebugCheckBodyUnused(slab.Tag(), "tool");
    *tool = slab.Release();
    return 1;
}
