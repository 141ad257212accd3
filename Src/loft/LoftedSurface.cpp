// The lofted surface (feature type 42): its recompute function on the
// frame's skeleton and the worker that lofts the section wires into a named
// construction sheet.
#include "loft/LoftedSurface.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftEndConditions.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftGuides.h"
#include "loft/LoftInputs.h"
#include "loft/LoftKernelCall.h"
#include "loft/LoftOptionRules.h"
#include "loft/LoftQueries.h"
#include "loft/LoftSectionVertexMarks.h"
#include "loft/LoftSurfaceNaming.h"
#include "loft/LoftVertexAttributes.h"
#include "loft/LoftVertexMaps.h"
#include "loft/LoftWires.h"

namespace loft {
namespace {

constexpr char kFunction[] = "JMLoftedSurfaceAssocFunc";
constexpr char kWorker[] = "JMCreateLoftedSurface";

// Inputs of the recompute function.
enum Input {
    // These positions are the contract with the caller's input array and must not be renumbered.
    // Indices 7 and 10 have no name because the surface route does not read them;
    // JMLoftedSurfaceAssocFunc passes them on by number, as the clamp entity lists of the start
    // and the end, when it hands the job to the protrusion function.
    kInFeature = 0,
    kInBodyOwner = 1,
    kInSections = 2,
    kInVertexMaps = 3,
    kInStartClosure = 4,
    kInEndClosure = 5,
    kInStartCondition = 6,
    kInStartMagnitudes = 8,
    kInEndCondition = 9,
    kInEndMagnitudes = 11,
    kInCapValue = 12,
    kInGuides = 17,
    kInputCount = 18,
};

// Feature errors of the lofted surface.
enum {
    kErrAllocation = 10,
    kErrSectionWire = 13,
    kErrCapValue = 21,
    kErrUnresolved = 158,
    // Used for map points that are missing, too few, unreadable or cannot be made into bodies.
    // Trouble in placing or completing the finished maps on the sections is kErrVertexMaps
    // instead.
    kErrVertexMapPoint = 159,
    kErrStartClosure = 161,
    kErrEndClosure = 162,
    kErrStartCondition = 163,
    kErrEndCondition = 164,
    kErrAlignment = 165,
    kErrVertexMaps = 166,
    kErrGuideMissesSection = 189,
    kErrNoSections = 178,
    kErrNoVertexMaps = 192,
    kErrMixedOpen = 290,
};

// Version gates of the lofted surface (compared unsigned).
constexpr unsigned kCapValueRequiredFrom = 13;  // input 12 must be there
// The gates take an unsigned version, so a negative one wraps round to a very large number and
// counts as newer than all of them.
constexpr unsigned kFineToleranceFrom = 5;      // tolerance 1e-6, given
constexpr unsigned kValidateBodyFrom = 28;      // FuValidateBody before naming
constexpr unsigned kGuideWireFromEdgesFrom = 6; // edge guides through QXMakeWireFromEdges
constexpr unsigned kGuideEdgesUnnamedFrom = 8;  // guide edges left out of the naming
constexpr unsigned kGuideImprintProjectFrom = 26;  // section imprints may project the point
constexpr unsigned kReferenceMapsFrom = 29;     // maps filled from a reference section
constexpr unsigned kUnitDerivativesFrom = 18;   // unit derivatives, magnitudes apart

// ReadCodes refuses a condition code outside this list. ApplyEndCondition has a case for each of
// the seven, so a code added here needs a case there too, or it ends in the default branch as an
// error.
constexpr int kCodes[] = {kEndNatural, kEndDerivative, kEndNone, kEndTangentFaces,
                          kEndFree,    kEndTangentFacesAlt, kEndPlaneNormal};

bool IsClosureCode(int c) { return c == kClosureNone || c == kClosureOpen || c == kClosurePeriodic; }
bool IsConditionCode(int c) { return std::find(std::begin(kCodes), std::end(kCodes), c) != std::end(kCodes); }

// One end of the loft: the arrays its group points to.
struct EndGroup {
    // The kernel's end group holds bare pointers into these vectors. They must therefore live
    // until the loft call has returned, and must not grow once their data() has been stored in the
    // group.
    std::vector<GM_vector_t> vectors;
    std::vector<double> magnitudes;
    std::vector<int> faces;
    std::vector<int> edges;
    std::vector<int> vertices;
};

// The face pairs of a record after the section may have split its edges:
// every current section edge takes the face of the old face edge with the
// same name id and token (the same edge when it was not split).
HRESULT RefreshFacePairs(LoftCSRecord& r, JMLoftCrossSection* section) {
    // A section without face pairs has nothing to refresh, and its edges need carry neither a name
    // nor a token.
    if (!r.faceEdgeCount) return S_OK;
    TAG_LIST current;
    section->GetEdges(&current);
    const std::vector<int> edges = pf::TagsOf(current);
    std::vector<int> newEdges, newFaces;
    for (int e : edges) {
        if (!e) continue;
        int face = 0;
        // Identity is tried first, so an edge that was not split keeps its face even when it
        // carries no name or token.
        for (int k = 0; k < r.faceEdgeCount && !face; ++k)
            if (r.faceEdges[k] == e) face = r.edgeFaces[k];
        if (!face) {
            // A piece of a split edge is a new entity and can be traced only by what it carries.
            // If old edge 40 lies on face 7 and is split into 40 and 57, with 57 holding the same
            // name id and token, the result is the pairs 40-7 and 57-7.
            int id = 0, token = 0;
            const bool hasId = JMGetEntityNameId(e, &id) == S_OK && id != 0;
            const bool hasToken = JMAttributeHasTokenAttribute(e, &token, nullptr) == 0;
            // With neither a name nor a token there is nothing to compare, and such an edge would
            // match any old edge that is just as bare. The refresh fails instead of picking a face
            // at random.
            if (!hasId && !hasToken) return E_FAIL;
            for (int k = 0; k < r.faceEdgeCount && !face; ++k) {
                int oid = 0, otoken = 0;
                const bool oHasId = JMGetEntityNameId(r.faceEdges[k], &oid) == S_OK && oid != 0;
                const bool oHasToken = JMAttributeHasTokenAttribute(r.faceEdges[k], &otoken, nullptr) == 0;
                // Both the presence and the value of each mark must agree: an edge with a name but
                // no token does not match one that has both. When several old edges agree, the
                // first one in the record wins.
                if (oHasId == hasId && oid == id && oHasToken == hasToken && otoken == token) face = r.edgeFaces[k];
            }
        }
        // An edge that carries marks but matches no old pair is left out without an error, so the
        // new list may be shorter than the section's edge list.
        if (!face) continue;
        newEdges.push_back(e);
        newFaces.push_back(face);
    }
    void* a = nullptr;
    void* b = nullptr;
    // Both new arrays are allocated before the old ones are released, so the record still holds
    // its previous pairs when memory runs out. They come from pf::MemoryAlloc because the record's
    // arrays are released with pf::MemoryFree. With no pairs left, both pointers stay null and the
    // count becomes 0.
    if (!newEdges.empty() && (pf::MemoryAlloc(sizeof(int) * newEdges.size(), &a) != GM_ERR_OK ||
                              pf::MemoryAlloc(sizeof(int) * newEdges.size(), &b) != GM_ERR_OK)) {
        pf::MemoryFree(a);
        return E_OUTOFMEMORY;
    }
    if (a) std::copy(newEdges.begin(), newEdges.end(), static_cast<int*>(a));
    if (b) std::copy(newFaces.begin(), newFaces.end(), static_cast<int*>(b));
    pf::MemoryFree(r.faceEdges);
    pf::MemoryFree(r.edgeFaces);
    r.faceEdges = static_cast<int*>(a);
    r.edgeFaces = static_cast<int*>(b);
    r.faceEdgeCount = (int)newEdges.size();
    return S_OK;
}

// The condition at one end; error is the end's feature error.
// A derivative (20) leaves free the end vertices that another section
// touches (endVertices).
HRESULT ApplyEndCondition(int code, double magnitude, bool atStart, JMLoftCrossSection* section,
                          JMLoftCrossSection* neighbour, unsigned version, const LoftCSRecord& record,
                          TAG_LIST* endVertices, GM_BODY_loft_end_t* group, EndGroup* data, int error,
                          int* featureError) {
    // A magnitude within the distance tolerance of zero means no condition at all, whatever the
    // code says. The group then keeps the derivative_none that the caller set. The absolute value
    // is tested, so a negative magnitude still counts as a condition.
    if (std::fabs(magnitude) <= McGetDistanceTolerance()) return S_OK;
    switch (code) {
    case kEndNatural:
    case kEndNone:
    case kEndFree:
        return S_OK;
    case kEndTangentFaces:
    case kEndTangentFacesAlt:
        // Without faces along the section there is nothing to be tangent to, and the end is left
        // free instead of failing.
        if (!record.faceEdgeCount) return S_OK;
        data->faces.assign(record.edgeFaces, record.edgeFaces + record.faceEdgeCount);
        data->edges.assign(record.faceEdges, record.faceEdges + record.faceEdgeCount);
        // One magnitude more than there are face pairs is passed, all with the same value: 3 pairs
        // give 4 magnitudes. faces and edges run in parallel, entry k of one belonging to entry k
        // of the other.
        data->magnitudes.assign((size_t)record.faceEdgeCount + 1, magnitude);
        group->clamp = GM_LOFT_clamp_default;
        group->derivative = GM_LOFT_derivative_faces;
        group->n_faces = record.faceEdgeCount;
        group->faces = data->faces.data();
        group->edges = data->edges.data();
        group->n_magnitudes = (int)data->magnitudes.size();
        group->magnitudes = data->magnitudes.data();
        return S_OK;
    case kEndPlaneNormal: {
        // A plane normal is accepted only at a point section. At any other section the break leads
        // to the end's own feature error below.
        if (!section->pointSection) break;
        tagGUnitVector n{};
        section->GetPlaneNormal(&n);
        // The normal is reversed at the end of the loft: a section normal of (0, 0, 1) gives (0,
        // 0, 1) at the start and (0, 0, -1) at the end. The magnitude travels separately and keeps
        // its sign.
        const double s = atStart ? 1.0 : -1.0;
        data->vectors.push_back(GM_vector_t{{s * n.x, s * n.y, s * n.z}});
        data->magnitudes.push_back(magnitude);
        group->derivative = GM_LOFT_derivative_plane_normal;
        group->n_vectors = 1;
        group->vectors = data->vectors.data();
        group->n_magnitudes = 1;
        group->magnitudes = data->magnitudes.data();
        return S_OK;
    }
    case kEndDerivative: {
        // One derivative per section vertex along the section's normal (out
        // of the loft at its end), scaled by the gap to the neighbour.
        if (section->pointSection || !neighbour) break;
        int count = 0;
        tagGUnitVector* directions = nullptr;
        int* vertices = nullptr;
        // The vertices in endVertices are handed in to be left without a derivative. They are the
        // ones the guides pass through and the ones other sections touch, collected by the caller
        // beforehand, so that collection must be complete before this call.
        if (FAILED(section->GetVertexDirections(!atStart, &count, &directions, endVertices, &vertices))) break;
        data->vertices.assign(vertices, vertices + std::max(count, 0));
        pf::MemoryFree(vertices);
        // When no vertex is left to steer, the end stays free and the call succeeds. Leaving here
        // also avoids measuring a distance that nobody would use.
        if (count < 1) return S_OK;
        // A failed measurement reports the kernel's own error and returns at once, so it does not
        // receive the start or end condition code that the other failures of this function share.
        double distance = 1.0;
        if (int err = JMGetDistanceBetweenEntities(section->GetWorkingBody(), neighbour->GetWorkingBody(), &distance)) {
            *featureError = pf::FeatureErrorFromKernelError(err);
            TB_KERNEL_REPORT(err, "The distance between the end sections cannot be found", kWorker);
            return E_FAIL;
        }
        const double sign = atStart ? 1.0 : -1.0;
        // Scaling by the gap makes the magnitude relative to the size of the loft. With sections
        // 50 apart and a magnitude of 2, the scale is 100.
        const double scale = distance * magnitude;
        const bool unit = version >= kUnitDerivativesFrom;
        for (int k = 0; k < count; ++k) {
            // Before version 18 the length is carried by the vector itself; from then on the
            // vector has unit length and the length goes into magnitudes. For a scale of 100 at
            // the end section, version 17 gives a vector of length 100 turned back and no
            // magnitudes, while version 18 gives a reversed unit vector and a magnitude of 100.
            const double f = sign * (unit ? 1.0 : scale);
            data->vectors.push_back(GM_vector_t{{f * directions[k].x, f * directions[k].y, f * directions[k].z}});
            if (unit) data->magnitudes.push_back(scale);
        }
        group->derivative = GM_LOFT_derivative_vectors;
        group->n_vectors = count;
        // The pointers are taken only after the loop has filled the vectors, since push_back may
        // move their storage. vectors and vertices must stay in step, one derivative for each
        // vertex.
        group->vectors = data->vectors.data();
        group->vertices = data->vertices.data();
        group->n_magnitudes = (int)data->magnitudes.size();
        group->magnitudes = data->magnitudes.empty() ? nullptr : data->magnitudes.data();
        return S_OK;
    }
    default:
        break;
    }
    *featureError = error;
    TB_REPORT(E_FAIL, atStart ? "The start condition cannot be applied" : "The end condition cannot be applied",
              kWorker);
    return E_FAIL;
}

}  // namespace

namespace {

// Where a guide's touching point goes onto a section within this distance.
constexpr double kGuideSectionImprintTolerance = 1e-5;

// The guides of a lofted surface: one wire per guide (deleted with the
// object) and, per guide, its vertex on each section (one slot per map
// entry, the first repeated at the end of a closed loft).
struct SurfaceGuides {
    // The object owns these bodies and deletes them when it goes out of scope. Copying is disabled
    // because a second owner would delete the same wires again.
    std::vector<int> wires;
    // The outer index is the guide and the inner one the section. Each row later becomes a vertex
    // map of its own in AddGuideMaps.
    std::vector<std::vector<int>> sectionVertices;
    // The widest gap found between a guide and a section, with 1e-6 as its floor. It feeds the
    // tolerance of the loft, so that guides which touch only approximately are still accepted.
    double largestGap = 1e-6;
    SurfaceGuides() = default;
    SurfaceGuides(const SurfaceGuides&) = delete;
    SurfaceGuides& operator=(const SurfaceGuides&) = delete;
    ~SurfaceGuides() {
        for (int w : wires) pf::DeleteIfAlive(w);
    }
};

// A guide input as a wire without names; 0 when none can be made.
int MakeSurfaceGuideWire(const LoftGuideInput& guide, const LoftedSurfaceInputs& in) {
    int wire = 0;
    // Two kinds of guide lead to a wire here: a profile is turned into a wire directly, while an
    // edge set goes through one of two routes that depend on the version. Each failure ends as 0,
    // which the caller reports as a guide that could not be made.
    if (guide.kind == kKindProfile) {
        IJProfile* profile = nullptr;
        if (SUCCEEDED(pf::QueryAs(guide.profile, &profile)) && profile) {
            bool point = false;
            wire = JMCreateUnattributedWireBodyFromProfile(profile, false, &point);
            profile->Release();
            // A profile that holds only a point has no course to follow, so its body is deleted
            // and the guide counts as not made.
            if (point) {
                pf::DeleteIfAlive(wire);
                wire = 0;
            }
        }
        return wire;
    }
    TAG_LIST edges(guide.edges);
    // Older versions keep the earlier way of making the wire, so that features saved with them
    // recompute along the same route as before.
    if (in.version < kGuideWireFromEdgesFrom) return JMCreateUnAttributedWireFromEntityList(&edges);
    if (FAILED(QXMakeWireFromEdges(&edges, in.domain, in.featureId, &wire, false, false, false, nullptr, nullptr, false,
                                   false))) {
        pf::DeleteIfAlive(wire);
        return 0;
    }
    return wire;
}

// Makes the guide wires; every guide must touch every section, and the
// touching points are imprinted on both (the section vertices of the end
// sections join the end vertex lists). An open loft's guides are turned
// to run from the first section to the last and trimmed there.
HRESULT MakeSurfaceGuides(JMLoftCrossSections& set, const LoftedSurfaceInputs& in, SurfaceGuides* out,
                          TAG_LIST* startVertices, TAG_LIST* endVertices, int* featureError) {
    // The guides are imprinted before the vertex maps are built, because the vertices made here
    // are what AddGuideMaps later turns into maps.
    const int n = (int)set.GetCount();
    const int slots = set.MapSlots();
    std::vector<std::vector<int>> guideVertices;
    for (size_t g = 0; g < in.guides.size(); ++g) {
        const int wire = MakeSurfaceGuideWire(in.guides[g], in);
        std::vector<int> wireEdges;
        // The wire is handed to its owner before it is checked, so a wire that turns out to have
        // no edges is deleted as well.
        if (wire) out->wires.push_back(wire);
        if (!wire || pf::BodyAskEdges(wire, wireEdges) || wireEdges.empty()) {
            *featureError = kErrSectionWire;
            return TB_REPORT(E_FAIL, "A guide wire could not be made", kWorker);
        }
        // Both rows start with zeros. onGuide has one entry more than the map slots, and in a
        // closed loft the entry after the last section repeats the first one.
        std::vector<int> onGuide((size_t)slots + 1, 0), onSection((size_t)slots, 0);
        for (int i = 0; i < n; ++i) {
            JMLoftCrossSection* s = set[i];
            tagGPosition touch{};
            double gap = 0.0;
            if (!JMDoesLoftGuideWireIntersectGivenCrossSectionWire(wire, s->GetWorkingBody(), s->pointSection, &touch,
                                                                   &gap, false)) {
                *featureError = kErrGuideMissesSection;
                return TB_REPORT(E_FAIL, "A guide does not touch a section", kWorker);
            }
            out->largestGap = std::max(out->largestGap, gap);
            int sectionVertex = 0;
            if (s->pointSection) {
                // A point section has no edge that could be split, so its one vertex serves every
                // guide.
                sectionVertex = s->GetWorkingOrigin();
            } else {
                // the first guide may move the seam of a periodic section
                const bool moveSeam = g == 0 && s->singlePeriodicEdge;
                // Moving the seam is allowed for the first guide only. A single periodic edge has
                // just one seam, and moving it again for a second guide would take it away from
                // the place the first guide gave it. Later guides therefore split the edge at the
                // point where they touch.
                if (s->ImprintPoint(touch, moveSeam ? 0 : 1, &sectionVertex, moveSeam ? 1 : 0,
                                    in.version >= kGuideImprintProjectFrom, kGuideSectionImprintTolerance))
                    sectionVertex = 0;
            }
            bool found = false;
            // The tolerance is passed by address and may be changed by the call, so it is set
            // afresh for each section.
            double tolerance = kGuideSectionImprintTolerance;
            int guideVertex = 0;
            if (!sectionVertex || GetOrImprintVertexOnBody(wire, touch, &guideVertex, true, &found, &tolerance) ||
                !guideVertex) {
                *featureError = kErrGuideMissesSection;
                return TB_REPORT(E_FAIL, "A guide's point on a section could not be imprinted", kWorker);
            }
            onGuide[(size_t)i] = guideVertex;
            onSection[(size_t)i] = sectionVertex;
            // The vertices a guide passes through at the first and last section are remembered so
            // that the derivative condition skips them. There the course of the loft is already
            // given by the guide.
            if (i == 0) startVertices->Add(sectionVertex);
            if (i == n - 1) endVertices->Add(sectionVertex);
        }
        // In a closed loft the section after the last one is the first again. With 3 sections,
        // slots 0, 1 and 2 hold their vertices and slot 3 repeats slot 0.
        if (in.closed) {
            onGuide[(size_t)n] = onGuide[0];
            onSection[(size_t)n] = onSection[0];
        }
        guideVertices.push_back(std::move(onGuide));
        out->sectionVertices.push_back(std::move(onSection));
    }
    // A closed loft has no first and last section at which a guide could begin and end, so only
    // the guides of an open loft are turned and trimmed.
    if (!in.closed && !out->wires.empty()) {
        std::vector<int*> arrays;
        // The arrays point into the rows of guideVertices, which must not be resized or moved
        // until the call is over.
        for (std::vector<int>& v : guideVertices) arrays.push_back(v.data());
        if (int st = OrientAndTrimGuideCurves(&set, (int)out->wires.size(), out->wires.data(), arrays.data(), true)) {
            *featureError = pf::FeatureErrorFromKernelError(st);
            TB_KERNEL_REPORT(st, "The guides could not be oriented and trimmed", kWorker);
            return E_FAIL;
        }
    }
    return S_OK;
}

// The guides' section vertices as vertex maps, merged with the first map,
// and the seams of periodic sections moved to the first map's vertices.
HRESULT AddGuideMaps(JMLoftCrossSections& set, const SurfaceGuides& guides) {
    if (guides.sectionVertices.empty()) return S_OK;
    const size_t slots = (size_t)set.MapSlots();
    std::vector<int*> maps;
    for (const std::vector<int>& onSections : guides.sectionVertices) {
        // The new array is filled with zeros, and the copy stops at the shorter of the two
        // lengths. Slots without a guide vertex therefore stay 0, meaning that no vertex is known
        // there.
        int* m = new int[slots]();
        std::copy(onSections.begin(), onSections.begin() + (long)std::min(slots, onSections.size()), m);
        maps.push_back(m);
    }
    int** entries = maps.data();
    const long added = set.AddVertexMaps((int)maps.size(), &entries, true);
    for (int* m : maps) delete[] m;  // the entries the set did not take
    if (FAILED(added)) return E_FAIL;
    // The seams are moved only after the guide maps have been merged in, because they are placed
    // at the vertices of the first map.
    return FAILED(set.PlaceFirstMapOnPeriodicSections()) ? E_FAIL : S_OK;
}

// The sections turned to face along the loft, the maps loaded (the first
// fixing the start vertices), the maps through the ends of open sections,
// the wires matched between maps and the maps completed along the sections.
// The feature error of a failure: 165 for the alignment, else 166.
HRESULT PrepareMaps(JMLoftCrossSections& set, const std::vector<TAG_LIST>& maps, const SurfaceGuides& guides,
                    unsigned version, int* featureError) {
    // The direction of the sections is settled before any map is loaded, since the later steps
    // walk along the edges and depend on which way they run.
    if (!set.AlignDirections(false)) {
        *featureError = kErrAlignment;
        return TB_REPORT(E_FAIL, "The sections could not be aligned along the loft", kWorker);
    }
    const long n = set.GetCount();
    // The set expects a list of vertices for each map and section, while the input has a single
    // vertex for each. Each list therefore receives one vertex or stays empty, where a 0 in the
    // input marks a point that is not known.
    std::vector<std::vector<TAG_LIST>> lists(maps.size());
    std::vector<TAG_LIST*> mapLists;
    for (size_t m = 0; m < maps.size(); ++m) {
        lists[m].resize((size_t)n);
        for (long i = 0; i < n && i < maps[m].Count(); ++i)
            if (const int v = maps[m][(int)i]) lists[m][(size_t)i].Add(v);
        mapLists.push_back(lists[m].data());
    }
    *featureError = kErrVertexMaps;
    // The feature error is set to the vertex map code before this step and cleared only at the
    // very end, so the failures from here on need not set it themselves.
    if (FAILED(set.LoadVertexMaps((int)mapLists.size(), mapLists.data())))
        return TB_REPORT(E_FAIL, "The vertex maps could not be placed on the sections", kWorker);
    // A point section says nothing about whether the loft is open, so the next section is asked
    // instead. For a point, an open wire and another open wire, the test looks at the second
    // section.
    JMLoftCrossSection* first = set[0];
    if (first && first->pointSection && n > 1) first = set[1];
    if (first && !first->closed && !set.openToClosed && FAILED(set.CreateEndVertexMapForOpenWires()))
        return TB_REPORT(E_FAIL, "The end vertex maps of the open sections could not be made", kWorker);
    // The guide maps join after the loaded maps and the end maps of open wires, and before the
    // wires are matched, so the matching and the completion already take them into account.
    if (FAILED(AddGuideMaps(set, guides)))
        return TB_REPORT(E_FAIL, "The guides' vertex maps could not be added", kWorker);
    if (FAILED(set.MatchSectionWires(true)))
        return TB_REPORT(E_FAIL, "The section wires could not be matched", kWorker);
    if (FAILED(set.FillVertexMapsAlongSections(version >= kReferenceMapsFrom)))
        return TB_REPORT(E_FAIL, "The vertex maps could not be completed along the sections", kWorker);
    *featureError = 0;
    return S_OK;
}

}  // namespace

// Needs at least two sections, because each end condition looks at its neighbour through set[1]
// and set[n - 2]. On success the new sheet is in body and belongs to the caller; on failure body
// stays 0. The wires made for the records pass to the cross-section set on the way.
HRESULT JMCreateLoftedSurface(int n, LoftCSRecord* records, const LoftedSurfaceInputs& in, int* featureError,
                              int* body) {
    *body = 0;
    // 1. option record
    GM_BODY_make_lofted_body_o_t options{};
    options.o_t_version = 15;
    options.periodic = in.closed ? GM_LOFT_periodic_yes : GM_LOFT_periodic_no;
    // Both ends start out free. ApplyEndCondition fills a group only when a condition applies, so
    // an end with no condition, or the far end of a closed loft, keeps these values.
    for (GM_BODY_loft_end_t* g : {&options.start, &options.end}) {
        g->clamp = GM_LOFT_clamp_default;
        g->derivative = GM_LOFT_derivative_none;
    }
    options.guide_method = GM_LOFT_guide_method;
    options.surface_kind = GM_LOFT_surface_default;
    // For older versions the flag keeps the 0 of the value-initialised record.
    if (in.version >= kFineToleranceFrom) options.tolerance_given = 1;  // the tolerance itself follows the guides
    options.version_token_1 = kLoftVersionTokenNew;
    options.version_token_2 = kLoftSecondTokenOld;
    options.update = GM_LOFT_update_default;

    // 2. section wires
    if (in.domain) {
        // Sections picked as entities must be brought up to date and given their names before the
        // wires are built from them. Profile sections are skipped, as they hold no picked
        // entities.
        for (int i = 0; i < n; ++i) {
            if (records[i].kind != kLoftCSEntities) continue;
            if (FAILED(JMMonikerTableUpdateAndAttributeEntities(in.monikerTable, records[i].entityFeature,
                                                                records[i].entityDomain, &records[i].entities))) {
                *featureError = kErrUnresolved;
                return E_FAIL;
            }
        }
    }
    if (FAILED(JMCreateCSWires((unsigned)n, records, in.feature, in.domain, nullptr, in.featureId, in.version, in.type,
                               featureError, 0, 1)))
        return E_FAIL;
    // 3. edge flow out of the start vertices
    if (int err = JMAlignEdgeFlowOutOfStartVertex((unsigned)n, records)) {
        TB_KERNEL_REPORT(err, "The section edges could not be aligned", kWorker);
        return E_FAIL;
    }

    // 4. the cross-section set (it owns the wires from here on)
    JMLoftCrossSections set;
    if (!set.Init(n)) {
        *featureError = kErrAllocation;
        return E_OUTOFMEMORY;
    }
    set.closed = in.closed ? 1 : 0;
    HRESULT hr = S_OK;
    std::vector<int> sectionBodies((size_t)n, 0);
    for (int i = 0; i < n && SUCCEEDED(hr); ++i) {
        JMLoftCrossSection* s = set[i];
        if (FAILED(s->SetCrossSection(records[i].wireBody, 0, ~0ul, ~0ul))) {
            *featureError = kErrSectionWire;
            hr = E_FAIL;
            break;
        }
        sectionBodies[(size_t)i] = records[i].wireBody;
        // Ownership moves here. If the record kept the tag, the wire would have two owners and
        // would be deleted twice. The tag is kept in sectionBodies, which is used only to look
        // wires up and owns nothing.
        records[i].wireBody = 0;  // the set deletes it
        // A start vertex found for the record overrides the origin chosen by the set. A point
        // section keeps its own, as it has just the one vertex.
        if (records[i].startVertex && !s->pointSection) s->originVertex = records[i].startVertex;
        if (records[i].planeValid) {
            const HostPlaneRecord& p = records[i].sectionPlane;
            s->planeNormal = tagGUnitVector{p.normal[0], p.normal[1], p.normal[2]};
        }
    }
    // every path from here gives the records their wires back for the
    // dependency list, then forgets them again before the set goes
    struct GiveBack {
        LoftCSRecord* records;
        std::vector<int>& bodies;
        ~GiveBack() {
            for (size_t i = 0; i < bodies.size(); ++i)
                if (bodies[i]) records[i].wireBody = 0;
        }
    } giveBack{records, sectionBodies};
    if (FAILED(hr)) return hr;

    // 5. guides: the section vertices they pass through stay free of the
    // end conditions
    TAG_LIST startVertices, endVertices;
    // The loft options point at the wires held by this object, so it must stay in scope until the
    // loft has been made. Its destructor then deletes the wires on every way out.
    SurfaceGuides guides;
    if (FAILED(MakeSurfaceGuides(set, in, &guides, &startVertices, &endVertices, featureError))) return E_FAIL;

    // 6. vertex maps: the first map gives every section its origin
    if (in.vertexMaps.empty()) {
        *featureError = kErrVertexMaps;
        return E_INVALIDARG;
    }
    if (FAILED(PrepareMaps(set, in.vertexMaps, guides, in.version, featureError))) return E_FAIL;
    // This follows PrepareMaps because the first map may have moved the origins of the sections.
    set.VerifyWireCrossSectionFlowOutOfOrigin();
    // The marks are needed only for naming, so they are skipped when the feature has no moniker
    // table.
    if (in.monikerTable && FAILED(MarkLoftedSurfaceSectionVertices(set)))
        return TB_REPORT(E_FAIL, "The section vertices could not be marked", kWorker);

    // 7. face pairs on the section edges as they are now
    for (int i = 0; i < n; ++i) {
        // The guides and vertex maps above may have split section edges, which would leave the old
        // pairs incomplete. The tangent face conditions below read the refreshed pairs, so this
        // step has to lie between the two.
        HRESULT r = RefreshFacePairs(records[i], set[i]);
        if (FAILED(r)) return r;
    }

    // 8, 9. end conditions
    EndGroup startData, endData;
    {
        // The working bodies are read again from the set, not taken from sectionBodies, so that
        // the state after imprinting counts. The vertices found join those of the guides in the
        // same two lists.
        std::vector<int> bodies((size_t)n, 0);
        for (int i = 0; i < n; ++i) bodies[(size_t)i] = set[i]->GetWorkingBody();
        for (bool atStart : {true, false})
            if (int err = JMCollectTouchingSectionVertices(n, bodies.data(), atStart,
                                                           atStart ? &startVertices : &endVertices)) {
                *featureError = atStart ? kErrStartCondition : kErrEndCondition;
                TB_KERNEL_REPORT(err, "The sections touching an end section cannot be found", kWorker);
                return E_FAIL;
            }
    }
    if (FAILED(ApplyEndCondition(in.startCondition, in.startMagnitude, true, set[0], set[1], in.version, records[0],
                                 &startVertices, &options.start, &startData, kErrStartCondition, featureError)))
        return E_FAIL;
    // A closed loft runs back into its first section and has no free end here, so the end
    // condition is left unused. For an open loft of 4 sections the neighbour of the last one is
    // set[2].
    if (!in.closed && FAILED(ApplyEndCondition(in.endCondition, in.endMagnitude, false, set[-1], set[n - 2],
                                               in.version, records[n - 1], &endVertices, &options.end, &endData,
                                               kErrEndCondition, featureError)))
        return E_FAIL;

    // 10. vertex matches
    set.CreateVertexMatches(&options.vertex_matches);
    // The arrays of the match record must survive until the loft call, so they are freed by this
    // guard at the end of the function and not directly after use.
    struct FreeMatches {
        GM_BODY_vertex_matches_s* m;
        ~FreeMatches() { JMFreeVertexMatches(m); }
    } freeMatches{&options.vertex_matches};
    TAG_LIST guideEdges;  // left out of the naming
    if (!guides.wires.empty()) {
        // Without guides the count stays 0 and the guide method keeps the default set above; the
        // method is chosen by version and number of guides only when there are some.
        options.n_guides = (int)guides.wires.size();
        options.guides = guides.wires.data();
        options.guide_method = LoftGuideMethod(in.version, options.n_guides);
        if (in.version >= kGuideEdgesUnnamedFrom)
            for (int w : guides.wires) {
                // An edge of a guide wire is gathered here so that the naming step can tell it
                // from a section edge. A wire whose edges cannot be asked is passed over without
                // failing the loft.
                std::vector<int> edges;
                if (pf::BodyAskEdges(w, edges) == GM_ERR_OK)
                    for (int e : edges) guideEdges.Add(e);
            }
    }
    // Set last because it depends on the widest gap, which is known only after all guides have
    // been imprinted.
    options.tolerance = LoftOptionTolerance(in.version, guides.largestGap);

    // 11. the loft
    if (pf::DebugFlag(5)) GenerateREPFileFor_QX_GM_BODY_make_lofted_body(nullptr, &set, &options, nullptr);
    GM_BODY_make_lofted_body_r_t result{};
    const int status = QXCreateLoftedBody(nullptr, in.version, featureError, n, set.GetReadOnlyCrossSections(),
                                          set.GetReadOnlyOrigins(), &options, &result, nullptr, in.type, nullptr,
                                          nullptr, nullptr, nullptr);
    // The guard covers the early returns below as well. The body is handled apart: it is deleted
    // by hand on failure and handed to the caller on success.
    struct FreeResult {
        GM_BODY_make_lofted_body_r_t* r;
        ~FreeResult() { pf::LoftedBodyResultFree(r); }
    } freeResult{&result};
    if (status || !result.body) {
        // A failed call may still have left a body behind, which nobody else would delete.
        if (result.body) pf::DeleteIfAlive(result.body);
        // A more precise error set by the call itself is kept. When the call reports success but
        // gives no body, the general kernel error stands in for the missing status.
        if (!*featureError) *featureError = pf::FeatureErrorFromKernelError(status ? status : GM_ERR_general);
        return E_FAIL;
    }

    // 12. the face-to-edge map and simpler geometry
    for (int i = 0; i < n; ++i) records[i].wireBody = sectionBodies[(size_t)i];
    tagJMFaceToEdgeMap* map = nullptr;
    // A failure is reported but does not stop the recompute. If no map comes out, the naming step
    // below is skipped and the surface is returned without names.
    if (FAILED(QX_LOFT_build_surface_dependency_list(&result, n, records, &map)))
        TB_REPORT(E_FAIL, "The surface's face map could not be made", kWorker);
    for (int i = 0; i < n; ++i) records[i].wireBody = 0;
    struct DeleteMap {
        tagJMFaceToEdgeMap** m;
        ~DeleteMap() { JMDeleteFaceToEdgeMap(m); }
    } deleteMap{&map};
    // Simplifying is an improvement only: when it fails, the surface is kept as the loft made it.
    if (int err = pf::BodySimplifyGeom(result.body)) TB_KERNEL_REPORT(err, "The surface was not simplified", kWorker);

    // 13. edge names and face tokens
    if (in.feature && map) {
        // Edges are named before the secondary pass over the same map. A failure in either one
        // deletes the body, so a half-named surface does not reach the caller.
        if (FAILED(JMCreateMonikerAttributeForLoftSweptSurface(in.feature, in.domain, in.featureId, result.body, map, 0,
                                                               nullptr, 0, in.version, in.type,
                                                               guideEdges.IsEmpty() ? nullptr : &guideEdges)) ||
            FAILED(JMMonikerTableAttributeSecondarySolid(in.feature, result.body, map, 1, 0, nullptr, 0, nullptr,
                                                         result.body))) {
            *featureError = kFeatureErrorNaming;
            pf::DeleteIfAlive(result.body);
            return E_FAIL;
        }
    }
    *body = result.body;
    return S_OK;
}

namespace {

// The lofted surface on the recompute skeleton.
class LoftedSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // The record is built once, on the first call, and shared by every recompute of this
        // feature type. It must therefore hold nothing that belongs to a single recompute.
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kFunction;
            o.inputCount = kInputCount;
            o.postOnCountMismatch = true;
            o.countMismatchStatus = E_INVALIDARG;
            o.needFeatureType = true;
            o.inputsAfterContext = true;  // the cap value's rule depends on the version
            o.resultKind = kResultKindConstruction;
            o.failureIsRecomputeFailed = false;
            return o;
        }();
        return options;
    }
    LoftedSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IUnknown* output, IUnknown** copy,
                         void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    HRESULT NameResult() override;
    void Cleanup(HRESULT status) override;
    void FillRecords(FeatureResultBody* records, int count) override {
        RecomputeFrame::FillRecords(records, count);
        if (count > 0) records[0].SetNamingId(featureId_);  // marked as set also after a failure
    }

