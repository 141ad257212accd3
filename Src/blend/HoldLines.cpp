// Tangent-hold lines of blends: hold edges sorted by the side (left or
// right faces) they lie on, imprinted on that side's faces or else on the
// owning bodies, with the new edges and the faces next to them handed back.

#include "blend/HoldLines.h"

#include "frame/Platform.h"
#include "loft/BCurveOps.h"

#include <vector>

namespace {

constexpr const char* kFile = "Advblend";
// This one value is both the distance within which a sampled point counts as lying on a face or
// body and the tolerance of the imprints made here. Changing it therefore changes which side an
// edge is sorted to as well as how it is imprinted.
constexpr double kTolerance = 1e-5;

// Hands err back unchanged, so a call can be reported and returned in one statement; 0 reports
// nothing.
int report(int err, const char* fn, int line) {
    if (err) pf::ReportKernelError(err, nullptr, kFile, line, fn);
    return err;
}

GM_imprint_normal_o_t imprintOptions() { return GM_imprint_normal_o_t{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}}; }

// A failed query gives 0, which no caller takes for an edge, so the entity is treated as a
// non-edge and the work goes on.
int classOf(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) == GM_ERR_OK ? cls : 0;
}

// Curves and intervals of edges (edges without a curve are passed over).
int curvesOf(const std::vector<int>& edges, std::vector<int>& curves, std::vector<GM_interval_t>& intervals,
             const char* fn) {
    for (int e : edges) {
        int curve = 0;
        GM_interval_t iv{};
        if (int err = pf::EdgeAskGeometry(e, &curve, &iv, nullptr)) return report(err, fn, __LINE__);
        // The skip comes before both pushes so that the two vectors stay in step: intervals[i]
        // belongs to curves[i], and the imprint calls take them as pairs.
        if (!curve) continue;
        curves.push_back(curve);
        intervals.push_back(iv);
    }
    return 0;
}

// Flattens the imprint result into out and drops whatever is not an edge. With faces given, the
// faces the kernel finds for each new edge are collected too; null leaves them out.
void appendEdges(const std::vector<std::vector<int>>& made, TAG_LIST* out, TAG_LIST* faces) {
    for (const std::vector<int>& entities : made)
        for (int e : entities) {
            if (classOf(e) != GM_CLASS_edge) continue;
            out->Add(e);
            if (!faces) continue;
            std::vector<int> around;
            pf::AskTopolOfClass(e, GM_CLASS_face, around);
            for (int f : around) faces->Add(f);
        }
}

}  // namespace

// Counts the samples that lie within the tolerance. Three hits are enough, so an edge that only
// runs along the topology for a short stretch still counts, while one that meets it at one or two
// samples, as at an end point, does not.
int QXDoesEdgeLieOnGivenTopology(int edge, int topology, bool* lies) {
    static const char* const kFn = "QXDoesEdgeLieOnGivenTopology";
    // Cleared before the first kernel call, so an error return leaves false and not the caller's
    // old value.
    if (lies) *lies = false;
    int curve = 0;
    GM_interval_t iv{};
    if (int err = pf::EdgeAskGeometry(edge, &curve, &iv, nullptr)) return report(err, kFn, __LINE__);
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    ro.have_tolerance = 1;
    ro.tolerance = kTolerance;
    ro.bound_1 = GM_RANGE_bound_none;
    int hits = 0;
    // 24 steps give 25 samples with both ends included. For an interval from 0 to 12 the
    // parameters are 0, 0.5, 1 and so on up to 12.
    for (int i = 0; i <= 24; ++i) {
        const double t = iv.value[0] + (iv.value[1] - iv.value[0]) * i / 24.0;
        tagGPosition p{};
        if (int err = pf::CurveEval(curve, t, &p)) return report(err, kFn, __LINE__);
        int result = 0;
        GM_range_t range{};
        if (int err = pf::TopolRangeVector(topology, p, ro, &result, &range)) return report(err, kFn, __LINE__);
        if (result == GM_RESULT_range_found && range.distance <= kTolerance) ++hits;
    }
    if (lies) *lies = hits > 2;
    return 0;
}

