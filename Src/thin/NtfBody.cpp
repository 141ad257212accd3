// The body of a protrusion or cutout made normal to faces: a seed face on
// the chosen side of the imprinted curves, the region of faces they bound,
// one sheet per face set thickened into a tool, and the tools united with
// the part or subtracted from it.
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/simplify.h>

#include <algorithm>
#include <cmath>

#include "extrude/NestedProfiles.h"
#include "frame/GeometryQueries.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformPattern.h"
#include "thin/NtfNaming.h"
#include "frame/PlatformSheets.h"
#include "thin/TagAttributes.h"

namespace {

constexpr const char* kNtfBodySource = "Ntfutil";
constexpr int kNtfNoSeed = 3;
constexpr int kNtfNotTwoFins = 9999;
constexpr int kNtfNoFinCurve = 61;

constexpr int kNtfErrorNoSeed = 2853;
constexpr int kNtfErrorLeak = 2860;
constexpr int kNtfErrorKernelStep = 51;
// A boolean that answered done with nothing cut or added.
constexpr int kNtfErrorNothingChanged = 3;
// The volume change below which a boolean has changed nothing, relative to
// the part's volume (whatever the unit: a millimetre part in metres is as
// small as its features).
constexpr double kNtfVolumeNoise = 1e-9;

constexpr double kNtfThickenTolerance = 1e-5;
constexpr double kNtfMatchTolerance = 1e-6;
constexpr double kNtfBooleanTolerance = 1e-5;
constexpr int kNtfBodyVersionLowMask = 0xFFFF;
constexpr int kNtfBodyVersionHighShift = 16;
constexpr int kNtfTrimNewToleranceVersion = 3;
// The side code that has face sets split where imprinted edges cross them.
constexpr int kNtfSplitSideCode = 161;

int NtfFinsOf(int edge, std::vector<int>& fins) {
    if (int err = pf::EdgeAskFins(edge, fins)) return err;
    return fins.size() == 2 ? 0 : kNtfNotTwoFins;
}

int NtfFaceOfFin(int fin, int* face) {
    *face = 0;
    return pf::FinAskFace(fin, face) || !*face ? kNtfNoSeed : 0;
}

// The imprinted edge of the set made from the reference edge. An edge
// imprinted normal to a curved face is the curve's image on it (a line on a
// cylinder becomes an arc), so it is found by the tag the imprint put on it
// first, and only then by lying on the reference edge.
int NtfImprintedEdgeOn(const ImprintInfo& info, int reference, int* edge) {
    *edge = 0;
    if (info.sourceCount == 1 && info.edgeCount == 1) {
        *edge = info.edges[0];
        return 0;
    }
    for (int i = 0; i < info.edgeCount; ++i) {
        int source = 0;
        if (JMAskTagValue(info.edges[i], &source) == 0 && source == reference) {
            *edge = info.edges[i];
            return 0;
        }
    }
    for (int i = 0; i < info.edgeCount; ++i) {
        int match = 0;
        if (int err = JMGetMatchingEdge(info.edges[i], 1, &reference, &match)) return err;
        if (match) {
            *edge = info.edges[i];
            return 0;
        }
    }
    return kNtfNoSeed;
}

// Whether the imprinted edge runs the way of the reference edge it was made
// from. Where the imprint projected the curve (a line onto a cylinder) the
// two do not lie on each other, so the edge's tangent at its middle is
// compared with the reference's tangent at the nearest point of its curve;
// an edge found by lying on the reference is compared by geometry.
bool NtfRunsAlong(int reference, int imprinted) {
    int source = 0;
    if (JMAskTagValue(imprinted, &source) == 0 && source == reference) {
        tagGPosition mid{};
        int edgeCurve = 0, refCurve = 0;
        GM_interval_t edgeInterval{}, refInterval{};
        bool edgeSense = true, refSense = true;
        tagGVector a{}, b{};
        tagGPosition near{};
        double t = 0.0;
        if (!pf::EdgeMidPoint(imprinted, &mid.x) &&
            !pf::EdgeAskGeometry(imprinted, &edgeCurve, &edgeInterval, &edgeSense) &&
            !pf::EdgeAskGeometry(reference, &refCurve, &refInterval, &refSense) &&
            !pf::CurveTangentAt(edgeCurve, mid, &a) && !JMParametrizeVector(refCurve, &mid.x, &t) &&
            !pf::CurveEvalDerivative(refCurve, t, &near, &b)) {
            const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
            return (dot > 0.0) == (edgeSense == refSense);
        }
    }
    return JMAreEdgesInTheSameDirection(reference, imprinted) != 0;
}

}  // namespace

