// The face sweep of an open-profile protrusion standing on a support face
// with several faces around it: a copy of the support face is swept along
// the extrusion vector, the swept side faces that border those faces take
// their surfaces, the new faces are named, and the swept body is united
// with the target in place of the extruded tool.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "extrude/ExPlatform.h"
#include "frame/RecomputeFrame.h"
#include "extrude/ExtrudeInternal.h"
#include "frame/FaceReplace.h"
#include "frame/GeometryQueries.h"
#include "frame/TokenAttributes.h"

#include <namingsvc/namingsvc.h>

namespace {

using namespace tbx;

constexpr int kNoFaceData = 948;    // a query of the sweep's faces or edges failed
constexpr int kCheckFailed = 39;    // a body check, link, feature-id mark or journal failed
constexpr int kSeveralBodies = 914; // the final unite left more than one body
// The same value goes to the journal and to the surface replacement, so a journalled case records
// the tolerance that was applied.
constexpr double kReplaceTolerance = 1e-8;
// The limit lies just below zero so that perpendicular normals, whose dot product may come out as
// 0 or a rounding residue such as -1e-12, do not count as opposite.
constexpr double kOppositeNormals = -1e-11;

int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

// Returns the first position of the tag, or -1 when the list lacks it. The search is linear and
// the list may be unsorted.
int IndexOf(const std::vector<int>& list, int tag) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == tag) return static_cast<int>(i);
    return -1;
}

// The IMPRINT integer an edge carries, or -1.
int ImprintIndex(int edge, int attdef) {
    std::vector<int> attribs;
    if (pf::EntityAskAttribs(edge, attdef, attribs) || attribs.empty()) return -1;
    int value = -1;
    if (pf::AttribAskFirstInt(attribs.front(), &value)) return -1;
    return value;
}

// Kernel entities the sweep made for itself.
struct SweepScratch {
    std::vector<int> negated;  // negated surface copies
    int sheet = 0;             // the swept sheet until the unite consumes it
    // Runs on each return of the sweep once the scratch exists, so an error half way leaves no
    // sheet behind. The sweep must set sheet to 0 when the unite has taken it, otherwise the
    // destructor would go after a body it no longer owns.
    ~SweepScratch() {
        if (sheet) pf::DeleteIfAlive(sheet);
        for (int s : negated) pf::DeleteIfAlive(s);
    }
};

}  // namespace

// Joins the support face and its partner by deleting an edge they share. Afterwards supportFace
// holds the live tag, whichever of the two the kernel kept, so a caller must read it again from
// the record. If the faces share no edge, nothing is deleted and the result is still 0.
int tbx::MergeFacePair(SupportFaceRecord* record) {
    std::vector<int> supportEdges, partnerEdges;
    int err = pf::AskTopolOfClass(record->supportFace, GM_CLASS_edge, supportEdges);
    if (!err) err = pf::FaceAskEdges(record->partnerFace, partnerEdges);
    if (err) return err;
    for (int e : partnerEdges) {
        if (IndexOf(supportEdges, e) < 0) continue;
        err = pf::TopolDeleteRedundant(e);
        if (err) return err;
        // One deletion is enough to join the faces, and the edge and face tags gathered above may
        // be out of date after it.
        break;
    }
    // Either tag can be the one that survives. If only the partner's does, it moves into
    // supportFace and partnerFace becomes 0; if neither does, there is no face left to sweep.
    if (pf::IsEntity(record->supportFace)) return 0;
    if (pf::IsEntity(record->partnerFace)) {
        record->supportFace = record->partnerFace;
        record->partnerFace = 0;
        return 0;
    }
    return kNoFaceData;
}