private:
    // The readers run from CheckInputs in a fixed order: ReadVertexMaps compares its points with
    // the section count that ReadSections has stored.
    HRESULT ReadSections();
    HRESULT ReadVertexMaps();
    HRESULT ReadCodes();
    HRESULT ReadCode(int index, int error, int* code);
    HRESULT ReadMagnitude(int index, int error, double* magnitude);
    HRESULT ReadGuides();

    // Holds two records more than there are sections. Cleanup resets the ones in use.
    std::unique_ptr<LoftCSRecord[]> records_;
    int sectionCount_ = 0;
    // per map, per section: the point's position, or unresolved
    struct MapPoint {
        tagGPosition position{};
        // The precision used when the point does not supply one of its own.
        double tolerance = 1e-8;
        bool resolved = false;
    };
    // A row has two entries more than there are sections; Work uses only the first sectionCount_
    // of them.
    std::vector<std::vector<MapPoint>> maps_;
    // Helper bodies made for the map points. They must exist while the surface is being lofted,
    // because the maps refer to their vertices, and Cleanup deletes them.
    std::vector<int> pointBodies_;
    // Filled in three stages: CheckInputs adds the guides and the end codes, PrepareWork the
    // feature data, and Work the vertex maps.
    LoftedSurfaceInputs in_;
    int startClosure_ = 0;
    int endClosure_ = 0;
    // Keeps a reference to the table for the whole recompute, since in_ holds only the bare
    // pointer.
    ComPtr<IUnknown> table_;
    bool skipNaming_ = false;
    bool sectionsClosed_ = false;
};

