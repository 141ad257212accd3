// The ordered set of loft cross sections: sizing, the read-only origins of
// the kernel loft, flow out of the origins, face and edge tokens,
// vertex-map tests, the kernel vertex matches, and the body made from a
// kernel loft or a skin output.
#include "loft/LoftCrossSection.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "loft/CurveSimplify.h"
#include "loft/LoftEdgeOps.h"
#include "loft/LoftFaceMaps.h"

namespace {

// Whether the body's faces hang together through shared edges: sheets that
// did not meet in the sewing stay apart in one body.
bool facesHangTogether(int body) {
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces) || faces.empty()) return false;
    std::vector<int> reached{faces.front()};
    for (size_t k = 0; k < reached.size(); ++k) {
        std::vector<int> edges;
        if (pf::FaceAskEdges(reached[k], edges)) return false;
        for (int e : edges) {
            std::vector<int> around;
            if (pf::EdgeAskFaces(e, around)) return false;
            for (int f : around)
                if (std::find(reached.begin(), reached.end(), f) == reached.end()) reached.push_back(f);
        }
    }
    return reached.size() == faces.size();
}

// How far a section's cap may lie from the skin's own cap it replaces: the
// sewing tolerance's order.
constexpr double kCapOffsetTolerance = 1e-4;

// Whether a section's cap sheet closes the skin where the skin's own cap
// sheet does: their faces share one centre of area. A path running on past
// the last section carries the skin beyond it, and a cap left at the
// section would close nothing.
bool capClosesSkinEnd(int cap, int skinCap) {
    std::vector<int> capFaces, skinFaces;
    if (pf::BodyAskFaces(cap, capFaces) || pf::BodyAskFaces(skinCap, skinFaces)) return false;
    if (capFaces.empty() || skinFaces.empty()) return false;
    tagGPosition a{}, b{};
    if (pf::TopolCentreOfGravity(capFaces, &a) || pf::TopolCentreOfGravity(skinFaces, &b)) return false;
    return McDistance(a, b) <= kCapOffsetTolerance;
}

// The body check of the loft code (debug flag 1): any fault is a failure.
HRESULT checkAndSimplify(int body) {
    if (pf::DebugFlag(1)) {
        int faults = 0;
        if (pf::CheckBody(body, &faults) || faults) return E_FAIL;
    }
    return pf::BodySimplifyGeom(body) == GM_ERR_OK ? S_OK : E_FAIL;
}

}  // namespace

JMLoftCrossSections::~JMLoftCrossSections() { Reset(); }

int JMLoftCrossSections::Init(long n) {
    Reset();
    if (n < 1) return 1;
    sections = new (std::nothrow) JMLoftCrossSection[(size_t)n + 1];
    if (!sections) return 0;
    count = n;
    return 1;
}

void JMLoftCrossSections::Reset() {
    delete[] sections;
    sections = nullptr;
    count = 0;
    if (pathCurve) pf::DeleteIfAlive(pathCurve);
    pathCurve = 0;
    if (spine) pf::DeleteIfAlive(spine);
    spine = 0;
    vertexMaps.clear();
    delete[] readOnlyBodies;
    readOnlyBodies = nullptr;
    delete[] readOnlyOrigins;
    readOnlyOrigins = nullptr;
}

int* JMLoftCrossSections::GetReadOnlyOrigins() {
    if (readOnlyOrigins) return readOnlyOrigins;
    readOnlyOrigins = new (std::nothrow) int[(size_t)count + 1]();
    if (!readOnlyOrigins) return nullptr;
    for (long i = 0; i < count; ++i) readOnlyOrigins[i] = sections[i].GetWorkingOrigin();
    return readOnlyOrigins;
}

int JMLoftCrossSections::VerifyWireCrossSectionFlowOutOfOrigin() {
    int result = 1;
    for (long i = 0; i < count; ++i) {
        result = sections[i].MakeFlowOutOfOrigin();
        if (!result) break;
    }
    return result;
}

HRESULT JMLoftCrossSections::CollectFaceTokens(int body, TAG_LIST* tokens, TAG_LIST* faces) {
    tokens->Destroy();
    faces->Destroy();
    std::vector<int> all;
    if (pf::BodyAskFaces(body, all)) return S_OK;
    for (int f : all) {
        int first = 0;
        const int r = JMAttributeHasTokenAttribute(f, nullptr, &first);
        if (r == 1) continue;
        if (r != 0) break;
        tokens->AddNoCheck(first);
        faces->AddNoCheck(f);
    }
    return S_OK;
}

HRESULT JMLoftCrossSections::CollectEdgeTokens(int body, TAG_LIST* tokens, TAG_LIST* edges, int* unique) {
    tokens->Destroy();
    edges->Destroy();
    if (unique) *unique = 1;
    int attdef = 0;
    if (!JMMonikerTableGetAttribDef(&attdef) || !attdef) return E_FAIL;
    std::vector<int> all;
    if (pf::BodyAskEdges(body, all)) return E_FAIL;
    for (int e : all) {
        int token = 0;
        const int r = JMAttributeHasTokenAttribute(e, nullptr, &token);
        if (r == 1) continue;
        if (r != 0) return E_FAIL;
        if (tokens->Contains(token) && unique) *unique = 0;
        tokens->AddNoCheck(token);
        edges->AddNoCheck(e);
    }
    return S_OK;
}