// Finds which edges of the face the profile runs along. The midpoint of each named tool edge is
// located on the face, and where it falls on a face edge the two are tied by an attribute and
// returned as (face edge, tool edge). NameLateralFacesByImprintedProfileEdges later looks the
// pairs up by their first member. A tool without named edges gives no links and no error.
int tbx::LinkToolEdgesToFaceEdges(int tool, int face, std::vector<std::pair<int, int>>* links) {
    if (links) links->clear();
    std::vector<int> all, edges;
    int err = pf::AskTopolOfClass(tool, GM_CLASS_edge, all);
    if (err) return err;
    for (int e : all)
        if (pf::HasUsableName(e)) edges.push_back(e);
    if (edges.empty()) return 0;
    std::vector<tagGPosition> points;
    for (int e : edges) {
        double p[3];
        err = pf::EdgeMidPoint(e, p);
        if (err) return err;
        points.push_back({p[0], p[1], p[2]});
    }
    std::vector<int> slots;
    err = pf::FaceContainsVectors(face, points, slots);
    if (err) return err;
    std::vector<int> linked;
    // slots runs parallel to edges. A midpoint that hits nothing, or something other than an edge,
    // is passed over, and a face edge already linked keeps its first tool edge.
    for (size_t i = 0; i < edges.size(); ++i) {
        const int faceEdge = slots[i];
        if (!faceEdge || !pf::IsOfClass(faceEdge, GM_CLASS_edge) || IndexOf(linked, faceEdge) >= 0) continue;
        if (FAILED(pf::AddPtdAttribute(edges[i], faceEdge))) return kCheckFailed;
        linked.push_back(faceEdge);
        if (links) links->emplace_back(faceEdge, edges[i]);
    }
    return 0;
}

// The first entries of neighbourEdges match the candidates by index, with 0 for a candidate that
// does not border the face. Further edges shared with the same candidate go to the end. With
// candidates A and B, where A shares e1 and e3 and B shares e2, the result is e1, e2, e3 and the
// count is 3, so past the candidates' number an index no longer tells the candidate.
int tbx::CollectNeighbourEdges(int face, const std::vector<int>& candidates, std::vector<int>& neighbourEdges,
                               int* count) {
    const size_t m = candidates.size();
    neighbourEdges.assign(m, 0);
    *count = static_cast<int>(m);
    std::vector<int> edges;
    int err = pf::FaceAskEdges(face, edges);
    if (err) return err;
    for (int e : edges) {
        std::vector<int> faces;
        err = pf::EdgeAskFaces(e, faces);
        if (err) return err;
        for (int g : faces) {
            if (g == face) continue;
            const int p = IndexOf(candidates, g);
            if (p < 0) continue;
            if (!neighbourEdges[p]) neighbourEdges[p] = e;
            else neighbourEdges.push_back(e);
        }
    }
    *count = static_cast<int>(neighbourEdges.size());
    return 0;
}

// Gives each lateral face the surface of its neighbour, turned where needed so that the lateral
// keeps its own outward side. laterals, neighbours and surfaces are parallel arrays of n entries.
// Copies made here are handed to negated, whose holder must delete them.
int tbx::OrientNeighbourSurfaces(int n, const int* laterals, const int* neighbours, int* surfaces,
                                 std::vector<int>* negated) {
    for (int j = 0; j < n; ++j) {
        surfaces[j] = 0;
        tagGPosition point{}, q{};
        tagGUnitVector normal{};
        int err = pf::AskFacePointAndNormal(laterals[j], &point, &normal);
        if (err) return err;
        bool found = false;
        double distance = 0.0;
        // The sample point is brought onto the lateral first, so that both normals are taken at
        // the same place q; on curved faces, normals from different places could not be compared.
        err = pf::TopolRangeVector(laterals[j], point, &found, &distance, &q);
        if (err) return err;
        tagGUnitVector n1{}, n2{};
        JMGetFaceNormal(&n1, laterals[j], &q);
        err = JMGetFaceNormalAtPosition(neighbours[j], &q, &n2);
        if (err) return err;
        int surface = 0;
        err = pf::FaceAskSurface(neighbours[j], &surface);
        if (err) return err;
        // For example, normals (0,0,1) and (0,0,-1) give -1 and the surface is reversed, while a
        // product of 0 or more leaves it as it is. The reversal is done on a copy because the
        // original still carries the neighbour face.
        if (n1.x * n2.x + n1.y * n2.y + n1.z * n2.z < kOppositeNormals) {
            int copy = 0;
            err = pf::Copy(surface, &copy);
            if (err) return err;
            // Recorded before the negation, so the copy is cleaned up even if that call fails.
            if (negated) negated->push_back(copy);
            err = pf::SurfNegate(copy);
            if (err) return err;
            surface = copy;
        }
        surfaces[j] = surface;
    }
    return 0;
}

