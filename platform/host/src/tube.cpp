// The host's tube definition: a centreline of lines and arcs, made into a
// wire on request, with circular profile sheets at its start.
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include <namingsvc/namingsvc.h>

#include "host/host.h"

namespace tbhost {
namespace {

GM_vector_t Vec(double x, double y, double z) {
    GM_vector_t v{};
    v.coord[0] = x;
    v.coord[1] = y;
    v.coord[2] = z;
    return v;
}
GM_vector_t Vec(const tagGPosition& p) { return Vec(p.x, p.y, p.z); }

double Dot(const GM_vector_t& a, const GM_vector_t& b) {
    return a.coord[0] * b.coord[0] + a.coord[1] * b.coord[1] + a.coord[2] * b.coord[2];
}
GM_vector_t Cross(const GM_vector_t& a, const GM_vector_t& b) {
    return Vec(a.coord[1] * b.coord[2] - a.coord[2] * b.coord[1], a.coord[2] * b.coord[0] - a.coord[0] * b.coord[2],
               a.coord[0] * b.coord[1] - a.coord[1] * b.coord[0]);
}
GM_vector_t Minus(const tagGPosition& a, const tagGPosition& b) { return Vec(a.x - b.x, a.y - b.y, a.z - b.z); }
double Length(const GM_vector_t& v) { return std::sqrt(Dot(v, v)); }
// The unit vector; false for a null one.
bool Unit(GM_vector_t& v) {
    const double l = Length(v);
    // Written as a negated comparison so that a NaN length is refused too. A refused vector is
    // left unscaled.
    if (!(l > 1e-12) || !std::isfinite(l)) return false;
    for (double& c : v.coord) c /= l;
    return true;
}

// A curve and its interval for one centreline segment, and the unit tangent
// where it starts.
bool SegmentCurve(const HostTubeData::Segment& s, int* curve, GM_interval_t* interval, GM_vector_t* startTangent) {
    if (!s.arc) {
        GM_vector_t d = Minus(s.end, s.start);
        // The length has to be taken before Unit scales the vector. As the line's axis is a unit
        // vector, its parameter is distance, and the interval runs from 0 to this length.
        const double length = Length(d);
        if (!Unit(d)) return false;
        GM_LINE_sf_t sf{};
        sf.basis_set.location = Vec(s.start);
        sf.basis_set.axis = d;
        if (GM_LINE_create(&sf, curve) != GM_ERR_OK) return false;
        *interval = GM_interval_t{{0.0, length}};
        *startTangent = d;
        return true;
    }
    GM_vector_t n = Vec(s.normal.x, s.normal.y, s.normal.z);
    GM_vector_t ref = Minus(s.start, s.centre);
    // The start point alone fixes the radius. The end point contributes just its direction from
    // the centre, so an end lying off the circle does not change the curve.
    const double radius = Length(ref);
    if (!Unit(n) || !Unit(ref)) return false;
    // Square to both the normal and the start radius, this points the way the angle grows about
    // the normal. It therefore serves both as the second axis for the angle and as the tangent at
    // the start.
    const GM_vector_t side = Cross(n, ref);
    const GM_vector_t toEnd = Minus(s.end, s.centre);
    double angle = std::atan2(Dot(toEnd, side), Dot(toEnd, ref));
    // atan2 gives values from -pi to pi, but the arc runs forward about the normal. With the start
    // on +x, the normal +z and the end on -y, -pi/2 becomes 3*pi/2. Where start and end coincide,
    // the angle 0 becomes a full circle.
    if (angle <= 1e-12) angle += 2 * std::numbers::pi;
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = Vec(s.centre);
    sf.basis_set.axis = n;
    sf.basis_set.ref_direction = ref;
    sf.radius = radius;
    if (GM_CIRCLE_create(&sf, curve) != GM_ERR_OK) return false;
    *interval = GM_interval_t{{0.0, angle}};
    *startTangent = side;
    return true;
}

// A planar disc of the radius about the point, normal to the axis.
int Disc(const tagGPosition& centre, const GM_vector_t& axis, double radius) {
    // any direction square to the axis
    GM_vector_t ref = std::fabs(axis.coord[0]) < 0.9 ? Cross(axis, Vec(1, 0, 0)) : Cross(axis, Vec(0, 1, 0));
    // The choice of helper direction keeps the product well away from zero: an axis close to x is
    // crossed with y, and any other with x. For a unit axis this therefore succeeds, while a null
    // axis ends here with 0, meaning no disc.
    if (!Unit(ref)) return 0;
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = Vec(centre);
    sf.basis_set.axis = axis;
    sf.basis_set.ref_direction = ref;
    sf.radius = radius;
    int circle = 0, body = 0;
    if (GM_CIRCLE_create(&sf, &circle) != GM_ERR_OK) return 0;
    if (GM_CURVE_make_wire_body(circle, GM_interval_t{{0.0, 2 * std::numbers::pi}}, &body) != GM_ERR_OK) return 0;
    // The wire body is filled in place, so the same tag then denotes the sheet. If that fails, the
    // wire must be deleted, as nobody else knows its tag.
    if (GM_BODY_fill_planar_wire(body) != GM_ERR_OK) {
        GM_ENTITY_delete(1, &body);
        return 0;
    }
    return body;
}

// Names the edge of a profile sheet as the tube's profile element key, as
// the host names the elements of every profile it hands out.
bool NameProfileEdge(IUnknown* domain, IUnknown* feature, int profile, int key) {
    int n = 0;
    int* edges = nullptr;
    if (GM_BODY_ask_edges(profile, &n, &edges) != GM_ERR_OK) return false;
    int featureId = 0;
    // Without a feature the id stays 0 and the edges are still named.
    if (feature) NmGetFeatureId(feature, &featureId);
    // A profile without edges counts as a failure, since nothing could be named. The loop stops at
    // the first edge that is refused.
    bool ok = n > 0;
    for (int i = 0; ok && i < n; ++i) ok = SUCCEEDED(NmNameProfileEdge(domain, edges[i], key, featureId));
    // The kernel allocated the edge array, so it goes back through the kernel's own free, after
    // failed naming as well.
    GM_MEMORY_free(edges);
    return ok;
}

// The unit tangent of a segment where it ends.
GM_vector_t EndTangent(const HostTubeData::Segment& s) {
    // For an arc, the normal crossed with the end radius gives the direction of travel, the same
    // rule SegmentCurve applies at the start. A null segment leaves a null vector, which Disc
    // later turns down.
    GM_vector_t d = s.arc ? Cross(Vec(s.normal.x, s.normal.y, s.normal.z), Minus(s.end, s.centre))
                          : Minus(s.end, s.start);
    Unit(d);
    return d;
}

// Element keys of the tube's profiles.
constexpr int kOuterKey = 1;
constexpr int kInnerKey = 2;

}  // namespace

HostTubeData& HostTubeData::Line(tagGPosition start, tagGPosition end) {
    // Segments are stored unchecked in path order. A line of no length is noticed when
    // SegmentCurve builds it and makes the body request fail.
    segments_.push_back(Segment{false, start, end, {}, {}});
    rebuild_ = true;
    return *this;
}

HostTubeData& HostTubeData::Arc(tagGPosition start, tagGPosition end, tagGPosition centre, tagGUnitVector normal) {
    segments_.push_back(Segment{true, start, end, centre, normal});
    rebuild_ = true;
    return *this;
}

// Mode 0 yields the whole centreline as one wire with profiles at its start, mode 1 just the
// profiles at its finish and no path. The result is 0 when all is well and 1 when problems are
// reported, possibly with bodies; as an HRESULT, 1 still counts as success, so callers must look
// at the problems and tags. Delivered bodies are the caller's to delete.
HRESULT HostTubeData::GetTubeBodies(IUnknown* feature, int mode, int* outer, int* inner, HostSweepPlane* plane, int* path,
                                    void*, int* problems) {
    if (!outer || !inner || !plane || !path || !problems) return E_POINTER;
    *outer = *inner = *path = 0;
    *problems = problems_;
    *plane = HostSweepPlane{};
    if (mode != 0 && mode != 1) return E_INVALIDARG;
    // For a diameter of 0.02 the wall must lie between 0 and 0.01, both excluded: 0.004 leaves a
    // bore of radius 0.006. The negated form refuses NaN as well. A solid tube skips the test, as
    // its wall is not used.
    if (!solid_ && !(wall_ > 0 && wall_ < diameter_ / 2)) {
        // a hollow tube whose wall leaves no bore (or is no wall) is no tube:
        // reported, and no profiles are given
        *problems = problems_ | kProblemNoBore;
        return 1;
    }
    // Recorded problems hold back all bodies unless delivery in spite of them was asked for.
    if (problems_ && !deliver_) return 1;
    if (segments_.empty()) return problems_ ? 1 : E_FAIL;
    if (mode == 1) {
        // the profiles at the finish, facing back into the tube
        GM_vector_t inward = EndTangent(segments_.back());
        for (double& c : inward.coord) c = -c;
        const tagGPosition& end = segments_.back().end;
        *outer = Disc(end, inward, diameter_ / 2);
        if (!solid_) *inner = Disc(end, inward, diameter_ / 2 - wall_);
        IUnknown* domain = LinkedDocument() ? LinkedDocument()->Domain() : nullptr;
        bool ok = *outer && NameProfileEdge(domain, feature, *outer, kOuterKey);
        if (ok && !solid_) ok = *inner && NameProfileEdge(domain, feature, *inner, kInnerKey);
        // The profiles are given together or not at all: if one could not be made or named,
        // whatever exists is deleted and the tags return to 0.
        if (!ok) {
            for (int* b : {outer, inner})
                if (*b) GM_ENTITY_delete(1, b);
            *outer = *inner = 0;
            return E_FAIL;
        }
        *plane = HostSweepPlane{{end.x, end.y, end.z}, {inward.coord[0], inward.coord[1], inward.coord[2]}};
        return problems_ ? 1 : 0;
    }

    std::vector<int> curves(segments_.size());
    std::vector<GM_interval_t> intervals(segments_.size());
    GM_vector_t tangent{}, ignored{};
    // Only the first segment's tangent is kept, because the profiles stand at the start of the
    // path. One segment that cannot be built fails the whole call.
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (!SegmentCurve(segments_[i], &curves[i], &intervals[i], i == 0 ? &tangent : &ignored)) return E_FAIL;
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    o.allow_general = 1;
    if (GM_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(), &o, path, nullptr,
                                  nullptr, nullptr) != GM_ERR_OK)
        return E_FAIL;
    const tagGPosition& start = segments_.front().start;
    *outer = Disc(start, tangent, diameter_ / 2);
    // The bore is a separate smaller disc, not a hole in the outer one; a solid tube leaves its
    // tag at 0.
    if (!solid_) *inner = Disc(start, tangent, diameter_ / 2 - wall_);
    IUnknown* domain = LinkedDocument() ? LinkedDocument()->Domain() : nullptr;
    bool ok = *outer && NameProfileEdge(domain, feature, *outer, kOuterKey);
    if (ok && !solid_) ok = *inner && NameProfileEdge(domain, feature, *inner, kInnerKey);
    // The path was made before the discs, so it has to be deleted along with them.
    if (!ok) {
        for (int* b : {outer, inner, path})
            if (*b) GM_ENTITY_delete(1, b);
        *outer = *inner = *path = 0;
        return E_FAIL;
    }
    *plane = HostSweepPlane{{start.x, start.y, start.z}, {tangent.coord[0], tangent.coord[1], tangent.coord[2]}};
    return problems_ ? 1 : 0;
}