HRESULT LoftedSurfaceFeature::CheckInputs() {
    int elements = 0;
    // One section spans no surface (the end conditions would ask for a
    // second one).
    if (!List(kInSections, &elements) || elements < 2) {
        featureError_ = kErrNoSections;
        return TB_REPORT(E_FAIL, "The lofted surface needs at least two sections", kFunction);
    }
    int maps = 0;
    if (!List(kInVertexMaps, &maps) || maps < 1) {
        featureError_ = kErrNoVertexMaps;
        return TB_REPORT(E_FAIL, "The lofted surface has no vertex maps", kFunction);
    }
    HRESULT hr = ReadSections();
    if (FAILED(hr)) return hr;
    // cap value: required from version 13
    if (JIDREF* cap = Input(kInCapValue)) {
        // Only whether the code can be read matters here; the value is dropped. A request for end
        // faces on closed sections has already been sent to the protrusion function before this
        // object was made.
        int code = 0;
        if (FAILED(pf::ReadCodeInput(cap, &code))) {
            featureError_ = kErrCapValue;
            return TB_REPORT(E_FAIL, "The cap value cannot be read", kFunction);
        }
    } else if ((unsigned)version_ >= kCapValueRequiredFrom) {
        featureError_ = kErrCapValue;
        return TB_REPORT(E_FAIL, "The lofted surface has no cap value", kFunction);
    }
    if (FAILED(hr = ReadVertexMaps())) return hr;
    if (FAILED(hr = ReadCodes())) return hr;
    return ReadGuides();
}

