// The sense of a projected curve's result edges kept between recomputes:
// each result edge runs with or against the edge the projection made, as
// the feature's store says, whichever way the kernel hands the copies out.
#include <gmkernel/gm.h>

#include <algorithm>
#include <vector>

#include "curve/CurveProjection.h"
#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformUtilities.h"

namespace curve {
namespace {

constexpr const char* kOrientFunction = "QXOrientPC";
// Tangents whose dot product is below this run against each other.
constexpr double kSenseThreshold = 1e-8;
// Passed as the tolerance of the nearest-entity query in JMRecordProjectionOrientation;
// kSenseThreshold has the same value but bounds a dot product, not a distance.
constexpr double kNearestTolerance = 1e-8;
constexpr int kRangeReportTopology = 22820;
constexpr int kOrientRangeBoundNone = 18260;

// The group an edge's orientation travels in: its shell, or for a wire
// without shells its body.
int OrientationGroup(int edge) {
    // Only the first shell is taken. A return of 0 means that neither a shell nor a body was
    // found, which QXOrientPC treats as failure.
    std::vector<int> shells;
    if (pf::AskTopolOfClass(edge, GM_CLASS_shell, shells) == 0 && !shells.empty()) return shells.front();
    int body = 0;
    if (pf::EntityAskOwningBody(edge, &body) == 0) return body;
    return 0;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The tangents of two edges at one point (the first edge's middle).
bool TangentsAtMiddle(int edge, int other, double* dot) {
    // Both tangents are taken at this one point, so the second edge is expected to pass through or
    // near it. *dot is written only when everything succeeded.
    double mid[3];
    if (pf::EdgeMidPoint(edge, mid) != 0) return false;
    double t1[3], t2[3];
    if (JMEdgeTangent(edge, mid, t1) != 0 || JMEdgeTangent(other, mid, t2) != 0) return false;
    *dot = Dot(t1, t2);
    return true;
}

}  // namespace

// Turns whole groups, not single edges: the first result edge whose record has a store entry
// decides for its group. An empty store, as before anything was recorded, leaves the kernel's
// directions as they are.
HRESULT JMApplyProjectionOrientation(ProjectionEdgeRecords& records, const ProjectionOrientationStore& store) {
    if (store.count == 0) return S_OK;
    std::vector<int> handled;
    for (ProjectionEdgeRecord& r : records) {
        int id = 0;
        bool isToken = false;
        if (!ProjectionEntityId(r.sourceEdge, &id, &isToken)) return E_FAIL;
        const PersistentIntPair* entry = nullptr;
        for (int i = 0; i < store.count && !entry; ++i)
            if (store.data[i].first == id) entry = &store.data[i];
        // Skipping here leaves the group unhandled, so a later record that does have an entry can
        // still decide its direction.
        if (!entry) continue;
        const bool against = (entry->second & kProjectionReversed) != 0;
        for (size_t k = 0; k < r.projected.size() && k < r.result.size(); ++k) {
            const int result = r.result[k];
            if (!result) continue;
            const int group = OrientationGroup(result);
            // A reversal is propagated from the edge, so testing a second edge of the same group
            // could turn it again.
            if (std::find(handled.begin(), handled.end(), group) != handled.end()) continue;
            handled.push_back(group);
            double d = 0;
            if (!TangentsAtMiddle(r.projected[k], result, &d)) return E_FAIL;
            // For example, d = -1 without the reversed flag, or d = 1 with it, turns the edge; d =
            // -1 with the flag already agrees and nothing happens. The reversal must come before
            // the propagation, which starts from the edge's new direction.
            if ((d < kSenseThreshold && !against) || (d > kSenseThreshold && against)) {
                if (pf::EdgeReverse(result) != 0 || pf::EdgePropagateOrientation(result) != 0) return E_FAIL;
            }
        }
    }
    return S_OK;
}

// Rewrites the store from the directions the body has now, one entry per record in record order.
// The old entries are dropped first, so they must already have been applied.
HRESULT JMRecordProjectionOrientation(ProjectionEdgeRecords& records, ProjectionOrientationStore& store, int body) {
    store.count = 0;
    for (ProjectionEdgeRecord& r : records) {
        int id = 0;
        bool isToken = false;
        if (!ProjectionEntityId(r.sourceEdge, &id, &isToken) || r.projected.empty()) return E_FAIL;
        int flags = isToken ? kProjectionIdIsToken : kProjectionIdIsNameId;
        // The first projected edge stands for the whole record, even when the source edge was
        // projected into several pieces.
        const int projected = r.projected.front();
        double mid[3], t1[3];
        if (pf::EdgeMidPoint(projected, mid) != 0 || JMEdgeTangent(projected, mid, t1) != 0) return E_FAIL;
        GM_range_local_o_t options{};
        options.o_t_version = 2;
        options.have_tolerance = 1;
        options.tolerance = kNearestTolerance;
        options.report = kRangeReportTopology;
        options.bound = kOrientRangeBoundNone;
        std::vector<GM_range_t> ranges;
        // Asks the body which entity lies nearest the projected edge's middle, so the comparison
        // is made with the result edge found there.
        if (pf::TopolRangeLocalVector(body, {mid[0], mid[1], mid[2]}, options, ranges) != 0 || ranges.empty())
            return E_FAIL;
        int edge = ranges.front().end[0].topology;
        // The nearest entity may be something other than an edge, such as a vertex; then the
        // record's first result edge is used instead.
        if (!edge || !pf::IsOfClass(edge, GM_CLASS_edge)) edge = r.result.empty() ? 0 : r.result.front();
        double t2[3];
        if (!edge || JMEdgeTangent(edge, mid, t2) != 0) return E_FAIL;
        // Tangents of (1,0,0) and (-1,0,0) give -1, so a token's flags become (1 << 29) | 1. A dot
        // product of exactly 0 also counts as reversed.
        if (Dot(t1, t2) < kSenseThreshold) flags |= kProjectionReversed;
        r.id = id;
        r.flags = flags;
        if (!store.Append({id, flags})) return E_FAIL;
    }
    return S_OK;
}

// Runs in three steps: each group is given one consistent direction, the stored directions are
// applied, and the outcome is recorded for the next recompute.
HRESULT QXOrientPC(ProjectionEdgeRecords& records, IUnknown* feature, int body) {
    std::vector<int> groups;
    for (const ProjectionEdgeRecord& r : records)
        for (int edge : r.result) {
            const int group = edge ? OrientationGroup(edge) : 0;
            // A zero result edge fails here, before JMApplyProjectionOrientation, which would
            // merely skip it.
            if (!group) return E_FAIL;
            if (std::find(groups.begin(), groups.end(), group) != groups.end()) continue;
            groups.push_back(group);
            // The first edge seen sets the direction of its group. Without this, the single edge
            // tested later could not speak for the others.
            if (pf::EdgePropagateOrientation(edge) != 0) return E_FAIL;
        }
    ComPtr<IJResultBody> result;
    if (!feature || FAILED(feature->QueryInterface(IJResultBody::iid, result.AsOut())) || !result)
        return TB_REPORT(E_FAIL, "the feature has no result interface", kOrientFunction);
    PersistentPairList* store = nullptr;
    if (FAILED(result->GetPersistentPairs(&store)) || !store)
        return TB_REPORT(E_FAIL, "the feature keeps no orientation store", kOrientFunction);
    // Must precede the recording, which empties this same store.
    if (HRESULT hr = JMApplyProjectionOrientation(records, *store); FAILED(hr))
        return TB_REPORT(hr, "the stored orientation could not be applied", kOrientFunction);
    if (HRESULT hr = JMRecordProjectionOrientation(records, *store, body); FAILED(hr))
        return TB_REPORT(hr, "the orientation could not be recorded", kOrientFunction);
    return S_OK;
}

}  // namespace curve