extern "C" int JMGetSeedFace(int setCount, SideInfo* sides, ImprintInfo* imprints, int* seed, int curvesFlag) {
    if (!seed || !sides || !imprints || setCount < 1) return kNtfNoSeed;
    *seed = 0;
    if (!curvesFlag) {
        // The plane case: the first imprinted edge's fins.
        const ImprintInfo& info = imprints[0];
        const int edge = info.firstEdge ? info.firstEdge : (info.edgeCount > 0 ? info.edges[0] : 0);
        if (!edge) return kNtfNoSeed;
        std::vector<int> fins;
        if (int err = NtfFinsOf(edge, fins)) return err;
        bool positive = false;
        if (pf::FinIsPositive(fins[0], &positive)) return kNtfNoFinCurve;
        if (info.directionFlag == 0) positive = !positive;
        const int chosen = (sides[0].side == 2) == positive ? fins[1] : fins[0];
        return NtfFaceOfFin(chosen, seed);
    }

    int chosenSet = -1;
    bool fallback = false;
    for (int s = 0; s < setCount; ++s) {
        const SideInfo& side = sides[s];
        if (!side.sideEdge) continue;
        if (side.firstVertex && side.secondVertex && side.firstVertex != side.secondVertex) {
            chosenSet = s;
            break;
        }
        if (!JMIsRingEdge(side.sideEdge) || imprints[s].sourceCount != 1 || imprints[s].edgeCount != 1) continue;
        std::vector<int> fins;
        if (int err = NtfFinsOf(imprints[s].edges[0], fins)) return err;
        if (JMIsFinPartOfAHole(fins[0]) || JMIsFinPartOfAHole(fins[1])) chosenSet = s;
        else fallback = true;
        break;
    }
    if (chosenSet < 0) fallback = true;
    int reference = fallback ? 0 : sides[chosenSet].sideEdge;
    if (!fallback) {
        const SideInfo& side = sides[chosenSet];
        if (!reference) fallback = true;
        else if (side.firstVertex) {
            int v[2] = {0, 0};
            if (pf::EdgeAskVertices(reference, v)) return kNtfNoSeed;
            for (int vertex : v)
                if (vertex != side.firstVertex && vertex != side.secondVertex) fallback = true;
        }
    }
    if (fallback) {
        chosenSet = 0;
        if (imprints[0].sourceCount < 1) return kNtfNoSeed;
        reference = imprints[0].sources[0];
    }
    const SideInfo& side = sides[chosenSet];
    int edge = 0;
    if (int err = NtfImprintedEdgeOn(imprints[chosenSet], reference, &edge)) return err;
    std::vector<int> fins;
    if (int err = NtfFinsOf(edge, fins)) return err;
    const bool same = NtfRunsAlong(reference, edge);
    const bool firstPositive = JMIsFinPositive(fins[0]) != 0;
    int chosen = 0;
    if (!fallback && side.firstVertex) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(reference, v)) return kNtfNoSeed;
        const bool firstIsRecorded = v[0] == side.firstVertex;
        // First fin when the three answers agree an even number of times.
        const bool takeFirst = (firstIsRecorded == same) == firstPositive;
        chosen = takeFirst ? fins[0] : fins[1];
    } else if (!fallback) {
        const bool firstBoundsHole = JMIsFinPartOfAHole(fins[0]) != 0;
        if (side.holeFlag) chosen = firstBoundsHole ? fins[1] : fins[0];
        else chosen = firstBoundsHole ? fins[0] : fins[1];
    } else if (side.side == 1) {
        chosen = same == firstPositive ? fins[0] : fins[1];
    } else if (side.side == 2) {
        chosen = same == firstPositive ? fins[1] : fins[0];
    } else {
        return kNtfNoSeed;
    }
    return NtfFaceOfFin(chosen, seed);
}