void HostTubeData::SetEndTreatment(int end, int shape, double a, double b, double c, double d) {
    // End 0 or 1 selects the slot; other values are ignored without a report. The shape is not
    // checked here but compared when GetEndTreatment is asked for one.
    if (end != 0 && end != 1) return;
    ends_[end] = Treatment{shape, a, b, c, d};
    rebuild_ = true;
}

// Takes ownership of the records and remembers the block with its size, so that ReleaseList or the
// destructor can free both. On failure the records are freed here, and the caller must not touch
// them.
void** HostTubeData::HandOut(std::vector<void*> records) {
    // At least one slot is allocated, so that an empty list still gets a block and null means
    // failure alone.
    auto** block = static_cast<void**>(std::calloc(std::max<std::size_t>(records.size(), 1), sizeof(void*)));
    if (!block) {
        for (void* r : records) std::free(r);
        return nullptr;
    }
    std::copy(records.begin(), records.end(), block);
    lists_.emplace_back(block, static_cast<int>(records.size()));
    return block;
}

void HostTubeData::ReleaseList(HostRecordList* list) {
    if (!list) return;
    // The block is looked up by address and its remembered size is used, so a count altered by the
    // caller does no harm. A block this object did not hand out is not freed, merely dropped from
    // the list.
    auto it = std::find_if(lists_.begin(), lists_.end(), [&](const auto& l) { return l.first == list->items; });
    if (list->items && it != lists_.end()) {
        for (int i = 0; i < it->second; ++i) std::free(list->items[i]);
        std::free(list->items);
        lists_.erase(it);
    }
    // Clearing the list makes a second release of it do nothing.
    list->count = 0;
    list->items = nullptr;
}

