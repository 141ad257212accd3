// Guide curves and clamp conditions of the lofted features.
//
// A note on the oriented edges at a vertex: the kernel reports each edge's
// sense as set when the edge starts at the vertex. The guide walk takes the
// edge that leaves the current vertex, and an edge that arrives at the
// vertex it was reached from runs against the guide's flow.

#include "loft/LoftGuides.h"

#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>
#include <string>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "loft/LoftQueries.h"
#include "loft/LoftWires.h"
#include "loft/SweepPathPoints.h"

namespace {

// Turns guide inputs into wires and prepares them for a kernel loft: it finds the vertex of each
// guide at each section, orients the guides, trims them to the span between the outer sections,
// merges their geometry into splines and gathers clamp data. The wires are changed in place and
// passed between functions by tag in guideWires. OrientAndTrimGuideCurves reads vertex arrays
// indexed by guide and then section, the layout JMGetSweepPathVertices writes. Guide edges are
// tagged while clamps are gathered, so that ReplaceLostClampEdges can find them again, and
// LoftGuideClamps::Store then links the clamp arrays to the option record.
constexpr int kOwnFailure = 3;           // a guide that cannot be oriented or walked
constexpr int kNoGuideWire = 9999;       // a guide input that gave no wire
constexpr double kClampPointTolerance = 1e-6;
constexpr double kGuideThroughTolerance = 1e-8;
constexpr double kChainTolerance = 1e-6;
constexpr int kConditionDerivatives = 20;
constexpr int kConditionTangentFaces = 50;
constexpr int kConditionTangentFacesAlternate = 171;
constexpr int kKindProfile = 48;
constexpr int kKindEdgeSet = 49;

double Distance(const tagGPosition& a, const tagGPosition& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The other end of an edge.
int OtherEnd(int edge, int vertex) {
    // Gives 0 when the query fails, which WalkGuideSpan treats as an error. On an edge closed on
    // itself both ends are equal, so the same vertex comes back.
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v)) return 0;
    return v[0] == vertex ? v[1] : v[0];
}

// The edges leaving and arriving at a vertex of a wire.
struct VertexEdges {
    // Both arrays share one index: leaves[k] belongs to edges[k].
    std::vector<int> edges;
    std::vector<GM_logical_t> leaves;  // the kernel's sense: the edge starts here
};

int AskVertexEdges(int vertex, VertexEdges* out) {
    return pf::VertexAskOrientedEdges(vertex, out->edges, out->leaves);
}

// Orients one guide: the edge to orient from and whether to reverse it.
int GuideOrientation(JMLoftCrossSections* sections, int wire, const int* vertices, int* edge, bool* reverse) {
    // An open guide is judged by its route from the first section's vertex to the second's. On a
    // ring both ways round lead there, so a closed guide is judged by its tangent against the
    // spine at the first section.
    bool open = true;
    int end1 = 0, end2 = 0;
    if (int err = pf::WireIsOpen(wire, &open, &end1, &end2)) {
        TB_KERNEL_REPORT(err, "QX_WIRE_is_open", "OrientAndTrimGuideCurves");
        return err;
    }
    const int n = int(sections->GetCount());
    if (open) {
        // The edge stays 0, and the caller then takes the wire's first edge in the sense it has.
        if (n < 2) return 0;  // nothing tells the flow
        return IsWireFlowingAlongVertexList(wire, end1, end2, n, const_cast<int*>(vertices), reverse, edge);
    }
    VertexEdges at;
    if (int err = AskVertexEdges(vertices[0], &at)) {
        TB_KERNEL_REPORT(err, "GM_VERTEX_ask_oriented_edges", "OrientAndTrimGuideCurves");
        return kOwnFailure;
    }
    if (at.edges.empty() || at.edges.size() > 2) {
        TB_REPORT(E_FAIL, "a closed guide has no single way through its first section", "OrientAndTrimGuideCurves");
        return kOwnFailure;
    }
    // the guide's flow at the vertex: along the edge that leaves it (the
    // first edge when none does)
    size_t k = 0;
    while (k < at.edges.size() && !at.leaves[k]) ++k;
    if (k == at.edges.size()) k = 0;
    tagGUnitVector tangent{};
    if (pf::EdgeTangentAtVertex(at.edges[k], vertices[0], &tangent)) return kOwnFailure;
    // The sign of the product decides: a tangent (0, 0, -1) against a spine (0, 0, 1) gives -1 and
    // reverses the guide, while a right angle gives 0 and keeps it.
    tagGVector spine{};
    double parameter = 0.0;
    if (!sections->GetSpineTangentAtSection(0, &spine, &parameter)) return kOwnFailure;
    *edge = at.edges[k];
    *reverse = tangent.x * spine.x + tangent.y * spine.y + tangent.z * spine.z < 0;
    return 0;
}

