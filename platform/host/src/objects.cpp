// Output interface, numeric inputs, reference geometry, selections and body
// owners.
#include <host/host.h>

#include <namingsvc/namingsvc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plane_copy.h"

namespace tbhost {

namespace {

// Scales a vector to length one in place, so (3, 0, 4) becomes (0.6, 0, 0.8). A zero vector is
// left as it is, which avoids dividing by zero.
void unit(double v[3]) {
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int i = 0; i < 3; ++i) v[i] /= l;
}

}  // namespace

HRESULT HostOutput::RecordOutput(IUnknown* object, const IID* iid) {
    if (!object) return E_POINTER;
    // Each call appends a record, so an object reported twice appears twice. A missing interface
    // id is stored as GUID_NULL.
    records_.push_back(Record{ComIdentity(object), iid ? *iid : GUID_NULL});
    return S_OK;
}

HRESULT HostValue::GetValue(double* value) {
    if (!value) return E_POINTER;
    *value = value_;
    return S_OK;
}

HRESULT HostDirectedDistance::GetDistance(double* distance, tagGUnitVector* direction) {
    // Both pointers are checked before either is written, so a refused call leaves no half-filled
    // result.
    if (!distance || !direction) return E_POINTER;
    *distance = distance_;
    *direction = direction_;
    return S_OK;
}

// Answers the same stored distance as GetDistance, for callers that have no use for the direction.
HRESULT HostDirectedDistance::GetValue(double* value) {
    if (!value) return E_POINTER;
    *value = distance_;
    return S_OK;
}

HostPlaneRecord MakePlaneRecord(tagGPosition origin, tagGVector normal, tagGVector xDirection) {
    // Value initialisation zeroes whatever fields the assignments below do not set.
    HostPlaneRecord r{};
    r.origin[0] = origin.x;
    r.origin[1] = origin.y;
    r.origin[2] = origin.z;
    r.normal[0] = normal.x;
    r.normal[1] = normal.y;
    r.normal[2] = normal.z;
    r.xDirection[0] = xDirection.x;
    r.xDirection[1] = xDirection.y;
    r.xDirection[2] = xDirection.z;
    // Each direction is scaled on its own; nothing here makes the x direction perpendicular to the
    // normal, so the caller must pass a matching pair.
    unit(r.normal);
    unit(r.xDirection);
    return r;
}

// This overload fills a record the caller owns and ignores its second argument; the other one
// hands back a record through CopyPlaneOut.
HRESULT HostRefPlane::GetPlane(HostPlaneRecord* plane, void*) {
    if (!plane) return E_POINTER;
    *plane = plane_;
    return S_OK;
}

HRESULT HostRefPlane::GetPlane(HostPlaneRecord** plane) {
    if (!plane) return E_POINTER;
    return CopyPlaneOut(plane_, plane);
}

namespace {

// What a reference object (a plane or an axis) answers as a feature: the
// document's domain, its naming id, no type and no table.
HRESULT ReferenceDomain(HostDocument* document, IUnknown** domain) {
    if (!domain) return E_POINTER;
    *domain = nullptr;
    // The output is already null here, so an object that is not linked to a document fails without
    // leaving a stale pointer. On success the caller owns the added reference.
    if (!document) return E_FAIL;
    *domain = document->Domain();
    (*domain)->AddRef();
    return S_OK;
}
HRESULT ReferenceNamingId(int namingId, int* id) {
    if (!id) return E_POINTER;
    *id = namingId;
    // Zero means that no naming id was assigned. It is still written out, but the call reports
    // failure.
    return namingId ? S_OK : E_FAIL;
}
HRESULT ReferenceMonikerTable(IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    // S_FALSE passes a SUCCEEDED test, so callers must check the table pointer for null before
    // using it.
    return S_FALSE;
}
// Hands out the pointer itself, not a copy. The callers here all pass string literals, so the name
// stays valid and must not be freed.
HRESULT ReferenceName(const char* text, const char** name) {
    if (!name) return E_POINTER;
    *name = text;
    return S_OK;
}

}  // namespace

HRESULT HostRefPlane::GetDomain(IUnknown** domain) { return ReferenceDomain(LinkedDocument(), domain); }
// The argument is left unwritten, so a caller must check the result before reading the type.
HRESULT HostRefPlane::GetFeatureType(int*) { return E_NOTIMPL; }
HRESULT HostRefPlane::GetNamingId(int* id) { return ReferenceNamingId(namingId_, id); }
HRESULT HostRefPlane::GetMonikerTable(IUnknown** table) { return ReferenceMonikerTable(table); }
HRESULT HostRefPlane::GetName(const char** name) { return ReferenceName("RefPlane", name); }