HostTubeData::~HostTubeData() {
    // Lists not yet released end with the object, so callers must not use their records after
    // that.
    for (auto& [block, n] : lists_) {
        for (int i = 0; i < n; ++i) std::free(block[i]);
        std::free(block);
    }
}

HRESULT HostTubeData::GetEndTreatment(int end, void* record, int recordSize, HostRecordList* centreline,
                                      double* diameter, double* wall, int* solid) {
    // Runs before anything else, so the list passed in must be zeroed or come from an earlier
    // call. With a null record the call serves purely to release that list.
    ReleaseList(centreline);
    if (!record) return S_OK;
    if (!centreline || !diameter || !wall || !solid) return E_POINTER;
    if (end != 0 && end != 1) return E_INVALIDARG;
    const Treatment& t = ends_[end];
    // The record is input as well as output: its leading integer names the shape the caller wants,
    // which decides the layout and the expected size.
    const int shape = *static_cast<const std::int32_t*>(record);
    switch (shape) {
    case 2:
    case 5: {
        if (recordSize != static_cast<int>(sizeof(HostTubeEndUNeck))) return E_INVALIDARG;
        HostTubeEndUNeck r{shape, t.a, t.b, t.c, t.d};
        std::memcpy(record, &r, sizeof r);
        break;
    }
    case 3: {
        if (recordSize != static_cast<int>(sizeof(HostTubeEndV))) return E_INVALIDARG;
        // This shape has no place for the second stored value, so a, c and d are passed on and b
        // is left out.
        HostTubeEndV r{shape, t.a, t.c, t.d};
        std::memcpy(record, &r, sizeof r);
        break;
    }
    case 4:
        // Just the size is checked for this shape; the record stays as the caller filled it.
        if (recordSize != static_cast<int>(sizeof(HostTubeEndDome))) return E_INVALIDARG;
        break;
    default: return E_INVALIDARG;
    }
    *diameter = diameter_;
    *wall = wall_;
    *solid = solid_ ? 1 : 0;
    std::vector<void*> records;
    for (const Segment& s : segments_) {
        auto* r = static_cast<HostCentrelineSegment*>(std::calloc(1, sizeof(HostCentrelineSegment)));
        if (!r) break;
        r->kind = s.arc ? HostSegmentArc : HostSegmentLine;
        const double start[3]{s.start.x, s.start.y, s.start.z}, endp[3]{s.end.x, s.end.y, s.end.z};
        // Line stores centre and normal as zeros, so a line's record carries zeros there.
        const double centre[3]{s.centre.x, s.centre.y, s.centre.z}, normal[3]{s.normal.x, s.normal.y, s.normal.z};
        std::memcpy(r->start, start, sizeof start);
        std::memcpy(r->end, endp, sizeof endp);
        std::memcpy(r->centre, centre, sizeof centre);
        std::memcpy(r->normal, normal, sizeof normal);
        records.push_back(r);
    }
    // Counted before the move below, which hands the vector's contents over.
    const int n = static_cast<int>(records.size());
    centreline->items = HandOut(std::move(records));
    centreline->count = centreline->items ? n : 0;
    // A stored treatment of another shape gives 1, though the outputs are filled all the same:
    // asking for 3 while 2 is stored returns the stored values with result 1.
    return t.shape == shape ? S_OK : 1;
}