// The edges of the guide from its vertex on the first section to its vertex
// on the last one, each leaving the vertex the walk stands on.
int WalkGuideSpan(int first, int last, size_t edgeCount, std::vector<int>* walked) {
    // Needs an oriented guide, because the next edge is chosen only by which one leaves the
    // current vertex.
    std::set<int> seen;
    for (int v = first; v != last;) {
        VertexEdges at;
        if (int err = AskVertexEdges(v, &at)) {
            TB_KERNEL_REPORT(err, "GM_VERTEX_ask_oriented_edges", "OrientAndTrimGuideCurves");
            return err;
        }
        if (at.edges.empty() || at.edges.size() > 2) return kOwnFailure;
        int next = 0;
        if (at.edges.size() == 1) {
            next = at.edges[0];
            if (!at.leaves[0]) return kOwnFailure;  // the guide ends here
        } else {
            // Two different edges that both leave the vertex mean the guide has no single flow.
            // The same edge listed twice is closed on itself and may pass.
            if (at.leaves[0] && at.leaves[1] && at.edges[0] != at.edges[1]) return kOwnFailure;
            next = at.leaves[0] ? at.edges[0] : at.edges[1];
            if (!at.leaves[0] && !at.leaves[1]) return kOwnFailure;
        }
        // Ends a walk that circles without meeting the last vertex: an edge may be taken once, and
        // the walk cannot be longer than the guide.
        if (!seen.insert(next).second || walked->size() >= edgeCount) return kOwnFailure;
        walked->push_back(next);
        v = OtherEnd(next, v);
        if (!v) return kOwnFailure;
    }
    return 0;
}

}  // namespace

// Searches breadth first from vertexList[0] until an edge touches vertexList[1]; the two wire ends
// are not used. When no route exists the result is still 0 and the edge stays 0, so callers must
// test the edge as well.
int IsWireFlowingAlongVertexList(int wire, int, int, int count, int* vertexList, bool* reverse, int* edge) {
    *reverse = false;
    *edge = 0;
    if (!wire || count < 2 || !vertexList || !vertexList[0] || !vertexList[1]) return kOwnFailure;
    const int target = vertexList[1];
    // An edge is met again from its far vertex, and on a ring a vertex is reached from both sides;
    // the two sets keep the search from going round for good.
    std::set<int> seenEdges;
    std::set<int> seenVertices{vertexList[0]};
    std::deque<int> queue{vertexList[0]};
    while (!queue.empty()) {
        const int v = queue.front();
        queue.pop_front();
        VertexEdges at;
        if (int err = AskVertexEdges(v, &at)) {
            TB_KERNEL_REPORT(err, "GM_VERTEX_ask_oriented_edges", "IsWireFlowingAlongVertexList");
            return err;
        }
        for (size_t k = 0; k < at.edges.size(); ++k) {
            const int e = at.edges[k];
            if (!seenEdges.insert(e).second) continue;
            int ends[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(e, ends)) {
                TB_KERNEL_REPORT(err, "GM_EDGE_ask_vertices", "IsWireFlowingAlongVertexList");
                return err;
            }
            // The search comes from the first section, so an edge that starts at v already runs
            // towards the target, and one that ends at v has to be reversed. Only this last edge
            // is judged; the others are aligned to it later by propagation.
            if (ends[0] == target || ends[1] == target) {
                *edge = e;
                *reverse = !at.leaves[k];
                return 0;
            }
            for (int w : ends)
                if (w && seenVertices.insert(w).second) queue.push_back(w);
        }
    }
    return 0;
}