int JMLoftCrossSections::AreAllVertexMapsEqual(const int* vertices) const {
    for (const LoftVertexMap& m : vertexMaps)
        for (long i = 0; i < count && i < (long)m.size(); ++i)
            if (m[(size_t)i] != vertices[i]) return 0;
    return 1;
}

int JMLoftCrossSections::SharesVertexWithFirstMap(const int* vertices) const {
    if (vertexMaps.empty()) return 0;
    const LoftVertexMap& m = vertexMaps.front();
    for (long i = 0; i < count && i < (long)m.size(); ++i)
        if (m[(size_t)i] == vertices[i]) return 1;
    return 0;
}

int JMLoftCrossSections::CreateVertexMatches(GM_BODY_vertex_matches_s* matches) {
    if (!matches || count <= 1) return 1;
    if (vertexMaps.size() == 1 && !singleSection) return 1;
    const int n = closed ? (int)count : (int)count - 1;
    void* block = nullptr;
    if (pf::MemoryAlloc(sizeof(GM_BODY_vertex_match_t) * (size_t)n, &block) || !block) return 0;
    matches->matches = static_cast<GM_BODY_vertex_match_t*>(block);
    matches->n_matches = n;
    std::memset(matches->matches, 0, sizeof(GM_BODY_vertex_match_t) * (size_t)n);
    const size_t room = vertexMaps.size();
    for (int i = 0; i < n; ++i) {
        GM_BODY_vertex_match_t& m = matches->matches[i];
        m.body = sections[i].GetWorkingBody();
        void* pairs = nullptr;
        if (room == 0 || pf::MemoryAlloc(sizeof(GM_tag_t) * 2 * room, &pairs) || !pairs) {
            JMFreeVertexMatches(matches);
            return 0;
        }
        m.pairs = static_cast<GM_tag_t*>(pairs);
        const size_t partner = closed && i == n - 1 ? 0 : (size_t)i + 1;
        for (const LoftVertexMap& map : vertexMaps) {
            if (map.size() <= partner || map.size() <= (size_t)i || (size_t)m.n_pairs >= room) {
                JMFreeVertexMatches(matches);
                return 0;
            }
            const int a = map[(size_t)i], b = map[partner];
            bool repeated = false;
            for (int k = 0; k < m.n_pairs; ++k) repeated = repeated || (m.pairs[2 * k] == a && m.pairs[2 * k + 1] == b);
            if (repeated) continue;
            m.pairs[2 * m.n_pairs] = a;
            m.pairs[2 * m.n_pairs + 1] = b;
            ++m.n_pairs;
        }
        if (m.n_pairs == 0) {
            JMFreeVertexMatches(matches);
            return 0;
        }
    }
    return 1;
}

HRESULT JMLoftCrossSections::MapLoftFacesAndCheckBody(GM_BODY_make_lofted_body_r_t* result, tagJMFaceToEdgeMap** map,
                                                      int* body) {
    const HRESULT hr = JMFaceToEdgeMapFromLoftTracking(result, this, map);
    if (FAILED(hr)) return hr;
    *body = result->body;
    if (FAILED(checkAndSimplify(*body))) return E_FAIL;
    return hr;
}