int JMIsFaceLoopBoundedByEdges(TAG_LIST* edges, int face) {
    std::vector<int> loops;
    if (!edges || pf::FaceAskLoops(face, loops)) return 0;
    for (int loop : loops) {
        std::vector<int> fins;
        if (pf::LoopAskFins(loop, fins) || fins.empty()) continue;
        bool all = true;
        for (int fin : fins) {
            int edge = 0;
            all = all && !pf::FinAskEdge(fin, &edge) && edges->Contains(edge);
        }
        if (all) return 1;
    }
    return 0;
}

void JMCollectConnectedFaces(int start, const std::vector<int>& pool, std::vector<int>& collected) {
    if (std::find(collected.begin(), collected.end(), start) != collected.end()) return;
    const size_t first = collected.size();
    collected.push_back(start);
    for (size_t k = first; k < collected.size(); ++k) {
        std::vector<int> edges;
        if (pf::FaceAskEdges(collected[k], edges)) continue;
        for (int e : edges) {
            std::vector<int> faces;
            if (pf::EdgeAskFaces(e, faces)) continue;
            for (int f : faces)
                if (std::find(pool.begin(), pool.end(), f) != pool.end() &&
                    std::find(collected.begin(), collected.end(), f) == collected.end())
                    collected.push_back(f);
        }
    }
}

int JMRemoveUnchangedFaces(TAG_LIST* boundary, const std::vector<int>& exclude, std::vector<int>& faces) {
    std::vector<int> kept;
    for (int f : faces) {
        int source = 0;
        if (JMAskTagValue(f, &source) != 0 || !source) return kNtfNoSeed;
        int coincident = 0;
        if (int err = pf::FaceIsCoincident(f, source, kNtfThickenTolerance, &coincident)) return err;
        const bool unchanged = coincident == GM_FACE_coincident_same || coincident == GM_FACE_coincident_opposite;
        if (unchanged && !JMIsFaceLoopBoundedByEdges(boundary, f)) continue;
        if (std::find(exclude.begin(), exclude.end(), f) == exclude.end()) kept.push_back(f);
    }
    faces.swap(kept);
    return 0;
}

// The set's faces that touch the boundary, split into connected components
// (unchanged faces left out); nothing when every face touches.
std::vector<std::vector<int>> JMSplitFaceSetAtEdges(TAG_LIST* boundary, const FaceSet& set) {
    std::vector<std::vector<int>> parts;
    std::vector<int> touching;
    for (int i = 0; i < set.count; ++i) {
        std::vector<int> edges;
        if (pf::FaceAskEdges(set.faces[i], edges)) continue;
        for (int e : edges)
            if (boundary->Contains(e)) {
                touching.push_back(set.faces[i]);
                break;
            }
    }
    if (static_cast<int>(touching.size()) == set.count) return parts;
    std::vector<int> assigned;
    for (int f : touching) {
        if (std::find(assigned.begin(), assigned.end(), f) != assigned.end()) continue;
        std::vector<int> component;
        JMCollectConnectedFaces(f, touching, component);
        if (JMRemoveUnchangedFaces(boundary, assigned, component) || component.empty()) continue;
        assigned.insert(assigned.end(), component.begin(), component.end());
        parts.push_back(component);
    }
    return parts;
}

extern "C" HRESULT JMGetFacesToThicken(TAG_LIST* boundary, int seed, int sideCode, int* count, FaceSet** sets) {
    if (!boundary || !count || !sets) return E_INVALIDARG;
    HRESULT hr = JMGetDeleteRegionsFaces(boundary, seed, count, sets);
    if (FAILED(hr) || sideCode != kNtfSplitSideCode) return hr;
    TAG_LIST all;
    for (int s = 0; s < *count; ++s)
        for (int i = 0; i < (*sets)[s].count; ++i) all.Add((*sets)[s].faces[i]);
    if (!JMIsEdgeInsideFaceSet(boundary, &all)) return hr;
    // Faces joined across an edge inside the region: the region is cut at
    // the edges of the touching faces that lead out of it, and found again.
    std::vector<int> region;
    for (int s = 0; s < *count; ++s)
        for (const std::vector<int>& part : JMSplitFaceSetAtEdges(boundary, (*sets)[s]))
            region.insert(region.end(), part.begin(), part.end());
    for (int f : region) {
        std::vector<int> edges;
        if (pf::FaceAskEdges(f, edges)) return E_FAIL;
        bool neighbour = false;
        std::vector<int> outward;
        for (int e : edges) {
            std::vector<int> faces;
            if (pf::EdgeAskFaces(e, faces)) return E_FAIL;
            for (int g : faces) {
                if (g == f) continue;
                if (std::find(region.begin(), region.end(), g) != region.end()) neighbour = true;
                else outward.push_back(e);
            }
        }
        if (!neighbour) return hr;
        for (int e : outward)
            if (!boundary->Contains(e)) boundary->Add(e);
    }
    JMDeallocateMemoryForFaceSets(*count, sets);
    *count = 0;
    return JMGetDeleteRegionsFaces(boundary, seed, count, sets);
}