// Runs in two passes, with every guide oriented before the first one is trimmed, because the walk
// that finds the span follows the edge senses. Entry i of a guide's vertex array must be its
// vertex on section i.
int OrientAndTrimGuideCurves(JMLoftCrossSections* sections, int guideCount, int* guideWires, int** guideVertexArrays,
                             bool trim) {
    if (!sections || (guideCount > 0 && (!guideWires || !guideVertexArrays))) return kOwnFailure;
    const int n = int(sections->GetCount());
    for (int g = 0; g < guideCount; ++g) {
        const int wire = guideWires[g];
        int edge = 0;
        bool reverse = false;
        if (int st = GuideOrientation(sections, wire, guideVertexArrays[g], &edge, &reverse)) return st;
        // No edge was singled out, either for lack of a second section or because no route led to
        // it. The wire's first edge then sets the sense for the rest.
        if (!edge) {
            if (int err = pf::BodyAskFirstEdge(wire, &edge)) {
                TB_KERNEL_REPORT(err, "GM_BODY_ask_first_edge", "OrientAndTrimGuideCurves");
                return err;
            }
        }
        if (reverse)
            if (int err = pf::EdgeReverse(edge)) {
                TB_KERNEL_REPORT(err, "GM_EDGE_reverse", "OrientAndTrimGuideCurves");
                return err;
            }
        // Needed without a reversal too: other edges of the wire may still run against this one,
        // and the walk below stops at such a break.
        if (int err = pf::EdgePropagateOrientation(edge)) {
            TB_KERNEL_REPORT(err, "GM_EDGE_propagate_orientation", "OrientAndTrimGuideCurves");
            return err;
        }
    }
    if (!trim || n < 2) return 0;
    for (int g = 0; g < guideCount; ++g) {
        std::vector<int> edges;
        if (int err = pf::AskTopolOfClass(guideWires[g], GM_CLASS_edge, edges)) {
            TB_KERNEL_REPORT(err, "the guide's edges", "OrientAndTrimGuideCurves");
            return err;
        }
        // Trimming removes whole edges and splits none, so a guide of one edge has nothing to give
        // up.
        if (edges.size() <= 1) continue;
        const int first = guideVertexArrays[g][0], last = guideVertexArrays[g][n - 1];
        if (!first || !last) return kOwnFailure;
        std::vector<int> walked;
        if (int st = WalkGuideSpan(first, last, edges.size(), &walked)) {
            TB_REPORT(E_FAIL, "the guide cannot be walked from the first section to the last",
                      "OrientAndTrimGuideCurves");
            return st;
        }
        // The span covers the whole guide, so no edge lies outside it.
        if (walked.size() >= edges.size()) continue;
        std::vector<int> outside;
        // With guide edges 11, 12, 13 and 14 and a walk over 12 and 13, edges 11 and 14 are
        // deleted.
        for (int e : edges)
            if (std::find(walked.begin(), walked.end(), e) == walked.end()) outside.push_back(e);
        if (int err = pf::EdgeDeleteWireframe(outside)) {
            TB_KERNEL_REPORT(err, "GM_EDGE_delete_wireframe", "OrientAndTrimGuideCurves");
            return err;
        }
    }
    return 0;
}

namespace {

constexpr char kOneSectionName[] = "OrientGuidesFor1SectionCase";

// The tangent of the guide's end edge at its end nearest the section plane,
// along the edge as it is drawn: it points away from the section when the
// edge starts there and towards it when the edge ends there.
int DrawnEndTangent(int wire, const SweepProfilePlane& plane, tagGVector* tangent) {
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(wire, edges)) return err;
    int vertex = 0;
    if (int err = JMGetPathVertexNearestProfile(int(edges.size()), edges.data(), plane, &vertex)) return err;
    if (!vertex) return kOwnFailure;
    VertexEdges at;
    if (int err = AskVertexEdges(vertex, &at)) return err;
    // The vertex must be a free end of the wire. Where two edges meet, the drawn tangent would
    // depend on which of them was taken.
    if (at.edges.size() != 1) return kOwnFailure;
    tagGUnitVector t{};
    if (int err = pf::EdgeTangentAtVertex(at.edges[0], vertex, &t)) return err;
    *tangent = tagGVector{t.x, t.y, t.z};
    return 0;
}

int ReverseFromEdge(int edge) {
    // The order matters: propagation spreads this edge's sense over the wire, so reversing it
    // afterwards would set it against its neighbours.
    if (int err = pf::EdgeReverse(edge)) return err;
    return pf::EdgePropagateOrientation(edge);
}

int ReverseGuide(int wire) {
    // One edge is enough to turn the whole guide, since the others follow it.
    int edge = 0;
    if (int err = pf::BodyAskFirstEdge(wire, &edge)) return err;
    return ReverseFromEdge(edge);
}

// Orients an open guide from the section: of its two ends the one nearer
// the section's body gives the edge, which is turned to leave that end.
int OrientGuideOutOfSection(int sectionBody, int wire) {
    bool open = true;
    int ends[2] = {0, 0};
    if (int err = pf::WireIsOpen(wire, &open, &ends[0], &ends[1])) return err;
    // A closed guide has no end to start from; it is left as it is and counts as done.
    if (!open || !ends[0] || !ends[1]) return 0;
    double d[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k)
        if (int err = pf::TopolRange(sectionBody, ends[k], &d[k])) return err;
    // The first end wins a tie: distances 0.2 and 0.1 choose ends[1], while 0.2 and 0.2 choose
    // ends[0].
    const int vertex = d[1] < d[0] ? ends[1] : ends[0];
    VertexEdges at;
    if (int err = AskVertexEdges(vertex, &at)) return err;
    if (at.edges.size() != 1) return kOwnFailure;
    // The end edge is right already, but the edges behind it may not be, so its sense is still
    // propagated.
    if (at.leaves[0]) return pf::EdgePropagateOrientation(at.edges[0]);
    return ReverseFromEdge(at.edges[0]);
}

