// Profiles: planar sketches of lines and arcs.
#include <host/host.h>

#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>
#include <featutil/featutil.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plane_copy.h"

namespace tbhost {

namespace {

void put(double out[3], tagGPosition p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Two points are the same when they lie less than 1e-9 apart, so rounding in the end points does
// not open a chain.
bool same(const double a[3], const double b[3]) {
    double d = 0;
    for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(d) < 1e-9;
}

// count receives the number copied, not the number there is: 4 curves with capacity 10 give 4,
// with capacity 2 give 2. A capacity of 0 or less copies nothing and allows a null buffer;
// GetCurveCount gives the total.
HRESULT copyOut(const std::vector<HostCurveRecord>& from, int capacity, HostCurveRecord* to, int* count) {
    if (!count) return E_POINTER;
    int n = static_cast<int>(from.size());
    int c = capacity < n ? capacity : n;
    if (c > 0 && !to) return E_POINTER;
    for (int i = 0; i < c; ++i) to[i] = from[static_cast<std::size_t>(i)];
    *count = c < 0 ? 0 : c;
    return S_OK;
}

}  // namespace

// Key 0 asks for the next free key, and a given key moves the counter past itself. With nextKey_
// at 5, key 0 yields 5, key 9 is kept and makes the next one 10, and key 3 then leaves the counter
// alone. Given keys are not checked for duplicates.
int HostProfile::TakeKey(int key) {
    if (key == 0) key = nextKey_;
    if (key >= nextKey_) nextKey_ = key + 1;
    lastKey_ = key;
    return key;
}

// The pointer leads into curves_, so an insertion or removal may invalidate it. If a key occurs
// twice, the first curve is found.
HostCurveRecord* HostProfile::Find(int key) {
    for (HostCurveRecord& c : curves_)
        if (c.key == key) return &c;
    return nullptr;
}

// Called after changes to the geometry so that Wire builds a new body on the next request.
void HostProfile::DropWire() {
    if (!wire_) return;
    GM_logical_t alive = 0;
    // The body may have been deleted elsewhere in the kernel, so the tag is tested before it is
    // used.
    if (GM_ENTITY_is(wire_, &alive) == GM_ERR_OK && alive) GM_ENTITY_delete(1, &wire_);
    wire_ = 0;
}

HostProfile& HostProfile::Line(tagGPosition start, tagGPosition end, int key) {
    HostCurveRecord c{};
    c.type = HostCurveLine;
    c.key = TakeKey(key);
    put(c.start, start);
    put(c.end, end);
    curves_.push_back(c);
    DropWire();
    return *this;
}

HostProfile& HostProfile::Point(tagGPosition at, int key) {
    // Points take keys from the same counter as curves, so an automatic key isn't shared between
    // the two. pointKeys_ and points_ must stay parallel.
    pointKeys_.push_back(TakeKey(key));
    points_.push_back(at);
    DropWire();
    return *this;
}

HostProfile& HostProfile::Arc(tagGPosition start, tagGPosition end, tagGPosition center, int key) {
    HostCurveRecord c{};
    c.type = HostCurveArc;
    c.key = TakeKey(key);
    put(c.start, start);
    put(c.end, end);
    put(c.center, center);
    curves_.push_back(c);
    DropWire();
    return *this;
}

// Adds four lines end to end, starting at the plane's origin. The second direction is normal cross
// xDirection: normal (0, 0, 1) and x (1, 0, 0) give y (0, 1, 0), so the corners run
// counterclockwise seen against the normal.
HostProfile& HostProfile::Rectangle(double width, double height) {
    const double* o = plane_.origin;
    const double* n = plane_.normal;
    const double* x = plane_.xDirection;
    double y[3] = {n[1] * x[2] - n[2] * x[1], n[2] * x[0] - n[0] * x[2], n[0] * x[1] - n[1] * x[0]};
    auto at = [&](double u, double v) {
        return tagGPosition{o[0] + u * x[0] + v * y[0], o[1] + u * x[1] + v * y[1], o[2] + u * x[2] + v * y[2]};
    };
    tagGPosition a = at(0, 0), b = at(width, 0), c = at(width, height), d = at(0, height);
    return Line(a, b).Line(b, c).Line(c, d).Line(d, a);
}

// Changes the curve in place, so its key, its position in the chain and its parent entry stay as
// they were. The centre is ignored for a line.
bool HostProfile::Reshape(int key, tagGPosition start, tagGPosition end, tagGPosition center) {
    HostCurveRecord* c = Find(key);
    if (!c) return false;
    put(c->start, start);
    put(c->end, end);
    if (c->type == HostCurveArc) put(c->center, center);
    DropWire();
    return true;
}

int HostProfile::InsertLineAfter(int key, tagGPosition start, tagGPosition end) {
    HostCurveRecord* at = Find(key);
    if (!at) return 0;
    // Worked out before the insertion, which may move the array and leave at dangling. The new
    // line comes right after the found one, which keeps the chain in order.
    const auto where = curves_.begin() + (at - curves_.data()) + 1;
    HostCurveRecord c{};
    c.type = HostCurveLine;
    c.key = TakeKey(0);
    put(c.start, start);
    put(c.end, end);
    curves_.insert(where, c);
    DropWire();
    return c.key;
}

bool HostProfile::Remove(int key) {
    HostCurveRecord* c = Find(key);
    if (!c) return false;
    curves_.erase(curves_.begin() + (c - curves_.data()));
    // Only the removed curve's own entry goes; pieces split from it still name its key as their
    // parent.
    parents_.erase(key);
    DropWire();
    return true;
}

// Cuts a line in two at a point on it. The old key keeps the first part, and the returned key
// names the rest; 0 means nothing was changed. For a line from (0,0,0) to (10,0,0) cut at (4,0,0),
// along is 4 and off is 0, giving 0 to 4 and 4 to 10.
int HostProfile::SplitLine(int key, tagGPosition at) {
    HostCurveRecord* c = Find(key);
    if (!c || c->type != HostCurveLine) return 0;
    const double p[3] = {at.x, at.y, at.z};
    double along = 0, length = 0, off = 0;
    for (int i = 0; i < 3; ++i) length += (c->end[i] - c->start[i]) * (c->end[i] - c->start[i]);
    length = std::sqrt(length);
    // Written as a negation so that a length that is not a number is refused along with zero.
    if (!(length > 0)) return 0;
    for (int i = 0; i < 3; ++i) along += (p[i] - c->start[i]) * (c->end[i] - c->start[i]) / length;
    for (int i = 0; i < 3; ++i) {
        const double d = p[i] - c->start[i] - along * (c->end[i] - c->start[i]) / length;
        off += d * d;
    }
    constexpr double kInside = 1e-9;
    // The point must lie on the line and away from both ends, or one piece would have no length.
    if (!(along > kInside && along < length - kInside) || std::sqrt(off) > kInside) return 0;
    // The old end is saved before the next step overwrites it, as the new piece needs it.
    const tagGPosition end{c->end[0], c->end[1], c->end[2]};
    put(c->end, at);
    const int parent = ParentOf(key) ? ParentOf(key) : key;
    const int piece = InsertLineAfter(key, at, end);
    if (piece) parents_[piece] = parent;
    return piece;
}

int HostProfile::ParentOf(int key) const {
    const auto it = parents_.find(key);
    return it == parents_.end() ? 0 : it->second;
}

void HostProfile::Translate(tagGVector by) {
    const double d[3] = {by.x, by.y, by.z};
    for (HostCurveRecord& c : curves_)
        for (int i = 0; i < 3; ++i) {
            c.start[i] += d[i];
            c.end[i] += d[i];
            c.center[i] += d[i];
        }
    for (int i = 0; i < 3; ++i) plane_.origin[i] += d[i];
    sidePoint_ = tagGPosition{sidePoint_.x + by.x, sidePoint_.y + by.y, sidePoint_.z + by.z};
    referencePoint_ = tagGPosition{referencePoint_.x + by.x, referencePoint_.y + by.y, referencePoint_.z + by.z};
    DropWire();
}

HRESULT HostProfile::GetReferenceKind(int* kind) {
    if (!kind) return E_POINTER;
    *kind = hasReferencePoint_ ? 1 : 0;
    return S_OK;
}

HRESULT HostProfile::GetReferencePoint(tagGPosition* point) {
    if (!point) return E_POINTER;
    if (!hasReferencePoint_) return E_FAIL;
    *point = referencePoint_;
    return S_OK;
}

void HostProfile::SetSidePoint(tagGPosition at) {
    sidePoint_ = at;
    hasSidePoint_ = true;
}

// Takes the first of these that exists: the point set explicitly, the centre of the first arc, the
// start of the first curve, the first point. An empty profile without a set point fails.
HRESULT HostProfile::GetSidePoint(tagGPosition* point) {
    if (!point) return E_POINTER;
    if (hasSidePoint_) {
        *point = sidePoint_;
        return S_OK;
    }
    for (const HostCurveRecord& c : curves_)
        if (c.type == HostCurveArc) {
            *point = tagGPosition{c.center[0], c.center[1], c.center[2]};
            return S_OK;
        }
    if (!curves_.empty()) {
        *point = tagGPosition{curves_[0].start[0], curves_[0].start[1], curves_[0].start[2]};
        return S_OK;
    }
    if (!points_.empty()) {
        *point = points_[0];
        return S_OK;
    }
    return E_FAIL;
}

// The plane, the reference point and the key counter are kept, so automatic keys after a Clear
// don't repeat earlier ones.
void HostProfile::Clear() {
    hasSidePoint_ = false;
    curves_.clear();
    points_.clear();
    pointKeys_.clear();
    parents_.clear();
    DropWire();
}

bool HostProfile::IsClosed() const {
    if (curves_.empty()) return false;
    // A single curve closes only as an arc that ends where it starts, a full circle; a single line
    // never does.
    if (curves_.size() == 1) return curves_[0].type == HostCurveArc && same(curves_[0].start, curves_[0].end);
    // Compares only the two ends of the chain, so the curves must have been added end to end.
    return same(curves_.front().start, curves_.back().end);
}

// Returns the cached body while the kernel still knows it and builds a new one otherwise. A result
// of 0 means that no wire could be made.
int HostProfile::Wire() {
    GM_logical_t alive = 0;
    if (wire_ && GM_ENTITY_is(wire_, &alive) == GM_ERR_OK && alive) return wire_;
    wire_ = 0;
    HostDocument* doc = LinkedDocument();
    // The current partition is set before the wire is created, so that the new body belongs to
    // this document's partition.
    if (doc) GM_PARTITION_set_current(doc->Partition());
    // A connected wire is tried first, and the disjoint option only when that fails.
    int wire = 0;
    // A sketch of separate figures is one wire of several pieces.
    if (SUCCEEDED(NmCreateNamedProfileWire(doc ? doc->Domain() : nullptr, static_cast<IJProfile*>(this), nullptr,
                                           &wire, 1, 0, 0, 0)) ||
        SUCCEEDED(NmCreateNamedProfileWire(doc ? doc->Domain() : nullptr, static_cast<IJProfile*>(this), nullptr,
                                           &wire, 1 | NmProfileWireDisjoint, 0, 0, 0)))
        wire_ = wire;
    // Each edge carries the id of the element it was made from as its
    // tool-curve information.
    int attdef = 0;
    int n = 0;
    GM_tag_t* edges = nullptr;
    if (wire_ && FuGetCurveInfoAttdef(&attdef) && GM_BODY_ask_edges(wire_, &n, &edges) == GM_ERR_OK)
        for (int i = 0; i < n; ++i) {
            int id = 0, count = 0;
            // Edges without a positive name id are passed over and stay without the attribute; the
            // wire is still returned.
            if (NmAskNameIds(edges[i], &id, 1, 1, nullptr, &count) < 0 || count < 1 || id <= 0) continue;
            GM_tag_t attrib = 0;
            if (GM_ATTRIB_create_empty(edges[i], attdef, &attrib) == GM_ERR_OK) GM_ATTRIB_set_ints(attrib, 0, 1, &id);
        }
    GM_MEMORY_free(edges);
    return wire_;
}

HRESULT HostProfile::GetCurves(int capacity, HostCurveRecord* curves, int* count) {
    return copyOut(curves_, capacity, curves, count);
}

HRESULT HostProfile::GetCurveCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(curves_.size());
    return S_OK;
}

HRESULT HostProfile::GetClosure(int* open) {
    // The answer is an open flag, the reverse of IsClosed: 0 for a closed profile, 1 for an open
    // one.
    if (!open) return E_POINTER;
    *open = IsClosed() ? 0 : 1;
    return S_OK;
}

HRESULT HostProfile::GetKeys(int capacity, int* keys, int* count) {
    if (!count) return E_POINTER;
    int n = static_cast<int>(curves_.size());
    int c = capacity < n ? capacity : n;
    if (c > 0 && !keys) return E_POINTER;
    // Keys come in the order of GetCurves, so with the same capacity entry i of both belongs to
    // the same curve.
    for (int i = 0; i < c; ++i) keys[i] = curves_[static_cast<std::size_t>(i)].key;
    *count = c < 0 ? 0 : c;
    return S_OK;
}

HRESULT HostProfile::GetParentKeys(int capacity, int* parents, int* count) {
    if (!count) return E_POINTER;
    int n = static_cast<int>(curves_.size());
    int c = capacity < n ? capacity : n;
    if (c > 0 && !parents) return E_POINTER;
    // Also in curve order; a curve that was not split off another gives 0.
    for (int i = 0; i < c; ++i) parents[i] = ParentOf(curves_[static_cast<std::size_t>(i)].key);
    *count = c < 0 ? 0 : c;
    return S_OK;
}

HRESULT HostProfile::GetCurveChain(int capacity, HostCurveRecord* curves, int* count) {
    // Elements are kept in chain order already; reversed elements are not
    // needed for sketches given end to end.
    return copyOut(curves_, capacity, curves, count);
}

HRESULT HostProfile::GetPointCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(points_.size());
    return S_OK;
}

