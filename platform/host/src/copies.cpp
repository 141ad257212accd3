// Copies and moves of host objects for the copy engine: features, profiles,
// reference planes and values; the output interface as a collector.
#include <host/host.h>
#include <host/host_pattern.h>

#include <relengine/re_copy.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tbhost {

namespace {

constexpr std::size_t kLongestFeatureName = 255;

// p -> scale * (matrix * p) + translation, matrix row by row.
void movePoint(const GTransform& t, double p[3]) {
    // With the identity matrix, a scale of 2 and a translation of (1, 0, 0), the point (3, 4, 5)
    // goes to (7, 8, 10). The coordinates are read into x, y and z first, because p is overwritten
    // row by row.
    const double* m = t.matrix.m;
    const double x = p[0], y = p[1], z = p[2];
    p[0] = t.scale * (m[0] * x + m[1] * y + m[2] * z) + t.translation.x;
    p[1] = t.scale * (m[3] * x + m[4] * y + m[5] * z) + t.translation.y;
    p[2] = t.scale * (m[6] * x + m[7] * y + m[8] * z) + t.translation.z;
}

// Directions take the matrix alone: a translation means nothing to them, and the scale would
// change their length. With a pure rotation a unit normal stays a unit normal, whatever the scale.
void moveDirection(const GTransform& t, double d[3]) {
    const double* m = t.matrix.m;
    const double x = d[0], y = d[1], z = d[2];
    d[0] = m[0] * x + m[1] * y + m[2] * z;
    d[1] = m[3] * x + m[4] * y + m[5] * z;
    d[2] = m[6] * x + m[7] * y + m[8] * z;
}

void movePlaneRecord(const GTransform& t, HostPlaneRecord& plane) {
    movePoint(t, plane.origin);
    moveDirection(t, plane.normal);
    moveDirection(t, plane.xDirection);
}

// Tested before a move changes anything, so a refused transform leaves the object as it was. A
// scale of 0 would collapse all points onto the translation, so it must be above zero. Whether the
// matrix is a rotation is not tested.
bool finiteTransform(const GTransform* t) {
    if (!t) return false;
    for (double v : t->matrix.m)
        if (!std::isfinite(v)) return false;
    return std::isfinite(t->translation.x) && std::isfinite(t->translation.y) && std::isfinite(t->translation.z) &&
           std::isfinite(t->scale) && t->scale > 0.0;
}

// Fits the copier to the callback that ArgTable::Mapped() takes. The context must have been passed
// as an IJObjectCopier pointer, since the cast from void cannot adjust any other type.
HRESULT copyThroughCopier(void* copier, IUnknown* original, IUnknown** copy) {
    return static_cast<IJObjectCopier*>(copier)->CopyThrough(original, copy);
}

template <class T, class I>
T* hostObjectOf(IUnknown* object) {
    ComPtr<I> asked = ComQuery<I>(object);
    return asked ? dynamic_cast<T*>(asked.Get()) : nullptr;
}

// The reference added here belongs to the caller, as the ComPtr passed in later releases its own.
// A null object is reported as lack of memory.
template <class T, class I>
HRESULT handOutCopy(const ComPtr<T>& made, IUnknown** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    if (!made) return E_OUTOFMEMORY;
    *copy = static_cast<I*>(made.Get());
    (*copy)->AddRef();
    return S_OK;
}

}  // namespace

// ---- output as a collector ----------------------------------------------------------

HRESULT HostOutput::Collect(IUnknown* object) {
    if (!object) return E_POINTER;
    // Stored by identity, so the interface through which the caller passed the object makes no
    // difference.
    collected_.emplace_back(ComIdentity(object));
    return S_OK;
}

void HostOutput::DeleteCollected() {
    std::vector<ComPtr<IUnknown>> objects;
    // The member list is emptied before anything is deleted: an object collected during a deletion
    // lands in the fresh list and does not disturb the loop. The local list keeps each object
    // alive through its own deletion.
    objects.swap(collected_);
    for (const auto& o : objects) ReDeleteObject(o.Get());
}

// ---- values, planes, profiles --------------------------------------------------------

HRESULT HostValue::MakeCopy(IUnknown** copy) {
    // A value can exist without a document, and so can its copy. The other kinds here need a
    // linked document and answer E_FAIL without one.
    ComPtr<HostValue> made = LinkedDocument() ? LinkedDocument()->AddValue(value_) : ComMake<HostValue>(value_);
    return handOutCopy<HostValue, IJValue>(made, copy);
}