// The plane normal of a guide taken as a section.
bool GuideDirection(JMLoftCrossSection* s, tagGUnitVector* normal) {
    return s->ComputePlaneNormal(normal, nullptr) == 1;
}

}  // namespace

// One section gives no second vertex to walk towards, so the sense comes from geometry: the
// guides' own plane normals when the set is closed, the section normal when it is not and some
// guide is open, and after either of these the distance to the section when its wire is open.
HRESULT OrientGuidesFor1SectionCase(int featureType, int version, JMLoftCrossSections* sections, int guideCount,
                                    int* guideWires) {
    if (!sections || sections->GetCount() < 1 || guideCount < 1 || !guideWires) return E_INVALIDARG;
    JMLoftCrossSection* section = (*sections)[0];
    const int sectionBody = section->GetWorkingBody();
    SweepProfilePlane plane{};
    if (loft::CreateLeastSquarePlane(sectionBody, 0, &plane) != 0) {
        TB_REPORT(E_FAIL, "the section has no plane", kOneSectionName);
        return E_FAIL;
    }
    const tagGUnitVector& given = section->planeNormal;
    // A normal stored with the section replaces the fitted one, and all zeros mean none is stored.
    // The fit must succeed even so, because the rest of the plane is used to find a guide's
    // nearest end.
    if (given.x != 0 || given.y != 0 || given.z != 0) plane.normal = given;
    const tagGVector reversedNormal{-plane.normal.x, -plane.normal.y, -plane.normal.z};

    // Every guide as a section of a set of its own, on a copy.
    JMLoftCrossSections guidesAsSections;
    if (!guidesAsSections.Init(guideCount)) return E_OUTOFMEMORY;
    bool allClosed = true;
    for (int g = 0; g < guideCount; ++g) {
        // Required of every guide in each case, although only windLikeFirst reads the resulting
        // sections.
        if (FAILED(guidesAsSections[g]->SetCrossSection(guideWires[g], 1, unsigned(version), unsigned(featureType)))) {
            TB_REPORT(E_FAIL, "a guide cannot be taken as a section", kOneSectionName);
            return E_FAIL;
        }
        bool open = true;
        int end1 = 0, end2 = 0;
        if (int err = pf::WireIsOpen(guideWires[g], &open, &end1, &end2)) {
            TB_KERNEL_REPORT(err, "QX_WIRE_is_open", kOneSectionName);
            return E_FAIL;
        }
        // A single open guide is enough to clear this and lead to the mixed case below.
        allClosed = allClosed && !open;
    }
    const bool setClosed = sections->closed != 0;
    auto failed = [](int err, const char* what) {
        TB_KERNEL_REPORT(err, what, kOneSectionName);
        return E_FAIL;
    };
    // Closed guides and a closed set: every guide winds as the first one.
    auto windLikeFirst = [&]() -> HRESULT {
        // The first guide is the reference and is not turned. Normals (0, 0, 1) and (0, 0, -1)
        // give a product of -1, so that guide is reversed on its own wire; a product of 0 leaves
        // it.
        tagGUnitVector first{};
        if (!GuideDirection(guidesAsSections[0], &first)) return failed(kOwnFailure, "the first guide's direction");
        for (int g = 1; g < guideCount; ++g) {
            tagGUnitVector d{};
            if (!GuideDirection(guidesAsSections[g], &d)) return failed(kOwnFailure, "a guide's direction");
            if (d.x * first.x + d.y * first.y + d.z * first.z < 0)
                if (int err = ReverseGuide(guideWires[g])) return failed(err, "GM_EDGE_reverse");
        }
        return S_OK;
    };
    if (allClosed) {
        if (setClosed) return windLikeFirst();
        for (int g = 0; g < guideCount; ++g)
            if (int err = OrientGuideOutOfSection(sectionBody, guideWires[g]))
                return failed(err, "the guide's end nearest the section");
        return S_OK;
    }
    if (setClosed) {
        if (HRESULT hr = windLikeFirst(); FAILED(hr)) return hr;
    } else {
        // Each guide flows along the reversed section normal.
        for (int g = 0; g < guideCount; ++g) {
            tagGVector t{};
            if (int err = DrawnEndTangent(guideWires[g], plane, &t)) return failed(err, "the guide's end tangent");
            // With a section normal of (0, 0, 1), a drawn tangent of (0, 0, 1) gives -1 and the
            // guide is turned, while (0, 0, -1) gives 1 and it stays.
            if (t.x * reversedNormal.x + t.y * reversedNormal.y + t.z * reversedNormal.z < 0)
                if (int err = ReverseGuide(guideWires[g])) return failed(err, "GM_EDGE_reverse");
        }
    }
    bool sectionOpen = false;
    int end1 = 0, end2 = 0;
    // For an open section this step has the last word on open guides: whatever was chosen above,
    // they end up leaving the end nearer the section. If the query fails, the step is skipped and
    // the call still succeeds.
    if (pf::WireIsOpen(sectionBody, &sectionOpen, &end1, &end2) == GM_ERR_OK && sectionOpen)
        for (int g = 0; g < guideCount; ++g)
            if (int err = OrientGuideOutOfSection(sectionBody, guideWires[g]))
                return failed(err, "the guide's end nearest the section");
    return S_OK;
}