HRESULT HostLine::GetDomain(IUnknown** domain) { return ReferenceDomain(LinkedDocument(), domain); }
HRESULT HostLine::GetFeatureType(int*) { return E_NOTIMPL; }
HRESULT HostLine::GetNamingId(int* id) { return ReferenceNamingId(namingId_, id); }
HRESULT HostLine::GetMonikerTable(IUnknown** table) { return ReferenceMonikerTable(table); }
// HostRefAxis answers the same name, so the name alone cannot tell the two classes apart.
HRESULT HostLine::GetName(const char** name) { return ReferenceName("Axis", name); }

HRESULT HostRefPlane::SetPlane(const HostPlaneRecord* plane) {
    if (!plane) return E_POINTER;
    // The record is stored as given, without the scaling that MakePlaneRecord applies, so its
    // directions should already have unit length.
    plane_ = *plane;
    return S_OK;
}

HRESULT HostLine::GetLine(tagGPosition* point, tagGUnitVector* direction) {
    if (!point || !direction) return E_POINTER;
    *point = point_;
    *direction = direction_;
    return S_OK;
}

// Refuses without looking at the record, so the line keeps its present geometry.
HRESULT HostLine::SetLine(const HostLineRecord*) { return E_NOTIMPL; }

HRESULT HostPoint::GetPosition(tagGPosition* position) {
    if (!position) return E_POINTER;
    *position = position_;
    return S_OK;
}

HRESULT HostPoint::GetDomain(IUnknown** domain) { return ReferenceDomain(LinkedDocument(), domain); }
HRESULT HostPoint::GetFeatureType(int*) { return E_NOTIMPL; }
HRESULT HostPoint::GetNamingId(int* id) { return ReferenceNamingId(namingId_, id); }
HRESULT HostPoint::GetMonikerTable(IUnknown** table) { return ReferenceMonikerTable(table); }
HRESULT HostPoint::GetName(const char** name) { return ReferenceName("Point", name); }

HRESULT HostPoint::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_HostPoint;
    return S_OK;
}

// The first point serves as both the base point of the line and the first end of the segment.
HostLine::HostLine(tagGPosition p1, tagGPosition p2) : point_(p1), segment_(true), end_(p2) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
    const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
    // From (1, 0, 0) to (4, 4, 0) the length is 5 and the direction (0.6, 0.8, 0). Coinciding
    // points have no direction, so z stands in and the result still has unit length.
    direction_ = n > 0 ? tagGUnitVector{dx / n, dy / n, dz / n} : tagGUnitVector{0, 0, 1};
}

HRESULT HostLine::GetEndPoints(tagGPosition* p1, tagGPosition* p2) {
    if (!p1 || !p2) return E_POINTER;
    // Without the segment flag the line has no ends to report, though GetLine still answers.
    if (!segment_) return E_FAIL;
    *p1 = point_;
    *p2 = end_;
    return S_OK;
}

HRESULT HostRefAxis::GetDomain(IUnknown** domain) { return ReferenceDomain(LinkedDocument(), domain); }
HRESULT HostRefAxis::GetFeatureType(int*) { return E_NOTIMPL; }
HRESULT HostRefAxis::GetNamingId(int* id) { return ReferenceNamingId(namingId_, id); }
HRESULT HostRefAxis::GetMonikerTable(IUnknown** table) { return ReferenceMonikerTable(table); }
HRESULT HostRefAxis::GetName(const char** name) { return ReferenceName("Axis", name); }

HostRefAxis::HostRefAxis(tagGPosition p1, tagGPosition p2) : point_(p1), segment_(true), end_(p2) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
    const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Same rule as in HostLine: coinciding points fall back to the z direction instead of dividing
    // by zero.
    direction_ = n > 0 ? tagGUnitVector{dx / n, dy / n, dz / n} : tagGUnitVector{0, 0, 1};
}

HRESULT HostRefAxis::GetLine(tagGPosition* point, tagGUnitVector* direction) {
    if (!point || !direction) return E_POINTER;
    *point = point_;
    *direction = direction_;
    return S_OK;
}

HRESULT HostRefAxis::SetLine(const HostLineRecord*) { return E_NOTIMPL; }