int JMIsEdgeInsideFaceSet(TAG_LIST* edges, TAG_LIST* faces) {
    if (!edges || !faces) return 0;
    for (int i = 0; i < edges->Count(); ++i) {
        std::vector<int> edgeFaces;
        if (pf::EdgeAskFaces((*edges)[i], edgeFaces)) return 0;
        if (edgeFaces.size() >= 2 && faces->Contains(edgeFaces[0]) && faces->Contains(edgeFaces[1])) return 1;
    }
    return 0;
}

int JMDeleteImprintAttributes(int body) {
    const int attdef = pf::GetAttdef(pf::Attdef::Imprint);
    if (!attdef) return pf::FeatureErrorFromKernelError(948);
    std::vector<int> attribs;
    if (int err = pf::AskAllAttribs(body, attdef, attribs)) return err;
    for (int a : attribs)
        if (int err = pf::AttribDelete(a)) return err;
    return 0;
}

namespace {

// The sheets of the face sets thickened into tools, named after the part's
// entities, with the face pairs the boolean is to match.
HRESULT JMThickenFaceSetsAndMonikerize(IUnknown* part, IUnknown* feature, int sideCode, TAG_LIST* boundary,
                                       int setCount, FaceSet* sets, double thickness, int kind,
                                       std::vector<int>& tools, GrowList<int>* matchPairs, int version) {
    if (kind != kNormalToFaceProtrusion && kind != kNormalToFaceCutout) {
        pf::ReportError(E_INVALIDARG, "not a protrusion or cutout", kNtfBodySource, __LINE__,
                        "JMThickenFaceSetsAndMonikerize");
        return E_INVALIDARG;
    }
    const bool cutout = kind == kNormalToFaceCutout;
    std::vector<int> sheets;
    for (int s = 0; s < setCount; ++s) {
        std::vector<int> faces(sets[s].faces, sets[s].faces + sets[s].count);
        for (int f : faces) {
            pf::RemoveNames(f, 1);
            std::vector<int> edges;
            if (pf::FaceAskEdges(f, edges)) return E_FAIL;
            for (int e : edges) pf::RemoveNames(e, 1);
        }
        // Split at the imprinted edges, each piece of the set is a sheet of
        // its own; a set that does not split is one sheet.
        std::vector<std::vector<int>> pieces;
        if (sideCode == kNtfSplitSideCode) pieces = JMSplitFaceSetAtEdges(boundary, sets[s]);
        if (pieces.empty()) pieces.push_back(faces);
        for (const std::vector<int>& piece : pieces) {
            int sheet = 0;
            if (pf::KernelFaceMakeSheetBody(piece, &sheet) || !sheet) return E_FAIL;
            sheets.push_back(sheet);
            if (JMDeleteImprintAttributes(sheet)) return E_FAIL;
        }
    }
    GM_BODY_thicken_o_t options = GM_BODY_thicken_o_default();
    options.check_fa_fa = GM_thicken_check_fa_fa_no;
    options.offset_token = GM_thicken_offset_token_2;
    const double front = cutout ? 0.0 : thickness;
    const double back = cutout ? thickness : 0.0;
    for (int sheet : sheets) {
        if (pf::DebugFlag(5)) pf::JournalThicken3Inputs(sheet, front, back, kNtfThickenTolerance, options, "NTF");
        int local = 0;
        std::vector<pf::ThickenRecord> records;
        const int err = pf::BodyThicken3(sheet, front, back, kNtfThickenTolerance, options, &local, records);
        if (err || local != GM_replace_done) return E_FAIL;
        for (const pf::ThickenRecord& r : records) {
            // Each source with the product made from it; a record of several
            // sources and one product pairs each source with that product.
            std::vector<int> src, prod;
            for (size_t i = 0; i < r.sources.size(); ++i) {
                const int product = r.products.size() == r.sources.size() ? r.products[i]
                                    : r.products.empty()                   ? 0
                                                                           : r.products.front();
                if (!product || !pf::IsEntity(product) || !pf::IsEntity(r.sources[i])) continue;
                src.push_back(r.sources[i]);
                prod.push_back(product);
            }
            if (FAILED(JMNameThickenedEntities(static_cast<int>(src.size()), src.data(), prod.data(), sheet, part,
                                               feature, cutout, matchPairs)))
                return E_FAIL;
        }
        // A cutout's side faces continue the part faces running on almost
        // in line with them.
        if (cutout && version > 1 && JMReplaceTangentSideFaces(sheet)) return E_FAIL;
        std::vector<int> faces;
        if (pf::BodyAskFaces(sheet, faces)) return E_FAIL;
        for (int f : faces) JMDetachTagTranstively(f);
        tools.push_back(sheet);
    }
    return S_OK;
}

// The boolean of the target with the tools, the coincident face pairs
// declared (none when `matched` is false).
pf::BooleanOutcome NtfCombine(int target, std::vector<int>& tools, bool cutout, const GrowList<int>& pairs,
                              bool sheetMetal, bool matched) {
    std::vector<GM_boolean_match_t> matches;
    for (int i = 0; matched && i + 1 < pairs.count; i += 2)
        matches.push_back(GM_boolean_match_t{1, pairs.data[i], pairs.data[i + 1], GM_boolean_match_coincident,
                                             kNtfMatchTolerance});
    GM_boolean_match_topol_t topol{};
    topol.o_t_version = 3;
    topol.n_matches = static_cast<int>(matches.size());
    topol.matches = matches.empty() ? nullptr : matches.data();
    topol.flag = 0;
    topol.relax = GM_boolean_relax_on;
    GM_boolean_o10_t options = pf::BodyBooleanOptions(cutout ? GM_boolean_subtract : GM_boolean_unite,
                                                      GM_boolean_keep_both, true, true, false);
    // The record's second flag of the pair marks a sheet-metal target.
    options.flag_c = sheetMetal ? 1 : 0;
    options.tolerance = kNtfBooleanTolerance;
    options.topology_match = matches.empty() ? nullptr : &topol;
    return pf::BodyBoolean2Outcome(target, static_cast<int>(tools.size()), tools.data(), options);
}

// The trimmed surface: the working body's faces outside the region (and the
// other faces of the target) become the new sheet in place of the target.
HRESULT NtfTrimSheet(int* target, const TAG_LIST& boundary, const TAG_LIST& region, IUnknown* part,
                     IUnknown* feature, int version, int* featureError, int* workingBody, TAG_LIST* otherFaces,
                     int planeId) {
    const int low = version & kNtfBodyVersionLowMask;
    const int high = (version >> kNtfBodyVersionHighShift) & kNtfBodyVersionLowMask;
    std::vector<int> edges;
    for (int i = 0; i < boundary.Count(); ++i) edges.push_back(boundary[i]);
    if (FAILED(JMMonikerizeTrimSurfaceEdges(edges, *workingBody, part, feature, low, planeId))) {
        pf::ReportError(E_FAIL, "boundary edges not named", kNtfBodySource, __LINE__,
                        "JMGenerateBrepForNormalToFaceFeature");
        *featureError = kFeatureErrorNaming;
        return E_FAIL;
    }
    int type = 0;
    if (pf::BodyAskType(*workingBody, &type)) {
        *featureError = kNtfErrorKernelStep;
        return E_FAIL;
    }
    if (type == GM_BODY_type_solid) {
        std::vector<int> regions;
        if (pf::BodyAskRegions(*workingBody, regions)) {
            *featureError = kNtfErrorKernelStep;
            return E_FAIL;
        }
        for (int r : regions) pf::RegionMakeVoid(r);
    }
    std::vector<int> faces, kept;
    if (pf::BodyAskFaces(*workingBody, faces)) {
        *featureError = kNtfErrorKernelStep;
        return E_FAIL;
    }
    for (int f : faces)
        if (!region.Contains(f)) kept.push_back(f);
    for (int i = 0; otherFaces && i < otherFaces->Count(); ++i) kept.push_back((*otherFaces)[i]);
    std::vector<int> sheets;
    const int err = pf::FaceMakeSheetBodies("NormalToFaceTrim", kept, sheets);
    if (err || sheets.size() != 1) {
        for (int sheet : sheets) pf::DeleteIfAlive(sheet);
        *featureError = pf::FeatureErrorFromKernelError(err ? err : GM_ERR_general);
        return E_FAIL;
    }
    pf::DeleteIfAlive(*target);
    if (*workingBody != *target) pf::DeleteIfAlive(*workingBody);
    *workingBody = 0;
    *target = sheets.front();
    pf::DebugCheckBodyUnused(*target, "FinalBody");
    int namingId = 0;
    if (feature && SUCCEEDED(pf::GetFeatureId(feature, &namingId)) && namingId > 0) {
        const bool newTolerance = (low == 1 && high != 0) || low >= kNtfTrimNewToleranceVersion;
        if (!newTolerance) {
            std::vector<int> named, namedEdges;
            if (FAILED(pf::AskEntitiesOfFeature(*target, namingId, named))) return E_FAIL;
            for (int e : named)
                if (pf::IsOfClass(e, GM_CLASS_edge)) namedEdges.push_back(e);
            if (!namedEdges.empty() && pf::EdgeResetPrecisions(namedEdges)) return E_FAIL;
        }
    }
    return S_OK;
}

// The volume of a solid part (false for a sheet or when it cannot be had).
bool NtfSolidVolume(int body, double* volume) {
    int type = 0;
    double area = 0.0;
    return pf::BodyAskType(body, &type) == 0 && type == GM_BODY_type_solid &&
           pf::BodyEstimateVolumeAndArea(body, volume, &area) == 0 && std::isfinite(*volume);
}

// Whether the boolean answered done and moved a solid part's volume the
// feature's way: down for a cutout, up for a protrusion, by more than the
// estimate's noise. A sheet part is judged by the answer alone.
bool NtfBooleanMoved(const pf::BooleanOutcome& b, int target, bool measured, double before, bool cutout) {
    if ((b.answer && b.answer != GM_ERR_bool_accepted) || b.status != GM_boolean_result_done) return false;
    if (!measured) return true;
    double after = 0.0;
    if (!NtfSolidVolume(target, &after)) return false;
    const double change = cutout ? before - after : after - before;
    return change > kNtfVolumeNoise * std::fabs(before);
}

}  // namespace