HRESULT HostProfile::GetPoints(int capacity, tagGPosition* points, int* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (capacity > 0 && !points) return E_POINTER;
    // Stops at the capacity, and count goes up with each point written, so it is the number
    // delivered. A negative capacity delivers none.
    for (std::size_t i = 0; i < points_.size() && static_cast<int>(i) < capacity; ++i) points[(*count)++] = points_[i];
    return S_OK;
}

HRESULT HostProfile::GetPointKeys(int capacity, int* keys, int* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (capacity > 0 && !keys) return E_POINTER;
    for (std::size_t i = 0; i < pointKeys_.size() && static_cast<int>(i) < capacity; ++i) keys[(*count)++] = pointKeys_[i];
    return S_OK;
}

HRESULT HostProfile::GetGeometry(HostProfileGeometry** geometry) {
    if (!geometry) return E_POINTER;
    *geometry = nullptr;
    if (curves_.empty()) return E_FAIL;
    // The struct already holds one element, so n curves need n - 1 more: 4 curves take the header
    // plus 3 records. The empty profile is turned away above because size() - 1 would wrap around.
    std::size_t size = sizeof(HostProfileGeometry) + (curves_.size() - 1) * sizeof(HostCurveRecord);
    auto* g = static_cast<HostProfileGeometry*>(std::malloc(size));
    if (!g) return E_OUTOFMEMORY;
    std::memset(g, 0, size);
    g->count = static_cast<std::int32_t>(curves_.size());
    g->closed = IsClosed() ? 1 : 0;
    g->plane = plane_;
    for (std::size_t i = 0; i < curves_.size(); ++i) g->elements[i] = curves_[i];
    *geometry = g;
    return S_OK;
}

