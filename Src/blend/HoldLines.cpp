// Tangent-hold lines of blends: hold edges sorted by the side (left or
// right faces) they lie on, imprinted on that side's faces or else on the
// owning bodies, with the new edges and the faces next to them handed back.

#include "blend/HoldLines.h"

#include "frame/FrameReport.h"

#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

#include <vector>

namespace {

constexpr const char* kFile = "Advblend";
constexpr double kTolerance = 1e-5;

int report(int err, const char* fn, int line) {
    if (err) GMerr(err, nullptr, kFile, line, fn);
    return err;
}

GM_imprint_normal_o_t imprintOptions() { return GM_imprint_normal_o_t{4, {22780, 23330, 23430}}; }

int classOf(int entity) {
    int cls = 0;
    return GM_ENTITY_ask_class(entity, &cls) == GM_ERR_OK ? cls : 0;
}

// Curves and intervals of edges (edges without a curve are passed over).
int curvesOf(const std::vector<int>& edges, std::vector<int>& curves, std::vector<GM_interval_t>& intervals,
             const char* fn) {
    for (int e : edges) {
        GM_tag_t curve = 0;
        GM_interval_t iv{};
        if (int err = GM_EDGE_ask_geometry(e, 1, &curve, nullptr, nullptr, &iv, nullptr)) return report(err, fn, __LINE__);
        if (!curve) continue;
        curves.push_back(curve);
        intervals.push_back(iv);
    }
    return 0;
}

void appendEdges(int n, GM_imprint_normal_r_t* results, TAG_LIST* out, TAG_LIST* faces) {
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < results[i].n_entities; ++k) {
            const int e = results[i].entities[k];
            if (classOf(e) != GM_CLASS_edge) continue;
            out->Add(e);
            if (faces) FuAskTopolOfClass(e, GM_CLASS_face, faces);
        }
}

}  // namespace

int QXDoesEdgeLieOnGivenTopology(int edge, int topology, bool* lies) {
    static const char* const kFn = "QXDoesEdgeLieOnGivenTopology";
    if (lies) *lies = false;
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    if (int err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &iv, nullptr)) return report(err, kFn, __LINE__);
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    ro.have_tolerance = 1;
    ro.tolerance = kTolerance;
    ro.bound_1 = GM_RANGE_bound_none;
    int hits = 0;
    for (int i = 0; i <= 24; ++i) {
        const double t = iv.value[0] + (iv.value[1] - iv.value[0]) * i / 24.0;
        GM_vector_t p{};
        if (int err = GM_CURVE_eval(curve, t, 0, &p)) return report(err, kFn, __LINE__);
        int result = 0;
        GM_range_t range{};
        if (int err = GM_TOPOL_range_vector(topology, p, &ro, &result, &range)) return report(err, kFn, __LINE__);
        if (result == GM_RESULT_range_found && range.distance <= kTolerance) ++hits;
    }
    if (lies) *lies = hits > 2;
    return 0;
}

int JMImprintEdgesOnBody(int body, TAG_LIST* edges, TAG_LIST* newEdges, double tolerance) {
    static const char* const kFn = "JMImprintEdgesOnBody";
    if (!edges || !newEdges) return 3;
    std::vector<int> list, curves;
    std::vector<GM_interval_t> intervals;
    for (int k = 0; k < edges->Count(); ++k)
        if ((*edges)[k]) list.push_back((*edges)[k]);
    if (int err = curvesOf(list, curves, intervals, kFn)) return err;
    GM_imprint_normal_r_t* results = nullptr;
    const GM_imprint_normal_o_t o = imprintOptions();
    const int err = GM_BODY_imprint_cus_normal(body, static_cast<int>(curves.size()), curves.data(), intervals.data(),
                                               tolerance, &o, &results);
    if (err) return err;
    appendEdges(static_cast<int>(curves.size()), results, newEdges, nullptr);
    GM_imprint_normal_r_f(static_cast<int>(curves.size()), results);
    return 0;
}

int JMGetTHLEntitiesEx(int* nLeft, int* leftFaces, int* nRight, int* rightFaces, TAG_LIST* holdEdges,
                       TAG_LIST* newEdges, int* imprinted, char* bothSides) {
    static const char* const kFn = "JMGetTHLEntitiesEx";
    if (bothSides) *bothSides = 0;
    if (newEdges) newEdges->Destroy();
    if (imprinted) *imprinted = 0;
    if (!nLeft || !nRight || !leftFaces || !rightFaces || *nLeft < 1 || *nRight < 1 || !holdEdges || !newEdges)
        return report(3, kFn, __LINE__);
    const int BL = NmGetOwningBody(leftFaces[0]), BR = NmGetOwningBody(rightFaces[0]);

    // Sort the hold edges by the side they lie on.
    std::vector<int> left, right;
    bool restart = true;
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
    if (bothSides) *bothSides = !left.empty() && !right.empty() ? 1 : 0;

    TAG_LIST newFaces[2];
    for (int side = 0; side < 2; ++side) {
        const std::vector<int>& edges = side == 0 ? left : right;
        if (edges.empty()) continue;
        std::vector<int> curves;
        std::vector<GM_interval_t> intervals;
        if (int err = curvesOf(edges, curves, intervals, kFn)) return err;
        const GM_imprint_normal_o_t o = imprintOptions();
        GM_imprint_normal_r_t* results = nullptr;
        const int n = side == 0 ? *nLeft : *nRight;
        const int* faces = side == 0 ? leftFaces : rightFaces;
        if (int err = FuFaceImprintCurves(n, faces, static_cast<int>(curves.size()), curves.data(), intervals.data(),
                                          kTolerance, &o, &results))
            return report(err, kFn, __LINE__);
        appendEdges(static_cast<int>(curves.size()), results, newEdges, &newFaces[side]);
        GM_imprint_normal_r_f(static_cast<int>(curves.size()), results);
    }

    // The rest on the owning bodies.
    if (!holdEdges->IsEmpty()) {
        TAG_LIST onLeft, onRight;
        for (int k = 0; k < holdEdges->Count(); ++k) {
            const int e = (*holdEdges)[k];
            if (!e) continue;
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
        if (newFaces[0].ValidCount() > 10 || newFaces[1].ValidCount() > 10) return report(3, kFn, __LINE__);
        for (int side = 0; side < 2; ++side) {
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

int l_ImprintHoldEdgesOnBody(int body, TAG_LIST* holdEdges, TAG_LIST* newEdges, int* imprinted) {
    static const char* const kFn = "l_ImprintHoldEdgesOnBody";
    if (!holdEdges || !newEdges || !imprinted) return 3;
    newEdges->Destroy();
    *imprinted = 0;
    for (int k = 0; k < holdEdges->Count(); ++k) {
        const int e = (*holdEdges)[k];
        if (!e || classOf(e) != GM_CLASS_edge) continue;
        GM_tag_t owner = 0;
        if (int err = GM_EDGE_ask_body(e, &owner)) return report(err, kFn, __LINE__);
        if (owner == body) {
            newEdges->Add(e);
            continue;
        }
        // An edge of another body is copied into a curve of its own first;
        // that copy comes with the loft machinery, which this build lacks.
        return report(3, kFn, __LINE__);
    }
    return 0;
}