// Every guide array needs room for one vertex per section. Where a guide touches the section, the
// vertex is found or imprinted at the touch point; elsewhere JMGetSweepPathSectionCommonPoint
// supplies it.
int JMGetSweepPathVertices(double tolerance, int guideCount, int* guideWires, JMLoftCrossSections* sections,
                           int** guideVertexArrays, TAG_LIST* imprintedPathVertices, bool* rangedFlag) {
    constexpr char kName[] = "JMGetSweepPathVertices";
    constexpr double kImprintTolerance = 1e-5;
    if (!sections || (guideCount > 0 && (!guideWires || !guideVertexArrays))) return kOwnFailure;
    const int n = int(sections->GetCount());
    for (int i = 0; i < n; ++i) {
        JMLoftCrossSection* s = (*sections)[i];
        const int body = s->GetWorkingBody();
        SweepProfilePlane plane{};
        // A section without a fitted plane is no error here; the search for a common point then
        // gets a null plane.
        const bool planeFitted = loft::CreateLeastSquarePlane(body, 0, &plane) == 0;
        for (int g = 0; g < guideCount; ++g) {
            tagGPosition touch{1e30, 1e30, 1e30};
            double gap = 0.0;
            int vertex = 0;
            // The caller's tolerance can widen this test but not narrow it: 1e-3 accepts a gap of
            // 5e-4, while 1e-7 is raised to 1e-5.
            const bool touches = JMDoesLoftGuideWireIntersectGivenCrossSectionWire(guideWires[g], body, s->pointSection,
                                                                                   &touch, &gap, false) &&
                                 gap <= std::max(tolerance, kImprintTolerance);
            if (!touches) {
                bool imprinted = false, ranged = false;
                if (int err = JMGetSweepPathSectionCommonPoint(guideWires[g], body, planeFitted ? &plane : nullptr, 1,
                                                               &vertex, &imprinted, &ranged)) {
                    TB_KERNEL_REPORT(err, "JMGetSweepPathSectionCommonPoint", kName);
                    return err;
                }
                // Raised here and not cleared, so the caller has to start it at false.
                if (ranged && rangedFlag) *rangedFlag = true;
                // Only vertices added to the first guide are listed; those imprinted on other
                // guides go into the vertex arrays alone.
                if (imprinted && g == 0 && imprintedPathVertices) imprintedPathVertices->Add(vertex);
            } else {
                bool found = false;
                double imprintTolerance = kImprintTolerance;
                if (int err = GetOrImprintVertexOnBody(guideWires[g], touch, &vertex, true, &found, &imprintTolerance)) {
                    TB_KERNEL_REPORT(err, "the guide vertex on the section", kName);
                    return err;
                }
                // A vertex that was not found has just been imprinted, so it is listed like the
                // one in the other branch.
                if (!found && g == 0 && imprintedPathVertices) imprintedPathVertices->Add(vertex);
            }
            guideVertexArrays[g][i] = vertex;
        }
    }
    return 0;
}