HRESULT HostRefAxis::GetEndPoints(tagGPosition* p1, tagGPosition* p2) {
    if (!p1 || !p2) return E_POINTER;
    if (!segment_) return E_FAIL;
    *p1 = point_;
    *p2 = end_;
    return S_OK;
}

void HostRefAxis::MoveTo(tagGPosition point) {
    // The far end moves by the same offset as the base point, so length and direction are kept.
    // Moving (0, 0, 0) to (5, 0, 0) takes an end at (0, 0, 10) to (5, 0, 10). This must come
    // before the base point is overwritten, or the offset would be zero.
    if (segment_) end_ = {end_.x + point.x - point_.x, end_.y + point.y - point_.y, end_.z + point.z - point_.z};
    point_ = point;
}

HRESULT HostLineDimension::GetEndPoints(tagGPosition* p1, tagGPosition* p2) {
    if (!p1 || !p2) return E_POINTER;
    if (!hasLine_) return E_FAIL;
    // The ends are stored as multiples of the direction, measured from the origin. With origin (1,
    // 0, 0), direction (0, 1, 0), start 2 and end 5, they come out as (1, 2, 0) and (1, 5, 0).
    const double* o = line_.origin;
    const double* d = line_.direction;
    *p1 = tagGPosition{o[0] + line_.start * d[0], o[1] + line_.start * d[1], o[2] + line_.start * d[2]};
    *p2 = tagGPosition{o[0] + line_.end * d[0], o[1] + line_.end * d[1], o[2] + line_.end * d[2]};
    return S_OK;
}

HRESULT HostLineDimension::GetLine(tagGPosition* point, tagGUnitVector* direction) {
    if (!point || !direction) return E_POINTER;
    // A missing line is a success code here but an error in GetEndPoints. Neither output is
    // written, so callers must test for S_OK exactly.
    if (!hasLine_) return S_FALSE;
    *point = tagGPosition{line_.origin[0], line_.origin[1], line_.origin[2]};
    *direction = tagGUnitVector{line_.direction[0], line_.direction[1], line_.direction[2]};
    return S_OK;
}

HRESULT HostLineDimension::SetLine(const HostLineRecord* line) {
    if (!line) return E_POINTER;
    // The direction is not scaled here, so start and end are true distances only if the caller
    // supplies a unit vector.
    line_ = *line;
    hasLine_ = true;
    return S_OK;
}

HRESULT HostLineDimension::GetPlane(HostPlaneRecord** plane) {
    if (!plane) return E_POINTER;
    *plane = nullptr;
    // The line and the plane have separate flags, so setting one does not make the other
    // available.
    if (!hasPlane_) return E_FAIL;
    return CopyPlaneOut(plane_, plane);
}

HRESULT HostLineDimension::SetPlane(const HostPlaneRecord* plane) {
    if (!plane) return E_POINTER;
    plane_ = *plane;
    hasPlane_ = true;
    return S_OK;
}

HRESULT HostArc::GetArc(HostArcRecord* arc) {
    if (!arc) return E_POINTER;
    // As with the line dimension, S_FALSE means nothing was set and the caller's record is
    // untouched.
    if (!hasArc_) return S_FALSE;
    *arc = arc_;
    return S_OK;
}

HRESULT HostArc::SetArc(const HostArcRecord* arc) {
    if (!arc) return E_POINTER;
    arc_ = *arc;
    hasArc_ = true;
    return S_OK;
}

HRESULT HostArc::GetPlane(HostPlaneRecord** plane) {
    if (!plane) return E_POINTER;
    *plane = nullptr;
    // The output was cleared first, so a caller sees null when no plane has been set, even if an
    // arc has.
    if (!hasPlane_) return E_FAIL;
    return CopyPlaneOut(plane_, plane);
}

HRESULT HostArc::SetPlane(const HostPlaneRecord* plane) {
    if (!plane) return E_POINTER;
    plane_ = *plane;
    hasPlane_ = true;
    return S_OK;
}

// ---- selections ---------------------------------------------------------------------

void HostSelection::SetOwningFeature(IUnknown* feature) {
    // Attach takes over a reference without adding one, so it is added here first. Passing null
    // clears the owner.
    if (feature) feature->AddRef();
    owner_.Attach(feature);
}