// Appends to newEdges without clearing it; JMGetTHLEntitiesEx relies on this when it adds the
// edges of two bodies to those already made on the faces. Null entries of edges are dropped, and a
// missing list gives 3.
int JMImprintEdgesOnBody(int body, TAG_LIST* edges, TAG_LIST* newEdges, double tolerance) {
    static const char* const kFn = "JMImprintEdgesOnBody";
    if (!edges || !newEdges) return 3;
    std::vector<int> list, curves;
    std::vector<GM_interval_t> intervals;
    for (int k = 0; k < edges->Count(); ++k)
        if ((*edges)[k]) list.push_back((*edges)[k]);
    if (int err = curvesOf(list, curves, intervals, kFn)) return err;
    std::vector<std::vector<int>> made;
    if (int err = pf::BodyImprintCurvesAlongNormals(body, curves, intervals, tolerance, imprintOptions(), made))
        return err;
    appendEdges(made, newEdges, nullptr);
    return 0;
}

// Uses holdEdges as a work list: entries that are not edges and edges placed on a side are
// removed, and what is left goes to the bodies. The caller's list is changed even when a later
// step fails. The face arrays and counts are both input and output.
int JMGetTHLEntitiesEx(int* nLeft, int* leftFaces, int* nRight, int* rightFaces, TAG_LIST* holdEdges,
                       TAG_LIST* newEdges, int* imprinted, char* bothSides) {
    static const char* const kFn = "JMGetTHLEntitiesEx";
    if (bothSides) *bothSides = 0;
    if (newEdges) newEdges->Destroy();
    if (imprinted) *imprinted = 0;
    if (!nLeft || !nRight || !leftFaces || !rightFaces || *nLeft < 1 || *nRight < 1 || !holdEdges || !newEdges)
        return report(3, kFn, __LINE__);
    // The first face of a side stands for the whole side when its body is looked up.
    const int BL = pf::GetOwningBody(leftFaces[0]), BR = pf::GetOwningBody(rightFaces[0]);

    // Sort the hold edges by the side they lie on.
    std::vector<int> left, right;
    bool restart = true;
    // Remove changes the list being walked, so each removal ends the scan and starts it again at
    // index 0. The loop ends with the first pass that removes nothing, and by then the list holds
    // just null entries and edges found on neither side.
    while (restart) {
        restart = false;
        for (int k = 0; k < holdEdges->Count() && !restart; ++k) {
            const int e = (*holdEdges)[k];
            if (!e) continue;
            if (classOf(e) != GM_CLASS_edge) {
                holdEdges->Remove(e);
                restart = true;
                break;
            }
            // Left is tried before right and the first hit removes the edge, so an edge lying on
            // faces of both sides is imprinted on the left only.
            for (int side = 0; side < 2 && !restart; ++side) {
                const int n = side == 0 ? *nLeft : *nRight;
                const int* faces = side == 0 ? leftFaces : rightFaces;
                for (int f = 0; f < n; ++f) {
                    bool lies = false;
                    if (int err = QXDoesEdgeLieOnGivenTopology(e, faces[f], &lies)) return err;
                    if (!lies) continue;
                    (side == 0 ? left : right).push_back(e);
                    holdEdges->Remove(e);
                    restart = true;
                    break;
                }
            }
        }
    }
    // Tells of the sorting onto faces alone; edges imprinted on the bodies further down do not
    // count.
    if (bothSides) *bothSides = !left.empty() && !right.empty() ? 1 : 0;

    // Filled by the face imprints only. The body imprints hand back edges but no faces, so they
    // never change the face arrays.
    TAG_LIST newFaces[2];
    for (int side = 0; side < 2; ++side) {
        const std::vector<int>& edges = side == 0 ? left : right;
        if (edges.empty()) continue;
        std::vector<int> curves;
        std::vector<GM_interval_t> intervals;
        if (int err = curvesOf(edges, curves, intervals, kFn)) return err;
        const int n = side == 0 ? *nLeft : *nRight;
        const int* faces = side == 0 ? leftFaces : rightFaces;
        std::vector<std::vector<int>> made;
        if (int err = pf::FacesImprintCurvesAlongNormals(std::vector<int>(faces, faces + n), curves, intervals,
                                                         kTolerance, imprintOptions(), made))
            return report(err, kFn, __LINE__);
        appendEdges(made, newEdges, &newFaces[side]);
    }

    // The rest on the owning bodies.
    if (!holdEdges->IsEmpty()) {
        TAG_LIST onLeft, onRight;
        for (int k = 0; k < holdEdges->Count(); ++k) {
            const int e = (*holdEdges)[k];
            if (!e) continue;
            // With one body for both sides all remaining edges go into one list untested, so they
            // are imprinted once. With two bodies the left one is tested first, and an edge on
            // neither is left out.
            if (BL == BR) {
                onLeft.Add(e);
                continue;
            }
            bool lies = false;
            if (int err = QXDoesEdgeLieOnGivenTopology(e, BL, &lies)) return err;
            if (lies) {
                onLeft.Add(e);
                continue;
            }
            if (int err = QXDoesEdgeLieOnGivenTopology(e, BR, &lies)) return err;
            if (lies) onRight.Add(e);
        }
        if (!onLeft.IsEmpty())
            if (int err = JMImprintEdgesOnBody(BL, &onLeft, newEdges, kTolerance)) return report(err, kFn, __LINE__);
        if (!onRight.IsEmpty())
            if (int err = JMImprintEdgesOnBody(BR, &onRight, newEdges, kTolerance)) return report(err, kFn, __LINE__);
    }

    if (!newEdges->IsEmpty()) {
        if (imprinted) *imprinted = 1;
        // Both sides are checked before either array is written, so this return leaves the faces
        // and counts as they came in, though imprinted is already 1. Ten faces pass, eleven do
        // not.
        if (newFaces[0].ValidCount() > 10 || newFaces[1].ValidCount() > 10) return report(3, kFn, __LINE__);
        for (int side = 0; side < 2; ++side) {
            // A side without new faces keeps the faces the caller passed.
            if (newFaces[side].IsEmpty()) continue;
            int* count = side == 0 ? nLeft : nRight;
            int* faces = side == 0 ? leftFaces : rightFaces;
            *count = 0;
            for (int k = 0; k < newFaces[side].Count(); ++k)
                if (newFaces[side][k]) faces[(*count)++] = newFaces[side][k];
        }
    }
    return 0;
}

