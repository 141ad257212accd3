// The host's weldment: assembly members, their sources and weld parts.
#include <host/host_weldment.h>

#include <com/variant.h>
#include <gmkernel/gm.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tbhost {

namespace {

// The empty braces zero the translation and the flags, but the scale has to be set: the map is
// scale * (matrix * p) + translation, so a scale of 0 would send every point to the origin.
GTransform Identity() {
    GTransform t{};
    t.matrix = McMakeMatrix3x3({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1);
    t.scale = 1.0;
    return t;
}

tagG4x4 IdentityMatrix() {
    tagG4x4 m{};
    // The step of 5 walks the diagonal: elements 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i) m.m[5 * i] = 1.0;
    return m;
}

// The occurrence of a member as its own interface.
class HostMemberOccurrence final : public ComObject<HostMemberOccurrence, IJMemberOccurrence> {
public:
    explicit HostMemberOccurrence(HostWeldMember* member) : member_(member) {}
    HRESULT GetMemberBody(int, int, int* body) override {
        if (!body) return E_POINTER;
        // Noted before the lookup, so a query that then fails for want of a body still counts; one
        // with a null pointer does not.
        member_->NoteOccurrenceBodyQuery();
        return member_->GetPartBody(body);
    }

private:
    // A counted reference, since a caller may keep the occurrence after letting go of the member.
    ComPtr<HostWeldMember> member_;
};

// A link placing a member.
class HostMemberLink final : public ComObject<HostMemberLink, IJOleLink> {
public:
    explicit HostMemberLink(const GTransform& placement) : placement_(placement) {}
    HRESULT GetLinkTransform(GTransform* transform) override {
        if (!transform) return E_POINTER;
        *transform = placement_;
        return S_OK;
    }
    HRESULT GetSource(REFIID, void** source) override {
        if (source) *source = nullptr;
        return E_NOTIMPL;
    }

private:
    // A copy, so a later SetLink on the member does not move links already given out.
    GTransform placement_;
};

}  // namespace

HostWeldMember::HostWeldMember(HostDocument* memberDocument)
    : member_(memberDocument), occurrence_(IdentityMatrix()), transform_(Identity()), link_(Identity()) {}

// Occurrence and link are made afresh on each request, so two calls give two distinct objects. The
// local pointer holds the new object only until return; the reference from QueryInterface then
// keeps it alive.
HRESULT HostWeldMember::GetMemberInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IJMemberOccurrence::iid) {
        if (withoutOccurrence_) return E_NOINTERFACE;
        ComPtr<HostMemberOccurrence> o(new HostMemberOccurrence(this));
        return o->QueryInterface(iid, out);
    }
    if (iid == IJOleLink::iid) {
        if (!hasLink_) return E_NOINTERFACE;
        ComPtr<HostMemberLink> l(new HostMemberLink(link_));
        return l->QueryInterface(iid, out);
    }
    return E_NOINTERFACE;
}

HRESULT HostWeldMember::GetMemberTransform(GTransform* transform) {
    if (!transform) return E_POINTER;
    *transform = transform_;
    return S_OK;
}

HRESULT HostWeldMember::GetPartBody(int* body) {
    if (!body) return E_POINTER;
    *body = member_ && member_->Part() ? member_->Part()->Body() : 0;
    int cls = 0;
    // A tag of 0 stops here without a kernel call. Callers must go by the result, because a tag of
    // another class gives E_FAIL yet stays in *body.
    return *body && GM_ENTITY_ask_class(*body, &cls) == GM_ERR_OK && cls == GM_CLASS_body ? S_OK : E_FAIL;
}

HRESULT HostWeldMember::GetFurtherBody(int* body) {
    if (!body) return E_POINTER;
    *body = further_.empty() ? 0 : further_.front();
    return S_OK;
}

HRESULT HostWeldMember::GetFurtherBodies(int capacity, int* bodies, int* count) {
    if (!count) return E_POINTER;
    // The first tag belongs to GetFurtherBody, so three stored tags count as 2 here; without the
    // test an empty list would report -1.
    const int n = further_.size() > 1 ? static_cast<int>(further_.size()) - 1 : 0;
    *count = n;
    // Asks for the count alone; bodies may be null.
    if (capacity <= 0) return S_OK;
    if (!bodies || capacity < n) return E_INVALIDARG;
    std::copy(further_.begin() + 1, further_.end(), bodies);
    return S_OK;
}