extern "C" HRESULT JMGenerateBrepForNormalToFaceFeature(int* target, int setCount, SideInfo* sides,
                                                        ImprintInfo* imprints, IUnknown* part, IUnknown* feature,
                                                        double thickness, int sideCode, int kind, int* featureError,
                                                        int* mark, int* workingBody, TAG_LIST* otherFaces, int planeId,
                                                        int curvesFlag) {
    if (!pf::EntryCheck("JMGenerateBrepForNormalToFaceFeature")
             .Entities({target ? *target : 0}))
        return pf::kForeignInput;
    if (!target || !featureError || !mark || !workingBody) return E_INVALIDARG;
    int version = 0;
    if (feature && FAILED(pf::GetFeatureVersion(feature, &version))) {
        pf::ReportError(E_FAIL, "no feature version", kNtfBodySource, __LINE__, "JMGenerateBrepForNormalToFaceFeature");
        return E_FAIL;
    }
    int seed = 0;
    if (JMGetSeedFace(setCount, sides, imprints, &seed, curvesFlag) || !seed) {
        *featureError = kNtfErrorNoSeed;
        return E_FAIL;
    }
    TAG_LIST boundary;
    for (int s = 0; s < setCount; ++s)
        for (int i = 0; i < imprints[s].edgeCount; ++i) boundary.Add(imprints[s].edges[i]);
    int count = 0;
    FaceSet* sets = nullptr;
    if (FAILED(JMGetFacesToThicken(&boundary, seed, sideCode, &count, &sets)) || count < 1) {
        JMDeallocateMemoryForFaceSets(count, &sets);
        *featureError = kNtfErrorKernelStep;
        return E_FAIL;
    }
    struct SetsOwner {
        int& n;
        FaceSet*& s;
        ~SetsOwner() { JMDeallocateMemoryForFaceSets(n, &s); }
    } owner{count, sets};
    TAG_LIST region;
    if (kind == kNormalToFaceTrimSurface && sideCode == kNtfSplitSideCode) {
        for (int s = 0; s < count; ++s) {
            const std::vector<std::vector<int>> parts = JMSplitFaceSetAtEdges(&boundary, sets[s]);
            if (parts.empty())
                for (int i = 0; i < sets[s].count; ++i) region.Add(sets[s].faces[i]);
            for (const std::vector<int>& part : parts)
                for (int f : part) region.Add(f);
        }
        for (int i = 0, n = region.Count(); i < n; ++i) {
            std::vector<int> edges;
            if (pf::FaceAskEdges(region[i], edges)) {
                *featureError = kNtfErrorKernelStep;
                return E_FAIL;
            }
            for (int e : edges)
                if (!boundary.Contains(e)) boundary.Add(e);
        }
    } else {
        for (int s = 0; s < count; ++s)
            for (int i = 0; i < sets[s].count; ++i) region.Add(sets[s].faces[i]);
    }
    if (JMIsEdgeInsideFaceSet(&boundary, &region)) {
        *featureError = kNtfErrorLeak;
        return E_FAIL;
    }
    if (kind == kNormalToFaceTrimSurface)
        return NtfTrimSheet(target, boundary, region, part, feature, version, featureError, workingBody, otherFaces,
                            planeId);
    std::vector<int> tools;
    GrowList<int> pairs;
    HRESULT hr = JMThickenFaceSetsAndMonikerize(part, feature, sideCode, &boundary, count, sets, thickness, kind, tools,
                                                &pairs, version);
    if (FAILED(hr)) {
        for (int t : tools) pf::DeleteIfAlive(t);
        *featureError = kNtfErrorKernelStep;
        return E_FAIL;
    }
    for (int t : tools)
        if (pf::BodySimplifyGeom(t) || pf::TopolDeleteRedundant(t)) {
            for (int d : tools) pf::DeleteIfAlive(d);
            *featureError = kNtfErrorKernelStep;
            return E_FAIL;
        }
    int partition = 0;
    if (pf::AskPartition(*target, &partition) || pf::MakePmark(partition, mark)) {
        for (int t : tools) pf::DeleteIfAlive(t);
        *featureError = kNtfErrorKernelStep;
        return E_FAIL;
    }
    int data[4] = {};
    const bool sheetMetal = pf::AskSheetMetalBodyData(*target, data) && data[0] != 0;
    const bool cutout = kind == kNormalToFaceCutout;
    double volumeBefore = 0.0;
    const bool measured = NtfSolidVolume(*target, &volumeBefore);
    std::vector<int> toolsAgain = tools;
    pf::BooleanOutcome b = NtfCombine(*target, tools, cutout, pairs, sheetMetal, true);
    bool moved = NtfBooleanMoved(b, *target, measured, volumeBefore, cutout);
    if (!moved) {
        // Back to before the boolean and once more, without the face pairs:
        // a tool running out through the far side of the part (a through
        // cut) may not be matched where the pairs say.
        pf::GotoPmark(*mark);
        tools = toolsAgain;
        b = NtfCombine(*target, tools, cutout, pairs, sheetMetal, false);
        moved = NtfBooleanMoved(b, *target, measured, volumeBefore, cutout);
    }
    int kernel = 0;
    if (b.answer && b.answer != GM_ERR_bool_accepted) kernel = b.answer;
    else if (b.status == GM_boolean_result_failed) kernel = b.hasReport ? b.firstReport : GM_boolean_result_failed;
    if (kernel) {
        *featureError = pf::FeatureErrorFromKernelError(kernel);
        return E_FAIL;
    }
    if (!moved) {
        // The boolean answered done but removed nothing from a cutout's part
        // (or added nothing to a protrusion's): no result, the part as it
        // was once the recompute rolls back.
        *featureError = kNtfErrorNothingChanged;
        return E_FAIL;
    }
    if (*workingBody && pf::IsEntity(*workingBody)) {
        pf::Delete(*workingBody);
        *workingBody = 0;
    }
    return S_OK;
}