HRESULT HostProfile::GetNestingExclusion(std::uint8_t* exclude) {
    if (!exclude) return E_POINTER;
    *exclude = exclude_;
    return S_OK;
}

HRESULT HostProfile::GetPlane(HostPlaneRecord** plane) {
    if (!plane) return E_POINTER;
    return CopyPlaneOut(plane_, plane);
}

HRESULT HostProfile::SetPlane(const HostPlaneRecord* plane) {
    if (!plane) return E_POINTER;
    plane_ = *plane;
    return S_OK;
}

HRESULT HostProfile::GetBodies(int kind, TAG_LIST* bodies) {
    if (!bodies) return E_POINTER;
    // Other kinds are not an error: they give S_OK and add nothing. Only the own kind builds the
    // wire, and it fails when none can be made.
    if (kind != HostBodiesOwn) return S_OK;
    int w = Wire();
    if (!w) return E_FAIL;
    bodies->Add(w);
    return S_OK;
}

HRESULT HostProfile::CreateProxy(TAG_LIST* entities, int, IUnknown** proxy, int, int, int) {
    if (!proxy) return E_POINTER;
    *proxy = nullptr;
    if (!entities) return E_POINTER;
    HostDocument* doc = LinkedDocument();
    if (!doc) return E_FAIL;
    // The selection answers the profile as its object.
    return doc->CreateSelectionProxy(entities, static_cast<IJProfile*>(this), proxy);
}

HRESULT HostProfile::CreateProxyFromPath(int, const unsigned char*, IUnknown** proxy) {
    // The output is cleared even though the call isn't supported, so the caller is not left with
    // an old pointer.
    if (proxy) *proxy = nullptr;
    return E_NOTIMPL;
}

HRESULT HostProfile::GetPlaneObject(IUnknown** plane) {
    if (!plane) return E_POINTER;
    // Each call makes a new plane object, so two calls give objects with different identities.
    auto* object = new HostRefPlane(plane_);
    *plane = static_cast<IJRefPlane*>(object);
    object->AddRef();
    return S_OK;
}

}  // namespace tbhost
