// Curves where tool faces, or a plane, cut the target faces: one curve per
// tool face (or plane) and target face, oriented by the split-face curves'
// rule (tangent x target normal along the tool normal), and the free ends of
// the open chains they make marked for extension.
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <set>

#include "frame/Platform.h"
#include "surface/SplitFaceUtils.h"

namespace {

constexpr const char* kNtfCurvesSource = "Ntfutil";
// Room for intersection curves: this many per target face.
constexpr int kNtfCurvesPerTarget = 5;
// End flags of a curve; 0 means unmarked. They are plain codes, not bits (2 and 3 combine to 1),
// so marking a second end has to look at the flag already set.
constexpr int kNtfEndBoth = 1;
constexpr int kNtfEndStart = 2;
constexpr int kNtfEndEnd = 3;

double NtfCurveGap(const tagGPosition& a, const tagGPosition& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

surface::SplitSurfaceRecord NtfSurfaceRecord(const NtfPlaneRecord& plane) {
    surface::SplitSurfaceRecord r{};
    r.origin[0] = plane.origin.x;
    r.origin[1] = plane.origin.y;
    r.origin[2] = plane.origin.z;
    r.normal[0] = plane.normal.x;
    r.normal[1] = plane.normal.y;
    r.normal[2] = plane.normal.z;
    r.xDirection[0] = plane.xDirection.x;
    r.xDirection[1] = plane.xDirection.y;
    r.xDirection[2] = plane.xDirection.z;
    return r;
}

HRESULT NtfCurvesFailure(HRESULT hr, const char* message, const char* function) {
    pf::ReportError(hr, message, kNtfCurvesSource, __LINE__, function);
    return hr;
}

// The tangent of a record at the middle of its range.
int NtfRecordMiddle(const GcGeometryHandle& record, tagGPosition* point, tagGVector* tangent) {
    // Despite its name, the call yields the parameter at half the range; the point and tangent
    // come from evaluating there.
    double t = 0.0;
    if (int status = pf::RecordPointAtFraction(record, 0.5, &t)) return status;
    return pf::RecordEvaluate(record, t, point, tangent);
}

// Orients one chain: its first member, turned to run the chain's way, is
// oriented against the faces (JMAdjustCurveDirection), and every member is
// turned to run the way that gives. *reversed tells whether the chain now
// runs against its own order.
HRESULT NtfOrientChain(const GcChainRecord& chain, TAG_LIST* toolFaces, const surface::SplitSurfaceRecord* surface,
                       TAG_LIST* targets, std::vector<NtfFaceCurve>& curves, bool* reversed) {
    *reversed = false;
    const auto* data = static_cast<const GcChainData*>(chain.chain.record);
    if (!data || data->count < 1) return E_FAIL;
    const GcChainMember& first = data->members[0];
    GcGeometryHandle probe{nullptr, 0, 0};
    // The direction test may turn the record it is given, so it works on a copy. The owner below
    // frees that copy on every return.
    if (pf::CopyRecord(curves[static_cast<size_t>(first.index)].record, &probe) != GC_STATUS_OK) return E_FAIL;
    struct ProbeOwner {
        GcGeometryHandle& r;
        ~ProbeOwner() { pf::FreeGeometryRecord(&r); }
    } owner{probe};
    // A member sense of 0 means the record runs against the chain, so the copy is turned first.
    // The test then speaks for the chain as a whole.
    if (!first.sense && pf::ReverseRecord(&probe) != GC_STATUS_OK) return E_FAIL;
    tagGPosition point{};
    tagGVector before{}, after{};
    if (NtfRecordMiddle(probe, &point, &before) != GC_STATUS_OK) return E_FAIL;
    if (HRESULT hr = surface::JMAdjustCurveDirection(toolFaces, surface, targets, &probe); FAILED(hr)) return hr;
    double t = 0.0;
    // Turning a record can change which parameter belongs to a place, so the parameter is looked
    // up again from the point. Both tangents are then taken at the same spot, and a negative dot
    // product means the copy was turned.
    if (pf::RecordParamOfPoint(probe, point, &t) != GC_STATUS_OK ||
        pf::RecordEvaluate(probe, t, nullptr, &after) != GC_STATUS_OK)
        return E_FAIL;
    *reversed = before.x * after.x + before.y * after.y + before.z * after.z < 0.0;
    for (int m = 0; m < data->count; ++m) {
        const GcChainMember& member = data->members[m];
        // A record is left alone if its sense is nonzero and the chain was not turned, or if its
        // sense is 0 and the chain was. The other two cases are turned. The chain's stored senses
        // are not updated, so afterwards they no longer describe the records.
        const bool along = (member.sense != 0) != *reversed;
        if (!along && pf::ReverseRecord(&curves[static_cast<size_t>(member.index)].record) != GC_STATUS_OK)
            return E_FAIL;
    }
    return S_OK;
}

// The entries meeting an open chain's ends: 2 where one starts at its
// start, 3 where one ends at its end (1 for both), two marks at most.
HRESULT NtfMarkChainEnds(const GcChainRecord& chain, bool reversed, std::vector<NtfFaceCurve>& curves) {
    const double fit = McGetFitTolerance();
    tagGPosition a{}, b{};
    if (pf::ChainEndPoints(chain, &a, &b) != GC_STATUS_OK) return E_FAIL;
    // After this a is where the oriented curves begin and b where they end, which matches the
    // turned records compared below.
    if (reversed) std::swap(a, b);
    // A closed chain has no free ends and gets no marks.
    if (NtfCurveGap(a, b) <= fit) return S_OK;
    int marks = 0;
    // The search covers all curves, not just this chain's members, and relies on their records
    // having been turned already.
    for (NtfFaceCurve& c : curves) {
        if (marks >= 2) break;
        tagGPosition start{}, end{};
        if (pf::RecordEndPoints(c.record, &start, &end) != GC_STATUS_OK) return E_FAIL;
        if (NtfCurveGap(start, a) <= fit) {
            // For a chain of one curve, the start match sets 2, then the end match finds 2 and
            // sets 1, using up both marks.
            c.endFlag = c.endFlag == kNtfEndEnd ? kNtfEndBoth : kNtfEndStart;
            ++marks;
        }
        if (marks < 2 && NtfCurveGap(end, b) <= fit) {
            c.endFlag = c.endFlag == kNtfEndStart ? kNtfEndBoth : kNtfEndEnd;
            ++marks;
        }
    }
    return S_OK;
}

}  // namespace

void NtfFreeFaceCurves(std::vector<NtfFaceCurve>& curves) {
    for (NtfFaceCurve& c : curves) pf::FreeGeometryRecord(&c.record);
    curves.clear();
}

// Intersects each source with each target, chains the curves, orients them and, on request, marks
// free ends. On success the caller owns the curves and any chains handed out, and frees them with
// NtfFreeFaceCurves and pf::FreeChains. On failure the curve list is empty and chainsOut is
// untouched.
HRESULT NtfSetFaceCurves(TAG_LIST* toolFaces, const NtfPlaneRecord* plane, const std::vector<int>& targets,
                         bool markEnds, std::vector<NtfFaceCurve>& curves, std::vector<GcChainRecord>* chainsOut) {
    constexpr const char* kFunction = "JMSetXCurveInfo";
    curves.clear();
    // A valid plane takes precedence: the tool faces are then neither checked nor used.
    const bool withPlane = NtfHasPlane(plane);
    if (targets.empty() || (!withPlane && (!toolFaces || toolFaces->Count() < 1)))
        return NtfCurvesFailure(E_INVALIDARG, "no tool or no target faces", kFunction);
    if (!withPlane)
        for (int i = 0; i < toolFaces->Count(); ++i)
            if (!pf::IsOfClass((*toolFaces)[i], GM_CLASS_face))
                return NtfCurvesFailure(E_INVALIDARG, "curves that are neither edges nor faces", kFunction);
    const surface::SplitSurfaceRecord surface = withPlane ? NtfSurfaceRecord(*plane) : surface::SplitSurfaceRecord{};
    // The limit covers all sources together: three targets allow 15 curves in total, however many
    // tool faces there are.
    const int capacity = kNtfCurvesPerTarget * static_cast<int>(targets.size());
    std::vector<GcGeometryHandle> found(static_cast<size_t>(capacity), GcGeometryHandle{nullptr, 0, 0});
    const int sources = withPlane ? 1 : toolFaces->Count();
    std::set<int> sourcesWithCurves;
    for (int s = 0; s < sources; ++s) {
        const int source = withPlane ? 0 : (*toolFaces)[s];
        for (int target : targets) {
            // Targets are intersected one at a time so that each curve can be recorded with the
            // face it lies on.
            TAG_LIST one;
            one.Add(target);
            // With 15 places and 13 curves stored, the next call may return 2. Once no room is
            // left, a further pair fails the whole operation.
            const int room = capacity - static_cast<int>(curves.size());
            int n = 0;
            if (room <= 0 || FAILED(JMGetToolTargetIntersectCurve(source, withPlane ? &surface : nullptr, &one, room, &n,
                                                                  found.data()))) {
                NtfFreeFaceCurves(curves);
                return NtfCurvesFailure(E_FAIL, "intersection of the tools with the faces", "JMComputeXCurveInfo");
            }
            // The handles move into the curve list, which owns them from here on, so the scratch
            // array can be reused by the next call.
            for (int k = 0; k < n; ++k) curves.push_back(NtfFaceCurve{source, target, found[(size_t)k], 0});
            if (n > 0) sourcesWithCurves.insert(source);
        }
    }
    // No intersection is a success with an empty list. The caller has to tell it from a failure.
    if (curves.empty()) return S_OK;
    // The curves chained, each chain oriented against the faces, and every
    // curve turned to run along its chain.
    std::vector<GcGeometryHandle> records;
    for (const NtfFaceCurve& c : curves) records.push_back(c.record);
    std::vector<GcChainRecord> chains;
    if (pf::ChainRecords(records, McGetFitTolerance(), chains) != GC_STATUS_OK) {
        NtfFreeFaceCurves(curves);
        return NtfCurvesFailure(E_FAIL, "chains of the intersection curves", "JMAdjustXCurveInfo");
    }
    TAG_LIST targetList;
    for (int t : targets) targetList.Add(t);
    HRESULT hr = S_OK;
    std::vector<bool> reversed(chains.size(), false);
    // All chains are oriented before any end is marked, since marking compares start and end
    // points of the turned records.
    for (size_t k = 0; k < chains.size() && SUCCEEDED(hr); ++k) {
        bool turned = false;
        hr = NtfOrientChain(chains[k], withPlane ? nullptr : toolFaces, withPlane ? &surface : nullptr, &targetList,
                            curves, &turned);
        reversed[k] = turned;
    }
    if (SUCCEEDED(hr) && markEnds && !withPlane) {
        // A sole curve from a sole source gets both ends marked directly, without comparing its
        // end points.
        if (sourcesWithCurves.size() == 1 && curves.size() == 1) {
            curves.front().endFlag = kNtfEndBoth;
        } else {
            for (size_t k = 0; k < chains.size() && SUCCEEDED(hr); ++k)
                hr = NtfMarkChainEnds(chains[k], reversed[k], curves);
        }
    }
    // The chains are either passed on or freed here, never both.
    if (FAILED(hr) || !chainsOut) pf::FreeChains(chains);
    else *chainsOut = std::move(chains);
    if (FAILED(hr)) {
        NtfFreeFaceCurves(curves);
        return NtfCurvesFailure(E_FAIL, "orienting the intersection curves", "JMAdjustXCurveInfo");
    }
    return S_OK;
}

namespace {

// The chain's members joined into one kernel curve running the way its
// first member runs.
int NtfJoinChain(const GcChainRecord& chain, const std::vector<NtfFaceCurve>& curves, int* curve,
                 GM_interval_t* interval) {
    // Relies on NtfOrientChain having turned all members to run one way, so the first member's
    // direction stands for the whole chain.
    const auto* data = static_cast<const GcChainData*>(chain.chain.record);
    if (!data || data->count < 1) return GM_ERR_bad_argument;
    const GcGeometryHandle& first = curves[static_cast<size_t>(data->members[0].index)].record;
    if (data->count == 1) return pf::KernelCurveFromRecord(first, curve, interval);
    std::vector<int> pieces;
    std::vector<GM_interval_t> intervals;
    int wire = 0;
    GcGeometryHandle joined{nullptr, 0, 0};
    // Every exit from here on, success included, goes through this cleanup of the pieces, the wire
    // and the joined record, and hands back the given code.
    auto tidy = [&](int err) {
        for (int c : pieces) pf::DeleteIfAlive(c);
        if (wire) pf::DeleteIfAlive(wire);
        pf::FreeGeometryRecord(&joined);
        return err;
    };
    for (int m = 0; m < data->count; ++m) {
        int piece = 0;
        GM_interval_t range{};
        if (int err = pf::KernelCurveFromRecord(curves[static_cast<size_t>(data->members[m].index)].record, &piece,
                                                &range))
            return tidy(err);
        pieces.push_back(piece);
        intervals.push_back(range);
    }
    GM_CURVE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.tolerance = McGetFitTolerance();
    if (int err = pf::CurvesMakeWireBody(pieces, intervals, options, &wire)) return tidy(err);
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(wire, edges)) return tidy(err);
    int count = 0;
    if (int err = pf::CurveRecordFromEdgeChain(edges, McGetFitTolerance(), &joined, &count)) return tidy(err);
    // The result must be a single curve; a wire that yields more than one record is refused.
    if (count != 1) return tidy(GM_ERR_general);
    // The joined record runs the way of the first member.
    tagGPosition point{};
    tagGVector along{}, tangent{};
    double t = 0.0;
    // The direction of the joined record is not taken for granted: its tangent is compared with
    // the first member's at that member's middle point, and the record is turned if they oppose.
    if (NtfRecordMiddle(first, &point, &along) != GC_STATUS_OK ||
        pf::RecordParamOfPoint(joined, point, &t) != GC_STATUS_OK ||
        pf::RecordEvaluate(joined, t, nullptr, &tangent) != GC_STATUS_OK)
        return tidy(GM_ERR_general);
    if (along.x * tangent.x + along.y * tangent.y + along.z * tangent.z < 0.0 &&
        pf::ReverseRecord(&joined) != GC_STATUS_OK)
        return tidy(GM_ERR_general);
    // The kernel curve is made before tidy runs, because the argument is evaluated first, so the
    // joined record is still alive when it is read.
    return tidy(pf::KernelCurveFromRecord(joined, curve, interval));
}

}  // namespace

