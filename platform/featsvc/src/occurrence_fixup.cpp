// The proxy fix-up of a copied occurrence: copied proxies that still name
// the parents' topology are pointed at the copies'.
#include <featsvc/fs_pattern.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/copy_engine.h>
#include <tarnbrook/proxy_paths.h>

#include <vector>

namespace {

// Rewrites one proxy's path by the id map; S_FALSE when it names nothing
// the map moves.
HRESULT RetargetProxyPath(IJProxyPath* proxy, const std::vector<int>& from, const std::vector<int>& to) {
    int length = 0;
    // The call without a buffer only asks for the length. An empty path has nothing to move and
    // counts as unchanged.
    HRESULT hr = proxy->GetPath(0, nullptr, &length);
    if (FAILED(hr)) return hr;
    if (length <= 0) return S_FALSE;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (proxy->GetPath(length, bytes.data(), &length) != S_OK) return E_FAIL;
    NmPath* path = nullptr;
    hr = NmLoadPath(length, bytes.data(), nullptr, &path, 0, 0);
    if (FAILED(hr)) return hr;
    int changed = 0;
    // The two vectors are read as pairs, so they must be of equal length. The count of changes
    // decides whether anything is written back.
    hr = NmRetargetPathFeatures(path, static_cast<int>(from.size()), from.data(), to.data(), &changed);
    unsigned char* rewritten = nullptr;
    int rewrittenLength = 0;
    if (SUCCEEDED(hr) && changed > 0) hr = NmGetPathBytes(path, &rewrittenLength, &rewritten);
    if (SUCCEEDED(hr) && changed > 0) hr = proxy->SetPath(rewrittenLength, rewritten);
    // The bytes are needed until SetPath has returned, and both they and the path are freed before
    // the result is tested, so a failure leaks neither.
    if (rewritten) NmFreePathBytes(rewritten);
    NmFreePath(path);
    if (FAILED(hr)) return hr;
    return changed > 0 ? S_OK : S_FALSE;
}

}  // namespace

// Works in two passes: it first builds the id map from the parts and the profiles, then rewrites
// the proxies among the copies. A failure in the second pass leaves the proxies already rewritten
// with their new paths.
extern "C" HRESULT FsFixupOccurrenceProxies(IUnknown*, IUnknown*, const int* parentIds, const int* profileIds,
                                            const int* profileCopyIds, int profileIdCount, IUnknown*, int n,
                                            IUnknown** parts, IUnknown* occurrence, IUnknown* copier, IUnknown*,
                                            int* check) {
    if (!check) return E_POINTER;
    *check = 0;
    if (!occurrence || !copier || !parts || !parentIds) return E_POINTER;
    if (n < 1 || profileIdCount < 0) return E_INVALIDARG;
    if (profileIdCount > 0 && (!profileIds || !profileCopyIds)) return E_POINTER;
    ComPtr<IJObjectCopier> map = ComQuery<IJObjectCopier>(copier);
    if (!map) return E_INVALIDARG;

    // Parents 10 and 11 copied to features 20 and 21, with profile 5 copied to 6, give from = {10,
    // 11, 5} and to = {20, 21, 6}.
    std::vector<int> from, to;
    for (int i = 0; i < n; ++i) {
        if (!parts[i]) return E_POINTER;
        IUnknown* copy = nullptr;
        // Each part must have a copy, since a gap would leave proxies naming the parent's
        // topology.
        if (map->LookupCopy(parts[i], &copy) != S_OK || !copy) {
            if (copy) copy->Release();
            return E_FAIL;
        }
        int copyId = 0;
        const HRESULT hr = NmGetFeatureId(copy, &copyId);
        copy->Release();
        if (FAILED(hr)) return E_FAIL;
        from.push_back(parentIds[i]);
        to.push_back(copyId);
    }
    for (int k = 0; k < profileIdCount; ++k) {
        from.push_back(profileIds[k]);
        to.push_back(profileCopyIds[k]);
    }

    IUnknown* original = nullptr;
    IUnknown* copy = nullptr;
    for (HRESULT walk = map->First(&original, &copy, nullptr); walk == S_OK;
         walk = map->Next(&original, &copy, nullptr)) {
        // Attach takes over the references that the walk returned, so they are released at the end
        // of each round, also when it is left by continue.
        ComPtr<IUnknown> heldOriginal, heldCopy;
        heldOriginal.Attach(original);
        heldCopy.Attach(copy);
        original = copy = nullptr;
        // An object mapped to itself was not copied, and rewriting its path would change the
        // original.
        if (!heldCopy || ComIdentity(heldCopy.Get()) == ComIdentity(heldOriginal.Get())) continue;
        ComPtr<IJProxyPath> proxy = ComQuery<IJProxyPath>(heldCopy.Get());
        if (!proxy) continue;
        // S_FALSE from a proxy that needs no change is not a failure, and the walk goes on.
        if (FAILED(RetargetProxyPath(proxy.Get(), from, to))) return E_FAIL;
    }
    *check = ComQuery<IJFeatureContext>(occurrence) ? 1 : 0;
    return S_OK;
}