HRESULT HostValue::TakeStateOf(IUnknown* original, IJObjectCopier*) {
    HostValue* from = hostObjectOf<HostValue, IJValue>(original);
    if (!from) return E_INVALIDARG;
    value_ = from->value_;
    return S_OK;
}

HRESULT HostRefPlane::MakeCopy(IUnknown** copy) {
    if (!LinkedDocument()) return E_FAIL;
    return handOutCopy<HostRefPlane, IJRefPlane>(LinkedDocument()->AddRefPlane(plane_), copy);
}

HRESULT HostRefPlane::TakeStateOf(IUnknown* original, IJObjectCopier*) {
    HostRefPlane* from = hostObjectOf<HostRefPlane, IJRefPlane>(original);
    if (!from) return E_INVALIDARG;
    plane_ = from->plane_;
    return S_OK;
}

HRESULT HostRefPlane::Transform(const GTransform* transform) {
    if (!finiteTransform(transform)) return E_INVALIDARG;
    movePlaneRecord(*transform, plane_);
    return S_OK;
}

HRESULT HostProfile::MakeCopy(IUnknown** copy) {
    // Only the plane goes over at this stage; curves, points, parents and keys follow in
    // TakeStateOf().
    if (!LinkedDocument()) return E_FAIL;
    return handOutCopy<HostProfile, IJProfile>(LinkedDocument()->AddProfile(plane_), copy);
}

HRESULT HostProfile::TakeStateOf(IUnknown* original, IJObjectCopier*) {
    HostProfile* from = hostObjectOf<HostProfile, IJProfile>(original);
    if (!from) return E_INVALIDARG;
    if (from == this) return S_OK;
    plane_ = from->plane_;
    curves_ = from->curves_;
    points_ = from->points_;
    pointKeys_ = from->pointKeys_;
    parents_ = from->parents_;
    exclude_ = from->exclude_;
    sidePoint_ = from->sidePoint_;
    hasSidePoint_ = from->hasSidePoint_;
    referencePoint_ = from->referencePoint_;
    hasReferencePoint_ = from->hasReferencePoint_;
    // The key counters go along with pointKeys_, so the copy carries on from the same key state as
    // the original.
    nextKey_ = from->nextKey_;
    lastKey_ = from->lastKey_;
    // The curves have been replaced, so the wire is dropped, as it is after Transform().
    DropWire();
    return S_OK;
}

// ---- selections -------------------------------------------------------------------

HRESULT HostSelection::GetPath(int capacity, unsigned char* bytes, int* length) {
    if (!length) return E_POINTER;
    *length = static_cast<int>(path_.size());
    if (path_.empty()) return S_OK;
    // The length is already set, so a caller can ask with a null buffer first and come back with
    // enough room. For a path of 12 bytes, a capacity of 8 gives S_FALSE, a length of 12 and no
    // bytes.
    if (!bytes || capacity < *length) return S_FALSE;
    std::copy(path_.begin(), path_.end(), bytes);
    return S_OK;
}

HRESULT HostSelection::SetPath(int length, const unsigned char* bytes) {
    if (length <= 0) return E_INVALIDARG;
    if (!bytes) return E_POINTER;
    path_.assign(bytes, bytes + length);
    // The point state starts over with the new path, so that nothing from the former one is
    // carried on.
    points_.clear();
    pointAt_ = 0;
    pointsRead_ = false;
    return S_OK;
}

HRESULT HostSelection::MakeCopy(IUnknown** copy) {
    if (!LinkedDocument()) return E_FAIL;
    return handOutCopy<HostSelection, IJTopoProxy>(LinkedDocument()->AddSelection(entities_), copy);
}

HRESULT HostSelection::TakeStateOf(IUnknown* original, IJObjectCopier* copier) {
    HostSelection* from = hostObjectOf<HostSelection, IJTopoProxy>(original);
    if (!from) return E_INVALIDARG;
    if (from == this) return S_OK;
    entities_ = from->entities_;
    path_ = from->path_;
    points_.clear();
    pointAt_ = 0;
    pointsRead_ = false;
    // The owner is never copied for a selection's sake: only a copy the
    // copier already made stands for it.
    ComPtr<IUnknown> owner = from->owner_;
    // When the copier has no copy to offer, the selection keeps the original's owner. A mapped
    // pointer brings a reference with it: Attach takes that over, and on any result but S_OK it is
    // released instead.
    if (owner && copier) {
        IUnknown* mapped = nullptr;
        if (copier->LookupCopy(owner.Get(), &mapped) == S_OK && mapped) owner.Attach(mapped);
        else if (mapped) mapped->Release();
    }
    owner_ = owner;
    return S_OK;
}