// Each guide is a profile or an edge set of the part.
HRESULT LoftedSurfaceFeature::ReadGuides() {
    int count = 0;
    // Guides are optional, so a missing or empty list is not an error.
    JIDREF* list = List(kInGuides, &count);
    if (!list || count < 1) return S_OK;
    const size_t n = (size_t)count;
    std::vector<IUnknown*> profiles(n, nullptr);
    std::vector<int> kinds(n, 0);
    HRESULT hr = GetCrossSectionTypes(list, count, 0, profiles.data(), kinds.data());
    // The profiles were wanted only as a by-product of finding the kinds. They are released at
    // once, and the guide keeps the input's own object, whose reference is held by the input list
    // and not by the guide.
    for (IUnknown* p : profiles)
        if (p) p->Release();
    std::vector<TAG_LIST> edges(n);
    std::vector<int> bodies(n, 0);
    std::vector<IUnknown*> features(n, nullptr), domains(n, nullptr);
    if (SUCCEEDED(hr))
        hr = GetEntitiesFromInputProxies(domain_.Get(), count, kinds.data(), list, 0, edges.data(), bodies.data(),
                                         features.data(), domains.data(), nullptr);
    // The references are released before the result is looked at, so that a failure does not leave
    // any of them behind.
    for (size_t i = 0; i < n; ++i) {
        if (features[i]) features[i]->Release();
        if (domains[i]) domains[i]->Release();
    }
    if (FAILED(hr)) {
        featureError_ = kErrUnresolved;
        return TB_REPORT(E_FAIL, "A guide is neither a profile nor an edge set", kFunction);
    }
    for (size_t i = 0; i < n; ++i) {
        LoftGuideInput g;
        g.kind = kinds[i];
        g.profile = list[i].object;
        g.edges = std::move(edges[i]);
        in_.guides.push_back(std::move(g));
    }
    return S_OK;
}

