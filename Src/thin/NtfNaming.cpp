// Naming the faces of protrusions and cutouts made normal to faces.
#include "thin/NtfNaming.h"

#include <gmkernel/gm.h>

#include <algorithm>

#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "thin/TagAttributes.h"

namespace {
// Number of leading words with value 1 in a side-face key. Changing it shifts the token's position
// and the length of each key built here.
constexpr int kNtfSideFaceKeyOnes = 3;

// Emits the low byte first by shifting, so the key bytes do not depend on the host's byte order:
// 0x01020304 becomes 04 03 02 01.
void NtfAppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

// The key is 16 bytes: three words of 1, then the token. Token 5 ends it with 05 00 00 00.
std::vector<std::uint8_t> NtfSideFaceKey(int token) {
    std::vector<std::uint8_t> key;
    for (int i = 0; i < kNtfSideFaceKeyOnes; ++i) NtfAppendLittleEndian(key, 1);
    NtfAppendLittleEndian(key, static_cast<std::uint32_t>(token));
    return key;
}

// Returns 0 on success and E_FAIL otherwise, including when the attribute definition comes back as
// 0. The naming loops below ignore the result, so a failed delete does not stop them.
extern "C" int JMDeleteTokenAttributes(int entity) {
    if (!pf::EntryCheck("JMDeleteTokenAttributes").Entities({entity})) return E_FAIL;
    int attdef = 0;
    if (!JMMonikerTableGetAttribDef(&attdef) || !attdef) return E_FAIL;
    return pf::DeleteAttribs(entity, attdef) ? E_FAIL : 0;
}

// The token reaches the new name only through the key bytes. Removal of names comes first and is
// not rolled back if CreateBoundName then fails.
extern "C" HRESULT JMNameNormalToFaceSideFace(int entity, IUnknown* domain, int namingId, int body, int token) {
    if (!pf::EntryCheck("JMNameNormalToFaceSideFace").Entities({entity, body})) return pf::kForeignInput;
    pf::RemoveNames(entity, 1);
    const std::vector<std::uint8_t> key = NtfSideFaceKey(token);
    return pf::CreateBoundName(domain, entity, kNtfSideFaceBindFunction, GUID_NULL, namingId,
                               static_cast<int>(key.size()), key.data(), 1, body);
}

// sources[i] pairs with products[i], so both arrays need count entries. The first failure returns
// at once, leaving earlier pairs named and their matches appended.
HRESULT JMNameThickenedEntities(int count, const int* sources, const int* products, int body, IUnknown* part,
                                IUnknown* feature, bool cutout, GrowList<int>* matchPairs) {
    ComPtr<IUnknown> domain, table;
    int namingId = -1;
    // With no feature, domain stays null and serves below as the switch that turns naming off.
    // Tags are still checked and matchPairs still filled, and the -1 in namingId never reaches a
    // naming call.
    if (feature) {
        if (FAILED(pf::GetFeatureDomain(feature, domain.ReleaseAndGetAddressOf())) || !domain) return E_FAIL;
        if (FAILED(pf::GetFeatureId(feature, &namingId))) return E_FAIL;
        if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain.Get(), feature, table.ReleaseAndGetAddressOf())) ||
            !table)
            return E_FAIL;
    }
    for (int i = 0; i < count; ++i) {
        const int source = sources[i], product = products[i];
        int tagged = 0;
        if (JMAskTagValue(source, &tagged) || !tagged) return E_FAIL;
        const bool sourceFace = pf::IsOfClass(source, GM_CLASS_face);
        const bool productFace = pf::IsOfClass(product, GM_CLASS_face);
        if (sourceFace && productFace) {
            // Matches are stored flat, two entries per pair. With tag value 10, source 20 and
            // product 30, a cutout appends 10, 20 and otherwise 10, 30. The naming call below
            // takes the opposite entity: 30 for a cutout, 20 otherwise.
            if (matchPairs) {
                if (!matchPairs->Append(tagged) || !matchPairs->Append(cutout ? source : product)) return E_OUTOFMEMORY;
            }
            if (domain)
                if (FAILED(pf::NameFromEntity(domain.Get(), tagged, cutout ? product : source, namingId, body)))
                    return E_FAIL;
            continue;
        }
        // A face whose product is not a face gets no name. Past this point the source is never a
        // face.
        if (!productFace && sourceFace) continue;
        if (!domain) continue;
        int token = 0, owner = 0;
        // A return of 0 means the token was found. Otherwise the tagged entity is put through the
        // moniker table, its token is read back and must be nonzero, and the attribute is then
        // removed from it.
        if (JMAttributeHasTokenAttribute(source, &token, &owner) != 0) {
            TAG_LIST one;
            one.Add(tagged);
            if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table.Get(), part, domain.Get(), &one))) return E_FAIL;
            if (JMAttributeHasTokenAttribute(tagged, &token, &owner) != 0 || !token) return E_FAIL;
            JMDeleteTokenAttributes(tagged);
        }
        // The value is already held in token, so the attribute can go before the product is named.
        JMDeleteTokenAttributes(source);
        if (FAILED(JMNameNormalToFaceSideFace(product, domain.Get(), namingId, body, token))) return E_FAIL;
    }
    return S_OK;
}

namespace {
// Versions below this get the short key. Higher versions still write this constant, not their own
// number, as the first word.
constexpr int kNtfTrimKeyVersion = 2;
constexpr int kNtfTrimPlaneSource = 3;
constexpr int kNtfTrimCurveSource = 2;
constexpr int kNtfTrimFaceMarker = 4;
constexpr const char* kNtfNamingSource = "Ntfutil";
}  // namespace