// Replaces the names the swept faces brought along. With a domain, laterals are named from the
// face edges they were swept from and the base face as the bottom cap; without one they only
// receive the feature id. sources[i] must belong to laterals[i].
int tbx::NameFaceSweepFaces(const std::vector<int>& candidates, int baseFace, int k, const int* laterals,
                            const int* sources, IUnknown* domain, int featureId, int targetBody) {
    HRESULT removed = pf::RemoveNames(baseFace, 1);
    for (int i = 0; i < k; ++i) removed = pf::RemoveNames(laterals[i], 1);
    if (domain) {
        HRESULT hr = pf::NameEntities(domain, std::vector<int>(laterals, laterals + k),
                                      std::vector<int>(sources, sources + k), 0, 0, featureId, targetBody);
        if (FAILED(hr)) return hr;
        hr = pf::NameBottomCap(domain, baseFace, featureId, targetBody);
        if (FAILED(hr)) return hr;
    } else {
        for (int i = 0; i < k; ++i)
            if (FAILED(pf::SetEntityFeatureId(laterals[i], featureId))) return kCheckFailed;
        if (FAILED(pf::SetEntityFeatureId(baseFace, featureId))) return kCheckFailed;
    }
    // The neighbouring faces get the feature id too. Some may have gone since the caller gathered
    // them, for instance in the merge of the support face, so dead tags are skipped.
    for (int f : candidates)
        if (pf::IsEntity(f) && FAILED(pf::SetEntityFeatureId(f, featureId))) return kCheckFailed;
    return domain ? 0 : removed;
}

// The table update puts the token on the entity as an attribute, and only then can it be read
// back. The attribute stays on the entity; NameLateralFacesByProfileTokens removes it when its
// loop is over.
int tbx::AttributeEntityToken(int entity, IUnknown* feature, IUnknown* domain, IUnknown* table, int* token) {
    TAG_LIST list;
    list.Add(entity);
    const HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table, feature, domain, &list);
    if (hr < 0) return hr;
    return JMAttributeHasTokenAttribute(entity, token, nullptr);
}

HRESULT tbx::NameLateralFaceByToken(int face, IUnknown* domain, int featureId, int token, int targetBody) {
    pf::RemoveNames(face, 1);
    // The key: four little-endian 32-bit integers 1, 1, 1 and the token.
    const uint32_t words[4] = {1, 1, 1, static_cast<uint32_t>(token)};
    unsigned char key[16];
    // Shifts fix the byte order whatever the host's is. A token of 258 fills key[12] to key[15]
    // with 2, 1, 0, 0.
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) key[4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
    const GUID none{};
    return pf::CreateBoundName(domain, face, "OpenProfileNonProfileEdgeFaceBndFunc", none, featureId, 16, key, 1,
                               targetBody);
}

// Gives a lateral the side-face name of the tool edge that lay on its source edge. It must run
// before NameLateralFacesByProfileTokens, which leaves laterals with a usable name alone.
int tbx::NameLateralFacesByImprintedProfileEdges(int k, const int* laterals, const int* sources,
                                                 const std::vector<std::pair<int, int>>& links, IUnknown* domain,
                                                 int featureId, int targetBody) {
    for (int i = 0; i < k; ++i) {
        int kind = 0;
        // A lateral without a source edge, or whose source has another name kind or cannot be
        // asked, is left as it is; this is not an error.
        if (!sources[i] || pf::AskNameKind(sources[i], &kind) < 0 || kind != 0) continue;
        const auto link = std::find_if(links.begin(), links.end(),
                                       [&](const std::pair<int, int>& l) { return l.first == sources[i]; });
        if (link == links.end() || !pf::IsEntity(link->second)) continue;
        pf::RemoveNames(laterals[i], 1);
        if (FAILED(pf::NameSideFace(domain, link->second, laterals[i], featureId, targetBody))) return kNoFaceData;
    }
    return 0;
}

// Names the remaining laterals, those whose source has name kind 0 and which have no usable name
// yet, through the token the feature's moniker table gives the source edge. Failures leave the
// loop with break instead of returning, so that the clean-up at the end is reached.
int tbx::NameLateralFacesByProfileTokens(int k, const int* laterals, const int* sources, int body,
                                         IUnknown* feature, IUnknown* domain, int featureId, int targetBody) {
    int result = 0;
    IUnknown* table = nullptr;
    if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain, feature, &table)) || !table) {
        result = Mapped(kNoFaceData);
    } else {
        for (int i = 0; i < k; ++i) {
            int kind = 0;
            if (pf::AskNameKind(sources[i], &kind) < 0) {
                result = Mapped(kNoFaceData);
                break;
            }
            if (kind != 0) continue;
            // A lateral named after the profile edge imprinted on its source
            // keeps that name.
            if (pf::HasUsableName(laterals[i])) continue;
            int id = 0, count = 0;
            const int asked = pf::AskNameIds(sources[i], &id, 1, &count);
            if (asked < 0) {
                result = asked;
                break;
            }
            // A source the table gives no token leaves its lateral without a
            // name: never a name bound to no token.
            int token = -1;
            if (AttributeEntityToken(sources[i], feature, domain, table, &token) != 0 ||
                NameLateralFaceByToken(laterals[i], domain, featureId, token, targetBody) < 0) {
                result = Mapped(kNoFaceData);
                break;
            }
        }
    }
    // Done on success and failure alike, since tokens may already sit on edges when a later step
    // fails. The table reference obtained above is released here as well.
    JMDeleteTemporaryAttributeTokens(body);
    if (table) table->Release();
    return result;
}