HRESULT LoftedSurfaceFeature::ReadSections() {
    int count = 0;
    JIDREF* list = List(kInSections, &count);
    sectionCount_ = count;
    // The non-throwing form of new makes a failed allocation return null, so it can be turned into
    // a feature error.
    records_.reset(new (std::nothrow) LoftCSRecord[(size_t)count + 2]);
    if (!records_) {
        featureError_ = kErrAllocation;
        return E_OUTOFMEMORY;
    }
    int openState = -1;        // -1 not known yet
    bool firstIsPoint = false;
    for (int i = 0; i < count; ++i) {
        LoftCSRecord& r = records_[(size_t)i];
        IUnknown* object = list[i].object;
        if (!object) {
            featureError_ = kErrUnresolved;
            return E_FAIL;
        }
        int open = -1;  // -1: a point (takes the state of the sections around it)
        IJProfile* profile = nullptr;
        if (SUCCEEDED(pf::QueryAs(object, &profile)) && profile) {
            r.kind = kLoftCSProfile;
            r.profile = profile;
            if (SUCCEEDED(pf::ReadProfilePlane(object, &r.sectionPlane))) r.planeValid = 1;
            int curves = 0, points = 0;
            pf::ProfileCurveCount(profile, &curves);
            // A profile without curves but with points is a point section. One with neither is
            // asked for its closure like any other profile.
            if (curves == 0 && SUCCEEDED(pf::ProfilePointCount(profile, &points)) && points > 0) {
                open = -1;
            } else {
                int isOpen = 0;
                if (FAILED(profile->GetClosure(&isOpen))) {
                    featureError_ = kErrUnresolved;
                    return E_FAIL;
                }
                open = isOpen ? 1 : 0;
            }
        } else {
            IJTopoProxy* proxy = nullptr;
            if (FAILED(pf::QueryAs(object, &proxy)) || !proxy) {
                featureError_ = kErrUnresolved;
                return TB_REPORT(E_FAIL, "A section is neither a profile nor a selection", kFunction);
            }
            r.kind = kLoftCSEntities;
            r.entityProxy = proxy;
            std::vector<int> entities;
            if (FAILED(pf::AskSelectionEntities(proxy, entities)) || entities.empty()) {
                featureError_ = kErrUnresolved;
                return TB_REPORT(E_FAIL, "A section selects nothing", kFunction);
            }
            for (int e : entities) r.entities.Add(e);
            // The first entity stands for the whole selection when the owning body is looked up.
            r.owningBody = pf::GetOwningBody(entities[0]);
            // A lone vertex is the picked counterpart of a point profile. Two or more entities, or
            // one that is not a vertex, are treated as an edge list.
            if (entities.size() == 1 && pf::IsOfClass(entities[0], GM_CLASS_vertex)) {
                open = -1;
            } else {
                int a = 0, b = 0;
                open = JMIsEdgeListOpen(&r.entities, &a, &b);
            }
            ComPtr<IJTopoProxy> topo = ComQuery<IJTopoProxy>(proxy);
            if (topo && SUCCEEDED(topo->GetOwningFeature(&r.entityFeature)) && r.entityFeature &&
                FAILED(pf::GetFeatureDomain(r.entityFeature, &r.entityDomain))) {
                return TB_REPORT(E_FAIL, "The domain of a section's feature is unknown", kFunction);
            }
        }
        if (i == 0 && open < 0) firstIsPoint = true;
        if (open >= 0) {
            // The first section that is not a point sets the state, and each later one must agree
            // with it. Point, closed, closed, point is accepted, while closed followed by open
            // fails with kErrMixedOpen.
            if (openState < 0) {
                openState = open;
            } else if (open != openState) {
                featureError_ = kErrMixedOpen;
                return TB_REPORT(E_FAIL, "The sections are not all open or all closed", kFunction);
            }
        }
    }
    (void)firstIsPoint;  // a first point section lets the others set the state
    sectionsClosed_ = openState == 0;
    return S_OK;
}