HRESULT JMLoftCrossSections::CreateBodyAndAttributeSet(QX_SKIN_OUT* skin, int sectionCount, QX_PROFILE_CVS* sectionRecords,
                                                       int pathCount, QX_PROFILE_CVS* paths, tagJMFaceToEdgeMap** map,
                                                       TAG_LIST*, TAG_LIST* endCaps, int& body, int replaceCaps) {
    TAG_LIST skinStart, skinEnd;
    if (JMFaceToEdgeMapFromSkinOut(sectionCount, sectionRecords, pathCount, paths, skin, map, &skinStart, &skinEnd))
        return E_FAIL;
    int next = (*map)->count;
    if (skin->sheetCount && skin->sheetList) {
        std::vector<int> sheets;
        if (pf::ListTags(skin->sheetList, sheets)) return E_FAIL;
        if (sheets.empty()) return E_FAIL;  // no sheet: nothing to make a body of
        const int length = (int)sheets.size();
        int startSheet = -1, endSheet = -1;
        for (int i = 0; i < length; ++i) {
            JMSimplifyBodyBoundaries(sheets[(size_t)i]);
            std::vector<int> faces;
            if (pf::BodyAskFaces(sheets[(size_t)i], faces)) return E_FAIL;
            if (faces.empty()) continue;
            if (startSheet < 0 && skinStart.Contains(faces[0])) startSheet = i;
            if (endSheet < 0 && skinEnd.Contains(faces[0])) endSheet = i;
        }
        // the faces of the end caps; only caps that are one face are mapped
        int startFace = 0, endFace = 0;
        bool endMapped = false;
        if (!closed && replaceCaps) {
            // caps of the end sections replace the skin's; a cap that cannot
            // be made keeps the skin's cap when there is one
            for (int end = 0; end < 2; ++end) {
                int& slot = end == 0 ? startSheet : endSheet;
                // one section: no end cap of its own; the skin's end cap is
                // not mapped and its faces are listed
                const bool makeCap = count >= (end == 0 ? 1 : 2);
                int cap = 0;
                if (makeCap && SUCCEEDED(sections[end == 0 ? 0 : count - 1].MakeCapSheetBody(end == 0, &cap)) && cap &&
                    slot >= 0 && !capClosesSkinEnd(cap, sheets[(size_t)slot])) {
                    // the skin runs on past the section: its own cap stays
                    pf::DeleteIfAlive(cap);
                    cap = 0;
                }
                if (cap) {
                    if (slot >= 0) {
                        pf::DeleteIfAlive(sheets[(size_t)slot]);
                        sheets[(size_t)slot] = cap;
                    } else {
                        sheets.push_back(cap);
                        slot = (int)sheets.size() - 1;
                    }
                } else if (makeCap && slot < 0) {
                    return E_FAIL;
                }
                if (slot < 0) continue;
                std::vector<int> faces;
                if (pf::BodyAskFaces(sheets[(size_t)slot], faces)) return E_FAIL;
                // a start cap of one face is mapped; an end cap only when it
                // is the section's own
                const bool mapped = faces.size() == 1 && (end == 0 || cap);
                if (end == 0 && mapped) startFace = faces[0];
                if (end == 1) {
                    endMapped = mapped;
                    if (endMapped) endFace = faces[0];
                    else if (endCaps)
                        for (int f : faces) endCaps->Add(f);
                }
            }
        }
        // sewing keeps the faces of the first sheet only: the others are
        // known again by their middle points
        std::vector<std::pair<int, tagGPosition>> middles;
        for (int sheet : sheets) {
            std::vector<int> faces;
            if (pf::BodyAskFaces(sheet, faces)) return E_FAIL;
            for (int f : faces) {
                double m[3];
                if (pf::FaceMidPoint(f, m)) return E_FAIL;
                middles.emplace_back(f, tagGPosition{m[0], m[1], m[2]});
            }
        }
        if (sheets.size() == 1) {
            body = sheets[0];
        } else {
            int sewn = 0;
            if (pf::SewBodies(sheets, 1e-5, &sewn)) return E_FAIL;
            // one body is one connected shell: sheets that did not meet stay
            // apart in the sewn body
            std::vector<int> shells;
            if (pf::AskTopolOfClass(sewn, GM_CLASS_shell, shells) || shells.size() > 1 || !facesHangTogether(sewn)) {
                body = sewn;
                return E_FAIL;
            }
            body = sewn;
            std::vector<int> faces;
            if (pf::BodyAskFaces(body, faces)) return E_FAIL;
            auto renamed = [&](int old) {
                tagGPosition at{};
                for (auto& [f, p] : middles)
                    if (f == old) at = p;
                for (int f : faces) {
                    double m[3];
                    if (pf::FaceMidPoint(f, m) == GM_ERR_OK && McDistance(tagGPosition{m[0], m[1], m[2]}, at) < 1e-6)
                        return f;
                }
                return old;
            };
            for (int i = 0; i < (*map)->count; ++i) (*map)->faces[i] = renamed((*map)->faces[i]);
            startFace = startFace ? renamed(startFace) : 0;
            endFace = endFace ? renamed(endFace) : 0;
            if (endCaps) {
                std::vector<int> caps = pf::TagsOf(*endCaps);
                endCaps->Destroy();
                for (int f : caps) endCaps->Add(renamed(f));
            }
        }
        for (int f : {startFace, endFace}) {
            if (!f || (f == endFace && !endMapped)) continue;
            std::vector<int> edges;
            if (pf::FaceAskEdges(f, edges)) return E_FAIL;
            tagJMFaceToEdgeMap* m = *map;
            m->faces[next] = f;
            m->edgeCounts[next] = (int)edges.size();
            m->edges[next] = new (std::nothrow) int[edges.size() + 1]();
            if (!m->edges[next]) return E_FAIL;
            std::copy(edges.begin(), edges.end(), m->edges[next]);
            m->count = ++next;
        }
    } else {
        body = skin->body;
        skin->body = 0;
        const int err = JMMakeToroidSheetBodySolid(body);
        if (err && err != loft::kNotTwoRegions) return E_FAIL;
    }
    return checkAndSimplify(body);
}

extern "C" void JMFreeVertexMatches(GM_BODY_vertex_matches_s* matches) {
    if (!matches) return;
    if (matches->matches) {
        for (int i = 0; i < matches->n_matches; ++i) {
            if (matches->matches[i].pairs) pf::MemoryFree(matches->matches[i].pairs);
            matches->matches[i].pairs = nullptr;
        }
        pf::MemoryFree(matches->matches);
    }
    matches->matches = nullptr;
    matches->n_matches = 0;
}