HRESULT HostTubeData::GetModeFlag(int* mode) {
    if (!mode) return E_POINTER;
    *mode = mode_;
    return S_OK;
}

HRESULT HostTubeData::GetWireBodies(IUnknown* feature, TAG_LIST* profiles, int* planeCount,
                                    HostWirePlaneRecord** planes, TAG_LIST* paths, HostRecordList* segmentData,
                                    int* problems) {
    // Unlike GetTubeBodies, this makes a separate wire, start plane and outer disc for each
    // segment, and no inner discs. Both tag lists should be empty on entry, because a failure
    // deletes every body found in them.
    if (!profiles || !planeCount || !planes || !paths || !segmentData || !problems) return E_POINTER;
    *planeCount = 0;
    *planes = nullptr;
    segmentData->count = 0;
    segmentData->items = nullptr;
    *problems = problems_;
    if (problems_ && !deliver_) return 1;
    if (segments_.empty()) return problems_ ? 1 : E_FAIL;
    IUnknown* domain = LinkedDocument() ? LinkedDocument()->Domain() : nullptr;
    const std::size_t n = segments_.size();
    // On success this block goes to the caller and is not tracked in lists_, so ReleaseList does
    // not free it. The segment records do go through HandOut.
    auto* block = static_cast<HostWirePlaneRecord*>(std::calloc(n, sizeof(HostWirePlaneRecord)));
    if (!block) return E_OUTOFMEMORY;
    std::vector<void*> data;
    bool ok = true;
    for (std::size_t i = 0; ok && i < n; ++i) {
        // one segment: the piece as a wire, a disc at its start
        int curve = 0, path = 0;
        GM_interval_t interval{};
        GM_vector_t tangent{};
        ok = SegmentCurve(segments_[i], &curve, &interval, &tangent) &&
             GM_CURVE_make_wire_body(curve, interval, &path) == GM_ERR_OK;
        if (!ok) break;
        // Listed at once, so that the cleanup finds the wire if the disc or its name fails.
        paths->AddNoCheck(path);
        const tagGPosition& start = segments_[i].start;
        const int disc = Disc(start, tangent, diameter_ / 2);
        // Keys count from 1 along the path: the third segment's disc is named with key 3.
        ok = disc && NameProfileEdge(domain, feature, disc, static_cast<int>(i) + 1);
        // A disc that could not be named is listed too, otherwise the cleanup would miss it. The
        // data record below is kept for the same reason.
        if (disc) profiles->AddNoCheck(disc);
        block[i].plane =
            HostSweepPlane{{start.x, start.y, start.z}, {tangent.coord[0], tangent.coord[1], tangent.coord[2]}};
        auto* d = static_cast<HostWireSegmentData*>(std::calloc(1, sizeof(HostWireSegmentData)));
        ok = ok && d;
        if (d) {
            d->endKind = endKind_;
            d->diameter = diameter_;
            data.push_back(d);
        }
    }
    if (!ok) {
        // Nothing partial is given out: one failed segment removes the bodies of those before it,
        // then the lists and the records.
        for (int i = 0; i < profiles->Count(); ++i) {
            int b = (*profiles)[i];
            if (b) GM_ENTITY_delete(1, &b);
        }
        for (int i = 0; i < paths->Count(); ++i) {
            int b = (*paths)[i];
            if (b) GM_ENTITY_delete(1, &b);
        }
        profiles->Destroy();
        paths->Destroy();
        for (void* d : data) std::free(d);
        std::free(block);
        return E_FAIL;
    }
    *planeCount = static_cast<int>(n);
    *planes = block;
    segmentData->items = HandOut(std::move(data));
    segmentData->count = segmentData->items ? static_cast<int>(n) : 0;
    return problems_ ? 1 : 0;
}

// Line, Arc and SetEndTreatment raise this flag; reading it here does not clear it.
HRESULT HostTubeData::GetRebuild(int* rebuild) {
    if (!rebuild) return E_POINTER;
    *rebuild = rebuild_ ? 1 : 0;
    return S_OK;
}

}  // namespace tbhost
