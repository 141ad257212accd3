// Part services over an assembly member: copies of its bodies, its roadmap
// and the assembly data of where it occurs.
#include <featsvc/fs_member.h>

#include <gmkernel/gm.h>
#include <tarnbrook/weld_interfaces.h>

#include <atomic>
#include <memory>
#include <new>
#include <vector>

namespace {

// Atomic because JNotifyIDS raises it without a lock.
std::atomic<int> gNotifications{0};

// The member's body list interface (null when it has none).
IJMemberPartBodies* BodiesOf(IUnknown* object) {
    if (!object) return nullptr;
    void* p = nullptr;
    // QueryInterface adds a reference, so whoever gets a non-null pointer from here has to Release
    // it.
    if (FAILED(object->QueryInterface(IJMemberPartBodies::iid, &p))) return nullptr;
    return static_cast<IJMemberPartBodies*>(p);
}

// A failed class query counts as "not a body", so stale or foreign tags end up as a plain false.
bool IsBody(int body) {
    int cls = 0;
    return body != 0 && GM_ENTITY_ask_class(body, &cls) == GM_ERR_OK && cls == GM_CLASS_body;
}

// A copy of the body in its own partition (0 on failure).
int CopyOf(int body) {
    if (!IsBody(body)) return 0;
    GM_tag_t copy = 0;
    return GM_ENTITY_copy(body, &copy) == GM_ERR_OK ? copy : 0;
}

}  // namespace

// The body object is asked first and the member only when that object is null or has no body list.
// On success the caller owns the copy, which then lives in the given partition.
extern "C" HRESULT FsCopyMemberPartBody(IUnknown* member, IUnknown* bodyObject, int partition, int* body) {
    if (!body) return E_POINTER;
    *body = 0;
    IJMemberPartBodies* bodies = BodiesOf(bodyObject);
    if (!bodies) bodies = BodiesOf(member);
    if (!bodies) return E_NOINTERFACE;
    int source = 0;
    HRESULT hr = bodies->GetPartBody(&source);
    // Released before the result is looked at, so none of the returns below has to do it.
    bodies->Release();
    if (FAILED(hr)) return hr;
    GM_logical_t isPartition = 0;
    // Checked before copying, so a wrong partition leaves no stray body behind.
    if (GM_PARTITION_is(partition, &isPartition) != GM_ERR_OK || !isPartition) return E_INVALIDARG;
    const int copy = CopyOf(source);
    if (!copy) return E_FAIL;
    // The copy starts in a partition of its own. Until the move succeeds nobody else knows its
    // tag, so a failure has to delete it here.
    if (GM_BODY_change_partition(copy, partition) != GM_ERR_OK) {
        GM_ENTITY_delete(1, &copy);
        return E_FAIL;
    }
    *body = copy;
    return S_OK;
}

// S_FALSE with a zero body means that the member has no further body. Unlike FsCopyMemberPartBody,
// the copy is not moved to a partition of the caller's choice.
extern "C" HRESULT FsGetMemberPartBody(IUnknown* member, int* body) {
    if (!body) return E_POINTER;
    *body = 0;
    IJMemberPartBodies* bodies = BodiesOf(member);
    if (!bodies) return E_NOINTERFACE;
    int further = 0;
    HRESULT hr = bodies->GetFurtherBody(&further);
    bodies->Release();
    if (FAILED(hr)) return hr;
    if (!further) return S_FALSE;
    *body = CopyOf(further);
    return *body ? S_OK : E_FAIL;
}