void HostWeldMember::SetOccurrenceTranslation(double x, double y, double z) {
    // Starts from the identity, so the new translation replaces the earlier one instead of adding
    // to it. In row-vector form it sits in the fourth row, elements 12 to 14.
    occurrence_ = IdentityMatrix();
    occurrence_.m[12] = x;
    occurrence_.m[13] = y;
    occurrence_.m[14] = z;
}

void HostWeldMember::SetLink(const GTransform* placement) {
    hasLink_ = placement != nullptr;
    link_ = placement ? *placement : Identity();
}

HostWeldSource::HostWeldSource(HostWeldMember* member) : member_(member) {}

HRESULT HostWeldSource::GetSourceState(int, void** value) {
    if (!value) return E_POINTER;
    *value = CoTaskMemAlloc(sizeof(int));
    // The caller owns this block and frees it with CoTaskMemFree.
    if (*value) {
        *static_cast<int*>(*value) = notLoaded_ ? 1 : 0;
        ++valuesHandedOut_;
    }
    return notLoaded_ ? S_FALSE : S_OK;
}

HRESULT HostWeldSource::GetContextObject(int, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    return QueryInterface(iid, object);
}

// The roadmap must be the key of this source's own member. The check also covers a null member,
// which lets the callers use member_ once it succeeds.
HRESULT HostWeldSource::CheckRoadmap(const ReObjectKey* roadmap) const {
    if (!roadmap || !member_) return E_POINTER;
    ReObjectKey key{};
    HRESULT hr = ReObjectKeyFromObject(member_->GetUnknown(), &key);
    if (FAILED(hr)) return hr;
    return ReObjectKeyEquals(&key, roadmap) ? S_OK : E_INVALIDARG;
}

HRESULT HostWeldSource::GetOccurrenceMatrix(const ReObjectKey* roadmap, tagG4x4* matrix) {
    if (!matrix) return E_POINTER;
    HRESULT hr = CheckRoadmap(roadmap);
    if (FAILED(hr)) return hr;
    *matrix = member_->Occurrence();
    return S_OK;
}

HRESULT HostWeldSource::GetPartDataBody(const ReObjectKey* roadmap, int* body) {
    if (!body) return E_POINTER;
    *body = 0;
    HRESULT hr = CheckRoadmap(roadmap);
    if (FAILED(hr)) return hr;
    // S_FALSE passes a FAILED test, so callers must also look at *body, which is still 0.
    if (member_->WithoutPartData()) return S_FALSE;
    return member_->GetPartBody(body);
}

ComPtr<HostWeldMember> AddWeldMember(HostDocument* weldment, HostDocument* memberDocument) {
    ComPtr<HostWeldMember> m(new HostWeldMember(memberDocument));
    weldment->Register(m->GetUnknown(), CLSID_HostWeldMember);
    m->Link(weldment, m->GetUnknown());
    return m;
}

ComPtr<HostWeldSource> AddWeldSource(HostDocument* weldment, HostWeldMember* member) {
    ComPtr<HostWeldSource> s(new HostWeldSource(member));
    weldment->Register(s->GetUnknown(), CLSID_HostWeldSource);
    s->Link(weldment, s->GetUnknown());
    return s;
}

ComPtr<HostFeature> AddWeldPart(HostDocument* weldment, HostWeldMember* member, HostWeldSource* source,
                                IUnknown* bodyObject, int version) {
    ComPtr<HostFeature> f = weldment->AddFeature("WeldPart", kHostWeldPartFeatureType, version);
    auto args = std::make_unique<ArgTable>(8);
    // Each cast picks the base pointer that matches the interface id stored beside it.
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJWeldPartMember*>(member), IJWeldPartMember::iid);
    args->Set(2, static_cast<IJWeldPartSource*>(source), IJWeldPartSource::iid);
    // Without a body object slot 3 stays unset.
    if (bodyObject) args->Set(3, bodyObject, IID_IUnknown);
    // The feature takes over the table here, so every slot must be filled before this call.
    f->SetRecompute("JMWeldPartAssocFunction", std::move(args));
    return f;
}

}  // namespace tbhost