HRESULT LoftedSurfaceFeature::ReadVertexMaps() {
    int count = 0;
    JIDREF* list = List(kInVertexMaps, &count);
    for (int m = 0; m < count; ++m) {
        if (!list[m].object) {
            featureError_ = kErrVertexMapPoint;
            return TB_REPORT(E_FAIL, "A vertex map is missing", kFunction);
        }
        std::vector<IUnknown*> objects;
        HRESULT hr = pf::AskLoftMapPoints(list[m].object, objects);
        if (hr == E_NOINTERFACE) return TB_REPORT(E_NOINTERFACE, "A vertex map is no vertex map", kFunction);
        if (FAILED(hr)) return TB_REPORT(hr, "The vertex map's points cannot be read", kFunction);
        const int points = (int)objects.size();
        // A map needs a point entry for each section, though the entry may be null. With 4
        // sections, 3 entries are refused; 5 are accepted, but the fifth is not used for the loft.
        if (points < sectionCount_) {
            for (IUnknown* o : objects)
                if (o) o->Release();
            featureError_ = kErrVertexMapPoint;
            return TB_REPORT(E_FAIL, "A vertex map has fewer points than sections", kFunction);
        }
        std::vector<MapPoint> row((size_t)sectionCount_ + 2);
        for (int i = 0; SUCCEEDED(hr) && i < points; ++i) {
            IUnknown* o = objects[(size_t)i];
            // An empty entry, or an object that is no topology proxy, is left unresolved without
            // an error. The map then has no vertex for that section, and the missing place is left
            // to the completion of the maps.
            if (!o) continue;
            if (i < (int)row.size() && ComQuery<IJTopoProxy>(o)) {
                MapPoint& p = row[(size_t)i];
                if (FAILED(JMGetPointFromProxy(o, &p.position, &p.tolerance))) {
                    featureError_ = kErrVertexMapPoint;
                    hr = E_FAIL;
                } else {
                    p.resolved = true;
                }
            }
        }
        // Each entry carries a reference that has to be released, including the ones not reached
        // when the loop above stopped early.
        for (IUnknown* o : objects)
            if (o) o->Release();
        if (FAILED(hr)) return TB_REPORT(hr, "A vertex map point cannot be read", kFunction);
        maps_.push_back(std::move(row));
    }
    return S_OK;
}