// Gives either copies of all further bodies or none. The caller owns the bodies and the array,
// which comes from new[] and so needs delete[].
extern "C" HRESULT FsGetMemberPartBodies(IUnknown* member, int** out, int* count) {
    if (!out || !count) return E_POINTER;
    *out = nullptr;
    *count = 0;
    IJMemberPartBodies* bodies = BodiesOf(member);
    if (!bodies) return E_NOINTERFACE;
    int n = 0;
    // The call without a buffer only asks for the number of bodies; the second one fills an array
    // of that size.
    HRESULT hr = bodies->GetFurtherBodies(0, nullptr, &n);
    std::vector<int> sources(static_cast<std::size_t>(n > 0 ? n : 0));
    if (SUCCEEDED(hr) && n > 0) hr = bodies->GetFurtherBodies(n, sources.data(), &n);
    bodies->Release();
    if (FAILED(hr)) return hr;
    if (sources.empty()) return S_FALSE;
    std::unique_ptr<int[]> copies(new (std::nothrow) int[sources.size()]);
    if (!copies) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        copies[i] = CopyOf(sources[i]);
        if (!copies[i]) {
            // If the third of five copies fails, the first two are deleted here. The outputs are
            // still null and 0, and the unique_ptr frees the array.
            for (std::size_t j = 0; j < i; ++j) GM_ENTITY_delete(1, &copies[j]);
            return E_FAIL;
        }
    }
    *count = static_cast<int>(sources.size());
    *out = copies.release();
    return S_OK;
}

// The key is cleared before the member is tested, so a null member leaves an unset key and not an
// old one.
extern "C" HRESULT OhGetMemberRoadmap(IUnknown* member, ReObjectKey* roadmap) {
    if (!roadmap) return E_POINTER;
    *roadmap = ReObjectKey{};
    if (!member) return E_INVALIDARG;
    return ReObjectKeyFromObject(member, roadmap);
}

extern "C" HRESULT JNotifyIDS(int, IUnknown* context, int, int) {
    if (!context) return E_INVALIDARG;
    ++gNotifications;
    return S_OK;
}

extern "C" int JNotifyIDSCount() { return gNotifications.load(); }

// Hands out the stored tag itself, not a copy. The tag is written even when it no longer names a
// body, so the result code decides whether it may be used.
HRESULT QXPartData::GetBody(int, int, int* body, int) const {
    if (!body) return E_POINTER;
    *body = body_;
    return IsBody(body_) ? S_OK : E_FAIL;
}

Vesmar::Vesmar() = default;

Vesmar::~Vesmar() {
    // Gives back the reference that SetContext got from QueryInterface.
    if (context_) context_->Release();
}

// The new interface is obtained before the old one is released. A failed call therefore keeps the
// previous context and roadmap, and setting the same context again cannot drop its last reference
// in between.
HRESULT Vesmar::SetContext(IUnknown* context, const ReObjectKey* roadmap) {
    if (!context || !roadmap) return E_POINTER;
    if (!ReObjectKeyIsSet(roadmap)) return E_INVALIDARG;
    void* p = nullptr;
    HRESULT hr = context->QueryInterface(IJAssemblyContext::iid, &p);
    if (FAILED(hr)) return hr;
    if (!p) return E_NOINTERFACE;
    if (context_) context_->Release();
    context_ = static_cast<IJAssemblyContext*>(p);
    roadmap_ = *roadmap;
    return S_OK;
}

// Works only after a successful SetContext, which supplies both the context and the roadmap passed
// here.
HRESULT Vesmar::GetOccurrenceMatrix(tagG4x4* matrix) {
    if (!matrix) return E_POINTER;
    if (!context_) return E_UNEXPECTED;
    return context_->GetOccurrenceMatrix(&roadmap_, matrix);
}

// The caller owns the returned object. S_FALSE with null data means that the occurrence has no
// body; the tag is not checked until QXPartData::GetBody is called.
HRESULT Vesmar::GetPartData(int, QXPartData** data) {
    if (!data) return E_POINTER;
    *data = nullptr;
    if (!context_) return E_UNEXPECTED;
    int body = 0;
    HRESULT hr = context_->GetPartDataBody(&roadmap_, &body);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE || !body) return S_FALSE;
    *data = new (std::nothrow) QXPartData(body);
    return *data ? S_OK : E_OUTOFMEMORY;
}