HRESULT HostProfile::Transform(const GTransform* transform) {
    if (!finiteTransform(transform)) return E_INVALIDARG;
    for (HostCurveRecord& c : curves_) {
        movePoint(*transform, c.start);
        movePoint(*transform, c.end);
        // The center of any other curve type is left as it stands.
        if (c.type == HostCurveArc) movePoint(*transform, c.center);
    }
    for (tagGPosition& p : points_) {
        double xyz[3] = {p.x, p.y, p.z};
        movePoint(*transform, xyz);
        p = tagGPosition{xyz[0], xyz[1], xyz[2]};
    }
    // The side and reference points are moved even when their has-flags are off; the flags
    // themselves do not change.
    double side[3] = {sidePoint_.x, sidePoint_.y, sidePoint_.z};
    movePoint(*transform, side);
    sidePoint_ = tagGPosition{side[0], side[1], side[2]};
    double reference[3] = {referencePoint_.x, referencePoint_.y, referencePoint_.z};
    movePoint(*transform, reference);
    referencePoint_ = tagGPosition{reference[0], reference[1], reference[2]};
    movePlaneRecord(*transform, plane_);
    DropWire();
    return S_OK;
}

// ---- features ---------------------------------------------------------------------------

HRESULT HostFeature::MakeCopy(IUnknown** copy) {
    // Gives a bare feature with name, type and version. The inputs wait for TakeStateOf(), because
    // mapping them takes the copier.
    if (!LinkedDocument()) return E_FAIL;
    return handOutCopy<HostFeature, IJFeature>(LinkedDocument()->AddFeature(name_, type_, version_), copy);
}

// Fills a feature from the original, with the objects it refers to passed through the copier. The
// name is not taken, as MakeCopy() already gave it, and parent_, previous_ and follower_ stay this
// feature's own.
HRESULT HostFeature::TakeStateOf(IUnknown* original, IJObjectCopier* copier) {
    HostFeature* from = hostObjectOf<HostFeature, IJFeature>(original);
    if (!from || !copier) return E_INVALIDARG;
    if (from == this) return S_OK;
    type_ = from->type_;
    version_ = from->version_;
    argumentIds_ = from->argumentIds_;
    function_ = from->function_;
    // Mapped into a local table first, so a failed mapping leaves inputs_ untouched. An original
    // without inputs leaves this feature without inputs too.
    std::unique_ptr<ArgTable> inputs;
    if (from->inputs_) {
        inputs = from->inputs_->Mapped(&copyThroughCopier, copier);
        if (!inputs) return E_FAIL;
        inputs->Unhold(ComIdentity(GetUnknown()));  // the feature's own input is no reference
    }
    inputs_ = std::move(inputs);
    // Property proxies of the copy's own, each relating what the original's
    // relates as the copier copies it: a property store the copier pairs
    // with an old copy's comes back as that store.
    std::vector<ComPtr<IUnknown>> proxies;
    for (const auto& p : from->propertyProxies_) {
        // Proxies of another class are passed over, as only a HostPropertyProxy shows what it
        // relates.
        auto* source = hostObjectOf<HostPropertyProxy, IJTopoProxy>(p.Get());
        if (!source) continue;
        ComPtr<HostPropertyProxy> made = HostPropertyProxy::HeldBy(GetUnknown());
        if (!made) return E_OUTOFMEMORY;
        for (const auto& r : source->related) {
            IUnknown* copy = nullptr;
            if (FAILED(copier->CopyThrough(r.Get(), &copy))) return E_FAIL;
            ComPtr<IUnknown> held;
            held.Attach(copy);
            // A related object for which the copier gives null is left out of the new proxy.
            if (held) made->related.push_back(held);
        }
        proxies.emplace_back(static_cast<IJTopoProxy*>(made.Get()));
    }
    // Someone else may still hold the replaced proxies, so they are told to forget this feature
    // before it lets them go. The new ones were built aside, so a failure above leaves the old set
    // in place.
    for (const auto& p : propertyProxies_)
        if (auto* mine = hostObjectOf<HostPropertyProxy, IJTopoProxy>(p.Get())) mine->ForgetOwner();
    propertyProxies_ = std::move(proxies);
    deleted_ = false;
    return S_OK;
}

HostFeature::~HostFeature() {
    // A proxy lives on if others hold it, so its tie to this feature must be cut before the
    // feature is gone.
    for (const auto& p : propertyProxies_)
        if (auto* mine = hostObjectOf<HostPropertyProxy, IJTopoProxy>(p.Get())) mine->ForgetOwner();
}