HRESULT HostSelection::GetOwningFeature(IUnknown** feature) {
    if (!feature) return E_POINTER;
    *feature = owner_.Get();
    // The pointer is borrowed from the owner until the AddRef below; with no owner the caller gets
    // null and an error.
    if (!*feature) return E_FAIL;
    (*feature)->AddRef();
    return S_OK;
}

HRESULT HostSelection::GetNamingContext(IUnknown** context) {
    if (!context) return E_POINTER;
    *context = nullptr;
    HostDocument* doc = LinkedDocument();
    // Both the document link and its domain are needed, and the output is already null if either
    // is absent.
    if (!doc || !doc->Domain()) return E_FAIL;
    *context = doc->Domain();
    (*context)->AddRef();
    return S_OK;
}

// Works in two ways: with no stored path it filters the listed entities, otherwise it resolves the
// path against a set of bodies. Results are added to the caller's list, which is not cleared
// first.
HRESULT HostSelection::GetEntities(TAG_LIST* entities, TAG_LIST* within, int) {
    if (!entities) return E_POINTER;
    // A selection that finds nothing answers E_NOT_FOUND: a lost reference
    // is reported, never taken for an empty success.
    if (path_.empty()) {
        int found = 0;
        for (int t : entities_)
            if (!within || within->Contains(NmGetOwningBody(t))) found += entities->Add(t) >= 0;
        return found ? S_OK : E_NOT_FOUND;
    }
    HostDocument* doc = LinkedDocument();
    if (!doc || !doc->Part()) return E_FAIL;
    NmPath* path = nullptr;
    HRESULT hr = NmLoadPath(static_cast<int>(path_.size()), path_.data(), doc->Domain(), &path, 0, 0);
    if (FAILED(hr)) return hr;
    TAG_LIST bodies;
    // A list from the caller replaces the default search set; otherwise the part's own body and
    // the extra search bodies are used.
    if (within) {
        bodies = *within;
    } else {
        bodies.Add(doc->Part()->Body());
        for (int b : searchBodies_) bodies.Add(b);
    }
    hr = NmResolvePath(path, &bodies, doc->Domain(), entities, 0, 0, 0, 0, 0, 1);
    // The path is freed before the result is examined, so none of the returns below can leak it.
    NmFreePath(path);
    if (FAILED(hr)) return hr;
    // S_FALSE is a success code and gets past the FAILED test, so it needs its own check to become
    // an error.
    if (hr == S_FALSE) return E_NOT_FOUND;
    // A partial find is passed on so the caller can tell it from a full one; other success codes
    // become S_OK.
    return hr == S_PARTLY_FOUND ? S_PARTLY_FOUND : S_OK;
}

HRESULT HostSelection::GetProxy(IJTopoProxy** proxy) {
    if (!proxy) return E_POINTER;
    *proxy = this;
    // The selection acts as its own proxy, so the caller receives a counted reference to this same
    // object and must release it.
    AddRef();
    return S_OK;
}

// ---- body owners ----------------------------------------------------------------------

HostBodyOwner::HostBodyOwner(HostPart* part) : part_(part) {}

HRESULT HostBodyOwner::GetBodies(int kind, TAG_LIST* bodies) {
    if (!bodies) return E_POINTER;
    auto it = bodies_.find(kind);
    // An entry for the requested kind takes priority, even an empty one, which then yields no
    // bodies and no fallback.
    if (it != bodies_.end()) {
        for (int b : it->second) bodies->Add(b);
        return S_OK;
    }
    // Only the target kind falls back to the part's body. Any other kind without an entry adds
    // nothing and still succeeds.
    if (kind == HostBodiesTarget && part_ && part_->Body()) bodies->Add(part_->Body());
    return S_OK;
}

HRESULT HostSimplifiedBody::GetBodies(int kind, TAG_LIST* bodies) {
    if (!bodies) return E_POINTER;
    // Only owned bodies are reported here, and only as targets; the listed ones come from
    // GetBodyList.
    if (kind == HostBodiesTarget)
        for (int b : owned_) bodies->Add(b);
    return S_OK;
}

HRESULT HostSimplifiedBody::GetBodyList(int code, int a, int b, int c, int d, int e, int f, TAG_LIST* bodies) {
    if (!bodies) return E_POINTER;
    // Exactly one request is supported: the expected code with the six other numbers zero.
    // Anything else is refused before the list is touched.
    if (code != kSimplifiedBodyListCode || a || b || c || d || e || f) return E_INVALIDARG;
    for (int body : listed_) bodies->Add(body);
    return S_OK;
}

}  // namespace tbhost