// Version 2, token 7, face tokens {9, 4, 9} and plane false give the words 2, 2, 7, 4, 4, 4, 9,
// where a marker 4 precedes each face token. Version 1 gives 1, 1, 7 and ignores both the face
// tokens and plane.
std::vector<std::uint8_t> NtfTrimEdgeKey(int version, int token, const std::vector<int>& faceTokens, bool plane) {
    std::vector<std::uint8_t> key;
    if (version < kNtfTrimKeyVersion) {
        NtfAppendLittleEndian(key, 1);
        NtfAppendLittleEndian(key, 1);
        NtfAppendLittleEndian(key, static_cast<std::uint32_t>(token));
        return key;
    }
    NtfAppendLittleEndian(key, kNtfTrimKeyVersion);
    NtfAppendLittleEndian(key, plane ? kNtfTrimPlaneSource : kNtfTrimCurveSource);
    NtfAppendLittleEndian(key, static_cast<std::uint32_t>(token));
    // Sorting a copy makes the key independent of face order, and std::unique needs it because it
    // drops only adjacent duplicates.
    std::vector<int> sorted = faceTokens;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int t : sorted) {
        NtfAppendLittleEndian(key, kNtfTrimFaceMarker);
        NtfAppendLittleEndian(key, static_cast<std::uint32_t>(t));
    }
    return key;
}

HRESULT JMNameTrimSurfaceEdge(int edge, int version, IUnknown* domain, int namingId, int body, int token,
                              const std::vector<int>& faceTokens, bool plane) {
    pf::RemoveNames(edge, 1);
    const std::vector<std::uint8_t> key = NtfTrimEdgeKey(version, token, faceTokens, plane);
    return pf::CreateBoundName(domain, edge, kNtfTrimEdgeBindFunction, GUID_NULL, namingId,
                               static_cast<int>(key.size()), key.data(), 1, body);
}

HRESULT JMMonikerizeTrimSurfaceEdges(const std::vector<int>& edges, int body, IUnknown* part, IUnknown* feature,
                                     int version, int planeId) {
    const char* fn = "JMMonikerizeTrimSurfaceEdges";
    ComPtr<IUnknown> domain, table;
    int namingId = -1;
    if (feature) {
        if (FAILED(pf::GetFeatureDomain(feature, domain.ReleaseAndGetAddressOf())) || !domain) {
            pf::ReportError(E_POINTER, "no domain", kNtfNamingSource, __LINE__, fn);
            return E_POINTER;
        }
        if (FAILED(pf::GetFeatureId(feature, &namingId))) return E_FAIL;
        if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain.Get(), feature, table.ReleaseAndGetAddressOf())) ||
            !table) {
            pf::ReportError(E_POINTER, "no moniker table", kNtfNamingSource, __LINE__, fn);
            return E_POINTER;
        }
    }
    // Gathers the faces of all edges, but is read only after the loop and only for version 0.
    std::vector<int> collected;
    for (int edge : edges) {
        if (!pf::IsOfClass(edge, GM_CLASS_edge)) return E_INVALIDARG;
        std::vector<int> faces;
        if (int err = pf::EdgeAskFaces(edge, faces)) {
            pf::ReportKernelError(err, "GM_EDGE_ask_faces", kNtfNamingSource, __LINE__, fn);
            return E_FAIL;
        }
        collected.insert(collected.end(), faces.begin(), faces.end());
        std::vector<int> faceTokens;
        // Only the first face contributes a token, so the list holds at most one entry. An edge
        // without faces leaves it empty, and its key ends after the edge token.
        if (version >= kNtfTrimKeyVersion && !faces.empty()) {
            int t = 0, owner = 0;
            const int has = JMAttributeHasTokenAttribute(faces.front(), &t, &owner);
            if (has == 1) return E_INVALIDARG;
            if (has != 0) return has;
            faceTokens.push_back(t);
        }
        // Runs before the domain test, so edges are checked and detached even when no feature was
        // given.
        if (JMDetachTag(edge)) return E_FAIL;
        if (!domain) continue;
        int token = 0, owner = 0;
        bool plane = false;
        const bool hasToken = JMAttributeHasTokenAttribute(edge, &token, &owner) == 0;
        // From version 2 on, an edge without a token borrows planeId, where 0 means none was
        // supplied. Setting plane changes the key's second word from 2 to 3, so a plane id and an
        // equal edge token still give different keys.
        if (version >= kNtfTrimKeyVersion) {
            if (!hasToken) {
                if (!planeId) return E_INVALIDARG;
                token = planeId;
                plane = true;
            }
        } else if (!hasToken) {
            TAG_LIST one;
            one.Add(edge);
            if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table.Get(), part, domain.Get(), &one))) return E_FAIL;
            token = 0;
        }
        JMDeleteTokenAttributes(edge);
        if (HRESULT hr = JMNameTrimSurfaceEdge(edge, version, domain.Get(), namingId, body, token, faceTokens, plane);
            FAILED(hr))
            return hr;
    }
    // Only version 0 names the neighbouring faces too, passing each as both entity arguments, and
    // only once every edge has been named.
    if (version == 0 && domain)
        for (int f : collected)
            if (FAILED(pf::NameModifiedFace(domain.Get(), f, f, namingId, 1, body))) return E_FAIL;
    return S_OK;
}