// Slot 0 carries the magnitude of the whole condition, and the slots from 1 on pair an entity with
// its own value. With 3 entities and 3 values, values[0] goes to the magnitude and slots 1 and 2
// go to the map. New points are appended to whatever the map holds.
HRESULT GenerateClampConditionMap(int valueCount, int entityCount, JIDREF* entities, JIDREF* values,
                                  double* magnitude, LoftClampMap* map) {
    if (!magnitude || !map) return E_POINTER;
    // With no input at all the caller's magnitude stands.
    if (valueCount <= 0 && entityCount <= 0) return S_OK;
    const bool firstValue = valueCount > 0 && values && values[0].object;
    // Only the general magnitude is given: a lone entity is just the partner of slot 0. The map is
    // not touched and further values are not read.
    if ((entityCount <= 0 || (entityCount == 1 && valueCount >= 1)) && firstValue) {
        HRESULT hr = pf::AskLoftRecordValue(&values[0], magnitude);
        if (FAILED(hr)) TB_REPORT(hr, "the clamp magnitude", "GenerateClampConditionMap");
        return hr;
    }
    // Slot 0 must have no entity, since its value applies to the whole condition and not to one
    // place.
    if (entityCount > 0 && entities && entities[0].object) {
        TB_REPORT(E_INVALIDARG, "the first clamp entity must be absent", "GenerateClampConditionMap");
        return E_INVALIDARG;
    }
    if (firstValue)
        if (HRESULT hr = pf::AskLoftRecordValue(&values[0], magnitude); FAILED(hr)) {
            TB_REPORT(hr, "the clamp magnitude", "GenerateClampConditionMap");
            return hr;
        }
    // From here on entities and values are paired by index, so the counts have to agree.
    if (entityCount != valueCount) {
        TB_REPORT(E_FAIL, "clamp entities and values are not equally many", "GenerateClampConditionMap");
        return E_FAIL;
    }
    HRESULT status = S_OK;
    for (int i = 1; i < entityCount; ++i) {
        // An absent value object is accepted and clamps the entity with 0.
        double value = 0.0;
        if (values && values[i].object)
            if (HRESULT hr = pf::AskLoftRecordValue(&values[i], &value); FAILED(hr)) {
                TB_REPORT(hr, "a clamp value", "GenerateClampConditionMap");
                return hr;
            }
        IJTopoProxy* proxy = nullptr;
        status = entities && entities[i].object ? pf::QueryAs(entities[i].object, &proxy) : E_POINTER;
        if (FAILED(status)) continue;  // not a topology proxy: nothing to clamp
        std::vector<int> resolved;
        HRESULT hr = pf::AskSelectionEntities(proxy, resolved);
        // Released before the result is tested, so the failure path holds no reference either.
        proxy->Release();
        if (FAILED(hr)) {
            TB_REPORT(hr, "the clamp entity's vertices", "GenerateClampConditionMap");
            return hr;
        }
        for (int v : resolved) {
            LoftClampPoint p;
            if (int err = pf::AskPointOfEntity(v, &p.point)) {
                TB_KERNEL_REPORT(err, "the clamp vertex's position", "GenerateClampConditionMap");
                return E_FAIL;
            }
            // The position is stored instead of the tag, so a vertex of another body at the same
            // place can be matched later. If one selection resolves to several vertices, each gets
            // the same value.
            p.value = value;
            map->push_back(p);
        }
    }
    return status;
}

void LoftClampMapLastValue(double* value, const LoftClampMap* map) {
    // A null or empty map leaves the value alone, so a caller can preset its default.
    if (value && map && !map->empty()) *value = map->back().value;
}

void LoftClampMapValueAtVertex(int vertex, double* value, const LoftClampMap* map) {
    if (!value || !map || map->empty()) return;
    tagGPosition at{};
    // If the position cannot be read the preset value stays, just as when no point of the map is
    // near.
    if (pf::VertexPosition(vertex, &at)) return;
    // Points are tried in the order they were added, so the first of two at the same place
    // decides.
    for (const LoftClampPoint& p : *map)
        if (Distance(p.point, at) < kClampPointTolerance) {
            *value = p.value;
            return;
        }
}

int FindGuideThroughVertices(int guideCount, const int* guideWires, TAG_LIST* vertices, int* index) {
    *index = -1;
    // Without vertices there is nothing to fail, and the first guide is returned.
    const int n = vertices ? vertices->Count() : 0;
    for (int g = 0; g < guideCount; ++g) {
        bool all = true;
        for (int k = 0; k < n && all; ++k) {
            double distance = 0.0;
            const int err = pf::TopolRange(guideWires[g], (*vertices)[k], &distance);
            // A kernel error only rules this guide out. The function returns 0 either way, so an
            // index of -1 is the sign that no guide fits.
            all = err == 0 && distance < kGuideThroughTolerance;
        }
        if (all) {
            *index = g;
            return 0;
        }
    }
    return 0;
}

// The option record receives pointers into this object's vectors. The object must therefore
// outlive the record's use, and its vectors must not grow after this call. With no clamps the
// options stay as they are.
void LoftGuideClamps::Store(GM_BODY_make_lofted_body_o_t* options) {
    if (records.empty()) return;
    for (size_t r = 0; r < records.size(); ++r) {
        records[r].n_entries = int(faces[r].size());
        records[r].faces = faces[r].data();
        records[r].edges = edges[r].data();
        records[r].magnitudes = magnitudes[r].data();
    }
    options->n_clamps = int(records.size());
    options->clamps = records.data();
    options->clamp_guides = guideIndex.data();
}