// Gives one curve and its interval for the first chain only; further chains are dropped. *curve is
// 0 on failure once the arguments have passed their check.
extern "C" HRESULT JMGetToolTargetIntersection(TAG_LIST* toolFaces, const NtfPlaneRecord* plane,
                                               TAG_LIST* targetFaces, int* curve, GM_interval_t* interval) {
    constexpr const char* kFunction = "JMGetToolTargetIntersection";
    if (!curve || !interval || !targetFaces || (!toolFaces && !NtfHasPlane(plane))) return E_INVALIDARG;
    *curve = 0;
    std::vector<int> targets;
    // Zero tags are dropped. If nothing remains, NtfSetFaceCurves refuses the empty list and the
    // call fails.
    for (int i = 0; i < targetFaces->Count(); ++i)
        if ((*targetFaces)[i]) targets.push_back((*targetFaces)[i]);
    std::vector<NtfFaceCurve> curves;
    std::vector<GcChainRecord> chains;
    if (FAILED(NtfSetFaceCurves(toolFaces, plane, targets, false, curves, &chains)))
        return NtfCurvesFailure(E_FAIL, "no oriented intersection curves", kFunction);
    HRESULT hr = S_OK;
    // Here an empty intersection is an error, unlike in NtfSetFaceCurves, because a curve has to
    // be returned.
    if (chains.empty()) {
        hr = NtfCurvesFailure(E_FAIL, "the tools do not cut the targets", kFunction);
    } else if (int err = NtfJoinChain(chains.front(), curves, curve, interval)) {
        pf::ReportKernelError(err, "SgMakeKernelCurve", kNtfCurvesSource, __LINE__, kFunction);
        *curve = 0;
        hr = E_FAIL;
    }
    // Freed on the success path too: the kernel curve is a separate entity and does not go with
    // the records.
    pf::FreeChains(chains);
    NtfFreeFaceCurves(curves);
    return hr;
}
