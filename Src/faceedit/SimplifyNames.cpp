// Persistent names of the topology that deleting faces and healing makes.
// Before the deletion the entities around the wound get the feature's
// temporary token attributes; afterwards each new edge is bound-named from
// the tokens of the faces it lies between (or, for the face-set deletion,
// every tokenised edge from its own token), and the tokens go again.
#include <tarnbrook/simplify.h>

#include <entlist/taglist.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <vector>

#include "faceedit/SimplifyNames.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"

namespace {

constexpr char kHealedEdgeBindFunction[] = "OffSurfTokenBndFunc";
constexpr int kHealedEdgeNameFlags = 1;
// The delete-faces kind whose tokens go on the faces around the wound.
constexpr int kTokenizeFacesKind = 169;

// Whether the naming service can make a path to the entity, which a token
// needs: a face or edge of the kernel's own making (no names, and for an
// edge fewer than two named faces around it) has none and gets no token.
// Other failures of the path query are failures.
HRESULT HealTokenPathable(int entity, int body, IUnknown* domain, bool* pathable) {
    std::vector<unsigned char> bytes;
    const HRESULT hr = pf::EntityPathBytes(entity, body, domain, bytes);
    *pathable = SUCCEEDED(hr);
    return SUCCEEDED(hr) || hr == E_FAIL ? S_OK : hr;
}

}  // namespace

extern "C" HRESULT JMTokenizeDeleteFaceEdges(TAG_LIST* faces, int body, int kind, IUnknown* owner,
                                             IUnknown* domain, IUnknown* table) {
    static constexpr const char* kFunction = "JMTokenizeDeleteFaceEdges";
    if (!faces) return E_POINTER;
    const std::vector<int> gone = pf::TagsOf(*faces);
    TAG_LIST entities;
    for (int face : gone) {
        if (!face) continue;
        std::vector<int> edges;
        if (pf::FaceAskEdges(face, edges) != 0)
            return TB_REPORT(E_FAIL, "The edges of a face to delete could not be had.", kFunction);
        for (int edge : edges) {
            std::vector<int> around;
            if (pf::EdgeAskFaces(edge, around) != 0)
                return TB_REPORT(E_FAIL, "The faces of an edge could not be had.", kFunction);
            if (kind == kTokenizeFacesKind) {
                // the deleted faces and every face around them
                for (int f : around) entities.Add(f);
            } else if (around.size() > 1 &&
                       std::any_of(around.begin(), around.end(), [&](int f) {
                           return std::find(gone.begin(), gone.end(), f) == gone.end();
                       })) {
                // an edge of the wound's boundary
                entities.Add(edge);
            }
        }
    }
    TAG_LIST named;
    for (int entity : pf::TagsOf(entities)) {
        bool pathable = false;
        if (!entity || named.Contains(entity)) continue;
        if (FAILED(HealTokenPathable(entity, body, domain, &pathable)))
            return TB_REPORT(E_FAIL, "The path of an entity around the wound could not be had.", kFunction);
        if (pathable) named.Add(entity);
    }
    if (named.IsEmpty()) return S_OK;
    const HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table, owner, domain, &named);
    if (FAILED(hr)) return TB_REPORT(hr, "The tokens could not be written.", kFunction);
    return hr;
}

extern "C" HRESULT JMNameEdgeByTokens(IUnknown* domain, int edge, int featureId, TokenList* tokens, int body) {
    if (!tokens || tokens->IsEmpty()) return E_FAIL;
    const std::vector<unsigned char> key = tb::frame::BuildTokenKey(tokens, nullptr);
    const HRESULT hr = pf::CreateBoundName(domain, edge, kHealedEdgeBindFunction, GUID_NULL, featureId,
                                           static_cast<int>(key.size()), key.data(), kHealedEdgeNameFlags, body);
    return FAILED(hr) ? E_FAIL : hr;
}

extern "C" HRESULT JMMonikerizeDeleteFaceHealEdges(IUnknown* /*unused*/, IUnknown* domain, int featureId, int body,
                                                   TAG_LIST* newEdges) {
    HRESULT hr = S_OK;
    for (int edge : newEdges ? pf::TagsOf(*newEdges) : std::vector<int>{}) {
        if (!edge) continue;
        std::vector<int> around;
        if (pf::EdgeAskFaces(edge, around) != 0) {
            hr = TB_REPORT(E_FAIL, "The faces of a new edge could not be had.", "JMMonikerizeDeleteFaceHealEdges");
            break;
        }
        TokenList tokens;
        for (int f : around) {
            int token = 0;
            if (JMAttributeHasTokenAttribute(f, &token, nullptr) == 0 && token != 0) tokens.AddTail(token);
        }
        if (tokens.IsEmpty()) continue;  // between faces nobody named: left unnamed
        if (FAILED(JMNameEdgeByTokens(domain, edge, featureId, &tokens, body))) {
            hr = E_FAIL;
            break;
        }
    }
    if (FAILED(JMDeleteTemporaryAttributeTokens(body))) hr = E_FAIL;
    return hr;
}

extern "C" HRESULT JMMonikerizeAllBodyEdges(IUnknown* /*unused*/, IUnknown* domain, int featureId, int body) {
    std::vector<int> edges;
    if (pf::BodyAskEdges(body, edges) != 0) return E_FAIL;
    HRESULT hr = S_OK;
    for (int edge : edges) {
        int token = 0;
        if (JMAttributeHasTokenAttribute(edge, &token, nullptr) != 0) continue;
        TokenList tokens;
        if (token != 0) tokens.AddTail(token);
        if (FAILED(JMNameEdgeByTokens(domain, edge, featureId, &tokens, body))) {
            hr = E_FAIL;
            break;
        }
    }
    if (FAILED(JMDeleteTemporaryAttributeTokens(body))) hr = E_FAIL;
    return hr;
}