// Removes the five kinds of temporary build attributes from the body. All definitions are looked
// up before the first deletion, so a missing one ends the call with the body untouched.
int tbx::DeleteFaceSweepAttributes(int body) {
    const pf::Attdef which[] = {pf::Attdef::Left, pf::Attdef::Right, pf::Attdef::Start, pf::Attdef::End,
                                pf::Attdef::Imprint};
    int defs[5];
    for (int i = 0; i < 5; ++i) {
        defs[i] = pf::GetAttdef(which[i]);
        if (!defs[i]) return Mapped(kNoFaceData);
    }
    // The body is its own part.
    for (int def : defs) {
        std::vector<int> attribs;
        int err = pf::PartAskAllAttribs(body, def, attribs);
        if (err) return err;
        for (int a : attribs) {
            if (!pf::IsEntity(a)) continue;  // gone with an owner met before
            int owner = 0;
            err = pf::AttribAskOwner(a, &owner);
            if (!err) err = pf::DeleteAttribs(owner, def);
            if (err) return err;
        }
    }
    return 0;
}

// Writes the inputs of the surface replacement to a text file so that the call can be repeated
// outside the program. Without debug flag 3 it does nothing and returns 0; with it, a failure to
// write the journal is returned as an error and stops the sweep.
int tbx::JournalReplaceSurfsInputs(int n, const int* faces, const int* surfaces, double tolerance,
                                   bool localCheck) {
    if (!pf::DebugFlag(3)) return 0;
    if (n == 0) return kCheckFailed;
    int body = 0;
    int err = pf::FaceAskBody(faces[0], &body);
    if (err) return err;
    if (!pf::DebugCheckBody(body, "rep_surf_body")) return kCheckFailed;
    // Diagnostics go to the private diagnostics directory, created afresh.
    std::FILE* f = pf::CreateDiagnosticFile("replace_surfs.txt");
    if (!f) return kCheckFailed;
    // Closes the file on the many early returns below.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    std::fprintf(f, "Input data for GM_FACE_replace_surfs (with necessary node ids)\n");
    std::fprintf(f, "%s\n\n", std::string(62, '-').c_str());
    std::fprintf(f, "Some of the replacement surfaces are from the body itself and hence\n");
    std::fprintf(f, "have identifiers, but some are negated copies of existing surfaces of the\n");
    std::fprintf(f, "body, and are orphan surfaces. Since those dont have node ids, and there is\n");
    std::fprintf(f, "no other way to specify these, a sheet body created from these, and the\n");
    std::fprintf(f, "sheet body name is entered in place of the node id. So the surface of the\n");
    std::fprintf(f, "only face of such sheet bodies needs to be used as the replacement surface.\n");
    std::fprintf(f, "\n\n");
    int major = 0, minor = 0, revision = 0;
    err = pf::SessionKernelVersion(&major, &minor, &revision);
    if (err) return err;
    std::fprintf(f, "Vornak DLL version:  %d.%d.%d\n", major, minor, revision);
    std::fprintf(f, "\n\n");
    std::fprintf(f, "Target filename: \"%s\"\n", "rep_surf_body");
    std::fprintf(f, "\n\n");
    std::fprintf(f, "Number of target faces to replace surfs: %d\n", n);
    std::fprintf(f, "\n\n");
    std::fprintf(f, "Face identifiers: ");
    for (int i = 0; i < n; ++i) {
        int id = 0;
        err = pf::AskIdentifier(faces[i], &id);
        if (err) return err;
        std::fprintf(f, "%d  ", id);
    }
    std::fprintf(f, "\n\n\n");
    std::fprintf(f, "Replacement surface identifiers/filenames: ");
    int sheetNumber = 0;
    for (int i = 0; i < n; ++i) {
        int id = 0;
        err = pf::AskIdentifier(surfaces[i], &id);
        if (err) return err;
        // A non-zero identifier is enough to find a surface that belongs to the body. The negated
        // copies from OrientNeighbourSurfaces belong to no body and take the sheet route.
        if (id != 0) {
            std::fprintf(f, "%d  ", id);
            continue;
        }
        // An orphan surface is saved as a sheet over its whole box.
        int copy = 0, sheet = 0;
        GM_uvbox_t box{};
        // The sheet is built on a copy, which leaves the surface itself free for the replacement
        // that follows.
        err = pf::Copy(surfaces[i], &copy);
        if (!err) err = pf::SurfAskUvbox(copy, &box);
        if (!err) err = pf::SurfMakeSheetBody(copy, box, &sheet);
        if (err) {
            if (copy) pf::DeleteIfAlive(copy);
            return err;
        }
        // The number counts only the sheets written: if the second surface is the first orphan, it
        // becomes surf_sheet_1.
        const std::string name = "surf_sheet_" + std::to_string(++sheetNumber);
        const bool saved = pf::DebugCheckBody(sheet, name.c_str());
        pf::DeleteIfAlive(sheet);
        if (!saved) return kCheckFailed;
        std::fprintf(f, "\"%s\"  ", name.c_str());
    }
    std::fprintf(f, "\n\n\n");
    std::fprintf(f, "Tolerance:  %e\n", tolerance);
    std::fprintf(f, "\n\n");
    std::fprintf(f, "Local check:  %s\n", localCheck ? "GM_LOGICAL_true" : "GM_LOGICAL_false");
    std::fprintf(f, "\n\n");
    return 0;
}