// Works in three steps: make a wire for every guide, pick the guides that carry an end's tangency
// and rebuild them together with their source edges, and tag the edges of all guides if any clamp
// was recorded.
int GenerateGuideClampInformation(bool endMapsUsed, int guideCount, int* guideWires, const LoftGuideInput* guides,
                                  TAG_LIST* startVertices, TAG_LIST* endVertices, int startCode, int endCode,
                                  double startMagnitude, double endMagnitude, IUnknown* domain, int featureId,
                                  LoftGuideClamps* clamps) {
    constexpr char kName[] = "GenerateGuideClampInformation";
    for (int g = 0; g < guideCount; ++g) {
        // Cleared first, so that an unknown kind or a failed profile query shows up as a missing
        // wire in the check below.
        guideWires[g] = 0;
        if (guides[g].kind == kKindProfile) {
            IJProfile* profile = nullptr;
            if (SUCCEEDED(pf::QueryAs(guides[g].profile, &profile))) {
                bool point = false;
                guideWires[g] = JMCreateUnattributedWireBodyFromProfile(profile, true, &point);
                profile->Release();
            }
        } else if (guides[g].kind == kKindEdgeSet) {
            // The guide input is const and the call takes a list it could change, so it gets a
            // copy.
            TAG_LIST copy;
            for (int k = 0; k < guides[g].edges.Count(); ++k) copy.Add(guides[g].edges[k]);
            if (FAILED(QXMakeWireFromEdges(&copy, domain, featureId, &guideWires[g], false, false, false, nullptr,
                                           nullptr, false, false)))
                return kOwnFailure;
        }
        if (!guideWires[g]) {
            TB_KERNEL_REPORT(kNoGuideWire, "a guide gave no wire", kName);
            return kNoGuideWire;
        }
    }
    // the guides that carry an end's tangency: an edge guide through the
    // end's vertex map under condition 50 or 171
    struct Kept {
        int guide;
        int code;
        double magnitude;
    };
    std::vector<Kept> kept;
    if (endMapsUsed) {
        const struct {
            TAG_LIST* vertices;
            int code;
            double magnitude;
        } ends[2] = {{startVertices, startCode, startMagnitude}, {endVertices, endCode, endMagnitude}};
        for (const auto& end : ends) {
            if (end.code != kConditionDerivatives && end.code != kConditionTangentFaces &&
                end.code != kConditionTangentFacesAlternate)
                continue;
            int index = -1;
            if (int err = FindGuideThroughVertices(guideCount, guideWires, end.vertices, &index)) return err;
            // No guide passes through all vertices of this end, so the end adds no clamp.
            if (index < 0) continue;
            if (guides[index].kind == kKindEdgeSet && end.code != kConditionDerivatives)
                kept.push_back(Kept{index, end.code, end.magnitude});
        }
    }
    for (const Kept& k : kept) {
        // the guide's wire again from its edges, with the source of every
        // wire edge
        TAG_LIST copy;
        for (int e = 0; e < guides[k.guide].edges.Count(); ++e) copy.Add(guides[k.guide].edges[e]);
        int wire = 0;
        int* sources = nullptr;
        int* made = nullptr;
        if (FAILED(QXMakeWireFromEdges(&copy, domain, featureId, &wire, false, false, false, &sources, &made, false,
                                       false)))
            return kOwnFailure;
        // The clamp must name edges of the wire that stays in use, so the first wire gives way to
        // the one whose source edges are known.
        pf::DeleteEntities({guideWires[k.guide]});
        guideWires[k.guide] = wire;
        GM_BODY_loft_guide_clamp_t record{};
        record.clamp = k.code == kConditionTangentFacesAlternate ? GM_LOFT_clamp_alternative : GM_LOFT_clamp_default;
        record.derivative = GM_LOFT_derivative_faces;
        std::vector<int> faces, edges;
        std::vector<double> magnitudes;
        for (int e = 0; e < copy.Count(); ++e) {
            std::vector<int> bordering;
            // An entry is made only when the source edge borders exactly one face; with two faces
            // the choice would be open, and with none there is nothing to be tangent to. The three
            // arrays grow together, so one index serves them all.
            if (sources && !pf::EdgeAskFaces(sources[e], bordering) && bordering.size() == 1) {
                faces.push_back(bordering[0]);
                edges.push_back(made[e]);
                magnitudes.push_back(k.magnitude);
            }
        }
        delete[] sources;
        delete[] made;
        // These five vectors run in parallel, one element per clamp, and Store relies on that.
        clamps->records.push_back(record);
        clamps->guideIndex.push_back(k.guide);
        clamps->faces.push_back(std::move(faces));
        clamps->edges.push_back(std::move(edges));
        clamps->magnitudes.push_back(std::move(magnitudes));
    }
    if (clamps->records.empty()) return 0;
    // every guide edge remembers its own tag, so that a clamp edge lost to
    // trimming is found again
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    // Without an attribute definition no edge is tagged, and ReplaceLostClampEdges then changes
    // nothing.
    for (int g = 0; g < guideCount && attdef; ++g) {
        std::vector<int> edges;
        if (int err = pf::AskTopolOfClass(guideWires[g], GM_CLASS_edge, edges)) return err;
        for (int e : edges)
            if (int err = pf::AttribCreateInt(e, attdef, e)) {
                TB_KERNEL_REPORT(err, "the guide edge's tag attribute", kName);
                return err;
            }
    }
    return 0;
}

