// Part-service helpers of rounds: the frame of an edge for radius
// dimensions, picking a dimension edge, whether a proxy takes part in a
// feature, and the fault entities of a blend handed to the host.
#include <featsvc/fs_helpers.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>

#include "vec3.h"

#include <set>
#include <vector>

using namespace fs;

namespace {

// Runs a kernel query that answers a tag array, copies the tags and frees the kernel's array, so
// callers have nothing to release. On an error the list is empty, which looks like an entity with
// no neighbours unless err is checked.
std::vector<int> askList(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity, int* err) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    *err = f(entity, &n, &a);
    if (*err == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// The outward unit normal of a face at (the projection of) a point.
int faceNormalAt(int face, V p, V* n) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    if (int err = GM_FACE_ask_oriented_surf(face, &surf, &sense)) return err;
    GM_uv_t uv{};
    // The point need not lie on the surface: it is turned into surface parameters first and the
    // normal is evaluated there. The normal is then reversed when the face runs against its
    // surface.
    if (int err = GM_SURF_parameterise_vector(surf, toGM(p), &uv)) return err;
    GM_vector_t at{}, normal{};
    if (int err = GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, &at, &normal)) return err;
    *n = unit(fromGM(normal)) * (sense ? 1.0 : -1.0);
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

// Describes the edge at its middle: the point, the tangent, and for both sides the face, its
// normal and the direction into it. The record is filled as the work proceeds, so after E_FAIL it
// may be partly written and must not be used.
HRESULT FsAskEdgeDimensionData(int edge, FsEdgeDimensionData* d) {
    if (!d) return E_POINTER;
    int err = 0;
    std::vector<int> fins = askList(GM_EDGE_ask_fins, edge, &err);
    // The record has room for two sides, so an edge with one fin, or with more than two, is
    // refused.
    if (err || fins.size() != 2) return E_FAIL;
    GM_tag_t curve = 0;
    GM_interval_t t{};
    GM_logical_t sense = 1;
    if (GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &t, &sense) || !curve) return E_FAIL;
    GM_vector_t p{}, tangent{};
    // The middle is taken in the curve's parameter, not by length: an interval from 0 to 4 is
    // evaluated at 2.
    if (GM_CURVE_eval_with_tangent(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p, &tangent)) return E_FAIL;
    // Turns the tangent to the edge's own direction. The fin senses below are relative to the
    // edge, so the curve's direction would swap the two sides on a reversed edge.
    const V T = unit(fromGM(tangent)) * (sense ? 1.0 : -1.0);
    d->wallEdge = edge;
    d->corner = toP(fromGM(p));
    d->tangent = toU(T);
    for (int i = 0; i < 2; ++i) {
        GM_tag_t face = 0;
        GM_logical_t positive = 1;
        if (GM_FIN_ask_face(fins[(size_t)i], &face) || GM_FIN_is_positive(fins[(size_t)i], &positive)) return E_FAIL;
        V n;
        if (faceNormalAt(face, fromGM(p), &n)) return E_FAIL;
        d->fins[i] = fins[(size_t)i];
        d->faces[i] = face;
        d->normals[i] = toU(n);
        // A face lies to the left of its fin when seen with the normal up, so normal cross fin
        // direction points into it. With normal (0,0,1) and T (1,0,0), a positive fin gives
        // (0,1,0) and a negative one (0,-1,0).
        d->inFace[i] = toU(unit(cross(n, positive ? T : T * -1.0)));
    }
    // A seam, as on a full cylinder, has the same face on both sides and so no pair of faces to
    // measure between.
    if (d->faces[0] == d->faces[1]) return E_FAIL;
    return S_OK;
}

HRESULT FsPickDimensionEdge(int count, const int* edges, int* edge) {
    if (!edge || (count > 0 && !edges)) return E_POINTER;
    *edge = 0;
    for (int i = 0; i < count; ++i) {
        int cls = 0, err = 0;
        // Tags that are not edges or cannot be read are passed over rather than failing the pick.
        // The first edge with two faces wins, so the caller's order matters.
        if (GM_ENTITY_ask_class(edges[i], &cls) || cls != GM_CLASS_edge) continue;
        std::vector<int> faces = askList(GM_EDGE_ask_faces, edges[i], &err);
        if (!err && faces.size() == 2) {
            *edge = edges[i];
            return S_OK;
        }
    }
    return E_FAIL;
}

int FsTestProxyForFeature(IUnknown* domain, IUnknown* proxy) {
    if (!proxy) return 0;
    IJDocumentManager* proxyDoc = nullptr;
    if (FAILED(ReGetOwningDocument(proxy, &proxyDoc)) || !proxyDoc) return 0;
    // Starts as a match: with a null domain, or one whose document cannot be found, any proxy that
    // has a document is accepted.
    int same = 1;
    IJDocumentManager* domainDoc = nullptr;
    if (domain && SUCCEEDED(ReGetOwningDocument(domain, &domainDoc)) && domainDoc) {
        // Compared by COM identity, since two interface pointers to one object may differ.
        same = ComIdentity(domainDoc) == ComIdentity(proxyDoc) ? 1 : 0;
        domainDoc->Release();
    }
    proxyDoc->Release();
    return same;
}

}  // extern "C"

// Turns the tag list into the set the other overload takes, dropping zeros and repeats. A null
// list is passed on as an empty set.
HRESULT FsUpdateFeatureFaceData(IUnknown* feature, int flags, TAG_LIST* entities) {
    std::set<int> ids;
    if (entities)
        for (int i = 0; i < entities->Count(); ++i)
            if ((*entities)[i]) ids.insert((*entities)[i]);
    return FsUpdateFeatureFaceData(feature, &ids, flags);
}

extern "C" HRESULT FsCollectBlendEntities(int face, TAG_LIST* entities) {
    if (!entities) return E_POINTER;
    int cls = 0;
    if (GM_ENTITY_ask_class(face, &cls) != GM_ERR_OK || cls != GM_CLASS_face) return E_INVALIDARG;
    // The list is added to, not cleared, so earlier entries stay. The face is already in it if
    // reading the edges then fails.
    entities->Add(face);
    int ne = 0;
    GM_tag_t* edges = nullptr;
    if (GM_FACE_ask_edges(face, &ne, &edges) != GM_ERR_OK) return E_FAIL;
    for (int i = 0; i < ne; ++i) entities->Add(edges[i]);
    for (int i = 0; i < ne; ++i) {
        int nf = 0;
        GM_tag_t* faces = nullptr;
        // An edge whose faces cannot be read adds none, and the call still succeeds with what the
        // other edges gave.
        if (GM_EDGE_ask_faces(edges[i], &nf, &faces) == GM_ERR_OK)
            for (int k = 0; k < nf; ++k) entities->Add(faces[k]);
        GM_MEMORY_free(faces);
    }
    GM_MEMORY_free(edges);
    return S_OK;
}