// Works in a fixed order: merge and link on the target, number the face's edges, sweep a sheet
// copy of the face, match side faces to edges by number, name, treat, replace surfaces, unite.
// Later steps rely on tags and indices gathered by earlier ones. The target is changed in place,
// and a failure does not undo what was done to it. The tool body is only consulted for its named
// edges and is not consumed.
int tbx::FaceSweepProtrusion(int* tool, SupportFaceRecord* record, const tagGUnitVector& direction,
                             double distance, const std::vector<int>& candidates, IUnknown* feature,
                             IUnknown* domain, int featureId, int version, int targetBody,
                             ExtentProfilePlane* plane, int side, ExtentProfileFrame* frame, TreatmentValues* start,
                             TreatmentValues* end) {
    std::vector<int> around;
    for (int c : candidates)
        if (pf::IsEntity(c)) around.push_back(c);
    int err = 0;
    if (record->partnerFace) {
        err = MergeFacePair(record);
        if (err) return err;
    }
    // Read only after the merge, which may have put the partner's tag into the record.
    const int face = record->supportFace;
    std::vector<std::pair<int, int>> links;
    err = LinkToolEdgesToFaceEdges(*tool, face, &links);
    if (err) return err;
    std::vector<int> neighbourEdges;
    int n = 0;
    err = CollectNeighbourEdges(face, around, neighbourEdges, &n);
    if (err) return err;
    int target = 0;
    err = pf::FaceAskBody(face, &target);
    if (err) return err;
    // A direction of (0,0,1) and a distance of 5 give the path (0,0,5); the direction must have
    // unit length for the distance to hold.
    const tagGVector path{direction.x * distance, direction.y * distance, direction.z * distance};
    if (!pf::DebugCheckBody(target, "before_face_sweep")) return kCheckFailed;
    const int imprint = pf::GetAttdef(pf::Attdef::Imprint);
    if (!imprint) return kNoFaceData;
    // Comes before the numbering, so that the indices are given to the edges that remain.
    pf::TopolDeleteRedundant(face);

    // Each edge of the face carries its index, which the sheet's copies of
    // the edges keep through the sweep.
    std::vector<int> faceEdges;
    err = pf::AskTopolOfClass(face, GM_CLASS_edge, faceEdges);
    if (err) return err;
    if (faceEdges.empty()) return kNoFaceData;
    for (size_t i = 0; i < faceEdges.size(); ++i) {
        err = pf::AttribCreateInt(faceEdges[i], imprint, static_cast<int>(i));
        if (err) return err;
    }
    std::vector<int> neighbours(n, 0), laterals(n, 0), surfaces(n, 0);
    for (int j = 0; j < n; ++j) {
        // A 0 here is a candidate that does not border the support face; each live candidate has
        // to, or the sweep ends.
        if (!neighbourEdges[j]) return kNoFaceData;
        std::vector<int> faces;
        err = pf::AskTopolOfClass(neighbourEdges[j], GM_CLASS_face, faces);
        if (err) return err;
        if (faces.empty()) return kNoFaceData;
        for (int g : faces)
            if (g != face) {
                neighbours[j] = g;
                break;
            }
    }

    SweepScratch scratch;
    err = pf::KernelFaceMakeSheetBody({face}, &scratch.sheet);
    // From here on the record names the sheet's face, which becomes the base of the swept body,
    // while the local face still means the one on the target.
    if (!err) err = pf::BodyAskFirstFace(scratch.sheet, &record->supportFace);
    if (err) return err;
    std::vector<int> sideFaces, bases;
    err = pf::BodySweep(scratch.sheet, path, sideFaces, bases);
    if (err) return err;
    const int k = static_cast<int>(sideFaces.size());
    std::vector<int> sources(k, 0);
    for (int i = 0; i < k; ++i) {
        // bases[i] belongs to the sheet, so its index is what leads back to the target's edge:
        // index 2 gives faceEdges[2]. Without a valid index the source stays 0, which matches no
        // neighbour edge because zeros were refused above.
        const int index = ImprintIndex(bases[i], imprint);
        if (index >= 0 && index < static_cast<int>(faceEdges.size())) sources[i] = faceEdges[index];
        for (int j = 0; j < n; ++j)
            if (neighbourEdges[j] == sources[i]) {
                laterals[j] = sideFaces[i];
                break;
            }
    }
    if (n > 0) {
        err = OrientNeighbourSurfaces(n, laterals.data(), neighbours.data(), surfaces.data(), &scratch.negated);
        if (err) return err;
    }
    err = NameFaceSweepFaces(candidates, record->supportFace, k, sideFaces.data(), sources.data(), domain, featureId,
                             targetBody);
    if (err) return err;
    // The imprinted profile edges go first; the token pass then fills in only the laterals they
    // left without a usable name.
    if (domain && version != 0 && version != -1) {
        err = NameLateralFacesByImprintedProfileEdges(k, sideFaces.data(), sources.data(), links, domain, featureId,
                                                      targetBody);
        if (err) return err;
        err = NameLateralFacesByProfileTokens(k, sideFaces.data(), sources.data(), target, feature, domain, featureId,
                                              targetBody);
        if (err) return err;
    }
    if (start && end) {
        std::vector<int> treated;
        for (int i = 0; i < k; ++i) {
            // id starts as the no-name value, so a query that does not set it leaves the face
            // untreated.
            int id = pf::kNoNameId, count = 0;
            if (pf::AskNameIds(sources[i], &id, 1, &count) >= 0 && count > 0 && id != pf::kNoNameId)
                treated.push_back(sideFaces[i]);
        }
        // The treatment is applied while the side faces still have their swept surfaces, before
        // the neighbours' surfaces replace them.
        err = AddTreatment(scratch.sheet, treated, plane, side, start, end, frame);
        if (err) return err;
    }
    pf::TopolDeleteRedundant(target);
    err = JournalReplaceSurfsInputs(n, laterals.data(), surfaces.data(), kReplaceTolerance, true);
    if (err) return err;
    if (n > 0) {
        int status = 0;
        err = pf::FaceReplaceSurfs(laterals, surfaces, kReplaceTolerance, &status);
        // Checked before err, so a failed replacement is reported as 948 whatever error came with
        // it.
        if (status == GM_replace_failed) return kNoFaceData;
        if (err) return err;
    }
    if (!pf::DebugCheckBody(target, "after_replace_surfs")) return kCheckFailed;

    GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false, true, false);
    int tools[1] = {scratch.sheet};
    std::vector<int> bodies;
    xp::DeclareBooleanReach(scratch.sheet, target);
    err = pf::BodyBoolean(target, 1, tools, options, bodies);
    // A tools entry of 0 means the unite has used up the sheet. This is settled before err is
    // examined, so that the scratch destructor acts correctly on the error return too.
    if (!tools[0]) scratch.sheet = 0;
    if (err) return err;
    if (bodies.size() > 1) return kSeveralBodies;
    // Waits until after the unite, so that a single pass over the target also reaches the index
    // attributes that arrived on the sheet's edges.
    err = DeleteFaceSweepAttributes(target);
    if (err) return err;
    return pf::DebugCheckBody(target, "after_final_boolean") ? 0 : kCheckFailed;
}