// Fills newEdges with the body's own hold edges and with those made from edges of other bodies.
// Only the second kind sets imprinted, so the list can hold edges while imprinted is 0.
int l_ImprintHoldEdgesOnBody(int body, TAG_LIST* holdEdges, TAG_LIST* newEdges, int* imprinted) {
    static const char* const kFn = "l_ImprintHoldEdgesOnBody";
    if (!holdEdges || !newEdges || !imprinted) return 3;
    newEdges->Destroy();
    *imprinted = 0;
    for (int k = 0; k < holdEdges->Count(); ++k) {
        const int e = (*holdEdges)[k];
        if (!e || classOf(e) != GM_CLASS_edge) continue;
        int owner = 0;
        if (int err = pf::EdgeAskBody(e, &owner)) return report(err, kFn, __LINE__);
        if (owner == body) {
            newEdges->Add(e);
            continue;
        }
        // An edge of another body: a B-curve copy of it is imprinted along
        // the body's normals; an imprint that fails is passed over.
        int curve = 0;
        unsigned char exact = 0;
        if (int err = loft::JMMakeEdgeBCurve(e, false, &curve, &exact, false)) return report(err, kFn, __LINE__);
        // A missing curve copy stops the whole call, unlike a failed imprint, which only loses
        // that one edge.
        if (!curve) return report(3, kFn, __LINE__);
        std::vector<int> made;
        if (pf::BodyImprintCurvesNormal(body, {curve}, kTolerance, made) != GM_ERR_OK || made.empty()) continue;
        for (int m : made) newEdges->Add(m);
        *imprinted = 1;
    }
    return 0;
}
