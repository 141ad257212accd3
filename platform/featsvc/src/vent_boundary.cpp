// The boundary of a cool vent as the geometry library holds it: the selected
// elements of the boundary profile chained end to end.
#include "featsvc/fs_vent.h"

#include <featutil/featutil.h>
#include <entlist/taglist.h>
#include <geomcore/gc_chains.h>
#include <geomcore/gc_objects.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <set>
#include <vector>

namespace {

// The element key a profile edge was made from (0: none).
int EdgeElementKey(int edge) {
    int attdef = 0;
    if (!FuGetCurveInfoAttdef(&attdef)) return 0;
    GM_tag_t attrib = 0;
    // An edge without the attribute gives 0, the same as a failed call, and the caller leaves such
    // edges out.
    if (GM_ENTITY_ask_first_attrib(edge, attdef, &attrib) != GM_ERR_OK || !attrib) return 0;
    int key = 0;
    return FuAskCurveInfo(attrib, &key) == GM_ERR_OK ? key : 0;
}

bool Finite(const double (&v)[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

tagGPosition At(const double (&v)[3]) { return McMakePosition(v[0], v[1], v[2]); }

// One element as a curve record running from its start to its end (an arc
// counter-clockwise about the profile's normal; one whose ends meet is the
// whole circle).
bool RecordOf(const HostCurveRecord& e, const tagGUnitVector& normal, GcGeometryHandle* out) {
    // Each failure in this function comes before out is written and leaves nothing allocated, so
    // the caller has nothing to free for this element.
    if (!Finite(e.start) || !Finite(e.end)) return false;
    if (e.type == HostCurveLine) {
        auto* s = static_cast<GcSegmentRecord*>(std::malloc(sizeof(GcSegmentRecord)));
        if (!s) return false;
        *s = GcSegmentRecord{At(e.start), At(e.end)};
        *out = GcGeometryHandle{s, GcRecordSegment, GcSegmentTwoPoints};
        return true;
    }
    // An element that is neither a line nor an arc makes the whole query fail, so the boundary
    // never silently lacks a piece.
    if (e.type != HostCurveArc || !Finite(e.center)) return false;
    GcArcRecord arc{};
    if (GcMakeArc(At(e.center), normal, At(e.start), At(e.end), &arc) != GC_STATUS_OK) return false;
    // An end angle of 0 would be an arc of no length, so it becomes a full turn.
    if (!(arc.endAngle > 0.0)) arc.endAngle = 2.0 * std::numbers::pi;
    auto* a = static_cast<GcArcRecord*>(std::malloc(sizeof(GcArcRecord)));
    if (!a) return false;
    *a = arc;
    *out = GcGeometryHandle{a, GcRecordArc, 0};
    return true;
}

// The list is cleared as well, so that no handle can be freed twice.
void FreeRecords(std::vector<GcGeometryHandle>& records) {
    for (GcGeometryHandle& r : records) GcFreeObject(&r);
    records.clear();
}

}  // namespace

// Goes from the selected edges to their element keys, from the keys to the profile's elements, and
// from those to one chained curve. S_OK with an empty curve means that nothing was selected or
// nothing matched. On success the caller owns the handles in the curve. The last two arguments are
// not used.
extern "C" HRESULT FsQueryCoolVentValue(IUnknown* element, CoolVentBoundaryCurve* curve, int, int) {
    if (!curve) return E_POINTER;
    *curve = CoolVentBoundaryCurve{nullptr, 0, GcVentCurveNone};
    ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(element);
    if (!proxy) return E_NOINTERFACE;
    TAG_LIST edges;
    const HRESULT found = proxy->GetEntities(&edges, nullptr, 0);
    // A failed call that still delivered edges is not given up; the work goes on with those.
    if (FAILED(found) && edges.IsEmpty()) return S_OK;  // the selection holds nothing: no curve
    // A set, because several edges may come from one element: two edges with key 7 must give one
    // record, not two on top of each other.
    std::set<int> keys;
    for (int i = 0; i < edges.Count(); ++i)
        if (const int key = edges[i] ? EdgeElementKey(edges[i]) : 0) keys.insert(key);
    ComPtr<IUnknown> owner;
    if (FAILED(proxy->GetOwningFeature(owner.ReleaseAndGetAddressOf())) || !owner) return E_FAIL;
    ComPtr<IJProfileObject> profile = ComQuery<IJProfileObject>(owner.Get());
    if (!profile) return E_NOINTERFACE;
    HostProfileGeometry* geometry = nullptr;
    if (FAILED(profile->GetGeometry(&geometry)) || !geometry) return E_FAIL;
    // The normal decides which way round the arcs run, so it is taken from the same geometry as
    // the elements.
    const tagGUnitVector normal =
        McMakeUnitVector(geometry->plane.normal[0], geometry->plane.normal[1], geometry->plane.normal[2]);
    std::vector<GcGeometryHandle> records;
    bool ok = true;
    for (int i = 0; ok && i < geometry->count; ++i) {
        const HostCurveRecord& e = geometry->elements[i];
        if (!keys.count(e.key)) continue;
        GcGeometryHandle h{nullptr, 0, 0};
        ok = RecordOf(e, normal, &h);
        if (ok) records.push_back(h);
    }
    // The records hold their own copies of the points, so the geometry can go before the chaining,
    // on success and failure alike.
    std::free(geometry);
    if (!ok) {
        FreeRecords(records);
        return E_FAIL;
    }
    if (records.empty()) return S_OK;
    // There can be as many chains as records, when no two of them meet, so that much room is
    // enough.
    std::vector<GcChainRecord> chains(records.size(), GcChainRecord{GcGeometryHandle{nullptr, 0, 0}, 0});
    int n = 0;
    if (GcChainCurves(static_cast<int>(records.size()), records.data(), McGetDistanceTolerance(),
                      static_cast<int>(chains.size()), chains.data(), &n) != GC_STATUS_OK ||
        n < 1) {
        FreeRecords(records);
        return E_FAIL;
    }
    // The first chain's records in its order, each turned to run along it.
    const auto* data = static_cast<const GcChainData*>(chains[0].chain.record);
    const int count = data ? data->count : 0;
    // At least one handle is asked for, because calloc may return null for none and null here has
    // to mean out of memory. The zeroed handles let a half-filled array be freed below.
    auto* out = static_cast<GcGeometryHandle*>(std::calloc(count > 0 ? count : 1, sizeof(GcGeometryHandle)));
    ok = out && count > 0;
    for (int i = 0; ok && i < count; ++i) {
        const GcChainMember& m = data->members[i];
        // The index is checked before it is used. Members (2, sense 1) and (0, sense 0) give
        // record 2 as it is, followed by record 0 reversed.
        ok = m.index >= 0 && m.index < static_cast<int>(records.size()) &&
             (m.sense ? GcCopyCurve(records[m.index], &out[i]) : GcReverseCurve(records[m.index], &out[i])) ==
                 GC_STATUS_OK;
    }
    // Closed needs a single chain that closes. If a second chain is left over, the result is
    // marked open even when the first one closes. It is read here because the chains are freed
    // next.
    const unsigned char kind = n == 1 && chains[0].closure == GcChainClosed ? GcVentCurveClosed : GcVentCurveOpen;
    GcFreeChains(n, chains.data());
    FreeRecords(records);
    if (!ok) {
        // Wraps what was copied so far so that one call frees the array and its curves; curve
        // itself still holds the empty value set at the start.
        CoolVentBoundaryCurve partial{out, out ? count : 0, GcVentCurveNone};
        GcFreeObject(&partial);
        return E_FAIL;
    }
    *curve = CoolVentBoundaryCurve{out, count, kind};
    return S_OK;
}