HRESULT LoftedSurfaceFeature::ReadCode(int index, int error, int* code) {
    JIDREF* ref = Input(index);
    // A code is mandatory: a missing input fails in the same way as an unreadable one.
    if (!ref || FAILED(pf::ReadCodeInput(ref, code))) {
        featureError_ = error;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT LoftedSurfaceFeature::ReadMagnitude(int index, int error, double* magnitude) {
    int n = 0;
    JIDREF* list = List(index, &n);
    // Anything but exactly one value, including an absent list or a list of several, leaves the
    // magnitude as it was and is not an error.
    if (n != 1) return S_OK;  // keeps the default
    double v = 0;
    // A magnitude that is not a number scales no derivative.
    if (FAILED(pf::ReadValueInput(&list[0], &v)) || !std::isfinite(v)) {
        featureError_ = error;
        return E_FAIL;
    }
    *magnitude = v;
    return S_OK;
}

HRESULT LoftedSurfaceFeature::ReadCodes() {
    // The four codes are read in a fixed order and the first bad one decides the feature error, so
    // a feature with several faults reports the earliest.
    if (FAILED(ReadCode(kInStartClosure, kErrStartClosure, &startClosure_)) || !IsClosureCode(startClosure_)) {
        featureError_ = kErrStartClosure;
        return TB_REPORT(E_FAIL, "The start closure is not valid", kFunction);
    }
    if (FAILED(ReadCode(kInEndClosure, kErrEndClosure, &endClosure_)) || !IsClosureCode(endClosure_)) {
        featureError_ = kErrEndClosure;
        return TB_REPORT(E_FAIL, "The end closure is not valid", kFunction);
    }
    if (FAILED(ReadCode(kInStartCondition, kErrStartCondition, &in_.startCondition)) ||
        !IsConditionCode(in_.startCondition) ||
        FAILED(ReadMagnitude(kInStartMagnitudes, kErrStartCondition, &in_.startMagnitude))) {
        featureError_ = kErrStartCondition;
        return TB_REPORT(E_FAIL, "The start condition is not valid", kFunction);
    }
    if (FAILED(ReadCode(kInEndCondition, kErrEndCondition, &in_.endCondition)) ||
        !IsConditionCode(in_.endCondition) ||
        FAILED(ReadMagnitude(kInEndMagnitudes, kErrEndCondition, &in_.endMagnitude))) {
        featureError_ = kErrEndCondition;
        return TB_REPORT(E_FAIL, "The end condition is not valid", kFunction);
    }
    // The start closure alone decides whether the loft is periodic. The end closure has to be a
    // valid code but does not take part.
    in_.closed = startClosure_ == kClosurePeriodic;
    return S_OK;
}

HRESULT LoftedSurfaceFeature::PrepareWork() {
    in_.feature = feature_.Get();
    in_.domain = domain_.Get();
    in_.featureId = featureId_;
    in_.version = (unsigned)version_;
    in_.type = featureType_;
    // The outcome is not checked. Without a table the pointer in in_ stays null, and the marking
    // of the section vertices is skipped.
    QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), table_.ReleaseAndGetAddressOf());
    in_.monikerTable = table_.Get();
    return S_OK;
}