// The guides must be in the same order as when the clamps were gathered, because guideIndex picks
// the wire to search.
void ReplaceLostClampEdges(LoftGuideClamps* clamps, const int* guideWires) {
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    for (size_t r = 0; r < clamps->edges.size(); ++r)
        for (int& lost : clamps->edges[r]) {
            // An edge that still exists keeps its entry, and only dead tags are looked up.
            if (pf::IsEntity(lost) || !attdef) continue;
            std::vector<int> edges;
            pf::AskTopolOfClass(guideWires[clamps->guideIndex[r]], GM_CLASS_edge, edges);
            for (int e : edges) {
                std::vector<int> attribs, values;
                // If clamp edge 812 is gone and edge 950 of the guide carries the value 812, the
                // entry becomes 950. When no edge carries it, the old entry stays.
                if (!pf::EntityAskAttribs(e, attdef, attribs) && !attribs.empty() &&
                    !pf::AttribAskInts(attribs[0], 0, values) && !values.empty() && values[0] == lost) {
                    // Written in place, so pointers given out by Store stay valid and the face and
                    // magnitude at the same index still belong to it.
                    lost = e;
                    break;
                }
            }
        }
}

// Replaces the separate curves of a guide with one spline shared by all its edges: the edges are
// chained, the chain is converted to a B-spline record, and the kernel curve made from it is
// attached to them.
int ConvertGuideWireGeometriesToSplines(int guideCount, int* guideWires, const GUserText& name) {
    constexpr char kName[] = "ConvertGuideWireGeometriesToSplines";
    for (int g = 0; g < guideCount; ++g) {
        std::vector<int> edges;
        if (int err = pf::AskTopolOfClass(guideWires[g], GM_CLASS_edge, edges)) {
            TB_KERNEL_REPORT(err, "the guide's edges", kName);
            return err;
        }
        // A guide of one edge already lies on a single curve.
        if (edges.size() <= 1) continue;
        GcGeometryHandle chain{nullptr, 0, 0};
        int pieces = 0;
        if (int err = pf::CurveRecordFromEdgeChain(edges, kChainTolerance, &chain, &pieces)) {
            TB_KERNEL_REPORT(err, "SgCurveRecordFromEdgeChain", kName);
            return err;
        }
        SgCurveData* record = nullptr;
        const int st = pf::CurveRecordFromHandle(chain, SG_CURVE_clamped_bspline, &record);
        // The handle has served its purpose once the record is made, and freeing it before the
        // test covers success and failure alike.
        pf::FreeGeometryRecord(&chain);
        // All edges are to share one curve, so a chain that falls into several pieces is refused.
        if (st || pieces != 1) {
            pf::FreeCurveData(record);
            TB_KERNEL_REPORT(GM_ERR_general, "the guide is no single chain", kName);
            return GM_ERR_general;
        }
        int curve = 0;
        int err = pf::MakeKernelCurve(*record, SG_CURVE_clamped_bspline, &curve);
        // Freed right after the kernel curve is made, ahead of the error test, so no path keeps
        // the record.
        pf::FreeCurveData(record);
        if (err) {
            TB_KERNEL_REPORT(err, "SgMakeKernelCurve", kName);
            return err;
        }
        // the chain runs the way its first edge does
        char label[64];
        // The guide's index keeps the labels apart: for the name Loft1 and guide 2 the label is
        // Loft1_attach_Curves_2.
        std::snprintf(label, sizeof label, "_attach_Curves_%d", g);
        pf::KernelCallLabel call((std::string(name.c_str() ? name.c_str() : "") + label).c_str());
        // The steps depend on each other: the edges need one common sense, and their old geometry
        // must come off before the new curve goes on. The first error stops the sequence.
        if (!(err = pf::EdgePropagateOrientation(edges[0])) && !(err = pf::TopolDetachGeoms(edges)))
            err = pf::CurvesToBCurves(edges, curve);
        if (err) {
            // The curve was made for this guide alone, so it is deleted here to leave no stray
            // entity behind.
            pf::DeleteEntities({curve});
            TB_KERNEL_REPORT(err, "the guide's spline", kName);
            return err;
        }
    }
    return 0;
}