HRESULT HostFeature::EnumerateProxies(IEnumUnknown** proxies) {
    if (!proxies) return E_POINTER;
    std::vector<IUnknown*> objects;
    for (const auto& p : propertyProxies_) objects.push_back(p.Get());
    ComPtr<HostEnum> e = ComMake<HostEnum>(objects);
    if (!e) return E_OUTOFMEMORY;
    *proxies = e.Detach();
    return S_OK;
}

void HostFeature::AddPropertyProxy(IUnknown* proxy) {
    if (proxy) propertyProxies_.emplace_back(proxy);
}

// ---- property items ------------------------------------------------------------------

HRESULT HostPropertyItem::MakeCopy(IUnknown** copy) {
    if (!LinkedDocument()) return E_FAIL;
    return handOutCopy<HostPropertyItem, IJPropertyStore>(LinkedDocument()->AddPropertyItem(style_, attribute2_),
                                                          copy);
}

HRESULT HostPropertyItem::TakeStateOf(IUnknown* original, IJObjectCopier*) {
    HostPropertyItem* from = hostObjectOf<HostPropertyItem, IJPropertyStore>(original);
    if (!from) return E_INVALIDARG;
    if (from == this) return S_OK;
    style_ = from->style_;
    attribute2_ = from->attribute2_;
    // refs_ holds bare pointers counted by hand: a reference is taken for each one copied, and the
    // old ones are released before the assignment overwrites them.
    for (IUnknown* r : from->refs_) r->AddRef();
    for (IUnknown* r : refs_) r->Release();
    refs_ = from->refs_;
    return S_OK;
}

// The object itself stays and is only marked. It lets go of its inputs and neighbours so that it
// no longer keeps them alive; TakeStateOf() clears the mark again.
HRESULT HostFeature::DeleteObject() {
    deleted_ = true;
    inputs_.reset();
    previous_.Reset();
    follower_.Reset();
    return S_OK;
}

HRESULT HostFeature::IsDeleted(int* deleted) {
    if (!deleted) return E_POINTER;
    *deleted = deleted_ ? 1 : 0;
    return S_OK;
}

HRESULT HostFeature::SetArgument(int position, const AssocArg* record) {
    if (!record) return E_POINTER;
    // Set() would grow the table for a position past the end, so the range is tested here: with
    // three inputs, position 3 is refused. A list with elements cannot be replaced by a single
    // record.
    if (!inputs_ || position < 0 || position >= inputs_->Count() || inputs_->IsList(position)) return E_INVALIDARG;
    inputs_->Set(position, record->ref.object, record->ref.iid, record->ref.flags);
    return S_OK;
}

HRESULT HostFeature::GetParentObject(IUnknown** parent) {
    if (!parent) return E_POINTER;
    *parent = parent_.Get();
    // S_FALSE counts as success, so a caller that tests only SUCCEEDED must also look for null.
    // GetPreviousOwner() answers likewise.
    if (!*parent) return S_FALSE;
    (*parent)->AddRef();
    return S_OK;
}

HRESULT HostFeature::ConnectAfter(IUnknown* previous, int, int) {
    // Null clears the link. The two integers have no effect.
    previous_ = ComPtr<IUnknown>(previous ? ComIdentity(previous) : nullptr);
    return S_OK;
}

HRESULT HostFeature::GetPreviousOwner(IUnknown** previous) {
    if (!previous) return E_POINTER;
    *previous = previous_.Get();
    if (!*previous) return S_FALSE;
    (*previous)->AddRef();
    return S_OK;
}

HRESULT HostFeature::SetName(const char* name) {
    if (!name) return E_POINTER;
    // The limit leaves out the closing zero: 255 bytes pass, 256 are refused and the old name
    // stays.
    if (std::strlen(name) > kLongestFeatureName) return E_INVALIDARG;
    name_ = name;
    return S_OK;
}

HRESULT HostFeature::LinkFollower(IJBodyFeature* follower) {
    // This link and previous_ both count as references, so two features linked to each other stay
    // alive until DeleteObject() or a null link breaks the ring.
    follower_ = ComPtr<IUnknown>(follower ? ComIdentity(follower) : nullptr);
    return S_OK;
}

HRESULT HostFeature::IsOn(int* on) {
    if (!on) return E_POINTER;
    *on = on_ ? 1 : 0;
    return S_OK;
}

}  // namespace tbhost