HRESULT LoftedSurfaceFeature::Work() {
    // points of the vertex maps as minimum bodies; map 0 gives the start entities
    for (const std::vector<MapPoint>& row : maps_) {
        const int n = sectionCount_;
        std::vector<tagGPosition> positions((size_t)n);
        // One map is converted at a time, its points being spread over parallel arrays because the
        // call takes an array of each kind. The first argument, 1, is the number of maps.
        std::vector<int> resolved((size_t)n);
        std::vector<double> precisions((size_t)n);
        std::vector<TAG_LIST> vertices((size_t)n);
        for (int i = 0; i < n; ++i) {
            positions[(size_t)i] = row[(size_t)i].position;
            resolved[(size_t)i] = row[(size_t)i].resolved ? 1 : 0;
            precisions[(size_t)i] = row[(size_t)i].tolerance;
        }
        tagGPosition* p = positions.data();
        int* f = resolved.data();
        double* t = precisions.data();
        TAG_LIST* l = vertices.data();
        TAG_LIST made;
        const HRESULT hr = JMCreateVertexMapPointBodies(1, &n, &p, &f, &l, &made, &t);
        // The bodies are taken over before the result is checked, so those made ahead of a failure
        // are deleted in Cleanup too.
        for (int k = 0; k < made.Count(); ++k) pointBodies_.push_back(made[k]);
        if (FAILED(hr)) {
            featureError_ = kErrVertexMapPoint;
            return TB_REPORT(E_FAIL, "The vertex map points could not be made", kFunction);
        }
        TAG_LIST entities;
        // The position in the list is the section index, so it must keep its zeros and repeats;
        // that is why AddNoCheck is used. If only sections 0 and 2 of three have a vertex, the
        // list reads v0, 0, v2. A point that gave no vertex, or more than one, counts as unknown.
        for (int i = 0; i < n; ++i)
            entities.AddNoCheck(vertices[(size_t)i].Count() == 1 ? vertices[(size_t)i][0] : 0);
        in_.vertexMaps.push_back(std::move(entities));
    }
    // The first map also supplies the start entities of the records, and these must be in place
    // before the call below, which builds the section wires from the records.
    for (int i = 0; i < sectionCount_ && !in_.vertexMaps.empty(); ++i)
        if (const int v = in_.vertexMaps[0][i]) records_[(size_t)i].startEntities.Add(v);

    int body = 0;
    HRESULT hr = JMCreateLoftedSurface(sectionCount_, records_.get(), in_, &featureError_, &body);
    if (FAILED(hr)) return E_FAIL;
    resultBody_ = body;
    // The temporary tokens have served their purpose once the worker has named the surface, so
    // they are removed before the names are checked.
    JMDeleteTemporaryAttributeTokensOnBody(&resultBody_);
    bool valid = false;
    pf::ValidateBodyNames(domain_.Get(), resultBody_, &valid);  // the outcome does not change the result
    if (in_.version >= kValidateBodyFrom) {
        int status = 0;
        // A kernel error here does not fail the feature: the surface is kept as the result, and
        // only the frame's naming step is left out.
        if (int err = pf::ValidateBody(resultBody_, &status)) {
            TB_KERNEL_REPORT(err, "The lofted surface could not be validated", kFunction);
            skipNaming_ = true;
        }
    }
    return S_OK;
}

HRESULT LoftedSurfaceFeature::NameResult() {
    if (skipNaming_) return S_OK;
    return RecomputeFrame::NameResult();
}

void LoftedSurfaceFeature::Cleanup(HRESULT) {
    // The map points' bodies are needed only during the loft. This runs whatever the status was,
    // so it also has to cope with a recompute that stopped before the records were allocated.
    for (int b : pointBodies_) pf::DeleteIfAlive(b);
    pointBodies_.clear();
    for (int i = 0; i < sectionCount_ && records_; ++i) records_[(size_t)i].Reset();
}

}  // namespace
}  // namespace loft

namespace {

using namespace loft;

// Whether the inputs ask for faces at the ends of closed sections (point
// sections take the state of the others): such a surface is made by the
// lofted protrusion.
bool IsCappedClosedLoft(int count, AssocArg* inputs) {
    // Each doubtful case answers false, be it a wrong count, an unreadable input or an empty
    // selection. The surface feature then takes the inputs and reports the fault in its own
    // checks.
    if (count != kInputCount) return false;
    int cap = 0;
    JIDREF* capRef = tb::frame::SingleInput(inputs, count, kInCapValue);
    if (!capRef || FAILED(pf::ReadCodeInput(capRef, &cap)) || cap != kCapValueFaces) return false;
    int n = 0;
    JIDREF* sections = tb::frame::ListInput(inputs, count, kInSections, &n);
    if (!sections || n < 1) return false;
    // Stays false when all sections are points, since there is then no closed section that could
    // receive a face.
    bool anyClosed = false;
    for (int i = 0; i < n; ++i) {
        IUnknown* object = sections[i].object;
        if (!object) return false;
        IJProfile* profile = nullptr;
        if (SUCCEEDED(pf::QueryAs(object, &profile)) && profile) {
            // open starts as 1, so a profile counts as closed only after GetClosure has said so. A
            // profile without curves is not asked at all and is passed over as a point.
            int curves = 0, open = 1;
            const bool read = SUCCEEDED(pf::ProfileCurveCount(profile, &curves)) &&
                              (curves == 0 || SUCCEEDED(profile->GetClosure(&open)));
            profile->Release();
            if (!read) return false;
            if (curves == 0) continue;  // a point
            if (open) return false;
            anyClosed = true;
            continue;
        }
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(object, entities)) || entities.empty()) return false;
        if (entities.size() == 1 && pf::IsOfClass(entities[0], GM_CLASS_vertex)) continue;
        TAG_LIST list;
        for (int e : entities) list.Add(e);
        int a = 0, b = 0;
        // A single open section settles the matter, and the remaining ones need not be looked at.
        if (JMIsEdgeListOpen(&list, &a, &b)) return false;
        anyClosed = true;
    }
    return anyClosed;
}

}  // namespace

extern "C" HRESULT JMLoftedSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough) {
    // The choice is made before the frame object exists, because each route posts its own result
    // record and only one of them may do so.
    if (IsCappedClosedLoft(count, inputs)) {
        // The lofted protrusion's function posts and reports for itself.
        auto in = [&](int i) { return tb::frame::SingleInput(inputs, count, i); };
        int n2 = 0, n3 = 0, n7 = 0, n8 = 0, n10 = 0, n11 = 0, n17 = 0;
        JIDREF* l2 = tb::frame::ListInput(inputs, count, kInSections, &n2);
        JIDREF* l3 = tb::frame::ListInput(inputs, count, kInVertexMaps, &n3);
        JIDREF* l7 = tb::frame::ListInput(inputs, count, 7, &n7);
        JIDREF* l8 = tb::frame::ListInput(inputs, count, kInStartMagnitudes, &n8);
        JIDREF* l10 = tb::frame::ListInput(inputs, count, 10, &n10);
        JIDREF* l11 = tb::frame::ListInput(inputs, count, kInEndMagnitudes, &n11);
        JIDREF* l17 = tb::frame::ListInput(inputs, count, kInGuides, &n17);
        // Gives the function a valid address to receive when the map list is absent; the count of
        // 0 tells it that there are no entries. Being static, it outlives the call.
        static JIDREF noMaps{};
        // The arguments go by position and many of them are plain nulls or zeros, so a shift by
        // one would still compile in places. The guide conditions, the face attachment and the
        // sweep options have no counterpart among the surface's inputs and are passed as absent.
        return JMLoftedProtrusionOrCutoutFunction(
            in(kInFeature), in(kInBodyOwner), n2, l2, n3, l3 ? l3 : &noMaps, nullptr, in(kInStartClosure), nullptr,
            nullptr, in(kInEndClosure), nullptr, nullptr, in(kInStartCondition), n7, l7, n8, l8, in(kInEndCondition),
            n10, l10, n11, l11, n17, l17, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr,
            GM_boolean_unite, output, nullptr, nullptr);
    }
    loft::LoftedSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
